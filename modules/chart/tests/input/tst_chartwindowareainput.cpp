// The areas' share of the mouse as the chart window of the plug-in hands its
// own events on, through the real core: the top-edge drag, the selection of
// a series and the cross cursor's values.
#include "core/testing/xercesscope.h"
#include "modkit/records/dparecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QtTest>

#include <memory>

using chartwindowtest::ChartRig;

namespace {
void send(CVGraphWidget* window, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, window->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      modifiers);
    QApplication::sendEvent(window, &event);
}

CVPrimitive* firstSeries(CVGraphWidget* window)
{
    return window->m_indicators.empty() ? nullptr : window->m_indicators.front()->primitives().front();
}
} // namespace

class TestChartWindowAreaInput : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::XercesScope> xerces;
    std::unique_ptr<ChartRig> rig;

    // A laid-out window of 800 x 400 with a daily candle series of 100 points.
    CVGraphWidget* chart()
    {
        rig->candleCommand(CSC_SET_POINTS, 100);
        CVGraphWidget* window = rig->create();
        if (!window)
            return nullptr;
        window->resize(800, 400);
        if (rig->addInstrument(window, "EUR/USD") != 0)
            return nullptr;
        window->grab();
        return window;
    }

private slots:
    void initTestCase()
    {
        xerces = std::make_unique<fxtest::XercesScope>();
        rig = std::make_unique<ChartRig>();
        QVERIFY(rig->valid());
        rig->host()->show();
    }
    void cleanupTestCase()
    {
        rig.reset();
        xerces.reset();
    }
    void init() { rig->reset(); }

    // A press just below the second area's top edge drags it: 10 pixels up
    // grow its share by (bottom + 1 - y) / (bottom + 1 - top); the release ends it.
    void topEdgeDrag()
    {
        CVGraphWidget* window = chart();
        QVERIFY(window);
        window->CreateArea(-1);
        window->grab();
        QCOMPARE(window->GetAreaCount(), 2);
        CVGraphArea* lower = window->GetArea(1);
        const QRect rect = lower->rect;
        const float before = lower->relativeHeight;
        const QPoint start(rect.center().x(), rect.top() + 3);
        send(window, QEvent::MouseButtonPress, start, Qt::LeftButton);
        QVERIFY(lower->topEdgeDrag);
        QVERIFY(!window->GetArea(0)->topEdgeDrag);
        const QPoint up = start - QPoint(0, 10);
        send(window, QEvent::MouseMove, up, Qt::LeftButton);
        const float expected = float(rect.bottom() + 1 - up.y()) / float(rect.bottom() + 1 - rect.top()) * before;
        QVERIFY2(qAbs(lower->relativeHeight - expected) < 1e-3f,
                 qPrintable(QStringLiteral("%1 %2").arg(double(lower->relativeHeight)).arg(double(expected))));
        QVERIFY(lower->relativeHeight > before);
        send(window, QEvent::MouseButtonRelease, up, Qt::LeftButton);
        QVERIFY(!lower->topEdgeDrag);
        rig->destroy(window);
    }

    // A press on a candle selects its series; Alt selects that line alone.
    void pressSelectsSeries_data()
    {
        QTest::addColumn<bool>("alt");
        QTest::addColumn<bool>("onCandle");
        QTest::newRow("plain") << false << true;
        QTest::newRow("alt") << true << true;
        QTest::newRow("above the candle") << false << false;
    }
    void pressSelectsSeries()
    {
        QFETCH(bool, alt);
        QFETCH(bool, onCandle);
        CVGraphWidget* window = chart();
        QVERIFY(window);
        CVPrimitive* series = firstSeries(window);
        QVERIFY(series);
        CVGraphLayer* layer = series->GetLayer();
        // A row of the middle visible slot's candle.
        const int x = layer->SlotCentre(layer->visibleSlots / 2);
        QPoint at(-1, -1);
        for (int y = layer->rcLayer.top(); y <= layer->rcLayer.bottom() && at.y() < 0; ++y)
            if (layer->IsPrimitiveUnderMouse(series, QPoint(x, y)))
                at = QPoint(x, y);
        QVERIFY(at.y() >= 0);
        if (!onCandle) {
            at.ry() -= 20;
            QVERIFY(!layer->IsPrimitiveUnderMouse(series, at));
        }
        series->SetSelected(false);
        send(window, QEvent::MouseButtonPress, at, Qt::LeftButton, alt ? Qt::AltModifier : Qt::NoModifier);
        QCOMPARE(bool(series->selected), onCandle);
        QCOMPARE(window->m_nCurrentArea, 0);
        send(window, QEvent::MouseButtonRelease, at, Qt::LeftButton);
        rig->destroy(window);
    }

    // With the cross cursor on, a move over the plot gives the value, time
    // and row under the pointer; a move over a scale changes none of them.
    void crossCursorValues()
    {
        CVGraphWidget* window = chart();
        QVERIFY(window);
        CVGraphModule* module = rig->module();
        QVERIFY(module);
        module->SetCrossCursorMode(true);
        CVGraphLayer* layer = firstSeries(window)->GetLayer();
        const QPoint at = layer->rcLayer.center();
        send(window, QEvent::MouseMove, at, Qt::NoButton);
        QVERIFY(!window->m_strCursorPrice.isEmpty());
        QVERIFY(!window->m_strCursorTime.isEmpty());
        QVERIFY(qAbs(window->m_strCursorPrice.toFloat() - layer->CalcPrice(at.y())) < 1e-3f);
        QCOMPARE(window->m_fCursorPriceY, float(layer->CalcY(layer->CalcPrice(at.y()))));
        const QString price = window->m_strCursorPrice;
        send(window, QEvent::MouseMove, QPoint(layer->rcLayer.right() + 5, at.y() + 20), Qt::NoButton);
        QCOMPARE(window->m_strCursorPrice, price);
        module->SetCrossCursorMode(false);
        rig->destroy(window);
    }
};

QTEST_MAIN(TestChartWindowAreaInput)
#include "tst_chartwindowareainput.moc"
