// The dealer's listeners and accepted connections: a listener per role on
// the loopback address, and a connection that reassembles the frames it
// receives and hands each to the server.
#pragma once

#include "modkit/net/serverbase.h"
#include "modkit/net/simpleconnection.h"
#include "modules/dealing/protocol/idspacket.h"

#include <QElapsedTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace main_work {
class CMainWorker;
}

namespace dealingClient {

class CDealingClientOnSocket : public fx_common::SimpleConnection
{
public:
    CDealingClientOnSocket(int role, fx_common::WorkingThread& thread, Owner& owner,
                           const std::shared_ptr<fx_common::FxServerSocket>& socket, main_work::CMainWorker& worker);
    ~CDealingClientOnSocket() override;

    // Socket thread; the first call closes, later ones do nothing.
    void _stop() override;
    // Any thread: the socket thread closes the connection on its next pass,
    // so its descriptor is never closed under a select or a read.
    void requestStop();
    // A connection that has not logged in within the time-out closes, and
    // so does a logged-in one silent past the idle time-out.
    bool _cron() override;
    int64_t msUntilDue() override;
    bool isValid() const override { return m_valid.load(); }
    void onError(int code) override;
    void onDataReceived(const fx_common::FxInDataStreamPtr& stream) override;
    void onConnectionClosed() override;

    int role() const { return m_role; }
    void setLoggedIn() { m_loggedIn = true; }
    bool loggedIn() const { return m_loggedIn.load(); }
    // Since the last whole frame read from the peer (or its acceptance): a
    // lone byte, or a frame still incomplete, is no sign of life.
    int64_t silentMs() const;
    // Until a logged-in connection is silent past the idle time-out; 0 once it is.
    int64_t msUntilIdle() const;
    // Until one that has not logged in is past its grace; 0 once it is.
    int64_t msUntilGraceEnds() const;
    // The connection is gone or on its way out.
    bool closing() const { return !m_valid.load() || m_stopRequested.load(); }

private:
    const int m_role;
    main_work::CMainWorker& m_worker;
    CFrameReader m_reader;
    std::atomic<bool> m_valid{true};
    std::atomic<bool> m_loggedIn{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<int64_t> m_lastHeardMs{0};
    QElapsedTimer m_age;
};

} // namespace dealingClient

namespace fx_socket_server {

class CDealingListSocket : public fx_common::ServerBase
{
public:
    static constexpr unsigned kBacklog = 128;

    CDealingListSocket(int role, fx_common::WorkingThread& thread, unsigned port, unsigned connectionLimit,
                       main_work::CMainWorker& worker);

    void _start() override;
    // Any thread: waits until the listener has tried to listen (listening
    // or failed), at most that long.
    bool waitTried(unsigned milliseconds);
    // At the limit, with no connection that may make room, the listening
    // socket is not watched: a further connection waits in the backlog, and
    // the loop does not wake for it in vain.
    void prepareSets(fx_common::FxSocketSet& set) override;
    int role() const { return m_role; }

protected:
    std::shared_ptr<fx_common::ServerConnectionBase> openConnection(
        const std::shared_ptr<fx_common::FxServerSocket>& socket, fx_common::WorkingThread& thread,
        fx_common::ServerConnectionBase::Owner& owner) override;
    void onServerError() override;
    // A connection that has not logged in may be closed for a new one once
    // past its grace, so peers that connect and say nothing cannot keep a
    // trader out. A
    // logged-in one may go only once silent past the idle time-out, which
    // closes it anyway: the trader's own session, quiet between two
    // keep-alives, is never closed for another connection. At the limit
    // with none that may go, a newcomer waits in the backlog.
    bool mayMakeRoom(const fx_common::ServerConnectionBase& connection) const override;
    int64_t roomRank(const fx_common::ServerConnectionBase& connection) const override;
    int64_t msUntilRoom(const fx_common::ServerConnectionBase& connection) const override;

private:
    const int m_role;
    main_work::CMainWorker& m_worker;
    std::mutex m_triedMutex;
    std::condition_variable m_triedSignal;
    bool m_tried = false;
};

} // namespace fx_socket_server
