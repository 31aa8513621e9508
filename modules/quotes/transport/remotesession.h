// One logical connection of the quote transport to its list of servers,
// directly or through an HTTP proxy tunnel. The session never waits or
// retries by itself: the worker thread acts on its state and timings.
#pragma once

#include "modules/quotes/transport/fxclientsocket.h"
#include "modules/quotes/transport/ipshuffler.h"
#include "modules/quotes/transport/quotetimings.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace quotes {

// Holds the server list, the optional proxy, one socket and its received bytes. An owner calls the
// step methods as the socket reports events, then takes the data from the in-buffer and clears
// what it used.
class RemoteSession
{
public:
    // The usual path is StartRequested, Connecting, ProxyAnswerWait if a proxy is on, then
    // Connected. A failure on that path gives ConnectFailed, from which resumeConnection dials
    // again.
    enum State {
        Stopped = 0,
        Connected = 1,
        ConnectFailed = 2,
        Connecting = 3,
        StartRequested = 4,
        ProxyAnswerWait = 5,
        StopRequested = 6,
        RestartRequested = 7,
        Deactivated = 8
    };
    // The proxy's answer header may not grow beyond this.
    enum { MaxProxyAnswer = 8192, ReadChunk = 2048 };

    explicit RemoteSession(const SessionTimings& timings = SessionTimings());
    virtual ~RemoteSession();
    // Not copied: the session owns its socket and servers through unique pointers.
    RemoteSession(const RemoteSession&) = delete;
    RemoteSession& operator=(const RemoteSession&) = delete;

    void addRemoteServer(const RemoteAddress& address);
    void clearServers();

    void prepareStartConnection();
    void prepareStopConnection();
    void prepareRestartConnection();
    // Both proxy setters return true when the change affects an open connection; they do not
    // restart it themselves.
    bool setProxy(const RemoteAddress& proxy, const QString& user, const QString& password);
    bool setNoProxy();
    void deactivate();

    virtual void startConnection();
    void resumeConnection();
    void restartConnection();
    virtual void stopConnection();
    virtual void onConnected();
    // True once the tunnel is open; bytes that followed the proxy's header may then already be in
    // the in-buffer.
    bool checkProxyAnswer();
    virtual void onConnectionError();
    // A time-out counts as a lost connection unless a subclass treats it differently.
    virtual void onConnectionTimeout() { onConnectionError(); }

    void putSocketToSet(fd_set& set) const { m_socket->putSelfToSet(set); }
    bool isSocketInSet(const fd_set& set) const { return m_socket->isInSet(set); }
    int socketDescriptor() const { return m_socket->descriptor(); }
    // The outcome of the connect under way: 0 when it succeeded.
    int connectError() const { return m_socket->connectError(); }
    bool dialledLoopback() const { return m_socket->dialledLoopback(); }
    // Output can remain queued in the socket after a send; flushOutput is the call that pushes it
    // on.
    bool hasPendingOutput() const { return m_socket->hasPendingOutput(); }
    void flushOutput() { m_socket->flush(); }

    int readAll(int n);
    // The pointer holds until the buffer next changes, so copy the bytes before clearing or
    // reading more.
    const char* getInBufferPtr() const { return m_in.constData(); }
    int getInBufferDataSize() const { return m_in.size(); }
    void clearInBuffer() { m_in.clear(); }
    // Drops n bytes from the front and keeps the rest for the next pass.
    void clearInBuffer(int n) { m_in.remove(0, n); }
    int sendString(const char* text);
    int sendString(const std::string& text);
    int sendString(const QString& text);
    int sendBinaryData(const char* data, int length);
    // The stream forms discard the count that sendString returns.
    RemoteSession& operator<<(const char* text);
    RemoteSession& operator<<(const std::string& text);

    State state() const;
    bool isUsingFirstServer() const;
    int getConnectionTimeoutMs() const;
    const SessionTimings& timings() const { return m_timings; }
    RemoteAddress getCurrentServer();
    QString getCurrentIpAdress();
    void listIpsToString(QString& out);
    unsigned getCurrentPort();
    bool proxyEnabled() const;

protected:
    RemoteAddress startAddressEnumeration();
    RemoteAddress nextAddress();

private:
    void initialize();
    State connectToFirstServer();
    State connectToNextServer();
    State connectToServer(const RemoteAddress& address);
    void findNextNotEmptyServer(bool reinit);
    void sendProxyConnect(const RemoteAddress& target);
    void closeSocket() { m_socket->close(); }

    SessionTimings m_timings;
    // Mutable so that const readers such as state() can lock it.
    mutable QMutex m_mutex;
    IpShuffler m_proxy;
    bool m_proxyOn = false;
    // Base64 of "user:password", ready for the header; empty when no user was given, and then no
    // authorization line is sent.
    QString m_credential;
    std::vector<std::unique_ptr<IpShuffler>> m_servers;
    // Index into m_servers of the server in use; it is 0 for an empty list too, so check the list
    // before indexing.
    int m_position = 0;
    // False until a search has settled on a server; it keeps the first search from stepping past
    // server 0.
    bool m_rotationStarted = false;
    State m_state = Stopped;
    std::unique_ptr<FxClientSocket> m_socket;
    // Received bytes not yet taken: the proxy's answer first, then the server's data.
    QByteArray m_in;
};

} // namespace quotes
