// The dealing window's dialogs when the line to the dealer goes away: a
// press while the dealer cannot be reached is told so and sends nothing, and
// works again once the dealer is back (a failed reconnection is no deal under
// way); a "connection lost" box left standing never holds the reconnection.
// Every box runs in a real nested event loop.
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/connection/connectsession.h"
#include "modules/dealing/deal/baseclosedeal.h"
#include "modules/dealing/deal/basedeal.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/limitdialog.h"
#include "modules/dealing/deal/limitwidget.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/dealingwidget/widgetsession.h"
#include "modules/dealing/wizard/wizardstepfive.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace dealingtest;

namespace {
constexpr int Chf = 0;
constexpr int Eur = 1;

enum Dialog { Wizard, Deal, Close, Limit };

// Every request that carries a deal, a price request or a limit change.
const QList<int> DealingRequests = {146, 174, 175, 176, 177, 190};

// Runs every box in its own nested loop and answers it from inside; notes
// the message forms' texts.
class CFormRecorder
{
public:
    CFormRecorder()
    {
        dealing::setModalRunner([this](QDialog& dialog) {
            if (auto* form = qobject_cast<CMyFormMessage*>(&dialog))
                texts << form->text();
            QPointer<QDialog> page(&dialog);
            QTimer::singleShot(0, &dialog, [page] {
                if (page)
                    page->accept();
            });
            return dialog.exec();
        });
    }
    ~CFormRecorder() { dealing::setModalRunner(nullptr); }
    QStringList texts;
};

void clickRadio(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}
} // namespace

class TestDealerLine : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;

    static bool waitFor(const std::function<bool()>& condition, int ms = 10000)
    {
        return QTest::qWaitFor(condition, ms);
    }

    static int requests(CWidgetSession& s)
    {
        int n = 0;
        for (int type : DealingRequests)
            n += s.bodiesOf(type).size();
        return n;
    }

    static int logins(CWidgetSession& s, int role)
    {
        int n = 0;
        for (const Frame& f : s.dealer->Frames())
            n += f.role == role && f.type == (role == RoleData ? 141 : 164);
        return n;
    }

    // The session's two connections are up and logged in again.
    static bool backAtWork(CWidgetSession& s)
    {
        CIdsObject* session = s.session();
        return session->connection().ServerIsConnect(tcData) && session->connection().ServerIsConnect(tcDealer) &&
            session->initState().IsInit();
    }

    // Answers the logins the session sent on its new connections as the
    // dealing server does, with the same positions.
    static bool answerLogins(CWidgetSession& s, const QByteArray& positions)
    {
        if (!waitFor([&] { return logins(s, RoleData) >= 2 && logins(s, RoleDealer) >= 2; }, 15000))
            return false;
        s.dealer->Send(RoleDealer, 192, LoginAnswer(7, 2, 0x20));
        const QList<QPair<int, QByteArray>> data = {{192, LoginAnswer(7, 2, 0x20)},
                                                    {172, Version(1, 2, 3, 45)},
                                                    {206, {}},
                                                    {90, ThreeInstruments()},
                                                    {209, positions},
                                                    {213, UserInfoStepRecord(QStringLiteral("demo"))},
                                                    {208, QByteArray(1, char(2))},
                                                    {212, Tariff(204, QStringLiteral("Platinum"))},
                                                    {207, {}}};
        for (const auto& f : data)
            s.dealer->Send(RoleData, f.first, f.second);
        const QList<QPair<int, QByteArray>> deal = {{172, Version(1, 2, 3, 46)},
                                                    {206, {}},
                                                    {185, MarketRanges(-1, s.session()->marketRanges().dealType, -1,
                                                                       2, 99)},
                                                    {208, QByteArray(1, char(8))},
                                                    {207, {}}};
        for (const auto& f : deal)
            s.dealer->Send(RoleDealer, f.first, f.second);
        return waitFor([&] { return backAtWork(s); });
    }

    // Shows the row's dialog and returns the trader's press on it.
    static std::function<void()> open(CWidgetSession& s, int dialog, const CPositionNlf& position)
    {
        const CInstrument* eur = s.session()->Instruments()->getInstrumentForId(Eur);
        switch (dialog) {
        case Wizard: {
            if (!s.widget->ShowWizardDialog(eur))
                return nullptr;
            CMyWizardDlg* w = s.widget->wizardDialog();
            while (w->currentPage() < 4)
                QTest::mouseClick(w->GetNext(), Qt::LeftButton);
            return [w] { w->stepFive()->StartOperation(); };
        }
        case Deal: {
            if (!s.widget->ShowPositionDialog(&position, eur, false))
                return nullptr;
            BaseDeal* d = s.widget->dealDialog();
            return [d] { d->StartOperation(); };
        }
        case Close: {
            if (!s.widget->ShowCloseDialog(&position))
                return nullptr;
            BaseCloseDeal* c = s.widget->closeDialog();
            return [c] { c->StartOperation(); };
        }
        case Limit: {
            if (!s.widget->ShowLimitDialog(&position))
                return nullptr;
            CMyLimitDialog* limit = s.widget->limitDialog();
            clickRadio(limit->takeProfitOff());
            clickRadio(limit->stopLossOn());
            limit->stopLossEditor()->limitEdit()->clear();
            QTest::keyClicks(limit->stopLossEditor()->limitEdit(), QStringLiteral("30.00"));
            return [limit] { QTest::mouseClick(limit->confirmButton(), Qt::LeftButton); };
        }
        }
        return nullptr;
    }

    // A logged-in widget holding one position: on USD/CHF for the wizard,
    // which offers no pair the account holds, else on EUR/USD.
    static QByteArray heldPositions(int dialog) { return Positions209({{dialog == Wizard ? Chf : Eur, 0.2}}); }
    static bool holdOne(CWidgetSession& s, int dealType, int dialog, CPositionNlf& position)
    {
        if (!s.logIn(dealType))
            return false;
        s.dealer->Send(RoleData, 209, heldPositions(dialog));
        if (!waitFor([&] { return !s.session()->getDataPos().live().empty(); }))
            return false;
        s.session()->userInfo().balance = 1000000.0;
        position = s.session()->getDataPos().live().front();
        return true;
    }

private slots:
    void initTestCase()
    {
        env.setUp();
        dealing::setSoundPlayer([](int, const QString&) {});
        qRegisterMetaType<CChangePosNlf>();
    }

    // The dealer goes away (both connections drop; the session dials again
    // and its logins stay unanswered): the press is told that nothing was
    // sent, never that a deal is being processed, and nothing reaches the
    // dealer, not even once the connections are back. Once the dealer has
    // answered the logins, the same press deals.
    void pressWhileTheDealerIsAway_data()
    {
        QTest::addColumn<int>("dealType");
        QTest::addColumn<int>("dialog");
        QTest::newRow("order wizard, instant execution") << 1 << int(Wizard);
        QTest::newRow("instant deal") << 1 << int(Deal);
        QTest::newRow("instant close") << 1 << int(Close);
        QTest::newRow("order wizard, request quote") << 0 << int(Wizard);
        QTest::newRow("request-quote deal") << 0 << int(Deal);
        QTest::newRow("request-quote close") << 0 << int(Close);
        QTest::newRow("Change trade limits") << 0 << int(Limit);
    }
    void pressWhileTheDealerIsAway()
    {
        QFETCH(int, dealType);
        QFETCH(int, dialog);
        CWidgetSession s;
        CPositionNlf position;
        QVERIFY(holdOne(s, dealType, dialog, position));
        CFormRecorder forms;
        const std::function<void()> press = open(s, dialog, position);
        QVERIFY(press);

        QSignalSpy dataLost(&s.session()->connection(), SIGNAL(DataDisconnect()));
        QSignalSpy dealerLost(&s.session()->connection(), SIGNAL(DealerDisconnect()));
        s.dealer->Close(RoleData);
        s.dealer->Close(RoleDealer);
        QVERIFY(waitFor([&] { return !dataLost.isEmpty() && !dealerLost.isEmpty(); }));
        QCoreApplication::processEvents();

        press();
        QTRY_COMPARE_WITH_TIMEOUT(forms.texts.size(), 1, 5000);
        QVERIFY2(forms.texts.first().startsWith(QStringLiteral("No connection with the dealer: nothing was sent.")),
                 qPrintable(forms.texts.first()));
        if (dialog == Wizard)
            QVERIFY(!s.widget->wizardDialog()->stepFive()->stateLabel()->isVisible() ||
                    !s.widget->wizardDialog()->stepFive()->stateLabel()->text().contains(
                        QStringLiteral("still being processed")));
        // The session dials again and sends its logins: nothing else.
        QVERIFY(waitFor([&] { return logins(s, RoleData) >= 2 && logins(s, RoleDealer) >= 2; }, 15000));
        QCoreApplication::processEvents();
        QCOMPARE(requests(s), 0);

        // The dealer back, the same press deals.
        QVERIFY(answerLogins(s, heldPositions(dialog)));
        press();
        QVERIFY(waitFor([&] { return requests(s) == 1; }));
        QCOMPARE(forms.texts.size(), 1);
    }

    // The dialog waits for the dealer's answer when the data connection
    // drops: its "connection lost" box stands, unanswered, in its own loop,
    // and the data connection dials and logs in again meanwhile, so that
    // positions, the balance and fired limits keep arriving.
    void aStandingBoxHoldsNoReconnection_data()
    {
        QTest::addColumn<int>("dealType");
        QTest::addColumn<int>("dialog");
        QTest::newRow("order wizard, instant execution") << 1 << int(Wizard);
        QTest::newRow("Change trade limits") << 0 << int(Limit);
    }
    void aStandingBoxHoldsNoReconnection()
    {
        QFETCH(int, dealType);
        QFETCH(int, dialog);
        CWidgetSession s;
        CPositionNlf position;
        QVERIFY(holdOne(s, dealType, dialog, position));
        const std::function<void()> press = open(s, dialog, position);
        QVERIFY(press);
        press();
        QVERIFY(waitFor([&] { return requests(s) == 1; }));

        CNestedModalRunner runner;
        CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyFormMessage");
        // Answered only once the data connection has logged in again.
        script.done = [&s] { return logins(s, RoleData) >= 2; };
        runner.setScript(script);
        QSignalSpy dataLost(&s.session()->connection(), SIGNAL(DataDisconnect()));
        s.dealer->Close(RoleData);
        QVERIFY(dataLost.wait(5000));
        QTRY_VERIFY_WITH_TIMEOUT(runner.shown.contains(QStringLiteral("CMyFormMessage")), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(dealing::runningModals().isEmpty(), 20000);
        QCOMPARE(runner.timedOut, 0);
        QCOMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(logins(s, RoleData), 2);
        // The deal went out once.
        QCOMPARE(requests(s), 1);
    }
};

QTEST_MAIN(TestDealerLine)
#include "tst_dealerline.moc"
