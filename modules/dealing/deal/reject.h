// The server's refusals: the plain form (44, 160, 165-167), the
// not-working-time text (106) and the instant-execution form (194).
#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <vector>

class CIdsPacket;

struct CReject
{
    uint8_t kind = 0;
    uint16_t code = 0; // 3: the session must stop
    QString text;
    int32_t requestId = 0;
    // The code of an instant reject as the dealer writes it (a signed 32-bit
    // value at offset 4); the 16-bit code above carries its low half.
    int32_t instantCode = 0;
};
Q_DECLARE_METATYPE(CReject)

class CListReject
{
public:
    enum { PlainHead = 3, InstantHead = 10 };
    CListReject() { m_list.reserve(2); }
    explicit CListReject(const CIdsPacket& packet);

    void InitPacket(const CIdsPacket& packet);
    void InitPacket(const CIdsPacket& packet, uint8_t kind, uint16_t code);
    void InitPacketInstant(const CIdsPacket& packet);
    void fillArray(const unsigned char* body, int size);
    void fillArrayErrStr(const unsigned char* body, int size, uint8_t kind, uint16_t code);
    void fillArrayInstant(const unsigned char* body, int size);

    bool getStringReject(QString& out) const;
    bool GetTopReject(CReject& out) const;
    void add(const CReject& reject) { m_list.push_back(reject); }
    void clear() { m_list.clear(); }
    bool isEmpty() const { return m_list.empty(); }
    int count() const { return int(m_list.size()); }
    const CReject& operator[](int i) const { return m_list[size_t(i)]; }

private:
    std::vector<CReject> m_list;
};
