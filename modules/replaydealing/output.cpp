/*
 * Writes answers to a client's socket and keeps the bytes the socket did not take. addOutData()
 * writes directly only while its destination has no entry; otherwise it appends to the entry,
 * which keeps the bytes in order. flush() gives each entry one write and removes those that are
 * finished. A connection failure ends in guarded(), which drops the output without telling the
 * caller. The list's mutex stays held during the writes and is recursive because addOutData()
 * reaches DelQuery() through overflow().
 */
#include "modules/replaydealing/output.h"

#include "modkit/net/fxexception.h"
#include "modkit/net/serverconnectionbase.h"
#include "modules/replaydealing/accounts.h"
#include "modules/replaydealing/connection.h"
#include "modules/replaydealing/dealerexceptions.h"

#include <QMutexLocker>

namespace owner_out {

dealingClient::CDealingClientOnSocket* COwnerClient::getCurrentSocket() const
{
    if (!m_account)
        return nullptr;
    if (m_role == roleDealer)
        return m_account->getDealingSocket();
    if (m_role == roleData)
        return m_account->getDataSocket();
    return nullptr;
}

unsigned long COwnerClient::OutData(const char* bytes, unsigned long length) const
{
    dealingClient::CDealingClientOnSocket* connection = getCurrentSocket();
    // A missing and a closed connection both become an exception that guarded() absorbs, so a
    // write to a departed client costs only the answer.
    if (!connection || !connection->isValid())
        throw gmdealer::SocketOwnerException("Error in <COwnerClient::OutData>");
    return connection->writeData(bytes, length);
}

} // namespace owner_out

namespace query_out {

namespace {
// The answer is dropped: its connection is missing, closed or failing.
template <typename Write> bool guarded(Write&& write)
{
    // Exceptions outside these four types and their derived ones still pass through to the caller.
    try {
        write();
        return true;
    } catch (const fx_common::FxSocketException&) {
    } catch (const fx_common::SimpleConnectionException&) {
    } catch (const gmdealer::SocketOwnerException&) {
    } catch (const gmdealer::SocketExistException&) {
    }
    return false;
}
} // namespace

CBaseOutQuery::CBaseOutQuery(const owner_out::COwnerClient& destination, const char* bytes, size_t length)
    : m_destination(destination), m_buffer(bytes, length)
{
}

void CBaseOutQuery::IncrementBuff(const char* bytes, size_t length)
{
    m_buffer.append(bytes, length);
    m_state = stPending;
}

void CBaseOutQuery::outBufer()
{
    if (m_state != stPending)
        return;
    unsigned long written = 0;
    const bool ok =
        guarded([&] { written = m_destination.OutData(m_buffer.data() + m_start, m_buffer.size() - m_start); });
    // A failed write ends the entry just like a complete one, so flush() removes it. A write that
    // takes 0 bytes without an exception leaves it pending for the next pass.
    if (!ok || m_start + written >= m_buffer.size()) {
        m_state = stFinished;
        // The swap gives the memory back, which clear() need not do.
        std::string().swap(m_buffer);
        m_start = 0;
        return;
    }
    m_start += written;
    // The front is cut only when the sent part is at least as long as the rest: of 1000 bytes, 400
    // sent stay in place, 500 are erased. So an erase never moves more bytes than were sent since
    // the last one.
    if (m_start * 2 >= m_buffer.size()) {
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
}

CBaseOutQuery* CListOutQuery::findQuery(const owner_out::COwnerClient& destination)
{
    for (const std::unique_ptr<CBaseOutQuery>& entry : m_entries)
        if (entry->destination() == destination)
            return entry.get();
    return nullptr;
}

void CListOutQuery::addOutData(const owner_out::COwnerClient& destination, const char* bytes, size_t length)
{
    if (!bytes || length == 0 || !destination.account())
        return;
    QMutexLocker lock(&m_mutex);
    if (CBaseOutQuery* entry = findQuery(destination)) {
        // Only unsent bytes count. With a cap of 1000 and 900 pending, 100 more fit, while 101
        // drop the entry, the new bytes included.
        if (entry->pending() + length > m_cap)
            overflow(destination);
        else
            entry->IncrementBuff(bytes, length);
        return;
    }
    unsigned long written = 0;
    if (!guarded([&] { written = destination.OutData(bytes, length); }))
        return;
    if (written >= length)
        return;
    // The cap applies to the remainder, so an answer of 5000 bytes passes a cap of 1000 when the
    // socket takes 4000 at once.
    if (length - written > m_cap) {
        overflow(destination);
        return;
    }
    m_entries.push_back(std::make_unique<CBaseOutQuery>(destination, bytes + written, length - written));
}

void CListOutQuery::overflow(const owner_out::COwnerClient& destination)
{
    // This destroys the entry addOutData() has just found, so its pointer must not be used after
    // the call.
    DelQuery(destination);
    // getCurrentSocket() can throw when the account has no connection of that role; nothing is
    // left to stop then.
    guarded([&] {
        if (dealingClient::CDealingClientOnSocket* connection = destination.getCurrentSocket())
            connection->requestStop();
    });
}

void CListOutQuery::DelQuery(const owner_out::COwnerClient& destination)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if ((*it)->destination() == destination)
            it = m_entries.erase(it);
        else
            ++it;
    }
}

bool CListOutQuery::flush()
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        (*it)->outBufer();
        if ((*it)->state() == CBaseOutQuery::stFinished)
            it = m_entries.erase(it);
        else
            ++it;
    }
    return !m_entries.empty();
}

size_t CListOutQuery::count() const
{
    QMutexLocker lock(&m_mutex);
    return m_entries.size();
}

} // namespace query_out
