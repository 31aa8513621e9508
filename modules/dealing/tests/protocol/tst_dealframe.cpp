// The dealing frame: serialising, reassembly from pieces split anywhere,
// the frame without check byte, check-byte errors and cutting a buffer of
// whole frames.
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/protocol/idspacket.h"

#include <QtTest>

#include <memory>

namespace {
// Checks framed packets in both directions against wire bytes built by hand. A frame is a type
// byte, a two-byte body length with the low byte first, the body, and a check byte that repeats
// the type; the builder can leave the check byte out. A second helper hands the bytes over in
// pieces, so tests can compare results, bytes taken and the point of completion. Later tests cover
// the reader that reports whole frames, the list of answer packets, and copies that must outlive
// their source.
QByteArray frame(int type, const QByteArray& body, bool check = true)
{
    QByteArray out;
    out.append(char(type));
    out.append(char(body.size() & 0xFF));
    out.append(char((body.size() >> 8) & 0xFF));
    out.append(body);
    if (check)
        out.append(char(type));
    return out;
}

// Feeds the bytes in the given read sizes and records every call's result
// and bytes taken, as a socket's reader would (untaken bytes stay buffered).
struct Feed
{
    QList<int> results;
    QList<int> used;
    // Stays -1 until a call returns 0, then holds the number of bytes offered so far, not the
    // number taken.
    int completedAtByte = -1;
};

// Stops at the first call that returns 0, so only one frame is ever completed. The piece size must
// be positive: with 0 the offset would not move and the loop would not end.
Feed feedPieces(CIdsStreamPacket& packet, const QByteArray& bytes, int piece)
{
    Feed feed;
    QByteArray pending;
    int offered = 0;
    while (offered < bytes.size() && feed.completedAtByte < 0) {
        // mid() stops at the end of the data, so the last piece may be shorter: 9 bytes in pieces
        // of 2 arrive as 2, 2, 2, 2 and 1.
        const QByteArray next = bytes.mid(offered, piece);
        offered += next.size();
        pending += next;
        int used = 0;
        const int result = packet.addDataInPacket(pending.constData(), pending.size(), used);
        feed.results << result;
        feed.used << used;
        // Only the taken bytes leave the buffer; the others are offered again in front of the next
        // piece.
        pending.remove(0, used);
        if (result == 0)
            feed.completedAtByte = offered;
    }
    return feed;
}
} // namespace

class TestDealFrame : public QObject
{
    Q_OBJECT

private slots:
    void serialise_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("keep-alive") << 28 << QByteArray() << QByteArray::fromHex("1c00001c");
        QTest::newRow("packet 4") << 4 << QByteArray::fromHex("02007f01")
                                  << QByteArray::fromHex("040400"
                                                         "02007f01"
                                                         "04");
        // 300 is 0x012C, so the length bytes are 2C 01. A body above 255 bytes is needed to see
        // the high length byte at work.
        QTest::newRow("long body") << 90 << QByteArray(300, 'x') << frame(90, QByteArray(300, 'x'));
    }
    void serialise()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, wire);
        CIdsPacket packet(type, body.constData(), body.size());
        // The ten spare bytes make the capacity differ from the frame size, and the 0x55 filler
        // cannot pass for a written zero.
        QByteArray out(wire.size() + 10, char(0x55));
        int size = out.size();
        // The size argument goes in as the capacity and comes back as the number of bytes written.
        QCOMPARE(packet.CreateOutPacket(reinterpret_cast<unsigned char*>(out.data()), size), 0);
        QCOMPARE(size, wire.size());
        QCOMPARE(out.left(size), wire);
    }

    // The results are 0 for success, 1 for a null buffer or a capacity of 0, and 2 for a buffer
    // that is too small.
    void createOutPacketResults()
    {
        CIdsPacket packet(38, "abcde", 5);
        // Five body bytes plus type, two length bytes and check byte make 9, so the null pointer
        // is the only reason for this refusal.
        int size = 9;
        QCOMPARE(packet.CreateOutPacket(nullptr, size), 1);
        unsigned char out[16] = {};
        size = 8; // one byte short
        QCOMPARE(packet.CreateOutPacket(out, size), 2);
        // A refused call leaves the capacity as it was and does not begin to write the frame.
        QCOMPARE(size, 8);
        QCOMPARE(int(out[0]), 0);
        size = 0;
        QCOMPARE(packet.CreateOutPacket(out, size), 1);
        size = 16;
        QCOMPARE(packet.CreateOutPacket(out, size), 0);
        QCOMPARE(size, 9);

        // Reserved room is not body: such a packet goes out empty.
        CIdsPacket reserved(28, 10);
        size = 16;
        QCOMPARE(reserved.CreateOutPacket(out, size), 0);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(out), size), QByteArray::fromHex("1c00001c"));
    }

    void reassembly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("piece");
        // Counted in bytes offered, so it does not depend on how many reads it took.
        QTest::addColumn<int>("completesAt");
        QTest::addColumn<QByteArray>("body");
        const QByteArray five = frame(60, "12345");
        QTest::newRow("one byte per read") << five << 1 << 9 << QByteArray("12345");
        QTest::newRow("whole") << five << 9 << 9 << QByteArray("12345");
        QTest::newRow("split between length bytes") << five << 2 << 9 << QByteArray("12345");
        QTest::newRow("empty body") << frame(28, QByteArray()) << 1 << 4 << QByteArray();
        // The first frame has 1 + 2 + 2 = 5 bytes. Completing at 5 shows that no check byte is
        // awaited; the sixth byte is already the type 28 of the next frame.
        QTest::newRow("type 38 ends after its body")
            << frame(38, "ab", false) + frame(28, QByteArray()) << 1 << 5 << QByteArray("ab");
    }
    void reassembly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, piece);
        QFETCH(int, completesAt);
        QFETCH(QByteArray, body);
        CIdsStreamPacket packet;
        const Feed feed = feedPieces(packet, bytes, piece);
        QCOMPARE(feed.completedAtByte, completesAt);
        // The last result is left out because it is the 0 that ended the loop; each call before it
        // must have asked for more with 1.
        for (int i = 0; i < feed.results.size() - 1; ++i)
            QCOMPARE(feed.results[i], 1);
        QCOMPARE(packet.state(), int(CIdsStreamPacket::StateComplete));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(packet.bodyData()), packet.bodyLength()), body);
    }

    // The length is taken only as a pair, so a lone first byte gives 0 bytes used and must be
    // offered again. The expected counts add up to 9, the size of the frame.
    void firstLengthByteAloneIsLeftUntaken()
    {
        const QByteArray bytes = frame(60, "12345");
        CIdsStreamPacket packet;
        const Feed feed = feedPieces(packet, bytes, 1);
        // type, first length byte (taken with the second), second, 5 body bytes, check
        QCOMPARE(feed.used, (QList<int>{1, 0, 2, 1, 1, 1, 1, 1, 1}));
    }

    void nextByteStartsNewFrameAfterType38()
    {
        const QByteArray bytes = frame(38, "ab", false) + frame(28, QByteArray());
        CFrameReader reader;
        QList<int> types;
        QList<QByteArray> bodies;
        const int used = reader.feed(bytes.constData(), bytes.size(), [&](const CIdsStreamPacket& p) {
            types << p.type();
            bodies << QByteArray(reinterpret_cast<const char*>(p.bodyData()), p.bodyLength());
        });
        // Both frames, 5 + 4 bytes, must be consumed in one call, with the callback run once for
        // each in wire order.
        QCOMPARE(used, bytes.size());
        QCOMPARE(types, (QList<int>{38, 28}));
        QCOMPARE(bodies.first(), QByteArray("ab"));
    }

    void wrongCheckByteRaises()
    {
        QByteArray bytes = frame(60, "123");
        // The type is 60, so a last byte of 61 breaks the rule that the check byte repeats it.
        bytes[bytes.size() - 1] = char(61);
        CIdsStreamPacket packet;
        int used = 0;
        try {
            packet.addDataInPacket(bytes.constData(), bytes.size(), used);
            QFAIL("no exception");
        } catch (const ProtocolException& e) {
            QCOMPARE(QByteArray(e.what()), QByteArray("Error check byte in <ReadCheckBytePacket()>"));
        }
    }

    void completePacketRunsNoStep()
    {
        const QByteArray bytes = frame(28, QByteArray());
        CIdsStreamPacket packet;
        int used = 0;
        QCOMPARE(packet.addDataInPacket(bytes.constData(), bytes.size(), used), 0);
        // The variable still holds the 4 bytes of the first call, so the 0 checked next shows that
        // a call on a complete packet resets it.
        QCOMPARE(packet.addDataInPacket(bytes.constData(), bytes.size(), used), 0);
        QCOMPARE(used, 0);
        // Null data gives -1 even though the packet is already complete.
        QCOMPARE(packet.addDataInPacket(nullptr, 4, used), -1);
        // Once the state is forced to 5, the same call raises instead of returning a result.
        packet.setState(5);
        QVERIFY_EXCEPTION_THROWN(packet.addDataInPacket(bytes.constData(), bytes.size(), used), ProtocolException);
    }

    void readerKeepsPartialFrameAcrossReads()
    {
        const QByteArray third = frame(90, QByteArray(40, 'z'));
        // The third frame has 44 bytes. Its first 20 are the head and 17 body bytes; the second
        // read brings the other 23 and the check byte.
        const QByteArray bytes = frame(28, QByteArray()) + frame(60, "abc") + third.left(20);
        CFrameReader reader;
        int completed = 0;
        int used = reader.feed(bytes.constData(), bytes.size(), [&](const CIdsStreamPacket&) { ++completed; });
        QCOMPARE(completed, 2);
        // The reader takes the unfinished frame as well and keeps it, so its caller has no bytes
        // to hold back.
        QCOMPARE(used, bytes.size());
        const QByteArray rest = third.mid(20);
        used = reader.feed(rest.constData(), rest.size(), [&](const CIdsStreamPacket& p) {
            ++completed;
            // On failure QCOMPARE returns from the lambda only; the checks after the feed still
            // run.
            QCOMPARE(p.bodyLength(), 40);
        });
        QCOMPARE(completed, 3);
        QCOMPARE(used, rest.size());
    }

    void answerPackets()
    {
        const QByteArray three = frame(192, "abcdefg") + frame(172, QByteArray()) + frame(206, "x");
        CAnswerPackets answer;
        QCOMPARE(answer.addDataInPacket(three.constData(), three.size()), three.size());
        QCOMPARE(answer.count(), 3);
        QCOMPARE(answer[0]->type(), 192);
        QCOMPARE(answer[2]->bodyLength(), 1);
        for (int i = 0; i < 3; ++i)
            QVERIFY(answer[i]->isComplete());

        CAnswerPackets truncated;
        try {
            // The frames have 11, 4 and 5 bytes. Cutting 2 of the 20 leaves the third with just
            // its 3-byte head, without body and check byte.
            truncated.addDataInPacket(three.constData(), three.size() - 2);
            QFAIL("no exception");
        } catch (const ProtocolException& e) {
            QCOMPARE(QByteArray(e.what()), QByteArray("Error filled packet"));
        }
        QCOMPARE(truncated.count(), 3); // the two whole ones and the broken one stay listed
        QVERIFY(truncated[1]->isComplete());
    }

    void copyOwnsItsBody()
    {
        auto source = std::make_unique<CIdsPacket>(60, "hello", 5);
        CIdsPacket copy(*source);
        CIdsPacket assigned;
        assigned = *source;
        // The source is destroyed before the bodies are read, so a copy that shared its buffer
        // would read freed memory.
        source.reset();
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(copy.bodyData()), copy.bodyLength()), QByteArray("hello"));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(assigned.bodyData()), assigned.bodyLength()),
                 QByteArray("hello"));

        const QByteArray bytes = frame(60, "abc");
        CIdsStreamPacket stream;
        int used = 0;
        stream.addDataInPacket(bytes.constData(), bytes.size(), used);
        auto event = std::make_unique<ReceiveIdsMessageEvent>(tcDealer, stream);
        // Resetting the stream packet first shows that the event holds its own packet and does not
        // refer to the reader's.
        stream.Reset();
        QCOMPARE(int(event->type()), 1001);
        QCOMPARE(event->connection(), tcDealer);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(event->packet().bodyData()), event->packet().bodyLength()),
                 QByteArray("abc"));
    }

    void headFromRawBytes()
    {
        // The low length byte comes first: 0x2C + 0x01 * 256 = 44 + 256 = 300.
        const unsigned char raw[] = {90, 0x2C, 0x01};
        CHeadIdsPacket head(raw, 3);
        QCOMPARE(head.type(), 90);
        QCOMPARE(head.length(), 300);
        // A head needs three bytes; two bytes, or a null pointer with the right count, must raise.
        QVERIFY_EXCEPTION_THROWN(CHeadIdsPacket(raw, 2), ProtocolException);
        QVERIFY_EXCEPTION_THROWN(CHeadIdsPacket(nullptr, 3), ProtocolException);
    }
};

// Runs each private slot as a test, once for every row of the slot with the same name and _data,
// if there is one.
QTEST_MAIN(TestDealFrame)
#include "tst_dealframe.moc"
