// A panel's first history: the answer to "HISN 1000" reaches the panel as a
// burst of a thousand headlines, newest first, through the events, the store
// and both lists, followed by one repaint, all on the GUI thread. Beside it,
// the store alone taking the same lines. Then the cost of one headline added
// to a panel that holds 99 and 999 already, whose ratio shows whether adding
// grows with the lists.
#include "core/bench/common/ratioreporter.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"
#include "modules/news/model/newscontainer.h"
#include "modules/news/newsmodule.h"
#include "modules/news/panel/newsskin.h"
#include "modules/news/panel/newswidget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int kBurst = 1000;
fx_news::CNewsModule* g_module = nullptr;
int g_handle = 0;
} // namespace

CModule* GetModule()
{
    return g_module;
}

namespace {

// Headlines a minute apart, newest first as the server lists them.
std::vector<std::string> historyLines(int count)
{
    std::vector<std::string> lines;
    for (int i = count; i >= 1; --i) {
        char line[160];
        std::snprintf(line, sizeof(line), "%010d %02d:%02d:00 %02d/03/2011 %d %d Headline %d on rates and markets", i,
                      (i / 60) % 24, i % 60, 1 + i / 1440, i % 7 == 0 ? 1 : 0, i % 2, i);
        lines.push_back(line);
    }
    return lines;
}

class PanelFixture
{
public:
    PanelFixture()
    {
        core.Answer(CORE_REGISTER_INTERFACE, [](void*, FX_WPARAM w, FX_LPARAM) {
            reinterpret_cast<coreNameInterface*>(w)->pointer = &g_handle;
            return 0;
        });
        module = std::make_unique<fx_news::CNewsModule>();
        g_module = module.get();
        core.Attach(*module);
        module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        module->ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
        module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0);
        // Offline: the panel's connection stays down and only the burst arrives.
        mwiSetStateConnect offline{0};
        module->ReceiveMessageWrap(module.get(), MWI_SET_STATE_CONNECT, reinterpret_cast<FX_WPARAM>(&offline), 0);
        host.resize(420, 320);
        CREATEWINDOWCOMPONENT create;
        std::memset(&create, 0, sizeof(create));
        create.parentWindow = reinterpret_cast<intptr_t>(&host);
        module->ReceiveMessageWrap(module.get(), FX_WINDOWCOMPONENT_CREATE, reinterpret_cast<FX_WPARAM>(&create), 0);
        panel = static_cast<fx_news::CNewsWidget*>(create.component);
        panel->skin()->setNewsToDisplayCount(kBurst);
        host.show();
    }
    ~PanelFixture()
    {
        module->ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        module.reset();
        g_module = nullptr;
    }
    // Empty lists and an empty store of the panel's count.
    void reset() { panel->reinitNewsContainer(); }

    fxtest::TestEnvironment env;
    fxtest::CFakeCore core;
    std::unique_ptr<fx_news::CNewsModule> module;
    QWidget host;
    fx_news::CNewsWidget* panel = nullptr;
};

PanelFixture* g_fixture = nullptr;

void BM_PanelBurst(benchmark::State& state)
{
    const std::vector<std::string> lines = historyLines(kBurst);
    fx_news::CNewsWidget* panel = g_fixture->panel;
    const std::string language = panel->getLanguage();
    for (auto _ : state) {
        state.PauseTiming();
        g_fixture->reset();
        state.ResumeTiming();
        // As the client reports them on its thread: one event per line.
        for (const std::string& line : lines)
            panel->addHistoryNews(language, line);
        QCoreApplication::sendPostedEvents();
        g_fixture->host.repaint();
    }
    if (panel->store()->size() != std::size_t(kBurst))
        state.SkipWithError("headlines lost");
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_PanelBurst)->Unit(benchmark::kMillisecond);

// Baseline: the store alone taking the same lines.
void BM_StoreAlone(benchmark::State& state)
{
    const std::vector<std::string> lines = historyLines(kBurst);
    for (auto _ : state) {
        fx_news::NewsContainer store("eng", fx_news::NewsContainer::PANEL, nullptr, kBurst);
        for (const std::string& line : lines)
            benchmark::DoNotOptimize(store.createNews(line));
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_StoreAlone)->Unit(benchmark::kMillisecond);

// One more (older) headline into a panel that holds n - 1 already.
void BM_PanelAddAt(benchmark::State& state)
{
    const int n = int(state.range(0));
    const std::vector<std::string> lines = historyLines(n);
    fx_news::CNewsWidget* panel = g_fixture->panel;
    const std::string language = panel->getLanguage();
    for (auto _ : state) {
        state.PauseTiming();
        g_fixture->reset();
        for (int i = 0; i + 1 < n; ++i)
            panel->addNews_PE(language, lines[std::size_t(i)], true);
        state.ResumeTiming();
        panel->addNews_PE(language, lines.back(), true);
    }
}
BENCHMARK(BM_PanelAddAt)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond)->Iterations(200);

class PanelReporter : public fxbench::RatioReporter
{
public:
    using fxbench::RatioReporter::RatioReporter;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || run.aggregate_name == "median"))
                m_times[run.run_name.str()] = run.GetAdjustedCPUTime();
        fxbench::RatioReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        fxbench::RatioReporter::Finalize();
        const auto burst = m_times.find("BM_PanelBurst");
        const auto store = m_times.find("BM_StoreAlone");
        if (burst != m_times.end() && store != m_times.end() && store->second > 0) {
            const double ms = burst->second;
            std::printf("BM_PanelBurst: %.1f ms for %d headlines and one repaint (goal under 200 ms): %s; "
                        "%.1f times the store alone (%.2f ms)\n",
                        ms, kBurst, ms < 200.0 ? "met" : "MISSED", ms / store->second, store->second);
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> m_times;
};
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fxbench::InterleavedRepetitions(argc, argv, 5);
    benchmark::Initialize(&argc, argv);
    PanelFixture fixture;
    g_fixture = &fixture;
    // The 1000th headline may cost at most twice the 100th.
    PanelReporter reporter({{"BM_PanelAddAt/1000/iterations:200", "BM_PanelAddAt/100/iterations:200", 2.0}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_fixture = nullptr;
    return 0;
}
