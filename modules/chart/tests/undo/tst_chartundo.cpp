// Undo steps of a chart window through the core's history: what a delete,
// a move of drawing tools or a zoom writes, and what the core's undo (3146)
// brings back.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/xmlrecords.h"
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
#include "modules/chart/window/linestudydata.h"
#include "modules/chart/window/timescrollbar.h"

#include <QtTest>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

using chartwindowtest::ChartRig;

namespace {
// A core that gives no step: 3138 comes back without step and node, as
// when the main window cannot name the owner. Everything else goes on to
// the real core; what the chart sends is counted.
std::map<int, int> g_sent;
int refusingSend(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    ++g_sent[message];
    if (message == CORE_CREATE_UNDO)
        return 0;
    return SendMessageCallback(target, message, wparam, lparam);
}
// The real core, with what the chart sends counted.
int countingSend(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    ++g_sent[message];
    return SendMessageCallback(target, message, wparam, lparam);
}
int sentCount(int message)
{
    const auto it = g_sent.find(message);
    return it == g_sent.end() ? 0 : it->second;
}
} // namespace

class TestChartUndo : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::XercesScope> xerces;
    std::unique_ptr<ChartRig> rig;

    int steps()
    {
        int32_t count = -1;
        rig->core().SendMessage(&rig->core(), CORE_GET_UNDO_STEP_COUNT, FX_WPARAM(&count), 0);
        return count;
    }
    void undo() { rig->core().SendMessage(&rig->core(), CORE_DO_UNDO, 0, 0); }
    int indicatorCount(int message)
    {
        ChartSeriesCommand command{CSC_COUNT, message, 0, nullptr};
        return rig->core().SendMessage(rig->indicators(), CHARTFIX_INDICATORS_COMMAND, FX_WPARAM(&command), 0);
    }
    QString newestStep()
    {
        coreUndoStepInfo info;
        std::memset(&info, 0, sizeof(info));
        rig->core().SendMessage(&rig->core(), CORE_GET_LAST_UNDO_STEP, FX_WPARAM(&info), 0);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(info.name));
    }
    int toolCommand(int kind, int number, void* dpa = nullptr)
    {
        ChartSeriesCommand command{kind, number, 0, dpa};
        return rig->core().SendMessage(rig->tools(), CHARTFIX_LS_COMMAND, FX_WPARAM(&command), 0);
    }
    int toolCount(int message) { return toolCommand(CSC_COUNT, message); }
    // What the drawing tools keep of a tool: the order of its making, or what an undo paste gave it.
    int identity(const CVLineStudy* tool) { return toolCommand(CSC_IDENTITY, 0, tool->lsObject); }
    // A tool of the fixture drawing tools on the series, its one point at a candle.
    CVLineStudy* addTool(CVPrimitive* series, int slot, float value)
    {
        auto* tool = new CVLineStudy(series, rig->tools(), QByteArray("Horizontal Line"));
        if (tool->createFailed) {
            delete tool;
            return nullptr;
        }
        series->AddLineStudy(tool, -1);
        tool->SetSelected(false);
        tool->cpShapes.cp[0] = lsPointShape{1, series->GetIndexVirtualTime(slot), slot, value, 0};
        return tool;
    }
    // An instrument with a three-line band on it; the band's source.
    CVIndicator* withBand(CVGraphWidget* window)
    {
        if (rig->addInstrument(window, "EUR/USD") != 0)
            return nullptr;
        CVPrimitive* base = window->m_indicators.front()->primitives().front();
        void* band = window->CreateIndicator(rig->indicators(), "Bands", base, 0, nullptr, nullptr, false);
        return band ? window->FindIndicator(band) : nullptr;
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
    void init() { rig->core().SendMessage(&rig->core(), CORE_CLEAR_UNDO, 0, 0); }

    void factoryMakesTheFiveKinds()
    {
        for (int kind = 0; kind < 5; ++kind)
            QVERIFY(CommandFactory::Instance().Create(kind));
        QVERIFY(!CommandFactory::Instance().Create(5));
        QVERIFY(!CommandFactory::Instance().Create(-1));
    }

    void nothingSelectedOpensNoStep()
    {
        CVGraphWidget* window = rig->create();
        QVERIFY(withBand(window));
        QCOMPARE(CommandFactory::Instance().Create(0)->Execute(0, window, nullptr, nullptr, nullptr), 0);
        QCOMPARE(steps(), 0);
        rig->destroy(window);
    }

    void deletedLineComesBack()
    {
        CVGraphWidget* window = rig->create();
        CVIndicator* band = withBand(window);
        QVERIFY(band);
        rig->reset();
        CVPrimitive* middle = band->FindByLineIndex(1);
        CVGraphLayer* layer = middle->GetLayer();
        middle->SetSelected(true);
        QCOMPARE(CommandFactory::Instance().Create(0)->Execute(0, window, nullptr, nullptr, nullptr), 1);
        QCOMPARE(steps(), 1);
        QCOMPARE(newestStep(), rig->module()->tr("G0134"));
        // The provider kept its data under the line's sub-item.
        QCOMPARE(indicatorCount(CORE_UNDO_COPY), 1);
        band->DeletePrimitive(middle);
        QVERIFY(!band->FindByLineIndex(1));

        undo();
        CVPrimitive* back = band->FindByLineIndex(1);
        QVERIFY(back);
        QCOMPARE(back->GetLayer(), layer);
        QVERIFY(back->array());
        QCOMPARE(int(band->primitives().size()), 3);
        QCOMPARE(window->GetIndicatorCount(), 2);
        // The source lived on: the provider is not asked to restore anything.
        QCOMPARE(indicatorCount(CORE_UNDO_PASTE), 0);
        // The replayed step is dropped.
        QCOMPARE(steps(), 0);
        QVERIFY(window->calls().contains("UndoPop"));
        rig->destroy(window);
    }

    void deletedAreaComesBackBeforeItsLine()
    {
        CVGraphWidget* window = rig->create();
        CVIndicator* band = withBand(window);
        QVERIFY(band);
        CVPrimitive* instrument = window->m_indicators.front()->primitives().front();
        // The middle line alone in a second area; the other lines stay with the instrument.
        const int second = window->CreateArea(-1);
        QCOMPARE(second, 1);
        CVPrimitive* middle = band->FindByLineIndex(1);
        middle->SetLayer(window->GetArea(1)->LayerAt(0));
        CVLineStudy* inArea = addTool(middle, 10, 1.3f);
        CVLineStudy* outside = addTool(instrument, 10, 1.4f);
        QVERIFY(inArea && outside);
        instrument->SetSelected(true);
        outside->selected = true;
        const int copies = toolCount(CORE_UNDO_COPY);
        QCOMPARE(CommandFactory::Instance().Create(2)->Execute(1, window, nullptr, nullptr, nullptr), 1);
        // Exactly the area's series and tools are selected.
        QVERIFY(middle->selected);
        QVERIFY(!instrument->selected);
        QVERIFY(!band->FindByLineIndex(0)->selected);
        QVERIFY(inArea->selected);
        QVERIFY(!outside->selected);
        QCOMPARE(toolCount(CORE_UNDO_COPY), copies + 1);
        QVERIFY(toolCommand(CSC_LAST_TOOL, CORE_UNDO_COPY, inArea->lsObject));
        QCOMPARE(newestStep(), rig->module()->tr("G0135"));
        inArea->Delete();
        window->DeleteGraphArea(1);
        QCOMPARE(window->GetAreaCount(), 1);
        QVERIFY(!band->FindByLineIndex(1));

        undo();
        QCOMPARE(window->GetAreaCount(), 2);
        CVPrimitive* back = band->FindByLineIndex(1);
        QVERIFY(back);
        QCOMPARE(back->GetArea(), window->GetArea(1));
        QCOMPARE(window->GetPrimitiveArea(band->FindByLineIndex(0)), 0);
        QCOMPARE(int(back->lineStudies().size()), 1);
        QCOMPARE(back->lineStudies()[0]->cpShapes.cp[0].value, 1.3f);
        QCOMPARE(int(instrument->lineStudies().size()), 1);
        QCOMPARE(steps(), 0);
        rig->destroy(window);
    }

    // The tools of a deleted line come back on it with what the drawing
    // tools saved of each; the line's own data source lived on.
    void deletedLineComesBackWithItsTools()
    {
        CVGraphWidget* window = rig->create();
        CVIndicator* band = withBand(window);
        QVERIFY(band);
        CVPrimitive* middle = band->FindByLineIndex(1);
        CVGraphLayer* layer = middle->GetLayer();
        const int place = middle->GetIndex();
        CVLineStudy* first = addTool(middle, 10, 1.25f);
        CVLineStudy* second = addTool(middle, 20, 1.35f);
        QVERIFY(first && second);
        const int firstIdentity = identity(first);
        const int secondIdentity = identity(second);
        QVERIFY(firstIdentity >= 0 && secondIdentity > firstIdentity);
        rig->reset();
        // Only the line is selected: its tools go with it.
        middle->SetSelected(true);
        QCOMPARE(CommandFactory::Instance().Create(0)->Execute(0, window, nullptr, nullptr, nullptr), 1);
        QCOMPARE(steps(), 1);
        QCOMPARE(newestStep(), rig->module()->tr("G0134"));
        QCOMPARE(toolCount(CORE_UNDO_COPY), 2);
        QCOMPARE(indicatorCount(CORE_UNDO_COPY), 1);
        first->Delete();
        second->Delete();
        band->DeletePrimitive(middle);
        QVERIFY(!band->FindByLineIndex(1));

        CVGraphModule* module = rig->module();
        module->InitializeWrap(&countingSend, &PostMessageCallback, module->CoreHandle(), module->IdentityHandle());
        g_sent.clear();
        undo();
        module->InitializeWrap(&SendMessageCallback, &PostMessageCallback, module->CoreHandle(), module->IdentityHandle());
        // The two tools have new handles and are rebound in the core's steps;
        // the line's source lived on and is not; the step is dropped once.
        QCOMPARE(sentCount(CORE_UNDO_ITEM), 2);
        QCOMPARE(sentCount(CORE_DROP_UNDO_STEP), 1);
        CVPrimitive* back = band->FindByLineIndex(1);
        QVERIFY(back);
        QCOMPARE(back->GetLayer(), layer);
        QCOMPARE(back->GetIndex(), place);
        QCOMPARE(int(back->lineStudies().size()), 2);
        // Each tool got its own sub-item's data back, in their order.
        QCOMPARE(toolCount(CORE_UNDO_PASTE), 2);
        const CVLineStudy* one = back->lineStudies()[0];
        const CVLineStudy* two = back->lineStudies()[1];
        QCOMPARE(identity(one), firstIdentity);
        QCOMPARE(identity(two), secondIdentity);
        QCOMPARE(one->cpShapes.cp[0].value, 1.25f);
        QCOMPARE(one->cpShapes.cp[0].time, back->GetIndexVirtualTime(10));
        QCOMPARE(two->cpShapes.cp[0].value, 1.35f);
        QCOMPARE(indicatorCount(CORE_UNDO_PASTE), 0);
        QCOMPARE(steps(), 0);
        rig->destroy(window);
    }

    // Several lines of their own sources, each with its tools, deleted in
    // one step and brought back twice: every tool returns to its own line.
    void manyLinesWithTheirToolsComeBack_data()
    {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("toolCount");
        QTest::newRow("5 lines, 12 tools") << 5 << 12;
        QTest::newRow("20 lines, 50 tools") << 20 << 50;
    }
    void manyLinesWithTheirToolsComeBack()
    {
        QFETCH(int, lineCount);
        QFETCH(int, toolCount);
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        CVPrimitive* base = window->m_indicators.front()->primitives().front();
        ChartSeriesCommand sources{CSC_SET_SOURCES, 1, 0, nullptr};
        rig->core().SendMessage(rig->indicators(), CHARTFIX_INDICATORS_COMMAND, FX_WPARAM(&sources), 0);
        std::vector<CVIndicator*> lines;
        for (int i = 0; i < lineCount; ++i) {
            void* made = window->CreateIndicator(rig->indicators(), "Average", base, 0, nullptr, nullptr, false);
            QVERIFY(made);
            lines.push_back(window->FindIndicator(made));
        }
        rig->reset();
        std::map<CVIndicator*, QList<float>> expected;
        for (int t = 0; t < toolCount; ++t) {
            CVPrimitive* line = lines[size_t(t % lineCount)]->primitives().front();
            QVERIFY(addTool(line, 5 + t, 1.0f + 0.01f * float(t)));
            expected[lines[size_t(t % lineCount)]] << 1.0f + 0.01f * float(t);
        }
        for (int round = 0; round < 2; ++round) {
            for (CVIndicator* source : lines)
                source->primitives().front()->SetSelected(true);
            QCOMPARE(CommandFactory::Instance().Create(0)->Execute(0, window, nullptr, nullptr, nullptr), 1);
            for (CVIndicator* source : lines) {
                CVPrimitive* line = source->primitives().front();
                while (!line->lineStudies().empty())
                    line->lineStudies().back()->Delete();
                line->SetSelected(false);
                source->DeletePrimitive(line);
            }
            undo();
            for (CVIndicator* source : lines) {
                QCOMPARE(int(source->primitives().size()), 1);
                QList<float> values;
                for (const CVLineStudy* tool : source->primitives().front()->lineStudies())
                    values << tool->cpShapes.cp[0].value;
                QCOMPARE(values, expected[source]);
            }
        }
        rig->destroy(window);
    }

    // A selected tool alone makes a step of its own; the line stays.
    void deletedToolAloneComesBack()
    {
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        CVPrimitive* series = window->m_indicators.front()->primitives().front();
        CVLineStudy* tool = addTool(series, 5, 1.5f);
        QVERIFY(tool);
        const int saved = identity(tool);
        rig->reset();
        tool->selected = true;
        QCOMPARE(CommandFactory::Instance().Create(0)->Execute(0, window, nullptr, nullptr, nullptr), 1);
        QCOMPARE(steps(), 1);
        QCOMPARE(toolCount(CORE_UNDO_COPY), 1);
        QCOMPARE(indicatorCount(CORE_UNDO_COPY) + rig->candleCount(CORE_UNDO_COPY), 0);
        tool->Delete();
        QVERIFY(series->lineStudies().empty());
        undo();
        QCOMPARE(int(series->lineStudies().size()), 1);
        QCOMPARE(series->lineStudies()[0]->cpShapes.cp[0].value, 1.5f);
        QCOMPARE(identity(series->lineStudies()[0]), saved);
        QCOMPARE(window->GetIndicatorCount(), 1);
        rig->destroy(window);
    }

    // A move step puts the tool's points back where they were when the move
    // began; points saved as never placed (-1) give their slot to the next.
    void movedToolComesBack_data()
    {
        QTest::addColumn<QVector<float>>("savedValues");
        QTest::addColumn<QVector<float>>("restored");
        QTest::newRow("one point") << QVector<float>{1.2f} << QVector<float>{1.2f};
        QTest::newRow("three points") << QVector<float>{1.2f, 1.3f, 1.4f} << QVector<float>{1.2f, 1.3f, 1.4f};
        QTest::newRow("first never placed") << QVector<float>{-1.0f, 1.3f, 1.4f} << QVector<float>{1.3f, 1.4f};
        QTest::newRow("middle never placed") << QVector<float>{1.2f, -1.05f, 1.4f} << QVector<float>{1.2f, 1.4f};
        QTest::newRow("just outside the mark") << QVector<float>{-1.2f, -0.8f} << QVector<float>{-1.2f, -0.8f};
    }
    void movedToolComesBack()
    {
        QFETCH(QVector<float>, savedValues);
        QFETCH(QVector<float>, restored);
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        CVPrimitive* series = window->m_indicators.front()->primitives().front();
        CVLineStudy* tool = addTool(series, 5, 0);
        QVERIFY(tool);
        const int count = savedValues.size();
        tool->UpdateCPCount(count);
        for (int i = 0; i < count; ++i)
            tool->cpShapes.cp[i] = lsPointShape{1, series->GetIndexVirtualTime(5 + i), 5 + i, savedValues[i], 0};
        tool->savedForm = new CVLineStudyData(tool);
        for (int i = 0; i < count; ++i)
            tool->cpShapes.cp[i] = lsPointShape{1, series->GetIndexVirtualTime(30 + i), 30 + i, 2.0f + float(i), 0};
        rig->reset();
        QCOMPARE(CommandFactory::Instance().Create(3)->Execute(0, series->GetArea(), nullptr, nullptr, nullptr), 1);
        QCOMPARE(steps(), 1);
        QCOMPARE(newestStep(), rig->module()->tr("G0137"));
        QCOMPARE(toolCount(CORE_UNDO_COPY), 1);

        undo();
        for (int i = 0; i < restored.size(); ++i) {
            QCOMPARE(tool->cpShapes.cp[i].value, restored[i]);
            // The slot a point's time names, not the one it was dragged to.
            const int slot = 5 + savedValues.indexOf(restored[i]);
            QCOMPARE(tool->cpShapes.cp[i].time, series->GetIndexVirtualTime(slot));
        }
        QVERIFY(toolCommand(CSC_LAST_TOOL, LS_UPDATE, tool->lsObject));
        QVERIFY(toolCommand(CSC_LAST_TOOL, LS_ROLLBACK_PROPERTY_CHANGES, tool->lsObject));
        QVERIFY(toolCommand(CSC_ORDER, LS_UPDATE) > 0);
        QVERIFY(toolCommand(CSC_ORDER, LS_UPDATE) < toolCommand(CSC_ORDER, LS_ROLLBACK_PROPERTY_CHANGES));
        QVERIFY(!tool->savedForm);
        QCOMPARE(steps(), 0);
        rig->destroy(window);
    }

    // Without a saved position there is nothing to undo: no step.
    void moveWithoutSavedPositionOpensNoStep()
    {
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        CVPrimitive* series = window->m_indicators.front()->primitives().front();
        QVERIFY(addTool(series, 5, 1.2f));
        QCOMPARE(CommandFactory::Instance().Create(3)->Execute(0, series->GetArea(), nullptr, nullptr, nullptr), 0);
        QCOMPARE(steps(), 0);
        rig->destroy(window);
    }

    // A tool made again by one undo has a new handle; the older move step
    // still reaches it, because the replay told the core the new handle.
    void olderStepFollowsAToolMadeAgain()
    {
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        CVPrimitive* series = window->m_indicators.front()->primitives().front();
        CVLineStudy* tool = addTool(series, 5, 1.2f);
        QVERIFY(tool);
        tool->savedForm = new CVLineStudyData(tool);
        tool->cpShapes.cp[0].value = 1.6f;
        QCOMPARE(CommandFactory::Instance().Create(3)->Execute(0, series->GetArea(), nullptr, nullptr, nullptr), 1);
        tool->selected = true;
        QCOMPARE(CommandFactory::Instance().Create(0)->Execute(0, window, nullptr, nullptr, nullptr), 1);
        QCOMPARE(steps(), 2);
        void* const old = tool->lsObject;
        tool->Delete();

        undo();
        QCOMPARE(int(series->lineStudies().size()), 1);
        CVLineStudy* again = series->lineStudies()[0];
        QVERIFY(again->lsObject != old);
        QCOMPARE(again->cpShapes.cp[0].value, 1.6f);
        QCOMPARE(steps(), 1);
        undo();
        QCOMPARE(again->cpShapes.cp[0].value, 1.2f);
        QCOMPARE(steps(), 0);
        rig->destroy(window);
    }

    // The core gives no step: nothing is written, no owner is asked to keep
    // data and no step is closed, for a delete, a move and a zoom.
    void noStepFromTheCoreWritesNothing()
    {
        CVGraphWidget* window = rig->create();
        CVIndicator* band = withBand(window);
        QVERIFY(band);
        window->resize(600, 300);
        CVPrimitive* middle = band->FindByLineIndex(1);
        CVLineStudy* tool = addTool(middle, 10, 1.25f);
        QVERIFY(tool);
        tool->savedForm = new CVLineStudyData(tool);
        middle->SetSelected(true);
        rig->reset();
        CVGraphModule* module = rig->module();
        module->InitializeWrap(&refusingSend, &PostMessageCallback, module->CoreHandle(), module->IdentityHandle());
        g_sent.clear();
        const int deleted = CommandFactory::Instance().Create(0)->Execute(0, window, nullptr, nullptr, nullptr);
        const int moved = CommandFactory::Instance().Create(3)->Execute(0, middle->GetArea(), nullptr, nullptr, nullptr);
        const int zoomed = CommandFactory::Instance().Create(4)->Execute(0, window, nullptr, nullptr, nullptr);
        const std::map<int, int> sent = g_sent;
        module->InitializeWrap(&SendMessageCallback, &PostMessageCallback, module->CoreHandle(), module->IdentityHandle());
        QCOMPARE(deleted, 0);
        QCOMPARE(moved, 0);
        QCOMPARE(zoomed, 0);
        QCOMPARE(sent.count(CORE_CREATE_UNDO) ? sent.at(CORE_CREATE_UNDO) : 0, 3);
        QCOMPARE(sent.count(CORE_WRITE_UNDO), size_t(0));
        QCOMPARE(sent.count(CORE_UNDO_COPY), size_t(0));
        QCOMPARE(toolCount(CORE_UNDO_COPY), 0);
        QCOMPARE(indicatorCount(CORE_UNDO_COPY), 0);
        QCOMPARE(steps(), 0);
        // The saved position stays for a step that can be written later.
        QVERIFY(tool->savedForm);
        rig->destroy(window);
    }

    void zoomStepRoundTrips_data()
    {
        QTest::addColumn<bool>("in");
        QTest::newRow("zoom in") << true;
        QTest::newRow("zoom out") << false;
    }
    void zoomStepRoundTrips()
    {
        QFETCH(bool, in);
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        window->resize(600, 300);
        const int before = window->GetScrollBar()->m_nScreenDataPoints;
        if (in)
            window->ZoomIn(true);
        else
            window->ZoomOut(true);
        const int zoomed = window->GetScrollBar()->m_nScreenDataPoints;
        QVERIFY(zoomed != before);
        QCOMPARE(steps(), 1);
        QCOMPARE(newestStep(), rig->module()->tr("G0138"));
        undo();
        // The replay zooms the other way from the page it finds; the page is
        // whole slots, so it comes back to within the rounding of one step.
        const int slotCount = window->GetTimeScale()->GetPosCount();
        const int expected = std::min(in ? int(zoomed * 1.3) : int(zoomed / 1.3), slotCount);
        QCOMPARE(window->GetScrollBar()->m_nScreenDataPoints, expected);
        QVERIFY(qAbs(expected - before) <= 4);
        QCOMPARE(steps(), 0);
        rig->destroy(window);
    }
};

QTEST_MAIN(TestChartUndo)
#include "tst_chartundo.moc"
