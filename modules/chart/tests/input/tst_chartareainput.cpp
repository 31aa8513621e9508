// The chart areas' and layers' handling of the window's mouse and key
// events: resizing, selection, trade lines, value-scale stretches, the
// cross cursor, Delete, the layer submenu and dropped series.
#include "modkit/records/dparecords.h"
#include "modkit/records/dragformats.h"
#include "modules/chart/model/commandfactory.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/cursorposition.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/timescale.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/trade/trademodule.h"
#include "modules/chart/window/autoscrollproperty.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/timescrollbar.h"
#include "modules/chart/window/linestudy.h"
#include "modules/chart/window/linestudydata.h"
#include "modules/chart/window/textstatusbar.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/propertyrecords.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
CModule* g_module = nullptr;
} // namespace

CModule* GetModule()
{
    return g_module;
}

namespace {
constexpr int kStart = 1262304000;
constexpr int kDay = 86400;
constexpr int kSlots = 20;

float valueOfRow(int row)
{
    return float(200 - row);
}

QPoint g_cursor;
QPoint cursorAt(const QWidget*)
{
    return g_cursor;
}

// A module with one window of two areas: area 0 rows 0 .. 199, area 1 rows
// 200 .. 399, both 200 px wide with 50 px scales on either side; slot j of
// kSlots daily slots is centred at x = 5 + 10 j and value v lies on row
// top + 200 - v.
// The module reaches the given send from the start, so that the window it
// makes finds a main window.
int g_core = 0;
CVGraphModule* connected(CVGraphModule* module, FX_MESSAGE_CALLBACK send)
{
    if (send)
        module->InitializeWrap(send, nullptr, &g_core, module);
    return module;
}

struct InputFixture
{
    explicit InputFixture(FX_MESSAGE_CALLBACK send = nullptr) : window(connected(&module, send), nullptr, nullptr, nullptr)
    {
        g_module = &module;
        const_cast<std::vector<CVGraphWidget*>&>(module.widgets()).push_back(&window);
        for (int i = 0; i < kSlots; ++i)
            window.GetTimeScale()->AddTime(kStart + i * kDay);
        window.CreateArea(1);
        window.m_nLeftScaleWidth = 50;
        window.m_nRightScaleWidth = 50;
        ChartCursor::SetSource(cursorAt);
    }
    ~InputFixture()
    {
        ChartCursor::SetSource(nullptr);
        const_cast<std::vector<CVGraphWidget*>&>(module.widgets()).clear();
        g_module = nullptr;
    }
    CVGraphArea* area(int index) { return window.GetArea(index); }
    CVPrimitive* add(CVIndicator* indicator, CVGraphLayer* layer, charttest::SyntheticArray& array, int viewType)
    {
        CVPrimitive* series = indicator->AddPrimitive(layer, 0, m_lines++, viewType);
        series->CreatePrimitive(array.array());
        series->viewType = viewType;
        series->penStyle = 1;
        series->weight = 1;
        series->pointSize = 1e-4f;
        series->ClearPos();
        for (int i = 0; i < array.array()->pointCount; ++i)
            series->AddPos(i);
        return series;
    }
    // Lays the areas and their layers out as the window's paint would.
    void frame()
    {
        for (int a = 0; a < window.GetAreaCount(); ++a) {
            CVGraphArea* each = area(a);
            each->rect = QRect(0, 200 * a, 200, 200);
            for (CVGraphLayer* layer : each->layers()) {
                layer->UpdatePrimitivesData();
                layer->UpdateTradeData();
                layer->selfTuning = false;
                layer->rcLayer = each->rect;
                layer->visibleSlots = kSlots;
                layer->firstSlot = 0;
                layer->slotWidth = 10;
                layer->localMin = 0;
                layer->localMax = 200;
                layer->pixelsPerUnit = 1;
                layer->point = 1e-4f;
            }
        }
    }
    CVGraphModule module;
    CVGraphWidget window;
    int m_lines = 0;
};

std::unique_ptr<charttest::SyntheticArray> candlesOnRows(const QString& name, int open, int high, int low, int close)
{
    auto array = charttest::candles(kSlots, kStart, kDay);
    array->setName(name, "Middle", 'D', 1);
    for (int i = 0; i < kSlots; ++i) {
        array->setFloat(i, 4, valueOfRow(open));
        array->setFloat(i, 8, valueOfRow(high));
        array->setFloat(i, 12, valueOfRow(low));
        array->setFloat(i, 16, valueOfRow(close));
    }
    return array;
}

std::unique_ptr<charttest::SyntheticArray> lineOnRow(const QString& name, int row)
{
    auto array = charttest::values(kSlots, kStart, kDay);
    array->setName(name, "Middle", 'D', 1);
    for (int i = 0; i < kSlots; ++i)
        array->setFloat(i, 4, valueOfRow(row));
    return array;
}

void press(CVGraphWidget& window, const QPoint& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(QEvent::MouseButtonPress, at, button, button, modifiers);
    for (int a = 0; a < window.GetAreaCount(); ++a)
        window.GetArea(a)->mousePressEvent(&event);
}

void move(CVGraphWidget& window, const QPoint& at)
{
    QMouseEvent event(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    for (int a = 0; a < window.GetAreaCount(); ++a)
        window.GetArea(a)->mouseMoveEvent(&event);
}

void release(CVGraphWidget& window, const QPoint& at)
{
    g_cursor = at;
    for (int a = 0; a < window.GetAreaCount(); ++a)
        window.GetArea(a)->OnLMouseRelease();
}

// A stand-in status bar for the module: its handle and the labels it made.
int g_statusBar = 0;
std::vector<std::unique_ptr<QLabel>> g_labels;

// A stand-in main window for the property page: it says whether the page is
// shown and counts the pages it is asked to show again.
int g_mainWindow = 0;
int g_pageShown = 0;
int g_pageReshows = 0;
int g_pageShows = 0;

int pageSend(void* target, int message, intptr_t wparam, intptr_t lparam)
{
    if (message == CORE_GET_INTERFACE) {
        auto* query = reinterpret_cast<coreNameInterface*>(wparam);
        if (std::strcmp(query->type, iface::MainWindow) == 0) {
            static_cast<void**>(query->pointer)[0] = &g_mainWindow;
            query->word = 1;
        }
        return 0;
    }
    if (target == &g_mainWindow && message == PROPERTY_IS_SHOW && lparam)
        *reinterpret_cast<int32_t*>(lparam) = g_pageShown;
    if (target == &g_mainWindow && message == PROPERTY_RESHOW_PAGE)
        ++g_pageReshows;
    if (target == &g_mainWindow && message == PROPERTY_SHOW_PAGE)
        ++g_pageShows;
    return 0;
}

// The core's names of a series' array (3055) and its provider's menu text
// (3193), as the rows of the menu-name test script them.
QString g_ownName, g_menuName;
int namesSend(void*, int message, intptr_t, intptr_t lparam)
{
    const auto put = [](unsigned short* target, const QString& text) {
        std::memcpy(target, text.utf16(), size_t(text.size()) * 2);
    };
    if (message == CORE_GET_NAME_DPA && lparam)
        put(reinterpret_cast<coreNameDpa*>(lparam)->instrument.name, g_ownName);
    if (message == CORE_GET_MENU_NAME_DPA && lparam)
        put(reinterpret_cast<unsigned short*>(lparam), g_menuName);
    // Every source is built on another: an indicator, not an instrument.
    static int root = 0;
    if (message == CORE_GET_FULL_PATH_DPA && lparam) {
        auto* path = reinterpret_cast<coreDpaPath*>(lparam);
        if (path->list && path->count > 0) {
            path->list[0] = &root;
            path->count = 1;
        }
    }
    return 0;
}

// The data sources the window unsubscribed from, in order.
std::vector<void*> g_unsubscribed;
int unsubscribeSend(void*, int message, intptr_t wparam, intptr_t)
{
    if (message == CORE_UNSUBSCRIBE_DPA)
        g_unsubscribed.push_back(reinterpret_cast<void*>(wparam));
    return 0;
}

// The layer chooser as the user answers it: a layer's index, a new layer
// (-1), or a cancel; the layer it was opened on is kept.
int g_chosenLayer = 0;
bool g_chooserAccepts = true;
int g_chooserOpenedOn = -2;
bool scriptedChooser(CVGraphArea*, int selected, const QString&, int& chosen)
{
    g_chooserOpenedOn = selected;
    chosen = g_chosenLayer;
    return g_chooserAccepts;
}

// The chart component as the core reaches it: the reports of taken drops.
int g_component = 0;
struct DropReport
{
    void* target;
    void* window;
    void* description;
};
std::vector<DropReport> g_reports;

int dropSend(void* target, int message, intptr_t wparam, intptr_t lparam)
{
    if (message == FX_WINDOWCOMPONENT_DND_ACCEPT && lparam) {
        const auto* entry = reinterpret_cast<const dragPrimitiveEntry*>(lparam);
        g_reports.push_back({target, reinterpret_cast<void*>(wparam), entry->description});
    }
    return 0;
}

int statusBarSend(void* target, int message, intptr_t wparam, intptr_t)
{
    if (message == CORE_GET_INTERFACE) {
        auto* query = reinterpret_cast<coreNameInterface*>(wparam);
        if (std::strcmp(query->type, iface::StatusBar) == 0 && std::strcmp(query->name, iface::StatusBarObject) == 0) {
            static_cast<void**>(query->pointer)[0] = &g_statusBar;
            query->word = 1;
        }
        return 0;
    }
    if (target == &g_statusBar && message == MSB_ADD_TEXT) {
        auto* field = reinterpret_cast<msb_text*>(wparam);
        g_labels.push_back(std::make_unique<QLabel>());
        field->window = reinterpret_cast<intptr_t>(g_labels.back().get());
        field->id = int32_t(g_labels.size());
    }
    return 0;
}
} // namespace

class TestChartAreaInput : public QObject
{
    Q_OBJECT

private slots:
    // A press just below the second area's top edge drags the edge.
    void topEdgeDrag()
    {
        InputFixture fixture;
        fixture.frame();
        CVGraphArea* lower = fixture.area(1);
        fixture.area(0)->relativeHeight = 0.5f;
        lower->relativeHeight = 0.5f;
        press(fixture.window, QPoint(100, 203));
        QVERIFY(lower->topEdgeDrag);
        QVERIFY(!fixture.area(0)->topEdgeDrag);
        move(fixture.window, QPoint(100, 193));
        QCOMPARE(lower->relativeHeight, 0.5f * float(400 - 193) / float(400 - 200));
        QCOMPARE(fixture.area(0)->relativeHeight, 1.0f - lower->relativeHeight);
        release(fixture.window, QPoint(100, 193));
        QVERIFY(!lower->topEdgeDrag);
        // Further down no drag starts.
        press(fixture.window, QPoint(100, 206));
        QVERIFY(!lower->topEdgeDrag);
    }

    // Alt selects the line under the mouse alone; without Alt its whole
    // data source is selected; Shift is the same for series.
    void seriesSelection_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("whole");
        QTest::newRow("plain press") << int(Qt::NoModifier) << true;
        QTest::newRow("with Alt") << int(Qt::AltModifier) << false;
    }
    void seriesSelection()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, whole);
        InputFixture fixture;
        auto candles = candlesOnRows(QStringLiteral("EURUSD"), 50, 40, 60, 50);
        auto line = lineOnRow(QStringLiteral("MA"), 150);
        CVIndicator* indicator = fixture.window.AddIndicator(nullptr);
        CVPrimitive* first = fixture.add(indicator, fixture.area(0)->LayerAt(0), *line, 0);
        CVPrimitive* second = fixture.add(indicator, fixture.area(0)->LayerAt(0), *candles, 5);
        fixture.frame();
        press(fixture.window, QPoint(105, 50), Qt::KeyboardModifiers(modifiers));
        QVERIFY(second->selected);
        QCOMPARE(first->selected, whole);
        // A press on nothing selects nothing more.
        press(fixture.window, QPoint(105, 100), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(first->selected, whole);
    }

    // The same instrument, quote and period on two layers of an area: the
    // higher layer keeps the selection.
    void oneSelectionPerSource()
    {
        InputFixture fixture;
        CVGraphArea* area = fixture.area(0);
        area->AddGraphLayer(new CVGraphLayer(area));
        auto low = candlesOnRows(QStringLiteral("EURUSD"), 50, 40, 60, 50);
        auto high = candlesOnRows(QStringLiteral("EURUSD"), 50, 40, 60, 50);
        CVPrimitive* back = fixture.add(fixture.window.AddIndicator(nullptr), area->LayerAt(0), *low, 5);
        CVPrimitive* front = fixture.add(fixture.window.AddIndicator(nullptr), area->LayerAt(1), *high, 5);
        fixture.frame();
        back->selected = true;
        press(fixture.window, QPoint(105, 50));
        QVERIFY(front->selected);
        QVERIFY(!back->selected);
    }

    // A move over the left scale reaches the layers but leaves the cursor
    // and the cross cursor; over an empty area the cross cursor is cleared.
    void moves()
    {
        InputFixture fixture;
        auto candles = candlesOnRows(QStringLiteral("EURUSD"), 50, 40, 60, 50);
        CVPrimitive* series = fixture.add(fixture.window.AddIndicator(nullptr), fixture.area(0)->LayerAt(0), *candles, 5);
        fixture.frame();
        series->firstColor = QColor(1, 2, 3);
        series->secondColor = QColor(1, 2, 3);
        fixture.module.SetCrossCursorMode(true);
        QVERIFY(fixture.module.IsCrossCursorMode());
        CVGraphLayer* layer = fixture.area(0)->LayerAt(0);
        layer->scaleZone = 1;
        fixture.window.m_strCursorPrice = QStringLiteral("kept");
        const Qt::CursorShape shape = fixture.window.cursor().shape();
        move(fixture.window, QPoint(-20, 50));
        QCOMPARE(layer->scaleZone, 0); // the layer saw the move
        QCOMPARE(fixture.window.m_strCursorPrice, QStringLiteral("kept"));
        QCOMPARE(fixture.window.cursor().shape(), shape);

        move(fixture.window, QPoint(105, 50));
        QCOMPARE(fixture.window.m_strCursorPrice, QStringLiteral("150.0000"));
        QCOMPARE(fixture.window.m_fCursorPriceY, 50.0f);
        QCOMPARE(fixture.window.m_strCursorTime, QStringLiteral("1/11/2010 0:00:00"));
        QCOMPARE(fixture.window.m_clrCursorLabel, QColor(1, 2, 3));

        // The lower area holds no series.
        move(fixture.window, QPoint(105, 250));
        QCOMPARE(fixture.window.m_fCursorPriceY, 0.0f);
        QVERIFY(fixture.window.m_strCursorPrice.isEmpty());
        QVERIFY(fixture.window.m_strCursorTime.isEmpty());
        QCOMPARE(fixture.window.m_clrCursorLabel, QColor(Qt::black));
        // Near its top edge the split cursor announces the resize.
        move(fixture.window, QPoint(105, 202));
        QCOMPARE(fixture.window.cursor().shape(), Qt::SplitVCursor);
        fixture.module.SetCrossCursorMode(false);
    }

    // The module's status-bar fields follow a move over an area's plot with
    // the time and value there; a scale or an area without series leaves them.
    void statusBarOnMove()
    {
        InputFixture fixture;
        int core = 0;
        fixture.module.InitializeWrap(&statusBarSend, nullptr, &core, &fixture.module);
        fixture.module.ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0);
        CTextStatusBar* bar = fixture.module.statusBar();
        QVERIFY(bar && bar->timeLabel() && bar->valueLabel());
        auto candles = candlesOnRows(QStringLiteral("EURUSD"), 50, 40, 60, 50);
        fixture.add(fixture.window.AddIndicator(nullptr), fixture.area(0)->LayerAt(0), *candles, 5);
        fixture.frame();

        move(fixture.window, QPoint(105, 50));
        QCOMPARE(bar->valueLabel()->text(), QStringLiteral("150.0000"));
        QCOMPARE(bar->timeLabel()->text(), QStringLiteral("1/11/2010 0:00:00"));
        move(fixture.window, QPoint(25, 100));
        QCOMPARE(bar->valueLabel()->text(), QStringLiteral("100.0000"));
        QCOMPARE(bar->timeLabel()->text(), QStringLiteral("1/3/2010 0:00:00"));
        // Over the left scale and over the lower area, which shows no series.
        move(fixture.window, QPoint(-20, 150));
        move(fixture.window, QPoint(105, 300));
        QCOMPARE(bar->valueLabel()->text(), QStringLiteral("100.0000"));
        QCOMPARE(bar->timeLabel()->text(), QStringLiteral("1/3/2010 0:00:00"));
        fixture.module.InitializeWrap(nullptr, nullptr, nullptr, nullptr);
    }

    // Auto buttons: the right one belongs to the area's first layer, the
    // left one to the second (the first when alone).
    void autoButtons_data()
    {
        QTest::addColumn<int>("layers");
        QTest::addColumn<bool>("right");
        QTest::addColumn<int>("switched");
        QTest::newRow("right scale, two layers") << 2 << true << 0;
        QTest::newRow("left scale, two layers") << 2 << false << 1;
        QTest::newRow("left scale, one layer") << 1 << false << 0;
    }
    void autoButtons()
    {
        QFETCH(int, layers);
        QFETCH(bool, right);
        QFETCH(int, switched);
        InputFixture fixture;
        CVGraphArea* area = fixture.area(0);
        if (layers == 2)
            area->AddGraphLayer(new CVGraphLayer(area));
        fixture.frame();
        // The button drawn by the last layer.
        CVGraphLayer* drawer = area->LayerAt(layers - 1);
        drawer->rcAutoRight = QRect(205, 5, 10, 10);
        drawer->rcAutoLeft = QRect(-15, 5, 10, 10);
        press(fixture.window, right ? QPoint(210, 10) : QPoint(-10, 10));
        for (int i = 0; i < layers; ++i)
            QCOMPARE(area->LayerAt(i)->selfTuning, i == switched);
    }

    // A stretch on the value scale: press and release in a zone without a
    // move between them.
    void scaleStretch_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<bool>("moveBetween");
        QTest::addColumn<float>("max");
        QTest::addColumn<float>("min");
        QTest::addColumn<bool>("optionsOff");
        QTest::newRow("same row") << QPoint(230, 50) << QPoint(230, 50) << false << 200.0f << 0.0f << true;
        // 200 px above the bottom row 399 ... well, the layer is 200 high: 150 and 75 px above row 199.
        QTest::newRow("twice the range above the minimum")
            << QPoint(230, 49) << QPoint(230, 124) << false << 400.0f << 0.0f << true;
        QTest::newRow("lower half moves the minimum")
            << QPoint(230, 150) << QPoint(230, 75) << false << 200.0f << -200.0f << true;
        QTest::newRow("a move in between") << QPoint(230, 49) << QPoint(230, 124) << true << 200.0f << 0.0f << false;
        QTest::newRow("release on the pivot row") << QPoint(230, 49) << QPoint(230, 199) << false << 200.0f << 0.0f << false;
        QTest::newRow("release beyond the pivot row")
            << QPoint(230, 49) << QPoint(230, 250) << false << 200.0f << 0.0f << false;
        QTest::newRow("lower half, release on the top row")
            << QPoint(230, 150) << QPoint(230, 0) << false << 200.0f << 0.0f << false;
    }
    void scaleStretch()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(bool, moveBetween);
        QFETCH(float, max);
        QFETCH(float, min);
        QFETCH(bool, optionsOff);
        InputFixture fixture;
        fixture.frame();
        fixture.window.m_bTradeInSelftuning = true;
        fixture.window.m_bCandleInSelftuning = true;
        QToolButton* button = fixture.window.m_pSelfTuningButton;
        QVERIFY(button && button->isCheckable());
        button->setChecked(true);
        CVGraphLayer* layer = fixture.area(0)->LayerAt(0);
        press(fixture.window, from);
        if (moveBetween)
            move(fixture.window, QPoint(100, 100));
        release(fixture.window, to);
        QCOMPARE(layer->localMax, max);
        QCOMPARE(layer->localMin, min);
        QCOMPARE(fixture.window.m_bTradeInSelftuning, !optionsOff);
        QCOMPARE(fixture.window.m_bCandleInSelftuning, !optionsOff);
        // The tool-bar button shows the trade option as it now is.
        QCOMPARE(button->isChecked(), !optionsOff);
        QCOMPARE(layer->scaleZone, 0);
        if (!optionsOff)
            return;
        // A double click on a scale switches self-tuning on and restores the options.
        QMouseEvent click(QEvent::MouseButtonDblClick, QPoint(230, 50), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        fixture.area(0)->mouseDoubleClickEvent(&click);
        QVERIFY(layer->selfTuning);
        QVERIFY(fixture.window.m_bTradeInSelftuning);
        QVERIFY(fixture.window.m_bCandleInSelftuning);
        QVERIFY(button->isChecked());
        QVERIFY(!layer->autoAdjustSaved);
    }

    // Self-tuning switched back on after a stretch restores the options; a
    // page on screen is shown again with them, a closed one stays closed.
    void pageShownAgain_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("page shown, auto button") << 1 << false;
        QTest::newRow("page shown, double click") << 1 << true;
        QTest::newRow("page closed, auto button") << 0 << false;
    }
    void pageShownAgain()
    {
        QFETCH(int, shown);
        QFETCH(bool, doubleClick);
        InputFixture fixture(&pageSend);
        QVERIFY(fixture.window.mainWindow());
        fixture.frame();
        fixture.window.m_bTradeInSelftuning = true;
        fixture.window.m_bCandleInSelftuning = true;
        CVGraphLayer* layer = fixture.area(0)->LayerAt(0);
        press(fixture.window, QPoint(230, 50));
        release(fixture.window, QPoint(230, 50));
        QVERIFY(layer->autoAdjustSaved);
        g_pageShown = shown;
        g_pageReshows = 0;
        layer->rcAutoRight = QRect(205, 5, 10, 10);
        if (doubleClick) {
            QMouseEvent click(QEvent::MouseButtonDblClick, QPoint(230, 50), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            fixture.area(0)->mouseDoubleClickEvent(&click);
        } else {
            press(fixture.window, QPoint(210, 10));
        }
        QVERIFY(layer->selfTuning);
        QVERIFY(fixture.window.m_bTradeInSelftuning && fixture.window.m_bCandleInSelftuning);
        QCOMPARE(g_pageReshows, shown);
        // Once restored, a second switch asks nothing.
        layer->selfTuning = false;
        press(fixture.window, QPoint(210, 10));
        QCOMPARE(g_pageReshows, shown);
        fixture.module.InitializeWrap(nullptr, nullptr, nullptr, nullptr);
    }

    // The layer submenu offers moves to the front and back as the layer's place allows.
    void layerMenu()
    {
        InputFixture fixture;
        CVGraphArea* area = fixture.area(0);
        fixture.frame();
        area->LayerAt(0)->selfTuning = true;
        QMenu lone;
        area->LayerAt(0)->RightMouseMenu(&lone, QPoint());
        QVERIFY(lone.actions().isEmpty());

        area->AddGraphLayer(new CVGraphLayer(area));
        fixture.frame();
        auto entries = [](CVGraphLayer* layer) {
            QMenu menu;
            layer->RightMouseMenu(&menu, QPoint());
            QStringList texts;
            if (menu.actions().size() != 1 || !menu.actions().front()->menu())
                return texts;
            texts << menu.actions().front()->text();
            for (const QAction* action : menu.actions().front()->menu()->actions())
                if (!action->isSeparator())
                    texts << action->text();
            return texts;
        };
        const QString front = QStringLiteral("Bring to the forefront");
        const QString back = QStringLiteral("Send to back");
        const QStringList first = entries(area->LayerAt(0));
        QCOMPARE(first.value(0), QStringLiteral("Layer 1"));
        QVERIFY(first.contains(front));
        QVERIFY(!first.contains(back));
        QVERIFY(first.contains(QStringLiteral("Delete layer")));
        const QStringList second = entries(area->LayerAt(1));
        QCOMPARE(second.value(0), QStringLiteral("Layer 2"));
        QVERIFY(!second.contains(front));
        QVERIFY(second.contains(back));

        // The area's submenu gathers its layers' submenus; the window grabs it with its entries.
        QMenu menu;
        area->RightMouseMenu(&menu, QPoint());
        QCOMPARE(menu.actions().size(), 1);
        QCOMPARE(menu.actions().front()->text(), QStringLiteral("Chart area 1"));
        QMenu* submenu = menu.actions().front()->menu();
        QCOMPARE(submenu->actions().size(), 2);
        QMenu* layerOne = submenu->actions().front()->menu();
        layerOne->adjustSize();
        const QImage picture = layerOne->grab().toImage();
        picture.save(QDir::current().absoluteFilePath(QStringLiteral("chartlayermenu.png")));
        QVERIFY(picture.width() > 50 && picture.height() > 30);
    }

    // "Change layer" in a layer's submenu moves the series to the layer the
    // user picks; a layer left without series goes, a cancel changes nothing.
    void changeLayer_data()
    {
        QTest::addColumn<bool>("accepts");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("layersAfter");
        QTest::addColumn<int>("movedTo"); // layer index of the moved series afterwards
        QTest::newRow("to the other layer") << true << 1 << 1 << 0;
        QTest::newRow("to a new layer") << true << -1 << 2 << 1;
        QTest::newRow("cancelled") << false << 1 << 2 << 0;
        QTest::newRow("its own layer") << true << 0 << 2 << 0;
    }
    void changeLayer()
    {
        QFETCH(bool, accepts);
        QFETCH(int, chosen);
        QFETCH(int, layersAfter);
        QFETCH(int, movedTo);
        InputFixture fixture;
        CVGraphArea* area = fixture.area(0);
        area->AddGraphLayer(new CVGraphLayer(area));
        auto candles = candlesOnRows(QStringLiteral("EURUSD"), 50, 40, 60, 50);
        auto line = lineOnRow(QStringLiteral("MA"), 80);
        CVPrimitive* moved = fixture.add(fixture.window.AddIndicator(nullptr), area->LayerAt(0), *candles, 5);
        CVPrimitive* other = fixture.add(fixture.window.AddIndicator(nullptr), area->LayerAt(1), *line, 0);
        CVGraphLayer* otherLayer = area->LayerAt(1);
        fixture.frame();

        const auto saved = CVGraphArea::chooseLayer;
        CVGraphArea::chooseLayer = scriptedChooser;
        struct Restore
        {
            CVGraphArea::LayerChooser chooser;
            ~Restore() { CVGraphArea::chooseLayer = chooser; }
        } restore{saved};
        g_chooserAccepts = accepts;
        g_chosenLayer = chosen;
        g_chooserOpenedOn = -2;

        QMenu menu;
        area->LayerAt(0)->RightMouseMenu(&menu, QPoint());
        QAction* change = nullptr;
        for (QAction* action : menu.actions().front()->menu()->actions())
            if (action->text() == QStringLiteral("Change layer"))
                change = action;
        QVERIFY(change);
        change->trigger();

        QCOMPARE(g_chooserOpenedOn, 0);
        QCOMPARE(area->GetLayerCount(), layersAfter);
        QCOMPARE(moved->GetLayer(), area->LayerAt(movedTo));
        QCOMPARE(other->GetLayer(), otherLayer);
        // The layers' own lists follow at once.
        for (CVGraphLayer* layer : area->layers())
            for (const CVPrimitive* held : layer->primitives())
                QCOMPARE(held->GetLayer(), layer);
        QVERIFY(std::find(moved->GetLayer()->primitives().begin(), moved->GetLayer()->primitives().end(), moved) !=
                moved->GetLayer()->primitives().end());
    }

    // An indicator line's entry in the layer submenu: the core's name of its
    // array, its extended name when that differs, and its provider's menu text.
    void menuItemName_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("extended");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("entry");
        QTest::newRow("names agree, no menu text") << "MA 14" << "MA 14" << "" << "MA 14";
        QTest::newRow("all three") << "MA 14" << "Close" << "Moving average" << "MA 14/Close/Moving average";
        QTest::newRow("menu text only") << "RSI" << "RSI" << "Oscillators" << "RSI/Oscillators";
    }
    void menuItemName()
    {
        QFETCH(QString, own);
        QFETCH(QString, extended);
        QFETCH(QString, provider);
        QFETCH(QString, entry);
        g_ownName = own;
        g_menuName = provider;
        InputFixture fixture(&namesSend);
        CVGraphArea* area = fixture.area(0);
        int source = 0;
        auto line = lineOnRow(QStringLiteral("MA"), 80);
        CVPrimitive* series = fixture.add(fixture.window.AddIndicator(&source), area->LayerAt(0), *line, 0);
        std::memset(series->exName.name, 0, sizeof(series->exName.name));
        std::memcpy(series->exName.name, extended.utf16(), size_t(extended.size()) * 2);
        series->caption = QStringLiteral("caption");
        fixture.frame();
        QCOMPARE(series->GetMenuItemName(), entry);
        QMenu menu;
        area->LayerAt(0)->RightMouseMenu(&menu, QPoint());
        QCOMPARE(menu.actions().front()->menu()->actions().front()->text(), entry);
        fixture.module.InitializeWrap(nullptr, nullptr, nullptr, nullptr);
    }

    // The window's test slot for its page: shown unless the main window shows it already.
    void textTabProperty_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("shows");
        QTest::newRow("not shown") << 0 << 1;
        QTest::newRow("shown already") << 1 << 0;
    }
    void textTabProperty()
    {
        QFETCH(int, shown);
        QFETCH(int, shows);
        InputFixture fixture(&pageSend);
        g_pageShown = shown;
        g_pageShows = 0;
        g_pageReshows = 0;
        QVERIFY(QMetaObject::invokeMethod(&fixture.window, "OnTextTabProperty"));
        QCOMPARE(g_pageShows, shows);
        QCOMPARE(g_pageReshows, 0);
        QVERIFY(QMetaObject::invokeMethod(&fixture.window, "OnDateTimeFormat"));
        QVERIFY(QMetaObject::invokeMethod(&fixture.window, "OnTestCopyDesktop"));
        QCOMPARE(g_pageShows, shows);
        fixture.module.InitializeWrap(nullptr, nullptr, nullptr, nullptr);
    }

    // The time scale's page group: its two colours and the place of the
    // auto-scroll editor, whose indices the window keeps.
    void timeScalePageGroup()
    {
        InputFixture fixture;
        CVTimeScale* scale = fixture.window.GetTimeScale();
        scale->backgroundColour = 0x102030;
        scale->gridColour = 0x405060;
        const int groups = fixture.window.page().groupCount;
        scale->CreatePropertyPage();
        QCOMPARE(fixture.window.page().groupCount, groups + 1);
        QCOMPARE(scale->propertyGroup, groups);
        QCOMPARE(fixture.window.m_nAutoscrollGroup, groups);
        QCOMPARE(fixture.window.getCountPropertyInGroup(groups), 3);
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(fixture.window.getPropertyGroup(groups)->name)),
                 fixture.module.tr("G0078"));
        QCOMPARE(fixture.window.GetPropertyItem(groups, scale->backgroundItem).value<QColor>(), QColor(0x10, 0x20, 0x30));
        QCOMPARE(fixture.window.GetPropertyItem(groups, scale->gridItem).value<QColor>(), QColor(0x40, 0x50, 0x60));
        QCOMPARE(fixture.window.m_nAutoscrollItem, 2);
        QCOMPARE(int(fixture.window.getPropertyItem(groups, 2)->type), 8);
    }

    // The window's page shows the auto-scroll editor in the host of the time
    // scale's item; the scroll bar's auto-scroll button: the editor on the
    // shown page follows, a hidden page is left alone.
    void autoScrollButtonReachesTheEditor_data()
    {
        QTest::addColumn<int>("shown");
        QTest::newRow("page shown") << 1;
        QTest::newRow("page not shown") << 0;
    }
    void autoScrollButtonReachesTheEditor()
    {
        QFETCH(int, shown);
        InputFixture fixture(&pageSend);
        QVERIFY(fixture.window.mainWindow() && fixture.window.GetScrollBar());
        // The page with the time scale's group, shown by the main window in a host of its own.
        CVTimeScale* scale = fixture.window.GetTimeScale();
        scale->autoScrollPositions = 4;
        scale->CreatePropertyPage();
        PROPERTY* item = fixture.window.getPropertyItem(fixture.window.m_nAutoscrollGroup, fixture.window.m_nAutoscrollItem);
        QVERIFY(item && item->value);
        QWidget host;
        static_cast<PROPERTY_WIDGET_VALUE*>(item->value)->window = reinterpret_cast<intptr_t>(&host);
        g_pageShown = 0;
        fixture.window.ShowPropertyPage();
        CFxAutoscrollProperty* editor = fixture.window.m_pAutoscrollProperty;
        QVERIFY(editor);
        QCOMPARE(editor->parentWidget(), &host);
        QVERIFY(editor->IsChecked());
        QCOMPARE(editor->Value(), 4);
        QCOMPARE(host.layout()->contentsMargins().left(), 0);
        QCOMPARE(host.layout()->contentsMargins().right(), 4);
        g_pageShown = shown;
        QVERIFY(fixture.window.GetTimeScale()->autoScroll);
        fixture.window.GetScrollBar()->rightButton()->click();
        QVERIFY(!fixture.window.GetTimeScale()->autoScroll);
        QCOMPARE(editor->IsChecked(), !shown);
        fixture.window.GetScrollBar()->rightButton()->click();
        QVERIFY(editor->IsChecked());
        // The main window drops the host with the page: the window lets go of the editor.
        delete editor;
        QVERIFY(!fixture.window.m_pAutoscrollProperty);
        g_pageShown = 1;
        fixture.window.GetScrollBar()->rightButton()->click();
        fixture.module.InitializeWrap(nullptr, nullptr, nullptr, nullptr);
    }

    // The window's list of data sources: taking one out of the list only,
    // finding a source's line, and letting go of the source of the window's only series.
    void sourceList()
    {
        g_unsubscribed.clear();
        InputFixture fixture(&unsubscribeSend);
        CVGraphArea* area = fixture.area(0);
        int first = 0, second = 0;
        auto candles = candlesOnRows(QStringLiteral("EURUSD"), 50, 40, 60, 50);
        auto line = lineOnRow(QStringLiteral("MA"), 80);
        CVIndicator* instrument = fixture.window.AddIndicator(&first);
        CVPrimitive* price = fixture.add(instrument, area->LayerAt(0), *candles, 5);
        CVIndicator* average = fixture.window.AddIndicator(&second);
        fixture.add(average, area->LayerAt(0), *line, 0);
        CVPrimitive* upper = fixture.add(average, area->LayerAt(0), *line, 0);

        QCOMPARE(fixture.window.FindIndicatorPrimitive(&second, upper->lineIndex), upper);
        QCOMPARE(fixture.window.FindIndicatorPrimitive(&first, price->lineIndex), price);
        QCOMPARE(fixture.window.FindIndicatorPrimitive(&first, upper->lineIndex), static_cast<CVPrimitive*>(nullptr));
        QCOMPARE(fixture.window.FindIndicatorPrimitive(nullptr, 0), static_cast<CVPrimitive*>(nullptr));

        // Three series in all: nothing is let go.
        fixture.window.CheckUnsubscribeIndicatorPrimitive(price);
        QVERIFY(g_unsubscribed.empty());

        // Out of the list, the source and its series live on, and nothing is unsubscribed.
        fixture.window.RemoveIndicatorFromList(average);
        QCOMPARE(fixture.window.GetIndicatorCount(), 1);
        QCOMPARE(fixture.window.FindIndicator(&second), static_cast<CVIndicator*>(nullptr));
        QCOMPARE(average->primitives().size(), size_t(2));
        QVERIFY(g_unsubscribed.empty());
        fixture.window.RemoveIndicatorFromList(5);
        fixture.window.RemoveIndicatorFromList(-1);
        QCOMPARE(fixture.window.GetIndicatorCount(), 1);

        // Now the window's only series: its source is let go.
        fixture.window.CheckUnsubscribeIndicatorPrimitive(price);
        QCOMPARE(g_unsubscribed, std::vector<void*>{&first});
        fixture.window.RemoveIndicatorFromList(0);
        QCOMPARE(fixture.window.GetIndicatorCount(), 0);
        delete average;
        delete instrument;
        fixture.module.InitializeWrap(nullptr, nullptr, nullptr, nullptr);
    }

    // Delete: the layers left without a series go, keeping one.
    void deleteKey()
    {
        InputFixture fixture;
        CVGraphArea* area = fixture.area(0);
        area->AddGraphLayer(new CVGraphLayer(area));
        auto candles = candlesOnRows(QStringLiteral("EURUSD"), 50, 40, 60, 50);
        fixture.add(fixture.window.AddIndicator(nullptr), area->LayerAt(0), *candles, 5);
        fixture.frame();
        QCOMPARE(area->GetLayerCount(), 2);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        area->keyPressEvent(&del);
        QCOMPARE(area->GetLayerCount(), 1);
        // The empty lower area keeps its one layer.
        fixture.area(1)->keyPressEvent(&del);
        QCOMPARE(fixture.area(1)->GetLayerCount(), 1);
    }

    // Dropped series: only from a drag of this process, from one of the
    // module's windows, with every announced entry present and each array
    // one the source window shows.
    void drop_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("moved");
        QTest::newRow("valid drag within the window") << "valid" << true;
        QTest::newRow("drag from another process") << "foreign" << false;
        QTest::newRow("unknown source window") << "window" << false;
        QTest::newRow("count beyond the bytes") << "count" << false;
        QTest::newRow("short header") << "short" << false;
        QTest::newRow("array the window does not show") << "array" << false;
    }
    void drop()
    {
        QFETCH(QString, kind);
        QFETCH(bool, moved);
        InputFixture fixture;
        CVGraphArea* area = fixture.area(0);
        area->AddGraphLayer(new CVGraphLayer(area));
        auto candles = candlesOnRows(QStringLiteral("EURUSD"), 50, 40, 60, 50);
        auto line = lineOnRow(QStringLiteral("MA"), 150);
        fixture.add(fixture.window.AddIndicator(nullptr), area->LayerAt(0), *candles, 5);
        CVPrimitive* dragged = fixture.add(fixture.window.AddIndicator(nullptr), area->LayerAt(1), *line, 0);
        fixture.frame();
        CVGraphArea::LayerChooser chooser = CVGraphArea::chooseLayer;
        CVGraphArea::chooseLayer = [](CVGraphArea*, int, const QString&, int& chosen) {
            chosen = 0;
            return true;
        };
        auto& check = CVGraphArea::inProcessCheck();
        const auto saved = check;
        const bool inProcess = kind != "foreign";
        check = [inProcess](const QDropEvent*) { return inProcess; };

        auto other = lineOnRow(QStringLiteral("MA"), 150);
        dragPrimitiveHeader head{&fixture.module, kind == "window" ? static_cast<void*>(&other) : &fixture.window,
                                 kind == "count" ? 2 : 1};
        dragPrimitiveEntry entry;
        std::memset(&entry, 0, sizeof(entry));
        std::memcpy(entry.kind, DragFormatPrimitive, sizeof(DragFormatPrimitive));
        entry.description = kind == "array" ? static_cast<void*>(other->array()) : dragged->array();
        QByteArray bytes(reinterpret_cast<const char*>(&head), sizeof(head));
        bytes.append(reinterpret_cast<const char*>(&entry), sizeof(entry));
        if (kind == "short")
            bytes.truncate(8);
        QMimeData mime;
        mime.setData(QLatin1String(DragFormatPrimitive), bytes);
        QDropEvent event(QPointF(100, 100), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        area->DropEvent(&event, QPoint(100, 100));
        check = saved;
        CVGraphArea::chooseLayer = chooser;
        QCOMPARE(dragged->GetLayer() == area->LayerAt(0), moved);
        // The layer the series left is gone when it moved.
        QCOMPARE(area->GetLayerCount(), moved ? 1 : 2);
    }

    // Series dragged from another of the module's windows: a source the
    // window does not hold becomes a new indicator on a new layer, a line of
    // a source it holds is shown again; each taken entry is reported to the
    // chart component for the source window. A static window adds no source;
    // a record that names another component is not taken.
    void dropFromOtherWindow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("taken");
        QTest::newRow("new source") << "new" << true;
        QTest::newRow("source held, line hidden") << "held" << true;
        QTest::newRow("static window") << "static" << false;
        QTest::newRow("another component") << "component" << false;
        QTest::newRow("window not of the module") << "stranger" << false;
    }
    void dropFromOtherWindow()
    {
        QFETCH(QString, kind);
        QFETCH(bool, taken);
        InputFixture fixture(&dropSend);
        fixture.module.SetOwnInterface(&g_component);
        g_reports.clear();
        CVGraphWidget other(&fixture.module, nullptr, nullptr, nullptr);
        auto& listed = const_cast<std::vector<CVGraphWidget*>&>(fixture.module.widgets());
        if (kind != "stranger")
            listed.push_back(&other);
        int handle = 0;
        auto line = lineOnRow(QStringLiteral("MA"), 150);
        CVPrimitive* dragged = fixture.add(other.AddIndicator(&handle), other.GetArea(0)->LayerAt(0), *line, 0);
        CVGraphArea* area = fixture.area(0);
        auto candles = candlesOnRows(QStringLiteral("EURUSD"), 50, 40, 60, 50);
        fixture.add(fixture.window.AddIndicator(nullptr), area->LayerAt(0), *candles, 5);
        CVPrimitive* hidden = nullptr;
        if (kind == "held") {
            CVIndicator* held = fixture.window.AddIndicator(&handle);
            hidden = held->AddPrimitive(area->LayerAt(0), 1, dragged->lineIndex, 0);
            hidden->CreatePrimitive(line->array());
            hidden->visible = false;
        }
        fixture.window.m_bStatic = kind == "static";
        fixture.frame();
        const int indicators = fixture.window.GetIndicatorCount();

        auto& check = CVGraphArea::inProcessCheck();
        const auto saved = check;
        check = [](const QDropEvent*) { return true; };
        dragPrimitiveHeader head{kind == "component" ? static_cast<void*>(&handle) : &g_component, &other, 1};
        dragPrimitiveEntry entry;
        std::memset(&entry, 0, sizeof(entry));
        std::memcpy(entry.kind, DragFormatPrimitive, sizeof(DragFormatPrimitive));
        entry.description = dragged->array();
        QByteArray bytes(reinterpret_cast<const char*>(&head), sizeof(head));
        bytes.append(reinterpret_cast<const char*>(&entry), sizeof(entry));
        QMimeData mime;
        mime.setData(QLatin1String(DragFormatPrimitive), bytes);
        QDropEvent event(QPointF(100, 100), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        area->DropEvent(&event, QPoint(100, 100));
        check = saved;
        listed.erase(std::remove(listed.begin(), listed.end(), &other), listed.end());
        fixture.module.SetOwnInterface(nullptr);
        fixture.module.InitializeWrap(nullptr, nullptr, nullptr, nullptr);

        QCOMPARE(int(g_reports.size()), taken ? 1 : 0);
        if (taken) {
            QCOMPARE(g_reports[0].target, static_cast<void*>(&g_component));
            QCOMPARE(g_reports[0].window, static_cast<void*>(&other));
            QCOMPARE(g_reports[0].description, static_cast<void*>(dragged->array()));
        }
        // The source window keeps its series until it hears back.
        QCOMPARE(dragged->GetLayer(), other.GetArea(0)->LayerAt(0));
        CVIndicator* mine = fixture.window.FindIndicator(&handle);
        if (kind == "held") {
            QCOMPARE(fixture.window.GetIndicatorCount(), indicators);
            QVERIFY(hidden->visible);
            QCOMPARE(mine->primitives().size(), size_t(1));
            return;
        }
        QCOMPARE(fixture.window.GetIndicatorCount(), indicators + (taken ? 1 : 0));
        if (!taken) {
            QVERIFY(!mine);
            QCOMPARE(area->GetLayerCount(), 1);
            return;
        }
        QVERIFY(mine);
        QCOMPARE(mine->primitives().size(), size_t(1));
        CVPrimitive* shown = mine->primitives().front();
        QCOMPARE(shown->array(), dragged->array());
        QVERIFY(!shown->selected);
        // On a layer of its own in the area the drop landed on.
        QCOMPARE(area->GetLayerCount(), 2);
        QCOMPARE(shown->GetLayer(), area->LayerAt(1));
    }

    // Delete removes the selected drawing tools (all of a selected series');
    // a tool that asks to be deleted goes through its area's event.
    void deleteTools()
    {
        InputFixture fixture;
        auto candles = candlesOnRows(QStringLiteral("EURUSD"), 50, 40, 60, 50);
        CVPrimitive* series = fixture.add(fixture.window.AddIndicator(nullptr), fixture.area(0)->LayerAt(0), *candles, 5);
        auto* kept = new CVLineStudy(series, nullptr, nullptr);
        auto* chosen = new CVLineStudy(series, nullptr, nullptr);
        auto* asking = new CVLineStudy(series, nullptr, nullptr);
        series->AddLineStudy(kept, -1);
        series->AddLineStudy(chosen, -1);
        series->AddLineStudy(asking, -1);
        fixture.frame();
        chosen->selected = true;
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        fixture.area(0)->keyPressEvent(&del);
        QCOMPARE(series->lineStudies(), (std::vector<CVLineStudy*>{kept, asking}));
        asking->OnDeleteLineStudy();
        QTRY_COMPARE(series->lineStudies(), std::vector<CVLineStudy*>{kept});
        // A selected series loses all its tools.
        series->selected = true;
        fixture.area(0)->keyPressEvent(&del);
        QVERIFY(series->lineStudies().empty());
    }

    // A drawing-tool move left a command on the area: the left release
    // executes it once with the area, drops it and discards every tool's
    // cached drawing data.
    void releaseRunsPendingMove()
    {
        struct Counting : Command
        {
            int* runs;
            void** area;
            explicit Counting(int* r, void** a) : runs(r), area(a) {}
            int Execute(int value, void* first, void*, void*, void*) override
            {
                ++*runs;
                *area = first;
                return value;
            }
            int UnExecute(int, void*, void*, void*, void*) override { return 0; }
        };
        InputFixture fixture;
        auto candles = candlesOnRows(QStringLiteral("EURUSD"), 50, 40, 60, 50);
        CVPrimitive* series = fixture.add(fixture.window.AddIndicator(nullptr), fixture.area(0)->LayerAt(0), *candles, 5);
        auto lower = candlesOnRows(QStringLiteral("GBPUSD"), 50, 40, 60, 50);
        CVPrimitive* other = fixture.add(fixture.window.AddIndicator(nullptr), fixture.area(1)->LayerAt(0), *lower, 5);
        auto* first = new CVLineStudy(series, nullptr, nullptr);
        series->AddLineStudy(first, -1);
        auto* second = new CVLineStudy(other, nullptr, nullptr);
        other->AddLineStudy(second, -1);
        fixture.frame();
        first->savedForm = new CVLineStudyData();
        second->savedForm = new CVLineStudyData();
        int runs = 0;
        void* with = nullptr;
        fixture.area(0)->SetPendingCommand(std::make_unique<Counting>(&runs, &with), 3);
        release(fixture.window, QPoint(100, 100));
        QCOMPARE(runs, 1);
        QCOMPARE(with, static_cast<void*>(fixture.area(0)));
        QVERIFY(!fixture.area(0)->HasPendingCommand());
        QVERIFY(!first->savedForm);
        QVERIFY(!second->savedForm);
        release(fixture.window, QPoint(100, 100));
        QCOMPARE(runs, 1);
    }
};

QTEST_MAIN(TestChartAreaInput)
#include "tst_chartareainput.moc"
