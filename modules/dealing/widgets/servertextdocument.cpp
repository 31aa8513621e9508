#include "modules/dealing/widgets/servertextdocument.h"

#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/widgets/servertextprobe.h"

#include <QImage>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

CServerTextDocument::CServerTextDocument(QObject* parent) : QTextDocument(parent) {}

void CServerTextDocument::installOn(QTextEdit* view)
{
    auto* document = new CServerTextDocument(view);
    document->setDefaultFont(view->font());
    view->setDocument(document);
    dealing::KeepServerTextWidth(view);
    dealing::WarmServerTextProbe({view->font()});
}

// Every answer is a value, never an empty one: for an empty answer the text
// classes would read a file of that name themselves. The rewritten markup
// names nothing, so nothing is asked for; should anything be, it is told
// once a document, never once a picture.
QVariant CServerTextDocument::loadResource(int type, const QUrl& name)
{
    if (!m_refusedResource) {
        m_refusedResource = true;
        dealproto::LogMessage(QStringLiteral("Resource of a server text not loaded: ") +
                                  name.toString(QUrl::RemoveUserInfo).left(200),
                              0);
    }
    if (type == QTextDocument::ImageResource) {
        QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }
    if (type == QTextDocument::StyleSheetResource)
        return QString(QLatin1String(""));
    return QByteArray("");
}

namespace {
enum Kind : quint8 {
    Root,
    Text,
    // Elements that shape only the characters.
    Bold,
    Italic,
    Underline,
    Strike,
    Emphasis,
    Strong,
    Span,
    Font,
    Link,
    Superscript,
    Subscript,
    LineBreak,
    // Elements that make lines of their own.
    Paragraph,
    Heading1,
    Heading2,
    Heading3,
    Heading4,
    Heading5,
    Heading6,
    Division,
    Centre,
    Preformatted,
    Rule,
    UnorderedList,
    OrderedList,
    ListItem,
    Table,
    Row,
    Cell
};

// The name each kind is read and written with.
const char* const KindNames[] = {"",   "",   "b",  "i",  "u",  "s",  "em",  "strong", "span", "font",
                                 "a",  "sup", "sub", "br", "p",  "h1", "h2",  "h3",     "h4",   "h5",
                                 "h6", "div", "center", "pre", "hr", "ul", "ol", "li", "table", "tr", "td"};
static_assert(sizeof(KindNames) / sizeof(KindNames[0]) == Cell + 1, "a name for every kind");

// What a tag's name stands for: a kind kept, an element dropped with its
// words kept, or one dropped whole with all up to its close.
enum class Reading { Kept, Dropped, DroppedWhole };
struct NameRead
{
    Reading reading = Reading::Dropped;
    Kind kind = Text;
    bool header = false; // th
    int whole = -1;      // which of the elements dropped whole
};

// Elements that go whole, their words with them.
const char* const DroppedWholeNames[] = {"style", "script", "head", "title"};

NameRead readName(const QString& name)
{
    NameRead read;
    if (name == QLatin1String("th")) {
        read.reading = Reading::Kept;
        read.kind = Cell;
        read.header = true;
        return read;
    }
    for (int kind = Bold; kind <= Cell; ++kind)
        if (name == QLatin1String(KindNames[kind])) {
            read.reading = Reading::Kept;
            read.kind = Kind(kind);
            return read;
        }
    for (int i = 0; i < int(sizeof(DroppedWholeNames) / sizeof(DroppedWholeNames[0])); ++i)
        if (name == QLatin1String(DroppedWholeNames[i])) {
            read.reading = Reading::DroppedWhole;
            read.whole = i;
        }
    return read;
}

bool isVoid(Kind kind)
{
    return kind == LineBreak || kind == Rule;
}

bool makesLines(Kind kind)
{
    return kind >= Paragraph;
}

bool isList(Kind kind)
{
    return kind == UnorderedList || kind == OrderedList;
}

// What an element weighs against the bound of elements. A table's cells
// have a bound of their own.
int weightOf(Kind kind)
{
    if (kind == ListItem)
        return dealing::ServerListItemWeight;
    if (makesLines(kind) && kind != Table && kind != Row && kind != Cell)
        return dealing::ServerLineElementWeight;
    return 1;
}

bool isAsciiSpace(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f';
}

bool isAsciiLetterOrDigit(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

bool isAsciiLetter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// The value of a digit of that base, or -1.
int digitOf(QChar c, int base)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (base == 16 && u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (base == 16 && u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// A character as the tree keeps it: every control character, line or
// paragraph separator and space of any width a plain space (the no-break
// space stays), what stands for no character the replacement character.
void appendKept(QString& out, uint code)
{
    if (code == 0xa0) {
        out += QChar(ushort(code));
        return;
    }
    if (code < 0x20 || (code >= 0x7f && code < 0xa0)) {
        out += QLatin1Char(' ');
        return;
    }
    if (code > 0x10ffff || (code >= 0xd800 && code < 0xe000) || (code & 0xfffe) == 0xfffe ||
        (code >= 0xfdd0 && code < 0xfdf0)) {
        out += QChar(0xfffd);
        return;
    }
    switch (QChar::category(code)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
        out += QLatin1Char(' ');
        return;
    default:
        break;
    }
    if (QChar::requiresSurrogates(code)) {
        out += QChar(QChar::highSurrogate(code));
        out += QChar(QChar::lowSurrogate(code));
    } else {
        out += QChar(ushort(code));
    }
}

// The named references of HTML 4 (and the apostrophe of XML), as the text
// classes resolved them; any other name stays as written. The names match
// case and all.
const char* const Latin1References[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"}; // U+00A0 to U+00FF in order
static_assert(sizeof(Latin1References) / sizeof(Latin1References[0]) == 96, "every Latin-1 name");

const std::pair<const char*, ushort> OtherReferences[] = {
    // Markup and XML.
    {"quot", 0x22}, {"amp", 0x26}, {"apos", 0x27}, {"lt", 0x3c}, {"gt", 0x3e},
    // Latin Extended and spacing modifiers.
    {"OElig", 0x152}, {"oelig", 0x153}, {"Scaron", 0x160}, {"scaron", 0x161}, {"Yuml", 0x178}, {"fnof", 0x192},
    {"circ", 0x2c6}, {"tilde", 0x2dc},
    // Greek.
    {"Alpha", 0x391}, {"Beta", 0x392}, {"Gamma", 0x393}, {"Delta", 0x394}, {"Epsilon", 0x395}, {"Zeta", 0x396},
    {"Eta", 0x397}, {"Theta", 0x398}, {"Iota", 0x399}, {"Kappa", 0x39a}, {"Lambda", 0x39b}, {"Mu", 0x39c},
    {"Nu", 0x39d}, {"Xi", 0x39e}, {"Omicron", 0x39f}, {"Pi", 0x3a0}, {"Rho", 0x3a1}, {"Sigma", 0x3a3},
    {"Tau", 0x3a4}, {"Upsilon", 0x3a5}, {"Phi", 0x3a6}, {"Chi", 0x3a7}, {"Psi", 0x3a8}, {"Omega", 0x3a9},
    {"alpha", 0x3b1}, {"beta", 0x3b2}, {"gamma", 0x3b3}, {"delta", 0x3b4}, {"epsilon", 0x3b5}, {"zeta", 0x3b6},
    {"eta", 0x3b7}, {"theta", 0x3b8}, {"iota", 0x3b9}, {"kappa", 0x3ba}, {"lambda", 0x3bb}, {"mu", 0x3bc},
    {"nu", 0x3bd}, {"xi", 0x3be}, {"omicron", 0x3bf}, {"pi", 0x3c0}, {"rho", 0x3c1}, {"sigmaf", 0x3c2},
    {"sigma", 0x3c3}, {"tau", 0x3c4}, {"upsilon", 0x3c5}, {"phi", 0x3c6}, {"chi", 0x3c7}, {"psi", 0x3c8},
    {"omega", 0x3c9}, {"thetasym", 0x3d1}, {"upsih", 0x3d2}, {"piv", 0x3d6},
    // General punctuation.
    {"ensp", 0x2002}, {"emsp", 0x2003}, {"thinsp", 0x2009}, {"zwnj", 0x200c}, {"zwj", 0x200d}, {"lrm", 0x200e},
    {"rlm", 0x200f}, {"ndash", 0x2013}, {"mdash", 0x2014}, {"lsquo", 0x2018}, {"rsquo", 0x2019},
    {"sbquo", 0x201a}, {"ldquo", 0x201c}, {"rdquo", 0x201d}, {"bdquo", 0x201e}, {"dagger", 0x2020},
    {"Dagger", 0x2021}, {"bull", 0x2022}, {"hellip", 0x2026}, {"permil", 0x2030}, {"prime", 0x2032},
    {"Prime", 0x2033}, {"lsaquo", 0x2039}, {"rsaquo", 0x203a}, {"oline", 0x203e}, {"frasl", 0x2044},
    {"euro", 0x20ac},
    // Letter-like symbols and arrows.
    {"image", 0x2111}, {"weierp", 0x2118}, {"real", 0x211c}, {"trade", 0x2122}, {"alefsym", 0x2135},
    {"larr", 0x2190}, {"uarr", 0x2191}, {"rarr", 0x2192}, {"darr", 0x2193}, {"harr", 0x2194}, {"crarr", 0x21b5},
    {"lArr", 0x21d0}, {"uArr", 0x21d1}, {"rArr", 0x21d2}, {"dArr", 0x21d3}, {"hArr", 0x21d4},
    // Mathematical operators.
    {"forall", 0x2200}, {"part", 0x2202}, {"exist", 0x2203}, {"empty", 0x2205}, {"nabla", 0x2207},
    {"isin", 0x2208}, {"notin", 0x2209}, {"ni", 0x220b}, {"prod", 0x220f}, {"sum", 0x2211}, {"minus", 0x2212},
    {"lowast", 0x2217}, {"radic", 0x221a}, {"prop", 0x221d}, {"infin", 0x221e}, {"ang", 0x2220},
    {"and", 0x2227}, {"or", 0x2228}, {"cap", 0x2229}, {"cup", 0x222a}, {"int", 0x222b}, {"there4", 0x2234},
    {"sim", 0x223c}, {"cong", 0x2245}, {"asymp", 0x2248}, {"ne", 0x2260}, {"equiv", 0x2261}, {"le", 0x2264},
    {"ge", 0x2265}, {"sub", 0x2282}, {"sup", 0x2283}, {"nsub", 0x2284}, {"sube", 0x2286}, {"supe", 0x2287},
    {"oplus", 0x2295}, {"otimes", 0x2297}, {"perp", 0x22a5}, {"sdot", 0x22c5},
    // Technical, shapes and card suits.
    {"lceil", 0x2308}, {"rceil", 0x2309}, {"lfloor", 0x230a}, {"rfloor", 0x230b}, {"lang", 0x2329},
    {"rang", 0x232a}, {"loz", 0x25ca}, {"spades", 0x2660}, {"clubs", 0x2663}, {"hearts", 0x2665},
    {"diams", 0x2666}};
static_assert(sizeof(OtherReferences) / sizeof(OtherReferences[0]) == 157, "every other name, the apostrophe too");

// The longest name of the two lists.
constexpr int LongestReferenceName = 8;

// The character a reference of that name stands for, or 0.
ushort namedReference(const QStringRef& name)
{
    // Both lists in one, sorted once, searched by halves.
    static const std::vector<std::pair<QString, ushort>> sorted = [] {
        std::vector<std::pair<QString, ushort>> all;
        for (ushort i = 0; i < 96; ++i)
            all.emplace_back(QLatin1String(Latin1References[i]), ushort(0xa0 + i));
        for (const auto& named : OtherReferences)
            all.emplace_back(QLatin1String(named.first), named.second);
        std::sort(all.begin(), all.end());
        return all;
    }();
    const auto found = std::lower_bound(sorted.begin(), sorted.end(), name,
                                        [](const std::pair<QString, ushort>& entry, const QStringRef& key) {
                                            return QStringRef(&entry.first).compare(key) < 0;
                                        });
    return found != sorted.end() && found->first == name ? found->second : 0;
}

// Numbers 128 to 159 stand for the characters of Windows-1252 there, as
// browsers and the text classes read them; the five it leaves undefined
// stay the control characters of those numbers.
uint windows1252(uint code)
{
    static const ushort Upper[32] = {0x20ac, 0x81,   0x201a, 0x192,  0x201e, 0x2026, 0x2020, 0x2021,
                                     0x2c6,  0x2030, 0x160,  0x2039, 0x152,  0x8d,   0x17d,  0x8f,
                                     0x90,   0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
                                     0x2dc,  0x2122, 0x161,  0x203a, 0x153,  0x9d,   0x17e,  0x178};
    return code >= 0x80 && code < 0xa0 ? Upper[code - 0x80] : code;
}

// Colours a font may name; any other value is dropped.
const char* const ColourNames[] = {"black", "white",  "red",  "green", "blue",  "yellow", "gray",
                                   "grey",  "silver", "maroon", "purple", "fuchsia", "lime", "olive",
                                   "navy",  "teal",   "aqua", "orange", "brown"};

// A font's colour as the tree keeps it: #rgb, #rrggbb or a name of the
// list, or nothing.
QString colourOf(const QString& value)
{
    const QString colour = value.trimmed().toLower();
    if (colour.startsWith(QLatin1Char('#')) && (colour.size() == 4 || colour.size() == 7)) {
        for (int i = 1; i < colour.size(); ++i)
            if (digitOf(colour.at(i), 16) < 0)
                return QString();
        return colour;
    }
    for (const char* name : ColourNames)
        if (colour == QLatin1String(name))
            return colour;
    return QString();
}

// Whether an address, its escapes read, holds a control character or a
// separator of lines or paragraphs: a header of its own in a mail, a line of
// its own in an opener's command.
bool holdsControls(const QString& address)
{
    for (const QChar c : QUrl::fromPercentEncoding(address.toUtf8())) {
        const ushort u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0x2028 || u == 0x2029)
            return true;
    }
    return false;
}

// A mail address with at most its subject and body, the first of each:
// every other field (a copy to someone, a file to attach) goes.
QString mailAddressOf(const QUrl& url)
{
    QUrl kept(url);
    kept.setQuery(QString());
    kept.setFragment(QString());
    QString query;
    for (const char* field : {"subject", "body"}) {
        for (const auto& item : QUrlQuery(url).queryItems(QUrl::FullyEncoded)) {
            if (QUrl::fromPercentEncoding(item.first.toUtf8()).toLower() != QLatin1String(field))
                continue;
            if (!query.isEmpty())
                query += QLatin1Char('&');
            query += QLatin1String(field) + QLatin1Char('=') + item.second;
            break;
        }
    }
    if (!query.isEmpty())
        kept.setQuery(query, QUrl::StrictMode);
    return kept.isValid() ? kept.toString(QUrl::FullyEncoded) : QString();
}

// A link's address as the tree keeps it: a whole web address or a mail
// address with at most a subject and a body, none holding a control
// character even escaped; or nothing. A space the server wrote in it is
// read as the text classes read it, as a space, and written escaped; an
// address otherwise not well formed is refused. The one rule for links of
// a server text: the rewrite keeps what it gives, and a link is opened only
// as it gives it.
QString addressOf(const QString& value)
{
    QString written = value.trimmed();
    written.replace(QLatin1Char(' '), QLatin1String("%20"));
    const QUrl url(written, QUrl::StrictMode);
    if (!url.isValid())
        return QString();
    const QString scheme = url.scheme().toLower();
    QString address;
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        address = url.toString(QUrl::FullyEncoded);
    else if (scheme == QLatin1String("mailto") && NamesOneMailAddress(url))
        address = mailAddressOf(url);
    return holdsControls(address) ? QString() : address;
}

// A span of columns or rows: the number its value starts with, at least
// one, held at the most cells any text may build.
int spanOf(const QString& value)
{
    int i = 0;
    while (i < value.size() && isAsciiSpace(value.at(i)))
        ++i;
    qint64 span = 0;
    for (; i < value.size() && digitOf(value.at(i), 10) >= 0; ++i)
        span = qMin<qint64>(span * 10 + digitOf(value.at(i), 10), dealing::MaxServerTableCells);
    return int(qMax<qint64>(span, 1));
}

void escapeInto(QString& out, const QString& text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        default:
            // The only control characters the tree holds, the five numbers
            // Windows-1252 leaves undefined, go back as the numbers they
            // were read from: read again they are themselves, and the
            // markup holds no control character.
            if (c.unicode() >= 0x80 && c.unicode() < 0xa0)
                out += QStringLiteral("&#%1;").arg(c.unicode());
            else
                out += c;
        }
    }
}

// A span as written: the number, when more than one.
QString spanValueOf(const QString& value)
{
    const int span = spanOf(value);
    return span > 1 ? QString::number(span) : QString();
}

// How lines, tables and cells are aligned across: one of four words.
QString alignmentOf(const QString& value)
{
    const QString word = value.toLower();
    for (const char* kept : {"left", "center", "right", "justify"})
        if (word == QLatin1String(kept))
            return word;
    return QString();
}

// How a cell's words stand in its height: one of three words.
QString verticalAlignmentOf(const QString& value)
{
    const QString word = value.toLower();
    for (const char* kept : {"top", "middle", "bottom"})
        if (word == QLatin1String(kept))
            return word;
    return QString();
}

// A table's border in pixels, up to a width that still reads as a frame;
// named without a value, one pixel, as the text classes read it.
QString borderOf(const QString& value)
{
    if (value.isNull())
        return QStringLiteral("1");
    bool read = false;
    const int width = value.toInt(&read);
    return read ? QString::number(qBound(0, width, 8)) : QString();
}

// Pixels as written: plain digits, at most two decimals, never an exponent.
QString pixelsOf(double pixels)
{
    QString written = QString::number(std::round(pixels * 100) / 100, 'f', 2);
    while (written.endsWith(QLatin1Char('0')))
        written.chop(1);
    if (written.endsWith(QLatin1Char('.')))
        written.chop(1);
    return written;
}

// The room around or between a table's cells, in pixels.
QString cellSpaceOf(const QString& value)
{
    bool read = false;
    const double space = value.toDouble(&read);
    return read && qIsFinite(space) ? pixelsOf(qBound(0.0, space, 32.0)) : QString();
}

// A table's width: pixels up to a wide screen's, or a share of the view.
QString widthOf(const QString& value)
{
    QString width = value.trimmed();
    const bool share = width.endsWith(QLatin1Char('%'));
    if (share)
        width.chop(1);
    bool read = false;
    const double number = width.toDouble(&read);
    if (!read || !qIsFinite(number))
        return QString();
    return share ? pixelsOf(qBound(0.0, number, 100.0)) + QLatin1Char('%') : pixelsOf(qBound(0.0, number, 4096.0));
}

// A font's size: one of the seven sizes, or a step from the usual one
// (three smaller to four larger), signed.
QString fontSizeOf(const QString& value)
{
    const QString size = value.trimmed();
    bool read = false;
    const int number = size.toInt(&read);
    if (!read)
        return QString();
    if (size.startsWith(QLatin1Char('+')) || size.startsWith(QLatin1Char('-'))) {
        const int step = qBound(-3, number, 4);
        return (step < 0 ? QString() : QStringLiteral("+")) + QString::number(step);
    }
    return QString::number(qBound(1, number, 7));
}

constexpr quint64 bitOf(Kind kind)
{
    return quint64(1) << kind;
}

// The attributes the tree keeps, the kinds of element that keep each, and
// the check that reads the server's value (null when named without one)
// into the value the tree writes, or nothing when it refuses it. No other
// attribute is written, and none is written as the server wrote it.
struct KeptAttribute
{
    const char* name;
    quint64 kinds;
    QString (*check)(const QString& value);
};
const KeptAttribute KeptAttributes[] = {
    {"href", bitOf(Link), addressOf},
    {"color", bitOf(Font), colourOf},
    {"size", bitOf(Font), fontSizeOf},
    {"align",
     bitOf(Paragraph) | bitOf(Division) | bitOf(Heading1) | bitOf(Heading2) | bitOf(Heading3) | bitOf(Heading4) |
         bitOf(Heading5) | bitOf(Heading6) | bitOf(Table) | bitOf(Cell),
     alignmentOf},
    {"valign", bitOf(Cell), verticalAlignmentOf},
    {"colspan", bitOf(Cell), spanValueOf},
    {"rowspan", bitOf(Cell), spanValueOf},
    {"border", bitOf(Table), borderOf},
    {"cellpadding", bitOf(Table), cellSpaceOf},
    {"cellspacing", bitOf(Table), cellSpaceOf},
    {"width", bitOf(Table), widthOf},
    {"bgcolor", bitOf(Table), colourOf},
};
constexpr int KeptAttributeCount = int(sizeof(KeptAttributes) / sizeof(KeptAttributes[0]));
static_assert(Cell < 64, "a bit for every kind");

// The attribute of the list of that name, or -1.
int keptAttributeNamed(const QString& name)
{
    for (int attribute = 0; attribute < KeptAttributeCount; ++attribute)
        if (name == QLatin1String(KeptAttributes[attribute].name))
            return attribute;
    return -1;
}

// An attribute of an element of the tree: the entry of the list and the
// value as checked.
using KeptValue = std::pair<quint8, QString>;

struct Node
{
    Kind kind = Root;
    int colspan = 1;
    int rowspan = 1;
    bool header = false; // a cell in bold, its words centred
    QString text; // the words of a text
    std::vector<KeptValue> attributes;
    std::vector<int> children;
};

// The attributes of the list that a tag names, as the server wrote them,
// references read: the first of an attribute named twice holds.
struct Attributes
{
    bool named[KeptAttributeCount] = {};
    QString value[KeptAttributeCount]; // null for one named without a value

    QString operator[](const char* name) const
    {
        const int attribute = keptAttributeNamed(QLatin1String(name));
        return named[attribute] ? value[attribute] : QString();
    }
    // The attributes an element of that kind keeps, checked.
    std::vector<KeptValue> keptBy(Kind kind) const
    {
        std::vector<KeptValue> kept;
        for (int attribute = 0; attribute < KeptAttributeCount; ++attribute) {
            const KeptAttribute& entry = KeptAttributes[attribute];
            if (!named[attribute] || !(entry.kinds & bitOf(kind)))
                continue;
            QString checked = entry.check(value[attribute]);
            if (!checked.isEmpty())
                kept.emplace_back(quint8(attribute), std::move(checked));
        }
        return kept;
    }
};

// Where the text classes stand in their reading of the markup written, as
// far as it decides what a line break of preformatted words becomes there:
// it begins a line of the same kind as the one it ends, so in an item of a
// list, an item more. The last item of a list stays the line they write
// into after the list has closed, until something surely begins a line of
// another kind: a line element after words, words after the close of a line
// element (only elements of the characters opened between), or a cell. Till
// then the tree keeps no line break of preformatted words, as inside a list:
// they run on as spaces, and the items the text classes build are the
// tree's. Whatever is not sure counts as keeping the item's line.
struct WrittenLine
{
    int preformatted = 0; // preformatted elements open
    bool listItem = false; // the line written into may be an item of a list
    bool holdsWords = false; // words surely written into it since it began
    bool afterLines = false; // what closed just before surely ended lines
    bool closed = false; // elements closed since the last one began
    bool closedLines = false; // of those, one that surely ends lines
};

// How a character is read: in words, in preformatted lines, or in an
// attribute's value.
enum class CharacterReading { Words, Lines, Value };

// Reads the server's text into the tree, its bounds counted as it grows,
// and writes the tree out.
class ServerTextReader
{
public:
    explicit ServerTextReader(const QString& text)
        : m_text(text), m_size(text.size()), m_elementBound(dealing::ServerElementBound(text.size()))
    {
        m_nodes.emplace_back();
        m_open.push_back(0);
        m_tablesOpen.push_back(0);
        m_folded.push_back(0);
    }

    void read();
    void finish(dealing::ServerMarkup& out);

private:
    QChar at(int i) const { return i < m_size ? m_text.at(i) : QChar(); }
    bool past() const { return !m_refused.isEmpty(); }

    uint reference(int& pos) const;
    int characterAt(int pos, QString& out, CharacterReading reading) const;
    QString decoded(int from, int to) const;
    int tag(int pos);
    bool keepsLines() const;
    int skipWhole(int pos, int which, const QString& name);
    int closeOf(int pos, int which, const QString& close);
    int startTag(const NameRead& name, const Attributes& attributes);
    void endTag(Kind kind);
    void addText(const QString& words);

    int add(Kind kind);
    int push(Kind kind);
    void charge(Kind kind);
    Kind currentKind() const { return m_nodes[size_t(m_open.back())].kind; }
    Kind kindOpenAt(int depth) const { return m_nodes[size_t(m_open[size_t(depth)])].kind; }
    void closeFrom(int depth);
    int findOpen(std::initializer_list<Kind> kinds, std::initializer_list<Kind> stops) const;
    int listsOpenInFlow() const;
    void readyForContent();
    void closeParagraph();

    bool built(const Node& table) const;
    bool measure(int node, int depth, dealing::ServerMarkup& out) const;
    bool gridOf(const Node& table, dealing::ServerTableShape& shape) const;
    void write(int node, QString& out, WrittenLine& line) const;
    void writeText(const QString& text, bool ownWords, QString& out, WrittenLine& line) const;

    const QString& m_text;
    const int m_size;
    const qint64 m_elementBound;
    std::vector<Node> m_nodes;
    std::vector<int> m_open; // the elements open, the root first
    std::vector<int> m_tablesOpen; // the tables among the elements open up to each of them
    std::vector<int> m_folded; // for each element open, the lists written as its items, still open
    qint64 m_elements = 0;
    // Where the close of each element dropped whole was last found, and
    // from where: the reader only moves on, so a close found still lies
    // ahead or is searched for again after it, and a close not found is
    // never searched for again.
    struct CloseFound
    {
        bool searched = false;
        int at = -1;
    };
    CloseFound m_closes[4];
    qint64 m_closeSearched = 0;
    int m_deepestElements = 0;
    int m_deepestTables = 0;
    int m_preformatted = 0; // the preformatted elements open
    int m_unwrapped = 0; // preformatted characters in tables not yet weighed
    QString m_refused;
};

// After an '&' at pos: the character a reference stands for, pos moved past
// it; or 0, pos unchanged, when no reference stands there.
uint ServerTextReader::reference(int& pos) const
{
    int i = pos;
    if (at(i) == QLatin1Char('#')) {
        ++i;
        int base = 10;
        if (at(i) == QLatin1Char('x') || at(i) == QLatin1Char('X')) {
            base = 16;
            ++i;
        }
        const int first = i;
        uint code = 0;
        for (; i < m_size && digitOf(m_text.at(i), base) >= 0; ++i)
            code = qMin<uint>(code * uint(base) + uint(digitOf(m_text.at(i), base)), 0x110000);
        if (i == first)
            return 0;
        if (at(i) == QLatin1Char(';'))
            ++i;
        pos = i;
        return code == 0 ? 0xfffd : windows1252(code);
    }
    const int first = i;
    while (i < m_size && i - first <= LongestReferenceName && isAsciiLetterOrDigit(m_text.at(i)))
        ++i;
    if (at(i) != QLatin1Char(';'))
        return 0;
    const ushort named = namedReference(m_text.midRef(first, i - first));
    if (named)
        pos = i + 1;
    return named;
}

// Appends the character at pos as the tree keeps it, a reference read;
// returns the position after it. In preformatted lines, line breaks and
// tabs stay and carriage returns go, as the text classes show them there.
// In an attribute's value, control characters and separators stay as they
// stand, as the text classes read them: the check of each attribute
// refuses a value holding one (a link would name another address than it
// seems to) rather than taking it for a space.
int ServerTextReader::characterAt(int pos, QString& out, CharacterReading reading) const
{
    const bool preformatted = reading == CharacterReading::Lines;
    const QChar c = m_text.at(pos);
    int after = pos + 1;
    uint code = c.unicode();
    if (c == QLatin1Char('&')) {
        if (const uint referenced = reference(after)) {
            // The five numbers Windows-1252 leaves undefined read as the
            // control characters of those numbers, as the text classes
            // read them.
            if (referenced >= 0x80 && referenced < 0xa0) {
                out += QChar(ushort(referenced));
                return after;
            }
            code = referenced;
        }
    } else if (c.isHighSurrogate() && at(pos + 1).isLowSurrogate()) {
        code = QChar::surrogateToUcs4(c, m_text.at(pos + 1));
        ++after;
    }
    if (preformatted && (code == '\n' || code == '\t'))
        out += QChar(ushort(code));
    else if (reading == CharacterReading::Value &&
             (code < 0xa0 || code == 0x2028 || code == 0x2029 ||
              (code < 0x10000 && QChar::category(code) == QChar::Separator_Space)))
        out += QChar(ushort(code));
    else if (!(preformatted && code == '\r'))
        appendKept(out, code);
    return after;
}

QString ServerTextReader::decoded(int from, int to) const
{
    QString value(QLatin1String(""));
    for (int pos = from; pos < to;)
        pos = characterAt(pos, value, CharacterReading::Value);
    return value;
}

// Whether the words read now keep their line breaks: in preformatted lines,
// but for those of a list. The text classes make every line there an item
// of the list, numbered and indented on its own: a list the tree does not
// hold, so its lines run on as spaces.
bool ServerTextReader::keepsLines() const
{
    return m_preformatted > 0 && findOpen({ListItem, UnorderedList, OrderedList}, {Cell, Row, Table}) < 0;
}

void ServerTextReader::read()
{
    QString words;
    int pos = 0;
    bool lines = keepsLines();
    while (pos < m_size && !past()) {
        if (m_text.at(pos) == QLatin1Char('<')) {
            const QChar next = at(pos + 1);
            if (next == QLatin1Char('!') || next == QLatin1Char('?') || isAsciiLetter(next) ||
                (next == QLatin1Char('/') && isAsciiLetter(at(pos + 2)))) {
                addText(words);
                words.clear();
                pos = tag(pos);
                lines = keepsLines();
                continue;
            }
        }
        pos = characterAt(pos, words, lines ? CharacterReading::Lines : CharacterReading::Words);
    }
    if (!past())
        addText(words);
}

// The first close of the element dropped whole at or after pos, or -1. A
// packet of tags left open asks again and again: each part of the text is
// searched once a name.
int ServerTextReader::closeOf(int pos, int which, const QString& close)
{
    CloseFound& found = m_closes[which];
    if (found.searched && (found.at < 0 || found.at >= pos))
        return found.at;
    found.searched = true;
    found.at = -1;
    for (int at = m_text.indexOf(close, pos, Qt::CaseInsensitive); at >= 0;
         at = m_text.indexOf(close, at + 1, Qt::CaseInsensitive)) {
        if (!isAsciiLetterOrDigit(this->at(at + close.size()))) {
            found.at = at;
            break;
        }
    }
    m_closeSearched += (found.at < 0 ? m_size : found.at + close.size()) - pos;
    return found.at;
}

// After the opening tag of an element dropped whole: the position after its
// closing tag, or -1 when it has none.
int ServerTextReader::skipWhole(int pos, int which, const QString& name)
{
    const int found = closeOf(pos, which, QStringLiteral("</") + name);
    if (found < 0)
        return -1;
    const int end = m_text.indexOf(QLatin1Char('>'), found);
    return end < 0 ? m_size : end + 1;
}

// At a '<' that starts a tag, a comment or a declaration: reads it and
// returns the position after it. A tag the text leaves unfinished goes with
// the rest of the text.
int ServerTextReader::tag(int pos)
{
    int i = pos + 1;
    if (at(i) == QLatin1Char('!') || at(i) == QLatin1Char('?')) {
        if (m_text.midRef(i, 3) == QLatin1String("!--")) {
            const int end = m_text.indexOf(QLatin1String("-->"), i + 3);
            return end < 0 ? m_size : end + 3;
        }
        const int end = m_text.indexOf(QLatin1Char('>'), i);
        return end < 0 ? m_size : end + 1;
    }
    const bool closing = at(i) == QLatin1Char('/');
    if (closing)
        ++i;
    const int nameStart = i;
    while (i < m_size && isAsciiLetterOrDigit(m_text.at(i)))
        ++i;
    const QString name = m_text.mid(nameStart, i - nameStart).toLower();
    const bool slashAfterName = at(i) == QLatin1Char('/');
    Attributes attributes;
    bool closedAtOnce = false;
    for (;;) {
        while (i < m_size && isAsciiSpace(m_text.at(i)))
            ++i;
        if (i >= m_size)
            return m_size;
        if (m_text.at(i) == QLatin1Char('>')) {
            ++i;
            break;
        }
        if (m_text.at(i) == QLatin1Char('/')) {
            ++i;
            if (at(i) == QLatin1Char('>')) {
                closedAtOnce = true;
                ++i;
                break;
            }
            continue;
        }
        const int keyStart = i;
        do
            ++i;
        while (i < m_size && !isAsciiSpace(m_text.at(i)) && m_text.at(i) != QLatin1Char('/') &&
               m_text.at(i) != QLatin1Char('>') && m_text.at(i) != QLatin1Char('='));
        const QString key = m_text.mid(keyStart, i - keyStart).toLower();
        while (i < m_size && isAsciiSpace(m_text.at(i)))
            ++i;
        QString value;
        if (at(i) == QLatin1Char('=')) {
            ++i;
            while (i < m_size && isAsciiSpace(m_text.at(i)))
                ++i;
            if (at(i) == QLatin1Char('"') || at(i) == QLatin1Char('\'')) {
                const int end = m_text.indexOf(m_text.at(i), i + 1);
                if (end < 0)
                    return m_size;
                value = decoded(i + 1, end);
                i = end + 1;
            } else {
                const int valueStart = i;
                while (i < m_size && !isAsciiSpace(m_text.at(i)) && m_text.at(i) != QLatin1Char('>'))
                    ++i;
                value = decoded(valueStart, i);
            }
        }
        // The first of an attribute named twice holds.
        const int kept = keptAttributeNamed(key);
        if (kept >= 0 && !attributes.named[kept]) {
            attributes.named[kept] = true;
            attributes.value[kept] = value;
        }
    }
    const NameRead read = readName(name);
    if (closing) {
        if (read.reading == Reading::Kept)
            endTag(read.kind);
        return i;
    }
    if (read.reading == Reading::DroppedWhole) {
        const int after = skipWhole(i, read.whole, name);
        // A head left open ends where the words begin: only its tag goes.
        if (after < 0)
            return name == QLatin1String("head") ? i : m_size;
        return after;
    }
    if (read.reading == Reading::Kept) {
        // An element the text ends with, a slash right after its name, is
        // nothing to the text classes: no empty line at the end, no line
        // break.
        if (slashAfterName && i == m_size)
            return i;
        const int opened = startTag(read, attributes);
        if (opened >= 0 && closedAtOnce) {
            // An element closed as it opens is one opened and closed at
            // once, as the text classes read it: a paragraph or a division
            // still parts the lines around it.
            if (m_open.back() == opened)
                closeFrom(int(m_open.size()) - 1);
        } else if (opened >= 0 && read.kind == Preformatted && at(i) == QLatin1Char('\n')) {
            // The line break right after the opening tag only sets the
            // lines apart from the tag; the writer puts one there again.
            ++i;
        }
    }
    return i;
}

int ServerTextReader::add(Kind kind)
{
    const int index = int(m_nodes.size());
    m_nodes.emplace_back();
    m_nodes.back().kind = kind;
    m_nodes[size_t(m_open.back())].children.push_back(index);
    if (kind == Text)
        return index;
    charge(kind);
    const int depth = int(m_open.size());
    m_deepestElements = qMax(m_deepestElements, depth);
    if (kind == Table) {
        const int tables = m_tablesOpen.back() + 1;
        m_deepestTables = qMax(m_deepestTables, tables);
        if (tables > dealing::MaxServerTableNesting && !past())
            m_refused = QStringLiteral("its tables nest deeper than %1 levels").arg(dealing::MaxServerTableNesting);
    }
    if (depth > dealing::MaxServerElementNesting && !past())
        m_refused = QStringLiteral("its elements nest deeper than %1 levels").arg(dealing::MaxServerElementNesting);
    return index;
}

// Counts an element, or a line, where the text stands now: by its kind and
// as much again for every table around it but the first.
void ServerTextReader::charge(Kind kind)
{
    m_elements += weightOf(kind) * dealing::ServerTableDepthWeight(m_tablesOpen.back());
    if (m_elements > m_elementBound && !past())
        m_refused = QStringLiteral("it opens more than %1 elements").arg(m_elementBound);
}

int ServerTextReader::push(Kind kind)
{
    const int index = add(kind);
    m_open.push_back(index);
    m_tablesOpen.push_back(m_tablesOpen.back() + (kind == Table));
    m_folded.push_back(0);
    m_preformatted += kind == Preformatted;
    return index;
}

void ServerTextReader::closeFrom(int depth)
{
    for (size_t open = size_t(depth); open < m_open.size(); ++open)
        m_preformatted -= m_nodes[size_t(m_open[open])].kind == Preformatted;
    m_open.resize(size_t(depth));
    m_tablesOpen.resize(size_t(depth));
    m_folded.resize(size_t(depth));
}

// The depth of the innermost open element of those kinds, or -1 when one of
// the stops, or the root, comes first.
int ServerTextReader::findOpen(std::initializer_list<Kind> kinds, std::initializer_list<Kind> stops) const
{
    for (int depth = int(m_open.size()) - 1; depth > 0; --depth) {
        const Kind kind = kindOpenAt(depth);
        for (const Kind k : kinds)
            if (kind == k)
                return depth;
        for (const Kind k : stops)
            if (kind == k)
                return -1;
    }
    return -1;
}

// The lists open around where the text stands, up to the cell it stands in.
int ServerTextReader::listsOpenInFlow() const
{
    int lists = 0;
    for (int depth = int(m_open.size()) - 1; depth > 0; --depth) {
        const Kind kind = kindOpenAt(depth);
        if (kind == Cell || kind == Row || kind == Table)
            break;
        lists += isList(kind);
    }
    return lists;
}

// Words and elements go into cells of tables and items of lists only.
void ServerTextReader::readyForContent()
{
    Kind kind = currentKind();
    if (kind == Table) {
        push(Row);
        kind = Row;
    }
    if (kind == Row)
        push(Cell);
    else if (isList(kind))
        push(ListItem);
}

// Paragraphs and headings hold no lines of their own: a line element closes
// the one it stands in.
void ServerTextReader::closeParagraph()
{
    const int depth = findOpen({Paragraph, Heading1, Heading2, Heading3, Heading4, Heading5, Heading6},
                               {Division, Centre, Preformatted, ListItem, UnorderedList, OrderedList, Cell, Row, Table});
    if (depth > 0)
        closeFrom(depth);
}

void ServerTextReader::addText(const QString& words)
{
    if (words.isEmpty())
        return;
    const Kind kind = currentKind();
    if ((kind == Table || kind == Row || isList(kind)) && words.trimmed().isEmpty())
        return;
    readyForContent();
    // Preformatted words never wrap, and each line kept there is a line of
    // its own to the text classes, as a paragraph is; inside tables both
    // are laid out again for every table around them. There each line
    // weighs as a paragraph does where it stands, and every sixteen
    // characters as an element. Outside tables a packet of such lines costs
    // no more than plain words.
    if (m_preformatted > 0 && m_tablesOpen.back() > 0) {
        // Counted across the runs of words, wherever tags part them, so
        // that the same words weigh the same however they are cut.
        m_unwrapped += words.size();
        for (; m_unwrapped >= dealing::ServerTextCharactersPerElement && !past();
             m_unwrapped -= dealing::ServerTextCharactersPerElement)
            charge(Text);
        for (const QChar c : words)
            if (c == QLatin1Char('\n') && !past())
                charge(Paragraph);
    }
    if (past())
        return;
    std::vector<int>& children = m_nodes[size_t(m_open.back())].children;
    if (!children.empty() && m_nodes[size_t(children.back())].kind == Text) {
        m_nodes[size_t(children.back())].text += words;
        return;
    }
    m_nodes[size_t(add(Text))].text = words;
}

// Opens an element of a kept kind where the text classes would, with the
// attributes it keeps; returns the element opened, or -1 for a line break,
// a rule, and a link or font that keeps none of its attributes (only its
// words stay).
int ServerTextReader::startTag(const NameRead& name, const Attributes& attributes)
{
    const Kind kind = name.kind;
    std::vector<KeptValue> kept = attributes.keptBy(kind);
    const auto opened = [this, &kept](int index) {
        m_nodes[size_t(index)].attributes = std::move(kept);
        return index;
    };
    switch (kind) {
    case LineBreak:
        readyForContent();
        add(kind);
        return -1;
    case Rule:
        closeParagraph();
        readyForContent();
        add(kind);
        return -1;
    case Link:
    case Font:
        if (kept.empty())
            return -1;
        readyForContent();
        return opened(push(kind));
    case ListItem: {
        const int depth = findOpen({ListItem, UnorderedList, OrderedList}, {Cell, Row, Table});
        if (depth > 0) {
            closeFrom(kindOpenAt(depth) == ListItem ? depth : depth + 1);
        } else {
            closeParagraph();
            readyForContent();
            push(UnorderedList);
        }
        return opened(push(kind));
    }
    case Row: {
        const int depth = findOpen({Table}, {});
        if (depth > 0) {
            closeFrom(depth + 1);
        } else {
            closeParagraph();
            readyForContent();
            push(Table);
        }
        return opened(push(kind));
    }
    case Cell: {
        const int depth = findOpen({Row, Table}, {});
        if (depth > 0) {
            closeFrom(depth + 1);
            if (kindOpenAt(depth) == Table)
                push(Row);
        } else {
            closeParagraph();
            readyForContent();
            push(Table);
            push(Row);
        }
        const int index = opened(push(kind));
        Node& cell = m_nodes[size_t(index)];
        cell.colspan = spanOf(attributes["colspan"]);
        cell.rowspan = spanOf(attributes["rowspan"]);
        cell.header = name.header;
        return index;
    }
    case UnorderedList:
    case OrderedList:
        // A list deeper than the views have room for: its items are items
        // of the deepest list written, and its close closes nothing more.
        if (listsOpenInFlow() >= dealing::MaxServerListNesting) {
            ++m_folded[size_t(findOpen({UnorderedList, OrderedList}, {Cell, Row, Table}))];
            return -1;
        }
        closeParagraph();
        readyForContent();
        return opened(push(kind));
    default:
        if (makesLines(kind))
            closeParagraph();
        readyForContent();
        return opened(push(kind));
    }
}

void ServerTextReader::endTag(Kind kind)
{
    int depth = -1;
    switch (kind) {
    case LineBreak:
    case Rule:
        return;
    case Cell:
    case Row:
        depth = findOpen({kind}, {Table});
        break;
    case Table:
        depth = findOpen({kind}, {});
        break;
    case ListItem:
        depth = findOpen({kind}, {UnorderedList, OrderedList, Cell, Row, Table});
        break;
    case UnorderedList:
    case OrderedList: {
        const int list = findOpen({UnorderedList, OrderedList}, {Cell, Row, Table});
        if (list > 0 && m_folded[size_t(list)] > 0) {
            --m_folded[size_t(list)];
            return;
        }
        depth = findOpen({kind}, {Cell, Row, Table});
        break;
    }
    default:
        // A line element closes what it holds; an element of the characters
        // closes nothing beyond the lines it opened in.
        if (makesLines(kind))
            depth = findOpen({kind}, {Cell, Row, Table});
        else
            depth = findOpen({kind}, {Paragraph, Heading1, Heading2, Heading3, Heading4, Heading5, Heading6,
                                      Division, Centre, Preformatted, UnorderedList, OrderedList, ListItem, Cell, Row, Table});
    }
    if (depth > 0)
        closeFrom(depth);
}

// A table the text classes build: one with a row of cells.
bool ServerTextReader::built(const Node& table) const
{
    for (const int row : table.children)
        if (!m_nodes[size_t(row)].children.empty())
            return true;
    return false;
}

// The grid the text classes lay a table out as: each cell placed after the
// columns that cells of rows above still span, the widest row the columns,
// every row with cells a row. False past the cells any text may build.
bool ServerTextReader::gridOf(const Node& table, dealing::ServerTableShape& shape) const
{
    struct Span
    {
        qint64 row = 0;
        qint64 column = 0;
        qint64 columns = 0;
        qint64 rows = 0;
    };
    std::vector<Span> spanning; // what spans each column, from the latest row that reached it
    qint64 rows = 0;
    qint64 columns = 0;
    for (const int rowIndex : table.children) {
        const Node& row = m_nodes[size_t(rowIndex)];
        if (row.children.empty())
            continue;
        qint64 column = 0;
        for (const int cellIndex : row.children) {
            const Node& cell = m_nodes[size_t(cellIndex)];
            while (column < qint64(spanning.size())) {
                const Span& above = spanning[size_t(column)];
                if (above.row + above.rows > rows)
                    column += above.columns;
                else
                    break;
            }
            const qint64 first = column;
            column += cell.colspan;
            if (column > dealing::MaxServerTableCells)
                return false;
            if (qint64(spanning.size()) < column)
                spanning.resize(size_t(column));
            for (qint64 c = first; c < column; ++c)
                spanning[size_t(c)] = Span{rows, first, cell.colspan, cell.rowspan};
        }
        columns = qMax(columns, column);
        ++rows;
        if (rows > dealing::MaxServerTableCells)
            return false;
    }
    shape.rows = rows;
    shape.columns = columns;
    return true;
}

// The tables and lists of the tree, in the order of the text; false past
// the bound of cells.
bool ServerTextReader::measure(int index, int depth, dealing::ServerMarkup& out) const
{
    const Node& node = m_nodes[size_t(index)];
    if (node.kind == Table) {
        if (!built(node))
            return true;
        dealing::ServerTableShape shape;
        if (!gridOf(node, shape))
            return false;
        shape.depth = ++depth;
        out.tables.append(shape);
        out.gridCells += (qint64(1) << (depth - 1)) * shape.rows * shape.columns;
        if (out.gridCells > dealing::ServerTableCellBound(m_size))
            return false;
    } else if (isList(node.kind)) {
        out.listItems.append(int(node.children.size()));
    }
    for (const int child : node.children)
        if (!measure(child, depth, out))
            return false;
    return true;
}

// An element, a rule, a line break or words not the first of their element
// begin where the elements closed before them end.
void beginNode(WrittenLine& line)
{
    if (line.closed) {
        line.afterLines = line.closedLines;
        line.closed = line.closedLines = false;
    }
}

// A line element begins a line of its own once the line it stands in holds
// words; before that, it shares that line.
void beginLines(WrittenLine& line)
{
    if (line.holdsWords)
        line.listItem = false;
    line.holdsWords = false;
    line.afterLines = false;
}

bool holdsWords(const QString& text)
{
    for (const QChar c : text)
        if (!c.isSpace())
            return true;
    return false;
}

// Words the first of their element belong to it; any other words are a
// node of their own to the text classes.
void ServerTextReader::writeText(const QString& text, bool ownWords, QString& out, WrittenLine& line) const
{
    if (!ownWords)
        beginNode(line);
    const bool words = holdsWords(text);
    // Words right after lines closed begin a line of their own.
    if (line.afterLines && line.holdsWords && words) {
        line.listItem = false;
        line.afterLines = false;
    }
    if (line.preformatted > 0 && line.listItem && text.contains(QLatin1Char('\n'))) {
        QString runOn = text;
        runOn.replace(QLatin1Char('\n'), QLatin1Char(' '));
        escapeInto(out, runOn);
    } else {
        escapeInto(out, text);
    }
    line.holdsWords = line.holdsWords || words;
    if (!ownWords)
        line.closed = true;
}

void ServerTextReader::write(int index, QString& out, WrittenLine& line) const
{
    const Node& node = m_nodes[size_t(index)];
    if ((node.kind == Table && !built(node)) || (node.kind == Row && node.children.empty()))
        return;
    const QLatin1String name(node.header ? "th" : KindNames[node.kind]);
    if (node.kind != Root) {
        beginNode(line);
        switch (node.kind) {
        case ListItem:
            line.listItem = true;
            line.holdsWords = false;
            line.afterLines = false;
            break;
        case Cell:
            line.listItem = false;
            line.holdsWords = false;
            line.afterLines = false;
            break;
        case UnorderedList:
        case OrderedList:
        case Table:
        case Row:
            line.afterLines = false;
            break;
        case LineBreak:
            if (line.afterLines && line.holdsWords) {
                line.listItem = false;
                line.afterLines = false;
            }
            line.holdsWords = true;
            break;
        default:
            if (makesLines(node.kind))
                beginLines(line);
        }
        line.preformatted += node.kind == Preformatted;
        out += QLatin1Char('<') + name;
        for (const KeptValue& attribute : node.attributes) {
            out += QLatin1Char(' ') + QLatin1String(KeptAttributes[attribute.first].name) + QLatin1String("=\"");
            escapeInto(out, attribute.second);
            out += QLatin1Char('"');
        }
        out += QLatin1Char('>');
        // The text classes drop a line break right after the opening tag:
        // this one, so that a first empty line of the text stays.
        if (node.kind == Preformatted)
            out += QLatin1Char('\n');
    }
    if (isVoid(node.kind)) {
        line.closed = true;
        return;
    }
    for (size_t child = 0; child < node.children.size(); ++child) {
        const int childIndex = node.children[child];
        if (m_nodes[size_t(childIndex)].kind == Text)
            writeText(m_nodes[size_t(childIndex)].text, child == 0 && node.kind != Root, out, line);
        else
            write(childIndex, out, line);
    }
    if (node.kind == Root)
        return;
    out += QLatin1String("</") + name + QLatin1Char('>');
    line.closed = true;
    switch (node.kind) {
    case ListItem:
    case UnorderedList:
    case OrderedList:
    case Paragraph:
    case Heading1:
    case Heading2:
    case Heading3:
    case Heading4:
    case Heading5:
    case Heading6:
    case Centre:
        line.closedLines = true;
        break;
    case Preformatted:
        line.closedLines = true;
        --line.preformatted;
        break;
    case Table:
        // The line after a table is one of its own.
        line.listItem = false;
        line.holdsWords = false;
        break;
    default:
        break;
    }
}

void ServerTextReader::finish(dealing::ServerMarkup& out)
{
    out.deepestTables = m_deepestTables;
    out.deepestElements = m_deepestElements;
    out.elements = m_elements;
    out.closeSearched = m_closeSearched;
    if (!past() && !measure(0, 0, out))
        m_refused = QStringLiteral("its tables hold more than %1 cells").arg(dealing::ServerTableCellBound(m_size));
    if (past()) {
        out.refused = m_refused;
        return;
    }
    out.markup.reserve(m_size + m_size / 2);
    WrittenLine line;
    write(0, out.markup, line);
}

void logShownPlain(const QString& why)
{
    dealproto::LogMessage(QStringLiteral("Server text shown as plain text: ") + why, 0);
}
} // namespace

dealing::ServerMarkup dealing::RewriteServerMarkup(const QString& text)
{
    ServerMarkup rewritten;
    ServerTextReader reader(text);
    reader.read();
    reader.finish(rewritten);
    return rewritten;
}

QString dealing::KeptServerAttribute(const QString& element, const QString& attribute, const QString& value)
{
    const NameRead read = readName(element.toLower());
    const int kept = keptAttributeNamed(attribute.toLower());
    if (read.reading != Reading::Kept || kept < 0 || !(KeptAttributes[kept].kinds & bitOf(read.kind)))
        return QString();
    return KeptAttributes[kept].check(value);
}

QString dealing::WhyServerTextIsShownPlain(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return QStringLiteral("it is no markup");
    return RewriteServerMarkup(text).refused;
}

QTextDocumentFragment dealing::ServerFragment(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return QTextDocumentFragment::fromPlainText(text);
    const ServerMarkup rewritten = RewriteServerMarkup(text);
    if (!rewritten.refused.isEmpty()) {
        logShownPlain(rewritten.refused);
        return QTextDocumentFragment::fromPlainText(text);
    }
    // Read into a document of its own, never laid out, of the kind that
    // fetches nothing.
    CServerTextDocument parsed(nullptr);
    parsed.setHtml(rewritten.markup);
    return QTextDocumentFragment(&parsed);
}

void dealing::ShowServerText(QTextEdit* view, const QString& text)
{
    view->clear();
    view->document()->setUndoRedoEnabled(false);
    QTextCursor(view->document()).insertFragment(ServerFragmentFor(view, text));
    // The view's own cursor went along with the words put in before it: it
    // goes back to the top, where the text begins.
    view->moveCursor(QTextCursor::Start);
}

void dealing::OpenServerLink(const QUrl& link)
{
    const QString address = addressOf(link.toString(QUrl::FullyEncoded));
    if (!address.isEmpty())
        OpenBrowser(address);
    else
        dealproto::LogMessage(QStringLiteral("Link of a server text refused: ") +
                                  link.toString(QUrl::RemoveUserInfo).left(200),
                              0);
}
