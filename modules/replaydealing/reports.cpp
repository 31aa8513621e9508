/*
 * Keeps an account's history as rows in booking order and turns a period of it into report frames.
 * The addOperation forms build rows from a position or from a plain amount and append them.
 * CreateReport then regroups the rows if asked, picks those of the period by index, counts the
 * packets and fills them one by one. Counting and filling must pack rows by the same rule, because
 * the count alone decides how often the filling runs. BalancesOfPeriod reads the same rows and
 * relies on their booking order.
 */
#include "modules/replaydealing/reports.h"

#include "modkit/text/helpers.h"
#include "modules/replaydealing/dealerexceptions.h"
#include "modules/replaydealing/instruments.h"
#include "modules/replaydealing/positionbook.h"
#include "modules/replaydealing/replies.h"

#include <cmath>
#include <cstring>

namespace report {

namespace {
enum { ptReportStart = 198, ptReportEnd = 199, ptReportData = 203 };

double amountOfLots(float lots)
{
    // Rounding to three places first removes float noise: 0.30000001 lots becomes 0.3 and then
    // 3000.
    return roundFloat(double(lots), 3) * 10000.0;
}

double scaleOf(int digits)
{
    // Turns points into a price: with 4 digits the factor is 0.0001, so 12345 points make 1.2345.
    return std::pow(10.0, -digits);
}
} // namespace

// The order and widths here are the row's wire form. The wireSize() used for packing must stay in
// step with them, or packets are counted wrongly.
void ReportRow::write(dealproto::ByteWriter& out) const
{
    out.u8(category);
    out.f64(time);
    out.i32(operation);
    out.f64(amount);
    out.bytes(symbol, 6);
    out.f64(price);
    out.u8(zero);
    out.f64(profitLimit);
    out.f64(lossLimit);
    out.f64(commission);
    out.f64(profit);
    out.f64(balance);
    out.f64(extra);
    out.u8(textBytes);
}

COneReportData::COneReportData(int32_t instrumentId, const ReportRow& row, const QString& text)
    : m_instrumentId(instrumentId), m_row(row), m_text(text.left(kMaxTextUnits))
{
    // Taken from the text already cut, as twice its units plus the zero unit: "abc" gives 2 * 3 +
    // 2 = 8. The cut keeps this count within its byte.
    m_row.textBytes = static_cast<uint8_t>(2 * m_text.size() + 2);
}

void COneReportData::write(dealproto::ByteWriter& out) const
{
    // Works on a copy, so the stored row keeps its negative limit and only the sent one becomes 0.
    ReportRow row = m_row;
    // A limit kept as -1.00 (none) travels as no limit.
    if (row.profitLimit < 0)
        row.profitLimit = 0;
    if (row.lossLimit < 0)
        row.lossLimit = 0;
    row.write(out);
    for (const QChar unit : m_text)
        out.u16(unit.unicode());
    out.u16(0);
}

void CListOperation::fillSymbol(ReportRow& row, int code) const
{
    // With no instrument list or an unknown code, the symbol keeps the row's default.
    const subs::CSubscriberItem* item = m_instruments ? m_instruments->getSubsForId(code) : nullptr;
    if (item)
        std::memcpy(row.symbol, item->record().symbol, sizeof(row.symbol));
}

COneReportData CListOperation::make(int32_t instrumentId, const ReportRow& row, const QString& text) const
{
    return COneReportData(instrumentId, row, text);
}

// For a booking on a position as it stands: rate, lots and limits come from its 179 record, while
// profit, commission and balance are the caller's.
void CListOperation::addOperation(uint8_t category, int32_t operation, const QString& text,
                                  const gmdealer::CPositionNlf& position, double time, double profit, double commission,
                                  double balance, double extra)
{
    wire::PositionQNAddEx record;
    position.FillPositionQNAddEx(record);
    ReportRow row;
    row.category = category;
    row.time = time;
    row.operation = operation;
    row.amount = amountOfLots(record.lots);
    fillSymbol(row, position.code);
    row.price = double(record.rate) * scaleOf(position.digits);
    row.profitLimit = record.profitLimit;
    row.lossLimit = record.lossLimit;
    row.commission = commission;
    row.profit = profit;
    row.balance = balance;
    row.extra = extra;
    m_rows.push_back(make(position.code, row, text));
}

// For a position that carries its closing figures: price and profit come from closeRate and
// closeProfit, and the switch then adapts the row to the operation.
void CListOperation::addOperation(uint8_t category, int32_t operation, const QString& text,
                                  const gmdealer::CPositionNlf& position, double time, double balance, double extra)
{
    ReportRow row;
    row.category = category;
    row.time = time;
    row.operation = operation;
    row.amount = amountOfLots(position.lots());
    fillSymbol(row, position.code);
    // Rounded to the instrument's digits: a close at 12345.6 points with 4 digits is 1.23456 and
    // is booked as 1.2346.
    row.price = roundFloat(position.closeRate * scaleOf(position.digits), position.digits);
    // The limits are kept in hundredths, so 12550 becomes 125.50; without its flag a limit is
    // booked as 0.
    row.profitLimit = position.profitFlag ? double(position.profitLimit) / 100.0 : 0.0;
    row.lossLimit = position.lossFlag ? double(position.lossLimit) / 100.0 : 0.0;
    row.commission = position.commission;
    row.profit = position.closeProfit;
    row.balance = balance;
    row.extra = extra;
    switch (operation) {
    // A close runs against the position, so a long of 20000 is booked as -20000. Commission is
    // left out of this row.
    case roLimitClose:
    case roMarginCall:
        row.amount = -row.amount;
        row.commission = 0;
        break;
    case roTotalTrade:
        row.commission = 0;
        break;
    // Carries only the commission, with its sign turned: 5 becomes -5. The profit is cleared so
    // that this row does not repeat it.
    case roPayback:
        row.commission = -row.commission;
        row.profit = 0;
        break;
    default:
        break;
    }
    m_rows.push_back(make(position.code, row, text));
}

void CListOperation::addOperation(uint8_t category, int32_t operation, const QString& text, double time, double amount,
                                  double balance, double extra)
{
    ReportRow row;
    row.category = category;
    row.time = time;
    row.operation = operation;
    row.amount = amount;
    row.balance = balance;
    row.extra = extra;
    // No instrument belongs to this row, hence -1; symbol, price and limits keep their defaults.
    m_rows.push_back(make(-1, row, text));
}

void CListOperation::FillIndexesByDateRange(double from, double to, std::set<int>& out) const
{
    for (int i = 0; i < count(); ++i) {
        const double time = m_rows[size_t(i)].row().time;
        // Both ends belong to the range. The indexes hold for this list only, so a regrouped list
        // needs its own selection.
        if (from <= time && time <= to)
            out.insert(i);
    }
}

int CListOperation::getCountPacketsEx(const std::set<int>* selected) const
{
    int packets = 0;
    int size = 0;
    for (int i = 0; i < count(); ++i) {
        if (selected && !selected->count(i))
            continue;
        const int needed = m_rows[size_t(i)].wireSize();
        // Such a row would never fit in fillData, which would stop at it on each call without
        // moving on.
        if (needed > kMaxRowBytes)
            throw gmdealer::ReportLenException("error len exception");
        // The row that does not fit opens the next packet. If the limit were 1000, three rows of
        // 400 would fill 800, then start again at 400, which makes two packets.
        if (size + needed > kMaxRowBytes) {
            ++packets;
            size = needed;
        } else {
            size += needed;
        }
    }
    // Adds the packet still being filled; with no rows chosen the result is 0.
    return size > 0 ? packets + 1 : packets;
}

int CListOperation::fillData(int& index, std::vector<unsigned char>& out, const std::set<int>* selected) const
{
    dealproto::ByteWriter writer(out);
    int written = 0;
    for (; index < count(); ++index) {
        if (selected && !selected->count(index))
            continue;
        const COneReportData& row = m_rows[size_t(index)];
        // Leaves index on the row that did not fit, so the next call starts with it. The sum
        // counts rows only, not what the caller already put in out.
        if (written + row.wireSize() > kMaxRowBytes)
            break;
        row.write(writer);
        written += row.wireSize();
    }
    return written;
}

// Appends to out, so successive calls build up groups, each in booking order. The out list must
// not be this one, since its rows are being walked; an instrument id of -1 takes any instrument.
void CListOperation::CreateListToCategory(CListOperation& out, uint8_t category, int32_t instrumentId) const
{
    for (const COneReportData& row : m_rows)
        if (row.row().category == category && (instrumentId == -1 || row.instrumentId() == instrumentId))
            out.addOperation(row);
}

void CListOperation::CreateListForCategory(CListOperation& out) const
{
    if (m_instruments) {
        for (int i = 0; i < m_instruments->count(); ++i)
            CreateListToCategory(out, catPosition, m_instruments->getSubsForOffset(i)->record().id);
    }
    // Balance rows follow the position rows, which go instrument by instrument. The result is no
    // longer in booking order and so does not suit BalancesOfPeriod.
    CreateListToCategory(out, catBalance, -1);
    CreateListToCategory(out, catOther, -1);
}

PeriodBalances BalancesOfPeriod(const CListOperation& history, double from, double to, double startDeposit)
{
    // Take a start deposit of 1000 and rows on days 1, 2 and 3 with balances 1010, 1005 and 1020.
    // Day 2 alone opens with 1010 and closes with 1005; day 1 opens with 1000; a period after day
    // 3 has 1020 for both.
    PeriodBalances balances;
    balances.opening = startDeposit;
    // The history is kept in booking order and each row carries the balance
    // after it. A clock set back between two bookings stamps a later row
    // earlier, so the stamps cannot tell which balance stood when the period
    // began: the statement opens with the balance just before the first row
    // booked within it and closes with that of the last one, and so its
    // running balances follow from its opening. With no row within, the last
    // row booked with a stamp before the period holds both.
    const ReportRow* previous = nullptr;
    const ReportRow* beforeFirst = nullptr;
    const ReportRow* lastBefore = nullptr;
    const ReportRow* lastWithin = nullptr;
    bool anyWithin = false;
    for (const COneReportData& data : history.rows()) {
        const ReportRow& row = data.row();
        if (row.time >= from && row.time <= to) {
            // The neighbour in booking order counts here, whatever its stamp; it is null when the
            // history's first row lies within the period.
            if (!anyWithin)
                beforeFirst = previous;
            anyWithin = true;
            lastWithin = &row;
        } else if (row.time < from) {
            lastBefore = &row;
        }
        previous = &row;
    }
    if (anyWithin) {
        if (beforeFirst)
            balances.opening = beforeFirst->balance;
        balances.closing = lastWithin->balance;
        return balances;
    }
    if (lastBefore)
        balances.opening = lastBefore->balance;
    balances.closing = balances.opening;
    return balances;
}

std::vector<QByteArray> CreateReport(const CListOperation& history, const wire::OperatHeadReportFIO& request,
                                     double startDeposit, double balance, bool grouped)
{
    std::vector<QByteArray> frames;
    {
        std::vector<unsigned char> body;
        dealproto::ByteWriter out(body);
        out.i32(request.reportId);
        out.u8(request.operationType);
        out.u8(request.sortOrder);
        out.f64(startDeposit);
        out.f64(balance);
        frames.push_back(gmdealer::replies::frame(ptReportStart, body));
    }
    // Declared outside the branch because list may point to it until the last frame is filled.
    CListOperation groupedList;
    const CListOperation* list = &history;
    if (grouped) {
        history.CreateListForCategory(groupedList);
        list = &groupedList;
    }
    std::set<int> selected;
    list->FillIndexesByDateRange(request.from, request.to, selected);
    int packets = 0;
    try {
        packets = list->getCountPacketsEx(&selected);
    } catch (const gmdealer::ReportLenException&) {
        // One overlong row leaves the report without data frames, but its start and end still go
        // out.
        packets = 0;
    }
    // Carried across the loop, so each frame continues where the last one stopped.
    int index = 0;
    for (int i = 0; i < packets; ++i) {
        std::vector<unsigned char> body;
        body.reserve(size_t(4 + kMaxRowBytes));
        dealproto::ByteWriter out(body);
        out.i32(request.reportId);
        // Appends behind the report id, which is why the space reserved is 4 bytes more than the
        // rows may take.
        list->fillData(index, body, &selected);
        frames.push_back(gmdealer::replies::frame(ptReportData, body));
    }
    std::vector<unsigned char> end;
    dealproto::ByteWriter out(end);
    out.i32(request.reportId);
    frames.push_back(gmdealer::replies::frame(ptReportEnd, end));
    return frames;
}

} // namespace report
