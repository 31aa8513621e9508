// A tool strip whose eight buttons switch the focused frame's chart to a
// period from one minute to one year.
#pragma once

#include <QToolBar>

class QMainWindow;

enum TIME_FRAME_TYPES
{
    TF_M1 = 0,
    TF_M5 = 1,
    TF_M10 = 2,
    TF_H1 = 3,
    TF_H3 = 4,
    TF_D = 5,
    TF_MN = 6,
    TF_Y = 7
};

namespace legacy {
// The panel command of MWI_SET_PANEL_STATE to the focused frame's
// component; nothing without a focused frame.
void sendPanelCommand(int kind, int value);
} // namespace legacy

class CTimeFramePanel : public QToolBar
{
    Q_OBJECT

public:
    explicit CTimeFramePanel(QMainWindow* parent = nullptr, const char* name = nullptr);

    void createTimeFrameButton();
    void SendCommand(TIME_FRAME_TYPES value);

protected slots:
    void SwitchToM1() { SendCommand(TF_M1); }
    void SwitchToM5() { SendCommand(TF_M5); }
    void SwitchToM10() { SendCommand(TF_M10); }
    void SwitchToH() { SendCommand(TF_H1); }
    void SwitchToH3() { SendCommand(TF_H3); }
    void SwitchToD() { SendCommand(TF_D); }
    void SwitchToM() { SendCommand(TF_MN); }
    void SwitchToY() { SendCommand(TF_Y); }
};
