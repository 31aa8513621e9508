// The edit menu of the line and text edits: which entries a state offers and
// what a chosen entry does.
#include "modkit/gui/vmenu.h"
#include "modkit/gui/editmenu.h"
#include "modules/drawingtools/lineedit.h"
#include "modules/drawingtools/textedit.h"

#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>

#include <memory>

namespace {
// Checks the edit menu that CLineEdit and CTextEdit build, from the entries each state offers to
// the effect of choosing one. The helpers boil a menu down to one character per entry plus a
// separator count, so a data row can state a whole menu. Separators are stripped first, because
// the tests index the remaining entries with the editmenu ids. The menu tests share the
// application's clipboard, so they set it before they build an edit.
QList<QAction*> entries(QMenu* menu)
{
    QList<QAction*> result;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            result << action;
    return result;
}

// "1" for an enabled visible entry, "0" for a disabled visible one, "-" for a hidden one.
QString pattern(QMenu* menu)
{
    // Visibility is tested before the enabled state, so that a hidden entry reads "-" and not "0".
    // A read-only edit with everything selected gives "---1--0": Copy is on, Select all is off and
    // the rest is hidden.
    QString result;
    for (QAction* action : entries(menu))
        result += !action->isVisible() ? '-' : action->isEnabled() ? '1' : '0';
    return result;
}

int visibleSeparators(QMenu* menu)
{
    int count = 0;
    for (QAction* action : menu->actions())
        count += action->isSeparator() && action->isVisible();
    return count;
}
} // namespace

class TestLineEdit : public QObject
{
    Q_OBJECT

private slots:
    void constructorsName()
    {
        CLineEdit unnamed(nullptr, nullptr);
        // A null name must leave the object name empty.
        QVERIFY(unnamed.objectName().isEmpty());
        CLineEdit named(QStringLiteral("abc"), nullptr, "field");
        QCOMPARE(named.objectName(), QStringLiteral("field"));
        QCOMPARE(named.text(), QStringLiteral("abc"));
        CLineEdit masked(QStringLiteral("12"), QStringLiteral("99"), nullptr, "masked");
        QCOMPARE(masked.inputMask(), QStringLiteral("99"));
    }

    // Undo, Redo, Cut, Copy, Paste, Clear, Select all.
    void menuStates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("selectAllFirst");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("separators");
        QTest::newRow("empty writable, clipboard empty") << "" << false << false << ""
                                                         << "0000000" << 2;
        // Differs from the row above in the clipboard alone, so Paste is the one entry that
        // follows it.
        QTest::newRow("empty writable, clipboard text") << "" << false << false << "x"
                                                        << "0000100" << 2;
        QTest::newRow("text, nothing selected") << "abc" << false << false << ""
                                                << "0000011" << 2;
        // Select all goes off once everything is selected, while Cut and Copy come on. Clear needs
        // text, not a selection.
        QTest::newRow("text, all selected") << "abc" << false << true << ""
                                            << "0011010" << 2;
        // Read-only hides the changing entries and both separators. Text on the clipboard does not
        // bring Paste back.
        QTest::newRow("read-only with clipboard") << "abc" << true << false << "x"
                                                  << "---0--1" << 0;
        QTest::newRow("read-only, all selected") << "abc" << true << true << "x"
                                                 << "---1--0" << 0;
    }
    void menuStates()
    {
        QFETCH(QString, text);
        QFETCH(bool, readOnly);
        QFETCH(bool, selectAllFirst);
        QFETCH(QString, clipboard);
        QFETCH(QString, expected);
        QFETCH(int, separators);
        QApplication::clipboard()->setText(clipboard);
        CLineEdit edit(text, nullptr, nullptr);
        edit.setReadOnly(readOnly);
        if (selectAllFirst)
            edit.selectAll();
        // The menu is a child of the edit. Declared after it, the pointer is destroyed first and
        // the menu leaves its parent; the other way round it would be deleted twice.
        std::unique_ptr<QMenu> menu(edit.createPopupMenu());
        QCOMPARE(menu->parent(), &edit);
        QCOMPARE(pattern(menu.get()), expected);
        QCOMPARE(visibleSeparators(menu.get()), separators);
        QCOMPARE(entries(menu.get()).at(editmenu::Copy)->text(), QStringLiteral("Copy"));
        // the kit's id menu: each entry is found by its id
        auto* ids = dynamic_cast<CVMenu*>(menu.get());
        QVERIFY(ids);
        // The id lookup is checked in both directions, from id to action and from action to id.
        QCOMPARE(ids->findActionForId(editmenu::Paste), entries(menu.get()).at(editmenu::Paste));
        QCOMPARE(ids->findIdForAction(entries(menu.get()).at(editmenu::SelectAll)), int(editmenu::SelectAll));
    }

    void chosenEntryActs()
    {
        // A text other than "abc", so that the clipboard check below proves that Cut replaced it.
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        CLineEdit edit(QStringLiteral("abc"), nullptr, nullptr);
        edit.selectAll();
        std::unique_ptr<QMenu> menu(edit.createPopupMenu());
        // Cut runs through its action, as a click in the menu does; the later entries go straight
        // to clickMenuItem().
        entries(menu.get()).at(editmenu::Cut)->trigger();
        QCOMPARE(edit.text(), QString());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abc"));
        edit.clickMenuItem(editmenu::Paste);
        QCOMPARE(edit.text(), QStringLiteral("abc"));
        // Takes back the paste alone and so returns to the empty text that Cut left.
        edit.clickMenuItem(editmenu::Undo);
        QCOMPARE(edit.text(), QString());
        edit.clickMenuItem(editmenu::Redo);
        QCOMPARE(edit.text(), QStringLiteral("abc"));
        // Ids outside the menu do nothing.
        edit.clickMenuItem(7);
        edit.clickMenuItem(-1);
        QCOMPARE(edit.text(), QStringLiteral("abc"));
        edit.clickMenuItem(editmenu::Clear);
        QCOMPARE(edit.text(), QString());
    }

    void textEditSharesTheMenu()
    {
        QApplication::clipboard()->setText(QString());
        CTextEdit edit(QStringLiteral("line"), QString(), nullptr, "notes");
        QCOMPARE(edit.objectName(), QStringLiteral("notes"));
        edit.setReadOnly(true);
        std::unique_ptr<QMenu> menu(edit.createPopupMenu(QPoint()));
        // The same pattern as for a read-only line edit with nothing selected.
        QCOMPARE(pattern(menu.get()), QStringLiteral("---0--1"));
        edit.setReadOnly(false);
        edit.clickMenuItem(editmenu::SelectAll);
        QCOMPARE(edit.textCursor().selectedText(), QStringLiteral("line"));
        edit.clickMenuItem(editmenu::Clear);
        QVERIFY(edit.toPlainText().isEmpty());
    }
};

// The tests need widgets and a clipboard, hence a main function that creates the application
// object.
QTEST_MAIN(TestLineEdit)
#include "tst_lineedit.moc"
