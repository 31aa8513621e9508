// Money and number texts with the user's separators, written and read back.
#include "modules/chart/kit/moneystring.h"

#include <QtTest>

#include <climits>

namespace {
// Takes the group code first, then the point code. In the rows below group 0 gives a blank and 1 a
// comma, while point 0 gives a full stop and 1 a comma, so codes(1, 1) uses the comma for both.
mwiSeparators codes(int group, int point)
{
    return mwiSeparators{group, point};
}
} // namespace

// A slot ending in _data feeds the slot of the same name, which runs once per row. The column
// names and types must match the QFETCH lines there, so change both together.
class TestChartMoney : public QObject
{
    Q_OBJECT

private slots:
    void integers_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<qlonglong>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << 0 << 0LL << "0";
        QTest::newRow("999") << 0 << 999LL << "999";
        QTest::newRow("1000") << 0 << 1000LL << "1 000";
        QTest::newRow("1234567") << 0 << 1234567LL << "1 234 567";
        QTest::newRow("-1234567") << 0 << -1234567LL << "-1 234 567";
        // The magnitude 2 147 483 648 does not fit in an int, so this row fails if the value is
        // negated in its own type before the digits are taken.
        QTest::newRow("INT_MIN") << 0 << qlonglong(INT_MIN) << "-2 147 483 648";
        QTest::newRow("comma groups") << 1 << 1234567LL << "1,234,567";
    }
    void integers()
    {
        QFETCH(int, group);
        QFETCH(qlonglong, value);
        QFETCH(QString, expected);
        const mwiSeparators separators = codes(group, 0);
        // The casts pick one constructor after another for the same value. The value column must
        // stay within the range of int, or this first cast would change the number.
        QCOMPARE(MoneyString(separators, int(value)).m_string, expected);
        QCOMPARE(MoneyString(separators, long(value)).m_string, expected);
        QCOMPARE(MoneyString(separators, static_cast<long long>(value)).m_string, expected);
        // A negative value cast to an unsigned type wraps to a large positive one, so its text
        // could not match the expected column.
        if (value >= 0) {
            QCOMPARE(MoneyString(separators, static_cast<unsigned int>(value)).m_string, expected);
            QCOMPARE(MoneyString(separators, static_cast<unsigned long>(value)).m_string, expected);
        }
    }

    void smallest64BitValue()
    {
        const QString expected = "-9 223 372 036 854 775 808";
        QCOMPARE(MoneyString(codes(0, 0), LLONG_MIN).m_string, expected);
        // Shares the 64-bit text above, so the expectation holds where long is 64 bits wide, and
        // so does the ULONG_MAX one.
        QCOMPARE(MoneyString(codes(0, 0), long(LONG_MIN)).m_string, expected);
        QCOMPARE(MoneyString(codes(0, 0), static_cast<unsigned long>(ULONG_MAX)).m_string,
                 QString("18 446 744 073 709 551 615"));
        // Without a value the text is null, which is stricter than empty: a QString set to ""
        // would fail here.
        QVERIFY(MoneyString(codes(0, 0)).m_string.isNull());
    }

    void fixedPoint_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<int>("point");
        QTest::addColumn<QString>("expected");
        QTest::newRow("2 decimals") << 1234567.891 << 2 << 0 << "1 234 567.89";
        QTest::newRow("decimal comma") << 1234567.891 << 2 << 1 << "1 234 567,89";
        // 2.5 is exact in binary and therefore a true tie. Rounding half to even would give 2
        // here, and -2 in the next row.
        QTest::newRow("2.5 half away") << 2.5 << 0 << 0 << "3";
        QTest::newRow("-2.5 half away") << -2.5 << 0 << 0 << "-3";
        QTest::newRow("-0.5") << -0.5 << 0 << 0 << "-1";
        // The value rounds to zero but is below zero, so the minus stays. The next row's -0.0
        // compares equal to zero and gets no minus.
        QTest::newRow("-0.001 keeps its sign") << -0.001 << 2 << 0 << "-0.00";
        QTest::newRow("negative zero") << -0.0 << 1 << 0 << "0.0";
        QTest::newRow("unknown code acts as point") << 1.25 << 2 << 7 << "1.25";
    }
    void fixedPoint()
    {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(int, point);
        QFETCH(QString, expected);
        QCOMPARE(MoneyString(codes(0, point), value, digits).m_string, expected);
    }

    void floatIsWidenedFirst()
    {
        // The float nearest to 1234.56 is off by less than 0.0001, so two decimals hide the
        // difference after widening.
        QCOMPARE(MoneyString(codes(0, 0), 1234.56f, 2).m_string, QString("1 234.56"));
    }

    void beyond64Bits()
    {
        const QString text = MoneyString(codes(0, 0), 1e300, 2).m_string;
        QVERIFY(text.endsWith(".00"));
        // 301 digits in groups of three: 100 separators.
        QCOMPARE(text.count(' '), 100);
        // Only the leading digits are compared, because the double nearest to 1e300 is not an
        // exact power of ten and its later digits are not all zeros.
        QVERIFY(text.startsWith("1 000 000"));
        QVERIFY(MoneyString(codes(0, 0), -1e20, 0).m_string.startsWith("-100 000 000 000 000 000 000"));
    }

    void changeSeparators()
    {
        // The separators wanted come first and those the text is written in come second: the blank
        // becomes a comma and so does the point.
        QCOMPARE(MoneyString(codes(1, 1), codes(0, 0), "1 234.56").m_string, QString("1,234,56"));
        const MoneyString back(codes(0, 0), codes(1, 0), "1,234.5");
        QCOMPARE(back.m_string, QString("1 234.5"));
        // The object keeps the target separators, not those of the text it was given.
        QCOMPARE(back.GetGroupSeparator(), QChar(' '));
    }

    void reading_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("point");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("asDouble");
        QTest::addColumn<bool>("intOk");
        QTest::addColumn<int>("asInt");
        QTest::newRow("blank groups, decimal comma") << 0 << 1 << "1 234,56" << 1234.56 << false << 0;
        QTest::newRow("fraction is no int") << 0 << 0 << "1 234.5" << 1234.5 << false << 0;
        QTest::newRow("whole number") << 0 << 0 << "1 234 567" << 1234567.0 << true << 1234567;
        // When one character serves for both, each comma counts as a group separator, so the last
        // two digits join the whole part: 123450, not 1234.50.
        QTest::newRow("comma for both") << 1 << 1 << "1,234,50" << 123450.0 << true << 123450;
        QTest::newRow("negative") << 1 << 0 << "-1,234" << -1234.0 << true << -1234;
    }
    void reading()
    {
        QFETCH(int, group);
        QFETCH(int, point);
        QFETCH(QString, text);
        QFETCH(double, asDouble);
        QFETCH(bool, intOk);
        QFETCH(int, asInt);
        const MoneyString reader(codes(group, point));
        bool ok = false;
        QCOMPARE(reader.toDouble(text, &ok), asDouble);
        QVERIFY(ok);
        // Starts as the opposite of the expected answer, so the check passes only if toInt writes
        // the flag. A failed read must also return 0, the asInt value of those rows.
        ok = !intOk;
        QCOMPARE(reader.toInt(text, &ok), asInt);
        QCOMPARE(ok, intOk);
        QCOMPARE(reader.toLLong(text, &ok), qlonglong(asInt));
        QCOMPARE(ok, intOk);
    }

    void valueToString_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<bool>("trim");
        QTest::addColumn<QString>("expected");
        // Trimming 1 234.00 removes both zeros and then the point, which would otherwise be left
        // hanging. The next row loses one zero and keeps its point.
        QTest::newRow("1234.0 trimmed") << 1234.0 << 2 << true << "1 234";
        QTest::newRow("1234.5 trimmed") << 1234.5 << 2 << true << "1 234.5";
        // The minus is dropped and the tie still rounds away from zero: -3.25 becomes 3.25, then
        // 3.3 with one decimal.
        QTest::newRow("sign dropped") << -3.25 << 1 << false << "3.3";
        QTest::newRow("untrimmed keeps zeros") << 1234.0 << 2 << false << "1 234.00";
        // Zeros of the whole part are digits, not padding.
        QTest::newRow("no decimals, trimmed") << 1000.0 << 0 << true << "1 000";
    }
    void valueToString()
    {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(bool, trim);
        QFETCH(QString, expected);
        QCOMPARE(FromValueToString(value, codes(0, 0), digits, trim), expected);
    }
};

QTEST_MAIN(TestChartMoney)
#include "tst_chartmoney.moc"
