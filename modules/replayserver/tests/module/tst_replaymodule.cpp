// The replay server plug-in through the real core: game mode switched on
// with a fixture data file, both servers on the gm.cfg ports, the replay
// reaching a scripted client, game mode off and on again.
#include "modkit/testing/freeport.h"
#include "core/app/core.h"
#include "core/testing/fixturehost.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/transportconfig.h"
#include "modkit/settings/brokenfile.h"
#include "modules/replayserver/gamemodefile.h"
#include "modules/replayserver/replayservermodule.h"

#include "scriptedlineclient.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileProcess;

namespace {

bool portIsFree(quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), port);
}

const int kSteps = 400;

// Step i holds one EUR candle whose prices follow from i, and the first two
// steps a headline each.
double price(int step, int which)
{
    return 1.1 + step * 0.01 + which * 0.001;
}

} // namespace

class TestReplayModule : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CCore> m_core;
    quint16 m_rtPort = 0;
    quint16 m_newsPort = 0;
    // What the last box answered by a test said.
    QString m_told;

    QString etc() const { return m_dir->path() + "/root/share/apps/quarneforex/etc"; }

    void writeData()
    {
        HeaderList heads;
        heads.news = {NewsHead{"eng"}};
        heads.instruments = {RtHead{"EUR", "FX", "EUR/USD", "M", 4}, RtHead{"JPY", "FX", "USD/JPY", "M", 2}};
        std::vector<TimeObject> steps(kSteps);
        for (int i = 0; i < kSteps; ++i) {
            RtBody candle;
            candle.name = "EUR";
            candle.candle =
                fxtrCandle{i, float(price(i, 0)), float(price(i, 1)), float(price(i, 2)), float(price(i, 3)), 1};
            steps[size_t(i)].candles.push_back(candle);
        }
        steps[0].news.push_back(NewsBody{"First headline", "body", "eng", 0, false, false});
        steps[1].news.push_back(NewsBody{"Second headline", "", "eng", 0, true, false});
        QDir().mkpath(etc() + "/gm");
        QVERIFY(GameMode::Write(etc() + "/gm/GMData.vgm", 3, MainHeader(), heads, steps));
        QFile cfg(etc() + "/gm.cfg");
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        cfg.write(QString("\r\n[GMFile]\r\nFileName=GMData.vgm\r\n\r\n[Address FxV1]\r\nPort RT First=%1\r\n"
                          "Port HT First=%1\r\n\r\n[News Server]\r\nPort=%2\r\n")
                      .arg(m_rtPort)
                      .arg(m_newsPort)
                      .toLatin1());
    }

    int send(int message, void* wparam)
    {
        return m_core->SendMessage(m_core.get(), message, reinterpret_cast<FX_WPARAM>(wparam), 0);
    }

    bool enterGameMode()
    {
        int32_t status = 1;
        return send(CORE_INIT_GAME_MODE, &status) == 0 && status == 0;
    }

    // The prices one streaming client receives, in order.
    QList<double> streamedPrices(ScriptedLineClient& client, int count)
    {
        QList<double> prices;
        while (prices.size() < count) {
            const QList<QByteArray> line = client.line().split(' ');
            if (line.size() != 5 || line[0] != "EUR")
                return prices;
            prices << line[4].toDouble();
        }
        return prices;
    }

private slots:
    void initTestCase()
    {
        // one replay cycle every 30 ms instead of every second
        qputenv("FX_GM_REPLAY_CYCLE_MS", "30");
    }

    void init()
    {
        m_dir.reset(new QTemporaryDir());
        QVERIFY(m_dir->isValid());
        qputenv("HOME", (m_dir->path() + "/home").toLocal8Bit());
        QDir().mkpath(m_dir->path() + "/home");
        QDir().mkpath(m_dir->path() + "/work/temp");
        QDir::setCurrent(m_dir->path() + "/work");
        m_rtPort = fxtest::unusedLoopbackPort();
        m_newsPort = fxtest::unusedLoopbackPort();
        writeData();
        m_core.reset(new CCore());
        m_core->SetPaths(m_dir->path() + "/root", m_dir->path() + "/home");
        QCOMPARE(m_core->LoadModule(FX_REPLAY_MODULE, nullptr), 0);
        m_core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        m_core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
        m_core->BroadcastMessage(CORE_START_MODULE, 0, 0);
    }

    void cleanup()
    {
        if (m_core)
            m_core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        m_core.reset();
        m_dir.reset();
    }

    void quoteServerThroughTheCore()
    {
        QVERIFY(enterGameMode());
        ScriptedLineClient client;
        QVERIFY(client.connectTo(m_rtPort));
        QCOMPARE(client.line(), QByteArray("OK Forex game RT server v0.0.1"));
        QCOMPARE(client.ask("USER demo quillset"), QByteArray("OK"));
        client.send("LIST");
        client.sendRaw("OPT\r\nprotocol-version=0.6\r\n.\r\n");
        QList<QByteArray> list = client.block();
        std::sort(list.begin(), list.end());
        QCOMPARE(list, (QList<QByteArray>{"EUR M FX EUR/USD 4", "JPY M FX USD/JPY 2"}));
        QCOMPARE(client.line(), QByteArray("OK"));
        QCOMPARE(client.ask("HELO"), QByteArray("OK"));
        QCOMPARE(client.ask("STOP"), QByteArray("BAD You have not started"));
        client.sendRaw("REQU\r\nEUR M\r\nJPY M\r\n.\r\n");
        QCOMPARE(client.line(), QByteArray("OK"));
        client.send("ELST");
        const QList<QByteArray> elst = client.block();
        QCOMPARE(elst.size(), 2);
        QCOMPARE(elst[0].split(' ').size(), 14);
        client.send("LAST");
        QCOMPARE(client.block().size(), 2);
        client.sendRaw("HIST\r\nEUR M 0 1\r\n.\r\n");
        QCOMPARE(client.block(), QList<QByteArray>());
        QCOMPARE(client.ask("STAR"), QByteArray("OK"));

        // open, high, low, close of each step, one per cycle, in file order
        const QList<double> prices = streamedPrices(client, 10);
        QCOMPARE(prices.size(), 10);
        QList<double> expected;
        for (int i = 0; i < kSteps; ++i)
            for (int which = 0; which < 4; ++which)
                expected << double(float(price(i, which)));
        int at = -1;
        for (int i = 0; i < expected.size() && at < 0; ++i)
            if (qAbs(expected[i] - prices[0]) < 1e-6)
                at = i;
        QVERIFY(at >= 0);
        for (int i = 0; i < prices.size(); ++i)
            QVERIFY2(qAbs(prices[i] - expected[at + i]) < 1e-6, qPrintable(QString::number(i)));

        // game mode off: both ports are free at once
        QCOMPARE(send(CORE_SWITCH_GAME_OFF, nullptr), 0);
        QVERIFY(client.waitClosedByPeer());
        QVERIFY(portIsFree(m_rtPort));
        QVERIFY(portIsFree(m_newsPort));

        // and on again: the replay begins at the first step
        QVERIFY(enterGameMode());
        ScriptedLineClient again;
        QVERIFY(again.connectTo(m_rtPort));
        QCOMPARE(again.line(), QByteArray("OK Forex game RT server v0.0.1"));
        QCOMPARE(again.ask("USER demo quillset"), QByteArray("OK"));
        again.send("LIST");
        QCOMPARE(again.block().size(), 2);
        again.sendRaw("REQU\r\nEUR M\r\n.\r\n");
        QCOMPARE(again.line(), QByteArray("OK"));
        QCOMPARE(again.ask("STAR"), QByteArray("OK"));
        const QList<double> restarted = streamedPrices(again, 2);
        QCOMPARE(restarted.size(), 2);
        QVERIFY(restarted[0] < price(40, 0));
    }

    // A client that connects the moment the quote port opens (the quote
    // transport, told of game mode in the same breath) is given every
    // instrument: they exist before the port does. A file of many steps
    // keeps the reading long enough to show the difference.
    void clientAtTheFirstMomentIsGivenEveryInstrument()
    {
        {
            HeaderList heads;
            heads.instruments = {RtHead{"EUR", "FX", "EUR/USD", "M", 4}, RtHead{"JPY", "FX", "USD/JPY", "M", 2}};
            std::vector<TimeObject> steps(100000);
            for (int i = 0; i < int(steps.size()); ++i) {
                RtBody candle;
                candle.name = i % 2 ? "EUR" : "JPY";
                candle.candle = fxtrCandle{i, 1.5f, 1.6f, 1.4f, 1.5f, 1};
                steps[size_t(i)].candles.push_back(candle);
            }
            QVERIFY(GameMode::Write(etc() + "/gm/GMData.vgm", 3, MainHeader(), heads, steps));
        }
        std::atomic<bool> stop{false};
        std::atomic<bool> done{false};
        QByteArray answer; // the watcher's until it is done
        std::thread watcher([&] {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(m_rtPort);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            while (!stop.load() && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            }
            const char ask[] = "USER demo quillset\r\nLIST\r\n";
            if (stop.load() || ::send(fd, ask, sizeof(ask) - 1, MSG_NOSIGNAL) != ssize_t(sizeof(ask) - 1)) {
                ::close(fd);
                done = true;
                return;
            }
            // The greeting, the login's answer, then the list up to its end.
            char buffer[4096];
            while (!answer.contains("\r\n.\r\n")) {
                const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
                if (got <= 0)
                    break;
                answer.append(buffer, int(got));
            }
            ::close(fd);
            done = true;
        });
        const bool entered = enterGameMode();
        const bool answered = QTest::qWaitFor([&] { return done.load(); }, 10000);
        stop = true;
        watcher.join();
        QVERIFY(entered);
        QVERIFY(answered);
        QVERIFY2(answer.contains("EUR M FX EUR/USD 4\r\n"), answer.constData());
        QVERIFY2(answer.contains("JPY M FX USD/JPY 2\r\n"), answer.constData());
    }

    void newsServerThroughTheCore()
    {
        QVERIFY(enterGameMode());
        ScriptedLineClient client;
        QVERIFY(client.connectTo(m_newsPort));
        QCOMPARE(client.line(), QByteArray("OK Forex game news server v0.0.1"));
        QCOMPARE(client.ask("USER demo quillset"), QByteArray("OK"));
        QCOMPARE(client.ask("OPT language default"), QByteArray("OK"));
        QCOMPARE(client.ask("OPT keepalive=120"), QByteArray("OK"));
        // both headlines come out within the first cycles
        QList<QByteArray> headlines;
        for (int attempt = 0; attempt < 200 && headlines.size() < 2; ++attempt) {
            client.send("HISN 10");
            headlines = client.block();
            if (headlines.size() < 2)
                QTest::qWait(20);
        }
        QCOMPARE(headlines.size(), 2);
        QVERIFY(headlines[0].endsWith(" 1 0 Second headline"));
        QVERIFY(headlines[1].endsWith(" 0 1 First headline"));
        client.send("GET " + headlines[1].left(10));
        QCOMPARE(client.block(), (QList<QByteArray>{headlines[1].left(10), "", "body"}));
        QCOMPARE(client.ask("HELO"), QByteArray("OK"));
        QCOMPARE(send(CORE_SWITCH_GAME_OFF, nullptr), 0);
        QVERIFY(client.waitClosedByPeer());
    }

    // The main window asks the component for its name and icon: the icon is
    // copied only into a buffer that holds it.
    void nameAndIcon_data()
    {
        QTest::addColumn<bool>("unicode");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<bool>("copied");
        QTest::newRow("8-bit, room") << false << 4096 << true;
        QTest::newRow("8-bit, too small") << false << 8 << false;
        QTest::newRow("UTF-16, room") << true << 4096 << true;
        QTest::newRow("UTF-16, too small") << true << 8 << false;
    }
    void nameAndIcon()
    {
        QFETCH(bool, unicode);
        QFETCH(int, capacity);
        QFETCH(bool, copied);
        void* component = m_core->FirstInterface("Windowcomponent", "", "GameModeServer");
        QVERIFY(component);
        QByteArray picture(capacity, '\x55');
        QString name;
        int32_t length = 0;
        if (unicode) {
            fxwcNameCompUnicode record;
            std::memset(&record, 0xAA, sizeof(record));
            record.picture = picture.data();
            record.size = capacity;
            QCOMPARE(m_core->SendMessage(component, FX_WINDOWCOMPONENT_GET_UNAME, FX_WPARAM(&record), 0), 0);
            for (int i = 0; i < 500 && record.name[i]; ++i)
                name.append(QChar(record.name[i]));
            QCOMPARE(int(record.word), 0);
            length = record.size;
        } else {
            nameComponent record;
            std::memset(&record, 0xAA, sizeof(record));
            record.picture = picture.data();
            record.size = capacity;
            QCOMPARE(m_core->SendMessage(component, FX_WINDOWCOMPONENT_GET_NAME, FX_WPARAM(&record), 0), 0);
            name = QString::fromLatin1(record.name);
            QCOMPARE(int(record.word), 0);
            length = record.size;
        }
        QCOMPARE(name, QStringLiteral("GM Server"));
        if (copied) {
            QVERIFY(length > 8 && length <= capacity);
            QImage icon;
            QVERIFY(icon.loadFromData(picture.left(length), "PNG"));
            QCOMPARE(icon.size(), QSize(16, 16));
        } else {
            QCOMPARE(length, capacity);
            QCOMPARE(picture, QByteArray(capacity, '\x55'));
        }
        QCOMPARE(m_core->SendMessage(component, FX_WINDOWCOMPONENT_GET_UNAME, 0, 0), 1);
        QCOMPARE(m_core->SendMessage(component, FX_WINDOWCOMPONENT_GET_NAME, 0, 0), 0);
        QCOMPARE(m_core->SendMessage(component, FX_WINDOWCOMPONENT_SHOW, 0, 0), 1);
    }

    // The end-of-data box as the user sees it: Escape (or closing the box)
    // neither restarts nor leaves game mode; only a button does.
    void endOfDataBoxHasNoEscape_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("restart");
        QTest::newRow("Escape, then Restart") << "Restart" << true;
        QTest::newRow("Escape, then Log off") << "Log off GameMode" << false;
    }
    void endOfDataBoxHasNoEscape()
    {
        QFETCH(QString, button);
        QFETCH(bool, restart);
        bool escapeIgnored = false;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr, 10000);
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QTest::keyClick(box, Qt::Key_Escape);
            box->close();
            QCoreApplication::processEvents();
            escapeIgnored = box->isVisible() && QApplication::activeModalWidget() == box;
            for (QAbstractButton* each : box->buttons())
                if (each->text() == button)
                    each->click();
        });
        const bool answer = gms::CReplayServerModule::boxPrompt().askRestart(
            nullptr, "Game Mode", "GameMode data file is over. Restart quotes?", "Restart", "Log off GameMode");
        QVERIFY(escapeIgnored);
        QCOMPARE(answer, restart);
    }

    void badDataFileIsRefused()
    {
        QFile damaged(etc() + "/gm/GMData.vgm");
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray("\0\0\0\3\0\0\0\0\0\0\0\0I\0\0\0\x0a\0\0\0\0\x7f\xff\xff\xff", 25));
        damaged.close();
        int32_t status = 0;
        // the refusal is shown in a box; answer it as the user would
        QTimer::singleShot(0, [] {
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() != nullptr, 10000);
            QApplication::activeModalWidget()->close();
        });
        QCOMPARE(send(CORE_INIT_GAME_MODE, &status), 1);
        QCOMPARE(status, 1);
        QVERIFY(portIsFree(m_rtPort));
    }

    // gm.cfg is the user's to edit: without one, none shipped or a damaged
    // one kept aside at an earlier start, game mode still starts, on the
    // built-in settings, at every start.
    void gameModeWithoutAGoodGmCfg_data()
    {
        QTest::addColumn<QByteArray>("gmcfg"); // empty: no file
        QTest::addColumn<int>("starts");
        QTest::newRow("no gm.cfg") << QByteArray() << 1;
        QTest::newRow("damaged gm.cfg, two starts") << QByteArray(64, '\0') << 2;
    }
    void gameModeWithoutAGoodGmCfg()
    {
        QFETCH(QByteArray, gmcfg);
        QFETCH(int, starts);
        // The plug-in looks for the files when it makes its interfaces: they
        // change before a core of its own is made.
        m_core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        m_core.reset();
        QVERIFY(QFile::remove(etc() + "/gm.cfg"));
        if (!gmcfg.isEmpty()) {
            QFile cfg(etc() + "/gm.cfg");
            QVERIFY(cfg.open(QIODevice::WriteOnly));
            cfg.write(gmcfg);
        }
        fx::SetBrokenFileNoticeHook([](const QString&, const QString&, const QString&) {});
        for (int start = 0; start < starts; ++start) {
            // The servers are not started: only the offer and the core's
            // answer are looked at, so no port of the defaults is taken.
            m_core.reset(new CCore());
            m_core->SetPaths(m_dir->path() + "/root", m_dir->path() + "/home");
            QCOMPARE(m_core->LoadModule(FX_REPLAY_MODULE, nullptr), 0);
            m_core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
            m_core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
            QVERIFY(m_core->FirstInterface("Windowcomponent", "TOLMAR", "GameModeServer"));
            int32_t status = 1;
            QCOMPARE(send(CORE_INIT_GAME_MODE, &status), 0);
            QCOMPARE(status, 0);
            m_core.reset();
        }
        fx::SetBrokenFileNoticeHook(nullptr);
    }

    // Whatever stands at the data file's name instead of a file, game mode
    // is refused with the same box as for a damaged file, never in silence.
    void dataFileThatIsNoFileIsRefusedWithTheBox_data()
    {
        QTest::addColumn<QString>("form");
        for (const char* form : {"folder", "link to a pipe", "link that leads nowhere"})
            QTest::newRow(form) << QString(form);
    }
    void dataFileThatIsNoFileIsRefusedWithTheBox()
    {
        QFETCH(QString, form);
        // The plug-in looks at the data file when it makes its interfaces:
        // the file is replaced before a core of its own is made.
        cleanup();
        m_dir.reset(new QTemporaryDir());
        QVERIFY(m_dir->isValid());
        qputenv("HOME", (m_dir->path() + "/home").toLocal8Bit());
        QDir().mkpath(m_dir->path() + "/home");
        QDir().mkpath(m_dir->path() + "/work/temp");
        QDir::setCurrent(m_dir->path() + "/work");
        writeData();
        const QString data = etc() + "/gm/GMData.vgm";
        const QString outside = m_dir->path() + "/elsewhere";
        QVERIFY(QFile::remove(data));
        if (form == "folder") {
            QVERIFY(QDir().mkpath(data + "/inside"));
        } else {
            if (form == "link to a pipe")
                QCOMPARE(::mkfifo(QFile::encodeName(outside).constData(), 0600), 0);
            QVERIFY(QFile::link(outside, data));
        }
        m_core.reset(new CCore());
        m_core->SetPaths(m_dir->path() + "/root", m_dir->path() + "/home");
        QCOMPARE(m_core->LoadModule(FX_REPLAY_MODULE, nullptr), 0);
        m_core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        m_core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
        m_core->BroadcastMessage(CORE_START_MODULE, 0, 0);

        m_told.clear();
        // The refusal is shown in a box; answer it as the user would.
        QTimer::singleShot(0, this, [this] {
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() != nullptr, 10000);
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                m_told = box->text();
            QApplication::activeModalWidget()->close();
        });
        int32_t status = 1;
        QCOMPARE(send(CORE_INIT_GAME_MODE, &status), 1);
        QCOMPARE(status, 1);
        QCOMPARE(m_told, QString("Cannot open GameMode data file"));
        QVERIFY(portIsFree(m_rtPort));
        QVERIFY(QFileInfo(data).isDir() || QFileInfo(data).isSymLink());
    }
};

QTEST_MAIN(TestReplayModule)
#include "tst_replaymodule.moc"
