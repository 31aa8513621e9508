// Settings, skin, saved state and printing of a table window.
#include "modkit/gui/propertyhead.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/printtofile.h"
#include "modkit/testing/fxtestfiles.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/quotetable/tests/common/tablefixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QtTest>

using qtest::TableFixture;

class TestTableSettings : public QObject
{
    Q_OBJECT

    // Applies the window's page as the property service hands it back, after the change.
    static void apply(TableFixture& f, CTableWidget* window, int group, int item, const QVariant& value)
    {
        CPropertyHead copy(window->page());
        copy.SetProperty(group, item, value);
        PROPERTY_CHANGE change{&copy.page(), window, 1, 0};
        f.send(PROPERTY_CHANGE_DATA, reinterpret_cast<FX_WPARAM>(&change));
    }

    // A document of the core's node service at a path, for the workspace node.
    struct Workspace
    {
        TableFixture& f;
        void* document = nullptr;
        std::unique_ptr<CXMLWorkData> root;
        Workspace(TableFixture& fixture, const QString& path) : f(fixture)
        {
            coreXmlFile record;
            std::memset(&record, 0, sizeof(record));
            qtable::toUtf16Field(record.path, 255, path);
            f.xmlCore->HandleMessage(CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&record), 0);
            document = record.document;
            root = std::make_unique<CXMLWorkData>(f.xmlCore.get(), document, "Workspace", &fxtest::CFakeCore::Send);
        }
        void request(int message, CTableWidget* window)
        {
            coreSzNode node;
            root->fillNodeData(node);
            f.send(message, reinterpret_cast<FX_WPARAM>(window), reinterpret_cast<FX_LPARAM>(&node));
        }
        void close()
        {
            root.reset();
            f.xmlCore->HandleMessage(CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(document), 0);
        }
    };

    // Where the rows of the embedded table come from in the second session.
    enum RowsFrom { FromWorkspace, FromProvider, WorkspaceOverList };

private slots:
    void colourTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("three numbers") << "10,20,30" << QColor(10, 20, 30);
        QTest::newRow("two numbers") << "1,2" << QColor(1, 2, 0);
        QTest::newRow("no numbers") << "red" << QColor(0, 0, 0);
    }
    void colourTexts()
    {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QCOMPARE(CGUIListView::GetRgbValue(text), colour);
    }

    void builtInSkinRestoresPicturesAndColours()
    {
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow();
        CGUIListView* grid = window->grid();
        const QString picture = f.env->FilePath("bar.png");
        QImage(4, 4, QImage::Format_RGB32).save(picture);
        window->changeToolBar(picture);
        window->changeToolButton(QString(), picture);
        QCOMPARE(window->toolBarPicture(), picture);
        apply(f, window, grid->showEmptyRowGroup(), 0, QColor(1, 2, 3)); // the window's colour item
        QCOMPARE(grid->backgroundColour(), QColor(1, 2, 3));

        mwiSkinDate skin;
        std::memset(&skin, 0, sizeof(skin));
        qtable::toUtf16Field(skin.path, 1024, f.env->FilePath("skins/dark/skin.xml"));
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        event.receiver = qtest::OwnHandle;
        event.code = MWI_CHANGE_NAME_SKIN;
        event.payload = &skin;
        QCOMPARE(f.send(CORE_RECIVE_EVENT, reinterpret_cast<FX_WPARAM>(&event)), 0);
        QCOMPARE(window->toolBarPicture(), QString(":/btn_back.png"));
        QCOMPARE(window->buttonPicture(), QString(":/prop.png"));
        QCOMPARE(grid->backgroundColour(), QColor(255, 255, 255));
        QCOMPARE(grid->riseColour(), QColor(0, 255, 0));
        QCOMPARE(grid->fallColour(), QColor(255, 69, 69));
        // The main window's second common colour paints the tool bar.
        QCOMPARE(window->toolBar()->palette().color(window->toolBar()->foregroundRole()), QColor(0x33, 0x66, 0x99));
        // A folder path ending in "/" shows the built-in picture.
        window->changeToolBar(f.env->Path() + "/");
        QCOMPARE(window->toolBarPicture(), QString(":/btn_back.png"));
    }

    void skinPathTooLongIsRefused()
    {
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow();
        mwiSkinDate skin;
        std::memset(&skin, 0, sizeof(skin));
        qtable::toUtf16Field(skin.path, 1024, f.env->Path() + "/" + QString(300, 'a') + "/skin.xml");
        qtable::toUtf16Field(skin.name, 1024, "Dark");
        f.core->Clear();
        window->changeSkinData(&skin);
        QCOMPARE(f.core->Count(CORE_OPEN_XML), 0);
    }

    void saveAsDefaultWritesTheDefaultsDocument()
    {
        TableFixture f;
        f.start();
        QVERIFY(QDir().mkpath(f.workFolder + "/etc"));
        CTableWidget* window = f.createWindow();
        CGUIListView* grid = window->grid();
        f.core->Clear();
        apply(f, window, grid->saveDefaultGroup(), grid->saveDefaultItem(), true);
        const QString path = f.workFolder + "/etc/TableModule.vdd";
        QVERIFY(QFile::exists(path));
        QCOMPARE(window->GetPropertyItem(grid->saveDefaultGroup(), grid->saveDefaultItem()).toBool(), false);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("DefaultParametersTable"));
        QCOMPARE(text.count("<Column"), 3);
        QVERIFY(!text.contains("<Row"));
        // The change was announced to the main window.
        QVERIFY(f.countTo(FX_WINDOWCOMPONENT_CHANGE_SHOW, qtest::MainWindow) >= 1);
    }

    // The next window, as at the next start, reads the defaults document
    // the first one left: without saved defaults it looks as the first did;
    // with a font saved as the default it gets that font, and the columns
    // keep their widths.
    void nextWindowReadsTheDefaults_data()
    {
        QTest::addColumn<bool>("saveFont");
        QTest::newRow("nothing saved") << false;
        QTest::newRow("a font saved as default") << true;
    }
    void nextWindowReadsTheDefaults()
    {
        QFETCH(bool, saveFont);
        TableFixture f;
        f.start();
        QVERIFY(QDir().mkpath(f.workFolder + "/etc"));
        CTableWidget* first = f.createWindow();
        CGUIListView* a = first->grid();
        QFont expected = a->font();
        if (saveFont) {
            int fontItem = -1;
            for (int item = 0; item < 16 && fontItem < 0; ++item)
                if (first->GetPropertyItem(a->showEmptyRowGroup(), item).userType() == QMetaType::QFont)
                    fontItem = item;
            QVERIFY(fontItem >= 0);
            expected = QFont(QStringLiteral("Arial"), 11);
            expected.setWeight(75);
            apply(f, first, a->showEmptyRowGroup(), fontItem, expected);
            QCOMPARE(a->font().family(), expected.family());
            QCOMPARE(a->font().pointSize(), 11);
            apply(f, first, a->saveDefaultGroup(), a->saveDefaultItem(), true);
        }
        QVERIFY(QFile::exists(f.workFolder + "/etc/TableModule.vdd"));
        CTableWidget* second = f.createWindow();
        CGUIListView* b = second->grid();
        QCOMPARE(b->font().family(), expected.family());
        QCOMPARE(b->font().pointSize(), expected.pointSize());
        QCOMPARE(b->font().bold(), expected.bold());
        QCOMPARE(b->header()->font().pointSize(), a->header()->font().pointSize());
        QCOMPARE(b->columnCount(), a->columnCount());
        for (int i = 0; i < a->columnCount(); ++i)
            QCOMPARE(b->columnWidth(i), a->columnWidth(i));
    }

    void noWorkFolderNoDefaultsDocument()
    {
        TableFixture f;
        f.withMainWindow = false;
        f.start();
        QVERIFY(f.createWindow());
        // Without the main window's folder nothing is opened under the system's /etc.
        QCOMPARE(f.core->Count(CORE_OPEN_XML), 0);
    }

    void columnEditorWithOneProvider()
    {
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow();
        window->OnBnClickedPropertiesMenu();
        QCOMPARE(f.countTo(PROPERTY_SHOW_TASKBAR_TAB, qtest::MainWindow), 1);
        QTableWidget* editor = window->grid()->columnEditor();
        QVERIFY(editor);
        QCOMPARE(editor->rowCount(), 3);
        QVERIFY(editor->isRowHidden(0)); // "Post"
        QVERIFY(!(editor->item(1, 0)->flags() & Qt::ItemIsEnabled)); // "Currency" locked
        QVERIFY(editor->item(2, 0)->flags() & Qt::ItemIsEnabled);
        auto* kind = qobject_cast<QComboBox*>(editor->cellWidget(2, 1));
        QVERIFY(kind);
        QCOMPARE(kind->currentIndex(), 3); // arrow and highlight
        // Choosing "Arrow" for the price column and applying takes it.
        kind->setCurrentIndex(1);
        CGUIListView* grid = window->grid();
        apply(f, window, grid->showEmptyRowGroup(), grid->showEmptyRowItem(), true);
        QVERIFY(grid->columnArrow(2));
        QVERIFY(!grid->columnIllumination(2));
    }

    // A window as the provider list filled it has no empty row: its
    // workspace still brings every instrument back.
    void providerFilledWindowSavedWhole()
    {
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow();
        const QString path = f.env->FilePath("desk.vqd");
        {
            Workspace desk(f, path);
            desk.request(CORE_SAVE_REQUEST, window);
            desk.close();
        }
        CTableWidget* fresh = f.createWindow();
        {
            Workspace desk(f, path);
            desk.request(CORE_LOAD_REQUEST, fresh);
            desk.close();
        }
        QCOMPARE(TableFixture::column(fresh->grid(), 1), QStringList({"EUR/USD", "USD/JPY", "EUR/JPY", " "}));
    }

    // The main window deletes the column editor with its page when it shows
    // another one; a later workspace load must see that it is gone.
    void columnEditorDeletedWithItsPage()
    {
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow();
        window->OnBnClickedPropertiesMenu();
        QVERIFY(window->grid()->columnEditor());
        const QString path = f.env->FilePath("desk.vqd");
        {
            Workspace desk(f, path);
            desk.request(CORE_SAVE_REQUEST, window);
            desk.close();
        }
        delete window->grid()->columnEditor();
        QVERIFY(!window->grid()->columnEditor());
        {
            Workspace desk(f, path);
            desk.request(CORE_LOAD_REQUEST, window);
            desk.close();
        }
        QCOMPARE(TableFixture::shown(window->grid(), 1), QStringList({"EUR/USD", "USD/JPY", "EUR/JPY", " "}));
    }

    void showEmptyRowOffHidesTheLastRow()
    {
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow();
        CGUIListView* grid = window->grid();
        grid->addLastRowValue("TOLMAR", "EUR/USD");
        grid->addRow(grid->lastItem()); // an empty row at the bottom
        QVERIFY(!grid->lastItem()->isHidden());
        apply(f, window, grid->showEmptyRowGroup(), grid->showEmptyRowItem(), false);
        QVERIFY(grid->lastItem()->isHidden());
    }

    // The provider's last instrument, priced, becomes the empty row under
    // the rows of a workspace: it shows no price, arrow or highlight of the
    // instrument it held.
    void emptyRowLeftByAWorkspaceShowsNothing()
    {
        TableFixture f;
        f.start();
        const QString path = f.env->FilePath("desk.vqd");
        {
            CTableWidget* saved = f.createWindow();
            Workspace desk(f, path);
            desk.request(CORE_SAVE_REQUEST, saved);
            desk.close();
        }
        CTableWidget* window = f.createWindow();
        CGUIListView* grid = window->grid();
        f.quote("EURJPY", 130.0f);
        f.quote("EURJPY", 131.0f);
        auto* last = static_cast<CGUIListViewItem*>(grid->lastItem());
        QCOMPARE(last->text(1), QString("EUR/JPY"));
        QCOMPARE(last->text(2), QString("131.0000"));
        QCOMPARE(last->direction(2), 1);
        QVERIFY(last->illumination(2));
        QVERIFY(!last->data(2, Qt::DecorationRole).value<QIcon>().isNull());
        {
            Workspace desk(f, path);
            desk.request(CORE_LOAD_REQUEST, window);
            desk.close();
        }
        QCOMPARE(TableFixture::shown(grid, 1), QStringList({"EUR/USD", "USD/JPY", "EUR/JPY", " "}));
        last = static_cast<CGUIListViewItem*>(grid->lastItem());
        QCOMPARE(last->text(0), QString("TOLMAR"));
        for (int column = 1; column < grid->columnCount(); ++column) {
            QCOMPARE(last->text(column), QString(" "));
            QCOMPARE(last->direction(column), 0);
            QVERIFY(last->data(column, Qt::DecorationRole).value<QIcon>().isNull());
            QVERIFY(!last->illumination(column));
        }
    }

    // A window filled from the provider list at creation takes the rows of a
    // workspace, and only those: the provider's last instrument is not kept
    // behind them (hidden, still subscribed, written back by the next save).
    void workspaceKeepsTheRows()
    {
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow();
        CGUIListView* grid = window->grid();
        QCOMPARE(TableFixture::shown(grid, 1), QStringList({"EUR/USD", "USD/JPY", "EUR/JPY"}));
        // The trader adds the empty row, drops two instruments and adds one.
        grid->addRow(grid->lastItem());
        for (const char* name : {"USD/JPY", "EUR/JPY"})
            grid->closeRow(grid->findItems(name, Qt::MatchExactly, 1).value(0));
        grid->addLastRowValue("TOLMAR", "USD/JPY");
        const QStringList rows({"EUR/USD", "USD/JPY", " "});
        QCOMPARE(TableFixture::shown(grid, 1), rows);
        const QString path = f.env->FilePath("desk.vqd");
        {
            Workspace desk(f, path);
            desk.request(CORE_SAVE_REQUEST, window);
            desk.close();
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.contains("numRows=\"3\""), text.constData());
        QCOMPARE(text.count("<Column"), 3);
        QCOMPARE(text.count("<Row"), 2);

        CTableWidget* fresh = f.createWindow();
        std::memset(&f.lastUnsubscribed, 0, sizeof(f.lastUnsubscribed));
        {
            Workspace desk(f, path);
            desk.request(CORE_LOAD_REQUEST, fresh);
            desk.close();
        }
        QCOMPARE(TableFixture::column(fresh->grid(), 1), rows);
        QCOMPARE(TableFixture::shown(fresh->grid(), 1), rows);
        // The provider's last instrument, shown by no other window, went with
        // its subscription.
        QCOMPARE(qtable::fromUtf16Field(f.lastUnsubscribed.name, 255), QString("EURJPY"));
        const QString again = f.env->FilePath("again.vqd");
        {
            Workspace desk(f, again);
            desk.request(CORE_SAVE_REQUEST, fresh);
            desk.close();
        }
        QFile saved(again);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll().count("<Row"), 2);
        // A window the module did not make is not asked.
        Workspace other(f, f.env->FilePath("other.vqd"));
        f.core->Clear();
        other.request(CORE_SAVE_REQUEST, reinterpret_cast<CTableWidget*>(0x5555));
        other.close();
        QCOMPARE(f.core->Count(CORE_CREATE_NODE), 0);
    }

    // The table as the dealing window embeds it: a window 150 wide whose
    // rows share its height. A workspace loaded while the window is still
    // smaller than its final size, or rows that arrive then, must not leave
    // scroll bars behind once everything fits: they would clip the price
    // column. Columns wider than the window keep their bar.
    void barsOnlyWhileNeeded_data()
    {
        QTest::addColumn<int>("savedWidth");
        QTest::addColumn<int>("earlyHeight");
        QTest::addColumn<int>("rowsFrom");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("barsNeeded");
        QTest::newRow("workspace loaded while smaller") << 150 << 100 << int(FromWorkspace) << 11 << false;
        QTest::newRow("workspace loaded at the final size") << 150 << 257 << int(FromWorkspace) << 11 << false;
        QTest::newRow("provider's rows while smaller") << 150 << 100 << int(FromProvider) << 11 << false;
        // The provider's list known from the start (its cache): the window is
        // filled from it, then the workspace brings its rows back above an
        // empty row.
        QTest::newRow("workspace over the provider's list") << 150 << 100 << int(WorkspaceOverList) << 12 << false;
        QTest::newRow("columns of a wider window") << 300 << 257 << int(FromWorkspace) << 11 << true;
    }
    void barsOnlyWhileNeeded()
    {
        QFETCH(int, savedWidth);
        QFETCH(int, earlyHeight);
        QFETCH(int, rowsFrom);
        QFETCH(int, rows);
        QFETCH(bool, barsNeeded);
        std::vector<qtest::FakeInstrument> eleven;
        for (const char* name : {"EURUSD", "GBPUSD", "USDJPY", "USDCHF", "AUDUSD", "USDCAD", "EURGBP", "EURJPY",
                                 "EURCHF", "GBPJPY", "GBPCHF"})
            eleven.push_back({name, "Middle", QString(name).left(3), QString(name).mid(3), false, 4});
        const QTemporaryDir folder;
        const QString path = folder.filePath("desk.vqd");
        {
            // The first session: the window has its size when the provider
            // lists the instruments (game mode starts later).
            TableFixture f({{reinterpret_cast<void*>(0x9100), "TOLMAR", {}}});
            f.start();
            CTableWidget* window = f.createWindow(savedWidth, 257);
            window->parentWidget()->show();
            QVERIFY(QTest::qWaitForWindowExposed(window->parentWidget()));
            f.providers[0].list = eleven;
            f.send(FXTR_CHANGE_LIST_INSTRUMENT);
            QCOMPARE(window->grid()->topLevelItemCount(), 11);
            Workspace desk(f, path);
            desk.request(CORE_SAVE_REQUEST, window);
            desk.close();
        }
        // The next session, offline: the window is made small, its rows come
        // (from the workspace or the provider), then it gets its size.
        TableFixture f({{reinterpret_cast<void*>(0x9100), "TOLMAR", {}}});
        if (rowsFrom == WorkspaceOverList)
            f.providers[0].list = eleven;
        f.start();
        CTableWidget* window = f.createWindow(150, earlyHeight);
        QWidget* host = window->parentWidget();
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host));
        if (rowsFrom == FromProvider) {
            f.providers[0].list = eleven;
            f.send(FXTR_CHANGE_LIST_INSTRUMENT);
        } else {
            Workspace desk(f, path);
            desk.request(CORE_LOAD_REQUEST, window);
            desk.close();
        }
        CGUIListView* grid = window->grid();
        QCOMPARE(TableFixture::shown(grid, 1).size(), rows);
        if (earlyHeight != 257) {
            host->resize(150, 257);
            f.send(FX_WINDOWCOMPONENT_RESIZE, reinterpret_cast<FX_WPARAM>(window));
        }
        QCOMPARE(window->size(), QSize(150, 257));
        if (barsNeeded) {
            QTRY_VERIFY(grid->horizontalScrollBar()->isVisible());
            return;
        }
        QTRY_VERIFY(!grid->horizontalScrollBar()->isVisible() && !grid->verticalScrollBar()->isVisible());
        QCOMPARE(grid->viewport()->size(), grid->maximumViewportSize());
        // Every row and the whole price column on view.
        const QRect view = grid->viewport()->rect();
        for (int i = 0; i < grid->topLevelItemCount(); ++i) {
            const QRect price = grid->visualItemRect(grid->topLevelItem(i)) & QRect(grid->columnViewportPosition(2), 0,
                                                                                      grid->columnWidth(2), view.height());
            QVERIFY2(view.contains(price) && price.height() > 15, qPrintable(QString::number(i)));
        }
        QVERIFY(grid->columnViewportPosition(2) + grid->columnWidth(2) <= view.width());
    }

    // A load shows and hides the columns the workspace says, whatever the
    // window showed before, and its rows are laid out when it returns.
    void workspaceColumnsComeBack()
    {
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow();
        CGUIListView* grid = window->grid();
        const int columns = grid->columnCount();
        QVERIFY(columns >= 3);
        grid->setColumnSwitches(2, false, false, false);
        grid->showColumns();
        QVERIFY(grid->isColumnHidden(2));
        const QString path = f.env->FilePath("columns.vqd");
        {
            Workspace desk(f, path);
            desk.request(CORE_SAVE_REQUEST, window);
            desk.close();
        }
        CTableWidget* fresh = f.createWindow();
        CGUIListView* loaded = fresh->grid();
        // A column the workspace shows is hidden here before the load.
        int shownThere = 0;
        while (shownThere < columns && (shownThere == 2 || grid->isColumnHidden(shownThere)))
            ++shownThere;
        QVERIFY(shownThere < columns);
        loaded->setColumnSwitches(shownThere, false, false, false);
        loaded->showColumns();
        QVERIFY(loaded->isColumnHidden(shownThere));
        {
            Workspace desk(f, path);
            desk.request(CORE_LOAD_REQUEST, fresh);
            desk.close();
        }
        for (int column = 0; column < columns; ++column)
            QCOMPARE(loaded->isColumnHidden(column), grid->isColumnHidden(column));
        QVERIFY(!loaded->isColumnHidden(shownThere));
        QVERIFY(loaded->topLevelItemCount() > 0);
        QVERIFY(loaded->visualItemRect(loaded->topLevelItem(0)).height() > 0);
    }

    // Printed to a PDF file on a full disk: told once, no cut file left
    // under the name or beside it, and a file being replaced keeps its
    // bytes. With room again the whole table is written.
    void printToFileOnAFullDisk_data()
    {
        QTest::addColumn<bool>("older");
        QTest::newRow("a new file") << false;
        QTest::newRow("over an older file") << true;
    }
    void printToFileOnAFullDisk()
    {
        QFETCH(bool, older);
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow();
        CGUIListView* grid = window->grid();
        grid->closeAllRows();
        grid->addLastRowValue("TOLMAR", "EUR/USD");
        QTemporaryDir here;
        QVERIFY(here.isValid());
        fxtest::printToFileOnAFullDisk(here.filePath("table.pdf"),
                                       older ? QByteArray("%PDF-1.4 yesterday's table") : QByteArray(), 1024,
                                       [grid] { grid->printTable(); });
    }

    void printing_data()
    {
        QTest::addColumn<int>("extraRows");
        QTest::addColumn<bool>("severalPages");
        QTest::newRow("one page") << 0 << false;
        QTest::newRow("longer than a page") << 80 << true;
    }
    void printing()
    {
        QFETCH(int, extraRows);
        QFETCH(bool, severalPages);
        TableFixture f;
        f.start();
        CTableWidget* window = f.createWindow();
        CGUIListView* grid = window->grid();
        grid->closeAllRows();
        grid->addLastRowValue("TOLMAR", "EUR/USD");
        for (int i = 0; i < extraRows; ++i)
            grid->addLastRowValue("TOLMAR", "USD/JPY");
        const QString pdf = f.env->FilePath("table.pdf");
        std::vector<CGUIListView::PrintedText> printed;
        auto saved = DesktopLauncher::printerChooser();
        DesktopLauncher::printerChooser() = [&](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        QPrinter printer(QPrinter::ScreenResolution);
        DesktopLauncher::printerChooser()(printer, grid);
        printed = grid->printTo(printer);
        f.send(FX_WINDOWCOMPONENT_PRINT, reinterpret_cast<FX_WPARAM>(window));
        DesktopLauncher::printerChooser() = saved;
        QVERIFY(QFile(pdf).size() > 0);
        QStringList texts;
        int lastPage = 0;
        for (const auto& item : printed) {
            texts << item.text;
            lastPage = qMax(lastPage, item.page);
        }
        QCOMPARE(lastPage > 0, severalPages);
        QCOMPARE(texts.count("Currency"), 1); // the header once
        QCOMPARE(texts.count("EUR/USD"), 1);
        QCOMPARE(texts.count("USD/JPY"), extraRows);
        QVERIFY(!texts.contains(" ")); // no empty row
        QCOMPARE(texts.mid(texts.size() - 2), QStringList({"Printing by VORMI", "www.example.com"}));
        if (severalPages) {
            // The next page goes on at its top, without a header.
            auto next = std::find_if(printed.begin(), printed.end(), [](const auto& t) { return t.page == 1; });
            QVERIFY(next != printed.end());
            QVERIFY(next->text != "Currency");
            QVERIFY(next->at.y() < 60);
        }
    }
};

QTEST_MAIN(TestTableSettings)
#include "tst_tablesettings.moc"
