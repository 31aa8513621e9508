/*
 * Sets up the bar's labels and background: the constructor installs the bar in the main window,
 * AddLabel collects labels, Create places them, and SetStatusText then changes the left text.
 */
#include "modules/mainwindow/newstatusbar.h"

#include "modkit/module/module.h"

#include <QMainWindow>
#include <QPainter>

CNewStatusBar::CNewStatusBar(QMainWindow* mainWindow) : CFxStatusBar(mainWindow), m_mainWindow(mainWindow)
{
    setSizeGripEnabled(true);
    m_textLabel = new CFxLabel(QString(), this);
    if (m_mainWindow)
        m_mainWindow->setStatusBar(this);
    QFont barFont = font();
    const int size = GetModule() ? GetModule()->getFontSize(8) : 8;
    if (size > 0)
        barFont.setPointSize(size);
    setFont(barFont);
}

const QColor& CNewStatusBar::topLineColour()
{
    static const QColor colour(149, 147, 133);
    return colour;
}

CFxLabel* CNewStatusBar::AddLabel(const QString& text)
{
    auto* label = new CFxLabel(text, this);
    m_labels.append(label);
    return label;
}

// Labels are placed in the order they were added, after the text label at index 0, so AddLabel
// calls must come before this one.
void CNewStatusBar::Create()
{
    insertWidget(0, m_textLabel, 0);
    for (int i = 0; i < m_labels.size(); ++i) {
        insertPermanentWidget(i + 1, m_labels.at(i), 0);
        m_labels.at(i)->show();
    }
}

void CNewStatusBar::SetStatusText(const QString& text)
{
    const QRect bounds = m_textLabel->fontMetrics().boundingRect(text);
    m_textLabel->resize(text.isEmpty() ? 0 : bounds.width(), m_textLabel->height());
    m_textLabel->setText(text);
    m_textLabel->repaint();
    m_textLabel->update();
}

void CNewStatusBar::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        const QPalette& source = m_mainWindow ? m_mainWindow->palette() : palette();
        painter.fillRect(0, 0, width(), height(), source.color(QPalette::Current, QPalette::Window));
        painter.setPen(topLineColour());
        painter.drawLine(0, 0, width(), 0);
    }
    QStatusBar::paintEvent(event);
}
