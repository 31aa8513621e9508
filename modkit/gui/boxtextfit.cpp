#include "modkit/gui/boxtextfit.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QVariant>

namespace {
// A little room for the window frame the desktop draws around the box.
constexpr int kFrameRoom = 16;
// What a box shows of a text at most, the notice of the cut included.
constexpr int kShownLines = 15;
constexpr int kShownChars = 4000;
// A rich text is read for its words from no more than this.
constexpr int kRichRead = 64 * 1024;
// The label's text once its break opportunities are made.
const char kBrokenText[] = "fxBrokenText";

QString cutNotice()
{
    return QCoreApplication::translate("CFxMessageBox", "[The message is too long: only its beginning is shown.]");
}

bool isPlain(const QLabel& label, const QString& text)
{
    return label.textFormat() == Qt::PlainText || (label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(text));
}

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

namespace {
int screenWidthOfBox(const QMessageBox& box)
{
    const QScreen* screen = screenOfBox(box);
    return screen ? screen->availableGeometry().width() : 1024;
}

// What the box needs beside its text label: the icon, the indent, the margins.
int widthBesideLabel(QMessageBox& box, QLabel& label)
{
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
    return beside;
}

// The narrowest the toolkit lays a long text out in a box (it widens the box
// to half the screen, at most 500 px, before it wraps), with room to spare
// for the words a wrap carries to the next line.
int narrowestTextWidth(QMessageBox& box, QLabel& label)
{
    const int soft = qMin(screenWidthOfBox(box) / 2, 500);
    return qMax(60, (soft - widthBesideLabel(box, label)) * 3 / 4);
}
} // namespace

namespace fx {
// The toolkit never lets a message box grow wider than the screen's width
// (1,000 px, or the width less 480, on a screen wider than 1,024 px), and
// the icon, the indent and the margins take their share of that.
int MessageBoxLabelRoom(QMessageBox& box, QLabel& label)
{
    const int available = screenWidthOfBox(box);
    const int boxLimit = available <= 1024 ? available : qMin(available - 480, 1000);
    return qMax(100, qMin(boxLimit, available - kFrameRoom) - widthBesideLabel(box, label));
}

void CapBoxText(QMessageBox& box)
{
    auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    if (!label)
        return;
    QString text = label->text();
    // A text already fitted was capped first; its break opportunities may
    // have made it longer.
    const QVariant fitted = label->property(kBrokenText);
    if (fitted.isValid() && fitted.toString() == text)
        return;
    if (text.size() <= kShownChars && text.count(QLatin1Char('\n')) < kShownLines)
        return;
    bool cut = false;
    if (!isPlain(*label, text)) {
        // Markup cut anywhere would show broken: its words are shown plainly.
        cut = text.size() > kRichRead;
        text = QTextDocumentFragment::fromHtml(text.left(kRichRead)).toPlainText();
        label->setTextFormat(Qt::PlainText);
    }
    const QString notice = cutNotice();
    // The beginning, the notice after a blank line, within both bounds.
    int end = 0;
    for (int line = 0; line < kShownLines - 2 && end >= 0; ++line) {
        end = text.indexOf(QLatin1Char('\n'), end);
        if (end >= 0)
            ++end;
    }
    int keep = end >= 0 ? end - 1 : text.size();
    keep = qMin(keep, kShownChars - notice.size() - 2);
    // The box is measured below: with this much text in it, not the whole.
    label->setText(text.left(keep));
    // A line wider than the box is wrapped into several: the lines shown
    // are counted at the narrowest width the box may lay them out in.
    const QFontMetrics metrics(label->font());
    const int width = narrowestTextWidth(box, *label);
    int linesLeft = kShownLines - 2;
    int kept = 0;
    for (int from = 0; from < keep && linesLeft > 0;) {
        int to = text.indexOf(QLatin1Char('\n'), from);
        if (to < 0 || to > keep)
            to = keep;
        const int wide = metrics.horizontalAdvance(text.mid(from, to - from));
        const int lines = qMax(1, (wide + width - 1) / width);
        if (lines > linesLeft) {
            kept = from + int(qint64(to - from) * linesLeft / lines);
            // At the end of a word, unless the line is one long run.
            const int space = text.lastIndexOf(QLatin1Char(' '), kept);
            if (space > from && kept - space < 40)
                kept = space;
            linesLeft = 0;
            break;
        }
        linesLeft -= lines;
        kept = to;
        from = to + 1;
    }
    keep = kept;
    // Never half a letter (a surrogate pair) at the cut.
    if (keep > 0 && keep < text.size() && text.at(keep - 1).isHighSurrogate())
        --keep;
    if (keep < text.size() || cut)
        label->setText(text.left(keep) + QStringLiteral("\n\n") + notice);
    else
        label->setText(text);
}

void BreakLongRuns(QMessageBox& box, int room)
{
    CapBoxText(box);
    auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    if (!label)
        return;
    const QString text = label->text();
    if (!isPlain(*label, text))
        return;
    // The kit's boxes are fitted when built and again as they are shown: a
    // text already given its break opportunities is not read again.
    const QVariant done = label->property(kBrokenText);
    if (done.isValid() && done.toString() == text)
        return;
    if (room <= 0)
        room = MessageBoxLabelRoom(box, *label);
    const QString breakable = breakableText(text, QFontMetrics(label->font()), room);
    if (breakable != text)
        label->setText(breakable);
    label->setProperty(kBrokenText, breakable);
}
} // namespace fx
