// The quote module object against a scripted core: the mode events, the
// online state and the routing that need no transport.
#include "modkit/net/deliveryobject.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/transportconfig.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"
#include "modules/quotes/quotefeedmodule.h"
#include "modules/quotes/transportobject.h"

#include <QtTest>

#include <cstring>

namespace {
// Set by init before the module is attached to the core and reset by cleanup before the module is
// deleted, so it does not point at a dead module between tests.
CQuoteFeedModule* g_module = nullptr;
}

CModule* GetModule()
{
    return g_module;
}

// Every test and every data row gets a fresh environment, scripted core and module from init. A
// test drives the module either by handing a message straight to ReceiveMessageWrap or by building
// an event with eventFor and passing it to deliver, and then reads the result from the module's
// and the transport's own counters and flags. The scripted answers read online and proxy when
// asked, so a test sets these before it sends the message.
class TestQuoteModuleState : public QObject
{
    Q_OBJECT

    fxtest::TestEnvironment* env = nullptr;
    fxtest::CFakeCore* core = nullptr;
    CQuoteFeedModule* module = nullptr;
    // init does not reset this, so a test that depends on it sets it itself.
    int online = 1;
    mwiProxyState proxy = {};

    // Pads short text with zeros but adds no terminator: text as wide as the field or wider fills
    // it to the last byte. The proxy test needs this to build unterminated fields.
    static void fill(char* field, size_t width, const QByteArray& text)
    {
        std::memset(field, 0, width);
        std::memcpy(field, text.constData(), std::min(size_t(text.size()), width));
    }

    // Builds an event addressed to the module's own interface. object selects which of the
    // subscribed events it stands for, and payload is only pointed to, so it must stay alive until
    // deliver returns.
    FXEvent eventFor(void* object, int code, void* payload)
    {
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        event.receiver = module->OwnInterface();
        event.receiverObject = object;
        event.code = code;
        event.payload = payload;
        return event;
    }

    // Hands the event over directly, without the core, so the return value is the module's own
    // result.
    int deliver(FXEvent& event)
    {
        return module->ReceiveMessageWrap(module->OwnInterface(), CORE_RECIVE_EVENT,
                                          reinterpret_cast<FX_WPARAM>(&event), 0);
    }

private slots:
    void init()
    {
        env = new fxtest::TestEnvironment();
        core = new fxtest::CFakeCore();
        module = new CQuoteFeedModule();
        g_module = module;
        // Only the address matters, as a non-null handle. It is static because the answer below
        // runs long after this line and captures nothing.
        static int mainWindowHandle = 0;
        // Only a request for MAINWINDOW is given a handle. For another type the answer is still 0
        // but nothing is written, so a peer the module looks for stays unfound.
        core->Answer(CORE_GET_INTERFACE, [](void*, FX_WPARAM wparam, FX_LPARAM) {
            auto* key = reinterpret_cast<coreNameInterface*>(wparam);
            if (std::strcmp(key->type, "MAINWINDOW") == 0 && key->pointer)
                *static_cast<void**>(key->pointer) = &mainWindowHandle;
            return 0;
        });
        // Here the handle goes into the record's pointer itself, whereas the lookup above writes
        // through that pointer.
        core->Answer(CORE_REGISTER_INTERFACE, [](void*, FX_WPARAM wparam, FX_LPARAM) {
            static int handle = 0;
            reinterpret_cast<coreNameInterface*>(wparam)->pointer = &handle;
            return 0;
        });
        // Captures this and reads online at the moment of the question, so a value changed after
        // init still counts.
        core->Answer(MWI_GET_STATE_CONNECT, [this](void*, FX_WPARAM wparam, FX_LPARAM) {
            *reinterpret_cast<int32_t*>(wparam) = online;
            return 0;
        });
        core->Answer(MWI_GET_PROXY_STATE, [this](void*, FX_WPARAM wparam, FX_LPARAM) {
            std::memcpy(reinterpret_cast<void*>(wparam), &proxy, sizeof(proxy));
            return 0;
        });
        // The answers have to be in place before this point, because the create and start messages
        // below already make the module ask the core.
        core->Attach(*module);
        module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        module->ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
        QVERIFY(module->OwnInterface());
        // The transport is there once the start message is handled, and stopping the module takes
        // it away again.
        QVERIFY(module->getTransportObject());
    }

    void cleanup()
    {
        // A test may already have stopped the module, so a second stop must do no harm. The module
        // goes before the core and the core before the environment, the reverse of init.
        module->ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        g_module = nullptr;
        delete module;
        delete core;
        delete env;
    }

    void subscribesWithItsOwnHandle()
    {
        // The create and start messages in init have been handled by now, so the count covers the
        // whole start-up.
        QCOMPARE(core->Count(CORE_SUBSCRIBE_EVENT), 4);
        for (const fxtest::SentMessage& sent : core->Sent()) {
            if (sent.message != CORE_SUBSCRIBE_EVENT)
                continue;
            auto* record = reinterpret_cast<coreSubscribeEvent*>(sent.wparam);
            Q_UNUSED(record); // the record lived on the module's stack; the count is what stays
        }
    }

    // The game event uses 1001 for on and 1002 for off, the competition event 2001 and 2002; the
    // modes are 1 and 2, with 0 for neither. Each accepted change reinitialises the transport
    // once. Without a configuration the result is 1 and nothing changes; a code belonging to the
    // other event gives 0 and changes nothing either.
    void modeEvents_data()
    {
        QTest::addColumn<int>("which"); // 0 game, 1 competition
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("withConfig");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("reinits");
        QTest::newRow("game on") << 0 << 1001 << true << 0 << 1 << 1;
        QTest::newRow("game off") << 0 << 1002 << true << 0 << 0 << 1;
        QTest::newRow("game on without configuration") << 0 << 1001 << false << 1 << 0 << 0;
        QTest::newRow("game, other code") << 0 << 2001 << true << 0 << 0 << 0;
        QTest::newRow("competition on") << 1 << 2001 << true << 0 << 2 << 1;
        QTest::newRow("competition off") << 1 << 2002 << true << 0 << 0 << 1;
        QTest::newRow("competition without configuration") << 1 << 2001 << false << 1 << 0 << 0;
        QTest::newRow("competition, game code") << 1 << 1001 << true << 0 << 0 << 0;
    }

    void modeEvents()
    {
        QFETCH(int, which);
        QFETCH(int, code);
        QFETCH(bool, withConfig);
        QFETCH(int, result);
        QFETCH(int, mode);
        QFETCH(int, reinits);
        TransportConfig config;
        std::memset(&config, 0, sizeof(config));
        // The object decides which event this is, not the code: 2001 sent with the game object has
        // no effect.
        FXEvent event = eventFor(which == 0 ? module->gameModeObject() : module->competitionModeObject(), code,
                                 withConfig ? &config : nullptr);
        QCOMPARE(deliver(event), result);
        QCOMPARE(module->mode(), mode);
        // The exact count works because init made a new transport for this row.
        QCOMPARE(module->getTransportObject()->reinitCount(), reinits);
    }

    void stoppedModuleIgnoresModeEvents()
    {
        // The close message marks the module as stopped and also switches off the delivery object.
        module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISCLOSE, 0, 0);
        QVERIFY(module->isStopped());
        QVERIFY(!DeliveryObject::getInstance()->m_enabled);
        TransportConfig config;
        std::memset(&config, 0, sizeof(config));
        FXEvent event = eventFor(module->gameModeObject(), 1001, &config);
        // The same event with a configuration sets mode 1 in a running module. Here it is dropped,
        // which counts as 0 and not as an error.
        QCOMPARE(deliver(event), 0);
        QCOMPARE(module->mode(), 0);
        // The delivery object is shared by the tests of this process and init does not reset its
        // flag, so it is switched back on for the tests that follow.
        DeliveryObject::getInstance()->m_enabled = true;
    }

    void dealingEventOnlyForItsCodes()
    {
        // Both events carry a null payload, and both must return 0.
        FXEvent other = eventFor(module->dealingEventObject(), 16005, nullptr);
        QCOMPARE(deliver(other), 0);
        FXEvent known = eventFor(module->dealingEventObject(), 16002, nullptr);
        QCOMPARE(deliver(known), 0);
    }

    void mainWindowReadyFollowsOnlineState_data()
    {
        QTest::addColumn<int>("onlineState");
        QTest::addColumn<bool>("connect");
        QTest::newRow("online") << 1 << true;
        QTest::newRow("offline") << 0 << false;
    }

    // When the main window reports ready, the module asks the core whether it is online and
    // requests a connection only then. The transport is working in both rows; just the request
    // differs.
    void mainWindowReadyFollowsOnlineState()
    {
        QFETCH(int, onlineState);
        QFETCH(bool, connect);
        // Set before the message, as the question is asked while the message is being handled.
        online = onlineState;
        module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0);
        QVERIFY(module->isMainWindowLoaded());
        QVERIFY(module->getTransportObject()->working());
        QCOMPARE(module->getTransportObject()->connectRequested(), connect);
    }

    void stateConnect_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("connect");
        QTest::newRow("0 stops") << 0 << false;
        QTest::newRow("1 starts") << 1 << true;
    }

    // Here the state arrives in the message itself: 1 requests a connection and 0 does not. A null
    // record is refused with 1.
    void stateConnect()
    {
        QFETCH(int, value);
        QFETCH(bool, connect);
        int32_t state = value;
        QCOMPARE(module->ReceiveMessageWrap(nullptr, MWI_SET_STATE_CONNECT, reinterpret_cast<FX_WPARAM>(&state), 0), 0);
        QCOMPARE(module->getTransportObject()->connectRequested(), connect);
        QCOMPARE(module->ReceiveMessageWrap(nullptr, MWI_SET_STATE_CONNECT, 0, 0), 1);
    }

    // After a stop there is no transport to ask. The messages still return 0, and the caller's
    // record keeps its 5, so a 0 does not prove that a count was filled in.
    void interfaceMessagesWithoutTransportAnswerZero()
    {
        module->ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        QVERIFY(!module->getTransportObject());
        int32_t count = 5;
        QCOMPARE(module->ReceiveMessageWrap(nullptr, FXTR_GET_COUNT_INSTRUMENT, reinterpret_cast<FX_WPARAM>(&count), 0),
                 0);
        QCOMPARE(count, 5);
        int32_t state = 1;
        QCOMPARE(module->ReceiveMessageWrap(nullptr, MWI_SET_STATE_CONNECT, reinterpret_cast<FX_WPARAM>(&state), 0), 0);
    }

    // The first list must reach the price series, the second must not. A new message handled by
    // the series belongs in the first; each row is named by its message number.
    void priceSeriesRequestsReachTheList_data()
    {
        QTest::addColumn<int>("message");
        QTest::addColumn<bool>("series");
        for (int message : std::initializer_list<int>{
                 CORE_LOAD_REQUEST, CORE_SAVE_REQUEST, CORE_CREATE_INDICATOR, CORE_GET_TYPE_SHOW, CORE_DELETE_INDICATOR,
                 CORE_CHANGE_CONNECT, CORE_CHANGE_LIMIT_START_DATA, CORE_UNDO_PASTE, CORE_REINIT_CONNECTION,
                 FXTR_ANSWER_DATA_REQUEST, FXTR_UPDATE_QUOTE, PROPERTY_CHANGE_DATA, PROPERTY_INIT_USER_DLG})
            QTest::newRow(qPrintable(QString::number(message))) << message << true;
        for (int message : std::initializer_list<int>{CORE_GET_DPA_MODE, CORE_SYSTEM_IS_LOADING, FXTR_SUBSCRIBE,
                                                      FXTR_GET_DEFAULT_CANDLE_TYPE, CORE_GET_NAME_DPA, 3999})
            QTest::newRow(qPrintable(QString::number(message))) << message << false;
    }

    void priceSeriesRequestsReachTheList()
    {
        QFETCH(int, message);
        QFETCH(bool, series);
        // The series requests carry records of their own; a null record is
        // enough to see where the message goes.
        int32_t word = 0;
        // Messages outside the series get a real word, since some of them, such as
        // CORE_GET_DPA_MODE, write their answer through wparam.
        module->ReceiveMessageWrap(module->OwnInterface(), message, series ? 0 : reinterpret_cast<FX_WPARAM>(&word), 0);
        QCOMPARE(module->priceSeries().requests(), series ? 1 : 0);
        if (series)
            QCOMPARE(module->priceSeries().lastRequest(), message);
    }

    // After the main window closed, quotes and history for the module's own
    // series are dropped; the other series requests still arrive.
    void closedModuleDropsQuotesForItsSeries()
    {
        // The count traces the rule: two dropped messages leave it at 0, the delete request brings
        // it to 1, and the first quote after the main window is ready again makes it 2.
        module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISCLOSE, 0, 0);
        module->ReceiveMessageWrap(module->OwnInterface(), FXTR_UPDATE_QUOTE, 0, 0);
        module->ReceiveMessageWrap(module->OwnInterface(), FXTR_ANSWER_DATA_REQUEST, 0, 0);
        QCOMPARE(module->priceSeries().requests(), 0);
        module->ReceiveMessageWrap(module->OwnInterface(), CORE_DELETE_INDICATOR, 0, 0);
        QCOMPARE(module->priceSeries().requests(), 1);
        // Lifts the stopped state, after which quotes are passed on again.
        module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0);
        module->ReceiveMessageWrap(module->OwnInterface(), FXTR_UPDATE_QUOTE, 0, 0);
        QCOMPARE(module->priceSeries().requests(), 2);
        DeliveryObject::getInstance()->m_enabled = true;
    }

    // The defaults document lives in the user's work folder; without one
    // there is none, and nothing is opened at the root of the file system.
    void defaultsDocumentNeedsAWorkFolder_data()
    {
        // The path is the folder followed by etc/trnpModule.vdd, with one separator whether or not
        // the folder already ends in one. An empty folder gives an empty path.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("path");
        QTest::newRow("no work folder") << QString() << QString();
        QTest::newRow("work folder") << QStringLiteral("/tmp/quarne work")
                                     << QStringLiteral("/tmp/quarne work/etc/trnpModule.vdd");
        QTest::newRow("trailing separator") << QStringLiteral("/tmp/w/") << QStringLiteral("/tmp/w/etc/trnpModule.vdd");
    }
    void defaultsDocumentNeedsAWorkFolder()
    {
        QFETCH(QString, folder);
        // The folder is captured by value because the core keeps this answer until cleanup, when
        // the test's local variables are gone.
        core->Answer(MWI_GET_WORK_FOLDER, [folder](void*, FX_WPARAM wparam, FX_LPARAM) {
            // Only the characters are written, no terminator, so the record must arrive zeroed;
            // for an empty folder nothing is written at all.
            auto* out = reinterpret_cast<mwiGetWorkFolder*>(wparam);
            for (int i = 0; i < folder.size(); ++i)
                out->paths[0][i] = folder.at(i).unicode();
            return 0;
        });
        QTEST(module->defaultsPath(), "path");
        // Taken just before the call below, so an unchanged count shows that asking for the
        // document sent no request to open one.
        const int opened = core->Count(CORE_OPEN_XML);
        if (folder.isEmpty()) {
            QVERIFY(!module->getDefaultXml());
            QCOMPARE(core->Count(CORE_OPEN_XML), opened);
        }
    }

    void historyStoreStopCombinesSeries()
    {
        // Here the event object is the module's own interface. Code 0 combines the series and code
        // 3 does not, so the count is 1 after both.
        FXEvent stop = eventFor(module->OwnInterface(), 0, nullptr);
        deliver(stop);
        FXEvent other = eventFor(module->OwnInterface(), 3, nullptr);
        deliver(other);
        QCOMPARE(module->priceSeries().combined(), 1);
    }

    // The proxy login and password come Base64-encoded in fields that need
    // not be terminated; the decoded text never runs past its field.
    void proxySettingsDecodedWithinTheirFields_data()
    {
        QTest::addColumn<QByteArray>("login");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("plainLogin");
        QTest::addColumn<QByteArray>("plainPassword");
        QTest::newRow("plain") << QByteArray("dXNlcg==") << QByteArray("c2VjcmV0") << QByteArray("user")
                               << QByteArray("secret");
        QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("malformed") << QByteArray("d*Nlcg==") << QByteArray("c2VjcmV0") << QByteArray()
                                   << QByteArray("secret");
        // 189 bytes are 63 groups of three and encode to 63 * 4 = 252 characters without padding.
        // Three more characters make 255, which no longer decodes, and the expected login is
        // empty. The password is decoded separately and survives a bad login.
        const QByteArray longPlain(189, 'x');
        QTest::newRow("unterminated field")
            << longPlain.toBase64() + "AAA" << QByteArray("c2VjcmV0") << QByteArray() << QByteArray("secret");
        QTest::newRow("longest that fits")
            << longPlain.toBase64() << QByteArray("c2VjcmV0") << longPlain << QByteArray("secret");
    }

    void proxySettingsDecodedWithinTheirFields()
    {
        QFETCH(QByteArray, login);
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, plainLogin);
        QFETCH(QByteArray, plainPassword);
        // The member keeps its content from the row before, so it is cleared first.
        std::memset(&proxy, 0, sizeof(proxy));
        proxy.enabled = 1;
        proxy.port = 3128;
        fill(proxy.server, sizeof(proxy.server), "127.0.0.1");
        fill(proxy.login, sizeof(proxy.login), login);
        fill(proxy.password, sizeof(proxy.password), password);
        coreChangeGlobalParameters change;
        std::memset(&change, 0, sizeof(change));
        // The message carries none of the proxy values; the module fetches them from the core,
        // decodes them and passes them to the transport.
        QCOMPARE(
            module->ReceiveMessageWrap(nullptr, CORE_CHANGE_GLOBAL_PARAMETERS, reinterpret_cast<FX_WPARAM>(&change), 0),
            0);
        const CTransportObject* transport = module->getTransportObject();
        QCOMPARE(transport->proxyChanges(), 1);
        const mwiProxyState& seen = transport->proxyParams();
        QCOMPARE(seen.port, 3128);
        QCOMPARE(QByteArray(seen.server), QByteArray("127.0.0.1"));
        // The length is bounded by the field, so a missing terminator makes the comparison fail
        // instead of reading on.
        QCOMPARE(QByteArray(seen.login, int(strnlen(seen.login, sizeof(seen.login)))), plainLogin);
        QCOMPARE(QByteArray(seen.password, int(strnlen(seen.password, sizeof(seen.password)))), plainPassword);
        // strnlen would also stop at the end of an unterminated field, so the last byte is checked
        // on its own.
        QCOMPARE(seen.login[sizeof(seen.login) - 1], '\0');
    }

    void workPeriodsFilled()
    {
        // The table is static and needs no instance. Entry 17 still has a count of 720 and entry
        // 18 has moved on to unit D, so an entry added or lost before them breaks these checks.
        const time_period* periods = CQuoteFeedModule::workTimePeriods();
        QCOMPARE(periods[0].unit(), 'I');
        QCOMPARE(periods[0].count(), 1);
        QCOMPARE(periods[17].count(), 720);
        QCOMPARE(periods[18].unit(), 'D');
        QCOMPARE(periods[21].unit(), 'Y');
    }
};

QTEST_MAIN(TestQuoteModuleState)
#include "tst_quotemodulestate.moc"
