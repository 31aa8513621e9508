// A quote session and the worker thread against loopback peers: a line
// server on an OS-chosen port, directly and through a fake CONNECT proxy,
// with retries, time-outs and peer closes under shortened intervals.
#include "modules/quotes/transport/transportclient.h"
#include "modules/quotes/transport/workingthread.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <bzlib.h>

#include <mutex>

using namespace quotes;

namespace {
// Collects the lines the worker cuts and sends what the test queues.
class LineClient : public AbstractTransportClient
{
public:
    explicit LineClient(RemoteSession& session) : AbstractTransportClient(nullptr, session, 0) {}

    // Copies of their own: nothing the worker goes on changing is shared
    // with the test thread.
    QList<QByteArray> lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QList<QByteArray> copy;
        copy.reserve(m_lines.size());
        for (const QByteArray& line : m_lines)
            copy << QByteArray(line.constData(), line.size());
        return copy;
    }
    void queue(const QByteArray& bytes)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A copy of its own: the caller's array is freed on its thread.
            m_outgoing.append(bytes.constData(), bytes.size());
        }
        wakeWorker();
    }
    // The worker's pass during which the last line arrived.
    int lastLinePass()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastLinePass;
    }

    std::atomic<int> connects{0};
    std::atomic<int> disconnects{0};
    std::atomic<int> keepAlives{0};
    // Passes of the worker: it asks for output once in each.
    std::atomic<int> passes{0};
    // The socket belongs to the worker: the GUI thread never resets it.
    std::atomic<int> guiDisconnects{0};

    bool pushClients() override
    {
        ++passes;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_outgoing.isEmpty() || m_session->state() != RemoteSession::Connected)
            return false;
        m_session->sendBinaryData(m_outgoing.constData(), m_outgoing.size());
        m_outgoing.clear();
        return true;
    }
    void onKeepAlive() override { ++keepAlives; }
    void onConnected() override
    {
        AbstractTransportClient::onConnected();
        if (m_session->state() == RemoteSession::Connected)
            ++connects;
    }
    void onDisconnected() override
    {
        ++disconnects;
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++guiDisconnects;
        AbstractTransportClient::onDisconnected();
    }

protected:
    bool handleLine(const char* line, int length) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines << QByteArray(line, length);
        m_lastLinePass = passes + 1;
        return true;
    }

private:
    std::mutex m_mutex;
    QList<QByteArray> m_lines;
    QByteArray m_outgoing;
    int m_lastLinePass = 0;
};

// Accepts connections and keeps them; everything runs on the test thread.
class Peer : public QObject
{
public:
    Peer()
    {
        connect(&server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                sockets << socket;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket]() {
                    received[socket] += socket->readAll();
                    if (onRead)
                        onRead(socket);
                });
            }
        });
    }
    bool listen(quint16 port = 0) { return server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return server.serverPort(); }
    QTcpSocket* last() const { return sockets.isEmpty() ? nullptr : sockets.last(); }

    QTcpServer server;
    QList<QTcpSocket*> sockets;
    QMap<QTcpSocket*, QByteArray> received;
    std::function<void(QTcpSocket*)> onRead;
};

SessionTimings quick()
{
    SessionTimings timings;
    timings.dataTimeoutMs = 0;
    timings.keepAliveMs = 0;
    timings.returnToFirstMs = 0;
    timings.connectTimeoutMs = 5000;
    timings.proxyConnectTimeoutMs = 5000;
    timings.retryDelayMs = 100;
    return timings;
}

ThreadTimings quickThread()
{
    ThreadTimings timings;
    timings.busyWaitMs = 20;
    timings.idlePauseMs = 20;
    return timings;
}

RemoteAddress loopback(quint16 port)
{
    return RemoteAddress("127.0.0.1", port);
}

quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QByteArray bz2(const QByteArray& plain)
{
    QByteArray out(plain.size() + 700, 0);
    unsigned length = unsigned(out.size());
    BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(plain.constData()), unsigned(plain.size()), 9, 0,
                             0);
    out.resize(int(length));
    return out;
}

// One session, one client and a running worker thread.
struct Rig
{
    explicit Rig(const SessionTimings& timings = quick(), const ThreadTimings& thread = quickThread())
        : session(timings), client(session), worker("Th_transp", thread, QThread::LowestPriority)
    {
        worker.registerClient(&client);
    }
    void start()
    {
        client.prepareStartConnection();
        worker.startWork();
    }
    ~Rig()
    {
        worker.stopSignal();
        worker.join();
    }
    RemoteSession session;
    LineClient client;
    WorkingThread worker;
};
} // namespace

class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void directLinesSplitAcrossChunks()
    {
        Peer peer;
        QVERIFY(peer.listen());
        Rig rig;
        rig.session.addRemoteServer(loopback(peer.port()));
        rig.start();
        QTRY_COMPARE(peer.sockets.size(), 1);
        QTRY_COMPARE(rig.client.connects.load(), 1);
        peer.last()->write("OK hello\r\nEUR M 12:00:00 27/05/2009 1.39");
        peer.last()->flush();
        QTRY_COMPARE(rig.client.lines().size(), 1);
        peer.last()->write("50 1.3952\r\nGBP");
        QTRY_COMPARE(rig.client.lines().size(), 2);
        QCOMPARE(rig.client.lines().at(0), QByteArray("OK hello\r\n"));
        QCOMPARE(rig.client.lines().at(1), QByteArray("EUR M 12:00:00 27/05/2009 1.3950 1.3952\r\n"));
        rig.client.queue("LIST\r\n");
        QTRY_COMPARE(peer.received.value(peer.last()), QByteArray("LIST\r\n"));
        QCOMPARE(rig.session.getCurrentIpAdress(), QStringLiteral("127.0.0.1"));
    }

    // An idle worker waits far longer than the test's bound here, so only a
    // wait that watches the socket and the wake pipe delivers in time.
    void idleWorkerHandlesWorkAtOnce_data()
    {
        QTest::addColumn<bool>("fromPeer");
        QTest::newRow("line from the server") << true;
        QTest::newRow("job queued by the GUI thread") << false;
    }

    void idleWorkerHandlesWorkAtOnce()
    {
        QFETCH(bool, fromPeer);
        Peer peer;
        QVERIFY(peer.listen());
        ThreadTimings thread;
        thread.busyWaitMs = 20;
        thread.idlePauseMs = 600000;
        Rig rig(quick(), thread);
        rig.session.addRemoteServer(loopback(peer.port()));
        rig.start();
        QTRY_COMPARE(rig.client.connects.load(), 1);
        QTRY_COMPARE(peer.sockets.size(), 1);
        peer.last()->write("OK hello\r\n");
        QTRY_COMPARE(rig.client.lines().size(), 1);
        // The pass after the one that received found nothing: the worker is
        // now in its idle wait.
        const int idleFrom = rig.client.lastLinePass() + 1;
        QTRY_VERIFY(rig.client.passes.load() >= idleFrom);
        if (fromPeer) {
            peer.last()->write("EUR M 12:00:00 27/05/2009 1.3950 1.3952\r\n");
            QTRY_COMPARE(rig.client.lines().size(), 2);
            QCOMPARE(rig.client.lines().at(1), QByteArray("EUR M 12:00:00 27/05/2009 1.3950 1.3952\r\n"));
        } else {
            rig.client.queue("LIST\r\n");
            QTRY_COMPARE(peer.received.value(peer.last()), QByteArray("LIST\r\n"));
        }
    }

    void proxyTunnel_data()
    {
        QTest::addColumn<QByteArray>("firstPart");
        QTest::addColumn<QByteArray>("secondPart");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("opens");
        QTest::newRow("200 with server bytes after the header")
            << QByteArray("HTTP/1.0 200 Connection established\r\n\r\nOK greeting\r\n") << QByteArray() << "" << true;
        QTest::newRow("200 split across reads")
            << QByteArray("HTTP/1.1 20") << QByteArray("0 OK\r\nVia: x\r\n\r\nOK greeting\r\n") << "" << true;
        QTest::newRow("200 with credentials")
            << QByteArray("HTTP/1.0 200 OK\r\n\r\nOK greeting\r\n") << QByteArray() << "user" << true;
        QTest::newRow("407 refused") << QByteArray("HTTP/1.0 407 Proxy Authentication Required\r\n\r\n") << QByteArray()
                                     << "user" << false;
        QTest::newRow("no status") << QByteArray("HTTP/1.0\r\n\r\n") << QByteArray() << "" << false;
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0 200\r\n\r\n") << QByteArray() << "" << false;
        QTest::newRow("header beyond 8 KiB")
            << (QByteArray("HTTP/1.0 200 OK\r\nX: ") + QByteArray(9000, 'x')) << QByteArray("\r\n\r\n") << "" << false;
    }

    void proxyTunnel()
    {
        QFETCH(QByteArray, firstPart);
        QFETCH(QByteArray, secondPart);
        QFETCH(QString, user);
        QFETCH(bool, opens);
        Peer proxy;
        QVERIFY(proxy.listen());
        proxy.onRead = [&](QTcpSocket* socket) {
            if (!proxy.received[socket].contains("\r\n\r\n") || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            socket->write(firstPart);
            socket->flush();
            if (!secondPart.isEmpty())
                QTimer::singleShot(50, socket, [socket, secondPart]() { socket->write(secondPart); });
        };
        SessionTimings timings = quick();
        timings.retryDelayMs = 60000; // one attempt only
        Rig rig(timings);
        rig.session.addRemoteServer(RemoteAddress("127.0.0.1", 2020));
        rig.session.setProxy(loopback(proxy.port()), user, user.isEmpty() ? QString() : QStringLiteral(""));
        rig.start();
        QTRY_COMPARE(proxy.sockets.size(), 1);
        QTRY_VERIFY(proxy.received.value(proxy.last()).contains("\r\n\r\n"));
        const QByteArray request = proxy.received.value(proxy.last());
        QVERIFY(request.startsWith("CONNECT 127.0.0.1:2020 HTTP/1.0\r\n"));
        // A user with an empty password still sends "user:".
        QCOMPARE(request.contains("Proxy-Authorization: Basic " + QByteArray("user:").toBase64() + "\r\n"),
                 !user.isEmpty());
        if (opens) {
            QTRY_COMPARE(rig.client.lines().size(), 1);
            QCOMPARE(rig.client.lines().first(), QByteArray("OK greeting\r\n"));
            QCOMPARE(rig.session.state(), RemoteSession::Connected);
        } else {
            QTRY_COMPARE(rig.session.state(), RemoteSession::ConnectFailed);
            QCOMPARE(rig.session.getInBufferDataSize(), 0);
            QVERIFY(rig.client.lines().isEmpty());
        }
    }

    void refusedConnectIsAFailure()
    {
        SessionTimings timings = quick();
        timings.retryDelayMs = 60000;
        Rig rig(timings);
        rig.session.addRemoteServer(loopback(closedPort()));
        rig.start();
        QTRY_COMPARE(rig.session.state(), RemoteSession::ConnectFailed);
        QCOMPARE(rig.client.connects.load(), 0);
    }

    void retryAfterFailure()
    {
        const quint16 port = closedPort();
        Rig rig;
        rig.session.addRemoteServer(loopback(port));
        rig.start();
        QTRY_VERIFY(rig.client.disconnects.load() >= 1);
        Peer peer;
        QVERIFY(peer.listen(port));
        QTRY_COMPARE(rig.client.connects.load(), 1);
        QTRY_COMPARE(rig.session.state(), RemoteSession::Connected);
    }

    // A server of this machine that starts listening just after the first
    // attempt (the game-mode servers, announced to the transport and to them
    // at the same moment) is reached without waiting out the retry delay.
    void localServerListeningLateIsReachedPromptly()
    {
        const quint16 port = closedPort();
        SessionTimings timings = quick();
        timings.retryDelayMs = 600000;
        Rig rig(timings);
        rig.session.addRemoteServer(loopback(port));
        rig.start();
        QTRY_VERIFY(rig.client.disconnects.load() >= 1);
        Peer peer;
        QVERIFY(peer.listen(port));
        QTRY_COMPARE_WITH_TIMEOUT(rig.client.connects.load(), 1, 30000);
        QTRY_COMPARE(rig.session.state(), RemoteSession::Connected);
    }

    // Refusals in a row back off to the session's own retry delay, and the
    // doubling never runs past it.
    void localRefusedPauses_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("retryDelay");
        QTest::addColumn<int>("refusedBefore");
        QTest::addColumn<int>("pause");
        QTest::newRow("first refusal") << 50 << 5000 << 0 << 50;
        QTest::newRow("second") << 50 << 5000 << 1 << 100;
        QTest::newRow("seventh") << 50 << 5000 << 6 << 3200;
        QTest::newRow("capped at the retry delay") << 50 << 5000 << 7 << 5000;
        QTest::newRow("long streak") << 50 << 5000 << 64 << 5000;
        QTest::newRow("long streak, long delay") << 50 << 900000 << 64 << 900000;
        QTest::newRow("prompt retry off") << 0 << 5000 << 0 << 5000;
        QTest::newRow("retry delay shorter") << 50 << 20 << 0 << 20;
    }

    void localRefusedPauses()
    {
        QFETCH(int, first);
        QFETCH(int, retryDelay);
        QFETCH(int, refusedBefore);
        QFETCH(int, pause);
        SessionTimings timings;
        timings.localRefusedRetryMs = first;
        timings.retryDelayMs = retryDelay;
        QCOMPARE(WorkingThread::localRefusedPause(timings, refusedBefore), pause);
    }

    void silentConnectionTimesOut()
    {
        Peer peer;
        QVERIFY(peer.listen());
        SessionTimings timings = quick();
        timings.dataTimeoutMs = 300;
        Rig rig(timings);
        rig.session.addRemoteServer(loopback(peer.port()));
        rig.start();
        QTRY_COMPARE(rig.client.connects.load(), 1);
        // Nothing arrives: the session is timed out and connects again.
        QTRY_VERIFY(peer.sockets.size() >= 2);
        QVERIFY(rig.client.disconnects.load() >= 1);
    }

    void peerCloseNoticedAtOnce()
    {
        Peer peer;
        QVERIFY(peer.listen());
        SessionTimings timings = quick();
        timings.dataTimeoutMs = 600000;
        timings.keepAliveMs = 600000;
        timings.retryDelayMs = 600000;
        Rig rig(timings);
        rig.session.addRemoteServer(loopback(peer.port()));
        rig.start();
        QTRY_COMPARE(rig.client.connects.load(), 1);
        // The client can see its connect before the server's event loop has taken the socket.
        QTRY_VERIFY(peer.last());
        peer.last()->write("OK bye\r\n");
        peer.last()->disconnectFromHost();
        QTRY_COMPARE(rig.session.state(), RemoteSession::ConnectFailed);
        QCOMPARE(rig.client.lines(), QList<QByteArray>{"OK bye\r\n"});
        QVERIFY(rig.client.disconnects.load() >= 1);
    }

    void keepAliveCalls()
    {
        SessionTimings timings = quick();
        timings.keepAliveMs = 50;
        Rig rig(timings);
        rig.session.addRemoteServer(loopback(closedPort()));
        rig.start();
        // Called on schedule whatever the connection does.
        QTRY_VERIFY(rig.client.keepAlives.load() >= 3);
    }

    void largeSendArrivesWhole()
    {
        Peer peer;
        QVERIFY(peer.listen());
        Rig rig;
        rig.session.addRemoteServer(loopback(peer.port()));
        rig.start();
        QTRY_COMPARE(rig.client.connects.load(), 1);
        QByteArray big;
        for (int i = 0; big.size() < 8 * 1024 * 1024; ++i)
            big += "REQU\r\nEUR" + QByteArray::number(i) + " M\r\n.\r\n";
        rig.client.queue(big);
        QTRY_VERIFY_WITH_TIMEOUT(peer.received.value(peer.last()).size() >= big.size(), 20000);
        QCOMPARE(peer.received.value(peer.last()), big);
    }

    // One line longer than the client reads is skipped alone: the
    // connection is kept and the line after it is handed on.
    void overlongLineKeepsTheConnection()
    {
        Peer peer;
        QVERIFY(peer.listen());
        SessionTimings timings = quick();
        timings.retryDelayMs = 60000;
        Rig rig(timings);
        rig.session.addRemoteServer(loopback(peer.port()));
        rig.start();
        QTRY_COMPARE(rig.client.connects.load(), 1);
        QTRY_VERIFY(peer.last());
        peer.last()->write("OK\r\n" + QByteArray(200 * 1024, 'x') + "\r\nOK after\r\n");
        QTRY_COMPARE(rig.client.lines(), (QList<QByteArray>{"OK\r\n", "OK after\r\n"}));
        QCOMPARE(rig.session.state(), RemoteSession::Connected);
        QCOMPARE(rig.client.disconnects.load(), 0);
        QCOMPARE(peer.sockets.size(), 1);
    }

    // The bytes of an over-long line are dropped as they arrive, however
    // the reads cut it: what is held never grows far beyond the longest
    // line, and the lines around it are handed on whole. A line just within
    // the cap is kept; a compressed answer looked for right after the long
    // line is still found.
    void overlongLineSkippedAsItArrives_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("piece");
        QTest::addColumn<bool>("scanForStream");
        QTest::addColumn<QList<QByteArray>>("lines");
        const int cap = AbstractTransportClient::MaxLineLength;
        const QByteArray huge = QByteArray(1024 * 1024, 'x') + "\r\n";
        const QByteArray around = "OK a\r\n" + huge + "OK b\r\n";
        const QList<QByteArray> ab = {"OK a\r\n", "OK b\r\n"};
        QTest::newRow("1 MB line, socket reads") << around << 2048 << false << ab;
        QTest::newRow("1 MB line, reads longer than the cap") << around << cap + 5000 << false << ab;
        QTest::newRow("1 MB line, one read") << around << around.size() << false << ab;
        QTest::newRow("1 MB line, odd reads") << around << 1999 << false << ab;
        const QByteArray justOver = "OK a\r\n" + QByteArray(cap - 1, 'y') + "\r\nOK b\r\n";
        QTest::newRow("one byte over the cap, socket reads") << justOver << 2048 << false << ab;
        QTest::newRow("one byte over the cap, one read") << justOver << justOver.size() << false << ab;
        const QByteArray longest = QByteArray(cap - 2, 'z') + "\r\n";
        const QList<QByteArray> withLongest = {"OK a\r\n", longest, "OK b\r\n"};
        QTest::newRow("line as long as the cap is kept") << "OK a\r\n" + longest + "OK b\r\n"
                                                         << 2048 << false << withLongest;
        QTest::newRow("1 MB line while a compressed answer is looked for") << around << 2048 << true << ab;
        const QByteArray packed = bz2("EUR M D 00:00:00 27/05/2009 1 2 0.5 1.5 10\r\n.\r\n");
        QTest::newRow("compressed answer right after the long line")
            << "OK a\r\n" + huge + packed << 2048 << true
            << QList<QByteArray>{"OK a\r\n", "EUR M D 00:00:00 27/05/2009 1 2 0.5 1.5 10\r\n", ".\r\n"};
        // The header ends the long line: the whole answer arrives.
        const QList<QByteArray> answer = {"OK a\r\n", "EUR M D 00:00:00 27/05/2009 1 2 0.5 1.5 10\r\n", ".\r\n"};
        const QByteArray unended = "OK a\r\n" + QByteArray(1024 * 1024, 'x');
        QTest::newRow("compressed answer cutting a long line short, socket reads")
            << unended + packed << 2048 << true << answer;
        QTest::newRow("compressed answer cutting a long line short, header split")
            << unended + packed << int(unended.size()) + 1 << true << answer;
    }

    void overlongLineSkippedAsItArrives()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, piece);
        QFETCH(bool, scanForStream);
        QFETCH(QList<QByteArray>, lines);
        RemoteSession session(quick());
        LineClient client(session);
        client.onConnected();
        if (scanForStream)
            client.setCompressionMarker(AbstractTransportClient::ScanForStream);
        for (int offset = 0; offset < bytes.size(); offset += piece) {
            client.pushData(bytes.constData() + offset, qMin(piece, bytes.size() - offset));
            QVERIFY2(client.packet().size() <= AbstractTransportClient::MaxLineLength + piece,
                     QByteArray::number(client.packet().size()).constData());
        }
        QCOMPARE(client.lines(), lines);
        QCOMPARE(client.disconnects.load(), 0);
    }

    // A compressed answer that unpacks past the cap fails alone: what was
    // unpacked of it is dropped with it, and the lines after it, plain or
    // compressed, are read as ever on the same connection.
    void compressedAnswerPastTheCapFailsAlone_data()
    {
        QTest::addColumn<int>("split");
        QTest::newRow("one read") << 0;
        QTest::newRow("the header's start in the read before") << 8;
    }

    void compressedAnswerPastTheCapFailsAlone()
    {
        QFETCH(int, split);
        const QByteArray bomb = bz2(QByteArray(CZLibPacket::DefaultOutputCap + 1024 * 1024, '0'));
        QVERIFY(bomb.startsWith("BZh"));
        RemoteSession session(quick());
        LineClient client(session);
        client.onConnected();
        client.setCompressionMarker(AbstractTransportClient::ScanForStream);
        const QByteArray bytes = "OK a\r\n" + bomb;
        if (split > 0)
            client.pushData(bytes.constData(), split);
        client.pushData(bytes.constData() + split, bytes.size() - split);
        QVERIFY2(client.packet().size() <= AbstractTransportClient::MaxLineLength,
                 QByteArray::number(client.packet().size()).constData());
        client.pushData("OK b\r\n", 6);
        QCOMPARE(client.packet().size(), 0);
        client.setCompressionMarker(AbstractTransportClient::ScanForStream);
        const QByteArray packed = bz2("EUR M D 00:00:00 27/05/2009 1 2 0.5 1.5 10\r\n.\r\n");
        client.pushData(packed.constData(), packed.size());
        QCOMPARE(client.lines(), QList<QByteArray>({"OK a\r\n", "OK b\r\n",
                                                    "EUR M D 00:00:00 27/05/2009 1 2 0.5 1.5 10\r\n", ".\r\n"}));
        QCOMPARE(client.disconnects.load(), 0);
    }

    void compressedHistoryWithSplitHeader()
    {
        Peer peer;
        QVERIFY(peer.listen());
        Rig rig;
        rig.session.addRemoteServer(loopback(peer.port()));
        rig.start();
        QTRY_COMPARE(rig.client.connects.load(), 1);
        rig.client.setCompressionMarker(AbstractTransportClient::ScanForStream);
        const QByteArray packed = bz2("EUR M D 00:00:00 27/05/2009 1 2 0.5 1.5 10\r\n.\r\n");
        QVERIFY(packed.startsWith("BZh"));
        QTRY_VERIFY(peer.last());
        peer.last()->write("OK\r\nBZ");
        peer.last()->flush();
        QTRY_COMPARE(rig.client.lines().size(), 1);
        peer.last()->write(packed.mid(2));
        QTRY_COMPARE(rig.client.lines().size(), 3);
        QCOMPARE(rig.client.lines().at(1), QByteArray("EUR M D 00:00:00 27/05/2009 1 2 0.5 1.5 10\r\n"));
        QCOMPARE(rig.client.lines().at(2), QByteArray(".\r\n"));
    }

    // The silence the worker counts is one of complete lines: a compressed
    // answer that unpacks slower than the limit is delivering (its lines come
    // out together at its end) and keeps the connection; bytes that end no
    // line for as long are silence, however many come, and drop it.
    void silenceCountsLinesNotBytes_data()
    {
        QTest::addColumn<bool>("compressed");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("a compressed answer unpacking slowly") << true << false;
        QTest::newRow("as many bytes without a line end") << false << true;
    }

    void silenceCountsLinesNotBytes()
    {
        QFETCH(bool, compressed);
        QFETCH(bool, dropped);
        Peer peer;
        QVERIFY(peer.listen());
        SessionTimings timings = quick();
        timings.keepAliveMs = 500;
        timings.silentKeepAlives = 3;
        Rig rig(timings);
        rig.session.addRemoteServer(loopback(peer.port()));
        rig.start();
        QTRY_COMPARE(rig.client.connects.load(), 1);
        QTRY_VERIFY(peer.last());
        QByteArray plain;
        for (int i = 0; i < 4000; ++i)
            plain += QByteArray("EUR M D 00:00:00 27/05/2009 1.") + QByteArray::number(1000 + i) + " 2 0.5 1.5 10\r\n";
        plain += ".\r\n";
        const QByteArray body = bz2(plain);
        if (compressed) {
            rig.client.setCompressionMarker(AbstractTransportClient::ScanForStream);
            peer.last()->write("OK\r\n");
            QTRY_COMPARE(rig.client.lines().size(), 1);
        }
        // The answer in forty parts, one every 100 ms: well over the 1.5 s
        // limit in all; the bytes without a line end as fast, without end.
        const int parts = 40;
        const int step = (body.size() + parts - 1) / parts;
        int sent = 0;
        QTimer feed;
        connect(&feed, &QTimer::timeout, &peer, [&]() {
            if (!peer.last())
                return;
            if (!compressed)
                peer.last()->write(QByteArray(step, 'x'));
            else if (sent < parts)
                peer.last()->write(body.mid(sent * step, step));
            ++sent;
        });
        feed.start(100);
        if (dropped) {
            QTRY_VERIFY_WITH_TIMEOUT(rig.client.disconnects.load() >= 1, 20000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(rig.client.lines().size(), 1 + 4001, 20000);
            QCOMPARE(rig.client.lines().at(4001), QByteArray(".\r\n"));
            QCOMPARE(rig.client.disconnects.load(), 0);
            QCOMPARE(peer.sockets.size(), 1);
        }
        feed.stop();
    }

    void stopEndsTheThreadPromptly()
    {
        Rig rig;
        rig.worker.startWork();
        QTRY_VERIFY(rig.worker.isRunning());
        rig.worker.stopSignal();
        rig.worker.join();
        QVERIFY(!rig.worker.isRunning());
        // It can run again.
        rig.worker.startWork();
        QTRY_VERIFY(rig.worker.isRunning());
    }

    // A proxy applied again unchanged (every time the terminal goes online)
    // leaves the connection alone; a real change reconnects once, and the
    // worker does it, not the GUI thread.
    void proxyChangeOnConnectedSessionReconnects()
    {
        Peer proxy;
        QVERIFY(proxy.listen());
        proxy.onRead = [&](QTcpSocket* socket) {
            if (proxy.received[socket].contains("\r\n\r\n") && !socket->property("answered").toBool()) {
                socket->setProperty("answered", true);
                socket->write("HTTP/1.0 200 OK\r\n\r\n");
            }
        };
        Peer peer;
        QVERIFY(peer.listen());
        Rig rig;
        rig.session.addRemoteServer(loopback(peer.port()));
        rig.session.setProxy(loopback(proxy.port()), "user", "one");
        rig.start();
        QTRY_COMPARE(rig.client.connects.load(), 1);
        QTRY_COMPARE(rig.session.state(), RemoteSession::Connected);
        QCOMPARE(proxy.sockets.size(), 1);

        rig.client.setProxy(loopback(proxy.port()), "user", "one");
        rig.client.setProxy(loopback(proxy.port()), "user", "two");
        QTRY_COMPARE(rig.client.connects.load(), 2);
        QTRY_COMPARE(proxy.sockets.size(), 2);
        QCOMPARE(rig.session.state(), RemoteSession::Connected);

        // Off the proxy: straight to the server.
        rig.client.setNoProxy();
        QTRY_COMPARE(rig.client.connects.load(), 3);
        QTRY_COMPARE(peer.sockets.size(), 1);
        QCOMPARE(proxy.sockets.size(), 2);
        // Setting no proxy where none was set changes nothing.
        rig.client.setNoProxy();
        rig.client.setProxy(loopback(proxy.port()), "user", "two");
        QTRY_COMPARE(rig.client.connects.load(), 4);
        QTRY_COMPARE(proxy.sockets.size(), 3);
        QCOMPARE(peer.sockets.size(), 1);
        QCOMPARE(rig.client.guiDisconnects.load(), 0);
    }
};

QTEST_MAIN(TestSession)
#include "tst_session.moc"
