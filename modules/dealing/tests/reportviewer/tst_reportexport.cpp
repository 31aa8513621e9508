// The statement handed to a spreadsheet program: the file under the work
// folder's "etc", the program from "transport.cfg" started on it, and the
// warning box for everything that fails.
#include "modkit/testing/scripteddialogs.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/tests/reportviewer/viewerfixture.h"
#include "modules/dealing/window/exportreport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>

using namespace dealingtest;

namespace {
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return file.setPermissions(permissions);
}

const QFile::Permissions Executable =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;
const QFile::Permissions Plain = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;

// A program that writes the number of its arguments and each argument on a
// line of its own into the file named.
QByteArray recorder(const QString& output)
{
    return "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + output.toLocal8Bit() + ".part\"\nmv \"" +
        output.toLocal8Bit() + ".part\" \"" + output.toLocal8Bit() + "\"\n";
}

const QRegularExpression ExportName(QStringLiteral("^rep_\\d\\d\\.\\d\\d\\.\\d{4}_\\d\\d\\.\\d\\d\\.\\d\\d\\.xls$"));

QStringList exported(const QString& folder)
{
    return QDir(folder).entryList({"rep_*"}, QDir::Files);
}
} // namespace

class TestReportExport : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CLoggedSession> logged;
    QList<QStringList> started;
    std::function<bool(const QString&, const QStringList&)> realStarter;

    void recordStarts()
    {
        DesktopLauncher::programStarter() = [this](const QString& program, const QStringList& arguments) {
            started << (QStringList{program} + arguments);
            return true;
        };
    }

private slots:
    void initTestCase() { realStarter = DesktopLauncher::programStarter(); }
    void init()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        dealing::setSoundPlayer([](int, const QString&) {});
        logged = std::make_unique<CLoggedSession>();
        QVERIFY(logged->logIn("demo"));
        FillStatement(*logged, 5000, 4986.5);
        started.clear();
    }
    void cleanup()
    {
        DesktopLauncher::programStarter() = realStarter;
        logged.reset();
        env.reset();
        dealing::setSoundPlayer(nullptr);
    }

    void names()
    {
        QVERIFY(ExportName.match(excel::GenerateName("rep_", ".xls")).hasMatch());
        QVERIFY(QRegularExpression("^rep_\\d\\d\\.\\d\\d\\.\\d{4}_\\d\\d\\.\\d\\d\\.\\d\\d$")
                    .match(excel::GenerateName("rep_", QString()))
                    .hasMatch());
        const QString withSlash = excel::Export("some/folder/", "a.xls", QString(), QString(), QString()).filePath();
        QCOMPARE(excel::Export("some/folder", "a.xls", QString(), QString(), QString()).filePath(), withSlash);
        QCOMPARE(withSlash, QDir::current().absoluteFilePath("some/folder/a.xls"));
    }

    // The program named by the configuration gets the file's path as its one
    // argument; the folder is made on the way and the file holds the page.
    void startsConfiguredProgram()
    {
        const QString script = env->Path() + "/recorder.sh";
        const QString record = env->Path() + "/arguments.txt";
        QVERIFY(writeFile(script, recorder(record), Executable));
        QVERIFY(writeFile(env->Path() + "/transport.cfg", "[IDS_REPORT]\r\nPathExe=" + script.toLocal8Bit() + "\r\n",
                          Plain));
        CTestViewer viewer(logged->session.get(), nullptr, env->Path());
        QVERIFY(!QDir(viewer.work + "/etc").exists());
        fxtest::CScriptedDialogs dialogs;
        QVERIFY(QMetaObject::invokeMethod(&viewer, "StartExecl"));
        const QStringList files = exported(viewer.work + "/etc");
        QCOMPARE(files.size(), 1);
        QVERIFY2(ExportName.match(files[0]).hasMatch(), qPrintable(files[0]));
        const QString path = viewer.work + "/etc/" + files[0];
        QCOMPARE(readAll(path), viewer.GenerateReport().toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
        QCOMPARE(readAll(record), "1\n" + path.toLocal8Bit() + "\n");
        QVERIFY(dialogs.boxes().isEmpty());
    }

    // The statement as the session holds it at the export, not the page on
    // screen.
    void exportsCurrentStatement()
    {
        recordStarts();
        const QString script = env->Path() + "/recorder.sh";
        QVERIFY(writeFile(script, "#!/bin/sh\n", Executable));
        QVERIFY(writeFile(env->Path() + "/transport.cfg", "[IDS_REPORT]\r\nPathExe=" + script.toLocal8Bit() + "\r\n",
                          Plain));
        CTestViewer viewer(logged->session.get(), nullptr, env->Path());
        viewer.InitData();
        logged->session->reports().endBalance = 8765.5;
        QVERIFY(QMetaObject::invokeMethod(&viewer, "StartExecl"));
        QCOMPARE(started.size(), 1);
        QVERIFY(readAll(started[0][1]).contains("8,765.50"));
    }

    // A configuration without the section gains it with the default program
    // (CRLF lines); that program being absent, the box shows once and the
    // file stays.
    void missingKeyAdded()
    {
        if (QFile::exists(excel::Export::DefaultProgram))
            QSKIP("A spreadsheet program is installed at the default path.");
        recordStarts();
        QVERIFY(writeFile(env->Path() + "/transport.cfg", "[SERVERS]\r\nHost=127.0.0.1\r\n", Plain));
        CTestViewer viewer(logged->session.get(), nullptr, env->Path());
        fxtest::CScriptedDialogs dialogs;
        QVERIFY(QMetaObject::invokeMethod(&viewer, "StartExecl"));
        const QByteArray config = readAll(env->Path() + "/transport.cfg");
        QVERIFY2(config.contains("[IDS_REPORT]\r\nPathExe=/usr/bin/oocalc\r\n"), config.constData());
        QVERIFY(config.startsWith("[SERVERS]\r\nHost=127.0.0.1\r\n"));
        QCOMPARE(config.count('\n'), config.count("\r\n"));
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.boxes()[0].title, QStringLiteral("Error"));
        QCOMPARE(
            dialogs.boxes()[0].text,
            QStringLiteral("Unable to export the report. Insufficient privilegesor requiered application is missing."));
        QVERIFY(!dialogs.boxes()[0].hasParent);
        QVERIFY(started.isEmpty());
        QCOMPARE(exported(viewer.work + "/etc").size(), 1);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("withConfig");
        QTest::addColumn<bool>("folderBlocked");
        QTest::addColumn<bool>("fileStays");
        QTest::newRow("relative program") << "recorder.sh" << true << true << false << true;
        QTest::newRow("dot-relative program") << "./recorder.sh" << true << true << false << true;
        QTest::newRow("not executable") << "%1/recorder.sh" << false << true << false << true;
        QTest::newRow("a folder") << "%1" << true << true << false << true;
        QTest::newRow("missing program") << "%1/absent.sh" << true << true << false << true;
        QTest::newRow("empty value") << "" << true << true << false << true;
        QTest::newRow("no configuration") << "%1/recorder.sh" << true << false << false << true;
        QTest::newRow("unwritable folder") << "%1/recorder.sh" << true << true << true << false;
    }
    // Anything but an absolute path to an executable file, a missing
    // configuration or a file that cannot be written: the box, and nothing
    // is started.
    void refused()
    {
        QFETCH(QString, program);
        QFETCH(bool, executable);
        QFETCH(bool, withConfig);
        QFETCH(bool, folderBlocked);
        QFETCH(bool, fileStays);
        recordStarts();
        // A program of that name in the working folder too, where a relative
        // name would find it.
        QVERIFY(writeFile(env->Path() + "/recorder.sh", "#!/bin/sh\n", executable ? Executable : Plain));
        QVERIFY(writeFile(env->WorkFolder() + "/recorder.sh", "#!/bin/sh\n", Executable));
        if (withConfig)
            QVERIFY(writeFile(env->Path() + "/transport.cfg",
                              "[IDS_REPORT]\r\nPathExe=" + program.arg(env->Path()).toLocal8Bit() + "\r\n", Plain));
        CTestViewer viewer(logged->session.get(), nullptr, env->Path());
        if (folderBlocked) {
            // "etc" is taken by a file, so that the folder cannot be made.
            QVERIFY(QDir().mkpath(viewer.work));
            QVERIFY(writeFile(viewer.work + "/etc", "x", Plain));
        }
        fxtest::CScriptedDialogs dialogs;
        QVERIFY(QMetaObject::invokeMethod(&viewer, "StartExecl"));
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.boxes()[0].title, QStringLiteral("Error"));
        QVERIFY(started.isEmpty());
        QCOMPARE(exported(viewer.work + "/etc").size(), fileStays ? 1 : 0);
    }

    // Without a work folder nothing is written (the target would be the
    // system's "/etc/").
    void noWorkFolder()
    {
        recordStarts();
        QVERIFY(writeFile(env->Path() + "/transport.cfg", "[IDS_REPORT]\r\nPathExe=/bin/true\r\n", Plain));
        CTestViewer viewer(logged->session.get(), nullptr, env->Path());
        viewer.work.clear();
        fxtest::CScriptedDialogs dialogs;
        QVERIFY(QMetaObject::invokeMethod(&viewer, "StartExecl"));
        QCOMPARE(dialogs.boxes().size(), 1);
        QVERIFY(started.isEmpty());
    }

    // Two exports within one second share the name: the second replaces the
    // first.
    // An export the disk cannot take whole reports failure and leaves the
    // previous file: the text fits in the save file's buffer, so only its
    // last flush fails.
    void failedSaveKeepsThePreviousFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("statement.xls");
        QVERIFY(excel::Export::SaveDataToFile(path, QStringLiteral("previous")));
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        const auto signal = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{rlim_t(1024), saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &small);
        const bool written = excel::Export::SaveDataToFile(path, QString(6000, QLatin1Char('x')));
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, signal);
        QVERIFY(!written);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("previous"));
    }

    void sameSecondReplaces()
    {
        recordStarts();
        QVERIFY(writeFile(env->Path() + "/transport.cfg", "[IDS_REPORT]\r\nPathExe=/bin/true\r\n", Plain));
        const QString folder = env->Path() + "/out";
        excel::Export first(folder, "rep_same.xls", env->Path() + "/transport.cfg", "t", "m");
        QVERIFY(first.GenerateReport("first"));
        excel::Export second(folder, "rep_same.xls", env->Path() + "/transport.cfg", "t", "m");
        QVERIFY(second.GenerateReport(QStringLiteral("zweite Fassung ü")));
        QCOMPARE(readAll(folder + "/rep_same.xls"), QStringLiteral("zweite Fassung ü").toUtf8());
        QCOMPARE(started.size(), 2);
    }
};

QTEST_MAIN(TestReportExport)
#include "tst_reportexport.moc"
