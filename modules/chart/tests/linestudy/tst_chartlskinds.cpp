// The kinds of drawing tools the terminal's own drawing tools never make
// (plain, vertical and poly lines, channels, pitchforks, half circles),
// through the real core with the fixture drawing tools: made by kind or
// handed out by the module, their shapes fetched when the module reports a
// change through the core, drawn and hit.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/linestudyrecords.h"
#include "modules/chart/model/commandfactory.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QtTest>

#include <cstring>
#include <memory>

using chartwindowtest::ChartRig;

class TestChartLsKinds : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::XercesScope> xerces;
    std::unique_ptr<ChartRig> rig;

    // A laid-out window with a 100-candle series.
    CVPrimitive* series(CVGraphWidget* window)
    {
        if (rig->addInstrument(window, "EUR/USD") != 0)
            return nullptr;
        const QSize old = window->size();
        window->resize(800, 500);
        QResizeEvent resized(window->size(), old);
        QCoreApplication::sendEvent(window, &resized);
        window->UpdatePrimitivePositions();
        QImage image(window->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        window->DrawAll(painter, true);
        return window->m_indicators.front()->primitives().front();
    }
    int toolCommand(int kind, int number, void* dpa = nullptr)
    {
        ChartSeriesCommand command{kind, number, 0, dpa};
        return rig->core().SendMessage(rig->tools(), CHARTFIX_LS_COMMAND, FX_WPARAM(&command), 0);
    }
    int toolCount(int message) { return toolCommand(CSC_COUNT, message); }

private slots:
    void initTestCase()
    {
        xerces = std::make_unique<fxtest::XercesScope>();
        rig = std::make_unique<ChartRig>(true);
        QVERIFY(rig->valid());
    }
    void cleanupTestCase()
    {
        rig.reset();
        xerces.reset();
    }

    // A tool the module hands out by its object: its kind and point count
    // are asked, and a pitchfork starts with its first point's index at -1.
    void handedOutByTheModule_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("firstIndex");
        QTest::newRow("pitchfork") << QByteArray("Andrews Pitchfork") << 3 << -1;
        QTest::newRow("line") << QByteArray("Line") << 2 << 0;
    }
    void handedOutByTheModule()
    {
        QFETCH(QByteArray, kind);
        QFETCH(int, points);
        QFETCH(int, firstIndex);
        CVGraphWidget* window = rig->create();
        CVPrimitive* candles = series(window);
        QVERIFY(candles);
        lsCreateObject request;
        std::memset(&request, 0, sizeof(request));
        std::strcpy(request.name, kind.constData());
        rig->core().SendMessage(rig->tools(), LS_CREATE_OBJECT, FX_WPARAM(&request), 0);
        void* object = request.tool; // the record is packed
        QVERIFY(object);
        auto* tool = new CVLineStudy(candles, rig->tools(), object);
        candles->AddLineStudy(tool, -1);
        QCOMPARE(QByteArray(tool->kindName), kind);
        QCOMPARE(tool->cpCount, points);
        QCOMPARE(tool->shapeCount, 1);
        QCOMPARE(tool->cpShapes.cp[0].index, firstIndex);
        QVERIFY(tool->isComplete);
        rig->destroy(window);
    }

    // Made by kind, given points, its shapes fetched from the module: each
    // kind's shape type is drawn, and a segment is hit at its middle.
    void madeByKind_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("type");
        QTest::newRow("line") << QByteArray("Line") << 2 << 0;
        QTest::newRow("vertical line") << QByteArray("Vertical Line") << 1 << 4;
        QTest::newRow("horizontal line") << QByteArray("Horizontal Line") << 1 << 3;
        QTest::newRow("polyline") << QByteArray("PolyLine") << 10 << 0;
        QTest::newRow("channel") << QByteArray("Chanel") << 4 << 0;
        QTest::newRow("pitchfork") << QByteArray("Andrews Pitchfork") << 3 << 0;
        QTest::newRow("half circle") << QByteArray("Half Circle") << 2 << 5;
    }
    void madeByKind()
    {
        QFETCH(QByteArray, kind);
        QFETCH(int, points);
        QFETCH(int, type);
        CVGraphWidget* window = rig->create();
        CVPrimitive* candles = series(window);
        QVERIFY(candles);
        CVGraphLayer* layer = candles->GetLayer();
        auto* tool = new CVLineStudy(candles, rig->tools(), kind);
        QVERIFY(!tool->createFailed);
        candles->AddLineStudy(tool, -1);
        QCOMPARE(tool->cpCount, points);
        QCOMPARE(QByteArray(tool->kindName), kind);
        // Points on shown candles, across the middle of the layer.
        const int last = candles->GetTimeVirtualIndex(candles->GetIndexVirtualTime(99));
        const float low = layer->CalcPrice(layer->rcLayer.center().y() + 40);
        const float high = layer->CalcPrice(layer->rcLayer.center().y() - 40);
        for (int i = 0; i < points; ++i) {
            const int slot = last - 30 + 3 * i;
            tool->cpShapes.cp[i] = lsPointShape{i == points - 1 ? 2 : 1, candles->GetIndexVirtualTime(slot), slot,
                                                i % 2 ? high : low, 0};
        }
        // A tool made by kind has no shapes until the module reports it
        // changed (3073), which the core passes to the window of its series.
        QCOMPARE(tool->shapeCount, 0);
        const int fetches = toolCount(LS_GET_CP_SHAPE);
        lsUpdateNotice notice{candles->array(), tool->lsObject, 1, points};
        QCOMPARE(rig->core().SendMessage(&rig->core(), CORE_UPDATE_LS, FX_WPARAM(candles->array()->dpa),
                                         FX_LPARAM(&notice)),
                 0);
        QVERIFY(window->calls().contains("UpdateLS"));
        QCOMPARE(tool->shapeCount, 1);
        QCOMPARE(toolCount(LS_GET_CP_SHAPE), fetches + 1);
        QCOMPARE(tool->cpShapes.shapes[0].type, type);
        QVERIFY(tool->Items(0));
        tool->selected = false;
        QImage canvas(window->size(), QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            QPainter painter(&canvas);
            tool->Draw(painter);
        }
        int drawn = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                drawn += canvas.pixel(x, y) == qRgb(0, 0, 255) ? 1 : 0;
        QVERIFY2(drawn > 10, qPrintable(QString::number(drawn)));
        if (type == 0) {
            const QPoint a(Screen::GetScreenX(tool, tool->cpShapes.cp[0]), Screen::GetScreenY(tool, tool->cpShapes.cp[0]));
            const QPoint b(Screen::GetScreenX(tool, tool->cpShapes.cp[1]), Screen::GetScreenY(tool, tool->cpShapes.cp[1]));
            QVERIFY(tool->PtInLS((a + b) / 2));
            QVERIFY(!tool->PtInLS(QPoint((a.x() + b.x()) / 2, layer->rcLayer.top() + 2)));
        }
        rig->destroy(window);
    }
    // A drag asks the module for the dragged tool's shapes once per move,
    // and for no other tool's.
    void oneFetchPerMove()
    {
        CVGraphWidget* window = rig->create();
        CVPrimitive* candles = series(window);
        QVERIFY(candles);
        CVGraphLayer* layer = candles->GetLayer();
        const QPoint at(layer->rcLayer.center());
        auto* dragged = new CVLineStudy(candles, rig->tools(), "Horizontal Line", at);
        auto* other = new CVLineStudy(candles, rig->tools(), "Horizontal Line", at + QPoint(0, 60));
        QVERIFY(!dragged->createFailed && !other->createFailed);
        candles->AddLineStudy(dragged, -1);
        candles->AddLineStudy(other, -1);
        other->SetSelected(false);
        const QPoint grip(layer->rcLayer.left() + 20, layer->CalcY(dragged->cpShapes.cp[0].value));
        QMouseEvent press(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        dragged->mousePressEvent(&press);
        other->mousePressEvent(&press);
        QVERIFY(dragged->moving);
        QVERIFY(!other->moving);
        const int before = toolCount(LS_GET_CP_SHAPE);
        for (int step = 1; step <= 5; ++step) {
            QMouseEvent move(QEvent::MouseMove, grip + QPoint(0, 4 * step), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            dragged->mouseMoveEvent(&move);
            other->mouseMoveEvent(&move);
            QCOMPARE(toolCount(LS_GET_CP_SHAPE), before + step);
            QVERIFY(window->m_bMovedLS);
        }
        QVERIFY(toolCommand(CSC_LAST_TOOL, LS_GET_CP_SHAPE, dragged->lsObject));
        dragged->mouseReleaseEvent();
        candles->GetArea()->TakePendingCommand();
        rig->destroy(window);
    }

    // A polyline placed by clicks: each press fixes the vertex the pointer
    // moved, and a double click ends it there as its last vertex.
    void polylinePlacedByClicks()
    {
        CVGraphWidget* window = rig->create();
        CVPrimitive* candles = series(window);
        QVERIFY(candles);
        CVGraphLayer* layer = candles->GetLayer();
        const QRect r = layer->rcLayer;
        const QPoint clicks[] = {QPoint(r.left() + r.width() / 2, r.center().y()),
                                 QPoint(r.left() + r.width() / 2 + 40, r.center().y() - 30),
                                 QPoint(r.left() + r.width() / 2 + 80, r.center().y() + 20),
                                 QPoint(r.left() + r.width() / 2 + 120, r.center().y() - 10)};
        auto* tool = new CVLineStudy(candles, rig->tools(), "PolyLine", clicks[0]);
        QVERIFY(!tool->createFailed);
        candles->AddLineStudy(tool, -1);
        QCOMPARE(tool->cpCount, 10);
        QVERIFY(!tool->isComplete);
        QCOMPARE(window->m_pCreatingLS, tool);
        auto send = [tool](QEvent::Type type, const QPoint& at) {
            QMouseEvent event(type, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            if (type == QEvent::MouseMove)
                tool->mouseMoveEvent(&event);
            else if (type == QEvent::MouseButtonPress)
                tool->mousePressEvent(&event);
            else
                tool->mouseDblClickEvent(&event);
        };
        for (int i = 1; i < 4; ++i) {
            send(QEvent::MouseMove, clicks[i]);
            send(QEvent::MouseButtonPress, clicks[i]);
        }
        // The double click after the last press ends the polyline at that vertex.
        send(QEvent::MouseButtonDblClick, clicks[3]);
        QVERIFY(tool->isComplete);
        QCOMPARE(tool->placedCount, 4);
        QVERIFY(!window->m_pCreatingLS);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(tool->cpShapes.cp[i].kind, i == 3 ? 2 : 1);
            QVERIFY(qAbs(layer->CalcY(tool->cpShapes.cp[i].value) - clicks[i].y()) <= 1);
        }
        // Complete: registered with the core under its series.
        QCOMPARE(rig->module()->core().GetCountLs(candles), 1);
        rig->destroy(window);
    }
};

QTEST_MAIN(TestChartLsKinds)
#include "tst_chartlskinds.moc"
