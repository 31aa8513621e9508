/*
 * Shows the game-mode switch and the log. A click only passes the opposite of the current mode to
 * the switcher; the flag and label change when setGameMode() is called, so a refused request
 * leaves them as they are.
 */
#include "modules/replayserver/mainwidget.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QTextEdit>

namespace gms {

const char* const sGameModeOn = "Game Mode On";
const char* const sGameModeOff = "Game Mode Off";

CMainWidget::CMainWidget(QWidget* parent, std::function<void(bool)> switcher)
    : QWidget(parent), m_button(new QPushButton(QString::fromLatin1(sGameModeOn), this)), m_log(new QTextEdit(this)),
      m_switcher(std::move(switcher))
{
    if (parent)
        resize(parent->size());
    m_button->move(10, 10);
    m_button->adjustSize();
    connect(m_button, &QPushButton::clicked, this, &CMainWidget::OnSwitchGM);
    m_log->move(10, 50);
    m_log->setReadOnly(true);
    // Leaves 10 pixels free at the right and bottom: an 800 by 600 widget gets a 780 by 540 log. A
    // very small widget gives 0 rather than a negative size.
    m_log->resize(std::max(0, width() - 20), std::max(0, height() - 60));
    setFocus();
}

void CMainWidget::setGameMode(bool on)
{
    m_gameMode = on;
    m_button->setText(QString::fromLatin1(on ? sGameModeOff : sGameModeOn));
    m_button->adjustSize();
}

void CMainWidget::OnSwitchGM()
{
    if (m_switcher)
        m_switcher(!m_gameMode);
}

void CMainWidget::AddLogMsg(const QString& text)
{
    m_log->append(text);
}

void CMainWidget::resizeEvent(QResizeEvent* event)
{
    m_log->resize(std::max(0, event->size().width() - 20), std::max(0, event->size().height() - 60));
    QWidget::resizeEvent(event);
}

} // namespace gms
