// Small pieces the fuzz targets share: one scratch folder per process (the
// readers take file names), whole-file writes, and properties that fail
// like a crash.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Without TZ, the C library looks at the zone file again (a stat) for every
// local-time conversion; naming the file it reads anyway keeps the zone and
// reads it once. A zone the environment names is kept.
inline void steadyTimeZone()
{
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

// The process's scratch folder; HOME points into it, so nothing a target
// does lands in a real home.
inline const QString& scratchFolder()
{
    steadyTimeZone();
    // Memory-backed when the system has it: the readers rewrite their files
    // through a sync to disk, which would otherwise set the pace.
    static const bool shared = QFileInfo("/dev/shm").isDir() && QFileInfo("/dev/shm").isWritable();
    static QTemporaryDir dir(shared ? QString("/dev/shm/tradeterm-fuzz-XXXXXX")
                                    : QDir::tempPath() + "/tradeterm-fuzz-XXXXXX");
    static const QString path = [] {
        if (!dir.isValid())
            std::abort();
        qputenv("HOME", dir.path().toLocal8Bit());
        QDir(dir.path()).mkpath("temp");
        return dir.path();
    }();
    return path;
}

inline QString scratchFile(const char* name)
{
    return scratchFolder() + '/' + QString::fromLatin1(name);
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

// The folder FUZZ_WRITE_SEEDS names, or empty. Targets whose seeds are made by
// the program's own writers write them there and end, before any input:
//   FUZZ_WRITE_SEEDS=$PWD/../fuzz/corpus/<target> ./fuzzers/<target>
inline QString seedFolder()
{
    return qEnvironmentVariable("FUZZ_WRITE_SEEDS");
}

inline void writeSeed(const char* name, const QByteArray& bytes)
{
    QDir().mkpath(seedFolder());
    writeFile(seedFolder() + '/' + QString::fromLatin1(name), bytes);
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

// A property the parser must keep; a failure is reported like a crash.
#define FUZZ_REQUIRE(condition)                                                                   \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)

} // namespace fuzz
