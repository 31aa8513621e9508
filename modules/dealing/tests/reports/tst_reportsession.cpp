// Statement packets arriving on a session logged in to the scripted dealer:
// what the session reports to the request dialog for each outcome.
#include "modkit/module/messlog.h"
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"
#include "modules/dealing/tests/reports/statementbytes.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace statementbytes;
using namespace dealingtest;

using Packets = QList<QPair<int, QByteArray>>;
// Lets QtTest carry a packet list as a data column. The alias is needed because the comma inside
// QPair<int, QByteArray> would split the argument of this macro and of QFETCH.
Q_DECLARE_METATYPE(Packets)

class TestReportSession : public QObject
{
    Q_OBJECT

    SocketTestEnvironment env;
    std::unique_ptr<messLog> log;
    // One logged-in session serves every row of outcomes, so a row has to clear what the one
    // before it left.
    std::unique_ptr<CLoggedSession> logged;

    QString logText() const
    {
        QFile file(log->fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        env.setUp();
        log = std::make_unique<messLog>("Vur", "reportsession.log", 3);
        log->setNameFile(QDir::current().filePath("reportsession.log"));
        dealproto::SetLog(log.get());
        logged = std::make_unique<CLoggedSession>();
        QVERIFY(logged->logIn());
    }
    void cleanupTestCase()
    {
        // The session goes first, while the log it may still write to is in place; only then is
        // the log taken out of dealproto.
        logged.reset();
        dealproto::SetLog(nullptr);
    }

    void outcomes_data()
    {
        QTest::addColumn<Packets>("packets");
        // The value ReportCatch must carry, or -1 when the signal must not come. In the next
        // column 0 means no ServerReject; otherwise it is the type the reject reports, 157 for the
        // unframed packets and 200 for the framed ones.
        QTest::addColumn<int>("caught");
        QTest::addColumn<int>("rejectedType");
        QTest::addColumn<QString>("logged");
        Op five = Money(1);
        five.category = 5;
        // A head with no operations still ends in a ReportCatch, but with 1 where a statement with
        // operations gives 0.
        QTest::newRow("181 number 0 count 0") << Packets{{181, WideBody(0, 0, {})}} << 1 << 0 << QString();
        QTest::newRow("182 complete") << Packets{{182, WideBody(1, 1, {Trade("EUR", "USD", 1000, 5)})}} << 0 << 0
                                      << QString();
        QTest::newRow("159 second record category 5") << Packets{{159, NarrowBody(0, 1, {Money(1), five})}} << -1 << 157
                                                      << "Error type packets in <CReportData::InitPacketTime>";
        // Sixty bytes are the 20-byte head and 40 of the item's 85, so the whole packet is
        // refused.
        QTest::newRow("182 cut inside an item") << Packets{{182, WideBody(1, 1, {Trade("EUR", "USD", 1)}).left(60)}}
                                                << -1 << 157 << "Refused report packet 182 of 60 bytes";
        QTest::newRow("framed")
            << Packets{{198, Start198(5, 1, 10, 20)},
                       {203, Data203(5, {Trade("USD", "EUR", 1000, 5), Money(100)})},
                       {202, Fio202(5, {Utf16Z("", 2), Utf16Z("a@b", 8), Utf16Z("Ann", 8), Utf16Z("", 2)})},
                       {199, Id(5)}}
            << 0 << 0 << QString();
        QTest::newRow("203 with an unknown pair")
            << Packets{{198, Start198(6, 1, 10, 20)}, {203, Data203(6, {Trade("AUD", "NZD", 1)})}} << -1 << 200
            << "Error find in <CReportData::InitPacketTime>";
        QTest::newRow("203 with category 7") << Packets{{198, Start198(6, 1, 10, 20)}, {203, Data203(6, {five})}} << -1
                                             << 200 << "Error type packets in <CReportData::InitPacketTime>";
        // A foreign id brings neither signal; the log line is the only trace the row can wait for.
        QTest::newRow("203 with a foreign id")
            << Packets{{198, Start198(6, 1, 10, 20)}, {203, Data203(9, {Trade("EUR", "USD", 1)})}} << -1 << 0
            << "Mismatch Id CReportData::InitPosition_TW";
    }
    void outcomes()
    {
        QFETCH(Packets, packets);
        QFETCH(int, caught);
        QFETCH(int, rejectedType);
        QFETCH(QString, logged);
        // The fetched column logged hides the member of the same name, hence this->.
        CIdsObject* session = this->logged->session.get();
        session->reports().clearData();
        QSignalSpy catches(session, &CIdsObject::ReportCatch);
        QSignalSpy rejects(session, &CIdsObject::ServerReject);
        // Counted in characters of the decoded text, not in bytes, because mid() below works on
        // the same decoded text.
        const int logBefore = logText().size();
        // The packets travel through the scripted dealer and arrive later, through the event loop.
        // The spies must therefore exist before the sending, and the checks wait up to five
        // seconds.
        for (const auto& packet : packets)
            this->logged->dealer->Send(RoleData, packet.first, packet.second);
        if (caught >= 0) {
            QTRY_COMPARE_WITH_TIMEOUT(catches.size(), 1, 5000);
            QCOMPARE(catches[0][0].toInt(), caught);
        }
        if (rejectedType) {
            QTRY_COMPARE_WITH_TIMEOUT(rejects.size(), 1, 5000);
            QCOMPARE(rejects[0][0].toInt(), -1);
            QCOMPARE(rejects[0][1].toString(), QStringLiteral("Error report"));
            QCOMPARE(rejects[0][2].toInt(), rejectedType);
            // The broken statement is gone.
            QVERIFY(session->reports().pairLists.empty());
            QCOMPARE(session->reports().reportId, 0);
        }
        if (!logged.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(logText().mid(logBefore).contains(logged), 5000);
        // The checks for absent signals come last, after a signal or log line has shown that the
        // packets were handled. A new row needs at least one of those to wait for, or these checks
        // would run before anything arrived.
        if (!rejectedType)
            QCOMPARE(rejects.size(), 0);
        if (caught < 0)
            QCOMPARE(catches.size(), 0);
    }
};

QTEST_MAIN(TestReportSession)
#include "tst_reportsession.moc"
