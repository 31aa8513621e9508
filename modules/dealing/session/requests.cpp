// The requests the dialogs send: each body built field by field and handed
// to its connection, where it waits while that connection is down.
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/protocol/bodies.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"

#include "modkit/ui/desktophelpers.h"

#include <vector>

namespace {
using Bytes = std::vector<unsigned char>;

// The product stays a float and is not rounded: 20000 goes out as 2000000.0. Above 16777216 a
// float no longer holds every whole number, so large amounts can lose their last units.
float hundredths(float amount)
{
    return amount * 100.0f;
}
} // namespace

int CIdsObject::setCancelOperation()
{
    Bytes b;
    dealproto::ByteWriter(b).i32(m_sessionId);
    send(tcDealer, 18, b.data(), int(b.size()));
    return 0;
}

int CIdsObject::RefreshDataServer()
{
    // The packet number is the whole request, hence the null body of length zero.
    send(tcData, 33, nullptr, 0);
    return 0;
}

// The amount is narrowed to float before it is scaled, while both limits stay doubles. The body is
// 1 + 4 + 8 + 8 = 21 bytes.
int CIdsObject::QuarneRequestNlf(unsigned char instrument, double amount, double takeProfit, double stopLoss)
{
    Bytes b;
    dealproto::ByteWriter w(b);
    w.u8(instrument);
    w.f32(hundredths(float(amount)));
    w.f64(takeProfit);
    w.f64(stopLoss);
    send(tcDealer, 146, b.data(), int(b.size()));
    return 0;
}

// Common body of packets 174 to 177; the wrappers below differ in the type they pass. The amount
// is written before the rate, the reverse of the parameters, and the fields add up to 43 bytes.
int CIdsObject::QuarneBuySellPosition(int type, unsigned char instrument, float rate, float amount, double takeProfit,
                                      double stopLoss, double commission, unsigned char flag)
{
    Bytes b;
    dealproto::ByteWriter w(b);
    w.u8(instrument);
    w.f32(hundredths(amount));
    w.f32(rate);
    w.f64(takeProfit);
    w.f64(stopLoss);
    w.f64(commission);
    w.u8(flag);
    w.u64(0);
    // The type goes out twice, as the packet number and as this last byte, so it must stay below
    // 256.
    w.u8(uint8_t(type));
    send(tcDealer, type, b.data(), int(b.size()));
    return 0;
}

// The rate is a whole number of at most 65535, which a float holds exactly. QuarneChangeOrder
// takes a float instead, so a fraction passes through there.
int CIdsObject::QuarneAddPosition(unsigned char instrument, unsigned short rate, float amount, double takeProfit,
                                  double stopLoss, double commission, unsigned char flag)
{
    return QuarneBuySellPosition(174, instrument, float(rate), amount, takeProfit, stopLoss, commission, flag);
}

int CIdsObject::QuarneUpdatePosition(unsigned char instrument, unsigned short rate, float amount, double takeProfit,
                                     double stopLoss, double commission, unsigned char flag)
{
    return QuarneBuySellPosition(175, instrument, float(rate), amount, takeProfit, stopLoss, commission, flag);
}

int CIdsObject::QuarneDeletePosition(unsigned char instrument, unsigned short rate, float amount, double takeProfit,
                                     double stopLoss, double commission, unsigned char flag)
{
    return QuarneBuySellPosition(176, instrument, float(rate), amount, takeProfit, stopLoss, commission, flag);
}

int CIdsObject::QuarneChangeOrder(unsigned char instrument, float rate, float amount, double takeProfit,
                                  double stopLoss, double commission, unsigned char flag)
{
    return QuarneBuySellPosition(177, instrument, rate, amount, takeProfit, stopLoss, commission, flag);
}

int CIdsObject::StartInstantExecuton(const QByteArray& protocolData)
{
    // The deal data give the 48-byte record; nothing more, nothing less goes out.
    QByteArray body = protocolData.left(48);
    // The cut above keeps this count from going negative: 30 bytes given get 18 zeros, 48 or more
    // get none, and empty data go out as 48 zeros.
    body.append(QByteArray(48 - body.size(), 0));
    send(tcDealer, 190, body.constData(), body.size());
    return 0;
}

int CIdsObject::InstantExecuteProcessed(int requestId, unsigned char instrument)
{
    Bytes b;
    dealproto::ByteWriter w(b);
    w.i32(requestId);
    w.u8(instrument);
    send(tcDealer, 193, b.data(), int(b.size()));
    return 0;
}

int CIdsObject::CancelRequestInstant(int requestId)
{
    Bytes b;
    dealproto::ByteWriter(b).i32(requestId);
    send(tcDealer, 197, b.data(), int(b.size()));
    return 0;
}

int CIdsObject::SwitchDealType(const market_ranges::CMarketRanges& ranges)
{
    unsigned char body[8];
    // Nothing clears the array first and all eight bytes are sent, so writeProtocolData has to
    // fill each of them and write no further.
    ranges.writeProtocolData(body, GetNextProcessId());
    send(tcDealer, 186, body, 8);
    return 0;
}

int CIdsObject::CloseDeadPosition(int positionId)
{
    Bytes b;
    dealproto::ByteWriter(b).i32(positionId);
    send(tcData, 155, b.data(), int(b.size()));
    return 0;
}

// Start and end are day numbers with the time as a fraction: seconds since 1970 divided by 86400,
// plus 25569.
int CIdsObject::MakeReport(double start, double end, unsigned char operation, unsigned char sort)
{
    Bytes b;
    dealproto::ByteWriter w(b);
    // Below protocol 2 the request carries no report id and goes as packet 157 with 18 bytes; from
    // 2 on it is packet 200 with 22.
    if (m_dataProtocol < 2) {
        w.f64(start);
        w.f64(end);
        w.u8(operation);
        w.u8(sort);
        send(tcData, 157, b.data(), int(b.size()));
        return 0;
    }
    // The id must come first: packet 199, which ends the report, names it again.
    w.i32(m_reports.getNewReportId(vrFramed));
    w.f64(start);
    w.f64(end);
    w.u8(operation);
    w.u8(sort);
    send(tcData, 200, b.data(), int(b.size()));
    return 0;
}

int CIdsObject::ChangeVirtualDepo(float balance)
{
    Bytes b;
    // Unlike the amounts of deals, the balance is not scaled: 2500 goes out as 2500.0.
    dealproto::ByteWriter(b).f32(balance);
    send(tcData, 162, b.data(), int(b.size()));
    return 0;
}

namespace {
// "%s\r%s" must fit the scrambler's record; a longer text is refused, never cut.
bool passwordChangeFits(const QByteArray& current, const QByteArray& next)
{
    // The 1 is the carriage return between the two: "secret" and "n3w" take 6 + 1 + 3 = 10 bytes.
    return current.size() + 1 + next.size() <= MaxScrambledText;
}
} // namespace

// A null password counts as an empty one. m_password keeps the old text here; SetLoginPassword is
// what replaces it.
int CIdsObject::ChangePassword(const char* password)
{
    const QByteArray current = m_password.toLocal8Bit();
    const QByteArray next = password ? QByteArray(password) : QByteArray();
    if (!passwordChangeFits(current, next)) {
        dealproto::LogMessage(QStringLiteral("Password text too long in <CIdsObject::ChangePassword>"));
        // Nothing was sent, so no answer will come: the signal ends the caller's wait, as the
        // return value is 0 either way.
        emit ChangePasswordFailed(QStringLiteral("Error"));
        return 0;
    }
    const CBodyChangePassword body(current.constData(), next.constData());
    send(tcDealer, 161, body.data(), body.wireLength());
    return 0;
}

bool CIdsObject::IsLoginPassword(const QString& text) const
{
    // With no password stored even an empty entry is refused.
    return !m_password.isEmpty() && text == m_password;
}

void CIdsObject::SetLoginPassword(const QString& password)
{
    // This has to precede the assignment, or it would wipe the new password.
    m_password.fill(QChar(0));
    m_password = password;
}

// Same check and body as ChangePassword, but sent as packet 171 on the data connection.
int CIdsObject::ChangePasswordNFA(const char* password)
{
    const QByteArray current = m_password.toLocal8Bit();
    const QByteArray next = password ? QByteArray(password) : QByteArray();
    if (!passwordChangeFits(current, next)) {
        dealproto::LogMessage(QStringLiteral("Password text too long in <CIdsObject::ChangePasswordNFA>"));
        emit ChangePasswordFailed(QStringLiteral("Error"));
        return 0;
    }
    const CBodyChangePassword body(current.constData(), next.constData());
    send(tcData, 171, body.data(), body.wireLength());
    return 0;
}

int CIdsObject::SendGmStatisticPacket(int job, const QString& login)
{
    const QByteArray system = GetInfoOS().toLocal8Bit();
    // Both lengths travel in one byte each.
    if (system.size() >= 255 || login.size() >= 127) {
        dealproto::LogMessage(QStringLiteral("Text too long for packet 184 in <CIdsObject::SendGmStatisticPacket>"));
        return 0;
    }
    IDealingHost* host = dealing::Host();
    Bytes b;
    dealproto::ByteWriter w(b);
    w.i32(job);
    // Without a host the language code is 2.
    w.u8(uint8_t(host ? host->LanguageCode() : 2));
    w.u8(uint8_t(system.size() + 1));
    // Counts bytes with the two-byte end mark: 126 characters give 254, while 127 would give 256,
    // which one byte holds as 0.
    w.u8(uint8_t(2 * login.size() + 2));
    w.bytes(system.constData(), system.size());
    w.u8(0);
    for (const QChar c : login)
        w.u16(c.unicode());
    w.u16(0);
    send(tcDealer, 184, b.data(), int(b.size()));
    return 0;
}

int CIdsObject::NewAccount(const char* text)
{
    const CBodyNewAccount body(text);
    // New accounts are opened on the virtual-account servers, not on the
    // set of the last login.
    IDealingHost* host = dealing::Host();
    // With no host or no virtual servers the connection keeps the address it has.
    if (AddressServer* servers = host ? host->VirtualServers() : nullptr)
        m_connection.SetAddress(*servers);
    // The body is handed over first and waits for the connection tried below; the connect mode
    // must be set before that try.
    send(tcData, 67, body.data(), body.wireLength());
    m_serverCloseTold = false;
    m_connection.setConnectMode(1);
    m_connection.tryDataConnect();
    return 0;
}
