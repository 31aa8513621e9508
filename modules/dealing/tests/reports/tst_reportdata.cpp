// The statement model and its collection from the statement packets, on
// records written byte for byte: what each record gives, how operations are
// routed and summed, and that no body is read past its end.
#include "modkit/module/messlog.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/reports/reportdata.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/tests/common/modeldouble.h"
#include "modules/dealing/tests/reports/statementbytes.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace statementbytes;
using dealingtest::MakeInstrum;

namespace {
// Decodes one record from exact bytes through the same ByteReader the packets use. ByteReader gets
// a raw pointer into the array, so the bytes must live until read returns; a temporary argument
// does, since it lasts to the end of the caller's full expression. A failed read aborts the run
// through qFatal, because a template returning a value cannot use the QVERIFY macros, which return
// nothing.
template <typename Record> Record readRecord(const QByteArray& bytes)
{
    dealproto::ByteReader in(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
    Record record;
    if (!record.read(in))
        qFatal("record not read");
    return record;
}

// The object is built on the first call and its pointer is never deleted, so no session destructor
// runs while statics are torn down after main.
const CIdsObject& dummy()
{
    // Passed on by the start packet and never used; kept for the whole run.
    static const CIdsObject* session = new CIdsObject(nullptr, nullptr, nullptr);
    return *session;
}

// Equal to the last bit (QCOMPARE of doubles allows a little).
bool sameBits(double actual, double expected)
{
    // Comparing the bytes also tells 0.0 from -0.0, which == would treat as equal.
    if (std::memcmp(&actual, &expected, sizeof actual) == 0)
        return true;
    // Seventeen significant digits are enough to tell two neighbouring doubles apart, so a
    // difference in the last bit shows in the message.
    qWarning("%.17g where %.17g was expected", actual, expected);
    return false;
}

// Counts over all three places an operation can be routed to: the finance list, the other list and
// the pair lists. A test that expects nothing to be taken checks this sum, so an operation that
// lands in the wrong list is noticed too.
int operationCount(const CReportData& report)
{
    size_t n = report.finance.operations.size() + report.other.operations.size();
    for (const CListOperationReport* list : report.pairLists)
        n += list->operations.size();
    return int(n);
}
} // namespace

class TestReportData : public QObject
{
    Q_OBJECT

    fxtest::TestEnvironment env;
    // SetLog receives only the raw pointer; this member owns the log, so cleanupTestCase takes it
    // out of dealproto before the log is destroyed with the test object.
    std::unique_ptr<messLog> log;
    // One instrument list serves every report of the run. Reports get its address through
    // setInstruments, so it has to outlive them; as a member it does.
    CListInstrument instruments{nullptr};
    qint64 logMark = 0;

    // Remembers the log's present size in bytes. logSinceMark seeks there, so a check sees only
    // what was written after the mark and cannot be satisfied by an earlier row's message.
    void markLog() { logMark = QFileInfo(log->fileName()).size(); }
    QString logSinceMark() const
    {
        QFile file(log->fileName());
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        file.seek(logMark);
        return QString::fromUtf8(file.readAll());
    }
    // Gives each test a fresh report that already knows the instruments. Routing a trade to a pair
    // list needs them: a pair that is not found there ends in the "Error find" exception.
    std::unique_ptr<CReportData> report()
    {
        auto r = std::make_unique<CReportData>();
        r->setInstruments(&instruments);
        return r;
    }

private slots:
    void initTestCase()
    {
        log = std::make_unique<messLog>("Vur", "reportdata.log", 3);
        log->setNameFile(QDir::current().filePath("reportdata.log"));
        dealproto::SetLog(log.get());
        // The last argument is the id that the pair list tests look up. The second code is empty
        // here, yet trades in EUR and USD, in either order, find this instrument. AUD/NZD is left
        // out on purpose for the tests of an unknown pair.
        instruments.AddInstrument(MakeInstrum("EUR", "", 4, 1, 1));
        instruments.AddInstrument(MakeInstrum("GBP", "", 4, 1, 2));
        instruments.AddInstrument(MakeInstrum("EURJPY", "JPY", 2, 0, 4));
    }
    void cleanupTestCase() { dealproto::SetLog(nullptr); }

    void recordsGiveTheirFields()
    {
        Op op = Trade("EU", "", 2.5, 7.25, 0.5);
        op.description = QString(100, QChar('x'));
        op.category = 2;
        // These sizes pin the layouts that the byte arithmetic of the later tests rests on. The
        // commission record is 85 bytes without its text, so a wide item is 85 bytes plus whatever
        // description follows.
        QCOMPARE(CommonItem(op).size(), 275);
        QCOMPARE(TypeQnItem(op).size(), 259);
        QCOMPARE(TimeQnItem(op).size(), 274);
        QCOMPARE(CommissionRecord(op, 0).size(), 85);

        COperationReport common;
        common = readRecord<OperationsReportCommonItem>(CommonItem(op));
        QCOMPARE(common.first, QStringLiteral("EU"));
        QCOMPARE(common.second, QString());
        QCOMPARE(common.description.size(), 100);
        // The common record gives the amount back as a whole number with halves going away from
        // zero: 2.5 becomes 3 here and -2.5 becomes -3 below. The commission record further down
        // keeps -2.5 as it is.
        QCOMPARE(common.amount, 3.0);
        QCOMPARE(common.tradeResult, 7.25);
        op.amount = -2.5;
        common = readRecord<OperationsReportCommonItem>(CommonItem(op));
        QCOMPARE(common.amount, -3.0);

        COperationReport wide;
        // A commission record must leave the description alone, because in a wide item the text
        // follows the record and is not part of it. The preset value shows whether the assignment
        // touched it.
        wide.description = QStringLiteral("kept");
        wide = readRecord<OperationCommReportCommission>(CommissionRecord(op, 0));
        QCOMPARE(wide.amount, -2.5);
        QCOMPARE(wide.description, QStringLiteral("kept"));
        QCOMPARE(wide.commission, 0.5);

        COperationReport typed;
        // Preset to 9 to show that the by-type record clears the results it does not carry: trade
        // result, balance and current result all come back as 0, not as leftovers.
        typed.currentResult = 9;
        typed = readRecord<OperationReportItemTypeQn>(TypeQnItem(op));
        QCOMPARE(typed.tradeResult, 0.0);
        QCOMPARE(typed.balance, 0.0);
        QCOMPARE(typed.currentResult, 0.0);
        QCOMPARE(typed.amount, -2.5);

        COperationReport timed;
        // The by-time record does not set the category. The operation written has category 0, so a
        // 2 that survives proves the old value was kept.
        timed.category = 2;
        op.category = 0;
        op.description = QString();
        timed = readRecord<OperationReportItemTimeQn>(TimeQnItem(op));
        QCOMPARE(int(timed.category), 2);
        QCOMPARE(timed.description, QString());
        QCOMPARE(timed.tradeResult, 7.25);
    }

    void operationNames_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        // Number 10 is a gap inside the known range, while -1, 0 and 18 lie outside it. All four
        // must give the fallback name and not a neighbour's.
        QTest::newRow("10") << 10 << "Unknown operation";
        QTest::newRow("-1") << -1 << "Unknown operation";
        QTest::newRow("0") << 0 << "Unknown operation";
        QTest::newRow("18") << 18 << "Unknown operation";
        QTest::newRow("17") << 17 << "Tr0045DealerMsg";
        QTest::newRow("6") << 6 << "Tr0028ClsPos";
        QTest::newRow("16") << 16 << "Tr0077Message";
    }
    void operationNames()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        COperationReport operation;
        QString text;
        QCOMPARE(operation.GetNameOperation(text, kind), name);
    }

    void clearingFreesPairListsAndKeepsTotals()
    {
        auto r = report();
        // EUR, GBP, EUR makes three lists and not two: a pair list holds one unbroken run of a
        // pair, and a pair that comes back after another one starts a new list.
        r->InitPacketType_W(Packet(
            182, WideBody(1, 1, {Trade("EUR", "USD", 1000, 0, 1.5), Trade("GBP", "USD", 1), Trade("EUR", "USD", 1)})));
        // Complete: the session shows it and then clears it.
        QVERIFY(r->isReadyReport());
        QCOMPARE(int(r->pairLists.size()), 3);
        QCOMPARE(r->commissionTotal, 1.5);
        // clearData drops the lists, the current list and the expected count, but leaves the table
        // kind and the totals. Code that reuses a report must not take the totals for zero after
        // it.
        r->clearData();
        QVERIFY(r->pairLists.empty());
        QVERIFY(!r->current);
        QCOMPARE(r->expectedCount, -1);
        QCOMPARE(r->tablesByType, 2);
        QCOMPARE(r->commissionTotal, 1.5);
    }

    void narrowPacketsOutOfOrder()
    {
        auto r = report();
        r->InitPacketTime(Packet(158, NarrowBody(1, 3, {Money(1, 2)})));
        QVERIFY(!r->isReadyReport());
        QCOMPARE(r->tablesByType, 0);
        // Packet 3 of 3 makes the statement ready although number 2 has not come. The three
        // operations are the one from packet 1 and the two from this packet.
        r->InitPacketTime(Packet(158, NarrowBody(3, 3, {Money(2, 2), Money(3, 2)})));
        QVERIFY(r->isReadyReport());
        QCOMPARE(int(r->other.operations.size()), 3);
        // What the session does with a complete statement.
        r->initHeadData();
        r->clearData();
        // The late packet 2 starts again on the cleared report: it sets the expected count to 3
        // and the received number to 2, which is not ready, and holds just its own operation.
        r->InitPacketTime(Packet(158, NarrowBody(2, 3, {Money(4, 2)})));
        QCOMPARE(r->expectedCount, 3);
        QCOMPARE(r->receivedNumber, 2);
        QVERIFY(!r->isReadyReport());
        QCOMPARE(int(r->other.operations.size()), 1);
        // An empty body changes nothing.
        r->InitPacketTime(Packet(158, QByteArray()));
        QCOMPARE(r->receivedNumber, 2);
    }

    void tradesFormPairListsAndSums()
    {
        auto r = report();
        // The codes are reversed and the kind is 6. The line must still join the EUR/USD run
        // opened just before it, which is why the first list has two operations.
        Op closed = Trade("USD", "EUR", 1000, 50, 0.25);
        closed.kind = 6;
        r->InitPacketType(Packet(159,
                                 NarrowBody(0, 1,
                                            {Trade("EUR", "USD", 1000, 10, 1), closed, Trade("GBP", "USD", -5, -3, 2),
                                             Trade("EUR", "USD", 1, 4, 0), Money(500), Money(-250), Money(0)})));
        QCOMPARE(int(r->pairLists.size()), 3);
        QCOMPARE(r->pairLists[0]->instrument->id(), 1);
        QCOMPARE(r->pairLists[1]->instrument->id(), 2);
        QCOMPARE(r->pairLists[2]->instrument->id(), 1);
        QCOMPARE(int(r->pairLists[0]->operations.size()), 2);
        // The closed position's own line keeps its commission out of nothing
        // but its result out of every sum.
        QCOMPARE(r->pairLists[0]->commissionSum, 1.25);
        QCOMPARE(r->pairLists[0]->resultSum, 10.0);
        // Commissions are 1 + 0.25 + 2 + 0 = 3.25, with the closed position's included. Results
        // are 10 - 3 + 4 = 11, with its 50 left out.
        QCOMPARE(r->commissionTotal, 3.25);
        QCOMPARE(r->resultTotal, 11.0);
        QCOMPARE(r->finance.depositsSum, 500.0);
        // Withdrawals are summed as a positive figure: -250 gives 250. The zero amount changes
        // neither sum.
        QCOMPARE(r->finance.withdrawalsSum, 250.0);
        QCOMPARE(r->tablesByType, 1);
    }

    // The sums after every packet are those of the whole lists so far, bit
    // for bit: a run of one pair that goes on into the next packet, lists
    // that are complete and deposits spread over packets are each counted
    // once, in their order.
    void sumsAfterEveryPacketAreThoseOfTheWholeLists()
    {
        auto r = report();
        r->InitHeadPacket_TW(Packet(198, Start198(4, 1, 100, 200)), dummy());
        // The values make the order of adding visible. Near 1e16 neighbouring doubles are 2 apart,
        // so adding 0.7 to 1e16 changes nothing. A sum built in another order, or with a term
        // counted twice, therefore differs in its bits. Packet 2 carries on the EUR/USD run that
        // packet 1 left open, with a withdrawal in between that does not break it.
        const std::vector<std::vector<Op>> packets = {
            {Trade("EUR", "USD", 1, 0.1, 0.7), Trade("GBP", "USD", 1, 1e16, 0.1), Trade("EUR", "USD", 1, 0.3, 1e-3),
             Money(0.1)},
            {Trade("EUR", "USD", 1, -1e16, 0.2), Money(-0.7), Trade("EUR", "USD", 1, 0.7, 0.3)},
            {Trade("GBP", "USD", 1, 1, 1e16), Trade("EUR", "USD", 1, 0.2, 0.1), Money(0.2)},
        };
        for (const std::vector<Op>& ops : packets) {
            r->InitDataPacket_TW(Packet(203, Data203(4, ops)));
            double commission = 0, result = 0, deposits = 0, withdrawals = 0;
            // The reference sums are worked out on copies, because summing on the report's own
            // lists could overwrite the very values under test.
            std::vector<CListOperationReport> copies;
            for (const CListOperationReport* list : r->pairLists)
                copies.push_back(*list);
            // The pointers are collected only after copies has its final size; taken during the
            // push_back loop they would dangle as soon as the vector moved its storage.
            std::vector<CListOperationReport*> lists;
            for (CListOperationReport& copy : copies)
                lists.push_back(&copy);
            CSumListsOperation{commission, result}(lists);
            CPLSumOperation{deposits, withdrawals}(r->finance.operations);
            QVERIFY(sameBits(r->commissionTotal, commission));
            QVERIFY(sameBits(r->resultTotal, result));
            for (size_t i = 0; i < copies.size(); ++i) {
                QVERIFY(sameBits(r->pairLists[i]->commissionSum, copies[i].commissionSum));
                QVERIFY(sameBits(r->pairLists[i]->resultSum, copies[i].resultSum));
            }
            QVERIFY(sameBits(r->finance.depositsSum, deposits));
            QVERIFY(sameBits(r->finance.withdrawalsSum, withdrawals));
        }
        // Packet 1 opens three lists, packet 2 extends the third with two more trades, and packet
        // 3 opens a GBP and a EUR list. That makes five, with three operations in the third.
        QCOMPARE(int(r->pairLists.size()), 5);
        QCOMPARE(int(r->pairLists[2]->operations.size()), 3);
        r->InitEndPacket_TW(Packet(199, Id(4)));
        // Each list is summed first and then added to the total. The third list's 0.501 joins 0.8
        // to make 1.301 before 1e16 comes in, enough to move the result to 1e16 + 2; added to 1e16
        // one by one, each of those parts would be lost.
        QVERIFY(sameBits(r->commissionTotal, ((0.7 + 0.1) + (1e-3 + 0.2 + 0.3)) + 1e16 + 0.1));
    }

    void routingErrorKeepsWhatCameBefore_data()
    {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QString>("logged");
        Op five = Money(1, 1);
        five.category = 5;
        // The expected text names InitPacketTime although the packet goes in through
        // InitPacketType. The rows match the logged text as it is, so changing that text means
        // changing these rows and those of the session test.
        QTest::newRow("category 5") << CommonItem(five) << "Error type packets in <CReportData::InitPacketTime>";
        QTest::newRow("unknown pair") << CommonItem(Trade("AUD", "NZD", 1))
                                      << "Error find in <CReportData::InitPacketTime>";
        QTest::newRow("empty code") << CommonItem(Trade("", "USD", 1)) << "Error find in <CReportData::InitPacketTime>";
    }
    void routingErrorKeepsWhatCameBefore()
    {
        QFETCH(QByteArray, second);
        QFETCH(QString, logged);
        auto r = report();
        markLog();
        // A valid deposit comes first and the bad record second. A routing error keeps the
        // operations already taken, unlike a body cut inside a wide item, which adds none.
        const QByteArray body = NarrowHead(1, 2, 0, 1) + CommonItem(Money(10)) + second;
        QVERIFY_EXCEPTION_THROWN(r->InitPacketType(Packet(159, body)), IdsException);
        QCOMPARE(int(r->finance.operations.size()), 1);
        QVERIFY2(logSinceMark().contains(logged), qPrintable(logSinceMark()));
    }

    void wideItemsFollowTheirDescriptions()
    {
        Op a = Trade("EUR", "USD", 1);
        Op b = Trade("EUR", "USD", 2);
        b.description = QStringLiteral("A");
        Op c = Trade("EUR", "USD", 3);
        const QByteArray first = WideItem(a);
        const QByteArray second = WideItem(b);
        // The text of "A" is one unit and its zero unit, 4 bytes, so this item is 89 bytes. The
        // one before has an empty description, carries no text bytes and is 85.
        QCOMPARE(second.size(), 85 + 4);
        // L = 2: only the zero unit.
        const QByteArray third = CommissionRecord(c, 2) + QByteArray(2, 0);
        const QByteArray body = WideHead(1, 2, 0, 1) + first + second + third;
        // The wide head is 20 bytes: 20 + 85 = 105 is where the second item starts, and 105 + 89 =
        // 194 is where the third does. A reader that missed a text length would find the next
        // record at the wrong offset.
        QCOMPARE(body.indexOf(second), 105);
        QCOMPARE(body.size() - third.size(), 194);
        auto r = report();
        r->InitPacketType_W(Packet(182, body));
        QCOMPARE(int(r->pairLists.size()), 1);
        const std::vector<COperationReport>& ops = r->pairLists[0]->operations;
        QCOMPARE(int(ops.size()), 3);
        QCOMPARE(ops[0].description, QString());
        QCOMPARE(ops[1].description, QStringLiteral("A"));
        QCOMPARE(ops[2].description, QString());
        QCOMPARE(ops[2].amount, 3.0);
    }

    void descriptionWithoutZeroUnit()
    {
        // Five bytes: two units and a stray byte, no zero unit.
        Op op = Money(5, 2);
        // The length 5 is given to QByteArray explicitly, since a plain literal would end at its
        // first zero byte. The reader takes whole units only, so A and B are kept and the lone C
        // is dropped.
        const QByteArray body = WideHead(1, 2, 0, 0) + CommissionRecord(op, 5) + QByteArray("A\0B\0C", 5);
        auto r = report();
        r->InitPacketTime_W(Packet(181, body));
        QCOMPARE(r->other.operations.size(), size_t(1));
        QCOMPARE(r->other.operations[0].description, QStringLiteral("AB"));
    }

    void framedStatement()
    {
        auto r = report();
        r->InitHeadPacket_TW(Packet(198, Start198(7, 1, 1000, 900)), dummy());
        QCOMPARE(r->reportId, 7);
        QCOMPARE(r->tablesByType, 1);
        QCOMPARE(r->startBalance, 1000.0);
        // One operation for each destination: the trade goes to a pair list, the 100 to finance
        // and the item of category 2 to the other list. These are the three that operationCount
        // must still find after the refused packets.
        r->InitDataPacket_TW(Packet(203, Data203(7, {Trade("EUR", "USD", 1, 5, 1), Money(100), Money(7, 2)})));
        QCOMPARE(int(r->pairLists.size()), 1);
        QCOMPARE(r->resultTotal, 5.0);

        markLog();
        // The start packet set the report's id to 7. Data and end packets carrying 8 must throw
        // and leave the statement as it is.
        QByteArray foreign = Data203(8, {Trade("EUR", "USD", 1)});
        try {
            r->InitDataPacket_TW(Packet(203, foreign));
            QFAIL("a foreign id was taken");
        } catch (const IdsReportException& e) {
            QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("Mismatch Id CReportData::InitPosition_TW"));
        }
        QVERIFY_EXCEPTION_THROWN(r->InitEndPacket_TW(Packet(199, Id(8))), IdsReportException);
        QCOMPARE(operationCount(*r), 3);

        // Texts of 10, 30, 20 and 4 bytes: the fourth starts at offset 68.
        const QByteArray fio =
            Fio202(7, {Utf16Z("one", 10), Utf16Z("a@b.example", 30), Utf16Z("Ann Lee", 20), Utf16Z("x", 4)});
        QCOMPARE(fio.indexOf(Utf16Z("x", 4), 60) - 1, 67);
        r->InitFio_TW(Packet(202, fio));
        QCOMPARE(r->fio.second, QStringLiteral("a@b.example"));
        QCOMPARE(r->fio.third, QStringLiteral("Ann Lee"));

        // The end recomputes the by-type sums and adds the other list's.
        r->pairLists[0]->resultSum = 99;
        r->resultTotal = 99;
        r->InitEndPacket_TW(Packet(199, Id(7)));
        QCOMPARE(r->resultTotal, 5.0);
        QCOMPARE(r->other.resultSum, 0.0);
    }

    void endOfByTimeStatementSumsOnlyTheOtherList()
    {
        auto r = report();
        // The second argument 0 makes the statement by time, so both trades go to the other list
        // although they name known pairs, and no pair list is made.
        r->InitHeadPacket_TW(Packet(198, Start198(3, 0, 1, 2)), dummy());
        r->InitDataPacket_TW(Packet(203, Data203(3, {Trade("EUR", "USD", 1, 5, 1), Trade("GBP", "USD", 1, -2, 2)})));
        QVERIFY(r->pairLists.empty());
        QCOMPARE(int(r->other.operations.size()), 2);
        // Planted to show that the end of a by-time statement leaves the overall total alone. Only
        // the other list is summed: commissions 1 + 2 and results 5 - 2, both 3.
        r->commissionTotal = 42;
        r->InitEndPacket_TW(Packet(199, Id(3)));
        QCOMPARE(r->other.commissionSum, 3.0);
        QCOMPARE(r->other.resultSum, 3.0);
        QCOMPARE(r->commissionTotal, 42.0);
    }

    void longClientTexts()
    {
        // Texts up to 127 units (254 bytes) have a length byte above 127.
        auto r = report();
        r->InitHeadPacket_TW(Packet(198, Start198(1, 0, 1, 2)), dummy());
        // 126 units and the zero unit make 254 bytes. Read as a signed char that length would be
        // -2, so this fails if the reader does not treat the byte as unsigned.
        const QString name(126, QChar('n'));
        r->InitFio_TW(Packet(202, Fio202(1, {Utf16Z("a", 4), Utf16Z("b", 4), Utf16Z(name, 254), Utf16Z("", 2)})));
        QCOMPARE(r->fio.third, name);
    }

    // ---- bodies that announce more than they hold --------------------------------------

    void hostileBodiesAreRefused_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("body");
        // Tells which refusal a row expects: IdsReportException for packets 198, 202 and 203, and
        // IdsException together with a log line for the others.
        QTest::addColumn<bool>("framed");
        QTest::newRow("L 255 in a short body")
            << 182 << WideHead(1, 2, 0, 1) + CommissionRecord(Money(1), 255) + "ab" << false;
        // left(84) applies to the record alone, so the body is a full 20-byte head and a record
        // one byte short.
        QTest::newRow("record cut") << 181 << WideHead(1, 2, 0, 1) + CommissionRecord(Money(1), 0).left(84) << false;
        QTest::newRow("narrow head cut") << 159 << NarrowHead(1, 2, 0, 1).left(11) << false;
        QTest::newRow("wide head cut") << 182 << WideHead(1, 2, 0, 1).left(19) << false;
        // A start packet is exactly 22 bytes. One byte less and one byte more must both be
        // refused, so a longer body is not simply read up to the part that is known.
        QTest::newRow("198 of 21") << 198 << Start198(1, 1, 1, 2).left(21) << true;
        QTest::newRow("198 of 23") << 198 << Start198(1, 1, 1, 2) + 'x' << true;
        QTest::newRow("202 first length past the body") << 202 << Id(1) + char(200) + "abcd" << true;
        QTest::newRow("203 item cut") << 203 << Data203(1, {Money(1)}).left(60) << true;
    }
    void hostileBodiesAreRefused()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, body);
        QFETCH(bool, framed);
        auto r = report();
        // A good statement is set up first, so that the checks at the end can show the refused
        // packet changed nothing: id 1, start balance 5 and one deposit.
        r->InitHeadPacket_TW(Packet(198, Start198(1, 1, 5, 6)), dummy());
        r->InitDataPacket_TW(Packet(203, Data203(1, {Money(3)})));
        markLog();
        const CIdsStreamPacket packet = Packet(type, body);
        auto feed = [&] {
            switch (type) {
            case 159:
                r->InitPacketType(packet);
                break;
            case 181:
                r->InitPacketTime_W(packet);
                break;
            case 182:
                r->InitPacketType_W(packet);
                break;
            case 198:
                r->InitHeadPacket_TW(packet, dummy());
                break;
            case 202:
                r->InitFio_TW(packet);
                break;
            default:
                r->InitDataPacket_TW(packet);
                break;
            }
        };
        QString text;
        try {
            feed();
            QFAIL("taken");
        } catch (const IdsReportException& e) {
            QVERIFY(framed);
            text = QString::fromLatin1(e.what());
        } catch (const IdsException& e) {
            QVERIFY(!framed);
            text = QString::fromLatin1(e.what());
            QVERIFY2(logSinceMark().contains(text), qPrintable(logSinceMark()));
        }
        // The message must name both the packet type and the body size, such as 182 and 107 for
        // the first row, so that a log line alone identifies the packet.
        QVERIFY2(text.contains(QString::number(type)) && text.contains(QString::number(body.size())), qPrintable(text));
        // Nothing taken: the framed statement stands as it was.
        QCOMPARE(r->reportId, 1);
        QCOMPARE(r->startBalance, 5.0);
        QCOMPARE(int(r->finance.operations.size()), 1);
        QCOMPARE(operationCount(*r), 1);
        // Framed statements do not count packets, so the value is still -1. A refused unframed
        // packet must not leave a count taken from its head behind.
        QCOMPARE(r->expectedCount, -1);
    }

    // Every prefix of every form: taken whole, refused whole, or (the narrow
    // form, whose bytes after the last whole record are not an operation)
    // taken up to its last whole record; never read past its end.
    void everyTruncationStaysInsideTheBody_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("body");
        // Lengths at which a cut falls between items and is accepted. For 181 and 182 that is
        // after the 20-byte head and after the first item, 20 + 85 + 14 = 119; for 203 the 4-byte
        // id takes the head's place, giving 4 and 103.
        QTest::addColumn<QList<int>>("boundaries");
        Op described = Trade("EUR", "USD", 1000, 2, 1);
        described.description = QStringLiteral("Opened");
        const QList<int> none;
        QTest::newRow("159") << 159 << NarrowBody(0, 1, {Trade("EUR", "USD", 1), Money(5)}) << none;
        QTest::newRow("158") << 158 << NarrowBody(0, 1, {Money(5, 2)}) << none;
        // Items of 85 + 14 and 85 bytes.
        QTest::newRow("181") << 181 << WideBody(0, 1, {described, Money(5, 2)}) << QList<int>{20, 119};
        QTest::newRow("182") << 182 << WideBody(0, 1, {described, Money(5)}) << QList<int>{20, 119};
        QTest::newRow("198") << 198 << Start198(1, 1, 1, 2) << none;
        QTest::newRow("203") << 203 << Data203(1, {described, Money(5)}) << QList<int>{4, 103};
        QTest::newRow("202") << 202 << Fio202(1, {Utf16Z("a", 4), Utf16Z("b", 6), Utf16Z("c", 8), Utf16Z("d", 4)})
                             << none;
        QTest::newRow("199") << 199 << Id(1) << none;
    }
    void everyTruncationStaysInsideTheBody()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, body);
        QFETCH(QList<int>, boundaries);
        // Runs from the empty body up to and including the full one, each on a fresh report. The
        // start packet gives that report id 1, which the framed packets need to match.
        for (int n = 0; n <= body.size(); ++n) {
            // A copy of exactly n bytes, so the sanitizer sees any read past it.
            const QByteArray cut(body.constData(), n);
            auto r = report();
            r->InitHeadPacket_TW(Packet(198, Start198(1, 1, 1, 2)), dummy());
            const CIdsStreamPacket packet = Packet(type, cut);
            bool refused = false;
            try {
                switch (type) {
                case 158:
                    r->InitPacketTime(packet);
                    break;
                case 159:
                    r->InitPacketType(packet);
                    break;
                case 181:
                    r->InitPacketTime_W(packet);
                    break;
                case 182:
                    r->InitPacketType_W(packet);
                    break;
                case 198:
                    r->InitHeadPacket_TW(packet, dummy());
                    break;
                case 202:
                    r->InitFio_TW(packet);
                    break;
                case 199:
                    r->InitEndPacket_TW(packet);
                    break;
                default:
                    r->InitDataPacket_TW(packet);
                    break;
                }
            } catch (const IdsQuarneException&) {
                refused = true;
            }
            const bool whole = n == body.size();
            if (whole)
                QVERIFY2(!refused, qPrintable(QString::number(n)));
            // The strict rule holds for the forms with wide items. In 181, a cut at 150 leaves the
            // first item whole and 31 bytes of the second, and still no operation may be kept. For
            // the other types the test asks only that the full body is taken.
            if (type == 181 || type == 182 || type == 203) {
                // Cut inside an item: refused whole (an empty body is ignored).
                if (!whole && n > 0 && !boundaries.contains(n))
                    QVERIFY2(refused, qPrintable(QString::number(n)));
                if (refused)
                    QCOMPARE(operationCount(*r), 0);
            }
        }
    }

    // The fuzz target's seed inputs, from the same writer: each packet as a
    // selector byte, its 16-bit length and its body. Written to the folder
    // FX_WRITE_SEEDS names; every seed also runs through the readers here.
    void fuzzSeeds()
    {
        // The position in this list is the selector byte of a seed, so 158 is 0 and 198 is 4.
        // Reordering the list changes the meaning of seeds already written.
        const QList<int> types{158, 159, 181, 182, 198, 203, 202, 199};
        auto record = [&](int type, const QByteArray& body) {
            QByteArray out(1, char(types.indexOf(type)));
            // The length goes out low byte first in two bytes, so a body may have at most 65535
            // bytes.
            out += char(body.size() & 0xff);
            out += char(body.size() >> 8);
            return out + body;
        };
        Op described = Trade("EUR", "USD", 1000, 2, 1);
        described.description = QStringLiteral("Opened");
        const QMap<QString, QByteArray> seeds{
            {"narrow-by-type",
             record(159, NarrowBody(1, 2, {Trade("EUR", "USD", 1), Money(5)})) +
                 record(159, NarrowBody(2, 2, {Trade("GBP", "USD", -1), Money(-5, 2)}))},
            {"narrow-by-time", record(158, NarrowBody(0, 0, {Money(5, 2), Trade("EUR", "USD", 3)}))},
            {"wide-by-type", record(182, WideBody(1, 1, {described, Money(5), Money(1, 2)}))},
            {"wide-by-time", record(181, WideBody(0, 0, {described}))},
            {"framed",
             record(198, Start198(4, 1, 10, 20)) + record(203, Data203(4, {described, Money(-3)})) +
                 record(202, Fio202(4, {Utf16Z("a", 4), Utf16Z("b@c", 8), Utf16Z("Ann", 8), Utf16Z("", 2)})) +
                 record(199, Id(4))},
            {"framed-by-time",
             record(198, Start198(5, 0, 1, 2)) + record(203, Data203(5, {described})) + record(199, Id(5))},
        };
        // With the variable unset the folder is empty and nothing is written; the seeds then only
        // run through the readers. The folder must already exist, as opening a QFile does not
        // create one.
        const QString folder = qEnvironmentVariable("FX_WRITE_SEEDS");
        for (auto it = seeds.cbegin(); it != seeds.cend(); ++it) {
            auto r = report();
            const QByteArray& input = it.value();
            // Walks the records the way they were written. A start packet of 22 bytes takes 3 + 22
            // = 25, so the next selector is at offset 25. The bytes go through uchar because a
            // plain char above 127 could turn negative and spoil the length.
            for (int offset = 0; offset + 3 <= input.size();) {
                const int type = types.value(input[offset]);
                const int length = uchar(input[offset + 1]) | (uchar(input[offset + 2]) << 8);
                const CIdsStreamPacket packet = Packet(type, input.mid(offset + 3, length));
                offset += 3 + length;
                switch (type) {
                case 158:
                    r->InitPacketTime(packet);
                    break;
                case 159:
                    r->InitPacketType(packet);
                    break;
                case 181:
                    r->InitPacketTime_W(packet);
                    break;
                case 182:
                    r->InitPacketType_W(packet);
                    break;
                case 198:
                    r->InitHeadPacket_TW(packet, dummy());
                    break;
                case 203:
                    r->InitDataPacket_TW(packet);
                    break;
                case 202:
                    r->InitFio_TW(packet);
                    break;
                default:
                    r->InitEndPacket_TW(packet);
                    break;
                }
            }
            // A seed whose packets were all ignored would be of little use, so each must leave at
            // least one operation.
            QVERIFY2(operationCount(*r) > 0, qPrintable(it.key()));
            if (!folder.isEmpty()) {
                QFile file(folder + QLatin1Char('/') + it.key());
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(input);
            }
        }
    }
};

// The Q_OBJECT class is defined in this source file and not in a header, so its generated moc code
// has to be included below it.
QTEST_MAIN(TestReportData)
#include "tst_reportdata.moc"
