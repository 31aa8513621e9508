// The receive packet: plain bytes, the bzip2 header search and the bounded
// decompression of compressed history.
#include "modules/quotes/transport/quoteexceptions.h"
#include "modules/quotes/transport/zlibpacket.h"

#include <QtTest>

#include <bzlib.h>

using namespace quotes;

namespace {
// Feeds CZLibPacket plain bytes and bzip2 streams and checks what it holds afterwards. The helpers
// lines() and compress() build the input, and each test that needs a packet makes its own. The
// first argument of initData() selects the mode, 0 for plain and 1 for compressed, and in
// compressed mode insertData() unpacks while it is being fed. A damaged or oversized stream
// surfaces as an exception from insertData(), after which initData(0, true) must come before the
// next answer.
QByteArray compress(const QByteArray& plain)
{
    // Data that does not compress comes out longer than it went in, so the buffer exceeds the
    // input: 300 bytes get 300 + 3 + 700 = 1003.
    QByteArray out(plain.size() + plain.size() / 100 + 700, 0);
    // Passed in as the buffer's capacity and overwritten with the bytes really used, to which the
    // buffer is then cut.
    unsigned length = unsigned(out.size());
    if (BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(plain.constData()), unsigned(plain.size()), 9,
                                 0, 0) != BZ_OK)
        return QByteArray();
    out.resize(int(length));
    return out;
}

// Gives exactly the asked number of bytes, so the last line may be cut short. The running number
// makes the lines differ, so a lost or repeated piece shows in a comparison.
QByteArray lines(int bytes)
{
    QByteArray out;
    for (int i = 0; out.size() < bytes; ++i)
        out += "EUR M D 09:00:00 27/05/2009 1.39 1.40 1.38 1.395 " + QByteArray::number(i) + "\r\n";
    out.resize(bytes);
    return out;
}
} // namespace

class TestZLibPacket : public QObject
{
    Q_OBJECT

private slots:
    void plainBytes()
    {
        CZLibPacket packet;
        packet.insertData("OK\r\n", 4);
        QVERIFY(packet.isPacketReady());
        packet.releaseData(4);
        QVERIFY(!packet.isPacketReady());
        packet.insertData("abc", 3);
        packet.initData(0, true); // already plain: the bytes stay
        QCOMPARE(packet.size(), 3);
        // A real change of mode with true as second argument does drop the three bytes.
        packet.initData(1, true);
        QCOMPARE(packet.size(), 0);
    }

    void header_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("offset");
        QTest::newRow("at the start") << QByteArray("BZh91AY") << true << 0;
        QTest::newRow("after a line") << QByteArray("OK\r\nBZh9") << true << 4;
        QTest::newRow("first of two") << QByteArray("xBZhBZh") << true << 1;
        // A signature cut off by the end of the data is not a match.
        QTest::newRow("ends in BZ") << QByteArray("OK\r\nBZ") << false << -1;
        QTest::newRow("none") << QByteArray("bzh BZ h") << false << -1;
    }

    void header()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, found);
        QFETCH(int, offset);
        // Rows without a header expect -1, so the search must leave this start value alone or set
        // it to -1 itself.
        int at = -1;
        QCOMPARE(CZLibPacket::CheckTrackZlib(data.constData(), data.size(), at), found);
        QCOMPARE(at, offset);
    }

    void decompresses_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("chunk");
        // A chunk of 0 hands over the whole stream in one call.
        QTest::newRow("small, one chunk") << 300 << 0;
        QTest::newRow("exactly the output area") << 10000 << 0;
        QTest::newRow("twice the output area, fed byte-wise in 7-byte chunks") << 20000 << 7;
        QTest::newRow("large") << 250000 << 4096;
    }

    void decompresses()
    {
        QFETCH(int, bytes);
        QFETCH(int, chunk);
        const QByteArray plain = lines(bytes);
        const QByteArray packed = compress(plain);
        QVERIFY(!packed.isEmpty());
        CZLibPacket packet;
        packet.insertData("OK\r\n", 4);
        // With false the four plain bytes stay, and the unpacked text lands behind them: 300 bytes
        // of history make a packet of 304.
        packet.initData(1, false);
        const int step = chunk > 0 ? chunk : packed.size();
        for (int i = 0; i < packed.size(); i += step)
            packet.insertData(packed.constData() + i, std::min(step, packed.size() - i));
        QCOMPARE(QByteArray(packet.data(), packet.size()), "OK\r\n" + plain);
        packet.initData(0, true);
        QCOMPARE(packet.size(), 0);
    }

    void corruptStreamFailsTheAnswer()
    {
        QByteArray packed = compress(lines(5000));
        // The changed bytes lie behind the stream's signature, so the stream still opens as bzip2
        // and fails only while it is decoded.
        packed[20] = char(packed[20] ^ 0x55);
        packed[21] = char(packed[21] ^ 0x55);
        CZLibPacket packet;
        packet.initData(1, false);
        QVERIFY_EXCEPTION_THROWN(packet.insertData(packed.constData(), packed.size()), ZipExcetion);
        // The packet is usable again once put back to plain mode.
        packet.initData(0, true);
        packet.insertData("OK\r\n", 4);
        QCOMPARE(packet.size(), 4);
    }

    void oversizedStreamRefused()
    {
        // A few hundred bytes that unpack to 4 MiB.
        const QByteArray packed = compress(QByteArray(4 * 1024 * 1024, '0'));
        QVERIFY(packed.size() < 1000);
        CZLibPacket packet;
        packet.setOutputCap(100000);
        packet.initData(1, false);
        QVERIFY_EXCEPTION_THROWN(packet.insertData(packed.constData(), packed.size()), ZipExcetion);
        // The limit may be overrun by at most one output area, so the bound is not the bare
        // 100000.
        QVERIFY(packet.size() <= 100000 + CZLibPacket::OutputArea);
        // A new answer gets a new allowance.
        packet.initData(0, true);
        packet.initData(1, false);
        const QByteArray small = compress(lines(5000));
        packet.insertData(small.constData(), small.size());
        QCOMPARE(packet.size(), 5000);
    }
};

QTEST_MAIN(TestZLibPacket)
#include "tst_zlibpacket.moc"
