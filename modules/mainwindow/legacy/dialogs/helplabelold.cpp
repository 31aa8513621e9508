/*
 * Lays out a title, an icon and a hidden body, and measures the box against its parent's width. A
 * left click goes to Extend, which swaps the icon and the body at once but leaves the measuring to
 * a one-millisecond timer. When that fires, the box is fitted again and changeGeometry is emitted,
 * so the owner hears of the new size only after the event loop has run. setHelpText measures
 * straight away and emits nothing.
 */
#include "modules/mainwindow/legacy/dialogs/helplabelold.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {
const QColor kBackground(0xFF, 0xFF, 0x99);

void paintBackground(QWidget* widget)
{
    QPalette colours = widget->palette();
    colours.setColor(QPalette::All, widget->backgroundRole(), kBackground);
    widget->setPalette(colours);
    widget->setAutoFillBackground(true);
}
} // namespace

CHelpLabel_old::CHelpLabel_old(QWidget* parent) : QWidget(parent)
{
    paintBackground(this);
    m_layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(5, 5, 5, 5);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::RichText);
    m_title->setIndent(0);
    m_title->setMargin(0);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    paintBackground(m_title);
    m_icon = new QLabel(this);
    m_iconName = QStringLiteral(":/helpplus.png");
    const QPixmap plus(m_iconName);
    m_icon->setPixmap(plus);
    // A picture that fails to load still leaves an 11 by 11 place for the icon.
    m_icon->setFixedSize(plus.isNull() ? QSize(11, 11) : plus.size());
    row->addWidget(m_title);
    row->addWidget(m_icon);
    m_layout->addLayout(row);
    m_body = new QLabel(this);
    m_body->setTextFormat(Qt::RichText);
    m_body->setAlignment(Qt::AlignJustify | Qt::AlignTop);
    m_body->setWordWrap(true);
    paintBackground(m_body);
    // The body sits under the title row at the box's width, and counts in the
    // box's height while it is shown.
    m_layout->addWidget(m_body);
    // Hidden to agree with the plus icon and with m_extended, which starts false.
    m_body->hide();
}

void CHelpLabel_old::setHelpText(const QString& title, const QString& text)
{
    m_title->setText(title);
    m_body->setText(text);
    update();
}

void CHelpLabel_old::Extend(bool extend)
{
    m_iconName = extend ? QStringLiteral(":/helpminus.png") : QStringLiteral(":/helpplus.png");
    m_icon->setPixmap(QPixmap(m_iconName));
    m_body->setVisible(extend);
    m_extended = extend;
    m_timer = startTimer(1);
}

void CHelpLabel_old::update()
{
    m_layout->update();
    QWidget::update();
    QWidget* parent = parentWidget();
    const int parentWidth = parent ? parent->width() : width();
    // In a parent 300 wide the title gets 260 and the box 290.
    m_title->setFixedWidth(parentWidth - 40);
    m_title->setMinimumHeight(QFontMetrics(m_title->font()).boundingRect(m_title->text()).height() + 3);
    setFixedWidth(parentWidth - 10);
    // The layout must take in the new widths before it is asked for a height.
    m_layout->activate();
    // A wrapped body needs the height of its lines at the box's width.
    const int height = m_layout->hasHeightForWidth() ? m_layout->totalHeightForWidth(parentWidth - 10)
                                                     : sizeHint().height();
    setFixedHeight(height);
}

void CHelpLabel_old::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(0xDF, 0xDF, 0x79));
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void CHelpLabel_old::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer) {
        QWidget::timerEvent(event);
        return;
    }
    // Qt timers repeat, so this one is stopped at its first tick.
    killTimer(m_timer);
    m_timer = 0;
    update();
    emit changeGeometry();
}

void CHelpLabel_old::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Extend(!m_extended);
}
