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
// What a first look at the tags tells of the tables a text would build.
struct TableTally
{
    int deepestRun = 0;   // the deepest run of tables opened and not closed yet
    qint64 gridCells = 0; // rows times columns of every table, spans included, a level deeper counting twice
};

// The characters with their numeric character references ("&#50;",
// "&#x32;") read as the characters they stand for: the text classes read
// them so in tag names, attribute names and values alike.
QString withReferencesRead(const QStringRef& characters)
{
    QString read;
    read.reserve(characters.size());
    const int size = characters.size();
    for (int i = 0; i < size; ++i) {
        if (characters.at(i) != QLatin1Char('&') || i + 2 >= size || characters.at(i + 1) != QLatin1Char('#')) {
            read += characters.at(i);
            continue;
        }
        const bool hex = characters.at(i + 2) == QLatin1Char('x') || characters.at(i + 2) == QLatin1Char('X');
        int next = i + (hex ? 3 : 2);
        uint code = 0;
        int digits = 0;
        for (; next < size; ++next, ++digits) {
            const QChar c = characters.at(next);
            int value = -1;
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                value = c.unicode() - '0';
            else if (hex && c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))
                value = c.toLower().unicode() - 'a' + 10;
            if (value < 0)
                break;
            code = qMin<uint>(code * (hex ? 16 : 10) + uint(value), 0x110000);
        }
        if (digits == 0 || code >= 0x10000) {
            read += characters.at(i);
            continue;
        }
        read += QChar(ushort(code));
        i = next < size && characters.at(next) == QLatin1Char(';') ? next : next - 1;
    }
    return read;
}

// The largest value of any attribute of that name among the tag's
// characters (its character references read), as a whole number: 0 when
// absent or unreadable; very large values are held at a bound that still
// counts as too large. The largest and not the one the text classes keep:
// the name may stand inside another attribute's value or name, or twice.
int spanOf(const QString& tag, QLatin1String name)
{
    int largest = 0;
    int at = 0;
    while ((at = tag.indexOf(name, at, Qt::CaseInsensitive)) >= 0) {
        at += name.size();
        int next = at;
        while (next < tag.size() && tag.at(next).isSpace())
            ++next;
        if (next >= tag.size() || tag.at(next) != QLatin1Char('='))
            continue;
        ++next;
        while (next < tag.size() && (tag.at(next).isSpace() || tag.at(next) == QLatin1Char('"') ||
                                     tag.at(next) == QLatin1Char('\'') || tag.at(next) == QLatin1Char('+')))
            ++next;
        int value = 0;
        for (; next < tag.size() && tag.at(next).isDigit(); ++next)
            value = qMin(value * 10 + tag.at(next).digitValue(), 1 << 24);
        largest = qMax(largest, value);
    }
    return largest;
}

// The characters of the tag that starts at the given '<', up to its '>'
// outside the values quoted after an '=' (or the end of the text), as the
// text classes read a tag.
QStringRef tagAt(const QString& text, int open)
{
    QChar quote;
    bool valueNext = false;
    for (int i = open + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('>')) {
            return text.midRef(open, i + 1 - open);
        } else if (c == QLatin1Char('=')) {
            valueNext = true;
        } else if (!c.isSpace()) {
            if (valueNext && (c == QLatin1Char('"') || c == QLatin1Char('\'')))
                quote = c;
            valueNext = false;
        }
    }
    return text.midRef(open);
}

// The table tags of the text as it stands (comments skipped), each '<' read
// on its own, so that tags inside attribute values count too (but for those
// inside a cell's own tag, where the text classes see none either). A first
// look only: it spares the parse of a plainly deep or wide text, whose parse
// alone takes the text classes seconds to minutes, and the parsed document
// decides the rest.
TableTally firstLookAtTables(const QString& text)
{
    struct Open
    {
        qint64 weight = 1; // what a cell counts for at the table's depth
        qint64 rows = 0;
        qint64 widest = 0;  // columns of the widest row closed so far
        qint64 columns = 0; // columns of the row being read
        qint64 carried = 0; // columns that cells spanning rows take from later rows
    };
    auto cellsOf = [](const Open& table) {
        return table.weight * table.rows * (qMax(table.widest, table.columns) + table.carried);
    };
    TableTally tally;
    QVector<Open> open;
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        if (text.at(i) != QLatin1Char('<'))
            continue;
        int at = i + 1;
        while (at < size && text.at(at).isSpace())
            ++at;
        if (text.midRef(at, 3) == QLatin1String("!--")) {
            const int end = text.indexOf(QLatin1String("-->"), at + 3);
            if (end < 0)
                break;
            i = end + 2;
            continue;
        }
        const bool closing = at < size && text.at(at) == QLatin1Char('/');
        if (closing)
            ++at;
        int nameEnd = at;
        while (nameEnd < size && text.at(nameEnd).isLetterOrNumber())
            ++nameEnd;
        QString name = text.mid(at, nameEnd - at);
        if (nameEnd < size && text.at(nameEnd) == QLatin1Char('&')) {
            // A name with a character reference in it ("t&#100;") is the
            // name it spells for the text classes; it ends where their word
            // ends, at the latest at the next '<'.
            while (nameEnd < size && !text.at(nameEnd).isSpace() &&
                   !QStringLiteral("<>=/").contains(text.at(nameEnd)))
                ++nameEnd;
            name = withReferencesRead(text.midRef(at, nameEnd - at));
        }
        auto is = [&name](const char* tag) { return name.compare(QLatin1String(tag), Qt::CaseInsensitive) == 0; };
        if (is("table")) {
            if (!closing) {
                Open table;
                table.weight = qint64(1) << qMin(open.size(), 20);
                open.append(table);
                tally.deepestRun = qMax(tally.deepestRun, open.size());
            } else if (!open.isEmpty()) {
                tally.gridCells += cellsOf(open.takeLast());
            }
        } else if (closing || open.isEmpty()) {
            continue;
        } else if (is("tr")) {
            Open& table = open.last();
            table.widest = qMax(table.widest, table.columns);
            table.columns = 0;
            ++table.rows;
        } else if (is("td") || is("th")) {
            Open& table = open.last();
            const QStringRef tag = tagAt(text, i);
            const QString attributes = withReferencesRead(tag);
            const int columns = qMax(1, spanOf(attributes, QLatin1String("colspan")));
            table.rows = qMax<qint64>(table.rows, 1);
            table.columns += columns;
            if (spanOf(attributes, QLatin1String("rowspan")) > 1)
                table.carried += columns;
            // What a cell's quoted values hold is no tag for the text
            // classes, and reading it again for each '<' in it would take
            // the square of its length.
            i = tag.position() + tag.size() - 1;
        }
    }
    for (const Open& table : open)
        tally.gridCells += cellsOf(table);
    return tally;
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

QTextDocumentFragment dealing::ServerFragment(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return QTextDocumentFragment::fromPlainText(text);
    const QString tooDeep = QStringLiteral("its tables nest deeper than %1 levels").arg(MaxServerTableNesting);
    const qint64 cellBound = ServerTableCellBound(text.size());
    const QString tooWide = QStringLiteral("its tables hold more than %1 cells").arg(cellBound);
    const TableTally tally = firstLookAtTables(text);
    if (tally.deepestRun > MaxServerTableNesting) {
        logShownPlain(tooDeep);
    } else if (tally.gridCells > cellBound) {
        logShownPlain(tooWide);
    } else {
        // Read into a document of its own: it is never laid out, and the
        // markup is measured as the text classes understood it.
        CServerTextDocument parsed(nullptr);
        parsed.setHtml(text);
        if (framesNestDeeper(parsed.rootFrame(), MaxServerTableNesting))
            logShownPlain(tooDeep);
        else if (gridCells(parsed.rootFrame()) > cellBound)
            logShownPlain(tooWide);
        else
            return QTextDocumentFragment(&parsed);
    }
    return QTextDocumentFragment::fromPlainText(text);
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
