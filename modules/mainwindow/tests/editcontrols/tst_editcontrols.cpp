// The settings-row edit controls keep one height whatever their font, take
// their width from the layout, and start with the value they were made with;
// the line edit's own context menu, the combo box that opens on its topmost
// visible entry and the number spin box that refuses leading zeros.
#include "modules/mainwindow/shared/fxatopcombobox.h"
#include "modules/mainwindow/shared/fxintpropspinbox.h"
#include "modules/mainwindow/shared/fxlineedit.h"
#include "modules/mainwindow/shared/fxpropertycombobox.h"
#include "modules/mainwindow/shared/fxpropertydateedit.h"
#include "modules/mainwindow/shared/fxpropertyspinbox.h"
#include "modules/mainwindow/shared/fxpropertytimeedit.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

using Maker = std::function<QWidget*(QWidget*)>;
// The data table of height() has a Maker column, and test data travels through Qt's meta-type
// system, so the function type is made known to it here.
Q_DECLARE_METATYPE(Maker)

class TestEditControls : public QObject
{
    Q_OBJECT

private slots:
    void height_data();
    void height();
    void startValues();
    void menuTexts();
    void menuEntries_data();
    void menuEntries();
    void menuItemsAct();
    void leadingZeros_data();
    void leadingZeros();
    void comboOpensOnTopmostVisible();
};

namespace {
struct Entry
{
    QString text;
    bool visible;
    bool enabled;
};

// The menu's entries in order, separators as "-".
QList<Entry> entries(QMenu* menu)
{
    QList<Entry> result;
    for (QAction* action : menu->actions()) {
        // Separators are recorded as disabled whatever their action says. A list of enabled
        // entries therefore holds no "-", while the list of visible ones keeps them and so checks
        // the grouping too.
        if (action->isSeparator())
            result.append({"-", action->isVisible(), false});
        else
            result.append({action->text(), action->isVisible(), action->isEnabled()});
    }
    return result;
}

QStringList shown(const QList<Entry>& list, bool enabledOnly)
{
    QStringList result;
    for (const Entry& entry : list)
        if (entry.visible && (!enabledOnly || entry.enabled))
            result.append(entry.text);
    return result;
}
} // namespace

void TestEditControls::menuTexts()
{
    CFxLineEdit edit(nullptr, "Name");
    QCOMPARE(edit.objectName(), QString("Name"));
    // The arguments follow the item numbers 0 to 6. Item 3 gets a null string, which keeps the
    // built-in "Copy", while item 4 gets an empty but non-null one, which does replace the text.
    edit.setPopupMenuText("Rückgängig", QString("Wiederholen"), "Ausschneiden", QString(), QString(""),
                          "Löschen", "Alles");
    QCOMPARE(edit.popupMenuText(3), QString("Copy"));
    QCOMPARE(edit.popupMenuText(4), QString(""));
    QCOMPARE(edit.popupMenuText(0), QString("Rückgängig"));
    // The menu is a child of the edit and is also owned by the unique_ptr. Declared after the
    // edit, it is destroyed first and leaves its parent's child list; in the other order both
    // would delete it.
    std::unique_ptr<QMenu> menu(edit.createPopupMenu());
    QCOMPARE(menu->parent(), static_cast<QObject*>(&edit));
    const QStringList texts = shown(entries(menu.get()), false);
    QCOMPARE(texts, (QStringList{"Rückgängig", "Wiederholen", "-", "Ausschneiden", "Copy", "", "Löschen", "-",
                                 "Alles"}));
}

void TestEditControls::menuEntries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("visible");
    QTest::addColumn<QStringList>("enabled");
    // Read-only hides the entries that change the text, and both separators with them. Copy stays
    // visible but disabled, because nothing is selected.
    QTest::newRow("read-only, nothing selected")
        << "EURUSD" << true << false << "x" << QStringList{"Copy", "Select all"} << QStringList{"Select all"};
    QTest::newRow("empty, empty clipboard")
        << "" << false << false << ""
        << QStringList{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Clear", "-", "Select all"} << QStringList{};
    // Select all is disabled once everything is selected. Undo is disabled too, since text passed
    // to the constructor is no editing step, and so is Paste, because the clipboard is empty.
    QTest::newRow("whole text selected")
        << "EURUSD" << false << true << ""
        << QStringList{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Clear", "-", "Select all"}
        << QStringList{"Cut", "Copy", "Clear"};
    QTest::newRow("text on the clipboard, not the selection buffer")
        << "" << false << false << "GBP" << QStringList{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Clear", "-",
                                                         "Select all"}
        << QStringList{"Paste"};
}

void TestEditControls::menuEntries()
{
    QFETCH(QString, text);
    QFETCH(bool, readOnly);
    QFETCH(bool, selectAll);
    QFETCH(QString, clipboard);
    QFETCH(QStringList, visible);
    QFETCH(QStringList, enabled);
    // The clipboard is filled before the menu is built, so that the entries' states follow this
    // row's text. A separate selection buffer, where the platform has one, gets a text of its own:
    // if Paste looked there, it would be enabled in the rows with an empty clipboard and fail
    // them.
    QApplication::clipboard()->setText(clipboard, QClipboard::Clipboard);
    if (QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setText("selection", QClipboard::Selection);
    CFxLineEdit edit(text, nullptr, nullptr);
    edit.setReadOnly(readOnly);
    if (selectAll)
        edit.selectAll();
    std::unique_ptr<QMenu> menu(edit.createPopupMenu());
    const QList<Entry> list = entries(menu.get());
    QCOMPARE(shown(list, false), visible);
    QCOMPARE(shown(list, true), enabled);
}

void TestEditControls::menuItemsAct()
{
    CFxLineEdit edit("EURUSD", nullptr, nullptr);
    edit.clickMenuItem(6);
    QCOMPARE(edit.selectedText(), QString("EURUSD"));
    edit.clickMenuItem(5);
    QVERIFY(edit.text().isEmpty());
    edit.clickMenuItem(0);
    QCOMPARE(edit.text(), QString("EURUSD"));
    // 7 and -1 lie just outside the items 0 to 6 and must change nothing.
    edit.clickMenuItem(7);
    edit.clickMenuItem(-1);
    QCOMPARE(edit.text(), QString("EURUSD"));
    // Choosing an entry of the menu runs it on the edit.
    edit.selectAll();
    // Positions in actions() count the separators, unlike the numbers of clickMenuItem(): Undo 0,
    // Redo 1, separator 2, Cut 3. The text is selected before the menu is built, because trigger()
    // does nothing on a disabled Cut.
    std::unique_ptr<QMenu> menu(edit.createPopupMenu());
    menu->actions().at(3)->trigger(); // Cut
    QVERIFY(edit.text().isEmpty());
    QCOMPARE(QApplication::clipboard()->text(QClipboard::Clipboard), QString("EURUSD"));
}

void TestEditControls::leadingZeros_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("1..100: 0") << 1 << 100 << "0" << true;
    QTest::newRow("1..100: 05") << 1 << 100 << "05" << true;
    QTest::newRow("1..100: 5") << 1 << 100 << "5" << false;
    QTest::newRow("0..100: 0") << 0 << 100 << "0" << false;
    // Zero alone is accepted when the range includes it, but a second digit after a leading zero
    // is refused even though the value, here 0, is in range.
    QTest::newRow("0..100: 00") << 0 << 100 << "00" << true;
    QTest::newRow("0..100: 07") << 0 << 100 << "07" << true;
    QTest::newRow("-10..10: -0 left to the base") << -10 << 10 << "-0" << false;
}

void TestEditControls::leadingZeros()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    CFxIntPropSpinBox spin(minimum, maximum, nullptr);
    QCOMPARE(spin.correctionMode(), QAbstractSpinBox::CorrectToNearestValue);
    QCOMPARE(spin.height(), 20);
    // validate() takes the text and the cursor position by reference and may change them, so the
    // copy is refreshed before each further call.
    QString copy = text;
    int position = copy.size();
    QCOMPARE(spin.validate(copy, position) == QValidator::Invalid, refused);
    // The validator alone judges the same.
    CIntSPValidator alone(minimum, maximum, nullptr);
    copy = text;
    QCOMPARE(alone.validate(copy, position) == QValidator::Invalid, refused);
    QIntValidator base(minimum, maximum);
    copy = text;
    // Not being Invalid isn't enough for "-0": the spin box has to give exactly the state that a
    // plain QIntValidator gives for the same range.
    if (text == "-0")
        QCOMPARE(spin.validator()->validate(copy, position), base.validate(copy, position));
    // Typed into the spin box, a refused text never reaches the field.
    auto* field = spin.findChild<QLineEdit*>();
    QVERIFY(field);
    // The field starts with the text of the spin box's value, so it is emptied before typing.
    // keyClicks() sends one key at a time: for "05" in 1..100 the "0" is refused and the "5"
    // accepted, which leaves "5" and not "05".
    field->clear();
    QTest::keyClicks(field, text);
    QCOMPARE(field->text() == text, !refused);
}

void TestEditControls::comboOpensOnTopmostVisible()
{
    QWidget window;
    auto* combo = new CFxATopComboBox(false, &window, "List");
    QCOMPARE(combo->objectName(), QString("List"));
    for (int i = 0; i < 40; ++i)
        combo->addItem(QString("Entry %1").arg(i));
    combo->setMaxVisibleItems(10);
    combo->setCurrentIndex(30);
    window.resize(200, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    QTRY_VERIFY(list->isVisible());
    const QModelIndex top = list->indexAt(QPoint(0, 0));
    QVERIFY(top.isValid());
    // If entry 30 itself stood at the top, the next check would hold even for a plain combo box,
    // so that case is ruled out first.
    QVERIFY(top.row() != 30);
    QCOMPARE(list->currentIndex().row(), top.row());
    QCOMPARE(list->selectionModel()->selectedIndexes().size(), 1);
    combo->hidePopup();
}

void TestEditControls::height_data()
{
    QTest::addColumn<Maker>("make");
    QTest::addColumn<int>("pointSize");

    const QList<QPair<const char*, Maker>> makers = {
        {"spin box", [](QWidget* p) { return new CFxPropertySpinBox(p); }},
        {"combo box", [](QWidget* p) { return new CFxPropertyComboBox(p); }},
        {"date edit", [](QWidget* p) { return new CFxPropertyDateEdit(p); }},
        {"date edit with date", [](QWidget* p) { return new CFxPropertyDateEdit(QDate(2020, 2, 29), p); }},
        {"time edit", [](QWidget* p) { return new CFxPropertyTimeEdit(p); }},
        {"time edit with time", [](QWidget* p) { return new CFxPropertyTimeEdit(QTime(23, 59), p); }},
    };
    // At 96 dpi, 28 pt is about 37 pixels, more than the 20 pixels the control may have, while 6
    // pt is 8 pixels. The font would pull the height in either direction if it counted.
    for (const auto& maker : makers)
        for (int size : {6, 28})
            QTest::addRow("%s, %d pt", maker.first, size) << maker.second << size;
}

void TestEditControls::height()
{
    QFETCH(Maker, make);
    QFETCH(int, pointSize);

    QWidget row;
    auto* layout = new QVBoxLayout(&row);
    // Without margins the control gets the full width of the row, so 317 can be compared directly
    // below.
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* control = make(&row);
    QFont font = control->font();
    font.setPointSize(pointSize);
    control->setFont(font);
    layout->addWidget(control);
    row.resize(317, 200);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));

    QCOMPARE(control->height(), 20);
    QCOMPARE(control->width(), 317);
}

void TestEditControls::startValues()
{
    CFxPropertyDateEdit withDate(QDate(2021, 7, 4));
    QCOMPARE(withDate.date(), QDate(2021, 7, 4));
    CFxPropertyDateEdit plain;
    // Compared with a fresh Qt widget rather than a fixed date, so the constructor without a value
    // is held to Qt's own default.
    QCOMPARE(plain.date(), QDateEdit().date());
    CFxPropertyTimeEdit withTime(QTime(8, 30));
    QCOMPARE(withTime.time(), QTime(8, 30));
    CFxPropertyTimeEdit plainTime;
    QCOMPARE(plainTime.time(), QTimeEdit().time());
}

QTEST_MAIN(TestEditControls)
#include "tst_editcontrols.moc"
