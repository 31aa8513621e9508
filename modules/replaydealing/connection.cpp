#include "modules/replaydealing/connection.h"

#include "modules/dealing/protocol/idsexception.h"
#include "modules/replaydealing/dealertimings.h"
#include "modules/replaydealing/mainworker.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <limits>

namespace dealingClient {

namespace {
// Bytes read in one piece, and read at most in one turn of the socket
// thread, so one busy peer cannot hold the others up.
const unsigned long kPiece = 2048;
const unsigned long kTurn = 64 * 1024;

// Raised out of the reassembly when the server closed the connection for
// what it read.
struct Closed
{
};
} // namespace

CDealingClientOnSocket::CDealingClientOnSocket(int role, fx_common::WorkingThread& thread, Owner& owner,
                                               const std::shared_ptr<fx_common::FxServerSocket>& socket,
                                               main_work::CMainWorker& worker)
    : SimpleConnection(thread, owner, socket, fx_common::FxInDataStream::RawMode), m_role(role), m_worker(worker)
{
    m_reader.stream().setQuiet(true);
    m_age.start();
    m_lastHeardMs = gmdealer::monotonicMs();
}

int64_t CDealingClientOnSocket::silentMs() const
{
    return gmdealer::monotonicMs() - m_lastHeardMs.load();
}

int64_t CDealingClientOnSocket::msUntilIdle() const
{
    return std::max<int64_t>(0, int64_t(gmdealer::timings().idleTimeoutMs) - silentMs());
}

int64_t CDealingClientOnSocket::msUntilGraceEnds() const
{
    return std::max<int64_t>(0, int64_t(gmdealer::timings().loginGraceMs) - int64_t(m_age.elapsed()));
}

CDealingClientOnSocket::~CDealingClientOnSocket()
{
    try {
        m_worker.CloseSocket(this);
    } catch (...) {
        // A destructor: the accounts simply keep a cleared pointer.
    }
}

void CDealingClientOnSocket::_stop()
{
    if (!m_valid.exchange(false))
        return;
    owner().onConnectionClosed(*this);
    releaseStream();
}

void CDealingClientOnSocket::requestStop()
{
    if (!m_stopRequested.exchange(true))
        workingThread().wake();
}

bool CDealingClientOnSocket::_cron()
{
    if (m_stopRequested.load() && m_valid.load()) {
        _stop();
        return true;
    }
    if (!m_valid.load())
        return false;
    if (m_loggedIn.load() ? msUntilIdle() == 0 : m_age.elapsed() >= qint64(gmdealer::timings().loginTimeoutMs))
        _stop();
    return false;
}

int64_t CDealingClientOnSocket::msUntilDue()
{
    if (!m_valid.load())
        return kNoDuty;
    if (m_stopRequested.load())
        return 0;
    if (m_loggedIn.load())
        return msUntilIdle();
    const int64_t left = int64_t(gmdealer::timings().loginTimeoutMs) - int64_t(m_age.elapsed());
    return left > 0 ? left : 0;
}

void CDealingClientOnSocket::onError(int)
{
    _stop();
}

void CDealingClientOnSocket::onConnectionClosed()
{
    _stop();
}

void CDealingClientOnSocket::onDataReceived(const fx_common::FxInDataStreamPtr& stream)
{
    if (!m_valid.load() || !stream)
        return;
    char piece[kPiece];
    unsigned long total = 0;
    try {
        while (total < kTurn) {
            const unsigned long n = stream->readData(piece, kPiece);
            if (n == 0)
                break;
            total += n;
            // Frames are taken by offset from the piece; a partial frame
            // stays in the reassembler, so nothing is copied twice.
            m_reader.feed(piece, int(n), [this](CIdsStreamPacket& packet) {
                // Only a frame the reader took whole and sound is life.
                m_lastHeardMs = gmdealer::monotonicMs();
                m_worker.PreparePacket(this, m_role, packet);
                if (!m_valid.load())
                    throw Closed();
            });
        }
    } catch (const Closed&) {
        return;
    } catch (const ProtocolException&) {
        // The bytes of this peer cannot be trusted any more; the others go on.
        m_worker.logLine(QStringLiteral("Error read packet"));
        _stop();
    }
}

} // namespace dealingClient

namespace fx_socket_server {

CDealingListSocket::CDealingListSocket(int role, fx_common::WorkingThread& thread, unsigned port,
                                       unsigned connectionLimit, main_work::CMainWorker& worker)
    : ServerBase(thread, port, kBacklog, connectionLimit), m_role(role), m_worker(worker)
{
}

void CDealingListSocket::_start()
{
    QThread::currentThread()->setObjectName(QStringLiteral("Th_gmdSocket"));
    // The whole attempt (listening, or the error state) is over when the
    // base returns; only then is the port worth telling.
    ServerBase::_start();
    {
        std::lock_guard<std::mutex> lock(m_triedMutex);
        m_tried = true;
    }
    m_triedSignal.notify_all();
}

bool CDealingListSocket::waitTried(unsigned milliseconds)
{
    std::unique_lock<std::mutex> lock(m_triedMutex);
    return m_triedSignal.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_tried; });
}

void CDealingListSocket::prepareSets(fx_common::FxSocketSet& set)
{
    if (connectionCount() >= connectionLimit() && !canMakeRoom())
        return;
    ServerBase::prepareSets(set);
}

bool CDealingListSocket::mayMakeRoom(const fx_common::ServerConnectionBase& connection) const
{
    const auto& peer = static_cast<const dealingClient::CDealingClientOnSocket&>(connection);
    return msUntilRoom(peer) == 0;
}

int64_t CDealingListSocket::msUntilRoom(const fx_common::ServerConnectionBase& connection) const
{
    const auto& peer = static_cast<const dealingClient::CDealingClientOnSocket&>(connection);
    return peer.loggedIn() ? peer.msUntilIdle() : peer.msUntilGraceEnds();
}

int64_t CDealingListSocket::roomRank(const fx_common::ServerConnectionBase& connection) const
{
    const auto& peer = static_cast<const dealingClient::CDealingClientOnSocket&>(connection);
    return peer.loggedIn() ? peer.silentMs() : std::numeric_limits<int64_t>::max();
}

std::shared_ptr<fx_common::ServerConnectionBase> CDealingListSocket::openConnection(
    const std::shared_ptr<fx_common::FxServerSocket>& socket, fx_common::WorkingThread& thread,
    fx_common::ServerConnectionBase::Owner& owner)
{
    return std::make_shared<dealingClient::CDealingClientOnSocket>(m_role, thread, owner, socket, m_worker);
}

void CDealingListSocket::onServerError()
{
    m_worker.ErrorStartServer(port());
}

} // namespace fx_socket_server
