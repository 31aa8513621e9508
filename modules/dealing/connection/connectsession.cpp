/*
 * Drives two socket pairs side by side and turns their signals into events for the owning session.
 * The socket slots lead to private workers that take the connection as an argument, and link()
 * picks the members such a worker uses. An outgoing packet is stored in a slot and sent at once if
 * the connection is up, otherwise it can go out when the connection comes up. Incoming bytes pass
 * through a frame reader into an inbox shared by both connections, and an event posted to the
 * owner's target announces them. A failed send closes both connections, while a broken frame
 * reopens just its own.
 */
#include "modules/dealing/connection/connectsession.h"

#include "modkit/records/corerecords.h"
#include "modkit/sock/fxsockbase.h"
#include "modules/dealing/connection/connectionowner.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/servers.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstring>
#include <new>
#include <vector>

using dealproto::LogMessage;

namespace {
// The idle check's value for "no deadline".
constexpr int NoIdleDeadline = -1;

void logUnknown(const char* where)
{
    LogMessage(QStringLiteral("Unknown throw in <CConnectSession::%1>").arg(QLatin1String(where)), 0);
}
} // namespace

CIdsDoubleSocket::CIdsDoubleSocket(CFXSockBase* socket) : CDoubleSocket(socket)
{
    if (socket)
        socket->setIdleDeadline(NoIdleDeadline);
}

void CIdsDoubleSocket::SetProxy(CFXSockBase* socket)
{
    if (!socket)
        return;
    mwiProxyState state;
    // Zeroing comes first so that without a host enabled stays 0, and the socket's proxy settings
    // are then cleared instead of keeping earlier values.
    std::memset(&state, 0, sizeof(state));
    if (IDealingHost* host = dealing::Host())
        host->GetProxyData(state);
    if (state.enabled != 0) {
        // The last byte of each field is forced to zero because fromLocal8Bit reads up to a
        // terminator and would run past a completely filled field.
        state.server[sizeof(state.server) - 1] = 0;
        state.login[sizeof(state.login) - 1] = 0;
        state.password[sizeof(state.password) - 1] = 0;
        socket->SetDataProxy(QString::fromLocal8Bit(state.server), state.port, QString::fromLocal8Bit(state.login),
                             QString::fromLocal8Bit(state.password));
    } else {
        socket->SetDataProxy(QString(), 0, QString(), QString());
    }
    // Handed over: the decoded secrets do not stay on the stack.
    std::memset(&state, 0, sizeof(state));
    socket->setIdleDeadline(NoIdleDeadline);
}

CConnectSession::CConnectSession(IConnectionOwner* owner)
    : m_data(new CFXSockBase()), m_dealer(new CFXSockBase()), m_owner(owner)
{
    // The signals do not say which pair raised them, so each connection has slots of its own that
    // pass tcData or tcDealer on to the shared workers.
    connect(&m_data, &CDoubleSocket::OnConnect, this, &CConnectSession::SocketDataConnectEvent);
    connect(&m_data, &CDoubleSocket::OnDisconnect, this, &CConnectSession::SocketDataDisconnectEvent);
    connect(&m_data, &CDoubleSocket::OnReadData, this, &CConnectSession::SocketDataReadEvent);
    connect(&m_data, &CDoubleSocket::OnError, this, &CConnectSession::SocketDataErrorEvent);
    connect(&m_dealer, &CDoubleSocket::OnConnect, this, &CConnectSession::SocketDealerConnectEvent);
    connect(&m_dealer, &CDoubleSocket::OnDisconnect, this, &CConnectSession::SocketDealerDisconnectEvent);
    connect(&m_dealer, &CDoubleSocket::OnReadData, this, &CConnectSession::SocketDealerReadEvent);
    connect(&m_dealer, &CDoubleSocket::OnError, this, &CConnectSession::SocketDealerErrorEvent);
    if (m_data.socket())
        connect(m_data.socket(), &CFXSockBase::sqStartConnect, this, &CConnectSession::StartConnectFirst);
    if (m_dealer.socket())
        connect(m_dealer.socket(), &CFXSockBase::sqStartConnect, this, &CConnectSession::StartConnectSecond);
    // The timer runs from construction on, whether or not anything is connected; SendNotify
    // decides on each tick if there is something to send. The period is read once, here.
    m_keepAlive = new QTimer(this);
    connect(m_keepAlive, &QTimer::timeout, this, &CConnectSession::SendNotify);
    m_keepAlive->start(dealingTimings().keepAliveMs);
}

CConnectSession::~CConnectSession()
{
    // Deleting the timer by hand also takes it off this object's child list, so the QObject
    // destructor does not delete it again.
    delete m_keepAlive;
    m_keepAlive = nullptr;
    // closeConnect emits signals, and their receivers may throw. An exception leaving a destructor
    // would end the program, so it is logged and stopped here.
    try {
        closeConnect();
    } catch (...) {
        logUnknown("~CConnectSession");
    }
}

// Bundles the members of one connection so that the workers need no branches of their own. Any
// value other than tcData yields the dealer's set. The pointers lead into this object and must not
// outlive it.
CConnectSession::Link CConnectSession::link(TypeConnect connection)
{
    if (connection == tcData)
        return {&m_data, &m_dataStream, &m_dataSlot, tcData, "Error in <CConnectSession::SenDataToDataSocket>"};
    return {&m_dealer, &m_dealerStream, &m_dealerSlot, tcDealer, "Error in <CConnectSession::SenDataToDealerSocket>"};
}

void CConnectSession::SetAddress(const AddressServer& address)
{
    m_data.SetNewParam(0, address.dataPort, address.dataHost);
    m_data.SetNewParam(1, address.dataPort2, address.dataHost2);
    m_dealer.SetNewParam(0, address.dealerPort, address.dealerHost);
    m_dealer.SetNewParam(1, address.dealerPort2, address.dealerHost2);
}

void CConnectSession::tryDataConnect()
{
    m_data.enableSocket(0, true, false);
}

void CConnectSession::tryDealerConnect()
{
    m_dealer.enableSocket(0, true, false);
}

void CConnectSession::tryConnect()
{
    tryDataConnect();
    tryDealerConnect();
}

// Whatever part of a frame the readers hold belongs to the connections
// closed here: the next login starts on a frame boundary.
void CConnectSession::closeConnect()
{
    for (TypeConnect connection : {tcData, tcDealer}) {
        Link l = link(connection);
        if (CFXSockBase* socket = l.pair->socket())
            socket->releaseBuffer();
        l.reader->reset();
    }
    m_data.disableSocket();
    m_dealer.disableSocket();
    // Both signals are emitted whether or not the connections were up, so receivers must accept a
    // disconnect that no connect preceded.
    emit DealerDisconnect();
    emit DataDisconnect();
}

// The outgoing slots are not cleared on the way, so a packet stored before the reconnect is still
// there when connectEvent runs.
void CConnectSession::ReconnectSession()
{
    closeConnect();
    tryConnect();
}

// Sends what the slot holds at this moment. The slot keeps its packet afterwards, so a later
// connect can send the same one again. Throws SessionException when the packet cannot be built or
// the socket refuses it.
void CConnectSession::SenDataToSocket(TypeConnect connection)
{
    Link l = link(connection);
    std::vector<unsigned char> buffer(static_cast<size_t>(l.slot->OutSize()));
    int size = static_cast<int>(buffer.size());
    const int built = l.slot->CreateOutPacket(buffer.data(), size);
    // The order matters: a packet that fails to build never reaches the socket, as the second test
    // is then skipped.
    if (built != 0 || l.pair->sendBufInSocket(reinterpret_cast<const char*>(buffer.data()), size) != 0) {
        LogMessage(QString::fromLatin1(l.sendError), 0);
        throw SessionException(l.sendError);
    }
}

// The slot is overwritten before the connection is checked, so it holds one packet and not a
// queue: of two packets given while the connection is down, the first is lost and the second waits
// for connectEvent.
void CConnectSession::outPacket(TypeConnect connection, const CIdsPacket& packet)
{
    Link l = link(connection);
    *l.slot = packet;
    if (!l.pair->isConnecting())
        return;
    // A SessionException ends here after both connections are closed, so the caller sees no error.
    // Other standard exceptions close them too but travel on to the caller.
    try {
        SenDataToSocket(connection);
    } catch (const SessionException& e) {
        LogMessage(QString::fromLatin1(e.what()), 0);
        closeConnect();
    } catch (const std::exception& e) {
        LogMessage(QString::fromLatin1(e.what()), 0);
        closeConnect();
        throw;
    }
}

void CConnectSession::outPacketData(const CIdsPacket& packet)
{
    outPacket(tcData, packet);
}

void CConnectSession::outPacketDealer(const CIdsPacket& packet)
{
    outPacket(tcDealer, packet);
}

bool CConnectSession::ServerIsConnect(TypeConnect connection) const
{
    if (connection == tcData)
        return m_data.isConnecting();
    if (connection == tcDealer)
        return m_dealer.isConnecting();
    return false;
}

void CConnectSession::GetListIp(QStringList& data, QStringList& dealer) const
{
    if (CFXSockBase* socket = m_data.getCurrentSocket())
        socket->GetListIpAddress(data);
    if (CFXSockBase* socket = m_dealer.getCurrentSocket())
        socket->GetListIpAddress(dealer);
}

void CConnectSession::SendStateStr(const QString& text)
{
    if (!m_statusTexts)
        return;
    if (IDealingHost* host = dealing::Host())
        host->SendStateStr(text.left(255));
}

// Chooses the first packet of a fresh connection. On data, mode 0 asks the owner for a forced
// login in any state, and a working session asks for an unforced one; on dealer, a working session
// does the same. Otherwise the stored slot is sent: with mode 1 and a session not yet working, the
// data connection sends the packet left by outPacketData.
void CConnectSession::connectEvent(TypeConnect connection)
{
    Link l = link(connection);
    const bool working = m_owner && m_owner->GetStateIds() == IConnectionOwner::StateWorking;
    try {
        if (connection == tcData && m_owner && (working || m_connectMode == 0))
            m_owner->RepeatAuthorization(tcData, m_connectMode == 0);
        else if (connection == tcDealer && working)
            m_owner->RepeatAuthorization(tcDealer, false);
        else
            SenDataToSocket(connection);
    } catch (const std::exception& e) {
        LogMessage(QString::fromLatin1(e.what()), 0);
        // Returning here keeps the connected signal from being emitted for a connection that has
        // just been closed.
        closeConnect();
        return;
    }
    // The blank replaces the "Data server" or "Dealer server" text that was shown while dialling.
    SendStateStr(QStringLiteral(" "));
    CFXSockBase* socket = l.pair->getCurrentSocket();
    const char* address = socket ? socket->currentAddress() : "";
    if (connection == tcData)
        emit SetDataConnect(address);
    else
        emit SetDealerConnect(address);
}

void CConnectSession::disconnectEvent(TypeConnect connection)
{
    Link l = link(connection);
    // Half a frame from the old connection must not be joined to the first bytes of the next one,
    // so the reader is reset before anyone hears of the disconnect and can dial again.
    l.reader->reset();
    if (connection == tcData) {
        emit DataDisconnect();
        if (m_owner)
            m_owner->DisconnectData();
    } else {
        emit DealerDisconnect();
        if (m_owner)
            m_owner->DisconnectDealer();
    }
}

// Feeds the socket's buffer to the frame reader, stores the complete frames in the inbox and posts
// one event for them. Throws SessionException on a broken frame, which readEvent answers with a
// reopen.
void CConnectSession::ReadData(TypeConnect connection)
{
    Link l = link(connection);
    CFXSockBase* socket = l.pair->getCurrentSocket();
    if (!socket || socket->receiveLength() <= 0)
        return;
    // Without a target the bytes are still parsed and consumed, but the frames are dropped instead
    // of piling up in the inbox.
    QObject* target = m_owner ? m_owner->PacketTarget() : nullptr;
    // The frames of this read go to the session as one burst, in one event.
    const auto handOver = [&] {
        // closeBurst gives 0 when this read completed no frame, and then no event is posted. The
        // event shares ownership of the inbox, so frames already announced stay readable even if
        // this object is deleted first.
        const uint64_t burst = m_inbox->closeBurst();
        if (target && burst)
            QCoreApplication::postEvent(target, new ReceiveIdsBatchEvent(m_inbox, burst));
    };
    int used = 0;
    try {
        used = l.reader->feed(socket->receiveBuffer(), socket->receiveLength(), [&](const CIdsStreamPacket& packet) {
            // Caught inside the callback so that running out of memory costs one frame, while the
            // reader goes on with those behind it.
            try {
                if (target)
                    m_inbox->add(connection, packet);
            } catch (const std::bad_alloc& e) {
                LogMessage(QString::fromLatin1(e.what()), 0); // that packet is lost
            }
        });
    } catch (const ProtocolException& e) {
        // The frames before the broken one still count.
        handOver();
        LogMessage(QString::fromLatin1(e.what()), 0);
        throw SessionException("Error read packet");
    }
    handOver();
    // The remainder is moved to the front once per read, not once per frame.
    socket->relocBuffer(used);
}

void CConnectSession::reopen(TypeConnect connection)
{
    Link l = link(connection);
    if (CFXSockBase* socket = l.pair->socket())
        socket->releaseBuffer();
    l.reader->reset();
    l.pair->disableSocket();
    l.pair->enableSocket(0, true, false);
}

void CConnectSession::readEvent(TypeConnect connection)
{
    try {
        ReadData(connection);
    } catch (const SessionException& e) {
        LogMessage(QString::fromLatin1(e.what()), 0);
        // The owner learns of the loss before the new dial starts, so the disconnect cannot be
        // mistaken for one of the reopened connection. The other connection is left alone.
        disconnectEvent(connection);
        reopen(connection);
    }
}

// Like the other slots with a catch-all, this one stops every exception, because Qt does not
// support exceptions that pass from a slot into its signal and event code.
void CConnectSession::SocketDataConnectEvent()
{
    try {
        connectEvent(tcData);
    } catch (...) {
        logUnknown("SocketDataConnectEvent");
    }
}

void CConnectSession::SocketDealerConnectEvent()
{
    try {
        connectEvent(tcDealer);
    } catch (...) {
        logUnknown("SocketDealerConnectEvent");
    }
}

void CConnectSession::SocketDataDisconnectEvent()
{
    try {
        disconnectEvent(tcData);
    } catch (...) {
        logUnknown("SocketDataDisconnectEvent");
    }
}

void CConnectSession::SocketDealerDisconnectEvent()
{
    try {
        disconnectEvent(tcDealer);
    } catch (...) {
        logUnknown("SocketDealerDisconnectEvent");
    }
}

void CConnectSession::SocketDataReadEvent()
{
    try {
        readEvent(tcData);
    } catch (...) {
        logUnknown("SocketDataReadEvent");
    }
}

void CConnectSession::SocketDealerReadEvent()
{
    try {
        readEvent(tcDealer);
    } catch (...) {
        logUnknown("SocketDealerReadEvent");
    }
}

void CConnectSession::SocketDataErrorEvent(int)
{
    // Handled after the slot returns, as for the dealer connection, instead
    // of spinning the event loop inside a socket's signal.
    QMetaObject::invokeMethod(this, "SocketDataDisconnectEvent", Qt::QueuedConnection);
}

void CConnectSession::SocketDealerErrorEvent(int)
{
    SocketDealerDisconnectEvent();
}

void CConnectSession::StartConnectFirst(const char* host)
{
    try {
        // A null host shows as an empty name in the status text, but the signal below passes the
        // pointer on unchanged, null included.
        SendStateStr(QStringLiteral("Data server: ") + QString::fromLocal8Bit(host ? host : ""));
        emit StartDataConnect(host);
    } catch (...) {
        logUnknown("StartConnectFirst");
    }
}

void CConnectSession::StartConnectSecond(const char* host)
{
    try {
        SendStateStr(QStringLiteral("Dealer server: ") + QString::fromLocal8Bit(host ? host : ""));
        emit StartDealerConnect(host);
    } catch (...) {
        logUnknown("StartConnectSecond");
    }
}

void CConnectSession::SendNotify()
{
    try {
        if (!m_owner || m_owner->GetStateIds() != IConnectionOwner::StateWorking)
            return;
        // A packet of type 28 with no body. It takes the normal send path and so replaces what the
        // slot holds.
        const CIdsPacket notify(28, nullptr, 0);
        // Checking the connection here protects a packet waiting in the slot of a connection that
        // is down; outPacket would overwrite it. The dealer is checked after the data send because
        // a failure there closes both.
        if (m_data.isConnecting())
            outPacketData(notify);
        if (m_dealer.isConnecting())
            outPacketDealer(notify);
    } catch (...) {
        logUnknown("SendNotify");
    }
}
