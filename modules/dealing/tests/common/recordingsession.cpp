/*
 * Records the traffic on both sides of the dealing code. The session logs the calls made to it,
 * answers a request for authorization with a login packet, and keeps the packets that arrive as
 * events. On the other side the host's emitter is wired to a static send function, which copies
 * each message into whichever recorder is current. Recorders form a stack through one global
 * pointer, without a lock, so they must be destroyed in the reverse order of their creation.
 */
#include "modules/dealing/tests/common/recordingsession.h"

#include "modkit/records/coremessages.h"
#include "modules/dealing/connection/connectsession.h"
#include "modules/dealing/protocol/bodies.h"

#include <cstring>

namespace dealingtest {
CRecordingSession::CRecordingSession() = default;

// The call is logged before any check, so it shows in calls even when nothing is sent. A login
// goes out only if a pair is set and the state is StateWorking or force is given.
void CRecordingSession::RepeatAuthorization(TypeConnect connection, bool force)
{
    calls << QString("RepeatAuthorization %1 %2").arg(int(connection)).arg(force ? 1 : 0);
    if (state != StateWorking && !force)
        return;
    if (!pair)
        return;
    CBodyLogin body(login.constData(), password.constData(), 2);
    const CIdsPacket packet(connection == tcData ? 141 : 164, body.data(), body.wireLength());
    if (connection == tcData)
        pair->outPacketData(packet);
    else
        pair->outPacketDealer(packet);
}

void CRecordingSession::customEvent(QEvent* event)
{
    const auto record = [this](const CIdsStreamPacket& packet, TypeConnect connection) {
        // The body is copied, so the entry outlives the event. It is stored before the signal, and
        // a slot connected directly already finds it in received.
        received << Received{int(connection), packet.type(),
                             QByteArray(reinterpret_cast<const char*>(packet.bodyData()), packet.bodyLength())};
        emit packetReceived(int(connection), packet.type());
    };
    if (int(event->type()) == ReceiveIdsBatchEvent::EventType) {
        m_frames.take(*static_cast<ReceiveIdsBatchEvent*>(event), record, [] { return true; });
        return;
    }
    if (int(event->type()) != ReceiveIdsMessageEvent::EventType)
        return;
    auto* message = static_cast<ReceiveIdsMessageEvent*>(event);
    record(message->packet(), message->connection());
}

namespace {
CRecordingSend* g_current = nullptr;
}

CRecordingSend::CRecordingSend() : m_previous(g_current)
{
    g_current = this;
}

CRecordingSend::~CRecordingSend()
{
    g_current = m_previous;
}

CRecordingSend* CRecordingSend::Current()
{
    return g_current;
}

// Being static, it writes to the newest living recorder, not to one tied to the emitter. It
// returns -1 when there is none and 0 once the message is stored.
int CRecordingSend::Send(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    if (!g_current)
        return -1;
    SentRecord record;
    record.target = target;
    record.message = message;
    record.wparam = wparam;
    record.lparam = lparam;
    // The event's contents are copied now because the caller may free them after the call; the
    // stored lparam is then just a number and must not be followed.
    if (message == CORE_EMIT_EVENT && lparam) {
        const auto* event = reinterpret_cast<const FXEvent*>(lparam);
        record.code = event->code;
        record.receiverObject = event->receiverObject;
        if (event->payload && event->payloadSize > 0)
            record.payload = QByteArray(static_cast<const char*>(event->payload), event->payloadSize);
    }
    g_current->sent << record;
    return 0;
}

QList<SentRecord> CRecordingSend::Of(int message) const
{
    QList<SentRecord> out;
    for (const SentRecord& r : sent)
        if (r.message == message)
            out << r;
    return out;
}

CRecordingHost::CRecordingHost()
{
    std::memset(&proxy, 0, sizeof(proxy));
    // The target and event handle are made-up addresses that tests may compare but not read
    // through.
    emitter.SetCore(&CRecordingSend::Send, reinterpret_cast<void*>(0x1000));
    emitter.SetEventHandle(reinterpret_cast<void*>(0x2000));
    dealing::SetHost(this);
}

CRecordingHost::~CRecordingHost()
{
    // A newer host may have taken the place since; it is then left registered.
    if (dealing::Host() == this)
        dealing::SetHost(nullptr);
}

void CRecordingHost::GetProxyData(mwiProxyState& state)
{
    ++proxyRequests;
    state = proxy;
}

int CRecordingHost::EmitEventOrder(void* session, fxdOrder* record, int code)
{
    return emitter.EmitEventOrder(session, record, code);
}

int CRecordingHost::EmitEventPosition(void* session, fxdPosition* record, int code)
{
    return emitter.EmitEventPosition(session, record, code);
}
} // namespace dealingtest

namespace dealingtest {
// The main and second addresses get the same port, so switching to the second one reaches the same
// server. The object is overwritten in place, so a pointer from GetAddressForName sees the new
// ports.
void CRecordingHost::SetServers(quint16 dataPort, quint16 dealerPort)
{
    address = AddressServer();
    std::strcpy(address.dataHost, "127.0.0.1");
    std::strcpy(address.dataHost2, "127.0.0.1");
    std::strcpy(address.dealerHost, "127.0.0.1");
    std::strcpy(address.dealerHost2, "127.0.0.1");
    address.dataPort = address.dataPort2 = dataPort;
    address.dealerPort = address.dealerPort2 = dealerPort;
}
} // namespace dealingtest
