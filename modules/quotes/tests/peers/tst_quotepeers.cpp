// The quote module in the real core beside the stand-ins of its peers: what
// it asks the main window at start, when the main window is ready, when the
// common settings change, and that the peers' interfaces are found.
#include "core/testing/fixturehost.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/quoterecords.h"
#include "modkit/testing/testenvironment.h"
#include "modules/quotes/tests/peers/fixtures/quotepeers_protocol.h"

#include <QtTest>

#include <cstring>

class TestQuotePeers : public QObject
{
    Q_OBJECT

    fxtest::TestEnvironment* env = nullptr;
    CCore* core = nullptr;
    void* peers = nullptr;
    void* candle = nullptr;

    // The message to be counted travels in wparam, and the count comes back as the return value.
    int count(int message) { return SendMessageCallback(peers, QUOTEPEERS_COUNT, message, 0); }

private slots:
    void initTestCase()
    {
        env = new fxtest::TestEnvironment();
        QVERIFY(env->IsValid());
        core = new CCore();
        // Both modules are loaded before the create broadcast, so all interfaces exist by the time
        // the modules start.
        QCOMPARE(core->LoadModule(fixturePath("fxfix_quotepeers"), nullptr), 0);
        QCOMPARE(core->LoadModule(QStringLiteral(QUOTE_MODULE_PATH), nullptr), 0);
        core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
        peers = core->FirstInterface(iface::MainWindow, iface::OwnerTolmar, "");
        QVERIFY(peers);
        QVERIFY(core->FirstInterface(iface::DataStore, iface::OwnerTolmar, ""));
        candle = core->FirstInterface(iface::Candle, iface::OwnerTolmar, iface::CandleObject);
        QVERIFY(candle);
        SendMessageCallback(peers, QUOTEPEERS_SET_MULTI_USER, 1, 0);
        core->BroadcastMessage(CORE_START_MODULE, 0, 0);
    }

    void cleanupTestCase()
    {
        if (core)
            core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        delete core;
        delete env;
    }

    // An absolute count, so a second question anywhere before this test would break it.
    void startAsksForTheMultiUserState() { QCOMPARE(count(MWI_GET_MULTI_USER_STATE), 1); }

    void readyMainWindowIsAskedWhetherOnline()
    {
        SendMessageCallback(peers, QUOTEPEERS_SET_ONLINE, 0, 0);
        // Earlier broadcasts may have asked already, so only the increase counts.
        const int before = count(MWI_GET_STATE_CONNECT);
        core->BroadcastMessage(CORE_MAINWINDOW_ISLOADING, 0, 0);
        QCOMPARE(count(MWI_GET_STATE_CONNECT), before + 1);
    }

    void changedSettingsFetchProxyAndOnlineState()
    {
        const int proxies = count(MWI_GET_PROXY_STATE);
        const int states = count(MWI_GET_STATE_CONNECT);
        coreChangeGlobalParameters change;
        std::memset(&change, 0, sizeof(change));
        // One broadcast must lead to exactly one question for the proxy and one for the online
        // state.
        core->BroadcastMessage(CORE_CHANGE_GLOBAL_PARAMETERS, reinterpret_cast<FX_WPARAM>(&change), 0);
        QCOMPARE(count(MWI_GET_PROXY_STATE), proxies + 1);
        QCOMPARE(count(MWI_GET_STATE_CONNECT), states + 1);
    }

    void defaultCandleTypeWithoutPeers()
    {
        int32_t type = 0;
        QCOMPARE(SendMessageCallback(candle, FXTR_GET_DEFAULT_CANDLE_TYPE, reinterpret_cast<FX_WPARAM>(&type), 0), 0);
        QCOMPARE(type, 1);
    }
};

QTEST_MAIN(TestQuotePeers)
#include "tst_quotepeers.moc"
