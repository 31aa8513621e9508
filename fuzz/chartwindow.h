// The chart module and its windows for the targets that load saved chart
// state into a real window: the module on the real core's node service,
// where every interface the state could name is a stand-in that refuses to
// make anything (so a walk is read as far as it goes without a real
// provider), and a window made per input with one candle series on its first
// area.
#pragma once

#include "core/bus/interfacemodule.h"
#include "fuzz/answeringdialogs.h"
#include "fuzz/statedoc.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/window/graphwidget.h"

#include <QApplication>

#include <cstdlib>
#include <memory>

namespace fuzz {

// The process's chart module, null until startChartModule.
inline CVGraphModule*& chartModule()
{
    static CVGraphModule* module = nullptr;
    return module;
}

inline int refuseEverything(void*, int, FX_WPARAM, FX_LPARAM)
{
    return 1;
}

// The core's own send, except that every interface search finds the
// refusing stand-in.
inline int refusingSend(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    static CInterfaceModule provider(nullptr, nullptr, &refuseEverything);
    if (message == CORE_GET_INTERFACE && target == &stateCore()) {
        auto* key = reinterpret_cast<coreNameInterface*>(wparam);
        if (key && key->word == 1 && key->pointer)
            *static_cast<void**>(key->pointer) = &provider;
        return 0;
    }
    return SendMessageCallback(target, message, wparam, lparam);
}

// The application on the offscreen platform, questions answered at once,
// the core and the chart module on it; once per process, from
// LLVMFuzzerInitialize.
inline CVGraphModule* startChartModule(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    scratchFolder();
    new QApplication(*argc, *argv);
    AnsweringDialogs::installed();
    CCore& core = stateCore();
    CVGraphModule*& module = chartModule();
    module = new CVGraphModule();
    module->InitializeWrap(&refusingSend, &PostMessageCallback, &core, module);
    return module;
}

struct Chart
{
    std::unique_ptr<CVGraphWidget> window;
    CVPrimitive* series = nullptr;
};

// A window of the given number of areas, 50 made-up candles on the first.
inline Chart makeChart(int areas)
{
    static const std::unique_ptr<charttest::SyntheticArray> candles = charttest::candles(50);
    static int sourceHandle = 0;
    Chart chart;
    chart.window.reset(new CVGraphWidget(chartModule(), nullptr, nullptr, nullptr));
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

} // namespace fuzz
