/*
 * Keeps a session's positions, prices them on quotes and reports their changes to the owner. A
 * packet replaces the whole list: fillArray splits the records into live and dead, takes links and
 * profits over from the previous list, sums the totals and then emits the differences.
 * setInstrument gives positions their instrument pointers; until then quotes leave their profit
 * alone. After that ChangeQuote reprices the affected positions and sums again. Subscriptions
 * belong to the links of live positions: they pass on with a matching instrument id and are
 * released when the id disappears.
 */
#include "modules/dealing/model/positions.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/model/modelowner.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/protocol/idspacket.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {
// roundFloat for the few decimal counts the quote path uses, with its two
// powers of ten worked out once: the same arithmetic, so the same results,
// without two long-double pow calls per position and quote.
double roundFast(double x, int n)
{
    struct Powers
    {
        long double p[5];
        long double h[5];
        Powers()
        {
            for (int i = 0; i < 5; ++i) {
                // p[i] is 10^i and h[i] is half a unit of the i-th decimal, so h[2] is 0.005.
                p[i] = std::pow(10.0L, i);
                h[i] = 5.0L * std::pow(10.0L, -1.0L - i);
            }
        }
    };
    static const Powers powers;
    if (n < 0 || n > 4 || !std::isfinite(x))
        return roundFloat(x, n);
    const long double p = powers.p[n];
    const long double h = powers.h[n];
    // Half a unit is added away from zero and the cast then truncates: 1.256 with n = 2 gives
    // 1.261 * 100 = 126.1, then 126, then 1.26. Negative values mirror this.
    const long double shifted = (x < 0 ? (long double)x - h : (long double)x + h) * p;
    // From 2^63 on the cast to long long would be undefined, so such a value comes back unrounded.
    if (!(std::fabs(shifted) < 9223372036854775808.0L))
        return x;
    const long long whole = (long long)shifted;
    return double((long double)whole / p);
}

double round2(double v)
{
    return roundFast(v, 2);
}

const CInstrument* instrumentOf(const IModelOwner* owner, int id)
{
    const CListInstrument* list = owner ? owner->Instruments() : nullptr;
    return list ? list->getInstrumentForId(id) : nullptr;
}

// Writes at most 19 bytes of the full name and no terminator, so the caller must zero the record
// first.
void fillInstrumentHead(const CInstrument& instrument, char* head19, char* fullName)
{
    instrument.record().head19(reinterpret_cast<unsigned char*>(head19));
    const QByteArray name = instrument.fullName().toLocal8Bit().left(19);
    std::memcpy(fullName, name.constData(), static_cast<size_t>(name.size()));
}
} // namespace

CPositionNlf::CPositionNlf(const wire::Position& r)
    : instrumentId(r.instrumentId), amount(r.amount), openRate(r.openRate), digits(r.digits),
      takeProfitFlag(r.takeProfitFlag), takeProfit(r.takeProfit), stopLossFlag(r.stopLossFlag), stopLoss(r.stopLoss),
      closedByTakeProfit(r.closedByTakeProfit), closedByStopLoss(r.closedByStopLoss), commission(r.commission),
      deadNumber(r.deadNumber), closeRate(r.closeRate), closeResult(r.closeResult), closeTime(r.closeTime),
      paybackLimit(r.paybackLimit), sumValue(r.sumValue), openTime(r.openTime)
{
}

double CPositionNlf::getRate() const
{
    // openRate is a scaled number: 12345 with 4 digits is 1.2345. The minus promotes digits to
    // int, so the exponent really is negative.
    return roundFast(std::pow(10.0, -digits) * openRate, digits);
}

double CPositionNlf::getRateBySumVal() const
{
    // A positive rate needs sumValue and amount of opposite signs: -125000000 / -10000 / 10000 =
    // 1.25.
    if (amount != 0 && sumValue != 0)
        return static_cast<double>(sumValue) / -10000.0 / static_cast<double>(amount);
    return getRate();
}

float CPositionNlf::lots() const
{
    // 1500000 gives 150.0 and then 1.5 lots; a negative amount stays negative.
    return static_cast<float>(roundFloat(static_cast<double>(amount) / 10000.0, 1) / 100.0);
}

float CPositionNlf::limitMoney(int kind) const
{
    // Limits are stored in hundredths, so 12345 means 123.45; any kind but 0 reads the stop loss.
    return static_cast<float>(round2(static_cast<double>(kind == 0 ? takeProfit : stopLoss) / 100.0));
}

// Values the position at price x. When the instrument or the conversion's quote is missing, result
// is not written, so CalculatProfit keeps the last known profit.
void CPositionNlf::CalculatProfitValue(float x, float& result, int) const
{
    if (!instrument)
        return;
    const float r = static_cast<float>(getRateBySumVal());
    float points = static_cast<float>(roundFast((static_cast<double>(x) - r) * instrument->pointScale(), 2));
    const double L = roundFast(static_cast<double>(amount) / 10000.0, 1);
    // The direction is carried by points alone, as the size is used through fabs(U) below; a short
    // position gains when the price falls.
    if (L < 0)
        points = -points;
    const float U = static_cast<float>(L * 10000.0);
    double m = 0;
    if (conversion) {
        if (!conversion->lastValue().hasValue())
            return;
        // t is what one point is worth for the whole size before conversion: 4 digits and 10000
        // units give 1.
        const float t = static_cast<float>(std::pow(10.0, -conversion->digits())) * std::fabs(U);
        const double c = conversion->lastValue().candle().close;
        // The quote either multiplies or divides: with t = 1 and c = 1.25 a point is worth 1.25
        // here, but 0.8 in the other branch.
        if (conversion->usdQuote())
            m = static_cast<float>(t / (1.0 / c)) * points;
        else
            m = t / c * points;
    } else {
        const float t = static_cast<float>(std::pow(10.0, -instrument->digits())) * std::fabs(U);
        // Without a conversion the instrument's own price x does the converting, and only when
        // usdQuote() is false.
        m = instrument->usdQuote() ? static_cast<double>(t) * points : t / static_cast<double>(x) * points;
    }
    result = static_cast<float>(round2(m));
}

// Works back from a money result to the price that yields it. It starts from getRate(), while
// CalculatProfitValue starts from getRateBySumVal(). It answers -1 without an instrument and 0 for
// a cross whose conversion has no quote.
double CPositionNlf::CalculatPriceForAmmount(const CInstrument* i, float money) const
{
    if (!i)
        return -1;
    const float r = static_cast<float>(getRate());
    const float U = static_cast<float>(roundFast(static_cast<double>(amount) / 10000.0, 1) * 10000.0);
    if (!i->isCross()) {
        // With r = 1.25, U = 10000 and money = 100 the price is 1.26. U keeps its sign, so a short
        // position of that size gives 1.24.
        if (i->usdQuote())
            return r + static_cast<double>(money) / U;
        // Here the profit is itself divided by the price sought, hence the different form: U =
        // 10000, r = 120 and money = 100 give about 121.21, where 1.2121 * 10000 / 121.21 is 100
        // again.
        return static_cast<double>(U) * r / (static_cast<double>(U) - money);
    }
    if (!conversion || !conversion->lastValue().hasValue())
        return 0;
    const double c = conversion->lastValue().candle().close;
    // k turns the money into the cross's own price terms: with usdQuote() and c = 1.25, 100
    // becomes 80, which moves the price by 0.008 for 10000 units.
    const double k = conversion->usdQuote() ? 1.0 / c : c;
    return r + money * k / U;
}

void CPositionNlf::CalculatProfit(bool& changed)
{
    changed = false;
    if (!instrument || !instrument->lastValue().hasValue())
        return;
    CalculatProfitValue(instrument->lastValue().candle().close, profit);
    // For other instruments the limit price depends only on the open rate, size and money, so a
    // quote can't move it. For a cross it follows the conversion's quote.
    if (!instrument->isCross())
        return;
    const int d = instrument->digits();
    if (stopLossFlag == 1) {
        const float p = static_cast<float>(
            roundFloat(CalculatPriceForAmmount(instrument, static_cast<float>(-round2(stopLoss / 100.0))), d));
        // 0 means the conversion has no quote yet. Both sides are rounded and narrowed to float
        // alike, so an unchanged price isn't reported on every quote.
        if (p != 0 && p != static_cast<float>(roundFloat(stopLossPrice, d))) {
            stopLossPrice = p;
            changed = true;
        }
    }
    if (takeProfitFlag == 1) {
        const float p = static_cast<float>(
            roundFloat(CalculatPriceForAmmount(instrument, static_cast<float>(round2(takeProfit / 100.0))), d));
        if (p != 0 && p != static_cast<float>(roundFloat(takeProfitPrice, d))) {
            takeProfitPrice = p;
            changed = true;
        }
    }
}

void CPositionNlf::ChangeQuote(const CInstrument* changedInstrument, bool& changed)
{
    changed = false;
    if (changedInstrument &&
        (changedInstrument == instrument || changedInstrument == conversion || changedInstrument == base))
        CalculatProfit(changed);
}

bool CPositionNlf::GetSumPosition(float& value) const
{
    if (!instrument)
        return false;
    // The size is taken without its sign, so long and short positions both add to the total.
    const double W = std::fabs(roundFast(static_cast<double>(amount) / 10000.0, 1) * 10000.0);
    if (conversion) {
        if (!base || !base->lastValue().hasValue())
            return false;
        // A linked conversion means a cross, whose size is valued by the base quote: 10000 units
        // at 1.25 give 12500. Without that quote value stays unwritten.
        value = static_cast<float>(W * base->lastValue().candle().close);
        return true;
    }
    if (instrument->usdQuote()) {
        if (!instrument->lastValue().hasValue())
            return false;
        value = static_cast<float>(W * instrument->lastValue().candle().close);
        return true;
    }
    value = static_cast<float>(W);
    return true;
}

bool CPositionNlf::profitStale() const
{
    return (instrument && instrument->lastValue().isStale()) || (conversion && conversion->lastValue().isStale());
}

bool CPositionNlf::existNameposition(const QString& name) const
{
    return instrument && instrument->fullName() == name;
}

// Returns 0 when filled and 1 when not, leaving the record untouched. The instrument comes from
// the owner's list, so this works before the position is linked.
int CPositionNlf::FillDataFromInteface(const IModelOwner* owner, fxdPosition* record) const
{
    const CInstrument* i = instrumentOf(owner, instrumentId);
    if (!owner || !record || !i)
        return 1;
    std::memset(record, 0, sizeof(*record));
    fillInstrumentHead(*i, record->name, record->fullName);
    record->lots = lots();
    // The price is scaled by the instrument's digits, not by the position's own.
    const int d = i->digits();
    const float p = CreatePowCoeff(10, -d, d);
    record->openPrice = static_cast<float>(roundFloat(static_cast<double>(p) * openRate, d));
    return 0;
}

int CPositionNlf::FillDataOrderItem(const IModelOwner* owner, uint16_t kind, fxdOrder* record) const
{
    const CInstrument* i = instrumentOf(owner, instrumentId);
    if (!owner || !record || !i)
        return 1;
    std::memset(record, 0, sizeof(*record));
    // Combines instrument and kind into one number: id 7 with kind 1 gives 458753.
    record->orderNumber = static_cast<uint32_t>(kind) + 65536u * instrumentId;
    fillInstrumentHead(*i, record->name, record->fullName);
    record->lots = lots();
    const bool set = (kind == 0 ? takeProfitFlag : stopLossFlag) != 0;
    // A stop loss is stored as a positive sum but means a loss, so it is negated to find the
    // price; record->amount keeps it positive.
    const float money = set ? (kind == 0 ? limitMoney(0) : -limitMoney(1)) : 0.0f;
    record->price = static_cast<float>(CalculatPriceForAmmount(i, money));
    record->kind = static_cast<uint8_t>(kind);
    record->amount = limitMoney(kind);
    return 0;
}

int CPositionNlf::FillDataOrder(const IModelOwner* owner, fxdListOrder* list, int& index) const
{
    if (!list || !list->orders || index < 0 || index >= list->count)
        return 1;
    if (takeProfitFlag == 1) {
        FillDataOrderItem(owner, 0, &list->orders[index]);
        ++index;
    }
    // Checked again because the take profit may have used the last slot. The caller passes index
    // on from position to position to fill one list.
    if (stopLossFlag == 1 && index < list->count) {
        FillDataOrderItem(owner, 1, &list->orders[index]);
        ++index;
    }
    return 0;
}

void CListPositionNlf::InitPacket(const CIdsPacket& packet)
{
    fillArray(packet.type(), packet.bodyData(), packet.bodyLength());
}

CListPositionNlf& CListPositionNlf::operator=(const CListPositionNlf& other)
{
    // Only the live positions are copied; dead ones, owner and totals stay as they are.
    if (this != &other)
        m_live = other.m_live;
    return *this;
}

void CListPositionNlf::fillArray(int packetType, const unsigned char* data, int length)
{
    CListPositionNlf old;
    // Assigned rather than copy-constructed: the implicit copy constructor would also take the
    // dead list, owner and totals.
    old = *this;
    m_live.clear();
    m_dead.clear();
    if (data && length >= 0) {
        for (const wire::Position& record : wire::ReadPositions(data, length, packetType)) {
            CPositionNlf position(record);
            (position.isLive() ? m_live : m_dead).push_back(position);
        }
    }
    // Must come before the sums and the events: the totals need the carried profits and links, and
    // the order prices of a cross need its conversion.
    UpdateFromExList(old);
    SummLot();
    // The list itself is always replaced; only the events depend on the owner's state.
    if (m_owner && m_owner->IsInitialisedOnce() && m_owner->GetStateIds() == 2)
        EmitEventToInterface(old, m_dead);
}

void CListPositionNlf::UpdateFromExList(CListPositionNlf& old)
{
    for (CPositionNlf& o : old.m_live) {
        auto it = std::find_if(m_live.begin(), m_live.end(),
                               [&](const CPositionNlf& n) { return n.instrumentId == o.instrumentId; });
        if (it == m_live.end()) {
            // The instrument has no live position any more, so the subscriptions its links held
            // are given back.
            UnSubscribeForPos(o);
            continue;
        }
        // The subscriptions move along with the links, so they are neither taken again nor
        // released. The limit prices are not carried and start at 0, so the next priced quote of a
        // cross counts as a change for each set limit.
        it->instrument = o.instrument;
        it->conversion = o.conversion;
        it->base = o.base;
        it->carriedWord = o.carriedWord;
        it->profit = o.profit;
    }
}

void CListPositionNlf::SummLot()
{
    profitTotal = lotTotal = spareTotal = valueTotal = 0;
    for (const CPositionNlf& p : m_live) {
        // Absolute lots are summed, so a long and a short position of 1.5 lots each make 3, not 0.
        lotTotal += std::fabs(static_cast<float>(roundFloat(static_cast<double>(p.amount) / 10000.0, 1)) * 0.01f);
        profitTotal += p.profit;
        float value = 0;
        if (p.GetSumPosition(value))
            valueTotal += value;
    }
}

bool CListPositionNlf::profitStale() const
{
    return std::any_of(m_live.begin(), m_live.end(), [](const CPositionNlf& p) { return p.profitStale(); });
}

void CListPositionNlf::ChangeQuote(const CInstrument* instrument)
{
    carriedTotal = 0;
    // lotTotal is left out because a quote can't change it. The other totals are rebuilt over all
    // live positions, including those this quote doesn't touch.
    profitTotal = spareTotal = valueTotal = 0;
    for (CPositionNlf& p : m_live) {
        bool changed = false;
        p.ChangeQuote(instrument, changed);
        carriedTotal += p.carriedWord;
        profitTotal += p.profit;
        float value = 0;
        if (p.GetSumPosition(value))
            valueTotal += value;
        if (changed) {
            if (p.takeProfitFlag == 1)
                emitOrder(p, 0, FXD_CHANGE_ORDER);
            if (p.stopLossFlag == 1)
                emitOrder(p, 1, FXD_CHANGE_ORDER);
        }
    }
}

void CListPositionNlf::ConnectPosInstrumrnt(const CListInstrument& instruments, CPositionNlf& position, bool subscribe)
{
    const CInstrument* instrument = instruments.getInstrumentForId(position.instrumentId);
    // Thrown before any link is changed; setInstrument catches it for each position.
    if (!instrument)
        throw IdsException("Instrument not found in <CListPositionNlf::ConnectPosInstrumrnt>");
    position.instrument = instrument;
    // A cross needs two more quotes: the conversion, found by the second name, for the profit, and
    // the base, found by the first, for the position's value. The base is only looked up when the
    // conversion exists.
    if (instrument->isCross()) {
        QString first;
        QString second;
        instrument->GetFullTwoName(first, second);
        position.conversion = instruments.getInstrumentForName(second.toLocal8Bit().constData(), false);
        if (position.conversion)
            position.base = instruments.getInstrumentForName(first.toLocal8Bit().constData(), false);
    }
    if (subscribe)
        SubscribeForPos(position);
}

void CListPositionNlf::setInstrument(const CListInstrument& instruments)
{
    for (CPositionNlf& p : m_live) {
        try {
            ConnectPosInstrumrnt(instruments, p, true);
        } catch (const IdsException& e) {
            dealproto::LogMessage(QString::fromLatin1(e.what()), 0);
        }
    }
    for (CPositionNlf& p : m_dead) {
        try {
            // Dead positions are linked without subscribing, since UpdateFromExList releases
            // subscriptions only for live ones.
            ConnectPosInstrumrnt(instruments, p, false);
        } catch (const IdsException& e) {
            dealproto::LogMessage(QString::fromLatin1(e.what()), 0);
        }
    }
}

void CListPositionNlf::SubscribeForPos(CPositionNlf& p)
{
    // Must name the same three links as UnSubscribeForPos, or subscriptions would no longer
    // balance.
    for (const CInstrument* i : {p.instrument, p.conversion, p.base})
        if (i)
            const_cast<CInstrument*>(i)->lastValue().SubscribeInstrument();
}

void CListPositionNlf::UnSubscribeForPos(CPositionNlf& p)
{
    for (const CInstrument* i : {p.instrument, p.conversion, p.base})
        if (i)
            const_cast<CInstrument*>(i)->lastValue().UnSubscribeInstrument(false);
}

void CListPositionNlf::sortForTime()
{
    std::sort(m_live.begin(), m_live.end(),
              [](const CPositionNlf& a, const CPositionNlf& b) { return a.isLessTime(b); });
}

void CListPositionNlf::sortForTime(uint8_t instrumentId)
{
    auto first = std::find_if(m_live.begin(), m_live.end(),
                              [&](const CPositionNlf& p) { return p.instrumentId == instrumentId; });
    if (first == m_live.end()) {
        sortForTime();
        return;
    }
    const double saved = first->openTime;
    // The largest possible time makes the chosen instrument's position sort to the end.
    first->openTime = DBL_MAX;
    sortForTime();
    // Sorting moves the elements, so first may now refer to another position and the lookup is
    // repeated before the time is restored.
    auto again = std::find_if(m_live.begin(), m_live.end(),
                              [&](const CPositionNlf& p) { return p.instrumentId == instrumentId; });
    again->openTime = saved;
}

void CListPositionNlf::sortPos()
{
    std::sort(m_live.begin(), m_live.end(), [](const CPositionNlf& a, const CPositionNlf& b) {
        return a.instrument && b.instrument && *b.instrument > *a.instrument;
    });
}

void CListPositionNlf::emitPosition(const CPositionNlf& position, int code)
{
    if (!m_owner)
        return;
    fxdPosition record;
    // Zeroed here as well, because FillDataFromInteface returns without touching the record when
    // the instrument isn't listed.
    std::memset(&record, 0, sizeof(record));
    position.FillDataFromInteface(m_owner, &record);
    m_owner->EmitEventPosition(&record, code);
}

void CListPositionNlf::emitOrder(const CPositionNlf& position, int kind, int code)
{
    if (!m_owner)
        return;
    fxdOrder record;
    std::memset(&record, 0, sizeof(record));
    position.FillDataOrderItem(m_owner, static_cast<uint16_t>(kind), &record);
    m_owner->EmitEventOrder(&record, code);
}

void CListPositionNlf::SendEventAboutOrders(int kind, const CPositionNlf& old, const CPositionNlf& now, bool force)
{
    // Whole hundredths compared as they are match the cents rounded.
    const int64_t o = kind == 0 ? old.takeProfit : old.stopLoss;
    const int64_t n = kind == 0 ? now.takeProfit : now.stopLoss;
    if (o == n && !force)
        return;
    // Zero stands for no limit: 0 to 500 adds, 500 to 0 deletes and 500 to 700 changes. A deletion
    // is built from the old position, the one that still holds the limit.
    if (o == 0)
        emitOrder(now, kind, FXD_ADD_ORDER);
    else if (n == 0)
        emitOrder(old, kind, FXD_DEL_ORDER);
    else
        emitOrder(now, kind, FXD_CHANGE_ORDER);
}

// Pairs old and new live positions by instrument id, then reports in three passes: changes,
// removals, additions.
void CListPositionNlf::EmitEventToInterface(const CListPositionNlf& oldList, const std::vector<CPositionNlf>&)
{
    const std::vector<CPositionNlf>& olds = oldList.m_live;
    std::vector<char> oldMatched(olds.size(), 0);
    std::vector<char> newMatched(m_live.size(), 0);
    for (size_t i = 0; i < olds.size(); ++i) {
        const CPositionNlf& o = olds[i];
        size_t j = 0;
        // Skipping matched entries pairs each new position at most once, even if an id occurs
        // twice.
        while (j < m_live.size() && (newMatched[j] || m_live[j].instrumentId != o.instrumentId))
            ++j;
        if (j == m_live.size())
            continue;
        const CPositionNlf& n = m_live[j];
        bool sent[2] = {false, false};
        // Equal raw values round equally; only differing ones pay for the rounding.
        const bool sameLots = n.amount == o.amount ||
            roundFloat(static_cast<double>(n.amount) / 10000.0, 1) ==
                roundFloat(static_cast<double>(o.amount) / 10000.0, 1);
        const bool sameRate = (n.openRate == o.openRate && n.digits == o.digits) || n.getRate() == o.getRate();
        const bool same = sameLots && sameRate;
        if (!same) {
            emitPosition(n, FXD_CHANGE_POSITION);
            if (n.takeProfitFlag == 1 || o.takeProfitFlag == 1) {
                // Forced even for an equal limit, because the order's price and lots depend on the
                // position's rate and size.
                SendEventAboutOrders(0, o, n, true);
                sent[0] = true;
            }
            if (n.stopLossFlag == 1 || o.stopLossFlag == 1) {
                SendEventAboutOrders(1, o, n, true);
                sent[1] = true;
            }
        }
        for (int kind = 0; kind < 2; ++kind) {
            // Already reported by the forced call above; a second event would repeat it.
            if (sent[kind])
                continue;
            const int64_t a = kind == 0 ? o.takeProfit : o.stopLoss;
            const int64_t b = kind == 0 ? n.takeProfit : n.stopLoss;
            // Whole hundredths round to the same cents exactly when they are equal.
            if (a != b)
                SendEventAboutOrders(kind, o, n, false);
        }
        oldMatched[i] = 1;
        newMatched[j] = 1;
    }
    for (size_t i = 0; i < olds.size(); ++i) {
        if (oldMatched[i])
            continue;
        // Orders are deleted before their position, and below they are added after it, so a
        // listener never holds an order without its position.
        if (olds[i].takeProfitFlag == 1)
            emitOrder(olds[i], 0, FXD_DEL_ORDER);
        if (olds[i].stopLossFlag == 1)
            emitOrder(olds[i], 1, FXD_DEL_ORDER);
        emitPosition(olds[i], FXD_DEL_POSITION);
    }
    for (size_t j = 0; j < m_live.size(); ++j) {
        if (newMatched[j])
            continue;
        emitPosition(m_live[j], FXD_ADD_POSITION);
        if (m_live[j].takeProfitFlag == 1)
            emitOrder(m_live[j], 0, FXD_ADD_ORDER);
        if (m_live[j].stopLossFlag == 1)
            emitOrder(m_live[j], 1, FXD_ADD_ORDER);
    }
}
