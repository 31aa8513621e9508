// A chart window's saved state in a workspace: its time scale, looks, areas,
// layers and the series and drawings on them, loaded into a fresh window as
// a workspace load does (the input is a document of the real core's node
// service) and written back as a save would. Every module the state could
// name refuses to make anything, so the walk is read as far as it goes
// without a real provider. Each input builds a real window.
#include "core/bus/interfacemodule.h"
#include "fuzz/answeringdialogs.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/statedoc.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/model/template.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/window/graphwidget.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

CVGraphModule* g_module = nullptr;

int refuse(void*, int, FX_WPARAM, FX_LPARAM)
{
    return 1;
}
CInterfaceModule g_provider(nullptr, nullptr, &refuse);

// The core's own send, except that every interface search finds the
// refusing stand-in.
int refusingSend(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    if (message == CORE_GET_INTERFACE && target == &fuzz::stateCore()) {
        auto* key = reinterpret_cast<coreNameInterface*>(wparam);
        if (key && key->word == 1 && key->pointer)
            *static_cast<void**>(key->pointer) = &g_provider;
        return 0;
    }
    return SendMessageCallback(target, message, wparam, lparam);
}

struct Chart
{
    std::unique_ptr<CVGraphWidget> window;
    CVPrimitive* series = nullptr;
};

Chart makeChart(int areas)
{
    static const std::unique_ptr<charttest::SyntheticArray> candles = charttest::candles(50);
    static int sourceHandle = 0;
    Chart chart;
    chart.window.reset(new CVGraphWidget(g_module, nullptr, nullptr, nullptr));
    chart.window->resize(400, 300);
    if (chart.window->GetAreaCount() == 0)
        chart.window->CreateFirstArea();
    while (chart.window->GetAreaCount() < areas)
        if (chart.window->CreateArea(-1) < 0)
            std::abort();
    CVGraphLayer* layer = chart.window->GetArea(0)->LayerAt(0);
    CVIndicator* source = chart.window->AddIndicator(&sourceHandle);
    chart.series = source->AddPrimitive(layer, 0, 0, PT_CANDLES);
    chart.series->CreatePrimitive(candles->array());
    return chart;
}

// States written by the chart itself, through the file document a template
// is written with: one area, and two.
void writeSeeds()
{
    for (int areas = 1; areas <= 2; ++areas) {
        Chart chart = makeChart(areas);
        const QString path = fuzz::scratchFile("seed.xml");
        QFile::remove(path);
        {
            Template::XMLWorkData document(g_module, path, true);
            document.inicParameters("ChartWindow");
            chart.window->Serialize(document.node(), false);
            if (!document.Close())
                std::abort();
        }
        fuzz::writeSeed(areas == 1 ? "onearea.xml" : "twoareas.xml", fuzz::readFile(path));
    }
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
    fuzz::AnsweringDialogs::installed();
    CCore& core = fuzz::stateCore();
    g_module = new CVGraphModule();
    g_module->InitializeWrap(&refusingSend, &PostMessageCallback, &core, g_module);
    if (!fuzz::seedFolder().isEmpty())
        writeSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::StateDocument document(data, size);
    const std::unique_ptr<CXMLWorkData> root = document.root("ChartWindow");
    if (!root)
        return 0;
    std::unique_ptr<CVGraphWidget> window(new CVGraphWidget(g_module, nullptr, nullptr, nullptr));
    window->resize(400, 300);
    window->Serialize(root.get(), true);
    // What was loaded is written back as a save would.
    window->Serialize(root.get(), false);
    return 0;
}
