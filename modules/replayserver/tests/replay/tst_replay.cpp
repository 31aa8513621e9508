// The replay: the timeline's cycles, the replay thread, and the module
// object's start, stop, end of data, restart and window component, driven
// with a scripted core and a scripted user.
#include "modkit/testing/freeport.h"
#include "modules/replayserver/emitter.h"
#include "modules/replayserver/mainwidget.h"
#include "modules/replayserver/replayservermodule.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"
#include "modkit/text/unicodestring.h"

#include "scriptedlineclient.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <cstring>
#include <thread>

using namespace gms;
using namespace FileProcess;

namespace {

// The prices go into the record in open, high, low, close order, while its first and last members
// are the same for every candle, so only the name and the four prices can tell two candles apart.
RtBody candle(const char* name, float open, float high, float low, float close)
{
    RtBody body;
    body.name = name;
    body.candle = fxtrCandle{0, open, high, low, close, 1};
    return body;
}

// Only the title varies. The language is fixed to "eng", the one language writeFile() declares in
// its header.
NewsBody headline(const char* title)
{
    return NewsBody{title, "", "eng", 0, false, false};
}

// Runs cycles until the end of data; each cycle's prices and headline titles.
struct Cycles
{
    QList<QStringList> prices;
    QList<QStringList> news;
    bool ended = false;
};

// Each completed emitProcess() call adds one entry to both lists, even when it gave nothing, so an
// index is a cycle number. The call that throws at the end adds none. A timeline that never ends
// stops at the limit with ended still false, so a test fails instead of hanging.
Cycles runAll(TimeProcess& timeline, int limit = 100)
{
    Cycles cycles;
    // A fixed seed makes the random choices of the timeline the same on each run.
    std::mt19937 random(7);
    for (int i = 0; i < limit; ++i) {
        std::vector<PointTime> prices;
        NewsList news;
        try {
            timeline.emitProcess(prices, news, random);
        } catch (const RtEndDataExc&) {
            cycles.ended = true;
            break;
        }
        QStringList p, n;
        for (const PointTime& price : prices)
            p << price.name + "=" + QString::number(price.value);
        for (const auto& item : news)
            n << item.second.title;
        cycles.prices << p;
        cycles.news << n;
    }
    return cycles;
}

// Answers the restart question from a field and keeps the texts, so no dialog blocks the test and
// the number of questions shows how often the end of data was reached.
class ScriptedPrompt : public UserPrompt
{
public:
    bool askRestart(QWidget*, const QString&, const QString& text, const QString&, const QString&) override
    {
        questions << text;
        return restart;
    }
    void showError(QWidget*, const QString&, const QString& text, const QString&) override { errors << text; }
    bool restart = true;
    QStringList questions;
    QStringList errors;
};

} // namespace

class TestReplay : public QObject
{
    Q_OBJECT

    fxtest::TestEnvironment m_env;
    ScriptedPrompt m_prompt;

    // A module object on a scripted core, with game mode on over a data file.
    struct Running
    {
        // Declared before the module so that it is destroyed after it; the module is attached to
        // this core in the constructor.
        fxtest::CFakeCore core;
        CReplayServerModule module;
        TransportConfig config;
        int ownInterface = 0;
        explicit Running(const QString& file)
        {
            core.Attach(module);
            // The address of ownInterface serves only as an identity. event() uses it as the
            // default receiver, and a record with a different receiver is refused, as
            // eventChecks() shows.
            module.SetOwnInterface(&ownInterface);
            std::memset(&config, 0, sizeof(config));
            config.portRtFirst = fxtest::unusedLoopbackPort();
            config.news[0].port = fxtest::unusedLoopbackPort();
            CUnicodeString text;
            text = file;
            text.toUnicodeC(config.gameModeFile, 1030);
        }
        // Sends one event straight to the module and hands back its answer: in these tests 0 for
        // an accepted event and 1 for a refused one. The record is zeroed first so that members
        // not set here have a known value.
        int event(int code, void* payload, void* receiver = nullptr)
        {
            FXEvent record;
            std::memset(&record, 0, sizeof(record));
            record.receiver = receiver ? receiver : &ownInterface;
            record.receiverObject = &module;
            record.code = code;
            record.payload = payload;
            return module.coreReceiveEvent(&record);
        }
        // Runs also when a failed check leaves a test early, so the servers are stopped while the
        // module, the core and the configuration still exist.
        ~Running() { module.stopServers(); }
    };

    // Declares one language and one instrument, which is why the tests that go through a file use
    // "EUR" candles only. A failed write returns an empty path.
    QString writeFile(const char* name, const std::vector<TimeObject>& steps)
    {
        HeaderList heads;
        heads.news = {NewsHead{"eng"}};
        heads.instruments = {RtHead{"EUR", "FX", "EUR/USD", "M", 4}};
        const QString path = m_env.FilePath(name);
        return GameMode::Write(path, 3, MainHeader(), heads, steps) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_env.IsValid());
        // The module keeps working with this one object for the whole run. init() therefore
        // assigns fresh contents to it and never replaces it, so the registered pointer stays
        // valid.
        CReplayServerModule::setPrompt(&m_prompt);
        // Short cycles let a one-candle file finish in a fraction of a second, far inside the
        // ten-second limits used below.
        Emitter::cycleMilliseconds = 10;
    }
    void init() { m_prompt = ScriptedPrompt(); }

    // One candle takes five cycles: open, high, low and close one at a time, then a cycle without
    // prices. The sixth call reports the end.
    void oneCandle()
    {
        TimeProcess timeline;
        std::vector<TimeObject> steps(1);
        steps[0].candles = {candle("EUR", 1.0f, 2.0f, 0.5f, 1.5f)};
        timeline.load(std::move(steps));
        const Cycles cycles = runAll(timeline);
        QVERIFY(cycles.ended);
        QCOMPARE(cycles.prices, (QList<QStringList>{{"EUR=1"}, {"EUR=2"}, {"EUR=0.5"}, {"EUR=1.5"}, {}}));
    }

    // Three candles hold twelve prices and a cycle gives at most two, never both from one
    // instrument. Which instruments are paired is random, so the test checks each instrument's own
    // order and not the order across them.
    void threeCandlesTwoAtATime()
    {
        TimeProcess timeline;
        std::vector<TimeObject> steps(1);
        steps[0].candles = {candle("A", 1, 2, 3, 4), candle("B", 1, 2, 3, 4), candle("C", 1, 2, 3, 4)};
        timeline.load(std::move(steps));
        const Cycles cycles = runAll(timeline);
        QVERIFY(cycles.ended);
        QMap<QString, QStringList> seen;
        for (const QStringList& cycle : cycles.prices) {
            QVERIFY(cycle.size() <= 2);
            // The first character is the name and the text from the third on is the value: "A=1"
            // gives "A" and "1".
            if (cycle.size() == 2)
                QVERIFY(cycle[0].left(1) != cycle[1].left(1));
            for (const QString& price : cycle)
                seen[price.left(1)] << price.mid(2);
        }
        for (const char* name : {"A", "B", "C"})
            QCOMPARE(seen[QString(name)], (QStringList{"1", "2", "3", "4"}));
        QVERIFY(cycles.prices.last().isEmpty());
    }

    // The candle gives the first step five cycles, and its headlines are spread over them one per
    // cycle. The second step has no candle, so it takes a single cycle, index 5, and both its
    // headlines come out together.
    void headlinesWithAndWithoutCandles()
    {
        TimeProcess timeline;
        std::vector<TimeObject> steps(2);
        steps[0].candles = {candle("EUR", 1, 2, 3, 4)};
        steps[0].news = {headline("first"), headline("second")};
        steps[1].news = {headline("third"), headline("fourth")};
        timeline.load(std::move(steps));
        const Cycles cycles = runAll(timeline);
        QVERIFY(cycles.ended);
        QCOMPARE(cycles.news, (QList<QStringList>{{"first"}, {"second"}, {}, {}, {}, {"third", "fourth"}}));
        QVERIFY(cycles.prices[5].isEmpty());
    }

    // An empty timeline throws on the first call, before a cycle is recorded, and does so again
    // when it is run a second time.
    void noStepsEndsAtOnce()
    {
        TimeProcess timeline;
        QVERIFY(timeline.empty());
        QVERIFY(runAll(timeline).ended);
        QCOMPARE(runAll(timeline).prices.size(), 0);
    }

    // The replay's pace over a run of cycles at a one-second cycle: each row
    // gives the moments (ms) each cycle's work ended and the waits that must
    // follow; -1 marks the replay stopped in between. An hour of cycles that
    // each took a little longer than the cycle fell seconds behind the clock.
    void cyclePace_data()
    {
        QTest::addColumn<QList<qint64>>("ends");
        QTest::addColumn<QList<qint64>>("waits");
        // The first end, 0, sets the grid at 1000, 2000 and so on. Work that ends at 1030 waits
        // 970 to reach 2000, and work that ends at 3999 waits 1 to reach 4000.
        QTest::newRow("the work's time comes off the wait")
            << QList<qint64>{0, 1030, 2005, 3999} << QList<qint64>{1000, 970, 995, 1};
        QTest::newRow("late wake-ups do not add up")
            << QList<qint64>{0, 1002, 2002, 3002, 4002} << QList<qint64>{1000, 998, 998, 998, 998};
        // After the end at 1000 the next cycle was due at 2000 and the one after it at 3000. Work
        // that ends at 3400 has missed 3000 by less than a cycle, so the wait is 0, and the grid
        // is kept: 3401 waits 599 to reach 4000.
        QTest::newRow("a cycle already due runs at once")
            << QList<qint64>{0, 1000, 3400, 3401} << QList<qint64>{1000, 1000, 0, 599};
        // Here the end at 4500 is 1500 past the due time of 3000, more than one cycle. The grid
        // restarts from 4500, so the following waits are full ones and the missed cycles are not
        // made up.
        QTest::newRow("a stall longer than a cycle starts a new grid, no burst")
            << QList<qint64>{0, 1000, 4500, 5500} << QList<qint64>{1000, 1000, 1000, 1000};
        // After the reset, 1700 is treated like a first end and gets the full wait. The new grid
        // runs 2700, 3700, so an end at 2750 waits 950.
        QTest::newRow("a stopped replay starts a new grid")
            << QList<qint64>{0, 1000, -1, 1700, 2750} << QList<qint64>{1000, 1000, -1, 1000, 950};
    }
    void cyclePace()
    {
        QFETCH(QList<qint64>, ends);
        QFETCH(QList<qint64>, waits);
        CyclePace pace;
        for (int i = 0; i < ends.size(); ++i) {
            // The two lists are parallel; the entry in waits at a stop is only a filler and is not
            // compared.
            if (ends[i] < 0) {
                pace.reset();
                continue;
            }
            // QCOMPARE needs both sides to have the same type, hence the cast.
            QCOMPARE(qint64(pace.waitAfterCycle(ends[i], 1000)), waits[i]);
        }
    }

    // The start, the end of data and the user's two answers.
    void endOfData_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("restart") << true;
        QTest::newRow("log off") << false;
    }
    // A one-candle file runs to its end by itself, which brings up the question. Answering yes
    // must start the replay over with the servers up; answering no must ask the core to leave game
    // mode and take the servers down.
    void endOfData()
    {
        QFETCH(bool, restart);
        std::vector<TimeObject> steps(1);
        steps[0].candles = {candle("EUR", 1, 2, 3, 4)};
        Running running(writeFile("short.vgm", steps));
        m_prompt.restart = restart;
        QCOMPARE(running.event(GAME_MODE_ON, &running.config), 0);
        QVERIFY(running.module.serversRunning());
        // The QTRY macros process events while they wait, so work queued for this thread can be
        // carried out here.
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt.questions.size(), 1, 10000);
        QCOMPARE(m_prompt.questions[0], QString("GameMode data file is over. Restart quotes?"));
        // A second question can only come from a second pass through the data, so it proves that
        // the restarted replay really ran to the end again.
        if (restart) {
            QVERIFY(running.module.replayRunning());
            QVERIFY(running.module.serversRunning());
            QTRY_COMPARE_WITH_TIMEOUT(m_prompt.questions.size(), 2, 10000);
        } else {
            QCOMPARE(running.core.Count(CORE_SWITCH_GAME_OFF), 1);
            QVERIFY(!running.module.serversRunning());
        }
    }

    void eventChecks()
    {
        std::vector<TimeObject> steps(1);
        Running running(writeFile("events.vgm", steps));
        int other = 0;
        // Three kinds of bad event give 1: a foreign receiver, a missing configuration and a null
        // record. The first two would otherwise have switched game mode on, so the servers are
        // checked to be still down.
        QCOMPARE(running.event(GAME_MODE_ON, &running.config, &other), 1);
        QCOMPARE(running.event(GAME_MODE_ON, nullptr), 1);
        QVERIFY(!running.module.serversRunning());
        QCOMPARE(running.module.coreReceiveEvent(nullptr), 1);
        QCOMPARE(running.module.TestGmFile(nullptr), -1);
        // stopping what never ran changes nothing
        running.module.stopServers();
        running.module.stopServers();
        QVERIFY(!running.module.serversRunning());
    }

    // The return value only says that the question was handled; the verdict on the file is in
    // record.result. The same record is used for both files, so the 1 left by the good file must
    // be overwritten for the bad one.
    void testFileAnswers()
    {
        std::vector<TimeObject> steps(1);
        Running running(writeFile("good.vgm", steps));
        gmTestFile record;
        std::memset(&record, 0, sizeof(record));
        CUnicodeString text;
        text = m_env.FilePath("good.vgm");
        text.toUnicodeC(record.path, 255);
        QCOMPARE(running.module.TestGmFile(&record), 0);
        QCOMPARE(int(record.result), 1);
        QFile bad(m_env.FilePath("bad.vgm"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // The explicit length is needed because the leading zero bytes would end a C string at
        // once.
        bad.write(QByteArray("\0\0\0\7", 4));
        bad.close();
        text = m_env.FilePath("bad.vgm");
        text.toUnicodeC(record.path, 255);
        QCOMPARE(running.module.TestGmFile(&record), 0);
        QCOMPARE(int(record.result), 0);
        QCOMPARE(m_prompt.errors, QStringList{"Cannot open GameMode data file"});
    }

    // A replay that stopped without reaching the end starts again when a
    // quote client connects; the restart is carried out on this thread.
    void newQuoteClientRestartsAStoppedReplay()
    {
        // At five cycles a step, 300 steps make 1500 cycles, about 15 seconds at 10 ms. The data
        // therefore does not run out while the client connects.
        std::vector<TimeObject> steps(300);
        for (TimeObject& step : steps)
            step.candles = {candle("EUR", 1, 2, 3, 4)};
        Running running(writeFile("long.vgm", steps));
        QCOMPARE(running.event(GAME_MODE_ON, &running.config), 0);
        QVERIFY(running.module.emitter().isRunning());
        // Stops the thread behind the module's back. The module still reports its replay as
        // running, and that difference is the state in which a new quote client brings the emitter
        // back.
        running.module.emitter().stop();
        QVERIFY(running.module.replayRunning());
        ScriptedLineClient client;
        QVERIFY(client.connectTo(quint16(running.config.portRtFirst)));
        QCOMPARE(client.line(), QByteArray("OK Forex game RT server v0.0.1"));
        QTRY_VERIFY_WITH_TIMEOUT(running.module.emitter().isRunning(), 10000);
        // the served instrument was made again, not twice
        QCOMPARE(running.module.rtCore().size(), size_t(1));
        // Checked without waiting: the emitter must have stopped by the time the event returns.
        QCOMPARE(running.event(GAME_MODE_OFF, &running.config), 0);
        QVERIFY(!running.module.emitter().isRunning());
    }

    // A busy port switches game mode off and names the port.
    void busyPort()
    {
        std::vector<TimeObject> steps(1);
        steps[0].candles = {candle("EUR", 1, 2, 3, 4)};
        Running running(writeFile("busy.vgm", steps));
        // Takes the port before game mode is switched on, so the quote server cannot get it.
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress(QStringLiteral("127.0.0.1")), quint16(running.config.portRtFirst)));
        // The event is still accepted. The failure to listen comes to light later, so the error is
        // waited for and not read from this answer.
        QCOMPARE(running.event(GAME_MODE_ON, &running.config), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt.errors.size(), 1, 10000);
        QVERIFY(m_prompt.errors[0].startsWith(QString("Port %1 is occupied").arg(running.config.portRtFirst)));
        QCOMPARE(running.core.Count(CORE_SWITCH_GAME_OFF), 1);
        QVERIFY(!running.module.serversRunning());
    }

    void windowComponent()
    {
        std::vector<TimeObject> steps(1);
        Running running(writeFile("window.vgm", steps));
        QWidget host;
        host.resize(400, 300);
        host.show();
        CREATEWINDOWCOMPONENT record;
        std::memset(&record, 0, sizeof(record));
        // The parent widget goes in as an integer and the new widget comes back in
        // record.component of the same record.
        record.parentWindow = reinterpret_cast<intptr_t>(&host);
        QCOMPARE(running.module.ReceiveMessageWrap(nullptr, FX_WINDOWCOMPONENT_CREATE,
                                                   reinterpret_cast<FX_WPARAM>(&record), 0),
                 0);
        CMainWidget* widget = static_cast<CMainWidget*>(record.component);
        QVERIFY(widget);
        QCOMPARE(widget->size(), host.size());
        QCOMPARE(widget->button()->text(), QString("Game Mode On"));
        const QImage picture = widget->grab().toImage();
        QCOMPARE(picture.size(), host.size());
        // the button stands at the top left, the log area below it fills the rest
        const QRect button = widget->button()->geometry();
        QVERIFY(button.top() < 50 && button.left() == 10);
        // The button starts at x = 10, so the pixel at (5, 5) lies outside it. A different colour
        // at its centre shows that the button was painted.
        QVERIFY(picture.pixelColor(button.center()) != picture.pixelColor(5, 5));
        // A click only sends a request to the core. The scripted core does not switch the mode, so
        // the test sends the events itself, and the label changes on those.
        QTest::mouseClick(widget->button(), Qt::LeftButton);
        const fxtest::SentMessage* init = running.core.Last(CORE_INIT_GAME_MODE);
        QVERIFY(init);
        QVERIFY(init->wparam != 0); // the core needs the status word
        // the label follows game mode, wherever it was switched
        QCOMPARE(running.event(GAME_MODE_ON, &running.config), 0);
        QCOMPARE(widget->button()->text(), QString("Game Mode Off"));
        QTest::mouseClick(widget->button(), Qt::LeftButton);
        // The click while game mode is on asks for the switch-off exactly once; the label changes
        // only after the event that follows.
        QCOMPARE(running.core.Count(CORE_SWITCH_GAME_OFF), 1);
        QCOMPARE(running.event(GAME_MODE_OFF, &running.config), 0);
        QCOMPARE(widget->button()->text(), QString("Game Mode On"));
        QCOMPARE(running.module.ReceiveMessageWrap(nullptr, FX_WINDOWCOMPONENT_DELETE,
                                                   reinterpret_cast<FX_WPARAM>(widget), 0),
                 0);
    }
};

// This main creates the application object that widgets need.
QTEST_MAIN(TestReplay)
#include "tst_replay.moc"
