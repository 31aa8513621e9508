// The dealing widget as the trader meets it: the login page and the position
// form in the splitter above the mini-chart strip, the account and session
// notices other modules hear, the busy rule of the dialog registry, the main
// popup menu's entries, position requests of every kind and the dealer
// messages told apart by their checksum.
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/loopbackpeer.h"
#include "modkit/testing/testenvironment.h"
#include "modkit/text/helpers.h"
#include "modules/dealing/account/accountevents.h"
#include "modules/dealing/account/deadforlife.h"
#include "modules/dealing/account/mydealermessage.h"
#include "modules/dealing/account/nfadialogs.h"
#include "modules/dealing/deal/basedeal.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/reports/startreport.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/common/dealinglog.h"
#include "modules/dealing/tests/dealingwidget/widgetsession.h"
#include "modules/dealing/window/addpositiondialog.h"
#include "modules/dealing/window/listgrapharea.h"
#include "modules/dealing/window/mynowork.h"
#include "modules/dealing/window/mypositionform.h"
#include "modules/dealing/window/positiontree.h"
#include "modules/dealing/widgets/statenomodalwidget.h"
#include "modules/dealing/window/viewreportqn.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QPointer>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

using namespace dealingtest;

namespace {
void* const DealingHandle = reinterpret_cast<void*>(0x803);

// Runs the step inside a page's own event loop, as when a confirmation is
// open over the dealing window while the dealer's messages come.
void insideAPage(QWidget* parent, const std::function<void()>& step)
{
    QDialog page(parent);
    dealing::setModalRunner([&step](QDialog& dialog) {
        QTimer::singleShot(0, &dialog, [&step, &dialog] {
            step();
            dialog.done(QDialog::Accepted);
        });
        return dialog.exec();
    });
    dealing::runModal(page);
    dealing::setModalRunner(nullptr);
}

// A dialog of the registry: notes the events it gets.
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

int noNodeService(void*, int message, FX_WPARAM wparam, FX_LPARAM)
{
    if (message == CORE_CREATE_NODE)
        reinterpret_cast<coreSzCreateNode*>(wparam)->created = nullptr;
    return 0;
}

// The module object on a scripted core, started, so that the widget's
// notices go out as "DealingEvent"; made before the widget's test host so
// that the host answers the session.
struct CModuleCore
{
    CModuleCore()
    {
        core = std::make_unique<fxtest::CFakeCore>();
        module = std::make_unique<CIdsModule>();
        core->Answer(CORE_REGISTER_INTERFACE, [](void*, FX_WPARAM w, FX_LPARAM) {
            auto* key = reinterpret_cast<coreNameInterface*>(w);
            key->pointer = std::strcmp(key->type, iface::Dealing) == 0 ? DealingHandle : reinterpret_cast<void*>(0x804);
            return 0;
        });
        core->Answer(CORE_EMIT_EVENT, [this](void*, FX_WPARAM, FX_LPARAM l) {
            const auto* event = reinterpret_cast<const FXEvent*>(l);
            codes << int(event->code);
            const int code = event->code;
            if (code == FXD_ADD_ACCOUNT || code == FXD_DEL_ACCOUNT)
                accounts << *static_cast<const fxdDealAccount*>(event->payload);
            return 0;
        });
        core->Attach(*module);
        module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        module->ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
    }
    ~CModuleCore()
    {
        module->ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        module.reset();
        core.reset();
    }
    QList<int> accountCodes() const
    {
        QList<int> out;
        for (int code : codes)
            if (code == FXD_ADD_ACCOUNT || code == FXD_DEL_ACCOUNT || code == FXD_CHANGE_STATE_IDS_OBJECT)
                out << code;
        return out;
    }

    std::unique_ptr<fxtest::CFakeCore> core;
    std::unique_ptr<CIdsModule> module;
    QList<int> codes;
    QList<fxdDealAccount> accounts;
};

QAction* actionOf(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}
} // namespace

class TestMainWidget : public QObject
{
    Q_OBJECT
    SocketTestEnvironment sockets;
    std::unique_ptr<fxtest::TestEnvironment> env;
    QStringList shown;

    void record()
    {
        shown.clear();
        dealing::setModalRunner([this](QDialog& dialog) {
            shown << QString::fromLatin1(dialog.metaObject()->className());
            return int(QDialog::Accepted);
        });
    }

private slots:
    void initTestCase() { sockets.setUp(); }
    void init()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        dealing::setSoundPlayer([](int, const QString&) {});
        record();
    }
    void cleanup()
    {
        dealing::setModalRunner(nullptr);
        dealing::setSoundPlayer(nullptr);
        env.reset();
    }

    // ---- registry -------------------------------------------------------------------

    // The hide-free rule: free dialogs are hidden; a busy one stays and
    // forbids another, unless all are to go. Only state 1 is busy; an entry
    // whose dialog is gone is passed over.
    void hideFreeRule_data()
    {
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QList<bool>>("visibleAfter");
        QTest::addColumn<bool>("mayOpen");
        QTest::addColumn<int>("busyIndex");
        QTest::newRow("all free") << QList<int>{0, 0, 0} << false << QList<bool>{false, false, false} << true << -1;
        QTest::newRow("one busy") << QList<int>{0, 1, 0} << false << QList<bool>{false, true, false} << false << 1;
        QTest::newRow("one busy, all") << QList<int>{0, 1, 0} << true << QList<bool>{false, false, false} << true << 1;
        QTest::newRow("two busy") << QList<int>{1, 0, 1} << false << QList<bool>{true, false, true} << false << 0;
        QTest::newRow("state 2 is free") << QList<int>{2, 0, 0} << false << QList<bool>{false, false, false} << true
                                         << -1;
    }
    void hideFreeRule()
    {
        QFETCH(QList<int>, states);
        QFETCH(bool, all);
        QFETCH(QList<bool>, visibleAfter);
        QFETCH(bool, mayOpen);
        QFETCH(int, busyIndex);
        std::vector<std::unique_ptr<QWidget>> dialogs;
        std::vector<std::unique_ptr<CStateNoModalWidget>> entries;
        CListNoModalWidget registry;
        registry.append(nullptr);
        for (int state : states) {
            dialogs.push_back(std::make_unique<QWidget>());
            dialogs.back()->show();
            entries.push_back(std::make_unique<CStateNoModalWidget>());
            entries.back()->state = state;
            entries.back()->widget = dialogs.back().get();
            registry.append(entries.back().get());
        }
        // A dialog already gone leaves its entry pointing at nothing.
        CStateNoModalWidget gone;
        gone.widget = new QWidget;
        delete gone.widget.data();
        registry.append(&gone);
        QCOMPARE(registry.count(), states.size() + 1);
        QCOMPARE(registry.GetBusyWidget(), busyIndex < 0 ? nullptr : entries[size_t(busyIndex)].get());
        QCOMPARE(registry.SetHideWidget(all), mayOpen);
        for (int i = 0; i < states.size(); ++i)
            QCOMPARE(dialogs[size_t(i)]->isVisible(), visibleAfter.at(i));
        QCOMPARE(registry.GetShowWidget() != nullptr, visibleAfter.contains(true));
    }

    // Placement needs the node: when the core gives none, no dialog hears of it.
    void placementWithoutNode()
    {
        CNotedDialog dialog;
        CStateNoModalWidget entry;
        entry.widget = &dialog;
        CListNoModalWidget registry;
        registry.append(&entry);
        CXMLWorkData parent(reinterpret_cast<void*>(0x3000), reinterpret_cast<void*>(0x3100),
                            reinterpret_cast<void*>(0x3200), &noNodeService);
        registry.SendCommndSavePlacementWidget(&parent);
        registry.SendCommndRestorePlacementWidget(&parent);
        registry.SendCommndSavePlacementWidget(nullptr);
        QCoreApplication::processEvents();
        QVERIFY(dialog.types.isEmpty());
    }

    // The executed-order list: each dialog once, notices queued to the live
    // ones, a dialog that closed by itself taken out, the rest deleted.
    void executedOrderList()
    {
        auto list = std::make_unique<CListDeadNoModalWidget>();
        auto* first = new CNotedDialog;
        auto* second = new CNotedDialog;
        auto* third = new CNotedDialog;
        QPointer<QWidget> firstAlive(first), secondAlive(second);
        list->append(first);
        list->append(first);
        list->append(nullptr);
        list->append(second);
        list->append(third);
        QCOMPARE(list->count(), 3);
        delete third;
        list->PostCommandWidget(events::SkinChanged);
        QVERIFY(first->types.isEmpty());
        QTRY_COMPARE(first->types, QList<int>{events::SkinChanged});
        QTRY_COMPARE(second->types, QList<int>{events::SkinChanged});
        QVERIFY(list->remove(second));
        QVERIFY(!list->remove(second));
        delete second;
        list->clear();
        QVERIFY(!firstAlive);
        QCOMPARE(list->count(), 0);
        auto* kept = new CNotedDialog;
        QPointer<QWidget> keptAlive(kept);
        list->append(kept);
        list.reset();
        QVERIFY(!keptAlive);
    }

    // An executed order has its window once: the list knows it by the
    // closing number, whatever else it holds, and forgets it once it went.
    void executedOrderWindowOncePerPosition()
    {
        CListDeadNoModalWidget list;
        CPositionNlf closed;
        closed.deadNumber = 5;
        CPositionNlf other = closed;
        other.deadNumber = 6;
        QVERIFY(!list.isExistDeadLifePos(closed));
        auto* plain = new QWidget;
        list.append(plain);
        QVERIFY(!list.isExistDeadLifePos(closed));
        auto* window = new CDeadForLife(nullptr, closed, nullptr);
        list.append(window);
        QVERIFY(list.isExistDeadLifePos(closed));
        QVERIFY(!list.isExistDeadLifePos(other));
        delete window;
        QVERIFY(!list.isExistDeadLifePos(closed));
    }

    // ---- what the widget hosts ---------------------------------------------------------

    // The splitter fills the widget: the form (login page while no session
    // works) above, the mini-chart strip below, neither collapsible. After
    // the login the form shows the band (71 pixels), the tree under it and
    // the add-position strip (19 pixels) at its bottom.
    void hostsTheFormAndTheStrip()
    {
        CWidgetSession s;
        QWidget frame;
        frame.resize(1000, 600);
        s.widget->setParent(&frame);
        s.widget->ResizeForParent();
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        CWidgetIdsStandart& widget = *s.widget;
        QCOMPARE(widget.geometry(), QRect(0, 0, 1000, 600));
        auto* splitter = qobject_cast<QSplitter*>(widget.splitter());
        QVERIFY(splitter);
        QCOMPARE(splitter->geometry(), QRect(0, 0, 1000, 600));
        QCOMPARE(splitter->orientation(), Qt::Vertical);
        QCOMPARE(splitter->count(), 2);
        QCOMPARE(splitter->widget(0), static_cast<QWidget*>(widget.positionForm()));
        QCOMPARE(splitter->widget(1), static_cast<QWidget*>(widget.graphArea()));
        QVERIFY(!splitter->childrenCollapsible());
        QCOMPARE(widget.positionForm()->minimumSize(), QSize(800, 255));
        QCOMPARE(widget.graphArea()->minimumSize(), QSize(800, 160));
        CMyPositionForm* form = widget.positionForm();
        QVERIFY(form->loginPage()->isVisible());
        QVERIFY(!form->tree()->isVisible());

        const QImage loginPicture = widget.grab().toImage();
        QCOMPARE(loginPicture.size(), QSize(1000, 600) * loginPicture.devicePixelRatio());
        const QRect loginArea = form->loginPage()->geometry().intersected(form->rect());
        QCOMPARE(loginPicture.pixelColor(loginArea.center()),
                 form->loginPage()->grab().toImage().pixelColor(loginArea.center() - form->loginPage()->pos()));

        QVERIFY(s.logIn(0));
        QTRY_VERIFY(form->tree()->isVisible());
        QVERIFY(!form->loginPage()->isVisible());
        frame.resize(1000, 700);
        widget.ResizeForParent();
        QCOMPARE(splitter->geometry(), QRect(0, 0, 1000, 700));
        QVERIFY(form->height() >= 255);
        QCOMPARE(form->tree()->y(), 71);
        QCOMPARE(form->strip()->height(), 19);
        QCOMPARE(form->strip()->geometry().bottom(), form->height() - 1);
        QCOMPARE(form->tree()->geometry().bottom() + 1, form->strip()->y());
        QCOMPARE(widget.graphArea()->y(), form->height() + splitter->handleWidth());

        // The band, the tree and the strip are where the geometry says, in
        // the widget's own picture.
        const QImage picture = widget.grab().toImage();
        const QImage formPicture = form->grab().toImage();
        for (const QPoint& probe : {QPoint(5, 35), QPoint(300, 71 + 40), QPoint(5, form->height() - 10)})
            QCOMPARE(picture.pixelColor(probe), formPicture.pixelColor(probe));
        QCOMPARE(picture.pixelColor(300, 71 + 40), QColor(Qt::white));

        s.session()->StopIdsSession(tctServer);
        QVERIFY(form->loginPage()->isVisible());
        QVERIFY(!form->tree()->isVisible());
        s.widget->setParent(nullptr);
    }

    // ---- notices to other modules ---------------------------------------------------------

    // A stop after a working session takes the account back (16003); a
    // refused or cancelled login never had one.
    void stopKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("accountGone");
        QTest::newRow("ordinary end") << int(tctServer) << true;
        QTest::newRow("login refused") << int(tctRefused) << false;
        QTest::newRow("login cancelled") << int(tctCancelled) << false;
    }
    void stopKinds()
    {
        QFETCH(int, kind);
        QFETCH(bool, accountGone);
        CModuleCore m;
        CWidgetSession s;
        QCOMPARE(m.accountCodes(), QList<int>{FXD_CHANGE_STATE_IDS_OBJECT});
        QVERIFY(s.logIn(0));
        QCOMPARE(m.accountCodes(), (QList<int>{FXD_CHANGE_STATE_IDS_OBJECT, FXD_ADD_ACCOUNT}));
        QVERIFY(s.widget->positionForm()->loginPage()->isHidden());
        m.codes.clear();
        QSignalSpy stopped(s.session(), SIGNAL(StopSession(int)));
        s.session()->StopIdsSession(TypeCloseTerminal(kind));
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(stopped.at(0).at(0).toInt(), kind);
        QCOMPARE(m.accountCodes(), accountGone ? QList<int>{FXD_DEL_ACCOUNT} : QList<int>());
        // Every stop brings the login page back.
        QVERIFY(!s.widget->positionForm()->loginPage()->isHidden());
        QVERIFY(s.widget->positionForm()->tree()->isHidden());
    }

    // Going while the session works takes the account back first; the
    // session's own notice comes last either way.
    void destructionNotices_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("session working") << true;
        QTest::newRow("session not working") << false;
    }
    void destructionNotices()
    {
        QFETCH(bool, loggedIn);
        CModuleCore m;
        CWidgetSession s;
        if (loggedIn)
            QVERIFY(s.logIn(0));
        const void* session = s.session();
        m.codes.clear();
        m.accounts.clear();
        s.widget.reset();
        QCOMPARE(m.accountCodes(),
                 loggedIn ? (QList<int>{FXD_DEL_ACCOUNT, FXD_CHANGE_STATE_IDS_OBJECT})
                          : QList<int>{FXD_CHANGE_STATE_IDS_OBJECT});
        if (loggedIn) {
            QCOMPARE(m.accounts.size(), 1);
            QCOMPARE(static_cast<const void*>(m.accounts[0].session), session);
            QCOMPARE(QByteArray(m.accounts[0].login), QByteArray("demo"));
        }
    }

    // The account record: the dealing handle, the session, the login and
    // the account kind; every other byte stays as the caller left it.
    void accountRecord()
    {
        CModuleCore m;
        CWidgetSession s;
        QVERIFY(s.logIn(0));
        s.widget->FillFxDealingData(nullptr);
        fxdDealAccount account;
        std::memset(&account, 0, sizeof(account));
        s.widget->FillFxDealingData(&account);
        QCOMPARE(account.dealing, DealingHandle);
        QCOMPARE(static_cast<void*>(account.session), static_cast<void*>(s.session()));
        QCOMPARE(QByteArray(account.login), QByteArray("demo"));
        QCOMPARE(int(account.accountKind), s.session()->GetTypeAccount());
        const auto* bytes = reinterpret_cast<const unsigned char*>(&account);
        const size_t after = offsetof(fxdDealAccount, accountKind) + sizeof(account.accountKind);
        for (size_t i = after; i < sizeof(account); ++i)
            QCOMPARE(int(bytes[i]), 0);
        QCOMPARE(m.accounts.size(), 1);
        QCOMPARE(std::memcmp(&m.accounts[0], &account, sizeof(account)), 0);
    }

    // ---- requests ----------------------------------------------------------------------------

    // A request carrying a position whose amount rounds to no lots is a
    // request without a position: with nothing held named, a new deal goes
    // to the order wizard (this account's money is too little for it, so
    // it answers with its form).
    void positionRequestAmounts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<int>("opened"); // registry index; 3 the wizard's refusal
        QTest::newRow("deal, one lot") << 0 << qint64(1000000) << 0;
        QTest::newRow("deal, amount 0") << 0 << qint64(0) << 3;
        QTest::newRow("deal, amount rounding to 0.0") << 0 << qint64(400) << 3;
        QTest::newRow("limits, amount 0, selected row used") << 1 << qint64(0) << 1;
        QTest::newRow("other kind") << 9 << qint64(1000000) << -1;
    }
    void positionRequestAmounts()
    {
        QFETCH(int, kind);
        QFETCH(qint64, amount);
        QFETCH(int, opened);
        CWidgetSession s;
        QVERIFY(s.logIn(0));
        s.dealer->Send(RoleData, 209, Positions209({{1, 1.0}}));
        QTRY_VERIFY(!s.session()->getDataPos().live().empty());
        CPositionNlf position = s.session()->getDataPos().live().front();
        position.amount = amount;
        QCoreApplication::postEvent(s.widget.get(), new events::EventPosition(kind, &position, nullptr));
        QTRY_VERIFY(s.widget->postedEvents().contains(events::Position));
        const auto& entries = s.widget->noModalWidgets().entries();
        for (int i = 0; i < int(entries.size()); ++i)
            QCOMPARE(entries[size_t(i)]->widget->isVisible(), i == opened && opened != 3);
        QCOMPARE(shown.size(), opened == 3 ? 1 : 0);
        for (const CStateNoModalWidget* entry : entries)
            entry->widget->hide();
    }

    // A new-deal command while no instrument is free for one: the form
    // with "EX0108", nothing opens.
    void newDealImpossible()
    {
        CWidgetSession s;
        QVERIFY(s.logIn(0));
        s.dealer->Send(RoleData, 209, Positions209({{0, 1.0}, {1, 1.0}, {4, 1.0}}));
        QTRY_COMPARE(s.session()->getDataPos().live().size(), size_t(3));
        QVERIFY(!s.widget->ShowPositionDialog(nullptr, nullptr, true));
        QCOMPARE(shown, QStringList{QStringLiteral("CMyFormMessage")});
        for (const CStateNoModalWidget* entry : s.widget->noModalWidgets().entries())
            QVERIFY(!entry->widget->isVisible());
    }

    // ---- main popup menu -----------------------------------------------------------------------

    // Which entries the menu has and which it enables, by the session's
    // state, its positions, a busy dialog, the module's mode and the
    // business-simulation account.
    void popupMenu_data()
    {
        QTest::addColumn<bool>("logIn");
        QTest::addColumn<bool>("positions");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("simulation");
        // deal, limits, close, report, settings, password, deposit, log out;
        // -1 absent, 0 disabled, 1 enabled
        QTest::addColumn<QList<int>>("states");
        QTest::newRow("not working") << false << false << false << 0 << false << QList<int>{0, 0, 0, 0, 0, 0, -1, 0};
        QTest::newRow("working, no positions")
            << true << false << false << 0 << false << QList<int>{1, 0, 0, 1, 1, 1, 1, 1};
        QTest::newRow("working, positions")
            << true << true << false << 0 << false << QList<int>{1, 1, 1, 1, 1, 1, 1, 1};
        QTest::newRow("a dialog busy") << true << true << true << 0 << false << QList<int>{0, 0, 0, 0, 0, 1, 1, 1};
        QTest::newRow("game mode") << true << true << false << 1 << false << QList<int>{1, 1, 1, 1, 1, 0, 1, 1};
        QTest::newRow("competition mode") << true << true << false << 2 << false << QList<int>{1, 1, 1, 1, 1, 1, 1, 1};
        QTest::newRow("business simulation")
            << true << true << false << 0 << true << QList<int>{1, 1, 1, 1, 1, -1, -1, 1};
    }
    void popupMenu()
    {
        QFETCH(bool, logIn);
        QFETCH(bool, positions);
        QFETCH(bool, busy);
        QFETCH(int, mode);
        QFETCH(bool, simulation);
        QFETCH(QList<int>, states);
        CWidgetSession s;
        if (logIn)
            QVERIFY(s.logIn(0));
        if (positions) {
            s.dealer->Send(RoleData, 209, Positions209({{1, 1.0}}));
            QTRY_VERIFY(!s.session()->getDataPos().live().empty());
        }
        CStateNoModalWidget busyEntry;
        QWidget busyDialog;
        if (busy) {
            busyEntry.state = CStateNoModalWidget::Busy;
            busyEntry.widget = &busyDialog;
            s.widget->RegisterNoModalWidget(&busyEntry);
        }
        if (simulation) {
            s.session()->userInfo().gameAccount = 3;
            s.session()->startTradoviaAccount();
            QVERIFY(s.session()->gameAccount());
        }
        s.host->mode = mode;
        QCoreApplication::postEvent(s.widget.get(), new events::QCustomEventPopup(20, 30));
        QTRY_VERIFY(s.widget->mainPopupMenu());
        QMenu* menu = s.widget->mainPopupMenu();
        const QStringList texts = {QStringLiteral("Position"),
                                   QStringLiteral("Limits"),
                                   QStringLiteral("Close position"),
                                   QStringLiteral("Report"),
                                   QStringLiteral("Properties"),
                                   QStringLiteral("Change password"),
                                   QStringLiteral("Change the account size"),
                                   QStringLiteral("Close this trading session")};
        for (int i = 0; i < texts.size(); ++i) {
            QAction* action = actionOf(menu, texts.at(i));
            if (states.at(i) < 0) {
                QVERIFY2(!action, qPrintable(texts.at(i)));
                continue;
            }
            QVERIFY2(action, qPrintable(texts.at(i)));
            QVERIFY2(action->isEnabled() == (states.at(i) == 1), qPrintable(texts.at(i)));
        }
        // Entries in the order of the menu, separators between the groups.
        QList<QAction*> actions = menu->actions();
        QCOMPARE(actions.first()->text(), texts.first());
        QCOMPARE(actions.last()->text(), texts.last());
        QVERIFY(actions.at(actions.size() - 2)->isSeparator());
        // The next menu replaces this one.
        QPointer<QMenu> previous = menu;
        menu->hide();
        s.widget->ShowMainPopupMenu(QPoint(1, 1));
        QVERIFY(!previous);
        s.widget->mainPopupMenu()->hide();
        s.host->mode = 0;
    }

    // ---- dealer messages ------------------------------------------------------------------------

    // The same text twice in one session counts once, another text once
    // more; after the session stopped and a new login the first is new again.
    void dealerMessagesOncePerSession()
    {
        CWidgetSession s;
        QVERIFY(s.logIn(0));
        QSignalSpy messages(s.session(), SIGNAL(DealerMessage(QString)));
        const QString first = QStringLiteral("Markets close early on Friday");
        for (const QString& text : {first, first, QStringLiteral("Margin rules change")})
            s.dealer->Send(RoleData, 47, Utf16(text));
        QTRY_COMPARE(messages.count(), 3);
        QCOMPARE(s.widget->dealerMessageCodes().size(), 2);
        unsigned code = 0;
        const QByteArray local = first.toLocal8Bit();
        QCOMPARE(getCRC32Code(code, local.constData(), local.size()), 0);
        QVERIFY(s.widget->dealerMessageCodes().contains(quint32(code)));

        s.session()->StopIdsSession(tctServer);
        QVERIFY(s.widget->dealerMessageCodes().isEmpty());
        s.dealer = std::make_unique<CFakeDealer>();
        QVERIFY(s.logIn(0));
        s.dealer->Send(RoleData, 47, Utf16(first));
        QTRY_COMPARE(s.widget->dealerMessageCodes().size(), 1);
    }

    // Messages that differ only after their first 2048 bytes are one message.
    void dealerMessageChecksumBound()
    {
        CWidgetSession s;
        const QString head(2048, QLatin1Char('a'));
        s.widget->ShowDealerMessage(head + QStringLiteral("first"));
        s.widget->ShowDealerMessage(head + QStringLiteral("second"));
        QCOMPARE(s.widget->dealerMessageCodes().size(), 1);
        s.widget->ShowDealerMessage(head.left(2047) + QStringLiteral("b"));
        QCOMPARE(s.widget->dealerMessageCodes().size(), 2);
    }
    // The trader closes the dealer's window after the first message of a
    // burst of three went in: the other two are not lost. A following turn
    // opens a window with them whether or not the dealer sends anything
    // more; a new message or one of them sent again in the same turn opens
    // it with them first. Should the session end first, they are logged.
    // Deleted with the session's end while they wait, they are logged too.
    // The turns run in a page's loop.
    void dealerWindowGoesMidBurst_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("then");
        QTest::newRow("closed, nothing comes after") << true << QStringLiteral("nothing");
        QTest::newRow("closed, a new message comes") << true << QStringLiteral("new");
        QTest::newRow("closed, the second comes again") << true << QStringLiteral("again");
        QTest::newRow("closed, the session ends") << true << QStringLiteral("end");
        QTest::newRow("open as the session ends") << false << QStringLiteral("end");
    }
    void dealerWindowGoesMidBurst()
    {
        QFETCH(bool, closed);
        QFETCH(QString, then);
        const CDealingLog log;
        CWidgetSession s;
        CWidgetIdsStandart& widget = *s.widget;
        auto message = [](int i) { return QStringLiteral("<b>Notice %1</b> of the burst").arg(i); };
        insideAPage(&widget, [&] {
            for (int i = 1; i <= 3; ++i)
                widget.ShowDealerMessage(message(i));
            QPointer<CMyDealerMessage> window = widget.dealerMessageDialog();
            QVERIFY(window);
            QCOMPARE(window->messages(), QStringList{message(1)});
            QCOMPARE(window->waitingMessages(), 2);
            if (closed) {
                window->closeButton()->click();
                QVERIFY(!widget.dealerMessageDialog());
                QCOMPARE(widget.dealerMessagesLeft(), (QStringList{message(2), message(3)}));
            }
            if (then == QLatin1String("end")) {
                widget.WndStopSession(tctServer);
                QVERIFY(!widget.dealerMessageDialog());
                QVERIFY(widget.dealerMessagesLeft().isEmpty());
                QTRY_VERIFY(window.isNull());
                QVERIFY(!widget.dealerMessageDialog());
                const QString logged = log.text();
                for (int i = 2; i <= 3; ++i)
                    QVERIFY2(logged.contains(QStringLiteral("Dealer message not shown yet: ") + message(i)),
                             qPrintable(logged));
                QVERIFY(!logged.contains(message(1)));
                // A new session shows them again.
                widget.ShowDealerMessage(message(2));
                QVERIFY(widget.dealerMessageDialog());
                QCOMPARE(widget.dealerMessageDialog()->messages(), QStringList{message(2)});
                return;
            }
            QStringList shown{message(2), message(3)};
            if (then == QLatin1String("new")) {
                widget.ShowDealerMessage(message(4));
                shown << message(4);
            } else if (then == QLatin1String("again")) {
                widget.ShowDealerMessage(message(2));
            }
            QTRY_VERIFY(window.isNull());
            QTRY_VERIFY(widget.dealerMessageDialog());
            window = widget.dealerMessageDialog();
            QVERIFY(window->isVisible());
            QTRY_COMPARE(window->messages(), shown);
            QVERIFY(widget.dealerMessagesLeft().isEmpty());
            QCOMPARE(widget.findChildren<CMyDealerMessage*>().size(), 1);
            // Shown once: sent again now, they add nothing.
            for (const QString& text : shown)
                widget.ShowDealerMessage(text);
            QCOMPARE(window->waitingMessages(), 0);
            QVERIFY(!log.text().contains(QStringLiteral("Dealer message not shown")));
        });
    }

    // A flood: the window keeps only its newest messages, so only as many
    // wait for their turn; the older are logged at once as not shown yet.
    // One of those sent again is shown, as it never was.
    void dealerMessageFlood()
    {
        const CDealingLog log;
        CWidgetSession s;
        CWidgetIdsStandart& widget = *s.widget;
        auto message = [](int i) { return QStringLiteral("<i>Flood</i> notice %1").arg(i); };
        const int count = 3000;
        int mostWaiting = 0;
        insideAPage(&widget, [&] {
            for (int i = 1; i <= count; ++i) {
                widget.ShowDealerMessage(message(i));
                mostWaiting = qMax(mostWaiting, widget.dealerMessageDialog()->waitingMessages());
            }
        });
        QPointer<CMyDealerMessage> window = widget.dealerMessageDialog();
        QVERIFY(window);
        QCOMPARE(mostWaiting, 50);
        const QString logged = log.text();
        QCOMPARE(logged.count(QStringLiteral("Dealer message not shown yet: ")), count - 51);
        QVERIFY(logged.contains(QStringLiteral("Dealer message not shown yet: ") + message(2) + QLatin1Char('\n')));
        QVERIFY(!logged.contains(QStringLiteral("Dealer message not shown yet: ") + message(count - 49)));
        QTRY_COMPARE(window->waitingMessages(), 0);
        QCOMPARE(window->messages().first(), message(count - 49));
        QCOMPARE(window->messages().last(), message(count));
        // Shown ones count once; one never shown is shown when it comes again.
        widget.ShowDealerMessage(message(count));
        QCOMPARE(window->waitingMessages(), 0);
        QCOMPARE(window->messages().last(), message(count));
        widget.ShowDealerMessage(message(2));
        QTRY_COMPARE(window->messages().last(), message(2));
        QCOMPARE(window->waitingMessages(), 0);
        // Its log line does not say it was never shown: it was, now.
        QVERIFY(!log.text().contains(QStringLiteral("Dealer message not shown: ") + message(2)));
    }

    // One dealer-message window for the session: a repeated text adds
    // nothing, another text joins the open window; once it closed (64006)
    // the next message opens a new one, and one deleted without its notice
    // is never reused.
    void dealerMessageWindow()
    {
        CWidgetSession s;
        CWidgetIdsStandart& widget = *s.widget;
        const QString first = QStringLiteral("<b>Markets</b> close early");
        // The window shows the dealer's markup, not its tags.
        const QString shown = QStringLiteral("Markets close early");
        widget.ShowDealerMessage(first);
        widget.ShowDealerMessage(first);
        QPointer<CMyDealerMessage> window = widget.dealerMessageDialog();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(widget.findChildren<CMyDealerMessage*>().size(), 1);
        QCOMPARE(window->view()->toPlainText().count(shown), 1);
        widget.ShowDealerMessage(QStringLiteral("Margin rules change"));
        QCOMPARE(widget.findChildren<CMyDealerMessage*>().size(), 1);
        // In a turn of its own.
        QTRY_VERIFY(window->view()->toPlainText().contains(QStringLiteral("Margin rules change")));
        QCOMPARE(window->view()->toPlainText().count(shown), 1);

        window->closeButton()->click();
        QVERIFY(!widget.dealerMessageDialog());
        QVERIFY(widget.postedEvents().contains(events::DealerMessageClosed));
        widget.ShowDealerMessage(QStringLiteral("Holiday hours"));
        QVERIFY(widget.dealerMessageDialog());
        QVERIFY(widget.dealerMessageDialog() != window.data());
        window = widget.dealerMessageDialog();
        QVERIFY(window->view()->toPlainText().contains(QStringLiteral("Holiday hours")));

        delete window.data();
        widget.ShowDealerMessage(QStringLiteral("After the window went"));
        QVERIFY(widget.dealerMessageDialog());
        QVERIFY(widget.dealerMessageDialog()->isVisible());
    }

    // A stop request (64025) ends the session with the kind it carries.
    void stopRequest_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("ordinary end") << int(tctServer);
        QTest::newRow("refused") << int(tctRefused);
        QTest::newRow("cancelled") << int(tctCancelled);
    }
    void stopRequest()
    {
        QFETCH(int, kind);
        CWidgetSession s;
        QVERIFY(s.logIn(0));
        QSignalSpy stopped(s.session(), SIGNAL(StopSession(int)));
        QCoreApplication::postEvent(s.widget.get(), new events::LoginErrorEvent(kind));
        QTRY_COMPARE(stopped.count(), 1);
        QCOMPARE(stopped.at(0).at(0).toInt(), kind);
        QCOMPARE(s.widget->GetStateIds(), 0);
        QVERIFY(!s.widget->positionForm()->loginPage()->isHidden());
    }

    // The report request dialog is the set's fifth, from the start; a report
    // request (64010 kind 4, or the menu's "Report") opens it under the
    // registry rule: idle dialogs are hidden, a busy one keeps it closed.
    void startReport_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<bool>("busy");
        QTest::newRow("request") << false << false;
        QTest::newRow("request, a dialog busy") << false << true;
        QTest::newRow("menu") << true << false;
    }
    void startReport()
    {
        QFETCH(bool, fromMenu);
        QFETCH(bool, busy);
        CWidgetSession s;
        CWidgetIdsStandart& widget = *s.widget;
        CStartReport* report = widget.startReportDialog();
        QVERIFY(report);
        QCOMPARE(widget.noModalWidgets().count(), 5);
        QCOMPARE(widget.noModalWidgets().entries().back(), &report->registryEntry());
        QVERIFY(!report->isVisible());
        QVERIFY(s.logIn(0));
        QCOMPARE(widget.startReportDialog(), report);
        QCOMPARE(widget.noModalWidgets().entries().back(), &report->registryEntry());

        QWidget idle;
        idle.show();
        CStateNoModalWidget idleEntry;
        idleEntry.widget = &idle;
        widget.RegisterNoModalWidget(&idleEntry);
        CStateNoModalWidget busyEntry;
        QWidget busyDialog;
        if (busy) {
            busyDialog.show();
            busyEntry.state = CStateNoModalWidget::Busy;
            busyEntry.widget = &busyDialog;
            widget.RegisterNoModalWidget(&busyEntry);
        }
        if (fromMenu) {
            widget.ShowMainPopupMenu(QPoint(1, 1));
            QAction* action = actionOf(widget.mainPopupMenu(), QStringLiteral("Report"));
            QVERIFY(action);
            QVERIFY(action->isEnabled());
            widget.mainPopupMenu()->hide();
            action->trigger();
        } else {
            QCoreApplication::postEvent(&widget, new events::EventPosition(4, nullptr, nullptr));
            QTRY_VERIFY(widget.postedEvents().contains(events::Position));
        }
        QCOMPARE(report->isVisible(), !busy);
        QCOMPARE(idle.isVisible(), false);
        QCOMPARE(busyDialog.isVisible(), busy);
        report->hide();
    }

    // The account states after a login: a temporary password runs the
    // forced change modally each time; a blocked account shows one window
    // however often it is reported, a new one after it closed (64027); other
    // kinds do nothing. The window goes with the dealing window.
    void userStates_data()
    {
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QStringList>("modal");
        QTest::addColumn<int>("blocked");
        QTest::newRow("temporary password") << QList<int>{1} << QStringList{QStringLiteral("CNFAChagePassword")} << 0;
        QTest::newRow("temporary password twice")
            << QList<int>{1, 1} << QStringList{QStringLiteral("CNFAChagePassword"), QStringLiteral("CNFAChagePassword")}
            << 0;
        QTest::newRow("blocked") << QList<int>{2} << QStringList() << 1;
        QTest::newRow("blocked twice") << QList<int>{2, 2} << QStringList() << 1;
        QTest::newRow("other kinds") << QList<int>{0, 3, 255} << QStringList() << 0;
    }
    void userStates()
    {
        QFETCH(QList<int>, kinds);
        QFETCH(QStringList, modal);
        QFETCH(int, blocked);
        CWidgetSession s;
        QVERIFY(s.logIn(0));
        userStateInfo::CUserStateInfo state;
        state.text = QStringLiteral("<a href=\"x\">server</a> says no");
        for (int kind : kinds) {
            state.state = uint8_t(kind);
            s.widget->MessUserStateInfo(state);
        }
        QCOMPARE(shown, modal);
        QCOMPARE(s.widget->findChildren<CNFABlocked*>().size(), blocked);
        QPointer<CNFABlocked> window = s.widget->blockedDialog();
        QCOMPARE(bool(window), blocked == 1);
        if (!window)
            return;
        QVERIFY(window->isVisible());
        QCOMPARE(window->text(), state.text);
        window->close();
        QVERIFY(!s.widget->blockedDialog());
        QTRY_VERIFY(!window);
        s.widget->MessUserStateInfo(state);
        window = s.widget->blockedDialog();
        QVERIFY(window);
        s.widget.reset();
        QVERIFY(!window);
    }

    // The password and account-size commands open the form's dialogs only
    // while the session works.
    void accountCommands_data()
    {
        QTest::addColumn<bool>("logIn");
        QTest::addColumn<QStringList>("modal");
        QTest::newRow("not working") << false << QStringList();
        QTest::newRow("working") << true << QStringList{QStringLiteral("CMyChangePassword")};
    }
    void accountCommands()
    {
        QFETCH(bool, logIn);
        QFETCH(QStringList, modal);
        CWidgetSession s;
        if (logIn)
            QVERIFY(s.logIn(0));
        s.widget->ChangePasswordDlg();
        QCOMPARE(shown, modal);
        shown.clear();
        s.widget->ReplenishDemoAcc();
        QCOMPARE(shown, logIn ? QStringList{QStringLiteral("gui::AddMoneyDlg")} : QStringList());
        shown.clear();
        if (!logIn) {
            s.widget->ChangeDepoForVirt();
            QVERIFY(shown.isEmpty());
        }
    }

    // A second statement refills the open window; once it is closed the
    // next statement opens a new one, and a stop takes it away.
    void statementWindow()
    {
        CWidgetSession s;
        QVERIFY(s.logIn(0));
        s.widget->ShowReportMessage(0);
        QPointer<CViewReportQN> first = s.widget->reportViewer();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        s.widget->ShowReportMessage(0);
        QCOMPARE(s.widget->reportViewer(), first.data());
        first->close();
        QVERIFY(!s.widget->reportViewer());
        QTRY_VERIFY(!first);
        s.widget->ShowReportMessage(0);
        QPointer<CViewReportQN> second = s.widget->reportViewer();
        QVERIFY(second);
        s.session()->StopIdsSession(tctServer);
        QTRY_VERIFY(!second);
    }
};

QTEST_MAIN(TestMainWidget)
#include "tst_mainwidget.moc"
