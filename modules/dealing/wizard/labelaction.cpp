/*
 * Paints a push button as plain text over a fill or a picture; the constructors choose the
 * starting look and the paint handler reads the current fields each time.
 */
#include "modules/dealing/wizard/labelaction.h"

#include "modules/dealing/protocol/idslog.h"

#include "modkit/ui/desktophelpers.h"

#include <QPainter>

LabelAction::LabelAction(QWidget* parent, const QColor& background)
    : QPushButton(parent), m_backgroundColor(background), m_foregroundColor(Qt::blue),
      m_alignment(Qt::AlignHCenter | Qt::AlignVCenter)
{
    KeepOffEnter(this);
}

LabelAction::LabelAction(QWidget* parent, const QPixmap& picture)
    : QPushButton(parent), m_picture(picture), m_backgroundColor(Qt::white), m_foregroundColor(Qt::blue),
      m_alignment(Qt::Alignment())
{
    KeepOffEnter(this);
}

void LabelAction::SetForegroundColor(const QColor& color)
{
    // Schedules the repaint itself, so the new colour shows without a further call.
    m_foregroundColor = color;
    update();
}

void LabelAction::paintEvent(QPaintEvent*)
{
    // The base class handler is not called, so no native button look is drawn. Exceptions are
    // stopped here because Qt does not support throwing out of an event handler.
    try {
        QPainter painter(this);
        // A null picture is drawn as the white it was made with.
        if (!m_picture.isNull())
            painter.drawPixmap(rect(), m_picture);
        else
            painter.fillRect(rect(), m_backgroundColor);
        painter.setFont(font());
        painter.setPen(m_foregroundColor);
        painter.drawText(rect(), int(m_alignment), text());
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <LabelAction::paintEvent>"), 0);
    }
}
