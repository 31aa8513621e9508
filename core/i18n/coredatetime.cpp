/*
 * Turns dates and times into text by scanning a pattern for runs of equal letters, with month
 * names looked up through the core's translations. FormatTime converts a count of seconds to a
 * moment and hands it to FormatDateTime, and the two functions with an out pointer wrap these for
 * modules. GetDateTimeFunctions gives modules the addresses of those wrappers.
 */
#include "core/i18n/coredatetime.h"

#include "core/app/core.h"

namespace {
// These must match the upper-case abbreviations under which InsertCoreTranslations registers the
// month names.
const char* const MonthKeys[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

QString monthText(const char* prefix, int month)
{
    if (month < 1 || month > 12)
        return QString();
    // Month 3 with prefix "CO00" gives "CO00MAR", the short name, and with "CO01" the long one.
    // Without a core instance the key itself is returned.
    const QByteArray key = QByteArray(prefix) + MonthKeys[month - 1];
    if (CCore* core = CCore::Instance())
        return core->Translate(key.constData());
    return QString::fromLatin1(key);
}

QString twoDigits(int value)
{
    return QString("%1").arg(value, 2, 10, QChar('0'));
}
} // namespace

QString ShortMonthName(int month)
{
    return monthText("CO00", month);
}

QString LongMonthName(int month)
{
    return monthText("CO01", month);
}

// An invalid moment gives an empty text. The pattern goes through Latin-1, so characters outside
// it are not kept.
QString FormatDateTime(const QDateTime& moment, const QString& format)
{
    QString result;
    if (!moment.isValid())
        return result;
    const QDate date = moment.date();
    const QTime time = moment.time();
    const QByteArray pattern = format.toLatin1();
    const int length = pattern.size();
    int position = 0;
    while (position < length) {
        const char c = pattern[position];
        // The run length picks the field. A run with no field of its own copies one letter and is
        // measured again: on the 5th, "ddd" gives "d" and then "05", and a lone "m" stays "m".
        int run = 1;
        while (position + run < length && pattern[position + run] == c)
            ++run;
        int advance = 1;
        if (c == 'd' && run == 1) {
            result += QString::number(date.day());
        } else if (c == 'd' && run == 2) {
            result += twoDigits(date.day());
            advance = 2;
        } else if (c == 'M' && run == 1) {
            result += QString::number(date.month());
        } else if (c == 'M' && run == 2) {
            result += twoDigits(date.month());
            advance = 2;
        } else if (c == 'M' && run == 3) {
            result += ShortMonthName(date.month());
            advance = 3;
        } else if (c == 'M' && run == 4) {
            result += LongMonthName(date.month());
            advance = 4;
        } else if (c == 'y' && run == 4) {
            result += QString("%1").arg(date.year(), 4, 10, QChar('0'));
            advance = 4;
        } else if (c == 'h' && run == 1) {
            result += QString::number(time.hour());
        } else if (c == 'h' && run == 2) {
            result += twoDigits(time.hour());
            advance = 2;
        } else if (c == 'm' && run == 2) {
            result += twoDigits(time.minute());
            advance = 2;
        } else if (c == 's' && run == 2) {
            result += twoDigits(time.second());
            advance = 2;
        } else {
            result += QChar::fromLatin1(c);
        }
        position += advance;
    }
    return result;
}

QString FormatTime(long seconds, const QString& format, bool utc)
{
    // The seconds are read as an unsigned 32-bit count, as the records keep them.
    QDateTime moment = QDateTime::fromSecsSinceEpoch(qint64(uint32_t(seconds)), Qt::LocalTime);
    // The instant stays the same; only the clock it is shown on changes.
    if (utc)
        moment = moment.toTimeSpec(Qt::UTC);
    return FormatDateTime(moment, format);
}

void DateTimeToText(const QDateTime& moment, const QString& format, QString* out)
{
    if (out)
        *out = FormatDateTime(moment, format);
}

void TimeToText(long seconds, const QString& format, bool utc, QString* out)
{
    if (out)
        *out = FormatTime(seconds, format, utc);
}

int CCore::GetDateTimeFunctions(coreDateTimeFunctions* record) const
{
    if (!record)
        return 1;
    record->dateTimeToText = &DateTimeToText;
    record->timeToText = &TimeToText;
    return 0;
}
