// A module's stream log and the text-file log.
#include "modkit/records/coremessages.h"
#include "modkit/module/log.h"
#include "modkit/module/messlog.h"
#include "modkit/testing/pipewatch.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace {
// The strings are deep copies, so a test can still check a record after the log has reused its
// buffer.
struct Seen
{
    QString source;
    int type;
    int level;
    QString text;
};

// The callbacks are plain functions without a context of their own, so they report through these
// globals. init() resets only the list and the call count; the last target and lparam carry over
// from test to test.
std::vector<Seen> seen;
int calls = 0;
void* lastTarget = nullptr;
FX_LPARAM lastLparam = -1;

// There is no locking here, so this suits only tests that log from one thread. The two-thread test
// has its own atomic counters.
int recordFunction(const coreLogRecord* record)
{
    seen.push_back({QString::fromUtf16(record->source), record->type, record->level, QString::fromUtf16(record->text)});
    return 1;
}

// Counts every message, whatever its kind, so a count of 1 proves that binding sent nothing else.
// The answer goes back through wparam, which carries the address of the caller's function pointer.
int coreCallback(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    ++calls;
    lastTarget = target;
    lastLparam = lparam;
    if (message == CORE_GET_LOG_FUNCTION)
        *reinterpret_cast<FX_LOG_FUNCTION*>(wparam) = &recordFunction;
    return 0;
}

// Atomic because the record function runs on both the worker and the main thread.
std::atomic<int> countedRecords{0};
std::atomic<int> spoiledRecords{0};

int countingFunction(const coreLogRecord* record)
{
    // A whole record is one letter repeated.
    const QString text = QString::fromUtf16(record->text);
    // The empty check must come first, as at(0) needs a character. A mixed text such as "wwgw"
    // counts 3 of its first letter against a size of 4 and is marked as spoiled.
    if (text.isEmpty() || text.count(text.at(0)) != text.size())
        ++spoiledRecords;
    ++countedRecords;
    return 0;
}

int countingCore(void*, int message, FX_WPARAM wparam, FX_LPARAM)
{
    if (message == CORE_GET_LOG_FUNCTION)
        *reinterpret_cast<FX_LOG_FUNCTION*>(wparam) = &countingFunction;
    return 0;
}

// The caller's function pointer is left untouched, so a null result has to come from the log
// itself.
int silentCore(void*, int, FX_WPARAM, FX_LPARAM)
{
    return 0;
}

// What may stand at a log's path in place of its file.
enum class Taken { Pipe, LinkToPlain, DanglingLink, LinkToPipe, Folder };

// lstat describes a link itself and not what it leads to, which is what lets the tests tell a link
// from a plain file. Zero means that nothing stands at the path.
mode_t typeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// Puts the form at the path; a link leads into "elsewhere/" beside it.
void take(const QString& path, Taken form)
{
    const QByteArray at = QFile::encodeName(path);
    QDir().mkpath("elsewhere");
    // The path is made absolute because a link's target is resolved from the folder that holds the
    // link, not from the working folder.
    const QByteArray elsewhere = QFile::encodeName(QDir::current().filePath("elsewhere"));
    switch (form) {
    case Taken::Pipe:
        ::mkfifo(at.constData(), 0600);
        break;
    case Taken::LinkToPlain: {
        QFile theirs("elsewhere/theirs.log");
        if (theirs.open(QIODevice::WriteOnly))
            theirs.write("theirs\n");
        ::symlink((elsewhere + "/theirs.log").constData(), at.constData());
        break;
    }
    // The target is deliberately never created. If it exists later, something has opened the link
    // for writing.
    case Taken::DanglingLink:
        ::symlink((elsewhere + "/gone.log").constData(), at.constData());
        break;
    case Taken::LinkToPipe:
        ::mkfifo((elsewhere + "/pipe").constData(), 0600);
        ::symlink((elsewhere + "/pipe").constData(), at.constData());
        break;
    case Taken::Folder:
        QDir().mkpath(path);
        break;
    }
}

// The expected counterpart to the lookup by path. All three link forms map to S_IFLNK, whatever
// they lead to.
mode_t typeOf(Taken form)
{
    return form == Taken::Pipe ? S_IFIFO : form == Taken::Folder ? S_IFDIR : S_IFLNK;
}

// The newline that ends the last line would add an empty entry, so that entry is dropped: "a\nb\n"
// gives two lines. A file that cannot be opened gives the same empty list as an empty one.
QStringList lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList out = QString::fromUtf8(file.readAll()).split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}
} // namespace

// Test data columns travel through QVariant, which needs the enum registered as a metatype. The
// macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Taken)

class LogTest : public QObject
{
    Q_OBJECT

private slots:
    // HOME points to a scratch folder, so a log that did expand "~" would leave its file where
    // textLogFolders can look for it.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toLocal8Bit());
    }
    // Runs before each test and each data row. The fresh working folder matters because the log
    // paths below are relative, so files left by one row cannot affect the next.
    void init()
    {
        seen.clear();
        calls = 0;
        m_dir.reset(new QTemporaryDir());
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir::setCurrent(m_dir->path()));
    }

    void bindingAsksTheCoreOnce()
    {
        Log log;
        // Only the address of this variable is used, to see that the target reaches the callback
        // unchanged.
        int core = 0;
        QVERIFY(log.Create(QString("Chart"), &coreCallback, &core) == &recordFunction);
        QCOMPARE(calls, 1);
        QCOMPARE(lastTarget, static_cast<void*>(&core));
        QCOMPARE(lastLparam, FX_LPARAM(0));
        // Type and level are streamed like text but do not appear in it. LOG_END sends the
        // collected pieces as one record.
        log << LOG_USER << LOG_INFO << "opened " << 3 << LOG_END;
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(seen[0].source, QString("Chart"));
        QCOMPARE(seen[0].type, 0);
        QCOMPARE(seen[0].level, 2);
        QCOMPARE(seen[0].text, QString("opened 3"));
        // A core that does not answer leaves the log unbound.
        QVERIFY(log.Create(QString("Other"), &silentCore, &core) == nullptr);
        // A failed rebinding also drops the earlier function, so nothing more reaches the list.
        // LOG_END still empties the buffer.
        log << "dropped" << LOG_END;
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(log.pendingText(), QString());
    }

    void recordsBeforeBindingAreDropped()
    {
        Log log;
        log << "early" << LOG_END;
        QCOMPARE(log.pendingText(), QString());
        log.Create(QString("M"), &coreCallback, nullptr);
        // An end with nothing before it still sends a record. Its empty text shows that "early"
        // was thrown away, not held back until the binding.
        log << LOG_END;
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(seen[0].text, QString());
        // Nothing set: system and warning.
        QCOMPARE(seen[0].type, 1);
        QCOMPARE(seen[0].level, 3);
    }

    void controlCodes_data()
    {
        // The control code is not the stored level: 0 stays 0, while 1 to 4 run downwards from 5
        // to 2. The two codes without a name here both end up as level 1.
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("level");
        QTest::newRow("trace") << 0 << 0;
        QTest::newRow("fatal") << 1 << 5;
        QTest::newRow("error") << 2 << 4;
        QTest::newRow("warning") << 3 << 3;
        QTest::newRow("info") << 4 << 2;
        QTest::newRow("unknown 6") << 6 << 1;
        QTest::newRow("unknown 99") << 99 << 1;
    }
    void controlCodes()
    {
        QFETCH(int, code);
        QFETCH(int, level);
        Log log;
        log.Create(QString("M"), &coreCallback, nullptr);
        log << LOG_DEBUG << static_cast<eLogMsgType>(code) << "x" << LOG_END;
        QCOMPARE(seen.back().level, level);
        // The next record keeps type and level.
        log << "y" << LOG_END;
        QCOMPARE(seen.back().level, level);
    }

    void pieces()
    {
        Log log;
        log.Create(QString("M"), &coreCallback, nullptr);
        // The casts and suffixes choose the overload under test. 4000000000 does not fit a signed
        // int and 18446744073709551615 is the largest 64-bit unsigned value, so a signed
        // conversion would print either as negative. Floating-point values keep six significant
        // digits, and the single byte \xe9 is read as Latin-1.
        log << short(-5) << ' ' << (unsigned short)(7) << ' ' << -12 << ' ' << 4000000000u << ' ' << -1234567890123L
            << ' ' << 18446744073709551615ul << ' ' << (1.0f / 3) << ' ' << 1e20 << ' ' << 'A' << QChar(0x20AC)
            << "\xe9" << QString::fromUtf8("ü") << LOG_END;
        QCOMPARE(seen.back().text,
                 QString::fromUtf8("-5 7 -12 4000000000 -1234567890123 18446744073709551615 "
                                   "0.333333 1e+20 A€éü"));
    }

    void pendingTextAndShowLogInfo()
    {
        Log log;
        log.Create(QString("M"), &coreCallback, nullptr);
        // Without LOG_END the text stays in the buffer, and the next ShowLogInfo call adds to it
        // and sends both as one record.
        log << "pending ";
        log.ShowLogInfo(LOG_USER, LOG_FATAL, "more");
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(seen[0].text, QString("pending more"));
        QCOMPARE(seen[0].type, 0);
        QCOMPARE(seen[0].level, 5);
        log << "kept";
        // Type 2 is refused before anything changes: no record is sent, the pending text survives
        // and the type stays at the 0 set by the earlier call.
        log.ShowLogInfo(static_cast<coreLogMsgType>(2), LOG_INFO, "ignored");
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(log.pendingText(), QString("kept"));
        QCOMPARE(log.type(), 0);
    }

    void bufferGrowth()
    {
        Log log;
        QCOMPARE(log.capacity(), 32u);
        // 31 characters fit in the starting capacity of 32. Nine more make 40, and the capacity
        // goes to 64.
        for (int i = 0; i < 31; ++i)
            log << 'x';
        QCOMPARE(log.capacity(), 32u);
        for (int i = 0; i < 9; ++i)
            log << 'x';
        QCOMPARE(log.capacity(), 64u);
        QCOMPARE(log.pendingText(), QString(40, 'x'));

        Log big;
        // One large piece grows the buffer in a single step to 32 + 100 + 1 = 133, with no
        // intermediate sizes to pass through.
        big << QString(100, 'y');
        QCOMPARE(big.capacity(), 133u);
        QCOMPARE(big.pendingText(), QString(100, 'y'));
    }

    // The quote worker logs while the GUI thread does: records stay whole
    // and the buffer is never written past its end (seen under ASan).
    void twoThreadsLog()
    {
        countedRecords = 0;
        spoiledRecords = 0;
        const int rounds = 50;
        const int lines = 400;
        for (int round = 0; round < rounds; ++round) {
            // A new log each round starts again from the small buffer, so the two threads meet its
            // growth 50 times and not just once.
            Log log;
            log.Create(QString("Quotes"), &countingCore, nullptr);
            auto writer = [&log, lines](char letter) {
                // The texts get longer by one letter each time, from 1 to 400, so the buffer keeps
                // having to grow while the other thread is writing.
                for (int i = 1; i <= lines; ++i)
                    log.ShowLogInfo(LOG_SYSTEM, LOG_INFO, QString(i, QLatin1Char(letter)));
            };
            std::thread worker(writer, 'w');
            writer('g');
            // The worker holds a reference to this round's log, so it must finish before the log
            // goes out of scope.
            worker.join();
        }
        // 2 threads * 50 rounds * 400 lines makes 40000 records. A lower count would mean lost
        // records, even if none were spoiled.
        QCOMPARE(countedRecords.load(), 2 * rounds * lines);
        QCOMPARE(spoiledRecords.load(), 0);
    }

    void helperWithoutModuleDoesNothing()
    {
        // With no log behind the helper, each call has to return quietly. The counting callback is
        // passed in so that any attempt to reach a core would show up in the count.
        QVERIFY(!LogHelper::GetLog());
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_TRACE, "nothing");
        LogHelper::Create(QString("x"), &coreCallback, nullptr);
        LogHelper::Create("x", &coreCallback, nullptr, LOG_END);
        LogHelper::Create(QString("x"), LOG_END, 1);
        QCOMPARE(calls, 0);
    }

    // ---- text-file log ----

    void textLogLevels()
    {
        QVERIFY(QDir().mkdir("temp"));
        // The critical level 3 is the highest that is still written: of the levels -1 to 5, the
        // lines for 4 and 5 are missing, which leaves five.
        messLog log("Core", "./temp/core.log", 3);
        for (int level = -1; level <= 5; ++level)
            log.addMessage(QString("level %1").arg(level), level);
        const QStringList written = lines("temp/core.log");
        QCOMPARE(written.size(), 5);
        // Each line starts with day.month and hour.minute.second, followed by the message.
        const QRegularExpression form("^(\\d\\d)\\.(\\d\\d) \\d\\d\\.\\d\\d\\.\\d\\d level (-?\\d)$");
        for (int i = 0; i < written.size(); ++i) {
            const QRegularExpressionMatch match = form.match(written[i]);
            QVERIFY2(match.hasMatch(), qPrintable(written[i]));
            // Levels start at -1, so line i carries level i - 1. This also proves that the order
            // was kept.
            QCOMPARE(match.captured(3).toInt(), i - 1);
        }
        const QDate today = QDate::currentDate();
        const QString prefix = QString::asprintf("%02d.%02d ", today.day(), today.month());
        // The second condition covers a run that passes midnight between writing the line and
        // reading the date.
        QVERIFY(written[0].startsWith(prefix) || QDate::currentDate() != today);
    }

    void textLogFolders()
    {
        messLog log("Core", "./temp/core.log", 3);
        // The log does not create its folder, and a line that cannot be written is not kept: once
        // the folder exists, the file starts with "first".
        log.addMessage("lost", 0);
        QVERIFY(!QFile::exists("temp/core.log"));
        QVERIFY(QDir().mkdir("temp"));
        // The stamp belongs to the message, not to the line, so the part after the newline stands
        // without one.
        log.addMessage("first\nsecond", 0);
        const QStringList written = lines("temp/core.log");
        QCOMPARE(written.size(), 2);
        QVERIFY(written[0].endsWith(" first"));
        QCOMPARE(written[1], QString("second"));

        // No tilde expansion: a folder named "~" below the working folder.
        messLog tilde("T", "~/t.log", 3);
        tilde.addMessage("x", 0);
        QVERIFY(!QFile::exists(m_home.filePath("t.log")));
        QVERIFY(QDir().mkdir("~"));
        tilde.addMessage("x", 0);
        QVERIFY(QFile::exists(m_dir->filePath("~/t.log")));

        // There is no result to compare here; both calls simply have to return when there is no
        // path to write to.
        messLog empty("E", "", 3);
        empty.addMessage("nowhere", 0);
        empty.printData("nowhere");
    }

    void textLogPathTaken_data()
    {
        QTest::addColumn<Taken>("form");
        QTest::newRow("pipe") << Taken::Pipe;
        QTest::newRow("link to a plain file") << Taken::LinkToPlain;
        QTest::newRow("dangling link") << Taken::DanglingLink;
        QTest::newRow("link to a pipe") << Taken::LinkToPipe;
        QTest::newRow("folder") << Taken::Folder;
    }
    // Whatever stands at the log's path in place of its file neither holds
    // the line (a pipe would, for good) nor receives it (a link would carry
    // it to the file it leads to): it is moved aside as itself, with one line
    // on the console, and the log starts afresh.
    void textLogPathTaken()
    {
        QFETCH(Taken, form);
        QVERIFY(QDir().mkdir("temp"));
        const QString path = "temp/core.log";
        take(path, form);
        messLog log("Core", "./temp/core.log", 3);
        // Expected messages must be announced before they are logged. The test also fails if the
        // message never comes, so this checks the wording as well.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Log \\./temp/core\\.log was no plain file: kept as "
                                                              "\\./temp/core\\.log\\.broken, a fresh log started$"));
        {
            PipeWatch watch(path);
            log.addMessage("first", 0);
            log.addMessage("second", 0);
            QVERIFY2(!watch.stop(), "the log waited on a pipe");
        }
        const QStringList written = lines(path);
        // Two lines mean that the one which discovered the obstacle was also written, after the
        // move, and was not lost with it.
        QCOMPARE(written.size(), 2);
        QVERIFY(written[0].endsWith(" first"));
        QCOMPARE(typeOf(path), mode_t(S_IFREG));
        // The kept item must have the type that was put there: a link is moved as a link, not
        // replaced by a copy of its target.
        QCOMPARE(typeOf(path + ".broken"), typeOf(form));
        if (form == Taken::LinkToPlain)
            QCOMPARE(lines("elsewhere/theirs.log"), QStringList{"theirs"});
        // Writing through the dangling link would have created this file.
        QVERIFY(!QFile::exists("elsewhere/gone.log"));
    }

    // Where the thing cannot be moved (every kept name taken), or the path is
    // taken again after its move, the log is off for the run: one console
    // line, and no line reaches whatever stands there.
    void textLogOffForTheRun()
    {
        QVERIFY(QDir().mkdir("temp"));
        const QString path = "temp/core.log";
        // Occupies ".broken", ".broken.1" and ".broken.2", so no name is left to move the link to.
        for (int age = 0; age < 3; ++age)
            QVERIFY(QDir().mkdir(path + (age == 0 ? QString(".broken") : QString(".broken.%1").arg(age))));
        take(path, Taken::LinkToPlain);
        messLog log("Core", "./temp/core.log", 3);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Log \\./temp/core\\.log is no plain file and is "
                                                              "left as it is: the log is off for this run$"));
        log.addMessage("first", 0);
        ::unlink(QFile::encodeName(path).constData());
        // The path is free again by now, yet no file may appear: the log remembers that it is off
        // and does not try the path again.
        log.addMessage("second", 0);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(lines("elsewhere/theirs.log"), QStringList{"theirs"});

        // Moved once, then taken again.
        messLog other("Other", "./temp/other.log", 3);
        take("temp/other.log", Taken::Pipe);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Log \\./temp/other\\.log was no plain file: kept as "));
        other.addMessage("first", 0);
        // The pipe was moved and a fresh file begun, so this log has used its one move before the
        // link is put in place.
        QCOMPARE(lines("temp/other.log").size(), 1);
        QVERIFY(QFile::remove("temp/other.log"));
        QFile::link(QDir::current().filePath("elsewhere/theirs.log"), "temp/other.log");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Log \\./temp/other\\.log is no plain file and is "
                                                              "left as it is: the log is off for this run$"));
        other.addMessage("second", 0);
        // Removing the link leaves its target alone. With the path free, the third message shows
        // that the log stays off.
        QVERIFY(QFile::remove("temp/other.log"));
        other.addMessage("third", 0);
        QVERIFY(!QFile::exists("temp/other.log"));
        QCOMPARE(lines("elsewhere/theirs.log"), QStringList{"theirs"});
    }

    void textLogRollsOver_data()
    {
        QTest::addColumn<QString>("older"); // what stands at "<name>.1" before
        QTest::newRow("no older copy") << "";
        QTest::newRow("an older copy") << "plain";
        QTest::newRow("a link at the older copy's name") << "link";
        QTest::newRow("a pipe at the older copy's name") << "pipe";
        QTest::newRow("a folder at the older copy's name") << "folder";
    }
    // A log written for ever stays within its size: at the bound its file
    // becomes the older copy and a fresh one starts at the same place and
    // name. Nothing at the older copy's name is followed or waited on.
    void textLogRollsOver()
    {
        QFETCH(QString, older);
        QVERIFY(QDir().mkdir("temp"));
        const QString path = "temp/core.log";
        const QString copy = path + ".1";
        if (older == "plain")
            QVERIFY(QFile(copy).open(QIODevice::WriteOnly));
        if (older == "link")
            take(copy, Taken::LinkToPlain);
        if (older == "pipe")
            take(copy, Taken::Pipe);
        if (older == "folder")
            take(copy, Taken::Folder);
        const qint64 bound = 2000;
        // The limits are shared by all logs in the process, so the defaults are put back after the
        // writing.
        fx::textLogLimits().rollBytes = bound;
        messLog log("Core", "./temp/core.log", 3);
        const QString line = QString(60, QLatin1Char('x'));
        {
            PipeWatch watch(copy);
            // A line takes about 80 bytes: 15 for the stamp, up to 3 for the number, a space, 60
            // letters and the newline. A file is thus full after some 25 lines, and 500 lines roll
            // it over many times.
            for (int i = 0; i < 500; ++i)
                log.addMessage(QString("%1 %2").arg(i).arg(line), 0);
            QVERIFY2(!watch.stop(), "the log waited on a pipe");
        }
        fx::textLogLimits() = fx::TextLogLimits();
        // The newest line is in the log, which stays within a line of its bound.
        const QStringList newest = lines(path);
        QVERIFY(!newest.isEmpty());
        QVERIFY(newest.last().endsWith(QString("499 ") + line));
        // The allowance of 100 bytes leaves room for one line of about 80 that crosses the bound.
        QVERIFY2(QFileInfo(path).size() <= bound + 100, qPrintable(QString::number(QFileInfo(path).size())));
        QCOMPARE(typeOf(path), mode_t(S_IFREG));
        if (older == "folder") {
            // No copy can be made there: the log starts afresh in place.
            QCOMPARE(typeOf(copy), mode_t(S_IFDIR));
            QVERIFY(QDir(copy).isEmpty());
        } else {
            // The older copy holds the lines just before, in one plain file.
            QCOMPARE(typeOf(copy), mode_t(S_IFREG));
            const QStringList before = lines(copy);
            QVERIFY(!before.isEmpty());
            QVERIFY(QFileInfo(copy).size() <= bound + 100);
            // Split at spaces, a line reads date, time, number, letters, so field 2 is the number.
            // The first number in the new file must follow directly on the last in the copy, or
            // lines were lost in the roll.
            const int last = before.last().section(' ', 2, 2).toInt();
            QCOMPARE(newest.first().section(' ', 2, 2).toInt(), last + 1);
        }
        if (older == "link")
            QCOMPARE(lines("elsewhere/theirs.log"), QStringList{"theirs"});
        // Only one older copy is kept, so repeated rolls replace ".1" and do not count upwards.
        QVERIFY(!QFile::exists(path + ".2"));
    }

    // Two terminals write one log and find it full at the same moment: one
    // rolls it over, the other sees that and writes to the fresh file. The
    // older copy is the full log, not the fresh file renamed over it.
    void twoWritersRollOneLogOnce()
    {
        QVERIFY(QDir().mkdir("temp"));
        const QString path = "temp/core.log";
        const qint64 bound = 2000;
        QStringList full;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The flush after each write lets the size in the loop condition include the line just
            // added.
            for (int i = 0; file.size() < bound; ++i) {
                full << QString("old line %1").arg(i);
                file.write((full.last() + '\n').toUtf8());
                file.flush();
            }
        }
        // Both writers have found the file full before either rolls it.
        std::mutex mutex;
        std::condition_variable arrived;
        int waiting = 0;
        bool timedOut = false;
        fx::textLogLimits().rollBytes = bound;
        // Works as a meeting point: the first writer waits here until the second arrives, and then
        // both go on to the roll. The wait releases the mutex, without which the second could not
        // get in.
        fx::textLogLimits().beforeRoll = [&] {
            std::unique_lock<std::mutex> lock(mutex);
            // Once both have met, any further call passes straight through and does not wait for a
            // partner.
            if (waiting >= 2)
                return;
            ++waiting;
            arrived.notify_all();
            // The time limit turns a writer that never arrives into a failed check and not a
            // hanging test.
            if (!arrived.wait_for(lock, std::chrono::seconds(20), [&] { return waiting >= 2; }))
                timedOut = true;
        };
        messLog first("Core", "./temp/core.log", 3);
        messLog second("Core", "./temp/core.log", 3);
        std::thread other([&] { second.printData("from the second"); });
        first.printData("from the first");
        // The join comes before the limits are reset, because the other thread may still be using
        // them and the hook.
        other.join();
        fx::textLogLimits() = fx::TextLogLimits();
        QVERIFY(!timedOut);
        // Had both writers rolled, the second roll would have put the almost empty fresh file in
        // place of these lines.
        QCOMPARE(lines(path + ".1"), full);
        QStringList fresh = lines(path);
        // Either thread may write first, so the lines are sorted before comparing. printData adds
        // no stamp, which is why the texts match exactly.
        fresh.sort();
        QCOMPARE(fresh, QStringList({"from the first", "from the second"}));
    }

    void textLogNames()
    {
        messLog defaults;
        QCOMPARE(defaults.fileName(), QString("./Temp/NoParent.log"));
        QCOMPARE(defaults.criticalLevel(), 3);
        messLog parent("Worker");
        QCOMPARE(parent.fileName(), QString("./Temp/Worker.log"));
        messLog named("Core", "./temp/core.log", 1);
        // The flag decides whether the file name follows the parent name. With false only the
        // parent changes; with true the path is rebuilt as ./Temp/<parent>.log, replacing even a
        // name given explicitly.
        named.setParentName("Other", false);
        QCOMPARE(named.fileName(), QString("./temp/core.log"));
        QCOMPARE(named.parentName(), QString("Other"));
        named.setParentName("Thread 7", true);
        QCOMPARE(named.fileName(), QString("./Temp/Thread 7.log"));
        QCOMPARE(named.createNameForParent(), QString("./Temp/Thread 7.log"));
        named.setNameFile("x.log");
        QCOMPARE(named.fileName(), QString("x.log"));
        // The default folder is spelled with a capital T, unlike the "temp" used by the other
        // tests, and has to exist before the first line.
        QVERIFY(QDir().mkdir("Temp"));
        defaults.addMessage("in Temp", 0);
        QCOMPARE(lines("Temp/NoParent.log").size(), 1);
    }

private:
    // This folder lasts for the whole run, while the working folder below is replaced by init()
    // before each test.
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(LogTest)
#include "tst_log.moc"
