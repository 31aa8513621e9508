/*
 * Serves as the message hub between the host core, the main window and the chart windows. The core
 * enters through the life cycle calls and OnMessage; dispatch turns the two message words into
 * pointers, looks up the window in m_widgets and forwards the work to it, with 0 as the usual
 * answer for done or ignored and 1 for refused. Shared state is the window list, the trade data,
 * the skin and the cached handles of other components. Requests in the other direction go through
 * SendCallback, either to the core or, once OnMainWindowLoaded has stored its handle, to the main
 * window. OnCreateInterfaces must come first, because event filtering and new windows use the
 * interface registered there.
 */
#include "modules/chart/module/graphmodule.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/module/interfacekey.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/records/transportconfig.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/inifiles.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/chart/model/template.h"
#include "modules/chart/model/visitors.h"
#include "modules/chart/module/graphtimer.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/sign.h"
#include "modules/chart/module/graphtexts.h"
#include "modules/chart/skin/skin.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/textstatusbar.h"
#include "modules/chart/window/linestudy.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>
#include <cstring>

// The pictures live in the module's static library.
static void initChartResources()
{
    // The macro declares a function at the place of use, so it can't stand inside a namespace;
    // that is why this helper sits outside the anonymous one below. Without the call, the linker
    // may leave the pictures out of the program and ":/graphlogo.png" would not be found.
    Q_INIT_RESOURCE(chart);
}

namespace {
QString fromUtf16(const unsigned short* text, int units)
{
    // The count stops at the first zero or at the field's end, so a field filled to its last unit,
    // with no terminator, is still read within its bounds. With units 255 the result has at most
    // 255 units.
    int length = 0;
    while (length < units && text[length])
        ++length;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

void toUtf16(unsigned short* out, int units, const QString& text)
{
    // The units argument counts the terminator, so it must be at least 1. With units 255 and a
    // text of 300 units, 254 are copied (508 bytes) and the zero lands in out[254].
    const int length = std::min(int(text.size()), units - 1);
    std::memcpy(out, text.utf16(), size_t(length) * 2);
    out[length] = 0;
}

// A window word of a record: only widgets this application made are used.
QWidget* knownWidget(intptr_t word)
{
    if (!word)
        return nullptr;
    // The word is compared as a number with the addresses of live widgets and is never
    // dereferenced, so a handle of a destroyed or foreign window yields null instead of a crash.
    for (QWidget* widget : QApplication::allWidgets())
        if (reinterpret_cast<intptr_t>(widget) == word)
            return widget;
    return nullptr;
}

// Encodes the logo again on each call, so that the byte count is known before anything is copied
// to a caller. Both name requests compare this count with the caller's capacity.
QByteArray logoPng()
{
    initChartResources();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage(":/graphlogo.png").save(&buffer, "PNG");
    return bytes;
}
} // namespace

CVGraphModule::CVGraphModule()
    : CModule("Zerv.Chart module", 1, 1, 24, "CVGraphModule", "CTranslateGraphic"), m_trade(this)
{
    std::strncpy(m_info.description, "Chart analysis quarne", sizeof(m_info.description) - 1);
    m_info.build = 90;
}

CVGraphModule::~CVGraphModule() = default; // the members go in the reverse of their order

CVGraphModule* GetGraphModule()
{
    // The cast gives null when there is no module or when it is of another type, so callers have
    // to check the result.
    return dynamic_cast<CVGraphModule*>(GetModule());
}

// ---- window list -------------------------------------------------------------

int CVGraphModule::GetGraphWidgetIndex(const void* window) const
{
    // Only addresses are compared, so a raw pointer from a message can be looked up before anyone
    // knows whether it still points to a window. Null and unknown pointers give -1.
    for (size_t i = 0; i < m_widgets.size(); ++i)
        if (static_cast<const void*>(m_widgets[i]) == window)
            return int(i);
    return -1;
}

// Turns an untyped message word into a window, or null if it is not in the list. Message handlers
// should call window methods through the pointer returned here, not through the raw word, which
// may outlive its window.
CVGraphWidget* CVGraphModule::window(const void* pointer) const
{
    const int index = GetGraphWidgetIndex(pointer);
    return index < 0 ? nullptr : m_widgets[size_t(index)];
}

void CVGraphModule::DeleteFromWidgetList(CVGraphWidget* window)
{
    // Takes the window off the list without deleting it; the caller still owns that step. An
    // unknown or null pointer changes nothing, and the order of the remaining windows is kept.
    auto it = std::find(m_widgets.begin(), m_widgets.end(), window);
    if (window && it != m_widgets.end())
        m_widgets.erase(it);
}

CVGraphWidget* CVGraphModule::GetCurrentWidget() const
{
    // The active flag alone is not enough: a window that took the focus and was later covered by a
    // hidden parent keeps the flag, so visibility is asked too. Callers must expect null.
    for (CVGraphWidget* window : m_widgets)
        if (window->m_bActive && window->isVisible())
            return window;
    return nullptr;
}

void CVGraphModule::UpdateAllScreenBuffer()
{
    // Hidden windows are skipped without loss, since FX_WINDOWCOMPONENT_SHOW clears the flag and
    // requests a repaint itself.
    for (CVGraphWidget* window : m_widgets)
        if (!window->m_bHidden)
            window->update();
}

void CVGraphModule::UpdateScreenFromTrade()
{
    // Unlike UpdateAllScreenBuffer, this does not look at m_bHidden. The call only queues a paint,
    // so several requests in a row merge into one.
    for (CVGraphWidget* window : m_widgets)
        window->update();
}

void CVGraphModule::UpdateAllTradeData()
{
    // The layers of all windows take the trade data first and the windows follow, so no window
    // works on a mix of refreshed and old layers.
    RebuildTradeData();
    for (CVGraphWidget* window : m_widgets) {
        window->UpdateAllTradeData();
        window->update();
    }
}

void CVGraphModule::ReleaseTradeData()
{
    // Trade data is held in two places, the window's order set and its layers, and both must be
    // emptied together. The windows, areas and layers themselves stay.
    for (CVGraphWidget* window : m_widgets) {
        window->m_setTradeOrders.clear();
        for (int i = 0; i < window->GetAreaCount(); ++i)
            for (CVGraphLayer* layer : window->GetArea(i)->layers())
                layer->ClearTradeData();
    }
}

// Walks window, area and layer and lets each layer refresh its own trade data. No repaint is
// requested here; UpdateAllTradeData does that afterwards.
void CVGraphModule::RebuildTradeData()
{
    for (CVGraphWidget* window : m_widgets)
        for (int i = 0; i < window->GetAreaCount(); ++i)
            for (CVGraphLayer* layer : window->GetArea(i)->layers())
                layer->UpdateTradeData();
}

void CVGraphModule::DeselectAllPrimitives()
{
    // Primitives and line studies keep separate selections, so both are cleared. Trade objects are
    // not covered: the FX_WINDOWCOMPONENT_SELECT_OBJ handler calls m_trade.SelectAll(false) for
    // them.
    for (CVGraphWidget* window : m_widgets) {
        window->SelectAllPrimitives(false);
        window->SelectAllLS(false);
    }
}

void CVGraphModule::SwitchToType(const QString& type)
{
    for (CVGraphWidget* window : m_widgets)
        window->ResetType(type);
}

// ---- interfaces --------------------------------------------------------------

void* CVGraphModule::GetInterfaceByName(const coreNameInterface& key) const
{
    if (!SendCallback())
        return nullptr;
    // The key is const while the message word is not, so the three name fields are copied into a
    // zeroed local record.
    coreNameInterface record;
    std::memset(&record, 0, sizeof(record));
    std::memcpy(record.type, key.type, sizeof(record.type));
    std::memcpy(record.owner, key.owner, sizeof(record.owner));
    std::memcpy(record.name, key.name, sizeof(record.name));
    // The answer arrives through this local variable, not through the return code, so it starts as
    // null and stays null if nobody fills it in. It has to be read before the function returns.
    void* handle = nullptr;
    fx::AskForFirst(record, &handle);
    SendCallback()(CoreHandle(), CORE_GET_INTERFACE, reinterpret_cast<FX_WPARAM>(&record), 0);
    return handle;
}

void* CVGraphModule::GetInterfaceByName(const char* type, const char* owner, const char* name) const
{
    // Null parts become empty strings here, so callers may leave out any of the three.
    return GetInterfaceByName(fx::MakeInterfaceKey(type ? type : "", owner ? owner : "", name ? name : ""));
}

void* CVGraphModule::GetTransportInterface()
{
    // A found handle is kept and reused, while a failed search leaves null and is repeated on the
    // next call. A provider that registers later than this module is therefore still found.
    if (!m_transport)
        m_transport = GetInterfaceByName(iface::Candle, iface::OwnerTolmar, iface::CandleObject);
    return m_transport;
}

void* CVGraphModule::GetLSInterface()
{
    // Follows the same rule as GetTransportInterface: success is remembered, failure is retried.
    if (!m_lineStudies)
        m_lineStudies = GetInterfaceByName("LineStudies", iface::OwnerTolmar, "fxLineStudies");
    return m_lineStudies;
}

void* CVGraphModule::GetIndicatorInterface() const
{
    // Nothing is cached here, so each call asks the core again and callers that need the handle
    // often should hold on to it.
    return GetInterfaceByName(iface::Indicators, iface::OwnerTolmar, "DuzUravazurir");
}

void* CVGraphModule::GetAutoChartistInterface() const
{
    return GetInterfaceByName(iface::ChartPatterns, iface::OwnerTolmar, "AutoChartistPattern");
}

void* CVGraphModule::GetVorlangIndicatorInterface(void* source) const
{
    // A given source decides which component answers; the lookup by name is used only when there
    // is no source.
    if (source)
        return GetInterfaceByHandle(source);
    return GetInterfaceByName(iface::IndicatorLanguage, iface::OwnerTolmar, "VorlangTolmar");
}

void* CVGraphModule::GetInterfaceByHandle(void* source) const
{
    if (!SendCallback())
        return nullptr;
    // For this message the address of the result travels in the second word, whereas
    // GetInterfaceByName ties it to the record. It stays null if the core writes nothing.
    void* handle = nullptr;
    SendCallback()(CoreHandle(), CORE_GET_INTERFACE_BY_DPA, reinterpret_cast<FX_WPARAM>(source),
                   reinterpret_cast<FX_LPARAM>(&handle));
    return handle;
}

int CVGraphModule::SendToMainWindow(int message, void* wparam, void* lparam) const
{
    // Before OnMainWindowLoaded there is no handle and the answer is 1, with the caller's buffers
    // untouched. Callers rely on this by presetting their result: IsMultiUserMode starts at 0 and
    // so reports false.
    if (!SendCallback() || !m_mainWindow)
        return 1;
    return SendCallback()(m_mainWindow, message, reinterpret_cast<FX_WPARAM>(wparam),
                          reinterpret_cast<FX_LPARAM>(lparam));
}

// ---- events ------------------------------------------------------------------

int CVGraphModule::SubscribeEvents(const char* name)
{
    return SubscribeEvent(QString::fromLatin1(name));
}

void* CVGraphModule::GetEvents()
{
    // Each call goes through CreateEvent again and replaces the stored event; OnStart makes the
    // one call in this source.
    m_templateEvent = CreateEvent(QString::fromLatin1(TemplateEventName));
    return m_templateEvent;
}

// ---- cross cursor, folders, switches -------------------------------------------

int CVGraphModule::GetCrossCursorMode()
{
    // Starts from the last known mode, so if the main window is absent or leaves the variable
    // alone, the stored mode survives. A null first word asks for the mode; SetCrossCursorMode
    // passes 1 to set it.
    int32_t mode = m_crossCursor;
    SendToMainWindow(MWI_SHOW_CROSS_CURSOR, nullptr, &mode);
    m_crossCursor = mode;
    return m_crossCursor;
}

void CVGraphModule::SetCrossCursorMode(bool on)
{
    int32_t mode = on ? 1 : 0;
    SendToMainWindow(MWI_SHOW_CROSS_CURSOR, reinterpret_cast<void*>(intptr_t(1)), &mode);
    // The variable went out by address, so the value kept is the one the main window left there,
    // which need not be the one requested. The windows reset their cursors only after it is
    // stored.
    m_crossCursor = mode;
    for (CVGraphWidget* window : m_widgets)
        window->ResetCursor();
}

QString CVGraphModule::GetPathByFolderType(int folder) const
{
    if (!SendCallback())
        return QString();
    coreFolderPath record;
    std::memset(&record, 0, sizeof(record));
    // The folder type is the record's input and the path its output. A non-zero answer gives an
    // empty string, which callers such as SetupTransportCfg take as a reason to stop.
    record.type = folder;
    if (SendCallback()(CoreHandle(), CORE_GET_FOLDER_PATH, reinterpret_cast<FX_WPARAM>(&record), 0) != 0)
        return QString();
    return fromUtf16(record.path, 1024);
}

bool CVGraphModule::IsMultiUserMode() const
{
    int32_t state = 0;
    SendToMainWindow(MWI_GET_MULTI_USER_STATE, &state);
    return state == 1;
}

QString CVGraphModule::GetWorkFolderFromMain() const
{
    auto record = std::make_unique<mwiGetWorkFolder>();
    std::memset(record.get(), 0, sizeof(mwiGetWorkFolder));
    // Any non-zero code means no folder, including the 1 that SendToMainWindow gives before the
    // main window is known. Only the first path of the record is used.
    if (SendToMainWindow(MWI_GET_WORK_FOLDER, record.get()) != 0)
        return QString();
    return fromUtf16(record->paths[0], 1024);
}

QString CVGraphModule::GetUserPath() const
{
    // The work folder applies only in multi-user mode and gets a trailing slash here. In the other
    // cases, including an empty work folder, the core's user folder is returned exactly as the
    // core gives it.
    if (IsMultiUserMode()) {
        const QString folder = GetWorkFolderFromMain();
        // An empty work folder would offer the root of the file system.
        if (!folder.isEmpty())
            return folder + "/";
    }
    return GetPathByFolderType(FX_FOLDER_USER);
}

void CVGraphModule::SetupTransportCfg()
{
    const QString folder = GetPathByFolderType(FX_FOLDER_SHARED_SETTINGS);
    // Without a folder both switches keep their present values. With one, a missing key counts as
    // 1, so candles and history are on unless the file says 0.
    if (folder.isEmpty())
        return;
    inifiles file(QString(folder + "/transport.cfg").toLocal8Bit().constData(), true);
    m_showCandle = file.ReadInteger("Show Candle", "SwitchToCandle", 1) != 0;
    m_showHistory = file.ReadInteger("Show Candle", "ShowHistory", 1) != 0;
}

CModule* CVGraphModule::SetXMLWorkData(CXMLWorkData* data)
{
    // Keeps the bare pointer without deleting it here. CoreSystemIsLoading drops it on a non-zero
    // state, so the object has to stay alive as long as it may be used through the module.
    m_workData = data;
    return this;
}

// ---- price type advice --------------------------------------------------------

bool CVGraphModule::NeedToSwitchToMid() const
{
    // Three conditions must hold: some window has an indicator, exactly one account has corridor
    // 1, and no window shows a "Middle" series. With accounts of corridor 1 and 0 the count is 1
    // and the test goes on; with 1 and 1 it is 2 and the answer is false.
    int sources = 0;
    for (CVGraphWidget* window : m_widgets)
        sources += window->GetIndicatorCount();
    if (sources == 0)
        return false;
    int corridor = 0;
    for (const CTradeAccountEntry& entry : m_trade.accounts())
        corridor += entry.account.corridor == 1 ? 1 : 0;
    if (corridor != 1)
        return false;
    int middle = 0;
    for (CVGraphWidget* window : m_widgets)
        middle += window->CountDpaByType("Middle");
    return middle == 0;
}

bool CVGraphModule::NeedToSwitchToBid() const
{
    // The counterpart of NeedToSwitchToMid: exactly one account whose corridor is not 1, and no
    // "Ask" or "Bid" series in any window. A single series of either type is enough to make the
    // answer false.
    int sources = 0;
    for (CVGraphWidget* window : m_widgets)
        sources += window->GetIndicatorCount();
    if (sources == 0)
        return false;
    int classic = 0;
    for (const CTradeAccountEntry& entry : m_trade.accounts())
        classic += entry.account.corridor != 1 ? 1 : 0;
    if (classic != 1)
        return false;
    int quoted = 0;
    for (CVGraphWidget* window : m_widgets)
        quoted += window->CountDpaByType("Ask") + window->CountDpaByType("Bid");
    return quoted == 0;
}

int CVGraphModule::MwiNeedToConvert(mwiConvertAdvice* list)
{
    // The caller owns the array, and count must be below capacity so that there is a free slot. A
    // full list gives 1 and stays unchanged.
    if (!list || !list->pairs || list->count < 0 || list->count >= list->capacity)
        return 1;
    // Must run before the two checks, as both count the accounts held by m_trade.
    m_trade.GetTradeData(false);
    // The pair {0, 3} is entered when neither switch is advised. In the other two pairs the second
    // number matches the word MWI_CONVERT_TO_TYPE expects: 1 for "Bid", 0 for "Middle". Bid is
    // tested first, so it wins when both checks hold, for example with one account of each kind
    // and no Middle, Ask or Bid series.
    mwiConvertPair pair{0, 3};
    if (NeedToSwitchToBid())
        pair = {1, 1};
    else if (NeedToSwitchToMid())
        pair = {1, 0};
    // Appends behind the entries already there: with count 2 and capacity 4 the pair goes to slot
    // 2 and count becomes 3.
    list->pairs[list->count] = pair;
    ++list->count;
    return 0;
}

// ---- timer --------------------------------------------------------------------

void CVGraphModule::OnTimerEvent()
{
    m_timerTick = true;
    // A window may leave the list while the tick runs: re-read it each step.
    for (size_t i = 0; i < m_widgets.size(); ++i) {
        CVGraphWidget* window = m_widgets[i];
        // A hidden window is passed over with its flags intact, so the postponed work is done on
        // the first tick after it is shown.
        if (window->m_bHidden)
            continue;
        if (window->m_bUpdatePrimitivePositions)
            window->UpdatePrimitivePositions();
        // Handlers set this flag instead of painting at once, so many changes between two ticks
        // cost one repaint here.
        if (window->m_bRepaintPending) {
            window->m_bRepaintPending = false;
            window->update();
        }
    }
}

// ---- life cycle ---------------------------------------------------------------

int CVGraphModule::OnCreateInterfaces(int, char**)
{
    // Registration comes first because CoreReceiveEvent compares receivers with OwnInterface and
    // each chart window is constructed with it. The default texts follow before the trade part
    // sets up its own.
    SetOwnInterface(RegisterInterface(iface::WindowComponent, iface::OwnerTolmar, iface::ChartComponent, this));
    InitDefaultStrings();
    m_trade.Create();
    m_trade.InitDefaultStrings();
    return 0;
}

void CVGraphModule::logText(const QString& text)
{
    TextLog().addMessage(text, 0);
}

void CVGraphModule::traceText(const char* text)
{
    constexpr int kTraceLevel = 5;
    // The level is compared before the text is converted, so frequent traces cost little when the
    // log's level is below 5. logText uses level 0.
    if (kTraceLevel <= TextLog().criticalLevel())
        TextLog().addMessage(QString::fromLatin1(text), kTraceLevel);
}

int CVGraphModule::OnStart(int, char**)
{
    // The file name is set before the first message, so that the start line already goes to this
    // log.
    TextLog().setNameFile("./temp/chart.log");
    logText("Starting Graph module");
    SubscribeEvents(SkinEventName);
    SubscribeEvents(kGameModeEventName);
    SubscribeEvents("Tolmar Competition Mode");
    GetEvents();
    // The result is not needed here; the call fills the cache. If the line studies are not
    // registered yet, a later call tries again.
    GetLSInterface();
    SetupTransportCfg();
    m_skin = std::make_unique<CSkin>(this);
    m_timer = std::make_unique<CGraphTimer>(this);
    return 0;
}

int CVGraphModule::OnMainWindowLoaded(FX_WPARAM, FX_LPARAM)
{
    logText("CORE_MAINWINDOW_ISLOADING");
    m_statusBar = std::make_unique<CTextStatusBar>(this, CoreHandle());
    // From here on SendToMainWindow has a target. Until then the cross cursor mode, multi-user
    // state and work folder fall back to their defaults.
    m_mainWindow = getInterface(iface::MainWindow, QString(), iface::OwnerTolmar);
    return 0;
}

int CVGraphModule::OnStop()
{
    // The timer goes first, so that no tick can reach a window while the windows are being
    // deleted.
    m_timer.reset();
    std::vector<CVGraphWidget*> windows;
    // The list is emptied before the first delete. Anything a window's destruction sets off finds
    // no listed window, and the loop runs over a local vector that nobody else can change.
    windows.swap(m_widgets);
    for (CVGraphWidget* window : windows)
        delete window;
    return 0;
}

// ---- dispatch -----------------------------------------------------------------

int CVGraphModule::OnMessage(void*, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    return dispatch(message, wparam, lparam);
}

// What the two words hold depends on the message: a window, a record that contains one, or a plain
// number. Both pointer forms are prepared here, and a case must cast them to the type its message
// defines. Messages without a case answer 0.
int CVGraphModule::dispatch(int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    void* const w = reinterpret_cast<void*>(wparam);
    void* const l = reinterpret_cast<void*>(lparam);
    switch (message) {
    case CORE_UPDATE_DPA: {
        traceText("CVGraphModule::CoreUpdateDpa start");
        auto* record = static_cast<coreCoreUpdateDpaData*>(w);
        CVGraphWidget* target = record ? window(record->subscriber.object) : nullptr;
        if (!target)
            return 1;
        target->UpdateIndicatorPrimitives(record);
        // The check runs once the new data is in, and the title is built after both. The pending
        // flag stays set for OnTimerEvent, which repaints once more on its next tick.
        Visitors::CheckPrimitiveConsistency(target);
        target->UpdateTitle();
        target->m_bRepaintPending = true;
        target->update();
        return 0;
    }
    case CORE_CHANGE_CONNECT: {
        // The price series pass on the quote feed's word that a pair's
        // prices stopped (the connection lost or silent, the terminal
        // offline): its last price is shown as not live, as the quote table
        // shows it, until the pair's next quote. Data that starts again
        // changes nothing before that quote.
        CVGraphWidget* target = window(w);
        const auto* state = static_cast<const coreStateConnect*>(l);
        if (!target || !state)
            return 1;
        if (state->lost != 0)
            target->FeedLost(state->dpa);
        return 0;
    }
    case CORE_STOP_WORK: {
        CVGraphWidget* target = window(w);
        if (!target)
            return 1;
        // The first source to stop the window owns the stop. If A stops, then B stops, B's request
        // is not recorded: a start from B changes nothing, and the start from A resumes the work.
        if (!target->m_nStopWorkSource) {
            target->m_bWorkStopped = true;
            target->m_nStopWorkSource = l;
        }
        return 0;
    }
    case CORE_START_WORK: {
        CVGraphWidget* target = window(w);
        if (!target)
            return 1;
        // Only the source recorded by CORE_STOP_WORK may resume the window; a start from another
        // one still answers 0.
        if (target->m_nStopWorkSource == l) {
            target->m_bWorkStopped = false;
            target->m_nStopWorkSource = nullptr;
        }
        return 0;
    }
    case CORE_LOAD_REQUEST:
    case CORE_SAVE_REQUEST: {
        CVGraphWidget* target = window(w);
        if (!target) {
            logText(message == CORE_LOAD_REQUEST ? "CORE_LOAD_REQUEST: wParam is not a GraphWidget"
                                                        : "CORE_SAVE_REQUEST: wParam is not a GraphWidget");
            return 1;
        }
        const bool load = message == CORE_LOAD_REQUEST;
        const auto* node = static_cast<const coreSzNode*>(l);
        // The node must name both its document and its place in it, since the work data object is
        // built from the two.
        if (!node || !node->document || !node->node) {
            logText(load ? "CORE_LOAD_REQUEST: can't create CXMLWorkData object"
                         : "CORE_SAVE_REQUEST: can't create CXMLWorkData object");
            return 1;
        }
        CXMLWorkData data(CoreHandle(), node->document, node->node, SendCallback());
        target->Serialize(&data, load);
        if (load) {
            target->UpdateTitle();
            // Called for its side effect: it brings m_crossCursor in line with the main window
            // after a load.
            GetCrossCursorMode();
        } else {
            // On a save, Serialize fills the work data first and this call then writes it out, so
            // the order can't be turned round.
            data.writeParameters();
        }
        return 0;
    }
    case CORE_SYSTEM_IS_LOADING:
        return CoreSystemIsLoading(static_cast<const int32_t*>(w));
    case CORE_UPDATE_LS: {
        traceText("CVGraphModule::CoreUpdateLs start");
        CVGraphWidget* target = window(w);
        if (!target)
            return 1;
        target->UpdateLS(static_cast<const int32_t*>(l));
        target->update();
        traceText("CVGraphModule::CoreUpdateLs finish");
        return 0;
    }
    case CORE_REBUILD_DPA:
    case CORE_RENAME_DPA: {
        CVGraphWidget* target = window(w);
        if (!target)
            return 1;
        // A rebuild may ask for a layer in a nested loop, during which the window may go.
        const QPointer<CVGraphWidget> alive(target);
        if (message == CORE_REBUILD_DPA)
            target->ReBuildIndicator(static_cast<coreRebuildDpa*>(l));
        else
            target->RenameIndicator(l);
        if (alive)
            target->UpdateTitle();
        return 0;
    }
    case CORE_MAINWINDOW_ISCLOSE:
        // The status bar's labels go with the main window.
        if (m_statusBar)
            m_statusBar->SetMainWindowUp(false);
        return 0;
    case CORE_RECIVE_EVENT:
        return CoreReceiveEvent(static_cast<FXEvent*>(w));
    case CORE_CHANGE_GLOBAL_PARAMETERS:
        return CoreChangeGlobalParameters(static_cast<const int32_t*>(w));
    case CORE_UNDO_START: {
        auto* start = static_cast<coreUndoStart*>(w);
        CVGraphWidget* target = start ? window(start->object) : nullptr;
        if (!target)
            return 1;
        // A window that is still loading ignores undo but answers 0, so the request counts as
        // handled.
        if (target->m_bLoading)
            return 0;
        // UndoPop fills this record, and its step is then handed to the core to be dropped. The
        // step is therefore read only after the pop.
        coreUndoStepInfo refresh;
        target->UndoPop(start, refresh);
        if (SendCallback())
            SendCallback()(CoreHandle(), CORE_DROP_UNDO_STEP, reinterpret_cast<FX_WPARAM>(refresh.step), 0);
        return 0;
    }
    case CORE_ST_COPY_FOR_GRAPH_DATA:
    case CORE_ST_PASTE_FOR_GRAPH_DATA: {
        CVGraphWidget* target = window(w);
        // These two messages apply to static windows only, that is, those created with flag 1;
        // others answer 1.
        if (!target || !target->m_bStatic)
            return 1;
        const bool done = message == CORE_ST_COPY_FOR_GRAPH_DATA ? target->StWriteToXml(l) : target->StReadFromXml(l);
        if (!done)
            return 1;
        target->UpdateTitle();
        return 0;
    }
    case MWI_SET_PANEL_STATE: {
        auto* reference = static_cast<CORE_OBJECT_SYSTEM*>(w);
        if (!reference)
            return 1;
        // The first word is not the window itself but an object reference that contains it. The
        // second points to at least two 32-bit words.
        CVGraphWidget* target = window(reference->object);
        if (!target) {
            logText("MWI_SET_PANEL_STATE: wParam is not a GraphWidget");
            return 1;
        }
        if (!l)
            return 1;
        const auto* words = static_cast<const int32_t*>(l);
        target->OnPaneleStatusChanged(words[0], words[1]);
        return 0;
    }
    case MWI_CHANGE_NAME_SKIN:
        return MwiChangeNameSkin(w);
    case MWI_CONVERT_TO_TYPE:
        // 0 selects "Middle", 1 "Bid" and any other number "Ask". MwiNeedToConvert gives its
        // advice in the same numbers.
        SwitchToType(wparam == 0 ? "Middle" : wparam == 1 ? "Bid" : "Ask");
        return 0;
    case MWI_NEED_TO_CONVERT:
        return MwiNeedToConvert(static_cast<mwiConvertAdvice*>(w));
    case MWI_ZOOM_IN:
    case MWI_ZOOM_OUT:
    case MWI_ZOOM_CHANGE:
    case MWI_SHOW_LAST_CANDLE_INDICATOR:
    // Known messages that need no work in this module; they answer 0, like the default case.
    case MWI_SHOW_CROSS_CURSOR:
        return 0;
    case FX_WINDOWCOMPONENT_GET_NAME:
        return FxWindowComponentGetName(static_cast<nameComponent*>(w));
    case FX_WINDOWCOMPONENT_CREATE:
        return FxWindowComponentCreate(static_cast<CREATEWINDOWCOMPONENT*>(w));
    case FX_WINDOWCOMPONENT_DELETE:
        return FxWindowComponentDelete(w);
    case FX_WINDOWCOMPONENT_RESIZE: {
        CVGraphWidget* target = window(w);
        if (!target)
            return 1;
        // The window fills its parent from the corner. Without a parent its geometry stays as it
        // is.
        if (QWidget* parent = target->parentWidget())
            target->setGeometry(0, 0, parent->width(), parent->height());
        return 0;
    }
    case FX_WINDOWCOMPONENT_ADD_DPA:
        return FxWindowComponentAddDpa(w, static_cast<INDICATOR_DESCRIPTION_LIST*>(l));
    case FX_WINDOWCOMPONENT_ADD_QNPA:
        return FxWindowComponentAddQnpa(w, static_cast<INDICATOR_DESCRIPTION_LIST*>(l));
    case FX_WINDOWCOMPONENT_TAKE_FOCUS: {
        CVGraphWidget* target = window(w);
        if (!target)
            return 1;
        if (target->m_bLoading)
            return 0;
        // The flag is cleared on all windows before it is set on one, so GetCurrentWidget has at
        // most one candidate. A window that is loading returns earlier and leaves the previous one
        // active.
        for (CVGraphWidget* other : m_widgets)
            other->m_bActive = false;
        target->m_bActive = true;
        target->setFocus(Qt::OtherFocusReason);
        target->ShowPropertyPage();
        return 0;
    }
    case FX_WINDOWCOMPONENT_SHOW: {
        CVGraphWidget* target = window(w);
        if (!target)
            return 1;
        // A loading window keeps its hidden flag, and with it stays out of the timer's work and
        // UpdateAllScreenBuffer. The answer is 0 all the same.
        if (!target->m_bLoading) {
            target->m_bHidden = false;
            target->update();
        }
        return 0;
    }
    case FX_WINDOWCOMPONENT_PRINT: {
        CVGraphWidget* target = window(w);
        if (!target)
            return 1;
        if (!target->m_bLoading)
            target->Print();
        return 0;
    }
    case FX_WINDOWCOMPONENT_DND_ACCEPT: {
        CVGraphWidget* target = window(w);
        if (!target)
            return 1;
        target->AcceptDND(l);
        return 0;
    }
    case FX_WINDOWCOMPONENT_GET_UNAME:
        return FxWindowComponentGetuname(static_cast<fxwcNameCompUnicode*>(w));
    case FX_WINDOWCOMPONENT_GET_UNAME_DATA: {
        CVGraphWidget* target = window(w);
        if (!target || !l)
            return 1;
        target->GetSingleInstrumentName(static_cast<unsigned short*>(l));
        return 0;
    }
    case FX_WINDOWCOMPONENT_GET_CAPTION: {
        auto* reference = static_cast<CORE_OBJECT_SYSTEM*>(w);
        if (!reference)
            return 1;
        CVGraphWidget* target = window(reference->object);
        if (!target || !l)
            return 1;
        // The caption field takes 255 units, so the title is cut to 254 to leave room for the
        // terminator. UpdateTitle both refreshes the window's title and returns it.
        toUtf16(static_cast<fxwndCaption*>(l)->caption, 255, target->UpdateTitle().left(254));
        return 0;
    }
    case FX_WINDOWCOMPONENT_SELECT_OBJ: {
        auto* record = static_cast<fxwcSelectObj*>(l);
        if (!record)
            return 0;
        // The result is reported in this field, not in the return code, which is 0 in both cases.
        // It is cleared before the search, so an unknown window or tool reads as not found.
        record->found = 0;
        CVGraphWidget* target = window(w);
        if (CVLineStudy* tool = target ? target->FindLS(record->tool.object) : nullptr) {
            // Everything is deselected before the tool is selected; the other way round, the new
            // selection would be lost at once. When the tool isn't found, this part is not reached
            // and the old selection remains.
            m_trade.SelectAll(false);
            DeselectAllPrimitives();
            tool->SetSelected(true);
            target->update();
            record->found = 1;
        }
        return 0;
    }
    case FX_WINDOWCOMPONENT_GET_OWNER_FOR_OBJ: {
        auto* record = static_cast<fxwcGetOwnerForObj*>(w);
        if (!record)
            return 1;
        for (CVGraphWidget* candidate : m_widgets)
            if (static_cast<void*>(candidate) == record->object.object || candidate->ShowsObject(record->object.object)) {
                record->owner.handle = OwnInterface();
                record->owner.object = candidate;
                return 0;
            }
        return 1;
    }
    case FX_WINDOWCOMPONENT_ADD_SYMBOL:
        return CVSign::CreateSymbol(static_cast<CVGraphWidget*>(w), l);
    case FX_WINDOWCOMPONENT_ADD_INDICATOR:
        return CVSign::CreateIndicator(static_cast<CVGraphWidget*>(w), l);
    case FX_WINDOWCOMPONENT_DEL_SYMBOL:
        return window(w) ? CVSign::Destroy(static_cast<CVGraphWidget*>(w), l) : 1;
    case FX_WINDOWCOMPONENT_CREATE_ST_EVENT_LINE:
    case FX_WINDOWCOMPONENT_CREATE_ST_DEAL_LINE: {
        CVGraphWidget* target = window(w);
        if (!target)
            return 1;
        return message == FX_WINDOWCOMPONENT_CREATE_ST_EVENT_LINE ? target->CreateStEventLine(l)
                                                                  : target->CreateStDealLine(l);
    }
    case FX_WINDOWCOMPONENT_CLEAR_ST_LINE: {
        CVGraphWidget* target = window(w);
        if (!target)
            return 1;
        target->DeleteStLine();
        return 0;
    }
    case FX_WINDOWCOMPONENT_GET_ST_TO_IMG_FILE: {
        CVGraphWidget* target = window(w);
        if (!target || !target->m_bStatic || !l)
            return 1;
        // The host's buffer of 1024 units: the folder in, the picture's path out.
        return target->SaveStToImgFile(static_cast<unsigned short*>(l), 1024) ? 0 : 1;
    }
    case PROPERTY_CHANGE_DATA:
        return PropertyChangeData(static_cast<PROPERTY_CHANGE*>(w));
    case DH_OPEN_REPORT: {
        CVGraphWidget* target = window(w);
        if (!target)
            return 1;
        return target->CreateDealingIndicator(l) ? 0 : 1;
    }
    default:
        return 0;
    }
}

int CVGraphModule::CoreSystemIsLoading(const int32_t* state)
{
    if (!state)
        return 0;
    // A non-zero state drops the work data kept by SetXMLWorkData. A zero state tells the windows
    // that loading is over.
    if (*state) {
        m_workData = nullptr;
        return 0;
    }
    // Goes by index and asks the size at each step, so that a list changed by OnLoaded does not
    // leave an invalid iterator.
    for (size_t i = 0; i < m_widgets.size(); ++i)
        m_widgets[i]->OnLoaded();
    return 0;
}

void CVGraphModule::eachWindowSwitch(bool on)
{
    for (CVGraphWidget* window : m_widgets) {
        window->SwitchToGameMode(on);
        // A window whose work is stopped still changes its mode, but no repaint is requested for
        // it here.
        if (!window->m_bWorkStopped)
            window->update();
    }
    // The mode's start and end change the quote servers.
    if (m_statusBar)
        m_statusBar->forgetTexts();
}

int CVGraphModule::CoreReceiveEvent(FXEvent* event)
{
    traceText("CORE_RECIVE_EVENT");
    // Events for another interface are refused with 1. The check for null also covers the time
    // before registration, when a null receiver could otherwise equal a null own interface.
    if (!event || !event->receiver || event->receiver != OwnInterface())
        return 1;
    if (event->receiverObject == static_cast<void*>(&m_trade)) {
        // The trade data is updated before the windows react to it. Identifiers are refreshed in
        // hidden windows too, while positions are recalculated only in the others.
        m_tradeData = m_trade.Update(event);
        for (CVGraphWidget* window : m_widgets) {
            window->ChangeIdsEnabled();
            if (!window->m_bHidden)
                window->UpdatePrimitivePositions();
        }
        return 0;
    }
    // Untyped addresses are compared, and the address of the CModule part may differ from that of
    // the whole object if there are several bases. The inner cast makes sure the base's address is
    // used.
    if (event->receiverObject != static_cast<void*>(static_cast<CModule*>(this)))
        return 0;
    switch (event->code) {
    case 1001:
        // Game and competition mode exclude each other, so each start clears the other flag. Both
        // flags are set before eachWindowSwitch, so a window that reads them during the switch
        // sees the new mode.
        m_gameMode = true;
        m_competitionMode = false;
        eachWindowSwitch(true);
        break;
    case 2001:
        m_competitionMode = true;
        m_gameMode = false;
        eachWindowSwitch(true);
        break;
    case 1002:
    case 2002:
        // Either end event clears both modes, whichever one was on.
        m_gameMode = false;
        m_competitionMode = false;
        eachWindowSwitch(false);
        break;
    case MWI_CHANGE_NAME_SKIN: {
        if (!event->payload)
            return 1;
        // The main window hands the skin's path.
        const QString path = fromUtf16(static_cast<const unsigned short*>(event->payload), 1024);
        // A new skin starts from nothing of the old one.
        m_skin = std::make_unique<CSkin>(this);
        m_skin->Load(path);
        // The skin is fully loaded before the first window reads from it. Each window then takes
        // the new data, recalculates its positions and only after that asks for a repaint.
        for (CVGraphWidget* window : m_widgets) {
            window->LoadSkinData();
            window->UpdatePrimitivePositions();
            window->update();
        }
        m_trade.LoadSkinData();
        break;
    }
    default:
        break;
    }
    return 0;
}

int CVGraphModule::CoreChangeGlobalParameters(const int32_t* words)
{
    if (!words)
        return 1;
    // Expects at least two words. Only the group marked 1 concerns this module; others are
    // accepted without effect.
    if (words[0] != 1)
        return 0;
    if (words[1] == 1) {
        // The value 1 restores the default texts and then builds the trade strings from them; the
        // value 0 only rebuilds the trade strings. Other values change nothing.
        InitDefaultStrings();
        m_trade.InitDefaultStrings();
        m_trade.InitStrings();
    } else if (words[1] == 0) {
        m_trade.InitStrings();
    }
    return 0;
}

int CVGraphModule::MwiChangeNameSkin(const void* record)
{
    if (!record)
        return 1;
    const auto* skin = static_cast<const mwiSkinDate*>(record);
    // Loads into the existing skin object, while the event of the same name builds a new one and
    // also refreshes the windows. Before OnStart there is no skin and the load is skipped, but the
    // trade part still reloads its data.
    if (m_skin)
        m_skin->Load(fromUtf16(skin->path, 1024));
    m_trade.LoadSkinData();
    return 0;
}

int CVGraphModule::PropertyChangeData(PROPERTY_CHANGE* change)
{
    if (!change || !change->object)
        return 1;
    // A property page belongs either to a window or to the trade object, and the address decides
    // which. Any other object is refused with 1.
    if (CVGraphWidget* target = window(change->object)) {
        target->ApplyPropertyPage(change);
        return 0;
    }
    if (change->object == static_cast<void*>(&m_trade)) {
        m_trade.ApplyPropertyPage(change);
        return 0;
    }
    return 1;
}

// ---- window component -----------------------------------------------------------

int CVGraphModule::FxWindowComponentGetName(nameComponent* record)
{
    if (!record)
        return 1;
    const QByteArray name = tr("G0019").toLocal8Bit();
    std::memset(record->name, 0, sizeof(record->name));
    // The field is zeroed first and at most its size less one byte is copied, so a long name is
    // cut and still ends with a zero.
    std::memcpy(record->name, name.constData(), std::min<size_t>(size_t(name.size()), sizeof(record->name) - 1));
    record->word = 0;
    // The size word is the caller's capacity: the picture goes only into a buffer that holds it.
    const QByteArray png = logoPng();
    if (record->picture && record->size >= png.size()) {
        std::memcpy(record->picture, png.constData(), size_t(png.size()));
        // On success the size word changes from capacity to bytes written: with room for 4096 and
        // a picture of 3000 bytes it becomes 3000. With room for 2000 nothing is copied, the word
        // keeps 2000 and the answer is still 0.
        record->size = png.size();
    }
    return 0;
}

int CVGraphModule::FxWindowComponentGetuname(fxwcNameCompUnicode* record)
{
    if (!record)
        return 1;
    record->word = 0;
    const QByteArray png = logoPng();
    if (record->picture && record->size >= png.size()) {
        std::memcpy(record->picture, png.constData(), size_t(png.size()));
        record->size = png.size();
    }
    // The 500 units include the terminator, so up to 499 units of the name are kept.
    toUtf16(record->name, 500, tr("G0019"));
    return 0;
}

int CVGraphModule::FxWindowComponentCreate(CREATEWINDOWCOMPONENT* record)
{
    logText("creating window component");
    if (!record)
        return 1;
    // Cleared before any check that can fail, so a refused request leaves the caller with null and
    // not an old pointer.
    record->component = nullptr;
    QWidget* host = knownWidget(record->parentWindow);
    QWidget* second = knownWidget(record->clientWindow);
    // The parent is required. The second window is optional, but if one is given it must be a
    // widget of this application, otherwise nothing is created.
    if (!host || (record->clientWindow && !second))
        return 1;
    auto* created = new CVGraphWidget(this, OwnInterface(), host, second);
    // Flag 1 makes a static window, which does not scroll by itself and which the copy, paste and
    // save-to-image messages require.
    created->m_bStatic = record->flag == 1;
    created->SetAutoScroll(!created->m_bStatic);
    record->component = created;
    created->show();
    // From here on messages can find the window. The module deletes it, either in
    // FxWindowComponentDelete or in OnStop.
    m_widgets.push_back(created);
    m_trade.Start();
    m_tradeData = m_trade.GetTradeData(false);
    return 0;
}

int CVGraphModule::FxWindowComponentDelete(void* pointer)
{
    logText("deleting window component");
    CVGraphWidget* target = window(pointer);
    if (!target)
        return 1;
    // The core is told to forget the window's undo steps while the window still exists, so no step
    // is left pointing to a deleted object.
    CORE_OBJECT_SYSTEM record{OwnInterface(), target};
    if (SendCallback())
        SendCallback()(CoreHandle(), CORE_DEL_UNDO, reinterpret_cast<FX_WPARAM>(&record), 0);
    // Off the list first, deleted second: messages that arrive during the destruction then no
    // longer find the window.
    DeleteFromWidgetList(target);
    delete target;
    return 0;
}

int CVGraphModule::FxWindowComponentAddQnpa(void* pointer, INDICATOR_DESCRIPTION_LIST* list)
{
    CVGraphWidget* target = window(pointer);
    if (!target)
        return 1;
    target->setFocus(Qt::OtherFocusReason);
    // A missing list or item array counts as empty; the window still takes the focus and refreshes
    // its title.
    const int count = list && list->items ? list->count : 0;
    for (int i = 0; i < count; ++i) {
        const INDICATOR_DESCRIPTION& entry = list->items[i];
        coreNameInterface names;
        // Zeroed so that the owner reads as empty when there is no callback. The last byte is set
        // to zero after the call, because the core has filled the field in between.
        std::memset(&names, 0, sizeof(names));
        if (SendCallback())
            SendCallback()(CoreHandle(), CORE_GET_NAME_INTERFACE, reinterpret_cast<FX_WPARAM>(entry.provider),
                           reinterpret_cast<FX_LPARAM>(&names));
        names.owner[sizeof(names.owner) - 1] = 0;
        // One byte longer than the field and filled with zeros, so a quote type that uses the
        // whole field still ends with a zero.
        char quoteType[sizeof(entry.quoteType) + 1] = {};
        std::memcpy(quoteType, entry.quoteType, sizeof(entry.quoteType));
        target->AddPrimaryPrimitive(fromUtf16(entry.name, 255), QString::fromLatin1(quoteType), entry.period,
                                    QString::fromLatin1(names.owner), entry.word, nullptr);
    }
    target->UpdateTitle();
    target->ChangeDesktop();
    target->m_bRepaintPending = true;
    return 0;
}

// The title is a text key and is translated here, while the text arrives translated. The answer is
// always 1, so that callers can show the warning and refuse the request in one return statement.
int CVGraphModule::warn(const char* title, const QString& text)
{
    logText(text);
    QMessageBox box(QMessageBox::Warning, tr(title), text, QMessageBox::Ok);
    fx::Dialogs().execMessageBox(box);
    return 1;
}

int CVGraphModule::FxWindowComponentAddDpa(void* pointer, INDICATOR_DESCRIPTION_LIST* list)
{
    CVGraphWidget* target = window(pointer);
    if (!target)
        return 1;
    target->setFocus(Qt::OtherFocusReason);
    const int count = list && list->items ? list->count : 0;
    // Kind 5 in the first entry makes the whole request a template to apply; further entries are
    // not read. A window without indicators is refused with a warning.
    if (count > 0 && list->items[0].kind == 5) {
        const INDICATOR_DESCRIPTION& entry = list->items[0];
        if (target->GetIndicatorCount() == 0)
            return warn("C0071Warn", tr("G0185"));
        const QString name = fromUtf16(entry.title, 255);
        const QString full = fromUtf16(entry.name, 255);
        // A name is a plain file name: nothing may lead out of the templates folder.
        auto insideFolder = [](const QString& folder, const QString& file) {
            // The canonical path has links and ".." resolved and is empty for a file that doesn't
            // exist. The slash after the root matters: with root /data/tpl the file
            // /data/tpl2/a.tpl would match without it.
            const QString root = QFileInfo(folder).canonicalFilePath();
            const QString canonical = QFileInfo(file).canonicalFilePath();
            return !root.isEmpty() && canonical.startsWith(root + "/");
        };
        const bool plainName = !name.contains('/') && !name.contains('\\') && !name.contains("..");
        QString path;
        if (!full.isEmpty()) {
            // A path that fills the field has lost its end: it is refused, never cut.
            if (full.size() > 254)
                return warn("G0204", tr("G0203").arg(full));
            path = full;
            // A full path takes precedence over the title. If its file is missing, the request
            // ends with a warning and the template folders are not searched.
            if (QFileInfo::exists(path)) {
                target->TemplateApply(path);
                return 0;
            }
            return warn("G0204", tr("G0203").arg(path));
        }
        if (!plainName)
            return warn("G0204", tr("G0203").arg(name));
        const QString shared = Template::GetDirectory(this);
        path = shared + "/" + name + ".tpl";
        // The shared folder is searched before the user's own, so the shared template wins when
        // both hold the same name. If neither fits, the warning names the path in the user's
        // folder, the last one tried.
        if (QFileInfo::exists(path) && insideFolder(shared, path)) {
            target->TemplateApply(path);
            return 0;
        }
        const QString own = GetPathByFolderType(FX_FOLDER_TEMPLATES);
        path = own + "/" + name + ".tpl";
        if (QFileInfo::exists(path) && insideFolder(own, path)) {
            target->TemplateApply(path);
            return 0;
        }
        return warn("G0204", tr("G0203").arg(path));
    }
    for (int i = 0; i < count; ++i) {
        const INDICATOR_DESCRIPTION& entry = list->items[i];
        coreNameInstrument record;
        std::memset(&record, 0, sizeof(record));
        // The length is that of the source field, so the record's name field must be at least as
        // large.
        std::memcpy(record.name, entry.name, sizeof(entry.name));
        // Preset to 1, so an entry without a provider, or one whose provider leaves the flag
        // alone, is treated as needing a source series. Only a 0 written by the provider adds the
        // indicator directly.
        int32_t flag = 1;
        if (SendCallback() && entry.provider)
            SendCallback()(entry.provider, 6502, reinterpret_cast<FX_WPARAM>(&record),
                           reinterpret_cast<FX_LPARAM>(&flag));
        if (flag == 0) {
            target->AddSecondaryPrimitive(fromUtf16(entry.name, 255), entry.provider);
            continue;
        }
        // The indicator wants a source series: the window's only one, or the user names one.
        std::vector<CVPrimitive*> shown;
        // Counted again for each entry, because entries added earlier in the loop may have changed
        // the window. With no series at all the loop ends and the remaining entries are not tried.
        const int primitives = target->GetAllPrimitives(shown, false);
        if (primitives == 0)
            break;
        if (primitives == 1) {
            target->AddSecondaryPrimitive(fromUtf16(entry.name, 255), entry.provider);
        } else {
            // The area is reset to -1 before the user is asked to choose among two or more series.
            target->m_nCurrentArea = -1;
            target->SelectPrimitive(tr("G0056"), fromUtf16(entry.name, 255), entry.provider, QString(), nullptr);
        }
    }
    target->UpdateTitle();
    target->ChangeDesktop();
    return 0;
}

void CVGraphModule::InitDefaultStrings()
{
    // Files the built-in texts under the translator name given to the base class in the
    // constructor. It runs again when CoreChangeGlobalParameters asks for the defaults, so it must
    // stay repeatable.
    for (const GraphText& text : graphTexts())
        InsertTranslate("CTranslateGraphic", text.key, text.text);
}
