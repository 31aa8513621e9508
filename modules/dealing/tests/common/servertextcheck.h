// A strict reading of the markup the server-text rewrite writes, apart from
// the rewrite's own code: every element and attribute it meets must be one
// the kept list below names, every value of the form the list gives, every
// character outside a tag plain or one of our four escapes. Used by the
// dealing tests and by the server text's fuzz target, with a table of
// hostile texts and what must never reach the markup from them.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace dealingtest {

// The form an attribute's value must have.
enum class KeptValue {
    Address, // a web address with a host, or a mail address with at most a subject and a body
    Colour, // #rgb, #rrggbb or a name of KeptColourNames
    Number, // a whole number from low to high
    Pixels, // pixels from low to high, at most two decimals
    Length, // pixels from low to high, or a percentage up to 100, at most two decimals
    Word, // one of the words of `words`, separated by spaces
    FontSize // 1 to 7, or -3 to +4 signed
};

// An element the rewrite may write. A void element has no closing tag; an
// element that keeps line breaks may hold new-line and tab characters in its
// words.
struct KeptElement
{
    const char* name;
    bool isVoid;
    bool keepsLineBreaks;
};

// An attribute the rewrite may write on an element, and its value's form.
struct KeptAttribute
{
    const char* element;
    const char* name;
    KeptValue form;
    int low;
    int high;
    const char* words;
};

// The kept list: the elements and attributes the written markup may hold,
// and nothing else. Everything the rewrite keeps is added here, and only
// here, for the strict reading to accept it.
extern const KeptElement ServerTextKeptElements[];
extern const int ServerTextKeptElementCount;
extern const KeptAttribute ServerTextKeptAttributes[];
extern const int ServerTextKeptAttributeCount;
extern const char* const KeptColourNames[];
extern const int KeptColourNameCount;

// The characters the rewrite writes as numbered references, and only so:
// the five numbers Windows-1252 leaves undefined, read as the control
// characters of those numbers. Nothing else is written as a number.
extern const int ServerTextNumberedCharacters[];
extern const int ServerTextNumberedCharacterCount;

// What in the written markup lies outside the kept list, or nothing.
QString ServerMarkupFault(const QString& markup);

// A text a hostile server may send, and what must never be in the markup
// written from it (compared without regard to case).
struct HostileServerText
{
    QString name;
    QString text;
    QStringList never;
};
QVector<HostileServerText> HostileServerTexts();

// What is wrong with the markup written from a hostile text, or nothing:
// the strict reading's fault, or a string it must never hold.
QString HostileMarkupFault(const HostileServerText& hostile, const QString& markup);

} // namespace dealingtest
