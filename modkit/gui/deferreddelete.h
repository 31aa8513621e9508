// Deleting a widget while a modal dialog runs its own event loop can free
// memory that is still in use below that loop: the editor or owner's widget
// that asked the question (its code resumes when the dialog returns), or a
// dialog on that code's stack whose parent is the widget. Packets, timers
// and owners' requests all arrive inside such loops, so whoever drops a
// widget that may hold such code goes through DeleteWhenNoModalRuns.
#pragma once

class QWidget;

namespace fx {
// A modal window is shown that is not the widget itself or one of its
// ancestors: a dialog runs whose caller may be inside the widget.
bool ModalRunsOver(const QWidget* widget);

// Deletes the widget at once when no modal window runs over it. Otherwise the
// widget is hidden now and deleted once no modal window is shown any more and
// control is back in the event loop, after the callers of the dialogs have
// returned. The caller forgets the widget either way.
void DeleteWhenNoModalRuns(QWidget* widget);
} // namespace fx
