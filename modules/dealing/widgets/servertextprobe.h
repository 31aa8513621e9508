// What the text classes' layout of a server text's markup will cost cannot
// be told from the markup: each form missed by a count held the screen for
// seconds. So the cost is measured instead, where it cannot hold the
// screen: before the rewritten markup reaches a view, a document of its own
// lays it out in a worker thread, with the view's font, wrapping and
// margins, at the narrowest width the view can take. A text whose layout
// ends within the budget is shown with its markup, and the screen's own
// layout of it costs no more, at any width the view is given afterwards. A
// text whose layout does not end in time is shown as its plain words, with
// one line saying that its formatting was left out; its probe is abandoned
// (asked to stop, its document freed in its thread when it ends). While an
// abandoned probe still runs, a new text is shown as its plain words at
// once: one core at most is ever spent on them, and the screen never waits
// longer than the budget.
#pragma once

#include <QFont>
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

// The wall time the screen waits for a probe, in milliseconds: the default
// unless changed (a test lengthens it on a loaded machine, or shortens it).
// The view's own layout of a text costs up to about three times the probe's
// (it lays the text out as it is put in, again as its scroll bar shows, and
// again at the width it opens with): a text that passes within 60 ms holds
// the screen about 250 ms at most, its wait included. An ordinary message
// takes the probe a few milliseconds.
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
// Lays the rewritten markup out in a worker thread and waits for it, at
// most the budget. Called on the screen's thread only.
ServerLayoutProbe ProbeServerLayout(const QString& markup, const ServerTextLayout& layout);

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
QTextDocumentFragment ServerFragmentFor(const QTextEdit* view, const QString& text);

// Keeps the view at least as wide as a text's lines are probed at.
void KeepServerTextWidth(QTextEdit* view);

// Waits for a probe still running, at most the given time (-1: as long as
// it takes); true when none runs any more. The program's end waits so too.
bool WaitForServerLayoutProbe(int milliseconds);
// The probes' documents not yet freed.
int ServerLayoutDocumentsAlive();
// A test's hook, called in the worker before each layout begins: a hook
// that waits holds the probe past any budget.
using ServerLayoutProbeHook = void (*)();
void SetServerLayoutProbeHook(ServerLayoutProbeHook hook);
} // namespace dealing
