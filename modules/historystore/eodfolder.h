// Reading end-of-day folders: the "MASTER" index (53-byte records) and the
// numbered data files ("F<n>.dat") of fixed records whose fields are
// single-precision numbers in the Microsoft Binary Format. Every count and
// length from these files is bounded before it is used.
#pragma once

#include "modules/chart/datapoint.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <QVector>

#include <cstdint>

namespace eod {
// MBF single to IEEE single: false (and out untouched) for a word that has
// no IEEE value (exponent byte 0 or 1 with other bits set).
bool MbfToIeee(uint32_t mbf, float* out);
// IEEE single to MBF single: false for values too large for the format.
bool IeeeToMbf(float value, uint32_t* out);

// A date field (YYMMDD or YYYMMDD, years since 1900); invalid for a value
// without a year (fewer than six digits or 0) or a day the month lacks.
QDate ToDate(float value);
// A time field (HHMMSS with the shorter forms); invalid for hours above 23
// or minutes above 59.
QTime ToTime(float value);

struct MasterEntry
{
    int fileNumber = 0;
    int recordLength = 0;
    int fields = 0;
    char period = 0;
    int timeBase = 0;
    QByteArray symbol;

    // The period text shown and matched: the letter, for intraday two
    // spaces and the time base.
    QString PeriodText() const;
    // The record layout is one the import can convert into candles.
    bool Importable() const;
};

// The entries of a folder's MASTER file; empty when there is none. The
// files of a folder the user picks are read as settings files are: without
// waiting on a pipe, and only from a plain file (or a link to one). When a
// MASTER stands there but is refused so, `refused` (when given) says why.
QVector<MasterEntry> ReadMaster(const QString& folder, QString* refused = nullptr);
QString DataFilePath(const QString& folder, const MasterEntry& entry);

struct ImportResult
{
    QVector<CCandleDataPoint> candles;
    int skipped = 0; // records that could not be converted
    bool opened = false;
    QString why; // when not opened: what was found at the path
};
// Converts every data record of the entry's file (the first record is a
// header). progress, when given, is called with the bytes read so far.
template <typename Progress>
ImportResult ReadDataFile(const QString& path, const MasterEntry& entry, Progress progress);
ImportResult ReadDataFile(const QString& path, const MasterEntry& entry);

// First and last record's date as shown in the table ("dd.MM.yy", and for
// intraday " hh:mm:ss"); empty when the file does not open.
QString FirstTime(const QString& path, const MasterEntry& entry);
QString LastTime(const QString& path, const MasterEntry& entry);

// Converts one data record; false for a malformed one.
bool ConvertRecord(const char* record, const MasterEntry& entry, CCandleDataPoint* out);
} // namespace eod

#include "modkit/settings/safefile.h"

#include <QFile>

namespace eod {
template <typename Progress> ImportResult ReadDataFile(const QString& path, const MasterEntry& entry, Progress progress)
{
    ImportResult result;
    if (!entry.Importable())
        return result;
    QFile file;
    const fx::FileOpen opened = fx::OpenFileSafely(path, fx::LinkRule::FollowToPlainFile, fx::CutSaves::Leave, file);
    if (opened.outcome != fx::ReadOutcome::Read) {
        result.why = opened.outcome == fx::ReadOutcome::Nothing ? QStringLiteral("is missing") : opened.why;
        return result;
    }
    result.opened = true;
    const qint64 records = opened.size / entry.recordLength;
    if (records < 2)
        return result;
    result.candles.reserve(int(qMin<qint64>(records - 1, 1 << 24)));
    QByteArray record(entry.recordLength, '\0');
    if (file.read(record.data(), entry.recordLength) != entry.recordLength)
        return result;
    qint64 done = entry.recordLength;
    for (qint64 i = 1; i < records; ++i) {
        if (file.read(record.data(), entry.recordLength) != entry.recordLength)
            break;
        CCandleDataPoint candle;
        if (ConvertRecord(record.constData(), entry, &candle))
            result.candles.append(candle);
        else
            ++result.skipped;
        done += entry.recordLength;
        progress(done);
    }
    return result;
}
} // namespace eod
