// The confirmation pages of the dealing window's dialogs run their own
// event loop: the session stopping, the server ending it and a new deal type
// may all arrive while one is open. Each page here runs in a real nested
// loop and the trigger is handled inside it.
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/deal/basedeal.h"
#include "modules/dealing/deal/baseclosedeal.h"
#include "modules/dealing/deal/closepos.h"
#include "modules/dealing/deal/limitdialog.h"
#include "modules/dealing/deal/limitwidget.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/protocol/wire.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/common/testframe.h"
#include "modules/dealing/tests/dealingwidget/widgetsession.h"
#include "modules/dealing/widgets/statenomodalwidget.h"
#include "modules/dealing/window/standartids.h"
#include "modules/dealing/wizard/wizardstepfive.h"

#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QtTest>

using namespace dealingtest;

namespace {
constexpr int Eur = 1;

// The dealing window component, handing the main window a given widget.
class CGivenWidgetComponent : public CStandartIds
{
public:
    CIDSWidget* given = nullptr;

protected:
    CIDSWidget* CreateWidget(QWidget*, QWidget*) override { return given; }
};

void clickRadio(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

enum Trigger { SessionStopped, ServerEndsSession, OtherDealType };
enum Page { DealPage, ClosePage, LimitPage, WizardPage };
} // namespace

class TestModalPages : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;

    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 5000); }

    // The frames of one type the dealer has received number at least n.
    static bool got(CWidgetSession& s, int type, int n)
    {
        return waitFor([&] { return s.bodiesOf(type).size() >= n; });
    }

    // The deal packet (174 open, 175 change, 176 close) the dealer got; 0 none.
    static int dealSent(CWidgetSession& s)
    {
        int sent = 0;
        waitFor([&] {
            for (int type : {174, 175, 176})
                if (!s.bodiesOf(type).isEmpty())
                    sent = type;
            return sent != 0;
        });
        return sent;
    }

    // Drives the dialog of that page up to the moment the dealer confirms;
    // answer() then sends the confirmation. Returns the dialog.
    static QWidget* drive(CWidgetSession& s, int page, const CPositionNlf& position, std::function<void()>& answer)
    {
        const CInstrument* eur = s.session()->Instruments()->getInstrumentForId(Eur);
        switch (page) {
        case DealPage: {
            if (!s.widget->ShowPositionDialog(&position, eur, false))
                return nullptr;
            BaseDeal* deal = s.widget->dealDialog();
            deal->StartOperation();
            if (!got(s, 146, 1))
                return nullptr;
            s.dealer->Send(RoleDealer, 151, PriceOffer(Eur, 13456));
            if (!waitFor([&] { return deal->dealState() == DS_PRICE_OFFERED; }))
                return nullptr;
            deal->StartOperation();
            const int sent = dealSent(s);
            if (!sent)
                return nullptr;
            answer = [&s, sent] { s.dealer->Send(RoleDealer, 178, ChangeBody(178, Eur, -200000, 13456, sent)); };
            return deal;
        }
        case ClosePage: {
            if (!s.widget->ShowCloseDialog(&position))
                return nullptr;
            auto* close = static_cast<MyClosePos*>(s.widget->closeDialog());
            QTest::mouseClick(close->operationButton(), Qt::LeftButton);
            if (!got(s, 146, 1))
                return nullptr;
            s.dealer->Send(RoleDealer, 151, PriceOffer(Eur, 13456));
            if (!waitFor([&] { return close->dealState() == DS_PRICE_OFFERED; }))
                return nullptr;
            QTest::mouseClick(close->operationButton(), Qt::LeftButton);
            if (!got(s, 176, 1))
                return nullptr;
            answer = [&s] { s.dealer->Send(RoleDealer, 178, ChangeBody(178, Eur, -200000, 13456, 176)); };
            return close;
        }
        case LimitPage: {
            if (!s.widget->ShowLimitDialog(&position))
                return nullptr;
            CMyLimitDialog* limit = s.widget->limitDialog();
            clickRadio(limit->takeProfitOff());
            clickRadio(limit->stopLossOn());
            limit->stopLossEditor()->limitEdit()->clear();
            QTest::keyClicks(limit->stopLossEditor()->limitEdit(), QStringLiteral("30.00"));
            QTest::mouseClick(limit->confirmButton(), Qt::LeftButton);
            if (!got(s, 177, 1))
                return nullptr;
            answer = [&s] { s.dealer->Send(RoleDealer, 179, ChangeBody(179, Eur, 200000, 13456, 177, 30.0)); };
            return limit;
        }
        case WizardPage: {
            if (!s.widget->ShowWizardDialog(eur))
                return nullptr;
            CMyWizardDlg* wizard = s.widget->wizardDialog();
            while (wizard->currentPage() < 4)
                QTest::mouseClick(wizard->GetNext(), Qt::LeftButton);
            QTest::mouseClick(wizard->GetNext(), Qt::LeftButton);
            if (!got(s, 146, 1))
                return nullptr;
            s.dealer->Send(RoleDealer, 151, PriceOffer(Eur, 13456));
            if (!waitFor([&] { return wizard->stepFive()->dealState() == 2; }))
                return nullptr;
            QTest::mouseClick(wizard->GetNext(), Qt::LeftButton);
            const int sent = dealSent(s);
            if (!sent)
                return nullptr;
            const qint64 amount = wizard->params().amount;
            answer = [&s, amount, sent] { s.dealer->Send(RoleDealer, 178, ChangeBody(178, Eur, amount, 13456, sent)); };
            return wizard;
        }
        }
        return nullptr;
    }

    // The deal frames of the page's kind the dealer has got.
    static int dealFrames(CWidgetSession& s, int page)
    {
        QList<int> types;
        switch (page) {
        case ClosePage:
            types = {176};
            break;
        case LimitPage:
            types = {177};
            break;
        default:
            types = {174, 175, 176};
            break;
        }
        int frames = 0;
        for (int type : types)
            frames += s.bodiesOf(type).size();
        return frames;
    }

    // Opens the page's dialog again, as the trader would; returns it.
    static QWidget* reopen(CWidgetSession& s, int page, const CPositionNlf& position)
    {
        const CInstrument* eur = s.session()->Instruments()->getInstrumentForId(Eur);
        switch (page) {
        case DealPage:
            return s.widget->ShowPositionDialog(&position, eur, false) ? s.widget->dealDialog() : nullptr;
        case ClosePage:
            return s.widget->ShowCloseDialog(&position) ? s.widget->closeDialog() : nullptr;
        case LimitPage:
            return s.widget->ShowLimitDialog(&position) ? s.widget->limitDialog() : nullptr;
        case WizardPage:
            return s.widget->ShowWizardDialog(eur) ? s.widget->wizardDialog() : nullptr;
        }
        return nullptr;
    }

    static void pages_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("deal dialog") << int(DealPage);
        QTest::newRow("close dialog") << int(ClosePage);
        QTest::newRow("limit dialog") << int(LimitPage);
        QTest::newRow("wizard") << int(WizardPage);
    }

    // A logged-in widget holding one position (on USD/CHF for the wizard,
    // which offers no pair the account holds), whose dialog set is not built.
    static bool holdOne(CWidgetSession& s, int page, CPositionNlf& position)
    {
        if (s.widget->dialogSetBuilt() || !s.logIn(0) || s.widget->dialogSetBuilt())
            return false;
        s.dealer->Send(RoleData, 209, Positions209({{page == WizardPage ? 0 : Eur, 0.2}}));
        if (!waitFor([&] { return !s.session()->getDataPos().live().empty(); }))
            return false;
        s.session()->userInfo().balance = 1000000.0;
        position = s.session()->getDataPos().live().front();
        return !s.widget->dialogSetBuilt();
    }

private slots:
    void initTestCase()
    {
        env.setUp();
        dealing::setSoundPlayer([](int, const QString&) {});
        qRegisterMetaType<CChangePosNlf>();
    }

    // The dialog that runs the page outlives it: a stop only hides the set,
    // a new deal type replaces it once the page is answered.
    void triggersUnderAnOpenPage_data()
    {
        QTest::addColumn<int>("trigger");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("pageClass");
        const QList<QPair<const char*, int>> triggers = {{"session stopped", SessionStopped},
                                                         {"160 with code 3", ServerEndsSession},
                                                         {"185 with another deal type", OtherDealType}};
        const QList<QPair<const char*, int>> pages = {
            {"deal dialog", DealPage}, {"close dialog", ClosePage}, {"limit dialog", LimitPage}, {"wizard", WizardPage}};
        for (const auto& t : triggers)
            for (const auto& p : pages)
                QTest::addRow("%s, %s", t.first, p.first)
                    << t.second << p.second
                    << QString::fromLatin1(p.second == LimitPage ? "CMyConfirmLimitPage" : "CMyConfirm");
    }
    void triggersUnderAnOpenPage()
    {
        QFETCH(int, trigger);
        QFETCH(int, page);
        QFETCH(QString, pageClass);
        CWidgetSession s;
        QVERIFY(s.logIn(0));
        // The wizard offers no pair the account holds a position in: its
        // deal is on EUR/USD while the position is on USD/CHF.
        s.dealer->Send(RoleData, 209, Positions209({{page == WizardPage ? 0 : Eur, 0.2}}));
        QVERIFY(waitFor([&] { return !s.session()->getDataPos().live().empty(); }));
        s.session()->userInfo().balance = 1000000.0;
        const CPositionNlf position = s.session()->getDataPos().live().front();
        CNestedModalRunner runner;
        std::function<void()> answer;
        QPointer<QWidget> dialog = drive(s, page, position, answer);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QPointer<QWidget> deal = s.widget->dealDialog();
        CIdsObject* session = s.session();
        CNestedModalRunner::Script script;
        script.pageClass = pageClass;
        switch (trigger) {
        case SessionStopped:
            script.trigger = [session] {
                QTimer::singleShot(0, session, [session] { session->StopIdsSession(tctServer); });
            };
            script.done = [session] { return session->GetStateIds() != CIdsObject::StateWorking; };
            break;
        case ServerEndsSession:
            script.trigger = [&s] { s.dealer->Send(RoleDealer, 160, Reject(146, 3, QStringLiteral("Session ended"))); };
            script.done = [session] { return session->GetStateIds() != CIdsObject::StateWorking; };
            break;
        case OtherDealType:
            script.trigger = [&s] { s.dealer->Send(RoleDealer, 185, MarketRanges(-1, 1, -1, 2, 99)); };
            script.done = [session] { return session->marketRanges().dealType == 1; };
            break;
        }
        runner.setScript(script);
        answer();
        QTRY_VERIFY_WITH_TIMEOUT(runner.shown.contains(QStringLiteral("CMyConfirmLimitPage")) ||
                                     runner.shown.contains(QStringLiteral("CMyConfirmDealPage")) ||
                                     runner.shown.contains(QStringLiteral("CMyConfirmClosePage")),
                                 5000);
        QTRY_VERIFY(dealing::runningModals().isEmpty());
        QCOMPARE(runner.timedOut, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (trigger == OtherDealType) {
            // The set of the new type is made once the page is gone.
            QTRY_COMPARE(s.widget->workMode(), 1);
            QCOMPARE(QString::fromLatin1(s.widget->dealDialog()->metaObject()->className()),
                     QStringLiteral("CMyQuarneDealInst"));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!dialog);
            QCOMPARE(s.widget->noModalWidgets().count(), 5);
        } else {
            // A stop hides the set and keeps it for the next login.
            QVERIFY(dialog);
            QVERIFY(!dialog->isVisible());
            QCOMPARE(static_cast<QWidget*>(s.widget->dealDialog()), deal.data());
            QCOMPARE(s.widget->workMode(), 0);
            for (const CStateNoModalWidget* entry : s.widget->noModalWidgets().entries())
                QVERIFY(!entry->widget->isVisible());
        }
    }

    // The set is built when the trader first opens a dialog: the dialog
    // deals once through its page's own loop, and opening it again shows
    // the same dialog without a second deal.
    void aDialogBuiltOnFirstUseDealsOnce_data() { pages_data(); }
    void aDialogBuiltOnFirstUseDealsOnce()
    {
        QFETCH(int, page);
        CWidgetSession s;
        CPositionNlf position;
        QVERIFY(holdOne(s, page, position));
        CNestedModalRunner runner;
        std::function<void()> answer;
        QPointer<QWidget> dialog = drive(s, page, position, answer);
        QVERIFY(dialog);
        QVERIFY(s.widget->dialogSetBuilt());
        QCOMPARE(s.widget->noModalWidgets().count(), 5);
        QCOMPARE(dealFrames(s, page), 1);
        answer();
        QTRY_VERIFY_WITH_TIMEOUT(runner.shown.size() == 1, 5000);
        QVERIFY(runner.shown.front().startsWith(QStringLiteral("CMyConfirm")));
        QTRY_VERIFY(dealing::runningModals().isEmpty());
        QCOMPARE(runner.timedOut, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dialog);
        QTRY_VERIFY(!dialog->isVisible());

        QCOMPARE(reopen(s, page, position), dialog.data());
        QVERIFY(dialog->isVisible());
        QCOMPARE(s.widget->noModalWidgets().count(), 5);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(dealFrames(s, page), 1);
        QCOMPARE(runner.shown.size(), 1);
        dialog->hide();
    }

    // The main window takes the dealing window out of its frame while a
    // page of a dialog it built on first use is open: neither the page nor
    // its dialog is freed under the page's loop, the window goes once the
    // page has ended, and nothing more is dealt.
    void theWindowGoesUnderAnOpenPage_data() { pages_data(); }
    void theWindowGoesUnderAnOpenPage()
    {
        QFETCH(int, page);
        CTestFrame frame;
        CWidgetSession s;
        CPositionNlf position;
        QVERIFY(holdOne(s, page, position));
        CGivenWidgetComponent component;
        component.given = s.widget.get();
        s.widget->setParent(&frame.frame);
        CREATEWINDOWCOMPONENT record = frame.Record();
        QCOMPARE(component.ReceiveMessageWrap(&component, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0), 0);
        QCOMPARE(int(component.widgets().size()), 1);
        QPointer<QWidget> window(s.widget.get());
        CNestedModalRunner runner;
        std::function<void()> answer;
        QPointer<QWidget> dialog = drive(s, page, position, answer);
        QVERIFY(dialog);
        CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyConfirm");
        CWidgetSession* owner = &s;
        script.trigger = [owner, &component] {
            QWidget* gone = owner->widget.release();
            component.ReceiveMessageWrap(&component, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(gone), 0);
        };
        script.done = [owner] { return !owner->widget; };
        runner.setScript(script);
        answer();
        QTRY_VERIFY_WITH_TIMEOUT(runner.shown.size() == 1, 5000);
        QTRY_VERIFY(dealing::runningModals().isEmpty());
        QCOMPARE(runner.timedOut, 0);
        QVERIFY(component.widgets().empty());
        QTRY_VERIFY(!window);
        QVERIFY(!dialog);
        QCOMPARE(dealFrames(s, page), 1);
    }
};

QTEST_MAIN(TestModalPages)
#include "tst_modalpages.moc"
