// The chart module's refresh tick: repositions and repaints the windows
// that other paths only marked.
#pragma once

#include <QObject>

class CVGraphModule;

class CGraphTimer : public QObject
{
public:
    explicit CGraphTimer(CVGraphModule* module);
    ~CGraphTimer() override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    CVGraphModule* m_module;
    int m_timer = 0;
};
