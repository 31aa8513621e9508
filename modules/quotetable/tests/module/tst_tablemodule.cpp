// The quote table plug-in through the real core with a fixture main window,
// "CANDLE" provider and "DEALING" module: its description and component,
// windows made and ignored, quotes through the provider, the closing
// interval, names, caption, the dealing actions of a row, and the prices
// forgotten when game mode or competition mode changes the quote servers.
#include "core/app/core.h"
#include "core/i18n/translator.h"
#include "core/testing/fixturehost.h"
#include "core/testing/xercesscope.h"
#include "modkit/module/interfacekey.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/transportconfig.h"
#include "modkit/testing/testenvironment.h"
#include "modules/quotetable/tabletext.h"
#include "modules/quotetable/tests/module/qtfixtures.h"

#include <QHeaderView>
#include <QImage>
#include <QLibrary>
#include <QPointer>
#include <QSet>
#include <QTreeWidget>
#include <QtTest>

#include <cstring>
#include <memory>

class TestTableModule : public QObject
{
    Q_OBJECT

    fxtest::XercesScope xerces;
    std::unique_ptr<fxtest::TestEnvironment> env;
    CCore* core = nullptr;
    void* table = nullptr;
    void* candle = nullptr;
    void* dealing = nullptr;
    void* mainWindow = nullptr;
    std::unique_ptr<QWidget> host;

    int toTable(int message, FX_WPARAM wparam = 0, FX_LPARAM lparam = 0)
    {
        return SendMessageCallback(table, message, wparam, lparam);
    }
    QWidget* createWindow()
    {
        CREATEWINDOWCOMPONENT record;
        std::memset(&record, 0, sizeof(record));
        record.parentWindow = reinterpret_cast<intptr_t>(host.get());
        toTable(FX_WINDOWCOMPONENT_CREATE, reinterpret_cast<FX_WPARAM>(&record));
        return static_cast<QWidget*>(record.component);
    }
    void push(const char* name, float close)
    {
        SendMessageCallback(candle, QTFIX_PUSH_QUOTE, reinterpret_cast<FX_WPARAM>(name),
                            reinterpret_cast<FX_LPARAM>(&close));
    }
    QVector<int> subscriptions()
    {
        int32_t counts[2] = {0, 0};
        SendMessageCallback(candle, QTFIX_SUBSCRIPTIONS, reinterpret_cast<FX_WPARAM>(counts), 0);
        return {counts[0], counts[1]};
    }
    // The colours where a price cell draws its arrow, as the trader sees them.
    static QSet<QRgb> arrowArea(QTreeWidget* grid, QTreeWidgetItem* row, int column)
    {
        const QImage picture = grid->viewport()->grab().toImage();
        const QRect line = grid->visualItemRect(row);
        const int left = grid->header()->sectionViewportPosition(column);
        QSet<QRgb> colours;
        for (int x = left + 5; x < left + 14; ++x)
            for (int y = line.top(); y <= line.bottom(); ++y)
                colours.insert(picture.pixel(x, y));
        return colours;
    }
    static QStringList column(QTreeWidget* grid, int column)
    {
        QStringList texts;
        for (int i = 0; i < grid->topLevelItemCount(); ++i)
            texts << grid->topLevelItem(i)->text(column);
        return texts;
    }

    // The table shown in front, EUR/USD moved up to 1.3000 and USD/JPY
    // down to 88.5000: the EUR/USD row shows its price with an arrow.
    struct PricedTable
    {
        QWidget* window = nullptr;
        QTreeWidget* grid = nullptr;
        QTreeWidgetItem* eur = nullptr;
        QTreeWidgetItem* jpy = nullptr;
    };
    void showPricesMoved(PricedTable& table)
    {
        table.window = createWindow();
        QVERIFY(table.window);
        table.window->resize(host->size());
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        table.window->raise();
        table.grid = table.window->findChild<QTreeWidget*>();
        QVERIFY(table.grid);
        table.eur = table.grid->topLevelItem(0);
        table.jpy = table.grid->topLevelItem(1);
        QCOMPARE(table.eur->text(1), QString("EUR/USD"));
        push("EUR", 1.2f);
        push("EUR", 1.3f);
        push("JPY", 88.97f);
        push("JPY", 88.5f);
        QCOMPARE(table.eur->text(2), QString("1.3000"));
        QVERIFY(!table.eur->icon(2).isNull());
        QVERIFY(arrowArea(table.grid, table.eur, 2).size() > 1);
    }

private slots:
    void initTestCase()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        host = std::make_unique<QWidget>();
        host->resize(320, 200);
        core = new CCore();
        QCoreApplication::installTranslator(core->Translator());
        QVERIFY(startFixtures(*core, {"fxfix_qtmainwindow", "fxfix_qtcandle", "fxfix_qtdealing", "fxfix_quotetable"}));
        mainWindow = fx::FindInterface(&SendMessageCallback, core, iface::MainWindow, iface::OwnerTolmar, "");
        candle = fx::FindInterface(&SendMessageCallback, core, iface::Candle, iface::OwnerTolmar, "");
        dealing = fx::FindInterface(&SendMessageCallback, core, iface::Dealing, iface::OwnerTolmar, "");
        table = fx::FindInterface(&SendMessageCallback, core, iface::WindowComponent, iface::OwnerTolmar,
                                  iface::TableComponent);
        QVERIFY(mainWindow && candle && dealing && table);
        unsigned short folder[1024] = {};
        qtable::toUtf16Field(folder, 1024, env->WorkFolder());
        SendMessageCallback(mainWindow, QTFIX_MAIN_FOLDER, reinterpret_cast<FX_WPARAM>(folder), 0);
        core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        core->BroadcastMessage(CORE_MAINWINDOW_ISLOADING, 0, 0);
    }

    void cleanupTestCase()
    {
        if (core)
            core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        delete core;
        host.reset();
        env.reset();
    }

    void describesItself()
    {
        QLibrary library(fixturePath("fxfix_quotetable"));
        auto info = reinterpret_cast<FX_GET_MODULE_INFO>(library.resolve("GetModuleInfo"));
        QVERIFY(info);
        MODULE_INFO record;
        std::memset(&record, 0x5A, sizeof(record));
        QCOMPARE(info(&record), 0);
        QCOMPARE(QByteArray(record.name), QByteArray("Zerv.Tables module"));
        QCOMPARE(QByteArray(record.description), QByteArray("Noname module"));
        QCOMPARE(record.majorVersion, 1u);
        QCOMPARE(record.middleVersion, 1u);
        QCOMPARE(record.minorVersion, 23u);
        QCOMPARE(QByteArray(record.contextName, 15), QByteArray("CTranslateTable"));
        QCOMPARE(record.build, 55u);
    }

    void windowsAndQuotes()
    {
        QWidget* window = createWindow();
        QVERIFY(window);
        QCOMPARE(window->parentWidget(), host.get());
        auto* grid = window->findChild<QTreeWidget*>();
        QVERIFY(grid);
        QCOMPARE(column(grid, 1), QStringList({"EUR/USD", "USD/JPY", "EUR/JPY"}));
        QCOMPARE(subscriptions(), QVector<int>({3, 0}));
        // Rows were added: the main window heard of it.
        QVERIFY(SendMessageCallback(mainWindow, QTFIX_MAIN_COUNT, FX_WINDOWCOMPONENT_CHANGE_SHOW, 0) > 0);

        push("EUR", 1.2f);
        push("EUR", 1.3f);
        QCOMPARE(grid->topLevelItem(0)->text(2), QString("1.3000"));

        // A pointer the module did not make is ignored.
        QWidget stranger;
        toTable(FX_WINDOWCOMPONENT_DELETE, reinterpret_cast<FX_WPARAM>(&stranger));
        toTable(FX_WINDOWCOMPONENT_SHOW, reinterpret_cast<FX_WPARAM>(&stranger));
        QPointer<QWidget> alive(window);
        QVERIFY(alive);

        // Between the main window's close and its next load nothing moves.
        core->BroadcastMessage(CORE_MAINWINDOW_ISCLOSE, 0, 0);
        push("EUR", 1.5f);
        QCOMPARE(grid->topLevelItem(0)->text(2), QString("1.3000"));
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        event.code = FXD_ADD_ACCOUNT;
        QCOMPARE(toTable(CORE_RECIVE_EVENT, reinterpret_cast<FX_WPARAM>(&event)), -1);
        core->BroadcastMessage(CORE_MAINWINDOW_ISLOADING, 0, 0);
        push("EUR", 1.5f);
        QCOMPARE(grid->topLevelItem(0)->text(2), QString("1.5000"));

        toTable(FX_WINDOWCOMPONENT_DELETE, reinterpret_cast<FX_WPARAM>(window));
        QVERIFY(!alive);
        QCOMPARE(subscriptions(), QVector<int>({3, 3}));
    }

    void nameIconAndCaption()
    {
        nameComponent record;
        std::memset(&record, 0, sizeof(record));
        char buffer[4] = {1, 2, 3, 4};
        record.picture = buffer;
        record.size = sizeof(buffer);
        toTable(FX_WINDOWCOMPONENT_GET_NAME, reinterpret_cast<FX_WPARAM>(&record));
        QCOMPARE(QByteArray(record.name), QByteArray("Table"));
        QCOMPARE(record.size, int32_t(sizeof(buffer)));
        QCOMPARE(buffer[0], char(1));

        std::vector<char> room(65536);
        fxwcNameCompUnicode wide;
        std::memset(&wide, 0, sizeof(wide));
        wide.picture = room.data();
        wide.size = int32_t(room.size());
        toTable(FX_WINDOWCOMPONENT_GET_UNAME, reinterpret_cast<FX_WPARAM>(&wide));
        QCOMPARE(qtable::fromUtf16Field(wide.name, 500), QString("Table"));
        QVERIFY(wide.size > 8 && wide.size < int32_t(room.size()));
        QCOMPARE(QByteArray(room.data() + 1, 3), QByteArray("PNG"));

        CORE_OBJECT_SYSTEM who{nullptr, nullptr};
        fxwndCaption caption;
        std::memset(&caption, 0x11, sizeof(caption));
        toTable(FX_WINDOWCOMPONENT_GET_CAPTION, reinterpret_cast<FX_WPARAM>(&who),
                reinterpret_cast<FX_LPARAM>(&caption));
        QCOMPARE(qtable::fromUtf16Field(caption.caption, 255), QString(", Table"));
    }

    void dealingActions()
    {
        int session = 0;
        SendMessageCallback(dealing, QTFIX_EMIT_ACCOUNT, reinterpret_cast<FX_WPARAM>(&session), FXD_ADD_ACCOUNT);
        QWidget* window = createWindow();
        QVERIFY(window);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        auto* grid = window->findChild<QTreeWidget*>();
        const QPoint centre = grid->visualItemRect(grid->topLevelItem(1)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        int32_t counts[2] = {0, 0};
        SendMessageCallback(dealing, QTFIX_DEALING_COUNTS, reinterpret_cast<FX_WPARAM>(counts), 0);
        QVERIFY(counts[0] >= 1);
        QCOMPARE(counts[1], 1);
        // The account logs out: a double click sends nothing.
        SendMessageCallback(dealing, QTFIX_EMIT_ACCOUNT, reinterpret_cast<FX_WPARAM>(&session), FXD_DEL_ACCOUNT);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        SendMessageCallback(dealing, QTFIX_DEALING_COUNTS, reinterpret_cast<FX_WPARAM>(counts), 0);
        QCOMPARE(counts[1], 1);
        toTable(FX_WINDOWCOMPONENT_DELETE, reinterpret_cast<FX_WPARAM>(window));
    }

    // Game mode's start and end re-initialise the quote transport with other
    // servers: no row goes on showing a price or an arrow of the old ones.
    void serverChangeForgetsPrices_data()
    {
        QTest::addColumn<int>("message");
        QTest::newRow("leaving game mode") << int(CORE_SWITCH_GAME_OFF);
        QTest::newRow("entering game mode") << int(CORE_INIT_GAME_MODE);
        QTest::newRow("leaving competition mode") << int(CORE_SWITCH_COMPETITION_OFF);
    }
    void serverChangeForgetsPrices()
    {
        QFETCH(int, message);
        PricedTable table;
        showPricesMoved(table);
        if (QTest::currentTestFailed())
            return;
        const auto [window, grid, eur, jpy] = table;
        QCOMPARE(jpy->text(2), QString("88.5000"));
        QVERIFY(!jpy->icon(2).isNull());

        // While the switch is announced the transport still hands on a quote
        // of the old servers.
        const float old = 1.4f;
        SendMessageCallback(candle, QTFIX_QUOTE_AT_SWITCH, reinterpret_cast<FX_WPARAM>("EUR"),
                            reinterpret_cast<FX_LPARAM>(&old));
        int32_t status = 1;
        QCOMPARE(SendMessageCallback(core, message, reinterpret_cast<FX_WPARAM>(&status), 0), 0);
        QCoreApplication::processEvents();
        for (QTreeWidgetItem* row : {eur, jpy}) {
            QCOMPARE(row->text(2), QString("n/a"));
            QVERIFY(row->icon(2).isNull());
        }
        QCOMPARE(arrowArea(grid, eur, 2).size(), 1);

        // The first quote of the new servers is shown as at a fresh start.
        push("EUR", 1.25f);
        QCOMPARE(eur->text(2), QString("1.2500"));
        QCOMPARE(jpy->text(2), QString("n/a"));
        toTable(FX_WINDOWCOMPONENT_DELETE, reinterpret_cast<FX_WPARAM>(window));
    }

    // The quote provider tells a pair's subscribers that its feed stopped:
    // the connection was lost, fell silent or the terminal went offline. The
    // row no longer shows its last price as current, until the pair's next
    // quote, which is shown as usual; the other pairs keep theirs.
    void feedStoppedShowsNoPrice_data()
    {
        QTest::addColumn<bool>("subscribedAgain");
        QTest::newRow("feed stopped") << false;
        // The provider subscribes the pair again on the next connection
        // before any quote of it arrives: still nothing current to show.
        QTest::newRow("feed stopped, pair subscribed again") << true;
    }
    void feedStoppedShowsNoPrice()
    {
        QFETCH(bool, subscribedAgain);
        PricedTable table;
        showPricesMoved(table);
        if (QTest::currentTestFailed())
            return;
        const auto [window, grid, eur, jpy] = table;

        SendMessageCallback(candle, QTFIX_FEED_STATE, reinterpret_cast<FX_WPARAM>("EUR"), 1);
        if (subscribedAgain)
            SendMessageCallback(candle, QTFIX_FEED_STATE, reinterpret_cast<FX_WPARAM>("EUR"), 0);
        QCOMPARE(eur->text(2), QString("n/a"));
        QVERIFY(eur->icon(2).isNull());
        QCOMPARE(arrowArea(grid, eur, 2).size(), 1);
        // Only the pair whose feed stopped.
        QCOMPARE(jpy->text(2), QString("88.5000"));
        QVERIFY(!jpy->icon(2).isNull());

        // The next quote of the pair is shown as at a fresh start.
        push("EUR", 1.25f);
        QCOMPARE(eur->text(2), QString("1.2500"));
        push("EUR", 1.26f);
        QCOMPARE(eur->text(2), QString("1.2600"));
        QVERIFY(!eur->icon(2).isNull());
        QVERIFY(arrowArea(grid, eur, 2).size() > 1);
        toTable(FX_WINDOWCOMPONENT_DELETE, reinterpret_cast<FX_WPARAM>(window));
    }

    // A record that names no row the table made changes nothing.
    void feedStateOfUnknownObject()
    {
        QWidget* window = createWindow();
        QVERIFY(window);
        auto* grid = window->findChild<QTreeWidget*>();
        push("EUR", 1.3f);
        QCOMPARE(grid->topLevelItem(0)->text(2), QString("1.3000"));
        int stranger = 0;
        coreStateConnect lost{nullptr, 1};
        QCOMPARE(
            toTable(CORE_CHANGE_CONNECT, reinterpret_cast<FX_WPARAM>(&stranger), reinterpret_cast<FX_LPARAM>(&lost)),
            0);
        QCOMPARE(toTable(CORE_CHANGE_CONNECT, 0, 0), 0);
        QCOMPARE(grid->topLevelItem(0)->text(2), QString("1.3000"));
        toTable(FX_WINDOWCOMPONENT_DELETE, reinterpret_cast<FX_WPARAM>(window));
    }
};

QTEST_MAIN(TestTableModule)
#include "tst_tablemodule.moc"
