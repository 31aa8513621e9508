// The console report of a benchmark program, followed by each measured row
// as a multiple of its baseline row from the same run, beside its goal. CPU
// time is compared: on a shared machine the wall clock also counts the time
// the benchmark waited for a processor. A row whose cost is partly waiting
// (for another thread, within a bound) compares wall-clock time instead,
// and may have a ceiling in milliseconds as well.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace fxbench {
struct Ratio
{
    std::string row;
    std::string baseline;
    double goal; // the highest ratio that meets the goal
    bool wallTime = false; // compare wall-clock times rather than CPU times
    double ceilingMs = 0;  // when set, the row's own time must stay at most this
};

// A ratio compares rows measured at different moments, and on a shared
// machine the load changes between them. Unless the command line says
// otherwise, repeat each row and interleave the repetitions of all rows in a
// random order, so that a row and its baseline see the same load; the median
// of the repetitions stands for the row. Flags given on the command line come
// later and win.
inline void InterleavedRepetitions(int& argc, char**& argv, int repetitions = 10)
{
    static std::vector<std::string> texts;
    static std::vector<char*> args;
    texts = {"--benchmark_repetitions=" + std::to_string(repetitions), "--benchmark_enable_random_interleaving=true",
             "--benchmark_report_aggregates_only=true"};
    args.clear();
    args.push_back(argc > 0 ? argv[0] : nullptr);
    for (std::string& text : texts)
        args.push_back(&text[0]);
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    argc = int(args.size());
    args.push_back(nullptr);
    argv = args.data();
}

// Reports through the display reporter the command line asks for
// (--benchmark_format; --benchmark_out is written by the library beside it),
// then each ratio: after the console table on the same stream, and on the
// error stream for a machine-readable format, so that its output stays
// readable by other tools.
class RatioReporter : public benchmark::BenchmarkReporter
{
public:
    explicit RatioReporter(std::vector<Ratio> ratios)
        : m_display(benchmark::CreateDefaultDisplayReporter()), m_ratios(std::move(ratios))
    {
    }

    bool ReportContext(const Context& context) override { return m_display->ReportContext(context); }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the median stands for the row.
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const double toMs = 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_medians[run.run_name.str()] = run.GetAdjustedCPUTime();
                m_wallMedians[run.run_name.str()] = run.GetAdjustedRealTime() * toMs;
            } else if (run.run_type == Run::RT_Iteration) {
                m_times[run.run_name.str()] = run.GetAdjustedCPUTime();
                m_wallTimes[run.run_name.str()] = run.GetAdjustedRealTime() * toMs;
            }
        }
        m_display->ReportRuns(runs);
    }

    void Finalize() override
    {
        m_display->Finalize();
        const bool console = dynamic_cast<benchmark::ConsoleReporter*>(m_display.get()) != nullptr;
        std::ostream& out = console ? m_display->GetOutputStream() : m_display->GetErrorStream();
        for (const auto& median : m_medians)
            m_times[median.first] = median.second;
        for (const auto& median : m_wallMedians)
            m_wallTimes[median.first] = median.second;
        for (const Ratio& ratio : m_ratios) {
            const std::map<std::string, double>& times = ratio.wallTime ? m_wallTimes : m_times;
            const auto row = times.find(ratio.row);
            const auto baseline = times.find(ratio.baseline);
            if (row == times.end() || baseline == times.end() || baseline->second <= 0)
                continue;
            const double value = row->second / baseline->second;
            char line[512];
            if (ratio.wallTime) {
                std::snprintf(line, sizeof(line), "ratio %s / %s = %.2f wall (%.1f ms / %.1f ms; goal at most %.2f): %s\n",
                              ratio.row.c_str(), ratio.baseline.c_str(), value, row->second, baseline->second,
                              ratio.goal, value <= ratio.goal ? "met" : "MISSED");
            } else {
                std::snprintf(line, sizeof(line), "ratio %s / %s = %.2f (goal at most %.2f): %s\n", ratio.row.c_str(),
                              ratio.baseline.c_str(), value, ratio.goal, value <= ratio.goal ? "met" : "MISSED");
            }
            out << line;
            if (ratio.ceilingMs > 0) {
                const auto wall = m_wallTimes.find(ratio.row);
                if (wall == m_wallTimes.end())
                    continue;
                std::snprintf(line, sizeof(line), "time %s = %.1f ms wall (goal at most %.0f ms): %s\n",
                              ratio.row.c_str(), wall->second, ratio.ceilingMs,
                              wall->second <= ratio.ceilingMs ? "met" : "MISSED");
                out << line;
            }
        }
        out.flush();
    }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> m_display;
    std::vector<Ratio> m_ratios;
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_medians;
    std::map<std::string, double> m_wallTimes; // milliseconds
    std::map<std::string, double> m_wallMedians;
};
} // namespace fxbench
