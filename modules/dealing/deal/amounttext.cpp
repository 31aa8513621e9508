/*
 * Judges typed amounts by counting the digits in each group instead of converting leniently.
 * shapeOf counts the digits between separators; shapeOfMoney splits off the decimal part, has
 * shapeOf judge the rest and builds a C-form string, which readMoney converts. blankAfterDigits
 * works apart from these and only looks at the end of the text.
 */
#include "modules/dealing/deal/amounttext.h"

#include <QList>
#include <QLocale>

namespace amounttext {
namespace {
bool isApostrophe(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}
} // namespace

bool isGroupMark(QChar c, QChar group)
{
    return c == group || c.isSpace() || (isApostrophe(group) && isApostrophe(c));
}

Shape shapeOf(const QString& number, QChar group, QString* digits)
{
    digits->clear();
    if (number.isEmpty())
        return Shape::Incomplete;
    // One counter per group, begun with the digits before any separator: "1 500" gives {1, 3} and
    // is Good, "1 50" gives {1, 2} and "5 " gives {1, 0}, both Incomplete.
    QList<int> groups{0};
    for (const QChar c : number) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++groups.last();
            digits->append(c);
        } else if (isGroupMark(c, group)) {
            groups.append(0);
        } else {
            return Shape::Bad;
        }
    }
    // Only the length counts here, so leading zeros use up the ten digits too.
    if (digits->size() > 10)
        return Shape::Bad;
    if (groups.size() == 1)
        return Shape::Good;
    bool complete = groups.first() > 0;
    if (groups.first() > 3)
        return Shape::Bad;
    for (int i = 1; i < groups.size(); ++i) {
        if (groups[i] > 3)
            return Shape::Bad;
        // No early return: a later group may still be too long, and Bad outranks Incomplete.
        if (groups[i] < 3)
            complete = false;
    }
    return complete ? Shape::Good : Shape::Incomplete;
}

Shape shapeOfMoney(const QString& text, const QLocale& locale, int decimals, QString* plain)
{
    plain->clear();
    const QChar point = locale.decimalPoint();
    const int at = text.indexOf(point);
    if (at < 0) {
        QString digits;
        const Shape shape = shapeOf(text, locale.groupSeparator(), &digits);
        *plain = digits;
        return shape;
    }
    // Whole money has no decimal point to type.
    if (decimals <= 0)
        return Shape::Bad;
    const QString whole = text.left(at);
    const QString fraction = text.mid(at + 1);
    // Stays empty for ".5", which then reads as "0.5"; "12." reads as "12".
    QString digits;
    // Groups left short before the decimal point can no longer be completed.
    if (!whole.isEmpty() && shapeOf(whole, locale.groupSeparator(), &digits) != Shape::Good)
        return Shape::Bad;
    if (fraction.size() > decimals)
        return Shape::Bad;
    for (const QChar c : fraction)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return Shape::Bad;
    if (whole.isEmpty() && fraction.isEmpty())
        return Shape::Incomplete;
    *plain = digits.isEmpty() ? QStringLiteral("0") : digits;
    if (!fraction.isEmpty())
        *plain += QLatin1Char('.') + fraction;
    return Shape::Good;
}

bool readMoney(const QString& text, const QLocale& locale, int decimals, double* value)
{
    QString plain;
    // Without trimming, a blank at the end would open an empty group and make "500 " Incomplete.
    if (shapeOfMoney(text.trimmed(), locale, decimals, &plain) != Shape::Good)
        return false;
    bool ok = false;
    const double read = QLocale::c().toDouble(plain, &ok);
    if (ok && value)
        *value = read;
    return ok;
}
QChar blankAfterDigits(const QString& text)
{
    int end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    // "5 " returns the blank; "5", " " and "x " return a null QChar.
    if (end == text.size() || end == 0 || !text.at(end - 1).isDigit())
        return QChar();
    return text.at(end);
}

} // namespace amounttext
