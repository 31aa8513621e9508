// The statement handed to a spreadsheet program: the file under the work
// folder's "etc", the program from "transport.cfg" started on it or else the
// desktop's opener, the warning box naming the file for everything that
// fails and the box naming it for an export handed on, and the number cells
// a spreadsheet reads as numbers in any locale.
#include "modkit/testing/scripteddialogs.h"
#include "modkit/text/helpers.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/reports/reportdata.h"
#include "modules/dealing/tests/reports/statementbytes.h"
#include "modules/dealing/tests/reportviewer/viewerfixture.h"
#include "modules/dealing/window/exportreport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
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

const QString Unable =
    QStringLiteral("Unable to export the report. Insufficient privileges or required application is missing.");

// The notice's text when the file was written and no program showed it.
QString namingBox(const QString& path)
{
    return QStringLiteral("The report was saved to the file \"%1\".\n\nNo program could be started to show it: "
                          "open the file with a spreadsheet program.")
        .arg(path);
}

// The one box of an export handed on, "icon|title|text": it names the file,
// for a program started or an opener that answered yes may never show it.
QStringList handedOnBoxes(const fxtest::CScriptedDialogs& dialogs)
{
    QStringList out;
    for (const fxtest::CScriptedDialogs::Box& box : dialogs.boxes())
        out << QString::number(int(box.icon)) + "|" + box.title + "|" + box.text;
    return out;
}

QStringList namedFile(const QString& path)
{
    return {QString::number(int(QMessageBox::Information)) +
            QStringLiteral("|Export report to Excel|The report was saved to the file \"%1\".").arg(path)};
}

// A cell of the page as a spreadsheet reads it: its attributes and its
// text without the markup.
struct Cell
{
    QString attributes;
    QString text;
    QString attribute(const QString& name) const
    {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("(?:^|\\s)") + QRegularExpression::escape(name) +
                               QStringLiteral("=\"([^\"]*)\""))
                .match(attributes);
        return m.hasMatch() ? m.captured(1) : QString();
    }
};

QVector<Cell> cellsOf(const QString& page)
{
    QVector<Cell> cells;
    const QRegularExpression td(QStringLiteral("<td([^>]*)>(.*?)</td>"),
                                QRegularExpression::DotMatchesEverythingOption |
                                    QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    for (auto it = td.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured(2);
        text.remove(tag);
        cells.push_back({m.captured(1), text.trimmed()});
    }
    return cells;
}
} // namespace

class TestReportExport : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CLoggedSession> logged;
    QList<QStringList> started;
    QList<QUrl> opened;
    bool openerOpens = false;
    std::function<bool(const QString&, const QStringList&)> realStarter;
    std::function<bool(const QUrl&)> realOpener;

    void recordStarts()
    {
        DesktopLauncher::programStarter() = [this](const QString& program, const QStringList& arguments) {
            started << (QStringList{program} + arguments);
            return true;
        };
    }

private slots:
    void initTestCase()
    {
        realStarter = DesktopLauncher::programStarter();
        realOpener = DesktopLauncher::desktopOpener();
    }
    void init()
    {
        // Nothing outside is ever opened: the desktop's opener is noted.
        opened.clear();
        openerOpens = false;
        DesktopLauncher::desktopOpener() = [this](const QUrl& url) {
            opened << url;
            return openerOpens;
        };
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
        DesktopLauncher::desktopOpener() = realOpener;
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
        QCOMPARE(handedOnBoxes(dialogs), namedFile(path));
        QVERIFY(!dialogs.boxes()[0].hasParent);
        QVERIFY(opened.isEmpty());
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
        fxtest::CScriptedDialogs dialogs;
        QVERIFY(QMetaObject::invokeMethod(&viewer, "StartExecl"));
        QCOMPARE(started.size(), 1);
        QVERIFY(readAll(started[0][1]).contains("8,765.50"));
    }

    // A configuration without the section gains it with the default program
    // (CRLF lines); that program being absent, the desktop's opener is
    // tried, and that failing too the box shows once, naming the file that
    // stays.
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
        // The file is written: a notice that names it, no error.
        QCOMPARE(dialogs.boxes()[0].title, QStringLiteral("Export report to Excel"));
        QCOMPARE(dialogs.boxes()[0].icon, QMessageBox::Information);
        const QStringList files = exported(viewer.work + "/etc");
        QCOMPARE(files.size(), 1);
        const QString path = viewer.work + "/etc/" + files[0];
        QCOMPARE(dialogs.boxes()[0].text, namingBox(path));
        QVERIFY(!dialogs.boxes()[0].hasParent);
        QVERIFY(started.isEmpty());
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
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
    // Anything but an absolute path to an executable file, or a missing
    // configuration: nothing is started, the desktop's opener is tried and,
    // failing, the box names the file. A file that cannot be written: the
    // box alone.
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
        // A file written is named in a notice; only nothing written is an error.
        QCOMPARE(dialogs.boxes()[0].title,
                 fileStays ? QStringLiteral("Export report to Excel") : QStringLiteral("Error"));
        QCOMPARE(dialogs.boxes()[0].icon, fileStays ? QMessageBox::Information : QMessageBox::Warning);
        QVERIFY(started.isEmpty());
        const QStringList files = exported(viewer.work + "/etc");
        QCOMPARE(files.size(), fileStays ? 1 : 0);
        if (fileStays) {
            const QString path = viewer.work + "/etc/" + files[0];
            QCOMPARE(dialogs.boxes()[0].text, namingBox(path));
            QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        } else {
            QCOMPARE(dialogs.boxes()[0].text, Unable);
            QVERIFY(opened.isEmpty());
        }
    }

    void missingProgramGoesToOpener_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("opens");
        QTest::newRow("missing program, opened") << QByteArray("[IDS_REPORT]\r\nPathExe=%1/absent\r\n") << true;
        QTest::newRow("missing program, not opened") << QByteArray("[IDS_REPORT]\r\nPathExe=%1/absent\r\n") << false;
        QTest::newRow("default program") << QByteArray("[SERVERS]\r\nHost=127.0.0.1\r\n") << true;
    }
    // The configured program missing, the file goes to the desktop's
    // opener: whatever it answers, the file written is named (answering yes
    // it may still have found no program for the sheet).
    void missingProgramGoesToOpener()
    {
        QFETCH(QByteArray, config);
        QFETCH(bool, opens);
        if (!config.contains("PathExe") && QFile::exists(excel::Export::DefaultProgram))
            QSKIP("A spreadsheet program is installed at the default path.");
        recordStarts();
        openerOpens = opens;
        QVERIFY(writeFile(env->Path() + "/transport.cfg", QString::fromLatin1(config).arg(env->Path()).toLocal8Bit(),
                          Plain));
        CTestViewer viewer(logged->session.get(), nullptr, env->Path());
        fxtest::CScriptedDialogs dialogs;
        QVERIFY(QMetaObject::invokeMethod(&viewer, "StartExecl"));
        const QStringList files = exported(viewer.work + "/etc");
        QCOMPARE(files.size(), 1);
        const QString path = viewer.work + "/etc/" + files[0];
        QCOMPARE(readAll(path), viewer.GenerateReport().toUtf8());
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        QVERIFY(opened[0].isLocalFile());
        QVERIFY(started.isEmpty());
        if (opens) {
            QCOMPARE(handedOnBoxes(dialogs), namedFile(path));
        } else {
            QCOMPARE(dialogs.boxes().size(), 1);
            QCOMPARE(dialogs.boxes()[0].title, QStringLiteral("Export report to Excel"));
            QCOMPARE(dialogs.boxes()[0].text, namingBox(path));
        }
    }

    // The export handed to an opener that answers yes, with the real boxes:
    // the box naming the file runs its own loop, where the trader reads it
    // and closes it.
    void handedOnNamesTheFileInTheRealBox()
    {
        recordStarts();
        openerOpens = true;
        QVERIFY(writeFile(env->Path() + "/transport.cfg",
                          "[IDS_REPORT]\r\nPathExe=" + env->Path().toLocal8Bit() + "/absent\r\n", Plain));
        CTestViewer viewer(logged->session.get(), nullptr, env->Path());
        QStringList read;
        QTimer trader;
        trader.setInterval(20);
        QObject::connect(&trader, &QTimer::timeout, [&read] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            read << box->windowTitle() + "|" + box->text();
            if (QAbstractButton* ok = box->buttons().value(0))
                QTest::mouseClick(ok, Qt::LeftButton);
        });
        trader.start();
        QVERIFY(QMetaObject::invokeMethod(&viewer, "StartExecl"));
        trader.stop();
        const QStringList files = exported(viewer.work + "/etc");
        QCOMPARE(files.size(), 1);
        const QString path = viewer.work + "/etc/" + files[0];
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        QCOMPARE(
            read,
            QStringList{QStringLiteral("Export report to Excel|The report was saved to the file \"%1\".").arg(path)});
        QVERIFY(started.isEmpty());
    }

    void numbersAndTimesInLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("de_DE") << "de_DE";
        QTest::newRow("fr_FR") << "fr_FR";
    }
    // In any locale of the terminal, every number cell of the exported page
    // carries its value in the form a spreadsheet reads whatever its own
    // locale, next to the text the trader sees; and each row's time keeps
    // its seconds and a four-digit year, on screen and in the page.
    void numbersAndTimesInLocale()
    {
        QFETCH(QString, locale);
        // The terminal takes its locale from the environment, once: each
        // locale is a run of this program of its own.
        if (qEnvironmentVariable("FX_EXPORT_LOCALE") != locale) {
            const QString name = locale + QStringLiteral(".UTF-8");
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("LC_ALL"), name);
            environment.insert(QStringLiteral("LANG"), name);
            environment.insert(QStringLiteral("FX_EXPORT_LOCALE"), locale);
            QProcess run;
            run.setProcessEnvironment(environment);
            run.setProcessChannelMode(QProcess::MergedChannels);
            const QString function =
                QStringLiteral("numbersAndTimesInLocale:") + QLatin1String(QTest::currentDataTag());
            run.start(QCoreApplication::applicationFilePath(), {function});
            QVERIFY(run.waitForFinished(180000));
            const QByteArray output = run.readAll();
            QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, output.constData());
            QVERIFY2(output.contains("PASS   : TestReportExport::" + function.toLatin1().replace(':', '(') + ")"),
                     output.constData());
            return;
        }
        const QLocale shown;
        QCOMPARE(QLocale::system().name(), QLocale(locale).name());
        QCOMPARE(shown.name(), QLocale::system().name());
        // Thousands grouped, as the finding's sizes were.
        QCOMPARE(shown.toString(10000).size(), 6);
        using namespace statementbytes;
        // 9 December 2025, 11:19:16 and 11:19:47.
        const double day = 46000.0;
        Op trade = Trade("EUR", "USD", 10000, 0, 4);
        trade.time = day + (11 * 3600 + 19 * 60 + 16) / 86400.0;
        trade.balance = 4996;
        trade.currentResult = -12.5;
        Op close = Trade("EUR", "USD", -10000, 20, 0);
        close.kind = 2;
        close.time = day + (11 * 3600 + 19 * 60 + 47) / 86400.0;
        close.balance = 5016;
        logged->session->reports().InitPacketTime_W(Packet(181, WideBody(1, 1, {trade, close})));
        FillStatement(*logged, 5000, 5016);
        recordStarts();
        QVERIFY(writeFile(env->Path() + "/transport.cfg", "[IDS_REPORT]\r\nPathExe=/bin/true\r\n", Plain));
        CTestViewer viewer(logged->session.get(), nullptr, env->Path());
        fxtest::CScriptedDialogs dialogs;
        QVERIFY(QMetaObject::invokeMethod(&viewer, "StartExecl"));
        QCOMPARE(started.size(), 1);
        QCOMPARE(handedOnBoxes(dialogs), namedFile(started[0][1]));
        const QString page = QString::fromUtf8(readAll(started[0][1]));
        QVERIFY(page.startsWith(QStringLiteral("<html xmlns:x=\"urn:schemas-microsoft-com:office:excel\">")));

        // The value each number cell gives a spreadsheet, by the text shown.
        QMap<QString, QStringList> values;
        for (const Cell& cell : cellsOf(page)) {
            const QString value = cell.attribute(QStringLiteral("sdval"));
            if (value.isEmpty())
                continue;
            QCOMPARE(cell.attribute(QStringLiteral("x:num")), value);
            // Read in English (US), whatever the spreadsheet's own language.
            QVERIFY2(cell.attribute(QStringLiteral("sdnum")).startsWith(QStringLiteral("1033;")),
                     qPrintable(cell.attributes));
            bool ok = false;
            QLocale::c().toDouble(value, &ok);
            QVERIFY2(ok, qPrintable(value));
            values[value] << cell.text;
        }
        const QString dollar = QStringLiteral("$");
        struct Expected
        {
            const char* value;
            QString text;
        };
        const Expected expected[] = {
            {"10000", shown.toString(10000)}, // size
            {"1.2346", shown.toString(1.2346, 'f', 4)}, // price
            {"-4.00", QStringLiteral("-") + dollar + shown.toString(4.0, 'f', 2)}, // commission
            {"4996.00", dollar + shown.toString(4996.0, 'f', 2)}, // balance after the trade
            {"20.00", dollar + shown.toString(20.0, 'f', 2)}, // trade result
            {"-12.50", QStringLiteral("-") + dollar + shown.toString(12.5, 'f', 2)}, // current result
            {"5000.00", dollar + shown.toString(5000.0, 'f', 2)}, // opening balance
            {"5016.00", dollar + shown.toString(5016.0, 'f', 2)}, // closing balance
        };
        for (const Expected& e : expected) {
            const QStringList texts = values.value(QLatin1String(e.value));
            QVERIFY2(!texts.isEmpty(), qPrintable(QStringLiteral("%1 in\n%2").arg(e.value, page)));
            QVERIFY2(texts.contains(e.text), qPrintable(e.text + " / " + texts.join(" | ")));
        }
        // A cell of words carries no number.
        for (const Cell& cell : cellsOf(page))
            if (cell.text.contains(QStringLiteral("&#")))
                QVERIFY2(cell.attribute(QStringLiteral("sdval")).isEmpty(), qPrintable(cell.text));

        // Each row's time, in the page and on screen.
        viewer.InitData();
        const QString screen = viewer.pageView()->toPlainText();
        for (const char* seconds : {"11:19:16", "11:19:47"}) {
            bool inPage = false;
            for (const Cell& cell : cellsOf(page))
                inPage = inPage || (cell.text.contains(QLatin1String(seconds)) && cell.text.contains("2025"));
            QVERIFY2(inPage, qPrintable(page));
            QVERIFY2(screen.contains(QLatin1String(seconds)), qPrintable(screen));
        }
        QCOMPARE(screen.count(QStringLiteral("2025")), 2);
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
        fxtest::CScriptedDialogs dialogs;
        excel::Export first(folder, "rep_same.xls", env->Path() + "/transport.cfg", "t", "m");
        QVERIFY(first.GenerateReport("first"));
        excel::Export second(folder, "rep_same.xls", env->Path() + "/transport.cfg", "t", "m");
        QVERIFY(second.GenerateReport(QStringLiteral("zweite Fassung ü")));
        QCOMPARE(readAll(folder + "/rep_same.xls"), QStringLiteral("zweite Fassung ü").toUtf8());
        QCOMPARE(started.size(), 2);
        QCOMPARE(dialogs.boxes().size(), 2);
    }
};

QTEST_MAIN(TestReportExport)
#include "tst_reportexport.moc"
