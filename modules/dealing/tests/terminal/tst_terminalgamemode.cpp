// Game mode and competition mode of the dealing plug-in in a whole terminal:
// the real core with its stub replay server and a holder of the game-mode
// dealer's interface; gm.cfg names a scripted dealer standing in for the
// game-mode dealer, "transport.cfg" another one standing in for the
// trader's real server ("QFReal"), which also answers the statistics.
#include "modkit/records/transportconfig.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/wire.h"
#include "modules/dealing/tests/terminal/terminalharness.h"

#include <QApplication>
#include <QImage>
#include <QLibrary>
#include <QSplashScreen>

using namespace dealingtest;
using namespace terminaltest;

namespace {
int32_t JobOf(const Frame& frame)
{
    int32_t job = -1;
    if (frame.body.size() >= 4)
        std::memcpy(&job, frame.body.constData(), 4);
    return job;
}

// A filled instant-execution confirmation.
QByteArray InstantDeal()
{
    std::vector<unsigned char> bytes;
    dealproto::ByteWriter w(bytes);
    wire::Change change;
    change.instrumentId = 1;
    change.amount = 1000000;
    change.rate = 13456;
    change.requestId = 1;
    wire::WriteChange(w, 191, change);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

bool splashVisible()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QSplashScreen*>(widget) && widget->isVisible())
            return true;
    return false;
}

// Pixels clearly darker than the splash's white picture.
int darkPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}
} // namespace

class TestTerminalGameMode : public QObject
{
    Q_OBJECT

    Terminal terminal;
    std::unique_ptr<CFakeDealer> real; // "QFReal" of transport.cfg
    std::unique_ptr<CFakeDealer> game; // gm.cfg
    std::unique_ptr<CFakeDealer> other;
    int (*modeEvents)(int) = nullptr;

    QList<Frame> framesOf(const CFakeDealer& dealer, int role, int type)
    {
        QList<Frame> out;
        for (const Frame& f : dealer.FramesOf(role))
            if (f.type == type)
                out << f;
        return out;
    }
    void* loggedInWidget(const char* login)
    {
        void* widget = terminal.CreateWidget();
        if (!widget || terminal.Login(widget, login, "secret") != 0)
            return nullptr;
        if (!QTest::qWaitFor([&] { return terminal.State(widget) == 2; }, 10000))
            return nullptr;
        return widget;
    }

private slots:
    void init()
    {
        real = std::make_unique<CFakeDealer>();
        game = std::make_unique<CFakeDealer>();
        QVERIFY(real->Listen());
        QVERIFY(game->Listen());
        ServeAsRealServer(*real);
        game->UseGameModeLogin();
        QVERIFY(terminal.Prepare());
        QVERIFY(terminal.Write("transport.cfg", ServerSection(*real) + "\r\n[Dealing]\r\nGameModePassword=q\r\n"));
        QVERIFY(terminal.Write("gm.cfg", ServerSection(*game)));
        QVERIFY(terminal.Write("gm/GMData.vgm", QByteArray("\0\0\0\3", 4)));
        QVERIFY(terminal.Start(
            {"fxfix_gmserver", "fxfix_gamedealingstub", "fxfix_dealingterminal", "fxfix_dealingsubscriber"}));
        modeEvents =
            reinterpret_cast<int (*)(int)>(QLibrary(fixturePath("fxfix_gamedealingstub")).resolve("FixtureModeEvents"));
        QVERIFY(modeEvents);
        terminal.Ask(TC_RECORD);
        QCOMPARE(terminal.last, 0);
    }
    void cleanup()
    {
        terminal.Stop();
        real.reset();
        game.reset();
        other.reset();
    }

    // Into game mode and back: the splash, the core's two events, the
    // session on the game ports as "GameMode", the statistics session on
    // the trader's server, and the next login on the trader's server again.
    void gameModeOnAndOff()
    {
        void* widget = loggedInWidget("demo5");
        QVERIFY(widget);
        QCOMPARE(terminal.Ask(TC_MODE).kind, int(TC_MODE));
        QCOMPARE(terminal.last, 0);

        QCOMPARE(terminal.Ask(TC_INIT_GAME, widget).kind, int(TC_INIT_GAME));
        QCOMPARE(terminal.last, 1);
        QCOMPARE(modeEvents(GAME_MODE_ON), 1);
        QVERIFY(!splashVisible());
        QImage picture;
        TerminalCommand splash;
        std::memset(&splash, 0, sizeof(splash));
        splash.kind = TC_SPLASH;
        splash.image = &picture;
        QCOMPARE(terminal.Command(splash), 0);
        QCOMPARE(QString::fromUtf8(splash.text), QStringLiteral("Switching to GAME MODE. Please, wait..."));
        QCOMPARE(splash.number, int(Qt::AlignBottom | Qt::AlignHCenter));
        QCOMPARE(QColor::fromRgba(splash.value), QColor(Qt::black));
        // The grab shows the message in black at the bottom, centred.
        QVERIFY(!picture.isNull());
        const int w = picture.width();
        const int h = picture.height();
        QVERIFY(darkPixels(picture, QRect(w / 4, h * 3 / 4, w / 2, h / 4)) > 0);
        QCOMPARE(darkPixels(picture, QRect(0, 0, w, h / 2)), 0);
        splash.number = 1;
        QCOMPARE(terminal.Command(splash), 1); // shown once

        // The session logs in again on the game ports, as "GameMode".
        QTRY_COMPARE_WITH_TIMEOUT(terminal.State(widget), 2, 10000);
        QCOMPARE(QString::fromUtf8(terminal.Ask(TC_SESSION, widget).text), QStringLiteral("GameMode"));
        QCOMPARE(terminal.Ask(TC_SESSION, widget).value, 1u);
        const QList<Frame> gameLogins = LoginsAt(*game);
        QCOMPARE(gameLogins.size(), 2);
        for (const Frame& f : gameLogins) {
            QCOMPARE(LoginOf(f.body), QStringLiteral("GameMode"));
            QCOMPARE(PasswordOf(f.body), QByteArray("q"));
        }

        // The statistics session: the trader's server, dealer port only,
        // the trader's login, job 1, closed after the answer.
        QTRY_COMPARE_WITH_TIMEOUT(framesOf(*real, RoleDealer, 184).size(), 1, 10000);
        QCOMPARE(real->Connections(RoleData), 1);
        QCOMPARE(real->Connections(RoleDealer), 2);
        const QList<Frame> statisticsLogins = framesOf(*real, RoleDealer, 164);
        QCOMPARE(statisticsLogins.size(), 2);
        QCOMPARE(statisticsLogins.at(1).connection, 2);
        QCOMPARE(LoginOf(statisticsLogins.at(1).body), QStringLiteral("demo5"));
        QCOMPARE(PasswordOf(statisticsLogins.at(1).body), QByteArray("secret"));
        const Frame job1 = framesOf(*real, RoleDealer, 184).at(0);
        QCOMPARE(job1.body.size(), 25);
        QCOMPARE(JobOf(job1), 1);
        QVERIFY(job1.body.contains(QByteArray("Linux\0", 6)));
        QTRY_VERIFY_WITH_TIMEOUT(!real->IsConnected(RoleDealer), 10000);
        QCOMPARE(terminal.Ask(TC_STATISTICS, widget).value, 0u);
        QCOMPARE(terminal.Ask(TC_STATISTICS, widget).number, 0);

        // A deal in game mode: job 2, after a new login of its own.
        game->Send(RoleData, 191, InstantDeal());
        QTRY_COMPARE_WITH_TIMEOUT(framesOf(*real, RoleDealer, 184).size(), 2, 10000);
        QCOMPARE(real->Connections(RoleDealer), 3);
        QCOMPARE(real->Connections(RoleData), 1);
        const Frame job2 = framesOf(*real, RoleDealer, 184).at(1);
        QCOMPARE(JobOf(job2), 2);
        QCOMPARE(job2.connection, 3);
        QCOMPARE(framesOf(*real, RoleDealer, 164).last().connection, 3);
        QTRY_VERIFY_WITH_TIMEOUT(!real->IsConnected(RoleDealer), 10000);

        // Back: 3189, the core's 1002 (once more from the flagged session's
        // stop), the session stopped, mode 0.
        QCOMPARE(terminal.Ask(TC_EXIT_GAME).kind, int(TC_EXIT_GAME));
        QCOMPARE(terminal.last, 0);
        QCOMPARE(modeEvents(GAME_MODE_OFF), 2);
        QCOMPARE(terminal.State(widget), 0);
        QCOMPARE(terminal.Ask(TC_SESSION, widget).value, 0u);
        QTRY_VERIFY_WITH_TIMEOUT(!game->IsConnected(RoleData) && !game->IsConnected(RoleDealer), 10000);

        // The next login goes to the trader's server.
        QCOMPARE(terminal.Login(widget, "demo5", "secret"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(terminal.State(widget), 2, 10000);
        QCOMPARE(real->Connections(RoleData), 2);
        QCOMPARE(game->Connections(RoleData), 1);
        QCOMPARE(game->Connections(RoleDealer), 1);
        QCOMPARE(LoginOf(framesOf(*real, RoleData, 141).last().body), QStringLiteral("demo5"));
    }

    // The core refuses (no data file): no flag, no mode, the splash gone,
    // nobody asked to connect to the game ports.
    void coreRefuses()
    {
        QVERIFY(QFile::remove(terminal.Etc() + "/gm/GMData.vgm"));
        void* widget = loggedInWidget("demo5");
        QVERIFY(widget);
        QCOMPARE(terminal.Ask(TC_INIT_GAME, widget).kind, int(TC_INIT_GAME));
        QCOMPARE(terminal.last, 0);
        QCOMPARE(modeEvents(0), 0);
        QTRY_VERIFY(!splashVisible());
        QImage picture;
        TerminalCommand splash;
        std::memset(&splash, 0, sizeof(splash));
        splash.kind = TC_SPLASH;
        splash.image = &picture;
        QCOMPARE(terminal.Command(splash), 0); // it was shown
        QCOMPARE(terminal.Ask(TC_SESSION, widget).value, 0u);
        QCOMPARE(terminal.Ask(TC_STATISTICS, widget).number, -1);
        QCOMPARE(game->Connections(RoleData) + game->Connections(RoleDealer), 0);
    }

    // A competition login asks the core once (its 2001 reaches the peers),
    // a second one does not ask again; leaving sends 3197, whose 2002 the
    // peers see; in normal mode leaving sends nothing.
    void competition()
    {
        void* first = loggedInWidget("wk5701");
        QVERIFY(first);
        QCOMPARE(terminal.Ask(TC_MODE).kind, int(TC_MODE));
        QCOMPARE(terminal.last, 2);
        QCOMPARE(modeEvents(COMPETITION_MODE_ON), 1);
        // The core kept its competition set beside the real one.
        QFile cfg(terminal.Etc() + "/transport.cfg");
        QVERIFY(cfg.open(QIODevice::ReadOnly));
        const QByteArray text = cfg.readAll();
        QVERIFY(text.contains("[Competition FxV1]"));
        QVERIFY(text.contains("GameModePassword=q"));
        // The second session on a server of its own (a scripted server
        // keeps one connection per port).
        other = std::make_unique<CFakeDealer>();
        QVERIFY(other->Listen());
        ServeAsRealServer(*other);
        QVERIFY(terminal.Write("transport.cfg", ServerSection(*other) + "\r\n[Dealing]\r\nGameModePassword=q\r\n"));
        void* second = loggedInWidget("wk5702");
        QVERIFY(second);
        QCOMPARE(modeEvents(COMPETITION_MODE_ON), 1);

        terminal.Ask(TC_EXIT_GAME);
        QCOMPARE(terminal.last, 0);
        QCOMPARE(modeEvents(COMPETITION_MODE_OFF), 1);
        terminal.Ask(TC_EXIT_GAME);
        QCOMPARE(modeEvents(0), 2);
        QCOMPARE(modeEvents(GAME_MODE_OFF), 0);
    }
};

QTEST_MAIN(TestTerminalGameMode)
#include "tst_terminalgamemode.moc"
