// The game-statistics session against the scripted dealer on loopback: its
// login on the dealer connection only, the statistics packets one job after
// the other, the close once the queue is empty, and the jobs that cannot be
// sent, and those that must not go to the local game-mode dealer.
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/gamemode/gameobject.h"
#include "modules/dealing/idsproperty.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/tests/common/fakedealer.h"
#include "modules/dealing/tests/common/recordingsession.h"
#include "modkit/sock/doublesocket.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace dealingtest;
using idsGame::CIDSGameObject;

namespace {
// The dealing widget as the statistics session sees it: it answers the
// wake-up event as the dealing window does.
class COwner : public QObject
{
public:
    CIDSGameObject* game = nullptr;
    int wakeUps = 0;

protected:
    void customEvent(QEvent* event) override
    {
        if (int(event->type()) == events::IdsGameEvent && game) {
            ++wakeUps;
            game->WakeUpProcess();
        }
    }
};

QByteArray jobAnswer(int32_t id)
{
    return QByteArray(reinterpret_cast<const char*>(&id), sizeof(id));
}

int32_t jobOf(const QByteArray& body)
{
    int32_t id = -1;
    if (body.size() >= 4)
        std::memcpy(&id, body.constData(), sizeof(id));
    return id;
}

// A host in game mode gives the trading session the local dealer's set.
class CGameModeHost : public CRecordingHost
{
public:
    AddressServer* GetAddressForName(const char* login, int kind) override
    {
        return kind == 0 && mode == 1 ? &local : CRecordingHost::GetAddressForName(login, kind);
    }
    AddressServer local;
};
} // namespace

class TestGameObject : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    std::unique_ptr<CRecordingHost> host;
    std::unique_ptr<CFakeDealer> dealer;
    std::unique_ptr<COwner> owner;
    std::unique_ptr<CIdsProperty> settings;
    std::unique_ptr<CIDSGameObject> game;

    QList<Frame> statistics() const
    {
        QList<Frame> out;
        for (const Frame& f : dealer->Frames())
            if (f.type == 184)
                out << f;
        return out;
    }
    int logins() const
    {
        int n = 0;
        for (const Frame& f : dealer->Frames())
            n += f.type == 164 && f.role == RoleDealer;
        return n;
    }
    void make(const QString& login)
    {
        game = std::make_unique<CIDSGameObject>(nullptr, owner.get(), settings.get());
        owner->game = game.get();
        game->SetCredentials(login, QStringLiteral("secret"));
    }
    // The job is sent after the dealer's login answer.
    void loggedInWith(int job)
    {
        QTRY_COMPARE_WITH_TIMEOUT(logins(), 1, 10000);
        dealer->Send(RoleDealer, 192, QByteArray(8, '\0'));
        QTRY_COMPARE_WITH_TIMEOUT(statistics().size(), 1, 5000);
        QCOMPARE(jobOf(statistics().at(0).body), job);
        QCOMPARE(game->loginState(), int(CIDSGameObject::LoginDone));
    }

private slots:
    void initTestCase() { env.setUp(); }

    void init()
    {
        dealingTimings().keepAliveMs = 60000;
        host = std::make_unique<CRecordingHost>();
        dealer = std::make_unique<CFakeDealer>();
        QVERIFY(dealer->Listen());
        host->SetServers(dealer->Port(RoleData), dealer->Port(RoleDealer));
        owner = std::make_unique<COwner>();
        settings = std::make_unique<CIdsProperty>(QStringLiteral("/sounds"));
    }
    void cleanup()
    {
        dealingTimings().statisticsRetryMs = DealingTimings().statisticsRetryMs;
        dealingTimings().statisticsRetryMostMs = DealingTimings().statisticsRetryMostMs;
        game.reset();
        owner.reset();
        dealer.reset();
        host.reset();
    }

    // One job: the trader's login on the dealer connection only, one 184 of
    // 25 bytes for a 5-character login, and the close after its answer.
    void oneJob()
    {
        make("trade");
        QSignalSpy closed(dealer.get(), SIGNAL(connectionClosed(int)));
        game->addJob(idsGame::OperGameModeOn);
        QCOMPARE(game->loginState(), int(CIDSGameObject::LoginIdle)); // nothing runs inside the caller
        loggedInWith(1);
        QCOMPARE(LoginOf(dealer->FramesOf(RoleDealer).at(0).body), QStringLiteral("trade"));
        QCOMPARE(dealer->Connections(RoleData), 0);
        const QByteArray body = statistics().at(0).body;
        QCOMPARE(body.size(), 25);
        QCOMPARE(int(uint8_t(body.at(6))), 12); // the login's length field
        QCOMPARE(body.mid(7, 6), QByteArray("Linux", 6));
        dealer->Send(RoleDealer, 184, jobAnswer(1));
        QTRY_VERIFY_WITH_TIMEOUT(closed.count() > 0, 5000);
        QCOMPARE(game->loginState(), int(CIDSGameObject::LoginIdle));
        QCOMPARE(statistics().size(), 1);
    }

    // Two jobs queued before the login answer: one after the other, each
    // after the previous answer; then the close.
    void twoJobsInTurn()
    {
        make("trade");
        QSignalSpy closed(dealer.get(), SIGNAL(connectionClosed(int)));
        game->addJob(idsGame::OperGameModeOn);
        game->addJob(idsGame::OperDeal);
        loggedInWith(1);
        dealer->Send(RoleDealer, 184, jobAnswer(1));
        QTRY_COMPARE_WITH_TIMEOUT(statistics().size(), 2, 5000);
        QCOMPARE(jobOf(statistics().at(1).body), 2);
        QCOMPARE(closed.count(), 0);
        dealer->Send(RoleDealer, 184, jobAnswer(2));
        QTRY_VERIFY_WITH_TIMEOUT(closed.count() > 0, 5000);
        QCOMPARE(logins(), 1);
    }

    // Answers that are not the current job's change nothing.
    void answersThatChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("foreign job id") << jobAnswer(7);
        QTest::newRow("shorter than a job id") << QByteArray(3, '\1');
        QTest::newRow("empty") << QByteArray();
    }
    void answersThatChangeNothing()
    {
        QFETCH(QByteArray, answer);
        make("trade");
        game->addJob(idsGame::OperGameModeOn);
        loggedInWith(1);
        const int wakeUps = owner->wakeUps;
        dealer->Send(RoleDealer, 184, answer);
        // A second login answer sends the current job again; once it is in,
        // the answer before it has been handled.
        dealer->Send(RoleDealer, 192, QByteArray(8, '\0'));
        QTRY_COMPARE_WITH_TIMEOUT(statistics().size(), 2, 5000);
        QCOMPARE(jobOf(statistics().at(1).body), 1);
        QCOMPARE(owner->wakeUps, wakeUps);
        QCOMPARE(game->current().busy, 1);
        QVERIFY(dealer->IsConnected(RoleDealer));
        QCOMPARE(game->loginState(), int(CIDSGameObject::LoginDone));
    }

    // A job that cannot log in empties the queue and returns to idle, so the
    // next job tries again instead of waiting for the object's life.
    void refusedLoginEmptiesTheQueue_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("address");
        QTest::newRow("login kind 4") << "1B2345" << true;
        QTest::newRow("login kind 5") << "012345" << true;
        QTest::newRow("login kind 6") << "FB2345" << true;
        QTest::newRow("no server address") << "trade" << false;
    }
    void refusedLoginEmptiesTheQueue()
    {
        QFETCH(QString, login);
        QFETCH(bool, address);
        host->withAddress = address;
        make(login);
        game->addJob(idsGame::OperGameModeOn);
        game->addJob(idsGame::OperDeal);
        QTRY_COMPARE_WITH_TIMEOUT(owner->wakeUps, 2, 5000);
        QCOMPARE(game->queued(), 0);
        QCOMPARE(game->loginState(), int(CIDSGameObject::LoginIdle));
        QCOMPARE(game->current().busy, 0);
        QCOMPARE(dealer->Connections(RoleDealer), 0);
        if (address)
            return;
        // With a server again, the next job logs in.
        host->withAddress = true;
        game->addJob(idsGame::OperDeal);
        loggedInWith(2);
    }

    // The server's close: the queue goes and the session is idle.
    void serverCloses()
    {
        make("trade");
        game->addJob(idsGame::OperGameModeOn);
        loggedInWith(1);
        game->addJob(idsGame::OperDeal);
        game->addJob(idsGame::OperDeal);
        dealer->Send(RoleDealer, 59, QByteArray());
        QTRY_COMPARE_WITH_TIMEOUT(game->loginState(), int(CIDSGameObject::LoginIdle), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(game->queued(), 0, 5000);
        QCOMPARE(statistics().size(), 1);
    }

    // In game mode the statistics never log in at the local dealer, where
    // the game account's login would take its dealer connection from the
    // trading session: a real server that shares one of its dealer
    // endpoints gets none; another one, or any outside game mode, does.
    void noStatisticsAtTheLocalDealer_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("firstShared");
        QTest::addColumn<bool>("secondShared");
        QTest::addColumn<bool>("sent");
        QTest::newRow("game mode, same dealer") << 1 << true << true << false;
        QTest::newRow("game mode, shares its second endpoint") << 1 << false << true << false;
        QTest::newRow("game mode, another server") << 1 << false << false << true;
        QTest::newRow("normal mode, same dealer") << 0 << true << true << true;
    }
    void noStatisticsAtTheLocalDealer()
    {
        QFETCH(int, mode);
        QFETCH(bool, firstShared);
        QFETCH(bool, secondShared);
        QFETCH(bool, sent);
        const AddressServer real = host->address;
        host.reset();
        auto gameHost = std::make_unique<CGameModeHost>();
        gameHost->SetServers(dealer->Port(RoleData), dealer->Port(RoleDealer));
        gameHost->mode = mode;
        gameHost->local = real;
        if (!firstShared)
            gameHost->local.dealerPort = real.dealerPort + 1;
        if (!secondShared)
            std::strcpy(gameHost->local.dealerHost2, "127.0.0.2");
        host = std::move(gameHost);
        make("GameMode");
        game->addJob(idsGame::OperDeal);
        QTRY_COMPARE_WITH_TIMEOUT(owner->wakeUps, 1, 5000);
        if (sent) {
            loggedInWith(2);
            return;
        }
        QCOMPARE(game->queued(), 0);
        QCOMPARE(game->loginState(), int(CIDSGameObject::LoginIdle));
        QCOMPARE(dealer->Connections(RoleDealer), 0);
        QCOMPARE(logins(), 0);
    }

    // Practice without a network: the real dealer cannot be reached. The
    // statistics session's dialling never reaches the status bar; after a
    // failed dial it stops, keeps its job and tries again later, each wait
    // twice the last up to the most; when the dealer is back the job goes.
    void unreachableDealerIsQuietAndBacksOff()
    {
        RefusedPort refused;
        const quint16 dealerPort = refused.port();
        host->SetServers(dealer->Port(RoleData), dealerPort);
        dealingTimings().statisticsRetryMs = 1000;
        dealingTimings().statisticsRetryMostMs = 2000;
        make("trade");
        struct
        {
            int n = 0;
            int count() const { return n; }
        } dials;
        connect(&game->connection(), &CConnectSession::StartDealerConnect, this, [&dials] { ++dials.n; });
        game->addJob(idsGame::OperGameModeOn);
        // The first dial fails: no more dialling until the next try.
        QTRY_VERIFY_WITH_TIMEOUT(game->retryPending(), 10000);
        QCOMPARE(dials.count(), 1);
        QCOMPARE(game->connection().dealerPair().state(), int(CDoubleSocket::StateOff));
        QCOMPARE(game->connection().dataPair().state(), int(CDoubleSocket::StateOff));
        QCOMPARE(game->loginState(), int(CIDSGameObject::LoginIdle));
        QCOMPARE(game->queued(), 1);
        QCOMPARE(game->retryDelayMs(), 2000);
        // A job queued meanwhile waits for the same try.
        game->addJob(idsGame::OperDeal);
        QTRY_COMPARE_WITH_TIMEOUT(owner->wakeUps, 2, 5000);
        QVERIFY(game->retryPending());
        QCOMPARE(dials.count(), 1);
        // The next try, one dial, fails as well: the wait is at its most.
        QTRY_COMPARE_WITH_TIMEOUT(dials.count(), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(game->retryPending(), 10000);
        QCOMPARE(dials.count(), 2);
        QCOMPARE(game->connection().dealerPair().state(), int(CDoubleSocket::StateOff));
        QCOMPARE(game->queued(), 2);
        QCOMPARE(game->retryDelayMs(), 2000);
        QCOMPARE(host->statusTexts, QStringList());

        // The dealer is back where it was: both jobs go, in order.
        refused.release();
        dealer.reset();
        dealer = std::make_unique<CFakeDealer>();
        QVERIFY(dealer->Listen(0, dealerPort));
        loggedInWith(1);
        dealer->Send(RoleDealer, 184, jobAnswer(1));
        QTRY_COMPARE_WITH_TIMEOUT(statistics().size(), 2, 10000);
        QCOMPARE(jobOf(statistics().at(1).body), 2);
        QCOMPARE(game->retryDelayMs(), 1000);
        QCOMPARE(host->statusTexts, QStringList());
    }

    // A login that does not fit packet 184's one-byte length drops the job.
    void loginTooLongForTheStatistics()
    {
        make(QString(130, QLatin1Char('t')));
        game->addJob(idsGame::OperGameModeOn);
        QTRY_COMPARE_WITH_TIMEOUT(logins(), 1, 10000);
        QSignalSpy closed(dealer.get(), SIGNAL(connectionClosed(int)));
        dealer->Send(RoleDealer, 192, QByteArray(8, '\0'));
        QTRY_COMPARE_WITH_TIMEOUT(game->current().busy, 0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(closed.count() > 0, 5000);
        QCOMPARE(statistics().size(), 0);
    }
};

QTEST_MAIN(TestGameObject)
#include "tst_gameobject.moc"
