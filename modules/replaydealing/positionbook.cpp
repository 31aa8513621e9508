/*
 * Keeps a client's positions, values them from quotes and books what closing them yields. Quotes
 * update the profit of each live position; deals open, average or close one, while limits and the
 * margin call turn positions dead and pass their result to the account and its history. A dead
 * position stays in the list under a nonzero number until DeleteDeadPosition() removes it, whereas
 * DeletePosition() erases a live one at once. Totals are rebuilt from the live positions, not
 * adjusted step by step. Rates are held in points, limits in hundredths of money, and a negative
 * amount is a sale.
 */
#include "modules/replaydealing/positionbook.h"

#include "modkit/text/helpers.h"
#include "modules/replaydealing/dealerexceptions.h"
#include "modules/replaydealing/instruments.h"
#include "modules/replaydealing/reports.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gmdealer {

namespace {
constexpr float kEpsilon = 1.1920929e-7f;

double power10(int digits)
{
    return std::pow(10.0, digits);
}

// Truncated toward zero like the integer division of an amount.
int64_t tenthsOfLot(int64_t amount)
{
    // 15999 gives 15 and -15999 gives -15, so both sides are charged alike and less than 1000 is
    // charged nothing.
    return amount / 1000;
}

double commissionOf(int64_t amount, float defCommission)
{
    // The charge is positive for a sale too: -25999 at 0.5 costs 25 * 0.5 = 12.5.
    return std::fabs(double(tenthsOfLot(amount)) * double(defCommission));
}

// A limit from a money amount of a deal record: -1 and 0 mean "none".
void limitFromMoney(double value, uint8_t& flag, int64_t& hundredths)
{
    // Zero and -1 both clear the flag, but -1 is kept as -100 so that FillPositionQNAddEx() can
    // send the same -1 back. A real limit of 500.25 becomes flag 1 and 50025. The test for a
    // finite value comes first, so a damaged figure ends as no limit.
    if (!std::isfinite(value) || zeroWithTolerance(float(value))) {
        flag = 0;
        hundredths = 0;
    } else if (minusOneWithTolerance(float(value))) {
        flag = 0;
        hundredths = -100;
    } else {
        flag = 1;
        hundredths = DecimalToINT64(roundFloat(value * 100.0, 0));
    }
}

// An amount from the wire, kept where sums and doublings of two amounts
// still fit: far beyond any margin, so such a deal is refused, not wrapped.
int64_t boundedAmount(int64_t amount)
{
    return std::max(-kLargestAmount, std::min(kLargestAmount, amount));
}

double money(uint8_t flag, int64_t hundredths)
{
    // The flag decides, not the amount: an unset limit stored as -100 is reported as 0, not as -1.
    return flag ? double(hundredths) / 100.0 : 0.0;
}

// Not above its profit mark: nothing gained since the last decrease.
bool notAboveMark(float profit, double mark)
{
    // Decreases, reversals and closes use this to decide whether commission is paid back. Equality
    // counts as not above: with a mark of 50, a profit of 50 still earns the payback and 51 does
    // not.
    return (zeroWithTolerance(profit) && zeroWithTolerance(float(mark))) || double(profit) <= mark;
}
} // namespace

bool equalWithTolerance(float a, float b)
{
    // The tolerance grows with the larger value: around 1000 it is about 0.00012, around 1 about
    // 0.00000012.
    return std::fabs(a - b) <= kEpsilon * std::max(std::fabs(a), std::fabs(b));
}

bool zeroWithTolerance(float a)
{
    // The tolerance scales with the value itself, so even a small figure such as 0.01 counts as
    // nonzero.
    return std::fabs(a) <= kEpsilon * std::fabs(a) || a == 0.0f;
}

bool minusOneWithTolerance(float a)
{
    return std::fabs(a + 1.0f) <= kEpsilon * std::max(std::fabs(a), 1.0f);
}

int64_t DecimalToINT64(double x)
{
    // The half is added away from zero, so a sale is rounded like a purchase of the same size: 2.6
    // goes in as 3.1 and -2.6 as -3.1.
    return wire::WholeOf(x >= 0 ? x + 0.5 : x - 0.5);
}

// ---- position ----------------------------------------------------------------------

CPositionNlf::CPositionNlf(const wire::InstantExecuteInfo& info, int digitsOfInstrument,
                           const BookEnvironment& environment)
{
    openTime = environment.now();
    code = info.instrumentId;
    amount = boundedAmount(info.amount);
    rate = info.rate;
    profitFlag = info.profitFlag;
    profitLimit = info.profitLimit;
    lossFlag = info.lossFlag;
    lossLimit = info.lossLimit;
    digits = static_cast<uint8_t>(digitsOfInstrument);
    // Only the instrument itself is linked here. The conversion links of a cross come from
    // ConnectPosInstrumrnt(), and its profit is converted through the quote instrument only after
    // that call.
    if (environment.instruments())
        instrument = environment.instruments()->getSubsForId(code);
    // The value is derived from rate, amount and digits, so it has to follow all three.
    UpdateSummVal();
}

void CPositionNlf::assign(const wire::PositionQNAddEx& record, const BookEnvironment& environment)
{
    // A missing list throws before any field changes. ConnectPosInstrumrnt() can throw at the very
    // end, when the record's fields are already in place but the links are still the former ones.
    // openTime is not touched at all.
    const subs::CListSubscruber* list = environment.instruments();
    if (!list)
        throw InstrException("Error instr in <CListSubscruber::getPrecis>");
    code = record.instrumentId;
    digits = static_cast<uint8_t>(list->getPrecis(code));
    // Rounding matters because lots is a float: 0.7 is stored slightly low and gives about
    // 6999.9999, which has to become 7000 and not 6999.
    amount = boundedAmount(DecimalToINT64(double(record.lots) * 10000.0));
    rate = std::isfinite(record.rate) ? double(record.rate) : 0.0;
    limitFromMoney(record.profitLimit, profitFlag, profitLimit);
    limitFromMoney(record.lossLimit, lossFlag, lossLimit);
    commission = record.commission;
    closedByProfit = closedByLoss = 0;
    deadNumber = 0;
    closeRate = closeProfit = 0;
    changeTime = record.time;
    profitMark = 0;
    requestFlag = record.flag;
    reserved = 0;
    profit = 0;
    limitPrices[0] = limitPrices[1] = 0;
    lastPrice = 0;
    UpdateSummVal();
    ConnectPosInstrumrnt(list);
}

void CPositionNlf::FillPositionQNAddEx(wire::PositionQNAddEx& out) const
{
    out = wire::PositionQNAddEx();
    out.instrumentId = code;
    out.lots = lots();
    out.rate = float(rate);
    // The flag is not sent. An unset limit held as -100 or 0 leaves as -1 or 0, the two forms
    // limitFromMoney() reads as no limit.
    out.profitLimit = double(profitLimit) / 100.0;
    out.lossLimit = double(lossLimit) / 100.0;
    out.commission = commission;
    out.reserved = 0;
    out.time = changeTime;
    out.flag = 0;
}

void CPositionNlf::FillPositionInst(wire::Change& out) const
{
    out.instrumentId = code;
    out.amount = amount;
    // The fraction of a point is lost here, while toListEntry() passes the rate on in full.
    out.rate = double(int32_t(wire::WholeOf(rate)));
    out.takeProfitFlag = profitFlag;
    out.takeProfit = profitLimit;
    out.stopLossFlag = lossFlag;
    out.stopLoss = lossLimit;
    out.commission = commission;
    out.commissionKind = 0;
    out.timeValue = openTime;
    out.commissionPayback = commission;
    out.result = double(profit);
    out.sumValue = sumValue;
}

wire::Position CPositionNlf::toListEntry() const
{
    wire::Position out;
    out.instrumentId = code;
    out.amount = amount;
    out.openRate = rate;
    out.digits = digits;
    out.takeProfitFlag = profitFlag;
    out.takeProfit = profitLimit;
    out.stopLossFlag = lossFlag;
    out.stopLoss = lossLimit;
    out.closedByTakeProfit = closedByProfit;
    out.closedByStopLoss = closedByLoss;
    out.commission = commission;
    out.deadNumber = deadNumber;
    out.closeRate = closeRate;
    out.closeResult = closeProfit;
    // For a dead position this is the moment it was closed, because SetDeadPositionForLimit()
    // overwrites changeTime; for a live one it is the last recorded change.
    out.closeTime = changeTime;
    out.paybackLimit = profitMark;
    out.sumValue = sumValue;
    out.openTime = openTime;
    return out;
}

float CPositionNlf::lots() const
{
    // One decimal is kept, so an amount of 12345 counts as 1.2 lots. Profit, value and the
    // comparison of deal sizes all work with this rounded figure, not with the exact amount.
    return float(roundFloat(double(amount) / 10000.0, 1));
}

bool CPositionNlf::profitLimitInForce() const
{
    // A flagged limit of -100 hundredths still means none, so the flag alone does not tell whether
    // a limit applies.
    return profitFlag && !minusOneWithTolerance(float(double(profitLimit) / 100.0));
}

bool CPositionNlf::lossLimitInForce() const
{
    return lossFlag && !minusOneWithTolerance(float(double(lossLimit) / 100.0));
}

void CPositionNlf::UpdateSummVal()
{
    // The sign is that of the cash flow: 10000 bought at 12345 with 4 digits gives -123450000, the
    // same amount sold gives +123450000.
    sumValue = wire::WholeOf(-10000.0 * rate * double(amount) / power10(digits));
}

// Links the position to the instruments its figures depend on. An unknown instrument throws before
// any link changes, but a missing conversion instrument does not: its link keeps its former value.
// An instrument without a second name is no cross and needs no conversion links.
void CPositionNlf::ConnectPosInstrumrnt(const subs::CListSubscruber* instruments)
{
    subs::CSubscriberItem* item = instruments ? instruments->getSubsForId(code) : nullptr;
    if (!item)
        throw IdsException("Instrument not found in <CListPositionNlf::ConnectPosInstrumrnt>");
    instrument = item;
    const QString cross = item->record().secondNameText();
    if (cross.isEmpty())
        return;
    // The quote link converts the profit in CalculatProfitValue(); the base link serves the
    // position's value in GetSumPosition().
    if (subs::CSubscriberItem* quote = instruments->getInstrumentForName(cross))
        quoteLink = quote;
    QString first;
    QString second;
    item->GetFullTwoName(first, second);
    if (subs::CSubscriberItem* base = instruments->getInstrumentForName(first))
        baseLink = base;
}

// Writes the profit at this price to out, or leaves out as it was on every early return. Bought
// 10000 at 12345, pointScale 10000 and 4 digits: a price of 1.2355 is 10 points up, step is 10 /
// 10000 * 10000 = 10, and with usdQuote 1 the profit is 10.
void CPositionNlf::CalculatProfitValue(float price, float& out) const
{
    if (!instrument)
        return;
    const wire::Instrum& record = instrument->record();
    const double scale = record.pointScale;
    if (scale == 0)
        return;
    const float openPrice = float(rate / scale);
    double d = roundFloat(scale * (double(price) - double(openPrice)), 1);
    // A sale gains when the price falls. The sign is applied here once, which is why units is
    // taken without one.
    if (amount < 0)
        d = -d;
    const double units = std::fabs(double(float(double(lots()) * 10000.0)));
    const double step = d / power10(digits) * units;
    double value = 0;
    if (quoteLink) {
        fxtrCandle candle;
        // No conversion price yet, or one no sum can be made with (a damaged
        // quote must never reach a balance): the last profit stands.
        if (!quoteLink->lastQuote(candle) || candle.close == 0.0f || !std::isfinite(candle.close))
            return;
        // The quote instrument decides before the position's own usdQuote. A step of 5000 at a
        // close of 1.25 becomes 6250 when multiplied and 4000 when divided.
        value = quoteLink->record().usdQuote == 1 ? step * double(candle.close) : step / double(candle.close);
    } else if (record.usdQuote == 1) {
        value = step;
    } else {
        if (price == 0.0f)
            return;
        // Here the position's own price converts: a step of 5000 at 110.50 gives 45.25.
        value = step / double(price);
    }
    // A price without a number or so far out that the profit passes what
    // the figure holds must never reach a balance either: the last profit
    // stands.
    const double rounded = roundFloat(value, 2);
    if (!std::isfinite(rounded) || std::fabs(rounded) > double(std::numeric_limits<float>::max()))
        return;
    out = float(rounded);
}

void CPositionNlf::CalculatProfit()
{
    fxtrCandle candle;
    if (!instrument || !instrument->lastQuote(candle))
        return;
    // The price is kept even if the profit cannot be updated; GetLastCalcValueToInt() later uses
    // it as the close rate.
    lastPrice = candle.close;
    CalculatProfitValue(candle.close, profit);
}

void CPositionNlf::CalculatProfitPrice(float ratePoints)
{
    if (!instrument)
        return;
    // Turns points into a price, 12355 with 4 digits into 1.2355. lastPrice stays as it was, since
    // this rate comes from a deal and not from a quote.
    CalculatProfitValue(float(roundFloat(double(ratePoints) / power10(digits), digits)), profit);
}

bool CPositionNlf::isLinkedTo(const subs::CSubscriberItem* item) const
{
    // The null test comes first because unset links are null as well, and a null item would
    // otherwise match them.
    return item && (item == instrument || item == quoteLink || item == baseLink);
}

bool CPositionNlf::priceLive() const
{
    // Tests the two prices that enter the profit. The base instrument is left out because it only
    // serves the position's value.
    return instrument && !instrument->isStale() && (!quoteLink || !quoteLink->isStale());
}

void CPositionNlf::ChangeQuote(const subs::CSubscriberItem* item)
{
    if (isLinkedTo(item))
        CalculatProfit();
}

bool CPositionNlf::GetSumPosition(float& value) const
{
    fxtrCandle candle;
    if (!instrument || !instrument->lastQuote(candle))
        return false;
    const double units = std::fabs(double(lots()) * 10000.0);
    if (!instrument->record().secondNameText().isEmpty()) {
        fxtrCandle base;
        if (!baseLink || !baseLink->lastQuote(base))
            return false;
        value = float(units * double(base.close));
    } else if (instrument->record().usdQuote == 1) {
        value = float(units * double(candle.close));
    } else {
        value = float(units);
    }
    return true;
}

int CPositionNlf::GetLastCalcValueToInt() const
{
    // A last price of 1.2355 with 4 digits gives 12355. Before the first quote the opening rate
    // stands in.
    if (!zeroWithTolerance(lastPrice))
        return int(wire::WholeOf(roundFloat(double(lastPrice) * power10(digits), 0)));
    return int(wire::WholeOf(rate));
}

void CPositionNlf::SetDeadPositionForLimit(uint8_t byProfit, uint8_t byLoss, double newCommission, double newCloseRate,
                                           double newCloseProfit, double time, int32_t number)
{
    closedByProfit = byProfit;
    closedByLoss = byLoss;
    commission = newCommission;
    closeRate = newCloseRate;
    closeProfit = newCloseProfit;
    changeTime = time;
    // The nonzero number is what makes the position dead: livePosition() and the totals pass over
    // it from then on. The totals do not follow by themselves, so the caller runs
    // recomputeTotals().
    deadNumber = number;
}

void CPositionNlf::SetDeadPositionForLimitProfit(double time, int32_t number)
{
    SetDeadPositionForLimit(1, 0, commission, GetLastCalcValueToInt(), double(profit), time, number);
}

void CPositionNlf::SetDeadPositionForLimitLoss(double time, int32_t number)
{
    SetDeadPositionForLimit(0, 1, commission, GetLastCalcValueToInt(), double(profit), time, number);
}

void CPositionNlf::SetDeadPositionFormMrginCall(float value, double time, int32_t number)
{
    // Neither close flag is set, which tells a margin call apart from a limit close.
    SetDeadPositionForLimit(0, 0, commission, GetLastCalcValueToInt(), roundFloat(double(value), 2), time, number);
}

// ---- book --------------------------------------------------------------------------

const CPositionNlf* CListPositionNlf::livePosition(int code) const
{
    // Dead positions of the same instrument can stand before the live one in the list, so the code
    // alone is not enough to find it.
    for (const CPositionNlf& position : m_positions)
        if (position.isLive() && position.code == code)
            return &position;
    return nullptr;
}

CPositionNlf* CListPositionNlf::livePosition(int code)
{
    return const_cast<CPositionNlf*>(static_cast<const CListPositionNlf*>(this)->livePosition(code));
}

int CListPositionNlf::GetTypeOperationForUpdate(const CPositionNlf& request, const CPositionNlf& current)
{
    const float requestLots = request.lots();
    const float currentLots = current.lots();
    // Against +2 lots, +1 increases, -1 decreases and -3 reverses. An exact -2 counts as a
    // decrease. Against an empty position any deal of at least a tenth of a lot is a reversal.
    if ((requestLots > 0 && currentLots > 0) || (requestLots < 0 && currentLots < 0))
        return tuIncrease;
    return std::fabs(requestLots) > std::fabs(currentLots) ? tuReverse : tuDecrease;
}

int CListPositionNlf::GetTypeOperation(const CPositionNlf& request, CPositionNlf& current) const
{
    // current is overwritten only when the book holds a live position; otherwise the caller's own
    // one is compared.
    if (const CPositionNlf* live = livePosition(request.code)) {
        current = *live;
        current.UpdateSummVal();
    }
    return GetTypeOperationForUpdate(request, current);
}

double CListPositionNlf::CalcPricePosition(const CPositionNlf& request, const CPositionNlf& current, int) const
{
    const int digits = current.instrument ? current.digits : request.digits;
    const double step = 1.0 / power10(digits);
    // The held amount is weighted in whole tenths of a lot, so 25999 enters as 26000, while the
    // request enters with its exact amount.
    const double m = roundFloat(roundFloat(double(current.amount) / 10000.0, 1) / 0.1, 0) * 1000.0;
    const double g = double(request.amount);
    // A change to no amount has no average; the account closes instead.
    if (m + g == 0.0)
        return current.rate;
    // Amounts carry their sign. 10000 at 12345 plus 10000 at 12355 average to 12350; selling 10000
    // at 12355 out of 20000 at 12345 leaves a rate of 12335, so the difference moves into the
    // remaining position.
    const double price = roundFloat((m * current.rate * step + g * request.rate * step) / (m + g), digits);
    return roundFloat(power10(digits) * price, digits);
}

void CListPositionNlf::fillComm(const CPositionNlf& position, ntPositionConfirmComm& comm)
{
    comm = ntPositionConfirmComm();
    comm.instrumentId = position.code;
    comm.amount = position.amount;
    comm.rate = position.rate;
    comm.profitLimit = money(position.profitFlag, position.profitLimit);
    comm.lossLimit = money(position.lossFlag, position.lossLimit);
    comm.commission = position.commission;
    comm.time = position.changeTime;
}

void CListPositionNlf::recomputeTotals()
{
    m_totalReserved = 0;
    m_totalProfit = 0;
    m_totalValue = 0;
    for (const CPositionNlf& position : m_positions) {
        if (!position.isLive())
            continue;
        m_totalReserved += position.reserved;
        m_totalProfit += position.profit;
        float value = 0;
        // A position whose value lacks a quote is left out of the total value, though its profit
        // still counts.
        if (position.GetSumPosition(value))
            m_totalValue += value;
    }
}

void CListPositionNlf::AddPosition(CPositionNlf& position, ntPositionConfirmComm& comm)
{
    // Set on the caller's object before it is copied, so the book and the caller hold the same
    // commission.
    position.commission = commissionOf(position.amount, m_environment->defCommission());
    m_positions.push_back(position);
    // The confirmation describes the first live position of the instrument. That is the new one
    // only if none was live before, so a further deal on a held instrument goes through
    // ChangePosition().
    if (const CPositionNlf* live = livePosition(position.code))
        fillComm(*live, comm);
    recomputeTotals();
}

// Applies a deal to the live position of its instrument. The work is done on a copy with a fresh
// profit and written back at the end; without a live position the confirmation is still filled but
// the list stays unchanged. The marks before and after go to the caller, since decreases and
// reversals move the mark to the current profit.
void CListPositionNlf::ChangePosition(CPositionNlf& request, int& kind, ntPositionConfirmComm& comm, double& markBefore,
                                      double& markAfter)
{
    CPositionNlf* live = livePosition(request.code);
    CPositionNlf current = live ? *live : CPositionNlf();
    current.CalculatProfit();

    comm = ntPositionConfirmComm();
    comm.instrumentId = current.code;
    comm.commission = current.commission;
    comm.time = current.changeTime;
    comm.amount = request.amount;
    comm.rate = request.rate;
    comm.profitLimit = money(request.profitFlag, request.profitLimit);
    comm.lossLimit = money(request.lossFlag, request.lossLimit);

    markBefore = current.profitMark;
    // Has to be taken before the switch, because two of its cases overwrite the mark it compares
    // with.
    const bool notAbove = notAboveMark(current.profit, current.profitMark);
    const float defCommission = m_environment->defCommission();
    kind = GetTypeOperationForUpdate(request, current);
    switch (kind) {
    case tuDecrease:
        // The closed share's commission; a client's own figure never counts.
        request.commission = current.commission != 0.0 && current.amount != 0
            ? -std::fabs(roundFloat(current.commission * double(request.amount) / double(current.amount), 2))
            : 0.0;
        // With a commission of 20 on 100000, a sale of 25000 makes the request's share -5: 5 is
        // paid back and 15 stays with the position. Above the mark nothing is paid back and the
        // position's whole commission is cleared.
        if (notAbove) {
            comm.payback = std::fabs(request.commission);
        } else {
            current.commission = 0;
            request.commission = 0;
            comm.payback = 0;
        }
        comm.profit = current.profit;
        comm.commission = 0;
        current.profitMark = current.profit;
        break;
    case tuReverse:
        // Only the part beyond the old position is charged: +20000 met by -50000 pays for the
        // 30000 left on the other side. The old commission is cleared below, so the position ends
        // with the new charge alone.
        request.commission = commissionOf(request.amount + current.amount, defCommission);
        comm.commission = request.commission;
        if (notAbove && current.commission != 0.0)
            comm.payback = current.commission;
        current.commission = 0;
        comm.profit = current.profit;
        current.profitMark = current.profit;
        break;
    default:
        // Only the added amount is charged, on top of what the position already carries. The mark
        // stays, so markBefore and markAfter are equal.
        request.commission = commissionOf(request.amount, defCommission);
        comm.commission = request.commission;
        comm.payback = 0;
        comm.profit = current.profit;
        break;
    }

    // The rate comes before the amount because the average needs the old amount as its weight.
    current.rate = CalcPricePosition(request, current, kind);
    current.amount += request.amount;
    current.openTime = m_environment->now();
    current.UpdateSummVal();
    // A decrease adds a negative share here, which lowers the commission in step with the amount.
    current.commission += request.commission;
    current.profitFlag = request.profitFlag;
    current.profitLimit = request.profitLimit;
    current.lossFlag = request.lossFlag;
    current.lossLimit = request.lossLimit;
    if (live) {
        *live = current;
        live->UpdateSummVal();
        live->ConnectPosInstrumrnt(m_environment->instruments());
    }
    markAfter = current.profitMark;
    recomputeTotals();
}

void CListPositionNlf::DeletePosition(CPositionNlf& request, float& realised, ntPositionConfirmComm& comm)
{
    auto live = std::find_if(m_positions.begin(), m_positions.end(), [&](const CPositionNlf& position) {
        return position.isLive() && position.code == request.code;
    });
    comm = ntPositionConfirmComm();
    if (live == m_positions.end()) {
        // Nothing to close: the confirmation stays empty and both results are zeroed, so no figure
        // from the request gets booked.
        request.commission = 0;
        realised = 0;
        return;
    }
    // The profit is taken at the deal's rate, not at the last quote, and has to be known before
    // the payback is decided. If it cannot be converted, the last profit stands.
    live->CalculatProfitPrice(float(request.rate));
    fillComm(*live, comm);
    comm.payback = notAboveMark(live->profit, live->profitMark) ? live->commission : 0.0;
    comm.profit = live->profit;
    realised = live->profit;
    // The last use of the position before erase() makes the iterator invalid.
    request.commission = live->commission;
    m_positions.erase(live);
    recomputeTotals();
}

void CListPositionNlf::ChangeLimit(const CPositionNlf& request, ntPositionConfirmComm& comm)
{
    CPositionNlf* live = livePosition(request.code);
    CPositionNlf current = live ? *live : CPositionNlf();
    // The amount decides and the request's flags are ignored: 5000 sets a limit of 50.00, while 0
    // and -100 both clear it.
    const bool profitSet = request.profitLimit > 0;
    current.profitFlag = profitSet ? 1 : 0;
    current.profitLimit = profitSet ? request.profitLimit : 0;
    const bool lossSet = request.lossLimit > 0;
    current.lossFlag = lossSet ? 1 : 0;
    current.lossLimit = lossSet ? request.lossLimit : 0;
    fillComm(current, comm);
    if (live) {
        *live = current;
        live->UpdateSummVal();
        live->ConnectPosInstrumrnt(m_environment->instruments());
    }
}

void CListPositionNlf::ChangeQuote(const subs::CSubscriberItem* item)
{
    // CheckLimitPosition() reads the stored profit and does not compute it, so a quote has to pass
    // through here before it can trigger a limit.
    for (CPositionNlf& position : m_positions)
        if (position.isLive())
            position.ChangeQuote(item);
    recomputeTotals();
}

void CListPositionNlf::CheckLimitPosition(const subs::CSubscriberItem* item, BookAccount& account, bool& closed)
{
    closed = false;
    for (CPositionNlf& position : m_positions) {
        if (!position.isLive() || !position.isLinkedTo(item))
            continue;
        // A profit from a price whose feed was lost is no close price: the
        // limit waits for the next quote.
        if (!position.priceLive())
            continue;
        const float profitLimit = float(double(position.profitLimit) / 100.0);
        // With a limit of 5000 the position closes once its profit reaches 50.00; a profit of
        // 50.30 is booked as 50.00.
        if (position.profitFlag && position.profit > 0 && position.profit >= profitLimit) {
            const double now = m_environment->now();
            // A limit closes at exactly its amount, whatever the quote overshot.
            account.CalcProfit(profitLimit);
            position.profit = profitLimit;
            position.SetDeadPositionForLimitProfit(now, m_environment->nextDeadNumber());
            // No commission is paid back at a profit limit, so the dead position must not show
            // any.
            position.commission = 0;
            account.history().addOperation(report::catPosition, report::roLimitClose, m_environment->text("DDM012"),
                                           position, now, account.getDepo(), double(position.profit));
            closed = true;
        }
        const float lossLimit = float(double(position.lossLimit) / 100.0);
        // Liveness is tested again because the profit branch above may have just closed the
        // position. An unset limit of 0 or -100 fails the test for a positive one.
        if (position.isLive() && lossLimit > 0 && position.profit < 0 && std::fabs(position.profit) >= lossLimit) {
            const double now = m_environment->now();
            // Booked before the history entry, so that entry carries the balance after the loss.
            account.CalcProfit(-lossLimit);
            position.profit = -lossLimit;
            position.SetDeadPositionForLimitLoss(now, m_environment->nextDeadNumber());
            account.history().addOperation(report::catPosition, report::roLimitClose, m_environment->text("DDM013"),
                                           position, now, account.getDepo(), double(position.profit));
            // The payback is booked after the loss and has its own history entry, each with the
            // balance as it stood then.
            account.CalcProfit(float(position.commission));
            account.history().addOperation(report::catPosition, report::roPayback, m_environment->text("DDM004"),
                                           position, now, account.getDepo(), 0.0);
            closed = true;
        }
    }
    // A dead position's profit is booked: it leaves the totals.
    if (closed)
        recomputeTotals();
}

void CListPositionNlf::SetStateMarginCall(BookAccount& account)
{
    // Every live position closes, the most profitable first, equal profits
    // in book order; dead positions are never chosen again.
    std::vector<size_t> order;
    // Indices are enough because the loop below changes positions in place and neither adds nor
    // removes one.
    for (size_t i = 0; i < m_positions.size(); ++i)
        if (m_positions[i].isLive())
            order.push_back(i);
    // Gains are booked before losses, so the balance is at its highest when the first loss is
    // tested.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return m_positions[a].profit > m_positions[b].profit; });
    for (size_t n = 0; n < order.size(); ++n) {
        CPositionNlf& position = m_positions[order[n]];
        const double now = m_environment->now();
        const float p = position.profit;
        float k = p;
        // The last loss takes what is left, so the balance ends at 0.
        if (n + 1 == order.size() && p < 0 && account.getDepo() < std::fabs(double(p)))
            k = -float(account.getDepo());
        account.CalcProfit(k);
        position.SetDeadPositionFormMrginCall(k, now, m_environment->nextDeadNumber());
        // The history gets the full result p, while the position keeps the booked k: with 30 left
        // and a last loss of 50, -50 is recorded and -30 booked.
        account.history().addOperation(report::catPosition, report::roMarginCall, m_environment->text("DDM011"),
                                       position, now, account.getDepo(), double(p));
        // A close at exactly 0 is treated like a loss and gets its commission back. The payback is
        // in the balance before the next position is closed.
        if (k <= 0) {
            account.CalcProfit(float(position.commission));
            account.history().addOperation(report::catPosition, report::roPayback, m_environment->text("DDM004"),
                                           position, now, account.getDepo(), 0.0);
        } else {
            // No payback for a close at a profit, as for a profit limit: the
            // dead position's commission is the payback its window shows.
            position.commission = 0;
        }
    }
    recomputeTotals();
}

bool CListPositionNlf::pricesLive() const
{
    // Dead positions do not count, and an empty book has live prices.
    return std::all_of(m_positions.begin(), m_positions.end(),
                       [](const CPositionNlf& position) { return !position.isLive() || position.priceLive(); });
}

void CListPositionNlf::DeleteDeadPosition(int32_t number)
{
    // Only a dead position is acknowledged; 0 is the number of every live one.
    if (number == 0)
        return;
    auto found = std::find_if(m_positions.begin(), m_positions.end(),
                              [&](const CPositionNlf& position) { return position.deadNumber == number; });
    // An unknown number removes nothing. A removal shifts the later positions, so an index from
    // GetLastIndexNoDeadPos() does not hold beyond it.
    if (found != m_positions.end())
        m_positions.erase(found);
    recomputeTotals();
}

int CListPositionNlf::GetLastIndexNoDeadPos() const
{
    for (int i = int(m_positions.size()) - 1; i >= 0; --i)
        if (m_positions[size_t(i)].isLive())
            return i;
    return -1;
}

std::vector<CPositionNlf> CListPositionNlf::FillListPosition() const
{
    // The copy includes dead positions. Their values are refreshed in the copy alone, so the book
    // itself stays unchanged.
    std::vector<CPositionNlf> out = m_positions;
    for (CPositionNlf& position : out)
        position.UpdateSummVal();
    return out;
}

} // namespace gmdealer
