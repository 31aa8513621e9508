// The close dialogs while the account's book changes under them (another
// terminal on the account, the dealer acting on its own): the instant close
// and the request-quote close follow each position list, a press after the
// position changed says what it was and what it is now and sends nothing,
// the next press closes what is shown, an offer priced for the old position
// is withdrawn, and a dialog whose position went says so at once and sends
// nothing. Every notice runs in its own nested loop, as in the program.
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/deal/closeinst.h"
#include "modules/dealing/deal/closepos.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/instantclient.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/common/userclick.h"
#include "modules/dealing/tests/instant/instantsession.h"
#include "modules/dealing/window/widgetidsstandart.h"
#include "modules/dealing/wizard/fxbuttongroup.h"

#include <QLabel>
#include <QPushButton>
#include <QStyleFactory>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace dealingtest;

namespace {
const int Eur = 1;
const int Marker = 99; // a price request for a pair nobody lists: the last frame of a check

wire::Position held(double lots)
{
    wire::Position p;
    p.instrumentId = Eur;
    p.amount = int64_t(lots * 1000000.0);
    p.openRate = 13456;
    p.digits = 4;
    p.openTime = 1;
    return p;
}

const QString GoneLine = QStringLiteral("This position is no longer open");
} // namespace

class TestCloseFollow : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    std::unique_ptr<CLoggedSession> s;
    std::unique_ptr<CWidgetIdsStandart> owner;
    std::unique_ptr<ExInstantClient> client;
    std::unique_ptr<CNestedModalRunner> runner;
    QStringList notices;

    CIdsObject* session() const { return s->session.get(); }
    CFakeDealer& dealer() const { return *s->dealer; }

    // Logged in holding lots of EUR/USD, instant or request-quote execution.
    void logIn(bool instant, double lots)
    {
        LoginScript script;
        script.dealType = instant ? 1 : 0;
        script.range = instant ? 5 : -1;
        script.positions = {{Eur, lots}};
        QVERIFY(LogInWith(*s, script));
        QTRY_COMPARE(int(session()->getDataPos().live().size()), 1);
    }

    void quote(float close)
    {
        CInstrument* i = session()->Instruments()->getInstrumentForId(Eur);
        QVERIFY(i);
        fxtrCandle candle{};
        candle.time = 1700000000;
        candle.close = close;
        i->lastValue().SetQuote(candle);
        session()->ChangeQuote(i);
    }

    // The dealer's book now holds this (nothing for an empty list).
    void book(const std::vector<wire::Position>& positions)
    {
        QSignalSpy list(session(), SIGNAL(RebindInstrument()));
        dealer().SendPositions(positions);
        QVERIFY(list.wait(5000));
    }

    std::unique_ptr<BaseCloseDeal> open(bool instant)
    {
        std::unique_ptr<BaseCloseDeal> dialog;
        if (instant) {
            dialog = std::make_unique<QuarneCloseInst>(session(), nullptr, client.get(), nullptr);
        } else {
            dialog = std::make_unique<MyClosePos>(session(), nullptr, nullptr);
        }
        dialog->ShowDialog();
        quote(1.3460f);
        return dialog;
    }

    // The frames of that type for EUR/USD the dealer received.
    int sent(int type) const
    {
        int n = 0;
        for (const Frame& f : dealer().Frames())
            n += f.type == type && !(type == 146 && !f.body.isEmpty() && uchar(f.body[0]) == Marker);
        return n;
    }
    // Nothing of those types reached the dealer since the counts: a marker
    // sent now arrives with nothing before it.
    bool nothingSentSince(int closes, int prices, int offers)
    {
        const int frames = dealer().Frames().size();
        session()->QuarneRequestNlf(Marker, 0, 0, 0);
        const bool arrived = QTest::qWaitFor(
            [&] {
                const QList<Frame>& all = dealer().Frames();
                for (int i = frames; i < all.size(); ++i)
                    if (all[i].type == 146 && !all[i].body.isEmpty() && uchar(all[i].body[0]) == Marker)
                        return true;
                return false;
            },
            5000);
        return arrived && sent(190) == closes && sent(146) == prices && sent(176) == offers;
    }

    // The operation button pressed as the trader presses it.
    static void press(BaseCloseDeal& dialog) { QVERIFY(clickAsTrader(dialog.operationButton())); }

    qint64 lastInstantAmount() const
    {
        const QList<InstantAsk> asks = dealer().InstantAsks();
        return asks.isEmpty() ? 0 : asks.last().amount;
    }

private slots:
    void initTestCase()
    {
        env.setUp();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    }
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        dealingTimings() = DealingTimings();
        notices.clear();
        runner = std::make_unique<CNestedModalRunner>();
        runner->onShow = [this](QDialog& d) {
            if (auto* form = qobject_cast<CMyFormMessage*>(&d))
                notices << form->text();
        };
        s = std::make_unique<CLoggedSession>();
        owner = std::make_unique<CWidgetIdsStandart>();
        client = std::make_unique<ExInstantClient>(owner.get(), session());
    }
    void cleanup()
    {
        client.reset();
        owner.reset();
        s.reset();
        runner.reset();
        dealingTimings() = DealingTimings();
    }

    // Bought 50,000; another terminal bought 50,000 more, or reversed to a
    // short of 100,000. The line follows at once; the first press says what
    // changed and sends nothing; the next closes the 100,000 now shown.
    void changedPositionIsToldBeforeAnything_data()
    {
        QTest::addColumn<bool>("instant");
        QTest::addColumn<double>("now");
        QTest::addColumn<QString>("line");
        const QString bought = QStringLiteral("Bought 100,000 EUR vs. USD at the price 1.3456");
        const QString sold = QStringLiteral("Sold 100,000 EUR vs. USD at the price 1.3456");
        QTest::newRow("instant, added to") << true << 0.1 << bought;
        QTest::newRow("instant, reversed") << true << -0.1 << sold;
        QTest::newRow("request-quote, added to") << false << 0.1 << bought;
        QTest::newRow("request-quote, reversed") << false << -0.1 << sold;
    }
    void changedPositionIsToldBeforeAnything()
    {
        QFETCH(bool, instant);
        QFETCH(double, now);
        QFETCH(QString, line);
        logIn(instant, 0.05);
        std::unique_ptr<BaseCloseDeal> dialog = open(instant);
        QCOMPARE(dialog->positionLabel()->text(), QStringLiteral("Bought 50,000 EUR vs. USD at the price 1.3456"));

        book({held(now)});
        QCOMPARE(dialog->positionLabel()->text(), line);
        if (instant)
            QCOMPARE(dialog->operationButton()->textAgree,
                     now > 0 ? QStringLiteral("Click to SELL.") : QStringLiteral("Click to BUY."));

        press(*dialog);
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(QStringLiteral("it was \"Bought 50,000 EUR vs. USD at the price 1.3456\"")),
                 qPrintable(notices.first()));
        QVERIFY2(notices.first().contains(QStringLiteral("it is now \"") + line + QLatin1Char('"')),
                 qPrintable(notices.first()));
        QVERIFY(notices.first().contains(QStringLiteral("Nothing was sent.")));
        QCOMPARE(dialog->dealState(), int(DS_IDLE));
        QVERIFY(nothingSentSince(0, 0, 0));

        // What is shown now is what the press sends.
        press(*dialog);
        QCOMPARE(notices.size(), 1);
        if (instant) {
            QTRY_COMPARE(sent(190), 1);
            QCOMPARE(lastInstantAmount(), -int64_t(now * 1000000.0));
        } else {
            QTRY_COMPARE(sent(146), 1);
            QByteArray body;
            for (const QByteArray& b : s->bodiesOf(146))
                if (!b.isEmpty() && uchar(b[0]) == Eur)
                    body = b;
            QCOMPARE(body.size(), 21);
            float lots = 0;
            std::memcpy(&lots, body.constData() + 1, sizeof lots);
            QCOMPARE(lots, float(-now * 100.0));
        }
    }

    // A list that leaves the position as it was changes nothing: the press
    // closes at once.
    void unchangedListLetsThePressThrough()
    {
        logIn(true, 0.05);
        std::unique_ptr<BaseCloseDeal> dialog = open(true);
        book({held(0.05)});
        press(*dialog);
        QTRY_COMPARE(sent(190), 1);
        QCOMPARE(lastInstantAmount(), qint64(-50000));
        QVERIFY(notices.isEmpty());
    }

    // The request-quote close with the dealer's offer on screen: the offer
    // priced 50,000; the position is now 100,000. The offer is withdrawn (the
    // dealer told), a press on its place sends no close.
    void offerForTheOldPositionIsWithdrawn()
    {
        logIn(false, 0.05);
        std::unique_ptr<BaseCloseDeal> base = open(false);
        auto& dialog = static_cast<MyClosePos&>(*base);
        press(dialog);
        QTRY_COMPARE(sent(146), 1);
        wire::Price offer;
        offer.instrumentId = Eur;
        offer.offerId = 77;
        offer.price = 13460;
        offer.seconds = 5;
        std::vector<unsigned char> b;
        dealproto::ByteWriter w(b);
        offer.write(w);
        dealer().Send(RoleDealer, 151, bytesOf(b));
        QTRY_COMPARE(dialog.dealState(), int(DS_PRICE_OFFERED));
        const int cancels = s->bodiesOf(18).size();

        book({held(0.1)});
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QTRY_COMPARE(s->bodiesOf(18).size(), cancels + 1);
        QVERIFY(dialog.rejectText()->isVisible());
        QVERIFY2(dialog.rejectText()->text().contains(QStringLiteral("withdrawn")),
                 qPrintable(dialog.rejectText()->text()));
        // The press the trader aimed at the offer.
        dialog.StartOperation();
        QVERIFY(nothingSentSince(0, 1, 0));
    }

    // The position closed elsewhere (the dealer's take-profit, the other
    // terminal): the dialog says so at once, keeps only Close, and a press
    // sends nothing and says why.
    void gonePositionIsToldAtOnce_data()
    {
        QTest::addColumn<bool>("instant");
        QTest::addColumn<bool>("withOffer");
        QTest::newRow("instant") << true << false;
        QTest::newRow("request-quote") << false << false;
        QTest::newRow("request-quote, offer on screen") << false << true;
    }
    void gonePositionIsToldAtOnce()
    {
        QFETCH(bool, instant);
        QFETCH(bool, withOffer);
        logIn(instant, -0.1);
        std::unique_ptr<BaseCloseDeal> dialog = open(instant);
        int prices = 0;
        if (withOffer) {
            press(*dialog);
            QTRY_COMPARE(sent(146), 1);
            prices = 1;
            wire::Price offer;
            offer.instrumentId = Eur;
            offer.offerId = 77;
            offer.price = 13460;
            offer.seconds = 5;
            std::vector<unsigned char> b;
            dealproto::ByteWriter w(b);
            offer.write(w);
            dealer().Send(RoleDealer, 151, bytesOf(b));
            QTRY_COMPARE(dialog->dealState(), int(DS_PRICE_OFFERED));
        }

        book({});
        QVERIFY(notices.isEmpty());
        QCOMPARE(dialog->positionLabel()->text(), GoneLine);
        QVERIFY(dialog->positionGone());
        QVERIFY(!dialog->operationButton()->isVisible());
        QVERIFY(dialog->cancelButton()->isVisible());
        QVERIFY(dialog->cancelButton()->isEnabled());
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Close"));
        QCOMPARE(dialog->dealState(), int(DS_IDLE));
        if (auto* closeInst = qobject_cast<QuarneCloseInst*>(dialog.get()))
            QVERIFY(!closeInst->rangeBox()->isVisible());

        // A press that still reaches the dialog (a key, a late click).
        dialog->StartOperation();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first(), QStringLiteral("This position is no longer open: nothing was sent."));
        QVERIFY(nothingSentSince(0, prices, 0));

        // Close is all that is left, and it closes the window.
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
    }

    // Opened again on a position that is open: the dialog is whole again.
    void reopenedDialogIsLiveAgain()
    {
        logIn(true, 0.05);
        std::unique_ptr<BaseCloseDeal> dialog = open(true);
        book({});
        QVERIFY(dialog->positionGone());
        dialog->reject();
        book({held(0.1)});
        dialog->SetPositionData(nullptr);
        dialog->ShowDialog();
        quote(1.3461f);
        QVERIFY(!dialog->positionGone());
        QCOMPARE(dialog->positionLabel()->text(), QStringLiteral("Bought 100,000 EUR vs. USD at the price 1.3456"));
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
        QVERIFY(dialog->operationButton()->isVisible());
        press(*dialog);
        QTRY_COMPARE(sent(190), 1);
        QCOMPARE(lastInstantAmount(), qint64(-100000));
        QVERIFY(notices.isEmpty());
    }
};

QTEST_MAIN(TestCloseFollow)
#include "tst_closefollow.moc"
