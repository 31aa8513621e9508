// What the text classes' layout of a server text's markup will cost cannot
// be told from the markup: each form missed by a count held the screen for
// seconds. So the cost is measured instead, where it cannot hold the
// screen: before the rewritten markup reaches a view, a worker thread does
// with it what the screen will (reads it, copies it into a document of the
// view's font, wrapping and margins, lays it out as the view opens and as
// its scroll bar shows), at the narrowest width the view can take, where
// the text's lines are the most: the rewrite nests no list so deep that its
// items have no room there (MaxServerListNesting). A text whose work ends
// within the budget is shown with its markup, and the screen's own work on
// it costs no more, at any width the view is given afterwards. A
// text whose layout does not end in time is shown as its plain words, with
// one line saying that its formatting was left out; its probe is abandoned
// (asked to stop, its document freed in its thread when it ends). While an
// abandoned probe still runs, a new text is shown as its plain words at
// once: one core at most is ever spent on them, and the screen never waits
// longer than the budget.
#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QTextOption>

class QTextDocumentFragment;
class QTextEdit;

namespace dealing {
// The narrowest width, in pixels, at which a view of server text lays its
// lines out: the views never get narrower (KeepServerTextWidth), and the
// probe lays out at this width, so that the screen's layout of a text the
// probe passed costs no more whatever width the window is given.
constexpr int NarrowestServerTextWidth = 240;

// The wall time the screen waits for a probe, in milliseconds, from when
// the worker takes the text up: the default unless changed (a test
// lengthens it on a loaded machine, or shortens it). The probe does the
// screen's own work on the text, so a text that passes within 60 ms holds
// the screen for its wait and about as long again, and about as long again
// as the window is maximised. An ordinary message takes the probe a few
// milliseconds.
constexpr int DefaultServerTextLayoutBudget = 60;
int ServerTextLayoutBudget();
void SetServerTextLayoutBudget(int milliseconds);

// How a view lays a server text out.
struct ServerTextLayout
{
    QFont font;
    QTextOption option;
    qreal margin = 4;
    qreal indentWidth = 40;
    qreal width = NarrowestServerTextWidth;
};
// The layout of the view, at the narrowest width it can take.
ServerTextLayout ServerTextLayoutOf(const QTextEdit* view);

enum class ServerLayoutProbe {
    Passed, // laid out within the budget
    OverBudget, // not laid out in time: abandoned
    Busy, // an abandoned probe still runs: not tried
    Failed // the worker could not lay it out
};
// Does in a worker thread what the screen will do with the rewritten
// markup (reads it, copies it into a view's document, lays it out at the
// narrowest width and again as a scroll bar shows) and waits for it, at
// most the budget from when the worker takes it up; when it passed, the
// time its last layout took, once, at a maximised window's width, in
// microseconds. Called on the screen's thread only.
ServerLayoutProbe ProbeServerLayout(const QString& markup, const ServerTextLayout& layout,
                                    qint64* microseconds = nullptr);
// Starts the worker, if need be, and has it load those fonts and the ones
// the text classes fall back on for the usual scripts, before any text
// comes: fonts are kept by thread, and loading them is no text's to pay.
// Does not wait; fonts loaded once are not loaded again.
void WarmServerTextProbe(const QList<QFont>& fonts);
// True unless a warm-up still runs.
bool ServerTextProbeWarm();

// The words of rewritten markup as the text classes would show them, its
// line breaks kept: a line for each paragraph, heading, list item, row and
// line break, the lines of preformatted words as they are, a tab between
// the cells of a row.
QString ServerMarkupWords(const QString& markup);
// The line above a text shown as its plain words after its layout ran over.
QString FormattingLeftOutLine();

// The server's text as the view shows it: its markup when the text is rich,
// its tree stays within the bounds and the probe passes it; its plain words
// under the line saying its formatting was left out when the probe does
// not; otherwise the text as it stands, tags and all.
// When its markup is shown, the time the worker took to lay it out once at
// a maximised window's width, in microseconds (otherwise 0).
QTextDocumentFragment ServerFragmentFor(const QTextEdit* view, const QString& text,
                                        qint64* microseconds = nullptr);

// Keeps the view at least as wide as a text's lines are probed at.
void KeepServerTextWidth(QTextEdit* view);

// Waits for a probe still running, at most the given time (-1: as long as
// it takes); true when none runs any more. The program's end waits so too.
bool WaitForServerLayoutProbe(int milliseconds);
// The probes' documents not yet freed.
int ServerLayoutDocumentsAlive();
// The steps of the worker's work, as a test's hook is told of them.
enum class ServerLayoutStep {
    Reading, // a text's markup is about to be read
    Copying, // about to be copied into a document as the view's
    LayingOut, // about to be laid out at the width given
    Warming, // the fonts of a family are about to be loaded
    Ended // a text or a warm-up ended: the worker is about to wait for the next
};
// A test's hook, called in the worker before each step, with the family of
// the step's font and the width a layout is done at: a hook that waits
// holds the probe past any budget.
using ServerLayoutProbeHook = void (*)(ServerLayoutStep step, const QString& family, qreal width);
void SetServerLayoutProbeHook(ServerLayoutProbeHook hook);
} // namespace dealing
