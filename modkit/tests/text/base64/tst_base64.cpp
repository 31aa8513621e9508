/*
 * Checks base64 encoding and decoding against fixed pairs, then against each other over all byte
 * values. The encoder allocates its terminated text and hands it over through a pointer, so each
 * test that encodes has to free it. The decoder writes into the caller's array, bounded by the
 * capacity passed in, and returns the number of bytes or -1 for malformed text or too little room.
 */
#include "modkit/text/base64.h"

#include <QtTest>

#include <cstdlib>
#include <cstring>

class TestBase64 : public QObject
{
    Q_OBJECT
private slots:
    void encode_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray() << QByteArray("");
        QTest::newRow("one byte") << QByteArray("f") << QByteArray("Zg==");
        QTest::newRow("two bytes") << QByteArray("fo") << QByteArray("Zm8=");
        QTest::newRow("three bytes") << QByteArray("foo") << QByteArray("Zm9v");
        QTest::newRow("user and colon") << QByteArray("alice:") << QByteArray("YWxpY2U6");
        // The length is given because the data holds a zero byte, at which a plain literal would
        // end.
        QTest::newRow("binary") << QByteArray("\xff\xfe\x00\x01", 4) << QByteArray("//4AAQ==");
    }
    void encode()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, text);
        char* out = nullptr;
        const int n = base64_encode(data.constData(), unsigned(data.size()), &out);
        QVERIFY(out);
        QCOMPARE(n, text.size());
        QCOMPARE(QByteArray(out), text);
        std::free(out);
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray("") << 0 << QByteArray();
        QTest::newRow("padded two") << QByteArray("Zm8=") << 2 << QByteArray("fo");
        QTest::newRow("padded one") << QByteArray("Zg==") << 1 << QByteArray("f");
        // Eight characters give six bytes; the line end after them adds nothing and is no error.
        QTest::newRow("eight chars and line end") << QByteArray("Zm9vYmFy\r\n") << 6 << QByteArray("foobar");
        QTest::newRow("stops after padding") << QByteArray("Zg==Zm9v") << 1 << QByteArray("f");
        QTest::newRow("bad second char") << QByteArray("Z!==") << -1 << QByteArray();
        QTest::newRow("bad fourth after pad") << QByteArray("Zg=x") << -1 << QByteArray();
        QTest::newRow("truncated group") << QByteArray("Zm9") << -1 << QByteArray();
    }
    void decode()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, result);
        QFETCH(QByteArray, data);
        char out[64];
        std::memset(out, 0x55, sizeof(out));
        const int n = base64_decode(text.constData(), out, sizeof(out));
        QCOMPARE(n, result);
        // A length of -1 must not reach QByteArray, which would then measure out as a terminated
        // string.
        if (n >= 0)
            QCOMPARE(QByteArray(out, n), data);
    }

    // The output capacity bounds every write.
    void decodeRespectsCapacity()
    {
        char out[8];
        std::memset(out, 0x55, sizeof(out));
        // The text decodes to six bytes, so five are too few. The byte just past the stated
        // capacity must keep its fill value even though the call fails.
        QCOMPARE(base64_decode("Zm9vYmFy", out, 5), -1);
        QCOMPARE(out[5], char(0x55));
        QCOMPARE(base64_decode("Zm9vYmFy", out, 6), 6);
        QCOMPARE(QByteArray(out, 6), QByteArray("foobar"));
    }

    void roundTrip()
    {
        QByteArray data;
        for (int i = 0; i < 256; ++i)
            data.append(char(i));
        char* text = nullptr;
        QVERIFY(base64_encode(data.constData(), unsigned(data.size()), &text) > 0);
        // Exactly 256 bytes with none to spare. As 256 = 85 * 3 + 1, the last group carries one
        // byte and two padding signs, and the decoder must not ask for room for the padding.
        QByteArray out(data.size(), 0);
        QCOMPARE(base64_decode(text, out.data(), unsigned(out.size())), data.size());
        QCOMPARE(out, data);
        std::free(text);
    }
};

QTEST_GUILESS_MAIN(TestBase64)
#include "tst_base64.moc"
