// Instrument information (96) and price offers (151) as the server sends
// them: whole records of the body, the remainder ignored.
#pragma once

#include "modules/dealing/protocol/wire.h"

#include <QMetaType>

#include <vector>

class CIdsPacket;

using CPrice = wire::Price;
Q_DECLARE_METATYPE(CPrice)

class CListInstrInfo
{
public:
    void InitPacket(const CIdsPacket& packet);
    void clearData() { m_list.clear(); }
    int count() const { return int(m_list.size()); }
    const wire::InstrInfo& operator[](int i) const { return m_list[size_t(i)]; }

private:
    std::vector<wire::InstrInfo> m_list;
};

class CListPrice
{
public:
    void InitPacket(const CIdsPacket& packet);
    void clearData() { m_list.clear(); }
    int count() const { return int(m_list.size()); }
    const CPrice& operator[](int i) const { return m_list[size_t(i)]; }

private:
    std::vector<CPrice> m_list;
};
