// Open and force-closed positions of a session as the position-list packets
// give them, re-priced on quotes, and the events other modules hear when a
// position or one of its two limit orders appears, changes or goes.
#pragma once

#include "modkit/records/dealingrecords.h"
#include "modules/dealing/protocol/wire.h"

#include <vector>

class CIdsPacket;
class CInstrument;
class CListInstrument;
class IModelOwner;

class CPositionNlf
{
public:
    CPositionNlf() = default;
    explicit CPositionNlf(const wire::Position& record);

    int getInstrId() const { return instrumentId; }
    double getRate() const;
    double getRateBySumVal() const;
    float lots() const; // roundFloat(amount / 10000, 1) / 100 with its sign
    bool isLive() const { return deadNumber == 0; }

    void CalculatProfitValue(float price, float& result, int unused = 0) const;
    double CalculatPriceForAmmount(const CInstrument* instrument, float money) const;
    void CalculatProfit(bool& changed);
    void ChangeQuote(const CInstrument* instrument, bool& changed);
    bool GetSumPosition(float& value) const;
    // The profit comes from a price that is not live: the instrument's, or
    // its conversion's, feed was lost after their last quote.
    bool profitStale() const;
    bool existNameposition(const QString& name) const;
    bool isLessTime(const CPositionNlf& other) const { return openTime < other.openTime; }

    int FillDataFromInteface(const IModelOwner* owner, fxdPosition* record) const;
    int FillDataOrderItem(const IModelOwner* owner, uint16_t kind, fxdOrder* record) const;
    int FillDataOrder(const IModelOwner* owner, fxdListOrder* list, int& index) const;

    uint8_t instrumentId = 0;
    int64_t amount = 0;
    double openRate = 0;
    uint8_t digits = 0;
    uint8_t takeProfitFlag = 0;
    int64_t takeProfit = 0;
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
    const CInstrument* instrument = nullptr;
    const CInstrument* conversion = nullptr;
    const CInstrument* base = nullptr;
    int32_t carriedWord = 0;
    float profit = 0;
    float takeProfitPrice = 0;
    float stopLossPrice = 0;

private:
    float limitMoney(int kind) const; // the limit of that kind in the account currency
};

class CListPositionNlf
{
public:
    CListPositionNlf() = default;
    void setOwner(IModelOwner* owner) { m_owner = owner; }

    // Packets 150, 173, 183, 196, 209.
    void InitPacket(const CIdsPacket& packet);
    void fillArray(int packetType, const unsigned char* data, int length);
    // Replaces the live positions by copies of the other list's.
    CListPositionNlf& operator=(const CListPositionNlf& other);

    void UpdateFromExList(CListPositionNlf& old);
    void SummLot();
    void ChangeQuote(const CInstrument* instrument);
    // Some live position's profit, and so the total, is not live.
    bool profitStale() const;
    // Links every position; one whose instrument is not listed is logged
    // and skipped, the others are still linked.
    void setInstrument(const CListInstrument& instruments);
    void ConnectPosInstrumrnt(const CListInstrument& instruments, CPositionNlf& position, bool subscribe);
    static void SubscribeForPos(CPositionNlf& position);
    static void UnSubscribeForPos(CPositionNlf& position);
    void sortForTime();
    void sortForTime(uint8_t instrumentId);
    void sortPos();

    void EmitEventToInterface(const CListPositionNlf& old, const std::vector<CPositionNlf>& dead);
    void SendEventAboutOrders(int kind, const CPositionNlf& old, const CPositionNlf& now, bool force);

    std::vector<CPositionNlf>& live() { return m_live; }
    const std::vector<CPositionNlf>& live() const { return m_live; }
    const std::vector<CPositionNlf>& dead() const { return m_dead; }
    // Once the window has shown and acknowledged them: a later list that
    // completes nothing new must not report them again.
    void clearDead() { m_dead.clear(); }
    int32_t carriedTotal = 0;
    float profitTotal = 0;
    float lotTotal = 0;
    float spareTotal = 0;
    float valueTotal = 0;

private:
    void emitPosition(const CPositionNlf& position, int code);
    void emitOrder(const CPositionNlf& position, int kind, int code);

    std::vector<CPositionNlf> m_live;
    std::vector<CPositionNlf> m_dead;
    IModelOwner* m_owner = nullptr;
};
