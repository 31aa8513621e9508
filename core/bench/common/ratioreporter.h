// The console report of a benchmark program, followed by each measured row
// as a multiple of its baseline row from the same run, beside its goal. CPU
// time is compared: on a shared machine the wall clock also counts the time
// the benchmark waited for a processor.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace fxbench {
struct Ratio
{
    std::string row;
    std::string baseline;
    double goal; // the highest ratio that meets the goal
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

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit RatioReporter(std::vector<Ratio> ratios)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular), m_ratios(std::move(ratios))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the median stands for the row.
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_medians[run.run_name.str()] = run.GetAdjustedCPUTime();
            else if (run.run_type == Run::RT_Iteration)
                m_times[run.run_name.str()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        for (const auto& median : m_medians)
            m_times[median.first] = median.second;
        for (const Ratio& ratio : m_ratios) {
            const auto row = m_times.find(ratio.row);
            const auto baseline = m_times.find(ratio.baseline);
            if (row == m_times.end() || baseline == m_times.end() || baseline->second <= 0)
                continue;
            const double value = row->second / baseline->second;
            char line[512];
            std::snprintf(line, sizeof(line), "ratio %s / %s = %.2f (goal at most %.2f): %s\n", ratio.row.c_str(),
                          ratio.baseline.c_str(), value, ratio.goal, value <= ratio.goal ? "met" : "MISSED");
            out << line;
        }
        out.flush();
    }

private:
    std::vector<Ratio> m_ratios;
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_medians;
};
} // namespace fxbench
