// A chart template file the user opens, applied to a chart window on its
// series: the window's look, its areas and layers, and the tree of
// indicators and drawings the file names, read through the real core's
// document service. The window shows one candle series; every module the
// file could name refuses to make anything, so the walk is read as far as
// it goes without a real provider. Each input builds a real window.
#include "core/xml/xmldocument.h"
#include "fuzz/chartwindow.h"
#include "fuzz/fuzzsupport.h"
#include "modules/chart/model/template.h"
#include "modules/chart/window/graphwidget.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Templates written by the chart itself: one area, and two.
void writeSeeds()
{
    for (int areas = 1; areas <= 2; ++areas) {
        fuzz::Chart chart = fuzz::makeChart(areas);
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
    return fuzz::chartModule();
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The file reader takes a buffer of the whole size limit for every file,
    // which under the sanitizer costs far more than the parse; no input of a
    // fuzz run comes near this lower limit.
    CCoreXmlDocument::SetMaxInputBytes(64 * 1024);
    fuzz::startChartModule(argc, argv);
    if (!fuzz::seedFolder().isEmpty())
        writeSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::scratchFile("input.tpl");
    fuzz::writeFile(path, QByteArray(reinterpret_cast<const char*>(data), int(size)));
    fuzz::Chart chart = fuzz::makeChart(1);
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
