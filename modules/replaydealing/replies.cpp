/*
 * Turns account state and dealer answers into complete outgoing frames. Each builder writes its
 * fields into a body through a ByteWriter, and frame() wraps that body in a packet of the given
 * type. The order of the writes is the wire format, so it must change together with the reader's.
 * The builders keep no state between calls and change nothing in the account or instruments they
 * read. When a packet cannot be made, the result is an empty array, which the sender has to
 * expect.
 */
#include "modules/replaydealing/replies.h"

#include "modules/dealing/protocol/idspacket.h"
#include "modules/replaydealing/accounts.h"
#include "modules/replaydealing/instruments.h"

namespace gmdealer {
namespace replies {

namespace {
// The body a list frame carries at most.
constexpr int kMaxListBody = 65000;
} // namespace

QByteArray frame(int type, const std::vector<unsigned char>& body)
{
    CIdsPacket packet(type, body.data(), int(body.size()));
    // The buffer is sized from the packet itself and its size is handed to CreateOutPacket; the
    // array is then cut to the size that stands after the call.
    QByteArray out(packet.OutSize(), '\0');
    int size = out.size();
    if (packet.CreateOutPacket(reinterpret_cast<unsigned char*>(out.data()), size) != 0)
        return QByteArray();
    out.truncate(size);
    return out;
}

QByteArray frame(int type)
{
    // An empty vector stands for no body: its length is 0 and its data pointer may be null.
    return frame(type, std::vector<unsigned char>());
}

QByteArray loginAccept(const main_client::CMainClient& account)
{
    std::vector<unsigned char> body;
    dealproto::ByteWriter out(body);
    wire::LoginAcceptEx accept;
    accept.sessionId = account.sessionId();
    accept.typeWord = static_cast<uint16_t>(account.typeWord());
    const std::vector<unsigned char>& options = account.traderOptions().source();
    // The options field is one byte here: the first byte of the account's options, or 0 when it
    // has none.
    accept.options.assign(1, options.empty() ? 0 : options.front());
    accept.write(out);
    return frame(ptLoginAcceptEx, body);
}

QByteArray versionData()
{
    std::vector<unsigned char> body;
    dealproto::ByteWriter out(body);
    wire::VersionServer version;
    version.major = kVersionMajor;
    // The minor field carries 17 and the third field 0, so the module's 1.0.17 goes out as 1, 17,
    // 0, followed by the build.
    version.minor = kVersionMinor;
    version.third = kVersionThird;
    version.build = kVersionBuild;
    version.write(out);
    return frame(ptVersionData, body);
}

QByteArray initBegin()
{
    return frame(ptInitBegin);
}

QByteArray initEnd()
{
    return frame(ptInitEnd);
}

QByteArray traderOptions()
{
    return frame(ptTraderOptions, std::vector<unsigned char>(1, kTraderOptions));
}

QByteArray quoteType(const wire::QuoteTypeInfo& info)
{
    std::vector<unsigned char> body;
    dealproto::ByteWriter out(body);
    info.write(out);
    return frame(ptQuoteType, body);
}

QByteArray instrList(const subs::CListSubscruber& instruments)
{
    std::vector<unsigned char> body;
    dealproto::ByteWriter out(body);
    // Sized before the call because GetListInstrum writes into this array; count tells it how many
    // records there is room for.
    std::vector<wire::Instrum> records(size_t(instruments.count()));
    int count = int(records.size());
    instruments.GetListInstrum(records.data(), count);
    for (int i = 0; i < count; ++i)
        records[size_t(i)].write(out);
    return frame(ptInstrList, body);
}

QByteArray userInfo(const main_client::CMainClient& account)
{
    std::vector<unsigned char> body;
    dealproto::ByteWriter out(body);
    // Without a store the body stays empty, but the frame still goes out.
    if (account.store()) {
        wire::UserInfoStep info;
        account.getUserInfo(info);
        info.write(out);
    }
    return frame(ptUserInfoStep, body);
}

QByteArray positionList(const main_client::CMainClient& account)
{
    std::vector<unsigned char> body;
    dealproto::ByteWriter out(body);
    const int size = wire::PositionRecordSize(wire::plLeverage);
    // Dead positions wait for the client's acknowledgement; the ones a
    // frame cannot carry go out once earlier ones are gone.
    int room = kMaxListBody / size;
    for (const wire::Position& entry : account.positionEntries()) {
        // Tested before it is lowered, so exactly room entries are written: with room 2 the test
        // sees 2, then 1, and stops at 0. The entries kept are the first in book order.
        if (room-- <= 0)
            break;
        wire::WritePosition(out, wire::plLeverage, entry);
    }
    return frame(ptListPositionsDateLastChange, body);
}

QByteArray tariffName(int32_t id, int32_t colour, int16_t value, const QString& name)
{
    std::vector<unsigned char> body;
    dealproto::ByteWriter out(body);
    wire::TariffName tariff;
    tariff.id = id;
    tariff.colour = colour;
    tariff.value = value;
    tariff.name = name;
    tariff.write(out);
    return frame(ptTariffName, body);
}

QByteArray changeDepo(const main_client::CMainClient& account)
{
    std::vector<unsigned char> body;
    dealproto::ByteWriter out(body);
    out.f64(account.getDepo());
    return frame(ptChangeDepoEx, body);
}

QByteArray confirmChangeDepo()
{
    return frame(ptConfirmChangeDepo);
}

QByteArray startDeal(uint8_t instrumentId, uint16_t points, double commission)
{
    std::vector<unsigned char> body;
    dealproto::ByteWriter out(body);
    wire::Price price;
    price.instrumentId = instrumentId;
    price.offerId = 0;
    // Whole points in 16 bits, so the caller must bring the rate to an integer from 0 to 65535
    // first.
    price.price = points;
    price.seconds = kOfferSeconds;
    price.commission = commission;
    price.flag = 0;
    price.write(out);
    return frame(ptStartDeal, body);
}

namespace {
// The text as UTF-16 units and a zero unit; 126 units at most, so that a
// length byte of twice the units plus two never overflows.
void writeText(dealproto::ByteWriter& out, const QString& text)
{
    const QString kept = text.left(126);
    for (const QChar unit : kept)
        out.u16(unit.unicode());
    out.u16(0);
}
} // namespace

QByteArray reject(uint8_t kind, int16_t code, const QString& text)
{
    std::vector<unsigned char> body;
    dealproto::ByteWriter out(body);
    // The refused type travels in one byte. No length is sent with this text, so its zero unit
    // alone marks the end.
    out.u8(kind);
    out.i16(code);
    writeText(out, text);
    return frame(ptReject160, body);
}

QByteArray rejectInstant(int32_t requestId, int32_t code, const QString& text)
{
    std::vector<unsigned char> body;
    dealproto::ByteWriter out(body);
    out.i32(requestId);
    out.i32(code);
    // Cut before the length is written, so that the count matches what writeText sends: "late"
    // gives 2 * 4 + 2 = 10 bytes, and the longest text, 126 units, gives 254.
    const QString kept = text.left(126);
    out.u16(uint16_t(2 * kept.size() + 2));
    writeText(out, kept);
    return frame(ptRejectInstant, body);
}

QByteArray instantExecuted(const wire::Change& result)
{
    std::vector<unsigned char> body;
    dealproto::ByteWriter out(body);
    // The layout chosen here has to be the one that belongs to the packet type below.
    wire::WriteChange(out, wire::clInstant, result);
    return frame(ptInstantExecuted, body);
}

QByteArray confirmLimit(const wire::PositionQNAddEx& position)
{
    std::vector<unsigned char> body;
    dealproto::ByteWriter out(body);
    position.write(out);
    return frame(ptChangeOrderEx, body);
}

} // namespace replies
} // namespace gmdealer
