#include "modules/dealing/widgets/servertextdocument.h"

#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/protocol/idslog.h"

#include <QImage>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QUrl>
#include <QUrlQuery>

#include <initializer_list>
#include <utility>
#include <vector>

CServerTextDocument::CServerTextDocument(QObject* parent) : QTextDocument(parent) {}

void CServerTextDocument::installOn(QTextEdit* view)
{
    auto* document = new CServerTextDocument(view);
    document->setDefaultFont(view->font());
    view->setDocument(document);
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
                                 "h6", "div", "center", "hr", "ul", "ol", "li", "table", "tr", "td"};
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

// The named references dealers' texts use; any other stays as written.
const std::pair<const char*, ushort> NamedReferences[] = {
    {"amp", '&'},        {"lt", '<'},         {"gt", '>'},         {"quot", '"'},     {"apos", '\''},
    {"nbsp", 0xa0},      {"copy", 0xa9},      {"reg", 0xae},       {"trade", 0x2122}, {"euro", 0x20ac},
    {"pound", 0xa3},     {"yen", 0xa5},       {"cent", 0xa2},      {"deg", 0xb0},     {"plusmn", 0xb1},
    {"times", 0xd7},     {"divide", 0xf7},    {"middot", 0xb7},    {"laquo", 0xab},   {"raquo", 0xbb},
    {"ndash", 0x2013},   {"mdash", 0x2014},   {"hellip", 0x2026},  {"bull", 0x2022},  {"sect", 0xa7}};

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
// character even escaped; or nothing.
QString addressOf(const QString& value)
{
    const QUrl url(value.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return QString();
    const QString scheme = url.scheme().toLower();
    QString address;
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        address = url.toString(QUrl::FullyEncoded);
    else if (scheme == QLatin1String("mailto") && !url.path().isEmpty())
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
            out += c;
        }
    }
}

struct Node
{
    Kind kind = Root;
    int colspan = 1;
    int rowspan = 1;
    bool header = false; // a cell in bold, its words centred
    QString text; // the words of a text, the address of a link, the colour of a font
    std::vector<int> children;
};

struct Attributes
{
    QString href;
    QString color;
    QString colspan;
    QString rowspan;
};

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
    }

    void read();
    void finish(dealing::ServerMarkup& out);

private:
    QChar at(int i) const { return i < m_size ? m_text.at(i) : QChar(); }
    bool past() const { return !m_refused.isEmpty(); }

    uint reference(int& pos) const;
    int characterAt(int pos, QString& out) const;
    QString decoded(int from, int to) const;
    int tag(int pos);
    int skipWhole(int pos, int which, const QString& name);
    int closeOf(int pos, int which, const QString& close);
    void startTag(const NameRead& name, const Attributes& attributes, bool closedAtOnce);
    void endTag(Kind kind);
    void addText(const QString& words);

    int add(Kind kind);
    int push(Kind kind);
    void charge(Kind kind);
    Kind currentKind() const { return m_nodes[size_t(m_open.back())].kind; }
    Kind kindOpenAt(int depth) const { return m_nodes[size_t(m_open[size_t(depth)])].kind; }
    void closeFrom(int depth)
    {
        m_open.resize(size_t(depth));
        m_tablesOpen.resize(size_t(depth));
    }
    int findOpen(std::initializer_list<Kind> kinds, std::initializer_list<Kind> stops) const;
    void readyForContent();
    void closeParagraph();

    bool built(const Node& table) const;
    bool measure(int node, int depth, dealing::ServerMarkup& out) const;
    bool gridOf(const Node& table, dealing::ServerTableShape& shape) const;
    void write(int node, QString& out) const;

    const QString& m_text;
    const int m_size;
    const qint64 m_elementBound;
    std::vector<Node> m_nodes;
    std::vector<int> m_open; // the elements open, the root first
    std::vector<int> m_tablesOpen; // the tables among the elements open up to each of them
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
        return code == 0 ? 0xfffd : code;
    }
    const int first = i;
    while (i < m_size && i - first < 8 && isAsciiLetterOrDigit(m_text.at(i)))
        ++i;
    if (at(i) != QLatin1Char(';'))
        return 0;
    const QStringRef name = m_text.midRef(first, i - first);
    for (const auto& named : NamedReferences)
        if (name == QLatin1String(named.first)) {
            pos = i + 1;
            return named.second;
        }
    return 0;
}

// Appends the character at pos as the tree keeps it, a reference read;
// returns the position after it.
int ServerTextReader::characterAt(int pos, QString& out) const
{
    const QChar c = m_text.at(pos);
    if (c == QLatin1Char('&')) {
        int after = pos + 1;
        if (const uint code = reference(after)) {
            appendKept(out, code);
            return after;
        }
    }
    if (c.isHighSurrogate() && at(pos + 1).isLowSurrogate()) {
        appendKept(out, QChar::surrogateToUcs4(c, m_text.at(pos + 1)));
        return pos + 2;
    }
    appendKept(out, c.unicode());
    return pos + 1;
}

QString ServerTextReader::decoded(int from, int to) const
{
    QString value;
    for (int pos = from; pos < to;)
        pos = characterAt(pos, value);
    return value;
}

void ServerTextReader::read()
{
    QString words;
    int pos = 0;
    while (pos < m_size && !past()) {
        if (m_text.at(pos) == QLatin1Char('<')) {
            const QChar next = at(pos + 1);
            if (next == QLatin1Char('!') || next == QLatin1Char('?') || isAsciiLetter(next) ||
                (next == QLatin1Char('/') && isAsciiLetter(at(pos + 2)))) {
                addText(words);
                words.clear();
                pos = tag(pos);
                continue;
            }
        }
        pos = characterAt(pos, words);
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
        QString* kept = key == QLatin1String("href")      ? &attributes.href
                        : key == QLatin1String("color")   ? &attributes.color
                        : key == QLatin1String("colspan") ? &attributes.colspan
                        : key == QLatin1String("rowspan") ? &attributes.rowspan
                                                          : nullptr;
        if (kept && kept->isNull())
            *kept = value.isNull() ? QString(QLatin1String("")) : value;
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
    if (read.reading == Reading::Kept)
        startTag(read, attributes, closedAtOnce);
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
    return index;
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
                               {Division, Centre, ListItem, UnorderedList, OrderedList, Cell, Row, Table});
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
    std::vector<int>& children = m_nodes[size_t(m_open.back())].children;
    if (!children.empty() && m_nodes[size_t(children.back())].kind == Text) {
        m_nodes[size_t(children.back())].text += words;
        return;
    }
    m_nodes[size_t(add(Text))].text = words;
}

void ServerTextReader::startTag(const NameRead& name, const Attributes& attributes, bool closedAtOnce)
{
    const Kind kind = name.kind;
    // An element closed as it opens holds nothing.
    if (closedAtOnce && !isVoid(kind))
        return;
    switch (kind) {
    case LineBreak:
        readyForContent();
        add(kind);
        return;
    case Rule:
        closeParagraph();
        readyForContent();
        add(kind);
        return;
    case Link: {
        const QString address = addressOf(attributes.href);
        if (address.isEmpty())
            return;
        readyForContent();
        m_nodes[size_t(push(kind))].text = address;
        return;
    }
    case Font: {
        const QString colour = colourOf(attributes.color);
        if (colour.isEmpty())
            return;
        readyForContent();
        m_nodes[size_t(push(kind))].text = colour;
        return;
    }
    case ListItem: {
        const int depth = findOpen({ListItem, UnorderedList, OrderedList}, {Cell, Row, Table});
        if (depth > 0) {
            closeFrom(kindOpenAt(depth) == ListItem ? depth : depth + 1);
        } else {
            closeParagraph();
            readyForContent();
            push(UnorderedList);
        }
        push(kind);
        return;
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
        push(kind);
        return;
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
        Node& cell = m_nodes[size_t(push(kind))];
        cell.colspan = spanOf(attributes.colspan);
        cell.rowspan = spanOf(attributes.rowspan);
        cell.header = name.header;
        return;
    }
    default:
        if (makesLines(kind))
            closeParagraph();
        readyForContent();
        push(kind);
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
    default:
        // A line element closes what it holds; an element of the characters
        // closes nothing beyond the lines it opened in.
        if (makesLines(kind))
            depth = findOpen({kind}, {Cell, Row, Table});
        else
            depth = findOpen({kind}, {Paragraph, Heading1, Heading2, Heading3, Heading4, Heading5, Heading6,
                                      Division, Centre, UnorderedList, OrderedList, ListItem, Cell, Row, Table});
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

void ServerTextReader::write(int index, QString& out) const
{
    const Node& node = m_nodes[size_t(index)];
    if (node.kind == Text) {
        escapeInto(out, node.text);
        return;
    }
    if ((node.kind == Table && !built(node)) || (node.kind == Row && node.children.empty()))
        return;
    const QLatin1String name(node.header ? "th" : KindNames[node.kind]);
    if (node.kind != Root) {
        out += QLatin1Char('<') + name;
        if (node.kind == Link) {
            out += QLatin1String(" href=\"");
            escapeInto(out, node.text);
            out += QLatin1Char('"');
        } else if (node.kind == Font) {
            out += QLatin1String(" color=\"") + node.text + QLatin1Char('"');
        } else if (node.kind == Cell) {
            if (node.colspan > 1)
                out += QStringLiteral(" colspan=\"%1\"").arg(node.colspan);
            if (node.rowspan > 1)
                out += QStringLiteral(" rowspan=\"%1\"").arg(node.rowspan);
        }
        out += QLatin1Char('>');
    }
    if (isVoid(node.kind))
        return;
    for (const int child : node.children)
        write(child, out);
    if (node.kind != Root)
        out += QLatin1String("</") + name + QLatin1Char('>');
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
    write(0, out.markup);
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
    QTextCursor(view->document()).insertFragment(ServerFragment(text));
}

void dealing::OpenServerLink(const QUrl& link)
{
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        OpenBrowser(link.toString());
    else
        dealproto::LogMessage(QStringLiteral("Link of a server text refused: ") +
                                  link.toString(QUrl::RemoveUserInfo).left(200),
                              0);
}
