/*
 * Two tool buttons that draw their label by hand instead of leaving it to Qt. CToolButton lets the
 * base class paint the panel and then draws picture, text and arrow over it; its width is computed
 * from that content and fixed again when the text changes. CToolButtonQuarne paints its whole
 * surface itself: the mouse handlers keep a hovered and a pressed flag and queue a repaint, and
 * the paint handler picks its part pictures from those flags.
 */
#include "modkit/gui/toolbutton.h"

#include "modkit/gui/kitresources.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace {
// Already contained in the 22 pixels of margin in GetWidthByContent, so it is taken off when there
// is no arrow, which leaves 8.
const int kArrowRoom = 14;
const int kDropDownWidth = 25;
} // namespace

CToolButton::CToolButton(const QString& text, QWidget* parent, bool arrow)
    : QToolButton(parent), m_text(text), m_arrow(arrow)
{
    init();
}

CToolButton::CToolButton(const QPixmap& picture, const QString& text, QWidget* parent, bool arrow)
    : QToolButton(parent), m_picture(picture), m_hasPicture(true), m_text(text), m_arrow(arrow)
{
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    init();
}

void CToolButton::init()
{
    m_colour = QColor();
    setAutoRaise(true);
    setAttribute(Qt::WA_MouseTracking);
    setFixedWidth(GetWidthByContent());
}

int CToolButton::GetWidthByContent() const
{
    const QRect bounds = fontMetrics().boundingRect(m_text);
    // QRect::right() is left + width - 1, so this is one less than the text's width; the -1 for an
    // empty text follows the same count. A 16 pixel picture without text or arrow gives -1 + 18 +
    // 22 - 14 = 25.
    int width = bounds.right() - bounds.left();
    if (m_text.isEmpty())
        width = -1;
    if (m_hasPicture)
        width += m_picture.width() + 2;
    width += 22;
    if (!m_arrow)
        width -= kArrowRoom;
    return width;
}

void CToolButton::resizeWidthButton(int minimumWidth, int height)
{
    const int width = qMax(GetWidthByContent(), minimumWidth);
    resize(width, height);
    // The width was fixed before, so resize() alone would be held to the old value; fixing it
    // again applies the new one. The height is only set, not fixed.
    setFixedWidth(width);
}

void CToolButton::setTextButton(const QString& text)
{
    m_text = text;
    setFixedWidth(GetWidthByContent());
    repaint();
}

void CToolButton::drawButtonLabel(QPainter* painter)
{
    const int w = width();
    const int h = height();
    if (m_hasPicture) {
        // A picture without text is centred and then moved two pixels left: width 25 and picture
        // 16 give 4 - 2 = 2. With text it starts at the left edge.
        const int x = m_text.isEmpty() ? (w - m_picture.width()) / 2 - 2 : 0;
        painter->drawPixmap(x, (h - m_picture.height()) / 2, m_picture);
    }
    if (!m_text.isEmpty()) {
        if (parentWidget())
            painter->setPen(palette().color(foregroundRole()));
        const int x = m_hasPicture ? m_picture.width() + 6 : 4;
        // The y value is the text's baseline, so the descent is added to the middle: height 22 and
        // descent 3 give 11 + 3 + 2 = 16.
        painter->drawText(x, h / 2 + fontMetrics().descent() + 2, m_text);
    }
    if (m_arrow) {
        painter->setPen(Qt::black);
        // Four rows of 7, 5, 3 and 1 pixels make a triangle pointing down. It hangs from the right
        // edge at a fixed distance from the top, so it does not follow the button's height.
        painter->drawLine(w - 13, 10, w - 7, 10);
        painter->drawLine(w - 12, 11, w - 8, 11);
        painter->drawLine(w - 11, 12, w - 9, 12);
        painter->drawPoint(w - 10, 13);
    }
}

void CToolButton::paintEvent(QPaintEvent* event)
{
    // The base button carries neither text nor icon, so it paints the panel only.
    QToolButton::paintEvent(event);
    // Opened only after the base handler has returned, because a widget takes one active painter
    // at a time.
    QPainter painter(this);
    drawButtonLabel(&painter);
}

CToolButtonQuarne::CToolButtonQuarne(const QPixmap& picture, const QString& text, QWidget* parent, bool dropDown)
    : QToolButton(parent), m_picture(picture), m_hasPicture(true), m_text(text), m_dropDown(dropDown)
{
    setIcon(QIcon(picture));
    init();
}

CToolButtonQuarne::CToolButtonQuarne(const QString& text, QWidget* parent, bool dropDown)
    : QToolButton(parent), m_text(text), m_dropDown(dropDown)
{
    init();
}

void CToolButtonQuarne::init()
{
    fxkit::ensureResources();
    m_colour = QColor();
    // The base class gets the text too, but painting uses m_text, so both must change together, as
    // in setTextButton.
    setText(m_text);
    setAttribute(Qt::WA_MouseTracking);
    setFixedHeight(22);
    update();
}

void CToolButtonQuarne::resizeToolButton(int width, int height)
{
    setFixedSize(width, height);
    update();
}

void CToolButtonQuarne::setTextButton(const QString& text)
{
    m_text = text;
    setText(text);
}

void CToolButtonQuarne::enterEvent(QEvent* event)
{
    m_hovered = true;
    QToolButton::enterEvent(event);
    update();
}

void CToolButtonQuarne::leaveEvent(QEvent*)
{
    m_hovered = false;
    m_pressed = false;
    update();
}

void CToolButtonQuarne::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    update();
    // At width 100 a press at x below 75 belongs to the main part: it is reported by pressed(0)
    // alone and never reaches the base class. The last 25 pixels go on to the base handler.
    if (m_dropDown && event->pos().x() < width() - kDropDownWidth) {
        m_pressed = false;
        emit pressed(0);
        return;
    }
    QToolButton::mousePressEvent(event);
}

void CToolButtonQuarne::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    update();
    QToolButton::mouseReleaseEvent(event);
}

void CToolButtonQuarne::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // The pressed look exists only within the hovered one; without hover the flat background is
    // drawn whatever m_pressed says.
    if (m_hovered) {
        const QString prefix = m_pressed ? QStringLiteral(":/qn_btn_press_") : QStringLiteral(":/qn_btn_");
        auto part = [&](const char* name, const QRect& target) {
            const QPixmap picture(prefix + QLatin1String(name));
            painter.drawPixmap(target, picture, picture.rect());
        };
        part("left_part.png", QRect(0, 0, 10, h));
        if (m_dropDown) {
            // The middle fills what the left part (10) and the drop-down part (25) leave: at width
            // 100 it covers 10 to 74.
            part("central_part.png", QRect(10, 0, w - 35, h));
            part("dropdown_button.png", QRect(w - kDropDownWidth, 0, kDropDownWidth, h));
        } else {
            // This reaches the right edge, and the right part is then drawn over its last ten
            // pixels, so the order of the two calls matters.
            part("central_part.png", QRect(10, 0, w - 10, h));
            part("right_part.png", QRect(w - 10, 0, 10, h));
        }
    } else {
        painter.fillRect(rect(), QColor(243, 243, 247));
        if (m_dropDown) {
            const QPixmap arrow(QStringLiteral(":/qn_dropdown_arrow.png"));
            painter.drawPixmap(QRect(w - 16, 18, 8, 4), arrow, arrow.rect());
        }
    }
    int x = 0;
    int pw = 0;
    if (m_hasPicture) {
        const int tw = fontMetrics().horizontalAdvance(m_text);
        pw = m_picture.width();
        // Centres picture and text as one block, without counting the gap of 4: width 100, text 40
        // and picture 16 give x = 22 and text from 42. Without a picture the text simply starts at
        // 4.
        x = m_text.isEmpty() ? (w - pw) / 2 : (w - tw - pw) / 2;
        painter.drawPixmap(x, (h - m_picture.height()) / 2, m_picture);
    }
    if (parentWidget())
        painter.setPen(parentWidget()->palette().color(QPalette::WindowText));
    painter.drawText(x + pw + 4, h / 2 + fontMetrics().descent() + 2, m_text);
}
