// The dealing plug-in through the real core: its description, its two
// interfaces and "DealingEvent", widgets made and removed by the window
// component, the end of workspace loading, and its start line in its log.
#include "core/app/core.h"
#include "core/bus/coreevent.h"
#include "core/testing/fixturehost.h"
#include "modkit/module/interfacekey.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/quoterecords.h"
#include "modkit/testing/loopbackpeer.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/tests/common/dealingfixture.h"
#include "modules/dealing/tests/common/testframe.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QtTest>

#include <cstring>
#include <memory>

// One core with its three fixture modules serves all the slots, which run in the order they are
// declared. Widgets are counted across the whole module, so each slot that makes widgets also
// deletes them; one left behind would upset the exact counts of a later slot.
class TestDealingModule : public QObject
{
    Q_OBJECT

    fxtest::TestEnvironment* env = nullptr;
    CCore* core = nullptr;
    void* dealing = nullptr;
    void* component = nullptr;
    dealingtest::CTestFrame frame;
    void* subscriber = nullptr;
    void* candle = nullptr;

    // Fetches a recorded event by its index. The code is set to -1 beforehand, so an event that
    // the subscriber did not fill in cannot pass for a real one.
    DealingEventCopy eventAt(int index)
    {
        DealingEventCopy copy;
        std::memset(&copy, 0, sizeof(copy));
        copy.code = -1;
        SendMessageCallback(subscriber, DEALING_FIXTURE_EVENT, index, FX_LPARAM(&copy));
        return copy;
    }

    int toDealing(int message, FX_WPARAM wparam = 0, FX_LPARAM lparam = 0)
    {
        return SendMessageCallback(dealing, message, wparam, lparam);
    }
    // The record carries the request in and the result out: the component writes the new widget's
    // handle into its component field. The caller owns the removal, through
    // FX_WINDOWCOMPONENT_DELETE.
    void* createWidget()
    {
        CREATEWINDOWCOMPONENT record = frame.Record();
        SendMessageCallback(component, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0);
        return record.component;
    }

private slots:
    void initTestCase()
    {
        env = new fxtest::TestEnvironment();
        QVERIFY(env->IsValid());
        core = new CCore();
        QVERIFY(startFixtures(*core, {"fxfix_dealing", "fxfix_dealingsubscriber", "fxfix_dealingcandle"}));
        // The start message goes out once all three fixtures are loaded, and the interfaces are
        // looked up only after it.
        core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        dealing =
            fx::FindInterface(&SendMessageCallback, core, iface::Dealing, iface::OwnerTolmar, iface::DealingObject);
        component = fx::FindInterface(&SendMessageCallback, core, iface::WindowComponent, iface::OwnerTolmar,
                                      iface::DealingComponent);
        subscriber = core->FirstInterface("DEALING_SUBSCRIBER", "", "DealingSubscriber");
        candle = fx::FindInterface(&SendMessageCallback, core, iface::Candle, iface::OwnerTolmar, iface::CandleObject);
        QVERIFY(dealing);
        QVERIFY(component);
        QVERIFY(subscriber);
        QVERIFY(candle);
    }

    void cleanupTestCase()
    {
        // The modules get their stop message while the core still exists. The core is then deleted
        // before the environment it was created in. The check covers a setup that failed before
        // the core was made.
        if (core)
            core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        delete core;
        delete env;
    }

    void describesItself()
    {
        QLibrary library(fixturePath("fxfix_dealing"));
        auto info = reinterpret_cast<FX_GET_MODULE_INFO>(library.resolve("GetModuleInfo"));
        QVERIFY(info);
        // A null record is accepted too and gives the same 0 as a successful call.
        QCOMPARE(info(nullptr), 0);
        MODULE_INFO record;
        // The record is filled with a non-zero pattern, so a field the module leaves unset, or a
        // string it does not terminate, fails the comparisons below instead of looking like a
        // zero.
        std::memset(&record, 0x5A, sizeof(record));
        QCOMPARE(info(&record), 0);
        QCOMPARE(QByteArray(record.name), QByteArray("Zerv.Dealing module"));
        QCOMPARE(QByteArray(record.description), QByteArray("Trading module"));
        QCOMPARE(record.majorVersion, 1u);
        QCOMPARE(record.middleVersion, 1u);
        QCOMPARE(record.minorVersion, 34u);
        QCOMPARE(record.coreVersion, 7u);
        QCOMPARE(QByteArray(record.contextName), QByteArray("CTranslateHalvex"));
        QCOMPARE(record.build, 106u);
    }

    void interfaces_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("dealing interface") << iface::Dealing << iface::DealingObject << true;
        // An empty name acts as a wildcard, while a name that is given has to match: the next row
        // asks for the same type and owner and finds nothing.
        QTest::newRow("any name finds it") << iface::Dealing << "" << true;
        QTest::newRow("DealingTolmar finds nothing") << iface::Dealing << "DealingTolmar" << false;
        QTest::newRow("window component") << iface::WindowComponent << iface::DealingComponent << true;
    }
    void interfaces()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(bool, found);
        void* handle = fx::FindInterface(&SendMessageCallback, core, type.toLatin1().constData(), iface::OwnerTolmar,
                                         name.toLatin1().constData());
        QCOMPARE(handle != nullptr, found);
    }

    void dealingEventExists()
    {
        coreCreateEvent record;
        std::memset(&record, 0, sizeof(record));
        std::strcpy(record.name, DealingEventName);
        core->CreateEvent(&record);
        QVERIFY(record.id);
        // The module subscribed to the game-mode event and the skin event under its handle.
        for (const char* name : {"Tolmar Game Mode", "SkinEventData"}) {
            coreCreateEvent other;
            std::memset(&other, 0, sizeof(other));
            std::strcpy(other.name, name);
            // Asking for a name that is already in use hands back the existing event. That is why
            // its subscriber list can hold the module's entry although nothing subscribes here.
            core->CreateEvent(&other);
            auto* event = static_cast<CCoreEvent*>(other.id);
            QVERIFY(event);
            // Exactly one subscriber is expected, so a second subscription by the module, or one
            // by another fixture, would fail here as well.
            QCOMPARE(int(event->subscribers.size()), 1);
            QCOMPARE(event->subscribers.front()->handle, dealing);
        }
    }

    void widgetsComeAndGo()
    {
        QCOMPARE(toDealing(DEALING_FIXTURE_WIDGETS), 0);
        void* first = createWidget();
        void* second = createWidget();
        QVERIFY(first);
        QVERIFY(second);
        QCOMPARE(toDealing(DEALING_FIXTURE_WIDGETS), 2);
        // Both counters start at -1, so the 2 and the 0 below must have been written by the
        // module. The two widgets count in the total although neither has a working session.
        fxCountIds count{-1, -1};
        QCOMPARE(toDealing(FXD_GET_COUNT_ACCOUNT, FX_WPARAM(&count)), 0);
        QCOMPARE(count.total, 2);
        QCOMPARE(count.working, 0);

        // The state travels by pointer. While it is 1 loading is still going on and the widget's
        // counter stays at 0; the broadcast with 0 marks the end and raises the counter of both
        // widgets to 1.
        int32_t state = 1;
        core->BroadcastMessage(CORE_SYSTEM_IS_LOADING, FX_WPARAM(&state), 0);
        QCOMPARE(toDealing(DEALING_FIXTURE_SYSTEM_LOADED, FX_WPARAM(first)), 0);
        state = 0;
        core->BroadcastMessage(CORE_SYSTEM_IS_LOADING, FX_WPARAM(&state), 0);
        QCOMPARE(toDealing(DEALING_FIXTURE_SYSTEM_LOADED, FX_WPARAM(first)), 1);
        QCOMPARE(toDealing(DEALING_FIXTURE_SYSTEM_LOADED, FX_WPARAM(second)), 1);

        QCOMPARE(SendMessageCallback(component, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(first), 0), 0);
        QCOMPARE(toDealing(DEALING_FIXTURE_WIDGETS), 1);
        // The deleted widget's address now serves as a plain number. The fixture no longer finds
        // it in its list and answers -1.
        QCOMPARE(toDealing(DEALING_FIXTURE_SYSTEM_LOADED, FX_WPARAM(first)), -1);
        SendMessageCallback(component, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(second), 0);
        QCOMPARE(toDealing(DEALING_FIXTURE_WIDGETS), 0);
    }

    void sessionStateReachesSubscribers()
    {
        // Earlier widgets have already produced events at this subscriber. Clearing them makes the
        // counts below exact: one state change when the widget is made and a second when it is
        // deleted.
        SendMessageCallback(subscriber, FIXTURE_RESET, 0, 0);
        void* widget = createWidget();
        QVERIFY(widget);
        QCOMPARE(SendMessageCallback(subscriber, DEALING_FIXTURE_EVENTS, FXD_CHANGE_STATE_IDS_OBJECT, 0), 1);
        DealingEventCopy made = eventAt(0);
        QCOMPARE(made.code, int(FXD_CHANGE_STATE_IDS_OBJECT));
        QCOMPARE(made.size, int(FX_RECORD_SIZE(16, 2)));
        void* dealingWord = nullptr;
        // The payload is an array of raw bytes, so the leading handle is copied out rather than
        // read through a cast pointer. It names the module that sent the event.
        std::memcpy(&dealingWord, made.payload, sizeof(dealingWord));
        QCOMPARE(dealingWord, dealing);

        // A quote for an instrument nobody subscribed reaches no one; a quote
        // for an object no widget owns changes nothing.
        DealingFixtureQuote quote;
        std::memset(&quote, 0, sizeof(quote));
        std::strcpy(quote.name, "EUR");
        quote.close = 1.35f;
        QCOMPARE(SendMessageCallback(candle, DEALING_FIXTURE_QUOTE, FX_WPARAM(&quote), 0), 0);
        fxtrUpdateQuote update;
        std::memset(&update, 0, sizeof(update));
        QCOMPARE(SendMessageCallback(component, FXTR_UPDATE_QUOTE, FX_WPARAM(0x1234), FX_LPARAM(&update)), 0);

        SendMessageCallback(component, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(widget), 0);
        QCOMPARE(SendMessageCallback(subscriber, DEALING_FIXTURE_EVENTS, FXD_CHANGE_STATE_IDS_OBJECT, 0), 2);
        // No session ever worked: no account went up or down.
        QCOMPARE(SendMessageCallback(subscriber, DEALING_FIXTURE_EVENTS, FXD_ADD_ACCOUNT, 0), 0);
        QCOMPARE(SendMessageCallback(subscriber, DEALING_FIXTURE_EVENTS, FXD_DEL_ACCOUNT, 0), 0);
    }

    void skinChangeReachesEveryWidget()
    {
        void* widget = createWidget();
        QCOMPARE(toDealing(DEALING_FIXTURE_POSTED_EVENTS, FX_WPARAM(widget)), 0);
        // A null record is refused with 1 and posts nothing to the widget, which is why the count
        // further down is 1 and not 2.
        QCOMPARE(toDealing(3521, 0), 1); // no record
        // Message 3521 takes two fixed arrays of 16-bit characters. The memset supplies their
        // terminators, since the loop below copies just the characters of the path.
        struct
        {
            unsigned short path[1024];
            unsigned short name[1024];
        } skin;
        std::memset(&skin, 0, sizeof(skin));
        // The file does not exist, yet the message is expected to return 0 and the widget still
        // gets its event: the notice does not depend on the skin being loadable.
        const QString missing = QDir::homePath() + "/no-such-skin.vsd";
        for (int i = 0; i < missing.size(); ++i)
            skin.path[i] = missing.at(i).unicode();
        skin.name[0] = 'x';
        QCOMPARE(toDealing(3521, FX_WPARAM(&skin)), 0);
        // The event is posted, not delivered inside the call, so the test has to let the event
        // loop run until the count reaches 1.
        QTRY_COMPARE(toDealing(DEALING_FIXTURE_POSTED_EVENTS, FX_WPARAM(widget)), 1);
        SendMessageCallback(component, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(widget), 0);
    }

    // Each row pairs a proxy's reply with the result expected for both servers: 0 when the tunnel
    // is granted, 1 when it is refused.
    void proxyTestThroughTheComponent_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("tunnel opened") << QByteArray("HTTP/1.0 200 Connection established\r\n\r\n") << 0;
        QTest::newRow("proxy refuses") << QByteArray("HTTP/1.0 403 Forbidden\r\n\r\n") << 1;
    }
    void proxyTestThroughTheComponent()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, result);
        LoopbackServer proxy;
        QVERIFY(proxy.listen());
        QByteArray asked;
        proxy.onPeer = [answer, &asked](QTcpSocket* peer) {
            // A request may arrive in several pieces, so every connection collects its own bytes
            // and is answered only once the blank line ending the header is there. The buffer is
            // shared with the handler and lives as long as the connection's lambda does.
            auto seen = std::make_shared<QByteArray>();
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, seen, answer, &asked] {
                *seen += peer->readAll();
                if (seen->contains("\r\n\r\n")) {
                    // Only the request line is kept. The lines of all connections go into one
                    // string, and the checks below search it, so the order in which the two
                    // servers are tried does not matter.
                    asked += seen->left(seen->indexOf("\r\n"));
                    peer->write(answer);
                }
            });
        };
        auto record = std::make_unique<mwiTesProxy>();
        std::memset(record.get(), 0, sizeof(mwiTesProxy));
        record->proxy.enabled = 1;
        std::strcpy(record->proxy.server, "127.0.0.1");
        record->proxy.port = proxy.port();
        record->timeoutSeconds = 5;
        // The answer is read from the same record right after the call, so both attempts have to
        // be finished by the time it returns. Each is given the five seconds set above.
        QCOMPARE(SendMessageCallback(component, MWI_TEST_PROXY, FX_WPARAM(record.get()), 0), 0);
        // No "transport.cfg": the real set's loopback defaults are tried.
        QCOMPARE(record->count, 2);
        QCOMPARE(QByteArray(record->rows[0].name), QByteArray("Data real server"));
        QCOMPARE(QByteArray(record->rows[1].name), QByteArray("Dealer real server"));
        QCOMPARE(int(record->rows[0].result), result);
        QCOMPARE(int(record->rows[1].result), result);
        QVERIFY(asked.contains("CONNECT 127.0.0.1:1003"));
        QVERIFY(asked.contains("CONNECT 127.0.0.1:1004"));
    }

    // A handle that belongs to no widget has no common error value: these queries answer 1, -1 and
    // 0. Callers depend on the value for each message, so they are pinned separately.
    void unownedHandles_data()
    {
        QTest::addColumn<int>("message");
        QTest::addColumn<int>("result");
        QTest::newRow("count positions") << int(FXD_GET_COUNT_POSITION) << 1;
        QTest::newRow("busy") << int(FXD_IS_DEALING_BUSY) << -1;
        QTest::newRow("corridor count") << int(FXD_GET_COUNT_CORR_INSTR) << 0;
    }
    void unownedHandles()
    {
        QFETCH(int, message);
        QFETCH(int, result);
        // The 77 is a marker. It has to survive the call, which shows that the module leaves the
        // caller's variable alone when it does not know the handle.
        int32_t out = 77;
        QCOMPARE(toDealing(message, FX_WPARAM(0x1234), FX_LPARAM(&out)), result);
        QCOMPARE(out, 77);
    }

    // The log is read while the module is still running, so the start line must already have
    // reached the disk and not wait for shutdown.
    void startLineInItsLog()
    {
        QFile log(QDir::homePath() + "/idsQuarne.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("Start idsQuarne module"));
    }
};

QTEST_MAIN(TestDealingModule)
#include "tst_dealingmodule.moc"
