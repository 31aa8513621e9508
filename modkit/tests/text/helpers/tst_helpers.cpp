// Date, number and text helpers of the module library.
#include "modkit/text/helpers.h"

#include <QFontMetrics>
#include <QLocale>
#include <QtTest>

#include <cstring>

class HelpersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void calendar()
    {
        QCOMPARE(DayPerMonth(2000, 2), 29);
        QCOMPARE(DayPerMonth(1900, 2), 28);
        QCOMPARE(DayPerMonth(2004, 2), 29);
        QCOMPARE(DayPerMonth(2001, 4), 30);
        QCOMPARE(geyAllDay(2001, 12), 365);
        QCOMPARE(geyAllDay(2004, 12), 366);
        QCOMPARE(geyAllDay(2004, 0), 0);
        QCOMPARE(geyAllDay(2004, -2), 0);
        QCOMPARE(geyAllDay(2001, 2), 59);
        QVERIFY(IsLeapYear(2000));
        QVERIFY(!IsLeapYear(2100));
    }

    void timeConversions()
    {
        QCOMPARE(DateTimeToUnix(25569.5), 43200);
        QCOMPARE(DateTimeToUnix(25569.0), 0);
        QCOMPARE(UnixToDateTime(0), 25569.0);
        QCOMPARE(UnixToDateTime(86400 * 2), 25571.0);
        // The process runs at zero offset.
        QCOMPARE(conv_To_time_t(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5))), 1577934245);
        QCOMPARE(conv_To_time_t(QDateTime(QDate(1960, 1, 1), QTime(0, 0, 0))), 31536000);
        QString text;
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
        NormalizeTimeStruct(seconds, fraction, 1000);
        QCOMPARE(seconds, 8L);
        QCOMPARE(fraction, -500L);
    }

    void rounding()
    {
        QCOMPARE(fxFloatToInt(2.5f), 3);
        QCOMPARE(fxFloatToInt(-2.5f), -3);
        QCOMPARE(fxFloatToInt(2.4f), 2);
        QCOMPARE(round_nth(1234.0, 2), 1200.0);
        QCOMPARE(round_nth(-0.125, -2), -0.12);
        QCOMPARE(round_eps(0.3, 0.25), 0.25);
        QCOMPARE(roundFloat(0.125, 2), 0.13);
        QCOMPARE(roundFloat(-0.125, 2), -0.13);
        QCOMPARE(roundFloat(1.23456, 3), 1.235);
        QCOMPARE(CreatePowCoeff(10.0, -2, 4), 0.01f);
        QCOMPARE(GetLotPower(9), 0);
        QCOMPARE(GetLotPower(-50), 0);
        QCOMPARE(GetLotPower(10), 1);
        QCOMPARE(GetLotPower(99), 1);
        QCOMPARE(GetLotPower(100000), 5);
    }

    void amountLists()
    {
        const std::vector<long long> list = FillListMinMaxStep(1, 55, 1);
        const std::vector<long long> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 55};
        QVERIFY(list == expected);
        QVERIFY(FillListMinMaxStep(0, 5, 1).empty());
        QVERIFY(FillListMinMaxStep(10, 5, 1) == std::vector<long long>{5});
        QVERIFY(FillListMinMaxStep(10, 100, 50) == (std::vector<long long>{10, 60, 100}));
    }

    void crc()
    {
        unsigned crc = 0;
        QCOMPARE(getCRC32Code(crc, "abc", 10), 0);
        QCOMPARE(crc, 0xCADBBE3Du);
        unsigned two = 0;
        getCRC32Code(two, "ab", 2);
        unsigned cut = 0;
        getCRC32Code(cut, "abc", 2);
        QCOMPARE(cut, two);
        QCOMPARE(getCRC32Code(crc, "", 5), 0);
        QCOMPARE(crc, 0xFFFFFFFFu);
        QCOMPARE(getCRC32Code(crc, "abc", 0), 0);
        QCOMPARE(crc, 0xFFFFFFFFu);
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
        QCOMPARE(hex2bin(QString("zz")), QByteArray(1, '\0'));
        QCOMPARE(hex2bin(QString("abc")), QByteArray(1, '\0'));
        unsigned char out[2] = {9, 9};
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
        QCOMPARE(QByteArray(eStrCpy(buffer, 6, "abcdefgh")), QByteArray("abcde"));
        QCOMPARE(eStrCpy(nullptr, 6, "a"), static_cast<char*>(nullptr));
        eStrCpy(buffer, 6, "ab");
        QCOMPARE(QByteArray(eStrCat(buffer, 6, "cdefg")), QByteArray("abcde"));
        QCOMPARE(QByteArray(eStrCat(buffer, 6, "z")), QByteArray("abcde"));
        char upper[] = "mixed Case 1";
        QCOMPARE(QByteArray(Strupr(upper)), QByteArray("MIXED CASE 1"));
        QCOMPARE(Strupr(static_cast<char*>(nullptr)), static_cast<char*>(nullptr));
        unsigned short wide[] = {'a', 0xe9, 0};
        QCOMPARE(QString::fromUtf16(Strupr(wide)), QString::fromUtf8("AÉ"));
        unsigned short eszett[] = {0xdf, 0};
        QCOMPARE(QString::fromUtf16(Strupr(eszett)), QString("SS"));
        QVERIFY(IsIdenticalStr("eur/usd", "EUR/USD"));
        QVERIFY(!IsIdenticalStr("eur/usd", "EUR/JPY"));
        QVERIFY(IsIdenticalStr(QByteArray(300, 'a').constData(), (QByteArray(254, 'A') + "b").constData()));

        char out[4] = "zzz";
        QCOMPARE(copyFromQStr("", out, 4), out);
        QCOMPARE(QByteArray(out), QByteArray());
        QCOMPARE(QByteArray(copyFromQStr("hello", out, 4)), QByteArray("hel"));
        QCOMPARE(copyFromQStr("x", nullptr, 4), static_cast<char*>(nullptr));
        QCOMPARE(copyFromQStr("x", out, 0), static_cast<char*>(nullptr));
        std::strcpy(out, "abc");
        GetNameAscii(QString(), out, 4);
        QCOMPARE(QByteArray(out), QByteArray("abc"));
        GetNameAscii(QString::fromUtf8("é"), out, 4);
        QCOMPARE(QByteArray(out), QString::fromUtf8("é").toLocal8Bit());

        unsigned short units[4] = {1, 1, 1, 1};
        uscpy(units, QString("ab"));
        QCOMPARE(units[2], (unsigned short)0);
        uscpy(units, QString());
        QCOMPARE(units[0], (unsigned short)'a');

        unsigned short* copy = reinterpret_cast<unsigned short*>(1);
        int count = 9;
        QCOMPARE(ConvertQStringToUnicode("abc", &copy, count), 3);
        QCOMPARE(count, 3);
        QCOMPARE(QString::fromUtf16(copy, 3), QString("abc"));
        free(copy);
        QCOMPARE(ConvertQStringToUnicode("", &copy, count), 0);
        QCOMPARE(count, 0);
        QVERIFY(!copy);
        count = 5;
        ConvertQStringToUnicode(QString(), &copy, count);
        QCOMPARE(count, 5);
        QVERIFY(!copy);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("separator");
        QTest::addColumn<QString>("truncated");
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
        QString p = "1.23456.78";
        QCOMPARE(CutForPrecis(p, 2), QString("1.23"));
        QString q = "1.2";
        QCOMPARE(CutForPrecis(q, 3), QString("1.2"));
        QCOMPARE(CutForPrecis(q, 0), QString("1.2"));
        QString html;
        QCOMPARE(ToUnicodeHtlStr("AB", html), QString("&#65;&#66;"));
        QCOMPARE(ToUnicodeHtlStr(QString::fromUtf8("\xF0\x9F\x98\x80"), html), QString("&#55357;&#56832;"));
        QCOMPARE(ToUnicodeHtlStr("", html), QString(""));
        QCOMPARE(getWidthForName("EUR/USD"), 0);
        QCOMPARE(getWidthForName("EUR/JPY"), 10);
        QCOMPARE(getWidthForName("eur/jpy"), 11);

        const QFontMetrics metrics(QFont("Arial", 10));
        const QString cut = CutString(QString(200, 'W'), 60, metrics);
        QVERIFY(cut.endsWith("..."));
        QVERIFY(metrics.horizontalAdvance(cut) <= 60);
        QCOMPARE(CutString("anything", 0, metrics), QString("..."));
    }

    void moneyTexts()
    {
        QCOMPARE(ConvertToMoneyFormat("+5", MoneySignBefore, false, "USD"), QString("+USD5"));
        QCOMPARE(ConvertToMoneyFormat("+5", MoneySignAfter, false, "USD"), QString("+5USD"));
        QCOMPARE(ConvertToMoneyFormat("+5", MoneySignBefore, false, ""), QString("+5"));
        QCOMPARE(ConvertToMoneyFormat("-12.50", MoneySignBefore, false, "USD"), QString("-USD12.50"));
        QCOMPARE(ConvertToMoneyFormat("-12.50", MoneySignBefore, true, "USD"), QString("-USD 12.50"));
        QCOMPARE(ConvertToMoneyFormat("12.50", static_cast<VormiMoneyPosition>(7), true, "$"), QString("$ 12.50"));
        QCOMPARE(ConvertToMoneyFormat("12.50", MoneySignAfter, true, "EUR"), QString("12.50 EUR"));
        QString out;
        QCOMPARE(GetDecimalValue(out, 1234567), QString("1,234,567"));
        QCOMPARE(GetDecimalValue(out, 2.5, 3), QString("2.500"));
        QCOMPARE(GetDecimalValue(out, 0.75f, 1), QString("0.8"));
        QCOMPARE(GetDecimalValueMoney(out, -3.5, 2, MoneySignBefore, "USD"), QString("-USD3.50"));
    }

private:
};

QTEST_MAIN(HelpersTest)
#include "tst_helpers.moc"
