// The core's date and time texts: one pattern language for every module
// (d, dd, M, MM, MMM, MMMM, yyyy, h, hh, mm, ss; everything else is copied),
// with month names from the core's translations.
#pragma once

#include <QDateTime>
#include <QString>

QString ShortMonthName(int month);
QString LongMonthName(int month);
QString FormatDateTime(const QDateTime& moment, const QString& format);
QString FormatTime(long seconds, const QString& format, bool utc);
void DateTimeToText(const QDateTime& moment, const QString& format, QString* out);
void TimeToText(long seconds, const QString& format, bool utc, QString* out);
