// The chart benchmarks' report: the ratios to baselines with their goals,
// then figures whose goal is a time of their own (per call, per window),
// each taken from the median of the row's repetitions, with the 95th
// percentile of a row that times its units one by one.
#pragma once

#include "core/bench/common/ratioreporter.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace chartbench {

struct TimeGoal
{
    std::string row;
    double divisor; // the row's CPU time per iteration is divided by it (windows per update)
    double goalNs; // the highest time per unit that meets the goal
    std::string unit;
    std::string baseline; // a row of the same run printed beside it, or none
};

class Reporter : public fxbench::RatioReporter
{
public:
    Reporter(std::vector<fxbench::Ratio> ratios, std::vector<TimeGoal> goals)
        : RatioReporter(std::move(ratios)), m_goals(std::move(goals))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            // CPU time in nanoseconds, whatever unit the row prints in.
            const double ns = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_medians[run.run_name.str()] = ns;
                const auto p95 = run.counters.find("p95_ns");
                if (p95 != run.counters.end())
                    m_p95[run.run_name.str()] = p95->second.value;
            } else if (run.run_type == Run::RT_Iteration)
                m_times[run.run_name.str()] = ns;
        }
        RatioReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        RatioReporter::Finalize();
        for (const auto& median : m_medians)
            m_times[median.first] = median.second;
        for (const TimeGoal& goal : m_goals) {
            const auto row = m_times.find(goal.row);
            if (row == m_times.end())
                continue;
            const double value = row->second / goal.divisor;
            std::printf("time %s = %.0f ns per %s (goal under %.0f ns): %s", goal.row.c_str(), value, goal.unit.c_str(),
                        goal.goalNs, value < goal.goalNs ? "met" : "MISSED");
            // A row that times each unit also gives its 95th percentile.
            const auto p95 = m_p95.find(goal.row);
            if (p95 != m_p95.end())
                std::printf("; 95th percentile %.0f ns (%s)", p95->second / goal.divisor,
                            p95->second / goal.divisor < goal.goalNs ? "met" : "MISSED");
            const auto baseline = m_times.find(goal.baseline);
            if (baseline != m_times.end() && baseline->second > 0)
                std::printf("; %s = %.0f ns per %s, ratio %.2f", goal.baseline.c_str(), baseline->second / goal.divisor,
                            goal.unit.c_str(), row->second / baseline->second);
            std::printf("\n");
        }
        std::fflush(stdout);
    }

private:
    std::vector<TimeGoal> m_goals;
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_medians;
    std::map<std::string, double> m_p95;
};

} // namespace chartbench
