// The main window's answers to the other modules, through the real core with
// the real main-window module and a stub dealing module: every request with a
// null record, with records of the caller's size and with handles the main
// window does not know; the dealing account followed from "DealingEvent" and
// the commands the menus send; the remembered logins across a restart.
#include "core/app/core.h"
#include "core/i18n/translator.h"
#include "core/testing/fixturehost.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/transportconfig.h"
#include "modkit/settings/brokenfile.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"

#include <QApplication>
#include <QFile>
#include <QLibrary>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QDomDocument>
#include <QSplitter>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

namespace {
// Matches the object name and the class name as strings, so the lookup needs no header of the
// main-window module. Gives null when no such window is open, which start() checks.
QMainWindow* findMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "Vormi main window" && widget->inherits("CMainWindow"))
            return qobject_cast<QMainWindow*>(widget);
    return nullptr;
}

// Looks up an exported function of the stub dealing module and casts it to F. The temporary
// QLibrary does not unload the library when it is destroyed, so the pointer stays usable as long
// as the module is loaded. The compiler cannot check the cast: the signature at each call has to
// match the exported one exactly, and a misspelt symbol gives a null pointer.
template <class F> F fixture(const char* symbol)
{
    return reinterpret_cast<F>(QLibrary(fixturePath("fxfix_stubdealing")).resolve(symbol));
}

// Fills a fixed field of 16-bit units. The whole field is zeroed first and at most units - 1 units
// are copied, so a terminator is left in every case: a field of 255 takes 254 units of a longer
// text and drops the rest silently.
void setUnits(unsigned short* field, int units, const QString& text)
{
    std::memset(field, 0, size_t(units) * 2);
    std::memcpy(field, text.utf16(), size_t(qMin(text.size(), units - 1)) * 2);
}

// The reverse of setUnits(): reads up to the first zero unit, or count units when there is none,
// so a field without its terminator is not read past its end.
QString units(const unsigned short* field, int count)
{
    int length = 0;
    while (length < count && field[length])
        ++length;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(field), length);
}

// Menu entries are told apart by the number in their data. The null check comes first because a
// null QVariant converts to 0, and an entry without data would otherwise pass for the one with id
// 0.
QAction* entry(QMenu* menu, int id)
{
    for (QAction* action : menu->actions())
        if (!action->data().isNull() && action->data().toInt() == id)
            return action;
    return nullptr;
}

// One command as the stub recorded it: the message with both parameters, and in record a copy of
// the bytes the stub kept for it.
struct Sent
{
    int message = 0;
    intptr_t wparam = 0;
    intptr_t lparam = 0;
    QByteArray record;
};

// Reads back the commands recorded since the last "FixtureClearCommands", in the stub's own order.
// Tests clear before the step under test, so that the size of the result is the number of commands
// that step sent.
QVector<Sent> sentToDealing()
{
    auto count = fixture<int (*)()>("FixtureCommandCount");
    auto command = fixture<int (*)(int, int*, intptr_t*, intptr_t*, char*, int)>("FixtureCommand");
    QVector<Sent> result;
    for (int i = 0; i < count(); ++i) {
        Sent sent;
        char bytes[64];
        const int size = command(i, &sent.message, &sent.wparam, &sent.lparam, bytes, sizeof(bytes));
        // The size returned may be larger than the buffer, so it is capped: 64 bytes at most are
        // kept of a longer record. A record type that grows past 64 bytes needs a larger buffer
        // here, or the comparisons in commandsSendTheirRecords() fail.
        sent.record = QByteArray(bytes, qMin(size, int(sizeof(bytes))));
        result << sent;
    }
    return result;
}
} // namespace

namespace {
// A file that is missing or cannot be opened reads as empty, so callers that look for expected
// text fail on it without a separate check for existence.
QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held. The QFile is closed as it goes out of scope, so the text is
// written out before the caller goes on to start the core or a save.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}
} // namespace

// Every test function drives a complete core: start() brings it up, request() sends messages to
// the main window, slots of its helper objects are invoked by name, and the stub dealing module
// and the scripted dialogs tell what came out. cleanup() takes it all down again, so no state
// passes from one test or data row to the next.
class TestMainWindowRequests : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;
    // Declared before m_core and so destroyed after it: the core's root folder lies inside this
    // environment.
    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<CCore> m_core;
    std::unique_ptr<fxtest::CScriptedDialogs> m_dialogs;
    // Turns null by itself when the window is deleted, which is what stop() waits for.
    QPointer<QMainWindow> m_window;
    // The receiver of every request(). It belongs to the core of the current run, so start()
    // fetches it anew each time.
    void* m_mainWindowHandle = nullptr;
    // Whether transport.cfg has been written for the present environment. A restart over the same
    // files must not write it again, since the offline choice is kept in that file and would be
    // lost.
    bool m_proxyWritten = false;

    // Asks the core itself, as sender and receiver, for one of its folders. The record is zeroed,
    // so a request that fills nothing gives an empty string. Among the codes used here, 2 is the
    // folder of transport.cfg, 50 that of the main window's settings file and 51 that of the
    // workspaces.
    QString folder(int code)
    {
        coreFolderPath record;
        std::memset(&record, 0, sizeof(record));
        record.type = code;
        m_core->SendMessage(m_core.get(), CORE_GET_FOLDER_PATH, reinterpret_cast<FX_WPARAM>(&record), 0);
        return units(record.path, 1024);
    }

    // Login and password go into the file as Base64, the form in which recordAnswers() expects
    // them back from the proxy request. start() calls this before any module is loaded, so the
    // file is in place for the whole run.
    void writeProxySettings()
    {
        const QString shared = folder(2);
        QVERIFY(QDir().mkpath(shared));
        QFile file(shared + "/transport.cfg");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[CommonProxy]\nEnableProxy=1\nServerProxy=proxy.local\nPortProxy=8080\nLoginProxy=" +
                   QByteArray("user").toBase64() + "\nPasswordProxy=" + QByteArray("s3cret!").toBase64() + "\n");
    }

    // Owns the bytes that m_argv points to. Both are members so that the argument vector stays
    // valid after start() returns, as the one given to main() would.
    QList<QByteArray> m_args;
    QVector<char*> m_argv;

    // Brings up a core as a program start would: paths, modules, interfaces, then the main window.
    // With keepEnvironment the folders of the previous run are used again, which makes it a
    // restart; without it the run begins on new, empty folders.
    void start(bool keepEnvironment = false, const QStringList& arguments = {})
    {
        // True for new folders, and also when a test made the environment itself before the first
        // start, as undoSnapshotsCleanedAtStart() does. It is false on a real restart, so what the
        // last run wrote stays.
        const bool freshFiles = !keepEnvironment || !m_proxyWritten;
        m_args.clear();
        m_argv.clear();
        m_args << "tradeterm";
        for (const QString& argument : arguments)
            m_args << argument.toLatin1();
        // Pointers are taken only after the last append, because a growing list may move its
        // elements, and by reference, because a pointer into a copy would dangle.
        for (QByteArray& argument : m_args)
            m_argv << argument.data();
        // The vector ends with a null pointer as in main(), and argc does not count it: two extra
        // arguments give argc 3 and four pointers.
        m_argv << nullptr;
        const int argc = m_args.size();
        char** argv = m_argv.data();
        if (!keepEnvironment || !m_env) {
            m_env.reset(new fxtest::TestEnvironment());
            QVERIFY(m_env->IsValid());
            m_proxyWritten = false;
        }
        // In place before the core exists, so a question asked during start-up is recorded too.
        // Each start gets a new object, so boxes() counts from zero in every run.
        m_dialogs.reset(new fxtest::CScriptedDialogs());
        m_core.reset(new CCore());
        m_core->SetPaths(m_env->Path() + "/root", m_env->Home());
        QDir().mkpath(m_env->Path() + "/root/share/apps/quarneforex/etc");
        if (freshFiles) {
            writeProxySettings();
            m_proxyWritten = true;
        }
        QCOMPARE(m_core->LoadModule(FX_MAINWINDOW_MODULE, nullptr), 0);
        QCOMPARE(m_core->LoadModule(fixturePath("fxfix_stubdealing"), nullptr), 0);
        QApplication::installTranslator(m_core->Translator());
        m_core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        m_core->CreateInterfaces(argc, argv);
        m_core->StartModules(argc, argv);
        QCOMPARE(m_core->RunMainWindow(argc, argv), 0);
        m_window = findMainWindow();
        QVERIFY(m_window);
        m_mainWindowHandle = m_core->FirstInterface(iface::MainWindow, iface::OwnerTolmar, iface::MainWindowObject);
        QVERIFY(m_mainWindowHandle);
        // Drops whatever the start-up itself sent to the stub, so that a test counts only the
        // commands it causes.
        fixture<void (*)()>("FixtureClearCommands")();
    }

    // Ends a run in the order of a normal exit: window, modules, core, and the dialogs last, so
    // that a box shown on the way out still meets the script. It also works when start() did not
    // get as far as a window or a core.
    void stop()
    {
        // If the workspace has not changed and nothing is asked, the queued answer is simply left
        // over and goes away with m_dialogs.
        if (m_window) {
            // A changed workspace asks before closing: Yes.
            if (m_dialogs)
                m_dialogs->queueBox(fxtest::CScriptedDialogs::click(0));
            m_window->close();
        }
        // Runs the event loop until the window is really deleted, since a deferred deletion needs
        // it. The modules are stopped only after that, so no window is left that could call into
        // them.
        QTRY_VERIFY(m_window.isNull());
        if (m_core) {
            m_core->StopModules();
            // The application keeps a bare pointer to the translator, so it is taken out while the
            // core that handed it out still exists.
            QApplication::removeTranslator(m_core->Translator());
        }
        m_core.reset();
        m_dialogs.reset();
    }

    // The two overloads take a record or a plain number in wparam. Where intptr_t is wider than
    // int a literal 0 fits both equally well and does not compile, hence the intptr_t(0) in the
    // calls.
    int request(int message, const void* wparam, intptr_t lparam = 0)
    {
        return m_core->SendMessage(m_mainWindowHandle, message, reinterpret_cast<FX_WPARAM>(wparam), lparam);
    }
    int request(int message, intptr_t wparam, intptr_t lparam = 0)
    {
        return m_core->SendMessage(m_mainWindowHandle, message, wparam, lparam);
    }
    QMenu* menu(const char* name) { return m_window->findChild<QMenu*>(name); }

    // Builds the path from the sixth work folder, which recordAnswers() shows to be folder(50). It
    // sends a request, so it needs a running core: a test that wants the file after stop() has to
    // ask for the path before.
    QString settingsFile()
    {
        mwiGetWorkFolder folders;
        std::memset(&folders, 0, sizeof(folders));
        request(MWI_GET_WORK_FOLDER, &folders);
        return units(folders.paths[5], 1024) + "/mainWindow.vsd";
    }

    void saveLogin(const QString& login)
    {
        mwiLoginItem item;
        setUnits(item.login, 255, login);
        QCOMPARE(request(MWI_SAVE_LAST_LOGIN, &item), 0);
    }

    // Reads the list in the two steps the interface wants: first the count, with no buffer, then
    // the entries into a buffer of exactly that many slots. A refusal gives a marker text in place
    // of a list, so that it cannot be taken for an empty one.
    QStringList logins()
    {
        mwiListLastLogin list{0, nullptr};
        if (request(MWI_GET_COUNT_LIST_LAST_LOGIN, &list) != 0)
            return {"<count refused>"};
        QVector<std::array<unsigned short, 1024>> entries(list.count);
        for (auto& slot : entries)
            slot.fill(0);
        // The arrays lie one after another in the vector without gaps, so its data can be passed
        // as the plain table of 1024-unit rows the record asks for.
        list.entries = reinterpret_cast<unsigned short(*)[1024]>(entries.data());
        if (request(MWI_GET_LIST_LAST_LOGIN, &list) != 0)
            return {"<list refused>"};
        QStringList result;
        for (const auto& slot : entries)
            result << units(slot.data(), 1024);
        return result;
    }

private slots:
    // QtTest calls this after every test function and data row, failed ones included. The core
    // goes before the environment, whose folders it uses until the end.
    void cleanup()
    {
        if (m_core)
            stop();
        m_env.reset();
        m_proxyWritten = false;
    }

    void nullRecords_data();
    void nullRecords();
    void recordAnswers();
    void foreignHandlesChangeNothing();
    void dealingAccountFollowsEvents();
    void commandsSendTheirRecords_data();
    void commandsSendTheirRecords();
    void rememberedLogins();
    void offlineFromTheCommandLine_data();
    void offlineFromTheCommandLine();
    void offlineSwitch();
    void gameModeThroughTheCore();
    void windowStateAcrossStarts();
    void workspaceRoundTrip();
    void saveAsKeepsThePreviousFile();
    void saveAsRefusesNames_data();
    void saveAsRefusesNames();
    void saveAsAsksAboutTheCompletedName_data();
    void saveAsAsksAboutTheCompletedName();
    void copyDesktopNamesFreeFiles();
    void undoSnapshotsCleanedAtStart();
    void startModes_data();
    void startModes();
};

void TestMainWindowRequests::nullRecords_data()
{
    QTest::addColumn<int>("message");
    // The expected answer has to be given for each message, because there is no common code for a
    // null record: MWI_GET_WORK_FOLDER answers 1, MWI_GET_MAINWINDOW_HANDLE answers 0 although it
    // also fills a record, and FX_WINDOWCOMPONENT_CHANGE_SHOW_CANDLE_TYPE answers -1.
    QTest::addColumn<int>("result");
    const QList<QPair<int, int>> rows = {
        {CORE_CHANGE_GLOBAL_PARAMETERS, 1},
        {CORE_RECIVE_EVENT, 0},
        {CORE_SHOW_LOG, 0},
        {MWI_GET_MAINWINDOW_HANDLE, 0},
        {MWI_GET_WORK_FOLDER, 1},
        {MWI_GET_ROOT_PASSWORD, 1},
        {MWI_GET_MULTI_USER_STATE, 1},
        {MWI_GET_ADD_IND_FOLDER, 1},
        {MWI_GET_PROXY_STATE, 1},
        {MWI_CHANGE_NAME_DATA_COMPONENT, 0},
        {MWI_GET_NAME_SKIN, 0},
        {MWI_SHOW_ABOUT_INFO, 0},
        {MWI_SET_ACTIVE_PAGE_FOR_NAME_CONTENT, 1},
        {MWI_SET_ACTIVE_PAGE_FOR_INTERFACE, 0},
        {MWI_GET_STATE_CONNECT, 1},
        {MWI_FIND_FOR_GRAPH, 1},
        {MWI_SAVE_LAST_LOGIN, 1},
        {MWI_GET_LAST_LOGIN, 1},
        {MWI_GET_DEAL_PARAM, 0},
        {MWI_SET_DEAL_PARAM, 0},
        {MWI_GET_COUNT_LIST_LAST_LOGIN, 1},
        {MWI_GET_LIST_LAST_LOGIN, 1},
        {MWI_CLEAR_LIST_LAST_LOGIN, 0},
        {MWI_SET_GAME_ACCOUNT_GROUP, 0},
        {MWI_COPY_DESKTOP, 1},
        {MWI_OPEN_DESKTOP, 0},
        {MWI_SERIALIZE_SUGGEST_CONVERT_MID, 0},
        {MWI_READ_SEPARATORS, 1},
        {MWI_SAVE_SEPARATORS, 0},
        {MWI_ZOOM_IN, 0},
        {MWI_ZOOM_OUT, 0},
        {MWI_ZOOM_CHANGE, 0},
        {MWI_SHOW_LAST_CANDLE_INDICATOR, 0},
        {MWI_SHOW_INFORMATION_BOX, 0},
        {MWI_SHOW_CROSS_CURSOR, 0},
        {MWI_GET_NAME_CONFIG, 1},
        {MWI_SHOW_ALERT_INFO_PANEL, 0},
        {MWI_GET_LOCATOR_FUNCTION, 1},
        {MWI_GET_COMPONENT_OBJECTS, 0},
        {MWI_GET_SHEET_OBJECTS, 0},
        {MWI_GET_ALL_OBJECTS, 0},
        {FX_WINDOWCOMPONENT_CHANGE_SHOW, 0},
        {FX_WINDOWCOMPONENT_CONTROL_FOCUS, 0},
        {FX_WINDOWCOMPONENT_GET_OWNER_FOR_OBJ, 1},
        {FX_WINDOWCOMPONENT_CHANGE_CAPTION, 0},
        {FX_WINDOWCOMPONENT_CHANGE_SHOW_CANDLE_TYPE, -1},
        {PROPERTY_CHANGE_DATA, 1},
        {PROPERTY_SHOW_DLG, 1},
        {NI_UPDATE_NEWS_DATA, 0},
    };
    // The row is named by the number of its message, so a failure shows which request it was.
    for (const auto& row : rows)
        QTest::newRow(QByteArray::number(row.first).constData()) << row.first << row.second;
}

void TestMainWindowRequests::nullRecords()
{
    QFETCH(int, message);
    QFETCH(int, result);
    start();
    QCOMPARE(request(message, intptr_t(0)), result);
    // No request with a null record asks the user anything or reaches the
    // dealing module.
    QCOMPARE(m_dialogs->boxes().size(), 0);
    // start() emptied the stub's list, so a command counted here was caused by the request.
    QCOMPARE(fixture<int (*)()>("FixtureCommandCount")(), 0);
}

// Records are filled beforehand with values that cannot pass for an answer, such as 7, 0x5a or
// 0xff. A field the main window leaves alone then fails its check, where a zeroed record could
// hide it.
void TestMainWindowRequests::recordAnswers()
{
    start();
    intptr_t handle = 0;
    QCOMPARE(request(MWI_GET_MAINWINDOW_HANDLE, &handle), 0);
    QCOMPARE(handle, reinterpret_cast<intptr_t>(static_cast<QWidget*>(m_window.data())));

    mwiGetWorkFolder folders;
    std::memset(&folders, 0, sizeof(folders));
    QCOMPARE(request(MWI_GET_WORK_FOLDER, &folders), 0);
    QVERIFY(!units(folders.paths[0], 1024).isEmpty());
    QCOMPARE(units(folders.paths[5], 1024), folder(50));

    mwiAddIndPath addInd;
    // With every byte set, units() finds the end of a path only if the main window wrote the
    // terminator itself; otherwise the text would run on to all 1024 units.
    std::memset(&addInd, 0xff, sizeof(addInd));
    QCOMPARE(request(MWI_GET_ADD_IND_FOLDER, &addInd), 0);
    QCOMPARE(units(addInd.paths[0], 1024), folder(3));
    QCOMPARE(units(addInd.paths[1], 1024), folder(52));

    mwiGetMultiUserState multi{7};
    QCOMPARE(request(MWI_GET_MULTI_USER_STATE, &multi), 0);
    QCOMPARE(multi.state, 0);

    // The proxy: settings from transport.cfg, the password Base64 as the
    // record says, and the file keeps no password any more.
    mwiProxyState proxy;
    // The texts must bring their own terminators over this filling, and the zero fields checked
    // below must have been cleared by the main window.
    std::memset(&proxy, 0x5a, sizeof(proxy));
    QCOMPARE(request(MWI_GET_PROXY_STATE, &proxy), 0);
    QCOMPARE(proxy.enabled, 1);
    QCOMPARE(QByteArray(proxy.server), QByteArray("proxy.local"));
    QCOMPARE(proxy.port, 8080);
    QCOMPARE(QByteArray(proxy.login), QByteArray("user").toBase64());
    QCOMPARE(QByteArray(proxy.password), QByteArray("s3cret!").toBase64());
    QCOMPARE(proxy.zero1, char(0));
    QCOMPARE(proxy.zero2[0], char(0));
    QFile transport(folder(2) + "/transport.cfg");
    QVERIFY(transport.open(QIODevice::ReadOnly));
    const QByteArray transportText = transport.readAll();
    QVERIFY(transportText.contains("ServerProxy=proxy.local"));
    QVERIFY(!transportText.contains(QByteArray("s3cret!").toBase64()));

    // The administrator password: handed out as before, or checked.
    mwiGetRootPassword root;
    std::memset(&root, 0, sizeof(root));
    QCOMPARE(request(MWI_GET_ROOT_PASSWORD, &root), 0);
    QCOMPARE(QByteArray(root.password), QByteArray("Velam"));
    // With 1 in lparam the record is checked, not filled: 0 for a match, 1 for anything else. The
    // wrong candidates differ in the last letter, are one letter short, one letter long, or empty,
    // so a comparison of the beginning alone would not pass. The field must come back cleared
    // whether the check succeeds or not.
    for (const char* candidate : {"Velam", "Velax", "Vela", "Velam2", ""}) {
        std::memset(&root, 0, sizeof(root));
        std::strcpy(root.password, candidate);
        QCOMPARE(request(MWI_GET_ROOT_PASSWORD, &root, 1), std::strcmp(candidate, "Velam") == 0 ? 0 : 1);
        QCOMPARE(root.password[0], char(0));
    }

    mwiSetStateConnect online{7};
    QCOMPARE(request(MWI_GET_STATE_CONNECT, &online), 0);
    QCOMPARE(online.online, 1);

    // The configuration title fits only with room for its terminator.
    const QString title = "Vormi";
    // Four bytes of capacity followed by room for 64 units of text, so byte 4 is the first byte of
    // the name. Capacity counts units with the terminator: the title has 5, so 5 is refused with
    // byte 4 still 0x11, and 6 is enough.
    QByteArray buffer(4 + 64 * 2, char(0x11));
    auto* config = reinterpret_cast<mwiConfigName*>(buffer.data());
    config->capacity = title.size();
    QCOMPARE(request(MWI_GET_NAME_CONFIG, config), 1);
    QCOMPARE(buffer.at(4), char(0x11));
    config->capacity = title.size() + 1;
    QCOMPARE(request(MWI_GET_NAME_CONFIG, config), 0);
    QCOMPARE(units(config->name, title.size() + 1), title);

    // A record with null members is a valid request and answers 0, while no record at all answers
    // 1 in nullRecords().
    CORE_OBJECT_SYSTEM object{nullptr, nullptr};
    QCOMPARE(request(MWI_FIND_FOR_GRAPH, &object), 0);

    mwiDealParam deal{7};
    QCOMPARE(request(MWI_GET_DEAL_PARAM, &deal), 0);
    // 0 stands for the order wizard, the choice of a first start; windowStateAcrossStarts() reads
    // 1 after the deal dialog has been picked.
    QCOMPARE(deal.dealDialog, 0);

    FX_LOCATOR_FUNCTION locator = nullptr;
    QCOMPARE(request(MWI_GET_LOCATOR_FUNCTION, &locator), 0);
    QVERIFY(locator);
    QCOMPARE(locator(nullptr), 1);

    for (int message : {MWI_GET_COMPONENT_OBJECTS, MWI_GET_SHEET_OBJECTS, MWI_GET_ALL_OBJECTS}) {
        coreListObjectSystem list;
        // The list is output only: the invalid pointer and the false count must be overwritten
        // without being read. With no objects to report, the answer is a null list and a count of
        // 0.
        list.list = reinterpret_cast<CORE_OBJECT_SYSTEM*>(intptr_t(0xdeadbeef));
        list.count = 12345;
        QCOMPARE(request(message, &list), 0);
        QCOMPARE(list.list, static_cast<CORE_OBJECT_SYSTEM*>(nullptr));
        QCOMPARE(list.count, 0);
    }

    fxwcShowDlg dialog{nullptr, 7};
    QCOMPARE(request(PROPERTY_SHOW_DLG, &dialog), 1);
    // The request is refused, so the result keeps the caller's value.
    QCOMPARE(dialog.result, 7);

    // The mid-price switch: any non-zero value sets it, and it is saved.
    int32_t value = 5;
    // A wparam of 0 stores the number behind lparam and 1 reads it back. The 5 is stored as 1, and
    // the 9 put into value before reading shows that the answer was really written.
    QCOMPARE(request(MWI_SERIALIZE_SUGGEST_CONVERT_MID, intptr_t(0), reinterpret_cast<intptr_t>(&value)), 0);
    value = 9;
    QCOMPARE(request(MWI_SERIALIZE_SUGGEST_CONVERT_MID, intptr_t(1), reinterpret_cast<intptr_t>(&value)), 0);
    QCOMPARE(value, 1);
    value = 0;
    QCOMPARE(request(MWI_SERIALIZE_SUGGEST_CONVERT_MID, intptr_t(0), reinterpret_cast<intptr_t>(&value)), 0);
    QFile settings(settingsFile());
    // Read while the core is still running, so the switch must reach the file when it is set and
    // not only when the window closes.
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(settings.readAll().contains("SuggestConvertMid"));
    value = 9;
    request(MWI_SERIALIZE_SUGGEST_CONVERT_MID, intptr_t(1), reinterpret_cast<intptr_t>(&value));
    QCOMPARE(value, 0);
}

// A refused event still answers 0, so the return value proves nothing. What counts is that the
// first entry of the deal menu stays disabled, as it does without an account.
void TestMainWindowRequests::foreignHandlesChangeNothing()
{
    start();
    // An event for another receiver, and one for an object the main window
    // did not subscribe with: neither announces an account.
    fxdDealAccount account;
    std::memset(&account, 0, sizeof(account));
    // The session is the stub's real one, so that nothing but the receiver is wrong in the first
    // event and nothing but the object in the second.
    account.session = fixture<void* (*)()>("FixtureSession")();
    FXEvent event;
    std::memset(&event, 0, sizeof(event));
    event.code = FXD_ADD_ACCOUNT;
    event.payload = &account;
    int foreign = 0;
    event.receiver = &foreign;
    QCOMPARE(request(CORE_RECIVE_EVENT, &event), 0);
    event.receiver = m_mainWindowHandle;
    event.receiverObject = &foreign;
    QCOMPARE(request(CORE_RECIVE_EVENT, &event), 0);
    QMenu* deal = menu("dealMenu");
    QVERIFY(deal);
    // The entries are brought up to date when the menu is about to open. The tests emit the signal
    // in place of opening it, and have to do so again after each change before they look at an
    // entry.
    emit deal->aboutToShow();
    QVERIFY(!entry(deal, 0)->isEnabled());

    // A null payload announces nothing either.
    QCOMPARE(fixture<int (*)(int)>("FixtureEmitNullPayload")(FXD_ADD_ACCOUNT), 0);
    emit deal->aboutToShow();
    QVERIFY(!entry(deal, 0)->isEnabled());
}

// Takes one running core through logged out, logged in, busy, logged out again and two further
// account types. Each part builds on the state the one before has left, so their order matters.
void TestMainWindowRequests::dealingAccountFollowsEvents()
{
    start();
    QMenu* deal = menu("dealMenu");
    QMenu* settings = menu("settingsMenu");
    QObject* commands = m_window->findChild<QObject*>("dealingCommands");
    QVERIFY(deal && settings && commands);
    // Takes the event code and the type of the account to announce.
    auto emitAccount = fixture<int (*)(int, int)>("FixtureEmitAccount");

    // No account: the entries are off, and a command tells the user once per
    // attempt and sends nothing.
    emit deal->aboutToShow();
    emit settings->aboutToShow();
    for (int id : {0, 1})
        QVERIFY(!entry(deal, id)->isEnabled());
    for (int id : {0, 1, 2, 3})
        QVERIFY(!entry(settings, id)->isEnabled());
    fixture<void (*)()>("FixtureClearCommands")();
    // Slots are called by name through the meta-object, so the string has to match the declared
    // spelling letter for letter. An unknown name makes invokeMethod return false and fails the
    // check.
    QVERIFY(QMetaObject::invokeMethod(commands, "OnLimitPositoion"));
    QVERIFY(QMetaObject::invokeMethod(commands, "OnShowReport"));
    QCOMPARE(m_dialogs->boxes().size(), 2);
    QCOMPARE(m_dialogs->boxes().first().text, QString("To access this information please login to the platform"));
    QCOMPARE(m_dialogs->boxes().first().title, QString("Warning"));
    QCOMPARE(m_dialogs->boxes().first().icon, QMessageBox::Information);
    QCOMPARE(m_dialogs->boxes().first().buttons.size(), 1);
    QCOMPARE(sentToDealing().size(), 0);

    // 16002 turns them on.
    QCOMPARE(emitAccount(FXD_ADD_ACCOUNT, 1), 0);
    emit deal->aboutToShow();
    emit settings->aboutToShow();
    for (int id : {0, 1})
        QVERIFY(entry(deal, id)->isEnabled());
    for (int id : {0, 1, 2, 3})
        QVERIFY(entry(settings, id)->isEnabled());

    // A busy dealing module keeps the properties entry off.
    fixture<void (*)(int)>("FixtureSetBusy")(1);
    emit settings->aboutToShow();
    QVERIFY(!entry(settings, 0)->isEnabled());
    fixture<void (*)(int)>("FixtureSetBusy")(0);

    // The business-game flag hides the password entry until the account goes.
    QCOMPARE(request(MWI_SET_GAME_ACCOUNT_GROUP, intptr_t(2)), 0);
    emit settings->aboutToShow();
    QVERIFY(!entry(settings, 1)->isVisible());

    // 16003, for whatever account, turns them off and clears the flag.
    QCOMPARE(emitAccount(FXD_DEL_ACCOUNT, 0), 0);
    emit deal->aboutToShow();
    emit settings->aboutToShow();
    for (int id : {0, 1})
        QVERIFY(!entry(deal, id)->isEnabled());
    for (int id : {0, 1, 2, 3})
        QVERIFY(!entry(settings, id)->isEnabled());
    QVERIFY(entry(settings, 1)->isVisible());

    // An account type outside the known ones is logged in, of no kind: its
    // deposit is refused with a notice.
    QCOMPARE(emitAccount(FXD_ADD_ACCOUNT, 7), 0);
    emit deal->aboutToShow();
    QVERIFY(entry(deal, 0)->isEnabled());
    fixture<void (*)()>("FixtureClearCommands")();
    // The notices from the start of the test are still in the list, so the new one is counted from
    // here and read as the last.
    const int before = m_dialogs->boxes().size();
    QVERIFY(QMetaObject::invokeMethod(commands, "OnDepositFunds"));
    QCOMPARE(m_dialogs->boxes().size(), before + 1);
    QCOMPARE(m_dialogs->boxes().last().text, QString("Deposit change for contest and prize accounts is forbidden!"));
    QCOMPARE(sentToDealing().size(), 0);

    // A demo account's deposit goes to the dealing module.
    QCOMPARE(emitAccount(FXD_ADD_ACCOUNT, 1), 0);
    QVERIFY(QMetaObject::invokeMethod(commands, "OnDepositFunds"));
    // The list was last cleared before the refused deposit. A size of 1 therefore shows both that
    // the refusal sent nothing and that the new account type took over without a delete event in
    // between.
    const QVector<Sent> sent = sentToDealing();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().message, int(FXD_REPLENISH_DEMO_ACCOUNT));
    QCOMPARE(sent.first().wparam, reinterpret_cast<intptr_t>(fixture<void* (*)()>("FixtureSession")()));
}

// One row for each command: where it is triggered, and what the stub must then have received. For
// a menu the command is the number kept in the entry's data, for "button" it is a slot of
// "dealingCommands".
void TestMainWindowRequests::commandsSendTheirRecords_data()
{
    QTest::addColumn<QString>("source"); // a menu's object name, or "button"
    QTest::addColumn<QString>("command"); // the entry id, or the slot of a button
    QTest::addColumn<int>("message");
    QTest::addColumn<int>("record"); // 0 session in wparam, 1 position record, 2 order record
    QTest::addColumn<int>("operation");
    QTest::newRow("deal dialog") << "dealMenu"
                                 << "0" << int(FXD_SET_POS_WORK) << 1 << 0;
    QTest::newRow("order wizard") << "dealMenu"
                                  << "1" << int(FXD_SET_POS_WORK_WIZARD) << 1 << 3;
    QTest::newRow("limits") << "button"
                            << "OnLimitPositoion" << int(FXD_SET_ORDER_WORK) << 2 << 0;
    // Uses the same message as the deal dialog. Only the operation in the record, 1 against 0,
    // tells the two apart.
    QTest::newRow("close position") << "button"
                                    << "OnClosePositoion" << int(FXD_SET_POS_WORK) << 1 << 1;
    QTest::newRow("report") << "button"
                            << "OnShowReport" << int(FXD_SHOW_REPORT) << 0 << 0;
    QTest::newRow("properties") << "settingsMenu"
                                << "0" << int(FXD_SHOW_PROPERTY) << 0 << 0;
    QTest::newRow("password") << "settingsMenu"
                              << "1" << int(FXD_CHANGE_PASSWORD) << 0 << 0;
    QTest::newRow("deposit") << "settingsMenu"
                             << "2" << int(FXD_CHANGE_DEPO) << 0 << 0;
    QTest::newRow("log out") << "settingsMenu"
                             << "3" << int(FXD_LOG_OUT) << 0 << 0;
    QTest::newRow("versions") << "informMenu"
                              << "6" << int(FXD_SHOW_DEALING_PROTOCOL) << 0 << 0;
}

void TestMainWindowRequests::commandsSendTheirRecords()
{
    QFETCH(QString, source);
    QFETCH(QString, command);
    QFETCH(int, message);
    QFETCH(int, record);
    QFETCH(int, operation);
    start();
    QCOMPARE(fixture<int (*)(int, int)>("FixtureEmitAccount")(FXD_ADD_ACCOUNT, 0), 0);
    void* session = fixture<void* (*)()>("FixtureSession")();
    // Whatever the login caused is dropped, so the command under test must be the only one in the
    // list.
    fixture<void (*)()>("FixtureClearCommands")();
    if (source == "button") {
        QObject* commands = m_window->findChild<QObject*>("dealingCommands");
        QVERIFY(commands);
        QVERIFY(QMetaObject::invokeMethod(commands, command.toLatin1().constData()));
    } else {
        QMenu* target = menu(source.toLatin1().constData());
        QVERIFY(target);
        QAction* action = entry(target, command.toInt());
        QVERIFY(action);
        action->trigger();
    }
    const QVector<Sent> sent = sentToDealing();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().message, message);
    QCOMPARE(sent.first().lparam, intptr_t(0));
    QCOMPARE(m_dialogs->boxes().size(), 0);
    if (record == 0) {
        QCOMPARE(sent.first().wparam, reinterpret_cast<intptr_t>(session));
    } else if (record == 1) {
        // The record is compared as raw bytes, so every field not set here has to be zero, padding
        // included: the sender must clear its record before filling it.
        fxdChangePos expected;
        std::memset(&expected, 0, sizeof(expected));
        expected.session = session;
        expected.operation = operation;
        QCOMPARE(sent.first().record, QByteArray(reinterpret_cast<const char*>(&expected), sizeof(expected)));
    } else {
        fxdChangeOrder expected;
        std::memset(&expected, 0, sizeof(expected));
        expected.session = session;
        expected.operation = operation;
        // Compared before the contents, so that a record of another length is reported as such. It
        // also shows that the whole record fitted into the buffer of sentToDealing().
        QCOMPARE(sent.first().record.size(), int(sizeof(fxdChangeOrder)));
        QCOMPARE(sent.first().record, QByteArray(reinterpret_cast<const char*>(&expected), sizeof(expected)));
    }
}

// The list holds ten logins, oldest first. Eleven are saved, so trader1 drops out, trader2 to
// trader11 stay, and the last login is trader11.
void TestMainWindowRequests::rememberedLogins()
{
    start();
    QStringList expected;
    for (int i = 1; i <= 11; ++i) {
        saveLogin(QString("trader%1").arg(i));
        expected << QString("trader%1").arg(i);
    }
    expected.removeFirst();
    QCOMPARE(logins(), expected);
    mwiLoginItem last;
    std::memset(&last, 0, sizeof(last));
    QCOMPARE(request(MWI_GET_LAST_LOGIN, &last), 0);
    QCOMPARE(units(last.login, 255), QString("trader11"));

    // A held login saved again moves to the newest place.
    saveLogin("trader5");
    expected.removeAll("trader5");
    expected << "trader5";
    QCOMPARE(logins(), expected);

    // The caller's count is its capacity: one short copies nothing.
    QVector<std::array<unsigned short, 1024>> short9(9);
    for (auto& slot : short9)
        slot.fill(0x41);
    // Ten logins are held and there is room for nine: the request answers 1 and the filling of
    // 0x41 shows that no part of the list was copied.
    mwiListLastLogin list{9, reinterpret_cast<unsigned short(*)[1024]>(short9.data())};
    QCOMPARE(request(MWI_GET_LIST_LAST_LOGIN, &list), 1);
    QCOMPARE(short9[0][0], (unsigned short)(0x41));
    // Enough capacity but no buffer is refused as well, although the count request accepts the
    // same null pointer.
    list.entries = nullptr;
    list.count = 10;
    QCOMPARE(request(MWI_GET_LIST_LAST_LOGIN, &list), 1);

    // Letter case: found only byte for byte, removed ignoring case.
    saveLogin("Mixed");
    saveLogin("mixed");
    QVERIFY(logins().contains("Mixed") && logins().contains("mixed"));
    // By this rule "MIXED" matches none of the held spellings and is added as a third one. "Mixed"
    // is then found exactly, its removal takes all three away, and it alone comes back in the
    // newest place.
    saveLogin("MIXED");
    saveLogin("Mixed");
    QStringList now = logins();
    QVERIFY(!now.contains("mixed") && !now.contains("MIXED"));
    QCOMPARE(now.last(), QString("Mixed"));

    // They survive a restart, and the settings file holds login names only.
    const QStringList kept = logins();
    stop();
    start(true);
    QCOMPARE(logins(), kept);
    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("NameLogin"));
    QVERIFY(!text.contains("s3cret!"));
    QVERIFY(!text.contains(QByteArray("s3cret!").toBase64()));
    QVERIFY(!text.toLower().contains("password"));
    // Closed here because the steps that follow make the main window write the same file again.
    file.close();

    QCOMPARE(request(MWI_CLEAR_LIST_LAST_LOGIN, intptr_t(0)), 0);
    QCOMPARE(logins(), QStringList());
    // With an empty list there is no last login to give, which is a refusal and not an empty name.
    QCOMPARE(request(MWI_GET_LAST_LOGIN, &last), 1);
    stop();
    start(true);
    QCOMPARE(logins(), QStringList());
}

namespace {
// Read straight from the file: QSettings keeps one cache per path and takes
// a file rewritten within the same clock tick at the same size as unchanged.
int offlineStateInFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // STATE counts only inside [OFFLINE]; each section line switches this on or off. The result is
    // -1 when the file, the section or the key is missing, which keeps "never written" apart from
    // the 0 written on going online.
    bool inSection = false;
    while (!file.atEnd()) {
        // Trimmed so that blanks and the line end do not disturb the comparison. The section name
        // is matched in any letter case, the key only as written.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inSection = line.compare(QLatin1String("[OFFLINE]"), Qt::CaseInsensitive) == 0;
        else if (inSection && line.section(QLatin1Char('='), 0, 0).trimmed() == QLatin1String("STATE"))
            return line.section(QLatin1Char('='), 1).trimmed().toInt();
    }
    return -1;
}

// The connection states the stub has received, one digit each and in order: "0" after going
// offline, "01" after going offline and back online, empty when nothing was sent.
QString connectStates()
{
    char text[64];
    fixture<int (*)(char*, int)>("FixtureConnectStates")(text, sizeof(text));
    return QString::fromLatin1(text);
}
} // namespace

void TestMainWindowRequests::offlineFromTheCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("offline");
    QTest::newRow("none") << QStringList() << 0;
    QTest::newRow("/OFFLINE") << QStringList{"/OFFLINE"} << 1;
    // The switch is found inside any argument and in any letter case: here it is the second extra
    // argument, with a letter before the slash.
    QTest::newRow("inside, lower case") << QStringList{"-x", "x/offline"} << 1;
    QTest::newRow("other") << QStringList{"/ONLINE"} << 0;
}

void TestMainWindowRequests::offlineFromTheCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, offline);
    start(false, arguments);
    mwiSetStateConnect state{7};
    QCOMPARE(request(MWI_GET_STATE_CONNECT, &state), 0);
    QCOMPARE(state.online, offline ? 0 : 1);
    const QString transport = folder(2) + "/transport.cfg";
    if (offline) {
        QCOMPARE(offlineStateInFile(transport), 1);
        QCOMPARE(connectStates(), QString("0"));
    } else {
        // Without the switch the key is not even written, and no state is sent to the modules.
        QCOMPARE(offlineStateInFile(transport), -1);
        QCOMPARE(connectStates(), QString());
    }
    // The choice outlives the run: the next start without it is offline too.
    stop();
    // This start gets no arguments and leaves transport.cfg as it is, so an offline answer can
    // only come from what the first run stored there.
    start(true);
    QCOMPARE(request(MWI_GET_STATE_CONNECT, &state), 0);
    QCOMPARE(state.online, offline ? 0 : 1);
}

// Goes through the switch three times: refused, accepted, and back again. Each time the check mark
// and the file are compared, since the two must not drift apart.
void TestMainWindowRequests::offlineSwitch()
{
    start();
    QMenu* settings = menu("settingsMenu");
    QVERIFY(settings);
    QAction* offlineEntry = entry(settings, 8);
    QVERIFY(offlineEntry && offlineEntry->isCheckable());
    const QString transport = folder(2) + "/transport.cfg";

    // Going offline asks; the second button changes nothing.
    m_dialogs->queueBox(fxtest::CScriptedDialogs::click(1));
    offlineEntry->trigger();
    QCOMPARE(m_dialogs->boxes().size(), 1);
    QCOMPARE(m_dialogs->boxes().last().buttons, (QStringList{"Yes", "No"}));
    QCOMPARE(m_dialogs->boxes().last().escapeButton, QString("No"));
    // Qt flips a checkable action before it reports the trigger, so after No the main window has
    // to take the mark off again.
    QVERIFY(!offlineEntry->isChecked());
    QCOMPARE(offlineStateInFile(transport), -1);
    QCOMPARE(connectStates(), QString());

    m_dialogs->queueBox(fxtest::CScriptedDialogs::click(0));
    offlineEntry->trigger();
    QVERIFY(offlineEntry->isChecked());
    QCOMPARE(offlineStateInFile(transport), 1);
    mwiSetStateConnect state{7};
    request(MWI_GET_STATE_CONNECT, &state);
    QCOMPARE(state.online, 0);

    // Going online asks nothing and writes 0.
    offlineEntry->trigger();
    // Still the two questions about going offline; a third box would mean that going online asks
    // as well.
    QCOMPARE(m_dialogs->boxes().size(), 2);
    QVERIFY(!offlineEntry->isChecked());
    QCOMPARE(offlineStateInFile(transport), 0);
    request(MWI_GET_STATE_CONNECT, &state);
    QCOMPARE(state.online, 1);
    QCOMPARE(connectStates(), QString("01"));
    // The other keys of the file are kept.
    QVERIFY(QSettings(transport, QSettings::IniFormat).value("CommonProxy/ServerProxy").toString() == "proxy.local");
}

void TestMainWindowRequests::gameModeThroughTheCore()
{
    start();
    // The game-mode servers differ from the real ones of transport.cfg.
    QFile gm(folder(2) + "/gm.cfg");
    QVERIFY(gm.open(QIODevice::WriteOnly));
    gm.write("[RealDealer Server]\nIP=127.0.0.1\nPort=5555\n");
    gm.close();
    QObject* modes = m_window->findChild<QObject*>("workModes");
    QVERIFY(modes);
    // Starts at a value that is no success, so the 0 checked below must come from the slot.
    int result = -1;
    QVERIFY(QMetaObject::invokeMethod(modes, "SwitchGameMode", Q_RETURN_ARG(int, result), Q_ARG(bool, true)));
    QCOMPARE(result, 0);
    int code = 0;
    int port = 0;
    auto modeEvent = fixture<int (*)(int, int*, int*)>("FixtureModeEvent");
    QVERIFY(modeEvent(0, &code, &port));
    QCOMPARE(code, int(GAME_MODE_ON));
    QCOMPARE(port, 5555);
    QVERIFY(m_window->windowTitle().endsWith("GAME MODE! Trading account is logged off"));
    mwiProxyState proxy;
    std::memset(&proxy, 0x5a, sizeof(proxy));
    QCOMPARE(request(MWI_GET_PROXY_STATE, &proxy), 0);
    // No proxy in game mode: the entire record, filled with 0x5a before, must come back as zeros,
    // including the address and the login.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&proxy), sizeof(proxy)), QByteArray(sizeof(proxy), char(0)));
    QMenu* settings = menu("settingsMenu");
    // An account can still log in during game mode, yet the password entry and entry 5 stay
    // disabled.
    QCOMPARE(fixture<int (*)(int, int)>("FixtureEmitAccount")(FXD_ADD_ACCOUNT, 1), 0);
    emit settings->aboutToShow();
    QVERIFY(!entry(settings, 1)->isEnabled());
    QVERIFY(!entry(settings, 5)->isEnabled());

    // Leaving: the core hands out the servers of transport.cfg again.
    QVERIFY(QMetaObject::invokeMethod(modes, "SwitchGameMode", Q_RETURN_ARG(int, result), Q_ARG(bool, false)));
    QCOMPARE(result, 0);
    QVERIFY(modeEvent(1, &code, &port));
    QCOMPARE(code, int(GAME_MODE_OFF));
    // Unlike 5555, this port is not set by the test: the settings written by start() name a proxy
    // and no server.
    QCOMPARE(port, 1004);
    QVERIFY(!m_window->windowTitle().contains("GAME MODE"));
    QCOMPARE(request(MWI_GET_PROXY_STATE, &proxy), 0);
    QCOMPARE(proxy.port, 8080);
    emit settings->aboutToShow();
    // The entry comes back without another account event, so the account announced during game
    // mode is still known.
    QVERIFY(entry(settings, 1)->isEnabled());
}

void TestMainWindowRequests::windowStateAcrossStarts()
{
    start();
    QMenu* deal = menu("dealMenu");
    QVERIFY(deal);
    // A first start goes through the wizard.
    QVERIFY(entry(deal, 1)->isChecked());
    QVERIFY(!entry(deal, 0)->isChecked());
    // An answer for the question the change may raise, so the test does not depend on whether it
    // is asked.
    m_dialogs->queueBox(fxtest::CScriptedDialogs::click(0));
    entry(deal, 0)->trigger();
    QVERIFY(entry(deal, 0)->isChecked());
    QSplitter* splitter = m_window->findChild<QSplitter*>();
    QVERIFY(splitter);
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    // The two sizes add up to the old total, so the splitter has no reason to scale them.
    splitter->setSizes({total - 150, 150});
    // Read back and not taken from the request, because the splitter may adjust the sizes to the
    // minimum of its parts.
    const QList<int> sizes = splitter->sizes();
    stop();

    start(true);
    // The menu of the first run was deleted with its window, so it has to be looked up again.
    deal = menu("dealMenu");
    QVERIFY(entry(deal, 0)->isChecked());
    QVERIFY(!entry(deal, 1)->isChecked());
    mwiDealParam param{7};
    QCOMPARE(request(MWI_GET_DEAL_PARAM, &param), 0);
    QCOMPARE(param.dealDialog, 1);
    QCOMPARE(m_window->findChild<QSplitter*>()->sizes(), sizes);
}

void TestMainWindowRequests::workspaceRoundTrip()
{
    start();
    m_window->showNormal();
    // The window's own minimum with its frame is larger than the offscreen
    // test screen, and a restored window is kept on the screen: a smaller
    // minimum lets a place that fits be saved and restored as it is.
    m_window->setMinimumSize(200, 150);
    m_window->setGeometry(40, 50, 600, 400);
    // The geometry the window really took is what must come back, whatever was asked for.
    const QRect saved = m_window->geometry();
    // A save without a name goes to quarneDesk.vqd in the workspace folder, the file the next
    // start opens when no other choice is stored.
    QCOMPARE(request(MWI_SAVE_DESKTOP, intptr_t(0)), 0);
    const QString path = folder(51) + "/quarneDesk.vqd";
    const QByteArray text = fileText(path);
    QVERIFY(text.contains("Width=\"600\""));
    QVERIFY(text.contains("ReadOnly=\"0\""));
    QVERIFY(text.contains("FInterface=\"MAINWINDOW\""));

    // Moves the window away from the saved place; without this, opening the workspace could do
    // nothing and still pass.
    m_window->setGeometry(10, 10, 520, 380);
    // Zeroed in full, so the path copied next is terminated as long as it is shorter than 1024
    // units.
    QVector<unsigned short> unicode(1024, 0);
    std::memcpy(unicode.data(), path.utf16(), size_t(path.size()) * 2);
    QCOMPARE(request(MWI_OPEN_DESKTOP, unicode.data()), 0);
    QCOMPARE(m_window->geometry(), saved);

    // The next start opens it by itself: in its saved place, grown to the
    // window's own minimum (which fills the test screen).
    stop();
    start(true);
    QObject* workspaces = m_window->findChild<QObject*>("workspaces");
    QVERIFY(workspaces);
    QCOMPARE(workspaces->property("workspacePath").toString(), path);
    QVERIFY(!(m_window->windowState() & Qt::WindowMaximized));
    // Width and height are each the larger of the saved value and the minimum: a minimum of 1000
    // by 300 would turn 600 by 400 into 1000 by 400. The position is left out because the screen
    // limits it.
    QCOMPARE(m_window->size(), saved.size().expandedTo(m_window->minimumSize()));
}

void TestMainWindowRequests::saveAsKeepsThePreviousFile()
{
    start();
    QObject* workspaces = m_window->findChild<QObject*>("workspaces");
    QVERIFY(workspaces);
    const QString path = folder(51) + "/old.vqd";
    writeFile(path, "previous");
    // The user made the old file read-only: the write is refused, the user
    // is told, and the old file is still there.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // The hook below captures nothing, so its counter cannot be a local. The zero is assigned
    // separately because the initialiser of a static runs only once.
    static int notices;
    notices = 0;
    fx::SetBrokenFileNoticeHook([](const QString&, const QString&, const QString&) { ++notices; });
    m_dialogs->queueFileName(path);
    bool saved = true;
    QVERIFY(QMetaObject::invokeMethod(workspaces, "OnBnClickedFileSaveAs", Q_RETURN_ARG(bool, saved)));
    // Taken off before the checks, since a failing check leaves the function at once and the hook
    // would stay in force for later tests.
    fx::SetBrokenFileNoticeHook(nullptr);
    QVERIFY(!saved);
    QCOMPARE(notices, 1);
    QCOMPARE(fileText(path), QByteArray("previous"));

    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    m_dialogs->queueFileName(path);
    QVERIFY(QMetaObject::invokeMethod(workspaces, "OnBnClickedFileSaveAs", Q_RETURN_ARG(bool, saved)));
    QVERIFY(saved);
    QVERIFY(fileText(path).contains("MainWindow"));
    // A successful save leaves no backup of the replaced file behind.
    QVERIFY(!QFileInfo::exists(folder(51) + "/old.bak"));
    // The open workspace is now the file saved, shown by its bare name.
    QCOMPARE(workspaces->property("workspacePath").toString(), path);
    QCOMPARE(workspaces->property("workspaceName").toString(), QString("old"));

    // Cancelled: nothing happens.
    QVERIFY(QMetaObject::invokeMethod(workspaces, "OnBnClickedFileSaveAs", Q_RETURN_ARG(bool, saved)));
    QVERIFY(!saved);
}

void TestMainWindowRequests::saveAsRefusesNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written"); // the file made in the workspace folder, or empty
    QTest::addColumn<QString>("told");    // the start of the refusal, or empty
    QTest::newRow("plain") << "plain"
                           << "plain.vqd" << QString();
    QTest::newRow("with suffix") << "mine.vqd"
                                 << "mine.vqd" << QString();
    // The suffix is added to a foreign one and does not replace it: mine.txt becomes mine.txt.vqd.
    QTest::newRow("other suffix") << "mine.txt"
                                  << "mine.txt.vqd" << QString();
    // A good name in another folder: the folder is what is refused.
    const QString otherFolder = "Workspaces are saved in their folder only:";
    QTest::newRow("parent folder") << "../escape.vqd" << QString() << otherFolder;
    QTest::newRow("sub folder") << "sub/inner.vqd" << QString() << otherFolder;
    // A folder that is not there (removed while the dialog stood open) is
    // no fault of the name.
    QTest::newRow("folder gone") << "gone/inner.vqd" << QString() << otherFolder;
    QTest::newRow("elsewhere") << "/tmp/elsewhere.vqd" << QString() << otherFolder;
    QTest::newRow("bad name") << "bad:name.vqd" << QString() << "Filename has illegal symbols";
}

void TestMainWindowRequests::saveAsRefusesNames()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    QFETCH(QString, told);
    start();
    // Makes sure that "sub" exists, so that "sub/inner.vqd" is refused for lying outside the
    // folder itself. The "gone" row covers the missing folder.
    QDir().mkpath(folder(51) + "/sub");
    QObject* workspaces = m_window->findChild<QObject*>("workspaces");
    m_dialogs->queueFileName(name);
    bool saved = false;
    QVERIFY(QMetaObject::invokeMethod(workspaces, "OnBnClickedFileSaveAs", Q_RETURN_ARG(bool, saved)));
    // Exactly the names with an expected file may report success; the others must show one box and
    // leave nothing behind.
    QCOMPARE(saved, !written.isEmpty());
    if (written.isEmpty()) {
        QCOMPARE(m_dialogs->boxes().size(), 1);
        QVERIFY2(m_dialogs->boxes().first().text.startsWith(told), qPrintable(m_dialogs->boxes().first().text));
        QVERIFY(!QFileInfo::exists(folder(51) + "/../escape.vqd"));
        QVERIFY(!QFileInfo::exists(folder(51) + "/sub/inner.vqd"));
        QVERIFY(!QFileInfo::exists("/tmp/elsewhere.vqd"));
    } else {
        QCOMPARE(m_dialogs->boxes().size(), 0);
        QVERIFY(fileText(folder(51) + "/" + written).contains("MainWindow"));
    }
}

void TestMainWindowRequests::saveAsAsksAboutTheCompletedName_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("No") << int(QMessageBox::No) << false;
    QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
}

// A workspace saved as a bare name over one of that name with ".vqd": the
// trader is asked about that file before it is written; No keeps it.
void TestMainWindowRequests::saveAsAsksAboutTheCompletedName()
{
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    start();
    QObject* workspaces = m_window->findChild<QObject*>("workspaces");
    QVERIFY(workspaces);
    const QString path = folder(51) + "/keep.vqd";
    writeFile(path, "previous");
    // The name is given without its suffix, so a file dialog could not have warned about keep.vqd.
    // The question must come from the main window once the name is complete.
    m_dialogs->queueFileName(folder(51) + "/keep");
    m_dialogs->queueBox(fxtest::CScriptedDialogs::press(QMessageBox::StandardButton(answer)));
    // Starts as the opposite of the expected result, so a slot that returns nothing fails.
    bool saved = !replaced;
    QVERIFY(QMetaObject::invokeMethod(workspaces, "OnBnClickedFileSaveAs", Q_RETURN_ARG(bool, saved)));
    QCOMPARE(saved, replaced);
    QCOMPARE(m_dialogs->boxes().size(), 1);
    QVERIFY2(m_dialogs->boxes().first().text.startsWith("keep.vqd already exists."),
             qPrintable(m_dialogs->boxes().first().text));
    if (replaced)
        QVERIFY(fileText(path).contains("MainWindow"));
    else
        QCOMPARE(fileText(path), QByteArray("previous"));
    QVERIFY(!QFileInfo::exists(folder(51) + "/keep"));
}

// The first two copies are made with no file name queued, and each still gets a name of its own
// beginning with "desk". The second must differ because the first file already exists by then.
void TestMainWindowRequests::copyDesktopNamesFreeFiles()
{
    start();
    nwiDeskTop first;
    std::memset(&first, 0x11, sizeof(first));
    QCOMPARE(request(MWI_COPY_DESKTOP, &first), 0);
    nwiDeskTop second;
    std::memset(&second, 0x11, sizeof(second));
    QCOMPARE(request(MWI_COPY_DESKTOP, &second), 0);
    const QString a = units(first.fileName, 1024);
    const QString b = units(second.fileName, 1024);
    QCOMPARE(first.notSaved, 0);
    QVERIFY(a.startsWith("desk") && a.endsWith(".vqd"));
    QVERIFY(b.startsWith("desk") && b.endsWith(".vqd"));
    QVERIFY(a != b);
    QVERIFY(fileText(folder(51) + "/" + a).contains("MainWindow"));
    QCOMPARE(m_dialogs->fileQuestions(), 2);

    // A name the user gives with a folder part is refused and reported.
    m_dialogs->queueFileName("../up.vqd");
    nwiDeskTop refused;
    // Starts at zero, so the 1 in notSaved below is the main window's report and not a leftover.
    std::memset(&refused, 0, sizeof(refused));
    QCOMPARE(request(MWI_COPY_DESKTOP, &refused), 1);
    QCOMPARE(refused.notSaved, 1);
}

void TestMainWindowRequests::undoSnapshotsCleanedAtStart()
{
    // The environment is made by hand so that the files lie there before the first start.
    // start(true) then keeps it, and still writes transport.cfg because that has not been done
    // yet.
    m_env.reset(new fxtest::TestEnvironment());
    const QString work = QDir::currentPath();
    QVERIFY(QDir().mkpath(work + "/Temp"));
    // Only this one may go. The others are near misses: the suffix in the middle of the name,
    // another suffix, and a link whose target outside Temp must survive.
    writeFile(work + "/Temp/one.uvqd", "x");
    writeFile(work + "/Temp/two.UVQD.keep", "x");
    writeFile(work + "/Temp/notes.txt", "x");
    writeFile(work + "/outside.uvqd", "x");
    QVERIFY(QFile::link(work + "/outside.uvqd", work + "/Temp/link.uvqd"));
    start(true);
    QVERIFY(!QFileInfo::exists(work + "/Temp/one.uvqd"));
    QVERIFY(QFileInfo::exists(work + "/Temp/two.UVQD.keep"));
    QVERIFY(QFileInfo::exists(work + "/Temp/notes.txt"));
    QVERIFY(QFileInfo::exists(work + "/outside.uvqd"));
}

// STATE selects the start: 0 an empty workspace, 1 the one of the last run, 2 the one chosen by
// name. No node at all opens the chosen workspace, while an unknown number or a last file that is
// gone ends in an empty, maximised window.
void TestMainWindowRequests::startModes_data()
{
    QTest::addColumn<QString>("choice"); // attributes of the start window's node; empty: no node
    QTest::addColumn<QString>("loaded"); // the workspace opened ("@away" outside the folder); empty: shown maximised
    QTest::newRow("no choice: the chosen workspace") << "" << "quarneDesk.vqd";
    QTest::newRow("chosen by name") << "STATE=\"2\" NAME_SELECT=\"last.vqd\"" << "last.vqd";
    QTest::newRow("empty workspace") << "STATE=\"0\"" << "";
    QTest::newRow("last run by name") << "STATE=\"1\" NAME_LAST=\"last.vqd\"" << "last.vqd";
    QTest::newRow("last run by path") << "STATE=\"1\" NAME_LAST=\"@away\"" << "@away";
    QTest::newRow("last run gone") << "STATE=\"1\" NAME_LAST=\"gone.vqd\"" << "";
    QTest::newRow("unknown mode") << "STATE=\"7\"" << "";
}

void TestMainWindowRequests::startModes()
{
    QFETCH(QString, choice);
    QFETCH(QString, loaded);
    // First run: the chosen workspace, and two more (in the workspace
    // folder and outside it). The window's minimum fills the offscreen test
    // screen, so every restored window takes the same place: the workspace
    // opened is told by its path.
    start();
    m_window->showNormal();
    QCOMPARE(request(MWI_SAVE_DESKTOP, intptr_t(0)), 0);
    const QByteArray workspace = fileText(folder(51) + "/quarneDesk.vqd");
    QVERIFY(workspace.contains("Width=\""));
    // All the files have the same contents, so each of them loads and only the path can show which
    // one was opened.
    writeFile(folder(51) + "/last.vqd", workspace);
    const QString away = m_env->Path() + "/elsewhere/away.vqd";
    QVERIFY(QDir().mkpath(QFileInfo(away).absolutePath()));
    writeFile(away, workspace);
    const QString settings = settingsFile();
    // The settings are edited only after the run has ended, because closing the window writes them
    // and would undo the change.
    stop();

    // The start choice, where the start-up parameters keep it.
    if (!choice.isEmpty()) {
        QDomDocument document;
        QVERIFY(document.setContent(fileText(settings)));
        // The node is reused if the first run wrote one and otherwise created under MainWindow, so
        // the test does not depend on which of the two happened.
        QDomElement desktop = document.elementsByTagName("MainDesktop").item(0).toElement();
        if (desktop.isNull()) {
            QDomElement main = document.elementsByTagName("MainWindow").item(0).toElement();
            QVERIFY(!main.isNull());
            desktop = main.appendChild(document.createElement("MainDesktop")).toElement();
        }
        QDomDocument fragment;
        // The row's attributes are parsed as a small XML element of their own, which saves
        // splitting them by hand. The text is copied first because replace() changes it in place
        // and the row is needed again at the end.
        QVERIFY(fragment.setContent("<Choice " + QString(choice).replace("@away", away) + "/>"));
        const QDomNamedNodeMap keys = fragment.documentElement().attributes();
        for (int i = 0; i < keys.count(); ++i)
            desktop.setAttribute(keys.item(i).nodeName(), keys.item(i).nodeValue());
        writeFile(settings, document.toByteArray());
    }

    start(true);
    QVERIFY(m_window->isVisible());
    // The load is announced to every module once.
    QCOMPARE(fixture<int (*)(int)>("FixtureBroadcastCount")(MWI_LOAD_DESKTOP), 1);
    if (loaded.isEmpty()) {
        // Maximised is the sign that no workspace was opened; one that was loaded restores the
        // normal window saved in the first run.
        QVERIFY(m_window->windowState() & Qt::WindowMaximized);
    } else {
        QVERIFY(!(m_window->windowState() & Qt::WindowMaximized));
        QObject* workspaces = m_window->findChild<QObject*>("workspaces");
        QVERIFY(workspaces);
        QCOMPARE(workspaces->property("workspacePath").toString(),
                 loaded == "@away" ? away : folder(51) + "/" + loaded);
    }
    // The main window keeps the choice as it found it.
    if (!choice.isEmpty()) {
        // The closing window writes its settings once more, and each attribute must still be there
        // with its value, even the unknown STATE of 7.
        stop();
        QDomDocument document;
        QVERIFY(document.setContent(fileText(settings)));
        const QDomElement desktop = document.elementsByTagName("MainDesktop").item(0).toElement();
        QDomDocument fragment;
        QVERIFY(fragment.setContent("<Choice " + QString(choice).replace("@away", away) + "/>"));
        const QDomNamedNodeMap keys = fragment.documentElement().attributes();
        for (int i = 0; i < keys.count(); ++i)
            QCOMPARE(desktop.attribute(keys.item(i).nodeName()), keys.item(i).nodeValue());
    }
}

QTEST_MAIN(TestMainWindowRequests)
#include "tst_mainwindowrequests.moc"
