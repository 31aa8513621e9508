// The dealing widget's settings with its session logged in to the scripted
// dealer and a main window that records what it is sent: the settings page
// and how it is shown, what applying it changes (the masked figures, the
// execution-mode switch, the status text), and the workspace node through a
// document of the real core.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/gui/propertyhead.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/account/lastloginproperty.h"
#include "modules/dealing/account/remacctname.h"
#include "modules/dealing/account/showconfirmcheck.h"
#include "modules/dealing/account/showorderinposproperty.h"
#include "modules/dealing/account/showresulttrade.h"
#include "modules/dealing/account/typedealproperty.h"
#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/baseclosedeal.h"
#include "modules/dealing/deal/basedeal.h"
#include "modules/dealing/deal/limitdialog.h"
#include "modules/dealing/deal/propertydeal.h"
#include "modules/dealing/deal/switchparam.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/reports/startreport.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/common/fieldedits.h"
#include "modules/dealing/tests/common/typedmoney.h"
#include "modules/dealing/tests/dealingwidget/widgetsession.h"
#include "modules/dealing/tests/windowsettings/shownpage.h"
#include "modules/dealing/window/fxqsplitter.h"
#include "modules/dealing/window/mypositionform.h"
#include "modules/dealing/window/oneposition.h"
#include "modules/dealing/window/positiontree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace dealingtest;

namespace {
const int EurUsd = 1;

// The main window as these tests need it: it answers whether the page is
// shown, makes the areas of the Widget items when it shows the page, and
// keeps the order of what it is sent and the status texts.
class CSettingsHost : public CTestHost
{
public:
    CSettingsHost() { self() = this; }
    ~CSettingsHost() override
    {
        if (self() == this)
            self() = nullptr;
    }
    FX_MESSAGE_CALLBACK SendCallback() const override { return &CSettingsHost::send; }

    int32_t pageShown = 0;
    QWidget service;
    QList<int> toMainWindow;
    QStringList changeShow;
    QList<int32_t> dealParam;

private:
    static CSettingsHost*& self()
    {
        static CSettingsHost* host = nullptr;
        return host;
    }
    static int send(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
    {
        CSettingsHost* host = self();
        if (!host)
            return 1;
        host->messages << message;
        CRecordingSend::Send(target, message, wparam, lparam);
        if (target == host->mainWindow) {
            host->toMainWindow << message;
            if (message == PROPERTY_IS_SHOW && lparam)
                *reinterpret_cast<int32_t*>(lparam) = host->pageShown;
            if ((message == PROPERTY_SHOW_PAGE || message == PROPERTY_RESHOW_PAGE) && wparam)
                settingstest::MakeItemAreas(*reinterpret_cast<PROPERTY_PAGE*>(wparam), &host->service);
            if (message == FX_WINDOWCOMPONENT_CHANGE_SHOW && wparam)
                host->changeShow << QString::fromLatin1(reinterpret_cast<const fxwcChangeShow*>(wparam)->status);
            if (message == MWI_SET_DEAL_PARAM && wparam)
                host->dealParam << reinterpret_cast<const mwiDealParam*>(wparam)->dealDialog;
        }
        return host->answer ? host->answer(message, wparam) : 0;
    }
};

QString unitsText(const unsigned short* units, int capacity)
{
    int n = 0;
    while (n < capacity && units[n])
        ++n;
    return QString::fromUtf16(units, n);
}

// Group and item of the page's item with that name.
QPair<int, int> findItem(const PROPERTY_PAGE& page, const QString& name)
{
    for (int g = 0; g < page.groupCount; ++g) {
        const LIST_PROPERTY& list = page.groups[g].properties;
        for (int i = 0; i < list.count; ++i)
            if (unitsText(list.items[i]->name, PROPERTY_NAME_UNITS) == name)
                return {g, i};
    }
    return {-1, -1};
}

constexpr int Sentinel = QEvent::User + 901;
} // namespace

class TestWidgetSettings : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    fxtest::XercesScope xerces;
    std::unique_ptr<CWidgetSession> ws;
    CSettingsHost* host = nullptr;
    QStringList modal;

    CWidgetIdsStandart* widget() const { return ws->widget.get(); }

    // A workspace document of the real core and the frame's node in it.
    std::unique_ptr<CCore> core;
    void* document = nullptr;
    QString documentPath;

    void openDocument(bool fresh)
    {
        if (!core) {
            core = std::make_unique<CCore>();
            core->SetPaths(env.dir.path() + "/root", env.dir.path());
            documentPath = env.dir.path() + "/workspace.xml";
        }
        coreXmlFile file;
        std::memset(&file, 0, sizeof(file));
        std::memcpy(file.path, documentPath.utf16(), size_t(documentPath.size()) * 2);
        SendMessageCallback(core.get(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), fresh ? 1 : 0);
        document = file.document;
    }
    bool closeDocument()
    {
        const int result = SendMessageCallback(core.get(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(document), 0);
        document = nullptr;
        return result == 0;
    }
    std::unique_ptr<CXMLWorkData> frame()
    {
        return std::make_unique<CXMLWorkData>(core.get(), document, "FRAME", &SendMessageCallback);
    }
    QStringList childrenOf(CXMLWorkData* node)
    {
        QStringList names;
        for (const CCoreSzItem& child : node->children())
            names << child.name;
        return names;
    }
    QStringList idsChildren()
    {
        std::unique_ptr<CXMLWorkData> parent = frame();
        std::unique_ptr<CXMLWorkData> ids(parent->createNode("IDSQUARNE", 0));
        return ids ? childrenOf(ids.get()) : QStringList();
    }
    // The widget's splitter; one with two parts when the widget has none yet.
    CFxQSplitter* splitter()
    {
        CFxQSplitter* s = widget()->findChild<CFxQSplitter*>();
        if (!s) {
            s = new CFxQSplitter(Qt::Vertical, widget());
            s->addWidget(new QWidget);
            s->addWidget(new QWidget);
        }
        // The two default heights leave 10 pixels: a handle of that width
        // lets the parts take exactly what the node gives.
        s->setHandleWidth(10);
        // The splitter may follow the widget's size.
        widget()->resize(400, 500);
        s->resize(400, 500);
        widget()->show();
        return s;
    }

    // Logs in after the recording main window took the host's place.
    bool start(int dealType = 1, int range = -1)
    {
        ws = std::make_unique<CWidgetSession>();
        ws->host.reset();
        host = new CSettingsHost;
        ws->host.reset(host);
        return ws->logIn(dealType, range);
    }

    // The page as the service hands it back after the user changed one item.
    std::unique_ptr<CPropertyHead> answered(const QString& name, const QVariant& value)
    {
        auto copy = std::make_unique<CPropertyHead>(widget()->propertyPage()->page());
        if (!name.isEmpty()) {
            const QPair<int, int> at = findItem(copy->page(), name);
            if (at.first < 0)
                return nullptr;
            copy->SetProperty(at.first, at.second, value);
        }
        return copy;
    }

    // Every event posted to the widget so far has been handled.
    void settle()
    {
        QCoreApplication::postEvent(widget(), new QEvent(QEvent::Type(Sentinel)));
        QTRY_VERIFY(widget()->postedEvents().contains(Sentinel));
    }

private slots:
    void initTestCase() { env.setUp(); }
    void init()
    {
        modal.clear();
        dealing::setSoundPlayer([](int, const QString&) {});
        dealing::setModalRunner([this](QDialog& dialog) {
            modal << QString::fromLatin1(dialog.metaObject()->className());
            return int(QDialog::Rejected);
        });
    }
    void cleanup()
    {
        if (document)
            closeDocument();
        core.reset();
        ws.reset();
        host = nullptr;
        dealing::setModalRunner(nullptr);
        dealing::setSoundPlayer(nullptr);
    }

    void thePage()
    {
        QVERIFY(start());
        const PROPERTY_PAGE& page = widget()->propertyPage()->page();
        QCOMPARE(unitsText(page.name, PROPERTY_NAME_UNITS), QStringLiteral("Trading Platform"));
        QCOMPARE(unitsText(page.description, PROPERTY_TEXT_UNITS), QStringLiteral("Trading Platform"));
        QCOMPARE(unitsText(page.caption, PROPERTY_TEXT_UNITS), QStringLiteral("Trading Platform"));
        QCOMPARE(page.owner.handle, host->componentInterface);
        QCOMPARE(page.owner.object, static_cast<void*>(static_cast<QWidget*>(widget())));
        struct Expected
        {
            int type;
            QString name;
            int width;
            int height;
        };
        const QList<QPair<QString, QList<Expected>>> groups = {
            {QStringLiteral("Dealing type"), {{PROPERTY_WIDGET, QStringLiteral("Dealing type"), 300, 60}}},
            {QStringLiteral("Personal information"),
             {{PROPERTY_BOOLEAN, QStringLiteral("Show account number"), 0, 0},
              {PROPERTY_BOOLEAN, QStringLiteral("Show account balance"), 0, 0},
              {PROPERTY_WIDGET, QStringLiteral("Remember me"), 300, 20}}},
            {QStringLiteral("Sound"), {{PROPERTY_WIDGET, QStringLiteral("Sound"), 300, 90}}},
        };
        QCOMPARE(page.groupCount, int(groups.size()));
        for (int g = 0; g < groups.size(); ++g) {
            QCOMPARE(unitsText(page.groups[g].name, PROPERTY_NAME_UNITS), groups[g].first);
            const LIST_PROPERTY& list = page.groups[g].properties;
            QCOMPARE(list.count, int(groups[g].second.size()));
            for (int i = 0; i < list.count; ++i) {
                const Expected& e = groups[g].second[i];
                const PROPERTY* item = list.items[i];
                QCOMPARE(int(item->type), e.type);
                QCOMPARE(unitsText(item->name, PROPERTY_NAME_UNITS), e.name);
                QCOMPARE(unitsText(item->hint, PROPERTY_TEXT_UNITS), e.name);
                if (e.type == PROPERTY_WIDGET) {
                    const auto* area = static_cast<const PROPERTY_WIDGET_VALUE*>(item->value);
                    QCOMPARE(area->width, e.width);
                    QCOMPARE(area->height, e.height);
                }
            }
        }
        QCOMPARE(&widget()->typeDealProperty()->ranges(), &widget()->dealTypeRanges());
    }

    void showingThePage_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("not shown") << 0
                                   << QList<int>{PROPERTY_IS_SHOW, PROPERTY_SHOW_TASKBAR_TAB, PROPERTY_SHOW_PAGE,
                                                 PROPERTY_SET_TAB_ORDERS};
        QTest::newRow("shown") << 1 << QList<int>{PROPERTY_IS_SHOW, PROPERTY_RESHOW_PAGE, PROPERTY_SET_TAB_ORDERS};
    }
    void showingThePage()
    {
        QFETCH(int, shown);
        QFETCH(QList<int>, order);
        QVERIFY(start());
        host->pageShown = shown;
        host->toMainWindow.clear();
        widget()->ShowPropertyIds();
        QCOMPARE(host->toMainWindow, order);
        // The editors were filled after the page was shown, with the
        // session's execution mode.
        CPropertyDeal* editor = widget()->typeDealProperty()->editor();
        QVERIFY(editor);
        QCOMPARE(editor->modeList()->currentIndex(), int(CPropertyDeal::ItemInstant));
        QVERIFY(widget()->lastLoginProperty()->checkBox());
    }

    void terminalProperties()
    {
        QVERIFY(start());
        widget()->ShowPropertyIdsQuarne();
        QCOMPARE(host->dealParam, QList<int32_t>{0});
    }

    // Applying "Show account balance" off hides the band's figure and the
    // rows' profit and loss; "Show account number" off hides the account.
    // The window's show-result flag masks the band's figure too.
    void applyingTheAccountSwitches()
    {
        QVERIFY(start());
        auto* form = new CMyPositionForm(widget()->session(), widget());
        widget()->resize(1000, 400);
        form->resize(1000, 400);
        widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget()));
        form->ChangeShowState(pfssWork);
        CIdsObject* session = widget()->session();
        CPositionNlf position;
        position.instrumentId = EurUsd;
        position.amount = 1000000;
        position.openRate = 13456;
        position.digits = 4;
        position.instrument = session->Instruments()->getInstrumentForId(EurUsd);
        position.profit = 12.5f;
        session->getDataPos().live() = {position};
        session->getDataPos().profitTotal = 12.5f;
        emit session->ChangeShowParameter();
        QTRY_COMPARE(form->tree()->topLevelItemCount(), 1);
        auto* row = static_cast<COnePosition*>(form->tree()->topLevelItem(0));

        // The band as painted once the figure rose from 0 to the total and
        // stopped there: its colour and arrow are then the same for any
        // positive total, and only the figure's text can differ.
        auto band = [&](float total) {
            session->getDataPos().profitTotal = 0;
            form->grab();
            form->grab();
            session->getDataPos().profitTotal = total;
            form->grab();
            return form->grab(QRect(0, 0, form->width(), CMyPositionForm::BandHeight)).toImage();
        };
        QVERIFY(band(12.5f) != band(40.0f));
        // The window's show-result flag clear masks the figure as well.
        widget()->showResultTrade() = false;
        QCOMPARE(band(12.5f), band(40.0f));
        widget()->showResultTrade() = true;
        QVERIFY(band(12.5f) != band(40.0f));

        std::unique_ptr<CPropertyHead> page = answered(QStringLiteral("Show account balance"), false);
        QVERIFY(page);
        QSignalSpy taken(session, SIGNAL(changeDepo()));
        widget()->applyProperty(&page->page(), 1);
        QVERIFY(!widget()->property().showStateAccount);
        QCOMPARE(taken.count(), 1);
        QCOMPARE(row->text(4), QStringLiteral("***** "));
        QCOMPARE(band(12.5f), band(40.0f));
        QString balance;
        QCOMPARE(ShowDeposit(session, balance, QStringLiteral("*****")), QStringLiteral("*****"));
        QCOMPARE(host->changeShow, QStringList{QStringLiteral("Apply property in Ids")});

        QString account;
        QVERIFY(ShowNameAccount(session, account, QStringLiteral("*****")) != QStringLiteral("*****"));
        page = answered(QStringLiteral("Show account number"), false);
        widget()->applyProperty(&page->page(), 1);
        QVERIFY(!widget()->property().showNumAccount);
        QCOMPARE(ShowNameAccount(session, account, QStringLiteral("*****")), QStringLiteral("*****"));
        QCOMPARE(host->changeShow.size(), 2);
    }

    // The four items the page does not build, on a page of their own: the
    // two window flags go to the page and back, the show-result one
    // refreshing the account labels; the two others add no entry.
    void itemsThePageDoesNotBuild()
    {
        QVERIFY(start());
        CPropertyWork page(host->mainWindow, nullptr, widget(), host->SendCallback());
        const int group = page.CreatePropertyGroup(QStringLiteral("More"));
        QVERIFY(group >= 0);
        CListOnePropery items(&page);
        auto* remember = new CRemAcctName(&page, 0, group, widget()->rememberAccountName(), QStringLiteral("Remember"),
                                          QStringLiteral("Remember"));
        auto* results = new CShowResultTrade(&page, 0, group, widget()->showResultTrade(), widget()->session(),
                                             QStringLiteral("Results"), QStringLiteral("Results"));
        auto* confirm =
            new CShowConfirmCheck(&page, 0, group, widget()->property(), QStringLiteral("Confirm"), QString());
        auto* orders =
            new CShowOrderInPosProperty(&page, 0, group, widget()->property(), QStringLiteral("Orders"), QString());
        for (COneProperty* item : std::initializer_list<COneProperty*>{remember, results, confirm, orders})
            QVERIFY(items.addProperty(item) > 0);
        QCOMPARE(page.getCountPropertyInGroup(group), 2);
        QCOMPARE(remember->item(), 0);
        QCOMPARE(results->item(), 1);
        QCOMPARE(confirm->item(), -1);
        QCOMPARE(orders->item(), -1);
        QCOMPARE(page.GetPropertyItem(group, 0), QVariant(false));
        QCOMPARE(page.GetPropertyItem(group, 1), QVariant(true));

        // The page's values become the flags; only the show-result flag
        // refreshes the account labels.
        page.SetProperty(group, 0, true);
        page.SetProperty(group, 1, false);
        QSignalSpy refreshed(widget()->session(), SIGNAL(changeDepo()));
        stateChangeProperty state;
        items.checkParameters(state);
        QVERIFY(widget()->rememberAccountName());
        QVERIFY(!widget()->showResultTrade());
        QCOMPARE(refreshed.count(), 1);
        QVERIFY(!state.changed);

        // The flags go to the page, and the service is told to show them again.
        widget()->rememberAccountName() = false;
        widget()->showResultTrade() = true;
        const int reshownBefore = host->toMainWindow.count(PROPERTY_RESHOW_ITEM);
        QCOMPARE(items.setParameters(), 0);
        QCOMPARE(page.GetPropertyItem(group, 0), QVariant(false));
        QCOMPARE(page.GetPropertyItem(group, 1), QVariant(true));
        QCOMPARE(host->toMainWindow.count(PROPERTY_RESHOW_ITEM), reshownBefore + 2);
        QCOMPARE(page.getCountPropertyInGroup(group), 2);
    }

    // With the window's show-result flag clear, the session masks the
    // results it is asked to word; set, it leaves them.
    void resultsFollowTheShowResultFlag()
    {
        QVERIFY(start());
        CIdsObject* session = widget()->session();
        QString shown = QStringLiteral("-1,250.50");
        session->GetResultStr(shown);
        QCOMPARE(shown, QStringLiteral("-1,250.50"));
        widget()->showResultTrade() = false;
        session->GetResultStr(shown);
        QCOMPARE(shown, QStringLiteral("$$$$"));
        widget()->showResultTrade() = true;
        shown = QStringLiteral("12.00");
        session->GetResultStr(shown);
        QCOMPARE(shown, QStringLiteral("12.00"));
    }

    // What the page's deal-type editor holds is what a switch asks for; an
    // unchanged page asks for none.
    void executionModeThroughThePage_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("range"); // -2: left as it is
        QTest::addColumn<int>("dealType");
        QTest::addColumn<int>("marketRange");
        QTest::newRow("instant to request quote") << int(CPropertyDeal::ItemFixedPrice) << -2 << 0 << -1;
        QTest::newRow("range only") << int(CPropertyDeal::ItemInstant) << 10 << 1 << 10;
        QTest::newRow("unchanged") << int(CPropertyDeal::ItemInstant) << -2 << -1 << -1;
    }
    void executionModeThroughThePage()
    {
        QFETCH(int, mode);
        QFETCH(int, range);
        QFETCH(int, dealType);
        QFETCH(int, marketRange);
        QVERIFY(start(1, -1));
        widget()->ShowPropertyIds();
        CPropertyDeal* editor = widget()->typeDealProperty()->editor();
        QVERIFY(editor);
        if (mode != editor->modeList()->currentIndex()) {
            editor->modeList()->setCurrentIndex(mode);
            editor->ChangeList(mode);
        }
        if (range != -2) {
            editor->rangeButton()->setChecked(true);
            editor->rangeBox()->setValue(range);
        }
        std::unique_ptr<CPropertyHead> page = answered(QString(), QVariant());
        widget()->applyProperty(&page->page(), 1);
        settle();
        if (dealType < 0) {
            QVERIFY(!widget()->postedEvents().contains(events::SwitchDealType));
            QVERIFY(modal.isEmpty());
            QVERIFY(ws->bodiesOf(186).isEmpty());
            return;
        }
        QCOMPARE(widget()->postedEvents().count(events::SwitchDealType), 1);
        QCOMPARE(modal, QStringList{QStringLiteral("switc_param::CSwitchparam")});
        QTRY_COMPARE(ws->bodiesOf(186).size(), 1);
        QCOMPARE(int(widget()->dealTypeRanges().dealType), dealType);
        QCOMPARE(int(widget()->dealTypeRanges().marketRange), marketRange);
    }

    // The session's ranges here run from 2: a 1 is no range, and the box
    // keeps the 10 it held.
    void rangeTypedOnThePage_data() { addTypedRangeRows(10, 2); }
    // The range the page switches to is the whole points the trader typed,
    // never a larger one made of a refused key; what the box did not take
    // is told first, in a notice answered in its own loop, and that apply
    // switches nothing: the next one switches to what the box reads.
    void rangeTypedOnThePage()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(int, meant);
        QFETCH(int, then);
        QFETCH(int, changed);
        QFETCH(QString, notTaken);
        QVERIFY(start(1, -1));
        widget()->ShowPropertyIds();
        CPropertyDeal* editor = widget()->typeDealProperty()->editor();
        QVERIFY(editor);
        editor->setLocale(locale);
        editor->rangeButton()->setChecked(true);
        editor->rangeBox()->setValue(10);
        enterMoney(editor->rangeBox(), typed, pasted);
        CNestedModalRunner runner;
        QStringList told;
        const auto apply = [&] {
            watchFieldNotices(runner, told);
            std::unique_ptr<CPropertyHead> page = answered(QString(), QVariant());
            widget()->applyProperty(&page->page(), 1);
            settle();
        };

        apply();
        if (meant >= 0) {
            QTRY_COMPARE(ws->bodiesOf(186).size(), 1);
            QCOMPARE(int(widget()->dealTypeRanges().marketRange), meant);
            QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
            return;
        }
        QCOMPARE(told.size(), 2);
        QCOMPARE(told[0], QStringLiteral("Market range"));
        QVERIFY2(namesNotTaken(told[1], notTaken), qPrintable(told[1]));
        QVERIFY2(told[1].contains(QStringLiteral("Nothing was sent.")), qPrintable(told[1]));
        // The box shows what an apply switches to once the trader has
        // changed it.
        QCOMPARE(editor->rangeBox()->cleanText(), locale.toString(changed));
        QVERIFY(ws->bodiesOf(186).isEmpty());

        // Every bare apply after the notice tells again and switches nothing.
        for (const char* press : {"second apply", "third apply"}) {
            told.clear();
            apply();
            if (then >= 0)
                break;
            // The page's switch comes in an event of its own.
            QTRY_VERIFY2(told.size() == 2,
                         qPrintable(QString::fromLatin1(press) + QLatin1Char(' ') + told.join(QLatin1Char('|'))));
            QVERIFY2(told[1].endsWith(changeTheRange()), qPrintable(told[1]));
            QVERIFY(ws->bodiesOf(186).isEmpty());
        }
        if (then < 0) {
            changeText(editor->rangeBox());
            told.clear();
            apply();
        }
        QTRY_COMPARE(ws->bodiesOf(186).size(), 1);
        QCOMPARE(int(widget()->dealTypeRanges().marketRange), then >= 0 ? then : changed);
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
        QCOMPARE(runner.timedOut, 0);
    }

    // After a notice of keys not taken, a range the trader steps to on the
    // page is his change: the next apply switches to what the box shows.
    void steppedRangeOnThePageIsTaken_data()
    {
        addStepColumns();
        addStepRows(QString());
    }
    void steppedRangeOnThePageIsTaken()
    {
        QFETCH(int, how);
        QFETCH(int, steps);
        QVERIFY(start(1, -1));
        widget()->ShowPropertyIds();
        CPropertyDeal* editor = widget()->typeDealProperty()->editor();
        QVERIFY(editor);
        editor->rangeButton()->setChecked(true);
        editor->rangeBox()->setValue(10);
        enterMoney(editor->rangeBox(), QStringLiteral("12e3"), false);
        CNestedModalRunner runner;
        QStringList told;
        const auto apply = [&] {
            watchFieldNotices(runner, told);
            std::unique_ptr<CPropertyHead> page = answered(QString(), QVariant());
            widget()->applyProperty(&page->page(), 1);
            settle();
        };
        apply();
        QCOMPARE(told.size(), 2);
        QVERIFY2(namesNotTaken(told[1], QStringLiteral("e3")), qPrintable(told[1]));
        QCOMPARE(editor->rangeBox()->value(), 12);
        stepAsTrader(editor->rangeBox(), how);
        const int shown = 12 + steps;
        QCOMPARE(editor->rangeBox()->value(), shown);
        told.clear();
        apply();
        QTRY_COMPARE(ws->bodiesOf(186).size(), 1);
        QCOMPARE(int(widget()->dealTypeRanges().marketRange), shown);
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
        QCOMPARE(runner.timedOut, 0);
    }

    // Closed without applying: nothing the page holds is taken, the editor
    // shows the session's mode again, and nothing is switched or reported.
    void closingWithoutApplying()
    {
        QVERIFY(start(1, -1));
        widget()->ShowPropertyIds();
        CPropertyDeal* editor = widget()->typeDealProperty()->editor();
        editor->modeList()->setCurrentIndex(CPropertyDeal::ItemFixedPrice);
        editor->ChangeList(CPropertyDeal::ItemFixedPrice);
        std::unique_ptr<CPropertyHead> page = answered(QStringLiteral("Show account balance"), false);
        QSignalSpy taken(widget()->session(), SIGNAL(changeDepo()));
        widget()->applyProperty(&page->page(), 0);
        settle();
        QVERIFY(widget()->property().showStateAccount);
        QCOMPARE(taken.count(), 0);
        QVERIFY(host->changeShow.isEmpty());
        QVERIFY(!widget()->postedEvents().contains(events::SwitchDealType));
        editor = widget()->typeDealProperty()->editor();
        QVERIFY(editor);
        QCOMPARE(editor->modeList()->currentIndex(), int(CPropertyDeal::ItemInstant));
        QCOMPARE(int(widget()->dealTypeRanges().dealType), 1);
        // A page that is not the widget's own state changes nothing either.
        widget()->applyProperty(nullptr, 1);
        QCOMPARE(taken.count(), 0);
    }

    // The dealer refused the switch: the editor shows the session's ranges.
    void aRefusedSwitchPutsTheEditorBack()
    {
        QVERIFY(start(1, -1));
        widget()->ShowPropertyIds();
        CPropertyDeal* editor = widget()->typeDealProperty()->editor();
        editor->rangeButton()->setChecked(true);
        editor->rangeBox()->setValue(10);
        std::unique_ptr<CPropertyHead> page = answered(QString(), QVariant());
        widget()->applyProperty(&page->page(), 1);
        QCOMPARE(int(widget()->dealTypeRanges().marketRange), 10);
        QCoreApplication::postEvent(widget(),
                                    new events::SwitchedEvent(events::SwitchFailed, QStringLiteral("Dealing type"),
                                                              QStringLiteral("Market range is not supported")));
        QTRY_VERIFY(widget()->postedEvents().contains(events::SwitchFailed));
        QCOMPARE(int(widget()->dealTypeRanges().marketRange), -1);
        editor = widget()->typeDealProperty()->editor();
        QVERIFY(editor);
        QVERIFY(editor->anyPriceButton()->isChecked());
    }

    // The login page's remember box reaches the settings and the page.
    void theLoginPagesRememberSwitch()
    {
        QVERIFY(start());
        widget()->ShowPropertyIds();
        widget()->SetPropertyLastLogin(false);
        QVERIFY(!widget()->property().memNumAccount);
        QVERIFY(!widget()->lastLoginProperty()->checkBox()->isChecked());
        widget()->SetPropertyLastLogin(true);
        QVERIFY(widget()->property().memNumAccount);
        QVERIFY(widget()->lastLoginProperty()->checkBox()->isChecked());
    }
    void workspaceRoundTrip()
    {
        QVERIFY(start());
        openDocument(true);
        QVERIFY(document);
        CFxQSplitter* parts = splitter();
        parts->setSizes({300, 190});
        const QList<int> saved = parts->sizes();
        CIdsProperty& settings = widget()->property();
        settings.showNumAccount = false;
        settings.showStateAccount = false;
        settings.sounds.enabledSounds = false;
        settings.memNumAccount = true;
        settings.lastLogin = QStringLiteral("demo");
        widget()->dealDialog()->move(123, 77);
        widget()->Serialize(frame().get(), 0);

        settings.showNumAccount = true;
        settings.showStateAccount = true;
        settings.sounds.enabledSounds = true;
        settings.memNumAccount = false;
        settings.lastLogin.clear();
        parts->setSizes({100, 390});
        widget()->dealDialog()->move(5, 5);
        QSignalSpy taken(widget()->session(), SIGNAL(changeDepo()));
        widget()->Serialize(frame().get(), 1);

        QVERIFY(!settings.showNumAccount);
        QVERIFY(!settings.showStateAccount);
        QVERIFY(!settings.sounds.enabledSounds);
        QVERIFY(settings.memNumAccount);
        QCOMPARE(settings.lastLogin, QStringLiteral("demo"));
        QCOMPARE(parts->sizes(), saved);
        QCOMPARE(widget()->dealDialog()->pos(), QPoint(123, 77));
        QCOMPARE(taken.count(), 1);
        // The page shows what was loaded.
        const PROPERTY_PAGE& page = widget()->propertyPage()->page();
        const QPair<int, int> balance = findItem(page, QStringLiteral("Show account balance"));
        QCOMPARE(widget()->propertyPage()->GetPropertyItem(balance.first, balance.second), QVariant(false));
    }

    // Dialog places go into the workspace and come back from it only while
    // the trader wants them kept.
    void placesOnlyWhileKept_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::newRow("kept") << true;
        QTest::newRow("not kept") << false;
    }
    void placesOnlyWhileKept()
    {
        QFETCH(bool, kept);
        QVERIFY(start());
        openDocument(true);
        splitter();
        CIdsProperty& settings = widget()->property();
        settings.savePlaceWin = kept;
        widget()->dealDialog()->move(123, 77);
        widget()->Serialize(frame().get(), 0);
        QCOMPARE(idsChildren().contains(QStringLiteral("PLACEMENT_WIDGET")), kept);
        QVERIFY(idsChildren().contains(QStringLiteral("SP_POSITION")));
        QVERIFY(idsChildren().contains(QStringLiteral("IDSQUARNE_PROP")));

        // A node that holds places, and says whether they are wanted.
        settings.savePlaceWin = true;
        widget()->Serialize(frame().get(), 0);
        settings.savePlaceWin = kept;
        widget()->Serialize(frame().get(), 0);
        widget()->dealDialog()->move(5, 5);
        settings.savePlaceWin = true;
        widget()->Serialize(frame().get(), 1);
        QCOMPARE(settings.savePlaceWin, kept);
        QCOMPARE(widget()->dealDialog()->pos(), kept ? QPoint(123, 77) : QPoint(5, 5));
    }

    // The dialog set is built when first wanted: places a workspace gives
    // before then wait for it, and a save before then keeps them.
    void placesWaitForTheDialogSet()
    {
        QVERIFY(start());
        openDocument(true);
        const auto set = [this]() -> QList<QWidget*> {
            return {static_cast<QWidget*>(widget()->dealDialog()), static_cast<QWidget*>(widget()->closeDialog()),
                    static_cast<QWidget*>(widget()->limitDialog()), static_cast<QWidget*>(widget()->wizardDialog()),
                    static_cast<QWidget*>(widget()->startReportDialog())};
        };
        QList<QPoint> places;
        for (QWidget* dialog : set()) {
            places << QPoint(100 + 11 * places.size(), 60 + 7 * places.size());
            dialog->move(places.back());
        }
        widget()->Serialize(frame().get(), 0);

        // A new window loads the workspace and saves it again before any of
        // its dialogs was wanted; a third loads that.
        for (int round = 0; round < 2; ++round) {
            ws->widget = std::make_unique<CWidgetIdsStandart>();
            QVERIFY(!widget()->dialogSetBuilt());
            widget()->Serialize(frame().get(), 1);
            QVERIFY(!widget()->dialogSetBuilt());
            if (round == 0) {
                widget()->Serialize(frame().get(), 0);
                QVERIFY(!widget()->dialogSetBuilt());
            }
        }
        const QList<QWidget*> built = set();
        for (int i = 0; i < built.size(); ++i)
            QCOMPARE(built[i]->pos(), places[i]);
    }

    void anEmptyNodeGivesTheDefaultDivision()
    {
        QVERIFY(start());
        openDocument(true);
        {
            std::unique_ptr<CXMLWorkData> parent = frame();
            std::unique_ptr<CXMLWorkData> ids(parent->createNode("IDSQUARNE", 0));
            QVERIFY(ids);
        }
        CFxQSplitter* parts = splitter();
        parts->setSizes({200, parts->height() - 210});
        widget()->Serialize(frame().get(), 1);
        // The default asks 100 for the strip; the strip keeps its least
        // height of 160 and the form takes the rest.
        QCOMPARE(parts->widget(1)->minimumHeight(), 160);
        QCOMPARE(parts->sizes(), (QList<int>{parts->height() - parts->handleWidth() - 160, 160}));
    }

    // The remembered login is kept; the password never is.
    void theWorkspaceHoldsNoPassword_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::newRow("login remembered") << true;
        QTest::newRow("login not remembered") << false;
    }
    void theWorkspaceHoldsNoPassword()
    {
        QFETCH(bool, remember);
        QVERIFY(start());
        openDocument(true);
        widget()->property().memNumAccount = remember;
        widget()->SetLastLogin(QStringLiteral("demo"));
        widget()->Serialize(frame().get(), 0);
        QVERIFY(closeDocument());
        QFile file(documentPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("IDSQUARNE_PROP"));
        QCOMPARE(text.contains("demo"), remember);
        QVERIFY(!text.contains("secret"));
    }
};

QTEST_MAIN(TestWidgetSettings)
#include "tst_widgetsettings.moc"
