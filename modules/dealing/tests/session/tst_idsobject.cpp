// The dealing session against the scripted dealer on loopback: the login as
// a dealing server answers it and as the game-mode dealer does, logging in
// again after a lost connection, rejects, and the requests byte for byte.
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/deal/confirmdealpage.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/idsproperty.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/common/fakedealer.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/common/recordingsession.h"
#include "modkit/records/dealingrecords.h"
#include "modules/dealing/tests/common/scripts.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace dealingtest;

namespace {
// The dealing widget as the session sees it: where events are posted.
class COwner : public QObject
{
public:
    // Event types in order of delivery. The texts list grows only with error events, so its
    // positions do not match those in this list.
    QList<int> events;
    QStringList texts;

protected:
    // Posted events get here when the event loop runs, not inside the call that posts them. Tests
    // therefore poll for an expected event and process pending events before they claim that one
    // did not come.
    void customEvent(QEvent* event) override
    {
        events << int(event->type());
        if (auto* error = dynamic_cast<events::ErrorEvent*>(event))
            texts << error->text;
    }
};

// Keeps the order of arrival, so a test can compare the start of a conversation with a list of
// types without looking at the bodies.
QList<int> typesOf(const QList<Frame>& frames)
{
    QList<int> out;
    for (const Frame& f : frames)
        out << f.type;
    return out;
}

// Bodies are compared as spaced hex text so that a failed QCOMPARE prints the bytes in readable
// form.
QByteArray hex(const QByteArray& bytes)
{
    return bytes.toHex(' ');
}
} // namespace

class TestIdsObject : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    // The session is built with plain pointers to owner and settings, so both must outlive it. The
    // host must know the dealer's ports before a login. init() builds in that order, and cleanup()
    // takes the session down first.
    std::unique_ptr<CRecordingHost> host;
    std::unique_ptr<CFakeDealer> dealer;
    std::unique_ptr<COwner> owner;
    std::unique_ptr<CIdsProperty> settings;
    std::unique_ptr<CIdsObject> session;
    QStringList sounds;
    QStringList modals;

    // Both logins arrived at the dealer.
    bool loginsArrived(int connections = 1)
    {
        // Each comparison adds 0 or 1, so the result is true only if the given connection carried
        // exactly one login on each role: type 141 on data and 164 on the dealer connection. A
        // repeated login makes it false again.
        int data = 0, deal = 0;
        for (const Frame& f : dealer->Frames()) {
            data += f.role == RoleData && f.type == 141 && f.connection == connections;
            deal += f.role == RoleDealer && f.type == 164 && f.connection == connections;
        }
        return data == 1 && deal == 1;
    }

    // Sends the frames in list order on the data connection. Order between this and sendDealer()
    // is not fixed by the calls alone; where it matters, a test waits for a signal in between.
    void sendData(const QList<QPair<int, QByteArray>>& frames)
    {
        for (const auto& f : frames)
            dealer->Send(RoleData, f.first, f.second);
    }
    void sendDealer(const QList<QPair<int, QByteArray>>& frames)
    {
        for (const auto& f : frames)
            dealer->Send(RoleDealer, f.first, f.second);
    }

    // The login as a dealing server answers it; the dealer connection's
    // login answer goes first, so option 32 is known on both connections.
    void logIn()
    {
        // The result 0 says that the login was taken up, not that it succeeded. The scripted
        // dealer can answer only after the session has connected, hence the wait for both login
        // frames before anything is sent.
        QCOMPARE(session->authorization("demo", "secret", tioDealing), 0);
        QTRY_VERIFY_WITH_TIMEOUT(loginsArrived(), 10000);
        // The spy is set up before the answer is sent, and the signal can arrive only while the
        // event loop runs inside wait(). Created after the send and a pass of the loop, it could
        // miss the signal and time out.
        QSignalSpy dealerUp(session.get(), SIGNAL(DealerServerIsConnect()));
        // The answer carries session number 7, protocol word 2 and the option bits 0x20, which is
        // 32. Later tests find the 7 in a request body and the 2 in the choice of report request.
        sendDealer({{192, LoginAnswer(7, 2, 0x20)}});
        QVERIFY(dealerUp.wait(5000));
        QSignalSpy working(session.get(), SIGNAL(StartInterfaceIds()));
        // The instruments (90) go before the positions (209), because a position is tied to its
        // instrument and the tests check that link. The 207 goes last on this connection and on
        // the dealer connection, after the records the tests read back.
        sendData({{192, LoginAnswer(7, 2, 0x20)},
                  {172, Version(1, 2, 3, 45)},
                  {206, {}},
                  {90, ThreeInstruments()},
                  {209, Positions209({{1, 1.0}})},
                  {213, UserInfoStepRecord(QStringLiteral("demo"))},
                  {208, QByteArray(1, char(2))},
                  {212, Tariff(204, QStringLiteral("Platinum"))},
                  {207, {}}});
        // The build number 46 differs from the 45 on the data connection so that a mix-up of the
        // two versions shows. The values 99 and 2000 and the option byte 8 are read back by the
        // login tests as the maximum range, the cancel delay and the returned commission.
        sendDealer({{172, Version(1, 2, 3, 46)},
                    {206, {}},
                    {185, MarketRanges(-1, 1, -1, 0, 99)},
                    {215, DealOptions("<P BtnCancelInstant=\"2000\"/>")},
                    {208, QByteArray(1, char(8))},
                    {207, {}}});
        // Several tests start from here: a working session with one open position, a balance of
        // 5000 and both connections up.
        QVERIFY(working.wait(5000));
    }

private slots:
    void initTestCase() { env.setUp(); }

    // Runs before each test function and each data row, so recorded frames, events, sounds and
    // boxes start empty.
    void init()
    {
        // A minute between keep-alives is longer than the waits in these tests, so such frames do
        // not mix with the recorded ones, whose order and last entry are compared.
        dealingTimings().keepAliveMs = 60000;
        host = std::make_unique<CRecordingHost>();
        dealer = std::make_unique<CFakeDealer>();
        QVERIFY(dealer->Listen());
        // The ports are known only once the dealer listens, so the host gets them here, ahead of
        // any login that asks it for an address.
        host->SetServers(dealer->Port(RoleData), dealer->Port(RoleDealer));
        owner = std::make_unique<COwner>();
        settings = std::make_unique<CIdsProperty>(QStringLiteral("/sounds"));
        session = std::make_unique<CIdsObject>(nullptr, owner.get(), settings.get());
        sounds.clear();
        modals.clear();
        // Nothing is played. Each sound is noted as its element number, a space and the path, for
        // example "1 /sounds/startQuarne.wav".
        dealing::setSoundPlayer(
            [this](int element, const QString& path) { sounds << QString::number(element) + ' ' + path; });
        // Answers a dialog with Accepted at once and without showing it, so a box cannot hold up a
        // test. It is noted as title, bar and text; a dialog that is not a CMyFormMessage leaves
        // the part after the bar empty.
        dealing::setModalRunner([this](QDialog& dialog) {
            auto* form = qobject_cast<CMyFormMessage*>(&dialog);
            modals << dialog.windowTitle() + '|' + (form ? form->text() : QString());
            return int(QDialog::Accepted);
        });
    }
    void cleanup()
    {
        // The session goes first because it holds pointers to the owner and the settings. The
        // sound and modal handlers capture this object, so they are taken out as well and cannot
        // be called after the test.
        session.reset();
        dealer.reset();
        owner.reset();
        settings.reset();
        host.reset();
        dealing::setSoundPlayer(nullptr);
        dealing::setModalRunner(nullptr);
    }

    // Each kind of event sounds a file the terminal ships: the default list
    // built with the staged sound folder names files that are there.
    void eventSoundsAreShipped_data()
    {
        QTest::addColumn<int>("element");
        QTest::addColumn<QString>("file");
        QTest::newRow("session begun") << 1 << "startQuarne.wav";
        QTest::newRow("session closed") << 2 << "logout.wav";
        QTest::newRow("deal under way") << 3 << "Doing.wav";
        QTest::newRow("price offered") << 4 << "GetPrice.wav";
        QTest::newRow("profit") << 5 << "ConfPlus.wav";
        QTest::newRow("loss") << 6 << "ConfMinus.wav";
        QTest::newRow("confirmed") << 7 << "ConfDeal.wav";
        QTest::newRow("error") << 8 << "ConfMinus.wav";
        QTest::newRow("dealer's message") << 9 << "mail.wav";
    }
    void eventSoundsAreShipped()
    {
        QFETCH(int, element);
        QFETCH(QString, file);
        // The session made by init() points at the settings that the next line replaces, so it has
        // to be destroyed before them. The new one is built over the staged sound folder.
        session.reset();
        settings = std::make_unique<CIdsProperty>(QStringLiteral(FX_SOUND_DIR));
        session = std::make_unique<CIdsObject>(nullptr, owner.get(), settings.get());
        session->playSound(element);
        const QString path = QStringLiteral(FX_SOUND_DIR "/") + file;
        QCOMPARE(sounds, QStringList{QString::number(element) + ' ' + path});
        QFile sound(path);
        QVERIFY2(sound.open(QIODevice::ReadOnly), qPrintable(path));
        // A WAVE file starts with "RIFF", four bytes of size and "WAVE", twelve bytes together.
        // Checking both words catches a file that has the right name but other contents; the size
        // between them is left out.
        const QByteArray head = sound.read(12);
        QVERIFY(head.startsWith("RIFF") && head.endsWith("WAVE"));
    }

    void loginAsADealingServerAnswers()
    {
        QSignalSpy ok(session.get(), SIGNAL(authorizationOk()));
        QSignalSpy init(session.get(), SIGNAL(InitSystem()));
        QSignalSpy working(session.get(), SIGNAL(StartInterfaceIds()));
        logIn();
        QCOMPARE(session->GetStateIds(), 2);
        QCOMPARE(session->interfaceState(), 1);
        QCOMPARE(ok.count(), 1);
        QCOMPARE(init.count(), 1);
        QCOMPARE(working.count(), 1);
        QCOMPARE(sounds, QStringList{QStringLiteral("1 /sounds/startQuarne.wav")});
        // The platform information went out before the option list, on data only.
        QTRY_VERIFY(typesOf(dealer->FramesOf(RoleData)).size() >= 3);
        // Only the first frames are compared, since more may follow. After its login (141) the
        // data connection sends 217 and then 4, while the dealer connection goes from its login
        // (164) straight to 4.
        QCOMPARE(typesOf(dealer->FramesOf(RoleData)).mid(0, 3), (QList<int>{141, 217, 4}));
        QCOMPARE(typesOf(dealer->FramesOf(RoleDealer)).mid(0, 2), (QList<int>{164, 4}));
        QCOMPARE(dealer->FramesOf(RoleDealer)[1].body, QByteArray::fromHex("02007f01"));
        // The business-game flag reached the main window.
        const QList<SentRecord> group = host->core.Of(MWI_SET_GAME_ACCOUNT_GROUP);
        QCOMPARE(group.size(), 1);
        QCOMPARE(group[0].target, host->mainWindow);
        QCOMPARE(group[0].wparam, FX_WPARAM(0));
        QCOMPARE(session->GetServiceLevels().PicturePath(), QStringLiteral(":/platinumLevel.png"));
        QVERIFY(session->GetServiceLevels().ServicePicture());
        QVERIFY(!session->GetServiceLevels().ServicePicture()->isNull());
        // The 2000 comes from the BtnCancelInstant attribute in the option text that logIn()
        // sends, so this covers the way from frame 215 through the parser to the option.
        QCOMPARE(session->dealOptions().delay(), 2000);
        QCOMPARE(session->version(tcData).getVersionStr(), QStringLiteral("1.2.3 (45)"));
        QCOMPARE(session->version(tcDealer).getVersionStr(), QStringLiteral("1.2.3 (46)"));
        QCOMPARE(session->marketRanges().dealType, uint16_t(1));
        QCOMPARE(session->marketRanges().marketRange, int16_t(-1));
        QVERIFY(session->dealTypeSwitchAvailable());
        QCOMPARE(session->userInfo().balance, 5000.0);
        QCOMPARE(session->userInfo().name, QStringLiteral("demo"));
        QCOMPARE(session->GetTypeAccount(), 1);
        QCOMPARE(session->getDataPos().live().size(), size_t(1));
        // A position arrives with no more than an instrument number. A non-null pointer shows that
        // it was matched with the list from frame 90.
        QVERIFY(session->getDataPos().live()[0].instrument);
        QVERIFY(session->HaveReturnComission()); // trader option 8 on the dealer connection
        QCOMPARE(session->Instruments()->count(), 3);
    }

    void gameModeLoginCompletesOnBothEnds()
    {
        // The canned sequence without its last frame: option 4 keeps the
        // login answers from counting, so nothing completes before 207.
        dealer->SetReaction([](CFakeDealer& d, const Frame& frame) {
            // Only the two login frames get an answer. The session's other frames are recorded and
            // left alone, so the sequence is sent once for each login frame.
            if (frame.type != 141 && frame.type != 164)
                return;
            QList<QByteArray> frames = CFakeDealer::GameModeLoginSequence(frame.role, LoginOf(frame.body));
            frames.removeLast();
            // The frames are joined and written in one go, so the session may find several in a
            // single read and has to split them itself.
            QByteArray all;
            for (const QByteArray& bytes : frames)
                all += bytes;
            d.SendRaw(frame.role, all);
        });
        QSignalSpy ok(session.get(), SIGNAL(authorizationOk()));
        QSignalSpy tariff(session.get(), SIGNAL(InitUserExChanged()));
        QSignalSpy ranges(session.get(), SIGNAL(DealerServerIsConnect()));
        // This login starts through ReInitConnect(), with no name or password in the call, unlike
        // the other tests, which use authorization().
        QCOMPARE(session->ReInitConnect(), 0);
        QVERIFY(tariff.wait(10000));
        // wait() returns only for a new emission. If the dealer connection was up before the
        // tariff came, its signal has already been counted and a wait for another would time out.
        if (ranges.isEmpty())
            QVERIFY(ranges.wait(5000));
        QTRY_COMPARE(session->marketRanges().maximumRange, uint16_t(99));
        QTRY_COMPARE(session->GetServiceLevels().GetTariffInfo().GetTariffId(), 203);
        QCOMPARE(session->GetStateIds(), 0);
        QCOMPARE(session->userInfo().name, QStringLiteral("GameMode"));
        // The two 207 frames are sent one at a time to show that both are needed. After the first
        // the data side has ended its phase, but the state is still 0 and authorizationOk() has
        // not come; the second, on the dealer connection, takes the state to 2.
        dealer->Send(RoleData, 207);
        QTRY_VERIFY(session->initState().data().phase() == initialization::BaseServer::PhaseEnded);
        QCOMPARE(session->GetStateIds(), 0);
        QCOMPARE(ok.count(), 0);
        dealer->Send(RoleDealer, 207);
        QVERIFY(ok.wait(5000));
        QCOMPARE(session->GetStateIds(), 2);
        QCOMPARE(session->userInfo().balance, 5000.0);
        QCOMPARE(session->GetTypeDefaultNeedService(), QStringLiteral("Silver"));
    }

    // The new data login's position list comes inside its initialisation;
    // the window hears of it once, when the session works again.
    void dataConnectionLostWhileWorking()
    {
        logIn();
        QSignalSpy ok(session.get(), SIGNAL(authorizationOk()));
        QSignalSpy working(session.get(), SIGNAL(StartInterfaceIds()));
        QSignalSpy rebound(session.get(), SIGNAL(RebindInstrument()));
        dealer->Close(RoleData);
        // The session reconnects and logs in by itself; the test only cuts the line. Waiting for
        // 141 as the last data frame makes sure that the answer below goes to the new connection
        // after its login.
        QTRY_VERIFY_WITH_TIMEOUT(dealer->Connections(RoleData) == 2 && dealer->FramesOf(RoleData).last().type == 141,
                                 15000);
        sendData({{192, LoginAnswer(7, 2, 0x20)}});
        // While the data connection initialises again the interface state is 2, and it returns to
        // 1 at the end. The session state stays at 2 throughout, so the session counts as logged
        // in during the gap.
        QTRY_COMPARE(session->interfaceState(), 2);
        QCOMPARE(session->GetStateIds(), 2);
        sendData({{206, {}},
                  {90, ThreeInstruments()},
                  {209, Positions209({{1, 1.0}})},
                  {213, UserInfoStepRecord(QStringLiteral("demo"))},
                  {207, {}}});
        QVERIFY(working.wait(5000));
        QCOMPARE(session->interfaceState(), 1);
        // A reconnect counts as resumed work, not as a new login: StartInterfaceIds() comes once
        // and authorizationOk() not at all. RebindInstrument() comes once too, although the
        // position list arrived in the middle of the initialisation.
        QCOMPARE(working.count(), 1);
        QCOMPARE(ok.count(), 0);
        QCOMPARE(rebound.count(), 1);
        QCOMPARE(session->getDataPos().live().size(), size_t(1));
        QVERIFY(session->getDataPos().live().front().instrument);
    }

    void dealerConnectionLostWhileWorking()
    {
        logIn();
        QSignalSpy ok(session.get(), SIGNAL(authorizationOk()));
        QSignalSpy working(session.get(), SIGNAL(StartInterfaceIds()));
        QSignalSpy dealerUp(session.get(), SIGNAL(DealerServerIsConnect()));
        QSignalSpy dealType(session.get(), SIGNAL(ChangeTypeDeal(market_ranges::CMarketRanges)));
        dealer->Close(RoleDealer);
        QTRY_VERIFY_WITH_TIMEOUT(
            dealer->Connections(RoleDealer) == 2 && dealer->FramesOf(RoleDealer).last().type == 164, 15000);
        sendDealer({{192, LoginAnswer(7, 2, 0x20)}});
        QVERIFY(dealerUp.wait(5000));
        // These ranges differ from those of logIn(), so the market range of 3 in the signal must
        // come from the new connection. With the old value -1 the test could not tell a fresh
        // record from a kept one.
        sendDealer({{185, MarketRanges(5, 0, 3, 0, 50)}, {207, {}}});
        QVERIFY(dealType.wait(5000));
        QCOMPARE(dealType.last().at(0).value<market_ranges::CMarketRanges>().marketRange, int16_t(3));
        QCoreApplication::processEvents();
        // Losing the dealer connection leaves the data side alone, so the window is not told to
        // start again. The pending events are processed first, because a count of zero taken
        // earlier would prove little.
        QCOMPARE(working.count(), 0);
        QCOMPARE(ok.count(), 0);
        QCOMPARE(session->GetStateIds(), 2);
    }

    // The column "stops" says whether the reject ends the session. Code 3 does so on 160 only once
    // the session works, but on 194 during the login too. The last row holds code 3 in a body cut
    // to 9 bytes, which must have no effect.
    void rejects_data()
    {
        QTest::addColumn<bool>("afterLogin");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("stops");
        QTest::addColumn<int>("requestId"); // of the instant reject handed on, -1 none
        QTest::newRow("160 code 3 during login") << false << 160 << Reject(160, 3, "bye") << false << -1;
        QTest::newRow("160 code 3 when working") << true << 160 << Reject(160, 3, "bye") << true << -1;
        QTest::newRow("160 code 5 when working") << true << 160 << Reject(146, 5, "no") << false << -1;
        QTest::newRow("194 code 3 during login") << false << 194 << InstantReject(12, 3, "bye") << true << -1;
        QTest::newRow("194 request 768 code 0") << true << 194 << InstantReject(768, 0, "no") << false << 768;
        QTest::newRow("194 request 1023 code 3100") << true << 194 << InstantReject(1023, 3100, "no") << false << 1023;
        QTest::newRow("194 of 9 bytes") << true << 194 << InstantReject(3, 3, "").left(9) << false << -1;
    }
    void rejects()
    {
        QFETCH(bool, afterLogin);
        QFETCH(int, type);
        QFETCH(QByteArray, body);
        QFETCH(bool, stops);
        QFETCH(int, requestId);
        if (afterLogin) {
            logIn();
        } else {
            session->authorization("demo", "secret", tioDealing);
            QTRY_VERIFY_WITH_TIMEOUT(loginsArrived(), 10000);
        }
        QSignalSpy stopped(session.get(), SIGNAL(StopSession(int)));
        QSignalSpy instant(session.get(), SIGNAL(ServerRejectInstant(CReject)));
        QSignalSpy plain(session.get(), SIGNAL(ServerReject(int, QString, int)));
        QSignalSpy marker(session.get(), SIGNAL(ChangePasswordOk()));
        // An instant reject (194) travels on the dealer connection and a plain one (160) on data.
        // The marker further down has to use the same connection, since order holds only within
        // one.
        const int role = type == 194 ? RoleDealer : RoleData;
        dealer->Send(role, type, body);
        if (stops) {
            QVERIFY(stopped.wait(5000));
            // The error reaches the owner as a posted event, which may be delivered after
            // StopSession(), so it is polled for. By then the state is back to 0 and the text is
            // the one from the reject.
            QTRY_VERIFY(owner->events.contains(events::ServerError));
            QCOMPARE(session->GetStateIds(), 0);
            QCOMPARE(owner->texts, QStringList{QStringLiteral("bye")});
            return;
        }
        // Type 43 makes the session emit ChangePasswordOk(), which serves here as a marker. Sent
        // behind the reject on the same connection, it shows that the reject has been read;
        // without it the zero counts below could just mean that nothing had arrived yet.
        dealer->Send(role, 43);
        QVERIFY(marker.wait(5000));
        QCoreApplication::processEvents();
        QCOMPARE(stopped.count(), 0);
        QVERIFY(!owner->events.contains(events::ServerError));
        QCOMPARE(instant.count(), requestId >= 0 ? 1 : 0);
        if (requestId >= 0)
            QCOMPARE(instant.last().at(0).value<CReject>().requestId, requestId);
        // This holds for one row, code 5 when working. Reject(146, 5, "no") comes out as code 5,
        // the text, and 146, the type of the request that was refused.
        if (type == 160 && afterLogin) {
            QCOMPARE(plain.count(), 1);
            QCOMPARE(plain.last().at(0).toInt(), 5);
            QCOMPARE(plain.last().at(1).toString(), QStringLiteral("no"));
            QCOMPARE(plain.last().at(2).toInt(), 146);
        }
    }

    void closedByTheServer()
    {
        logIn();
        QSignalSpy stopped(session.get(), SIGNAL(StopSession(int)));
        // Frame 59 is the server's own close. It ends a working session with StopSession(0), one
        // message box and the log-out sound.
        dealer->Send(RoleData, 59);
        QVERIFY(stopped.wait(5000));
        QCOMPARE(stopped.last().at(0).toInt(), 0);
        QCOMPARE(session->GetStateIds(), 0);
        QCOMPARE(modals, QStringList{QStringLiteral("Attention!|The dealing server has closed the session.")});
        // The log-out sound follows the login sound.
        QCOMPARE(sounds.size(), 2);
        QVERIFY(sounds[1].startsWith("2 "));
        // Closing also clears what belonged to the login: the process ids begin at 1 again and the
        // login name is empty.
        QCOMPARE(session->GetNextProcessId(), 1);
        QCOMPARE(session->login(), QString());
    }

    // The dealer closes the session on both connections at once: one box,
    // run in its own loop as the program runs it, while the other close
    // arrives; a later login that the dealer closes is told again.
    void closedByTheServerOnBothConnectionsIsToldOnce()
    {
        // Takes the place of the runner from init(), which answers at once. This one runs the box
        // in its own event loop, and only then can the second close be read while the first box
        // still stands.
        CNestedModalRunner runner;
        QStringList told;
        runner.onShow = [&told](QDialog& dialog) {
            auto* form = qobject_cast<CMyFormMessage*>(&dialog);
            told << dialog.windowTitle() + '|' + (form ? form->text() : QString());
        };
        // Two rounds, because a guard against telling twice must be lifted by the next login: told
        // holds one entry after the first round and two after the second.
        for (int round = 0; round < 2; ++round) {
            logIn();
            QSignalSpy stopped(session.get(), SIGNAL(StopSession(int)));
            // Both closes before the session reads either.
            dealer->Send(RoleData, 59);
            dealer->Send(RoleDealer, 59);
            QVERIFY(stopped.wait(5000));
            QTRY_VERIFY(dealing::runningModals().isEmpty());
            // Whatever else was read from either connection has been taken.
            for (int i = 0; i < 5; ++i) {
                // Several passes, since handling one event may post another. The check for open
                // boxes is then repeated, as one of these passes could have opened a second box.
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
            QTRY_VERIFY(dealing::runningModals().isEmpty());
            QCOMPARE(stopped.count(), 1);
            QCOMPARE(told.size(), round + 1);
            QCOMPARE(told.last(), QStringLiteral("Attention!|The dealing server has closed the session."));
            QCOMPARE(session->GetStateIds(), 0);
            QCOMPARE(runner.timedOut, 0);
            // The dealer's side of the next login.
            dealer.reset();
            // loginsArrived() looks for exactly one login on connection 1, so the next round needs
            // a dealer with no recorded frames. The new one listens on its own ports, which the
            // host must be given before logIn() runs again.
            dealer = std::make_unique<CFakeDealer>();
            QVERIFY(dealer->Listen());
            host->SetServers(dealer->Port(RoleData), dealer->Port(RoleDealer));
        }
    }

    void notWorkingTimeDuringLoginIsShownOnce()
    {
        session->authorization("demo", "secret", tioDealing);
        QTRY_VERIFY_WITH_TIMEOUT(loginsArrived(), 10000);
        // The notice is sent before the login is answered. The owner must have it exactly once
        // when the login is complete, with its text.
        dealer->Send(RoleData, 106, Utf16(QStringLiteral("Closed for today")));
        logInRest();
        QTRY_COMPARE(owner->events.count(events::NotWorkTime), 1);
        QCOMPARE(owner->texts, QStringList{QStringLiteral("Closed for today")});
        QSignalSpy marker(session.get(), SIGNAL(ChangePasswordOk()));
        // A second notice now comes while the session works. The marker behind it shows that it
        // was read, and the count staying at 1 shows that it was not passed on.
        dealer->Send(RoleData, 106, Utf16(QStringLiteral("Again")));
        dealer->Send(RoleData, 43);
        QVERIFY(marker.wait(5000));
        QCoreApplication::processEvents();
        QCOMPARE(owner->events.count(events::NotWorkTime), 1);
    }

    void requestsByteForByte()
    {
        // A working session is needed because several bodies repeat what the login brought, such
        // as the session number 7 and the market ranges.
        logIn();
        session->setCancelOperation();
        session->RefreshDataServer();
        session->QuarneRequestNlf(1, -0.15, 0, 0);
        session->CloseDeadPosition(9);
        session->MakeReport(1.0, 2.0, 3, 4);
        session->ChangeVirtualDepo(1000.0f);
        session->QuarneChangeOrder(1, 13456.0f, 1.0f, -1, 0, 0, 0);
        session->SendGmStatisticPacket(2, QStringLiteral("abcde"));
        // Sent twice on purpose: the first four bytes number the requests, 1 and then 2 in
        // little-endian order. The rest is equal in both, deal type 1 as 0100 and market range -1
        // as ffff.
        session->SwitchDealType(session->marketRanges());
        session->SwitchDealType(session->marketRanges());
        session->StartInstantExecuton(QByteArray(48, char(0x11)));
        session->InstantExecuteProcessed(17, 3);
        session->CancelRequestInstant(5);
        session->QuarneAddPosition(1, 13456, 0.15f, 0, 0, 2.5, 1);
        auto arrived = [this](int type) {
            for (const Frame& f : dealer->Frames())
                if (f.type == type)
                    return true;
            return false;
        };
        // The calls only hand over their requests; the frames arrive while the loop runs. 174
        // belongs to the last call and 162 to ChangeVirtualDepo(), and the bodies are collected
        // after both are there.
        QTRY_VERIFY_WITH_TIMEOUT(arrived(174) && arrived(162), 10000);
        QMap<int, QList<QByteArray>> bodies;
        for (const Frame& f : dealer->Frames())
            bodies[f.type] << f.body;
        QCOMPARE(hex(bodies[18].value(0)), hex(QByteArray::fromHex("07000000")));
        QCOMPARE(bodies[33].value(0), QByteArray());
        const QByteArray request = bodies[146].value(0);
        QCOMPARE(request.size(), 21);
        float lots;
        // The value starts at offset 1, which need not be aligned for a float, so it is copied out
        // instead of read through a cast. Amounts travel in hundredths of a lot: -0.15 becomes
        // -15.0 here, and 0.15 becomes 15.0 in the 174 below.
        std::memcpy(&lots, request.constData() + 1, 4);
        QCOMPARE(lots, -15.0f);
        QCOMPARE(hex(bodies[155].value(0)), hex(QByteArray::fromHex("09000000")));
        QVERIFY(bodies.contains(200)); // protocol word 2
        // With protocol word 2 the report request is type 200, four bytes longer than the 18 of
        // type 157, and it starts with the request number 1.
        QCOMPARE(bodies[200].value(0).size(), 22);
        QCOMPARE(bodies[200].value(0).left(4), QByteArray::fromHex("01000000"));
        const QByteArray order = bodies[177].value(0);
        QCOMPARE(order.size(), 43);
        QCOMPARE(order.mid(34, 8), QByteArray(8, 0));
        // The last byte of the 43 repeats the packet type. It goes through uint8_t because a
        // signed char would give 177 as -79; the same holds for the 174 at the end of the new
        // position.
        QCOMPARE(int(uint8_t(order[42])), 177);
        double takeProfit, stopLoss;
        std::memcpy(&takeProfit, order.constData() + 9, 8);
        std::memcpy(&stopLoss, order.constData() + 17, 8);
        QCOMPARE(takeProfit, -1.0);
        QCOMPARE(stopLoss, 0.0);
        QCOMPARE(bodies[184].value(0).size(), 25); // 7, "Linux" and its zero, 5 units and theirs
        QCOMPARE(bodies[186].size(), 2);
        QCOMPARE(bodies[186][0].left(4), QByteArray::fromHex("01000000"));
        QCOMPARE(bodies[186][1].left(4), QByteArray::fromHex("02000000"));
        QCOMPARE(bodies[186][0].mid(4), QByteArray::fromHex("0100ffff"));
        QCOMPARE(bodies[190].value(0).size(), 48);
        // Four bytes of request number and one of instrument: 17 is 0x11, so the request reads 11
        // 00 00 00, followed by 03. Acknowledgements of executions have this form too.
        QCOMPARE(hex(bodies[193].value(0)), hex(QByteArray::fromHex("1100000003")));
        QCOMPARE(hex(bodies[197].value(0)), hex(QByteArray::fromHex("05000000")));
        QCOMPARE(hex(bodies[162].value(0)), hex(QByteArray::fromHex("00007a44"))); // 1000.0f
        const QByteArray add = bodies[174].value(0);
        QCOMPARE(add.size(), 43);
        float amount, rate;
        std::memcpy(&amount, add.constData() + 1, 4);
        std::memcpy(&rate, add.constData() + 5, 4);
        QCOMPARE(amount, 15.0f);
        QCOMPARE(rate, 13456.0f);
        QCOMPARE(int(uint8_t(add[33])), 1);
        QCOMPARE(add.mid(34, 8), QByteArray(8, 0));
        QCOMPARE(int(uint8_t(add[42])), 174);
        // After a stop the process ids start at 1 again.
        session->StopIdsSession(tctServer);
        QCOMPARE(session->GetNextProcessId(), 1);
    }

    void loginRefusedBeforeConnecting_data()
    {
        QTest::addColumn<QByteArray>("login");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<bool>("withAddress");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("rejects");
        QTest::addColumn<int>("otherPlatform");
        // "demo" has 4 bytes and the password 195, which with one byte between them makes 200. The
        // call still returns 0, so the refusal is seen in the ServerReject() signal and not in the
        // result.
        QTest::newRow("joined text of 200 bytes") << QByteArray("demo") << QByteArray(195, 'p') << true << 0 << 1 << 0;
        QTest::newRow("no server address") << QByteArray("demo") << QByteArray("x") << false << 0 << 1 << 0;
        // A login of another platform returns 1 and is reported through authorizationBadTerminal()
        // instead of ServerReject(). The row "0A1" is the counterpart: it raises neither signal
        // and goes on to connect.
        QTest::newRow("lx1 belongs to another platform") << QByteArray("lx1") << QByteArray("x") << true << 1 << 0 << 1;
        QTest::newRow("fb likewise") << QByteArray("fb") << QByteArray("x") << true << 1 << 0 << 1;
        QTest::newRow("0A1 is not refused") << QByteArray("0A1") << QByteArray("x") << true << 0 << 0 << 0;
    }
    void loginRefusedBeforeConnecting()
    {
        QFETCH(QByteArray, login);
        QFETCH(QByteArray, password);
        QFETCH(bool, withAddress);
        QFETCH(int, result);
        QFETCH(int, rejects);
        QFETCH(int, otherPlatform);
        host->withAddress = withAddress;
        QSignalSpy refused(session.get(), SIGNAL(ServerReject(int, QString, int)));
        QSignalSpy platform(session.get(), SIGNAL(authorizationBadTerminal(QString, QString, QString)));
        QCOMPARE(session->authorization(login.constData(), password.constData(), tioDealing), result);
        QCOMPARE(refused.count(), rejects);
        QCOMPARE(platform.count(), otherPlatform);
        if (rejects) {
            QCOMPARE(refused.last().at(0).toInt(), 0);
            QCOMPARE(refused.last().at(1).toString(), QStringLiteral("Wrong login or password."));
            // The refusal made on the spot has the form of one from the server: code 0, the text,
            // and 141 as the type of the request it answers.
            QCOMPARE(refused.last().at(2).toInt(), 141);
        }
        const bool connects = rejects == 0 && otherPlatform == 0;
        // Looked at before the event loop runs: the login frame already waits in the slot if the
        // login was accepted, and the slot is empty (type 0) if it was refused.
        QCOMPARE(session->connection().dataSlot().type(), connects ? 141 : 0);
        if (connects)
            QTRY_VERIFY_WITH_TIMEOUT(loginsArrived(), 10000);
        else
            QCOMPARE(dealer->Connections(RoleData), 0);
    }

    void overlongTextsAreRefused()
    {
        // Nothing is connected: what a request hands over waits in its slot.
        QSignalSpy failed(session.get(), SIGNAL(ChangePasswordFailed(QString)));
        session->ChangePassword(QByteArray(199, 'n').constData());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.last().at(0).toString(), QStringLiteral("Error"));
        // The refused password leaves the slot empty, so nothing would go out on a later
        // connection. The short one that follows fills it with type 161.
        QCOMPARE(session->connection().dealerSlot().type(), 0);
        session->ChangePassword("new");
        QCOMPARE(session->connection().dealerSlot().type(), 161);
        // 127 characters take 127 * 2 + 2 = 256 bytes with their terminating zero, and the packet
        // is refused, leaving the waiting 161 untouched. 126 characters take 254, which is
        // accepted, and the new packet replaces the 161.
        session->SendGmStatisticPacket(2, QString(127, 'a'));
        QCOMPARE(session->connection().dealerSlot().type(), 161);
        session->SendGmStatisticPacket(2, QString(126, 'a'));
        QCOMPARE(session->connection().dealerSlot().type(), 184);
        QCOMPARE(session->connection().dealerSlot().bodyLength(), 7 + 6 + 254);
    }

    void queriesOfAWorkingSession()
    {
        logIn();
        QSignalSpy rebound(session.get(), SIGNAL(RebindInstrument()));
        // Five positions: EUR/USD and USD/CHF, then three on the cross.
        std::vector<unsigned char> b;
        dealproto::ByteWriter w(b);
        for (int i = 0; i < 5; ++i) {
            // The first position gets both a take-profit and a stop-loss, the others neither, so
            // the order list below must have two entries out of five positions.
            wire::Position p;
            p.instrumentId = uint8_t(i == 0 ? 1 : i == 1 ? 0 : 4);
            p.amount = 1000000;
            p.openRate = 13456;
            p.digits = 4;
            p.takeProfitFlag = i == 0;
            p.takeProfit = 5000;
            p.stopLossFlag = i == 0;
            p.stopLoss = 3000;
            p.openTime = i;
            wire::WritePosition(w, 209, p);
        }
        // The session is already working, so the new list takes effect as soon as it is read, and
        // RebindInstrument() tells when that has happened.
        dealer->Send(RoleData, 209, bytesOf(b));
        QVERIFY(rebound.wait(5000));
        QCOMPARE(session->getDataPos().live().size(), size_t(5));

        fxdPosition positions[5];
        std::memset(positions, 0, sizeof(positions));
        // The count goes in as the caller's room. There are five positions, but only two may be
        // written, even though the array behind the pointer is larger.
        fxdListPositions two{2, positions};
        QCOMPARE(session->FillInfoAboutPos(&two), 0);
        QCOMPARE(two.count, 2);
        fxdOrder orders[4];
        // Here there is more room than orders: the count goes in as 4 and comes back as 2, the
        // number filled in.
        fxdListOrder list{4, orders};
        QCOMPARE(session->FillInfoAboutOrders(&list), 0);
        QCOMPARE(list.count, 2); // the take-profit and stop-loss of the first

        // 5 lots of 1,000,000 over a divisor of 100 and a balance of 5000.
        QCOMPARE(session->GetRiskAll(0), 1000);
        QCOMPARE(session->GetRiskAll(1.0f), 200);
        // A divisor of zero must give a risk of 0 instead of a division by zero.
        session->userInfo().leverageDivisor = 0;
        QCOMPARE(session->GetRiskAll(1.0f), 0);

        QString caption;
        session->GetNameUserDepo(caption);
        QCOMPARE(caption, QStringLiteral("demo (Demo account)"));
        // The session reads the setting at each call through the pointer it was given, so the
        // account is masked from the next caption on, with no new login.
        settings->showNumAccount = false;
        session->GetNameUserDepo(caption);
        QCOMPARE(caption, QStringLiteral("*****"));
        QCOMPARE(session->IsIdsBusy(), 0);
        QVERIFY(session->isShowBanner());

        // Entry points post the dialog the request asks for.
        fxdChangePos position;
        std::memset(&position, 0, sizeof(position));
        std::strcpy(position.instrument, "EUR");
        QCOMPARE(session->SetPosition(&position), 0);
        fxdChangeOrder order;
        std::memset(&order, 0, sizeof(order));
        order.instrumentId = 9;
        QCOMPARE(session->EditOrderItem(&order), 0);
        // The request for the dialog is posted to the owner, so it is polled for after the calls
        // have returned 0. The empty modals list shows that no box was run on the way.
        QTRY_COMPARE(owner->events.count(events::Position), 1);
        QVERIFY(modals.isEmpty());
    }

    void confirmationsAreAcknowledged()
    {
        logIn();
        // An empty 148 still hands on the default record and acknowledges it.
        int stateSeen = -1;
        int stateAfterTaking = -1;
        connect(session.get(), &CIdsObject::PositionChange, this, [&](const CChangePosNlf& change) {
            stateSeen = change.confirmState;
            session->ConfirmChangeTaken();
            // The slot holds the session's own copy: taking it shows at once.
            stateAfterTaking = change.confirmState;
        });
        dealer->Send(RoleDealer, 148);
        QTRY_VERIFY(typesOf(dealer->FramesOf(RoleDealer)).contains(193));
        QCOMPARE(stateSeen, 1);
        QCOMPARE(stateAfterTaking, 0);
        // The empty frame leaves the default record, with request 0 and instrument 0, so the
        // acknowledgement is five zero bytes.
        QCOMPARE(hex(dealer->FramesOf(RoleDealer).last().body), hex(QByteArray::fromHex("0000000000")));
        // An instant result is acknowledged with its request and instrument.
        wire::Change executed;
        executed.requestId = 17;
        executed.instrumentId = 3;
        std::vector<unsigned char> b;
        dealproto::ByteWriter w(b);
        wire::WriteChange(w, 191, executed);
        dealer->Send(RoleDealer, 191, bytesOf(b));
        QTRY_COMPARE(typesOf(dealer->FramesOf(RoleDealer)).count(193), 2);
        QCOMPARE(hex(dealer->FramesOf(RoleDealer).last().body), hex(QByteArray::fromHex("1100000003")));
        // The handler writes to local variables of this test, while the session lives on until
        // cleanup(). The connection is cut here so that a later signal cannot reach variables that
        // are gone.
        disconnect(session.get(), &CIdsObject::PositionChange, this, nullptr);
    }

    // Every execution is acknowledged at once with its own request and
    // instrument, whatever the trader does with its confirmation: one that
    // arrives while the confirmation of the first stands in its own loop is
    // acknowledged too, and reaches the dialogs, which show it.
    void executionsAcknowledgedWhileAConfirmationStands_data()
    {
        QTest::addColumn<int>("secondType");
        QTest::addColumn<QByteArray>("secondBody");
        QTest::addColumn<QByteArray>("secondAcknowledgement");
        QTest::newRow("a second instant result")
            << 191 << InstantResultBody(6, 4, -20000, 13012) << QByteArray::fromHex("0600000004");
        // A change that answers no instant request carries request -1.
        QTest::newRow("a position change") << 180 << ChangeBody(180, 4, 20000, 13012, 0)
                                           << QByteArray::fromHex("ffffffff04");
    }
    void executionsAcknowledgedWhileAConfirmationStands()
    {
        QFETCH(int, secondType);
        QFETCH(QByteArray, secondBody);
        QFETCH(QByteArray, secondAcknowledgement);
        logIn();
        // Collects the acknowledgements (type 193) in order of arrival. The comparisons against
        // the expected list thus check number, order and contents at once.
        auto acknowledgements = [this] {
            QList<QByteArray> bodies;
            for (const Frame& f : dealer->FramesOf(RoleDealer))
                if (f.type == 193)
                    bodies << hex(f.body);
            return bodies;
        };
        const QList<QByteArray> each = {hex(QByteArray::fromHex("0500000001")), hex(secondAcknowledgement)};

        // The confirmation as the dialogs run it: a page in its own loop,
        // answered once the dealer has both acknowledgements.
        CNestedModalRunner runner;
        // The second execution is sent once the page stands, and the page is answered when both
        // acknowledgements have arrived. If the session waited for the trader before
        // acknowledging, this condition would not come true and the runner would time out.
        runner.setScript({QStringLiteral("CMyConfirmDealPage"),
                          [&] { dealer->Send(RoleDealer, secondType, secondBody); },
                          [&] { return acknowledgements() == each; }});
        QList<int> shown;
        QList<QList<QByteArray>> acknowledgedAtClose;
        // Serves as the context of the connection. It is declared after the two lists the handler
        // fills, so it is destroyed before them and the connection ends while they still exist.
        QObject scope;
        connect(session.get(), &CIdsObject::PositionChange, &scope, [&](const CChangePosNlf& change) {
            session->ConfirmChangeTaken();
            // A copy is needed because the reference leads to the session's own slot, which the
            // second execution can overwrite while the first page runs its loop.
            const CChangePosNlf taken = change;
            shown << taken.instrumentId;
            CMyConfirmDealPage page(session.get(), 1, nullptr, taken, WDO_OPEN, nullptr, nullptr);
            dealing::runModal(page);
            // The second signal is handled inside the loop of the first page, so the entries are
            // added inner page first. The shown list, filled before the page runs, has the order
            // of arrival: 1, then 4.
            acknowledgedAtClose << acknowledgements();
        });
        dealer->Send(RoleDealer, 191, InstantResultBody(5, 1, 100000, 12345));
        // Two entries mean that both pages have closed, the nested one and the one around it.
        QTRY_COMPARE_WITH_TIMEOUT(acknowledgedAtClose.size(), 2, 15000);
        QCOMPARE(runner.timedOut, 0);
        QCOMPARE(shown, (QList<int>{1, 4}));
        QCOMPARE(runner.shown, (QStringList{QStringLiteral("CMyConfirmDealPage"), QStringLiteral("CMyConfirmDealPage")}));
        // The first confirmation, the outer one, closed last: both were
        // acknowledged before it closed.
        QCOMPARE(acknowledgedAtClose.last(), each);
        // Nothing more once both confirmations are closed: a request sent
        // after them on the same connection arrives behind any late one.
        session->CancelRequestInstant(77);
        QTRY_VERIFY(typesOf(dealer->FramesOf(RoleDealer)).contains(197));
        QCOMPARE(acknowledgements(), each);
    }

    void reportRequestFollowsTheProtocolWord_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("type");
        QTest::newRow("0") << 0 << 157;
        QTest::newRow("1") << 1 << 157;
        QTest::newRow("2") << 2 << 200;
    }
    void reportRequestFollowsTheProtocolWord()
    {
        QFETCH(int, word);
        QFETCH(int, type);
        session->authorization("demo", "secret", tioDealing);
        QTRY_VERIFY_WITH_TIMEOUT(loginsArrived(), 10000);
        QSignalSpy dealerUp(session.get(), SIGNAL(DealerServerIsConnect()));
        // The dealer connection gets word 2 in every row and only the data connection's word
        // varies. The rows with 0 and 1 therefore show that the data connection's word decides the
        // form of the report request.
        sendDealer({{192, LoginAnswer(7, 2)}});
        QVERIFY(dealerUp.wait(5000));
        sendData({{192, LoginAnswer(7, word)}});
        // The option list answers the login answer; the report request follows it.
        QTRY_VERIFY(typesOf(dealer->FramesOf(RoleData)).contains(4));
        QCOMPARE(session->dataProtocol(), word);
        session->MakeReport(1.0, 2.0, 0, 0);
        QTRY_COMPARE(dealer->FramesOf(RoleData).last().type, type);
        QCOMPARE(dealer->FramesOf(RoleData).last().body.size(), type == 157 ? 18 : 22);
    }

    // Bodies that are too short or whose counts and lengths reach past their end. In the 205 row,
    // for instance, e803 is 1000 in little-endian order, with three bytes behind it.
    void hostileBodiesChangeNothing_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("short 192") << int(RoleData) << 192 << QByteArray::fromHex("0100");
        QTest::newRow("205 promising 1000 in 5 bytes") << int(RoleData) << 205 << QByteArray::fromHex("e803070000");
        QTest::newRow("202 with a negative length") << int(RoleData) << 202 << QByteArray::fromHex("01000000ff0041");
        QTest::newRow("195 of 27 bytes") << int(RoleDealer) << 195 << QByteArray(27, char(1));
        QTest::newRow("194 of 9 bytes") << int(RoleDealer) << 194 << QByteArray(9, char(3));
        QTest::newRow("short 5") << int(RoleData) << 5 << QByteArray(69, char(1));
        QTest::newRow("short 185") << int(RoleDealer) << 185 << QByteArray(11, char(1));
        QTest::newRow("packet 1 without body") << int(RoleData) << 1 << QByteArray();
        QTest::newRow("short 172") << int(RoleData) << 172 << QByteArray(9, char(1));
        QTest::newRow("short 214") << int(RoleData) << 214 << QByteArray(7, char(1));
        QTest::newRow("short 170") << int(RoleData) << 170 << QByteArray(8, char(1));
        QTest::newRow("215 text past the body") << int(RoleDealer) << 215 << QByteArray::fromHex("01ff00414243");
    }
    void hostileBodiesChangeNothing()
    {
        QFETCH(int, role);
        QFETCH(int, type);
        QFETCH(QByteArray, body);
        logIn();
        // The values are noted after a complete login, so that a body taken over in part would
        // show as a difference from them.
        const double balance = session->userInfo().balance;
        const int range = session->marketRanges().marketRange;
        const int delay = session->dealOptions().delay();
        const int id = session->sessionId();
        QSignalSpy requote(session.get(), SIGNAL(RequotePosition(requote::CRequoteData)));
        QSignalSpy instant(session.get(), SIGNAL(ServerRejectInstant(CReject)));
        QSignalSpy stopped(session.get(), SIGNAL(StopSession(int)));
        QSignalSpy depot(session.get(), SIGNAL(changeDepo()));
        QSignalSpy version(session.get(), SIGNAL(ChangePasswordOk()));
        dealer->Send(role, type, body);
        dealer->Send(role, 43); // a marker behind it
        // The marker came on the same connection as the malformed body, so that body has been read
        // and dropped, and the connection still takes the frames behind it.
        QVERIFY(version.wait(5000));
        QCOMPARE(session->GetStateIds(), 2);
        QCOMPARE(session->userInfo().balance, balance);
        QCOMPARE(int(session->marketRanges().marketRange), range);
        QCOMPARE(session->dealOptions().delay(), delay);
        QCOMPARE(session->sessionId(), id);
        QCOMPARE(session->version(tcData).getVersionStr(), QStringLiteral("1.2.3 (45)"));
        QCOMPARE(requote.count(), 0);
        QCOMPARE(instant.count(), 0);
        QCOMPARE(stopped.count(), 0);
        QCOMPARE(depot.count(), 0);
    }

    void newAccountGoesToTheVirtualServers()
    {
        CFakeDealer virtualDealer;
        QVERIFY(virtualDealer.Listen());
        CRecordingHost& h = *host;
        const AddressServer real = h.address;
        // SetServers() writes to address, so the virtual dealer's ports are set there first,
        // copied to virtualAddress, and the real address is put back. The two then lead to
        // different dealers, and a request sent to the wrong one can be seen.
        h.SetServers(virtualDealer.Port(RoleData), virtualDealer.Port(RoleDealer));
        h.virtualAddress = h.address;
        h.address = real;
        h.withVirtual = true;
        session->NewAccount("name=Trader");
        QTRY_VERIFY_WITH_TIMEOUT(typesOf(virtualDealer.FramesOf(RoleData)).contains(67), 10000);
        for (const Frame& frame : virtualDealer.FramesOf(RoleData))
            if (frame.type == 67)
                QCOMPARE(frame.body, QByteArray("name=Trader"));
        // The other half of the check: the account request must not have gone to the real dealer
        // as well.
        QVERIFY(!typesOf(dealer->FramesOf(RoleData)).contains(67));
    }

    void brokenFrameReopensOnlyThatConnection()
    {
        logIn();
        QSignalSpy ok(session.get(), SIGNAL(ChangePasswordOk()));
        // SendRaw() puts the bytes on the line as they are, without building a frame around them
        // as Send() does for a type and a body.
        dealer->SendRaw(RoleDealer, QByteArray::fromHex("2b00002c"));
        QTRY_VERIFY_WITH_TIMEOUT(dealer->Connections(RoleDealer) == 2, 15000);
        // The data connection is still its first one, so the trouble on the dealer connection did
        // not spread to it.
        QCOMPARE(dealer->Connections(RoleData), 1);
        QTRY_COMPARE(dealer->FramesOf(RoleDealer).last().type, 164);
        // The marker now arrives over the new connection, which shows that it is read properly
        // again. The session state has stayed at 2, so the trader remains logged in.
        dealer->Send(RoleDealer, 43);
        QVERIFY(ok.wait(5000));
        QCOMPARE(session->GetStateIds(), 2);
    }

private:
    // Completes a login whose two login frames have already arrived, for tests that send something
    // before the answers. It uses login answers without options and neither 206 nor 207, and the
    // position list is empty. The dealer is answered first, as in logIn().
    void logInRest()
    {
        QSignalSpy dealerUp(session.get(), SIGNAL(DealerServerIsConnect()));
        sendDealer({{192, LoginAnswer(7, 2)}});
        QVERIFY(dealerUp.wait(5000));
        QSignalSpy working(session.get(), SIGNAL(StartInterfaceIds()));
        sendData({{192, LoginAnswer(7, 2)},
                  {90, ThreeInstruments()},
                  {209, Positions209({})},
                  {213, UserInfoStepRecord(QStringLiteral("demo"))}});
        sendDealer({{185, MarketRanges(-1, 1, -1, 0, 99)}});
        QVERIFY(working.wait(5000));
    }
};

QTEST_MAIN(TestIdsObject)
#include "tst_idsobject.moc"
