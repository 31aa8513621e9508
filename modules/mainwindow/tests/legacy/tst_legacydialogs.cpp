// The legacy dialogs as classes: the trading-account login form with the
// logins the real module remembers, and its edit and link widgets.
#include "modules/mainwindow/legacy/dialogs/alerttable.h"
#include "modules/mainwindow/legacy/dialogs/authorizeids.h"
#include "modules/mainwindow/legacy/dialogs/copydesktopdlg.h"
#include "modules/mainwindow/legacy/dialogs/copyusersdata.h"
#include "modules/mainwindow/legacy/dialogs/editsuggestconvertion.h"
#include "modules/mainwindow/legacy/dialogs/itemdesktops.h"
#include "modules/mainwindow/legacy/dialogs/savequestiondlg.h"
#include "modules/mainwindow/legacy/dialogs/fxcombobox.h"
#include "modules/mainwindow/legacy/dialogs/fxmainlineedit.h"
#include "modules/mainwindow/legacy/dialogs/helplabelold.h"
#include "modules/mainwindow/legacy/dialogs/menubar.h"
#include "modules/mainwindow/legacy/dialogs/rmtoolbutton.h"
#include "modules/mainwindow/legacy/dialogs/labelaction.h"
#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/legacy/layout/legacyseams.h"
#include "modules/mainwindow/editiondata.h"
#include "modules/mainwindow/legacyhostmain.h"
#include "modules/mainwindow/maintexts.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/mainwindowservices.h"
#include "modules/mainwindow/shared/fxlineedit.h"
#include "modules/mainwindow/startupparameters.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/linestudyrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/gui/propertywork.h"
#include "modkit/testing/enterkeys.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/fileoverride.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"
#include "modkit/ui/desktophelpers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMainWindow>
#include <QMouseEvent>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QListWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <sys/stat.h>

#include <cstring>
#include <unistd.h>
#include <functional>
#include <memory>
#include <vector>

// Builds the main window's legacy dialogs and widgets directly as classes and works them with real
// key and mouse events against a fake core. Around each test, init() puts a new environment, core
// and dialog provider in place and cleanup() takes them away, while the module object, with its
// start-up data, lives through the whole run. Modal dialogs go through runForm() or runDialog(),
// which act inside the nested event loop and close whatever is left open. The alerts tests feed
// records into the list with ReciveMessage() and read back the requests it sends, collected by
// AlertsScene. The legacy host, the menu runner and the desktop opener are process-wide hooks, so
// a test that replaces the host or the runner has to put it back.
FX_DECLARE_MODULE(CMainWindowModule)
void fxInitMainWindowResources();

namespace {
// The English texts of the main window, as the core's translator gives them.
class EnglishTexts : public QTranslator
{
public:
    // Scans the module's own text table from the start for the key; the context and the plural
    // number are ignored. A null key never enters the loop. An unknown key gives a null string,
    // which tells Qt to go on to the next translator and at last to the source text.
    QString translate(const char*, const char* key, const char*, int) const override
    {
        for (int i = 0; key && i < mainWindowTextCount(); ++i)
            if (std::strcmp(key, mainWindowTextKey(i)) == 0)
                return QString::fromUtf8(mainWindowText(i));
        return QString();
    }
    // No translation file is loaded here, so the base class would call this translator empty, and
    // installTranslator() returns false and sends no language change for an empty one.
    bool isEmpty() const override { return false; }
};

// Finds the password field by its echo mode, not by an object name, so it depends on the form
// having one CFxLineEdit that hides its text. Returns null when there is none;
// loginShowsRememberedLogins() checks for that, the other tests use the result directly.
CFxLineEdit* passwordField(CAuthorizeIds& form)
{
    for (auto* edit : form.findChildren<CFxLineEdit*>())
        if (edit->echoMode() == QLineEdit::Password)
            return edit;
    return nullptr;
}

QComboBox* accountField(CAuthorizeIds& form)
{
    // The object name is the contract here: renaming the box in the form makes this null and
    // brings down the tests that use the result unchecked.
    return form.findChild<QComboBox*>(QStringLiteral("comboListLogin"));
}

QPushButton* loginButton(CAuthorizeIds& form)
{
    return form.findChild<QPushButton*>(QStringLiteral("ButtonLogin"));
}

gui::LabelAction* newAccountLink(CAuthorizeIds& form)
{
    // Without a name, findChild() gives the first LabelAction it meets, so this stays exact as
    // long as the form holds a single one.
    return form.findChild<gui::LabelAction*>();
}

// The module's own host, counting the writes of the start-up parameters.
class CountingHost : public CMainWindowLegacyHost
{
public:
    void SaveStartUpParameters(CStartUpParameters* data) override
    {
        // Counted before the call is passed on, so a write is still carried out in full and the
        // count shows how often the code under test asked for it.
        ++saves;
        CMainWindowLegacyHost::SaveStartUpParameters(data);
    }
    int saves = 0;
};

// A host with a main window and an alerts service.
class AlertsHost : public CLegacyHost
{
public:
    bool hasMainWindow() const override { return true; }
    // The handle is just the address of a byte in this host. Its value is never read; AlertsScene
    // compares a request's target with that address to tell whether it was meant for this service.
    // The const_cast is needed because the method is const and the handle is not.
    void* alertsServiceHandle() const override { return const_cast<char*>(&service); }
    char service = 0;
};

// The fields of an alertItemData that the tests choose, in the order of the brace lists below: {1,
// 0, 1, 10, "ten", 0, 0} is enabled, not hit, switched on, id 10, condition 0, direct 0.
// AlertRecord leaves the rest of the real record zero.
struct Alert
{
    int32_t enable;
    int32_t hit;
    int32_t state;
    int32_t id;
    const char* name;
    int32_t condition;
    int32_t direct;
};

// An alertItem with its own array, alive as long as this object.
struct AlertRecord
{
    alertItem record;
    // record.items points into this vector, so it must not grow after construction, and a copied
    // AlertRecord would still point at the array of the first one. Tests pass the address of
    // record and keep the object alive during the call.
    std::vector<alertItemData> items;

    // The two numbers become the owner's handles. They are used as keys and never point at
    // anything, so small values such as 1 and 2 do.
    AlertRecord(intptr_t first, intptr_t second, int32_t kind, const char* owner, const std::vector<Alert>& alerts)
    {
        // The names are copied below without a terminator, so the zeros written here are what ends
        // them. Each name has to leave room for at least one zero unit in its array.
        std::memset(&record, 0, sizeof(record));
        record.ownerHandle = reinterpret_cast<void*>(first);
        record.tool = reinterpret_cast<void*>(second);
        record.ownerType = kind;
        const QString name = QString::fromLatin1(owner);
        // The size is in bytes: two for each UTF-16 unit, so "owner" copies 10.
        std::memcpy(record.name, name.utf16(), size_t(name.size()) * 2);
        items.resize(alerts.size());
        for (size_t i = 0; i < alerts.size(); ++i) {
            alertItemData& data = items[i];
            std::memset(&data, 0, sizeof(data));
            data.enable = alerts[i].enable;
            data.hit = alerts[i].hit;
            data.state = alerts[i].state;
            data.alertId = alerts[i].id;
            const QString text = QString::fromLatin1(alerts[i].name);
            std::memcpy(data.name, text.utf16(), size_t(text.size()) * 2);
            data.condition = alerts[i].condition;
            data.direct = alerts[i].direct;
        }
        record.count = int32_t(items.size());
        // An empty list gives count 0 and a null array. A record with count 0 but a real array is
        // a different case; the tests make it by setting count to 0 afterwards.
        record.items = items.empty() ? nullptr : items.data();
    }
};

// A request the list sent to the service, copied while it lived.
struct Request
{
    // What one call to the service carried: the message, the owner's two handles and copies of its
    // alerts. The handles stay null and items stays empty when the call brought no record.
    int message;
    void* first;
    void* second;
    std::vector<alertItemData> items;
};
} // namespace

// An alerts list under a host with an alerts service; the service's
// requests are copied as they arrive, and context menus are worked by a
// runner that picks an entry by its text.
struct AlertsScene
{
    // Declared before the widget so that it is destroyed after it. It becomes the legacy host in
    // the constructor's body, when the widget already exists, so the list has to ask for the
    // service handle when it sends and not when it is built.
    AlertsHost host;
    CAlertWidget widget{nullptr, "alerts", Qt::WindowFlags()};
    // The list's message entry, through which the tests deliver what the core would. It holds a
    // pointer to the widget and therefore follows it in the declarations.
    AlertInterface entry{&widget};
    std::vector<Request> requests;
    // The texts of the last menu shown, separators included as empty texts. enabled has one value
    // per text at the same index, so enabled.value(1) belongs to enabledTexts.value(1).
    QStringList enabledTexts;
    QList<bool> enabled;
    // Called while the menu is open, after the entry was found and before it is triggered; a test
    // uses it to let a notice arrive at that moment.
    std::function<void()> beforeChoice;
    // The text of the entry to choose. Empty means that the menu is only recorded; the runner
    // checks for this, because a separator's text is empty as well and would match.
    QString wanted;
    std::function<QAction*(QMenu*, const QPoint&)> savedRunner;

    AlertsScene()
    {
        legacy::SetHost(&host);
        savedRunner = legacy::menuRunner();
        // Stands in for showing the menu, which would wait for a user. The lambda holds this
        // scene, so it must not stay installed once the scene is gone; the destructor puts the
        // saved runner back.
        legacy::menuRunner() = [this](QMenu* menu, const QPoint&) -> QAction* {
            enabledTexts.clear();
            enabled.clear();
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                enabledTexts << action->text();
                enabled << action->isEnabled();
                if (!wanted.isEmpty() && action->text() == wanted)
                    chosen = action;
            }
            // The order matters: the entry is already picked, so a notice that deletes its row
            // here leaves the command to run against a row that no longer exists, as it can with a
            // real menu.
            if (beforeChoice)
                beforeChoice();
            // Triggered and also returned, as QMenu::exec() does, so the code under test works
            // whether it listens to the action's signal or looks at the returned action.
            if (chosen)
                chosen->trigger();
            return chosen;
        };
        // Registered with the fake core of the current test, so init() must have run before a
        // scene is made. The four messages share one answer, and each lambda keeps its own message
        // number for the request.
        for (int message : {ALERT_SWITCH, ALERT_DEL_LIST, ALERT_SHOW_PROPERTY, ALERT_ADD_NEW})
            fxtest::CFakeCore::Current()->Answer(message, [this, message](void* target, FX_WPARAM w, FX_LPARAM) {
                // A request to another target is answered 1 and not recorded, so a command sent to
                // the wrong handle shows up in the tests as a missing request.
                if (target != &host.service)
                    return 1;
                Request request{message, nullptr, nullptr, {}};
                // The record comes as a pointer in w and may be null. Its alerts are copied one by
                // one because the sender's array need not outlive the call.
                if (const auto* record = reinterpret_cast<const alertItem*>(w)) {
                    request.first = record->ownerHandle;
                    request.second = record->tool;
                    for (int i = 0; i < record->count; ++i)
                        request.items.push_back(record->items[i]);
                }
                requests.push_back(request);
                return 0;
            });
    }
    ~AlertsScene()
    {
        // Both hooks point into this object and have to go before it does. The host becomes null,
        // not the one init() had set, so code that runs after a scene in the same test has no
        // legacy host. The answers at the fake core also hold this scene; they go with the core in
        // cleanup().
        legacy::menuRunner() = savedRunner;
        legacy::SetHost(nullptr);
    }

    CAlertTable* tree() { return widget.table(); }

    // The menu's texts (separators empty) opened over the row, or over
    // empty space for none.
    QStringList menuAt(QTreeWidgetItem* row)
    {
        // With no text wanted, the runner records the entries and triggers nothing, so looking at
        // a menu does not change the list.
        wanted.clear();
        open(row);
        QStringList texts = enabledTexts;
        return texts;
    }

    void choose(const QString& text, QTreeWidgetItem* row)
    {
        // Sets the wanted text for this one menu and clears it again, so that a later open() does
        // not repeat the choice. A text that the menu does not have triggers nothing, and the test
        // sees no request.
        wanted = text;
        open(row);
        wanted.clear();
    }

    void open(QTreeWidgetItem* row)
    {
        // Sized and shown first, because item positions and the viewport's height are valid only
        // after the layout. A row must not be hidden under a collapsed owner, as its rectangle
        // would be empty; the tests expand the tree before they pass an alert row.
        widget.resize(700, 300);
        widget.show();
        // The point for empty space: two pixels above the viewport's lower edge, which the few
        // rows of these tests do not reach in a widget 300 high.
        QPoint at(5, tree()->viewport()->height() - 2);
        if (row)
            at = tree()->visualItemRect(row).center();
        // Calls the slot directly with a point in viewport coordinates, the same that
        // visualItemRect() gives. No mouse event is involved.
        tree()->slotMenuAlerts(at);
    }
};

// A page with the editor's Widget item, its host made as the showing
// side makes it.
struct SuggestScene
{
    CountingHost host;
    CPropertyWork page{nullptr, nullptr, nullptr, &fxtest::CFakeCore::Send};
    QWidget hostWidget;
    // Declared last, so the editor is destroyed before the page it registered its item with and
    // before the window that holds its widget.
    std::unique_ptr<CEditSuggestConvertion> editor;

    explicit SuggestScene(CStartUpParameters* data)
    {
        legacy::SetHost(&host);
        // The editor's item is looked up in group 0 below, so a group has to exist before the
        // editor is made.
        page.CreatePropertyGroup("Start");
        editor.reset(new CEditSuggestConvertion(&page, data, 0, 0, "Suggest", "hint"));
        // Plays the part of the page's view: it reads the size the item asks for, makes a window
        // of that size and writes the window's address into the item. This has to come before
        // inicWidget(), which builds the check box as a child of that window.
        PROPERTY* item = page.getPropertyItem(0, editor->item());
        auto* area = static_cast<PROPERTY_WIDGET_VALUE*>(item->value);
        hostWidget.resize(area->width, area->height);
        area->window = reinterpret_cast<intptr_t>(&hostWidget);
        editor->inicWidget();
    }
    ~SuggestScene() { legacy::SetHost(nullptr); }
    // Null when the editor made no widget, as happens when it is given no start-up data.
    QCheckBox* box() { return editor->widget() ? editor->widget()->checkBox() : nullptr; }
};

// The private slots are the tests. Qt Test runs one once for each row that the slot of the same
// name ending in _data adds, with init() before and cleanup() after each row, so rows do not see
// each other's core or dialogs.
class TestLegacyDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    // Made after the environment and dropped before it; AlertsScene reaches it through
    // CFakeCore::Current().
    std::unique_ptr<fxtest::CFakeCore> m_core;
    std::unique_ptr<fxtest::CScriptedDialogs> m_dialogs;
    CMainWindowLegacyHost m_host;
    // Installed once for the whole run, so that the tests can compare English titles and menu
    // texts.
    EnglishTexts m_texts;
    // The addresses that the code asked to have opened. The opener set in init() collects them
    // here and reports success, so no browser starts.
    QList<QUrl> m_opened;

    // Runs the form as its opener would, in a real nested loop; the steps
    // act inside that loop once the form is shown.
    int runForm(CAuthorizeIds& form, const std::function<void()>& steps)
    {
        // The action is queued and runs when execDialog() reaches the scripted provider. Its zero
        // timer cannot fire before exec() has started its loop, so the steps work on a form that
        // is really modal. The dialog is the timer's context, which drops the call if the dialog
        // is destroyed first.
        m_dialogs->queueDialogAction([steps](QDialog& dialog) {
            QTimer::singleShot(0, &dialog, [&dialog, steps] {
                if (!QTest::qWaitForWindowExposed(&dialog))
                    return dialog.done(-7);
                // Two results mark what the form did not decide itself: -7 when it never appeared,
                // so the steps were not run, and -5 when it was still open after them. The second
                // check waits for another turn of the loop; a form that closed itself keeps its
                // own result.
                steps();
                // Whatever the steps left open closes here, so no test hangs.
                QTimer::singleShot(0, &dialog, [&dialog] {
                    if (dialog.isVisible())
                        dialog.done(-5);
                });
            });
            return dialog.exec();
        });
        return fx::Dialogs().execDialog(form);
    }

private slots:
    void initTestCase()
    {
        // The pictures named ":/..." come from the module's resources, which have to be registered
        // before a widget asks for them.
        fxInitMainWindowResources();
        QCoreApplication::installTranslator(&m_texts);
    }

    void init()
    {
        // The environment comes first, then the core, then the module is attached to that core;
        // cleanup() goes the other way. The dialog provider and the host are set before any test
        // builds a form.
        m_env.reset(new fxtest::TestEnvironment());
        m_core.reset(new fxtest::CFakeCore());
        m_core->Attach(module);
        m_dialogs.reset(new fxtest::CScriptedDialogs());
        fx::SetDialogProvider(m_dialogs.get());
        legacy::SetHost(&m_host);
        // The start-up data belongs to the module and is kept between tests, so the remembered
        // logins are cleared and filled anew. The order counts: "gamma", added last, is the one
        // the form shows at first.
        CStartUpParameters& start = module.services().startData();
        start.clearListLastLogin();
        for (const char* login : {"alpha", "beta", "gamma"})
            start.addListLastLogin(QString::fromLatin1(login));
        m_opened.clear();
        // Replaced on every init() and not restored in cleanup(). It holds the test object, which
        // lives until the run ends.
        DesktopLauncher::desktopOpener() = [this](const QUrl& url) {
            m_opened << url;
            return true;
        };
    }

    void cleanup()
    {
        // The logins are cleared because the module outlives the test. The provider and the host
        // are unset before the objects behind them go, so that no process-wide pointer is left to
        // a deleted object.
        module.services().startData().clearListLastLogin();
        legacy::SetHost(nullptr);
        fx::SetDialogProvider(nullptr);
        m_dialogs.reset();
        m_core.reset();
        m_env.reset();
    }

    // ---- login form

    void loginShowsRememberedLogins()
    {
        CAuthorizeIds form(nullptr);
        QComboBox* account = accountField(form);
        QVERIFY(account && passwordField(form) && loginButton(form));
        QStringList items;
        for (int i = 0; i < account->count(); ++i)
            items << account->itemText(i);
        QCOMPARE(items, QStringList({"alpha", "beta", "gamma"}));
        // The login added last is preselected, not the first of the list. The button below is
        // disabled all the same, since the password is still empty.
        QCOMPARE(account->currentText(), QStringLiteral("gamma"));
        QVERIFY(!loginButton(form)->isEnabled());
        QCOMPARE(form.windowTitle(), QStringLiteral("Trading account login"));
        QCOMPARE(loginButton(form)->text(), QStringLiteral("Ok"));
        // The wanted size is 360 x 100, but a dimension in which the layout needs more wins: a
        // hint of 300 x 120 would give 360 x 120. This keeps the check independent of the font.
        QCOMPARE(form.size(), QSize(360, 100).expandedTo(form.minimumSizeHint()));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // With an account already shown, the focus goes to the password. It arrives through the
        // event loop, hence the repeated comparison. loginWithoutRememberedLogins() covers the
        // opposite case.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(passwordField(form)));
        keepGrab(&form, "legacy-login");
    }

    void loginWithoutRememberedLogins()
    {
        // Has to come before the form is built, since init() has just stored three logins.
        module.services().startData().clearListLastLogin();
        CAuthorizeIds form(nullptr);
        QCOMPARE(accountField(form)->count(), 0);
        QVERIFY(accountField(form)->currentText().isEmpty());
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // An empty account box takes the focus instead of the password. Either the box or its
        // inner edit line may hold it, as an editable combo box shares its focus with the line.
        QTRY_VERIFY(QApplication::focusWidget() == accountField(form)
                    || QApplication::focusWidget() == accountField(form)->lineEdit());
    }

    void loginButtonFollowsTexts_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("password typed") << "gamma" << "secret" << true;
        QTest::newRow("no password") << "gamma" << "" << false;
        QTest::newRow("account cleared") << "" << "secret" << false;
        // The password is not trimmed: three blanks are enough to enable the button.
        QTest::newRow("blanks count as a password") << "gamma" << "   " << true;
        QTest::newRow("account typed again") << "delta" << "secret" << true;
    }

    void loginButtonFollowsTexts()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(bool, enabled);
        CAuthorizeIds form(nullptr);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Takes the button through its enabled state first: with "gamma" shown and "x" typed both
        // texts are there. The rows that expect it disabled therefore check that it goes back, not
        // just that it starts that way.
        QTest::keyClicks(passwordField(form), "x");
        accountField(form)->lineEdit()->selectAll();
        QTest::keyClick(accountField(form)->lineEdit(), Qt::Key_Backspace);
        // An empty text types nothing, so the account stays as the Backspace left it. The password
        // is then cleared and typed last, so the final state has to follow from both fields and
        // not from the last one edited alone.
        QTest::keyClicks(accountField(form)->lineEdit(), account);
        passwordField(form)->clear();
        QTest::keyClicks(passwordField(form), password);
        QCOMPARE(loginButton(form)->isEnabled(), enabled);
        // TestText() answers the same question as the button's state, so the two must agree in
        // every row.
        QCOMPARE(form.TestText(), enabled);
    }

    // Return, or the button, takes both texts and closes the form accepted,
    // once: the opener logs in once.
    void loginActionAcceptsOnce_data()
    {
        QTest::addColumn<int>("how"); // 0 Return in the password, 1 in the account box, 2 the button,
                                      // 3 in the box's edit line
        QTest::newRow("return in password") << 0;
        QTest::newRow("return in account box") << 1;
        QTest::newRow("login button") << 2;
        // The edit line passes Return on to the box, which hands it back.
        QTest::newRow("return in account edit line") << 3;
    }

    void loginActionAcceptsOnce()
    {
        QFETCH(int, how);
        CAuthorizeIds form(nullptr);
        // The spies are there for the count. Return can reach both the field's own handling and
        // the dialog's default button, which would accept the form twice, and the exec() result
        // alone would not show it.
        QSignalSpy accepted(&form, &QDialog::accepted);
        QSignalSpy finished(&form, &QDialog::finished);
        const int result = runForm(form, [&form, how] {
            QTest::keyClicks(passwordField(form), "s3cret");
            if (how == 0)
                QTest::keyClick(passwordField(form), Qt::Key_Return);
            else if (how == 1)
                QTest::keyClick(accountField(form), Qt::Key_Return);
            else if (how == 3)
                QTest::keyClick(accountField(form)->lineEdit(), Qt::Key_Return);
            else
                QTest::mouseClick(loginButton(form), Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(finished.count(), 1);
        // The account was not touched, so this is the preselected login; the typed password comes
        // back unchanged.
        QCOMPARE(form.accountName(), QStringLiteral("gamma"));
        QCOMPARE(form.password(), QStringLiteral("s3cret"));
    }

    // Enter in the login form, wherever Tab put the focus, never opens the
    // new-account page (a click does); in a field it logs in.
    void enterNeverOpensTheNewAccountPage()
    {
        // Counted first in a run of its own: the number of places Tab can reach in the form. It
        // stays 0 when the window never becomes active.
        int places = 0;
        {
            CAuthorizeIds form(nullptr);
            runForm(form, [&form, &places] {
                form.activateWindow();
                if (QTest::qWaitForWindowActive(&form))
                    places = fxtest::tabPlaces(&form);
            });
        }
        // Without this the loop below would run zero times and the test would pass without having
        // pressed a key.
        QVERIFY(places >= 1);
        // A new form for each place, because Return in a field closes it. Run number tabs starts
        // in the password field and presses Tab that many times; for 0 the Return goes to the
        // password field itself.
        for (int tabs = 0; tabs < places; ++tabs) {
            CAuthorizeIds form(nullptr);
            bool inField = false;
            const int result = runForm(form, [&form, tabs, &inField] {
                form.activateWindow();
                // Inside the lambda a failed QVERIFY leaves the lambda, not the test. The failure
                // is recorded, and the runner still closes the form with -5.
                QVERIFY(QTest::qWaitForWindowActive(&form));
                QTest::keyClicks(passwordField(form), "s3cret");
                for (int i = 0; i < tabs; ++i)
                    QTest::keyClick(fxtest::keyTaker(&form), Qt::Key_Tab);
                // Read before Return is pressed, because an accepted form closes and the focus is
                // then elsewhere.
                inField = qobject_cast<QLineEdit*>(fxtest::keyTaker(&form)) != nullptr;
                QTest::keyClick(fxtest::keyTaker(&form), Qt::Key_Return);
            });
            QVERIFY2(m_opened.isEmpty(), qPrintable(m_opened.value(0).toString()));
            if (inField)
                QCOMPARE(result, int(QDialog::Accepted));
        }
        // The counterpart to the loop: a click on the link is recorded exactly once, which also
        // shows that the list would have caught an opening by Enter.
        CAuthorizeIds form(nullptr);
        form.show();
        QTest::mouseClick(newAccountLink(form), Qt::LeftButton);
        QCOMPARE(m_opened.size(), 1);
    }

    void returnWithATextMissingKeepsTheFormOpen_data()
    {
        QTest::addColumn<bool>("clearAccount");
        QTest::addColumn<bool>("inPassword");
        QTest::newRow("no password, return in password") << false << true;
        QTest::newRow("no password, return in account") << false << false;
        QTest::newRow("no account, return in password") << true << true;
    }

    void returnWithATextMissingKeepsTheFormOpen()
    {
        QFETCH(bool, clearAccount);
        QFETCH(bool, inPassword);
        CAuthorizeIds form(nullptr);
        bool stillOpen = false;
        const int result = runForm(form, [&] {
            // Leaves exactly one text missing: either the account is cleared and a password typed,
            // or the preselected account stays and the password is empty.
            if (clearAccount) {
                accountField(form)->lineEdit()->clear();
                QTest::keyClicks(passwordField(form), "pw");
            }
            QWidget* field = inPassword ? static_cast<QWidget*>(passwordField(form))
                                        : static_cast<QWidget*>(accountField(form)->lineEdit());
            QTest::keyClick(field, Qt::Key_Return);
            // Has to be read inside the steps; once they return, the runner closes the form and it
            // is hidden in any case.
            stillOpen = form.isVisible();
        });
        QVERIFY(stillOpen);
        QCOMPARE(result, -5); // closed by the runner, not by the form
        // password() gives the text of an accepted form. In the third row "pw" was typed, and it
        // is still expected to be empty, since the form was not accepted.
        QVERIFY(form.password().isEmpty());
    }

    // Escape and the title-bar button reject, and the typed password goes
    // with the rejected form.
    void rejectLeavesNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("escape") << true;
        QTest::newRow("title-bar button") << false;
    }

    void rejectLeavesNothing()
    {
        QFETCH(bool, escape);
        CAuthorizeIds form(nullptr);
        const int result = runForm(form, [&form, escape] {
            QTest::keyClicks(passwordField(form), "s3cret");
            // Two ways to the same result: QDialog turns Escape into reject(), and closing a
            // visible dialog rejects it as well.
            if (escape)
                QTest::keyClick(passwordField(form), Qt::Key_Escape);
            else
                form.close();
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(form.accountName().isEmpty());
        QVERIFY(form.password().isEmpty());
        // The field itself has to be emptied too, not just the stored result, so that the password
        // does not stay in a form object that lives on after the rejection.
        QVERIFY(passwordField(form)->text().isEmpty());
    }

    void newAccountLinkOpensTheEditionPage()
    {
        CAuthorizeIds form(nullptr);
        bool stillOpen = false;
        QString typed;
        runForm(form, [&] {
            QTest::keyClicks(passwordField(form), "pw");
            QTest::mouseClick(newAccountLink(form), Qt::LeftButton);
            // Taken while the form is still up: the link must neither close it nor lose what was
            // typed, and both can change once the runner closes the form.
            stillOpen = form.isVisible();
            typed = passwordField(form)->text();
        });
        QVERIFY(stillOpen);
        QCOMPARE(typed, QStringLiteral("pw"));
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first(), QUrl(module.edition().GetAccountNew()));
        QCOMPARE(module.edition().GetAccountNew(), QString::fromLatin1(CEditionData::kSiteAddress));
    }

    // ---- alerts list

    void alertsAdded_data()
    {
        QTest::addColumn<QList<int>>("enables");
        QTest::addColumn<int>("rows");
        // An alert is listed only when its enable is exactly 1, so 0 and 2 both count as disabled.
        // The owner gets its row even when none of its alerts does.
        QTest::newRow("all disabled: the owner alone") << QList<int>{0, 2} << 0;
        QTest::newRow("enabled ones listed") << QList<int>{1, 0, 1} << 2;
    }

    void alertsAdded()
    {
        QFETCH(QList<int>, enables);
        QFETCH(int, rows);
        AlertsScene scene;
        std::vector<Alert> alerts;
        for (int i = 0; i < enables.size(); ++i)
            alerts.push_back({enables[i], 0, 1, 10 + i, "a", 0, 0});
        // The pair 1 and 2 is the key of the owner; later records with the same pair mean the same
        // owner. The alerts get the ids 10, 11, 12 by their position.
        AlertRecord add(1, 2, 1, "EURUSD line", alerts);
        scene.entry.ReciveMessage(ALERT_ADD, &add.record);
        QCOMPARE(scene.tree()->topLevelItemCount(), 1);
        QCOMPARE(scene.tree()->topLevelItem(0)->text(0), QStringLiteral("EURUSD line"));
        QCOMPARE(scene.tree()->topLevelItem(0)->childCount(), rows);
    }

    void alertsChangedAndDeleted_data()
    {
        QTest::addColumn<int>("message");
        QTest::addColumn<QList<int>>("named"); // ids of the record; empty: count 0 with an array
        QTest::addColumn<int>("enable");
        QTest::addColumn<int>("owners");
        QTest::addColumn<int>("rows");
        // The change and delete rows differ in what happens to an owner that loses its last alert:
        // a change leaves it in the tree without rows, a delete takes it away. A delete with count
        // 0 names no alert and means the whole owner.
        QTest::newRow("change, disabled: row goes, owner stays") << int(ALERT_CHANGE) << QList<int>{10} << 0 << 1 << 1;
        QTest::newRow("change, enabled: row stays") << int(ALERT_CHANGE) << QList<int>{10} << 1 << 1 << 2;
        QTest::newRow("change, all disabled: empty owner stays") << int(ALERT_CHANGE) << QList<int>{10, 11} << 0 << 1 << 0;
        QTest::newRow("delete, count 0: owner goes") << int(ALERT_DELETE) << QList<int>{} << 1 << 0 << 0;
        QTest::newRow("delete one of two: owner stays") << int(ALERT_DELETE) << QList<int>{11} << 1 << 1 << 1;
        QTest::newRow("delete both: owner goes") << int(ALERT_DELETE) << QList<int>{10, 11} << 1 << 0 << 0;
    }

    void alertsChangedAndDeleted()
    {
        QFETCH(int, message);
        QFETCH(QList<int>, named);
        QFETCH(int, enable);
        QFETCH(int, owners);
        QFETCH(int, rows);
        AlertsScene scene;
        // Every row starts from one owner with two listed alerts, ids 10 and 11. A change that
        // disables 10 leaves one row, and a delete that names both leaves no owner.
        AlertRecord add(1, 2, 1, "owner", {{1, 0, 1, 10, "ten", 0, 0}, {1, 0, 1, 11, "eleven", 1, 1}});
        scene.entry.ReciveMessage(ALERT_ADD, &add.record);
        std::vector<Alert> alerts;
        for (int id : named)
            alerts.push_back({enable, 0, 1, id, "x", 0, 0});
        // For the count 0 case the record keeps a real array with id 10 in it, and only the count
        // says 0. A list that looked at the array and not at the count would delete one alert and
        // keep the owner.
        if (named.isEmpty())
            alerts.push_back({1, 0, 1, 10, "x", 0, 0});
        AlertRecord change(1, 2, 1, "owner", alerts);
        if (named.isEmpty())
            change.record.count = 0;
        scene.entry.ReciveMessage(message, &change.record);
        // The list keeps its own table of owners beside the tree rows; both have to lose an owner
        // together.
        QCOMPARE(int(scene.tree()->owners().size()), owners);
        QCOMPARE(scene.tree()->topLevelItemCount(), owners);
        if (owners)
            QCOMPARE(scene.tree()->topLevelItem(0)->childCount(), rows);
    }

    // Records from outside are bounded; an unlisted owner is left alone.
    void alertsBadRecordsIgnored()
    {
        AlertsScene scene;
        AlertRecord huge(1, 2, 1, "owner", {{1, 0, 1, 10, "ten", 0, 0}});
        // The array behind this holds one entry. The list has to refuse the count before it reads
        // any entry, or it would run far past the array.
        huge.record.count = 20000;
        scene.entry.ReciveMessage(ALERT_ADD, &huge.record);
        QCOMPARE(scene.tree()->topLevelItemCount(), 0);
        // No alerts and a null array: an add of this kind creates no owner, unlike a record whose
        // alerts are all disabled.
        AlertRecord none(1, 2, 1, "owner", {});
        scene.entry.ReciveMessage(ALERT_ADD, &none.record);
        QCOMPARE(scene.tree()->topLevelItemCount(), 0);
        AlertRecord add(1, 2, 1, "owner", {{1, 0, 1, 10, "ten", 0, 0}});
        scene.entry.ReciveMessage(ALERT_ADD, &add.record);
        huge.record.count = 20000;
        // The same oversized count in a delete for an owner that is listed by now: the record is
        // dropped as a whole, and the owner keeps its row.
        scene.entry.ReciveMessage(ALERT_DELETE, &huge.record);
        // Shares the first handle with the listed owner but not the second, so it names another
        // one. With count 0 it would delete a whole owner, and a match on the first handle alone
        // would take the wrong one.
        AlertRecord other(1, 3, 1, "other", {{1, 0, 1, 10, "ten", 0, 0}});
        other.record.count = 0;
        scene.entry.ReciveMessage(ALERT_DELETE, &other.record);
        QCOMPARE(scene.tree()->topLevelItemCount(), 1);
        QCOMPARE(scene.tree()->topLevelItem(0)->childCount(), 1);
        // Owner keys compare pointer-wide: keys equal in their low half are two owners.
        const intptr_t high = intptr_t(1) << 40;
        // The first handle is 2 to the power 40 plus 1, whose low 32 bits are 1, as in the owner
        // above. A key cut to 32 bits would add these alerts to that owner, and the tree would
        // stay at one.
        AlertRecord wide(1 + high, 2, 1, "wide", {{1, 0, 1, 10, "ten", 0, 0}});
        scene.entry.ReciveMessage(ALERT_ADD, &wide.record);
        QCOMPARE(scene.tree()->topLevelItemCount(), 2);
    }

    void alertTriggered()
    {
        AlertsScene scene;
        AlertRecord add(1, 2, 1, "owner", {{1, 0, 1, 10, "ten", 0, 0}, {1, 0, 1, 11, "eleven", 0, 0}});
        scene.entry.ReciveMessage(ALERT_ADD, &add.record);
        QTreeWidgetItem* owner = scene.tree()->topLevelItem(0);
        QVERIFY(!owner->isExpanded());
        auto* row = static_cast<CAlertTableItem*>(owner->child(1));
        // A single blank stands in the time column until the alert has triggered.
        QCOMPARE(row->text(2), QStringLiteral(" "));
        // The fields are the owner's two handles, the alert's id and the time; all of the first
        // three have to match a row.
        alertOn on{reinterpret_cast<void*>(1), reinterpret_cast<void*>(2), 11, 1000};
        scene.entry.ReciveMessage(ALERT_RECALC, &on);
        // The first trigger sets both times. The second, at 2000, moves only the last one, so the
        // row then keeps 1000 as the first.
        QCOMPARE(row->m_first, 1000);
        QCOMPARE(row->m_last, 1000);
        // A trigger also brings the row into view: the collapsed owner opens and the row becomes
        // the current one. alertRowCommands() has to allow for that.
        QVERIFY(owner->isExpanded());
        QCOMPARE(scene.tree()->currentItem(), static_cast<QTreeWidgetItem*>(row));
        QCOMPARE(row->iconName(), QStringLiteral(":/hitAlert.png"));
        QCOMPARE(row->text(2), CAlertTableItem::createStrTime(1000));
        on.time = 2000;
        scene.entry.ReciveMessage(ALERT_RECALC, &on);
        QCOMPARE(row->m_first, 1000);
        QCOMPARE(row->m_last, 2000);
        QCOMPARE(row->text(3), CAlertTableItem::createStrTime(2000));
        // An unknown alert changes nothing.
        on.alertId = 99;
        scene.entry.ReciveMessage(ALERT_RECALC, &on);
        QCOMPARE(row->m_last, 2000);
    }

    void alertRowLooks_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("hit");
        QTest::addColumn<int>("condition");
        QTest::addColumn<int>("direct");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("search");
        // The picture goes by state first: with state 0 the hit flag makes no difference, with
        // state 1 it chooses between hit and waiting. The direction changes the text of conditions
        // 0 and 1, while condition 2 reads the same with direct 1.
        QTest::newRow("off, not hit") << 1 << 0 << 0 << 0 << 0 << ":/defferedAlert.png" << "Pin level up" << true;
        QTest::newRow("off, hit") << 1 << 0 << 1 << 0 << 1 << ":/defferedAlert.png" << "Pin level down" << true;
        QTest::newRow("on, hit") << 1 << 1 << 1 << 1 << 0 << ":/hitAlert.png" << "Cross level up" << true;
        QTest::newRow("on, waiting") << 1 << 1 << 0 << 2 << 1 << ":/waitAlert.png" << "To level" << true;
        QTest::newRow("price below") << 1 << 1 << 0 << 3 << 1 << ":/waitAlert.png" << "Price below level" << true;
        QTest::newRow("unknown condition") << 1 << 1 << 0 << 7 << 0 << ":/waitAlert.png" << "" << true;
        // For the owner kinds 2 and 3 the second column names the kind instead of a condition, and
        // the search entry is disabled.
        QTest::newRow("Vorlang") << 2 << 1 << 0 << 0 << 0 << ":/waitAlert.png" << "Vorlang" << false;
        QTest::newRow("Tester") << 3 << 1 << 0 << 0 << 0 << ":/waitAlert.png" << "Tester" << false;
    }

    void alertRowLooks()
    {
        QFETCH(int, kind);
        QFETCH(int, state);
        QFETCH(int, hit);
        QFETCH(int, condition);
        QFETCH(int, direct);
        QFETCH(QString, icon);
        QFETCH(QString, text);
        QFETCH(bool, search);
        AlertsScene scene;
        AlertRecord add(1, 2, kind, "owner", {{1, hit, state, 10, "ten", condition, direct}});
        scene.entry.ReciveMessage(ALERT_ADD, &add.record);
        QTreeWidgetItem* row = scene.tree()->topLevelItem(0)->child(0);
        QCOMPARE(static_cast<CAlertTableItem*>(row)->iconName(), icon);
        QCOMPARE(row->text(1), text);
        QCOMPARE(row->text(0), QStringLiteral("ten"));
        // The alert's row has to be visible for menuAt() to find its place on screen.
        scene.tree()->expandAll();
        const QStringList entries = scene.menuAt(row);
        // Index 1 is the search entry only in a menu opened over an alert's row; over empty space
        // it is a separator. The text is checked first, so that the enabled flag below surely
        // belongs to that entry.
        QCOMPARE(entries.value(1), QStringLiteral("Search of graph"));
        QCOMPARE(scene.enabled.value(1), search);
    }

    void alertsMenuOverEmptySpace()
    {
        AlertsScene scene;
        // With no owner in the list the menu has nothing to act on but a new alert. The commands
        // for all alerts come with the first owner, those for a single alert only over a row.
        QCOMPARE(scene.menuAt(nullptr), QStringList{"New alert"});
        AlertRecord add(1, 2, 1, "owner", {{1, 0, 1, 10, "ten", 0, 0}});
        scene.entry.ReciveMessage(ALERT_ADD, &add.record);
        QCOMPARE(scene.menuAt(nullptr), (QStringList{"New alert", "", "Switch on all alerts", "Switch off all alerts",
                                                     "", "Delete all alerts", "", "Alert properties"}));
        scene.tree()->expandAll();
        QCOMPARE(scene.menuAt(scene.tree()->topLevelItem(0)->child(0)),
                 (QStringList{"New alert", "Search of graph", "", "Switch on alert", "Switch off alert", "Delete alert",
                              "", "Switch on all alerts", "Switch off all alerts", "", "Delete all alerts", "",
                              "Alert properties"}));
    }

    void alertsSwitchAll()
    {
        AlertsScene scene;
        AlertRecord one(1, 2, 1, "one", {{1, 1, 0, 10, "a", 0, 0}, {1, 1, 1, 11, "b", 0, 0}});
        AlertRecord two(3, 4, 1, "two", {{1, 0, 0, 12, "c", 0, 0}});
        AlertRecord three(5, 6, 2, "three", {{1, 1, 1, 13, "d", 0, 0}});
        for (AlertRecord* record : {&one, &two, &three})
            scene.entry.ReciveMessage(ALERT_ADD, &record->record);
        // One owner is expanded and two are collapsed, to show that the command takes all alerts
        // and not just the visible ones.
        scene.tree()->topLevelItem(1)->setExpanded(true);
        scene.choose("Switch on all alerts", nullptr);
        QCOMPARE(int(scene.requests.size()), 3);
        // One request per owner, in the order of the tree, told apart by the second handle.
        const void* owners[3] = {one.record.tool, two.record.tool, three.record.tool};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(scene.requests[size_t(i)].message, int(ALERT_SWITCH));
            QCOMPARE(scene.requests[size_t(i)].second, owners[i]);
            for (const alertItemData& data : scene.requests[size_t(i)].items) {
                // Switching sends every alert with the new state and its hit flag cleared: "a" was
                // kept with state 0 and hit 1 and goes out with state 1 and hit 0.
                QCOMPARE(data.state, 1);
                QCOMPARE(data.hit, 0);
            }
        }
        QCOMPARE(scene.requests[0].items.size(), size_t(2));
        scene.requests.clear();
        scene.choose("Delete all alerts", nullptr);
        QCOMPARE(int(scene.requests.size()), 3);
        QCOMPARE(scene.requests[0].message, int(ALERT_DEL_LIST));
        // The switch changed the copies it sent, not the kept records, so a delete right after it
        // still carries the hit of 1 that came with the add.
        QCOMPARE(scene.requests[0].items[0].hit, 1); // sent as kept
        // The tree changes only from the service's notices.
        QCOMPARE(scene.tree()->topLevelItemCount(), 3);
    }

    void alertRowCommands_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("onAlertRow");
        QTest::addColumn<int>("message");
        QTest::addColumn<int>("count");
        // The value every sent alert must have, or -1 where the command does not set a state. The
        // count is 1 over an alert's row and 2 over the owner, whose commands take both of its
        // alerts; a new alert names none.
        QTest::addColumn<int>("state"); // -1: as kept
        QTest::newRow("switch on alert") << "Switch on alert" << true << int(ALERT_SWITCH) << 1 << 1;
        QTest::newRow("switch off alert") << "Switch off alert" << true << int(ALERT_SWITCH) << 1 << 0;
        QTest::newRow("switch off owner") << "Switch off alert" << false << int(ALERT_SWITCH) << 2 << 0;
        QTest::newRow("delete alert") << "Delete alert" << true << int(ALERT_DEL_LIST) << 1 << -1;
        QTest::newRow("delete owner") << "Delete alert" << false << int(ALERT_DEL_LIST) << 2 << -1;
        QTest::newRow("properties") << "Alert properties" << true << int(ALERT_SHOW_PROPERTY) << 1 << -1;
        QTest::newRow("new alert") << "New alert" << true << int(ALERT_ADD_NEW) << 0 << -1;
    }

    void alertRowCommands()
    {
        QFETCH(QString, entry);
        QFETCH(bool, onAlertRow);
        QFETCH(int, message);
        QFETCH(int, count);
        QFETCH(int, state);
        AlertsScene scene;
        AlertRecord add(1, 2, 1, "owner", {{1, 1, 1, 10, "ten", 0, 0}, {1, 0, 0, 11, "eleven", 0, 0}});
        scene.entry.ReciveMessage(ALERT_ADD, &add.record);
        scene.tree()->expandAll();
        QTreeWidgetItem* owner = scene.tree()->topLevelItem(0);
        QTreeWidgetItem* row = onAlertRow ? owner->child(1) : owner;
        scene.tree()->setCurrentItem(row);
        // Triggers alert 11 beforehand, so that its hit flag and its first time of 500 are set and
        // a switch has something to clear.
        alertOn on{add.record.ownerHandle, add.record.tool, 11, 500};
        scene.entry.ReciveMessage(ALERT_RECALC, &on);
        // Repeated on purpose: the trigger has just made the row of alert 11 current, which would
        // be wrong for the cases that start from the owner.
        scene.tree()->setCurrentItem(row);
        scene.choose(entry, row);
        QCOMPARE(int(scene.requests.size()), 1);
        const Request& sent = scene.requests.front();
        QCOMPARE(sent.message, message);
        QCOMPARE(int(sent.items.size()), count);
        if (count) {
            QCOMPARE(sent.second, add.record.tool);
            // Alert 11 is the last one sent in both cases, alone from its own row and second from
            // the owner.
            QCOMPARE(sent.items.back().alertId, 11);
        }
        for (const alertItemData& data : sent.items)
            if (state >= 0) {
                QCOMPARE(data.state, state);
                QCOMPARE(data.hit, 0);
            }
        // A switch from an alert's row also forgets the times kept in that row: the 500 set by the
        // trigger becomes -1, without waiting for an answer from the service.
        if (message == ALERT_SWITCH && onAlertRow)
            QCOMPARE(static_cast<CAlertTableItem*>(owner->child(1))->m_first, -1);
        // Double-clicking a row asks for its properties too.
        scene.requests.clear();
        // Uses the other row, id 10, so the request has to follow the item passed in and not the
        // current row.
        scene.tree()->propertyAlertItem(owner->child(0), 0);
        QCOMPARE(scene.requests.front().message, int(ALERT_SHOW_PROPERTY));
        QCOMPARE(scene.requests.front().items.front().alertId, 10);
    }

    // A notice that deletes the clicked row while the menu is open leaves the
    // command with nothing to send.
    void alertRowDeletedWhileMenuOpen_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("wholeOwner");
        QTest::newRow("switch on, alert deleted") << "Switch on alert" << false;
        QTest::newRow("delete, alert deleted") << "Delete alert" << false;
        QTest::newRow("switch off, owner deleted") << "Switch off alert" << true;
    }

    void alertRowDeletedWhileMenuOpen()
    {
        QFETCH(QString, entry);
        QFETCH(bool, wholeOwner);
        AlertsScene scene;
        AlertRecord add(1, 2, 1, "owner", {{1, 0, 1, 10, "ten", 0, 0}, {1, 0, 1, 11, "eleven", 0, 0}});
        scene.entry.ReciveMessage(ALERT_ADD, &add.record);
        scene.tree()->expandAll();
        QTreeWidgetItem* row = scene.tree()->topLevelItem(0)->child(1);
        AlertRecord gone(1, 2, 1, "owner", {{1, 0, 1, 11, "eleven", 0, 0}});
        // Count 0 turns the record for alert 11 into one that deletes the owner with both of its
        // alerts.
        if (wholeOwner)
            gone.record.count = 0;
        // Runs inside the menu runner, between picking the entry and triggering it. The row passed
        // to choose() is deleted there, so neither the list nor this test may use that pointer
        // afterwards.
        scene.beforeChoice = [&] { scene.entry.ReciveMessage(ALERT_DELETE, &gone.record); };
        scene.choose(entry, row);
        // In the first two cases the owner is still there with alert 10; the command must not fall
        // back to it or to the neighbouring row.
        QVERIFY(scene.requests.empty());
    }

    void alertsGrab()
    {
        AlertsScene scene;
        AlertRecord one(1, 2, 1, "EURUSD trend line", {{1, 1, 1, 10, "Above 1.10", 1, 0}, {1, 0, 0, 11, "Below 1.05", 3, 1}});
        AlertRecord two(3, 4, 2, "Vorlang script", {{1, 0, 1, 12, "Signal", 0, 0}});
        scene.entry.ReciveMessage(ALERT_ADD, &one.record);
        scene.entry.ReciveMessage(ALERT_ADD, &two.record);
        scene.tree()->expandAll();
        scene.widget.resize(700, 200);
        scene.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scene.widget));
        const QImage image = scene.widget.grab().toImage();
        // The list has a background of its own, and the tree fills the widget without a margin;
        // both are checked besides the saved picture.
        QCOMPARE(QColor(scene.widget.palette().color(scene.widget.backgroundRole())), QColor("#F4F4EE"));
        QCOMPARE(scene.tree()->size(), QSize(700, 200));
        keepGrab(&scene.widget, "legacy-alerts");
        QVERIFY(!image.isNull());
    }

    // ---- workspace dialogs

    // Run as an opener runs them: a real nested loop, worked from inside.
    int runDialog(QDialog& dialog, const std::function<void()>& steps)
    {
        // Works like runForm(), for any dialog: -7 means that it never appeared, -5 that the steps
        // left it open. The saveQuestionAnswers() row for Escape expects that -5.
        m_dialogs->queueDialogAction([steps](QDialog& shown) {
            QTimer::singleShot(0, &shown, [&shown, steps] {
                if (!QTest::qWaitForWindowExposed(&shown))
                    return shown.done(-7);
                steps();
                QTimer::singleShot(0, &shown, [&shown] {
                    if (shown.isVisible())
                        shown.done(-5);
                });
            });
            return shown.exec();
        });
        return fx::Dialogs().execDialog(dialog);
    }

    void saveQuestionAnswers_data()
    {
        QTest::addColumn<int>("how"); // 0 Return, 1 Escape, 2 title-bar button, 3 No
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("answer");
        QTest::newRow("return presses yes") << 0 << int(QDialog::Accepted) << 0;
        // Escape is swallowed by this dialog, so the question can be left unanswered only by its
        // title-bar button.
        QTest::newRow("escape leaves it open") << 1 << -5 << -1;
        QTest::newRow("title-bar button rejects with -1") << 2 << int(QDialog::Rejected) << -1;
        QTest::newRow("no") << 3 << int(QDialog::Accepted) << 1;
    }

    void saveQuestionAnswers()
    {
        QFETCH(int, how);
        QFETCH(int, result);
        QFETCH(int, answer);
        SaveQuestionDlg dialog(nullptr, nullptr, false, Qt::WindowFlags());
        QCOMPARE(dialog.objectName(), QStringLiteral("saveQuestionDlg"));
        QVERIFY(dialog.isModal());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Warning"));
        // -1 means no answer yet. Yes gives 0 and No gives 1, and both accept the dialog, so the
        // caller has to read answer() and not just the result.
        QCOMPARE(dialog.answer(), -1);
        const int got = runDialog(dialog, [&dialog, how] {
            // Keys go to the widget with the focus, as a user's would; the dialog itself is the
            // fallback when the platform reports no focus.
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &dialog;
            if (how == 0)
                QTest::keyClick(focus, Qt::Key_Return);
            else if (how == 1)
                QTest::keyClick(focus, Qt::Key_Escape);
            else if (how == 2)
                dialog.close();
            else
                dialog.noButton()->click();
        });
        QCOMPARE(got, result);
        QCOMPARE(dialog.answer(), answer);
        if (how == 0) {
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            keepGrab(&dialog, "legacy-save-question");
        }
    }

    void copyDesktopMessage_data()
    {
        QTest::addColumn<QString>("priceType");
        QTest::addColumn<QString>("word");
        // The comparison is exact, letter case included: "Middle" alone gives the corridor
        // wording, and anything else, the empty text too, gives the classic one.
        QTest::newRow("Middle") << "Middle" << "'Corridor'";
        QTest::newRow("middle") << "middle" << "'Classic'";
        QTest::newRow("Bid") << "Bid" << "'Classic'";
        QTest::newRow("empty") << "" << "'Classic'";
    }

    void copyDesktopMessage()
    {
        QFETCH(QString, priceType);
        QFETCH(QString, word);
        CopyDesktopDlg dialog(nullptr, priceType, false);
        QVERIFY(dialog.message()->text().contains(word));
        QCOMPARE(dialog.size(), QSize(460, 180));
        // Before any button is pressed the choice is already 2, the value of Cancel, so a dialog
        // closed in another way counts as cancelled.
        QCOMPARE(dialog.choice(), 2);
    }

    void copyDesktopChoice_data()
    {
        QTest::addColumn<bool>("initial");
        QTest::addColumn<int>("how"); // 0 Copy, 1 Open, 2 Cancel, 3 Escape, 4 title-bar button
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<int>("result");
        // A button takes over the tick, Cancel included. Escape and the title-bar button leave the
        // value the dialog was opened with: ticked from false and escaped gives false, unticked
        // from true and closed gives true.
        QTest::newRow("tick, open") << false << 1 << 1 << true << int(QDialog::Accepted);
        QTest::newRow("tick, copy") << false << 0 << 0 << true << int(QDialog::Accepted);
        QTest::newRow("tick, cancel") << false << 2 << 2 << true << int(QDialog::Rejected);
        QTest::newRow("tick, escape") << false << 3 << 2 << false << int(QDialog::Rejected);
        QTest::newRow("untick, title-bar button") << true << 4 << 2 << true << int(QDialog::Rejected);
    }

    void copyDesktopChoice()
    {
        QFETCH(bool, initial);
        QFETCH(int, how);
        QFETCH(int, choice);
        QFETCH(bool, flag);
        QFETCH(int, result);
        CopyDesktopDlg dialog(nullptr, "Middle", initial);
        QCOMPARE(dialog.checkBox()->isChecked(), initial);
        const int got = runDialog(dialog, [&dialog, how] {
            // One click turns the initial state round, whichever it was, so the box always differs
            // from the value passed in when the dialog ends.
            dialog.checkBox()->click();
            // The object names of the three buttons in the order of how: 0 Copy, 1 Open, 2 Cancel.
            const char* keys[3] = {"M0376", "M0377", "C0007Cancel"};
            if (how < 3)
                dialog.findChild<QPushButton*>(keys[how])->click();
            else if (how == 3)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
        });
        QCOMPARE(got, result);
        QCOMPARE(dialog.choice(), choice);
        QCOMPARE(dialog.dontShow(), flag);
        if (how == 1) {
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            keepGrab(&dialog, "legacy-copy-desktop");
        }
    }

    void desktopEntryStar_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("star");
        QTest::newRow("1: coloured") << 1 << ":/star.png";
        QTest::newRow("0: grey") << 0 << ":/stargray.png";
        // State 2 has the grey star too, so the coloured one is tied to the value 1 and not to
        // being non-zero.
        QTest::newRow("2: grey") << 2 << ":/stargray.png";
    }

    void desktopEntryStar()
    {
        QFETCH(int, state);
        QFETCH(QString, star);
        QListWidget list;
        QString name("Trading");
        // The list takes the entry over and deletes it. The entry keeps its text empty because it
        // paints the name itself; a text set in the item could be drawn a second time by the view.
        auto* entry = new itemDesktops(name, stateItemDesktop(state), &list);
        QCOMPARE(itemDesktops::starPicture(entry->state()), star);
        QVERIFY(entry->text().isEmpty());
        QCOMPARE(entry->width(&list), 100);
        QCOMPARE(entry->height(&list), 24);
        entry->setSelected(true);
        // Painted elsewhere than on its list it is never drawn as selected.
        QImage image(100, 24, QImage::Format_RGB32);
        // Black underneath, so that the white expected at (1, 1) and (50, 1) shows that the entry
        // paints its own background.
        image.fill(Qt::black);
        QPainter painter(&image);
        entry->paint(&painter);
        painter.end();
        // The outermost pixel belongs to a grey border, and the background begins one pixel
        // further in.
        QCOMPARE(QColor(image.pixel(0, 0)), QColor(Qt::gray));
        QCOMPARE(QColor(image.pixel(1, 1)), QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(50, 1)), QColor(Qt::white));
        bool black = false;
        for (int x = 5; x < 60 && !black; ++x)
            for (int y = 0; y < 24 && !black; ++y)
                black = QColor(image.pixel(x, y)) == QColor(Qt::black);
        QVERIFY(black); // the name
    }

    void desktopEntrySelectedInItsList()
    {
        QListWidget list;
        // Installed as the real list has it; the standard delegate would draw the item by its own
        // rules and not with the colours checked below.
        list.setItemDelegate(new CDesktopItemDelegate(&list));
        QString name("Trading");
        auto* entry = new itemDesktops(name, DESKTOP_MARKED, &list);
        list.resize(150, 80);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        entry->setSelected(true);
        const QRect rect = list.visualItemRect(entry);
        QCOMPARE(rect.height(), 24);
        const QImage image = list.viewport()->grab().toImage();
        // Taken one pixel inside the corner, past the border. desktopEntryStar() shows the other
        // side: a selected entry painted away from its list stays white there.
        QCOMPARE(QColor(image.pixel(rect.topLeft() + QPoint(1, 1))), QColor(255, 200, 60));
    }

    // ---- shipped user data copy

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        // In a helper a failed check returns from the helper only; the test goes on but is already
        // marked as failed.
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened reads as "<missing>", which keeps it apart from an empty
        // one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    static QByteArray pattern(int size)
    {
        QByteArray bytes(size, 0);
        // The bytes repeat every 256 through the factor 7, and the second term shifts each
        // repetition: byte 0 is 0 while byte 256 is 1. A piece that lands in the wrong place
        // therefore shows in the comparison.
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i * 7 + i / 251);
        return bytes;
    }

    void copyFilePieces_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("existing"); // bytes already in the target, -1 none
        QTest::addColumn<int>("pieces");
        QTest::newRow("empty") << 0 << -1 << 0;
        // A piece is at most 100,000 bytes: that many fit in one, one byte more needs a second,
        // and an empty file needs none and is still created. In the last row 249,000 old bytes
        // have to disappear.
        QTest::newRow("100,000 in one piece") << 100000 << -1 << 1;
        QTest::newRow("100,001 in two") << 100001 << -1 << 2;
        QTest::newRow("longer target cut to the source") << 1000 << 250000 << 1;
    }

    void copyFilePieces()
    {
        QFETCH(int, size);
        QFETCH(int, existing);
        QFETCH(int, pieces);
        QTemporaryDir folder;
        const QByteArray bytes = pattern(size);
        writeFile(folder.path() + "/source", bytes);
        if (existing >= 0)
            writeFile(folder.path() + "/target", QByteArray(existing, 'x'));
        // Starts at -1, so that the expected 0 for the empty file has to come from the copy
        // itself.
        int read = -1;
        QVERIFY(legacy::CopyFile(folder.path() + "/source", folder.path() + "/target", &read));
        QCOMPARE(read, pieces);
        QCOMPARE(readFile(folder.path() + "/target"), bytes);
        // A missing source fails without leaving an empty target behind, so the source must be
        // opened before the target is created.
        QVERIFY(!legacy::CopyFile(folder.path() + "/none", folder.path() + "/target2"));
        QVERIFY(!QFile::exists(folder.path() + "/target2"));
    }

    // A pipe where a file is copied from is not waited on, and a link that
    // leads nowhere where it is copied to is not written through.
    void copyFileRefusesWhatIsNoFile_data()
    {
        QTest::addColumn<bool>("pipeSource");
        QTest::newRow("pipe as the source") << true;
        QTest::newRow("link that leads nowhere as the target") << false;
    }
    void copyFileRefusesWhatIsNoFile()
    {
        QFETCH(bool, pipeSource);
        QTemporaryDir folder;
        const QString source = folder.path() + "/source";
        const QString target = folder.path() + "/target";
        const QString elsewhere = folder.path() + "/elsewhere";
        // Opening a pipe for reading blocks until someone writes to it, so a copy that tried would
        // hang the test; the kind of the source has to be checked before it is opened.
        if (pipeSource)
            QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
        else
            writeFile(source, pattern(1000));
        // The link's destination does not exist. Opening the link for writing would create that
        // file, which may lie outside the target folder.
        if (!pipeSource)
            QVERIFY(QFile::link(elsewhere, target));
        QVERIFY(!legacy::CopyFile(source, target));
        QVERIFY(!QFileInfo::exists(elsewhere));
        // In the link case the link itself must still be there, neither replaced nor removed; in
        // the pipe case there was never one.
        QCOMPARE(QFileInfo(target).isSymLink(), !pipeSource);
    }

    void copyFolderSuffixes_data()
    {
        QTest::addColumn<QStringList>("suffixes");
        QTest::addColumn<QStringList>("copied");
        const QStringList files{".hidden", "a.vsd", "b.vs", "c.txt", "d", "e.VSD"};
        QTest::newRow("every file") << QStringList() << QStringList{".hidden", "a.vsd", "b.vs", "c.txt", "d", "e.VSD"};
        // A suffix that is part of a listed one counts; letter case counts.
        QTest::newRow("one suffix") << QStringList{"vsd"} << QStringList{"a.vsd", "b.vs", "d"};
    }

    void copyFolderSuffixes()
    {
        QFETCH(QStringList, suffixes);
        QFETCH(QStringList, copied);
        QTemporaryDir folder;
        QDir(folder.path()).mkpath("from/sub");
        QDir(folder.path()).mkpath("to");
        for (const char* name : {".hidden", "a.vsd", "b.vs", "c.txt", "d", "e.VSD"})
            writeFile(folder.path() + "/from/" + name, QByteArray(name));
        // A matching file in a subfolder: neither it nor the folder may appear in the target,
        // since the copy does not go down into folders.
        writeFile(folder.path() + "/from/sub/inner.vsd", "inner");
        CCopyUsersData copy(folder.path() + "/to", folder.path() + "/to");
        // The folders are passed to this call directly; the two given to the constructor matter to
        // execute().
        QVERIFY(copy.CopyDirFile(folder.path() + "/from", folder.path() + "/to", suffixes));
        QStringList found = QDir(folder.path() + "/to").entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        // Both lists are sorted by the same rule, because the folder listing's own order may place
        // hidden and capital names differently.
        found.sort();
        copied.sort();
        QCOMPARE(found, copied);
        QCOMPARE(readFile(folder.path() + "/to/.hidden"), suffixes.isEmpty() ? QByteArray(".hidden") : QByteArray("<missing>"));
    }

    void copyShippedData_data()
    {
        QTest::addColumn<bool>("desktopTarget");
        QTest::addColumn<bool>("vorlangTarget");
        QTest::addColumn<int>("answer");
        QTest::newRow("both targets") << true << true << 1;
        // The answer is 1 only when both folders were copied. One missing target does not stop the
        // other copy, which the checks at the end confirm.
        QTest::newRow("workspace target missing") << false << true << 0;
        QTest::newRow("Vorlang target missing") << true << false << 0;
    }

    void copyShippedData()
    {
        QFETCH(bool, desktopTarget);
        QFETCH(bool, vorlangTarget);
        QFETCH(int, answer);
        QTemporaryDir folder;
        const QString root = folder.path() + "/root";
        // Gives the test's folder as the program's root and answers 1 for any other folder type.
        // It has to be registered before the copier is made, as root() is compared right after.
        // The path is copied without a terminator, so the record must arrive zeroed.
        m_core->Answer(CORE_GET_FOLDER_PATH, [root](void*, FX_WPARAM w, FX_LPARAM) {
            auto* record = reinterpret_cast<coreFolderPath*>(w);
            if (record->type != FX_FOLDER_ROOT)
                return 1;
            std::memcpy(record->path, root.utf16(), size_t(root.size()) * 2);
            return 0;
        });
        QDir(folder.path()).mkpath("root/share/apps/quarneforex/desktops");
        QDir(folder.path()).mkpath("root/share/apps/quarneforex/vorlang");
        writeFile(root + "/share/apps/quarneforex/desktops/Default.vsd", "desk");
        writeFile(root + "/share/apps/quarneforex/vorlang/script.vrl", "script");
        if (desktopTarget)
            QDir(folder.path()).mkpath("user/desktops");
        if (vorlangTarget)
            QDir(folder.path()).mkpath("user/vorlang");
        CCopyUsersData copy(folder.path() + "/user/desktops", folder.path() + "/user/vorlang");
        QCOMPARE(copy.root(), root);
        QCOMPARE(copy.execute(), answer);
        if (desktopTarget)
            QCOMPARE(readFile(folder.path() + "/user/desktops/Default.vsd"), QByteArray("desk"));
        if (vorlangTarget)
            QCOMPARE(readFile(folder.path() + "/user/vorlang/script.vrl"), QByteArray("script"));
    }

    void copyIntoAFolderThatForbidsWriting()
    {
        QTemporaryDir folder;
        QDir(folder.path()).mkpath("from");
        QDir(folder.path()).mkpath("to");
        writeFile(folder.path() + "/from/a.vsd", "new content");
        writeFile(folder.path() + "/to/a.vsd", "old");
        // On Unix the missing write right forbids creating or renaming entries in the folder,
        // while the existing a.vsd could still be written through its own rights. The copy is
        // expected to fail all the same and to leave the old content alone.
        QFile::setPermissions(folder.path() + "/to", QFile::ReadOwner | QFile::ExeOwner);
        bool all = true;
        {
            // Folder rights do not hold back root, so the copy runs under this guard, and the
            // probe below confirms that the folder really refuses a new file before the result is
            // judged.
            fxtest::NoFileOverride asUser;
            QVERIFY2(!QFile(folder.path() + "/to/probe").open(QIODevice::WriteOnly),
                     "the folder without write rights can be written");
            CCopyUsersData copy(folder.path() + "/to", folder.path() + "/to");
            all = copy.CopyDirFile(folder.path() + "/from", folder.path() + "/to", QStringList());
        }
        // Restored before the checks: a failed check returns at once, and the temporary folder
        // could not remove its contents without the write right.
        QFile::setPermissions(folder.path() + "/to", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!all);
        QCOMPARE(readFile(folder.path() + "/to/a.vsd"), QByteArray("old"));
    }

    // ---- picture button, help box and tool bar

    void pictureButtonKeepsItsWidth()
    {
        QPixmap picture(20, 10);
        picture.fill(Qt::red);
        // 200 characters, far more than fit beside the picture. The button must keep 200 x 22 all
        // the same, and text() stays empty because the button draws the words itself.
        const QString text = QString("word ").repeated(40);
        CRmToolButton button(picture, text, nullptr);
        QCOMPARE(button.size(), QSize(200, 22));
        QVERIFY(button.autoRaise());
        QVERIFY(button.text().isEmpty());
        QVERIFY(!button.icon().isNull());
        // The text wraps inside 130 x 40 from x 80.
        QImage image(200, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        // Draws the label alone onto a taller image than the button, so that lines below the
        // button's 22 pixels can be seen too.
        button.drawButtonLabel(&painter);
        painter.end();
        QRect ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (QColor(image.pixel(x, y)).lightness() < 128)
                    ink |= QRect(x, y, 1, 1);
        QVERIFY(!ink.isEmpty());
        // The limits come from the text box: 80 + 130 = 210 on the right and 6 + 40 = 46 at the
        // bottom.
        QVERIFY(ink.left() >= 80 && ink.right() < 210 && ink.top() >= 6 && ink.bottom() < 46);
        QVERIFY(ink.height() > QFontMetrics(button.font()).height()); // more than one line
    }

    void pictureButtonPressedShifts()
    {
        QPixmap picture(20, 10);
        picture.fill(Qt::blue);
        CRmToolButton button(picture, "Go", nullptr);
        auto paint = [&button] {
            QImage image(200, 22, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setPen(Qt::black);
            button.drawButton(&painter);
            return image;
        };
        // Finds the leftmost dark pixel from x 60 on. The limit of 40 lets only the black text
        // count, since the blue picture and the grey edge are lighter. Without any text it gives
        // (-1, -1).
        auto inkLeft = [](const QImage& image) {
            for (int x = 0; x < image.width(); ++x)
                for (int y = 0; y < image.height(); ++y)
                    if (QColor(image.pixel(x, y)).lightness() < 40 && x >= 60)
                        return QPoint(x, y);
            return QPoint(-1, -1);
        };
        const QImage up = paint();
        // The 20 x 10 picture covers the button from its corner, so no background is left at (0,
        // 0).
        QCOMPARE(QColor(up.pixel(0, 0)), QColor(Qt::blue));
        button.setDown(true);
        const QImage down = paint();
        // Pressed, the picture starts at (2, 2), and the grey edge shows along the top and the
        // left. At (3, 3) the picture has already begun.
        QCOMPARE(QColor(down.pixel(5, 0)), QColor(Qt::gray));
        QCOMPARE(QColor(down.pixel(0, 5)), QColor(Qt::gray));
        QCOMPARE(QColor(down.pixel(3, 3)), QColor(Qt::blue));
        QCOMPARE(QColor(down.pixel(199, 21)), QColor(Qt::blue)); // picture moved by 2, still to the edge
        const QPoint before = inkLeft(up);
        const QPoint after = inkLeft(down);
        // Makes sure that text was found at all, so the comparison below is one between two real
        // positions. The text has to move by the same 2 pixels as the picture.
        QVERIFY(before.x() >= 0);
        QCOMPARE(after.x(), before.x() + 2);
    }

    void helpBoxOpensAndCloses()
    {
        QWidget parent;
        parent.resize(300, 400);
        auto* box = new CHelpLabel_old(&parent);
        box->setHelpText("<b>Help</b>", "A longer text that explains what the page does, line after line.");
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QCOMPARE(box->titleLabel()->width(), 260);
        QCOMPARE(box->width(), 290);
        // Kept for the end of the test: after opening and closing, the box has to return to
        // exactly this height.
        const int collapsed = box->height();
        QSignalSpy changed(box, &CHelpLabel_old::changeGeometry);

        QTest::mouseClick(box, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(!box->extended());
        QVERIFY(!box->bodyLabel()->isVisible());

        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // wait() sees only signals sent after it was called, so the box has to report its new size
        // from the event loop and not during the click. The count below makes sure that opening
        // reports it once.
        QVERIFY(changed.wait(5000));
        QCOMPARE(changed.count(), 1);
        QVERIFY(box->extended());
        QCOMPARE(box->iconName(), QStringLiteral(":/helpminus.png"));
        QVERIFY(box->bodyLabel()->isVisible());
        // The body is under the title row, inside the box, at its width.
        const QRect body = box->bodyLabel()->geometry();
        QVERIFY(body.top() >= box->titleLabel()->geometry().bottom());
        QVERIFY(body.bottom() < box->height());
        QVERIFY(body.width() > 200);
        // The text wraps, so the height it needs depends on the width it got; a body laid out for
        // another width would cut off the last lines.
        QVERIFY(body.height() >= box->bodyLabel()->heightForWidth(body.width()));
        QVERIFY(box->height() > collapsed);
        keepGrab(box, "legacy-help-box");

        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(changed.wait(5000));
        QCOMPARE(changed.count(), 2);
        QVERIFY(!box->bodyLabel()->isVisible());
        QCOMPARE(box->iconName(), QStringLiteral(":/helpplus.png"));
        QCOMPARE(box->height(), collapsed);
    }

    void toolBarDocksInOneAreaOnly()
    {
        QMainWindow window;
        // The bar is a child of the window but lives on the stack, so it has to be declared after
        // the window: it is destroyed first and the window does not delete it again.
        CMenuBar bar(&window, Qt::TopToolBarArea, "menu", Qt::WindowFlags());
        QCOMPARE(bar.parentWidget(), static_cast<QWidget*>(&window));
        QCOMPARE(bar.objectName(), QStringLiteral("menu"));
        QVERIFY(bar.isAreaAllowed(Qt::TopToolBarArea));
        for (Qt::ToolBarArea other : {Qt::BottomToolBarArea, Qt::LeftToolBarArea, Qt::RightToolBarArea})
            QVERIFY(!bar.isAreaAllowed(other));
    }

    // ---- conversion suggestion setting

    void suggestConvertionSetting_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::newRow("flag set") << true;
        QTest::newRow("flag clear") << false;
    }

    void suggestConvertionSetting()
    {
        QFETCH(bool, flag);
        CStartUpParameters& data = module.services().startData();
        // Set before the scene is built, because the editor fills its check box from the data when
        // it makes the widget.
        data.SetSuggestConvertion(flag, false);
        SuggestScene scene(&data);
        PROPERTY* item = scene.page.getPropertyItem(0, scene.editor->item());
        QCOMPARE(item->type, uint32_t(PROPERTY_WIDGET));
        QCOMPARE(static_cast<PROPERTY_WIDGET_VALUE*>(item->value)->width, 205);
        QVERIFY(scene.box());
        QCOMPARE(scene.editor->widget()->parentWidget(), &scene.hostWidget);
        QCOMPARE(scene.box()->text(), QStringLiteral("Suggest convertion (Mid)"));
        QCOMPARE(scene.box()->isChecked(), flag);

        // Untick without applying: the page shows the flag again.
        scene.box()->setChecked(!flag);
        // SetProperty() loads the box from the data, so a change that was not applied is lost and
        // nothing is saved.
        scene.editor->SetProperty();
        QCOMPARE(scene.box()->isChecked(), flag);
        QCOMPARE(scene.host.saves, 0);

        // Apply: the flag follows the box, written once, no page change reported.
        scene.box()->setChecked(!flag);
        QVariant value;
        stateChangeProperty state;
        // Both flags start as true to show what changeValue() does to them: it clears changed,
        // since the editor saves the setting itself, and leaves changedMore alone. The empty value
        // is not used; the new setting comes from the check box.
        state.changed = true;
        state.changedMore = true;
        scene.editor->changeValue(value, state);
        QVERIFY(!state.changed);
        QVERIFY(state.changedMore);
        QCOMPARE(data.suggestConvertMid(), !flag);
        QCOMPARE(scene.host.saves, 1);
        if (flag) {
            scene.hostWidget.show();
            QVERIFY(QTest::qWaitForWindowExposed(&scene.hostWidget));
            keepGrab(&scene.hostWidget, "legacy-suggest-convertion");
        }
        // The data belongs to the module, and cleanup() clears only the logins, so the flag is set
        // back here for the tests that follow.
        data.SetSuggestConvertion(true, false);
    }

    void suggestConvertionWithoutData()
    {
        SuggestScene scene(nullptr);
        QVERIFY(!scene.editor->widget());
        QVariant value;
        stateChangeProperty state;
        // Without data there is neither a box to read nor a flag to change, and nothing may be
        // written through the host.
        scene.editor->changeValue(value, state);
        QCOMPARE(scene.host.saves, 0);
    }

    // ---- edit and link widgets

    void comboMenuTexts_data()
    {
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QString>("stored");
        // Null and empty are different here: a null text means no text was given and takes the
        // default, while an empty one is kept as a deliberate blank. The main line edit treats
        // both alike, see mainEditMenuTexts().
        QTest::newRow("null takes the default") << QString() << "Copy";
        QTest::newRow("empty is kept") << QString("") << "";
        QTest::newRow("a text is kept") << QString("Kopieren") << "Kopieren";
    }

    void comboMenuTexts()
    {
        QFETCH(QString, copy);
        QFETCH(QString, stored);
        CFxComboBox combo(nullptr, "combo");
        QVERIFY(combo.isEditable());
        QCOMPARE(combo.lineEdit(), static_cast<QLineEdit*>(combo.editLine()));
        // The position of an argument is its index: "U" is 0, the null text 1, which becomes
        // "Redo", and the text under test 3. The box passes all of them on to its edit line, whose
        // menu is the one shown.
        combo.setPopupMenuText("U", QString(), "X", copy, "V", "C", "A");
        QCOMPARE(combo.popupMenuText(3), stored);
        QCOMPARE(combo.popupMenuText(1), QStringLiteral("Redo"));
        QCOMPARE(combo.editLine()->popupMenuText(3), stored);
        QCOMPARE(combo.editLine()->popupMenuText(0), QStringLiteral("U"));
    }

    void comboReadOnlyFlag()
    {
        CFxComboBox chosen(true, nullptr, "chosen");
        // Both kinds are editable in Qt's sense, because only then does the box have an edit line.
        // The flag makes that line read-only instead.
        QVERIFY(chosen.isEditable());
        QVERIFY(chosen.editLine()->isReadOnly());
        CFxComboBox typed(false, nullptr, "typed");
        QVERIFY(typed.isEditable());
        QVERIFY(!typed.editLine()->isReadOnly());
        QCOMPARE(typed.objectName(), QStringLiteral("typed"));
    }

    void mainEditMenuTexts()
    {
        CFxMainLineEdit edit(nullptr, "edit");
        edit.setPopupMenuText(QString(), QString(""), "Schneiden", "Alles");
        QCOMPARE(edit.popupMenuText(0), QStringLiteral("Copy"));
        // The empty text is replaced by the default as well, unlike in the combo box, where it
        // would be kept.
        QCOMPARE(edit.popupMenuText(1), QStringLiteral("Paste"));
        QCOMPARE(edit.popupMenuText(2), QStringLiteral("Schneiden"));
        QCOMPARE(edit.popupMenuText(3), QStringLiteral("Alles"));
    }

    void mainEditMenuEntries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selectFrom");
        QTest::addColumn<int>("selectLength");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QList<bool>>("enabled"); // copy, paste, cut, select all
        // Copy and cut need a selection, paste needs a text on the clipboard, and select all needs
        // a text that is not yet fully selected. Read-only takes away cut and paste but leaves
        // copy.
        QTest::newRow("fresh, empty clipboard") << "" << 0 << 0 << false << "" << QList<bool>{false, false, false, false};
        QTest::newRow("fresh, clipboard text") << "" << 0 << 0 << false << "clip" << QList<bool>{false, true, false, false};
        QTest::newRow("part selected") << "abcdef" << 1 << 2 << false << "clip" << QList<bool>{true, true, true, true};
        QTest::newRow("part selected, no clipboard") << "abcdef" << 1 << 2 << false << "" << QList<bool>{true, false, true, true};
        QTest::newRow("all selected") << "abcdef" << 0 << 6 << false << "clip" << QList<bool>{true, true, true, false};
        QTest::newRow("nothing selected") << "abcdef" << 0 << 0 << false << "" << QList<bool>{false, false, false, true};
        QTest::newRow("read-only") << "abcdef" << 1 << 2 << true << "clip" << QList<bool>{true, false, false, true};
    }

    void mainEditMenuEntries()
    {
        QFETCH(QString, text);
        QFETCH(int, selectFrom);
        QFETCH(int, selectLength);
        QFETCH(bool, readOnly);
        QFETCH(QString, clipboard);
        QFETCH(QList<bool>, enabled);
        // The clipboard, the text and the selection are set before the menu is made, since the
        // entries get their enabled state at that moment.
        QApplication::clipboard()->setText(clipboard);
        CFxMainLineEdit edit(nullptr, nullptr);
        edit.setText(text);
        edit.setReadOnly(readOnly);
        if (selectLength > 0)
            edit.setSelection(selectFrom, selectLength);
        else
            edit.deselect();
        // The menu is a child of the edit and also held here; declared after the edit, it is
        // deleted first and leaves the edit's list of children in time.
        std::unique_ptr<QMenu> menu(edit.createPopupMenu());
        QCOMPARE(menu->parent(), static_cast<QObject*>(&edit));
        const QList<QAction*> actions = menu->actions();
        QCOMPARE(actions.size(), 4);
        QList<bool> shown;
        for (QAction* action : actions)
            shown << action->isEnabled();
        QCOMPARE(shown, enabled);
        QCOMPARE(actions[0]->shortcut(), QKeySequence("Ctrl+C"));
        QCOMPARE(actions[3]->shortcut(), QKeySequence("Ctrl+A"));
    }

    void mainEditMenuCommands_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("clipboard");
        // The ids follow the order of the menu. Every row starts with "bc" selected in "abcdef"
        // and "XY" on the clipboard, so paste gives "aXYdef", and cut leaves "adef" with "bc" on
        // the clipboard.
        QTest::newRow("copy") << 0 << "abcdef" << "bc" << "bc";
        QTest::newRow("paste") << 1 << "aXYdef" << "" << "XY";
        QTest::newRow("cut") << 2 << "adef" << "" << "bc";
        QTest::newRow("select all") << 3 << "abcdef" << "abcdef" << "XY";
        // Ids past either end of the menu change neither the text, nor the selection, nor the
        // clipboard.
        QTest::newRow("4 does nothing") << 4 << "abcdef" << "bc" << "XY";
        QTest::newRow("-1 does nothing") << -1 << "abcdef" << "bc" << "XY";
        QTest::newRow("100 does nothing") << 100 << "abcdef" << "bc" << "XY";
    }

    void mainEditMenuCommands()
    {
        QFETCH(int, id);
        QFETCH(QString, text);
        QFETCH(QString, selected);
        QFETCH(QString, clipboard);
        // Set for every row, because the copy and cut rows leave their own text on the clipboard.
        QApplication::clipboard()->setText("XY");
        CFxMainLineEdit edit(nullptr, nullptr);
        edit.setText("abcdef");
        edit.setSelection(1, 2);
        edit.clickMenuItem(id);
        QCOMPARE(edit.text(), text);
        QCOMPARE(edit.selectedText(), selected);
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
    }

    void labelActionPaints()
    {
        QPixmap picture(10, 10);
        picture.fill(Qt::red);
        gui::LabelAction label(nullptr, picture);
        label.resize(120, 40);
        // A single narrow letter, so that the middle of its ink is close to the middle of the text
        // and can be compared with the middle of the button.
        label.setText("I");
        QFont font = label.font();
        font.setPixelSize(20);
        label.setFont(font);
        const QImage image = label.grab().toImage();
        // The picture stretched over the whole button, no frame.
        for (const QPoint corner : {QPoint(0, 0), QPoint(119, 0), QPoint(0, 39), QPoint(119, 39)})
            QCOMPARE(QColor(image.pixel(corner)), QColor(Qt::red));
        // The text in blue, centred.
        QRect blue;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                // The limits accept the softened edges of blue letters and leave out the red
                // picture, which has no blue in it.
                if (c.blue() > 150 && c.red() < 100)
                    blue |= QRect(x, y, 1, 1);
            }
        QVERIFY(!blue.isEmpty());
        // The middle of 120 x 40 is (60, 20). The tolerance is wider in height because a capital
        // letter does not sit in the middle of its line.
        QVERIFY(qAbs(blue.center().x() - 60) <= 4);
        QVERIFY(qAbs(blue.center().y() - 20) <= 6);

        gui::LabelAction colour(nullptr, QColor(Qt::green));
        colour.resize(50, 20);
        QCOMPARE(QColor(colour.grab().toImage().pixel(1, 1)), QColor(Qt::green));
        // A new colour has to replace the old one in the next painting as well as in background(),
        // so the button is grabbed again.
        colour.SetColorBackground(Qt::yellow);
        QCOMPARE(colour.background(), QColor(Qt::yellow));
        QCOMPARE(QColor(colour.grab().toImage().pixel(1, 1)), QColor(Qt::yellow));
    }

private:
    // Saves a picture of the widget beside the test program for a person to look at. No test
    // compares these files, and a later run overwrites them; the only check is that something
    // could be grabbed.
    static void keepGrab(QWidget* widget, const char* name)
    {
        const QImage image = widget->grab().toImage();
        QVERIFY(!image.isNull());
        image.save(QCoreApplication::applicationDirPath() + "/" + QLatin1String(name) + ".png");
    }
};

// Creates the QApplication that the widgets need and runs the slots. The include below brings in
// the code moc generates for a Q_OBJECT class declared in a source file, without which the test
// would not link.
QTEST_MAIN(TestLegacyDialogs)
#include "tst_legacydialogs.moc"
