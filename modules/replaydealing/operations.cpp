/*
 * Keeps the pending price requests and the delayed refreshes that several threads share. A request
 * is appended with its validity and state, gets its price and a fresh deadline through offered(),
 * is matched to an incoming deal by findOffer(), and leaves when DoDeadFinish() sweeps it as
 * finished or DeleteOperationForClient() drops its client. Entries sit behind unique_ptr, so a
 * returned pointer survives growth of the vector but not those two removals. Refreshes wait in a
 * separate queue with its own mutex, sorted by due time, and takeDue() hands them out by value.
 */
#include "modules/replaydealing/operations.h"

#include <QMutexLocker>

#include <algorithm>

namespace dl_operation {

// The deadline set here matters only when the operation starts in state sdoOffered, because
// acceptsDeal() and ControlTime() both test the state before the time.
COneDealOperation::COneDealOperation(main_client::CMainClient* client, const wire::RequestNlfQuarne& request,
                                     int64_t validityMs, int type, int state, int points, int64_t now)
    : m_client(client), m_request(request), m_validityMs(validityMs), m_deadline(now + validityMs), m_type(type),
      m_state(state), m_points(points)
{
}

void COneDealOperation::offered(int points, int64_t now)
{
    // The validity starts again with the offer: created at 1000 with 5000 ms and offered at 4000,
    // the price holds until 9000, not 6000.
    m_points = points;
    m_state = sdoOffered;
    m_deadline = now + m_validityMs;
}

bool COneDealOperation::acceptsDeal(uint8_t instrumentId, double rate, int64_t now) const
{
    // The deadline itself is already too late: at now == m_deadline this is false and
    // ControlTime() becomes true, so an offer is never both open and expired. The rate has to
    // arrive in points: 12345.0 matches 12345, 1.2345 does not.
    return m_state == sdoOffered && now < m_deadline && m_request.instrumentId == instrumentId &&
        rate == double(m_points);
}

COneDealOperation& CListOperation::addOperation(main_client::CMainClient* client, const wire::RequestNlfQuarne& request,
                                                int64_t validityMs, int type, int state, int points, int64_t now)
{
    // The mutex is recursive, so a caller that already holds it across a find and the use of the
    // result can call in without blocking itself.
    QMutexLocker lock(&m_mutex);
    m_operations.push_back(std::make_unique<COneDealOperation>(client, request, validityMs, type, state, points, now));
    return *m_operations.back();
}

COneDealOperation* CListOperation::findOperator(const main_client::CMainClient* client) const
{
    QMutexLocker lock(&m_mutex);
    for (const std::unique_ptr<COneDealOperation>& operation : m_operations)
        if (operation->client() == client)
            return operation.get();
    return nullptr;
}

COneDealOperation* CListOperation::findOffer(const main_client::CMainClient* client, uint8_t instrumentId, double rate,
                                             int64_t now) const
{
    QMutexLocker lock(&m_mutex);
    for (const std::unique_ptr<COneDealOperation>& operation : m_operations)
        if (operation->client() == client && operation->acceptsDeal(instrumentId, rate, now))
            return operation.get();
    return nullptr;
}

int CListOperation::openCount(const main_client::CMainClient* client) const
{
    QMutexLocker lock(&m_mutex);
    return int(std::count_if(m_operations.begin(), m_operations.end(),
                             [client](const std::unique_ptr<COneDealOperation>& operation) {
                                 return operation->client() == client && operation->state() != sdoFinished;
                             }));
}

COneDealOperation* CListOperation::oldestOpen(const main_client::CMainClient* client) const
{
    QMutexLocker lock(&m_mutex);
    for (const std::unique_ptr<COneDealOperation>& operation : m_operations)
        if (operation->client() == client && operation->state() != sdoFinished)
            return operation.get();
    return nullptr;
}

void CListOperation::DeleteOperationForClient(const main_client::CMainClient* client)
{
    QMutexLocker lock(&m_mutex);
    // remove_if keeps the survivors in their order, which oldestOpen() and findOffer() need to
    // find the oldest first. The erased operations are destroyed here, so a pointer to one of them
    // must not be kept past this call.
    m_operations.erase(std::remove_if(m_operations.begin(), m_operations.end(),
                                      [client](const std::unique_ptr<COneDealOperation>& operation) {
                                          return operation->client() == client;
                                      }),
                       m_operations.end());
}

void CListOperation::DoDeadFinish()
{
    QMutexLocker lock(&m_mutex);
    m_operations.erase(std::remove_if(m_operations.begin(), m_operations.end(),
                                      [](const std::unique_ptr<COneDealOperation>& operation) {
                                          return operation->state() == sdoFinished;
                                      }),
                       m_operations.end());
}

COneDealOperation* CListOperation::operator[](int index) const
{
    QMutexLocker lock(&m_mutex);
    // The bound is tested under the lock because the list may have shrunk since the caller asked
    // for count().
    if (index < 0 || index >= int(m_operations.size()))
        return nullptr;
    return m_operations[size_t(index)].get();
}

void CRefreshList::schedule(main_client::CMainClient* client, int64_t due, bool userInfo)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // upper_bound finds the place behind equal due times: with 100, 200, 300 waiting, a new 200
    // goes in front of 300 and behind the old 200. lower_bound would put it before the old one.
    auto at = std::upper_bound(m_refreshes.begin(), m_refreshes.end(), due,
                               [](int64_t value, const Refresh& refresh) { return value < refresh.due; });
    m_refreshes.insert(at, Refresh{client, due, userInfo});
}

std::vector<CRefreshList::Refresh> CRefreshList::takeDue(int64_t now)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Refresh> due;
    // The queue is sorted, so the first entry not yet due ends the search. An entry due exactly
    // now is taken.
    while (!m_refreshes.empty() && m_refreshes.front().due <= now) {
        due.push_back(m_refreshes.front());
        m_refreshes.pop_front();
    }
    return due;
}

int64_t CRefreshList::nextDue() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refreshes.empty() ? -1 : m_refreshes.front().due;
}

size_t CRefreshList::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refreshes.size();
}

} // namespace dl_operation
