// A chart template file the user opens, applied to a chart window on its
// series: the window's look, its areas and layers, and the tree of
// indicators and drawings the file names, read through the real core's
// document service. The window shows one candle series; every module the
// file could name refuses to make anything, so the walk is read as far as
// it goes without a real provider. Each input builds a real window.
#include "core/bus/interfacemodule.h"
#include "core/xml/xmldocument.h"
#include "fuzz/answeringdialogs.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/statedoc.h"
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
int templateSend(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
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

// Templates written by the chart itself: one area, and two.
void writeSeeds()
{
    for (int areas = 1; areas <= 2; ++areas) {
        Chart chart = makeChart(areas);
        const QString path = fuzz::scratchFile("seed.tpl");
        QFile::remove(path);
        if (!Template::Create(chart.window.get(), path, chart.series))
            std::abort();
        fuzz::writeSeed(areas == 1 ? "onearea.tpl" : "twoareas.tpl", fuzz::readFile(path));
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
    // The file reader takes a buffer of the whole size limit for every file,
    // which under the sanitizer costs far more than the parse; no input of a
    // fuzz run comes near this lower limit.
    CCoreXmlDocument::SetMaxInputBytes(64 * 1024);
    g_module = new CVGraphModule();
    g_module->InitializeWrap(&templateSend, &PostMessageCallback, &core, g_module);
    if (!fuzz::seedFolder().isEmpty())
        writeSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::scratchFile("input.tpl");
    fuzz::writeFile(path, QByteArray(reinterpret_cast<const char*>(data), int(size)));
    Chart chart = makeChart(1);
    try {
        Template::Apply(chart.window.get(), path, chart.series);
    } catch (const Template::XMLWorkData::Exception&) {
        // A file the core cannot open as a document is refused whole.
    }
    // The series the template was applied to stays; areas stay within the
    // template's bound.
    FUZZ_REQUIRE(chart.window->OwnsPrimitive(chart.series));
    FUZZ_REQUIRE(chart.window->GetAreaCount() <= 32);
    return 0;
}
