/*
 * Decodes the body of a position-change packet into a list of change records. Each InitPacket
 * variant passes the body to the fill method for its packet form, and fill cuts it into fixed-size
 * records by packet type. The records keep a pointer to the model owner, through which they later
 * find their instrument's precision.
 */
#include "modules/dealing/model/changes.h"

#include "modules/dealing/model/instrument.h"
#include "modules/dealing/model/modelowner.h"
#include "modules/dealing/protocol/idspacket.h"

// The packet type decides the form: clPosExComm sets longForm alone, clInstant sets longForm and
// instantMarker, other types set neither. sumValue is taken for clInstant only and is 0 otherwise.
// The owner is not owned and must outlive the record.
CChangePosNlf::CChangePosNlf(const wire::Change& c, int packetType, const IModelOwner* owner)
    : longForm(packetType == wire::clPosExComm || packetType == wire::clInstant ? 1 : 0), instrumentId(c.instrumentId),
      amount(c.amount), rate(c.rate), takeProfitFlag(c.takeProfitFlag), takeProfit(c.takeProfit),
      stopLossFlag(c.stopLossFlag), stopLoss(c.stopLoss), commission(c.commission), commissionKind(c.commissionKind),
      timeValue(c.timeValue), commissionPayback(c.commissionPayback), result(c.result), operation(c.operation),
      requestId(c.requestId), sumValue(packetType == wire::clInstant ? c.sumValue : 0),
      instantMarker(packetType == wire::clInstant ? 1 : 0), session(owner)
{
}

// Looks the instrument up on each call, so it follows the owner's current list. An unknown
// instrument gives 0, the same as one without decimals.
int CChangePosNlf::getPrecision() const
{
    if (!session)
        return 0;
    const CListInstrument* instruments = session->Instruments();
    if (!instruments)
        return 0;
    const CInstrument* instrument = instruments->getInstrumentForId(instrumentId);
    return instrument ? instrument->digits() : 0;
}

CListChangePosNlf::CListChangePosNlf(const IModelOwner* session) : m_session(session)
{
    m_list.reserve(2);
}

CListChangePosNlf::CListChangePosNlf(const IModelOwner* session, const CIdsPacket& packet) : m_session(session)
{
    m_list.reserve(2);
    InitPacket(packet);
}

void CListChangePosNlf::InitPacket(const CIdsPacket& packet)
{
    fillArray(packet.bodyData(), packet.bodyLength());
}

void CListChangePosNlf::InitPacketEx(const CIdsPacket& packet)
{
    fillArrayEx(packet.bodyData(), packet.bodyLength());
}

void CListChangePosNlf::InitPacketExComm(const CIdsPacket& packet)
{
    fillArrayExComm(packet.bodyData(), packet.bodyLength());
}

void CListChangePosNlf::InitPacketInstant(const CIdsPacket& packet)
{
    fillArrayInstant(packet.bodyData(), packet.bodyLength());
}

// Replaces the list's contents; a null or empty body, or a type without a record size, leaves it
// empty.
void CListChangePosNlf::fill(int packetType, const unsigned char* data, int length)
{
    m_list.clear();
    const int size = wire::ChangeRecordSize(packetType);
    if (!data || length <= 0 || size <= 0)
        return;
    // Whole records only; a remainder is ignored.
    const int n = length / size;
    // With 40-byte records, a 100-byte body gives n = 2 and a reader limited to 80 bytes. All
    // records share this reader, so each one starts where the previous read ended.
    dealproto::ByteReader in(data, n * size);
    for (int i = 0; i < n; ++i) {
        wire::Change change;
        wire::ReadChange(in, packetType, change);
        m_list.emplace_back(change, packetType, m_session);
    }
}
