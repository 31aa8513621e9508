/*
 * Turns the dealing packets' bodies into plain records and back, field by field, in the order and
 * width the packet has. Position and Change each serve several layouts: the packet type picks
 * which fields travel, as what number type and in which unit. On reading, float lots become whole
 * units and float money limits become a flag with hundredths, and the writers turn them back, so a
 * record has one form whatever packet brought it. A reader and its writer must keep the same field
 * order, and a changed field must be matched in the record size.
 */
#include "modules/dealing/protocol/wire.h"

#include "modkit/text/helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using dealproto::ByteReader;
using dealproto::ByteWriter;

namespace wire {
namespace {
// Stops at the first zero or at the field's width, whichever comes first, so a name that fills all
// seven bytes is read whole without touching the next field.
QString boundedText(const char* data, int width)
{
    int n = 0;
    while (n < width && data[n] != 0)
        ++n;
    return QString::fromLocal8Bit(data, n);
}

double floatLimit(uint8_t flag, int64_t hundredths)
{
    // Unset goes out as -1 where it was read as -1, else as 0.
    if (!flag)
        return hundredths == -100 ? -1.0 : 0.0;
    return static_cast<double>(hundredths) / 100.0;
}

void readFloatLimit(ByteReader& in, uint8_t& flag, int64_t& hundredths)
{
    LimitFromFloat(in.f64(), flag, hundredths);
}
} // namespace

// The reads add up to the 25 bytes of Size. A text that fills its field has no terminator in the
// array, so read it through the Text methods and not as a C string.
void Instrum::read(ByteReader& in)
{
    in.bytes(name, 7);
    in.bytes(secondName, 7);
    pointScale = in.u16();
    usdQuote = in.u8();
    digits = in.u8();
    id = in.u8();
    in.bytes(symbol, 6);
}

void Instrum::write(ByteWriter& out) const
{
    out.bytes(name, 7);
    out.bytes(secondName, 7);
    out.u16(pointScale);
    out.u8(usdQuote);
    out.u8(digits);
    out.u8(id);
    out.bytes(symbol, 6);
}

QString Instrum::nameText() const
{
    return boundedText(name, 7);
}

QString Instrum::secondNameText() const
{
    return boundedText(secondName, 7);
}

QString Instrum::symbolText() const
{
    return boundedText(symbol, 6);
}

// Gives the bytes of write() up to the id and leaves out the symbol. The scale goes low byte
// first, so 10000 (0x2710) becomes 0x10, 0x27. The caller provides room for 19 bytes.
void Instrum::head19(unsigned char* out) const
{
    std::memcpy(out, name, 7);
    std::memcpy(out + 7, secondName, 7);
    out[14] = static_cast<unsigned char>(pointScale & 0xFF);
    out[15] = static_cast<unsigned char>(pointScale >> 8);
    out[16] = usdQuote;
    out[17] = digits;
    out[18] = id;
}

void InstrInfo::read(ByteReader& in)
{
    first = in.i32();
    second = in.i32();
    third = in.i32();
    fourth = in.i16();
    fifth = in.u8();
}

void InstrInfo::write(ByteWriter& out) const
{
    out.i32(first);
    out.i32(second);
    out.i32(third);
    out.i16(fourth);
    out.u8(fifth);
}

void Price::read(ByteReader& in)
{
    instrumentId = in.u8();
    offerId = in.i32();
    price = in.u16();
    seconds = in.u8();
    commission = in.f64();
    flag = in.u8();
}

void Price::write(ByteWriter& out) const
{
    out.u8(instrumentId);
    out.i32(offerId);
    out.u16(price);
    out.u8(seconds);
    out.f64(commission);
    out.u8(flag);
}

int64_t WholeOf(double value)
{
    // NaN and values past the 64-bit range have no integer: converting them
    // is undefined, so NaN gives 0 and the others stop at the range's ends.
    if (std::isnan(value))
        return 0;
    // As a double this constant is 2^63, one more than INT64_MAX, so >= must stop it too; the next
    // double below is 2^63 - 1024 and fits.
    if (value >= 9223372036854775807.0)
        return INT64_MAX;
    if (value <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

int64_t UnitsOfFloatLots(double lots)
{
    return WholeOf(std::round(lots * 10000.0));
}

// Splits a float limit into a flag and hundredths. The hundredths are filled even when the flag is
// 0: -1 gives flag 0 and -100, from which floatLimit writes -1 again, while 0 gives 0 and goes
// back as 0.
void LimitFromFloat(double value, uint8_t& flag, int64_t& hundredths)
{
    if (!std::isfinite(value)) {
        // No money amount: the limit counts as not set.
        flag = 0;
        hundredths = 0;
        return;
    }
    const float f = static_cast<float>(value);
    // The allowance is one float32 step at 1.0 (2^-23, about 0.00000012) and grows with larger
    // values, so a -1 that picked up float rounding still counts as unset, while -1.01 is a set
    // limit.
    const double bound = std::ldexp(1.0, -23) * std::max(1.0, std::fabs(value));
    const bool unset = f == 0.0f || std::fabs(value + 1.0) <= bound;
    flag = unset ? 0 : 1;
    hundredths = WholeOf(roundFloat(value * 100.0, 0));
}

// Each size is the sum of what ReadPosition takes for that type. For 150, instrument, lots, rate
// and limits take 1 + 4 + 2 + 16, and closedByTakeProfit to closeTime take 38, which gives 61.
int PositionRecordSize(int packetType)
{
    switch (packetType) {
    case plEx:
        return 61;
    case plExQn:
        return 63;
    case plExQnComm:
        return 80;
    case plExQnIE:
        return 90;
    case plLeverage:
        return 98;
    default:
        return 0;
    }
}

// Expects one of the five list types; another would be read with the integer layout. ReadPositions
// keeps such types out by their size of 0.
void ReadPosition(ByteReader& in, int packetType, Position& p)
{
    // Clears what an earlier read left, since the shorter layouts return before the last fields
    // and must leave those 0.
    p = Position();
    p.instrumentId = in.u8();
    if (packetType == plEx || packetType == plExQn) {
        p.amount = UnitsOfFloatLots(static_cast<double>(in.f32()));
        p.openRate = packetType == plEx ? static_cast<double>(in.i16()) : static_cast<double>(in.f32());
        readFloatLimit(in, p.takeProfitFlag, p.takeProfit);
        readFloatLimit(in, p.stopLossFlag, p.stopLoss);
    } else {
        p.amount = in.i64();
        p.openRate = in.f64();
        p.digits = in.u8();
        if (packetType == plExQnComm) {
            readFloatLimit(in, p.takeProfitFlag, p.takeProfit);
            readFloatLimit(in, p.stopLossFlag, p.stopLoss);
        } else {
            p.takeProfitFlag = in.u8();
            p.takeProfit = in.i64();
            p.stopLossFlag = in.u8();
            p.stopLoss = in.i64();
        }
    }
    p.closedByTakeProfit = in.u8();
    p.closedByStopLoss = in.u8();
    p.commission = in.f64();
    p.deadNumber = in.i32();
    p.closeRate = in.f64();
    p.closeResult = in.f64();
    p.closeTime = in.f64();
    if (packetType == plEx || packetType == plExQn)
        return;
    p.paybackLimit = in.f64();
    if (packetType == plExQnComm)
        return;
    p.sumValue = in.i64();
    if (packetType == plLeverage)
        p.openTime = in.f64();
}

void WritePosition(ByteWriter& out, int packetType, const Position& p)
{
    out.u8(p.instrumentId);
    if (packetType == plEx || packetType == plExQn) {
        out.f32(static_cast<float>(static_cast<double>(p.amount) / 10000.0));
        if (packetType == plEx)
            out.i16(static_cast<int16_t>(p.openRate));
        else
            out.f32(static_cast<float>(p.openRate));
        out.f64(floatLimit(p.takeProfitFlag, p.takeProfit));
        out.f64(floatLimit(p.stopLossFlag, p.stopLoss));
    } else {
        out.i64(p.amount);
        out.f64(p.openRate);
        out.u8(p.digits);
        if (packetType == plExQnComm) {
            out.f64(floatLimit(p.takeProfitFlag, p.takeProfit));
            out.f64(floatLimit(p.stopLossFlag, p.stopLoss));
        } else {
            out.u8(p.takeProfitFlag);
            out.i64(p.takeProfit);
            out.u8(p.stopLossFlag);
            out.i64(p.stopLoss);
        }
    }
    out.u8(p.closedByTakeProfit);
    out.u8(p.closedByStopLoss);
    out.f64(p.commission);
    out.i32(p.deadNumber);
    out.f64(p.closeRate);
    out.f64(p.closeResult);
    out.f64(p.closeTime);
    if (packetType == plEx || packetType == plExQn)
        return;
    out.f64(p.paybackLimit);
    if (packetType == plExQnComm)
        return;
    out.i64(p.sumValue);
    if (packetType == plLeverage)
        out.f64(p.openTime);
}

std::vector<Position> ReadPositions(const unsigned char* body, int length, int packetType)
{
    std::vector<Position> result;
    const int size = PositionRecordSize(packetType);
    if (!body || length <= 0 || size <= 0)
        return result;
    // Integer division drops a partial last record: 200 bytes of type 150 give 3 records and leave
    // 17 bytes unread.
    const int count = length / size;
    result.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // A reader of its own for each record keeps it at its start, i * size, whatever the record
        // before consumed.
        ByteReader in(body + i * size, size);
        ReadPosition(in, packetType, result[static_cast<size_t>(i)]);
    }
    return result;
}

// Types 178 and 179 are two bytes longer than 148 and 149 because their rate is a float32, not a
// 16-bit integer.
int ChangeRecordSize(int packetType)
{
    switch (packetType) {
    case clPos:
    case clOrder:
        return 41;
    case clPosEx:
    case clOrderEx:
        return 43;
    case clPosExComm:
        return 67;
    case clInstant:
        return 76;
    default:
        return 0;
    }
}

void ReadChange(ByteReader& in, int packetType, Change& c)
{
    c = Change();
    if (packetType == clInstant) {
        c.requestId = in.i32();
        c.instrumentId = in.u8();
        c.amount = in.i64();
        c.rate = in.i32();
        c.takeProfitFlag = in.u8();
        c.takeProfit = in.i64();
        c.stopLossFlag = in.u8();
        c.stopLoss = in.i64();
        c.commission = in.f64();
        c.commissionKind = in.u8();
        c.timeValue = in.f64();
        c.commissionPayback = in.f64();
        c.result = in.f64();
        c.sumValue = in.i64();
        return;
    }
    c.instrumentId = in.u8();
    if (packetType == clPosExComm) {
        c.amount = in.i64();
        c.rate = in.f64();
    } else {
        c.amount = UnitsOfFloatLots(static_cast<double>(in.f32()));
        c.rate = (packetType == clPos || packetType == clOrder) ? static_cast<double>(in.i16())
                                                                : static_cast<double>(in.f32());
    }
    readFloatLimit(in, c.takeProfitFlag, c.takeProfit);
    readFloatLimit(in, c.stopLossFlag, c.stopLoss);
    c.commission = in.f64();
    c.commissionKind = in.u8();
    c.timeValue = in.f64();
    if (packetType == clPosExComm) {
        c.commissionPayback = in.f64();
        c.result = in.f64();
        // The packet carries no request id; -1 sets this change apart from the others without one,
        // which keep 0. WriteChange does not send it.
        c.requestId = -1;
    }
    c.operation = in.u8();
}

void WriteChange(ByteWriter& out, int packetType, const Change& c)
{
    if (packetType == clInstant) {
        out.i32(c.requestId);
        out.u8(c.instrumentId);
        out.i64(c.amount);
        // The rate is a double here but an int32 in the packet: the fraction is dropped first,
        // then the value is held to the int32 range, so 3e9 goes out as 2147483647 and NaN as 0.
        out.i32(static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, WholeOf(c.rate)))));
        out.u8(c.takeProfitFlag);
        out.i64(c.takeProfit);
        out.u8(c.stopLossFlag);
        out.i64(c.stopLoss);
        out.f64(c.commission);
        out.u8(c.commissionKind);
        out.f64(c.timeValue);
        out.f64(c.commissionPayback);
        out.f64(c.result);
        out.i64(c.sumValue);
        return;
    }
    out.u8(c.instrumentId);
    if (packetType == clPosExComm) {
        out.i64(c.amount);
        out.f64(c.rate);
    } else {
        out.f32(static_cast<float>(static_cast<double>(c.amount) / 10000.0));
        if (packetType == clPos || packetType == clOrder)
            out.i16(static_cast<int16_t>(c.rate));
        else
            out.f32(static_cast<float>(c.rate));
    }
    out.f64(floatLimit(c.takeProfitFlag, c.takeProfit));
    out.f64(floatLimit(c.stopLossFlag, c.stopLoss));
    out.f64(c.commission);
    out.u8(c.commissionKind);
    out.f64(c.timeValue);
    if (packetType == clPosExComm) {
        out.f64(c.commissionPayback);
        out.f64(c.result);
    }
    out.u8(c.operation);
}
} // namespace wire
