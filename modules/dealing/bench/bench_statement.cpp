// The account statement: its collection from 203 packets (5,000 operations
// on 10 currency pairs, and 10,000) and its tables written by type and by
// time, each beside a baseline measured in the same run: a plain copy of the
// same packet bytes. The ratio to the baseline is printed with each figure.
// At the end the by-type table's growth from 5,000 to 10,000 operations is
// measured once more, the two sizes alternating, and judged against its goal
// (at most 2.2 times); the program exits with 1 when it is missed.
#include "modules/dealing/bench/benchkit.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/model/positions.h"
#include "modules/dealing/reports/reportdata.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/tests/reports/statementbytes.h"

#include <QCoreApplication>
#include <QLocale>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace statementbytes;

namespace {
const char* const Pairs[10][2] = {{"EUR", "USD"}, {"GBP", "USD"}, {"USD", "JPY"}, {"USD", "CHF"}, {"AUD", "USD"},
                                  {"NZD", "USD"}, {"USD", "CAD"}, {"EUR", "JPY"}, {"EUR", "GBP"}, {"GBP", "JPY"}};

wire::Instrum instrum(const char* first, const char* second, int id)
{
    wire::Instrum r;
    const bool cross = std::strcmp(first, "USD") != 0 && std::strcmp(second, "USD") != 0;
    const QByteArray name = cross ? QByteArray(first) + second : QByteArray(std::strcmp(first, "USD") ? first : second);
    // Fixed-width wire fields: the name fills them, a zero byte only when shorter.
    std::memset(r.name, 0, sizeof(r.name));
    std::memcpy(r.name, name.constData(), std::min(sizeof(r.name), size_t(name.size())));
    if (cross) {
        std::memset(r.secondName, 0, sizeof(r.secondName));
        std::memcpy(r.secondName, second, std::min(sizeof(r.secondName), std::strlen(second)));
    }
    r.pointScale = 10000;
    r.usdQuote = std::strcmp(second, "USD") == 0 ? 1 : 0;
    r.digits = 4;
    r.id = uint8_t(id);
    return r;
}

struct Statement
{
    CListInstrument instruments{nullptr};
    std::vector<CIdsStreamPacket> packets;
    size_t bytes = 0;

    // sort 1 asks for the tables by type, 0 for the one by time; the
    // collection keeps the operations apart accordingly.
    Statement(int operations, int sort)
    {
        for (int i = 0; i < 10; ++i)
            instruments.AddInstrument(instrum(Pairs[i][0], Pairs[i][1], i + 1));
        packets.push_back(Packet(198, Start198(7, sort, 5000, 6000)));
        std::vector<Op> ops;
        for (int i = 0; i < operations; ++i) {
            // Runs of a few trades per pair, a deposit now and then.
            Op op = i % 50 == 49 ? Money(100.25 * (i % 3 - 1)) : Trade(Pairs[(i / 4) % 10][0], Pairs[(i / 4) % 10][1],
                                                                       1000.0 * (i % 7 + 1), (i % 13 - 6) * 1.25, 0.5);
            op.description = QStringLiteral("Position %1").arg(i);
            op.time = 46000 + i / 1440.0;
            ops.push_back(op);
            if (ops.size() == 400 || i == operations - 1) {
                packets.push_back(Packet(203, Data203(7, ops)));
                ops.clear();
            }
        }
        packets.push_back(Packet(199, Id(7)));
        for (const CIdsStreamPacket& p : packets)
            bytes += size_t(p.bodyLength());
    }
};

const CIdsObject& owner()
{
    static const CIdsObject* session = new CIdsObject(nullptr, nullptr, nullptr);
    return *session;
}

Statement& statement(int operations, int sort = 1)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Statement>> made;
    std::unique_ptr<Statement>& slot = made[{operations, sort}];
    if (!slot)
        slot = std::make_unique<Statement>(operations, sort);
    return *slot;
}

size_t operationsOf(const CReportData& report)
{
    size_t operations = report.finance.operations.size() + report.other.operations.size();
    for (const CListOperationReport* list : report.pairLists)
        operations += list->operations.size();
    return operations;
}

void collect(CReportData& report, const Statement& s)
{
    for (const CIdsStreamPacket& p : s.packets) {
        switch (p.type()) {
        case 198:
            report.InitHeadPacket_TW(p, owner());
            break;
        case 203:
            report.InitDataPacket_TW(p);
            break;
        default:
            report.InitEndPacket_TW(p);
            break;
        }
    }
}

// Each benchmark's mean and least run in ms, for the ratios printed at the
// end.
std::map<std::string, double>& means()
{
    static std::map<std::string, double> m;
    return m;
}

std::map<std::string, double>& leasts()
{
    static std::map<std::string, double> m;
    return m;
}

template <class Work> void timed(benchmark::State& state, const char* name, Work work)
{
    double total = 0;
    double least = 0;
    long runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        total += ms;
        least = runs == 0 ? ms : std::min(least, ms);
        ++runs;
    }
    means()[name + std::to_string(state.range(0))] = runs ? total / double(runs) : 0;
    leasts()[name + std::to_string(state.range(0))] = least;
}

// Baseline: the same packet bytes copied.
void BM_StatementBytesCopy(benchmark::State& state)
{
    const Statement& s = statement(int(state.range(0)));
    std::vector<unsigned char> copy(s.bytes);
    timed(state, "copy", [&] {
        size_t at = 0;
        for (const CIdsStreamPacket& p : s.packets) {
            std::memcpy(copy.data() + at, p.bodyData(), size_t(p.bodyLength()));
            at += size_t(p.bodyLength());
        }
        benchmark::DoNotOptimize(copy.data());
    });
    state.counters["statement_kB"] = double(s.bytes) / 1024;
}

void BM_StatementCollected(benchmark::State& state)
{
    const Statement& s = statement(int(state.range(0)));
    size_t operations = 0;
    timed(state, "collect", [&] {
        CReportData report;
        report.setInstruments(&s.instruments);
        collect(report, s);
        operations = operationsOf(report);
    });
    if (operations != size_t(state.range(0)))
        state.SkipWithError("operations lost");
}

void tables(benchmark::State& state, int sort, const char* name)
{
    // A statement collected in the order the table is asked for: a by-type
    // collection holds no operation a by-time table would show.
    const Statement& s = statement(int(state.range(0)), sort);
    CReportData report;
    report.setInstruments(&s.instruments);
    collect(report, s);
    if (report.tablesByType != sort || operationsOf(report) != size_t(state.range(0))) {
        state.SkipWithError("statement not collected for this table");
        return;
    }
    const CListPositionNlf positions;
    int length = 0;
    timed(state, name, [&] {
        QString html;
        report.CreateTableHtml(html, s.instruments, positions);
        length = html.size();
    });
    state.counters["html_kB"] = double(length) * 2 / 1024;
}

// The by-type table of each size written in turn, rounds times; the least
// run of each size, in ms.
std::pair<double, double> byTypeGrowth(int rounds)
{
    struct Size
    {
        CReportData report;
        const Statement* statement = nullptr;
        double least = 0;
    } sizes[2];
    const int operations[2] = {5000, 10000};
    for (int i = 0; i < 2; ++i) {
        sizes[i].statement = &statement(operations[i], 1);
        sizes[i].report.setInstruments(&sizes[i].statement->instruments);
        collect(sizes[i].report, *sizes[i].statement);
    }
    const CListPositionNlf positions;
    for (int round = 0; round < rounds; ++round) {
        for (Size& size : sizes) {
            const auto start = std::chrono::steady_clock::now();
            QString html;
            size.report.CreateTableHtml(html, size.statement->instruments, positions);
            benchmark::DoNotOptimize(html.constData());
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            size.least = round == 0 ? ms : std::min(size.least, ms);
        }
    }
    return {sizes[0].least, sizes[1].least};
}

void BM_TablesByType(benchmark::State& state)
{
    tables(state, 1, "bytype");
}

void BM_TablesByTime(benchmark::State& state)
{
    tables(state, 0, "bytime");
}
} // namespace

BENCHMARK(BM_StatementBytesCopy)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatementCollected)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TablesByType)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TablesByTime)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The zone the program itself sets at its start: statement times are
    // written in it (unset, every conversion reads the zone file again).
    setenv("TZ", "GST0", 1);
    tzset();
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchkit::CBenchHost host;
    dealing::SetHost(&host);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // On a shared machine the mean carries whatever else ran meanwhile; the
    // least run comes nearest to the work itself, so the size ratio is read
    // from it.
    for (auto* figures : {&means(), &leasts()}) {
        auto& m = *figures;
        std::printf("\nStatement, %s ms (ratio to the copy of the same bytes; goals: collection < 20 ms, each table "
                    "< 150 ms, 10,000 at most 2.2 x 5,000)\n",
                    figures == &means() ? "mean" : "least run");
        for (const char* name : {"collect", "bytype", "bytime"}) {
            const double five = m[std::string(name) + "5000"];
            const double ten = m[std::string(name) + "10000"];
            std::printf("  %-8s 5,000: %8.2f (x%.0f)   10,000: %8.2f (x%.0f)   10,000 / 5,000: %.2f\n", name, five,
                        m["copy5000"] > 0 ? five / m["copy5000"] : 0.0, ten,
                        m["copy10000"] > 0 ? ten / m["copy10000"] : 0.0, five > 0 ? ten / five : 0.0);
        }
    }
    const int rounds = 7;
    const std::pair<double, double> growth = byTypeGrowth(rounds);
    const double ratio = growth.first > 0 ? growth.second / growth.first : 0;
    const double goal = 2.2;
    const bool met = ratio > 0 && ratio <= goal;
    std::printf("\nBy-type table, least of %d runs alternating the sizes: 5,000 operations %.2f ms, 10,000 %.2f ms\n"
                "  10,000 / 5,000: %.2f   goal: at most %.1f   %s\n",
                rounds, growth.first, growth.second, ratio, goal, met ? "met" : "MISSED");
    dealing::SetHost(nullptr);
    return met ? 0 : 1;
}
