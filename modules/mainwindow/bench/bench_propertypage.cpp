// Settings pages reach the Properties page whenever the user selects an
// element: raising a page of 3 font items and 30 others, and applying a page
// of 60 items, beside the least a page costs (building the view of an empty
// page). Applying prints the allocations it makes.
#include "modules/mainwindow/property/propertieswidget.h"
#include "modules/mainwindow/property/propertypage.h"

#include "core/bench/common/alloccount.h"
#include "core/bench/common/ratioreporter.h"
#include "modkit/gui/propertyhead.h"
#include "modkit/module/module.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QColor>
#include <QDateTime>
#include <QFont>

#include <cstring>
#include <memory>

// No module object here: the views fall back to their defaults.
CModule* GetModule()
{
    return nullptr;
}

namespace {
QVector<unsigned short> units(const QString& text)
{
    QVector<unsigned short> result(text.size() + 1, 0);
    std::memcpy(result.data(), text.utf16(), size_t(text.size()) * 2);
    return result;
}

std::unique_ptr<CPropertyHead> makePage(int fonts, int others)
{
    CORE_OBJECT_SYSTEM owner{nullptr, nullptr};
    std::unique_ptr<CPropertyHead> head(
        new CPropertyHead(units("Chart").data(), units("").data(), units("").data(), owner));
    const int group = head->CreatePropertyGroup("Chart");
    const auto none = units("");
    for (int i = 0; i < fonts; ++i)
        head->AddPropertyFontItem(group, units(QString("Font %1").arg(i)).data(), none.data(), QFont("Sans", 10));
    for (int i = 0; i < others; ++i) {
        const auto name = units(QString("Item %1").arg(i));
        switch (i % 6) {
        case 0:
            head->AddPropertyIntItem(group, name.data(), none.data(), i, 0, 1000, false);
            break;
        case 1:
            head->AddPropertyDoubleItem(group, name.data(), none.data(), i * 0.5, false, 2, false);
            break;
        case 2:
            head->AddPropertyTextItem(group, name.data(), none.data(), units("EURUSD").data());
            break;
        case 3:
            head->AddPropertyColorItem(group, name.data(), none.data(), QColor(10, 20, 30));
            break;
        case 4:
            head->AddPropertyListItem(group, name.data(), none.data(), QStringList{"a", "b", "c"}, 1);
            break;
        default:
            head->AddPropertyBoolItem(group, name.data(), none.data(), true);
            break;
        }
    }
    return head;
}
} // namespace

static void BM_BaselineEmptyView(benchmark::State& state)
{
    std::unique_ptr<CPropertyHead> page = makePage(0, 0);
    for (auto _ : state) {
        CPropertyPage view(*page, nullptr);
        benchmark::DoNotOptimize(view.groups().size());
    }
}
BENCHMARK(BM_BaselineEmptyView)->Unit(benchmark::kMillisecond);

static void BM_RaisePageWithFonts(benchmark::State& state)
{
    std::unique_ptr<CPropertyHead> page = makePage(3, 30);
    CPropertiesWidget properties(nullptr, nullptr, nullptr);
    properties.resize(235, 600);
    for (auto _ : state) {
        properties.raisePropertyPage(page.get(), &page->page(), true);
        benchmark::DoNotOptimize(properties.view());
    }
}
BENCHMARK(BM_RaisePageWithFonts)->Unit(benchmark::kMillisecond);

static void BM_ApplyPageOf60(benchmark::State& state)
{
    std::unique_ptr<CPropertyHead> page = makePage(0, 60);
    CPropertiesWidget properties(nullptr, nullptr, nullptr);
    properties.raisePropertyPage(page.get(), &page->page(), true);
    fxbench::AllocCounter allocations;
    for (auto _ : state)
        properties.OnBnClickedApply();
    allocations.report(state, double(state.iterations()), "apply");
}
BENCHMARK(BM_ApplyPageOf60)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fxbench::InterleavedRepetitions(argc, argv, 5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The goals are absolute (a raise under 100 ms, an apply under 5 ms); the
    // ratio to building the view of an empty page shows what the items add.
    fxbench::RatioReporter reporter({{"BM_RaisePageWithFonts", "BM_BaselineEmptyView", 1000.0},
                                     {"BM_ApplyPageOf60", "BM_BaselineEmptyView", 50.0}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
