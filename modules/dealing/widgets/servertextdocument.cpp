#include "modules/dealing/widgets/servertextdocument.h"

#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/protocol/idslog.h"

#include <QImage>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <QVector>

#include <utility>

CServerTextDocument::CServerTextDocument(QObject* parent) : QTextDocument(parent) {}

void CServerTextDocument::installOn(QTextEdit* view)
{
    auto* document = new CServerTextDocument(view);
    document->setDefaultFont(view->font());
    view->setDocument(document);
}

// Every answer is a value, never an empty one: for an empty answer the text
// classes would read a file of that name themselves.
QVariant CServerTextDocument::loadResource(int type, const QUrl& name)
{
    dealproto::LogMessage(QStringLiteral("Resource of a server text not loaded: ") +
                              name.toString(QUrl::RemoveUserInfo).left(200),
                          0);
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

// How the text classes read the markup of a text, followed far enough to
// tell the tables and elements they would build: the same characters make a
// tag, a quoted value, a comment, a character reference or a name for both,
// and an element closes the elements it closes for the text classes
// (a new row, cell, paragraph or list item closes what they close; a row or
// cell with no table around it makes one). Where a name could read otherwise
// for them (a named character reference in it), or a table stands in
// another outside its cells, the look cannot tell.
class MarkupLook
{
public:
    explicit MarkupLook(const QString& text) : m_text(text), m_size(text.size()) {}

    dealing::ServerMarkupTally read();

private:
    enum Kind : quint8 {
        Other,
        Table,
        Row,
        Cell,
        Section, // a table's head, body or foot: holds rows
        Paragraph,
        ListItem,
        Term, // dt
        Definition, // dd
        DefinitionList,
        Caption,
        Empty // holds nothing: img, br, hr, meta
    };
    struct Element
    {
        QString tag;
        Kind kind = Other;
        bool block = false;
        int table = -1; // the grid a table element stands for
    };
    struct Grid
    {
        qint64 weight = 1;  // what a cell counts for at the table's depth
        qint64 rows = 0;
        qint64 widest = 0;  // columns of the widest row closed so far
        qint64 columns = 0; // columns of the row being read
        qint64 carried = 0; // columns that cells spanning rows take from later rows
        qint64 built() const { return rows * (qMax(widest, columns) + carried); }
    };

    bool at(char c, int ahead = 0) const
    {
        return m_pos + ahead < m_size && m_text.at(m_pos + ahead) == QLatin1Char(c);
    }
    void eatSpace()
    {
        while (m_pos < m_size && m_text.at(m_pos).isSpace())
            ++m_pos;
    }
    QString reference(bool inName);
    QString word(bool inName);
    void attributes(int& colspan, int& rowspan);
    void tag();
    void exclamation();
    void closeTag();
    void open(const QString& name, int colspan, int rowspan, bool closedAtOnce);
    int push(const QString& tag, Kind kind);
    int nearest(Kind kind) const;
    int tableOf(int element) const;

    const QString& m_text;
    const int m_size;
    int m_pos = 0;
    bool m_cannotTell = false;
    int m_madeTables = 0;
    QVector<Element> m_open; // the elements open, the outermost first
    QVector<Grid> m_grids;
    dealing::ServerMarkupTally m_tally;
};

// After an '&': the characters a character reference stands for, or the '&'
// alone with the position left after it when the text classes read none.
// Numeric references are read as they read them; a named one only they know,
// and in a name the look then cannot tell what they read.
QString MarkupLook::reference(bool inName)
{
    const int recover = m_pos;
    int length = 0;
    bool broken = false;
    while (m_pos < m_size) {
        const QChar c = m_text.at(m_pos++);
        if (c.isSpace() || m_pos - recover > 9) {
            broken = true;
            break;
        }
        if (c == QLatin1Char(';'))
            break;
        ++length;
    }
    if (!broken && length > 1 && m_text.at(recover) == QLatin1Char('#')) {
        QStringRef digits = m_text.midRef(recover + 1, length - 1);
        int base = 10;
        if (digits.startsWith(QLatin1Char('x'), Qt::CaseInsensitive)) {
            digits = digits.mid(1);
            base = 16;
        }
        bool plainDigits = !digits.isEmpty();
        for (const QChar c : digits)
            plainDigits = plainDigits && digitOf(c, base) >= 0;
        bool ok = false;
        const uint code = digits.toUInt(&ok, base);
        if (ok && plainDigits) {
            // 128 to 159 stand for the printable characters of the Windows
            // code page there: none a letter or a space.
            if (code >= 0x80 && code < 0xa0)
                return QString(QChar(0xfffd));
            if (code > 0xffff)
                return QString(QChar(0xfffd));
            return QString(QChar(ushort(code)));
        }
        if (inName)
            m_cannotTell = true;
    } else if (!broken && length > 0 && inName) {
        m_cannotTell = true;
    }
    m_pos = recover;
    return QStringLiteral("&");
}

// A word as the text classes read a tag's name, an attribute's name or value:
// quoted whole, or up to a space, '<', '>', '=' or "/>".
QString MarkupLook::word(bool inName)
{
    QString word;
    if (at('"')) {
        ++m_pos;
        while (m_pos < m_size) {
            const QChar c = m_text.at(m_pos++);
            if (c == QLatin1Char('"'))
                break;
            if (c == QLatin1Char('&'))
                word += reference(inName);
            else
                word += c;
        }
    } else if (at('\'')) {
        ++m_pos;
        while (m_pos < m_size) {
            const QChar c = m_text.at(m_pos++);
            // A quote after a backslash stands for itself.
            if (c == QLatin1Char('\'') && m_text.at(m_pos - 2) != QLatin1Char('\\'))
                break;
            word += c;
        }
    } else {
        while (m_pos < m_size) {
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('>') || (c == QLatin1Char('/') && at('>', 1)) || c == QLatin1Char('<') ||
                c == QLatin1Char('=') || c.isSpace())
                break;
            ++m_pos;
            if (c == QLatin1Char('&'))
                word += reference(inName);
            else
                word += c;
        }
    }
    return word;
}

// The largest whole number written in the value, its character references
// read: at least what the text classes take from it.
int spanIn(const QString& value)
{
    int largest = 0;
    int number = 0;
    for (const QChar c : value) {
        if (c.isDigit() && c.unicode() < 128) {
            number = qMin(number * 10 + c.digitValue(), 1 << 24);
            largest = qMax(largest, number);
        } else {
            number = 0;
        }
    }
    return largest;
}

// A start tag's attributes, up to where the text classes stop reading them.
void MarkupLook::attributes(int& colspan, int& rowspan)
{
    while (m_pos < m_size) {
        eatSpace();
        if (at('>') || at('/'))
            break;
        const QString key = word(false).toLower();
        QString value = QStringLiteral("1");
        if (key.isEmpty())
            break;
        eatSpace();
        if (at('=')) {
            ++m_pos;
            eatSpace();
            value = word(false);
        }
        if (key == QLatin1String("colspan"))
            colspan = qMax(colspan, spanIn(value));
        else if (key == QLatin1String("rowspan"))
            rowspan = qMax(rowspan, spanIn(value));
    }
}

void MarkupLook::exclamation()
{
    ++m_pos;
    if (at('-') && at('-', 1)) {
        m_pos += 2;
        const int end = m_text.indexOf(QLatin1String("-->"), m_pos);
        m_pos = end >= 0 ? end + 3 : m_size;
        return;
    }
    while (m_pos < m_size && m_text.at(m_pos++) != QLatin1Char('>')) {
    }
}

int MarkupLook::nearest(Kind kind) const
{
    for (int i = m_open.size() - 1; i >= 0; --i)
        if (m_open.at(i).kind == kind)
            return i;
    return -1;
}

// The grid of the table an element stands in, or -1.
int MarkupLook::tableOf(int element) const
{
    for (int i = element; i >= 0; --i)
        if (m_open.at(i).kind == Table)
            return m_open.at(i).table;
    return -1;
}

// Opens an element inside the innermost one open; it is the innermost then.
int MarkupLook::push(const QString& tag, Kind kind)
{
    Element element;
    element.tag = tag;
    element.kind = kind;
    static const char* const blocks[] = {"blockquote", "caption", "center", "dd", "div", "dl", "dt", "h1",
                                         "h2", "h3", "h4", "h5", "h6", "hr", "li", "ol",
                                         "p", "pre", "td", "th", "ul", "body", "qt"};
    for (const char* block : blocks)
        element.block = element.block || tag == QLatin1String(block);
    ++m_tally.elements;
    if (kind == Table) {
        int tables = 0;
        for (const Element& e : m_open)
            tables += e.kind == Table;
        // A table written in another but outside its cells is placed by the
        // text classes in whatever cell they filled last, however deep.
        for (int i = m_open.size() - 1; i >= 0 && m_open.at(i).kind != Cell; --i)
            if (m_open.at(i).kind == Table)
                m_cannotTell = true;
        Grid grid;
        grid.weight = qint64(1) << qMin(tables, 20);
        element.table = m_grids.size();
        m_grids.append(grid);
        m_tally.deepestTables = qMax(m_tally.deepestTables, tables + 1);
    }
    m_open.append(element);
    m_tally.deepestElements = qMax(m_tally.deepestElements, m_open.size());
    return m_open.size() - 1;
}

void MarkupLook::open(const QString& name, int colspan, int rowspan, bool closedAtOnce)
{
    static const std::pair<const char*, Kind> kinds[] = {
        {"table", Table}, {"tr", Row}, {"td", Cell}, {"th", Cell}, {"thead", Section}, {"tbody", Section},
        {"tfoot", Section}, {"caption", Caption}, {"p", Paragraph}, {"li", ListItem}, {"dt", Term},
        {"dd", Definition}, {"dl", DefinitionList}, {"img", Empty},
        {"br", Empty}, {"hr", Empty}, {"meta", Empty}};
    Kind kind = Other;
    for (const auto& k : kinds)
        if (name == QLatin1String(k.first))
            kind = k.second;
    // A cell with no row around it, or a row with no table, has them made;
    // where one was made already, which one later rows go to is the text
    // classes' own affair.
    if ((kind == Cell && nearest(Row) < 0) || (kind == Row && nearest(Table) < 0)) {
        m_cannotTell = m_cannotTell || m_madeTables > 0;
        ++m_madeTables;
    }
    if (kind == Cell && nearest(Row) < 0) {
        push(QStringLiteral("table"), Table);
        push(QStringLiteral("tr"), Row);
        m_grids.last().rows = 1;
    } else if (kind == Row && nearest(Table) < 0) {
        push(QStringLiteral("table"), Table);
    }
    int parent = m_open.size() - 1;
    // A new paragraph closes the inline elements up to the paragraph it
    // stands in; that one too, as paragraphs do not nest.
    if (kind == Paragraph) {
        int p = parent;
        while (p >= 0 && !m_open.at(p).block)
            --p;
        if (p >= 0 && m_open.at(p).kind == Paragraph)
            parent = p;
    }
    if ((kind == Paragraph || kind == ListItem) && parent >= 0 && m_open.at(parent).kind == kind)
        --parent;
    auto allowedIn = [kind](Kind around) {
        switch (kind) {
        case Definition:
            return around == Term || around == DefinitionList;
        case Term:
            return around == DefinitionList;
        case Row:
            return around == Table || around == Section;
        case Cell:
            return around == Row;
        case Section:
        case Caption:
            return around == Table;
        default:
            return true;
        }
    };
    while (parent >= 0 && !allowedIn(m_open.at(parent).kind))
        --parent;
    m_open.resize(parent + 1);
    const int table = kind == Row || kind == Cell ? tableOf(parent) : -1;
    if (kind == Row && table >= 0) {
        Grid& grid = m_grids[table];
        grid.widest = qMax(grid.widest, grid.columns);
        grid.columns = 0;
        ++grid.rows;
    } else if (kind == Cell && table >= 0) {
        Grid& grid = m_grids[table];
        const int columns = qMax(1, colspan);
        grid.rows = qMax<qint64>(grid.rows, 1);
        // Held where they are past any bound already, so that rows times
        // columns stays a number.
        grid.columns = qMin(grid.columns + columns, qint64(1) << 32);
        if (rowspan > 1)
            grid.carried = qMin(grid.carried + columns, qint64(1) << 32);
    }
    push(name, kind);
    if (kind == Empty || closedAtOnce)
        m_open.removeLast();
}

void MarkupLook::closeTag()
{
    ++m_pos;
    const QString name = word(true).toLower().trimmed();
    while (m_pos < m_size && m_text.at(m_pos++) != QLatin1Char('>')) {
    }
    if (name.isEmpty())
        return;
    for (int i = m_open.size() - 1; i >= 0; --i)
        if (m_open.at(i).tag == name) {
            m_open.resize(i);
            return;
        }
}

// After a '<'.
void MarkupLook::tag()
{
    eatSpace();
    if (at('!')) {
        exclamation();
        return;
    }
    if (at('/')) {
        closeTag();
        return;
    }
    const QString name = word(true).toLower();
    int colspan = 0;
    int rowspan = 0;
    if (m_pos < m_size && m_text.at(m_pos).isSpace())
        attributes(colspan, rowspan);
    bool closedAtOnce = false;
    while (m_pos < m_size && m_text.at(m_pos) != QLatin1Char('>')) {
        closedAtOnce = closedAtOnce || m_text.at(m_pos) == QLatin1Char('/');
        ++m_pos;
    }
    ++m_pos;
    if (!name.isEmpty())
        open(name, colspan, rowspan, closedAtOnce);
    else if (nearest(Table) >= 0)
        // A nameless element in a table: the text classes lay out the cells
        // after it in ways of their own.
        m_cannotTell = true;
}

dealing::ServerMarkupTally MarkupLook::read()
{
    // Past a bound the text is shown as it stands, whatever follows: the
    // look stops there, so that it never takes more than a few steps a
    // character.
    const qint64 elementBound = dealing::ServerElementBound(m_size);
    auto withinBounds = [&] {
        return !m_cannotTell && m_tally.deepestTables <= dealing::MaxServerTableNesting &&
               m_tally.deepestElements <= dealing::MaxServerElementNesting && m_tally.elements <= elementBound;
    };
    while (m_pos < m_size && withinBounds()) {
        if (m_text.at(m_pos++) == QLatin1Char('<'))
            tag();
    }
    for (const Grid& grid : m_grids) {
        m_tally.builtCells += grid.built();
        m_tally.gridCells += grid.weight * grid.built();
    }
    m_tally.cannotTell = m_cannotTell;
    return m_tally;
}

// Every span of columns written in the text, wherever it stands and however
// its tags arrange its tables: each "colspan" followed by an '=' and a
// number, numeric character references read. A span the text classes take
// counts at least once in the grid of its table, whatever table that is.
qint64 spansWrittenAnywhere(const QString& text)
{
    QString read;
    read.reserve(text.size());
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 2 < size && text.at(i + 1) == QLatin1Char('#')) {
            const bool hex = text.at(i + 2) == QLatin1Char('x') || text.at(i + 2) == QLatin1Char('X');
            const int base = hex ? 16 : 10;
            int next = i + (hex ? 3 : 2);
            uint code = 0;
            int digits = 0;
            for (; next < size && digitOf(text.at(next), base) >= 0; ++next, ++digits)
                code = qMin<uint>(code * uint(base) + uint(digitOf(text.at(next), base)), 0x110000);
            if (digits > 0 && code < 0x10000) {
                read += QChar(ushort(code));
                i = next < size && text.at(next) == QLatin1Char(';') ? next : next - 1;
                continue;
            }
        }
        read += text.at(i);
    }
    qint64 spans = 0;
    int at = 0;
    while ((at = read.indexOf(QLatin1String("colspan"), at, Qt::CaseInsensitive)) >= 0) {
        at += 7;
        int next = at;
        while (next < read.size() && read.at(next).isSpace())
            ++next;
        if (next >= read.size() || read.at(next) != QLatin1Char('='))
            continue;
        // The number may stand behind quotes, spaces or named references.
        while (next < read.size() && digitOf(read.at(next), 10) < 0 && read.at(next) != QLatin1Char('>'))
            ++next;
        int value = 0;
        for (; next < read.size() && digitOf(read.at(next), 10) >= 0; ++next)
            value = qMin(value * 10 + digitOf(read.at(next), 10), 1 << 24);
        spans += value;
        at = next;
    }
    return spans;
}

// Whether frames (the tables) nest deeper than the bound in the document.
bool framesNestDeeper(QTextFrame* root, int bound)
{
    QVector<std::pair<QTextFrame*, int>> open{{root, 0}};
    while (!open.isEmpty()) {
        const std::pair<QTextFrame*, int> frame = open.takeLast();
        if (frame.second > bound)
            return true;
        for (QTextFrame* child : frame.first->childFrames())
            open.append({child, frame.second + 1});
    }
    return false;
}

// Rows times columns of every table of the document, spans included, a cell
// one level deeper counting twice.
qint64 gridCells(QTextFrame* root)
{
    qint64 cells = 0;
    QVector<std::pair<QTextFrame*, qint64>> open{{root, 1}};
    while (!open.isEmpty()) {
        const std::pair<QTextFrame*, qint64> frame = open.takeLast();
        qint64 weight = frame.second;
        if (auto* table = qobject_cast<QTextTable*>(frame.first)) {
            cells += weight * table->rows() * table->columns();
            weight *= 2;
        }
        for (QTextFrame* child : frame.first->childFrames())
            open.append({child, weight});
    }
    return cells;
}

void logShownPlain(const QString& why)
{
    dealproto::LogMessage(QStringLiteral("Server text shown as plain text: ") + why, 0);
}
} // namespace

dealing::ServerMarkupTally dealing::LookAtServerMarkup(const QString& text)
{
    dealing::ServerMarkupTally tally = MarkupLook(text).read();
    tally.spansWritten = spansWrittenAnywhere(text);
    return tally;
}

QString dealing::WhyServerTextIsShownPlain(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return QStringLiteral("it is no markup");
    const ServerMarkupTally tally = LookAtServerMarkup(text);
    const qint64 cellBound = ServerTableCellBound(text.size());
    if (tally.cannotTell)
        return QStringLiteral("its tags do not tell plainly what they build");
    if (tally.deepestTables > MaxServerTableNesting)
        return QStringLiteral("its tables nest deeper than %1 levels").arg(MaxServerTableNesting);
    if (tally.gridCells > cellBound || tally.spansWritten > cellBound)
        return QStringLiteral("its tables hold more than %1 cells").arg(cellBound);
    if (tally.deepestElements > MaxServerElementNesting)
        return QStringLiteral("its elements nest deeper than %1 levels").arg(MaxServerElementNesting);
    if (tally.elements > ServerElementBound(text.size()))
        return QStringLiteral("it opens more than %1 elements").arg(ServerElementBound(text.size()));
    return QString();
}

QTextDocumentFragment dealing::ServerFragment(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return QTextDocumentFragment::fromPlainText(text);
    const QString refused = WhyServerTextIsShownPlain(text);
    if (!refused.isEmpty()) {
        logShownPlain(refused);
        return QTextDocumentFragment::fromPlainText(text);
    }
    // Read into a document of its own, never laid out. The look above reads
    // the tags as the text classes do; the count on what they built stays as
    // a second guard, so that a reading the look missed still never reaches
    // the screen.
    CServerTextDocument parsed(nullptr);
    parsed.setHtml(text);
    if (framesNestDeeper(parsed.rootFrame(), MaxServerTableNesting)) {
        logShownPlain(QStringLiteral("its tables nest deeper than %1 levels").arg(MaxServerTableNesting));
        return QTextDocumentFragment::fromPlainText(text);
    }
    if (gridCells(parsed.rootFrame()) > ServerTableCellBound(text.size())) {
        logShownPlain(QStringLiteral("its tables hold more than %1 cells").arg(ServerTableCellBound(text.size())));
        return QTextDocumentFragment::fromPlainText(text);
    }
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
