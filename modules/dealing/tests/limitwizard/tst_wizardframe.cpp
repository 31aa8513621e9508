// The order wizard's frame with its pages against a session logged in to
// the scripted dealer: whether it opens for the account's free amount, the
// starting amount, the step captions, the way through the pages, the deal of
// the last page in request-quote mode (checked byte for byte at the dealer),
// the changes that end the wizard and those that do not, and its picture.
#include "modkit/testing/fieldnote.h"
#include "modkit/testing/loopbackpeer.h"
#include "modkit/text/helpers.h"
#include "modules/dealing/deal/confirmdealpage.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/limitwidget.h"
#include "modules/dealing/deal/qspinbox.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"
#include "modules/dealing/wizard/labelaction.h"
#include "modules/dealing/wizard/wizardlimitstep.h"
#include "modules/dealing/wizard/wizardstepfive.h"
#include "modules/dealing/wizard/wizardstepone.h"
#include "modules/dealing/wizard/wizardsteptwo.h"
#include "modules/dealing/wizard/wizardwidgets.h"
#include "modules/dealing/deal/tevoframe.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include "modules/dealing/tests/common/nestedmodal.h"

#include <QtTest>

#include <memory>

using namespace dealingtest;

namespace {
QByteArray priceOffer(int instrument, int rate)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    wire::Price p;
    p.instrumentId = uint8_t(instrument);
    p.offerId = 77;
    p.price = uint16_t(rate);
    p.seconds = 5;
    p.commission = 0.5;
    p.flag = 0;
    p.write(w);
    return bytesOf(b);
}

QByteArray positionChange(int instrument, int64_t amount, double rate, int operation)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    wire::Change c;
    c.instrumentId = uint8_t(instrument);
    c.amount = amount;
    c.rate = rate;
    c.operation = uint8_t(operation);
    wire::WriteChange(w, 178, c);
    return bytesOf(b);
}

// The price request as the dealer must read it; limits in money.
QByteArray priceRequest(int instrument, int64_t amount, double takeProfit = 0, double stopLoss = 0)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.u8(uint8_t(instrument));
    w.f32(float(double(amount) / 1000000.0) * 100.0f);
    w.f64(takeProfit);
    w.f64(stopLoss);
    return bytesOf(b);
}

// The deal at the offered rate: 43 bytes, the packet type last.
QByteArray dealAt(int type, int instrument, int64_t amount, int rate, double commission, double takeProfit = 0,
                  double stopLoss = 0)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.u8(uint8_t(instrument));
    w.f32(float(double(amount) / 1000000.0) * 100.0f);
    w.f32(float(rate));
    w.f64(takeProfit);
    w.f64(stopLoss);
    w.f64(commission);
    w.u8(0);
    w.u64(0);
    w.u8(uint8_t(type));
    return bytesOf(b);
}

// A radio button reacts to a click on its mark or text, not on the blank
// rest of its box.
void clickRadio(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}

// The trader's choice of an item of a drop-down box.
void choose(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
    emit box->textActivated(box->itemText(index));
}

void keep(const QImage& image, const QString& name)
{
    image.save(QDir(QCoreApplication::applicationDirPath()).filePath(name));
}

struct Shown
{
    QString kind;
    QString text;
};
} // namespace

class TestWizardFrame : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    std::unique_ptr<CLoggedSession> logged;
    std::unique_ptr<CMyWizardDlg> frame;
    QList<Shown> shown;
    double balance = 0;
    int64_t minimum = 0;
    int64_t step = 0;

    CIdsObject* session() const { return logged->session.get(); }
    const CInstrument* eurusd() const { return session()->Instruments()->getInstrumentForId(1); }

    int64_t freeAmount(const CInstrument* instrument) const
    {
        double reverse = 0;
        return session()->GetMaxFreeAmmountProf(instrument, Leverage::osBuy, reverse);
    }

    // The frame opened on EUR/USD.
    void open()
    {
        frame->SetPositionData(eurusd());
        frame->ShowDialog();
    }

    void goTo(int page)
    {
        while (frame->currentPage() < page)
            QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
    }

    // Waits for the frames of that type the dealer has received to number n.
    bool dealerGot(int type, int n)
    {
        return QTest::qWaitFor([&] { return logged->bodiesOf(type).size() >= n; }, 5000);
    }

    bool setDealType(int dealType)
    {
        logged->dealer->Send(RoleDealer, 185, MarketRanges(-1, dealType, -1, 0, 99));
        return QTest::qWaitFor([&] { return session()->marketRanges().dealType == dealType; }, 5000);
    }

private slots:
    void initTestCase()
    {
        env.setUp();
        qRegisterMetaType<CChangePosNlf>();
        logged = std::make_unique<CLoggedSession>();
        QVERIFY(logged->logIn());
        QVERIFY(eurusd());
        balance = session()->userInfo().balance;
        minimum = session()->userInfo().minimumAmount;
        step = session()->userInfo().amountStep;
    }
    void cleanupTestCase()
    {
        frame.reset();
        logged.reset();
    }
    void init()
    {
        shown.clear();
        dealing::setModalRunner([this](QDialog& d) {
            Shown s{QString::fromLatin1(d.metaObject()->className()), {}};
            if (auto* form = qobject_cast<CMyFormMessage*>(&d))
                s.text = form->text();
            else if (auto* page = qobject_cast<CMyConfirmDealPage*>(&d))
                s.text = page->titleLabel()->text();
            shown << s;
            return int(QDialog::Accepted);
        });
        session()->userInfo().balance = 25.0;
        session()->userInfo().minimumLimitDistance = 0.5;
        frame = std::make_unique<CMyWizardDlg>(0, session(), nullptr, nullptr);
    }
    void cleanup()
    {
        frame.reset();
        dealing::setModalRunner(nullptr);
        session()->userInfo().balance = balance;
        session()->userInfo().minimumAmount = minimum;
        session()->userInfo().amountStep = step;
        session()->SendFreeServer();
    }

    // The account must be able to trade at least its minimum amount.
    void opensOnlyForTheMinimum_data()
    {
        QTest::addColumn<int>("belowFree");
        QTest::addColumn<bool>("opens");
        QTest::newRow("minimum equal to the free amount") << 0 << true;
        QTest::newRow("minimum one unit above it") << 1 << false;
    }
    void opensOnlyForTheMinimum()
    {
        QFETCH(int, belowFree);
        QFETCH(bool, opens);
        frame->SetPositionData(eurusd());
        session()->userInfo().minimumAmount = freeAmount(eurusd()) + belowFree;
        frame->ShowDialog();
        QCOMPARE(frame->isVisible(), opens);
        QCOMPARE(frame->registryEntry().isBusy(), opens);
        if (opens) {
            QVERIFY(shown.isEmpty());
            return;
        }
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, QStringLiteral("CMyFormMessage"));
        QCOMPARE(shown[0].text,
                 QStringLiteral("Impossible to make a new trade! You must close one of the open "
                                "positions first or increase the size of the account."));
    }

    // Half the free amount, raised by its remainder by the step, at least
    // the minimum.
    void startingAmount_data()
    {
        QTest::addColumn<double>("balance");
        QTest::addColumn<qlonglong>("free");
        QTest::addColumn<qlonglong>("step");
        QTest::addColumn<qlonglong>("minimum");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("amount");
        // The amount box rounds the start down to its step.
        QTest::newRow("free 2500, step 1000, minimum 1000") << 25.0 << 2500LL << 1000LL << 1000LL << 1500 << 1000;
        QTest::newRow("free 1000, minimum 1500") << 10.0 << 1000LL << 1000LL << 1500LL << 1500 << 1000;
        QTest::newRow("no step from the server counts as 1000") << 25.0 << 2500LL << 0LL << 1000LL << 1500 << 1000;
        QTest::newRow("no step, free 3000") << 30.0 << 3000LL << 0LL << 1000LL << 2000 << 2000;
    }
    void startingAmount()
    {
        QFETCH(double, balance);
        QFETCH(qlonglong, free);
        QFETCH(qlonglong, step);
        QFETCH(qlonglong, minimum);
        QFETCH(int, start);
        QFETCH(int, amount);
        session()->userInfo().balance = balance;
        session()->userInfo().amountStep = step;
        session()->userInfo().minimumAmount = minimum;
        QCOMPARE(freeAmount(eurusd()), free);
        frame->SetPositionData(eurusd());
        QCOMPARE(frame->startAmount(), start);
        QCOMPARE(frame->params().amount, amount);
        QCOMPARE(frame->currentPage(), 0);
    }

    void captions_data()
    {
        QTest::addColumn<int>("dealType");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("caption");
        QTest::newRow("first page") << 0 << 0 << 0 << "STEP 1 of 5 : Select currency pair";
        QTest::newRow("third page") << 0 << 2 << 0 << "STEP 3 of 5 : Set Take-profit";
        QTest::newRow("last page") << 0 << 4 << 0 << "STEP 5 of 5 : Placing trade";
        QTest::newRow("instant execution, second page") << 1 << 1 << 0 << "STEP 2 of 5 : Placing trade";
        QTest::newRow("game mode") << 0 << 0 << 1 << "GAME MODE! STEP 1 of 5 : Select currency pair";
    }
    void captions()
    {
        QFETCH(int, dealType);
        QFETCH(int, page);
        QFETCH(int, mode);
        QFETCH(QString, caption);
        QVERIFY(setDealType(dealType));
        logged->host->mode = mode;
        open();
        goTo(page);
        logged->host->mode = 0;
        QVERIFY(setDealType(0));
        QCOMPARE(frame->currentPage(), page);
        QCOMPARE(frame->windowTitle(), caption);
    }

    // Back shows from the second page on; it goes back one page and on the
    // first page there is none.
    void walksThroughThePages()
    {
        open();
        QCOMPARE(frame->currentPage(), 0);
        QVERIFY(!frame->GetBack()->isVisible());
        QCOMPARE(frame->GetNext()->text(), QStringLiteral("Continue>"));
        QCOMPARE(frame->GetBack()->text(), QStringLiteral("< Back"));
        goTo(3);
        QVERIFY(frame->GetBack()->isVisible());
        QTest::mouseClick(frame->GetBack(), Qt::LeftButton);
        QCOMPARE(frame->currentPage(), 2);
        goTo(4);
        QCOMPARE(frame->stepFive()->dealState(), 0);
        QVERIFY(frame->GetNext()->isEnabled());
        QTest::mouseClick(frame->GetBack(), Qt::LeftButton);
        QCOMPARE(frame->currentPage(), 3);
    }

    // The pages hand what the trader chose to the last page's request.
    void choicesReachThePriceRequest()
    {
        session()->userInfo().balance = 5000.0;
        open();
        choose(frame->stepOne()->directionBox(), 1);
        QCOMPARE(int(frame->params().operation), int(WizardParams::Sell));
        goTo(1);
        CQspinbox* box = frame->stepTwo()->amountBox();
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("100000"));
        QTest::keyClick(box, Qt::Key_Enter);
        QCOMPARE(frame->params().amount, 100000);
        goTo(2);
        // Take-profit at 80.00, over the minimum of 50.00.
        auto* three = frame->stepThree();
        clickRadio(three->onButton());
        QCOMPARE(frame->getMinLimits(0), 50.0f);
        three->editor()->limitEdit()->setText(QStringLiteral("80.00"));
        goTo(3);
        clickRadio(frame->stepFour()->offButton());
        goTo(4);
        const int before = logged->bodiesOf(146).size();
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QVERIFY(dealerGot(146, before + 1));
        std::vector<unsigned char> b;
        dealproto::ByteWriter w(b);
        w.u8(1);
        w.f32(float(-100000 / 1000000.0) * 100.0f);
        w.f64(80.0);
        w.f64(0.0);
        QCOMPARE(logged->bodiesOf(146).at(before), bytesOf(b));
        QCOMPARE(frame->stepFive()->dealState(), 1);
    }

    // Next on the last page asks for a price, the offer shows on Next, a
    // second press deals at it, and the change of that deal ends the wizard.
    void ownDealEndsTheWizard()
    {
        open();
        const int64_t amount = frame->params().amount;
        goTo(4);
        const int prices = logged->bodiesOf(146).size();
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QVERIFY(dealerGot(146, prices + 1));
        // The limits as pages three and four reset them: twice and 0.8 times the balance.
        const double takeProfit = double(frame->params().takeProfit.value) / 100.0;
        const double stopLoss = double(frame->params().stopLoss.value) / 100.0;
        QCOMPARE(takeProfit, 50.0);
        QCOMPARE(stopLoss, 20.0);
        QCOMPARE(logged->bodiesOf(146).at(prices), priceRequest(1, amount, takeProfit, stopLoss));
        QCOMPARE(frame->stepFive()->dealState(), 1);
        QVERIFY(!frame->GetNext()->isEnabled());

        logged->dealer->Send(RoleDealer, 151, priceOffer(1, 13456));
        QTRY_COMPARE(frame->stepFive()->dealState(), 2);
        QVERIFY(frame->GetNext()->isEnabled());
        CTevoFrame* action = frame->stepFive()->actionButton();
        QCOMPARE(action->text(), QStringLiteral("1.3456"));
        QCOMPARE(action->textAgree, QStringLiteral("BUY at"));
        QVERIFY(action->flashing());
        QCOMPARE(frame->GetNext()->text(), QStringLiteral("Confirm"));

        const int deals = logged->bodiesOf(174).size();
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QVERIFY(dealerGot(174, deals + 1));
        QCOMPARE(logged->bodiesOf(174).at(deals), dealAt(174, 1, amount, 13456, 0.5, takeProfit, stopLoss));
        QCOMPARE(frame->stepFive()->dealState(), 3);

        // Escape and the close button wait for the server.
        QApplication::setActiveWindow(frame.get());
        QTest::keyClick(frame.get(), Qt::Key_Escape);
        frame->close();
        QVERIFY(frame->isVisible());

        const int refreshes = logged->bodiesOf(33).size();
        QSignalSpy changed(session(), SIGNAL(PositionChange(CChangePosNlf)));
        logged->dealer->Send(RoleDealer, 178, positionChange(1, amount, 1.3456, 174));
        QVERIFY(changed.wait(5000));
        QVERIFY(!frame->isVisible());
        QVERIFY(!frame->registryEntry().isBusy());
        QCOMPARE(frame->stepFive()->dealState(), 0);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, QStringLiteral("CMyConfirmDealPage"));
        QVERIFY(dealerGot(33, refreshes + 1));
    }

    // A hide event while the wizard is still on screen keeps its price
    // request and its ears: the offer arrives, the deal goes out, and the
    // confirmation page runs in its own loop.
    void hideEventWhileShownKeepsTheDeal()
    {
        open();
        goTo(4);
        const int prices = logged->bodiesOf(146).size();
        const int cancels = logged->bodiesOf(18).size();
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QVERIFY(dealerGot(146, prices + 1));
        QHideEvent hide;
        QCoreApplication::sendEvent(frame.get(), &hide);
        QVERIFY(frame->isVisible());
        QVERIFY(frame->registryEntry().isBusy());
        logged->dealer->Send(RoleDealer, 151, priceOffer(1, 13456));
        QTRY_COMPARE(frame->stepFive()->dealState(), 2);
        const int deals = logged->bodiesOf(174).size();
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QVERIFY(dealerGot(174, deals + 1));
        CNestedModalRunner runner;
        logged->dealer->Send(RoleDealer, 178, positionChange(1, frame->params().amount, 1.3456, 174));
        QTRY_COMPARE(runner.shown, QStringList{QStringLiteral("CMyConfirmDealPage")});
        QTRY_VERIFY(!frame->isVisible());
        QCOMPARE(logged->bodiesOf(18).size(), cancels);
    }

    // Only a change of the last page's running deal closes the wizard.
    void otherChangesLeaveItOpen_data()
    {
        QTest::addColumn<bool>("dealRunning");
        QTest::addColumn<int>("instrument");
        QTest::newRow("another position's change during the deal") << true << 0;
        QTest::newRow("the pair's change while no deal runs") << false << 1;
    }
    void otherChangesLeaveItOpen()
    {
        QFETCH(bool, dealRunning);
        QFETCH(int, instrument);
        open();
        goTo(4);
        if (dealRunning) {
            const int prices = logged->bodiesOf(146).size();
            QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
            QVERIFY(dealerGot(146, prices + 1));
        }
        const int state = frame->stepFive()->dealState();
        QSignalSpy changed(session(), SIGNAL(PositionChange(CChangePosNlf)));
        logged->dealer->Send(RoleDealer, 178, positionChange(instrument, 100000, 1.2, 174));
        QVERIFY(changed.wait(5000));
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->currentPage(), 4);
        QCOMPARE(frame->stepFive()->dealState(), state);
        QVERIFY(shown.isEmpty());
    }

    // Back on the last page during a deal cancels it and stays; Escape then
    // closes the wizard.
    void backDuringTheDealCancelsIt()
    {
        open();
        goTo(4);
        const int prices = logged->bodiesOf(146).size();
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QVERIFY(dealerGot(146, prices + 1));
        const int cancels = logged->bodiesOf(18).size();
        QTest::mouseClick(frame->GetBack(), Qt::LeftButton);
        QVERIFY(dealerGot(18, cancels + 1));
        QCOMPARE(frame->currentPage(), 4);
        QCOMPARE(frame->stepFive()->dealState(), 0);
        QVERIFY(frame->GetNext()->isEnabled());

        QApplication::setActiveWindow(frame.get());
        QTest::keyClick(frame.get(), Qt::Key_Escape);
        QVERIFY(!frame->isVisible());
        QVERIFY(!frame->registryEntry().isBusy());
        QCOMPARE(logged->bodiesOf(18).size(), cancels + 1);
    }

    // A stopped session ends the wizard with one cancel request; the last
    // page does not keep holding the server.
    void sessionStopDuringTheDeal()
    {
        open();
        goTo(4);
        const int prices = logged->bodiesOf(146).size();
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QVERIFY(dealerGot(146, prices + 1));
        const int cancels = logged->bodiesOf(18).size();
        QSignalSpy free(session(), SIGNAL(FreeServerForOperation()));
        emit session()->StopSession(0);
        QVERIFY(!frame->isVisible());
        QVERIFY(!frame->registryEntry().isBusy());
        QCOMPARE(frame->stepFive()->dealState(), 0);
        QCOMPARE(free.count(), 1);
        // A marker request after it shows that one cancel went out.
        session()->QuarneRequestNlf(99, 0, 0, 0);
        QVERIFY(dealerGot(146, prices + 2));
        QCOMPARE(logged->bodiesOf(18).size(), cancels + 1);
    }

    // A refused price request comes as a form and the page is idle again.
    void refusalReturnsToIdle()
    {
        open();
        goTo(4);
        const int prices = logged->bodiesOf(146).size();
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QVERIFY(dealerGot(146, prices + 1));
        QSignalSpy rejected(session(), SIGNAL(ServerReject(int, QString, int)));
        logged->dealer->Send(RoleDealer, 160, Reject(146, 12, QStringLiteral("No <i>prices</i>")));
        QVERIFY(rejected.wait(5000));
        QCOMPARE(frame->stepFive()->dealState(), 0);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("No <i>prices</i>"));
        QVERIFY(frame->isVisible());
    }

    // The least take-profit or stop-loss is the amount over 1000 times the
    // limit factor, with no floor.
    void minimumLimitsHaveNoFloor()
    {
        frame->SetPositionData(eurusd());
        frame->stepTwo()->ChangeData(500, false, false);
        QCOMPARE(frame->params().amount, 500);
        QCOMPARE(frame->getMinLimits(0), 0.25f);
        QCOMPARE(frame->getMinLimits(1), 0.25f);
    }

    // The limit editors ask the frame: a take-profit below the least amount
    // turns its hint red.
    void limitEditorsAskTheFrame()
    {
        session()->userInfo().balance = 5000.0;
        open();
        goTo(2);
        auto* three = frame->stepThree();
        clickRadio(three->onButton());
        const float least = frame->getMinLimits(0);
        QVERIFY(least > 1);
        three->editor()->limitEdit()->setText(QStringLiteral("1.00"));
        QVERIFY(!frame->TestEnabledTP(false));
        QCOMPARE(three->message()->textColor, QColor(170, 0, 0));
        QVERIFY(!frame->GetNext()->isEnabled());
        // A reset accepts any amount and puts twice the balance in the editor.
        QVERIFY(frame->TestEnabledTP(true));
        QCOMPARE(TextToDouble(three->editor()->limitEdit()->text()), 10000.0);
        QCOMPARE(three->message()->textColor, QColor(Qt::black));
    }

    // The note that names a refused key at the wizard's trade size and
    // limit fields hides neither Next, Back, the page's choices, nor what
    // the page says under a limit.
    void notesLeaveThePageFree_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("trade size") << 1;
        QTest::newRow("take-profit") << 2;
        QTest::newRow("stop-loss") << 3;
    }
    void notesLeaveThePageFree()
    {
        QFETCH(int, page);
        session()->userInfo().balance = 5000.0;
        open();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        goTo(page);
        QWidget* field = nullptr;
        QList<QWidget*> kept;
        if (page == 1) {
            field = frame->stepTwo()->amountBox();
        } else {
            gui::WizardLimitStep* step = page == 2 ? static_cast<gui::WizardLimitStep*>(frame->stepThree())
                                                   : static_cast<gui::WizardLimitStep*>(frame->stepFour());
            clickRadio(step->onButton());
            field = step->editor()->limitEdit();
            kept << step->message();
        }
        field->setFocus();
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, QStringLiteral("x"));
        QTRY_VERIFY(fxtest::shownNote());
        for (QWidget* widget : frame->findChildren<QWidget*>())
            if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QComboBox*>(widget))
                kept << widget;
        const QString hidden = fxtest::hiddenByTheNote(kept);
        // Within the dialog, its lines wrapped to its width: over no other
        // window, where a click on it reaches no other window.
        const QString outside = fxtest::noteOutside(frame.get());
        fxtest::closeNote();
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
        QVERIFY2(outside.isEmpty(), qPrintable(outside));
    }

    void picture()
    {
        open();
        QCOMPARE(frame->size(), QSize(535, 350));
        const QImage first = frame->grab().toImage();
        keep(first, QStringLiteral("wizardframe.png"));
        // The background picture's band under the pages, the Next button in
        // its place, and no Back on the first page.
        QVERIFY(first.pixelColor(10, 340) != QColor(Qt::white));
        QCOMPARE(first.pixelColor(10, 200), QColor(Qt::white));
        QVERIFY(first.pixelColor(frame->GetNext()->geometry().center()) != first.pixelColor(10, 340));
        QCOMPARE(first.pixelColor(400, 329), first.pixelColor(10, 329));

        goTo(4);
        const QImage last = frame->grab().toImage();
        keep(last, QStringLiteral("wizardframe_last.png"));
        QVERIFY(last.pixelColor(400, 329) != first.pixelColor(400, 329) ||
                last.copy(345, 314, 75, 30) != first.copy(345, 314, 75, 30));
    }

};

QTEST_MAIN(TestWizardFrame)
#include "tst_wizardframe.moc"
