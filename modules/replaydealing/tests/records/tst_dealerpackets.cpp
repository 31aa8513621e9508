// The dealer's reply frames byte for byte as the session reads them, the
// login text read back from the session's own scrambler, and the
// instrument list's look-ups.
#include "modules/dealing/protocol/bodies.h"
#include "modules/dealing/protocol/scrambler.h"
#include "modules/dealing/protocol/serverbodies.h"
#include "modules/replaydealing/accounts.h"
#include "modules/replaydealing/instruments.h"
#include "modules/replaydealing/replies.h"

#include <QDataStream>
#include <QtTest>

#include <limits>

using namespace gmdealer;

namespace {
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Builds the expected frame without the dealer's own framing: type, body length in two bytes with
// the low one first, body, and the type again. That adds four bytes to the body; type 206 with an
// empty body is CE 00 00 CE.
QByteArray wrap(int type, const QByteArray& body)
{
    QByteArray frame;
    frame.append(char(type));
    frame.append(char(body.size() & 0xFF));
    frame.append(char((body.size() >> 8) & 0xFF));
    frame.append(body);
    frame.append(char(type));
    return frame;
}

// The 213 body written independently of the dealer's writer.
QByteArray userInfoBody(const QString& login, float oneOff, float limit)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    // The two parameters are floats widened to double, so their bytes are those of double(0.2f)
    // and not of 0.2. The 0.15 between them is a double from the start.
    out << qint64(1000) << qint64(50000000) << qint64(1000) << 5000.0 << double(oneOff) << 0.15 << qint32(100)
        << double(limit) << qint32(1) << qint32(1) << quint8(1) << quint8(login.size());
    // The length byte counts UTF-16 units, not bytes, and leaves out the closing zero. GameMode
    // gives 8, then 16 bytes of text and 2 zero bytes, 88 bytes for the whole body.
    for (const QChar c : login)
        out << quint16(c.unicode());
    out << quint16(0);
    return body;
}

// Adds the items in table order, which the expected instrument list relies on.
void fillInstruments(subs::CListSubscruber& list)
{
    for (const wire::Instrum& record : instrumentTable())
        list.AddSubscribe(subscriptionIdentity(record), record);
}

// Passes the item itself as the address of the quote, the way the list gets it from the quote
// provider. Only the closing price is set.
void quote(subs::CListSubscruber& list, int code, float close)
{
    fxtrUpdateQuote update;
    std::memset(&update, 0, sizeof(update));
    update.candle.close = close;
    list.ChangeQuote(list.getSubsForId(code), &update);
}
} // namespace

// Compares the replies with frames spelled out by hand and the readers with text scrambled by the
// session's code. No sockets or core are involved.
class TestDealerPackets : public QObject
{
    Q_OBJECT

private slots:
    void frames_data()
    {
        QTest::addColumn<QByteArray>("actual");
        QTest::addColumn<QByteArray>("expected");

        const DealingParameters parameters;
        // The third argument is the session id and comes back as four bytes, low byte first, right
        // after the frame header: 01 00 00 00 in the login answer below.
        main_client::CMainClient first(QStringLiteral("GameMode"), QStringLiteral("x"), 1, parameters);
        subs::CListSubscruber instruments;
        fillInstruments(instruments);

        QTest::newRow("192 login answer") << replies::loginAccept(first) << hex("C0 07 00 01 00 00 00 02 00 16 C0");
        // Hex 11 and 2C are 17 and 44, the minor version and build that the module reports in its
        // description.
        QTest::newRow("172 version") << replies::versionData() << hex("AC 0A 00 01 00 11 00 00 00 2C 00 00 00 AC");
        QTest::newRow("206 init begin") << replies::initBegin() << hex("CE 00 00 CE");
        QTest::newRow("207 init end") << replies::initEnd() << hex("CF 00 00 CF");
        QTest::newRow("208 trader options") << replies::traderOptions() << hex("D0 01 00 0A D0");
        QTest::newRow("185 deal type") << replies::quoteType(first.quoteType())
                                       << hex("B9 0C 00 FF FF FF FF 01 00 FF FF 00 00 63 00 B9");
        // 203 is CB. The name follows as UTF-16 with a two-byte zero at the end: 10 bytes ahead of
        // it, 8 for the text and 2 for the zero make 20, hex 14.
        QTest::newRow("212 tariff") << replies::tariffName(203, 0, 0, QStringLiteral("Gold"))
                                    << hex("D4 14 00 CB 00 00 00 00 00 00 00 00 00 47 00 6F 00 6C 00 64 00 00 00 D4");
        QTest::newRow("209 no positions") << replies::positionList(first) << hex("D1 00 00 D1");
        QTest::newRow("213 GameMode") << replies::userInfo(first)
                                      << wrap(213, userInfoBody(QStringLiteral("GameMode"), 0.2f, 1.2f));

        QByteArray price = hex("03 00 00 00 00 BC 1F 05");
        {
            // Append mode writes behind the eight bytes already there; the inner block ends the
            // stream before the array is used.
            QDataStream out(&price, QIODevice::Append);
            out.setByteOrder(QDataStream::LittleEndian);
            out.setFloatingPointPrecision(QDataStream::DoublePrecision);
            // 0.4f is widened from float on both sides, because its double differs from 0.4 in the
            // lower bytes.
            out << double(0.4f) << quint8(0);
        }
        QTest::newRow("151 offer") << replies::startDeal(3, 8124, double(0.4f)) << wrap(151, price);

        QByteArray list;
        // The columns are the short name, a second currency, the factor with its low byte first, a
        // flag, the decimals, the code and the full pair. The factor is ten to the power of the
        // decimals: 1027 reads as 0x2710, 10000 for four decimals, and 6400 as 100 for two. The
        // codes have gaps at 6, 7 and 10.
        const char* rows[][7] = {
            {"CHF", "", "1027", "00", "04", "00", "USDCHF"},
            {"EUR", "", "1027", "01", "04", "01", "EURUSD"},
            {"GBP", "", "1027", "01", "04", "02", "GBPUSD"},
            {"JPY", "", "6400", "00", "02", "03", "USDJPY"},
            {"EURJPY", "JPY", "6400", "00", "02", "04", "EURJPY"},
            {"EURCHF", "CHF", "1027", "00", "04", "05", "EURCHF"},
            {"CAD", "", "1027", "00", "04", "08", "USDCAD"},
            {"NZD", "", "1027", "01", "04", "09", "NZDUSD"},
            {"AUD", "", "1027", "01", "04", "0B", "AUDUSD"},
            {"CHFJPY", "JPY", "6400", "00", "02", "0E", "CHFJPY"},
            {"CADJPY", "JPY", "6400", "00", "02", "0F", "CADJPY"},
        };
        for (const auto& row : rows) {
            // Both names are padded with zeros to seven bytes, while the pair at the end is six
            // bytes with no terminator. With the five bytes between them a row is 7 + 7 + 5 + 6 =
            // 25 bytes.
            list += QByteArray(row[0]).leftJustified(7, '\0');
            list += QByteArray(row[1]).leftJustified(7, '\0');
            list += hex(row[2]) + hex(row[3]) + hex(row[4]) + hex(row[5]);
            list += QByteArray(row[6]);
        }
        QCOMPARE(list.size(), 11 * 25);
        // Spells out the first row by hand, so a mistake in the building loop shows up here and
        // not as a difference in the dealer's frame.
        QVERIFY(list.startsWith(hex("43 48 46 00 00 00 00 00 00 00 00 00 00 00 10 27 00 04 00") + "USDCHF"));
        QTest::newRow("90 instruments") << replies::instrList(instruments) << wrap(90, list);
    }
    void frames()
    {
        QFETCH(QByteArray, actual);
        QFETCH(QByteArray, expected);
        // Compared as hex text, so a failure prints readable bytes.
        QCOMPARE(actual.toHex(' '), expected.toHex(' '));
    }

    // Accounts get their session ids from one counter, so two accounts never share one.
    void sessionIdsDiffer()
    {
        const DealingParameters parameters;
        main_client::CMainClient first(QStringLiteral("GameMode"), QStringLiteral("x"), 1, parameters);
        main_client::CMainClient second(QStringLiteral("GameMode"), QStringLiteral("y"), 2, parameters);
        // Skips the type and the two length bytes; the four after them are the session id.
        QCOMPARE(replies::loginAccept(second).mid(3, 4), hex("02 00 00 00"));
        QVERIFY(replies::loginAccept(first) != replies::loginAccept(second));
    }

    // A whole 65000-byte body goes out in one frame.
    void fullBodyFrame()
    {
        const QByteArray frame = replies::frame(203, std::vector<unsigned char>(65000, 7));
        QCOMPARE(frame.size(), 65004);
        // 65000 is 0xFDE8, so E8 comes first and FD second. The casts to quint8 matter because
        // both are above 127 and a plain char may be signed.
        QCOMPARE(quint8(frame[1]), quint8(65000 & 0xFF));
        QCOMPARE(quint8(frame[2]), quint8(65000 >> 8));
        QCOMPARE(quint8(frame[65003]), quint8(203));
    }

    void loginText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("login");
        QTest::addColumn<QByteArray>("password");
        QTest::newRow("login and password") << QByteArray("GameMode x") << QByteArray("GameMode") << QByteArray("x");
        // Without a blank the whole text is the login and the password stays empty, yet the body
        // is accepted.
        QTest::newRow("no blank") << QByteArray("GameMode") << QByteArray("GameMode") << QByteArray();
        // The password ends at the second blank, and whatever follows is dropped.
        QTest::newRow("more blanks") << QByteArray("a b c") << QByteArray("a") << QByteArray("b");
        // 197 letters, a blank and one more letter make 199 bytes, the longest text accepted; 200
        // are refused in loginTextRefused.
        QTest::newRow("199 bytes") << QByteArray(197, 'L') + " p" << QByteArray(197, 'L') << QByteArray("p");
    }
    void loginText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, login);
        QFETCH(QByteArray, password);
        // Starts each row from the same scrambler key, so the result does not depend on what ran
        // before.
        dealproto::ResetScramblerKey();
        // Two header bytes, the scrambled text and one spare byte, which is left out of the length
        // given to the reader.
        QByteArray body(2 + text.size() + 1, '\0');
        body[0] = char(156);
        body[1] = 2;
        Encrypt(text.constData(), text.size(), body.data() + 2);
        wire::LoginText read;
        QVERIFY(wire::ReadLoginBody(reinterpret_cast<const unsigned char*>(body.constData()), 2 + text.size(), read));
        QCOMPARE(read.marker, quint8(156));
        QCOMPARE(read.login, login);
        QCOMPARE(read.password, password);
    }

    // The session's own login writer and the dealer's reader agree.
    void loginBodyOfTheSession()
    {
        CBodyLogin body("GameMode", "x", 2);
        wire::LoginText read;
        // The length is the writer's own wireLength(), so this also checks that both sides agree
        // on where the text ends.
        QVERIFY(wire::ReadLoginBody(body.data(), body.wireLength(), read));
        QCOMPARE(read.login, QByteArray("GameMode"));
        QCOMPARE(read.password, QByteArray("x"));
    }

    // The number counts the bytes behind the two-byte header. Zero leaves just the header, and -2
    // makes the total length 0, so not even the header is there.
    void loginTextRefused_data()
    {
        QTest::addColumn<int>("scrambled");
        QTest::newRow("empty") << 0;
        QTest::newRow("200 bytes") << 200;
        QTest::newRow("no text bytes at all") << -2;
    }
    void loginTextRefused()
    {
        QFETCH(int, scrambled);
        // The array size is kept from going negative, while the reader gets the plain sum.
        const QByteArray body(qMax(0, 2 + scrambled), 'a');
        wire::LoginText read;
        QVERIFY(!wire::ReadLoginBody(reinterpret_cast<const unsigned char*>(body.constData()), 2 + scrambled, read));
        QVERIFY(read.login.isEmpty());
    }

    void instrumentLookups()
    {
        subs::CListSubscruber list;
        fillInstruments(list);
        float price = 0;
        int points = 0;
        // Before the first quote there is no price, which is reported by false and not by a price
        // of 0.
        QVERIFY(!list.GetValueForId(3, price, points));
        quote(list, 3, 81.237f);
        QVERIFY(list.GetValueForId(3, price, points));
        QCOMPARE(price, 81.237f);
        // 81.237 times 100 is 8123.7, so the points are rounded and not cut off.
        QCOMPARE(points, 8124);
        // A quote beyond any count of points, or no number, is no price; the
        // last usable one is not taken for it either.
        for (const float unusable : {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::quiet_NaN()}) {
            quote(list, 3, unusable);
            QVERIFY(!list.GetValueForId(3, price, points));
        }
        // Out-of-range products are clamped to the ends of the 64-bit range, since converting such
        // a float to an integer directly is undefined.
        QCOMPARE(pricePoints(std::numeric_limits<float>::max(), 2), std::numeric_limits<int64_t>::max());
        QCOMPARE(pricePoints(-std::numeric_limits<float>::max(), 2), std::numeric_limits<int64_t>::min());
        quote(list, 3, 81.237f);

        QString first, second;
        // A six-letter name splits into its two halves. A three-letter one is completed with USD,
        // on the side the table gives: first for CHF, second for AUD.
        QVERIFY(list.GetFullTwoName(4, first, second));
        QCOMPARE(first + "/" + second, QStringLiteral("EUR/JPY"));
        QVERIFY(list.GetFullTwoName(0, first, second));
        QCOMPARE(first + "/" + second, QStringLiteral("USD/CHF"));
        QVERIFY(list.GetFullTwoName(11, first, second));
        QCOMPARE(first + "/" + second, QStringLiteral("AUD/USD"));

        QCOMPARE(list.getInstrumentForName(QStringLiteral("CHF")), list.getSubsForId(0));
        QVERIFY(!list.getInstrumentForName(QStringLiteral("USD")));
        // Code 6 lies in a gap of the table. The item look-up answers with null, but getPrecis
        // throws, so callers of the two have to handle an unknown code differently.
        QVERIFY(!list.getSubsForId(6));
        QVERIFY_EXCEPTION_THROWN(list.getPrecis(6), InstrException);

        wire::Instrum records[20];
        // The count goes in as the room in the array and comes out as the number of records
        // written: 5 stays 5, while 20 becomes 11.
        int count = 5;
        list.GetListInstrum(records, count);
        QCOMPARE(count, 5);
        QCOMPARE(int(records[4].id), 4);
        count = 20;
        list.GetListInstrum(records, count);
        QCOMPARE(count, 11);

        // a quote for an object that is none of the items, or without a record, is ignored
        fxtrUpdateQuote update;
        std::memset(&update, 0, sizeof(update));
        // The record's own address serves as an object that is surely not in the list. The result
        // 1 means ignored, and the null record below gives the same.
        QCOMPARE(list.ChangeQuote(&update, &update), 1);
        QCOMPARE(list.ChangeQuote(list.getSubsForId(0), nullptr), 1);
    }

    void subscriptionIdentities()
    {
        // Index 4 is a position in the table, not a code, though both are EURJPY here.
        const coreNameInstrument identity = subscriptionIdentity(instrumentTable()[4]);
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(identity.name)), QStringLiteral("EURJPY"));
        QCOMPARE(QByteArray(identity.symbol), QByteArray("Mid"));
        QCOMPARE(identity.period.letter, 'I');
        QCOMPARE(int(identity.period.count), 0);
    }
};

QTEST_MAIN(TestDealerPackets)
#include "tst_dealerpackets.moc"
