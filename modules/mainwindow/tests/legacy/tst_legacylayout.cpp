// The sheet layout as classes: what a split frame sends to the module of the
// component it hosts, its layout, title menu and workspace node; the split
// tree's shape, searches and workspace node.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modules/mainwindow/legacy/layout/componentmirror.h"
#include "modules/mainwindow/legacy/layout/framestrips.h"
#include "modules/mainwindow/legacy/layout/graphpanel.h"
#include "modules/mainwindow/legacy/layout/infopages.h"
#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/legacy/layout/legacyseams.h"
#include "modules/mainwindow/legacy/layout/locatordock.h"
#include "modules/mainwindow/legacy/layout/newsplitter.h"
#include "modules/mainwindow/legacy/layout/newtabwidget.h"
#include "modules/mainwindow/legacy/layout/splitframe.h"
#include "modules/mainwindow/legacy/layout/tradetabledock.h"
#include "modules/mainwindow/legacyhostmain.h"
#include "modules/mainwindow/maintexts.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/tests/legacy/layoutclasses.h"

#include "modkit/gui/toolbutton.h"
#include "modkit/module/log.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QTextEdit>
#include <QToolButton>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QDropEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <array>
#include <cstring>
#include <map>
#include <memory>

// Checks the sheet layout's widget classes against a fake core, without a running main window.
// init() routes the workspace messages to a real core's document, answers registry queries from a
// map and lets three fake components answer the window component messages; cleanup() undoes this
// in turn. A test then builds a frame, splitter, sheet widget or dock, drives it through its own
// methods or through events sent to it, and compares both the widget state and the messages the
// fake core recorded. Workspace tests save with Serialize(..., 0), take a new node over the same
// document and load with Serialize(..., 1).
FX_DECLARE_MODULE(CMainWindowModule)
void fxInitMainWindowResources();

namespace {
// An in-test module that owns window components: its interface handle is the
// address of this object, and it records every message sent to that handle.
struct FakeComponents
{
    // False makes the 5003 answer return without filling the record's component field. The frame
    // then sees a null component, which is how a module that refuses to make its window is played.
    bool create = true;
    // The 5020 answer writes into the caller's word just when this differs from 1. So 1 plays a
    // component that leaves the word as the frame set it, and 0 plays one that overwrites it.
    int32_t state = 1; // what 5020 leaves
    // Copied as UTF-16 units without a terminating zero, both by the 5022 answer and by the one
    // answerCaptions() installs. An empty name copies nothing, which is how captionLookup() drives
    // the caption search on to the component's key.
    QString name = QStringLiteral("Chart");
    QByteArray png; // what 5022 copies into the caller's buffer
    int32_t reportedSize = -1; // a size 5022 reports without copying (-1: the real one)
    // Widgets are added in the order the frames asked for them and are not taken out again when
    // 5004 deletes them. An entry may be used only while the frame that hosts it still does.
    std::vector<QWidget*> made;
    QTabWidget* tabs = nullptr; // made as the component when set
    // Makes the 5003 answer build a QTabWidget in place of a plain QWidget and keep it in tabs. It
    // has to be set before a frame hosts the component.
    bool makeTabs = false;
    // This is handed out before the parent window is looked at, so no widget is made and several
    // frames can share one object. The object belongs to the test, which must then replace the
    // 5004 answer, since the standard one deletes what it is given.
    void* fixedObject = nullptr; // every frame gets this object when set

    // The three fakes are members of the test object and init() assigns new values into them in
    // place, so a handle keeps its value through the whole run and differs from the other two.
    void* handle() { return this; }
};

// The English texts of the main window, as the core's translator gives them.
class EnglishTexts : public QTranslator
{
public:
    // Walks the module's text table for the key. A null key skips the loop, and a key that is not
    // in the table gives a null string, which tells Qt to go on to the next translator and in the
    // end to show the key itself.
    QString translate(const char*, const char* key, const char*, int) const override
    {
        for (int i = 0; key && i < mainWindowTextCount(); ++i)
            if (std::strcmp(key, mainWindowTextKey(i)) == 0)
                return QString::fromUtf8(mainWindowText(i));
        return QString();
    }
    // A QTranslator without a loaded file counts as empty, and installTranslator() reports failure
    // for an empty one. The texts here come from the override above, so the class has to say that
    // it has some.
    bool isEmpty() const override { return false; }
};

// What one 5007 handed a component: the target and a copy of each record.
struct Handed
{
    // The module handle the message was sent to, by which a test tells which component got which
    // list.
    void* target = nullptr;
    // Holds the list's own count, or -1 when the message came with a null list, so that a missing
    // list can be told from an empty one.
    int count = 0;
    // Copies by value, at most four of them, so they can still be read after the sender has
    // dropped its list.
    std::vector<INDICATOR_DESCRIPTION> items;
};

// Answers what the layout classes ask of their main window from plain members that a test sets.
// The handles and the parent window start null, so a default component, a chart or a dealing page
// exists for a test only after it has set the handle. init() assigns a new Host before each test,
// which clears what the last one left.
class Host : public CLegacyHost
{
public:
    bool hasMainWindow() const override { return main; }
    // Keeps the status texts in the order they came. Tests read the list to see that an action
    // reported itself, as with "Add tab", or that a broken-off one stayed silent.
    void changeShowStatus(const char* text) override { notices << QString::fromLatin1(text); }
    void* defaultComponentHandle() const override { return defaultHandle; }
    void* chartComponentHandle() const override { return chart; }
    void* quoteProviderHandle() const override { return provider; }
    void* dealingComponentHandle() const override { return dealingHandle; }
    void* tradeTableComponentHandle() const override { return tradeTable; }
    // Has to be set before a CInfoPages is built if the test wants the dock to come with its
    // dealing page. With null the dock starts without any page, which infoPagesRemove() relies on
    // when it expects a count of 0 at the end.
    void* dealingHandle = nullptr;
    void* tradeTable = nullptr;
    // The widget that question boxes get as their parent. It stays null in most tests;
    // questionParentGoes() sets it to a window that is deleted while the box is open and puts it
    // back to null afterwards.
    QWidget* messageParent() const override { return parentWindow; }
    QWidget* parentWindow = nullptr;
    bool main = true;
    void* defaultHandle = nullptr;
    void* chart = nullptr;
    void* provider = nullptr;
    QStringList notices;
};
} // namespace

// Qt Test runs the private slots in order, with init() and cleanup() around each data row. The
// XercesScope member stands first, so it is built before the real core and destroyed after it. The
// helpers above the slots share m_document, the registry map and the three fakes, so a test
// changes these members to set its scene and then calls the class under test.
class TestLegacyLayout : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;
    // Gives the real core a root and a home directory of its own. It is made first in init() and
    // goes last in cleanup(), so the paths are there as long as the core that uses them.
    std::unique_ptr<fxtest::TestEnvironment> m_env;
    // The real core behind the workspace nodes. Any open document lives in it, so m_document has
    // to be closed before this is reset.
    std::unique_ptr<CCore> m_xml;
    // The open document, or null when there is none. freshNode() opens one on first use,
    // documentFromText() puts another in its place, and takeDocumentText() and cleanup() close it
    // and set this back to null.
    void* m_document = nullptr;
    // Interfaces the fake registry knows, by handle: type, owner, name.
    std::map<void*, std::array<QByteArray, 3>> m_registry;
    // Takes each message the layout classes send, records it and runs the answer registered for
    // its number. Registering an answer again replaces the earlier one, so a test can change what
    // init() set up. Tests call Clear() just before the step they measure, so that building the
    // scene does not count.
    std::unique_ptr<fxtest::CFakeCore> m_core;
    // Answers boxes and dialogs from a queue without showing them and keeps the texts for the
    // test. Tests that need a real nested event loop set the provider to null and work the true
    // QMessageBox from a timer.
    std::unique_ptr<fxtest::CScriptedDialogs> m_dialogs;
    Host m_host;
    EnglishTexts m_texts;
    FakeComponents m_chart;
    FakeComponents m_table;
    FakeComponents m_editor;

    // A fresh node "Sheet" in an empty core-held document.
    std::unique_ptr<CXMLWorkData> freshNode()
    {
        // The document is opened on the first call and shared by the later ones, so a second call
        // gives a new node object over what is already stored. That is why tests call this again
        // after a save: they then read from the document and not through the object that was
        // written with.
        if (!m_document) {
            coreXmlText text{0, nullptr, nullptr};
            // The message takes the address of the text record. Length 0 with null bytes asks for
            // an empty document, and the answer comes back in the record's document field.
            m_core->Send(m_core->Handle(), CORE_XML_FROM_BYTES, reinterpret_cast<intptr_t>(&text), 0);
            m_document = text.document;
        }
        return std::make_unique<CXMLWorkData>(m_core->Handle(), m_document, "Sheet", &fxtest::CFakeCore::Send);
    }

    // The frame's node as it is read back from the document.
    std::unique_ptr<CXMLWorkData> frameNode()
    {
        // The child node is handed to the caller, who owns it. It is null when no frame has been
        // saved into the sheet, so callers check it before they read.
        auto sheet = std::make_unique<CXMLWorkData>(m_core->Handle(), m_document, "Sheet", &fxtest::CFakeCore::Send);
        return std::unique_ptr<CXMLWorkData>(sheet->getFirstNode("NodeObject"));
    }

    std::vector<int> sentTo(void* target) const
    {
        // Keeps the order in which the messages went out and drops those sent to other handles, so
        // that the result can be given to inOrder().
        std::vector<int> numbers;
        for (const auto& sent : m_core->Sent())
            if (sent.target == target)
                numbers.push_back(sent.message);
        return numbers;
    }

    // Tells whether the wanted numbers occur in this order, with anything allowed between them.
    // For 5003, 5005, 5005, 5020, 5009 against 5003, 5005, 5020, 5009 the position goes 1, 2, 2,
    // 3, 4 and the answer is true. An empty wanted list is true as well.
    static bool inOrder(const std::vector<int>& sent, const std::vector<int>& wanted)
    {
        size_t at = 0;
        for (int number : sent)
            if (at < wanted.size() && number == wanted[at])
                ++at;
        return at == wanted.size();
    }

    // Finds the fake behind a message's target. Targets may also be the core's own handle or an
    // object that a test put into the registry, and these give null, so each answer checks the
    // result before it uses it.
    FakeComponents* byHandle(void* target)
    {
        if (target == m_chart.handle())
            return &m_chart;
        if (target == m_table.handle())
            return &m_table;
        if (target == m_editor.handle())
            return &m_editor;
        return nullptr;
    }


    void recordHandedLists(std::vector<Handed>& handed)
    {
        // The vector is captured by reference and filled for as long as this answer is registered,
        // so it has to outlive the hosting and loading that the test does after this call.
        m_core->Answer(FX_WINDOWCOMPONENT_ADD_QNPA, [&handed](void* target, FX_WPARAM, FX_LPARAM l) {
            const auto* list = reinterpret_cast<const INDICATOR_DESCRIPTION_LIST*>(l);
            Handed one;
            one.target = target;
            one.count = list ? list->count : -1;
            // The loop stops at the list's count or after four items, whichever comes first, and
            // does nothing for a null list or null items. The count recorded above still tells the
            // full number.
            for (int i = 0; list && list->items && i < list->count && i < 4; ++i)
                one.items.push_back(list->items[i]);
            handed.push_back(one);
            return 0;
        });
    }

    // Components name their sheets with their own captions (5023).
    void answerCaptions()
    {
        // Returns 1 for a target that is none of the three fakes and 0 once the caption is
        // written. init() registers no answer for this number, so a test that expects sheet names
        // made from captions has to call this first.
        m_core->Answer(FX_WINDOWCOMPONENT_GET_UNAME_DATA, [this](void* target, FX_WPARAM, FX_LPARAM l) {
            FakeComponents* c = byHandle(target);
            if (!c)
                return 1;
            // At most 500 units are copied at two bytes each, so "Chart" takes ten bytes. No
            // terminating zero is written here.
            std::memcpy(reinterpret_cast<void*>(l), c->name.utf16(), size_t(qMin(c->name.size(), 500)) * 2);
            return 0;
        });
    }

    // The registry answers the count of its window components too.
    void answerComponentCount()
    {
        // Counts by type alone and ignores owner and name. The count is taken when the message
        // arrives, so entries put into the registry after this call are seen too.
        m_core->Answer(CORE_GET_COUNT_INTERFACE, [this](void*, FX_WPARAM w, FX_LPARAM l) {
            const auto* query = reinterpret_cast<const coreNameInterface*>(w);
            int32_t found = 0;
            for (const auto& entry : m_registry)
                if (entry.second[0] == query->type)
                    ++found;
            *reinterpret_cast<int32_t*>(l) = found;
            return 0;
        });
    }

    // A mouse event with the screen point given, sent straight to the widget.
    static void mouse(QWidget* widget, QEvent::Type type, const QPoint& global)
    {
        // The event needs the position in the widget as well as on the screen. The point may lie
        // outside the widget, and a test may still send it there, as a widget that holds the mouse
        // during a drag would get it.
        const QPoint local = widget->mapFromGlobal(global);
        // Qt reports the buttons still held after the event, so a release carries an empty set
        // while its own button is the left one. The other types carry the left button as held,
        // which drag handling can look at.
        QMouseEvent event(type, local, local, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        // sendEvent() delivers at once and past the window system, so the widget's handler has
        // finished when mouse() returns and the test may check its effect on the next line.
        QApplication::sendEvent(widget, &event);
    }

    static QPoint centreOf(const QWidget* widget)
    {
        // Gives a screen point, the form in which mouse() and the mirror's item search take
        // positions.
        return widget->mapToGlobal(widget->rect().center());
    }

    // The document's whole text; the document is closed.
    QByteArray takeDocumentText()
    {
        // The text is fetched in two steps, since the buffer has to exist before the text can be
        // put into it: the first message fills in the length, the second copies that many bytes
        // and closes the document.
        coreXmlText text{0, nullptr, m_document};
        m_core->Send(m_core->Handle(), CORE_GET_TEXT_SIZE, reinterpret_cast<intptr_t>(&text), 0);
        QByteArray bytes(text.length, 0);
        text.bytes = reinterpret_cast<unsigned char*>(bytes.data());
        m_core->Send(m_core->Handle(), CORE_TAKE_XML_TEXT, reinterpret_cast<intptr_t>(&text), 0);
        // The pointer is no longer valid once the text has been taken. With null here the next
        // freshNode() opens an empty document, and cleanup() does not close this one again.
        m_document = nullptr;
        return bytes;
    }

    // A document made from text becomes the one freshNode() reads.
    void documentFromText(const QByteArray& bytes)
    {
        // The old document is closed first, as m_document can hold just one and the other would
        // stay open in the real core. Its text is not wanted here.
        if (m_document)
            takeDocumentText();
        // The record's byte pointer is not const, hence the cast. The message is handled before
        // Send() returns, so the caller's bytes need to live no longer than this call.
        coreXmlText text{int32_t(bytes.size()), reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.constData())),
                         nullptr};
        m_core->Send(m_core->Handle(), CORE_XML_FROM_BYTES, reinterpret_cast<intptr_t>(&text), 0);
        m_document = text.document;
    }

    // Two sheets, the first of three frames, the second of one, and two
    // floating frames, every size fixed.
    void buildKnownSheets(CNewTabWidget* sheets)
    {
        // Sheet 1 starts with the chart. The table goes to the right of the whole sheet by kind 1
        // and side 1, then the editor goes below the table by kind 0 and side 1, which gives three
        // frames in two nested splits.
        sheets->root(0)->getFirstFrame()->showSimpleGUIModule(m_chart.handle());
        sheets->SplitMainWindow(nullptr, 1, 1, m_table.handle());
        sheets->SplitInnerWindow(sheets->root(0)->findComponentForInterface(m_table.handle()), 0, 1,
                                 m_editor.handle());
        // The second sheet and the two floating frames bring the hosted components to 3 + 1 + 2 =
        // 6. Tests that save or load this scene count six requests, so a change here has to be
        // carried over to them and to the golden file.
        sheets->OnAddTab(false);
        sheets->root(1)->getFirstFrame()->showSimpleGUIModule(m_table.handle());
        for (void* handle : {m_chart.handle(), m_table.handle()}) {
            auto* floating = new CSplitFrame(nullptr, sheets, nullptr, "topLeft");
            floating->showSimpleGUIModule(handle);
            floating->resize(240, 160);
            sheets->addInWidgetList(floating);
            // The place is set after the frame has joined the list, so it is the place of the
            // floating window that a save writes down.
            floating->move(30, 40);
        }
        // Adding a sheet may make it the current one, so the first is chosen again. The saved text
        // holds the current sheet's index and has to be the same in each run.
        sheets->setCurrentIndex(0);
    }

    static QString instrumentOf(const INDICATOR_DESCRIPTION& description)
    {
        // Reads at most 255 units, so a name that fills its field without a terminating zero still
        // ends there.
        return legacy::boundedUtf16(description.name, 255);
    }

    // A saved sheet widget of `saved` sheets, the first frame of each hosting
    // the table, then rewritten as the row asks; with none saved the node is
    // written by hand with empty sheet nodes.
    std::unique_ptr<CXMLWorkData> sheetsNode(int saved, int version, int pages, const QList<int>& cleared,
                                             bool writeCurrent)
    {
        // The node takes part in two steps: a real sheet widget writes a valid workspace first,
        // then the keys under test are changed over it. That way the rest of the node has the form
        // that the save gives it.
        auto node = freshNode();
        if (saved > 0) {
            CNewTabWidget source(nullptr, nullptr);
            source.resize(600, 400);
            // Starts at 1 because a new sheet widget already has one sheet, so 3 saved sheets need
            // two additions.
            for (int i = 1; i < saved; ++i)
                source.OnAddTab(false);
            for (int i = 0; i < saved; ++i)
                source.root(i)->getFirstFrame()->showSimpleGUIModule(m_table.handle());
            source.Serialize(node.get(), "Sheets", 0);
        }
        // A new node over the saved document, whose version and page count are now overwritten.
        // The pair can disagree with the sheets that are really stored, as with 2 stored sheets
        // and a page count of 0.
        node = freshNode();
        node->writeInteger("VersionPage", version);
        node->writeInteger("PageCountQuarne", pages);
        // With sheets saved, the current index is already in the node. For a node written by hand
        // it is added here, unless the row wants to see what a load does without it.
        if (writeCurrent && saved == 0)
            node->writeInteger("CurrentPageQuarne", 0);
        node->writeParameters();
        // Sheet nodes are numbered from 1, so a cleared value of 2 empties "PageNumberQuarne2",
        // the sheet that the widget shows at index 1.
        for (int page : cleared) {
            const QByteArray key = "PageNumberQuarne" + QByteArray::number(page);
            std::unique_ptr<CXMLWorkData> child(node->createNode(key.constData(), 0));
            if (child)
                child->clearNode();
        }
        // The caller gets a node made after the changes above, so the load under test starts from
        // what the document now holds.
        return freshNode();
    }

    // A sheet widget hosting the chart in its focused frame beside the
    // components page, in one window so that screen points do not overlap.
    struct MirrorScene
    {
        // Owns the sheet widget and the components page as its children, so dropping the scene
        // removes both. A test may delete the sheet widget earlier, and then the sheets pointer
        // must not be used any more.
        QWidget window;
        CNewTabWidget* sheets = nullptr;
        fxComponent* page = nullptr;
    };
    std::unique_ptr<MirrorScene> mirrorScene(bool registered = true)
    {
        // With registered false the registry stays empty and the page is built without any item.
        // The entries have to be there before the page is made, and the count answer too, as the
        // page lists what the registry reports.
        if (registered) {
            m_registry[m_chart.handle()] = {"Windowcomponent", "TOLMAR", "Graphics Quarne"};
            m_registry[m_table.handle()] = {"Windowcomponent", "TOLMAR", "Table"};
        }
        answerComponentCount();
        auto scene = std::make_unique<MirrorScene>();
        scene->window.resize(840, 430);
        scene->sheets = new CNewTabWidget(nullptr, &scene->window);
        // The sheets take x from 0 to 599 and the page starts at 620, so a screen point over one
        // is not over the other and a drop can be aimed at either.
        scene->sheets->setGeometry(0, 0, 600, 425);
        scene->page = new fxComponent(scene->sheets, &scene->window);
        scene->page->setGeometry(620, 0, 210, 400);
        scene->window.show();
        // The first frame of a new sheet widget carries the focus mark, so the chart ends up in
        // the focused frame, the one that positions relative to a component refer to.
        scene->sheets->root(0)->getFirstFrame()->showSimpleGUIModule(m_chart.handle());
        return scene;
    }

    ItemMirror* itemOf(fxComponent* page, void* handle)
    {
        // Finds the item by its component's handle, since the order of the items follows the
        // registry and not the order in which the test named them. Null when the page has no such
        // item.
        for (ItemMirror* item : page->mirror()->items())
            if (item->handle() == handle)
                return item;
        return nullptr;
    }

    // A split tree of `leaves` empty frames in the workspace's own form,
    // halved at every node.
    static QString treeText(const char* element, int leaves)
    {
        // The element name is a parameter because the root of a tree is called "RootWindow" and
        // the nodes under it "FirstNode" and "SecondNode". Anything below 2 leaves ends the
        // recursion with one leaf.
        const QString name = QString::fromLatin1(element);
        if (leaves <= 1)
            return QStringLiteral("<%1 IsNode=\"0\" FirstChild=\"0\" SecondChild=\"0\" WidgetsSizes=\"100\"></%1>")
                .arg(name);
        // An odd count gives the larger half to the second child: 25 leaves split into 12 and 13.
        // Halving keeps the tree low, so 100 leaves stand at most 7 levels below the root and a
        // test of the frame bound does not run into the bound on depth.
        const int first = leaves / 2;
        return QStringLiteral("<%1 IsNode=\"1\" FirstChild=\"1\" SecondChild=\"1\" Orientation=\"%2\" "
                              "WidgetsCount=\"2\" WidgetsSizes=\"100,100\">%3%4</%1>")
            .arg(name)
            .arg(leaves % 2)
            .arg(treeText("FirstNode", first), treeText("SecondNode", leaves - first));
    }

    // A workspace's sheet node: one tree of the given frames per sheet, then
    // the given floating frames.
    static QByteArray sheetsText(const QList<int>& frames, int floating)
    {
        // Version 1 and the true number of sheets make the load take the stored sheets. A version
        // of 0 or a count below 1 would bring the default chart sheets instead, as loadSheets()
        // shows.
        QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Sheet VersionPage=\"1\" "
                                      "PageCountQuarne=\"%1\" CurrentPageQuarne=\"0\">")
                           .arg(frames.size());
        for (int i = 0; i < frames.size(); ++i)
            text += QStringLiteral("<PageNumberQuarne%1 PageNumberQuarne%1=\"S\">%2</PageNumberQuarne%1>")
                        .arg(i + 1)
                        .arg(treeText("RootWindow", frames[i]));
        // The list node is written even for no floating frames, with a count of 0, so the load
        // finds the same structure in each row.
        text += QStringLiteral("<WidgetList CountWidgetList=\"%1\">").arg(floating);
        for (int k = 1; k <= floating; ++k)
            text += QStringLiteral("<WidgetItem%1 ExWindow=\"1\"></WidgetItem%1>").arg(k);
        text += QStringLiteral("</WidgetList></Sheet>");
        return utf16(text);
    }

    // The core holds its documents' text in UTF-16.
    static QByteArray utf16(const QString& text)
    {
        // Each unit gives two bytes in the byte order of this machine, with neither a byte order
        // mark nor a terminating zero: a text of 10 characters becomes 20 bytes.
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }

    // A damaged workspace of the fixtures, in the form the core reads.
    static QByteArray damagedText(const QString& name)
    {
        // A fixture that cannot be opened gives an empty array. damagedWorkspaceLoads() checks for
        // that before it loads, so a missing file is reported as such and not as a wrong sheet
        // count.
        QFile file(QFINDTESTDATA("damaged/" + name));
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return utf16(QString::fromUtf8(file.readAll()));
    }

    // The lines this module logs while captureLog() is in force.
    static QStringList& logged()
    {
        // A static list, because the log function is a plain function pointer and carries no
        // reference to the test object. It outlives a test, so captureLog() empties it.
        static QStringList lines;
        return lines;
    }
    static int recordLog(const coreLogRecord* record)
    {
        // A record without text is passed over, so the list holds the lines that were really
        // written. The text is read up to its terminating zero.
        if (record && record->text)
            logged() << QString::fromUtf16(reinterpret_cast<const char16_t*>(record->text));
        return 0;
    }
    void captureLog()
    {
        logged().clear();
        // The log function is asked for by message, and the answer puts the address of recordLog()
        // into the caller's variable. It has to be registered before the log helper is made below,
        // which talks to this same fake core.
        m_core->Answer(CORE_GET_LOG_FUNCTION, [](void*, FX_WPARAM w, FX_LPARAM) {
            *reinterpret_cast<FX_LOG_FUNCTION*>(w) = &recordLog;
            return 0;
        });
        // Makes the module's log helper anew over the fake core, so that it uses the function
        // answered above. Tests that expect lines, or expect none, call captureLog() before the
        // load they look at.
        LogHelper::Create(QStringLiteral("MainWindow"), &fxtest::CFakeCore::Send, m_core->Handle());
    }

    // A split tree of internal nodes only, `levels` levels below the element,
    // the last of them with no child at all: no frame anywhere.
    static QString emptyNodesText(const char* element, int levels)
    {
        // Every element has two children down to the last level, so below the root there are 2 + 4
        // + ... nodes: 254 for 7 levels and 510 for 8. The rows of splitNodesBounded() are built
        // on these two numbers.
        const QString name = QString::fromLatin1(element);
        if (levels <= 0)
            return QStringLiteral("<%1 IsNode=\"1\" FirstChild=\"0\" SecondChild=\"0\"></%1>").arg(name);
        return QStringLiteral("<%1 IsNode=\"1\" FirstChild=\"1\" SecondChild=\"1\">%2%3</%1>")
            .arg(name, emptyNodesText("FirstNode", levels - 1), emptyNodesText("SecondNode", levels - 1));
    }

    // The frames of a sheet's tree, in walk order.
    static QList<CSplitFrame*> framesIn(const CNewSplitter* sheet)
    {
        // The list has room for all frames a workspace may load and eight more, so a sheet that
        // went past the bound would still be seen whole. The frames stay owned by the sheet, and
        // the result is cut to the number that was filled in.
        std::vector<CSplitFrame*> frames(size_t(CNewTabWidget::MaxLoadedFrames) + 8, nullptr);
        int count = 0;
        sheet->fillNumberGid(frames.data(), int(frames.size()), count);
        return QList<CSplitFrame*>(frames.begin(), frames.begin() + count);
    }

    // Splits frames of the current sheet, shallowest first, until the sheet
    // holds `wanted` frames or a split is refused; the frames made.
    static int splitFrames(CNewTabWidget& sheets, int wanted)
    {
        // Works on the current sheet, so a caller that fills several sheets has to make each one
        // current before it calls this.
        CNewSplitter* sheet = sheets.root(sheets.currentIndex());
        QList<CSplitFrame*> queue = framesIn(sheet);
        int made = 0;
        while (sheet->getCount() < wanted && !queue.isEmpty()) {
            // Taking from the front and putting both halves back at the end splits the frames
            // level by level. From one frame, 64 are reached by 63 splits with a low tree, so the
            // bound on frames is met before the one on depth.
            CSplitFrame* target = queue.takeFirst();
            const QList<CSplitFrame*> before = framesIn(sheet);
            // The kind changes with each split, so the sheet is divided in both directions in
            // turn. The null handle makes the new frame an empty one, which keeps 64 frames cheap.
            sheets.SplitInnerWindow(target, made % 2, 1, nullptr);
            const QList<CSplitFrame*> after = framesIn(sheet);
            // The sheet widget gives no result for a refused split, so the frame count before and
            // after tells it. Going on would only bring up the same refusal for the next frame.
            if (after.size() == before.size())
                break;
            // The new frame is found as the one that was not there before. The frame that was
            // split and the new one both go to the end of the queue, to be split again in the next
            // round.
            for (CSplitFrame* frame : after)
                if (!before.contains(frame))
                    queue << target << frame;
            ++made;
        }
        return made;
    }

    // Frames of each sheet, then the floating frames.
    static QList<int> shapeOf(const CNewTabWidget& sheets)
    {
        // A compact picture of a layout for comparing: {64, 64, 0} means two sheets of 64 frames
        // and no floating one. The floating count is the last entry even when it is 0.
        QList<int> shape;
        for (int i = 0; i < sheets.count(); ++i)
            shape << sheets.sheetRoot(i)->getCount();
        shape << sheets.floatingFrames().size();
        return shape;
    }

    static int framesOf(const CNewTabWidget& sheets)
    {
        // Adds up the frames in the sheets and leaves the floating ones out. A sheet without a
        // tree adds nothing.
        int frames = 0;
        for (int i = 0; i < sheets.count(); ++i)
            if (CNewSplitter* sheet = sheets.root(i))
                frames += sheet->getCount();
        return frames;
    }

private slots:
    // Runs once, before the first init(). The resources have to be registered before any frame is
    // drawn, as tests compare pictures such as ":/vqd.png" with what a frame shows, and the
    // translator supplies the English texts that the tests expect.
    void initTestCase()
    {
        fxInitMainWindowResources();
        QCoreApplication::installTranslator(&m_texts);
    }

    // Builds the whole surrounding anew for each data row. The order counts: the fake core exists
    // before it is attached, the real core before messages are passed on to it, and the host and
    // dialog provider are set before a test makes its first widget.
    void init()
    {
        m_env.reset(new fxtest::TestEnvironment());
        m_core.reset(new fxtest::CFakeCore());
        // The module's code sends its messages through what it is attached to, so from here on
        // everything it sends lands in the fake core.
        m_core->Attach(module);
        m_xml.reset(new CCore());
        m_xml->SetPaths(m_env->Path() + "/root", m_env->Home());
        // Workspace nodes live in a real core's document.
        for (int message : {CORE_CLEAR_NODE, CORE_CREATE_NODE, CORE_READ_PARAMETERS, CORE_WRITE_PARAMETERS,
                            CORE_GET_PARAMETER_SIZES, CORE_GET_COUNT_PARAMETERS, CORE_XML_FROM_BYTES,
                            CORE_GET_TEXT_SIZE, CORE_TAKE_XML_TEXT})
            m_core->Answer(message, [this, message](void*, FX_WPARAM w, FX_LPARAM l) {
                // One lambda for each message number, which it captures by value. The real core is
                // looked up through the test object at each call, so the answer uses the core that
                // init() has just made.
                return SendMessageCallback(m_xml.get(), message, w, l);
            });
        m_registry.clear();
        // Turns a handle into type, owner and name. A handle that is not in the map gives 1 and
        // leaves the record alone.
        m_core->Answer(CORE_GET_NAME_INTERFACE, [this](void*, FX_WPARAM w, FX_LPARAM l) {
            auto* names = reinterpret_cast<coreNameInterface*>(l);
            auto found = m_registry.find(reinterpret_cast<void*>(w));
            if (found == m_registry.end())
                return 1;
            // strncpy() fills up the 254 bytes with zeros after a shorter name, so nothing of an
            // earlier content of the field is left behind it.
            std::strncpy(names->type, found->second[0].constData(), 254);
            std::strncpy(names->owner, found->second[1].constData(), 254);
            std::strncpy(names->name, found->second[2].constData(), 254);
            return 0;
        });
        // Plays the registry's search. Each of type, owner and name narrows it when it is filled
        // in and matches anything when it is empty, and the found handles come in the order of the
        // map, which is by address and not by name.
        m_core->Answer(CORE_GET_INTERFACE, [this](void*, FX_WPARAM w, FX_LPARAM) {
            auto* query = reinterpret_cast<coreNameInterface*>(w);
            int found = 0;
            for (const auto& entry : m_registry) {
                const auto& names = entry.second;
                if ((!query->type[0] || names[0] == query->type) && (!query->owner[0] || names[1] == query->owner)
                    && (!query->name[0] || names[2] == query->name)) {
                    // The word is the room of the caller's array on the way in. Handles beyond it
                    // are counted but not stored: with two matches and room for one, the first
                    // handle is written and the count still becomes 2.
                    if (found < query->word && query->pointer)
                        static_cast<void**>(query->pointer)[found] = entry.first;
                    ++found;
                }
            }
            // On the way out the same word is the number of matches, also when the caller gave no
            // array. 0 means that nothing in the registry fits.
            query->word = found;
            return 0;
        });
        m_dialogs.reset(new fxtest::CScriptedDialogs());
        fx::SetDialogProvider(m_dialogs.get());
        // Assigning a new value keeps the address of the member, so the pointer given to SetHost()
        // and the handles of the three fakes stay the same from test to test while their settings
        // go back to the defaults.
        m_host = Host();
        legacy::SetHost(&m_host);
        m_chart = FakeComponents();
        m_table = FakeComponents();
        m_editor = FakeComponents();
        // Only the table gets another name here. The editor keeps the default "Chart", which is
        // why sheetsGoldenText() expects the tab text "Chart     Table     Chart";
        // sheetsRoundTrip() renames it to tell the two apart.
        m_table.name = QStringLiteral("Table");
        // Plays a module's answer to the request for a window. Returning without setting the
        // component field means a refusal, so the frame has to judge by the field and not by the
        // returned 0.
        m_core->Answer(FX_WINDOWCOMPONENT_CREATE, [this](void* target, FX_WPARAM w, FX_LPARAM) {
            FakeComponents* c = byHandle(target);
            auto* record = reinterpret_cast<CREATEWINDOWCOMPONENT*>(w);
            if (!c || !c->create)
                return 0;
            // Comes before the parent check, as the shared object is not made here and needs no
            // parent.
            if (c->fixedObject) {
                record->component = c->fixedObject;
                return 0;
            }
            auto* host = reinterpret_cast<QWidget*>(record->parentWindow);
            // The parent arrives as a plain number, so it is looked up among the living widgets
            // before it is used as a pointer. A frame that named anything else as host would get
            // no component, and its test would fail instead of crash.
            if (!QApplication::allWidgets().contains(host))
                return 0;
            QWidget* widget = c->makeTabs ? new QTabWidget(host) : new QWidget(host);
            if (c->makeTabs)
                c->tabs = static_cast<QTabWidget*>(widget);
            // A child that is added to a window already on the screen stays hidden until it is
            // shown, hence the call.
            widget->show();
            c->made.push_back(widget);
            record->component = widget;
            return 0;
        });
        m_core->Answer(FX_WINDOWCOMPONENT_DELETE, [](void*, FX_WPARAM w, FX_LPARAM) {
            // A null component makes this delete nothing, which happens after a refused request.
            // For a real one it is the sole place where the fakes' widgets are deleted through
            // their module.
            delete reinterpret_cast<QWidget*>(w);
            return 0;
        });
        // A target that is not one of the fakes, or a state of 1, leaves the caller's word
        // untouched.
        m_core->Answer(FX_WINDOWCOMPONENT_GET_STATE, [this](void* target, FX_WPARAM w, FX_LPARAM) {
            if (FakeComponents* c = byHandle(target))
                if (c->state != 1)
                    *reinterpret_cast<int32_t*>(w) = c->state;
            return 0;
        });
        // Gives name and picture in one record. The record's size field is the room of the picture
        // buffer on the way in and the picture's size on the way out, so the three branches below
        // play a false size, a picture that fits, and no picture.
        m_core->Answer(FX_WINDOWCOMPONENT_GET_UNAME, [this](void* target, FX_WPARAM w, FX_LPARAM) {
            FakeComponents* c = byHandle(target);
            auto* record = reinterpret_cast<fxwcNameCompUnicode*>(w);
            if (!c)
                return 0;
            // Copies at most 499 units, then goes on to the picture whatever the length of the
            // name was.
            const int units = qMin(c->name.size(), 499);
            std::memcpy(record->name, c->name.utf16(), size_t(units) * 2);
            // Reports the given size and copies no bytes, as a faulty component would. With 5000
            // the frame has to notice that the size is more than its buffer holds and fall back to
            // the empty picture.
            if (c->reportedSize >= 0)
                record->size = c->reportedSize;
            else if (record->picture && c->png.size() <= record->size) {
                std::memcpy(record->picture, c->png.constData(), size_t(c->png.size()));
                record->size = c->png.size();
            } else {
                record->size = 0;
            }
            return 0;
        });
    }

    // Takes the scene down in an order that leaves no pointer to a dead object: the document while
    // both cores still stand, then the real core, then the global host and dialog provider before
    // the objects behind them can change, and the fake core and the directories at the end.
    void cleanup()
    {
        // A document left open by the test is closed here in the two steps that takeDocumentText()
        // uses, size first and then the text. Tests that took the text themselves have set the
        // pointer to null.
        if (m_document) {
            coreXmlText text{0, nullptr, m_document};
            m_core->Send(m_core->Handle(), CORE_GET_TEXT_SIZE, reinterpret_cast<intptr_t>(&text), 0);
            QByteArray bytes(text.length, 0);
            text.bytes = reinterpret_cast<unsigned char*>(bytes.data());
            m_core->Send(m_core->Handle(), CORE_TAKE_XML_TEXT, reinterpret_cast<intptr_t>(&text), 0);
            m_document = nullptr;
        }
        m_xml.reset();
        legacy::SetHost(nullptr);
        fx::SetDialogProvider(nullptr);
        m_dialogs.reset();
        m_core.reset();
        m_env.reset();
    }

    // A new frame in a sheet: one pixel free left, right and below the client
    // area, "Components" with the empty picture, title mode 2.
    void newFrameIsEmpty()
    {
        // Made with neither a sheet widget nor a parent, which many tests below do: such a frame
        // works alone, and hosting, menus and saving can be checked without a sheet.
        CSplitFrame frame(nullptr, nullptr, nullptr);
        frame.resize(200, 100);
        frame.show();
        // Of 200 pixels one goes at each side, which leaves 198. Of the 100 in height the strip
        // takes 23 and the free line below one, which leaves 76.
        QCOMPARE(frame.clientArea()->geometry(), QRect(1, 23, 198, 76));
        QCOMPARE(frame.caption(), QStringLiteral("Components"));
        QCOMPARE(frame.windowTitle(), QStringLiteral("Components"));
        QCOMPARE(frame.titleMode(), int(CSplitFrame::TitleEmpty));
        // Pixmaps cannot be compared with each other, so their images are. The next check is
        // needed as well: if the resource were missing, two null images would be equal.
        QCOMPARE(frame.title()->pixMap().toImage(), QPixmap(QStringLiteral(":/vqd.png")).toImage());
        QVERIFY(!frame.title()->pixMap().isNull());
        QVERIFY(frame.chooser()->button()->isVisible());
        QVERIFY(frame.isEmptyComponent());
    }

    // Hosting: 5003 names the client area as host, then 5005, 5020 and 5009.
    void hostingSendsInOrder()
    {
        CSplitFrame frame(nullptr, nullptr, nullptr);
        frame.resize(300, 200);
        frame.show();
        const CREATEWINDOWCOMPONENT* seen = nullptr;
        intptr_t hostWord = 0;
        intptr_t clientWord = 0;
        // Takes the place of init()'s answer for this test, so that the record can be looked at
        // while it is valid. The two words are copied out at once, since the record belongs to the
        // frame's call and must not be read after it.
        m_core->Answer(FX_WINDOWCOMPONENT_CREATE, [&](void*, FX_WPARAM w, FX_LPARAM) {
            seen = reinterpret_cast<CREATEWINDOWCOMPONENT*>(w);
            hostWord = seen->parentWindow;
            clientWord = seen->clientWindow;
            auto* widget = new QWidget(reinterpret_cast<QWidget*>(seen->parentWindow));
            m_chart.made.push_back(widget);
            // Filling in the component field is the module's answer. Without it the frame would
            // take the request as refused and none of the later messages would be sent.
            const_cast<CREATEWINDOWCOMPONENT*>(seen)->component = widget;
            return 0;
        });
        frame.showSimpleGUIModule(m_chart.handle());
        // The host word has to be the client area and not the frame itself, or the component would
        // cover the title strip. The other word names the chooser.
        QCOMPARE(hostWord, reinterpret_cast<intptr_t>(frame.clientArea()));
        QVERIFY(QApplication::allWidgets().contains(reinterpret_cast<QWidget*>(hostWord)));
        QCOMPARE(clientWord, reinterpret_cast<intptr_t>(frame.chooser()));
        // Other messages may lie between these four, as inOrder() looks for the sequence alone.
        // The resize goes out before the focus, so a component gets its size first.
        QVERIFY(inOrder(sentTo(m_chart.handle()), {FX_WINDOWCOMPONENT_CREATE, FX_WINDOWCOMPONENT_RESIZE,
                                                   FX_WINDOWCOMPONENT_GET_STATE, FX_WINDOWCOMPONENT_TAKE_FOCUS}));
        QCOMPARE(frame.hosted().handle, m_chart.handle());
        QCOMPARE(frame.hosted().object, static_cast<void*>(m_chart.made.front()));
        QCOMPARE(frame.titleMode(), int(CSplitFrame::TitleShown));
        QCOMPARE(frame.caption(), QStringLiteral("Chart"));
        QVERIFY(!frame.chooser()->button()->isVisible());
        QCOMPARE(frame.minimumSize(), QSize(25, 25));
    }

    // A refused request leaves the frame empty and 5004 goes out with a null component.
    void nullComponentLeavesFrameEmpty()
    {
        CSplitFrame frame(nullptr, nullptr, nullptr);
        m_chart.create = false;
        frame.showSimpleGUIModule(m_chart.handle());
        QVERIFY(frame.isEmptyComponent());
        QCOMPARE(frame.hosted().handle, nullptr);
        QCOMPARE(frame.titleMode(), int(CSplitFrame::TitleEmpty));
        const fxtest::SentMessage* deleted = m_core->Last(FX_WINDOWCOMPONENT_DELETE);
        QVERIFY(deleted);
        QCOMPARE(deleted->target, m_chart.handle());
        // The frame sends the deletion even though there is nothing to delete, so a module has to
        // accept a null component.
        QCOMPARE(deleted->wparam, FX_WPARAM(0));
        QCOMPARE(m_core->Count(FX_WINDOWCOMPONENT_GET_STATE), 0);
    }

    // The component's answer to 5020 decides whether "Hide title" can be chosen.
    void hideTitleFollowsState_data()
    {
        // The two rows stand for the two ways a component can behave: leaving the caller's word
        // alone, or writing 0 into it.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("chart leaves 1") << 1 << true;
        QTest::newRow("news writes 0") << 0 << false;
    }
    void hideTitleFollowsState()
    {
        QFETCH(int, state);
        QFETCH(bool, enabled);
        CSplitFrame frame(nullptr, nullptr, nullptr);
        m_chart.state = state;
        frame.showSimpleGUIModule(m_chart.handle());
        QMenu* menu = frame.title()->createMenuPopup();
        QVERIFY(menu);
        QAction* hide = nullptr;
        // The entry is found by the number in its data and not by its text or place, as the menu's
        // content changes with the frame's state.
        for (QAction* action : menu->actions())
            if (action->data().toInt() == titleWidget::IdHideTitle)
                hide = action;
        QVERIFY(hide);
        QCOMPARE(hide->text(), QStringLiteral("Hide title"));
        QCOMPARE(hide->isEnabled(), enabled);
    }

    // The client area by control-strip state and title mode.
    void layout_data()
    {
        // The state is where the frame stands, 0 in a sheet, 1 floating, 2 in the information
        // panel, 3 in a fixed dock, and the mode is that of the title: 0 hidden, 1 shown, 2 empty.
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QRect>("client");
        QTest::addColumn<bool>("stripShown");
        QTest::addColumn<bool>("controlShown");
        // Only a frame in a sheet keeps the free pixel for its border. With the strip hidden the
        // client area starts at 1,1 and is 99 high, and with it shown it starts at 23 and is 76
        // high.
        QTest::newRow("sheet, hidden") << 0 << 0 << QRect(1, 1, 198, 99) << false << false;
        QTest::newRow("sheet, shown") << 0 << 1 << QRect(1, 23, 198, 76) << true << true;
        QTest::newRow("sheet, empty") << 0 << 2 << QRect(1, 23, 198, 76) << true << true;
        // Outside a sheet no pixel is kept free: the client area is the whole 200 by 100, or 200
        // by 77 below the 23 pixels of the strip.
        QTest::newRow("floating, hidden") << 1 << 0 << QRect(0, 0, 200, 100) << false << false;
        QTest::newRow("floating, shown") << 1 << 1 << QRect(0, 23, 200, 77) << true << true;
        QTest::newRow("panel, shown") << 2 << 1 << QRect(0, 23, 200, 77) << true << true;
        QTest::newRow("panel, empty") << 2 << 2 << QRect(0, 23, 200, 77) << true << true;
        // In the dock the title and the chooser show but the control strip does not, so a docked
        // frame offers no closing or undocking.
        QTest::newRow("dock, shown") << 3 << 1 << QRect(0, 23, 200, 77) << true << false;
        QTest::newRow("dock, hidden") << 3 << 0 << QRect(0, 0, 200, 100) << false << false;
    }
    void layout()
    {
        QFETCH(int, state);
        QFETCH(int, mode);
        QFETCH(QRect, client);
        QFETCH(bool, stripShown);
        QFETCH(bool, controlShown);
        QWidget window;
        // The frame stands in a shown window, since isVisible() is false for any widget whose
        // parent is hidden and the checks on the three strips would then say nothing.
        auto* frame = new CSplitFrame(nullptr, nullptr, &window);
        window.show();
        frame->control()->SetState(InnerWidgetPosition(state));
        frame->setTitleMode(mode);
        frame->resize(200, 100);
        // Lays the parts out for the state and mode set above, whatever resize events have come
        // before.
        frame->ChangeSizeChildWidgets(200, 100);
        QCOMPARE(frame->clientArea()->geometry(), client);
        QCOMPARE(frame->title()->isVisible(), stripShown);
        QCOMPARE(frame->chooser()->isVisible(), stripShown);
        QCOMPARE(frame->control()->isVisible(), controlShown);
        QCOMPARE(frame->chooser()->height(), 23);
        // The control strip is laid out with no width: the chooser takes the whole band.
        QCOMPARE(frame->chooser()->width(), 200);
    }

    // A drop counts only when it comes from this process; then an empty frame
    // gets the main window's default component.
    void dropNeedsThisProcess_data()
    {
        QTest::addColumn<bool>("inProcess");
        QTest::addColumn<bool>("hosted");
        QTest::newRow("this process") << true << true;
        QTest::newRow("another process") << false << false;
    }
    void dropNeedsThisProcess()
    {
        QFETCH(bool, inProcess);
        QFETCH(bool, hosted);
        // The check is a replaceable function that this call gives access to. The test swaps it
        // for one with a fixed answer, so that both cases can be played from one process.
        auto saved = legacy::inProcessCheck();
        legacy::inProcessCheck() = [inProcess](const QDropEvent*) { return inProcess; };
        m_host.defaultHandle = m_chart.handle();
        CSplitFrame frame(nullptr, nullptr, nullptr);
        frame.resize(100, 100);
        QMimeData mime;
        mime.setData(QStringLiteral("vormi/symbol-indicator"), QByteArray(8, '\x01'));
        // The drag-enter event decides whether the drop would be offered at all. The drop is sent
        // in either case, so the second row also shows that the frame checks the origin again on
        // the drop itself.
        QDragEnterEvent enter(QPoint(50, 50), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&frame, &enter);
        QCOMPARE(enter.isAccepted(), inProcess);
        QDropEvent drop(QPointF(50, 50), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&frame, &drop);
        // The real check goes back before the comparisons, because a failed QCOMPARE leaves the
        // function at once and the replacement would then stay in force for the tests that follow.
        legacy::inProcessCheck() = saved;
        QCOMPARE(!frame.isEmptyComponent(), hosted);
        QCOMPARE(m_core->Count(FX_WINDOWCOMPONENT_CREATE), hosted ? 1 : 0);
    }

    // A click on a tab page that the component adds later moves the focus mark.
    void laterTabPageTakesFocus()
    {
        QWidget window;
        // Two frames side by side in one window, with neither belonging to a sheet widget. The
        // first has the mark, and the click on the second one's component has to bring the mark
        // there.
        auto* first = new CSplitFrame(nullptr, nullptr, &window);
        auto* second = new CSplitFrame(nullptr, nullptr, &window);
        first->setGeometry(0, 0, 200, 200);
        second->setGeometry(200, 0, 200, 200);
        m_table.makeTabs = true;
        second->showSimpleGUIModule(m_table.handle());
        window.show();
        QVERIFY(m_table.tabs);
        first->setWidgestInFocus(true);
        second->setWidgestInFocus(false);
        auto* page = new QWidget();
        // The page joins the component after the frame has hosted it, so the frame cannot have
        // known it when it took the component in. A frame that watched only the widgets of that
        // moment would miss the click.
        m_table.tabs->addTab(page, QStringLiteral("later"));
        m_table.tabs->setCurrentWidget(page);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Hosting has already sent 5009 messages. Clearing them leaves the one that the click
        // causes to be counted below.
        m_core->Clear();
        QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(second->title()->focusMark());
        QCOMPARE(m_core->Count(FX_WINDOWCOMPONENT_TAKE_FOCUS), 1);
        // The marks are moved by hand here, since no sheet widget stands behind the two frames;
        // what is checked is that taking the mark away reaches the title strip.
        first->setWidgestInFocus(false);
        QVERIFY(!first->title()->focusMark());
    }

    // The title menu by title mode and control-strip state.
    void titleMenu_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("hosted");
        QTest::addColumn<QStringList>("entries");
        // An empty string in the lists stands for a separator, whose action has no text. An empty
        // frame has no "Hide title" entry and therefore no separator at the top either.
        QTest::newRow("empty in sheet") << 0 << false
                                        << QStringList{"Undock", "Maximize", "To information panel", "Close"};
        QTest::newRow("hosted in sheet")
            << 0 << true << QStringList{"Hide title", "", "Undock", "Maximize", "To information panel", "Close"};
        QTest::newRow("floating") << 1 << true
                                  << QStringList{"Hide title", "",  "Dock", "", "Always at the top", "Transparent",
                                                 "To information panel", "Close"};
        QTest::newRow("information panel") << 2 << true << QStringList{"Hide title", "", "Back to workspace", "Close"};
        QTest::newRow("fixed dock") << 3 << true << QStringList();
    }
    void titleMenu()
    {
        QFETCH(int, state);
        QFETCH(bool, hosted);
        QFETCH(QStringList, entries);
        CSplitFrame frame(nullptr, nullptr, nullptr);
        if (hosted)
            frame.showSimpleGUIModule(m_chart.handle());
        frame.control()->SetState(InnerWidgetPosition(state));
        QMenu* menu = frame.title()->createMenuPopup();
        // A frame in the fixed dock has no menu at all, so the null result is the expected one and
        // the rest of the test is left out.
        if (state == FixedInDock) {
            QVERIFY(!menu);
            return;
        }
        QVERIFY(menu);
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        // Compares the whole list, so a missing, added or moved entry fails. The last entry is
        // checked for being enabled because "Close" is of use only where there is a component.
        QCOMPARE(texts, entries);
        QCOMPARE(menu->actions().last()->isEnabled(), hosted);
    }

    // "Always at the top" on a frame in a sheet only records the flag.
    void alwaysOnTopInSheetOnlyRecords()
    {
        QWidget window;
        auto* frame = new CSplitFrame(nullptr, nullptr, &window);
        window.show();
        // The menu has this entry only for a floating frame, so the frame is put into that state
        // while the menu is made and back into the sheet before the entry is used.
        frame->control()->SetState(Floating);
        QMenu* menu = frame->title()->createMenuPopup();
        frame->control()->SetState(InSheet);
        QAction* top = nullptr;
        for (QAction* action : menu->actions())
            if (action->data().toInt() == titleWidget::IdAlwaysInTop)
                top = action;
        QVERIFY(top);
        // A user's click would change the check mark before the menu reports the entry. Calling
        // the handler directly leaves that out, so the test sets the mark first.
        top->setChecked(true);
        frame->title()->activatedComponentMenu(top);
        QVERIFY(frame->title()->alwaysInTop);
        // Putting a window on top means changing its window flags, which would tear a frame in a
        // sheet out of its parent. The two checks show that this has not happened.
        QCOMPARE(frame->parentWidget(), &window);
        QVERIFY(!frame->isWindow());
    }

    // "Close": nothing on an empty frame; on a hosted one No and Escape keep
    // it, Yes closes it. The box runs a real nested loop.
    void closeComponent_data()
    {
        // "closed" differs from "asked" because an empty frame is not even asked about, and
        // because No and Escape have to come to the same result.
        QTest::addColumn<bool>("hosted");
        QTest::addColumn<int>("answer"); // -1 Escape, 0 Yes, 1 No
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        QTest::newRow("empty frame") << false << 0 << false << false;
        QTest::newRow("No") << true << 1 << true << false;
        QTest::newRow("Escape") << true << -1 << true << false;
        QTest::newRow("Yes") << true << 0 << true << true;
    }
    void closeComponent()
    {
        QFETCH(bool, hosted);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        CSplitFrame frame(nullptr, nullptr, nullptr);
        if (hosted)
            frame.showSimpleGUIModule(m_chart.handle());
        // The answer comes from inside a real nested loop, as a user's would.
        int shown = 0;
        // Without a provider the code opens a true QMessageBox with its own event loop.
        fx::SetDialogProvider(nullptr);
        QString text;
        QString escape;
        // The timer runs out inside the box's event loop, when the box is up. On the empty frame
        // no box comes, so the lambda has to return before it touches any of the captured
        // variables.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            ++shown;
            text = box->text();
            escape = box->escapeButton() ? static_cast<QAbstractButton*>(box->escapeButton())->text() : QString();
            // Escape goes in as a key press, so it also checks which button the box takes for it.
            // For the other two the button is found by its text.
            if (answer < 0) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                const QString wanted = answer == 0 ? QStringLiteral("Yes") : QStringLiteral("No");
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == wanted)
                        button->click();
            }
        });
        QMenu* menu = frame.title()->createMenuPopup();
        QAction* close = menu->actions().last();
        QCOMPARE(close->data().toInt(), int(titleWidget::IdClose));
        m_core->Clear();
        frame.title()->activatedComponentMenu(close);
        // Closing is not done within the menu handler but by something posted to the control
        // strip. Delivering it here runs the question and its nested loop before the checks below.
        QCoreApplication::sendPostedEvents(frame.control(), 0);
        QCOMPARE(shown, asked ? 1 : 0);
        if (asked) {
            // The question names the component by its caption. Since an empty frame leaves the
            // text unset, this is looked at only where a box was expected.
            QCOMPARE(text, QStringLiteral("Close component \"Chart\" ?"));
            QCOMPARE(escape, QStringLiteral("No"));
        }
        QCOMPARE(frame.isEmptyComponent(), !hosted || closed);
        QCOMPARE(m_core->Count(FX_WINDOWCOMPONENT_DELETE), closed ? 1 : 0);
    }

    // The component menu lists each window component; one without a picture,
    // or one that reports a size beyond the buffer, shows the empty picture.
    void componentMenu_data()
    {
        // "ownPicture" is what the menu has to show: it is true for a picture that was really
        // copied and false where there is none or its size cannot be right.
        QTest::addColumn<bool>("withPicture");
        QTest::addColumn<int>("reportedSize");
        QTest::addColumn<bool>("ownPicture");
        QTest::newRow("no picture") << false << -1 << false;
        QTest::newRow("own picture") << true << -1 << true;
        QTest::newRow("size 5000") << true << 5000 << false;
    }
    void componentMenu()
    {
        QFETCH(bool, withPicture);
        QFETCH(int, reportedSize);
        QFETCH(bool, ownPicture);
        // A plain red square, saved as PNG bytes in the fake. It is told apart from the empty
        // picture with certainty, which a real icon might not be.
        QImage red(16, 16, QImage::Format_ARGB32);
        red.fill(Qt::red);
        if (withPicture) {
            QBuffer buffer(&m_chart.png);
            buffer.open(QIODevice::WriteOnly);
            red.save(&buffer, "PNG");
        }
        m_chart.reportedSize = reportedSize;
        QByteArray askedType;
        // These two answers replace the general ones, so the menu sees exactly one component
        // whatever the registry holds, and the type that was asked for can be checked.
        m_core->Answer(CORE_GET_COUNT_INTERFACE, [&askedType](void*, FX_WPARAM w, FX_LPARAM l) {
            askedType = QByteArray(reinterpret_cast<coreNameInterface*>(w)->type);
            *reinterpret_cast<int32_t*>(l) = 1;
            return 0;
        });
        m_core->Answer(CORE_GET_INTERFACE, [this](void*, FX_WPARAM w, FX_LPARAM) {
            auto* query = reinterpret_cast<coreNameInterface*>(w);
            // The handle is stored just when the caller's array has room for it, in the same way
            // as the registry's answer in init().
            if (query->word >= 1)
                static_cast<void**>(query->pointer)[0] = m_chart.handle();
            query->word = 1;
            return 0;
        });
        CSplitFrame frame(nullptr, nullptr, nullptr);
        frame.createMenuComponent();
        QCOMPARE(askedType, QByteArray("Windowcomponent"));
        // The caller owns the menu that the chooser makes, hence the smart pointer.
        std::unique_ptr<QMenu> menu(frame.chooser()->createMenuComponent());
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Chart"));
        // Both pictures go through an icon at 16 by 16 and into one format, so the comparison
        // depends on the pixels and not on how each image was stored.
        const QImage shown = menu->actions()[0]->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage empty = QIcon(QStringLiteral(":/vqd.png")).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shown == empty, !ownPicture);
        // Choosing the entry hosts that component.
        frame.chooser()->activatedComponentMenu(menu->actions()[0]);
        QCOMPARE(frame.hosted().handle, m_chart.handle());
    }

    // Saving writes the frame's keys, then lets the component add its own.
    void saveWritesFrameNode()
    {
        // The frame's node names the component by type, owner and name, and these come from the
        // registry. Without the entry there would be nothing to write for the component.
        m_registry[m_chart.handle()] = {"Windowcomponent", "TOLMAR", "Graphics Quarne"};
        QWidget window;
        auto* frame = new CSplitFrame(nullptr, nullptr, &window);
        frame->setGeometry(5, 7, 300, 200);
        frame->showSimpleGUIModule(m_chart.handle());
        frame->setWidgestInFocus(true);
        frame->setFullScreen(true);
        auto sheet = freshNode();
        m_core->Clear();
        frame->Serialize(sheet.get(), 0);
        // The request carries the frame's component object, so a module with several windows knows
        // which one is being saved.
        const fxtest::SentMessage* saved = m_core->Last(CORE_SAVE_REQUEST);
        QVERIFY(saved);
        QCOMPARE(saved->target, m_chart.handle());
        QCOMPARE(saved->wparam, reinterpret_cast<FX_WPARAM>(frame->hosted().object));
        auto node = frameNode();
        QVERIFY(node);
        QString text;
        QCOMPARE(node->readString("FInterface", QString(), text), QStringLiteral("Windowcomponent"));
        QCOMPARE(node->readString("FProvider", QString(), text), QStringLiteral("TOLMAR"));
        QCOMPARE(node->readString("FName", QString(), text), QStringLiteral("Graphics Quarne"));
        // The defaults of these reads are values that the save does not write, such as -1 or the
        // opposite truth value, so a key that is missing fails the comparison.
        QCOMPARE(node->readInteger("Width", -1), 300);
        QCOMPARE(node->readInteger("Height", -1), 200);
        QCOMPARE(node->readInteger("IsFocus", -1), 1);
        QCOMPARE(node->readInteger("ExWindow", -1), 0);
        // 0 because the frame stands inside a window. The two coordinates after it are the place
        // within the parent that was set above.
        QCOMPARE(node->readInteger("PointLeftX", -1), 5);
        QCOMPARE(node->readInteger("PointLeftY", -1), 7);
        QCOMPARE(node->readBool("FullScreen", false), true);
        QCOMPARE(node->readBool("AlwaysInTop", true), false);
        QCOMPARE(node->readBool("Transparent", true), false);
        QCOMPARE(node->readInteger("ShowTitleControl", -1), 1);
    }

    // Loading: only the chart comes back with its saved strip mode; an old
    // editor name is hosted by its new interface; an interface no longer
    // registered, or one that is no window component, leaves the frame empty
    // with its size applied and is sent nothing.
    void loadFrameNode_data()
    {
        // "hostedName" is the registry name of the component expected in the frame, and "mode" the
        // title mode after the load. Comparing it with "savedMode" shows where the stored value
        // counts.
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("savedMode");
        QTest::addColumn<QByteArray>("hostedName"); // empty: the frame stays empty
        QTest::addColumn<int>("mode");
        QTest::newRow("chart keeps 1") << QByteArray("Windowcomponent") << QByteArray("Graphics Quarne") << 1
                                       << QByteArray("Graphics Quarne") << 1;
        QTest::newRow("chart keeps 0") << QByteArray("Windowcomponent") << QByteArray("Graphics Quarne") << 0
                                       << QByteArray("Graphics Quarne") << 0;
        // The table was saved with its strip shown and comes back with it hidden, while the chart
        // in the rows above keeps either value.
        QTest::newRow("table gets 0") << QByteArray("Windowcomponent") << QByteArray("Table") << 1
                                      << QByteArray("Table") << 0;
        QTest::newRow("renamed editor") << QByteArray("Windowcomponent") << QByteArray("FxVorlangEditor") << 1
                                        << QByteArray("VorlangIndicators") << 0;
        // The frame cannot find this name, stays empty and therefore shows the title of an empty
        // frame, mode 2, whatever was stored.
        QTest::newRow("no longer registered") << QByteArray("Windowcomponent") << QByteArray("Gone") << 1
                                              << QByteArray() << 2;
        QTest::newRow("dealing interface") << QByteArray("DEALING") << QByteArray("Dealing") << 1 << QByteArray()
                                           << 2;
    }
    void loadFrameNode()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, name);
        QFETCH(int, savedMode);
        QFETCH(QByteArray, hostedName);
        QFETCH(int, mode);
        // A fourth fake, known to the registry under another type. It is not among the three that
        // byHandle() finds, and the test looks for messages sent to its handle.
        FakeComponents dealing;
        m_registry[m_chart.handle()] = {"Windowcomponent", "TOLMAR", "Graphics Quarne"};
        m_registry[m_table.handle()] = {"Windowcomponent", "TOLMAR", "Table"};
        m_registry[m_editor.handle()] = {"Windowcomponent", "TOLMAR", "VorlangIndicators"};
        m_registry[dealing.handle()] = {"DEALING", "TOLMAR", "Dealing"};
        // The frame learns from the host which component is the chart; the registry name alone
        // does not decide it. Without this line the first two rows would not keep their mode.
        m_host.chart = m_chart.handle();
        auto sheet = freshNode();
        {
            // The inner block ends the child node before the document is read again. The node is
            // written by hand and not by a save, so that it can hold an old name or a foreign
            // type.
            std::unique_ptr<CXMLWorkData> node(sheet->createNode("NodeObject", 1));
            QVERIFY(node);
            node->writeString("FInterface", type.constData());
            node->writeString("FProvider", "TOLMAR");
            node->writeString("FName", name.constData());
            node->writeInteger("Width", 320);
            node->writeInteger("Height", 240);
            node->writeInteger("ShowTitleControl", savedMode);
            node->writeParameters();
        }
        auto reread = std::make_unique<CXMLWorkData>(m_core->Handle(), m_document, "Sheet", &fxtest::CFakeCore::Send);
        CSplitFrame frame(nullptr, nullptr, nullptr);
        m_core->Clear();
        frame.Serialize(reread.get(), 1);
        QCOMPARE(frame.size(), QSize(320, 240));
        QCOMPARE(frame.titleMode(), mode);
        void* wanted = nullptr;
        // An empty expected name matches no entry, so the wanted handle stays null, and the
        // comparison below then also shows that the frame hosts nothing.
        for (const auto& entry : m_registry)
            if (entry.second[2] == hostedName)
                wanted = entry.first;
        QCOMPARE(frame.hosted().handle, wanted);
        QCOMPARE(frame.isEmptyComponent(), hostedName.isEmpty());
        if (wanted) {
            const fxtest::SentMessage* load = m_core->Last(CORE_LOAD_REQUEST);
            QVERIFY(load);
            QCOMPARE(load->target, wanted);
        }
        QVERIFY(sentTo(dealing.handle()).empty());
        // A type other than that of a window component is turned away before the registry is
        // searched, so the count of searches stays 0 for the dealing row.
        if (type != "Windowcomponent")
            QCOMPARE(m_core->Count(CORE_GET_INTERFACE), 0);
    }

    // ---- split tree

    // A new node always lands on the outer side of the slot's old content.
    void insertWrapsOldContent_data()
    {
        QTest::addColumn<bool>("first");
        QTest::newRow("insertFirst") << true;
        QTest::newRow("insertSecond") << false;
    }
    void insertWrapsOldContent()
    {
        QFETCH(bool, first);
        // The root stands on the stack and the nodes and frames under it are on the heap. They
        // become its children when they are inserted, and go with it at the end of the test.
        CNewSplitter root(nullptr, nullptr, Qt::Vertical, nullptr, nullptr);
        auto* old = new CNewSplitter(nullptr, nullptr, Qt::Horizontal, new CSplitFrame(nullptr, nullptr, nullptr),
                                     nullptr);
        auto* added = new CNewSplitter(nullptr, nullptr, Qt::Horizontal,
                                       new CSplitFrame(nullptr, nullptr, nullptr), nullptr);
        // The first insertion goes into an empty slot and needs no wrapping, so the old node sits
        // directly under the root.
        root.insertInPos(old, first ? 0 : 1);
        QCOMPARE(old->parentNode(), &root);
        root.insertInPos(added, first ? 0 : 1);
        // The second insertion finds the slot taken. A new node takes the slot and gets both: for
        // insertFirst the added one stands first and the old one second, for insertSecond the
        // other way round.
        CNewSplitter* wrap = first ? root.firstChild() : root.secondChild();
        QVERIFY(wrap != old && wrap != added);
        // The root is vertical and both leaves horizontal, so this shows that the new node takes
        // its direction from the node it is put into.
        QCOMPARE(wrap->orientation(), Qt::Vertical);
        QCOMPARE(wrap->parentNode(), &root);
        QCOMPARE(wrap->firstChild(), first ? added : old);
        QCOMPARE(wrap->secondChild(), first ? old : added);
        QCOMPARE(added->parentNode(), wrap);
        QCOMPARE(old->parentNode(), wrap);
        // The splitter's own order of widgets has to follow the order of the nodes, since sizes
        // are given and saved by position. If the two differed, each frame would get its
        // neighbour's size.
        QCOMPARE(wrap->widget(0), static_cast<QWidget*>(wrap->firstChild()));
        QCOMPARE(wrap->widget(1), static_cast<QWidget*>(wrap->secondChild()));
        QCOMPARE(root.getCount(), 2);
    }

    // A chain of one-child nodes collapses to the bottom node; an empty inner
    // node leaves its slot.
    void shortenCollapsesChains()
    {
        CNewSplitter root(nullptr, nullptr, Qt::Horizontal, nullptr, nullptr);
        auto* frame = new CSplitFrame(nullptr, nullptr, nullptr);
        auto* leaf = new CNewSplitter(nullptr, nullptr, Qt::Horizontal, frame, nullptr);
        auto* middle = new CNewSplitter(nullptr, nullptr, Qt::Horizontal, nullptr, nullptr);
        auto* top = new CNewSplitter(nullptr, nullptr, Qt::Horizontal, nullptr, nullptr);
        // Builds root, top, middle and leaf one below the other, once through a second slot and
        // once through a first, so that the collapse is shown for both.
        middle->insertSecond(leaf);
        top->insertFirst(middle);
        root.insertFirst(top);
        root.insertSecond(new CNewSplitter(nullptr, nullptr, Qt::Horizontal, nullptr, nullptr));
        // Afterwards the root holds the leaf itself. The frame has stayed the same object and
        // moved with its leaf, so a component shown in it would not have been made again.
        root.ShortenSplitter(false);
        QCOMPARE(root.firstChild(), leaf);
        QCOMPARE(leaf->parentNode(), &root);
        QCOMPARE(root.secondChild(), nullptr);
        QCOMPARE(root.getFirstFrame(), frame);
    }

    // Removing f and then g from root → A(B f, C g).
    void deleteFrameCollapses()
    {
        CNewSplitter root(nullptr, nullptr, Qt::Horizontal, nullptr, nullptr);
        auto* f = new CSplitFrame(nullptr, nullptr, nullptr);
        auto* g = new CSplitFrame(nullptr, nullptr, nullptr);
        auto* a = new CNewSplitter(nullptr, nullptr, Qt::Vertical, nullptr, nullptr);
        auto* c = new CNewSplitter(nullptr, nullptr, Qt::Vertical, g, nullptr);
        a->insertFirst(new CNewSplitter(nullptr, nullptr, Qt::Vertical, f, nullptr));
        a->insertSecond(c);
        root.insertFirst(a);
        // Returns the node that lost its child. Only the leaf of f goes: its neighbour stays where
        // it is, and the node above them is left with one child.
        QCOMPARE(root.deleteFrame(f), a);
        QCOMPARE(a->firstChild(), nullptr);
        QCOMPARE(a->secondChild(), c);
        // The frame is released and not deleted, so it belongs to the caller from here on. That
        // lets a sheet widget move a frame elsewhere, and it is why the test deletes both frames
        // at its end.
        QCOMPARE(f->parent(), nullptr);
        // Taking out g empties its leaf and then the node above, so both go and the root is the
        // one that lost a child. A further search for g finds nothing and gives null.
        QCOMPARE(root.deleteFrame(g), &root);
        QCOMPARE(root.firstChild(), nullptr);
        QCOMPARE(root.getCount(), 0);
        QCOMPARE(root.deleteFrame(g), nullptr);
        delete f;
        delete g;
    }

    // A root's leaf is found with the root as its parent; a frame held by the
    // node the search starts on is not.
    void findFrameOfRootLeaf()
    {
        // The search looks at the children of each node, as it has to report the parent along with
        // the leaf. The node it starts on has no parent within the search, so its own frame is not
        // found and the parent variable stays as it was.
        CNewSplitter root(nullptr, nullptr, Qt::Horizontal, nullptr, nullptr);
        auto* f = new CSplitFrame(nullptr, nullptr, nullptr);
        auto* leaf = new CNewSplitter(nullptr, nullptr, Qt::Horizontal, f, nullptr);
        root.insertFirst(leaf);
        CNewSplitter* parent = nullptr;
        QCOMPARE(root.findFrame(f, &parent), leaf);
        QCOMPARE(parent, &root);
        parent = nullptr;
        QCOMPARE(leaf->findFrame(f, &parent), nullptr);
        QCOMPARE(parent, nullptr);
    }

    // A part without digits counts as 0, so a damaged text still gives one size for each place and
    // the later sizes do not move up. An empty text gives no size at all.
    void sizesText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("empty") << QString() << QList<int>();
        QTest::newRow("blank") << QStringLiteral(" ") << QList<int>{0};
        QTest::newRow("two") << QStringLiteral("300,200") << QList<int>{300, 200};
        QTest::newRow("empty part") << QStringLiteral("120,,80") << QList<int>{120, 0, 80};
    }
    void sizesText()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, sizes);
        CNewSplitter node(nullptr, nullptr, Qt::Horizontal, nullptr, nullptr);
        QList<int> parsed;
        node.sizeWidgetFromChar(parsed, text);
        QCOMPARE(parsed, sizes);
        // Only a text that was written from numbers can come back unchanged. "120,,80" would
        // return as "120,0,80" and a blank as "0", so those rows stop after the parsing.
        if (!text.trimmed().isEmpty() && !text.contains(QLatin1String(",,"))) {
            QString back;
            node.sizeWidgetToChar(sizes, back);
            QCOMPARE(back, text);
        }
    }

    // Sizes 300 and 200 save as "300,200" with count 2 and come back with the shape.
    void treeRoundTrip()
    {
        QWidget window;
        window.resize(505, 300);
        auto* root = new CNewSplitter(nullptr, nullptr, Qt::Horizontal, nullptr, &window);
        root->setGeometry(0, 0, 505, 300);
        auto* pair = new CNewSplitter(nullptr, nullptr, Qt::Horizontal, nullptr, nullptr);
        pair->insertFirst(new CNewSplitter(nullptr, nullptr, Qt::Vertical, new CSplitFrame(nullptr, nullptr, nullptr),
                                           nullptr));
        pair->insertSecond(new CNewSplitter(nullptr, nullptr, Qt::Vertical,
                                            new CSplitFrame(nullptr, nullptr, nullptr), nullptr));
        root->insertFirst(pair);
        // The two sizes and the handle between them fill the sheet.
        const int wide = 500 + pair->handleWidth();
        // A splitter scales given sizes to the room it has. With exactly 300 + 200 and the handle
        // between them nothing is scaled, so the saved text can be compared with fixed numbers.
        window.resize(wide, 300);
        root->setGeometry(0, 0, wide, 300);
        window.show();
        pair->setSizes({300, 200});
        QCOMPARE(pair->sizes(), (QList<int>{300, 200}));
        auto sheet = freshNode();
        // The caller's node gets the tree's keys and children from this call, and its own
        // parameters are written to the document by the next line.
        root->Serialize(sheet.get(), 0);
        sheet->writeParameters();

        auto reread = std::make_unique<CXMLWorkData>(m_core->Handle(), m_document, "Sheet", &fxtest::CFakeCore::Send);
        // The root's one child is stored under "FirstNode", and that child is the pair whose sizes
        // are of interest. The sizes are kept as one text with the count beside it.
        std::unique_ptr<CXMLWorkData> first(reread->getFirstNode("FirstNode"));
        QVERIFY(first);
        QString text;
        QCOMPARE(first->readString("WidgetsSizes", QString(), text), QStringLiteral("300,200"));
        QCOMPARE(first->readInteger("WidgetsCount", -1), 2);
        QCOMPARE(first->readInteger("IsNode", -1), 1);
        QCOMPARE(first->readInteger("Orientation", -1), 0);

        QWidget other;
        other.resize(505, 300);
        // Starts out vertical, the opposite of what was saved, so the horizontal direction checked
        // below can come only from the node.
        auto* loaded = new CNewSplitter(nullptr, nullptr, Qt::Vertical, nullptr, &other);
        loaded->setGeometry(0, 0, wide, 300);
        other.resize(wide, 300);
        loaded->Serialize(reread.get(), 1);
        QCOMPARE(loaded->orientation(), Qt::Horizontal);
        CNewSplitter* node = loaded->firstChild();
        QVERIFY(node);
        // The text read from the node is kept beside the splitter's live sizes. Before the window
        // is shown the splitter has not been laid out, so the live sizes are checked after show()
        // and with some waiting.
        QCOMPARE(node->loadedSizes(), QStringLiteral("300,200"));
        QVERIFY(node->firstChild() && node->secondChild());
        QCOMPARE(node->firstChild()->orientation(), Qt::Vertical);
        QCOMPARE(loaded->getCount(), 2);
        other.show();
        QTRY_COMPARE(node->sizes(), (QList<int>{300, 200}));
    }

    // "IsNode" 0 without a frame node loads a leaf holding an empty frame.
    void leafWithoutFrameLoadsEmptyFrame()
    {
        // A tree node written by hand with the least it can have. The leaf has no frame node, so
        // the load has to make the frame on its own, or the sheet would have a leaf without
        // anything in it.
        auto sheet = freshNode();
        sheet->writeInteger("FirstChild", 1);
        {
            std::unique_ptr<CXMLWorkData> first(sheet->createNode("FirstNode", 1));
            first->writeInteger("IsNode", 0);
            first->writeParameters();
        }
        sheet->writeParameters();
        auto reread = std::make_unique<CXMLWorkData>(m_core->Handle(), m_document, "Sheet", &fxtest::CFakeCore::Send);
        CNewSplitter root(nullptr, nullptr, Qt::Horizontal, nullptr, nullptr);
        root.Serialize(reread.get(), 1);
        QVERIFY(root.firstChild());
        QVERIFY(root.firstChild()->frame());
        QVERIFY(root.firstChild()->frame()->isEmptyComponent());
        QCOMPARE(root.firstChild()->frame()->titleMode(), int(CSplitFrame::TitleEmpty));
    }

    // Only the first of three marked frames keeps its mark and gets the focus.
    void sendMessageFocusKeepsFirst()
    {
        CNewSplitter root(nullptr, nullptr, Qt::Horizontal, nullptr, nullptr);
        CSplitFrame* frames[3];
        for (auto*& frame : frames) {
            frame = new CSplitFrame(nullptr, nullptr, nullptr);
            frame->showSimpleGUIModule(m_chart.handle());
            // Each further insertion on the second side wraps what is there, so the three stand as
            // ((0, 1), 2) and the walk meets them in the order of the array.
            root.insertSecond(new CNewSplitter(nullptr, nullptr, Qt::Horizontal, frame, nullptr));
            frame->setWidgestInFocus(true);
        }
        m_core->Clear();
        // The flag says whether the focus is still to be given. It goes through the walk by
        // reference: the first marked frame takes the focus and sets it to false, and the later
        // ones then lose their marks.
        bool first = true;
        root.sendMessageFocus(first);
        QVERIFY(!first);
        QVERIFY(frames[0]->title()->focusMark());
        QVERIFY(!frames[1]->title()->focusMark());
        QVERIFY(!frames[2]->title()->focusMark());
        QCOMPARE(m_core->Count(FX_WINDOWCOMPONENT_TAKE_FOCUS), 1);
        QCOMPARE(m_core->Last(FX_WINDOWCOMPONENT_TAKE_FOCUS)->wparam,
                 reinterpret_cast<FX_WPARAM>(frames[0]->hosted().object));
        QCOMPARE(root.getFocusFrame(), frames[0]);
    }

    // ---- sheet widget

    static QStringList names(const CNewTabWidget& sheets)
    {
        // The tab texts from left to right, for comparing with a list.
        QStringList texts;
        for (int i = 0; i < sheets.count(); ++i)
            texts << sheets.tabText(i);
        return texts;
    }

    // One sheet at the bottom; numbers follow the count, so names may repeat.
    void sheetNames()
    {
        // A new sheet widget is never without a sheet: the first one is there at once, holds one
        // empty frame, and that frame has the focus mark.
        CNewTabWidget sheets(nullptr, nullptr);
        QCOMPARE(sheets.tabPosition(), QTabWidget::South);
        QCOMPARE(names(sheets), QStringList{"Sheet 1"});
        QVERIFY(sheets.root(0)->firstChild()->frame());
        QVERIFY(sheets.root(0)->firstChild()->frame()->title()->focusMark());
        sheets.OnAddTab(true);
        sheets.OnAddTab(true);
        QCOMPARE(names(sheets), (QStringList{"Sheet 1", "Sheet 2", "Sheet 3"}));
        QCOMPARE(sheets.currentIndex(), 2);
        QCOMPARE(m_host.notices, (QStringList{"Add tab", "Add tab"}));
        // Two sheets are left after the removal, so the next number is 3 again although "Sheet 3"
        // still exists. Names are for showing and cannot serve to find a sheet.
        sheets.removePage(sheets.root(1));
        sheets.OnAddTab(true);
        QCOMPARE(names(sheets), (QStringList{"Sheet 1", "Sheet 3", "Sheet 3"}));
    }

    // The name dialog cuts a pasted text at 20 characters; OK renames, an
    // empty text keeps the name. The dialog runs its own nested loop.
    void renameSheet_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("25 characters") << QString(25, QLatin1Char('x')) << QString(20, QLatin1Char('x'));
        QTest::newRow("empty") << QString() << QStringLiteral("Sheet 1");
    }
    void renameSheet()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        CNewTabWidget sheets(nullptr, nullptr);
        int length = -1;
        int cursor = -1;
        m_dialogs->queueDialogAction([&](QDialog& dialog) {
            // The provider hands over the dialog as a plain QDialog. The rename uses this class,
            // whose edit() gives the input field.
            auto& input = static_cast<InputDialogFixedLen&>(dialog);
            // The timer is tied to the dialog and fires inside exec() below, so the text goes in
            // while the dialog is really running.
            QTimer::singleShot(0, &dialog, [&] {
                input.edit()->clear();
                // insert() goes through the same length limit as a pasted text. The length and the
                // cursor place are noted before OK, since the dialog is gone when the test
                // compares them: 25 typed characters leave 20.
                input.edit()->insert(typed);
                length = input.edit()->text().size();
                cursor = input.edit()->cursorPosition();
                for (QPushButton* button : dialog.findChildren<QPushButton*>())
                    if (button->text() == QLatin1String("OK"))
                        button->click();
            });
            return dialog.exec();
        });
        sheets.OnRenameTab();
        QCOMPARE(m_dialogs->dialogCount(), 1);
        QCOMPARE(length, qMin(typed.size(), 20));
        QCOMPARE(cursor, qMin(typed.size(), 20));
        QCOMPARE(sheets.tabText(0), name);
    }

    // The only sheet: the question is asked, the sheet stays.
    void removeOnlySheetKeepsIt()
    {
        CNewTabWidget sheets(nullptr, nullptr);
        // The queued click is on the first button, the same index that counts as Yes in the close
        // question. The sheet staying is therefore the widget's own rule for its last sheet and
        // not an answer of No.
        m_dialogs->queueBox(fxtest::CScriptedDialogs::click(0));
        sheets.OnRemoveTab();
        QCOMPARE(m_dialogs->boxes().size(), 1);
        QCOMPARE(m_dialogs->boxes()[0].text, QStringLiteral("Remove current sheet ?"));
        QCOMPARE(m_dialogs->boxes()[0].escapeButton, QStringLiteral("No"));
        QCOMPARE(sheets.count(), 1);
        sheets.OnAddTab(false);
        m_dialogs->queueBox(fxtest::CScriptedDialogs::click(0));
        // With two sheets the removal takes place, and the index form removes the sheet at the
        // index given although it need not be the current one.
        sheets.OnRemoveTabIndex(0);
        QCOMPARE(names(sheets), QStringList{"Sheet 2"});
    }

    // A copy of sheet 0 comes last, current, with the same shape, sizes and components.
    void copySheet()
    {
        // A copy is made by saving the sheet into a document of its own and loading it from there.
        // The components are therefore found again by their registry names, and both entries are
        // needed.
        m_registry[m_chart.handle()] = {"Windowcomponent", "TOLMAR", "Graphics Quarne"};
        m_registry[m_table.handle()] = {"Windowcomponent", "TOLMAR", "Table"};
        m_host.chart = m_chart.handle();
        // init() passes no close message on to the real core, so closing is played here by taking
        // the document's text, which closes it too. Otherwise the temporary document would stay
        // open in the real core.
        m_core->Answer(CORE_CLOSE_XML, [this](void*, FX_WPARAM w, FX_LPARAM) {
            coreXmlText text{0, nullptr, reinterpret_cast<void*>(w)};
            m_core->Send(m_core->Handle(), CORE_GET_TEXT_SIZE, reinterpret_cast<intptr_t>(&text), 0);
            QByteArray bytes(text.length, 0);
            text.bytes = reinterpret_cast<unsigned char*>(bytes.data());
            return m_core->Send(m_core->Handle(), CORE_TAKE_XML_TEXT, reinterpret_cast<intptr_t>(&text), 0);
        });
        QWidget window;
        window.resize(600, 400);
        auto* sheets = new CNewTabWidget(nullptr, &window);
        sheets->resize(600, 400);
        CNewSplitter* root = sheets->root(0);
        CSplitFrame* first = root->firstChild()->frame();
        first->showSimpleGUIModule(m_chart.handle());
        auto* second = new CSplitFrame(nullptr, sheets, nullptr);
        second->showSimpleGUIModule(m_table.handle());
        auto* pair = new CNewSplitter(nullptr, sheets, Qt::Horizontal, nullptr, nullptr);
        CNewSplitter* oldLeaf = root->firstChild();
        int pos = 0;
        // Takes the leaf out of the root without deleting it and reports the slot it was in. The
        // same leaf then goes into the new pair, so the frame and its component stay as they are.
        root->deleteNode(oldLeaf, pos);
        pair->insertFirst(oldLeaf);
        pair->insertSecond(new CNewSplitter(nullptr, sheets, Qt::Vertical, second, nullptr));
        root->insertFirst(pair);
        window.show();
        const int wide = pair->width();
        // The right side gets a fixed 200 and the left what remains after the handle, so the sizes
        // add up to the width. They are read back before the copy, as the splitter may have
        // adjusted them.
        pair->setSizes({wide - 200 - pair->handleWidth(), 200});
        const QList<int> sizes = pair->sizes();
        m_core->Clear();
        sheets->OnCopyTab();
        QCOMPARE(names(*sheets), (QStringList{"Sheet 1", "Copy Sheet 1"}));
        QCOMPARE(sheets->currentIndex(), 1);
        CNewSplitter* copy = sheets->root(1);
        QVERIFY(copy->firstChild());
        QCOMPARE(copy->firstChild()->orientation(), Qt::Horizontal);
        QVERIFY(copy->firstChild()->firstChild() && copy->firstChild()->secondChild());
        QCOMPARE(copy->getCount(), 2);
        QCOMPARE(copy->firstChild()->firstChild()->frame()->hosted().handle, m_chart.handle());
        QCOMPARE(copy->firstChild()->secondChild()->frame()->hosted().handle, m_table.handle());
        // The copied splitter gets its sizes once it has been laid out, so the test waits for
        // them.
        QTRY_COMPARE(copy->firstChild()->sizes(), sizes);
        // The loading state goes back to rest and the document is freed.
        QCOMPARE(m_core->Count(CORE_SYSTEM_IS_LOADING), 2);
        QCOMPARE(m_core->Count(CORE_CLOSE_XML), 1);
    }

    // When the temporary document cannot take the sheet's nodes, no half-built
    // sheet is added, the document is closed and loading is over again.
    void copySheetWithoutNodesStops()
    {
        // Plays a document that refuses the sheet's node: the message returns without a node for
        // names starting with "PageNumber" and goes on to the real core for all others.
        m_core->Answer(CORE_CREATE_NODE, [this](void*, FX_WPARAM w, FX_LPARAM l) {
            auto* request = reinterpret_cast<coreSzCreateNode*>(w);
            if (QByteArray(request->name).startsWith("PageNumber"))
                return 0;
            return SendMessageCallback(m_xml.get(), CORE_CREATE_NODE, w, l);
        });
        m_core->Answer(CORE_CLOSE_XML, [this](void*, FX_WPARAM w, FX_LPARAM) {
            coreXmlText text{0, nullptr, reinterpret_cast<void*>(w)};
            m_core->Send(m_core->Handle(), CORE_GET_TEXT_SIZE, reinterpret_cast<intptr_t>(&text), 0);
            QByteArray bytes(text.length, 0);
            text.bytes = reinterpret_cast<unsigned char*>(bytes.data());
            return m_core->Send(m_core->Handle(), CORE_TAKE_XML_TEXT, reinterpret_cast<intptr_t>(&text), 0);
        });
        std::vector<int> states;
        // Records the loading state as it is switched. The pair 1 and 0 proves that the switch
        // back also happens on the way out after a failure, where it is easily left out.
        m_core->Answer(CORE_SYSTEM_IS_LOADING, [&states](void*, FX_WPARAM w, FX_LPARAM) {
            states.push_back(reinterpret_cast<coreStateLoading*>(w)->state);
            return 0;
        });
        CNewTabWidget sheets(nullptr, nullptr);
        m_core->Clear();
        sheets.OnCopyTab();
        QCOMPARE(sheets.count(), 1);
        QCOMPARE(m_core->Count(CORE_CLOSE_XML), 1);
        QCOMPARE(states, (std::vector<int>{1, 0}));
        // No status text means that the copy stopped before it reported a new sheet.
        QVERIFY(m_host.notices.isEmpty());
    }

    // Two sheets hold the component, neither current: the later one ends current.
    void activateSheetOfComponent()
    {
        CNewTabWidget sheets(nullptr, nullptr);
        sheets.OnAddTab(false);
        sheets.OnAddTab(false);
        sheets.root(1)->firstChild()->frame()->showSimpleGUIModule(m_table.handle());
        sheets.root(2)->firstChild()->frame()->showSimpleGUIModule(m_table.handle());
        sheets.setCurrentIndex(0);
        sheets.SetActivePageForInterface(m_table.handle());
        QCOMPARE(sheets.currentIndex(), 2);
    }

    // A drag move selects a tab only while the bar is armed.
    void tabBarArmed()
    {
        CNewTabWidget sheets(nullptr, nullptr);
        sheets.OnAddTab(false);
        sheets.resize(400, 300);
        sheets.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheets));
        sheets.setCurrentIndex(1);
        CFXMainTabBar* bar = sheets.bar();
        // The bar takes screen points, so the middle of the tab has to be mapped from the bar's
        // own coordinates.
        const QPoint firstTab = bar->mapToGlobal(bar->tabRect(0).center());
        bar->setActiveBar(firstTab);
        QCOMPARE(sheets.currentIndex(), 1);
        // A real press on a tab arms the bar. The first selection while armed uses this up, so the
        // bar has to be pressed again before another drag move can switch the sheet.
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
        QVERIFY(bar->armed());
        bar->setActiveBar(firstTab);
        QCOMPARE(sheets.currentIndex(), 0);
        QVERIFY(!bar->armed());
    }

    // ---- placement

    // Beside the whole sheet: kind 1 side 0 puts the new frame left; kind 0
    // side 1 beside a frame puts it below.
    void splitBesideSheet()
    {
        CNewTabWidget sheets(nullptr, nullptr);
        sheets.resize(600, 400);
        CNewSplitter* root = sheets.root(0);
        CSplitFrame* old = root->firstChild()->frame();
        // Empties what building the widget may have reported, so the last notice below belongs to
        // the split.
        m_host.notices.clear();
        sheets.SplitMainWindow(nullptr, 1, 0, m_chart.handle());
        CNewSplitter* node = root->firstChild();
        QVERIFY(node && node->firstChild() && node->secondChild());
        // Kind 1 places frames side by side, which is a horizontal splitter. Side 0 puts the new
        // frame into the first slot, so the old one moves to the second.
        QCOMPARE(node->orientation(), Qt::Horizontal);
        QCOMPARE(node->secondChild()->frame(), old);
        QCOMPARE(node->firstChild()->frame()->hosted().handle, m_chart.handle());
        // Two equal halves of the sheet.
        QCOMPARE(node->sizes().size(), 2);
        QCOMPARE(node->sizes()[0], node->sizes()[1]);
        QCOMPARE(m_host.notices.last(), QStringLiteral("Work Component"));
    }

    void splitBesideFrame()
    {
        CNewTabWidget sheets(nullptr, nullptr);
        CNewSplitter* root = sheets.root(0);
        CSplitFrame* target = root->firstChild()->frame();
        // An odd height, so that the halves can come out equal only if the split computes them
        // once and uses the value for both sides.
        target->resize(300, 201);
        sheets.SplitInnerWindow(target, 0, 1, m_table.handle());
        CNewSplitter* node = root->firstChild();
        QVERIFY(node && node->firstChild() && node->secondChild());
        QCOMPARE(node->orientation(), Qt::Vertical);
        QCOMPARE(node->firstChild()->frame(), target);
        QCOMPARE(node->secondChild()->frame()->hosted().handle, m_table.handle());
        QCOMPARE(node->sizes().size(), 2);
        QCOMPARE(node->sizes()[0], node->sizes()[1]);
    }

    // Replacing a component: an empty frame hosts at once; a hosted one asks,
    // naming both, and No leaves everything.
    void replaceComponent_data()
    {
        // The answer is the index of the button in the box, and -1 means that no box may come up,
        // so nothing is queued for it.
        QTest::addColumn<bool>("hosted");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("empty frame") << false << -1 << true;
        QTest::newRow("No") << true << 1 << false;
        QTest::newRow("Yes") << true << 0 << true;
    }
    void replaceComponent()
    {
        QFETCH(bool, hosted);
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        CNewTabWidget sheets(nullptr, nullptr);
        CSplitFrame* target = sheets.root(0)->firstChild()->frame();
        if (hosted)
            target->showSimpleGUIModule(m_chart.handle());
        if (answer >= 0)
            m_dialogs->queueBox(fxtest::CScriptedDialogs::click(answer));
        // Kind 4 stands for replacing and has no side, hence the -1. The frame stays the same
        // object and only its component changes, so the number of components on the sheet is still
        // 1.
        sheets.SplitInnerWindow(target, 4, -1, m_table.handle());
        QCOMPARE(m_dialogs->boxes().size(), hosted ? 1 : 0);
        if (hosted)
            QCOMPARE(m_dialogs->boxes()[0].text, QStringLiteral("Replace component \"Chart\" for component \"Table\""));
        QCOMPARE(target->hosted().handle, replaced ? m_table.handle() : m_chart.handle());
        QCOMPARE(sheets.getCountDataOnPage(), 1);
    }

    // Closing the only frame empties it; closing one of two leaves one leaf.
    void closeFrames()
    {
        CNewTabWidget sheets(nullptr, nullptr);
        CNewSplitter* root = sheets.root(0);
        CSplitFrame* only = root->firstChild()->frame();
        only->showSimpleGUIModule(m_chart.handle());
        // A sheet has to keep at least one frame, so the only one is emptied and stays where it
        // was. The frame can be used again right away for the next component.
        sheets.CloseSplitWindow(only);
        QCOMPARE(root->firstChild()->frame(), only);
        QVERIFY(only->isEmptyComponent());
        sheets.SplitMainWindow(nullptr, 1, 1, m_table.handle());
        CNewSplitter* node = root->firstChild();
        CSplitFrame* added = node->secondChild()->frame();
        // The frame is watched because it is deleted a little later and not within the call. Its
        // slot is already empty by then, which the two checks before the waiting one show.
        QPointer<CSplitFrame> gone(added);
        sheets.CloseSplitWindow(added);
        // The split node stays with a single child. It is not collapsed by closing, so the pointer
        // to it is still good here.
        QCOMPARE(node->secondChild(), nullptr);
        QCOMPARE(node->firstChild()->frame(), only);
        QTRY_VERIFY(!gone);
        QCOMPARE(m_core->Last(FX_WINDOWCOMPONENT_DELETE)->target, m_table.handle());
    }

    // The strip's Close, answered Yes, closes a frame of the current sheet
    // through the sheet: the frame leaves the tree.
    void stripCloseClosesThroughSheet()
    {
        CNewTabWidget sheets(nullptr, nullptr);
        sheets.root(0)->firstChild()->frame()->showSimpleGUIModule(m_chart.handle());
        sheets.SplitMainWindow(nullptr, 1, 1, m_table.handle());
        CSplitFrame* added = sheets.root(0)->firstChild()->secondChild()->frame();
        m_dialogs->queueBox(fxtest::CScriptedDialogs::click(0));
        // Works the strip's button directly. It asks first, and the queued click answers Yes. The
        // frame then finds its sheet widget by itself and goes through the same path as
        // CloseSplitWindow().
        added->control()->clickedButton();
        QCOMPARE(sheets.getCountDataOnPage(), 1);
    }

    // Floating out the only frame leaves an empty "topLeft" frame; it cannot go back.
    void floatOnlyFrame()
    {
        CNewTabWidget sheets(nullptr, nullptr);
        CNewSplitter* root = sheets.root(0);
        CSplitFrame* only = root->firstChild()->frame();
        // The sheet may not be left without a frame, so an empty one takes the place of the one
        // that goes. That also means that the old slot is lost.
        sheets.addInWidgetList(only);
        QVERIFY(sheets.widgetInList(only));
        QVERIFY(only->isWindow());
        QVERIFY(!only->isVisible());
        QCOMPARE(only->control()->state(), Floating);
        CSplitFrame* left = root->firstChild()->frame();
        QVERIFY(left && left != only);
        QCOMPARE(left->objectName(), QStringLiteral("topLeft"));
        // Without a parent node on record there is no place to return to, so the attempt below
        // changes nothing: the sheet keeps its new frame and the other goes on floating.
        QCOMPARE(only->savedPlace().parent, nullptr);
        sheets.SplitFlyFrameWindow(only);
        QCOMPARE(root->firstChild()->frame(), left);
        QCOMPARE(only->control()->state(), Floating);
    }

    // A frame floated out of a pair comes back to its slot with the old sizes.
    void floatAndBack()
    {
        QWidget window;
        window.resize(600, 400);
        auto* sheets = new CNewTabWidget(nullptr, &window);
        sheets->resize(600, 400);
        window.show();
        CNewSplitter* root = sheets->root(0);
        sheets->SplitMainWindow(nullptr, 1, 0, m_chart.handle());
        CNewSplitter* node = root->firstChild();
        CSplitFrame* moved = node->firstChild()->frame();
        node->setSizes({200, node->width() - 200 - node->handleWidth()});
        const QList<int> sizes = node->sizes();
        sheets->addInWidgetList(moved);
        // The place is recorded by its parent node together with the slot and sizes. The node has
        // to stay alive with its one child, otherwise the frame could not come back into it.
        QCOMPARE(moved->savedPlace().parent, node);
        QVERIFY(!node->firstChild() || !node->secondChild());
        sheets->SplitFlyFrameWindow(moved);
        QCOMPARE(root->firstChild(), node);
        QVERIFY(node->firstChild() && node->secondChild());
        QCOMPARE(node->firstChild()->frame(), moved);
        QCOMPARE(moved->control()->state(), InSheet);
        QTRY_COMPARE(node->sizes(), sizes);
        // Returning to the sheet and leaving the list are checked apart: the state given here is
        // the one that the frame has already reached.
        sheets->delFromWidgetList(moved, InSheet);
        QVERIFY(!sheets->widgetInList(moved));
    }

    // One frame alone over its sheet, and back with the recorded sizes.
    void fullSheetDisplay()
    {
        QWidget window;
        window.resize(600, 400);
        auto* sheets = new CNewTabWidget(nullptr, &window);
        sheets->resize(600, 400);
        window.show();
        sheets->OnAddTab(false);
        sheets->setCurrentIndex(0);
        // A name set by the user, to see that it survives both exchanges of the page widget, since
        // a tab that is taken out and put in again would start with a new text.
        sheets->setTabText(0, QStringLiteral("Mine"));
        CNewSplitter* root = sheets->root(0);
        sheets->SplitMainWindow(nullptr, 1, 0, m_chart.handle());
        CNewSplitter* node = root->firstChild();
        node->setSizes({200, node->width() - 200 - node->handleWidth()});
        const QList<int> sizes = node->sizes();
        CSplitFrame* frame = node->firstChild()->frame();
        CNewSplitter* leaf = node->firstChild();
        sheets->saveDataFromFullScreen(root, frame);
        QVERIFY(sheets->isFullScreenMode());
        // The tab page is now the frame's leaf and not the sheet's root. Code that takes the page
        // widget for the root therefore has to ask first whether this mode is on.
        QCOMPARE(sheets->widget(0), static_cast<QWidget*>(leaf));
        QCOMPARE(sheets->tabText(0), QStringLiteral("Mine"));
        QCOMPARE(sheets->count(), 2);
        // Another sheet becomes current before the way back, to show that restoring finds the
        // right sheet by the leaf it is given and makes that sheet current again.
        sheets->setCurrentIndex(1);
        sheets->restoreDataFromFullScreen(leaf, true);
        QCOMPARE(sheets->currentIndex(), 0);
        QCOMPARE(sheets->widget(0), static_cast<QWidget*>(root));
        QCOMPARE(sheets->tabText(0), QStringLiteral("Mine"));
        // The leaf returns to the slot it came from and the split gets its recorded sizes, so
        // nothing of the tree has changed after going there and back.
        QCOMPARE(node->firstChild(), leaf);
        QVERIFY(!sheets->isFullScreenMode());
        QTRY_COMPARE(node->sizes(), sizes);
    }

    void frameRect()
    {
        CNewTabWidget sheets(nullptr, nullptr);
        sheets.resize(400, 300);
        sheets.bar()->setFixedHeight(25);
        QRect rect;
        sheets.getFrameRect(rect);
        // Both corners belong to the rectangle. With a height of 300 and a tab bar of 25 the
        // frames have the rows 0 to 274, and the width of 400 ends at 399.
        QCOMPARE(rect, QRect(QPoint(0, 0), QPoint(399, 274)));
    }

    // Splitting a sheet of two components keeps both in the tree.
    void splitTwoComponentSheet()
    {
        CNewTabWidget sheets(nullptr, nullptr);
        sheets.resize(600, 400);
        CNewSplitter* root = sheets.root(0);
        root->firstChild()->frame()->showSimpleGUIModule(m_chart.handle());
        auto* second = new CSplitFrame(nullptr, &sheets, nullptr);
        second->showSimpleGUIModule(m_table.handle());
        // Here the root itself holds two leaves, which a sheet built by splitting does not have.
        // It is the case where adding beside the whole sheet could lose the second one.
        root->insertSecond(new CNewSplitter(nullptr, &sheets, Qt::Vertical, second, nullptr));
        QCOMPARE(root->getCount(), 2);
        sheets.SplitMainWindow(nullptr, 1, 1, m_editor.handle());
        QCOMPARE(root->getCount(), 3);
        QVERIFY(root->findComponentForInterface(m_chart.handle()));
        QVERIFY(root->findComponentForInterface(m_table.handle()));
        QVERIFY(root->findComponentForInterface(m_editor.handle()));
        // All three frames now stand under the root's first slot. The old second child has moved
        // there with its neighbour, so the root is back to the usual form of one child.
        QCOMPARE(root->secondChild(), nullptr);
    }


    // A sheet showing one frame alone goes with its whole tree, once, whether
    // it is removed or the sheet widget goes (the sanitizer sees a second delete).
    void fullSheetGoesWithItsTree_data()
    {
        QTest::addColumn<bool>("removeSheet");
        QTest::newRow("sheet removed") << true;
        QTest::newRow("widget deleted") << false;
    }
    void fullSheetGoesWithItsTree()
    {
        QFETCH(bool, removeSheet);
        QWidget window;
        window.resize(600, 400);
        auto* sheets = new CNewTabWidget(nullptr, &window);
        sheets->resize(600, 400);
        window.show();
        sheets->OnAddTab(false);
        sheets->setCurrentIndex(0);
        CNewSplitter* root = sheets->root(0);
        sheets->SplitMainWindow(nullptr, 1, 0, m_chart.handle());
        // Both frames are watched: the one shown alone, whose leaf was taken out of the tree for
        // the time being, and the one left in the hidden tree. Each has to go with the sheet.
        QPointer<CSplitFrame> frame = root->firstChild()->firstChild()->frame();
        QPointer<CSplitFrame> other = root->firstChild()->secondChild()->frame();
        sheets->saveDataFromFullScreen(root, frame);
        QVERIFY(sheets->isFullScreenMode(0));
        if (removeSheet) {
            // In this mode the tab page is the leaf, so removing the sheet has to take along the
            // hidden root as well and forget the recorded state, or a later sheet at index 0 would
            // be taken for a full one.
            sheets->removePage(sheets->root(0));
            QCOMPARE(sheets->count(), 1);
            QVERIFY(!sheets->isFullScreenMode(0));
        } else {
            delete sheets;
        }
        QVERIFY(!frame);
        QVERIFY(!other);
    }

    // ---- sheets in the workspace

    // Loading: the default chart sheets stand in for a workspace without
    // usable sheets, each chart handed its instrument; an empty sheet node
    // gives the default sheet of its position, none beyond the eleventh.
    void loadSheets_data()
    {
        QTest::addColumn<int>("saved");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QList<int>>("cleared");
        QTest::addColumn<bool>("writeCurrent");
        QTest::addColumn<int>("sheetCount");
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("charts");
        const QStringList all = {"EUR", "GBP", "JPY", "CHF", "AUD", "NZD", "CAD", "CADJPY", "CHFJPY", "EURCHF",
                                 "EURJPY"};
        // The instruments of the default charts by position, the first sheet being EUR. A version
        // of 0 or a count of 0 makes the load ignore what is stored, so all eleven come although
        // two sheets were saved.
        QTest::newRow("version 0") << 2 << 0 << 2 << QList<int>() << true << 11 << 0 << all;
        QTest::newRow("no sheets") << 2 << 1 << 0 << QList<int>() << true << 11 << 0 << all;
        // Sheets 1 and 3 load from their nodes and the emptied second one gets the default chart
        // of the second position, GBP. The sheet added last was current when saving, hence index
        // 2.
        QTest::newRow("second sheet empty") << 3 << 1 << 3 << QList<int>{2} << true << 3 << 2 << QStringList{"GBP"};
        // No default exists for positions 12 and 13, so these sheets are left out and 11 remain.
        // The saved current sheet was the last of the 13 and is no longer there, so the first one
        // is chosen.
        QTest::newRow("12 and 13 empty") << 13 << 1 << 13 << QList<int>{12, 13} << true << 11 << 0 << QStringList();
        // 100 and 65 sheets are more than a workspace may have and bring the defaults. 64 is
        // allowed, but its nodes are empty, so the first eleven get their default charts and the
        // others nothing.
        QTest::newRow("100 sheets") << 0 << 1 << 100 << QList<int>() << true << 11 << 0 << all;
        QTest::newRow("65 sheets") << 0 << 1 << 65 << QList<int>() << true << 11 << 0 << all;
        QTest::newRow("64 sheets") << 0 << 1 << 64 << QList<int>() << true << 11 << 0 << all;
        QTest::newRow("no current sheet") << 0 << 1 << 3 << QList<int>() << false << 3 << 1
                                          << QStringList{"EUR", "GBP", "JPY"};
    }
    void loadSheets()
    {
        QFETCH(int, saved);
        QFETCH(int, version);
        QFETCH(int, pages);
        QFETCH(QList<int>, cleared);
        QFETCH(bool, writeCurrent);
        QFETCH(int, sheetCount);
        QFETCH(int, current);
        QFETCH(QStringList, charts);
        int provider = 0;
        m_host.chart = m_chart.handle();
        // Any address will do as provider, since the test only compares the pointer that arrives
        // in the description.
        m_host.provider = &provider;
        auto node = sheetsNode(saved, version, pages, cleared, writeCurrent);
        std::vector<Handed> handed;
        recordHandedLists(handed);
        CNewTabWidget sheets(nullptr, nullptr);
        sheets.resize(600, 400);
        sheets.Serialize(node.get(), "Sheets", 1);
        // The busy mark is set while a load is under way. It has to be off again afterwards, also
        // when the defaults were used.
        QVERIFY(!sheets.busy());
        QCOMPARE(sheets.count(), sheetCount);
        QCOMPARE(sheets.currentIndex(), current);
        QStringList instruments;
        for (const Handed& one : handed) {
            QCOMPARE(one.target, m_chart.handle());
            QCOMPARE(one.count, 1);
            const INDICATOR_DESCRIPTION& d = one.items.at(0);
            const auto* bytes = reinterpret_cast<const char*>(&d);
            // The provider and the quote type are read at their offsets in the record, and the
            // pointer that the host gave out has to have been passed on unchanged.
            QCOMPARE(*reinterpret_cast<void* const*>(bytes + offsetof(INDICATOR_DESCRIPTION, provider)),
                     static_cast<void*>(&provider));
            QCOMPARE(QByteArray(bytes + offsetof(INDICATOR_DESCRIPTION, quoteType)), QByteArray("Middle"));
            QCOMPARE(d.period.letter, 'I');
            QCOMPARE(d.period.count, 0);
            QCOMPARE(d.period.second, 0);
            QCOMPARE(legacy::boundedUtf16(d.title, 255), QString());
            QCOMPARE(d.kind, 0);
            QCOMPARE(d.word, 0);
            instruments << instrumentOf(d);
        }
        // The order counts too: the first chart sheet gets the first instrument. Sheets loaded
        // from their own nodes hand over no list, so they do not appear here.
        QCOMPARE(instruments, charts);
        int chartSheets = 0;
        for (int i = 0; i < sheets.count(); ++i)
            if (sheets.root(i)->findComponentForInterface(m_chart.handle()))
                ++chartSheets;
        QCOMPARE(chartSheets, charts.size());
        // Every sheet stands on a tree of its own frames.
        for (int i = 0; i < sheets.count(); ++i)
            QVERIFY(sheets.root(i) && sheets.root(i)->getFirstFrame());
    }

    // Saved and loaded back: the trees' shapes, sizes and components, the
    // floating frames, the names from the captions; every component is asked
    // for its own values on save and handed them on load.
    void sheetsRoundTrip()
    {
        m_registry[m_chart.handle()] = {"Windowcomponent", "TOLMAR", "Graphics Quarne"};
        m_registry[m_table.handle()] = {"Windowcomponent", "TOLMAR", "Table"};
        m_registry[m_editor.handle()] = {"Windowcomponent", "TOLMAR", "VorlangIndicators"};
        // Without this the editor would have the same caption as the chart, and the list of
        // floating captions at the end could not tell which frame it names.
        m_editor.name = QStringLiteral("Editor");
        m_host.chart = m_chart.handle();
        answerCaptions();
        auto node = freshNode();
        QList<int> sizes;
        {
            QWidget window;
            auto* source = new CNewTabWidget(nullptr, &window);
            window.resize(600, 425);
            source->resize(600, 425);
            window.show();
            source->root(0)->getFirstFrame()->showSimpleGUIModule(m_chart.handle());
            source->SplitMainWindow(nullptr, 1, 1, m_table.handle());
            source->SplitInnerWindow(source->root(0)->findComponentForInterface(m_table.handle()), 0, 1,
                                     m_editor.handle());
            source->OnAddTab(false);
            source->root(1)->getFirstFrame()->showSimpleGUIModule(m_table.handle());
            source->SplitMainWindow(nullptr, 1, 0, m_chart.handle());
            // The second sheet is saved while one of its frames fills it. The save has to reach
            // the whole tree behind that frame, which the count of two frames after loading
            // confirms.
            source->saveDataFromFullScreen(source->root(1), source->root(1)->getFirstFrame()); // one frame alone
            QVERIFY(source->isFullScreenMode(1));
            sizes = source->root(0)->sizes();
            source->setCurrentIndex(0);
            // Two floating frames out of the first sheet's three.
            source->addInWidgetList(source->root(0)->findComponentForInterface(m_editor.handle()));
            source->addInWidgetList(source->root(0)->findComponentForInterface(m_table.handle()));
            QCOMPARE(source->floatingFrames().size(), 2);
            source->SplitMainWindow(nullptr, 1, 1, m_table.handle());
            sizes = source->root(0)->firstChild()->sizes();
            m_core->Clear();
            source->Serialize(node.get(), "Sheets", 0);
            QVERIFY(!source->busy());
            QVERIFY(source->isFullScreenMode(1));
            QCOMPARE(source->currentIndex(), 0);
            // Two components on each sheet and two floating ones. The mark checked above also
            // shows that saving leaves a sheet that one frame fills in that state.
            QCOMPARE(m_core->Count(CORE_SAVE_REQUEST), 6);
        }
        node = freshNode();
        QCOMPARE(node->readInteger("VersionPage", -1), 1);
        QCOMPARE(node->readInteger("PageCountQuarne", -1), 2);
        QCOMPARE(node->readInteger("CurrentPageQuarne", -1), 0);
        m_core->Clear();
        QWidget window;
        auto* sheets = new CNewTabWidget(nullptr, &window);
        window.resize(600, 425);
        sheets->resize(600, 425);
        window.show();
        sheets->Serialize(node.get(), "Sheets", 1);
        QCOMPARE(m_core->Count(CORE_LOAD_REQUEST), 6);
        QVERIFY(!sheets->busy());
        QCOMPARE(sheets->count(), 2);
        QCOMPARE(sheets->currentIndex(), 0);
        // The full display is not part of what a workspace brings back: the sheet loads with both
        // frames in view.
        QVERIFY(!sheets->isFullScreenMode(1));
        CNewSplitter* first = sheets->root(0);
        QCOMPARE(first->getCount(), 2);
        QCOMPARE(first->firstChild()->orientation(), Qt::Horizontal);
        QCOMPARE(first->firstChild()->sizes(), sizes);
        QVERIFY(first->findComponentForInterface(m_chart.handle()));
        QVERIFY(first->findComponentForInterface(m_table.handle()));
        // The tab text is made of the components' captions in walk order, with five blanks between
        // them.
        QCOMPARE(sheets->tabText(0), QStringLiteral("Chart     Table"));
        CNewSplitter* second = sheets->root(1);
        QCOMPARE(second->getCount(), 2);
        QCOMPARE(sheets->tabText(1), QStringLiteral("Chart     Table"));
        QCOMPARE(sheets->floatingFrames().size(), 2);
        QStringList floating;
        for (QWidget* item : sheets->floatingFrames()) {
            auto* frame = qobject_cast<CSplitFrame*>(item);
            QVERIFY(frame);
            // A floating frame has to be a window of its own after the load, not a child of the
            // window that holds the sheets.
            QVERIFY(!frame->parentWidget());
            floating << frame->caption();
        }
        QCOMPARE(floating, (QStringList{"Editor", "Table"}));
    }


    // The node text of a known set of sheets equals the golden file, and the
    // golden text loads back to the same shapes, sizes and components and
    // saves to the same text.
    void sheetsGoldenText()
    {
        m_registry[m_chart.handle()] = {"Windowcomponent", "TOLMAR", "Graphics Quarne"};
        m_registry[m_table.handle()] = {"Windowcomponent", "TOLMAR", "Table"};
        m_registry[m_editor.handle()] = {"Windowcomponent", "TOLMAR", "VorlangIndicators"};
        m_host.chart = m_chart.handle();
        answerCaptions();
        // The core writes UTF-16; the golden file keeps the same text in UTF-8.
        const QString goldenPath = QFINDTESTDATA("golden/sheets.xml");
        QFile golden(goldenPath);
        // The path is part of the message, as it is empty when the test data was not found.
        QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(goldenPath));
        const QString wantedText = QString::fromUtf8(golden.readAll());
        const QByteArray wanted(reinterpret_cast<const char*>(wantedText.utf16()), wantedText.size() * 2);
        QByteArray written;
        QList<int> sizes;
        {
            QWidget window;
            window.resize(600, 425);
            auto* sheets = new CNewTabWidget(nullptr, &window);
            // A fixed size for everything, because the splitter sizes go into the text and would
            // otherwise differ from the golden file.
            sheets->setGeometry(0, 0, 600, 425);
            window.show();
            buildKnownSheets(sheets);
            sizes = sheets->root(0)->firstChild()->sizes();
            auto node = freshNode();
            m_core->Clear();
            sheets->Serialize(node.get(), "Sheets", 0);
            // Every hosted component is asked for its own values.
            QCOMPARE(m_core->Count(CORE_SAVE_REQUEST), 6);
            // Taken while the sheets still stand. This closes the document, so the text loaded
            // below has to come from the golden file and not from what is left of the save.
            written = takeDocumentText();
        }
        QString writtenText =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(written.constData()), written.size() / 2);
        // The text's terminator is no part of it.
        while (writtenText.endsWith(QChar(0)))
            writtenText.chop(1);
        // Kept with the test output for a look when the two differ.
        QFile out(QCoreApplication::applicationDirPath() + "/legacy-sheets-written.xml");
        if (out.open(QIODevice::WriteOnly))
            out.write(writtenText.toUtf8());
        QCOMPARE(writtenText, wantedText);

        documentFromText(wanted);
        auto node = freshNode();
        QWidget window;
        window.resize(600, 425);
        auto* sheets = new CNewTabWidget(nullptr, &window);
        sheets->setGeometry(0, 0, 600, 425);
        window.show();
        m_core->Clear();
        sheets->Serialize(node.get(), "Sheets", 1);
        QCOMPARE(m_core->Count(CORE_LOAD_REQUEST), 6);
        QCOMPARE(sheets->count(), 2);
        QCOMPARE(sheets->root(0)->getCount(), 3);
        QCOMPARE(sheets->root(1)->getCount(), 1);
        // The same sizes as in the widget that was saved, compared after the window is on the
        // screen so that the splitter has really been laid out.
        QCOMPARE(sheets->root(0)->firstChild()->sizes(), sizes);
        QCOMPARE(sheets->floatingFrames().size(), 2);
        for (void* handle : {m_chart.handle(), m_table.handle(), m_editor.handle()})
            QVERIFY(sheets->root(0)->findComponentForInterface(handle));
        QCOMPARE(sheets->tabText(0), QStringLiteral("Chart     Table     Chart"));
        // Named from the components' captions, whatever name was saved.
        QCOMPARE(sheets->tabText(1), QStringLiteral("Table"));
    }

    // The floating frames a workspace may ask for are bounded.
    void floatingFramesBounded_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("loaded");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("two") << 2 << 2;
        QTest::newRow("32") << 32 << 32;
        // One more than allowed drops all floating frames and does not cut the list to 32, so a
        // count like this is taken as damage. A negative count likewise gives none.
        QTest::newRow("33") << 33 << 0;
        QTest::newRow("negative") << -5 << 0;
    }
    void floatingFramesBounded()
    {
        QFETCH(int, stored);
        QFETCH(int, loaded);
        auto node = freshNode();
        node->writeInteger("VersionPage", 1);
        node->writeInteger("PageCountQuarne", 1);
        node->writeParameters();
        {
            // Only the count is written, without any item node. The frames are still made from the
            // count alone, so the bound on this number is what limits them.
            std::unique_ptr<CXMLWorkData> list(node->createNode("WidgetList", 0));
            QVERIFY(list);
            list->writeInteger("CountWidgetList", stored);
            list->writeParameters();
        }
        node = freshNode();
        CNewTabWidget sheets(nullptr, nullptr);
        sheets.Serialize(node.get(), "Sheets", 1);
        QCOMPARE(sheets.count(), 1);
        QCOMPARE(sheets.floatingFrames().size(), loaded);
    }

    // Sheets around given components: one frame, or two halves side by side,
    // only the first with the focus mark; each component handed its own list.
    void componentSheets_data()
    {
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("leftList");
        QTest::addColumn<bool>("rightList");
        QTest::addColumn<int>("handed");
        QTest::addColumn<QString>("name");
        QTest::newRow("one with list") << false << true << false << 1 << QStringLiteral("Chart");
        QTest::newRow("one without list") << false << false << false << 0 << QStringLiteral("Chart");
        QTest::newRow("two, right list") << true << false << true << 1 << QStringLiteral("Chart     Table");
        QTest::newRow("two, both lists") << true << true << true << 2 << QStringLiteral("Chart     Table");
    }
    void componentSheets()
    {
        QFETCH(bool, right);
        QFETCH(bool, leftList);
        QFETCH(bool, rightList);
        QFETCH(int, handed);
        QFETCH(QString, name);
        std::vector<Handed> lists;
        recordHandedLists(lists);
        answerCaptions();
        INDICATOR_DESCRIPTION description;
        std::memset(&description, 0, sizeof(description));
        // One description of zeros is enough, as the test checks who gets a list and not what is
        // in it. Both sides share the same list.
        INDICATOR_DESCRIPTION_LIST list{1, &description};
        QWidget window;
        // An odd width, so the two halves may differ by one pixel, which the comparison below
        // allows.
        window.resize(601, 425);
        CNewTabWidget& sheets = *new CNewTabWidget(nullptr, &window);
        sheets.resize(601, 425);
        window.show();
        // A list may be missing for either side, and the right component may be missing too. The
        // sheet then has one frame, and no list message goes to a component that was given none.
        sheets.addTabQuarne(m_chart.handle(), leftList ? &list : nullptr, right ? m_table.handle() : nullptr,
                            rightList ? &list : nullptr);
        QCOMPARE(sheets.count(), 2);
        QCOMPARE(sheets.currentIndex(), 1);
        QCOMPARE(sheets.tabText(1), name);
        CNewSplitter* root = sheets.root(1);
        QCOMPARE(root->orientation(), Qt::Horizontal);
        QCOMPARE(root->getCount(), right ? 2 : 1);
        QCOMPARE(root->firstChild()->frame()->objectName(), QStringLiteral("Left"));
        QVERIFY(root->firstChild()->frame()->title()->focusMark());
        if (right) {
            QCOMPARE(root->secondChild()->frame()->objectName(), QStringLiteral("Right"));
            QVERIFY(!root->secondChild()->frame()->title()->focusMark());
            // Two equal halves, however the splitter lays them out.
            QTRY_VERIFY(root->sizes().value(0) > 100);
            QVERIFY(qAbs(root->sizes().value(0) - root->sizes().value(1)) <= 1);
        }
        QCOMPARE(int(lists.size()), handed);
        // Each list must have gone to a component for which the row has one. With the number
        // checked just before, a list sent to the wrong side fails here.
        for (const Handed& one : lists) {
            const bool toChart = one.target == m_chart.handle();
            QVERIFY(toChart ? leftList : rightList);
        }
    }


    // ---- component mirror

    // The nine positions of the box: the new frame's place, or the focused
    // frame's component replaced, whichever way the item is inserted.
    void mirrorPositions_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("side");
        // Target 0 places the new frame beside the whole sheet and target 1 beside the focused
        // frame. Kind 1 means side by side and kind 0 one above the other, and side 0 is the left
        // or upper place.
        QTest::newRow("extreme left") << 0 << "add" << 0 << 1 << 0;
        QTest::newRow("top of screen") << 1 << "add" << 0 << 0 << 0;
        QTest::newRow("bottom of screen, double click") << 2 << "double click" << 0 << 0 << 1;
        QTest::newRow("extreme right, Return") << 3 << "return" << 0 << 1 << 1;
        QTest::newRow("left of component") << 4 << "add" << 1 << 1 << 0;
        QTest::newRow("upper of component") << 5 << "add" << 1 << 0 << 0;
        QTest::newRow("lower of component, Enter") << 6 << "enter" << 1 << 0 << 1;
        QTest::newRow("right of component") << 7 << "add" << 1 << 1 << 1;
        // The last position replaces the focused frame's component. It has kind 4 and no side.
        QTest::newRow("replace") << 8 << "add" << 1 << 4 << -1;
    }
    void mirrorPositions()
    {
        QFETCH(int, index);
        QFETCH(QString, how);
        QFETCH(int, target);
        QFETCH(int, kind);
        QFETCH(int, side);
        // The box's positions come from this table by index. Checking the entry first shows
        // whether a failure further down lies in the table or in the placing.
        QCOMPARE(alignTextData[index].target, target);
        QCOMPARE(alignTextData[index].kind, kind);
        QCOMPARE(alignTextData[index].side, side);
        auto scene = mirrorScene();
        CNewTabWidget* sheets = scene->sheets;
        fxComponent* page = scene->page;
        QCOMPARE(page->mirror()->items().size(), 2);
        ItemMirror* table = itemOf(page, m_table.handle());
        QVERIFY(table);
        QCOMPARE(table->caption(), QStringLiteral("Table"));
        page->positionBox()->box()->setCurrentIndex(index);
        if (kind == 4)
            m_dialogs->queueBox(fxtest::CScriptedDialogs::click(0));
        // The same insertion can be started in four ways. A double click names its item by itself,
        // while the button and the two keys use the item selected before.
        if (how == "double click") {
            mouse(page->mirror(), QEvent::MouseButtonDblClick, centreOf(table));
        } else {
            page->mirror()->setFixed(table);
            if (how == "add") {
                page->addButton()->click();
            } else {
                QKeyEvent key(QEvent::KeyPress, how == "return" ? Qt::Key_Return : Qt::Key_Enter, Qt::NoModifier);
                QApplication::sendEvent(page, &key);
            }
        }
        CNewSplitter* root = sheets->root(0);
        CSplitFrame* chart = root->findComponentForInterface(m_chart.handle());
        CSplitFrame* added = root->findComponentForInterface(m_table.handle());
        QVERIFY(added);
        // Replacing asks first and is answered Yes. Afterwards the chart is gone and the sheet
        // still has one frame, so there is no neighbour to check.
        if (kind == 4) {
            QCOMPARE(m_dialogs->boxes().size(), 1);
            QCOMPARE(chart, nullptr);
            QCOMPARE(root->getCount(), 1);
            return;
        }
        QVERIFY(chart);
        QCOMPARE(root->getCount(), 2);
        CNewSplitter* parent = nullptr;
        // The new frame's leaf and its parent node tell where it was placed: the parent's
        // direction has to fit the kind and the leaf's slot the side.
        CNewSplitter* leaf = root->findFrame(added, &parent);
        QVERIFY(leaf && parent);
        QCOMPARE(parent->orientation(), getTypeSplit(kind));
        QCOMPARE(parent->getPos(leaf), side);
        CNewSplitter* other = side == 0 ? parent->secondChild() : parent->firstChild();
        QVERIFY(other);
        // Beside the whole sheet the new split is the root's only child. Beside the focused frame
        // the other slot has to hold the chart itself.
        if (target == 0)
            QCOMPARE(parent, root->firstChild()); // beside the whole sheet
        else
            QCOMPARE(other->frame(), chart); // beside the focused frame
    }

    // Replacing with no focused frame in the sheet inserts nothing.
    void mirrorReplaceWithoutFocus()
    {
        auto scene = mirrorScene();
        // Takes the mark from all frames, so the position that refers to the focused component has
        // nothing to refer to. Not even the question may come up.
        scene->sheets->changeFocusFrame(false);
        QCOMPARE(scene->sheets->getFocusFrame(), nullptr);
        scene->page->positionBox()->box()->setCurrentIndex(8);
        scene->page->mirror()->setFixed(itemOf(scene->page, m_table.handle()));
        scene->page->pushAddButton();
        QCOMPARE(scene->sheets->root(0)->getCount(), 1);
        QVERIFY(!scene->sheets->root(0)->findComponentForInterface(m_table.handle()));
        QVERIFY(m_dialogs->boxes().isEmpty());
    }

    // The shadow over the half the new frame takes.
    void mirrorShadow_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("side");
        QTest::addColumn<QRect>("shadow");
        // Half of 206 is 103, so the lower half starts at 20 + 103. For the width of 301 the half
        // is rounded down to 150, and the right half starts at 10 + 150.
        QTest::newRow("lower half") << QSize(300, 206) << 0 << 1 << QRect(10, 20 + 103, 300, 103);
        QTest::newRow("upper half") << QSize(300, 206) << 0 << 0 << QRect(10, 20, 300, 103);
        QTest::newRow("right half") << QSize(301, 200) << 1 << 1 << QRect(10 + 150, 20, 150, 200);
        QTest::newRow("left half") << QSize(301, 200) << 1 << 0 << QRect(10, 20, 150, 200);
        QTest::newRow("replace: all") << QSize(301, 200) << 4 << -1 << QRect(10, 20, 301, 200);
    }
    void mirrorShadow()
    {
        QFETCH(QSize, area);
        QFETCH(int, kind);
        QFETCH(int, side);
        QFETCH(QRect, shadow);
        auto scene = mirrorScene();
        mirrorWidget* mirror = scene->page->mirror();
        // The shadow exists only during a drag, so the press on an item has to come first. Its
        // place is then set directly, with numbers that do not depend on the scene.
        mouse(mirror, QEvent::MouseButtonPress, centreOf(itemOf(scene->page, m_table.handle())));
        QVERIFY(mirror->shadow());
        QVERIFY(mirror->dragging());
        mirror->setSizeBackWidget(QPoint(10, 20), area.width(), area.height(), kind, side);
        QCOMPARE(mirror->shadow()->geometry(), shadow);
        QVERIFY(mirror->shadow()->isVisible());
        // The release has to be sent to end the drag and remove the shadow. The point is far from
        // every frame, so nothing is inserted.
        mouse(mirror, QEvent::MouseButtonRelease, QPoint(-500, -500));
        QCOMPARE(mirror->shadow(), nullptr);
    }

    // The chosen position in the workspace; an index outside the box chooses
    // its first entry.
    void mirrorPositionSaved_data()
    {
        // The value -100 is a mark for the test alone: the row then writes no node at all.
        QTest::addColumn<int>("stored"); // -100: no key
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("text");
        QTest::newRow("7") << 7 << 7 << QStringLiteral("Insert right area of component");
        QTest::newRow("42") << 42 << 0 << QStringLiteral("Insert extreme left of screen");
        QTest::newRow("-1") << -1 << 0 << QStringLiteral("Insert extreme left of screen");
        QTest::newRow("absent") << -100 << 0 << QStringLiteral("Insert extreme left of screen");
    }
    void mirrorPositionSaved()
    {
        QFETCH(int, stored);
        QFETCH(int, chosen);
        QFETCH(QString, text);
        auto node = freshNode();
        if (stored != -100) {
            std::unique_ptr<CXMLWorkData> child(node->createNode("Components", 0));
            child->writeInteger("DefaultPosWindow", stored);
            child->writeParameters();
        }
        node = freshNode();
        fxComponent page(nullptr, nullptr);
        // A new page starts on entry 2. The load without a key leads to entry 0, so a missing
        // value does not keep the initial choice.
        QCOMPARE(page.positionBox()->box()->currentIndex(), 2);
        page.Serialize(node.get(), 1);
        QCOMPARE(page.positionBox()->box()->currentIndex(), chosen);
        QCOMPARE(page.positionBox()->box()->currentText(), text);
        page.positionBox()->box()->setCurrentIndex(5);
        // Saves into the same node that was loaded and reads it back through a new one, to show
        // that the new choice of 5 has replaced the stored one.
        page.Serialize(node.get(), 0);
        node = freshNode();
        std::unique_ptr<CXMLWorkData> child(node->getFirstNode("Components"));
        QVERIFY(child);
        QCOMPARE(child->readInteger("DefaultPosWindow", -1), 5);
    }

    // Without components there is no item, and nothing inserts anything.
    void mirrorWithoutComponents()
    {
        auto scene = mirrorScene(false);
        mirrorWidget* mirror = scene->page->mirror();
        // The page is there but has no item. The button, the Return key and a double click each
        // have to cope with having neither a selection nor an item under the pointer.
        QVERIFY(mirror->items().isEmpty());
        m_core->Clear();
        scene->page->addButton()->click();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(scene->page, &key);
        mouse(mirror, QEvent::MouseButtonDblClick, centreOf(mirror));
        QCOMPARE(scene->sheets->root(0)->getCount(), 1);
        QCOMPARE(m_core->Count(FX_WINDOWCOMPONENT_CREATE), 0);
    }

    // A press between items unselects all and starts no drag.
    void mirrorPressOnGap()
    {
        auto scene = mirrorScene();
        mirrorWidget* mirror = scene->page->mirror();
        // An item is selected first, so that the press has something to clear.
        mirror->setFixed(itemOf(scene->page, m_chart.handle()));
        QVERIFY(mirror->getFixed());
        const QWidget* last = mirror->items().last();
        // Six pixels below the lower edge of the last item. findItem() confirms that no item lies
        // there before the press is sent.
        const QPoint below = last->mapToGlobal(QPoint(last->width() / 2, last->height() + 6));
        QCOMPARE(mirror->findItem(below), nullptr);
        mouse(mirror, QEvent::MouseButtonPress, below);
        QCOMPARE(mirror->getFixed(), nullptr);
        QVERIFY(!mirror->dragging());
        QCOMPARE(mirror->shadow(), nullptr);
        // A move and a release over a frame would insert the item if the press had started a drag.
        // The count of frames shows that it has not.
        mouse(mirror, QEvent::MouseMove, centreOf(scene->sheets->root(0)->getFirstFrame()));
        mouse(mirror, QEvent::MouseButtonRelease, centreOf(scene->sheets->root(0)->getFirstFrame()));
        QCOMPARE(scene->sheets->root(0)->getCount(), 1);
    }

    // Dragging an item: over a frame the indicators and the shadow show; a
    // release outside every frame inserts nothing, one over a frame inserts
    // at the box's position, one on the centre indicator replaces.
    void mirrorDrag_data()
    {
        // The rows differ in where the button is let go. "frames" is the number of frames
        // afterwards, and "replaced" tells the row in which the table takes the chart's place,
        // which leaves one.
        QTest::addColumn<QString>("drop");
        QTest::addColumn<int>("frames");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("outside") << "outside" << 1 << false;
        QTest::newRow("over the frame") << "frame" << 2 << false;
        QTest::newRow("centre indicator") << "centre" << 1 << true;
        QTest::newRow("left edge indicator") << "left" << 2 << false;
    }
    void mirrorDrag()
    {
        QFETCH(QString, drop);
        QFETCH(int, frames);
        QFETCH(bool, replaced);
        auto scene = mirrorScene();
        mirrorWidget* mirror = scene->page->mirror();
        CSplitFrame* frame = scene->sheets->root(0)->getFirstFrame();
        if (replaced)
            m_dialogs->queueBox(fxtest::CScriptedDialogs::click(0));
        mouse(mirror, QEvent::MouseButtonPress, centreOf(itemOf(scene->page, m_table.handle())));
        // Over the frame, a little off its centre so no indicator is hit.
        const QPoint over = frame->mapToGlobal(QPoint(20, frame->height() - 20));
        mouse(mirror, QEvent::MouseMove, over);
        // The indicators are made when the drag first reaches a frame. Number 0 at the edge stands
        // for the left of the sheet and number 4 in the centre for replacing.
        QVERIFY(mirror->edgeIndicator(0) && mirror->centreIndicator(4));
        QVERIFY(mirror->edgeIndicator(0)->isVisible());
        QVERIFY(mirror->shadow() && mirror->shadow()->isVisible());
        QPoint at = over;
        // The outside point lies on the components page itself. "frame" keeps the point where no
        // indicator is, so the position chosen in the box is used.
        if (drop == "outside")
            at = scene->page->mapToGlobal(QPoint(5, 390));
        else if (drop == "centre")
            at = centreOf(mirror->centreIndicator(4));
        else if (drop == "left")
            at = centreOf(mirror->edgeIndicator(0));
        // One more move to the final point, since the target is worked out while moving and the
        // release uses what the last move found.
        mouse(mirror, QEvent::MouseMove, at);
        mouse(mirror, QEvent::MouseButtonRelease, at);
        QCOMPARE(mirror->shadow(), nullptr);
        QCOMPARE(mirror->edgeIndicator(0), nullptr);
        QCOMPARE(mirror->centreIndicator(4), nullptr);
        CNewSplitter* root = scene->sheets->root(0);
        QCOMPARE(root->getCount(), frames);
        QCOMPARE(bool(root->findComponentForInterface(m_table.handle())), frames == 2 || replaced);
        // The edge indicator wins over the position in the box: the box stands on the entry that
        // places a frame below, but the table ends up in the left slot of a horizontal split.
        if (drop == "left") {
            CNewSplitter* parent = nullptr;
            CNewSplitter* leaf = root->findFrame(root->findComponentForInterface(m_table.handle()), &parent);
            QCOMPARE(parent->orientation(), Qt::Horizontal);
            QCOMPARE(parent->getPos(leaf), 0);
        }
    }

    // The sheet widget may go while an item is dragged: the shadow goes with
    // it and the release inserts nothing.
    void mirrorSheetsGoDuringDrag()
    {
        auto scene = mirrorScene();
        mirrorWidget* mirror = scene->page->mirror();
        mouse(mirror, QEvent::MouseButtonPress, centreOf(itemOf(scene->page, m_table.handle())));
        CSplitFrame* frame = scene->sheets->root(0)->getFirstFrame();
        mouse(mirror, QEvent::MouseMove, frame->mapToGlobal(QPoint(20, frame->height() - 20)));
        QVERIFY(mirror->shadow());
        // The drag began with frames that are now gone. The shadow must go at the same moment, and
        // the move and release after it may not use the old sheet widget.
        delete scene->sheets;
        QCOMPARE(mirror->shadow(), nullptr);
        mouse(mirror, QEvent::MouseMove, centreOf(mirror));
        mouse(mirror, QEvent::MouseButtonRelease, centreOf(mirror));
        QVERIFY(!mirror->dragging());
    }

    // The caption look-up: an item's own picture and caption, or 1 and the
    // record left as it was.
    void mirrorCaptionLookup()
    {
        auto scene = mirrorScene();
        nameIconMirror answer;
        // A value that the search would not write, so that the two failed look-ups can be seen to
        // leave the record alone.
        answer.caption = QStringLiteral("untouched");
        int unknown = 0;
        // The address of a local variable stands for a component that has no item. Null is refused
        // in the same way, with 1.
        QCOMPARE(scene->page->findNameIconForInterface(&unknown, &answer), 1);
        QCOMPARE(scene->page->findNameIconForInterface(nullptr, &answer), 1);
        QCOMPARE(answer.caption, QStringLiteral("untouched"));
        QCOMPARE(answer.icon, nullptr);
        QCOMPARE(scene->page->findNameIconForInterface(m_table.handle(), &answer), 0);
        QCOMPARE(answer.caption, QStringLiteral("Table"));
        // The answer points to the item's own picture and is no copy, so it is good only as long
        // as the item lives.
        QCOMPARE(answer.icon, itemOf(scene->page, m_table.handle())->picture());
        // No picture from the component: the default one.
        QCOMPARE(answer.icon->toImage(), QPixmap(QStringLiteral(":/zuv.png")).toImage());
    }


    // ---- information box

    // Rows as the chart reports them: one blank row changes nothing; markup
    // in a text is shown, not read; a line feed and blank start a new line.
    void locatorRows_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("plain"); // the box's text afterwards, "|" for a line break
        // A report of one blank row leaves the old text in place, while two blank rows are a real
        // report and replace it with two empty lines.
        QTest::newRow("one blank row") << QStringList{"  "} << QStringLiteral("before");
        QTest::newRow("two blank rows") << QStringList{" ", " "} << QStringLiteral("||");
        // The line feed splits the row, and the blank after it becomes a no-break space, as an
        // ordinary one at the start of a line would be dropped in rich text.
        QTest::newRow("line feed and blank") << QStringList{"a\n b"} << QString::fromUtf8("a|\u00a0b|");
        QTest::newRow("markup shown") << QStringList{"<b>x</b>"} << QStringLiteral("<b>x</b>|");
        QTest::newRow("ampersand") << QStringList{"P&L 5"} << QStringLiteral("P&L 5|");
    }
    void locatorRows()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, plain);
        QMainWindow window;
        CLocatorDockWidget box(&window, nullptr);
        // Gives the view a known content, so the row that must change nothing has something to
        // keep.
        box.textView()->setPlainText(QStringLiteral("before"));
        std::vector<mwiLocatorRow> records(size_t(rows.size()));
        // Zeroing the records supplies the terminating zero behind each copied text.
        std::memset(records.data(), 0, records.size() * sizeof(mwiLocatorRow));
        for (int i = 0; i < rows.size(); ++i) {
            std::memcpy(records[size_t(i)].text, rows[i].utf16(), size_t(rows[i].size()) * 2);
            records[size_t(i)].colour = 0xFF0000;
        }
        mwiLocatorMessage message{int32_t(rows.size()), records.data(), 0x00FF00};
        QCOMPARE(box.UpdateLocator(&message), 0);
        // The raw text keeps the line separators apart from other characters, and they are turned
        // into "|" so the rows can be written as plain strings.
        QString raw = box.textView()->document()->toRawText();
        raw.replace(QChar::LineSeparator, QLatin1Char('|'));
        QCOMPARE(raw, plain);
        // The background colour is applied along with the text, so it too stays unchanged when the
        // report is passed over.
        if (plain != QStringLiteral("before"))
            QCOMPARE(box.textView()->viewport()->palette().color(QPalette::Base), QColor(0, 255, 0));
        // Blanks alone carry no colour once laid out.
        if (plain != QStringLiteral("before") && plain.contains(QRegularExpression(QStringLiteral("\\w"))))
            QVERIFY(box.textView()->toHtml().contains(QStringLiteral("color:#ff0000")));
    }

    // A text the chart left without its terminating zero is read within its row.
    void locatorRowWithoutTerminator()
    {
        QMainWindow window;
        CLocatorDockWidget box(&window, nullptr);
        std::vector<mwiLocatorRow> records(2);
        for (mwiLocatorRow& row : records) {
            // The text array is filled to its last unit. The other fields are not zero either, so
            // nothing in the record could end the text by chance.
            std::fill(std::begin(row.text), std::end(row.text), static_cast<unsigned short>('z'));
            row.colour = 0x123456;
            row.reserved = 0x41414141;
        }
        mwiLocatorMessage message{2, records.data(), 0xFFFFFF};
        box.UpdateLocator(&message);
        // Each row yields exactly the 1024 units of its array, and the second starts on a new line
        // with its own text.
        QCOMPARE(box.textView()->toPlainText().trimmed(), QString(1024, 'z') + '\n' + QString(1024, 'z'));
    }

    // The button follows the dock; without one only the closed flag does.
    void locatorButton_data()
    {
        QTest::addColumn<bool>("withButton");
        QTest::newRow("button") << true;
        QTest::newRow("no button") << false;
    }
    void locatorButton()
    {
        QFETCH(bool, withButton);
        QMainWindow window;
        QToolButton button(&window);
        button.setCheckable(true);
        // Without a button the box gets a null pointer and has to work all the same. The button in
        // the window then stays unchecked, which the two checks on it show.
        CLocatorDockWidget box(&window, withButton ? &button : nullptr);
        window.show();
        QVERIFY(box.IsClose());
        box.show();
        QVERIFY(!box.IsClose());
        QCOMPARE(button.isChecked(), withButton);
        box.hide();
        QVERIFY(box.IsClose());
        QVERIFY(!button.isChecked());
    }

    // The "Locator" node: without keys a floating 120 x 120 box where it was;
    // saved values come back.
    void locatorNode()
    {
        QMainWindow window;
        window.resize(800, 600);
        CLocatorDockWidget box(&window, nullptr);
        window.show();
        // Moved to a place of its own before the load, so that keeping the place can be told from
        // falling back to some default.
        box.move(44, 55);
        const QPoint where = box.pos();
        auto node = freshNode();
        box.Serialize(node.get(), 1);
        QVERIFY(box.isFloating());
        // The node has no "Locator" child yet, so all values come from the defaults: floating,
        // hidden and 120 by 120.
        QCOMPARE(box.size(), QSize(120, 120));
        QCOMPARE(box.pos(), where);
        QVERIFY(!box.isVisible());

        // Sets values that differ from those defaults before saving, so a second box that loads
        // them cannot pass by luck.
        box.setFloating(true);
        box.show();
        box.move(70, 80);
        box.resize(200, 150);
        box.Serialize(node.get(), 0);
        node = freshNode();
        std::unique_ptr<CXMLWorkData> saved(node->getFirstNode("Locator"));
        QVERIFY(saved);
        QCOMPARE(saved->readBool("Visible", false), true);
        QCOMPARE(saved->readBool("Floating", false), true);
        QCOMPARE(saved->readInteger("W", -1), 200);
        QCOMPARE(saved->readInteger("H", -1), 150);
        CLocatorDockWidget again(&window, nullptr);
        again.Serialize(node.get(), 1);
        QVERIFY(again.isFloating());
        QVERIFY(again.isVisible());
        QCOMPARE(again.size(), QSize(200, 150));
    }


    // ---- information pages

    void infoPagesTooLow()
    {
        QMainWindow window;
        window.resize(800, 700);
        auto* dock = new CInfoPages(&window);
        window.show();
        dock->resize(200, 300);
        // A height of 300 is below the least the dock allows, and it sets itself to 352. With the
        // minimum and maximum equal, the main window cannot pull it to another height.
        QCOMPARE(dock->height(), 352);
        QCOMPARE(dock->minimumHeight(), 352);
        QCOMPARE(dock->maximumHeight(), 352);
    }

    // All-screen mode: the dock takes the height given, then follows the
    // main window less the reserve; off again it gives back the offset.
    void infoPagesAllScreen()
    {
        QMainWindow window;
        window.resize(800, 700);
        auto* dock = new CInfoPages(&window);
        dock->resize(300, 400);
        window.show();
        QCOMPARE(dock->normalHeight(), 400);
        // The dock gets 500 of a window height of 700, so 200 stay in reserve for the rest.
        dock->setAllScreenNews(true, 500, 700);
        QCOMPARE(dock->height(), 500);
        window.resize(800, 800);
        dock->resize(300, 450);
        // The window is now 800 high, and less the reserve of 200 that gives 600. The 450 asked
        // for in the resize does not count in this mode.
        QCOMPARE(dock->height(), 600);

        auto* second = new CInfoPages(&window);
        second->resize(300, 400);
        second->show();
        second->setAllScreenNews(true, 500, 700);
        second->setAllScreenNews(false, 0, 900);
        // Before the mode the dock had 400 of 700, which left 300 beside it. With the window at
        // 900 the same 300 stay free, and the dock gets 600.
        QCOMPARE(second->height(), 600);
    }

    void infoPagesControlHeight_data()
    {
        // Anything below 400 is raised to 400, and from there on the given height is kept.
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("height");
        QTest::newRow("250") << 250 << 400;
        QTest::newRow("400") << 400 << 400;
        QTest::newRow("650") << 650 << 650;
    }
    void infoPagesControlHeight()
    {
        QFETCH(int, given);
        QFETCH(int, height);
        QCOMPARE(CInfoPages::controlHeight(given), height);
    }

    // Only frame pages are saved, each with its index, then the current page.
    void infoPagesSave()
    {
        m_registry[m_table.handle()] = {"Windowcomponent", "TOLMAR", "Table"};
        // Set before the dock is built, so that it comes with the dealing page as its first page.
        m_host.dealingHandle = m_table.handle();
        QMainWindow window;
        auto* dock = new CInfoPages(&window);
        window.show();
        QVERIFY(dock->dealingFrame());
        QCOMPARE(dock->dealingFrame()->control()->state(), InInformationPanel);
        QCOMPARE(dock->dealingFrame()->titleMode(), int(CSplitFrame::TitleHidden));
        QCOMPARE(dock->dealingFrame()->hosted().handle, m_table.handle());
        // A plain widget between the two frames. It is not saved, but it still counts when the
        // places are numbered, so the frames get 0 and 2.
        dock->AddWidget(new QWidget, QStringLiteral("plain"));
        dock->AddWidget(new CSplitFrame(nullptr, nullptr, nullptr), QStringLiteral("frame"));
        QCOMPARE(dock->pages()->count(), 3);
        QCOMPARE(dock->pages()->currentIndex(), 0);
        auto node = freshNode();
        m_core->Clear();
        dock->Serialize(node.get(), 0);
        // The empty frame has a node of its own but no component that could be asked for values,
        // hence one request for two saved frames.
        QCOMPARE(m_core->Count(CORE_SAVE_REQUEST), 1);
        node = freshNode();
        std::unique_ptr<CXMLWorkData> info(node->getFirstNode("InfoPages"));
        QVERIFY(info);
        std::unique_ptr<CXMLWorkData> tabs(info->getFirstNode("TabInfo"));
        QVERIFY(tabs);
        QList<int> offsets;
        // Each step hands over a new node that the loop owns, and the null after the last one ends
        // it.
        for (std::unique_ptr<CXMLWorkData> item(tabs->getFirstNode("ListWidgetsItem")); item;
             item.reset(tabs->getNextNode()))
            offsets << item->readInteger("OFFSETINLIST", -1);
        QCOMPARE(offsets, (QList<int>{0, 2}));
        QCOMPARE(tabs->readInteger("CURRENTOFFSET", -1), 0);

        // Loading hands the first page's component its node between the two loading notices.
        m_core->Clear();
        auto* again = new CInfoPages(&window);
        again->Serialize(node.get(), 1);
        std::vector<int> order;
        for (const auto& sent : m_core->Sent())
            if (sent.message == CORE_SYSTEM_IS_LOADING || sent.message == CORE_LOAD_REQUEST)
                order.push_back(sent.message);
        // The notice before tells the modules that a load is running and the one after that it is
        // over. A component has to get its node while the first still holds.
        QCOMPARE(order, (std::vector<int>{CORE_SYSTEM_IS_LOADING, CORE_LOAD_REQUEST, CORE_SYSTEM_IS_LOADING}));
        QCOMPARE(m_core->Last(CORE_LOAD_REQUEST)->target, m_table.handle());
        QCOMPARE(m_core->Last(CORE_LOAD_REQUEST)->wparam,
                 reinterpret_cast<FX_WPARAM>(again->dealingFrame()->hosted().object));
    }

    void infoPagesRemove()
    {
        QMainWindow window;
        auto* dock = new CInfoPages(&window);
        QPointer<QWidget> kept = new QWidget;
        QPointer<QWidget> gone = new QWidget;
        dock->AddWidget(kept, QStringLiteral("kept"));
        dock->AddWidget(gone, QStringLiteral("gone"));
        // Takes the page out of the tabs and leaves the widget alive in the caller's hands, so it
        // can go into another place. DelWidget() below deletes it as well.
        dock->DelSafeWidget(kept);
        QVERIFY(kept);
        QCOMPARE(dock->pages()->indexOf(kept), -1);
        kept->setWindowTitle(QStringLiteral("still usable"));
        delete kept;
        dock->DelWidget(gone);
        QVERIFY(!gone);
        QCOMPARE(dock->pages()->count(), 0);
    }

    void infoPagesActivePage()
    {
        QWidget object;
        // Both frames host the very same object, so the search by handle and object has two
        // matches and the test can see which one it picks.
        m_chart.fixedObject = &object;
        // The component outlives its frames here: its module deletes nothing.
        m_core->Answer(FX_WINDOWCOMPONENT_DELETE, [](void*, FX_WPARAM, FX_LPARAM) { return 0; });
        QMainWindow window;
        auto* dock = new CInfoPages(&window);
        auto* first = new CSplitFrame(nullptr, nullptr, nullptr);
        auto* second = new CSplitFrame(nullptr, nullptr, nullptr);
        first->showSimpleGUIModule(m_chart.handle());
        second->showSimpleGUIModule(m_chart.handle());
        // The frame called second goes in first, so the match is the page nearest to the front and
        // not the frame that was made first.
        dock->AddWidget(second, QString());
        dock->AddWidget(first, QString());
        dock->AddWidget(new QWidget, QString());
        QCOMPARE(dock->pages()->currentIndex(), 0);
        dock->pages()->ActivePage(m_chart.handle(), &object);
        QCOMPARE(dock->pages()->currentWidget(), static_cast<QWidget*>(second));
        CORE_OBJECT_SYSTEM answer{nullptr, nullptr};
        int dealing = 0;
        // 1 means that no page was found: the first call asks for an object that no page shows,
        // the second for none at all.
        QCOMPARE(dock->pages()->FindFirstObjInterface(m_chart.handle(), &dealing, answer, true), 1);
        QCOMPARE(dock->pages()->FindFirstObjInterface(m_chart.handle(), nullptr, answer, true), 1);
        // The frames go while the answer above is still in force, so their 5004 messages leave the
        // object on the stack alone.
        delete first;
        delete second;
    }

    // The hide button sits in the caption strip above the pages and hides the dock.
    void infoPagesCloseButton()
    {
        QMainWindow window;
        window.resize(600, 600);
        auto* dock = new CInfoPages(&window);
        dock->setGeometry(0, 0, 300, 400);
        window.show();
        QToolButton* button = dock->panel()->closeButton();
        QVERIFY(button->isVisible());
        QVERIFY(button->width() > 0 && button->height() > 0);
        QCOMPARE(dock->pages()->geometry().top(), CHideInfoWidget::CaptionHeight);
        // childAt() returns the topmost child at that point, so this fails if the pages or the
        // caption cover the button and a user could not click it.
        QCOMPARE(dock->panel()->childAt(button->geometry().center()), static_cast<QWidget*>(button));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!dock->isVisible());
    }

    // ---- trade table dock

    void tradeTableWithoutModule()
    {
        QMainWindow window;
        // The host has no trade table handle here, so the dock's frame stays empty but is there.
        // The dock keeps its title and its close button in that state.
        auto* dock = new CTradeTablePos(&window, "TradeTable");
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);
        window.show();
        CHideControlWidget* panel = dock->panel();
        QVERIFY(panel->closeButton()->isVisible());
        QVERIFY(panel->frame());
        QVERIFY(panel->frame()->isEmptyComponent());
        QCOMPARE(dock->windowTitle(), QStringLiteral("Trade table"));
        QCOMPARE(dock->features(), QDockWidget::NoDockWidgetFeatures);
        auto node = freshNode();
        m_core->Clear();
        dock->Serialize(node.get(), 0);
        QCOMPARE(m_core->Count(CORE_SAVE_REQUEST), 0);
        node = freshNode();
        std::unique_ptr<CXMLWorkData> child(node->getFirstNode("TradeTable"));
        QVERIFY(child);
        // The dock's node is made even without a component, and stays empty: the dock adds nothing
        // of its own to it.
        QCOMPARE(child->getCountParamsInTag(), 0);
        QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
        QVERIFY(!dock->isVisible());
    }

    void tradeTableHandsItsNode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("message");
        QTest::newRow("load") << 1 << int(CORE_LOAD_REQUEST);
        QTest::newRow("save") << 0 << int(CORE_SAVE_REQUEST);
    }
    void tradeTableHandsItsNode()
    {
        QFETCH(int, mode);
        QFETCH(int, message);
        // Has to be set before the dock is built, as the frame hosts the component in the course
        // of that.
        m_host.tradeTable = m_table.handle();
        CTradeTablePos dock(nullptr);
        QCOMPARE(dock.panel()->frame()->hosted().handle, m_table.handle());
        QCOMPARE(dock.panel()->frame()->control()->state(), FixedInDock);
        // The frame is fixed in the dock, so no other component may be dropped on it.
        QVERIFY(!dock.panel()->frame()->acceptDrops());
        auto node = freshNode();
        void* seenNode = nullptr;
        // Looks into the message to see which node the component is given. The record is valid
        // during the call alone, so the pointer is taken out there.
        m_core->Answer(message, [&seenNode](void*, FX_WPARAM, FX_LPARAM l) {
            seenNode = reinterpret_cast<const coreSzNode*>(l)->node;
            return 0;
        });
        m_core->Clear();
        dock.Serialize(node.get(), mode);
        const fxtest::SentMessage* sent = m_core->Last(message);
        QVERIFY(sent);
        QCOMPARE(sent->target, m_table.handle());
        QCOMPARE(sent->wparam, reinterpret_cast<FX_WPARAM>(dock.panel()->frame()->hosted().object));
        node = freshNode();
        std::unique_ptr<CXMLWorkData> child(node->getFirstNode("TradeTable"));
        QVERIFY(child);
        // The component has to get the very child that belongs to the dock and not the sheet node
        // it stands in, or its keys would mix with those of others.
        QCOMPARE(seenNode, child->node());
    }

    void tradeTableGeometry()
    {
        QMainWindow window;
        window.resize(800, 600);
        auto* dock = new CTradeTablePos(&window);
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);
        window.show();
        dock->panel()->resize(235, 300);
        // The strip with the close button takes 20 of the 300 pixels, so the frame gets 280. The
        // button starts at 216, which is 19 pixels from the right edge of 235.
        QCOMPARE(dock->panel()->frame()->geometry(), QRect(0, 20, 235, 280));
        QCOMPARE(dock->panel()->closeButton()->pos(), QPoint(216, 1));
        QCOMPARE(dock->allowedAreas(), Qt::DockWidgetAreas(Qt::LeftDockWidgetArea));
        QVERIFY(!dock->isAreaAllowed(Qt::RightDockWidgetArea));
        // The main window grows by half and the dock still keeps its 235 pixels, so the gain goes
        // to the other parts of the window.
        window.resize(1200, 700);
        QTRY_COMPARE(window.width(), 1200);
        QCOMPARE(dock->width(), 235);
        QCOMPARE(dock->panel()->sizeHint().width(), 235);
    }

    // ---- graph panel

    void graphPanelSliderSlots_data()
    {
        QTest::addColumn<bool>("valueSlot");
        QTest::addColumn<bool>("pressSlot");
        QTest::newRow("press only") << false << true;
        QTest::newRow("value only") << true << false;
        QTest::newRow("both") << true << true;
    }
    void graphPanelSliderSlots()
    {
        QFETCH(bool, valueSlot);
        QFETCH(bool, pressSlot);
        QMainWindow window;
        CGraphPanel panel(&window, "graph");
        QAction onValue(nullptr);
        // Actions serve as receivers, because their trigger() slot is there already and a spy on
        // the triggered signal counts the calls.
        QAction onPress(nullptr);
        QSignalSpy values(&onValue, &QAction::triggered);
        QSignalSpy presses(&onPress, &QAction::triggered);
        // Two receivers: one slot string each, through one object per slot.
        panel.AddSlider(QStringLiteral("zoom"), &onValue, valueSlot ? SLOT(trigger()) : nullptr, nullptr, 1);
        panel.AddSlider(QStringLiteral("zoom2"), &onPress, nullptr, pressSlot ? SLOT(trigger()) : nullptr, 2);
        auto* first = qobject_cast<QSlider*>(panel.GetSlider(QStringLiteral("zoom")));
        auto* second = qobject_cast<QSlider*>(panel.GetSlider(QStringLiteral("zoom2")));
        QVERIFY(first && second);
        // The slider starts at its upper end, 1 in a range of 0 to 1. Setting it to 0 below is
        // therefore a real change and sends the signal for it.
        QCOMPARE(first->value(), 1);
        QCOMPARE(first->maximum(), 1);
        QCOMPARE(first->minimum(), 0);
        first->setValue(0);
        // Marking the slider as held makes Qt send the signal for a press, without any mouse
        // event. The second slider gets a change of value as well, which must not reach its press
        // slot.
        first->setSliderDown(true);
        second->setValue(0);
        second->setSliderDown(true);
        QCOMPARE(values.count(), valueSlot ? 1 : 0);
        QCOMPARE(presses.count(), pressSlot ? 1 : 0);
    }

    void graphPanelLookups()
    {
        QMainWindow window;
        CGraphPanel panel(&window);
        QAction clicked(nullptr);
        QSignalSpy clicks(&clicked, &QAction::triggered);
        // Of the two flags at the end the first makes the button checkable and the second checks
        // it. The number before them is kept in the child's record.
        panel.AddButton(QPixmap(16, 16), QStringLiteral("plain"), &clicked, SLOT(trigger()), 1, false, false);
        panel.AddButton(QPixmap(16, 16), QStringLiteral("check"), &clicked, SLOT(trigger()), 2, true, true);
        panel.AddSlider(QStringLiteral("twice"), nullptr, nullptr, nullptr, 3);
        panel.AddButton(QPixmap(16, 16), QStringLiteral("twice"), nullptr, nullptr, 4, true, false);
        panel.AddButton(QPixmap(16, 16), QStringLiteral("twice"), nullptr, nullptr, 5, true, false);
        const auto& children = panel.children();
        QCOMPARE(children.size(), size_t(5));
        // GetSlider() gives the first child of that name whatever its kind is, so it finds the
        // plain button too.
        QCOMPARE(panel.GetSlider(QStringLiteral("plain")), children[0]->widget);
        // GetToolButton() passes over the button that cannot be checked. For "twice" it also
        // passes over the slider and takes the first of the two checkable buttons.
        QCOMPARE(panel.GetToolButton(QStringLiteral("plain")), nullptr);
        QCOMPARE(panel.GetSlider(QStringLiteral("check")), children[1]->widget);
        QCOMPARE(panel.GetToolButton(QStringLiteral("check")), children[1]->widget);
        QCOMPARE(panel.GetSlider(QStringLiteral("twice")), children[2]->widget);
        QCOMPARE(panel.GetToolButton(QStringLiteral("twice")), children[3]->widget);
        QCOMPARE(panel.GetSlider(QStringLiteral("none")), nullptr);
        QVERIFY(static_cast<QToolButton*>(children[1]->widget)->isChecked());
        QCOMPARE(children[4]->number, 5);
        static_cast<QToolButton*>(children[0]->widget)->click();
        // A change of state without a click has to reach the slot of a checkable button, while the
        // plain one above reports its click. Together that makes two calls.
        static_cast<QToolButton*>(children[1]->widget)->toggle();
        QCOMPARE(clicks.count(), 2);
    }


    // ---- grabs, kept beside the test program

    static void keepGrab(QWidget* widget, const char* name)
    {
        // Writes the picture for a person to look at. Only an empty grab fails the test, not the
        // content of the picture.
        const QImage image = widget->grab().toImage();
        QVERIFY(!image.isNull());
        image.save(QCoreApplication::applicationDirPath() + "/" + QLatin1String(name) + ".png");
    }

    // Two sheets, the first of three frames: the focused one's border in the
    // focus colour, the others grey, the empty one white under "Components".
    void grabSheets()
    {
        QWidget window;
        window.resize(600, 425);
        auto* sheets = new CNewTabWidget(nullptr, &window);
        sheets->setGeometry(0, 0, 600, 425);
        window.show();
        sheets->root(0)->getFirstFrame()->showSimpleGUIModule(m_chart.handle());
        sheets->SplitMainWindow(nullptr, 1, 1, m_table.handle());
        CSplitFrame* table = sheets->root(0)->findComponentForInterface(m_table.handle());
        sheets->SplitInnerWindow(table, 0, 1, nullptr);
        sheets->OnAddTab(false);
        sheets->setCurrentIndex(0);
        CSplitFrame* chart = sheets->root(0)->findComponentForInterface(m_chart.handle());
        // Adding sheets and frames moves the focus mark about, so all marks are taken away first
        // and the chart gets the one that is left.
        sheets->changeFocusFrame(false);
        chart->setWidgestInFocus(true);
        CSplitFrame* empty = nullptr;
        CNewSplitter* parent = nullptr;
        // The empty frame has no handle to search for. It was made beside the table, so it is in
        // the other slot of the table's parent node.
        if (CNewSplitter* leaf = sheets->root(0)->findFrame(table, &parent))
            empty = (parent->firstChild() == leaf ? parent->secondChild() : parent->firstChild())->frame();
        QVERIFY(empty && empty->isEmptyComponent());
        QCOMPARE(empty->caption(), QStringLiteral("Components"));
        // The layout is settled after events have run, and a grab before that could hit a frame
        // without any height.
        QTRY_VERIFY(empty->height() > 50);
        const QImage image = window.grab().toImage();
        auto pixel = [&](CSplitFrame* frame, QPoint at) {
            return QColor(image.pixel(frame->mapTo(&window, at)));
        };
        // The lowest left pixel belongs to the free border line, so it has the border's colour and
        // nothing of the component is in the way.
        QCOMPARE(pixel(chart, QPoint(0, chart->height() - 1)), QColor(255, 200, 60));
        QCOMPARE(pixel(table, QPoint(0, table->height() - 1)), QColor(200, 200, 200));
        QCOMPARE(pixel(empty, empty->clientArea()->geometry().center()), QColor(Qt::white));
        keepGrab(&window, "legacy-sheets");
    }

    void grabPanels()
    {
        auto scene = mirrorScene();
        keepGrab(scene->page, "legacy-components-page");
        QCOMPARE(scene->page->mirror()->items().size(), 2);
        QMainWindow window;
        window.resize(700, 500);
        // Gives the information pages a dealing page, so the grab shows the dock with content. The
        // trade table has no handle and is shown empty.
        m_host.dealingHandle = m_table.handle();
        auto* pages = new CInfoPages(&window);
        pages->setGeometry(240, 0, 400, 400);
        auto* trade = new CTradeTablePos(&window);
        trade->setGeometry(0, 0, 235, 400);
        window.show();
        keepGrab(pages, "legacy-information-pages");
        keepGrab(trade, "legacy-trade-table");
    }

    // ---- caption lookup
    void captionLookup_data()
    {
        QTest::addColumn<QString>("uname");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<bool>("nullHandle");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("askedKey");
        // The component's own name comes first. Only when that is empty is it asked for its key,
        // which the translator turns into a text or, when unknown, leaves as it is. "askedKey"
        // counts these second questions.
        QTest::newRow("own name") << QStringLiteral("Chart") << QByteArray("M0026") << false
                                  << QStringLiteral("Chart") << 0;
        QTest::newRow("translated key") << QString() << QByteArray("M0026") << false
                                        << QStringLiteral("Components") << 1;
        QTest::newRow("unknown key") << QString() << QByteArray("ZZ01") << false << QStringLiteral("ZZ01") << 1;
        QTest::newRow("null handle") << QString() << QByteArray() << true << QString() << 0;
    }
    void captionLookup()
    {
        QFETCH(QString, uname);
        QFETCH(QByteArray, key);
        QFETCH(bool, nullHandle);
        QFETCH(QString, caption);
        QFETCH(int, askedKey);
        m_chart.name = uname;
        m_core->Answer(FX_WINDOWCOMPONENT_GET_NAME, [key](void*, FX_WPARAM w, FX_LPARAM) {
            // Writes the key's bytes without a terminating zero.
            std::memcpy(reinterpret_cast<nameComponent*>(w)->name, key.constData(), size_t(key.size()));
            return 0;
        });
        m_core->Clear();
        QCOMPARE(legacy::GetNameComponent(nullHandle ? nullptr : m_chart.handle()), caption);
        QCOMPARE(m_core->Count(FX_WINDOWCOMPONENT_GET_NAME), askedKey);
        if (nullHandle)
            QCOMPARE(m_core->Sent().size(), size_t(0));
    }

    // ---- frames that go, title strips, damaged workspaces

    // A frame's title strip hands pointer moves and the release to the
    // component mirror unless one frame fills the sheet; the release ends a
    // frame move.
    void titleStripDrivesMirror_data()
    {
        QTest::addColumn<QString>("drag"); // "item" of the mirror, or "frame" being moved
        QTest::addColumn<bool>("fullSheet");
        QTest::newRow("item dropped on a title strip") << "item" << false;
        QTest::newRow("frame moved to the sheet's left edge") << "frame" << false;
        QTest::newRow("one frame fills the sheet") << "item" << true;
    }
    void titleStripDrivesMirror()
    {
        QFETCH(QString, drag);
        QFETCH(bool, fullSheet);
        auto scene = mirrorScene();
        CNewTabWidget* sheets = scene->sheets;
        mirrorWidget* mirror = scene->page->mirror();
        CNewSplitter* root = sheets->root(0);
        CSplitFrame* chart = root->getFirstFrame();
        CSplitFrame* moved = nullptr;
        if (drag == "frame") {
            // A frame that is to be moved has to stand in the sheet first, here to the right of
            // the chart, so that its new place at the left can be told from the old one.
            sheets->SplitMainWindow(nullptr, 1, 1, m_table.handle());
            moved = root->findComponentForInterface(m_table.handle());
            QVERIFY(moved);
        }
        // Tells the frames' title strips which mirror they hand their mouse events to. Without
        // this a strip has no mirror to pass anything on to.
        sheets->setControlForFrame(mirror);
        titleWidget* title = chart->title();
        QCOMPARE(title->componentMirror(), static_cast<QWidget*>(mirror));
        if (moved) {
            // These three values describe a frame move to the mirror: that one is under way, which
            // frame it is, and the sheet it comes from. They are set before the press, so that the
            // mirror starts the drag for the frame and not for one of its items.
            mirror->moving = 1;
            mirror->movingFrame = moved;
            mirror->movedFrom = root;
            mouse(mirror, QEvent::MouseButtonPress, centreOf(title));
        } else {
            // The box's entry 2: a new frame below the whole sheet.
            mouse(mirror, QEvent::MouseButtonPress, centreOf(itemOf(scene->page, m_table.handle())));
        }
        QVERIFY(mirror->dragging());
        // The full display begins after the drag has, so that the strip's own check is tested and
        // not that of the press.
        if (fullSheet) {
            sheets->saveDataFromFullScreen(root, chart);
            QVERIFY(sheets->isFullScreenMode());
        }
        // Over the strip, off every indicator.
        QPoint at = title->mapToGlobal(QPoint(30, title->height() / 2));
        mouse(title, QEvent::MouseMove, at);
        // The shadow shows for an item over the strip. For a moved frame it is not up at this
        // point, and in a full sheet the move does not reach the mirror.
        QCOMPARE(bool(mirror->shadow() && mirror->shadow()->isVisible()), !fullSheet && !moved);
        if (moved) {
            QVERIFY(mirror->edgeIndicator(0) && mirror->edgeIndicator(0)->isVisible());
            at = centreOf(mirror->edgeIndicator(0));
            mouse(title, QEvent::MouseMove, at);
            // The moved frame has now reached the left edge indicator, and target 0 means that it
            // will go beside the whole sheet.
            QCOMPARE(mirror->target(), 0);
        }
        mouse(title, QEvent::MouseButtonRelease, at);
        if (fullSheet) {
            // Nothing reached the mirror: its drag goes on.
            QVERIFY(mirror->dragging());
            // Ends the drag at the mirror itself, over the components page where nothing is
            // inserted, so that the sheet can be checked after restoring it.
            mouse(mirror, QEvent::MouseButtonRelease, scene->page->mapToGlobal(QPoint(5, 390)));
            sheets->restoreDataFromFullScreen(root, true);
            QCOMPARE(root->getCount(), 1);
            QVERIFY(!root->findComponentForInterface(m_table.handle()));
            return;
        }
        QVERIFY(!mirror->dragging());
        // The release has to clear the three values of the move. If they stayed, the next drag of
        // an item would be taken for a move of this frame.
        QCOMPARE(mirror->moving, 0);
        QCOMPARE(mirror->movingFrame, nullptr);
        QCOMPARE(mirror->movedFrom, nullptr);
        QCOMPARE(root->getCount(), 2);
        CSplitFrame* table = root->findComponentForInterface(m_table.handle());
        QVERIFY(table);
        // The same frame object stands in the new place: a move does not make the component again.
        QVERIFY(!moved || table == moved);
        CNewSplitter* parent = nullptr;
        CNewSplitter* leaf = root->findFrame(table, &parent);
        QVERIFY(leaf && parent);
        // An item below the sheet; the moved frame at its left.
        QCOMPARE(parent->orientation(), moved ? Qt::Horizontal : Qt::Vertical);
        QCOMPARE(parent->getPos(leaf), moved ? 0 : 1);
    }

    // A floating frame leaves the list whoever deletes it: closed as a
    // window, or put back in its sheet and gone with it. Saves, focus
    // queries and the end of the sheet widget touch live frames only.
    void floatingFrameGoes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("window closed") << "close";
        QTest::newRow("back in its sheet, sheet removed") << "back";
        QTest::newRow("deleted") << "delete";
    }
    void floatingFrameGoes()
    {
        QFETCH(QString, how);
        QWidget window;
        window.resize(600, 400);
        auto* sheets = new CNewTabWidget(nullptr, &window);
        sheets->resize(600, 400);
        window.show();
        sheets->root(0)->getFirstFrame()->showSimpleGUIModule(m_chart.handle());
        sheets->SplitMainWindow(nullptr, 1, 1, m_table.handle());
        sheets->OnAddTab(false);
        sheets->setCurrentIndex(0);
        CNewSplitter* first = sheets->root(0);
        QPointer<CSplitFrame> floating(first->findComponentForInterface(m_table.handle()));
        QVERIFY(floating);
        sheets->addInWidgetList(floating);
        QVERIFY(sheets->widgetInList(floating));
        // Makes the frame the one that the focus query would return, so the query after its end
        // would show a pointer that was left behind.
        floating->title()->setFocusMark(true);
        if (how == "close") {
            floating->show();
            // Closing a floating window deletes it, though not at once, hence the waiting check
            // that all three ways share.
            QVERIFY(floating->close());
        } else if (how == "back") {
            sheets->SplitFlyFrameWindow(floating);
            QCOMPARE(first->getCount(), 2);
            QVERIFY(!sheets->widgetInList(floating));
            // Back in the sheet the frame may no longer delete itself on closing, as its leaf owns
            // it from then on.
            QVERIFY(!floating->testAttribute(Qt::WA_DeleteOnClose));
            sheets->removePage(first);
        } else {
            delete floating.data();
        }
        QTRY_VERIFY(!floating);
        QVERIFY(sheets->floatingFrames().isEmpty());
        QCOMPARE(sheets->getFocusWidgetFromList(), nullptr);
        auto node = freshNode();
        // A save goes through the list of floating frames. The count of 0 in the node shows that
        // the frame has left the list and is not merely skipped.
        sheets->Serialize(node.get(), "Sheets", 0);
        node = freshNode();
        std::unique_ptr<CXMLWorkData> list(node->getFirstNode("WidgetList"));
        QVERIFY(list);
        QCOMPARE(list->readInteger("CountWidgetList", -1), 0);
        // Deleted here by hand, since the widget's own end also goes through the list and has to
        // be part of the test.
        delete sheets;
    }

    // The frame may go while its close question is open (the sheet widget
    // goes with the program's end): Yes then closes nothing. The box runs a
    // real nested loop.
    void closeQuestionFrameGoes()
    {
        QWidget window;
        auto* sheets = new CNewTabWidget(nullptr, &window);
        window.show();
        CSplitFrame* frame = sheets->root(0)->getFirstFrame();
        frame->showSimpleGUIModule(m_chart.handle());
        QPointer<CSplitFrame> watched(frame);
        // The true box with its own loop is needed, as the sheets have to go while the call that
        // opened the box is still on the stack.
        fx::SetDialogProvider(nullptr);
        int shown = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            ++shown;
            // This deletes the frame whose strip is waiting for the answer. The box has no parent
            // here and lives on, so Yes can still be clicked and the strip has to notice that its
            // frame is gone.
            delete sheets;
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QStringLiteral("Yes"))
                    button->click();
        });
        m_core->Clear();
        frame->control()->clickedButton();
        QCOMPARE(shown, 1);
        QVERIFY(!watched);
    }

    // Damaged workspaces of the fixtures load into sheets that stand.
    void damagedWorkspaceLoads_data()
    {
        // "frames" counts those in the sheets and not the floating ones. The second file brings
        // the eleven default sheets with one frame each.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("sheetCount");
        QTest::addColumn<int>("frames");
        // Sizes at and beyond the integer range, and negative ones.
        QTest::newRow("sizes overflow") << "sizes-overflow.xml" << 1 << 2;
        // A count below 1 gives the default sheets.
        QTest::newRow("negative sheet count") << "negative-sheet-count.xml" << 11 << 11;
    }
    void damagedWorkspaceLoads()
    {
        QFETCH(QString, file);
        QFETCH(int, sheetCount);
        QFETCH(int, frames);
        m_host.chart = m_chart.handle();
        const QByteArray text = damagedText(file);
        // Stops the row when the fixture was not found, as an empty text would otherwise load as a
        // workspace without sheets.
        QVERIFY(!text.isEmpty());
        documentFromText(text);
        auto node = freshNode();
        QWidget window;
        auto* sheets = new CNewTabWidget(nullptr, &window);
        sheets->setGeometry(0, 0, 600, 425);
        window.resize(600, 425);
        window.show();
        sheets->Serialize(node.get(), "Sheets", 1);
        QCOMPARE(sheets->count(), sheetCount);
        QCOMPARE(framesOf(*sheets), frames);
        for (int i = 0; i < sheets->count(); ++i) {
            QVERIFY(sheets->root(i) && sheets->root(i)->getFirstFrame());
            // A size taken over unchecked could be negative or go beyond what Qt allows for a
            // widget. Each splitter of each sheet is looked at, not only the roots.
            for (QSplitter* split : sheets->root(i)->findChildren<QSplitter*>())
                for (int size : split->sizes())
                    QVERIFY(size >= 0 && size <= QWIDGETSIZE_MAX);
        }
        // What loaded saves again.
        sheets->Serialize(freshNode().get(), "Sheets", 0);
    }

    // A workspace cannot ask for any number of frames: a sheet's tree loads
    // its first 64, all sheets and floating frames together 256; what lies
    // beyond is refused with a log line, what fits is loaded.
    void framesBounded_data()
    {
        QTest::addColumn<QList<int>>("stored"); // frames of each sheet
        QTest::addColumn<int>("floating");
        QTest::addColumn<int>("sheetCount");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("floatingLoaded");
        QTest::addColumn<bool>("refused");
        QTest::newRow("one sheet of 64") << QList<int>{64} << 0 << 1 << 64 << 0 << false;
        QTest::newRow("one sheet of 100") << QList<int>{100} << 0 << 1 << 64 << 0 << true;
        QTest::newRow("three sheets of 64, two floating") << QList<int>{64, 64, 64} << 2 << 3 << 192 << 2 << false;
        // The four sheets use up all 256 frames, so nothing is left for the floating ones and both
        // are refused.
        QTest::newRow("four sheets of 64, two floating") << QList<int>{64, 64, 64, 64} << 2 << 4 << 256 << 0
                                                         << true;
        // Six sheets of 40 make 240 frames. The seventh gets the 16 that are left, and for the
        // eighth there is none, so it is not built at all.
        QTest::newRow("eight sheets of 40") << QList<int>{40, 40, 40, 40, 40, 40, 40, 40} << 0 << 7 << 256 << 0
                                            << true;
    }
    void framesBounded()
    {
        QFETCH(QList<int>, stored);
        QFETCH(int, floating);
        QFETCH(int, sheetCount);
        QFETCH(int, frames);
        QFETCH(int, floatingLoaded);
        QFETCH(bool, refused);
        // The rows are written for these two bounds. A change of either one shows here first and
        // tells that the rows have to be worked out again.
        QCOMPARE(CNewSplitter::MaxLoadFrames, 64);
        QCOMPARE(CNewTabWidget::MaxLoadedFrames, 256);
        documentFromText(sheetsText(stored, floating));
        auto node = freshNode();
        captureLog();
        CNewTabWidget sheets(nullptr, nullptr);
        sheets.resize(600, 425);
        sheets.Serialize(node.get(), "Sheets", 1);
        QCOMPARE(sheets.count(), sheetCount);
        QCOMPARE(framesOf(sheets), frames);
        QCOMPARE(sheets.floatingFrames().size(), floatingLoaded);
        // The sheets loaded are the first, each with as many frames as fit.
        int left = CNewTabWidget::MaxLoadedFrames;
        // Works out again what each sheet may have: the stored number, cut to 64 and then to what
        // is left of 256. For the eight sheets that gives 40 six times and then 16.
        for (int i = 0; i < sheets.count(); ++i) {
            const int wanted = qMin(qMin(stored[i], int(CNewSplitter::MaxLoadFrames)), left);
            QCOMPARE(sheets.root(i)->getCount(), wanted);
            left -= wanted;
        }
        // A line in the log is there exactly when something was refused, so a workspace that fits
        // may not log anything.
        QCOMPARE(!logged().isEmpty(), refused);
        for (const QString& line : logged())
            QVERIFY2(line.startsWith(QStringLiteral("Workspace sheets: ")), qPrintable(line));
    }

    // What the user builds stays within what a load builds: the step past a
    // bound is refused with a message, and the layout saved at the bound
    // loads back whole.
    void buildingKeepsLoadBounds_data()
    {
        // Each row takes one step too many in its own way, and the shape is the state before that
        // step.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QList<int>>("shape"); // frames of each sheet, then floating frames
        QTest::newRow("frames on a sheet") << "split frames" << QList<int>{64, 0};
        // Each split at the sheet's edge nests the whole tree one level deeper.
        QTest::newRow("splits at the sheet's edge") << "split sheet" << QList<int>{31, 0};
        QTest::newRow("sheets") << "add sheets" << (QList<int>() << QVector<int>(64, 1).toList() << 0);
        QTest::newRow("frames in all") << "fill sheets" << QList<int>{64, 64, 64, 64, 0};
        QTest::newRow("floating frames") << "float frames" << QList<int>{8, 32};
        QTest::newRow("copy of a sheet in a full layout") << "copy sheet" << QList<int>{64, 64, 64, 64, 0};
    }
    void buildingKeepsLoadBounds()
    {
        QFETCH(QString, how);
        QFETCH(QList<int>, shape);
        m_core->Answer(CORE_CLOSE_XML, [this](void*, FX_WPARAM w, FX_LPARAM) {
            coreXmlText text{0, nullptr, reinterpret_cast<void*>(w)};
            m_core->Send(m_core->Handle(), CORE_GET_TEXT_SIZE, reinterpret_cast<intptr_t>(&text), 0);
            QByteArray bytes(text.length, 0);
            text.bytes = reinterpret_cast<unsigned char*>(bytes.data());
            return m_core->Send(m_core->Handle(), CORE_TAKE_XML_TEXT, reinterpret_cast<intptr_t>(&text), 0);
        });
        captureLog();
        CNewTabWidget sheets(nullptr, nullptr);
        sheets.resize(1600, 1200);
        if (how == "split frames") {
            // 63 splits bring the sheet to 64 frames without any message. The next call wants 65,
            // has its first split refused and reports 0.
            QCOMPARE(splitFrames(sheets, 64), 63);
            QVERIFY(m_dialogs->boxes().isEmpty());
            QCOMPARE(splitFrames(sheets, 65), 0);
        } else if (how == "split sheet") {
            // Runs until the first message, with 80 rounds as a limit in case none comes. The
            // bound met here is that of depth and not of frames: it stops at 31 frames.
            for (int i = 0; i < 80 && m_dialogs->boxes().isEmpty(); ++i)
                sheets.SplitMainWindow(nullptr, i % 2, 1, nullptr);
            QCOMPARE(sheets.root(0)->savedSize().depth, int(CNewSplitter::MaxLoadDepth));
        } else if (how == "add sheets") {
            // One sheet is there from the start, so the last of these 64 additions would make the
            // 65th sheet and is refused.
            for (int i = 1; i <= CNewTabWidget::MaxLoadedSheets; ++i)
                sheets.OnAddTab(true);
        } else if (how == "fill sheets" || how == "copy sheet") {
            // Four sheets of 64 frames reach the 256 in all. No message may have come up to this
            // point, then a further sheet or a copy is one too many.
            for (int i = 0; i < 4; ++i) {
                if (i > 0)
                    sheets.OnAddTab(false);
                splitFrames(sheets, 64);
            }
            QVERIFY(m_dialogs->boxes().isEmpty());
            if (how == "copy sheet")
                sheets.OnCopyTab();
            else
                sheets.OnAddTab(true);
        } else if (how == "float frames") {
            // 40 frames, of which 32 are floated out, leave 8 in the sheet. The attempt with one
            // more has to leave that frame in its tab.
            splitFrames(sheets, 40);
            for (int i = 0; i < CNewTabWidget::MaxLoadedFloating; ++i)
                sheets.addInWidgetList(sheets.root(0)->getFirstFrame());
            QVERIFY(m_dialogs->boxes().isEmpty());
            CSplitFrame* kept = sheets.root(0)->getFirstFrame();
            sheets.addInWidgetList(kept);
            QVERIFY(sheets.isWidgetInTab(kept));
        }
        // The step past the bound was refused, and the user told.
        QCOMPARE(shapeOf(sheets), shape);
        // Exactly one message for the one step too many. The same text serves all bounds, so it
        // names each of them.
        QCOMPARE(m_dialogs->boxes().size(), 1);
        const fxtest::CScriptedDialogs::Box& told = m_dialogs->boxes().first();
        QCOMPARE(told.title, QStringLiteral("Warning"));
        QCOMPARE(told.text, QStringLiteral("The sheets cannot take this: they hold at most 64 sheets, 64 frames on a "
                                           "sheet and 256 in all, 32 floating frames, and splits 32 levels deep."));
        QCOMPARE(told.buttons, QStringList{"OK"});
        // Saved and loaded again, the layout is whole, every tree as it was.
        QList<CNewSplitter::SavedSize> trees;
        // The number of nodes, frames and levels of each tree, taken before saving, to be compared
        // with the loaded trees below.
        for (int i = 0; i < sheets.count(); ++i)
            trees << sheets.sheetRoot(i)->savedSize();
        auto node = freshNode();
        sheets.Serialize(node.get(), "Sheets", 0);
        logged().clear();
        CNewTabWidget loaded(nullptr, nullptr);
        loaded.resize(1600, 1200);
        // The layout at the bound has to pass the checks of the loading side. If building allowed
        // more than loading does, part of the user's sheets would be missing here.
        loaded.Serialize(freshNode().get(), "Sheets", 1);
        QCOMPARE(shapeOf(loaded), shape);
        for (int i = 0; i < loaded.count(); ++i) {
            const CNewSplitter::SavedSize size = loaded.sheetRoot(i)->savedSize();
            QCOMPARE(size.nodes, trees[i].nodes);
            QCOMPARE(size.frames, trees[i].frames);
            QCOMPARE(size.depth, trees[i].depth);
        }
        // The log was emptied after the save, so any line found now would be a refusal during the
        // load.
        QVERIFY2(logged().isEmpty(), qPrintable(logged().join('\n')));
    }

    // A full sheet copies whole.
    void copyFullSheet()
    {
        m_core->Answer(CORE_CLOSE_XML, [this](void*, FX_WPARAM w, FX_LPARAM) {
            coreXmlText text{0, nullptr, reinterpret_cast<void*>(w)};
            m_core->Send(m_core->Handle(), CORE_GET_TEXT_SIZE, reinterpret_cast<intptr_t>(&text), 0);
            QByteArray bytes(text.length, 0);
            text.bytes = reinterpret_cast<unsigned char*>(bytes.data());
            return m_core->Send(m_core->Handle(), CORE_TAKE_XML_TEXT, reinterpret_cast<intptr_t>(&text), 0);
        });
        CNewTabWidget sheets(nullptr, nullptr);
        sheets.resize(1600, 1200);
        // Fills the sheet to the most it can hold. The copy goes through a save and a load, so it
        // would lose frames if the bounds of a load were tighter than those of building.
        splitFrames(sheets, CNewSplitter::MaxLoadFrames);
        sheets.OnCopyTab();
        QCOMPARE(shapeOf(sheets), (QList<int>{64, 64, 0}));
        QCOMPARE(sheets.root(1)->savedSize().nodes, sheets.root(0)->savedSize().nodes);
        QVERIFY(m_dialogs->boxes().isEmpty());
    }

    // Split nodes cost from the budget whether they hold a frame or not: a
    // workspace of empty nodes builds no more than a sheet's and the
    // workspace's bound of them, and the refusal is logged.
    void splitNodesBounded_data()
    {
        // Two children on each of 7 levels make 2 + 4 + ... + 128 = 254 nodes below the root, and
        // an eighth level makes 510.
        QTest::addColumn<int>("levels"); // of empty nodes below each sheet's root
        QTest::addColumn<int>("stored"); // sheets
        QTest::addColumn<QList<int>>("built"); // nodes of each sheet
        QTest::addColumn<bool>("refused");
        QTest::newRow("a sheet of 254") << 7 << 1 << QList<int>{254} << false;
        QTest::newRow("a sheet of 510") << 8 << 1 << QList<int>{256} << true;
        // Four sheets use 1016 of the 1024 nodes, so the fifth gets the remaining 8. In the next
        // row there is nothing left for a sixth sheet, and it is not built.
        QTest::newRow("five sheets of 254") << 7 << 5 << QList<int>{254, 254, 254, 254, 8} << true;
        QTest::newRow("six sheets of 254") << 7 << 6 << QList<int>{254, 254, 254, 254, 8} << true;
    }
    void splitNodesBounded()
    {
        QFETCH(int, levels);
        QFETCH(int, stored);
        QFETCH(QList<int>, built);
        QFETCH(bool, refused);
        QCOMPARE(CNewSplitter::MaxLoadNodes, 256);
        QCOMPARE(CNewTabWidget::MaxLoadedNodes, 1024);
        QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Sheet VersionPage=\"1\" "
                                      "PageCountQuarne=\"%1\" CurrentPageQuarne=\"0\">")
                           .arg(stored);
        // The trees hold no frame at all, so the bound on frames cannot stop them and the one on
        // nodes has to.
        const QString tree = emptyNodesText("RootWindow", levels);
        for (int i = 1; i <= stored; ++i)
            text += QStringLiteral("<PageNumberQuarne%1 PageNumberQuarne%1=\"S\">%2</PageNumberQuarne%1>")
                        .arg(i)
                        .arg(tree);
        documentFromText(utf16(text + QStringLiteral("</Sheet>")));
        captureLog();
        CNewTabWidget sheets(nullptr, nullptr);
        sheets.resize(600, 425);
        sheets.Serialize(freshNode().get(), "Sheets", 1);
        QList<int> nodes;
        for (int i = 0; i < sheets.count(); ++i) {
            // Every splitter the sheet holds is a node of its tree.
            int splitters = 0;
            // The search goes by QSplitter and a dynamic cast, because CNewSplitter has no
            // meta-object of its own and findChildren() could not tell it from its base class.
            for (const QSplitter* split : sheets.root(i)->findChildren<QSplitter*>())
                splitters += dynamic_cast<const CNewSplitter*>(split) ? 1 : 0;
            // The tree's own count has to agree with the widgets that are really there. A node
            // that was built and then dropped from the tree would otherwise stay in the sheet
            // unseen.
            QCOMPARE(sheets.root(i)->savedSize().nodes, splitters);
            nodes << splitters;
        }
        QCOMPARE(nodes, built);
        QCOMPARE(!logged().isEmpty(), refused);
        for (const QString& line : logged())
            QVERIFY2(line.startsWith(QStringLiteral("Workspace sheets: ")), qPrintable(line));
    }

    // A question's box is a child of the main window, which may go while the
    // box's real loop runs (the program ends): the box goes with it, that
    // counts as No, and nothing acts on what went with the window.
    void questionParentGoes_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("sheetsInWindow");
        // Three questions, each once with the sheets inside the window that goes and once with the
        // sheets in another one, make six rows.
        for (const char* question : {"close component", "remove sheet", "replace component"}) {
            const QString name = QString::fromLatin1(question);
            QTest::newRow(qPrintable(name + QStringLiteral(", sheets in the window"))) << name << true;
            QTest::newRow(qPrintable(name + QStringLiteral(", sheets apart"))) << name << false;
        }
    }
    void questionParentGoes()
    {
        QFETCH(QString, question);
        QFETCH(bool, sheetsInWindow);
        QWidget apart;
        QPointer<QMainWindow> window(new QMainWindow);
        window->resize(600, 425);
        // Apart from the window, the sheets outlive it and can be checked for being unchanged.
        // Inside it they go together with the box.
        auto* sheets = new CNewTabWidget(nullptr, sheetsInWindow ? static_cast<QWidget*>(window.data()) : &apart);
        if (sheetsInWindow)
            window->setCentralWidget(sheets);
        const QPointer<CNewTabWidget> watchedSheets(sheets);
        sheets->OnAddTab(false);
        sheets->setCurrentIndex(0);
        CSplitFrame* frame = sheets->root(0)->getFirstFrame();
        frame->showSimpleGUIModule(m_chart.handle());
        const QPointer<CSplitFrame> watchedFrame(frame);
        window->show();
        // The box gets this window as its parent, which the check on underWindow confirms from
        // within the loop.
        m_host.parentWindow = window;
        fx::SetDialogProvider(nullptr);
        int shown = 0;
        bool underWindow = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            ++shown;
            underWindow = box->parentWidget() == window.data();
            // Deletes the window while the box's exec() is still running. The code after the
            // question has to find out by itself whether its sheets and its frame still exist.
            delete window.data();
        });
        m_core->Clear();
        if (question == QLatin1String("close component"))
            frame->control()->clickedButton();
        else if (question == QLatin1String("remove sheet"))
            sheets->OnRemoveTab();
        else
            sheets->SplitInnerWindow(frame, 4, -1, m_table.handle());
        // The host would otherwise go on giving out the address of a deleted window.
        m_host.parentWindow = nullptr;
        QCOMPARE(shown, 1);
        QVERIFY(underWindow);
        QVERIFY(!window);
        // No component was made in the frame's place.
        QCOMPARE(m_core->Count(FX_WINDOWCOMPONENT_CREATE), 0);
        // Nothing is left to look at when the sheets were in the window. In the other case the
        // frame keeps its chart and neither sheet has been removed.
        if (sheetsInWindow) {
            QVERIFY(!watchedSheets);
            QVERIFY(!watchedFrame);
            return;
        }
        QCOMPARE(sheets->count(), 2);
        QVERIFY(watchedFrame);
        QCOMPARE(frame->hosted().handle, m_chart.handle());
    }

    // The searches by a component's answer, current sheet first, else every
    // sheet in turn (the last one holding it ends current): its caption
    // (5023), it showing an object (5024).
    void sheetSearches_data()
    {
        QTest::addColumn<int>("message");
        QTest::addColumn<QString>("asked"); // the caption, or "shown" / "none" for the object
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("wanted");
        // Sheets 2 and 3 both show the table. Starting from the first, the search goes through all
        // and ends on the last, index 2. When the current sheet already has a match it stays, as
        // in the next row.
        QTest::newRow("caption on two later sheets")
            << int(FX_WINDOWCOMPONENT_GET_UNAME_DATA) << "Table" << 0 << 2;
        QTest::newRow("caption on the current sheet") << int(FX_WINDOWCOMPONENT_GET_UNAME_DATA) << "Table" << 1 << 1;
        QTest::newRow("caption nobody has") << int(FX_WINDOWCOMPONENT_GET_UNAME_DATA) << "Other" << 0 << 0;
        QTest::newRow("object shown on two later sheets") << int(FX_WINDOWCOMPONENT_SELECT_OBJ) << "shown" << 0 << 2;
        QTest::newRow("object shown on the current sheet") << int(FX_WINDOWCOMPONENT_SELECT_OBJ) << "shown" << 1 << 1;
        QTest::newRow("object nobody shows") << int(FX_WINDOWCOMPONENT_SELECT_OBJ) << "none" << 0 << 0;
    }
    void sheetSearches()
    {
        QFETCH(int, message);
        QFETCH(QString, asked);
        QFETCH(int, current);
        QFETCH(int, wanted);
        answerCaptions();
        int shown = 0;
        // Only the table shows the object, and only for this one address. It answers through the
        // record's found field, while the returned 0 says nothing about a match.
        m_core->Answer(FX_WINDOWCOMPONENT_SELECT_OBJ, [this, &shown](void* target, FX_WPARAM, FX_LPARAM l) {
            auto* record = reinterpret_cast<fxwcSelectObj*>(l);
            if (target == m_table.handle() && record->tool.object == &shown)
                record->found = 1;
            return 0;
        });
        CNewTabWidget sheets(nullptr, nullptr);
        sheets.OnAddTab(false);
        sheets.OnAddTab(false);
        sheets.root(0)->firstChild()->frame()->showSimpleGUIModule(m_chart.handle());
        sheets.root(1)->firstChild()->frame()->showSimpleGUIModule(m_table.handle());
        sheets.root(2)->firstChild()->frame()->showSimpleGUIModule(m_table.handle());
        sheets.setCurrentIndex(current);
        m_core->Clear();
        if (message == FX_WINDOWCOMPONENT_GET_UNAME_DATA) {
            sheets.SetActivePageForNameContent(asked);
        } else {
            // The null object has no match, so the current sheet stays as it was.
            CORE_OBJECT_SYSTEM object{m_table.handle(), asked == "shown" ? &shown : nullptr};
            sheets.SetActivePageForInterfaceObj(object);
        }
        QCOMPARE(sheets.currentIndex(), wanted);
        // Guards the rows in which the index does not change: without it a search that asked
        // nobody would pass too.
        QVERIFY(m_core->Count(message) > 0);
    }

    // The owner of an object (5025): the frame whose component answers
    // with an owner, on the current sheet first; the module's own frames
    // are not asked.
    void ownerOfObject()
    {
        int object = 0;
        // The editor answers by filling in the owner. The chart on the current sheet is asked and
        // leaves the record as it is, so the search has to go on to the second sheet.
        m_core->Answer(FX_WINDOWCOMPONENT_GET_OWNER_FOR_OBJ, [this, &object](void* target, FX_WPARAM w, FX_LPARAM) {
            auto* record = reinterpret_cast<fxwcGetOwnerForObj*>(w);
            if (target == m_editor.handle() && record->object.object == &object)
                record->owner = CORE_OBJECT_SYSTEM{m_editor.handle(), &object};
            return 0;
        });
        CNewTabWidget sheets(nullptr, nullptr);
        sheets.OnAddTab(false);
        sheets.root(0)->firstChild()->frame()->showSimpleGUIModule(m_chart.handle());
        sheets.root(1)->firstChild()->frame()->showSimpleGUIModule(m_editor.handle());
        sheets.setCurrentIndex(0);
        fxwcGetOwnerForObj record;
        std::memset(&record, 0, sizeof(record));
        record.object = CORE_OBJECT_SYSTEM{m_editor.handle(), &object};
        CSplitFrame* found = sheets.FindOwnerForInterfaceObj(record);
        QVERIFY(found);
        QCOMPARE(found->hosted().handle, m_editor.handle());
        QCOMPARE(record.owner.handle, m_editor.handle());
        // The frame is found on another sheet without switching to it, unlike the searches that
        // make a sheet the current one.
        QCOMPARE(sheets.currentIndex(), 0);
        // With an empty object no component names an owner, and the result is null.
        std::memset(&record, 0, sizeof(record));
        QCOMPARE(sheets.FindOwnerForInterfaceObj(record), nullptr);
    }

    // Every frame of every sheet in walk order, then the floating ones: the
    // list is filled within its capacity, and a save writes each frame's
    // node into the one node given, asking each component for its values.
    void fillNumberGidFrames()
    {
        m_registry[m_chart.handle()] = {"Windowcomponent", "TOLMAR", "Graphics Quarne"};
        m_registry[m_table.handle()] = {"Windowcomponent", "TOLMAR", "Table"};
        m_registry[m_editor.handle()] = {"Windowcomponent", "TOLMAR", "VorlangIndicators"};
        QWidget window;
        auto* sheets = new CNewTabWidget(nullptr, &window);
        sheets->setGeometry(0, 0, 600, 425);
        window.resize(600, 425);
        window.show();
        buildKnownSheets(sheets);
        std::vector<CSplitFrame*> wanted;
        for (int i = 0; i < sheets->count(); ++i) {
            CNewSplitter* root = sheets->root(i);
            // Gives the walk an array of exactly the size that the tree reports, so both ways of
            // counting have to agree.
            std::vector<CSplitFrame*> sheet(size_t(root->getCount()), nullptr);
            int count = 0;
            root->fillNumberGid(sheet.data(), int(sheet.size()), count);
            QCOMPARE(count, root->getCount());
            wanted.insert(wanted.end(), sheet.begin(), sheet.end());
        }
        QCOMPARE(wanted.size(), size_t(4));
        QCOMPARE(wanted.front(), sheets->root(0)->getFirstFrame());
        CSplitFrame* floating[3] = {nullptr, nullptr, nullptr};
        // The count says how many places are already taken, so the walk goes on from there. With
        // room for two and one taken, just one floating frame fits, and the first place stays
        // untouched.
        int count = 1;
        sheets->fillNumberGidWidgetList(floating, 2, count);
        QCOMPARE(count, 2); // one place was left
        QCOMPARE(floating[0], nullptr);
        QCOMPARE(floating[1], qobject_cast<CSplitFrame*>(sheets->floatingFrames().at(0)));
        count = 0;
        // With the count back at 0 and room for three, both frames are entered in the order of the
        // list.
        sheets->fillNumberGidWidgetList(floating, 3, count);
        QCOMPARE(count, 2);
        QCOMPARE(floating[1], qobject_cast<CSplitFrame*>(sheets->floatingFrames().at(1)));
        auto node = freshNode();
        m_core->Clear();
        sheets->fillNumberGid(node.get(), 0);
        // Four frames in the sheets and two floating ones. Each of the six has a component and is
        // asked once.
        QCOMPARE(m_core->Count(CORE_SAVE_REQUEST), 6);
        // The frames wrote one after the other: the last, the floating table, stands.
        std::unique_ptr<CXMLWorkData> frameNode(freshNode()->getFirstNode("NodeObject"));
        QVERIFY(frameNode);
        QString name;
        QCOMPARE(frameNode->readString("FName", QString(), name), QStringLiteral("Table"));
    }

    // The count that shows no layout class is built sees the classes
    // without a meta-object of their own too.
    void layoutClassesSeen_data()
    {
        // These classes carry no meta-object name that a count could go by, or stand on one that
        // has it, so each kind is made once and has to be recognised.
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"CNewSplitter", "CGraphPanel", "CInfoPages", "CTradeTablePos", "CSplitFrame"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void layoutClassesSeen()
    {
        QFETCH(QString, kind);
        QMainWindow window;
        const int before = legacytest::countLayoutWidgets();
        QWidget* made = nullptr;
        if (kind == "CNewSplitter")
            made = new CNewSplitter(nullptr, nullptr, Qt::Horizontal, nullptr, &window);
        else if (kind == "CGraphPanel")
            made = new CGraphPanel(&window);
        else if (kind == "CInfoPages")
            made = new CInfoPages(&window);
        else if (kind == "CTradeTablePos")
            made = new CTradeTablePos(&window);
        else
            made = new CSplitFrame(nullptr, nullptr, &window);
        QVERIFY(legacytest::layoutClassesOf(made).contains(kind));
        QVERIFY(legacytest::countLayoutWidgets() > before);
        // The plain main window must not count as a layout widget, although it holds one.
        QVERIFY(legacytest::layoutClassesOf(&window).isEmpty());
    }

    // The information box's stored place and size stay on the screens: a
    // damaged node cannot make it larger than they are, or unreachable.
    void locatorGeometryBounded_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QRect>("wanted"); // a null rectangle: within the screens
        QTest::newRow("fits") << QRect(70, 80, 200, 150) << QRect(70, 80, 200, 150);
        // 5 by 5 is raised to the least size of 120 by 120, and the place is kept.
        QTest::newRow("below the least size") << QRect(70, 80, 5, 5) << QRect(70, 80, 120, 120);
        // For places off the screens the exact result depends on the machine, so an empty
        // rectangle marks the rows that are only checked for lying inside.
        QTest::newRow("far and huge") << QRect(-900000, -900000, 9000000, 9000000) << QRect();
        QTest::newRow("off the right end") << QRect(5000000, 30, 200, 150) << QRect();
    }
    void locatorGeometryBounded()
    {
        QFETCH(QRect, stored);
        QFETCH(QRect, wanted);
        QMainWindow window;
        window.resize(800, 600);
        CLocatorDockWidget box(&window, nullptr);
        window.show();
        auto node = freshNode();
        {
            // Written by hand, as a box would not save such values by itself. Floating is set
            // because the stored place counts only for a box that floats.
            std::unique_ptr<CXMLWorkData> locator(node->createNode("Locator", 0));
            QVERIFY(locator);
            locator->writeBool("Floating", true);
            locator->writeBool("Visible", true);
            locator->writeInteger("X", stored.x());
            locator->writeInteger("Y", stored.y());
            locator->writeInteger("W", stored.width());
            locator->writeInteger("H", stored.height());
            locator->writeParameters();
        }
        box.Serialize(freshNode().get(), 1);
        QVERIFY(box.isFloating());
        // The area of all screens together without panels, so a box on a second screen is accepted
        // as well.
        const QRect area = QGuiApplication::primaryScreen()->availableVirtualGeometry();
        const QRect placed(box.pos(), box.size());
        if (wanted.isNull())
            QVERIFY2(area.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                           .arg(placed.x())
                                                           .arg(placed.y())
                                                           .arg(placed.width())
                                                           .arg(placed.height())));
        else
            QCOMPARE(placed, wanted);
    }

    // The information box of a damaged workspace of the fixtures.
    void locatorOfDamagedWorkspace()
    {
        QMainWindow window;
        window.resize(800, 600);
        CLocatorDockWidget box(&window, nullptr);
        window.show();
        documentFromText(damagedText(QStringLiteral("locator-far.xml")));
        box.Serialize(freshNode().get(), 1);
        QVERIFY(box.isVisible());
        const QRect area = QGuiApplication::primaryScreen()->availableVirtualGeometry();
        // The whole box has to lie on the screens, not only its corner, so that it can be reached
        // and closed.
        QVERIFY(area.contains(QRect(box.pos(), box.size())));
    }

    // The main window's own host: no focused frame, one user, no mirror, no
    // dock, and no default component while nobody registers one.
    void productionHostKnowsNoLayout()
    {
        // The host used by the program, made here without a main window behind it. Each query has
        // to give its empty answer instead of failing.
        CMainWindowLegacyHost host;
        QVERIFY(!host.hasMainWindow());
        QCOMPARE(host.getFocusFrame(), nullptr);
        QVERIFY(!host.isItMultiUsers());
        QCOMPARE(host.componentMirror(), nullptr);
        QCOMPARE(host.informationPagesDock(), nullptr);
        QCOMPARE(host.defaultComponentHandle(), nullptr);
        // Neither this nor the next call has a window to act on, and they have to return without
        // any effect.
        host.changeShowStatus("Add tab");
        // Without a window there is no workspace to open.
        host.OpenDesktop(QStringLiteral("none.vqd"));
        QCOMPARE(host.quoteProviderHandle(), nullptr);
        int provider = 0;
        m_registry[&provider] = {"CANDLE", "TOLMAR", "CANDLE_TOLMAR"};
        // The provider is looked up in the registry at the time of asking: null before the entry
        // was made, the handle after it. The chart component below is found in the same way.
        QCOMPARE(host.quoteProviderHandle(), static_cast<void*>(&provider));
        m_registry[m_chart.handle()] = {"Windowcomponent", "TOLMAR", "Graphics Quarne"};
        QCOMPARE(host.chartComponentHandle(), m_chart.handle());
    }
};

// Makes a QApplication, which widgets need, and runs the slots of the class. The class is declared
// in this source file, so the generated meta-object code has to be included after it.
QTEST_MAIN(TestLegacyLayout)
#include "tst_legacylayout.moc"
