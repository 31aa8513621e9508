// The dealer plug-in through the real core, with the fixture quote provider
// and the replay-server stub: game mode on the gm.cfg ports, the eleven
// subscriptions, a live price answered with an offer, game mode off and on.
#include "modkit/testing/freeport.h"
#include "core/app/core.h"
#include "core/testing/fixturehost.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/quoterecords.h"

#include "dealerclient.h"
#include "fixtures/dealerquotes_protocol.h"

#include <QDir>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace dealertest;

namespace {
// A successful bind on the loopback address shows that no listener holds the port. The probe is a
// local, so its destructor gives the port back on return.
bool portIsFree(quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), port);
}
} // namespace

class TestDealerCore : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir, so the core is destroyed first even when the members go without
    // cleanup.
    std::unique_ptr<CCore> m_core;
    quint16 m_dealerPort = 0;
    quint16 m_dataPort = 0;

    QString etc() const { return m_dir->path() + "/root/share/apps/quarneforex/etc"; }
    int send(int message, void* wparam) { return m_core->SendMessage(m_core.get(), message, FX_WPARAM(wparam), 0); }
    // The status starts at 1, so a request that nobody answers through the variable counts as a
    // failure even if the send itself returns 0.
    bool enterGameMode()
    {
        int32_t status = 1;
        return send(CORE_INIT_GAME_MODE, &status) == 0 && status == 0;
    }
    void* quotes() { return m_core->FirstInterface(iface::Candle, "", iface::CandleObject); }
    // The provider fills the list through its address before SendMessage returns. Reading does not
    // clear the record, so later calls return the earlier entries too: 11 after game mode goes on,
    // 22 after it goes off.
    std::vector<DealerQuotesCall> calls()
    {
        std::vector<DealerQuotesCall> list;
        m_core->SendMessage(quotes(), DEALERQUOTES_CALLS, FX_WPARAM(&list), 0);
        return list;
    }
    void push(const char* name, float close)
    {
        m_core->SendMessage(quotes(), DEALERQUOTES_PUSH, FX_WPARAM(name), FX_LPARAM(&close));
    }
    // The offer for USD/JPY, empty when none comes before the answer to a second login.
    QByteArray offerForJpy()
    {
        // A fresh connection starts the frame count at zero. Seven frames answer a login, so 14
        // mark the end of the second answer when no offer comes. An offer sent ahead of that
        // answer is already among the first 14, so the wait cannot end too early to find it.
        Client dealer;
        // The failure texts are not empty, so a lost connection cannot pass for the expected
        // absence of an offer.
        if (!dealer.connectTo(m_dealerPort))
            return "no connection";
        dealer.login(164);
        if (!dealer.waitFrames(7))
            return "no login";
        wire::RequestNlfQuarne request;
        request.instrumentId = 3;
        dealer.send(146, bodyOf(request));
        dealer.login(164);
        if (!dealer.waitFrames(14))
            return "no answer";
        for (const Frame& frame : dealer.frames())
            if (frame.type == 151)
                return frame.body;
        return QByteArray();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        qputenv("HOME", (m_dir->path() + "/home").toLocal8Bit());
        QDir().mkpath(m_dir->path() + "/home");
        QDir().mkpath(m_dir->path() + "/work/temp");
        // The test looks for the log under temp in this working directory, so the change has to
        // come before the plug-in is loaded and started.
        QDir::setCurrent(m_dir->path() + "/work");
        m_dealerPort = fxtest::unusedLoopbackPort();
        m_dataPort = fxtest::unusedLoopbackPort();
        QDir().mkpath(etc() + "/gm");
        QFile data(etc() + "/gm/GMData.vgm");
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.write("stub");
        data.close();
        QFile cfg(etc() + "/gm.cfg");
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        cfg.write(QString("\r\n[GMFile]\r\nFileName=GMData.vgm\r\n\r\n[QFReal]\r\nPortDealer=%1\r\nPortData=%2\r\n")
                      .arg(m_dealerPort)
                      .arg(m_dataPort)
                      .toLatin1());
        // Closing flushes the buffered text, so gm.cfg is complete on disk before the core exists.
        cfg.close();
        m_core = std::make_unique<CCore>();
        m_core->SetPaths(m_dir->path() + "/root", m_dir->path() + "/home");
        QCOMPARE(m_core->LoadModule(fixturePath("fxfix_gmserver"), nullptr), 0);
        QCOMPARE(m_core->LoadModule(fixturePath("fxfix_dealerquotes"), nullptr), 0);
        QCOMPARE(m_core->LoadModule(FX_DEALER_MODULE, nullptr), 0);
        m_core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        // Interfaces are created before any module is told to start, and quotes() below needs the
        // provider's interface to be there.
        m_core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
        m_core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        m_core->SendMessage(quotes(), FIXTURE_RESET, 0, 0);
    }
    void cleanup()
    {
        if (m_core)
            m_core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        // The core goes before the directory that holds its working folder, configuration and log,
        // because QTemporaryDir deletes the tree when it is destroyed.
        m_core.reset();
        m_dir.reset();
    }

    void gameModeThroughTheCore()
    {
        QVERIFY(m_core->FirstInterface(iface::GameDealing, iface::OwnerTolmar, iface::GameDealingObject));
        QFile log(m_dir->path() + "/work/temp/gmDealing.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("======================= Start gmDealing module ====================="));

        QVERIFY(enterGameMode());
        std::vector<DealerQuotesCall> subscriptions = calls();
        QCOMPARE(int(subscriptions.size()), 11);
        const QStringList names{"CHF", "EUR", "GBP", "JPY",    "EURJPY", "EURCHF",
                                "CAD", "NZD", "AUD", "CHFJPY", "CADJPY"};
        for (int i = 0; i < 11; ++i) {
            QCOMPARE(subscriptions[size_t(i)].message, int(FXTR_SUBSCRIBE));
            QCOMPARE(QString::fromLatin1(subscriptions[size_t(i)].name), names[i]);
            QCOMPARE(QByteArray(subscriptions[size_t(i)].type), QByteArray("Mid"));
            QCOMPARE(subscriptions[size_t(i)].letter, 'I');
            QCOMPARE(subscriptions[size_t(i)].count, 0);
        }

        // quotes count only once the main window has loaded
        push("JPY", 81.237f);
        QCOMPARE(offerForJpy(), QByteArray());
        m_core->BroadcastMessage(CORE_MAINWINDOW_ISLOADING, 0, 0);
        // Loading the window does not revive the quote pushed before it, so JPY has to be pushed
        // again before an offer comes.
        QCOMPARE(offerForJpy(), QByteArray());
        push("JPY", 81.237f);
        // Bytes 5 and 6 hold the price in points, low byte first: 81.237 at two decimals rounds to
        // 8124, which is 0x1FBC.
        QCOMPARE(offerForJpy().mid(5, 2).toHex(' '), QByteArray("bc 1f"));

        // off: the subscriptions go, operands reversed, and the ports are free
        QCOMPARE(send(CORE_SWITCH_GAME_OFF, nullptr), 0);
        subscriptions = calls();
        QCOMPARE(int(subscriptions.size()), 22);
        for (int i = 11; i < 22; ++i) {
            QCOMPARE(subscriptions[size_t(i)].message, int(FXTR_UNSUBSCRIBE));
            QCOMPARE(QString::fromLatin1(subscriptions[size_t(i)].name), names[i - 11]);
        }
        QVERIFY(portIsFree(m_dealerPort));
        QVERIFY(portIsFree(m_dataPort));

        // and on again: served at once
        QVERIFY(enterGameMode());
        Client data;
        QVERIFY(data.connectTo(m_dataPort));
        data.login(141);
        QVERIFY(data.waitFrames(10));
        QCOMPARE(data.types(), dataSequence());
        push("JPY", 81.237f);
        QCOMPARE(offerForJpy().mid(5, 2).toHex(' '), QByteArray("bc 1f"));

        // the main window closing stops the server
        m_core->BroadcastMessage(CORE_MAINWINDOW_ISCLOSE, 0, 0);
        // The data client is still connected here, so stopping has to close live sessions as well
        // as the listeners.
        QVERIFY(data.waitClosed());
        QVERIFY(portIsFree(m_dealerPort));
    }
};

QTEST_MAIN(TestDealerCore)
#include "tst_dealercore.moc"
