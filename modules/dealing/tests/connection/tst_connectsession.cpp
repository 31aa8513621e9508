// The connection pair against the scripted dealer: logins on both ports,
// packets posted to the session in order, split reads, a framing error on
// one connection, the keep-alive, the waiting packet and the proxy.
#include "modkit/sock/fxsockbase.h"
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/connection/connectsession.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/protocol/bodies.h"
#include "modules/dealing/servers.h"
#include "modules/dealing/tests/common/fakedealer.h"
#include "modules/dealing/tests/common/scripts.h"
#include "modules/dealing/tests/common/recordingsession.h"

#include <QEventLoop>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace dealingtest;

namespace {
// The first and the second address of each role are the same, so whichever of the two the pair
// tries, it lands on this dealer. The ports are read once here, and init() has the dealer
// listening before a test calls makePair().
AddressServer addressOf(const CFakeDealer& dealer)
{
    AddressServer a;
    std::strcpy(a.dataHost, "127.0.0.1");
    std::strcpy(a.dataHost2, "127.0.0.1");
    std::strcpy(a.dealerHost, "127.0.0.1");
    std::strcpy(a.dealerHost2, "127.0.0.1");
    a.dataPort = a.dataPort2 = dealer.Port(RoleData);
    a.dealerPort = a.dealerPort2 = dealer.Port(RoleDealer);
    return a;
}

QList<int> typesOf(const QList<Frame>& frames)
{
    QList<int> out;
    for (const Frame& f : frames)
        out << f.type;
    return out;
}

// Both connections write into one list, and how their frames interleave depends on timing.
// Filtering by connection leaves the order within one connection, which is the only order the
// tests can demand.
QList<int> receivedTypes(const CRecordingSession& s, int connection)
{
    QList<int> out;
    for (const Received& r : s.received)
        if (r.connection == connection)
            out << r.type;
    return out;
}
} // namespace

// Each test, and each row of a table test, gets its own host, dealer and session from init(), and
// builds the pair itself so that it can change the timings before. Work on the sockets runs in the
// event loop, so a test acts first and then waits with QTRY_ macros until the dealer's or the
// session's record has the expected size.
class TestConnectSession : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    // The four objects are declared in the order they depend on each other, so plain destruction
    // goes in the same order as cleanup(): pair, session, dealer, host.
    std::unique_ptr<CRecordingHost> host;
    std::unique_ptr<CFakeDealer> dealer;
    std::unique_ptr<CRecordingSession> session;
    std::unique_ptr<CConnectSession> pair;

    // A session before its login: the dealer's login waits in its slot, the
    // data login is built on connect (connect mode 0).
    void startLogin()
    {
        // State and mode are set before tryConnect(), since the login is chosen at the moment a
        // connection comes up.
        session->state = 0;
        pair->setConnectMode(0);
        CBodyLogin body(session->login.constData(), session->password.constData(), 2);
        // There is no dealer connection yet, so the packet is kept and leaves when the port
        // connects. It is kept after that too: checkByteErrorReopensThatConnectionOnly() sees the
        // same 164 again on the second connection.
        pair->outPacketDealer(CIdsPacket(164, body.data(), body.wireLength()));
        pair->tryConnect();
    }

    void makePair()
    {
        pair = std::make_unique<CConnectSession>(session.get());
        // The pair holds a raw pointer to the session and the session one back to the pair, so
        // neither may be used once the other is gone.
        session->pair = pair.get();
        // The address has to be known before the first tryConnect(), tryDataConnect() or
        // tryDealerConnect().
        pair->SetAddress(addressOf(*dealer));
    }

private slots:
    void initTestCase() { env.setUp(); }

    void init()
    {
        // With a minute between keep-alives no 28 frame gets among the frames that the other tests
        // count. It is set again before every test because keepAlive() lowers it to 50.
        dealingTimings().keepAliveMs = 60000;
        host = std::make_unique<CRecordingHost>();
        dealer = std::make_unique<CFakeDealer>();
        // When init() fails, Qt Test skips the test function, so no test runs against a dealer
        // that does not listen.
        QVERIFY(dealer->Listen());
        session = std::make_unique<CRecordingSession>();
    }
    // Qt Test calls this after failed tests as well. The pair goes first because it points to the
    // session, and the dealer outlives both so that the sockets close against a living peer.
    void cleanup()
    {
        pair.reset();
        session.reset();
        dealer.reset();
        host.reset();
    }

    void loginOnBothPortsWithOneBody()
    {
        makePair();
        startLogin();
        // Two frames in total, and the checks below find one on each port, so neither connection
        // logged in twice.
        QTRY_COMPARE_WITH_TIMEOUT(dealer->Frames().size(), 2, 10000);
        const QList<Frame> data = dealer->FramesOf(RoleData);
        const QList<Frame> dealerFrames = dealer->FramesOf(RoleDealer);
        // The test posted only the 164. The 141 is made by the pair when the data port connects,
        // and it must carry the same body.
        QCOMPARE(typesOf(data), QList<int>{141});
        QCOMPARE(typesOf(dealerFrames), QList<int>{164});
        QCOMPARE(data[0].body, dealerFrames[0].body);
        // Two bytes come ahead of the six characters of login, space and password: 4 + 1 + 1, so 8
        // in all.
        QCOMPARE(data[0].body.size(), 2 + 6); // "demo x"
        QVERIFY(host->statusTexts.contains(QStringLiteral("Data server: 127.0.0.1")));
        QVERIFY(host->statusTexts.contains(QStringLiteral("Dealer server: 127.0.0.1")));
        QVERIFY(host->statusTexts.contains(QStringLiteral(" ")));
    }

    void everyFrameReachesTheSessionInOrder()
    {
        makePair();
        // The answers are chosen before the login starts, since the dealer sends them as soon as
        // the login frames arrive.
        dealer->UseGameModeLogin();
        startLogin();
        // The 17 frames are the 10 of the data connection and the 7 of the dealer connection
        // listed below.
        QTRY_COMPARE_WITH_TIMEOUT(session->received.size(), 17, 10000);
        QCOMPARE(receivedTypes(*session, tcData), (QList<int>{192, 172, 206, 172, 213, 90, 209, 208, 212, 207}));
        QCOMPARE(receivedTypes(*session, tcDealer), (QList<int>{192, 172, 206, 172, 185, 208, 207}));
    }

    void splitReads()
    {
        makePair();
        startLogin();
        QTRY_VERIFY_WITH_TIMEOUT(dealer->IsConnected(RoleData) && dealer->Frames().size() == 2, 10000);
        // A frame with a body of 50 bytes is cut after its first 20 bytes, so the cut falls inside
        // the frame and its end is missing from the first read.
        const QByteArray third = FrameBytes(90, QByteArray(50, 'i'));
        // One write carries two whole frames, the second with an empty body, and the start of a
        // third.
        dealer->SendRaw(RoleData, FrameBytes(172, "1234567890") + FrameBytes(28, QByteArray()) + third.left(20));
        // Exactly two frames may be handed over now; the 20 bytes of the third have to wait for
        // their rest.
        QTRY_COMPARE_WITH_TIMEOUT(session->received.size(), 2, 10000);
        dealer->SendRaw(RoleData, third.mid(20));
        QTRY_COMPARE_WITH_TIMEOUT(session->received.size(), 3, 10000);
        QCOMPARE(receivedTypes(*session, tcData), (QList<int>{172, 28, 90}));
        // The whole body shows that the held bytes and the later ones were joined without loss or
        // repetition.
        QCOMPARE(session->received[2].body, QByteArray(50, 'i'));
    }

    // The frames of one read reach the session in one hand-over; a frame
    // whose handling runs a nested event loop (a modal page) still sees the
    // rest of its read handled before a later read.
    void framesKeepTheirOrderThroughANestedLoop()
    {
        makePair();
        startLogin();
        QTRY_VERIFY_WITH_TIMEOUT(dealer->IsConnected(RoleData) && dealer->Frames().size() == 2, 10000);
        // The handler below captures locals of this test by reference. Connecting it through
        // `context` ends the connection when the test function returns.
        QObject context;
        bool nested = false;
        connect(session.get(), &CRecordingSession::packetReceived, &context, [&](int, int type) {
            // Only the first 172 opens the nested loop; `nested` keeps a further one from opening
            // another inside it.
            if (type != 172 || nested)
                return;
            nested = true;
            // This write happens while the 172 is still being handled, so the 90 can only come in
            // a read after the one that also held the 28.
            dealer->SendRaw(RoleData, FrameBytes(90, "later"));
            QEventLoop loop;
            // The inner loop ends once all three frames are recorded. It is the context of this
            // connection, which therefore disappears with it.
            connect(session.get(), &CRecordingSession::packetReceived, &loop, [&] {
                if (session->received.size() >= 3)
                    loop.quit();
            });
            // If the third frame never comes, the loop still ends after ten seconds and the test
            // fails at its checks instead of hanging.
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
        });
        dealer->SendRaw(RoleData, FrameBytes(172, "1234567890") + FrameBytes(28, QByteArray()));
        QTRY_COMPARE_WITH_TIMEOUT(session->received.size(), 3, 10000);
        // If the later read overtook the rest of the first one, the list would be 172, 90, 28.
        QCOMPARE(receivedTypes(*session, tcData), (QList<int>{172, 28, 90}));
        QCOMPARE(session->received[2].body, QByteArray("later"));
    }

    void checkByteErrorReopensThatConnectionOnly()
    {
        makePair();
        startLogin();
        QTRY_COMPARE_WITH_TIMEOUT(dealer->Frames().size(), 2, 10000);
        // The spies start after the login, so they count only what the bad frame causes.
        QSignalSpy dataLost(pair.get(), &CConnectSession::DataDisconnect);
        QSignalSpy dealerLost(pair.get(), &CConnectSession::DealerDisconnect);
        QByteArray bad = FrameBytes(185, "abc");
        // Only the last byte is changed. The frame keeps its length, so it is read to its end and
        // then fails there.
        bad[bad.size() - 1] = char(186);
        // A good 172 follows in the same write. It must be dropped along with the bad frame, since
        // the bytes behind a framing error cannot be relied on.
        dealer->SendRaw(RoleDealer, bad + FrameBytes(172, "x"));
        // The dealer sees a new connection that logs in again with the 164 of its slot.
        QTRY_COMPARE_WITH_TIMEOUT(dealer->Connections(RoleDealer), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(dealer->FramesOf(RoleDealer).size(), 2, 10000);
        QCOMPARE(dealer->FramesOf(RoleDealer)[1].type, 164);
        // The dealer numbers connections from 1, so 2 is the reopened one.
        QCOMPARE(dealer->FramesOf(RoleDealer)[1].connection, 2);
        QCOMPARE(dealerLost.count(), 1);
        QCOMPARE(dataLost.count(), 0);
        QVERIFY(session->calls.contains("DisconnectDealer"));
        QVERIFY(!session->calls.contains("DisconnectData"));
        QCOMPARE(dealer->Connections(RoleData), 1);
        QVERIFY(session->received.isEmpty()); // the bad frame and the one behind it are dropped
        // Frames that follow are handled.
        dealer->Send(RoleDealer, 207);
        dealer->Send(RoleData, 206);
        QTRY_COMPARE_WITH_TIMEOUT(session->received.size(), 2, 10000);
    }

    // A 28 is expected on a connection only if the session is in state 2 and that connection is
    // up; each of the last two rows takes away one of these conditions.
    void keepAlive_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("dealerToo");
        QTest::addColumn<bool>("expectData");
        QTest::addColumn<bool>("expectDealer");
        QTest::newRow("working, both connected") << 2 << true << true << true;
        QTest::newRow("working, dealer never connected") << 2 << false << true << false;
        QTest::newRow("not working") << 0 << true << false << false;
    }
    void keepAlive()
    {
        QFETCH(int, state);
        QFETCH(bool, dealerToo);
        QFETCH(bool, expectData);
        QFETCH(bool, expectDealer);
        // The interval is lowered before makePair(), so that the pair is built with it already in
        // place.
        dealingTimings().keepAliveMs = 50;
        makePair();
        session->state = 3; // no login on connect: the slots hold nothing yet
        pair->setConnectMode(2);
        // Each port gets a packet that waits for its connection. Its arrival at the dealer shows
        // that the connection is up.
        pair->outPacketData(CIdsPacket(172, "d", 1));
        pair->outPacketDealer(CIdsPacket(172, "d", 1));
        pair->tryDataConnect();
        if (dealerToo)
            pair->tryDealerConnect();
        // The state under test is set only after the connections are up, so that every tick
        // counted below finds them ready.
        QTRY_COMPARE_WITH_TIMEOUT(dealer->Frames().size(), dealerToo ? 2 : 1, 10000);
        session->state = state;
        // A marker sent after a few ticks shows what the keep-alive sent before it.
        auto* timer = pair->findChild<QTimer*>();
        QVERIFY(timer);
        QSignalSpy ticks(timer, &QTimer::timeout);
        // Three ticks are enough to give a keep-alive its chance, and just as much to show that
        // none is sent in the row that expects none.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, 10000);
        // The state leaves the one under test before the marker is posted, as only the ticks
        // before it matter.
        session->state = 3;
        pair->outPacketData(CIdsPacket(99, nullptr, 0));
        // Frames of one connection arrive in the order sent, so once 99 is the last one, any 28
        // sent earlier on the data port is already in the list.
        QTRY_COMPARE_WITH_TIMEOUT(typesOf(dealer->FramesOf(RoleData)).last(), 99, 10000);
        QCOMPARE(typesOf(dealer->FramesOf(RoleData)).contains(28), expectData);
        QCOMPARE(typesOf(dealer->FramesOf(RoleDealer)).contains(28), expectDealer);
    }

    void waitingPacketGoesOutOnConnectAndIsReplaced()
    {
        makePair();
        session->state = 0;
        pair->setConnectMode(2);
        pair->outPacketDealer(CIdsPacket(161, "first", 5));
        // A slot holds one packet: the 162 takes the place of the 161, which is never sent.
        pair->outPacketDealer(CIdsPacket(162, "second", 6));
        QVERIFY(!pair->ServerIsConnect(tcDealer));
        pair->tryDealerConnect();
        QTRY_COMPARE_WITH_TIMEOUT(dealer->Frames().size(), 1, 10000);
        QCOMPARE(dealer->Frames()[0].type, 162);
        QCOMPARE(dealer->Frames()[0].body, QByteArray("second"));
        QVERIFY(pair->ServerIsConnect(tcDealer));
        // A connection number outside the two known ones answers false.
        QVERIFY(!pair->ServerIsConnect(TypeConnect(5)));
    }

    void proxyComesFromTheMainWindow()
    {
        makePair();
        // Proxy off: a direct connection, asked before each attempt.
        pair->tryDataConnect();
        // The count is checked without waiting, so the host has to be asked inside
        // tryDataConnect() itself.
        QCOMPARE(host->proxyRequests, 1);
        QCOMPARE(pair->dataPair().socket()->proxyMode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(dealer->IsConnected(RoleData), 10000);

        // Proxy on: the socket tunnels through it.
        LoopbackServer proxy;
        // This server only has to accept. It answers nothing, because the test looks only at where
        // the socket connects.
        QVERIFY(proxy.listen());
        host->proxy.enabled = 1;
        std::strcpy(host->proxy.server, "127.0.0.1");
        host->proxy.port = proxy.port();
        // The first connection was made directly and is closed before the settings are tried on
        // the dealer port.
        pair->closeConnect();
        pair->tryDealerConnect();
        // The second request shows that the settings are read again for each attempt, so a change
        // by the user takes effect without a new pair.
        QCOMPARE(host->proxyRequests, 2);
        QCOMPARE(pair->dealerPair().socket()->proxyMode(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(proxy.count(), 1, 10000);
    }

    // Half a frame on each connection, then a close: the next login's first
    // frames arrive whole, with no extra reconnection.
    void closeConnectDropsHalfFrames()
    {
        makePair();
        startLogin();
        QTRY_VERIFY_WITH_TIMEOUT(dealer->IsConnected(RoleData) && dealer->IsConnected(RoleDealer) &&
                                     dealer->Frames().size() == 2,
                                 10000);
        const QByteArray ranges = FrameBytes(185, QByteArray(12, 'r'));
        // The whole 172 ahead of the half frame gives the test something to wait for, which the
        // half frame alone would not.
        dealer->SendRaw(RoleDealer, FrameBytes(172, "1234567890") + ranges.left(ranges.size() / 2));
        dealer->SendRaw(RoleData, FrameBytes(172, "1234567890") + ranges.left(5));
        QTRY_COMPARE_WITH_TIMEOUT(session->received.size(), 2, 10000);
        pair->closeConnect();
        // The list is emptied so that the count below covers the second login only.
        session->received.clear();

        startLogin();
        // Two logins of two frames each make 4, and each port has been connected twice.
        QTRY_VERIFY_WITH_TIMEOUT(dealer->Connections(RoleData) == 2 && dealer->Connections(RoleDealer) == 2 &&
                                     dealer->Frames().size() == 4,
                                 10000);
        // If the old half frame were still held, the bytes of this 192 would be taken as its
        // missing end.
        dealer->Send(RoleDealer, 192, LoginAnswer(7, 2, 0x20));
        dealer->Send(RoleData, 192, LoginAnswer(7, 2, 0x20));
        QTRY_COMPARE_WITH_TIMEOUT(session->received.size(), 2, 10000);
        QCOMPARE(receivedTypes(*session, tcDealer), QList<int>{192});
        QCOMPARE(receivedTypes(*session, tcData), QList<int>{192});
        // Either connection may come first in the list; both were sent the same body, so the check
        // holds in both cases.
        QCOMPARE(session->received[0].body, LoginAnswer(7, 2, 0x20));
        // A leftover half would break the framing and reopen the connection, which would show here
        // as a third one.
        QCOMPARE(dealer->Connections(RoleData), 2);
        QCOMPARE(dealer->Connections(RoleDealer), 2);
    }

    void closeConnectReportsBothAndStaysDown()
    {
        makePair();
        startLogin();
        QTRY_COMPARE_WITH_TIMEOUT(dealer->Frames().size(), 2, 10000);
        QSignalSpy dataLost(pair.get(), &CConnectSession::DataDisconnect);
        QSignalSpy dealerLost(pair.get(), &CConnectSession::DealerDisconnect);
        // The signals are counted as soon as the call returns, so closeConnect() has to emit both
        // before that, not from the event loop.
        pair->closeConnect();
        QCOMPARE(dataLost.count(), 1);
        QCOMPARE(dealerLost.count(), 1);
        QVERIFY(!pair->ServerIsConnect(tcData));
        QVERIFY(!pair->ServerIsConnect(tcDealer));
    }
};

QTEST_MAIN(TestConnectSession)
#include "tst_connectsession.moc"
