// A finished drag of a chart's series (5014): only the window's own series
// leaves it, whatever the record points to; unused layers go in every case.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/dragformats.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QDropEvent>
#include <QMimeData>
#include <QtTest>

#include <cstring>
#include <memory>

using chartwindowtest::ChartRig;

class TestChartDndAccept : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::XercesScope> xerces;
    std::unique_ptr<ChartRig> rig;

    int accept(CVGraphWidget* window, const char* kind, void* description)
    {
        dragPrimitiveEntry entry;
        std::memset(&entry, 0, sizeof(entry));
        std::strncpy(entry.kind, kind, sizeof(entry.kind) - 1);
        entry.description = description;
        return rig->core().SendMessage(rig->chart(), FX_WINDOWCOMPONENT_DND_ACCEPT, FX_WPARAM(window),
                                       FX_LPARAM(&entry));
    }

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

    // The record's pointer: the window's own header, another window's, a
    // few bytes that are no header, or null; and a type text that is not the series'.
    void onlyOwnSeriesLeaves_data()
    {
        QTest::addColumn<int>("pointer"); // 0 own, 1 another window's, 2 a short buffer, 3 null
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<bool>("removed");
        QTest::newRow("own series") << 0 << QByteArray(DragFormatPrimitive) << true;
        QTest::newRow("another window's series") << 1 << QByteArray(DragFormatPrimitive) << false;
        QTest::newRow("no header") << 2 << QByteArray(DragFormatPrimitive) << false;
        QTest::newRow("null") << 3 << QByteArray(DragFormatPrimitive) << false;
        QTest::newRow("symbol-indicator") << 0 << QByteArray(DragFormatSymbolIndicator) << false;
    }
    void onlyOwnSeriesLeaves()
    {
        QFETCH(int, pointer);
        QFETCH(QByteArray, kind);
        QFETCH(bool, removed);
        CVGraphWidget* window = rig->create();
        CVGraphWidget* other = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        QCOMPARE(rig->addInstrument(other, "EUR/USD"), 0);
        CVPrimitive* series = window->m_indicators.front()->primitives().front();
        auto* tool = new CVLineStudy(series, rig->tools(), "Horizontal Line", QPoint(10, 10));
        QVERIFY(!tool->createFailed);
        series->AddLineStudy(tool, -1);
        // A layer nobody uses goes in every case.
        QVERIFY(window->CreateLayer(0) >= 0);
        QCOMPARE(window->GetArea(0)->GetLayerCount(), 2);
        auto shortBuffer = std::make_unique<char[]>(4);
        void* description = pointer == 0   ? static_cast<void*>(series->array())
                             : pointer == 1 ? static_cast<void*>(other->m_indicators.front()->primitives().front()->array())
                             : pointer == 2 ? static_cast<void*>(shortBuffer.get())
                                            : nullptr;
        QCOMPARE(accept(window, kind.constData(), description), 0);
        QCOMPARE(window->GetIndicatorCount(), removed ? 0 : 1);
        QCOMPARE(other->GetIndicatorCount(), 1);
        QCOMPARE(window->GetArea(0)->GetLayerCount(), 1);
        rig->destroy(window);
        rig->destroy(other);
    }

    // A window the module does not hold is answered 1.
    // A drop on the window is taken with its proposed action and handed on
    // through the window's own queue, after the drag has ended.
    void dropOnTheWindowGoesThroughItsQueue()
    {
        CVGraphWidget* window = rig->create();
        QVERIFY(window);
        auto* data = new QMimeData;
        data->setText(QStringLiteral("EUR/USD"));
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        // Qt hands a drop only to the widget that took the drag's entry,
        // which the chart window never does: the drop goes to the window's handler.
        static_cast<QObject*>(window)->event(&drop);
        delete data;
        QVERIFY(drop.isAccepted());
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        QVERIFY(!window->calls().contains(QStringLiteral("DropEvent")));
        QCoreApplication::sendPostedEvents(window);
        QVERIFY(window->calls().contains(QStringLiteral("DropEvent")));
        rig->destroy(window);
    }

    void unknownWindowRefused()
    {
        int notAWindow = 0;
        dragPrimitiveEntry entry;
        std::memset(&entry, 0, sizeof(entry));
        QCOMPARE(rig->core().SendMessage(rig->chart(), FX_WINDOWCOMPONENT_DND_ACCEPT, FX_WPARAM(&notAWindow),
                                         FX_LPARAM(&entry)),
                 1);
    }
};

QTEST_MAIN(TestChartDndAccept)
#include "tst_chartdndaccept.moc"
