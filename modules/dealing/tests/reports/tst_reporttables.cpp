// The statement's HTML: single rows against the texts they must be, whole
// tables against golden files. Set FX_WRITE_GOLDEN=1 to write the files
// anew after a deliberate change, then read the difference.
#include "modkit/text/helpers.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/model/positions.h"
#include "modules/dealing/reports/reportdata.h"
#include "modules/dealing/tests/common/modeldouble.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"
#include "modules/dealing/tests/reports/statementbytes.h"

#include <QFile>
#include <QLocale>
#include <QtTest>

#include <memory>
#include <vector>

using namespace statementbytes;
using dealingtest::MakeInstrum;

namespace {
// A row breaks its lines after the opening tr, after its first two cells and after the closing tr.
// The exact comparison in tradeRow depends on both characters at those places.
const QString CRLF = QStringLiteral("\r\n");

// Expected words go through the converter of the text helpers, so a test compares with whatever
// form that gives and need not spell it out.
QString refs(const QString& text)
{
    QString out;
    return ToUnicodeHtlStr(text, out);
}

// The attributes by which a spreadsheet reads a cell as the number, in the
// C form, with its display format.
QString num(const QString& value, const QString& format = QStringLiteral("#,##0.00"))
{
    // Both %1 places take the value and the two arguments go in by one call. With 12340 and #,##0
    // the cell has sdval and x:num of 12340, without the comma or dollar sign that the visible
    // text may carry.
    return QStringLiteral(" sdval=\"%1\" sdnum=\"1033;1033;%2\" x:num=\"%1\"").arg(value, format);
}

QString timeOf(double day)
{
    QString out;
    // The time is a day number. It becomes Unix seconds first, and the cast drops any fraction of
    // a second.
    return GetLocalTimeFormat(out, long(DateTimeToUnix(day)));
}

// An EUR/USD operation whose money fields all read differently in the page: commission 0.5 as
// -$0.50, stop loss as $20.00, balance as $1,000.00 and current result as -$1.50. A test can
// therefore search for one text and know which cell it found.
Op op(int kind, double amount, double result = 0)
{
    Op o = Trade("EUR", "USD", amount, result, 0.5);
    o.kind = kind;
    // A zero limit is a case of its own: an operation of kind 3 shows it as the word unlimited,
    // not as an amount.
    o.takeProfit = 0;
    o.stopLoss = 20;
    o.balance = 1000;
    o.currentResult = -1.5;
    o.description = QStringLiteral("d");
    return o;
}
} // namespace

// Operations are packed into the bytes of a packet, read by a CReportData and drawn by
// CreateTableHtml, and the checks look at the resulting HTML. The host, the instruments and the
// positions are made once and serve all tests, so a test that changes the host must have its
// change undone: init resets the language, but nothing resets the texts.
class TestReportTables : public QObject
{
    Q_OBJECT

    std::unique_ptr<dealingtest::CTestHost> host;
    // Reports are given the address of this list. As a member it outlives the reports, which are
    // local to the tests.
    CListInstrument instruments{nullptr};
    // No test adds a position; the list is here because CreateTableHtml takes one.
    std::unique_ptr<CListPositionNlf> positions;

    // Gives a new report that has its instruments before it reads a packet. The caller owns it, so
    // no operations carry over from one test to the next.
    std::unique_ptr<CReportData> statement()
    {
        auto r = std::make_unique<CReportData>();
        r->setInstruments(&instruments);
        return r;
    }
    // Draws with the same instruments that statement() gave the report. A report with a list of
    // its own must call CreateTableHtml directly, as serverCodesEscaped does.
    QString tables(const CReportData& r) const
    {
        QString html;
        return r.CreateTableHtml(html, instruments, *positions);
    }
    // The QVERIFY and QFAIL here leave only this helper, not the test that called it, so the call
    // belongs at the end of a test, as in goldenTables.
    void compareGolden(const QString& name, const QString& html)
    {
        // GOLDEN_DIR must be a quoted string given by the build, since it is joined to the slash
        // at compile time.
        const QString path = QStringLiteral(GOLDEN_DIR "/") + name + QStringLiteral(".html");
        QFile file(path);
        // Only the presence of the variable counts, so FX_WRITE_GOLDEN=0 writes the files too. In
        // this mode nothing is compared.
        if (qEnvironmentVariableIsSet("FX_WRITE_GOLDEN")) {
            // Opening for writing empties an existing file. Neither this open nor the one for
            // reading asks for text mode, so the CRLF pairs in the rows keep their bytes on every
            // platform.
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(html.toUtf8());
            return;
        }
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QString golden = QString::fromUtf8(file.readAll());
        if (html != golden) {
            int i = 0;
            // Finds the first differing character. If one text is the beginning of the other, the
            // walk stops at the end of the shorter one, whose excerpt is then empty.
            while (i < html.size() && i < golden.size() && html[i] == golden[i])
                ++i;
            // The two excerpts go in by a single call, so a percent sign with a digit in the first
            // is not taken for the place of the second.
            QFAIL(qPrintable(QStringLiteral("%1 differs at %2:\n got  %3\n want %4")
                                 .arg(name)
                                 .arg(i)
                                 .arg(html.mid(i, 120), golden.mid(i, 120))));
        }
    }
    // The pair lists EUR/USD, EUR/USD, GBP/USD, EUR/USD form three lists.
    std::unique_ptr<CReportData> byType()
    {
        auto r = statement();
        Op deposit = Money(500, 1, QStringLiteral("Deposit"));
        Op withdrawal = Money(-250, 1, QStringLiteral("Withdrawal"));
        // No money and a text that looks like a tag, so the golden table also fixes how such a
        // description is written.
        Op message = Money(0, 2, QStringLiteral("Welcome <b>"));
        // The first two numbers of the body are the packet's place and the count of packets. Here
        // 1 of 1 makes the statement complete at once.
        r->InitPacketType_W(
            Packet(182,
                   WideBody(1, 1,
                            {op(1, 100000), op(6, -100000, 12.5), op(1, -20000, -3.25), Trade("GBP", "USD", 10000, 7),
                             op(7, 5000), deposit, withdrawal, message})));
        return r;
    }

private slots:
    void initTestCase()
    {
        // The expected texts have a comma between thousands and a point before the decimals, as in
        // 12,340 and 1.2346. The machine's own settings must not decide that.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        host = std::make_unique<dealingtest::CTestHost>();
        // The third argument gives the decimals of a price: with 4, the EUR/USD price 1.234567 is
        // shown as 1.2346. An entry with one code serves that currency's pair with the dollar.
        instruments.AddInstrument(MakeInstrum("EUR", "", 4, 1, 1));
        instruments.AddInstrument(MakeInstrum("GBP", "", 4, 1, 2));
        instruments.AddInstrument(MakeInstrum("JPY", "", 2, 0, 3));
        // A cross needs its own entry, as its decimals can differ from those of its first
        // currency: EUR has 4, EURJPY has 2.
        instruments.AddInstrument(MakeInstrum("EURJPY", "JPY", 2, 0, 4));
        positions = std::make_unique<CListPositionNlf>();
    }
    // Runs before each test and each data row. The host is shared, so without this the language
    // set by financeMoneySign would stay for the tests after it.
    void init() { host->languageKind = 0; }

    // One trade row, cell by cell as the trader's statement shows it.
    void tradeRow()
    {
        // The sign only chooses the word: a negative amount reads SELL, and -12340.4 is shown
        // without sign and fraction as 12,340.
        Op o = op(1, -12340.4, 0);
        o.takeProfit = 30;
        o.price = 1.234567;
        const QByteArray bytes = CommissionRecord(o, 0);
        dealproto::ByteReader in(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
        OperationCommReportCommission record;
        QVERIFY(record.read(in));
        COperationReport row;
        // The row is filled from a record read out of bytes, so this test covers the reading of
        // the wire form as well as the drawing.
        row = record;
        row.description = QStringLiteral("Opened");
        QString html;
        row.CreateHTMLStrOpMoney(html, instruments, true);
        // Twelve cells in all. The commission 0.5 is shown negated as -$0.50, and the result cell
        // of this kind 1 operation is blank.
        const QString expected = QStringLiteral("<tr>") + CRLF + "<td>" + timeOf(o.time) + "</td>" + CRLF + "<td>" +
            refs("Opened") + "</td>" + CRLF + "<td><div align=\"center\">" + refs("SELL") + "</div></td>" + "<td" +
            num("12340", "#,##0") + "><div align=\"center\">12,340</div></td>" + "<td><div align=\"center\">EUR " +
            refs("vs.") + " USD</div></td>" + "<td" + num("1.2346", "#,##0.0000") +
            "><div align=\"center\">1.2346</div></td>" + "<td" + num("30.00") +
            "><div align=\"center\">$30.00</div></td>" + "<td" + num("20.00") +
            "><div align=\"center\">$20.00</div></td>" + "<td" + num("-0.50") +
            "><div align=\"right\">-$0.50</div></td>" + "<td>&nbsp;</td>" + "<td" + num("1000.00") +
            "><div align=\"right\">$1,000.00</div></td>" + "<td" + num("-1.50") +
            "><div align=\"right\">-$1.50</div></td>" + "</tr>" + CRLF;
        QCOMPARE(html, expected);
    }

    void rowCells_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("result");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // A positive result is the bold one. The same fragment serves as text that must appear
        // and, for kind 6, as text that must not.
        const QString bold = "<td" + num("12.50") + "><b><div align=\"right\">$12.50</b></div></td>";
        // The edge between buying and selling: zero counts as BUY. A zero result is still written
        // as $0.00 for kind 2, where kind 1 leaves the cell blank.
        QTest::newRow("amount 0 buys") << 2 << 0.0 << 0.0
                                       << QStringList{refs("BUY"),
                                                      "<td" + num("0.00") + "><div align=\"right\">$0.00</div></td>"}
                                       << QStringList{refs("unlimited")};
        QTest::newRow("positive result bold")
            << 3 << 1.0 << 12.5 << QStringList{bold, refs("unlimited")} << QStringList();
        QTest::newRow("negative result plain")
            << 3 << 1.0 << -12.5 << QStringList{"<td" + num("-12.50") + "><div align=\"right\">-$12.50</div></td>"}
            << QStringList{"<td><b><div"};
        // The operation carries a result of 12.5 and a stop loss of 20, but for this kind neither
        // is shown, while the commission still is.
        QTest::newRow("kind 6 blank limits and result")
            << 6 << 1.0 << 12.5 << QStringList{"-$0.50"} << QStringList{bold, "$20.00", refs("unlimited")};
        // Has direction, result, balance and current result, but no pair, commission, stop loss or
        // price. The price 1.23456 set in rowCells would read 1.2346.
        QTest::newRow("kind 15") << 15 << -1.0 << 12.5 << QStringList{refs("SELL"), bold, "$1,000.00", "-$1.50"}
                                 << QStringList{refs("vs."), "-$0.50", "$20.00", "1.2346"};
        QTest::newRow("kind 16") << 16 << 1.0 << 12.5 << QStringList{bold} << QStringList{refs("vs."), "-$0.50"};
    }
    void rowCells()
    {
        QFETCH(int, kind);
        QFETCH(double, amount);
        QFETCH(double, result);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        Op o = op(kind, amount, result);
        o.price = 1.23456;
        auto r = statement();
        r->InitPacketTime_W(Packet(181, WideBody(0, 0, {o})));
        const QString html = tables(*r);
        for (const QString& text : present)
            QVERIFY2(html.contains(text), qPrintable(text + "\n" + html));
        // The search covers the whole page, not just the row, so a fragment listed as absent must
        // not occur in headings or totals either.
        for (const QString& text : absent)
            QVERIFY2(!html.contains(text), qPrintable(text + "\n" + html));
        // Eleven or twelve cells, whichever kind.
        const int start = html.indexOf(QLatin1String("<tr>\r\n<td>"));
        // The count takes in cells with attributes because the searched text leaves out the
        // closing bracket. Blank cells count too: a kind that hides a value must still write its
        // cell, or the later columns would shift.
        QCOMPARE(html.mid(start, html.indexOf(QLatin1String("</tr>"), start) - start).count(QLatin1String("<td")), 12);
    }

    void financeMoneySign_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("withdrawal");
        // Only the visible text depends on the language. The number kept for the spreadsheet is
        // -250.00 in both rows.
        QTest::newRow("English") << 0 << "-$250.00";
        QTest::newRow("elsewhere") << 1 << "-250.00$";
    }
    void financeMoneySign()
    {
        QFETCH(int, language);
        QFETCH(QString, withdrawal);
        host->languageKind = language;
        auto r = byType();
        const QString html = tables(*r);
        // A withdrawal is the second of two money cells, with a blank one before it. That blank is
        // part of the searched text, so a withdrawal in the first column would fail.
        QVERIFY2(html.contains("<td>&nbsp;</td><td" + num("-250.00") + "><div align=\"right\">" + withdrawal +
                               QStringLiteral("</div></td></tr>")),
                 qPrintable(html));
        // The period total: withdrawals negated.
        QVERIFY(html.contains("<td" + num("-250.00") + "><div align='right'><b>" + withdrawal +
                              QStringLiteral("</b></div></td></tr>")));
    }

    void goldenTables_data()
    {
        QTest::addColumn<QString>("name");
        // The second string is also the file name, here bytype.html, so a renamed case needs its
        // golden file renamed.
        QTest::newRow("by type") << "bytype";
        QTest::newRow("by time") << "bytime";
        QTest::newRow("empty by time") << "emptybytime";
        QTest::newRow("just cleared") << "cleared";
    }
    void goldenTables()
    {
        QFETCH(QString, name);
        std::unique_ptr<CReportData> r;
        if (name == QLatin1String("bytype")) {
            r = byType();
        } else if (name == QLatin1String("bytime")) {
            r = statement();
            // This pair of operations, with kind 10 below, brings in kinds that byType does not
            // have.
            Op grey = op(12, 2.5);
            Op payback = op(26, 0);
            payback.commission = -1.25;
            Op other = op(10, 0);
            // Uses packet 158 with the narrow body and InitPacketTime, where the other by-time
            // tests read the wide form of 181. AUD/NZD is not among the instruments, so the golden
            // file also fixes what happens to an unlisted pair.
            r->InitPacketTime(Packet(
                158, NarrowBody(0, 0, {op(1, 100000), grey, payback, other, Money(100, 1), Trade("AUD", "NZD", 5)})));
        } else if (name == QLatin1String("emptybytime")) {
            r = statement();
            r->InitPacketTime_W(Packet(181, WideBody(0, 0, {})));
        } else {
            // The report is filled before it is cleared, and has its own golden file, apart from
            // that of a statement that arrived without operations.
            r = byType();
            r->clearData();
        }
        compareGolden(name, tables(*r));
    }

    // Totals are shown from their single-precision value.
    void totalsKeepEveryCent_data()
    {
        QTest::addColumn<QList<double>>("results");
        QTest::addColumn<QList<double>>("deposits");
        QTest::addColumn<QStringList>("shown"); // bold totals
        // A float holds 1234567.875 and 200000.015625 here, and steps by a
        // whole unit above 8388608.
        QTest::newRow("one result") << QList<double>{1234567.891} << QList<double>{} << QStringList{"$1,234,567.89"};
        // The sum is 8388608.01. At that size a float can hold only whole units and would lose the
        // cent.
        QTest::newRow("results summed past a float's cents")
            << QList<double>{8388607.99, 0.02} << QList<double>{} << QStringList{"$8,388,608.01"};
        QTest::newRow("a deposit") << QList<double>{} << QList<double>{200000.01} << QStringList{"$200,000.01"};
    }
    // Totals are added and shown with every cent; a single float would be
    // off by a cent or more.
    void totalsKeepEveryCent()
    {
        QFETCH(QList<double>, results);
        QFETCH(QList<double>, deposits);
        QFETCH(QStringList, shown);
        auto r = statement();
        std::vector<Op> ops;
        // Kind 3 is used because its result enters the total; that of kind 6 would not.
        for (double result : results)
            ops.push_back(op(3, 1, result));
        for (double amount : deposits)
            ops.push_back(Money(amount));
        r->InitPacketType_W(Packet(182, WideBody(1, 1, ops)));
        const QString html = tables(*r);
        // In a result row the bold tag is followed by a div, in a total directly by the amount.
        // This text can therefore match only a total.
        for (const QString& total : shown)
            QVERIFY2(html.contains(QStringLiteral("<b>") + total + QStringLiteral("</b>")), qPrintable(html));
    }

    // A statement by type over three packets, its runs of one pair crossing
    // the packets: one list per run in the order the runs came, each list's
    // rows as each operation writes its own row, in arrival order, followed
    // by the list's totals, and the totals of all pairs at the end.
    void byTypeOverPackets()
    {
        auto r = statement();
        Op jpy = Trade("USD", "JPY", -2000, -7.25, 0.75);
        jpy.kind = 3;
        jpy.price = 150.255;
        Op gbp = Trade("GBP", "USD", 10000, 4, 0.25);
        gbp.kind = 3;
        // A cross sharing a code with each of two other pairs, with other digits.
        Op cross = Trade("EUR", "JPY", 3000, 2, 0.5);
        cross.kind = 3;
        cross.price = 160.125;
        // Commission -1.25 is money given back. Together with the 0.25 of the other GBP operation
        // it makes -1.00, which the list's total shows negated as $1.00.
        Op payback = op(26, 0);
        payback.first = "GBP";
        payback.commission = -1.25;
        r->InitPacketType_W(Packet(182, WideBody(1, 3, {op(1, 100000), op(12, 2.5)})));
        // The first operation continues the EUR/USD list begun in the packet before, so that list
        // ends with three rows.
        r->InitPacketType_W(
            Packet(182, WideBody(2, 3, {op(6, -100000, 12.5), Trade("GBP", "USD", 5000, 1.5, 0.5), jpy})));
        // GBP/USD comes back after USD/JPY and so opens a second list of its own. The deposit
        // belongs to no pair and adds no list.
        r->InitPacketType_W(
            Packet(182, WideBody(3, 3, {gbp, payback, cross, Money(500, 1, QStringLiteral("Deposit"))})));
        QVERIFY(r->isReadyReport());
        QCOMPARE(int(r->pairLists.size()), 5);
        const QString html = tables(*r);

        struct List
        {
            QString name;
            // Points into the report's own lists, so the report must read no further packet while
            // these are in use.
            std::vector<const COperationReport*> rows;
            QString commission;
            QString result;
        };
        const std::vector<COperationReport>& eur = r->pairLists[0]->operations;
        const std::vector<COperationReport>& gbpFirst = r->pairLists[1]->operations;
        const std::vector<COperationReport>& yen = r->pairLists[2]->operations;
        const std::vector<COperationReport>& gbpLater = r->pairLists[3]->operations;
        const std::vector<COperationReport>& eurYen = r->pairLists[4]->operations;
        QCOMPARE(int(eur.size()), 3);
        QCOMPARE(int(gbpFirst.size()), 1);
        QCOMPARE(int(yen.size()), 1);
        QCOMPARE(int(gbpLater.size()), 2);
        QCOMPARE(int(eurYen.size()), 1);
        // Commission is shown negated; a closed position's own line (kind 6)
        // adds no result.
        const List lists[] = {
            {QStringLiteral("EUR vs. USD"),
             {&eur[0], &eur[1], &eur[2]},
             QStringLiteral("-$1.50"),
             QStringLiteral("$0.00")},
            {QStringLiteral("GBP vs. USD"), {&gbpFirst[0]}, QStringLiteral("-$0.50"), QStringLiteral("$1.50")},
            {QStringLiteral("USD vs. JPY"), {&yen[0]}, QStringLiteral("-$0.75"), QStringLiteral("-$7.25")},
            {QStringLiteral("GBP vs. USD"),
             {&gbpLater[0], &gbpLater[1]},
             QStringLiteral("$1.00"),
             QStringLiteral("$4.00")},
            {QStringLiteral("EUR vs. JPY"), {&eurYen[0]}, QStringLiteral("-$0.50"), QStringLiteral("$2.00")},
        };
        // With the check below, shows that arrival order was kept within a list, also where the
        // list crosses packets.
        QCOMPARE(eur[2].kind, 6);
        QCOMPARE(gbpLater[1].kind, 26);
        int at = 0;
        for (const List& list : lists) {
            QString rows;
            for (const COperationReport* operation : list.rows) {
                QString row;
                operation->CreateHTMLStr(row, instruments, 0, false);
                // An empty row would add nothing to the searched text and so go unnoticed.
                QVERIFY(!row.isEmpty());
                rows += row;
            }
            // The spreadsheet number is the shown text without its dollar sign, so -$1.50 gives
            // -1.50. A copy is changed because remove works in place and the list is constant.
            const QString totals = QStringLiteral("<tr bgcolor=#E8F5FF><td >&nbsp;</td><td><div align=\"right\"><b>") +
                refs(QStringLiteral("Total on the currency pair")) +
                QStringLiteral(":</b></div></td><td>&nbsp;</td> <td>&nbsp;</td><td><div align=\"center\"><b>") +
                refs(list.name) + QStringLiteral("</b></div></td><td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td>") +
                "<td" + num(QString(list.commission).remove('$')) + "><div align=\"right\"><b>" + list.commission +
                "</b></div></td><td" + num(QString(list.result).remove('$')) + "><div align=\"right\"><b>" +
                list.result + QStringLiteral("</b></div></td></tr>");
            // Searches from the end of the list before, which enforces the order and keeps the two
            // GBP lists apart. Rows and totals are one text, so nothing may stand between them.
            const int found = html.indexOf(rows + totals, at);
            QVERIFY2(found >= at, qPrintable(list.name + QStringLiteral(" after ") + QString::number(at)));
            at = found + rows.size() + totals.size();
        }
        // Commissions 1.50 + 0.50 + 0.75 - 1.00 + 0.50 make 2.25, shown negated. Results 0 + 1.50
        // - 7.25 + 4 + 2 make 0.25.
        const QString all = refs(QStringLiteral("Total on all currency pairs")) + QStringLiteral(":</b></div></td>") +
            QStringLiteral("<td>&nbsp;</td>").repeated(6) + "<td" + num("-2.25") + "><div align=\"right\"><b>-$2.25" +
            "</b></div></td><td" + num("0.25") + "><div align=\"right\"><b>$0.25</b></div></td></tr>";
        QVERIFY2(html.indexOf(all, at) > at, qPrintable(html.mid(at, 600)));
        // The field keeps the sign of the operations; only the page turns it round.
        QCOMPARE(r->commissionTotal, 2.25);
        QCOMPARE(r->resultTotal, 0.25);
        // The cross price 160.125 with the two decimals of EURJPY. The four of EUR would give
        // 160.1250.
        QVERIFY(html.contains(QStringLiteral(">160.13<")));
    }

    // Currency codes come from the server and are written as text.
    void serverCodesEscaped()
    {
        // Declared before the report that is given its address, so it is destroyed after it.
        CListInstrument odd(nullptr);
        odd.AddInstrument(MakeInstrum("<b>", "", 2, 1, 9));
        auto r = std::make_unique<CReportData>();
        r->setInstruments(&odd);
        r->InitPacketTime_W(Packet(181, WideBody(0, 0, {Trade("<b>", "USD", 1)})));
        QString html;
        r->CreateTableHtml(html, odd, *positions);
        QVERIFY2(html.contains(QStringLiteral("&lt;b&gt; ") + refs("vs.") + QStringLiteral(" USD")), qPrintable(html));
        QVERIFY(!html.contains(QStringLiteral("<b> ")));
        // Texts from the host are held to the same rule as currency codes: the tag in the message
        // for an empty statement must come out as characters.
        host->texts.insert(QStringLiteral("EX0408"), QStringLiteral("<i>none"));
        auto empty = statement();
        empty->InitPacketTime_W(Packet(181, WideBody(0, 0, {})));
        QVERIFY(tables(*empty).contains(QStringLiteral("<b>&lt;i&gt;none</b>")));
        // The host serves the other tests too, and init does not restore its texts.
        host->texts.clear();
    }
};

// The class is declared in a source file, so its moc file has to be included after it for the
// build to succeed.
QTEST_MAIN(TestReportTables)
#include "tst_reporttables.moc"
