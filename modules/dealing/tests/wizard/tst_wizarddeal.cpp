// The deals the order wizard's last page sends, against a session logged in
// to the scripted dealer, packets checked at the dealer and every modal form
// and page run in its own nested event loop: one request per press however
// often the trader clicks, never a price of another pair, never an idle page
// while a confirmation runs, the answers that end a deal and those that do
// not, and the page's ears while it is shown.
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/connection/connectsession.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/instantclient.h"
#include "modules/dealing/deal/offerclock.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/common/markupnames.h"
#include "modules/dealing/tests/common/userclick.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/common/typedlimits.h"
#include "modules/dealing/tests/common/typedmoney.h"
#include "modules/dealing/wizard/wizardwidgets.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"
#include "modules/dealing/window/widgetidsstandart.h"
#include "modules/dealing/deal/limitwidget.h"
#include "modules/dealing/deal/qspinbox.h"
#include "modules/dealing/wizard/labelaction.h"
#include "modules/dealing/wizard/wizardlimitstep.h"
#include "modules/dealing/wizard/wizardstepone.h"
#include "modules/dealing/wizard/wizardsteptwo.h"
#include "modules/dealing/wizard/wizardstepfiveqr.h"
#include "modules/dealing/wizard/wizardstepfiveinstant.h"

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace dealingtest;

namespace {
constexpr int Eur = 1;

template <class T> T at(const QByteArray& body, int offset)
{
    T value;
    std::memcpy(&value, body.constData() + offset, sizeof(T));
    return value;
}

void keep(const QImage& image, const QString& name)
{
    image.save(QDir(QCoreApplication::applicationDirPath()).filePath(name));
}

// Counts the events of one type posted to an object.
class EventCounter : public QObject
{
public:
    explicit EventCounter(int type) : m_type(type) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (int(event->type()) == m_type) {
            auto* error = static_cast<events::ErrorEvent*>(event);
            texts << error->text;
            kinds << error->packetType;
        }
        return false;
    }
    QStringList texts;
    QList<int> kinds;

private:
    int m_type;
};
} // namespace

class TestWizardDeal : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    std::unique_ptr<CLoggedSession> logged;
    std::unique_ptr<CWidgetIdsStandart> owner;
    std::unique_ptr<ExInstantClient> client;
    std::unique_ptr<CMyWizardDlg> frame;
    std::unique_ptr<CNestedModalRunner> runner;
    QList<CMyFormMessage*> forms;
    QStringList formTexts;
    QList<int> formCodes;
    QList<int> sounds;

    CIdsObject* session() const { return logged->session.get(); }
    CInstrument* eurusd() const { return session()->Instruments()->getInstrumentForId(Eur); }
    gui::WizardStepFive* five() const { return frame->stepFive(); }
    gui::WizardStepFiveQR* qr() const { return static_cast<gui::WizardStepFiveQR*>(frame->stepFive()); }

    bool dealerGot(int type, int n)
    {
        return QTest::qWaitFor([&] { return logged->bodiesOf(type).size() >= n; }, 5000);
    }

    // Every frame the session sent before this point has reached the dealer.
    bool settled()
    {
        const int before = logged->dealer->Frames().size();
        session()->QuarneRequestNlf(99, 0, 0, 0);
        return QTest::qWaitFor(
            [&] {
                const QList<Frame>& all = logged->dealer->Frames();
                for (int i = before; i < all.size(); ++i)
                    if (all[i].type == 146 && !all[i].body.isEmpty() && uchar(all[i].body[0]) == 99)
                        return true;
                return false;
            },
            5000);
    }

    int realRequests(int type) const
    {
        int n = 0;
        for (const QByteArray& body : logged->bodiesOf(type))
            n += !(type == 146 && !body.isEmpty() && uchar(body[0]) == 99);
        return n;
    }

    void start(int mode)
    {
        dealing::setSoundPlayer([this](int element, const QString&) { sounds << element; });
        logged = std::make_unique<CLoggedSession>();
        owner = std::make_unique<CWidgetIdsStandart>();
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        QVERIFY(logged->logIn());
        if (mode == 1) {
            logged->dealer->Send(RoleDealer, 185, MarketRanges(-1, 1, 5, 0, 99));
            QTRY_COMPARE(int(session()->marketRanges().dealType), 1);
        }
        session()->userInfo().balance = 5000.0;
        session()->userInfo().minimumLimitDistance = 0.5;
        session()->userInfo().commission = 0.3;
        QCOMPARE(client->GetState(), ExInstantClient::WS_FREE);
        fxtrCandle quote{};
        quote.time = 1700000000;
        quote.close = 1.345f;
        eurusd()->lastValue().SetQuote(quote);
        frame = std::make_unique<CMyWizardDlg>(mode, session(), mode == 1 ? client.get() : nullptr, nullptr);
        runner = std::make_unique<CNestedModalRunner>();
    }

    // The wizard on EUR/USD up to its last page; 10,000 with the take-profit
    // at 150.00 and the stop-loss by the whole balance.
    void openOnTheLastPage(bool sell = false)
    {
        frame->SetPositionData(eurusd());
        frame->ShowDialog();
        QVERIFY(frame->isVisible());
        if (sell) {
            QComboBox* direction = frame->stepOne()->directionBox();
            direction->setCurrentIndex(1);
            emit direction->activated(1);
        }
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        frame->stepTwo()->amountBox()->clearTyping();
        frame->stepTwo()->amountBox()->setData(10000);
        frame->stepTwo()->ChangeData(10000, true, true);
        frame->stepTwo()->ShowRiskAll();
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        frame->stepThree()->editor()->limitEdit()->setText(QStringLiteral("150.00"));
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QTest::mouseClick(frame->stepFour()->offButton(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(8, frame->stepFour()->offButton()->height() / 2));
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QCOMPARE(frame->currentPage(), int(CMyWizardDlg::LastPage));
        QCOMPARE(frame->params().amount, 10000);
        QCOMPARE(int(frame->params().takeProfit.set), 1);
        const int64_t takeProfit = frame->params().takeProfit.value;
        QCOMPARE(takeProfit, int64_t(15000));
        QCOMPARE(int(frame->params().stopLoss.set), 0);
    }

    void doubleClick(QAbstractButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Request Price, and the offer of 1.3456 for EUR/USD.
    void offered()
    {
        const int before = realRequests(146);
        QTest::mouseClick(five()->actionButton(), Qt::LeftButton);
        QVERIFY(dealerGot(146, before + 1));
        logged->dealer->Send(RoleDealer, 151, PriceOffer(Eur, 13456));
        QTRY_COMPARE(five()->dealState(), 2);
    }

    void confirmed()
    {
        offered();
        const int deals = logged->bodiesOf(174).size();
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QVERIFY(dealerGot(174, deals + 1));
        QCOMPARE(five()->dealState(), 3);
    }

private slots:
    void initTestCase()
    {
        env.setUp();
        qRegisterMetaType<CChangePosNlf>();
    }
    void init()
    {
        dealingTimings() = DealingTimings();
        dealingTimings().cancelWaitMs = 300;
    }
    void cleanup()
    {
        frame.reset();
        runner.reset();
        client.reset();
        owner.reset();
        logged.reset();
        dealing::setSoundPlayer(nullptr);
        dealingTimings() = DealingTimings();
        sounds.clear();
    }

    // A keyboard trader sees that the last page's price button has the
    // focus (the first Tab gives it, and Enter or Space would then deal):
    // in its own look (instant execution) a dotted frame inside its edge,
    // gone when it leaves. The request-quote page's button keeps the
    // style's look, focus frame included.
    void priceButtonShowsItsFocus()
    {
        const int mode = 1;
        start(mode);
        openOnTheLastPage();
        CTevoFrame* price = frame->stepFive()->actionButton();
        QVERIFY(price->isVisible());
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        QVERIFY(!price->hasFocus());
        const QImage without = price->grab().toImage();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frame.get(), Qt::Key_Tab);
        QTRY_VERIFY(price->hasFocus());
        const QImage with = price->grab().toImage();
        keep(with, mode == 1 ? QStringLiteral("wizard_price_focus_instant.png") : QStringLiteral("wizard_price_focus.png"));
        // Along the frame's top and left side, clear of the texts: dark dots
        // that the button without the focus does not have.
        auto marked = [&without](const QImage& image) {
            int dots = 0;
            auto dot = [&](int x, int y) {
                return qGray(image.pixel(x, y)) < 110 && qGray(without.pixel(x, y)) - qGray(image.pixel(x, y)) > 60;
            };
            for (int x = 3; x < image.width() - 4; ++x)
                dots += dot(x, 3);
            for (int y = 3; y < image.height() - 4; ++y)
                dots += dot(3, y);
            return dots;
        };
        QCOMPARE(with.size(), without.size());
        const int perimeter = (with.width() - 7) + (with.height() - 7);
        QVERIFY2(marked(with) >= perimeter / 4, qPrintable(QString::number(marked(with))));
        frame->GetBack()->setFocus();
        QTRY_VERIFY(!price->hasFocus());
        QVERIFY(marked(price->grab().toImage()) < perimeter / 8);
    }

    // The stop-loss typed anew over all the field held: what the first
    // typing did not take is past. Next goes on without a word and the
    // request carries the new amount; only the new typing's refusals are
    // told.
    void retypedStopLoss_data()
    {
        addRetypedColumns();
        QTest::newRow("other convention's decimals, retyped clean") << "5.000,00" << "12.5" << false << 12.5 << "";
        QTest::newRow("exponent, retyped from the same digit") << "15e3" << "150" << false << 150.0 << "";
        QTest::newRow("exponent, pasted over") << "15e3" << "1500" << true << 1500.0 << "";
        QTest::newRow("decimals, retyped with an exponent") << "5.000,00" << "7e2" << false << -1.0 << "e2";
    }
    void retypedStopLoss()
    {
        QFETCH(QString, first);
        QFETCH(QString, retyped);
        QFETCH(bool, pasted);
        QFETCH(double, sent);
        QFETCH(QString, notTaken);
        start(0);
        session()->userInfo().minimumLimitDistance = 0.1;
        frame->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        frame->SetPositionData(eurusd());
        frame->ShowDialog();
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        frame->stepTwo()->amountBox()->clearTyping();
        frame->stepTwo()->amountBox()->setData(10000);
        frame->stepTwo()->ChangeData(10000, true, true);
        frame->stepTwo()->ShowRiskAll();
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QTest::mouseClick(frame->stepThree()->offButton(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(8, frame->stepThree()->offButton()->height() / 2));
        QVERIFY(frame->stepThree()->offButton()->isChecked());
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        gui::WizardLimitStep* step = frame->stepFour();
        const int page = frame->currentPage();
        QVERIFY(step->isVisible());
        QStringList told;
        watchFieldNotices(*runner, told);
        retypeOver(step->editor()->limitEdit(), first, retyped, pasted);
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        if (sent < 0) {
            QCOMPARE(frame->currentPage(), page);
            QCOMPARE(told.size(), 2);
            QVERIFY2(namesOnlyTheRetyping(told[1], first, notTaken), qPrintable(told[1]));
            QCOMPARE(runner->timedOut, 0);
            return;
        }
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
        QCOMPARE(frame->currentPage(), int(CMyWizardDlg::LastPage));
        const int before = realRequests(146);
        QTest::mouseClick(five()->actionButton(), Qt::LeftButton);
        QVERIFY(settled());
        QCOMPARE(realRequests(146), before + 1);
        const QByteArray body = logged->bodiesOf(146).at(logged->bodiesOf(146).size() - 2);
        QCOMPARE(at<double>(body, 13), sent);
    }

    // A take-profit or stop-loss typed key by key on the wizard's limit
    // pages: the price request carries the amount typed, or the page is not
    // left and the trader is told what is wrong with the field, in a notice
    // naming it or in the page's own message. Text that cannot be read is
    // never taken as 0.
    void typedLimitIsSentOrTold_data()
    {
        addTypedLimitColumns();
        addTypedLimitRows(QStringLiteral("take-profit"));
        addTypedLimitRows(QStringLiteral("stop-loss"));
    }
    void typedLimitIsSentOrTold()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(double, meant);
        QFETCH(double, then);
        QFETCH(double, changed);
        QFETCH(bool, pasted);
        QFETCH(QString, notTaken);
        const bool stopLoss = QByteArray(QTest::currentDataTag()).startsWith("stop-loss");
        start(0);
        // The least limit of 10,000: 1.00.
        session()->userInfo().minimumLimitDistance = 0.1;
        frame->setLocale(locale);
        frame->SetPositionData(eurusd());
        frame->ShowDialog();
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        frame->stepTwo()->amountBox()->clearTyping();
        frame->stepTwo()->amountBox()->setData(10000);
        frame->stepTwo()->ChangeData(10000, true, true);
        frame->stepTwo()->ShowRiskAll();
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        const auto off = [](gui::WizardLimitStep* step) {
            QTest::mouseClick(step->offButton(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(8, step->offButton()->height() / 2));
            QVERIFY(step->offButton()->isChecked());
        };
        if (stopLoss) {
            off(frame->stepThree());
            QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        }
        gui::WizardLimitStep* step = stopLoss ? static_cast<gui::WizardLimitStep*>(frame->stepFour())
                                              : static_cast<gui::WizardLimitStep*>(frame->stepThree());
        const int page = frame->currentPage();
        QVERIFY(step->isVisible());
        QStringList told;
        const auto watch = [&] { watchFieldNotices(*runner, told); };
        watch();
        enterLimit(step->editor()->limitEdit(), typed, pasted);
        const QString shown = step->editor()->limitEdit()->text();
        const QString field = stopLoss ? QStringLiteral("Stop-loss") : QStringLiteral("Take-profit");
        // On to the last page and Request Price: the request's limits.
        const auto request = [&]() -> QPair<double, double> {
            if (!stopLoss) {
                off(frame->stepFour());
                QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
            }
            if (frame->currentPage() != int(CMyWizardDlg::LastPage))
                return qMakePair(-100.0, -100.0);
            const int before = realRequests(146);
            QTest::mouseClick(five()->actionButton(), Qt::LeftButton);
            if (!settled() || realRequests(146) != before + 1)
                return qMakePair(-200.0, -200.0);
            const QByteArray body = logged->bodiesOf(146).at(logged->bodiesOf(146).size() - 2);
            return qMakePair(at<double>(body, 5), at<double>(body, 13));
        };
        const auto sent = [&](double amount) { return stopLoss ? qMakePair(0.0, amount) : qMakePair(amount, 0.0); };
        // Not left: a notice naming the field, or Next refused under a
        // message that says what is wrong.
        const auto toldWhy = [&](int notices) {
            QCOMPARE(frame->currentPage(), page);
            QCOMPARE(runner->timedOut, 0);
            if (runner->shown.size() > notices) {
                QCOMPARE(runner->shown.size(), notices + 1);
                QCOMPARE(told.size(), 2);
                QCOMPARE(told[0], field);
                QVERIFY2(told[1].startsWith(field + QLatin1Char(':')), qPrintable(told[1]));
                if (notices == 0)
                    QVERIFY2(namesNotTaken(told[1], notTaken), qPrintable(told[1]));
                if (!shown.isEmpty())
                    QVERIFY2(told[1].contains(QLatin1Char('"') + shown + QLatin1Char('"')), qPrintable(told[1]));
                return;
            }
            QVERIFY(!frame->GetNext()->isEnabled());
            QVERIFY(step->message()->isVisible());
            QCOMPARE(step->message()->textColor, QColor(170, 0, 0));
            const QString why = step->message()->messageText;
            double amount = 0;
            if (step->editor()->readValue(&amount))
                QVERIFY2(why.startsWith(stopLoss ? QStringLiteral("Loss can be set from $1.00")
                                                 : QStringLiteral("Profit can be set from $1.00")),
                         qPrintable(why));
            else if (shown.isEmpty())
                QCOMPARE(why, QStringLiteral("Type an amount."));
            else
                QVERIFY2(why.startsWith(QLatin1Char('"') + shown + QStringLiteral("\" cannot be read.")),
                         qPrintable(why));
        };
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        if (meant >= 0) {
            QCOMPARE(runner->shown, QStringList());
            QCOMPARE(frame->currentPage(), page + 1);
            QCOMPARE(shown, asShown(typed, locale));
            QCOMPARE(request(), sent(meant));
            return;
        }
        toldWhy(0);
        if (QTest::currentTestFailed())
            return;
        // The presses after it: told while the field reads what the notice
        // named; once the trader has changed the text, what it reads goes.
        const bool noticed = runner->shown.size() > 0;
        for (const LaterPress& press : laterPresses(then, changed)) {
            if (press.changeFirst)
                changeText(step->editor()->limitEdit());
            const int notices = runner->shown.size();
            told.clear();
            watch();
            QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
            if (press.sends >= 0) {
                QVERIFY2(runner->shown.size() == notices, press.name);
                QCOMPARE(frame->currentPage(), page + 1);
                QCOMPARE(request(), sent(press.sends));
                return;
            }
            toldWhy(notices);
            if (QTest::currentTestFailed())
                return;
            if (noticed && !notTaken.isEmpty() && !press.changeFirst)
                QVERIFY2(told.size() == 2 && told[1].endsWith(changeTheAmount()), qPrintable(told.join('|')));
        }
    }

    // The commission line under an offer names the instrument: a name that
    // looks like markup is shown as it stands.
    void commissionLineShowsTheNameAsItStands()
    {
        start(0);
        openOnTheLastPage();
        doubleClick(five()->actionButton());
        QVERIFY(dealerGot(146, 1));
        GiveMarkupName(eurusd());
        logged->dealer->Send(RoleDealer, 151, PriceOffer(Eur, 13456, 5, 0.5, 0));
        QTRY_COMPARE(five()->dealState(), 2);
        QCOMPARE(five()->commissionLabel()->text(), QStringLiteral("Commission of $0.60 per 1000 <b>EUR"));
        QVERIFY(ShownAsItStands(five()->commissionLabel()));
    }

    // Request quote from the price request to the closed wizard: the
    // packets as the dealer reads them, the offer on the flashing button,
    // and the confirmation page in its own loop.
    void requestQuoteDeal()
    {
        start(0);
        openOnTheLastPage();
        QCOMPARE(five()->titleLabel()->text(), QStringLiteral("I want to BUY 10000 EUR vs. USD"));
        QCOMPARE(five()->actionButton()->text(), QStringLiteral("Request Price"));
        doubleClick(five()->actionButton());
        QVERIFY(dealerGot(146, 1));
        const QByteArray request = logged->bodiesOf(146).at(0);
        QCOMPARE(request.size(), 21);
        QCOMPARE(int(uchar(request[0])), Eur);
        QCOMPARE(at<float>(request, 1), 1.0f);
        QCOMPARE(at<double>(request, 5), 150.0);
        QCOMPARE(at<double>(request, 13), 0.0);
        QCOMPARE(five()->dealState(), 1);
        QVERIFY(qr()->waitingLabel()->isVisible());

        sounds.clear();
        logged->dealer->Send(RoleDealer, 151, PriceOffer(Eur, 13456, 5, 0.5, 0));
        QTRY_COMPARE(five()->dealState(), 2);
        CTevoFrame* action = five()->actionButton();
        QCOMPARE(action->text(), QStringLiteral("1.3456"));
        QCOMPARE(action->textAgree, QStringLiteral("BUY at"));
        QVERIFY(action->flashing());
        QCOMPARE(frame->GetNext()->text(), QStringLiteral("Confirm"));
        QCOMPARE(sounds, QList<int>{4});
        QCOMPARE(five()->commissionLabel()->text(), QStringLiteral("Commission of $0.60 per 1000 EUR"));
        QVERIFY(qr()->offerTimerActive());
        keep(frame->grab().toImage(), QStringLiteral("wizard_offer.png"));

        // Confirm twice: one deal.
        doubleClick(frame->GetNext());
        QVERIFY(dealerGot(174, 1));
        QVERIFY(settled());
        QCOMPARE(logged->bodiesOf(174).size(), 1);
        const QByteArray deal = logged->bodiesOf(174).at(0);
        QCOMPARE(deal.size(), 43);
        QCOMPARE(int(uchar(deal[0])), Eur);
        QCOMPARE(at<float>(deal, 1), 1.0f);
        QCOMPARE(at<float>(deal, 5), 13456.0f);
        QCOMPARE(at<double>(deal, 9), 150.0);
        QCOMPARE(at<double>(deal, 17), 0.0);
        QCOMPARE(at<double>(deal, 25), 0.5);
        QCOMPARE(int(uchar(deal[33])), 0);
        QCOMPARE(five()->dealState(), 3);
        QVERIFY(!qr()->offerTimerActive());

        QStringList chartPages;
        logged->host->answer = [&chartPages](int message, FX_WPARAM wparam) {
            if (message == MWI_SET_ACTIVE_PAGE_FOR_NAME_CONTENT && wparam)
                chartPages << QString::fromUtf16(reinterpret_cast<const char16_t*>(wparam));
            return 0;
        };
        QSignalSpy accepted(frame.get(), &QDialog::accepted);
        const int refreshes = logged->bodiesOf(33).size();
        logged->dealer->Send(RoleDealer, 178, ChangeBody(178, Eur, 10000, 1.3456, 174));
        QVERIFY(accepted.wait(5000));
        logged->host->answer = nullptr;
        QCOMPARE(runner->shown, QStringList{QStringLiteral("CMyConfirmDealPage")});
        QCOMPARE(runner->timedOut, 0);
        QCOMPARE(chartPages, QStringList{QStringLiteral("EUR/USD")});
        QVERIFY(dealerGot(33, refreshes + 1));
        QVERIFY(!frame->isVisible());
        QCOMPARE(five()->dealState(), 0);
        QVERIFY(!frame->registryEntry().isBusy());
    }

    // An offer while the confirmation runs cannot idle the page: no second
    // deal, and the wizard still refuses to close.
    void offerDuringTheConfirmationIsIgnored()
    {
        start(0);
        openOnTheLastPage();
        confirmed();
        logged->dealer->Send(RoleDealer, 151, PriceOffer(Eur, 13470));
        QVERIFY(settled());
        QCoreApplication::processEvents();
        QCOMPARE(five()->dealState(), 3);
        doubleClick(frame->GetNext());
        doubleClick(five()->actionButton());
        frame->close();
        QVERIFY(frame->isVisible());
        QVERIFY(settled());
        QCOMPARE(logged->bodiesOf(174).size(), 1);
        QCOMPARE(realRequests(146), 1);
    }

    // The offer counts its seconds from its receipt, a margin short of the
    // dealer's count from its send, and shows the time left. Confirmed in
    // time the deal goes out once and its page runs in its own loop; once
    // the time is up (by the clock's tick or at a late press) the offer is
    // withdrawn, the dealer told to drop it, the trader told it expired, and
    // no deal goes out.
    void offerTime_data()
    {
        QTest::addColumn<int>("marginMs");
        QTest::addColumn<int>("tickMs");
        QTest::addColumn<bool>("waitForTheEnd");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("byPrice");
        QTest::newRow("confirmed within the time") << 1000 << 20 << false << true << false;
        QTest::newRow("price clicked within the time") << 1000 << 20 << false << true << true;
        // 200 ms of the 5 s on screen.
        QTest::newRow("run out by the clock") << 4800 << 20 << true << false << false;
        // A late press that meets no tick first.
        QTest::newRow("confirmed after the time") << 4800 << 600000 << true << false << false;
    }
    void offerTime()
    {
        QFETCH(int, marginMs);
        QFETCH(int, tickMs);
        QFETCH(bool, waitForTheEnd);
        QFETCH(bool, sent);
        QFETCH(bool, byPrice);
        dealingTimings().offerMarginMs = marginMs;
        dealingTimings().offerTickMs = tickMs;
        start(0);
        openOnTheLastPage();
        offered();
        QVERIFY(qr()->waitingLabel()->isVisible());
        const QString left = qr()->waitingLabel()->text();
        QVERIFY2(QRegularExpression(marginMs == 1000 ? QStringLiteral("^Price valid: [1-4] s$")
                                                     : QStringLiteral("^Price valid: [01] s$"))
                     .match(left)
                     .hasMatch(),
                 qPrintable(left));
        // The seconds stand on the page, clear of the price the trader clicks.
        QVERIFY(!qr()->waitingLabel()->geometry().intersects(five()->actionButton()->geometry()));
        QVERIFY(qr()->rect().contains(qr()->waitingLabel()->geometry()));
        if (waitForTheEnd) {
            if (tickMs > 1000) {
                QTRY_VERIFY(qr()->offerClock()->expired());
                QCOMPARE(five()->dealState(), 2);
                QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
            }
            QTRY_COMPARE(five()->dealState(), 0);
            QVERIFY(qr()->expiredLabel()->isVisible());
            QCOMPARE(qr()->expiredLabel()->text(), QStringLiteral("Price expired. Request new price!"));
            QVERIFY(!qr()->waitingLabel()->isVisible());
            QVERIFY(!qr()->offerTimerActive());
            QVERIFY(dealerGot(18, 1));
        } else {
            if (byPrice)
                QVERIFY(dealingtest::clickAsTrader(five()->actionButton()));
            else
                doubleClick(frame->GetNext());
            QVERIFY(dealerGot(174, 1));
            QCOMPARE(five()->dealState(), 3);
            QSignalSpy accepted(frame.get(), &QDialog::accepted);
            logged->dealer->Send(RoleDealer, 178, ChangeBody(178, Eur, 10000, 1.3456, 174));
            QVERIFY(accepted.wait(5000));
            QCOMPARE(runner->shown, QStringList{QStringLiteral("CMyConfirmDealPage")});
            QCOMPARE(runner->timedOut, 0);
        }
        QVERIFY(settled());
        QCOMPARE(logged->bodiesOf(174).size(), sent ? 1 : 0);
        QCOMPARE(logged->bodiesOf(18).size(), sent ? 0 : 1);
        QCOMPARE(realRequests(146), 1);
    }

    // A price of another pair never reaches this deal's button.
    void offerOfAnotherPairIsIgnored()
    {
        start(0);
        openOnTheLastPage();
        QTest::mouseClick(five()->actionButton(), Qt::LeftButton);
        QVERIFY(dealerGot(146, 1));
        logged->dealer->Send(RoleDealer, 151, PriceOffer(4, 15012));
        QVERIFY(settled());
        QCoreApplication::processEvents();
        QCOMPARE(five()->dealState(), 1);
        QVERIFY(!five()->actionButton()->isVisible());
        logged->dealer->Send(RoleDealer, 151, PriceOffer(Eur, 13456));
        QTRY_COMPARE(five()->dealState(), 2);
        QCOMPARE(five()->actionButton()->text(), QStringLiteral("1.3456"));
    }

    // An offer that finds the page idle or with an offer already standing
    // is not shown and leaves it idle.
    void strayOffersIdle_data()
    {
        QTest::addColumn<bool>("offerStands");
        QTest::newRow("idle") << false;
        QTest::newRow("an offer stands") << true;
    }
    void strayOffersIdle()
    {
        QFETCH(bool, offerStands);
        start(0);
        openOnTheLastPage();
        if (offerStands)
            offered();
        logged->dealer->Send(RoleDealer, 151, PriceOffer(Eur, 13470));
        QTRY_COMPARE(five()->dealState(), 0);
        QCOMPARE(five()->actionButton()->text(), QStringLiteral("Request Price"));
        QVERIFY(frame->GetNext()->isEnabled());
        QVERIFY(settled());
        QCOMPARE(logged->bodiesOf(174).size(), 0);
    }

    // The dealer's refusals: the expired notice, code 6 before and after
    // Confirm, any other code as a form with the dealer's text.
    void rejects_data()
    {
        QTest::addColumn<bool>("afterConfirm");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("form");
        QTest::newRow("106 on the offer: the expired notice") << false << 106 << 0 << false;
        QTest::newRow("6 before Confirm: a form, idle") << false << 6 << 0 << true;
        QTest::newRow("6 after Confirm: still processing") << true << 6 << 3 << false;
        QTest::newRow("12 after Confirm: a form, idle") << true << 12 << 0 << true;
    }
    void rejects()
    {
        QFETCH(bool, afterConfirm);
        QFETCH(int, code);
        QFETCH(int, state);
        QFETCH(bool, form);
        start(0);
        openOnTheLastPage();
        if (afterConfirm)
            confirmed();
        else
            offered();
        const int kind = afterConfirm ? 174 : 146;
        QSignalSpy rejected(session(), SIGNAL(ServerReject(int, QString, int)));
        logged->dealer->Send(RoleDealer, 160, Reject(kind, code, QStringLiteral("No <b>deal</b>")));
        QVERIFY(rejected.wait(5000));
        QTRY_COMPARE(five()->dealState(), state);
        QCOMPARE(runner->shown, form ? QStringList{QStringLiteral("CMyFormMessage")} : QStringList());
        QCOMPARE(runner->timedOut, 0);
        // The wizard stays open and busy in the registry while it is shown.
        QVERIFY(frame->isVisible());
        QVERIFY(frame->registryEntry().isBusy());
        QCOMPARE(qr()->expiredLabel()->isVisible(), code == 106);
        if (code == 106) {
            QCOMPARE(qr()->expiredLabel()->text(), QStringLiteral("Price expired. Request new price!"));
            const int textWidth =
                QFontMetrics(qr()->expiredLabel()->font()).horizontalAdvance(qr()->expiredLabel()->text());
            const int left = (five()->width() - textWidth) / 2;
            QCOMPARE(qr()->expiredLabel()->x(), left);
            QCOMPARE(qr()->expiredLabel()->width(), five()->width() - 10 - left);
            QCOMPARE(qr()->signIcon()->x(), left - 16 - 10);
            QVERIFY(qr()->signIcon()->isVisible());
            keep(frame->grab().toImage(), QStringLiteral("wizard_expired.png"));
            // The next request, once the withdrawn offer's place takes
            // clicks again, hides the notice.
            QTRY_VERIFY(five()->actionButton()->isEnabled());
            QTest::mouseClick(five()->actionButton(), Qt::LeftButton);
            QVERIFY(!qr()->expiredLabel()->isVisible());
        }
    }

    // With the dealer's delay, Back is off at first; then it cancels the
    // request (18) and the page is idle again.
    void backAfterTheDelayCancels()
    {
        start(0);
        // Long enough that a loaded machine still sees the button disabled
        // right after the click; the wait below bounds it.
        logged->dealer->Send(RoleDealer, 215, DealOptions("<P BtnCancelInstant=\"1500\"/>"));
        QTRY_COMPARE(session()->dealOptions().delay(), 1500);
        openOnTheLastPage();
        QTest::mouseClick(five()->actionButton(), Qt::LeftButton);
        QVERIFY(dealerGot(146, 1));
        QVERIFY(!frame->GetBack()->isEnabled());
        QTRY_VERIFY(frame->GetBack()->isEnabled());
        QTest::mouseClick(frame->GetBack(), Qt::LeftButton);
        QVERIFY(dealerGot(18, 1));
        QCOMPARE(five()->dealState(), 0);
        QCOMPARE(frame->currentPage(), int(CMyWizardDlg::LastPage));
    }

    // The data connection drops while the confirmation runs: the deal went
    // out on the dealer connection, which stands, and may still execute. The
    // page keeps waiting and says why; further presses send nothing, the
    // wizard cannot be closed, and the dealer's answer ends the wait.
    void dataDropWhileProcessing()
    {
        start(0);
        openOnTheLastPage();
        confirmed();
        QSignalSpy lost(&session()->connection(), SIGNAL(DataDisconnect()));
        logged->dealer->Close(RoleData);
        QVERIFY(lost.wait(5000));
        QCoreApplication::processEvents();
        QCOMPARE(five()->dealState(), 3);
        QCOMPARE(runner->shown, QStringList());
        QVERIFY(five()->stateLabel()->isVisible());
        QVERIFY(five()->stateLabel()->text().contains(QStringLiteral("Waiting for the dealer's answer")));
        keep(frame->grab().toImage(), QStringLiteral("wizard_answer_awaited.png"));
        doubleClick(frame->GetNext());
        doubleClick(five()->actionButton());
        frame->close();
        QVERIFY(frame->isVisible());
        QVERIFY(frame->registryEntry().isBusy());
        QVERIFY(settled());
        QCOMPARE(logged->bodiesOf(174).size(), 1);
        QCOMPARE(realRequests(146), 1);

        QSignalSpy accepted(frame.get(), &QDialog::accepted);
        logged->dealer->Send(RoleDealer, 178, ChangeBody(178, Eur, 10000, 1.3456, 174));
        QVERIFY(accepted.wait(5000));
        QCOMPARE(runner->shown, QStringList{QStringLiteral("CMyConfirmDealPage")});
        QCOMPARE(runner->timedOut, 0);
        QCOMPARE(five()->dealState(), 0);
        QVERIFY(five()->stateLabel()->isHidden());
        QVERIFY(!frame->registryEntry().isBusy());
    }

    // A new dealer login while the confirmation runs: its answer will not
    // come on the new connection. The trader is sent to the trading report,
    // the page is idle and the wizard free to be left or closed; nothing is
    // sent again by itself.
    void dealerReloginWhileProcessing_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("nothing else") << QString();
        QTest::newRow("Back asked to cancel") << QStringLiteral("back");
        QTest::newRow("the data connection dropped") << QStringLiteral("data");
    }
    void dealerReloginWhileProcessing()
    {
        QFETCH(QString, before);
        // The dealer's new login, not the end of the cancel wait, ends the
        // wait here.
        dealingTimings().cancelWaitMs = 60000;
        start(0);
        openOnTheLastPage();
        confirmed();
        if (before == QLatin1String("back")) {
            QTest::mouseClick(frame->GetBack(), Qt::LeftButton);
            QVERIFY(dealerGot(18, 1));
        } else if (before == QLatin1String("data")) {
            QSignalSpy lost(&session()->connection(), SIGNAL(DataDisconnect()));
            logged->dealer->Close(RoleData);
            QVERIFY(lost.wait(5000));
        }
        QCOMPARE(five()->dealState(), 3);
        QCOMPARE(five()->stateLabel()->isVisible(), !before.isEmpty());

        QSignalSpy dealerUp(session(), SIGNAL(DealerServerIsConnect()));
        logged->dealer->Close(RoleDealer);
        QTRY_VERIFY_WITH_TIMEOUT(logged->dealer->Connections(RoleDealer) == 2 &&
                                     logged->dealer->FramesOf(RoleDealer).last().type == 164,
                                 15000);
        logged->dealer->Send(RoleDealer, 192, LoginAnswer(7, 2, 0x20));
        QVERIFY(dealerUp.wait(5000));
        QTRY_COMPARE(runner->shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(runner->timedOut, 0);
        QCOMPARE(five()->dealState(), 0);
        QVERIFY(five()->stateLabel()->isHidden());
        QVERIFY(!frame->registryEntry().isBusy());
        QVERIFY(frame->GetBack()->isEnabled());
        QTest::mouseClick(frame->GetBack(), Qt::LeftButton);
        QCOMPARE(frame->currentPage(), 3);
        frame->close();
        QVERIFY(!frame->isVisible());
        QVERIFY(settled());
        QCOMPARE(logged->bodiesOf(174).size(), 1);
    }

    // The same pair changed from elsewhere while the confirmation runs is
    // not this deal's answer: the wizard stays, still waiting, until its own.
    void otherChangeOfThePairKeepsTheWizard()
    {
        start(0);
        openOnTheLastPage();
        confirmed();
        QSignalSpy changed(session(), SIGNAL(PositionChange(CChangePosNlf)));
        logged->dealer->Send(RoleDealer, 178, ChangeBody(178, Eur, 20000, 1.3450, 0));
        QVERIFY(changed.wait(5000));
        QCoreApplication::processEvents();
        QVERIFY(frame->isVisible());
        QCOMPARE(five()->dealState(), 3);
        QCOMPARE(runner->shown, QStringList());
        QSignalSpy accepted(frame.get(), &QDialog::accepted);
        logged->dealer->Send(RoleDealer, 178, ChangeBody(178, Eur, 10000, 1.3456, 174));
        QVERIFY(accepted.wait(5000));
        QCOMPARE(runner->shown, QStringList{QStringLiteral("CMyConfirmDealPage")});
        QCOMPARE(five()->dealState(), 0);
    }

    // A dealer reconnect while the price is awaited asks for it again; a
    // not-working-time answer goes to the dealing window as its event.
    void reconnectAndNotWorkingTime()
    {
        start(0);
        openOnTheLastPage();
        QTest::mouseClick(five()->actionButton(), Qt::LeftButton);
        QVERIFY(dealerGot(146, 1));
        emit session()->DealerServerIsConnect();
        QVERIFY(dealerGot(146, 2));
        QCOMPARE(logged->bodiesOf(146).at(1), logged->bodiesOf(146).at(0));
        QCOMPARE(five()->dealState(), 1);

        EventCounter events(events::NotWorkTime);
        logged->owner->installEventFilter(&events);
        emit session()->NotWorkingTime(QStringLiteral("Closed"), 5);
        QCOMPARE(five()->dealState(), 0);
        QTRY_COMPARE(events.texts, QStringList{QStringLiteral("Closed")});
        QCOMPARE(events.kinds, QList<int>{-1});
        // Idle, a second one posts nothing.
        emit session()->NotWorkingTime(QStringLiteral("Closed"), 5);
        QCoreApplication::processEvents();
        QCOMPARE(events.texts.size(), 1);
        logged->owner->removeEventFilter(&events);
    }

    // Back and forth between pages four and five: one ear per signal while
    // page five shows, none while it is hidden; each answer runs once.
    void connectionsStayExact_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("ears");
        QTest::newRow("request quote") << 0 << 6;
        QTest::newRow("instant execution") << 1 << 9;
    }
    void connectionsStayExact()
    {
        QFETCH(int, mode);
        QFETCH(int, ears);
        start(mode);
        openOnTheLastPage();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(five()->shownConnections(), ears);
            QTest::mouseClick(frame->GetBack(), Qt::LeftButton);
            QCOMPARE(frame->currentPage(), 3);
            QCOMPARE(five()->shownConnections(), 0);
            QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        }
        QCOMPARE(five()->shownConnections(), ears);
        keep(frame->grab().toImage(), mode == 0 ? QStringLiteral("wizard_page5_quote.png")
                                                : QStringLiteral("wizard_page5_instant.png"));
        if (mode == 0) {
            offered();
            logged->dealer->Send(RoleDealer, 160, Reject(146, 12, QStringLiteral("No")));
            QTRY_COMPARE(runner->shown.size(), 1);
            QVERIFY(settled());
            QCOMPARE(runner->shown.size(), 1);
        } else {
            QTest::mouseClick(five()->actionButton(), Qt::LeftButton);
            QVERIFY(dealerGot(190, 1));
            const int id = client->deal().requestId();
            logged->dealer->Send(RoleDealer, 194, InstantReject(id, 9, QStringLiteral("No")));
            QTRY_COMPARE(five()->dealState(), 0);
            QVERIFY(settled());
            QCOMPARE(runner->shown, QStringList{QStringLiteral("CMyFormMessage")});
        }
    }

    // Instant execution: the live price on the button, one deal per
    // double click, the controller's confirmation closes the wizard.
    void instantDeal_data()
    {
        QTest::addColumn<bool>("sell");
        QTest::newRow("buy") << false;
        QTest::newRow("sell") << true;
    }
    void instantDeal()
    {
        QFETCH(bool, sell);
        start(1);
        openOnTheLastPage(sell);
        CTevoFrame* action = five()->actionButton();
        QCOMPARE(action->text(), QStringLiteral("Current price 1.3450"));
        QCOMPARE(action->textAgree, sell ? QStringLiteral("Click to SELL.") : QStringLiteral("Click to BUY."));
        QCOMPARE(frame->windowTitle(), QStringLiteral("STEP 5 of 5 : Placing trade"));
        QCOMPARE(five()->commissionLabel()->text(), QStringLiteral("Commission of $0.60 per 1000 EUR"));
        doubleClick(action);
        QVERIFY(dealerGot(190, 1));
        QVERIFY(settled());
        QCOMPARE(logged->bodiesOf(190).size(), 1);
        const QByteArray body = logged->bodiesOf(190).at(0);
        QCOMPARE(body.size(), 48);
        QCOMPARE(at<int32_t>(body, 0), client->deal().requestId());
        QCOMPARE(int(uchar(body[4])), 0);
        QCOMPARE(int(uchar(body[5])), Eur);
        QCOMPARE(at<int64_t>(body, 6), sell ? int64_t(-10000) : int64_t(10000));
        QCOMPARE(at<int32_t>(body, 14), 13450);
        QCOMPARE(at<uint16_t>(body, 18), uint16_t(5));
        QCOMPARE(int(uchar(body[20])), 1);
        QCOMPARE(at<int64_t>(body, 21), int64_t(15000));
        QCOMPARE(int(uchar(body[29])), 0);
        QCOMPARE(at<int64_t>(body, 30), int64_t(0));
        QCOMPARE(five()->dealState(), 1);
        QVERIFY(!frame->GetNext()->isEnabled());
        auto* instant = static_cast<gui::WizardStepFiveInstant*>(five());
        QVERIFY(instant->requestedPriceLabel()->isVisible());
        QCOMPARE(instant->requestedPriceLabel()->text(), QStringLiteral("1.3450"));

        // Another request's refusal leaves the page waiting.
        logged->dealer->Send(RoleDealer, 194, InstantReject(client->deal().requestId() + 50, 9, QStringLiteral("No")));
        QVERIFY(settled());
        QCoreApplication::processEvents();
        QCOMPARE(five()->dealState(), 1);

        QSignalSpy finished(frame.get(), &QDialog::finished);
        logged->dealer->Send(RoleDealer, 191,
                             InstantResultBody(client->deal().requestId(), Eur, sell ? -10000 : 10000, 13450));
        QVERIFY(finished.wait(5000));
        QTRY_COMPARE(runner->shown, QStringList{QStringLiteral("CMyConfirmDealPage")});
        QVERIFY(!frame->isVisible());
        QCOMPARE(five()->dealState(), 0);
        QCOMPARE(runner->timedOut, 0);
    }

    // Enter typed in page four's stop-loss box goes on to the last page,
    // and Enter again there (the key the trader's finger is still on) starts
    // nothing: no price asked, no deal sent. Only the price button, with
    // the focus on it, takes Enter; a click on it still asks or deals.
    void enterCarriedToTheLastPageDealsNothing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("request quote") << 0;
        QTest::newRow("instant execution") << 1;
    }
    void enterCarriedToTheLastPageDealsNothing()
    {
        QFETCH(int, mode);
        start(mode);
        frame->SetPositionData(eurusd());
        frame->ShowDialog();
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        frame->stepTwo()->amountBox()->clearTyping();
        frame->stepTwo()->amountBox()->setData(10000);
        frame->stepTwo()->ChangeData(10000, true, true);
        frame->stepTwo()->ShowRiskAll();
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        frame->stepThree()->editor()->limitEdit()->setText(QStringLiteral("150.00"));
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QCOMPARE(frame->currentPage(), 3);
        QLineEdit* stopLoss = frame->stepFour()->editor()->limitEdit();
        stopLoss->setFocus();
        QTRY_VERIFY(stopLoss->hasFocus());
        stopLoss->selectAll();
        QTest::keyClicks(stopLoss, QStringLiteral("120"));
        QTest::keyClick(stopLoss, Qt::Key_Return);
        QCOMPARE(runner->shown, QStringList());
        QCOMPARE(frame->currentPage(), int(CMyWizardDlg::LastPage));
        CTevoFrame* action = five()->actionButton();
        QVERIFY(!action->hasFocus());
        // Enter again, wherever the focus is now, and once more for good
        // measure.
        for (int i = 0; i < 2; ++i) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : frame.get(), Qt::Key_Return);
        }
        // Enter on Continue itself starts nothing either.
        frame->GetNext()->setFocus();
        QTest::keyClick(frame->GetNext(), Qt::Key_Return);
        QVERIFY(settled());
        QCOMPARE(realRequests(146), 0);
        QCOMPARE(logged->bodiesOf(174).size(), 0);
        QCOMPARE(logged->bodiesOf(190).size(), 0);
        QCOMPARE(five()->dealState(), 0);
        QCOMPARE(frame->currentPage(), int(CMyWizardDlg::LastPage));
        // The price button, focused by the trader, takes his Enter.
        action->setFocus(Qt::TabFocusReason);
        QTest::keyClick(action, Qt::Key_Return);
        QVERIFY(dealerGot(mode == 0 ? 146 : 190, 1));
        QCOMPARE(runner->timedOut, 0);
    }

    // Back after the delay asks the dealer to drop the deal (197) and
    // leaves Next and Back off until the outcome.
    void instantBackCancels()
    {
        start(1);
        // Long enough that a loaded machine still sees the button disabled
        // right after the click; the wait below bounds it.
        logged->dealer->Send(RoleDealer, 215, DealOptions("<P BtnCancelInstant=\"1500\"/>"));
        QTRY_COMPARE(session()->dealOptions().delay(), 1500);
        openOnTheLastPage();
        QTest::mouseClick(five()->actionButton(), Qt::LeftButton);
        QVERIFY(dealerGot(190, 1));
        QVERIFY(!frame->GetBack()->isEnabled());
        QTRY_VERIFY(frame->GetBack()->isEnabled());
        QTest::mouseClick(frame->GetBack(), Qt::LeftButton);
        QVERIFY(dealerGot(197, 1));
        QCOMPARE(at<int32_t>(logged->bodiesOf(197).at(0), 0), client->deal().requestId());
        QCOMPARE(five()->dealState(), 1);
        QVERIFY(!frame->GetNext()->isEnabled());
        QVERIFY(!frame->GetBack()->isEnabled());
        logged->dealer->Send(RoleDealer, 194, InstantReject(client->deal().requestId(), 9, QStringLiteral("No")));
        QTRY_COMPARE(five()->dealState(), 0);
        QVERIFY(frame->GetNext()->isEnabled());
        QVERIFY(frame->GetBack()->isEnabled());
    }

    // The dealer connection comes back while the deal waits: it is never
    // sent again by itself; the trader is told to check the report.
    void instantReconnectSendsNothingAgain()
    {
        start(1);
        openOnTheLastPage();
        QTest::mouseClick(five()->actionButton(), Qt::LeftButton);
        QVERIFY(dealerGot(190, 1));
        CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyFormMessage");
        runner->setScript(script);
        emit session()->DealerServerIsConnect();
        // Idle at once; the box after the login's signal has returned.
        QCOMPARE(five()->dealState(), 0);
        QVERIFY(runner->shown.isEmpty());
        QTRY_COMPARE(runner->shown, QStringList{QStringLiteral("CMyFormMessage")});
        QVERIFY(settled());
        QCOMPARE(logged->bodiesOf(190).size(), 1);
    }

    // A controller busy with another dialog's deal takes none: the page
    // stays idle, nothing goes out, and the page says why; a rate of 0
    // offers no deal at all.
    void instantNothingToSend()
    {
        start(1);
        openOnTheLastPage();
        QVERIFY(five()->stateLabel()->isHidden());
        client->SetState(ExInstantClient::WS_DEAL);
        QTest::mouseClick(five()->actionButton(), Qt::LeftButton);
        QCOMPARE(five()->dealState(), 0);
        QVERIFY(frame->GetNext()->isEnabled());
        QVERIFY(settled());
        QCOMPARE(logged->bodiesOf(190).size(), 0);
        QVERIFY(five()->stateLabel()->isVisible());
        QCOMPARE(five()->stateLabel()->text(),
                 QStringLiteral("A deal is still being processed. Wait for its result before you start another one."));
        const QImage page = frame->grab().toImage();
        keep(page, QStringLiteral("wizard_instant_busy.png"));
        const QRect note = five()->stateLabel()->geometry().translated(five()->mapTo(frame.get(), QPoint()));
        bool red = false;
        for (int y = note.top(); y <= note.bottom() && !red; ++y)
            for (int x = note.left(); x <= note.right() && !red; ++x) {
                const QColor c = page.pixelColor(x, y);
                red = c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        QVERIFY2(red, "the note is written in red on the page");
        client->SetState(ExInstantClient::WS_FREE);

        fxtrCandle quote{};
        quote.time = 1700000001;
        quote.close = 0.0f;
        eurusd()->lastValue().SetQuote(quote);
        five()->TestEnableNextBtn();
        QCOMPARE(five()->actionButton()->text(), QStringLiteral("****"));
        QVERIFY(!five()->actionButton()->isEnabled());
        QVERIFY(!frame->GetNext()->isEnabled());
    }
};

QTEST_MAIN(TestWizardDeal)
#include "tst_wizarddeal.moc"
