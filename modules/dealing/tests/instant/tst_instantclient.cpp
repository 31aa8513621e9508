// The instant-execution controller against the scripted dealer: the request
// bytes, requotes through the requote dialog, executions and refusals of its
// own request only, the cancel and its local end, the states that refuse a
// request, and a data connection that comes back alone.
#include "modkit/testing/loopbackpeer.h"
#include "modkit/text/helpers.h"
#include "modules/dealing/deal/instantclient.h"
#include "modules/dealing/deal/requotedialog.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/tests/instant/instantsession.h"
#include "modules/dealing/window/widgetidsstandart.h"

#include <QPointer>
#include <QtTest>

#include <memory>

using namespace dealingtest;

namespace {
// Keeps the order and the duplicates of the frames, so a caller can count one type in the result,
// as dealerReconnectionSendsNothing() does with 190.
QList<int> typesOf(const QList<Frame>& frames)
{
    QList<int> out;
    for (const Frame& f : frames)
        out << f.type;
    return out;
}

// The id as four little-endian bytes: 5 becomes 05 00 00 00. The tests compare it with the whole
// body of a 197, the cancel, and with the first four bytes of a 190, the request.
QByteArray Id(int requestId)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter(b).i32(requestId);
    return bytesOf(b);
}

// The body expected in a 193: the request id in four bytes, then the instrument in one, five bytes
// together. The instrument is narrowed to uint8_t, so only ids from 0 to 255 survive it.
QByteArray Processed(int requestId, int instrument)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.i32(requestId);
    w.u8(uint8_t(instrument));
    return bytesOf(b);
}
} // namespace

// Qt Test runs init() and cleanup() around every data row, so each row starts with its own
// session, controller and recorder, and nothing a row leaves behind reaches the next one.
class TestInstantClient : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    // The controller is handed plain pointers to the owner and to the session, so both are
    // declared before it: members are destroyed in reverse order, and the controller goes first.
    std::unique_ptr<CLoggedSession> s;
    std::unique_ptr<CWidgetIdsStandart> owner;
    std::unique_ptr<ExInstantClient> client;
    std::unique_ptr<CModalRecorder> modals;

    CIdsObject& session() { return *s->session; }
    CFakeDealer& dealer() { return *s->dealer; }

    void logIn(LoginScript script = LoginScript())
    {
        QVERIFY(LogInWith(*s, script));
        QCOMPARE(client->GetState(), ExInstantClient::WS_FREE);
    }

    // A buy of 100,000 EUR/USD at 1.3450 within 5 points, sent and seen.
    bool startBuy(deal_data::CDealData& d)
    {
        d = BuyEurUsd(session(), 100000, 13450, 5);
        // The wait is for one request more than there were, not for a total of one, so the helper
        // also holds when requests were sent before. The result is false both for a refused deal
        // and for a request that does not arrive within 5 seconds.
        const int before = s->bodiesOf(190).size();
        if (!client->MakeDeal(d, WDO_OPEN, false))
            return false;
        return QTest::qWaitFor([&] { return s->bodiesOf(190).size() == before + 1; }, 5000);
    }

private slots:
    void initTestCase() { env.setUp(); }
    void init()
    {
        // The timings are one set shared by the whole program. They go back to their defaults
        // before the controller is built, and a test that wants a shorter wait has to build the
        // controller again after changing them.
        dealingTimings() = DealingTimings();
        s = std::make_unique<CLoggedSession>();
        owner = std::make_unique<CWidgetIdsStandart>();
        client = std::make_unique<ExInstantClient>(owner.get(), s->session.get());
        modals = std::make_unique<CModalRecorder>();
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(): the controller must be gone before the owner
        // and the session it was given pointers to.
        modals.reset();
        client.reset();
        owner.reset();
        s.reset();
        dealingTimings() = DealingTimings();
    }

    void nullOwnerOrSessionIsRefused()
    {
        QString text;
        try {
            // With both pointers null the message names the owner, which fixes the order of the
            // two checks: owner first, session second.
            ExInstantClient none(nullptr, nullptr);
        } catch (const IdsException& e) {
            text = QString::fromLatin1(e.what());
        }
        QCOMPARE(text, QStringLiteral("ownerIdsWidget can't be NULL"));
        // Emptied so that a constructor that throws nothing shows up as an empty text in the
        // failure, not as the message of the first case.
        text.clear();
        try {
            ExInstantClient none(owner.get(), nullptr);
        } catch (const IdsException& e) {
            text = QString::fromLatin1(e.what());
        }
        QCOMPARE(text, QStringLiteral("pIdsObject can't be NULL"));
    }

    // Right after construction the dealer is not known to be ready; a
    // running request, another dialog's hold on the server and a lost data
    // connection refuse a request too, and a refused one sends nothing.
    void requestRefusedUnlessFree_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("before the dealer login") << "new";
        QTest::newRow("a request runs") << "running";
        QTest::newRow("another dialog holds the server") << "busy";
        QTest::newRow("data connection lost") << "data lost";
    }
    // Each row brings the controller into one state that refuses, then checks that the refused
    // call changed nothing: no 190, no StartMakeDeal, the same stored deal and the same flag.
    void requestRefusedUnlessFree()
    {
        QFETCH(QString, situation);
        if (situation == QLatin1String("new")) {
            // This row runs without a login, so it ends here: the steps below need a session that
            // is logged in. The state is read again after the call because a refusal must not move
            // it.
            QCOMPARE(client->GetState(), ExInstantClient::WS_BUSY);
            deal_data::CDealData d;
            QVERIFY(!client->MakeDeal(d, WDO_OPEN, false));
            QCOMPARE(client->GetState(), ExInstantClient::WS_BUSY);
            return;
        }
        logIn();
        deal_data::CDealData first;
        if (situation == QLatin1String("running"))
            QVERIFY(startBuy(first));
        if (situation == QLatin1String("busy"))
            session().SendBusyServer();
        if (situation == QLatin1String("data lost")) {
            // The spy is in place before the connection is closed, so the signal cannot slip by
            // before the wait begins.
            QSignalSpy lost(&session().connection(), SIGNAL(DataDisconnect()));
            dealer().Close(RoleData);
            QVERIFY(lost.wait(5000));
        }
        QSignalSpy started(client.get(), SIGNAL(StartMakeDeal(deal_data::CDealData)));
        const int sent = s->bodiesOf(190).size();
        // Amount, rate and range all differ from those of startBuy(), so the two deals are not
        // alike in any figure given here.
        const deal_data::CDealData second = BuyEurUsd(session(), -200000, 13440, 3);
        QVERIFY(!client->MakeDeal(second, WDO_OPEN, true));
        // Lets work still queued in the event loop run first; a request sent late would otherwise
        // be missed by the count below.
        QCoreApplication::processEvents();
        QCOMPARE(s->bodiesOf(190).size(), sent);
        QCOMPARE(started.count(), 0);
        // In the "running" row this is the id of the deal under way; in the others first is still
        // a default deal, as is the one the controller should hold. Either way the refused deal
        // must not have been stored.
        QCOMPARE(client->deal().requestId(), first.requestId());
        QCOMPARE(client->requoteFlag(), false);
        if (situation == QLatin1String("busy")) {
            QCOMPARE(client->GetState(), ExInstantClient::WS_BUSY);
            // The same deal that was refused goes through once the server is free, so the refusal
            // left nothing behind that would block it.
            session().SendFreeServer();
            QVERIFY(client->MakeDeal(second, WDO_OPEN, true));
            QTRY_COMPARE(s->bodiesOf(190).size(), sent + 1);
        }
    }

    // The request as the dealer gets it, then one or two requotes through
    // one requote dialog, each accepted at the new price with the count
    // raised and the same id; the execution brings 193 and the page with
    // the price asked for, and the dialog goes.
    void requotesThenExecution_data()
    {
        QTest::addColumn<QList<int>>("rates");
        QTest::newRow("one requote") << QList<int>{13460};
        QTest::newRow("two requotes in a row") << QList<int>{13460, 13465};
    }
    void requotesThenExecution()
    {
        QFETCH(QList<int>, rates);
        logIn();
        deal_data::CDealData d;
        QVERIFY(startBuy(d));
        // One expected request serves the whole test. The loop changes just the rate, the requote
        // count and the quote time, so the byte comparison also proves that id, amount and range
        // stay as first sent.
        InstantRequest expected;
        expected.requestId = d.requestId();
        expected.amount = 100000;
        expected.rate = 13450;
        expected.range = 5;
        QCOMPARE(s->bodiesOf(190).last().size(), 48);
        QCOMPARE(s->bodiesOf(190).last().toHex(), expected.bytes().toHex());
        QCOMPARE(client->GetState(), ExInstantClient::WS_DEAL);

        QSignalSpy requoted(client.get(), SIGNAL(RequoteDialog()));
        // A QPointer turns null when the dialog is deleted, so the test can wait for the deletion
        // at its end without touching freed memory.
        QPointer<gui::RequoteDialog> dialog;
        int count = 0;
        for (int rate : rates) {
            ++count;
            dealer().Send(RoleDealer, 195, RequoteBody(d.requestId(), 3000, rate, 0.00003, 40000.5));
            QVERIFY(requoted.wait(5000));
            // Taken from the controller in the first round only. In the second round the
            // comparison below then fails if a new dialog was opened instead of the first one
            // being used again.
            if (!dialog)
                dialog = client->requoteDialog();
            QVERIFY(dialog);
            QCOMPARE(client->requoteDialog(), dialog.data());
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->state(), gui::RequoteDialog::WS_OFFER);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Confirm: Buy 100000 EUR vs. USD"));
            // The count rises when the requote arrives, before the trader accepts it; the request
            // sent on acceptance carries the same number.
            QCOMPARE(client->deal().requoteCount, uint16_t(count));
            QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
            QCOMPARE(dialog->state(), gui::RequoteDialog::WS_SENT);
            // The first request plus one for each accepted requote: 2 after the first round, 3
            // after the second.
            QTRY_COMPARE(s->bodiesOf(190).size(), 1 + count);
            expected.rate = rate;
            expected.requoteCount = uint16_t(count);
            // The repeated request carries the quote time that came with the requote, 40000.5, and
            // no longer that of the first request.
            expected.quoteTime = 40000.5;
            QCOMPARE(s->bodiesOf(190).last().toHex(), expected.bytes().toHex());
            QCOMPARE(client->GetState(), ExInstantClient::WS_DEAL);
        }
        QCOMPARE(requoted.count(), rates.size());

        QSignalSpy confirmed(client.get(), SIGNAL(PositionConfirmClient(CChangePosNlf)));
        dealer().Send(RoleDealer, 191, InstantResultBody(d.requestId(), 1, 100000, rates.last()));
        QVERIFY(confirmed.wait(5000));
        // The 193 crosses a socket, so it may reach the dealer after the signal has been seen
        // here; hence a repeated check and not a single one.
        QTRY_VERIFY(s->bodiesOf(193).contains(Processed(d.requestId(), 1)));
        QTRY_VERIFY(s->bodiesOf(33).size() >= 1);
        QCOMPARE(modals->shown.size(), 1);
        QCOMPARE(modals->shown[0].kind, QStringLiteral("deal"));
        QString price;
        // Rates travel as whole points: 13465 divided by 10000 is 1.3465, shown with four
        // decimals.
        GetDecimalValue(price, float(rates.last() / 10000.0), 4);
        QCOMPARE(modals->shown[0].requestPrice, QStringLiteral("Price at request ") + price);
        QCOMPARE(confirmed.at(0).at(0).value<CChangePosNlf>().confirmState, 0);
        QCOMPARE(client->GetState(), ExInstantClient::WS_FREE);
        // The count starts again from 0, so the next request does not go out with the requotes of
        // this one.
        QCOMPARE(client->deal().requoteCount, uint16_t(0));
        // The controller lets go of the dialog at once, while the widget itself may be deleted
        // later from the event loop, so only its deletion is waited for.
        QVERIFY(!client->requoteDialog());
        QTRY_VERIFY(!dialog);
    }

    // A refusal brings 193 and a form with the dealer's text (its code only
    // when there is one); while the requote dialog shows an expired offer the
    // text goes into that dialog instead.
    void refusal_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("expiredOffer");
        QTest::newRow("code 9") << 9 << false;
        QTest::newRow("game-mode dealer's code 0") << 0 << false;
        QTest::newRow("after the offer expired") << 9 << true;
    }
    void refusal()
    {
        QFETCH(int, code);
        QFETCH(bool, expiredOffer);
        logIn();
        deal_data::CDealData d;
        QVERIFY(startBuy(d));
        QPointer<gui::RequoteDialog> dialog;
        if (expiredOffer) {
            QSignalSpy requoted(client.get(), SIGNAL(RequoteDialog()));
            // An offer life of 20, against 3000 in the other tests, runs out while the test waits,
            // with nobody pressing a button.
            dealer().Send(RoleDealer, 195, RequoteBody(d.requestId(), 20, 13460));
            QVERIFY(requoted.wait(5000));
            dialog = client->requoteDialog();
            QTRY_COMPARE(dialog->state(), gui::RequoteDialog::WS_EXPIRED);
            QCOMPARE(dialog->acceptButton()->text(), QStringLiteral("****"));
            QVERIFY(!dialog->acceptButton()->isEnabled());
            QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
        }
        QSignalSpy rejected(client.get(), SIGNAL(PositionRejectClient(CReject)));
        // The text holds markup on purpose: it must be shown as the dealer wrote it, so the form's
        // body has to contain it escaped, with "&lt;b&gt;" for the tag.
        dealer().Send(RoleDealer, 194, InstantReject(d.requestId(), code, QStringLiteral("No <b>prices</b>")));
        QVERIFY(rejected.wait(5000));
        QTRY_VERIFY(s->bodiesOf(193).contains(Processed(d.requestId(), 1)));
        QCOMPARE(client->GetState(), ExInstantClient::WS_FREE);
        if (expiredOffer) {
            QVERIFY(modals->shown.isEmpty());
            QVERIFY(dialog);
            // isVisibleTo() asks whether the widget would show within the dialog, so the check
            // does not depend on the dialog itself being on screen.
            QVERIFY(dialog->timeOutText()->isVisibleTo(dialog));
            QVERIFY(dialog->timeOutIcon()->isVisibleTo(dialog));
            QCOMPARE(dialog->timeOutText()->text(), QStringLiteral("No <b>prices</b>"));
            return;
        }
        QCOMPARE(modals->shown.size(), 1);
        QCOMPARE(modals->shown[0].kind, QStringLiteral("form"));
        QCOMPARE(modals->shown[0].code, code);
        QCOMPARE(modals->shown[0].text, QStringLiteral("No <b>prices</b>"));
        QVERIFY(modals->shown[0].body.contains(QStringLiteral("&lt;b&gt;")));
        // Code 9 must bring the "Event code" line and code 0 must leave it out.
        QCOMPARE(modals->shown[0].body.contains(QStringLiteral("Event code")), code != 0);
    }

    // Answers that are not the controller's own request leave it alone: the
    // game-mode dealer's request-quote results (191 with id -1), changes that
    // answer no request at all (id 0, also before any request of its own),
    // and other requests' refusals and requotes.
    void otherAnswersIgnored_data()
    {
        QTest::addColumn<bool>("ownRequest");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("requestId");
        QTest::newRow("191 id -1, game-mode dealer") << true << 191 << -1;
        QTest::newRow("191 id 0, no request yet") << false << 191 << 0;
        QTest::newRow("148 id 0, no request yet") << false << 148 << 0;
        QTest::newRow("191 another id") << true << 191 << 999;
        QTest::newRow("194 another id") << true << 194 << 999;
        QTest::newRow("195 another id") << true << 195 << 999;
    }
    void otherAnswersIgnored()
    {
        QFETCH(bool, ownRequest);
        QFETCH(int, type);
        QFETCH(int, requestId);
        logIn();
        deal_data::CDealData d;
        if (ownRequest)
            QVERIFY(startBuy(d));
        // WS_DEAL in the rows with a request of their own and WS_FREE in the others; an answer to
        // someone else must leave either as it was.
        const auto state = client->GetState();
        QSignalSpy confirmed(client.get(), SIGNAL(PositionConfirmClient(CChangePosNlf)));
        QSignalSpy rejected(client.get(), SIGNAL(PositionRejectClient(CReject)));
        QSignalSpy requoted(client.get(), SIGNAL(RequoteDialog()));
        // Watches the session, not the controller: once this signal comes, the answer has arrived
        // and been read, so silence from the controller means it ignored the answer. A 148 and a
        // 191 both come as PositionChange.
        QSignalSpy seen(&session(),
                        type == 194       ? SIGNAL(ServerRejectInstant(CReject))
                            : type == 195 ? SIGNAL(RequotePosition(requote::CRequoteData))
                                          : SIGNAL(PositionChange(CChangePosNlf)));
        QByteArray body;
        if (type == 191)
            body = InstantResultBody(requestId, 1, 100000, 13456);
        else if (type == 194)
            body = InstantReject(requestId, 9, QStringLiteral("refused"));
        else if (type == 195)
            body = RequoteBody(requestId, 3000, 13460);
        else {
            std::vector<unsigned char> b;
            dealproto::ByteWriter w(b);
            wire::Change change;
            change.instrumentId = 1;
            change.amount = 100000;
            wire::WriteChange(w, 148, change);
            body = bytesOf(b);
        }
        dealer().Send(RoleDealer, type, body);
        QVERIFY(seen.wait(5000));
        QCoreApplication::processEvents();
        QCOMPARE(confirmed.count(), 0);
        QCOMPARE(rejected.count(), 0);
        QCOMPARE(requoted.count(), 0);
        QVERIFY(modals->shown.isEmpty());
        QVERIFY(s->bodiesOf(33).isEmpty());
        QCOMPARE(client->GetState(), state);
        QVERIFY(!client->requoteDialog());
    }

    // A silent dealer: the cancel goes out with the request's id, a second
    // cancel starts the wait again, and one local end follows.
    void cancelEndsLocallyWhenTheDealerIsSilent()
    {
        // The wait is shortened before a new controller is built, as the one from init() was made
        // under the defaults. Both steps come before logIn(), because a controller starts as
        // WS_BUSY and logIn() checks that the login made this one WS_FREE.
        dealingTimings().cancelWaitMs = 300;
        client = std::make_unique<ExInstantClient>(owner.get(), s->session.get());
        logIn();
        deal_data::CDealData d;
        QVERIFY(startBuy(d));
        QSignalSpy stopped(client.get(), SIGNAL(DealStopped()));
        client->CancelDeal();
        QTRY_COMPARE(s->bodiesOf(197).size(), 1);
        QCOMPARE(s->bodiesOf(197).last().toHex(), Id(d.requestId()).toHex());
        QVERIFY(client->cancelWaitActive());
        // A cancel alone does not free the controller: until the dealer answers or the wait runs
        // out, the request still counts as running.
        QCOMPARE(client->GetState(), ExInstantClient::WS_DEAL);
        client->CancelDeal();
        QTRY_COMPARE(s->bodiesOf(197).size(), 2);
        QVERIFY(stopped.wait(5000));
        QCOMPARE(client->GetState(), ExInstantClient::WS_FREE);
        // Two cancels were sent, yet the request ends once: the second starts the wait again and
        // does not add another.
        QCOMPARE(stopped.count(), 1);
        QVERIFY(!client->cancelWaitActive());
        QVERIFY(client->MakeDeal(BuyEurUsd(session(), 100000, 13450, 5), WDO_OPEN, false));
    }

    // Cancel on an offered price cancels the request and closes the dialog;
    // once accepted, Cancel cancels and the dialog stays, unable to cancel
    // twice; a dealer that stays silent ends the request here and the dialog
    // with it.
    void cancelFromTheRequoteDialog_data()
    {
        QTest::addColumn<bool>("acceptFirst");
        QTest::newRow("offer shown") << false;
        QTest::newRow("offer accepted") << true;
    }
    void cancelFromTheRequoteDialog()
    {
        QFETCH(bool, acceptFirst);
        dealingTimings().cancelWaitMs = 300;
        client = std::make_unique<ExInstantClient>(owner.get(), s->session.get());
        logIn();
        deal_data::CDealData d;
        QVERIFY(startBuy(d));
        QSignalSpy requoted(client.get(), SIGNAL(RequoteDialog()));
        dealer().Send(RoleDealer, 195, RequoteBody(d.requestId(), 5000, 13460));
        QVERIFY(requoted.wait(5000));
        QPointer<gui::RequoteDialog> dialog = client->requoteDialog();
        if (acceptFirst)
            QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
        QSignalSpy stopped(client.get(), SIGNAL(DealStopped()));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_COMPARE(s->bodiesOf(197).size(), 1);
        QCOMPARE(s->bodiesOf(197).last().toHex(), Id(d.requestId()).toHex());
        // Without an acceptance the controller gives up the dialog as soon as Cancel is pressed.
        // After one, the dialog stays as WS_CANCELLING until the request ends.
        if (!acceptFirst) {
            QVERIFY(!client->requoteDialog());
            QTRY_VERIFY(!dialog);
        } else {
            QCOMPARE(dialog->state(), gui::RequoteDialog::WS_CANCELLING);
            QVERIFY(!dialog->cancelButton()->isEnabled());
            // Closing the dialog while a cancel is under way must not send a second 197 for the
            // same request.
            client->CloseRequoteDlg();
            QCOMPARE(s->bodiesOf(197).size(), 1);
        }
        QVERIFY(stopped.wait(5000));
        QCOMPARE(client->GetState(), ExInstantClient::WS_FREE);
        QTRY_VERIFY(!dialog);
    }

    // A lost data connection marks the offer disconnected and holds the
    // controller, also once the data connection is back alone: the request
    // may still execute. The dealer's new login frees it for the next one.
    void dataOnlyReconnectionKeepsTheControllerBusy()
    {
        logIn();
        deal_data::CDealData d;
        QVERIFY(startBuy(d));
        QSignalSpy requoted(client.get(), SIGNAL(RequoteDialog()));
        dealer().Send(RoleDealer, 195, RequoteBody(d.requestId(), 5000, 13460));
        QVERIFY(requoted.wait(5000));
        QPointer<gui::RequoteDialog> dialog = client->requoteDialog();
        QVERIFY(ReconnectDataOnly(*s));
        QVERIFY(dialog);
        QCOMPARE(dialog->state(), gui::RequoteDialog::WS_DISCONNECTED);
        QVERIFY(!dialog->acceptButton()->isEnabled());
        QCOMPARE(dialog->acceptButton()->text(), QStringLiteral("****"));
        QCOMPARE(client->GetState(), ExInstantClient::WS_DEAL);
        const int sent = s->bodiesOf(190).size();
        const deal_data::CDealData next = BuyEurUsd(session(), 100000, 13450, 5);
        QVERIFY(!client->MakeDeal(next, WDO_OPEN, false));
        QCOMPARE(client->deal().requestId(), d.requestId());
        // The signal is emitted by hand in place of a real dealer login, so that only the
        // controller's reaction to it is tested, with the dealer connection left alone.
        emit session().DealerServerIsConnect();
        QCOMPARE(client->GetState(), ExInstantClient::WS_FREE);
        QVERIFY(client->MakeDeal(next, WDO_OPEN, false));
        QTRY_COMPARE(s->bodiesOf(190).size(), sent + 1);
        // The id is the first field of the 190, so its first four bytes show that the new deal
        // went out and not the earlier one again.
        QCOMPARE(s->bodiesOf(190).last().left(4).toHex(), Id(next.requestId()).toHex());
        // The dialog of the earlier request does not outlive the new one.
        QTRY_VERIFY(!dialog);
    }

    // The dealer connection coming back frees the controller; it sends no
    // request of its own.
    void dealerReconnectionSendsNothing()
    {
        logIn();
        deal_data::CDealData d;
        QVERIFY(startBuy(d));
        QSignalSpy up(&session(), SIGNAL(DealerServerIsConnect()));
        dealer().Close(RoleDealer);
        // The dealer counts connections from the start, so 2 means the first one and its
        // replacement. The 164 must be the last frame there before the login answer is sent.
        // Reconnecting may take a while, hence the longer limit of 15 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(
            dealer().Connections(RoleDealer) == 2 && dealer().FramesOf(RoleDealer).last().type == 164, 15000);
        dealer().Send(RoleDealer, 192, LoginAnswer(7, 2, 0x20));
        QVERIFY(up.wait(5000));
        QCOMPARE(client->GetState(), ExInstantClient::WS_FREE);
        QCoreApplication::processEvents();
        // Exactly one 190, the one startBuy() sent: a controller that repeated its request after
        // the new login would make it two.
        QCOMPARE(typesOf(dealer().FramesOf(RoleDealer)).count(190), 1);
    }
};

// The test class with Q_OBJECT is defined in this .cpp, so the code moc generates for it has to be
// included here, after the class; without it the program does not link.
QTEST_MAIN(TestInstantClient)
#include "tst_instantclient.moc"
