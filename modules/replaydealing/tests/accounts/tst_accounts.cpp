// A simulated account: its money (balance, used margin, free money), the
// checks that refuse a deal before anything changes, the deals with their
// charges, paybacks and history rows, the deal type, the balance change
// and its refusal, the quote check with its packets, and the per-account
// lock against the quote thread.
#include "modules/replaydealing/dealerexceptions.h"
#include "modules/replaydealing/output.h"
#include "modules/replaydealing/replies.h"
#include "modules/replaydealing/tests/common/bookfixture.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using namespace gmdealer;
using namespace dealertest;
using main_client::CMainClient;

namespace {
// Codes in booking order. Tests compare the whole list, so a surplus row or a swapped pair fails
// as well as a wrong code.
QVector<int> operations(const CMainClient& account)
{
    QVector<int> out;
    for (const report::COneReportData& row : account.history().rows())
        out.append(row.row().operation);
    return out;
}
} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row, so both names must change
// together. Each test builds its own fixture, so no account state carries over. The figures below
// rest on the fixture's defaults: one lot is an amount of 10000 and binds a margin of 100, and one
// point of rate (13000 to 13001) is worth 1 per lot.
class tst_Accounts : public QObject
{
    Q_OBJECT

private slots:
    void newAccount();
    void marginForOpening_data();
    void marginForOpening();
    void freeMoneyNeverNegative();
    void reverseMargin_data();
    void reverseMargin();
    void limitThresholds_data();
    void limitThresholds();
    void openingChargesRoundedCommission();
    void secondOpeningChangesTheLivePosition();
    void changeToZeroIsAClose();
    void changeWithoutPositionOpens();
    void decreaseChargesNothingAndIgnoresClientCommission();
    void lossCloseGivesCloseAndPaybackRows();
    void closeIsPricedAtThePositionRate();
    void closeWithoutPositionAnswersNothing();
    void instantDealAtTheGivenPrice_data();
    void instantDealAtTheGivenPrice();
    void amountsBeyondAnyMarginAreRefused_data();
    void amountsBeyondAnyMarginAreRefused();
    void positionNeverGrowsPastTheLargestAmount_data();
    void positionNeverGrowsPastTheLargestAmount();
    void balanceChange_data();
    void balanceChange();
    void dealType_data();
    void dealType();
    void limitCloseKeepsMarginUntilAcknowledged();
    void marginCallThroughTheQuoteCheck();
    void longPositionListStaysOneFrameOfWholeEntries();
    void quoteChecksAndDealsDoNotOverlap();
    void accountListGivesItsEnvironment();
};

void tst_Accounts::newAccount()
{
    BookFixture fixture;
    auto account = fixture.account();
    QCOMPARE(account->getDepo(), 5000.0);
    QCOMPARE(account->GetFreeMoney(), 5000.0f);
    QCOMPARE(account->GetProfit(), 0.0f);
    QCOMPARE(account->GetUsedMargin(), 0.0f);
    // The start deposit is not booked as a row, so a fresh history is empty and tests can count
    // rows from 0.
    QCOMPARE(account->history().count(), 0);
    QCOMPARE(account->getCountPosition(), 0);
}

// One lot binds 100, so a balance of 100 is just enough: the check refuses only when the margin
// exceeds the free money. The sold row shows that the sign of the amount does not lower the
// margin.
void tst_Accounts::marginForOpening_data()
{
    QTest::addColumn<double>("balance");
    QTest::addColumn<double>("lots");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("exactly enough") << 100.0 << 1.0 << true;
    QTest::newRow("a cent short") << 99.99 << 1.0 << false;
    QTest::newRow("sold needs the same") << 99.99 << -1.0 << false;
    QTest::newRow("half a lot") << 50.0 << 0.5 << true;
}

void tst_Accounts::marginForOpening()
{
    QFETCH(double, balance);
    QFETCH(double, lots);
    QFETCH(bool, accepted);
    BookFixture fixture;
    auto account = fixture.account();
    QVERIFY(account->ChangeDepo(float(balance)));
    // Counted after ChangeDepo, because the balance change books a row of its own.
    const int rows = account->history().count();
    CPositionNlf position = fixture.position(EURUSD, lots, 13000.0f);
    ntPositionConfirmComm comm;
    // A flag instead of QVERIFY_EXCEPTION_THROWN, since the same body serves the rows that are
    // accepted and those that are refused.
    bool refused = false;
    try {
        account->AddPosition(position, comm);
    } catch (const ShortageDepoException& refusal) {
        refused = true;
        QCOMPARE(QString(refusal.what()), QStringLiteral("Add position"));
    }
    QCOMPARE(!refused, accepted);
    QCOMPARE(account->getCountPosition(), accepted ? 1 : 0);
    // A refusal must come before anything is booked: no position, no row and an untouched balance.
    QCOMPARE(account->history().count(), rows + (accepted ? 1 : 0));
    // ChangeDepo takes a float, so 99.99 is kept as the nearest float. The expected value takes
    // the same detour, as the plain double 99.99 would differ from it.
    QCOMPARE(account->getDepo(), double(float(balance)));
}

// Free money is the balance less the used margin, held at 0 from below.
void tst_Accounts::freeMoneyNeverNegative()
{
    BookFixture fixture;
    auto account = fixture.account();
    CPositionNlf position = fixture.position(EURUSD, 2.0, 13000.0f);
    ntPositionConfirmComm comm;
    account->AddPosition(position, comm);
    QCOMPARE(account->GetUsedMargin(), 200.0f);
    QCOMPARE(account->GetFreeMoney(), 4800.0f);
    QVERIFY(account->ChangeDepo(150.0f));
    // 150 less the 200 bound by two lots would be -50; the account reports 0.
    QCOMPARE(account->GetFreeMoney(), 0.0f);
}

// A reversal releases the margin of the open lot. With -2.0 the position goes from 1 lot to -1
// lot, which binds the same 100, so nothing free is needed. With -2.5 it ends at -1.5 lots and
// binds 150: too much for a balance of 100, but within 250.
void tst_Accounts::reverseMargin_data()
{
    QTest::addColumn<double>("balance");
    QTest::addColumn<double>("reverseLots");
    QTest::addColumn<bool>("accepted");
    // One lot open binds the whole balance of 100.
    QTest::newRow("twice the open amount, nothing free") << 100.0 << -2.0 << true;
    QTest::newRow("beyond twice, the rest does not fit") << 100.0 << -2.5 << false;
    QTest::newRow("beyond twice, the rest fits") << 250.0 << -2.5 << true;
}

void tst_Accounts::reverseMargin()
{
    QFETCH(double, balance);
    QFETCH(double, reverseLots);
    QFETCH(bool, accepted);
    BookFixture fixture;
    auto account = fixture.account();
    CPositionNlf open = fixture.position(EURUSD, 1.0, 13000.0f);
    ntPositionConfirmComm comm;
    account->AddPosition(open, comm);
    // Set after the opening, so that the tested balance meets a margin that is already bound.
    QVERIFY(account->ChangeDepo(float(balance)));
    CPositionNlf reverse = fixture.position(EURUSD, reverseLots, 13000.0f);
    bool refused = false;
    try {
        account->ChangePosition(reverse, comm);
    } catch (const ShortageDepoException&) {
        refused = true;
    }
    QCOMPARE(!refused, accepted);
    CPositionNlf live;
    QVERIFY(account->GetPosition(EURUSD, live));
    // ChangePosition adds the signed amount to the open one: 10000 - 20000 gives -10000, and 10000
    // - 25000 gives -15000. After a refusal the old 10000 must still stand.
    QCOMPARE(qint64(live.amount), accepted ? qint64(10000 + reverse.amount) : qint64(10000));
}

void tst_Accounts::limitThresholds_data()
{
    QTest::addColumn<double>("profitLimit");
    QTest::addColumn<double>("lossLimit");
    QTest::addColumn<bool>("accepted");
    // One lot at the default limit of 1.2 per tenth: 12.00 away at least.
    QTest::newRow("profit limit at its threshold") << 12.0 << 0.0 << true;
    QTest::newRow("profit limit a cent below") << 11.99 << 0.0 << false;
    QTest::newRow("loss limit at its threshold") << 0.0 << 12.0 << true;
    QTest::newRow("loss limit a cent below") << 0.0 << 11.99 << false;
    QTest::newRow("-1.00 is no limit") << -1.0 << -1.0 << true;
    QTest::newRow("both refused together") << 1.0 << 1.0 << false;
}

void tst_Accounts::limitThresholds()
{
    QFETCH(double, profitLimit);
    QFETCH(double, lossLimit);
    QFETCH(bool, accepted);
    BookFixture fixture;
    auto account = fixture.account();
    CPositionNlf position = fixture.position(EURUSD, 1.0, 13000.0f, profitLimit, lossLimit);
    ntPositionConfirmComm comm;
    bool refused = false;
    try {
        account->AddPosition(position, comm);
    } catch (const LimitException& refusal) {
        refused = true;
        QCOMPARE(QString(refusal.what()), QStringLiteral("Set incorrect limit"));
    }
    QCOMPARE(!refused, accepted);
    QCOMPARE(account->getDepo(), 5000.0);
    QCOMPARE(account->getCountPosition(), accepted ? 1 : 0);

    // The same limits on an open position through a limit change.
    BookFixture second;
    // A second account, since the first may hold a position with these limits by now. This one
    // opens without limits, so only ChangeLimit can refuse.
    auto other = second.account();
    CPositionNlf open = second.position(EURUSD, 1.0, 13000.0f);
    other->AddPosition(open, comm);
    CPositionNlf limits = second.position(EURUSD, 1.0, 13000.0f, profitLimit, lossLimit);
    // Cleared because the first half may have set it.
    refused = false;
    try {
        other->ChangeLimit(limits, comm);
    } catch (const LimitException&) {
        refused = true;
    }
    QCOMPARE(!refused, accepted);
    // An accepted limit change books one row after the opening; a refused one leaves the opening
    // row alone.
    QCOMPARE(other->history().count(), accepted ? 2 : 1);
}

void tst_Accounts::openingChargesRoundedCommission()
{
    BookFixture fixture(0.333f);
    auto account = fixture.account();
    CPositionNlf position = fixture.position(EURUSD, 1.0, 13000.0f);
    ntPositionConfirmComm comm;
    account->AddPosition(position, comm);
    // 10 tenths at 0.333: 3.33 charged, the unrounded figure in the row.
    QCOMPARE(account->getDepo(), 5000.0 - double(float(3.33)));
    QCOMPARE(account->history().count(), 1);
    const report::ReportRow& row = account->history().at(0).row();
    QCOMPARE(row.operation, int32_t(report::roTrade));
    QCOMPARE(account->history().at(0).text(), QStringLiteral("New trade"));
    // The row keeps 10 * 0.333f without rounding, so the balance can't be rebuilt exactly by
    // summing up the commission column.
    QCOMPARE(row.commission, 10.0 * double(0.333f));
    // The row is booked after the charge and carries the balance that results from it.
    QCOMPARE(row.balance, account->getDepo());
    QCOMPARE(row.time, fixture.clock);
}

// An instrument has one live position, so a second opening on it is merged into the first and goes
// through as an increase.
void tst_Accounts::secondOpeningChangesTheLivePosition()
{
    BookFixture fixture(7.5f);
    auto account = fixture.account();
    CPositionNlf first = fixture.position(EURUSD, 1.0, 13000.0f);
    CPositionNlf second = fixture.position(EURUSD, 1.0, 13100.0f);
    ntPositionConfirmComm comm;
    account->AddPosition(first, comm);
    account->AddPosition(second, comm);
    QCOMPARE(account->getCountPosition(), 1);
    CPositionNlf live;
    QVERIFY(account->GetPosition(EURUSD, live));
    QCOMPARE(qint64(live.amount), qint64(20000));
    // The rate is averaged by amount: (10000 * 13000 + 10000 * 13100) / 20000 = 13050.
    QCOMPARE(live.rate, 13050.0);
    // The commission adds up on the position, 75 for each lot, so that a later close knows what it
    // may pay back.
    QCOMPARE(live.commission, 150.0);
    QCOMPARE(account->getDepo(), 5000.0 - 150.0);
    // An increase books two rows: the trade itself and then the resulting total.
    QCOMPARE(operations(*account), (QVector<int>{report::roTrade, report::roTrade, report::roTotalTrade}));
    QCOMPARE(account->history().at(1).text(), QStringLiteral("Increasing position amount"));
}

void tst_Accounts::changeToZeroIsAClose()
{
    BookFixture fixture(7.5f);
    auto account = fixture.account();
    CPositionNlf open = fixture.position(EURUSD, 1.0, 13000.0f);
    ntPositionConfirmComm comm;
    account->AddPosition(open, comm);
    // The quote has to reach the account through CheckForQuote before the deal, so that the
    // position is marked at 1.3020.
    fixture.quote(EURUSD, 1.3020f);
    account->CheckForQuote(fixture.item(EURUSD));
    // The opposite amount brings the sum to 0, which must take the path of a close: the position
    // disappears and no total row is booked.
    CPositionNlf change = fixture.position(EURUSD, -1.0, 13020.0f);
    account->ChangePosition(change, comm);
    QCOMPARE(account->getCountPosition(), 0);
    CPositionNlf live;
    QVERIFY(!account->GetPosition(EURUSD, live));
    // Closed at a profit of 20: no payback.
    QCOMPARE(operations(*account), (QVector<int>{report::roTrade, report::roClose}));
    // 75 was charged at the opening and 20 points on one lot bring 20, which gives 4945.
    QCOMPARE(account->getDepo(), 5000.0 - 75.0 + 20.0);
    // No amount is left after this change, and an average rate divided by it would be infinite or
    // not a number.
    QVERIFY(std::isfinite(account->history().at(1).row().price));
}

// Without a live position there is nothing to add to, so the change is treated as an opening, with
// its usual commission and a single trade row.
void tst_Accounts::changeWithoutPositionOpens()
{
    BookFixture fixture(7.5f);
    auto account = fixture.account();
    CPositionNlf change = fixture.position(EURUSD, -1.0, 13000.0f);
    ntPositionConfirmComm comm;
    account->ChangePosition(change, comm);
    CPositionNlf live;
    QVERIFY(account->GetPosition(EURUSD, live));
    QCOMPARE(qint64(live.amount), qint64(-10000));
    QCOMPARE(account->getDepo(), 5000.0 - 75.0);
    QCOMPARE(operations(*account), (QVector<int>{report::roTrade}));
}

// The commission of a deal comes from the account's own parameters. A figure sent by the client
// must reach neither the charge nor the payback.
void tst_Accounts::decreaseChargesNothingAndIgnoresClientCommission()
{
    BookFixture fixture(7.5f);
    auto account = fixture.account();
    CPositionNlf open = fixture.position(EURUSD, 2.0, 13000.0f);
    ntPositionConfirmComm comm;
    account->AddPosition(open, comm);
    QCOMPARE(account->getDepo(), 5000.0 - 150.0);
    fixture.quote(EURUSD, 1.2990f);
    account->CheckForQuote(fixture.item(EURUSD));

    // The client writes a commission of its own into the record.
    wire::PositionQNAddEx record = fixture.record(EURUSD, -1.0, 12990.0f);
    record.commission = 1000.0;
    // makePosition turns the wire record into a position of this account.
    CPositionNlf change = account->makePosition(record);
    account->ChangePosition(change, comm);
    // Not above its mark: the closed half's commission comes back.
    QCOMPARE(comm.payback, 75.0);
    // Only the payback moves the balance here: 4850 + 75 = 4925. The 10 points lost on the closed
    // lot are not booked on it in this step, unlike at a full close.
    QCOMPARE(account->getDepo(), 5000.0 - 150.0 + 75.0);
    QCOMPARE(operations(*account),
             (QVector<int>{report::roTrade, report::roTrade, report::roTotalTrade, report::roPayback}));
    QCOMPARE(account->history().at(1).row().commission, 0.0);
    QCOMPARE(account->history().at(1).text(), QStringLiteral("Decreasing position amount"));
    // A payback row shows the returned commission as a negative figure in the commission column.
    QCOMPARE(account->history().at(3).row().commission, -75.0);

    // No commission left on the position: the client's figure still counts for nothing.
    BookFixture plain;
    auto other = plain.account();
    CPositionNlf open2 = plain.position(EURUSD, 2.0, 13000.0f);
    other->AddPosition(open2, comm);
    CPositionNlf change2 = other->makePosition(record);
    other->ChangePosition(change2, comm);
    // The same comm still held 75 from the deal before, so the 0 also shows that ChangePosition
    // overwrites it.
    QCOMPARE(comm.payback, 0.0);
    QCOMPARE(other->getDepo(), 5000.0);
    CPositionNlf live;
    QVERIFY(other->GetPosition(EURUSD, live));
    QCOMPARE(live.commission, 0.0);
}

// A close at a loss books two rows, and each carries the balance as it stands after its own step:
// first the loss, then the returned commission.
void tst_Accounts::lossCloseGivesCloseAndPaybackRows()
{
    BookFixture fixture(0.25f);
    auto account = fixture.account();
    CPositionNlf open = fixture.position(EURUSD, 1.0, 13000.0f);
    ntPositionConfirmComm comm;
    account->AddPosition(open, comm);
    QCOMPARE(account->getDepo(), 4997.5);
    fixture.quote(EURUSD, 1.2950f);
    account->CheckForQuote(fixture.item(EURUSD));
    // The close has the same sign as the open position. A reduction through ChangePosition takes
    // the opposite sign instead.
    CPositionNlf close = fixture.position(EURUSD, 1.0, 12950.0f);
    account->DeletePosition(close, comm);
    QCOMPARE(operations(*account), (QVector<int>{report::roTrade, report::roClose, report::roPayback}));
    const report::ReportRow& closeRow = account->history().at(1).row();
    QCOMPARE(closeRow.profit, -50.0);
    QCOMPARE(closeRow.commission, 0.0);
    // 4997.5 less the loss of 50. The payback is not in this balance yet; it comes with the next
    // row, 4947.5 + 2.5 = 4950.
    QCOMPARE(closeRow.balance, 4947.5);
    const report::ReportRow& payback = account->history().at(2).row();
    QCOMPARE(payback.commission, -2.5);
    QCOMPARE(payback.profit, 0.0);
    QCOMPARE(payback.balance, 4950.0);
    QCOMPARE(account->getDepo(), 4950.0);
    QCOMPARE(account->GetUsedMargin(), 0.0f);
}

void tst_Accounts::closeIsPricedAtThePositionRate()
{
    BookFixture fixture;
    auto account = fixture.account();
    CPositionNlf open = fixture.position(EURUSD, 1.0, 13000.0f);
    ntPositionConfirmComm comm;
    account->AddPosition(open, comm);
    fixture.quote(EURUSD, 1.3100f);
    account->CheckForQuote(fixture.item(EURUSD));
    // The dealer's quote says 100; the deal's rate (the offered price) says 40.
    CPositionNlf close = fixture.position(EURUSD, 1.0, 13040.0f);
    account->DeletePosition(close, comm);
    // 13040 - 13000 is 40 points on one lot. The mark left by the last quote must not replace the
    // rate of the deal.
    QCOMPARE(comm.profit, 40.0);
    QCOMPARE(account->getDepo(), 5040.0);
}

void tst_Accounts::closeWithoutPositionAnswersNothing()
{
    BookFixture fixture(7.5f);
    auto account = fixture.account();
    ntPositionConfirmComm comm;
    // Filled with figures on purpose: a close that finds no position must still reset the answer,
    // or the caller would report the results of an earlier deal.
    comm.payback = 99;
    comm.profit = 12;
    comm.commission = 3;
    CPositionNlf close = fixture.position(EURUSD, 1.0, 13000.0f);
    account->DeletePosition(close, comm);
    QCOMPARE(comm.payback, 0.0);
    QCOMPARE(comm.profit, 0.0);
    QCOMPARE(comm.commission, 0.0);
    QCOMPARE(close.commission, 0.0);
    QCOMPARE(account->getDepo(), 5000.0);
}

// Operation 0 opens, 1 changes and 2 closes; 3 passes through without a position or a charge. An
// opening of one lot costs 75, which leaves 4925.
void tst_Accounts::instantDealAtTheGivenPrice_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("positions");
    QTest::addColumn<double>("balance");
    QTest::newRow("open") << 0 << 1 << 4925.0;
    QTest::newRow("change without position opens") << 1 << 1 << 4925.0;
    QTest::newRow("close without position books nothing on the balance") << 2 << 0 << 5000.0;
    QTest::newRow("operation 3 executes nothing") << 3 << 0 << 5000.0;
}

void tst_Accounts::instantDealAtTheGivenPrice()
{
    QFETCH(int, operation);
    QFETCH(int, positions);
    QFETCH(double, balance);
    BookFixture fixture(7.5f);
    auto account = fixture.account();
    wire::InstantExecuteInfo deal;
    deal.requestId = 9;
    deal.operation = uint8_t(operation);
    deal.instrumentId = EURUSD;
    deal.amount = 10000;
    deal.rate = 1; // whatever the client wrote
    ntPositionConfirmComm comm;
    const CPositionNlf executed = account->InstantExecute(deal, 13010, comm);
    // The answer carries the price given to InstantExecute for each of the operations, even where
    // nothing was executed.
    QCOMPARE(executed.rate, 13010.0);
    QCOMPARE(account->getCountPosition(), positions);
    QCOMPARE(account->getDepo(), balance);
    if (positions) {
        CPositionNlf live;
        QVERIFY(account->GetPosition(EURUSD, live));
        QCOMPARE(live.rate, 13010.0);
        QCOMPARE(comm.commission, 75.0);
    }
}

// The two ends of the 64-bit range, where careless arithmetic turns a huge amount into a small
// one: the most negative value has no positive counterpart, and the largest one added to an open
// 10000 wraps.
void tst_Accounts::amountsBeyondAnyMarginAreRefused_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<qint64>("amount");
    QTest::newRow("open, the most negative amount") << 0 << std::numeric_limits<qint64>::min();
    QTest::newRow("open, the largest amount") << 0 << std::numeric_limits<qint64>::max();
    QTest::newRow("add to a position, the largest amount") << 1 << std::numeric_limits<qint64>::max();
    QTest::newRow("reverse a position, the most negative amount") << 1 << std::numeric_limits<qint64>::min();
}

void tst_Accounts::amountsBeyondAnyMarginAreRefused()
{
    QFETCH(int, operation);
    QFETCH(qint64, amount);
    BookFixture fixture;
    auto account = fixture.account();
    ntPositionConfirmComm comm;
    if (operation == 1) {
        CPositionNlf open = fixture.position(EURUSD, 1.0, 13000.0f);
        account->AddPosition(open, comm);
    }
    // Taken after the optional opening, so that only rows of the refused deals would show.
    const int rows = account->history().count();
    wire::InstantExecuteInfo deal;
    deal.operation = uint8_t(operation);
    deal.instrumentId = EURUSD;
    deal.amount = amount;
    QVERIFY_EXCEPTION_THROWN(account->InstantExecute(deal, 13000, comm), ShortageDepoException);
    // The same size again through a wire record and AddPosition, given in lots, hence the division
    // by 10000. The check must hold on both ways in.
    CPositionNlf quoted = account->makePosition(fixture.record(EURUSD, double(amount) / 10000.0, 13000.0f));
    QVERIFY_EXCEPTION_THROWN(account->AddPosition(quoted, comm), ShortageDepoException);
    QCOMPARE(account->history().count(), rows);
    QCOMPARE(account->getDepo(), 5000.0);
}

// A quote far out of range can give an account the money for any margin;
// a position still stops at the largest amount the book keeps, past which
// the next sum of two amounts would wrap.
void tst_Accounts::positionNeverGrowsPastTheLargestAmount_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<qint64>("sign");
    QTest::newRow("second opening, bought") << 0 << qint64(1);
    QTest::newRow("second opening, sold") << 0 << qint64(-1);
    QTest::newRow("change, bought") << 1 << qint64(1);
    QTest::newRow("change, sold") << 1 << qint64(-1);
}

void tst_Accounts::positionNeverGrowsPastTheLargestAmount()
{
    QFETCH(int, operation);
    QFETCH(qint64, sign);
    BookFixture fixture;
    auto account = fixture.account();
    ntPositionConfirmComm comm;
    CPositionNlf pound = fixture.position(GBPUSD, 1.0, 15000.0f);
    account->AddPosition(pound, comm);
    // An absurd quote gives the pound position an enormous profit, which counts as money available
    // for margin.
    fixture.quote(GBPUSD, 1.0e30f);
    account->CheckForQuote(fixture.item(GBPUSD));
    // A precondition of the test: with less money the refusals below could come from the margin
    // check and would prove nothing about the largest amount.
    QVERIFY(account->GetFreeMoney() + account->GetProfit() > 1.0e20f);

    wire::InstantExecuteInfo deal;
    deal.operation = 0;
    deal.instrumentId = EURUSD;
    deal.amount = sign * kLargestAmount;
    // The largest amount itself is still accepted; only going past it is refused.
    account->InstantExecute(deal, 13000, comm);
    CPositionNlf live;
    QVERIFY(account->GetPosition(EURUSD, live));
    QCOMPARE(qint64(live.amount), sign * kLargestAmount);
    const int rows = account->history().count();
    const double balance = account->getDepo();
    deal.operation = uint8_t(operation);
    // One unit more, a doubling, and an amount whose sum with the open one would wrap. Multiplying
    // by the sign stays in range, since the negated maximum still fits a qint64.
    for (const qint64 more : {qint64(1), qint64(kLargestAmount), std::numeric_limits<qint64>::max()}) {
        deal.amount = sign * more;
        QVERIFY_EXCEPTION_THROWN(account->InstantExecute(deal, 13000, comm), ShortageDepoException);
        QVERIFY(account->GetPosition(EURUSD, live));
        QCOMPARE(qint64(live.amount), sign * kLargestAmount);
    }
    QCOMPARE(account->history().count(), rows);
    QCOMPARE(account->getDepo(), balance);
    // Back from the largest amount still works.
    deal.amount = -sign * 10000;
    account->InstantExecute(deal, 13000, comm);
    QVERIFY(account->GetPosition(EURUSD, live));
    // A deal towards zero must not be caught by the cap, in either direction.
    QCOMPARE(qint64(live.amount), sign * (kLargestAmount - 10000));
}

void tst_Accounts::balanceChange_data()
{
    QTest::addColumn<float>("balance");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the highest") << 100000.0f << true;
    // Floats of this size are 0.0078125 apart, so the value stored is 100000.0078125, still above
    // the highest balance.
    QTest::newRow("a cent above") << 100000.01f << false;
    // A value that is not a number fails every ordering comparison, so a bare test for "greater
    // than the highest" would let it through.
    QTest::newRow("no number") << std::numeric_limits<float>::quiet_NaN() << false;
    QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << false;
    QTest::newRow("negative") << -50.0f << true;
}

void tst_Accounts::balanceChange()
{
    QFETCH(float, balance);
    QFETCH(bool, accepted);
    BookFixture fixture;
    auto account = fixture.account();
    QCOMPARE(account->ChangeDepo(balance), accepted);
    if (!accepted) {
        QCOMPARE(account->getDepo(), 5000.0);
        QCOMPARE(account->history().count(), 0);
        // A refusal sends its message alone: no new balance goes out and no row is booked.
        QCOMPARE(fixture.sent.size(), 1);
        QCOMPARE(fixture.sent[0].first, int(owner_out::roleData));
        const QByteArray body =
            Bytes().u8(162).i16(102).utf16z(QStringLiteral("Unable to set deposit size more than 100000")).data();
        QCOMPARE(fixture.sent[0].second, frameOf(160, body));
        return;
    }
    QCOMPARE(account->getDepo(), double(balance));
    // An accepted change sends two packets in this order, the second with the new balance as a
    // double.
    QCOMPARE(fixture.typesSent(), (QVector<int>{163, 214}));
    QCOMPARE(fixture.sent[1].second, frameOf(214, Bytes().f64(double(balance)).data()));
    QCOMPARE(account->history().count(), 1);
    const report::ReportRow& row = account->history().at(0).row();
    QCOMPARE(row.category, uint8_t(report::catBalance));
    QCOMPARE(row.operation, int32_t(report::roBalance));
    // The row states the change, not the new balance: 95000 for the highest one and -5050 for -50.
    QCOMPARE(row.amount, double(balance) - 5000.0);
    QCOMPARE(row.balance, double(balance));
    // -1 marks a row that belongs to no instrument.
    QCOMPARE(account->history().at(0).instrumentId(), -1);
}

// For deal type 1 the range must be -1, the actual price; a range of 5 is refused. Type 0 accepts
// a range.
void tst_Accounts::dealType_data()
{
    QTest::addColumn<int>("dealType");
    QTest::addColumn<int>("range");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("instant with a range") << 1 << 5 << false;
    QTest::newRow("instant at the actual price") << 1 << -1 << true;
    QTest::newRow("request quote, any range") << 0 << 7 << true;
}

void tst_Accounts::dealType()
{
    QFETCH(int, dealType);
    QFETCH(int, range);
    QFETCH(bool, accepted);
    BookFixture fixture;
    auto account = fixture.account();
    wire::ChangeQuoteTypeInfo request;
    request.requestId = 31;
    request.dealType = int16_t(dealType);
    request.range = int16_t(range);
    wire::QuoteTypeInfo answer;
    bool refused = false;
    try {
        account->ChangeQuoteType(request, answer);
    } catch (const MarketRangeException& refusal) {
        refused = true;
        QCOMPARE(QString(refusal.what()), QStringLiteral("Can't change actual price"));
    }
    QCOMPARE(!refused, accepted);
    const wire::QuoteTypeInfo kept = account->quoteType();
    if (!accepted) {
        // After a refusal the account keeps the settings it started with: no request id, type 1,
        // range -1.
        QCOMPARE(kept.requestId, -1);
        QCOMPARE(kept.dealType, int16_t(1));
        QCOMPARE(kept.range, int16_t(-1));
        return;
    }
    QCOMPARE(answer.requestId, 31);
    QCOMPARE(answer.dealType, int16_t(dealType));
    QCOMPARE(answer.range, int16_t(range));
    QCOMPARE(answer.minRange, int16_t(0));
    QCOMPARE(answer.maxRange, int16_t(99));
    QCOMPARE(kept.dealType, int16_t(dealType));
}

// A position closed by the quote check stays listed as dead, with its margin bound, until
// CloseDeadPosition acknowledges it.
void tst_Accounts::limitCloseKeepsMarginUntilAcknowledged()
{
    BookFixture fixture;
    auto account = fixture.account();
    CPositionNlf open = fixture.position(EURUSD, 1.0, 13000.0f, 20.0);
    ntPositionConfirmComm comm;
    account->AddPosition(open, comm);
    // Drops whatever was sent so far, so that the list holds only the packets of the quote check.
    fixture.sent.clear();
    fixture.quote(EURUSD, 1.3030f);
    const CStateChangeQuote state = account->CheckForQuote(fixture.item(EURUSD));
    QCOMPARE(state.changed, 1);
    QCOMPARE(state.limitReached, uint8_t(1));
    QCOMPARE(state.marginCall, uint8_t(0));
    QCOMPARE(fixture.typesSent(), (QVector<int>{209, 213}));
    // The quote stands 30 points up, yet the booked profit is the limit of 20, not 30.
    QCOMPARE(account->getDepo(), 5020.0);
    // The dead position is listed and still binds its margin.
    const std::vector<wire::Position> entries = account->positionEntries();
    QCOMPARE(int(entries.size()), 1);
    // A number above 0 marks the entry as dead and is the key by which it is acknowledged.
    QVERIFY(entries[0].deadNumber > 0);
    QCOMPARE(bodyOf(fixture.sent[0].second).size(), 98);
    // 5020 less the 100 that the dead lot still binds.
    QCOMPARE(account->GetFreeMoney(), 4920.0f);

    fixture.sent.clear();
    account->CloseDeadPosition(entries[0].deadNumber);
    // The acknowledgement frees the margin but leaves the balance alone, as the profit was booked
    // when the limit was reached.
    QCOMPARE(account->GetFreeMoney(), 5020.0f);
    QCOMPARE(fixture.typesSent(), (QVector<int>{214}));
    QCOMPARE(fixture.sent[0].second, frameOf(214, Bytes().f64(5020.0).data()));
    QCOMPARE(account->getCountPosition(), 0);
}

void tst_Accounts::marginCallThroughTheQuoteCheck()
{
    BookFixture fixture;
    auto account = fixture.account();
    CPositionNlf euro = fixture.position(EURUSD, 1.0, 13000.0f);
    CPositionNlf pound = fixture.position(GBPUSD, 1.0, 15000.0f);
    ntPositionConfirmComm comm;
    account->AddPosition(euro, comm);
    account->AddPosition(pound, comm);
    QVERIFY(account->ChangeDepo(300.0f));
    fixture.sent.clear();

    fixture.quote(EURUSD, 1.3020f);
    // Changed stays 0 while a quote merely moves the profit, and no packet goes out for it.
    QCOMPARE(account->CheckForQuote(fixture.item(EURUSD)).changed, 0);
    // -300 against a balance of 300: not beyond it yet.
    fixture.quote(GBPUSD, 1.4680f);
    // The euro lot gains 20 and the pound lot loses 320, together -300. A loss equal to the
    // balance is not a margin call yet.
    QCOMPARE(account->CheckForQuote(fixture.item(GBPUSD)).changed, 0);
    QVERIFY(fixture.sent.isEmpty());
    fixture.quote(GBPUSD, 1.4670f);
    const CStateChangeQuote state = account->CheckForQuote(fixture.item(GBPUSD));
    QCOMPARE(state.marginCall, uint8_t(1));
    // The total is now 20 - 330 = -310 against 300. The balance ends at 0, not at -10: a margin
    // call takes no more than the account has.
    QCOMPARE(account->getDepo(), 0.0);
    // One pair of packets covers the whole margin call, although it closes two positions.
    QCOMPARE(fixture.typesSent(), (QVector<int>{209, 213}));
    for (const wire::Position& entry : account->positionEntries())
        QVERIFY(entry.deadNumber > 0);
    QCOMPARE(account->GetProfit(), 0.0f);
}

void tst_Accounts::longPositionListStaysOneFrameOfWholeEntries()
{
    BookFixture fixture;
    auto account = fixture.account();
    // Each dead tenth of a lot keeps 10 bound, 7000 after 700 rounds, which the start deposit of
    // 5000 could not carry even with the profits added.
    QVERIFY(account->ChangeDepo(100000.0f));
    ntPositionConfirmComm comm;
    // Positions closed by their limit stay listed until acknowledged.
    for (int i = 0; i < 700; ++i) {
        // Each round opens at the rate of the last quote and then moves 20 points up. That is
        // worth 2.00 on a tenth of a lot, beyond its limit of 1.2, so the position closes in its
        // own round.
        const int rate = 13000 + 20 * i;
        CPositionNlf open = fixture.position(EURUSD, 0.1, float(rate), 1.2);
        account->AddPosition(open, comm);
        fixture.quote(EURUSD, float(rate + 20) / 10000.0f);
        QCOMPARE(account->CheckForQuote(fixture.item(EURUSD)).limitReached, uint8_t(1));
    }
    // The count includes dead positions until they are acknowledged.
    QCOMPARE(account->getCountPosition(), 700);
    const QByteArray frame = replies::positionList(*account);
    QVERIFY(!frame.isEmpty());
    QCOMPARE(uchar(frame[0]), uchar(209));
    const QByteArray body = bodyOf(frame);
    // An entry takes 98 bytes, so 700 of them need 68600 and don't fit into 65000. The division
    // rounds down to 663 entries, 64974 bytes, and no entry is cut in half.
    QCOMPARE(body.size(), (65000 / 98) * 98);
    const std::vector<wire::Position> entries =
        wire::ReadPositions(reinterpret_cast<const unsigned char*>(body.constData()), body.size(), wire::plLeverage);
    QCOMPARE(entries.front().deadNumber, 1);
    // Dead numbers start at 1 and follow the order of closing, so the list keeps the oldest 663
    // and leaves out the newest 37.
    QCOMPARE(entries.back().deadNumber, 65000 / 98);
}

// One thread keeps marking the account while this one opens and closes. Charge and payback must
// cancel out exactly, which fails if a quote check slips in between the steps of a deal.
void tst_Accounts::quoteChecksAndDealsDoNotOverlap()
{
    BookFixture fixture(7.5f);
    auto account = fixture.account();
    fixture.quote(EURUSD, 1.3000f);
    std::atomic<bool> stop{false};
    // The thread uses the locals by reference, so it must be joined before they go. No QCOMPARE
    // may stand between here and the join: a failed one returns from the test, and destroying a
    // running thread ends the program.
    std::thread quotes([&] {
        int i = 0;
        while (!stop.load()) {
            account->CheckForQuote(fixture.item(EURUSD));
            if (++i % 64 == 0)
                std::this_thread::yield();
        }
    });
    ntPositionConfirmComm comm;
    for (int i = 0; i < 300; ++i) {
        CPositionNlf open = fixture.position(EURUSD, 1.0, 13000.0f);
        account->AddPosition(open, comm);
        CPositionNlf close = fixture.position(EURUSD, 1.0, 13000.0f);
        account->DeletePosition(close, comm);
    }
    stop = true;
    // History is read only after the join, since rows() hands out a reference to the live vector.
    quotes.join();
    // Each round trip pays 75 and gets it back: nothing gained at its mark.
    QCOMPARE(account->getDepo(), 5000.0);
    QCOMPARE(account->history().rows().back().row().balance, account->getDepo());
}

// An account added to a list takes instruments, parameters and output from the list's environment
// and needs none of its own.
void tst_Accounts::accountListGivesItsEnvironment()
{
    BookFixture fixture(7.5f);
    main_client::CListMainclient list;
    list.environment().setInstruments(&fixture.instruments);
    list.environment().setParameters(fixture.parameters);
    QVector<int> types;
    // The output gets whole frames; the first byte is the packet type.
    list.environment().setOutput(
        [&types](CMainClient*, int, const QByteArray& frame) { types.append(uchar(frame[0])); });
    list.addClient(std::make_unique<CMainClient>(QStringLiteral("a"), QStringLiteral("b"), 1, fixture.parameters));
    // The list owns the account from here on; this pointer is only borrowed.
    CMainClient* account = list.at(0);
    QVERIFY(!account->hasOwnEnvironment());
    CPositionNlf open = account->makePosition(fixture.record(EURUSD, 1.0, 13000.0f, 20.0));
    ntPositionConfirmComm comm;
    account->AddPosition(open, comm);
    // The charge of 75 shows that the parameters are in force for an account that sits in the
    // list.
    QCOMPARE(account->getDepo(), 4925.0);
    fixture.quote(EURUSD, 1.3030f);
    list.CheckForQuote(fixture.item(EURUSD));
    // The collected types are never cleared, so this also shows that the opening itself sent
    // nothing.
    QCOMPARE(types, (QVector<int>{209, 213}));
    CPositionNlf found;
    // The position reached its limit and is dead, and the list's lookup finds live ones only.
    QVERIFY(!list.GetPosition(account, EURUSD, found));
    // A null account is answered with false, like a position that isn't there.
    QVERIFY(!list.GetPosition(nullptr, EURUSD, found));
}

QTEST_MAIN(tst_Accounts)
#include "tst_accounts.moc"
