// The dealer message window with the heaviest texts a server may send (one
// packet 47 carries up to 32,767 characters), each new window shown, laid
// out to its end and painted, beside a baseline of the same run: plain words
// of the same length, shown the same way. Measured: the heaviest markup still
// shown as markup (tables holding as many cells as a text of their length may
// build, flat and nested as deep as allowed, spans included), texts past a
// bound (shown as plain text; tables hidden from a careless look; elements
// left open, list items, nested lists), tags that the text classes would
// read otherwise than a careful reader, style sheets, pictures, and one more
// message in a window that keeps as much as it may; lines and elements four
// tables down, and elements dropped whole with their words left unclosed.
// Each row is printed as a multiple of its plain words, beside the goal: at
// most 25 times. The screen's whole cost of showing a text is timed on the
// wall clock (the rewrite, the wait for the measure of its layout, its
// layout and first paint), and each row must also stay within 250 ms. Texts
// whose layout the measure gives up on are among them: lines made list
// items in preformatted words, a long word in tables narrower than a letter. The rows of the rewrite alone time the reader on the texts
// that cost it most, against the same plain words shown in the window.
#include "core/bench/common/ratioreporter.h"
#include "modules/dealing/account/mydealermessage.h"
#include "modules/dealing/widgets/servertextdocument.h"
#include "modules/dealing/widgets/servertextprobe.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextBrowser>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace {
constexpr int PacketCharacters = 32767;
constexpr double Goal = 25.0;
constexpr double CeilingMs = 250.0;

QString plainWords(int length)
{
    QString text;
    while (text.size() + 6 <= length)
        text += QStringLiteral("words ");
    return text + QString(length - text.size(), QLatin1Char('w'));
}

QString repeated(const QString& part, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}

// Tables nested as deep as the window shows as markup; the innermost fills
// the packet with rows of two cells (more cells than a text may build at
// that depth).
QString nestedTablesFillingThePacket()
{
    QString head;
    QString tail = QStringLiteral("</table>");
    for (int i = 1; i < dealing::MaxServerTableNesting; ++i) {
        head += QStringLiteral("<table><tr><td>");
        tail += QStringLiteral("</td></tr></table>");
    }
    head += QStringLiteral("<table>");
    const QString row = QStringLiteral("<tr><td>EUR</td><td>1.2345</td></tr>");
    while (head.size() + row.size() + tail.size() <= PacketCharacters)
        head += row;
    return head + tail;
}

// One table of rows of two cells filling the packet.
QString flatTable()
{
    const QString row = QStringLiteral("<tr><td>EUR</td><td>1.2345</td></tr>");
    QString text = QStringLiteral("<table>");
    while (text.size() + row.size() + 8 <= PacketCharacters)
        text += row;
    return text + QStringLiteral("</table>");
}

// A grid of the given columns, as deep as given, about the given length,
// with as many cells as a text of that length may build there, each written
// out with as many characters as the length leaves it.
QString gridAtTheBound(int columns, int length, int levels = 1)
{
    const int weight = 1 << (levels - 1);
    const int outer = levels - 1;
    const int rows = int((dealing::ServerTableCellBound(length) - outer) / weight) / columns;
    const int overhead = 15 + 33 * outer + 4 * rows;
    const int perCell = qMax(4, (length - overhead) / (rows * columns));
    const QString cell = QStringLiteral("<td>") + QString(perCell - 4, QLatin1Char('7'));
    return repeated(QStringLiteral("<table><tr><td>"), outer) + QStringLiteral("<table>") +
           repeated(QStringLiteral("<tr>") + repeated(cell, columns), rows) + QStringLiteral("</table>") +
           repeated(QStringLiteral("</td></tr></table>"), outer);
}

// As many cells as a short text may build, in one cell spanning them all.
QString oneCellSpanningTheBound()
{
    const QString text = QStringLiteral("<table><tr><td colspan=%1>EUR 1.2345</td></tr></table>");
    return text.arg(dealing::ServerTableCellBound(text.size()));
}

// Tables nested as deep as the packet allows.
QString deepTables()
{
    QString text;
    while (text.size() + 33 <= PacketCharacters)
        text = QStringLiteral("<table><tr><td>") + text + QStringLiteral("</td></tr></table>");
    return text;
}

// The same depth with every closing tag inside an attribute value, where
// only the parse tells that nothing closes.
QString deepTablesClosedInAttributes()
{
    QString text;
    const QString level = QStringLiteral("<table><tr><td><a title=\"</table>\">x</a>");
    while (text.size() + level.size() <= PacketCharacters)
        text += level;
    return text;
}

const QString WideRow = QStringLiteral("<tr><td colspan=20000>x</td></tr>");

// Fifty rows of one cell spanning 20,000 columns: 1,665 characters.
QString wideRows()
{
    return QStringLiteral("<table>") + repeated(WideRow, 50) + QStringLiteral("</table>");
}

// A packet full of them.
QString packetOfWideRows()
{
    QString rows;
    while (rows.size() + WideRow.size() + 15 <= PacketCharacters)
        rows += WideRow;
    return QStringLiteral("<table>") + rows + QStringLiteral("</table>");
}

// Seventy by seventy cells, where the first look at the tags sees one cell
// in each row: a row tag inside every attribute value of the first row.
QString wideRowsFoundByTheParse()
{
    return QStringLiteral("<table><tr>") + repeated(QStringLiteral("<td><a title=\"<tr>\">x</a></td>"), 70) +
           repeated(QStringLiteral("<tr><td>x</td></tr>"), 69) + QStringLiteral("</table>");
}

// Fifty rows of one cell spanning 20,000 columns behind a first row whose
// link hides a table tag in an attribute value, or opens a comment there that
// a later attribute value ends: the text classes see neither.
QString wideRowsBehind(const QString& firstCell, const QString& after = QString())
{
    return QStringLiteral("<table><tr><td>") + firstCell + QStringLiteral("</td></tr>") + repeated(WideRow, 50) +
           QStringLiteral("</table>") + after;
}

// Fifty rows of one cell spanning 20,000 columns with no table tag at all:
// the text classes make a table of the rows themselves.
QString wideRowsWithoutATable()
{
    return repeated(WideRow, 50);
}

// An element opened again and again and never closed, filling the packet.
QString unclosedFillingThePacket(const QString& tag)
{
    QString text;
    while (text.size() + tag.size() + 1 <= PacketCharacters)
        text += tag;
    return text + QLatin1Char('x');
}

// List items of a word each, one after the other, filling the packet.
QString flatListItems()
{
    const QString item = QStringLiteral("<li>EUR 1.2345");
    QString text = QStringLiteral("<ul>");
    while (text.size() + item.size() + 5 <= PacketCharacters)
        text += item;
    return text + QStringLiteral("</ul>");
}

// Lists inside lists, an item of a word in each, filling the packet.
QString nestedLists()
{
    const QString level = QStringLiteral("<ul><li>EUR");
    QString text;
    while (text.size() + level.size() <= PacketCharacters)
        text += level;
    return text;
}

// As many elements of one kind as a packet may open, by their weight, or
// hold, in an element that weighs as given, with words after them.
QString elementsAtTheBound(const QString& around, int aroundWeight, const QString& element, int weight)
{
    QString text = around;
    const qint64 elements = (dealing::ServerElementBound(PacketCharacters) - aroundWeight) / weight;
    for (qint64 i = 0; i < elements && text.size() + element.size() <= PacketCharacters; ++i)
        text += element;
    while (text.size() + 6 <= PacketCharacters)
        text += QStringLiteral(" words");
    return text;
}

// As many list items as a packet may open, with words after them.
QString listItemsAtTheBound()
{
    return elementsAtTheBound(QStringLiteral("<ul>"), dealing::ServerLineElementWeight, QStringLiteral("<li>x"),
                              dealing::ServerListItemWeight);
}

// Elements left open as deep as a text may nest them, again and again, as
// many as a packet may open.
QString nestingAtTheBound()
{
    const QString group = QStringLiteral("<span>") +
                          QStringLiteral("<u>").repeated(dealing::MaxServerElementNesting - 1) +
                          QStringLiteral("EUR</span>");
    QString text;
    const qint64 groups = dealing::ServerElementBound(PacketCharacters) / dealing::MaxServerElementNesting;
    for (qint64 i = 0; i < groups; ++i)
        text += group;
    while (text.size() + 6 <= PacketCharacters)
        text += QStringLiteral(" words");
    return text;
}

// Tags that the text classes would read otherwise than a careful reader,
// each building hundreds of thousands to millions of cells there: a comment
// opened after a paragraph separator, spans written with a signed or doubly
// hexadecimal reference, a body inside the head, a definition inside a term,
// empty elements closed after new rows, a table's rows after a style block.
QString commentAfterAParagraphSeparator()
{
    return QStringLiteral("<b>x</b><") + QChar(0x2029) + QStringLiteral("!-- <table><tr>") +
           repeated(QStringLiteral("<td>x"), 2000) + repeated(QStringLiteral("<tr><td>y"), 2800) + QStringLiteral(" -->");
}

QString spansInReferences(const QString& colspan)
{
    return QStringLiteral("<table>") +
           repeated(QStringLiteral("<tr><td %1=20000>x</td></tr>").arg(colspan), 50) + QStringLiteral("</table>");
}

QString rowsAfter(const QString& opening, const QString& closing)
{
    return opening + repeated(QStringLiteral("<td>x</td>"), 680) + closing +
           repeated(QStringLiteral("<tr><td>y</td></tr>"), 805);
}

QString emptyElementsClosedAfterNewRows()
{
    return QStringLiteral("<table><tr><td>x") + repeated(QStringLiteral("<img/><tr></img><td>y"), 700);
}

QString rowsAfterAStyleBlock()
{
    return QStringLiteral("<table><tr>") + repeated(QStringLiteral("<td>x"), 745) +
           QStringLiteral("<td><p><table><style><div><p>") + repeated(QStringLiteral("<tr><td>y"), 372);
}

// Header cells with no table or row written, as many as a packet may build,
// with words in the last.
QString headerCellsAtTheBound()
{
    QString text = repeated(QStringLiteral("<th>x"), int(dealing::ServerTableCellBound(PacketCharacters)));
    while (text.size() + 6 <= PacketCharacters)
        text += QStringLiteral(" words");
    return text;
}

// A style sheet whose rules the text classes would match against every
// element and each of its ancestors.
QString styleSheetOver(const QString& rule, int rules, const QString& elements)
{
    return QStringLiteral("<style>") + repeated(rule, rules) + QStringLiteral("</style>") + elements;
}

// A packet of pictures, none of them fetched.
QString packetOfPictures()
{
    const QString picture = QStringLiteral("<img src=\"x.png\" width=\"16\" height=\"16\">");
    QString text;
    while (text.size() + picture.size() <= PacketCharacters)
        text += picture;
    return text;
}

// A message of the heaviest markup that fifty of fit in the window's bounds.
QString tableOfAFiftieth()
{
    const QString row = QStringLiteral("<tr><td>EUR</td><td>1.2345</td></tr>");
    QString text = QStringLiteral("<table>");
    while (text.size() + row.size() + 8 <= 65536 / 50)
        text += row;
    return text + QStringLiteral("</table>");
}

// Four tables, one cell each, around as many of the given line as fit in
// the packet (or the length given): the text classes lay a nested cell's
// lines out again for every table around it. The tables need no closing.
QString linesInFourTables(const QString& line, int length = PacketCharacters, const QString& around = QString())
{
    const QString open = repeated(QStringLiteral("<table><tr><td>"), 4) + around;
    QString text = open;
    while (text.size() + line.size() <= length)
        text += line;
    return text;
}

// As many of the given line as a text may hold four tables down, where each
// of its elements weighs as much again for every table around it, then
// plain words up to the packet.
QString linesAtTheBoundInFourTables(const QString& line, int elementsPerLine, int weight,
                                    const QString& around = QString(), int aroundWeight = 0)
{
    const int depthWeight = 1 << (dealing::MaxServerTableNesting - 1);
    // The tables, their rows and cells weigh one each, at their own depth.
    qint64 budget = dealing::ServerElementBound(PacketCharacters) - 3 * (1 + 2 + 4 + 8) - aroundWeight * depthWeight;
    QString text = repeated(QStringLiteral("<table><tr><td>"), 4) + around;
    for (; budget >= qint64(elementsPerLine) * weight * depthWeight && text.size() + line.size() <= PacketCharacters;
         budget -= qint64(elementsPerLine) * weight * depthWeight)
        text += line;
    while (text.size() + 6 <= PacketCharacters)
        text += QStringLiteral(" words");
    return text;
}

// Preformatted words four tables down, as many of the given part as the
// rewrite keeps as markup, then plain words outside them up to the packet.
QString preformattedAtTheBoundInFourTables(const QString& part)
{
    auto text = [&part](int parts) {
        QString written = repeated(QStringLiteral("<table><tr><td>"), 4) + QStringLiteral("<pre>words") +
                          repeated(part, parts) + QStringLiteral("</pre>");
        while (written.size() + 6 <= PacketCharacters)
            written += QStringLiteral(" words");
        return written;
    };
    int kept = 0;
    int refused = (PacketCharacters - 100) / part.size();
    while (refused - kept > 1) {
        const int middle = (kept + refused) / 2;
        (dealing::RewriteServerMarkup(text(middle)).refused.isEmpty() ? kept : refused) = middle;
    }
    return text(kept);
}

// Unclosed tags of an element dropped whole with its words up to half the
// packet, then closing tags of it that a letter or digit makes no close
// of: a careless reader searches the rest of the text for every tag.
QString unclosedBeforeFalseCloses(const QString& name)
{
    QString text = QStringLiteral("<b>x</b>");
    const QString tag = QLatin1Char('<') + name + QLatin1Char('>');
    while (text.size() + tag.size() <= PacketCharacters / 2)
        text += tag;
    const QString falseClose = QStringLiteral("</") + name + QLatin1Char('0');
    while (text.size() + falseClose.size() <= PacketCharacters)
        text += falseClose;
    return text;
}

// Unclosed tags of such an element filling the packet.
QString packetOfUnclosed(const QString& name)
{
    QString text = QStringLiteral("<b>x</b>");
    const QString tag = QLatin1Char('<') + name + QLatin1Char('>');
    while (text.size() + tag.size() + 1 <= PacketCharacters)
        text += tag;
    return text + QLatin1Char('x');
}

// New lines in preformatted words after a list that closed in them,
// filling the packet, and a word in bold after them.
QString newLinesAfterAListIn(const QString& opening)
{
    const QString tail = QStringLiteral("<b>z</b>");
    return opening + QString(PacketCharacters - opening.size() - tail.size(), QLatin1Char('\n')) + tail;
}

// A word as long as the packet leaves in tables whose cell is narrower than
// a letter.
QString longWordIn(const QString& table, int tables)
{
    const QString opening = repeated(table + QStringLiteral("<tr><td>"), tables);
    return opening + QString(PacketCharacters - opening.size(), QLatin1Char('x'));
}

// A probe the screen gave up on goes on in its worker until it stops; the
// next text would be shown as its words at once. Each window waits for it
// beforehand, outside the time.
void letTheLastProbeEnd(benchmark::State& state)
{
    state.PauseTiming();
    dealing::WaitForServerLayoutProbe(-1);
    state.ResumeTiming();
}

void layOutAndPaint(CMyDealerMessage& window)
{
    QTextDocument* document = window.view()->document();
    benchmark::DoNotOptimize(document->documentLayout()->pageCount());
    benchmark::DoNotOptimize(window.grab().isNull());
}

void shownAlone(benchmark::State& state, const QString& text)
{
    for (auto _ : state) {
        letTheLastProbeEnd(state);
        CMyDealerMessage window(nullptr, text, nullptr);
        window.show();
        layOutAndPaint(window);
    }
    state.counters["characters"] = text.size();
}

// A window that keeps as many of these as it may, and one more.
void oneMoreInAFullWindow(benchmark::State& state, const QString& text)
{
    CMyDealerMessage window(nullptr, text, nullptr);
    window.show();
    for (int i = 0; i < 60; ++i)
        window.AddMessage(text);
    layOutAndPaint(window);
    for (auto _ : state) {
        letTheLastProbeEnd(state);
        window.AddMessage(text);
        layOutAndPaint(window);
    }
    state.counters["characters"] = text.size();
    state.counters["kept"] = window.messages().size();
}

// The rewrite alone, neither read by the text classes nor laid out.
void rewrittenAlone(benchmark::State& state, const QString& text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(dealing::RewriteServerMarkup(text).markup.size());
    state.counters["characters"] = text.size();
}

struct Row
{
    const char* name;
    std::function<QString()> text;
    void (*shown)(benchmark::State&, const QString&);
    // Plain words of the same length shown alone in the window, unless
    // the row names another way.
    void (*plainShown)(benchmark::State&, const QString&) = shownAlone;
    // Times a row runs in each repetition, when its abandoned probe runs
    // long after it (the worker stops only between blocks).
    int iterations = 0;
};
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fxbench::InterleavedRepetitions(argc, argv, 5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const std::vector<Row> rows = {
        {"BM_FlatTable", flatTable, shownAlone},
        {"BM_GridOf2ColumnsAtTheBound", [] { return gridAtTheBound(2, PacketCharacters); }, shownAlone},
        {"BM_GridOf64ColumnsAtTheBound", [] { return gridAtTheBound(64, PacketCharacters); }, shownAlone},
        {"BM_NestedGridAtTheBound",
         [] { return gridAtTheBound(2, PacketCharacters, dealing::MaxServerTableNesting); }, shownAlone},
        {"BM_GridAtTheBoundIn1665", [] { return gridAtTheBound(16, 1665); }, shownAlone},
        {"BM_GridAtTheBoundIn200", [] { return gridAtTheBound(8, 200); }, shownAlone},
        {"BM_OneCellSpanningTheBound", oneCellSpanningTheBound, shownAlone},
        {"BM_NestedTablesFillingThePacket", nestedTablesFillingThePacket, shownAlone},
        {"BM_DeepTablesShownPlain", deepTables, shownAlone},
        {"BM_DeepTablesFoundByTheParse", deepTablesClosedInAttributes, shownAlone},
        {"BM_WideRowsShownPlain", wideRows, shownAlone},
        {"BM_PacketOfWideRowsShownPlain", packetOfWideRows, shownAlone},
        {"BM_WideRowsFoundByTheParse", wideRowsFoundByTheParse, shownAlone},
        {"BM_WideRowsBehindATableCloseInALinkTitle",
         [] { return wideRowsBehind(QStringLiteral("<a title=\"</table>\">x</a>")); }, shownAlone},
        {"BM_WideRowsBehindACommentOpenerInALinkTitle",
         [] {
             return wideRowsBehind(QStringLiteral("<a title=\"<!--\">x</a>"), QStringLiteral("<a title=\"-->\">y</a>"));
         },
         shownAlone},
        {"BM_WideRowsWithoutATable", wideRowsWithoutATable, shownAlone},
        {"BM_PacketOfUnclosedBold", [] { return unclosedFillingThePacket(QStringLiteral("<b>")); }, shownAlone},
        {"BM_PacketOfUnclosedItalic", [] { return unclosedFillingThePacket(QStringLiteral("<i>")); }, shownAlone},
        {"BM_PacketOfUnclosedUnderline", [] { return unclosedFillingThePacket(QStringLiteral("<u>")); }, shownAlone},
        {"BM_PacketOfUnclosedSpans", [] { return unclosedFillingThePacket(QStringLiteral("<span>")); }, shownAlone},
        {"BM_PacketOfFlatListItems", flatListItems, shownAlone},
        {"BM_ListItemsAtTheBound", listItemsAtTheBound, shownAlone},
        {"BM_ParagraphsAtTheBound",
         [] {
             return elementsAtTheBound(QString(), 0, QStringLiteral("<p>x"), dealing::ServerLineElementWeight);
         },
         shownAlone},
        {"BM_HeadingsAtTheBound",
         [] {
             return elementsAtTheBound(QString(), 0, QStringLiteral("<h1>x"), dealing::ServerLineElementWeight);
         },
         shownAlone},
        {"BM_RulesAtTheBound",
         [] { return elementsAtTheBound(QString(), 0, QStringLiteral("<hr>"), dealing::ServerLineElementWeight); },
         shownAlone},
        {"BM_LineBreaksAtTheBound",
         [] { return elementsAtTheBound(QString(), 0, QStringLiteral("<br>x"), 1); }, shownAlone},
        {"BM_LinksAtTheBound",
         [] { return elementsAtTheBound(QString(), 0, QStringLiteral("<a href=\"http://a.b/\">x</a>"), 1); },
         shownAlone},
        {"BM_NestingAtTheBound", nestingAtTheBound, shownAlone},
        {"BM_PacketOfNestedLists", nestedLists, shownAlone},
        {"BM_CommentAfterAParagraphSeparator", commentAfterAParagraphSeparator, shownAlone},
        {"BM_SpanInASignedReference", [] { return spansInReferences(QStringLiteral("col&#+115;pan")); }, shownAlone},
        {"BM_SpanInADoublyHexadecimalReference",
         [] { return spansInReferences(QStringLiteral("col&#x0x73;pan")); }, shownAlone},
        {"BM_BodyInsideTheHead",
         [] { return rowsAfter(QStringLiteral("<head><body><table><tr>"), QStringLiteral("</tr></head>")); }, shownAlone},
        {"BM_DefinitionInsideATerm",
         [] { return rowsAfter(QStringLiteral("<dt><dd><table><tr>"), QStringLiteral("</tr></dt>")); }, shownAlone},
        {"BM_EmptyElementsClosedAfterNewRows", emptyElementsClosedAfterNewRows, shownAlone},
        {"BM_RowsAfterAStyleBlock", rowsAfterAStyleBlock, shownAlone},
        {"BM_HeaderCellsAtTheBound", headerCellsAtTheBound, shownAlone},
        {"BM_StyleSheetOverNestedElements",
         [] {
             return styleSheetOver(QStringLiteral("q *{}"), 200,
                                   repeated(QStringLiteral("<b>"), 60) + repeated(QStringLiteral("<i>x</i>"), 300));
         },
         shownAlone},
        {"BM_StyleSheetOfAPacket",
         [] { return styleSheetOver(QStringLiteral("*{}"), 8000, repeated(QStringLiteral("<b>x</b>"), 1000)); },
         shownAlone},
        {"BM_StyleSheetOverDeepElements",
         [] {
             return styleSheetOver(QStringLiteral(".q b{}"), 3300,
                                   repeated(QStringLiteral("<b>"), 200) + repeated(QStringLiteral("<i>x</i>"), 1300));
         },
         shownAlone},
        {"BM_PacketOfPictures", packetOfPictures, shownAlone},
        {"BM_LinesInFourTables", [] { return linesInFourTables(QStringLiteral("words words<br>")); }, shownAlone},
        {"BM_CentredLinesInFourTables",
         [] { return linesInFourTables(QStringLiteral("words words<br>"), PacketCharacters, QStringLiteral("<center>")); },
         shownAlone},
        {"BM_WordsInFourTables", [] { return linesInFourTables(QStringLiteral("words ")); }, shownAlone},
        {"BM_LinesInFourTablesIn4K", [] { return linesInFourTables(QStringLiteral("words words<br>"), 4096); },
         shownAlone},
        {"BM_LineBreaksAtTheBoundInFourTables",
         [] { return linesAtTheBoundInFourTables(QStringLiteral("words words<br>"), 1, 1); }, shownAlone},
        {"BM_CentredLinesAtTheBoundInFourTables",
         [] {
             return linesAtTheBoundInFourTables(QStringLiteral("words words<br>"), 1, 1, QStringLiteral("<center>"),
                                                dealing::ServerLineElementWeight);
         },
         shownAlone},
        {"BM_ParagraphsAtTheBoundInFourTables",
         [] {
             return linesAtTheBoundInFourTables(QStringLiteral("<p>words words"), 1, dealing::ServerLineElementWeight);
         },
         shownAlone},
        {"BM_ListItemsAtTheBoundInFourTables",
         [] {
             return linesAtTheBoundInFourTables(QStringLiteral("<li>words words"), 1, dealing::ServerListItemWeight,
                                                QStringLiteral("<ul>"), dealing::ServerLineElementWeight);
         },
         shownAlone},
        // Lines kept by preformatted words weigh as paragraphs do in tables.
        {"BM_PreformattedLinesInFourTables",
         [] { return linesInFourTables(QStringLiteral("words words\n"), PacketCharacters, QStringLiteral("<pre>")); },
         shownAlone},
        {"BM_PreformattedLinesAtTheBoundInFourTables",
         [] { return preformattedAtTheBoundInFourTables(QStringLiteral("\nwords words")); }, shownAlone},
        {"BM_PreformattedLineAtTheBoundInFourTables",
         [] { return preformattedAtTheBoundInFourTables(QStringLiteral(" words")); }, shownAlone},
        {"BM_EmptyPreformattedLinesAtTheBoundInFourTables",
         [] { return preformattedAtTheBoundInFourTables(QStringLiteral("\n")); }, shownAlone},
        {"BM_PacketOfPreformattedLines",
         [] { return linesInFourTables(QStringLiteral("words words\n"), PacketCharacters).replace(
                  repeated(QStringLiteral("<table><tr><td>"), 4), QStringLiteral("<pre>")); },
         shownAlone},
        {"BM_UnclosedHeadsBeforeFalseCloses", [] { return unclosedBeforeFalseCloses(QStringLiteral("head")); },
         shownAlone},
        {"BM_PacketOfUnclosedHeads", [] { return packetOfUnclosed(QStringLiteral("head")); }, shownAlone},
        {"BM_UnclosedStylesBeforeFalseCloses", [] { return unclosedBeforeFalseCloses(QStringLiteral("style")); },
         shownAlone},
        {"BM_UnclosedScriptsBeforeFalseCloses", [] { return unclosedBeforeFalseCloses(QStringLiteral("script")); },
         shownAlone},
        {"BM_UnclosedTitlesBeforeFalseCloses", [] { return unclosedBeforeFalseCloses(QStringLiteral("title")); },
         shownAlone},
        // The rewrite alone on the texts that cost it most, against plain
        // words of the same length shown in the window.
        {"BM_RewriteOfUnclosedHeadsBeforeFalseCloses",
         [] { return unclosedBeforeFalseCloses(QStringLiteral("head")); }, rewrittenAlone},
        {"BM_RewriteOfAPacketOfUnclosedHeads", [] { return packetOfUnclosed(QStringLiteral("head")); },
         rewrittenAlone},
        {"BM_RewriteOfNestingAtTheBound", nestingAtTheBound, rewrittenAlone},
        {"BM_RewriteOfAPacketOfWideRows", packetOfWideRows, rewrittenAlone},
        {"BM_RewriteOfLinesInFourTables", [] { return linesInFourTables(QStringLiteral("words words<br>")); },
         rewrittenAlone},
        {"BM_RewriteOfAPacketOfReferences",
         [] { return QStringLiteral("<b>x</b>") + unclosedFillingThePacket(QStringLiteral("&euro;&#8364;&#x20AC;")).left(PacketCharacters - 8); },
         rewrittenAlone},
        {"BM_RewriteOfAPacketOfAttributes",
         [] {
             return unclosedFillingThePacket(
                 QStringLiteral("<a href=\"https://a.b/?x=1&amp;y=2\" title='t' x=y><font color=#abc>w</font></a>"));
         },
         rewrittenAlone},
        // The texts whose layout the text classes make far costlier than
        // their tree: shown as their words once the measure gives up.
        {"BM_NewLinesAfterAListClosedInPreformatted",
         [] { return newLinesAfterAListIn(QStringLiteral("<pre><ul><li>a</ul>")); }, shownAlone, shownAlone, 1},
        {"BM_NewLinesAfterAListClosedWithAPreformatted",
         [] { return newLinesAfterAListIn(QStringLiteral("<pre><pre><ul><li>a</pre>")); }, shownAlone, shownAlone,
         1},
        {"BM_LongWordInATableOfWidth1", [] { return longWordIn(QStringLiteral("<table width=1>"), 1); }, shownAlone,
         shownAlone, 1},
        {"BM_LongWordInFourTablesOfWidth1", [] { return longWordIn(QStringLiteral("<table width=1>"), 4); },
         shownAlone, shownAlone, 1},
        {"BM_LongWordInFourRoomyTables",
         [] { return longWordIn(QStringLiteral("<table cellpadding=32 cellspacing=32 border=8>"), 4); }, shownAlone,
         shownAlone, 1},
        {"BM_OneMoreInAFullWindow", [] { return gridAtTheBound(2, PacketCharacters); }, oneMoreInAFullWindow},
        {"BM_OneMoreInAWindowOfFifty", tableOfAFiftieth, oneMoreInAFullWindow},
    };
    std::vector<fxbench::Ratio> ratios;
    for (const Row& row : rows) {
        const QString text = row.text();
        const QString plain = plainWords(text.size());
        const std::string baseline = std::string(row.name) + "/plain_words";
        auto* shown = benchmark::RegisterBenchmark(row.name, row.shown, text)->Unit(benchmark::kMillisecond);
        if (row.iterations > 0)
            shown->Iterations(row.iterations);
        benchmark::RegisterBenchmark(baseline.c_str(), row.plainShown, plain)->Unit(benchmark::kMillisecond);
        // A row run a set number of times is named so.
        const std::string name =
            std::string(row.name) + (row.iterations > 0 ? "/iterations:" + std::to_string(row.iterations) : "");
        ratios.push_back({name, baseline, Goal, true, CeilingMs});
    }
    fxbench::RatioReporter reporter(ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
