// A client of the quote worker thread: bound to one session, driven by the
// worker through these calls.
#pragma once

#include "modules/quotes/transport/remotesession.h"

#include <functional>

namespace quotes {

class ClientBase
{
public:
    explicit ClientBase(RemoteSession& session) : m_session(&session) {}
    virtual ~ClientBase() = default;
    ClientBase(const ClientBase&) = delete;
    ClientBase& operator=(const ClientBase&) = delete;

    virtual void startConnection() { m_session->startConnection(); }
    virtual void prepareStartConnection()
    {
        m_session->prepareStartConnection();
        wakeWorker();
    }
    virtual void prepareStopConnection()
    {
        m_session->prepareStopConnection();
        wakeWorker();
    }
    virtual void stopConnection()
    {
        m_session->stopConnection();
        onDisconnected();
    }
    virtual void onDataReceived() = 0;
    // Sends queued work; true when something was sent.
    virtual bool pushClients() = 0;
    virtual void onConnected() { m_session->onConnected(); }
    virtual void onTimeout()
    {
        m_session->onConnectionTimeout();
        onDisconnected();
    }
    virtual void onKeepAlive() = 0;
    virtual void onDisconnected() = 0;
    virtual bool checkProxyAnswer()
    {
        const bool open = m_session->checkProxyAnswer();
        if (open)
            onConnected();
        return open;
    }

    void onError()
    {
        m_session->onConnectionError();
        onDisconnected();
    }
    // Grows with every line the client received whole (an over-long line
    // skipped counts at its end) and every part of a compressed answer it
    // unpacked: a server is silent by this, not by its bytes, since one stuck
    // inside a line delivers nothing however much it sends.
    unsigned long long progress() const { return m_progress; }

    void setProxy(const RemoteAddress& proxy, const QString& user, const QString& password);
    void setNoProxy();
    RemoteAddress getCurrentServer();
    RemoteSession& session() { return *m_session; }

    // Set by the worker thread that drives this client; work queued from
    // another thread calls wakeWorker() so that it is not left to the next
    // pass.
    void setWaker(std::function<void()> waker) { m_waker = std::move(waker); }
    void wakeWorker() const
    {
        if (m_waker)
            m_waker();
    }

protected:
    void noteProgress() { ++m_progress; }

    RemoteSession* m_session;

private:
    std::function<void()> m_waker;
    unsigned long long m_progress = 0;
};

} // namespace quotes
