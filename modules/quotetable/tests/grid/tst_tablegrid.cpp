// The quote grid: prices with their colours, arrows and the highlight timer,
// row heights, the Insert and Delete keys, and the in-cell picker.
#include "modules/quotetable/mycombobox.h"
#include "modules/quotetable/tabletimings.h"
#include "modules/quotetable/tests/common/tablefixture.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using qtest::TableFixture;

// Drives the grid through a window that TableFixture builds: quotes and key presses go in, then
// the row items, the picker and the messages logged by f.core are checked. Each test makes its own
// fixture and starts it before creating a window, so rows and subscriptions do not carry over
// between tests. Only the highlight interval set in initTestCase is shared. Tests that count
// messages clear the log just before the step they measure, so setup traffic is left out of the
// count.
class TestTableGrid : public QObject
{
    Q_OBJECT

    static CGUIListViewItem* rowOf(CGUIListView* grid, const QString& exName)
    {
        // Column 1 holds the instrument name. A missing name gives a null pointer, which the cast
        // passes on, so callers that do not check it rely on the instrument being in the fixture's
        // list.
        return dynamic_cast<CGUIListViewItem*>(grid->findItem(exName, 1));
    }

private slots:
    // Qt Test runs this once before the first test. The short interval lets the highlight end well
    // inside the 2000 ms wait in riseShowsColourThenArrow.
    void initTestCase() { qtable::setHighlightInterval(50); }

    void riseShowsColourThenArrow()
    {
        TableFixture f;
        f.start();
        CGUIListView* grid = f.createWindow()->grid();
        CGUIListViewItem* row = rowOf(grid, "EUR/USD");
        QVERIFY(row);
        QCOMPARE(row->text(2), QString("n/a"));
        // Two quotes are needed because the direction compares a price with the one before it: 1.2
        // then 1.3 gives direction 1.
        f.quote("EUR", 1.2f);
        f.quote("EUR", 1.3f);
        QCOMPARE(row->text(2), QString("1.3000"));
        QCOMPARE(row->direction(2), 1);
        QVERIFY(row->illumination(2));
        QVERIFY(row->arrow(2));
        QVERIFY(grid->highlightTimer()->isActive());
        // The shortened timer clears the colour; the arrow stays.
        QSignalSpy cleared(grid->highlightTimer(), &QTimer::timeout);
        // The timeout is delivered only while wait() runs the event loop, so a spy made after the
        // quotes still catches it. By the time wait() returns, the slots on the timer have run and
        // the cleared state can be checked.
        QVERIFY(cleared.wait(2000));
        QVERIFY(!row->illumination(2));
        QVERIFY(!row->marked());
        QCOMPARE(row->direction(2), 1);
        QVERIFY(row->arrow(2));
        QVERIFY(!grid->highlightTimer()->isActive());
    }

    // Completes the direction codes: 2 for a fall and 0 for no change, next to the 1 for a rise
    // tested above. The f suffixes matter, since Qt Test checks each value's type against its
    // column and a double would not match float.
    void directions_data()
    {
        QTest::addColumn<float>("first");
        QTest::addColumn<float>("second");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("text");
        QTest::newRow("fall") << 1.3f << 1.2f << 2 << "1.2000";
        QTest::newRow("unchanged") << 1.3f << 1.3f << 0 << "1.3000";
    }
    void directions()
    {
        QFETCH(float, first);
        QFETCH(float, second);
        QFETCH(int, direction);
        QFETCH(QString, text);
        TableFixture f;
        f.start();
        CGUIListView* grid = f.createWindow()->grid();
        f.quote("EUR", first);
        f.quote("EUR", second);
        CGUIListViewItem* row = rowOf(grid, "EUR/USD");
        QCOMPARE(row->direction(2), direction);
        QCOMPARE(row->text(2), text);
        // The cell's arrow decoration follows the direction.
        QCOMPARE(row->icon(2).isNull(), direction == 0);
        // Reading the cell through data() must give the same string as text(), so that both ways
        // of asking agree on the price.
        QCOMPARE(row->data(2, Qt::EditRole).toString(), text);
    }

    // Prices are written into the row in place; text set on the cell from
    // outside still replaces the price until the next quote.
    void priceCellAndTextSetFromOutside()
    {
        TableFixture f;
        f.start();
        CGUIListView* grid = f.createWindow()->grid();
        CGUIListViewItem* row = rowOf(grid, "EUR/USD");
        f.quote("EUR", 1.25f);
        QCOMPARE(row->text(2), QString("1.2500"));
        // This string is taken before the next quote. As the row overwrites its price in place,
        // the check below makes sure that a string already handed out keeps 1.2500 while the cell
        // moves on to 1.3000.
        const QString held = row->text(2);
        f.quote("EUR", 1.3f);
        QCOMPARE(held, QString("1.2500"));
        QCOMPARE(row->text(2), QString("1.3000"));
        row->setText(2, "x");
        QCOMPARE(row->text(2), QString("x"));
        f.quote("EUR", 1.31f);
        QCOMPARE(row->text(2), QString("1.3100"));
        // Exactly one match in the price column shows that the quote reached the EUR/USD row and
        // no other.
        QCOMPARE(TableFixture::column(grid, 2).count("1.3100"), 1);
    }

    void otherQuoteTypesChangeNoCell()
    {
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow();
        CInstrunment bid;
        bid.quoteType = "Bid";
        bid.exName = "EUR/USD";
        bid.post = "TOLMAR";
        bid.last = 1.5f;
        bid.digits = 4;
        // Stopped first, so that an active timer further down can only have been started by
        // writeData. A "Bid" quote leaves the price at "n/a" yet still starts the timer.
        window->grid()->highlightTimer()->stop();
        f.module->writeData(window, &bid, bid.quoteType);
        QCOMPARE(rowOf(window->grid(), "EUR/USD")->text(2), QString("n/a"));
        QVERIFY(window->grid()->highlightTimer()->isActive());
        // A window the module did not make is not written.
        CInstrunment middle = bid;
        middle.quoteType = "Middle";
        // The address is no real object, so the module has to recognise it as foreign without
        // dereferencing it. The type is changed to "Middle" so that the quote type is not what
        // keeps the cell unchanged.
        f.module->writeData(reinterpret_cast<void*>(0x1234), &middle, middle.quoteType);
        QCOMPARE(rowOf(window->grid(), "EUR/USD")->text(2), QString("n/a"));
    }

    // The three heights need not fill the space given: 100 yields 33 + 33 + 32 = 98, and 500
    // yields only 110 + 110 + 108 = 328. In both cases the last row is a little lower than the
    // others.
    void rowHeights_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<QList<int>>("heights");
        QTest::newRow("500") << 500 << QList<int>({110, 110, 108});
        QTest::newRow("100") << 100 << QList<int>({33, 33, 32});
    }
    void rowHeights()
    {
        QFETCH(int, height);
        QFETCH(QList<int>, heights);
        TableFixture f;
        f.start();
        CGUIListView* grid = f.createWindow()->grid();
        QCOMPARE(grid->topLevelItemCount(), 3); // the first provider's instruments, no empty row
        grid->resizeRows(height);
        QList<int> got;
        for (int i = 0; i < grid->topLevelItemCount(); ++i)
            got << grid->topLevelItem(i)->sizeHint(0).height();
        QCOMPARE(got, heights);
    }

    void insertOnTheFirstRowAddsAtTheTop()
    {
        TableFixture f;
        f.start();
        CGUIListView* grid = f.createWindow()->grid();
        // Insert works relative to the current row, so the first row is selected to get the new
        // one above it. An empty row shows a single space in the name column, not an empty string.
        grid->setCurrentItem(grid->topLevelItem(0));
        QTest::keyClick(grid, Qt::Key_Insert);
        QCOMPARE(TableFixture::column(grid, 1), QStringList({" ", "EUR/USD", "USD/JPY", "EUR/JPY"}));
        QVERIFY(grid->picker());
        QCOMPARE(grid->pickerRow(), grid->topLevelItem(0));
    }

    void deleteOnTheLastRowHidesIt()
    {
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow();
        CGUIListView* grid = window->grid();
        grid->setCurrentItem(grid->lastItem());
        // Cleared so that the PROPERTY_RESHOW_ITEM count covers the key press alone. The last row
        // is hidden rather than removed: the item count stays 3, and the window property follows
        // the grid's flag.
        f.core->Clear();
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(grid->topLevelItemCount(), 3);
        QVERIFY(grid->lastItem()->isHidden());
        QVERIFY(!grid->showEmptyRow());
        QCOMPARE(window->GetPropertyItem(grid->showEmptyRowGroup(), grid->showEmptyRowItem()).toBool(), false);
        QCOMPARE(f.countTo(PROPERTY_RESHOW_ITEM, qtest::MainWindow), 1);
        // Delete on another row closes it and ends its subscription.
        grid->setCurrentItem(grid->topLevelItem(0));
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(TableFixture::column(grid, 1), QStringList({"USD/JPY", "EUR/JPY"}));
        // The log has not been cleared since before the first Delete, so a count of 1 also shows
        // that hiding the last row ended no subscription. The hidden EUR/JPY row is still listed
        // in the column above.
        QCOMPARE(f.core->Count(FXTR_UNSUBSCRIBE), 1);
    }

    // A window that goes tells the main window of its closed rows, but not
    // while the program closes.
    void gridGoingTellsItsClosedRows_data()
    {
        QTest::addColumn<bool>("programCloses");
        QTest::newRow("window deleted") << false;
        QTest::newRow("program closes") << true;
    }

    void gridGoingTellsItsClosedRows()
    {
        QFETCH(bool, programCloses);
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow();
        if (programCloses)
            f.send(CORE_MAINWINDOW_ISCLOSE);
        // Clearing comes after the optional close message, so the counts and the notice below can
        // only come from deleting the window.
        f.core->Clear();
        f.lastNotice.clear();
        // The pointer serves only as the message argument here; do not use window after this line.
        f.send(FX_WINDOWCOMPONENT_DELETE, reinterpret_cast<FX_WPARAM>(window));
        QVERIFY(f.module->windows().empty());
        QCOMPARE(f.lastNotice, programCloses ? QByteArray() : QByteArray("closeRow"));
        // Two of the three rows are closed; the last goes with the grid.
        QCOMPARE(f.countTo(FX_WINDOWCOMPONENT_CHANGE_SHOW, qtest::MainWindow), programCloses ? 0 : 2);
    }

    void sameInstrumentInTwoRows()
    {
        TableFixture f;
        f.start();
        CGUIListView* grid = f.createWindow()->grid();
        grid->addRow(grid->lastItem()); // an empty row below the instruments
        grid->addLastRowValue("TOLMAR", "EUR/USD");
        f.quote("EUR", 1.25f);
        QCOMPARE(TableFixture::column(grid, 2).count("1.2500"), 2);
        f.core->Clear();
        // The subscription is shared by the rows showing one instrument. Closing the first EUR/USD
        // row sends nothing because the second still needs it; closing that one, found by name,
        // sends the single unsubscribe.
        grid->closeRow(grid->topLevelItem(0));
        QCOMPARE(f.core->Count(FXTR_UNSUBSCRIBE), 0);
        grid->closeRow(grid->findItem("EUR/USD", 1));
        QCOMPARE(f.core->Count(FXTR_UNSUBSCRIBE), 1);
    }

    void pickerTyping()
    {
        TableFixture f;
        // Set before start() so the window is built from this list. It gives EUR/USD, EUR/JPY and
        // the single name EURO, which all begin with "EUR" and so make a typed prefix ambiguous.
        f.providers[0].list = {{"EUR", "Middle", "EUR", "USD", false, 4},
                               {"EURJPY", "Middle", "EUR", "JPY", false, 4},
                               {"EURO", "Middle", "", "", true, 2}};
        f.start();
        CGUIListView* grid = f.createWindow()->grid();
        grid->setCurrentItem(grid->topLevelItem(0));
        QTest::keyClick(grid, Qt::Key_Insert);
        CMyComboBox* picker = grid->picker();
        QVERIFY(picker);
        QLineEdit* edit = picker->editor();
        QCOMPARE(edit->text(), QString());
        QTest::keyClicks(edit, "EU");
        QCOMPARE(edit->text(), QString("EU"));
        // "EU" begins the entries, but no entry begins with "EUX", so the key is undone and the
        // text stays "EU".
        QTest::keyClick(edit, Qt::Key_X);
        QCOMPARE(edit->text(), QString("EU"));
        // Up and Down leave the current entry as it is.
        const int current = picker->currentIndex();
        QTest::keyClick(picker, Qt::Key_Down);
        QCOMPARE(picker->currentIndex(), current);

        // "EUR" fits all three entries and resolves to EURO. The slash rules EURO out, and of the
        // two pairs left EUR/USD is taken. Text that fits nothing gives an empty string.
        QCOMPARE(picker->getValue("EUR"), QString("EURO"));
        QCOMPARE(picker->getValue("EUR/"), QString("EUR/USD"));
        QCOMPARE(picker->getValue("X"), QString(""));

        // Choosing with Return: the new row takes the instrument and subscribes it.
        edit->setText("EUR/");
        f.core->Clear();
        // Return completes the partial "EUR/" in the editor and writes the full name into row 0,
        // the row that Insert added.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->text(), QString("EUR/USD"));
        QCOMPARE(grid->topLevelItem(0)->text(1), QString("EUR/USD"));

        // A row's instrument replaced: the new one subscribed, the old one
        // ended, and the main window told.
        QTreeWidgetItem* row = grid->findItem("EURO", 1);
        // changeComboInstrument takes only a name, so the row to change has to be activated first.
        // The log is cleared after this, leaving just the messages of the replacement.
        grid->ListItemActivated(row, 1);
        f.core->Clear();
        grid->changeComboInstrument("EUR/JPY");
        // EUR/JPY is already shown by another row: subscribed once already.
        QCOMPARE(f.core->Count(FXTR_SUBSCRIBE), 0);
        QCOMPARE(f.core->Count(FXTR_UNSUBSCRIBE), 1);
        QCOMPARE(qtable::fromUtf16Field(f.lastUnsubscribed.name, 255), QString("EURO"));
        QCOMPARE(f.lastNotice, QByteArray("Currency changed"));
    }

    void pickerWithoutEntriesUndoesEveryKey()
    {
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow();
        // Locals are destroyed in reverse order, so this picker goes before the fixture declared
        // above it. Keep that order, as the picker is given the window and its grid.
        CMyComboBox picker(window->grid(), 1, true, window, nullptr);
        // With an empty list no text can match, so both "A" and "B" are undone, and Return has
        // nothing to complete.
        picker.setListCombo(QStringList());
        QTest::keyClicks(picker.editor(), "AB");
        QCOMPARE(picker.editor()->text(), QString());
        QTest::keyClick(picker.editor(), Qt::Key_Return);
        QCOMPARE(picker.editor()->text(), QString());
    }
};

// Supplies main() with an application object, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestTableGrid)
#include "tst_tablegrid.moc"
