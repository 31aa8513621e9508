/*
 * Pins down the byte buffer: how it grows, searches, cuts, inserts, replaces and copies. Most
 * slots load known bytes through fill, make one or more calls, and compare the content, length,
 * capacity or mark left behind. The tests treat a return of 0 as success and other values as a
 * refusal or a miss. Search results are end positions just past the match, so they can be passed
 * on as a cut count or as the start of the next search.
 */
#include "modkit/text/appendixdata.h"

#include <QtTest>

#include <cstring>
#include <string>

namespace {
// Starts from an empty buffer that still accepts bytes, which is what releaseBuffer(false) leaves.
// Empty input skips the append, because increaseBuffer answers 1 for a length of 0. A failed
// QCOMPARE returns from fill alone, so the calling slot goes on.
void fill(appendixData& buffer, const std::string& bytes)
{
    buffer.releaseBuffer(false);
    if (!bytes.empty())
        QCOMPARE(buffer.increaseBuffer(bytes.data(), int(bytes.size())), 0);
}

// Goes by length and not by a terminator, so zero bytes count and a completely full block is not
// read past its end.
std::string content(const appendixData& buffer)
{
    return std::string(buffer.data(), size_t(buffer.length()));
}
} // namespace

class TestAppendixData : public QObject
{
    Q_OBJECT

private slots:
    void growth_data()
    {
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("capacity");
        // When the bytes do not fit, the new capacity is the old length plus the added bytes plus
        // 512: 0 + 600 + 512 = 1112, and in the next row 500 + 10 + 512 = 1022.
        QTest::newRow("600 into 512") << 512 << 600 << 0 << 1112;
        QTest::newRow("full 500 then 10") << 500 << 500 << 10 << 1022;
        QTest::newRow("500 then 10 fits") << 512 << 500 << 10 << 512;
        // A block may be filled to its last byte without growing, so no terminator can be counted
        // on after the content.
        QTest::newRow("exactly full") << 512 << 512 << 0 << 512;
    }
    void growth()
    {
        QFETCH(int, initial);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, capacity);
        appendixData buffer(initial);
        const std::string a(size_t(first), 'a');
        QCOMPARE(buffer.increaseBuffer(a.data(), first), 0);
        if (second) {
            const std::string b(size_t(second), 'b');
            QCOMPARE(buffer.increaseBuffer(b.data(), second), 0);
        }
        QCOMPARE(buffer.capacity(), capacity);
        QCOMPARE(buffer.length(), first + second);
        QCOMPARE(content(buffer), std::string(size_t(first), 'a') + std::string(size_t(second), 'b'));
    }

    void increaseRejects()
    {
        appendixData buffer(16);
        QCOMPARE(buffer.increaseBuffer(nullptr, 3), 1);
        QCOMPARE(buffer.increaseBuffer("abc", 0), 1);
        // Unlike the releaseBuffer(false) in fill, this leaves a buffer that refuses further
        // bytes.
        buffer.releaseBuffer(true);
        QCOMPARE(buffer.increaseBuffer("abc", 3), 1);
        QVERIFY(buffer.IsEmpty());
    }

    void searches_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("end");
        // The end is the match position plus the length of the text: the break starts at 2 and is
        // 2 long, giving 4. A miss returns 1 and sets the end to 0.
        QTest::newRow("line") << QByteArray("AB\r\nCD") << QByteArray("\r\n") << 0 << 4;
        QTest::newRow("no line") << QByteArray("ABCD") << QByteArray("\r\n") << 1 << 0;
        QTest::newRow("head") << QByteArray("H\r\n\r\nbody") << QByteArray("\r\n\r\n") << 0 << 5;
        QTest::newRow("block end") << QByteArray("x\r\n.\r\n") << QByteArray(".\r\n") << 0 << 6;
        QTest::newRow("space") << QByteArray("OK 12") << QByteArray(" ") << 0 << 3;
        QTest::newRow("text longer than content") << QByteArray("AB") << QByteArray("ABC") << 1 << 0;
        // Longer than the 40 bytes the search once kept: must neither overflow nor miss.
        const QByteArray longText(100, 'x');
        QTest::newRow("long text found") << (QByteArray("ab") + longText + "cd") << longText << 0 << 102;
        QTest::newRow("long text missing") << QByteArray(60, 'x') << longText << 1 << 0;
    }
    void searches()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, text);
        QFETCH(int, result);
        QFETCH(int, end);
        appendixData buffer(8);
        fill(buffer, bytes.toStdString());
        // Starts at a value no row expects, so a search that leaves it unwritten fails.
        int found = -5;
        QCOMPARE(buffer.findData(text.constData(), &found), result);
        QCOMPARE(found, end);
    }

    void namedSearches()
    {
        appendixData buffer(64);
        fill(buffer, "AB\r\nCD");
        int end = -1;
        QCOMPARE(buffer.findLineData(&end), 0);
        QCOMPARE(end, 4);
        QCOMPARE(buffer.findHTTPData(&end), 1);
        QCOMPARE(buffer.findPointData(&end), 1);
        QCOMPARE(buffer.findSpaceData(&end), 1);
        // Cutting by the end that findLineData gave removes the line together with its break. The
        // count is written out because end has since been passed to three other searches.
        QCOMPARE(buffer.cutBuffer(4), 0);
        QCOMPARE(content(buffer), std::string("CD"));
    }

    void findFromReference()
    {
        appendixData buffer(64);
        fill(buffer, "a\nbb\ncc");
        // Here the start is also an output: a start of -1 searches from the beginning, and on a
        // hit from becomes the match position, 1, while end becomes the position after it, 2.
        int from = -1;
        int end = 0;
        QCOMPARE(buffer.findData(from, "\n", &end), 0);
        QCOMPARE(from, 1);
        QCOMPARE(end, 2);
        from = end;
        QCOMPARE(buffer.findData(from, "\n", &end), 0);
        QCOMPARE(from, 4);
        QCOMPARE(end, 5);
        from = end;
        // A miss that began inside the content sets end to the length, 7; one that began at the
        // length sets it to 0.
        QCOMPARE(buffer.findData(from, "\n", &end), 1);
        QCOMPARE(end, 7);
        from = 7;
        QCOMPARE(buffer.findData(from, "\n", &end), 1);
        QCOMPARE(end, 0);
    }

    void lines()
    {
        appendixData buffer(64);
        fill(buffer, "ab\ncd");
        char line[16];
        int from = 0;
        QCOMPARE(buffer.findOneStr(from, line, sizeof(line)), 0);
        QCOMPARE(QByteArray(line), QByteArray("ab\n"));
        QCOMPARE(from, 3);
        // The last line needs no break to be returned; the call after it, with from at the length,
        // answers 1.
        QCOMPARE(buffer.findOneStr(from, line, sizeof(line)), 0);
        QCOMPARE(QByteArray(line), QByteArray("cd"));
        QCOMPARE(from, 5);
        QCOMPARE(buffer.findOneStr(from, line, sizeof(line)), 1);

        // A line longer than the destination is cut and terminated.
        fill(buffer, "abcdef\n");
        from = 0;
        char small[4];
        QCOMPARE(buffer.findOneStr(from, small, sizeof(small)), 0);
        QCOMPARE(QByteArray(small), QByteArray("abc"));
        // Three characters and the terminator fill small, but from still moves past the whole
        // line, so the next call would not return the lost "def".
        QCOMPARE(from, 7);
    }

    void cutting_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("mark");
        // The mark moves with the bytes: 10 - 4 = 6. Once nothing is left it becomes -1, and a
        // count beyond the content simply empties the buffer.
        QTest::newRow("part") << 4 << 0 << 6 << 6;
        QTest::newRow("all") << 10 << 0 << 0 << -1;
        QTest::newRow("more than content") << 12 << 0 << 0 << -1;
    }
    void cutting()
    {
        QFETCH(int, count);
        QFETCH(int, result);
        QFETCH(int, length);
        QFETCH(int, mark);
        appendixData buffer(16);
        fill(buffer, "0123456789");
        buffer.setMark(10);
        QCOMPARE(buffer.cutBuffer(count), result);
        QCOMPARE(buffer.length(), length);
        QCOMPARE(buffer.mark(), mark);
        // substr throws when its start lies past the end, as 12 would for these ten characters.
        if (length)
            QCOMPARE(content(buffer), std::string("0123456789").substr(size_t(count)));
    }

    void cutEmptyAndMarks()
    {
        appendixData buffer(16);
        QCOMPARE(buffer.cutBuffer(3), -1);
        fill(buffer, "abc");
        // A mark at the cut's start stays at 0 and does not slip to -1, the value that stands for
        // no position below.
        buffer.setMark(0);
        buffer.cutBuffer(1);
        QCOMPARE(buffer.mark(), 0);
        buffer.setMark(-1);
        buffer.cutBuffer(1);
        QCOMPARE(buffer.mark(), -1);
    }

    void insertAndReplace()
    {
        appendixData buffer(8);
        fill(buffer, "ab\r\ncd\r\n"); // exactly full: no byte after the content
        QCOMPARE(buffer.capacity(), 8);
        QCOMPARE(buffer.insertData(4, "K=V\r\n"), 0);
        QCOMPARE(content(buffer), std::string("ab\r\nK=V\r\ncd\r\n"));
        QCOMPARE(buffer.capacity(), 2 * 8 + 5 + 512);

        // The second number is the end of the replaced range, not its length: bytes 4 to 8 hold
        // "K=V\r\n". The new text is 11 bytes long, so the next call replaces 4 up to 15.
        QCOMPARE(buffer.replaceData(4, 9, "KEY=VALUE\r\n"), 0);
        QCOMPARE(content(buffer), std::string("ab\r\nKEY=VALUE\r\ncd\r\n"));
        QCOMPARE(buffer.replaceData(4, 15, "k\r\n"), 0);
        QCOMPARE(content(buffer), std::string("ab\r\nk\r\ncd\r\n"));
        QCOMPARE(buffer.replaceData(0, 2, "xy"), 0);
        QCOMPARE(content(buffer), std::string("xy\r\nk\r\ncd\r\n"));
        QCOMPARE(buffer.insertData(0, nullptr), 0);
        QCOMPARE(buffer.insertData(100, "x"), 1);
        // A range whose end lies before its start is refused.
        QCOMPARE(buffer.replaceData(5, 2, "x"), 1);

        // Shrinking a full buffer must not read past its block.
        appendixData full(4);
        fill(full, "abcd");
        QCOMPARE(full.replaceData(1, 3, "X"), 0);
        QCOMPARE(content(full), std::string("aXd"));
    }

    void accessAndCopy()
    {
        appendixData buffer(8);
        const char bytes[] = {'A', char(0xE9), 'B'};
        QCOMPARE(buffer.increaseBuffer(bytes, 3), 0);
        // Bytes come back signed: 0xE9 is 233, and 233 - 256 = -23. An index outside the content
        // gives 0.
        QCOMPARE(buffer[1], -23);
        QCOMPARE(buffer[0], int('A'));
        QCOMPARE(buffer[3], 0);
        QCOMPARE(buffer[-1], 0);

        char out[8];
        // size carries the room in out on the way in and the number of bytes copied on the way
        // back.
        int size = 2;
        QCOMPARE(buffer.getDataFromBuff(out, &size), 0);
        QCOMPARE(size, 2);
        QCOMPARE(QByteArray(out, 2), QByteArray("A\xE9"));
        size = 8;
        buffer.getDataFromBuff(out, &size);
        QCOMPARE(size, 3);
        QCOMPARE(buffer.length(), 3); // reading does not remove

        appendixData other(4);
        QCOMPARE(other = buffer, 0);
        QCOMPARE(content(other), content(buffer));
        appendixData empty(4);
        // Assignment returns a status, not a reference. An empty source gives 1 but still empties
        // the target.
        QCOMPARE(other = empty, 1);
        QVERIFY(other.IsEmpty());

        other = "hi";
        QCOMPARE(other.length(), 3); // the terminator is counted
        QCOMPARE(other[2], 0);
    }

    void sizes()
    {
        appendixData buffer(16);
        fill(buffer, "abcdef");
        QCOMPARE(buffer.setNewLenBuf(10), 0);
        QCOMPARE(buffer.capacity(), 16);
        QCOMPARE(buffer.setNewLenBuf(100), 0);
        QCOMPARE(buffer.capacity(), 100 + 6 + 512);
        QCOMPARE(content(buffer), std::string("abcdef"));
        buffer.setNewOffset(3);
        QCOMPARE(buffer.length(), 3);
        buffer.setNewOffset(-1);
        QCOMPARE(buffer.length(), 3);
        // The offset sets the length directly: a negative one is ignored and one past the block is
        // held at the capacity, here 618.
        buffer.setNewOffset(100000);
        QCOMPARE(buffer.length(), buffer.capacity());

        QCOMPARE(buffer.moveForvardBufer(0, 1), 0);
        QCOMPARE(buffer.capacity(), 618 + 512);
    }
};

QTEST_GUILESS_MAIN(TestAppendixData)
#include "tst_appendixdata.moc"
