// Moving the user's files copies whole quote histories, some hundreds of MB:
// CopyDir::Copy of one 256 MB file beside QFile::copy of the same file (the
// plain copy it is measured against), with how much the resident memory
// grows during the copy (pieces, never the whole file). And one profile
// password check with its rounds, beside one SHA-256 of the same bytes.
#include "modules/mainwindow/startup/profilepassword.h"
#include "modules/mainwindow/userfolders.h"

#include <benchmark/benchmark.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

namespace {
constexpr qint64 kFileBytes = 256LL * 1024 * 1024;

double statusMiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The kernel starts a new high-water mark at what the process holds now.
class CPeakResident
{
public:
    CPeakResident() : m_start(statusMiB("VmRSS:"))
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    double growth() const { return statusMiB("VmHWM:") - m_start; }

private:
    double m_start;
};

// One folder with the history file, made once for the whole run.
struct Tree
{
    QTemporaryDir dir;
    QString source;
    Tree() : source(dir.path() + "/source")
    {
        QDir().mkpath(source);
        QFile file(source + "/big.cjd");
        if (!file.open(QIODevice::WriteOnly))
            return;
        QByteArray piece(1024 * 1024, 0);
        for (int i = 0; i < piece.size(); ++i)
            piece[i] = char(i * 31 + 7);
        for (qint64 written = 0; written < kFileBytes; written += piece.size())
            file.write(piece);
    }
    QString target(int round) const { return dir.path() + QString("/target%1").arg(round); }
};

Tree& tree()
{
    static Tree made;
    return made;
}
} // namespace

static void BM_CopyDirCopy(benchmark::State& state)
{
    Tree& files = tree();
    int round = 0;
    double growth = 0;
    for (auto _ : state) {
        const QString target = files.target(round++);
        CPeakResident peak;
        {
            CopyDir copier([](const QString&, bool) { return int(ActionCancel); });
            benchmark::DoNotOptimize(copier.Copy(files.source, target, {"cjd"}));
            copier.commit();
        }
        growth = qMax(growth, peak.growth());
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["resident_growth_MiB"] = growth;
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_CopyDirCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_QFileCopy(benchmark::State& state)
{
    Tree& files = tree();
    int round = 0;
    for (auto _ : state) {
        const QString target = files.target(round++);
        QDir().mkpath(target);
        benchmark::DoNotOptimize(QFile::copy(files.source + "/big.cjd", target + "/big.cjd"));
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_QFileCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_PasswordCheck(benchmark::State& state)
{
    const QString stored = ProfilePassword::hash("a trader's password");
    for (auto _ : state)
        benchmark::DoNotOptimize(ProfilePassword::matches(stored, "a trader's password"));
    state.counters["rounds"] = ProfilePassword::rounds();
}
BENCHMARK(BM_PasswordCheck)->Unit(benchmark::kMillisecond);

static void BM_Sha256OfTheSameBytes(benchmark::State& state)
{
    const QByteArray bytes = QString("a trader's password").toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
}
BENCHMARK(BM_Sha256OfTheSameBytes);

BENCHMARK_MAIN();
