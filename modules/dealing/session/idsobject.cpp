/*
 * Runs one dealing login over a data and a dealer connection, from sending the credentials to
 * clearing everything at the stop. Packets arrive as Qt events, pass through receiveFrame to
 * ReciveIDSMessage, and mark their parts in m_init. InitSystemData is called after such parts and
 * acts when the set is complete. It moves m_interfaceState from 0 (no window yet) to 1 (running);
 * a new data login meanwhile sets 2 until its initialisation ends. ClearWork returns the session
 * to its idle state, so state added for a login has to be reset there too.
 */
#include "modules/dealing/session/idsobject.h"

#include "modules/dealing/deal/dealrequests.h"

#include "modkit/module/messlog.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/gamemode/gamemode.h"
#include "modules/dealing/idsproperty.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/protocol/bodies.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/servers.h"
#include "modules/dealing/session/dealingwindow.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/session/leverageinput.h"

#include <QCoreApplication>
#include <QPointer>

#include <cstring>

// The cast goes sideways from QObject to an interface unrelated to it, which needs dynamic_cast; a
// null owner gives null.
IDealingWindow* dealing::WindowOf(QObject* owner)
{
    return dynamic_cast<IDealingWindow*>(owner);
}

// The service-level pictures live in the dealing library's resources.
static void initDealingResources()
{
    // Qt's macro cannot be used inside a namespace, so this function has to stay outside the
    // unnamed one.
    Q_INIT_RESOURCE(dealing);
}

namespace {
void registerTypes()
{
    // The static initialiser runs once per process, however many sessions are made. Qt needs these
    // registrations to carry the types through queued signals.
    static const bool done = [] {
        qRegisterMetaType<CChangePosNlf>("CChangePosNlf");
        qRegisterMetaType<CReject>("CReject");
        qRegisterMetaType<CPrice>("CPrice");
        qRegisterMetaType<requote::CRequoteData>("requote::CRequoteData");
        qRegisterMetaType<market_ranges::CMarketRanges>("market_ranges::CMarketRanges");
        qRegisterMetaType<userStateInfo::CUserStateInfo>("userStateInfo::CUserStateInfo");
        qRegisterMetaType<RegisterNewAccount>("RegisterNewAccount");
        return true;
    }();
    (void)done;
}

int languageCode()
{
    // Without a host the login body carries language code 2.
    IDealingHost* host = dealing::Host();
    return host ? host->LanguageCode() : 2;
}

// The joined login text must fit the scrambler's record.
bool credentialsFit(const QByteArray& login, const QByteArray& password)
{
    // The 1 is the character that joins the two texts: a login of 8 and a password of 10 bytes
    // need 19.
    return login.size() + 1 + password.size() <= MaxScrambledText;
}
} // namespace

CIdsObject::CIdsObject(void* creator, QObject* owner, CIdsProperty* settings)
    : m_creator(creator), m_owner(owner), m_connection(this), m_instruments(owner), m_changes(this),
      m_orderChanges(this), m_reports(this), m_settings(settings)
{
    registerTypes();
    initDealingResources();
    setObjectName(QStringLiteral("CIdsObject"));
    m_positions.setOwner(this);
    m_leverage = std::make_unique<Leverage::CLeverageManager>(
        std::make_unique<Leverage::CIdsQuarneLeverageInputInterface>(*this));
    m_requests = std::make_unique<CDealRequests>(this);
    // The return to the first server would drop a request in flight.
    const auto busy = [this] { return m_requests && m_requests->Busy(); };
    // Both pairs ask the same question, so one request in flight holds back the switch on either
    // connection.
    m_connection.dataPair().SetSwitchBackBusy(busy);
    m_connection.dealerPair().SetSwitchBackBusy(busy);
}

CIdsObject::~CIdsObject()
{
    // The positions must not call back into a session that is going.
    m_positions.setOwner(nullptr);
    m_connection.closeConnect();
}

void CIdsObject::send(TypeConnect connection, int type, const void* body, int length)
{
    const CIdsPacket packet(type, body, length);
    if (connection == tcData)
        m_connection.outPacketData(packet);
    else
        m_connection.outPacketDealer(packet);
}

// Takes over the event, which must come from new: Qt deletes a posted event after delivery, and
// without an owner it is deleted here. The owner handles it later, from its event loop.
void CIdsObject::post(QEvent* event) const
{
    if (m_owner)
        QCoreApplication::postEvent(m_owner, event);
    else
        delete event;
}

void CIdsObject::EmitEventOrder(fxdOrder* record, int code)
{
    if (IDealingHost* host = dealing::Host())
        host->EmitEventOrder(SessionHandle(), record, code);
}

void CIdsObject::EmitEventPosition(fxdPosition* record, int code)
{
    if (IDealingHost* host = dealing::Host())
        host->EmitEventPosition(SessionHandle(), record, code);
}

// ---- login -----------------------------------------------------------------------------

int CIdsObject::authorization(const char* login, const char* password, TypeIdsObject kind)
{
    // Null texts are treated as empty ones.
    const QByteArray loginText = login ? QByteArray(login) : QByteArray();
    const QByteArray passwordText = password ? QByteArray(password) : QByteArray();
    const QString wrong = dealing::Text("rrWrongPassword", "Wrong login or password.");
    if (!credentialsFit(loginText, passwordText)) {
        // A cut text would log in as someone else or fail as a wrong password.
        dealproto::LogMessage(QStringLiteral("Login text too long in <CIdsObject::authorization>"));
        emit ServerReject(0, wrong, 141);
        return 0;
    }
    const CBodyLogin body(loginText.constData(), passwordText.constData(), languageCode());
    // GetTypelogin expects capitals, while the server gets the text as typed. "lx5" is tested as
    // "LX5", gives kind 4 and is turned away below; "mb5" gives 3 and goes on.
    const QByteArray upper = QString::fromLocal8Bit(loginText).toUpper().toLocal8Bit();
    const int loginKind = GetTypelogin(upper.constData());
    if (loginKind == 4 || loginKind == 5 || loginKind == 6) {
        emit authorizationBadTerminal(
            dealing::Text("EX0446", "Your login can be used in Vormi platform only and can not be used in Dorrin."),
            dealing::Text("EX0448", "About Vormi..."), QString());
        m_connection.closeConnect();
        // The result 1 marks this case alone; the other refusals return 0 just as a started login
        // does, and show themselves through ServerReject.
        return 1;
    }
    IDealingHost* host = dealing::Host();
    AddressServer* address = host ? host->GetAddressForName(loginText.constData(), kind) : nullptr;
    if (!address) {
        emit ServerReject(0, wrong, 141);
        return 0;
    }
    m_connection.SetAddress(*address);
    m_serverCloseTold = false;
    // The received parts and the requests of the last login are dropped before anything is sent,
    // so the new answers are counted from nothing.
    m_init.Init();
    // Another login: the requests of the last one are no longer its own.
    m_requests->ForgetLogin();
    m_login.clear();
    m_password.clear();
    m_sessionId = 0;
    // The same body goes out twice, as type 141 for the data server and 164 for the dealer, and is
    // handed over before the connections are opened.
    m_connection.outPacketData(CIdsPacket(141, body.data(), body.wireLength()));
    m_connection.outPacketDealer(CIdsPacket(164, body.data(), body.wireLength()));
    m_connection.setConnectMode(0);
    m_connection.tryDataConnect();
    m_connection.tryDealerConnect();
    // Kept so that RepeatAuthorization can build the login body again without asking the trader.
    m_login = QString::fromLocal8Bit(loginText);
    m_password = QString::fromLocal8Bit(passwordText);
    return 0;
}

int CIdsObject::ReInitConnect()
{
    dealproto::LogMessage(QStringLiteral("IDS GAME AUTH(CIdsObject::ReInitConnect)"));
    // This login passes the kind test in authorization: "GAMEMODE" matches no pattern and gives 0.
    // The temporary password lives until the call returns, and authorization copies it first.
    return authorization("GameMode", dealing::GameModePassword().constData(), tioDealing);
}

// Logs in again on one connection with the stored texts. Only that connection's parts are reset,
// so the other one keeps what it has received. Without force it does nothing unless the session is
// working.
void CIdsObject::RepeatAuthorization(TypeConnect connection, bool force)
{
    if (m_state != StateWorking && !force)
        return;
    const QByteArray login = m_login.toLocal8Bit();
    const QByteArray password = m_password.toLocal8Bit();
    if (!credentialsFit(login, password))
        return;
    const CBodyLogin body(login.constData(), password.constData(), languageCode());
    m_init.Init(connection);
    send(connection, connection == tcData ? 141 : 164, body.data(), body.wireLength());
}

void CIdsObject::DisconnectData()
{
    // Only the received parts of this connection are forgotten. The session stays in its working
    // state and the window keeps running until the parts arrive anew.
    m_init.Init(tcData);
}

void CIdsObject::DisconnectDealer()
{
    m_init.Init(tcDealer);
}

void CIdsObject::Restart()
{
    m_connection.ReconnectSession();
}

// Reads a login answer made of a 4-byte session id, a 2-byte protocol word and, from byte 6 on,
// the server's options. A body of 10 bytes thus carries 4 bytes of options; one of exactly 6
// leaves the options as they were.
void CIdsObject::GetLoginData(CIdsStreamPacket& packet, TypeConnect connection)
{
    const int length = packet.bodyLength();
    if (length <= 0) {
        InitSystemData();
        return;
    }
    if (length < 6) {
        dealproto::LogMessage(QStringLiteral("Short login answer ignored in <CIdsObject::GetLoginData>"));
        return;
    }
    dealproto::ByteReader in(packet.bodyData(), length);
    const int32_t id = in.i32();
    const uint16_t word = in.u16();
    // The options must be stored before IdsInitSystemEx, which decides by them what to send and
    // whether the login counts as received.
    if (length > 6)
        m_general.SetOptions(connection, packet.bodyData() + 6, length - 6);
    IdsInitSystemEx(id, word, connection);
    if (connection == tcData)
        m_dataProtocol = word;
    else
        m_dealerProtocol = word;
}

void CIdsObject::IdsInitSystem(CIdsStreamPacket& packet, TypeConnect connection)
{
    // The exception ends in receiveFrame, where it is logged; a body of 1 to 3 bytes is logged
    // here and ignored.
    if (packet.bodyLength() <= 0)
        throw IdsException("Error Ids Init System");
    if (packet.bodyLength() < 4) {
        dealproto::LogMessage(QStringLiteral("Short login answer ignored in <CIdsObject::IdsInitSystem>"));
        return;
    }
    // This answer has no protocol word, so the dealer counts as protocol 0. Its deal type is fixed
    // at 0 and marked as received, and the initialisation need not wait for packet 185.
    if (connection == tcDealer) {
        m_init.Recived(initialization::tpDealType, tcDealer);
        m_marketRanges.dealType = 0;
        m_dealerProtocol = 0;
        m_dealTypeSwitch = false;
    }
    dealproto::ByteReader in(packet.bodyData(), packet.bodyLength());
    IdsInitSystemEx(in.i32(), 0, connection);
}

void CIdsObject::IdsInitSystemEx(int sessionId, unsigned short, TypeConnect connection)
{
    // Both connections write the same field, so the id of the later answer stands.
    m_sessionId = sessionId;
    const packet::Init options;
    if (connection == tcDealer) {
        send(tcDealer, 4, options.data(), options.length());
        emit DealerServerIsConnect();
    } else {
        if (m_interfaceState == 1) {
            // A data login while the window runs is a repeated one. State 2 makes
            // CreateMessageData drop dealer messages and InitSystemData tell the new position list
            // at the end.
            m_interfaceState = 2;
        } else if (m_general.GetOption(32)) {
            const Information::Platform platform;
            send(tcData, 217, platform.Body(), platform.Length());
        }
        send(tcData, 4, options.data(), options.length());
    }
    // With option 4 set for this connection, the login answer alone is not counted as a received
    // part.
    if (!m_general.GetOption(connection, 4))
        m_init.Recived(connection == tcData ? initialization::tpDataLogin : initialization::tpDealerLogin, connection);
    InitSystemData();
}

void CIdsObject::InitSystemData()
{
    // Goes on once per initialisation, when the parts are complete. The ready mark is set before
    // any signal, so a slot that leads back here returns at once.
    if (!m_init.IsInit() || m_init.IsInitializationReady())
        return;
    m_init.SetInitializationReady();
    m_state = StateWorking;
    if (m_interfaceState == 1)
        emit StartInterfaceIds();
    if (!m_messagesEnabled) {
        m_messagesEnabled = true;
        emit EnableShowMessage();
    }
    // A list that came during the initialisation still has to be bound to the instruments, which
    // may have arrived after it.
    if (!m_init.IsSendPositions()) {
        m_init.SetPositionSend();
        m_positions.setInstrument(m_instruments);
    }
    // State 1 at this point means that the data connection did not log in anew, so the window is
    // not built again. It learns of a changed protocol and of an untold list, and that is all.
    if (m_interfaceState == 1) {
        if (m_dataProtocol != m_savedDataProtocol || m_dealerProtocol != m_savedDealerProtocol) {
            m_savedDataProtocol = m_dataProtocol;
            m_savedDealerProtocol = m_dealerProtocol;
            emit ChangeTypeDeal(m_marketRanges);
        }
        tellUntoldList();
        return;
    }
    const bool again = m_interfaceState == 2;
    if (m_interfaceState == 0) {
        emit authorizationOk();
        playSound(1);
        emit InitSystem();
        if (!m_heldNotWorking.isEmpty()) {
            // The list is copied and emptied first, so a notice is not sent a second time. The
            // flag passed below is needed because m_interfaceState is still 0 here and the notice
            // would be held back again.
            CListReject held = m_heldNotWorking;
            m_heldNotWorking.clear();
            if (m_owner)
                SendMessNotWorTime(held, true);
        }
        CheckUserForCompetition();
    }
    // Set after the first login's signals, so their slots still run with state 0.
    m_interfaceState = 1;
    emit StartInterfaceIds();
    m_savedDataProtocol = m_dataProtocol;
    m_savedDealerProtocol = m_dealerProtocol;
    // The lists of a new login on the data connection come inside its
    // initialisation, when the window is not told of them: without this the
    // position table would miss a deal booked while the connection was down
    // until the next list. The first login's window reads the list itself.
    if (again)
        tellUntoldList();
}

void CIdsObject::tellUntoldList()
{
    if (!m_listUntold)
        return;
    // Cleared before the signal, so a slot that leads back here does not announce the same list
    // again.
    m_listUntold = false;
    emit RebindInstrument();
}

// Sends the notice one of three ways: held back while there is no window, posted to the owner, or
// emitted as a signal for a dialog on screen. A held notice that finds such a dialog is dropped,
// as it does not belong to that dialog's request.
void CIdsObject::SendMessNotWorTime(const CListReject& list, bool held)
{
    QString text = QStringLiteral("Error");
    QString stored;
    if (list.getStringReject(stored) && !stored.isEmpty())
        text = stored;
    const int code = list.isEmpty() ? -1 : int(list[0].code);
    if (!held && m_interfaceState == 0) {
        // The first record is enough, since its code and the list's text are all that is passed on
        // later.
        if (!list.isEmpty())
            m_heldNotWorking.add(list[0]);
        return;
    }
    // A dialog of the window on screen shows the notice itself and ends its request.
    const IDealingWindow* window = dealing::WindowOf(m_owner);
    if (m_owner && !(window && window->RegisteredDialogShown())) {
        // The owner gets one notice; further ones are swallowed until ClearWork sets the flag
        // again.
        if (m_notWorkTimeAllowed)
            post(new events::ErrorEvent(events::NotWorkTime, text, code, -1));
        m_notWorkTimeAllowed = false;
    } else if (!held) {
        emit NotWorkingTime(text, code);
    }
}

// ---- stop ------------------------------------------------------------------------------

void CIdsObject::StopIdsSession(TypeCloseTerminal reason)
{
    ClearWork(reason);
    m_levels.Init();
    // The host is told last, when the session is already cleared.
    if (IDealingHost* host = dealing::Host())
        host->SessionStopped();
}

// The order matters: the requests are forgotten and the connections closed before StopSession is
// emitted, while the positions, account and instruments are emptied after it, so the slots can
// still read them.
void CIdsObject::ClearWork(TypeCloseTerminal reason)
{
    m_init.Init();
    m_notWorkTimeAllowed = true;
    // The request ids count from 1 again: nothing of this login's requests
    // may answer the next one's executions.
    m_processCounter = 0;
    m_requests->ForgetLogin();
    // Has to be tested before the state turns idle: the stop sound belongs to a session that was
    // working.
    if (m_state == StateWorking)
        playSound(2);
    m_state = StateIdle;
    m_interfaceState = 0;
    m_listUntold = false;
    m_connection.setConnectMode(2);
    m_connection.closeConnect();
    m_messagesEnabled = false;
    emit StopSession(int(reason));
    m_instrInfo.clearData();
    m_userInfo.Init();
    {
        // The positions go without events: the account itself is going.
        m_positions.setOwner(nullptr);
        // An empty list read as type 209 clears the positions. The owner is taken away for this
        // call and put back for the next login.
        m_positions.fillArray(209, nullptr, 0);
        m_positions.setOwner(this);
    }
    m_prices.clearData();
    m_rejects.clear();
    m_heldNotWorking.clear();
    m_changes.freeData();
    m_orderChanges.freeData();
    m_instruments.clearData();
    m_reports.clearData();
    m_login.fill(QChar(0));
    m_login.clear();
    m_password.fill(QChar(0));
    m_password.clear();
    m_sessionId = 0;
    m_marketRanges.InitData();
    // The saved values go to 0 together with the current ones, so the next login is not compared
    // with the protocols of this one.
    m_dataProtocol = m_dealerProtocol = m_savedDataProtocol = m_savedDealerProtocol = 0;
    m_trader.Init();
    m_general.Init();
    m_levels.Init();
}

// ---- packets ---------------------------------------------------------------------------

void CIdsObject::customEvent(QEvent* event)
{
    if (int(event->type()) == ReceiveIdsBatchEvent::EventType) {
        // A frame's handler may run a nested event loop in which the session
        // goes: nothing of it is touched after that.
        const QPointer<CIdsObject> alive(this);
        // The second function lets the queue ask whether the session still exists; the first one
        // uses the session and must not be called once the answer is no.
        m_frames.take(
            *static_cast<ReceiveIdsBatchEvent*>(event),
            [this](CIdsStreamPacket& packet, TypeConnect connection) { receiveFrame(packet, connection); },
            [&alive] { return !alive.isNull(); });
        return;
    }
    if (int(event->type()) != ReceiveIdsMessageEvent::EventType)
        return;
    auto* received = static_cast<ReceiveIdsMessageEvent*>(event);
    // The handlers take the packet by non-const reference, so they work on a local object.
    CIdsStreamPacket packet(received->packet());
    receiveFrame(packet, received->connection());
}

// No exception may leave an event handler into Qt's event loop, so everything is caught and logged
// here. A bad packet costs only itself, but changes its handler made before the throw remain.
void CIdsObject::receiveFrame(CIdsStreamPacket& packet, TypeConnect connection)
{
    try {
        ReciveIDSMessage(packet, connection);
    } catch (const std::exception& e) {
        dealproto::LogMessage(QString::fromLocal8Bit(e.what()));
        dealproto::LogMessage(
            QStringLiteral("Unknown throw in <CIdsObject::customEvent> packet %1").arg(packet.type()));
    } catch (...) {
        dealproto::LogMessage(
            QStringLiteral("Unknown throw in <CIdsObject::customEvent> packet %1").arg(packet.type()));
    }
}

void CIdsObject::stopForServer(const QString& text, int packetType)
{
    StopIdsSession(tctServer);
    // Posted after the stop, so the owner handles the error with the session already idle. The 3
    // is the reject code that leads here.
    post(new events::ErrorEvent(events::ServerError, text, 3, packetType));
}

void CIdsObject::playSound(int element) const
{
    if (!m_settings)
        return;
    // An element without a configured path stays silent.
    const QString path = m_settings->sounds.pathFor(element);
    if (!path.isEmpty())
        dealing::playSoundFile(element, path);
}
