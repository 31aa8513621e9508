/*
 * Opens a connection to one server of a list and moves its state forward a step at a time.
 * startConnection begins at the first server, resumeConnection goes on to the next address or
 * server after a failure, and onConnected and checkProxyAnswer finish what connectToServer began.
 * With a proxy on, the socket dials the proxy, while m_position still picks the quote server named
 * in the CONNECT line. The prepare methods just record a request in m_state. m_mutex guards that
 * state and is not recursive, so the private helpers take no lock and public methods call one
 * another with it released.
 */
#include "modules/quotes/transport/remotesession.h"

#include "modules/quotes/transport/quoteexceptions.h"

#include <QMutexLocker>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>

namespace quotes {

RemoteSession::RemoteSession(const SessionTimings& timings)
    : m_timings(timings), m_socket(new FxClientSocket(AF_INET, SOCK_STREAM, 6, true))
{
    m_in.reserve(512);
}

RemoteSession::~RemoteSession() = default;

// ---- servers and requests ---------------------------------------------------

void RemoteSession::addRemoteServer(const RemoteAddress& address)
{
    QMutexLocker lock(&m_mutex);
    std::unique_ptr<IpShuffler> server(new IpShuffler());
    server->setServer(address);
    m_servers.push_back(std::move(server));
    // A new server resets the rotation, so the next search begins at server 0 again, even if a
    // later one was in use.
    m_rotationStarted = false;
    m_position = 0;
}

void RemoteSession::clearServers()
{
    m_servers.clear();
}

void RemoteSession::prepareStartConnection()
{
    QMutexLocker lock(&m_mutex);
    // A start is noted just from a resting, failed or stopping state; an attempt under way or an
    // open connection is left as it is.
    if (m_state == Stopped || m_state == StopRequested || m_state == ConnectFailed)
        m_state = StartRequested;
}

void RemoteSession::prepareStopConnection()
{
    QMutexLocker lock(&m_mutex);
    // A start not acted on yet is simply withdrawn; other states need the worker to call
    // stopConnection.
    if (m_state == StartRequested)
        m_state = Stopped;
    else if (m_state != Stopped)
        m_state = StopRequested;
}

void RemoteSession::prepareRestartConnection()
{
    QMutexLocker lock(&m_mutex);
    if (m_state == Connected || m_state == ConnectFailed)
        m_state = RestartRequested;
}

bool RemoteSession::setProxy(const RemoteAddress& proxy, const QString& user, const QString& password)
{
    QMutexLocker lock(&m_mutex);
    // Basic authentication sends this in the clear to the proxy; HTTP/1.0
    // CONNECT offers nothing better.
    const QString credential =
        user.isEmpty() ? QString() : QString::fromLatin1((user + ":" + password).toLatin1().toBase64());
    // m_proxyOn comes first because setNoProxy keeps the old address and credential: turning the
    // same proxy on again must count as a change.
    const bool changed = !m_proxyOn || credential != m_credential || m_proxy.host() != proxy.host() ||
        m_proxy.port() != proxy.port();
    if (!changed)
        return false;
    m_proxy.setServer(proxy);
    m_proxyOn = true;
    m_credential = credential;
    // True tells the caller that the open connection still runs with the old settings and needs a
    // restart; in other states the next attempt picks up the new ones.
    return m_state == Connected;
}

bool RemoteSession::setNoProxy()
{
    QMutexLocker lock(&m_mutex);
    if (!m_proxyOn)
        return false;
    m_proxyOn = false;
    return m_state == Connected;
}

bool RemoteSession::proxyEnabled() const
{
    QMutexLocker lock(&m_mutex);
    return m_proxyOn;
}

void RemoteSession::deactivate()
{
    QMutexLocker lock(&m_mutex);
    // Unlike Stopped, this state is refused by startConnection and accepted by resumeConnection,
    // which then goes on from the current place in the server list.
    closeSocket();
    m_state = Deactivated;
}

RemoteSession::State RemoteSession::state() const
{
    QMutexLocker lock(&m_mutex);
    return m_state;
}

// ---- connection steps -------------------------------------------------------

void RemoteSession::startConnection()
{
    {
        QMutexLocker lock(&m_mutex);
        // Checked in a scope of its own, so the lock is released before the connect steps and
        // taken again to store the result.
        if (m_state != Stopped && m_state != ConnectFailed && m_state != StartRequested)
            return;
    }
    State next;
    try {
        initialize();
        next = connectToFirstServer();
    } catch (const RemoteSessionException&) {
        next = ConnectFailed;
    }
    QMutexLocker lock(&m_mutex);
    m_state = next;
}

void RemoteSession::initialize()
{
    // Prepares the proxy's own address; the quote servers are initialized later, one at a time, in
    // findNextNotEmptyServer.
    if (!m_proxyOn)
        return;
    try {
        m_proxy.initialize();
    } catch (const IpShufflerException&) {
        throw RemoteSessionException("initialize()");
    }
}

RemoteSession::State RemoteSession::connectToFirstServer()
{
    closeSocket();
    return connectToServer(startAddressEnumeration());
}

RemoteSession::State RemoteSession::connectToNextServer()
{
    closeSocket();
    return connectToServer(nextAddress());
}

RemoteSession::State RemoteSession::connectToServer(const RemoteAddress& address)
{
    // Bytes left from the previous connection must go, or they would be read as the start of the
    // new one's data.
    m_in.clear();
    try {
        m_socket->connect(address);
    } catch (const FxSocketException&) {
        return ConnectFailed;
    }
    // The connect has merely begun: its outcome is read later through connectError, and
    // onConnected or onConnectionError moves the state on.
    return Connecting;
}

RemoteAddress RemoteSession::startAddressEnumeration()
{
    if (m_servers.empty())
        throw RemoteSessionException("startAddresEnumeration@1");
    try {
        // Placing the position on the last server makes the search below wrap to 0, so the
        // enumeration begins at the first server. With three servers it goes from 2 to 0.
        m_position = int(m_servers.size()) - 1;
        findNextNotEmptyServer(false);
        RemoteAddress first = m_servers[size_t(m_position)]->startAddressEnumeration();
        if (!m_proxyOn)
            return first;
    } catch (const IpShufflerException&) {
        throw RemoteSessionException("startAddresEnumeration@3");
    }
    try {
        // The quote server was still enumerated above, because onConnected asks it for the address
        // to put in the CONNECT line.
        return m_proxy.startAddressEnumeration();
    } catch (const IpShufflerException&) {
        throw RemoteSessionException("startAddresEnumeration@2");
    }
}

RemoteAddress RemoteSession::nextAddress()
{
    if (m_servers.empty())
        throw RemoteSessionException("nextAddress@1");
    RemoteAddress target;
    try {
        // The next address of the same server is tried first; both exceptions below move on to
        // another server, which is resolved afresh.
        target = m_servers[size_t(m_position)]->getNextAddress();
    } catch (const CIpBottomList&) {
        // An IpShufflerException thrown inside this handler is not caught by the one below; it
        // leaves the method and resumeConnection turns it into ConnectFailed.
        findNextNotEmptyServer(true);
        target = m_servers[size_t(m_position)]->getCurrentServer();
    } catch (const IpShufflerException&) {
        findNextNotEmptyServer(true);
        target = m_servers[size_t(m_position)]->getCurrentServer();
    }
    if (!m_proxyOn)
        return target;
    try {
        // The target chosen above is not dialled here, but getting it has advanced the server list
        // for the coming CONNECT line.
        return m_proxy.getCurrentServer();
    } catch (const IpShufflerException&) {
        throw RemoteSessionException("nextAddress@3");
    }
}

void RemoteSession::findNextNotEmptyServer(bool reinit)
{
    if (m_servers.empty())
        throw RemoteSessionException("findNextNotEmptyServer");
    if (m_position < 0)
        m_position = 0;
    // The last server wraps to 0. Before the rotation has started the position stays, so that
    // server 0 is not passed over: three servers give 0, 1, 2, then 0 again.
    if (m_position >= int(m_servers.size()) - 1)
        m_position = 0;
    else if (m_rotationStarted)
        ++m_position;
    m_rotationStarted = true;
    // One server is examined per call, without a loop. If initialize throws, the position has
    // already moved, so the next attempt goes on from there.
    IpShuffler& server = *m_servers[size_t(m_position)];
    if (reinit)
        server.markUnresolved();
    if (!server.isResolved())
        server.initialize();
}

void RemoteSession::resumeConnection()
{
    QMutexLocker lock(&m_mutex);
    if (m_state != ConnectFailed && m_state != Deactivated)
        return;
    try {
        // A failed session prepares the proxy again before dialling; a deactivated one goes
        // straight to the next address.
        if (m_state == ConnectFailed)
            initialize();
        // The lock is held through the whole step, so nothing called from here may lock m_mutex.
        m_state = connectToNextServer();
    } catch (const RemoteSessionException&) {
        m_state = ConnectFailed;
    } catch (const IpShufflerException&) {
        m_state = ConnectFailed;
    }
}

void RemoteSession::restartConnection()
{
    // Stopping first leaves the state Stopped, which startConnection accepts; from Connected it
    // would return without doing anything.
    stopConnection();
    startConnection();
}

void RemoteSession::stopConnection()
{
    QMutexLocker lock(&m_mutex);
    if (m_state == Stopped)
        return;
    closeSocket();
    m_state = Stopped;
}

void RemoteSession::onConnected()
{
    QMutexLocker lock(&m_mutex);
    // A late call, after a stop or a failure for instance, must not bring the session back to
    // Connected.
    if (m_state != Connecting)
        return;
    if (!m_proxyOn) {
        m_state = Connected;
        return;
    }
    RemoteAddress target;
    try {
        target = m_servers.at(size_t(m_position))->getCurrentServer();
    } catch (const IpShufflerException&) {
        throw RemoteSessionException("onConnected");
    } catch (const std::out_of_range&) {
        throw RemoteSessionException("onConnected");
    }
    // The state changes after the request is written. An exception on the way leaves Connecting,
    // which onConnectionError still accepts.
    sendProxyConnect(target);
    m_state = ProxyAnswerWait;
}

void RemoteSession::sendProxyConnect(const RemoteAddress& target)
{
    QByteArray line = "CONNECT " + target.host().toLatin1() + ":" + QByteArray::number(target.port()) + " HTTP/1.0\r\n";
    if (!m_credential.isEmpty())
        line += "Proxy-Authorization: Basic " + m_credential.toLatin1() + "\r\n";
    // The empty line ends the request header; without it the proxy would go on waiting for more
    // header lines.
    line += "\r\n";
    m_socket->write(line.constData(), line.size());
}

bool RemoteSession::checkProxyAnswer()
{
    // The answer may come in pieces: each call adds what has arrived, and false with the state
    // unchanged means that more is needed.
    readAll(ReadChunk);
    const int end = m_in.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_in.size() > MaxProxyAnswer) {
            m_in.clear();
            onConnectionError();
        }
        return false;
    }
    // The end may turn up in the same read that passes the limit, so the size is checked here as
    // well.
    if (end + 4 > MaxProxyAnswer) {
        m_in.clear();
        onConnectionError();
        return false;
    }
    // "HTTP/1.x" SP three digits, and nothing else, opens the tunnel.
    const QByteArray status = m_in.left(end);
    // The size test comes first, as it guards the indexes up to 11. "HTTP/1.0 200" is 12 bytes and
    // passes; "HTTP/1.0 2000" fails because byte 12 is another digit.
    const bool shaped = status.size() >= 12 && status.startsWith("HTTP/1.") && status[7] >= '0' && status[7] <= '9' &&
        status[8] == ' ' && std::isdigit(uchar(status[9])) && std::isdigit(uchar(status[10])) &&
        std::isdigit(uchar(status[11])) && (status.size() == 12 || status[12] == ' ' || status[12] == '\r');
    if (shaped && status.mid(9, 3) == "200") {
        // Just the header goes: for "HTTP/1.0 200 OK" end is 15 and 19 bytes are removed. Bytes
        // behind it already belong to the server and stay for the caller.
        m_in.remove(0, end + 4);
        QMutexLocker lock(&m_mutex);
        m_state = Connected;
        return true;
    }
    m_in.clear();
    onConnectionError();
    return false;
}

void RemoteSession::onConnectionError()
{
    QMutexLocker lock(&m_mutex);
    // Pending stop and restart requests are not overwritten, so a connection lost meanwhile does
    // not cancel them.
    if (m_state == Connected || m_state == Connecting || m_state == ProxyAnswerWait) {
        closeSocket();
        m_state = ConnectFailed;
    }
}

// ---- data -------------------------------------------------------------------

int RemoteSession::readAll(int n)
{
    // The cap keeps the read within the buffer below. Asking for 4096 with 300 bytes pending reads
    // 300; with none pending it reads 1.
    n = std::min(n, int(ReadChunk));
    n = std::min(n, m_socket->getInDataSize());
    // Nothing pending on a readable socket: one byte shows a closed peer.
    if (n <= 0)
        n = 1;
    char buffer[ReadChunk];
    const int got = m_socket->read(buffer, n);
    m_in.append(buffer, got);
    return got;
}

int RemoteSession::sendString(const char* text)
{
    return text ? sendBinaryData(text, int(std::strlen(text))) : 0;
}

int RemoteSession::sendString(const std::string& text)
{
    // The stored size is used, so zero bytes inside the text are sent too, while the char pointer
    // form stops at the first one.
    return sendBinaryData(text.data(), int(text.size()));
}

int RemoteSession::sendString(const QString& text)
{
    // The text goes out as Latin-1, one byte a character; characters outside that set do not
    // survive.
    const QByteArray bytes = text.toLatin1();
    return sendBinaryData(bytes.constData(), bytes.size());
}

int RemoteSession::sendBinaryData(const char* data, int length)
{
    return m_socket->write(data, length);
}

RemoteSession& RemoteSession::operator<<(const char* text)
{
    sendString(text);
    return *this;
}

RemoteSession& RemoteSession::operator<<(const std::string& text)
{
    sendString(text);
    return *this;
}

// ---- status -----------------------------------------------------------------

bool RemoteSession::isUsingFirstServer() const
{
    // Also true before the first connect and with an empty list, since the position starts at 0.
    return m_position == 0;
}

int RemoteSession::getConnectionTimeoutMs() const
{
    // proxyEnabled locks m_mutex, so this must not be called with it held. By default it gives
    // 10000 directly and 20000 through a proxy.
    return proxyEnabled() ? m_timings.proxyConnectTimeoutMs : m_timings.connectTimeoutMs;
}

RemoteAddress RemoteSession::getCurrentServer()
{
    if (m_servers.empty() || m_position < 0 || m_position >= int(m_servers.size()))
        throw RemoteSessionException("getCurrentSerever()");
    try {
        // Through a proxy this is still the quote server, not the proxy that the socket is
        // connected to.
        return m_servers[size_t(m_position)]->getCurrentServer();
    } catch (const IpShufflerException&) {
        throw RemoteSessionException("getCurrentSerever()");
    }
}

QString RemoteSession::getCurrentIpAdress()
{
    try {
        // For display: where getCurrentServer throws, the caller gets an empty text instead.
        return getCurrentServer().host();
    } catch (const RemoteSessionException&) {
        return QString();
    }
}

void RemoteSession::listIpsToString(QString& out)
{
    if (m_servers.empty() || m_position < 0 || m_position >= int(m_servers.size()))
        return;
    try {
        m_servers[size_t(m_position)]->listIpsToString(out);
    } catch (const IpShufflerException&) {
        // A server not resolved yet has no addresses to list: the text stays empty.
    }
}

unsigned RemoteSession::getCurrentPort()
{
    // The same bounds as in getCurrentServer, but answered with 0 instead of an exception.
    if (m_servers.empty() || m_position < 0 || m_position >= int(m_servers.size()))
        return 0;
    return m_servers[size_t(m_position)]->port();
}

} // namespace quotes
