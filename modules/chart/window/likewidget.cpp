/*
 * Draws a small picture button, with or without a caption, on a host widget and answers the mouse
 * events passed to it. Drawing also sizes the button's rectangle, and the mouse handlers test
 * against that rectangle, so a hit follows the last drawing. A press is sent to the host as a
 * custom event, while a move only changes the host's cursor.
 */
#include "modules/chart/window/likewidget.h"

#include "modules/chart/render/customevent.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QWidget>

#include <algorithm>

CPicButton::CPicButton(QWidget* host, const QPixmap& pixmap, const QString& caption, const QString& tip,
                       unsigned style)
    : CLikeWidget(host), m_pixmap(pixmap), m_caption(caption), m_tip(tip), m_style(style),
      m_hostBackground(host ? host->palette().color(host->backgroundRole()) : QColor()),
      m_font(host ? host->font() : QFont())
{
    m_font.OperationSystemFontInvertCorrection();
}

// Needs the painter because the caption's size depends on its font metrics. Only the right and
// bottom edges are set; the top left corner stays.
void CPicButton::UpdateStyle(QPainter& painter)
{
    if (m_style & ShowCaption) {
        painter.setFont(m_font.font());
        m_captionRect = painter.fontMetrics().boundingRect(m_caption);
        // With left 100, a picture 10 wide and a caption spanning 40, the right edge is 100 + 10 +
        // 40 + 8 = 158.
        m_rect.setRight(m_rect.left() + m_pixmap.width() + (m_captionRect.right() - m_captionRect.left()) + 8);
        m_rect.setBottom(m_rect.top() + std::max(m_pixmap.height(), m_captionRect.height()) - 1);
    } else {
        // QRect's right edge is inclusive, hence the -1: left 100 and width 16 give 115.
        m_rect.setRight(m_rect.left() + m_pixmap.width() - 1);
        m_rect.setBottom(m_rect.top() + m_pixmap.height() - 1);
    }
}

void CPicButton::Draw(QPainter& painter)
{
    if (!m_visible)
        return;
    UpdateStyle(painter);
    if (!(m_style & ShowCaption)) {
        painter.drawPixmap(m_rect.topLeft(), m_pixmap);
        return;
    }
    painter.setPen(QPen(m_textColor));
    painter.setFont(m_font.font());
    painter.drawText(QPoint(m_rect.left() + 4, m_rect.bottom() - 4), m_caption);
    if (m_style & Underline) {
        painter.setPen(QPen(m_textColor, 1, Qt::DotLine));
        painter.drawLine(m_rect.left() + 4, m_rect.bottom() - 1,
                         m_rect.left() + (m_captionRect.right() - m_captionRect.left()) + 3, m_rect.bottom() - 1);
    }
    painter.drawPixmap(m_rect.right() - m_pixmap.width(),
                       m_rect.top() + m_captionRect.height() / 2 + 2 - m_pixmap.height() / 2, m_pixmap);
}

void CPicButton::mousePressEvent(QMouseEvent* event)
{
    if (!m_visible || !m_enabled || !event || !m_host || !m_rect.contains(event->pos()))
        return;
    // One event object for every button, delivered at once rather than queued.
    static CustomEvent press(CustomEvent::TimeFrameMenu, 0, nullptr);
    QCoreApplication::sendEvent(m_host, &press);
}

void CPicButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_visible || !event || !m_host)
        return;
    const bool over = m_rect.contains(event->pos());
    const bool showsHand = m_host->cursor().shape() == Qt::PointingHandCursor;
    // The cursor is saved only while the host does not show the hand, so further moves inside the
    // button cannot overwrite the saved one with the hand.
    if (over && !showsHand) {
        m_savedCursor = m_host->cursor();
        m_host->setCursor(m_handCursor);
    } else if (!over && showsHand) {
        m_host->setCursor(m_savedCursor);
    }
}
