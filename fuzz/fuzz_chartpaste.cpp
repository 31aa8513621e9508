// Pasted text on a chart window: the core's node service makes a document of
// the bytes, and the window walks its "CopyObject" nodes and rebuilds what
// they name. The window shows one candle series; the providers it may ask
// refuse everything, and one interface of another kind stands for any module
// the text could name: it must never be asked to make or paste anything.
// The marks "@W", "@A", "@L", "@P" and "@H" in the input become the live
// addresses of the window, its area, its layer, its series and the series'
// data source, so that the walk's comparisons with live objects are reached.
#include "core/bus/interfacemodule.h"
#include "fuzz/answeringdialogs.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/statedoc.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/window/graphwidget.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

CVGraphModule* g_module = nullptr;

// The outside modules a pasted text may name: the allowed providers answer
// every request with a refusal; the stranger is of a kind paste never uses.
int refuse(void*, int, FX_WPARAM, FX_LPARAM)
{
    return 1;
}
int stranger(void*, int message, FX_WPARAM, FX_LPARAM)
{
    FUZZ_REQUIRE(message != CORE_CREATE_DPA && message != CORE_ST_PASTE_OBJECT);
    return 1;
}
CInterfaceModule g_candle(nullptr, nullptr, &refuse);
CInterfaceModule g_indicators(nullptr, nullptr, &refuse);
CInterfaceModule g_lineStudies(nullptr, nullptr, &refuse);
CInterfaceModule g_stranger(nullptr, nullptr, &stranger);

void* interfaceFor(const coreNameInterface& key)
{
    const QByteArray type(key.type, int(strnlen(key.type, sizeof(key.type))));
    if (type == iface::Candle)
        return &g_candle;
    if (type == iface::Indicators || type == iface::IndicatorLanguage || type == iface::ChartPatterns
        || type == iface::DealingHistory)
        return &g_indicators;
    if (type == iface::LineStudies)
        return &g_lineStudies;
    return type.isEmpty() ? nullptr : &g_stranger;
}

// The core's own send, except that interface searches find the stand-ins.
int pasteSend(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    if (message == CORE_GET_INTERFACE && target == &fuzz::stateCore()) {
        auto* key = reinterpret_cast<coreNameInterface*>(wparam);
        if (key && key->word == 1 && key->pointer)
            *static_cast<void**>(key->pointer) = interfaceFor(*key);
        return 0;
    }
    if (message == CORE_CREATE_DPA && target == &fuzz::stateCore()) {
        const auto* demand = reinterpret_cast<const coreDemandsIndicator*>(wparam);
        FUZZ_REQUIRE(!demand || demand->provider != &g_stranger);
    }
    if (message == CORE_ST_PASTE_OBJECT)
        FUZZ_REQUIRE(target != &g_stranger);
    return SendMessageCallback(target, message, wparam, lparam);
}

QByteArray address(const void* object)
{
    return QByteArray::number(qint64(reinterpret_cast<quintptr>(object)));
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
    g_module->InitializeWrap(&pasteSend, &PostMessageCallback, &core, g_module);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const std::unique_ptr<charttest::SyntheticArray> candles = charttest::candles(50);
    static int sourceHandle = 0;
    std::unique_ptr<CVGraphWidget> window(new CVGraphWidget(g_module, nullptr, nullptr, nullptr));
    window->resize(400, 300);
    if (window->GetAreaCount() == 0)
        window->CreateFirstArea();
    CVGraphArea* area = window->GetArea(0);
    FUZZ_REQUIRE(area && area->GetLayerCount() > 0);
    CVGraphLayer* layer = area->LayerAt(0);
    CVIndicator* source = window->AddIndicator(&sourceHandle);
    CVPrimitive* series = source->AddPrimitive(layer, 0, 0, PT_CANDLES);
    series->CreatePrimitive(candles->array());
    series->SetSelected(data[0] & 1);
    fuzz::AnsweringDialogs::installed().accept = data[0] & 2;

    QByteArray text(reinterpret_cast<const char*>(data), int(size));
    text.replace("@W", address(window.get()));
    text.replace("@A", address(area));
    text.replace("@L", address(layer));
    text.replace("@P", address(series));
    text.replace("@H", address(&sourceHandle));
    const int sources = window->GetIndicatorCount();
    // Paste into the first area, as the menu's paste does there.
    window->m_nCurrentArea = 0;
    window->m_nPasteArea = 0;
    window->PasteText(text);
    // Every provider refused: nothing new is shown, the series stays.
    FUZZ_REQUIRE(window->GetIndicatorCount() == sources);
    FUZZ_REQUIRE(window->OwnsPrimitive(series));
    return 0;
}
