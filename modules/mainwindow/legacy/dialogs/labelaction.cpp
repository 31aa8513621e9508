/*
 * Replaces the button's painting with a stretched picture or, when the picture is null, a flat
 * fill, and then draws the text over it in the widget's font. Both constructors also hand the
 * button to KeepOffEnter.
 */
#include "modules/mainwindow/legacy/dialogs/labelaction.h"

#include "modkit/ui/desktophelpers.h"

#include <QPainter>

namespace gui {

LabelAction::LabelAction(QWidget* parent, const QColor& background) : QPushButton(parent), m_background(background)
{
    KeepOffEnter(this);
}

LabelAction::LabelAction(QWidget* parent, const QPixmap& picture)
    : QPushButton(parent), m_picture(picture), m_background(Qt::white)
{
    KeepOffEnter(this);
}

void LabelAction::paintEvent(QPaintEvent*)
{
    // No frame, pressed look or focus mark: it reads as a label.
    QPainter painter(this);
    if (m_picture.isNull())
        painter.fillRect(rect(), m_background);
    else
        painter.drawPixmap(QRect(0, 0, width(), height()), m_picture);
    painter.setFont(font());
    painter.setPen(QColor(Qt::blue));
    painter.drawText(rect(), m_alignment, text());
}

} // namespace gui
