// The chart plug-in's series fed through the real core: a candle series of
// the quote transport grows by a candle, an indicator's links and levels
// come from its owner, and a drawing tool is made, named, focused and
// registered through the drawing tools and the core.
#include "core/app/core.h"
#include "core/testing/fixturehost.h"
#include "modkit/module/interfacekey.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/linestudyrecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/testenvironment.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QtTest>

#include <cstring>
#include <memory>

namespace {
// The plug-in's module object: the chart classes this test runs on its
// windows reach their module through it.
CVGraphModule* g_module = nullptr;
} // namespace

// Returns null until create() has stored the module of a window, and again once cleanupTestCase()
// has run. A test must therefore make its window before it uses g_module or any chart class that
// needs the module.
CModule* GetModule()
{
    return g_module;
}

// The core and the four interface handles are made once and shared by the tests, while each test
// makes and destroys its own window. Messages go to the core itself through send(), or straight to
// a fixture through command().
class TestChartFeed : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CCore> core;
    std::unique_ptr<QWidget> host;
    // Handles that the core returns for its registered interfaces. They are looked up in
    // initTestCase(), after the modules have created their interfaces, and are not deleted here.
    void* chart = nullptr;
    void* candle = nullptr;
    void* indicators = nullptr;
    void* tools = nullptr;

    // The core is both the dispatcher and the receiver. Records are passed as plain addresses,
    // often of locals, and answers are written back into them, so they must live through the call.
    int send(int message, const void* wparam, const void* lparam = nullptr)
    {
        return core->SendMessage(core.get(), message, FX_WPARAM(wparam), FX_LPARAM(lparam));
    }
    // The control message chooses which fixture command set is meant, and kind chooses the action
    // inside it. What comes back depends on kind: CSC_APPEND gives the new number of points,
    // CSC_COUNT the number of times a message was received.
    int command(void* fixture, int control, int kind, int number, float value = 0, void* dpa = nullptr)
    {
        ChartSeriesCommand record{kind, number, value, dpa};
        return core->SendMessage(fixture, control, FX_WPARAM(&record), 0);
    }
    int candleCount(int message) { return command(candle, CHARTFIX_CANDLE_COMMAND, CSC_COUNT, message); }
    CVGraphWidget* create()
    {
        CREATEWINDOWCOMPONENT record;
        // Cleared first so that every field not set below is zero. The parent travels as an
        // integer, and the answer is 0 on success with the new window in component.
        std::memset(&record, 0, sizeof(record));
        record.parentWindow = reinterpret_cast<intptr_t>(host.get());
        if (core->SendMessage(chart, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0) != 0)
            return nullptr;
        // The pointer is cast back to QWidget first and only then down to the chart's class, so
        // that the second cast can adjust the address if the bases need it.
        auto* window = static_cast<CVGraphWidget*>(static_cast<QWidget*>(record.component));
        g_module = window->module();
        return window;
    }
    // The chart component that made the window is also asked to delete it, so a test does not
    // delete the pointer itself and must not use it afterwards.
    void destroy(CVGraphWidget* window) { core->SendMessage(chart, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(window), 0); }
    // An array of the provider: its handle and first line.
    void* demand(void* provider, const QString& name, char letter, int count, fxDataPointArray** line)
    {
        coreDemandsIndicator request;
        std::memset(&request, 0, sizeof(request));
        request.provider = provider;
        // Copies UTF-16 units without a terminator: "EUR/USD" is 7 units, so 14 bytes. The zero
        // after them comes from the memset, so a name must be shorter than the field.
        std::memcpy(request.instrument.name, name.utf16(), size_t(name.size()) * 2);
        std::strcpy(request.instrument.symbol, "Middle");
        request.instrument.period.letter = letter;
        request.instrument.period.count = count;
        send(CORE_CREATE_DPA, &request);
        *line = nullptr;
        // Line numbers start at 1 in this request. If no array was made, the request is skipped
        // and both the handle and *line stay null, which callers check.
        coreOutDpaLine out{1, line};
        if (request.dpa)
            send(CORE_GET_OUT_DPA_LINE, request.dpa, &out);
        return request.dpa;
    }
    // The window shows the array's lines on its first layer and hears its updates.
    CVIndicator* show(CVGraphWidget* window, void* dpa, int lines, int viewType)
    {
        // The indicator must exist before lines can be added to it. The core counts lines from 1
        // and the primitives from 0, so three lines are requested as 1, 2, 3 and become primitives
        // 0, 1, 2.
        CVIndicator* source = window->AddIndicator(dpa);
        window->SubscribeIndicator(dpa);
        for (int i = 0; i < lines; ++i) {
            fxDataPointArray* line = nullptr;
            coreOutDpaLine out{i + 1, &line};
            send(CORE_GET_OUT_DPA_LINE, dpa, &out);
            source->AddPrimitive(window->GetArea(0)->LayerAt(0), i, i, viewType)->CreatePrimitive(line);
        }
        return source;
    }

private slots:
    void initTestCase()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        host = std::make_unique<QWidget>();
        host->resize(400, 300);
        core = std::make_unique<CCore>();
        // The fixtures and the chart module are all loaded before the modules are initialized. The
        // broadcasts then create the interfaces and start the modules, and only after that can
        // FirstInterface() find the four handles.
        QVERIFY(startFixtures(*core, {"fxfix_chartmain", "fxfix_chartcandle", "fxfix_indicators", "fxfix_chartls"}));
        QCOMPARE(core->LoadModule(QString::fromUtf8(FX_CHART_MODULE), nullptr), 0);
        core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
        core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        core->BroadcastMessage(CORE_MAINWINDOW_ISLOADING, 0, 0);
        chart = core->FirstInterface(iface::WindowComponent, iface::OwnerTolmar, iface::ChartComponent);
        candle = core->FirstInterface(iface::Candle, iface::OwnerTolmar, iface::CandleObject);
        indicators = core->FirstInterface(iface::Indicators, iface::OwnerTolmar, iface::Indicators);
        tools = core->FirstInterface(iface::LineStudies, iface::OwnerTolmar, iface::LineStudiesObject);
        QVERIFY(chart && candle && indicators && tools);
    }
    // Qt Test calls this before each test function. The exact message counts checked below are
    // meant per test, so they depend on this reset.
    void init() { core->BroadcastMessage(FIXTURE_RESET, 0, 0); }
    void cleanupTestCase()
    {
        // The core may be null here, because Qt Test runs this slot even when initTestCase()
        // stopped early. Modules are told to stop while the core still exists, and g_module is
        // cleared before the core goes.
        if (core)
            core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        g_module = nullptr;
        core.reset();
        host.reset();
        env.reset();
    }

    // A new candle rebinds the series to the grown array, the title follows
    // the close, and the source's links and levels are asked again.
    void newCandle()
    {
        CVGraphWidget* window = create();
        QVERIFY(window);
        fxDataPointArray* line = nullptr;
        void* dpa = demand(candle, "EUR/USD", 'D', 1, &line);
        QVERIFY(dpa && line);
        QCOMPARE(line->pointCount, 100);
        CVIndicator* source = show(window, dpa, 1, PT_CANDLES);
        CVPrimitive* series = source->primitives().front();
        for (int i = 0; i < series->GetDataPointCount(); ++i)
            series->AddPos(i);
        QVERIFY2(source->GetTitle().contains("(2.2900)"), qPrintable(source->GetTitle()));
        // Kept only to compare addresses. The old array may be gone after the append, so this
        // pointer must not be read through.
        const void* before = line->points;
        // Setting up the window may already have asked for links, so the later check is for one
        // more request than this baseline, not for a fixed number.
        const int links = candleCount(CORE_GET_COUNT_LINKS);

        // The 100 candles have indexes 0 to 99, so the appended one makes 101 and sits at index
        // 100 with a close of 1.5.
        QCOMPARE(command(candle, CHARTFIX_CANDLE_COMMAND, CSC_APPEND, 1, 1.5f, dpa), 101);
        QVERIFY(line->points != before); // the provider's points moved
        QCOMPARE(series->GetDataPointCount(), 101);
        QCOMPARE(series->GetClose(100), double(1.5f));
        QCOMPARE(source->lastUpdateKind(), 0);
        QCOMPARE(series->Update(line), 0); // already rebound
        // The new candle's position is added before the title is read again, just as the first 100
        // positions were before the first title check.
        series->AddPos(100);
        QVERIFY2(source->GetTitle().contains("(1.5000)"), qPrintable(source->GetTitle()));
        QCOMPARE(candleCount(CORE_GET_COUNT_LINKS), links + 1);
        QCOMPARE(candleCount(CORE_GET_LIST_LINKS), 1);
        QCOMPARE(candleCount(CORE_GET_HORIZONT_LINES), 1);

        // An update of another kind refreshes without growing.
        command(candle, CHARTFIX_CANDLE_COMMAND, CSC_UPDATE, 2, 0, dpa);
        QCOMPARE(source->lastUpdateKind(), 2);
        QCOMPARE(series->GetDataPointCount(), 101);
        destroy(window);
    }

    // Links and levels come from the array's owner through the core.
    void bandLinksAndLevels()
    {
        // Scripts the fixture's answers before the array is requested. The scripted link count of
        // 2 is what band->links() must hold after the update.
        ChartSeriesCommand script{CSC_SCRIPT, CORE_GET_COUNT_LINKS, 2, nullptr};
        core->SendMessage(indicators, CHARTFIX_INDICATORS_COMMAND, FX_WPARAM(&script), 0);
        script = ChartSeriesCommand{CSC_SCRIPT, CORE_GET_HORIZONT_LINES, 2, nullptr};
        core->SendMessage(indicators, CHARTFIX_INDICATORS_COMMAND, FX_WPARAM(&script), 0);
        CVGraphWidget* window = create();
        fxDataPointArray* line = nullptr;
        void* dpa = demand(indicators, "Bands", 'D', 1, &line);
        QVERIFY(dpa && line);
        CVIndicator* band = show(window, dpa, 3, PT_LINE);
        QCOMPARE(band->primitives().size(), size_t(3));
        // Showing the lines does not fill the links; the update sent next does. Levels belong to
        // single lines: the first primitive gets none, the second gets 30 and 70.
        QVERIFY(band->links().empty());
        command(indicators, CHARTFIX_INDICATORS_COMMAND, CSC_UPDATE, 2, 0, dpa);
        QCOMPARE(band->links().size(), size_t(2));
        QCOMPARE(band->links()[1].secondLine, 3);
        QVERIFY(band->primitives()[0]->levels.empty());
        QCOMPARE(band->primitives()[1]->levels, (std::vector<float>{30, 70}));
        destroy(window);
    }

    // The drawing-tools wrapper against the drawing tools themselves; the
    // core keeps the tool with its series' source.
    void drawingToolThroughThePeers()
    {
        CVGraphWidget* window = create();
        fxDataPointArray* line = nullptr;
        void* dpa = demand(candle, "USD/JPY", 'D', 1, &line);
        CVPrimitive* series = show(window, dpa, 1, PT_CANDLES)->primitives().front();
        Interface::Ls& ls = g_module->ls();
        QCOMPARE(g_module->GetLSInterface(), tools);
        lsCreateObject* made = ls.CreateObject("Horizontal Line", series, tools);
        void* object = made->tool;
        QVERIFY(object);
        QCOMPARE(made->pointCount, 1);
        QCOMPARE(ls.GetCountControlPoint(tools, object), 1);
        QCOMPARE(ls.GetPrecision(tools, object), 5);
        // The address of a local stands for a tool that the drawing tools never made. It yields a
        // precision of 4, while the real tool on this series yields 5.
        int unknown = 0;
        QCOMPARE(ls.GetPrecision(tools, &unknown), 4);
        QString text;
        char name[255];
        // Two names come back: the text to show goes into the QString, and the name the tool was
        // created by goes into the char buffer. They differ only in the case of one letter.
        QCOMPARE(ls.GetName(tools, object, name, text), 0);
        QCOMPARE(text, QString("Horizontal line"));
        QCOMPARE(QByteArray(name), QByteArray("Horizontal Line"));

        // The series and the core keep separate records of a tool, so it is added to both. The
        // test gives the proxy up through DeleteLineStudy() and afterwards uses only the object
        // handle.
        auto* tool = new CVLineStudy(series, tools, object);
        series->AddLineStudy(tool, -1);
        QCOMPARE(g_module->core().AddLs(tool), 0);
        QCOMPARE(g_module->core().GetCountLs(series), 1);
        // Selecting tells the drawing tools; selecting again tells nothing.
        QCOMPARE(tool->SetSelected(true), 1);
        QCOMPARE(tool->SetSelected(true), 0);
        QCOMPARE(command(tools, CHARTFIX_LS_COMMAND, CSC_COUNT, LS_SET_FOCUS), 1);
        QCOMPARE(command(tools, CHARTFIX_LS_COMMAND, CSC_LAST_TOOL, LS_SET_FOCUS, 0, object), 1);

        // Moved to another source's series: the core keeps it there only.
        CVPrimitive* other = show(window, demand(candle, "GBP/USD", 'D', 1, &line), 1, PT_CANDLES)->primitives().front();
        tool->ReBind(other);
        QCOMPARE(g_module->core().GetCountLs(series), 0);
        QCOMPARE(g_module->core().GetCountLs(other), 1);
        QVERIFY(series->lineStudies().empty());
        QCOMPARE(other->lineStudies().size(), size_t(1));
        QCOMPARE(command(tools, CHARTFIX_LS_COMMAND, CSC_LAST_TOOL, LS_REBIND, 0, object), 1);
        // Deleting the proxy detaches the tool in the core, which drops it in the drawing tools.
        other->DeleteLineStudy(tool);
        QCOMPARE(g_module->core().GetCountLs(other), 0);
        QCOMPARE(ls.DeleteObject(tools, object), 0);
        // A lower bound, because the deletion can reach the drawing tools through the detach as
        // well as through the explicit DeleteObject() call.
        QVERIFY(command(tools, CHARTFIX_LS_COMMAND, CSC_COUNT, LS_DELETE_OBJECT) >= 1);
        destroy(window);
    }
};

// Creates the application object before the test object runs, which the widgets made in
// initTestCase() need. The moc include follows because a Q_OBJECT class is defined in this source
// file.
QTEST_MAIN(TestChartFeed)
#include "tst_chartfeed.moc"
