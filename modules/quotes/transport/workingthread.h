// The quote worker thread: polls every client's socket, turns readiness into
// client calls, lets the clients send, and applies the time-outs, retries,
// keep-alive calls and the return to the first server.
#pragma once

#include "modules/quotes/transport/clientbase.h"
#include "modules/quotes/transport/quotetimings.h"

#include <QRecursiveMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <list>

#include <sys/select.h>

namespace quotes {

class WorkingThread
{
public:
    using LogSink = std::function<void(int level, const QString& text)>;

    WorkingThread(const QString& name, const ThreadTimings& timings, QThread::Priority priority);
    ~WorkingThread();
    WorkingThread(const WorkingThread&) = delete;
    WorkingThread& operator=(const WorkingThread&) = delete;

    void registerClient(ClientBase* client);
    void unregisterClient(ClientBase* client);
    void startWork();
    void stopSignal();
    // Ends the current wait so that work queued from another thread is done now.
    void wake();
    // Waits for the loop to end (it ends after its current pass).
    void join();
    bool isRunning() const { return m_thread.isRunning(); }
    void setLogSink(LogSink sink) { m_log = std::move(sink); }
    const QString& name() const { return m_name; }

    // The pause after the given number of refused connects in a row to this
    // machine: short at first, doubling up to the session's retry delay.
    static int localRefusedPause(const SessionTimings& timings, int refusedBefore);

    void prepareStartAllClients();
    void prepareStopAllClients();

private:
    class RealThreadClass : public QThread
    {
    public:
        explicit RealThreadClass(WorkingThread* owner) : m_owner(owner) {}
        std::atomic<bool> stop{false};

    protected:
        void run() override { m_owner->run(); }

    private:
        WorkingThread* m_owner;
    };

    struct ClientInfo
    {
        ClientBase* client;
        qint64 lastActivity; // the last bytes received, or the connection's start
        qint64 lastAttempt;
        qint64 lastKeepAlive;
        qint64 otherServerSince;
        // The last complete line (or the connection's start), and the
        // client's progress seen then.
        qint64 lastLine = 0;
        unsigned long long progressSeen = 0;
        // Refused connects to this machine in a row, and the pause before
        // the retry of the last one (0: the session's retry delay).
        int refusedLocally = 0;
        int refusedPauseMs = 0;
    };

    static qint64 now();
    // A new start for both silences: bytes and complete lines.
    static void restartSilence(ClientInfo& info, qint64 at);
    // The pause before the next attempt of a session in ConnectFailed.
    static int retryPause(const ClientInfo& info);
    void noteRefusal(ClientInfo& info, int error);
    void run();
    int prepare_fd_sets();
    bool makeSelect();
    bool pushClients();
    void keepalive();
    void clientError(ClientInfo& info);
    void noteFallback(ClientInfo& info, qint64 at);
    // Waits until a socket is ready, the worker is woken, the next timed
    // duty of a client is due or ms pass, whichever comes first.
    void waitFor(int ms);
    // Milliseconds until the earliest retry, time-out, keep-alive or return
    // to the first server is due; at most ms.
    int untilNextDuty(int ms);
    void log(int level, const QString& text) const;

    RealThreadClass m_thread;
    QThread::Priority m_priority;
    QString m_name;
    ThreadTimings m_timings;
    fd_set m_read;
    fd_set m_write;
    fd_set m_error;
    std::list<ClientInfo> m_clients;
    QRecursiveMutex m_listMutex;
    int m_wake[2] = {-1, -1};
    LogSink m_log;
};

} // namespace quotes
