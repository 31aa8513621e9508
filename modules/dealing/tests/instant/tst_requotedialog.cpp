// The requote dialog on a logged-in session: title and texts by direction,
// the rows by what the deal does to the open position, the profit at the
// new price, the commission paid back, the windows's refusal to close while
// the offer runs, the cancel delay, and what the trader sees.
#include "modkit/testing/loopbackpeer.h"
#include "modkit/text/helpers.h"
#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/requotedialog.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/tests/common/markupnames.h"
#include "modules/dealing/tests/instant/instantsession.h"
#include "modules/dealing/widgets/textbrowsernoselection.h"

#include <QCloseEvent>
#include <QDir>
#include <QtTest>

#include <memory>

using namespace dealingtest;

namespace {
// Records the cancel the dialog asks for.
class CControllerDouble : public QObject
{
    Q_OBJECT
public:
    // Counts across a whole test, because the double is a member of the test class and outlives
    // the single test; init() sets it back to 0.
    int closes = 0;
public slots:
    // The double shares nothing with the dialog's code but QObject, so this slot is reached
    // through its name. Renaming it would leave the cancel click in closesOnlyWhenExpired()
    // uncounted.
    void CloseRequoteDlg() { ++closes; }
};

// Builds the expected amount text with two decimals through the shared formatting helpers, so the
// tests hold no fixed currency layout. It adds no plus sign for gains; callers put "+" in front
// themselves.
QString money(double amount)
{
    QString text;
    GetDecimalValue(text, amount, 2);
    return ConvertToMoneyFormat(text, dealing::moneyPosition(), false, dealing::glDollar());
}

// True as soon as one pixel differs from the background. QRect's right() and bottom() are the last
// column and row inside the rectangle, hence <=. Pixels outside the image are skipped, so a
// rectangle wholly outside gives false.
bool drawnIn(const QImage& image, const QRect& rect, QRgb background)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.rect().contains(x, y) && image.pixel(x, y) != background)
                return true;
    return false;
}

// Unlike drawnIn() there is no bounds check here, so the rectangle must lie inside the image.
bool reddish(const QImage& image, const QRect& rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // White fails on green and blue, and so does a pale edge pixel such as 255,128,128. At
            // least one nearly full red pixel is needed.
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                return true;
        }
    return false;
}
} // namespace

// A test logs in, adjusts the open position if it needs to, and then builds the dialog with
// make(). The session and modal recorder are new for each data row, while env and controller last
// for the whole run.
class TestRequoteDialog : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    // The dialogs hold a pointer into this session. They are locals of the test functions, so they
    // are gone before cleanup() drops it.
    std::unique_ptr<CLoggedSession> s;
    std::unique_ptr<CModalRecorder> modals;
    CControllerDouble controller;

    CIdsObject& session() { return *s->session; }

    // Zero lots logs in without an open position; 0.1 lots gives the bought 100,000 the tests
    // reckon with. A delay of -1 means no cancel delay.
    void logIn(double positionLots, int cancelDelayMs = -1)
    {
        LoginScript script;
        if (positionLots != 0)
            script.positions = {{1, positionLots}};
        script.cancelDelayMs = cancelDelayMs;
        // QVERIFY returns from this helper alone. A failed login is recorded, but the calling test
        // still runs on.
        QVERIFY(LogInWith(*s, script));
    }

    // Builds a dialog for a deal that has been requoted once. The sign of amount gives the
    // direction, and rate counts in steps of 0.0001, so 13460 is 1.3460. The dialog has no parent,
    // so the returned pointer is its sole owner.
    std::unique_ptr<gui::RequoteDialog> make(int64_t amount, int rate, int validityMs = 3000, double commission = 0.003)
    {
        // The first price, 13450, differs from the offered rates, so a test can tell whether the
        // dialog uses the offer or the old price.
        deal_data::CDealData d = BuyEurUsd(session(), amount, 13450, 5);
        d.requoteCount = 1;
        requote::CRequoteData r;
        // The offer carries the id of the deal it answers, and acceptSendsTheOffer() expects that
        // same id in the request sent.
        r.requestId = d.requestId();
        r.validityMs = validityMs;
        r.rate = rate;
        // Commission per unit: 0.003 times 1000 gives the "3.0 per 1000" that rowsByKindOfDeal()
        // expects in the bottom line.
        r.value1 = commission;
        // Comes back as the quote time of the accepted request. The fraction .25 is exact in
        // binary, so the byte comparison there meets no rounding.
        r.value2 = 40000.25;
        return std::make_unique<gui::RequoteDialog>(nullptr, &session(), d, r, false, &controller);
    }

private slots:
    void initTestCase() { env.setUp(); }
    // Qt Test runs this before each test function and again for each of its data rows.
    void init()
    {
        // The timings are shared by the whole process; restoring the defaults keeps one test's
        // changes out of the next.
        dealingTimings() = DealingTimings();
        s = std::make_unique<CLoggedSession>();
        modals = std::make_unique<CModalRecorder>();
        controller.closes = 0;
    }
    // Releases in the reverse order of init(), the recorder before the session. Qt Test calls it
    // after a failed test too.
    void cleanup()
    {
        modals.reset();
        s.reset();
    }

    void titleAndTextsByDirection_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("upper");
        // Directions come from the sign alone: -25000 must read "Sell 25000", without the minus.
        QTest::newRow("buy") << qint64(10000) << "Confirm: Buy 10000 EUR vs. USD"
                             << "Click to BUY.";
        QTest::newRow("sell") << qint64(-25000) << "Confirm: Sell 25000 EUR vs. USD"
                              << "Click to SELL.";
    }
    void titleAndTextsByDirection()
    {
        QFETCH(qint64, amount);
        QFETCH(QString, title);
        QFETCH(QString, upper);
        logIn(0);
        auto dialog = make(amount, 13460);
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->acceptButton()->textAgree, upper);
        QString price;
        GetDecimalValue(price, 1.346, 4);
        QCOMPARE(dialog->acceptButton()->text(), QStringLiteral("Current price ") + price);
        QCOMPARE(dialog->priceLabel()->text(), price);
        QCOMPARE(dialog->size(), QSize(400, 390));
        QCOMPARE(dialog->state(), gui::RequoteDialog::WS_OFFER);
        QVERIFY(dialog->acceptButton()->flashing());
        // A further requote brings a new price; the title stays.
        deal_data::CDealData d = dialog->deal();
        // Working on copies keeps the request id, validity and commission of the first offer, so
        // the new rate is the one thing that changes.
        requote::CRequoteData r = dialog->requote();
        r.rate = 13470;
        // The last argument is what requoteFlag() reports below; make() passes false in its place.
        dialog->UpdateParams(d, r, true);
        QCOMPARE(dialog->windowTitle(), title);
        GetDecimalValue(price, 1.347, 4);
        QCOMPARE(dialog->priceLabel()->text(), price);
        QVERIFY(dialog->requoteFlag());
    }

    // What the rows show by what the deal does to the bought 100,000: the
    // profit row, the commission paid back (a share of it for a partial
    // close, none above the payback limit) and the commission of the part
    // that opens a position.
    void rowsByKindOfDeal_data()
    {
        QTest::addColumn<double>("positionLots");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<double>("paybackLimit");
        QTest::addColumn<bool>("plRow");
        // An empty text stands for a hidden payback row; otherwise it is the amount, which the
        // test formats with money().
        QTest::addColumn<QString>("payback");
        QTest::addColumn<bool>("bottom");
        QTest::newRow("open") << 0.0 << qint64(100000) << 1000.0 << false << "" << true;
        QTest::newRow("increase") << 0.1 << qint64(50000) << 1000.0 << true << "" << true;
        QTest::newRow("close") << 0.1 << qint64(-100000) << 1000.0 << true << "10.00" << false;
        // Selling 150,000 closes all of the 100,000, so the full 10.00 comes back, and opens
        // 50,000 the other way, so the bottom commission shows as well.
        QTest::newRow("reverse") << 0.1 << qint64(-150000) << 1000.0 << true << "10.00" << true;
        // 30,000 of 100,000 is three tenths, so 3.00 of the 10.00 commission is paid back. Nothing
        // is opened, hence no bottom line.
        QTest::newRow("partial close") << 0.1 << qint64(-30000) << 1000.0 << true << "3.00" << false;
        // Same deal as the row before with just the limit changed, so the missing payback can come
        // from nothing else.
        QTest::newRow("partial close above the limit") << 0.1 << qint64(-30000) << -50.0 << true << "" << false;
    }
    void rowsByKindOfDeal()
    {
        QFETCH(double, positionLots);
        QFETCH(qint64, amount);
        QFETCH(double, paybackLimit);
        QFETCH(bool, plRow);
        QFETCH(QString, payback);
        QFETCH(bool, bottom);
        logIn(positionLots);
        if (positionLots != 0) {
            // The lines below index the first position, so the login must have delivered exactly
            // one.
            QCOMPARE(session().getDataPos().live().size(), size_t(1));
            // Set before make(), because the rows are checked straight after construction with no
            // update in between.
            session().getDataPos().live()[0].commission = 10;
            session().getDataPos().live()[0].paybackLimit = paybackLimit;
        }
        auto dialog = make(amount, 13460);
        // The dialog is never shown in this test, so isVisible() would be false for all its
        // children. isVisibleTo() tells whether a row would appear once the dialog is shown.
        QCOMPARE(dialog->plCaption()->isVisibleTo(dialog.get()), plRow);
        QCOMPARE(dialog->plValue()->isVisibleTo(dialog.get()), plRow);
        QCOMPARE(dialog->commissionCaption()->isVisibleTo(dialog.get()), !payback.isEmpty());
        QCOMPARE(dialog->commissionValue()->isVisibleTo(dialog.get()), !payback.isEmpty());
        if (!payback.isEmpty())
            QCOMPARE(dialog->commissionValue()->text(), QLatin1Char('+') + money(payback.toDouble()));
        QCOMPARE(dialog->bottomCommission()->isVisibleTo(dialog.get()), bottom);
        if (bottom) {
            QString sentence;
            CreateStrComission(sentence, QStringLiteral("Commission of"), QStringLiteral("per"), 3.0, 1000);
            QCOMPARE(dialog->bottomCommission()->text(), sentence + QStringLiteral(" EUR"));
        }
        // Caption and value side by side, inside the dialog.
        if (plRow) {
            const QRect c = dialog->plCaption()->geometry();
            const QRect v = dialog->plValue()->geometry();
            QVERIFY(c.left() > 0 && c.right() < v.left() && v.right() < 400);
            QCOMPARE(c.top(), 85);
        }
    }

    // The commission line names the instrument: a name that looks like
    // markup is shown as it stands.
    void commissionLineShowsTheNameAsItStands()
    {
        logIn(0);
        // The name must change before make(), since the commission line is read right after the
        // dialog is built.
        GiveMarkupName(session().Instruments()->getInstrumentForId(1));
        auto dialog = make(100000, 13460);
        QVERIFY(dialog->bottomCommission()->isVisibleTo(dialog.get()));
        QVERIFY2(dialog->bottomCommission()->text().endsWith(QStringLiteral(" <b>EUR")),
                 qPrintable(dialog->bottomCommission()->text()));
        // The text check above compares the raw string, which would match even if the widget
        // rendered it as markup; this one covers the display.
        QVERIFY(ShownAsItStands(dialog->bottomCommission()));
    }

    // With the payback option the commission caption is plain text and the
    // rules text is hidden; without it the caption links to the dealing
    // rules and the rules text, naming the service package, shows.
    void paybackOption_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<bool>("payback");
        // Option value 8 makes HaveReturnComission() true and 0 leaves it false, which the test
        // confirms before it looks at the dialog.
        QTest::newRow("payback option") << 8 << true;
        QTest::newRow("no payback option") << 0 << false;
    }
    void paybackOption()
    {
        QFETCH(int, options);
        QFETCH(bool, payback);
        // Builds its own script because logIn() has no parameter for the trader options.
        LoginScript script;
        script.positions = {{1, 0.1}};
        script.traderOptions = options;
        QVERIFY(LogInWith(*s, script));
        QCOMPARE(session().HaveReturnComission(), payback);
        session().getDataPos().live()[0].commission = 10;
        session().getDataPos().live()[0].paybackLimit = 1000;
        // Closing the whole position under a high limit makes the payback row appear in both data
        // rows, so only its wording and links differ.
        auto dialog = make(-100000, 13460);
        QVERIFY(dialog->commissionCaption()->isVisibleTo(dialog.get()));
        const QString html = dialog->commissionCaption()->toHtml();
        QCOMPARE(dialog->commissionCaption()->toPlainText(),
                 payback ? QStringLiteral("Commission payback") : QStringLiteral("Possible commission return"));
        QCOMPARE(html.contains(QStringLiteral("<a href")), !payback);
        QCOMPARE(dialog->rulesText()->isVisibleTo(dialog.get()), !payback);
        // Checked for both rows: the rules text is filled in even while it is hidden.
        QVERIFY(dialog->rulesText()->toPlainText().contains(session().GetTypeDefaultNeedService()));
        QCOMPARE(dialog->rulesText()->toHtml().contains(QStringLiteral("<a href")), !payback);
    }

    // The profit at the new price of the bought 100,000 opened at 1.3456:
    // none at all is shown plain in the loss colour, a gain with "+" in the
    // profit colour.
    void profitAtTheNewPrice_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("profit");
        QTest::newRow("nothing") << 13456 << 0.0 << false;
        // One point is 0.0001, and 0.0001 times 100,000 is 10.
        QTest::newRow("a point up") << 13457 << 10.0 << true;
        QTest::newRow("a point down") << 13455 << -10.0 << false;
    }
    void profitAtTheNewPrice()
    {
        QFETCH(int, rate);
        QFETCH(double, value);
        QFETCH(bool, profit);
        logIn(0.1);
        // The deal buys 50,000 more, yet the expected 10 per point belongs to the 100,000 already
        // open. A profit reckoned on the deal's own amount would give 5.
        auto dialog = make(50000, rate);
        QCOMPARE(dialog->plValue()->text(), (profit ? QStringLiteral("+") : QString()) + money(value));
        // Reads the colour through the role the widget draws its text with, so the check holds
        // whichever role that is.
        QCOMPARE(dialog->plValue()->palette().color(dialog->plValue()->foregroundRole()),
                 session().GetColorProfitLoss(profit));
    }

    // Escape and the close button end the dialog only once the offer has
    // expired; Cancel always reaches the controller.
    void closesOnlyWhenExpired()
    {
        logIn(0);
        // One minute of validity keeps the offer from running out by itself during the test;
        // expiry is triggered by hand below.
        auto dialog = make(100000, 13460, 60000);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        // close() returns false when the dialog ignores the close event.
        QVERIFY(!dialog->close());
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(controller.closes, 1);
        dialog->TimeOutPrice();
        QCOMPARE(dialog->state(), gui::RequoteDialog::WS_EXPIRED);
        QVERIFY(dialog->cancelButton()->isEnabled());
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        // Escape has hidden the dialog, so it is shown again to try the close button's path from a
        // visible window.
        dialog->show();
        QVERIFY(dialog->close());
    }

    // After accepting, Cancel waits for the server's cancel delay (none
    // with -1); a further requote gives it back at once.
    void cancelDelay_data()
    {
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("requoteInDelay");
        QTest::newRow("delay 150 ms") << 150 << false;
        // The delay is far longer than the test, so an enabled Cancel button can come only from
        // the further requote and not from the timer running out.
        QTest::newRow("requote within the delay") << 60000 << true;
        QTest::newRow("no delay") << -1 << false;
    }
    void cancelDelay()
    {
        QFETCH(int, delay);
        QFETCH(bool, requoteInDelay);
        logIn(0, delay);
        QCOMPARE(session().dealOptions().delay(), delay);
        auto dialog = make(100000, 13460, 60000);
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
        QCOMPARE(dialog->state(), gui::RequoteDialog::WS_SENT);
        // Once accepted, the offer must no longer expire under the trader while the answer is
        // awaited.
        QVERIFY(!dialog->priceTimerActive());
        QVERIFY(dialog->priceLabel()->isVisibleTo(dialog.get()));
        QVERIFY(!dialog->acceptButton()->isVisibleTo(dialog.get()));
        QVERIFY(dialog->waitLabel()->isVisibleTo(dialog.get()));
        if (delay < 0) {
            QVERIFY(dialog->cancelButton()->isEnabled());
            QVERIFY(!dialog->delayTimerActive());
            return;
        }
        QVERIFY(!dialog->cancelButton()->isEnabled());
        if (requoteInDelay) {
            // Hands the dialog its own deal and offer again: even an unchanged requote must bring
            // back the offer state and restart the price timer.
            dialog->UpdateParams(dialog->deal(), dialog->requote(), false);
            QCOMPARE(dialog->state(), gui::RequoteDialog::WS_OFFER);
            QVERIFY(dialog->cancelButton()->isEnabled());
            QVERIFY(!dialog->delayTimerActive());
            QVERIFY(dialog->priceTimerActive());
            return;
        }
        // Keeps checking while events are processed, by default for up to five seconds, which
        // leaves ample room for the 150 ms delay.
        QTRY_VERIFY(dialog->cancelButton()->isEnabled());
    }

    // The accepted deal leaves with the offer's rate, commission and time.
    void acceptSendsTheOffer()
    {
        logIn(0);
        auto dialog = make(100000, 13460);
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
        // The request reaches the peer through the event loop, so the test has to wait for it
        // instead of checking at once.
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        InstantRequest expected;
        expected.requestId = dialog->deal().requestId();
        expected.amount = 100000;
        expected.rate = 13460;
        // The range comes from the original deal in make(), while rate and quote time come from
        // the offer.
        expected.range = 5;
        expected.requoteCount = 1;
        expected.quoteTime = 40000.25;
        // Compared as hex so that a mismatch prints readable bytes.
        QCOMPARE(s->bodiesOf(190).last().toHex(), expected.bytes().toHex());
        // The commission is checked on the deal itself, since none is set in the expected request.
        QCOMPARE(dialog->deal().commission, 0.003);
        // Pressed again while sent: nothing more goes out.
        dialog->StartOperation();
        // Gives a second request the chance to arrive before the count is taken again.
        QCoreApplication::processEvents();
        QCOMPARE(s->bodiesOf(190).size(), 1);
    }

    // The offer as the trader sees it: the texts on white, the blinking
    // accept button and Cancel beside it, no reject line.
    void grab()
    {
        logIn(0.1);
        session().getDataPos().live()[0].commission = 10;
        session().getDataPos().live()[0].paybackLimit = 1000;
        // Reversing the position fills the most rows at once: profit, commission payback and the
        // commission for the 50,000 newly opened.
        auto dialog = make(-150000, 13460);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QImage image = dialog->grab().toImage();
        // Saved beside the test program for viewing by eye; the result of saving is not checked.
        image.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("requotedialog.png")));
        // The rectangles below are in image pixels, so they fit only when the grab is as large as
        // the dialog itself, without display scaling.
        QCOMPARE(image.size(), QSize(400, 390));
        const QRgb white = qRgb(255, 255, 255);
        // Confirms the background first: on any other colour the drawnIn() checks against white
        // would pass without a single text.
        QCOMPARE(image.pixel(2, 2), white);
        QVERIFY(drawnIn(image, QRect(5, 15, 390, 20), white));
        QVERIFY(drawnIn(image, QRect(5, 85, 390, 45), white));
        QVERIFY(drawnIn(image, QRect(20, 185, 200, 60), white));
        // The upper text blinks red.
        dialog->acceptButton()->onFlashTick();
        const QImage blink = dialog->grab().toImage();
        QVERIFY(reddish(image, QRect(20, 185, 200, 60)) || reddish(blink, QRect(20, 185, 200, 60)));
        QVERIFY(drawnIn(image, QRect(230, 195, 150, 40), white));
        QVERIFY(drawnIn(image, QRect(5, 255, 390, 40), white));
        // This small square stays empty while the offer runs and must be drawn in after expiry, as
        // the last checks show.
        QVERIFY(!drawnIn(image, QRect(20, 357, 16, 16), white));
        // State and text are set directly, so the picture does not depend on the price timer.
        dialog->SetState(gui::RequoteDialog::WS_EXPIRED);
        dialog->SetTimeOut(QStringLiteral("Price expired"));
        const QImage expired = dialog->grab().toImage();
        expired.save(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("requotedialog_expired.png")));
        QVERIFY(drawnIn(expired, QRect(20, 357, 16, 16), white));
        QVERIFY(drawnIn(expired, QRect(40, 355, 300, 20), white));
    }
};

// The classes with Q_OBJECT are declared in this source file, so the moc output has to be included
// after them for the test to link.
QTEST_MAIN(TestRequoteDialog)
#include "tst_requotedialog.moc"
