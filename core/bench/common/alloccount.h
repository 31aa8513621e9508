// Heap allocations of a benchmark process, counted at two levels: the C++
// operator new, and malloc itself, which also sees what Qt allocates with
// malloc directly (string, variant and item storage) and what operator new
// passes on. Every benchmark program links the counters (fx_add_bench).
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace fxbench {

struct AllocCounts
{
    long long news = 0; // operator new and new[]
    long long mallocs = 0; // malloc, calloc and realloc, operator new's included
};

// The counts of the whole process since it started.
AllocCounts allocCounts();

// Counts the allocations made while it runs: from its construction, or
// between each start() and stop(), so that a benchmark can leave out what
// it does between the measured parts.
class AllocCounter
{
public:
    AllocCounter() : m_mark(allocCounts()) {}
    void start()
    {
        m_mark = allocCounts();
        m_running = true;
    }
    void stop()
    {
        if (!m_running)
            return;
        const AllocCounts now = allocCounts();
        m_total.news += now.news - m_mark.news;
        m_total.mallocs += now.mallocs - m_mark.mallocs;
        m_running = false;
    }
    AllocCounts counts()
    {
        stop();
        return m_total;
    }
    // Both counts per unit, as "news/<unit>" and "mallocs/<unit>".
    void report(benchmark::State& state, double units, const std::string& unit)
    {
        const AllocCounts c = counts();
        const double per = units > 0 ? units : 1;
        state.counters["news/" + unit] = benchmark::Counter(double(c.news) / per);
        state.counters["mallocs/" + unit] = benchmark::Counter(double(c.mallocs) / per);
    }

private:
    AllocCounts m_mark;
    AllocCounts m_total;
    bool m_running = true;
};

} // namespace fxbench
