/*
 * Decodes account packets into plain records, one field at a time, so the order of the reads is
 * the wire layout and must not be changed. The three user information forms share one pattern:
 * refuse a short body, reset with Init, stop if the body is empty, then read. A text behind a
 * fixed part is taken from the body at the fixed size, not from the reader's position.
 * CMarketRanges also goes the other way and writes its deal type and range back out.
 */
#include "modules/dealing/model/userinfo.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/protocol/idspacket.h"
#include "modules/dealing/protocol/wire.h"

#include <cmath>

// length is the end position in data, not a count from offset: with offset 4 and length 9 the
// units at 4 and 6 are read and the lone byte at 8 is left out.
QString Utf16UpToZero(const unsigned char* data, int length, int offset)
{
    QString out;
    if (!data)
        return out;
    for (int i = offset; i + 1 < length; i += 2) {
        const ushort unit = ushort(data[i] | (data[i + 1] << 8));
        if (unit == 0)
            break;
        out.append(QChar(unit));
    }
    return out;
}

namespace {
// An empty body is not short: it answers false here, and the callers go on to reset the record.
bool shortBody(const CIdsPacket& packet, int fixed, const char* where)
{
    if (packet.bodyLength() > 0 && packet.bodyLength() < fixed) {
        dealproto::LogMessage(QStringLiteral("Short body of %1 bytes ignored in <%2>")
                                  .arg(packet.bodyLength())
                                  .arg(QLatin1String(where)));
        return true;
    }
    return false;
}

// The limits are whole units: 0.043 times 10,000 is 429.99999999999994 in
// a double, so the nearest unit is taken, not the integer part.
int64_t tenThousandths(double value)
{
    return wire::UnitsOfFloatLots(value);
}
} // namespace

// Every accepted packet starts from these values, so what a form does not carry, such as
// secondKind in the simple one, returns to its default instead of keeping an older value.
void CUserInfoEx::Init()
{
    name.clear();
    minimumAmount = maximumAmount = amountStep = 1000;
    balance = 0;
    commission = -1.0;
    commission2 = -1.0;
    leverageDivisor = 0;
    minimumLimitDistance = 0;
    gameAccount = 0;
    serviceKind = 0;
    accountKind = 255;
    secondKind = 1;
    extraAmount1 = extraAmount2 = 0;
}

bool CUserInfoEx::InitSimplePacket(const CIdsPacket& packet)
{
    // Checked before Init: a refused packet keeps the user information.
    if (shortBody(packet, SimpleSize, "CUserInfoEx::InitSimplePacket"))
        return false;
    Init();
    if (packet.bodyLength() <= 0)
        return true;
    dealproto::ByteReader in(packet.bodyData(), packet.bodyLength());
    // One byte more than is read, so the name ends in a zero even when all 21 bytes are used.
    char text[22] = {};
    in.bytes(text, 21);
    name = QString::fromLocal8Bit(text);
    minimumAmount = tenThousandths(roundFloat(in.f32(), 3));
    maximumAmount = tenThousandths(roundFloat(in.f32(), 3));
    balance = in.f32();
    commission = in.f64();
    commission2 = in.f64();
    leverageDivisor = in.i32();
    minimumLimitDistance = in.f64();
    gameAccount = in.i32();
    serviceKind = in.i32();
    accountKind = in.u8();
    // This form carries no step; the minimum stands in for it.
    amountStep = minimumAmount;
    return true;
}

bool CUserInfoEx::InitExtendedPacket(const CIdsPacket& packet)
{
    if (shortBody(packet, ExtendedFixed, "CUserInfoEx::InitExtendedPacket"))
        return false;
    Init();
    if (packet.bodyLength() <= 0)
        return true;
    dealproto::ByteReader in(packet.bodyData(), packet.bodyLength());
    minimumAmount = tenThousandths(in.f64());
    maximumAmount = tenThousandths(in.f64());
    balance = in.f64();
    commission = in.f64();
    commission2 = in.f64();
    leverageDivisor = in.i32();
    minimumLimitDistance = in.f64();
    gameAccount = in.i32();
    serviceKind = in.i32();
    accountKind = in.u8();
    secondKind = in.u8();
    // Integer division drops the fraction: 25999 gives 2.
    extraAmount1 = in.i64() / 10000;
    extraAmount2 = in.i64() / 10000;
    // The fields read above end after 78 bytes and the text starts at 79, so the byte between them
    // is skipped.
    name = Utf16UpToZero(packet.bodyData(), packet.bodyLength(), ExtendedFixed);
    amountStep = minimumAmount;
    return true;
}

bool CUserInfoEx::InitUserInfoWithStep(const CIdsPacket& packet)
{
    if (shortBody(packet, StepFixed, "CUserInfoEx::InitUserInfoWithStep"))
        return false;
    Init();
    if (packet.bodyLength() <= 0)
        return true;
    dealproto::ByteReader in(packet.bodyData(), packet.bodyLength());
    // Here the amounts arrive as whole 64-bit numbers and are stored unscaled, and the step has a
    // field of its own.
    minimumAmount = in.i64();
    maximumAmount = in.i64();
    amountStep = in.i64();
    balance = in.f64();
    commission = in.f64();
    commission2 = in.f64();
    leverageDivisor = in.i32();
    minimumLimitDistance = in.f64();
    gameAccount = in.i32();
    serviceKind = in.i32();
    accountKind = in.u8();
    name = Utf16UpToZero(packet.bodyData(), packet.bodyLength(), StepFixed);
    return true;
}

namespace userStateInfo {
bool CUserStateInfo::InitPacket(const CIdsPacket& packet)
{
    return fillArray(packet.bodyData(), packet.bodyLength());
}

// The size is tested before the first assignment, which is what keeps the old contents on false.
// FixedSize is 2 + 4 + 1 + 2 bytes.
bool CUserStateInfo::fillArray(const unsigned char* data, int size)
{
    if (!data || size <= 0)
        return false;
    if (size < FixedSize) {
        dealproto::LogMessage(QStringLiteral("Short body ignored in <CUserStateInfo::fillArray>"));
        return false;
    }
    dealproto::ByteReader in(data, size);
    word1 = in.u16();
    word2 = in.i32();
    state = in.u8();
    textFlag = in.u16();
    // A zero flag clears the text even if bytes follow the fixed part.
    text = textFlag != 0 ? Utf16UpToZero(data, size, FixedSize) : QString();
    return true;
}
} // namespace userStateInfo

namespace fio {
void CFioReport::InitData()
{
    first.clear();
    second.clear();
    third.clear();
    fourth.clear();
}

bool CFioReport::InitPacket(const CIdsPacket& packet)
{
    const unsigned char* data = packet.bodyData();
    const int length = packet.bodyLength();
    // The texts are collected here and reach the fields only after all four were read, so a broken
    // packet leaves the record as it was.
    QString texts[4];
    // Skips the report id. If the first three length bytes are 4, 2 and 0, the texts start at 5,
    // 10 and 13, and the fourth at 14.
    int offset = 4;
    for (int i = 0; i < 4; ++i) {
        if (offset >= length)
            return false;
        const int n = int(data[offset]);
        ++offset;
        // The last length is not used; the fourth text runs to the body's end.
        if (i < 3 && n > length - offset)
            return false;
        const int end = i < 3 ? offset + n : length;
        texts[i] = Utf16UpToZero(data, end, offset);
        offset = end;
    }
    first = texts[0];
    second = texts[1];
    third = texts[2];
    fourth = texts[3];
    return true;
}
} // namespace fio

namespace market_ranges {
void CMarketRanges::InitData()
{
    processId = 0;
    dealType = 0;
    marketRange = 0;
    minimumRange = 0;
    maximumRange = 0;
}

// An empty body is refused silently, a short one with a log entry; both leave the fields alone.
bool CMarketRanges::InitPacket(const CIdsPacket& packet)
{
    if (packet.bodyLength() <= 0)
        return false;
    if (packet.bodyLength() < Size) {
        dealproto::LogMessage(QStringLiteral("Short body ignored in <CMarketRanges::InitPacket>"));
        return false;
    }
    dealproto::ByteReader in(packet.bodyData(), packet.bodyLength());
    processId = in.i32();
    dealType = in.u16();
    marketRange = in.i16();
    minimumRange = in.u16();
    maximumRange = in.u16();
    return true;
}

void CMarketRanges::fillProtocolData(idsChangeTypeDeal& out, int id) const
{
    out.processId = id;
    out.dealType = dealType;
    out.marketRange = marketRange;
}

// The id comes from the caller, not from processId, and the range limits are not sent. 4 + 2 + 2
// bytes fill out exactly; another field here would run past it.
void CMarketRanges::writeProtocolData(unsigned char out[8], int id) const
{
    std::vector<unsigned char> bytes;
    dealproto::ByteWriter w(bytes);
    w.i32(id);
    w.u16(dealType);
    w.i16(marketRange);
    std::copy(bytes.begin(), bytes.end(), out);
}
} // namespace market_ranges
