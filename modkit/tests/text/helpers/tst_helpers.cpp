// Date, number and text helpers of the module library.
#include "modkit/text/helpers.h"

#include "modkit/records/linestudyrecords.h"

#include <QFontMetrics>
#include <QLocale>
#include <QtTest>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Spells text as raw UTF-16 units, so that surrogates without a partner can be written down.
QVector<ushort> units(std::initializer_list<ushort> list)
{
    return QVector<ushort>(list);
}
} // namespace

// Slots ending in _data fill a table, and the slot of the same name runs once per row, reading the
// columns back with QFETCH. A new column has to be added in both. The edge tables mostly state
// what happens where a plain cast, sum or product would leave its type's range.
class HelpersTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other slots. Expected texts such as "1,234,567" are in this locale's form,
    // and numbersFromTexts returns to the same locale after switching away.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void calendar()
    {
        QCOMPARE(DayPerMonth(2000, 2), 29);
        QCOMPARE(DayPerMonth(1900, 2), 28);
        QCOMPARE(DayPerMonth(2004, 2), 29);
        QCOMPARE(DayPerMonth(2001, 4), 30);
        QCOMPARE(geyAllDay(2001, 12), 365);
        QCOMPARE(geyAllDay(2004, 12), 366);
        // The second argument is the last month counted, so 2 in a common year gives 31 + 28 = 59,
        // and a month of 0 or below counts no days.
        QCOMPARE(geyAllDay(2004, 0), 0);
        QCOMPARE(geyAllDay(2004, -2), 0);
        QCOMPARE(geyAllDay(2001, 2), 59);
        QVERIFY(IsLeapYear(2000));
        QVERIFY(!IsLeapYear(2100));
    }

    void timeConversions()
    {
        // Day number 25569 is the start of 1970 and the fraction is the part of the day: 0.5 *
        // 86400 = 43200 seconds.
        QCOMPARE(DateTimeToUnix(25569.5), 43200);
        QCOMPARE(DateTimeToUnix(25569.0), 0);
        QCOMPARE(UnixToDateTime(0), 25569.0);
        QCOMPARE(UnixToDateTime(86400 * 2), 25571.0);
        // The process runs at zero offset.
        QCOMPARE(conv_To_time_t(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5))), 1577934245);
        // This date before 1970 does not give a negative count: 31536000 is 365 * 86400, the start
        // of 1971.
        QCOMPARE(conv_To_time_t(QDateTime(QDate(1960, 1, 1), QTime(0, 0, 0))), 31536000);
        QString text;
        // The text depends on the locale's format, so it is checked just for being there.
        QVERIFY(!GetLocalTimeFormat(text, 86400).isEmpty());

        timeval tv = {5, 2500000};
        NormalizeTimeval(tv);
        QCOMPARE(long(tv.tv_sec), 7L);
        QCOMPARE(long(tv.tv_usec), 500000L);
        timespec ts = {1, 3000000001};
        NormalizeTimespec(ts);
        QCOMPARE(long(ts.tv_sec), 4L);
        QCOMPARE(long(ts.tv_nsec), 1L);
        long seconds = 10;
        long fraction = -2500;
        // The carry is cut toward zero: -2500 / 1000 takes 2 seconds off and leaves -500. A
        // negative fraction is kept as it is and not turned into a positive one by borrowing
        // another second.
        NormalizeTimeStruct(seconds, fraction, 1000);
        QCOMPARE(seconds, 8L);
        QCOMPARE(fraction, -500L);
    }

    void rounding()
    {
        // Halves go away from zero on both sides.
        QCOMPARE(fxFloatToInt(2.5f), 3);
        QCOMPARE(fxFloatToInt(-2.5f), -3);
        QCOMPARE(fxFloatToInt(2.4f), 2);
        QCOMPARE(round_nth(1234.0, 2), 1200.0);
        // The second argument is a power of ten, so -2 means hundredths where roundFloat takes 2.
        // The ties differ too: -12.5 hundredths become -12 here but -13 in roundFloat.
        QCOMPARE(round_nth(-0.125, -2), -0.12);
        QCOMPARE(round_eps(0.3, 0.25), 0.25);
        QCOMPARE(roundFloat(0.125, 2), 0.13);
        QCOMPARE(roundFloat(-0.125, 2), -0.13);
        QCOMPARE(roundFloat(1.23456, 3), 1.235);
        QCOMPARE(CreatePowCoeff(10.0, -2, 4), 0.01f);
        // The result is the exponent of the highest power of ten within the value, so 10 and 99
        // both give 1. Values below 1 have none and give 0.
        QCOMPARE(GetLotPower(9), 0);
        QCOMPARE(GetLotPower(-50), 0);
        QCOMPARE(GetLotPower(10), 1);
        QCOMPARE(GetLotPower(99), 1);
        QCOMPARE(GetLotPower(100000), 5);
    }

    void amountLists()
    {
        const std::vector<long long> list = FillListMinMaxStep(1, 55, 1);
        // The step grows tenfold with each decade: 1 to 10 by 1, then on to 50 by 10. As 60 would
        // pass the maximum, 55 itself closes the list.
        const std::vector<long long> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 55};
        QVERIFY(list == expected);
        QVERIFY(FillListMinMaxStep(0, 5, 1).empty());
        // A minimum above the maximum leaves the maximum alone; a minimum of 0 gives no list,
        // since multiplying it by ten would never get anywhere.
        QVERIFY(FillListMinMaxStep(10, 5, 1) == std::vector<long long>{5});
        QVERIFY(FillListMinMaxStep(10, 100, 50) == (std::vector<long long>{10, 60, 100}));
    }

    // Server data reaches these helpers unchecked: each edge has one answer.
    void amountListEdges_data()
    {
        QTest::addColumn<qlonglong>("min");
        QTest::addColumn<qlonglong>("max");
        QTest::addColumn<qlonglong>("step");
        QTest::addColumn<QList<qlonglong>>("head"); // the whole list when it is no longer than size
        QTest::addColumn<int>("size");
        QTest::newRow("negative step") << 1LL << 100LL << -1LL << QList<qlonglong>() << 0;
        QTest::newRow("negative min") << -5LL << 100LL << 1LL << QList<qlonglong>() << 0;
        QTest::newRow("smallest min") << LLONG_MIN << 100LL << 1LL << QList<qlonglong>() << 0;
        // The minimum is valid and lies above the maximum, so the rule is the same as for 10 and
        // 5: the maximum alone, even a negative one.
        QTest::newRow("negative max is just max") << 10LL << -5LL << 1LL << QList<qlonglong>{-5} << 1;
        // The first decade would end at 10 * 300000000 = 3000000000, which is more than a 32-bit
        // int can hold.
        QTest::newRow("bound past 32 bits")
            << 300000000LL << 900000000LL << 100000000LL
            << QList<qlonglong>{300000000, 400000000, 500000000, 600000000, 700000000, 800000000, 900000000} << 7;
        // Ten times the minimum passes 2^63. The third amount is 2^63 - 3, two below LLONG_MAX, so
        // one more step would overflow and the maximum has to be added by itself.
        QTest::newRow("decade past 2^63") << LLONG_MAX / 2 << LLONG_MAX << LLONG_MAX / 4
                                          << QList<qlonglong>{LLONG_MAX / 2, LLONG_MAX / 2 + LLONG_MAX / 4,
                                                              LLONG_MAX / 2 + 2 * (LLONG_MAX / 4), LLONG_MAX}
                                          << 4;
        // One step from any amount here leaves its decade, so each decade gives just its first
        // amount: 1, 10, 100, and then the maximum.
        QTest::newRow("step past 2^63") << 1LL << 1000LL << LLONG_MAX << QList<qlonglong>{1, 10, 100, 1000} << 4;
        // The decades starting at 10^0 up to 10^18 are 19, each with nine amounts, and LLONG_MAX
        // comes last: 9 * 19 + 1 = 172. Another tenfold step would overflow.
        QTest::newRow("largest max") << 1LL << LLONG_MAX << 1LL << QList<qlonglong>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20}
                                     << 9 * 19 + 1;
        // 85 million amounts asked for: the list stops, and still ends with max.
        QTest::newRow("too many amounts")
            << 300000000LL << 900000000LL << 7LL << QList<qlonglong>{300000000, 300000007, 300000014}
            << int(FillListMaxValues);
    }
    void amountListEdges()
    {
        QFETCH(qlonglong, min);
        QFETCH(qlonglong, max);
        QFETCH(qlonglong, step);
        QFETCH(QList<qlonglong>, head);
        QFETCH(int, size);
        const std::vector<long long> list = FillListMinMaxStep(min, max, step);
        QCOMPARE(int(list.size()), size);
        QVERIFY(head.size() <= size);
        for (int i = 0; i < head.size(); ++i)
            QCOMPARE(qlonglong(list[size_t(i)]), head[i]);
        // When the row lists just the beginning, the end is still known: the maximum closes the
        // list, even one that was stopped early.
        if (size > head.size())
            QCOMPARE(qlonglong(list.back()), max);
        // Strictly rising order shows up both a repeated amount, such as a maximum added twice,
        // and a sum that wrapped round.
        for (size_t i = 1; i < list.size(); ++i)
            QVERIFY(list[i - 1] < list[i]);
    }

    void dayNumberEdges_data()
    {
        QTest::addColumn<double>("dayNumber");
        QTest::addColumn<int>("seconds");
        // The last moment that fits. Converting a larger double to int is undefined in C++, so the
        // rows below expect the nearest int limit, and 0 where there is no number.
        QTest::newRow("last second of 32 bits") << 25569.0 + 2147483647.0 / 86400.0 << INT_MAX;
        QTest::newRow("far future") << 1e10 << INT_MAX;
        QTest::newRow("far past") << -1e10 << INT_MIN;
        QTest::newRow("infinity") << inf << INT_MAX;
        QTest::newRow("minus infinity") << -inf << INT_MIN;
        QTest::newRow("no number") << notANumber << 0;
    }
    void dayNumberEdges()
    {
        QFETCH(double, dayNumber);
        QFETCH(int, seconds);
        QCOMPARE(DateTimeToUnix(dayNumber), seconds);
    }

    void floatToIntEdges_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("result");
        QTest::newRow("3e9") << 3e9f << INT_MAX;
        QTest::newRow("-3e9") << -3e9f << INT_MIN;
        QTest::newRow("largest float") << FLT_MAX << INT_MAX;
        // -2^31 is exact as a float and is a valid int. INT_MAX has no exact float: its nearest
        // one is 2^31, which is already out of range.
        QTest::newRow("-2^31 stays") << -2147483648.0f << INT_MIN;
        QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << INT_MAX;
        QTest::newRow("no number") << std::numeric_limits<float>::quiet_NaN() << 0;
        QTest::newRow("in range") << 123456.5f << 123457;
    }
    void floatToIntEdges()
    {
        QFETCH(float, value);
        QFETCH(int, result);
        QCOMPARE(fxFloatToInt(value), result);
    }

    void roundFloatEdges_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("result");
        // Scaling by 100 gives 1e19, beyond the 9.2e18 of a 64-bit integer. A double this large
        // has no decimals to round, so it comes back unchanged.
        QTest::newRow("1e17 at 2 decimals") << 1e17 << 2 << 1e17;
        QTest::newRow("-1e17 at 2 decimals") << -1e17 << 2 << -1e17;
        QTest::newRow("1e300") << 1e300 << 0 << 1e300;
        QTest::newRow("largest double") << DBL_MAX << 2 << DBL_MAX;
        // 10^400 is infinite as a double, so scaling by it would destroy the value. A double has
        // no digits that far down, and 1.5 stays as it is.
        QTest::newRow("400 decimals") << 1.5 << 400 << 1.5;
        QTest::newRow("most decimals") << 1.5 << INT_MAX << 1.5;
        // A negative count rounds to the left of the point. Next to a step of 10^400 the value is
        // nothing, so the result is 0 and not the quotient of two infinities.
        QTest::newRow("to 10^400") << 1234.0 << -400 << 0.0;
        QTest::newRow("to 10^most") << -1234.0 << INT_MIN << 0.0;
        QTest::newRow("infinity") << inf << 2 << inf;
        QTest::newRow("in range") << 9.0071992547409e10 << 2 << 9.007199254741e10;
    }
    void roundFloatEdges()
    {
        QFETCH(double, x);
        QFETCH(int, n);
        QFETCH(double, result);
        QCOMPARE(roundFloat(x, n), result);
        // Tested for every count in the table, extremes included. isnan is used because NaN is not
        // equal even to itself.
        QVERIFY(std::isnan(roundFloat(notANumber, n)));
    }

    void powCoeffEdges_data()
    {
        QTest::addColumn<double>("base");
        QTest::addColumn<int>("power");
        QTest::addColumn<float>("result");
        // 10^300 fits a double but not a float, whose largest value is about 3.4e38, so the result
        // is held at that limit. The odd power of -10 in the next row ends at the negative one.
        QTest::newRow("above float") << 10.0 << 300 << FLT_MAX;
        QTest::newRow("below float") << -10.0 << 301 << -FLT_MAX;
        QTest::newRow("below precision") << 10.0 << -300 << 0.0f;
        QTest::newRow("in range") << 10.0 << 3 << 1000.0f;
    }
    void powCoeffEdges()
    {
        QFETCH(double, base);
        QFETCH(int, power);
        QFETCH(float, result);
        QCOMPARE(CreatePowCoeff(base, power, 2), result);
    }

    void normalizeEdges_data()
    {
        QTest::addColumn<qlonglong>("seconds");
        QTest::addColumn<qlonglong>("fraction");
        QTest::addColumn<int>("unit");
        QTest::addColumn<qlonglong>("secondsAfter");
        QTest::addColumn<qlonglong>("fractionAfter");
        // The carry of -2 seconds cannot be taken from LONG_MIN, so the seconds stay there, while
        // the fraction is still reduced to its remainder, 0.
        QTest::newRow("below the smallest long")
            << qlonglong(LONG_MIN) << -2000000LL << 1000000 << qlonglong(LONG_MIN) << 0LL;
        // The counterpart just inside the range: one second is carried, LONG_MIN is reached
        // exactly, and half a second remains.
        QTest::newRow("down to the smallest long")
            << qlonglong(LONG_MIN) + 1 << -1500000LL << 1000000 << qlonglong(LONG_MIN) << -500000LL;
        QTest::newRow("above the largest long")
            << qlonglong(LONG_MAX) << 3000000001LL << 1000000000 << qlonglong(LONG_MAX) << 1LL;
        // With a 64-bit long, -9223372036854775808 divided by 10^9 is -9223372036 with a remainder
        // of -854775808. The expected values spell out both parts.
        QTest::newRow("smallest fraction")
            << 5LL << qlonglong(LONG_MIN) << 1000000000 << 5LL - 9223372036LL << -854775808LL;
        // A unit of 0 or below changes nothing. Division by 0 is undefined, and so is LONG_MIN /
        // -1, whose result does not fit a long.
        QTest::newRow("unit 0") << 10LL << 123LL << 0 << 10LL << 123LL;
        QTest::newRow("negative unit") << 0LL << qlonglong(LONG_MIN) << -1 << 0LL << qlonglong(LONG_MIN);
    }
    void normalizeEdges()
    {
        QFETCH(qlonglong, seconds);
        QFETCH(qlonglong, fraction);
        QFETCH(int, unit);
        QFETCH(qlonglong, secondsAfter);
        QFETCH(qlonglong, fractionAfter);
        long s = long(seconds);
        long f = long(fraction);
        NormalizeTimeStruct(s, f, unit);
        QCOMPARE(qlonglong(s), secondsAfter);
        QCOMPARE(qlonglong(f), fractionAfter);
    }

    // The result is read by length afterwards: it must be the whole upper
    // case and end with its terminator.
    void struprUtf16_data()
    {
        QTest::addColumn<QVector<ushort>>("text");
        QTest::addColumn<QVector<ushort>>("upper");
        // 0xdf becomes two letters, so two units grow to three. The length of the input therefore
        // cannot serve as the length of the result, and the surrogate without a partner passes
        // through unchanged.
        QTest::newRow("sharp s then lone high surrogate") << units({0xdf, 0xd800}) << units({'S', 'S', 0xd800});
        QTest::newRow("sharp s, lone surrogate, letter")
            << units({0xdf, 0xd800, 'a'}) << units({'S', 'S', 0xd800, 'A'});
        QTest::newRow("two sharp s then lone surrogate")
            << units({0xdf, 0xdf, 0xd83d}) << units({'S', 'S', 'S', 'S', 0xd83d});
        QTest::newRow("lone low surrogate between") << units({'a', 0xdc00, 0xfb00}) << units({'A', 0xdc00, 'F', 'F'});
        QTest::newRow("lone high surrogate then letter") << units({0xd800, 'a'}) << units({0xd800, 'A'});
        // The second high surrogate, not the first, belongs to the low one after it. Pairing has
        // to look at the next unit: the first is kept alone, and the pair changes from 0xdc28 to
        // 0xdc00 in its low half.
        QTest::newRow("two high surrogates then pair")
            << units({0xd801, 0xd801, 0xdc28, 0xdf}) << units({0xd801, 0xd801, 0xdc00, 'S', 'S'});
        QTest::newRow("pair outside the basic plane") << units({0xd801, 0xdc28, 'b'}) << units({0xd801, 0xdc00, 'B'});
        // QString::fromUtf16 takes a leading mark as a sign of byte order and drops it, which
        // would shorten the text by one unit.
        QTest::newRow("byte-order mark kept") << units({0xfeff, 'a', 'b'}) << units({0xfeff, 'A', 'B'});
        QTest::newRow("empty") << units({}) << units({});
    }
    void struprUtf16()
    {
        QFETCH(QVector<ushort>, text);
        QFETCH(QVector<ushort>, upper);
        // Strupr is given no length, so the terminator is what ends its input.
        text.append(0);
        const unsigned short* result = Strupr(text.data());
        QVERIFY(result);
        QVector<ushort> got;
        // Reads at most one unit past the expected text: a missing terminator then shows up as a
        // wrong unit and not as an endless read.
        for (int i = 0; i <= upper.size() && result[i]; ++i)
            got.append(result[i]);
        QCOMPARE(got, upper);
        QCOMPARE(result[upper.size()], (unsigned short)0);
    }

    void numbersFromTexts_data()
    {
        const QLocale german(QLocale::German, QLocale::Germany);
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("read");
        QTest::newRow("C form") << QLocale::c() << "2.5" << 2.5 << true;
        QTest::newRow("blanks around") << QLocale::c() << " -2.5 " << -2.5 << true;
        // A comma is not skipped as a group sign: the text is refused, with 0 as the value.
        QTest::newRow("no groups in C form") << QLocale::c() << "1,234" << 0.0 << false;
        QTest::newRow("trailing text") << QLocale::c() << "12abc" << 0.0 << false;
        QTest::newRow("empty") << QLocale::c() << "" << 0.0 << false;
        QTest::newRow("decimal comma") << german << "1,5" << 1.5 << true;
        QTest::newRow("negative decimal comma") << german << "-0,25" << -0.25 << true;
        QTest::newRow("C form where the comma is decimal") << german << "2.5" << 2.5 << true;
        // A German reader could take this as 1234, but the form with a decimal point wins, as for
        // "2.5" above. With groups and a decimal comma together, as in the next row, the text is
        // refused.
        QTest::newRow("C form that looks grouped") << german << "1.234" << 1.234 << true;
        QTest::newRow("grouped locale form") << german << "1.234,5" << 0.0 << false;
        QTest::newRow("exponent") << english << "1e-3" << 0.001 << true;
        QTest::newRow("grouped English") << english << "1,234.5" << 0.0 << false;
    }
    void numbersFromTexts()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(bool, read);
        QLocale::setDefault(locale);
        // Set to the opposite of the expected answer, so the flag has to be written for success
        // and failure alike.
        bool ok = !read;
        const double number = TextToDouble(text, &ok);
        bool okFloat = !read;
        const float single = TextToFloat(text, &okFloat);
        // Goes back before the comparisons, because a failed QCOMPARE leaves the slot at once and
        // the foreign locale would then reach later tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(number, value);
        QCOMPARE(ok, read);
        QCOMPARE(single, float(value));
        QCOMPARE(okFloat, read);
    }

    // A float read from a settings file at or past the edge of its range:
    // the largest float written to eight digits reads just above it.
    void floatTextAtTheEdges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("value");
        QTest::newRow("largest float to eight digits") << "3.4028235e+38" << FLT_MAX;
        QTest::newRow("lowest float to eight digits") << "-3.4028235e+38" << -FLT_MAX;
        QTest::newRow("largest float to nine digits") << "3.40282347e+38" << FLT_MAX;
        // Too large a number is held at the float limit and still counts as read, since ok must be
        // true in every row of this table.
        QTest::newRow("beyond a float") << "1e39" << FLT_MAX;
        QTest::newRow("beyond a float, negative") << "-1e39" << -FLT_MAX;
        QTest::newRow("beyond a double") << "1e999" << FLT_MAX;
        QTest::newRow("beyond a double, negative") << "-1e999" << -FLT_MAX;
        QTest::newRow("below a float's smallest step") << "1e-50" << 0.0f;
        // Infinity written as such is kept, and is not pulled back to the largest float as "1e999"
        // is.
        QTest::newRow("infinity") << "inf" << std::numeric_limits<float>::infinity();
        QTest::newRow("within the range") << "-12345.5" << -12345.5f;
        // At this size floats lie 8 apart, and 100004344 = 8 * 12500543 is one of them, so the
        // text must give exactly this value.
        QTest::newRow("nine digits") << "100004344" << 100004344.0f;
    }
    void floatTextAtTheEdges()
    {
        QFETCH(QString, text);
        QFETCH(float, value);
        bool ok = false;
        QCOMPARE(TextToFloat(text, &ok), value);
        QVERIFY(ok);
    }

    void doubleTextOutOfRange()
    {
        bool ok = false;
        QCOMPARE(TextToDouble("1e39", &ok), 1e39);
        QVERIFY(ok);
        // Past the range of a double the text is refused, with 0 and a false flag, whereas
        // TextToFloat takes the same text as FLT_MAX.
        QCOMPARE(TextToDouble("1e999", &ok), 0.0);
        QVERIFY(!ok);
    }

    void crc()
    {
        unsigned crc = 0;
        // The length of 10 is an upper bound: reading stops at the terminator, after three bytes.
        QCOMPARE(getCRC32Code(crc, "abc", 10), 0);
        // This is the bitwise complement of the usual CRC-32 of "abc", 0x352441C2, so callers get
        // the value without the final inversion.
        QCOMPARE(crc, 0xCADBBE3Du);
        unsigned two = 0;
        getCRC32Code(two, "ab", 2);
        unsigned cut = 0;
        getCRC32Code(cut, "abc", 2);
        QCOMPARE(cut, two);
        // crc is an output and not a running value: it still held the sum of "abc", and no bytes
        // at all bring it to the starting value, all bits set.
        QCOMPARE(getCRC32Code(crc, "", 5), 0);
        QCOMPARE(crc, 0xFFFFFFFFu);
        QCOMPARE(getCRC32Code(crc, "abc", 0), 0);
        QCOMPARE(crc, 0xFFFFFFFFu);
        // Null input is the refused case: it answers 1 and leaves crc alone.
        QCOMPARE(getCRC32Code(crc, nullptr, 3), 1);
        QCOMPARE(crc, 0xFFFFFFFFu);
    }

    void hex()
    {
        const unsigned char bytes[] = {0x00, 0xAB, 0x7f};
        QCOMPARE(bin2hex(bytes, 3), QString("00ab7f"));
        QCOMPARE(bin2hex(bytes, 0), QString());
        QCOMPARE(bin2hex(QByteArray("\x01\xff", 2)), QString("01ff"));
        QCOMPARE(hex2bin(QString("00AB7f")), QByteArray("\x00\xab\x7f", 3));
        // Bad digits give a single zero byte, not an empty array, and so does an odd number of
        // digits. The text "00" gives those same bytes, so the result alone does not tell them
        // apart.
        QCOMPARE(hex2bin(QString("zz")), QByteArray(1, '\0'));
        QCOMPARE(hex2bin(QString("abc")), QByteArray(1, '\0'));
        unsigned char out[2] = {9, 9};
        // Six digits make three bytes, which do not fit in two. The check on out[0] shows that the
        // part that would fit is not written either.
        hex2bin(out, 2, "0102ff");
        QCOMPARE(out[0], (unsigned char)9);
        hex2bin(out, 2, "0a0B");
        QCOMPARE(out[0], (unsigned char)10);
        QCOMPARE(out[1], (unsigned char)11);
    }

    void cStrings()
    {
        char buffer[6];
        std::memset(buffer, 'x', sizeof(buffer));
        // The size counts the terminator, so a size of 6 leaves room for five characters.
        QCOMPARE(QByteArray(eStrCpy(buffer, 6, "abcdefgh")), QByteArray("abcde"));
        QCOMPARE(eStrCpy(nullptr, 6, "a"), static_cast<char*>(nullptr));
        eStrCpy(buffer, 6, "ab");
        QCOMPARE(QByteArray(eStrCat(buffer, 6, "cdefg")), QByteArray("abcde"));
        // Adding to a full buffer changes nothing and keeps its terminator.
        QCOMPARE(QByteArray(eStrCat(buffer, 6, "z")), QByteArray("abcde"));
        char upper[] = "mixed Case 1";
        QCOMPARE(QByteArray(Strupr(upper)), QByteArray("MIXED CASE 1"));
        QCOMPARE(Strupr(static_cast<char*>(nullptr)), static_cast<char*>(nullptr));
        unsigned short wide[] = {'a', 0xe9, 0};
        QCOMPARE(QString::fromUtf16(Strupr(wide)), QString::fromUtf8("AÉ"));
        // "SS" and its terminator need three units while this array has two, so the answer has to
        // be read through the returned pointer.
        unsigned short eszett[] = {0xdf, 0};
        QCOMPARE(QString::fromUtf16(Strupr(eszett)), QString("SS"));
        QVERIFY(IsIdenticalStr("eur/usd", "EUR/USD"));
        QVERIFY(!IsIdenticalStr("eur/usd", "EUR/JPY"));
        // The texts differ from the 255th character on and are 300 and 255 long, yet they count as
        // identical: the comparison goes no further than 254 characters.
        QVERIFY(IsIdenticalStr(QByteArray(300, 'a').constData(), (QByteArray(254, 'A') + "b").constData()));

        char out[4] = "zzz";
        QCOMPARE(copyFromQStr("", out, 4), out);
        QCOMPARE(QByteArray(out), QByteArray());
        QCOMPARE(QByteArray(copyFromQStr("hello", out, 4)), QByteArray("hel"));
        QCOMPARE(copyFromQStr("x", nullptr, 4), static_cast<char*>(nullptr));
        QCOMPARE(copyFromQStr("x", out, 0), static_cast<char*>(nullptr));
        std::strcpy(out, "abc");
        // A null text leaves the old content in place, unlike the empty text given to copyFromQStr
        // above, which clears it.
        GetNameAscii(QString(), out, 4);
        QCOMPARE(QByteArray(out), QByteArray("abc"));
        GetNameAscii(QString::fromUtf8("é"), out, 4);
        QCOMPARE(QByteArray(out), QString::fromUtf8("é").toLocal8Bit());

        unsigned short units[4] = {1, 1, 1, 1};
        // No size is passed, so the target must have room for the text and its terminator. The
        // ones it was filled with make the written 0 visible.
        uscpy(units, QString("ab"));
        QCOMPARE(units[2], (unsigned short)0);
        uscpy(units, QString());
        QCOMPARE(units[0], (unsigned short)'a');

        // A pointer that can never be valid and a wrong count, so both outputs have to be set by
        // the call.
        unsigned short* copy = reinterpret_cast<unsigned short*>(1);
        int count = 9;
        QCOMPARE(ConvertQStringToUnicode("abc", &copy, count), 3);
        QCOMPARE(count, 3);
        QCOMPARE(QString::fromUtf16(copy, 3), QString("abc"));
        // The copy belongs to the caller and is released with free. The next call then gives an
        // empty text, which yields a null pointer and a count of 0, so nothing is left to free.
        free(copy);
        QCOMPARE(ConvertQStringToUnicode("", &copy, count), 0);
        QCOMPARE(count, 0);
        QVERIFY(!copy);
        count = 5;
        // A null text is not the same as an empty one: the count of 5 is left as it was.
        ConvertQStringToUnicode(QString(), &copy, count);
        QCOMPARE(count, 5);
        QVERIFY(!copy);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("separator");
        QTest::addColumn<QString>("truncated");
        // Zeros at the end of the decimals go, and so does the separator when no decimals remain.
        // The separator travels as an int and is cast back to its enum in the test.
        QTest::newRow("trailing zeros") << "10.00" << 0 << "10";
        QTest::newRow("half") << "10.50" << 0 << "10.5";
        QTest::newRow("lot") << "2.500" << 0 << "2.5";
        QTest::newRow("comma kept for point") << "7,25" << 1 << "7,25";
        QTest::newRow("comma") << "3,000" << 1 << "3";
    }
    void texts()
    {
        QFETCH(QString, input);
        QFETCH(int, separator);
        QFETCH(QString, truncated);
        QCOMPARE(TruncateLot(input, static_cast<DecimalSeparator>(separator)), truncated);
    }

    void textHelpers()
    {
        QString t = "abccc";
        QCOMPARE(TruncateCh(t, 'c'), QString("ab"));
        QCOMPARE(GetLenPrecis("1.2345", '.'), 4);
        QCOMPARE(GetLenPrecis("12345", '.'), 0);
        QCOMPARE(GetLenPrecis("123.", '.'), 0);
        QCOMPARE(GetLenPrecis("", '.'), 0);
        // The cut is measured from the first point, so the second one falls away with the rest.
        QString p = "1.23456.78";
        QCOMPARE(CutForPrecis(p, 2), QString("1.23"));
        QString q = "1.2";
        QCOMPARE(CutForPrecis(q, 3), QString("1.2"));
        // Zero decimals leave the text whole; it is not cut back to "1".
        QCOMPARE(CutForPrecis(q, 0), QString("1.2"));
        QString html;
        QCOMPARE(ToUnicodeHtlStr("AB", html), QString("&#65;&#66;"));
        // Each UTF-16 unit gets its own reference, so a character outside the basic plane turns
        // into the two halves of its pair, 0xD83D and 0xDE00 in decimal.
        QCOMPARE(ToUnicodeHtlStr(QString::fromUtf8("\xF0\x9F\x98\x80"), html), QString("&#55357;&#56832;"));
        QCOMPARE(ToUnicodeHtlStr("", html), QString(""));
        QCOMPARE(getWidthForName("EUR/USD"), 0);
        QCOMPARE(getWidthForName("EUR/JPY"), 10);
        QCOMPARE(getWidthForName("eur/jpy"), 11);

        const QFontMetrics metrics(QFont("Arial", 10));
        const QString cut = CutString(QString(200, 'W'), 60, metrics);
        QVERIFY(cut.endsWith("..."));
        // The dots are part of the permitted width. How many letters remain depends on the
        // installed font, so a bound is tested and not an exact text.
        QVERIFY(metrics.horizontalAdvance(cut) <= 60);
        // The dots are the shortest result, even when they are wider than the width asked for.
        QCOMPARE(CutString("anything", 0, metrics), QString("..."));
    }

    void moneyTexts()
    {
        // The currency goes between the sign and the digits, not in front of the sign. With an
        // empty currency the text stays unchanged.
        QCOMPARE(ConvertToMoneyFormat("+5", MoneySignBefore, false, "USD"), QString("+USD5"));
        QCOMPARE(ConvertToMoneyFormat("+5", MoneySignAfter, false, "USD"), QString("+5USD"));
        QCOMPARE(ConvertToMoneyFormat("+5", MoneySignBefore, false, ""), QString("+5"));
        QCOMPARE(ConvertToMoneyFormat("-12.50", MoneySignBefore, false, "USD"), QString("-USD12.50"));
        QCOMPARE(ConvertToMoneyFormat("-12.50", MoneySignBefore, true, "USD"), QString("-USD 12.50"));
        // A position outside the enum is handled like MoneySignBefore, and the flag adds a blank
        // between currency and number.
        QCOMPARE(ConvertToMoneyFormat("12.50", static_cast<VormiMoneyPosition>(7), true, "$"), QString("$ 12.50"));
        QCOMPARE(ConvertToMoneyFormat("12.50", MoneySignAfter, true, "EUR"), QString("12.50 EUR"));
        QString out;
        QCOMPARE(GetDecimalValue(out, 1234567), QString("1,234,567"));
        QCOMPARE(GetDecimalValue(out, 2.5, 3), QString("2.500"));
        QCOMPARE(GetDecimalValue(out, 0.75f, 1), QString("0.8"));
        QCOMPARE(GetDecimalValueMoney(out, -3.5, 2, MoneySignBefore, "USD"), QString("-USD3.50"));
    }

    void statementTimes_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected"); // empty: read back only
        QTest::newRow("C") << "C"
                           << "17 Dec 2026 11:19:16";
        QTest::newRow("de_DE") << "de_DE"
                               << "17.12.2026 11:19:16";
        QTest::newRow("fr_FR") << "fr_FR"
                               << "17/12/2026 11:19:16";
        QTest::newRow("en_US") << "en_US"
                               << "12/17/2026 11:19:16 AM";
        QTest::newRow("fi_FI, dots in the time") << "fi_FI"
                                                 << "17.12.2026 11.19.16";
        QTest::newRow("pt_BR") << "pt_BR" << QString();
        QTest::newRow("ko_KR") << "ko_KR" << QString();
        QTest::newRow("ja_JP") << "ja_JP" << QString();
    }
    // A statement's time keeps its seconds and a four-digit year whatever
    // the locale's short form leaves out, and reads back as the moment.
    void statementTimes()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        const QLocale in(locale);
        const QDateTime moment(QDate(2026, 12, 17), QTime(11, 19, 16), Qt::UTC);
        const QString pattern = LocalTimeFormatPattern(in);
        const QString text = in.toString(moment, pattern);
        if (!expected.isEmpty())
            QCOMPARE(text, expected);
        QVERIFY2(text.contains(QStringLiteral("2026")), qPrintable(text));
        QDateTime read = in.toDateTime(text, pattern);
        // The pattern carries no zone, so the text is read as local time. Setting the zone
        // afterwards keeps the clock reading and makes it comparable with moment.
        read.setTimeSpec(Qt::UTC);
        QCOMPARE(read, moment);
    }

    void spreadsheetNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        // arg replaces both places marked %1, so the two value attributes cannot differ. The
        // pattern groups thousands, but the values themselves carry no group signs.
        const QString money = QStringLiteral(" sdval=\"%1\" sdnum=\"1033;1033;#,##0.00\" x:num=\"%1\"");
        QTest::newRow("a size") << 10000.0 << 0
                                << QStringLiteral(" sdval=\"10000\" sdnum=\"1033;1033;#,##0\" x:num=\"10000\"");
        QTest::newRow("a commission") << -4.0 << 2 << money.arg("-4.00");
        QTest::newRow("a balance in millions") << 1234567.891 << 2 << money.arg("1234567.89");
        QTest::newRow("a price") << 1.234567 << 4
                                 << QStringLiteral(" sdval=\"1.2346\" sdnum=\"1033;1033;#,##0.0000\" x:num=\"1.2346\"");
        // Rounding leaves nothing, and the minus sign must go with it: "0.00", not "-0.00".
        QTest::newRow("minus nothing") << -0.001 << 2 << money.arg("0.00");
        // A value that is not finite gets no attributes at all.
        QTest::newRow("no number") << notANumber << 2 << QString();
        QTest::newRow("infinite") << -inf << 2 << QString();
    }
    // The value a spreadsheet reads is in the C form whatever the
    // terminal's locale.
    void spreadsheetNumbers()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        const QLocale saved;
        for (const char* name : {"C", "de_DE", "fr_FR"}) {
            QLocale::setDefault(QLocale(QString::fromLatin1(name)));
            const QString attributes = SpreadsheetNumberAttributes(value, decimals);
            // Restored right after the call, before a failed comparison can leave the slot with
            // the loop's locale still set.
            QLocale::setDefault(saved);
            QCOMPARE(attributes, expected);
        }
    }

private:
    // Only the state word says whether an alert is on; a removed alert
    // (enable 0) that is still switched on counts.
    void enabledAlerts_data()
    {
        QTest::addColumn<bool>("record");
        QTest::addColumn<bool>("items");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("enables");
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<bool>("expected");
        QTest::newRow("no record") << false << false << 0 << QList<int>{} << QList<int>{} << false;
        QTest::newRow("no entries") << true << false << 3 << QList<int>{} << QList<int>{} << false;
        QTest::newRow("count 0") << true << true << 0 << QList<int>{1} << QList<int>{1} << false;
        QTest::newRow("count -1") << true << true << -1 << QList<int>{1} << QList<int>{1} << false;
        QTest::newRow("one alert off") << true << true << 1 << QList<int>{1} << QList<int>{0} << false;
        QTest::newRow("one of three on") << true << true << 3 << QList<int>{1, 1, 1} << QList<int>{0, 1, 0} << true;
        QTest::newRow("removed but on") << true << true << 1 << QList<int>{0} << QList<int>{1} << true;
        QTest::newRow("state other than 1") << true << true << 2 << QList<int>{1, 1} << QList<int>{2, -1} << false;
    }
    void enabledAlerts()
    {
        QFETCH(bool, record);
        QFETCH(bool, items);
        QFETCH(int, count);
        QFETCH(QList<int>, enables);
        QFETCH(QList<int>, states);
        QFETCH(bool, expected);
        std::vector<alertItemData> data(size_t(std::max(1, int(states.size()))));
        std::memset(static_cast<void*>(data.data()), 0, data.size() * sizeof(alertItemData));
        for (int i = 0; i < states.size(); ++i) {
            data[size_t(i)].enable = enables[i];
            data[size_t(i)].state = states[i];
        }
        auto alerts = std::make_unique<alertItem>();
        std::memset(static_cast<void*>(alerts.get()), 0, sizeof(alertItem));
        alerts->count = count;
        alerts->items = items ? data.data() : nullptr;
        QCOMPARE(existEnableAlert(record ? alerts.get() : nullptr), expected);
    }
};

// textHelpers measures text with QFontMetrics, which needs a GUI application, so the guiless main
// would not do here.
QTEST_MAIN(HelpersTest)
#include "tst_helpers.moc"
