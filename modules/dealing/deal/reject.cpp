/*
 * Decodes a refusal from a packet body into a list that each decoder clears first and then fills
 * with at most one record. The InitPacket calls and the constructor only hand the body and its
 * length to a fillArray method. A body that is absent or too short leaves the list empty, and both
 * getters then return false without touching their output, so callers must check the result.
 */
#include "modules/dealing/deal/reject.h"

#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/protocol/idspacket.h"

#include <algorithm>

namespace {
// UTF-16 units of [offset, offset + bytes), up to the first zero unit; an odd
// last byte is dropped.
QString unitsOf(const unsigned char* body, int offset, int bytes)
{
    QString text;
    // Five bytes give the units at 0 and 2 and drop the fifth; a count of zero or one gives an
    // empty text.
    for (int i = 0; i + 1 < bytes; i += 2) {
        const ushort unit = ushort(body[offset + i] | (body[offset + i + 1] << 8));
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}
} // namespace

CListReject::CListReject(const CIdsPacket& packet)
{
    m_list.reserve(2);
    InitPacket(packet);
}

void CListReject::InitPacket(const CIdsPacket& packet)
{
    fillArray(packet.bodyData(), packet.bodyLength());
}

void CListReject::InitPacket(const CIdsPacket& packet, uint8_t kind, uint16_t code)
{
    fillArrayErrStr(packet.bodyData(), packet.bodyLength(), kind, code);
}

void CListReject::InitPacketInstant(const CIdsPacket& packet)
{
    fillArrayInstant(packet.bodyData(), packet.bodyLength());
}

void CListReject::fillArray(const unsigned char* body, int size)
{
    m_list.clear();
    if (!body || size < PlainHead)
        return;
    CReject r;
    dealproto::ByteReader in(body, size);
    r.kind = in.u8();
    r.code = in.u16();
    // A body of exactly three bytes still gives a record, with an empty text.
    r.text = unitsOf(body, PlainHead, size - PlainHead);
    m_list.push_back(r);
}

void CListReject::fillArrayErrStr(const unsigned char* body, int size, uint8_t kind, uint16_t code)
{
    m_list.clear();
    if (!body || size <= 0)
        return;
    CReject r;
    r.kind = kind;
    r.code = code;
    r.text = unitsOf(body, 0, size);
    m_list.push_back(r);
}

void CListReject::fillArrayInstant(const unsigned char* body, int size)
{
    m_list.clear();
    if (!body || size <= 0)
        return;
    // The fixed head is 4 + 4 + 2 bytes: request id, code and text length.
    if (size < InstantHead) {
        dealproto::LogMessage(QStringLiteral("Short instant reject ignored in <CListReject::fillArrayInstant>"));
        return;
    }
    dealproto::ByteReader in(body, size);
    CReject r;
    r.requestId = in.i32();
    // The dealer states its code at offset 4; reading it out of the request
    // id's bytes would turn request ids 768 to 1023 into code 3.
    r.instantCode = in.i32();
    r.kind = 0;
    r.code = uint16_t(r.instantCode);
    const int length = in.u16();
    // The stated length counts bytes and is capped by what the body holds: a length of 50 in a
    // 30-byte body reads 20.
    r.text = unitsOf(body, InstantHead, std::min(length, size - InstantHead));
    m_list.push_back(r);
}

bool CListReject::getStringReject(QString& out) const
{
    if (m_list.empty())
        return false;
    out = m_list.front().text;
    return true;
}

bool CListReject::GetTopReject(CReject& out) const
{
    if (m_list.empty())
        return false;
    out = m_list.front();
    return true;
}
