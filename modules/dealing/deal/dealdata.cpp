/*
 * Keeps the values of one deal request and turns them into packet bytes. SetInstr supplies the
 * instrument with its rate and quote time, StartDeal gives the request its id, and protocolBytes
 * copies the result into the wire record and serialises it. StartDeal clears the operation,
 * amount, range, limits and requote count, so these are to be filled in after it; rate and quote
 * time survive it.
 */
#include "modules/dealing/deal/dealdata.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/session/idsobject.h"

#include <climits>
#include <cmath>
#include <vector>

// Writing field by field keeps the compiler's padding out of the packet, and the order of the
// calls is the wire format. The widths add up to the declared size: 4+1+1+8+4+2+1+8+1+8+2+8 = 48.
QByteArray idsInstantExec::bytes() const
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.i32(requestId);
    w.u8(operation);
    w.u8(instrumentId);
    w.i64(amount);
    w.i32(rate);
    w.u16(range);
    w.u8(takeProfitSet);
    w.i64(takeProfit);
    w.u8(stopLossSet);
    w.i64(stopLoss);
    w.u16(requoteCount);
    w.f64(quoteTime);
    return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
}

namespace deal_data {
void CDealData::InitData()
{
    m_instrument = nullptr;
    m_requestId = 0;
    m_operation = 0;
    m_instrumentId = 0;
    amount = 0;
    m_rate = 0;
    range = 0;
    takeProfit.set = 0;
    takeProfit.value = 0;
    stopLoss.set = 0;
    stopLoss.value = 0;
    requoteCount = 0;
    commission = 0;
    flag = 0;
    quoteTime = 0;
}

void CDealData::SetInstr(CInstrument* instrument)
{
    m_instrument = instrument;
    if (instrument)
        m_instrumentId = uint8_t(instrument->id());
    getLastValue();
}

void CDealData::getLastValue()
{
    // Without an instrument or a quote, the earlier rate and quote time stay in place.
    if (!m_instrument || !m_instrument->lastValue().hasValue())
        return;
    const int digits = m_instrument->digits();
    const fxtrCandle& quote = m_instrument->lastValue().candle();
    // The price is rounded to the instrument's digits first, and the product again to remove what
    // the binary multiplication leaves over: 1.23456 with 4 digits becomes 1.2346, then 12346.
    const double scaled = roundFloat(std::pow(10.0, digits) * roundFloat(quote.close, digits), 0);
    // A quote past the 32-bit range stops at its end rather than wrapping.
    m_rate = scaled >= 2147483647.0 ? INT32_MAX : scaled <= -2147483648.0 ? INT32_MIN : int32_t(scaled);
    quoteTime = UnixToDateTime(quote.time);
}

bool CDealData::StartDeal(int32_t requestId)
{
    if (!m_instrument)
        return false;
    m_operation = 0;
    m_requestId = requestId;
    m_instrumentId = uint8_t(m_instrument->id());
    amount = 0;
    range = 0;
    takeProfit.set = 0;
    takeProfit.value = 0;
    stopLoss.set = 0;
    stopLoss.value = 0;
    requoteCount = 0;
    return true;
}

void CDealData::setWdOperation(int kind)
{
    m_operation = getProtocolOperation(kind);
}

bool CDealData::getFltRate(float& out) const
{
    // On false, out is left untouched.
    if (!m_instrument)
        return false;
    out = float(double(m_rate) / std::pow(10.0, m_instrument->digits()));
    return true;
}

void CDealData::getProtocolData(idsInstantExec& out) const
{
    out.requestId = m_requestId;
    // The wire has one byte for the operation, so only the low eight bits go out.
    out.operation = uint8_t(m_operation & 0xFF);
    out.instrumentId = m_instrumentId;
    out.amount = amount;
    out.rate = m_rate;
    out.range = range;
    out.takeProfitSet = takeProfit.set;
    out.takeProfit = takeProfit.value;
    out.stopLossSet = stopLoss.set;
    out.stopLoss = stopLoss.value;
    out.requoteCount = requoteCount;
    out.quoteTime = quoteTime;
}

QByteArray CDealData::protocolBytes() const
{
    idsInstantExec body;
    getProtocolData(body);
    return body.bytes();
}
} // namespace deal_data
