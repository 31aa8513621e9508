// The sheet layout's workspace node: sheets with their split trees, frames
// and floating frames, read by the core's node service and loaded into a
// sheet widget as a workspace load does. The components it names are
// answered by small stand-ins that make a plain widget in the host given.
#include "fuzz/statedoc.h"
#include "modkit/module/module.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/legacy/layout/newsplitter.h"
#include "modules/mainwindow/legacy/layout/newtabwidget.h"

#include <QApplication>
#include <QSplitter>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
// The registered window components and the quote provider, by their names.
struct Registered
{
    const char* type;
    const char* name;
    char handle; // its address is the interface handle
};
Registered registry[] = {
    {"Windowcomponent", "Graphics Quarne", 0},
    {"Windowcomponent", "Table", 0},
    {"Windowcomponent", "VorlangIndicators", 0},
    {"DEALING", "Dealing", 0},
    {"CANDLE", "CANDLE_TOLMAR", 0},
};

Registered* byHandle(void* target)
{
    for (Registered& entry : registry)
        if (target == &entry.handle)
            return &entry;
    return nullptr;
}

int answerComponent(Registered* component, int message, FX_WPARAM wparam)
{
    // Only window components are ever to be asked to build anything.
    FUZZ_REQUIRE(std::strcmp(component->type, "Windowcomponent") == 0 || message == CORE_GET_NAME_INTERFACE);
    switch (message) {
    case FX_WINDOWCOMPONENT_CREATE: {
        auto* record = reinterpret_cast<CREATEWINDOWCOMPONENT*>(wparam);
        auto* host = reinterpret_cast<QWidget*>(record->parentWindow);
        record->component = host ? new QWidget(host) : nullptr;
        return 0;
    }
    case FX_WINDOWCOMPONENT_DELETE:
        delete reinterpret_cast<QWidget*>(wparam);
        return 0;
    default:
        return 0;
    }
}

int send(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    if (Registered* component = byHandle(target))
        return answerComponent(component, message, wparam);
    if (message == CORE_GET_INTERFACE || message == CORE_GET_COUNT_INTERFACE) {
        auto* query = reinterpret_cast<coreNameInterface*>(wparam);
        int32_t found = 0;
        for (Registered& entry : registry) {
            if ((query->type[0] && std::strcmp(query->type, entry.type) != 0)
                || (query->name[0] && std::strcmp(query->name, entry.name) != 0))
                continue;
            if (message == CORE_GET_INTERFACE && query->pointer && found < query->word)
                static_cast<void**>(query->pointer)[found] = &entry.handle;
            ++found;
        }
        if (message == CORE_GET_INTERFACE)
            query->word = found;
        else if (lparam)
            *reinterpret_cast<int32_t*>(lparam) = found;
        return 0;
    }
    if (message == CORE_GET_NAME_INTERFACE) {
        Registered* entry = byHandle(reinterpret_cast<void*>(wparam));
        if (!entry)
            return 1;
        auto* names = reinterpret_cast<coreNameInterface*>(lparam);
        std::strncpy(names->type, entry->type, sizeof(names->type) - 1);
        std::strncpy(names->owner, "TOLMAR", sizeof(names->owner) - 1);
        std::strncpy(names->name, entry->name, sizeof(names->name) - 1);
        return 0;
    }
    return fuzz::stateSend(target, message, wparam, lparam);
}

CModule& module()
{
    static CModule* made = [] {
        auto* m = new CModule("MainWindow", 1, 0, 0, "MainWindow", "MainWindow");
        m->InitializeWrap(&send, &send, &fuzz::stateCore(), nullptr);
        return m;
    }();
    return *made;
}

class Host : public CLegacyHost
{
public:
    void* chartComponentHandle() const override { return &registry[0].handle; }
    void* quoteProviderHandle() const override { return &registry[4].handle; }
};
} // namespace

CModule* GetModule()
{
    return &module();
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::scratchFolder();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    module();
    static Host host;
    legacy::SetHost(&host);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::StateDocument document(data, size);
    const std::unique_ptr<CXMLWorkData> root = document.root("Sheet");
    if (!root)
        return 0;
    // One sheet widget for the process, as the main window has one: a load
    // takes out every sheet and floating frame first, so each input starts
    // from the same empty widget.
    static CNewTabWidget* const made = [] {
        auto* widget = new CNewTabWidget(nullptr, nullptr);
        widget->resize(600, 425);
        return widget;
    }();
    CNewTabWidget& sheets = *made;
    sheets.Serialize(root.get(), "Sheets", 1);
    FUZZ_REQUIRE(!sheets.busy());
    FUZZ_REQUIRE(sheets.count() <= CNewTabWidget::MaxLoadedSheets);
    FUZZ_REQUIRE(sheets.floatingFrames().size() <= CNewTabWidget::MaxLoadedFloating);
    // However many frames and split nodes the input asks for, a sheet
    // builds at most its bounds, and all sheets (and floating frames)
    // together theirs. Every splitter a sheet holds counts, in its tree or
    // not, with a frame or without.
    int frames = sheets.floatingFrames().size();
    int nodes = 0;
    for (int i = 0; i < sheets.count(); ++i) {
        CNewSplitter* sheet = sheets.root(i);
        FUZZ_REQUIRE(sheet != nullptr);
        FUZZ_REQUIRE(sheet->getCount() <= CNewSplitter::MaxLoadFrames);
        frames += sheet->getCount();
        int splitters = 0;
        for (const QSplitter* split : sheet->findChildren<QSplitter*>())
            splitters += dynamic_cast<const CNewSplitter*>(split) ? 1 : 0;
        FUZZ_REQUIRE(splitters <= CNewSplitter::MaxLoadNodes);
        FUZZ_REQUIRE(sheet->savedSize().depth <= CNewSplitter::MaxLoadDepth);
        nodes += splitters;
    }
    FUZZ_REQUIRE(frames <= CNewTabWidget::MaxLoadedFrames);
    FUZZ_REQUIRE(nodes <= CNewTabWidget::MaxLoadedNodes);
    // A load always leaves sheets.
    FUZZ_REQUIRE(sheets.count() > 0);
    // What was loaded is written back as a save would.
    sheets.Serialize(root.get(), "Sheets", 0);
    return 0;
}
