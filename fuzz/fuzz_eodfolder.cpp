// An end-of-day folder offered for import: its MASTER index and the data
// file each importable entry names, read as the import dialog lists and
// converts them. Input: a 16-bit little-endian length, that many bytes of
// MASTER, and the rest as the data file of every entry.
#include "fuzz/fuzzsupport.h"
#include "modkit/module/module.h"
#include "modules/historystore/eodfolder.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The store library reports through the module object; there is none here.
CModule* GetModule()
{
    return nullptr;
}

namespace {
quint32 mbf(float value)
{
    quint32 word = 0;
    if (!eod::IeeeToMbf(value, &word))
        std::abort();
    return word;
}

QByteArray masterRecord(int file, int recordLength, int fields, char period, int timeBase, const char* symbol)
{
    QByteArray record(53, '\0');
    record[0] = char(file);
    record[3] = char(recordLength);
    record[4] = char(fields);
    record[33] = period;
    qToLittleEndian<qint16>(qint16(timeBase), record.data() + 34);
    std::memcpy(record.data() + 36, symbol, qMin<size_t>(std::strlen(symbol), 16));
    return record;
}

QByteArray dataFile(int recordLength, const QList<QList<float>>& rows)
{
    QByteArray bytes(recordLength, '\0');
    for (const QList<float>& row : rows) {
        QByteArray record(recordLength, '\0');
        for (int i = 0; i < row.size(); ++i)
            qToLittleEndian<quint32>(mbf(row[i]), record.data() + 4 * i);
        bytes += record;
    }
    return bytes;
}

QByteArray input(const QByteArray& master, const QByteArray& data)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian<quint16>(quint16(master.size()), bytes.data());
    return bytes + master + data;
}

// The index layout and field values are those of the format; the numbers are
// turned into its floating-point words by the import's own converter.
void writeSeeds()
{
    QByteArray header(53, '\0');
    header[0] = 1;
    const QByteArray daily = header + masterRecord(1, 28, 7, 'D', 0, "EURUSD");
    fuzz::writeSeed("daily", input(daily, dataFile(28, {{1261214, 1.25f, 1.27f, 1.24f, 1.26f, 1200, 0},
                                                       {1261215, 1.26f, 1.28f, 1.25f, 1.27f, 900, 0}})));
    header[0] = 2;
    const QByteArray intraday = header + masterRecord(2, 28, 7, 'I', 5, "GBPUSD") + masterRecord(3, 20, 5, 'W', 0, "CHF");
    fuzz::writeSeed("intraday", input(intraday, dataFile(28, {{1261214, 93000, 1.5f, 1.52f, 1.49f, 1.51f, 10},
                                                             {1261214, 93500, 1.51f, 1.53f, 1.5f, 1.52f, 4}})));
    std::exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::scratchFolder();
    if (!fuzz::seedFolder().isEmpty())
        writeSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int masterLength = qMin<int>(qFromLittleEndian<quint16>(data), int(size) - 2);
    const QByteArray master(reinterpret_cast<const char*>(data) + 2, masterLength);
    const QByteArray dataBytes(reinterpret_cast<const char*>(data) + 2 + masterLength, int(size) - 2 - masterLength);

    const QString folder = fuzz::scratchFolder() + "/eod";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    fuzz::writeFile(folder + "/MASTER", master);
    const QVector<eod::MasterEntry> entries = eod::ReadMaster(folder);
    FUZZ_REQUIRE(qint64(entries.size()) * 53 < qMax(master.size(), 53));
    int imported = 0;
    for (const eod::MasterEntry& entry : entries) {
        entry.PeriodText();
        if (!entry.Importable() || ++imported > 4)
            continue;
        const QString path = eod::DataFilePath(folder, entry);
        fuzz::writeFile(path, dataBytes);
        eod::FirstTime(path, entry);
        eod::LastTime(path, entry);
        qint64 last = 0;
        const eod::ImportResult result = eod::ReadDataFile(path, entry, [&](qint64 done) {
            FUZZ_REQUIRE(done > last && done <= dataBytes.size());
            last = done;
        });
        FUZZ_REQUIRE(result.opened);
        const qint64 records = dataBytes.size() / entry.recordLength;
        FUZZ_REQUIRE(result.candles.size() + result.skipped == qMax<qint64>(records - 1, 0));
    }
    return 0;
}
