/*
 * Decodes the operations of an account statement, renders them as HTML table rows and adds up
 * their totals. A raw record's read() takes fixed-size fields from the body, assigning it to a
 * COperationReport turns them into strings and plain numbers, and CreateHTMLStr picks a row
 * builder by table type and operation kind. The builders compose a row in a local string and
 * assign it at the end; a trade whose instrument is unknown leaves the caller's row as it was.
 * CCreateTableHtl appends the rows to one target, and the sum functors total the same operations.
 */
#include "modules/dealing/reports/operationreport.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/bytes.h"

#include <cmath>

namespace {
const QLatin1String CRLF("\r\n");
const QLatin1String Blank("<td>&nbsp;</td>");

void readCode(dealproto::ByteReader& in, char (&code)[3])
{
    in.bytes(code, 3);
}

void readUnits(dealproto::ByteReader& in, uint16_t (&units)[100])
{
    for (uint16_t& unit : units)
        unit = in.u16();
}

// A three-letter code fills the array and leaves no terminator, so the length is counted here and
// stops at 3.
QString codeText(const char (&code)[3])
{
    int n = 0;
    while (n < 3 && code[n] != 0)
        ++n;
    return QString::fromLatin1(code, n);
}

// Server codes are written as they came, unless they hold markup.
QString codeHtml(const QString& code)
{
    return code.toHtmlEscaped();
}

QString references(const QString& text)
{
    QString out;
    reporttext::AppendReferences(out, text);
    return out;
}

QString referencesOf(const char* key, const char* english)
{
    return references(dealing::Text(key, english));
}

QString money(double value)
{
    QString out;
    return GetDecimalValueMoney(out, value, 2, dealing::moneyPosition(), dealing::glDollar());
}

// The opening tag of a cell showing a number: a spreadsheet reading the
// exported page takes the cell for that number, not for its text.
QString numberCell(double value, int decimals)
{
    return QLatin1String("<td") + SpreadsheetNumberAttributes(value, decimals) + QLatin1Char('>');
}

QString moneyCell(double value)
{
    return numberCell(value, 2);
}

QString timeText(double day)
{
    QString out;
    return GetLocalTimeFormat(out, long(DateTimeToUnix(day)));
}

// Whole units of an amount that may be anything a server sends.
int wholeAmount(double value)
{
    // The sign is dropped because the row says buy or sell in a cell of its own: -2500.4 shows as
    // 2500.
    const double rounded = roundFloat(std::fabs(value), 0);
    // Written as a negated < so that NaN gets here as well. NaN then gives 0, while infinity and
    // anything from 2147483647 up give the largest int, where the cast below could be undefined.
    if (!(rounded < 2147483647.0))
        return rounded > 0 ? 2147483647 : 0;
    return int(rounded);
}

int priceDigits(const CInstrument* instrument)
{
    return instrument ? instrument->digits() : 0;
}

QString priceText(double price, const CInstrument* instrument)
{
    const int digits = priceDigits(instrument);
    QString out;
    return GetDecimalValue(out, roundFloat(price, digits), digits);
}

// Rounds exactly as priceText does, so the number a spreadsheet takes from the cell is the one
// shown in it.
QString priceCell(double price, const CInstrument* instrument)
{
    const int digits = priceDigits(instrument);
    return numberCell(roundFloat(price, digits), digits);
}

bool oneOf(int kind, std::initializer_list<int> kinds)
{
    for (int k : kinds)
        if (k == kind)
            return true;
    return false;
}
} // namespace

namespace reporttext {
// Writes every UTF-16 unit as a decimal character reference, so angle brackets and ampersands in a
// server's text show as characters and cannot open a tag. The result is appended; what out held
// before stays.
void AppendReferences(QString& out, const QString& text)
{
    out.reserve(out.size() + text.size() * 7);
    ushort digits[5];
    for (QChar c : text) {
        out += QLatin1String("&#");
        ushort value = c.unicode();
        int n = 0;
        // The digits come out last first: 65 is stored as 5, 6 and read back from the end as 65.
        // Testing after the step gives a zero unit its one digit, and 65535 just fills the five
        // places.
        do {
            digits[n++] = ushort('0' + value % 10);
            value /= 10;
        } while (value);
        while (n)
            out += QChar(digits[--n]);
        out += QLatin1Char(';');
    }
}

// Stops at the first zero or after n units, so a description that fills its field is taken whole.
// The units are viewed in place as QChar, which is 16 bits wide too, and copied into the string.
QString UnitsUpToZero(const uint16_t* units, int n)
{
    int length = 0;
    while (length < n && units[length] != 0)
        ++length;
    return QString(reinterpret_cast<const QChar*>(units), length);
}
} // namespace reporttext

// ---- records ------------------------------------------------------------------------------

bool OperationsReportCommonItem::read(dealproto::ByteReader& in)
{
    // Checks for the whole record first, so a short rest returns false with no field changed and
    // nothing consumed. The reads below take 275 bytes, 200 of them the description; a new field
    // needs a larger Size.
    if (in.remaining() < Size)
        return false;
    category = in.u8();
    time = in.f64();
    kind = in.i32();
    readUnits(in, description);
    amount = in.f64();
    readCode(in, first);
    readCode(in, second);
    price = in.f64();
    takeProfit = in.f64();
    stopLoss = in.f64();
    commission = in.f64();
    tradeResult = in.f64();
    balance = in.f64();
    return true;
}

bool OperationCommReportCommission::read(dealproto::ByteReader& in)
{
    if (in.remaining() < Size)
        return false;
    category = in.u8();
    time = in.f64();
    kind = in.i32();
    amount = in.f64();
    readCode(in, first);
    readCode(in, second);
    price = in.f64();
    // One byte between price and take profit is not kept; without the skip every later field would
    // be read one byte early.
    in.skip(1);
    takeProfit = in.f64();
    stopLoss = in.f64();
    commission = in.f64();
    tradeResult = in.f64();
    balance = in.f64();
    currentResult = in.f64();
    descriptionLength = in.u8();
    return true;
}

bool OperationReportItemTypeQn::read(dealproto::ByteReader& in)
{
    if (in.remaining() < Size)
        return false;
    category = in.u8();
    time = in.f64();
    kind = in.i32();
    readUnits(in, description);
    amount = in.f64();
    readCode(in, first);
    readCode(in, second);
    price = in.f64();
    takeProfit = in.f64();
    stopLoss = in.f64();
    commission = in.f64();
    return true;
}

// The common item's layout without the leading category byte: the reads take 274 bytes.
bool OperationReportItemTimeQn::read(dealproto::ByteReader& in)
{
    if (in.remaining() < Size)
        return false;
    time = in.f64();
    kind = in.i32();
    readUnits(in, description);
    amount = in.f64();
    readCode(in, first);
    readCode(in, second);
    price = in.f64();
    takeProfit = in.f64();
    stopLoss = in.f64();
    commission = in.f64();
    tradeResult = in.f64();
    balance = in.f64();
    return true;
}

// ---- operation ----------------------------------------------------------------------------

COperationReport& COperationReport::operator=(const OperationsReportCommonItem& item)
{
    category = item.category;
    time = item.time;
    kind = item.kind;
    description = reporttext::UnitsUpToZero(item.description, 100);
    amount = roundFloat(item.amount, 0);
    first = codeText(item.first);
    second = codeText(item.second);
    price = item.price;
    takeProfit = item.takeProfit;
    stopLoss = item.stopLoss;
    commission = item.commission;
    tradeResult = item.tradeResult;
    balance = item.balance;
    return *this;
}

// Sets no description, because the record holds only its length and not its text. The caller has
// to fill it in, or a reused object shows the text of the operation before.
COperationReport& COperationReport::operator=(const OperationCommReportCommission& item)
{
    category = item.category;
    time = item.time;
    kind = item.kind;
    amount = item.amount;
    first = codeText(item.first);
    second = codeText(item.second);
    price = item.price;
    takeProfit = item.takeProfit;
    stopLoss = item.stopLoss;
    commission = item.commission;
    tradeResult = item.tradeResult;
    balance = item.balance;
    currentResult = item.currentResult;
    return *this;
}

COperationReport& COperationReport::operator=(const OperationReportItemTypeQn& item)
{
    category = item.category;
    time = item.time;
    kind = item.kind;
    description = reporttext::UnitsUpToZero(item.description, 100);
    amount = item.amount;
    first = codeText(item.first);
    second = codeText(item.second);
    price = item.price;
    takeProfit = item.takeProfit;
    stopLoss = item.stopLoss;
    commission = item.commission;
    // The record carries neither results nor a balance, so they are zeroed rather than left from
    // an earlier assignment.
    tradeResult = 0;
    balance = 0;
    currentResult = 0;
    return *this;
}

COperationReport& COperationReport::operator=(const OperationReportItemTimeQn& item)
{
    time = item.time;
    kind = item.kind;
    description = reporttext::UnitsUpToZero(item.description, 100);
    amount = item.amount;
    first = codeText(item.first);
    second = codeText(item.second);
    price = item.price;
    takeProfit = item.takeProfit;
    stopLoss = item.stopLoss;
    commission = item.commission;
    tradeResult = item.tradeResult;
    balance = item.balance;
    currentResult = 0;
    return *this;
}

void COperationReport::GetNameInstruments(QString& a, QString& b) const
{
    a = first;
    b = second;
}

// Names the kind given as k, not the object's own. Several kinds share one text, as 2, 3 and 17
// do, and a kind not listed gets a fixed English name that is not translated.
QString& COperationReport::GetNameOperation(QString& name, int k) const
{
    const char* key = nullptr;
    switch (k) {
    case 1:
        key = "Tr0167OpenedPosition";
        break;
    case 2:
    case 3:
    case 17:
        key = "Tr0045DealerMsg";
        break;
    case 4:
        key = "Tr0095Message";
        break;
    case 5:
    case 16:
        key = "Tr0077Message";
        break;
    case 6:
        key = "Tr0028ClsPos";
        break;
    case 7:
        key = "Tr0009AddedPos";
        break;
    case 8:
        key = "Tr0091Message";
        break;
    case 9:
        key = "Tr0114Message";
        break;
    case 15:
        key = "Tr0026Message";
        break;
    default:
        break;
    }
    // These keys have no English text of their own: untranslated they show.
    name = key ? dealing::Text(key, key) : QStringLiteral("Unknown operation");
    return name;
}

// Searches the pairs already met before asking the instrument list, so a table with many
// operations in few pairs asks once per pair. The order counts: first and second swapped are
// another pair. The pointers kept here are plain ones, good only as long as the instruments they
// point to.
const CInstrument* CInstrumentLookup::find(const QString& first, const QString& second)
{
    for (const Found& found : m_found)
        if (found.first == first && found.second == second)
            return found.instrument;
    const CInstrument* instrument = m_instruments ? m_instruments->getInstrForTwoName(first, second) : nullptr;
    // A pair that is not found is stored too, as null, so it is not searched again; an instrument
    // added to the list later stays unknown to this lookup.
    m_found.push_back({first, second, instrument});
    return instrument;
}

QString COperationReport::pairText(const char* versusKey, const char* versusText) const
{
    return codeHtml(first) + QLatin1Char(' ') + referencesOf(versusKey, versusText) + QLatin1Char(' ') +
        codeHtml(second);
}

QString& COperationReport::CreateHTMLStr(QString& row, const CListInstrument& instruments, int tableType,
                                         bool byTime) const
{
    // A lookup made here lives for one row and saves nothing between rows; for a whole table, call
    // the overload that takes a shared lookup.
    CInstrumentLookup lookup(instruments);
    return CreateHTMLStr(row, lookup, tableType, byTime);
}

// Table type 1 shows money in and out, 2 shows time and text only, and 0 lets the kind pick the
// builder; any other type leaves row as it was. Within type 0, kinds 8 and 10 need no instrument,
// and the rest give no row when the pair is unknown.
QString& COperationReport::CreateHTMLStr(QString& row, CInstrumentLookup& instruments, int tableType,
                                         bool byTime) const
{
    switch (tableType) {
    case 1:
        return CreateHTMLFinStr(row);
    case 2:
        return CreateHTMLOtherStr(row);
    case 0:
        switch (kind) {
        case 8:
            return CreateHTMLAddDepo(row, instruments.list());
        case 10:
            return CreateHTMLOtherOperation(row, instruments.list());
        case 12:
            return sumSDRow(row, instruments.find(first, second), byTime);
        case 26:
            return repaymentRow(row, instruments.find(first, second), byTime);
        default:
            return opMoneyRow(row, instruments.find(first, second), byTime);
        }
    default:
        return row;
    }
}

QString& COperationReport::CreateHTMLStrOpMoney(QString& row, const CListInstrument& instruments, bool byTime) const
{
    return opMoneyRow(row, instruments.getInstrForTwoName(first, second), byTime);
}

QString& COperationReport::CreateHTMLSumSDStr(QString& row, const CListInstrument& instruments, bool byTime) const
{
    return sumSDRow(row, instruments.getInstrForTwoName(first, second), byTime);
}

QString& COperationReport::CreateRepaymentMoney(QString& row, const CListInstrument& instruments, bool byTime) const
{
    return repaymentRow(row, instruments.getInstrForTwoName(first, second), byTime);
}

// Writes eleven cells, or twelve with the balance column that byTime adds. A value that does not
// apply to the kind becomes a blank cell instead of being left out, since a missing cell would
// shift the rest of the row to the left.
QString& COperationReport::opMoneyRow(QString& row, const CInstrument* instrument, bool byTime) const
{
    if (!instrument)
        return row;
    const int k = kind;
    QString out = QStringLiteral("<tr>") + CRLF;
    out += QLatin1String("<td>") + timeText(time) + QLatin1String("</td>") + CRLF;
    out += QLatin1String("<td>");
    reporttext::AppendReferences(out, description);
    out += QLatin1String("</td>") + CRLF;
    out += QLatin1String("<td><div align=\"center\">") +
        (amount >= 0 ? referencesOf("EX0393", "BUY") : referencesOf("EX0394", "SELL")) + QLatin1String("</div></td>");
    // Kinds 13, 15 and 16 show no size, pair or price, so three blanks stand in for them, and the
    // commission cell is blanked further down as well.
    const bool noTrade = oneOf(k, {13, 15, 16});
    if (noTrade) {
        out += Blank;
        out += Blank;
        out += Blank;
    } else {
        QString size;
        out += numberCell(wholeAmount(amount), 0) + QLatin1String("<div align=\"center\">") +
            GetDecimalValue(size, wholeAmount(amount)) + QLatin1String("</div></td>");
        out += QLatin1String("<td><div align=\"center\">") + pairText("EX0395", "vs.") + QLatin1String("</div></td>");
        out += priceCell(price, instrument) + QLatin1String("<div align=\"center\">") + priceText(price, instrument) +
            QLatin1String("</div></td>");
    }
    if (oneOf(k, {2, 6, 13, 14, 15, 16})) {
        out += Blank;
        out += Blank;
    } else {
        // Exactly 0 means no limit: the cell then holds words under a plain tag, so a spreadsheet
        // does not read a limit of 0 from it.
        out += (takeProfit == 0 ? QStringLiteral("<td>") : moneyCell(takeProfit)) +
            QLatin1String("<div align=\"center\">") +
            (takeProfit == 0 ? referencesOf("EX0335", "unlimited") : money(takeProfit)) + QLatin1String("</div></td>");
        out += (stopLoss == 0 ? QStringLiteral("<td>") : moneyCell(stopLoss)) +
            QLatin1String("<div align=\"center\">") +
            (stopLoss == 0 ? referencesOf("EX0337", "limited by the account size") : money(stopLoss)) +
            QLatin1String("</div></td>");
    }
    // The sign is turned for display: a commission of 2.5 shows as -2.5.
    if (noTrade)
        out += Blank;
    else
        out += moneyCell(-commission) + QLatin1String("<div align=\"right\">") + money(-commission) +
            QLatin1String("</div></td>");
    // These kinds show no result. For the others a profit is bold, while zero and a loss are
    // plain.
    if (oneOf(k, {1, 4, 5, 6, 7, 11, 13}))
        out += Blank;
    else if (tradeResult > 0)
        out += moneyCell(tradeResult) + QLatin1String("<b><div align=\"right\">") + money(tradeResult) +
            QLatin1String("</b></div></td>");
    else
        out += moneyCell(tradeResult) + QLatin1String("<div align=\"right\">") + money(tradeResult) +
            QLatin1String("</div></td>");
    if (byTime)
        out +=
            moneyCell(balance) + QLatin1String("<div align=\"right\">") + money(balance) + QLatin1String("</div></td>");
    out += moneyCell(currentResult) + QLatin1String("<div align=\"right\">") + money(currentResult) +
        QLatin1String("</div></td>");
    out += QLatin1String("</tr>") + CRLF;
    row = out;
    return row;
}

// A grey row without a time or any money: the first cell is blank, the description is aligned
// right, and only side, size, pair and price follow.
QString& COperationReport::sumSDRow(QString& row, const CInstrument* instrument, bool byTime) const
{
    if (!instrument)
        return row;
    const QLatin1String grey("<td><div align=\"center\"><font color=\"#cccccc\">");
    const QLatin1String end("</font></div></td>");
    QString out = QStringLiteral("<tr>") + CRLF + Blank;
    out += QLatin1String("<td><div align=\"right\"><font color=\"#cccccc\">");
    reporttext::AppendReferences(out, description);
    out += end;
    out += grey + (amount >= 0 ? referencesOf("EX0119", "Buy") : referencesOf("EX0120", "Sell")) + end;
    const QLatin1String greyText("<div align=\"center\"><font color=\"#cccccc\">");
    QString size;
    out += numberCell(std::fabs(amount), 0) + greyText + GetDecimalValue(size, std::fabs(amount), 0) + end;
    out += grey + pairText("EX0121", "vs.") + end;
    out += priceCell(price, instrument) + greyText + priceText(price, instrument) + end;
    if (byTime)
        out += Blank;
    out += QLatin1String("<td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td></font>");
    out += QLatin1String("</tr>") + CRLF;
    row = out;
    return row;
}

// Only time and description are filled. Nine blanks bring the row to eleven cells, whatever the
// table's byTime, which is not passed in.
QString& COperationReport::CreateHTMLOtherOperation(QString& row, const CListInstrument&) const
{
    QString out = QStringLiteral("<tr>") + CRLF + QLatin1String("<td>") + timeText(time) + QLatin1String("</td>") +
        CRLF + QLatin1String("<td>");
    reporttext::AppendReferences(out, description);
    out += QLatin1String("</td>") + CRLF;
    for (int i = 0; i < 9; ++i)
        out += Blank;
    out += QLatin1String("</tr>") + CRLF;
    row = out;
    return row;
}

// Seven blanks put the amount in the tenth cell, where opMoneyRow shows the result, and the
// balance in the eleventh. No instrument is looked up, so the row is written even when the
// operation names no known pair.
QString& COperationReport::CreateHTMLAddDepo(QString& row, const CListInstrument&) const
{
    QString out = QStringLiteral("<tr>") + CRLF + QLatin1String("<td>") + timeText(time) + QLatin1String("</td>") +
        CRLF + QLatin1String("<td>");
    reporttext::AppendReferences(out, description);
    out += QLatin1String("</td>") + CRLF;
    for (int i = 0; i < 7; ++i)
        out += Blank;
    out += moneyCell(amount) + QLatin1String("<div align=\"right\">") + money(amount) +
        QLatin1String("</font></div></td>");
    out += moneyCell(balance) + QLatin1String("<div align=\"right\">") + money(balance) +
        QLatin1String("</font></div></td>");
    out += QLatin1String("</tr>") + CRLF;
    row = out;
    return row;
}

// The instrument only decides whether the row is written; the pair shown comes from the record's
// own codes. Besides the balance, the commission is the one amount shown, with its sign turned and
// in bold.
QString& COperationReport::repaymentRow(QString& row, const CInstrument* instrument, bool byTime) const
{
    if (!instrument)
        return row;
    QString out = QStringLiteral("<tr>") + CRLF + QLatin1String("<td>") + timeText(time) + QLatin1String("</td>") +
        CRLF + QLatin1String("<td>");
    reporttext::AppendReferences(out, description);
    out += QLatin1String("</td>") + CRLF;
    out += Blank;
    out += Blank;
    out += QLatin1String("<td><div align=\"center\">") + pairText("EX0121", "vs.") + QLatin1String("</div></td>");
    out += Blank;
    out += Blank;
    out += Blank;
    out += moneyCell(-commission) + QLatin1String("<b><div align=\"right\">") + money(-commission) +
        QLatin1String("</b></div></td>");
    out += Blank;
    if (byTime)
        out +=
            moneyCell(balance) + QLatin1String("<div align=\"right\">") + money(balance) + QLatin1String("</div></td>");
    out += QLatin1String("</tr>") + CRLF;
    row = out;
    return row;
}

QString& COperationReport::CreateHTMLFinStr(QString& row) const
{
    QString out = QStringLiteral("<tr>") + CRLF + QLatin1String("<td>") + timeText(time) + QLatin1String("</td>") +
        CRLF + QLatin1String("<td>");
    reporttext::AppendReferences(out, description);
    out += QLatin1String("</td>");
    // Two amount columns, first money in, then money out: 50 is written as 50 and a blank, -50 as
    // a blank and -50. Zero goes to the first.
    if (amount < 0) {
        out += Blank;
        out +=
            moneyCell(amount) + QLatin1String("<div align=\"right\">") + money(amount) + QLatin1String("</div></td>");
    } else {
        // Here fabs matters for a negative zero, which is not less than 0 and could otherwise show
        // a minus.
        out += moneyCell(std::fabs(amount)) + QLatin1String("<div align=\"right\">") + money(std::fabs(amount)) +
            QLatin1String("</div></td>");
        out += Blank;
    }
    out += QLatin1String("</tr>") + CRLF;
    row = out;
    return row;
}

QString& COperationReport::CreateHTMLOtherStr(QString& row) const
{
    QString out = QStringLiteral("<tr>") + CRLF + QLatin1String("<td>") + timeText(time) + QLatin1String("</td>") +
        CRLF + QLatin1String("<td>");
    reporttext::AppendReferences(out, description);
    out += QLatin1String("</td></tr>") + CRLF;
    row = out;
    return row;
}

// ---- lists and sums --------------------------------------------------------------------

void CListOperationReport::clear()
{
    // The sums go back to zero together with the operations they were taken from. The instrument
    // is left alone, so the list can be filled again for the same pair.
    commissionSum = 0;
    resultSum = 0;
    depositsSum = 0;
    withdrawalsSum = 0;
    operations.clear();
    summedCount = 0;
    summedFirst = 0;
    summedSecond = 0;
}

QString& CListOperationReport::getNameInstr(QString& name) const
{
    if (!instrument)
        return name;
    QString a, b;
    instrument->GetFullTwoName(a, b);
    name = a + QLatin1Char(' ') + dealing::Text("EX0121", "vs.") + QLatin1Char(' ') + b;
    return name;
}

void CCreateTableHtl::operator()(const COperationReport& operation) const
{
    // A fresh row each time: an operation that yields no row then adds nothing, instead of the
    // previous row once more.
    QString row;
    target += operation.CreateHTMLStr(row, instruments, tableType, byTime);
}

void CCreateTableHtl::operator()(const std::vector<COperationReport>& operations) const
{
    for (const COperationReport& operation : operations)
        (*this)(operation);
}

void CSumOperation::operator()(const std::vector<COperationReport>& operations) const
{
    (*this)(operations.begin(), operations.end());
}

// Adds to the sums without clearing them, so a caller can sum the old operations once and later
// pass only the range of new ones. For a fresh sum both must start at 0.
void CSumOperation::operator()(std::vector<COperationReport>::const_iterator from,
                               std::vector<COperationReport>::const_iterator to) const
{
    for (; from != to; ++from) {
        commission += from->commission;
        // Kind 6 counts with its commission but not with its result, which opMoneyRow leaves blank
        // as well.
        if (from->kind != 6)
            result += from->tradeResult;
    }
}

void CPLSumOperation::operator()(const std::vector<COperationReport>& operations) const
{
    (*this)(operations.begin(), operations.end());
}

void CPLSumOperation::operator()(std::vector<COperationReport>::const_iterator from,
                                 std::vector<COperationReport>::const_iterator to) const
{
    // Splits on the same sign test as CreateHTMLFinStr: 100, -30 and 20 add 120 to the deposits
    // and 30, as a positive number, to the withdrawals.
    for (; from != to; ++from) {
        if (from->amount < 0)
            withdrawals += std::fabs(from->amount);
        else
            deposits += from->amount;
    }
}

void CSumListsOperation::operator()(const std::vector<CListOperationReport*>& lists) const
{
    for (CListOperationReport* list : lists) {
        if (!list)
            continue;
        // The list's own sums start over, so a second run does not double them. The overall
        // commission and result are not reset here, so the caller must start them at 0.
        list->commissionSum = 0;
        list->resultSum = 0;
        CSumOperation{list->commissionSum, list->resultSum}(list->operations);
        commission += list->commissionSum;
        result += list->resultSum;
    }
}
