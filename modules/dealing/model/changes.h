// The server's confirmations of one position or limit-order change (148,
// 149, 178, 179, 180, 191): the session keeps one list for position changes
// and one for order changes and hands their first entry to the deal dialogs.
#pragma once

#include "modules/dealing/protocol/wire.h"

#include <vector>

class CIdsPacket;
class IModelOwner;

class CChangePosNlf
{
public:
    CChangePosNlf() = default;
    CChangePosNlf(const wire::Change& change, int packetType, const IModelOwner* session);

    // Price digits of the change's instrument in its session's list; 0
    // without session or when the instrument is not listed (the confirmation
    // pages ask in their constructors, before any list may exist).
    int getPrecision() const;

    int32_t confirmState = 1; // set to 0 by whoever takes the confirmation
    int32_t longForm = 0; // 1 for 180 and 191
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
    int32_t instantMarker = 0;
    const IModelOwner* session = nullptr;
};

class CListChangePosNlf
{
public:
    explicit CListChangePosNlf(const IModelOwner* session);
    CListChangePosNlf(const IModelOwner* session, const CIdsPacket& packet);

    void InitPacket(const CIdsPacket& packet); // 148, 149
    void InitPacketEx(const CIdsPacket& packet); // 178, 179
    void InitPacketExComm(const CIdsPacket& packet); // 180
    void InitPacketInstant(const CIdsPacket& packet); // 191
    void fillArray(const unsigned char* data, int length) { fill(wire::clPos, data, length); }
    void fillArrayEx(const unsigned char* data, int length) { fill(wire::clPosEx, data, length); }
    void fillArrayExComm(const unsigned char* data, int length) { fill(wire::clPosExComm, data, length); }
    void fillArrayInstant(const unsigned char* data, int length) { fill(wire::clInstant, data, length); }
    void freeData() { m_list.clear(); }

    int count() const { return static_cast<int>(m_list.size()); }
    const CChangePosNlf& operator[](int i) const { return m_list[static_cast<size_t>(i)]; }
    CChangePosNlf& operator[](int i) { return m_list[static_cast<size_t>(i)]; }

private:
    void fill(int packetType, const unsigned char* data, int length);

    const IModelOwner* m_session;
    std::vector<CChangePosNlf> m_list;
};
