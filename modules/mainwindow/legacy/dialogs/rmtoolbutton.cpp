/*
 * Sets up a button of 200 by 22 pixels and draws its picture and text on a painter the caller
 * supplies. QToolButton itself is given only the icon; the text stays in m_text and appears
 * through drawButtonLabel.
 */
#include "modules/mainwindow/legacy/dialogs/rmtoolbutton.h"

#include <QIcon>
#include <QPainter>
#include <QPen>

CRmToolButton::CRmToolButton(const QPixmap& picture, const QString& text, QWidget* parent)
    : QToolButton(parent), m_picture(picture), m_text(text)
{
    setIcon(QIcon(picture));
    setAutoRaise(true);
    setMouseTracking(true);
    setFixedHeight(22);
    setFixedWidth(200);
}

CRmToolButton::~CRmToolButton() = default;

void CRmToolButton::drawButton(QPainter* painter)
{
    if (!painter)
        return;
    const int w = width();
    const int h = height();
    int offset = 0;
    // Grey lines along the top and left edges and a shift of 2 pixels give the sunken look.
    if (isDown()) {
        const QPen previous = painter->pen();
        painter->setPen(QPen(QBrush(QColor(Qt::gray)), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawLine(0, 0, w, 0);
        painter->drawLine(0, 0, 0, h);
        painter->setPen(previous);
        offset = 2;
    }
    painter->drawPixmap(offset, offset, m_picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    drawButtonLabel(painter);
}

void CRmToolButton::drawButtonLabel(QPainter* painter)
{
    if (!painter)
        return;
    const int shift = isDown() ? 2 : 0;
    // The text starts at 80,6, or at 82,8 while the button is down.
    painter->drawText(QRect(80 + shift, 6 + shift, 130, 40), Qt::AlignJustify | Qt::TextWordWrap, m_text);
}
