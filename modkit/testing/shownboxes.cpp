#include "modkit/testing/shownboxes.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>

namespace fxtest {
namespace {
const QChar kInvisibleBreak(0x200B);

bool isInk(QRgb pixel)
{
    return qGray(pixel) < 128;
}

// The rightmost ink in the rows of the band, or -1.
int rightmostInk(const QImage& picture, const QRect& band)
{
    const QRect rows = band.intersected(picture.rect());
    for (int x = picture.width() - 1; x >= 0; --x)
        for (int y = rows.top(); y <= rows.bottom(); ++y)
            if (isInk(picture.pixel(x, y)))
                return x;
    return -1;
}

struct LaidLine
{
    QString text;
    QRect rect; // in the label
};

// The lines of a label that paints through its text document (a text the
// user may select), as that document laid them out.
QList<LaidLine> documentLines(const QLabel& label, const QTextDocument& document)
{
    // The label paints its document from the top left of its contents,
    // centred in height when the contents are taller.
    const QRect contents = label.contentsRect();
    const int height = int(document.size().height());
    const QPointF origin(contents.left(), contents.top() + qMax(0, (contents.height() - height) / 2));
    QList<LaidLine> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout)
            continue;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines << LaidLine{block.text().mid(line.textStart(), line.textLength()),
                              line.naturalTextRect().translated(layout->position() + origin).toAlignedRect()};
        }
    }
    return lines;
}

// The lines of a label that draws its plain text itself: wrapped at word
// boundaries within its contents when it wraps, and broken at its line feeds.
QList<LaidLine> drawnLines(const QLabel& label)
{
    const QRect contents = label.contentsRect();
    QString text = label.text();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, label.font());
    QTextOption option;
    option.setWrapMode(label.wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
    layout.setTextOption(option);
    const QFontMetrics metrics(label.font());
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(contents.width());
        line.setPosition(QPointF(0, y));
        y += metrics.lineSpacing();
    }
    layout.endLayout();
    const int top = contents.top() + qMax(0, (contents.height() - int(y)) / 2);
    QList<LaidLine> lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        lines << LaidLine{text.mid(line.textStart(), line.textLength()),
                          line.naturalTextRect().translated(contents.left(), top).toAlignedRect()};
    }
    return lines;
}

void look(QMessageBox& box, CShownBoxes::Shown& seen)
{
    seen.frame = box.frameGeometry();
    if (const QScreen* screen = box.screen())
        seen.screen = screen->availableGeometry();
    seen.picture = box.grab().toImage();
    auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    if (!label)
        return;
    const QTextDocument* document = label->findChild<QTextDocument*>();
    const QList<LaidLine> lines = document ? documentLines(*label, *document) : drawnLines(*label);
    seen.laidOut = !lines.isEmpty();
    // What of the label can be seen: within the box, and the box's part
    // that is on the screen.
    QRect visible = label->rect().intersected(QRect(label->mapFrom(&box, QPoint(0, 0)), box.size()));
    visible = visible.intersected(QRect(label->mapFromGlobal(seen.screen.topLeft()), seen.screen.size()));
    const int slack = QFontMetrics(label->font()).averageCharWidth() * 2;
    QString shownText;
    for (const LaidLine& line : lines) {
        const QString text = QString(line.text).remove(kInvisibleBreak);
        seen.lines << text;
        shownText += text;
        if (text.trimmed().isEmpty())
            continue;
        bool whole = visible.contains(line.rect.adjusted(1, 1, -1, -1));
        if (whole) {
            // The picture has the line's ink out to the line's end.
            const QRect inBox(label->mapTo(&box, line.rect.topLeft()), line.rect.size());
            whole = rightmostInk(seen.picture, inBox) >= inBox.right() - slack;
        }
        if (!whole)
            seen.cut << text;
    }
    // Nothing of a plain text the label shows left out of the lines.
    const QString labelText = label->text();
    if (Qt::mightBeRichText(labelText))
        return;
    const auto bare = [](QString text) {
        for (const QChar gap : {QChar(kInvisibleBreak), QChar(QLatin1Char('\n')), QChar(QLatin1Char(' ')),
                                QChar(QChar::LineSeparator)})
            text.remove(gap);
        return text;
    };
    if (bare(labelText) != bare(shownText))
        seen.cut << QStringLiteral("<text not laid out whole>");
}
} // namespace

CShownBoxes::CShownBoxes()
{
    fx::SetDialogProvider(this);
}

CShownBoxes::~CShownBoxes()
{
    fx::SetDialogProvider(nullptr);
}

int CShownBoxes::execMessageBox(QMessageBox& box)
{
    const int index = m_shown.size();
    m_shown << Shown();
    m_shown[index].text = box.text();
    QPointer<QMessageBox> open(&box);
    auto* poll = new QTimer(&box);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, &box, [this, open, poll, index] {
        if (!open || !open->isVisible() || !open->windowHandle() || !open->windowHandle()->isExposed())
            return;
        poll->stop();
        look(*open, m_shown[index]);
        QAbstractButton* answer = open->escapeButton();
        if (!answer)
            answer = open->defaultButton();
        if (!answer && !open->buttons().isEmpty())
            answer = open->buttons().first();
        if (answer)
            answer->click();
        else
            open->done(-1);
    });
    poll->start();
    return CRealDialogProvider::execMessageBox(box);
}

int CShownBoxes::execDialog(QDialog& dialog)
{
    dialog.done(QDialog::Rejected);
    return QDialog::Rejected;
}

} // namespace fxtest
