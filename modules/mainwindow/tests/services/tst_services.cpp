// The main-menu and tool-bar services keep what modules send them: how they
// number it, which messages change or remove what, and what they write back
// into the sender's record. Given a menu bar or a main window, they build
// the menus and tool bars there and report choices to the owners.
#include "modules/mainwindow/maintoolbar.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/msbstatusbar.h"
#include "modules/mainwindow/popupmenu.h"
#include "modules/mainwindow/tbwidgets.h"
#include "modules/mainwindow/vmenubar.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"

#include <QAction>
#include <QBuffer>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QtTest>

#include <cstring>
#include <memory>

// The tests drive each service the way other modules do: a helper builds a zeroed record, a
// message carries its address in, and the test then compares the ids written back with the copies
// the service holds. A service that has no menu bar or main window only keeps records. Once it has
// one, the same messages also make widgets, and user actions travel back through the fake core to
// the owner named in the record. Records often have to be sent in order, because a child needs the
// id its parent was given.
FX_DECLARE_MODULE(CMainWindowModule)

namespace {
// Only the addresses of these two matter: they stand for two distinct owners, and their values are
// never read.
int g_ownerA = 0;
int g_ownerB = 0;

// The units are 16-bit, so byte counts are doubled. The whole field is cleared first, which gives
// a shorter text its closing zero: "Tools" in 256 units copies 10 bytes and leaves the rest zero.
// A text that fills the field gets no closing zero.
void setText(unsigned short* field, int units, const QString& text)
{
    std::memset(field, 0, size_t(units) * 2);
    std::memcpy(field, text.utf16(), size_t(qMin(text.size(), units)) * 2);
}

// The id stays 0 until the service writes one. Position 3 is a marker that menuOwnerMustMatch
// later tells apart from a changed 9.
mm_menu topMenu(const QString& name, void* owner = &g_ownerA)
{
    mm_menu record;
    std::memset(&record, 0, sizeof(record));
    record.ownerHandle = owner;
    record.ownerObject = owner;
    setText(record.name.name, 256, name);
    record.name.kind = 1;
    record.position = 3;
    return record;
}

// The parent is the id written back for an earlier record, so that record must be sent first.
// Every sub-menu made here is called "Sub" unless the test sets another name.
mm_submenu subMenu(int parent, void* owner = &g_ownerA)
{
    mm_submenu record;
    std::memset(&record, 0, sizeof(record));
    record.ownerHandle = owner;
    record.ownerObject = owner;
    record.parentId = parent;
    setText(record.name.name, 256, "Sub");
    record.name.kind = 1;
    return record;
}

// The tests use three kinds: 0 for a plain item, 1 for one with a check mark and 2 for a
// separator.
mm_menu_item menuItem(int parent, int kind = 0, void* owner = &g_ownerA)
{
    mm_menu_item record;
    std::memset(&record, 0, sizeof(record));
    record.ownerHandle = owner;
    record.ownerObject = owner;
    record.parentId = parent;
    setText(record.text, 256, "Item");
    record.kind = kind;
    record.position = 7;
    return record;
}

// Gives a real encoded picture, so that a widget can decode it into an icon. menuItemPicture
// compares the result of two calls, so the same image must encode to the same bytes each time.
QByteArray png()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Calls the service directly, without the module's routing. The record is taken by non-const
// reference because the service writes the new id into the caller's own record.
template <class Record> int send(CPopupMenu& service, int message, Record& record)
{
    return service.ReceiveMessageWrap(&service, message, reinterpret_cast<FX_WPARAM>(&record), 0);
}

// The last argument carries the address of a second record for the service to fill; only the combo
// box item query needs it.
template <class Record> int send(CMainToolBar& service, int message, Record& record, FX_LPARAM answer = 0)
{
    return service.ReceiveMessageWrap(&service, message, reinterpret_cast<FX_WPARAM>(&record), answer);
}

// The id starts at -7, a value the service does not give out, so a test can tell a refused record
// (still -7) from one numbered 0.
tb_ToolBar toolBar(void* owner = &g_ownerA)
{
    tb_ToolBar record;
    std::memset(&record, 0, sizeof(record));
    record.ownerHandle = owner;
    record.ownerObject = owner;
    setText(record.caption, 255, "Bar");
    // The object name is a plain char string, unlike the 16-bit caption, and later serves to find
    // the tool bar widget by name.
    std::strcpy(record.objectName, "bar");
    record.id = -7;
    return record;
}

// As with the tool bar, an id still at -7 after sending means the service refused the button.
tb_ToolButton toolButton(int parent, void* owner = &g_ownerA)
{
    tb_ToolButton record;
    std::memset(&record, 0, sizeof(record));
    record.ownerHandle = owner;
    record.ownerObject = owner;
    record.parentId = parent;
    setText(record.text, 256, "Tip");
    record.id = -7;
    return record;
}

// A combo box over texts the test keeps alive for the call.
struct ComboFixture
{
    // The record points into pointers, and pointers points into texts. The fixture must therefore
    // outlive the call that uses its record, and a copied fixture's record would still point at
    // the first one's array.
    QVector<QVector<unsigned short>> texts;
    QVector<unsigned short*> pointers;
    tb_ComboBox record;

    ComboFixture(int parent, const QStringList& items, int current, void* owner = &g_ownerA)
    {
        std::memset(&record, 0, sizeof(record));
        for (const QString& item : items) {
            // One unit more than the text, left at 0, ends each string, since the record carries a
            // count of items but no text lengths.
            QVector<unsigned short> text(item.size() + 1, 0);
            std::memcpy(text.data(), item.utf16(), size_t(item.size()) * 2);
            texts << text;
        }
        // The addresses are taken in a second pass from the stored elements, because the first
        // loop's local vector is gone by now and only the buffers held in texts live on.
        for (auto& text : texts)
            pointers << text.data();
        record.ownerHandle = owner;
        record.ownerObject = owner;
        record.parentId = parent;
        record.itemCount = items.size();
        // Set only after the last pointer is added, since appending can move the array.
        record.items = pointers.data();
        record.currentIndex = current;
        record.id = -7;
    }
};
} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table first,
// and the test of the same name then runs once for each row.
class TestServices : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<fxtest::CFakeCore> m_core;

private slots:
    // Runs before each test and before each data row, so no row sees the fake core of another.
    void init()
    {
        m_env.reset(new fxtest::TestEnvironment());
        m_core.reset(new fxtest::CFakeCore());
        // Attaching lets the handlers a test sets with Answer receive what the module's services
        // send out.
        m_core->Attach(module);
    }
    void cleanup()
    {
        // The core goes before the environment, the reverse of the order in which init makes them.
        m_core.reset();
        m_env.reset();
    }

    void menuIdsNeverReused();
    void menuLookUpAnswersNothing();
    void menuDeleteRefusedWhileChildren_data();
    void menuDeleteRefusedWhileChildren();
    void menuOwnerMustMatch_data();
    void menuOwnerMustMatch();
    void menuItemPicture();
    void menuTextsCut();
    void menuRegisteredByTheModule();

    void toolBarIds();
    void comboIndex_data();
    void comboIndex();
    void toolBarDeleteTakesChildren();
    void toolBarChangesKeepParents();

    void menuBarIds_data();
    void menuBarIds();
    void menuBarNewIdIsFree();

    void menusOnAMenuBar();
    void menuChoiceReachesTheOwner();
    void toolBarsInAMainWindow();
    void toolBarPressAndChoice();
    void toolBarWidgetsForKeptRecords();
};

// Menus, sub-menus and items draw from one counter that starts at 1000, so the first three records
// get 1000, 1001 and 1002 whatever their kind.
void TestServices::menuIdsNeverReused()
{
    CPopupMenu service;
    mm_menu menu = topMenu("Top");
    send(service, MM_CREATE_MENU, menu);
    mm_submenu sub = subMenu(menu.id);
    send(service, MM_ADD_SUBMENU, sub);
    mm_menu_item item = menuItem(sub.id);
    send(service, MM_ADD_MENU_ITEM, item);
    QCOMPARE(menu.id, 1000);
    QCOMPARE(sub.id, 1001);
    QCOMPARE(item.id, 1002);

    // The item carries the id written back above, which the deletion needs to find it. Number 1002
    // is free afterwards, yet the next item gets 1003, so a late message with the old id cannot
    // hit a newer item.
    send(service, MM_DEL_MENU_ITEM, item);
    QCOMPARE(service.pendingItems().size(), 0);
    mm_menu_item next = menuItem(sub.id, 2); // a separator is numbered like any item
    send(service, MM_ADD_MENU_ITEM, next);
    QCOMPARE(next.id, 1003);
    QCOMPARE(service.pendingItems().at(0)->kind, 2);
    // The second argument chooses where to look: 0 for top menus, 1 for sub-menus. Id 1001 is a
    // sub-menu, so asking for it among the top menus gives 0.
    QCOMPARE(service.getParentID(1000, 0), 1000);
    QCOMPARE(service.getParentID(1001, 1), 1001);
    QCOMPARE(service.getParentID(1001, 0), 0);
    // Nothing reaches a menu bar: the service's own menu stays empty.
    QVERIFY(service.actions().isEmpty());
}

// Without a menu bar a look-up finds nothing, even for a name already kept. A sender that creates
// on 0 therefore adds a second menu with the same name in the second round, and the service keeps
// both under different ids.
void TestServices::menuLookUpAnswersNothing()
{
    CPopupMenu service;
    for (int round = 0; round < 2; ++round) {
        // The way the core adds its entry: look up, create on 0, add.
        mm_menu menu = topMenu("C0030Propes");
        menu.name.kind = 0;
        QCOMPARE(send(service, MM_GET_MENU_ID, menu), 0);
        QCOMPARE(menu.id, 0);
        QCOMPARE(send(service, MM_CREATE_MENU, menu), 0);
        mm_menu_item item = menuItem(menu.id);
        QCOMPARE(send(service, MM_ADD_MENU_ITEM, item), 0);
    }
    QCOMPARE(service.pendingMenus().size(), 2);
    QCOMPARE(service.pendingMenus().at(0)->name, service.pendingMenus().at(1)->name);
    QVERIFY(service.pendingMenus().at(0)->id != service.pendingMenus().at(1)->id);
    mm_submenu sub = subMenu(1000);
    // Starting from 55 shows that the look-up leaves the id alone; a record starting at 0 could
    // not tell "not written" from "written as 0".
    sub.id = 55;
    send(service, MM_GET_SUBMENU_ID, sub);
    QCOMPARE(sub.id, 55);
}

void TestServices::menuDeleteRefusedWhileChildren_data()
{
    QTest::addColumn<bool>("childIsItem");
    QTest::newRow("item below") << true;
    QTest::newRow("sub-menu below") << false;
}

// A menu with a child is kept when its deletion is asked for, and the same request works once the
// child is gone. Each row tries one kind of child.
void TestServices::menuDeleteRefusedWhileChildren()
{
    QFETCH(bool, childIsItem);
    CPopupMenu service;
    mm_menu menu = topMenu("Top");
    send(service, MM_CREATE_MENU, menu);
    // Both child records are built, but only the one the row asks for is sent.
    mm_submenu sub = subMenu(menu.id);
    mm_menu_item item = menuItem(menu.id);
    if (childIsItem)
        send(service, MM_ADD_MENU_ITEM, item);
    else
        send(service, MM_ADD_SUBMENU, sub);

    // Copied after creation, so the snapshot already holds the id the service wrote.
    const mm_menu sent = menu;
    send(service, MM_DEL_MENU, menu);
    QCOMPARE(service.pendingMenus().size(), 1);
    if (childIsItem)
        send(service, MM_DEL_MENU_ITEM, item);
    else
        send(service, MM_DEL_SUBMENU, sub);
    send(service, MM_DEL_MENU, menu);
    QCOMPARE(service.pendingMenus().size(), 0);
    // Neither the refused deletion nor the successful one writes into the sender's record, so the
    // sender gets no sign there of which happened.
    QCOMPARE(std::memcmp(&sent, &menu, sizeof(menu)), 0);
    // Sizes cannot be negative, so a sum of 0 proves both lists empty.
    QCOMPARE(service.pendingSubMenus().size() + service.pendingItems().size(), 0);
}

// One row where everything matches, then one row for each way to miss.
void TestServices::menuOwnerMustMatch_data()
{
    QTest::addColumn<bool>("sameOwner");
    QTest::addColumn<bool>("sameId");
    QTest::newRow("owner and id") << true << true;
    QTest::newRow("other owner object") << false << true;
    QTest::newRow("other id") << true << false;
}

// Changes and deletions apply only when both the owner object and the id match the kept record;
// otherwise they pass without effect. One service holds a menu, a sub-menu and an item, and the
// same mismatch is tried on each.
void TestServices::menuOwnerMustMatch()
{
    QFETCH(bool, sameOwner);
    QFETCH(bool, sameId);
    const bool applies = sameOwner && sameId;

    CPopupMenu service;
    mm_menu menu = topMenu("Old");
    send(service, MM_CREATE_MENU, menu);
    mm_submenu sub = subMenu(menu.id);
    send(service, MM_ADD_SUBMENU, sub);
    mm_menu_item item = menuItem(sub.id, 1);
    send(service, MM_ADD_MENU_ITEM, item);

    mm_menu menuChange = topMenu("New");
    // The service has given out 1000 to 1002 by now, so adding 50 yields an id that no kept record
    // has.
    menuChange.id = sameId ? menu.id : menu.id + 50;
    if (!sameOwner)
        menuChange.ownerObject = &g_ownerB;
    menuChange.position = 9;
    // Changing never writes back, whether it applies or not; the later byte comparison with this
    // snapshot shows it.
    const mm_menu menuSent = menuChange;
    send(service, MM_CHANGE_MENU, menuChange);
    QCOMPARE(service.pendingMenus().at(0)->name, applies ? QString("New") : QString("Old"));
    // Position 3 comes from topMenu, so a 9 here can only have come from the change.
    QCOMPARE(service.pendingMenus().at(0)->position, applies ? 9 : 3);
    QCOMPARE(service.pendingMenus().at(0)->id, menu.id);
    QCOMPARE(std::memcmp(&menuSent, &menuChange, sizeof(menuChange)), 0);

    mm_menu_item itemChange = menuItem(sub.id, 1);
    itemChange.id = sameId ? item.id : item.id + 50;
    if (!sameOwner)
        itemChange.ownerObject = &g_ownerB;
    itemChange.checked = 1;
    setText(itemChange.text, 256, "Checked");
    const mm_menu_item itemSent = itemChange;
    send(service, MM_CHANGE_MENU_ITEM, itemChange);
    QCOMPARE(service.pendingItems().at(0)->text, applies ? QString("Checked") : QString("Item"));
    QCOMPARE(int(service.pendingItems().at(0)->checked), applies ? 1 : 0);
    QCOMPARE(std::memcmp(&itemSent, &itemChange, sizeof(itemChange)), 0);

    mm_submenu subChange = subMenu(menu.id);
    subChange.id = sameId ? sub.id : sub.id + 50;
    if (!sameOwner)
        subChange.ownerObject = &g_ownerB;
    setText(subChange.name.name, 256, "Renamed");
    send(service, MM_CHANGE_SUBMENU, subChange);
    QCOMPARE(service.pendingSubMenus().at(0)->name, applies ? QString("Renamed") : QString("Sub"));

    // The deletion reuses the mismatched record and so obeys the same rule. It comes last because
    // the checks above need the item in place.
    send(service, MM_DEL_MENU_ITEM, itemChange);
    QCOMPARE(service.pendingItems().size(), applies ? 0 : 1);
}

// The picture is copied out of the sender's buffer, and a change replaces it as a whole. No menu
// 1000 was created here: the menu service keeps an item whose parent it does not know.
void TestServices::menuItemPicture()
{
    CPopupMenu service;
    QByteArray bytes = png();
    mm_menu_item item = menuItem(1000);
    item.pictureSize = uint32_t(bytes.size());
    item.picture = bytes.data();
    send(service, MM_ADD_MENU_ITEM, item);
    QCOMPARE(service.pendingItems().at(0)->picture, bytes);
    // The copy is the service's own: the sender's bytes may go.
    bytes.fill('x');
    QCOMPARE(service.pendingItems().at(0)->picture, png());

    // The copy keeps the id and also the picture pointer. Only the size is set to 0, which shows
    // that the size alone decides that the picture is dropped.
    mm_menu_item change = item;
    change.pictureSize = 0;
    send(service, MM_CHANGE_MENU_ITEM, change);
    QVERIFY(service.pendingItems().at(0)->picture.isEmpty());
}

// A field of 256 units yields at most 254 characters, even when the sender fills it with no
// closing zero. Reading on until a zero turned up would run past the field.
void TestServices::menuTextsCut()
{
    CPopupMenu service;
    mm_menu_item item = menuItem(1000);
    for (int i = 0; i < 256; ++i)
        item.text[i] = 'a'; // no closing zero within the field
    mm_menu menu = topMenu("x");
    for (int i = 0; i < 256; ++i)
        menu.name.name[i] = 'b';
    send(service, MM_ADD_MENU_ITEM, item);
    send(service, MM_CREATE_MENU, menu);
    QCOMPARE(service.pendingItems().at(0)->text, QString(254, 'a'));
    QCOMPARE(service.pendingMenus().at(0)->name, QString(254, 'b'));
}

void TestServices::menuRegisteredByTheModule()
{
    // The module makes the three services with its interfaces and routes the
    // messages to the object they were sent to.
    QStringList registered;
    // The handler notes each registration as "type/name" and answers 0.
    m_core->Answer(CORE_REGISTER_INTERFACE, [&registered](void*, FX_WPARAM wparam, FX_LPARAM) {
        const auto* key = reinterpret_cast<const coreNameInterface*>(wparam);
        registered << QString::fromLatin1(key->type) + "/" + QString::fromLatin1(key->name);
        return 0;
    });
    // A null target addresses the module itself. This call must come first, because the services
    // used below are made while it is handled.
    QCOMPARE(ReceiveMessage(nullptr, CORE_CREATE_INTERFACE, 0, 0), 0);
    QVERIFY(registered.contains("MAINMENU/toLmarMainMenu"));
    QVERIFY(registered.contains("STATUSBAR/toLmarStatusBar"));
    QVERIFY(registered.contains("MAINTOOLBAR/toLmarMainToolBar"));

    mm_menu menu = topMenu("C0030Propes");
    QCOMPARE(ReceiveMessage(module.mainMenuService(), MM_CREATE_MENU, reinterpret_cast<FX_WPARAM>(&menu), 0), 0);
    // The first number of a fresh menu service shows that the message reached that object;
    // likewise the tool bar's id goes from -7 to 0.
    QCOMPARE(menu.id, 1000);
    tb_ToolBar bar = toolBar();
    QCOMPARE(ReceiveMessage(module.toolBarService(), TB_CREATE_TOOLBAR, reinterpret_cast<FX_WPARAM>(&bar), 0), 0);
    QCOMPARE(bar.id, 0);

    // The status bar takes messages only while the module runs.
    msb_text text;
    std::memset(&text, 0, sizeof(text));
    text.placement = 1;
    // The id 77 is a marker. Before the start message the call still returns 0, so only the
    // unchanged id and the empty count tell that the text was not taken.
    text.id = 77;
    QCOMPARE(ReceiveMessage(module.statusBarService(), MSB_ADD_TEXT, reinterpret_cast<FX_WPARAM>(&text), 0), 0);
    QCOMPARE(text.id, 77);
    QCOMPARE(module.statusBarService()->textCount(), 0);
    QCOMPARE(ReceiveMessage(nullptr, CORE_START_MODULE, 0, 0), 0);
    QCOMPARE(ReceiveMessage(module.statusBarService(), MSB_ADD_TEXT, reinterpret_cast<FX_WPARAM>(&text), 0), 0);
    // The same record, sent again after the start, is now numbered 0 in place of 77.
    QCOMPARE(text.id, 0);
    ReceiveMessage(nullptr, CORE_STOP_MODULE, 0, 0);
    // Stopping the module also lets its services go, so a pointer to one must not be kept beyond
    // the stop message.
    QVERIFY(!module.mainMenuService());
}

// Unlike the menu service, this one numbers tool bars, buttons and combo boxes separately, each
// from 0. The first of each kind therefore gets 0, and an id means something only together with
// its kind.
void TestServices::toolBarIds()
{
    CMainToolBar service;
    tb_ToolBar first = toolBar();
    send(service, TB_CREATE_TOOLBAR, first);
    tb_ToolButton button = toolButton(first.id);
    send(service, TB_ADD_TOOLBUTTON, button);
    ComboFixture combo(first.id, {"a"}, 0);
    send(service, TB_ADD_COMBOBOX, combo.record);
    tb_ToolBar second = toolBar();
    send(service, TB_CREATE_TOOLBAR, second);
    QCOMPARE(first.id, 0);
    QCOMPARE(button.id, 0);
    QCOMPARE(combo.record.id, 0);
    QCOMPARE(second.id, 1);

    // No tool bar has id 77, so the button is refused and its id stays -7. The refusal uses up no
    // number: the next accepted button gets 1.
    tb_ToolButton orphan = toolButton(77);
    send(service, TB_ADD_TOOLBUTTON, orphan);
    QCOMPARE(orphan.id, -7);
    QCOMPARE(service.buttons().size(), 1);
    tb_ToolButton next = toolButton(second.id);
    send(service, TB_ADD_TOOLBUTTON, next);
    QCOMPARE(next.id, 1);
    QCOMPARE(QString::fromLatin1(service.toolBars().at(0)->record.objectName), QString("bar"));
}

// Adding and changing treat a bad index differently. With three items, an added 5 or -1 becomes 0,
// which selects "one"; a changed 5 is kept as 5, and since there is no such item the answer's text
// is not written.
void TestServices::comboIndex_data()
{
    QTest::addColumn<bool>("change"); // the index comes with 7507 instead of 7506
    QTest::addColumn<int>("sentIndex");
    QTest::addColumn<int>("answerIndex");
    QTest::addColumn<QString>("answerText");

    QTest::newRow("added in range") << false << 2 << 2 << "three";
    QTest::newRow("added past the end") << false << 5 << 0 << "one";
    QTest::newRow("added negative") << false << -1 << 0 << "one";
    QTest::newRow("changed in range") << true << 1 << 1 << "two";
    QTest::newRow("changed past the end") << true << 5 << 5 << "untouched";
}

void TestServices::comboIndex()
{
    QFETCH(bool, change);
    QFETCH(int, sentIndex);
    QFETCH(int, answerIndex);
    QFETCH(QString, answerText);

    CMainToolBar service;
    tb_ToolBar bar = toolBar();
    send(service, TB_CREATE_TOOLBAR, bar);
    const QStringList items{"one", "two", "three"};
    // In the change rows the box starts at 0, so whatever index is read later came with the
    // change.
    ComboFixture combo(bar.id, items, change ? 0 : sentIndex);
    send(service, TB_ADD_COMBOBOX, combo.record);
    if (change) {
        ComboFixture changed(bar.id, items, sentIndex);
        // The second fixture starts with id -7 and must take over the id the service gave, or the
        // change would find no box.
        changed.record.id = combo.record.id;
        send(service, TB_CHANGE_COMBOBOX, changed.record);
    }
    // The texts are the service's own copies.
    for (auto& text : combo.texts)
        text.fill('x');

    tb_ComboBox_item answer;
    std::memset(&answer, 0, sizeof(answer));
    // Filled beforehand so that a text the service leaves alone can be recognised.
    setText(answer.text, 256, "untouched");
    send(service, TB_GET_COMBOBOX_ITEM, combo.record, reinterpret_cast<FX_LPARAM>(&answer));
    QCOMPARE(answer.index, answerIndex);
    QCOMPARE(QString::fromUtf16(answer.text), answerText);

    // A combo box whose sender gives no item array, or a count below zero,
    // is kept without items.
    ComboFixture empty(bar.id, {}, 2);
    // Change rows send a count below zero and the others a count of 4, in both cases with no
    // array. Either way the kept count is 0, and the sent index 2 falls back to 0 because nothing
    // is left to select.
    empty.record.itemCount = change ? -3 : 4;
    empty.record.items = nullptr;
    send(service, TB_ADD_COMBOBOX, empty.record);
    QCOMPARE(service.comboBoxes().last()->record.itemCount, 0);
    QCOMPARE(service.comboBoxes().last()->record.currentIndex, 0);

    // A query for an unknown box must leave the answer as it was, byte for byte, so the sender
    // cannot learn from it that the box is missing unless it presets the record.
    tb_ComboBox_item untouched = answer;
    ComboFixture unknown(bar.id, items, 0);
    unknown.record.id = 42;
    send(service, TB_GET_COMBOBOX_ITEM, unknown.record, reinterpret_cast<FX_LPARAM>(&answer));
    QCOMPARE(std::memcmp(&untouched, &answer, sizeof(answer)), 0);
    send(service, TB_GET_COMBOBOX_ITEM, combo.record, 0); // no answer record: nothing
}

// Deleting a tool bar checks the owner of the bar only; its buttons and combo boxes then go with
// it whoever owns them.
void TestServices::toolBarDeleteTakesChildren()
{
    CMainToolBar service;
    tb_ToolBar bar = toolBar();
    send(service, TB_CREATE_TOOLBAR, bar);
    tb_ToolBar other = toolBar();
    send(service, TB_CREATE_TOOLBAR, other);
    // Children of another owner go with their tool bar too.
    tb_ToolButton mine = toolButton(bar.id);
    tb_ToolButton theirs = toolButton(bar.id, &g_ownerB);
    tb_ToolButton elsewhere = toolButton(other.id);
    // The loop runs over pointers so that the new ids land in the named records; copies would take
    // them and be lost.
    for (tb_ToolButton* button : {&mine, &theirs, &elsewhere})
        send(service, TB_ADD_TOOLBUTTON, *button);
    ComboFixture combo(bar.id, {"a", "b"}, 1, &g_ownerB);
    send(service, TB_ADD_COMBOBOX, combo.record);

    // The id is right and only the owner object differs, which is enough to keep both tool bars.
    tb_ToolBar stranger = bar;
    stranger.ownerObject = &g_ownerB;
    send(service, TB_DELETE_TOOLBAR, stranger);
    QCOMPARE(service.toolBars().size(), 2);

    send(service, TB_DELETE_TOOLBAR, bar);
    QCOMPARE(service.toolBars().size(), 1);
    QCOMPARE(service.buttons().size(), 1);
    QCOMPARE(service.buttons().at(0)->record.id, elsewhere.id);
    QCOMPARE(service.comboBoxes().size(), 0);

    // A deleted tool bar's id no longer counts as a parent, so this button is refused like any
    // orphan.
    tb_ToolButton late = toolButton(bar.id);
    send(service, TB_ADD_TOOLBUTTON, late);
    QCOMPARE(late.id, -7);
}

// A change takes over captions, texts and pictures, but the object name of a tool bar and the
// parent of a button stay as they were first given.
void TestServices::toolBarChangesKeepParents()
{
    CMainToolBar service;
    tb_ToolBar bar = toolBar();
    send(service, TB_CREATE_TOOLBAR, bar);
    tb_ToolBar renamed = bar;
    setText(renamed.caption, 255, "Renamed");
    std::strcpy(renamed.objectName, "other");
    send(service, TB_CHANGE_TOOLBAR, renamed);
    QCOMPARE(QString::fromUtf16(service.toolBars().at(0)->record.caption), QString("Renamed"));
    QCOMPARE(QString::fromLatin1(service.toolBars().at(0)->record.objectName), QString("bar"));

    QByteArray bytes = png();
    tb_ToolButton button = toolButton(bar.id);
    button.pictureSize = uint32_t(bytes.size());
    button.picture = bytes.data();
    send(service, TB_ADD_TOOLBUTTON, button);
    tb_ToolButton change = button;
    // Parent 99 names no tool bar; the change still applies to the text and picture, and the old
    // parent remains.
    change.parentId = 99;
    change.pictureSize = 0;
    setText(change.text, 256, "New tip");
    send(service, TB_CHANGE_TOOLBUTTON, change);
    // This refers to the service's own record, so it may be read only until the button is deleted
    // further down.
    const tb_ToolButton& held = service.buttons().at(0)->record;
    QCOMPARE(held.parentId, bar.id);
    QCOMPARE(QString::fromUtf16(held.text), QString("New tip"));
    QCOMPARE(held.pictureSize, 0u);

    tb_ToolButton stranger = button;
    // Here only the handle differs while the owner object matches, and the deletion is still
    // refused.
    stranger.ownerHandle = &g_ownerB;
    send(service, TB_DELETE_TOOLBUTTON, stranger);
    QCOMPARE(service.buttons().size(), 1);
    send(service, TB_DELETE_TOOLBUTTON, button);
    QCOMPARE(service.buttons().size(), 0);
}

// The bar holds three entries when the position is used. Positions 0 and 1 insert in front of what
// is there, while 3 and any negative one tried append at index 3.
void TestServices::menuBarIds_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expectedIndex");
    QTest::newRow("second") << 1 << 1;
    QTest::newRow("at the count") << 3 << 3;
    QTest::newRow("negative") << -2 << 3;
    QTest::newRow("first") << 0 << 0;
}

void TestServices::menuBarIds()
{
    QFETCH(int, position);
    QFETCH(int, expectedIndex);

    CVMenuBar bar;
    const QString text("x");
    // The last two arguments are the id and the position. A given id is used and returned as it
    // stands, with no check that it is free.
    QCOMPARE(bar.insertAny(nullptr, &text, nullptr, nullptr, nullptr, nullptr, 42, -1), 42);
    QCOMPARE(bar.insertSeparator(-1), -1);
    QCOMPARE(bar.insertAny(nullptr, &text, nullptr, nullptr, nullptr, nullptr, 42, -1), 42);
    // Id 42 now stands on the first and third entries, and the search returns the first. The
    // separator between them reports -1, as does a null action.
    QCOMPARE(bar.findActionForId(42), bar.actions().at(0));
    QCOMPARE(bar.findIdForAction(bar.actions().at(1)), -1);
    QCOMPARE(bar.findIdForAction(nullptr), -1);

    auto* action = new QAction("new", &bar);
    // A null action is refused with -1 and adds nothing; the expected indexes rely on the count
    // still being three.
    QCOMPARE(bar.insertItem(nullptr, 7, position), -1);
    QCOMPARE(bar.insertItem(action, 7, position), 7);
    QCOMPARE(bar.actions().indexOf(action), expectedIndex);
}

void TestServices::menuBarNewIdIsFree()
{
    CVMenuBar bar;
    QMenu menu;
    const QString text("Top");
    // An id of -1 asks the bar to choose one, which is why the returned value must not be
    // negative.
    const int top = bar.insertAny(nullptr, &text, nullptr, nullptr, nullptr, &menu, -1, -1);
    QVERIFY(top >= 0);
    QAction* deep = menu.addAction("deep");
    // The id lives in the action's data, and the search also goes down into menus, so an id set on
    // an action below a top menu counts as taken.
    deep->setData(bar.getNewId());
    QCOMPARE(bar.findActionForId(deep->data().toInt()), deep);
    // Repeated many times, since a single draw could miss the ids in use by chance.
    for (int i = 0; i < 50; ++i) {
        const int id = bar.getNewId();
        QVERIFY(id >= 0);
        QVERIFY(!bar.findActionForId(id));
    }
}

// With a menu bar: top menus, sub-menus and items become menus and actions
// under the ids written back; look-ups find them by name; changes and
// deletions follow; a sub-menu with something below it stays.
void TestServices::menusOnAMenuBar()
{
    CVMenuBar bar;
    CPopupMenu service;
    // Must come before the first record: with a bar set, the menu is built at once and the pending
    // list stays empty.
    service.setMenuBar(&bar);
    mm_menu top = topMenu("Tools");
    send(service, MM_CREATE_MENU, top);
    QAction* topAction = bar.findActionForId(top.id);
    QVERIFY(topAction && topAction->menu());
    QCOMPARE(topAction->text(), QString("Tools"));
    QCOMPARE(service.attachedMenuCount(), 1);
    QVERIFY(service.pendingMenus().isEmpty());

    mm_menu look = topMenu("Tools");
    look.id = 0;
    send(service, MM_GET_MENU_ID, look);
    QCOMPARE(look.id, top.id);
    mm_menu unknown = topMenu("Other");
    send(service, MM_GET_MENU_ID, unknown);
    QCOMPARE(unknown.id, 0);

    mm_submenu sub = subMenu(top.id);
    send(service, MM_ADD_SUBMENU, sub);
    QAction* subAction = bar.findActionForId(sub.id);
    QVERIFY(subAction && subAction->menu());
    // The parent widget matters for lifetime, since Qt destroys a child menu together with its
    // parent.
    QCOMPARE(subAction->menu()->parentWidget(), topAction->menu());
    // The parent is given as 0, and the sub-menu is still found, by its name "Sub".
    mm_submenu lookSub = subMenu(0);
    send(service, MM_GET_SUBMENU_ID, lookSub);
    QCOMPARE(lookSub.id, sub.id);
    // Below an id that names no menu nothing is made.
    mm_submenu orphan = subMenu(424242);
    send(service, MM_ADD_SUBMENU, orphan);
    QCOMPARE(orphan.id, 0);
    QCOMPARE(service.attachedSubMenuCount(), 1);

    mm_menu_item item = menuItem(sub.id, 1);
    item.checked = 1;
    const QByteArray picture = png();
    item.pictureSize = uint32_t(picture.size());
    item.picture = const_cast<char*>(picture.constData());
    send(service, MM_ADD_MENU_ITEM, item);
    QAction* itemAction = bar.findActionForId(item.id);
    QVERIFY(itemAction);
    QCOMPARE(itemAction->text(), QString("Item"));
    QVERIFY(itemAction->isCheckable() && itemAction->isChecked());
    QVERIFY(!itemAction->icon().isNull());
    mm_menu_item separator = menuItem(sub.id, 2);
    send(service, MM_ADD_MENU_ITEM, separator);
    // On a menu bar a separator is written back as -1, while one that is merely kept takes a
    // normal number, as menuIdsNeverReused shows.
    QCOMPARE(separator.id, -1);
    QCOMPARE(subAction->menu()->actions().size(), 2);
    QVERIFY(subAction->menu()->actions().at(1)->isSeparator());
    // The count is kept with the top menu although both entries sit in the sub-menu below it.
    QCOMPARE(service.attachedMenus().first()->itemCount, 2);

    mm_menu_item renamed = item;
    setText(renamed.text, 256, "Renamed");
    renamed.pictureSize = 0;
    renamed.picture = nullptr;
    send(service, MM_CHANGE_MENU_ITEM, renamed);
    QCOMPARE(itemAction->text(), QString("Renamed"));
    QVERIFY(itemAction->icon().isNull());
    mm_menu retitled = top;
    setText(retitled.name.name, 256, "Extras");
    send(service, MM_CHANGE_MENU, retitled);
    QCOMPARE(topAction->text(), QString("Extras"));

    // Something below: the sub-menu stays; the items go, then it goes.
    send(service, MM_DEL_SUBMENU, sub);
    QVERIFY(bar.findActionForId(sub.id));
    send(service, MM_DEL_MENU_ITEM, item);
    QVERIFY(!bar.findActionForId(item.id));
    // The separator can be deleted even though its id is only -1.
    send(service, MM_DEL_MENU_ITEM, separator);
    QVERIFY(subAction->menu()->actions().isEmpty());
    // A guarded pointer turns null when the menu is destroyed. The id stops being found at once,
    // but the widget may go later, so the check below lets events run until it has.
    QPointer<QMenu> subMenuWidget = subAction->menu();
    send(service, MM_DEL_SUBMENU, sub);
    QVERIFY(!bar.findActionForId(sub.id));
    QTRY_VERIFY(subMenuWidget.isNull());
    send(service, MM_DEL_MENU, top);
    QVERIFY(bar.actions().isEmpty());
    QCOMPARE(service.attachedMenuCount(), 0);
}

// A chosen item is reported to its owner with the held record; a check
// mark follows what the user sees; an owner may delete the item it is told
// about while it is told.
void TestServices::menuChoiceReachesTheOwner()
{
    CVMenuBar bar;
    CPopupMenu service;
    service.setMenuBar(&bar);
    mm_menu top = topMenu("Tools");
    send(service, MM_CREATE_MENU, top);
    mm_submenu sub = subMenu(top.id);
    send(service, MM_ADD_SUBMENU, sub);
    mm_menu_item check = menuItem(sub.id, 1);
    check.checked = 1;
    send(service, MM_ADD_MENU_ITEM, check);
    mm_menu_item plain = menuItem(top.id, 0, &g_ownerB);
    send(service, MM_ADD_MENU_ITEM, plain);

    // The records are stored by value, because the held record may be deleted before the test
    // looks at it.
    QList<QPair<void*, mm_menu_item>> told;
    bool deleteWhenTold = false;
    m_core->Answer(MM_PRESS_MENU_ITEM, [&](void* target, FX_WPARAM wparam, FX_LPARAM) {
        // Copied before the deletion below, which removes the very record the pointer refers to.
        told.append({target, *reinterpret_cast<const mm_menu_item*>(wparam)});
        if (deleteWhenTold)
            send(service, MM_DEL_MENU_ITEM, plain);
        return 0;
    });
    // Qt flips a checkable action before reporting it, so the item that started at 1 is reported
    // with 0, and the second choice reports 1.
    bar.findActionForId(check.id)->trigger();
    QCOMPARE(told.size(), 1);
    QCOMPARE(told[0].first, static_cast<void*>(&g_ownerA));
    QCOMPARE(told[0].second.id, check.id);
    QCOMPARE(int(told[0].second.checked), 0);
    QVERIFY(!bar.findActionForId(check.id)->isChecked());
    bar.findActionForId(check.id)->trigger();
    QCOMPARE(int(told[1].second.checked), 1);

    // A top menu's own action reports nothing.
    bar.findActionForId(top.id)->trigger();
    QCOMPARE(told.size(), 2);

    deleteWhenTold = true;
    // The action must outlive its own signal, so its deletion is finished from the event loop and
    // the test waits for it.
    QPointer<QAction> plainAction = bar.findActionForId(plain.id);
    plainAction->trigger();
    QCOMPARE(told.size(), 3);
    QCOMPARE(told[2].first, static_cast<void*>(&g_ownerB));
    QCOMPARE(told[2].second.id, plain.id);
    QTRY_VERIFY(plainAction.isNull());
}

// With a main window: a hidden tool bar in its top area, a button with its
// picture and tool tip, a combo box with its items spaced; changes reach
// the widgets; deletions take them away.
void TestServices::toolBarsInAMainWindow()
{
    QMainWindow window;
    CMainToolBar service;
    // From here on each record also makes a widget in this window. The window is declared before
    // the service and so is destroyed after it.
    service.setMainWindow(&window);
    tb_ToolBar bar = toolBar();
    send(service, TB_CREATE_TOOLBAR, bar);
    QCOMPARE(bar.id, 0);
    // The widget carries the record's object name, which makes it findable by "bar".
    QPointer<CTBToolBar> barWidget = window.findChild<CTBToolBar*>("bar");
    QVERIFY(barWidget);
    QCOMPARE(barWidget->id(), 0);
    QCOMPARE(barWidget->windowTitle(), QString("Bar"));
    QCOMPARE(window.toolBarArea(barWidget), Qt::TopToolBarArea);
    QVERIFY(barWidget->isHidden());
    QCOMPARE(service.getDataFromToolBar("bar"), barWidget.data());
    QCOMPARE(QByteArray(service.getNameFromToolBar(barWidget)), QByteArray("bar"));

    tb_ToolButton button = toolButton(bar.id);
    const QByteArray picture = png();
    button.pictureSize = uint32_t(picture.size());
    button.picture = const_cast<char*>(picture.constData());
    send(service, TB_ADD_TOOLBUTTON, button);
    QPointer<CTBToolButton> buttonWidget = barWidget->findChild<CTBToolButton*>();
    QVERIFY(buttonWidget);
    QCOMPARE(buttonWidget->id(), button.id);
    QCOMPARE(buttonWidget->toolTip(), QString("Tip"));
    QVERIFY(!buttonWidget->icon().isNull());

    ComboFixture combo(bar.id, {"One", "Two", "Three"}, 1);
    send(service, TB_ADD_COMBOBOX, combo.record);
    QPointer<CTBComboBox> comboWidget = barWidget->findChild<CTBComboBox*>();
    QVERIFY(comboWidget);
    QVERIFY(!comboWidget->isEditable());
    // The leading space is only for display: the answer record further down gives "B" while the
    // widget shows " B".
    QCOMPARE(comboWidget->itemText(0), QString(" One"));
    QCOMPARE(comboWidget->currentIndex(), 1);
    QCOMPARE(comboWidget->sizeHint().height(), 27);

    window.resize(400, 200);
    window.show();
    // The tool bar is created hidden, so showing the window alone would not bring up its button
    // and combo box.
    barWidget->show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage shown = window.grab().toImage();
    QVERIFY(!shown.isNull());
    QVERIFY(buttonWidget->isVisible() && comboWidget->isVisible());
    // Along the top of the window, its button drawn.
    QVERIFY(barWidget->geometry().top() < 40);
    QVERIFY(buttonWidget->geometry().width() > 0);

    tb_ToolBar retitled = bar;
    setText(retitled.caption, 255, "New caption");
    send(service, TB_CHANGE_TOOLBAR, retitled);
    QCOMPARE(barWidget->windowTitle(), QString("New caption"));
    tb_ToolButton changed = button;
    setText(changed.text, 256, "Pressed");
    changed.pictureSize = 0;
    changed.picture = nullptr;
    send(service, TB_CHANGE_TOOLBUTTON, changed);
    QCOMPARE(buttonWidget->text(), QString("Pressed"));
    QVERIFY(buttonWidget->icon().isNull());
    // The new items replace the old ones: three become two, and index 1 now selects the second of
    // them.
    ComboFixture refilled(bar.id, {"A", "B"}, 1);
    refilled.record.id = combo.record.id;
    send(service, TB_CHANGE_COMBOBOX, refilled.record);
    QCOMPARE(comboWidget->count(), 2);
    QCOMPARE(comboWidget->currentText(), QString(" B"));
    tb_ComboBox_item answer;
    std::memset(&answer, 0, sizeof(answer));
    send(service, TB_GET_COMBOBOX_ITEM, refilled.record, reinterpret_cast<FX_LPARAM>(&answer));
    QCOMPARE(answer.index, 1);
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(answer.text)), QString("B"));

    send(service, TB_DELETE_TOOLBUTTON, button);
    QTRY_VERIFY(buttonWidget.isNull());
    send(service, TB_DELETE_TOOLBAR, bar);
    QTRY_VERIFY(barWidget.isNull());
    // The combo box was never deleted by a message of its own; it goes as a child of the tool bar.
    QVERIFY(comboWidget.isNull());
    QVERIFY(service.toolBars().isEmpty() && service.comboBoxes().isEmpty());
}

// A click is reported to the button's owner with its id, a choice to the
// combo box's owner with the item; an owner may delete the button it is
// told about while it is told.
void TestServices::toolBarPressAndChoice()
{
    QMainWindow window;
    CMainToolBar service;
    service.setMainWindow(&window);
    tb_ToolBar bar = toolBar();
    send(service, TB_CREATE_TOOLBAR, bar);
    tb_ToolButton first = toolButton(bar.id);
    send(service, TB_ADD_TOOLBUTTON, first);
    tb_ToolButton second = toolButton(bar.id, &g_ownerB);
    send(service, TB_ADD_TOOLBUTTON, second);
    ComboFixture combo(bar.id, {"One", "Two", "Three"}, 0, &g_ownerB);
    send(service, TB_ADD_COMBOBOX, combo.record);
    // The test counts on the buttons coming in the order in which they were added, so that index 1
    // is the one owned by g_ownerB.
    const QList<CTBToolButton*> buttons = window.findChildren<CTBToolButton*>();
    QCOMPARE(buttons.size(), 2);

    QList<QPair<void*, int>> presses;
    // For a button press the first message argument is the id itself, whereas a menu choice and a
    // combo box choice pass the address of a record.
    m_core->Answer(TB_PRESS_TOOLBUTTON, [&](void* target, FX_WPARAM wparam, FX_LPARAM) {
        presses.append({target, int(wparam)});
        if (int(wparam) == second.id)
            send(service, TB_DELETE_TOOLBUTTON, second);
        return 0;
    });
    QList<QPair<void*, tb_ComboBox_item>> choices;
    m_core->Answer(TB_ACTIVATE_COMBOBOX, [&](void* target, FX_WPARAM wparam, FX_LPARAM) {
        choices.append({target, *reinterpret_cast<const tb_ComboBox_item*>(wparam)});
        return 0;
    });
    buttons[0]->click();
    QCOMPARE(presses.size(), 1);
    QCOMPARE(presses[0].first, static_cast<void*>(&g_ownerA));
    QCOMPARE(presses[0].second, first.id);
    // Guarded before the click, because the owner's handler deletes this button while its click is
    // still being handled.
    QPointer<CTBToolButton> deleted = buttons[1];
    buttons[1]->click();
    QCOMPARE(presses.size(), 2);
    QCOMPARE(presses[1].first, static_cast<void*>(&g_ownerB));
    QTRY_VERIFY(deleted.isNull());
    QCOMPARE(service.buttons().size(), 1);

    auto* comboWidget = window.findChild<CTBComboBox*>();
    comboWidget->setCurrentIndex(2);
    // Setting the index from code does not emit this signal in Qt; only a user's choice does, so
    // the test emits it itself and expects exactly one report.
    emit comboWidget->activated(2);
    QCOMPARE(choices.size(), 1);
    QCOMPARE(choices[0].first, static_cast<void*>(&g_ownerB));
    QCOMPARE(choices[0].second.index, 2);
    // The owner receives the text as it was sent, without the space the widget puts in front.
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(choices[0].second.text)), QString("Three"));
    QCOMPARE(service.comboBoxes().first()->record.currentIndex, 2);
}

// Records kept while no window was there get their widgets when they are
// sent again in replay, under their own ids.
void TestServices::toolBarWidgetsForKeptRecords()
{
    QMainWindow window;
    CMainToolBar service;
    tb_ToolBar bar = toolBar();
    send(service, TB_CREATE_TOOLBAR, bar);
    tb_ToolButton button = toolButton(bar.id);
    send(service, TB_ADD_TOOLBUTTON, button);
    QVERIFY(!window.findChild<CTBToolBar*>());
    service.setMainWindow(&window);
    // Replay makes the service treat a record with a known id as one to be given its widget, not
    // as a new one to number.
    service.setReplay(true);
    tb_ToolBar again = bar;
    send(service, TB_CREATE_TOOLBAR, again);
    // Sent a second time on purpose: a tool bar that already has its widget gets no second one.
    send(service, TB_CREATE_TOOLBAR, again);
    QCOMPARE(window.findChildren<CTBToolBar*>().size(), 1);
    tb_ToolButton buttonAgain = button;
    send(service, TB_ADD_TOOLBUTTON, buttonAgain);
    auto* made = window.findChild<CTBToolButton*>();
    QVERIFY(made);
    QCOMPARE(made->id(), button.id);
    // The records are matched and not added again, so the lists still hold one entry each.
    QCOMPARE(service.toolBars().size(), 1);
    QCOMPARE(service.buttons().size(), 1);
}

// Supplies main with the application object the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestServices)
#include "tst_services.moc"
