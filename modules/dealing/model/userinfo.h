// What the server says about the account besides positions and prices: the
// user information (5, 201, 213), a special client state (170), the client's
// texts of a statement (202) and the deal type with its price range (185/186).
#pragma once

#include <QString>

#include <cstdint>

class CIdsPacket;

class CUserInfoEx
{
public:
    enum { SimpleSize = 70, ExtendedFixed = 79, StepFixed = 70 };
    CUserInfoEx() { Init(); }
    void Init();
    // Each answers false, changing nothing, for a body shorter than its fixed
    // part; a packet without body leaves the record as Init made it.
    bool InitSimplePacket(const CIdsPacket& packet);
    bool InitExtendedPacket(const CIdsPacket& packet);
    bool InitUserInfoWithStep(const CIdsPacket& packet);
    bool haveComptition() const { return accountKind == 4 || accountKind == 24; }

    QString name;
    int64_t minimumAmount;
    int64_t maximumAmount;
    int64_t amountStep;
    double balance;
    double commission;
    double commission2; // sent, not read here
    int32_t leverageDivisor;
    double minimumLimitDistance;
    int32_t gameAccount;
    int32_t serviceKind;
    uint8_t accountKind;
    uint8_t secondKind;
    int64_t extraAmount1;
    int64_t extraAmount2;
};

namespace userStateInfo {
class CUserStateInfo
{
public:
    enum { FixedSize = 9 };
    // Keeps the previous contents for an empty or short body (false).
    bool InitPacket(const CIdsPacket& packet);
    bool fillArray(const unsigned char* data, int size);
    void InitData() { text.clear(); }

    uint16_t word1 = 0;
    int32_t word2 = 0;
    uint8_t state = 0; // 1 password must change, 2 account blocked
    uint16_t textFlag = 0;
    QString text;
};
} // namespace userStateInfo

namespace fio {
class CFioReport
{
public:
    void InitData();
    // Packet 202 after its report id; each length is an unsigned byte. A text
    // that runs past the body ends the packet: false and nothing kept.
    bool InitPacket(const CIdsPacket& packet);

    QString first, second, third, fourth;
};
} // namespace fio

namespace market_ranges {
struct idsChangeTypeDeal
{
    int32_t processId;
    uint16_t dealType;
    int16_t marketRange;
};

class CMarketRanges
{
public:
    enum { Size = 12 };
    CMarketRanges() { InitData(); }
    void InitData();
    // Whole 12 bytes or nothing (false for a shorter body).
    bool InitPacket(const CIdsPacket& packet);
    void fillProtocolData(idsChangeTypeDeal& out, int processId) const;
    // The 8 bytes of packet 186.
    void writeProtocolData(unsigned char out[8], int processId) const;
    bool operator==(const CMarketRanges& o) const
    {
        return processId == o.processId && dealType == o.dealType && marketRange == o.marketRange &&
            minimumRange == o.minimumRange && maximumRange == o.maximumRange;
    }

    int32_t processId; // the last switch the dealer answered
    uint16_t dealType; // 0 request quote, 1 instant execution
    int16_t marketRange; // -1 any price
    uint16_t minimumRange;
    uint16_t maximumRange;
};
} // namespace market_ranges

// UTF-16 text of a body: from offset, up to a zero unit or the end (whole units only).
QString Utf16UpToZero(const unsigned char* data, int length, int offset);
