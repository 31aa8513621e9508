// The chart's two status-bar fields in the main window as it ships: the
// chart plug-in registers them when the main window is up (3066), the main
// window's status bar makes their labels, and the time and price under the
// pointer land there until the main window closes (3081).
#include "core/app/core.h"
#include "core/testing/fixturehost.h"
#include "core/testing/xercesscope.h"
#include "modkit/gui/dialogprovider.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/transportconfig.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/textstatusbar.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {
// The module behind the window made last, set by create(). It is null until then, so a test has to
// create a window before it uses this.
CVGraphModule* g_module = nullptr;

// Takes the first top-level QMainWindow and gives null if there is none, so it is of use only
// after RunMainWindow.
QMainWindow* findMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<QMainWindow*>(widget))
            return window;
    return nullptr;
}
} // namespace

// Answers with the plug-in's own module object, not with one made by the test. The answer is null
// before the first create() and again after the cleanup.
CModule* GetModule()
{
    return g_module;
}

// The modules are loaded once and shared by all tests, so the plug-in's status-bar object and its
// two labels live on from one test to the next. The tests make and destroy just their chart
// windows, through the plug-in's messages.
class TestChartStatusBarMain : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<fxtest::XercesScope> xerces; // the main window reads its settings documents
    std::unique_ptr<fxtest::CScriptedDialogs> dialogs;
    std::unique_ptr<CCore> core;
    std::unique_ptr<QWidget> host;
    // Becomes null by itself when the main window is deleted, which the cleanup waits for.
    QPointer<QMainWindow> mainWindow;
    void* chart = nullptr;
    void* candle = nullptr;

    // Asks the plug-in for a window as a host program would and returns null if it refuses. The
    // result has to go back through destroy(), not through delete.
    CVGraphWidget* create()
    {
        CREATEWINDOWCOMPONENT record;
        // Clears the whole record, so the members not set here reach the plug-in as zero.
        std::memset(&record, 0, sizeof(record));
        record.parentWindow = reinterpret_cast<intptr_t>(host.get());
        if (core->SendMessage(chart, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0) != 0)
            return nullptr;
        // The component is taken as a QWidget first and then as the chart class, so that the
        // derived address is worked out from the base one.
        auto* window = static_cast<CVGraphWidget*>(static_cast<QWidget*>(record.component));
        g_module = window->module();
        return window;
    }
    void destroy(CVGraphWidget* window) { core->SendMessage(chart, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(window), 0); }

    // A daily EUR/USD series of the candle fixture, laid out.
    CVPrimitive* candles(CVGraphWidget* window)
    {
        window->resize(800, 400);
        const namePeriod period{'D', 1, 0};
        if (!window->CreateInstrument(candle, window->GetArea(0)->LayerAt(0), "EUR/USD", "Middle", period, 0, nullptr,
                                      nullptr))
            return nullptr;
        // Positions first, then the scroll range, then a rendering pass: the layer rectangles and
        // times the tests ask for are read after all three.
        window->UpdatePrimitivePositions();
        window->SetScrollbarValues(true);
        window->grab();
        return window->m_indicators.front()->primitives().front();
    }

private slots:
    void initTestCase()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        // The directory is made before the core is pointed at this root and before the modules are
        // loaded.
        QVERIFY(QDir().mkpath(env->Path() + "/root/share/apps/quarneforex/etc"));
        xerces = std::make_unique<fxtest::XercesScope>();
        dialogs = std::make_unique<fxtest::CScriptedDialogs>();
        // Installed before the modules are loaded, so that a dialog they open gets a scripted
        // answer and does not wait for a user.
        fx::SetDialogProvider(dialogs.get());
        host = std::make_unique<QWidget>();
        core = std::make_unique<CCore>();
        core->SetPaths(env->Path() + "/root", env->Home());
        QCOMPARE(core->LoadModule(QStringLiteral(FX_MAINWINDOW_MODULE), nullptr), 0);
        QCOMPARE(core->LoadModule(QStringLiteral(FX_CHART_MODULE), nullptr), 0);
        QCOMPARE(core->LoadModule(fixturePath("fxfix_chartcandle"), nullptr), 0);
        // Modules are initialised, then their interfaces are created, then they are started. The
        // lookups below come after that, since before it there is nothing to find.
        core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        core->CreateInterfaces(0, nullptr);
        core->StartModules(0, nullptr);
        chart = core->FirstInterface(iface::WindowComponent, iface::OwnerTolmar, iface::ChartComponent);
        candle = core->FirstInterface(iface::Candle, iface::OwnerTolmar, iface::CandleObject);
        QVERIFY(chart && candle);
        // Before the main window is up the chart has no fields.
        CVGraphWidget* early = create();
        QVERIFY(early);
        // The plug-in has its module object by now but no bar, so code that uses statusBar() this
        // early has to expect null.
        QVERIFY(!g_module->statusBar());
        destroy(early);
        QCOMPARE(core->RunMainWindow(0, nullptr), 0);
        // Looked up only now, because it is RunMainWindow that brings the window up.
        mainWindow = findMainWindow();
        QVERIFY(mainWindow);
    }
    void cleanupTestCase()
    {
        // The main window asks to keep its workspace: kept.
        dialogs->queueBox(fxtest::CScriptedDialogs::click(0));
        // The answer to the question is queued before close(), which may open the box at once. The
        // pointer is null if the setup failed early.
        if (mainWindow)
            mainWindow->close();
        // Keeps the event loop running until the window is gone, as a deletion may be deferred to
        // it.
        QTRY_VERIFY(mainWindow.isNull());
        // The modules are stopped while the core still exists. It is then released ahead of the
        // host widget and the services set up before it.
        if (core)
            core->StopModules();
        g_module = nullptr;
        core.reset();
        host.reset();
        // The provider is held by plain pointer, so it is unset before the dialogs object is
        // destroyed.
        fx::SetDialogProvider(nullptr);
        dialogs.reset();
        xerces.reset();
        env.reset();
    }

    // The two fields: order keys 98 and 99, 120 and 50 pixels wide, empty,
    // the time left of the value in the main window's status bar.
    void registration()
    {
        // The window is needed even though only the bar is examined, since create() is what sets
        // g_module.
        CVGraphWidget* window = create();
        QVERIFY(window);
        const CTextStatusBar* bar = g_module->statusBar();
        QVERIFY(bar);
        QCOMPARE(bar->timeField().orderKey, 98);
        QCOMPARE(bar->timeField().width, 120);
        QCOMPARE(bar->valueField().orderKey, 99);
        QCOMPARE(bar->valueField().width, 50);
        QLabel* time = bar->timeLabel();
        QLabel* value = bar->valueLabel();
        QVERIFY(time && value);
        QStatusBar* status = mainWindow->findChild<QStatusBar*>();
        QVERIFY(status);
        // Shows that the labels sit inside the main window's own status bar and not merely that
        // they exist.
        QVERIFY(status->isAncestorOf(time) && status->isAncestorOf(value));
        // An equal minimum and maximum fix the width, so a long text cannot push the neighbouring
        // fields.
        QCOMPARE(time->minimumWidth(), 120);
        QCOMPARE(time->maximumWidth(), 120);
        QCOMPARE(value->minimumWidth(), 50);
        QCOMPARE(value->maximumWidth(), 50);
        QVERIFY(time->text().isEmpty() && value->text().isEmpty());
        // Waits, because the labels may become visible only after events were handled.
        QTRY_VERIFY(time->isVisible() && value->isVisible());
        // Both positions are mapped to the status bar, so they can be compared even if the labels
        // have different parents.
        QVERIFY(time->mapTo(status, QPoint()).x() < value->mapTo(status, QPoint()).x());
        destroy(window);
    }

    // The time in UTC and the price with the digits of the series' step.
    void texts_data()
    {
        QTest::addColumn<float>("pointSize");
        QTest::addColumn<int>("decimals");
        QTest::newRow("0.01") << 0.01f << 2;
        QTest::newRow("0.001") << 0.001f << 3;
        QTest::newRow("0.0001") << 0.0001f << 4;
        QTest::newRow("1") << 1.0f << 0;
    }
    void texts()
    {
        QFETCH(float, pointSize);
        QFETCH(int, decimals);
        CVGraphWidget* window = create();
        QVERIFY(window);
        CVPrimitive* series = candles(window);
        QVERIFY(series);
        // Changed between creating the series and writing the fields, so the digits have to follow
        // this step and not the fixture's.
        series->pointSize = pointSize;
        CTextStatusBar* bar = g_module->statusBar();
        QVERIFY(bar && bar->timeLabel() && bar->valueLabel());
        CVGraphLayer* layer = window->GetArea(0)->LayerAt(0);
        const QPoint inside = layer->rcLayer.center();
        // Called directly with a point in the middle of the plot, so no mouse event is needed.
        bar->setTextStatusBar(window, layer, inside);
        const QString value = bar->valueLabel()->text();
        QVERIFY2(value.contains('.') == (decimals > 0), qPrintable(value));
        // For "1.234" this is 5 - 1 - 1 = 3, the digits of a step of 0.001.
        if (decimals > 0)
            QCOMPARE(value.size() - value.indexOf('.') - 1, decimals);
        const long time = window->GetTimeScale()->GetPointTime(inside);
        QVERIFY(time > 0);
        QCOMPARE(bar->timeLabel()->text(), QDateTime::fromSecsSinceEpoch(time, Qt::UTC).toString("M/d/yyyy h:mm:ss"));
        destroy(window);
    }

    // Once the main window said it closes, the fields are left alone.
    // Game mode's start and end change the quote servers: the time and the
    // price of the old servers' data do not stay in the fields.
    void serverChangeEmptiesTheFields_data()
    {
        QTest::addColumn<bool>("entering");
        QTest::newRow("leaving game mode") << false;
        QTest::newRow("entering game mode") << true;
    }
    void serverChangeEmptiesTheFields()
    {
        QFETCH(bool, entering);
        CVGraphWidget* window = create();
        QVERIFY(window);
        QVERIFY(candles(window));
        CTextStatusBar* bar = g_module->statusBar();
        QVERIFY(bar && bar->timeLabel() && bar->valueLabel());
        CVGraphLayer* layer = window->GetArea(0)->LayerAt(0);
        bar->setTextStatusBar(window, layer, layer->rcLayer.center());
        // Both fields have to hold text first, or finding them empty at the end would prove
        // nothing.
        QVERIFY(!bar->timeLabel()->text().isEmpty() && !bar->valueLabel()->text().isEmpty());
        if (entering) {
            // As the core starts game mode once the server took the data file.
            TransportConfig config;
            std::memset(&config, 0, sizeof(config));
            FXEvent event;
            std::memset(&event, 0, sizeof(event));
            // The core fills in the event first, and the payload is attached afterwards. Emitting
            // then uses the id the core put there.
            QVERIFY(core->CreateGameModeEvent(&event, GAME_MODE_ON));
            // Points at a local variable, so it is valid only until this block ends; the event is
            // emitted before that.
            event.payload = &config;
            event.payloadSize = int32_t(sizeof(config));
            core->EmitEvent(event.id, &event);
        } else {
            // Sent without a game having been started by this row, so the fields have to be
            // emptied on the message alone.
            QCOMPARE(SendMessageCallback(core.get(), CORE_SWITCH_GAME_OFF, 0, 0), 0);
        }
        // Checked with no event loop in between: the fields are emptied before the emit or send
        // returns.
        QCOMPARE(bar->timeLabel()->text(), QString());
        QCOMPARE(bar->valueLabel()->text(), QString());
        destroy(window);
    }

    void nothingAfterTheMainWindowCloses()
    {
        CVGraphWidget* window = create();
        QVERIFY(window);
        QVERIFY(candles(window));
        CTextStatusBar* bar = g_module->statusBar();
        QVERIFY(bar && bar->valueLabel());
        // A marker that no series would produce, so that any write by the bar shows.
        bar->valueLabel()->setText("before");
        // Only the chart is told of the close; the main window itself stays open until the
        // cleanup. Slots run in the order they are declared and the bar is shared, so a text test
        // placed after this one would find a bar that was already told.
        core->SendMessage(chart, CORE_MAINWINDOW_ISCLOSE, 0, 0);
        CVGraphLayer* layer = window->GetArea(0)->LayerAt(0);
        // The same kind of call fills both fields in the tests above, so an unchanged marker is
        // due to the message.
        bar->setTextStatusBar(window, layer, layer->rcLayer.center());
        QCOMPARE(bar->valueLabel()->text(), QString("before"));
        destroy(window);
    }
};

QTEST_MAIN(TestChartStatusBarMain)
#include "tst_chartstatusbarmain.moc"
