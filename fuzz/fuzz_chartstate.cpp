// A chart window's saved state in a workspace: its time scale, looks, areas,
// layers and the series and drawings on them, loaded into a fresh window as
// a workspace load does (the input is a document of the real core's node
// service) and written back as a save would. Every module the state could
// name refuses to make anything, so the walk is read as far as it goes
// without a real provider. Each input builds a real window.
#include "fuzz/chartwindow.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/statedoc.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/chart/model/template.h"
#include "modules/chart/window/graphwidget.h"

#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// States written by the chart itself, through the file document a template
// is written with: one area, and two.
void writeSeeds()
{
    for (int areas = 1; areas <= 2; ++areas) {
        fuzz::Chart chart = fuzz::makeChart(areas);
        const QString path = fuzz::scratchFile("seed.xml");
        QFile::remove(path);
        {
            Template::XMLWorkData document(fuzz::chartModule(), path, true);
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
    return fuzz::chartModule();
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::startChartModule(argc, argv);
    if (!fuzz::seedFolder().isEmpty())
        writeSeeds();
    return 0;
}

namespace {
// Loads the state into a fresh window and answers what that window saves,
// as the text of a document of its own.
QByteArray loadAndSave(CXMLWorkData& state)
{
    std::unique_ptr<CVGraphWidget> window(new CVGraphWidget(fuzz::chartModule(), nullptr, nullptr, nullptr));
    window->resize(400, 300);
    window->Serialize(&state, true);
    fuzz::StateDocument saved(nullptr, 0);
    const std::unique_ptr<CXMLWorkData> root = saved.root("ChartWindow");
    FUZZ_REQUIRE(root != nullptr);
    window->Serialize(root.get(), false);
    return saved.takeText();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::StateDocument document(data, size);
    const std::unique_ptr<CXMLWorkData> root = document.root("ChartWindow");
    if (!root)
        return 0;
    // What a load of the input saves must load into a window that saves the
    // same again: a workspace saved and opened is the chart the user left,
    // however odd the state it was first read from.
    const QByteArray first = loadAndSave(*root);
    FUZZ_REQUIRE(!first.isEmpty());
    const fuzz::StateDocument reread(reinterpret_cast<const uint8_t*>(first.constData()), size_t(first.size()));
    const std::unique_ptr<CXMLWorkData> again = reread.root("ChartWindow");
    FUZZ_REQUIRE(again != nullptr);
    FUZZ_REQUIRE(loadAndSave(*again) == first);
    return 0;
}
