// The real-time client against a scripted quote server on the loopback:
// the whole conversation byte for byte, the deliveries its subscribers get
// on the GUI thread, a dropped connection, and tick history on the channel.
#include "modkit/clock/deadlineclock.h"
#include "modkit/records/coremessages.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"
#include "modules/quotes/clients/realtimeclient.h"
#include "modules/quotes/quotefeedmodule.h"
#include "modules/quotes/tests/realtime/linescriptserver.h"
#include "modules/quotes/tests/realtime/loopbackclient.h"
#include "modules/quotes/transport/workevents.h"

#include <QtTest>

#include <cstring>

using namespace quotes;

namespace {
CQuoteFeedModule* g_module = nullptr;

coreNameInstrument identity(const char* name, char letter, int count)
{
    coreNameInstrument out;
    std::memset(&out, 0, sizeof(out));
    for (int i = 0; name[i]; ++i)
        out.name[i] = static_cast<unsigned short>(name[i]);
    std::strcpy(out.symbol, "Middle");
    out.period.letter = letter;
    out.period.count = count;
    return out;
}

struct Delivery
{
    void* target;
    int message;
    void* object;
    QByteArray record;
};

SessionTimings quick()
{
    SessionTimings timings;
    timings.dataTimeoutMs = 0;
    timings.keepAliveMs = 0;
    timings.returnToFirstMs = 0;
    timings.connectTimeoutMs = 2000;
    timings.proxyConnectTimeoutMs = 2000;
    timings.retryDelayMs = 50;
    return timings;
}

const QByteArray kLogin = "USER anonymous 957\r\nLIST\r\nOPT\r\nprotocol-version=0.6\r\n.\r\n";

// What the status bar's connection square is told, in order.
struct SquareStates : StatusIndicator
{
    QList<bool> shown;
    void UpdateProgressBarData(const void*, const QString&, const reportData&) override {}
    void ReleaseHistData(const void*, bool) override {}
    void showInStatusStr(bool connected, const QString&) override { shown << connected; }
};
} // namespace

CModule* GetModule()
{
    return g_module;
}

class TestRealTimeClient : public QObject
{
    Q_OBJECT

    fxtest::TestEnvironment* env = nullptr;
    fxtest::CFakeCore* core = nullptr;
    CQuoteFeedModule* module = nullptr;
    QList<Delivery> deliveries;
    int stubHandle = 0; // the subscriber module's interface handle
    int listObject = 0;
    int minuteObject = 0;
    int dayObject = 0;
    // Lives as long as the test object: reports posted for it may be
    // delivered after a test function ends.
    SquareStates square;

    void record(int message, size_t size)
    {
        core->Answer(message, [this, message, size](void* target, FX_WPARAM wparam, FX_LPARAM lparam) {
            QByteArray bytes;
            if (lparam && size)
                bytes = QByteArray(reinterpret_cast<const char*>(lparam), int(size));
            deliveries << Delivery{target, message, reinterpret_cast<void*>(wparam), bytes};
            return 0;
        });
    }

    QList<Delivery> to(void* object, int message) const
    {
        QList<Delivery> out;
        for (const Delivery& d : deliveries)
            if (d.object == object && d.message == message && d.target == &stubHandle)
                out << d;
        return out;
    }

    CORE_OBJECT_SYSTEM subscriber(int* object) { return CORE_OBJECT_SYSTEM{&stubHandle, object}; }

    // The minute subscriber takes EUR's five-minute prices.
    void subscribeFiveMinutes(RealTimeClient& client)
    {
        const coreNameInstrument minutes = identity("EUR", 'I', 5);
        CORE_OBJECT_SYSTEM minute = subscriber(&minuteObject);
        client.SubscribeSymbolData(&minute, &minutes);
    }

    // Asks the client for the last `count` ticks of EUR for the subscriber `object`.
    void askTicks(RealTimeClient& client, int* object, int count, int32_t tag = 0)
    {
        coreDataRequest request;
        std::memset(&request, 0, sizeof(request));
        request.instrument = identity("EUR", 'I', 0);
        request.count = count;
        request.tag = tag;
        CORE_OBJECT_SYSTEM who = subscriber(object);
        client.addJobForHist(&who, &request);
    }

    const fxtrAnswerDataRequest* firstAnswer(int* object) const
    {
        return reinterpret_cast<const fxtrAnswerDataRequest*>(
            to(object, FXTR_ANSWER_DATA_REQUEST).first().record.constData());
    }

    // Until the newest connection has sent STAR: with a keep-alive shortened
    // to a fraction of a second, a loaded machine may take longer than the
    // silence limit over a login, which drops that connection as a silent
    // one, and the next connection logs in.
    static bool waitForLogin(const LineScriptServer& server)
    {
        return QTest::qWaitFor(
            [&server] { return !server.received.isEmpty() && server.received.last().contains("\r\nSTAR\r\n"); },
            20000);
    }

    static int32_t lost(const Delivery& d)
    {
        return reinterpret_cast<const coreStateConnect*>(d.record.constData())->lost;
    }
    int lostCount(void* object) const
    {
        int count = 0;
        for (const Delivery& d : to(object, CORE_CHANGE_CONNECT))
            count += lost(d) != 0 ? 1 : 0;
        return count;
    }

private slots:
    void init()
    {
        env = new fxtest::TestEnvironment();
        core = new fxtest::CFakeCore();
        module = new CQuoteFeedModule();
        g_module = module;
        core->Attach(*module);
        deliveries.clear();
        square.shown.clear();
        record(FXTR_UPDATE_QUOTE, sizeof(fxtrUpdateQuote));
        record(CORE_CHANGE_CONNECT, sizeof(coreStateConnect));
        record(FXTR_CHANGE_LIST_INSTRUMENT, 0);
        record(FXTR_ANSWER_DATA_REQUEST, sizeof(fxtrAnswerDataRequest));
        DeliveryObject::getInstance()->m_enabled = true;
    }

    void cleanup()
    {
        fx_common::clockSkews().wallStep = 0;
        QCoreApplication::sendPostedEvents(DeliveryObject::getInstance(), WorkEvent::Type);
        setStatusIndicator(nullptr);
        g_module = nullptr;
        delete module;
        delete core;
        delete env;
    }

    void conversation()
    {
        LineScriptServer server;
        QVERIFY(server.listen());
        server.listLines = "EUR M Euro Middle 5\r\nJPY BA Yen Bid 3\r\nCHF Bm Franc Middle 4\r\n";
        server.elstLines = "EUR M D 00:00:00 15/12/2026 1.2 1.3 1.1 1.25 0 10:00:00 15/12/2026 "
                           "11:00:00 15/12/2026\r\n";

        LoopbackSession session(server, quick());
        RealTimeClient client(module, session, QString(), nullptr);
        client.setCredentials("anonymous", "957");
        const coreNameInstrument minutes = identity("EUR", 'I', 5);
        const coreNameInstrument days = identity("EUR", 'D', 0);
        CORE_OBJECT_SYSTEM list = subscriber(&listObject);
        CORE_OBJECT_SYSTEM minute = subscriber(&minuteObject);
        CORE_OBJECT_SYSTEM day = subscriber(&dayObject);
        client.SubscribeSymbolList(&list);
        client.SubscribeSymbolList(&list);
        client.SubscribeSymbolData(&minute, &minutes);
        client.SubscribeSymbolData(&day, &days);

        ClientWorker worker(client, 10, 10);

        const QByteArray subscribeAll = "STOP\r\nREQU\r\nEUR M\r\n.\r\nELST\r\nLAST\r\nSTAR\r\n";
        QTRY_COMPARE(server.received.value(0), kLogin + subscribeAll);
        QCOMPARE(client.protocolVersion().value(), version::packTwoDigit(0, 6));
        // Only instruments with a middle quote are listed: B and A alone are not.
        QCOMPARE(client.nodes().count(), 2);
        QTRY_COMPARE(to(&listObject, FXTR_CHANGE_LIST_INSTRUMENT).size(), 1);
        QTRY_COMPARE(to(&minuteObject, CORE_CHANGE_CONNECT).size(), 2);
        QCOMPARE(lost(to(&minuteObject, CORE_CHANGE_CONNECT).last()), 0);
        QTRY_COMPARE(to(&dayObject, CORE_CHANGE_CONNECT).size(), 2);
        fxtrElstData elst = {};
        QTRY_COMPARE(client.nodes().getElstData("EUR", 'M', elst) == 0 && elst.dayStart != 0, true);
        QCOMPARE(elst.high, 1.3f);

        // One streamed quote: both periods of the instrument change.
        server.push("EUR M 12:03:20 15/12/2026 1,2345 3\r\n");
        QTRY_COMPARE(to(&minuteObject, FXTR_UPDATE_QUOTE).size(), 1);
        QTRY_COMPARE(to(&dayObject, FXTR_UPDATE_QUOTE).size(), 1);
        const auto* minuteQuote =
            reinterpret_cast<const fxtrUpdateQuote*>(to(&minuteObject, FXTR_UPDATE_QUOTE).first().record.constData());
        QCOMPARE(minuteQuote->candle.open, 1.2345f);
        QCOMPARE(minuteQuote->candle.volume, 3.0f);
        QCOMPARE(QDateTime::fromSecsSinceEpoch(minuteQuote->candle.time, Qt::UTC).time(), QTime(12, 5, 0));
        QCOMPARE(minuteQuote->instrument.period.count, 5);
        const auto* dayQuote =
            reinterpret_cast<const fxtrUpdateQuote*>(to(&dayObject, FXTR_UPDATE_QUOTE).first().record.constData());
        QCOMPARE(dayQuote->instrument.period.letter, 'D');
        QCOMPARE(QDateTime::fromSecsSinceEpoch(dayQuote->candle.time, Qt::UTC).time(), QTime(0, 0, 0));

        // The server goes away: every subscriber hears that data stopped, and
        // the next login subscribes the instrument again.
        server.dropLast();
        // The next login may already have followed: the deliveries keep their order.
        QTRY_VERIFY(to(&minuteObject, CORE_CHANGE_CONNECT).size() >= 3);
        QCOMPARE(lost(to(&minuteObject, CORE_CHANGE_CONNECT).at(2)), 1);
        QTRY_COMPARE(server.received.value(1), kLogin + subscribeAll);
        QTRY_COMPARE(to(&listObject, FXTR_CHANGE_LIST_INSTRUMENT).size(), 2);
        QTRY_COMPARE(lost(to(&minuteObject, CORE_CHANGE_CONNECT).last()), 0);

        // A subscriber that leaves hears nothing more, even of quotes queued for it.
        server.push("EUR M 12:04:00 15/12/2026 1.2350 1\r\n");
        client.UnSubscribeSymbolData(&minute, &minutes);
        QTRY_COMPARE(to(&dayObject, FXTR_UPDATE_QUOTE).size(), 2);
        QCOMPARE(to(&minuteObject, FXTR_UPDATE_QUOTE).size(), 1);

        worker.stop();
    }

    void versionSettledByTheListAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("OK: 0.6") << QByteArray("OK\r\n") << version::packTwoDigit(0, 6)
                                 << QByteArray("STOP\r\nREQU\r\n.\r\nELST\r\nLAST\r\nSTAR\r\n");
        QTest::newRow("BAD: 0.5, list still read") << QByteArray("BAD unknown\r\n") << version::packTwoDigit(0, 5)
                                                   << QByteArray("STOP\r\nREQU\r\n.\r\nLAST\r\nSTAR\r\n");
    }

    void versionSettledByTheListAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, version);
        QFETCH(QByteArray, after);
        LineScriptServer server;
        QVERIFY(server.listen());
        server.listAnswer = answer;
        server.listLines = "EUR M Euro Middle 5\r\n";
        LoopbackSession session(server, quick());
        RealTimeClient client(module, session, QString(), nullptr);
        client.setCredentials("anonymous", "957");
        ClientWorker worker(client, 10);
        QTRY_COMPARE(server.received.value(0), kLogin + after);
        QCOMPARE(client.protocolVersion().value(), version);
        QCOMPARE(client.nodes().count(), 1);
        worker.stop();
    }

    // A login that would add words or a command to the USER line is never sent.
    void unsafeLoginRefused_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::newRow("blank in login") << "any one"
                                        << "957";
        QTest::newRow("line end in password") << "anonymous"
                                              << "957\r\nLIST";
        QTest::newRow("empty") << ""
                               << "957";
    }

    void unsafeLoginRefused()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        LineScriptServer server;
        QVERIFY(server.listen());
        LoopbackSession session(server, quick());
        RealTimeClient client(module, session, QString(), nullptr);
        client.setCredentials(login, password);
        ClientWorker worker(client, 10);
        QTRY_VERIFY(server.sockets.size() >= 2); // refused, and tried again
        worker.stop();
        for (const QByteArray& bytes : server.received)
            QVERIFY(!bytes.contains("USER"));
    }

    void tickHistoryOnTheChannel()
    {
        LineScriptServer server;
        QVERIFY(server.listen());
        server.listLines = "EUR M Euro Middle 5\r\n";
        server.historyLines = "EUR M 12:00:01 15/12/2026 1.25 2\r\nEUR M 12:00:02 15/12/2026 1.26 1\r\n";
        LoopbackSession session(server, quick());
        RealTimeClient client(module, session, QString(), nullptr);
        client.setCredentials("anonymous", "957");
        ClientWorker worker(client, 10);
        const QByteArray subscribeAll = "STOP\r\nREQU\r\n.\r\nELST\r\nLAST\r\nSTAR\r\n";
        QTRY_COMPARE(server.received.value(0), kLogin + subscribeAll);

        int first = 0;
        int second = 0;
        askTicks(client, &first, 1000, 7);
        // A second requester of the same ticks is answered by the same job.
        askTicks(client, &second, 1000, 7);
        QTRY_COMPARE(server.received.value(0), kLogin + subscribeAll + "STOP\r\nHISN\r\nEUR M 1000\r\n.\r\nSTAR\r\n");
        QTRY_COMPARE(to(&first, FXTR_ANSWER_DATA_REQUEST).size(), 1);
        QCOMPARE(to(&second, FXTR_ANSWER_DATA_REQUEST).size(), 1);
        const auto* answer = firstAnswer(&first);
        QCOMPARE(answer->count, 2);
        QCOMPARE(answer->tag, 7);
        worker.stop();
    }

    // The keep-alive goes out only while no answer is awaited: a tick block
    // the server takes its time over is read whole, not cut short by an
    // "OK" taken for it, and the keep-alive resumes once it is in.
    void keepAliveWaitsForPendingAnswers()
    {
        LineScriptServer server;
        QVERIFY(server.listen());
        server.listLines = "EUR M Euro Middle 5\r\n";
        server.historyLines = "EUR M 12:00:01 15/12/2026 1.25 2\r\nEUR M 12:00:02 15/12/2026 1.26 1\r\n";
        // Several keep-alive intervals pass while the ticks are on their way.
        server.historyDelayMs = 300;
        SessionTimings timings = quick();
        timings.keepAliveMs = 20;
        LoopbackSession session(server, timings);
        RealTimeClient client(module, session, QString(), nullptr);
        client.setCredentials("anonymous", "957");
        ClientWorker worker(client, 5, 5);
        QTRY_VERIFY(server.received.value(0).contains("STAR\r\nHELO\r\n"));

        int object = 0;
        askTicks(client, &object, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(to(&object, FXTR_ANSWER_DATA_REQUEST).size(), 1, 10000);
        const auto* answer = firstAnswer(&object);
        QCOMPARE(answer->count, 2);
        const QByteArray waiting = server.receivedBeforeHistory;
        const int block = waiting.lastIndexOf("HISN\r\nEUR M 1000\r\n.\r\n");
        QVERIFY(block >= 0);
        QVERIFY(!waiting.mid(block).contains("HELO"));
        const int answered = server.received.value(0).size();
        QTRY_VERIFY(server.received.value(0).mid(answered).contains("HELO\r\n"));
        worker.stop();
    }

    // A tick request waits from before the login, so that its block goes out
    // right behind the login's STAR. Whether the server answers STAR (the
    // game-mode server does) or streams at once (a keep-alive interval
    // without the answer settles it), every later answer keeps its place:
    // the ticks are read as ticks and the keep-alive goes on.
    void starAnswerSettled_data()
    {
        QTest::addColumn<bool>("answerStar");
        QTest::newRow("server answers STAR") << true;
        QTest::newRow("server silent after STAR") << false;
    }

    void starAnswerSettled()
    {
        QFETCH(bool, answerStar);
        LineScriptServer server;
        QVERIFY(server.listen());
        server.answerStar = answerStar;
        server.listLines = "EUR M Euro Middle 5\r\n";
        server.historyLines = "EUR M 12:00:01 15/12/2026 1.25 2\r\nEUR M 12:00:02 15/12/2026 1.26 1\r\n";
        SessionTimings timings = quick();
        timings.keepAliveMs = 20;
        LoopbackSession session(server, timings);
        RealTimeClient client(module, session, QString(), nullptr);
        client.setCredentials("anonymous", "957");
        int object = 0;
        askTicks(client, &object, 1000);
        ClientWorker worker(client, 5, 5);
        QTRY_VERIFY2(to(&object, FXTR_ANSWER_DATA_REQUEST).size() == 1, server.received.value(0).constData());
        const auto* answer = firstAnswer(&object);
        QCOMPARE(answer->count, 2);
        // Nothing is left awaited, and the keep-alive goes on.
        QTRY_COMPARE(client.awaitedAnswers(), 0);
        const int before = server.received.value(0).count("HELO");
        QTRY_VERIFY(server.received.value(0).count("HELO") > before);
        worker.stop();
    }

    // A server that stops answering but keeps the connection (a frozen
    // process, a stalled relay) is noticed within a few keep-alive intervals,
    // not at the data time-out: the connection is dropped as a lost one, the
    // subscribers hear that its prices stopped, and the worker dials again.
    // The frozen server's kernel still accepts the new connection, which the
    // status bar does not call connected, since no greeting comes. A quiet
    // server that answers the keep-alive is kept. None of this moves with
    // the wall clock.
    void stalledServerDropped_data()
    {
        QTest::addColumn<int>("wallStep");
        QTest::newRow("stalled server") << 0;
        QTest::newRow("stalled server, wall clock set back an hour") << -3600;
    }

    void stalledServerDropped()
    {
        QFETCH(int, wallStep);
        LineScriptServer server;
        QVERIFY(server.listen());
        server.listLines = "EUR M Euro Middle 5\r\n";
        // The real-time session's own rules, its keep-alive shortened.
        SessionTimings timings = SessionTimings::realTime();
        timings.keepAliveMs = 200;
        timings.returnToFirstMs = 0;
        timings.retryDelayMs = 50;
        QVERIFY(timings.dataTimeoutMs > 60000);
        LoopbackSession session(server, timings);
        setStatusIndicator(&square);
        RealTimeClient client(module, session, QString(), nullptr);
        client.setCredentials("anonymous", "957");
        subscribeFiveMinutes(client);
        ClientWorker worker(client, 10, 10);

        // Quiet but alive: no quote for many keep-alive intervals, each
        // keep-alive answered.
        QVERIFY(waitForLogin(server));
        const int socketsAtLogin = server.sockets.size();
        const int lostAtLogin = lostCount(&minuteObject);
        QTRY_VERIFY_WITH_TIMEOUT(server.received.last().count("HELO") >= 6, 30000);
        QCOMPARE(server.sockets.size(), socketsAtLogin);
        QCOMPARE(lostCount(&minuteObject), lostAtLogin);
        QTRY_VERIFY(!square.shown.isEmpty() && square.shown.last());

        const int shownBefore = square.shown.size();
        fx_common::clockSkews().wallStep = wallStep;
        server.frozen = true;
        // Far sooner than the data time-out.
        QTRY_VERIFY_WITH_TIMEOUT(lostCount(&minuteObject) >= lostAtLogin + 1, 30000);
        // Dialled again: the frozen server's kernel takes the connection,
        // which is dropped in its turn, and never shown as connected.
        QTRY_VERIFY_WITH_TIMEOUT(
            server.sockets.size() >= socketsAtLogin + 1 && lostCount(&minuteObject) >= lostAtLogin + 2, 30000);
        QVERIFY(!square.shown.mid(shownBefore).contains(true));

        // The server comes back: the pair is subscribed again and the square
        // turns green.
        server.frozen = false;
        QTRY_VERIFY_WITH_TIMEOUT(lost(to(&minuteObject, CORE_CHANGE_CONNECT).last()) == 0 && square.shown.last(),
                                 30000);
        worker.stop();
    }

    // A server stuck inside one line: after the login it sends bytes that
    // never end a line and answers no keep-alive. However many bytes come,
    // no price does: the connection is dropped as a silent one within a few
    // keep-alive intervals, long before the data time-out, its subscribers
    // hear that prices stopped and the worker dials again. A trickle stays
    // in the line buffer; a flood goes past the buffer's cap and is skipped
    // as it arrives.
    void endlessLineDroppedAsSilent_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("a trickle inside one line") << 16;
        QTest::newRow("a flood inside one line") << 64 * 1024;
    }

    void endlessLineDroppedAsSilent()
    {
        QFETCH(int, chunk);
        LineScriptServer server;
        QVERIFY(server.listen());
        server.listLines = "EUR M Euro Middle 5\r\n";
        SessionTimings timings = SessionTimings::realTime();
        timings.keepAliveMs = 200;
        timings.returnToFirstMs = 0;
        timings.retryDelayMs = 50;
        QVERIFY(timings.dataTimeoutMs > 60000);
        LoopbackSession session(server, timings);
        RealTimeClient client(module, session, QString(), nullptr);
        client.setCredentials("anonymous", "957");
        subscribeFiveMinutes(client);
        ClientWorker worker(client, 10, 10);
        QVERIFY(waitForLogin(server));
        const int socketsAtLogin = server.sockets.size();
        const int lostAtLogin = lostCount(&minuteObject);
        server.push("EUR M 12:03:20 15/12/2026 1,2345 3\r\n");
        QTRY_COMPARE(to(&minuteObject, FXTR_UPDATE_QUOTE).size(), 1);
        QCOMPARE(lostCount(&minuteObject), lostAtLogin);

        server.frozen = true;
        server.push("EUR M 12:03:30 15/12/2026 ");
        QTimer endless;
        const QByteArray bytes(chunk, '7');
        connect(&endless, &QTimer::timeout, &server, [&server, &bytes]() { server.push(bytes); });
        endless.start(20);
        QTRY_VERIFY_WITH_TIMEOUT(lostCount(&minuteObject) >= lostAtLogin + 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(server.sockets.size() >= socketsAtLogin + 1, 20000);
        QCOMPARE(to(&minuteObject, FXTR_UPDATE_QUOTE).size(), 1);
        endless.stop();
        worker.stop();
    }

    // A connection that only the kernel accepted is not shown as connected:
    // the square turns green once the server has taken the login.
    void squareGreenOnlyAfterLogin()
    {
        LineScriptServer server;
        QVERIFY(server.listen());
        server.listLines = "EUR M Euro Middle 5\r\n";
        server.frozen = true;
        setStatusIndicator(&square);
        LoopbackSession session(server, quick());
        RealTimeClient client(module, session, QString(), nullptr);
        client.setCredentials("anonymous", "957");
        ClientWorker worker(client, 10);
        QTRY_COMPARE(server.sockets.size(), 1);
        QTRY_COMPARE(session.state(), RemoteSession::Connected);
        // The connection's own report has come through, and it says "not connected".
        QTRY_VERIFY(!square.shown.isEmpty());
        QVERIFY(!square.shown.contains(true));
        server.frozen = false;
        server.push(server.greeting);
        QTRY_VERIFY(server.received.value(0).endsWith("STAR\r\n"));
        QTRY_VERIFY(!square.shown.isEmpty() && square.shown.last());
        worker.stop();
    }

    // One over-long line from the server (200 KB, far beyond any line of the
    // protocol) is skipped alone: the connection is kept, no subscriber hears
    // that prices stopped, and the quote after it is shown.
    void longLineBetweenQuotes_data()
    {
        QTest::addColumn<QByteArray>("longLine");
        QTest::newRow("text") << QByteArray(200 * 1024, 'x') + "\r\n";
        QTest::newRow("quote with a long last field")
            << "EUR M 12:03:30 15/12/2026 1.2346 " + QByteArray(200 * 1024, '7') + "\r\n";
    }

    void longLineBetweenQuotes()
    {
        QFETCH(QByteArray, longLine);
        LineScriptServer server;
        QVERIFY(server.listen());
        server.listLines = "EUR M Euro Middle 5\r\n";
        LoopbackSession session(server, quick());
        RealTimeClient client(module, session, QString(), nullptr);
        client.setCredentials("anonymous", "957");
        subscribeFiveMinutes(client);
        ClientWorker worker(client, 10, 10);
        QTRY_VERIFY(server.received.value(0).endsWith("STAR\r\n"));
        server.push("EUR M 12:03:20 15/12/2026 1,2345 3\r\n");
        QTRY_COMPARE(to(&minuteObject, FXTR_UPDATE_QUOTE).size(), 1);

        server.push(longLine + "EUR M 12:04:00 15/12/2026 1.2350 1\r\n");
        QTRY_COMPARE(to(&minuteObject, FXTR_UPDATE_QUOTE).size(), 2);
        const auto* quote =
            reinterpret_cast<const fxtrUpdateQuote*>(to(&minuteObject, FXTR_UPDATE_QUOTE).last().record.constData());
        QCOMPARE(quote->candle.close, 1.2350f);
        // And the feed goes on.
        server.push("EUR M 12:04:10 15/12/2026 1.2360 1\r\n");
        QTRY_COMPARE(to(&minuteObject, FXTR_UPDATE_QUOTE).size(), 3);
        QCOMPARE(server.sockets.size(), 1);
        QCOMPARE(lostCount(&minuteObject), 0);
        worker.stop();
    }

    // A tick history answer with an over-long line among its ticks: the line
    // is skipped alone, the answer carries the other ticks, and the
    // connection is kept.
    void longLineInTickHistory()
    {
        LineScriptServer server;
        QVERIFY(server.listen());
        server.listLines = "EUR M Euro Middle 5\r\n";
        server.historyLines = "EUR M 12:00:01 15/12/2026 1.25 2\r\n" + QByteArray(200 * 1024, 'x') +
            "\r\nEUR M 12:00:02 15/12/2026 1.26 1\r\n";
        LoopbackSession session(server, quick());
        RealTimeClient client(module, session, QString(), nullptr);
        client.setCredentials("anonymous", "957");
        ClientWorker worker(client, 5, 5);
        QTRY_VERIFY(server.received.value(0).endsWith("STAR\r\n"));
        int object = 0;
        askTicks(client, &object, 1000);
        QTRY_COMPARE(to(&object, FXTR_ANSWER_DATA_REQUEST).size(), 1);
        const auto* answer = firstAnswer(&object);
        QCOMPARE(answer->count, 2);
        QTRY_COMPARE(client.awaitedAnswers(), 0);
        QCOMPARE(server.sockets.size(), 1);
        worker.stop();
    }

    // A line that fails the connection ends the reading of its chunk: the
    // lines behind it belong to the connection that is gone (their buffer
    // is freed with it) and are never taken for the next greeting.
    void failingLineFollowedByMoreLines_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QByteArray>("chunk");
        const QByteArray more = "OK a\r\nOK b\r\nOK c\r\n";
        QTest::newRow("greeting refused") << "greeting" << "BAD no\r\n" + more;
        QTest::newRow("login refused") << "user" << "BAD no\r\n" + more;
        QTest::newRow("list refused") << "list" << "BAD no\r\n" + more;
        QTest::newRow("quote without name") << "push" << " \r\n" + more;
        QTest::newRow("quote without type") << "push" << "EUR\r\n" + more;
        QTest::newRow("quote without date") << "push" << "EUR M 12:00:00\r\n" + more;
        QTest::newRow("tick with a bad time") << "history" << "EUR M 99:xx 1/1 1.2 1\r\n" + more;
    }

    void failingLineFollowedByMoreLines()
    {
        QFETCH(QString, where);
        QFETCH(QByteArray, chunk);
        LineScriptServer server;
        QVERIFY(server.listen());
        server.listLines = "EUR M Euro Middle 5\r\n";
        if (where == "greeting")
            server.greeting = chunk;
        else if (where == "user")
            server.userAnswer = chunk;
        else if (where == "list")
            server.listLines += chunk;
        else if (where == "history")
            server.historyLines = chunk;
        LoopbackSession session(server, quick());
        RealTimeClient client(module, session, QString(), nullptr);
        client.setCredentials("anonymous", "957");
        ClientWorker worker(client, 10, 10);
        if (where == "push" || where == "history") {
            QTRY_VERIFY(server.received.value(0).endsWith("STAR\r\n"));
            if (where == "push") {
                server.push(chunk);
            } else {
                int object = 0;
                askTicks(client, &object, 10);
            }
        }
        // The failed connection is given up and a new one opened.
        QTRY_VERIFY(server.sockets.size() >= 2);
        worker.stop();
        // Nothing of the chunk was answered as a greeting on the failed connection.
        QCOMPARE(server.received.value(0).count("USER "), where == "greeting" ? 0 : 1);
    }
};

QTEST_MAIN(TestRealTimeClient)
#include "tst_realtimeclient.moc"
