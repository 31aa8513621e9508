// The confirmation pages after a deal, a limit change and a close, most
// built without running them: what each row says for opening, reducing and
// reversing deals, limits set and cleared, a profit, a loss and a payback,
// the price at request, an instrument the session does not list, the
// report request, and what the trader sees; the updated position as the
// dealer books it, the page run in its own loop against the dealer.
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/deal/confirmclosepage.h"
#include "modules/dealing/deal/confirmdealpage.h"
#include "modules/dealing/deal/confirmlimitpage.h"
#include "modules/dealing/deal/dealdata.h"
#include "modules/dealing/idsproperty.h"
#include "modules/dealing/protocol/idspacket.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/common/enterpages.h"
#include "modules/dealing/tests/common/fakedealer.h"
#include "modules/dealing/tests/common/markupnames.h"
#include "modules/dealing/tests/common/recordingsession.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/common/scripts.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyleFactory>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace dealingtest;

namespace {
// The dealing window as the session's event receiver.
class COwner : public QObject
{
public:
    // Report kinds in the order the events arrive. Tests compare the whole list, so a doubled or
    // absent request shows up as well as a wrong kind.
    QList<int> kinds;

protected:
    // Qt hands events of user-defined types to customEvent, so posted session events end up here
    // once the event loop runs. Nothing is recorded at the moment a page posts its request.
    void customEvent(QEvent* event) override
    {
        // An event counts only if its class, its type number 64010 and its two null pointers all
        // fit. A position event that names a position or an instrument is dropped without a trace.
        if (auto* position = dynamic_cast<events::EventPosition*>(event))
            if (int(event->type()) == 64010 && !position->position && !position->instrument)
                kinds << position->kind;
    }
};

// These ids have to match the ones in the instrument list that init() feeds to the session,
// because the pages look up names and digits by them.
const int Eur = 1; // EUR/USD, 4 digits
const int EurJpy = 4; // EUR/JPY, 2 digits

// Price x 10^4 for EUR/USD in the session's average-rate form.
int64_t sumValueOf(double price, int64_t amount)
{
    // The sign is opposite to the amount's: 100000 at 1.2 gives -1,200,000,000 and -300000 at 1.3
    // gives +3,900,000,000. The second does not fit in 32 bits, hence int64_t. The cast drops any
    // fraction.
    return int64_t(-price * 10000.0 * double(amount));
}

QColor colourOf(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

// The sum value a dealer gives a position of that amount at a rate in
// price points.
int64_t dealerSumValue(int64_t amount, double points, int digits)
{
    // Dividing by 10^digits turns points into a price, and the factor 10000 stays the same for
    // every instrument. So 30000 at 12700 points gives -381,000,000 with 4 digits, while 30000 at
    // 13000 points gives -39,000,000,000 with 2 digits.
    return wire::WholeOf(-10000.0 * points * double(amount) / std::pow(10.0, digits));
}

// A live position as the dealer's position list gives it.
QByteArray dealerList(int instrument, int64_t amount, double points, int digits)
{
    wire::Position p;
    p.instrumentId = uint8_t(instrument);
    p.amount = amount;
    // The rate goes in as price points, 12700 for 1.2700, and the digits sent with it tell the
    // reader how to scale it.
    p.openRate = points;
    p.digits = uint8_t(digits);
    p.sumValue = dealerSumValue(amount, points, digits);
    p.openTime = 1;
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    // The writer appends to b, so the bytes are taken only after this call. The 209 must be the
    // same message number that the callers pass to Send with these bytes.
    wire::WritePosition(w, 209, p);
    return bytesOf(b);
}
} // namespace

// Each test gets a fresh host, owner, settings and session from init(). Most tests then build
// pages on the stack and read their labels without showing them, which works because a page fills
// its rows and plays its sound while it is constructed.
class TestConfirmPages : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    std::unique_ptr<CRecordingHost> host;
    std::unique_ptr<COwner> owner;
    std::unique_ptr<CIdsProperty> settings;
    std::unique_ptr<CIdsObject> session;
    // Sound elements in playing order, filled by the player that init() installs. Each page built
    // adds to it, so a test has to compare it before building a further page that sounds.
    QList<int> sounds;

    // A confirmation that carries its result and payback, as 180 and 191 do.
    CChangePosNlf change(int instrument, int64_t amount, double rate, int64_t sumValue = 0)
    {
        // The rate is in price points: 12345 reads as 1.2345 for EUR/USD and as 123.45 for
        // EUR/JPY. The raw session pointer means the result must not be used after cleanup() has
        // dropped the session.
        CChangePosNlf c;
        // With longForm at 1 the close page shows a result row. closeResult() sets it back to 0 to
        // get the page without one.
        c.longForm = 1;
        c.session = session.get();
        c.instrumentId = uint8_t(instrument);
        c.amount = amount;
        c.rate = rate;
        c.sumValue = sumValue;
        return c;
    }

private slots:
    void initTestCase()
    {
        env.setUp();
        // The terminal's own style is built over this one.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    }
    void init()
    {
        // The expected texts hold grouped amounts and decimal points such as 100,000 and $25.00,
        // so the locale is fixed rather than taken from the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        host = std::make_unique<CRecordingHost>();
        owner = std::make_unique<COwner>();
        settings = std::make_unique<CIdsProperty>(QStringLiteral("/sounds"));
        // The session receives plain pointers to the owner and the settings, so both are made
        // before it and released after it.
        session = std::make_unique<CIdsObject>(nullptr, owner.get(), settings.get());
        // The instrument list as the data connection delivers it.
        const QByteArray frame = FrameBytes(90, ThreeInstruments());
        CIdsStreamPacket packet;
        int used = 0;
        // A return of 0 shows that the frame was accepted before it goes to the session. Without
        // the check a bad frame would only surface later as empty labels.
        QCOMPARE(packet.addDataInPacket(frame.constData(), frame.size(), used), 0);
        session->ReciveIDSMessage(packet, tcData);
        QCOMPARE(session->Instruments()->count(), 3);
        // Two different rates let the tests tell which one a page picked: doubled they read $10.00
        // and $6.00.
        session->userInfo().commission = 5;
        session->userInfo().commission2 = 3;
        sounds.clear();
        // The player captures this test object and stays installed beyond the test function, so
        // cleanup() has to take it out again.
        dealing::setSoundPlayer([this](int element, const QString&) { sounds << element; });
    }
    void cleanup()
    {
        // The player goes first, so nothing torn down below can still add to the sounds. The
        // session follows before the settings and the owner it points to.
        dealing::setSoundPlayer(nullptr);
        session.reset();
        settings.reset();
        owner.reset();
        host.reset();
    }

    // A deal that opens a position: no position box, the rows under it
    // 53 pixels higher, the page 535 x 372.
    void openingDeal()
    {
        // No position is passed as the one before, so the updated position is the deal itself:
        // both rows show 100,000 at 1.2345, one as BUY and the other as Bought.
        CChangePosNlf deal = change(Eur, 100000, 12345);
        deal.takeProfitFlag = 1;
        // Limits are in cents: 2500 shows as $25.00.
        deal.takeProfit = 2500;
        CMyConfirmDealPage page(session.get(), 1, nullptr, deal, WDO_OPEN, nullptr, nullptr);
        QCOMPARE(page.size(), QSize(535, 372));
        // Minimum and maximum equal to the size mean that the trader cannot resize the page.
        QCOMPARE(page.minimumSize(), QSize(535, 372));
        QCOMPARE(page.maximumSize(), QSize(535, 372));
        // isHidden() tells whether the widget itself was hidden explicitly, so it gives an answer
        // on a page that is not shown. isVisible() would be false for every row here.
        QVERIFY(page.positionBox()->isHidden());
        QCOMPARE(page.commissionLabel()->y(), 265 - 53);
        QCOMPARE(page.reportLink()->y(), 285 - 53);
        QCOMPARE(page.closeButton()->geometry(), QRect(330, 325 - 53, 160, 52));
        QCOMPARE(page.windowTitle(), QStringLiteral("Trade confirmation"));
        QCOMPARE(page.titleLabel()->text(), QStringLiteral("Trade confirmed!"));
        QCOMPARE(page.dealLabel()->text(), QStringLiteral("BUY 100,000 EUR vs. USD at the price 1.2345"));
        QCOMPARE(page.positionLabel()->text(), QStringLiteral("Bought 100,000 EUR vs. USD at the price 1.2345"));
        QCOMPARE(page.positionHeaderLabel()->text(), QStringLiteral("Your updated position is:"));
        QCOMPARE(page.takeProfitLabel()->text(), QStringLiteral("Take-profit limited by $25.00"));
        QCOMPARE(page.stopLossLabel()->text(), QStringLiteral("Stop-loss limited by the account size"));
        // The first rate of 5, doubled for an opening deal.
        QCOMPARE(page.commissionLabel()->text(),
                 QStringLiteral("Commission for this trade is $10.00 for every 1000 EUR"));
        QVERIFY(!page.commissionLabel()->isHidden());
        QVERIFY(page.paybackLabel()->isHidden());
        QVERIFY(page.requestPriceLabel()->isHidden());
        // Neither the deal nor a previous position supplied digits here, yet the updated position
        // carries the 4 of EUR/USD.
        QCOMPARE(page.positionAfter().digits, uint8_t(4));
        // The page has not been shown at this point, so the sound comes from building it, and
        // exactly once.
        QCOMPARE(sounds, QList<int>{7});
        QCOMPARE(page.reportLink()->text(), QStringLiteral("Transactions report"));
        QCOMPARE(page.closeButton()->text(), QStringLiteral("Close window"));
        QVERIFY(page.closeButton()->isDefault());
    }

    // The commission and payback rows by what the deal did; a negative
    // payback shows as its absolute value.
    void commissionAndPaybackRows_data()
    {
        // An empty expected text stands for a hidden row. The commission row belongs to deals that
        // add to or reverse a position, the payback row to those that reduce, close or reverse one
        // with a payback other than 0.
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("payback");
        QTest::addColumn<QString>("commission");
        QTest::addColumn<QString>("paid");
        const QString none;
        QTest::newRow("increase") << int(WDO_INCREASE) << 0 << 0.0
                                  << "Commission for this trade is $10.00 for every 1000 EUR" << none;
        QTest::newRow("reduce, no payback") << int(WDO_DECREASE) << 0 << 0.0 << none << none;
        QTest::newRow("reduce, negative payback")
            << int(WDO_DECREASE) << 0 << -3.5 << none << "Commission payback $3.50";
        QTest::newRow("close with payback") << int(WDO_CLOSE) << 0 << 1.25 << none << "Commission payback $1.25";
        // Kind 1 selects the second rate: 3 doubled gives $6.00. The next reverse row has kind 0
        // and gets 5 doubled, $10.00.
        QTest::newRow("reverse, second rate")
            << int(WDO_REVERSE) << 1 << 2.0 << "Commission for this trade is $6.00 for every 1000 EUR"
            << "Commission payback $2.00";
        QTest::newRow("reverse, no payback")
            << int(WDO_REVERSE) << 0 << 0.0 << "Commission for this trade is $10.00 for every 1000 EUR" << none;
        // The payback of 4.0 is there on purpose: without an operation even a payback that is not
        // 0 leaves both rows hidden.
        QTest::newRow("no operation") << int(WDO_NONE) << 0 << 4.0 << none << none;
    }
    void commissionAndPaybackRows()
    {
        QFETCH(int, operation);
        QFETCH(int, kind);
        QFETCH(double, payback);
        QFETCH(QString, commission);
        QFETCH(QString, paid);
        CChangePosNlf deal = change(Eur, 100000, 12000, sumValueOf(1.2, 100000));
        deal.commissionKind = uint8_t(kind);
        deal.commissionPayback = payback;
        CMyConfirmDealPage page(session.get(), 2, nullptr, deal, WORK_DEAL_OPEARTION(operation), nullptr, nullptr);
        // Visibility is compared in both directions, so a row that shows when it should not fails
        // just like one that is absent.
        QCOMPARE(!page.commissionLabel()->isHidden(), !commission.isEmpty());
        if (!commission.isEmpty())
            QCOMPARE(page.commissionLabel()->text(), commission);
        QCOMPARE(!page.paybackLabel()->isHidden(), !paid.isEmpty());
        if (!paid.isEmpty())
            QCOMPARE(page.paybackLabel()->text(), paid);
        // These operations keep the position box, which makes the page 53 pixels taller than the
        // 372 of an opening deal.
        QCOMPARE(page.size(), QSize(535, 425));
        QVERIFY(!page.positionBox()->isHidden());
    }

    // A deal that reduces a sale: the remaining amount at the average rate
    // of the summed values.
    void reducingDealShowsTheRest()
    {
        CPositionNlf before;
        before.instrumentId = Eur;
        before.amount = -300000;
        before.openRate = 13000;
        before.digits = 4;
        // The sums decide the average shown. The sale gives +3,900,000,000 and the purchase of
        // 100000 at 1.2 gives -1,200,000,000, leaving 2,700,000,000 for 200000 sold, which is
        // 1.3500.
        before.sumValue = sumValueOf(1.3, -300000);
        before.stopLossFlag = 1;
        before.stopLoss = 1250;
        CChangePosNlf deal = change(Eur, 100000, 12000, sumValueOf(1.2, 100000));
        CMyConfirmDealPage page(session.get(), 2, &before, deal, WDO_DECREASE, nullptr, nullptr);
        QCOMPARE(page.positionAfter().amount, int64_t(-200000));
        // openRate takes the rate of the deal, 12000, while the label below shows the average of
        // 1.3500 worked out from the sums. The two are not interchangeable.
        QCOMPARE(page.positionAfter().openRate, 12000.0);
        // The updated position keeps the stop-loss of the position before, although the stop-loss
        // row follows the deal, which has none.
        QCOMPARE(page.positionAfter().stopLoss, int64_t(1250));
        QCOMPARE(page.dealLabel()->text(), QStringLiteral("BUY 100,000 EUR vs. USD at the price 1.2000"));
        QCOMPARE(page.positionLabel()->text(), QStringLiteral("Sold 200,000 EUR vs. USD at the price 1.3500"));
        QVERIFY(page.commissionLabel()->isHidden());
        QVERIFY(page.paybackLabel()->isHidden());
        // The limits shown are the deal's.
        QCOMPARE(page.stopLossLabel()->text(), QStringLiteral("Stop-loss limited by the account size"));
    }

    // The updated position agrees with the dealer's book: the dealer rounds
    // the average of a changed position half away from zero to the price
    // digits, and once its position list arrives while the page stands, the
    // page names the position it holds.
    void updatedPositionIsTheDealers_data()
    {
        QTest::addColumn<int>("instrument");
        QTest::addColumn<int>("digits");
        // Amounts are signed, a sale being negative, and a dealt amount of the opposite sign
        // reduces what is held.
        QTest::addColumn<qint64>("held");
        QTest::addColumn<double>("heldPoints");
        QTest::addColumn<qint64>("dealt");
        QTest::addColumn<double>("dealtPoints");
        QTest::addColumn<int>("operation");
        QTest::addColumn<QByteArray>("listDuringPage"); // empty: none arrives
        QTest::addColumn<QString>("position");
        // The remaining value is 30000 x 12700 - 10000 x 12699 = 254,010,000, and over 20000 that
        // is 12700.5 points. Half away from zero gives 12701; rounding half to even would give
        // 12700 and fail.
        QTest::newRow("partial close of a purchase, half a point")
            << Eur << 4 << qint64(30000) << 12700.0 << qint64(-10000) << 12699.0 << int(WDO_DECREASE) << QByteArray()
            << "Bought 20,000 EUR vs. USD at the price 1.2701";
        // The same figures with the signs turned. The rate has to come out as 1.2701 again, so the
        // sign of the sum must not pull the half point the other way.
        QTest::newRow("partial close of a sale, half a point")
            << Eur << 4 << qint64(-30000) << 12700.0 << qint64(10000) << 12699.0 << int(WDO_DECREASE) << QByteArray()
            << "Sold 20,000 EUR vs. USD at the price 1.2701";
        // 30000 x 13000 - 10000 x 12999 over 20000 is 13000.5 points, rounded to 13001. With two
        // digits that reads 130.01, so the rounding is to the instrument's own digits and not to a
        // fixed four.
        QTest::newRow("two price digits")
            << EurJpy << 2 << qint64(30000) << 13000.0 << qint64(-10000) << 12999.0 << int(WDO_DECREASE)
            << QByteArray() << "Bought 20,000 EUR vs. JPY at the price 130.01";
        // Two equal purchases at 12700 and 12701 average 12700.5, which puts the half point into
        // an increase as well.
        QTest::newRow("increase, half a point")
            << Eur << 4 << qint64(10000) << 12700.0 << qint64(10000) << 12701.0 << int(WDO_INCREASE) << QByteArray()
            << "Bought 20,000 EUR vs. USD at the price 1.2701";
        // The list gives 30,000 at 1.2703, which is neither the position held before (1.2700) nor
        // the computed rest (20,000 at 1.2701). The label can only read this way if it was taken
        // from the list.
        QTest::newRow("the dealer's list names its book")
            << Eur << 4 << qint64(30000) << 12700.0 << qint64(-10000) << 12699.0 << int(WDO_DECREASE)
            << dealerList(Eur, 30000, 12703, 4) << "Bought 30,000 EUR vs. USD at the price 1.2703";
        // Here the amount equals the computed rest, so only the rate tells the sources apart:
        // 1.2702 from the list against 1.2701 computed.
        QTest::newRow("the dealer's list of a sale")
            << Eur << 4 << qint64(-30000) << 12700.0 << qint64(10000) << 12699.0 << int(WDO_DECREASE)
            << dealerList(Eur, -20000, 12702, 4) << "Sold 20,000 EUR vs. USD at the price 1.2702";
    }
    void updatedPositionIsTheDealers()
    {
        QFETCH(int, instrument);
        QFETCH(int, digits);
        QFETCH(qint64, held);
        QFETCH(double, heldPoints);
        QFETCH(qint64, dealt);
        QFETCH(double, dealtPoints);
        QFETCH(int, operation);
        QFETCH(QByteArray, listDuringPage);
        QFETCH(QString, position);
        // This test uses a logged-in session of its own, connected to a fake dealer, instead of
        // the one from init(), because position lists have to arrive over the connection.
        CLoggedSession logged;
        QVERIFY(logged.logIn());
        CIdsObject* dealing = logged.session.get();
        // The position before the deal, as the dealer listed it.
        QSignalSpy rebound(dealing, SIGNAL(RebindInstrument()));
        logged.dealer->Send(RoleData, 209, dealerList(instrument, held, heldPoints, digits));
        QVERIFY(rebound.wait(5000));
        QCOMPARE(int(dealing->getDataPos().live().size()), 1);
        // A copy, not a reference: a second list may arrive while the page stands, and the page is
        // given a pointer to this object, which therefore has to outlive it.
        const CPositionNlf before = dealing->getDataPos().live().front();
        // The dealer's confirmation of the deal.
        CChangePosNlf deal;
        deal.session = dealing;
        deal.instrumentId = uint8_t(instrument);
        deal.amount = dealt;
        deal.rate = dealtPoints;
        // The sum is built by the same helper as the position's own, so both are on the same scale
        // when they are added up.
        deal.sumValue = dealerSumValue(dealt, dealtPoints, digits);

        CNestedModalRunner runner;
        QPointer<CMyConfirmDealPage> shown;
        // The QPointer is null until the page exists and again once it is gone. In both cases the
        // text is empty and the script simply goes on waiting.
        auto label = [&] { return shown ? shown->positionLabel()->text() : QString(); };
        // The script has to be in place before the page runs, since runModal blocks. It names the
        // page to wait for, sends the list while that page is open, and is finished once the label
        // shows the expected text.
        if (!listDuringPage.isEmpty())
            runner.setScript({QStringLiteral("CMyConfirmDealPage"),
                              [&] { logged.dealer->Send(RoleData, 209, listDuringPage); },
                              [&] { return label() == position; }});
        CMyConfirmDealPage page(dealing, 2, &before, deal, WORK_DEAL_OPEARTION(operation), nullptr, nullptr);
        // Set between construction and running, so the script's condition can read the label as
        // soon as the loop starts.
        shown = &page;
        dealing::runModal(page);
        // A timeout here means that the expected text did not appear while the page was open.
        QCOMPARE(runner.timedOut, 0);
        QCOMPARE(runner.shown, QStringList{QStringLiteral("CMyConfirmDealPage")});
        // The page is still on the stack after its loop has ended, so its label can be read. For
        // rows without a list this is the one check of the computed text.
        QCOMPARE(page.positionLabel()->text(), position);
    }

    void priceAtRequest()
    {
        deal_data::CDealData request;
        // The request holds plain points, and each page scales them by the digits of its own
        // instrument: the same 12346 reads 1.2346 for EUR/USD and 123.46 for EUR/JPY.
        request.setRate(12346);
        CMyConfirmDealPage page(session.get(), 1, nullptr, change(Eur, 100000, 12345), WDO_OPEN, nullptr, &request);
        QVERIFY(!page.requestPriceLabel()->isHidden());
        QCOMPARE(page.requestPriceLabel()->text(), QStringLiteral("Price at request 1.2346"));
        CMyConfirmClosePage close(session.get(), change(EurJpy, -100000, 13012), nullptr, &request);
        QVERIFY(!close.requestPriceLabel()->isHidden());
        QCOMPARE(close.requestPriceLabel()->text(), QStringLiteral("Price at request 123.46"));
        // Without a request the row is hidden rather than shown with a price of 0.
        CMyConfirmClosePage none(session.get(), change(EurJpy, -100000, 13012), nullptr, nullptr);
        QVERIFY(none.requestPriceLabel()->isHidden());
    }

    // An instrument the session does not list: no crash, the fixed texts,
    // empty rows; the deal and limit pages still sound, the close page not.
    void unlistedInstrument()
    {
        CChangePosNlf deal = change(9, 100000, 12345);
        // A profit is set so that the close page below has something it could show and sound,
        // which proves that the unlisted instrument is what keeps it quiet.
        deal.result = 12.5;
        QCOMPARE(deal.getPrecision(), 0);
        CMyConfirmDealPage page(session.get(), 1, nullptr, deal, WDO_INCREASE, nullptr, nullptr);
        QCOMPARE(page.titleLabel()->text(), QStringLiteral("Trade confirmed!"));
        QVERIFY(page.dealLabel()->text().isEmpty());
        QVERIFY(page.positionLabel()->text().isEmpty());
        QVERIFY(page.takeProfitLabel()->text().isEmpty());
        QVERIFY(page.commissionLabel()->text().isEmpty());
        // The rows that other deals hide stay unhidden here, and the commission label has no text,
        // so the trader sees nothing in its place.
        QVERIFY(!page.commissionLabel()->isHidden());
        QVERIFY(!page.paybackLabel()->isHidden());
        QVERIFY(!page.requestPriceLabel()->isHidden());
        CMyConfirmLimitPage limit(session.get(), nullptr, deal, nullptr);
        QVERIFY(limit.positionLabel()->text().isEmpty());
        QVERIFY(limit.takeProfitLabel()->text().isEmpty());
        // One sound from the deal page and one from the limit page. The same list is expected
        // again after the close page, which must add none.
        QCOMPARE(sounds, (QList<int>{7, 7}));
        CMyConfirmClosePage close(session.get(), deal, nullptr, nullptr);
        QVERIFY(close.closedLabel()->text().isEmpty());
        QVERIFY(close.resultCaption()->text().isEmpty());
        QVERIFY(close.resultValue()->isHidden());
        QVERIFY(close.paybackCaption()->isHidden());
        QVERIFY(close.paybackValue()->isHidden());
        QCOMPARE(sounds, (QList<int>{7, 7}));
    }

    void limitRows_data()
    {
        // Limits are in cents, and -1 stands for a limit that is not set, which is different from
        // a limit of 0.
        QTest::addColumn<int>("takeProfit");
        QTest::addColumn<int>("stopLoss");
        QTest::addColumn<QString>("profitRow");
        QTest::addColumn<QString>("lossRow");
        QTest::newRow("both cleared") << -1 << -1 << "Take-profit not set"
                                      << "Stop-loss limited by the account size";
        QTest::newRow("both set") << 2500 << 1250 << "Take-profit $25.00"
                                  << "Stop-loss $12.50";
        // One cent is the smallest level that can be given, and it has to survive as $0.01 instead
        // of vanishing into $0.00.
        QTest::newRow("a level rounded") << 1 << -1 << "Take-profit $0.01"
                                         << "Stop-loss limited by the account size";
        QTest::newRow("stop-loss only") << -1 << 1250 << "Take-profit not set"
                                        << "Stop-loss $12.50";
    }
    void limitRows()
    {
        QFETCH(int, takeProfit);
        QFETCH(int, stopLoss);
        QFETCH(QString, profitRow);
        QFETCH(QString, lossRow);
        CChangePosNlf limits = change(Eur, 200000, 12500);
        // The flag alone says whether a limit exists. The amount is raised to 0 so that the -1
        // marker does not reach the page as a level.
        limits.takeProfitFlag = takeProfit >= 0;
        limits.takeProfit = qMax(takeProfit, 0);
        limits.stopLossFlag = stopLoss >= 0;
        limits.stopLoss = qMax(stopLoss, 0);
        CPositionNlf held;
        held.instrumentId = Eur;
        held.amount = 200000;
        // The held rate differs from the change's rate on purpose: 1.2000 in the position label
        // would mean the page had used the held one.
        held.openRate = 12000;
        held.digits = 4;
        CMyConfirmLimitPage page(session.get(), &held, limits, nullptr);
        QCOMPARE(page.takeProfitLabel()->text(), profitRow);
        QCOMPARE(page.stopLossLabel()->text(), lossRow);
        // The position at the change's rate.
        QCOMPARE(page.positionLabel()->text(), QStringLiteral("Bought 200,000 EUR vs. USD at the price 1.2500"));
        QCOMPARE(page.windowTitle(), QStringLiteral("Orders have been updated"));
        QCOMPARE(page.titleLabel()->text(), QStringLiteral("Orders have been updated!"));
        QCOMPARE(page.reportLink()->text(), QStringLiteral("Transactions Report"));
        // The page is of fixed size, but its exact measure is left open: only equality and a lower
        // bound are checked.
        QCOMPARE(page.minimumSize(), page.maximumSize());
        QVERIFY(page.width() >= 480 && page.height() >= 240);
        // This has to come before the deal page is built below, because that page adds a second 7.
        QCOMPARE(sounds, QList<int>{7});
        // A limit taken off reads as the deal's own page reads it.
        CMyConfirmDealPage deal(session.get(), 1, nullptr, limits, WDO_OPEN, nullptr, nullptr);
        if (!limits.takeProfitFlag)
            QCOMPARE(page.takeProfitLabel()->text(), deal.takeProfitLabel()->text());
        if (!limits.stopLossFlag)
            QCOMPARE(page.stopLossLabel()->text(), deal.stopLossLabel()->text());
    }

    void closeResult_data()
    {
        QTest::addColumn<double>("result");
        QTest::addColumn<bool>("carried");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("sound");
        QTest::addColumn<bool>("profit");
        QTest::newRow("profit") << 12.5 << true << "Profit"
                                << "+$12.50" << 5 << true;
        // A result of exactly 0 is treated as a loss in caption, colour and sound, but its text
        // has no sign.
        QTest::newRow("exactly 0") << 0.0 << true << "Loss"
                                   << "$0.00" << 6 << false;
        QTest::newRow("loss") << -7.25 << true << "Loss"
                              << "-$7.25" << 6 << false;
        // 148 and 178 carry no result: no figure the dealer did not give,
        // and no loss sound for it.
        QTest::newRow("not carried") << 0.0 << false << ""
                                     << "" << 7 << false;
    }
    void closeResult()
    {
        QFETCH(double, result);
        QFETCH(bool, carried);
        QFETCH(QString, caption);
        QFETCH(QString, value);
        QFETCH(int, sound);
        QFETCH(bool, profit);
        // The session was built on this settings object, so the colours are set before the page is
        // constructed. An opaque colour has its top bit set and turns negative as int32_t, with
        // the bits unchanged.
        settings->colorProfit = int32_t(QColor(0, 128, 0).rgba());
        settings->colorLoss = int32_t(QColor(200, 0, 0).rgba());
        CChangePosNlf closed = change(Eur, -100000, 12400, sumValueOf(1.24, -100000));
        closed.result = result;
        // This, not a result of 0, is what marks a result as not carried. The rows "exactly 0" and
        // "not carried" have the same result and differ only here.
        closed.longForm = carried ? 1 : 0;
        CMyConfirmClosePage page(session.get(), closed, nullptr, nullptr);
        QCOMPARE(page.windowTitle(), QStringLiteral("Position is closed"));
        QCOMPARE(page.titleLabel()->text(), QStringLiteral("Position is closed"));
        QCOMPARE(page.closedLabel()->text(), QStringLiteral("Sold 100,000 EUR vs. USD at the price 1.2400"));
        QCOMPARE(page.resultCaption()->text(), caption);
        QCOMPARE(page.resultValue()->text(), value);
        QCOMPARE(page.resultValue()->isHidden(), !carried);
        QCOMPARE(page.resultBox()->isHidden(), !carried);
        // The colour carries meaning only when there is a value to show, so it is not checked for
        // the hidden row.
        if (carried)
            QCOMPARE(colourOf(page.resultValue()), profit ? QColor(0, 128, 0) : QColor(200, 0, 0));
        QCOMPARE(sounds, QList<int>{sound});
        QVERIFY(page.paybackCaption()->isHidden());
        QVERIFY(page.paybackValue()->isHidden());
        QVERIFY(page.requestPriceLabel()->isHidden());
        QCOMPARE(page.reportLink()->text(), QStringLiteral("Transactions report"));
        // Tab can reach the button, but a mouse click does not move the focus to it.
        QCOMPARE(page.closeButton()->focusPolicy(), Qt::TabFocus);
        QCOMPARE(page.minimumSize(), page.maximumSize());
        QVERIFY(page.width() >= 480 && page.height() >= 245);
    }

    // A negative payback shows as "+" and its absolute value; both values
    // start right of the wider caption, the payback value 2 pixels further.
    void closePayback()
    {
        CChangePosNlf closed = change(Eur, -100000, 12400);
        closed.result = 3;
        closed.commissionPayback = -1.5;
        CMyConfirmClosePage page(session.get(), closed, nullptr, nullptr);
        QVERIFY(!page.paybackCaption()->isHidden());
        QVERIFY(!page.paybackValue()->isHidden());
        QCOMPARE(page.paybackCaption()->text(), QStringLiteral("Commission payback"));
        QCOMPARE(page.paybackValue()->text(), QStringLiteral("+$1.50"));
        QCOMPARE(colourOf(page.paybackValue()), session->GetColorProfitLoss(true));
        // The expected width is measured with the label's own font, plus 5 pixels, so the geometry
        // checks hold whatever font the machine provides.
        const int a =
            QFontMetrics(page.paybackCaption()->font()).horizontalAdvance(QStringLiteral("Commission payback")) + 5;
        // Makes sure that the payback caption really is the wider one. If it were not, the
        // positions below would be tested against the wrong width.
        QVERIFY(a > QFontMetrics(page.resultCaption()->font()).horizontalAdvance(QStringLiteral("Profit")) + 5);
        QCOMPARE(page.resultCaption()->geometry(), QRect(2, 14, a, 23));
        QCOMPARE(page.resultValue()->geometry(), QRect(a + 30, 14, 156, 23));
        QCOMPARE(page.paybackCaption()->geometry(), QRect(20, 130, a, 23));
        QCOMPARE(page.paybackValue()->geometry(), QRect(a + 50, 130, 156, 23));
        // The geometries above are relative to each label's own parent and cannot be compared
        // directly, so both are mapped to the page first.
        QCOMPARE(page.paybackValue()->mapTo(&page, QPoint()).x() - page.resultValue()->mapTo(&page, QPoint()).x(), 2);
    }

    void gameModeTitles()
    {
        // Mode 1 puts the prefix on the window title only; the heading inside the page stays the
        // same.
        host->mode = 1;
        CMyConfirmDealPage deal(session.get(), 1, nullptr, change(Eur, 100000, 12345), WDO_OPEN, nullptr, nullptr);
        QCOMPARE(deal.windowTitle(), QStringLiteral("GAME MODE! Trade confirmation"));
        QCOMPARE(deal.titleLabel()->text(), QStringLiteral("Trade confirmed!"));
        CMyConfirmLimitPage limit(session.get(), nullptr, change(Eur, 100000, 12345), nullptr);
        QCOMPARE(limit.windowTitle(), QStringLiteral("GAME MODE! Orders have been updated"));
        CMyConfirmClosePage close(session.get(), change(Eur, 100000, 12345), nullptr, nullptr);
        QCOMPARE(close.windowTitle(), QStringLiteral("GAME MODE! Position is closed"));
        QCOMPARE(close.titleLabel()->text(), QStringLiteral("Position is closed"));
        // Changing the mode affects pages built from now on, and mode 2 goes without the prefix.
        // init() makes a new host, so the mode does not leak into other tests.
        host->mode = 2;
        CMyConfirmDealPage competition(session.get(), 1, nullptr, change(Eur, 100000, 12345), WDO_OPEN, nullptr,
                                       nullptr);
        QCOMPARE(competition.windowTitle(), QStringLiteral("Trade confirmation"));
    }

    // The report link asks the dealing window for the report and ends the page.
    void reportLinks()
    {
        CMyConfirmDealPage deal(session.get(), 1, nullptr, change(Eur, 100000, 12345), WDO_OPEN, nullptr, nullptr);
        CMyConfirmLimitPage limit(session.get(), nullptr, change(Eur, 100000, 12345), nullptr);
        CMyConfirmClosePage close(session.get(), change(Eur, 100000, 12345), nullptr, nullptr);
        // The casts give the list a single element type, as the three pages have only their base
        // class in common.
        for (QDialog* page :
             {static_cast<QDialog*>(&deal), static_cast<QDialog*>(&limit), static_cast<QDialog*>(&close)}) {
            // The page has to be shown, or the later check that it is no longer visible would pass
            // without the click doing anything.
            page->show();
            LabelAction* link = page->findChild<LabelAction*>();
            QVERIFY(link);
            QCOMPARE(link->foregroundColor(), QColor(Qt::blue));
            QVERIFY(link->font().underline());
            QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
            QTest::mouseClick(link, Qt::LeftButton);
            QVERIFY(!page->isVisible());
            QCOMPARE(page->result(), int(QDialog::Accepted));
        }
        // Still empty after three clicks, because the requests are posted and not delivered
        // directly. QTRY_COMPARE then runs the event loop until all three have arrived, each of
        // kind 4.
        QVERIFY(owner->kinds.isEmpty());
        QTRY_COMPARE(owner->kinds, (QList<int>{4, 4, 4}));
    }


    // Enter ends each page, run in its own loop as in the program, wherever
    // Tab put the focus, the report link included: the page closes as its
    // close button closes it, and no report is asked for.
    void enterEndsThePage_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("deal") << 0;
        QTest::newRow("limit change") << 1;
        QTest::newRow("close") << 2;
    }
    void enterEndsThePage()
    {
        QFETCH(int, kind);
        const CChangePosNlf done = change(Eur, 100000, 12345);
        // Each call builds a new page and destroys it on return, so every Tab count starts from
        // the page's initial focus.
        auto run = [&] {
            if (kind == 0) {
                CMyConfirmDealPage page(session.get(), 1, nullptr, done, WDO_OPEN, nullptr, nullptr);
                return dealing::runModal(page);
            }
            if (kind == 1) {
                CMyConfirmLimitPage page(session.get(), nullptr, done, nullptr);
                return dealing::runModal(page);
            }
            CMyConfirmClosePage page(session.get(), done, nullptr, nullptr);
            return dealing::runModal(page);
        };
        fxtest::CLaunchWatch launches;
        int places = 0;
        {
            // The first run only counts the places the focus can take. The braces end this
            // presser's life before the loop creates the next one.
            CReturnPresser counter(-1);
            run();
            QCOMPARE(counter.inactive, 0);
            places = counter.places;
        }
        // There must be at least the close button and the report link; with fewer, the loop would
        // not cover Enter on the link.
        QVERIFY2(places >= 2, qPrintable(QString::number(places)));
        // One run for each place: 0 presses Enter where the focus starts, places - 1 at the last
        // stop that Tab reaches.
        for (int tabs = 0; tabs < places; ++tabs) {
            CReturnPresser presser(tabs);
            QCOMPARE(run(), int(QDialog::Accepted));
            QCOMPARE(presser.leftOpen, 0);
            // A report asked for comes as a posted event: let them all in.
            QCoreApplication::sendPostedEvents();
            // Without delivering the posted events first, the check below would pass even if a
            // report had been asked for.
            QCoreApplication::processEvents();
            QVERIFY2(owner->kinds.isEmpty(), qPrintable(QStringLiteral("report after %1 Tab").arg(tabs)));
        }
        QVERIFY(launches.nothing());
    }

    // An instrument's name comes from the server: a name that looks like
    // markup is shown as it stands on every page, never bolds or underlines
    // the line.
    void instrumentNamesShownAsTheyStand()
    {
        std::vector<unsigned char> b;
        dealproto::ByteWriter w(b);
        // This second list reuses the ids of the first, so the session from init() now knows these
        // two instruments by names that look like tags.
        MakeInstrum("<u>EUR", "", 4, 1, Eur).write(w);
        MakeInstrum("<h1>X", "<b>", 2, 0, EurJpy).write(w);
        const QByteArray frame = FrameBytes(90, bytesOf(b));
        CIdsStreamPacket packet;
        int used = 0;
        QCOMPARE(packet.addDataInPacket(frame.constData(), frame.size(), used), 0);
        session->ReciveIDSMessage(packet, tcData);
        for (const int id : {Eur, EurJpy}) {
            CChangePosNlf deal = change(id, 100000, 12345);
            CPositionNlf before;
            before.instrumentId = uint8_t(id);
            before.amount = 300000;
            before.openRate = 12000;
            before.digits = 4;
            CMyConfirmDealPage dealPage(session.get(), 2, &before, deal, WDO_INCREASE, nullptr, nullptr);
            CMyConfirmLimitPage limitPage(session.get(), &before, deal, nullptr);
            CChangePosNlf closed = change(id, -100000, 12400);
            CMyConfirmClosePage closePage(session.get(), closed, nullptr, nullptr);
            // Every label that contains an instrument name is collected here, the commission row
            // included, since it names the currency too. A new row with a name should be added.
            const QList<QLabel*> labels = {dealPage.dealLabel(), dealPage.positionLabel(), dealPage.commissionLabel(),
                                           limitPage.positionLabel(), closePage.closedLabel()};
            for (QLabel* label : labels) {
                // Checked first, because a label that had lost the name would pass the next check
                // without proving anything.
                QVERIFY2(label->text().contains(QLatin1Char('<')), qPrintable(label->text()));
                QVERIFY2(ShownAsItStands(label), qPrintable(label->text()));
            }
        }
    }

    // What the trader sees of a deal page and a close page.
    void pictures()
    {
        settings->colorProfit = int32_t(QColor(0, 128, 0).rgba());
        CChangePosNlf deal = change(Eur, 100000, 12345);
        deal.takeProfitFlag = 1;
        deal.takeProfit = 2500;
        // An increase and not an opening deal, so that the position box is there and its edges can
        // be examined.
        CMyConfirmDealPage page(session.get(), 1, nullptr, deal, WDO_INCREASE, nullptr, nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QImage dealPicture = page.grab().toImage();
        // The picture is kept beside the test program for a person to look at. The outcome of
        // saving is not checked, so a folder that cannot be written to does not fail the test.
        dealPicture.save(QCoreApplication::applicationDirPath() + "/tst_confirmpages_deal.png");
        // The size also shows that one picture pixel is one page pixel, which the reads by widget
        // coordinates below depend on.
        QCOMPARE(dealPicture.size(), QSize(535, 425));
        QCOMPARE(QColor(dealPicture.pixel(5, 5)), QColor(Qt::white));
        // The boxes have no frame: white all along their edges.
        for (const QGroupBox* box : {page.limitsBox(), page.positionBox()}) {
            const QRect r = box->geometry();
            // QRect's right() and bottom() are the last pixels inside, hence <= here; a plain <
            // would leave out the corner.
            for (int x = r.left(); x <= r.right(); ++x) {
                QCOMPARE(QColor(dealPicture.pixel(x, r.top())), QColor(Qt::white));
                QCOMPARE(QColor(dealPicture.pixel(x, r.bottom())), QColor(Qt::white));
            }
            for (int y = r.top(); y <= r.bottom(); ++y) {
                QCOMPARE(QColor(dealPicture.pixel(r.left(), y)), QColor(Qt::white));
                QCOMPARE(QColor(dealPicture.pixel(r.right(), y)), QColor(Qt::white));
            }
        }

        CChangePosNlf closed = change(Eur, -100000, 12400);
        closed.result = 12.5;
        closed.commissionPayback = 1;
        CMyConfirmClosePage close(session.get(), closed, nullptr, nullptr);
        close.show();
        QVERIFY(QTest::qWaitForWindowExposed(&close));
        const QImage closePicture = close.grab().toImage();
        closePicture.save(QCoreApplication::applicationDirPath() + "/tst_confirmpages_close.png");
        // Counts the pixels of an area that pass a test. The area must lie inside the picture and
        // be in its coordinates.
        auto count = [&](const QImage& picture, const QRect& area, auto test) {
            int n = 0;
            for (int x = area.left(); x <= area.right(); ++x)
                for (int y = area.top(); y <= area.bottom(); ++y)
                    n += test(QColor(picture.pixel(x, y))) ? 1 : 0;
            return n;
        };
        // The bounds are wide around the profit colour (0, 128, 0) and the link's pure blue,
        // because smoothed letter edges blend with the background.
        auto green = [](const QColor& c) { return c.green() > 90 && c.red() < 60 && c.blue() < 60; };
        auto blue = [](const QColor& c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; };
        // The result value sits inside a box, so its position is mapped to the page before it is
        // used on the picture.
        const QRect result(close.resultValue()->mapTo(&close, QPoint()), close.resultValue()->size());
        // More than 10 matching pixels is enough to show that text was drawn in that colour,
        // without depending on the font.
        QVERIFY(count(closePicture, result, green) > 10);
        const QRect link(close.reportLink()->geometry());
        QVERIFY(count(closePicture, link, blue) > 10);
        const QRect title(close.titleLabel()->geometry());
        QVERIFY(count(closePicture, title, [](const QColor& c) { return qGray(c.rgb()) < 80; }) > 10);
    }
};

// Creates the QApplication that the widgets need and runs the private slots as tests. The moc file
// has to be included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TestConfirmPages)
#include "tst_confirmpages.moc"
