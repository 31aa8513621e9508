// A chart's data source against a scripted core: its title, the order of
// its series, bounded links and levels, stored tools and where the tools of
// a series that goes are moved.
#include "modkit/records/chartrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/linestudyrecords.h"
#include "modkit/testing/fakecore.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QtTest>

#include <cstring>
#include <memory>

namespace {
CVGraphModule* g_module = nullptr;
// Only the address matters: it stands for the indicator's source, and the value is not read here.
int g_sourceHandle = 0;
} // namespace

CModule* GetModule()
{
    return g_module;
}

// QtTest runs init() and cleanup() around each test function, and around each data row, so every
// case gets its own core, module and window. Answers are scripted on the fake core, the indicator
// is driven directly, and then its state or the calls the core recorded are checked.
class TestChartSource : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::CFakeCore> core;
    std::unique_ptr<CVGraphModule> module;
    std::unique_ptr<QWidget> host;
    CVGraphWidget* window = nullptr;

private slots:
    // g_module is set before the module is attached and the window built, so GetModule() already
    // returns the module if either asks for it.
    void init()
    {
        core = std::make_unique<fxtest::CFakeCore>();
        module = std::make_unique<CVGraphModule>();
        g_module = module.get();
        core->Attach(*module);
        host = std::make_unique<QWidget>();
        window = new CVGraphWidget(module.get(), nullptr, host.get(), nullptr);
    }
    // Takes things down in reverse: the widgets go while module and core still exist, then the
    // module while its core still exists, and the core last.
    void cleanup()
    {
        host.reset();
        module.reset();
        g_module = nullptr;
        core.reset();
    }

    void title_data()
    {
        QTest::addColumn<int>("precision");
        QTest::addColumn<char>("sourceLetter");
        QTest::addColumn<int>("sourceCount");
        QTest::addColumn<QString>("title");
        QTest::newRow("two decimals, own period") << 2 << 'D' << 1 << "EUR Day Bid (1.34) ";
        QTest::newRow("five decimals") << 5 << 'D' << 1 << "EUR Day Bid (1.34000) ";
        // A source period equal to the array's own, D 1, adds nothing to the title. A different
        // one is appended after a slash, and I 240 reads as 4 Hour.
        QTest::newRow("another period") << 4 << 'I' << 240 << "EUR Day Bid/4 Hour (1.3400) ";
    }
    void title()
    {
        QFETCH(int, precision);
        QFETCH(char, sourceLetter);
        QFETCH(int, sourceCount);
        QFETCH(QString, title);
        // Scripts the period the core reports for the source; the array's own period stays D 1 in
        // each row.
        core->Answer(CORE_GET_SOURCE_INSTRUMENT_DPA, [&](void*, FX_WPARAM, FX_LPARAM l) {
            auto* period = reinterpret_cast<namePeriod*>(l);
            period->letter = sourceLetter;
            period->count = sourceCount;
            return 0;
        });
        auto array = charttest::candles(5);
        array->setName("EUR/USD", "Bid", 'D', 1);
        array->array()->precision = precision;
        array->array()->show.kind = 2;
        CVIndicator indicator(window, &g_sourceHandle);
        CVPrimitive* candle = indicator.AddPrimitive(nullptr, 0, 0, PT_CANDLES);
        candle->CreatePrimitive(array->array());
        const QString first = "EUR";
        // Six bytes are the three 16-bit units of EUR, without the terminator. The title expected
        // starts with this name and not with the EUR/USD given to the array.
        std::memcpy(candle->exName.names.first, first.utf16(), 6);
        candle->exName.names.notPair = 1;
        candle->SyncInternalData();
        candle->AddPos(3);
        candle->AddPos(4);
        candle->AddPos(-1);
        // The price 1.34 is padded to the row's precision, and the trailing blank is part of the
        // comparison.
        QCOMPARE(indicator.GetTitle(), title);
    }

    void titleWithoutData()
    {
        auto array = charttest::values(3);
        CVIndicator indicator(window, &g_sourceHandle);
        CVPrimitive* line = indicator.AddPrimitive(nullptr, 0, 0, PT_LINE);
        line->CreatePrimitive(array->array());
        // With -1 as the only position, the title is the bare name, with no period and no value in
        // brackets.
        line->AddPos(-1);
        QCOMPARE(indicator.GetTitle(), QString("MA"));
    }

    // Half of the series are not in the list: the sort stays sound and keeps their order.
    void sortsHalfUnnamed()
    {
        CVIndicator indicator(window, &g_sourceHandle);
        std::vector<std::unique_ptr<charttest::SyntheticArray>> arrays;
        std::vector<fxDataPointArray*> listed;
        for (int i = 0; i < 1000; ++i) {
            // Each array sits behind its own pointer, so it stays in place when the vector grows
            // and the pointers handed out remain valid. Name and line index carry the same number,
            // which lets the checks below read the order from lineIndex.
            arrays.push_back(charttest::values(1));
            arrays.back()->setName(QString("L%1").arg(i), "", 'D', 1);
            indicator.AddPrimitive(nullptr, 0, i, PT_LINE)->CreatePrimitive(arrays.back()->array());
        }
        // Lists the even lines backwards, 998 down to 0, which makes 500 names in the reverse of
        // the order they were added.
        for (int i = 998; i >= 0; i -= 2)
            listed.push_back(arrays[size_t(i)]->array());
        listed.push_back(listed.front()); // a repeated name keeps its first place
        // The record points into the vector, so listed must not change from here on. It has 501
        // entries, the last repeating L998.
        coreListCreateData list{int(listed.size()), listed.data()};
        indicator.SortPrimitives(&list);
        const auto& sorted = indicator.primitives();
        QCOMPARE(sorted.size(), size_t(1000));
        for (int i = 0; i < 500; ++i)
            QCOMPARE(sorted[size_t(i)]->lineIndex, 998 - 2 * i);
        for (int i = 0; i < 500; ++i)
            QCOMPARE(sorted[size_t(500 + i)]->lineIndex, 2 * i + 1);
    }

    void linksAndLevelsAreBounded()
    {
        core->Answer(CORE_GET_COUNT_LINKS, [](void*, FX_WPARAM, FX_LPARAM l) {
            *reinterpret_cast<int32_t*>(l) = 3;
            return 0;
        });
        core->Answer(CORE_GET_LIST_LINKS, [](void*, FX_WPARAM, FX_LPARAM l) {
            auto* list = reinterpret_cast<coreListIndicatorLinks*>(l);
            // An owner that claims more than it was given room for.
            for (int i = 0; i < 3; ++i)
                list->links[i].firstLine = i;
            list->count = 200;
            return 0;
        });
        core->Answer(CORE_GET_HORIZONT_LINES, [](void*, FX_WPARAM, FX_LPARAM l) {
            auto* levels = reinterpret_cast<coreHorizontLine*>(l);
            levels->line = 1;
            // Claims 150 levels although only 100 values are filled in below; the series must end
            // up with 100.
            levels->count = 150;
            levels->colour = 0x0000FF;
            for (int i = 0; i < 100; ++i)
                levels->values[i] = float(i);
            return 0;
        });
        CVIndicator indicator(window, &g_sourceHandle);
        CVPrimitive* line = indicator.AddPrimitive(nullptr, 0, 0, PT_LINE);
        auto array = charttest::values(2);
        line->CreatePrimitive(array->array());
        indicator.RequestLinks();
        // The size follows the count of 3 asked for first, not the 200 the list claims.
        QCOMPARE(indicator.links().size(), size_t(3));
        indicator.RequestHLines();
        QCOMPARE(line->levels.size(), size_t(100));
        // The colour keeps red in its lowest byte, so 0x0000FF is pure red.
        QCOMPARE(line->levelColor, QColor(255, 0, 0));

        // Kind 3 only records the kind.
        core->Clear();
        coreCoreUpdateDpaData update;
        std::memset(&update, 0, sizeof(update));
        update.kind = 3;
        indicator.UpdateData(&update);
        QCOMPARE(indicator.lastUpdateKind(), 3);
        QCOMPARE(core->Count(CORE_GET_COUNT_LINKS), 0);
        // Kind 0 does go back to the core, once for the links and once for the levels.
        update.kind = 0;
        indicator.UpdateData(&update);
        QCOMPARE(core->Count(CORE_GET_COUNT_LINKS), 1);
        QCOMPARE(core->Count(CORE_GET_HORIZONT_LINES), 1);
    }

    void storedToolsOfLaterSeries()
    {
        int first = 0, second = 0, tools = 0, object = 0;
        CVIndicator indicator(window, &g_sourceHandle);
        auto a = charttest::values(1), b = charttest::values(1);
        CVPrimitive* without = indicator.AddPrimitive(nullptr, 0, 0, PT_LINE);
        without->CreatePrimitive(a->array());
        CVPrimitive* with = indicator.AddPrimitive(nullptr, 0, 1, PT_LINE);
        with->CreatePrimitive(b->array());
        core->Answer(CORE_GET_COUNT_LS, [&](void*, FX_WPARAM, FX_LPARAM l) {
            auto* record = reinterpret_cast<coreLsListForDpa*>(l);
            // Only the second series has a stored tool. The array's address tells the two apart,
            // so a tool given to the wrong series would show up in the first one.
            record->count = record->line == b->array() ? 1 : 0;
            return 0;
        });
        core->Answer(CORE_GET_LIST_LS, [&](void*, FX_WPARAM, FX_LPARAM l) {
            auto* record = reinterpret_cast<coreLsListForDpa*>(l);
            record->tools[0] = {&tools, &object};
            return 0;
        });
        indicator.RequestLS();
        indicator.RequestLS(); // a known pair is not added twice
        QVERIFY(without->lineStudies().empty());
        QCOMPARE(with->lineStudies().size(), size_t(1));
        QCOMPARE(with->lineStudies().front()->lsObject, static_cast<void*>(&object));
        with->lineStudies().front()->keepInCore = true;
        (void)first;
        (void)second;
    }

    void toolsOfAGoingSeries()
    {
        int root = 0, tools = 0, object = 0;
        auto going = charttest::values(1), deep = charttest::values(1), shallow = charttest::values(1);
        // The three arrays share root and anchor, which puts them on one chain. Depth then decides
        // between the two candidates.
        for (auto* array : {going.get(), deep.get(), shallow.get()}) {
            array->array()->coord.root = &root;
            array->array()->coord.anchor = 7;
        }
        deep->array()->coord.depth = 3;
        shallow->array()->coord.depth = 1;
        auto* source = new CVIndicator(window, &g_sourceHandle);
        window->m_indicators.push_back(source);
        CVPrimitive* series = source->AddPrimitive(nullptr, 0, 0, PT_LINE);
        series->CreatePrimitive(going->array());
        auto* tool = new CVLineStudy(series, &tools, &object);
        series->AddLineStudy(tool, -1);

        // No other series on the chain: the tool is deleted and the drawing tools are told.
        core->Clear();
        // The tool is gone after this call, so the old pointer must not be used again; a new tool
        // is made below.
        source->RebindPrimitiveLS(series);
        QVERIFY(series->lineStudies().empty());
        QCOMPARE(core->Count(CORE_DEL_LS), 1);

        tool = new CVLineStudy(series, &tools, &object);
        series->AddLineStudy(tool, -1);
        // The deeper series is added first, so choosing the first match instead of the smaller
        // depth would pick the wrong one.
        CVPrimitive* first = source->AddPrimitive(nullptr, 0, 1, PT_LINE);
        first->CreatePrimitive(deep->array());
        CVPrimitive* second = source->AddPrimitive(nullptr, 0, 2, PT_LINE);
        second->CreatePrimitive(shallow->array());
        QVERIFY(source->NeedRebindPrimitiveLS(series));
        // The tool leaves the old source in the core without being destroyed,
        // joins the new one, and the drawing tools learn its new array.
        core->Clear();
        const fxDataPointArray* told = nullptr;
        // Copies the array pointer out during the call, because the record itself need not outlive
        // it.
        core->Answer(LS_REBIND, [&told](void*, FX_WPARAM, FX_LPARAM l) {
            told = reinterpret_cast<const lsReBined*>(l)->dataArray;
            return 0;
        });
        // Deleting the series moves its tools first. The result, 2, matches the number of series
        // left.
        QCOMPARE(source->DeletePrimitive(series), 2);
        QCOMPARE(second->lineStudies().size(), size_t(1));
        // The same tool object has moved: depth 1 wins over depth 3, and its back pointer names
        // the new series.
        QCOMPARE(tool->primitive, second);
        QVERIFY(first->lineStudies().empty());
        QCOMPARE(core->Count(CORE_DEL_SAFE_LS), 1);
        QCOMPARE(core->Last(CORE_DEL_SAFE_LS)->lparam, reinterpret_cast<FX_LPARAM>(&object));
        QCOMPARE(core->Count(CORE_DEL_LS), 0);
        QCOMPARE(core->Count(CORE_ADD_LS), 1);
        QCOMPARE(core->Last(LS_REBIND)->target, static_cast<void*>(&tools));
        QCOMPARE(core->Last(LS_REBIND)->wparam, reinterpret_cast<FX_WPARAM>(&object));
        QCOMPARE(told, second->array());
        QCOMPARE(source->DeletePrimitive(-1), -1);
        // Two series remain, at 0 and 1, so 2 is just past the end and is refused like -1.
        QCOMPARE(source->DeletePrimitive(2), -1);
        tool->keepInCore = true;
    }
};

QTEST_MAIN(TestChartSource)
#include "tst_chartsource.moc"
