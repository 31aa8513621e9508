// The dealer server on loopback with scripted clients: the login sequences
// of both connections, reassembly, the connections it closes and the ones
// it keeps serving, and the request dispatch.
#include "modkit/net/serverbase.h"
#include "modkit/net/workingthread.h"
#include "modkit/testing/testenvironment.h"
#include "modules/replaydealing/dealertimings.h"
#include "modules/replaydealing/mainworker.h"

#include "dealerclient.h"
#include "deskbodies.h"
#include "recordingoperations.h"

#include <QTcpServer>
#include <QThread>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <dlfcn.h>
#include <mutex>
#include <memory>
#include <vector>

using namespace dealertest;
using gmdealer::timings;

namespace {
int32_t sessionId(const Frame& frame)
{
    dealproto::ByteReader in(reinterpret_cast<const unsigned char*>(frame.body.constData()), frame.body.size());
    return in.i32();
}

// The threads that shut a socket down while recording: a connection must be
// closed on the socket thread that selects and reads on it, never under it.
std::mutex g_shutdownMutex;
bool g_recordShutdowns = false;
QStringList g_shutdownThreads;

} // namespace

extern "C" int shutdown(int descriptor, int how)
{
    static const auto own = reinterpret_cast<int (*)(int, int)>(::dlsym(RTLD_NEXT, "shutdown"));
    {
        std::lock_guard<std::mutex> lock(g_shutdownMutex);
        if (g_recordShutdowns)
            g_shutdownThreads << QThread::currentThread()->objectName();
    }
    return own(descriptor, how);
}

class TestDealerServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<StubHost> m_host;
    std::unique_ptr<Recorder> m_calls;
    std::unique_ptr<main_work::CMainWorker> m_worker;

    void startServer()
    {
        m_calls = std::make_unique<Recorder>();
        m_worker =
            std::make_unique<main_work::CMainWorker>(0, 0, *m_host, std::make_unique<RecordingOperations>(*m_calls));
        m_worker->StartWork();
        QVERIFY(m_worker->dealerPort() != 0);
        QVERIFY(m_worker->dataPort() != 0);
    }
    quint16 dealerPort() const { return quint16(m_worker->dealerPort()); }
    quint16 dataPort() const { return quint16(m_worker->dataPort()); }
    QStringList calls() { return m_calls->lines().filter(QRegularExpression("^(?!DeleteOperationForClient)")); }

private slots:
    void init()
    {
        timings() = gmdealer::Timings();
        m_env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(m_env->IsValid());
        m_host = std::make_unique<StubHost>(m_env->WorkFolder() + "/temp/gmDealing.log");
    }
    void cleanup()
    {
        m_worker.reset();
        m_host.reset();
        m_env.reset();
        timings() = gmdealer::Timings();
    }

    void loginSequences()
    {
        startServer();
        QCOMPARE(m_host->subscribed.load(), 11);
        Client data;
        Client dealer;
        QVERIFY(data.connectTo(dataPort()));
        QVERIFY(dealer.connectTo(dealerPort()));
        data.login(141);
        QVERIFY(data.waitFrames(10));
        dealer.login(164);
        QVERIFY(dealer.waitFrames(7));
        QCOMPARE(data.types(), dataSequence());
        QCOMPARE(dealer.types(), dealerSequence());
        QCOMPARE(sessionId(data.frames()[0]), 1);
        QCOMPARE(sessionId(dealer.frames()[0]), 1);
        wire::UserInfoStep info;
        dealproto::ByteReader in(reinterpret_cast<const unsigned char*>(data.frames()[4].body.constData()),
                                 data.frames()[4].body.size());
        info.read(in);
        QCOMPARE(info.login, QStringLiteral("GameMode"));
        QCOMPARE(info.deposit, 5000.0);

        // the same pair again once the first has gone: the same account and
        // the whole sequence
        data.socket().disconnectFromHost();
        QVERIFY(data.waitClosed());
        Client again;
        QVERIFY(again.connectTo(dataPort()));
        again.login(141);
        QVERIFY(again.waitFrames(10));
        QCOMPARE(again.types(), dataSequence());
        QCOMPARE(sessionId(again.frames()[0]), 1);

        // another password: another account
        Client other;
        QVERIFY(other.connectTo(dataPort()));
        other.login(141, "GameMode", "y");
        QVERIFY(other.waitFrames(10));
        QCOMPARE(sessionId(other.frames()[0]), 2);

        // the role is the port's: a data login on the dealer port is a dealer login
        Client crossed;
        QVERIFY(crossed.connectTo(dealerPort()));
        crossed.login(141, "GameMode", "y");
        QVERIFY(crossed.waitFrames(7));
        QCOMPARE(crossed.types(), dealerSequence());
        QCOMPARE(m_worker->accounts().count(), 2);
    }

    // Two frames in one write are served in order; the 146 finds the login done.
    void framesInOneWriteAndPrices()
    {
        startServer();
        pushQuote(*m_worker, 3, 81.237f);
        Client dealer;
        QVERIFY(dealer.connectTo(dealerPort()));
        dealer.sendRaw(loginFrame(164, "GameMode", "x") + frameBytes(146, priceRequest(0)) +
                       frameBytes(146, priceRequest(3)));
        QVERIFY(dealer.waitFrames(8));
        QCOMPARE(dealer.types().mid(0, 7), dealerSequence());
        // no quote of code 0 yet: no offer for it, the offer of code 3 follows
        QCOMPARE(dealer.frames()[7].type, 151);
        QCOMPARE(dealer.frames()[7].body.mid(0, 8).toHex(' '), QByteArray("03 00 00 00 00 bc 1f 05"));
        QTRY_COMPARE(calls(), (QStringList{"AddOperation GameMode 0 100 146 1", "AddOperation GameMode 3 100 146 2"}));
        QCOMPARE(dealer.frames().size(), 8);
    }

    void frameOneByteAtATime()
    {
        startServer();
        Client dealer;
        QVERIFY(dealer.connectTo(dealerPort()));
        const QByteArray frame = loginFrame(164, "GameMode", "x");
        for (const char byte : frame) {
            dealer.sendRaw(QByteArray(1, byte));
            QVERIFY(dealer.socket().waitForBytesWritten(1000) || dealer.socket().bytesToWrite() == 0);
        }
        QVERIFY(dealer.waitFrames(7));
        // a second login on the same connection proves the first was taken once
        dealer.login(164);
        QVERIFY(dealer.waitFrames(14));
        QCOMPARE(dealer.frames().size(), 14);
    }

    // A broken frame closes that connection only; another client logs in.
    void badCheckByteClosesOneConnection()
    {
        startServer();
        Client bad;
        Client good;
        QVERIFY(bad.connectTo(dealerPort()));
        QVERIFY(good.connectTo(dealerPort()));
        QByteArray frame = loginFrame(164, "GameMode", "x");
        frame[frame.size() - 1] = char(0x55);
        bad.sendRaw(frame + loginFrame(164, "GameMode", "x"));
        QVERIFY(bad.waitClosed());
        QVERIFY(bad.frames().isEmpty());
        good.login(164);
        QVERIFY(good.waitFrames(7));
        QCOMPARE(good.types(), dealerSequence());
    }

    void badLoginLengthClosesTheConnection_data()
    {
        QTest::addColumn<int>("textLength");
        QTest::newRow("empty text") << 0;
        QTest::newRow("200 bytes") << 200;
    }
    void badLoginLengthClosesTheConnection()
    {
        QFETCH(int, textLength);
        startServer();
        Client client;
        QVERIFY(client.connectTo(dealerPort()));
        QByteArray body(2 + textLength, 'a');
        body[0] = char(156);
        client.send(164, body);
        QVERIFY(client.waitClosed());
        QVERIFY(client.frames().isEmpty());
        QCOMPARE(m_worker->accounts().count(), 0);
    }

    void shortBodyAndUnauthenticatedRequestsAreDropped()
    {
        startServer();
        pushQuote(*m_worker, 3, 81.237f);
        Client dealer;
        QVERIFY(dealer.connectTo(dealerPort()));
        // before login: dropped without answer and never reaches the deal code
        dealer.send(146, priceRequest(3));
        dealer.send(174, QByteArray(43, '\0'));
        dealer.login(164);
        QVERIFY(dealer.waitFrames(7));
        // too short a body: dropped
        dealer.send(146, priceRequest(3).left(20));
        dealer.send(146, priceRequest(3));
        QVERIFY(dealer.waitFrames(8));
        QCOMPARE(dealer.types().mid(7), QList<int>{151});
        QTRY_COMPARE(calls(), QStringList{"AddOperation GameMode 3 100 146 2"});
        QCOMPARE(dealer.frames().size(), 8);
        QFile log(m_env->WorkFolder() + "/temp/gmDealing.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("Request 146 of 20 bytes dropped"));
    }

    // A request whose handling throws is logged and freed; the queue goes on.
    void aThrowingRequestLeavesTheQueueServing()
    {
        startServer();
        Client dealer;
        QVERIFY(dealer.connectTo(dealerPort()));
        dealer.login(164, "GameMode", "SecretPw");
        QVERIFY(dealer.waitFrames(7));
        dealer.send(155, QByteArray(4, '\xFF'));
        QByteArray three(4, '\0');
        three[0] = 3;
        dealer.send(155, three);
        QTRY_COMPARE(calls(), QStringList{"CloseDeadPosition GameMode 3"});
        QFile log(m_env->WorkFolder() + "/temp/gmDealing.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY(text.contains("Error in <request 155> dead position refused"));
        // neither a password nor a body reaches the log
        QVERIFY(!text.contains("SecretPw"));
    }

    void connectionLimitKeepsTheRestWaiting()
    {
        timings().connectionLimit = 2;
        startServer();
        Client first, second, third;
        QVERIFY(first.connectTo(dealerPort()));
        QVERIFY(second.connectTo(dealerPort()));
        first.login(164, "First");
        second.login(164, "Second");
        QVERIFY(first.waitFrames(7));
        QVERIFY(second.waitFrames(7));
        // the third is taken by the system's backlog, not served
        QVERIFY(third.connectTo(dealerPort()));
        third.login(164, "Third");
        second.login(164, "Second");
        QVERIFY(second.waitFrames(14));
        QVERIFY(third.frames().isEmpty());
        first.socket().disconnectFromHost();
        QVERIFY(third.waitFrames(7));
        QCOMPARE(third.types(), dealerSequence());
    }

    // Peers that connect and say nothing, and connect again when closed,
    // do not keep a trader out of a full listener: the one that has waited
    // longest without logging in makes room. Logged-in ones are not closed
    // while such a one is there.
    void idlePeersMakeRoomForALogin()
    {
        startServer();
        Client trader;
        QVERIFY(trader.connectTo(dealerPort()));
        trader.login(164);
        QVERIFY(trader.waitFrames(7));
        const int idleCount = 40;
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        int reconnects = 0;
        for (int i = 0; i < idleCount; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket* peer = idle.back().get();
            connect(peer, &QTcpSocket::disconnected, peer, [peer, this, &reconnects] {
                ++reconnects;
                QTimer::singleShot(0, peer, [peer, this] {
                    peer->abort();
                    peer->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), dealerPort());
                });
            });
            peer->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), dealerPort());
        }
        QVERIFY(QTest::qWaitFor([&] {
            return std::all_of(idle.begin(), idle.end(), [](const std::unique_ptr<QTcpSocket>& peer) {
                return peer->state() == QAbstractSocket::ConnectedState;
            });
        }, 10000));
        Client second;
        QVERIFY(second.connectTo(dealerPort()));
        second.login(164, "Second");
        // well inside the 30 s an idle peer is given to log in
        QVERIFY(second.waitFrames(7, 10000));
        QCOMPARE(second.types(), dealerSequence());
        QVERIFY(reconnects > 0);
        QVERIFY(!trader.closed());
        trader.login(164);
        QVERIFY(trader.waitFrames(14));
    }

    // A full listener closes no logged-in session for a newcomer, least of
    // all the trader's, quiet between two keep-alives while other local
    // peers talk; a login with his own name and password on another
    // connection is refused, not given his session. Newcomers wait in the
    // backlog for a place, and his own re-login is served.
    void quietTraderStaysAtAFullListener()
    {
        timings().connectionLimit = 3;
        startServer();
        Client trader, first, second;
        QVERIFY(trader.connectTo(dealerPort()));
        trader.login(164);
        QVERIFY(trader.waitFrames(7));
        const int32_t session = sessionId(trader.frames()[0]);
        QVERIFY(first.connectTo(dealerPort()));
        QVERIFY(second.connectTo(dealerPort()));
        first.login(164, "First");
        second.login(164, "Second");
        QVERIFY(first.waitFrames(7));
        QVERIFY(second.waitFrames(7));
        QTimer talk;
        connect(&talk, &QTimer::timeout, this, [&] {
            first.send(28);
            second.send(28);
        });
        talk.start(20);

        // a newcomer, then a peer with the trader's account: both wait
        Client newcomer, intruder;
        QVERIFY(newcomer.connectTo(dealerPort()));
        newcomer.login(164, "Newcomer");
        QVERIFY(intruder.connectTo(dealerPort()));
        intruder.login(164);
        // the first talker leaves: the newcomer takes its place
        first.socket().disconnectFromHost();
        QVERIFY(newcomer.waitFrames(7));
        QCOMPARE(newcomer.types(), dealerSequence());
        // the second leaves: the intruder is let in and refused
        second.socket().disconnectFromHost();
        QVERIFY(intruder.waitClosed());
        QVERIFY(intruder.frames().isEmpty());
        QVERIFY(!trader.closed());
        trader.login(164);
        QVERIFY(trader.waitFrames(14));
        QCOMPARE(trader.types().mid(7), dealerSequence());
        QCOMPARE(sessionId(trader.frames()[7]), session);

        // once his connection is gone, his login on a new one is his session
        trader.socket().disconnectFromHost();
        QVERIFY(trader.waitClosed());
        Client again;
        QVERIFY(again.connectTo(dealerPort()));
        again.login(164);
        QVERIFY(again.waitFrames(7));
        QCOMPARE(again.types(), dealerSequence());
        QCOMPARE(sessionId(again.frames()[0]), session);
    }

    // Logged-in peers that fall silent leave at the idle time-out, full
    // listener or not, and a newcomer waiting at the full listener is then
    // served; nothing else wakes the socket thread here. Only whole frames
    // are life: a frame dribbled a byte at a time is silence.
    void silentLoggedInPeersLeaveAtTheIdleTimeOut()
    {
        timings().connectionLimit = 3;
        timings().idleTimeoutMs = 1500;
        timings().socketIdleMs = 600000;
        startServer();
        Client silent, dribbler, talker;
        QVERIFY(silent.connectTo(dealerPort()));
        QVERIFY(dribbler.connectTo(dealerPort()));
        QVERIFY(talker.connectTo(dealerPort()));
        silent.login(164, "Silent");
        dribbler.login(164, "Dribbler");
        talker.login(164, "Talker");
        for (Client* peer : {&silent, &dribbler, &talker})
            QVERIFY(peer->waitFrames(7));
        // a keep-alive with a long body, one byte at a time: it is whole
        // only long after the time-out
        const QByteArray slowFrame = frameBytes(28, QByteArray(4000, 'k'));
        int sent = 0;
        QTimer beat;
        connect(&beat, &QTimer::timeout, this, [&] {
            talker.send(28);
            if (sent < slowFrame.size())
                dribbler.sendRaw(slowFrame.mid(sent++, 1));
        });
        beat.start(100);
        Client newcomer;
        QVERIFY(newcomer.connectTo(dealerPort()));
        newcomer.login(164, "Newcomer");
        QVERIFY(silent.waitClosed(20000));
        QVERIFY(newcomer.waitFrames(7, 20000));
        QCOMPARE(newcomer.types(), dealerSequence());
        QVERIFY(dribbler.waitClosed(20000));
        QVERIFY(sent < slowFrame.size());
        QVERIFY(!talker.closed());
        talker.login(164, "Talker");
        QVERIFY(talker.waitFrames(14));
    }

    // A full listener of silent logged-in peers, and no other traffic: the
    // moment the first may make room is a duty of the socket thread, which
    // would otherwise sleep until its sweep a minute later.
    void fullListenerLooksAgainWhenItsPeersGoSilent()
    {
        timings().connectionLimit = 2;
        timings().idleTimeoutMs = 1000;
        timings().socketIdleMs = 600000;
        startServer();
        Client first, second;
        QVERIFY(first.connectTo(dataPort()));
        QVERIFY(second.connectTo(dataPort()));
        first.login(141, "First");
        second.login(141, "Second");
        QVERIFY(first.waitFrames(10));
        QVERIFY(second.waitFrames(10));
        Client trader;
        QVERIFY(trader.connectTo(dataPort()));
        trader.login(141);
        QVERIFY(trader.waitFrames(10, 20000));
        QCOMPARE(trader.types(), dataSequence());
        QVERIFY(first.waitClosed());
    }

    // Peers that close in the middle of a frame leave nothing behind: no
    // connection record on the listeners or the socket thread, no request,
    // no pending output, no account.
    void peersClosingMidFrameLeaveNothingHeld()
    {
        startServer();
        fx_common::WorkingThread& thread = m_worker->socketThread();
        const size_t clients = thread.clientCount();
        const size_t requests = m_worker->requests().count();
        const size_t output = m_worker->output().count();
        const int accounts = m_worker->accounts().count();
        const QByteArray login = loginFrame(164, "GameMode", "x");
        for (int i = 0; i < 100; ++i) {
            Client peer;
            QVERIFY(peer.connectTo(i % 2 ? dataPort() : dealerPort()));
            peer.sendRaw(login.left(login.size() / 2));
            peer.socket().disconnectFromHost();
            if (peer.socket().state() != QAbstractSocket::UnconnectedState)
                QVERIFY(peer.socket().waitForDisconnected(10000));
        }
        QTRY_COMPARE_WITH_TIMEOUT(fx_common::ServerBase::processConnections(), 0u, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(thread.clientCount(), clients, 20000);
        QCOMPARE(m_worker->requests().count(), requests);
        QCOMPARE(m_worker->output().count(), output);
        QCOMPARE(m_worker->accounts().count(), accounts);

        // and the ports still serve
        Client dealer;
        QVERIFY(dealer.connectTo(dealerPort()));
        dealer.login(164);
        QVERIFY(dealer.waitFrames(7));
    }

    void silentConnectionTimesOut()
    {
        timings().loginTimeoutMs = 300;
        // The socket thread would not look in on its own before the test
        // gives up: only the login deadline can end its wait in time.
        timings().socketIdleMs = 600000;
        startServer();
        Client loggedIn;
        QVERIFY(loggedIn.connectTo(dataPort()));
        loggedIn.login(141);
        QVERIFY(loggedIn.waitFrames(10));
        Client silent;
        QVERIFY(silent.connectTo(dataPort()));
        QVERIFY(silent.waitClosed());
        QVERIFY(!loggedIn.closed());
        loggedIn.login(141);
        QVERIFY(loggedIn.waitFrames(20));
    }

    // A peer that never reads is closed at the output cap; the others are served.
    void outputCapClosesAPeerThatDoesNotRead()
    {
        timings().outputCap = 64 * 1024;
        startServer();
        Client slow;
        QVERIFY(slow.connectSmall(dataPort()));
        slow.login(141, "Slow", "x");
        QVERIFY(slow.waitFrames(10));
        main_client::CMainClient* account = m_worker->accounts().findClient("Slow", "x");
        QVERIFY(account);
        slow.stopReading();
        {
            std::lock_guard<std::mutex> lock(g_shutdownMutex);
            g_shutdownThreads.clear();
            g_recordShutdowns = true;
        }
        QByteArray logins;
        const QByteArray one = loginFrame(141, "Slow", "x");
        for (int i = 0; i < 20000; ++i)
            logins += one;
        slow.sendRaw(logins);

        Client other;
        QVERIFY(other.connectTo(dataPort()));
        other.login(141);
        // The worker still works through the slow peer's 20,000 logins.
        QVERIFY(other.waitFrames(10, 60000));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QMutexLocker lock(&m_worker->accounts().mutex());
                return account->dataSocket() == nullptr;
            }(),
            60000);
        QCOMPARE(m_worker->output().count(), size_t(0));
        other.login(141);
        QVERIFY(other.waitFrames(20));
        std::lock_guard<std::mutex> lock(g_shutdownMutex);
        g_recordShutdowns = false;
        QCOMPARE(g_shutdownThreads, QStringList{QStringLiteral("Th_gmdSocket")});
    }

    void dispatch_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("call");

        QByteArray four(4, '\0');
        four[0] = 7;
        QTest::newRow("18 cancel") << 18 << four << "DeleteOperationForClient GameMode";
        QTest::newRow("146 price") << 146 << priceRequest(1, 250) << "AddOperation GameMode 1 250 146 1";
        QTest::newRow("155 dead position") << 155 << four << "CloseDeadPosition GameMode 7";
        QByteArray balance;
        {
            std::vector<unsigned char> b;
            dealproto::ByteWriter w(b);
            w.f32(100000.0f);
            balance = QByteArray(reinterpret_cast<const char*>(b.data()), 4);
        }
        QTest::newRow("162 balance") << 162 << balance << "ChangeDepo GameMode 100000.00";
        QByteArray tooMuch;
        {
            std::vector<unsigned char> b;
            dealproto::ByteWriter w(b);
            w.f32(100000.01f);
            tooMuch = QByteArray(reinterpret_cast<const char*>(b.data()), 4);
        }
        QTest::newRow("162 above the cap") << 162 << tooMuch << "SendChangeDepoReject GameMode";
        wire::PositionQNAddEx deal;
        deal.instrumentId = 2;
        deal.lots = 1.5f;
        deal.rate = 13125;
        deal.profitLimit = 50;
        deal.lossLimit = -1;
        const char* deals[] = {"AddPosition", "ChangePosition", "DeletePosition", "ChangeLimit"};
        for (int i = 0; i < 4; ++i)
            QTest::newRow(qPrintable(QString::number(174 + i)))
                << 174 + i << bodyOf(deal) << QString("%1 GameMode 2 1.5 13125 50 -1").arg(deals[i]);
        wire::ChangeQuoteTypeInfo type;
        type.requestId = 9;
        type.dealType = 0;
        type.range = 5;
        QTest::newRow("186 deal type") << 186 << bodyOf(type) << "ChangeQuoteType GameMode 9 0 5";
        wire::InstantExecuteInfo instant;
        instant.requestId = 4;
        instant.operation = 2;
        instant.instrumentId = 3;
        instant.amount = 15000;
        instant.rate = 8124;
        instant.profitFlag = 1;
        instant.profitLimit = 2500;
        instant.lossFlag = 0;
        instant.lossLimit = -100;
        instant.word38 = 77;
        QTest::newRow("190 instant") << 190 << bodyOf(instant)
                                     << "InstantExecute GameMode 4 2 3 15000 8124 1/2500 0/-100 77";
        QTest::newRow("190 kept bytes only")
            << 190 << bodyOf(instant).left(40) << "InstantExecute GameMode 4 2 3 15000 8124 1/2500 0/-100 77";
        wire::InstantExecuteProcessedInfo processed;
        processed.requestId = 4;
        processed.instrumentId = 3;
        QTest::newRow("193 processed") << 193 << bodyOf(processed) << "InstantExecuteProcessed GameMode 4 3";
        wire::OperatHeadReportFIO head;
        head.reportId = 11;
        head.from = 40000;
        head.to = 40010;
        QTest::newRow("200 full report") << 200 << bodyOf(head) << "GetReport GameMode 11 40000 40010 full";
        head.sortOrder = 1;
        QTest::newRow("200 by type") << 200 << bodyOf(head) << "GetReport GameMode 11 40000 40010 byType";
    }
    void dispatch()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, body);
        QFETCH(QString, call);
        startServer();
        Client dealer;
        QVERIFY(dealer.connectTo(dealerPort()));
        dealer.login(164);
        QVERIFY(dealer.waitFrames(7));
        dealer.send(type, body);
        QTRY_COMPARE(m_calls->lines(), QStringList{call});
        QCOMPARE(dealer.frames().size(), 7);
    }

    // The types the dealer does not serve get no answer and reach nothing; an
    // instant execution for an instrument the dealer lacks neither.
    void dropList()
    {
        startServer();
        Client data;
        QVERIFY(data.connectTo(dataPort()));
        data.login(141);
        QVERIFY(data.waitFrames(10));
        const int dropped[] = {4,   217, 28,  33,  67,  107, 108, 122, 123, 124,
                               127, 128, 129, 133, 157, 161, 171, 184, 197};
        for (const int type : dropped)
            data.send(type, QByteArray(60, '\x01'));
        wire::InstantExecuteInfo unknown;
        unknown.instrumentId = 6;
        data.send(190, bodyOf(unknown));
        QByteArray four(4, '\0');
        four[0] = 3;
        data.send(155, four);
        QTRY_COMPARE(m_calls->lines(), QStringList{"CloseDeadPosition GameMode 3"});
        QCOMPARE(data.frames().size(), 10);
        QVERIFY(!data.closed());
    }

    void stopFreesThePortsAndThreads()
    {
        startServer();
        const quint16 dealer = dealerPort();
        const quint16 data = dataPort();
        Client client;
        QVERIFY(client.connectTo(dealer));
        client.login(164);
        QVERIFY(client.waitFrames(7));
        m_worker->EndWork();
        QCOMPARE(m_host->unsubscribed.load(), 11);
        QVERIFY(client.waitClosed());
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), dealer));
        QTcpServer probe2;
        QVERIFY(probe2.listen(QHostAddress(QStringLiteral("127.0.0.1")), data));
        QVERIFY(!m_worker->socketThread().isRunning());
        m_worker.reset();
    }

    void portTakenIsReported()
    {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        m_calls = std::make_unique<Recorder>();
        m_worker = std::make_unique<main_work::CMainWorker>(holder.serverPort(), 0, *m_host);
        m_worker->StartWork();
        QTRY_COMPARE(m_host->errors(), QList<unsigned>{holder.serverPort()});
        QVERIFY(m_worker->dataPort() != 0);
    }
};

QTEST_MAIN(TestDealerServer)
#include "tst_dealerserver.moc"
