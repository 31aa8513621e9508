// Amounts as traders type them: digits grouped in threes from the right
// with the locale's group separator, and for money the locale's decimal
// point before at most two decimals. Text in any other form is never read
// as some other number: it is unreadable, and the caller says so.
//
// A blank groups digits in every locale (as it does in print everywhere,
// and the narrow or no-break space of some locales is no key traders
// have); where the locale groups with a typographic apostrophe the plain
// one groups too.
#pragma once

#include <QChar>
#include <QString>

class QLocale;

namespace amounttext {
// True when c, typed, separates groups where the locale groups with group.
bool isGroupMark(QChar c, QChar group);

enum class Shape {
    Good, // read as it stands
    Incomplete, // not readable yet, but typing on can make it so
    Bad, // no more typing makes it an amount
};

// The digits of a whole amount, with group only between groups of three
// from the right. A group still short of three digits (or a separator at
// the end) can be completed by typing on; a longer group, another
// character or more digits than an int holds cannot.
Shape shapeOf(const QString& number, QChar group, QString* digits);

// An amount of money: a whole amount as above, then optionally the
// locale's decimal point and at most decimals digits (with no decimals, no
// decimal point either). plain gets the
// amount in the C form ("10000.5"), without groups.
Shape shapeOfMoney(const QString& text, const QLocale& locale, int decimals, QString* plain);

// The money amount in text (blanks around it allowed), or false when the
// text is not one as shapeOfMoney reads it: unreadable is never 0.
bool readMoney(const QString& text, const QLocale& locale, int decimals, double* value);

// The blank typed after the last digit of text, which may group the next
// three digits ("5 000" typed key by key); a null QChar when text does not
// end so. Fields keep it (while what they hold with it can still become an
// amount) and read the text without it.
QChar blankAfterDigits(const QString& text);

} // namespace amounttext
