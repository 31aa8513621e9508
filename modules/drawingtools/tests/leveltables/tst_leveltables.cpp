// The level tables offscreen: the new-level row, typing and emptying
// levels, leaving a field, fixed first levels, keep-one, deleting and
// renumbering, reading levels back, colours through the dialog seam and
// the painted colour cells.
#include "core/app/core.h"
#include "core/i18n/translator.h"
#include "modkit/records/coremessages.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/typedlevels.h"
#include "modules/drawingtools/drawingtoolsmodule.h"
#include "modules/drawingtools/leveltables.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QtTest>

#include <memory>
#include <vector>

// typedLevel fetches its stored column as this type, and a test data column has to be a known
// metatype.
Q_DECLARE_METATYPE(QList<float>)

namespace {
// GetModule hands this out. It is null until initTestCase has built the module and again from the
// start of cleanupTestCase, so it never points at a destroyed module.
CDrawingToolsModule* g_module = nullptr;

// Column 1 carries its line edit as a cell widget. The cast gives null where there is none, so
// callers ask only for rows that exist.
QLineEdit* editorAt(QTableWidget& table, int row)
{
    return qobject_cast<QLineEdit*>(table.cellWidget(row, 1));
}

// The delete mark is in the last column, 2 in the plain table and 3 in the coloured one, so
// counting back from columnCount serves both. A missing item counts as unmarked.
bool marked(QTableWidget& table, int row)
{
    QTableWidgetItem* item = table.item(row, table.columnCount() - 1);
    return item && item->data(Qt::DecorationRole).isValid();
}

// The tables are never shown, so real focus cannot move; the event is sent by hand. sendEvent
// returns after delivery, which lets callers check the text straight away.
void leave(QLineEdit* editor)
{
    QFocusEvent event(QEvent::FocusOut);
    QApplication::sendEvent(editor, &event);
}

// The levels a table holds, read as the tool's property page reads them.
template <typename Table> QList<float> levelsOf(Table& table)
{
    // The last row is the new-level row and holds no level. The count has to match the table's
    // own, or getLevel leaves the array untouched.
    int count = table.rowCount() - 1;
    // At least one slot, so data() has storage behind it even with no levels; a -1 left in the
    // result shows a slot that was not filled.
    std::vector<float> read(size_t(count > 0 ? count : 1), -1.0f);
    table.getLevel(count, read.data());
    QList<float> out;
    for (int r = 0; r < count; ++r)
        out << read[size_t(r)];
    return out;
}

QStringList labels(QTableWidget& table)
{
    QStringList out;
    for (int r = 0; r < table.rowCount(); ++r)
        out << table.item(r, 0)->text();
    return out;
}
} // namespace

CModule* GetModule()
{
    return g_module;
}

class TestLevelTables : public QObject
{
    Q_OBJECT

    std::unique_ptr<CCore> m_core;
    // Its translate handler calls into m_core, so the core has to outlive it.
    std::unique_ptr<fxtest::CFakeCore> m_fake;
    std::unique_ptr<CDrawingToolsModule> m_module;

    // Passes the exact level count, without which getLevelColor fills nothing. A row past the
    // returned count gives an invalid colour, and the array limits this helper to tables of eight
    // levels.
    QColor colourAt(CPropertyTableColor& table, int row)
    {
        QColor colour;
        QColor all[8];
        const int n = table.getLevelColor(table.rowCount() - 1, all);
        if (row < n)
            colour = all[row];
        return colour;
    }

private slots:
    void initTestCase()
    {
        m_core.reset(new CCore());
        QCoreApplication::installTranslator(m_core->Translator());
        m_fake.reset(new fxtest::CFakeCore());
        // Translation inserts go on to the real core, whose translator was installed above; the
        // last argument is replaced by 0. The answer is registered before the module is attached,
        // so no insert from it can arrive too early.
        m_fake->Answer(CORE_INSERT_TRANSLATE, [this](void*, FX_WPARAM w, FX_LPARAM) {
            return m_core->HandleMessage(CORE_INSERT_TRANSLATE, w, 0);
        });
        m_module.reset(new CDrawingToolsModule());
        // Set before the first message, so code that runs in response can already call GetModule.
        g_module = m_module.get();
        m_fake->Attach(*m_module);
        m_module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0);
    }
    // Undoes initTestCase backwards: the global pointer is cleared while the module still lives,
    // the module goes before the fake core it is attached to, and the translator leaves the
    // application before the core that supplied it.
    void cleanupTestCase()
    {
        g_module = nullptr;
        m_module.reset();
        m_fake.reset();
        QCoreApplication::removeTranslator(m_core->Translator());
        m_core.reset();
    }
    // Runs after each test function and each data row, even when a failed check returned early, so
    // a German or other locale cannot leak into tests that expect a decimal point.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void emptyTables()
    {
        CPropertyTable plain(0, nullptr, nullptr, false);
        QCOMPARE(plain.rowCount(), 1);
        QCOMPARE(plain.columnCount(), 3);
        QCOMPARE(editorAt(plain, 0)->text(), QString());
        QVERIFY(!marked(plain, 0));
        QCOMPARE(plain.item(0, 0)->text(), QStringLiteral("Level 1"));
        QCOMPARE(plain.horizontalHeaderItem(0)->text(), QStringLiteral("Levels"));

        CPropertyTableColor coloured(0, nullptr, nullptr, Qt::blue, 3, nullptr, "levels", false, false);
        QCOMPARE(coloured.rowCount(), 1);
        QCOMPARE(coloured.objectName(), QStringLiteral("levels"));
        QVERIFY(!marked(coloured, 0));
        // The new-level row shows white, not the blue given to the constructor; blue appears only
        // once a level is typed.
        QCOMPARE(static_cast<CPropertyTableColorItem*>(coloured.item(0, 2))->color(), QColor(Qt::white));
    }

    void typingAndEmptying()
    {
        CPropertyTable plain(0, nullptr, nullptr, false);
        // One key turns the new-level row into a level and appends a fresh empty row, taking the
        // table from one row to two.
        QTest::keyClicks(editorAt(plain, 0), "1");
        QCOMPARE(plain.rowCount(), 2);
        QVERIFY(marked(plain, 0));
        QVERIFY(!marked(plain, 1));
        QCOMPARE(editorAt(plain, 1)->text(), QString());
        QCOMPARE(plain.item(1, 0)->text(), QStringLiteral("Level 2"));
        // Emptying the last level takes the empty row below away.
        editorAt(plain, 0)->clear();
        QCOMPARE(plain.rowCount(), 1);
        QVERIFY(!marked(plain, 0));

        CPropertyTableColor coloured(0, nullptr, nullptr, Qt::blue, 3, nullptr, nullptr, false, false);
        QTest::keyClicks(editorAt(coloured, 0), "2");
        QCOMPARE(coloured.rowCount(), 2);
        QVERIFY(marked(coloured, 0));
        // A typed level takes the constructor's colour, while the new row below it stays white.
        QCOMPARE(colourAt(coloured, 0), QColor(Qt::blue));
        QCOMPARE(static_cast<CPropertyTableColorItem*>(coloured.item(1, 2))->color(), QColor(Qt::white));
    }

    void leavingAField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("shown");
        QTest::newRow("minus") << "-" << 0 << "0.00";
        QTest::newRow("exponent") << "e" << 0 << "0.00";
        QTest::newRow("point") << "." << 0 << "0.00";
        // Only emptying the last level removes a row. Level 2 still stands below this one, so the
        // level stays and becomes zero when the field is left.
        QTest::newRow("emptied level") << "" << 0 << "0.00";
        QTest::newRow("short number") << "1.5" << 1 << "1.50";
        // Row 2 follows the two levels, so it is the new-level row: empty there means no level,
        // and leaving it must not create a zero.
        QTest::newRow("new-level row left empty") << "" << 2 << "";
    }
    void leavingAField()
    {
        QFETCH(QString, typed);
        QFETCH(int, row);
        QFETCH(QString, shown);
        const float values[2] = {1.0f, 2.0f};
        CPropertyTable plain(2, values, nullptr, false);
        QLineEdit* editor = editorAt(plain, row);
        editor->setText(typed);
        leave(editor);
        QCOMPARE(editor->text(), shown);
        // Two levels plus the new-level row in each case: leaving a field neither adds nor removes
        // a row.
        QCOMPARE(plain.rowCount(), 3);
    }

    void commaLocale()
    {
        // Set before the table is built, because the constructor already writes the cell texts
        // with the locale's decimal sign.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const float values[2] = {1.5f, 2.0f};
        CPropertyTable plain(2, values, nullptr, false);
        QCOMPARE(editorAt(plain, 0)->text(), QStringLiteral("1,50"));
        editorAt(plain, 0)->clear();
        leave(editorAt(plain, 0));
        QCOMPARE(editorAt(plain, 0)->text(), QStringLiteral("0,00"));
        float read[2] = {-1, -1};
        int count = 2;
        QCOMPARE(plain.getLevel(count, read), 2);
        QCOMPARE(read[1], 2.0f);
    }

    // A level typed key by key or pasted, in four locales, in both tables:
    // a refused key never makes the level larger, and a text that does not
    // read whole is never kept as another number; the cell says what was
    // not taken.
    void typedLevel_data()
    {
        // The helper also has to add the six columns that typedLevel fetches, as none are declared
        // here.
        fxtest::AddTypedLevelRows(2);
    }
    void typedLevel()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(bool, paste);
        QFETCH(QString, shown);
        QFETCH(QList<float>, stored);
        QFETCH(QStringList, notTaken);
        QLocale::setDefault(QLocale(locale));
        CPropertyTable plain(0, nullptr, nullptr, false);
        CPropertyTableColor coloured(0, nullptr, nullptr, Qt::blue, 2, nullptr, nullptr, false, false);
        for (QTableWidget* table : {static_cast<QTableWidget*>(&plain), static_cast<QTableWidget*>(&coloured)}) {
            QLineEdit* cell = editorAt(*table, 0);
            if (paste) {
                // Goes through the clipboard and the paste shortcut, so the editor handles it as a
                // user's paste; setText would skip that path.
                QGuiApplication::clipboard()->setText(typed);
                QTest::keyClick(cell, Qt::Key_V, Qt::ControlModifier);
            } else {
                QTest::keyClicks(cell, typed);
            }
            // Compared before the field is left, because leaving may rewrite the text, as it turns
            // 1.5 into 1.50.
            QCOMPARE(cell->text(), shown);
            leave(cell);
            // The cell holds both a line edit, as its widget, and an item beneath it; the item is
            // what keeps the record of refused keys.
            auto* item = dynamic_cast<CDoubleTableItem*>(table->item(0, 1));
            QCOMPARE(item->refusedKeys()->notTaken(), notTaken);
            // last() needs a non-empty list, so the note is examined only where a refusal is
            // expected. It has to quote the latest refused text.
            if (!notTaken.isEmpty())
                QVERIFY2(item->refusedKeys()->lastNote().contains('"' + notTaken.last() + '"'),
                         qPrintable(item->refusedKeys()->lastNote()));
        }
        // Read only after both fields were left, since leaving is what settles an unfinished text.
        QCOMPARE(levelsOf(plain), stored);
        QCOMPARE(levelsOf(coloured), stored);
    }

    void fixedFirstLevels()
    {
        const float values[3] = {0.0f, 100.0f, 50.0f};
        // The final true fixes the first two levels: they are read-only and carry no delete mark,
        // while the third stays an ordinary level.
        CPropertyTable plain(3, values, nullptr, true);
        QVERIFY(editorAt(plain, 0)->isReadOnly());
        QVERIFY(editorAt(plain, 1)->isReadOnly());
        QVERIFY(!editorAt(plain, 2)->isReadOnly());
        QVERIFY(!marked(plain, 0) && !marked(plain, 1) && marked(plain, 2));
        // Neither a click on a fixed row's mark cell nor a direct deleteTableRow removes it, so
        // three levels plus the new-level row remain four rows. The signal is emitted by hand
        // because the hidden table gets no mouse input.
        emit plain.itemClicked(plain.item(0, 2));
        plain.deleteTableRow(1);
        QCOMPARE(plain.rowCount(), 4);
        emit plain.itemClicked(plain.item(2, 2));
        QCOMPARE(plain.rowCount(), 3);
    }

    void keepOne()
    {
        const float values[1] = {1.0f};
        const QColor colours[1] = {Qt::red};
        // The first of the two closing flags keeps the last level: the click leaves two rows here,
        // but only the new-level row in the second table, where it is false.
        CPropertyTableColor coloured(1, values, colours, Qt::blue, 2, nullptr, nullptr, true, false);
        emit coloured.itemClicked(coloured.item(0, 3));
        QCOMPARE(coloured.rowCount(), 2);
        CPropertyTableColor free(1, values, colours, Qt::blue, 2, nullptr, nullptr, false, false);
        emit free.itemClicked(free.item(0, 3));
        QCOMPARE(free.rowCount(), 1);
    }

    void deletingRenumbers()
    {
        const float values[4] = {1, 2, 3, 4};
        CPropertyTable plain(4, values, nullptr, false);
        emit plain.itemClicked(plain.item(1, 2));
        // Deleting the second of four levels leaves three plus the new-level row, hence four
        // labels without a gap. Row 1 now holds the former third level.
        QCOMPARE(labels(plain), (QStringList{"Level 1", "Level 2", "Level 3", "Level 4"}));
        QCOMPARE(editorAt(plain, 1)->text(), QStringLiteral("3.00"));
        // The new-level row's cell deletes nothing.
        emit plain.itemClicked(plain.item(3, 2));
        QCOMPARE(plain.rowCount(), 4);
    }

    void readingLevels()
    {
        const float values[3] = {1.25f, 2.5f, 3.75f};
        CPropertyTable plain(3, values, nullptr, false);
        float read[4] = {-1, -1, -1, -1};
        // A count that does not match writes nothing but still returns the real one, 3, so a
        // caller can learn the size first and then read.
        int wrong = 2;
        QCOMPARE(plain.getLevel(wrong, read), 3);
        QCOMPARE(read[0], -1.0f);
        int right = 3;
        plain.getLevel(right, read);
        QCOMPARE(read[2], 3.75f);
        // The fourth slot keeps its -1, showing that nothing is written past the count.
        QCOMPARE(read[3], -1.0f);

        const QColor colours[3] = {Qt::red, Qt::green, Qt::blue};
        CPropertyTableColor coloured(3, values, colours, Qt::black, 2, nullptr, nullptr, false, true);
        QColor got[3];
        // The same contract as getLevel: asking for 2 of 3 colours returns 3 and leaves the array
        // invalid.
        QCOMPARE(coloured.getLevelColor(2, got), 3);
        QVERIFY(!got[0].isValid());
        coloured.getLevelColor(3, got);
        QCOMPARE(got[1], QColor(Qt::green));
        const float changed[3] = {5, 6, 7};
        QCOMPARE(coloured.changeValue(0, changed), 3);
        QCOMPARE(editorAt(coloured, 2)->text(), QStringLiteral("7.00"));
        coloured.setColorToAllLevels(Qt::yellow);
        coloured.getLevelColor(3, got);
        QCOMPARE(got[0], QColor(Qt::yellow));
    }

    void coloursThroughTheDialog()
    {
        fxtest::CScriptedDialogs dialogs;
        const float values[2] = {1, 2};
        const QColor colours[2] = {Qt::red, Qt::green};
        CPropertyTableColor coloured(2, values, colours, Qt::black, 2, nullptr, nullptr, false, false);
        // Queued before the double-click, because the dialog opens and is answered inside the
        // emit.
        dialogs.queueColor(Qt::magenta);
        emit coloured.itemDoubleClicked(coloured.item(1, 2));
        QCOMPARE(dialogs.colourStarts(), QList<QColor>{QColor(Qt::green)});
        QCOMPARE(colourAt(coloured, 1), QColor(Qt::magenta));
        dialogs.queueColor(QColor()); // cancelled
        emit coloured.itemDoubleClicked(coloured.item(0, 2));
        QCOMPARE(colourAt(coloured, 0), QColor(Qt::red));
        emit coloured.itemDoubleClicked(coloured.item(2, 2)); // the new-level row
        // Still two dialogs, one accepted and one cancelled: the new-level row opened none, so it
        // needed no queued answer.
        QCOMPARE(dialogs.colourStarts().size(), 2);
    }

    // The table goes while the colour dialog is open: its cell is not used afterwards.
    void tableGoesDuringTheColourDialog()
    {
        fxtest::CScriptedDialogs dialogs;
        // Created on the heap with the table as its child, so that deleting it inside the dialog
        // destroys the table too. After the emit both raw pointers dangle, and only the QPointer
        // may be consulted.
        auto* host = new QWidget;
        const float values[2] = {1, 2};
        const QColor colours[2] = {Qt::red, Qt::green};
        auto* coloured = new CPropertyTableColor(2, values, colours, Qt::black, 2, host, nullptr, false, false);
        const QPointer<QWidget> page(host);
        // Runs while the dialog is open; the magenta queued next is the answer that arrives once
        // the table is already gone.
        dialogs.queueColorAction([host] { delete host; });
        dialogs.queueColor(Qt::magenta);
        emit coloured->itemDoubleClicked(coloured->item(1, 2));
        QVERIFY(!page);
        // The dialog must have no parent: Qt deletes children with their parent, so one owned by
        // the page would be destroyed while still running.
        QCOMPARE(dialogs.colourParents(), QList<QWidget*>{nullptr});
    }

    void paintedColours()
    {
        const float values[3] = {1, 2, 3};
        const QColor colours[3] = {QColor(200, 0, 0), QColor(0, 160, 0), QColor(0, 0, 220)};
        CPropertyTableColor coloured(3, values, colours, Qt::black, 2, nullptr, nullptr, false, false);
        coloured.resize(220, 140);
        const QImage picture = coloured.grab().toImage();
        // visualItemRect works in viewport coordinates, but the grab covers the whole table with
        // its headers and frame, so each rectangle is shifted by the viewport's offset.
        const QPoint origin = coloured.viewport()->mapTo(&coloured, QPoint(0, 0));
        for (int r = 0; r < 3; ++r) {
            const QRect cell = coloured.visualItemRect(coloured.item(r, 2)).translated(origin);
            QCOMPARE(QColor(picture.pixel(cell.center())), colours[r]);
            const QRect mark = coloured.visualItemRect(coloured.item(r, 3)).translated(origin);
            // One clearly red pixel is enough, so the mark's shape and position in its cell are
            // free to change. A pixel of 200, 0, 0 passes, while white fails with green at 255.
            // Both loops stop at the first hit.
            bool red = false;
            for (int x = mark.left(); x <= mark.right() && !red; ++x)
                for (int y = mark.top(); y <= mark.bottom() && !red; ++y) {
                    const QColor pixel(picture.pixel(x, y));
                    red = pixel.red() > 150 && pixel.green() < 80 && pixel.blue() < 80;
                }
            QVERIFY2(red, qPrintable(QString("mark of row %1").arg(r)));
        }
        // Row 3 is the new-level row below the three levels, so its colour cell has to be painted
        // white.
        const QRect empty = coloured.visualItemRect(coloured.item(3, 2)).translated(origin);
        QCOMPARE(QColor(picture.pixel(empty.center())), QColor(Qt::white));
    }
};

// Creates the QApplication that the widgets, the clipboard and grab need. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestLevelTables)
#include "tst_leveltables.moc"
