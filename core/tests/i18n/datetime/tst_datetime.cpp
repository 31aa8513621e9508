/*
 * Checks how the core turns moments and second counts into text, how a module gets at the same
 * functions, and how period letters become interval codes. One core is made in initTestCase and
 * shared by all tests; its translator is installed in the application because month names are
 * looked up as translations. A test that changes a translation must therefore put it back. The
 * module test follows the functions from the core's message to a module's own formatter.
 */
#include "core/app/core.h"
#include "core/i18n/coredatetime.h"
#include "modkit/records/coremessages.h"
#include "modkit/module/datetime.h"
#include "modkit/module/module.h"
#include "core/i18n/translator.h"

#include <QtTest>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

namespace {
// The smallest module the tests can build. Inside this file it serves both as a started module and
// as one never connected to a core.
class CTestModule : public CModule
{
public:
    CTestModule() : CModule("DateTimeTest", 1, 0, 0, "DateTimeTest", "CTranslateDateTest") {}
};
} // namespace

// The pattern and period tests are driven by tables; the others check single cases against the
// shared core.
class TestDateTime : public QObject
{
    Q_OBJECT

private:
    // Declared before m_core, so it is destroyed after it and the folder outlives the core.
    QTemporaryDir m_dir;
    std::unique_ptr<CCore> m_core;
    // Day, month, hour, minute and second are all below ten, so a missing or extra leading zero
    // shows in the text.
    const QDateTime m_moment{QDate(2010, 3, 5), QTime(7, 4, 9), Qt::UTC};

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // HOME and the current directory are set before the core is made, so that it starts with
        // the temporary folder in place of the user's own.
        qputenv("HOME", m_dir.path().toLocal8Bit());
        QDir::setCurrent(m_dir.path());
        m_core.reset(new CCore());
        // Registers the default texts, month names among them, under keys such as CO00MAR. The
        // name patterns below rely on this.
        m_core->InsertCoreTranslations();
        QCoreApplication::installTranslator(m_core->Translator());
    }

    void cleanupTestCase() { m_core.reset(); }

    void patterns_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("full") << "dd.MM.yyyy hh:mm:ss"
                              << "05.03.2010 07:04:09";
        // Single d, M, h and m give numbers without a leading zero, while yy is not a pattern and
        // stays as typed.
        QTest::newRow("single letters") << "d.M.yy h:m"
                                        << "5.3.yy 7:m";
        QTest::newRow("short month") << "dd MMM yyyy"
                                     << "05 Mar 2010";
        QTest::newRow("long month") << "dd MMMM yyyy"
                                    << "05 March 2010";
        // Of five letters the last four become the month name and the first one stays: "M"
        // followed by "March".
        QTest::newRow("five M") << "MMMMM"
                                << "MMarch";
        // The same rule with two-letter patterns: one d is left over, then "05".
        QTest::newRow("three d") << "ddd"
                                 << "d05";
        QTest::newRow("three h") << "hhh"
                                 << "h07";
        // The pattern ends with the text here and in the next row, where looking ahead for one
        // more M finds nothing.
        QTest::newRow("short month at end") << "dd MMM"
                                            << "05 Mar";
        QTest::newRow("month number at end") << "d.M"
                                             << "5.3";
        QTest::newRow("month first") << "MMM dd"
                                     << "Mar 05";
        // The last four letters become the year and the first stays.
        QTest::newRow("five y") << "yyyyy"
                                << "y2010";
        QTest::newRow("two y") << "yy"
                               << "yy";
        // Unlike d, M, h and m, a single s has no meaning and is copied.
        QTest::newRow("single s") << "s"
                                  << "s";
        QTest::newRow("other letters") << "hh:mm AP z"
                                       << "07:04 AP z";
        QTest::newRow("empty") << ""
                               << "";
    }
    void patterns()
    {
        QFETCH(QString, format);
        QFETCH(QString, text);
        QCOMPARE(FormatDateTime(m_moment, format), text);
    }

    // An invalid moment gives empty text. The target starts as "x" to show that it is cleared and
    // not just left alone.
    void invalidMoment()
    {
        QCOMPARE(FormatDateTime(QDateTime(), "dd.MM.yyyy"), QString());
        QString out = "x";
        DateTimeToText(QDateTime(), "hh", &out);
        QCOMPARE(out, QString());
    }

    // Second 0 must read as midnight with either flag; local time agrees with UTC there only in a
    // zone without an offset at that moment. In the last check -1 becomes 4294967295, the largest
    // 32-bit count.
    void secondsInEitherZone()
    {
        QString local;
        QString utc;
        TimeToText(0, "yyyy-MM-dd hh:mm", false, &local);
        TimeToText(0, "yyyy-MM-dd hh:mm", true, &utc);
        QCOMPARE(local, QString("1970-01-01 00:00"));
        QCOMPARE(utc, QString("1970-01-01 00:00"));
        // The seconds are an unsigned 32-bit count.
        QCOMPARE(FormatTime(-1, "yyyy-MM-dd hh:mm:ss", true), QString("2106-02-07 06:28:15"));
    }

    // Inserting a key again replaces its text at once. The second insert restores the default for
    // the other tests. Months count from 1 to 12.
    void monthNamesFollowTranslations()
    {
        m_core->InsertTranslate("CoreTranslate", "CO00MAR", "Mrz");
        QCOMPARE(FormatDateTime(m_moment, "dd MMM"), QString("05 Mrz"));
        m_core->InsertTranslate("CoreTranslate", "CO00MAR", "Mar");
        QCOMPARE(ShortMonthName(12), QString("Dec"));
        QCOMPARE(LongMonthName(1), QString("January"));
    }

    void moduleFormatter()
    {
        coreDateTimeFunctions record;
        // Zeroed first, so a pointer the core did not fill in would be null and fail the
        // comparison.
        std::memset(&record, 0, sizeof(record));
        QCOMPARE(m_core->HandleMessage(CORE_GET_DATETIME_FUNCTIONS, reinterpret_cast<FX_WPARAM>(&record), 0), 0);
        QVERIFY(record.dateTimeToText == &DateTimeToText);
        QVERIFY(record.timeToText == &TimeToText);

        CTestModule module;
        // A module has no formatter until it is connected to the core and has been sent
        // CORE_START_MODULE, hence the order of the next calls.
        QVERIFY(module.GetDateTime() == nullptr);
        module.InitializeWrap(&SendMessageCallback, &PostMessageCallback, m_core.get(), nullptr);
        module.ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
        Brixhaven::DateTime* formatter = module.GetDateTime();
        QVERIFY(formatter);
        QVERIFY(formatter->bound());
        QCOMPARE(formatter->toString(0, "dd.MM.yyyy hh:mm:ss", false), QString("01.01.1970 00:00:00"));
        QCOMPARE(formatter->toString(0, "dd.MM.yyyy hh:mm:ss", true), QString("01.01.1970 00:00:00"));
        QCOMPARE(formatter->toString(m_moment, "dd MMMM yyyy"), QString("05 March 2010"));

        // Without the core's functions every text is empty.
        CTestModule unbound;
        Brixhaven::DateTime lonely(unbound, nullptr);
        QVERIFY(!lonely.bound());
        QCOMPARE(lonely.toString(m_moment, "dd"), QString());
        QCOMPARE(lonely.toString(0, "dd", true), QString());
    }

    void periodCodes_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("lengthIn");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("lengthOut");
        QTest::newRow("minutes 5") << 'I' << 5 << 0 << 2 << 5;
        QTest::newRow("ticks") << 'I' << 0 << 7 << 2 << 1;
        QTest::newRow("days") << 'D' << 9 << 0 << 3 << 1;
        QTest::newRow("weeks 0") << 'W' << 0 << 0 << 4 << 1;
        QTest::newRow("weeks 3") << 'W' << 0 << 3 << 4 << 3;
        QTest::newRow("months") << 'M' << 0 << 2 << 5 << 2;
        QTest::newRow("years") << 'Y' << 0 << 0 << 6 << 1;
        QTest::newRow("other") << 'X' << 4 << 0 << 0 << 1;
    }
    void periodCodes()
    {
        QFETCH(char, letter);
        QFETCH(int, count);
        QFETCH(int, lengthIn);
        QFETCH(int, code);
        QFETCH(int, lengthOut);
        // The length goes in and comes back through the same variable, so lengthIn is kept apart
        // for the second call.
        int length = lengthIn;
        QCOMPARE(DayOff::TimeInterval(letter, count, length), code);
        QCOMPARE(length, lengthOut);

        // the same through an instrument's period
        coreNameInstrument instrument;
        std::memset(&instrument, 0, sizeof(instrument));
        instrument.period.letter = letter;
        instrument.period.count = count;
        // The first call has overwritten the length, so it is set again.
        length = lengthIn;
        QCOMPARE(DayOff::TimeInterval(instrument, length), code);
        QCOMPARE(length, lengthOut);
    }
};

// Supplies the application object that installTranslator needs.
QTEST_GUILESS_MAIN(TestDateTime)
#include "tst_datetime.moc"
