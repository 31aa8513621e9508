// A text from the dealer as the dealer message and blocked-account windows
// read it: the input is the packet's text, two bytes a character, low byte
// first, a last odd byte left out, as the session reads it. What the windows
// are given must be the text's markup, with tables no deeper and no larger
// than the bounds, or else the text as it stands shown plain; and a text
// that the look at its tags lets through must be within the bounds once
// read. Nothing here is laid out: the documents are only walked.
#include "fuzz/fuzzsupport.h"
#include "modules/dealing/widgets/servertextdocument.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QVector>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

// What the tables of a document come to, measured apart from the code that
// bounds them: the deepest run of tables inside tables, and the grid cells of
// every table (rows times columns, so spans included), a cell one table
// deeper weighing twice as much.
struct Tables
{
    int deepest = 0;
    qint64 cells = 0;
};

Tables tablesOf(QTextDocument& document)
{
    Tables tables;
    // A frame, the tables around it, and what a cell of it weighs.
    struct Open
    {
        QTextFrame* frame;
        int depth;
        qint64 weight;
    };
    QVector<Open> open{{document.rootFrame(), 0, 1}};
    while (!open.isEmpty()) {
        Open at = open.takeLast();
        if (auto* table = qobject_cast<QTextTable*>(at.frame)) {
            ++at.depth;
            tables.deepest = qMax(tables.deepest, at.depth);
            tables.cells += at.weight * table->rows() * table->columns();
            // Beyond any bound already; spares the weight an overflow.
            at.weight = qMin<qint64>(at.weight * 2, qint64(1) << 40);
        }
        for (QTextFrame* child : at.frame->childFrames())
            open.append({child, at.depth, at.weight});
    }
    return tables;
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
    };
    for (const auto& seed : seeds)
        fuzz::writeSeed(seed.first, packetBytes(seed.second));
    std::exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::scratchFolder();
    if (!fuzz::seedFolder().isEmpty())
        writeSeeds();
    new QGuiApplication(*argc, *argv);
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
    const Tables tables = tablesOf(shown);
    FUZZ_REQUIRE(tables.deepest <= dealing::MaxServerTableNesting);
    FUZZ_REQUIRE(tables.cells <= dealing::ServerTableCellBound(text.size()));

    // A text the look at its tags lets through is, once read, within the
    // bounds: no arrangement of tags steers the look past what the text
    // classes build.
    if (Qt::mightBeRichText(text) && dealing::WhyServerTextIsShownPlain(text).isEmpty()) {
        CServerTextDocument read(nullptr);
        read.setHtml(text);
        const Tables built = tablesOf(read);
        FUZZ_REQUIRE(built.deepest <= dealing::MaxServerTableNesting);
        FUZZ_REQUIRE(built.cells <= dealing::ServerTableCellBound(text.size()));
    }

    QTextDocument plain;
    insertInto(plain, QTextDocumentFragment::fromPlainText(text));
    if (shown.toPlainText() == plain.toPlainText())
        return 0;
    // Not the text as it stands: then it is the text's own markup, read as
    // the text classes read it. Within the bounds, that read is cheap.
    FUZZ_REQUIRE(Qt::mightBeRichText(text));
    // Of the kind the windows use, which reads no file the text names.
    CServerTextDocument parsed(nullptr);
    parsed.setHtml(text);
    QTextDocument markup;
    insertInto(markup, QTextDocumentFragment(&parsed));
    FUZZ_REQUIRE(shown.toPlainText() == markup.toPlainText());
    FUZZ_REQUIRE(tables.deepest == tablesOf(markup).deepest && tables.cells == tablesOf(markup).cells);
    return 0;
}
