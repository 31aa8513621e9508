/*
 * Draws a tool bar button from its own pictures, with an optional icon, a caption and an optional
 * drop-down zone at the right edge. Both constructors store these and finish in init(). The mouse
 * handlers keep the hovered and pressed flags, and paintEvent() passes a painter to
 * updateToolButton(), which chooses the pictures by them.
 */
#include "modules/mainwindow/toolbuttonquarne.h"

#include "modules/mainwindow/skinterminaldata.h"

#include "modkit/module/module.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>

namespace mw {

CToolButtonQuarne::CToolButtonQuarne(const QPixmap& picture, const QString& caption, QWidget* parent, bool dropDown)
    : QToolButton(parent), m_picture(picture), m_hasIcon(true), m_caption(caption), m_dropDown(dropDown)
{
    setIcon(QIcon(picture));
    init(parent);
}

CToolButtonQuarne::CToolButtonQuarne(const QString& caption, QWidget* parent, bool dropDown)
    : QToolButton(parent), m_hasIcon(false), m_caption(caption), m_dropDown(dropDown)
{
    init(parent);
}

void CToolButtonQuarne::init(QWidget* parent)
{
    fxInitMainWindowResources();
    setText(m_caption);
    setAutoRaise(true);
    setAttribute(Qt::WA_MouseTracking);
    setFixedHeight(22);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // A tool bar parent takes the button at once, so the caller must not add it again; under
    // another parent, or none, the caller places it.
    if (auto* bar = qobject_cast<QToolBar*>(parent))
        bar->addWidget(this);
}

void CToolButtonQuarne::resizeToolButton(int width, int height)
{
    m_hintWidth = width;
    m_hintHeight = height;
}

QSize CToolButtonQuarne::sizeHint() const
{
    return QSize(m_hintWidth, m_hintHeight);
}

void CToolButtonQuarne::setTextButton(const QString& text)
{
    QAbstractButton::setText(text);
}

void CToolButtonQuarne::mousePressEvent(QMouseEvent* event)
{
    try {
        m_pressed = true;
        // A left press outside the drop-down zone ends here with pressed(0): the base class does
        // not see it, so no clicked() follows. Other presses go on to QToolButton.
        if (m_dropDown && event->button() == Qt::LeftButton && event->x() < width() - DropDownWidth) {
            m_pressed = false;
            emit pressed(0);
            return;
        }
        QToolButton::mousePressEvent(event);
    } catch (...) {
        // Exceptions, also from directly connected slots, must not run through Qt's event
        // dispatch; they stop here and are reported when a module exists.
        if (GetModule())
            GetModule()->ReportUnknownThrow("CToolButtonQuarne");
    }
}

void CToolButtonQuarne::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    QToolButton::mouseReleaseEvent(event);
}

void CToolButtonQuarne::enterEvent(QEvent* event)
{
    m_hovered = true;
    QToolButton::enterEvent(event);
}

void CToolButtonQuarne::leaveEvent(QEvent* event)
{
    m_hovered = false;
    m_pressed = false;
    QToolButton::leaveEvent(event);
}

void CToolButtonQuarne::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    updateToolButton(painter);
}

void CToolButtonQuarne::updateToolButton(QPainter& painter)
{
    const int W = contentsRect().width();
    const int H = contentsRect().height();
    if (!m_hovered) {
        painter.drawPixmap(QRect(0, 0, W, H), QPixmap(":/qgm_btn_back.png"));
        if (m_dropDown)
            painter.drawPixmap(QRect(W - 16, 23, 8, 5), QPixmap(":/qn_dropdown_arrow.png"));
    } else {
        const QString prefix = m_pressed ? ":/qn_btn_press_" : ":/qn_btn_";
        painter.drawPixmap(QRect(0, 0, 10, H), QPixmap(prefix + "left_part.png"));
        if (m_dropDown) {
            painter.drawPixmap(QRect(10, 0, W - 35, H), QPixmap(prefix + "central_part.png"));
            painter.drawPixmap(QRect(W - DropDownWidth, 0, DropDownWidth, H), QPixmap(prefix + "dropdown_button.png"));
        } else {
            // Runs to the right edge; the end piece drawn next covers its last 10 pixels, so the
            // order matters.
            painter.drawPixmap(QRect(10, 0, W - 10, H), QPixmap(prefix + "central_part.png"));
            painter.drawPixmap(QRect(W - 10, 0, 10, H), QPixmap(prefix + "right_part.png"));
        }
    }
    QFont captionFont = font();
    captionFont.setPointSize(captionFont.pointSize() - 1);
    painter.setFont(captionFont);
    const QFontMetrics metrics(captionFont);
    int x = 0;
    int iconWidth = 0;
    if (m_hasIcon) {
        iconWidth = m_picture.width();
        const int y = (H - m_picture.height()) / 2;
        // Centres icon and caption together, leaving out the 4-pixel gap: at W = 100, a 16-pixel
        // icon and a 40-pixel caption give x = 22 and text at 42. Without an icon x stays 0 and
        // the text starts at 4.
        x = m_caption.isEmpty() ? (W - iconWidth) / 2 : (W - metrics.horizontalAdvance(m_caption) - iconWidth) / 2;
        painter.drawPixmap(x, y, m_picture);
    }
    if (parentWidget())
        painter.setPen(parentWidget()->palette().color(QPalette::Current, QPalette::WindowText));
    if (!m_caption.isEmpty())
        painter.drawText(QPoint(x + iconWidth + 4, H / 2 + metrics.descent() + 3), m_caption);
}

} // namespace mw
