/*
 * Checks a string of markup against fixed tables and returns words for the first fault, or an
 * empty string when there is none. ServerMarkupFault walks the string once from left to right with
 * a stack of open elements; an attribute's value is unescaped first and then passed to valueFault,
 * which picks the check by the form in the attribute's table row. Nothing is repaired: the first
 * fault ends the walk. HostileServerTexts supplies inputs with strings that must not survive, and
 * HostileMarkupFault runs the strict walk before it searches for them. The tables are constant, so
 * the calls need no order.
 */
#include "modules/dealing/tests/common/servertextcheck.h"

#include <QUrl>
#include <QUrlQuery>

#include <vector>

namespace dealingtest {

// Names are compared exactly, so they stand here in lower case. Only br and hr are void, and only
// pre lets line breaks through.
const KeptElement ServerTextKeptElements[] = {
    {"b", false, false},      {"i", false, false},      {"u", false, false},     {"s", false, false},
    {"em", false, false},     {"strong", false, false}, {"span", false, false},  {"font", false, false},
    {"a", false, false},      {"sup", false, false},    {"sub", false, false},   {"br", true, false},
    {"p", false, false},      {"h1", false, false},     {"h2", false, false},    {"h3", false, false},
    {"h4", false, false},     {"h5", false, false},     {"h6", false, false},    {"div", false, false},
    {"center", false, false}, {"pre", false, true},     {"hr", true, false},     {"ul", false, false},
    {"ol", false, false},     {"li", false, false},     {"table", false, false}, {"tr", false, false},
    {"td", false, false},     {"th", false, false},
};
// Taken from the array itself, so a new row is counted without a change here. The header declares
// the array without a size, so other files need this count to walk it.
const int ServerTextKeptElementCount = int(sizeof(ServerTextKeptElements) / sizeof(ServerTextKeptElements[0]));

// A row allows one attribute on one element, which is why align is repeated for each element that
// may have it. The two numbers are read for Number, Pixels and Length, and the words for Word
// alone. Spans start at 2, so a written colspan of 1 is a fault.
const KeptAttribute ServerTextKeptAttributes[] = {
    {"a", "href", KeptValue::Address, 0, 0, nullptr},
    {"font", "color", KeptValue::Colour, 0, 0, nullptr},
    {"font", "size", KeptValue::FontSize, 0, 0, nullptr},
    {"table", "border", KeptValue::Number, 0, 8, nullptr},
    {"table", "cellpadding", KeptValue::Pixels, 0, 32, nullptr},
    {"table", "cellspacing", KeptValue::Pixels, 0, 32, nullptr},
    {"table", "width", KeptValue::Length, 0, 4096, nullptr},
    {"table", "bgcolor", KeptValue::Colour, 0, 0, nullptr},
    {"td", "colspan", KeptValue::Number, 2, 4096, nullptr},
    {"td", "rowspan", KeptValue::Number, 2, 4096, nullptr},
    {"td", "valign", KeptValue::Word, 0, 0, "top middle bottom"},
    {"th", "colspan", KeptValue::Number, 2, 4096, nullptr},
    {"th", "rowspan", KeptValue::Number, 2, 4096, nullptr},
    {"th", "valign", KeptValue::Word, 0, 0, "top middle bottom"},
    {"table", "align", KeptValue::Word, 0, 0, "left center right justify"},
    {"td", "align", KeptValue::Word, 0, 0, "left center right justify"},
    {"th", "align", KeptValue::Word, 0, 0, "left center right justify"},
    {"p", "align", KeptValue::Word, 0, 0, "left center right justify"},
    {"div", "align", KeptValue::Word, 0, 0, "left center right justify"},
    {"h1", "align", KeptValue::Word, 0, 0, "left center right justify"},
    {"h2", "align", KeptValue::Word, 0, 0, "left center right justify"},
    {"h3", "align", KeptValue::Word, 0, 0, "left center right justify"},
    {"h4", "align", KeptValue::Word, 0, 0, "left center right justify"},
    {"h5", "align", KeptValue::Word, 0, 0, "left center right justify"},
    {"h6", "align", KeptValue::Word, 0, 0, "left center right justify"},
};
const int ServerTextKeptAttributeCount = int(sizeof(ServerTextKeptAttributes) / sizeof(ServerTextKeptAttributes[0]));

// Compared exactly, so "Red" is a fault where "red" passes.
const char* const KeptColourNames[] = {"black", "white",  "red",    "green",  "blue",    "yellow", "gray",
                                       "grey",  "silver", "maroon", "purple", "fuchsia", "lime",   "olive",
                                       "navy",  "teal",   "aqua",   "orange", "brown"};
const int KeptColourNameCount = int(sizeof(KeptColourNames) / sizeof(KeptColourNames[0]));

// referenceAt spells these in decimal with a semicolon: &#129; passes, while the same character as
// &#x81; is a fault.
const int ServerTextNumberedCharacters[] = {129, 141, 143, 144, 157};
const int ServerTextNumberedCharacterCount =
    int(sizeof(ServerTextNumberedCharacters) / sizeof(ServerTextNumberedCharacters[0]));

namespace {
// Gives a pointer into the table, never a copy, so two elements of one name have the same address;
// the check of closing tags relies on that. Null for a name not listed, the empty one included.
const KeptElement* keptElement(const QString& name)
{
    for (int i = 0; i < ServerTextKeptElementCount; ++i)
        if (name == QLatin1String(ServerTextKeptElements[i].name))
            return &ServerTextKeptElements[i];
    return nullptr;
}

// Both names must match in the same row: width is found for table but not for td.
const KeptAttribute* keptAttribute(const QString& element, const QString& name)
{
    for (int i = 0; i < ServerTextKeptAttributeCount; ++i)
        if (element == QLatin1String(ServerTextKeptAttributes[i].element) &&
            name == QLatin1String(ServerTextKeptAttributes[i].name))
            return &ServerTextKeptAttributes[i];
    return nullptr;
}

// Limited to ASCII, since QChar's own tests would also take letters of other scripts. Digits are
// needed for h1 to h6.
bool isLowerLetterOrDigit(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

// Covers 0 to 31 and 127 to 159, so new line and tab count as controls too. The separators 0x2028
// and 0x2029 do not, and callers test for them apart.
bool isControl(ushort u)
{
    return u < 0x20 || (u >= 0x7f && u < 0xa0);
}

// After an '&' at pos: the length of one of our escapes there, or 0.
int escapeAt(const QString& markup, int pos)
{
    // The semicolon belongs to the escape, so "&lt" without one gives 0. No escape is the
    // beginning of another, so their order does not matter.
    for (const char* escape : {"&amp;", "&lt;", "&gt;", "&quot;"})
        if (markup.midRef(pos).startsWith(QLatin1String(escape)))
            return int(qstrlen(escape));
    return 0;
}

// After an '&' at pos outside a tag: the length of one of our escapes or
// of a numbered character of the list there, or 0.
int referenceAt(const QString& markup, int pos)
{
    if (const int length = escapeAt(markup, pos))
        return length;
    // Tried here and not in escapeAt, which is what unescaped uses, so a numbered character passes
    // between tags but not inside an attribute's value.
    for (int i = 0; i < ServerTextNumberedCharacterCount; ++i) {
        // The semicolon keeps a longer number apart: without it, "&#1290;" would be taken for 129.
        const QString numbered = QStringLiteral("&#%1;").arg(ServerTextNumberedCharacters[i]);
        if (markup.midRef(pos).startsWith(numbered))
            return numbered.size();
    }
    return 0;
}

// Whether a number of pixels written in plain digits, at most two decimals
// after a point, lies from low to high.
bool pixelsIn(const QString& value, int low, int high)
{
    // "12.50" splits into 12 and 50; without a point the whole value is the first part.
    const int point = value.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? value : value.left(point);
    const QString decimals = point < 0 ? QString() : value.mid(point + 1);
    // Digits are needed on both sides of a point, so "", ".5", "5." and "1.234" all fail.
    if (whole.isEmpty() || whole.size() > 6 || (point >= 0 && (decimals.isEmpty() || decimals.size() > 2)))
        return false;
    for (const QChar c : whole + decimals)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const double number = value.toDouble();
    // Both ends belong to the range: with a high of 32, "32" and "32.00" pass and "32.01" does
    // not.
    return number >= low && number <= high;
}

// Whether a whole number written in plain digits (a sign where allowed)
// lies from low to high.
bool numberIn(const QString& value, int low, int high, bool signedForm = false)
{
    // Six characters, the sign included, always fit an int.
    if (value.isEmpty() || value.size() > 6)
        return false;
    int i = 0;
    if (signedForm && (value.at(0) == QLatin1Char('+') || value.at(0) == QLatin1Char('-')))
        ++i;
    // A sign with no digit after it.
    if (i == value.size())
        return false;
    // Checked by hand because toInt would accept a sign even where signedForm is false. Leading
    // zeros pass: "07" is read as 7.
    for (int k = i; k < value.size(); ++k)
        if (value.at(k) < QLatin1Char('0') || value.at(k) > QLatin1Char('9'))
            return false;
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok && number >= low && number <= high;
}

// Characters a written address holds only escaped.
bool plainAddressCharacter(QChar c)
{
    // Space, controls and all that is not ASCII must be percent-encoded in an address.
    const ushort u = c.unicode();
    if (u <= 0x20 || u >= 0x7f)
        return false;
    // The percent sign is not among these, as the escapes themselves need it. The cast to char
    // loses nothing, since the test above leaves only ASCII.
    return !QByteArray("\"<>\\^`{|}").contains(char(u));
}

// Expects the address already unescaped from the markup. The raw characters come first, then the
// decoded ones, then the parsed parts, and the first fault is returned. Web addresses are done
// once they have a host; mail addresses go on to the checks of recipient and fields.
QString addressFault(const QString& address)
{
    for (const QChar c : address)
        if (!plainAddressCharacter(c))
            return QStringLiteral("an address with a character unescaped: %1").arg(address);
    // "%0A" consists of plain characters and passes the loop above; its line break shows only
    // after decoding.
    for (const QChar c : QUrl::fromPercentEncoding(address.toUtf8()))
        if (isControl(c.unicode()) || c.unicode() == 0x2028 || c.unicode() == 0x2029)
            return QStringLiteral("an address holding a control character: %1").arg(address);
    // Strict mode refuses a malformed address, where QUrl's default mode would try to correct it
    // and so accept it.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return QStringLiteral("an address not well formed: %1").arg(address);
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        // "http:/x" parses but has no host, so it names no server.
        if (url.host().isEmpty())
            return QStringLiteral("a web address with no host: %1").arg(address);
        return QString();
    }
    // An address without a scheme, such as "//host/x" or a relative path, has an empty one and
    // ends here as well.
    if (url.scheme() != QLatin1String("mailto"))
        return QStringLiteral("an address of another scheme: %1").arg(address);
    if (url.path().isEmpty() || !url.host().isEmpty() || url.hasFragment())
        return QStringLiteral("a mail address of another form: %1").arg(address);
    // A mail program reads the address decoded.
    const QString decoded = url.path(QUrl::FullyDecoded);
    // A plain '?' starts the query and is never part of the path, so one found here was written as
    // %3F. Commas and semicolons are caught plain or encoded, because each can separate
    // recipients.
    if (decoded.count(QLatin1Char('@')) > 1 || decoded.contains(QLatin1Char('?')) ||
        decoded.contains(QLatin1Char('&')) || decoded.contains(QLatin1Char('#')) ||
        decoded.contains(QLatin1Char(',')) || decoded.contains(QLatin1Char(';')))
        return QStringLiteral("a mail address naming more than one address or a field: %1").arg(address);
    // Names already met, so that a second subject or a second body is a fault.
    QStringList fields;
    for (const auto& item : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        // The names come decoded and are compared exactly, so an encoded spelling is judged by
        // what it stands for, and "Subject" is refused.
        if ((item.first != QLatin1String("subject") && item.first != QLatin1String("body")) ||
            fields.contains(item.first))
            return QStringLiteral("a mail address with a field of another kind: %1").arg(address);
        fields << item.first;
    }
    return QString();
}

QString colourFault(const QString& colour)
{
    // Four characters are #rgb and seven are #rrggbb. Another length, as in "#ff000080", drops to
    // the names below and matches none of them.
    if (colour.startsWith(QLatin1Char('#')) && (colour.size() == 4 || colour.size() == 7)) {
        for (int i = 1; i < colour.size(); ++i) {
            const ushort u = colour.at(i).unicode();
            if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
                return QStringLiteral("a colour of another form: %1").arg(colour);
        }
        return QString();
    }
    for (int i = 0; i < KeptColourNameCount; ++i)
        if (colour == QLatin1String(KeptColourNames[i]))
            return QString();
    return QStringLiteral("a colour of another form: %1").arg(colour);
}

// Returns an empty string for a good value, otherwise a fault that quotes it. The value must
// already be unescaped.
QString valueFault(const KeptAttribute& kept, const QString& value)
{
    switch (kept.form) {
    case KeptValue::Address:
        return addressFault(value);
    case KeptValue::Colour:
        return colourFault(value);
    case KeptValue::Number:
        // The signed form is left off, so "+2" is a fault even where 2 is in range.
        return numberIn(value, kept.low, kept.high) ? QString() : QStringLiteral("a number out of its range: ") + value;
    case KeptValue::Pixels:
        return pixelsIn(value, kept.low, kept.high) ? QString() : QStringLiteral("pixels out of their range: ") + value;
    case KeptValue::Length:
        // A percentage has its own range of 0 to 100, and the numbers in the table apply to pixels
        // alone: for a table's width "4096" passes and "101%" does not. A lone "%" leaves nothing
        // to read and fails.
        if (value.endsWith(QLatin1Char('%')))
            return pixelsIn(value.chopped(1), 0, 100) ? QString()
                                                      : QStringLiteral("a percentage out of range: ") + value;
        return pixelsIn(value, kept.low, kept.high) ? QString() : QStringLiteral("a length out of its range: ") + value;
    case KeptValue::Word:
        // Split and compared as whole words, since a plain search in the list would also accept
        // "mid" or "top middle".
        return QString::fromLatin1(kept.words).split(QLatin1Char(' ')).contains(value)
            ? QString()
            : QStringLiteral("a word not kept: ") + value;
    case KeptValue::FontSize:
        // The sign chooses the range, because a signed size is relative: "+0" and "+4" pass, while
        // "0", "+5" and "8" fail.
        if (value.startsWith(QLatin1Char('+')) || value.startsWith(QLatin1Char('-')))
            return numberIn(value, -3, 4, true) ? QString() : QStringLiteral("a font size out of range: ") + value;
        return numberIn(value, 1, 7) ? QString() : QStringLiteral("a font size out of range: ") + value;
    }
    // Each form of the enum returns above, so this is reached only by a number outside it.
    return QStringLiteral("a value of no form");
}

// The words of an attribute's value with our escapes read; a null string
// when they hold anything else.
QString unescaped(const QString& value)
{
    QString out;
    // The loop has no step of its own, as an escape moves it by several characters and a plain
    // character by one.
    for (int i = 0; i < value.size();) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('&')) {
            const int length = escapeAt(value, i);
            if (length == 0)
                return QString();
            const QStringRef escape = value.midRef(i, length);
            // escapeAt found one of four escapes, so after three comparisons only &quot; is left.
            // What is produced is not read again: "&amp;lt;" becomes "&lt;" and not "<".
            out += escape == QLatin1String("&amp;") ? QLatin1Char('&')
                : escape == QLatin1String("&lt;")   ? QLatin1Char('<')
                : escape == QLatin1String("&gt;")   ? QLatin1Char('>')
                                                    : QLatin1Char('"');
            i += length;
            continue;
        }
        // A raw quote needs no test, because the caller ends the value at the first one.
        if (c == QLatin1Char('<') || c == QLatin1Char('>'))
            return QString();
        out += c;
        ++i;
    }
    // A string to which nothing was added is null, and the caller takes null for a fault. An empty
    // value is therefore turned into one that is not null and is left to valueFault to judge.
    return out.isNull() ? QString(QLatin1String("")) : out;
}
} // namespace

// pos is the next character to read, and each branch below either moves it on or returns a fault.
// Empty markup has no fault.
QString ServerMarkupFault(const QString& markup)
{
    // Elements open at pos, the innermost last, as pointers into the kept table.
    std::vector<const KeptElement*> open;
    // Adds the offset, counted from 0, and up to forty characters from there to a fault's words.
    auto where = [&markup](int pos) { return QStringLiteral(" at %1: ").arg(pos) + markup.mid(pos, 40); };
    for (int pos = 0; pos < markup.size();) {
        const QChar c = markup.at(pos);
        const ushort u = c.unicode();
        if (c == QLatin1Char('&')) {
            const int length = referenceAt(markup, pos);
            if (length == 0)
                return QStringLiteral("an & outside our escapes") + where(pos);
            pos += length;
            continue;
        }
        // The '>' that ends a tag is consumed with its tag below, so one met here stands among the
        // words.
        if (c == QLatin1Char('>'))
            return QStringLiteral("a raw >") + where(pos);
        // Refused inside pre as well, unlike new line and tab.
        if (u == 0x2028 || u == 0x2029)
            return QStringLiteral("a separator of lines or paragraphs") + where(pos);
        if (isControl(u)) {
            bool kept = false;
            // An element around the innermost one counts too: a new line in a b inside a pre
            // passes. A carriage return is a fault everywhere.
            if (u == '\n' || u == '\t')
                for (const KeptElement* element : open)
                    kept = kept || element->keepsLineBreaks;
            if (!kept)
                return QStringLiteral("a control character %1").arg(u) + where(pos);
        }
        if (c != QLatin1Char('<')) {
            ++pos;
            continue;
        }
        // A tag, written as we write them.
        const int start = pos;
        ++pos;
        // The tests against the size matter here and below, as the markup may end right after a
        // '<'.
        const bool closing = pos < markup.size() && markup.at(pos) == QLatin1Char('/');
        if (closing)
            ++pos;
        const int nameStart = pos;
        // Stops at the first other character, so "<B>" and "< b" give an empty name, which the
        // table does not hold.
        while (pos < markup.size() && isLowerLetterOrDigit(markup.at(pos)))
            ++pos;
        const QString name = markup.mid(nameStart, pos - nameStart);
        const KeptElement* element = keptElement(name);
        if (!element)
            return QStringLiteral("a raw < or an element not kept") + where(start);
        if (closing) {
            // Nothing may stand between the name and the '>', so "</b >" is a fault.
            if (pos >= markup.size() || markup.at(pos) != QLatin1Char('>'))
                return QStringLiteral("a closing tag not ended") + where(start);
            // Only the innermost element can be closed, so "<b><i></b>" fails at its closing tag.
            // The test for an empty stack must come before back(), which is undefined on an empty
            // vector.
            if (element->isVoid || open.empty() || open.back() != element)
                return QStringLiteral("a closing tag of no element open") + where(start);
            open.pop_back();
            ++pos;
            continue;
        }
        QStringList named;
        // Takes exactly one space before an attribute. A second space, or one before the '>',
        // gives an empty key, which the next lookup refuses.
        while (pos < markup.size() && markup.at(pos) == QLatin1Char(' ')) {
            ++pos;
            const int keyStart = pos;
            while (pos < markup.size() && isLowerLetterOrDigit(markup.at(pos)))
                ++pos;
            const QString key = markup.mid(keyStart, pos - keyStart);
            const KeptAttribute* kept = keptAttribute(name, key);
            if (!kept)
                return QStringLiteral("an attribute not kept") + where(keyStart);
            if (named.contains(key))
                return QStringLiteral("an attribute written twice") + where(keyStart);
            named << key;
            if (!markup.midRef(pos).startsWith(QLatin1String("=\"")))
                return QStringLiteral("an attribute without a quoted value") + where(keyStart);
            pos += 2;
            // The first quote ends the value, so a quote within it has to be written as &quot;.
            const int end = markup.indexOf(QLatin1Char('"'), pos);
            if (end < 0)
                return QStringLiteral("an attribute's value not ended") + where(keyStart);
            // The form is checked on the unescaped value, since that is what a reader of the
            // markup will use: an address's "&amp;" is judged as '&'.
            const QString value = unescaped(markup.mid(pos, end - pos));
            if (value.isNull())
                return QStringLiteral("an attribute's value with markup") + where(keyStart);
            // Applies to all forms and even inside pre, as the allowance for line breaks covers
            // words and not values.
            for (const QChar v : value)
                if (isControl(v.unicode()) || v.unicode() == 0x2028 || v.unicode() == 0x2029)
                    return QStringLiteral("an attribute's value holding a control character") + where(keyStart);
            const QString fault = valueFault(*kept, value);
            if (!fault.isEmpty())
                return fault + where(keyStart);
            // Steps over the closing quote. Unless a space follows, the loop ends, and an
            // attribute glued on, as in colspan="2"onclick, fails at the test for '>'.
            pos = end + 1;
        }
        // "<br/>" ends here too, as the slash is neither a space nor a '>'.
        if (pos >= markup.size() || markup.at(pos) != QLatin1Char('>'))
            return QStringLiteral("a tag not ended as we end them") + where(start);
        ++pos;
        // A void element is never on the stack, so it cannot be left open and its closing tag is
        // refused above.
        if (!element->isVoid)
            open.push_back(element);
    }
    // Every element that is not void needs its closing tag, including td and li, where HTML would
    // let it be left out. Only the innermost one is named.
    if (!open.empty())
        return QStringLiteral("an element left open: ") + QLatin1String(open.back()->name);
    return QString();
}

// Each row has a name, the text as a server would send it, and the strings its markup must not
// hold. Where that list is empty, the strict reading alone decides. A row that lists "href"
// expects none of its links to come through as a link.
QVector<HostileServerText> HostileServerTexts()
{
    // Kept as characters so that rows can join them between literals; one row holds them both raw
    // and as numbered references, in decimal and in hexadecimal.
    const QChar lineSeparator(0x2028);
    const QChar paragraphSeparator(0x2029);
    // The forbidden strings are searched for in the words as well as in the tags, so a new row
    // must not list a string that its visible words may rightly keep. Many links here have a
    // single letter as their words for that reason.
    return {
        {QStringLiteral("raw angle brackets"),
         QStringLiteral("<b>1 < 2 and 3 > 2</b> <<i>x</i> <b <i>y</i> a<b2 </ b> <1> z<"),
         {}},
        {QStringLiteral("a script and a style block"),
         QStringLiteral("<b>x</b><script>alert(1)</script><style>b{color:red}</style><SCRIPT src=x.js></SCRIPT>"),
         {QStringLiteral("script"), QStringLiteral("alert"), QStringLiteral("color:red")}},
        {QStringLiteral("links of other schemes"),
         QStringLiteral("<a href=\"javascript:alert(1)\">a</a><a href=\" JaVaScRiPt:alert(2)\">b</a>"
                        "<a href=\"jav&#x09;ascript:alert(3)\">c</a><a href=\"data:text/html,<b>x</b>\">d</a>"
                        "<a href=\"file:///etc/passwd\">e</a><a href=\"//evil.example/x\">f</a>"
                        "<a href=\"vbscript:msgbox\">g</a><a href=\"ftp://evil.example/\">h</a>"
                        "<a href=\"http:/\">i</a><a href=\"mailto:\">j</a>"),
         {QStringLiteral("javascript"), QStringLiteral("alert"), QStringLiteral("data:"), QStringLiteral("file:"),
          QStringLiteral("evil.example"), QStringLiteral("vbscript"), QStringLiteral("href")}},
        {QStringLiteral("links with control characters"),
         QStringLiteral("<a href=\"http://127.0.0.1/a&#1;b\">a</a><a href=\"http://127.0.0.1/a%0Ab\">b</a>"
                        "<a href=\"https://127.0.0.1/%00\">c</a><a href=\"http://127.0.0.1/%e2%80%a8\">d</a>"
                        "<a href=\"mailto:desk@127.0.0.1?subject=a%0D%0ABcc:evil@x\">e</a>"
                        "<a href=\"http://127.0.0.1/a&#x7f;b\">f</a><a href=\"http://127.0.0.1/%7F\">g</a>"),
         {QStringLiteral("href"), QStringLiteral("evil")}},
        {QStringLiteral("a mail link's other fields"),
         QStringLiteral("<a href=\"mailto:desk@127.0.0.1?attach=/etc/passwd&amp;cc=evil@x&amp;bcc=evil@y&amp;"
                        "to=evil@z&amp;Attach=%2Fetc%2Fshadow&amp;in-reply-to=q\">write</a>"),
         {QStringLiteral("attach"), QStringLiteral("passwd"), QStringLiteral("shadow"), QStringLiteral("evil"),
          QStringLiteral("reply")}},
        {QStringLiteral("attributes not kept"),
         QStringLiteral("<b onclick=\"steal()\" style=\"font-size:1px\" class=\"c\" id=\"i\">x</b>"
                        "<font face=\"Wingdings\" style=\"color:white\" color=\"red\" onmouseover=\"steal()\">y</font>"
                        "<table background=\"x.png\"><tr><td onmouseover=\"steal()\" title=\"t\" colspan=2>z</td></tr>"
                        "</table><a href=\"http://127.0.0.1/\" target=\"_blank\" name=\"n\" onclick=\"steal()\">w</a>"),
         {QStringLiteral("onclick"), QStringLiteral("style"), QStringLiteral("class"), QStringLiteral("face"),
          QStringLiteral("wingdings"), QStringLiteral("background"), QStringLiteral("onmouseover"),
          QStringLiteral("steal"), QStringLiteral("title"), QStringLiteral("target"), QStringLiteral("name=")}},
        {QStringLiteral("attributes breaking out of their quotes"),
         QStringLiteral("<a href='http://127.0.0.1/\"onmouseover=\"steal()'>a</a>"
                        "<a href=\"http://127.0.0.1/x>y\">b</a><font color=red\"onclick=\"steal()>c</font>"
                        "<td colspan=\"2\"onclick=\"steal()\">d"),
         {QStringLiteral("onmouseover"), QStringLiteral("onclick"), QStringLiteral("steal")}},
        {QStringLiteral("colours of other forms"),
         QStringLiteral("<font color=\"rgb(255,0,0)\">a</font><font color=\"#12345g\">b</font>"
                        "<font color=\"red;background:url(x)\">c</font><font color=\"expression(alert(1))\">d</font>"
                        "<font color=\"#ff000080\">e</font><font color=\"transparent\">f</font>"
                        "<font color=\"&#35;fff&#59;x\">g</font><font color=\"#f00 \">h</font>"),
         {QStringLiteral("rgb"), QStringLiteral("url"), QStringLiteral("expression"), QStringLiteral("#ff000080"),
          QStringLiteral("transparent"), QStringLiteral("#fff;"), QStringLiteral("12345g")}},
        {QStringLiteral("separators of lines and paragraphs"),
         QStringLiteral("<b>a") + lineSeparator + QStringLiteral("b") + paragraphSeparator +
             QStringLiteral("c &#8232; &#x2029; &#X2028;</b><a href=\"http://127.0.0.1/") + lineSeparator +
             QStringLiteral("\">d</a>"),
         {QString(lineSeparator), QString(paragraphSeparator)}},
        {QStringLiteral("ampersands and references"),
         QStringLiteral("<b>&amp;lt;b&amp;gt; &#38;#60; &unknown; && &#; &#x; &#0; &#1114112; &lt</b>"),
         {}},
        {QStringLiteral("control characters"),
         QStringLiteral("<b>a") + QChar(0x01) + QChar(0x1b) + QStringLiteral("[31m b") + QChar(0x85) +
             QStringLiteral("c &#7; &#x9b; &#127;\r\n\t</b>"),
         {QString(QChar(0x1b)), QString(QChar(0x85)), QString(QChar(0x9b))}},
        {QStringLiteral("comments, declarations and processing"),
         QStringLiteral("<b>x</b><!--<i>--><![CDATA[<u>y</u>]]><?php evil() ?><!DOCTYPE evil>"),
         {QStringLiteral("cdata"), QStringLiteral("php"), QStringLiteral("doctype"), QStringLiteral("evil")}},
        {QStringLiteral("spans of other forms"),
         QStringLiteral("<table><tr><td colspan=\"-1\">a<td colspan=\"0x10\">b<td colspan=\" 2 onload=steal()\">c"
                        "<td rowspan=\"1e9\">d<td colspan=\"&#50;\">e</table>"),
         {QStringLiteral("onload"), QStringLiteral("steal"), QStringLiteral("-1"), QStringLiteral("0x10"),
          QStringLiteral("1e9")}},
        {QStringLiteral("pictures, frames and forms"),
         QStringLiteral("<b>x</b><img src=\"http://127.0.0.1/a.png\"><iframe src=\"http://127.0.0.1/\"></iframe>"
                        "<object data=\"x\"></object><form action=\"http://127.0.0.1/\"><input name=q></form>"
                        "<link rel=stylesheet href=\"x.css\"><meta http-equiv=refresh content=\"0;url=x\">"),
         {QStringLiteral("img"), QStringLiteral("src"), QStringLiteral("iframe"), QStringLiteral("object"),
          QStringLiteral("form"), QStringLiteral("input"), QStringLiteral("stylesheet"), QStringLiteral("refresh")}},
        {QStringLiteral("a mail address hiding fields or a second address"),
         QStringLiteral("<a href=\"mailto:desk@127.0.0.1%3Fattach=/etc/passwd\">a</a>"
                        "<a href=\"mailto:desk@127.0.0.1%26attach=/etc/passwd\">b</a>"
                        "<a href=\"mailto:desk@127.0.0.1%23x%2Cevil@127.0.0.1\">c</a>"
                        "<a href=\"mailto:desk@127.0.0.1,evil@127.0.0.1\">d</a>"
                        "<a href=\"mailto:desk@127.0.0.1;evil@127.0.0.1\">e</a>"
                        "<a href=\"mailto:evil@127.0.0.1%40desk@127.0.0.1\">f</a>"),
         {QStringLiteral("passwd"), QStringLiteral("evil"), QStringLiteral("href")}},
    };
}

QString HostileMarkupFault(const HostileServerText& hostile, const QString& markup)
{
    // Goes first because its fault tells the place in the markup, and because it holds for every
    // row, with or without forbidden strings.
    const QString fault = ServerMarkupFault(markup);
    if (!fault.isEmpty())
        return fault;
    // Finds what the strict reading accepts: "alert(1)" left over as plain words is well-formed
    // markup but still a fault for the script row. Both texts go into one call of arg, so a "%1"
    // or "%2" inside the first is not replaced by the second.
    for (const QString& never : hostile.never)
        if (markup.contains(never, Qt::CaseInsensitive))
            return QStringLiteral("holds \"%1\": %2").arg(never, markup.left(300));
    return QString();
}

} // namespace dealingtest
