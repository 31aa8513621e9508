// Fitting a message box's text to the screen it opens on. The toolkit never
// lets a message box grow wider than about the screen (1,000 px on a wide
// one) and wraps its text at spaces only: a run with no break in it (a long
// path, a long token of a server's text) wider than that is cut off at the
// box's edge. Such runs get break opportunities that show nothing.
#pragma once

class QLabel;
class QMessageBox;

namespace fx {
// The widest the box's text label may be so that the whole box stays on its
// screen.
int MessageBoxLabelRoom(QMessageBox& box, QLabel& label);
// A box shows at most the first 15 lines or 4000 characters of its text
// (a server's answer or a file may hand it megabytes, which the toolkit
// lays out for minutes), then a line saying the text was cut. A text within
// that is left as it is.
void CapBoxText(QMessageBox& box);
// Gives every unbroken run of a plain text wider than the room (the label's
// room when 0) break opportunities between its letters (zero-width spaces);
// runs that fit, and rich texts, are left as they are. The text is capped
// first; a text this has already been through is not gone over again.
void BreakLongRuns(QMessageBox& box, int room = 0);
} // namespace fx
