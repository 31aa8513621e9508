/*
 * Starts a real core with the fixture plug-ins and the chart plug-in, then drives chart windows
 * purely through core messages. The constructor loads and starts the modules and keeps the
 * interface handles that the other methods address. create() also stores the new window's module
 * in g_module, which GetModule() returns to the chart classes linked into the test, so a window
 * has to be created before those classes can reach the core. The destructor stops the modules and
 * then releases core, host and environment in that order.
 */
#include "modules/chart/tests/window/windowfixture.h"

#include "core/app/core.h"
#include "core/testing/fixturehost.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/testenvironment.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/window/graphwidget.h"

#include <cstring>

namespace {
// The plug-in's module object: the chart classes the tests run on its windows reach it through this.
CVGraphModule* g_module = nullptr;
} // namespace

CModule* GetModule()
{
    return g_module;
}

namespace chartwindowtest {

// An early return leaves m_valid false and the later handles null, so valid() has to be checked
// before a window is requested.
ChartRig::ChartRig(bool withTools, std::initializer_list<const char*> extra)
{
    m_env = std::make_unique<fxtest::TestEnvironment>();
    if (!m_env->IsValid())
        return;
    m_host = std::make_unique<QWidget>();
    m_host->resize(600, 300);
    m_core = std::make_unique<CCore>();
    // Loaded first; the start below hands them the callbacks with the others.
    // A name with a slash is the path of a plug-in of the installation.
    for (const char* name : extra)
        if (m_core->LoadModule(std::strchr(name, '/') ? QString::fromUtf8(name) : fixturePath(name), nullptr) != 0)
            return;
    const bool started =
        withTools ? startFixtures(*m_core, {"fxfix_chartmain", "fxfix_chartcandle", "fxfix_indicators", "fxfix_chartls"})
                  : startFixtures(*m_core, {"fxfix_chartmain", "fxfix_chartcandle", "fxfix_indicators"});
    if (!started)
        return;
    if (m_core->LoadModule(QString::fromUtf8(FX_CHART_MODULE), nullptr) != 0)
        return;
    // The callbacks go in first, since modules need them to answer the three broadcasts; the
    // interface handles are looked up after these.
    m_core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
    m_core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
    m_core->BroadcastMessage(CORE_START_MODULE, 0, 0);
    m_core->BroadcastMessage(CORE_MAINWINDOW_ISLOADING, 0, 0);
    m_chart = m_core->FirstInterface(iface::WindowComponent, iface::OwnerTolmar, iface::ChartComponent);
    m_candle = m_core->FirstInterface(iface::Candle, iface::OwnerTolmar, iface::CandleObject);
    m_indicators = m_core->FirstInterface(iface::Indicators, iface::OwnerTolmar, iface::Indicators);
    m_tools = m_core->FirstInterface(iface::LineStudies, iface::OwnerTolmar, iface::LineStudiesObject);
    // Missing tools count as a failure just when they were asked for; otherwise m_tools may stay
    // null.
    m_valid = m_chart && m_candle && m_indicators && (m_tools || !withTools);
}

// The stop message goes out while the modules are still loaded. g_module points at an object of
// the plug-in, so it is cleared before the core goes. m_core is null here if the environment was
// not valid.
ChartRig::~ChartRig()
{
    if (m_core)
        m_core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
    g_module = nullptr;
    m_core.reset();
    m_host.reset();
    m_env.reset();
}

CVGraphModule* ChartRig::module() const
{
    return g_module;
}

// A nonzero answer is a refusal and leaves g_module as it was.
CVGraphWidget* ChartRig::create(int flag)
{
    CREATEWINDOWCOMPONENT record;
    std::memset(&record, 0, sizeof(record));
    record.parentWindow = reinterpret_cast<intptr_t>(m_host.get());
    record.flag = flag;
    if (m_core->SendMessage(m_chart, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0) != 0)
        return nullptr;
    // The record carries a QWidget pointer as void*, so the cast goes back through QWidget first;
    // a direct cast could give a wrong address if the base is not at the start.
    auto* window = static_cast<CVGraphWidget*>(static_cast<QWidget*>(record.component));
    g_module = window->module();
    return window;
}

void ChartRig::destroy(CVGraphWidget* window)
{
    m_core->SendMessage(m_chart, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(window), 0);
}

int ChartRig::addInstrument(CVGraphWidget* window, const QString& name, char letter, int count)
{
    INDICATOR_DESCRIPTION entry;
    std::memset(&entry, 0, sizeof(entry));
    entry.provider = m_candle;
    // Two bytes are copied for each UTF-16 unit: "EUR/USD" gives 14. The terminator comes from the
    // memset above.
    std::memcpy(entry.name, name.utf16(), size_t(name.size()) * 2);
    std::strcpy(entry.quoteType, "Middle");
    entry.period.letter = letter;
    entry.period.count = count;
    INDICATOR_DESCRIPTION_LIST list{1, &entry};
    return m_core->SendMessage(m_chart, FX_WINDOWCOMPONENT_ADD_QNPA, FX_WPARAM(window), FX_LPARAM(&list));
}

int ChartRig::candleCommand(int kind, int number, float value, void* dpa)
{
    ChartSeriesCommand record{kind, number, value, dpa};
    return m_core->SendMessage(m_candle, CHARTFIX_CANDLE_COMMAND, FX_WPARAM(&record), 0);
}

// The message number to be counted travels in the record's number field, and the answer is the
// count.
int ChartRig::candleCount(int message)
{
    return candleCommand(CSC_COUNT, message);
}

void ChartRig::reset()
{
    m_core->BroadcastMessage(FIXTURE_RESET, 0, 0);
}

void ChartRig::gameMode(bool on)
{
    FXEvent event;
    std::memset(&event, 0, sizeof(event));
    // Before the first create() there is no module, and both receiver fields go out null.
    event.receiver = g_module ? g_module->OwnInterface() : nullptr;
    event.receiverObject = static_cast<CModule*>(g_module);
    event.code = on ? 1001 : 1002;
    m_core->SendMessage(m_chart, CORE_RECIVE_EVENT, FX_WPARAM(&event), 0);
}

void* ChartRig::firstSource(const CVGraphWidget* window)
{
    return window && !window->m_indicators.empty() ? window->m_indicators.front()->GetHandle() : nullptr;
}

QString ChartRig::sharedSettings() const
{
    return GetPathByFolderType(&SendMessageCallback, m_core.get(), FX_FOLDER_SHARED_SETTINGS);
}

} // namespace chartwindowtest
