// Text the dealing server writes for the trader (dealer messages, the
// blocked-account text) may carry markup and links. It is shown as rich
// text rewritten by a reader of our own (below), in a document that fetches
// nothing: the rewrite leaves pictures and style sheets out, and the
// document would answer any request with nothing, neither from the net nor
// from a local file. Its links open only through the desktop's web and mail
// opener.
#pragma once

#include <QString>
#include <QTextDocument>
#include <QVector>

class QTextDocumentFragment;
class QTextEdit;
class QUrl;

class CServerTextDocument : public QTextDocument
{
public:
    explicit CServerTextDocument(QObject* parent);

    // Gives the view a document of this kind, owned by the view.
    static void installOn(QTextEdit* view);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    bool m_refusedResource = false;
};

namespace dealing {
// Tables inside tables cost the layout about three times more for every two
// levels: a text nested deeper holds the screen for seconds or minutes.
constexpr int MaxServerTableNesting = 4;
// A table is laid out as a grid of rows times columns, however few cells the
// text writes: a cell spanning twenty thousand columns makes twenty thousand.
// Each cell costs the layout about as much as two hundred characters of
// plain words, and a cell one table deeper about twice as much again. So a
// text may build a few cells of its own and one more for each 24 of its
// characters, a cell nested one level deeper counting as two, and never more
// than the last bound: its markup then costs no more than about twenty times
// its words shown plain.
constexpr int ServerTableCellsOfAnyText = 128;
constexpr int ServerTextCharactersPerCell = 24;
constexpr int MaxServerTableCells = 4096;
// The cells a server text of that length may build.
constexpr qint64 ServerTableCellBound(qint64 length)
{
    return ServerTableCellsOfAnyText + length / ServerTextCharactersPerCell < MaxServerTableCells
               ? ServerTableCellsOfAnyText + length / ServerTextCharactersPerCell
               : MaxServerTableCells;
}

// Each element costs the text classes as much again for every element open
// around it: ten thousand tags left open hold the screen for a second. An
// inline element alone costs about as much as sixteen characters of plain
// words; an element that makes a line of its own (a paragraph, a heading, a
// rule) several times that, and a list item more again, as each is numbered
// and indented on its own. So a text may open a few elements of its own and
// one more for each 16 of its characters, those that make lines weighing
// more, and nest them no deeper than the last bound: either way its markup
// costs no more than about fifteen times its words shown plain.
constexpr int ServerElementsOfAnyText = 256;
constexpr int ServerTextCharactersPerElement = 16;
constexpr int MaxServerElementNesting = 256;
constexpr int ServerLineElementWeight = 3;
constexpr int ServerListItemWeight = 6;
// The elements a server text of that length may open, by weight.
constexpr qint64 ServerElementBound(qint64 length)
{
    return ServerElementsOfAnyText + length / ServerTextCharactersPerElement;
}
// The text classes lay a cell's lines out again for every table around it:
// the same packet of line breaks takes about 1, 0.7, 1.1, 2 and 5.8 times as
// long inside 0 to 4 one-cell tables, 30 to 50 times its words shown plain
// at the fourth. So each element and each line inside tables weighs as much
// again for every table around it but the first: 1, 2, 4 and 8 times at
// depths 1 to 4. A packet then holds at most about 280 lines four tables
// down, about 15 times its words shown plain. Preformatted words there
// never wrap, and each of their lines is a block of its own: each line
// weighs as a line element, and every sixteen characters as an element.
constexpr qint64 ServerTableDepthWeight(int tablesAround)
{
    return tablesAround <= 1 ? 1 : qint64(1) << (tablesAround - 1);
}

// Each list indents its items one step (40 pixels in the views) beyond the
// list around it. Six lists leave the innermost items no room in the
// narrowest view: the text classes lay a long word out there as one line,
// and break it into lines of a letter or two at any wider width, at a cost
// of its length for every line. So lists are written at most five deep
// where the words flow (32 pixels left at the narrowest width, room for a
// letter of any size a text may ask for), and a list deeper down is written
// as more items of the deepest one, its items and words kept. Inside a
// table's cell the cell is at least as wide as its indents and its longest
// word, so each cell counts its own lists.
constexpr int MaxServerListNesting = 5;

// A table as the text classes build it from the rewritten markup: its grid
// (spans included) and how many tables stand around it, itself counted.
struct ServerTableShape
{
    qint64 rows = 0;
    qint64 columns = 0;
    int depth = 0;
};

// The server's text read into a small tree of our own and written out again.
// Only layout the dealer's texts use is kept (bold, italic, underline,
// strike-through, emphasis, spans, fonts of a kept colour or size, web and
// mail links, paragraphs, divisions, headings, centring, preformatted lines,
// rules, line breaks, super- and subscripts, lists and tables with their
// borders, room, width, background and alignment, lines aligned across);
// every other element goes and its words stay, style sheets, scripts, the
// head and titles go whole with their words, comments go, and character
// references are read here, every one the text classes read (the names of
// HTML 4, numbers 128 to 159 as Windows-1252). The markup written holds
// every element opened and closed in order, tables only as rows of cells
// (plain or header cells), only the attributes KeptServerAttribute allows
// with the values it gives, every character escaped, no reference but the
// escapes and the five numbers Windows-1252 leaves undefined (the control
// characters of those numbers, as the text classes show them), no control
// character but the line breaks and tabs of preformatted lines, and no style
// sheet, so that what the text classes build from it is the tree, and every
// bound is counted on the tree.
struct ServerMarkup
{
    QString markup;           // the tree written out; empty when refused
    QString refused;          // why the text is shown as it stands, or nothing
    int deepestTables = 0;    // the deepest run of tables inside tables
    qint64 gridCells = 0;     // rows times columns of every table, a level deeper counting twice
    int deepestElements = 0;  // the deepest run of elements inside elements
    qint64 elements = 0;      // the elements of the tree, by weight and depth in tables
    qint64 closeSearched = 0; // characters searched for the closes of elements dropped whole
    QVector<ServerTableShape> tables; // every table built, in the order of the text
    QVector<int> listItems;   // the items of every list, in the order of the text
};
// The text's tree, written out, or why it is refused. Reading stops at the
// first bound the text passes.
ServerMarkup RewriteServerMarkup(const QString& text);
// The one list of the attributes the tree keeps: the value written for an
// attribute of that element read with that value (null when named without
// one), or nothing when the element keeps no such attribute or the value is
// refused. Each value it gives, read again, gives itself.
QString KeptServerAttribute(const QString& element, const QString& attribute, const QString& value);
// Why the text is shown as it stands rather than as markup, or nothing.
QString WhyServerTextIsShownPlain(const QString& text);

// The server's text read on its own, so that markup it leaves open ends
// with it: its rewritten markup when the text is rich and its tree stays
// within the bounds above, otherwise the text as it stands, tags and all,
// with its line breaks. A text past a bound never reaches the text classes
// as markup at all. Nothing it names is fetched. The views show it only
// once its layout has been measured (ServerFragmentFor, servertextprobe.h).
QTextDocumentFragment ServerFragment(const QString& text);
// Puts the server's text alone into the view, its layout measured first.
void ShowServerText(QTextEdit* view, const QString& text);
// Opens a link of a server text: web and mail addresses only.
void OpenServerLink(const QUrl& link);
} // namespace dealing
