/*
 * Connects the dealing sessions to the core: it registers the dealing interface, subscribes to
 * core events and turns incoming messages into calls on the widgets that m_component holds.
 * InitializeWrap must have stored the callbacks, and OnCreateInterfaces the dealing handle, before
 * OnStart subscribes with them. Messages enter through OnMessage, which stops exceptions, and pass
 * through dispatch to the component, the event handler or dealingRequest. Game mode events change
 * m_mode, and that decides which server address a login gets. The remaining methods query the
 * core, the main window and other components through zeroed records of fixed layout.
 */
#include "modules/dealing/idsmodule.h"

#include "modkit/gui/skinterminaldata.h"
#include "modkit/module/messlog.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/quoterecords.h"
#include "modkit/records/transportconfig.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/dealing/protocol/bodies.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/protocol/scrambler.h"
#include "modules/dealing/window/idswidget.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/gamemode/gamemode.h"
#include "modules/dealing/texts/moduletexts.h"
#include "modules/dealing/window/widgetidsstandart.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QMessageBox>
#include <QObject>

#include <cstring>
#include <memory>
#include <vector>

namespace {
// The latest module object constructed. A destructor clears it only if it still points to that
// same object, so a replaced module cannot unset its successor.
CIdsModule* g_instance = nullptr;

// Skin changed (posted to every dealing widget).
constexpr int SkinEventType = 64016;

// Stops at the first zero or at capacity, so a field filled to its end without a zero is not read
// past that end.
QString textOf(const unsigned short* units, int capacity)
{
    int n = 0;
    while (n < capacity && units[n] != 0)
        ++n;
    return QString::fromUtf16(units, n);
}
// Appended directly to the work folder, which is why it starts with a slash.
const char SettingsDocument[] = "/Temp/idsQuarne.vdd";
} // namespace

messLog& idsLog()
{
    static messLog log("Ids", "idsQuarne.log", 3);
    return log;
}

CIdsModule::CIdsModule() : CModule("Zerv.Dealing module", 1, 1, 34, "CIdsModule", QStringLiteral("CTranslateHalvex"))
{
    std::memset(m_info.description, 0, sizeof(m_info.description));
    std::strcpy(m_info.description, "Trading module");
    m_info.coreVersion = 7;
    m_info.build = 106;
    g_instance = this;
}

CIdsModule::~CIdsModule()
{
    // The host may already be another object; only this object's own registration is taken back.
    if (dealing::Host() == this)
        dealing::SetHost(nullptr);
    if (g_instance == this)
        g_instance = nullptr;
}

CIdsModule* CIdsModule::instance()
{
    return g_instance;
}

IDealingServices* dealing::Services()
{
    // Null while no module object exists, so callers must be ready for that.
    return CIdsModule::instance();
}

intptr_t CIdsModule::InitializeWrap(FX_MESSAGE_CALLBACK send, FX_MESSAGE_CALLBACK post, void* core, void* identity)
{
    const intptr_t result = CModule::InitializeWrap(send, post, core, identity);
    m_component.inicParameters(send, post, core, identity);
    m_component.SetModule(this);
    m_emitter.SetCore(send, core);
    // Published last, when the component and the emitter already have their callbacks, so a user
    // of the host finds both ready.
    dealing::SetHost(this);
    return result;
}

int CIdsModule::OnCreateInterfaces(int, char**)
{
    try {
        // This handle goes into every subscription, and CoreRecivEvent refuses events addressed to
        // another one. It must therefore be set before StartIdsModule subscribes.
        m_dealingHandle = RegisterInterface(iface::Dealing, iface::OwnerTolmar, iface::DealingObject, this);
        m_component.CreateIdsInterface(*this);
        dealing::RegisterModuleTexts(*this);
    } catch (...) {
        ReportUnknownThrow("CIdsModule::OnCreateInterfaces");
    }
    return 0;
}

void CIdsModule::StartIdsModule()
{
    m_skin = std::make_unique<CSkinTerminalData>();
    LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_TRACE, QStringLiteral("Starting DealingClientModule"));
    // "~" of the log's name is the home folder; QFile would not expand it.
    idsLog().setNameFile(QDir::homePath() + "/idsQuarne.log");
    dealproto::SetLog(&idsLog());
    // The handles are looked up again on each start. One may be null when its component is absent,
    // so SendStateStr, ReadDescSymbol, GetProxyData and GetWorkDirectory test theirs before
    // sending.
    m_quotes = getInterface(iface::Candle, iface::CandleObject, iface::OwnerTolmar);
    m_mainWindow = getInterface(iface::MainWindow, QString(), iface::OwnerTolmar);
    // So that "Data server: " and "Dealer server: " reach the status bar.
    m_statusBar = getInterface(iface::StatusBar, QString(), iface::OwnerTolmar);
    m_news = getInterface(iface::WindowComponent, iface::NewsComponent, iface::OwnerTolmar);
    m_table = getInterface(iface::WindowComponent, QStringLiteral("QuoteQuarneTable"), iface::OwnerTolmar);
    m_chart = getInterface(iface::WindowComponent, QStringLiteral("Graphics Quarne"), iface::OwnerTolmar);
    m_replayServer = getInterface(iface::WindowComponent, iface::GameModeServerObject, iface::OwnerTolmar);
    m_gameDealer = getInterface(iface::GameDealing, iface::GameDealingObject, iface::OwnerTolmar);
    m_links.ReadSiteData(CModule::SendCallback(), CoreHandle());
    m_links.ReadAccountData(CModule::SendCallback(), CoreHandle());
    m_soundFolder = dealing::ReadSoundFolder(CModule::SendCallback(), CoreHandle());
    m_emitter.CreateEvent();
    m_emitter.SetReceiver(m_component.handle());
    subscribeEvent("SkinEventData", this);
    // The scrambler key and the game-mode password come from the same file. If its folder cannot
    // be found the path is empty, and the password then stays at its default.
    dealproto::LoadScramblerKey(getTransportCfgPath());
    dealing::LoadGameModePassword(getTransportCfgPath());
    m_running = 1;
    subscribeEvent("NewsEvent", &m_component);
    // Each start takes the language of that start: a module object that
    // stayed loaded keeps no English of an earlier one.
    m_languageKind = 1;
    // The list is fetched in two calls: the first gives the count, the second fills a buffer that
    // this block owns. The buffer has to outlive the second call.
    if (FX_MESSAGE_CALLBACK send = CModule::SendCallback()) {
        coreLanguageList list{};
        send(CoreHandle(), CORE_GET_COUNT_LANGUAGE, reinterpret_cast<FX_WPARAM>(&list), 0);
        // The count comes from outside and sizes an allocation, so it is bounded. Zero, a negative
        // number or 4096 and more skips the list and leaves the language kind at 1.
        if (list.count > 0 && list.count < 4096) {
            std::vector<coreLanguageItem> items(static_cast<size_t>(list.count));
            std::memset(items.data(), 0, items.size() * sizeof(coreLanguageItem));
            list.list = items.data();
            send(CoreHandle(), CORE_GET_LIST_LANGUAGE, reinterpret_cast<FX_WPARAM>(&list), 0);
            for (coreLanguageItem& item : items) {
                if (item.current != 1)
                    continue;
                // Ends the name inside its field, since strcmp would otherwise run on if the core
                // had filled it completely.
                item.name[sizeof(item.name) - 1] = 0;
                // Kind 0 stands for English and 1 for any other language. The first item marked
                // current decides, and the search ends there.
                if (std::strcmp(item.name, "English") == 0)
                    m_languageKind = 0;
                break;
            }
        }
    }
    // Texts the module shows that have no English text of their own.
    InsertTranslate("CTranslateHalvex", "Tr0174", "The dealing server has closed the session.");
    InsertTranslate("CTranslateHalvex", "rrWrongPassword", "Wrong login or password.");
    idsLog().addMessage(QStringLiteral("Start idsQuarne module"), 0);
}

int CIdsModule::OnStart(int, char**)
{
    try {
        StartIdsModule();
        // Subscribed after the start has gone through: if StartIdsModule throws, this is skipped
        // and the module receives no game mode events.
        subscribeEvent("Tolmar Game Mode", this);
    } catch (const std::exception& e) {
        idsLog().addMessage(QStringLiteral("Throw in <ReceiveMessageWrap>"), 0);
        idsLog().addMessage(QString::fromLocal8Bit(e.what()), 0);
    } catch (...) {
        ReportUnknownThrow("CIdsModule::ReceiveMessageWrap");
    }
    return 0;
}

void CIdsModule::OnBnClickedHelp(const char* page)
{
    dealing::ShowHelp(CModule::SendCallback(), CoreHandle(), page);
}

int CIdsModule::OnStop()
{
    // Cleared before the widgets are deleted, because EmitEventObject hands this flag to the
    // emitter with each state change, including those sent while the widgets close.
    m_running = 0;
    m_component.DeleteAll();
    return 0;
}

int CIdsModule::OnMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    // Handlers are tried in order, so the module's own exception types must stay above
    // std::exception. Those four are logged and answered 0, as if the message had been handled;
    // the last two handlers answer 1.
    try {
        return dispatch(object, message, wparam, lparam);
    } catch (const ProtocolException& e) {
        idsLog().addMessage(QStringLiteral("Throw in <ReceiveMessageWrap>"), 0);
        idsLog().addMessage(QString::fromLocal8Bit(e.what()), 0);
    } catch (const SessionException& e) {
        idsLog().addMessage(QStringLiteral("Throw in <ReceiveMessageWrap>"), 0);
        idsLog().addMessage(QString::fromLocal8Bit(e.what()), 0);
    } catch (const IdsException& e) {
        idsLog().addMessage(QStringLiteral("Throw in <ReceiveMessageWrap>"), 0);
        idsLog().addMessage(QString::fromLocal8Bit(e.what()), 0);
    } catch (const QFormException& e) {
        idsLog().addMessage(QStringLiteral("Throw in <ReceiveMessageWrap>"), 0);
        idsLog().addMessage(QString::fromLocal8Bit(e.what()), 0);
    } catch (const std::exception& e) {
        // Nothing may cross the event loop: what the module does not know
        // is logged and answered 1 instead of being thrown on.
        idsLog().addMessage(QStringLiteral("Throw in <ReceiveMessageWrap>"), 0);
        idsLog().addMessage(QString::fromLocal8Bit(e.what()), 0);
        idsLog().addMessage(QStringLiteral("Unknown throw in <CIdsModule::ReceiveMessageWrap>"), 0);
        ReportUnknownThrow("CIdsModule::ReceiveMessageWrap");
        return 1;
    } catch (...) {
        idsLog().addMessage(QStringLiteral("Unknown throw in <CIdsModule::ReceiveMessageWrap>"), 0);
        ReportUnknownThrow("CIdsModule::ReceiveMessageWrap");
        return 1;
    }
    return 0;
}

int CIdsModule::dispatch(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    // The component is subscribed as an object of its own, for "NewsEvent", so its messages are
    // told apart by the object pointer before any message code is looked at.
    if (object == &m_component)
        return m_component.ReceiveMessageWrap(object, message, wparam, lparam);
    switch (message) {
    case CORE_SYSTEM_IS_LOADING: {
        // Only a state of 0 is passed on to the widgets; a null pointer or another value is still
        // answered 0.
        const auto* state = reinterpret_cast<const int32_t*>(wparam);
        if (state && *state == 0)
            for (CIDSWidget* widget : m_component.widgets())
                widget->SetSystemIsLoading();
        return 0;
    }
    case CORE_RECIVE_EVENT:
        return CoreRecivEvent(reinterpret_cast<FXEvent*>(wparam));
    case MWI_CHANGE_NAME_SKIN:
        return ChangeSkinData(reinterpret_cast<void*>(wparam));
    default:
        // Relies on the request codes lying between these two. A new code outside that range would
        // end in OnOtherMessage and be answered 0 without any work.
        if (message >= FXD_GET_COUNT_ACCOUNT && message <= FXD_IS_DEALING_BUSY)
            return dealingRequest(message, wparam, lparam);
        return OnOtherMessage(object, message, wparam, lparam);
    }
}

int CIdsModule::OnOtherMessage(void*, int, FX_WPARAM, FX_LPARAM)
{
    return 0;
}

// The pointer comes from the sender of a request and may be stale, so it is only offered to the
// widgets for recognition. Null means that no present widget owns it.
CIDSWidget* CIdsModule::findOwner(const void* session) const
{
    for (CIDSWidget* widget : m_component.widgets())
        if (widget->isMyIdsObj(session))
            return widget;
    return nullptr;
}

namespace {
CIdsObject* sessionOf(CIDSWidget* widget)
{
    // A null widget gives a null session here, so the result of findOwner can be passed in without
    // a check between.
    auto* standard = dynamic_cast<CWidgetIdsStandart*>(widget);
    return standard ? standard->session() : nullptr;
}

// The login-first form of a dialog request for a session that does not work.
int loginFirst()
{
    CMyFormMessage form(dealing::Text("C0071Warn", "Attention") + QStringLiteral("!"),
                        dealing::Text("EX0014", "Please login to access trading tools"), 2, -1);
    // The form runs before the answer 1 is returned, so the caller of the request waits for it.
    dealing::runModal(form);
    return 1;
}

// An instrument name that fills its field without a zero is no name: it is
// refused rather than read up to the field's end.
template <size_t N> bool unterminated(const char (&field)[N])
{
    // In a field of 8, "EURUSD" with its zero passes, while eight letters that leave no room for
    // the zero are refused.
    return std::memchr(field, 0, N) == nullptr;
}

// The session word of the request records sits after one 32-bit word.
void* sessionWord(FX_WPARAM record)
{
    // Copied as bytes because offset 4 is not aligned for an 8-byte pointer. The record must not
    // be null; each caller tests that first.
    void* session = nullptr;
    std::memcpy(&session, reinterpret_cast<const char*>(record) + 4, sizeof(session));
    return session;
}
} // namespace

int CIdsModule::dealingRequest(int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    // Requests are handled in two stages. This switch takes those whose wparam is a record, and
    // the busy query; whatever is left falls through to the second switch, where wparam is the
    // session itself and lparam the place for the answer. A missing record or an unowned session
    // is answered 1, or -1 for the busy query.
    switch (message) {
    case FXD_GET_COUNT_ACCOUNT: {
        auto* count = reinterpret_cast<fxCountIds*>(wparam);
        if (!count)
            return 1;
        // State 2 is the working state. The total counts every widget, so it can be larger than
        // the number that FXD_GET_LIST_ACCOUNT fills in.
        count->working = 0;
        count->total = static_cast<int32_t>(m_component.widgets().size());
        for (CIDSWidget* widget : m_component.widgets())
            if (widget->GetStateIds() == 2)
                ++count->working;
        return 0;
    }
    case FXD_GET_LIST_ACCOUNT: {
        auto* list = reinterpret_cast<fxdListDealAccount*>(wparam);
        if (!list)
            return 1;
        // The count field goes both ways: room available on entry, entries filled on return. With
        // room for 2 and three working widgets, two are filled and it comes back as 2. Without an
        // array it comes back as 0.
        const int capacity = list->count;
        list->count = 0;
        for (CIDSWidget* widget : m_component.widgets()) {
            if (list->count >= capacity || !list->accounts)
                break;
            if (widget->GetStateIds() == 2)
                widget->FillFxDealingData(&list->accounts[list->count++]);
        }
        return 0;
    }
    case FXD_FIND_OBJECT:
    case FXD_GET_COUNT_CORR_INSTR:
    case FXD_GET_LIST_CORR_INSTR:
    case FXD_GET_ACCOUNT_PROPERTY:
        return 0;
    case FXD_SET_ORDER_WORK: {
        if (!wparam)
            return 1;
        // The session word is matched against the present widgets before the rest of the record is
        // used, so a request for a session already gone is answered 1.
        CIdsObject* session = sessionOf(findOwner(sessionWord(wparam)));
        if (!session)
            return 1;
        auto* record = reinterpret_cast<fxdChangeOrder*>(wparam);
        // 0 adds an order, 1 edits and 2 deletes one; any other operation is ignored with 0.
        switch (record->operation) {
        case 0:
            return unterminated(record->instrument) ? 1 : session->AddOrder(record);
        case 1:
            return session->EditOrderItem(record);
        case 2:
            return session->DelOrder(record);
        default:
            return 0;
        }
    }
    case FXD_SET_POS_WORK:
    case FXD_SET_POS_WORK_WIZARD: {
        if (!wparam)
            return 1;
        CIdsObject* session = sessionOf(findOwner(sessionWord(wparam)));
        if (!session)
            return 1;
        auto* record = reinterpret_cast<fxdChangePos*>(wparam);
        // The wizard message shares the record type but accepts operation 3 alone; other
        // operations are answered 0 and never reach the plain position calls below.
        if (message == FXD_SET_POS_WORK_WIZARD)
            return record->operation == 3 ? session->SetPositionWizard(record) : 0;
        // The name is tested only for operations 0 and 1, since any other one returns 0 below
        // without passing the record on.
        if ((record->operation == 0 || record->operation == 1) && unterminated(record->instrument))
            return 1;
        if (record->operation == 0)
            return session->SetPosition(record);
        if (record->operation == 1)
            return session->ClosePosition(record);
        return 0;
    }
    case FXD_SHOW_PAGE_GRAPH: {
        if (!wparam)
            return 1;
        CIdsObject* session = sessionOf(findOwner(sessionWord(wparam)));
        if (!session)
            return 1;
        const auto* record = reinterpret_cast<const fxdOpenGraph*>(wparam);
        if (unterminated(record->instrument))
            return 1;
        session->ShowPageGraph(
            QString::fromLocal8Bit(record->instrument, int(strnlen(record->instrument, sizeof(record->instrument)))));
        return 0;
    }
    case FXD_IS_DEALING_BUSY: {
        CIDSWidget* widget = findOwner(reinterpret_cast<void*>(wparam));
        if (!wparam || !lparam || !widget)
            return -1;
        // A widget without a standard session is reported as busy. The answer is a single byte, so
        // the caller's other bytes stay as they were.
        CIdsObject* session = sessionOf(widget);
        *reinterpret_cast<unsigned char*>(lparam) = session ? static_cast<unsigned char>(session->IsIdsBusy()) : 1;
        return 0;
    }
    default:
        break;
    }

    // Requests that name a session by its handle: nothing is dereferenced
    // for a handle that no widget owns.
    CIDSWidget* widget = findOwner(reinterpret_cast<void*>(wparam));
    CIdsObject* session = sessionOf(widget);
    if (!widget || !session)
        return 1;
    // The session came through the same cast, so this pointer is not null from here on.
    auto* standard = dynamic_cast<CWidgetIdsStandart*>(widget);
    // Needed only by the requests that open dialogs or act on the account; the position and order
    // queries are answered in any state.
    const bool working = session->GetStateIds() == 2;
    switch (message) {
    case FXD_GET_COUNT_POSITION:
        if (!lparam)
            return 1;
        *reinterpret_cast<int32_t*>(lparam) = static_cast<int32_t>(session->getDataPos().live().size());
        return 0;
    case FXD_GET_COUNT_ORDERS: {
        if (!lparam)
            return 1;
        // Take profit and stop loss count as separate orders. One position with both, one with a
        // stop loss only and one with neither give 3.
        int32_t orders = 0;
        for (const CPositionNlf& p : session->getDataPos().live())
            orders += (p.takeProfitFlag == 1 ? 1 : 0) + (p.stopLossFlag == 1 ? 1 : 0);
        *reinterpret_cast<int32_t*>(lparam) = orders;
        return 0;
    }
    case FXD_GET_LIST_POSITION:
        if (!lparam)
            return 1;
        session->FillInfoAboutPos(reinterpret_cast<fxdListPositions*>(lparam));
        return 0;
    case FXD_GET_LIST_ORDERS:
        if (!lparam)
            return 1;
        session->FillInfoAboutOrders(reinterpret_cast<fxdListOrder*>(lparam));
        return 0;
    case FXD_SHOW_REPORT:
    case FXD_SHOW_PROPERTY:
        if (!working)
            return loginFirst();
        // Posted rather than called, so the owner acts from its event loop after this request has
        // returned. Qt deletes the event once it is delivered.
        if (QObject* owner = session->owner()) {
            if (message == FXD_SHOW_REPORT)
                QCoreApplication::postEvent(owner, new events::EventPosition(4, nullptr, nullptr));
            else
                QCoreApplication::postEvent(owner, new QEvent(QEvent::Type(events::ShowSettings)));
        }
        return 0;
    case FXD_CHANGE_PASSWORD:
    case FXD_CHANGE_DEPO:
    case FXD_LOG_OUT:
    case FXD_REPLENISH_DEMO_ACCOUNT:
        if (!working)
            return loginFirst();
        if (standard && message == FXD_LOG_OUT)
            standard->LogOut();
        else if (standard && message == FXD_CHANGE_PASSWORD)
            standard->ChangePasswordDlg();
        else if (standard && message == FXD_CHANGE_DEPO)
            standard->ChangeDepoForVirt();
        else if (standard && message == FXD_REPLENISH_DEMO_ACCOUNT)
            standard->ReplenishDemoAcc();
        return 0;
    case FXD_SHOW_DEALING_PROTOCOL: {
        // Shown whether or not the session works, and answered 1 afterwards rather than 0.
        const QString text = QString::asprintf("Version Protocol: %d ", 156) + QStringLiteral("\r\nData Server: ") +
            session->version(tcData).getVersionStr() + QStringLiteral("\r\nDealer Server: ") +
            session->version(tcDealer).getVersionStr();
        QMessageBox box(QMessageBox::Information, dealing::Text("EX0432", "Versions info"), text, QMessageBox::Ok);
        dealing::runModal(box);
        return 1;
    }
    default:
        return 0;
    }
}

int CIdsModule::subscribeEvent(const char* name, void* object)
{
    FX_MESSAGE_CALLBACK send = CModule::SendCallback();
    if (!send)
        return -1;
    coreSubscribeEvent record;
    std::memset(&record, 0, sizeof(record));
    // One unit less than the field is copied, so the zeroed last byte always ends the name; a
    // longer name is cut.
    std::strncpy(record.name, name, sizeof(record.name) - 1);
    // Handle and object are what CoreRecivEvent expects back as receiver and receiverObject, so
    // the object given here decides who handles the event.
    record.handle = m_dealingHandle;
    record.object = object;
    record.mask = -1;
    return send(CoreHandle(), CORE_SUBSCRIBE_EVENT, reinterpret_cast<FX_WPARAM>(&record), 0);
}

int CIdsModule::CoreRecivEvent(FXEvent* event)
{
    if (!event || event->receiver != m_dealingHandle)
        return 1;
    // Events for the component are not handled here; the answer 0 only says they are no error.
    if (event->receiverObject == &m_component)
        return 0;
    if (event->receiverObject != this)
        return 0;
    switch (event->code) {
    case GAME_MODE_ON:
        if (!event->payload)
            return 1;
        // Mode and game address must both be set before ReConnect, because GetAddressForName gives
        // out m_game only in game mode.
        m_mode = ModeGame;
        ::ReadGameModeServersAddress(*static_cast<const TransportConfig*>(event->payload), m_game);
        m_component.ReConnect();
        return 0;
    case GAME_MODE_OFF:
        if (!event->payload)
            return 1;
        // The sessions leave while the mode is still game mode. It turns normal only after the
        // real addresses have been read again.
        m_component.ExitGM();
        ReadServersAddress();
        m_mode = ModeNormal;
        return 0;
    default:
        // Any other code is taken for a skin change and its payload read as a skin record.
        // Subscribing this object to a further event therefore needs its own case above.
        return ChangeSkinData(event->payload);
    }
}

int CIdsModule::ChangeSkinData(void* skin)
{
    if (!skin)
        return 1;
    const auto* record = static_cast<const mwiSkinDate*>(skin);
    // A skin message can arrive before StartIdsModule has created the object.
    if (!m_skin)
        m_skin = std::make_unique<CSkinTerminalData>();
    // The capacities must not exceed the units in the two fields. Loading comes before the posts
    // below, so each widget finds the new skin when it handles its event.
    m_skin->LoadSkin(textOf(record->path, 1024), textOf(record->name, 1024));
    for (CIDSWidget* widget : m_component.widgets())
        if (auto* object = dynamic_cast<QObject*>(widget))
            QCoreApplication::postEvent(object, new QEvent(static_cast<QEvent::Type>(SkinEventType)));
    return 0;
}

int CIdsModule::EmitEventOrder(void* session, fxdOrder* record, int code)
{
    return m_emitter.EmitEventOrder(session, record, code);
}

int CIdsModule::EmitEventPosition(void* session, fxdPosition* record, int code)
{
    return m_emitter.EmitEventPosition(session, record, code);
}

int CIdsModule::EmitEventObject(fxdChangeStateIdsObject* record, int code)
{
    return m_emitter.EmitEventObject(record, code, m_running != 0);
}

int CIdsModule::EmitEventDealer(fxdDealAccount* record, int code)
{
    return m_emitter.EmitEventDealer(record, code);
}

void CIdsModule::GetProxyData(mwiProxyState& state)
{
    // Zeroed before the checks, so a caller without a main window gets an empty state rather than
    // leftovers.
    std::memset(&state, 0, sizeof(state));
    FX_MESSAGE_CALLBACK send = CModule::SendCallback();
    if (!send || !m_mainWindow)
        return;
    send(m_mainWindow, MWI_GET_PROXY_STATE, reinterpret_cast<FX_WPARAM>(&state), 0);
    // Decodes in place and must run once, after the main window has filled the record.
    DecodeProxyCredentials(state);
}

void CIdsModule::SendStateStr(const QString& text)
{
    FX_MESSAGE_CALLBACK send = CModule::SendCallback();
    if (!send || !m_statusBar)
        return;
    msb_message message;
    std::memset(&message, 0, sizeof(message));
    // At most 255 units go into the zeroed field: a text of 300 loses its last 45.
    const QString cut = text.left(255);
    for (int i = 0; i < cut.size(); ++i)
        message.text[i] = cut.at(i).unicode();
    message.timeout = -1;
    send(m_statusBar, MSB_ADD_MESSAGE, reinterpret_cast<FX_WPARAM>(&message), 0);
}

QString CIdsModule::ReadDescSymbol(const QString& name)
{
    FX_MESSAGE_CALLBACK send = CModule::SendCallback();
    if (!send || !m_quotes)
        return QString();
    struct
    {
        unsigned short name[255];
        unsigned short description[1024];
    } record;
    // 255 and 1024 units of two bytes make 510 + 2048 = 2558. The receiver works by this layout,
    // so neither the sizes nor the order may change.
    static_assert(sizeof(record) == 2558, "find description record");
    std::memset(&record, 0, sizeof(record));
    // Leaves the last of the 255 units zero, so the name always ends within its field.
    const QString cut = name.left(254);
    for (int i = 0; i < cut.size(); ++i)
        record.name[i] = cut.at(i).unicode();
    send(m_quotes, FXTR_FIND_DESC_SYMBOL, reinterpret_cast<FX_WPARAM>(&record), 0);
    // The conversion below reads up to a zero, so one is forced at the end. If the receiver wrote
    // nothing, the zeroed field gives an empty string.
    record.description[1023] = 0;
    return QString::fromUtf16(record.description);
}

QString CIdsModule::Text(const char* key, const char* englishDefault) const
{
    const QString text = tr(key, englishDefault);
    // A result equal to the key counts as untranslated: "EX0014" returned for "EX0014" shows the
    // English default, as an empty result does.
    return text.isEmpty() || text == QLatin1String(key) ? QString::fromUtf8(englishDefault) : text;
}

int CIdsModule::LanguageCode() const
{
    return GetTypeLanguage(CModule::SendCallback(), CoreHandle());
}

QString CIdsModule::getTransportCfgPath() const
{
    FX_MESSAGE_CALLBACK send = CModule::SendCallback();
    if (!send)
        return QString();
    coreFolderPath record;
    std::memset(&record, 0, sizeof(record));
    record.type = FX_FOLDER_SHARED_SETTINGS;
    // Any answer other than 0 counts as failure and gives an empty path.
    if (send(CoreHandle(), CORE_GET_FOLDER_PATH, reinterpret_cast<FX_WPARAM>(&record), 0) != 0)
        return QString();
    record.path[1023] = 0;
    const QString folder = QString::fromUtf16(record.path);
    // An empty folder must stay an empty path, since "/transport.cfg" alone would name a file in
    // the root folder.
    return folder.isEmpty() ? QString() : folder + "/transport.cfg";
}

// Refreshes both address sets in place on each call. The leading :: in the body is needed because
// this member hides the free function of the same name.
void CIdsModule::ReadServersAddress()
{
    ::ReadServersAddress(getTransportCfgPath(), m_real, m_virtual);
}

AddressServer* CIdsModule::ReadVirtServersAddress()
{
    ReadServersAddress();
    return &m_virtual;
}

AddressServer* CIdsModule::GetAddressForName(const char* login, int kind)
{
    if (!login)
        return nullptr;
    // The text of the login does not choose the server; mode and kind do. In game mode only kind 0
    // gets the game server, and other kinds still get the real one. The result points to a member
    // that a later read overwrites, so the caller must not free it.
    if (m_mode == ModeGame && kind == 0)
        return &m_game;
    ReadServersAddress();
    return &m_real;
}

void CIdsModule::DoProxyConnect(mwiTesProxy* record)
{
    if (!record)
        return;
    // The proxy is tried against the real server's address, also while game mode is on.
    ReadServersAddress();
    ::DoProxyConnect(record, m_real);
}

QString CIdsModule::GetWorkDirectory()
{
    FX_MESSAGE_CALLBACK send = CModule::SendCallback();
    if (!send || !m_mainWindow)
        return QString();
    auto record = std::make_unique<mwiGetWorkFolder>();
    std::memset(record.get(), 0, sizeof(mwiGetWorkFolder));
    send(m_mainWindow, MWI_GET_WORK_FOLDER, reinterpret_cast<FX_WPARAM>(record.get()), 0);
    // The folder is read from the very start of the record, at most 1024 units, so it has to
    // remain the record's first field.
    const unsigned short* first = reinterpret_cast<const unsigned short*>(record.get());
    int n = 0;
    while (n < 1024 && first[n] != 0)
        ++n;
    return QString::fromUtf16(first, n);
}

QString CIdsModule::SettingsDocumentPath(const QString& workFolder)
{
    // The appended name has 19 units, so a work folder of up to 235 units fits and one of 236 is
    // refused.
    const QString path = workFolder + SettingsDocument;
    // The record holds 254 units and the zero; a cut path would name
    // another file, so a longer one is refused.
    if (path.size() > 254) {
        idsLog().addMessage(QStringLiteral("Settings document path too long in <CIdsModule::getDefaultXml>"), 0);
        return QString();
    }
    return path;
}

// The caller owns the returned object and gives it back through saveDefaultXml, which closes the
// document and deletes the object. Null means there was no callback, no usable path or no opened
// document.
CXMLWorkData* CIdsModule::getDefaultXml()
{
    FX_MESSAGE_CALLBACK send = CModule::SendCallback();
    if (!send)
        return nullptr;
    const QString path = SettingsDocumentPath(GetWorkDirectory());
    if (path.isEmpty())
        return nullptr;
    coreXmlFile record;
    std::memset(&record, 0, sizeof(record));
    for (int i = 0; i < path.size(); ++i)
        record.path[i] = path.at(i).unicode();
    send(CoreHandle(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&record), 0);
    // Still null from the memset if the core did not open the file.
    if (!record.document)
        return nullptr;
    return new CXMLWorkData(CoreHandle(), record.document, "ParameterIndicators", send);
}

void CIdsModule::saveDefaultXml(CXMLWorkData* data)
{
    if (!data)
        return;
    coreSzNode node{};
    // The document handle must be taken out before the object is deleted, as the core needs it to
    // close the file.
    data->fillNodeData(node);
    if (FX_MESSAGE_CALLBACK send = CModule::SendCallback())
        send(CoreHandle(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(node.document), 0);
    // Deleted even when there is no callback to close the document with; the caller's pointer is
    // invalid from here on.
    delete data;
}
