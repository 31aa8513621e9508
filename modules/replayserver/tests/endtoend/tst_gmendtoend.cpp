// Game mode end to end through the real core: the replay server serves a
// data file, the real quote module (switched to game mode by the core)
// connects to its local quote server, and the quotes it delivers reach the
// game-mode dealer's instruments, whose offer then carries the replayed price.
#include "modkit/testing/freeport.h"
#include "core/app/core.h"
#include "core/testing/fixturehost.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/transportconfig.h"
#include "modules/replayserver/gamemodefile.h"

#include "dealerclient.h"

#include <QDir>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace FileProcess;
using namespace dealertest;

namespace {
// The quote-peers fixture's control message: answer MWI_GET_STATE_CONNECT with online.
const int kQuotePeersSetOnline = 9940;
// Equals the modulus in jpy(), so the file runs through the price range once and no two steps
// share a price.
const int kSteps = 2000;

// USD/JPY of step i: 81.00 to 100.99, two decimals.
float jpy(int step)
{
    // Step 150 gives 82.50 and step 1999 gives 100.99; step 2000 would start again at 81.00.
    return 81.0f + float(step % 2000) / 100.0f;
}
} // namespace

// Each test gets its own directory, ports and core: init() builds them in order of dependence,
// cleanup() takes them down in reverse.
class TestGameModeEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CCore> m_core;
    // The ports are 0 until init() picks them; writeData() then puts them into gm.cfg, which is
    // how the test and the modules agree on them.
    quint16 m_rtPort = 0;
    quint16 m_newsPort = 0;
    quint16 m_dealerPort = 0;
    quint16 m_dataPort = 0;

    QString etc() const { return m_dir->path() + "/root/share/apps/quarneforex/etc"; }

    // Needs m_dir and all four ports set, and has to run before the core is made.
    void writeData()
    {
        HeaderList heads;
        heads.news = {NewsHead{"eng"}};
        // EUR/USD is declared but gets no candle below, so every price in the file is a USD/JPY
        // one.
        heads.instruments = {RtHead{"JPY", "FX", "USD/JPY", "M", 2}, RtHead{"EUR", "FX", "EUR/USD", "M", 4}};
        std::vector<TimeObject> steps(kSteps);
        for (int i = 0; i < kSteps; ++i) {
            RtBody candle;
            candle.name = "JPY";
            const float price = jpy(i);
            // Open, high, low and close are equal, so a step stands for one price whichever of the
            // four is replayed.
            candle.candle = fxtrCandle{i, price, price, price, price, 1};
            steps[size_t(i)].candles.push_back(candle);
        }
        QDir().mkpath(etc() + "/gm");
        QVERIFY(GameMode::Write(etc() + "/gm/GMData.vgm", 3, MainHeader(), heads, steps));
        QFile cfg(etc() + "/gm.cfg");
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        // Each arg() call fills every place with the lowest number left, so the first one sets all
        // four RT and HT ports to m_rtPort.
        cfg.write(QString("\r\n[GMFile]\r\nFileName=GMData.vgm\r\n\r\n[Address FxV1]\r\nPort RT First=%1\r\n"
                          "Port RT Second=%1\r\nPort HT First=%1\r\nPort HT Second=%1\r\n\r\n[News Server]\r\n"
                          "Port=%2\r\n\r\n[QFReal]\r\nPortDealer=%3\r\nPortData=%4\r\n")
                      .arg(m_rtPort)
                      .arg(m_newsPort)
                      .arg(m_dealerPort)
                      .arg(m_dataPort)
                      .toLatin1());
    }

private slots:
    // The environment is set before init() makes the first core, so the modules find the short
    // cycle from the start.
    void initTestCase() { qputenv("FX_GM_REPLAY_CYCLE_MS", "20"); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // HOME and the current directory move into the temporary tree, so files written relative
        // to either stay out of the user's own.
        qputenv("HOME", (m_dir->path() + "/home").toLocal8Bit());
        QDir().mkpath(m_dir->path() + "/home");
        QDir().mkpath(m_dir->path() + "/work/temp");
        QDir::setCurrent(m_dir->path() + "/work");
        m_rtPort = fxtest::unusedLoopbackPort();
        m_newsPort = fxtest::unusedLoopbackPort();
        m_dealerPort = fxtest::unusedLoopbackPort();
        m_dataPort = fxtest::unusedLoopbackPort();
        writeData();
        m_core = std::make_unique<CCore>();
        m_core->SetPaths(m_dir->path() + "/root", m_dir->path() + "/home");
        QCOMPARE(m_core->LoadModule(fixturePath("fxfix_quotepeers"), nullptr), 0);
        QCOMPARE(m_core->LoadModule(FX_QUOTE_MODULE, nullptr), 0);
        QCOMPARE(m_core->LoadModule(FX_REPLAY_MODULE, nullptr), 0);
        QCOMPARE(m_core->LoadModule(FX_DEALER_MODULE, nullptr), 0);
        m_core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        m_core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
        void* peers = m_core->FirstInterface("MAINWINDOW", "TOLMAR", "");
        QVERIFY(peers);
        // This has to come after CORE_CREATE_INTERFACE, which makes the window looked up above,
        // and before CORE_START_MODULE, so the fixture already answers online when the modules
        // start.
        m_core->SendMessage(peers, kQuotePeersSetOnline, 1, 0);
        m_core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        m_core->BroadcastMessage(CORE_MAINWINDOW_ISLOADING, 0, 0);
    }

    void cleanup()
    {
        // m_core is still null if init() returned at its first check.
        if (m_core)
            m_core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        // The core goes before the directory that holds its files.
        m_core.reset();
        m_dir.reset();
    }

    void replayedQuotesReachTheDealer()
    {
        // Starts at 1 so that the 0 checked below must have been written by the handler.
        int32_t status = 1;
        QCOMPARE(m_core->SendMessage(m_core.get(), CORE_INIT_GAME_MODE, FX_WPARAM(&status), 0), 0);
        QCOMPARE(status, 0);

        Client dealer;
        QVERIFY(dealer.connectTo(m_dealerPort));
        dealer.login(164);
        QVERIFY(dealer.waitFrames(7));
        // Ask for a USD/JPY price until the replay has reached the dealer
        // through the quote module; the offer then carries a replayed price.
        wire::RequestNlfQuarne request;
        request.instrumentId = 3;
        const QByteArray ask = bodyOf(request);
        // Counts frames, not requests: the 7 more that each further login is expected to bring.
        int asked = 0;
        const bool offered = QTest::qWaitFor(
            [&] {
                for (const Frame& frame : dealer.frames())
                    if (frame.type == 151)
                        return true;
                // The login sent after each request paces the polling: the first round goes out at
                // 7 frames, the next at 14, even if a request brought no offer.
                if (dealer.frames().size() >= 7 + asked) {
                    dealer.send(146, ask);
                    dealer.login(164);
                    asked += 7;
                }
                return false;
            },
            60000);
        QVERIFY(offered);
        Frame offer;
        // There is no break, so the last offer received is the one checked.
        for (const Frame& frame : dealer.frames())
            if (frame.type == 151)
                offer = frame;
        dealproto::ByteReader in(reinterpret_cast<const unsigned char*>(offer.body.constData()), offer.body.size());
        wire::Price price;
        // The price is read in points: a replayed 82.50 arrives as 8250.
        price.read(in);
        QCOMPARE(int(price.instrumentId), 3);
        // a price of the file: 8100 to 10099 points
        QVERIFY2(price.price >= 8100 && price.price <= 10099, qPrintable(QString::number(price.price)));

        // Leaving game mode must also end the dealer's connection, which the client then sees as
        // closed.
        QCOMPARE(m_core->SendMessage(m_core.get(), CORE_SWITCH_GAME_OFF, 0, 0), 0);
        QVERIFY(dealer.waitClosed());
    }
};

QTEST_MAIN(TestGameModeEndToEnd)
#include "tst_gmendtoend.moc"
