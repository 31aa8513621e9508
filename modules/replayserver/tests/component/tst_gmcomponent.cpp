// The replay server's "GM Server" window component in a real core: its
// button enters game mode through the core (the local quote server then
// listens on the gm.cfg port) and leaves it again, and its label follows.
#include "core/app/core.h"
#include "core/testing/fixturehost.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/freeport.h"
#include "modules/replayserver/gamemodefile.h"

#include <QDir>
#include <QPushButton>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace FileProcess;

namespace {
// Opens a real TCP connection to the loopback address, so the answer comes from the listening
// socket and not from what the module says of itself. A refused connection gives false without
// using up the 2000 ms, which is the longest wait. The probe socket closes on return.
bool listens(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    return socket.waitForConnected(2000);
}
} // namespace

class TestGameModeComponent : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CCore> m_core;
    quint16 m_rtPort = 0;

private slots:
    // Lays out a private home, working directory and install tree before the test function runs,
    // so that gm.cfg and its data file are complete before the core loads the module.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        qputenv("HOME", (m_dir->path() + "/home").toLocal8Bit());
        QDir().mkpath(m_dir->path() + "/home");
        QDir().mkpath(m_dir->path() + "/work/temp");
        QDir::setCurrent(m_dir->path() + "/work");
        m_rtPort = fxtest::unusedLoopbackPort();
        const quint16 newsPort = fxtest::unusedLoopbackPort();
        const QString etc = m_dir->path() + "/root/share/apps/quarneforex/etc";
        QDir().mkpath(etc + "/gm");
        HeaderList heads;
        heads.news = {NewsHead{"eng"}};
        heads.instruments = {RtHead{"EUR", "FX", "EUR/USD", "M", 4}};
        std::vector<TimeObject> steps(50);
        // Fifty flat candles, from 1.3000 at i = 0 to 1.3049 at i = 49. Open, high, low and close
        // are equal, so the price changes between steps but not within one.
        for (int i = 0; i < 50; ++i) {
            RtBody candle;
            candle.name = "EUR";
            const float price = 1.3f + float(i) / 10000.0f;
            candle.candle = fxtrCandle{i, price, price, price, price, 1};
            steps[size_t(i)].candles.push_back(candle);
        }
        QVERIFY(GameMode::Write(etc + "/gm/GMData.vgm", 3, MainHeader(), heads, steps));
        QFile cfg(etc + "/gm.cfg");
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        // QString::arg replaces every occurrence of the lowest marker, so the first call puts
        // m_rtPort into the four RT and HT entries and the second puts newsPort into the News
        // Server entry.
        cfg.write(QString("\r\n[GMFile]\r\nFileName=GMData.vgm\r\n\r\n[Address FxV1]\r\nPort RT First=%1\r\n"
                          "Port RT Second=%1\r\nPort HT First=%1\r\nPort HT Second=%1\r\n\r\n[News Server]\r\n"
                          "Port=%2\r\n")
                      .arg(m_rtPort)
                      .arg(newsPort)
                      .toLatin1());
        // Closing flushes the buffered text; without it the module could find gm.cfg empty.
        cfg.close();
        m_core = std::make_unique<CCore>();
        m_core->SetPaths(m_dir->path() + "/root", m_dir->path() + "/home");
        QCOMPARE(m_core->LoadModule(FX_REPLAY_MODULE, nullptr), 0);
        m_core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        m_core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
        m_core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        m_core->BroadcastMessage(CORE_MAINWINDOW_ISLOADING, 0, 0);
    }

    void cleanup()
    {
        // A QVERIFY that fails in init returns before the core is created, so the pointer can be
        // null here.
        if (m_core)
            m_core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        // The core goes first, while the directory with its root and home still exists.
        m_core.reset();
        m_dir.reset();
    }

    void buttonSwitchesGameModeThroughTheCore()
    {
        void* component =
            m_core->FirstInterface(iface::WindowComponent, iface::OwnerTolmar, iface::GameModeServerObject);
        QVERIFY(component);
        QWidget host;
        host.resize(300, 200);
        host.show();
        CREATEWINDOWCOMPONENT record;
        // Zeroed so that fields not set below hold no stack garbage, and so that a component left
        // unfilled shows as null.
        std::memset(&record, 0, sizeof(record));
        record.parentWindow = reinterpret_cast<intptr_t>(&host);
        QCOMPARE(m_core->SendMessage(component, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0), 0);
        QWidget* widget = static_cast<QWidget*>(record.component);
        QVERIFY(widget);
        QPushButton* button = widget->findChild<QPushButton*>();
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Game Mode On"));
        // The port must be closed before the click, or the later connection would prove nothing.
        QVERIFY(!listens(m_rtPort));

        QTest::mouseClick(button, Qt::LeftButton);
        // Polls while events run, since the switch need not be finished when mouseClick returns.
        QTRY_COMPARE(button->text(), QStringLiteral("Game Mode Off"));
        QVERIFY(listens(m_rtPort));

        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(button->text(), QStringLiteral("Game Mode On"));
        // Polled as well, with a new connection for each try, because the label may change before
        // the port closes.
        QTRY_VERIFY(!listens(m_rtPort));

        // The widget goes back to its component while the core and the host window are still
        // alive.
        QCOMPARE(m_core->SendMessage(component, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(widget), 0), 0);
    }
};

QTEST_MAIN(TestGameModeComponent)
#include "tst_gmcomponent.moc"
