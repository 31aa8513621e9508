/*
 * Runs one socket against two host and port pairs: after a loss it may move to the other pair, and
 * while on the second it keeps a timer that leads back to the first. Socket signals arrive in the
 * event slots, which update the state, restart the connection where needed and pass the event on
 * as signals of this class. m_busy is raised around deliberate stops, so that disconnects they
 * cause are not taken for losses. Both pairs should be set with SetNewParam before enableSocket
 * reads them.
 */
#include "modkit/sock/doublesocket.h"

#include "modkit/sock/fxsockbase.h"
#include "modkit/module/log.h"

#include <QTimerEvent>

// Takes over the socket: the destructor deletes it. DNS errors are connected for a socket passed
// in, but not for one the default constructor makes.
CDoubleSocket::CDoubleSocket(CFXSockBase* socket) : m_socket(socket)
{
    m_timers.setOwner(this);
    connectSocket(true);
}

CDoubleSocket::CDoubleSocket()
{
    m_timers.setOwner(this);
    try {
        m_socket = new CFXSockBase();
    } catch (...) {
        // A failed creation leaves a null socket, which the other methods check for, so the object
        // stays usable but cannot connect.
        m_socket = nullptr;
    }
    connectSocket(false);
}

void CDoubleSocket::connectSocket(bool withDnsError)
{
    if (!m_socket)
        return;
    connect(m_socket, &CFXSockBase::sgConnectEvent, this, &CDoubleSocket::FirstConnectEvent);
    connect(m_socket, &CFXSockBase::sgDisconnectEvent, this, &CDoubleSocket::FirstDisconnectEvent);
    connect(m_socket, &CFXSockBase::sgReadEvent, this, &CDoubleSocket::FirstReadEvent);
    connect(m_socket, &CFXSockBase::sgErrorEvent, this, &CDoubleSocket::FirstErrorEvent);
    if (withDnsError)
        connect(m_socket, &CFXSockBase::sgDnsError, this, &CDoubleSocket::ErrorDnsEvent);
    m_socket->setIdleDeadline(0);
    m_socket->setIdleSeconds(fxSockTimings().doubleIdleSeconds);
}

CDoubleSocket::~CDoubleSocket()
{
    // Raised before the socket is deleted, so that a disconnect signalled meanwhile does not make
    // restartAfterLoss start it again.
    m_busy = 1;
    m_timers.StopAll();
    delete m_socket;
    m_socket = nullptr;
}

void CDoubleSocket::SetProxy(CFXSockBase*)
{
}

// Stores the pair for the next enableSocket; a running connection is not touched. A session other
// than 0 or 1 is ignored, and the result is 0 all the same.
int CDoubleSocket::SetNewParam(int session, int port, const char* host)
{
    const QString text = QString::fromLocal8Bit(host ? host : "");
    if (session == 0) {
        m_firstHost = text;
        m_firstPort = port;
    } else if (session == 1) {
        m_secondHost = text;
        m_secondPort = port;
    }
    return 0;
}

int CDoubleSocket::GetParamSocket(int session, QString& host, int& port) const
{
    // Any nonzero session reads the second pair, whereas SetNewParam accepts exactly 1 for it.
    if (session == 0) {
        host = m_firstHost;
        port = m_firstPort;
    } else {
        host = m_secondHost;
        port = m_secondPort;
    }
    return port;
}

void CDoubleSocket::enableSocket(int session, bool resolve, bool force)
{
    QString host;
    int port = 0;
    GetParamSocket(session, host, port);
    // Without force, a connection that is enabled or connected is left alone, so callers wanting a
    // restart must set StateOff first.
    if (m_state != StateOff && !force)
        return;
    m_busy = 1;
    disableSocket();
    // Raised again because disableSocket lowers it on its way out, and the setup below must be
    // covered too.
    m_busy = 1;
    if (m_socket) {
        const QByteArray hostBytes = host.toLocal8Bit();
        m_socket->setNewParam(port, "", "", hostBytes.constData(), resolve);
        SetProxy(m_socket);
        m_socket->setSocketEmit(false);
        m_socket->enableSocketNow();
    }
    m_state = StateEnabled;
    m_busy = 0;
    m_session = session != 0 ? 1 : 0;
}

int CDoubleSocket::disableSocket()
{
    m_busy = 1;
    if (m_socket)
        m_socket->disableSocket();
    m_state = StateOff;
    m_busy = 0;
    return 0;
}

bool CDoubleSocket::isConnecting() const
{
    return m_socket && m_socket->isConnected();
}

// Tells restartAfterLoss whether to move to the other pair. It stays with the current one unless
// the socket reports a wrap or has no addresses to try.
bool CDoubleSocket::isNeedSwitchParam() const
{
    if (!m_socket)
        return false;
    return m_socket->isWrapped() || m_socket->addressList().isEmpty();
}

int CDoubleSocket::sendBufInSocket(const char* data, int n)
{
    return m_socket ? m_socket->sendBufInSocket(data, n) : -1;
}

CFXSockBase* CDoubleSocket::getCurrentSocket() const
{
    return isConnecting() ? m_socket : nullptr;
}

// Null while not connected, in which case getLenBufferData gives 0 as well.
char* CDoubleSocket::getBufferData() const
{
    return isConnecting() ? m_socket->receiveBuffer() : nullptr;
}

int CDoubleSocket::getLenBufferData() const
{
    return isConnecting() ? m_socket->receiveLength() : 0;
}

void CDoubleSocket::releaseBuffer()
{
    if (m_socket)
        m_socket->releaseBuffer();
}

void CDoubleSocket::GetIpList(std::vector<QString>& list) const
{
    if (m_socket)
        m_socket->GetIpList(list);
}

QString& CDoubleSocket::GetCurrentIpAdress(QString& address) const
{
    address.clear();
    if (m_socket)
        address = QString::fromLatin1(m_socket->currentAddress());
    return address;
}

char* CDoubleSocket::getStateToStr(char* buffer, int length)
{
    if (!buffer || length <= 0)
        return nullptr;
    if (isConnecting()) {
        char inner[300];
        m_socket->getStateToStr(inner, sizeof inner);
        qsnprintf(buffer, static_cast<size_t>(length), "Connect, %s", inner);
    } else {
        qsnprintf(buffer, static_cast<size_t>(length), "Disconnect");
    }
    return buffer;
}

void CDoubleSocket::FirstConnectEvent()
{
    // Slots attached to OnConnect run inside this block, so what they throw is logged here and
    // does not travel on into Qt's signal delivery.
    try {
        m_state = StateConnected;
        // Going back makes sense only from the second pair, and only if the pairs differ;
        // otherwise the switch would drop a working connection to reach the same place.
        if (m_session != 0 && !sameSessions())
            m_timers.AddTimer(-1, EventSwitchBack, fxSockTimings().switchBackMs);
        else
            m_timers.StopAll();
        emit OnConnect();
    } catch (...) {
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, "Unknown throw in <CDoubleSocket::FirstConnectEvent>");
    }
}

// Stops the socket, picks the pair and starts again. It does nothing while m_busy is 1, which also
// keeps the disconnect caused by its own stop from entering it a second time.
void CDoubleSocket::restartAfterLoss(bool report)
{
    if (!m_socket || m_busy == 1)
        return;
    m_busy = 1;
    m_socket->disableSocket();
    m_busy = 0;
    // Needed for the restart below: enableSocket is called without force and would return at once
    // in any other state.
    m_state = StateOff;
    if (report)
        emit OnDisconnect();
    if (isNeedSwitchParam()) {
        // Toggles between 0 and 1. The new pair is given to the socket here with resolve true, as
        // the enableSocket call below passes false.
        m_session = m_session != 0 ? 0 : 1;
        QString host;
        int port = 0;
        GetParamSocket(m_session, host, port);
        const QByteArray hostBytes = host.toLocal8Bit();
        m_socket->setNewParam(port, "", "", hostBytes.constData(), true);
    }
    enableSocket(m_session, false, false);
}

void CDoubleSocket::FirstDisconnectEvent()
{
    try {
        restartAfterLoss(true);
    } catch (...) {
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, "Unknown throw in <CDoubleSocket::FirstDisconnectEvent>");
    }
}

void CDoubleSocket::ErrorDnsEvent()
{
    try {
        // No OnDisconnect is emitted for a name lookup failure, but the restart is the same as
        // after a loss.
        restartAfterLoss(false);
    } catch (...) {
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, "Unknown throw in <CDoubleSocket::ErrorDnsEvent>");
    }
}

void CDoubleSocket::FirstReadEvent()
{
    emit OnReadData();
}

void CDoubleSocket::FirstErrorEvent(int code)
{
    emit OnError(code);
}

void CDoubleSocket::timerEvent(QTimerEvent* event)
{
    try {
        const int index = m_timers.FindTimer(event->timerId());
        if (index < 0) {
            // A timer the list does not know is killed, or it would keep firing.
            killTimer(event->timerId());
            return;
        }
        if (m_timers.entry(index).m_eventId == EventSwitchBack) {
            if (m_switchBackBusy && m_switchBackBusy()) {
                // Tried again after a shorter while, until the owner is free.
                if (m_timers.entry(index).m_interval != fxSockTimings().switchBackRetryMs) {
                    // Done once: afterwards the entry has the retry interval, and the repeating
                    // timer is left running until the owner is free.
                    m_timers.RemoveEvent(EventSwitchBack);
                    m_timers.AddTimer(-1, EventSwitchBack, fxSockTimings().switchBackRetryMs);
                }
                return;
            }
            SwitchToFirstSession();
        }
    } catch (...) {
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, "Unknown throw in <CDoubleSocket::timerEvent>");
    }
}

void CDoubleSocket::SwitchToFirstSession()
{
    m_timers.StopAll();
    m_busy = 1;
    if (m_socket) {
        // Read before the stop, which would change the answer; OnDisconnect is emitted only if
        // there was a connection to lose.
        const bool wasConnected = m_socket->isConnected();
        m_socket->disableSocket();
        m_state = StateOff;
        if (wasConnected)
            emit OnDisconnect();
    } else {
        m_state = StateOff;
    }
    m_session = 0;
    m_busy = 0;
    // Works without force because the state was set to off above, and starts the first pair with
    // resolve true.
    enableSocket(0, true, false);
}

bool CDoubleSocket::sameSessions() const
{
    // Host names are read without regard to case.
    return m_firstPort == m_secondPort && m_firstHost.compare(m_secondHost, Qt::CaseInsensitive) == 0;
}
