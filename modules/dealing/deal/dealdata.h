// One deal request as the deal dialogs fill it and the senders turn it into
// packets: instrument, operation, amount, price, accepted range, limits,
// requotes and the time of the quote it refers to.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <type_traits>

class CInstrument;

#pragma pack(push, 1)
// A take-profit or stop-loss level: set or not, and the level × 100.
struct idsLimit
{
    uint8_t set;
    int64_t value;
};
#pragma pack(pop)
static_assert(sizeof(idsLimit) == 9, "idsLimit");

// The body of packet 190 (instant execution), 48 bytes on the wire.
struct idsInstantExec
{
    enum { Size = 48 };
    int32_t requestId = 0;
    uint8_t operation = 0; // 0 open, 1 change, 2 close
    uint8_t instrumentId = 0;
    int64_t amount = 0; // signed units
    int32_t rate = 0; // price × 10^digits
    uint16_t range = 0; // points, 0xFFFF any price
    uint8_t takeProfitSet = 0;
    int64_t takeProfit = 0; // × 100
    uint8_t stopLossSet = 0;
    int64_t stopLoss = 0; // × 100
    uint16_t requoteCount = 0;
    double quoteTime = 0; // day number
    // Little-endian, field by field.
    QByteArray bytes() const;
};

namespace deal_data {
// A plain value: its users copy it byte for byte, and it owns nothing (the
// instrument belongs to the session).
class CDealData
{
public:
    CDealData() { InitData(); }
    void InitData();
    // The instrument, its id and its current rate and quote time; a null
    // instrument keeps the id.
    void SetInstr(CInstrument* instrument);
    // Rate and quote time from the instrument's last quote, when it has one.
    void getLastValue();
    // A new request of that id; false, with nothing changed, without an instrument.
    bool StartDeal(int32_t requestId);
    // The protocol operation of a deal kind against the open position:
    // open (4) → 0; increase (0), decrease (2), reverse (3) → 1; close (1)
    // → 2; anything else → 0.
    void setWdOperation(int kind);
    void setOperation(int32_t operation) { m_operation = operation; }
    void setRate(int32_t rate) { m_rate = rate; }
    int32_t getRate() const { return m_rate; }
    // The rate as a price; false without an instrument.
    bool getFltRate(float& out) const;
    void getProtocolData(idsInstantExec& out) const;
    QByteArray protocolBytes() const;

    CInstrument* instrument() const { return m_instrument; }
    int32_t requestId() const { return m_requestId; }
    int32_t operation() const { return m_operation; }
    uint8_t instrumentId() const { return m_instrumentId; }

    int64_t amount;
    uint16_t range;
    idsLimit takeProfit;
    idsLimit stopLoss;
    uint16_t requoteCount;
    double commission;
    uint8_t flag;
    double quoteTime;

private:
    CInstrument* m_instrument;
    int32_t m_requestId;
    int32_t m_operation;
    uint8_t m_instrumentId;
    int32_t m_rate;
};
} // namespace deal_data

static_assert(std::is_trivially_copyable<deal_data::CDealData>::value, "copied byte for byte by its users");
