// Game mode and competition mode through the real core: the server sets read
// from gm.cfg and transport.cfg, the data-file test and the mode events.
#include "core/app/core.h"
#include "modkit/records/coremessages.h"
#include "core/tests/host/host/fixtures/fixtureapi.h"
#include "core/testing/fixturehost.h"
#include "modkit/records/transportconfig.h"
#include "modkit/text/unicodestring.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "modkit/testing/fxtestfiles.h"

#include <cstring>
#include <memory>

namespace {
// One event as the recorder saw it, held by value so that it can be examined after the core's call
// has returned.
struct Delivery
{
    int code;
    TransportConfig config;
};
// Kept outside the test class because the hook is a plain function with no test object to reach;
// start() empties it.
QList<Delivery> g_deliveries;

// Runs inside the recorder fixture for the messages it passes on, and keeps only delivered events.
// The payload is read as a TransportConfig whatever the code is, so events with another payload
// must not be subscribed for this recorder.
void onMessage(const char*, void*, int message, FX_WPARAM wparam, FX_LPARAM)
{
    if (message != CORE_RECIVE_EVENT)
        return;
    const FXEvent* event = reinterpret_cast<const FXEvent*>(wparam);
    Delivery delivery;
    delivery.code = event->code;
    std::memcpy(&delivery.config, event->payload, sizeof(TransportConfig)); // receivers copy what they keep
    g_deliveries << delivery;
}

} // namespace

// Each test and data row runs on its own folder and its own core: init makes the empty tree, the
// test writes the cfg files it needs, start() brings up the core with the fixtures, and messages
// sent straight to the core are then judged by return value, record contents and recorded events.
class TestGameMode : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;
    std::unique_ptr<CCore> m_core;
    QString m_etc;
    // Reads the stub server's counter; null when the test runs without that server.
    int (*m_gameTests)() = nullptr;

    // Starts a core over the current folder, hooks the recorder and subscribes it to both mode
    // events. Settings files are written before this call.
    void start(bool withServer)
    {
        m_core.reset(new CCore());
        m_core->SetPaths(m_dir->path() + "/root", m_dir->path() + "/home");
        if (withServer) {
            QVERIFY(startFixtures(*m_core, {"fxfix_recorder", "fxfix_gmserver"}));
            // Destroying the temporary QLibrary does not unload the library, so the address stays
            // usable. The counter lives in the library and is not reset by a new core, so tests
            // compare it before and after.
            m_gameTests = reinterpret_cast<int (*)()>(QLibrary(fixturePath("fxfix_gmserver")).resolve("FixtureGameTests"));
        } else {
            QVERIFY(startFixtures(*m_core, {"fxfix_recorder"}));
        }
        QLibrary recorder(fixturePath("fxfix_recorder"));
        reinterpret_cast<void (*)(FixtureHook)>(recorder.resolve("FixtureSetHook"))(&onMessage);

        // the recorder subscribes an interface of its own to both mode events
        static int object = 0;
        // The object is static because its address serves as the interface pointer and must stay
        // valid after start() returns.
        coreNameInterface record;
        std::memset(&record, 0, sizeof(record));
        std::strcpy(record.type, "CANDLE");
        std::strcpy(record.owner, "TOLMAR");
        std::strcpy(record.name, "quotes");
        // Module 0 is taken as the owner, so the recorder has to stay first in both fixture lists
        // above.
        record.word = reinterpret_cast<intptr_t>(m_core->Modules().getItemOne(0));
        record.pointer = &object;
        m_core->HandleMessage(CORE_REGISTER_INTERFACE, reinterpret_cast<FX_WPARAM>(&record), 0);
        QVERIFY(record.pointer);
        for (const char* name : {"Tolmar Game Mode", "Tolmar Competition Mode"}) {
            coreSubscribeEvent subscription;
            std::memset(&subscription, 0, sizeof(subscription));
            std::strcpy(subscription.name, name);
            // The pointer is read back from the record after registration and serves as the
            // subscription's handle.
            subscription.handle = record.pointer;
            subscription.object = &object;
            subscription.mask = -1;
            m_core->HandleMessage(CORE_SUBSCRIBE_EVENT, reinterpret_cast<FX_WPARAM>(&subscription), 0);
        }
        // Drops whatever earlier tests or the start itself delivered, so tests can count events
        // from zero.
        g_deliveries.clear();
    }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir();
        QVERIFY(m_dir->isValid());
        m_etc = m_dir->path() + "/root/share/apps/quarneforex/etc";
        QDir().mkpath(m_etc);
        QDir().mkpath(m_dir->path() + "/home");
    }

    // The core goes first, while its folders still exist; only then is the temporary tree deleted.
    void cleanup()
    {
        m_core.reset();
        delete m_dir;
        m_dir = nullptr;
        m_gameTests = nullptr;
    }

    // "result" is what the message returns, and "status" is what the core writes into the caller's
    // word. The last row expects no test at all: a name that climbs out of the gm folder is
    // refused before the server is asked.
    void enterGameMode_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QByteArray>("gmcfg");
        QTest::addColumn<bool>("dataFile");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("tests"); // data-file tests the server was asked
        // Only two keys are set, so the other ports checked later must come from the defaults.
        const QByteArray gm = "\r\n[Address FxV1]\r\nPort RT First=3020\r\nAddress RT First=127.0.0.2\r\n";
        QTest::newRow("valid data file") << true << gm << true << 0 << 0 << 1;
        QTest::newRow("no gm.cfg: defaults") << true << QByteArray() << true << 0 << 0 << 1;
        QTest::newRow("no replay server") << false << gm << true << 1 << 1 << 0;
        QTest::newRow("data file missing") << true << gm << false << 1 << 1 << 1;
        QTest::newRow("file name leaving the gm folder")
            << true << QByteArray(gm + "\r\n[GMFile]\r\nFileName=../GMData.vgm\r\n") << true << 1 << 1 << 0;
    }

    void enterGameMode()
    {
        QFETCH(bool, server);
        QFETCH(QByteArray, gmcfg);
        QFETCH(bool, dataFile);
        QFETCH(int, result);
        QFETCH(int, status);
        QFETCH(int, tests);
        if (!gmcfg.isEmpty())
            writeFile(m_etc + "/gm.cfg", gmcfg);
        if (dataFile) {
            writeFile(m_etc + "/gm/GMData.vgm", QByteArray("\0\0\0\3", 4));
            // The second copy sits one level up, exactly where "../GMData.vgm" points. That row
            // therefore fails because of the path and not because the file is absent.
            writeFile(m_etc + "/GMData.vgm", QByteArray("\0\0\0\3", 4));
        }
        start(server);
        const int testsBefore = m_gameTests ? m_gameTests() : 0;
        // 77 is neither of the expected values 0 and 1, so a word the core left untouched is
        // noticed.
        int32_t word = 77;
        QCOMPARE(m_core->HandleMessage(CORE_INIT_GAME_MODE, reinterpret_cast<FX_WPARAM>(&word), 0), result);
        QCOMPARE(int(word), status);
        if (m_gameTests)
            QCOMPARE(m_gameTests() - testsBefore, tests);
        // The mode event goes out only on success; a refused switch must stay silent.
        QCOMPARE(g_deliveries.size(), result == 0 ? 1 : 0);
        if (result == 0) {
            const TransportConfig& config = g_deliveries[0].config;
            QCOMPARE(g_deliveries[0].code, int(GAME_MODE_ON));
            QCOMPARE(fromUnicodeField(config.gameModeFile, 1030), m_etc + "/gm/GMData.vgm");
            // With gm.cfg the port is 3020 as written there, and without it the default 2020.
            QCOMPARE(config.portRtFirst, gmcfg.isEmpty() ? 2020 : 3020);
            QCOMPARE(QByteArray(config.addressRtFirst),
                     gmcfg.isEmpty() ? QByteArray("127.0.0.1") : QByteArray("127.0.0.2"));
            QCOMPARE(config.portHtFirst, 2022);
            QCOMPARE(config.news[0].port, 2000);
            QCOMPARE(config.portTicker, 2030);
        }
        // reading the game-mode set never writes gm.cfg
        QCOMPARE(QFile::exists(m_etc + "/gm.cfg"), !gmcfg.isEmpty());
    }

    // Without a word to write the status into, the request is refused with 1 even though the
    // server is present.
    void nullStatusWord()
    {
        start(true);
        QCOMPARE(m_core->HandleMessage(CORE_INIT_GAME_MODE, 0, 0), 1);
    }

    void competitionCreatesMissingKeys()
    {
        writeFile(
            m_etc + "/transport.cfg",
            "\r\n[Address FxV1]\r\nPort RT First=1111\r\n\r\n[News Server]\r\nPort=2000\r\nSecondary Port=2100\r\n");
        start(true);
        TransportConfig config;
        // Filling the record with 0x33 bytes makes untouched fields visible: the zero expected in
        // productDealer[1].port can only be there if the core overwrote it.
        std::memset(&config, 0x33, sizeof(config));
        QCOMPARE(m_core->HandleMessage(CORE_INIT_COMPETITION_MODE, reinterpret_cast<FX_WPARAM>(&config), 0), 0);
        QCOMPARE(config.portRtFirst, 2020); // the competition section, not the real one
        QCOMPARE(config.portRtSecond, 2020);
        QCOMPARE(config.portHtFirst, 2022);
        QCOMPARE(config.portHtSecond, 2022);
        QCOMPARE(config.news[0].port, 2000);
        // 2100 is the secondary port written in the file above, so the news servers come from
        // their own section and not from the competition one.
        QCOMPARE(config.news[1].port, 2100);
        QCOMPARE(config.productDealer[1].port, 0); // never filled
        QCOMPARE(g_deliveries.size(), 1);
        QCOMPARE(g_deliveries[0].code, int(COMPETITION_MODE_ON));
        // The file is read back after the switch to see that the absent competition section was
        // added with its defaults.
        QFile file(m_etc + "/transport.cfg");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("[Competition FxV1]"));
        QVERIFY(text.contains("Port RT First=2020"));
        QVERIFY(text.contains("Port HT Second=2022"));
        QVERIFY(text.contains("Port RT First=1111")); // the real set is kept
        QCOMPARE(m_core->HandleMessage(CORE_INIT_COMPETITION_MODE, 0, 0), 1);
    }

    // No mode was switched on before, yet each request returns 0 and sends its event: the core
    // does not suppress a repeated switch-off.
    void switchOffTwiceEmitsTwice()
    {
        start(true);
        QCOMPARE(m_core->HandleMessage(CORE_SWITCH_GAME_OFF, 0, 0), 0);
        QCOMPARE(m_core->HandleMessage(CORE_SWITCH_GAME_OFF, 0, 0), 0);
        QCOMPARE(m_core->HandleMessage(CORE_SWITCH_COMPETITION_OFF, 0, 0), 0);
        QCOMPARE(g_deliveries.size(), 3);
        QCOMPARE(g_deliveries[0].code, int(GAME_MODE_OFF));
        QCOMPARE(g_deliveries[1].code, int(GAME_MODE_OFF));
        QCOMPARE(g_deliveries[2].code, int(COMPETITION_MODE_OFF));
        QVERIFY(QFile::exists(m_etc + "/transport.cfg")); // created with its defaults
    }

    void productLineHosts_data()
    {
        QTest::addColumn<QByteArray>("transport");
        QTest::addColumn<bool>("equal");
        // One IP key in this section serves both the dealer and the data host; without it their
        // defaults differ.
        QTest::newRow("shared IP") << QByteArray("\r\n[QFReal]\r\nIP=10.1.1.1\r\n") << true;
        QTest::newRow("defaults differ") << QByteArray("\r\n[Other]\r\nx=1\r\n") << false;
    }

    void productLineHosts()
    {
        QFETCH(QByteArray, transport);
        QFETCH(bool, equal);
        writeFile(m_etc + "/transport.cfg", transport);
        start(true);
        // Switching off is used here only as a way to get the settings, since that event carries
        // the whole TransportConfig.
        m_core->HandleMessage(CORE_SWITCH_GAME_OFF, 0, 0);
        QCOMPARE(g_deliveries.size(), 1);
        const TransportConfig& config = g_deliveries[0].config;
        QCOMPARE(QByteArray(config.productDealer[0].host) == QByteArray(config.productData[0].host), equal);
        // The ports are the same in both rows, so the shared IP changes the hosts alone.
        QCOMPARE(config.productDealer[0].port, 1048);
        QCOMPARE(config.productData[0].port, 1049);
    }

    // The version is the first four bytes with the highest first: 0, 0, 0, 3 gives 3, and what
    // follows is ignored. Every failure gives -1. The explicit lengths are needed because a zero
    // byte would otherwise end the string.
    void dataFileVersion_data()
    {
        QTest::addColumn<bool>("gmcfg");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("pipe");
        QTest::newRow("version 3") << true << QByteArray("\0\0\0\3rest", 8) << 3 << false;
        QTest::newRow("no gm.cfg") << false << QByteArray("\0\0\0\3", 4) << -1 << false;
        QTest::newRow("no data file") << true << QByteArray() << -1 << false;
        QTest::newRow("short data file") << true << QByteArray("\0\0", 2) << -1 << false;
        // Nothing at the path is waited on: a pipe there holds no version.
        QTest::newRow("pipe at the data file") << true << QByteArray() << -1 << true;
    }

    void dataFileVersion()
    {
        QFETCH(bool, gmcfg);
        QFETCH(QByteArray, data);
        QFETCH(int, version);
        QFETCH(bool, pipe);
        if (gmcfg)
            writeFile(m_etc + "/gm.cfg", "\r\n[GMFile]\r\nFileName=GMData.vgm\r\n");
        // Empty data stands for no file at all, so nothing is written.
        if (!data.isEmpty())
            writeFile(m_etc + "/gm/GMData.vgm", data);
        if (pipe) {
            // mkfifo does not create parent folders, and no data file was written in this row to
            // bring the gm folder into being.
            QVERIFY(QDir().mkpath(m_etc + "/gm"));
            QCOMPARE(::mkfifo(QFile::encodeName(m_etc + "/gm/GMData.vgm").constData(), 0600), 0);
        }
        // The version is read without the replay server, so only the recorder is loaded.
        start(false);
        QCOMPARE(m_core->ReadGameModeDataVersion(), version);
    }
};

QTEST_MAIN(TestGameMode)
#include "tst_gamemode.moc"
