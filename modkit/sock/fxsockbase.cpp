/*
 * Keeps one TCP connection going over QTcpSocket, straight to the server or through a tunnel at an
 * HTTP proxy. Control runs on timers: the enable methods plan a reconnect, timerEvent then calls
 * openSocket, which takes the next address from a shuffled list and starts an attempt; a loss,
 * error or timeout ends in disconnectEvent, which plans the next one. Received bytes collect in
 * m_buffer, from which readLine and the other buffer methods take them. m_enabled, m_connected and
 * m_state steer these steps.
 */
#include "modkit/sock/fxsockbase.h"

#include "modkit/clock/deadlineclock.h"
#include "modkit/module/log.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QSignalBlocker>
#include <QTcpSocket>
#include <QTimerEvent>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>

FxSockTimings& fxSockTimings()
{
    static FxSockTimings timings;
    return timings;
}

namespace {
// The idle deadline and the notice period are lengths of time: measured on
// the boot clock, a wall clock set back does not keep a silent connection
// open, nor does one set forward drop a live one.
int32_t nowSeconds()
{
    return static_cast<int32_t>(fx_common::elapsedSeconds());
}

void logError(const QString& text)
{
    LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, text);
}

// The first three dotted parts of an IPv4 address: servers in one such group
// stand in one place, so the connection order spreads the groups.
QString groupOf(const QHostAddress& address)
{
    const QString text = address.toString();
    int dot = -1;
    for (int i = 0; i < 3; ++i) {
        dot = text.indexOf('.', dot + 1);
        if (dot < 0)
            return text;
    }
    return text.left(dot);
}
} // namespace

CFXSockBase::CFXSockBase()
{
    init();
    connectSignals();
}

CFXSockBase::CFXSockBase(int port, const char* textA, const char* textB, const char* host)
{
    init();
    SBcopyStrToBuf(m_textA, TextLength, textA);
    SBcopyStrToBuf(m_textB, TextLength, textB);
    SBcopyStrToBuf(m_host, TextLength, host);
    m_port = port;
    createDnsData();
    connectSignals();
}

namespace {
// The system's random source is asked once per process: asking it for every
// socket costs more than the socket where it traps to the hypervisor.
uint32_t nextSeed()
{
    static std::mutex mutex;
    static std::mt19937 seeds(std::random_device{}());
    std::lock_guard<std::mutex> lock(mutex);
    return seeds();
}
} // namespace

void CFXSockBase::init()
{
    m_timers.setOwner(this);
    m_random.seed(nextSeed());
    m_socket = new QTcpSocket(this);
    m_transport = m_socket;
}

void CFXSockBase::connectSignals()
{
    connect(m_socket, &QTcpSocket::hostFound, this, &CFXSockBase::OnHostFound);
    connect(m_socket, &QTcpSocket::connected, this, &CFXSockBase::connectEvent);
    connect(m_socket, &QTcpSocket::disconnected, this, &CFXSockBase::disconnectEvent);
    connect(m_socket, &QTcpSocket::readyRead, this, &CFXSockBase::readEvent);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &CFXSockBase::writeEvent);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &CFXSockBase::errorEvent);
}

CFXSockBase::~CFXSockBase()
{
    try {
        // A connection still open is reported with sgDisconnectEvent even from here.
        disableSocket();
    } catch (...) {
        logError("Unknown throw in <CFXSockBase::~CFXSockBase>");
    }
    delete m_socket;
    m_socket = nullptr;
}

// Takes a new destination without closing the TCP socket or touching timers and m_state, so the
// caller ends an open connection first. With resolve false m_addresses keeps its list, and
// fillDnsStruct goes on picking from it.
int CFXSockBase::setNewParam(int port, const char* textA, const char* textB, const char* host, bool resolve)
{
    // Null becomes an empty text here, because SBcopyStrToBuf returns at once on a null source and
    // would leave the old text in place.
    SBcopyStrToBuf(m_textA, TextLength, textA ? textA : "");
    SBcopyStrToBuf(m_textB, TextLength, textB ? textB : "");
    SBcopyStrToBuf(m_host, TextLength, host ? host : "");
    m_connected = false;
    m_buffer.clear();
    m_port = port;
    m_currentAddress[0] = '\0';
    m_enabled = true;
    return resolve ? createDnsData() : 0;
}

void CFXSockBase::SetDataProxy(const QString& host, int port, const QString& user, const QString& password)
{
    // In proxy mode the address list and the port used are those of the proxy, while m_host and
    // m_port stay the server named in the tunnel request.
    m_proxyMode = 1;
    m_tunnel.SetDataProxy(host, port, user, password);
    if (m_tunnel.isProxy())
        createDnsData();
    else
        m_proxyMode = 0;
}

// ---------------------------------------------------------------- control

void CFXSockBase::AddTimer(int timerId, int eventId, int interval)
{
    // A disabled socket gets no timers, so an event handled late cannot plan a reconnect after
    // disableSocket.
    if (!m_enabled)
        return;
    m_timers.AddTimer(timerId, eventId, interval);
}

void CFXSockBase::deleteTimers()
{
    m_timers.RemoveEvent(EventConnectTimeout);
    m_timers.RemoveEvent(EventReconnect);
    m_timers.RemoveEvent(EventIdleCheck);
}

void CFXSockBase::enableSocket()
{
    m_enabled = true;
    deleteTimers();
    AddTimer(-1, EventReconnect, fxSockTimings().reconnectMs);
}

void CFXSockBase::enableSocketNow()
{
    m_enabled = true;
    // Without this a reconnect already waiting would keep its old interval, since the table
    // ignores a second entry for the same event.
    deleteTimers();
    AddTimer(-1, EventReconnect, fxSockTimings().reconnectNowMs);
}

// Returns 1 when no address could be found and 0 otherwise, so 0 may also mean disabled, already
// connected or still connecting.
int CFXSockBase::openSocket()
{
    if (!m_enabled)
        return 0;
    if (m_connected) {
        if (m_state != StateConnecting)
            AddTimer(-1, EventReconnect, fxSockTimings().reconnectMs);
        return 0;
    }
    if (m_state == StateConnecting)
        return 0;
    // Each successful call moves on to the next address, so repeated attempts walk through the
    // whole list.
    if (!fillDnsStruct(m_currentAddress, TextLength)) {
        emit sgDnsError();
        // A slot of sgDnsError may have disabled the socket or begun an attempt; then no reconnect
        // is planned.
        if (m_enabled && m_state != StateConnecting)
            AddTimer(-1, EventReconnect, fxSockTimings().reconnectMs);
        return 1;
    }
    AddTimer(-1, EventConnectTimeout, fxSockTimings().connectTimeoutMs);
    // Set before the signal and the connect call: an openSocket called from a slot then stops at
    // the check above instead of starting a second attempt.
    m_state = StateConnecting;
    m_buffer.clear();
    emit sqStartConnect(m_currentAddress);
    startConnect(QHostAddress(QString::fromLatin1(m_currentAddress)), static_cast<quint16>(GetDestionPort()));
    return 0;
}

void CFXSockBase::startConnect(const QHostAddress& address, quint16 port)
{
    // A socket left half-way by an earlier attempt would ignore the new one.
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        closeTcp(true);
    m_socket->connectToHost(address, port, QIODevice::ReadWrite);
}

// Only reading and writing go through the given device; connecting, closing and the socket state
// stay with m_socket. Null switches back to m_socket. The device is not owned: the destructor
// deletes m_socket only.
void CFXSockBase::setTransport(QIODevice* device)
{
    m_transport = device ? device : m_socket;
}

void CFXSockBase::closeTcp(bool abort)
{
    // Our own closing must not come back as a second disconnection.
    const QSignalBlocker blocker(m_socket);
    if (abort)
        m_socket->abort();
    else
        m_socket->close();
}

// Ends an established connection only; an attempt or a tunnel not yet answered is left as it is,
// and disableSocket aborts that itself.
void CFXSockBase::closeSocet()
{
    if (!m_connected)
        return;
    m_connected = false;
    closeTcp(false);
    m_buffer.clear();
    if (m_state != StateOff)
        m_state = StateClosed;
}

void CFXSockBase::disableSocket()
{
    // Remembered because closeSocet clears m_connected. The signal goes out last, when timers,
    // buffer and state are already final.
    const bool wasConnected = m_connected;
    m_enabled = false;
    m_timers.StopAll();
    closeSocet();
    // An attempt still under way (or a tunnel not yet answered) ends as well,
    // so a late connection cannot come back to a disabled socket.
    if (m_socket && m_socket->state() != QAbstractSocket::UnconnectedState)
        closeTcp(true);
    m_buffer.clear();
    m_state = StateOff;
    if (wasConnected)
        emit sgDisconnectEvent();
}

void CFXSockBase::send_notice()
{
    const int32_t now = nowSeconds();
    if (now >= m_nextNotice)
        m_nextNotice = now + m_noticePeriod;
}

// ------------------------------------------------------------ notifications

void CFXSockBase::OnHostFound()
{
    emit sgOnHostFound();
}

void CFXSockBase::connectEvent()
{
    try {
        // Stops the connect timeout above all, which would otherwise end the new connection when
        // it fires.
        deleteTimers();
        // A deadline of -1 means no idle check. With m_idleSeconds 60 and the clock at 1000 the
        // deadline is 1060, and the check acts from 1061 on.
        if (m_idleDeadline != -1)
            m_idleDeadline = nowSeconds() + m_idleSeconds;
        AddTimer(-1, EventIdleCheck, fxSockTimings().idleCheckMs);
        // With a proxy only the way to the proxy is open now: m_connected stays false and
        // sgConnectEvent waits until judgeProxyAnswer accepts the answer.
        if (m_proxyMode != 1) {
            m_connected = true;
            m_state = StateConnected;
            emit sgConnectEvent();
            return;
        }
        emit sgProxyConnect();
        const QString request = GetConnectStr();
        if (!request.isEmpty()) {
            const QByteArray bytes = request.toLatin1();
            sendBufInSocket(bytes.constData(), bytes.size());
        }
    } catch (...) {
        logError("Unknown throw in <CFXSockBase::connectEvent>");
    }
}

// Shared end of a lost connection, a failed attempt, a timeout and idle silence. During an attempt
// closeSocet does nothing, so m_state stays StateConnecting and the reconnect timer has no effect
// until that state changes.
void CFXSockBase::disconnectEvent()
{
    try {
        closeSocet();
        deleteTimers();
        // Planned before the signal, so that a slot may cancel it with disableSocket or replace it
        // with enableSocketNow.
        AddTimer(-1, EventReconnect, fxSockTimings().reconnectMs);
        emit sgDisconnectEvent();
    } catch (...) {
        logError("Unknown throw in <CFXSockBase::disconnectEvent>");
    }
}

void CFXSockBase::errorEvent(QAbstractSocket::SocketError)
{
    try {
        // Listeners hear of the disconnection first, then of the error; code 0 stands for a socket
        // error, -1 in timerEvent for a connect timeout.
        disconnectEvent();
        emit sgErrorEvent(0);
    } catch (...) {
        logError("Unknown throw in <CFXSockBase::errorEvent>");
    }
}

void CFXSockBase::writeEvent(qint64 nbytes)
{
    emit sgWriteEvent(static_cast<int>(nbytes));
}

void CFXSockBase::readEvent()
{
    try {
        if (m_idleDeadline != -1)
            m_idleDeadline = nowSeconds() + m_idleSeconds;
        if (getDataFromSocket() != 0 && !m_connected && m_state != StateConnecting)
            return; // dropped
        if (m_proxyMode == 1 && !m_connected) {
            if (m_state == StateConnecting)
                judgeProxyAnswer();
            return;
        }
        if (m_connected)
            emit sgReadEvent();
    } catch (...) {
        logError("Unknown throw in <CFXSockBase::readEvent>");
    }
}

// The proxy's answer is an HTTP header: it is collected until its blank line,
// judged on its status line, and removed exactly; what follows it already
// belongs to the server behind the tunnel.
bool CFXSockBase::judgeProxyAnswer()
{
    // For "HTTP/1.1 200 OK" followed by the blank line, end is 15 and headerLength 19. Bare line
    // feeds are accepted as well, and the blank line that ends first wins, so a later one in the
    // tunnel data is not taken for the end of the header.
    int end = m_buffer.indexOf("\r\n\r\n");
    int headerLength = end >= 0 ? end + 4 : -1;
    const int lfEnd = m_buffer.indexOf("\n\n");
    if (lfEnd >= 0 && (headerLength < 0 || lfEnd + 2 < headerLength))
        headerLength = lfEnd + 2;
    if (headerLength < 0) {
        if (m_buffer.size() <= fxSockTimings().maxProxyHeaderBytes)
            return false; // wait for the rest of the header
        logError("Error in <CFXSockBase::judgeProxyAnswer> proxy answer header too long");
        dropConnection(QString());
        return false;
    }
    int lineEnd = m_buffer.indexOf('\n');
    QByteArray status = m_buffer.left(lineEnd);
    if (status.endsWith('\r'))
        status.chop(1);
    if (CProxySocket::GetAnswerServer(status.constData(), status.size()) != 0) {
        logError("Error in <CFXSockBase::judgeProxyAnswer> proxy refused the tunnel: " +
                 QString::fromLatin1(status.left(200)));
        dropConnection(QString());
        return false;
    }
    // Removed before sgConnectEvent, so that a slot reading the buffer finds only bytes of the
    // server.
    m_buffer.remove(0, headerLength);
    m_connected = true;
    m_state = StateConnected;
    emit sgConnectEvent();
    // Server bytes that came along with the header may get no further readyRead of their own. A
    // slot of sgConnectEvent may have closed the connection or read them already, hence both
    // checks.
    if (m_connected && !m_buffer.isEmpty())
        emit sgReadEvent();
    return true;
}

// Ends the connection (or the attempt) on our side and goes the way of a
// socket error: reconnect later, disconnection and error reported.
void CFXSockBase::dropConnection(const QString& reason)
{
    if (!reason.isEmpty())
        logError(reason);
    // Cleared here so that closeSocet, reached through errorEvent, finds nothing to do.
    // StateClosed below lets the reconnect timer open a new attempt, which it does not do in
    // StateConnecting.
    m_connected = false;
    closeTcp(true);
    m_buffer.clear();
    if (m_state != StateOff)
        m_state = StateClosed;
    errorEvent(QAbstractSocket::UnknownSocketError);
}

void CFXSockBase::timerEvent(QTimerEvent* event)
{
    try {
        const int index = m_timers.FindTimer(event->timerId());
        if (index < 0) {
            // A timer without an entry has no purpose left, and as Qt timers repeat it would keep
            // firing.
            killTimer(event->timerId());
            return;
        }
        switch (m_timers.entry(index).m_eventId) {
        case EventConnectTimeout:
            // The attempt itself is given up; the state stays "connecting"
            // until the owner disables and enables the socket.
            if (m_socket->state() != QAbstractSocket::UnconnectedState && !m_connected)
                closeTcp(true);
            disconnectEvent();
            emit sgErrorEvent(-1);
            break;
        case EventReconnect:
            if (m_state != StateConnecting) {
                deleteTimers();
                openSocket();
            }
            break;
        case EventIdleCheck:
            if (m_idleDeadline != -1 && nowSeconds() > m_idleDeadline)
                disconnectEvent();
            break;
        default:
            break;
        }
    } catch (...) {
        logError("Unknown throw in <CFXSockBase::timerEvent>");
    }
}

void CFXSockBase::customEvent(QEvent* event)
{
    if (event && static_cast<int>(event->type()) == CustomEventType)
        AddTimer(-1, EventCustom, fxSockTimings().customEventMs);
}

// --------------------------------------------------------------------- data

int CFXSockBase::sendBufInSocket(const char* data, int n)
{
    if (!data)
        return -1;
    if (n <= 0)
        return n == 0 ? 0 : -1;
    int sent = 0;
    // Each round offers the rest that the device has not taken. After ten rounds, or on a write
    // error, the result is -1 though a first part may already be on its way; 0 means the device
    // took everything, not that the peer has it.
    for (int i = 0; i < 10; ++i) {
        const qint64 written = m_transport->write(data + sent, n - sent);
        if (written < 0)
            return -1;
        sent += static_cast<int>(written);
        if (sent >= n)
            return 0;
    }
    return -1;
}

int CFXSockBase::getDataFromSocket()
{
    const qint64 available = m_transport->bytesAvailable();
    if (available <= 0)
        return 0;
    const int limit = fxSockTimings().maxReceiveBytes;
    // What does not fit stays in the device: with a limit of 1000, 900 bytes held and 300 waiting,
    // 100 are read now.
    const int room = limit - m_buffer.size();
    const int wanted = static_cast<int>(std::min<qint64>(available, std::max(room, 0)));
    if (wanted > 0) {
        const int old = m_buffer.size();
        if (moveForvardBufer(wanted) != 0)
            return -1;
        const qint64 got = m_transport->read(m_buffer.data() + old, wanted);
        // The buffer was grown by wanted; it is cut back to what was really read, and a failed
        // read (-1) counts as 0 bytes.
        m_buffer.resize(old + static_cast<int>(std::max<qint64>(got, 0)));
    }
    // A full buffer without a line end is a peer that never ends its line.
    if (m_buffer.size() >= limit && m_buffer.indexOf('\n') < 0) {
        dropConnection(
            QString("Error in <CFXSockBase::getDataFromSocket> receive buffer over %1 bytes without a line end from %2")
                .arg(limit)
                .arg(QString::fromLatin1(m_currentAddress)));
        return -1;
    }
    return 0;
}

// Reads straight from the device, so bytes already collected in m_buffer are not returned. count
// is the room on entry and the number read on return; 0 also stands for a failed read.
int CFXSockBase::getDataFromSocket(char* buffer, int* count)
{
    if (!buffer || !count || *count <= 0) {
        if (count)
            *count = 0;
        return 0;
    }
    const qint64 got = m_transport->read(buffer, *count);
    *count = static_cast<int>(std::max<qint64>(got, 0));
    return 0;
}

int CFXSockBase::getLenSocketData() const
{
    return static_cast<int>(m_transport->bytesAvailable());
}

void CFXSockBase::releaseBuffer()
{
    m_buffer.clear();
    m_buffer.squeeze();
}

int CFXSockBase::relocBuffer(int n)
{
    if (m_buffer.isEmpty() || n < 0)
        return -1;
    if (n >= m_buffer.size())
        releaseBuffer();
    else if (n > 0)
        m_buffer.remove(0, n);
    return 0;
}

int CFXSockBase::moveForvardBufer(int n)
{
    if (n < 0)
        return -1;
    try {
        m_buffer.resize(m_buffer.size() + n);
    } catch (...) {
        return -1;
    }
    return 0;
}

// Pulls in waiting bytes first, which can drop the connection and empty the buffer; that too ends
// in -1. Otherwise the result is the position of the first line feed, or -1 without a whole line.
int CFXSockBase::linesReadBuf()
{
    getDataFromSocket();
    if (m_buffer.isEmpty())
        return -1;
    return m_buffer.indexOf('\n');
}

QString CFXSockBase::readLine()
{
    const int n = linesReadBuf();
    if (n < 0)
        return QString();
    int length = 0;
    // A zero byte ends the text early, yet the whole line is removed below. From "ab\r\ncd" n is
    // 3, the result is "ab" with its carriage return, and "cd" stays in the buffer.
    while (length < n && m_buffer.at(length) != '\0')
        ++length;
    const QString line = QString::fromLatin1(m_buffer.constData(), length);
    relocBuffer(n + 1);
    return line;
}

// Expects at least m_buffer.size() - offset readable bytes at data. Returns 0 with the line
// length, line feed included. Without a whole line the first offset bytes are removed, which moves
// the rest to the front, so pointers into the buffer must be taken anew.
int CFXSockBase::testLenCommand(char* data, int offset, int* length)
{
    if (!data || !length || offset < 0)
        return 1;
    if (getLenOneString(data, m_buffer.size() - offset, length, '\n') == 0)
        return 0;
    relocBuffer(offset);
    return 1;
}

int CFXSockBase::GetTextInfoFromBuffer(char** copy, int& length)
{
    if (!copy)
        return 1;
    if (m_buffer.isEmpty()) {
        length = 0;
        *copy = nullptr;
        return 0;
    }
    // Two zero bytes follow the copy, so it can be read as a C string. The caller owns it and
    // releases it with free; an empty buffer gives a null pointer and still returns 0.
    char* target = static_cast<char*>(calloc(static_cast<size_t>(m_buffer.size()) + 2, 1));
    if (!target)
        return 1;
    memcpy(target, m_buffer.constData(), static_cast<size_t>(m_buffer.size()));
    *copy = target;
    length = m_buffer.size();
    return 0;
}

// ------------------------------------------------------------------ queries

QString CFXSockBase::GetDestionAddress() const
{
    return m_proxyMode == 1 ? m_tunnel.host() : QString::fromLatin1(m_host);
}

int CFXSockBase::GetDestionPort() const
{
    return m_proxyMode == 1 ? m_tunnel.port() : m_port;
}

QString CFXSockBase::GetConnectStr() const
{
    QString request;
    if (m_proxyMode == 1)
        m_tunnel.CreateConnectStr(request, QString::fromLatin1(m_host), m_port);
    return request;
}

int CFXSockBase::getQtstate() const
{
    return m_socket ? static_cast<int>(m_socket->state()) : 0;
}

void CFXSockBase::GetListIpAddress(QStringList& list) const
{
    if (!m_connected)
        return;
    for (const QHostAddress& a : m_addresses)
        list << a.toString();
}

void CFXSockBase::GetIpList(std::vector<QString>& list) const
{
    for (const QHostAddress& a : m_addresses)
        list.push_back(a.toString());
}

char* CFXSockBase::getStateToStr(char* buffer, int length)
{
    if (!buffer || length <= 0)
        return buffer;
    qsnprintf(buffer, static_cast<size_t>(length), "Con - %s, Ip - %s, Port - %d", m_connected ? "Yes" : "No",
              m_currentAddress, m_port);
    return buffer;
}

int CFXSockBase::StartTestProxyConnect()
{
    if (m_proxyMode != 1)
        return 1;
    if (!fillDnsStruct(m_currentAddress, TextLength))
        return 1;
    m_socket->connectToHost(QHostAddress(QString::fromLatin1(m_currentAddress)), static_cast<quint16>(m_tunnel.port()));
    // Blocks for up to ten seconds. The 0 that follows says the attempt was made, not that it
    // succeeded; getQtstate tells that.
    m_socket->waitForConnected(10000);
    return 0;
}

// ------------------------------------------------------------- address list

int CFXSockBase::createDnsData()
{
    if (m_tunnel.isProxy()) {
        const QByteArray host = m_tunnel.host().toLatin1();
        return createDnsForDataData(host.constData(), 0);
    }
    return createDnsForDataData(m_host, 0);
}

int CFXSockBase::createDnsForDataData(const char* name, int)
{
    m_addresses.clear();
    m_addressIndex = 0;
    if (!name || !*name)
        return 0;
    const QString text = QString::fromLatin1(name);
    QHostAddress dotted;
    if (dotted.setAddress(text) && dotted.protocol() == QAbstractSocket::IPv4Protocol) {
        m_addresses << dotted;
        return 1;
    }
    QList<QHostAddress> resolved;
    const QHostInfo info = QHostInfo::fromName(text);
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            resolved << QHostAddress(a.toString());
    if (resolved.isEmpty())
        return 0;
    try {
        // createRandomPath empties the list it is given; the copy keeps resolved whole for the
        // fallback below.
        QList<QHostAddress> source = resolved;
        createRandomPath(source, m_addresses);
    } catch (...) {
        logError("Error in <CFXSockBase::createRandomPath>");
        m_addresses = resolved;
    }
    m_addressIndex = 0;
    return m_addresses.size();
}

QList<QHostAddress> CFXSockBase::createListForAddress(const QHostAddress& first, QList<QHostAddress>& source)
{
    const QString group = groupOf(first);
    QList<QHostAddress> members;
    // Backwards, so that removeAt does not shift entries still to be looked at.
    for (int i = source.size() - 1; i >= 0; --i) {
        if (groupOf(source.at(i)) == group) {
            members << source.at(i);
            source.removeAt(i);
        }
    }
    return members;
}

void CFXSockBase::CreateAllList(QList<QList<QHostAddress>>& groups, QList<QHostAddress>& source)
{
    while (!source.isEmpty()) {
        const QHostAddress first = source.first();
        // first belongs to its own group, so each pass takes at least one address out and the loop
        // ends.
        QList<QHostAddress> members = createListForAddress(first, source);
        QList<QHostAddress> shuffled;
        setRandomList(members, shuffled);
        groups << shuffled;
    }
}

void CFXSockBase::setRandomList(QList<QHostAddress>& source, QList<QHostAddress>& target)
{
    const int n = source.size();
    for (int step = 0; step < n; ++step) {
        int k = getRandomNumber(m_random, source.size(), -1) - 1;
        // A first draw of index 0 is repeated once: with two addresses index 0 then leads in one
        // case of four instead of two.
        if (step == 0 && k == 0 && n > 1)
            k = getRandomNumber(m_random, source.size(), -1) - 1;
        if (k < 0 || k >= source.size())
            k = 0;
        target << source.takeAt(k);
    }
}

void CFXSockBase::OffsetIpAddress(QList<QHostAddress>& list)
{
    if (!list.isEmpty())
        list.removeFirst();
}

void CFXSockBase::createRandomPath(QList<QHostAddress>& source, QList<QHostAddress>& target)
{
    QList<QList<QHostAddress>> groups;
    CreateAllList(groups, source);
    bool gave = true;
    // Takes one address from each group per round: groups a1 a2 a3 and b1 give a1 b1 a2 a3.
    while (gave) {
        gave = false;
        for (QList<QHostAddress>& group : groups) {
            if (group.isEmpty())
                continue;
            target << group.first();
            OffsetIpAddress(group);
            gave = true;
        }
    }
    if (target.size() > 1) {
        // Turns the list by r - 1 places, so that any address may come first. With r = 3 the
        // example becomes a2 a3 a1 b1.
        const int r = getRandomNumber(m_random, target.size(), -1);
        for (int i = 0; i < r - 1; ++i)
            target << target.takeFirst();
    }
}

bool CFXSockBase::fillDnsStruct(char* text, int length)
{
    if (m_addresses.isEmpty())
        createDnsData();
    if (m_addresses.isEmpty())
        return false;
    QHostAddress address;
    if (m_addresses.size() == 1) {
        m_wrap = true;
        address = m_addresses.first();
    } else {
        // m_wrap becomes true with the address that completes a round: of three, index 2 sets it
        // and the next call starts at 0 again. A single address completes a round each time.
        m_wrap = false;
        if (m_addressIndex < 0 || m_addressIndex >= m_addresses.size())
            m_addressIndex = 0;
        address = m_addresses.at(m_addressIndex);
        if (m_addressIndex == m_addresses.size() - 1) {
            m_wrap = true;
            m_addressIndex = 0;
        } else {
            ++m_addressIndex;
        }
    }
    if (text && length > 0)
        SBcopyFromQStr(address.toString(), text, length);
    return true;
}

// ------------------------------------------------------------- free helpers

int getLenOneString(const char* data, int length, int* resultLength, char ch)
{
    // Set first, so a failed search leaves 0. Otherwise the length counts ch as well: a line feed
    // in "ab\ncd" gives 3.
    if (resultLength)
        *resultLength = 0;
    if (!data || length <= 0)
        return 1;
    const void* found = memchr(data, ch, static_cast<size_t>(length));
    if (!found)
        return 1;
    if (resultLength)
        *resultLength = static_cast<int>(static_cast<const char*>(found) - data) + 1;
    return 0;
}

char* SBcopyStrToBuf(char* target, int length, const char* source)
{
    if (!target || !source || length <= 0)
        return target;
    strncpy(target, source, static_cast<size_t>(length));
    // strncpy writes no closing zero when the source fills the room: length 4 and "abcdef" end as
    // "abc".
    target[length - 1] = '\0';
    return target;
}

int SBcopyStrToBuf(const char* source, int sourceLength, char* target, int targetLength)
{
    if (!source || !target || targetLength <= 0 || sourceLength < 0)
        return 0;
    // Equal lengths are cut too, as the zero needs a place: 4 bytes into 4 keep 3. The result 1
    // tells of the cut.
    if (sourceLength >= targetLength) {
        memcpy(target, source, static_cast<size_t>(targetLength));
        target[targetLength - 1] = '\0';
        return 1;
    }
    memcpy(target, source, static_cast<size_t>(sourceLength));
    target[sourceLength] = '\0';
    return 0;
}

char* SBcopyFromQStr(const QString& text, char* target, int length)
{
    if (!target || length <= 0)
        return nullptr;
    const QByteArray bytes = text.toLatin1();
    const int n = std::min(bytes.size(), length - 1);
    memcpy(target, bytes.constData(), static_cast<size_t>(n));
    target[n] = '\0';
    return target;
}

int getRandomNumber(std::mt19937& generator, int n, int excluded)
{
    if (n <= 0)
        return 1;
    // With a single choice excluded is ignored; if it were 1, the loop below would never end.
    if (n == 1)
        return 1;
    std::uniform_int_distribution<int> pick(1, n);
    int c = pick(generator);
    while (c == excluded)
        c = pick(generator);
    return c;
}

int CreateDebugList(const QList<QHostAddress>& list, char* target)
{
    if (!target)
        return 0;
    // No size is passed, so the caller provides the room: an IPv4 address takes up to 15
    // characters and its line end 2, which makes 35 for two with the closing zero.
    target[0] = '\0';
    for (const QHostAddress& a : list) {
        char text[100];
        SBcopyFromQStr(a.toString(), text, sizeof text);
        strcat(target, text);
        strcat(target, "\r\n");
    }
    return list.size();
}
