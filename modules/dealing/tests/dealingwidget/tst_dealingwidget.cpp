// The dealing widget's own rules around its dialogs: the boxes after a mode
// switch, the forms it shows for the server, the skin and placement notices
// to the registered dialogs, and which of them a not-working-time notice
// reaches.
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/quoterecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/deal/baseclosedeal.h"
#include "modules/dealing/deal/basedeal.h"
#include "modules/dealing/deal/closepos.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/instantclient.h"
#include "modules/dealing/deal/limitdialog.h"
#include "modules/dealing/deal/switchparam.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/common/testframe.h"
#include "modules/dealing/tests/dealingwidget/widgetsession.h"
#include "modules/dealing/widgets/statenomodalwidget.h"
#include "modules/dealing/window/mypositionform.h"
#include "modules/dealing/window/oneposition.h"
#include "modules/dealing/window/positiontree.h"
#include "modules/dealing/window/standartids.h"
#include "modules/dealing/wizard/labelaction.h"
#include "modules/dealing/wizard/wizardstepfive.h"
#include "modules/dealing/wizard/wizardstepone.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <functional>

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

// The dealing window component, handing the main window a given widget.
class CGivenWidgetComponent : public CStandartIds
{
public:
    CIDSWidget* given = nullptr;

protected:
    CIDSWidget* CreateWidget(QWidget*, QWidget*) override { return given; }
};

enum LiveDialog { LiveInstantDeal, LiveInstantClose, LiveWizard };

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

    // The widget in a frame of the main window, through the window component.
    static bool attach(CGivenWidgetComponent& component, CTestFrame& frame, CWidgetSession& s)
    {
        component.given = s.widget.get();
        s.widget->setParent(&frame.frame);
        CREATEWINDOWCOMPONENT record = frame.Record();
        return component.ReceiveMessageWrap(&component, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0) == 0 &&
            component.widgets().size() == 1;
    }
    // A quote of the pair as the dealing window passes it on.
    static void quote(CWidgetSession& s, CInstrument* instrument, float close)
    {
        fxtrCandle candle{};
        candle.open = candle.high = candle.low = candle.close = close;
        instrument->lastValue().SetQuote(candle);
        s.widget->ChangeQuote(instrument);
    }
    // The pixels drawn in (nearly) the gain's colour.
    static int gainPixels(const QImage& image, const QColor& gain)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += std::abs(c.red() - gain.red()) + std::abs(c.green() - gain.green()) +
                        std::abs(c.blue() - gain.blue()) < 60;
            }
        return n;
    }
    // The quote transport's word that the pair's feed is lost (3059, lost 1).
    static int loseFeed(CGivenWidgetComponent& component, CInstrument* instrument)
    {
        coreStateConnect lost{nullptr, 1};
        return component.ReceiveMessageWrap(&component, CORE_CHANGE_CONNECT, FX_WPARAM(&instrument->lastValue()),
                                            FX_LPARAM(&lost));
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

    // The quote feed of the pair lost (3059 through the window component):
    // the position row's P/L, "Current P/L" and the dialog's current price
    // read "n/a" until the pair's next quote, and the price button sends
    // nothing and says why; after the next quote all reads as before and the
    // same press deals.
    void lostFeedShowsNoLivePrice_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::newRow("instant deal") << int(LiveInstantDeal);
        QTest::newRow("instant close") << int(LiveInstantClose);
        QTest::newRow("order wizard's last page") << int(LiveWizard);
    }
    void lostFeedShowsNoLivePrice()
    {
        QFETCH(int, dialog);
        CTestFrame frame;
        CWidgetSession s;
        QVERIFY(s.logIn(1));
        s.session()->userInfo().balance = 1000000.0;
        const CListInstrument* list = s.session()->Instruments();
        CInstrument* eur = list->getInstrumentForId(1);
        CInstrument* chf = list->getInstrumentForId(0);
        // The wizard offers no pair the account holds: its deal is on
        // EUR/USD while the position is on USD/CHF.
        CInstrument* held = dialog == LiveWizard ? chf : eur;
        // A commission, so that its possible return is on show too.
        s.dealer->Send(RoleData, 209, Positions209({{held->id(), 0.2}}, 13456, 50.0));
        QTRY_VERIFY(!s.session()->getDataPos().live().empty());
        const CPositionNlf position = s.session()->getDataPos().live().front();
        CGivenWidgetComponent component;
        QVERIFY(attach(component, frame, s));
        quote(s, eur, 1.3456f);
        quote(s, chf, 1.2000f);

        CMyPositionForm* form = s.widget->positionForm();
        auto row = [form]() -> COnePosition* {
            QTreeWidget* tree = form->tree();
            return tree->topLevelItemCount() == 1 ? dynamic_cast<COnePosition*>(tree->topLevelItem(0)) : nullptr;
        };
        QVERIFY(row());
        QVERIFY(!row()->profitNotLive());
        QVERIFY(row()->text(4).contains(QLatin1Char('.')));
        QVERIFY(form->ProfitLossText().contains(QLatin1Char('$')));

        CTevoFrame* button = nullptr;
        std::function<int()> state;
        // The dialog's own line of the position's result (the wizard has none).
        QLabel* result = nullptr;
        if (dialog == LiveWizard) {
            QVERIFY(s.widget->ShowWizardDialog(eur));
            CMyWizardDlg* wizard = s.widget->wizardDialog();
            while (wizard->currentPage() < CMyWizardDlg::LastPage)
                QTest::mouseClick(wizard->GetNext(), Qt::LeftButton);
            button = wizard->stepFive()->actionButton();
            state = [wizard] { return wizard->stepFive()->dealState(); };
        } else if (dialog == LiveInstantClose) {
            QVERIFY(s.widget->ShowCloseDialog(&position));
            BaseCloseDeal* close = s.widget->closeDialog();
            button = close->operationButton();
            state = [close] { return close->dealState(); };
            result = close->resultAmount();
        } else {
            QVERIFY(s.widget->ShowPositionDialog(&position, eur, false));
            BaseDeal* deal = s.widget->dealDialog();
            button = deal->mainButton();
            state = [deal] { return deal->dealState(); };
            result = deal->plValue();
        }
        QVERIFY(button->isVisible());
        QCOMPARE(button->text(), QStringLiteral("Current price 1.3456"));
        if (result)
            QVERIFY2(result->text().contains(QLatin1Char('.')), qPrintable(result->text()));

        for (CInstrument* pair : {eur, held})
            QCOMPARE(loseFeed(component, pair), 0);
        QVERIFY(row()->profitNotLive());
        QCOMPARE(row()->text(4), QStringLiteral("n/a"));
        QCOMPARE(form->ProfitLossText(), QStringLiteral("n/a"));
        QCOMPARE(button->text(), QStringLiteral("Current price n/a"));
        QVERIFY(button->isEnabled());
        if (result)
            QCOMPARE(result->text(), QStringLiteral("n/a"));
        // Whether the commission comes back hangs on the result: unknown too.
        QCOMPARE(row()->text(7), QStringLiteral("n/a"));
        if (dialog == LiveInstantClose) {
            QLabel* payback = s.widget->closeDialog()->paybackAmount();
            QVERIFY(payback->isVisible());
            QCOMPARE(payback->text(), QStringLiteral("n/a"));
            // No figure, no gain: never drawn in the gain's colour.
            QCOMPARE(gainPixels(payback->grab().toImage(), s.session()->GetColorProfitLoss(true)), 0);
            QVERIFY(gainPixels(result->grab().toImage(), s.session()->GetColorProfitLoss(true)) == 0);
        }

        // The trader's press, in the notice's own nested loop: told, nothing sent.
        CNestedModalRunner runner;
        QStringList texts;
        CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyFormMessage");
        script.trigger = [&texts] {
            if (auto* notice = qobject_cast<CMyFormMessage*>(QApplication::activeModalWidget()))
                texts << notice->text();
        };
        runner.setScript(script);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(runner.timedOut, 0);
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(QStringLiteral("No live price for EUR/USD: nothing was sent.")),
                 qPrintable(texts[0]));
        QCOMPARE(state(), 0);
        // Whatever the press sent has reached the dealer before this marker.
        const int before = s.dealer->Frames().size();
        auto markerArrived = [&s, before] {
            const QList<Frame>& all = s.dealer->Frames();
            for (int i = before; i < all.size(); ++i)
                if (all[i].type == 146 && !all[i].body.isEmpty() && uchar(all[i].body[0]) == 99)
                    return true;
            return false;
        };
        s.session()->QuarneRequestNlf(99, 0, 0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(markerArrived(), 5000);
        QCOMPARE(s.bodiesOf(190).size(), 0);

        // The next quotes: live again, and the same press deals once.
        quote(s, eur, 1.3460f);
        if (held != eur)
            quote(s, held, 1.2000f);
        QVERIFY(!row()->profitNotLive());
        QVERIFY(row()->text(4).contains(QLatin1Char('.')));
        QVERIFY(row()->text(7) != QStringLiteral("n/a"));
        if (dialog == LiveInstantClose) {
            QLabel* payback = s.widget->closeDialog()->paybackAmount();
            QVERIFY(!payback->isVisible() || payback->text() != QStringLiteral("n/a"));
            // A return the trader would get is a gain again.
            if (payback->isVisible())
                QVERIFY(gainPixels(payback->grab().toImage(), s.session()->GetColorProfitLoss(true)) > 0);
        }
        QVERIFY(form->ProfitLossText().contains(QLatin1Char('$')));
        QCOMPARE(button->text(), QStringLiteral("Current price 1.3460"));
        if (result)
            QVERIFY2(result->text().contains(QLatin1Char('.')), qPrintable(result->text()));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(s.bodiesOf(190).size(), 1);
        QCOMPARE(runner.shown.size(), 1);
    }

    // A request-quote close pressed while the pair's feed is lost asks the
    // dealer all the same, and the dialog says why the price may be slow,
    // under its button and in plain sight; the next quote takes that away.
    void requestQuoteCloseSaysWhyItWaits()
    {
        CTestFrame frame;
        CWidgetSession s;
        QVERIFY(s.logIn(0));
        s.dealer->Send(RoleData, 209, Positions209({{1, 0.2}}));
        QTRY_VERIFY(!s.session()->getDataPos().live().empty());
        const CPositionNlf position = s.session()->getDataPos().live().front();
        CGivenWidgetComponent component;
        QVERIFY(attach(component, frame, s));
        CInstrument* eur = s.session()->Instruments()->getInstrumentForId(1);
        quote(s, eur, 1.3456f);
        QVERIFY(s.widget->ShowCloseDialog(&position));
        auto* close = qobject_cast<MyClosePos*>(s.widget->closeDialog());
        QVERIFY(close);
        QCOMPARE(loseFeed(component, eur), 0);
        const int asked = s.bodiesOf(146).size();
        QTest::mouseClick(close->operationButton(), Qt::LeftButton);
        QTRY_COMPARE(s.bodiesOf(146).size(), asked + 1);
        QCOMPARE(close->dealState(), int(DS_WAIT_PRICE));
        QVERIFY(close->statusLabel()->isVisible());
        QVERIFY(close->rejectText()->isVisible());
        QCOMPARE(close->rejectText()->text(),
                 QStringLiteral("No live price for EUR/USD: its quotes have stopped. The dealer's price may come late."));
        // Whole, within the dialog.
        QLabel* line = close->rejectText();
        QVERIFY(close->rect().contains(line->geometry()));
        QVERIFY(line->heightForWidth(line->width()) <= line->height());
        const QImage picture = close->grab().toImage();
        QVERIFY(!picture.isNull());
        quote(s, eur, 1.3460f);
        QVERIFY(!close->rejectText()->isVisible());
        QCOMPARE(close->dealState(), int(DS_WAIT_PRICE));
        close->hide();
    }

    // The limits dialog's result of the position reads "n/a" while the
    // pair's feed is lost, and the figure again after its next quote.
    void lostFeedLeavesTheLimitsResultNotLive()
    {
        CTestFrame frame;
        CWidgetSession s;
        QVERIFY(s.logIn(1));
        s.dealer->Send(RoleData, 209, Positions209({{1, 0.2}}));
        QTRY_VERIFY(!s.session()->getDataPos().live().empty());
        const CPositionNlf position = s.session()->getDataPos().live().front();
        CGivenWidgetComponent component;
        QVERIFY(attach(component, frame, s));
        CInstrument* eur = s.session()->Instruments()->getInstrumentForId(1);
        quote(s, eur, 1.3456f);
        QVERIFY(s.widget->ShowLimitDialog(&position));
        QLabel* result = s.widget->limitDialog()->resultLabel();
        QVERIFY2(result->text().contains(QLatin1Char('.')), qPrintable(result->text()));
        QCOMPARE(loseFeed(component, eur), 0);
        QCOMPARE(result->text(), QStringLiteral("n/a"));
        quote(s, eur, 1.3460f);
        QVERIFY2(result->text().contains(QLatin1Char('.')), qPrintable(result->text()));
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

    // "Close position" and "Change trade limits" at a closed market, with a
    // position held from before it closed and with none: every road (the
    // main window's tool bar and menus, the position form's buttons, Delete
    // and double-click, the row menu) is refused in the words "Trade" has,
    // each in its own loop, and no dialog opens whose button could send
    // nothing.
    void closeAndLimitsAtAClosedMarket_data()
    {
        QTest::addColumn<int>("kind"); // 1 limits, 2 close
        QTest::addColumn<int>("road"); // 0 main window, 1 position form, 2 row menu
        QTest::addColumn<bool>("held");
        const char* kinds[] = {"", "limits", "close"};
        const char* roads[] = {"main window", "position form", "row menu"};
        for (int kind = 1; kind <= 2; ++kind)
            for (int road = 0; road < 3; ++road)
                for (bool held : {true, false}) {
                    // Without a position the row menu greys both entries.
                    if (road == 2 && !held)
                        continue;
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3")
                                                 .arg(QLatin1String(kinds[kind]), QLatin1String(roads[road]),
                                                      held ? QStringLiteral("position held")
                                                           : QStringLiteral("no position"))))
                        << kind << road << held;
                }
    }
    void closeAndLimitsAtAClosedMarket()
    {
        QFETCH(int, kind);
        QFETCH(int, road);
        QFETCH(bool, held);
        CWidgetSession s;
        s.instruments = QByteArray();
        if (held)
            s.loginPositions = Positions209({{1, 1.0}});
        QVERIFY(s.logIn(0));
        QCOMPARE(s.session()->Instruments()->count(), 0);
        QCOMPARE(s.session()->getDataPos().live().empty(), !held);
        s.session()->userInfo().balance = 1000000.0;
        if (held && road == 2) {
            // The row the trader right-clicks is the selected one.
            QVERIFY(s.widget->positionForm());
            QTreeWidget* tree = s.widget->positionForm()->tree();
            QTRY_COMPARE(tree->topLevelItemCount(), 1);
            tree->setCurrentItem(tree->topLevelItem(0));
            QVERIFY(s.widget->positionForm()->GetCurrentExPosition());
        }
        CNestedModalRunner runner;
        QStringList texts;
        CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyFormMessage");
        script.trigger = [&texts] {
            if (auto* form = qobject_cast<CMyFormMessage*>(QApplication::activeModalWidget()))
                texts << form->text();
        };
        runner.setScript(script);
        const CPositionNlf* position = held ? &s.session()->getDataPos().live().front() : nullptr;
        if (road == 0) {
            // The tool bar's and the menus' commands name the pair the
            // trader has chosen in the main window.
            if (kind == 2) {
                fxdChangePos record;
                std::memset(&record, 0, sizeof(record));
                record.session = s.session();
                std::strcpy(record.instrument, "EURUSD");
                QCOMPARE(s.session()->ClosePosition(&record), 0);
            } else {
                fxdChangeOrder record;
                std::memset(&record, 0, sizeof(record));
                record.session = s.session();
                std::strcpy(record.instrument, "EURUSD");
                QCOMPARE(s.session()->AddOrder(&record), 0);
            }
        } else if (road == 1) {
            QCoreApplication::postEvent(s.widget.get(),
                                        new events::EventPosition(events::Position, kind, position, nullptr, false));
        } else {
            s.widget->ShowMainPopupMenu(QPoint(10, 10));
            QMenu* menu = s.widget->mainPopupMenu();
            QVERIFY(menu);
            menu->hide();
            const QString label = kind == 1 ? QStringLiteral("Limits") : QStringLiteral("Close position");
            QAction* action = nullptr;
            for (QAction* a : menu->actions())
                if (a->text() == label)
                    action = a;
            QVERIFY(action);
            action->trigger();
        }
        QTRY_COMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(texts, QStringList{QStringLiteral("This currency pair cannot be traded on this account now.")});
        QCOMPARE(runner.timedOut, 0);
        for (const CStateNoModalWidget* entry : s.widget->noModalWidgets().entries())
            QVERIFY2(!entry->widget->isVisible(), entry->widget->metaObject()->className());
        QVERIFY(s.bodiesOf(146).isEmpty());
    }
};

QTEST_MAIN(TestDealingWidget)
#include "tst_dealingwidget.moc"
