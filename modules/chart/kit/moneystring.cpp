/*
 * Formats numbers with the chosen decimal and group separators and parses such text back. The
 * constructors widen their argument and end in PrepareIntegerPart or PrepareFloatPart, which share
 * GetString for the grouping; the result is kept in m_string. The parsers go the other way:
 * PrepareFromDigit strips the grouping, then Qt converts. Parsing uses only the separators of the
 * object, not its stored text, so an object built from separators alone is enough for it.
 */
#include "modules/chart/kit/moneystring.h"

#include "modkit/text/helpers.h"


#include <cmath>

MoneyString::MoneyString(const mwiSeparators& separators) : m_separators(separators)
{
}

MoneyString::MoneyString(const mwiSeparators& separators, unsigned short value)
    : MoneyString(separators, static_cast<unsigned long>(value))
{
}

MoneyString::MoneyString(const mwiSeparators& separators, unsigned int value)
    : MoneyString(separators, static_cast<unsigned long>(value))
{
}

MoneyString::MoneyString(const mwiSeparators& separators, unsigned long value) : m_separators(separators)
{
    m_string = PrepareIntegerPart(value);
}

MoneyString::MoneyString(const mwiSeparators& separators, short value)
    : MoneyString(separators, static_cast<long>(value))
{
}

MoneyString::MoneyString(const mwiSeparators& separators, int value)
    : MoneyString(separators, static_cast<long>(value))
{
}

MoneyString::MoneyString(const mwiSeparators& separators, long value) : m_separators(separators)
{
    m_string = PrepareIntegerPart(value);
}

MoneyString::MoneyString(const mwiSeparators& separators, long long value) : m_separators(separators)
{
    m_string = PrepareIntegerPart(value);
}

MoneyString::MoneyString(const mwiSeparators& separators, double value, int digits) : m_separators(separators)
{
    m_string = PrepareFloatPart(value, digits);
}

MoneyString::MoneyString(const mwiSeparators& separators, float value, int digits)
    : MoneyString(separators, static_cast<double>(value), digits)
{
}

MoneyString::MoneyString(const mwiSeparators& target, const mwiSeparators& source, const QString& text)
    : m_separators(target), m_string(text)
{
    // Placeholders keep a separator that is both source and target from being replaced twice.
    m_string.replace(GetDecimalPoint(source), QChar('d'));
    // From comma groups and a decimal point to space groups and a decimal comma, "1,234.5" becomes
    // "1,234d5", "1g234d5", "1g234,5" and finally "1 234,5". The text must hold no d or g of its
    // own, as those would turn into separators.
    m_string.replace(GetGroupSeparator(source), QChar('g'));
    m_string.replace(QChar('d'), GetDecimalPoint(target));
    m_string.replace(QChar('g'), GetGroupSeparator(target));
}

QChar MoneyString::GetDecimalPoint(const mwiSeparators& separators)
{
    // Any setting other than 1 means a point; likewise a space for groups below.
    return separators.decimalPoint == 1 ? QChar(',') : QChar('.');
}

QChar MoneyString::GetGroupSeparator(const mwiSeparators& separators)
{
    return separators.groupSeparator == 1 ? QChar(',') : QChar(' ');
}

// Groups plain digits in threes from the right. A minus in the input is removed first so that it
// is not counted as a digit; only the flag puts it back.
QString MoneyString::GetString(const QString& digits, bool negative) const
{
    QString text = digits;
    text.remove(QChar('-'));
    if (text.size() > 3) {
        const QChar group = GetGroupSeparator();
        // The step is 4 because each inserted separator lengthens the text by one. For 1234567 the
        // first pass gives "1234 567", then offset 7 of 8 gives "1 234 567", and 11 ends the loop.
        // With six digits, offset 7 meets size 7 and no separator is put in front.
        for (int offset = 3; offset < text.size(); offset += 4)
            text.insert(text.size() - offset, group);
    }
    if (negative)
        text.insert(0, QChar('-'));
    return text;
}

QString MoneyString::PrepareIntegerPart(unsigned long value) const
{
    return GetString(QString::number(value), false);
}

QString MoneyString::PrepareIntegerPart(long value) const
{
    // The magnitude as an unsigned value: the smallest value has no positive counterpart.
    const unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    return GetString(QString::number(magnitude), value < 0);
}

QString MoneyString::PrepareIntegerPart(long long value) const
{
    // The digits may carry a minus here, which GetString strips; the value is never negated, so
    // the smallest one does not overflow.
    return GetString(QString::number(value), value < 0);
}

QString MoneyString::PrepareFloatPart(double value, int digits) const
{
    const bool negative = value < 0.0;
    // The cast below cuts off the fraction, so a carry must reach the whole part before it: 1.999
    // at two digits has to become 2 here to fit the "00" taken from "2.00".
    const double rounded = roundFloat(std::fabs(value), digits);
    QString whole;
    // The bound is 2^63, the first value a long long cannot hold; casting it would be undefined.
    if (rounded < 9223372036854775808.0) {
        whole = PrepareIntegerPart(static_cast<long long>(rounded));
    } else {
        // Beyond 64 bits the digits come from the fixed-point text itself.
        const QString fixed = QString::number(rounded, 'f', 0);
        whole = GetString(fixed.section(QChar('.'), 0, 0), false);
    }
    const QString fixed = QString::number(value, 'f', digits);
    // With zero digits the fixed text has no point, and the whole part stands alone.
    const int point = fixed.indexOf(QChar('.'));
    QString text = point < 0 ? whole : whole + GetDecimalPoint() + fixed.mid(point + 1);
    if (negative)
        text.insert(0, QChar('-'));
    return text;
}

QString MoneyString::PrepareFromDigit(const QString& text) const
{
    // With space groups and a decimal comma, "1 234,5" becomes "1234.5", the form Qt's
    // locale-independent conversions accept.
    QString plain = text;
    plain.remove(GetGroupSeparator());
    plain.replace(GetDecimalPoint(), QChar('.'));
    return plain;
}

double MoneyString::toDouble(const QString& text, bool* ok) const
{
    return PrepareFromDigit(text).toDouble(ok);
}

float MoneyString::toFloat(const QString& text, bool* ok) const
{
    return PrepareFromDigit(text).toFloat(ok);
}

long long MoneyString::toLLong(const QString& text, bool* ok) const
{
    // The integer parsers take no fraction: "12.5" gives 0 and sets ok to false.
    return PrepareFromDigit(text).toLongLong(ok, 10);
}

unsigned long MoneyString::toULong(const QString& text, bool* ok) const
{
    return PrepareFromDigit(text).toULong(ok, 10);
}

long MoneyString::toLong(const QString& text, bool* ok) const
{
    return PrepareFromDigit(text).toLong(ok, 10);
}

unsigned int MoneyString::toUInt(const QString& text, bool* ok) const
{
    return PrepareFromDigit(text).toUInt(ok, 10);
}

int MoneyString::toInt(const QString& text, bool* ok) const
{
    return PrepareFromDigit(text).toInt(ok, 10);
}

unsigned short MoneyString::toUShort(const QString& text, bool* ok) const
{
    return PrepareFromDigit(text).toUShort(ok, 10);
}

short MoneyString::toShort(const QString& text, bool* ok) const
{
    // A number outside the type's range fails as well: "40000" gives 0 with ok false.
    return PrepareFromDigit(text).toShort(ok, 10);
}

// Returns the magnitude only, since fabs drops the sign: -2.5 at two digits gives "2.50", or "2.5"
// with trimming.
QString FromValueToString(double value, const mwiSeparators& separators, int digits, bool trimZeros)
{
    QString text = MoneyString(separators, std::fabs(roundFloat(value, digits)), digits).m_string;
    const QChar point = MoneyString::GetDecimalPoint(separators);
    // Only zeros after the decimal point go: those of the whole part carry value.
    if (trimZeros && text.contains(point))
        TruncateCh(text, QChar('0'));
    // When the whole fraction was zeros, trimming "3.00" leaves "3.", and the bare point goes too.
    if (text.endsWith(point))
        text.chop(1);
    return text;
}
