// The operation history of a simulated account and the statements built
// from it. Every booked operation becomes one row in its 85-byte wire form
// with its text; a statement is a start packet, the selected rows packed
// into as few row packets as they fit, and an end packet.
#pragma once

#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/serverbodies.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <set>
#include <vector>

namespace subs {
class CListSubscruber;
}
namespace gmdealer {
class CPositionNlf;
}

namespace report {

// Operation codes of the rows.
enum Rep_Operation {
    roTrade = 1,
    roClose = 2,
    roLimitClose = 3,
    roLimits = 7,
    roBalance = 8,
    roTotalTrade = 12,
    roMarginCall = 14,
    roPayback = 26,
};

// Row categories; the grouped statement lists them in this order.
enum Category { catPosition = 0, catBalance = 1, catOther = 2 };

// The row as it travels, without its text.
struct ReportRow
{
    enum { Size = 85 };
    uint8_t category = 0;
    double time = 0;
    int32_t operation = 0;
    double amount = 0;
    char symbol[6] = {};
    double price = 0;
    uint8_t zero = 0;
    double profitLimit = 0;
    double lossLimit = 0;
    double commission = 0;
    double profit = 0;
    double balance = 0;
    double extra = 0;
    uint8_t textBytes = 0;
    void write(dealproto::ByteWriter& out) const;
};

// The longest text a row carries: its length byte (2 per unit and the zero
// unit) must stay within one byte.
inline constexpr int kMaxTextUnits = 126;
// Row bytes a row packet carries at most, behind its report id.
inline constexpr int kMaxRowBytes = 64996;

class COneReportData
{
public:
    COneReportData() = default;
    COneReportData(int32_t instrumentId, const ReportRow& row, const QString& text);

    int32_t instrumentId() const { return m_instrumentId; }
    const ReportRow& row() const { return m_row; }
    const QString& text() const { return m_text; }
    // Row and text as they go into a row packet.
    int wireSize() const { return ReportRow::Size + int(m_row.textBytes); }
    void write(dealproto::ByteWriter& out) const;

private:
    int32_t m_instrumentId = -1;
    ReportRow m_row;
    QString m_text;
};

class CListOperation
{
public:
    // Rows that name an instrument take its symbol from this list; without
    // one they carry none.
    explicit CListOperation(const subs::CListSubscruber* instruments = nullptr) : m_instruments(instruments) {}
    void setInstruments(const subs::CListSubscruber* instruments) { m_instruments = instruments; }

    // A position row with figures of the account: time, profit, commission,
    // balance, extra.
    void addOperation(uint8_t category, int32_t operation, const QString& text, const gmdealer::CPositionNlf& position,
                      double time, double profit, double commission, double balance, double extra);
    // A position row with the position's own figures: time, balance, extra.
    void addOperation(uint8_t category, int32_t operation, const QString& text, const gmdealer::CPositionNlf& position,
                      double time, double balance, double extra);
    // A row without a position: time, amount (the balance change), balance, extra.
    void addOperation(uint8_t category, int32_t operation, const QString& text, double time, double amount,
                      double balance, double extra);
    void addOperation(const COneReportData& row) { m_rows.push_back(row); }

    int count() const { return int(m_rows.size()); }
    const COneReportData& at(int index) const { return m_rows[size_t(index)]; }
    const std::vector<COneReportData>& rows() const { return m_rows; }

    // Statement steps.
    void FillIndexesByDateRange(double from, double to, std::set<int>& out) const;
    int getCountPacketsEx(const std::set<int>* selected) const;
    // One packet's rows from index on (index moves past them); the bytes written.
    int fillData(int& index, std::vector<unsigned char>& out, const std::set<int>* selected) const;
    // Position rows by instrument in the order of the instrument list, then
    // the balance rows, then the rest.
    void CreateListForCategory(CListOperation& out) const;
    void CreateListToCategory(CListOperation& out, uint8_t category, int32_t instrumentId) const;

private:
    void fillSymbol(ReportRow& row, int code) const;
    COneReportData make(int32_t instrumentId, const ReportRow& row, const QString& text) const;

    const subs::CListSubscruber* m_instruments;
    std::vector<COneReportData> m_rows;
};

// The balances a statement for the period from..to (both ends included)
// opens and closes with, from the balance each history row carries after
// its operation: the opening one is that of the row booked just before the
// first row booked with a time within the period (the start deposit when
// that row is the first of all), the closing one that of the last row
// booked with a time within it. With no row within, both are that of the
// last row booked with a time before the period (the start deposit when
// there is none). Booking order decides, not the stamps: a clock set back
// stamps a later booking earlier.
struct PeriodBalances
{
    double opening = 0;
    double closing = 0;
};
PeriodBalances BalancesOfPeriod(const CListOperation& history, double from, double to, double startDeposit);

// The frames of a statement: 198, the row packets 203, 199. Grouped when
// the request's two setting bytes are not both 0.
std::vector<QByteArray> CreateReport(const CListOperation& history, const wire::OperatHeadReportFIO& request,
                                     double startDeposit, double balance, bool grouped);

} // namespace report
