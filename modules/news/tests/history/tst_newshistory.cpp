// The chart news: a news indicator made through the module asks the news
// server for the range's headlines and their bodies, one request at a time,
// and the core hears stop work, start work and update, in that order, on the
// GUI thread, with the array's handle.
#include "modkit/net/nettimings.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/newsrecords.h"
#include "modkit/records/transportconfig.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"
#include "modules/news/client/historynewsclient.h"
#include "modules/news/client/historynewsowner.h"
#include "modules/news/model/newscontainer.h"
#include "modules/news/newsmodule.h"
#include "modules/news/newstimings.h"

#include "../client/scriptednewsserver.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cstring>
#include <memory>

using fx_news::CNewsModule;
using fx_news::HistoryNewsClient;
using fx_news::NewsContainer;

namespace {
// GetModule hands out this pointer. startModule sets it once the module exists and cleanup clears
// it after the module is destroyed, so it does not own the module.
CNewsModule* g_module = nullptr;
// Only its address matters: the core's answer to the registration gives it out as the module's
// interface pointer, and modeEvent uses the same address as the receiver of its events.
int g_handle = 0;

// One message the fake core heard from the module. The kind is copied out of the update record
// while the message is handled, and is -1 when the message brought no record.
struct Notice
{
    int message;
    void* dpa;
    int kind;
    bool guiThread;
};
} // namespace

CModule* GetModule()
{
    return g_module;
}

// Tests that need the module call startModule themselves, since counts does without one. QtTest
// runs cleanup after each test and each data row, so every test begins with no module, no server
// and no notices.
class TestNewsHistory : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<fxtest::CFakeCore> core;
    std::unique_ptr<CNewsModule> module;
    std::unique_ptr<ScriptedNewsServer> server;
    QList<Notice> notices;
    // The start of the requested ranges, 08:00 local time. The chart's times are counted from
    // here, not taken from the server's lines.
    const QDateTime start = QDateTime(QDate(2011, 3, 1), QTime(8, 0), Qt::LocalTime);

    // Builds the fixture in dependency order: settings and configuration file first, then a fake
    // core with its answers, and last the module. The answers have to stand before Attach and the
    // start messages, because the module may ask for them from then on.
    void startModule()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        // The timings are reached by reference and outlive a test, so they are put back to their
        // defaults first. Otherwise the long delay set by backToBackRequestsDoNotWait would leak
        // into the tests after it.
        fx_news::newsTimings() = fx_news::NewsTimings();
        fx_news::newsTimings().reconnectDelay = 1;
        fx_common::netTimings().clockSkew = 0;
        server = std::make_unique<ScriptedNewsServer>();
        const QString folder = env->Path() + "/share/etc";
        QDir().mkpath(folder);
        QFile config(folder + "/transport.cfg");
        QVERIFY(config.open(QIODevice::WriteOnly));
        // Both the main and the secondary address lead to the one scripted server, so its counters
        // see the connection whichever of the two the client picks.
        config.write("[News Server]\r\nIP=127.0.0.1\r\nPort=" + QByteArray::number(server->port()) +
                     "\r\nSecondary IP=127.0.0.1\r\nSecondary Port=" + QByteArray::number(server->port()) + "\r\n");
        config.close();
        core = std::make_unique<fxtest::CFakeCore>();
        core->Answer(CORE_REGISTER_INTERFACE, [](void*, FX_WPARAM w, FX_LPARAM) {
            reinterpret_cast<coreNameInterface*>(w)->pointer = &g_handle;
            return 0;
        });
        // Whatever folder is asked for, the answer is the one holding transport.cfg, copied unit
        // by unit into the record.
        core->Answer(CORE_GET_FOLDER_PATH, [folder](void*, FX_WPARAM w, FX_LPARAM) {
            auto* record = reinterpret_cast<coreFolderPath*>(w);
            for (int i = 0; i < folder.size(); ++i)
                record->path[i] = folder.at(i).unicode();
            return 0;
        });
        // The message is captured by value, so each of the three handlers stores its own number.
        // The thread is compared inside the handler because only there is the sending thread the
        // current one.
        for (int message : {CORE_STOP_WORK, CORE_START_WORK, CORE_UPDATE_DPA}) {
            core->Answer(message, [this, message](void*, FX_WPARAM w, FX_LPARAM l) {
                const int kind = l ? reinterpret_cast<const coreUpdateDpa*>(l)->kind : -1;
                notices << Notice{message, reinterpret_cast<void*>(w), kind, QThread::currentThread() == qApp->thread()};
                return 0;
            });
        }
        module = std::make_unique<CNewsModule>();
        g_module = module.get();
        core->Attach(*module);
        module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        module->ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
        module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0);
    }

    // Creates an indicator the way the core would and returns the store the module put into the
    // record, or null when the module answers with anything but 0. The limits travel as a pointer
    // in argument1, and the callers keep them alive until the notices have come.
    NewsContainer* indicator(const char* code, void* dpa, coreLimitTimeForData* limits)
    {
        auto record = std::make_unique<coreCreateIndicator>();
        // A zeroed record also ends the name: the loop below copies the code without its closing
        // zero.
        std::memset(record.get(), 0, sizeof(coreCreateIndicator));
        for (int i = 0; code[i]; ++i)
            record->instrument.name[i] = (unsigned short)code[i];
        record->dpa = dpa;
        record->argument1 = reinterpret_cast<intptr_t>(limits);
        if (module->ReceiveMessageWrap(module.get(), CORE_CREATE_INDICATOR, reinterpret_cast<FX_WPARAM>(record.get()),
                                       0) != 0)
            return nullptr;
        return static_cast<NewsContainer*>(record->object);
    }

    // A range from start that lasts the given number of hours, in seconds since the epoch:
    // hours(5) runs from 08:00 to 13:00.
    coreLimitTimeForData hours(int count) const
    {
        return coreLimitTimeForData{0, int32_t(start.toSecsSinceEpoch()),
                                    int32_t(start.toSecsSinceEpoch() + count * 3600), 0};
    }

    // The server lists headlines newest first. The second flag tells whether a body exists, so
    // First and Second have one and Third has none.
    void serveThreeHeadlines()
    {
        server->headlines << "0000000003 12:00:00 01/03/2011 1 0 Third" << "0000000002 11:00:00 01/03/2011 0 1 Second"
                          << "0000000001 10:00:00 01/03/2011 0 1 First";
        // The doubled backslash puts a backslash and the letter n into the answer. The client has
        // to turn these two characters into a real line break.
        server->bodies.insert("1", "0000000001\r\n\r\nfirst\\nbody\r\n");
        server->bodies.insert("2", "0000000002\r\n\r\nsecond body\r\n");
    }

    QList<int> messages() const
    {
        QList<int> out;
        for (const Notice& notice : notices)
            out << notice.message;
        return out;
    }

private slots:
    // The module is stopped and destroyed before the core and the server it talks to. It may
    // already be gone, as after noticesStopWithTheModule, or may never have been made, as in
    // counts.
    void cleanup()
    {
        if (module)
            module->ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        module.reset();
        g_module = nullptr;
        core.reset();
        server.reset();
        notices.clear();
        env.reset();
    }

    // The count is the range's whole hours, held between 10 and 1000: 10 h 59 min gives 10, 11 h
    // gives 11, 5000 h gives 1000. A range that ends before it starts is expected to give the
    // upper bound.
    void counts_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<unsigned>("count");
        QTest::newRow("2 h") << qint64(2 * 3600) << 10u;
        QTest::newRow("10 h 59 min") << qint64(10 * 3600 + 59 * 60) << 10u;
        QTest::newRow("11 h") << qint64(11 * 3600) << 11u;
        QTest::newRow("5000 h") << qint64(5000 * 3600) << 1000u;
        QTest::newRow("empty range") << qint64(0) << 10u;
        QTest::newRow("end before start") << qint64(-3600) << 1000u;
    }
    void counts()
    {
        QFETCH(qint64, seconds);
        const fx_news::DateRange range(start, start.addSecs(seconds));
        QTEST(HistoryNewsClient::countFor(range), "count");
    }

    void historyPath()
    {
        startModule();
        serveThreeHeadlines();
        int dpa = 0;
        coreLimitTimeForData limits = hours(5);
        NewsContainer* store = indicator("eng", &dpa, &limits);
        QVERIFY(store);
        // The wait runs the event loop, which the client and the scripted server need to make
        // progress. The update is the last of the three notices, so the store can be read
        // afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 3, 15000);
        QCOMPARE(messages(), (QList<int>{CORE_STOP_WORK, CORE_START_WORK, CORE_UPDATE_DPA}));
        for (const Notice& notice : notices) {
            QCOMPARE(notice.dpa, static_cast<void*>(&dpa));
            QVERIFY(notice.guiThread);
        }
        // The update is the last notice, and it has to bring a record whose kind is 1.
        QCOMPARE(notices.last().kind, 1);
        QVERIFY(server->lines.contains("OPT language=eng"));
        // Five hours are fewer than the lower bound of ten, so ten headlines are asked for.
        QVERIFY(server->lines.contains("HISN 10"));
        QVERIFY(server->lines.contains("GET 1"));
        QVERIFY(server->lines.contains("GET 2"));
        // Third is flagged as having no body, so no request may be spent on it.
        QVERIFY(!server->lines.contains("GET 3"));
        QVERIFY(!server->lines.contains("STAR"));

        const fxDataPointArray* view = store->getDpa();
        QCOMPARE(view->pointCount, 3);
        const auto* points = static_cast<const niDpa*>(view->points);
        // The made-up hourly times, the line that came first an hour after
        // the start; the list runs newest first.
        QCOMPARE(qint64(points[0].time), start.addSecs(3 * 3600).toSecsSinceEpoch());
        // The server's own times are not used: Third came as 12:00 but stands at 09:00, Second at
        // 10:00 and First at 11:00.
        QCOMPARE(qint64(points[1].time), start.addSecs(2 * 3600).toSecsSinceEpoch());
        QCOMPARE(qint64(points[2].time), start.addSecs(3600).toSecsSinceEpoch());
        QCOMPARE(QString::fromUtf16(points[0].data->title), QStringLiteral("First"));
        QCOMPARE(QString::fromUtf16(points[2].data->title), QStringLiteral("Third"));
        // The view's period carries the time of its newest point, here 11:00.
        QCOMPARE(qint64(view->instrument.period.second), start.addSecs(3 * 3600).toSecsSinceEpoch());
        QCOMPARE(points[0].data->bodyLoaded, uint8_t(1));
        QCOMPARE(QString::fromUtf16(points[0].data->body), QStringLiteral("first\nbody"));
        QCOMPARE(QString::fromUtf16(points[1].data->body), QStringLiteral("second body"));
        QVERIFY(!points[2].data->body);
        // The client is connected only while a request runs.
        QTRY_VERIFY_WITH_TIMEOUT(server->closed == server->connections, 10000);

        // A range the store already covers is not asked for.
        const fx_news::DateRange covered(start.addSecs(3600), start.addSecs(3 * 3600));
        QVERIFY(!module->getHistoryNews()->requestHistory("eng", covered));
        // The refused request must not leave a job in the queue either.
        QCOMPARE(module->getHistoryNews()->queuedJobs(), std::size_t(0));
    }

    // Three indicators are made without waiting in between, so their requests queue up. Three
    // notices each make nine, and both the update handles and the languages sent to the server
    // must follow the order of creation.
    void requestsOneAfterTheOther()
    {
        startModule();
        serveThreeHeadlines();
        int first = 0, second = 0, third = 0;
        coreLimitTimeForData limits = hours(5);
        QVERIFY(indicator("eng", &first, &limits));
        QVERIFY(indicator("rus", &second, &limits));
        QVERIFY(indicator("cn_simp", &third, &limits));
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 9, 30000);
        QList<void*> updated;
        for (const Notice& notice : notices)
            if (notice.message == CORE_UPDATE_DPA)
                updated << notice.dpa;
        QCOMPARE(updated, (QList<void*>{&first, &second, &third}));
        QList<QByteArray> languages;
        // The prefix "OPT language=" is 13 characters long, so mid(13) leaves the bare language
        // code.
        for (const QByteArray& line : server->lines)
            if (line.startsWith("OPT language="))
                languages << line.mid(13);
        QCOMPARE(languages, (QList<QByteArray>{"eng", "rus", "cn_simp"}));
    }

    // Each request connects anew to the two configured servers; none of the
    // connections fails, so none may wait out the reconnection delay (an
    // hour here, far beyond the bound each request is given).
    void backToBackRequestsDoNotWait()
    {
        startModule();
        // This has to come after startModule, which resets the timings.
        fx_news::newsTimings().reconnectDelay = 3600;
        serveThreeHeadlines();
        const char* const codes[] = {"eng", "rus", "cn_simp"};
        int dpas[9] = {};
        for (int i = 0; i < 9; ++i) {
            coreLimitTimeForData limits = hours(5);
            // Each request moves on by 100000 seconds, more than the 18000 its five hours span.
            // Requests 1, 4 and 7 share a language, and their ranges must not overlap, or a later
            // one could count as covered and send nothing.
            limits.first += i * 100000;
            limits.second += i * 100000;
            const int before = notices.size();
            QVERIFY(indicator(codes[i % 3], &dpas[i], &limits));
            QTRY_VERIFY2_WITH_TIMEOUT(notices.size() >= before + 3, qPrintable(QString("request %1").arg(i + 1)),
                                      20000);
            QCOMPARE(notices.last().message, int(CORE_UPDATE_DPA));
        }
        // One connection for each of the nine requests: none was repeated and none was shared.
        QCOMPARE(server->connections, 9);
    }

    // The server drops its connections at the first body request. The client has to connect again
    // and finish, while the core still hears one set of three notices rather than one per attempt.
    void serverLostDuringBodies()
    {
        startModule();
        serveThreeHeadlines();
        bool dropped = false;
        ScriptedNewsServer* peer = server.get();
        server->custom = [&dropped, peer](const QByteArray& line) -> QByteArray {
            // Only the first GET cuts the connection. Later ones return an empty array here, and
            // the bodies checked below still have to arrive.
            if (line.startsWith("GET ") && !dropped) {
                dropped = true;
                peer->closeAll();
                return "\r\n";
            }
            return QByteArray();
        };
        int dpa = 0;
        coreLimitTimeForData limits = hours(5);
        NewsContainer* store = indicator("eng", &dpa, &limits);
        QVERIFY(store);
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 3, 20000);
        QVERIFY(dropped);
        QCOMPARE(messages(), (QList<int>{CORE_STOP_WORK, CORE_START_WORK, CORE_UPDATE_DPA}));
        QVERIFY(server->connections >= 2);
        // The headlines are asked for again on the new connection, so the retry starts the request
        // from its beginning and not at the body that was lost.
        QVERIFY(server->count("HISN 10") >= 2);
        const auto* points = static_cast<const niDpa*>(store->getDpa()->points);
        QVERIFY(points);
        // Every headline that has a body got it in the end.
        int withBody = 0;
        for (int i = 0; i < store->getDpa()->pointCount; ++i) {
            if (!points[i].data->hasBody)
                continue;
            ++withBody;
            QCOMPARE(points[i].data->bodyLoaded, uint8_t(1));
        }
        // Without this the loop above would also pass if no headline were marked as having a body.
        // First and Second are the two expected.
        QVERIFY(withBody >= 2);
    }

    // An answer for another headline still ends its body request: the
    // request completes instead of waiting for ever.
    void answerForAnotherHeadline()
    {
        startModule();
        serveThreeHeadlines();
        // The answer to GET 1 now names headline 77, so its text must not be stored under headline
        // 1.
        server->bodies.insert("1", "77\r\n\r\nsomething else\r\n");
        int dpa = 0;
        coreLimitTimeForData limits = hours(5);
        NewsContainer* store = indicator("eng", &dpa, &limits);
        QVERIFY(store);
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 3, 15000);
        QCOMPARE(messages(), (QList<int>{CORE_STOP_WORK, CORE_START_WORK, CORE_UPDATE_DPA}));
        // A wrong answer is not treated as a lost connection: there is no second attempt.
        QCOMPARE(server->connections, 1);
        const auto* points = static_cast<const niDpa*>(store->getDpa()->points);
        QCOMPARE(QString::fromUtf16(points[0].data->title), QStringLiteral("First"));
        // First stays without a body while Second has its own, which shows that the work went on
        // to the next headline after the mismatch.
        QCOMPARE(points[0].data->bodyLoaded, uint8_t(0));
        QCOMPARE(points[1].data->bodyLoaded, uint8_t(1));
    }

    // Game mode moves the news connections to the local servers and back;
    // leaving competition mode returns to the transport.cfg servers.
    void serversFollowTheModes()
    {
        startModule();
        serveThreeHeadlines();
        ScriptedNewsServer local;
        local.headlines = server->headlines;
        // Sends a mode change as the core would, addressed by the handle given out at registration
        // and by the module object. The payload is the new server list, or null for a mode that
        // brings none.
        auto modeEvent = [this](int code, TransportConfig* servers) {
            FXEvent event;
            std::memset(&event, 0, sizeof(event));
            event.receiver = &g_handle;
            event.receiverObject = module.get();
            event.code = code;
            event.payload = servers;
            return module->ReceiveMessageWrap(module.get(), CORE_RECIVE_EVENT, reinterpret_cast<FX_WPARAM>(&event), 0);
        };
        TransportConfig config;
        std::memset(&config, 0, sizeof(config));
        // Every news slot is filled, so the request reaches the local server whichever slot the
        // module takes.
        for (TransportServer& slot : config.news) {
            std::strcpy(slot.host, "127.0.0.1");
            slot.port = local.port();
        }
        int dpa[4] = {};
        coreLimitTimeForData limits = hours(5);
        QCOMPARE(modeEvent(GAME_MODE_ON, &config), 0);
        QVERIFY(indicator("eng", &dpa[0], &limits));
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 3, 15000);
        QCOMPARE(local.count("HISN 10"), 1);
        QCOMPARE(server->connections, 0);

        // Competition mode is switched on and off with no server list, and after that the next
        // request must go to the configured server. The local count staying at 1 shows that the
        // game servers were dropped.
        QCOMPARE(modeEvent(COMPETITION_MODE_ON, nullptr), 0);
        QCOMPARE(modeEvent(COMPETITION_MODE_OFF, nullptr), 0);
        QVERIFY(indicator("rus", &dpa[1], &limits));
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 6, 15000);
        QCOMPARE(server->count("HISN 10"), 1);
        QCOMPARE(local.count("HISN 10"), 1);
    }

    void noticesStopWithTheModule()
    {
        startModule();
        serveThreeHeadlines();
        int dpa = 0;
        coreLimitTimeForData limits = hours(5);
        QVERIFY(indicator("eng", &dpa, &limits));
        // The stop comes right after the request was made, so it may still be under way.
        module->ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        // Notices sent before the stop are allowed, so the count is taken only now. The wait below
        // runs the event loop, which would deliver a notice still queued.
        const int sent = notices.size();
        QTest::qWait(200);
        QCOMPARE(notices.size(), sent);
        // With the pointer empty, cleanup does not send the stop message a second time.
        module.reset();
        g_module = nullptr;
    }
};

// Creates the application object before the tests run. The thread check in the notice handler and
// the waits that run the event loop depend on it.
QTEST_MAIN(TestNewsHistory)
#include "tst_newshistory.moc"
