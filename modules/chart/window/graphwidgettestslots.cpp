// Slots kept for trying the window by hand: game mode switched on a timer,
// a line at each log level, the dealing-history indicators built without
// asking for a period, the window's page shown. Nothing in the terminal connects them.
#include "modkit/module/log.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/trade/trademodule.h"
#include "modules/chart/window/graphwidget.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
// One switch timer and one game-mode flag for the whole module, whichever window started them.
QPointer<QTimer> g_gameModeTimer;
// State shared by all windows: each run of OnSwitchGameMode flips it and acts on the value it had
// before.
bool g_gameModeOn = false;

// Milliseconds, as QTimer::start takes them: one switch every 20 seconds.
constexpr int kGameModeSwitchMs = 20000;
// The provider's own counts are bounded before anything is allocated for them.
constexpr int kMostSources = 256;
// Bounds the output lines of one source: 256 are accepted, 257 make OnTestDealingHist give the
// source up.
constexpr int kMostLines = 256;

// Pairs a log level with the word OnTestLog prints for it, so that each line in the log shows
// which level it was sent with.
struct LevelName
{
    coreLogMsgLevel level;
    const char* name;
};
const LevelName kLevels[] = {{LOG_TRACE, "TRACE"}, {LOG_DEBUG, "DEBUG"},   {LOG_INFO, "INFO"},
                             {LOG_WARNING, "WARN"}, {LOG_ERROR, "ERROR"}, {LOG_FATAL, "FATAL"}};
} // namespace

// Works as a toggle: one call starts the timer, the next stops it, even when it comes from another
// window. The timer is a child of the window that started it, so it ends with that window and the
// QPointer then reads null.
void CVGraphWidget::OnTestGameMode()
{
    try {
        note("OnTestGameMode");
        if (g_gameModeTimer) {
            g_gameModeTimer->stop();
            // Deleting the timer also clears the QPointer, which is how the next call knows to
            // start a new one. g_gameModeOn keeps its value, so a later timer carries on from the
            // last state.
            delete g_gameModeTimer.data();
            return;
        }
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &CVGraphWidget::OnSwitchGameMode);
        g_gameModeTimer = timer;
        timer->start(kGameModeSwitchMs);
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::OnTestGameMode");
    }
}

// Runs on each timeout and alternates. Starting from false, the first run sends the start message;
// the second, 20 seconds later, logs the accounts out and switches game mode off.
void CVGraphWidget::OnSwitchGameMode()
{
    try {
        note("OnSwitchGameMode");
        const bool wasOn = g_gameModeOn;
        g_gameModeOn = !g_gameModeOn;
        if (!m_module || !m_module->SendCallback())
            return;
        if (!wasOn) {
            // The core starts game mode only with a word to write its status into.
            int32_t status = 1;
            SendMessageCore(CORE_INIT_GAME_MODE, &status, nullptr);
            return;
        }
        // A log-out may make the overlay reload its accounts: walk a copy.
        const std::vector<CTradeAccountEntry> accounts = m_module->trade().accounts();
        // Entries without a dealing handle have nobody to receive the log-out and are passed over.
        // The log-outs are sent before the core is told to leave game mode.
        for (const CTradeAccountEntry& entry : accounts)
            if (entry.dealing)
                m_module->SendCallback()(entry.dealing, FXD_LOG_OUT, reinterpret_cast<FX_WPARAM>(entry.account.session),
                                         0);
        SendMessageCore(CORE_SWITCH_GAME_OFF, nullptr, nullptr);
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::OnSwitchGameMode");
    }
}

// Writes each of the six levels to the user log and the system log, then one long user line: 13
// lines in all. The last has 20 characters of prefix and 4096 of filling, 4116 together.
void CVGraphWidget::OnTestLog()
{
    try {
        note("OnTestLog");
        Log* log = m_module ? m_module->GetLog() : nullptr;
        if (!log)
            return;
        for (const LevelName& level : kLevels) {
            log->ShowLogInfo(LOG_USER, level.level, QStringLiteral("Test log user: ") + QLatin1String(level.name));
            log->ShowLogInfo(LOG_SYSTEM, level.level, QStringLiteral("Test log system: ") + QLatin1String(level.name));
        }
        // Longer than any record buffer the log starts with.
        log->ShowLogInfo(LOG_USER, LOG_INFO,
                         QStringLiteral("Test log user: INFO ") + QString(4096, QLatin1Char('x')));
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::OnTestLog");
    }
}

// Builds every indicator the dealing-history provider lists. The provider is asked twice, first
// for the count and then for the entries. Each entry becomes a core source, gets its input, passes
// its user dialog and is drawn with one new area per output line.
void CVGraphWidget::OnTestDealingHist()
{
    try {
        note("OnTestDealingHist");
        if (!m_module || !m_module->SendCallback())
            return;
        void* provider = m_module->GetInterfaceByName(iface::DealingHistory, iface::OwnerTolmar, "");
        if (!provider)
            return;
        // The count starts at 0, so a provider that does not answer ends the method at the range
        // check below.
        indListRequest request{0, nullptr};
        m_module->SendCallback()(provider, IND_GET_COUNT_INDICATOR, reinterpret_cast<FX_WPARAM>(&request), 0);
        const int offered = request.count;
        if (offered <= 0 || offered > kMaxProviderIndicators)
            return;
        std::vector<indProviderEntry> entries(size_t(offered), indProviderEntry{});
        request.count = offered;
        request.entries = entries.data();
        m_module->SendCallback()(provider, IND_GET_LIST_INDICATOR, reinterpret_cast<FX_WPARAM>(&request), 0);
        // The provider may write back another count than the room it was given. With 5 offered, an
        // answer of 9 is read as 5 and an answer of -1 as 0, which keeps the loop inside the
        // vector.
        const int listed = std::clamp(int(request.count), 0, offered);

        CVPrimitive* base = GetAnyPrimitive();
        for (int i = 0; i < listed; ++i) {
            indProviderEntry& entry = entries[size_t(i)];
            // Ends the name before the whole field is copied into the request, whatever the
            // provider wrote there.
            entry.name[254] = 0;
            coreDemandsIndicator demand;
            std::memset(&demand, 0, sizeof(demand));
            demand.provider = provider;
            std::memcpy(demand.instrument.name, entry.name, sizeof(entry.name));
            SendMessageCore(CORE_CREATE_DPA, &demand, nullptr);
            void* handle = demand.dpa; // the record is packed
            // An entry the core makes no source for is skipped and the next one tried. The
            // failures further down end the whole loop instead.
            if (!handle)
                continue;
            // Subscribed before the indicator exists, so each early way out below has to go
            // through release.
            SubscribeIndicator(handle);
            CVIndicator* indicator = nullptr;
            // Once the source exists, a way out leaves nothing of it behind in the core.
            auto release = [&]() {
                if (indicator)
                    RemoveIndicator(indicator);
                else
                    UnsubscribeIndicator(handle);
                SendMessageCore(CORE_RELEASE_DPA, nullptr, nullptr);
            };

            int32_t sources = 0;
            SendMessageCore(CORE_GET_COUNT_SOURCE_DPA, handle, &sources);
            // Besides a count out of range, this stops when a source wants input and the window
            // has no series to give.
            if (sources < 0 || sources > kMostSources || (sources > 0 && !base)) {
                release();
                break;
            }
            if (sources > 0) {
                std::vector<fxDataPointArray*> list(size_t(sources), nullptr);
                // Only the first input is filled. With 3 sources wanted, the list is the base's
                // data followed by two nulls.
                list[0] = base->array();
                coreListCreateData given{sources, list.data()};
                SendMessageCore(CORE_ADD_SOURCE_DPA, handle, &given);
            }
            // Starts at 1, so only an explicit 0 written by the receiver counts as a refusal.
            int32_t accepted = 1;
            SendMessageCore(CORE_SHOW_USER_DLG, handle, &accepted);
            // A refusal ends the loop, but indicators added in earlier rounds stay, and the
            // refresh after the loop still runs for them.
            if (accepted == 0) {
                release();
                break;
            }
            int32_t count = 0;
            SendMessageCore(CORE_GET_COUNT_OUT_DPA, handle, &count);
            if (count <= 0 || count > kMostLines) {
                release();
                break;
            }
            std::vector<fxDataPointArray*> lines(size_t(count), nullptr);
            coreListCreateData out{count, lines.data()};
            SendMessageCore(CORE_GET_OUT_DPA_DATA, handle, &out);
            indicator = AddIndicator(handle);
            if (!indicator) {
                release();
                break;
            }
            indicator->SetPrimary(false);
            for (int k = 0; k < count; ++k) {
                CVGraphArea* area = GetArea(CreateArea(-1));
                if (!area)
                    break;
                // A new area may come without a layer; the series needs one to be added to.
                CVGraphLayer* layer = area->LayerAt(0);
                if (!layer) {
                    layer = new CVGraphLayer(area, QString());
                    area->AddGraphLayer(layer);
                }
                if (CVPrimitive* primitive =
                        indicator->AddPrimitive(layer, 0, k, PrimitiveViewOfLine(lines[size_t(k)]))) {
                    primitive->sourceHandle = handle;
                    primitive->CreatePrimitive(lines[size_t(k)]);
                }
            }
            // Done in a pass of its own once all lines of the indicator have been created.
            for (CVPrimitive* primitive : indicator->primitives())
                primitive->SyncInternalData();
            indicator->RequestLinks();
        }
        // Counts, scale width and positions are brought up to date once for the whole list, and a
        // single undo milestone covers all indicators added.
        UpdatePrimitiveCountState();
        UpdateScaleWidth();
        UpdatePrimitivePositions(ScreenDataPointsUpdate());
        m_module->logText(QStringLiteral("update"));
        update();
        UndoMilestone(m_module->tr("Added dealing indicator"));
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::OnTestDealingHist");
    }
}

void CVGraphWidget::OnTestToString()
{
}

void CVGraphWidget::OnTestCopyDesktop()
{
}

// Asks the main window to show this window's property page, but only if it is not shown already.
void CVGraphWidget::OnTextTabProperty()
{
    try {
        if (!m_module || !m_module->SendCallback() || !mainWindow())
            return;
        // Starts at 0, so a main window that leaves the value alone is still asked to show the
        // page.
        int32_t shown = 0;
        m_module->SendCallback()(mainWindow(), PROPERTY_IS_SHOW, reinterpret_cast<FX_WPARAM>(&page()),
                                 reinterpret_cast<FX_LPARAM>(&shown));
        if (!shown)
            m_module->SendCallback()(mainWindow(), PROPERTY_SHOW_PAGE, reinterpret_cast<FX_WPARAM>(&page()), 0);
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::OnTextTabProperty");
    }
}

void CVGraphWidget::OnDateTimeFormat()
{
}
