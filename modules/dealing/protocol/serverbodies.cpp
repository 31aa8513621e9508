/*
 * Converts message bodies between bytes and structs, and takes apart the scrambled login body. In
 * each struct read() and write() walk the same fields in the same order and widths; that order is
 * the wire layout, so a change in one needs the same change in the other and at the other end of
 * the connection. Texts travel as UTF-16 units closed by a zero unit. ReadLoginBody() works
 * differently: it checks the length, unscrambles 8-bit text and splits it at spaces.
 */
#include "modules/dealing/protocol/serverbodies.h"

#include "modules/dealing/protocol/bodies.h"
#include "modules/dealing/protocol/scrambler.h"

namespace wire {
namespace {
// Two bytes per UTF-16 unit and two for the end, so "Ab" takes 6. A zero unit inside the text
// would end it early in readUtf16z().
void writeUtf16z(dealproto::ByteWriter& out, const QString& text)
{
    for (const QChar c : text)
        out.u16(c.unicode());
    out.u16(0);
}

// Up to the zero unit or the end of the body, whichever comes first.
QString readUtf16z(dealproto::ByteReader& in)
{
    QString text;
    // A unit needs two bytes, so an odd last byte stays unread.
    while (in.remaining() >= 2) {
        const uint16_t unit = in.u16();
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}
} // namespace

void LoginAcceptEx::read(dealproto::ByteReader& in)
{
    sessionId = in.i32();
    typeWord = in.u16();
    // The options carry no count: whatever follows the first 6 bytes belongs to them, so no field
    // can come after them. The vector is sized first because bytes() fills storage that must
    // already exist.
    options.resize(static_cast<size_t>(in.remaining()));
    in.bytes(options.data(), static_cast<int>(options.size()));
}

void LoginAcceptEx::write(dealproto::ByteWriter& out) const
{
    out.i32(sessionId);
    out.u16(typeWord);
    out.bytes(options.data(), static_cast<int>(options.size()));
}

void VersionServer::read(dealproto::ByteReader& in)
{
    major = in.u16();
    minor = in.u16();
    third = in.u16();
    build = in.u32();
}

void VersionServer::write(dealproto::ByteWriter& out) const
{
    out.u16(major);
    out.u16(minor);
    out.u16(third);
    out.u32(build);
}

void QuoteTypeInfo::read(dealproto::ByteReader& in)
{
    requestId = in.i32();
    dealType = in.i16();
    range = in.i16();
    minRange = in.i16();
    maxRange = in.i16();
}

void QuoteTypeInfo::write(dealproto::ByteWriter& out) const
{
    out.i32(requestId);
    out.i16(dealType);
    out.i16(range);
    out.i16(minRange);
    out.i16(maxRange);
}

void ChangeQuoteTypeInfo::read(dealproto::ByteReader& in)
{
    // The same start as QuoteTypeInfo, 8 bytes, without minRange and maxRange.
    requestId = in.i32();
    dealType = in.i16();
    range = in.i16();
}

void ChangeQuoteTypeInfo::write(dealproto::ByteWriter& out) const
{
    out.i32(requestId);
    out.i16(dealType);
    out.i16(range);
}

void UserInfoStep::read(dealproto::ByteReader& in)
{
    first = in.i64();
    second = in.i64();
    third = in.i64();
    deposit = in.f64();
    oneOffCommission = in.f64();
    rate = in.f64();
    leverage = in.i32();
    limit = in.f64();
    flagA = in.i32();
    flagB = in.i32();
    demo = in.u8();
    // Carried as a plain field: the login is read up to its zero unit whatever this says, and
    // write() does not derive it from the login.
    nameLength = in.u8();
    login = readUtf16z(in);
}

void UserInfoStep::write(dealproto::ByteWriter& out) const
{
    out.i64(first);
    out.i64(second);
    out.i64(third);
    out.f64(deposit);
    out.f64(oneOffCommission);
    out.f64(rate);
    out.i32(leverage);
    out.f64(limit);
    out.i32(flagA);
    out.i32(flagB);
    out.u8(demo);
    out.u8(nameLength);
    // The fields before it take 70 bytes, so a login of 5 characters makes a body of 70 + 10 + 2 =
    // 82.
    writeUtf16z(out, login);
}

void TariffName::read(dealproto::ByteReader& in)
{
    id = in.i32();
    colour = in.i32();
    value = in.i16();
    name = readUtf16z(in);
}

void TariffName::write(dealproto::ByteWriter& out) const
{
    out.i32(id);
    out.i32(colour);
    out.i16(value);
    writeUtf16z(out, name);
}

void RequestNlfQuarne::read(dealproto::ByteReader& in)
{
    instrumentId = in.u8();
    amount = in.f32();
    first = in.f64();
    second = in.f64();
}

void RequestNlfQuarne::write(dealproto::ByteWriter& out) const
{
    out.u8(instrumentId);
    out.f32(amount);
    out.f64(first);
    out.f64(second);
}

void PositionQNAddEx::read(dealproto::ByteReader& in)
{
    // Lots and rate are 32-bit floats, the limits, commission and time 64-bit; a wrong width would
    // shift every later field of the 43 bytes.
    instrumentId = in.u8();
    lots = in.f32();
    rate = in.f32();
    profitLimit = in.f64();
    lossLimit = in.f64();
    commission = in.f64();
    reserved = in.u8();
    time = in.f64();
    flag = in.u8();
}

void PositionQNAddEx::write(dealproto::ByteWriter& out) const
{
    out.u8(instrumentId);
    out.f32(lots);
    out.f32(rate);
    out.f64(profitLimit);
    out.f64(lossLimit);
    out.f64(commission);
    out.u8(reserved);
    out.f64(time);
    out.u8(flag);
}

void InstantExecuteInfo::read(dealproto::ByteReader& in)
{
    requestId = in.i32();
    operation = in.u8();
    instrumentId = in.u8();
    amount = in.i64();
    rate = in.i32();
    // word18 and word38 sit at the byte offsets in their names: 4 + 1 + 1 + 8 + 4 is 18, and 2 + 1
    // + 8 + 1 + 8 more make 38.
    word18 = in.i16();
    profitFlag = in.u8();
    profitLimit = in.i64();
    lossFlag = in.u8();
    lossLimit = in.i64();
    word38 = in.i16();
}

void InstantExecuteInfo::write(dealproto::ByteWriter& out) const
{
    out.i32(requestId);
    out.u8(operation);
    out.u8(instrumentId);
    out.i64(amount);
    out.i32(rate);
    out.i16(word18);
    out.u8(profitFlag);
    out.i64(profitLimit);
    out.u8(lossFlag);
    out.i64(lossLimit);
    out.i16(word38);
    // Eight zero bytes close the body, 48 in all; read() takes the first 40 and leaves these in
    // the reader.
    out.u64(0);
}

void InstantExecuteProcessedInfo::read(dealproto::ByteReader& in)
{
    requestId = in.i32();
    instrumentId = in.u8();
}

void InstantExecuteProcessedInfo::write(dealproto::ByteWriter& out) const
{
    out.i32(requestId);
    out.u8(instrumentId);
}

void OperatHeadReportFIO::read(dealproto::ByteReader& in)
{
    reportId = in.i32();
    from = in.f64();
    to = in.f64();
    operationType = in.u8();
    sortOrder = in.u8();
}

void OperatHeadReportFIO::write(dealproto::ByteWriter& out) const
{
    out.i32(reportId);
    out.f64(from);
    out.f64(to);
    out.u8(operationType);
    out.u8(sortOrder);
}

bool ReadLoginBody(const unsigned char* body, int length, LoginText& out)
{
    // Marker and language come before the text, and at least one text byte is required, so 3 is
    // the shortest length accepted. A refusal leaves out untouched.
    const int n = length - 2;
    if (!body || n < 1 || n > MaxScrambledText)
        return false;
    // Exactly the text and its terminator.
    QByteArray plain(n + 1, '\0');
    Decrypt(reinterpret_cast<const char*>(body + 2), static_cast<unsigned>(n), plain.data());
    // Drops the terminator Decrypt() wrote, so the search below finds just zeros within the text.
    plain.truncate(n);
    // A zero inside the text ends it, as an 8-bit text reads.
    const int end = plain.indexOf('\0');
    if (end >= 0)
        plain.truncate(end);
    out.marker = body[0];
    out.language = body[1];
    const int first = plain.indexOf(' ');
    // A text without a space still counts as read: all of it is the login and the password is
    // empty.
    if (first < 0) {
        out.login = plain;
        out.password.clear();
        return true;
    }
    out.login = plain.left(first);
    const int second = plain.indexOf(' ', first + 1);
    // Anything from a second space on is dropped: in "user pass extra" the spaces are at 4 and 9,
    // so the password is mid(5, 4), "pass".
    out.password = second < 0 ? plain.mid(first + 1) : plain.mid(first + 1, second - first - 1);
    return true;
}
} // namespace wire
