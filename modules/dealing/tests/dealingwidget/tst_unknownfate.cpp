// A deal whose fate is unknown — the data connection dropped after it went
// out, or the trader asked to cancel it — keeps its dialog busy: a second
// press sends nothing, and the dealer's answer to the first one is shown
// (its confirmation page runs in a real nested event loop).
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/connection/connectsession.h"
#include "modules/dealing/deal/basedeal.h"
#include "modules/dealing/deal/baseclosedeal.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/wizard/labelaction.h"
#include "modules/dealing/wizard/wizardstepfive.h"
#include "modules/dealing/protocol/wire.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/dealingwidget/widgetsession.h"
#include "modules/dealing/widgets/statenomodalwidget.h"

#include <QLabel>
#include <QPointer>
#include <QtEndian>
#include <QtTest>

using namespace dealingtest;

namespace {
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

    static int dealsSent(CWidgetSession& s)
    {
        int n = 0;
        for (int type : {174, 175, 176, 190})
            n += s.bodiesOf(type).size();
        return n;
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
};

QTEST_MAIN(TestUnknownFate)
#include "tst_unknownfate.moc"
