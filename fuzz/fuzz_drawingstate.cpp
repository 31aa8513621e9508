// A drawing tool's saved forms read back by the drawing-tools module: the
// line a workspace node holds (loaded, drawn, recalculated and saved again),
// the copied line a paste takes at two positions, the line of an undo
// document, and the price alerts of a tool written under a node. The input
// is a document of the real core's node service, read through the module's
// own message entry, on a series of three 15-minute candles.
#include "fuzz/fuzzsupport.h"
#include "fuzz/statedoc.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/linestudyrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/drawingtools/baseclassls.h"
#include "modules/drawingtools/drawingtoolsmodule.h"
#include "modules/drawingtools/tests/module/chartside.h"

#include <QApplication>
#include <QFile>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

CDrawingToolsModule* g_module = nullptr;

const int32_t kT0 = 1200000000 - 1200000000 % 900; // a 15-minute boundary

FX_WPARAM P(const void* p)
{
    return reinterpret_cast<FX_WPARAM>(p);
}

// A message as the plug-in's exported entry takes it: whatever escapes is
// caught and logged there.
int receive(int message, FX_WPARAM wparam, FX_LPARAM lparam = 0)
{
    try {
        return g_module->ReceiveMessageWrap(nullptr, message, wparam, lparam);
    } catch (...) {
        g_module->ReportUnknownThrow("ReceiveMessage");
        return 1;
    }
}

charttest::Series& series()
{
    static charttest::Series candles('I', 15, 4, {kT0, kT0 + 900, kT0 + 1800});
    return candles;
}

// A horizontal line on the series, as a chart window asks for one.
void* createLine()
{
    lsCreateObject request;
    std::memset(&request, 0, sizeof(request));
    std::strncpy(request.name, "Horizontal Line", sizeof(request.name) - 1);
    request.dpa = &series().record;
    receive(LS_CREATE_OBJECT, P(&request));
    if (!request.tool)
        std::abort();
    return request.tool;
}

// The line's point and shape as a chart window draws it. A width or pen
// style taken from the input stays within what the property page offers.
void draw(void* tool)
{
    charttest::ShapeCall call(charttest::placed(0, 0.0f));
    receive(LS_GET_CP_SHAPE, P(tool), P(&call.record));
    if (!call.shape.owner)
        return;
    FUZZ_REQUIRE(call.shape.penWidth >= 1 && call.shape.penWidth <= 100);
    FUZZ_REQUIRE(call.shape.penStyle >= LS_PEN_SOLID && call.shape.penStyle <= LS_PEN_DASH_DOT_DOT);
}

// The record of a copy or a paste: the tool, then the node.
struct ToolNode
{
    void* tool;
    coreSzNode node;
};

// The alerts under the node: read, listed to the alerts service as it asks,
// written under a node of their own and read from there again.
void alertsOf(void* tool, CXMLWorkData& root)
{
    std::unique_ptr<CXMLWorkData> saved(root.getFirstNode("Alerts"));
    if (!saved)
        return;
    CBaseClassLS* line = g_module->findTool(tool);
    line->readAlerts(saved.get());

    std::unique_ptr<alertItem> request(new alertItem);
    std::memset(request.get(), 0, sizeof(alertItem));
    request->tool = tool;
    receive(ALERT_GET_COUNT, P(request.get()));
    FUZZ_REQUIRE(request->count >= 0 && request->count == line->alertHead().count);
    std::vector<alertItemData> items(size_t(request->count) + 1);
    request->items = items.data();
    receive(ALERT_GET_LIST, P(request.get()));

    std::unique_ptr<CXMLWorkData> written(root.createNode("Alerts", 1));
    if (!written)
        return;
    line->writeAlerts(written.get());
    std::vector<int32_t> ids;
    std::vector<float> borders;
    for (int32_t i = 0; i < line->alertHead().count; ++i) {
        ids.push_back(line->alertHead().items[i].alertId);
        // Every border read is one a save can hold as a whole number.
        const float border = line->alertHead().items[i].border;
        FUZZ_REQUIRE(std::isfinite(border) && std::fabs(double(border)) < 2147483648.0);
        borders.push_back(std::trunc(border));
    }
    // Opened again, as a later load would: the written node's children are
    // read from the document.
    written.reset(new CXMLWorkData(&fuzz::stateCore(), root.document(), written->node(), &SendMessageCallback));
    line->readAlerts(written.get());
    FUZZ_REQUIRE(size_t(line->alertHead().count) == ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        FUZZ_REQUIRE(line->alertHead().items[i].alertId == ids[i]);
        FUZZ_REQUIRE(line->alertHead().items[i].border == borders[i]);
    }
}

// Seeds written by the module itself: a saved line with two alerts, a
// copied line, and an undo document.
void writeSeeds()
{
    void* tool = createLine();
    charttest::ShapeCall click(charttest::placed(series().last(), 1.23456f, 2));
    receive(LS_GET_CP_SHAPE, P(tool), P(&click.record));
    const defaultAlertEntry entries[2] = {{QStringLiteral("Crossed upwards"), QStringLiteral("Up"), 1, 1, 0},
                                          {QStringLiteral("Crossed downwards"), QStringLiteral("Down"), 0, 1, 1}};
    const defaultAlertsList list{QStringLiteral("Alert"), QStringLiteral("C0020HLine"), QStringLiteral("EURUSD"), 2,
                                 entries};
    g_module->findTool(tool)->createDefaultAlert(&list);

    auto write = [](const char* name, const auto& fill) {
        const QString path = fuzz::scratchFile(name);
        QFile::remove(path);
        coreXmlFile file;
        std::memset(&file, 0, sizeof(file));
        std::memcpy(file.path, path.utf16(), size_t(path.size()) * sizeof(unsigned short));
        SendMessageCallback(&fuzz::stateCore(), CORE_OPEN_XML, P(&file), 1);
        if (!file.document)
            std::abort();
        fill(file.document);
        SendMessageCallback(&fuzz::stateCore(), CORE_CLOSE_XML, P(file.document), 0);
        fuzz::writeSeed(name, fuzz::readFile(path));
    };
    write("saved.xml", [tool](void* document) {
        CXMLWorkData root(&fuzz::stateCore(), document, "Workspace", &SendMessageCallback);
        coreSzNode node;
        root.fillNodeData(node);
        receive(CORE_SAVE_REQUEST, P(tool), P(&node));
        std::unique_ptr<CXMLWorkData> alerts(root.createNode("Alerts", 1));
        if (!alerts)
            std::abort();
        g_module->findTool(tool)->writeAlerts(alerts.get());
    });
    write("copied.xml", [tool](void* document) {
        CXMLWorkData root(&fuzz::stateCore(), document, "Workspace", &SendMessageCallback);
        ToolNode copy{tool, {}};
        root.fillNodeData(copy.node);
        receive(CORE_ST_COPY_OBJECT, P(&copy));
    });
    write("undo.xml", [tool](void* document) {
        coreUndoEntry entry{g_module->OwnInterface(), tool, document};
        receive(CORE_UNDO_COPY, P(&entry));
    });
    std::exit(0);
}

} // namespace

CModule* GetModule()
{
    return g_module;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    fuzz::scratchFolder();
    new QApplication(*argc, *argv);
    CCore& core = fuzz::stateCore();
    g_module = new CDrawingToolsModule();
    g_module->InitializeWrap(&SendMessageCallback, &PostMessageCallback, &core, g_module);
    receive(CORE_CREATE_INTERFACE, 0);
    if (!fuzz::seedFolder().isEmpty())
        writeSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        const fuzz::StateDocument document(data, size);
        const std::unique_ptr<CXMLWorkData> root = document.root("Workspace");
        if (!root)
            return 0;
        coreSzNode node;
        root->fillNodeData(node);

        // A workspace load, the chart's recalculations, a save.
        void* loaded = createLine();
        receive(CORE_LOAD_REQUEST, P(loaded), P(&node));
        draw(loaded);
        CDrawingToolsModule::CalcFunction(loaded, 1);
        CDrawingToolsModule::CalcFunction(loaded, 3);
        draw(loaded);
        alertsOf(loaded, *root);
        receive(CORE_SAVE_REQUEST, P(loaded), P(&node));
        receive(LS_DELETE_OBJECT, P(loaded));

        // A paste from the first candle at 1.3 to the second at 1.5.
        void* pasted = createLine();
        lsPointShape points[2] = {charttest::placed(kT0, 1.3f), charttest::placed(kT0 + 900, 1.5f, 1)};
        lsListControlPoints positions{2, points};
        ToolNode paste{pasted, node};
        receive(CORE_ST_PASTE_OBJECT, P(&paste), P(&positions));
        draw(pasted);
        receive(LS_DELETE_OBJECT, P(pasted));
    }
    {
        // The same text as an undo document.
        const fuzz::StateDocument document(data, size);
        if (!document.document())
            return 0;
        void* undone = createLine();
        coreUndoEntry entry{g_module->OwnInterface(), undone, document.document()};
        receive(CORE_UNDO_PASTE, P(&entry));
        draw(undone);
        receive(LS_DELETE_OBJECT, P(undone));
    }
    return 0;
}
