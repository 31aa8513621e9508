// Numbers as texts with the user's group separator and decimal point, and
// such texts read back as numbers. One short-lived value per number.
#pragma once

#include "modkit/records/mainwindowrecords.h"

#include <QChar>
#include <QString>

class MoneyString
{
public:
    explicit MoneyString(const mwiSeparators& separators);
    MoneyString(const mwiSeparators& separators, unsigned short value);
    MoneyString(const mwiSeparators& separators, unsigned int value);
    MoneyString(const mwiSeparators& separators, unsigned long value);
    MoneyString(const mwiSeparators& separators, short value);
    MoneyString(const mwiSeparators& separators, int value);
    MoneyString(const mwiSeparators& separators, long value);
    MoneyString(const mwiSeparators& separators, long long value);
    MoneyString(const mwiSeparators& separators, double value, int digits);
    MoneyString(const mwiSeparators& separators, float value, int digits);
    // The text with the source's separators turned into the target's; the object keeps the target's.
    MoneyString(const mwiSeparators& target, const mwiSeparators& source, const QString& text);

    static QChar GetDecimalPoint(const mwiSeparators& separators);
    static QChar GetGroupSeparator(const mwiSeparators& separators);
    QChar GetDecimalPoint() const { return GetDecimalPoint(m_separators); }
    QChar GetGroupSeparator() const { return GetGroupSeparator(m_separators); }

    // The digits with a separator before every group of three from the right; "-" in front when negative.
    QString GetString(const QString& digits, bool negative) const;
    QString PrepareIntegerPart(unsigned long value) const;
    QString PrepareIntegerPart(long value) const;
    QString PrepareIntegerPart(long long value) const;
    QString PrepareFloatPart(double value, int digits) const;
    // Group separators removed, the decimal point made ".".
    QString PrepareFromDigit(const QString& text) const;

    double toDouble(const QString& text, bool* ok = nullptr) const;
    float toFloat(const QString& text, bool* ok = nullptr) const;
    long long toLLong(const QString& text, bool* ok = nullptr) const;
    unsigned long toULong(const QString& text, bool* ok = nullptr) const;
    long toLong(const QString& text, bool* ok = nullptr) const;
    unsigned int toUInt(const QString& text, bool* ok = nullptr) const;
    int toInt(const QString& text, bool* ok = nullptr) const;
    unsigned short toUShort(const QString& text, bool* ok = nullptr) const;
    short toShort(const QString& text, bool* ok = nullptr) const;

    mwiSeparators m_separators;
    QString m_string;
};

// The magnitude of the value rounded to the decimals; trailing zeros after
// the decimal point dropped when asked, and a decimal point left last dropped.
QString FromValueToString(double value, const mwiSeparators& separators, int digits, bool trimZeros);
