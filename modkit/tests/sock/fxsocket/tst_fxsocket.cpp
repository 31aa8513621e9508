// The first-generation client socket against scripted peers on loopback:
// connecting, line reading, reconnecting, the bounded receive buffer and the
// proxy tunnel; plus its address order, tunnel texts and buffer handling.
#include "modkit/testing/loopbackpeer.h"
#include "modkit/sock/fxsockbase.h"
#include "modkit/sock/proxysocket.h"

#include <QtTest>

#include <cstring>

class TestFxSocket : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;

private slots:
    void initTestCase() { env.setUp(); }
    void init() { fxSockTimings().maxReceiveBytes = 4 * 1024 * 1024; }

    void connectsSendsAndReadsLines();
    void reconnectsAfterPeerCloses();
    void dropsPeerThatNeverEndsALine();
    void tunnelThroughProxy_data();
    void tunnelThroughProxy();
    void refusedTunnelReconnects();
    void proxyAnswerStatus_data();
    void proxyAnswerStatus();
    void tunnelRequestText_data();
    void tunnelRequestText();
    void connectionOrderSpreadsGroups();
    void addressListAndWrap();
    void bufferOperations();
    void timerTableRules();
    void copyHelpers();
};

void TestFxSocket::connectsSendsAndReadsLines()
{
    LoopbackServer server;
    QVERIFY(server.listen());
    CFXSockBase sock;
    QSignalSpy connected(&sock, &CFXSockBase::sgConnectEvent);
    QStringList lines;
    connect(&sock, &CFXSockBase::sgReadEvent, this, [&] {
        for (QString line = sock.readLine(); !line.isEmpty(); line = sock.readLine())
            lines << line;
    });
    QCOMPARE(sock.setNewParam(server.port(), "", "", "127.0.0.1", true), 1);
    sock.enableSocketNow();
    QVERIFY(connected.wait(5000));
    QCOMPARE(sock.connectionState(), int(CFXSockBase::StateConnected));
    QTRY_COMPARE(server.count(), 1);

    QCOMPARE(sock.sendBufInSocket("USER x\r\n", 8), 0);
    QByteArray seen;
    QTRY_VERIFY((seen += server.last()->readAll()).contains("USER x\r\n"));

    // A line split over two writes is handed out whole; the CR stays.
    server.last()->write("abc\r\nde");
    server.last()->flush();
    QTRY_COMPARE(lines, QStringList{"abc\r"});
    QCOMPARE(sock.receiveLength(), 2);
    server.last()->write("f\n");
    QTRY_COMPARE(lines, (QStringList{"abc\r", "def"}));
    QCOMPARE(sock.receiveLength(), 0);

    char text[100];
    QCOMPARE(QByteArray(sock.getStateToStr(text, sizeof text)),
             QByteArray("Con - Yes, Ip - 127.0.0.1, Port - ") + QByteArray::number(server.port()));
}

void TestFxSocket::reconnectsAfterPeerCloses()
{
    LoopbackServer server;
    QVERIFY(server.listen());
    CFXSockBase sock;
    QSignalSpy connected(&sock, &CFXSockBase::sgConnectEvent);
    QSignalSpy disconnected(&sock, &CFXSockBase::sgDisconnectEvent);
    sock.setNewParam(server.port(), "", "", "127.0.0.1", true);
    sock.enableSocketNow();
    QVERIFY(connected.wait(5000));
    QTRY_COMPARE(server.count(), 1);

    server.last()->close();
    QTRY_VERIFY(disconnected.count() >= 1);
    QVERIFY(sock.isWrapped());
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 2, 5000);
    QTRY_COMPARE(server.count(), 2);
    QVERIFY(sock.isConnected());

    // Disabling ends it for good: one disconnection, no further attempt.
    const int before = disconnected.count();
    sock.disableSocket();
    QCOMPARE(disconnected.count(), before + 1);
    QCOMPARE(sock.connectionState(), int(CFXSockBase::StateOff));
    QCOMPARE(sock.timerTable().count(), 0);
    QTRY_COMPARE(server.peer(1)->state(), QAbstractSocket::UnconnectedState);
}

void TestFxSocket::dropsPeerThatNeverEndsALine()
{
    fxSockTimings().maxReceiveBytes = 1024;
    LoopbackServer server;
    QVERIFY(server.listen());
    CFXSockBase sock;
    QSignalSpy connected(&sock, &CFXSockBase::sgConnectEvent);
    QSignalSpy errors(&sock, &CFXSockBase::sgErrorEvent);
    sock.setNewParam(server.port(), "", "", "127.0.0.1", true);
    sock.enableSocketNow();
    QVERIFY(connected.wait(5000));
    QTRY_COMPARE(server.count(), 1);

    // Lines within the bound are fine even when they come together.
    server.last()->write(QByteArray(600, 'a') + "\n");
    QTRY_COMPARE(sock.receiveLength(), 601);
    QCOMPARE(sock.readLine().size(), 600);
    QCOMPARE(errors.count(), 0);

    server.last()->write(QByteArray(3000, 'x'));
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toInt(), 0);
    QCOMPARE(sock.receiveLength(), 0);
    QTRY_COMPARE(server.peer(0)->state(), QAbstractSocket::UnconnectedState);
    // The normal reconnect follows.
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 2, 5000);
    QTRY_COMPARE(server.count(), 2);
}

void TestFxSocket::tunnelThroughProxy_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("one read, protocol bytes after the header")
        << QList<QByteArray>{"HTTP/1.0 200 Connection established\r\nProxy-agent: t\r\n\r\nWELCOME 0.6\r\n"}
        << QStringList{"WELCOME 0.6\r"};
    QTest::newRow("header split over several reads")
        << QList<QByteArray>{"HTTP/1.1 2", "00 OK\r\nVia: x\r", "\n\r\nOK\r\nREADY\r\n"}
        << QStringList{"OK\r", "READY\r"};
    QTest::newRow("header alone") << QList<QByteArray>{"HTTP/1.0 200 OK\r\n\r\n"} << QStringList{};
}

void TestFxSocket::tunnelThroughProxy()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, lines);
    LoopbackServer proxy;
    QVERIFY(proxy.listen());
    CFXSockBase sock;
    QSignalSpy proxyConnected(&sock, &CFXSockBase::sgProxyConnect);
    QSignalSpy connected(&sock, &CFXSockBase::sgConnectEvent);
    QSignalSpy errors(&sock, &CFXSockBase::sgErrorEvent);
    QStringList got;
    connect(&sock, &CFXSockBase::sgReadEvent, this, [&] {
        for (QString line = sock.readLine(); !line.isEmpty(); line = sock.readLine())
            got << line;
    });
    sock.setNewParam(5000, "", "", "10.9.8.7", false);
    sock.SetDataProxy("127.0.0.1", proxy.port(), "trader", "s3cret");
    QCOMPARE(sock.proxyMode(), 1);
    QCOMPARE(sock.GetDestionPort(), int(proxy.port()));
    sock.enableSocketNow();
    QVERIFY(proxyConnected.wait(5000));
    QTRY_COMPARE(proxy.count(), 1);
    QByteArray request;
    QTRY_VERIFY((request += proxy.last()->readAll()).endsWith("\r\n\r\n"));
    QCOMPARE(request,
             QByteArray("CONNECT 10.9.8.7:5000 HTTP/1.0\r\nProxy-Authorization: Basic ") +
                 QByteArray("trader:s3cret").toBase64() + "\r\n\r\n");

    int written = 0;
    for (int i = 0; i < pieces.size(); ++i) {
        QCOMPARE(connected.count(), 0);
        proxy.last()->write(pieces.at(i));
        written += pieces.at(i).size();
        if (i + 1 < pieces.size())
            QTRY_COMPARE(sock.receiveLength(), written); // the client has read this piece on its own
    }
    QTRY_COMPARE(connected.count(), 1);
    QVERIFY(sock.isConnected());
    QTRY_COMPARE(got, lines);
    QCOMPARE(errors.count(), 0);
}

void TestFxSocket::refusedTunnelReconnects()
{
    LoopbackServer proxy;
    QVERIFY(proxy.listen());
    CFXSockBase sock;
    QSignalSpy connected(&sock, &CFXSockBase::sgConnectEvent);
    QSignalSpy errors(&sock, &CFXSockBase::sgErrorEvent);
    QSignalSpy reads(&sock, &CFXSockBase::sgReadEvent);
    sock.setNewParam(5000, "", "", "10.9.8.7", false);
    sock.SetDataProxy("127.0.0.1", proxy.port(), "trader", "");
    sock.enableSocketNow();
    QTRY_COMPARE(proxy.count(), 1);
    QByteArray request;
    QTRY_VERIFY((request += proxy.last()->readAll()).endsWith("\r\n\r\n"));
    QCOMPARE(request, QByteArray("CONNECT 10.9.8.7:5000 HTTP/1.0\r\n\r\n"));

    proxy.last()->write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n");
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toInt(), 0);
    QCOMPARE(connected.count(), 0);
    QCOMPARE(reads.count(), 0);
    QCOMPARE(sock.receiveLength(), 0);
    QTRY_COMPARE(proxy.peer(0)->state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE_WITH_TIMEOUT(proxy.count(), 2, 5000);
}

void TestFxSocket::proxyAnswerStatus_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("result");
    QTest::newRow("200 established") << QByteArray("HTTP/1.0 200 Connection established") << 0;
    QTest::newRow("200 OK") << QByteArray("HTTP/1.0 200 OK") << 0;
    QTest::newRow("two blanks") << QByteArray("HTTP/1.0  200") << 0;
    QTest::newRow("status line end") << QByteArray("HTTP/1.0 200\r\n") << 0;
    QTest::newRow("407") << QByteArray("HTTP/1.1 407 Proxy Authentication Required") << 1;
    QTest::newRow("single word") << QByteArray("200") << 1;
    QTest::newRow("2000") << QByteArray("HTTP/1.0 2000") << 1;
    QTest::newRow("empty") << QByteArray() << 1;
}

void TestFxSocket::proxyAnswerStatus()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, result);
    QCOMPARE(CProxySocket::GetAnswerServer(answer.constData(), answer.size()), result);
}

void TestFxSocket::tunnelRequestText_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no login") << QString() << QString() << "CONNECT 10.1.2.3:5000 HTTP/1.0\r\n\r\n";
    QTest::newRow("empty password") << "u" << QString() << "CONNECT 10.1.2.3:5000 HTTP/1.0\r\n\r\n";
    QTest::newRow("empty user") << QString() << "p"
                                << "CONNECT 10.1.2.3:5000 HTTP/1.0\r\n\r\n";
    QTest::newRow("login")
        << "Aladdin"
        << "open sesame"
        << "CONNECT 10.1.2.3:5000 HTTP/1.0\r\nProxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n\r\n";
    // Cyrillic credentials travel in CP1251: "\u0439" is byte 0xE9.
    QTest::newRow("cp1251") << QString::fromUtf8("\xd0\xb9") << "x"
                            << "CONNECT 10.1.2.3:5000 HTTP/1.0\r\nProxy-Authorization: Basic " +
            QString::fromLatin1(QByteArray("\xe9:x").toBase64()) + "\r\n\r\n";
}

void TestFxSocket::tunnelRequestText()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    CProxySocket tunnel("proxy", 3128, user, password);
    QVERIFY(tunnel.isProxy());
    QString request;
    QCOMPARE(tunnel.CreateConnectStr(request, "10.1.2.3", 5000), expected);
}

void TestFxSocket::connectionOrderSpreadsGroups()
{
    // Two groups of two: in any shuffle and rotation the groups alternate.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        CFXSockBase sock;
        sock.setRandomSeed(seed);
        QList<QHostAddress> source{QHostAddress("10.0.0.1"), QHostAddress("10.0.0.2"), QHostAddress("10.0.1.1"),
                                   QHostAddress("10.0.1.2")};
        QList<QHostAddress> order;
        sock.createRandomPath(source, order);
        QCOMPARE(order.size(), 4);
        QVERIFY(source.isEmpty());
        QSet<QString> all;
        for (int i = 0; i < 4; ++i) {
            all << order.at(i).toString();
            const bool a = order.at(i).toString().startsWith("10.0.0.");
            const bool b = order.at((i + 1) % 4).toString().startsWith("10.0.0.");
            QVERIFY2(a != b, qPrintable(QString("seed %1").arg(seed)));
        }
        QCOMPARE(all.size(), 4);
    }
    // Same seed, same order.
    CFXSockBase x, y;
    x.setRandomSeed(7);
    y.setRandomSeed(7);
    QList<QHostAddress> sx{QHostAddress("1.1.1.1"), QHostAddress("1.1.1.2"), QHostAddress("1.1.1.3")}, sy = sx, ox, oy;
    x.createRandomPath(sx, ox);
    y.createRandomPath(sy, oy);
    QCOMPARE(ox, oy);
}

void TestFxSocket::addressListAndWrap()
{
    CFXSockBase sock;
    QCOMPARE(sock.setNewParam(1, "", "", "10.1.2.3", true), 1);
    char text[100];
    QVERIFY(sock.fillDnsStruct(text, sizeof text));
    QCOMPARE(QByteArray(text), QByteArray("10.1.2.3"));
    QVERIFY(sock.isWrapped());
    QCOMPARE(sock.setNewParam(1, "", "", "", true), 0);
    QVERIFY(!sock.fillDnsStruct(text, sizeof text));

    QSignalSpy dnsErrors(&sock, &CFXSockBase::sgDnsError);
    QCOMPARE(sock.openSocket(), 1);
    QCOMPARE(dnsErrors.count(), 1);
    std::vector<QString> ips;
    sock.GetIpList(ips);
    QVERIFY(ips.empty());
}

void TestFxSocket::bufferOperations()
{
    CFXSockBase sock;
    QCOMPARE(sock.relocBuffer(0), -1); // empty buffer
    QCOMPARE(sock.moveForvardBufer(5), 0);
    memcpy(sock.receiveBuffer(), "abc\r\n", 5);
    QCOMPARE(sock.relocBuffer(-1), -1);
    QCOMPARE(sock.receiveLength(), 5);
    QCOMPARE(sock.readLine(), QString("abc\r"));
    QCOMPARE(sock.receiveLength(), 0);
    QVERIFY(sock.receiveBuffer() == nullptr);

    sock.moveForvardBufer(3);
    memcpy(sock.receiveBuffer(), "abc", 3);
    QCOMPARE(sock.readLine(), QString());
    QCOMPARE(sock.receiveLength(), 3);
    char* copy = nullptr;
    int length = 0;
    QCOMPARE(sock.GetTextInfoFromBuffer(&copy, length), 0);
    QCOMPARE(length, 3);
    QCOMPARE(QByteArray(copy), QByteArray("abc"));
    free(copy);
    QCOMPARE(sock.relocBuffer(10), 0);
    QCOMPARE(sock.receiveLength(), 0);
    QCOMPARE(sock.GetTextInfoFromBuffer(&copy, length), 0);
    QVERIFY(copy == nullptr);
    QCOMPARE(length, 0);
}

void TestFxSocket::timerTableRules()
{
    QObject owner;
    eventIdSocket table(&owner);
    table.AddTimer(-1, 34, 3000);
    table.AddTimer(-1, 34, 1000);
    QCOMPARE(table.count(), 1);
    QCOMPARE(table.entry(0).m_interval, 3000);
    QVERIFY(table.entry(0).m_timerId != -1);
    for (int i = 0; i < 200; ++i)
        table.AddTimer(-1, 100 + i, 60000);
    QCOMPARE(table.count(), 99);
    table.RemoveEvent(34);
    QCOMPARE(table.count(), 98);
    QVERIFY(!table.HasEvent(34));
    table.StopAll();
    QCOMPARE(table.count(), 0);

    // A custom event of its own type adds the 2-second entry.
    CFXSockBase sock;
    QCoreApplication::sendEvent(&sock, new QEvent(QEvent::Type(CFXSockBase::CustomEventType)));
    QVERIFY(sock.timerTable().HasEvent(CFXSockBase::EventCustom));
}

void TestFxSocket::copyHelpers()
{
    char target[10];
    QCOMPARE(SBcopyStrToBuf("abcde", 5, target, 5), 1);
    QCOMPARE(QByteArray(target), QByteArray("abcd"));
    QCOMPARE(SBcopyStrToBuf("abcde", 5, target, 10), 0);
    QCOMPARE(QByteArray(target), QByteArray("abcde"));
    QCOMPARE(QByteArray(SBcopyFromQStr("abcdefghijkl", target, sizeof target)), QByteArray("abcdefghi"));
    int len = -1;
    QCOMPARE(getLenOneString("ab\ncd", 5, &len, '\n'), 0);
    QCOMPARE(len, 3);
    QCOMPARE(getLenOneString("abcd", 4, &len, '\n'), 1);
    QCOMPARE(len, 0);
    std::mt19937 g(3);
    for (int i = 0; i < 100; ++i) {
        const int r = getRandomNumber(g, 4, 2);
        QVERIFY(r >= 1 && r <= 4 && r != 2);
    }
}

QTEST_MAIN(TestFxSocket)
#include "tst_fxsocket.moc"
