#include "modkit/gui/boxtextfit.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTextDocument>

namespace {
// A little room for the window frame the desktop draws around the box.
constexpr int kFrameRoom = 16;

// The screen the box will open on: the one the toolkit centres it on.
const QScreen* screenOfBox(const QMessageBox& box)
{
    if (const QWidget* parent = box.parentWidget())
        if (const QWidget* window = parent->window())
            if (window->isVisible())
                return window->screen();
    if (const QScreen* under = QGuiApplication::screenAt(QCursor::pos()))
        return under;
    return QGuiApplication::primaryScreen();
}

// A plain text whose every unbroken run (a long path, a long token) fits the
// room: a run wider than that gets break opportunities between its letters
// (zero-width spaces, which show nothing), so that the wrap never cuts it
// off at the label's edge. Runs that fit are left as they are.
QString breakableText(const QString& text, const QFontMetrics& metrics, int room)
{
    static const QChar breakHere(0x200B);
    QString out;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    int start = 0;
    while (start < text.size()) {
        int end = lines.toNextBoundary();
        if (end < 0 || end > text.size())
            end = text.size();
        const QString run = text.mid(start, end - start);
        if (metrics.horizontalAdvance(run.trimmed()) <= room) {
            out += run;
        } else {
            QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, run);
            int from = 0;
            for (int to = letters.toNextBoundary(); to > 0; to = letters.toNextBoundary()) {
                out += run.mid(from, to - from);
                if (to < run.size() && !run.at(to).isSpace() && !run.at(to - 1).isSpace())
                    out += breakHere;
                from = to;
            }
        }
        start = end;
    }
    return out;
}
} // namespace

namespace fx {
// The toolkit never lets a message box grow wider than the screen's width
// (1,000 px, or the width less 480, on a screen wider than 1,024 px), and
// the icon, the indent and the margins take their share of that.
int MessageBoxLabelRoom(QMessageBox& box, QLabel& label)
{
    const QScreen* screen = screenOfBox(box);
    const int available = screen ? screen->availableGeometry().width() : 1024;
    const int boxLimit = available <= 1024 ? available : qMin(available - 480, 1000);
    int beside = 0;
    if (QLayout* layout = box.layout()) {
        // What the box needs beside a label of a known width.
        const int probe = 100;
        const int before = label.minimumWidth();
        const bool wrapped = label.wordWrap();
        label.setWordWrap(true);
        label.setMinimumWidth(probe);
        layout->invalidate();
        beside = qMax(0, layout->totalMinimumSize().width() - probe);
        label.setMinimumWidth(before);
        label.setWordWrap(wrapped);
        layout->invalidate();
    }
    return qMax(100, qMin(boxLimit, available - kFrameRoom) - beside);
}

void BreakLongRuns(QMessageBox& box, int room)
{
    auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    if (!label)
        return;
    const QString text = label->text();
    const bool plain = label->textFormat() == Qt::PlainText ||
        (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(text));
    if (!plain)
        return;
    if (room <= 0)
        room = MessageBoxLabelRoom(box, *label);
    const QString breakable = breakableText(text, QFontMetrics(label->font()), room);
    if (breakable != text)
        label->setText(breakable);
}
} // namespace fx
