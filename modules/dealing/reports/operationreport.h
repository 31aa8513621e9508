// One operation of an account statement and the ordered lists a statement
// keeps them in, with the fixed-layout records they arrive in and the HTML
// row each becomes. The records are read field by field from the packet
// body; a record that does not fit in what is left of the body is not read.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

class CInstrument;
class CListInstrument;

namespace dealproto {
class ByteReader;
}

// The four item layouts of the statement packets, as values. A description
// held inside a record is its 100 UTF-16 units as they came.
struct OperationsReportCommonItem
{
    enum { Size = 275 };
    uint8_t category = 0;
    double time = 0;
    int32_t kind = 0;
    uint16_t description[100] = {};
    double amount = 0;
    char first[3] = {};
    char second[3] = {};
    double price = 0;
    double takeProfit = 0;
    double stopLoss = 0;
    double commission = 0;
    double tradeResult = 0;
    double balance = 0;
    // Reads Size bytes; false (nothing read) when fewer are left.
    bool read(dealproto::ByteReader& in);
};

struct OperationCommReportCommission
{
    enum { Size = 85 };
    uint8_t category = 0;
    double time = 0;
    int32_t kind = 0;
    double amount = 0;
    char first[3] = {};
    char second[3] = {};
    double price = 0;
    double takeProfit = 0;
    double stopLoss = 0;
    double commission = 0;
    double tradeResult = 0;
    double balance = 0;
    double currentResult = 0;
    // Bytes of the description that follows the record, its zero unit included.
    uint8_t descriptionLength = 0;
    bool read(dealproto::ByteReader& in);
};

struct OperationReportItemTypeQn
{
    enum { Size = 259 };
    uint8_t category = 0;
    double time = 0;
    int32_t kind = 0;
    uint16_t description[100] = {};
    double amount = 0;
    char first[3] = {};
    char second[3] = {};
    double price = 0;
    double takeProfit = 0;
    double stopLoss = 0;
    double commission = 0;
    bool read(dealproto::ByteReader& in);
};

struct OperationReportItemTimeQn
{
    enum { Size = 274 };
    double time = 0;
    int32_t kind = 0;
    uint16_t description[100] = {};
    double amount = 0;
    char first[3] = {};
    char second[3] = {};
    double price = 0;
    double takeProfit = 0;
    double stopLoss = 0;
    double commission = 0;
    double tradeResult = 0;
    double balance = 0;
    bool read(dealproto::ByteReader& in);
};

// The instruments of the currency codes a statement names, looked up once
// per pair of codes: thousands of operations name the same few pairs, and
// each lookup by name goes through the whole instrument list.
class CInstrumentLookup
{
public:
    explicit CInstrumentLookup(const CListInstrument* instruments) : m_instruments(instruments) {}
    // A table's lookup, over a list that is there.
    explicit CInstrumentLookup(const CListInstrument& instruments) : m_instruments(&instruments) {}
    const CListInstrument& list() const { return *m_instruments; }
    // The list's instrument of the two codes, either way round; null when none.
    const CInstrument* find(const QString& first, const QString& second);

private:
    struct Found
    {
        QString first;
        QString second;
        const CInstrument* instrument;
    };
    const CListInstrument* m_instruments;
    std::vector<Found> m_found;
};

class COperationReport
{
public:
    COperationReport& operator=(const OperationsReportCommonItem& item);
    // The description follows the record in the packet and is left as it is.
    COperationReport& operator=(const OperationCommReportCommission& item);
    COperationReport& operator=(const OperationReportItemTypeQn& item);
    // The record has no category; the operation keeps its own.
    COperationReport& operator=(const OperationReportItemTimeQn& item);

    void GetNameInstruments(QString& first, QString& second) const;
    QString& GetNameOperation(QString& name, int kind) const;

    // The HTML row of the operation (empty when it makes none); table type 0
    // trades or the by-time table, 1 financial, 2 other transactions.
    QString& CreateHTMLStr(QString& row, const CListInstrument& instruments, int tableType, bool byTime) const;
    // The same, with the instruments looked up through a lookup kept for a whole table.
    QString& CreateHTMLStr(QString& row, CInstrumentLookup& instruments, int tableType, bool byTime) const;
    QString& CreateHTMLStrOpMoney(QString& row, const CListInstrument& instruments, bool byTime) const;
    QString& CreateHTMLSumSDStr(QString& row, const CListInstrument& instruments, bool byTime) const;
    QString& CreateRepaymentMoney(QString& row, const CListInstrument& instruments, bool byTime) const;
    QString& CreateHTMLAddDepo(QString& row, const CListInstrument& instruments) const;
    QString& CreateHTMLOtherOperation(QString& row, const CListInstrument& instruments) const;
    QString& CreateHTMLFinStr(QString& row) const;
    QString& CreateHTMLOtherStr(QString& row) const;

    uint8_t category = 0;
    double time = 0;
    int32_t kind = 0;
    double amount = 0;
    QString first;
    QString second;
    double price = 0;
    double takeProfit = 0;
    double stopLoss = 0;
    double commission = 0;
    double tradeResult = 0;
    double balance = 0;
    double currentResult = 0;
    QString description;

private:
    QString& opMoneyRow(QString& row, const CInstrument* instrument, bool byTime) const;
    QString& sumSDRow(QString& row, const CInstrument* instrument, bool byTime) const;
    QString& repaymentRow(QString& row, const CInstrument* instrument, bool byTime) const;
    QString pairText(const char* versusKey, const char* versusText) const;
};

class CListOperationReport
{
public:
    explicit CListOperationReport(const CInstrument* instrument = nullptr) : instrument(instrument) {}

    // Sums 0, operations gone.
    void clear();
    QString& getNameInstr(QString& name) const;

    std::vector<COperationReport> operations;
    const CInstrument* instrument;
    double commissionSum = 0;
    double resultSum = 0;
    double depositsSum = 0;
    double withdrawalsSum = 0;
    // The collection's running sums: how many operations they hold and the
    // two sums of those. A statement that arrives in many packets is summed
    // after each of them; going on from here adds the same values in the
    // same order as summing the whole list again, so each operation is added
    // once.
    size_t summedCount = 0;
    double summedFirst = 0;
    double summedSecond = 0;
};

// The rows of a list of operations, appended to the target in list order.
struct CCreateTableHtl
{
    QString& target;
    CInstrumentLookup& instruments;
    bool byTime;
    int tableType;
    void operator()(const COperationReport& operation) const;
    void operator()(const std::vector<COperationReport>& operations) const;
};

// Commissions into the first sum, trade results into the second, kind 6
// (a closed position's own line) left out of the results.
struct CSumOperation
{
    double& commission;
    double& result;
    void operator()(const std::vector<COperationReport>& operations) const;
    void operator()(std::vector<COperationReport>::const_iterator from,
                    std::vector<COperationReport>::const_iterator to) const;
};

// Deposits (every amount not below 0) and withdrawals (the magnitudes of
// the negative amounts).
struct CPLSumOperation
{
    double& deposits;
    double& withdrawals;
    void operator()(const std::vector<COperationReport>& operations) const;
    void operator()(std::vector<COperationReport>::const_iterator from,
                    std::vector<COperationReport>::const_iterator to) const;
};

// Each pair list's own sums computed afresh, then added to the totals.
struct CSumListsOperation
{
    double& commission;
    double& result;
    void operator()(const std::vector<CListOperationReport*>& lists) const;
};

namespace reporttext {
// Each UTF-16 unit of the text as a decimal character reference.
void AppendReferences(QString& out, const QString& text);
// Text of the record's units up to the first zero unit, at most n units.
QString UnitsUpToZero(const uint16_t* units, int n);
} // namespace reporttext
