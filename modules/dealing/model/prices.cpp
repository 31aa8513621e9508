/*
 * Cuts a packet body into fixed-size records; both lists go through readAll, which replaces their
 * former contents, so a body shorter than one record leaves the list empty.
 */
#include "modules/dealing/model/prices.h"

#include "modules/dealing/protocol/idspacket.h"

namespace {
template <typename Record> void readAll(const CIdsPacket& packet, std::vector<Record>& out)
{
    out.clear();
    const int n = packet.bodyLength() / Record::Size;
    dealproto::ByteReader in(packet.bodyData(), n * Record::Size);
    for (int i = 0; i < n; ++i) {
        Record r;
        r.read(in);
        out.push_back(r);
    }
}
} // namespace

void CListInstrInfo::InitPacket(const CIdsPacket& packet)
{
    readAll(packet, m_list);
}

void CListPrice::InitPacket(const CIdsPacket& packet)
{
    readAll(packet, m_list);
}
