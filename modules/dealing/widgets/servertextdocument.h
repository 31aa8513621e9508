// Text the dealing server writes for the trader (dealer messages, the
// blocked-account text) may carry markup and links. It is shown as rich
// text in a document that fetches nothing the text names: no picture or
// style sheet, neither from the net nor from a local file; pictures stay
// blank. Its links open only through the desktop's web and mail opener.
#pragma once

#include <QString>
#include <QTextDocument>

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
// around it: ten thousand tags left open hold the screen for a second. A
// list item or a paragraph alone costs as much as a few hundred characters
// of plain words. So a text may open a few elements of its own and one more
// for each 16 of its characters, and nest them no deeper than the last
// bound: either way its markup costs no more than about fifteen times its
// words shown plain.
constexpr int ServerElementsOfAnyText = 256;
constexpr int ServerTextCharactersPerElement = 16;
constexpr int MaxServerElementNesting = 256;
// The elements a server text of that length may open.
constexpr qint64 ServerElementBound(qint64 length)
{
    return ServerElementsOfAnyText + length / ServerTextCharactersPerElement;
}

// What the tags of a text come to, read as the text classes read them,
// without building anything.
struct ServerMarkupTally
{
    int deepestTables = 0;    // the deepest run of tables inside tables
    qint64 gridCells = 0;     // rows times columns of every table, a level deeper counting twice
    qint64 builtCells = 0;    // rows times columns of every table, as many as the text classes build
    qint64 spansWritten = 0;  // every span of columns written anywhere in the text
    int deepestElements = 0;  // the deepest run of elements inside elements
    qint64 elements = 0;      // the elements opened, those the text classes add included
    bool cannotTell = false;  // tags whose build the look cannot follow
};
// The tally stops at the first bound the text passes.
ServerMarkupTally LookAtServerMarkup(const QString& text);
// Why the text is shown as it stands rather than as markup, or nothing.
QString WhyServerTextIsShownPlain(const QString& text);

// The server's text as the views show it, read on its own, so that markup
// it leaves open ends with it: its markup when the text is rich and its
// tags stay within the bounds above, otherwise the text as it stands, tags
// and all, with its line breaks. The tags are looked at before the text
// classes read the text, so that a text past a bound is never read as
// markup at all. Nothing it names is fetched.
QTextDocumentFragment ServerFragment(const QString& text);
// Puts the server's text alone into the view.
void ShowServerText(QTextEdit* view, const QString& text);
// Opens a link of a server text: web and mail addresses only.
void OpenServerLink(const QUrl& link);
} // namespace dealing
