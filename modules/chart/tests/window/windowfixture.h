// The chart plug-in started through the real core beside the fixture main
// window and quote transport; windows are made through the window-component
// request and given instruments as a host gives them.
#pragma once

#include "modkit/records/dparecords.h"

#include <QString>
#include <QWidget>

#include <initializer_list>
#include <memory>

class CCore;
class CVGraphModule;
class CVGraphWidget;
namespace fxtest {
class TestEnvironment;
}

namespace chartwindowtest {

class ChartRig
{
public:
    // withTools: the fixture drawing tools join the peers; extra fixtures
    // (or plug-ins by path) load before them.
    explicit ChartRig(bool withTools = false, std::initializer_list<const char*> extra = {});
    ~ChartRig();
    bool valid() const { return m_valid; }

    CCore& core() { return *m_core; }
    CVGraphModule* module() const;
    void* chart() const { return m_chart; }
    void* candle() const { return m_candle; }
    void* indicators() const { return m_indicators; }
    void* tools() const { return m_tools; }
    QWidget* host() const { return m_host.get(); }

    // A window in the host (flag 1: a static chart); null when refused.
    CVGraphWidget* create(int flag = 0);
    void destroy(CVGraphWidget* window);
    // The host's request for an instrument (5007); the window's answer.
    int addInstrument(CVGraphWidget* window, const QString& name, char letter = 'D', int count = 1);
    // Commands of the fixture quote transport.
    int candleCommand(int kind, int number, float value = 0, void* dpa = nullptr);
    int candleCount(int message);
    void reset();
    // The core's game-mode event to the chart module (1001 on, 1002 off).
    void gameMode(bool on);
    // The handle of the window's first data source.
    static void* firstSource(const CVGraphWidget* window);
    // The fixture's folder of shared settings, where "transport.cfg" lives.
    QString sharedSettings() const;

private:
    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<CCore> m_core;
    void* m_chart = nullptr;
    void* m_candle = nullptr;
    void* m_indicators = nullptr;
    void* m_tools = nullptr;
    bool m_valid = false;
};

} // namespace chartwindowtest
