/*
 * Connects the quote table windows with the core, the quote providers and the dealing accounts.
 * OnCreateInterfaces registers the module, then OnStart completes the link, finds the providers
 * and fills the registry. Later messages enter through OnMessage and are spread by handle to the
 * registry, a window or the account list; new values come back from the registry through writeData
 * to the window they are meant for. Window pointers from messages are looked up in m_windows
 * before they are used. While m_closing or m_serversChanging is set, quotes are dropped.
 */
#include "modules/quotetable/tablemodule.h"

#include "modkit/module/translatemanager.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/records/quoterecords.h"
#include "modkit/records/transportconfig.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/quotetable/guilistview.h"
#include "modules/quotetable/tablewidget.h"
#include "modules/quotetable/tabletext.h"

#include <QApplication>
#include <QBuffer>
#include <QMetaObject>
#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// Offset of the company text in the edition's customisation record.
constexpr int CompanyTextOffset = 4108;

// The value is only compared with the addresses of the application's live widgets and never
// dereferenced, so an address that matches none of them gives null instead of a crash.
QWidget* knownWidget(intptr_t value)
{
    if (!value)
        return nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (reinterpret_cast<intptr_t>(widget) == value)
            return widget;
    return nullptr;
}

// The comparison stops at the size of the name field, so a name that fills the field without a
// terminating zero is not read past its end.
bool namedEvent(const FXEvent& event, const char* name)
{
    return std::strncmp(event.name, name, sizeof(event.name)) == 0;
}
} // namespace

// Outside any namespace: the macro declares the resource's registration function.
static void initResources()
{
    Q_INIT_RESOURCE(quotetable);
}

CTableModule::CTableModule()
    : CModule("Zerv.Tables module", 1, 1, 23, "CTableModule", QStringLiteral("CTranslateTable"))
{
    m_info.build = 55;
    initResources();
    std::memset(m_customize, 0, sizeof(m_customize));
    std::memset(&m_skin, 0, sizeof(m_skin));
    // The registry holds a reference to m_link, not a copy, so the link can be filled in stages:
    // the sink here, the handle at registration, the callback and core at start. Until the
    // callback is set, sendTo returns 0.
    m_link.sink = this;
}

CTableModule::~CTableModule()
{
    try {
        // Each window leaves the list as it goes (its destroyed handler):
        // deleted from a copy, none is deleted twice or skipped.
        const std::vector<QPointer<CTableWidget>> windows(m_windows.begin(), m_windows.end());
        // With the list emptied first, the destroyed handlers find nothing to erase while the loop
        // runs over the copy. A window that went together with an earlier one reads as null in its
        // QPointer, and deleting null does nothing.
        m_windows.clear();
        for (const QPointer<CTableWidget>& window : windows)
            delete window.data();
        // The registry goes after the windows, so a window that unsubscribes during its
        // destruction still finds it.
        delete m_registry;
        m_registry = nullptr;
        for (CTrading* account : m_accounts)
            delete account;
        m_accounts.clear();
    } catch (...) {
        ReportUnknownThrow("~CTableModule");
    }
}

// Compares addresses only, so it may be asked about a pointer to a window that is already gone.
// Handlers call it before they touch a window named by a message.
bool CTableModule::isWindow(const void* window) const
{
    if (!window)
        return false;
    return std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end();
}

// Asks the core twice: first for the number of interfaces of the type, then for their handles in
// an array of that size. The output is emptied at once, so each early return leaves an empty list.
void CTableModule::findInterfaces(const char* type, std::vector<void*>& handles)
{
    handles.clear();
    if (!SendCallback())
        return;
    coreNameInterface query;
    std::memset(&query, 0, sizeof(query));
    qtable::toLatin1Field(query.type, sizeof(query.type), QString::fromLatin1(type));
    int32_t count = 0;
    SendCallback()(CoreHandle(), CORE_GET_COUNT_INTERFACE, reinterpret_cast<FX_WPARAM>(&query),
                   reinterpret_cast<FX_LPARAM>(&count));
    // The count stays 0 if the core does not answer; the upper limit keeps a wrong answer from
    // causing a huge allocation.
    if (count <= 0 || count > 4096)
        return;
    std::vector<void*> found(size_t(count), nullptr);
    // The word carries the room in the array to the core and is read back as the number of handles
    // written.
    query.word = count;
    query.pointer = found.data();
    SendCallback()(CoreHandle(), CORE_GET_INTERFACE, reinterpret_cast<FX_WPARAM>(&query), 0);
    // The number is held to the array's size: with room for 3, an answer of 5 counts as 3 and an
    // answer of -1 as 0. Null handles are left out below.
    const int written = qBound(0, int(query.word), int(count));
    for (int i = 0; i < written; ++i)
        if (found[size_t(i)])
            handles.push_back(found[size_t(i)]);
}

int CTableModule::OnCreateInterfaces(int, char**)
{
    try {
        void* handle = RegisterInterface(iface::WindowComponent, iface::OwnerTolmar, iface::TableComponent, this);
        // receiveEvent and skinEvent compare an event's receiver with this handle, so it has to be
        // stored before events can be accepted.
        SetOwnInterface(handle);
        m_link.ownHandle = handle;
        SubscribeEvent(DealingEventName);
        // Game mode and competition mode change the quote servers.
        SubscribeEvent(QString::fromLatin1(kGameModeEventName));
        SubscribeEvent(QString::fromLatin1(kCompetitionModeEventName));
        insertTexts();
    } catch (...) {
        ReportUnknownThrow("CORE_CREATE_INTERFACE");
    }
    return 0;
}

int CTableModule::OnStart(int, char**)
{
    try {
        // The link has to be complete before refreshLists, which creates the registry that sends
        // its requests through it.
        m_link.send = SendCallback();
        m_link.core = CoreHandle();
        m_link.ownHandle = OwnInterface();
        m_mainWindow = getInterface(iface::MainWindow, QString(), iface::OwnerTolmar);
        findInterfaces(iface::Candle, m_providers);
        for (void* provider : m_providers) {
            // The cast fixes which base address the provider receives: the module is also a
            // CQuoteSink, so a plain this could be a different address. The record lives for one
            // turn of the loop, so its pointer is valid only during the call.
            CORE_OBJECT_SYSTEM identity{OwnInterface(), static_cast<CModule*>(this)};
            SendCallback()(provider, FXTR_SUBSCRIBE_SYMBOL_LIST, reinterpret_cast<FX_WPARAM>(&identity), 0);
        }
        refreshLists();
        // The provider names are read after refreshLists, because the registry knows no provider
        // before that.
        m_posts.clear();
        if (m_registry)
            m_registry->getListPost(m_posts);
        std::vector<void*> dealing;
        findInterfaces(iface::Dealing, dealing);
        m_dealingCount = int(dealing.size());
        SubscribeEvent(SkinEventName);
    } catch (...) {
        ReportUnknownThrow("CORE_START_MODULE");
    }
    return 0;
}

int CTableModule::OnMainWindowLoaded(FX_WPARAM, FX_LPARAM)
{
    m_closing = false;
    void* record = nullptr;
    if (SendCallback())
        SendCallback()(CoreHandle(), CORE_GET_NAME_COMPANY, reinterpret_cast<FX_WPARAM>(&record), 0);
    if (record) {
        // Copies the full size of m_customize, so the core's record must be at least that long.
        // getCaption reads the copy only once the flag below is set.
        std::memcpy(m_customize, record, sizeof(m_customize));
        m_haveCustomize = true;
    }
    return 0;
}

int CTableModule::OnStop()
{
    return 0;
}

// Registers the English texts under the keys that this code passes to tr, such as C0100 for the
// component's name and the window caption. Without a translation manager nothing is registered.
void CTableModule::insertTexts()
{
    CTranslateManager* texts = GetTranslateManager();
    if (!texts)
        return;
    static const char* const table[][2] = {
        {"C0009Color", "Color"},
        {"C0017Font", "Font"},
        {"C0018FontColor", "Font color"},
        {"C0030Propes", "Properties"},
        {"C0035SetAsDef", "Save as default"},
        {"C0066None", "None"},
        {"C0090", "Default parameters"},
        {"C0100", "Table"},
        {"Tab0002", "Row"},
        {"Tab0003", "Comments"},
        {"Tab0004", "Row properties"},
        {"Tab0005", "Show row highlight"},
        {"Tab0006", "Highlights row"},
        {"Tab0008", "Window properties"},
        {"Tab0009", "Heading properties"},
        {"Tab0011", "Window color"},
        {"Tab0012", "Window font"},
        {"Tab0013", "Window font color"},
        {"Tab0014", "Table heading color"},
        {"Tab0015", "Table heading font"},
        {"Tab0016", "Table heading font color"},
        {"Tab0017", "Quote rise color"},
        {"Tab0018", "Quote fall color"},
        {"Tab0019", "Quote rise font color"},
        {"Tab0020", "Quote fall font color"},
        {"Tab0021", "Color Up"},
        {"Tab0022", "Color Down"},
        {"Tab0025", "Arrow Up"},
        {"Tab0026", "Arrow Down"},
        {"Tab0027Message", "Arrow Up color"},
        {"Tab0028Message", "Arrow Down color"},
        {"Tab0029", "Show empty row"},
        {"Tab0030", "Makes empty row visible"},
        {"Tab0031", "Columns"},
        {"Tab0031", "Columns"},
        {"Tab0034", "Arrow"},
        {"Tab0035", "Highlight"},
        {"Tab0036", "Highlight and Arrow"},
        {"Tab0040", "Columns highlight"},
        {"Tab0042Message", "Select 'Yes' to show column."},
        {"Tab0043Message", "Select 'Yes' for corresponding arrow in cell"},
        {"Tab0044Message", "Select 'Yes' to highlight cell."},
        {"Tab0045", "Font color Up"},
        {"Tab0046", "Font color Down"},
        {"Tab0047", "Display type"},
        {"M0102", "Add"},
        {"M0036", "Instruments"},
        {"Tab0048", "Deal"},
        {"Tab0049", "Order"},
        {"Tab0050", "Add order"},
        {"Tab0051", "Deal"},
        {"Tab0052", "Close position"},
        {"Tab0053", "Currency pair"},
        {"Tab0054", "Instrument"},
        {"Tab0055", "Rate"},
    };
    for (const auto& entry : table)
        texts->InsertTranslate(entry[0], entry[1]);
}

// Runs at start and whenever a provider reports a changed instrument list. The registry is created
// once and then updated in place, so it is not replaced under windows that use it; the rows are
// refreshed only after all providers have been read.
void CTableModule::refreshLists()
{
    if (!m_registry)
        m_registry = new CListInterface(m_link);
    for (void* provider : m_providers)
        m_registry->updateListInterface(provider);
    // The size is read anew on each turn and no iterator is held, so a change of the window list
    // during refreshRows does not leave the loop on an invalid iterator.
    for (size_t i = 0; i < m_windows.size(); ++i)
        m_windows[i]->refreshRows();
}

// Catches whatever handle throws, so that no exception passes into the caller; the message then
// counts as answered with 0.
int CTableModule::OnMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    try {
        return handle(object, message, wparam, lparam);
    } catch (...) {
        ReportUnknownThrow("ReceiveMessage");
        return 0;
    }
}

int CTableModule::handle(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    switch (message) {
    case CORE_LOAD_REQUEST:
    case CORE_SAVE_REQUEST:
        serialize(reinterpret_cast<void*>(wparam), reinterpret_cast<coreSzNode*>(lparam), message == CORE_LOAD_REQUEST);
        return 0;
    case CORE_MAINWINDOW_ISCLOSE:
        m_closing = true;
        return 0;
    case CORE_RECIVE_EVENT:
        return receiveEvent(reinterpret_cast<FXEvent*>(wparam));
    case CORE_CHANGE_GLOBAL_PARAMETERS:
        return wparam ? 0 : 1;
    case MWI_CHANGE_NAME_SKIN:
        // The skin is only stored here; skinEvent stores it and also hands it to the windows.
        if (wparam)
            std::memcpy(&m_skin, reinterpret_cast<const void*>(wparam), sizeof(m_skin));
        return 0;
    case FXTR_CHANGE_LIST_INSTRUMENT:
        refreshLists();
        return 0;
    case FXTR_UPDATE_QUOTE:
        // wparam is the subscriber object that the provider was given for the instrument, lparam
        // the new quote. Quotes that arrive during closing or a change of servers are lost, not
        // kept for later.
        if (!m_closing && !m_serversChanging)
            CListInterface::updateDPACandel(reinterpret_cast<void*>(wparam),
                                            reinterpret_cast<const fxtrUpdateQuote*>(lparam));
        return 0;
    case CORE_CHANGE_CONNECT: {
        // The quote provider tells its subscribers that an instrument's feed
        // stopped (the connection lost or silent, the terminal offline): a
        // price shown as current that is not would be a wrong figure, so the
        // row reads "n/a", as after a change of servers, until the
        // instrument's next quote. Data that started again changes nothing
        // before that quote arrives.
        const auto* state = reinterpret_cast<const coreStateConnect*>(lparam);
        if (state && state->lost != 0 && m_registry)
            m_registry->feedLost(reinterpret_cast<const void*>(wparam));
        return 0;
    }
    case FX_WINDOWCOMPONENT_GET_NAME:
        getName(reinterpret_cast<nameComponent*>(wparam));
        return 0;
    case FX_WINDOWCOMPONENT_CREATE:
        createWindow(reinterpret_cast<CREATEWINDOWCOMPONENT*>(wparam));
        return 0;
    case FX_WINDOWCOMPONENT_DELETE:
        deleteWindow(reinterpret_cast<void*>(wparam));
        return 0;
    case FX_WINDOWCOMPONENT_RESIZE: {
        auto* window = reinterpret_cast<CTableWidget*>(wparam);
        // The window takes the full size of its parent; without a parent there is nothing to
        // measure and it keeps its size.
        if (isWindow(window) && window->parentWidget())
            window->resize(window->parentWidget()->width(), window->parentWidget()->height());
        return 0;
    }
    case FX_WINDOWCOMPONENT_ADD_QNPA: {
        auto* window = reinterpret_cast<CTableWidget*>(wparam);
        auto* list = reinterpret_cast<const INDICATOR_DESCRIPTION_LIST*>(lparam);
        // A missing window or list is answered with -1, but a window that is not in the list with
        // 0.
        if (!window || !list)
            return -1;
        if (!isWindow(window))
            return 0;
        QString name;
        // Only the first item of the list is used. An empty list still reaches AddSymbol, with an
        // empty name.
        if (list->count > 0 && list->items)
            name = qtable::fromUtf16Field(list->items[0].name, 255);
        window->AddSymbol(name);
        return 0;
    }
    case FX_WINDOWCOMPONENT_TAKE_FOCUS: {
        auto* window = reinterpret_cast<CTableWidget*>(wparam);
        if (isWindow(window)) {
            window->setFocus(Qt::OtherFocusReason);
            window->ShowPropertyPage();
            window->grid()->showPropertyColumn();
        }
        return 0;
    }
    case FX_WINDOWCOMPONENT_SHOW: {
        auto* window = reinterpret_cast<CTableWidget*>(wparam);
        if (isWindow(window))
            window->setVisible(true);
        return 0;
    }
    case FX_WINDOWCOMPONENT_PRINT: {
        auto* window = reinterpret_cast<CTableWidget*>(wparam);
        if (isWindow(window))
            window->printTable();
        return 0;
    }
    case FX_WINDOWCOMPONENT_GET_UNAME:
        getUName(reinterpret_cast<fxwcNameCompUnicode*>(wparam));
        return 0;
    case FX_WINDOWCOMPONENT_GET_UNAME_DATA:
        if (lparam)
            qtable::toUtf16Field(reinterpret_cast<unsigned short*>(lparam), 500, QStringLiteral("Table"));
        return 0;
    case FX_WINDOWCOMPONENT_GET_CAPTION:
        getCaption(reinterpret_cast<CORE_OBJECT_SYSTEM*>(wparam), reinterpret_cast<fxwndCaption*>(lparam));
        return 0;
    case PROPERTY_CHANGE_DATA: {
        auto* change = reinterpret_cast<PROPERTY_CHANGE*>(wparam);
        // Only a change marked with apply equal to 1 is carried out, and only if its object is a
        // listed window.
        if (change && change->apply == 1 && isWindow(change->object))
            static_cast<CTableWidget*>(change->object)->ApplyPropertyPage(change);
        return 0;
    }
    default:
        Q_UNUSED(object);
        return 0;
    }
}

void CTableModule::createWindow(CREATEWINDOWCOMPONENT* record)
{
    if (!record)
        return;
    try {
        // Host widgets travel as pointers; only widgets this application
        // knows are used.
        QWidget* parent = knownWidget(record->parentWindow);
        QWidget* host = knownWidget(record->clientWindow);
        auto* window = new CTableWidget(this, OwnInterface(), parent, host, nullptr, Qt::WindowFlags());
        record->component = window;
        window->setVisible(true);
        // The window is listed before its rows are started, because writeData delivers only to
        // listed windows: values pushed earlier would be dropped.
        m_windows.push_back(window);
        // A host that goes first takes the window with it: it leaves the list.
        QObject::connect(window, &QObject::destroyed, [this, window]() {
            m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
        });
        updateListCorridorValues(window);
        window->startQuarneRows();
    } catch (...) {
        ReportUnknownThrow("FX_WINDOWCOMPONENT_CREATE");
    }
}

void CTableModule::deleteWindow(void* window)
{
    auto found = std::find(m_windows.begin(), m_windows.end(), window);
    if (found == m_windows.end())
        return;
    CTableWidget* table = *found;
    // Taken out of the list before the delete, so nothing that runs during the destruction finds
    // the window there. The destroyed handler then has nothing to erase, and a repeated request
    // for the same window ends above.
    m_windows.erase(found);
    delete table;
}

void CTableModule::serialize(void* window, coreSzNode* node, bool load)
{
    if (!window || !node || !isWindow(window))
        return;
    try {
        // Works on the node that the core supplies, and the wrapper lives only for this call. When
        // saving, the window first puts its values into the wrapper and writeParameters follows;
        // when loading, nothing is written.
        CXMLWorkData data(CoreHandle(), node->document, node->node, SendCallback());
        static_cast<CTableWidget*>(window)->Serialize(&data, load);
        if (!load)
            data.writeParameters();
    } catch (...) {
        ReportUnknownThrow(load ? "CORE_LOAD_REQUEST" : "CORE_SAVE_REQUEST");
    }
}

int CTableModule::receiveEvent(FXEvent* event)
{
    // Once the main window is closing, every event is refused with -1, before its record is looked
    // at.
    if (m_closing)
        return -1;
    if (!event)
        return 0;
    switch (event->code) {
    case FXD_ADD_ACCOUNT:
    case FXD_DEL_ACCOUNT:
    case FXD_CHANGE_CORRIDOR:
        if (event->receiver != OwnInterface())
            return 0;
        event->receiverObject = static_cast<CModule*>(this);
        // The two account routines check for a null payload themselves; the corridor update is
        // checked here, as is the registry, which does not exist before OnStart.
        if (event->code == FXD_ADD_ACCOUNT)
            addAccount(static_cast<const fxdDealAccount*>(event->payload));
        else if (event->code == FXD_DEL_ACCOUNT)
            deleteAccount(static_cast<const fxdDealAccount*>(event->payload));
        else if (event->payload && m_registry)
            m_registry->updateCorridorInfo(static_cast<const fxdListCorrInstrInfo*>(event->payload));
        return 0;
    case MWI_CHANGE_NAME_SKIN:
        return skinEvent(event);
    case GAME_MODE_ON:
    case GAME_MODE_OFF:
    case COMPETITION_MODE_ON:
    case COMPETITION_MODE_OFF:
        // The code alone does not decide: the event must be addressed to this module and carry one
        // of the two mode names, otherwise the prices stay.
        if (event->receiver != OwnInterface() ||
            !(namedEvent(*event, kGameModeEventName) || namedEvent(*event, kCompetitionModeEventName)))
            return 0;
        serversChanged();
        return 0;
    default:
        return 0;
    }
}

void CTableModule::serversChanged()
{
    // The rows read "n/a" until the first quote of the new servers, as at a
    // fresh start: a price of the recording is not the account's, nor the
    // other way round.
    if (m_registry)
        m_registry->clearPrices();
    // The quote transport hands on what the old servers sent before it
    // switches, and it may hear of the switch after this module does; the new
    // servers' quotes come through the event loop.
    m_serversChanging = true;
    if (!m_queue)
        m_queue = std::make_unique<QObject>();
    // The call waits in the event queue, so it runs only after control has returned to the event
    // loop. With m_queue as its context, the call is discarded if that object is destroyed first,
    // and the module is then not touched.
    QMetaObject::invokeMethod(
        m_queue.get(), [this] { m_serversChanging = false; }, Qt::QueuedConnection);
}

void CTableModule::addAccount(const fxdDealAccount* account)
{
    if (!account)
        return;
    bool listed = false;
    // The session identifies an account, so a second report of the same session adds no second
    // record.
    for (CTrading* known : m_accounts)
        if (known->session == account->session)
            listed = true;
    if (!listed) {
        auto* record = new CTrading();
        record->module = account->dealing;
        record->session = account->session;
        // The login field is read within its bounds.
        record->name = qtable::fromLocal8BitField(account->login, sizeof(account->login));
        record->corridor = account->corridor;
        // The list owns the record; it is deleted in deleteAccount or in the destructor.
        m_accounts.push_back(record);
    }
    for (CTableWidget* window : m_windows) {
        window->grid()->updateTunnelColomns();
        window->grid()->setCorridor(account->corridor == 1);
    }
}

void CTableModule::deleteAccount(const fxdDealAccount* account)
{
    if (!account || m_accounts.empty())
        return;
    for (auto it = m_accounts.begin(); it != m_accounts.end(); ++it)
        if ((*it)->session == account->session) {
            delete *it;
            m_accounts.erase(it);
            // The erase makes the iterator invalid, so the loop has to end here; addAccount keeps
            // sessions unique, so there is no further match.
            break;
        }
    for (CTableWidget* window : m_windows) {
        // Decided anew from the accounts that remain: of two accounts with corridor 1 and 0,
        // removing the second keeps the corridor on, removing the first turns it off.
        window->grid()->setCorridor(hasCorridorAccount());
        window->grid()->updateTunnelColomns();
    }
}

bool CTableModule::hasCorridorAccount() const
{
    for (CTrading* account : m_accounts)
        if (account->corridor == 1)
            return true;
    return false;
}

// Brings a new window the corridor values that are already known, as corridor events only report
// later changes. Without a corridor account it does nothing.
void CTableModule::updateListCorridorValues(CTableWidget* window)
{
    if (!hasCorridorAccount() || !SendCallback())
        return;
    // The corridor provider is a name no module of this system registers.
    void* provider = getInterface(iface::Dealing, QStringLiteral("DealingTolmar"), iface::OwnerTolmar);
    // The check at the top guarantees a match, so the pointer is not null after the loop; with
    // several corridor accounts the last one is used.
    CTrading* account = nullptr;
    for (CTrading* known : m_accounts)
        if (known->corridor == 1)
            account = known;
    int32_t count = 0;
    SendCallback()(provider, FXD_GET_COUNT_CORR_INSTR, reinterpret_cast<FX_WPARAM>(account->session),
                   reinterpret_cast<FX_LPARAM>(&count));
    // A request without an answer leaves the count at 0 and ends here; the upper limit bounds the
    // allocation.
    if (count <= 0 || count > 100000)
        return;
    std::vector<fxdCorrInstrInfo> items(static_cast<size_t>(count));
    std::memset(items.data(), 0, sizeof(fxdCorrInstrInfo) * items.size());
    fxdListCorrInstrInfo list;
    std::memset(&list, 0, sizeof(list));
    list.count = count;
    list.items = items.data();
    SendCallback()(provider, FXD_GET_LIST_CORR_INSTR, reinterpret_cast<FX_WPARAM>(account->session),
                   reinterpret_cast<FX_LPARAM>(&list));
    // The provider may change the count when it fills the list. It is held to the allocated size,
    // so that with 10 items an answer of 12 is read as 10.
    list.count = qBound(0, int(list.count), int(count));
    window->grid()->setCorridor(true);
    if (m_registry)
        m_registry->updateCorridorInfo(&list);
}

int CTableModule::skinEvent(FXEvent* event)
{
    if (event->receiver != OwnInterface() || !event->payload)
        return 0;
    // The payload must be at least as long as m_skin. The windows are given the address of the
    // module's copy, not of the event's record.
    std::memcpy(&m_skin, event->payload, sizeof(m_skin));
    for (CTableWidget* window : m_windows)
        window->changeSkinData(&m_skin);
    return 0;
}

// Encodes the icon anew at each call. If the image cannot be loaded, nothing is written and the
// result is empty.
QByteArray CTableModule::iconPng() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPixmap(QStringLiteral(":/tablelogo.png")).save(&buffer, "PNG");
    return bytes;
}

void CTableModule::getName(nameComponent* record)
{
    if (!record)
        return;
    qtable::toLatin1Field(record->name, sizeof(record->name), tr("C0100"));
    record->word = 0;
    const QByteArray png = iconPng();
    // On entry size is the room in the caller's picture buffer, on return the length of the PNG:
    // 1024 bytes of room for a PNG of 900 gives size 900. With room for only 512 both the size and
    // the buffer stay as they were.
    if (record->size >= png.size() && record->picture) {
        record->size = png.size();
        std::memcpy(record->picture, png.constData(), size_t(png.size()));
    }
}

// Does the same as getName with a UTF-16 name of at most 500 units; the picture follows the same
// rule about its size.
void CTableModule::getUName(fxwcNameCompUnicode* record)
{
    if (!record)
        return;
    qtable::toUtf16Field(record->name, 500, tr("C0100"));
    record->word = 0;
    const QByteArray png = iconPng();
    if (record->size >= png.size() && record->picture) {
        record->size = png.size();
        std::memcpy(record->picture, png.constData(), size_t(png.size()));
    }
}

void CTableModule::getCaption(CORE_OBJECT_SYSTEM* who, fxwndCaption* caption)
{
    if (!who || !caption)
        return;
    QString company;
    // The text may run to the end of the record, so the limit is the number of two-byte units left
    // after the offset: a record of 5132 bytes would leave 1024 bytes, or 512 units.
    if (m_haveCustomize)
        company = qtable::fromUtf16Field(reinterpret_cast<const unsigned short*>(m_customize + CompanyTextOffset),
                                         (int(sizeof(m_customize)) - CompanyTextOffset) / 2);
    qtable::toUtf16Field(caption->caption, 255, company + ", " + tr("C0100"));
}

// Fills the caller's array with new copies that the module does not keep, so the caller has to
// delete them. The array needs one place for each account and at least one in any case: without
// accounts it receives a single default record.
void CTableModule::getListAccount(CTrading** array) const
{
    if (!array)
        return;
    if (m_accounts.empty()) {
        array[0] = new CTrading();
        return;
    }
    for (size_t i = 0; i < m_accounts.size(); ++i) {
        auto* copy = new CTrading();
        copy->module = m_accounts[i]->module;
        copy->session = m_accounts[i]->session;
        copy->name = m_accounts[i]->name;
        array[i] = copy;
    }
}

void CTableModule::getListInstrument(const QString& post, QStringList& list) const
{
    if (m_registry)
        m_registry->getListInstruments(post, list);
}

float CTableModule::getValueBid(const QString& post, const QString& name) const
{
    return m_registry ? m_registry->getValueBid(post, name) : 0.0f;
}

QString CTableModule::getNameFromExNamePost(const QString& exName, const QString& post) const
{
    return m_registry ? m_registry->getNameFromExNamePost(exName, post) : QString();
}

// Asks the registry first and the provider only if the registry returns a null string; an empty
// name that is not null counts as found.
QString CTableModule::getExNameFromNamePost(const QString& name, const QString& post) const
{
    if (m_registry) {
        const QString known = m_registry->getExNameFromNamePost(name, post);
        if (!known.isNull())
            return known;
    }
    void* provider = getPostInterface(post);
    if (!provider || !SendCallback())
        return QString();
    coreQuestExData question;
    std::memset(&question, 0, sizeof(question));
    qtable::toUtf16Field(question.name, 255, name);
    SendCallback()(provider, FXTR_GET_EX_NAME_SYMBOL, reinterpret_cast<FX_WPARAM>(&question), 0);
    // A symbol that is not a pair keeps its own name; for a pair the two parts are joined, so EUR
    // and USD give EUR/USD.
    if (question.names.notPair)
        return name;
    return qtable::fromUtf16Field(question.names.first, 255) + "/" + qtable::fromUtf16Field(question.names.second, 255);
}

void* CTableModule::getPostInterface(const QString& post) const
{
    return m_registry ? m_registry->getPostInterface(post) : nullptr;
}

bool CTableModule::hasInstrument(const QString& post, const QString& exName) const
{
    return m_registry && m_registry->hasInstrument(post, exName);
}

void CTableModule::subscribeDPA(void* window, const QString& exName, const QString& post)
{
    if (m_registry)
        m_registry->subscribeWidget(window, exName, post);
}

void CTableModule::unSubscribeDPA(void* window, const QString& exName, const QString& post)
{
    if (m_registry)
        m_registry->unSubscribeWidget(window, exName, post);
}

// The registry's way back to the windows. The pointer is only compared until it matches a listed
// window, so a value for a window that has gone is dropped.
void CTableModule::writeData(void* window, CInstrunment* instrument, const QString& key)
{
    for (CTableWidget* table : m_windows)
        if (table == window) {
            table->writeData(instrument, key);
            return;
        }
}

QString CTableModule::defaultXmlPath()
{
    return GetWorkFolderFromMain(this, m_mainWindow) + "/etc/TableModule.vdd";
}

// Opens the file of default parameters through the core and returns a wrapper that the caller owns
// and should pass to saveDefaultXml. Null means that no defaults are available, and callers have
// to expect it.
CXMLWorkData* CTableModule::getDefaultXml()
{
    if (!SendCallback())
        return nullptr;
    const QString folder = GetWorkFolderFromMain(this, m_mainWindow);
    // Without a work folder the path would name a file under the system's
    // /etc; a path longer than the request's field would name another file.
    if (folder.isEmpty())
        return nullptr;
    const QString path = folder + "/etc/TableModule.vdd";
    // The part added to the folder has 20 characters, so a work folder of up to 234 characters is
    // accepted.
    if (path.size() > 254)
        return nullptr;
    coreXmlFile record;
    std::memset(&record, 0, sizeof(record));
    qtable::toUtf16Field(record.path, 255, path);
    SendCallback()(CoreHandle(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&record), 0);
    if (!record.document)
        return nullptr;
    try {
        return new CXMLWorkData(CoreHandle(), record.document, "DefaultParametersTable", SendCallback());
    } catch (...) {
        return nullptr;
    }
}

// Takes ownership: the document is closed through the core and the wrapper deleted, so the caller
// must not use the pointer again.
void CTableModule::saveDefaultXml(CXMLWorkData* data)
{
    if (!data)
        return;
    coreSzNode node;
    // The document handle is held by the wrapper, so it is read out before the wrapper is deleted.
    data->fillNodeData(node);
    if (SendCallback())
        SendCallback()(CoreHandle(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(node.document), 0);
    delete data;
}
