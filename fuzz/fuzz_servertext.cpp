// A text from the dealer as the dealer message and blocked-account windows
// read it: the input is the packet's text, two bytes a character, low byte
// first, a last odd byte left out, as the session reads it. What the windows
// are given must be the text's rewritten markup, with tables no deeper and
// no larger than the bounds, or else the text as it stands shown plain; and
// what the text classes build from the rewrite must be the rewrite's own
// tree: the same tables with the same grids at the same depths, the same
// lists with the same items. The rewrite's markup is also read strictly,
// apart from the rewrite's code: nothing in it outside the kept list (an
// element, an attribute, a link or colour of another form, a raw '<' or an
// '&' outside our escapes, a control character or a separator of lines).
// Before the first input, the hostile texts of the dealing tests go through
// the same reading and must leave out what each must never let through.
// Nothing here is laid out: the documents are only walked.
#include "fuzz/fuzzsupport.h"
#include "modules/dealing/tests/common/servertextcheck.h"
#include "modules/dealing/widgets/servertextdocument.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QVector>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

namespace {
// The longest text one packet carries.
constexpr int LongestPacketText = 32767;

QString textOf(const uint8_t* data, size_t size)
{
    QString text;
    text.reserve(int(size / 2));
    for (size_t i = 0; i + 1 < size; i += 2)
        text.append(QChar(ushort(data[i] | (data[i + 1] << 8))));
    return text;
}

QByteArray packetBytes(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// What a document built, measured apart from the code that bounds it: every
// table's grid (rows times columns, so spans included) and how many tables
// stand around it, in the order of the text; the items of every list; and
// the grid cells of all, a cell one table deeper weighing twice as much.
struct Built
{
    int deepest = 0;
    qint64 cells = 0;
    QVector<dealing::ServerTableShape> tables;
    QVector<int> listItems;
};

void tablesIn(QTextFrame* frame, int depth, qint64 weight, Built& built)
{
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
        ++depth;
        built.deepest = qMax(built.deepest, depth);
        built.cells += weight * table->rows() * table->columns();
        dealing::ServerTableShape shape;
        shape.rows = table->rows();
        shape.columns = table->columns();
        shape.depth = depth;
        built.tables.append(shape);
        // Beyond any bound already; spares the weight an overflow.
        weight = qMin<qint64>(weight * 2, qint64(1) << 40);
    }
    for (QTextFrame* child : frame->childFrames())
        tablesIn(child, depth, weight, built);
}

Built builtIn(QTextDocument& document)
{
    Built built;
    tablesIn(document.rootFrame(), 0, 1, built);
    QVector<QTextList*> lists;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (QTextList* list = block.textList())
            if (!lists.contains(list))
                lists.append(list);
    for (QTextList* list : lists)
        built.listItems.append(list->count());
    return built;
}

bool sameTables(const QVector<dealing::ServerTableShape>& a, const QVector<dealing::ServerTableShape>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a.at(i).rows != b.at(i).rows || a.at(i).columns != b.at(i).columns || a.at(i).depth != b.at(i).depth)
            return false;
    return true;
}

// The fragment put alone into a fresh document, as a window puts it.
void insertInto(QTextDocument& document, const QTextDocumentFragment& fragment)
{
    document.setUndoRedoEnabled(false);
    QTextCursor(&document).insertFragment(fragment);
}

void writeSeeds()
{
    QString wide = QStringLiteral("<table><tr><td colspan=\"30000\">w</td></tr>");
    wide += QStringLiteral("<tr><td rowspan=\"900\">a</td><td>b</td></tr></table>");
    const std::pair<const char*, QString> seeds[] = {
        {"plain.txt", QStringLiteral("Your account is blocked.\nCall the dealing desk.")},
        {"table.txt", QStringLiteral("<p>Margin call</p><table border=1><tr><th>Pair</th><th>Lots</th></tr>"
                                     "<tr><td>EURUSD</td><td>1.5</td></tr></table>")},
        {"nested.txt", QStringLiteral("<table><tr><td><table><tr><td><table><tr><td><table><tr><td>"
                                      "<table><tr><td>deep</td></tr></table></td></tr></table></td></tr>"
                                      "</table></td></tr></table></td></tr></table>")},
        {"wide.txt", wide},
        {"quoted.txt", QStringLiteral("<table><tr><td title=\"a > b\" colspan='2'>x</td><td>y</td></tr></table>")},
        {"rowinvalue.txt", QStringLiteral("<table><tr><td title=\"<tr><td>\">a</td><td alt='</tr><tr>'>b</td>"
                                          "</tr></table><a href=\"http://example.com/?<table>\">link</a>")},
        {"closeinvalue.txt", QStringLiteral("<table><tr><td><a title=\"</table>\">x</a></td></tr>"
                                            "<tr><td colspan=99>x</td></tr><tr><td>y</td></tr></table>")},
        {"commentinvalue.txt", QStringLiteral("<table><tr><td><img alt=\"<!--\"></td></tr>"
                                              "<tr><td colspan=99>x</td></tr></table><a title=\"-->\">z</a>")},
        {"notable.txt", QStringLiteral("<tr><td colspan=9>x</td></tr><tr><td>y</td></tr><td>z</td></tr><td>w")},
        {"unclosed.txt", QStringLiteral("<b><i><u><span><ul><li>a<li>b<ul><li>c<div><p>d<p>e")},
        {"separator.txt", QStringLiteral("<b>x</b><") + QChar(0x2029) + QStringLiteral("!-- <table><tr><td>x<td>x<tr><td>y -->")},
        {"signedref.txt", QStringLiteral("<table><tr><td col&#+115;pan=20>x</td></tr><tr><td col&#x0x73;pan=20>y</td></tr></table>")},
        {"headbody.txt", QStringLiteral("<head><body><table><tr><td>x<td>x</tr></head><tr><td>y</td></tr>")},
        {"definitions.txt", QStringLiteral("<dt><dd><table><tr><td>x<td>x</tr></dt><tr><td>y</td></tr>")},
        {"emptyclose.txt", QStringLiteral("<table><tr><td>x<img/><tr></img><td>y<img/><tr></img><td>y")},
        {"styleblock.txt", QStringLiteral("<table><tr><td>x<td><p><table><style><div><p></style><tr><td>y<tr><td>y")},
        {"headercells.txt", QStringLiteral("<th>a<th>b<tr><th colspan=2 rowspan=3>c<td>d")},
        {"olderkept.txt", QStringLiteral("<p align=center>Op&eacute;ration &rsquo;EURUSD&rsquo; &#128;500 &#150; &#129;&#157;</p><p/>x<div/>y<br/>z<pre>\nEUR  1.2345\n\tUSD\r\n</pre><table border cellpadding=3.5 cellspacing=0 width=\"60%\" bgcolor=#ffffcc align=right><tr><th align=right valign=bottom>Lots</th><td><pre>a\nb</pre></td></tr></table><font size=+2 color=red>big</font><font size=7>x</font>")},
        {"preinlist.txt", QStringLiteral("<pre><li>a\nb<ul><li><pre>c\nd</pre><td><pre>e\nf")},
        {"prelistclosed.txt", QStringLiteral("<pre><li> </ul>&#10;\n&#10;")},
        {"prelistrule.txt", QStringLiteral("<pre><ul><hr></ul>\n\n\n")},
        {"prelistlines.txt", QStringLiteral("<pre><ul><li>a</ul>\n\n\n\n<b>z</b>")},
        {"prenestedlist.txt", QStringLiteral("<pre><pre><ul><li>a</pre>\n\n\n\n<b>z</b>")},
        {"prelistaround.txt", QStringLiteral("<pre><div><ol><li>a</div>\n\n<center><ul><li>b</center>\n\n<i>\n\n</i>x\ny"
                                             "<ul><li><p>c</ul>\n<b>\n<br>\n</b><ul><li>d</ul>\nx\n<table><tr><td>"
                                             "<ul><li>e</ul>\n\n</table>\n\n")},
        {"trailingclosed.txt", QStringLiteral("<b>x</b> <a href=\"https://127.0.0.1/Terms of Business.pdf\">terms</a> "
                                              "<a href=\"mailto:desk@127.0.0.1%3Fattach=/etc/passwd\">desk</a><p/>")},
        {"ordinary.txt", QStringLiteral("<b>Margin call</b> on <font color=\"#cc0000\">EURUSD</font>: see <a href=\"https://127.0.0.1/x\">terms</a><ul><li>one<li>two<ol><li>three</ol></ul><p>Rates</p><table><tr><td>EUR</td><td>1.2345</td></tr></table>")},
    };
    for (const auto& seed : seeds)
        fuzz::writeSeed(seed.first, packetBytes(seed.second));
    int hostile = 0;
    for (const dealingtest::HostileServerText& text : dealingtest::HostileServerTexts())
        fuzz::writeSeed(QStringLiteral("hostile%1.txt").arg(++hostile, 2, 10, QLatin1Char('0')).toLatin1().constData(),
                        packetBytes(text.text));
    std::exit(0);
}

// Every hostile text is rewritten, not refused, and leaves out what it must.
void checkHostileTexts()
{
    for (const dealingtest::HostileServerText& text : dealingtest::HostileServerTexts()) {
        const dealing::ServerMarkup rewritten = dealing::RewriteServerMarkup(text.text);
        const QString fault = rewritten.refused.isEmpty() ? dealingtest::HostileMarkupFault(text, rewritten.markup)
                                                          : QStringLiteral("refused: ") + rewritten.refused;
        if (!fault.isEmpty()) {
            std::fprintf(stderr, "hostile text \"%s\": %s\n", qPrintable(text.name), qPrintable(fault));
            std::abort();
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::scratchFolder();
    if (!fuzz::seedFolder().isEmpty())
        writeSeeds();
    new QGuiApplication(*argc, *argv);
    checkHostileTexts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size / 2 > size_t(LongestPacketText))
        return 0;
    const QString text = textOf(data, size);
    const QTextDocumentFragment fragment = dealing::ServerFragment(text);

    QTextDocument shown;
    insertInto(shown, fragment);
    const Built built = builtIn(shown);
    FUZZ_REQUIRE(built.deepest <= dealing::MaxServerTableNesting);
    FUZZ_REQUIRE(built.cells <= dealing::ServerTableCellBound(text.size()));

    QTextDocument plain;
    insertInto(plain, QTextDocumentFragment::fromPlainText(text));
    const dealing::ServerMarkup rewritten = dealing::RewriteServerMarkup(text);
    if (!Qt::mightBeRichText(text) || !rewritten.refused.isEmpty()) {
        // Plain words, or markup past a bound: the text as it stands.
        FUZZ_REQUIRE(shown.toPlainText() == plain.toPlainText());
        return 0;
    }
    FUZZ_REQUIRE(rewritten.deepestTables <= dealing::MaxServerTableNesting);
    FUZZ_REQUIRE(rewritten.gridCells <= dealing::ServerTableCellBound(text.size()));
    FUZZ_REQUIRE(rewritten.deepestElements <= dealing::MaxServerElementNesting);
    FUZZ_REQUIRE(rewritten.elements <= dealing::ServerElementBound(text.size()));
    // What we wrote holds nothing outside the kept list.
    const QString fault = dealingtest::ServerMarkupFault(rewritten.markup);
    if (!fault.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(fault));
    FUZZ_REQUIRE(fault.isEmpty());
    // What the text classes built from the rewrite is the tree, cell for
    // cell, not merely something within the bounds.
    FUZZ_REQUIRE(sameTables(built.tables, rewritten.tables));
    FUZZ_REQUIRE(built.cells == rewritten.gridCells);
    // A list item with no words of its own makes no line of its own there:
    // the items built are never more than the tree's, nor the lists.
    int builtItems = 0;
    for (const int items : built.listItems)
        builtItems += items;
    int treeItems = 0;
    for (const int items : rewritten.listItems)
        treeItems += items;
    FUZZ_REQUIRE(built.listItems.size() <= rewritten.listItems.size());
    FUZZ_REQUIRE(builtItems <= treeItems);
    // Nor is any list built longer than the tree's: the lists built, the
    // longest first, each hold no more items than the tree's taken alike,
    // so that line breaks of preformatted words turned into items of a list
    // the tree has closed are seen wherever the items go.
    QVector<int> builtLongest = built.listItems;
    QVector<int> treeLongest = rewritten.listItems;
    std::sort(builtLongest.begin(), builtLongest.end(), std::greater<int>());
    std::sort(treeLongest.begin(), treeLongest.end(), std::greater<int>());
    for (int i = 0; i < builtLongest.size(); ++i)
        FUZZ_REQUIRE(builtLongest.at(i) <= treeLongest.at(i));
    // The rewrite holds nothing the reader would read otherwise: read again,
    // it is the same tree, written the same.
    const dealing::ServerMarkup again = dealing::RewriteServerMarkup(rewritten.markup);
    if (again.refused.isEmpty()) {
        FUZZ_REQUIRE(again.markup == rewritten.markup);
        FUZZ_REQUIRE(again.deepestElements <= rewritten.deepestElements);
        FUZZ_REQUIRE(again.elements <= rewritten.elements);
    }
    return 0;
}
