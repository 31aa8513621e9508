/*
 * Gathers an account statement from its packets, sorts the operations into lists, keeps their sums
 * and writes the result as HTML tables. Statements come by two routes: initSingle reads packets
 * that each repeat the balances, while the _TW methods need a head packet first and then check the
 * report id of what follows. A statement by type goes through route() into lists per currency
 * pair, financial and other operations, and is summed after each data packet. A statement by time
 * puts its operations into the one list `other` in arrival order. The table methods only read
 * these lists and sums, so they run after the packets.
 */
#include "modules/dealing/reports/reportdata.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/protocol/idspacket.h"
#include "modules/dealing/session/idsobject.h"

#include <algorithm>

namespace {
// Characters a statement row takes at most in the usual case (about 850 for
// a trade with its texts as character references).
constexpr int RowRoom = 1024;
// Rows the room is made for at most (32 MB of text).
constexpr int MostRowsReserved = 16384;
const QLatin1String CRLF("\r\n");
const QLatin1String Blank("<td>&nbsp;</td>");
const char ErrorFind[] = "Error find in <CReportData::InitPacketTime>";
const char ErrorType[] = "Error type packets in <CReportData::InitPacketTime>";

// Builds the one wording used for both exception types, so a refused packet is described alike
// whether the caller throws IdsException or IdsReportException.
std::string refusal(int type, int length, const char* where)
{
    return "Refused report packet " + std::to_string(type) + " of " + std::to_string(length) + " bytes in <" + where +
        ">";
}

// Logs before throwing, so the refusal is on record whatever the catcher does with the exception.
// It does not return, and callers rely on that: they go on reading right after the call without an
// else.
[[noreturn]] void refuse(int type, int length, const char* where)
{
    const std::string text = refusal(type, length, where);
    dealproto::LogMessage(QString::fromStdString(text));
    throw IdsException(text);
}

// The assignment looks idle but is not: QString is implicitly shared, so taking the earlier equal
// text drops this text's own buffer and leaves both pointing at one.
void shareEqual(QString& text, const QString& earlier)
{
    if (text == earlier)
        text = earlier;
}

// The items of 181, 182 and 203: each record followed by its description.
// False when one of them runs past the body; nothing is kept then.
bool readWideItems(dealproto::ByteReader& in, std::vector<COperationReport>& out)
{
    std::vector<uint16_t> units;
    // An upper bound on the items to come, since each takes at least its fixed record: 850 bytes
    // left make room for 10, and fewer arrive if descriptions follow.
    out.reserve(out.size() + size_t(in.remaining() / OperationCommReportCommission::Size));
    while (in.remaining() > 0) {
        OperationCommReportCommission record;
        if (!record.read(in))
            return false;
        // The length counts bytes, not characters, and comes from the packet, so it is held
        // against what is left of the body before the units are read.
        const int length = record.descriptionLength;
        if (length > in.remaining())
            return false;
        units.resize(size_t(length / 2));
        for (uint16_t& unit : units)
            unit = in.u16();
        // An odd length leaves one byte that is no whole unit. It must be stepped over or the next
        // record would be read one byte early: a length of 7 gives 3 units and 1 skipped byte.
        in.skip(length % 2);
        COperationReport operation;
        operation = record;
        // Assigning the record leaves the description alone, so it is set separately here. The
        // text ends at the first zero unit, or after the units read if there is none.
        operation.description = reporttext::UnitsUpToZero(units.data(), int(units.size()));
        // Thousands of trades name the same few codes: equal codes share one
        // text instead of each keeping a copy.
        if (!out.empty()) {
            // Comparing with the previous operation alone is enough for runs of the same pair:
            // each takes its text from the one before, so a whole run ends up on a single buffer.
            shareEqual(operation.first, out.back().first);
            shareEqual(operation.second, out.back().second);
        }
        out.push_back(std::move(operation));
    }
    return true;
}

// Turns text into decimal character references, so a character such as '<' in a translated text is
// shown as itself and cannot be read as markup, and the page does not depend on its encoding.
QString references(const QString& text)
{
    QString out;
    reporttext::AppendReferences(out, text);
    return out;
}

QString title(const char* key, const char* english)
{
    return references(dealing::Text(key, english));
}

// Totals are summed and shown in double: a single float is a cent off
// already above about 100,000.
QString totalMoney(double value)
{
    QString out;
    return GetDecimalValueMoney(out, value, 2, dealing::moneyPosition(), dealing::glDollar());
}

// A total's bold cell; a spreadsheet reading the exported page takes it
// for the number it shows.
QString totalCell(double value)
{
    // The attributes get the same value and the same 2 decimals as the visible text; change one
    // and the other has to follow, or the spreadsheet and the page will disagree.
    return QLatin1String("<td") + SpreadsheetNumberAttributes(value, 2) + QLatin1String("><div align=\"right\"><b>") +
        totalMoney(value) + QLatin1String("</b></div></td>");
}

// The same cell as totalCell except for single quotes around the align value; the financial table
// uses this form and the trades table the other.
QString totalCellQuoted(double value)
{
    return QLatin1String("<td") + SpreadsheetNumberAttributes(value, 2) + QLatin1String("><div align='right'><b>") +
        totalMoney(value) + QLatin1String("</b></div></td>");
}

// One heading cell: the markup on either side of the text, and the key and English text handed to
// dealing::Text. The widths and spans live in the opening markup, so the column layout is set by
// the callers' lists.
struct HeadCell
{
    const char* opening;
    const char* closing;
    const char* key;
    const char* english;
};

void headRow(QString& html, std::initializer_list<HeadCell> cells)
{
    html += QLatin1String("<tr bgcolor=#D9EBEF>") + CRLF;
    for (const HeadCell& cell : cells)
        html += QLatin1String(cell.opening) + title(cell.key, cell.english) + QLatin1String(cell.closing) + CRLF;
    html += QLatin1String("</tr>") + CRLF;
}

void caption(QString& html, const char* key, const char* english)
{
    html += QLatin1String("<blockquote><blockquote><p align=\"left\"><b><font size=\"+2\">") + title(key, english) +
        QLatin1String(":</b></font></p></blockquote></blockquote>");
}
} // namespace

CReportData::CReportData(const CIdsObject* session) : m_session(session)
{
    initHeadData();
}

CReportData::~CReportData()
{
    // The pair lists are created with new in route() and owned by this object; `current` points at
    // one of them and owns nothing.
    for (CListOperationReport* list : pairLists)
        delete list;
}

const CListInstrument* CReportData::instruments() const
{
    // A list set directly on the report wins over the session's. With neither, the result is null.
    if (m_instruments)
        return m_instruments;
    return m_session ? m_session->Instruments() : nullptr;
}

int CReportData::getNewReportId(VersionReport v)
{
    // A single report always has id 0. Other ids run from 1 to 2147483647 and then start again at
    // 1, so the counter never overflows and never hands out 0, which would look like a single
    // report.
    version = v;
    if (v == vrSingle) {
        reportId = 0;
        return reportId;
    }
    reportId = reportId >= 2147483647 || reportId < 0 ? 1 : reportId + 1;
    return reportId;
}

void CReportData::InitHeadData(float start, float end, uint16_t number, uint16_t count)
{
    InitHeadDataWide(double(start), double(end), number, count);
}

void CReportData::InitHeadDataWide(double start, double end, uint16_t number, uint16_t count)
{
    startBalance = start;
    endBalance = end;
    headWord1 = number;
    headWord2 = count;
}

void CReportData::InitReport_TW(int32_t id, uint8_t sort, double start, double end)
{
    // The sort byte is kept twice: as it came, to choose how data packets are read and whether the
    // end packet sums by type, and as 0 or 1, to choose the page layout.
    reportId = id;
    sortByte = sort;
    tablesByType = sort != 0 ? 1 : 0;
    startBalance = start;
    endBalance = end;
}

void CReportData::initHeadData()
{
    reportId = 0;
    // -1 marks that no packet has been taken yet. A real count is an unsigned 16-bit value, 0 to
    // 65535, so it cannot be mistaken for the mark.
    expectedCount = -1;
    receivedNumber = 0;
    fio.InitData();
}

void CReportData::clearData()
{
    reportId = 0;
    // Neither 0 nor 1 until a head sets it. CreateTableHtml tests only for 0, so a cleared report
    // is drawn with the tables by type.
    tablesByType = 2;
    for (CListOperationReport* list : pairLists)
        delete list;
    pairLists.clear();
    finance.clear();
    other.clear();
    // The list it pointed to has just been deleted. The settled sums go as well, because they
    // describe lists that no longer exist.
    current = nullptr;
    m_settled = Settled();
    initHeadData();
}

// Puts one operation into the list its category calls for: 0 trades, 1 financial, 2 other. It
// takes the operation over by moving it, and throws, after logging, on another category or on a
// trade whose pair has no instrument.
void CReportData::route(COperationReport&& operation, bool checkCodes, CPairFinder& pairs)
{
    auto fail = [](const char* text) {
        dealproto::LogMessage(QString::fromLatin1(text));
        throw IdsException(text);
    };
    switch (operation.category) {
    case 0: {
        // Packets with the narrow records ask for this check, so an empty code is refused before
        // the lookup. For wide records the lookup alone decides.
        if (checkCodes && (operation.first.isEmpty() || operation.second.isEmpty()))
            fail(ErrorFind);
        const CInstrument* instrument = pairs.find(operation.first, operation.second);
        if (!instrument)
            fail(ErrorFind);
        // Only the current list is compared, so the grouping follows arrival order. Trades
        // arriving as pair A, A, B, A give three lists: two trades, one, and one. This is also
        // what lets sumByType treat the lists before the current one as finished.
        if (!current || !current->instrument || uint8_t(current->instrument->id()) != uint8_t(instrument->id())) {
            pairLists.push_back(new CListOperationReport(instrument));
            current = pairLists.back();
        }
        current->operations.push_back(std::move(operation));
        break;
    }
    case 1:
        finance.operations.push_back(std::move(operation));
        break;
    case 2:
        other.operations.push_back(std::move(operation));
        break;
    default:
        fail(ErrorType);
    }
}

// The list's two sums over all its operations, taken on from where the last
// packet left them.
template <class Sum> void sumOnward(CListOperationReport& list, double& first, double& second)
{
    // The list is shorter than what has been summed, so it was emptied or cut since. The running
    // sums no longer match it and the count starts again from zero.
    if (list.summedCount > list.operations.size()) {
        list.summedCount = 0;
        list.summedFirst = 0;
        list.summedSecond = 0;
    }
    // Only operations added since the last call are visited: with 200 already summed and 250 in
    // the list, the last 50 are added. This holds as long as operations are appended and summed
    // ones are not changed in place.
    const auto from = list.operations.cbegin() + std::ptrdiff_t(list.summedCount);
    Sum{list.summedFirst, list.summedSecond}(from, list.operations.cend());
    list.summedCount = list.operations.size();
    first = list.summedFirst;
    second = list.summedSecond;
}

// The same sums as CSumListsOperation and CPLSumOperation over the whole
// lists, without adding the earlier packets' operations again each time.
void CReportData::sumByType()
{
    // The settled sums are good only while the last list they cover is still at its place. If the
    // lists were replaced or are fewer, everything is added again from the first.
    if (m_settled.count > pairLists.size() || (m_settled.count > 0 && pairLists[m_settled.count - 1] != m_settled.last))
        m_settled = Settled();
    // The totals start from the finished lists and then take in the rest. With settled commissions
    // of 30 and a current list at 5, the total is 35, and 37 once that list grows to 7; the 30 is
    // not added up again.
    commissionTotal = m_settled.commission;
    resultTotal = m_settled.result;
    for (size_t i = m_settled.count; i < pairLists.size(); ++i) {
        CListOperationReport* list = pairLists[i];
        if (!list)
            continue;
        sumOnward<CSumOperation>(*list, list->commissionSum, list->resultSum);
        commissionTotal += list->commissionSum;
        resultTotal += list->resultSum;
    }
    // Trades only ever join the current list: the lists before it are
    // complete, and what they add to the totals is added once.
    while (m_settled.count < pairLists.size() && pairLists[m_settled.count] != current) {
        const CListOperationReport* list = pairLists[m_settled.count++];
        m_settled.last = list;
        if (!list)
            continue;
        m_settled.commission += list->commissionSum;
        m_settled.result += list->resultSum;
    }
    sumOnward<CPLSumOperation>(finance, finance.depositsSum, finance.withdrawalsSum);
}

void CReportData::initSingle(const CIdsPacket& packet, int type, bool wide, bool byType)
{
    const int length = packet.bodyLength();
    // An empty packet is ignored, and so is one that comes after the report is complete.
    if (length <= 0 || isReadyReport())
        return;
    // Two balances and two 16-bit words: 8 + 8 + 2 + 2 = 20 bytes with doubles, 4 + 4 + 2 + 2 = 12
    // with floats.
    const int head = wide ? 20 : 12;
    if (length < head)
        refuse(type, length, "CReportData::InitPacket");
    dealproto::ByteReader in(packet.bodyData(), length);
    double start, end;
    if (wide) {
        start = in.f64();
        end = in.f64();
    } else {
        start = in.f32();
        end = in.f32();
    }
    const uint16_t number = in.u16();
    const uint16_t count = in.u16();

    // The items are read in full before the report changes, so a packet refused for its length or
    // its items leaves the earlier statement as it was.
    std::vector<COperationReport> operations;
    if (wide) {
        if (!readWideItems(in, operations))
            refuse(type, length, "CReportData::InitPacket");
    } else {
        // Bytes after the last whole record are not an operation.
        operations.reserve(size_t(in.remaining() / OperationsReportCommonItem::Size));
        OperationsReportCommonItem record;
        while (record.read(in)) {
            COperationReport operation;
            operation = record;
            operations.push_back(std::move(operation));
        }
    }

    // The first packet of a statement clears the previous one. The clearing puts expectedCount
    // back to -1 and resets the table kind, so both are set after it. Later packets only add
    // operations; their balances are read past and not kept.
    if (expectedCount == -1) {
        clearData();
        tablesByType = byType ? 1 : 0;
        expectedCount = count;
        InitHeadDataWide(start, end, number, count);
    }
    receivedNumber = number;
    // By time, operations keep their arrival order whatever their category, and no sums are made
    // here.
    if (!byType) {
        other.operations.insert(other.operations.end(), operations.begin(), operations.end());
        return;
    }
    CPairFinder pairs(instruments());
    for (COperationReport& operation : operations)
        route(std::move(operation), !wide, pairs);
    sumByType();
}

// Checks that the packet belongs to this report and throws if the id is missing or foreign. It
// reads with a reader of its own, so callers start again at the first byte and skip the 4 bytes of
// the id themselves.
int32_t CReportData::framedId(const CIdsPacket& packet, const char* where) const
{
    dealproto::ByteReader in(packet.bodyData(), packet.bodyLength());
    const int32_t id = in.i32();
    if (!in.ok() || !isMyIdReport(id))
        throw IdsReportException(std::string("Mismatch Id ") + where);
    return id;
}

void CReportData::InitHeadPacket_TW(const CIdsPacket& packet, const CIdsObject&)
{
    // The head has one exact size: id 4, an unused byte 1, sort 1, and two balances of 8, which
    // makes 22.
    if (packet.bodyLength() != 22)
        throw IdsReportException(refusal(198, packet.bodyLength(), "CReportData::InitHeadPacket_TW"));
    dealproto::ByteReader in(packet.bodyData(), packet.bodyLength());
    const int32_t id = in.i32();
    in.u8();
    const uint8_t sort = in.u8();
    const double start = in.f64();
    const double end = in.f64();
    // Clearing must come before the new values are stored, because it sets the report id to 0 and
    // the table kind to 2. With the order turned round, the id check would not see the id just
    // received.
    clearData();
    InitReport_TW(id, sort, start, end);
}

void CReportData::InitDataPacket_TW(const CIdsPacket& packet)
{
    // The sort byte comes from the head packet, so the head has to be taken before any data
    // packet.
    if (sortByte != 0)
        InitPacketType_TW(packet);
    else
        InitPacketTime_TW(packet);
}

void CReportData::InitPacketTime_TW(const CIdsPacket& packet)
{
    framedId(packet, "CReportData::InitPosition_TW");
    dealproto::ByteReader in(packet.bodyData(), packet.bodyLength());
    in.skip(4);
    // Items are gathered in a local list and appended only when the whole body could be read, so a
    // broken packet adds nothing.
    std::vector<COperationReport> operations;
    if (!readWideItems(in, operations))
        throw IdsReportException(refusal(203, packet.bodyLength(), "CReportData::InitPacketTime_TW"));
    other.operations.insert(other.operations.end(), operations.begin(), operations.end());
}

void CReportData::InitPacketType_TW(const CIdsPacket& packet)
{
    framedId(packet, "CReportData::InitPosition_TW");
    dealproto::ByteReader in(packet.bodyData(), packet.bodyLength());
    in.skip(4);
    std::vector<COperationReport> operations;
    if (!readWideItems(in, operations))
        throw IdsReportException(refusal(203, packet.bodyLength(), "CReportData::InitPacketType_TW"));
    CPairFinder pairs(instruments());
    // The codes are not checked for being empty here; a pair the lookup cannot find still makes
    // route() throw.
    for (COperationReport& operation : operations)
        route(std::move(operation), false, pairs);
    sumByType();
}

void CReportData::InitFio_TW(const CIdsPacket& packet)
{
    framedId(packet, "CReportData::InitFio_TW");
    if (!fio.InitPacket(packet))
        throw IdsReportException(refusal(202, packet.bodyLength(), "CReportData::InitFio_TW"));
}

void CReportData::InitEndPacket_TW(const CIdsPacket& packet)
{
    framedId(packet, "CReportData::InitPosition_TW");
    if (sortByte != 0)
        sumByType();
    // Set to zero first because the summing adds to what is there, so a repeated end packet gives
    // the same sums instead of doubled ones. The whole list is summed once here, since the data
    // packets leave these two sums alone.
    other.commissionSum = 0;
    other.resultSum = 0;
    CSumOperation{other.commissionSum, other.resultSum}(other.operations);
    closeReport();
}

// ---- tables ----------------------------------------------------------------------------

QString& CReportData::CreateHeadTypeTableOperation(QString& html)
{
    html += QLatin1String("<table width='100%'  border='0' cellpadding='0' cellspacing='0'>") + CRLF;
    const char* b = "</b></div></td>";
    const char* i = "</i></div></td>";
    // Two heading rows make 11 columns. Cells with rowspan 2 reach through both rows, while the
    // trade heading spans 4 columns and the limits heading 2, which are the 6 cells of the second
    // row. Adding a column means changing the spans, the rows and the total lines together.
    headRow(
        html,
        {{"<td width='15%' rowspan='2' valign='middle' ><div align='center'><b>", b, "EX0326", "Time and Date (GMT)"},
         {"<td width='20%' rowspan='2' valign='middle' ><div align='center'><b>", b, "EX0327", "Transaction"},
         {"<td width='30%' colspan='4' valign='middle' ><div align='center'><b>", b, "EX0328", "Trade"},
         {"<td width='10%' colspan='2' valign='middle' ><div align='center'><b>", b, "EX0333", "Limits"},
         {"<td width='7%' rowspan='2' valign='middle' ><div align='center'><b>", b, "EX0338", "Commission"},
         {"<td width='9%' rowspan='2' valign='middle' ><div align='center'><b>", b, "EX0339", "Trade completed"},
         {"<td width='9%' rowspan='2' valign='middle' ><div align='center'><b>", b, "EX0449", "Current result"}});
    headRow(html,
            {{"<td width='7%' valign='middle' ><div align='center'><i>", i, "EX0329", "Transaction"},
             {"<td width='8%' valign='middle' ><div align='center'><i>", i, "EX0330", "Trade size"},
             {"<td width='9%' valign='middle' ><div align='center'><i>", " </i></div></td>", "EX0331", "Currency"},
             {"<td width='6%' valign='middle' ><div align='center'><i>", i, "EX0332", "Price"},
             {"<td width='8%' valign='middle' ><div align='center'><i>", i, "EX0334", "Take-profit"},
             {"<td width='8%' valign='middle' ><div align='center'><i>", i, "EX0336", "Stop-loss"}});
    return html;
}

QString& CReportData::CreateHeadTimeTableOperation(QString& html)
{
    html += QLatin1String("<table width='100%'  border='0' cellpadding='0' cellspacing='0'>") + CRLF;
    const char* b = "</b></div></td>";
    const char* i = "</i></div></td>";
    // Laid out like the table by type, with one more column: the balance after each operation,
    // which makes sense only when the rows run in time order.
    headRow(
        html,
        {{"<td width='13%' rowspan='2' valign='middle'><div align='center'><b>", b, "EX0326", "Time and Date (GMT)"},
         {"<td width='11%' rowspan='2' valign='middle'><div align='center'><b>", b, "EX0327", "Transaction"},
         {"<td width='30%' colspan='4' valign='middle'><div align='center'><b>", b, "EX0328", "Trade"},
         {"<td width='10%' colspan='2' valign='middle'><div align='center'><b>", b, "EX0333", "Limits"},
         {"<td width='10%' rowspan='2' valign='middle'><div align='center'><b>", b, "EX0338", "Commission"},
         {"<td width='9%'  rowspan='2' valign='middle'><div align='center'><b>", b, "EX0339", "Trade completed"},
         {"<td width='9%'  rowspan='2' valign='middle'><div align='center'><b>", b, "EX0340", "Balance Statement"},
         {"<td width='8%'  rowspan='2' valign='middle'><div align='center'><b>", b, "EX0449", "Current result"}});
    headRow(html,
            {{"<td width='6%' valign='middle'><div align='center'><i>", i, "EX0329", "Transaction"},
             {"<td width='7%' valign='middle'><div align='center'><i>", i, "EX0330", "Trade size"},
             {"<td width='8%' valign='middle'><div align='center'><i>", i, "EX0331", "Currency"},
             {"<td width='5%' valign='middle'><div align='center'><i>", i, "EX0332", "Price"},
             {"<td width='7%' valign='middle'><div align='center'><i>", i, "EX0334", "Take-profit"},
             {"<td width='7%' valign='middle'><div align='center'><i>", i, "EX0336", "Stop-loss"}});
    return html;
}

QString& CReportData::CreateHeadFinanceTableOperation(QString& html)
{
    html += QLatin1String("<table width='80%'  border='0' cellspacing='0' cellpadding='0'>");
    const char* b = "</b></div></td>";
    headRow(html,
            {{"<td width='20%' valign='middle'><div align='center'><b>", b, "EX0326", "Time and Date (GMT)"},
             {"<td width='40%' valign='middle'><div align='center'><b>", b, "EX0327", "Transaction"},
             {"<td width='18%' valign='middle'><div align='center'><b>", b, "EX0344", "Account deposits"},
             {"<td width='18%' valign='middle'><div align='center'><b>", b, "EX0345", "Account withdrawals"}});
    return html;
}

QString& CReportData::CreateHeadOtherTableOperation(QString& html)
{
    html += QLatin1String("<table width='50%'  border='0' cellspacing='0' cellpadding='0'>");
    const char* b = "</b></div></td>";
    headRow(html,
            {{"<td width='30%' valign='middle'><div align='center'><b>", b, "EX0326", "Time and Date (GMT)"},
             {"<td width='70%' valign='middle'><div align='center'><b>", b, "EX0327", "Transaction"}});
    return html;
}

QString& CReportData::CreateFooterTableOperation(QString& html)
{
    html += QLatin1String("</tr>") + CRLF + QLatin1String("</table>") + CRLF;
    return html;
}

QString& CReportData::CreateTableHtml(QString& html, const CListInstrument& list,
                                      const CListPositionNlf& positions) const
{
    // Room for the whole page at once: a statement of thousands of rows
    // otherwise moves the text it has written every time it outgrows it.
    // A statement larger than the bound grows as usual beyond it.
    size_t rows = finance.operations.size() + other.operations.size();
    // Each pair adds two rows beyond its trades: its total line and the blank line under it.
    for (const CListOperationReport* pair : pairLists)
        rows += pair ? pair->operations.size() + 2 : 0;
    // The bound is put on the rows before multiplying, so the figure stays within an int: at most
    // 16384 * 1024 = 16777216 characters. A statement of 1000 rows gets 1024000.
    const size_t room = std::min(rows, size_t(MostRowsReserved)) * RowRoom;
    html.reserve(html.size() + 4096 + int(room));
    if (tablesByType != 0)
        return CreateTableHtmlType(html, list, positions);
    return CreateTableHtmlSimple(html, other, list, positions);
}

QString& CReportData::CreateTableHtmlType(QString& html, const CListInstrument& instruments,
                                          const CListPositionNlf&) const
{
    // One lookup for every row of the page.
    CInstrumentLookup list(instruments);
    // Without trades the whole section is left out, caption included. The financial and other
    // sections below are written even when their lists are empty.
    if (!pairLists.empty()) {
        caption(html, "EX0320", "Trades");
        CreateHeadTypeTableOperation(html);
        for (const CListOperationReport* pair : pairLists) {
            if (!pair || pair->operations.empty())
                continue;
            // The last two values are by-time off and the table type: 0 for trades here, 1 and 2
            // for the two tables further down.
            CCreateTableHtl{html, list, false, 0}(pair->operations);
            QString name;
            html += QLatin1String("<tr bgcolor=#E8F5FF>") +
                QLatin1String("<td >&nbsp;</td><td><div align=\"right\"><b>") +
                title("EX0323", "Total on the currency pair") + QLatin1String(":</b></div></td>") +
                QLatin1String("<td>&nbsp;</td> <td>&nbsp;</td>") + QLatin1String("<td><div align=\"center\"><b>") +
                references(pair->getNameInstr(name)) + QLatin1String("</b></div></td>") + Blank + Blank + Blank +
                totalCell(-pair->commissionSum) + totalCell(pair->resultSum) + QLatin1String("</tr>");
            html += QLatin1String("<tr>");
            for (int i = 0; i < 10; ++i)
                html += Blank;
            html += QLatin1String("</tr>");
        }
        html += QLatin1String("<tr bgcolor=#D8E5EF>") + QLatin1String("<td >&nbsp;</td>") +
            QLatin1String("<td><div align=\"right\"><b>") + title("EX0324", "Total on all currency pairs") +
            QLatin1String(":</b></div></td>");
        // Six blanks stand for the four trade columns and the two limit columns, so the totals
        // fall under commission and completed trade as in the pair lines.
        for (int i = 0; i < 6; ++i)
            html += Blank;
        html += totalCell(-commissionTotal) + totalCell(resultTotal) + QLatin1String("</tr>");
        CreateFooterTableOperation(html);
    }

    caption(html, "EX0321", "Financial transactions");
    CreateHeadFinanceTableOperation(html);
    CCreateTableHtl{html, list, false, 1}(finance.operations);
    // Withdrawals are summed as magnitudes and get their minus sign back here: amounts of 100, -30
    // and 50 show 150 deposited and -30 withdrawn.
    html += QLatin1String("<tr>") + Blank + QLatin1String("<td><div align='right'><strong>") +
        title("EX0325", "Total for the period") + QLatin1String(":</strong></div></td>") +
        totalCellQuoted(finance.depositsSum) + totalCellQuoted(-finance.withdrawalsSum) + QLatin1String("</tr>");
    CreateFooterTableOperation(html);

    caption(html, "EX0322", "Other transactions");
    CreateHeadOtherTableOperation(html);
    CCreateTableHtl{html, list, false, 2}(other.operations);
    CreateFooterTableOperation(html);
    return html;
}

QString& CReportData::CreateTableHtmlSimple(QString& html, const CListOperationReport& operations,
                                            const CListInstrument& instruments, const CListPositionNlf&) const
{
    CInstrumentLookup list(instruments);
    CreateHeadTimeTableOperation(html);
    if (operations.operations.empty()) {
        html += QLatin1String("<tr>") + CRLF + QLatin1String("<td colspan=11 align=\"center\"><b>") +
            dealing::Text("EX0408", "No data").toHtmlEscaped() + QLatin1String("</b></td>") + CRLF +
            QLatin1String("</tr>") + CRLF;
    } else {
        // By-time rows use table type 0 as trades do; the by-time flag is what sets them apart.
        CCreateTableHtl{html, list, true, 0}(operations.operations);
    }
    CreateFooterTableOperation(html);
    return html;
}
