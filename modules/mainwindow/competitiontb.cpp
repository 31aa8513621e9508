/*
 * Scrolls one line of text across a strip by moving it a little further on each repaint, with a
 * timer asking for the repaints. Two copies may be drawn: the main one at m_textX and, once that
 * runs off the left edge, its lost head coming in on the right. Head widths are measured in
 * advance, so they must match the current text and font before any painting. An event filter on
 * the main window passes its width on to the strip.
 */
#include "modules/mainwindow/competitiontb.h"

#include "modkit/module/module.h"
#include "modkit/ui/desktophelpers.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

namespace {
// The strip's background: a soft vertical gradient, one tile made once.
QPixmap backgroundTile()
{
    // As tall as the strip, so the gradient runs once from top to bottom and only has to repeat
    // sideways.
    QPixmap tile(16, CompetitionTB::kHeight);
    QPainter painter(&tile);
    QLinearGradient gradient(0, 0, 0, CompetitionTB::kHeight);
    gradient.setColorAt(0, QColor(255, 248, 214));
    gradient.setColorAt(1, QColor(236, 214, 140));
    painter.fillRect(tile.rect(), gradient);
    return tile;
}
} // namespace

CompetitionTB::CompetitionTB(int, QWidget* mainWindow, const QString& text)
    : QWidget(mainWindow), m_window(mainWindow), m_text(text), m_tile(backgroundTile()), m_timer(new QTimer(this))
{
    setObjectName("CompetitionTB");
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    measure();
    // QWidget::update is overloaded, hence the explicit choice of the form without arguments. At 3
    // pixels every 60 ms the text moves about 50 pixels a second; a hidden strip gets no paint
    // events, so its text stands still.
    connect(m_timer, &QTimer::timeout, this, QOverload<>::of(&QWidget::update));
    m_timer->start(kPeriodMs);
    if (mainWindow)
        mainWindow->installEventFilter(this);
}

CompetitionTB::~CompetitionTB()
{
    // m_window is a plain pointer, so the main window must still exist when the strip is
    // destroyed.
    if (m_window)
        m_window->removeEventFilter(this);
}

void CompetitionTB::measure()
{
    // One entry more than there are characters: the last holds the full width that UpdateText
    // needs to see when the text has gone.
    const QFontMetrics metrics(font());
    m_headWidths.resize(m_text.size() + 1);
    m_headWidths[0] = 0;
    for (int n = 1; n <= m_text.size(); ++n)
        m_headWidths[n] = metrics.horizontalAdvance(m_text.left(n));
}

int CompetitionTB::headLength(int width) const
{
    // Widths 0, 7, 15, 22, 30 and a limit of 16 stop at n = 3 and give 2. The full width is not
    // compared.
    for (int n = 0; n < m_text.size(); ++n)
        if (m_headWidths[n] > width)
            return qMax(0, n - 1);
    return m_text.size();
}

QString CompetitionTB::GetRightStringByLen(const QString& text, int width) const
{
    if (text == m_text)
        return text.left(headLength(width));
    const QFontMetrics metrics(font());
    for (int n = 0; n < text.size(); ++n)
        if (metrics.horizontalAdvance(text.left(n)) > width)
            return text.left(qMax(0, n - 1));
    return text;
}

void CompetitionTB::UpdateText(QPainter& painter)
{
    // The start value -10000 counts as gone, so the first pass enters at the right edge. Later
    // passes take over where the returning head was last drawn: with a strip of 800 and a text of
    // 300, the head is at 502 when m_textX is -298; the next step, -301, sets m_textX to 502.
    m_textX -= kStep;
    TileBackData(painter, QRect(0, 0, width(), height()), m_tile);
    const int textWidth = m_headWidths.value(m_text.size());
    if (m_textX < -textWidth) {
        if (m_firstPass) {
            m_firstPass = false;
            m_textX = width();
        } else {
            m_textX = m_restartX;
        }
    } else if (m_textX < 0) {
        const int w = width();
        const QString head = m_text.left(headLength(-m_textX));
        if (!head.isEmpty()) {
            painter.drawText(QPoint(w + m_textX, kBaseline), head);
            m_restartX = w + m_textX;
        }
    }
    painter.drawText(QPoint(m_textX, kBaseline), m_text);
}

void CompetitionTB::paintEvent(QPaintEvent*)
{
    try {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        UpdateText(painter);
    } catch (...) {
        if (GetModule())
            GetModule()->ReportUnknownThrow("CompetitionTB");
    }
}

void CompetitionTB::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        measure();
    QWidget::changeEvent(event);
}

bool CompetitionTB::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: the base class answer lets the window handle its own resize.
    if (watched == m_window && event->type() == QEvent::Resize)
        setFixedWidth(static_cast<QResizeEvent*>(event)->size().width());
    return QWidget::eventFilter(watched, event);
}
