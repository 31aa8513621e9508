// The terminal's start-up parameters ("mainWindow.vsd"): the skin, the last
// logins, the conversion switch and the start window's choice, read as the
// main window reads them at start and saved back.
#include "fuzz/statedoc.h"
#include "modkit/module/module.h"
#include "modules/mainwindow/startupparameters.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>

namespace {
CModule& module()
{
    static CModule* made = [] {
        auto* m = new CModule("MainWindow", 1, 0, 0, "MainWindow", "MainWindow");
        m->InitializeWrap(&fuzz::stateSend, &fuzz::stateSend, &fuzz::stateCore(), nullptr);
        return m;
    }();
    return *made;
}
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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CStartUpParameters parameters(&module());
    parameters.setFilePath(fuzz::scratchFile("mainWindow.vsd"));
    fuzz::pendingDocument() = fuzz::documentFromBytes(data, size);
    if (!fuzz::pendingDocument())
        return 0;
    parameters.ReadStartUpParameters();
    FUZZ_REQUIRE(parameters.getCountLastLogin() <= CStartUpParameters::kMaxLogins);
    FUZZ_REQUIRE(parameters.skinPath().size() <= 1023);
    // The document read is closed by the reader; a save opens the next one.
    fuzz::pendingDocument() = fuzz::documentFromBytes(data, size);
    parameters.SaveStartUpParameters(true);
    if (void* unused = fuzz::pendingDocument()) {
        SendMessageCallback(&fuzz::stateCore(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(unused), 0);
        fuzz::pendingDocument() = nullptr;
    }
    return 0;
}
