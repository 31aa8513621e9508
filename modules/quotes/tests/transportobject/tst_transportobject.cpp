// The transport object inside the module, against a scripted core and quote
// servers on the loopback: transport.cfg and its defaults, the instrument
// cache across a restart, and the server sets of the game-mode events.
#include "modkit/net/deliveryobject.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/transportconfig.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/loopbackpeer.h"
#include "modkit/testing/testenvironment.h"
#include "modules/quotes/quotefeedmodule.h"
#include "modules/quotes/tests/realtime/linescriptserver.h"
#include "modules/quotes/passwordgenerator.h"
#include "modules/quotes/transportobject.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {
CQuoteFeedModule* g_module = nullptr;

// Timings that fit into the five seconds a QTRY macro waits by default: a connection attempt gives
// up after two seconds and a retry follows after 50 ms.
quotes::SessionTimings quick()
{
    quotes::SessionTimings timings;
    timings.dataTimeoutMs = 0;
    timings.keepAliveMs = 0;
    timings.returnToFirstMs = 0;
    timings.connectTimeoutMs = 2000;
    timings.proxyConnectTimeoutMs = 2000;
    timings.retryDelayMs = 50;
    return timings;
}

// First and second address of a channel get the same port, since arg() replaces every occurrence
// of a marker, so falling back to the second server leads to the same place. The file closes when
// the function returns, and the module can then read it. A failed QVERIFY leaves only this helper,
// not the calling test.
void writeConfig(const QString& path, int rtPort, int htPort)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[Address FxV1]\nPort RT First=%1\nPort RT Second=%1\nPort HT First=%2\n"
                              "Port HT Second=%2\nAddress RT First=127.0.0.1\nAddress RT Second=127.0.0.1\n"
                              "Address HT First=127.0.0.1\nAddress HT Second=127.0.0.1\n"
                              "[Login]\nName=trader\nPassword=secret\n")
                   .arg(rtPort)
                   .arg(htPort)
                   .toLatin1());
}

// Fills the record that a mode event carries. Clearing it first leaves every field not set here at
// zero; the record is given no login, and the game-mode test accordingly expects the configured
// one to stay in use.
void fillServers(TransportConfig& config, int rtPort, int htPort)
{
    std::memset(&config, 0, sizeof(config));
    config.portRtFirst = config.portRtSecond = rtPort;
    config.portHtFirst = config.portHtSecond = htPort;
    std::strcpy(config.addressRtFirst, "127.0.0.1");
    std::strcpy(config.addressRtSecond, "127.0.0.1");
    std::strcpy(config.addressHtFirst, "127.0.0.1");
    std::strcpy(config.addressHtSecond, "127.0.0.1");
}
} // namespace

// Gives the module's code the instance under test; null whenever none is running.
CModule* GetModule()
{
    return g_module;
}

// The module is not started in init() because each test first has to write its own configuration.
// A test may stop and start the module again within the same directory, which is how a restart is
// simulated.
class TestTransportObject : public QObject
{
    Q_OBJECT

    fxtest::TestEnvironment* env = nullptr;
    // Holds transport.cfg and the instrument cache. It is new for each test, so no cache passes
    // from one test to the next.
    QTemporaryDir* dir = nullptr;
    fxtest::CFakeCore* core = nullptr;
    CQuoteFeedModule* module = nullptr;
    // Connection state that the core reports when asked; set it before startModule() to have the
    // module start offline.
    int online = 1;
    // Only its address is used, as the handle of the one dealing interface.
    int dealingHandle = 0;
    QByteArray partnerAccount; // empty: the dealing stub reports no partner account

    // Registers all answers before attaching the core, because the module starts asking as soon as
    // it gets the create and start messages. The default options must be set by then too.
    void startModule()
    {
        core = new fxtest::CFakeCore();
        module = new CQuoteFeedModule();
        g_module = module;
        // Static, so the address handed out outlives every module started in this process.
        static int mainWindowHandle = 0;
        core->Answer(CORE_GET_INTERFACE, [this](void*, FX_WPARAM wparam, FX_LPARAM) {
            auto* key = reinterpret_cast<coreNameInterface*>(wparam);
            if (std::strcmp(key->type, "MAINWINDOW") == 0 && key->pointer)
                *static_cast<void**>(key->pointer) = &mainWindowHandle;
            // For DEALING, pointer is an array and word is its capacity on the way in and the
            // number of filled entries on the way out, so nothing is written when the capacity is
            // 0.
            if (std::strcmp(key->type, "DEALING") == 0 && key->pointer && key->word > 0) {
                static_cast<void**>(key->pointer)[0] = &dealingHandle;
                key->word = 1;
            }
            return 0;
        });
        // Announces one dealing interface and none of any other type, matching what the
        // CORE_GET_INTERFACE answer can fill.
        core->Answer(CORE_GET_COUNT_INTERFACE, [](void*, FX_WPARAM wparam, FX_LPARAM) {
            auto* key = reinterpret_cast<coreNameInterface*>(wparam);
            key->word = std::strcmp(key->type, "DEALING") == 0 ? 1 : 0;
            return 0;
        });
        core->Answer(FXD_GET_COUNT_ACCOUNT, [](void*, FX_WPARAM wparam, FX_LPARAM) {
            auto* ids = reinterpret_cast<fxCountIds*>(wparam);
            // Stays at 2 as the upper bound. Without a partner account the list answer fills one
            // entry and sets its own count to 1.
            ids->working = ids->total = 2;
            return 0;
        });
        // Reads partnerAccount at every call, so a test switches the account on or off just by
        // changing the member and sending a dealing event. The first account is an ordinary one
        // that must never be taken for the partner's.
        core->Answer(FXD_GET_LIST_ACCOUNT, [this](void*, FX_WPARAM wparam, FX_LPARAM) {
            auto* list = reinterpret_cast<fxdListDealAccount*>(wparam);
            std::strcpy(list->accounts[0].login, "plain1");
            list->accounts[0].optionCount = 1;
            list->count = 1;
            if (!partnerAccount.isEmpty()) {
                std::strcpy(list->accounts[1].login, partnerAccount.constData());
                list->accounts[1].options[0] = 0x01; // option 1: the partner tariff
                list->accounts[1].optionCount = 1;
                list->count = 2;
            }
            return 0;
        });
        core->Answer(CORE_REGISTER_INTERFACE, [](void*, FX_WPARAM wparam, FX_LPARAM) {
            static int handle = 0;
            reinterpret_cast<coreNameInterface*>(wparam)->pointer = &handle;
            return 0;
        });
        core->Answer(MWI_GET_STATE_CONNECT, [this](void*, FX_WPARAM wparam, FX_LPARAM) {
            *reinterpret_cast<int32_t*>(wparam) = online;
            return 0;
        });
        core->Attach(*module);
        module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        module->ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
    }

    // Can be called again after an explicit stop, as cleanup() does: the stop message is guarded,
    // deleting null does nothing, and both pointers are reset. The module goes before the core it
    // is attached to.
    void stopModule()
    {
        if (module)
            module->ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        g_module = nullptr;
        delete module;
        delete core;
        module = nullptr;
        core = nullptr;
    }

    int instrumentCount()
    {
        // Starts at -1, so a query that nobody answers differs from an empty instrument list.
        int32_t count = -1;
        module->ReceiveMessageWrap(module->OwnInterface(), FXTR_GET_COUNT_INSTRUMENT,
                                   reinterpret_cast<FX_WPARAM>(&count), 0);
        return count;
    }

    // Sends a mode event through the core's event message and returns the module's result. The
    // receiver object selects the game-mode handler; the record stays owned by the caller and need
    // only live for the length of the call.
    int gameEvent(int code, TransportConfig* config)
    {
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        event.receiver = module->OwnInterface();
        event.receiverObject = module->gameModeObject();
        event.code = code;
        event.payload = config;
        return module->ReceiveMessageWrap(module->OwnInterface(), CORE_RECIVE_EVENT,
                                          reinterpret_cast<FX_WPARAM>(&event), 0);
    }

    // Both channels use the quick timings, and the short thread pauses make the worker react well
    // within the QTRY waits.
    CTransportObject::Options options(const QString& config)
    {
        CTransportObject::Options out;
        out.realTime = quick();
        out.history = quick();
        out.thread.idlePauseMs = 10;
        out.thread.busyWaitMs = 10;
        out.configFile = config;
        // The same path for every start within a test, so a second module finds what the first one
        // saved.
        out.cacheFile = dir->filePath("trNode.dat");
        return out;
    }

private slots:
    void init()
    {
        env = new fxtest::TestEnvironment();
        dir = new QTemporaryDir();
        online = 1;
    }

    // Stops the module before deleting the directory, since its cache file lives there. The
    // default options are static and would otherwise carry this test's paths into the next one.
    void cleanup()
    {
        stopModule();
        CTransportObject::setDefaultOptions(CTransportObject::Options());
        delete dir;
        delete env;
    }

    // The built-in login is written for the user to see and change; the
    // built-in password stays a default and never lands in the file.
    void defaultsWrittenWithoutThePassword()
    {
        // The directory is new, so the file does not exist yet and every value has to come from
        // the built-in defaults.
        const QString path = dir->filePath("transport.cfg");
        CTransportObject::setDefaultOptions(options(path));
        startModule();
        QCOMPARE(module->GetLogin(), QStringLiteral("anonymous"));
        QCOMPARE(module->GetPassword(), QStringLiteral("957"));
        // No main-window message was sent, so the defaults must have been stored during start-up
        // alone.
        QSettings written(path, QSettings::IniFormat);
        QCOMPARE(written.value("Address FxV1/Port RT First").toInt(), 2020);
        QCOMPARE(written.value("Address FxV1/Port HT First").toInt(), 2022);
        QCOMPARE(written.value("Login/Name").toString(), QStringLiteral("anonymous"));
        QVERIFY(!written.contains("Login/Password"));
        QCOMPARE(written.value("EDUCATION/Enable").toInt(), 0);
    }

    void cacheAnswersAfterARestartWithTheServerDown()
    {
        LineScriptServer server;
        QVERIFY(server.listen());
        // Three instruments, the number that both the live list and the cache have to report.
        server.listLines = "EUR M Euro Middle 5\r\nJPY M Yen Middle 3\r\nCHF M Franc Middle 4\r\n";
        // With the history port refusing connections, the list can only come from the quote
        // server.
        RefusedPort history;
        const QString path = dir->filePath("transport.cfg");
        writeConfig(path, server.port(), history.port());
        CTransportObject::setDefaultOptions(options(path));
        startModule();
        // Nothing is known yet: the new directory has no cache, and the connection has not been
        // started.
        QCOMPARE(instrumentCount(), 0);
        module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0);
        // The list arrives through the worker thread, so the count has to be awaited.
        QTRY_COMPARE(instrumentCount(), 3);
        // The first connection must log in with the name and password from the configuration file.
        // value() gives an empty array when there is no such connection, so the check fails
        // instead of crashing.
        QVERIFY(server.received.value(0).startsWith("USER trader secret\r\n"));
        stopModule();
        QVERIFY(QFile::exists(dir->filePath("trNode.dat")));

        // The second start sees the same files but a quote server that takes no connection, which
        // leaves the cache as the only source.
        RefusedPort down;
        writeConfig(path, down.port(), history.port());
        startModule();
        module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0);
        // Compared without waiting, because the cached list must be there at once.
        QCOMPARE(instrumentCount(), 3);
    }

    // Event 1001 moves the module to the servers in the record and 1002 moves it back, each switch
    // being announced once with CORE_REINIT_CONNECTION. Both servers keep a list of accepted
    // connections, which shows where the module went.
    void gameModeServers()
    {
        LineScriptServer real;
        LineScriptServer game;
        QVERIFY(real.listen());
        QVERIFY(game.listen());
        real.listLines = game.listLines = "EUR M Euro Middle 5\r\n";
        RefusedPort history;
        const QString path = dir->filePath("transport.cfg");
        writeConfig(path, real.port(), history.port());
        CTransportObject::setDefaultOptions(options(path));
        startModule();
        module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0);
        // The switch should start from a live connection, so the first one is awaited.
        QTRY_COMPARE(real.sockets.size(), 1);

        TransportConfig config;
        fillServers(config, game.port(), history.port());
        QCOMPARE(gameEvent(1001, &config), 0);
        QCOMPARE(core->Count(CORE_REINIT_CONNECTION), 1);
        QCOMPARE(module->mode(), int(CQuoteFeedModule::ModeGame));
        // The new server gets the same login as before and is asked for its instrument list again.
        QTRY_VERIFY(game.received.value(0).startsWith("USER trader secret\r\nLIST\r\n"));
        // Still one connection: the real server must not be contacted while the module is in game
        // mode.
        QCOMPARE(real.sockets.size(), 1);

        fillServers(config, real.port(), history.port());
        QCOMPARE(gameEvent(1002, &config), 0);
        QCOMPARE(core->Count(CORE_REINIT_CONNECTION), 2);
        // The list also keeps closed connections, so the return shows up as a second entry and its
        // traffic is read at index 1.
        QTRY_COMPARE(real.sockets.size(), 2);
        QTRY_VERIFY(real.received.value(1).startsWith("USER trader secret\r\nLIST\r\n"));
    }

    // A switch to game mode while a tick request runs and an instrument is
    // subscribed: the requester still gets its answer and the subscriber
    // hears that data stopped, before the switch is announced.
    void modeSwitchAnswersTheWaiting()
    {
        LineScriptServer real;
        LineScriptServer game;
        QVERIFY(real.listen());
        QVERIFY(game.listen());
        real.listLines = game.listLines = "EUR M Euro Middle 5\r\n";
        real.historyDelayMs = 60000; // the ticks never come from the real server
        RefusedPort history;
        const QString path = dir->filePath("transport.cfg");
        writeConfig(path, real.port(), history.port());
        CTransportObject::setDefaultOptions(options(path));
        startModule();
        // One list for three kinds of message, so their order relative to each other can be
        // checked.
        QStringList heard;
        core->Answer(FXTR_ANSWER_DATA_REQUEST, [&heard](void*, FX_WPARAM, FX_LPARAM lparam) {
            heard << QStringLiteral("answer %1").arg(reinterpret_cast<const fxtrAnswerDataRequest*>(lparam)->count);
            return 0;
        });
        core->Answer(CORE_CHANGE_CONNECT, [&heard](void*, FX_WPARAM, FX_LPARAM lparam) {
            heard << QStringLiteral("lost %1").arg(reinterpret_cast<const coreStateConnect*>(lparam)->lost);
            return 0;
        });
        core->Answer(CORE_REINIT_CONNECTION, [&heard](void*, FX_WPARAM, FX_LPARAM) {
            heard << QStringLiteral("switch");
            return 0;
        });
        module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0);
        // Subscribing starts only after the first connection has got past its log-in exchange.
        QTRY_VERIFY(real.received.value(0).contains("STAR\r\n"));

        // Handle and object merely identify the requester by their addresses.
        static int requesterHandle = 0;
        int requesterObject = 0;
        CORE_OBJECT_SYSTEM requester{&requesterHandle, &requesterObject};
        coreDataRequest request;
        // The cleared record also terminates the instrument name, which is then set character by
        // character.
        std::memset(&request, 0, sizeof(request));
        request.instrument.name[0] = 'E';
        request.instrument.name[1] = 'U';
        request.instrument.name[2] = 'R';
        std::strcpy(request.instrument.symbol, "Middle");
        request.instrument.period = {'I', 5, 0};
        module->ReceiveMessageWrap(module->OwnInterface(), FXTR_SUBSCRIBE, reinterpret_cast<FX_WPARAM>(&requester),
                                   reinterpret_cast<FX_LPARAM>(&request.instrument));
        // Confirms that the subscriber has been told prices flow; without that, a later "lost 1"
        // would prove nothing.
        QTRY_VERIFY(heard.contains("lost 0"));
        // A period count of 0 asks for ticks instead of candles. The request for 100 of them goes
        // out as a HISN block on the quote connection, whereas candle requests use the history
        // channel.
        request.instrument.period = {'I', 0, 0};
        request.count = 100;
        module->ReceiveMessageWrap(module->OwnInterface(), FXTR_DATA_REQUEST, reinterpret_cast<FX_WPARAM>(&requester),
                                   reinterpret_cast<FX_LPARAM>(&request));
        // The request must be on its way to the server before the mode changes, or it would not be
        // a running one.
        QTRY_VERIFY(real.received.value(0).contains("HISN\r\nEUR M 100\r\n.\r\n"));
        // Drops what the set-up caused, so the checks below see only the effects of the switch.
        heard.clear();

        TransportConfig config;
        fillServers(config, game.port(), history.port());
        QCOMPARE(gameEvent(1001, &config), 0);
        // Checked without waiting, so all messages must have been sent by the time the event call
        // returns. The requester gets exactly one answer, with no points, and "switch" has to be
        // the last entry.
        QCOMPARE(heard.count("answer 0"), 1);
        QVERIFY(heard.contains("lost 1"));
        QCOMPARE(heard.last(), QStringLiteral("switch"));
    }

    // "Work offline" stops the connections: every subscriber of a pair hears
    // that its prices stopped, as at a lost connection, and at going online
    // again that they flow once more.
    void goingOfflineStopsPrices()
    {
        LineScriptServer server;
        QVERIFY(server.listen());
        server.listLines = "EUR M Euro Middle 5\r\n";
        RefusedPort history;
        const QString path = dir->filePath("transport.cfg");
        writeConfig(path, server.port(), history.port());
        CTransportObject::setDefaultOptions(options(path));
        startModule();
        // Keeps the order of the connection messages: "lost 1" when prices stop, "lost 0" when
        // they flow.
        QStringList heard;
        core->Answer(CORE_CHANGE_CONNECT, [&heard](void*, FX_WPARAM, FX_LPARAM lparam) {
            heard << QStringLiteral("lost %1").arg(reinterpret_cast<const coreStateConnect*>(lparam)->lost);
            return 0;
        });
        module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0);
        QTRY_VERIFY(server.received.value(0).contains("STAR\r\n"));
        static int subscriberHandle = 0;
        int subscriberObject = 0;
        CORE_OBJECT_SYSTEM subscriber{&subscriberHandle, &subscriberObject};
        coreNameInstrument instrument;
        std::memset(&instrument, 0, sizeof(instrument));
        instrument.name[0] = 'E';
        instrument.name[1] = 'U';
        instrument.name[2] = 'R';
        std::strcpy(instrument.symbol, "Middle");
        instrument.period = {'I', 0, 0};
        module->ReceiveMessageWrap(module->OwnInterface(), FXTR_SUBSCRIBE, reinterpret_cast<FX_WPARAM>(&subscriber),
                                   reinterpret_cast<FX_LPARAM>(&instrument));
        // The subscription has to be live first, so that going offline has something to stop.
        QTRY_VERIFY(heard.contains("lost 0"));
        heard.clear();

        mwiSetStateConnect offline{0};
        QCOMPARE(module->ReceiveMessageWrap(nullptr, MWI_SET_STATE_CONNECT, reinterpret_cast<FX_WPARAM>(&offline), 0),
                 0);
        // Compares the whole list, so a second notice for the same subscriber would make it
        // differ.
        QTRY_COMPARE(heard, QStringList({"lost 1"}));

        // This local hides the member of the same name, so the core keeps answering 1 and the
        // module learns of the change only through the message.
        mwiSetStateConnect online{1};
        module->ReceiveMessageWrap(nullptr, MWI_SET_STATE_CONNECT, reinterpret_cast<FX_WPARAM>(&online), 0);
        // The list was not cleared, so the notice for going online is the second entry, at index
        // 1.
        QTRY_COMPARE(heard.value(1), QStringLiteral("lost 0"));
    }

    // Entering the competition replaces the login name but keeps the password from the
    // configuration file.
    void competitionLogin()
    {
        const QString path = dir->filePath("transport.cfg");
        writeConfig(path, 1, 1);
        CTransportObject::setDefaultOptions(options(path));
        startModule();
        TransportConfig config;
        RefusedPort refused;
        fillServers(config, refused.port(), refused.port());
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        // The receiver object alone selects the competition handler here; the receiver field stays
        // null.
        event.receiverObject = module->competitionModeObject();
        event.code = 2001;
        event.payload = &config;
        module->ReceiveMessageWrap(module->OwnInterface(), CORE_RECIVE_EVENT, reinterpret_cast<FX_WPARAM>(&event), 0);
        // Read straight after the event, so the new login must be set within that call.
        QCOMPARE(module->GetLogin(), QStringLiteral("wk"));
        QCOMPARE(module->GetPassword(), QStringLiteral("secret"));
    }

    // Sends a dealing event without a payload: the module has to ask the core which accounts
    // exist, and there it meets the scripted partnerAccount.
    int dealingEvent(int code)
    {
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        event.receiverObject = module->dealingEventObject();
        event.code = code;
        return module->ReceiveMessageWrap(module->OwnInterface(), CORE_RECIVE_EVENT,
                                          reinterpret_cast<FX_WPARAM>(&event), 0);
    }

    // The partner's fixed texts come from transport.cfg when they are set
    // there, and are never written into it.
    void partnerTextsFromTheSettings_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<QByteArray>("suffix");
        // An empty section leaves the configuration file as it was, so the module must fall back
        // on the constants.
        QTest::newRow("built in") << QByteArray() << QByteArray(transport::kPartnerPrefix)
                                  << QByteArray(transport::kPartnerSuffix);
        QTest::newRow("set") << QByteArray("[Partner]\nPrefix=0123456789abcdefg\nSuffix=0123456789abcdefghi\n")
                             << QByteArray("0123456789abcdefg") << QByteArray("0123456789abcdefghi");
    }

    // The expected password comes from the same generator, so the test covers which texts and
    // which login reach it, not the calculation itself.
    void partnerTextsFromTheSettings()
    {
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, prefix);
        QFETCH(QByteArray, suffix);
        RefusedPort refused;
        const QString path = dir->filePath("transport.cfg");
        writeConfig(path, refused.port(), refused.port());
        {
            // The inner block closes the file, and so flushes it, before the module is started.
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            file.write(section);
        }
        CTransportObject::setDefaultOptions(options(path));
        startModule();
        module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0);
        partnerAccount = "pelmor7";
        QCOMPARE(dealingEvent(16002), 0);
        // Cleared before the password is read, so the value has to come from what the event left
        // in the module.
        partnerAccount.clear();
        transport::CPasswordGenerator expected;
        expected.setFixedTexts(prefix, suffix);
        // The account is listed as "pelmor7", but the login is its upper-case form.
        expected.setLogin(QStringLiteral("PELMOR7"));
        QCOMPARE(module->GetPassword(), expected.getPassword());
        QSettings written(path, QSettings::IniFormat);
        // The key may exist only where the test itself put it; in the built-in row the module must
        // not have added it.
        QCOMPARE(written.contains("Partner/Prefix"), !section.isEmpty());
    }

    // A partner account in the dealing list moves the quote connection to the partner's servers
    // under the partner's login, and its disappearance brings back the configured ones.
    void partnerAccountSwitchesTheLogin()
    {
        LineScriptServer real;
        LineScriptServer partner;
        QVERIFY(real.listen());
        QVERIFY(partner.listen());
        real.listLines = partner.listLines = "EUR M Euro Middle 5\r\n";
        RefusedPort history;
        const QString path = dir->filePath("transport.cfg");
        writeConfig(path, real.port(), history.port());
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            // Adds only the partner's quote addresses; the configured servers stay in their own
            // section for the way back.
            file.write(QStringLiteral("[Address PelmorFxV1]\nPort RT First=%1\nPort RT Second=%1\n"
                                      "Address RT First=127.0.0.1\nAddress RT Second=127.0.0.1\n")
                           .arg(partner.port())
                           .toLatin1());
        }
        CTransportObject::setDefaultOptions(options(path));
        startModule();
        module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0);
        QTRY_COMPARE(real.sockets.size(), 1);

        QCOMPARE(dealingEvent(16005), 0); // not a dealing account change: nothing asked
        QCOMPARE(core->Count(FXD_GET_COUNT_ACCOUNT), 0);
        QCOMPARE(dealingEvent(16002), 0); // no partner account yet
        QCOMPARE(module->GetLogin(), QStringLiteral("trader"));

        partnerAccount = "pelmor7";
        QCOMPARE(dealingEvent(16002), 0);
        // No partner section was written, so a generator with its built-in texts gives the
        // expected password.
        transport::CPasswordGenerator expected(QStringLiteral("PELMOR7"));
        QCOMPARE(module->GetLogin(), QStringLiteral("PELMOR7"));
        QCOMPARE(module->GetPassword(), expected.getPassword());
        // Unlike a mode event, this switch is not announced to the core, although the connection
        // changes.
        QCOMPARE(core->Count(CORE_REINIT_CONNECTION), 0);
        // The partner's server must see the new login at the start of its first connection.
        QTRY_VERIFY(partner.received.value(0).startsWith("USER PELMOR7 " + expected.getPassword().toLatin1() + "\r\n"));

        // The account is gone when the module asks again, so it has to return to the login from
        // the file.
        partnerAccount.clear();
        QCOMPARE(dealingEvent(16003), 0);
        QCOMPARE(module->GetLogin(), QStringLiteral("trader"));
        // The real server was left and is contacted a second time; the traffic of that connection
        // is at index 1.
        QTRY_COMPARE(real.sockets.size(), 2);
        QTRY_VERIFY(real.received.value(1).startsWith("USER trader secret\r\n"));
    }

    // A history request through the quote interface's message (4009): the
    // exact block on the history channel, and the answer as 4021 with
    // 24-byte candles and the request's tag, to the requester.
    void historyRequestThroughTheMessage()
    {
        LineScriptServer quotes;
        LineScriptServer history;
        QVERIFY(quotes.listen());
        QVERIFY(history.listen());
        quotes.listLines = history.listLines = "EUR M Euro Middle 5\r\n";
        // Two five-minute candles, both inside the requested range from 12:00 to 12:30.
        history.historyLines = "EUR M M5 12:05:00 15/12/2026 1.1 1.3 1.0 1.2 10\r\n"
                               "EUR M M5 12:10:00 15/12/2026 1.2 1.4 1.1 1.3 11\r\n";
        const QString path = dir->filePath("transport.cfg");
        writeConfig(path, quotes.port(), history.port());
        CTransportObject::setDefaultOptions(options(path));
        startModule();
        struct Answer
        {
            // Keeps its own copy of each answer, because the record and its points are only known
            // to be valid while the message is handled.
            void* target = nullptr;
            int32_t tag = 0;
            int32_t count = -1;
            QByteArray points;
        };
        QList<Answer> answers;
        core->Answer(FXTR_ANSWER_DATA_REQUEST, [&answers](void* target, FX_WPARAM, FX_LPARAM lparam) {
            const auto* record = reinterpret_cast<const fxtrAnswerDataRequest*>(lparam);
            Answer answer;
            answer.target = target;
            answer.tag = record->tag;
            answer.count = record->count;
            // With 24 bytes per candle, two candles give 48 bytes. Nothing is copied for an empty
            // or null answer.
            if (record->points && record->count > 0)
                answer.points = QByteArray(static_cast<const char*>(record->points), record->count * 24);
            answers << answer;
            return 0;
        });
        module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0);
        QTRY_VERIFY(quotes.received.value(0).contains("STAR\r\n"));

        static int requesterHandle = 0;
        int requesterObject = 0;
        // The handle is the address the answer is sent to, as the check on target below shows.
        CORE_OBJECT_SYSTEM requester{&requesterHandle, &requesterObject};
        coreDataRequest request;
        std::memset(&request, 0, sizeof(request));
        request.instrument.name[0] = 'E';
        request.instrument.name[1] = 'U';
        request.instrument.name[2] = 'R';
        std::strcpy(request.instrument.symbol, "Middle");
        request.instrument.period = {'I', 5, 0};
        // Both limits are seconds since the epoch in UTC; local time would shift the block the
        // server receives.
        request.from = int32_t(QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());
        request.to = int32_t(QDateTime(QDate(2026, 12, 15), QTime(12, 30), Qt::UTC).toSecsSinceEpoch());
        // Any value other than the cleared 0 will do, so that its return proves the tag was
        // carried through.
        request.tag = 7;
        module->ReceiveMessageWrap(module->OwnInterface(), FXTR_DATA_REQUEST, reinterpret_cast<FX_WPARAM>(&requester),
                                   reinterpret_cast<FX_LPARAM>(&request));
        // The period {'I', 5, 0} becomes M5, and each limit is written as time and then date with
        // the day first.
        const QByteArray block = "HIST\r\nEUR M M5 12:00:00 15/12/2026 12:30:00 15/12/2026\r\n.\r\n";
        // The history channel may have been opened and closed idle before the request.
        QTRY_VERIFY2(history.received.join().contains(block), history.received.join().constData());
        QTRY_COMPARE(answers.size(), 1);
        QCOMPARE(answers[0].target, static_cast<void*>(&requesterHandle));
        QCOMPARE(answers[0].tag, 7);
        QCOMPARE(answers[0].count, 2);
        fxtrCandle second;
        // Skips the first candle and copies the second, bytes 24 to 47, into a real record, since
        // a byte array promises no alignment for one.
        std::memcpy(&second, answers[0].points.constData() + 24, 24);
        QCOMPARE(QDateTime::fromSecsSinceEpoch(second.time, Qt::UTC), QDateTime(QDate(2026, 12, 15), QTime(12, 10), Qt::UTC));
        // The close is the fourth price of the line, after open, high and low; QCOMPARE compares
        // floats with a tolerance.
        QCOMPARE(second.close, 1.3f);
        QCOMPARE(second.volume, 11.f);
    }

    // The proxy test (3517) tries both configured servers and writes one row
    // each: reached directly, refused, and both failing through a proxy that
    // takes no connection.
    void proxyTestReportsBothServers_data()
    {
        // Expected results are 0 for a server that was reached and 1 for a failure. Through the
        // dead proxy even the listening quote server must count as failed.
        QTest::addColumn<bool>("throughProxy");
        QTest::addColumn<int>("realFailed");
        QTest::addColumn<int>("historyFailed");
        QTest::newRow("direct") << false << 0 << 1;
        QTest::newRow("through a dead proxy") << true << 1 << 1;
    }
    // The servers are the same in both rows; only the proxy settings in the record differ.
    void proxyTestReportsBothServers()
    {
        QFETCH(bool, throughProxy);
        LineScriptServer quotes;
        QVERIFY(quotes.listen());
        RefusedPort history;
        RefusedPort proxy;
        const QString path = dir->filePath("transport.cfg");
        writeConfig(path, quotes.port(), history.port());
        CTransportObject::setDefaultOptions(options(path));
        // Set before the start, so the module comes up offline and the test message has to make
        // its own connections.
        online = 0;
        startModule();
        auto record = std::make_unique<mwiTesProxy>();
        std::memset(record.get(), 0, sizeof(mwiTesProxy));
        record->timeoutSeconds = 5;
        // Goes in as 7 and must come back as 2, one row per server, which shows that the module
        // sets the field itself.
        record->count = 7;
        if (throughProxy) {
            record->proxy.enabled = 1;
            std::strcpy(record->proxy.server, "127.0.0.1");
            record->proxy.port = proxy.port();
        }
        // The rows are read directly afterwards, so the call has to return only when both attempts
        // have ended.
        QCOMPARE(module->ReceiveMessageWrap(module->OwnInterface(), MWI_TEST_PROXY,
                                            reinterpret_cast<FX_WPARAM>(record.get()), 0),
                 0);
        QCOMPARE(record->count, 2);
        QCOMPARE(QByteArray(record->rows[0].name), QByteArray("Real data server"));
        QCOMPARE(QByteArray(record->rows[0].host), QByteArray("127.0.0.1"));
        QCOMPARE(record->rows[0].port, int32_t(quotes.port()));
        // Takes the expected value from the current data row, so the same line serves the direct
        // and the proxy case.
        QTEST(int(record->rows[0].result), "realFailed");
        QCOMPARE(QByteArray(record->rows[1].name), QByteArray("Hist data server"));
        QCOMPARE(record->rows[1].port, int32_t(history.port()));
        QTEST(int(record->rows[1].result), "historyFailed");
    }

    // Wednesday 16 December goes back to Friday the 11th, and Sunday the 20th to Friday the 18th,
    // each at 21:05 UTC. On a Friday the result is that same day, even at 10:00 when 21:05 is
    // still ahead.
    void tickRequestInCompetitionStartsLastFriday_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("friday");
        QTest::newRow("Wednesday") << QDateTime(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC)
                                   << QDateTime(QDate(2026, 12, 11), QTime(21, 5), Qt::UTC);
        QTest::newRow("Friday morning") << QDateTime(QDate(2026, 12, 18), QTime(10, 0), Qt::UTC)
                                        << QDateTime(QDate(2026, 12, 18), QTime(21, 5), Qt::UTC);
        QTest::newRow("Sunday") << QDateTime(QDate(2026, 12, 20), QTime(23, 0), Qt::UTC)
                                << QDateTime(QDate(2026, 12, 18), QTime(21, 5), Qt::UTC);
    }

    // CreateFriday() is static and works on plain seconds, so no module is started, and cleanup()
    // has to cope with null pointers.
    void tickRequestInCompetitionStartsLastFriday()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, friday);
        QCOMPARE(CTransportObject::CreateFriday(now.toSecsSinceEpoch()), time_t(friday.toSecsSinceEpoch()));
    }
};

QTEST_MAIN(TestTransportObject)
#include "tst_transportobject.moc"
