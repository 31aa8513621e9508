// The table window: drops of the in-process drag formats, the dealing
// actions of a row, and the picture a trader sees.
#include "modkit/gui/toolbutton.h"
#include "modkit/records/dragformats.h"
#include "modules/quotetable/tabletimings.h"
#include "modules/quotetable/tests/common/tablefixture.h"

#include <QDir>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QtTest>

using qtest::TableFixture;

namespace {
// Builds one indicator record as a drag would carry it. Zeroing the record first keeps stack
// garbage out of the fields the tests leave unset; after that only the provider handle and the
// UTF-16 name are filled in.
INDICATOR_DESCRIPTION describe(void* provider, const QString& name)
{
    INDICATOR_DESCRIPTION item;
    std::memset(&item, 0, sizeof(item));
    item.provider = provider;
    qtable::toUtf16Field(item.name, 255, name);
    return item;
}

// Copies only the list header, that is the count and the pointer, into the bytes. The items stay
// in the caller's array, so that array has to outlive the drop that reads them.
QByteArray listBytes(int count, INDICATOR_DESCRIPTION* items)
{
    INDICATOR_DESCRIPTION_LIST list{count, items};
    return QByteArray(reinterpret_cast<const char*>(&list), sizeof(list));
}
} // namespace

// The tests share one piece of state, the inProcess flag. The hook installed in initTestCase()
// reads it whenever the origin of a drop is asked for, and init() sets it back before the next
// test or data row. The rest is built afresh in the tests, each with a TableFixture of its own.
class TestTableWindow : public QObject
{
    Q_OBJECT

    bool inProcess = true;

    // Plays a whole drag synchronously, so the mime data on the stack lives as long as both events
    // need it. The enter event has to come first: QApplication delivers a drop to the widget that
    // accepted the enter before it, so a lone drop event would reach nobody. The position is in
    // window coordinates.
    void drop(CTableWidget* window, const char* format, const QByteArray& bytes, QPoint at = QPoint(5, 5))
    {
        QMimeData data;
        data.setData(format, bytes);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &dropped);
    }

private slots:
    void initTestCase()
    {
        // Events made by hand have no running QDrag behind them, so the origin of a drop is
        // answered from the flag instead. The lambda holds this, which is fine because the test
        // object outlives its test functions.
        CTableWidget::inProcessCheck() = [this](const QDropEvent*) { return inProcess; };
        // Long enough that the highlight colours whatTheTraderSees() looks for are still there
        // when it takes its picture.
        qtable::setHighlightInterval(60000);
    }
    // QtTest runs this before each test function and each data row, so the row that sets the flag
    // to false cannot affect those after it.
    void init() { inProcess = true; }

    // Every window and every Properties button is deleted once, whoever goes
    // first: the module with several windows, or the host of a tool bar.
    void windowsAndButtonsDeletedOnce()
    {
        TableFixture f;
        f.start();
        // A QPointer turns null when its object is deleted, which lets the test look at the
        // windows after the module has gone without touching freed memory.
        std::vector<QPointer<CTableWidget>> windows;
        for (int i = 0; i < 4; ++i)
            windows.emplace_back(f.createWindow());
        // A window whose tool bar lives in a host of its own, which goes first.
        QWidget parent;
        // Created without a parent, so the test itself decides when the host dies.
        auto* toolHost = new QWidget();
        CREATEWINDOWCOMPONENT record;
        std::memset(&record, 0, sizeof(record));
        record.parentWindow = reinterpret_cast<intptr_t>(&parent);
        record.clientWindow = reinterpret_cast<intptr_t>(toolHost);
        // The create message writes the new window into record.component, which is read back just
        // below.
        f.send(FX_WINDOWCOMPONENT_CREATE, reinterpret_cast<FX_WPARAM>(&record));
        auto* hosted = static_cast<CTableWidget*>(record.component);
        QVERIFY(hosted && hosted->propertiesButton());
        QCOMPARE(hosted->propertiesButton()->parentWidget(), static_cast<QWidget*>(hosted->toolBar()));
        // The host takes its tool bar and the Properties button on it along. The window lives on
        // and must report a null button afterwards, not a dangling pointer.
        delete toolHost;
        QVERIFY(!hosted->propertiesButton());
        windows.emplace_back(hosted);
        // Four plain windows and the hosted one: losing the tool bar host must not remove its
        // window from the module's list.
        QCOMPARE(f.module->windows().size(), size_t(5));
        f.module.reset();
        for (const QPointer<CTableWidget>& window : windows)
            QVERIFY(!window);
    }

    // The test sends the same two-item payload for all rows; only the format name and the claimed
    // origin change. Two items that both name GOLD give one new row, so the expected number is 1
    // and not 2.
    void symbolIndicatorDrops_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("fromHere");
        QTest::addColumn<int>("added");
        QTest::newRow("one instrument named twice") << DragFormatSymbolIndicator << true << 1;
        QTest::newRow("plain symbol list") << DragFormatSymbol << true << 0;
        QTest::newRow("not from this process") << DragFormatSymbolIndicator << false << 0;
    }
    void symbolIndicatorDrops()
    {
        QFETCH(QString, format);
        QFETCH(bool, fromHere);
        QFETCH(int, added);
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow();
        const int before = window->grid()->topLevelItemCount();
        // The dropped bytes hold just a pointer to this array, so it stays in scope until the drop
        // has been handled.
        INDICATOR_DESCRIPTION items[2] = {describe(f.providers[0].handle, "GOLD"),
                                          describe(f.providers[0].handle, "GOLD")};
        inProcess = fromHere;
        // The temporary from toLatin1() lives until the end of the full expression, so the pointer
        // taken from it stays valid throughout drop().
        drop(window, format.toLatin1().constData(), listBytes(2, items));
        QCOMPARE(window->grid()->topLevelItemCount(), before + added);
        if (added)
            QVERIFY(window->grid()->findItem("GOLD", 1));
    }

    // Uses a GOLD payload of the kind that adds a row in symbolIndicatorDrops(), so an unchanged
    // row count here comes from the closing state and not from the data.
    void dropWhileClosingChangesNothing()
    {
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow();
        const int before = window->grid()->topLevelItemCount();
        // The row drag is started before the close message so that the last check can show that
        // the refused drop left it running.
        window->startDrag();
        f.send(CORE_MAINWINDOW_ISCLOSE);
        INDICATOR_DESCRIPTION items[1] = {describe(f.providers[0].handle, "GOLD")};
        drop(window, DragFormatSymbolIndicator, listBytes(1, items));
        QCOMPARE(window->grid()->topLevelItemCount(), before);
        QVERIFY(window->rowDrag());
    }

    // The two columns are independent: count is what the header claims, entries is what follows
    // it. With 5 and 1, the header promises five entries and the bytes end after the first. An
    // entries value of -1 stands for a header that is itself cut short.
    void shortPrimitiveDataIsNotRead_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("entries"); // entries really in the bytes
        QTest::newRow("count beyond the bytes") << 5 << 1;
        QTest::newRow("negative count") << -1 << 1;
        QTest::newRow("header cut") << 1 << -1;
    }
    void shortPrimitiveDataIsNotRead()
    {
        QFETCH(int, count);
        QFETCH(int, entries);
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow();
        const int before = window->grid()->topLevelItemCount();
        dragPrimitiveHeader head{nullptr, nullptr, count};
        QByteArray bytes(reinterpret_cast<const char*>(&head), sizeof(head));
        // Takes four bytes off the header, so the data is smaller than one header. The loop below
        // then adds nothing, as 0 is not less than -1.
        if (entries < 0)
            bytes.chop(4);
        for (int i = 0; i < entries; ++i) {
            dragPrimitiveEntry entry;
            std::memset(&entry, 0, sizeof(entry));
            // The entry carries the right kind, so a wrong kind cannot be the reason for the
            // refusal.
            std::strcpy(entry.kind, DragFormatPrimitive);
            // An address nobody owns: reading it would be caught by the sanitizer.
            entry.description = reinterpret_cast<void*>(0x10);
            bytes.append(reinterpret_cast<const char*>(&entry), sizeof(entry));
        }
        // Forgets the calls made while the window was set up, so the count below covers the drop
        // alone.
        f.core->Clear();
        drop(window, DragFormatPrimitive, bytes);
        QCOMPARE(window->grid()->topLevelItemCount(), before);
        // No lookup may even be tried: asking the core for a provider would mean that the
        // description had been followed.
        QCOMPARE(f.core->Count(CORE_GET_INTERFACE_BY_DPA), 0);
    }

    // A primitive names its provider indirectly. The entry points to a description, the
    // description holds the instrument name and the address of an array, and the core is asked
    // which provider owns that array. The test supplies all three links and expects a new row at
    // the end.
    void primitiveFromAChart()
    {
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow();
        // Serves only as a token to compare with; neither the test nor its answer below
        // dereferences it.
        void* const array = reinterpret_cast<void*>(0x7700);
        // Stands in for the core's lookup: the array arrives in w, and the provider handle is
        // written through l. An address other than the expected one yields null, so a wrongly read
        // offset would find no provider.
        f.core->Answer(CORE_GET_INTERFACE_BY_DPA, [&](void*, FX_WPARAM w, FX_LPARAM l) {
            *reinterpret_cast<void**>(l) = reinterpret_cast<void*>(w) == array ? f.providers[0].handle : nullptr;
            return 0;
        });
        unsigned char description[DragPrimitiveDescriptionBytes] = {};
        qtable::toUtf16Field(reinterpret_cast<unsigned short*>(description), 255, "EUR");
        // Copied bytewise because the offset lies inside a plain byte buffer, which need not be
        // aligned for a pointer.
        std::memcpy(description + DragPrimitiveDpaOffset, &array, sizeof(array));
        dragPrimitiveHeader head{nullptr, nullptr, 1};
        dragPrimitiveEntry entry;
        std::memset(&entry, 0, sizeof(entry));
        std::strcpy(entry.kind, DragFormatPrimitive);
        // Stored as an address and not as a copy, so the buffer has to live until the drop is
        // done.
        entry.description = description;
        QByteArray bytes(reinterpret_cast<const char*>(&head), sizeof(head));
        bytes.append(reinterpret_cast<const char*>(&entry), sizeof(entry));
        const int before = window->grid()->topLevelItemCount();
        drop(window, DragFormatPrimitive, bytes);
        QCOMPARE(window->grid()->topLevelItemCount(), before + 1);
        // EUR was already listed, so its shown name now appears twice: a drop from a chart adds a
        // row even for an instrument the table has.
        QCOMPARE(TableFixture::column(window->grid(), 1).count("EUR/USD"), 2);
    }

    // The drop lands on the very row the mouse is holding, which counts as putting the row back
    // where it was. The payload names GOLD, which would otherwise add a row.
    void dropOntoTheDraggedRowAddsNothing()
    {
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow(300, 200);
        window->show();
        CGUIListView* grid = window->grid();
        QTreeWidgetItem* first = grid->topLevelItem(0);
        const QPoint centre = grid->visualItemRect(first).center();
        // A press without a release, so that the row drag is still on when the drop arrives.
        QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QVERIFY(window->rowDrag());
        const int before = grid->topLevelItemCount();
        INDICATOR_DESCRIPTION items[1] = {describe(f.providers[0].handle, "GOLD")};
        // The centre is measured in the viewport, but drop() expects window coordinates, hence the
        // mapping.
        drop(window, DragFormatSymbolIndicator, listBytes(1, items), grid->viewport()->mapTo(window, centre));
        QCOMPARE(grid->topLevelItemCount(), before);
        // Compares the item pointer, so a row that was removed and created again with the same
        // text would fail too.
        QCOMPARE(grid->topLevelItem(0), first);
    }

    void leftClickSelectsInTheDealingWindow()
    {
        TableFixture f;
        f.start();
        // The address of this local serves as the session handle; its value plays no part.
        int session = 0;
        f.addAccount(&session, "trader");
        CTableWidget* window = f.createWindow();
        window->show();
        CGUIListView* grid = window->grid();
        f.core->Clear();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualItemRect(grid->topLevelItem(1)).center());
        QCOMPARE(f.countTo(FXD_SHOW_PAGE_GRAPH, qtest::DealingHandle), 1);
        const fxdOpenGraph* record = &f.lastGraph;
        QCOMPARE(sizeof(*record), FX_RECORD_SIZE(28, 1));
        // Copied to a local first because QCOMPARE binds its arguments by reference, which the
        // members of a packed record do not allow.
        void* const sessionSent = record->session;
        QCOMPARE(sessionSent, static_cast<void*>(&session));
        // This record carries the name written with a slash, whereas the deal records in the tests
        // below carry the instrument's plain name, such as EUR or EURJPY.
        QCOMPARE(QByteArray(record->instrument), QByteArray("USD/JPY"));
    }

    // With exactly one account the session to deal on is clear. With two, the double click must
    // send no deal at all rather than pick one of them.
    void doubleClickOpensTheDealDialog_data()
    {
        QTest::addColumn<int>("accounts");
        QTest::addColumn<int>("sent");
        QTest::newRow("one account") << 1 << 1;
        QTest::newRow("two accounts") << 2 << 0;
    }
    void doubleClickOpensTheDealDialog()
    {
        QFETCH(int, accounts);
        QFETCH(int, sent);
        TableFixture f;
        f.start();
        // Two separate addresses, so the session check below would notice if the wrong account
        // were sent. The row with one account uses only the first.
        int sessions[2] = {0, 0};
        for (int i = 0; i < accounts; ++i)
            f.addAccount(&sessions[i], "trader");
        CTableWidget* window = f.createWindow();
        window->show();
        CGUIListView* grid = window->grid();
        f.core->Clear();
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                           grid->visualItemRect(grid->topLevelItem(0)).center());
        QCOMPARE(f.core->Count(FXD_SET_POS_WORK), sent);
        // Without a deal message lastDeal holds nothing from this click, so there is nothing
        // further to compare.
        if (!sent)
            return;
        const fxdChangePos* record = &f.lastDeal;
        QCOMPARE(sizeof(*record), FX_RECORD_SIZE(36, 1));
        void* const sessionSent = record->session;
        const int operation = record->operation;
        const float price = record->price;
        QCOMPARE(sessionSent, static_cast<void*>(&sessions[0]));
        QCOMPARE(QByteArray(record->instrument), QByteArray("EUR"));
        QCOMPARE(operation, 0);
        QCOMPARE(price, 0.0f); // "Middle" instruments give no bid
    }

    // A real menu would block the test until somebody clicked it. The runner is therefore replaced
    // by one that notes the texts and states of the actions and then chooses the deal action
    // itself.
    void rowMenuOffersDeal()
    {
        TableFixture f;
        f.start();
        int session = 0;
        f.addAccount(&session, "trader");
        CTableWidget* window = f.createWindow();
        window->show();
        CGUIListView* grid = window->grid();
        QStringList texts;
        QList<bool> enabled;
        // The runner is shared by all list views, and the replacement captures locals of this
        // test, so the saved one has to be put back before the test returns.
        auto saved = CGUIListView::menuRunner();
        CGUIListView::menuRunner() = [&](QMenu* menu, const QPoint&) -> QAction* {
            for (QAction* action : menu->actions()) {
                texts << (action->isSeparator() ? QString("--") : action->text());
                enabled << action->isEnabled();
            }
            QAction* deal = menu->actions().last();
            // Triggers the action and also returns it, as QMenu::exec() does for a chosen entry,
            // so it makes no difference which of the two the caller relies on.
            deal->trigger();
            return deal;
        };
        f.core->Clear();
        QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier,
                          grid->visualItemRect(grid->topLevelItem(2)).center());
        CGUIListView::menuRunner() = saved;
        QCOMPARE(texts, QStringList({"EUR/JPY", "--", f.module->tr("Tab0051")}));
        // The first entry is the instrument's name used as a heading, so it must not be
        // selectable.
        QCOMPARE(enabled.first(), false);
        QCOMPARE(f.core->Count(FXD_SET_POS_WORK), 1);
        QCOMPARE(QByteArray(f.lastDeal.instrument), QByteArray("EURJPY"));
    }

    void namesThatDoNotFitSendNothing()
    {
        TableFixture f;
        // A name of 21 letters, put in place before start() so that the table is filled with it.
        // Neither record may go out with a shortened name, since that could denote a different
        // instrument.
        f.providers[0].list = {{"ABCDEFGHIJKLMNOPQRSTU", "Middle", "", "", true, 2}};
        f.start();
        int session = 0;
        f.addAccount(&session, "trader");
        CTableWidget* window = f.createWindow();
        window->show();
        CGUIListView* grid = window->grid();
        f.core->Clear();
        const QPoint centre = grid->visualItemRect(grid->topLevelItem(0)).center();
        // The single click would select the instrument in the dealing window and the double click
        // would open a deal, so both sending paths are tried on the same row.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(f.core->Count(FXD_SHOW_PAGE_GRAPH), 0);
        QCOMPARE(f.core->Count(FXD_SET_POS_WORK), 0);
    }

    void whatTheTraderSees()
    {
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow(320, 120);
        window->parentWidget()->show();
        CGUIListView* grid = window->grid();
        // A direction needs an earlier price to compare with, so each instrument is quoted twice:
        // 1.2 to 1.3 rises, 110.5 to 109.25 falls, and 130 to 130 stays as it is.
        f.quote("EUR", 1.2f);
        f.quote("EUR", 1.3f); // rise
        f.quote("JPY", 110.5f);
        f.quote("JPY", 109.25f); // fall
        f.quote("EURJPY", 130.0f);
        f.quote("EURJPY", 130.0f); // unchanged
        // One picture serves all the colour checks below, so they describe the same moment.
        const QImage picture = window->grab().toImage();
        // Kept beside the test program, outside the temporary working folder.
        const QString out = QCoreApplication::applicationDirPath() + "/tst_tablewindow_grab.png";
        picture.save(out);
        // A point of a cell between its arrow and its text.
        auto probe = [&](int row, int column, int) {
            // The cell rectangle is in viewport coordinates and the picture shows the whole
            // window, so the point is mapped before the pixel is read. This takes one picture
            // pixel per widget pixel, as at a device pixel ratio of 1. The unnamed last parameter
            // has no effect.
            const QRect cell = grid->itemRect(grid->topLevelItem(row), column);
            return QColor(picture.pixel(grid->viewport()->mapTo(window, QPoint(cell.left() + 22, cell.top() + 3))));
        };
        QCOMPARE(grid->topLevelItem(0)->text(0), QString("TOLMAR"));
        QCOMPARE(grid->topLevelItem(0)->text(2), QString("1.3000"));
        // The price cells of the first two rows show the highlight, green after the rise and red
        // after the fall, while their name cells below keep the row colour.
        QCOMPARE(probe(0, 2, 1), QColor(0, 255, 0));
        QCOMPARE(probe(1, 2, 1), QColor(255, 69, 69));
        // Rows in their own colours: numbers 1 and 3 odd (white), 2 even.
        QCOMPARE(probe(0, 1, 1), QColor(255, 255, 255));
        QCOMPARE(probe(1, 1, 1), QColor(242, 245, 247));
        // Taken from the price column: a repeated price leaves the cell in the colour of its row.
        QCOMPARE(probe(2, 2, 1), QColor(255, 255, 255));
        // The arrows: up on the rise, down on the fall, none unchanged.
        auto arrowPixel = [&](int row) {
            const QRect cell = grid->itemRect(grid->topLevelItem(row), 2);
            return QColor(picture.pixel(grid->viewport()->mapTo(window, QPoint(cell.left() + 9, cell.center().y()))));
        };
        // The first two colours belong to the arrows. White in the third row is the bare
        // background, which shows that no arrow was drawn.
        QCOMPARE(arrowPixel(0), QColor(0, 160, 0));
        QCOMPARE(arrowPixel(1), QColor(200, 0, 0));
        QCOMPARE(arrowPixel(2), QColor(255, 255, 255));
    }

    // A feed that lists many instruments: a short list keeps the rows that
    // share the window's height (at most 330 px) as ever; a long one keeps
    // every row as high as its text and scrolls, its prices beside the bar
    // and not behind it, and each row's letters readable in the picture.
    void manyInstrumentsStayReadable_data()
    {
        // Dividing 330 px shows why the long lists need a rule of their own: twelve rows get 27 px
        // each, thirty would get 11, and a hundred and twenty only 2, too little for any text.
        QTest::addColumn<int>("instruments");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("game mode's twelve") << 12 << 400 << false;
        QTest::newRow("thirty") << 30 << 400 << true;
        QTest::newRow("a broker's hundred and twenty") << 120 << 400 << true;
        QTest::newRow("a hundred and twenty in a tall window") << 120 << 1000 << true;
    }

    void manyInstrumentsStayReadable()
    {
        QFETCH(int, instruments);
        QFETCH(int, height);
        QFETCH(bool, scrolls);
        std::vector<qtest::FakeInstrument> list;
        for (int i = 0; i < instruments; ++i) {
            // Pads the number to at least two digits, giving X00 up to X99 and then X100. The
            // quotes further down build their names in the same way, so they have to be changed
            // together.
            const QString base = QStringLiteral("X%1").arg(i, 2, 10, QLatin1Char('0'));
            list.push_back({base, "Middle", base, "USD", false, 4});
        }
        TableFixture f({{reinterpret_cast<void*>(0x9100), "TOLMAR", list}});
        f.start();
        CTableWidget* window = f.createWindow(320, height);
        window->parentWidget()->show();
        // Geometry and scroll bars are settled only once the window is really on screen, and
        // everything measured below depends on them.
        QVERIFY(QTest::qWaitForWindowExposed(window->parentWidget()));
        CGUIListView* grid = window->grid();
        QCOMPARE(grid->topLevelItemCount(), instruments);
        // The prices go up by 0.0001 from row to row, which is the smallest step that four
        // decimals can show.
        for (int i = 0; i < instruments; ++i)
            f.quote(QStringLiteral("X%1").arg(i, 2, 10, QLatin1Char('0')), 1.25f + float(i) / 10000);
        QCoreApplication::processEvents();

        // Measured with the grid's own font, so the limits follow whatever font the platform
        // supplies.
        const QFontMetrics metrics(*grid->fontTable());
        for (int i = 0; i < instruments; ++i)
            QVERIFY2(grid->visualItemRect(grid->topLevelItem(i)).height() >= metrics.height(), qPrintable(QString::number(i)));
        QScrollBar* down = grid->verticalScrollBar();
        if (scrolls) {
            QVERIFY(down->maximum() > 0);
            QVERIFY(down->isVisible());
            // The price column lies beside the bar, not under it.
            QVERIFY(!grid->horizontalScrollBar()->isVisible());
            // The header's length is the sum of its column widths. If it exceeded the viewport,
            // the end of the price column would lie outside the visible part.
            QVERIFY(grid->header()->length() <= grid->viewport()->width());
        } else {
            // The look of a short list: 330 px shared out, the last row 2 px short.
            QVERIFY(!down->isVisible());
            for (int i = 0; i < instruments - 1; ++i)
                QCOMPARE(grid->topLevelItem(i)->sizeHint(1).height(), 330 / instruments);
            // The last row takes what the integer division leaves over. For twelve rows, 330 / 12
            // is 27, eleven of them use 297, and 330 - 297 - 2 gives 31.
            QCOMPARE(grid->topLevelItem(instruments - 1)->sizeHint(1).height(),
                     330 - 330 / instruments * (instruments - 1) - 2);
        }

        // In the picture, the name in the first and the last row shown stands
        // as high as the font's capitals, not squeezed into a smear.
        const QImage picture = grid->viewport()->grab().toImage();
        // Kept beside the test program, outside the temporary working folder.
        window->grab().save(QCoreApplication::applicationDirPath() +
                            QStringLiteral("/tst_tablewindow_rows%1.png").arg(instruments));
        // Counts the pixel lines of the name cell that hold at least one dark pixel, leaving a
        // line at the first one found. The cell is clipped to the viewport because the picture
        // ends there. Since the picture is of the viewport itself, item coordinates need no
        // mapping here.
        auto inkLines = [&](QTreeWidgetItem* row) {
            const QRect cell = grid->itemRect(row, 1).intersected(grid->viewport()->rect());
            int lines = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    if (qGray(picture.pixel(x, y)) < 128) {
                        ++lines;
                        break;
                    }
            return lines;
        };
        // Finds the lowest row that is entirely visible. A row cut by the lower edge would show
        // too few lines of ink although it was drawn properly.
        QTreeWidgetItem* lastWhole = nullptr;
        for (int i = 0; i < instruments; ++i) {
            QTreeWidgetItem* row = grid->topLevelItem(i);
            if (grid->visualItemRect(row).bottom() < grid->viewport()->height())
                lastWhole = row;
        }
        QVERIFY(lastWhole);
        // One line less than the capital height is accepted, as smoothing can leave the edge line
        // of a letter too pale to count as dark.
        for (QTreeWidgetItem* row : {grid->topLevelItem(0), lastWhole})
            QVERIFY2(inkLines(row) >= metrics.capHeight() - 1,
                     qPrintable(row->text(1) + ": " + QString::number(inkLines(row))));
    }

    // The prices give up the scroll bar's width only when the bar shows: a
    // list longer than the 330 px share that fits a tall table keeps the
    // table's full width, a list that scrolls lies beside its bar.
    void listKeepsItsWidthUnlessItScrolls_data()
    {
        // Thirty rows occur with both outcomes, so the number of instruments alone cannot decide
        // whether width is given up; what counts is whether the rows fit the height.
        QTest::addColumn<int>("instruments");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("thirty in a tall table") << 30 << 1000 << false;
        QTest::newRow("thirty in a short table") << 30 << 400 << true;
        QTest::newRow("a hundred and twenty in a tall table") << 120 << 1000 << true;
    }

    void listKeepsItsWidthUnlessItScrolls()
    {
        QFETCH(int, instruments);
        QFETCH(int, height);
        QFETCH(bool, scrolls);
        std::vector<qtest::FakeInstrument> list;
        for (int i = 0; i < instruments; ++i) {
            const QString base = QStringLiteral("X%1").arg(i, 2, 10, QLatin1Char('0'));
            list.push_back({base, "Middle", base, "USD", false, 4});
        }
        TableFixture f({{reinterpret_cast<void*>(0x9100), "TOLMAR", list}});
        f.start();
        CTableWidget* window = f.createWindow(320, height);
        window->parentWidget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window->parentWidget()));
        CGUIListView* grid = window->grid();
        QCOMPARE(grid->topLevelItemCount(), instruments);
        // Lets pending layout work finish before the bars and the column widths are read.
        QCoreApplication::processEvents();
        QCOMPARE(grid->verticalScrollBar()->isVisible(), scrolls);
        QVERIFY(!grid->horizontalScrollBar()->isVisible());
        // The two columns fill what the view shows of the width, less the
        // pixels each keeps (far less than a bar's width), whether or not a
        // bar takes its share.
        const int used = grid->columnWidth(1) + grid->columnWidth(2);
        // Together the two checks allow a gap of 0 to 5 px: in a viewport 300 px wide, the columns
        // must add up to between 295 and 300. Width held back for a bar that does not show would
        // exceed that gap.
        QVERIFY2(used <= grid->viewport()->width(), qPrintable(QString::number(used)));
        QVERIFY2(grid->viewport()->width() - used <= 5,
                 qPrintable(QString("columns %1 of %2").arg(used).arg(grid->viewport()->width())));
        // Both numbers go into the file name, so the two pictures of thirty rows do not overwrite
        // each other.
        window->grab().save(QCoreApplication::applicationDirPath() +
                            QStringLiteral("/tst_tablewindow_width%1-%2.png").arg(instruments).arg(height));
    }
};

// Supplies a main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestTableWindow)
#include "tst_tablewindow.moc"
