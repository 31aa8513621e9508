/*
 * Paints a price button and a price label, both with the last two digits enlarged. For the button,
 * setStateShow() picks the look and runs the timer; each tick swaps the colour of the upper text,
 * counts itself and repaints at once. drawTexts() reads that count and shrinks the caption on
 * every third tick, so painting changes state as well as showing it. A caption that starts with
 * "*" takes a detour through drawButtonLabel() to the style's standard look.
 */
#include "modules/dealing/deal/tevoframe.h"

#include "modkit/gui/skinterminaldata.h"
#include "modules/dealing/deal/dealbaseresources.h"
#include "modules/dealing/deal/fxidsfont.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/dealingservices.h"
#include "modules/dealing/protocol/idslog.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

namespace {
// The last two digits of a price are drawn large, as pips; a text that ends
// in no digit ("Current price n/a") has no pips to stand out.
QString PipsOf(const QString& text)
{
    // Only the last character is tested: "1.2345" gives "45", "7" gives "7", and "n/a" gives an
    // empty tail, so the whole text is drawn in the caption size.
    if (text.isEmpty() || !text.back().isDigit())
        return QString();
    return text.right(2);
}

// The module's skin; the built-in colours without a module.
const CSkinTerminalData* skin()
{
    // The result can be null with a module too, so both colour functions test it before use.
    IDealingServices* module = GetModule<IDealingServices>();
    return module ? module->skin() : nullptr;
}

QColor upperTextColour()
{
    const CSkinTerminalData* s = skin();
    return s ? s->m_buttonTopColour : QColor(40, 52, 157);
}

QColor captionColour()
{
    const CSkinTerminalData* s = skin();
    return s ? s->m_textColour : QColor(Qt::black);
}
} // namespace

CTevoFrame::CTevoFrame(FlashStatus status, QWidget* parent)
    : QPushButton(parent), flashStatus(status), m_flashTimer(std::make_unique<QTimer>())
{
    connect(m_flashTimer.get(), &QTimer::timeout, this, &CTevoFrame::onFlashTick);
    setAttribute(Qt::WA_WState_Polished);
    dealing::ensureDealBaseResources();
}

// Defined here, where QTimer is a complete type: the header only declares it, and unique_ptr needs
// the full type to delete the timer.
CTevoFrame::~CTevoFrame() = default;

bool CTevoFrame::flashing() const
{
    return m_flashTimer->isActive();
}

void CTevoFrame::setStateShow(StateShowButton state)
{
    // Neither the tick count nor captionSize is reset here: an owner that wants the full caption
    // size back writes captionSize itself. No repaint is asked for either.
    m_stateShow = state;
    if (state == SSB_FLASHING)
        m_flashTimer->start(dealingTimings().flashMs);
    else
        m_flashTimer->stop();
}

void CTevoFrame::onFlashTick()
{
    try {
        // A steady button may have its timer running: it keeps the own look, but its ticks change
        // no colour, are not counted and so never shrink the caption.
        if (flashStatus == FS_STEADY)
            return;
        flashStatus = flashStatus == FS_NORMAL ? FS_ALERT : FS_NORMAL;
        if (m_stateShow != SSB_STANDARD) {
            ++m_tickCount;
            // repaint() paints before the next tick can come. update() may merge two ticks into
            // one paint, and the count could then step past the 3 that drawTexts() waits for.
            repaint();
        }
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CTevoFrame::onFlashTick>"));
    }
}

void CTevoFrame::paintEvent(QPaintEvent* event)
{
    try {
        if (m_stateShow == SSB_STANDARD) {
            QPushButton::paintEvent(event);
            return;
        }
        QPainter painter(this);
        const QWidget* owner = parentWidget() ? parentWidget() : this;
        // The parent's window colour goes down first, so it shows wherever the picture is
        // transparent, or everywhere if the picture cannot be loaded.
        painter.fillRect(event->rect(), owner->palette().color(QPalette::Window));
        const QPixmap picture(QStringLiteral(":/dealButton.png"));
        if (!picture.isNull())
            painter.drawPixmap(QRect(0, 0, width(), height()), picture);
        drawTexts(painter, event, false);
        drawFocusMark(painter);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CTevoFrame::paintEvent>"));
    }
}

// The own look draws over the whole button, the style's focus frame too: a
// keyboard trader sees which button Enter or Space would press (one Tab
// arms the deal) by a dotted frame inside its edge.
void CTevoFrame::drawFocusMark(QPainter& painter)
{
    if (!hasFocus() || width() < 10 || height() < 10)
        return;
    painter.save();
    painter.setPen(QPen(captionColour(), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // drawRect() with a one-pixel pen covers one pixel more than the rectangle's size, hence -4
    // against 3. On a 75 by 30 button the frame runs from 3 to 71 across and 3 to 26 down, three
    // pixels from each edge.
    painter.drawRect(rect().adjusted(3, 3, -4, -4));
    painter.restore();
}

void CTevoFrame::drawButtonLabel(QPainter& painter, QPaintEvent* event)
{
    if (m_stateShow == SSB_STANDARD)
        return;
    // Passing true ends the detour: the second pass of drawTexts() goes to drawStandard() and does
    // not come back here.
    drawTexts(painter, event, true);
}

void CTevoFrame::drawStandard(QPainter& painter)
{
    // Qt 5 allows one painter per widget: the standard look goes on the
    // painter already open.
    QStyleOptionButton option;
    initStyleOption(&option);
    // initStyleOption() fills in the metrics of the button's own font, while the painter already
    // carries the size 15 font that drawTexts() set for a "*" caption.
    option.fontMetrics = QFontMetrics(painter.font());
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
}

void CTevoFrame::drawTexts(QPainter& painter, QPaintEvent* event, bool fromLabel)
{
    const int w = width();
    const int h = height();
    // A pressed button moves its caption two pixels right and down; the upper text moves only to
    // the right.
    const int shift = isDown() ? 2 : 0;

    if (!textAgree.isEmpty()) {
        const QFont upper = CFxIdsFont::sized(font(), 10);
        painter.setFont(upper);
        if (flashStatus == FS_ALERT)
            painter.setPen(QPen(QBrush(Qt::red), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        else
            painter.setPen(upperTextColour());
        const int x = (w - QFontMetrics(upper).horizontalAdvance(textAgree)) / 2 + shift;
        painter.drawText(QPointF(x, 15.0), textAgree);
    }

    painter.setPen(captionColour());
    // One size is lost for every three ticks, down to 8: 12 becomes 11 after three ticks and 8
    // after twelve, then 8 drops to 7 and is set back to 8. Clearing the count keeps other
    // repaints, such as a press, from shrinking it again.
    if (m_tickCount == 3) {
        --captionSize;
        if (captionSize <= 7)
            captionSize = 8;
        m_tickCount = 0;
    }
    const QFont caption = CFxIdsFont::sized(font(), captionSize);
    painter.setFont(caption);
    const QString text = this->text();
    if (text.isEmpty())
        return;

    if (text.startsWith(QLatin1Char('*'))) {
        painter.setFont(CFxIdsFont::sized(font(), 15));
        if (fromLabel)
            drawStandard(painter);
        else
            drawButtonLabel(painter, event);
        return;
    }

    const QString tail = PipsOf(text);
    const QString stem = text.left(text.size() - tail.size());
    const QFont large = CFxIdsFont::sized(font(), captionSize + 6);
    const QFontMetrics captionMetrics(caption);
    const int w1 = captionMetrics.horizontalAdvance(stem);
    const int w2 = QFontMetrics(large).horizontalAdvance(tail);
    const int lineHeight = captionMetrics.height();
    // Stem and pips are centred as one text: with w = 100, w1 = 40 and w2 = 30 the stem starts at
    // 15 and the pips at 55.
    const int x = (w - w1 - w2) / 2;
    // This is the baseline, not the top. With h = 60 and a line height of 20 it is 20 + 5 + 20 =
    // 45, below the upper text at 15.
    const int y = shift + lineHeight + 5 + (h - lineHeight) / 2;
    painter.drawText(x + shift, y, stem);
    painter.setFont(large);
    painter.drawText(x + shift + w1, y, tail);
}

CTevoFrameLabel::CTevoFrameLabel(QWidget* parent) : QLabel(parent)
{
}

void CTevoFrameLabel::paintEvent(QPaintEvent*)
{
    try {
        QPainter painter(this);
        const QString text = this->text();
        if (text.isEmpty())
            return;
        if (text.startsWith(QLatin1Char('*'))) {
            // The standard label look, on the painter already open.
            painter.setFont(CFxIdsFont::sized(font(), 15));
            style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), text,
                                  foregroundRole());
            return;
        }
        const QString tail = PipsOf(text);
        const QString stem = text.left(text.size() - tail.size());
        const QFont own = font();
        // The label's font has to be set in points: pointSize() is -1 for a font set in pixels.
        const QFont large = CFxIdsFont::sized(own, own.pointSize() + 10);
        const QFontMetrics stemMetrics(own);
        const int w1 = stemMetrics.horizontalAdvance(stem);
        const int w2 = QFontMetrics(large).horizontalAdvance(tail);
        const int lineHeight = stemMetrics.height();
        // Only right alignment is honoured; any other, left included, is centred. With a width of
        // 120 and parts of 50 and 30, x is 40 or 20.
        const int x = (alignment() & Qt::AlignRight) ? width() - w1 - w2 : (width() - w1 - w2) / 2;
        const int y = lineHeight + (height() - lineHeight) / 2;
        painter.setFont(own);
        painter.drawText(x, y, stem);
        painter.setFont(large);
        painter.drawText(x + w1, y, tail);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CTevoFrameLabel::paintEvent>"));
    }
}
