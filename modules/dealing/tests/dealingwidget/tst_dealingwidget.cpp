// The dealing widget's own rules around its dialogs: the boxes after a mode
// switch, the forms it shows for the server, the skin and placement notices
// to the registered dialogs, and which of them a not-working-time notice
// reaches.
#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/deal/basedeal.h"
#include "modules/dealing/deal/baseclosedeal.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/instantclient.h"
#include "modules/dealing/deal/limitdialog.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/deal/switchparam.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/dealingwidget/widgetsession.h"
#include "modules/dealing/widgets/statenomodalwidget.h"
#include "modules/dealing/wizard/labelaction.h"
#include "modules/dealing/wizard/wizardstepfive.h"
#include "modules/dealing/wizard/wizardstepone.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <cstring>

using namespace dealingtest;

namespace {
struct Shown
{
    QString kind;
    QString title;
    QString text;
    int icon = -1;
    int code = 0;
    QString button;
    bool plain = false;
    QColor window;
};

// A dialog of the set: notes the events it gets.
class CNotedDialog : public QWidget
{
public:
    QList<int> types;

protected:
    bool event(QEvent* event) override
    {
        if (int(event->type()) >= QEvent::User) {
            types << int(event->type());
            return true;
        }
        return QWidget::event(event);
    }
};

int g_nodeRequests = 0;
int nodeService(void*, int message, FX_WPARAM wparam, FX_LPARAM)
{
    if (message == CORE_CREATE_NODE) {
        auto* request = reinterpret_cast<coreSzCreateNode*>(wparam);
        if (std::strcmp(request->name, "PLACEMENT_WIDGET") == 0) {
            ++g_nodeRequests;
            request->created = reinterpret_cast<void*>(0x7700);
        }
    }
    return 0;
}

market_ranges::CMarketRanges Ranges(int dealType, int range)
{
    market_ranges::CMarketRanges r;
    r.processId = 3;
    r.dealType = uint16_t(dealType);
    r.marketRange = int16_t(range);
    r.minimumRange = 2;
    r.maximumRange = 99;
    return r;
}
} // namespace

class TestDealingWidget : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    QList<Shown> shown;

    void record()
    {
        shown.clear();
        dealing::setModalRunner([this](QDialog& dialog) {
            Shown s;
            s.kind = QString::fromLatin1(dialog.metaObject()->className());
            s.title = dialog.windowTitle();
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                s.text = box->text();
                s.icon = int(box->icon());
                s.plain = box->textFormat() == Qt::PlainText;
                if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                    s.button = ok->text();
                s.window = box->palette().color(QPalette::Inactive, QPalette::Window);
            } else if (auto* form = qobject_cast<CMyFormMessage*>(&dialog)) {
                s.text = form->text();
                s.code = form->code();
                s.icon = form->status();
            }
            shown << s;
            return int(QDialog::Accepted);
        });
    }

private slots:
    void initTestCase() { env.setUp(); }
    void cleanup() { dealing::setModalRunner(nullptr); }

    // 60616 is good news; 60617 and 60618 are failures that also put the
    // session's mode back into the settings item; 60619 (no answer) only
    // does the latter. The dealer's text is shown as it came.
    void switchResults_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("icon"); // -1: no box
        QTest::addColumn<bool>("rangesReset");
        QTest::newRow("switched") << int(events::Switched) << int(QMessageBox::Information) << false;
        QTest::newRow("refused") << int(events::SwitchFailed) << int(QMessageBox::Critical) << true;
        QTest::newRow("refused, other source") << int(events::SwitchRefused) << int(QMessageBox::Critical) << true;
        QTest::newRow("unanswered") << int(events::SwitchEnded) << -1 << true;
    }
    void switchResults()
    {
        QFETCH(int, type);
        QFETCH(int, icon);
        QFETCH(bool, rangesReset);
        CWidgetIdsStandart widget;
        widget.setDealTypeRanges(Ranges(1, 5));
        record();
        const QString text = QStringLiteral("<b>Switching</b> is not allowed");
        if (type == events::SwitchEnded)
            QCoreApplication::postEvent(&widget, new QEvent(QEvent::Type(type)));
        else
            QCoreApplication::postEvent(&widget, new events::SwitchedEvent(type, QStringLiteral("Dealing type"), text));
        QTRY_VERIFY(widget.postedEvents().contains(type));
        QCOMPARE(int(widget.dealTypeRanges().dealType), rangesReset ? 0 : 1);
        QCOMPARE(int(widget.dealTypeRanges().marketRange), rangesReset ? 0 : 5);
        if (icon < 0) {
            QVERIFY(shown.isEmpty());
            return;
        }
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, QStringLiteral("QMessageBox"));
        QCOMPARE(shown[0].title, QStringLiteral("Dealing type"));
        QCOMPARE(shown[0].text, text);
        QVERIFY(shown[0].plain);
        QCOMPARE(shown[0].icon, icon);
        QCOMPARE(shown[0].button, QStringLiteral("OK"));
        QCOMPARE(shown[0].window, QColor(Qt::white));
    }

    // Without game mode to offer, the not-working-time notice is the plain
    // error form with the server's text and code.
    void notWorkingTimeForm()
    {
        CWidgetIdsStandart widget;
        record();
        QCoreApplication::postEvent(
            &widget, new events::ErrorEvent(events::NotWorkTime, QStringLiteral("Market <i>closed</i>"), 106, -1));
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, QStringLiteral("CMyFormMessage"));
        QCOMPARE(shown[0].text, QStringLiteral("Market <i>closed</i>"));
        QCOMPARE(shown[0].code, 106);
        QCOMPARE(shown[0].icon, int(FMS_ERROR));
    }

    // A new skin reaches every registered dialog, queued.
    void skinReachesTheDialogs()
    {
        CWidgetIdsStandart widget;
        CNotedDialog first, second;
        CStateNoModalWidget firstEntry, secondEntry;
        firstEntry.widget = &first;
        secondEntry.widget = &second;
        widget.RegisterNoModalWidget(&firstEntry);
        widget.RegisterNoModalWidget(&secondEntry);
        QCoreApplication::postEvent(&widget, new QEvent(QEvent::Type(64016)));
        QTRY_COMPARE(first.types, QList<int>{events::SkinChanged});
        QTRY_COMPARE(second.types, QList<int>{events::SkinChanged});
    }

    // Placement is sent to the dialogs only while the trader keeps window places.
    void placementFollowsTheSetting_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("places kept") << true;
        QTest::newRow("places not kept") << false;
    }
    void placementFollowsTheSetting()
    {
        QFETCH(bool, keep);
        CWidgetIdsStandart widget;
        widget.property().savePlaceWin = keep;
        CNotedDialog dialog;
        CStateNoModalWidget entry;
        entry.widget = &dialog;
        widget.RegisterNoModalWidget(&entry);
        CXMLWorkData parent(reinterpret_cast<void*>(0x3000), reinterpret_cast<void*>(0x3100),
                            reinterpret_cast<void*>(0x3200), &nodeService);
        g_nodeRequests = 0;
        widget.SavePlacement(&parent);
        widget.RestorePlacement(&parent);
        QCOMPARE(g_nodeRequests, keep ? 2 : 0);
        const QList<int> expected = keep ? QList<int>{events::SavePlacement, events::RestorePlacement} : QList<int>();
        QCOMPARE(dialog.types, expected);
    }

    // A dialog of the window on screen hears the server's not-working-time
    // notice itself; with none on screen the window shows it, once.
    void notWorkingTimeReachesTheShownDialog_data()
    {
        QTest::addColumn<bool>("dialogShown");
        QTest::newRow("a dialog on screen") << true;
        QTest::newRow("no dialog on screen") << false;
    }
    void notWorkingTimeReachesTheShownDialog()
    {
        QFETCH(bool, dialogShown);
        CWidgetSession s;
        QVERIFY(s.logIn(0));
        record();
        QWidget dialog;
        CStateNoModalWidget entry;
        entry.widget = &dialog;
        s.widget->RegisterNoModalWidget(&entry);
        dialog.setVisible(dialogShown);
        QSignalSpy notice(s.session(), SIGNAL(NotWorkingTime(QString, int)));
        int marker = 0;
        connect(s.session(), &CIdsObject::ChangeTypeDeal, this, [&marker] { ++marker; });
        for (int i = 0; i < 2; ++i)
            s.dealer->Send(RoleDealer, 106, Utf16(QStringLiteral("Not working time")));
        // The deal type sent after them shows that both were read.
        s.dealer->Send(RoleDealer, 185, MarketRanges(-1, 0, -1, 2, 99));
        QTRY_COMPARE_WITH_TIMEOUT(marker, 1, 5000);
        QCoreApplication::processEvents();
        QCOMPARE(notice.count(), dialogShown ? 2 : 0);
        if (dialogShown) {
            QCOMPARE(notice.at(0).at(0).toString(), QStringLiteral("Not working time"));
            QCOMPARE(notice.at(0).at(1).toInt(), 106);
            QVERIFY(shown.isEmpty());
        } else {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text, QStringLiteral("Not working time"));
            QCOMPARE(shown[0].code, 106);
        }
        QCOMPARE(s.widget->postedEvents().count(events::NotWorkTime), dialogShown ? 0 : 1);
    }

    // The set follows the session's deal type; the same type again, or a
    // type without dialogs, keeps the dialogs as they are.
    void dialogSetFollowsTheDealType()
    {
        CWidgetSession s;
        QVERIFY(s.widget->instantClient());
        QVERIFY(s.logIn(0));
        QCOMPARE(s.widget->workMode(), 0);
        QCOMPARE(QString::fromLatin1(s.widget->dealDialog()->metaObject()->className()),
                 QStringLiteral("CMyQuarneDeal"));
        QCOMPARE(QString::fromLatin1(s.widget->closeDialog()->metaObject()->className()), QStringLiteral("MyClosePos"));
        QCOMPARE(s.widget->noModalWidgets().count(), 5);
        int changes = 0;
        connect(s.session(), &CIdsObject::ChangeTypeDeal, this, [&changes] { ++changes; });
        const auto send = [&](int type) {
            const int before = changes;
            s.dealer->Send(RoleDealer, 185, MarketRanges(-1, type, -1, 2, 99));
            return QTest::qWaitFor([&] { return changes == before + 1; }, 5000);
        };
        QVERIFY(send(1));
        QCOMPARE(s.widget->workMode(), 1);
        QPointer<QWidget> deal = s.widget->dealDialog();
        QCOMPARE(QString::fromLatin1(deal->metaObject()->className()), QStringLiteral("CMyQuarneDealInst"));
        QCOMPARE(QString::fromLatin1(s.widget->closeDialog()->metaObject()->className()),
                 QStringLiteral("QuarneCloseInst"));
        QCOMPARE(s.widget->noModalWidgets().entries().front(), s.widget->dealDialog()->stateEntry());
        for (int type : {1, 7}) {
            QVERIFY(send(type));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(deal);
            QCOMPARE(static_cast<QWidget*>(s.widget->dealDialog()), deal.data());
            QCOMPARE(s.widget->workMode(), 1);
        }
        QVERIFY(send(0));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!deal);
        QCOMPARE(QString::fromLatin1(s.widget->dealDialog()->metaObject()->className()),
                 QStringLiteral("CMyQuarneDeal"));
        QCOMPARE(s.widget->noModalWidgets().count(), 5);
    }

    // A log-out only hides the dialogs: each keeps the place the trader
    // gave it, and is not centred again when it next opens.
    void placesSurviveALogOut()
    {
        CWidgetSession s;
        QVERIFY(s.logIn(0));
        s.dealer->Send(RoleData, 209, Positions209({{1, 1.0}}));
        QTRY_VERIFY(!s.session()->getDataPos().live().empty());
        const CPositionNlf position = s.session()->getDataPos().live().front();
        const CInstrument* eur = s.session()->Instruments()->getInstrumentForId(1);
        QVERIFY(s.widget->ShowPositionDialog(&position, eur, false));
        QVERIFY(s.widget->ShowLimitDialog(&position));
        QList<QPointer<QWidget>> set;
        for (const CStateNoModalWidget* entry : s.widget->noModalWidgets().entries())
            set << QPointer<QWidget>(entry->widget);
        QCOMPARE(set.size(), 5);
        for (int i = 0; i < set.size(); ++i)
            set[i]->move(40 + 10 * i, 60 + 10 * i);
        s.session()->StopIdsSession(tctServer);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(s.widget->noModalWidgets().count(), 5);
        for (int i = 0; i < set.size(); ++i) {
            QVERIFY(set[i]);
            QCOMPARE(s.widget->noModalWidgets().entries()[size_t(i)]->widget, set[i].data());
            QVERIFY(!set[i]->isVisible());
            QCOMPARE(set[i]->pos(), QPoint(40 + 10 * i, 60 + 10 * i));
        }
        s.widget->dealDialog()->ShowDialog();
        QCOMPARE(s.widget->dealDialog()->pos(), QPoint(40, 60));
        s.widget->dealDialog()->hide();
    }

    // 64010 opens the dialog its kind names; a new deal without a position
    // goes to the order wizard while the main window does not choose the
    // deal dialog.
    void positionEventsOpenDialogs_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("withPosition");
        QTest::addColumn<int>("opened"); // registry index; -1 none
        QTest::newRow("deal, position") << 0 << true << 0;
        QTest::newRow("deal, none: wizard") << 0 << false << 3;
        QTest::newRow("limits") << 1 << true << 1;
        QTest::newRow("close") << 2 << true << 2;
        QTest::newRow("wizard") << 3 << false << 3;
        QTest::newRow("report") << 4 << false << 4;
    }
    void positionEventsOpenDialogs()
    {
        QFETCH(int, kind);
        QFETCH(bool, withPosition);
        QFETCH(int, opened);
        CWidgetSession s;
        QVERIFY(s.logIn(0));
        record();
        s.dealer->Send(RoleData, 209, Positions209({{1, 1.0}}));
        QTRY_VERIFY(!s.session()->getDataPos().live().empty());
        const CInstrument* eur = s.session()->Instruments()->getInstrumentForId(1);
        QVERIFY(eur);
        const CPositionNlf position = s.session()->getDataPos().live().front();
        QCoreApplication::postEvent(
            s.widget.get(),
            new events::EventPosition(kind, withPosition ? &position : nullptr, withPosition ? eur : nullptr));
        QTRY_VERIFY(s.widget->postedEvents().contains(events::Position));
        const auto& entries = s.widget->noModalWidgets().entries();
        // This account's free money makes no deal of the minimum amount: the
        // wizard refuses with its form instead of showing.
        const bool wizard = opened == 3;
        for (int i = 0; i < int(entries.size()); ++i)
            QCOMPARE(entries[size_t(i)]->widget->isVisible(), i == opened && !wizard);
        QCOMPARE(shown.size(), wizard ? 1 : 0);
        if (wizard)
            QVERIFY(shown[0].text.endsWith(QStringLiteral("increase the size of the account.")));
        for (const CStateNoModalWidget* entry : entries)
            entry->widget->hide();
    }

    // While the deal dialog waits for its price no other dialog opens; the
    // server's not-working-time notice then ends the wait, and the window
    // shows it.
    void busyDialogKeepsTheOthersShut()
    {
        CWidgetSession s;
        QVERIFY(s.logIn(0));
        record();
        s.dealer->Send(RoleData, 209, Positions209({{1, 1.0}}));
        QTRY_VERIFY(!s.session()->getDataPos().live().empty());
        const CPositionNlf position = s.session()->getDataPos().live().front();
        const CInstrument* eur = s.session()->Instruments()->getInstrumentForId(1);
        QVERIFY(s.widget->ShowPositionDialog(&position, eur, false));
        BaseDeal* deal = s.widget->dealDialog();
        QVERIFY(deal->isVisible());
        deal->StartOperation();
        QTRY_COMPARE(s.bodiesOf(146).size(), 1);
        QCOMPARE(deal->dealState(), int(DS_WAIT_PRICE));
        QVERIFY(deal->stateEntry()->isBusy());
        for (int kind : {1, 2, 3, 0}) {
            QCoreApplication::postEvent(s.widget.get(), new events::EventPosition(kind, &position, eur));
            QTRY_COMPARE(s.widget->postedEvents().count(events::Position), kind == 0 ? 4 : kind);
        }
        QVERIFY(deal->isVisible());
        QVERIFY(!s.widget->limitDialog()->isVisible());
        QVERIFY(!s.widget->closeDialog()->isVisible());
        QVERIFY(!s.widget->wizardDialog()->isVisible());

        s.dealer->Send(RoleDealer, 106, Utf16(QStringLiteral("Not working time")));
        QTRY_COMPARE(deal->dealState(), int(DS_IDLE));
        QVERIFY(!deal->stateEntry()->isBusy());
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Not working time"));
        QCOMPARE(shown[0].code, 106);
        QVERIFY(s.widget->ShowLimitDialog(&position));
        QVERIFY(!deal->isVisible());
        QVERIFY(s.widget->limitDialog()->isVisible());
        s.widget->limitDialog()->hide();
    }

    // "Deal" in the quote table reaches the plug-in as the session's
    // position request with the pair's name (what the plug-in's message
    // hands on); in wizard mode it opens the order wizard on that pair, also
    // while the wizard is open already. While the wizard's own deal runs it
    // refuses, and says so; a pair it cannot offer is refused in words too.
    void dealRequestsReachTheWizard()
    {
        CWidgetSession s;
        QVERIFY(s.logIn(0));
        s.session()->userInfo().balance = 1000000.0;
        CNestedModalRunner runner;
        QStringList texts;
        auto readForm = [&texts] {
            if (auto* form = qobject_cast<CMyFormMessage*>(QApplication::activeModalWidget()))
                texts << form->text();
        };
        const CListInstrument* list = s.session()->Instruments();
        const CInstrument* eur = list->getInstrumentForId(1);
        const CInstrument* chf = list->getInstrumentForId(0);
        const CInstrument* eurjpy = list->getInstrumentForId(4);
        CMyWizardDlg* wizard = s.widget->wizardDialog();
        auto request = [&s](const char* name, int operation) {
            fxdChangePos record;
            std::memset(&record, 0, sizeof(record));
            record.session = s.session();
            record.operation = operation;
            std::strcpy(record.instrument, name);
            const int before = s.widget->postedEvents().count(events::Position);
            QCOMPARE(operation == 3 ? s.session()->SetPositionWizard(&record) : s.session()->SetPosition(&record), 0);
            QTRY_COMPARE(s.widget->postedEvents().count(events::Position), before + 1);
        };
        auto sentence = [wizard] { return wizard->stepOne()->sentenceLabel()->text(); };

        // The main window's "use wizard" opens it on no pair in particular.
        request("", 3);
        QVERIFY(wizard->isVisible());
        QCOMPARE(wizard->params().instrument, eur);
        // Deal on EUR/JPY while it is open: the wizard shows EUR/JPY.
        request("EURJPY", 0);
        QVERIFY(wizard->isVisible());
        QCOMPARE(wizard->params().instrument, eurjpy);
        QCOMPARE(wizard->currentPage(), 0);
        QCOMPARE(sentence(), QStringLiteral("Buy EUR vs. JPY"));
        // The same pair again keeps the trader where he is.
        QTest::mouseClick(wizard->GetNext(), Qt::LeftButton);
        request("EURJPY", 0);
        QCOMPARE(wizard->currentPage(), 1);
        request("CHF", 0);
        QCOMPARE(wizard->params().instrument, chf);
        QCOMPARE(wizard->currentPage(), 0);
        QCOMPARE(sentence(), QStringLiteral("Buy USD vs. CHF"));
        QCOMPARE(runner.shown, QStringList());

        // Its deal under way: another pair is refused with a word, and the
        // wizard goes on with its own.
        while (wizard->currentPage() < CMyWizardDlg::LastPage)
            QTest::mouseClick(wizard->GetNext(), Qt::LeftButton);
        wizard->stepFive()->StartOperation();
        QTRY_COMPARE(s.bodiesOf(146).size(), 1);
        QCOMPARE(wizard->stepFive()->dealState(), 1);
        CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyFormMessage");
        script.trigger = readForm;
        runner.setScript(script);
        request("EUR", 0);
        QCOMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(texts, QStringList{QStringLiteral("The order wizard is still processing a deal. Wait for its "
                                                   "result before you start another trade.")});
        QVERIFY(wizard->isVisible());
        QCOMPARE(wizard->params().instrument, chf);
        QCOMPARE(wizard->stepFive()->dealState(), 1);
        QCOMPARE(wizard->currentPage(), int(CMyWizardDlg::LastPage));
        QCOMPARE(runner.timedOut, 0);

        // A pair held already has no new trade in the wizard: refused too,
        // never shown on another pair.
        QTest::mouseClick(wizard->GetBack(), Qt::LeftButton);
        QTRY_COMPARE(wizard->stepFive()->dealState(), 0);
        wizard->reject();
        s.dealer->Send(RoleData, 209, Positions209({{1, 1.0}}));
        QTRY_VERIFY(!s.session()->getDataPos().live().empty());
        script.pageClass = QStringLiteral("CMyFormMessage");
        runner.setScript(script);
        QVERIFY(!s.widget->ShowWizardDialog(eur));
        QVERIFY(!wizard->isVisible());
        QCOMPARE(texts.last(), QStringLiteral("The order wizard cannot open a new trade on EUR/USD."));
    }

    // "Trade" at a closed market, whose dealer lists no pair: the main
    // window's button with the deal dialog chosen (Trade > "don't use
    // wizard" sends the same request) or the wizard, Trade > "use wizard",
    // and the position form's new-trade button are refused in the words
    // "Deal" from the quote table has, each in its own loop, and no dialog
    // opens on no pair.
    void tradeAtAClosedMarket_data()
    {
        QTest::addColumn<int>("operation"); // of the main window's request; -1: the position form's button
        QTest::addColumn<bool>("dealDialog"); // the main window chooses the deal dialog over the wizard
        QTest::newRow("Trade, deal dialog chosen") << 0 << true;
        QTest::newRow("Trade, wizard chosen") << 0 << false;
        QTest::newRow("Trade > use wizard") << 3 << false;
        QTest::newRow("the position form's new trade") << -1 << true;
    }
    void tradeAtAClosedMarket()
    {
        QFETCH(int, operation);
        QFETCH(bool, dealDialog);
        CWidgetSession s;
        s.instruments = QByteArray();
        s.host->answer = [dealDialog](int message, FX_WPARAM wparam) {
            if (message == MWI_GET_DEAL_PARAM && wparam)
                reinterpret_cast<mwiDealParam*>(wparam)->dealDialog = dealDialog ? 1 : 0;
            return 0;
        };
        QVERIFY(s.logIn(0));
        QCOMPARE(s.session()->Instruments()->count(), 0);
        s.session()->userInfo().balance = 1000000.0;
        CNestedModalRunner runner;
        QStringList texts;
        CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyFormMessage");
        script.trigger = [&texts] {
            if (auto* form = qobject_cast<CMyFormMessage*>(QApplication::activeModalWidget()))
                texts << form->text();
        };
        runner.setScript(script);
        const int before = s.widget->postedEvents().count(events::Position);
        if (operation < 0) {
            QCoreApplication::postEvent(s.widget.get(),
                                        new events::EventPosition(events::Position, 0, nullptr, nullptr, true));
        } else {
            fxdChangePos record;
            std::memset(&record, 0, sizeof(record));
            record.session = s.session();
            record.operation = operation;
            QCOMPARE(operation == 3 ? s.session()->SetPositionWizard(&record) : s.session()->SetPosition(&record), 0);
        }
        QTRY_COMPARE(s.widget->postedEvents().count(events::Position), before + 1);
        QCOMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(texts, QStringList{QStringLiteral("This currency pair cannot be traded on this account now.")});
        QCOMPARE(runner.timedOut, 0);
        for (const CStateNoModalWidget* entry : s.widget->noModalWidgets().entries())
            QVERIFY2(!entry->widget->isVisible(), entry->widget->metaObject()->className());
    }
};

QTEST_MAIN(TestDealingWidget)
#include "tst_dealingwidget.moc"
