// The real terminal program in game mode on a temporary installation tree
// with the real main window, dealing, quote, replay-server and game-dealer
// modules: a driver plug-in enters game mode, restarts the replay twice at
// the end of its data and closes the main window. The program must end with
// 0 and write the main window's settings.
#include "modules/replayserver/gamemodefile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace FileProcess;

namespace {
// QFile::copy refuses to overwrite, so an old target goes first; a failed remove is ignored
// because the copy then fails by itself. The owner gets execute permission, which the program
// binary needs to start.
bool install(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Only files are walked, so an empty folder is not recreated. The first failed copy ends the walk
// and leaves what was copied so far.
bool copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The rest of the path keeps its leading slash: from "/a" and "/a/etc/x.cfg", mid(2) gives
        // "/etc/x.cfg", which is appended to the target root.
        const QString target = to + path.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        if (!QFile::copy(path, target))
            return false;
    }
    return true;
}

// Port 0 lets the system choose. The server closes on return, which leaves the port for the
// program to bind; 0 means that listening failed.
quint16 freePort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}
} // namespace

class TestGameRestartProcess : public QObject
{
    Q_OBJECT

private slots:
    void endsWithZeroAfterTheReplayRestart()
    {
        // Declared before the process, so it is destroyed after it: the tree outlives the program
        // running in it.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path() + "/root";
        const QString modules = root + "/lib/quarneforex";
        const QString etc = root + "/share/apps/quarneforex/etc";
        QVERIFY(QDir().mkpath(root + "/bin"));
        QVERIFY(QDir().mkpath(modules));
        QVERIFY(copyTree(QStringLiteral(FX_DATA_DIR), root + "/share/apps/quarneforex"));
        QVERIFY(QDir().mkpath(etc + "/gm"));
        QVERIFY(QDir().mkpath(dir.path() + "/home"));
        QVERIFY(QDir().mkpath(dir.path() + "/work/temp"));
        QVERIFY(install(qEnvironmentVariable("FX_CORE_BINARY"), root + "/bin/tradeterm"));
        for (const char* module : {FX_MAINWINDOW_MODULE, FX_DEALING_MODULE, FX_QUOTE_MODULE, FX_REPLAY_MODULE,
                                   FX_DEALER_MODULE})
            QVERIFY2(install(module, modules + "/" + QFileInfo(module).fileName()), module);
        const QString driver = qEnvironmentVariable("FX_FIXTURE_DIR") + "/libfxfix_gmrestartdriver.so";
        QVERIFY(install(driver, modules + "/libfxfix_gmrestartdriver.so"));

        HeaderList heads;
        heads.news = {NewsHead{"eng"}};
        heads.instruments = {RtHead{"EUR", "FX", "EUR/USD", "M", 4}};
        std::vector<TimeObject> data(3);
        // Three steps of one flat candle each, numbered 0 to 2, at about 1.3456, 1.3457 and
        // 1.3458.
        for (int i = 0; i < 3; ++i) {
            RtBody candle;
            candle.name = "EUR";
            const float price = 1.3456f + 0.0001f * float(i);
            candle.candle = fxtrCandle{i, price, price, price, price, 1};
            data[size_t(i)].candles.push_back(candle);
        }
        QVERIFY(GameMode::Write(etc + "/gm/GMData.vgm", 3, MainHeader(), heads, data));
        QFile cfg(etc + "/gm.cfg");
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        // The first arg() fills every %1, so the four RT and HT entries share one port; the later
        // calls fill %2, %3 and %4 in turn.
        cfg.write(QString("\r\n[GMFile]\r\nFileName=GMData.vgm\r\n\r\n[Address FxV1]\r\nPort RT First=%1\r\n"
                          "Port RT Second=%1\r\nPort HT First=%1\r\nPort HT Second=%1\r\n\r\n[News Server]\r\n"
                          "Port=%2\r\n\r\n[QFReal]\r\nPortDealer=%3\r\nPortData=%4\r\n")
                      .arg(freePort())
                      .arg(freePort())
                      .arg(freePort())
                      .arg(freePort())
                      .toLatin1());
        // Closing flushes the text to disk before the program starts and reads it.
        cfg.close();

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The settings file checked at the end is looked for under this home, not the user's own.
        environment.insert("HOME", dir.path() + "/home");
        environment.insert("FX_GM_REPLAY_CYCLE_MS", "20");
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(dir.path() + "/work");
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(root + "/bin/tradeterm", QStringList());
        const bool ended = process.waitForFinished(120000);
        // QVERIFY returns from the test at once, so a program still running after two minutes is
        // killed first.
        if (!ended)
            process.kill();
        QVERIFY(ended);
        // The exit code means something only after a normal exit, so the status is checked first.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(QFile::exists(dir.path() + "/home/.quarneforex/etc/mainWindow.vsd"));
        QFile steps(dir.path() + "/work/gmdriver.txt");
        QVERIFY(steps.open(QIODevice::ReadOnly));
        // The whole text is compared, so a missing, repeated or reordered step fails.
        QCOMPARE(QString::fromLatin1(steps.readAll()), QStringLiteral("game mode on\nrestart 1\nrestart 2\nclose\n"));
    }
};

QTEST_MAIN(TestGameRestartProcess)
#include "tst_gamerestartprocess.moc"
