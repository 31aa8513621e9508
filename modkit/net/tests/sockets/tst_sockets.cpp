/*
 * Exercises addresses, select sets, sockets and the buffered stream on top of them, using real
 * descriptors on the local machine. The socket tests run a listener and a client over loopback,
 * while the stream tests use a connected pair: the test writes raw bytes at one end and reads them
 * through FxInDataStream at the other. The stream keeps what it has received in a ring buffer, so
 * many rows are chosen to make the data wrap, fill the buffer or split a line end between two
 * sends. Return values matter as much as the text, because they count the bytes consumed, line
 * ends included.
 */
#include "modkit/net/fxindatastream.h"
#include "modkit/net/fxsocket.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace fx_common;

namespace {
// A connected pair of stream sockets, the first adopted by an FxSocket.
struct Pair
{
    // Stays null if the pair could not be created, in which case peer stays -1. Streams are built
    // on this socket, so the tests declare the Pair first and it is destroyed last.
    std::unique_ptr<FxSocket> socket;
    int peer = -1;
    Pair()
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
            socket.reset(new FxSocket(fds[0], true));
            peer = fds[1];
        }
    }
    ~Pair()
    {
        // closePeer leaves -1 here, which prevents a second close of a number the system may have
        // given to another descriptor by then.
        if (peer != -1)
            ::close(peer);
    }
    void send(const QByteArray& bytes) const
    {
        // A failed QCOMPARE leaves this function but not the calling test, which goes on and is
        // still recorded as failed.
        QCOMPARE(::send(peer, bytes.constData(), size_t(bytes.size()), 0), ssize_t(bytes.size()));
    }
    QByteArray receiveAll() const
    {
        QByteArray out;
        char block[4096];
        for (;;) {
            // Does not wait: it takes what has arrived by now. An empty queue, a closed connection
            // and an error all end the loop alike, so an empty result does not tell which it was.
            const ssize_t n = ::recv(peer, block, sizeof(block), MSG_DONTWAIT);
            if (n <= 0)
                break;
            out.append(block, int(n));
        }
        return out;
    }
    void closePeer()
    {
        ::close(peer);
        peer = -1;
    }
};

// An empty result means that the call returned normally. The texts checked below carry a number,
// such as read@1() and read@2(), that separates the causes of failure within one method.
QString failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const FxQuarneException& error) {
        return QString::fromLatin1(error.what());
    }
    return QString();
}
} // namespace

class TestSockets : public QObject
{
    Q_OBJECT
private slots:
    void address_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<unsigned>("port");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("unresolved");
        QTest::newRow("numeric") << QByteArray("10.0.0.1") << 2000u << true << false;
        // Validity and resolution are separate: a host name makes a valid address that is still
        // unresolved, while a numeric host with port 0 is resolved but not valid.
        QTest::newRow("name") << QByteArray("quotes.example") << 2000u << true << true;
        QTest::newRow("empty host") << QByteArray("") << 2000u << false << true;
        QTest::newRow("port 0") << QByteArray("10.0.0.1") << 0u << false << false;
    }
    void address()
    {
        QFETCH(QByteArray, host);
        QFETCH(unsigned, port);
        QFETCH(bool, valid);
        QFETCH(bool, unresolved);
        const RemoteAddress address(host.constData(), port);
        QCOMPARE(address.isValid(), valid);
        QCOMPARE(address.isUnresolved(), unresolved);
        // The port in the socket address is in network byte order, so it is converted back before
        // comparing.
        QCOMPARE(ntohs(address.socketAddress().sin_port), uint16_t(port));
        const RemoteAddress copy(address);
        QCOMPARE(QByteArray(copy.hostAscii()), host);
    }

    void addressFromSocketAddress()
    {
        sockaddr_in raw;
        std::memset(&raw, 0, sizeof(raw));
        raw.sin_family = AF_INET;
        raw.sin_port = htons(2000);
        // INADDR_NONE is also what inet_addr returns for text it cannot parse, so it must give an
        // empty host rather than a printed address.
        raw.sin_addr.s_addr = INADDR_NONE;
        QVERIFY(RemoteAddress(raw).host().isEmpty());
        raw.sin_addr.s_addr = inet_addr("192.168.10.7");
        const RemoteAddress address(raw);
        QCOMPARE(address.host(), QString("192.168.10.7"));
        QCOMPARE(address.port(), 2000u);
    }

    void selectSet()
    {
        FxSocketSet set;
        // Milliseconds go in and microseconds come out: 100 * 1000 is 100000, with no whole
        // second.
        set.setTimeout(100u);
        QCOMPARE(long(set.timeout().tv_sec), 0L);
        QCOMPARE(long(set.timeout().tv_usec), 100000L);
        set.setTimeout(2500u);
        QCOMPARE(long(set.timeout().tv_usec), 2500000L);

        // No select is made here, so descriptor 7 need not be open. Adding it without flags still
        // raises the highest descriptor, but no result is reported for it.
        QVERIFY(set.addSocket(7, FxSelectFlags()));
        QCOMPARE(set.highestDescriptor(), 7);
        const FxSelectFlags none = set.getResultFor(7);
        QVERIFY(!none.read && !none.write && !none.error);
        const FxSelectFlags invalid = set.getResultFor(-1);
        QVERIFY(!invalid.read && !invalid.write && !invalid.error);
        // Descriptors beyond the set's size are refused, never written.
        QVERIFY(!set.addSocket(FD_SETSIZE, FxSelectFlags(true, true, true)));
        QVERIFY(!set.addSocket(FD_SETSIZE + 100, FxSelectFlags(true, true, true)));
        // The refused descriptors must not raise the highest one, which select uses as the bound
        // of its scan.
        QCOMPARE(set.highestDescriptor(), 7);
        QVERIFY(!set.getResultFor(FD_SETSIZE).read);
        set.clear();
        QCOMPARE(set.highestDescriptor(), 0);
    }

    void listenAcceptConnect()
    {
        FxAcceptingSocket listener(FxSocket::FamilyInet, FxSocket::TypeStream, FxSocket::ProtocolTcp, false);
        // Port 0 lets the system pick a free port, which localPort then reports; a fixed number
        // could clash with another program.
        listener.listen(0, 5);
        const unsigned port = listener.localPort();
        QVERIFY(port != 0);

        FxClientSocket client(FxSocket::FamilyInet, FxSocket::TypeStream, FxSocket::ProtocolTcp, false);
        client.connect(RemoteAddress("127.0.0.1", port));
        QVERIFY(client.isOpen());
        const int descriptor = client.descriptor();
        client.connect(RemoteAddress("127.0.0.1", port)); // already open: nothing happens
        QCOMPARE(client.descriptor(), descriptor);

        // The client could connect before this call because the system completes connections into
        // the listener's backlog.
        std::shared_ptr<FxServerSocket> accepted = listener.accept();
        QVERIFY(accepted->isOpen());
        QVERIFY(accepted->isNonBlocking());
        QCOMPARE(accepted->peer().host(), QString("127.0.0.1"));
        // Short answers in a row leave at once, not after the peer's delayed
        // acknowledgement of the first.
        int noDelay = 0;
        socklen_t size = sizeof(noDelay);
        QCOMPARE(::getsockopt(accepted->descriptor(), IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
        QVERIFY(noDelay != 0);

        char buffer[16];
        // A length of zero returns 0 even with nothing to read, whereas asking for 16 bytes in the
        // same situation throws.
        QCOMPARE(accepted->read(buffer, 0), 0u);
        QCOMPARE(accepted->write(buffer, 0), 0);
        // Nothing has arrived but the connection is open: read@1() stands for this case, and the
        // peer must not be taken for closed. After the client disconnects the same read gives
        // read@2().
        QCOMPARE(failureOf([&] { accepted->read(buffer, sizeof(buffer)); }), QString("read@1()"));
        QVERIFY(!accepted->isPeerClosed());

        QCOMPARE(client.write("hi", 2), 2);
        FxSocketSet set;
        set.setTimeout(900u);
        accepted->putSelfToSet(set, FxSelectFlags(true, false, true));
        // The two bytes sent make the one socket in the set ready, so the select ends with 1
        // before the 900 ms run out.
        QCOMPARE(set.makeSelect(), 1);
        QVERIFY(accepted->getResultForSocket(set).read);
        QCOMPARE(accepted->getInDataSize(), 2u);
        QCOMPARE(accepted->read(buffer, sizeof(buffer)), 2u);

        client.disconnect();
        // The descriptor is already gone after disconnect, so another close has nothing to do and
        // returns -1.
        QCOMPARE(client.close(), -1);
        set.clear();
        accepted->putSelfToSet(set, FxSelectFlags(true, false, true));
        // The end of the stream counts as readable, so the select returns 1 although no byte
        // arrived, and isPeerClosed sees the close before any read has been tried.
        QCOMPARE(set.makeSelect(), 1);
        QVERIFY(accepted->isPeerClosed());
        QCOMPARE(failureOf([&] { accepted->read(buffer, sizeof(buffer)); }), QString("read@2()"));
    }

    void connectRefusesUnresolvedAddress()
    {
        FxClientSocket client(FxSocket::FamilyInet, FxSocket::TypeStream, FxSocket::ProtocolTcp, true);
        // The address is refused before the socket opens, so the failed connect leaves no
        // descriptor behind.
        QCOMPARE(failureOf([&] { client.connect(RemoteAddress("quotes.example", 80)); }), QString("connect@2()"));
        QVERIFY(!client.isOpen());
    }

    // A peer that does not read yet still receives every byte once it does.
    void shortSendKeepsTheRest()
    {
        Pair pair;
        QVERIFY(pair.socket);
        int small = 4096;
        ::setsockopt(pair.socket->descriptor(), SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
        ::setsockopt(pair.peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        QByteArray payload(1 << 20, 0);
        // The pattern repeats every 23 bytes, which does not divide the usual block sizes: 4096
        // leaves a remainder of 2, so a lost or swapped block of that size would shift the
        // letters.
        for (int i = 0; i < payload.size(); ++i)
            payload[i] = char('a' + i % 23);
        // The write reports the full 1 MiB as taken although the small buffers cannot hold it; the
        // unsent rest is counted by pendingOutput.
        QCOMPARE(pair.socket->write(payload.constData(), unsigned(payload.size())), payload.size());
        QVERIFY(pair.socket->pendingOutput() > 0);
        QByteArray received;
        // Reading at the peer makes room, and flushOutput then sends the next part. Once nothing
        // is pending, the last part is collected in the same turn. The loop ends only when the
        // full length has arrived.
        while (received.size() < payload.size()) {
            received += pair.receiveAll();
            pair.socket->flushOutput();
            if (pair.socket->pendingOutput() == 0)
                received += pair.receiveAll();
        }
        QCOMPARE(pair.socket->pendingOutput(), 0u);
        QCOMPARE(received, payload);
    }

    void streamLines()
    {
        Pair pair;
        FxInDataStream stream(*pair.socket, FxInDataStream::LineMode, 8192, 2048, 131072, 1024, false);
        pair.send("AB\r\nCD");
        std::string out;
        // The count includes the line end, so "AB" gives 4, while the text is handed out without
        // it.
        QCOMPARE(stream.readTo(out), 4u);
        QCOMPARE(QByteArray::fromStdString(out), QByteArray("AB"));
        // Cleared before each reuse because readTo appends to the string it is given.
        out.clear();
        // "CD" has no line end yet, so it stays buffered and nothing is consumed.
        QCOMPARE(stream.readTo(out), 0u);
        QVERIFY(out.empty());
        QVERIFY(!stream.isLineAvaliable());
        pair.send("\r\n\r\nEF\r\n");
        QCOMPARE(stream.readTo(out), 4u);
        QCOMPARE(QByteArray::fromStdString(out), QByteArray("CD"));
        out.clear();
        // An empty line returns 2 for its CR and LF, and no line returns 0. Only the count tells
        // them apart, since the text is empty in both cases.
        QCOMPARE(stream.readTo(out), 2u);
        QVERIFY(out.empty());
        QCOMPARE(QByteArray::fromStdString(stream.read()), QByteArray("EF"));
        QCOMPARE(QByteArray::fromStdString(stream.read()), QByteArray());
    }

    // A ring of 16 bytes whose start a first line moves, so that what
    // follows wraps: a line end split across the wrap, lines wholly after
    // it, and a lone CR that ends nothing.
    void streamLinesAcrossWrap_data()
    {
        QTest::addColumn<int>("shift");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("left");
        // After 12 consumed bytes, "abc" fills positions 12 to 14, the CR lands on 15 and the LF
        // on 0.
        QTest::newRow("CR last before the wrap, LF first after")
            << 12 << QByteArray("abc\r\nxy\r\n") << QStringList{"abc", "xy"} << 0;
        QTest::newRow("line end wholly after the wrap") << 12 << QByteArray("wxyz12\r\n") << QStringList{"wxyz12"} << 0;
        QTest::newRow("lone CR last before the wrap") << 12 << QByteArray("abc\rd\r\n") << QStringList{"abc\rd"} << 0;
        // From position 11 the CR lands on 15, the last one. It might still begin a line end, so
        // all 5 bytes stay buffered.
        QTest::newRow("CR at the very end waits for its LF") << 11 << QByteArray("abcd\r") << QStringList{} << 5;
        QTest::newRow("a lone CR after the wrap") << 13 << QByteArray("ab\r\nq\rr") << QStringList{"ab"} << 3;
    }
    void streamLinesAcrossWrap()
    {
        QFETCH(int, shift);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QFETCH(int, left);
        Pair pair;
        FxInDataStream stream(*pair.socket, FxInDataStream::LineMode, 16, 16, 16, 16, false);
        // The dashes plus CR and LF make exactly shift bytes, so reading this line moves the start
        // of the ring to that position.
        pair.send(QByteArray(shift - 2, '-') + "\r\n");
        std::string out;
        QCOMPARE(stream.readTo(out), unsigned(shift));
        pair.send(bytes);
        QStringList read;
        while (stream.isLineAvaliable()) {
            out.clear();
            QVERIFY(stream.readTo(out) > 0);
            read << QString::fromStdString(out);
        }
        QCOMPARE(read, lines);
        QCOMPARE(int(stream.bufferedSize()), left);
        // The unfinished line counted by left does not count as work, as no line can be made of it
        // until more bytes arrive.
        QCOMPARE(stream.holdsWork(), false);
    }

    // Raw reads hand out what is buffered in order when it runs over the
    // ring's end: in small pieces by readData, all at once by readTo.
    void streamRawReadsAcrossWrap_data()
    {
        QTest::addColumn<int>("shift");
        QTest::addColumn<int>("piece");
        // Pieces of 3 start at 11 and 14, so the second one covers positions 14, 15 and 0.
        QTest::newRow("wrap inside a piece") << 11 << 3;
        // Pieces start at 10 and 13, so the second ends on position 15 and the third begins at 0.
        QTest::newRow("wrap at a piece's end") << 10 << 3;
        QTest::newRow("whole, by readTo") << 13 << 0;
    }
    void streamRawReadsAcrossWrap()
    {
        QFETCH(int, shift);
        QFETCH(int, piece);
        Pair pair;
        FxInDataStream stream(*pair.socket, FxInDataStream::RawMode, 16, 16, 16, 16, false);
        pair.send(QByteArray(shift, '-'));
        char skipped[16];
        QCOMPARE(stream.readData(skipped, sizeof(skipped)), (unsigned long)shift);
        const QByteArray bytes("0123456789abcd");
        pair.send(bytes);
        QByteArray read;
        if (piece == 0) {
            // The leading character shows that readTo adds to the string instead of replacing it.
            std::string out(">");
            QCOMPARE(stream.readTo(out), unsigned(bytes.size()));
            QCOMPARE(out.front(), '>');
            read = QByteArray::fromStdString(out.substr(1));
        } else {
            char out[16];
            for (unsigned long n; (n = stream.readData(out, (unsigned long)piece)) > 0;)
                read.append(out, int(n));
        }
        QCOMPARE(read, bytes);
        QCOMPARE(stream.bufferedSize(), 0u);
    }

    void streamCapacity_data()
    {
        QTest::addColumn<unsigned>("maximum");
        QTest::addColumn<unsigned>("room");
        QTest::addColumn<unsigned>("capacity");
        // The 8000 buffered and 500 waiting bytes exceed 8192, so the buffer grows to 8000 + 500 +
        // 1024 = 9524.
        QTest::newRow("grows by total plus step") << 131072u << 500u << 9524u;
        // The buffer may not grow, so only 8192 - 8000 = 192 of the 500 waiting bytes can be
        // taken.
        QTest::newRow("at the maximum") << 8192u << 192u << 8192u;
    }
    void streamCapacity()
    {
        QFETCH(unsigned, maximum);
        QFETCH(unsigned, room);
        QFETCH(unsigned, capacity);
        Pair pair;
        FxInDataStream stream(*pair.socket, FxInDataStream::RawMode, 8192, 2048, maximum, 1024, false);
        pair.send(QByteArray(8000, 'x'));
        stream.readDataToBufer();
        QCOMPARE(stream.bufferedSize(), 8000u);
        pair.send(QByteArray(500, 'y'));
        // Asking for the size also makes the room, which is why the capacity is checked after it.
        // Nothing is read yet: the buffer still holds 8000 bytes.
        QCOMPARE(stream.getDataSizeToRead(), room);
        QCOMPARE(stream.capacity(), capacity);
        QCOMPARE(stream.bufferedSize(), 8000u);
    }

    // With cutting on, a line longer than the buffer is read as its head; the
    // rest up to its line end is dropped however it arrives, the lines after
    // it are read whole, and the buffer never holds more than its maximum.
    void overlongLineCut_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("long line, then a short one")
            << QList<QByteArray>{"0123456789abcdefXYZ\r\nok\r\n"} << QStringList{"0123456789abcdef", "ok"};
        QTest::newRow("long line in pieces")
            << QList<QByteArray>{"0123456789", "abcdefghij", "klmnopqrstuvwxyz", "!\r", "\nok\r\n"}
            << QStringList{"0123456789abcdef", "ok"};
        QTest::newRow("line end split after the cut")
            << QList<QByteArray>{"0123456789abcdefgh\r", "\nok\r\n"} << QStringList{"0123456789abcdef", "ok"};
        QTest::newRow("CR last of a full buffer, its LF next")
            << QList<QByteArray>{"0123456789abcde\r", "\nok\r\n"} << QStringList{"0123456789abcde", "ok"};
        // The CR takes the last place of the full buffer, and the X after it shows that it ends
        // nothing. The line is still cut to its 15 characters, and the CR goes with the dropped
        // rest.
        QTest::newRow("CR last of a full buffer that ends nothing")
            << QList<QByteArray>{"0123456789abcde\r", "X\r\nok\r\n"} << QStringList{"0123456789abcde", "ok"};
        // The 16 characters leave no room for the line end. It is dropped as the rest of this line
        // and must not show up as an extra empty line.
        QTest::newRow("line as long as the buffer")
            << QList<QByteArray>{"0123456789abcdef\r\nok\r\n"} << QStringList{"0123456789abcdef", "ok"};
        QTest::newRow("two long lines in a row")
            << QList<QByteArray>{"0123456789abcdefXYZ\r\nABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n", "ok\r\n"}
            << QStringList{"0123456789abcdef", "ABCDEFGHIJKLMNOP", "ok"};
        // The cut keeps 16 of the 40 letters; the other 24, then 700 and 3000 more, are dropped
        // over many refills before "ok".
        QTest::newRow("rest of the line long after")
            << QList<QByteArray>{QByteArray(40, 'a'), QByteArray(700, 'b'), QByteArray(3000, 'c') + "\r\nok\r\n"}
            << QStringList{QString(16, 'a'), "ok"};
    }
    void overlongLineCut()
    {
        QFETCH(QList<QByteArray>, pieces);
        Pair pair;
        FxInDataStream stream(*pair.socket, FxInDataStream::LineMode, 16, 16, 16, 16, false);
        stream.setCutLongLines(true);
        QStringList read;
        for (const QByteArray& piece : pieces) {
            pair.send(piece);
            // Lines are taken out after every piece, so the cut has to be remembered from one send
            // to the next. isLineAvaliable itself fetches the waiting bytes from the socket.
            while (stream.isLineAvaliable()) {
                std::string out;
                QVERIFY(stream.readTo(out) > 0);
                read << QString::fromStdString(out);
                QVERIFY(stream.bufferedSize() <= 16u);
            }
            QVERIFY(stream.bufferedSize() <= 16u);
        }
        QTEST(read, "lines");
        QCOMPARE(stream.holdsWork(), false);
    }

    // Without cutting, a line that cannot fit the stream's maximum drops the connection.
    void overlongLineFails()
    {
        Pair pair;
        FxInDataStream stream(*pair.socket, FxInDataStream::LineMode, 4096, 2048, 8192, 1024, false);
        // No line end is sent: the buffer grows from 4096 to its maximum of 8192 and is full, with
        // 808 bytes still waiting in the socket.
        pair.send(QByteArray(9000, 'z'));
        QCOMPARE(failureOf([&] { stream.isLineAvaliable(); }), QString("isLineAvaliable: line too long"));
        QCOMPARE(stream.bufferedSize(), 8192u);
        std::string out;
        QCOMPARE(failureOf([&] { stream.readTo(out); }), QString("read: line too long"));
    }

    void streamWrites()
    {
        Pair pair;
        FxInDataStreamPtr stream =
            std::make_shared<FxInDataStream>(*pair.socket, FxInDataStream::LineMode, 8192, 2048, 131072, 1024, false);
        // In line mode the stream adds CR and LF and counts them: 4 + 2 is 6, and an empty text
        // still sends a line end of 2 bytes.
        QCOMPARE(stream->writeCStr("HELO"), 6);
        QCOMPARE(stream->write("", 0), 2);
        // Each operand becomes a line of its own, whether it is a C string, a std::string or a
        // boost::format.
        stream << "STAR" << std::string("STOP") << (boost::format("USER %s %s") % "a" % "b");
        QCOMPARE(pair.receiveAll(), QByteArray("HELO\r\n\r\nSTAR\r\nSTOP\r\nUSER a b\r\n"));
        stream->setMode(FxInDataStream::RawMode);
        QCOMPARE(stream->writeCStr("raw"), 3);
        QCOMPARE(pair.receiveAll(), QByteArray("raw"));
    }

    void streamReadDataAndClear()
    {
        Pair pair;
        FxInDataStream stream(*pair.socket, FxInDataStream::RawMode, 8192, 2048, 131072, 1024, false);
        pair.send("12345");
        char out[64];
        QCOMPARE(stream.readData(out, sizeof(out)), 5ul);
        QCOMPARE(QByteArray(out, 5), QByteArray("12345"));
        pair.send("678");
        // The bytes are moved into the buffer before the peer closes, so clear has both something
        // to discard and a closed connection to notice.
        stream.readDataToBufer();
        pair.closePeer();
        stream.clear();
        QCOMPARE(stream.bufferedSize(), 0u);
        QVERIFY(stream.peerClosed());
    }
};

QTEST_GUILESS_MAIN(TestSockets)
#include "tst_sockets.moc"
