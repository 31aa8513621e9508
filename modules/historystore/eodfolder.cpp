/*
 * Reads a folder of end-of-day price files: a MASTER index whose records each describe one
 * numbered data file, and the data files with their fixed-length records. ReadMaster turns the
 * index into entries, and an entry then tells the other functions the record length, the number of
 * fields and the period. Prices, dates and times are all stored as 4-byte MBF floats, so every
 * field passes through MbfToIeee before it becomes a date, a time or a part of a candle. In both
 * kinds of file the first record slot is a header and is stepped over.
 */
#include "modules/historystore/eodfolder.h"

#include <QDateTime>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace eod {
namespace {
constexpr int MasterRecord = 53;

// The caller must make sure that the record reaches to byte 4 * index + 4. ok is overwritten by
// each call, so whoever reads several fields has to combine the results. A field that cannot be
// converted yields 0.
float fieldValue(const char* record, int index, bool* ok)
{
    float value = 0;
    *ok = MbfToIeee(qFromLittleEndian<uint32_t>(record + 4 * index), &value);
    return value;
}

QString digitsOf(float value)
{
    const double truncated = std::trunc(double(value));
    // Written as a negated comparison so that NaN fails it too. The limit also keeps the cast to
    // qint64 in range.
    if (!(std::fabs(truncated) < 1e12))
        return QString();
    return QString::number(qint64(truncated));
}
} // namespace

// MBF keeps the exponent in the top byte and the sign in bit 23, while IEEE has the sign on top,
// and the exponents differ by 2. For 1.0, 0x81000000 has exponent 129, which becomes 127 and gives
// 0x3f800000. On false, out is left untouched.
bool MbfToIeee(uint32_t mbf, float* out)
{
    if (mbf == 0) {
        *out = 0.0f;
        return true;
    }
    const uint32_t exponent = mbf >> 24;
    // Taking 2 away would go below zero and spill into the sign bit.
    if (exponent < 2)
        return false;
    const uint32_t sign = (mbf >> 23) & 1u;
    const uint32_t ieee = (sign << 31) | ((exponent - 2) << 23) | (mbf & 0x7fffffu);
    std::memcpy(out, &ieee, sizeof(*out));
    return true;
}

bool IeeeToMbf(float value, uint32_t* out)
{
    uint32_t ieee = 0;
    std::memcpy(&ieee, &value, sizeof(ieee));
    // The mask drops the sign, so -0.0 is stored as plain 0 too.
    if ((ieee & 0x7fffffffu) == 0) {
        *out = 0;
        return true;
    }
    const uint32_t exponent = (ieee >> 23) & 0xffu;
    // Adding 2 must still fit in 8 bits: 253 becomes 255, but 254 would overflow. Infinity and
    // NaN, with exponent 255, are refused here as well.
    if (exponent >= 254)
        return false;
    const uint32_t sign = ieee >> 31;
    *out = ((exponent + 2) << 24) | (sign << 23) | (ieee & 0x7fffffu);
    return true;
}

// Reads the digits as years since 1900, month and day: 930115 is 15 January 1993, and the seven
// digits of 1040229 are 29 February 2004.
QDate ToDate(float value)
{
    const QString digits = digitsOf(value);
    if (digits.isEmpty() || digits.startsWith('-') || digits.size() < 6)
        return QDate();
    int year = 0;
    int rest = 0;
    if (digits.size() == 6) {
        year = digits.left(2).toInt();
        rest = 2;
    } else {
        year = digits.left(3).toInt();
        rest = 3;
    }
    int month = digits.mid(rest, 2).toInt();
    int day = digits.mid(rest + 2, 2).toInt();
    // A month or day out of range becomes 1, but a day that its month lacks is not mended: 990230
    // gives an invalid date.
    if (month < 1 || month > 12)
        month = 1;
    if (day < 1 || day > 31)
        day = 1;
    return QDate(year + 1900, month, day);
}

// The number of digits decides the split, since leading zeros are lost in a number: 45 is 45
// seconds, 930 is 00:09:30 and 93015 is 09:30:15.
QTime ToTime(float value)
{
    const QString digits = digitsOf(value);
    if (digits.isEmpty() || digits.startsWith('-'))
        return QTime();
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    switch (digits.size()) {
    case 1:
    case 2:
        seconds = digits.toInt();
        break;
    case 3:
    case 4:
        minutes = digits.left(digits.size() - 2).toInt();
        seconds = digits.right(2).toInt();
        break;
    case 5:
    case 6:
        hours = digits.left(digits.size() - 4).toInt();
        minutes = digits.mid(digits.size() - 4, 2).toInt();
        seconds = digits.right(2).toInt();
        break;
    case 7:
        hours = digits.mid(1, 2).toInt();
        minutes = digits.mid(3, 2).toInt();
        seconds = (digits.left(1) + digits.mid(5, 2)).toInt();
        break;
    default:
        return QTime(0, 0, 0);
    }
    // Seconds that are too large are cut to 59, while wrong hours or minutes void the time: 93075
    // gives 09:30:59, but 97000 is invalid.
    if (seconds > 59)
        seconds = 59;
    if (hours > 23 || minutes > 59)
        return QTime();
    return QTime(hours, minutes, seconds);
}

QString MasterEntry::PeriodText() const
{
    QString text(QChar::fromLatin1(period));
    if (period == 'I')
        text += QStringLiteral("  ") + QString::number(timeBase);
    return text;
}

// Ensures that ConvertRecord finds its fields inside the record. The smallest layouts, 5 fields or
// 6 with a time, have no opening price. One more field adds it, and a further one is accepted but
// not read.
bool MasterEntry::Importable() const
{
    if (recordLength <= 0 || fields < 5 || fields > 8 || fields * 4 > recordLength)
        return false;
    switch (period) {
    case 'D':
    case 'W':
    case 'M':
    case 'Y':
        return fields <= 7;
    case 'I':
        // A time base of 0 would be a tick series, whose points are not
        // candles: such an entry is hidden from the list and never imported.
        return fields >= 6 && timeBase > 0;
    default:
        return false;
    }
}

QVector<MasterEntry> ReadMaster(const QString& folder, QString* refused)
{
    QVector<MasterEntry> entries;
    QFile file;
    const fx::FileOpen opened = fx::OpenFileSafely(folder + QStringLiteral("/MASTER"), fx::LinkRule::FollowToPlainFile,
                                                   fx::CutSaves::Leave, file);
    if (opened.outcome != fx::ReadOutcome::Read) {
        // A missing index leaves refused empty, so the caller can tell it from one that was turned
        // down.
        if (refused && opened.outcome != fx::ReadOutcome::Nothing)
            *refused = opened.why;
        return entries;
    }
    // The cap bounds the memory used but cuts off no entry, because a signed 16-bit count cannot
    // go past 32767.
    const QByteArray bytes = file.read(qMin<qint64>(opened.size, qint64(MasterRecord) * 65536));
    if (bytes.size() < MasterRecord)
        return entries;
    const int stated = qFromLittleEndian<int16_t>(bytes.constData());
    // The stated count is held to what the file contains: 530 bytes are 10 records, one of them
    // the header, so a stated 20 gives 9 entries. A negative count gives none.
    const int count = qMin(qMax(stated, 0), bytes.size() / MasterRecord - 1);
    for (int i = 0; i < count; ++i) {
        const char* record = bytes.constData() + MasterRecord * (i + 1);
        MasterEntry entry;
        entry.fileNumber = static_cast<unsigned char>(record[0]);
        entry.recordLength = static_cast<unsigned char>(record[3]);
        entry.fields = static_cast<unsigned char>(record[4]);
        entry.period = record[33];
        entry.timeBase = qFromLittleEndian<int16_t>(record + 34);
        // The symbol ends at a zero byte or after the 17 bytes left in the record, so it needs no
        // terminator.
        entry.symbol = QByteArray(record + 36, int(qstrnlen(record + 36, MasterRecord - 36)));
        entries.append(entry);
    }
    return entries;
}

QString DataFilePath(const QString& folder, const MasterEntry& entry)
{
    return folder + QStringLiteral("/F") + QString::number(entry.fileNumber) + QStringLiteral(".dat");
}

// Expects an entry that passes Importable and a record of its full length. out is written only on
// success.
bool ConvertRecord(const char* record, const MasterEntry& entry, CCandleDataPoint* out)
{
    bool ok = true;
    bool each = true;
    // Each call resets its own flag, so a failure is gathered in ok, where a later good field
    // cannot hide it.
    auto take = [&](int index) {
        const float value = fieldValue(record, index, &each);
        ok = ok && each;
        return value;
    };
    // An undated record (a date of 0 or fewer than six digits) is skipped
    // rather than stamped with today's date: a stamped record would put an
    // old price at today in the history.
    const QDate date = ToDate(take(0));
    if (!ok || !date.isValid())
        return false;
    QTime time(0, 0, 0);
    int at = 1;
    if (entry.period == 'I') {
        time = ToTime(take(1));
        if (!ok || !time.isValid())
            return false;
        at = 2;
    }
    // Layouts with an opening price are the one field longer ones; without
    // it the bar opens at its close.
    const bool withOpen = entry.period == 'I' ? entry.fields >= 7 : entry.fields >= 6;
    CCandleDataPoint candle;
    // The fields are taken strictly in file order. For 'I' with 7 fields, open is field 2, then
    // high 3, low 4, close 5 and volume 6.
    if (withOpen)
        candle.open = take(at++);
    candle.high = take(at++);
    candle.low = take(at++);
    candle.close = take(at++);
    candle.volume = take(at++);
    if (!withOpen)
        candle.open = candle.close;
    if (!ok)
        return false;
    const qint64 seconds = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    // The candle time is a signed 32-bit count of seconds, so dates before December 1901 or after
    // January 2038 are refused.
    if (seconds < INT32_MIN || seconds > INT32_MAX)
        return false;
    candle.time = int32_t(seconds);
    *out = candle;
    return true;
}

ImportResult ReadDataFile(const QString& path, const MasterEntry& entry)
{
    return ReadDataFile(path, entry, [](qint64) {});
}

namespace {
QString timeText(const QString& path, const MasterEntry& entry, bool last)
{
    if (entry.recordLength <= 0 || entry.fields * 4 > entry.recordLength || entry.fields < 2)
        return QString();
    QFile file;
    const fx::FileOpen opened = fx::OpenFileSafely(path, fx::LinkRule::FollowToPlainFile, fx::CutSaves::Leave, file);
    if (opened.outcome != fx::ReadOutcome::Read)
        return QString();
    // Whole records only: an unfinished one at the end is ignored. A file of 300 bytes with
    // records of 28 has 10, so the first time comes from record 1 and the last from record 9.
    const qint64 records = opened.size / entry.recordLength;
    if (records < 2)
        return QString();
    const qint64 index = last ? records - 1 : 1;
    if (!file.seek(index * entry.recordLength))
        return QString();
    const QByteArray record = file.read(entry.recordLength);
    if (record.size() != entry.recordLength)
        return QString();
    bool ok = true;
    // ok is not looked at: a date that cannot be converted reads as 0, which is no valid date and
    // gives an empty text.
    const QDate date = ToDate(fieldValue(record.constData(), 0, &ok));
    QString text = date.toString(QStringLiteral("dd.MM.yy"));
    if (entry.period == 'I')
        text += ' ' + ToTime(fieldValue(record.constData(), 1, &ok)).toString(QStringLiteral("hh:mm:ss"));
    return text;
}
} // namespace

QString FirstTime(const QString& path, const MasterEntry& entry)
{
    return timeText(path, entry, false);
}

QString LastTime(const QString& path, const MasterEntry& entry)
{
    return timeText(path, entry, true);
}
} // namespace eod
