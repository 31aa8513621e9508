// The two-session socket on loopback: moving to the reserve server when the
// primary refuses, returning to the primary after the (shortened) interval,
// restarting after a loss, and its small queries.
#include "modkit/clock/deadlineclock.h"
#include "modkit/testing/loopbackpeer.h"
#include "modkit/sock/doublesocket.h"
#include "modkit/sock/fxsockbase.h"

#include <QtTest>

class TestDoubleSocket : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;

private slots:
    void initTestCase() { env.setUp(); }
    void init()
    {
        fxSockTimings().switchBackMs = 900000;
        fxSockTimings().switchBackRetryMs = 10000;
    }

    void switchesToSecondAndBack();
    void restartsAfterPeerClose();
    void firstSessionRunsNoTimer();
    void enableWithoutAndWithForce();
    void parametersAndTexts();
    void idleConnectionIsDropped_data();
    void idleConnectionIsDropped();
    void switchBackWaitsWhileTheOwnerIsBusy();
    void noSwitchBackToTheSameServer_data();
    void noSwitchBackToTheSameServer();
};

void TestDoubleSocket::switchesToSecondAndBack()
{
    fxSockTimings().switchBackMs = 300;
    RefusedPort refused;
    const quint16 firstPort = refused.port();
    LoopbackServer second;
    QVERIFY(second.listen());
    CDoubleSocket wrapper(new CFXSockBase);
    QSignalSpy connects(&wrapper, &CDoubleSocket::OnConnect);
    QSignalSpy disconnects(&wrapper, &CDoubleSocket::OnDisconnect);
    QSignalSpy errors(&wrapper, &CDoubleSocket::OnError);
    wrapper.SetNewParam(0, firstPort, "127.0.0.1");
    wrapper.SetNewParam(1, second.port(), "127.0.0.1");
    wrapper.enableSocket(0, true, false);
    QCOMPARE(wrapper.state(), int(CDoubleSocket::StateEnabled));

    // The primary refuses: one address only, so the reserve is next.
    QVERIFY(connects.wait(5000));
    QVERIFY(errors.count() >= 1);
    QVERIFY(disconnects.count() >= 1);
    QCOMPARE(wrapper.getTypeSession(), 1);
    QCOMPARE(wrapper.state(), int(CDoubleSocket::StateConnected));
    QTRY_COMPARE(second.count(), 1);
    QVERIFY(wrapper.timerTable().HasEvent(CDoubleSocket::EventSwitchBack));

    // The primary comes back; the wrapper returns to it after the interval.
    LoopbackServer first;
    refused.release();
    QVERIFY(first.listen(firstPort));
    const int disconnectsBefore = disconnects.count();
    QTRY_VERIFY_WITH_TIMEOUT(first.count() >= 1, 10000);
    QTRY_COMPARE(wrapper.getTypeSession(), 0);
    QTRY_COMPARE(wrapper.state(), int(CDoubleSocket::StateConnected));
    QVERIFY(disconnects.count() > disconnectsBefore);
    QTRY_COMPARE(second.peer(0)->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(wrapper.timerTable().count(), 0);

    wrapper.disableSocket();
    QCOMPARE(wrapper.state(), int(CDoubleSocket::StateOff));
    QVERIFY(!wrapper.isConnecting());
}

void TestDoubleSocket::restartsAfterPeerClose()
{
    LoopbackServer server;
    QVERIFY(server.listen());
    CDoubleSocket wrapper(new CFXSockBase);
    QSignalSpy connects(&wrapper, &CDoubleSocket::OnConnect);
    QSignalSpy disconnects(&wrapper, &CDoubleSocket::OnDisconnect);
    QSignalSpy reads(&wrapper, &CDoubleSocket::OnReadData);
    // Both sessions on the same server: the switches still happen.
    wrapper.SetNewParam(0, server.port(), "127.0.0.1");
    wrapper.SetNewParam(1, server.port(), "127.0.0.1");
    wrapper.enableSocket(0, true, false);
    QVERIFY(connects.wait(5000));
    QTRY_COMPARE(server.count(), 1);

    server.last()->write("HELLO\r\n");
    QVERIFY(reads.wait(5000));
    QCOMPARE(wrapper.getLenBufferData(), 7);
    QCOMPARE(QByteArray(wrapper.getBufferData(), 7), QByteArray("HELLO\r\n"));
    QCOMPARE(wrapper.sendBufInSocket("X\n", 2), 0);

    server.last()->close();
    QTRY_VERIFY(disconnects.count() >= 1);
    QCOMPARE(wrapper.getTypeSession(), 1); // the single address was used up
    QTRY_COMPARE_WITH_TIMEOUT(connects.count(), 2, 5000);
    QTRY_COMPARE(server.count(), 2);
    QCOMPARE(wrapper.getLenBufferData(), 0);
}

void TestDoubleSocket::firstSessionRunsNoTimer()
{
    LoopbackServer server;
    QVERIFY(server.listen());
    CDoubleSocket wrapper(new CFXSockBase);
    QSignalSpy connects(&wrapper, &CDoubleSocket::OnConnect);
    wrapper.SetNewParam(0, server.port(), "127.0.0.1");
    wrapper.enableSocket(0, true, false);
    QVERIFY(connects.wait(5000));
    QCOMPARE(wrapper.getTypeSession(), 0);
    QCOMPARE(wrapper.timerTable().count(), 0);
}

void TestDoubleSocket::enableWithoutAndWithForce()
{
    LoopbackServer server;
    QVERIFY(server.listen());
    CDoubleSocket wrapper(new CFXSockBase);
    QSignalSpy connects(&wrapper, &CDoubleSocket::OnConnect);
    wrapper.SetNewParam(0, server.port(), "127.0.0.1");
    wrapper.enableSocket(0, true, false);
    QVERIFY(connects.wait(5000));
    QTRY_COMPARE(server.count(), 1);

    wrapper.enableSocket(0, false, false);
    QCOMPARE(wrapper.state(), int(CDoubleSocket::StateConnected));
    QVERIFY(wrapper.isConnecting());

    // Forced: the connection is restarted on the given session.
    wrapper.enableSocket(0, false, true);
    QCOMPARE(wrapper.state(), int(CDoubleSocket::StateEnabled));
    QTRY_COMPARE(server.peer(0)->state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE_WITH_TIMEOUT(connects.count(), 2, 5000);
    QTRY_COMPARE(server.count(), 2);
}

void TestDoubleSocket::parametersAndTexts()
{
    CDoubleSocket wrapper(new CFXSockBase);
    wrapper.SetNewParam(0, 1000, "first.example");
    wrapper.SetNewParam(1, 2000, "second.example");
    wrapper.SetNewParam(2, 3000, "ignored");
    QString host;
    int port = 0;
    QCOMPARE(wrapper.GetParamSocket(0, host, port), 1000);
    QCOMPARE(host, QString("first.example"));
    QCOMPARE(wrapper.GetParamSocket(1, host, port), 2000);
    QCOMPARE(host, QString("second.example"));
    QCOMPARE(wrapper.GetParamSocket(2, host, port), 2000);

    char text[200];
    QCOMPARE(QByteArray(wrapper.getStateToStr(text, sizeof text)), QByteArray("Disconnect"));
    QVERIFY(wrapper.getStateToStr(nullptr, 0) == nullptr);
    QVERIFY(wrapper.getCurrentSocket() == nullptr);
    QVERIFY(wrapper.getBufferData() == nullptr);

    LoopbackServer server;
    QVERIFY(server.listen());
    QSignalSpy connects(&wrapper, &CDoubleSocket::OnConnect);
    wrapper.SetNewParam(0, server.port(), "127.0.0.1");
    wrapper.enableSocket(0, true, false);
    QVERIFY(connects.wait(5000));
    QCOMPARE(QByteArray(wrapper.getStateToStr(text, sizeof text)),
             "Connect, Con - Yes, Ip - 127.0.0.1, Port - " + QByteArray::number(server.port()));
    QString ip;
    QCOMPARE(wrapper.GetCurrentIpAdress(ip), QString("127.0.0.1"));
    QVERIFY(wrapper.getCurrentSocket() != nullptr);
}

// The idle time is a length of time: a wall clock set back while the server
// is silent does not keep the connection open longer.
void TestDoubleSocket::idleConnectionIsDropped_data()
{
    QTest::addColumn<int>("wallStep");
    QTest::newRow("silent server") << 0;
    QTest::newRow("silent server, wall clock set back an hour") << -3600;
}

void TestDoubleSocket::idleConnectionIsDropped()
{
    QFETCH(int, wallStep);
    const int idleCheck = fxSockTimings().idleCheckMs;
    fxSockTimings().idleCheckMs = 200;
    struct Restore
    {
        int idleCheck;
        ~Restore()
        {
            fxSockTimings().idleCheckMs = idleCheck;
            fx_common::clockSkews().wallStep = 0;
        }
    } restore{idleCheck};
    fxSockTimings().doubleIdleSeconds = 1;
    LoopbackServer server;
    QVERIFY(server.listen());
    CDoubleSocket wrapper(new CFXSockBase);
    fxSockTimings().doubleIdleSeconds = 180;
    QSignalSpy connects(&wrapper, &CDoubleSocket::OnConnect);
    QSignalSpy disconnects(&wrapper, &CDoubleSocket::OnDisconnect);
    wrapper.SetNewParam(0, server.port(), "127.0.0.1");
    wrapper.SetNewParam(1, server.port(), "127.0.0.1");
    wrapper.enableSocket(0, true, false);
    QVERIFY(connects.wait(5000));
    fx_common::clockSkews().wallStep = wallStep;
    // A silent server is dropped after the idle time and connected again.
    QTRY_VERIFY_WITH_TIMEOUT(disconnects.count() >= 1, 10000);
    QTRY_COMPARE(server.peer(0)->state(), QAbstractSocket::UnconnectedState);
    QTRY_VERIFY_WITH_TIMEOUT(connects.count() >= 2, 10000);
}

// On the reserve with the primary back: while the owner says a request is
// out, the connection it travels on stays; once free, the return happens.
void TestDoubleSocket::switchBackWaitsWhileTheOwnerIsBusy()
{
    fxSockTimings().switchBackMs = 200;
    fxSockTimings().switchBackRetryMs = 50;
    RefusedPort refused;
    const quint16 firstPort = refused.port();
    LoopbackServer second;
    QVERIFY(second.listen());
    CDoubleSocket wrapper(new CFXSockBase);
    bool busy = true;
    int asked = 0;
    wrapper.SetSwitchBackBusy([&] {
        ++asked;
        return busy;
    });
    QSignalSpy connects(&wrapper, &CDoubleSocket::OnConnect);
    wrapper.SetNewParam(0, firstPort, "127.0.0.1");
    wrapper.SetNewParam(1, second.port(), "127.0.0.1");
    wrapper.enableSocket(0, true, false);
    QVERIFY(connects.wait(5000));
    QCOMPARE(wrapper.getTypeSession(), 1);
    QTRY_COMPARE(second.count(), 1);

    LoopbackServer first;
    refused.release();
    QVERIFY(first.listen(firstPort));
    QSignalSpy disconnects(&wrapper, &CDoubleSocket::OnDisconnect);
    // Asked again and again while busy, and nothing dropped.
    QTRY_VERIFY_WITH_TIMEOUT(asked >= 4, 10000);
    QCOMPARE(wrapper.getTypeSession(), 1);
    QCOMPARE(wrapper.state(), int(CDoubleSocket::StateConnected));
    QCOMPARE(disconnects.count(), 0);
    QCOMPARE(first.count(), 0);
    QCOMPARE(second.peer(0)->state(), QAbstractSocket::ConnectedState);

    busy = false;
    QTRY_VERIFY_WITH_TIMEOUT(first.count() >= 1, 10000);
    QTRY_COMPARE(wrapper.getTypeSession(), 0);
    QTRY_COMPARE(wrapper.state(), int(CDoubleSocket::StateConnected));
    QCOMPARE(wrapper.timerTable().count(), 0);
}

// Both entries name one server: connected through the second, there is
// nothing to return to, and the connection is never dropped for it.
void TestDoubleSocket::noSwitchBackToTheSameServer_data()
{
    QTest::addColumn<QString>("firstHost");
    QTest::addColumn<QString>("secondHost");
    QTest::addColumn<bool>("samePort");
    QTest::addColumn<bool>("switches");
    QTest::newRow("same address and port") << "127.0.0.1" << "127.0.0.1" << true << false;
    QTest::newRow("another address") << "127.0.0.2" << "127.0.0.1" << true << true;
    QTest::newRow("another port") << "127.0.0.1" << "127.0.0.1" << false << true;
}
void TestDoubleSocket::noSwitchBackToTheSameServer()
{
    QFETCH(QString, firstHost);
    QFETCH(QString, secondHost);
    QFETCH(bool, samePort);
    QFETCH(bool, switches);
    LoopbackServer server;
    QVERIFY(server.listen());
    RefusedPort other;
    CDoubleSocket wrapper(new CFXSockBase);
    QSignalSpy connects(&wrapper, &CDoubleSocket::OnConnect);
    wrapper.SetNewParam(0, samePort ? server.port() : other.port(), firstHost.toLatin1().constData());
    wrapper.SetNewParam(1, server.port(), secondHost.toLatin1().constData());
    wrapper.enableSocket(1, true, false);
    QVERIFY(connects.wait(5000));
    QCOMPARE(wrapper.getTypeSession(), 1);
    QCOMPARE(wrapper.sameSessions(), !switches);
    QCOMPARE(wrapper.timerTable().HasEvent(CDoubleSocket::EventSwitchBack), switches);
}

QTEST_MAIN(TestDoubleSocket)
#include "tst_doublesocket.moc"
