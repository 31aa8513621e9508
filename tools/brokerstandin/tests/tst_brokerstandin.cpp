// The closed-market stand-in on loopback: what a login gets on each of the
// four ports, what bad input gets, the log-in time limit, the connection
// limit, a taken port, and that its ports are the ones the terminal uses
// when "transport.cfg" names none.
#include "tools/brokerstandin/closedmarket.h"

#include "modkit/testing/freeport.h"
#include "modules/dealing/protocol/bodies.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/protocol/idspacket.h"
#include "modules/dealing/servers.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

using namespace brokerstandin;

namespace {
struct Frame
{
    int type;
    QByteArray body;
};

QByteArray frameOf(int type, const QByteArray& body)
{
    CIdsPacket packet(type, body.constData(), body.size());
    QByteArray out(packet.OutSize(), '\0');
    int size = out.size();
    packet.CreateOutPacket(reinterpret_cast<unsigned char*>(out.data()), size);
    out.truncate(size);
    return out;
}

QByteArray loginFrame(int type, const char* login, const char* password)
{
    CBodyLogin body(login, password, 2);
    return frameOf(type, QByteArray(reinterpret_cast<const char*>(body.data()), body.wireLength()));
}

// A dealing peer on 127.0.0.1 that reassembles what it receives with the
// protocol's own frame reader.
class Peer : public QObject
{
public:
    Peer()
    {
        connect(&socket, &QTcpSocket::readyRead, this, [this] {
            const QByteArray bytes = socket.readAll();
            try {
                reader.feed(bytes.constData(), bytes.size(), [this](CIdsStreamPacket& packet) {
                    frames.append(Frame{packet.type(), QByteArray(reinterpret_cast<const char*>(packet.bodyData()),
                                                                  packet.bodyLength())});
                });
            } catch (const ProtocolException&) {
                broken = true;
            }
        });
        connect(&socket, &QTcpSocket::disconnected, this, [this] { closed = true; });
    }
    bool connectTo(unsigned port)
    {
        socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), quint16(port));
        return socket.waitForConnected(5000);
    }
    void write(const QByteArray& bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    QList<int> types() const
    {
        QList<int> list;
        for (const Frame& frame : frames)
            list.append(frame.type);
        return list;
    }

    QTcpSocket socket;
    CFrameReader reader;
    QList<Frame> frames;
    bool closed = false;
    bool broken = false;
};

Ports loopbackPorts()
{
    return Ports{fxtest::unusedLoopbackPort(), fxtest::unusedLoopbackPort(), fxtest::unusedLoopbackPort(),
                 fxtest::unusedLoopbackPort()};
}
} // namespace

class TestBrokerStandIn : public QObject
{
    Q_OBJECT

    std::unique_ptr<CClosedMarketServer> server;
    Ports ports;

    // Answered connections stay open for the length of a test.
    static Limits keptOpen()
    {
        Limits limits;
        limits.closeAfterAnswerMs = 600000;
        return limits;
    }
    void startServer(const Limits& limits = keptOpen())
    {
        ports = loopbackPorts();
        server = std::make_unique<CClosedMarketServer>(ports, limits);
        QVERIFY(server->start().empty());
    }

private slots:
    void cleanup() { server.reset(); }

    void defaultsAreTheTerminals()
    {
        AddressServer real, demo;
        ReadServersAddress(QString(), real, demo);
        const Ports defaults;
        QCOMPARE(unsigned(real.dataPort), defaults.realData);
        QCOMPARE(unsigned(real.dealerPort), defaults.realDealer);
        QCOMPARE(unsigned(demo.dataPort), defaults.demoData);
        QCOMPARE(unsigned(demo.dealerPort), defaults.demoDealer);
        QCOMPARE(QByteArray(real.dataHost), QByteArray("127.0.0.1"));
        // The account form `make run` tells a new user to type is one the
        // session sends to the real set, not one of another platform.
        QCOMPARE(GetTypelogin("DB123456"), 3);
    }

    void loginAnswered_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("loginType");
        QTest::addColumn<bool>("data");
        QTest::newRow("real data") << 0 << 141 << true;
        QTest::newRow("real dealer") << 1 << 164 << false;
        QTest::newRow("demo data") << 2 << 141 << true;
        QTest::newRow("demo dealer") << 3 << 164 << false;
    }
    void loginAnswered()
    {
        QFETCH(int, port);
        QFETCH(int, loginType);
        QFETCH(bool, data);
        startServer();
        Peer peer;
        QVERIFY(peer.connectTo(server->listeningPorts()[size_t(port)]));
        // What comes before the login is let pass.
        peer.write(frameOf(28, QByteArray()));
        peer.write(loginFrame(loginType, "DB123456", "any password"));
        const QList<int> expected = data ? QList<int>{192, 206, 207, 106} : QList<int>{192, 206, 207};
        QTRY_COMPARE(peer.types(), expected);
        QCOMPARE(peer.frames[0].body.size(), 6); // session id and type word, no options
        if (data) {
            const QByteArray body = peer.frames[3].body;
            QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData()), body.size() / 2),
                     QString::fromLatin1(kClosedMarketText));
        }
        // A keep-alive, a second login and a deal request get nothing, and
        // the connection stays.
        peer.write(frameOf(28, QByteArray()));
        peer.write(loginFrame(loginType, "DB123456", "x"));
        peer.write(frameOf(190, QByteArray(48, '\0')));
        peer.write(frameOf(28, QByteArray()));
        Peer probe;
        QVERIFY(probe.connectTo(server->listeningPorts()[size_t(port)]));
        probe.write(loginFrame(loginType, "DB1", "y"));
        QTRY_COMPARE(probe.frames.size(), expected.size());
        QCOMPARE(peer.frames.size(), expected.size());
        QVERIFY(!peer.closed && !peer.broken);
    }

    void badInputCloses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray badCheck = loginFrame(141, "DB1", "x");
        badCheck[badCheck.size() - 1] = char(140);
        QTest::newRow("check byte of another type") << badCheck;
        QTest::newRow("empty login") << frameOf(141, QByteArray());
        QTest::newRow("login text of 200 bytes") << frameOf(141, QByteArray(2, '\x9c') + QByteArray(200, 'a'));
        QTest::newRow("login of the other connection is let pass, then broken") << loginFrame(164, "DB1", "x") + badCheck;
    }
    void badInputCloses()
    {
        QFETCH(QByteArray, bytes);
        startServer();
        Peer peer;
        QVERIFY(peer.connectTo(server->listeningPorts()[0]));
        peer.write(bytes);
        QTRY_VERIFY(peer.closed);
        QVERIFY(peer.frames.isEmpty());
    }

    void silentConnectionClosed()
    {
        Limits limits = keptOpen();
        limits.loginTimeoutMs = 300;
        startServer(limits);
        Peer silent, loggedIn;
        QVERIFY(silent.connectTo(server->listeningPorts()[1]));
        QVERIFY(loggedIn.connectTo(server->listeningPorts()[1]));
        loggedIn.write(loginFrame(164, "DB1", "x"));
        QTRY_COMPARE(loggedIn.frames.size(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(silent.closed, 10000);
        // By the time a later silent peer is closed, the logged-in
        // connection is older than the limit and stays open.
        Peer later;
        QVERIFY(later.connectTo(server->listeningPorts()[1]));
        QTRY_VERIFY_WITH_TIMEOUT(later.closed, 10000);
        QVERIFY(!loggedIn.closed);
    }

    void connectionsBeyondTheLimitWait()
    {
        Limits limits = keptOpen();
        limits.connectionLimit = 2;
        startServer(limits);
        const unsigned port = server->listeningPorts()[0];
        auto first = std::make_unique<Peer>();
        Peer second, third;
        QVERIFY(first->connectTo(port));
        QVERIFY(second.connectTo(port));
        first->write(loginFrame(141, "DB1", "x"));
        second.write(loginFrame(141, "DB2", "x"));
        QTRY_COMPARE(first->frames.size(), 4);
        QTRY_COMPARE(second.frames.size(), 4);
        // The third waits in the backlog: its login is read only once a
        // place is free.
        QVERIFY(third.connectTo(port));
        third.write(loginFrame(141, "DB3", "x"));
        first.reset();
        QTRY_COMPARE_WITH_TIMEOUT(third.frames.size(), 4, 10000);
        QVERIFY(!second.closed);
    }

    // Idle local connections must not keep a trader's login out: at the
    // limit, the oldest that has not logged in makes room for a newcomer;
    // one that has logged in is not dropped while such a one is there.
    void idleConnectionsMakeRoomForALogin()
    {
        Limits limits = keptOpen();
        limits.connectionLimit = 3;
        startServer(limits);
        const unsigned port = server->listeningPorts()[1];
        Peer loggedIn, idleOld, idleNew;
        QVERIFY(loggedIn.connectTo(port));
        loggedIn.write(loginFrame(164, "DB1", "x"));
        QTRY_COMPARE(loggedIn.frames.size(), 3);
        QVERIFY(idleOld.connectTo(port));
        QVERIFY(idleNew.connectTo(port));
        // Each idle peer sends the first byte of a keep-alive and no more.
        const QByteArray firstByte = frameOf(28, QByteArray()).left(1);
        idleOld.write(firstByte);
        idleNew.write(firstByte);
        Peer trader;
        QVERIFY(trader.connectTo(port));
        trader.write(loginFrame(164, "DB123456", "y"));
        QTRY_COMPARE_WITH_TIMEOUT(trader.frames.size(), 3, 10000);
        QTRY_VERIFY(idleOld.closed);
        QVERIFY(!idleNew.closed);
        QVERIFY(!loggedIn.closed);
    }

    // Local peers that log in and talk on cannot keep the trader out: each
    // connection is closed a while after its answer (the stand-in serves
    // nothing more), and none that is answered for another, so the trader's
    // login is served at a full port, and so is his login again once his
    // own connection has been closed.
    void answeredConnectionsCloseSoALoginIsServed()
    {
        Limits limits;
        limits.connectionLimit = 3;
        limits.closeAfterAnswerMs = 300;
        startServer(limits);
        const unsigned port = server->listeningPorts()[0];
        const QByteArray talkerLogin = loginFrame(141, "DB1", "x");
        std::vector<std::unique_ptr<QTcpSocket>> talkers;
        int answers = 0;
        for (int i = 0; i < 6; ++i) {
            talkers.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket* talker = talkers.back().get();
            auto received = std::make_shared<int>(0);
            connect(talker, &QTcpSocket::connected, talker, [=] {
                *received = 0;
                talker->write(talkerLogin);
            });
            connect(talker, &QTcpSocket::readyRead, talker, [=, &answers] {
                if (*received == 0)
                    ++answers;
                *received += int(talker->readAll().size());
            });
            connect(talker, &QTcpSocket::disconnected, talker, [=] {
                QTimer::singleShot(0, talker, [=] {
                    talker->abort();
                    talker->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), quint16(port));
                });
            });
            talker->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), quint16(port));
        }
        QTimer talk;
        connect(&talk, &QTimer::timeout, this, [&] {
            for (const std::unique_ptr<QTcpSocket>& talker : talkers)
                if (talker->state() == QAbstractSocket::ConnectedState)
                    talker->write(frameOf(28, QByteArray()));
        });
        talk.start(20);
        QTRY_VERIFY_WITH_TIMEOUT(answers >= 6, 10000);

        Peer trader;
        QVERIFY(trader.connectTo(port));
        trader.write(loginFrame(141, "DB123456", "y"));
        QTRY_COMPARE_WITH_TIMEOUT(trader.types(), (QList<int>{192, 206, 207, 106}), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(trader.closed, 10000);
        QVERIFY(!trader.broken);
        Peer again;
        QVERIFY(again.connectTo(port));
        again.write(loginFrame(141, "DB123456", "y"));
        QTRY_COMPARE_WITH_TIMEOUT(again.types(), (QList<int>{192, 206, 207, 106}), 10000);
    }

    void takenPortReported()
    {
        QTcpServer occupant;
        QVERIFY(occupant.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        ports = loopbackPorts();
        ports.demoDealer = occupant.serverPort();
        server = std::make_unique<CClosedMarketServer>(ports);
        const std::vector<unsigned> taken = server->start();
        QCOMPARE(taken, std::vector<unsigned>{occupant.serverPort()});
        // The other three serve as usual.
        Peer peer;
        QVERIFY(peer.connectTo(ports.realData));
        peer.write(loginFrame(141, "DB1", "x"));
        QTRY_COMPARE(peer.frames.size(), 4);
    }
};

QTEST_GUILESS_MAIN(TestBrokerStandIn)
#include "tst_brokerstandin.moc"
