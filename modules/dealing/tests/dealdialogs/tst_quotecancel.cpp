// Request-quote dialogs whose deal went out and whose cancel the dealer
// answers neither way: the dialog is free after the cancel wait and the
// trader told that the deal may still be executed; the request is kept on
// its pair and kind, a later deal on the pair asks first, and the late
// execution is shown as that deal's confirmation. The same for the
// request-quote close, the order wizard's last page and the limit dialog.
// Also the notice of deals booked elsewhere: a line per deal, bounded, and
// an offer on screen behind it still taken. Every page runs in its own
// nested event loop.
#include "modules/dealing/deal/closepos.h"
#include "modules/dealing/deal/confirmclosepage.h"
#include "modules/dealing/deal/confirmdealpage.h"
#include "modules/dealing/deal/confirmlimitpage.h"
#include "modules/dealing/deal/dealrequests.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/limitdialog.h"
#include "modules/dealing/deal/limitwidget.h"
#include "modules/dealing/deal/qspinbox.h"
#include "modules/dealing/deal/quarnedeal.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/common/userclick.h"
#include "modules/dealing/tests/dealdialogs/dealdialogfixture.h"
#include "modules/dealing/wizard/labelaction.h"
#include "modules/dealing/wizard/wizardlimitstep.h"
#include "modules/dealing/wizard/wizardstepfive.h"
#include "modules/dealing/wizard/wizardstepone.h"
#include "modules/dealing/wizard/wizardsteptwo.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>

using namespace dealingtest;

namespace {
const int Eur = 1; // EUR/USD, 4 digits

// What each page said, as it opened.
struct Page
{
    QString kind;
    QString text;
};

class Pages
{
public:
    explicit Pages(CNestedModalRunner& runner)
    {
        runner.onShow = [this](QDialog& dialog) {
            Page page;
            page.kind = QString::fromLatin1(dialog.metaObject()->className());
            if (auto* form = qobject_cast<CMyFormMessage*>(&dialog)) {
                page.text = form->text();
            } else if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                page.text = box->text() + QLatin1Char('|') + box->informativeText();
            } else {
                QStringList labels;
                for (QLabel* label : dialog.findChildren<QLabel*>())
                    if (!label->text().isEmpty())
                        labels << label->text();
                page.text = labels.join(QLatin1Char('|'));
            }
            shown << page;
        };
    }
    QStringList kinds() const
    {
        QStringList out;
        for (const Page& p : shown)
            out << p.kind;
        return out;
    }
    QList<Page> shown;
};

// The price requests of the dialogs, not the marker of `settled`.
int priceRequests(const CDialogFixture& fx)
{
    int n = 0;
    for (const QByteArray& body : fx.bodiesOf(146))
        n += !(!body.isEmpty() && uchar(body[0]) == 99);
    return n;
}

// The notices of deals booked elsewhere on screen without a loop of their own.
QList<CMyFormMessage*> bookedNoticesOnScreen()
{
    QList<CMyFormMessage*> out;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* form = qobject_cast<CMyFormMessage*>(w))
            if (form->isVisible() && form->text().contains(QStringLiteral("was not made in this window")))
                out << form;
    return out;
}

// The deal lines of the notices told so far and the deals they counted
// beyond them; false when a notice shows more than twenty lines.
bool countBooked(const Pages& pages, int& lines, int& more)
{
    lines = 0;
    more = 0;
    const QString moreEnd = QStringLiteral(" more: see the position table");
    for (const Page& page : pages.shown) {
        int own = 0;
        for (const QString& part : page.text.split(QLatin1Char('\n'))) {
            if (part.startsWith(QStringLiteral("BUY ")))
                ++own;
            if (part.startsWith(QStringLiteral("and ")) && part.endsWith(moreEnd))
                more += part.mid(4, part.size() - 4 - moreEnd.size()).toInt();
        }
        if (own > 20)
            return false;
        lines += own;
    }
    return true;
}

// A radio button reacts to a click on its mark, not on the blank rest of its box.
void clickMark(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}
} // namespace

class TestQuoteCancel : public QObject
{
    Q_OBJECT
    CDialogFixture fx;
    // Where the session's own notices stand, as the dealing window.
    std::unique_ptr<QWidget> window;

    void open(CMyQuarneDeal& dialog, int direction, int amount)
    {
        dialog.SetPositionData(fx.position(Eur), fx.instrument(Eur));
        dialog.ShowDialog();
        dialog.directionList()->setCurrentIndex(direction);
        dialog.ActivateSource(direction);
        dialog.amountBox()->setData(amount);
        dialog.DepositValueChanged(amount);
    }

    bool click(QWidget* button, int packetType)
    {
        const int before = fx.bodiesOf(packetType).size();
        if (!clickAsTrader(button))
            return false;
        return fx.waitForFrames(packetType, before + 1);
    }

    bool offer(int rate = 13456)
    {
        QSignalSpy spy(fx.session(), SIGNAL(price(CPrice)));
        fx.dealer()->Send(RoleDealer, 151, PriceOffer(Eur, rate, 5, 0.5, 0));
        return spy.wait(5000);
    }

    // Everything the session sent before this point has reached the dealer.
    bool settled()
    {
        const int before = fx.dealer()->Frames().size();
        fx.session()->QuarneRequestNlf(99, 0, 0, 0);
        return QTest::qWaitFor(
            [&]() {
                const QList<Frame>& all = fx.dealer()->Frames();
                for (int i = before; i < all.size(); ++i)
                    if (all[i].type == 146 && !all[i].body.isEmpty() && uchar(all[i].body[0]) == 99)
                        return true;
                return false;
            },
            5000);
    }

    static bool toldFateUnknown(const Page& page)
    {
        return page.kind == QLatin1String("CMyFormMessage") &&
            page.text.contains(QStringLiteral("The dealer has answered neither your deal nor its cancel")) &&
            page.text.contains(QStringLiteral("It may still be executed")) &&
            page.text.contains(QStringLiteral("trading report"));
    }

    // A later press of the price button on the pair asks first; the
    // runner's answer is no choice, so nothing is sent.
    void asksBeforeTheNextPrice(QWidget* priceButton, Pages& pages)
    {
        const int requests = priceRequests(fx);
        const int before = pages.shown.size();
        QVERIFY(clickAsTrader(priceButton));
        QTRY_VERIFY(pages.shown.size() > before);
        QCOMPARE(pages.shown.last().kind, QStringLiteral("QMessageBox"));
        QVERIFY(pages.shown.last().text.contains(QStringLiteral("Send this deal as well?")));
        QVERIFY(settled());
        QCOMPARE(priceRequests(fx), requests);
    }

    // The wizard on EUR/USD up to its last page: BUY 10,000 with the
    // take-profit at 150.00 and no stop-loss.
    std::unique_ptr<CMyWizardDlg> wizardOnTheLastPage()
    {
        fx.session()->userInfo().balance = 5000.0;
        fx.session()->userInfo().minimumLimitDistance = 0.5;
        fx.session()->userInfo().commission = 0.3;
        fxtrCandle quote{};
        quote.time = 1700000000;
        quote.close = 1.345f;
        fx.instrument(Eur)->lastValue().SetQuote(quote);
        auto frame = std::make_unique<CMyWizardDlg>(0, fx.session(), nullptr, nullptr);
        frame->SetPositionData(fx.instrument(Eur));
        frame->ShowDialog();
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        frame->stepTwo()->amountBox()->clearTyping();
        frame->stepTwo()->amountBox()->setData(10000);
        frame->stepTwo()->ChangeData(10000, true, true);
        frame->stepTwo()->ShowRiskAll();
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        frame->stepThree()->editor()->limitEdit()->setText(QStringLiteral("150.00"));
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        clickMark(frame->stepFour()->offButton());
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        return frame;
    }

private slots:
    void initTestCase() { fx.setUp(); }
    void cleanupTestCase() { fx.tearDown(); }
    void init()
    {
        dealingTimings() = DealingTimings();
        dealingTimings().cancelWaitMs = 300;
        QVERIFY(fx.start());
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Dealing"));
        fx.session()->requests().SetNoticeParent(window.get());
    }
    void cleanup()
    {
        window.reset();
        fx.stop();
        dealingTimings() = DealingTimings();
    }

    // BUY 100,000 EUR/USD taken at the offer; Cancel; the dealer says
    // nothing more. After the cancel wait the dialog is free and the trader
    // told; the next price on the pair asks first; the late execution, in
    // either form the dealers send it, is shown as this deal's confirmation.
    void dealCancelledAndNeverAnswered_data()
    {
        QTest::addColumn<bool>("instantForm");
        QTest::newRow("178") << false;
        QTest::newRow("191 naming request -1") << true;
    }
    void dealCancelledAndNeverAnswered()
    {
        QFETCH(bool, instantForm);
        CNestedModalRunner runner;
        Pages pages(runner);
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        QVERIFY(click(dialog.mainButton(), 146));
        QVERIFY(offer());
        QVERIFY(click(dialog.mainButton(), 174));
        QCOMPARE(dialog.dealState(), int(DS_PROCESSING));
        QVERIFY(fx.session()->requests().Busy());

        QVERIFY(clickAsTrader(dialog.cancelButton()));
        QVERIFY(fx.waitForFrames(18, 1));
        // The cancel is only a request: the dialog waits for the dealer.
        QCOMPARE(dialog.dealState(), int(DS_PROCESSING));
        QVERIFY(dialog.answerAwaited());
        dialog.close();
        QVERIFY(dialog.isVisible());

        QTRY_VERIFY_WITH_TIMEOUT(pages.shown.size() == 1, 5000);
        QVERIFY2(toldFateUnknown(pages.shown[0]), qPrintable(pages.shown[0].text));
        QCOMPARE(runner.timedOut, 0);
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QVERIFY(!dialog.answerAwaited());
        QVERIFY(dialog.cancelButton()->isEnabled());
        QVERIFY(!dialog.stateEntry()->isBusy());
        QVERIFY(!fx.session()->requests().Busy());
        QCOMPARE(fx.session()->requests().quoteUnknowns().size(), size_t(1));

        asksBeforeTheNextPrice(dialog.mainButton(), pages);
        if (QTest::currentTestFailed())
            return;

        const int before = pages.shown.size();
        fx.dealer()->ExecuteQuoteLate(Eur, 100000, 13456, 174, instantForm);
        QTRY_VERIFY(pages.shown.size() > before);
        QCOMPARE(pages.shown.last().kind, QStringLiteral("CMyConfirmDealPage"));
        QVERIFY(pages.shown.last().text.contains(QStringLiteral("Trade confirmed!")));
        QVERIFY2(pages.shown.last().text.contains(QStringLiteral("BUY 100,000 EUR vs. USD at the price 1.3456")),
                 qPrintable(pages.shown.last().text));
        QVERIFY(settled());
        QCOMPARE(pages.shown.size(), before + 1);
        QVERIFY(fx.session()->requests().quoteUnknowns().empty());

        // Settled: the next price goes out without a question.
        QVERIFY(click(dialog.mainButton(), 146));
        QCOMPARE(pages.shown.size(), before + 1);
    }

    // The request-quote close: the same, with the close page.
    void closeCancelledAndNeverAnswered_data()
    {
        QTest::addColumn<bool>("instantForm");
        QTest::newRow("178") << false;
        QTest::newRow("191 naming request -1") << true;
    }
    void closeCancelledAndNeverAnswered()
    {
        QFETCH(bool, instantForm);
        QVERIFY(fx.setPositions({{Eur, 0.1}}));
        CNestedModalRunner runner;
        Pages pages(runner);
        MyClosePos dialog(fx.session(), nullptr, nullptr);
        dialog.ShowDialog();
        QVERIFY(dialog.isVisible());
        QVERIFY(click(dialog.operationButton(), 146));
        QVERIFY(offer(13400));
        QTRY_COMPARE(dialog.dealState(), int(DS_PRICE_OFFERED));
        QVERIFY(click(dialog.operationButton(), 176));
        QCOMPARE(dialog.dealState(), int(DS_PROCESSING));

        QVERIFY(clickAsTrader(dialog.cancelButton()));
        QVERIFY(fx.waitForFrames(18, 1));
        QCOMPARE(dialog.dealState(), int(DS_PROCESSING));
        dialog.close();
        QVERIFY(dialog.isVisible());

        QTRY_VERIFY_WITH_TIMEOUT(pages.shown.size() == 1, 5000);
        QVERIFY2(toldFateUnknown(pages.shown[0]), qPrintable(pages.shown[0].text));
        QCOMPARE(runner.timedOut, 0);
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QVERIFY(dialog.cancelButton()->isEnabled());
        QVERIFY(!fx.session()->requests().Busy());

        asksBeforeTheNextPrice(dialog.operationButton(), pages);
        if (QTest::currentTestFailed())
            return;

        const int before = pages.shown.size();
        fx.dealer()->ExecuteQuoteLate(Eur, -100000, 13400, 176, instantForm);
        QTRY_VERIFY(pages.shown.size() > before);
        QCOMPARE(pages.shown.last().kind, QStringLiteral("CMyConfirmClosePage"));
        QVERIFY2(pages.shown.last().text.contains(QStringLiteral("Position is closed")),
                 qPrintable(pages.shown.last().text));
        QVERIFY(fx.session()->requests().quoteUnknowns().empty());
    }

    // The order wizard's request-quote page: Back asks to cancel; the same.
    void wizardDealCancelledAndNeverAnswered()
    {
        CNestedModalRunner runner;
        Pages pages(runner);
        std::unique_ptr<CMyWizardDlg> frame = wizardOnTheLastPage();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(frame->currentPage(), int(CMyWizardDlg::LastPage));
        gui::WizardStepFive* five = frame->stepFive();
        QVERIFY(click(five->actionButton(), 146));
        fx.dealer()->Send(RoleDealer, 151, PriceOffer(Eur, 13456));
        QTRY_COMPARE(five->dealState(), int(gui::WizardStepFive::PriceOffered));
        QVERIFY(click(frame->GetNext(), 174));
        QCOMPARE(five->dealState(), int(gui::WizardStepFive::Processing));
        QVERIFY(fx.session()->requests().Busy());

        QTest::mouseClick(frame->GetBack(), Qt::LeftButton);
        QVERIFY(fx.waitForFrames(18, 1));
        QCOMPARE(five->dealState(), int(gui::WizardStepFive::Processing));
        frame->close();
        QVERIFY(frame->isVisible());

        QTRY_VERIFY_WITH_TIMEOUT(pages.shown.size() == 1, 5000);
        QVERIFY2(toldFateUnknown(pages.shown[0]), qPrintable(pages.shown[0].text));
        QCOMPARE(runner.timedOut, 0);
        QCOMPARE(five->dealState(), int(gui::WizardStepFive::Idle));
        QVERIFY(frame->GetBack()->isEnabled());
        QVERIFY(!frame->registryEntry().isBusy());
        QVERIFY(!fx.session()->requests().Busy());

        asksBeforeTheNextPrice(five->actionButton(), pages);
        if (QTest::currentTestFailed())
            return;

        const int before = pages.shown.size();
        fx.dealer()->ExecuteQuoteLate(Eur, 10000, 13456, 174, false);
        QTRY_VERIFY(pages.shown.size() > before);
        QCOMPARE(pages.shown.last().kind, QStringLiteral("CMyConfirmDealPage"));
        QVERIFY2(pages.shown.last().text.contains(QStringLiteral("BUY 10,000 EUR vs. USD at the price 1.3456")),
                 qPrintable(pages.shown.last().text));
        // Free: the wizard closes.
        frame->close();
        QVERIFY(!frame->isVisible());
    }

    // The limit dialog: its change "may still be made", the position's
    // limits to check; the late change shown as its confirmation.
    void limitChangeCancelledAndNeverAnswered()
    {
        fx.session()->userInfo().minimumLimitDistance = 0.5;
        QVERIFY(fx.setPositions({{Eur, 0.2}}));
        CNestedModalRunner runner;
        Pages pages(runner);
        CMyLimitDialog dialog(fx.session(), fx.position(Eur), nullptr);
        dialog.SetPositionData(fx.position(Eur));
        dialog.ShowDialog();
        clickMark(dialog.takeProfitOff());
        clickMark(dialog.stopLossOn());
        dialog.stopLossEditor()->limitEdit()->clear();
        QTest::keyClicks(dialog.stopLossEditor()->limitEdit(), QStringLiteral("30.00"));
        QVERIFY(click(dialog.confirmButton(), 177));
        QCOMPARE(dialog.dealState(), int(CMyLimitDialog::DS_WAIT));
        QVERIFY(fx.session()->requests().Busy());

        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QVERIFY(fx.waitForFrames(18, 1));
        QCOMPARE(dialog.dealState(), int(CMyLimitDialog::DS_WAIT));
        dialog.close();
        QVERIFY(dialog.isVisible());

        QTRY_VERIFY_WITH_TIMEOUT(pages.shown.size() == 1, 5000);
        QCOMPARE(pages.shown[0].kind, QStringLiteral("CMyFormMessage"));
        QVERIFY2(pages.shown[0].text.contains(QStringLiteral("may still be made: check the position's limits")),
                 qPrintable(pages.shown[0].text));
        QCOMPARE(runner.timedOut, 0);
        QCOMPARE(dialog.dealState(), int(CMyLimitDialog::DS_IDLE));
        QVERIFY(dialog.cancelButton()->isEnabled());
        QVERIFY(!dialog.registryEntry().isBusy());
        QVERIFY(!fx.session()->requests().Busy());
        // A limit change left unknown asks nothing before a deal.
        QVERIFY(!fx.session()->requests().QuoteFateUnknownOn(Eur));

        const int before = pages.shown.size();
        std::vector<unsigned char> b;
        dealproto::ByteWriter w(b);
        wire::Change change;
        change.instrumentId = Eur;
        change.amount = 200000;
        change.rate = 13456;
        wire::LimitFromFloat(-1.0, change.takeProfitFlag, change.takeProfit);
        wire::LimitFromFloat(30.0, change.stopLossFlag, change.stopLoss);
        change.operation = 177;
        wire::WriteChange(w, 179, change);
        fx.dealer()->Send(RoleDealer, 179, bytesOf(b));
        QTRY_VERIFY(pages.shown.size() > before);
        QCOMPARE(pages.shown.last().kind, QStringLiteral("CMyConfirmLimitPage"));
        QVERIFY(fx.session()->requests().quoteUnknowns().empty());
        // Free: Cancel closes it.
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }

    // A "Close session" forgets what its login left unknown.
    void closeSessionForgetsTheUnknown()
    {
        CNestedModalRunner runner;
        Pages pages(runner);
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        QVERIFY(click(dialog.mainButton(), 146));
        QVERIFY(offer());
        QVERIFY(click(dialog.mainButton(), 174));
        QVERIFY(clickAsTrader(dialog.cancelButton()));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.dealState() == int(DS_IDLE) && pages.shown.size() == 1, 5000);
        QVERIFY(fx.session()->requests().QuoteFateUnknownOn(Eur));
        emit fx.session()->StopSession(0);
        QVERIFY(!fx.session()->requests().QuoteFateUnknownOn(Eur));
    }

    // Deals booked elsewhere while a dialog stands: a line per deal, at most
    // twenty, then how many more.
    void bookedElsewhereNotice_data()
    {
        QTest::addColumn<int>("deals");
        QTest::newRow("3 deals") << 3;
        QTest::newRow("50 deals") << 50;
    }
    void bookedElsewhereNotice()
    {
        QFETCH(int, deals);
        CNestedModalRunner runner;
        Pages pages(runner);
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        QByteArray frames;
        for (int i = 0; i < deals; ++i)
            frames += FrameBytes(178, ChangeBody(178, Eur, 1000 * (i + 1), 1.3456, 174));
        fx.dealer()->SendRaw(RoleDealer, frames);
        int lines = 0;
        int more = 0;
        QTRY_VERIFY_WITH_TIMEOUT(countBooked(pages, lines, more) && lines + more == deals, 10000);
        QCOMPARE(runner.timedOut, 0);
        for (const Page& page : pages.shown) {
            QCOMPARE(page.kind, QStringLiteral("CMyFormMessage"));
            QVERIFY(page.text.startsWith(
                QStringLiteral("A deal that was not made in this window was booked on your account:\nBUY ")));
        }
        if (deals <= 20) {
            QCOMPARE(lines, deals);
        } else {
            QVERIFY(more > 0);
            QCOMPARE(pages.shown.first().text.count(QStringLiteral("\nBUY ")), 20);
        }
        if (pages.shown.size() == 1 && deals == 50)
            QVERIFY(pages.shown.first().text.contains(QStringLiteral("\nand 30 more: see the position table\n")));
    }

    // An offer on screen when deals are booked elsewhere: the notice takes
    // none of the dialog's clicks, and the offer is still taken.
    void offerBehindTheNoticeIsStillTaken()
    {
        CNestedModalRunner runner;
        // A trader reads a notice that takes his clicks for longer than an
        // offer lives.
        CNestedModalRunner::Script reading;
        reading.pageClass = QStringLiteral("CMyFormMessage");
        reading.done = [] { return false; };
        runner.setScript(reading);
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        QVERIFY(click(dialog.mainButton(), 146));
        QVERIFY(offer());
        QCOMPARE(dialog.dealState(), int(DS_PRICE_OFFERED));
        fx.dealer()->BookQuoteElsewhere(Eur, 3000, 1.3456);
        fx.dealer()->BookQuoteElsewhere(Eur, 5000, 1.3457);
        QTRY_VERIFY_WITH_TIMEOUT(!bookedNoticesOnScreen().isEmpty(), 3000);
        QVERIFY(bookedNoticesOnScreen().first()->text().contains(QStringLiteral("\nBUY 3,000 EUR vs. USD")));
        QCOMPARE(dialog.dealState(), int(DS_PRICE_OFFERED));
        QVERIFY(click(dialog.mainButton(), 174));
        QCOMPARE(dialog.dealState(), int(DS_PROCESSING));
        QVERIFY(runner.shown.isEmpty());
    }

    // Deals booked while the notice stands beside an offer open no second
    // window: they are told together once the trader has closed the first.
    void dealsDuringTheNoticeBesideAnOfferWaitForIt()
    {
        CNestedModalRunner runner;
        CNestedModalRunner::Script reading;
        reading.pageClass = QStringLiteral("CMyFormMessage");
        reading.done = [] { return false; };
        runner.setScript(reading);
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        open(dialog, 0, 100000);
        QVERIFY(click(dialog.mainButton(), 146));
        // An offer that outlives the trader's reading on a busy machine.
        QSignalSpy priced(fx.session(), SIGNAL(price(CPrice)));
        fx.dealer()->Send(RoleDealer, 151, PriceOffer(Eur, 13456, 60, 0.5, 0));
        QVERIFY(priced.wait(5000));
        fx.dealer()->BookQuoteElsewhere(Eur, 3000, 1.3456);
        QTRY_COMPARE_WITH_TIMEOUT(bookedNoticesOnScreen().size(), 1, 3000);
        QSignalSpy read(fx.session(), &CIdsObject::PositionChange);
        QByteArray frames;
        for (int i = 0; i < 5; ++i)
            frames += FrameBytes(178, ChangeBody(178, Eur, 1000 * (i + 1), 1.3456, 174));
        fx.dealer()->SendRaw(RoleDealer, frames);
        QTRY_COMPARE_WITH_TIMEOUT(read.size(), 5, 5000);
        // What the deals queued has run.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(bookedNoticesOnScreen().size(), 1);
        bookedNoticesOnScreen().first()->close();
        QTRY_COMPARE_WITH_TIMEOUT(bookedNoticesOnScreen().size(), 1, 3000);
        const QString next = bookedNoticesOnScreen().first()->text();
        QVERIFY2(next.contains(QStringLiteral("\nBUY 5,000 EUR vs. USD")), qPrintable(next));
        QVERIFY(runner.shown.isEmpty());
        bookedNoticesOnScreen().first()->close();
    }
};

QTEST_MAIN(TestQuoteCancel)
#include "tst_quotecancel.moc"
