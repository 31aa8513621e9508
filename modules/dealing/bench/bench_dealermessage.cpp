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
//
// The rows of the screen's own steps time the longest the screen thread is
// held in one go, on the wall clock, beside plain words of the same length
// taken through the same steps: the real window with lists nested around a
// long word as it arrives, maximised, and dragged through its widths down to
// its minimum and up to 1600 px; a burst of fifty messages handed to the
// session in one event, as the connection hands a read's frames over; the
// first text of a fresh program; texts sized so that the measure of their
// layout just passes, as they arrive and maximised. After the rows, every
// ordinary message of the dealing tests' looks is given as the first text
// of a fresh program while busy loops hold every core, and the messages
// still shown with their markup are counted. The program's own flags:
// --drag_step=<px> (16), --drag_give_up_ms=<ms> (1000: a drag goes no
// further after a step that long), --busy_first_texts=0 (no count on a busy
// machine), --busy_first_texts_only (that count alone).
#include "core/bench/common/ratioreporter.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/dealing/account/mydealermessage.h"
#include "modules/dealing/bench/benchkit.h"
#include "modules/dealing/connection/frameinbox.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/tests/common/ordinarymessages.h"
#include "modules/dealing/widgets/servertextdocument.h"
#include "modules/dealing/widgets/servertextprobe.h"
#include "modules/dealing/window/widgetidsstandart.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimerEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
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
    // The window puts one message in a turn of the event loop: each is
    // given its turn, as the screen would.
    auto putIn = [&window] {
        while (window.waitingMessages() > 0)
            QCoreApplication::processEvents();
    };
    for (int i = 0; i < 60; ++i) {
        window.AddMessage(text);
        putIn();
    }
    layOutAndPaint(window);
    for (auto _ : state) {
        letTheLastProbeEnd(state);
        window.AddMessage(text);
        putIn();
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

// ---- the screen's own steps --------------------------------------------------

// What the command line may change: the width of each step of a drag, in
// pixels; the step past which a drag goes no further (its row missed its
// goal long before); whether the first texts of fresh programs on a busy
// machine are counted after the rows, or alone.
struct StepSettings
{
    int dragStep = 16;
    int giveUpMs = 1000;
    bool busyFirstTexts = true;
    bool busyFirstTextsOnly = false;
};
StepSettings settings;

constexpr int WidestDrag = 1600;
constexpr int BurstMessages = 50;
// A burst not shown by then is told as such: the benchmark goes on.
constexpr qint64 BurstBoundMs = 120000;
constexpr int FreshProgramBoundMs = 60000;
// The longest a step waits for a measure still running once the screen is
// free.
constexpr qint64 SettleBoundMs = 10000;
const char FirstTextFlag[] = "--first_text=";

double msSince(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Not shown as its plain words under the line saying its formatting was
// left out.
bool shownWithMarkup(const CMyDealerMessage& window)
{
    return !window.view()->toPlainText().startsWith(dealing::FormattingLeftOutLine());
}

// The longest the screen thread went without handling a tick of a timer
// that asks for one every millisecond: how long it was held in one go.
class HoldMeter : public QObject
{
public:
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer = startTimer(1, Qt::PreciseTimer);
    }
    // Lets the event loop run until the timer ticked as many times more:
    // whatever was posted before has been handled by then.
    void turns(int ticks)
    {
        const qint64 until = m_ticks + ticks;
        while (m_ticks < until)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    double stopMs()
    {
        tick();
        killTimer(m_timer);
        return double(m_longest) / 1e6;
    }

protected:
    void timerEvent(QTimerEvent*) override { tick(); }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
        ++m_ticks;
    }

    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_ticks = 0;
    int m_timer = 0;
};

// The longest the screen thread is held in one go by a change to a window
// and everything it leads to: the events it posts, the text laid out to its
// end and the window painted, and whatever follows once no measure of a
// layout runs any more (a layout the window leaves until its measure ends).
double longestHold(const std::function<CMyDealerMessage*()>& change)
{
    HoldMeter meter;
    meter.start();
    CMyDealerMessage* window = change();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    layOutAndPaint(*window);
    QElapsedTimer clock;
    clock.start();
    while (!dealing::WaitForServerLayoutProbe(0) && clock.elapsed() < SettleBoundMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    meter.turns(2);
    layOutAndPaint(*window);
    return meter.stopMs();
}

// One step of the screen: a change to the window.
double screenStep(CMyDealerMessage& window, const std::function<void()>& change)
{
    return longestHold([&window, &change] {
        change();
        return &window;
    });
}

// A new window showing the text, as a message that finds none open.
double arrives(std::unique_ptr<CMyDealerMessage>& window, const QString& text)
{
    return longestHold([&window, &text] {
        window = std::make_unique<CMyDealerMessage>(nullptr, text, nullptr);
        window->show();
        return window.get();
    });
}

void countMarkup(benchmark::State& state, int shownWithItsMarkup)
{
    state.counters["markup"] = benchmark::Counter(shownWithItsMarkup, benchmark::Counter::kAvgIterations);
}

// A text just under the budget may go over it at a busier moment, and is
// then shown as its words: such a row shows it again, a few times at most,
// until it is shown with its markup (the cost that row is about).
constexpr int TriesForMarkup = 10;

// A new window showing the text, shown again while the row asks for the
// markup and the text went as its words: the cost of the last showing.
double arrivesAsAsked(std::unique_ptr<CMyDealerMessage>& window, const QString& text, bool untilMarkup, int& showings)
{
    double ms = 0;
    for (int tries = 0; tries < (untilMarkup ? TriesForMarkup : 1); ++tries) {
        dealing::WaitForServerLayoutProbe(-1);
        window.reset();
        ms = arrives(window, text);
        ++showings;
        if (shownWithMarkup(*window))
            break;
    }
    return ms;
}

void arrivesRow(benchmark::State& state, const QString& text, bool untilMarkup)
{
    int markup = 0;
    int showings = 0;
    for (auto _ : state) {
        std::unique_ptr<CMyDealerMessage> window;
        state.SetIterationTime(arrivesAsAsked(window, text, untilMarkup, showings) / 1e3);
        markup += shownWithMarkup(*window);
    }
    state.counters["characters"] = text.size();
    state.counters["showings"] = benchmark::Counter(showings, benchmark::Counter::kAvgIterations);
    countMarkup(state, markup);
}

void arrival(benchmark::State& state, const QString& text)
{
    arrivesRow(state, text, false);
}

void arrivalWithMarkup(benchmark::State& state, const QString& text)
{
    arrivesRow(state, text, true);
}

void maximisedRow(benchmark::State& state, const QString& text, bool untilMarkup)
{
    int markup = 0;
    int width = 0;
    int showings = 0;
    for (auto _ : state) {
        std::unique_ptr<CMyDealerMessage> window;
        arrivesAsAsked(window, text, untilMarkup, showings);
        state.SetIterationTime(screenStep(*window, [&window] { window->showMaximized(); }) / 1e3);
        markup += shownWithMarkup(*window);
        width = window->width();
    }
    state.counters["characters"] = text.size();
    state.counters["width"] = width;
    state.counters["showings"] = benchmark::Counter(showings, benchmark::Counter::kAvgIterations);
    countMarkup(state, markup);
}

void maximising(benchmark::State& state, const QString& text)
{
    maximisedRow(state, text, false);
}

void maximisingWithMarkup(benchmark::State& state, const QString& text)
{
    maximisedRow(state, text, true);
}

// The window's edge dragged from where it opens down to its minimum, then
// up to 1600 px, a step at a time: the worst step stands for the drag.
void draggedRow(benchmark::State& state, const QString& text)
{
    double narrower = 0;
    double wider = 0;
    double worstOfAll = 0;
    int worstWidth = 0;
    int minimum = 0;
    int cut = 0;
    int markup = 0;
    for (auto _ : state) {
        dealing::WaitForServerLayoutProbe(-1);
        std::unique_ptr<CMyDealerMessage> window;
        arrives(window, text);
        markup += shownWithMarkup(*window);
        minimum = std::max(1, window->minimumWidth());
        const int height = window->height();
        double worst = 0;
        auto drag = [&](int to, double& worstThisWay) {
            int width = window->width();
            while (width != to) {
                width = to < width ? std::max(to, width - settings.dragStep) : std::min(to, width + settings.dragStep);
                const double ms = screenStep(*window, [&window, width, height] { window->resize(width, height); });
                worstThisWay = std::max(worstThisWay, ms);
                if (ms > worst)
                    worst = ms;
                if (ms > worstOfAll) {
                    worstOfAll = ms;
                    worstWidth = width;
                }
                if (ms > settings.giveUpMs) {
                    ++cut;
                    return;
                }
            }
        };
        drag(minimum, narrower);
        drag(WidestDrag, wider);
        state.SetIterationTime(worst / 1e3);
    }
    state.counters["characters"] = text.size();
    state.counters["narrower_ms"] = narrower;
    state.counters["wider_ms"] = wider;
    state.counters["worst_at_px"] = worstWidth;
    state.counters["minimum_px"] = minimum;
    // Drags that went no further after a step past the giving up.
    state.counters["cut_short"] = cut;
    countMarkup(state, markup);
}

// The dealing window of a session, as the module makes it: the session
// hands each dealer message to it, and it opens the message window or adds
// to the one open. It lives as long as the program (its frames outlive the
// application object).
struct DealingScreen
{
    benchkit::CBenchHost host;
    benchkit::CBenchComponent component;
    QWidget* frame = new QWidget;
    QWidget* strip = new QWidget(frame);
    CWidgetIdsStandart* widget = nullptr;

    DealingScreen()
    {
        dealing::SetHost(&host);
        component.inicParameters(&benchkit::quietSend, &benchkit::quietSend, nullptr, nullptr);
        CREATEWINDOWCOMPONENT record;
        std::memset(&record, 0, sizeof(record));
        record.parentWindow = reinterpret_cast<intptr_t>(frame);
        record.clientWindow = reinterpret_cast<intptr_t>(strip);
        component.ReceiveMessageWrap(nullptr, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0);
        if (!component.widgets().empty())
            widget = dynamic_cast<CWidgetIdsStandart*>(component.widgets().front());
    }
};

DealingScreen& dealingScreen()
{
    static DealingScreen* screen = new DealingScreen;
    return *screen;
}

// A dealer message's body: its characters, two bytes each, low byte first.
std::vector<unsigned char> utf16(const QString& text)
{
    std::vector<unsigned char> body;
    body.reserve(size_t(text.size()) * 2);
    for (const QChar c : text) {
        body.push_back(uchar(c.unicode() & 0xff));
        body.push_back(uchar(c.unicode() >> 8));
    }
    return body;
}

// The text made a message no window has shown yet (the dealing window drops
// a message it showed before), still rich or plain as it was and no longer
// than a packet carries.
QString distinct(const QString& text)
{
    static int serial = 0;
    const QString number = QString::number(++serial);
    const QString head = Qt::mightBeRichText(text) ? QStringLiteral("<b>") + number + QStringLiteral("</b> ")
                                                   : number + QLatin1Char(' ');
    return head + text.left(PacketCharacters - head.size());
}

// Fifty messages in one read of the connection: the session takes them in
// one event. Timed: the longest hold of the screen thread from that event
// until the newest is shown and painted; the whole of it told beside.
void burstRow(benchmark::State& state, const QString& text)
{
    DealingScreen& screen = dealingScreen();
    if (!screen.widget) {
        state.SkipWithError("no dealing window was made");
        return;
    }
    double total = 0;
    int kept = 0;
    int notShown = 0;
    for (auto _ : state) {
        delete screen.widget->dealerMessageDialog();
        QCoreApplication::processEvents();
        dealing::WaitForServerLayoutProbe(-1);
        const auto inbox = std::make_shared<CFrameInbox>();
        QString newest;
        try {
            for (int i = 0; i < BurstMessages; ++i) {
                newest = distinct(text);
                inbox->add(tcData, benchkit::packetOf(47, utf16(newest)));
            }
        } catch (...) {
            state.SkipWithError("the burst's packets could not be made");
            break;
        }
        const uint64_t burst = inbox->closeBurst();
        auto newestShown = [&screen, &newest] {
            const CMyDealerMessage* window = screen.widget->dealerMessageDialog();
            return window && !window->messages().isEmpty() && window->messages().last() == newest;
        };
        HoldMeter meter;
        QElapsedTimer clock;
        meter.start();
        clock.start();
        QCoreApplication::postEvent(screen.widget->session(), new ReceiveIdsBatchEvent(inbox, burst));
        while (!newestShown() && clock.elapsed() < BurstBoundMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        CMyDealerMessage* window = screen.widget->dealerMessageDialog();
        if (window)
            layOutAndPaint(*window);
        total += msSince(clock);
        state.SetIterationTime(meter.stopMs() / 1e3);
        notShown += !newestShown();
        kept = window ? window->messages().size() : 0;
    }
    delete screen.widget->dealerMessageDialog();
    state.counters["characters"] = text.size();
    state.counters["total_ms"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    state.counters["kept"] = kept;
    state.counters["newest_not_shown"] = notShown;
}

// An ordinary message with a table, a list and a link.
QString ordinaryNotice()
{
    return QStringLiteral("<p><b>Margin call</b></p><table border=1><tr><th>Pair</th><th>Lots</th></tr>"
                          "<tr><td>EURUSD</td><td>1.5</td></tr><tr><td>USDCHF</td><td>0.3</td></tr></table>"
                          "<ul><li>Friday 22:00</li><li>Sunday 21:00</li></ul>"
                          "Read <a href=\"https://127.0.0.1/terms\">the terms</a>.");
}

// Lists nested as deep as given around one long unbroken word, filling the
// packet.
QString longWordInNestedLists(int levels)
{
    const QString opening = repeated(QStringLiteral("<ul><li>"), levels);
    return opening + QString(PacketCharacters - opening.size(), QLatin1Char('x'));
}

// Chinese in four nested tables, of the given length.
QString chineseInFourTables(int length)
{
    const QString opening = repeated(QStringLiteral("<table><tr><td>"), 4);
    const QString closing = repeated(QStringLiteral("</td></tr></table>"), 4);
    const QString sentence = QStringLiteral("\u4FDD\u8BC1\u91D1\u8FFD\u52A0\u901A\u77E5\uFF1A\u60A8\u7684\u8D26\u6237"
                                            "\u51C0\u503C\u4F4E\u4E8E\u7EF4\u6301\u4FDD\u8BC1\u91D1\uFF0C\u8BF7\u53CA"
                                            "\u65F6\u5165\u91D1\u6216\u51CF\u4ED3\u3002");
    const int words = std::max(1, length - opening.size() - closing.size());
    QString text;
    while (text.size() < words)
        text += sentence;
    return opening + text.left(words) + closing;
}

// Justified words in four nested tables, of the given length.
QString justifiedWordsInFourTables(int length)
{
    const QString opening = repeated(QStringLiteral("<table><tr><td>"), 4) + QStringLiteral("<p align=justify>");
    const QString closing = QStringLiteral("</p>") + repeated(QStringLiteral("</td></tr></table>"), 4);
    const QString sentence = QStringLiteral("Your account's equity is below the maintenance margin: deposit funds or "
                                            "reduce your positions before the next rollover. ");
    const int words = std::max(1, length - opening.size() - closing.size());
    QString text;
    while (text.size() < words)
        text += sentence;
    return opening + text.left(words) + closing;
}

// The text of the given kind at the longest length, between the bounds,
// whose layout the measure still passes (the window shows it with its
// markup), a tenth shorter, and shorter again while that length does not
// pass twice: a text just under the budget on this machine, for this code.
QString justUnderTheBudget(const std::function<QString(int)>& make, int shortest, int longest)
{
    auto passes = [&make](int length) {
        dealing::WaitForServerLayoutProbe(-1);
        CMyDealerMessage window(nullptr, make(length), nullptr);
        return shownWithMarkup(window);
    };
    if (!passes(shortest))
        return make(shortest);
    if (passes(longest))
        return make(longest);
    while (longest - shortest > shortest / 50) {
        const int middle = shortest + (longest - shortest) / 2;
        (passes(middle) ? shortest : longest) = middle;
    }
    // A tenth shorter, so that a busier moment still passes it: its measure
    // takes about nine tenths of the budget.
    shortest = shortest * 9 / 10;
    for (int tries = 0; tries < 5 && !(passes(shortest) && passes(shortest)); ++tries)
        shortest = shortest * 97 / 100;
    return make(shortest);
}

// ---- the first text of a fresh program ----------------------------------------

// What the text of a source names: an ordinary message of the looks tests
// ("looked:<row>", "pictured:<row>") or plain words of a length ("plain:<n>").
QString firstTextOf(const QString& source)
{
    const int colon = source.indexOf(QLatin1Char(':'));
    const QString kind = source.left(colon);
    bool ok = false;
    const int n = source.mid(colon + 1).toInt(&ok);
    if (colon < 0 || !ok || n < 0)
        return QString();
    if (kind == QLatin1String("plain"))
        return plainWords(n);
    const QVector<dealingtest::OrdinaryMessage> messages = kind == QLatin1String("looked")
        ? dealingtest::OrdinaryMessagesLookedAt()
        : dealingtest::OrdinaryMessagesPictured();
    return n < messages.size() ? messages.at(n).text : QString();
}

// In the fresh program: one text in a new window, its cost and whether it
// kept its markup told on the output.
int showFirstText(const QString& source)
{
    const QString text = firstTextOf(source);
    if (text.isEmpty())
        return 2;
    std::unique_ptr<CMyDealerMessage> window;
    const double ms = arrives(window, text);
    std::printf("first_text %.3f %d\n", ms, shownWithMarkup(*window) ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

struct FirstText
{
    bool told = false;
    double ms = 0;
    bool markup = false;
};

// This program started again to show the text of the source as its first.
FirstText firstTextOfAFreshProgram(const QString& source)
{
    FirstText shown;
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(FirstTextFlag) + source});
    if (!child.waitForFinished(FreshProgramBoundMs)) {
        child.kill();
        child.waitForFinished();
        return shown;
    }
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || words.size() != 3 ||
        words.at(0) != "first_text")
        return shown;
    shown.ms = words.at(1).toDouble(&shown.told);
    shown.markup = words.at(2) == "1";
    return shown;
}

// The first texts of each source shown, and those shown with their markup,
// over all repetitions.
std::map<QString, std::pair<int, int>> firstTextsShown;

void firstTextRow(benchmark::State& state, const QString& source)
{
    int markup = 0;
    for (auto _ : state) {
        const FirstText shown = firstTextOfAFreshProgram(source);
        if (!shown.told) {
            state.SkipWithError("the fresh program did not tell how its first text was shown");
            break;
        }
        state.SetIterationTime(shown.ms / 1e3);
        markup += shown.markup;
        ++firstTextsShown[source].first;
        firstTextsShown[source].second += shown.markup;
    }
    state.counters["characters"] = firstTextOf(source).size();
    countMarkup(state, markup);
}

// The source of the ordinary message of the given row.
QString ordinarySource(const char* kind, const QVector<dealingtest::OrdinaryMessage>& messages, const char* row)
{
    for (int i = 0; i < messages.size(); ++i) {
        if (std::strcmp(messages.at(i).row, row) == 0)
            return QStringLiteral("%1:%2").arg(QLatin1String(kind)).arg(i);
    }
    return QString();
}

// Every ordinary message of the looks tests as the first text of a fresh
// program, while a busy loop runs on every core: those that lost their
// markup are named.
void countFirstTextsOnABusyMachine()
{
    struct Named
    {
        QString source;
        QString name;
    };
    std::vector<Named> messages;
    const QVector<dealingtest::OrdinaryMessage> looked = dealingtest::OrdinaryMessagesLookedAt();
    for (int i = 0; i < looked.size(); ++i)
        messages.push_back({QStringLiteral("looked:%1").arg(i), QString::fromUtf8(looked.at(i).row)});
    const QVector<dealingtest::OrdinaryMessage> pictured = dealingtest::OrdinaryMessagesPictured();
    for (int i = 0; i < pictured.size(); ++i)
        messages.push_back({QStringLiteral("pictured:%1").arg(i), QString::fromUtf8(pictured.at(i).row)});

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::atomic<bool> stop{false};
    std::vector<std::thread> loops;
    for (unsigned i = 0; i < cores; ++i) {
        loops.emplace_back([&stop] {
            unsigned long turns = 0;
            while (!stop.load(std::memory_order_relaxed))
                benchmark::DoNotOptimize(++turns);
        });
    }
    int withMarkup = 0;
    double slowest = 0;
    QStringList lost;
    for (const Named& message : messages) {
        const FirstText shown = firstTextOfAFreshProgram(message.source);
        if (!shown.told) {
            lost << message.name + QStringLiteral(" (the fresh program did not tell)");
            continue;
        }
        slowest = std::max(slowest, shown.ms);
        if (shown.markup)
            ++withMarkup;
        else
            lost << message.name;
    }
    stop = true;
    for (std::thread& loop : loops)
        loop.join();
    const int all = int(messages.size());
    std::printf("count first texts of a fresh program, %u busy loops = %d of %d shown with their markup "
                "(goal all): %s\n",
                cores, withMarkup, all, withMarkup == all ? "met" : "MISSED");
    std::printf("time slowest first text of a fresh program, %u busy loops = %.1f ms wall (goal at most %.0f ms): "
                "%s\n",
                cores, slowest, CeilingMs, slowest <= CeilingMs ? "met" : "MISSED");
    for (const QString& name : lost)
        std::printf("  shown as its plain words: %s\n", qPrintable(name));
    std::fflush(stdout);
}

// The value of a flag of this program's own, or null when the argument is
// not that flag.
const char* valueOf(const char* argument, const char* flag)
{
    const size_t length = std::strlen(flag);
    return std::strncmp(argument, flag, length) == 0 ? argument + length : nullptr;
}

// A row of the screen's own steps, timed by hand, beside plain words of the
// same length taken through the same steps (or a source of its own).
struct StepRow
{
    std::string name;
    QString text;
    void (*shown)(benchmark::State&, const QString&);
    QString plain; // plain words of the text's length when empty
    int iterations = 1;
    int repetitions = 0; // the command line's when 0
};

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
    // This program's own flags go before the benchmark library reads the rest.
    QString firstText;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (const char* value = valueOf(argv[i], FirstTextFlag))
            firstText = QString::fromUtf8(value);
        else if (const char* value = valueOf(argv[i], "--drag_step="))
            settings.dragStep = std::max(1, std::atoi(value));
        else if (const char* value = valueOf(argv[i], "--drag_give_up_ms="))
            settings.giveUpMs = std::max(1, std::atoi(value));
        else if (const char* value = valueOf(argv[i], "--busy_first_texts="))
            settings.busyFirstTexts = std::atoi(value) != 0;
        else if (std::strcmp(argv[i], "--busy_first_texts_only") == 0)
            settings.busyFirstTextsOnly = true;
        else {
            // A list of the rows runs none of them.
            if (valueOf(argv[i], "--benchmark_list_tests"))
                settings.busyFirstTexts = false;
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    QApplication app(argc, argv);
    if (!firstText.isEmpty())
        return showFirstText(firstText);
    if (settings.busyFirstTextsOnly) {
        countFirstTextsOnABusyMachine();
        return 0;
    }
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

    // The screen's own steps, each timed by hand: the longest hold of the
    // screen thread in one go.
    std::vector<StepRow> steps;
    for (const int levels : {6, 13, 20, 30}) {
        const QString text = longWordInNestedLists(levels);
        const std::string name = "BM_LongWordInNestedLists/" + std::to_string(levels);
        steps.push_back({name + "/Arrives", text, arrival, QString(), 1, 3});
        steps.push_back({name + "/Maximised", text, maximising, QString(), 1, 3});
        steps.push_back({name + "/Dragged", text, draggedRow, QString(), 1, 1});
    }
    const QString chinese = justUnderTheBudget(chineseInFourTables, 100, 16000);
    const QString justified = justUnderTheBudget(justifiedWordsInFourTables, 1000, PacketCharacters);
    steps.push_back({"BM_ChineseInFourTablesJustUnderTheBudget/Arrives", chinese, arrivalWithMarkup, QString(), 1, 0});
    steps.push_back(
        {"BM_ChineseInFourTablesJustUnderTheBudget/Maximised", chinese, maximisingWithMarkup, QString(), 1, 0});
    steps.push_back(
        {"BM_JustifiedWordsInFourTablesJustUnderTheBudget/Arrives", justified, arrivalWithMarkup, QString(), 1, 0});
    steps.push_back({"BM_JustifiedWordsInFourTablesJustUnderTheBudget/Maximised", justified, maximisingWithMarkup,
                     QString(), 1, 0});
    steps.push_back({"BM_BurstOf50/OrdinaryNotices", ordinaryNotice(), burstRow, QString(), 1, 3});
    steps.push_back({"BM_BurstOf50/ChineseInFourTablesJustUnderTheBudget", chinese, burstRow, QString(), 1, 3});
    steps.push_back(
        {"BM_BurstOf50/JustifiedWordsInFourTablesJustUnderTheBudget", justified, burstRow, QString(), 1, 1});
    const QString link = ordinarySource("looked", dealingtest::OrdinaryMessagesLookedAt(), "link");
    const QString table = ordinarySource("pictured", dealingtest::OrdinaryMessagesPictured(), "bordered table");
    steps.push_back({"BM_FirstTextOfAFreshProgram/Link", link, firstTextRow,
                     QStringLiteral("plain:%1").arg(firstTextOf(link).size()), 1, 3});
    steps.push_back({"BM_FirstTextOfAFreshProgram/BorderedTable", table, firstTextRow,
                     QStringLiteral("plain:%1").arg(firstTextOf(table).size()), 1, 3});
    for (const StepRow& row : steps) {
        const std::string baseline = row.name + "/plain_words";
        const QString plain = row.plain.isEmpty() ? plainWords(row.text.size()) : row.plain;
        for (const auto& measured : {std::make_pair(row.name, row.text), std::make_pair(baseline, plain)}) {
            auto* registered = benchmark::RegisterBenchmark(measured.first.c_str(), row.shown, measured.second)
                                   ->UseManualTime()
                                   ->Unit(benchmark::kMillisecond)
                                   ->Iterations(row.iterations);
            if (row.repetitions > 0)
                registered->Repetitions(row.repetitions);
        }
        // The library names a row by what it was given.
        const std::string suffix = "/iterations:" + std::to_string(row.iterations) +
            (row.repetitions > 0 ? "/repeats:" + std::to_string(row.repetitions) : "") + "/manual_time";
        ratios.push_back({row.name + suffix, baseline + suffix, Goal, true, CeilingMs});
    }
    fxbench::RatioReporter reporter(ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const StepRow& row : steps) {
        const auto shown = firstTextsShown.find(row.text);
        if (row.shown != firstTextRow || shown == firstTextsShown.end())
            continue;
        std::printf("count %s = %d of %d shown with their markup (goal all): %s\n", row.name.c_str(),
                    shown->second.second, shown->second.first,
                    shown->second.second == shown->second.first ? "met" : "MISSED");
    }
    std::fflush(stdout);
    if (settings.busyFirstTexts)
        countFirstTextsOnABusyMachine();
    return 0;
}
