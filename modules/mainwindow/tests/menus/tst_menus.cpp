// The language and style menus: what they list and check, what a choice
// does (a language closes the main window and asks for a restart in it; a
// refused close keeps the old check, and a No to the exit question drops the
// choice), and the restart's program and arguments.
#include "modules/mainwindow/mainwindow.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/menulistlang.h"
#include "modules/mainwindow/menulistskin.h"
#include "modules/mainwindow/restart.h"

#include "modkit/records/coremessages.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

#include <cstring>
#include <memory>

// Runs the language menu, the style menu and the restart helpers against a fake core attached to
// the global module. The smaller language tests give the menu a CFakeHost and read back what it
// was told, while the main window test brings the module up by messages and watches the window
// itself. A restart ends in recordStart, which fills g_started where a process would otherwise be
// launched. g_started and the pending restart live outside the test object, so init and cleanup
// reset them around a test.
FX_DECLARE_MODULE(CMainWindowModule)

namespace {
// The count is kept beside the program and arguments because two identical starts would otherwise
// look like one.
struct Started
{
    QString program;
    QStringList arguments;
    int count = 0;
} g_started;

// Takes the place of the real process start and returns true, so the restart code sees a start
// that worked.
bool recordStart(const QString& program, const QStringList& arguments)
{
    g_started.program = program;
    g_started.arguments = arguments;
    ++g_started.count;
    return true;
}

// Answers the language messages as the core does, with `count` languages of
// which `current` is in use.
void answerLanguages(fxtest::CFakeCore& core, int count, int current)
{
    // The lambda holds count by value because it runs when the menu asks, after this function has
    // returned.
    core.Answer(CORE_GET_COUNT_LANGUAGE, [count](void*, FX_WPARAM wparam, FX_LPARAM) {
        reinterpret_cast<coreLanguageList*>(wparam)->count = count;
        return 0;
    });
    // Relies on the asker having set list->count and made room for that many entries before it
    // sends this message.
    core.Answer(CORE_GET_LIST_LANGUAGE, [current](void*, FX_WPARAM wparam, FX_LPARAM) {
        auto* list = reinterpret_cast<coreLanguageList*>(wparam);
        static const char* const names[] = {"English", "Deutsch", "Francais", "Italiano"};
        // Bounded by the asker's count and by the four names here; a count of 0 or below writes
        // nothing.
        for (int i = 0; i < list->count && i < 4; ++i) {
            std::strcpy(list->list[i].name, names[i]);
            // Copies unit by unit because displayName is not a char array. The cast keeps a char
            // above 127 from turning negative when it is widened.
            for (int c = 0; names[i][c]; ++c)
                list->list[i].displayName[c] = static_cast<unsigned char>(names[i][c]);
            // With current at -1 no index matches, so no entry is flagged as in use.
            list->list[i].current = i == current ? 1 : 0;
        }
        return 0;
    });
}

// Records what the menu tells its host. The test sets accept beforehand to decide how
// closeForLanguage answers.
class CFakeHost : public CLanguageHost
{
public:
    // Keeps the pointer and not a copy, so chosen may be read only while the menu that owns the
    // array is alive.
    void setChosenLanguage(const coreLanguageItem* language) override { chosen = language; }
    void setCloseReason(int value) override { reason = value; }
    // A refused request is counted too, which lets a test tell "asked and refused" from "not
    // asked".
    bool closeForLanguage() override
    {
        ++closes;
        return accept;
    }
    const coreLanguageItem* chosen = nullptr;
    int reason = 0;
    int closes = 0;
    bool accept = true;
};

// Searches by the action's data and not by position or text, and gives null when nothing matches.
// An action without a number reads as 0, which cannot be mistaken for the codes from 9000 up.
QAction* actionWithData(QMenu& menu, int data)
{
    for (QAction* action : menu.actions())
        if (action->data().toInt() == data)
            return action;
    return nullptr;
}
} // namespace

class TestMenus : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    // Declared after m_env, so it is destroyed first even if cleanup did not run; the core goes
    // before the environment it was made in.
    std::unique_ptr<fxtest::CFakeCore> m_core;

private slots:
    void init()
    {
        m_env.reset(new fxtest::TestEnvironment());
        m_core.reset(new fxtest::CFakeCore());
        m_core->Attach(module);
        g_started = Started();
        // Set before the test body runs, so a restart carried out by a test reaches recordStart
        // and not a real process.
        mw::SetRestartStarter(&recordStart);
    }
    void cleanup()
    {
        // A request left behind by one test would make RestartRequested true in the next.
        mw::CancelRestart();
        m_core.reset();
        m_env.reset();
    }

    void languagesListed_data();
    void languagesListed();
    void languageChoice_data();
    void languageChoice();
    void languageChoiceClosesTheMainWindow_data();
    void languageChoiceClosesTheMainWindow();
    void styles();
    void restartProgram_data();
    void restartProgram();
};

void TestMenus::languagesListed_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::newRow("three, second in use") << 3 << 1;
    // -1 equals no index, so the menu is expected to have no checked entry and no current action.
    QTest::newRow("none flagged") << 2 << -1;
    QTest::newRow("no languages") << 0 << 0;
    // The fake core reports -5 as it stands; the menu must treat it like an empty list.
    QTest::newRow("a count below zero") << -5 << 0;
}

void TestMenus::languagesListed()
{
    QFETCH(int, count);
    QFETCH(int, current);
    answerLanguages(*m_core, count, current);
    CFakeHost host;
    CMenuListLang menu(nullptr, "languages", &host);
    QCOMPARE(menu.objectName(), QString("languages"));
    // The expected number of entries: -5 becomes 0, 3 stays 3.
    const int listed = qMax(count, 0);
    QCOMPARE(menu.actions().size(), listed);
    // The list is asked for once, and not at all when the count leaves nothing to fetch.
    QCOMPARE(m_core->Count(CORE_GET_LIST_LANGUAGE), listed > 0 ? 1 : 0);
    for (int i = 0; i < listed; ++i) {
        QAction* action = menu.actions().at(i);
        // An action's data is 9000 plus the index of its language, so the third language carries
        // 9002. The other tests find actions by this code.
        QCOMPARE(action->data().toInt(), 9000 + i);
        QVERIFY(action->isCheckable());
        QCOMPARE(action->isChecked(), i == current);
    }
    // The test on listed keeps at(0) from being called on an empty list in the row with count 0
    // and current 0.
    QCOMPARE(menu.currentAction(), current >= 0 && listed ? menu.actions().at(current) : nullptr);
}

void TestMenus::languageChoice_data()
{
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("closes");
    QTest::addColumn<int>("checkedAfter");

    // Choosing the language already in use still hands it to the host but asks for no close.
    QTest::newRow("the language in use") << 1 << true << 0 << 1;
    QTest::newRow("another, window closes") << 2 << true << 1 << 2;
    // The click on index 0 moves the check there at first; after the refusal it must be back on
    // index 1.
    QTest::newRow("another, close refused") << 0 << false << 1 << 1;
}

void TestMenus::languageChoice()
{
    QFETCH(int, chosen);
    QFETCH(bool, accept);
    QFETCH(int, closes);
    QFETCH(int, checkedAfter);

    answerLanguages(*m_core, 3, 1);
    CFakeHost host;
    host.accept = accept;
    {
        // The menu lives in this inner block so that its destructor has run before the last check
        // of host.chosen.
        CMenuListLang menu(nullptr, nullptr, &host);
        QAction* action = actionWithData(menu, 9000 + chosen);
        action->trigger();
        QCOMPARE(host.closes, closes);
        QVERIFY(host.chosen);
        QCOMPARE(QString::fromLatin1(host.chosen->name),
                 QString::fromLatin1(chosen == 0       ? "English"
                                         : chosen == 1 ? "Deutsch"
                                                       : "Francais"));
        // The reason becomes 1 only along with a close request; otherwise the host keeps its
        // initial 0.
        QCOMPARE(host.reason, closes ? 1 : 0);
        QCOMPARE(actionWithData(menu, 9000 + checkedAfter)->isChecked(), true);
    }
    // The menu takes its array with it and says so.
    QCOMPARE(host.chosen, nullptr);
}

void TestMenus::languageChoiceClosesTheMainWindow_data()
{
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("keep"); // the workspace changed and the user answers No
    QTest::addColumn<int>("offline");   // the state the trader is in at the change
    QTest::newRow("closes and restarts") << false << false << 0;
    QTest::newRow("closes and restarts offline") << false << false << 1;
    QTest::newRow("a module refuses the close") << true << false << 0;
    QTest::newRow("the user keeps the program") << false << true << 0;
}

// Chooses the second language in a real main window and follows one of three outcomes: the user
// answers No, a module refuses, or the window closes and a restart is pending.
void TestMenus::languageChoiceClosesTheMainWindow()
{
    QFETCH(bool, refuse);
    QFETCH(bool, keep);
    QFETCH(int, offline);
    fxtest::CScriptedDialogs dialogs;
    // Queued ahead of the choice because the question is answered while trigger() is still
    // running.
    dialogs.queueBox(fxtest::CScriptedDialogs::click(1));
    answerLanguages(*m_core, 2, 0);
    // Plays a module that objects to the close: the query's lparam points to a 32-bit answer, and
    // writing 0 there refuses. Other broadcasts pass unchanged.
    m_core->Answer(CORE_SEND_TO_INTERFACES, [refuse](void*, FX_WPARAM wparam, FX_LPARAM) {
        auto* query = reinterpret_cast<coreBroadcastMessage*>(wparam);
        if (query->message == CORE_QUERY_CLOSE && refuse)
            *reinterpret_cast<int32_t*>(query->lparam) = 0;
        return 0;
    });
    QString chosenName;
    m_core->Answer(CORE_SET_LANGUAGE, [&chosenName](void*, FX_WPARAM wparam, FX_LPARAM) {
        chosenName = QString::fromLatin1(reinterpret_cast<const char*>(wparam));
        return 0;
    });
    ReceiveMessage(nullptr, CORE_CREATE_INTERFACE, 0, 0);
    ReceiveMessage(nullptr, CORE_START_MODULE, 0, 0);
    coreCreateMainWindow record;
    std::memset(&record, 0, sizeof(record));
    ReceiveMessage(nullptr, CORE_CREATE_MAINWINDOW, reinterpret_cast<FX_WPARAM>(&record), 0);
    // A QPointer turns null when the window is destroyed, which is how the branches below tell a
    // closed window from a kept one.
    QPointer<CMainWindow> window = module.GetMainWindow();
    QVERIFY(window);
    // Must precede the choice, since the state at that moment decides whether /OFFLINE is among
    // the restart's arguments.
    module.setOfflineState(offline);
    CMenuListLang* menu = window->languageMenu();
    QVERIFY(menu);
    QCOMPARE(menu->title(), QString("Select language"));
    // A changed workspace is what makes the exit question come up.
    if (keep)
        window->setModified(true);
    actionWithData(*menu, 9001)->trigger();
    if (keep) {
        QCOMPARE(dialogs.boxes().size(), 1);
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(!mw::RestartRequested());
        QCOMPARE(m_core->Count(CORE_SET_LANGUAGE), 0);
        QCOMPARE(m_core->Count(CORE_MAINWINDOW_ISCLOSE), 0);
        // The answer dropped the language: a later plain exit starts nothing.
        window->setModified(false);
        window->close();
        // Waits with the event loop running, because the window need not be gone when close()
        // returns.
        QTRY_VERIFY(window.isNull());
        QVERIFY(!mw::RestartRequested());
        QCOMPARE(m_core->Count(CORE_SET_LANGUAGE), 0);
    } else if (refuse) {
        QVERIFY(window);
        QVERIFY(window->isVisible());
        // The check has gone back to the first language, the one still in use.
        QVERIFY(actionWithData(*menu, 9000)->isChecked());
        QVERIFY(!mw::RestartRequested());
        QCOMPARE(m_core->Count(CORE_SET_LANGUAGE), 0);
    } else {
        QTRY_VERIFY(window.isNull());
        QCOMPARE(chosenName, QString("Deutsch"));
        QVERIFY(mw::RestartRequested());
        QCOMPARE(mw::RestartArguments().contains("/OFFLINE"), offline == 1);
        // Nothing starts before the program has stopped.
        QCOMPARE(g_started.count, 0);
    }
    ReceiveMessage(nullptr, CORE_STOP_MODULE, 0, 0);
}

void TestMenus::styles()
{
    CMenuListSkin menu(nullptr, "styles");
    // "Default" stands ahead of Qt's own style keys, so a style's place in the menu is one more
    // than its place in the keys.
    QCOMPARE(menu.names(), QStringList{"Default"} + QStyleFactory::keys());
    QCOMPARE(menu.actions().size(), menu.names().size());
    QCOMPARE(menu.actions().at(0)->text(), QString("Default"));
    QVERIFY(menu.actions().at(0)->isChecked());
    QCOMPARE(menu.defaultAction(), menu.actions().at(0));
    for (int i = 1; i < menu.actions().size(); ++i)
        QVERIFY(!menu.actions().at(i)->isChecked());

    QAction* fusion = nullptr;
    for (QAction* action : menu.actions())
        if (action->text().compare("Fusion", Qt::CaseInsensitive) == 0)
            fusion = action;
    // The Fusion steps run only where Qt offers that style.
    if (fusion) {
        fusion->trigger();
        QVERIFY(!QApplication::style()->inherits("CVormiStyle"));
        QCOMPARE(QApplication::style()->objectName().toLower(), QString("fusion"));
        QVERIFY(fusion->isChecked());
    }
    // Also puts the application's style back, which is shared by the tests that follow.
    menu.actions().at(0)->trigger();
    QVERIFY(QApplication::style()->inherits("CVormiStyle"));
}

void TestMenus::restartProgram_data()
{
    QTest::addColumn<int>("offline");
    QTest::addColumn<QStringList>("added");
    QTest::newRow("online") << 0 << QStringList();
    QTest::newRow("offline") << 1 << QStringList({"/OFFLINE"});
}

void TestMenus::restartProgram()
{
    QFETCH(int, offline);
    QFETCH(QStringList, added);
    g_started = {};
    mw::RequestRestart(offline);
    QVERIFY(mw::RestartRequested());
    QVERIFY(QFileInfo(mw::RestartProgram()).isAbsolute());
    QCOMPARE(mw::RestartProgram(), QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
    // mid(1) drops the program's own name. A run with the arguments "tst -v" must restart with
    // "-v", and in the offline row with "-v /OFFLINE".
    const QStringList arguments = QCoreApplication::arguments().mid(1) + added;
    QCOMPARE(mw::RestartArguments(), arguments);
    mw::RunPendingRestart();
    QCOMPARE(g_started.count, 1);
    QCOMPARE(g_started.program, mw::RestartProgram());
    QCOMPARE(g_started.arguments, arguments);
    // The first run used up the request, so a second one starts nothing and the count stays at 1.
    mw::RunPendingRestart();
    QCOMPARE(g_started.count, 1);
}

QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
