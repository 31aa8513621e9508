// Runs the real tradeterm binary on a temporary installation tree with test
// plug-ins and checks what each plug-in received, in which order, and how the
// program ended.
#include "modkit/records/coremessages.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Splitting on the comma gives names that run() turns into library file names, so a space after a
// comma would break the copy. The order matters to loadRules: the throwing module comes first, and
// the two that must not load come before other modules that must.
const QString kAll = "fxfix_throwing,fxfix_recorder,fxfix_version6,fxfix_noreceive,fxfix_underscore,fxfix_mainwindow";

// What one run of the program leaves behind. The defaults stand for a run that could not be set up
// or did not finish.
struct RunResult
{
    // Stays -1 when a file copy fails or the program does not finish; run() stores -2 for a crash.
    // Both differ from 0, so the exit code check fails first in each test.
    int exitCode = -1;
    QStringList trace;
    QString workDir;
};

// The plug-ins trace a message by its number.
QString msg(int message)
{
    return QString::number(message);
}

// Picks the trace lines whose first word is who and returns the rest of each, in the order
// written. For "recorder", the line "recorder 12" gives "12", and later spaces in a line are kept.
QStringList linesOf(const QStringList& trace, const QString& who)
{
    QStringList out;
    for (const QString& line : trace)
        if (line.section(' ', 0, 0) == who)
            out << line.section(' ', 1);
    return out;
}

// A file that cannot be opened reads as empty text, so a run in which no plug-in wrote a trace
// gives an empty list, not an error.
QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

// Each test, and each row of startSequence, gets its own temporary directory, because run() copies
// into a tree that must not already hold the files.
class TestStartup : public QObject
{
    Q_OBJECT

private:
    // Builds an installation under dir, starts the copied program there and waits for its end.
    // With branch set it adds a vormi.cfg that enables the branch section; with homeIsRoot set
    // HOME points at the installation. dir must outlive the call, as callers read files from it
    // afterwards.
    RunResult run(const QTemporaryDir& dir, const QStringList& fixtures, const QStringList& env, bool branch,
                  bool homeIsRoot)
    {
        RunResult result;
        const QString root = dir.path() + "/root";
        QDir().mkpath(root + "/bin");
        QDir().mkpath(root + "/lib/quarneforex");
        QDir().mkpath(root + "/share/apps/quarneforex/etc");
        QDir().mkpath(dir.path() + "/home");
        result.workDir = dir.path() + "/work";
        // The tests read core.log and FixtureThrow.log from this temp folder, relative to the
        // working directory given to the program.
        QDir().mkpath(result.workDir + "/temp");

        const QString binary = qEnvironmentVariable("FX_CORE_BINARY");
        const QString fixtureDir = qEnvironmentVariable("FX_FIXTURE_DIR");
        // QFile::copy does not overwrite and fails on a missing source, so an unset FX_CORE_BINARY
        // ends here with exit code -1.
        if (!QFile::copy(binary, root + "/bin/tradeterm"))
            return result;
        // The owner needs the execute right for QProcess to start the copy, whatever rights the
        // source had.
        QFile::setPermissions(root + "/bin/tradeterm", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Only the listed libraries reach the plug-in folder: "fxfix_recorder" is copied as
        // lib/quarneforex/libfxfix_recorder.so.
        for (const QString& fixture : fixtures)
            if (!QFile::copy(fixtureDir + "/lib" + fixture + ".so", root + "/lib/quarneforex/lib" + fixture + ".so"))
                return result;
        if (branch) {
            // The file object lives in this block, so its destructor flushes and closes the file
            // before the program starts.
            QFile vormi(root + "/share/apps/quarneforex/etc/vormi.cfg");
            vormi.open(QIODevice::WriteOnly);
            vormi.write("\r\n[BRANCH]\r\nEnable=1\r\n");
        }

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // In upper case the path equals the installation path only if case is ignored. The row
        // "branch mode, installed in home" depends on that match.
        environment.insert("HOME", homeIsRoot ? root.toUpper() : dir.path() + "/home");
        environment.insert("FX_TRACE_FILE", dir.path() + "/trace.txt");
        // These pairs go in last, so a row can override HOME or FX_TRACE_FILE. Only the first
        // equals sign splits: "FX_MW_RESULT=2" sets FX_MW_RESULT to "2", and further signs stay in
        // the value.
        for (const QString& pair : env)
            environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(result.workDir);
        // The program's error output appears among the test's own, which helps when a run fails.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(root + "/bin/tradeterm", QStringList());
        // Two minutes at most. The wait also returns false when the program could not start;
        // either way exitCode stays -1 and the trace is not read.
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        // exitCode() has a meaning only after a normal exit, so a crash gets its own value.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        // Skipping empty parts drops the one after the last newline, which would otherwise count
        // as a trace line.
        result.trace = readAll(dir.path() + "/trace.txt").split('\n', Qt::SkipEmptyParts);
        return result;
    }

private slots:
    // The last three columns hold the lines expected from each tracer, already without its name,
    // as linesOf returns them. Each row must give its values in the order of the columns.
    void startSequence_data()
    {
        QTest::addColumn<QString>("fixtures");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<bool>("branch");
        QTest::addColumn<bool>("homeIsRoot");
        QTest::addColumn<QStringList>("recorder");
        QTest::addColumn<QStringList>("mainwindow");
        QTest::addColumn<QStringList>("mainmenu");

        // The longest sequence: the main window module registers its two interfaces while it
        // handles CORE_CREATE_INTERFACE, and is asked for the window only after CORE_START_MODULE.
        // The three MM_ messages come last before the stop.
        const QStringList fullMain = {msg(CORE_CREATE_INTERFACE),
                                      "registered MAINWINDOW ok",
                                      "registered MAINMENU ok",
                                      msg(CORE_CHANGE_GLOBAL_PARAMETERS),
                                      msg(CORE_START_MODULE),
                                      msg(CORE_CREATE_MAINWINDOW),
                                      msg(MWI_GET_MAINWINDOW_HANDLE),
                                      msg(CORE_MAINWINDOW_ISLOADING),
                                      msg(MWI_GET_MULTI_USER_STATE),
                                      msg(MM_GET_MENU_ID),
                                      msg(MM_CREATE_MENU),
                                      msg(MM_ADD_MENU_ITEM),
                                      msg(CORE_STOP_MODULE)};
        // What a plain module hears with and without a main window.
        const QStringList withWindow = {msg(CORE_CREATE_INTERFACE), msg(CORE_CHANGE_GLOBAL_PARAMETERS),
                                        msg(CORE_START_MODULE), msg(CORE_MAINWINDOW_ISLOADING), msg(CORE_STOP_MODULE)};
        // Differs from withWindow by one message: without a main window nobody hears
        // CORE_MAINWINDOW_ISLOADING.
        const QStringList withoutWindow = {msg(CORE_CREATE_INTERFACE), msg(CORE_CHANGE_GLOBAL_PARAMETERS),
                                           msg(CORE_START_MODULE), msg(CORE_STOP_MODULE)};
        // The main window without the configurations entry.
        const QStringList mainWithoutMenu = {msg(CORE_CREATE_INTERFACE),     "registered MAINWINDOW ok",
                                             "registered MAINMENU ok",       msg(CORE_CHANGE_GLOBAL_PARAMETERS),
                                             msg(CORE_START_MODULE),         msg(CORE_CREATE_MAINWINDOW),
                                             msg(MWI_GET_MAINWINDOW_HANDLE), msg(CORE_MAINWINDOW_ISLOADING),
                                             msg(MWI_GET_MULTI_USER_STATE),  msg(CORE_STOP_MODULE)};
        // The menu side of the three MM_ messages in fullMain, compared as literal text. Rows that
        // expect no MM_ message expect none of these lines either.
        const QStringList menu = {"get C0030Propes", "create C0030Propes at 3 owner core",
                                  "item Configurations in 4242 at 7 kind 0"};

        QTest::newRow("normal run") << kAll << QStringList() << false << false << withWindow << fullMain << menu;
        QTest::newRow("no main window") << "fxfix_recorder" << QStringList() << false << false << withoutWindow
                                        << QStringList() << QStringList();
        // The main window module answers CORE_CREATE_MAINWINDOW with a refusal, so the next thing
        // it hears is CORE_STOP_MODULE. The program must still exit with 0.
        QTest::newRow("main window refuses")
            << kAll << QStringList{"FX_MW_RESULT=2"} << false << false << withoutWindow
            << QStringList{msg(CORE_CREATE_INTERFACE), "registered MAINWINDOW ok",
                           "registered MAINMENU ok",   msg(CORE_CHANGE_GLOBAL_PARAMETERS),
                           msg(CORE_START_MODULE),     msg(CORE_CREATE_MAINWINDOW),
                           msg(CORE_STOP_MODULE)}
            << QStringList();
        // All three lists are empty, yet the exit code must be 0: the program ends in good order
        // before these tracers write a line.
        QTest::newRow("branch mode, installed in home")
            << kAll << QStringList() << true << true << QStringList() << QStringList() << QStringList();
        // The same vormi.cfg as in the row above but an unrelated HOME: the modules start as usual
        // and only the menu messages are absent.
        QTest::newRow("branch mode elsewhere: no configurations entry")
            << kAll << QStringList() << true << false << withWindow << mainWithoutMenu << QStringList();
        // The main window reports its multi-user state through MWI_GET_MULTI_USER_STATE, and no
        // menu message follows.
        QTest::newRow("multi-user main window: no configurations entry")
            << kAll << QStringList{"FX_MW_MULTIUSER=1"} << false << false << withWindow << mainWithoutMenu
            << QStringList();
    }

    // The exit code is compared first, so a failed setup shows as -1 and not as a missing trace.
    // Each tracer's lines are compared on their own; how lines of different plug-ins interleave is
    // not checked.
    void startSequence()
    {
        QFETCH(QString, fixtures);
        QFETCH(QStringList, env);
        QFETCH(bool, branch);
        QFETCH(bool, homeIsRoot);
        QFETCH(QStringList, recorder);
        QFETCH(QStringList, mainwindow);
        QFETCH(QStringList, mainmenu);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const RunResult result = run(dir, fixtures.split(','), env, branch, homeIsRoot);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(linesOf(result.trace, "recorder"), recorder);
        QCOMPARE(linesOf(result.trace, "mainwindow"), mainwindow);
        QCOMPARE(linesOf(result.trace, "mainmenu"), mainmenu);
    }

    // The per-user folder is made during the first start, after the folder
    // paths are read: the first start writes userDirs.cfg into it and logs
    // no failure to write it.
    void firstStartWritesUserDirs()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const RunResult result = run(dir, kAll.split(','), QStringList(), false, false);
        QCOMPARE(result.exitCode, 0);
        QVERIFY(QFileInfo::exists(dir.path() + "/home/.quarneforex/userDirs.cfg"));
        QVERIFY(readAll(dir.path() + "/home/.quarneforex/userDirs.cfg").contains("<UserDirs"));
        // The whole log is printed if the check fails, so the reason can be read from the test
        // output.
        const QString log = readAll(result.workDir + "/temp/core.log");
        QVERIFY2(!log.contains("ReadUserDirs"), qPrintable(log));
    }

    // With no language files every module hears once at start that its
    // translation is missing (CORE_CHANGE_GLOBAL_PARAMETERS between
    // CORE_CREATE_INTERFACE and CORE_START_MODULE).
    // Load rules: plain and underscore names load alike; a library with the
    // wrong interface version or without an entry point never gets Initialize
    // or a broadcast, and the modules after it still load; a module whose
    // start throws is logged and the others start.
    void loadRules()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const RunResult result = run(dir, kAll.split(','), QStringList(), false, false);
        QCOMPARE(result.exitCode, 0);
        // The same list as withWindow in startSequence, since kAll includes the main window
        // module.
        const QStringList plain = {msg(CORE_CREATE_INTERFACE), msg(CORE_CHANGE_GLOBAL_PARAMETERS),
                                   msg(CORE_START_MODULE), msg(CORE_MAINWINDOW_ISLOADING), msg(CORE_STOP_MODULE)};
        QCOMPARE(linesOf(result.trace, "underscore"), QStringList{"Initialize"} + plain);
        // An empty list means not one line, not even "Initialize".
        QCOMPARE(linesOf(result.trace, "version6"), QStringList());
        QCOMPARE(linesOf(result.trace, "noreceive"), QStringList());
        // Throwing at start does not take the module out of the later broadcasts: it still hears
        // the loading notice and the stop.
        QCOMPARE(linesOf(result.trace, "throwing"), plain);
        QVERIFY(readAll(result.workDir + "/temp/FixtureThrow.log").contains("Unknown throw in <FixtureThrow>"));
    }
};

// No display is needed here, as the program under test runs in its own process.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
