// The legacy panels and menus as classes: the recent-files and tool-bar
// menus, the status-bar load progress against the real status-bar service.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modules/mainwindow/legacy/dialogs/myreloadhist.h"
#include "modules/mainwindow/legacy/layout/infopages.h"
#include "modules/mainwindow/legacy/panels/histpanel.h"
#include "modules/mainwindow/legacy/panels/lspanel.h"
#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/legacy/panels/menulistfile.h"
#include "modules/mainwindow/legacy/panels/menutoolbardata.h"
#include "modules/mainwindow/legacy/panels/showstatusload.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/msbstatusbar.h"
#include "modules/mainwindow/newstatusbar.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/linestudyrecords.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"

#include <QAction>
#include <QBuffer>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

// Runs the legacy menus, panels and dialogs against a fake message core and checks what they show,
// send and store. Before a test row, init() installs the fake core, the host and the scripted
// dialogs; XML messages go on to a real CCore, so saved state passes through real XML code. A test
// scripts the answers it needs, builds the class under test, works it like a user and compares
// menu texts, button states or recorded messages. The answers must be in place before the class is
// built, since constructors may already ask for services or tools. cleanup() takes everything down
// while the cores can still answer.
FX_DECLARE_MODULE(CMainWindowModule)

void fxInitMainWindowResources();

namespace {
// Stands in for the main window as the legacy classes see it. It hands out whatever window and
// dock a test put in, null until then, and records the paths to open instead of opening them.
class Host : public CLegacyHost
{
public:
    QWidget* messageParent() const override { return window; }
    QDockWidget* informationPagesDock() const override { return pages; }
    void OpenDesktop(const QString& file) override { opened << file; }
    QWidget* window = nullptr;
    QDockWidget* pages = nullptr;
    QStringList opened;
};

// Lists the texts in menu order, disabled entries included, so the placeholder of an empty menu
// shows up too. The text is the raw one: a doubled ampersand stays doubled here.
QStringList menuTexts(const QMenu& menu)
{
    QStringList texts;
    for (QAction* action : menu.actions())
        texts << action->text();
    return texts;
}

// Builds a series record with every unused byte zero. historyReload() compares such records byte
// by byte with memcmp, so leftover bytes would make equal series differ. The type text goes into
// the symbol field.
coreNameInstrument instrument(const char* name, const char* type, char letter, int count)
{
    coreNameInstrument record;
    std::memset(&record, 0, sizeof(record));
    const QString text = QString::fromLatin1(name);
    // The name is stored as 16-bit units, so "EURUSD" copies 12 bytes. The terminating zero is not
    // copied but comes from the memset above; the name must be short enough to leave room for it.
    std::memcpy(record.name, text.utf16(), size_t(text.size()) * 2);
    std::strncpy(record.symbol, type, sizeof(record.symbol) - 1);
    record.period.letter = letter;
    record.period.count = count;
    return record;
}

// A tool a scripted drawing-tools interface offers.
struct Tool
{
    QByteArray name;
    QString text;
    int32_t pictureSize; // -1: a real PNG of the tool
    // Goes into hasSubItems. A value of 1 makes the panel build a group button with a sub-panel,
    // whose tools are then asked for under this tool's name.
    int32_t group;
};

// Turns a scripted tool into the record the drawing-tools interface returns. It starts zeroed, so
// both texts end in a zero even when they are cut to fit.
lsName toolEntry(const Tool& tool)
{
    lsName entry;
    std::memset(&entry, 0, sizeof(entry));
    std::strncpy(entry.name, tool.name.constData(), sizeof(entry.name) - 1);
    std::memcpy(entry.text, tool.text.utf16(), size_t(qMin(tool.text.size(), 254)) * 2);
    // A negative size asks for a picture that really decodes, encoded in memory and stored with
    // its true length. Eight by eight pixels of one colour keep it small enough for the record's
    // picture field.
    if (tool.pictureSize < 0) {
        QPixmap picture(8, 8);
        picture.fill(Qt::blue);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        std::memcpy(entry.picture, png.constData(), size_t(png.size()));
        entry.pictureSize = png.size();
    } else {
        // The size is passed on as given while the bytes are filler that decodes to no picture.
        // With 0 or 5000 the panel has to fall back to its built-in picture, which
        // drawingToolPanelGroups() checks.
        entry.pictureSize = tool.pictureSize;
        std::memset(entry.picture, 0x89, sizeof(entry.picture));
    }
    entry.hasSubItems = tool.group;
    return entry;
}

// What one history request carried, copied while the record lived.
struct HistoryRequest
{
    int message;
    // For CORE_UPDATE_HIST_DATA the handle of one series, for CORE_GET_HIST_DATA the address of
    // the whole object list.
    intptr_t wparam;
    coreDataRequest request;
};

// An entry without data reads as 0, the same as a first entry numbered 0, so the callers compare
// the texts as well.
QList<int> menuData(const QMenu& menu)
{
    QList<int> data;
    for (QAction* action : menu.actions())
        data << action->data().toInt();
    return data;
}
} // namespace

// One object serves every test, so anything a test changes in these members has to be reset in
// init() or cleanup(). m_xerces comes first among the members and is therefore built before the
// cores and destroyed after them.
class TestLegacyPanels : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;
    std::unique_ptr<fxtest::TestEnvironment> m_env;
    // The real core behind the XML messages. The forwarding answers look it up through this
    // pointer at each call, so it must exist as long as XML nodes are used.
    std::unique_ptr<CCore> m_xml;
    std::unique_ptr<fxtest::CFakeCore> m_core;
    // The XML document shared by the nodes of one test. node() creates it on first use and
    // cleanup() gives it up.
    void* m_document = nullptr;
    Host m_host;
    std::unique_ptr<fxtest::CScriptedDialogs> m_dialogs;
    // The series the fake core reports for any object list.
    std::vector<coreNameInstrument> m_series;
    // Runs parallel to m_series: index i in both is the same series. answerSeries() bounds its
    // loop by m_series alone, so both need the same length.
    std::vector<void*> m_seriesHandles;
    // The history requests in the order they were sent, both message kinds in one list, so its
    // size counts every request.
    std::vector<HistoryRequest> m_requests;

    // Scripts the core's side of a history reload: how many series there are, which ones, and a
    // record of what is then requested. The answers read the members when called, not when
    // registered.
    void answerSeries()
    {
        m_core->Answer(CORE_GET_COUNT_DPA, [this](void*, FX_WPARAM, FX_LPARAM l) {
            *reinterpret_cast<int32_t*>(l) = int32_t(m_series.size());
            return 0;
        });
        // The caller gives the room it has in capacity. Copying stops at that or at the number of
        // series, whichever is smaller, and capacity itself stays unchanged.
        m_core->Answer(CORE_GET_LIST_DPA, [this](void*, FX_WPARAM, FX_LPARAM l) {
            auto* names = reinterpret_cast<coreListNames*>(l);
            for (int i = 0; i < names->capacity && i < int(m_series.size()); ++i) {
                names->instruments[i] = m_series[size_t(i)];
                names->handles[i] = m_seriesHandles[size_t(i)];
            }
            return 0;
        });
        for (int message : {CORE_UPDATE_HIST_DATA, CORE_GET_HIST_DATA})
            m_core->Answer(message, [this, message](void*, FX_WPARAM w, FX_LPARAM l) {
                m_requests.push_back({message, w, *reinterpret_cast<const coreDataRequest*>(l)});
                return 0;
            });
    }

    // Opens a named node in the test's shared document. Two calls with the same name reach the
    // same stored data through separate objects, which lets a test write through one and read
    // through another.
    std::unique_ptr<CXMLWorkData> node(const char* name = "Desk")
    {
        // A length of 0 with no bytes asks the core for a new document, which comes back in the
        // record. It is made once per test; a second one would hide what was written to the first.
        if (!m_document) {
            coreXmlText text{0, nullptr, nullptr};
            m_core->Send(m_core->Handle(), CORE_XML_FROM_BYTES, reinterpret_cast<intptr_t>(&text), 0);
            m_document = text.document;
        }
        return std::make_unique<CXMLWorkData>(m_core->Handle(), m_document, name, &fxtest::CFakeCore::Send);
    }

    // One drawing-tools interface whose tools are scripted per group name.
    void answerTools(const std::map<QByteArray, std::vector<Tool>>& groups)
    {
        // Its address serves as the interface handle. Being static, it outlives this call and can
        // be used by answers that capture nothing.
        static char handle;
        m_core->Answer(CORE_GET_COUNT_INTERFACE, [](void*, FX_WPARAM w, FX_LPARAM l) {
            const auto* query = reinterpret_cast<const coreNameInterface*>(w);
            *reinterpret_cast<int32_t*>(l) = std::strcmp(query->type, "LineStudies") == 0 ? 1 : 0;
            return 0;
        });
        // The caller passes the room for handles in word. The slot is filled just when there is
        // room for one and the line-studies type is asked for; other queries leave the record
        // alone.
        m_core->Answer(CORE_GET_INTERFACE, [](void*, FX_WPARAM w, FX_LPARAM) {
            auto* query = reinterpret_cast<coreNameInterface*>(w);
            if (std::strcmp(query->type, "LineStudies") == 0 && query->word >= 1)
                static_cast<void**>(query->pointer)[0] = &handle;
            return 0;
        });
        // The map is copied into the answer because callers pass a temporary, while the panel asks
        // later. An unknown group or a foreign handle leaves the count as the caller set it.
        m_core->Answer(LS_IS_ENABLED, [groups](void* target, FX_WPARAM w, FX_LPARAM) {
            auto* record = reinterpret_cast<lsGetName*>(w);
            const auto found = groups.find(QByteArray(record->group));
            if (target == &handle && found != groups.end())
                record->count = int32_t(found->second.size());
            return 0;
        });
        // Returns 1 when names were written and 0 when the handle, the group or the count does not
        // fit. The loop also stops at the caller's count, so a short array is not overrun.
        m_core->Answer(LS_GET_NAMES, [groups](void* target, FX_WPARAM w, FX_LPARAM) {
            auto* record = reinterpret_cast<lsGetName*>(w);
            const auto found = groups.find(QByteArray(record->group));
            if (target != &handle || found == groups.end() || record->count <= 0)
                return 0;
            for (int i = 0; i < record->count && i < int(found->second.size()); ++i)
                record->names[i] = toolEntry(found->second[size_t(i)]);
            return 1;
        });
        m_toolsHandle = &handle;
    }

    void* m_toolsHandle = nullptr;

    static QByteArray stateName(const mwiStateLsButton& state) { return QByteArray(state.name); }

    // The parent object is gone on return, yet the child goes on working on the shared document.
    // The caller owns the child. createNode() also reaches a node that exists already: the tests
    // read back through it what a panel has saved.
    std::unique_ptr<CXMLWorkData> listNodeNamed(const char* name)
    {
        auto parent = node();
        return std::unique_ptr<CXMLWorkData>(parent->createNode(name, 0));
    }

    // Opens the node beneath "Desk" in which CMenuListFile keeps its entries, so a test can
    // prepare or inspect it directly.
    std::unique_ptr<CXMLWorkData> listNode()
    {
        auto parent = node();
        return std::unique_ptr<CXMLWorkData>(parent->createNode("ListFiles", 0));
    }

    // Uses each name as both path and shown text. Names are added in the given order, so the last
    // one ends up on top. The menu has no parent and belongs to the caller.
    static CMenuListFile* filled(int maximum, const QStringList& names)
    {
        auto* menu = new CMenuListFile(maximum, nullptr, "files");
        for (const QString& name : names)
            menu->addToListFile(name, name);
        return menu;
    }

private slots:
    // Runs before each test and each data row. The fake core comes first, because the answers
    // below and the code under test need it.
    void init()
    {
        m_env.reset(new fxtest::TestEnvironment());
        m_core.reset(new fxtest::CFakeCore());
        m_core->Attach(module);
        m_xml.reset(new CCore());
        m_xml->SetPaths(m_env->Path() + "/root", m_env->Home());
        // These messages are passed on to the real core; any other message stays with the fake
        // one, where a test can script and count it.
        for (int message : {CORE_CLEAR_NODE, CORE_CREATE_NODE, CORE_READ_PARAMETERS, CORE_WRITE_PARAMETERS,
                            CORE_GET_PARAMETER_SIZES, CORE_GET_COUNT_PARAMETERS, CORE_XML_FROM_BYTES,
                            CORE_GET_TEXT_SIZE, CORE_TAKE_XML_TEXT})
            m_core->Answer(message, [this, message](void*, FX_WPARAM w, FX_LPARAM l) {
                return SendMessageCallback(m_xml.get(), message, w, l);
            });
        // A fresh host drops the window and dock pointers of the last test, whose windows lived on
        // its stack, along with the paths it recorded.
        m_host = Host();
        legacy::SetHost(&m_host);
        m_dialogs.reset(new fxtest::CScriptedDialogs());
        fx::SetDialogProvider(m_dialogs.get());
        m_series.clear();
        m_seriesHandles.clear();
        m_requests.clear();
    }

    void cleanup()
    {
        // The document goes in two steps: the first message reports the text length, which sizes
        // the buffer, and the second writes the text there. This has to happen before m_xml is
        // reset, since both messages are forwarded to it.
        if (m_document) {
            coreXmlText text{0, nullptr, m_document};
            m_core->Send(m_core->Handle(), CORE_GET_TEXT_SIZE, reinterpret_cast<intptr_t>(&text), 0);
            QByteArray bytes(text.length, 0);
            text.bytes = reinterpret_cast<unsigned char*>(bytes.data());
            m_core->Send(m_core->Handle(), CORE_TAKE_XML_TEXT, reinterpret_cast<intptr_t>(&text), 0);
            m_document = nullptr;
        }
        // Host and dialog provider are unregistered before the objects behind them are reset, so
        // no global pointer is left to a destroyed object.
        legacy::SetHost(nullptr);
        fx::SetDialogProvider(nullptr);
        m_dialogs.reset();
        m_xml.reset();
        m_core.reset();
        m_env.reset();
    }

    // ---- recent files

    void recentFilesOrder_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("menu");
        QTest::newRow("pushed out at the bottom") << 3 << QStringList{"A", "B", "C", "D"} << QStringList{"D", "C", "B"};
        // After four adds the list holds D, C, B. Adding B again moves it to the front and pushes
        // nothing out, which gives B, D, C.
        QTest::newRow("a listed one moves up") << 3 << QStringList{"A", "B", "C", "D", "B"}
                                               << QStringList{"B", "D", "C"};
        QTest::newRow("letter case makes two") << 3 << QStringList{"a.vsd", "A.vsd"} << QStringList{"A.vsd", "a.vsd"};
        // The expected menu has no entries, not even the "Empty list" placeholder that a new menu
        // starts with.
        QTest::newRow("maximum 0 ends empty") << 0 << QStringList{"A", "B"} << QStringList{};
        // Menus take a single ampersand as the mark of a shortcut letter, so a literal one has to
        // be doubled in the action's text.
        QTest::newRow("an ampersand is shown") << 3 << QStringList{"R&D"} << QStringList{"R&&D"};
    }

    void recentFilesOrder()
    {
        QFETCH(int, maximum);
        QFETCH(QStringList, added);
        QFETCH(QStringList, menu);
        std::unique_ptr<CMenuListFile> files(filled(maximum, added));
        QCOMPARE(menuTexts(*files), menu);
        QList<int> data;
        // Entries are numbered from the top, starting at 10000, and renumbered as the order
        // changes. Three files always give 10000, 10001, 10002, whichever was added last.
        for (int i = 0; i < menu.size(); ++i)
            data << 10000 + i;
        QCOMPARE(menuData(*files), data);
    }

    void recentFilesStartEmpty()
    {
        CMenuListFile files(3, nullptr, "files");
        QCOMPARE(files.objectName(), QStringLiteral("files"));
        QCOMPARE(menuTexts(files), QStringList{"Empty list"});
        QVERIFY(!files.actions().first()->isEnabled());
        // Called directly, because triggering a disabled action does nothing. The handler itself
        // has to tell the placeholder from a file.
        files.selectItem(files.actions().first());
        QVERIFY(m_host.opened.isEmpty());
    }

    // The path decides whether a file is already listed. Adding it again moves the entry up but
    // ignores the new text, so "second" does not appear.
    void recentFileKeepsItsShownName()
    {
        CMenuListFile files(3, nullptr, nullptr);
        files.addToListFile("/w/a.vsd", "first");
        files.addToListFile("/w/b.vsd", "b");
        files.addToListFile("/w/a.vsd", "second");
        QCOMPARE(menuTexts(files), (QStringList{"first", "b"}));
    }

    void choosingAnEntryOpensIt()
    {
        std::unique_ptr<CMenuListFile> files(filled(3, {"/w/a.vsd", "/w/b.vsd"}));
        // Index 1 is a.vsd, as b.vsd was added later and stands on top. Choosing it opens the file
        // and also counts as a new use, so the two change places.
        files->actions().at(1)->trigger();
        QCOMPARE(m_host.opened, QStringList{"/w/a.vsd"});
        QCOMPARE(menuTexts(*files), (QStringList{"/w/b.vsd", "/w/a.vsd"}));
    }

    void recentFilesWrittenAndReadBack()
    {
        std::unique_ptr<CMenuListFile> files(filled(3, {"A", "B", "C", "D"}));
        auto parent = node();
        files->writeListData(parent.get());
        auto written = listNode();
        written->readParameters();
        // The count is what the list holds, 3, not the 4 files added. Keys are numbered from 1
        // with the newest first; A was pushed out and has no key.
        QCOMPARE(written->readInteger("CountFiles", -1), 3);
        QString value;
        QCOMPARE(written->readString("File-1", "", value), QStringLiteral("D"));
        QCOMPARE(written->readString("File-2", "", value), QStringLiteral("C"));
        QCOMPARE(written->readString("File-3", "", value), QStringLiteral("B"));

        // Read back, the newest stays on top.
        CMenuListFile again(3, nullptr, nullptr);
        auto source = node();
        // Each add puts a file on top, so adding File-1 first would turn the order round. Getting
        // D, C, B back needs the stored entries to be added from the last to the first.
        again.readListData(source.get());
        QCOMPARE(menuTexts(again), (QStringList{"D", "C", "B"}));
    }

    void recentFilesReadFromTheNode_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("menu");
        // The folder goes, and so does everything from the first dot on: "/home/u/desk.top.vsd"
        // becomes "desk", not "desk.top".
        QTest::newRow("two dots show the part before the first")
            << 1 << QStringList{"/home/u/desk.top.vsd"} << QStringList{"desk"};
        // The count covers the gap as well. File-2 is empty and gives no entry, but reading goes
        // on to File-3.
        QTest::newRow("empty values are skipped") << 3 << QStringList{"/a.vsd", "", "/c.vsd"}
                                                  << QStringList{"a", "c"};
        // With a maximum of 3, File-1 to File-3 are taken and File-4 is left out. Reading all four
        // and trimming afterwards could have dropped a different one.
        QTest::newRow("a count of 1000 reads no more than the maximum")
            << 1000 << QStringList{"/1.vsd", "/2.vsd", "/3.vsd", "/4.vsd"} << QStringList{"1", "2", "3"};
        QTest::newRow("a negative count reads nothing") << -5 << QStringList{"/1.vsd"} << QStringList{"Empty list"};
    }

    void recentFilesReadFromTheNode()
    {
        QFETCH(int, count);
        QFETCH(QStringList, values);
        QFETCH(QStringList, menu);
        {
            // The writer is finished and gone before the menu opens its own node on the same
            // document, so the menu sees stored values.
            auto list = listNode();
            list->writeInteger("CountFiles", count);
            for (int i = 0; i < values.size(); ++i)
                list->writeString(("File-" + QByteArray::number(i + 1)).constData(), values.at(i));
            list->writeParameters();
        }
        CMenuListFile files(3, nullptr, nullptr);
        auto parent = node();
        files.readListData(parent.get());
        QCOMPARE(menuTexts(files), menu);
    }

    // Without a node both calls leave the menu alone. Reading in particular must not clear the
    // list first, or A would be lost.
    void recentFilesWithoutANode()
    {
        std::unique_ptr<CMenuListFile> files(filled(3, {"A"}));
        files->writeListData(nullptr);
        files->readListData(nullptr);
        QCOMPARE(menuTexts(*files), QStringList{"A"});
    }

    // ---- tool-bar menu

    void toolBarMenuEntries()
    {
        QMainWindow window;
        m_host.window = &window;
        auto* pages = new CInfoPages(&window);
        pages->setWindowTitle("Information");
        window.addDockWidget(Qt::BottomDockWidgetArea, pages);
        m_host.pages = pages;
        auto* other = new QDockWidget("Other dock", &window);
        window.addDockWidget(Qt::LeftDockWidgetArea, other);
        window.addToolBar("Main")->setObjectName("main");
        // This title is left out of the menu, as are the untitled bar below and the dock that is
        // not the information dock. Three entries remain out of six windows.
        window.addToolBar("SymbolsMenu");
        window.addToolBar(QString());
        auto* hiddenBar = window.addToolBar("Drawing");
        hiddenBar->hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        CMenuToolBarData menu(&window, "bars");
        menu.InitPopupMenu();
        QCOMPARE(menuTexts(menu), (QStringList{"Information", "Main", "Drawing"}));
        // The numbers are positions in the menu counted from 0, unlike the recent files, which
        // start at 10000.
        QCOMPARE(menuData(menu), (QList<int>{0, 1, 2}));
        QCOMPARE(menu.actions().at(0)->shortcut(), QKeySequence("Ctrl+I"));
        QVERIFY(menu.actions().at(1)->shortcut().isEmpty());
        QList<bool> checked;
        for (QAction* action : menu.actions())
            checked << (action->isCheckable() && action->isChecked());
        // The marks follow visibility: the dock and Main are showing, while Drawing was hidden
        // before the window came up. That is why the test waits for the window first.
        QCOMPARE(checked, (QList<bool>{true, true, false}));

        static_cast<QDockWidget*>(pages)->hide();
        menu.SetChecked();
        QVERIFY(!menu.actions().at(0)->isChecked());
        QVERIFY(menu.actions().at(1)->isChecked());
        // Choosing an entry shows or hides nothing.
        menu.actions().at(1)->trigger();
        QVERIFY(window.findChild<QToolBar*>("main")->isVisible());
        QVERIFY(!menu.IsLeftDockPanelMenuChecked());

        // A bar that goes leaves its entry unchecked.
        delete hiddenBar;
        // The menu still has its three entries after the bar is deleted, so index 2 remains valid,
        // and SetChecked() has to cope with an entry whose bar no longer exists.
        menu.SetChecked();
        QVERIFY(!menu.actions().at(2)->isChecked());
    }

    // With no information dock and no bar to list, InitPopupMenu() keeps the existing entries
    // instead of emptying the menu. A window whose one bar is left out of the menu counts as
    // having nothing to list.
    void toolBarMenuWithoutWindowsUnchanged()
    {
        QMainWindow window;
        m_host.window = &window;
        CMenuToolBarData menu(&window, "bars");
        menu.addAction("kept");
        menu.InitPopupMenu();
        QCOMPARE(menuTexts(menu), QStringList{"kept"});
        window.addToolBar("SymbolsMenu");
        menu.InitPopupMenu();
        QCOMPARE(menuTexts(menu), QStringList{"kept"});
    }

    // ---- load progress against the status-bar service

    void loadProgressInTheStatusBar()
    {
        QMainWindow window;
        m_host.window = &window;
        auto* bar = new CNewStatusBar(&window);
        bar->Create();
        MSBStatusBar service;
        service.SetMSBStatusBar(bar);
        void* handle = &service;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The service is found when type, owner and name all match; other queries return with the
        // record untouched. On the way in, word is the room for handles; on the way out, it is the
        // number found.
        m_core->Answer(CORE_GET_INTERFACE, [handle](void*, FX_WPARAM w, FX_LPARAM) {
            auto* query = reinterpret_cast<coreNameInterface*>(w);
            if (std::strcmp(query->type, "STATUSBAR") || std::strcmp(query->owner, "TOLMAR")
                || std::strcmp(query->name, "toLmarStatusBar"))
                return 0;
            if (query->word >= 1 && query->pointer)
                *static_cast<void**>(query->pointer) = handle;
            query->word = 1;
            return 0;
        });
        // Messages to the handle reach the real service, and any other target gets 1. The answers
        // refer to the local service object, so none of these messages may be sent once the test
        // has returned.
        for (int message : {MSB_ADD_TEXT, MSB_DELETE_TEXT, MSB_ADD_PROGRESS, MSB_DELETE_PROGRESS})
            m_core->Answer(message, [&service, handle, message](void* target, FX_WPARAM w, FX_LPARAM l) {
                return target == handle ? service.ReceiveMessageWrap(nullptr, message, w, l) : 1;
            });

        // Longer than the field takes: of 300 characters the label shows the first 254. The "abc"
        // in front makes the label findable among the bar's other labels.
        QString text(300, QLatin1Char('x'));
        text.replace(0, 3, "abc");
        auto load = std::make_unique<CShowStatusLoad>(0, 10, text);
        QCOMPARE(service.textCount(), 1);
        QCOMPARE(service.progressCount(), 1);
        QProgressBar* progress = load->progressBar();
        QVERIFY(progress);
        QCOMPARE(progress->size(), QSize(100, 15));
        QCOMPARE(progress->maximum(), 10);
        QCOMPARE(progress->value(), 0);
        QLabel* field = nullptr;
        for (QLabel* label : bar->findChildren<QLabel*>())
            if (label->text().startsWith("abc"))
                field = label;
        QVERIFY(field);
        QCOMPARE(field->text(), text.left(254));

        QElapsedTimer clock;
        clock.start();
        load->changeStatusBar(5);
        QCOMPARE(progress->value(), 5);
        QVERIFY(clock.elapsed() < 5000); // bounded, not a speed check

        // Watches the bar without owning it and turns null when it is destroyed. The plain pointer
        // must not be used after the reset below.
        QPointer<QProgressBar> gone(progress);
        // The destructor takes both fields out of the status bar, so the service's counts drop to
        // 0 at once.
        load.reset();
        QCOMPARE(service.textCount(), 0);
        QCOMPARE(service.progressCount(), 0);
        QCOMPARE(m_core->Count(MSB_DELETE_PROGRESS), 1);
        QCOMPARE(m_core->Count(MSB_DELETE_TEXT), 1);
        const auto& sent = m_core->Sent();
        // The counts above prove that each delete message was sent once, so neither position stays
        // at -1 and the comparison below is a real one: the progress bar goes before the text.
        int progressAt = -1, textAt = -1;
        for (int i = 0; i < int(sent.size()); ++i) {
            if (sent[i].message == MSB_DELETE_PROGRESS)
                progressAt = i;
            if (sent[i].message == MSB_DELETE_TEXT)
                textAt = i;
        }
        QVERIFY(progressAt < textAt);
        // Retried while events run, because the widget may be destroyed later than the service
        // forgets it.
        QTRY_VERIFY(!gone);
    }

    void loadProgressWithoutAService()
    {
        // No answer is scripted for the interface query, so the object finds no service. The inner
        // block makes its destructor run before the counts are checked; a delete message sent from
        // there would be caught too.
        QString text("Loading");
        {
            CShowStatusLoad load(0, 10, text);
            QVERIFY(!load.service());
            QVERIFY(!load.progressBar());
            load.changeStatusBar(3);
        }
        for (int message : {MSB_ADD_TEXT, MSB_ADD_PROGRESS, MSB_DELETE_TEXT, MSB_DELETE_PROGRESS})
            QCOMPARE(m_core->Count(message), 0);
    }

    // ---- history panel and reload dialog

    void historyPanelButtons()
    {
        QMainWindow window;
        CHistPanel panel(&window, "hist");
        QCOMPARE(panel.parentWidget(), static_cast<QWidget*>(&window));
        QCOMPARE(panel.objectName(), QStringLiteral("hist"));
        QCOMPARE(panel.componentButton()->toolTip(), QStringLiteral("M0182"));
        QCOMPARE(panel.componentButton()->width(), 22);
        QVERIFY(panel.componentButton()->isEnabled() && panel.sheetButton()->isEnabled());
        // The two buttons with a separator between them.
        QCOMPARE(panel.actions().size(), 3);
        QVERIFY(panel.actions().at(1)->isSeparator());
        panel.componentButton()->click();
        panel.sheetButton()->click();
        // The clicks have no effect by themselves: no message is sent and no dialog opened. The
        // reload starts from getHistData(), which the tests below call directly.
        QCOMPARE(m_core->Sent().size(), size_t(0));
        QCOMPARE(m_dialogs->dialogCount(), 0);
    }

    void historyReload_data()
    {
        QTest::addColumn<int>("series");
        QTest::addColumn<bool>("untick");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("update"); // false: Close
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QList<int>>("sent"); // 3077, or the handles' indexes of the 3056 sent
        QTest::newRow("no series: no dialog") << 0 << false << QList<int>{} << true << 0 << QList<int>{};
        // While the "all" box is ticked the selected rows do not matter. Rows 0 and 2 are chosen,
        // yet one request covers the whole object list, written here as -1.
        QTest::newRow("all ticked: one request") << 3 << false << QList<int>{0, 2} << true << 1 << QList<int>{-1};
        // With the box unticked each selected series gets its own request, in row order: rows 0
        // and 2 give the handles at indexes 0 and 2.
        QTest::newRow("two chosen: two requests") << 3 << true << QList<int>{0, 2} << true << 1 << QList<int>{0, 2};
        QTest::newRow("none chosen: nothing") << 3 << true << QList<int>{} << true << 1 << QList<int>{};
        QTest::newRow("closed: nothing") << 3 << true << QList<int>{1} << false << 1 << QList<int>{};
    }

    // The dialog runs in a real nested loop as the panel opens it; the user
    // works it from inside that loop.
    void historyReload()
    {
        QFETCH(int, series);
        QFETCH(bool, untick);
        QFETCH(QList<int>, rows);
        QFETCH(bool, update);
        QFETCH(int, dialogs);
        QFETCH(QList<int>, sent);
        for (int i = 0; i < series; ++i) {
            m_series.push_back(instrument(i == 0 ? "EURUSD" : i == 1 ? "GBPUSD" : "USDJPY", "BID", 'I', 15));
            // Made-up handles 0x1000, 0x1001 and 0x1002. They are passed along and compared but
            // must not be followed.
            m_seriesHandles.push_back(reinterpret_cast<void*>(intptr_t(0x1000 + i)));
        }
        answerSeries();
        QDateTime start;
        // Runs inside getHistData(), while the locals it refers to are still alive. Without series
        // the panel opens no dialog and this action stays unused.
        m_dialogs->queueDialogAction([&](QDialog& shown) {
            auto& dialog = static_cast<CMyReloadHist&>(shown);
            // A zero timer fires as soon as exec() below starts its event loop, so the clicks
            // happen while the dialog is running. Tied to the dialog, it cannot fire after the
            // dialog is gone.
            QTimer::singleShot(0, &dialog, [&] {
                QCOMPARE(dialog.listInstruments->topLevelItemCount(), series);
                // The box starts ticked and keeps the list disabled. One click unticks it and lets
                // the selection count.
                if (untick)
                    dialog.checkAll->click();
                for (int row : rows)
                    dialog.listInstruments->topLevelItem(row)->setSelected(true);
                dialog.dateStart->setDate(QDate(2024, 3, 1));
                dialog.timeStart->setTime(QTime(10, 0, 0));
                dialog.dateEnd->setDate(QDate(2024, 3, 2));
                dialog.timeEnd->setTime(QTime(12, 30, 0));
                (update ? dialog.buttonUpdate : dialog.buttonCancel)->click();
            });
            return dialog.exec();
        });
        QMainWindow window;
        CHistPanel panel(&window, "hist");
        CORE_OBJECT_SYSTEM object{reinterpret_cast<void*>(intptr_t(0x77)), reinterpret_cast<void*>(intptr_t(0x78))};
        coreListObjectSystem objects{&object, 1};
        panel.getHistData(objects, "Reload");
        QCOMPARE(m_dialogs->dialogCount(), dialogs);
        QCOMPARE(int(m_requests.size()), sent.size());
        // The entered times are taken as UTC, whatever the local zone: 1 March 2024, 10:00 is
        // 1709287200 seconds, and 12:30 on the next day is 1709382600.
        const int32_t from = int32_t(QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC).toSecsSinceEpoch());
        const int32_t to = int32_t(QDateTime(QDate(2024, 3, 2), QTime(12, 30), Qt::UTC).toSecsSinceEpoch());
        for (int i = 0; i < sent.size(); ++i) {
            const HistoryRequest& one = m_requests[size_t(i)];
            QCOMPARE(one.request.from, from);
            QCOMPARE(one.request.to, to);
            QCOMPARE(one.request.count, 0);
            QCOMPARE(one.request.tag, 2);
            if (sent[i] < 0) {
                QCOMPARE(one.message, int(CORE_GET_HIST_DATA));
                QCOMPARE(one.wparam, reinterpret_cast<intptr_t>(&objects));
                // A request for the whole list names no series, so the name in its instrument
                // record is empty.
                QCOMPARE(one.request.instrument.name[0], (unsigned short)0);
            } else {
                QCOMPARE(one.message, int(CORE_UPDATE_HIST_DATA));
                QCOMPARE(one.wparam, reinterpret_cast<intptr_t>(m_seriesHandles[size_t(sent[i])]));
                // The entire record has to arrive unchanged, not just the name. The byte
                // comparison relies on instrument() having zeroed the unused parts.
                QCOMPARE(std::memcmp(&one.request.instrument, &m_series[size_t(sent[i])], sizeof(coreNameInstrument)), 0);
            }
        }
    }

    // The main window, the dialog's parent, goes while the dialog's own
    // nested loop runs (the program ends): the dialog goes with it, nothing
    // is requested, whatever the runner answers.
    void historyReloadWindowGoes_data()
    {
        QTest::addColumn<bool>("answerAccepted");
        QTest::newRow("the dialog's own answer") << false;
        QTest::newRow("answered as accepted") << true;
    }
    void historyReloadWindowGoes()
    {
        QFETCH(bool, answerAccepted);
        m_series.push_back(instrument("EURUSD", "BID", 'I', 15));
        m_seriesHandles.push_back(reinterpret_cast<void*>(intptr_t(0x1000)));
        answerSeries();
        // On the heap, because the test deletes it while the dialog runs. The panel is its child
        // and goes with it.
        auto* window = new QMainWindow();
        QPointer<QMainWindow> watchedWindow(window);
        auto* panel = new CHistPanel(window, "hist");
        QPointer<CHistPanel> watchedPanel(panel);
        QPointer<QDialog> opened;
        bool parentIsWindow = false;
        m_dialogs->queueDialogAction([&](QDialog& shown) {
            opened = &shown;
            parentIsWindow = shown.parentWidget() == window;
            // Deletes the parent from inside the dialog's own loop. That destroys the dialog too,
            // which ends exec(); the reference to it must not be used after that.
            QTimer::singleShot(0, &shown, [&window] {
                delete window;
                window = nullptr;
            });
            const int result = shown.exec();
            // Answering Accepted although the dialog is gone shows that the answer alone is not
            // enough for the panel. It has to notice the loss before it reads times or rows from
            // the dialog.
            return answerAccepted ? int(QDialog::Accepted) : result;
        });
        CORE_OBJECT_SYSTEM object{reinterpret_cast<void*>(intptr_t(0x77)), reinterpret_cast<void*>(intptr_t(0x78))};
        coreListObjectSystem objects{&object, 1};
        // The panel is destroyed during this very call. When the dialog returns, getHistData() can
        // no longer touch its own members.
        panel->getHistData(objects, "Reload");
        QCOMPARE(m_dialogs->dialogCount(), 1);
        QVERIFY(parentIsWindow);
        QVERIFY(!watchedWindow);
        QVERIFY(!watchedPanel);
        QVERIFY(!opened);
        QVERIFY(m_requests.empty());
    }

    // The dialog the panel opens is its own: gone after the answer, the
    // main window keeps no child of it.
    void historyReloadDialogGoesAfter()
    {
        m_series.push_back(instrument("EURUSD", "BID", 'I', 15));
        m_seriesHandles.push_back(reinterpret_cast<void*>(intptr_t(0x1000)));
        answerSeries();
        QMainWindow window;
        CHistPanel panel(&window, "hist");
        QPointer<QDialog> opened;
        m_dialogs->queueDialogAction([&](QDialog& shown) {
            opened = &shown;
            // Closes the dialog without running a loop, so the panel gets its answer straight
            // away.
            shown.done(QDialog::Rejected);
            return int(QDialog::Rejected);
        });
        CORE_OBJECT_SYSTEM object{reinterpret_cast<void*>(intptr_t(0x77)), reinterpret_cast<void*>(intptr_t(0x78))};
        coreListObjectSystem objects{&object, 1};
        panel.getHistData(objects, "Reload");
        QCOMPARE(m_dialogs->dialogCount(), 1);
        // Checked without letting events run: the dialog must be gone by the time getHistData()
        // returns, not at some later turn of the event loop.
        QVERIFY(!opened);
        QVERIFY(window.findChildren<QDialog*>().isEmpty());
    }

    void reloadDialogRows()
    {
        coreNameInstrument names[3] = {instrument("EURUSD", "BID", 'D', 1), instrument("GBPUSD", "ASK", 'I', 15),
                                       instrument("USDJPY", "BID", 'I', 60)};
        void* handles[3] = {names, names + 1, names + 2};
        CMyReloadHist dialog(QStringLiteral("Title"), nullptr, nullptr, false, Qt::WindowFlags());
        coreListNames list{3, names, handles};
        dialog.createListItems(&list);
        QTreeWidget* tree = dialog.listInstruments;
        QCOMPARE(tree->topLevelItemCount(), 3);
        const QStringList daily{tree->topLevelItem(0)->text(0), tree->topLevelItem(0)->text(1),
                                tree->topLevelItem(0)->text(2), tree->topLevelItem(0)->text(3)};
        // The last column is the period's count, and for the daily series with count 1 it stays
        // empty. The 15-minute row below shows its 15.
        QCOMPARE(daily, (QStringList{"EURUSD", "BID", "D", ""}));
        QCOMPARE(tree->topLevelItem(1)->text(2), QStringLiteral("I"));
        QCOMPARE(tree->topLevelItem(1)->text(3), QStringLiteral("15"));
        QVERIFY(!tree->isEnabled());

        // Ticked: the record stays as it was.
        coreNameInstrument out[2];
        void* outHandles[2] = {nullptr, nullptr};
        // Here capacity works both ways: going in it is the number of free slots, coming out the
        // number of series filled in.
        coreListNames chosen{2, out, outHandles};
        dialog.getSelectedListItems(&chosen);
        QCOMPARE(chosen.capacity, 2);
        QVERIFY(!outHandles[0]);

        dialog.checkAll->click();
        QCOMPARE(dialog.listFlag(), 1);
        QVERIFY(tree->isEnabled());
        dialog.getSelectedListItems(&chosen);
        // The list is in use now but no row is selected, so the count comes back as 0. With the
        // box ticked it stayed at 2, which is how a caller can tell the two cases apart.
        QCOMPARE(chosen.capacity, 0);

        // More chosen than the record holds: only the first count.
        for (int i = 0; i < 3; ++i)
            tree->topLevelItem(i)->setSelected(true);
        // Has to be set again, as the call before left 0 in it and nothing would fit. With three
        // rows selected and two slots, two different handles come back.
        chosen.capacity = 2;
        dialog.getSelectedListItems(&chosen);
        QCOMPARE(chosen.capacity, 2);
        QVERIFY(outHandles[0] && outHandles[1]);
        QVERIFY(outHandles[0] != outHandles[1]);

        // Nothing from a null or empty record.
        dialog.createListItems(nullptr);
        coreListNames empty{0, nullptr, nullptr};
        dialog.createListItems(&empty);
        // Neither call adds rows, and neither clears those already there.
        QCOMPARE(tree->topLevelItemCount(), 3);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        keepGrab(&dialog, "legacy-history-reload");
    }

    void reloadDialogTitleShowsNow()
    {
        const QDateTime before = QDateTime::currentDateTimeUtc();
        CMyReloadHist dialog(QStringLiteral("Reload"), nullptr, nullptr, false, Qt::WindowFlags());
        const QDateTime after = QDateTime::currentDateTimeUtc();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Reload"));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        const QDateTime shown(dialog.dateStart->date(), dialog.timeStart->time(), Qt::UTC);
        // The dialog shows whole seconds: opened at 10:00:00.900 it shows 10:00:00, which lies
        // before the first clock reading. Hence the one second allowed on that side.
        QVERIFY(shown >= before.addSecs(-1) && shown <= after);
        QCOMPARE(QDateTime(dialog.dateEnd->date(), dialog.timeEnd->time(), Qt::UTC), shown);
        // The flag is the opposite of the box: 0 while it is ticked for all series, 1 once a
        // choice from the list counts.
        QCOMPARE(dialog.listFlag(), 0);
        QVERIFY(dialog.checkAll->isChecked());
        // Start and end come in as seconds since 1970. 86400 is exactly one day, so the start is 2
        // January; 90061 is a day plus 3600 + 60 + 1, so the end time is 01:01:01.
        CMyReloadHist timed(86400, 90061, nullptr, nullptr, false, Qt::WindowFlags());
        QCOMPARE(timed.dateStart->date(), QDate(1970, 1, 2));
        QCOMPARE(timed.timeEnd->time(), QTime(1, 1, 1));
    }

    // The times are UTC both ways, whatever zone the process runs in.
    void reloadTimesAreUtc_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("UTC") << QByteArray("UTC");
        QTest::newRow("east") << QByteArray("Asia/Tokyo");
        QTest::newRow("west") << QByteArray("America/New_York");
    }

    void reloadTimesAreUtc()
    {
        QFETCH(QByteArray, zone);
        const QByteArray saved = qgetenv("TZ");
        qputenv("TZ", zone);
        // The C library reads TZ again on this call; changing the variable alone may not be
        // enough.
        tzset();
        const long seconds = CMyReloadHist::setDateTime(QTime(1, 2, 3), QDate(2024, 7, 1));
        QTime time;
        QDate date;
        CMyReloadHist::getDateTime(seconds, time, date);
        // The zone is put back before anything is compared. A failing QCOMPARE leaves the function
        // at once, and the remaining tests would then run in the wrong zone.
        qputenv("TZ", saved);
        tzset();
        QCOMPARE(qint64(seconds), QDateTime(QDate(2024, 7, 1), QTime(1, 2, 3), Qt::UTC).toSecsSinceEpoch());
        QCOMPARE(date, QDate(2024, 7, 1));
        QCOMPARE(time, QTime(1, 2, 3));
    }

    // ---- drawing-tool panel

    void drawingToolPanelSelection()
    {
        answerTools({{QByteArray(), {{"Horizontal Line", "Horizontal line", -1, 0}}}});
        QMainWindow window;
        CLsPanel panel(&window, true, "ls");
        const QList<QAction*> actions = panel.actions();
        // The arrow, a separator and the one tool. The separator is an action but no button, so
        // buttons() counts two.
        QCOMPARE(actions.size(), 3);
        QVERIFY(actions.at(1)->isSeparator());
        QCOMPARE(panel.buttons().size(), 2);
        CLsItem* arrow = panel.getArrowCursor();
        CLsItem* line = panel.buttons().at(1);
        QVERIFY(arrow->isChecked());
        QCOMPARE(arrow->name(), QByteArray("Cursor"));
        QCOMPARE(line->toolTip(), QStringLiteral("Horizontal line"));
        // The tool was scripted with a real picture, so the panel uses that and not its fallback.
        QCOMPARE(line->pictureSource(), QStringLiteral("PNG"));
        QCOMPARE(line->width(), 24);

        line->click();
        QVERIFY(line->isChecked());
        QVERIFY(!arrow->isChecked());
        mwiStateLsButton state;
        std::memset(&state, 0, sizeof(state));
        panel.getStatePushButton(&state);
        QCOMPARE(state.state, 1);
        // The selected tool is reported along with the handle of the interface that offered it, so
        // the receiver knows whom to ask for it.
        QCOMPARE(state.lsInterface, m_toolsHandle);
        QCOMPARE(stateName(state), QByteArray("Horizontal Line"));

        // A second click releases the tool, and the selection falls back to the arrow: some button
        // is always pressed.
        line->click();
        QVERIFY(!line->isChecked());
        QVERIFY(arrow->isChecked());
        QCOMPARE(panel.selected(), arrow);
        // Filled with a pattern, so that the 0 and the null interface checked below are proved to
        // have been written and not left over.
        std::memset(&state, 0x5a, sizeof(state));
        panel.getStatePushButton(&state);
        QCOMPARE(state.state, 0);
        QVERIFY(!state.lsInterface);
        QCOMPARE(stateName(state), QByteArray("Cursor"));

        // The arrow cannot be clicked off.
        arrow->click();
        QVERIFY(arrow->isChecked());

        // Saved without a group button: no key written.
        auto parent = node();
        panel.Serialize(parent.get(), 0);
        auto saved = listNodeNamed("LsPanel");
        // The -1 is the default passed in, so getting it back means the key is missing. A stored 0
        // would mean a group button that is not pressed.
        QCOMPARE(saved->readInteger("Toggled", -1), -1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        keepGrab(&panel, "legacy-drawing-tools");
    }

    void drawingToolPanelGroups()
    {
        // Fibo is a group, and its name is the key under which the sub-panel's tools are found.
        // The picture sizes 0 and 5000 both come with bytes that are no picture.
        answerTools({{QByteArray(), {{"Fibo", "Fibonacci", 0, 1}, {"Line", "Line", 5000, 0}}},
                     {QByteArray("Fibo"), {{"Fibo Fan", "Fan", 0, 0}}}});
        QMainWindow window;
        CLsPanel panel(&window, true, "ls");
        window.addToolBar(&panel);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(panel.buttons().size(), 3);
        CLsItem* group = panel.buttons().at(1);
        CLsItem* line = panel.buttons().at(2);
        QCOMPARE(panel.groupButton(), group);
        QCOMPARE(group->pictureSource(), QStringLiteral(":/zuv.png"));
        QCOMPARE(line->pictureSource(), QStringLiteral(":/zuv.png"));
        CLsSubPanel* sub = group->subPanel();
        QVERIFY(sub);
        QCOMPARE(panel.subPanels().getData("Fibo"), sub);
        QCOMPARE(sub->windowTitle(), QStringLiteral("Fibo"));
        QCOMPARE(window.toolBarArea(sub), Qt::TopToolBarArea);
        QVERIFY(!sub->isVisible());
        // The sub-panel holds just the tool of its group. The arrow exists once, on the top panel.
        QCOMPARE(sub->buttons().size(), 1);

        group->click();
        QVERIFY(sub->isVisible());
        // A group button is no tool: the record stays untouched.
        mwiStateLsButton state;
        std::memset(&state, 0x11, sizeof(state));
        panel.getStateActivePanelPushButton(&state);
        // Every byte was set to 0x11, so an untouched 32-bit state reads 0x11111111.
        QCOMPARE(state.state, 0x11111111);

        // A tool of the group becomes the selection of the top panel.
        CLsItem* fan = sub->buttons().at(0);
        fan->click();
        QCOMPARE(panel.focusPanel(), static_cast<CLsPanel*>(sub));
        std::memset(&state, 0, sizeof(state));
        // Asked of the top panel, although the tool sits on the sub-panel. The top panel follows
        // the panel in focus to find what is selected.
        panel.getStatePushButton(&state);
        QCOMPARE(stateName(state), QByteArray("Fibo Fan"));

        // Saving writes the group button's state.
        auto parent = node();
        panel.Serialize(parent.get(), 0);
        // The second argument of Serialize() chooses the direction: 0 saves, 1 loads. The group
        // button is still pressed here, so 1 is stored.
        QCOMPARE(listNodeNamed("LsPanel")->readInteger("Toggled", -1), 1);

        group->click();
        QVERIFY(!sub->isVisible());
        parent = node();
        panel.Serialize(parent.get(), 0);
        QCOMPARE(listNodeNamed("LsPanel")->readInteger("Toggled", -1), 0);

        // Loading a pressed group flips the button without opening its panel.
        {
            // Changes the stored value behind the panel's back, so the load below meets a 1 while
            // the button is released. The block ends this writer before the panel reads.
            auto pressed = listNodeNamed("LsPanel");
            pressed->writeInteger("Toggled", 1);
            pressed->writeParameters();
        }
        parent = node();
        panel.Serialize(parent.get(), 1);
        QVERIFY(group->isChecked());
        QVERIFY(!sub->isVisible());
    }

    // The panels' and lists' compiled-in pictures load at the size their
    // places are laid out for, and the panels show them.
    void legacyPictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        for (const char* name : {"sCursor", "histSelect", "histComp", "defferedAlert", "hitAlert", "waitAlert"})
            QTest::newRow(name) << QStringLiteral(":/%1.png").arg(QLatin1String(name)) << QSize(16, 16);
        for (const char* name : {"helpplus", "helpminus"})
            QTest::newRow(name) << QStringLiteral(":/%1.png").arg(QLatin1String(name)) << QSize(11, 11);
    }

    void legacyPictures()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        // Paths beginning with ":/" are found once the resources they belong to are registered, so
        // this comes before the picture is loaded. An unknown path would give a null picture, not
        // an error.
        fxInitMainWindowResources();
        const QPixmap picture(name);
        QVERIFY2(!picture.isNull(), qPrintable(name));
        QCOMPARE(picture.size(), size);
    }

    void panelsShowTheirPictures()
    {
        // The interface exists but knows no tools, so the panel can be built with its arrow alone.
        answerTools({});
        QMainWindow window;
        CHistPanel history(&window, "hist");
        QVERIFY(!history.componentButton()->icon().pixmap(16).isNull());
        QVERIFY(!history.sheetButton()->icon().pixmap(16).isNull());
        CLsPanel tools(&window, true, "ls");
        QVERIFY(!tools.getArrowCursor()->icon().pixmap(16).isNull());
    }

    void widthOfTexts()
    {
        QWidget window;
        m_host.window = &window;
        // A null text counts as an empty one and has width 0.
        QCOMPARE(CShowStatusLoad::getWidthStr(nullptr), 0);
        QCOMPARE(CShowStatusLoad::getWidthStr(""), 0);
        const int one = CShowStatusLoad::getWidthStr("W");
        QVERIFY(one > 0);
        // The width is the sum of the letters' widths, with no fixed margin added: a margin would
        // make this less than twice the single width.
        QCOMPARE(CShowStatusLoad::getWidthStr("WW"), 2 * one);
    }

private:
    // Saves a picture of the widget beside the test program, replacing one of the same name. A
    // failed check in here marks the test as failed but returns only from this helper, so the
    // calling test runs on.
    static void keepGrab(QWidget* widget, const char* name)
    {
        const QImage image = widget->grab().toImage();
        QVERIFY(!image.isNull());
        image.save(QCoreApplication::applicationDirPath() + "/" + QLatin1String(name) + ".png");
    }
};

// Supplies main() with the application object that widgets need before the first one is built. The
// class is declared in this source file, so its generated meta-object code has to be included
// after it.
QTEST_MAIN(TestLegacyPanels)
#include "tst_legacypanels.moc"
