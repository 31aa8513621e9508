// The core's file logger over log4cplus: the line layout, levels and type
// words, rolling in a temporary folder, the column list, the settings page
// and its defaults file, the event filter, packing the logs, and that no
// password reaches the file.
#include "core/app/core.h"
#include "core/app/corelog4cplus.h"
#include "core/testing/xercesscope.h"
#include "core/tests/host/host/fixtures/fixtureapi.h"
#include "modkit/gui/propertyhead.h"
#include "modkit/records/coremessages.h"
#include "modkit/gui/propertywork.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/testing/pipewatch.h"
#include "modkit/testing/testenvironment.h"

#include <log4cplus/spi/loggingevent.h>

#include <QDir>
#include <QLibrary>
#include <QThread>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <cstring>
#include <memory>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// One entry for each CORE_RECIVE_EVENT, holding the thread it was delivered on. It is a global
// because the hook is a plain function with no place for a context.
QList<QThread*> g_eventThreads;
void recordEventThread(const char*, void*, int message, FX_WPARAM, FX_LPARAM)
{
    if (message == CORE_RECIVE_EVENT)
        g_eventThreads << QThread::currentThread();
}

// A file that cannot be opened gives an empty list, so the callers' size checks fail before a line
// is read. Empty parts are skipped, so the line end after the last record adds no entry.
QStringList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// lstat does not follow links, so a link is reported as S_IFLNK and not as the type of its target.
// 0 means nothing stands at the path.
mode_t typeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// Indexes of the page as the logger builds it.
enum { Logging = 0, Defaults = 1 };
// Positions within the Logging group. applyPage leaves Folder at 3 alone, but it still counts,
// which puts MessageType at 4.
enum { Level = 0, FileSize = 1, Count = 2, Folder = 3, MessageType = 4 };
} // namespace

// Each test function and data row runs on a fresh environment, core and logger. The member order
// matters: the XML library is set up first and shut down last, and the logger, which is built on a
// raw pointer to the core, goes before the core.
class TestFileLog : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;
    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<CCore> m_core;
    std::unique_ptr<CoreLog4CPlus> m_log;

    QString userTemp() const { return m_env->Home() + "/.quarneforex/temp"; }
    QString logFile() const { return userTemp() + "/vormi.log"; }

    // Applies the page with the given values, as the property service hands it back.
    void applyPage(int level, int fileSize, int count, int messageType, bool asDefault, CoreLog4CPlus& log)
    {
        // Starts from the page the logger itself hands out, so values not set here keep what the
        // logger had. The change names log.identity() as its owner; a page of another owner also
        // answers 0 but is ignored, so the 0 at the end does not alone prove that the values took.
        // A failed check leaves only this helper, and the calling test runs on.
        PROPERTY_PAGE shown;
        QCOMPARE(log.GetSettingsPage(&shown), 0);
        CPropertyHead edited(shown);
        edited.SetProperty(Logging, Level, level);
        edited.SetProperty(Logging, FileSize, fileSize);
        edited.SetProperty(Logging, Count, count);
        edited.SetProperty(Logging, MessageType, messageType);
        edited.SetProperty(Defaults, 0, asDefault);
        PROPERTY_CHANGE change = {&edited.page(), log.identity(), 1, 0};
        QCOMPARE(log.ApplySettings(&change), 0);
    }

private slots:
    // Qt Test calls this before every test function and every data row. The paths are set before
    // the logger is made, because the logger takes its folder, userTemp(), from the core's home.
    void init()
    {
        m_env.reset(new fxtest::TestEnvironment());
        QVERIFY(m_env->IsValid());
        m_core.reset(new CCore());
        m_core->SetPaths(m_env->Path() + "/root", m_env->Home());
        QVERIFY(QDir().mkpath(userTemp()));
        m_log.reset(new CoreLog4CPlus(m_core.get()));
    }
    // The reverse order of init(): the logger refers to the core, and the core's home lies in the
    // environment's folder.
    void cleanup()
    {
        m_log.reset();
        m_core.reset();
        m_env.reset();
    }

    // Types 0 and 1 have words of their own and any other, here 7, reads UNKNOWN. The levels
    // differ from row to row to show that they do not affect the word.
    void lineLayoutAndTypeWords_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("word");

        QTest::newRow("user") << 0 << 2 << "USER";
        QTest::newRow("system") << 1 << 5 << "SYSTEM";
        QTest::newRow("other type") << 7 << 0 << "UNKNOWN";
    }
    void lineLayoutAndTypeWords()
    {
        QFETCH(int, type);
        QFETCH(int, level);
        QFETCH(QString, word);

        m_log->RebuildSettings();
        QCOMPARE(m_log->SetLevel(0), 0);
        QCOMPARE(m_log->Write("Start program", "main", type, level), 0);
        const QStringList lines = fileLines(logFile());
        QCOMPARE(lines.size(), 1);
        // Date, time, source, type word and text, parted by bars, as in
        // "07-03-2011|14:05:09|main|SYSTEM|Start program". Both ends are anchored, so an extra
        // field fails the match.
        const QRegularExpression layout("^\\d\\d-\\d\\d-\\d{4}\\|\\d\\d:\\d\\d:\\d\\d\\|main\\|" + word +
                                        "\\|Start program$");
        QVERIFY2(layout.match(lines.at(0)).hasMatch(), qPrintable(lines.at(0)));
    }

    void levelsOutsideTheRange()
    {
        m_log->RebuildSettings();
        QCOMPARE(m_log->SetLevel(0), 0);
        // A refused level must leave the old one in force: the record of level 0 written next is
        // still kept.
        QCOMPARE(m_log->SetLevel(6), 1);
        QCOMPARE(m_log->Write("kept", "main", 0, 0), 0);
        // 6 and -1 lie just outside the range 0 to 5. Such records answer 1 and, like the null
        // record, leave no line, so only "kept" is in the file.
        QCOMPARE(m_log->Write("lost", "main", 0, 6), 1);
        QCOMPARE(m_log->Write("lost", "main", 0, -1), 1);
        QCOMPARE(m_log->WriteRecord(nullptr), 1);
        QCOMPARE(fileLines(logFile()).size(), 1);
    }

    void recordsBelowTheLevelAreDropped()
    {
        applyPage(3, 1024, 10, 2, false, *m_log);
        // A record below the level also answers 0, the same as one that was written, so only the
        // file shows which of the two was dropped.
        QCOMPARE(m_log->Write("info", "main", 0, 2), 0);
        QCOMPARE(m_log->Write("warning", "main", 0, 3), 0);
        const QStringList lines = fileLines(logFile());
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.at(0).endsWith("|warning"));
    }

    void rollsAtTheSizeAndKeepsTheCount()
    {
        // The size is in kilobytes: 200 means 204800 bytes. A line takes about 1033 bytes (32 of
        // prefix, 1000 of text, the line end), so a file fills after some 199 lines and 700 lines
        // roll it three times. With a count of 2 the oldest file must then be gone, which is why
        // ".3" may not exist.
        applyPage(0, 200, 2, 2, false, *m_log);
        const QString text(1000, QLatin1Char('x'));
        for (int i = 0; i < 700; ++i)
            m_log->Write(text, "main", 1, 2);
        QVERIFY(QFile::exists(logFile()));
        QVERIFY(QFile::exists(logFile() + ".1"));
        QVERIFY(QFile::exists(logFile() + ".2"));
        QVERIFY(!QFile::exists(logFile() + ".3"));
        // The slack of 2048 bytes leaves room for the line that crosses the limit before the file
        // is rolled.
        QVERIFY(QFileInfo(logFile() + ".1").size() <= 200 * 1024 + 2048);
    }

    void logFileThatIsNoPlainFile_data()
    {
        QTest::addColumn<int>("standing"); // S_IFIFO, S_IFLNK (to another file) or S_IFDIR
        QTest::newRow("pipe") << int(S_IFIFO);
        QTest::newRow("link to another file") << int(S_IFLNK);
        QTest::newRow("folder") << int(S_IFDIR);
    }
    // Whatever stands at the log file's name in place of the file neither
    // holds the logger nor receives its records: it is moved aside as itself
    // and the records go to a fresh file.
    void logFileThatIsNoPlainFile()
    {
        QFETCH(int, standing);
        // The target of the link row. It is made in all rows, so the last check of its content can
        // run for each of them.
        const QString other = m_env->FilePath("other.txt");
        {
            QFile file(other);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a log\n");
        }
        const QByteArray at = QFile::encodeName(logFile());
        if (standing == S_IFIFO)
            QCOMPARE(::mkfifo(at.constData(), 0600), 0);
        else if (standing == S_IFLNK)
            QVERIFY(QFile::link(other, logFile()));
        else
            QVERIFY(QDir().mkdir(logFile()));
        // This is a check as well: Qt Test fails the test if the announced warning does not come.
        // It has to stand before the logger opens its file.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Log .*/vormi\\.log was no plain file: kept as "
                                                              ".*/vormi\\.log\\.broken, a fresh log started$"));
        {
            // Opening a pipe for writing blocks until someone reads from it, so a logger that
            // opened the name as it stands would hang in the pipe row. The watch covers opening
            // and writing, and stop() tells whether it had to step in.
            PipeWatch watch(logFile());
            m_log->RebuildSettings();
            QCOMPARE(m_log->SetLevel(0), 0);
            QCOMPARE(m_log->Write("Start program", "main", 0, 2), 0);
            QVERIFY2(!watch.stop(), "the logger waited on a pipe");
        }
        QCOMPARE(typeOf(logFile()), mode_t(S_IFREG));
        // The same type under the new name shows that the thing itself was renamed, not opened,
        // followed or copied.
        QCOMPARE(typeOf(logFile() + ".broken"), mode_t(standing));
        const QStringList lines = fileLines(logFile());
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.at(0).endsWith("|Start program"));
        // In the link row, a record written through the link would have ended up in this file.
        QFile kept(other);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("not a log\n"));
    }

    // Only the value gives way to "***"; the key, the separator with its blanks and the text
    // behind the value stay as they were.
    void passwordsNeverReachTheFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");

        QTest::newRow("key=value") << "login as bob password=secret42 ok"
                                   << "login as bob password=*** ok";
        QTest::newRow("key: value") << "Password: secret42 next"
                                    << "Password: *** next";
        // An unquoted value ends at the semicolon, so the port after it survives.
        QTest::newRow("short key") << "pwd=secret42;port=80"
                                   << "pwd=***;port=80";
        // A quoted value is replaced whole, quotes and blanks included; stopping at the first
        // blank would leave "with blank" in the file. The key need only end in the word, whatever
        // its case.
        QTest::newRow("quoted") << "proxyPassword = \"secret42 with blank\" done"
                                << "proxyPassword = *** done";
        QTest::newRow("no secret") << "connected to 127.0.0.1"
                                   << "connected to 127.0.0.1";
    }
    void passwordsNeverReachTheFile()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        m_log->RebuildSettings();
        m_log->SetLevel(0);
        m_log->Write(text, "dealing", 0, 2);
        QFile file(logFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        // The whole file is searched, not just the record's line, so a copy of the text written
        // anywhere else in it would fail too.
        QVERIFY(!content.contains("secret42"));
        // Trimming takes off the line end, so that the record's text stands last.
        QVERIFY2(content.trimmed().endsWith(written.toUtf8()), content.constData());
    }

    void columns()
    {
        // A count of 0 with no array only asks how many columns there are. The caller then makes
        // room and calls again with that number.
        coreLogColumns query = {0, nullptr};
        QCOMPARE(m_log->GetColumns(&query), 0);
        QCOMPARE(query.count, 7);

        coreLogColumn some[5];
        std::memset(some, 0x55, sizeof(some));
        // Any count but 0 or the full 7 is tried here with 5: it is refused and the array is left
        // alone, so the width still reads as four bytes of 0x55.
        coreLogColumns wrong = {5, some};
        QCOMPARE(m_log->GetColumns(&wrong), 1);
        QCOMPARE(some[0].width, 0x55555555);

        m_core->InsertCoreTranslations();
        coreLogColumn all[7];
        coreLogColumns request = {7, all};
        QCOMPARE(m_log->GetColumns(&request), 0);
        const char* titles[7] = {"Date", "Time", "Module", "Type", "Message", "File", "Line"};
        const int widths[7] = {80, 80, 80, 60, 300, 100, 80};
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(QString::fromUtf16(all[i].title), QString(titles[i]));
            QCOMPARE(all[i].width, widths[i]);
        }
        QCOMPARE(m_log->GetColumns(nullptr), 1);
    }

    void settingsPageRoundTrip()
    {
        PROPERTY_PAGE shown;
        QCOMPARE(m_log->GetSettingsPage(&shown), 0);
        QCOMPARE(shown.groupCount, 2);
        QCOMPARE(shown.owner.object, m_log->identity());
        CPropertyHead defaults(shown);
        // What a logger uses when no defaults file is stored. The second logger below must differ
        // from these in all four values.
        QCOMPARE(defaults.GetPropertyItem(Logging, Level).toInt(), 2);
        QCOMPARE(defaults.GetPropertyItem(Logging, FileSize).toInt(), 1024);
        QCOMPARE(defaults.GetPropertyItem(Logging, Count).toInt(), 10);
        QCOMPARE(defaults.GetPropertyItem(Logging, MessageType).toInt(), 0);
        QCOMPARE(m_log->folder(), userTemp());

        const QString defaultsFile = userTemp() + "/LogDefault.vdd";
        // The two calls differ only in the last argument, so the file appearing after the second
        // one comes from the "as default" flag and not from the values.
        applyPage(4, 500, 3, 1, false, *m_log);
        QVERIFY(!QFile::exists(defaultsFile));

        applyPage(4, 500, 3, 1, true, *m_log);
        QVERIFY(QFile::exists(defaultsFile));
        // The flag works once: it is off again after storing, so applying the page the next time
        // does not overwrite the defaults unasked.
        QCOMPARE(m_log->page()->GetPropertyItem(Defaults, 0).toBool(), false);

        // A logger made afterwards starts from the stored defaults.
        CoreLog4CPlus again(m_core.get());
        PROPERTY_PAGE reread;
        QCOMPARE(again.GetSettingsPage(&reread), 0);
        CPropertyHead stored(reread);
        // This logger was never given a page, so 4, 500, 3 and 1 in place of 2, 1024, 10 and 0 can
        // only come from the stored file.
        QCOMPARE(stored.GetPropertyItem(Logging, Level).toInt(), 4);
        QCOMPARE(stored.GetPropertyItem(Logging, FileSize).toInt(), 500);
        QCOMPARE(stored.GetPropertyItem(Logging, Count).toInt(), 3);
        QCOMPARE(stored.GetPropertyItem(Logging, MessageType).toInt(), 1);
        // The flag is not carried over as set, or each new logger would start with it on.
        QCOMPARE(stored.GetPropertyItem(Defaults, 0).toBool(), false);
    }

    void pagesOfOtherOwnersAreLeftAlone()
    {
        QCOMPARE(m_log->ApplySettings(nullptr), 1);
        PROPERTY_PAGE shown;
        m_log->GetSettingsPage(&shown);
        CPropertyHead other(shown);
        other.getPropertyGroup(0);
        // The address of a local serves as a foreign owner; it only has to differ from the
        // logger's identity.
        other.page().owner.object = &shown;
        other.SetProperty(Logging, Level, 5);
        PROPERTY_CHANGE change = {&other.page(), &shown, 1, 0};
        // A foreign page is no error and answers 0, unlike the null change above, which answers 1.
        // That the level is still 2 and not 5 shows it was passed over.
        QCOMPARE(m_log->ApplySettings(&change), 0);
        QCOMPARE(m_log->page()->GetPropertyItem(Logging, Level).toInt(), 2);
    }

    void withoutPageNothingIsApplied()
    {
        PROPERTY_PAGE page;
        // A zeroed page has no groups. It is refused even when the change names the logger as its
        // owner, so the content is checked as well as the owner.
        std::memset(&page, 0, sizeof(page));
        QCOMPARE(m_log->LoadSettings(&page), 1);
        PROPERTY_CHANGE change = {&page, m_log->identity(), 1, 0};
        QCOMPARE(m_log->ApplySettings(&change), 1);
        QCOMPARE(m_log->GetSettingsPage(nullptr), 1);
    }

    // A record passes only when the flag reads "true" and the type word in its text is the wanted
    // one; each rejecting row breaks one of the two.
    void eventFilter_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("match");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("user record, user filter") << "true"
                                                  << "USER"
                                                  << "main|USER|x" << true;
        QTest::newRow("system record, user filter") << "true"
                                                    << "USER"
                                                    << "main|SYSTEM|x" << false;
        QTest::newRow("system record, system filter") << "true"
                                                      << "SYSTEM"
                                                      << "main|SYSTEM|x" << true;
        QTest::newRow("flag not true") << "false"
                                       << "USER"
                                       << "main|USER|x" << false;
    }
    void eventFilter()
    {
        QFETCH(QString, flag);
        QFETCH(QString, match);
        QFETCH(QString, message);
        QFETCH(bool, accepted);
        const CoreLogFilter filter(flag.toStdString(), match.toStdString());
        const log4cplus::spi::InternalLoggingEvent event("CoreLog", log4cplus::INFO_LOG_LEVEL, message.toStdString(),
                                                         "file", 1);
        // Only ACCEPT is told apart from the rest, so the test does not fix whether a rejected
        // record gets DENY or NEUTRAL.
        QCOMPARE(filter.decide(event) == log4cplus::spi::ACCEPT, accepted);
    }

    // A record logged on another thread raises "Log message" on the GUI
    // thread: the core and its subscribers are never called from a worker.
    void logEventRaisedOnTheGuiThread()
    {
        const QString path = qEnvironmentVariable("FX_FIXTURE_DIR") + "/libfxfix_recorder.so";
        QCOMPARE(m_core->LoadModule(path, nullptr), 0);
        QLibrary library(path);
        auto setHook = reinterpret_cast<void (*)(FixtureHook)>(library.resolve("FixtureSetHook"));
        QVERIFY(setHook);
        m_core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        coreNameInterface name;
        // Cleared first, so the fields not set below are zero and not leftovers of the stack.
        std::memset(&name, 0, sizeof(name));
        std::strcpy(name.type, "LOGVIEW");
        std::strcpy(name.owner, "TOLMAR");
        std::strcpy(name.name, "viewer");
        name.word = reinterpret_cast<intptr_t>(m_core->Modules().getItemOne(0));
        int object = 0;
        // The address of this local stands for the interface. The subscription below uses the same
        // address as its handle, which ties it to the interface registered here.
        name.pointer = &object;
        SendMessageCallback(m_core.get(), CORE_REGISTER_INTERFACE, reinterpret_cast<FX_WPARAM>(&name), 0);
        coreSubscribeEvent subscription;
        std::memset(&subscription, 0, sizeof(subscription));
        std::strcpy(subscription.name, "Log message");
        subscription.handle = name.pointer;
        subscription.object = &object;
        // -1 has every bit set.
        subscription.mask = -1;
        m_core->HandleMessage(CORE_SUBSCRIBE_EVENT, reinterpret_cast<FX_WPARAM>(&subscription), 0);
        // Emptied before the hook goes in, so events raised while the module was set up are not
        // counted.
        g_eventThreads.clear();
        setHook(&recordEventThread);

        auto helper = std::make_shared<CoreLog4CPlusHelper>(m_core.get());
        log4cplus::SharedAppenderPtr appender(new CoreLogAppender(helper));
        const log4cplus::spi::InternalLoggingEvent event("CoreLog", log4cplus::ERROR_LOG_LEVEL, "worker|USER|x",
                                                         "file", 1);
        // The event goes straight to the appender, past the logger's level and settings, so that
        // the thread is the only thing under test. The references hold because the worker is
        // joined before either object goes.
        std::thread worker([&appender, &event]() { appender->doAppend(event); });
        worker.join();
        // The worker has ended, but its event may still be waiting for this thread. QTRY_COMPARE
        // keeps the event loop running until it is delivered; a plain compare could look too
        // early. It also has to come before first(), which needs an entry.
        QTRY_COMPARE(g_eventThreads.size(), 1);
        QCOMPARE(g_eventThreads.first(), QThread::currentThread());
        setHook(nullptr);
        appender->close();
    }

    void sendLogsPacksAndAnswersNotSent()
    {
        QDir work(m_env->WorkFolder());
        QVERIFY(work.mkpath("Temp"));
        // SendLogs looks for "Temp" below the current folder, not in the logger's own folder, so
        // the working folder must be set before the call.
        QVERIFY(QDir::setCurrent(work.path()));
        // The current log, a rolled one and a file of another ending: the first two are each
        // packed under their own name plus ".zip", the third is passed over.
        for (const char* name : {"Temp/vormi.log", "Temp/vormi.log.2", "Temp/vormi.txt"}) {
            QFile file(work.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("07-03-2011|14:05:09|main|SYSTEM|Start program\n");
        }
        // 1 means not sent. The packed files are there all the same, so the answer says nothing
        // about the packing.
        QCOMPARE(m_log->SendLogs(), 1);
        QVERIFY(QFile::exists(work.filePath("Temp/vormi.log.zip")));
        QVERIFY(QFile::exists(work.filePath("Temp/vormi.log.2.zip")));
        QVERIFY(!QFile::exists(work.filePath("Temp/vormi.txt.zip")));
        QFile packed(work.filePath("Temp/vormi.log.zip"));
        QVERIFY(packed.open(QIODevice::ReadOnly));
        // These two bytes open a gzip stream, so despite the ".zip" ending the packed file is no
        // zip archive.
        QCOMPARE(packed.read(2), QByteArray("\x1f\x8b"));
    }

    // The logs sent are the program's own files of the working folder, where
    // others may put links: a link is not read (its file would be sent away)
    // nor is a packed file written through one.
    void sendLogsTakesNoLink()
    {
        QDir work(m_env->WorkFolder());
        QVERIFY(work.mkpath("Temp"));
        QVERIFY(QDir::setCurrent(work.path()));
        const QString secret = m_env->FilePath("secret.txt");
        const QString theirs = m_env->FilePath("theirs.txt");
        for (const QString& path : {secret, theirs}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("untouched\n");
        }
        {
            QFile file(work.filePath("Temp/vormi.log"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("07-03-2011|14:05:09|main|SYSTEM|Start program\n");
        }
        // A link in place of a log to be read. Following it would pack the content of secret.txt.
        QVERIFY(QFile::link(secret, work.filePath("Temp/vormi.log.1")));
        // This link stands at the very name that packing vormi.log would write to, so opening it
        // for writing would overwrite theirs.txt.
        QVERIFY(QFile::link(theirs, work.filePath("Temp/vormi.log.zip")));
        {
            PipeWatch watch(work.filePath("Temp/vormi.log.1"));
            QCOMPARE(m_log->SendLogs(), 1);
            QVERIFY(!watch.stop());
        }
        QVERIFY(!QFile::exists(work.filePath("Temp/vormi.log.1.zip")));
        // The link is still a link: it was neither replaced by a packed file nor removed.
        QCOMPARE(typeOf(work.filePath("Temp/vormi.log.zip")), mode_t(S_IFLNK));
        for (const QString& path : {secret, theirs}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("untouched\n"));
        }
    }
};

QTEST_MAIN(TestFileLog)
#include "tst_filelog.moc"
