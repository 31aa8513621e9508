// The drag record of several series, as the drop handling of an area reads
// it: the header, one entry per series and one more entry that names none.
// Three series of the window dragged onto its second area all move there,
// each onto a layer of its own; a record whose count claims more entries
// than its bytes hold moves nothing.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/dragformats.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"

#include <QDropEvent>
#include <QMimeData>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

using chartwindowtest::ChartRig;

namespace {
// The record for the series: the header, an entry for each, then the entry that names none.
QByteArray dragRecord(void* module, void* window, const std::vector<CVPrimitive*>& series, int count)
{
    dragPrimitiveHeader head{module, window, count};
    QByteArray bytes(reinterpret_cast<const char*>(&head), sizeof(head));
    for (size_t k = 0; k <= series.size(); ++k) {
        dragPrimitiveEntry entry;
        std::memset(&entry, 0, sizeof(entry));
        std::memcpy(entry.kind, DragFormatPrimitive, sizeof(DragFormatPrimitive));
        entry.description = k < series.size() ? series[k]->array() : nullptr;
        bytes.append(reinterpret_cast<const char*>(&entry), sizeof(entry));
    }
    return bytes;
}
} // namespace

class TestChartDragRecord : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::XercesScope> xerces;
    std::unique_ptr<ChartRig> rig;

private slots:
    void initTestCase()
    {
        xerces = std::make_unique<fxtest::XercesScope>();
        rig = std::make_unique<ChartRig>();
        QVERIFY(rig->valid());
    }
    void cleanupTestCase()
    {
        rig.reset();
        xerces.reset();
    }

    void threeSeries_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("moved");
        QTest::newRow("three series, four entries") << 3 << true;
        QTest::newRow("count beyond the entries") << 5 << false;
    }
    void threeSeries()
    {
        QFETCH(int, count);
        QFETCH(bool, moved);
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        for (const char* name : {"USD/JPY", "GBP/USD"})
            QVERIFY(window->CreateInstrument(rig->candle(), window->GetArea(0)->LayerAt(0), name, "Middle",
                                             namePeriod{'D', 1, 0}, 0, nullptr, nullptr));
        std::vector<CVPrimitive*> series;
        for (CVIndicator* source : window->m_indicators)
            series.push_back(source->primitives().front());
        QCOMPARE(series.size(), size_t(3));
        const int target = window->CreateArea(-1);
        QCOMPARE(target, 1);

        const QByteArray bytes = dragRecord(window->OwnInterface(), window, series, count);
        QCOMPARE(size_t(bytes.size()), sizeof(dragPrimitiveHeader) + 4 * sizeof(dragPrimitiveEntry));
        QMimeData mime;
        mime.setData(QLatin1String(DragFormatPrimitive), bytes);
        auto& check = CVGraphArea::inProcessCheck();
        const auto saved = check;
        check = [](const QDropEvent*) { return true; };
        window->m_nCurrentArea = target;
        QDropEvent event(QPointF(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        window->GetArea(target)->DropEvent(&event, QPoint(10, 10));
        check = saved;

        for (const CVPrimitive* primitive : series)
            QCOMPARE(window->GetPrimitiveArea(primitive), moved ? target : 0);
        if (moved) {
            // One layer each, the area's empty first layer gone.
            QCOMPARE(window->GetArea(target)->GetLayerCount(), 3);
            QCOMPARE(window->GetIndicatorCount(), 3);
        }
        rig->destroy(window);
    }
};

QTEST_MAIN(TestChartDragRecord)
#include "tst_chartdragrecord.moc"
