// A deal whose fate is unknown — the data connection dropped after it went
// out, or the trader asked to cancel it — keeps its dialog busy: a second
// press sends nothing, and the dealer's answer to the first one is shown
// (its confirmation page runs in a real nested event loop). A deal whose
// position list was lost with the data connection shows in the position
// table once the connection is back. A click just too late for an offer,
// or just after the dealer refused the deal it took, asks for no new price.
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/connection/connectsession.h"
#include "modules/dealing/deal/basedeal.h"
#include "modules/dealing/deal/baseclosedeal.h"
#include "modules/dealing/deal/closepos.h"
#include "modules/dealing/deal/quarnedeal.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/deal/offerclock.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/tests/common/userclick.h"
#include "modules/dealing/wizard/labelaction.h"
#include "modules/dealing/wizard/wizardstepfive.h"
#include "modules/dealing/wizard/wizardstepfiveqr.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/text/helpers.h"
#include "modules/dealing/protocol/wire.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/dealingwidget/widgetsession.h"
#include "modules/dealing/widgets/statenomodalwidget.h"
#include "modules/dealing/window/mypositionform.h"
#include "modules/dealing/window/oneposition.h"
#include "modules/dealing/window/positiontree.h"

#include <QLabel>
#include <QPointer>
#include <QtEndian>
#include <QtTest>

#include <algorithm>

using namespace dealingtest;

namespace {
constexpr int Chf = 0;
constexpr int Eur = 1;

enum Dialog { InstantDeal, InstantClose, QuoteDeal, QuoteClose, QuoteWizard };
enum Event { DataDrop, Cancel, SameOffer };
} // namespace

class TestUnknownFate : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;

    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 5000); }

    // Every frame the session sent before this point has reached the dealer.
    static bool settled(CWidgetSession& s)
    {
        const int before = s.dealer->Frames().size();
        s.session()->QuarneRequestNlf(99, 0, 0, 0);
        return waitFor([&] {
            const QList<Frame>& all = s.dealer->Frames();
            for (int i = before; i < all.size(); ++i)
                if (all[i].type == 146 && !all[i].body.isEmpty() && uchar(all[i].body[0]) == 99)
                    return true;
            return false;
        });
    }

    // Price requests for EUR/USD (settled() asks for pair 99).
    static int priceRequests(CWidgetSession& s)
    {
        int n = 0;
        for (const QByteArray& body : s.bodiesOf(146))
            n += !body.isEmpty() && uchar(body[0]) == Eur;
        return n;
    }

    static int dealsSent(CWidgetSession& s)
    {
        int n = 0;
        for (int type : {174, 175, 176, 190})
            n += s.bodiesOf(type).size();
        return n;
    }

    // A quote of the pair as the dealing window passes it on.
    static void quote(CWidgetSession& s, int id, float close)
    {
        CInstrument* instrument = s.session()->Instruments()->getInstrumentForId(id);
        QVERIFY(instrument);
        fxtrCandle candle{};
        candle.open = candle.high = candle.low = candle.close = close;
        instrument->lastValue().SetQuote(candle);
        s.widget->ChangeQuote(instrument);
    }

    // The position table's rows as instrument id and amount, in id order.
    static QList<QPair<int, qint64>> tableRows(CWidgetSession& s)
    {
        QList<QPair<int, qint64>> out;
        QTreeWidget* tree = s.widget->positionForm()->tree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (auto* row = dynamic_cast<COnePosition*>(tree->topLevelItem(i)))
                out << qMakePair(int(row->position().instrumentId), qint64(row->position().amount));
        std::sort(out.begin(), out.end());
        return out;
    }

    static QList<QPair<int, qint64>> listed(const QList<QPair<int, double>>& lots)
    {
        QList<QPair<int, qint64>> out;
        for (const auto& p : lots)
            out << qMakePair(p.first, qint64(p.second * 1000000.0));
        std::sort(out.begin(), out.end());
        return out;
    }

private slots:
    void initTestCase()
    {
        env.setUp();
        dealing::setSoundPlayer([](int, const QString&) {});
        qRegisterMetaType<CChangePosNlf>();
    }

    void secondPressSendsNothing_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<int>("event");
        QTest::newRow("instant deal, data connection lost") << int(InstantDeal) << int(DataDrop);
        QTest::newRow("instant close, data connection lost") << int(InstantClose) << int(DataDrop);
        QTest::newRow("request-quote deal, data connection lost") << int(QuoteDeal) << int(DataDrop);
        QTest::newRow("request-quote deal, cancel after the deal went out") << int(QuoteDeal) << int(Cancel);
        QTest::newRow("request-quote close, data connection lost") << int(QuoteClose) << int(DataDrop);
        QTest::newRow("request-quote close, cancel after the close went out") << int(QuoteClose) << int(Cancel);
        QTest::newRow("request-quote close, the same pair's offer again") << int(QuoteClose) << int(SameOffer);
        QTest::newRow("order wizard, Back after the deal went out") << int(QuoteWizard) << int(Cancel);
        QTest::newRow("order wizard, data connection lost") << int(QuoteWizard) << int(DataDrop);
    }
    void secondPressSendsNothing()
    {
        QFETCH(int, dialog);
        QFETCH(int, event);
        const bool instant = dialog == InstantDeal || dialog == InstantClose;
        const bool close = dialog == InstantClose || dialog == QuoteClose;
        CWidgetSession s;
        QVERIFY(s.logIn(instant ? 1 : 0));
        // The wizard offers no pair the account holds a position in: its
        // deal is on EUR/USD while the position is on USD/CHF.
        s.dealer->Send(RoleData, 209, Positions209({{dialog == QuoteWizard ? 0 : Eur, 0.2}}));
        QVERIFY(waitFor([&] { return !s.session()->getDataPos().live().empty(); }));
        s.session()->userInfo().balance = 1000000.0;
        const CPositionNlf position = s.session()->getDataPos().live().front();
        const CInstrument* eur = s.session()->Instruments()->getInstrumentForId(Eur);
        CNestedModalRunner runner;

        // The trader's press: the main button of the deal or close dialog,
        // Next on the wizard's last page.
        QWidget* shown = nullptr;
        std::function<void()> press;
        std::function<int()> state;
        std::function<bool()> awaited;
        std::function<void()> cancel;
        if (dialog == QuoteWizard) {
            QVERIFY(s.widget->ShowWizardDialog(eur));
            CMyWizardDlg* w = s.widget->wizardDialog();
            while (w->currentPage() < 4)
                QTest::mouseClick(w->GetNext(), Qt::LeftButton);
            shown = w;
            press = [w] { w->stepFive()->StartOperation(); };
            state = [w] { return w->stepFive()->dealState(); };
            awaited = [w] { return w->stepFive()->stateLabel()->text().contains(QStringLiteral("Waiting for the dealer's answer")); };
            cancel = [w] { QTest::mouseClick(w->GetBack(), Qt::LeftButton); };
        } else if (close) {
            QVERIFY(s.widget->ShowCloseDialog(&position));
            BaseCloseDeal* c = s.widget->closeDialog();
            shown = c;
            press = [c] { c->StartOperation(); };
            state = [c] { return c->dealState(); };
            awaited = [c] { return c->answerAwaited() && c->awaitNote()->isVisible() &&
                                   c->awaitNote()->text().contains(QStringLiteral("Waiting for the dealer's answer")); };
            cancel = [c] { c->CancelOperation(); };
        } else {
            QVERIFY(s.widget->ShowPositionDialog(&position, eur, false));
            BaseDeal* d = s.widget->dealDialog();
            shown = d;
            press = [d] { d->StartOperation(); };
            state = [d] { return d->dealState(); };
            awaited = [d] { return d->answerAwaited() && d->awaitNote()->isVisible() &&
                                   d->awaitNote()->text().contains(QStringLiteral("Waiting for the dealer's answer")); };
            cancel = [d] { d->CancelOperation(); };
        }
        QVERIFY(shown->isVisible());
        press();
        if (!instant) {
            QVERIFY(waitFor([&] { return s.bodiesOf(146).size() == 1; }));
            s.dealer->Send(RoleDealer, 151, PriceOffer(Eur, 13456));
            QVERIFY(waitFor([&] { return state() == DS_PRICE_OFFERED; }));
            press();
        }
        QVERIFY(waitFor([&] { return dealsSent(s) == 1; }));
        const int busyState = instant ? DS_WAIT_PRICE : DS_PROCESSING;
        QCOMPARE(state(), busyState);

        switch (event) {
        case DataDrop: {
            QSignalSpy lost(&s.session()->connection(), SIGNAL(DataDisconnect()));
            s.dealer->Close(RoleData);
            QVERIFY(lost.wait(5000));
            break;
        }
        case Cancel:
            cancel();
            QVERIFY(waitFor([&] { return s.bodiesOf(18).size() == 1; }));
            break;
        case SameOffer:
            s.dealer->Send(RoleDealer, 151, PriceOffer(Eur, 13470));
            QVERIFY(settled(s));
            break;
        }
        QCoreApplication::processEvents();
        // Busy, and it says why.
        QCOMPARE(state(), busyState);
        QVERIFY(shown->isVisible());
        if (event != SameOffer)
            QVERIFY(awaited());
        QVERIFY(!s.widget->noModalWidgets().SetHideWidget(false));
        press();
        press();
        QVERIFY(settled(s));
        QCOMPARE(dealsSent(s), 1);
        QVERIFY(runner.shown.isEmpty());

        // The dealer's answer to the first one ends the wait with its page.
        if (instant) {
            const QByteArray request = s.bodiesOf(190).first();
            const qint32 id = qFromLittleEndian<qint32>(request.constData());
            s.dealer->Send(RoleDealer, 191, InstantResultBody(id, Eur, -200000, 13456));
        } else {
            int sent = 0;
            for (int type : {174, 175, 176})
                if (!s.bodiesOf(type).isEmpty())
                    sent = type;
            s.dealer->Send(RoleDealer, 178, ChangeBody(178, Eur, -200000, 13456, sent));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!runner.shown.isEmpty(), 5000);
        QVERIFY(runner.shown.first().startsWith(QStringLiteral("CMyConfirm")));
        QTRY_COMPARE(state(), int(DS_IDLE));
        QVERIFY(!awaited());
        QTRY_VERIFY(!shown->isVisible());
        QCOMPARE(runner.timedOut, 0);
        QCOMPARE(dealsSent(s), 1);
    }

    // The dealer confirms the deal, and the data connection drops before its
    // new position list arrives; the list comes inside the initialisation of
    // the new data login. The position table then lists exactly the dealer's
    // positions (the new one, or no longer the closed one), and "Current
    // P/L" is the sum of their results.
    void tableAfterDataDropAtTheDeal_data()
    {
        QTest::addColumn<int>("dialog");
        // The game-mode dealer sends the user information before the
        // instruments and the list; other servers may send it after them.
        QTest::addColumn<bool>("userInfoFirst");
        for (bool first : {true, false}) {
            const char* order = first ? "user information first" : "user information last";
            QTest::addRow("request-quote deal dialog, new position, %s", order) << int(QuoteDeal) << first;
            QTest::addRow("order wizard, new position, %s", order) << int(QuoteWizard) << first;
        }
        // User information that comes after the list refreshes the table
        // from it, and a closed position leaves no new row to be priced: a
        // close shows right in that order whether or not the window is told
        // of the list, so only the other order is a row for it.
        QTest::addRow("request-quote close dialog, position closed, user information first") << int(QuoteClose) << true;
    }
    void tableAfterDataDropAtTheDeal()
    {
        QFETCH(int, dialog);
        QFETCH(bool, userInfoFirst);
        CWidgetSession s;
        // "Make a trade" opens the deal dialog, not the wizard.
        s.host->answer = [dialog](int message, FX_WPARAM wparam) {
            if (message == MWI_GET_DEAL_PARAM && wparam)
                reinterpret_cast<mwiDealParam*>(wparam)->dealDialog = dialog == QuoteDeal ? 1 : 0;
            return 0;
        };
        QVERIFY(s.logIn(0));
        QList<QPair<int, double>> before = {{Chf, 0.2}};
        QList<QPair<int, double>> after = {{Chf, 0.2}, {Eur, 0.01}};
        if (dialog == QuoteClose)
            std::swap(before, after);
        s.dealer->Send(RoleData, 209, Positions209(before));
        QTRY_COMPARE(tableRows(s), listed(before));
        s.session()->userInfo().balance = 1000000.0;
        quote(s, Eur, 1.3456f);
        quote(s, Chf, 1.2000f);
        const CInstrument* eur = s.session()->Instruments()->getInstrumentForId(Eur);
        CNestedModalRunner runner;

        QWidget* shown = nullptr;
        QWidget* button = nullptr;
        std::function<int()> state;
        if (dialog == QuoteWizard) {
            QVERIFY(s.widget->ShowWizardDialog(eur));
            CMyWizardDlg* w = s.widget->wizardDialog();
            while (w->currentPage() < 4)
                QTest::mouseClick(w->GetNext(), Qt::LeftButton);
            shown = w;
            button = w->stepFive()->actionButton();
            state = [w] { return w->stepFive()->dealState(); };
        } else if (dialog == QuoteClose) {
            CPositionNlf position;
            for (const CPositionNlf& p : s.session()->getDataPos().live())
                if (p.instrumentId == Eur)
                    position = p;
            QCOMPARE(int(position.instrumentId), Eur);
            QVERIFY(s.widget->ShowCloseDialog(&position));
            BaseCloseDeal* c = s.widget->closeDialog();
            shown = c;
            button = c->operationButton();
            state = [c] { return c->dealState(); };
        } else {
            QVERIFY(s.widget->ShowPositionDialog(nullptr, eur, false));
            BaseDeal* d = s.widget->dealDialog();
            shown = d;
            button = d->mainButton();
            state = [d] { return d->dealState(); };
        }
        QVERIFY(shown->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(waitFor([&] { return s.bodiesOf(146).size() == 1; }));
        s.dealer->Send(RoleDealer, 151, PriceOffer(Eur, 13456));
        QVERIFY(waitFor([&] { return state() == DS_PRICE_OFFERED; }));
        QTest::mouseClick(button, Qt::LeftButton);
        const int sentType = dialog == QuoteClose ? 176 : 174;
        QVERIFY(waitFor([&] { return s.bodiesOf(sentType).size() == 1; }));
        QCOMPARE(dealsSent(s), 1);
        s.dealer->Send(RoleDealer, 178, ChangeBody(178, Eur, dialog == QuoteClose ? 0 : 10000, 13456, sentType));
        QTRY_VERIFY_WITH_TIMEOUT(!shown->isVisible(), 5000);
        QCOMPARE(runner.shown.size(), 1);
        QVERIFY(runner.shown.first().startsWith(QStringLiteral("CMyConfirm")));

        // The list would follow on the data connection: it drops first.
        QSignalSpy lost(&s.session()->connection(), SIGNAL(DataDisconnect()));
        s.dealer->Close(RoleData);
        QVERIFY(lost.wait(5000));
        QTRY_VERIFY_WITH_TIMEOUT(
            s.dealer->Connections(RoleData) == 2 && s.dealer->FramesOf(RoleData).last().type == 141, 15000);
        QSignalSpy working(s.session(), SIGNAL(StartInterfaceIds()));
        QList<QPair<int, QByteArray>> login = {{192, LoginAnswer(7, 2, 0x20)},
                                               {172, Version(1, 2, 3, 45)},
                                               {206, {}},
                                               {90, ThreeInstruments()},
                                               {209, Positions209(after)},
                                               {207, {}}};
        login.insert(userInfoFirst ? 3 : 5, qMakePair(213, UserInfoStepRecord(QStringLiteral("demo"))));
        for (const auto& f : login)
            s.dealer->Send(RoleData, f.first, f.second);
        QVERIFY(working.wait(5000));
        QCOMPARE(s.session()->interfaceState(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(tableRows(s), listed(after));

        // The next quotes price every row; the band's total is their sum.
        quote(s, Eur, 1.3556f);
        quote(s, Chf, 1.2100f);
        CMyPositionForm* form = s.widget->positionForm();
        float rows = 0;
        QList<int> unpriced;
        for (int i = 0; i < form->tree()->topLevelItemCount(); ++i) {
            auto* row = static_cast<COnePosition*>(form->tree()->topLevelItem(i));
            rows += row->shownProfit();
            if (row->shownProfit() == 0.0f)
                unpriced << int(row->position().instrumentId);
        }
        QCOMPARE(unpriced, QList<int>());
        const float total = s.session()->getDataPos().profitTotal;
        QCOMPARE(QString::asprintf("%.2f", double(rows)), QString::asprintf("%.2f", double(total)));
        QString number;
        GetDecimalValue(number, double(total), 2);
        QVERIFY2(form->ProfitLossText().contains(number), qPrintable(form->ProfitLossText()));
        QCOMPARE(dealsSent(s), 1);
        QCOMPARE(runner.timedOut, 0);
    }

    // An offer withdrawn, its time up or taken back by the dealer, leaves
    // the button that asks for a price where the trader was about to click
    // the offer ("Request Price"; the close dialog's "Close position"; the
    // wizard's "Continue>" where "Confirm" stood). So does a deal the dealer
    // refuses just after the click that took the offer: the second click of
    // a double click lands on that button. A click just after the withdrawal
    // or the refusal asks for no new price and sends no deal, even after a
    // quote; the button shows itself inert for the moment and takes clicks
    // again afterwards.
    void lateClickAfterWithdrawal_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<bool>("byDealer");
        QTest::addColumn<bool>("onConfirm");
        // The dealer's code when the offer was taken and the deal refused;
        // 0 when the offer is withdrawn before any click.
        QTest::addColumn<int>("refusal");
        QTest::newRow("deal dialog, time up") << int(QuoteDeal) << false << false << 0;
        QTest::newRow("deal dialog, taken back by the dealer") << int(QuoteDeal) << true << false << 0;
        QTest::newRow("deal dialog, deal refused as expired") << int(QuoteDeal) << true << false << 106;
        QTest::newRow("close dialog, time up") << int(QuoteClose) << false << false << 0;
        QTest::newRow("close dialog, taken back by the dealer") << int(QuoteClose) << true << false << 0;
        QTest::newRow("close dialog, close refused as expired") << int(QuoteClose) << true << false << 106;
        QTest::newRow("close dialog, close refused") << int(QuoteClose) << true << false << 101;
        QTest::newRow("wizard price button, time up") << int(QuoteWizard) << false << false << 0;
        QTest::newRow("wizard price button, deal refused as expired") << int(QuoteWizard) << true << false << 106;
        QTest::newRow("wizard Confirm, time up") << int(QuoteWizard) << false << true << 0;
        QTest::newRow("wizard Confirm, taken back by the dealer") << int(QuoteWizard) << true << true << 0;
        QTest::newRow("wizard Confirm, deal refused as expired") << int(QuoteWizard) << true << true << 106;
    }
    void lateClickAfterWithdrawal()
    {
        QFETCH(int, dialog);
        QFETCH(bool, byDealer);
        QFETCH(bool, onConfirm);
        QFETCH(int, refusal);
        struct Restore
        {
            DealingTimings saved = dealingTimings();
            ~Restore() { dealingTimings() = saved; }
        } restore;
        // An offer that runs out shows for 1 s of its 5 s; one the dealer
        // takes back never runs out here.
        dealingTimings().offerMarginMs = byDealer ? 0 : 4000;
        dealingTimings().offerTickMs = 20;
        dealingTimings().offerWithdrawnHoldMs = 1000;
        CWidgetSession s;
        // A page the dialogs open runs in its own nested loop, as on screen.
        CNestedModalRunner runner;
        QVERIFY(s.logIn(0));
        s.dealer->Send(RoleData, 209, Positions209({{dialog == QuoteWizard ? Chf : Eur, 0.2}}));
        QVERIFY(waitFor([&] { return !s.session()->getDataPos().live().empty(); }));
        s.session()->userInfo().balance = 1000000.0;
        const CPositionNlf position = s.session()->getDataPos().live().front();
        CInstrument* eur = s.session()->Instruments()->getInstrumentForId(Eur);

        QWidget* button = nullptr; // where the offer stands
        QWidget* late = nullptr; // what the late click meets
        std::function<int()> state;
        const COfferClock* clock = nullptr;
        if (dialog == QuoteWizard) {
            QVERIFY(s.widget->ShowWizardDialog(eur));
            CMyWizardDlg* w = s.widget->wizardDialog();
            while (w->currentPage() < 4)
                QTest::mouseClick(w->GetNext(), Qt::LeftButton);
            auto* five = qobject_cast<gui::WizardStepFiveQR*>(w->stepFive());
            QVERIFY(five);
            button = five->actionButton();
            late = onConfirm ? static_cast<QWidget*>(w->GetNext()) : button;
            state = [five] { return five->dealState(); };
            clock = five->offerClock();
        } else if (dialog == QuoteClose) {
            QVERIFY(s.widget->ShowCloseDialog(&position));
            auto* c = qobject_cast<MyClosePos*>(s.widget->closeDialog());
            QVERIFY(c);
            button = late = c->operationButton();
            state = [c] { return c->dealState(); };
        } else {
            QVERIFY(s.widget->ShowPositionDialog(&position, eur, false));
            auto* d = qobject_cast<CMyQuarneDeal*>(s.widget->dealDialog());
            QVERIFY(d);
            button = late = d->mainButton();
            state = [d] { return d->dealState(); };
            clock = d->offerClock();
        }
        QVERIFY(dealingtest::clickAsTrader(button));
        QVERIFY(waitFor([&] { return priceRequests(s) == 1; }));
        s.dealer->Send(RoleDealer, 151, PriceOffer(Eur, 13456, byDealer ? 60 : 5));
        QVERIFY(waitFor([&] { return state() == DS_PRICE_OFFERED; }));
        if (dialog == QuoteClose)
            clock = qobject_cast<MyClosePos*>(s.widget->closeDialog())->offerClock();
        QVERIFY(clock);
        QCOMPARE(late->isEnabled(), true);

        // The late click comes right after the withdrawal, a quote before it.
        bool clicked = false;
        bool reached = false;
        bool enabledAtClick = true;
        QImage held;
        auto clickLate = [&] {
            emit s.session()->ChangeIdsQuote(eur);
            enabledAtClick = late->isEnabled();
            held = late->grab().toImage();
            reached = dealingtest::clickAsTrader(late);
            clicked = true;
        };
        QObject context;
        if (refusal) {
            QVERIFY(dealingtest::clickAsTrader(late));
            QVERIFY(waitFor([&] { return dealsSent(s) == 1 && state() == DS_PROCESSING; }));
            // The dealer names the packet it refuses.
            int sentType = 0;
            for (int type : {174, 175, 176})
                if (!s.bodiesOf(type).isEmpty())
                    sentType = type;
            QVERIFY(sentType);
            QSignalSpy refused(s.session(), SIGNAL(ServerReject(int, QString, int)));
            s.dealer->Send(RoleDealer, 160, Reject(sentType, refusal, QStringLiteral("The deal is refused")));
            QVERIFY(refused.wait(5000));
            QCOMPARE(state(), int(DS_IDLE));
            clickLate();
        } else if (byDealer) {
            QSignalSpy refused(s.session(), SIGNAL(ServerReject(int, QString, int)));
            s.dealer->Send(RoleDealer, 160, Reject(146, 106, QStringLiteral("The price is no longer valid")));
            QVERIFY(refused.wait(5000));
            QCOMPARE(state(), int(DS_IDLE));
            clickLate();
        } else {
            QObject::connect(clock, &COfferClock::ranOut, &context, clickLate, Qt::QueuedConnection);
            QTRY_VERIFY_WITH_TIMEOUT(clicked, 5000);
        }
        QVERIFY(reached);
        QCOMPARE(state(), int(DS_IDLE));
        QVERIFY(settled(s));
        QCOMPARE(priceRequests(s), 1);
        const int dealsBefore = refusal ? 1 : 0;
        QCOMPARE(dealsSent(s), dealsBefore);
        QVERIFY(!enabledAtClick);

        // After the moment the button asks for a price again.
        QTRY_VERIFY_WITH_TIMEOUT(late->isEnabled(), 5000);
        QVERIFY(late->grab().toImage() != held);
        QVERIFY(dealingtest::clickAsTrader(late));
        QVERIFY(waitFor([&] { return priceRequests(s) == 2; }));
        QCOMPARE(state(), int(DS_WAIT_PRICE));
        QCOMPARE(dealsSent(s), dealsBefore);
        QCOMPARE(runner.timedOut, 0);
    }
};

QTEST_MAIN(TestUnknownFate)
#include "tst_unknownfate.moc"
