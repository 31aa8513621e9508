// The deal dialog's common part, with a stand-in execution: the instrument
// and direction lists, filling from a position, the two layouts, what the
// deal does to the position, the limit hints and their minimums, the
// allowed size, the commission payback, the cancel delay, a dealer
// reconnect and a not-working-time answer while waiting, listening to the
// session only while shown, and the registry entry's busy word.
#include "modkit/testing/enterkeys.h"
#include "modules/dealing/deal/basedeal.h"
#include "modules/dealing/deal/qspinbox.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/tests/common/markupnames.h"
#include "modules/dealing/tests/dealdialogs/dealdialogfixture.h"
#include "modules/dealing/widgets/textbrowsernoselection.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>

using namespace dealingtest;

namespace {
// An instrument id, not a row of the list; indexOf() turns it into a row. GetPrice() and the
// position helpers work with instruments and ids, the combo box with rows.
const int Eur = 1; // EUR/USD, 4 digits
// Text colours of the hints as textColour() reads them from the palette; the comparison is exact,
// so a change of shade in the dialog must be made here too.
const QColor Grey(136, 136, 136);
const QColor Red(170, 0, 0);

// The execution left out: a request only moves the state.
class CProbeDeal : public BaseDeal
{
public:
    using BaseDeal::BaseDeal;
    // Raised by each GetPrice(). dealerReconnect() sets it back to 0 after its own
    // StartOperation(), so that only requests made by the dialog itself are counted.
    int requests = 0;
    // Raised by each TakePrice(), whatever the price holds; it tells whether the dialog is
    // listening to the session.
    int offers = 0;

    // Takes an int so that data rows can carry the state. It goes through the override below, so
    // forcing a state also starts or stops the cancel delay.
    void setState(int state) { SetStateDeal(DealState(state)); }
    // Replaces the kind of operation without touching the state. Call it after StartOperation()
    // and setState(): GetPrice() computes the kind anew, and going idle is expected to leave
    // WDO_NONE.
    void setWork(int kind) { m_workOperation = kind; }

    // The empty overrides here and below leave the state alone, so in these tests it changes only
    // through the calls a test makes or through the common part under test.
    void inicTimer() override {}
    void StartWaitUser(int) override {}
    // Stores the chosen instrument, works out the kind of operation and enters DS_WAIT_PRICE. It
    // asks no dealer itself, so no answer follows and the dialog stays waiting until the test
    // moves it on.
    void GetPrice() override
    {
        ++requests;
        CInstrument* instrument = GetWorkIntsrument();
        m_dealData.SetInstr(instrument);
        // The same calculation operationKinds() checks: with 0.1 lot held, selling 50,000 gives
        // WDO_DECREASE. It is done before the state changes, so the waiting state is entered with
        // the kind already set.
        m_workOperation = getTypeWorkOperation(m_session, instrument, GetWorkLot(instrument));
        SetStateDeal(DS_WAIT_PRICE);
    }
    // The common part handles the new state first; the cancel delay is adjusted afterwards, so
    // StartDelay() has the last word on the Cancel button when waiting begins.
    void SetStateDeal(DealState state) override
    {
        BaseDeal::SetStateDeal(state);
        if (state == DS_WAIT_PRICE)
            StartDelay();
        else
            StopDelay();
    }
    void MyChangePosition(const CChangePosNlf&) override {}
    void MyPositionReject(int, const QString&, int) override {}
    void MyPositionReject(const CReject&) override {}
    // Goes straight to the request, so one call leaves the dialog waiting for a price.
    void StartOperation() override { GetPrice(); }
    void TakePrice(const CPrice&) override { ++offers; }
    void ChangeQuote(const CInstrument*) override {}
    // Nothing has to be withdrawn from a dealer, so cancelling is just the step back to idle, and
    // the common part does the rest.
    void CancelOperation() override { SetStateDeal(DS_IDLE); }
    void CloseSession(int) override {}
    void DisconnectDlS() override {}
};

// Finds the row of an instrument by its id, or -1 when the session lacks it. It walks the
// session's instruments and not the combo box, so it relies on the box listing them in the same
// order; listsOfTheSession() checks that for EUR/USD.
int indexOf(const QComboBox* list, int instrumentId, const CIdsObject* session)
{
    const CListInstrument* instruments = session->Instruments();
    for (int i = 0; i < instruments->count(); ++i)
        if ((*instruments)[i]->id() == instrumentId)
            return i;
    Q_UNUSED(list);
    return -1;
}
} // namespace

// Every test function, and every data row of it, runs on its own login: init() builds the session
// and cleanup() drops it. A test may therefore change the user's settings or the live positions
// freely. Such changes are made before the dialog is constructed, unless the test wants to see the
// dialog react to them. Dialogs are locals of the test, so they are gone before cleanup() destroys
// the session they point to.
class TestBaseDeal : public QObject
{
    Q_OBJECT
    CDialogFixture fx;

    // The dialog on EUR/USD, direction and amount chosen as a trader would.
    void choose(CProbeDeal& dialog, int direction, int amount)
    {
        // QComboBox emits activated() only for a user's own choice, so each selection made here is
        // followed by a direct call of the dialog's method for it. Direction 0 is BUY and 1 is
        // SELL.
        dialog.instrumentList()->setCurrentIndex(indexOf(dialog.instrumentList(), Eur, fx.session()));
        dialog.SelectSourceIntr(dialog.instrumentList()->currentText());
        dialog.directionList()->setCurrentIndex(direction);
        dialog.ActivateSource(direction);
        // setData() rounds to the amount step, so the amount must be a multiple of it: with a step
        // of 1000, 2500 would become 2000. Tests with finer amounts lower the step first.
        dialog.amountBox()->setData(amount);
        dialog.DepositValueChanged(amount);
    }

private slots:
    // Runs once for the whole program: the environment, the base style and the log are shared by
    // all tests, unlike the session.
    void initTestCase() { fx.setUp(); }
    void cleanupTestCase() { fx.tearDown(); }
    // When the login fails, Qt Test skips the test function, so the tests can use the session
    // without checking it.
    void init() { QVERIFY(fx.start()); }
    void cleanup() { fx.stop(); }

    void listsOfTheSession()
    {
        CProbeDeal dialog(fx.session(), nullptr, nullptr);
        // The scripted dealer's instruments, whose ids 0, 1 and 4 haveNewDeal_data() lists.
        QCOMPARE(dialog.instrumentList()->count(), 3);
        const int eur = indexOf(dialog.instrumentList(), Eur, fx.session());
        QCOMPARE(dialog.instrumentList()->itemText(eur), QStringLiteral("EUR vs. USD"));
        // Without a position or an instrument given, the first row is chosen, and the deal data
        // must already point at its instrument before anyone touches the list.
        QCOMPARE(dialog.instrumentList()->currentIndex(), 0);
        QCOMPARE(dialog.dealData().instrument(), (*fx.session()->Instruments())[0]);
        QCOMPARE(dialog.directionList()->count(), 2);
        QCOMPARE(dialog.directionList()->itemText(0), QStringLiteral("BUY"));
        QCOMPARE(dialog.directionList()->itemText(1), QStringLiteral("SELL"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Make a trade"));
        QCOMPARE(dialog.mainButton()->text(), QStringLiteral("Request Price"));
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
        // The user's step 1000 and maximum; the default deal is 10000.
        QCOMPARE(dialog.amountBox()->singleStep(), 1000);
        QCOMPARE(dialog.amountBox()->minimum(), 1000);
        QCOMPARE(dialog.amountBox()->maximum(), 50000000);
        QCOMPARE(dialog.amountBox()->value(), 10000);
        // The cast gives both sides the type QWidget*, as QCOMPARE needs two values of one type.
        QCOMPARE(dialog.stateEntry()->widget.data(), static_cast<QWidget*>(&dialog));
    }

    void sessionWithoutInstruments()
    {
        CIdsProperty settings(QStringLiteral("/sounds"));
        // A session that never logged in, with no owner and no instruments. The dialog must still
        // construct, and its getters must answer null instead of reading a first instrument that
        // is not there.
        CIdsObject bare(nullptr, nullptr, &settings);
        CProbeDeal dialog(&bare, nullptr, nullptr);
        QCOMPARE(dialog.instrumentList()->count(), 0);
        QVERIFY(!dialog.dealData().instrument());
        QVERIFY(!dialog.GetWorkIntsrument());
        // With no instrument the lot is a small positive number and not 0. The suffix keeps the
        // comparison in float, the type returned.
        QCOMPARE(dialog.GetWorkLot(nullptr), 0.001f);
    }

    // An account that sends no amount step trades in steps of 1000, so the
    // amount box never rounds by 0.
    void amountStepZero()
    {
        // Set before the dialog is built, because the step is checked straight after construction.
        fx.session()->userInfo().amountStep = 0;
        CProbeDeal dialog(fx.session(), nullptr, nullptr);
        QCOMPARE(dialog.amountBox()->singleStep(), 1000);
        dialog.amountBox()->setData(2500);
        // Rounded down to the multiple of the step: 2500 holds 1000 twice, which leaves 2000. The
        // box and GetEditMoney() must agree on the rounded amount.
        QCOMPARE(dialog.amountBox()->value(), 2000);
        QCOMPARE(dialog.GetEditMoney(), 2000);
    }

    // Opened from a position the dialog is ready to close it: the other
    // direction, the position's size and limits, the layout with the
    // position's rows.
    void fillFromPosition_data()
    {
        // Lots are signed, negative for a position sold. The expected direction is the opposite
        // one, and the amount is the size times 1,000,000: -0.3 lot becomes BUY 300,000.
        QTest::addColumn<double>("lots");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("amount");
        QTest::addColumn<QString>("line");
        // The price comes from the fixture's default rate: 13456 with four digits is 1.3456.
        QTest::newRow("sell 0.3") << -0.3 << 0 << 300000
                                  << QStringLiteral("I already Sold 300,000 EUR vs. USD at the price 1.3456");
        QTest::newRow("buy 1.5") << 1.5 << 1 << 1500000
                                 << QStringLiteral("I already Bought 1,500,000 EUR vs. USD at the price 1.3456");
    }
    void fillFromPosition()
    {
        QFETCH(double, lots);
        QFETCH(int, direction);
        QFETCH(int, amount);
        QFETCH(QString, line);
        QVERIFY(fx.setPositions({{Eur, lots}}));
        // A copy, so the take-profit set below does not reach the session's own list. It is
        // declared before the dialog and so outlives it, as the dialog is given its address.
        CPositionNlf held = *fx.position(Eur);
        held.takeProfitFlag = 1;
        // Counted in cents: 1234 must appear in the editor as 12.34.
        held.takeProfit = 1234;
        CProbeDeal dialog(fx.session(), nullptr, nullptr);
        // No instrument is passed, so the dialog has to take it from the position.
        dialog.SetPositionData(&held, nullptr);
        QCOMPARE(dialog.GetWorkIntsrument(), fx.instrument(Eur));
        QCOMPARE(dialog.directionList()->currentIndex(), direction);
        QCOMPARE(dialog.amountBox()->value(), amount);
        QVERIFY(dialog.takeProfitOn()->isChecked());
        QCOMPARE(dialog.takeProfitEditor()->limitEdit()->text(), QStringLiteral("12.34"));
        QVERIFY(dialog.stopLossOff()->isChecked());
        // The stop-loss is off, yet its editor already holds a value to start from, the same for
        // both sizes since both trades close the position.
        QCOMPARE(dialog.stopLossEditor()->limitEdit()->text(), QStringLiteral("10.00"));
        QCOMPARE(dialog.operationLine()->text(), line);
        // The dialog is not shown here, so isVisible() would be false for all its children.
        // isHidden() tells whether the child itself was hidden.
        QVERIFY(!dialog.operationLine()->isHidden());
        QVERIFY(!dialog.operationText()->isHidden());
        QCOMPARE(dialog.size(), QSize(535, 530));
        // Equal limits mean the window cannot be resized, which the fixed button positions depend
        // on.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        // It closes the position: no limits, the close text, the result shown.
        QVERIFY(dialog.operationText()->toPlainText().startsWith(
            QStringLiteral("This trade will close the existing position.")));
        // The radio button stands for the limit controls: a closing trade leaves no position for a
        // limit to apply to.
        QVERIFY(!dialog.takeProfitOff()->isEnabled());
        QVERIFY(!dialog.plCaption()->isHidden());
        QCOMPARE(dialog.mainButton()->geometry(), QRect(15, 450, 195, 50));
    }

    void layoutWithoutPosition()
    {
        CProbeDeal dialog(fx.session(), nullptr, nullptr);
        // The counterpart of fillFromPosition(): no position, so the second argument chooses the
        // instrument.
        dialog.SetPositionData(nullptr, fx.instrument(Eur));
        QCOMPARE(dialog.GetWorkIntsrument(), fx.instrument(Eur));
        QCOMPARE(dialog.size(), QSize(435, 370));
        QVERIFY(dialog.operationLine()->isHidden());
        QVERIFY(dialog.operationText()->isHidden());
        // Opening a position: no result to show.
        QVERIFY(dialog.plCaption()->isHidden());
        // Without the position's rows the main button moves up from y 450 to 265, and the window
        // is 160 pixels lower.
        QCOMPARE(dialog.mainButton()->geometry(), QRect(15, 265, 195, 50));
        QCOMPARE(dialog.cancelButton()->geometry(), QRect(230, 275, 131, 30));
        QCOMPARE(dialog.amountBox()->suffix(), QStringLiteral("  EUR"));
        // Only the beginning and the end are compared; the upper limit in between is left open.
        QVERIFY(dialog.sizeLine()->text().startsWith(QStringLiteral("Allowed levels: from 1000 to ")));
        QVERIFY(dialog.sizeLine()->text().endsWith(QStringLiteral(" EUR")));
    }

    // The lines that name the instrument show a name that looks like
    // markup as it stands: the position held and the allowed sizes, with a
    // position and without.
    void instrumentNameShownAsItStands_data()
    {
        // The line column picks the label to look at. "operation" is paired only with a held
        // position, since the operation line is hidden without one.
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("line");
        QTest::newRow("the position held") << true << QStringLiteral("operation");
        QTest::newRow("the allowed sizes, a position held") << true << QStringLiteral("size");
        QTest::newRow("the allowed sizes") << false << QStringLiteral("size");
    }
    void instrumentNameShownAsItStands()
    {
        QFETCH(bool, held);
        QFETCH(QString, line);
        if (held)
            QVERIFY(fx.setPositions({{Eur, 0.1}}));
        // The name is changed before the dialog is built, so every text it makes from the
        // instrument carries the new name.
        GiveMarkupName(fx.instrument(Eur));
        CProbeDeal dialog(fx.session(), nullptr, nullptr);
        dialog.SetPositionData(held ? fx.position(Eur) : nullptr, fx.instrument(Eur));
        QLabel* label = line == QLatin1String("operation") ? dialog.operationLine() : dialog.sizeLine();
        QVERIFY(!label->isHidden());
        // Shows first that the name reached this label at all, so that the next check is not made
        // on a line without it.
        QVERIFY2(label->text().contains(QStringLiteral("<b>EUR")), qPrintable(label->text()));
        QVERIFY2(ShownAsItStands(label), qPrintable(label->text()));
    }

    // What a deal does to a buy position of 0.1 lot, by direction and amount.
    void operationKinds_data()
    {
        // 0.1 lot is 100,000, so for a sale the amount alone decides: below it decreases, equal
        // closes, above reverses. Only closing switches the limits off.
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("amount");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("limits");
        QTest::newRow("buy more") << 0 << 50000 << int(WDO_INCREASE)
                                  << QStringLiteral("This trade will increase the current position size.") << true;
        QTest::newRow("sell less") << 1 << 50000 << int(WDO_DECREASE)
                                   << QStringLiteral("This trade will decrease the current position size.") << true;
        QTest::newRow("sell all") << 1 << 100000 << int(WDO_CLOSE)
                                  << QStringLiteral("This trade will close the existing position.") << false;
        QTest::newRow("sell more") << 1 << 300000 << int(WDO_REVERSE)
                                   << QStringLiteral("By making this trade you will reverse your position.") << true;
    }
    void operationKinds()
    {
        QFETCH(int, direction);
        QFETCH(int, amount);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, limits);
        QVERIFY(fx.setPositions({{Eur, 0.1}}));
        CProbeDeal dialog(fx.session(), nullptr, nullptr);
        choose(dialog, direction, amount);
        // Asks the shared function directly, apart from the dialog's texts, so a failure shows
        // whether the kind or its description is wrong.
        QCOMPARE(getTypeWorkOperation(fx.session(), fx.instrument(Eur), dialog.GetWorkLot(fx.instrument(Eur))), kind);
        QVERIFY2(dialog.operationText()->toPlainText().startsWith(text),
                 qPrintable(dialog.operationText()->toPlainText()));
        QVERIFY(dialog.operationText()->toHtml().contains(QStringLiteral("See details")));
        QCOMPARE(dialog.takeProfitOff()->isEnabled(), limits);
        QVERIFY(!dialog.plCaption()->isHidden());
        dialog.setState(DS_IDLE);
        // The note belongs to the trades that leave newly opened volume, an increase or a
        // reversal, and stays hidden for a decrease or a close.
        QCOMPARE(!dialog.noteLine()->isHidden(), kind == WDO_INCREASE || kind == WDO_REVERSE);
        // The size the position will have.
        const int after = std::abs(100000 + (direction == 0 ? amount : -amount));
        // Selling 300,000 against 100,000 gives |100,000 - 300,000| = 200,000, so a reversed
        // position shows its size without a sign; selling all of it shows 0.
        QVERIFY2(dialog.sizeLine()->text().endsWith(QStringLiteral("Adjusted position size: ") + QString::number(after)),
                 qPrintable(dialog.sizeLine()->text()));
    }

    // Minimum of the take-profit and stop-loss: the resulting volume x the
    // limit factor / 1000, volumes below 1000 counted as 1000, plus the
    // position's profit (take-profit) or loss (stop-loss).
    void minimumLimits_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("amount");
        // Float like the result of getMinLimits(), so that QCOMPARE compares equal types and
        // allows for rounding.
        QTest::addColumn<float>("profit");
        QTest::addColumn<float>("takeProfit");
        QTest::addColumn<float>("stopLoss");
        // 100,000 held and 100,000 bought make 200,000; 200,000 x 0.5 / 1000 = 100, with no profit
        // or loss to add.
        QTest::newRow("buy 100,000 more") << 0 << 100000 << 0.0f << 100.0f << 100.0f;
        // 500 remain after the reversal and count as 1000: 1000 x 0.5 / 1000 = 0.5. Without the
        // floor it would be 0.25.
        QTest::newRow("sell 100,500 against 100,000: volume floored at 1000") << 1 << 100500 << 0.0f << 0.5f << 0.5f;
        // The profit of 12.5 raises only the take-profit: 0.5 + 12.5 = 13.
        QTest::newRow("in profit") << 1 << 100500 << 12.5f << 13.0f << 0.5f;
        // The loss of 7.25 raises only the stop-loss, by its absolute value: 0.5 + 7.25 = 7.75.
        QTest::newRow("in loss") << 1 << 100500 << -7.25f << 0.5f << 7.75f;
    }
    void minimumLimits()
    {
        QFETCH(int, direction);
        QFETCH(int, amount);
        QFETCH(float, profit);
        QFETCH(float, takeProfit);
        QFETCH(float, stopLoss);
        QVERIFY(fx.setPositions({{Eur, 0.1}}));
        // Written into the session's live list, so the dialog finds the result there when it
        // computes the minimums.
        fx.session()->getDataPos().live()[0].profit = profit;
        // A step of 100 lets 100,500 through. With a step of 1000 it would be cut to 100,000 and
        // close the position; the amount is checked below for that reason.
        fx.session()->userInfo().amountStep = 100;
        fx.session()->userInfo().minimumLimitDistance = 0.5;
        CProbeDeal dialog(fx.session(), nullptr, nullptr);
        choose(dialog, direction, amount);
        QCOMPARE(dialog.amountBox()->value(), amount);
        // Argument 0 asks for the take-profit's minimum and 1 for the stop-loss's.
        QCOMPARE(dialog.getMinLimits(0), takeProfit);
        QCOMPARE(dialog.getMinLimits(1), stopLoss);
    }

    // The rules link stands after its hint and whole inside the dialog, also
    // after a hint made long by a large minimum or a position held.
    void rulesLinkInsideTheDialog_data()
    {
        // The distance sets the length of the hint: for 100,000 it gives a minimum of 50 with 0.5
        // and of 200,000,000 with 2,000,000. The held position doubles the volume and so the
        // minimum.
        QTest::addColumn<double>("distance");
        QTest::addColumn<bool>("held");
        QTest::newRow("short hint") << 0.5 << false;
        QTest::newRow("long hint") << 2000000.0 << false;
        QTest::newRow("long hint, position held") << 2000000.0 << true;
    }
    void rulesLinkInsideTheDialog()
    {
        QFETCH(double, distance);
        QFETCH(bool, held);
        if (held)
            QVERIFY(fx.setPositions({{Eur, 0.1}}));
        fx.session()->userInfo().minimumLimitDistance = distance;
        CProbeDeal dialog(fx.session(), nullptr, nullptr);
        choose(dialog, 0, 100000);
        dialog.takeProfitOn()->setChecked(true);
        dialog.stopLossOn()->setChecked(true);
        // setChecked() does not emit clicked(), so the dialog is told directly that the limits
        // were switched.
        dialog.ChangeStateLimit(0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage picture = dialog.grab().toImage();
        // One picture for each data row, written before the checks so that it is there when they
        // fail. The spaces are replaced in the file name only, not in the directory's path.
        picture.save(QCoreApplication::applicationDirPath() +
                     QStringLiteral("/rulelink-%1.png").arg(QTest::currentDataTag()).replace(' ', '_'));
        for (const auto& pair : {qMakePair(dialog.takeProfitHint(), dialog.takeProfitLink()),
                                 qMakePair(dialog.stopLossHint(), dialog.stopLossLink())}) {
            const QLabel* hint = pair.first;
            const LabelAction* link = pair.second;
            QVERIFY(!hint->isHidden());
            // Measured from the text and not from the label's width, as a label can be wider or
            // narrower than what it has to show. This takes the text to start at the label's left
            // edge.
            const int hintEnd = hint->x() + QFontMetrics(hint->font()).horizontalAdvance(hint->text());
            const int linkEnd = link->x() + QFontMetrics(link->font()).horizontalAdvance(link->text());
            QVERIFY2(link->x() >= hintEnd, qPrintable(hint->text()));
            QVERIFY2(linkEnd < dialog.width(), qPrintable(QStringLiteral("%1 > %2").arg(linkEnd).arg(dialog.width())));
            QVERIFY(hint->x() >= 0);
            // The link's last letters are drawn: blue ink in its last 12 pixels.
            bool blue = false;
            // The label's position is used as a position in the picture, so the labels must lie
            // directly in the dialog and the picture must have one pixel per unit. The strip ends
            // at linkEnd - 1.
            const QRect tail(linkEnd - 12, link->y(), 12, link->height());
            for (int y = tail.top(); y <= tail.bottom() && !blue; ++y)
                for (int x = tail.left(); x <= tail.right() && !blue; ++x) {
                    const QColor c = picture.pixelColor(x, y);
                    // One clearly blue pixel is enough and ends both loops. The pale edges of
                    // smoothed letters do not count, nor do grey and red text or the white ground.
                    blue = c.blue() > 150 && c.red() < 100 && c.green() < 100;
                }
            QVERIFY2(blue, qPrintable(link->text()));
        }
    }


    // Enter with the focus on a rules link does what the dialog's main
    // button does; the rules open on a click only.
    void enterOnARulesLinkOpensNoPage()
    {
        // Created before the dialog, so that it covers the whole test.
        fxtest::CLaunchWatch launches;
        CProbeDeal dialog(fx.session(), nullptr, nullptr);
        choose(dialog, 0, 100000);
        dialog.takeProfitOn()->setChecked(true);
        dialog.stopLossOn()->setChecked(true);
        dialog.ChangeStateLimit(0);
        dialog.show();
        dialog.activateWindow();
        // A widget has the keyboard focus only in the active window, so hasFocus() below would
        // fail without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Counts clicks on the main button, so the test sees which control answered Enter and not
        // only that a request began.
        QSignalSpy pressed(dialog.mainButton(), &QPushButton::clicked);
        int presses = 0;
        for (LabelAction* link : {dialog.takeProfitLink(), dialog.stopLossLink()}) {
            QVERIFY(link->isVisible());
            // The Enter of the previous round leaves the dialog waiting for a price with the main
            // button hidden, so the state is put back before each key press.
            dialog.setState(0);
            link->setFocus(Qt::TabFocusReason);
            QVERIFY(link->hasFocus());
            QTest::keyClick(link, Qt::Key_Return);
            QVERIFY2(launches.nothing(), qPrintable(launches.told()));
            // Exactly one more click for each link: Enter must neither be lost nor press the
            // button twice.
            QCOMPARE(pressed.count(), ++presses);
        }
        dialog.setState(0);
        QTest::mouseClick(dialog.takeProfitLink(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // The single page comes from the mouse click; both Enter presses before it opened none.
        QCOMPARE(launches.opened.size(), 1);
    }

    // A stop-loss at the minimum is valid and grey; a cent below is red.
    void limitHints_data()
    {
        // Text, as it is put into the editor. The minimum these rows lie around is 100,000 x 0.5 /
        // 1000 = 50.00.
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("at the minimum") << QStringLiteral("50.00") << true;
        QTest::newRow("a cent below") << QStringLiteral("49.99") << false;
        QTest::newRow("above") << QStringLiteral("80.00") << true;
    }
    void limitHints()
    {
        QFETCH(QString, value);
        QFETCH(bool, valid);
        fx.session()->userInfo().minimumLimitDistance = 0.5;
        CProbeDeal dialog(fx.session(), nullptr, nullptr);
        choose(dialog, 0, 100000);
        dialog.stopLossOn()->setChecked(true);
        dialog.ChangeStateLimit(0);
        dialog.stopLossEditor()->limitEdit()->setText(value);
        QCOMPARE(dialog.testEnabledLimitValue(false), valid);
        // The hint names the minimum for valid and invalid values alike; only its colour tells
        // them apart.
        QCOMPARE(dialog.stopLossHint()->text(), QStringLiteral("Loss can be set from $50.00"));
        QCOMPARE(textColour(dialog.stopLossHint()), valid ? Grey : Red);
        QVERIFY(!dialog.stopLossHint()->isHidden());
        QVERIFY(!dialog.stopLossEditor()->isHidden());
        // "Not set" hides the take-profit's hint and proposes three minimums.
        QVERIFY(dialog.testEnabledProfValue(true));
        QVERIFY(dialog.takeProfitHint()->isHidden());
        // 3 x 50.00, held in the editor although the take-profit is off.
        QCOMPARE(dialog.takeProfitEditor()->limitEdit()->text(), QStringLiteral("150.00"));
        // Start values that cannot be a result, so the 0 below proves that GetLimitData() wrote it
        // for the limit that is off.
        double takeProfit = -1, stopLoss = -1;
        dialog.GetLimitData(takeProfit, stopLoss);
        QCOMPARE(takeProfit, 0.0);
        // The value comes back as entered, also the 49.99 found too low: GetLimitData() reports
        // and does not validate, so validity must be tested separately.
        QCOMPARE(stopLoss, value.toDouble());
    }

    void impossibleTrade()
    {
        // Far above the maximum of 50,000,000, so no amount can fit between the two. The figure
        // needs more than 32 bits.
        fx.session()->userInfo().minimumAmount = 4000000000000LL;
        CProbeDeal dialog(fx.session(), nullptr, nullptr);
        choose(dialog, 0, 10000);
        QCOMPARE(dialog.sizeLine()->text(), QStringLiteral("Impossible to make a trade!"));
        QCOMPARE(textColour(dialog.sizeLine()), Red);
        QVERIFY(!dialog.mainButton()->isEnabled());
        QVERIFY(!dialog.noteLine()->isEnabled());
        // The parent is checked because the whole group of limit controls is switched off
        // together.
        QVERIFY(!dialog.takeProfitOn()->parentWidget()->isEnabled());
    }

    // Reducing a position of 1 lot by 0.25 lot with a payback commission of
    // 10 and a result within the payback limit gives back a quarter.
    void commissionPayback()
    {
        QVERIFY(fx.setPositions({{Eur, 1.0}}));
        // A reference into the live list and not a copy, so the later change of the profit reaches
        // the position the dialog works with.
        CPositionNlf& held = fx.session()->getDataPos().live()[0];
        held.commission = 10;
        // Profit and limit are both 0: a result equal to the limit still counts as within it.
        held.profit = 0;
        held.paybackLimit = 0;
        CProbeDeal dialog(fx.session(), nullptr, nullptr);
        choose(dialog, 1, 250000);
        // 250,000 of 1,000,000 is a quarter, and a quarter of 10 is 2.50.
        QCOMPARE(dialog.commissionValue()->text(), QStringLiteral("+$2.50"));
        QVERIFY(!dialog.commissionText()->isHidden());
        // The amount is shown either way. What differs is whether the session grants the return or
        // the dialog only tells what service level it would take.
        if (fx.session()->HaveReturnComission()) {
            QVERIFY(dialog.commissionHint()->isHidden());
            QCOMPARE(dialog.commissionText()->toPlainText(), QStringLiteral("Commission payback"));
        } else {
            // A link to the dealing rules, and the service level it takes.
            QVERIFY(dialog.commissionText()->toHtml().contains(QStringLiteral("<a href")));
            QCOMPARE(dialog.commissionText()->toPlainText(), QStringLiteral("Possible commission return"));
            QVERIFY(!dialog.commissionHint()->isHidden());
            QVERIFY(dialog.commissionHint()->toPlainText().contains(fx.session()->GetTypeDefaultNeedService()));
        }
        // A result above the payback limit pays nothing back.
        held.profit = 5;
        // The profit was changed without the dialog's knowledge, so it is asked to work out its
        // texts again.
        dialog.SetCommentOperation();
        QVERIFY(dialog.commissionText()->isHidden());
    }

    void haveNewDeal_data()
    {
        // Ids of the instruments with a position; the last row names all that the session has.
        QTest::addColumn<QList<int>>("held");
        QTest::addColumn<bool>("free");
        QTest::newRow("nothing held") << QList<int>{} << true;
        QTest::newRow("one held") << QList<int>{Eur} << true;
        QTest::newRow("all held") << QList<int>{0, 1, 4} << false;
    }
    void haveNewDeal()
    {
        QFETCH(QList<int>, held);
        QFETCH(bool, free);
        QList<QPair<int, double>> positions;
        for (int id : held)
            positions << qMakePair(id, 0.1);
        // With an empty list the wait ends once no live position is left.
        QVERIFY(fx.setPositions(positions));
        CProbeDeal dialog(fx.session(), nullptr, nullptr);
        const CInstrument* first = nullptr;
        // The argument receives the instrument found. It starts as null and must stay null when
        // everything is held.
        QCOMPARE(dialog.HaveNewDeal(first), free);
        if (free) {
            QVERIFY(first);
            QVERIFY(!held.contains(first->id()));
            const CListInstrument* list = fx.session()->Instruments();
            // Each instrument listed before the one returned must be held, which proves it is the
            // first free one and not just any.
            for (int i = 0; i < list->count() && (*list)[i] != first; ++i)
                QVERIFY(held.contains((*list)[i]->id()));
        } else {
            QVERIFY(!first);
        }
    }

    // The Cancel button waits for the dealer's cancel delay after a request.
    void cancelDelay_data()
    {
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<int>("delay");
        QTest::newRow("50 ms") << DealOptions("<P BtnCancelInstant=\"50\"/>") << 50;
        // A negative value means no delay: Cancel stays enabled throughout.
        QTest::newRow("none") << DealOptions("<P BtnCancelInstant=\"-1\"/>") << -1;
    }
    void cancelDelay()
    {
        QFETCH(QByteArray, options);
        QFETCH(int, delay);
        fx.dealer()->Send(RoleDealer, 215, options);
        // The options travel over the connection, so the test waits until the session has them; a
        // dialog used earlier could still work with the old delay.
        QTRY_COMPARE(fx.session()->dealOptions().delay(), delay);
        CProbeDeal dialog(fx.session(), nullptr, nullptr);
        dialog.ShowDialog();
        dialog.StartOperation();
        QCOMPARE(dialog.dealState(), int(DS_WAIT_PRICE));
        // Checked right after the request, before the event loop runs again, so even a delay of 50
        // ms cannot have ended yet.
        QCOMPARE(dialog.cancelButton()->isEnabled(), delay < 0);
        QVERIFY(dialog.mainButton()->isHidden());
        QVERIFY(!dialog.instrumentList()->isEnabled());
        QVERIFY(!dialog.amountBox()->isEnabled());
        // Keeps the events running until the delay ends. Without a delay it holds at once.
        QTRY_VERIFY(dialog.cancelButton()->isEnabled());
    }

    // A reconnected dealer makes a dialog waiting for a price ask again
    // (a new position, or one that is still there); when the position it
    // worked on is gone the dialog closes. In the other states nothing.
    void dealerReconnect_data()
    {
        // The state and the kind decide together. For WDO_OPEN there is no position to look for,
        // so a missing one does not matter; for WDO_DECREASE it does.
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("work");
        QTest::addColumn<bool>("positionKept");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("open");
        QTest::newRow("idle") << int(DS_IDLE) << int(WDO_OPEN) << true << 0 << true;
        QTest::newRow("offer shown") << int(DS_PRICE_OFFERED) << int(WDO_OPEN) << true << 0 << true;
        QTest::newRow("processing") << int(DS_PROCESSING) << int(WDO_OPEN) << true << 0 << true;
        QTest::newRow("waiting, new position") << int(DS_WAIT_PRICE) << int(WDO_OPEN) << false << 1 << true;
        QTest::newRow("waiting, position kept") << int(DS_WAIT_PRICE) << int(WDO_DECREASE) << true << 1 << true;
        QTest::newRow("waiting, position gone") << int(DS_WAIT_PRICE) << int(WDO_DECREASE) << false << 0 << false;
    }
    void dealerReconnect()
    {
        QFETCH(int, state);
        QFETCH(int, work);
        QFETCH(bool, positionKept);
        QFETCH(int, requests);
        QFETCH(bool, open);
        if (positionKept)
            QVERIFY(fx.setPositions({{Eur, 0.1}}));
        CProbeDeal dialog(fx.session(), nullptr, nullptr);
        choose(dialog, 1, 50000);
        dialog.ShowDialog();
        dialog.StartOperation();
        // Drops the request just made, so that only those caused by the reconnect count.
        dialog.requests = 0;
        dialog.setState(state);
        // Set last, as StartOperation() and the change of state before it can both replace the
        // kind.
        dialog.setWork(work);
        // The signal is emitted by the test itself, and the dialog reacts within the call, so the
        // results can be checked without waiting.
        emit fx.session()->DealerServerIsConnect();
        QCOMPARE(dialog.requests, requests);
        QCOMPARE(dialog.isVisible(), open);
        if (!open) {
            // The dialog closes as accepted, not rejected, and leaves no waiting state behind.
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.dealState(), int(DS_IDLE));
        }
    }

    // The server's not-working time while the dialog waits goes to the
    // dealing window, and the dialog is idle again.
    void notWorkingTime_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("posted");
        QTest::newRow("waiting") << int(DS_WAIT_PRICE) << true;
        QTest::newRow("offer shown") << int(DS_PRICE_OFFERED) << false;
        QTest::newRow("idle") << int(DS_IDLE) << false;
    }
    void notWorkingTime()
    {
        QFETCH(int, state);
        QFETCH(bool, posted);
        CProbeDeal dialog(fx.session(), nullptr, nullptr);
        dialog.ShowDialog();
        dialog.setState(state);
        // Any state but idle makes the entry busy, an offer on display included.
        QCOMPARE(dialog.stateEntry()->isBusy(), state != DS_IDLE);
        emit fx.session()->NotWorkingTime(QStringLiteral("Market closed"), 106);
        // All three states end idle, but only a waiting dialog passes the message on.
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QCOMPARE(dialog.requestSent(), 0);
        QVERIFY(!dialog.stateEntry()->isBusy());
        // Posted events lie in the queue until delivered. This delivers those for the owner now,
        // through the filter that notes them.
        QCoreApplication::sendPostedEvents(fx.logged->owner.get());
        int seen = 0;
        for (const auto& e : fx.posted->events)
            if (e.type == events::NotWorkTime) {
                ++seen;
                QCOMPARE(e.text, QStringLiteral("Market closed"));
                QCOMPARE(e.code, 106);
                // No packet type goes with this message, which -1 marks.
                QCOMPARE(e.kind, -1);
            }
        QCOMPARE(seen, posted ? 1 : 0);
        // Unlike a lost position on a reconnect, not-working time leaves the dialog open.
        QVERIFY(dialog.isVisible());
    }

    // Hidden, the dialog hears nothing of the session; shown again, it does.
    void listensOnlyWhileShown()
    {
        CProbeDeal dialog(fx.session(), nullptr, nullptr);
        // An empty price is enough, as the probe counts calls and does not read it. The dialog is
        // built but not yet shown.
        emit fx.session()->price(CPrice());
        QCOMPARE(dialog.offers, 0);
        dialog.ShowDialog();
        emit fx.session()->price(CPrice());
        QCOMPARE(dialog.offers, 1);
        dialog.hide();
        emit fx.session()->price(CPrice());
        QCOMPARE(dialog.offers, 1);
        dialog.ShowDialog();
        emit fx.session()->price(CPrice());
        // Exactly one more: if showing it again connected a second time, the count would rise by
        // two.
        QCOMPARE(dialog.offers, 2);
        // The busy dialog keeps the close button from ending it.
        dialog.StartOperation();
        QVERIFY(dialog.stateEntry()->isBusy());
        // close() returns false when the dialog refuses the close event.
        QVERIFY(!dialog.close());
        QVERIFY(dialog.isVisible());
    }

    void busyAndFreeSignals()
    {
        // Both spies exist before the dialog, so a signal sent while it is built or shown would
        // spoil the counts of one.
        QSignalSpy busy(fx.session(), SIGNAL(BusyServerForOperation()));
        QSignalSpy free(fx.session(), SIGNAL(FreeServerForOperation()));
        CProbeDeal dialog(fx.session(), nullptr, nullptr);
        dialog.ShowDialog();
        dialog.StartOperation();
        QCOMPARE(busy.count(), 1);
        QVERIFY(!dialog.waitLabel()->isHidden());
        dialog.CancelOperation();
        QCOMPARE(free.count(), 1);
        QVERIFY(dialog.waitLabel()->isHidden());
        // Cancelling also clears the kind of operation, so the next request starts from a fresh
        // calculation.
        QCOMPARE(dialog.workOperation(), int(WDO_NONE));
        QVERIFY(dialog.mainButton()->isEnabled());
    }

    // What a trader sees, with and without a position in the instrument.
    void pictures_data()
    {
        QTest::addColumn<bool>("withPosition");
        QTest::addColumn<QSize>("size");
        QTest::newRow("with a position") << true << QSize(535, 530);
        QTest::newRow("without a position") << false << QSize(435, 370);
    }
    void pictures()
    {
        QFETCH(bool, withPosition);
        QFETCH(QSize, size);
        if (withPosition)
            QVERIFY(fx.setPositions({{Eur, -0.3}}));
        CProbeDeal dialog(fx.session(), nullptr, nullptr);
        dialog.SetPositionData(withPosition ? fx.position(Eur) : nullptr, fx.instrument(Eur));
        dialog.ShowDialog();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage image = dialog.grab().toImage();
        // Saved before the checks, so the picture can be looked at when one of them fails.
        CDialogFixture::keep(
            image, withPosition ? QStringLiteral("basedeal_position.png") : QStringLiteral("basedeal_open.png"));
        // The picture is measured in device pixels, so this holds at a scale factor of 1.
        QCOMPARE(image.size(), size);
        // White dialog; the cream operation text only with a position.
        QCOMPARE(QColor(image.pixel(size.width() - 3, size.height() - 3)), QColor(Qt::white));
        // Compared with the flag, so one line checks both cases: the cream colour must be there
        // with a position and must be absent without.
        QCOMPARE(QColor(image.pixel(20, 120)) == QColor(254, 254, 214), withPosition);
    }
};

// Supplies main() with an application for widgets. The include after it is needed because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestBaseDeal)
#include "tst_basedeal.moc"
