// The history client against a scripted quote server on the loopback: it
// connects only while requests wait, sends each request block byte for
// byte, and answers every requester with 4021.
#include "modkit/net/deliveryobject.h"
#include "modkit/records/coremessages.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"
#include "modules/quotes/clients/historyclient.h"
#include "modules/quotes/quotefeedmodule.h"
#include "modules/quotes/tests/realtime/linescriptserver.h"
#include "modules/quotes/tests/realtime/loopbackclient.h"
#include "modules/quotes/transport/workevents.h"

#include <QtTest>

#include <cstring>

using namespace quotes;

namespace {
// Runs HistoryClient on a worker thread against a scripted loopback server and checks both the
// bytes it sends and the answers that come back. init() builds a fake core whose handler stores
// each answer record in answers and its bars or ticks in points. The connected tests queue
// requests with addJobForHist(), let ClientWorker drive the client, and wait with the QTRY macros,
// whose event loop also runs the server and the deliveries. Merging and tick ordering are tested
// without a connection. This pointer is what GetModule() returns, valid only between init() and
// cleanup().
CQuoteFeedModule* g_module = nullptr;

// Builds a request for EUR, quote type Middle. Letter 'I' with count 5 means five-minute candles,
// sent as M5, while 'I' with count 0 means ticks. The times are seconds since 1970 in UTC.
coreDataRequest request(char letter, int count, int32_t from, int32_t to, int32_t tag = 0)
{
    coreDataRequest out;
    // Zeroing the record also ends the name, because the loop below copies the letters without a
    // terminator.
    std::memset(&out, 0, sizeof(out));
    const char name[] = "EUR";
    for (int i = 0; name[i]; ++i)
        out.instrument.name[i] = static_cast<unsigned short>(name[i]);
    std::strcpy(out.instrument.symbol, "Middle");
    out.instrument.period.letter = letter;
    out.instrument.period.count = count;
    out.from = from;
    out.to = to;
    out.tag = tag;
    return out;
}

SessionTimings quick()
{
    SessionTimings timings;
    timings.dataTimeoutMs = 0;
    timings.keepAliveMs = 0;
    timings.returnToFirstMs = 0;
    timings.connectTimeoutMs = 2000;
    timings.proxyConnectTimeoutMs = 2000;
    // Tests that expect a second connection sit through this pause, so it has to stay far below
    // the five seconds a QTRY macro waits by default.
    timings.retryDelayMs = 50;
    return timings;
}

// Everything the client sends ahead of its first request. It matches only when setCredentials()
// was given anonymous and 957 and the request is for EUR.
const QByteArray kLogin = "USER anonymous 957\r\nOPT\r\nkeepalive=1200\r\n.\r\nLIST\r\nINT EUR\r\n";
// Tuesday 15 December 2026, 10:00 and 12:00 UTC.
const int32_t kFrom = 1797328800;
// Two hours after kFrom, 7200 seconds. The scripted bars at 12:05 and later lie behind this end
// and are still expected in the answers.
const int32_t kTo = 1797336000;
} // namespace

CModule* GetModule()
{
    return g_module;
}

class TestHistoryClient : public QObject
{
    Q_OBJECT

    fxtest::TestEnvironment* env = nullptr;
    fxtest::CFakeCore* core = nullptr;
    CQuoteFeedModule* module = nullptr;
    // The requester's object pointer with a copy of the answer record. The copy's own points
    // pointer is followed only inside the handler; tests read the bytes saved in the list below,
    // which has the same index.
    QList<QPair<void*, fxtrAnswerDataRequest>> answers;
    QList<QByteArray> points;
    // Only the addresses of these two integers matter: together they identify a requester, and the
    // address of series comes back with the answer.
    int stubHandle = 0;
    int series = 0;

    // The series asks for EUR's five-minute candles from 10:00 to 12:00.
    void askFiveMinuteCandles(HistoryClient& client, int32_t tag = 0)
    {
        const coreDataRequest asked = request('I', 5, kFrom, kTo, tag);
        const CORE_OBJECT_SYSTEM requester = {&stubHandle, &series};
        client.addJobForHist(&requester, &asked);
    }

private slots:
    void init()
    {
        env = new fxtest::TestEnvironment();
        core = new fxtest::CFakeCore();
        module = new CQuoteFeedModule();
        g_module = module;
        core->Attach(*module);
        answers.clear();
        points.clear();
        core->Answer(FXTR_ANSWER_DATA_REQUEST, [this](void*, FX_WPARAM wparam, FX_LPARAM lparam) {
            const auto* answer = reinterpret_cast<const fxtrAnswerDataRequest*>(lparam);
            answers << qMakePair(reinterpret_cast<void*>(wparam), *answer);
            // Ticks and candles are records of different size, so the period decides how many
            // bytes to copy. A wrong choice would cut the data or read past its end.
            const bool ticks = answer->instrument.period.letter == 'I' && answer->instrument.period.count == 0;
            const int size = ticks ? int(sizeof(fxtrTick)) : int(sizeof(fxtrCandle));
            points << QByteArray(static_cast<const char*>(answer->points), answer->count * size);
            return 0;
        });
        DeliveryObject::getInstance()->m_enabled = true;
    }

    void cleanup()
    {
        // Deliveries still queued by the worker are handed out now, while the module and the core
        // they reach exist. After that the objects go in the reverse order of their creation.
        QCoreApplication::sendPostedEvents(DeliveryObject::getInstance(), WorkEvent::Type);
        g_module = nullptr;
        delete module;
        delete core;
        delete env;
    }

    void requestWhileIdleOpensTheConnection()
    {
        LineScriptServer server;
        QVERIFY(server.listen());
        server.listLines = "EUR M Euro Middle 5\r\n";
        server.historyLines = "EUR M M5 12:05:00 15/12/2026 1.1 1.3 1.0 1.2 10\r\n"
                              "EUR M M5 12:10:00 15/12/2026 1.2 1.4 1.1 1.3 11\r\n";
        LoopbackSession session(server, quick());
        HistoryClient client(module, session);
        client.setCredentials("anonymous", "957");
        ClientWorker worker(client, 10, 10);
        // Nothing to ask: the connection is closed as soon as it is up. The
        // session is idle before it starts too, so the connection is waited
        // for first.
        QTRY_COMPARE(server.sockets.size(), 1);
        QTRY_COMPARE(session.state(), RemoteSession::Deactivated);
        // The next check is relative to this count, so it asks for exactly one further connection,
        // whatever number the idle client has opened by now.
        const int before = server.sockets.size();

        askFiveMinuteCandles(client, 42);
        QTRY_COMPARE(server.sockets.size(), before + 1);
        QTRY_COMPARE(server.received.last(),
                     kLogin + "HIST\r\nEUR M M5 10:00:00 15/12/2026 12:00:00 15/12/2026\r\n.\r\n");
        // The answer is made on the worker thread and delivered through the event loop, so it has
        // to be waited for.
        QTRY_COMPARE(answers.size(), 1);
        QCOMPARE(answers.first().first, static_cast<void*>(&series));
        QCOMPARE(answers.first().second.count, 2);
        QCOMPARE(answers.first().second.tag, 42);
        // The second row reads open 1.2, high 1.4, low 1.1, close 1.3, volume 11.
        const auto* candles = reinterpret_cast<const fxtrCandle*>(points.first().constData());
        QCOMPARE(candles[1].high, 1.4f);
        QCOMPARE(candles[1].volume, 11.0f);
        // With its only request answered, the client closes the connection again.
        QTRY_COMPARE(session.state(), RemoteSession::Deactivated);
        worker.stop();
    }

    // No worker is started, so nothing takes jobs from the queue and the counts depend on merging
    // alone.
    void mergingRequests()
    {
        RemoteSession session(quick());
        HistoryClient client(module, session);
        int other = 0;
        const CORE_OBJECT_SYSTEM requester = {&stubHandle, &series};
        const CORE_OBJECT_SYSTEM another = {&stubHandle, &other};
        // The range 100 to 200 overlaps 150 to 300, so the first two requests become one job. The
        // third starts at 400, behind a gap, and remains a second one.
        const coreDataRequest a = request('I', 5, 100, 200);
        const coreDataRequest b = request('I', 5, 150, 300);
        const coreDataRequest c = request('I', 5, 400, 500);
        const coreDataRequest otherSeries = request('I', 60, 150, 300);
        client.addJobForHist(&requester, &a);
        client.addJobForHist(&requester, &b);
        QCOMPARE(client.countJobs(), 1);
        client.addJobForHist(&requester, &c);
        QCOMPARE(client.countJobs(), 2);
        // Another requester, or another series of the same requester, never merges.
        client.addJobForHist(&another, &b);
        client.addJobForHist(&requester, &otherSeries);
        // Two jobs from before, plus one for the other requester and one for the 60-minute series.
        QCOMPARE(client.countJobs(), 4);
        // Dropped jobs are answered, empty.
        client.clearJobs();
        QCOMPARE(client.countJobs(), 0);
        // clearJobs() only posts its answers; without this call the list would still be empty.
        QCoreApplication::sendPostedEvents(DeliveryObject::getInstance(), WorkEvent::Type);
        QCOMPARE(answers.size(), 4);
        QCOMPARE(answers.first().second.count, 0);
    }

    // One answer line belongs to the options block; the list that follows a
    // "BAD" there is still read.
    void listReadAfterRefusedOptions()
    {
        LineScriptServer server;
        QVERIFY(server.listen());
        server.listLines = "EUR M Euro Middle 5\r\nJPY MB Yen Middle 3\r\n";
        LoopbackSession session(server, quick());
        HistoryClient client(module, session);
        client.setCredentials("anonymous", "957");
        // Set before the worker starts, because the client sends its options during the first
        // login.
        server.optAnswer = "BAD unknown option\r\n";
        askFiveMinuteCandles(client);
        ClientWorker worker(client, 10);
        QTRY_VERIFY(server.received.value(0).startsWith(kLogin));
        // Two listed lines make three nodes, since JPY carries two type letters, M and B. The
        // count is compared without waiting, so it relies on the list having been read before the
        // INT line is sent.
        QCOMPARE(client.nodes().count(), 3);
        worker.stop();
    }

    // A workspace that loads while a request runs closes the connection;
    // the request goes out again on the next one and its answer arrives whole.
    void workspaceLoadDuringARequest()
    {
        LineScriptServer server;
        QVERIFY(server.listen());
        server.listLines = "EUR M Euro Middle 5\r\n";
        server.historyLines = "EUR M M5 12:05:00 15/12/2026 1.1 1.3 1.0 1.2 10\r\n"
                              "EUR M M5 12:10:00 15/12/2026 1.2 1.4 1.1 1.3 11\r\n";
        // Holds the answer back long enough for the workspace change to arrive while the request
        // is still open.
        server.historyDelayMs = 200;
        LoopbackSession session(server, quick());
        HistoryClient client(module, session);
        client.setCredentials("anonymous", "957");
        askFiveMinuteCandles(client, 42);
        ClientWorker worker(client, 10, 10);
        const QByteArray block = "HIST\r\nEUR M M5 10:00:00 15/12/2026 12:00:00 15/12/2026\r\n.\r\n";
        // The request must be on the wire before the change is announced, otherwise the test would
        // not interrupt anything.
        QTRY_VERIFY(server.received.value(0).endsWith(block));
        client.onChangeDesktop();
        QTRY_COMPARE(server.sockets.size(), 2);
        QTRY_COMPARE(server.received.value(1), kLogin + block);
        // The interrupted attempt must not produce an empty answer of its own: the requester hears
        // once, with both candles and its original tag.
        QTRY_COMPARE(answers.size(), 1);
        QCOMPARE(answers.first().second.count, 2);
        QCOMPARE(answers.first().second.tag, 42);
        worker.stop();
    }

    // A history answer with an over-long line (200 KB) among its candles: the
    // line is skipped alone, the answer carries the candles around it, and
    // the connection is not dropped for it.
    void longLineAmongCandles()
    {
        LineScriptServer server;
        QVERIFY(server.listen());
        server.listLines = "EUR M Euro Middle 5\r\n";
        // Good rows stand on both sides of the filler, so losing either the row before it or the
        // one after it changes the count.
        server.historyLines = "EUR M M5 12:05:00 15/12/2026 1.1 1.3 1.0 1.2 10\r\n" + QByteArray(200 * 1024, 'x') +
            "\r\nEUR M M5 12:10:00 15/12/2026 1.2 1.4 1.1 1.3 11\r\n";
        LoopbackSession session(server, quick());
        HistoryClient client(module, session);
        client.setCredentials("anonymous", "957");
        askFiveMinuteCandles(client, 42);
        ClientWorker worker(client, 10, 10);
        QTRY_COMPARE(answers.size(), 1);
        QCOMPARE(answers.first().second.count, 2);
        QCOMPARE(answers.first().second.tag, 42);
        const auto* candles = reinterpret_cast<const fxtrCandle*>(points.first().constData());
        // The two highs differ, which shows that each candle came from its own row and in the
        // right order.
        QCOMPARE(candles[0].high, 1.3f);
        QCOMPARE(candles[1].high, 1.4f);
        // One request, one connection, asked once.
        QCOMPARE(server.sockets.size(), 1);
        QCOMPARE(server.received.value(0).count("HIST\r\n"), 1);
        worker.stop();
    }

    // A server's answer need not come in time order, nor each bar once: the
    // series gets its bars by time, each once (the later row of a repeated
    // bar), so that the chart neither draws a bar twice nor out of its place.
    void answerStoredByTime_data()
    {
        QTest::addColumn<QByteArray>("lines");
        // Minutes after 12:00, in the order the series should receive them.
        QTest::addColumn<QVector<int>>("minutes");
        QTest::addColumn<QVector<float>>("closes");
        const QByteArray a = "EUR M M5 12:05:00 15/12/2026 1.1 1.3 1.0 1.2 10\r\n";
        const QByteArray b = "EUR M M5 12:10:00 15/12/2026 1.2 1.4 1.1 1.3 11\r\n";
        const QByteArray c = "EUR M M5 12:15:00 15/12/2026 1.3 1.5 1.2 1.4 12\r\n";
        // Same time as b but with close 1.5 instead of 1.3, so the close tells which of the two
        // rows was kept.
        const QByteArray bAgain = "EUR M M5 12:10:00 15/12/2026 1.2 1.6 1.1 1.5 13\r\n";
        QTest::newRow("two bars swapped") << a + c + b << QVector<int>{5, 10, 15} << QVector<float>{1.2f, 1.3f, 1.4f};
        QTest::newRow("newest first") << c + b + a << QVector<int>{5, 10, 15} << QVector<float>{1.2f, 1.3f, 1.4f};
        QTest::newRow("a bar twice") << a + b + bAgain + c << QVector<int>{5, 10, 15}
                                     << QVector<float>{1.2f, 1.5f, 1.4f};
        // The rows arrive as minutes 10, 15, 5, 10. Sorting must not lose the order of arrival
        // among equal times, or the later row with close 1.5 could not be told from the earlier
        // one.
        QTest::newRow("a bar twice, out of order")
            << b + c + a + bAgain << QVector<int>{5, 10, 15} << QVector<float>{1.2f, 1.5f, 1.4f};
    }

    void answerStoredByTime()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QVector<int>, minutes);
        QFETCH(QVector<float>, closes);
        LineScriptServer server;
        QVERIFY(server.listen());
        server.listLines = "EUR M Euro Middle 5\r\n";
        server.historyLines = lines;
        LoopbackSession session(server, quick());
        HistoryClient client(module, session);
        client.setCredentials("anonymous", "957");
        askFiveMinuteCandles(client, 42);
        ClientWorker worker(client, 10, 10);
        QTRY_COMPARE(answers.size(), 1);
        worker.stop();
        // Checked before the loop, so that a wrong number of bars fails here.
        QCOMPARE(answers.first().second.count, minutes.size());
        const auto* candles = reinterpret_cast<const fxtrCandle*>(points.first().constData());
        QVector<int> gotMinutes;
        QVector<float> gotCloses;
        for (int i = 0; i < answers.first().second.count; ++i) {
            // kFrom plus two hours is 12:00, so a bar at 12:05 gives 300 / 60 = 5.
            gotMinutes << (candles[i].time - (kFrom + 2 * 3600)) / 60;
            gotCloses << candles[i].close;
        }
        QCOMPARE(gotMinutes, minutes);
        QCOMPARE(gotCloses, closes);
    }

    // Ticks of one second are prices of their own: put in time order, each
    // stays, in the order it came.
    void tickAnswerInTimeOrderKeepsEveryTick()
    {
        const CORE_OBJECT_SYSTEM requester = {&stubHandle, &series};
        // The job is used directly, without client or thread, so its answer is there as soon as
        // sendDataToDataStore() returns.
        oneUnitHist job(requester, "EUR", "Middle", time_period('I', 0, 0), kFrom, kTo, 0, 0);
        // Paired with the seconds below, second 1 receives 1.1, 1.2, 1.3 and second 2 receives
        // 1.4, 1.5. Ordered by time with ties left as they came, the prices simply rise, so a
        // dropped or swapped tick is easy to see.
        const float prices[] = {1.4f, 1.1f, 1.2f, 1.5f, 1.3f};
        const int32_t seconds[] = {2, 1, 1, 2, 1};
        for (int i = 0; i < 5; ++i)
            QVERIFY(job.addOneCandle({kFrom + seconds[i], 0, 0, 0, prices[i], float(i)}));
        job.sendDataToDataStore();
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.first().second.count, 5);
        const auto* ticks = reinterpret_cast<const fxtrTick*>(points.first().constData());
        QVector<int> times;
        QVector<float> values;
        for (int i = 0; i < 5; ++i) {
            times << ticks[i].time - kFrom;
            values << ticks[i].value;
        }
        QCOMPARE(times, QVector<int>({1, 1, 1, 2, 2}));
        QCOMPARE(values, QVector<float>({1.1f, 1.2f, 1.3f, 1.4f, 1.5f}));
    }

    // A line that fails the connection ends the reading of its chunk: the
    // lines behind it belong to the connection that is gone.
    void failingLineFollowedByMoreLines_data()
    {
        QTest::addColumn<QByteArray>("greeting");
        QTest::addColumn<QString>("login");
        // Each of these lines would pass for a greeting. A client that read on after the failure
        // would answer one with USER on a connection it has already given up.
        const QByteArray more = "OK a\r\nOK b\r\nOK c\r\n";
        QTest::newRow("greeting refused") << "BAD no\r\n" + more << "anonymous";
        // The blank would split the USER line into an extra word, so this login fails after a good
        // greeting.
        QTest::newRow("login that cannot be sent") << "OK hello\r\n" + more << "any one";
    }

    void failingLineFollowedByMoreLines()
    {
        QFETCH(QByteArray, greeting);
        QFETCH(QString, login);
        LineScriptServer server;
        QVERIFY(server.listen());
        server.greeting = greeting;
        LoopbackSession session(server, quick());
        HistoryClient client(module, session);
        client.setCredentials(login, "957");
        // A waiting request is what makes this client dial again; without one it would have no
        // reason to open the second connection.
        askFiveMinuteCandles(client, 42);
        ClientWorker worker(client, 10, 10);
        // At least two, since every retry fails the same way and more may follow before the worker
        // stops.
        QTRY_VERIFY(server.sockets.size() >= 2);
        worker.stop();
        QVERIFY(!server.received.value(0).contains("USER"));
    }
};

QTEST_MAIN(TestHistoryClient)
#include "tst_historyclient.moc"
