// The staged terminal program as a process on a private copy of the
// installation tree, offscreen: it comes up with every staged plug-in, its
// main window is closed, and it ends with 0 after writing the main window's
// settings; a second start reads them back and ends the same way. Another
// language chosen in the menu comes up in the session the restart starts.
#include "modkit/testing/staging.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <utility>

#include <sys/stat.h>

using fxtest::copyTree;
using fxtest::install;

class TestTerminalProcess : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    int run(const QString& base = QString())
    {
        return fxtest::runStagedTerminal(base.isEmpty() ? dir.path() : base);
    }
    // A copy of the installation tree with the given fixture plug-in.
    static bool stage(const QString& base, const QString& fixture)
    {
        const QString root = base + "/root";
        return QDir().mkpath(root + "/bin") && QDir().mkpath(base + "/home") && QDir().mkpath(base + "/work") &&
               copyTree(QStringLiteral(FX_STAGED_SHARE), root + "/share/apps/quarneforex") &&
               copyTree(QStringLiteral(FX_STAGED_MODULES), root + "/lib/quarneforex") &&
               install(qEnvironmentVariable("FX_CORE_BINARY"), root + "/bin/tradeterm") &&
               install(qEnvironmentVariable("FX_FIXTURE_DIR") + "/lib" + fixture + ".so",
                       root + "/lib/quarneforex/lib" + fixture + ".so");
    }
    // What a driver plug-in noted so far in its file of the working folder.
    static QByteArray driverNotes(const QString& base, const QString& driver)
    {
        QFile file(base + "/work/" + driver + ".txt");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray notes() const { return driverNotes(dir.path(), QStringLiteral("closedriver")); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(stage(dir.path(), QStringLiteral("fxfix_closedriver")));
    }

    void firstStartComesUpAndEndsWithZero()
    {
        QCOMPARE(run(), 0);
        QVERIFY2(notes().startsWith("shown "), notes().constData());
        QVERIFY(QFileInfo(dir.path() + "/home/.quarneforex").isDir());
        QVERIFY(QFileInfo::exists(dir.path() + "/home/.quarneforex/etc/mainWindow.vsd"));
    }

    void secondStartReadsItsSettingsBack()
    {
        const QString settings = dir.path() + "/home/.quarneforex/etc/mainWindow.vsd";
        const QDateTime written = QFileInfo(settings).lastModified();
        QVERIFY(written.isValid());
        QCOMPARE(run(), 0);
        QCOMPARE(notes().count("shown "), 2);
        QVERIFY(QFileInfo::exists(settings));
        // Nothing was moved aside and left behind by the second write.
        QVERIFY(!QFileInfo::exists(dir.path() + "/home/.quarneforex/etc/mainWindow.bak"));
    }

    // Named pipes at the three text logs (one in the home folder, two in
    // the working folder's "temp", where any local user may plant them when
    // the program starts from a shared folder) hold neither the start nor
    // the close: each is kept aside as itself and a fresh log written.
    void pipesAtTheLogsHoldNothing()
    {
        const QString base = dir.path() + "/pipes";
        QVERIFY(stage(base, QStringLiteral("fxfix_closedriver")));
        QVERIFY(QDir().mkpath(base + "/work/temp"));
        // The two plug-ins write their logs at every start; the core writes
        // its own only on an error, so its pipe may be left unopened.
        const QStringList written = {base + "/home/idsQuarne.log", base + "/work/temp/gmDealing.log"};
        for (const QString& log : written + QStringList{base + "/work/temp/core.log"})
            QCOMPARE(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
        // The run has a bound of its own: past it the program is killed.
        QCOMPARE(run(base), 0);
        QFile notes(base + "/work/closedriver.txt");
        QVERIFY(notes.open(QIODevice::ReadOnly));
        QVERIFY(notes.readAll().startsWith("shown "));
        for (const QString& log : written) {
            struct stat info;
            QVERIFY2(::lstat(QFile::encodeName(log).constData(), &info) == 0 && S_ISREG(info.st_mode),
                     qPrintable(log));
            QVERIFY2(info.st_size > 0, qPrintable(log));
            QVERIFY2(::lstat(QFile::encodeName(log + ".broken").constData(), &info) == 0 && S_ISFIFO(info.st_mode),
                     qPrintable(log));
        }
    }

    // The start workspace made read-only by the user: the start tells him
    // it is read and left as it is; the workspace changed, Exit answered
    // Yes ends the program at once, with no second word, and the file is
    // as it was.
    void readOnlyWorkspaceExitEnds()
    {
        const QString base = dir.path() + "/readonly";
        QVERIFY(stage(base, QStringLiteral("fxfix_exitdriver")));
        const auto read = [&base] { return driverNotes(base, QStringLiteral("exitdriver")); };
        // The first session saves the changed workspace at its Yes.
        QCOMPARE(run(base), 0);
        QVERIFY2(read().contains("box Exit the program|Are you sure?\nclosed\n"), read().constData());
        const QString workspace = base + "/home/.quarneforex/desktops/quarneDesk.vqd";
        QFile file(workspace);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        QVERIFY(bytes.contains("<MainWindow"));
        QVERIFY(QFile::setPermissions(workspace, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(QFile::remove(base + "/work/exitdriver.txt"));

        QCOMPARE(run(base), 0);
        const QByteArray second = read();
        qInfo().noquote() << second;
        QCOMPARE(second.count("is read-only"), 1);
        QCOMPARE(second.count("box Exit the program|"), 1);
        QVERIFY2(second.endsWith("closed\n"), second.constData());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }

    // A second language staged beside the shipped files: the menu lists it
    // beside English; choosing it stores the choice and closes the program
    // for the restart, and the session the restart starts in the same
    // folders shows the main window in that language.
    void anotherLanguageAfterTheRestart()
    {
        const QString base = dir.path() + "/language";
        QVERIFY(stage(base, QStringLiteral("fxfix_languagedriver")));
        // None is shipped: the language folder is made for it. English is
        // listed only while the folder names no language, so it comes with
        // a main file of its own.
        const QString folder = base + "/root/share/apps/quarneforex/l10n";
        QVERIFY(QDir().mkpath(folder));
        for (const auto& [name, bytes] :
             {std::pair<QString, QByteArray>{"de_main.lng", "[Set]\r\nLanguage=German\r\nZONE=CTranslateMainGui\r\n"
                                                            "Version=1.0\r\nLanguageName=Deutsch\r\n[Translate]\r\n"
                                                            "EX0053=Handeln\r\nEX0058=Limits setzen\r\n"},
              std::pair<QString, QByteArray>{"en_main.lng", "[Set]\r\nLanguage=English\r\nZONE=CTranslateMainGui\r\n"
                                                            "Version=1.0\r\nLanguageName=English\r\n[Translate]\r\n"}}) {
            QFile file(folder + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), qint64(bytes.size()));
        }
        const auto read = [&base] { return driverNotes(base, QStringLiteral("languagedriver")); };
        QCOMPARE(run(base), 0);
        const QByteArray first = read();
        QVERIFY2(first.contains("languages English*|Deutsch\n") || first.contains("languages Deutsch|English*\n"),
                 first.constData());
        QVERIFY2(first.contains("choose Deutsch\n"), first.constData());
        QVERIFY2(first.contains("EX0053=Trade"), first.constData());
        QFile localize(base + "/home/.quarneforex/etc/localize.cfg");
        QVERIFY(localize.open(QIODevice::ReadOnly));
        QVERIFY2(localize.readAll().contains("CurrentLang=German"), qPrintable(localize.fileName()));
        // The restart starts the program detached once this one has ended;
        // it notes its window and closes it.
        const bool restarted = QTest::qWaitFor([&] { return read().count("\nchoose") == 1 && read().count("shown ") == 2 &&
                                                      read().endsWith("\n") && read().count("languages ") == 2; },
                                               240000);
        const QByteArray both = read();
        if (!restarted) {
            // Nothing of the test may outlive it.
            const QList<QByteArray> lines = both.split('\n');
            for (const QByteArray& line : lines)
                if (line.startsWith("pid ") && line.mid(4).toLongLong() != QCoreApplication::applicationPid())
                    QProcess::execute(QStringLiteral("kill"), {QString::fromLatin1(line.mid(4))});
        }
        QVERIFY2(restarted, both.constData());
        qInfo().noquote() << both;
        const QByteArray second = both.mid(both.lastIndexOf("shown "));
        QVERIFY2(second.contains("EX0053=Handeln|EX0058=Limits setzen|"), second.constData());
        QVERIFY2(second.contains("languages English|Deutsch*\n") || second.contains("languages Deutsch*|English\n"),
                 second.constData());
        QVERIFY2(!second.contains("choose"), second.constData());
    }
};

QTEST_MAIN(TestTerminalProcess)
#include "tst_terminalprocess.moc"
