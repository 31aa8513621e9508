// Byte-exact readers and writers of the dealing records carried in packet
// bodies: instruments (90), instrument information (96), price offers (151),
// the five position lists (150, 173, 183, 196, 209) and the change records
// (148/149, 178/179, 180, 191). Records are counted as length / record size,
// the remainder ignored; no read goes past the body.
#pragma once

#include "modules/dealing/protocol/bytes.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace wire {
// One instrument of packet 90.
struct Instrum
{
    enum { Size = 25 };
    char name[7] = {}; // not always terminated on the wire
    char secondName[7] = {};
    uint16_t pointScale = 0;
    uint8_t usdQuote = 0;
    uint8_t digits = 0;
    uint8_t id = 0;
    char symbol[6] = {}; // never terminated

    void read(dealproto::ByteReader& in);
    void write(dealproto::ByteWriter& out) const;
    // The texts, each read up to its field width and no further.
    QString nameText() const;
    QString secondNameText() const;
    QString symbolText() const;
    // The first 19 bytes as they travel (names, scale, flag, digits, id).
    void head19(unsigned char* out) const;
};

// One entry of packet 96; stored and never interpreted.
struct InstrInfo
{
    enum { Size = 15 };
    int32_t first = 0;
    int32_t second = 0;
    int32_t third = 0;
    int16_t fourth = 0;
    uint8_t fifth = 0;
    void read(dealproto::ByteReader& in);
    void write(dealproto::ByteWriter& out) const;
};

// One price offer of packet 151.
struct Price
{
    enum { Size = 17 };
    uint8_t instrumentId = 0;
    int32_t offerId = 0; // the dealer's own value, carried and never interpreted
    uint16_t price = 0; // points
    uint8_t seconds = 0;
    double commission = 0;
    uint8_t flag = 0;
    void read(dealproto::ByteReader& in);
    void write(dealproto::ByteWriter& out) const;
};

// One position of a position list, whatever packet carried it. Fields a
// packet does not carry are 0.
struct Position
{
    uint8_t instrumentId = 0;
    int64_t amount = 0;
    double openRate = 0;
    uint8_t digits = 0;
    uint8_t takeProfitFlag = 0;
    int64_t takeProfit = 0; // hundredths
    uint8_t stopLossFlag = 0;
    int64_t stopLoss = 0;
    uint8_t closedByTakeProfit = 0;
    uint8_t closedByStopLoss = 0;
    double commission = 0;
    int32_t deadNumber = 0;
    double closeRate = 0;
    double closeResult = 0;
    double closeTime = 0;
    double paybackLimit = 0;
    int64_t sumValue = 0;
    double openTime = 0;
};

// The position-list packet types and their record sizes (0 for another type).
enum PositionList { plEx = 150, plExQn = 173, plExQnComm = 183, plExQnIE = 196, plLeverage = 209 };
int PositionRecordSize(int packetType);
void ReadPosition(dealproto::ByteReader& in, int packetType, Position& out);
void WritePosition(dealproto::ByteWriter& out, int packetType, const Position& position);
// Every whole record of a body.
std::vector<Position> ReadPositions(const unsigned char* body, int length, int packetType);

// The integer part of a value read from the wire; NaN gives 0, values past
// the 64-bit range its ends.
int64_t WholeOf(double value);
// Whole units of an amount the dealer gives in float lots (units / 10,000 in
// a float32), rounded to the nearest unit: float32 holds 1.3 as 1.29999995,
// so the integer part alone would read 13,000 units as 12,999.
int64_t UnitsOfFloatLots(double lots);

// A float money limit: 0 and -1 mean "not set" (and so does NaN or infinity).
void LimitFromFloat(double value, uint8_t& flag, int64_t& hundredths);

// One change of a position or an order.
struct Change
{
    uint8_t instrumentId = 0;
    int64_t amount = 0;
    double rate = 0;
    uint8_t takeProfitFlag = 0;
    int64_t takeProfit = 0;
    uint8_t stopLossFlag = 0;
    int64_t stopLoss = 0;
    double commission = 0;
    uint8_t commissionKind = 0;
    double timeValue = 0;
    double commissionPayback = 0;
    double result = 0;
    uint8_t operation = 0;
    int32_t requestId = 0;
    int64_t sumValue = 0;
};

enum ChangeList { clPos = 148, clOrder = 149, clPosEx = 178, clOrderEx = 179, clPosExComm = 180, clInstant = 191 };
int ChangeRecordSize(int packetType);
void ReadChange(dealproto::ByteReader& in, int packetType, Change& out);
void WriteChange(dealproto::ByteWriter& out, int packetType, const Change& change);
} // namespace wire
