// What every packet a dealing server sends does to the session.
#include "modules/dealing/deal/dealrequests.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/session/sessionwarning.h"

#include "modkit/records/mainwindowrecords.h"

namespace {
void logShort(int type, int length)
{
    dealproto::LogMessage(QStringLiteral("Short body of packet %1 (%2 bytes) ignored in <CIdsObject::ReciveIDSMessage>")
                              .arg(type)
                              .arg(length));
}

// A body that has one but is shorter than the fixed part read from it.
bool tooShort(const CIdsPacket& packet, int fixed)
{
    // An empty body is not reported as short, so a caller that reads fixed fields has to handle
    // length 0 itself. With a fixed part of 8, a body of 5 bytes is logged and refused, while one
    // of 0 bytes passes.
    if (packet.bodyLength() > 0 && packet.bodyLength() < fixed) {
        logShort(packet.type(), packet.bodyLength());
        return true;
    }
    return false;
}
} // namespace

// Hands a packet to its handler by type; handlers that serve both servers also get the connection
// it came on. Unlisted types are ignored and the result is 0 in every case. Exceptions are not
// caught here but go up to receiveFrame, which logs them.
int CIdsObject::ReciveIDSMessage(CIdsStreamPacket& packet, TypeConnect connection)
{
    switch (packet.type()) {
    case 1:
        IdsInitSystem(packet, connection);
        break;
    case 192:
        GetLoginData(packet, connection);
        break;
    case 5:
    case 201:
    case 213:
        InitUserInfoCommand(packet);
        break;
    case 35:
    case 214:
        ChangeDepoUser(packet);
        break;
    case 43:
        emit ChangePasswordOk();
        break;
    case 44:
        ChangePasswordError(packet);
        break;
    case 47:
        CreateMessageData(packet);
        break;
    case 59:
        closeConnectForServer();
        break;
    case 68:
        CreateNewAccount(packet);
        break;
    case 90:
        m_instruments.InitPacket(packet);
        // A received part is marked before InitSystemData is called, because that call checks
        // whether this was the last part missing and, if so, completes the initialisation.
        m_init.Recived(initialization::tpInstruments, connection);
        InitSystemData();
        break;
    case 96:
        m_instrInfo.InitPacket(packet);
        break;
    case 106:
        m_rejects.InitPacket(packet, 0, 106);
        // The notice is taken from the list before the list is cleared; SendMessNotWorTime keeps
        // copies of what it holds back or posts.
        SendMessNotWorTime(m_rejects, false);
        m_rejects.clear();
        break;
    case 148:
    case 178:
    case 180:
    case 191:
        ChangePos(packet);
        break;
    case 149:
    case 179:
        ChangeOrder(packet);
        break;
    case 150:
    case 173:
    case 183:
    case 196:
    case 209:
        GetListPosition(packet, connection);
        break;
    case 151:
        SetPrice(packet);
        break;
    case 158:
    case 159:
    case 181:
    case 182:
        reportSingle(packet, packet.type());
        break;
    case 198:
    case 199:
    case 202:
    case 203:
        reportFramed(packet, packet.type());
        break;
    case 160:
    case 165:
    case 166:
    case 167:
        RejectServers(packet);
        break;
    case 163:
        emit ChangeDepoConfirm();
        break;
    case 170:
        SpecialStateClient(packet);
        break;
    case 172:
        GetVersionServerData(packet, connection);
        break;
    case 185:
        GetMarketRanges(packet, connection);
        break;
    case 194:
        RejectServersInstant(packet);
        break;
    case 195:
        ShowRequote(packet);
        break;
    case 205:
        DoLeverage(packet);
        break;
    case 206:
        m_init.InitBegin(connection);
        break;
    case 207:
        m_init.InitEnd(connection);
        InitSystemData();
        break;
    case 208:
        SetAccountOptions(packet, connection);
        break;
    case 212:
        SetServiceLevels(packet);
        break;
    case 215:
        m_dealOptions.InitPacket(packet);
        break;
    default:
        break;
    }
    return 0;
}

// Reads one of three body layouts chosen by type. When the body cannot be read, no signal goes out
// and the initialisation does not advance.
void CIdsObject::InitUserInfoCommand(CIdsStreamPacket& packet)
{
    bool read = false;
    switch (packet.type()) {
    case 5:
        read = m_userInfo.InitSimplePacket(packet);
        break;
    case 201:
        read = m_userInfo.InitExtendedPacket(packet);
        break;
    default:
        read = m_userInfo.InitUserInfoWithStep(packet);
        break;
    }
    if (!read)
        return;
    emit UserInfoChanged();
    // Only the first account record of an initialisation counts as a received part, and it is
    // credited to the data connection whichever one carried it. Later records just emit the two
    // signals around this block.
    if (!m_init.IsUserInfoReady()) {
        m_init.Recived(initialization::tpUserInfo, tcData);
        InitSystemData();
        startTradoviaAccount();
    }
    emit InitUserExChanged();
}

void CIdsObject::ChangeDepoUser(CIdsStreamPacket& packet)
{
    // Type 35 carries the balance as a 4-byte float, type 214 as an 8-byte double. The length is
    // checked against the matching size before anything is read.
    const int fixed = packet.type() == 35 ? 4 : 8;
    if (packet.bodyLength() <= 0)
        return;
    if (tooShort(packet, fixed))
        return;
    dealproto::ByteReader in(packet.bodyData(), packet.bodyLength());
    m_userInfo.balance = packet.type() == 35 ? double(in.f32()) : in.f64();
    emit changeDepo();
}

void CIdsObject::ChangePasswordError(CIdsStreamPacket& packet)
{
    m_rejects.InitPacket(packet);
    QString text = QStringLiteral("Error");
    QString stored;
    // The dealer's own text replaces the plain "Error" when the packet holds one that is not
    // empty.
    if (m_rejects.getStringReject(stored) && !stored.isEmpty())
        text = stored;
    m_rejects.clear();
    emit ChangePasswordFailed(text);
}

void CIdsObject::CreateMessageData(CIdsStreamPacket& packet)
{
    // A dealer message while the data connection initialises again is dropped.
    if (m_interfaceState == 2 || packet.bodyLength() <= 0)
        return;
    // The text is UTF-16 with the low byte first: the bytes 41 04 (hex) give the character 0441.
    // An odd last byte is dropped, so 7 bytes make 3 characters.
    const int units = packet.bodyLength() / 2;
    QString text;
    text.reserve(units);
    const unsigned char* data = packet.bodyData();
    for (int i = 0; i < units; ++i)
        text.append(QChar(ushort(data[2 * i] | (data[2 * i + 1] << 8))));
    emit DealerMessage(text);
}

void CIdsObject::closeConnectForServer()
{
    // Both connections may carry the close; the first one ends the login.
    if (m_serverCloseTold)
        return;
    // Set before the stop, so that a second close packet handled meanwhile returns at once.
    // ClearWork leaves the flag alone; authorization clears it for the next login.
    m_serverCloseTold = true;
    StopIdsSession(tctServer);
    dealing::ShowSessionWarning(dealing::Text("Tr0174", "The dealing server has closed the session."));
}

void CIdsObject::CreateNewAccount(CIdsStreamPacket& packet)
{
    // The mode changes even when the body is empty; only the signal needs a body.
    m_connection.setConnectMode(2);
    if (packet.bodyLength() > 0) {
        RegisterNewAccount account;
        // This constructor copies the bytes, so the account record does not depend on the packet's
        // lifetime.
        account.bytes = QByteArray(reinterpret_cast<const char*>(packet.bodyData()), packet.bodyLength());
        emit GetNewAccount(account);
    }
}

// Reads the change in the layout of its type, takes the first record out of the shared list,
// reports it to the dealer and then lets the window confirm it. The shared list is emptied before
// the signal, so a change arriving during the confirmation starts with a clean one.
void CIdsObject::ChangePos(CIdsStreamPacket& packet)
{
    switch (packet.type()) {
    case 148:
        m_changes.InitPacket(packet);
        break;
    case 178:
        m_changes.InitPacketEx(packet);
        break;
    case 180:
        m_changes.InitPacketExComm(packet);
        break;
    default:
        m_changes.InitPacketInstant(packet);
        break;
    }
    SuccessfullyDealIds();
    // The slots run the confirmation in a nested loop, where the next
    // change may arrive: this one is kept apart, and the dealer hears of it
    // at once, whatever the trader does with the confirmation.
    CChangePosNlf change = m_changes.count() > 0 ? m_changes[0] : CChangePosNlf();
    m_changes.freeData();
    InstantExecuteProcessed(change.requestId, change.instrumentId);
    // The pointer refers to a local record and is put back after the signal. If change B arrives
    // while A is being confirmed, it points to B until B is done and then to A again; outside any
    // confirmation it returns to its earlier value.
    CChangePosNlf* const outer = m_handedChange;
    m_handedChange = &change;
    emit PositionChange(change);
    m_handedChange = outer;
    // Read after the slots have run, since the confirmation is settled during the signal.
    if (change.confirmState == 1)
        dealproto::LogMessage(QStringLiteral("Position not confirmed"));
}

void CIdsObject::ChangeOrder(CIdsStreamPacket& packet)
{
    if (packet.type() == 149)
        m_orderChanges.InitPacket(packet);
    else
        m_orderChanges.InitPacketEx(packet);
    // The signal carries the first record, or a default one when the packet brought none; the full
    // list stays in m_orderChanges.
    const CChangePosNlf first = m_orderChanges.count() > 0 ? m_orderChanges[0] : CChangePosNlf();
    emit OrderChange(first);
}

// Replaces the position list and decides who tells the window. During an initialisation the list
// is left marked as untold, and InitSystemData tells it at the end. In normal work InitSystemData
// returns at once, because the session is already initialised, and the list is bound to its
// instruments and told here.
void CIdsObject::GetListPosition(CIdsStreamPacket& packet, TypeConnect connection)
{
    m_positions.InitPacket(packet);
    // The dealer's book as it stands: it may settle requests whose fate an
    // earlier dealer login left unknown.
    m_requests->PositionListRead();
    m_init.ResetPositionSend();
    m_init.Recived(initialization::tpPositions, connection);
    // Must be set before InitSystemData, which may tell the list and clear the mark again; the
    // test below then keeps the window from being told twice.
    m_listUntold = true;
    InitSystemData();
    if (m_init.IsInit()) {
        m_positions.setInstrument(m_instruments);
        // Told already when this list completed a new initialisation.
        if (m_state == StateWorking && m_interfaceState == 1 && m_listUntold)
            tellUntoldList();
    }
}

void CIdsObject::SetPrice(CIdsStreamPacket& packet)
{
    m_prices.InitPacket(packet);
    const CPrice first = m_prices.count() > 0 ? m_prices[0] : CPrice();
    // The other prices of the packet can be read from m_prices while the slots run; the list is
    // emptied straight afterwards. A packet without prices still emits a default record.
    emit price(first);
    m_prices.clearData();
}

// Code 3 ends the session, any other code goes to the window with its text and kind, and a packet
// without a record is reported with -1 for both. The text and the first record are copied out
// beforehand, because stopping the session clears m_rejects.
void CIdsObject::RejectServers(CIdsStreamPacket& packet)
{
    m_rejects.InitPacket(packet);
    QString text = QStringLiteral("Error");
    QString stored;
    if (m_rejects.getStringReject(stored) && !stored.isEmpty())
        text = stored;
    CReject first;
    if (!m_rejects.GetTopReject(first)) {
        emit ServerReject(-1, text, -1);
    } else if (first.code == 3) {
        // Dropped until the initialisation is complete.
        if (initComplete())
            stopForServer(text, packet.type());
    } else {
        emit ServerReject(first.code, text, first.kind);
    }
    m_rejects.clear();
}

// Differs from RejectServers in two ways: code 3 stops the session even while it is still
// initialising, and a packet without a record emits nothing.
void CIdsObject::RejectServersInstant(CIdsStreamPacket& packet)
{
    m_rejects.InitPacketInstant(packet);
    QString text = QStringLiteral("Error");
    QString stored;
    if (m_rejects.getStringReject(stored) && !stored.isEmpty())
        text = stored;
    CReject first;
    if (m_rejects.GetTopReject(first)) {
        if (first.instantCode == 3)
            stopForServer(text, 194);
        else
            emit ServerRejectInstant(first);
    }
    m_rejects.clear();
}

void CIdsObject::SpecialStateClient(CIdsStreamPacket& packet)
{
    if (m_userState.InitPacket(packet))
        emit emUserStateInfo(m_userState);
}

void CIdsObject::GetVersionServerData(CIdsStreamPacket& packet, TypeConnect connection)
{
    (connection == tcData ? m_dataVersion : m_dealerVersion).InitPacket(packet);
}

void CIdsObject::GetMarketRanges(CIdsStreamPacket& packet, TypeConnect connection)
{
    if (tooShort(packet, market_ranges::CMarketRanges::Size))
        return;
    m_init.Recived(initialization::tpDealType, connection);
    m_marketRanges.InitPacket(packet);
    // Deal types count only when the dealer's login answer gave a protocol above 0. With protocol
    // 0 the received type is overwritten by 0, whatever the packet says.
    m_dealTypeSwitch = m_dealerProtocol > 0;
    if (!m_dealTypeSwitch)
        m_marketRanges.dealType = 0;
    // While the window is not running yet, or the data connection initialises again, the ranges
    // are just stored.
    if (m_interfaceState == 1)
        emit ChangeTypeDeal(m_marketRanges);
    // Comes last, so that a ChangeTypeDeal emitted on completing the initialisation carries the
    // new ranges.
    InitSystemData();
}

void CIdsObject::ShowRequote(CIdsStreamPacket& packet)
{
    if (tooShort(packet, requote::CRequoteData::Size))
        return;
    if (packet.bodyLength() > 0) {
        dealproto::ByteReader in(packet.bodyData(), packet.bodyLength());
        // The reader moves on with each call, so the order of these lines is the wire layout:
        // three 4-byte integers, then two doubles, 28 bytes together. An empty body leaves the
        // record as it was.
        m_requote.requestId = in.i32();
        m_requote.validityMs = in.i32();
        m_requote.rate = in.i32();
        m_requote.value1 = in.f64();
        m_requote.value2 = in.f64();
    }
    emit RequotePosition(m_requote);
}

void CIdsObject::DoLeverage(CIdsStreamPacket& packet)
{
    const Leverage::CIdsQuarneLeverageInitInterface init(packet);
    m_leverage->Initialize(init);
}

void CIdsObject::SetAccountOptions(CIdsStreamPacket& packet, TypeConnect connection)
{
    m_trader.SetOptions(connection, packet.bodyData(), packet.bodyLength());
    // Options that arrive during the initialisation are stored without a signal.
    if (initComplete())
        emit TraderOptionsChanged();
}

void CIdsObject::SetServiceLevels(CIdsStreamPacket& packet)
{
    service::Levels levels;
    if (!levels.InitPacket(packet))
        return;
    // Levels equal to the known ones cause no signal, so a repeated packet does not disturb the
    // window.
    if (levels != m_levels) {
        m_levels = levels;
        if (initComplete())
            emit TariffChanged();
    }
}

// Reads the statement packets of types 158, 159, 181 and 182. Nothing is announced until the
// collected data reports itself ready; until then it stays in m_reports for the next packet.
void CIdsObject::reportSingle(CIdsStreamPacket& packet, int type)
{
    try {
        switch (type) {
        case 158:
            m_reports.InitPacketTime(packet);
            break;
        case 159:
            m_reports.InitPacketType(packet);
            break;
        case 181:
            m_reports.InitPacketTime_W(packet);
            break;
        default:
            m_reports.InitPacketType_W(packet);
            break;
        }
    } catch (const IdsException&) {
        m_reports.clearData();
        // 157 is the request type the report dialog compares with its own, so the refusal ends its
        // waiting.
        emit ServerReject(-1, QStringLiteral("Error report"), 157);
        return;
    }
    if (m_reports.isReadyReport()) {
        m_reports.initHeadData();
        // Kind 1 stands for types 158 and 181, kind 0 for 159 and 182. The slots have to read
        // m_reports during the signal, because it is emptied right after.
        emit ReportCatch(type == 158 || type == 181 ? 1 : 0);
        m_reports.clearData();
    }
}

// Builds a statement from a head (198), data (203), a further part (202) and an end (199). The end
// packet is the default branch, as the dispatcher passes no other types, and it alone announces
// the statement.
void CIdsObject::reportFramed(CIdsStreamPacket& packet, int type)
{
    try {
        switch (type) {
        case 198:
            m_reports.InitHeadPacket_TW(packet, *this);
            break;
        case 203:
            m_reports.InitDataPacket_TW(packet);
            break;
        case 202:
            m_reports.InitFio_TW(packet);
            break;
        default:
            m_reports.InitEndPacket_TW(packet);
            emit ReportCatch(0);
            break;
        }
    } catch (const IdsReportException& e) {
        // This failure is only logged: the data collected so far stays and the request is not
        // refused, unlike in the handler below.
        dealproto::LogMessage(QString::fromLocal8Bit(e.what()));
    } catch (const IdsException&) {
        // An operation of a 203 that cannot be placed (already logged): the
        // statement is broken, so the request ends as a refused one instead
        // of waiting for ever.
        m_reports.clearData();
        emit ServerReject(-1, QStringLiteral("Error report"), 200);
    }
}
