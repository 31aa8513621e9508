// The dealing window's saved state: its settings (shown account data, the
// remembered login, colours, sounds) and the division between the position
// form and the charts, loaded from a workspace node and saved back.
#include "fuzz/statedoc.h"
#include "modkit/module/module.h"
#include "modules/dealing/idsproperty.h"
#include "modules/dealing/window/fxqsplitter.h"

#include <QApplication>
#include <QWidget>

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
    const std::unique_ptr<CXMLWorkData> root = document.root("IDSQUARNE");
    if (!root)
        return 0;
    CIdsProperty settings;
    settings.ReadData(root.get());
    // One splitter for every input: a load sets its division afresh.
    static CFxQSplitter* splitter = [] {
        auto* made = new CFxQSplitter(Qt::Vertical);
        made->addWidget(new QWidget);
        made->addWidget(new QWidget);
        made->resize(400, 300);
        return made;
    }();
    splitter->Serialize(root.get(), 1);
    settings.WriteData(root.get());
    splitter->Serialize(root.get(), 0);
    return 0;
}
