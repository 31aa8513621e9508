// The replay server's window component: a game-mode switch and a log area.
#pragma once

#include <QWidget>

#include <functional>

class QPushButton;
class QTextEdit;

namespace gms {

class CMainWidget : public QWidget
{
    Q_OBJECT

public:
    // switcher asks the core to enter (true) or leave game mode.
    CMainWidget(QWidget* parent, std::function<void(bool)> switcher);

    // The label follows game mode wherever it was switched.
    void setGameMode(bool on);
    bool gameMode() const { return m_gameMode; }
    void AddLogMsg(const QString& text);
    QPushButton* button() const { return m_button; }

public slots:
    void OnSwitchGM();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* m_button;
    QTextEdit* m_log;
    std::function<void(bool)> m_switcher;
    bool m_gameMode = false;
};

extern const char* const sGameModeOn;
extern const char* const sGameModeOff;

} // namespace gms
