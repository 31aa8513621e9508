// The position book: profits against quotes (pairs against USD either
// way, crosses through their conversion instrument), commissions, netting
// (increase, decrease, reverse), closes by limit at exactly the limit, the
// margin call's order and its cap, dead positions, and the wire forms.
#include "modules/dealing/protocol/bytes.h"
#include "modules/replaydealing/dealerexceptions.h"
#include "modules/replaydealing/tests/common/bookfixture.h"

#include <QMap>
#include <QtTest>

#include <limits>

using namespace gmdealer;
using namespace dealertest;

namespace {
// An account as the book sees it: a balance that never goes below 0 and a history.
class PlainAccount : public BookAccount
{
public:
    // balance is a public double that the tests read directly after a run. The instrument list is
    // handed to rows, so the fixture that owns it has to outlive the account.
    explicit PlainAccount(double balance, const subs::CListSubscruber* instruments)
        : balance(balance), rows(instruments)
    {
    }
    // Books a signed sum into the balance and returns the new balance, narrowed to float. The sum
    // goes into booked as it was asked for, even when the balance could not bear it. From 100, a
    // sum of -400 leaves a balance of 0 but a booked entry of -400. This lets a test tell a loss
    // the book capped itself from one that was cut off here.
    float CalcProfit(float x) override
    {
        balance += double(x);
        if (balance < 0)
            balance = 0;
        // Recorded after the balance is changed but unclamped, so the list holds the requested
        // amounts in the order of the calls.
        booked.append(x);
        return float(balance);
    }
    double getDepo() const override { return balance; }
    report::CListOperation& history() override { return rows; }

    double balance;
    report::CListOperation rows;
    QVector<float> booked;
};

// A book with one live position per entry: code, amount, rate.
struct Entry
{
    int code;
    // Signed: above 0 is bought, below 0 is sold. One lot is 10000 units.
    double lots;
    // In price points, not as a quote: 13000 stands for 1.3000 of EUR/USD and 10000 for 100.00 of
    // EUR/JPY. Quotes handed to the fixture are plain prices.
    float rate;
};
} // namespace

// Qt Test runs a slot ending in _data first and then calls the slot of the same name once per row.
// The test functions build their own fixture and book, so no position, quote or clock carries over
// from one test or row to the next.
class tst_PositionBook : public QObject
{
    Q_OBJECT

private slots:
    void profitAtQuote_data();
    void profitAtQuote();
    void crossKeepsLastProfitWithoutConversionQuote();
    void crossKeepsLastProfitAtUnusableConversionQuote_data();
    void crossKeepsLastProfitAtUnusableConversionQuote();
    void keepsLastProfitAtAQuoteWithoutASum_data();
    void keepsLastProfitAtAQuoteWithoutASum();
    void commissionOfOpening_data();
    void commissionOfOpening();
    void netting_data();
    void netting();
    void unknownCodeChangesNothing();
    void limitClosesAtExactlyItsAmount_data();
    void limitClosesAtExactlyItsAmount();
    void marginCallClosesEveryLivePositionInProfitOrder();
    void marginCallClosesEqualProfitsAndSkipsDeadPositions();
    void marginCallDeadPositionsCarryThePaybackBooked();
    void deadPositionLeavesOnlyByItsNumber();
    void listEntryAndInstantRecordBytes();
};

// Profit is the price move times the units, in the second currency, then turned into USD. 15000
// EUR over 0.0050 gives 75.00 USD directly. For USD/JPY, 10000 units sold over 0.50 lose 5000 JPY,
// and 5000 / 80.50 is 62.11 USD. The value is the position's size in USD: units times the price
// when USD is second, and the bare units when USD is first.
void tst_PositionBook::profitAtQuote_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("lots");
    QTest::addColumn<float>("rate");
    QTest::addColumn<float>("close");
    QTest::addColumn<float>("profit");
    QTest::addColumn<float>("value");
    QTest::newRow("bought EUR/USD") << int(EURUSD) << 1.5 << 13000.0f << 1.3050f << 75.00f << 15000.0f * 1.3050f;
    // The exact figure is 62.1118, which QCOMPARE for floats would not accept as 62.11, since it
    // allows about 1 part in 100000. The row therefore also holds the profit to rounding at whole
    // cents.
    QTest::newRow("sold USD/JPY") << int(USDJPY) << -1.0 << 8000.0f << 80.50f << -62.11f << 10000.0f;
    QTest::newRow("sold EUR/USD gains") << int(EURUSD) << -1.0 << 13000.0f << 1.2950f << 50.00f << 12950.0f;
    // 20000 units over 0.0100 gain 200 CHF. The new price 1.2100 converts them to 165.29, whereas
    // the opening rate 1.2000 would give 166.67.
    QTest::newRow("bought USD/CHF at the close") << int(USDCHF) << 2.0 << 12000.0f << 1.2100f << 165.29f << 20000.0f;
}

void tst_PositionBook::profitAtQuote()
{
    QFETCH(int, code);
    QFETCH(double, lots);
    QFETCH(float, rate);
    QFETCH(float, close);
    QFETCH(float, profit);
    QFETCH(float, value);
    BookFixture fixture;
    CListPositionNlf book(fixture.environment);
    CPositionNlf position = fixture.position(code, lots, rate);
    ntPositionConfirmComm comm;
    book.AddPosition(position, comm);
    // The quote has to be set before ChangeQuote, which is handed just the instrument and no price
    // of its own.
    fixture.quote(code, close);
    book.ChangeQuote(fixture.item(code));
    QCOMPARE(book.livePosition(code)->profit, profit);
    // With a single position in the book, the total has to equal that position's own profit.
    QCOMPARE(book.totalProfit(), profit);
    QCOMPARE(book.totalValue(), value);
}

// A EUR/JPY profit arises in yen and needs USD/JPY to become USD. The test walks through three
// states: no conversion price yet, a price present, and the price gone again. The profit goes from
// 0 to 62.50 and then stays there.
void tst_PositionBook::crossKeepsLastProfitWithoutConversionQuote()
{
    BookFixture fixture;
    CListPositionNlf book(fixture.environment);
    CPositionNlf position = fixture.position(EURJPY, 1.0, 10000.0f);
    // The links are settled when the position is made, before it enters the book: quoteLink leads
    // to the pair that converts the second currency, baseLink to the pair for the first.
    QCOMPARE(position.quoteLink, fixture.instruments.getSubsForId(USDJPY));
    QCOMPARE(position.baseLink, fixture.instruments.getSubsForId(EURUSD));
    ntPositionConfirmComm comm;
    book.AddPosition(position, comm);

    // No JPY price yet: nothing to convert with.
    fixture.quote(EURJPY, 100.50f);
    book.ChangeQuote(fixture.item(EURJPY));
    QCOMPARE(book.livePosition(EURJPY)->profit, 0.0f);

    fixture.quote(USDJPY, 80.00f);
    // The event is for USD/JPY, an instrument without a position of its own. The book has to find
    // the cross that converts through it and work out its profit again, using the EUR/JPY price
    // that came earlier.
    book.ChangeQuote(fixture.item(USDJPY));
    // 50 points of 0.01 JPY on 10000 units, at 80 JPY per USD.
    QCOMPARE(book.livePosition(EURJPY)->profit, 62.50f);

    // The conversion quote goes away: a new cross price keeps the last profit.
    subs::CSubscriberItem* jpy = fixture.instruments.getSubsForId(USDJPY);
    jpy->Subscribe(nullptr);
    jpy->UnSubscribe(nullptr);
    fixture.quote(EURJPY, 101.00f);
    book.ChangeQuote(fixture.item(EURJPY));
    // With 80.00 still in use, the move to 101.00 would give 10000 JPY / 80 = 125.00. An unchanged
    // 62.50 shows that nothing was recalculated and that the profit was not reset to 0 either.
    QCOMPARE(book.livePosition(EURJPY)->profit, 62.50f);
}

// These prices fail in different ways. Zero would be a division by zero. Not a number makes
// ordered comparisons false, so a test such as "price <= 0" lets it through. An infinite price
// turns 5000 JPY into 0, a finite but wrong profit, so looking at the result alone would not catch
// it.
void tst_PositionBook::crossKeepsLastProfitAtUnusableConversionQuote_data()
{
    QTest::addColumn<float>("conversion");
    QTest::newRow("zero") << 0.0f;
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN();
    QTest::newRow("infinite") << std::numeric_limits<float>::infinity();
    QTest::newRow("minus infinite") << -std::numeric_limits<float>::infinity();
}

// A conversion price no sum can be made with must not reach the profit, which
// a close then books into the balance.
void tst_PositionBook::crossKeepsLastProfitAtUnusableConversionQuote()
{
    QFETCH(float, conversion);
    BookFixture fixture;
    CListPositionNlf book(fixture.environment);
    CPositionNlf position = fixture.position(EURJPY, 1.0, 10000.0f);
    ntPositionConfirmComm comm;
    book.AddPosition(position, comm);
    // USD/JPY is set without its own ChangeQuote. The event for EUR/JPY below has to pick up the
    // stored conversion price by itself: 5000 JPY / 80 = 62.50.
    fixture.quote(USDJPY, 80.00f);
    fixture.quote(EURJPY, 100.50f);
    book.ChangeQuote(fixture.item(EURJPY));
    QCOMPARE(book.livePosition(EURJPY)->profit, 62.50f);

    fixture.quote(USDJPY, conversion);
    // The unusable price is met on two paths: here through the event of the conversion pair
    // itself, and below through a new price of the cross while the bad conversion price is still
    // stored.
    book.ChangeQuote(fixture.item(USDJPY));
    QCOMPARE(book.livePosition(EURJPY)->profit, 62.50f);
    fixture.quote(EURJPY, 101.00f);
    book.ChangeQuote(fixture.item(EURJPY));
    QCOMPARE(book.livePosition(EURJPY)->profit, 62.50f);
}

// Besides prices that are no number, two rows use finite prices whose profit does not fit a float.
// 10000 units at the largest float give about 3.4e42, and a loss of 800000 JPY divided by 2.0e-38
// is about 4e43, both beyond the limit of about 3.4e38. As doubles these sums are still finite, so
// the range that counts is that of the float profit field.
void tst_PositionBook::keepsLastProfitAtAQuoteWithoutASum_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<float>("close");
    const float largest = std::numeric_limits<float>::max();
    QTest::newRow("EUR/USD, not a number") << int(EURUSD) << std::numeric_limits<float>::quiet_NaN();
    QTest::newRow("EUR/USD, infinite") << int(EURUSD) << std::numeric_limits<float>::infinity();
    QTest::newRow("EUR/USD, minus infinite") << int(EURUSD) << -std::numeric_limits<float>::infinity();
    QTest::newRow("EUR/USD, a profit beyond the figure") << int(EURUSD) << largest;
    QTest::newRow("USD/JPY, not a number") << int(USDJPY) << std::numeric_limits<float>::quiet_NaN();
    QTest::newRow("USD/JPY, infinite") << int(USDJPY) << std::numeric_limits<float>::infinity();
    QTest::newRow("USD/JPY, a profit beyond the figure") << int(USDJPY) << 2.0e-38f;
}

// An instrument's own price that no profit can be made of must not reach the
// profit, which a close then books into the balance.
void tst_PositionBook::keepsLastProfitAtAQuoteWithoutASum()
{
    QFETCH(int, code);
    QFETCH(float, close);
    BookFixture fixture;
    CListPositionNlf book(fixture.environment);
    // Chooses the opening rate and the first quote on the scale of the pair: 8000 points and 80.50
    // for USD/JPY, 13000 points and 1.3050 for EUR/USD.
    const bool dollarFirst = code == USDJPY;
    CPositionNlf position = fixture.position(code, 1.0, dollarFirst ? 8000.0f : 13000.0f);
    ntPositionConfirmComm comm;
    book.AddPosition(position, comm);
    fixture.quote(code, dollarFirst ? 80.50f : 1.3050f);
    book.ChangeQuote(fixture.item(code));
    const float before = book.livePosition(code)->profit;
    // The starting profit must not be 0, or the test could not tell a profit that was kept from
    // one that was reset.
    QVERIFY(before != 0.0f);

    fixture.quote(code, close);
    book.ChangeQuote(fixture.item(code));
    QCOMPARE(book.livePosition(code)->profit, before);
    // The total is checked as well because one sum that is not a number would spread through the
    // whole addition.
    QCOMPARE(book.totalProfit(), before);
}

// The fixture charges 7.5 per tenth of a lot, whichever way the position goes. One lot is ten
// tenths, so 75; 1.5 lots are fifteen tenths, so 112.5. An amount of 0.05 lot does not fill a
// single tenth and pays nothing.
void tst_PositionBook::commissionOfOpening_data()
{
    QTest::addColumn<double>("lots");
    QTest::addColumn<double>("commission");
    QTest::newRow("one lot") << 1.0 << 75.0;
    QTest::newRow("0.05 lot pays nothing") << 0.05 << 0.0;
    QTest::newRow("sold one lot") << -1.0 << 75.0;
    QTest::newRow("1.5 lots") << 1.5 << 112.5;
}

void tst_PositionBook::commissionOfOpening()
{
    QFETCH(double, lots);
    QFETCH(double, commission);
    BookFixture fixture(7.5f);
    CListPositionNlf book(fixture.environment);
    CPositionNlf position = fixture.position(EURUSD, lots, 13000.0f);
    ntPositionConfirmComm comm;
    book.AddPosition(position, comm);
    // The commission has to agree in three places: the position the caller holds, the entry kept
    // in the book and the confirmation filled by AddPosition. An opening closes nothing, so its
    // payback is 0.
    QCOMPARE(position.commission, commission);
    QCOMPARE(book.livePosition(EURUSD)->commission, commission);
    QCOMPARE(comm.commission, commission);
    QCOMPARE(comm.amount, position.amount);
    QCOMPARE(comm.payback, 0.0);
}

// The new rate is the signed sum of amount times rate, divided by the signed amount that remains.
// For the increase: (10000 * 13000 + 10000 * 13100) / 20000 = 13050, with 75 of commission for
// each of the two lots and no payback.
void tst_PositionBook::netting_data()
{
    QTest::addColumn<double>("openLots");
    QTest::addColumn<float>("openRate");
    QTest::addColumn<double>("changeLots");
    QTest::addColumn<float>("changeRate");
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("commission");
    QTest::addColumn<double>("payback");
    // Commission 7.5 per tenth of a lot.
    QTest::newRow("increase averages") << 1.0 << 13000.0f << 1.0 << 13100.0f << int(tuIncrease) << qint64(20000)
                                       << 13050.0 << 150.0 << 0.0;
    // (20000 * 13000 - 10000 * 13100) / 10000 = 12900. The 100 points won on the closed lot are
    // not booked anywhere; they lower the rate of the lot that stays. That lot keeps its
    // commission of 75, and the 75 of the closed lot are reported as payback.
    QTest::newRow("decrease keeps the closed profit in the rate")
        << 2.0 << 13000.0f << -1.0 << 13100.0f << int(tuDecrease) << qint64(10000) << 12900.0 << 75.0 << 75.0;
    // (10000 * 13000 - 15000 * 13100) / -5000 = 13300. The sold remainder looks 200 points better
    // than its real 13100, which on 5000 units is the same gain as 100 points on the 10000 closed.
    // The remaining five tenths cost 37.5, and the old lot's 75 come back in full.
    QTest::newRow("reverse pays for the new amount only")
        << 1.0 << 13000.0f << -1.5 << 13100.0f << int(tuReverse) << qint64(-5000) << 13300.0 << 37.5 << 75.0;
    // The account closes instead; the book itself keeps a number, never a division by zero.
    QTest::newRow("change to no amount keeps the rate")
        << 1.0 << 13000.0f << -1.0 << 13100.0f << int(tuDecrease) << qint64(0) << 13000.0 << 0.0 << 75.0;
}

void tst_PositionBook::netting()
{
    QFETCH(double, openLots);
    QFETCH(float, openRate);
    QFETCH(double, changeLots);
    QFETCH(float, changeRate);
    QFETCH(int, kind);
    QFETCH(qint64, amount);
    QFETCH(double, rate);
    QFETCH(double, commission);
    QFETCH(double, payback);
    BookFixture fixture(7.5f);
    CListPositionNlf book(fixture.environment);
    CPositionNlf open = fixture.position(EURUSD, openLots, openRate);
    ntPositionConfirmComm comm;
    book.AddPosition(open, comm);

    // The clock moves on before the change, so the check of openTime below can tell the time of
    // the change from that of the first opening.
    fixture.clock += 1.0;
    CPositionNlf change = fixture.position(EURUSD, changeLots, changeRate);
    // The results start at -1, a value none of the checks expect, so a result that ChangePosition
    // left unwritten would show.
    int got = -1;
    double before = -1;
    double after = -1;
    book.ChangePosition(change, got, comm, before, after);
    QCOMPARE(got, kind);
    // A change is netted into the live position of its instrument and adds no second entry. Even a
    // change down to amount 0 leaves the entry in the book.
    QCOMPARE(book.count(), 1);
    const CPositionNlf* live = book.livePosition(EURUSD);
    QCOMPARE(qint64(live->amount), amount);
    QCOMPARE(live->rate, rate);
    QCOMPARE(live->commission, commission);
    QCOMPARE(live->openTime, fixture.clock);
    QCOMPARE(comm.payback, payback);
    QCOMPARE(before, 0.0);
    QCOMPARE(after, 0.0);
}

// A code without an instrument is refused at two points, each with its own exception type: while a
// position is filled from a record, and when a position that already carries the code is linked to
// the instruments.
void tst_PositionBook::unknownCodeChangesNothing()
{
    BookFixture fixture;
    CPositionNlf position;
    QVERIFY_EXCEPTION_THROWN(position.assign(fixture.record(7, 1.0, 100.0f), fixture.environment), InstrException);
    // The code is set by hand because assign has just thrown; this gets the position as far as the
    // linking step.
    position.code = 7;
    QVERIFY_EXCEPTION_THROWN(position.ConnectPosInstrumrnt(&fixture.instruments), IdsException);
}

// 0.1 lot is 1000 units, so 0.0001 of price is worth 0.10 USD. At 1.35001 the profit is 50.01 and
// the close books the limit of 50, giving 1050. At 1.2688 the loss is 31.20, the close books -30,
// and the commission of 2.5 comes back: 1000 - 30 + 2.5 = 972.5, in two history rows.
void tst_PositionBook::limitClosesAtExactlyItsAmount_data()
{
    QTest::addColumn<double>("profitLimit");
    QTest::addColumn<double>("lossLimit");
    QTest::addColumn<float>("close");
    QTest::addColumn<float>("reached");
    QTest::addColumn<float>("closedAt");
    QTest::addColumn<bool>("byProfit");
    QTest::addColumn<double>("balance");
    QTest::addColumn<int>("rows");
    // 0.1 lot of EUR/USD at 1.3000 with a commission of 2.5 (7.5... per tenth: 0.1 lot pays 2.5 at 2.5).
    QTest::newRow("profit limit overshot") << 50.0 << 0.0 << 1.35001f << 50.01f << 50.0f << true << 1050.0 << 1;
    QTest::newRow("loss limit overshot pays the commission back")
        << 0.0 << 30.0 << 1.2688f << -31.20f << -30.0f << false << 972.5 << 2;
    // One cent short of the limit. closedAt and byProfit have no effect in this row, as the test
    // returns once it has found the position still open.
    QTest::newRow("profit below its limit stays open")
        << 50.0 << 0.0 << 1.34999f << 49.99f << 0.0f << true << 1000.0 << 0;
}

void tst_PositionBook::limitClosesAtExactlyItsAmount()
{
    QFETCH(double, profitLimit);
    QFETCH(double, lossLimit);
    QFETCH(float, close);
    QFETCH(float, reached);
    QFETCH(float, closedAt);
    QFETCH(bool, byProfit);
    QFETCH(double, balance);
    QFETCH(int, rows);
    BookFixture fixture(2.5f);
    CListPositionNlf book(fixture.environment);
    PlainAccount account(1000.0, &fixture.instruments);
    CPositionNlf position = fixture.position(EURUSD, 0.1, 13000.0f, profitLimit, lossLimit);
    ntPositionConfirmComm comm;
    book.AddPosition(position, comm);
    QCOMPARE(book.livePosition(EURUSD)->commission, 2.5);

    fixture.quote(EURUSD, close);
    // ChangeQuote updates the profit but closes nothing: the position is still live on the next
    // line, with its profit past the limit. Closing is a separate step, and CheckLimitPosition has
    // to come after the quote.
    book.ChangeQuote(fixture.item(EURUSD));
    QCOMPARE(book.livePosition(EURUSD)->profit, reached);
    bool closed = false;
    book.CheckLimitPosition(fixture.item(EURUSD), account, closed);
    QCOMPARE(closed, rows > 0);
    QCOMPARE(account.balance, balance);
    QCOMPARE(account.rows.count(), rows);
    if (!closed) {
        QVERIFY(book.livePosition(EURUSD));
        return;
    }
    QVERIFY(!book.livePosition(EURUSD));
    // The closed position is no longer found as live but stays in the book, marked by a deadNumber
    // above 0.
    const CPositionNlf& dead = book.positions().front();
    QVERIFY(dead.deadNumber > 0);
    QCOMPARE(dead.closedByProfit, uint8_t(byProfit ? 1 : 0));
    QCOMPARE(dead.closedByLoss, uint8_t(byProfit ? 0 : 1));
    QCOMPARE(dead.closeProfit, double(closedAt));
    // The rate is that of the quote that set off the close, while closeProfit is the limit itself.
    // After an overshoot the two do not match: 1.2688 would mean -31.20, but the position closes
    // at -30.
    QCOMPARE(dead.closeRate, double(pricePoints(close, 4)));
    QCOMPARE(dead.changeTime, fixture.clock);
    QCOMPARE(account.rows.at(0).row().operation, int32_t(report::roLimitClose));
    QCOMPARE(account.rows.at(0).text(), QString(byProfit ? "Profit limit reached" : "Loss limit reached"));
    // A profit close gives its commission up; a loss close pays it back.
    QCOMPARE(dead.commission, byProfit ? 0.0 : 2.5);
    if (!byProfit) {
        QCOMPARE(account.rows.at(1).row().operation, int32_t(report::roPayback));
        // In the history a payback is a commission with a minus sign, whereas the dead position
        // carries the same 2.5 as a positive figure.
        QCOMPARE(account.rows.at(1).row().commission, -2.5);
    }
    // Its margin stays until the client acknowledges it.
    QCOMPARE(book.count(), 1);
    // The dead position still counts as an entry, but its profit has left the total because it is
    // already in the balance.
    QCOMPARE(book.totalProfit(), 0.0f);
}

// Positions close from the best profit to the worst, and a loss may take no more than the balance
// left: 100 + 20 = 120, then 120 - 50 = 70, then -400 is cut to -70. The order changes the
// outcome: closing the worst first would use up the 100 at once and let the 20 remain at the end.
void tst_PositionBook::marginCallClosesEveryLivePositionInProfitOrder()
{
    BookFixture fixture;
    CListPositionNlf book(fixture.environment);
    PlainAccount account(100.0, &fixture.instruments);
    // Book order differs from profit order.
    const Entry entries[] = {{AUDUSD, 1.0, 7000.0f}, {EURUSD, 1.0, 13000.0f}, {GBPUSD, 1.0, 15000.0f}};
    const float profits[] = {-400.0f, 20.0f, -50.0f};
    for (size_t i = 0; i < 3; ++i) {
        CPositionNlf position = fixture.position(entries[i].code, entries[i].lots, entries[i].rate);
        ntPositionConfirmComm comm;
        book.AddPosition(position, comm);
        // The profit is set directly and no quote is given, so the margin call has to work from
        // the profits stored in the positions.
        book.livePosition(entries[i].code)->profit = profits[i];
    }
    book.SetStateMarginCall(account);

    QCOMPARE(book.GetLastIndexNoDeadPos(), -1);
    // 20 first, then -50, and the last loss takes the 70 that are left.
    QCOMPARE(account.booked, (QVector<float>{20.0f, -50.0f, 0.0f, -70.0f, 0.0f}));
    // The balance alone would not prove the cap, since PlainAccount stops at 0 by itself. The
    // proof is the -70 in booked and in closeProfit.
    QCOMPARE(account.balance, 0.0);
    // Dead numbers rise in the order of closing, while the entries keep their places in the book.
    // Entry 1 (20) closes first, then entry 2 (-50), then entry 0 (-400).
    QVERIFY(book.positions()[1].deadNumber < book.positions()[2].deadNumber);
    QVERIFY(book.positions()[2].deadNumber < book.positions()[0].deadNumber);
    QCOMPARE(book.positions()[0].closeProfit, -70.0);
    QCOMPARE(account.rows.at(0).row().operation, int32_t(report::roMarginCall));
    QCOMPARE(account.rows.at(0).text(), QStringLiteral("Total losses have exceeded the size of the account"));
    QCOMPARE(account.rows.at(0).row().extra, 20.0);
    // A losing close is followed by its payback row.
    QCOMPARE(account.rows.count(), 5);
    QCOMPARE(account.rows.at(1).row().operation, int32_t(report::roMarginCall));
    QCOMPARE(account.rows.at(2).row().operation, int32_t(report::roPayback));
    QCOMPARE(account.rows.at(3).row().operation, int32_t(report::roMarginCall));
    QCOMPARE(account.rows.at(3).row().profit, -70.0);
    QCOMPARE(account.rows.at(4).row().operation, int32_t(report::roPayback));
    QCOMPARE(account.rows.at(4).row().profit, 0.0);
    QCOMPARE(account.rows.at(4).row().balance, 0.0);
}

// A balance of 10 meets three losses of 30: the first takes the 10 and the others close at 0. If
// the dead position's 500 were booked too, the balance would be 510 and end at 420 instead of 0.
void tst_PositionBook::marginCallClosesEqualProfitsAndSkipsDeadPositions()
{
    BookFixture fixture;
    CListPositionNlf book(fixture.environment);
    PlainAccount account(10.0, &fixture.instruments);
    const Entry entries[] = {
        {USDCHF, 1.0, 12000.0f}, {EURUSD, 1.0, 13000.0f}, {GBPUSD, 1.0, 15000.0f}, {AUDUSD, 1.0, 7000.0f}};
    const float profits[] = {500.0f, -30.0f, -30.0f, -30.0f};
    for (size_t i = 0; i < 4; ++i) {
        CPositionNlf position = fixture.position(entries[i].code, entries[i].lots, entries[i].rate);
        ntPositionConfirmComm comm;
        book.AddPosition(position, comm);
        book.livePosition(entries[i].code)->profit = profits[i];
    }
    // The most profitable one is already dead: never chosen, never changed.
    book.livePosition(USDCHF)->deadNumber = 77;
    // A copy taken before the call, since the entry itself could be changed by it.
    const CPositionNlf deadBefore = book.positions()[0];
    book.SetStateMarginCall(account);

    QCOMPARE(book.GetLastIndexNoDeadPos(), -1);
    for (int i = 1; i < 4; ++i)
        QVERIFY(book.positions()[size_t(i)].deadNumber > 0);
    QCOMPARE(book.positions()[0].deadNumber, 77);
    QCOMPARE(book.positions()[0].closeProfit, deadBefore.closeProfit);
    QCOMPARE(book.positions()[0].changeTime, deadBefore.changeTime);
    // Equal profits close in book order.
    QVERIFY(book.positions()[1].deadNumber < book.positions()[2].deadNumber);
    QVERIFY(book.positions()[2].deadNumber < book.positions()[3].deadNumber);
    QCOMPARE(account.balance, 0.0);
    QCOMPARE(book.positions()[3].closeProfit, 0.0);
}

// A margin call closes a position at a profit and one at a loss: each dead
// position, as the client reads it, carries the commission payback the
// statement books for it (the loss's commission, none for the profit).
void tst_PositionBook::marginCallDeadPositionsCarryThePaybackBooked()
{
    // One lot pays 10 * 0.4 = 4. The float 0.4 is not exactly 0.4, so the commissions are narrowed
    // to float before they are compared; as doubles they could miss 4 by more than QCOMPARE
    // allows.
    BookFixture fixture(0.4f);
    CListPositionNlf book(fixture.environment);
    PlainAccount account(100.0, &fixture.instruments);
    const Entry entries[] = {{EURUSD, 1.0, 13000.0f}, {GBPUSD, 1.0, 15000.0f}};
    const float profits[] = {8.98f, -150.0f};
    for (size_t i = 0; i < 2; ++i) {
        CPositionNlf position = fixture.position(entries[i].code, entries[i].lots, entries[i].rate);
        ntPositionConfirmComm comm;
        book.AddPosition(position, comm);
        QCOMPARE(float(book.livePosition(entries[i].code)->commission), 4.0f);
        book.livePosition(entries[i].code)->profit = profits[i];
    }
    book.SetStateMarginCall(account);
    QCOMPARE(book.GetLastIndexNoDeadPos(), -1);

    // Payback figures are single precision for the client, as for the window.
    QMap<int, float> booked;
    for (int i = 0; i < account.rows.count(); ++i)
        if (account.rows.at(i).row().operation == report::roPayback)
            booked[account.rows.at(i).instrumentId()] += -float(account.rows.at(i).row().commission);
    QCOMPARE(booked.value(GBPUSD), 4.0f);
    QVERIFY(!booked.contains(EURUSD));
    for (const CPositionNlf& dead : book.positions())
        QCOMPARE(float(dead.commission), booked.value(dead.code));
    // The list the client reads carries the same.
    for (const CPositionNlf& listed : book.FillListPosition())
        QCOMPARE(float(listed.commission), booked.value(listed.code));
    // The balance got the loss's payback alone: 100 + 8.98, less the capped
    // loss, plus 4.
    QCOMPARE(account.booked.size(), 3);
    QCOMPARE(account.booked.at(2), 4.0f);
}

// A dead position is kept until its own number is passed to DeleteDeadPosition. A number nobody
// carries removes nothing, and neither does 0, although the live GBP/USD position has just that
// number.
void tst_PositionBook::deadPositionLeavesOnlyByItsNumber()
{
    BookFixture fixture;
    CListPositionNlf book(fixture.environment);
    CPositionNlf first = fixture.position(EURUSD, 1.0, 13000.0f);
    CPositionNlf second = fixture.position(GBPUSD, 1.0, 15000.0f);
    ntPositionConfirmComm comm;
    book.AddPosition(first, comm);
    book.AddPosition(second, comm);
    book.livePosition(EURUSD)->deadNumber = 5;

    book.DeleteDeadPosition(6);
    QCOMPARE(book.count(), 2);
    // 0 is the number of every live position: it acknowledges nothing.
    book.DeleteDeadPosition(0);
    QCOMPARE(book.count(), 2);
    book.DeleteDeadPosition(5);
    QCOMPARE(book.count(), 1);
    QVERIFY(book.livePosition(GBPUSD));
}

void tst_PositionBook::listEntryAndInstantRecordBytes()
{
    BookFixture fixture(7.5f);
    CListPositionNlf book(fixture.environment);
    CPositionNlf position = fixture.position(EURUSD, -1.0, 13000.0f, 25.0, -1.0);
    ntPositionConfirmComm comm;
    book.AddPosition(position, comm);
    // The pointer is taken while the position is still live. Once deadNumber is set, livePosition
    // no longer finds it, so the fields below are written through this pointer.
    CPositionNlf* live = book.livePosition(EURUSD);
    live->deadNumber = 3;
    live->closeRate = 12990;
    live->closeProfit = 10.0;
    live->profitMark = 4.5;

    std::vector<unsigned char> body;
    dealproto::ByteWriter out(body);
    // The dead position is still part of the list the client reads, and its closing figures travel
    // in the entry.
    wire::WritePosition(out, wire::plLeverage, book.FillListPosition().front().toListEntry());
    // Fixes order, width and sign of the fields. A sold amount is negative. Limits go out in cents
    // behind a flag: 25.00 becomes 1 and 2500, while -1.0 becomes 0 and -100. The sums used here,
    // such as 4.5 and 10.0, are exact in binary, so the bytes can be compared without any
    // tolerance.
    const QByteArray expected = Bytes()
                                    .u8(EURUSD)
                                    .i64(-10000)
                                    .f64(13000.0)
                                    .u8(4)
                                    .u8(1)
                                    .i64(2500)
                                    .u8(0)
                                    .i64(-100)
                                    .u8(0)
                                    .u8(0)
                                    .f64(75.0)
                                    .i32(3)
                                    .f64(12990.0)
                                    .f64(10.0)
                                    .f64(fixture.clock)
                                    .f64(4.5)
                                    .i64(130000000)
                                    .f64(fixture.clock)
                                    .data();
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(body.data()), int(body.size())), expected);

    wire::Change record;
    // The request number belongs to the caller. FillPositionInst fills the rest of the record and
    // leaves it alone, as the leading 42 in the expected bytes shows.
    record.requestId = 42;
    live->profit = -3.5f;
    live->FillPositionInst(record);
    std::vector<unsigned char> instant;
    dealproto::ByteWriter writer(instant);
    wire::WriteChange(writer, wire::clInstant, record);
    // Unlike the list entry, this record carries the rate as a 32-bit whole number and the running
    // profit of -3.5. The dead number, close rate, close profit and profit mark set above do not
    // appear in it.
    const QByteArray expectedInstant = Bytes()
                                           .i32(42)
                                           .u8(EURUSD)
                                           .i64(-10000)
                                           .i32(13000)
                                           .u8(1)
                                           .i64(2500)
                                           .u8(0)
                                           .i64(-100)
                                           .f64(75.0)
                                           .u8(0)
                                           .f64(fixture.clock)
                                           .f64(75.0)
                                           .f64(-3.5)
                                           .i64(130000000)
                                           .data();
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(instant.data()), int(instant.size())), expectedInstant);
}

// Supplies main, which runs the private slots. The class is declared in a source file, so its
// generated moc code has to be included here, after the declaration.
QTEST_MAIN(tst_PositionBook)
#include "tst_positionbook.moc"
