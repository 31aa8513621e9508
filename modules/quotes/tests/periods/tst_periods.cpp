// Periods, bar labels, the weekend closure and the time texts of the quote
// transport, all in UTC.
#include "modules/quotes/timeperiod.h"

#include <QtTest>

#include <climits>

#include <cstring>

namespace {
// Reads the fixed pattern and keeps the fields as UTC. The text must match the pattern exactly,
// two digits for each field after the year, or the moment is invalid and its second count is no
// usable expectation.
time_t at(const char* text)
{
    QDateTime moment = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // setTimeSpec keeps the date and time fields and changes only the zone they are read in. A
    // conversion with toUTC would shift them by the machine's own offset, and the expected values
    // would depend on where the test runs.
    moment.setTimeSpec(Qt::UTC);
    return time_t(moment.toSecsSinceEpoch());
}

// Builds one operand for isIdenticalName. Both texts must fit their arrays with a terminator, as
// neither the loop nor strcpy checks a length.
coreNameInstrument identity(const char* name, const char* type, char letter, int count, int extra)
{
    coreNameInstrument out;
    // The loop below stops before the terminating zero of the name, so this clearing is what ends
    // out.name. It also gives the unused bytes of two operands the same value.
    std::memset(&out, 0, sizeof(out));
    for (int i = 0; name[i]; ++i)
        out.name[i] = static_cast<unsigned short>(name[i]);
    std::strcpy(out.symbol, type);
    out.period = {letter, count, extra};
    return out;
}
} // namespace

// Qt Test runs a slot ending in _data first and then the slot of the same name once for each row.
// QFETCH finds a column by its name and type at run time, so a column renamed or retyped in one
// half still compiles and fails only when the test runs.
class TestPeriods : public QObject
{
    Q_OBJECT

private slots:
    // A minute count read from a file or the wire that no length can hold.
    void hugeMinuteCountsHaveNoLength()
    {
        // Sixty times this count does not fit an int, so the answer has to be 0 and not a wrapped
        // product.
        QCOMPARE(time_period('I', INT_MAX, 0).getCountSecond(), 0);
        QCOMPARE(time_period('I', INT_MIN, 0).getCountSecond(), 0);
        // 720 * 60 = 43200, so a limit against huge counts must still let twelve hours through.
        QCOMPARE(time_period('I', 720, 0).getCountSecond(), 43200);
    }

    // 27 May 2009 is a Wednesday, the 29th a Friday, the 31st a Sunday and 1 June a Monday. The
    // rows can therefore cross the weekend and the end of a month at the same time.
    void barLabels_data()
    {
        QTest::addColumn<char>("unit");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("label");
        // Minute and hour bars carry the time of their end.
        QTest::newRow("5 min on the boundary") << 'I' << 5 << "2009-05-27 12:00:00"
                                               << "2009-05-27 12:00:00";
        // Rounding goes up: 12:00:30 is 30 seconds past a multiple of 300, so the label is the
        // next multiple, 12:05:00.
        QTest::newRow("5 min just after") << 'I' << 5 << "2009-05-27 12:00:30"
                                          << "2009-05-27 12:05:00";
        QTest::newRow("5 min inside") << 'I' << 5 << "2009-05-27 12:03:20"
                                      << "2009-05-27 12:05:00";
        // A time exactly on a boundary is the end of its own bar. The bar labelled 12:05:00 covers
        // the times after 12:00:00 up to and including 12:05:00.
        QTest::newRow("5 min end stays") << 'I' << 5 << "2009-05-27 12:05:00"
                                         << "2009-05-27 12:05:00";
        QTest::newRow("5 min into next hour") << 'I' << 5 << "2009-05-27 12:57:10"
                                              << "2009-05-27 13:00:00";
        // The rounded time may leave the day, and then the date has to move with it.
        QTest::newRow("5 min into next day") << 'I' << 5 << "2009-05-27 23:59:59"
                                             << "2009-05-28 00:00:00";
        QTest::newRow("1 min") << 'I' << 1 << "2009-05-27 12:00:01"
                               << "2009-05-27 12:01:00";
        QTest::newRow("30 min") << 'I' << 30 << "2009-05-27 12:31:00"
                                << "2009-05-27 13:00:00";
        QTest::newRow("1 hour into next day") << 'I' << 60 << "2009-05-27 23:30:00"
                                              << "2009-05-28 00:00:00";
        // A step of 240 minutes is 14400 seconds, counted from midnight. 22:15 lies in the slot
        // from 20:00 to 24:00, whose end is the next midnight.
        QTest::newRow("4 hours into next day") << 'I' << 240 << "2009-05-27 22:15:00"
                                               << "2009-05-28 00:00:00";
        QTest::newRow("4 hours on the boundary") << 'I' << 240 << "2009-05-27 08:00:00"
                                                 << "2009-05-27 08:00:00";
        QTest::newRow("4 hours one second after") << 'I' << 240 << "2009-05-27 08:00:01"
                                                  << "2009-05-27 12:00:00";
        QTest::newRow("12 hours") << 'I' << 720 << "2009-05-27 00:00:01"
                                  << "2009-05-27 12:00:00";
        // A count of 0 stands for ticks. There is no step to round to, so the time is its own
        // label.
        QTest::newRow("ticks keep the time") << 'I' << 0 << "2009-05-27 12:03:20"
                                             << "2009-05-27 12:03:20";
        // 1000 minutes is not accepted as a step. The time comes back unrounded, as for ticks, and
        // isBorderTime still returns true, so its result does not reveal such a count.
        QTest::newRow("minute count out of range") << 'I' << 1000 << "2009-05-27 12:03:20"
                                                   << "2009-05-27 12:03:20";
        // Day bars: the trading day ends at 21:30:00, on Sunday at 20:00:00.
        QTest::newRow("day, Wednesday") << 'D' << 0 << "2009-05-27 10:00:00"
                                        << "2009-05-27 00:00:00";
        QTest::newRow("day, Friday at 21:30:00") << 'D' << 0 << "2009-05-29 21:30:00"
                                                 << "2009-05-29 00:00:00";
        // One second past the end of the trading day moves the label to the next calendar date.
        // That is a Saturday here; the label does not skip ahead to Monday.
        QTest::newRow("day, Friday at 21:30:01") << 'D' << 0 << "2009-05-29 21:30:01"
                                                 << "2009-05-30 00:00:00";
        // Before 20:00:00 a Sunday time belongs to no day bar and is returned as it is, so a day
        // label is not always a midnight.
        QTest::newRow("day, Sunday 15:00 keeps its time") << 'D' << 0 << "2009-05-31 15:00:00"
                                                          << "2009-05-31 15:00:00";
        QTest::newRow("day, Sunday at 20:00:00") << 'D' << 0 << "2009-05-31 20:00:00"
                                                 << "2009-05-31 20:00:00";
        // After 20:00:00 Sunday counts to Monday's bar, which here also crosses into June.
        QTest::newRow("day, Sunday at 20:00:01") << 'D' << 0 << "2009-05-31 20:00:01"
                                                 << "2009-06-01 00:00:00";
        // Week bars: Monday, a Sunday counting to the week after it.
        QTest::newRow("week, Wednesday") << 'W' << 0 << "2009-05-27 10:00:00"
                                         << "2009-05-25 00:00:00";
        // Saturday still looks back to the Monday that began its week, 25 May.
        QTest::newRow("week, Saturday") << 'W' << 0 << "2009-05-30 10:00:00"
                                        << "2009-05-25 00:00:00";
        // For weeks the whole Sunday counts forward, from its first hours on. The 20:00:00 limit
        // of the day and month bars plays no part.
        QTest::newRow("week, Sunday morning") << 'W' << 0 << "2009-05-31 01:00:00"
                                              << "2009-06-01 00:00:00";
        QTest::newRow("week, Sunday evening") << 'W' << 0 << "2009-05-31 22:00:00"
                                              << "2009-06-01 00:00:00";
        QTest::newRow("month, Saturday 30 May") << 'M' << 0 << "2009-05-30 12:00:00"
                                                << "2009-05-01 00:00:00";
        // The month follows the trading day: after 20:00:00 this Sunday counts to Monday 1 June,
        // so the label is already June's. The row below stays in May because 19:00 is before the
        // limit.
        QTest::newRow("month, last Sunday after 20:00") << 'M' << 0 << "2009-05-31 20:30:00"
                                                        << "2009-06-01 00:00:00";
        QTest::newRow("month, last Sunday before 20:00") << 'M' << 0 << "2009-05-31 19:00:00"
                                                         << "2009-05-01 00:00:00";
        // 31 December 2006 is a Sunday, so the step to the next month also has to wrap December to
        // January and raise the year.
        QTest::newRow("month, December's last Sunday") << 'M' << 0 << "2006-12-31 21:00:00"
                                                       << "2007-01-01 00:00:00";
        QTest::newRow("year") << 'Y' << 0 << "2009-05-30 12:00:00"
                              << "2009-01-01 00:00:00";
    }

    // Checks two routes to one label: isBorderTime writes it to a separate result, while
    // cutOffTimeInStep rewrites the time it is given. Both must agree for every row, including
    // those where nothing is rounded.
    void barLabels()
    {
        QFETCH(char, unit);
        QFETCH(int, count);
        QFETCH(QString, time);
        QFETCH(QString, label);
        const time_period period(unit, count, 0);
        time_t t = at(time.toLatin1().constData());
        time_t result = 0;
        QVERIFY(isBorderTime(t, period, result));
        // QCOMPARE needs one type on both sides, and time_t is not the same type on every
        // platform, so both values go through qint64.
        QCOMPARE(qint64(result), qint64(at(label.toLatin1().constData())));
        // cutOffTimeInStep changes its first argument in place, so it gets a copy and t stays the
        // original time.
        time_t written = t;
        // The step is asked for with the time, because the length of a month or a year depends on
        // the date.
        cutOffTimeInStep(written, period, period.getCountSecond(t));
        QCOMPARE(qint64(written), qint64(result));
    }

    // The returned label and the argument part ways here: the call answers 0 but leaves -5 in t. A
    // caller that reads the argument instead of the result still sees the negative time.
    void negativeTimeHasLabelZero()
    {
        time_t t = -5;
        QCOMPARE(qint64(cutOffTimeInStep(t, time_period('I', 5, 0), 300)), qint64(0));
        QCOMPARE(qint64(t), qint64(-5));
    }

    // The period has a length of 300 seconds, but the step passed in is 0 and it decides: the time
    // comes back unrounded, with no division by zero.
    void zeroStepLeavesMinuteTime()
    {
        time_t t = at("2009-05-27 12:03:20");
        QCOMPARE(qint64(cutOffTimeInStep(t, time_period('I', 5, 0), 0)), qint64(at("2009-05-27 12:03:20")));
    }

    // For minute bars the closure runs from Saturday 00:00:01 to Sunday 20:59:59, both included.
    // Saturday 00:00:00 stays open, since a bar that ends at Friday's midnight carries that second
    // as its label.
    void intradayClosure_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("closed");
        QTest::newRow("Saturday 00:00:00") << "2009-05-30 00:00:00" << false;
        QTest::newRow("Saturday 00:00:01") << "2009-05-30 00:00:01" << true;
        QTest::newRow("Saturday evening") << "2009-05-30 23:59:59" << true;
        QTest::newRow("Sunday 20:59:59") << "2009-05-31 20:59:59" << true;
        QTest::newRow("Sunday 21:00:00") << "2009-05-31 21:00:00" << false;
        // Friday 23:00 is open for minute bars, though the daily closure has begun by then.
        QTest::newRow("Friday night") << "2009-05-29 23:00:00" << false;
        QTest::newRow("Monday") << "2009-06-01 03:00:00" << false;
    }

    void intradayClosure()
    {
        QFETCH(QString, time);
        QFETCH(bool, closed);
        const time_t t = at(time.toLatin1().constData());
        QCOMPARE(checkDisableInterval(t), closed);
        // The calls need this flag as an argument, but its value is not checked for minute
        // periods; dailyClosure does that for day bars.
        bool sunday = false;
        // A candle may be made or updated exactly when the closure check says open, so both
        // results are the negation of the column.
        QCOMPARE(createNewCandle(t, time_period('I', 5, 0), sunday), !closed);
        QCOMPARE(updateCandle(t, time_period('I', 0, 0), sunday), !closed);
    }

    // The daily closure starts earlier than the intraday one, at Friday 21:30:01, and also ends on
    // Sunday at 21:00:00. The sunday column is independent of closed: it tells the weekday, not
    // the state.
    void dailyClosure_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("sunday");
        QTest::newRow("Friday 21:30:00") << "2009-05-29 21:30:00" << false << false;
        QTest::newRow("Friday 21:30:01") << "2009-05-29 21:30:01" << true << false;
        QTest::newRow("Saturday noon") << "2009-05-30 12:00:00" << true << false;
        // Differs from the intraday table, where this same second is still open.
        QTest::newRow("Saturday 00:00:00") << "2009-05-30 00:00:00" << true << false;
        QTest::newRow("Sunday 20:59:59") << "2009-05-31 20:59:59" << true << true;
        // The market is open again, yet the flag stays set, so the flag must not be read as
        // closed.
        QTest::newRow("Sunday 21:00:00") << "2009-05-31 21:00:00" << false << true;
        QTest::newRow("Monday") << "2009-06-01 00:00:00" << false << false;
    }

    void dailyClosure()
    {
        QFETCH(QString, time);
        QFETCH(bool, closed);
        QFETCH(bool, sunday);
        const time_t t = at(time.toLatin1().constData());
        // Starts as the opposite of the expected value, so the check passes only if the call
        // writes the flag in both cases, to false as well as to true.
        bool mark = !sunday;
        QCOMPARE(checkDisableDayInterval(t, mark), closed);
        QCOMPARE(mark, sunday);
        // The same trick for createNewCandle, which has to hand the flag on for day periods.
        bool viaCandle = !sunday;
        QCOMPARE(createNewCandle(t, time_period('D', 0, 0), viaCandle), !closed);
        QCOMPARE(viaCandle, sunday);
        // A negative time, such as the -1 that getTimeFromStr returns on failure, counts as open.
        // These checks do not filter out failed conversions.
        QVERIFY(!checkDisableDayInterval(-1, mark));
        QVERIFY(!checkDisableInterval(-1));
    }

    // Each side is a text of letter, count and third number, divided by single blanks, which the
    // lambda in the test turns into a period.
    void equality_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("equal");
        // For day and week periods the count carries no meaning and is ignored.
        QTest::newRow("D 0 and D 1") << "D 0 0"
                                     << "D 1 0" << true;
        QTest::newRow("W 0 and W 5") << "W 0 0"
                                     << "W 5 0" << true;
        // For minutes the third number takes part in the comparison. isIdenticalName ignores it,
        // so the two ways of comparing are not interchangeable.
        QTest::newRow("I 5 extra differs") << "I 5 0"
                                           << "I 5 1" << false;
        QTest::newRow("I 5 and I 10") << "I 5 0"
                                      << "I 10 0" << false;
        QTest::newRow("I 5 and I 5") << "I 5 0"
                                     << "I 5 0" << true;
        QTest::newRow("D and W") << "D 0 0"
                                 << "W 0 0" << false;
        // 1440 minutes last 86400 seconds, as long as a day, but equality goes by the letter and
        // not by the length.
        QTest::newRow("I 1440 is not a day") << "I 1440 0"
                                             << "D 0 0" << false;
    }

    void equality()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, equal);
        // Needs all three parts in the text, because the list is indexed without a check.
        auto make = [](const QString& text) {
            const QStringList parts = text.split(' ');
            return time_period(parts[0].at(0).toLatin1(), parts[1].toInt(), parts[2].toInt());
        };
        QCOMPARE(make(a) == make(b), equal);
        // Both operators are checked on each row, so that a change to one cannot leave the other
        // behind.
        QCOMPARE(make(a) != make(b), !equal);
    }

    void ordering_data()
    {
        QTest::addColumn<char>("unitA");
        QTest::addColumn<int>("countA");
        QTest::addColumn<char>("unitB");
        QTest::addColumn<int>("countB");
        QTest::addColumn<bool>("lessOrEqual");
        QTest::newRow("I 5 <= I 10") << 'I' << 5 << 'I' << 10 << true;
        QTest::newRow("I 10 <= I 5") << 'I' << 10 << 'I' << 5 << false;
        // 720 minutes are 43200 seconds against 86400 for a day. The counts 720 and 0 alone would
        // order them the other way round.
        QTest::newRow("I 720 <= D") << 'I' << 720 << 'D' << 0 << true;
        QTest::newRow("D <= I 1") << 'D' << 0 << 'I' << 1 << false;
        QTest::newRow("D <= W") << 'D' << 0 << 'W' << 0 << true;
        QTest::newRow("M <= W") << 'M' << 0 << 'W' << 0 << false;
        QTest::newRow("Y <= Y") << 'Y' << 0 << 'Y' << 0 << true;
        // An unknown letter has length 0 in the lengths table, which would sort before a year. The
        // comparison refuses it instead.
        QTest::newRow("unknown letter") << 'Q' << 0 << 'Y' << 0 << false;
    }

    void ordering()
    {
        QFETCH(char, unitA);
        QFETCH(int, countA);
        QFETCH(char, unitB);
        QFETCH(int, countB);
        QFETCH(bool, lessOrEqual);
        QCOMPARE(time_period(unitA, countA, 0) <= time_period(unitB, countB, 0), lessOrEqual);
    }

    // The first period is the one to be built, the second the one it is built from.
    void divisible_data()
    {
        QTest::addColumn<char>("unitA");
        QTest::addColumn<int>("countA");
        QTest::addColumn<char>("unitB");
        QTest::addColumn<int>("countB");
        QTest::addColumn<bool>("divisible");
        QTest::newRow("I 15 from I 5") << 'I' << 15 << 'I' << 5 << true;
        QTest::newRow("I 10 from I 15") << 'I' << 10 << 'I' << 15 << false;
        // Being longer is not enough: 20 leaves a remainder of 5 when divided by 15.
        QTest::newRow("I 20 from I 15") << 'I' << 20 << 'I' << 15 << false;
        // A day of 1440 minutes is no multiple of 7, and the answer is still true. From minutes to
        // days no remainder is checked.
        QTest::newRow("D from I 7") << 'D' << 0 << 'I' << 7 << true;
        QTest::newRow("I 60 from D") << 'I' << 60 << 'D' << 0 << false;
        QTest::newRow("W from D") << 'W' << 0 << 'D' << 0 << true;
        QTest::newRow("D from W") << 'D' << 0 << 'W' << 0 << false;
        // A tick period has the count 0, which must be caught before it is used as a divisor.
        QTest::newRow("I 5 from ticks") << 'I' << 5 << 'I' << 0 << false;
    }

    void divisible()
    {
        QFETCH(char, unitA);
        QFETCH(int, countA);
        QFETCH(char, unitB);
        QFETCH(int, countB);
        QFETCH(bool, divisible);
        QCOMPARE(time_period(unitA, countA, 0).isDivisibleTime(time_period(unitB, countB, 0)), divisible);
    }

    // The nominal length is the longest the unit can have: 31 * 86400 = 2678400 for a month and
    // 366 * 86400 = 31622400 for a year. The calendar length is that of the month or year holding
    // the given time.
    void lengths_data()
    {
        QTest::addColumn<char>("unit");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("nominal");
        QTest::addColumn<int>("calendar");
        QTest::newRow("I 15") << 'I' << 15 << "2009-05-27 00:00:00" << 900 << 900;
        QTest::newRow("day") << 'D' << 0 << "2009-05-27 00:00:00" << 86400 << 86400;
        QTest::newRow("week") << 'W' << 0 << "2009-05-27 00:00:00" << 604800 << 604800;
        // 2008 is a leap year, so its February has 29 * 86400 = 2505600 seconds, while the nominal
        // length stays at 31 days.
        QTest::newRow("leap February") << 'M' << 0 << "2008-02-10 00:00:00" << 2678400 << 29 * 86400;
        QTest::newRow("April") << 'M' << 0 << "2009-04-10 00:00:00" << 2678400 << 30 * 86400;
        QTest::newRow("leap year") << 'Y' << 0 << "2008-06-01 00:00:00" << 31622400 << 366 * 86400;
        QTest::newRow("common year") << 'Y' << 0 << "2009-06-01 00:00:00" << 31622400 << 365 * 86400;
        // Both lengths are 0 for an unknown letter, so callers that divide by a length must check
        // it first.
        QTest::newRow("unknown") << 'Q' << 0 << "2009-06-01 00:00:00" << 0 << 0;
    }

    void lengths()
    {
        QFETCH(char, unit);
        QFETCH(int, count);
        QFETCH(QString, time);
        QFETCH(int, nominal);
        QFETCH(int, calendar);
        const time_period period(unit, count, 0);
        QCOMPARE(period.getCountSecond(), nominal);
        QCOMPARE(period.getCountSecond(at(time.toLatin1().constData())), calendar);
        // Built empty and then assigned, so that operator= is exercised and not the copy
        // constructor. The length must come along with the assignment.
        time_period copy;
        copy = period;
        QCOMPARE(copy.getCountSecond(), nominal);
    }

    // M alone is a month, while M followed by a number is minutes. Hours are held as minutes, so H
    // is 60 and H3 is 180.
    void intervalTokens_data()
    {
        QTest::addColumn<char>("unit");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("token");
        QTest::newRow("M1") << 'I' << 1 << "M1";
        QTest::newRow("M5") << 'I' << 5 << "M5";
        QTest::newRow("M10") << 'I' << 10 << "M10";
        QTest::newRow("H") << 'I' << 60 << "H";
        QTest::newRow("H3") << 'I' << 180 << "H3";
        QTest::newRow("D") << 'D' << 0 << "D";
        QTest::newRow("W") << 'W' << 0 << "W";
        QTest::newRow("M") << 'M' << 0 << "M";
        QTest::newRow("Y") << 'Y' << 0 << "Y";
        // Not every minute count has a token. The reverse direction agrees: unknownTokens expects
        // M15 to be refused.
        QTest::newRow("I 15 has none") << 'I' << 15 << "";
        QTest::newRow("ticks have none") << 'I' << 0 << "";
    }

    void intervalTokens()
    {
        QFETCH(char, unit);
        QFETCH(int, count);
        QFETCH(QString, token);
        const char* written = convertInterval(time_period(unit, count, 0));
        // A null pointer and an empty text both count as no token here, since QCOMPARE needs a
        // string either way.
        QCOMPARE(QString::fromLatin1(written ? written : ""), token);
        if (token.isEmpty())
            return;
        // Starts with values that appear in no row, so each of the three fields must really be
        // written by the conversion, the third one back to 0.
        time_period back('Q', 99, 7);
        QCOMPARE(convertServerInterval(token.toLatin1().constData(), back), 0);
        QCOMPARE(back.unit(), unit);
        QCOMPARE(back.count(), count);
        QCOMPARE(back.extra(), 0);
    }

    // A refused token returns 1 and must leave the period as it was. The count is checked after
    // all three failures.
    void unknownTokens()
    {
        time_period period('I', 5, 0);
        QCOMPARE(convertServerInterval(nullptr, period), 1);
        QCOMPARE(convertServerInterval("M15", period), 1);
        QCOMPARE(convertServerInterval("", period), 1);
        QCOMPARE(period.count(), 5);
    }

    void timeTexts_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("date");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("plain") << "12:03:20"
                               << "27/05/2009" << qint64(at("2009-05-27 12:03:20"));
        // The epoch itself is a valid result of 0. Failure is -1, so a caller must not take 0 as
        // an error.
        QTest::newRow("midnight") << "00:00:00"
                                  << "01/01/1970" << qint64(0);
        // 29 February is accepted in 2008, while 30 February below is refused: the day is checked
        // against the calendar, not just against 31.
        QTest::newRow("leap day") << "23:59:59"
                                  << "29/02/2008" << qint64(at("2008-02-29 23:59:59"));
        // Fields have fixed widths, so an hour without its leading zero is refused.
        QTest::newRow("short time") << "1:03:20"
                                    << "27/05/2009" << qint64(-1);
        QTest::newRow("long date") << "12:03:20"
                                   << "27/05/20091" << qint64(-1);
        QTest::newRow("letter in the hour") << "1a:03:20"
                                            << "27/05/2009" << qint64(-1);
        QTest::newRow("wrong separators") << "12-03-20"
                                          << "27/05/2009" << qint64(-1);
        QTest::newRow("hour 24") << "24:00:00"
                                 << "27/05/2009" << qint64(-1);
        QTest::newRow("month 13") << "12:00:00"
                                  << "27/13/2009" << qint64(-1);
        QTest::newRow("30 February") << "12:00:00"
                                     << "30/02/2009" << qint64(-1);
        QTest::newRow("day 0") << "12:00:00"
                               << "00/02/2009" << qint64(-1);
        QTest::newRow("empty") << ""
                               << "" << qint64(-1);
    }

    void timeTexts()
    {
        QFETCH(QString, time);
        QFETCH(QString, date);
        QFETCH(qint64, seconds);
        QCOMPARE(qint64(getTimeFromStr(time.toLatin1().constData(), date.toLatin1().constData())), seconds);
    }

    // Each argument is null in turn beside a valid partner, so neither check can hide behind the
    // other.
    void timeTextsNull()
    {
        QCOMPARE(qint64(getTimeFromStr(nullptr, "27/05/2009")), qint64(-1));
        QCOMPARE(qint64(getTimeFromStr("12:00:00", nullptr)), qint64(-1));
    }

    void dateTimeFields()
    {
        const QDateTime moment(QDate(2009, 5, 27), QTime(12, 3, 20), Qt::UTC);
        QCOMPARE(qint64(getDateTimeToLong(moment)), qint64(at("2009-05-27 12:03:20")));
        tm fields;
        parserTime_t(at("2009-05-27 12:03:20"), &fields);
        QCOMPARE(fields.tm_hour, 12);
        QCOMPARE(fields.tm_mday, 27);
        // tm_year counts from 1900, so a real conversion of the epoch would give 70. The expected
        // 0 means that time 0 is treated as no time, with the field cleared.
        parserTime_t(0, &fields);
        QCOMPARE(fields.tm_year, 0);
    }

    // The result is a position in the list of names. 23 is both the answer for Custom and the
    // fallback for null or an unknown name, so a caller cannot tell them apart. Case matters: 1
    // min is not 1 Min.
    void periodNames()
    {
        QCOMPARE(getIntervalForName("1 Min"), 0);
        QCOMPARE(getIntervalForName("Year"), 21);
        QCOMPARE(getIntervalForName("Tick"), 22);
        QCOMPARE(getIntervalForName("Custom"), 23);
        QCOMPARE(getIntervalForName("1 min"), 23);
        QCOMPARE(getIntervalForName(nullptr), 23);
    }

    void identicalNames_data()
    {
        QTest::addColumn<char>("letterA");
        QTest::addColumn<int>("countA");
        QTest::addColumn<int>("extraA");
        QTest::addColumn<char>("letterB");
        QTest::addColumn<int>("countB");
        QTest::addColumn<int>("extraB");
        QTest::addColumn<bool>("identical");
        QTest::newRow("D counts differ") << 'D' << 0 << 0 << 'D' << 3 << 0 << true;
        QTest::newRow("I counts differ") << 'I' << 5 << 0 << 'I' << 10 << 0 << false;
        // The third number is ignored even for minutes, although operator== tells such periods
        // apart.
        QTest::newRow("I extra differs") << 'I' << 5 << 0 << 'I' << 5 << 9 << true;
        QTest::newRow("letters differ") << 'D' << 0 << 0 << 'W' << 0 << 0 << false;
    }

    void identicalNames()
    {
        QFETCH(char, letterA);
        QFETCH(int, countA);
        QFETCH(int, extraA);
        QFETCH(char, letterB);
        QFETCH(int, countB);
        QFETCH(int, extraB);
        QFETCH(bool, identical);
        QCOMPARE(isIdenticalName(identity("EUR", "Middle", letterA, countA, extraA),
                                 identity("EUR", "Middle", letterB, countB, extraB)),
                 identical);
    }

    void identicalNamesCompareNameAndType()
    {
        QVERIFY(!isIdenticalName(identity("EUR", "Middle", 'D', 0, 0), identity("GBP", "Middle", 'D', 0, 0)));
        // Mid is the beginning of Middle, so this fails if only the length of the shorter text is
        // compared.
        QVERIFY(!isIdenticalName(identity("EUR", "Middle", 'D', 0, 0), identity("EUR", "Mid", 'D', 0, 0)));
    }

    void liveCandle()
    {
        fxtrCandle candle = {100, 1.5f, 1.6f, 1.4f, 1.5f, 10.0f};
        // 1.7 is above the high of 1.6, so close and high move and the low stays. The volume
        // becomes 10 + 2 = 12.
        refreshCandle(candle, 1.7, 2.9);
        QCOMPARE(candle.close, 1.7f);
        QCOMPARE(candle.high, 1.7f);
        QCOMPARE(candle.low, 1.4f);
        QCOMPARE(candle.volume, 12.0f); // the tick's volume is cut to a whole number
        // 1.3 is below the low of 1.4 and moves it. A volume of 0.5 is cut to 0 before it is
        // added, so small ticks do not build up to a whole unit.
        refreshCandle(candle, 1.3, 0.5);
        QCOMPARE(candle.low, 1.3f);
        QCOMPARE(candle.volume, 12.0f);
        // The open price and the time belong to the start of the candle and must survive every
        // refresh.
        QCOMPARE(candle.open, 1.5f);
        QCOMPARE(candle.time, 100);
    }

    void workPeriodsTable()
    {
        // Pins entries to their positions, so a row inserted or removed above them shows up here.
        QCOMPARE(arrPeriod[11].period.count, 60);
        QCOMPARE(QByteArray(arrPeriod[11].key), QByteArray("Tra0035"));
        QCOMPARE(arrPeriod[18].period.letter, 'D');
        for (const workPeriodEntry& entry : arrPeriod)
            QCOMPARE(entry.period.second, 0);
    }
};

// Supplies main for this program. The moc output is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_MAIN(TestPeriods)
#include "tst_periods.moc"
