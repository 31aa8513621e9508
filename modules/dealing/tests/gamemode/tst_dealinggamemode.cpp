// Game mode and competition mode of the module object against a scripted
// core: the splash, the core's refusal, the session's new login to the game
// ports with the password setting, the statistics job, the way back, and the
// competition request.
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/transportconfig.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/loopbackpeer.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/gamemode/gamemode.h"
#include "modules/dealing/gamemode/gameobject.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/protocol/scrambler.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/tests/common/fakedealer.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/window/widgetidsstandart.h"
#include "modules/dealing/tests/common/testframe.h"

#include <QApplication>
#include <QFile>
#include <QSplashScreen>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace dealingtest;

namespace {
// The code here never dereferences these handles. The scripted core gives out the first two on
// lookup. DealingHandle is both the answer to the registration and the receiver in modeEvent, so
// the two uses must keep the same value.
void* const ReplayServer = reinterpret_cast<void*>(0x801);
void* const GameDealer = reinterpret_cast<void*>(0x802);
void* const DealingHandle = reinterpret_cast<void*>(0x803);

// The password of a 141/164 body: the text between the first and the
// second blank.
QByteArray passwordOf(const QByteArray& body)
{
    // A body of two bytes or fewer has nothing after its two leading bytes. Without this return, a
    // shorter body would make the size below negative and the unsigned cast would turn it into a
    // huge length.
    if (body.size() <= 2)
        return QByteArray();
    // The buffer has one zero byte more than the encrypted text, and truncate drops it again: a
    // body of 12 bytes gives a buffer of 11 and a text of 10.
    QByteArray plain(body.size() - 2 + 1, 0);
    Decrypt(body.constData() + 2, unsigned(body.size() - 2), plain.data());
    plain.truncate(body.size() - 2);
    // A text like "GameMode q ..." yields "q". With no blank in the text, value(1) returns an
    // empty array instead of reading out of range, so the comparison in the test fails cleanly.
    return plain.split(' ').value(1);
}

// Searches the application's top-level widgets, because the tests hold no pointer to the splash.
// One that exists but is hidden does not count.
bool splashVisible()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QSplashScreen*>(widget) && widget->isVisible())
            return true;
    return false;
}
} // namespace

// Drives one module between a scripted core and a scripted dealer. init() prepares the dealer and
// the config that names its ports. Each test that needs the module calls start() itself, so it can
// change the core's answers first, and cleanup() takes everything down in dependency order.
class TestGameMode : public QObject
{
    Q_OBJECT
    SocketTestEnvironment sockets;
    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<fxtest::CFakeCore> core;
    dealingtest::CTestFrame frame;
    std::unique_ptr<CIdsModule> module;
    std::unique_ptr<CFakeDealer> dealer;
    std::unique_ptr<TransportConfig> config;
    QList<dealing::SplashReport> splashes;
    // The core's answers read these fields through the captured this at the moment of each
    // request, so a test may still change them after start(). Zero accepts the switch.
    int coreStatus = 0;
    int competitionStatus = 0;
    bool serverOffered = true; // the replay server's interface

    void start()
    {
        core = std::make_unique<fxtest::CFakeCore>();
        module = std::make_unique<CIdsModule>();
        // Looks up an interface for the module: word tells whether it was found, and the handle
        // goes into the slot that pointer addresses. On a miss word is 0 and the slot is left as
        // it was.
        core->Answer(CORE_GET_INTERFACE, [this](void*, FX_WPARAM w, FX_LPARAM) {
            auto* key = reinterpret_cast<coreNameInterface*>(w);
            void* handle = nullptr;
            if (serverOffered && std::strcmp(key->type, iface::WindowComponent) == 0 &&
                std::strcmp(key->name, iface::GameModeServerObject) == 0)
                handle = ReplayServer;
            // This lookup does not depend on serverOffered, so with that flag off only the replay
            // server is missing.
            if (std::strcmp(key->type, iface::GameDealing) == 0)
                handle = GameDealer;
            key->word = handle ? 1 : 0;
            if (handle)
                static_cast<void**>(key->pointer)[0] = handle;
            return 0;
        });
        core->Answer(CORE_REGISTER_INTERFACE, [](void*, FX_WPARAM w, FX_LPARAM) {
            auto* key = reinterpret_cast<coreNameInterface*>(w);
            // Registration returns the handle in pointer itself, not through it as the lookup
            // does. Types other than Dealing get a different value, so their handle cannot be
            // mistaken for the event receiver.
            key->pointer = std::strcmp(key->type, iface::Dealing) == 0 ? DealingHandle : reinterpret_cast<void*>(0x804);
            return 0;
        });
        // The core's switch: status, then the mode event inside the request.
        core->Answer(CORE_INIT_GAME_MODE, [this](void*, FX_WPARAM w, FX_LPARAM) {
            *reinterpret_cast<int32_t*>(w) = coreStatus;
            // The event reaches the module before its own request returns, so the mode change runs
            // nested inside InitGameMode. With a nonzero status no event is sent.
            if (coreStatus == 0)
                modeEvent(GAME_MODE_ON);
            return 0;
        });
        core->Answer(CORE_SWITCH_GAME_OFF, [this](void*, FX_WPARAM, FX_LPARAM) {
            modeEvent(GAME_MODE_OFF);
            return 0;
        });
        core->Answer(CORE_INIT_COMPETITION_MODE, [this](void*, FX_WPARAM w, FX_LPARAM) {
            // The status lies directly behind the TransportConfig in the request. Unlike the game
            // switch, this answer sends no event, so the module has only the status to go by.
            std::memcpy(reinterpret_cast<char*>(w) + sizeof(TransportConfig), &competitionStatus, 4);
            return 0;
        });
        core->Attach(*module);
        // The answers are installed and the core attached before these two messages, so requests
        // the module makes while handling them already find their answer.
        module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        module->ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
    }
    void modeEvent(int code)
    {
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        event.receiver = DealingHandle;
        event.receiverObject = module.get();
        event.code = code;
        // The payload is the fixture's config with the scripted dealer's ports, which is how the
        // new login reaches that dealer. The event only borrows it; config stays alive until the
        // next init(), after cleanup() has destroyed the module.
        event.payload = config.get();
        module->ReceiveMessageWrap(module.get(), CORE_RECIVE_EVENT, FX_WPARAM(&event), 0);
    }
    // Has the module's window component build a widget and returns the newest one, so a second
    // call gives the second widget. The result is null when no widget exists or the last one is of
    // another type.
    CWidgetIdsStandart* createWidget()
    {
        CREATEWINDOWCOMPONENT record = frame.Record();
        module->ReceiveMessageWrap(&module->component(), FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0);
        return module->component().widgets().empty()
            ? nullptr
            : dynamic_cast<CWidgetIdsStandart*>(module->component().widgets().back());
    }

private slots:
    void initTestCase() { sockets.setUp(); }
    void init()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        dealingTimings().keepAliveMs = 60000;
        dealer = std::make_unique<CFakeDealer>();
        // The dealer must listen before its ports are copied into the config below.
        QVERIFY(dealer->Listen());
        dealer->UseGameModeLogin();
        config = std::make_unique<TransportConfig>();
        // Zeroing leaves every server slot except the first of each list empty.
        std::memset(config.get(), 0, sizeof(TransportConfig));
        std::strcpy(config->productDealer[0].host, "127.0.0.1");
        config->productDealer[0].port = dealer->Port(RoleDealer);
        std::strcpy(config->productData[0].host, "127.0.0.1");
        config->productData[0].port = dealer->Port(RoleData);
        splashes.clear();
        // Reports are copied into a list, so a test can check a splash that is already gone. The
        // hook captures this, hence its removal in cleanup().
        dealing::setSplashHook([this](const dealing::SplashReport& report) { splashes << report; });
        coreStatus = 0;
        competitionStatus = 0;
        serverOffered = true;
    }
    void cleanup()
    {
        dealing::setSplashHook(nullptr);
        // passwordSetting never calls start(), so there may be no module. Otherwise it is stopped
        // while core and dealer still exist, and destroyed before the core it is attached to.
        if (module)
            module->ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        module.reset();
        core.reset();
        dealer.reset();
        env.reset();
        // The loaded password outlives the module, so without this the "q" of one test would carry
        // over into the next.
        dealing::ResetGameModePassword();
    }

    // The switch the core accepts: splash, stop, 3188, the new login to the
    // game ports as "GameMode", the statistics job; then the way back.
    void gameModeOnAndOff()
    {
        start();
        QVERIFY(module->canStartGM());
        {
            // The inner block closes the file, which flushes its text before the loader reads it.
            QFile cfg(QDir::homePath() + "/transport.cfg");
            QVERIFY(cfg.open(QIODevice::WriteOnly));
            cfg.write("[Dealing]\nGameModePassword=q\n");
        }
        // "q" differs from the fallback "g", so finding it in the login frames shows that the
        // setting was used.
        QCOMPARE(dealing::LoadGameModePassword(QDir::homePath() + "/transport.cfg"), QByteArray("q"));
        CWidgetIdsStandart* widget = createWidget();
        QVERIFY(widget);
        CIdsObject* session = widget->session();
        module->InitGameMode(session);
        QCOMPARE(core->Count(CORE_INIT_GAME_MODE), 1);
        QCOMPARE(splashes.size(), 1);
        QCOMPARE(splashes.at(0).message, QStringLiteral("Switching to GAME MODE. Please, wait..."));
        QCOMPARE(splashes.at(0).alignment, int(Qt::AlignBottom | Qt::AlignHCenter));
        QCOMPARE(splashes.at(0).color, QColor(Qt::black));
        QVERIFY(!splashes.at(0).picture.isNull());
        QVERIFY(!splashVisible());
        QCOMPARE(module->mode(), 1);
        QCOMPARE(session->gameModeSwitch, 1);
        QVERIFY(widget->gameSession());
        // Exactly one statistics job exists, whether it still waits (1 + 0) or already runs (0 +
        // 1).
        QCOMPARE(widget->gameSession()->queued() + widget->gameSession()->current().busy, 1);
        // The login needs the event loop, so the state is polled for up to ten seconds. The checks
        // before this line hold as soon as InitGameMode returns.
        QTRY_COMPARE_WITH_TIMEOUT(session->GetStateIds(), 2, 10000);
        QCOMPARE(session->login(), QStringLiteral("GameMode"));
        for (const Frame& f : dealer->Frames())
            if (f.type == 141 || f.type == 164) {
                QCOMPARE(LoginOf(f.body), QStringLiteral("GameMode"));
                QCOMPARE(passwordOf(f.body), QByteArray("q"));
            }
        module->ExitGameMode();
        // Once from the module, once more from the flagged session's stop.
        QCOMPARE(core->Count(CORE_SWITCH_GAME_OFF), 2);
        QCOMPARE(module->mode(), 0);
        QCOMPARE(session->gameModeSwitch, 0);
        QCOMPARE(session->GetStateIds(), 0);
    }

    // The core refuses: no flag, no mode, the splash gone.
    void coreRefusesGameMode()
    {
        start();
        coreStatus = 1;
        CWidgetIdsStandart* widget = createWidget();
        module->InitGameMode(widget->session());
        QCOMPARE(core->Count(CORE_INIT_GAME_MODE), 1);
        // The splash is reported even on a refusal, because it goes up before the core is asked.
        QCOMPARE(splashes.size(), 1);
        QVERIFY(!splashVisible());
        QCOMPARE(widget->session()->gameModeSwitch, 0);
        QCOMPARE(module->mode(), 0);
        QVERIFY(!widget->gameSession());
    }

    // No game-mode server was offered: the switch says so in its page, and
    // the trader's session goes on untouched.
    void noServerIsSaid()
    {
        // Set before start(), so that no lookup, not even one made during start-up, finds the
        // replay server.
        serverOffered = false;
        start();
        CWidgetIdsStandart* widget = createWidget();
        QVERIFY(widget);
        const int stateBefore = widget->session()->GetStateIds();
        // The runner has to exist before the switch, since the page is shown and closed inside
        // that call.
        CNestedModalRunner runner;
        module->InitGameMode(widget->session());
        QCOMPARE(runner.shown.size(), 1);
        QCOMPARE(runner.timedOut, 0);
        QCOMPARE(core->Count(CORE_INIT_GAME_MODE), 0);
        QVERIFY(splashes.isEmpty());
        QCOMPARE(widget->session()->gameModeSwitch, 0);
        QCOMPARE(widget->session()->GetStateIds(), stateBefore);
    }

    // A session already switching: nothing, not even the splash.
    void alreadySwitching()
    {
        start();
        CWidgetIdsStandart* widget = createWidget();
        // Only the session's flag is set and the module's mode is still 0, so it is the flag that
        // stops the switch. The null session on the second call must likewise cause no request.
        widget->session()->gameModeSwitch = 1;
        module->InitGameMode(widget->session());
        module->InitGameMode(nullptr);
        QCOMPARE(core->Count(CORE_INIT_GAME_MODE), 0);
        QVERIFY(splashes.isEmpty());
    }

    void leavingAMode_data()
    {
        QTest::addColumn<int>("competition");
        QTest::addColumn<int>("gameOff");
        QTest::addColumn<int>("competitionOff");
        QTest::newRow("normal mode: nothing") << 0 << 0 << 0;
        QTest::newRow("competition mode") << 1 << 0 << 1;
    }
    void leavingAMode()
    {
        QFETCH(int, competition);
        QFETCH(int, gameOff);
        QFETCH(int, competitionOff);
        start();
        CWidgetIdsStandart* widget = createWidget();
        // competitionStatus is 0 here, so the core accepts and the module has a mode to leave. In
        // the other row nothing was entered, and no request may go out.
        if (competition)
            module->InitCompetitionMode(widget->session());
        module->ExitGameMode();
        QCOMPARE(core->Count(CORE_SWITCH_GAME_OFF), gameOff);
        QCOMPARE(core->Count(CORE_SWITCH_COMPETITION_OFF), competitionOff);
        QCOMPARE(module->mode(), 0);
    }

    // A competition login asks once; a second session does not ask again;
    // the core's status 1 leaves the mode 0.
    void competitionLogin_data()
    {
        QTest::addColumn<QByteArray>("login");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("mode");
        // Two sessions run per row. Once accepted, the mode is 2 and the second session does not
        // ask: one request. After a refusal the mode stays 0, so the second asks again: two
        // requests. The "demo" login never asks.
        QTest::newRow("competition login") << QByteArray("wk5701") << 0 << 1 << 2;
        QTest::newRow("refused by the core") << QByteArray("wk5701") << 1 << 2 << 0;
        QTest::newRow("another login") << QByteArray("demo") << 0 << 0 << 0;
    }
    void competitionLogin()
    {
        QFETCH(QByteArray, login);
        QFETCH(int, status);
        QFETCH(int, requests);
        QFETCH(int, mode);
        start();
        competitionStatus = status;
        for (int i = 0; i < 2; ++i) {
            CWidgetIdsStandart* widget = createWidget();
            // The login name has to be set first, because the competition check depends on it.
            widget->session()->authorization(login.constData(), "pw", tioDealing);
            widget->session()->CheckUserForCompetition();
        }
        QCOMPARE(core->Count(CORE_INIT_COMPETITION_MODE), requests);
        QCOMPARE(module->mode(), mode);
    }

    // The password setting: one printable character without a blank.
    void passwordSetting_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("password");
        QTest::newRow("no file") << QByteArray() << QByteArray("g");
        QTest::newRow("no key") << QByteArray("[Dealing]\nScramblerKey=x\n") << QByteArray("g");
        QTest::newRow("one character") << QByteArray("[Dealing]\nGameModePassword=q\n") << QByteArray("q");
        // A value that is too long is rejected whole and the fallback "g" is used; it is not cut
        // to its first character.
        QTest::newRow("two characters") << QByteArray("[Dealing]\nGameModePassword=qq\n") << QByteArray("g");
        // The login text is split at blanks, so a blank as password would shift the fields behind
        // it.
        QTest::newRow("a blank") << QByteArray("[Dealing]\nGameModePassword= \n") << QByteArray("g");
    }
    void passwordSetting()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, password);
        QString path;
        if (!file.isEmpty()) {
            path = QDir::homePath() + "/transport.cfg";
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file);
        }
        QCOMPARE(dealing::LoadGameModePassword(path), password);
        // The returned value and the remembered one are checked separately, so a fallback must
        // also replace what is remembered.
        QCOMPARE(dealing::GameModePassword(), password);
    }
};

QTEST_MAIN(TestGameMode)
#include "tst_dealinggamemode.moc"
