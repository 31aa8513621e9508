// The quote table's saved state: a workspace node with the grid's columns
// (order, widths, shown, arrows, lighting), rows and looks, loaded into a
// grid the way a workspace load does.
#include "fuzz/statedoc.h"
#include "modkit/module/module.h"
#include "modules/quotetable/guilistview.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>

CModule* GetModule()
{
    return nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::scratchFolder();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    fuzz::stateCore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::StateDocument document(data, size);
    const std::unique_ptr<CXMLWorkData> root = document.root("QuoteTable");
    if (!root)
        return 0;
    // One grid for every input: building it costs more than a load, and a
    // load starts by clearing its rows and showing every column again.
    static CGUIListView* grid = new CGUIListView(nullptr, "grid", Qt::WindowFlags());
    grid->Serialize(root.get(), true);
    // What was loaded is written back as a save would.
    grid->Serialize(root.get(), false);
    return 0;
}
