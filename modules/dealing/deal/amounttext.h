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

// True when text holds a digit: a key refused after one would add to an
// amount already typed, never start one.
bool holdsDigits(const QString& text);

// What an edit changed in a field's text: before and after share head
// characters at the start and tail at the end; the rest of after is what
// the keystroke or the paste put in.
struct Edit
{
    int head = 0;
    int tail = 0;
    QString inserted;
};
Edit editBetween(const QString& before, const QString& after);

// True when after, the trader's typing, replaces the whole of before: none
// of what the field held is kept, and what was refused in it is past, as
// when he clears the field. Either the edit keeps no head and no tail of
// before, or after is just what typed put in (a key or a paste over all of
// before: "1" typed over a selected "15" keeps what only looks like its
// head, and "1" typed over a selected "1" changes nothing, yet starts the
// amount anew). An edit of an empty text replaces nothing.
bool replacesWhole(const QString& before, const QString& after, const QString& typed);
} // namespace amounttext
