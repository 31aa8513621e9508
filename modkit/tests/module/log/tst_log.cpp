// A module's stream log and the text-file log.
#include "modkit/records/coremessages.h"
#include "modkit/module/log.h"
#include "modkit/module/messlog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {
struct Seen
{
    QString source;
    int type;
    int level;
    QString text;
};

std::vector<Seen> seen;
int calls = 0;
void* lastTarget = nullptr;
FX_LPARAM lastLparam = -1;

int recordFunction(const coreLogRecord* record)
{
    seen.push_back({QString::fromUtf16(record->source), record->type, record->level, QString::fromUtf16(record->text)});
    return 1;
}

int coreCallback(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    ++calls;
    lastTarget = target;
    lastLparam = lparam;
    if (message == CORE_GET_LOG_FUNCTION)
        *reinterpret_cast<FX_LOG_FUNCTION*>(wparam) = &recordFunction;
    return 0;
}

std::atomic<int> countedRecords{0};
std::atomic<int> spoiledRecords{0};

int countingFunction(const coreLogRecord* record)
{
    // A whole record is one letter repeated.
    const QString text = QString::fromUtf16(record->text);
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

int silentCore(void*, int, FX_WPARAM, FX_LPARAM)
{
    return 0;
}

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

class LogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toLocal8Bit());
    }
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
        int core = 0;
        QVERIFY(log.Create(QString("Chart"), &coreCallback, &core) == &recordFunction);
        QCOMPARE(calls, 1);
        QCOMPARE(lastTarget, static_cast<void*>(&core));
        QCOMPARE(lastLparam, FX_LPARAM(0));
        log << LOG_USER << LOG_INFO << "opened " << 3 << LOG_END;
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(seen[0].source, QString("Chart"));
        QCOMPARE(seen[0].type, 0);
        QCOMPARE(seen[0].level, 2);
        QCOMPARE(seen[0].text, QString("opened 3"));
        // A core that does not answer leaves the log unbound.
        QVERIFY(log.Create(QString("Other"), &silentCore, &core) == nullptr);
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
        log << LOG_END;
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(seen[0].text, QString());
        // Nothing set: system and warning.
        QCOMPARE(seen[0].type, 1);
        QCOMPARE(seen[0].level, 3);
    }

    void controlCodes_data()
    {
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
        log << "pending ";
        log.ShowLogInfo(LOG_USER, LOG_FATAL, "more");
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(seen[0].text, QString("pending more"));
        QCOMPARE(seen[0].type, 0);
        QCOMPARE(seen[0].level, 5);
        log << "kept";
        log.ShowLogInfo(static_cast<coreLogMsgType>(2), LOG_INFO, "ignored");
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(log.pendingText(), QString("kept"));
        QCOMPARE(log.type(), 0);
    }

    void bufferGrowth()
    {
        Log log;
        QCOMPARE(log.capacity(), 32u);
        for (int i = 0; i < 31; ++i)
            log << 'x';
        QCOMPARE(log.capacity(), 32u);
        for (int i = 0; i < 9; ++i)
            log << 'x';
        QCOMPARE(log.capacity(), 64u);
        QCOMPARE(log.pendingText(), QString(40, 'x'));

        Log big;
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
            Log log;
            log.Create(QString("Quotes"), &countingCore, nullptr);
            auto writer = [&log, lines](char letter) {
                for (int i = 1; i <= lines; ++i)
                    log.ShowLogInfo(LOG_SYSTEM, LOG_INFO, QString(i, QLatin1Char(letter)));
            };
            std::thread worker(writer, 'w');
            writer('g');
            worker.join();
        }
        QCOMPARE(countedRecords.load(), 2 * rounds * lines);
        QCOMPARE(spoiledRecords.load(), 0);
    }

    void helperWithoutModuleDoesNothing()
    {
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
        messLog log("Core", "./temp/core.log", 3);
        for (int level = -1; level <= 5; ++level)
            log.addMessage(QString("level %1").arg(level), level);
        const QStringList written = lines("temp/core.log");
        QCOMPARE(written.size(), 5);
        const QRegularExpression form("^(\\d\\d)\\.(\\d\\d) \\d\\d\\.\\d\\d\\.\\d\\d level (-?\\d)$");
        for (int i = 0; i < written.size(); ++i) {
            const QRegularExpressionMatch match = form.match(written[i]);
            QVERIFY2(match.hasMatch(), qPrintable(written[i]));
            QCOMPARE(match.captured(3).toInt(), i - 1);
        }
        const QDate today = QDate::currentDate();
        const QString prefix = QString::asprintf("%02d.%02d ", today.day(), today.month());
        QVERIFY(written[0].startsWith(prefix) || QDate::currentDate() != today);
    }

    void textLogFolders()
    {
        messLog log("Core", "./temp/core.log", 3);
        log.addMessage("lost", 0);
        QVERIFY(!QFile::exists("temp/core.log"));
        QVERIFY(QDir().mkdir("temp"));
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

        messLog empty("E", "", 3);
        empty.addMessage("nowhere", 0);
        empty.printData("nowhere");
    }

    void textLogNames()
    {
        messLog defaults;
        QCOMPARE(defaults.fileName(), QString("./Temp/NoParent.log"));
        QCOMPARE(defaults.criticalLevel(), 3);
        messLog parent("Worker");
        QCOMPARE(parent.fileName(), QString("./Temp/Worker.log"));
        messLog named("Core", "./temp/core.log", 1);
        named.setParentName("Other", false);
        QCOMPARE(named.fileName(), QString("./temp/core.log"));
        QCOMPARE(named.parentName(), QString("Other"));
        named.setParentName("Thread 7", true);
        QCOMPARE(named.fileName(), QString("./Temp/Thread 7.log"));
        QCOMPARE(named.createNameForParent(), QString("./Temp/Thread 7.log"));
        named.setNameFile("x.log");
        QCOMPARE(named.fileName(), QString("x.log"));
        QVERIFY(QDir().mkdir("Temp"));
        defaults.addMessage("in Temp", 0);
        QCOMPARE(lines("Temp/NoParent.log").size(), 1);
    }

private:
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(LogTest)
#include "tst_log.moc"
