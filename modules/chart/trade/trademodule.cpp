/*
 * Keeps the accounts, positions and orders of the core's dealing interfaces as lines for the
 * charts, with trade settings for each window. Start() finds the interfaces and subscribes to
 * their events; GetTradeData() rebuilds the whole set, while Update() handles single events and
 * normally ends in closeSteps(), which refreshes the charts. The lines are shared between windows,
 * so ApplyWindow() puts a window's settings on them when needed, and m_applied, m_appliedWindow
 * and m_appliedRevision record whose settings they carry. Others receive plain pointers to the
 * lines, so ReleaseLines() has to run before one is deleted.
 */
#include "modules/chart/trade/trademodule.h"

#include "modkit/module/interfacekey.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/skin/skin.h"
#include "modules/chart/trade/tradepropwidget.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <new>

namespace {
// The comparison stops at the size of the login field, which may be filled without a terminator. A
// null or empty name matches no account, not even one with an empty login.
bool sameName(const char* account, const char* name)
{
    return name && *name && std::strncmp(account, name, sizeof(fxdDealAccount::login)) == 0;
}

// Counts from a dealing interface never exceed what was asked for.
int bounded(int32_t count, int capacity)
{
    // With a capacity of 5, an answer of 9 becomes 5 and an answer of -1 becomes 0, so the result
    // can be used directly as a loop limit.
    return std::max(0, std::min(int(count), capacity));
}
} // namespace

CTradeModule::CTradeModule(CVGraphModule* module) : m_module(module)
{
}

// The subscription ends first, so that no event reaches this object while its lines are being
// deleted. m_event stays empty if subscribing gave no id, and then there is nothing to undo.
CTradeModule::~CTradeModule()
{
    if (m_module && m_module->SendCallback() && m_event) {
        coreUnsubscribeEvent record{m_module->OwnInterface(), this};
        m_module->SendCallback()(m_module->CoreHandle(), CORE_UNSUBSCRIBE_EVENT, reinterpret_cast<FX_WPARAM>(m_event),
                                 reinterpret_cast<FX_LPARAM>(&record));
    }
    m_positions.clear();
    m_orders.clear();
    if (shownWidget() && m_module && m_module->SendCallback())
        m_module->SendToMainWindow(PROPERTY_HIDE_PAGE, &page(), nullptr);
    forgetWidget();
}

// Lines remember the layer they were last on, and Draw() compares that pointer with an area's
// layers. This has to run before a layer is deleted, or a line would keep a stale pointer.
void CTradeModule::ForgetLayer(const CVGraphLayer* layer)
{
    for (auto& position : m_positions)
        position->ForgetLayer(layer);
    for (auto& order : m_orders)
        order->ForgetLayer(layer);
}

// Returns -1 when there is no callback. Callers that compare with 0 treat this like a refusal;
// GraphEvent() has to tell the two apart.
int CTradeModule::sendTo(void* target, int message, void* wparam, void* lparam) const
{
    if (!m_module || !m_module->SendCallback())
        return -1;
    return m_module->SendCallback()(target, message, reinterpret_cast<FX_WPARAM>(wparam),
                                    reinterpret_cast<FX_LPARAM>(lparam));
}

// ---- start ------------------------------------------------------------------------------

int CTradeModule::Start()
{
    // A repeated call answers 0 and subscribes nothing twice. The first call answers with the
    // result of creating the property page.
    if (m_started)
        return 0;
    if (m_module)
        GetInterfacesList();
    SubscribeEvents();
    FindLanguage();
    const int answer = InitProperties();
    m_started = true;
    return answer;
}

void CTradeModule::GetInterfacesList()
{
    // The old list goes before any test, so a failure below leaves no interfaces and
    // GetOrderPositionList() and GraphEvent() stop at once.
    m_dealing.clear();
    if (!m_module || !m_module->SendCallback())
        return;
    coreNameInterface key = fx::MakeInterfaceKey("DEALING", "TOLMAR", "");
    int32_t count = 0;
    sendTo(m_module->CoreHandle(), CORE_GET_COUNT_INTERFACE, &key, &count);
    if (count <= 0)
        return;
    std::vector<void*> handles;
    try {
        handles.assign(size_t(count), nullptr);
    } catch (const std::bad_alloc&) {
        return;
    }
    key = fx::MakeInterfaceKey("DEALING", "TOLMAR", "");
    // The word field carries the capacity of the array on the way in and the number of handles on
    // the way out, which is why it is read again below and bounded.
    key.word = count;
    key.pointer = handles.data();
    sendTo(m_module->CoreHandle(), CORE_GET_INTERFACE, &key);
    const int found = bounded(int32_t(key.word), count);
    // Null entries are left out, as a message sent to a null target would go to the core instead
    // of a dealing interface.
    for (int i = 0; i < found; ++i)
        if (handles[size_t(i)])
            m_dealing.push_back(handles[size_t(i)]);
}

// The id the core puts in the record is kept in m_event, and the destructor needs it, with the
// same handle and object, to unsubscribe.
int CTradeModule::SubscribeEvents()
{
    if (!m_module || !m_module->SendCallback())
        return 0;
    coreSubscribeEvent record;
    std::memset(&record, 0, sizeof(record));
    // One byte less than the field is copied, so the last byte stays zero from the memset and the
    // name is terminated.
    std::strncpy(record.name, DealingEventName, sizeof(record.name) - 1);
    record.handle = m_module->OwnInterface();
    record.object = this;
    record.mask = -1;
    const int answer = sendTo(m_module->CoreHandle(), CORE_SUBSCRIBE_EVENT, &record);
    m_event = record.id;
    return answer;
}

// The flag is false unless the current language is found and is named exactly "English"; a longer
// name that merely begins so does not match, since the terminator is compared too.
void CTradeModule::FindLanguage()
{
    m_englishMoney = false;
    if (!m_module || !m_module->SendCallback())
        return;
    coreLanguageList list{0, nullptr};
    sendTo(m_module->CoreHandle(), CORE_GET_COUNT_LANGUAGE, &list);
    // The count comes from outside and sizes the vector below, so values outside 1 to 1000 are
    // refused.
    if (list.count <= 0 || list.count > 1000)
        return;
    std::vector<coreLanguageItem> items(size_t(list.count));
    // Entries the core leaves unfilled keep current at 0 and are passed over by the search.
    std::memset(items.data(), 0, items.size() * sizeof(coreLanguageItem));
    list.list = items.data();
    sendTo(m_module->CoreHandle(), CORE_GET_LIST_LANGUAGE, &list);
    const int count = bounded(list.count, int(items.size()));
    for (int i = 0; i < count; ++i)
        if (items[size_t(i)].current == 1) {
            m_englishMoney = strncmp(items[size_t(i)].name, "English", sizeof(items[size_t(i)].name)) == 0;
            return;
        }
}

// Skips setFont() when nothing changed. Both fonts are kept because the painter resolves the
// requested font and may report a different one afterwards. If other code has set another font on
// the painter in between, the second comparison fails and the title font is set again.
void CTradeModule::UseTitleFont(QPainter& painter, const QFont& font)
{
    if (font == m_titleFont && painter.font() == m_painterFont)
        return;
    painter.setFont(font);
    m_titleFont = font;
    m_painterFont = painter.font();
}

// For a change of language: the language flag is read again first, then the texts of the windows'
// settings and those of the existing lines are renewed.
void CTradeModule::InitStrings()
{
    FindLanguage();
    for (auto& entry : m_settings)
        entry.second.texts.Translate(m_module);
    for (auto& position : m_positions)
        position->InitTexts();
    for (auto& order : m_orders)
        order->InitTexts();
}

// ---- loading ----------------------------------------------------------------------------

void CTradeModule::ReleaseLines()
{
    if (m_module)
        m_module->ReleaseTradeData();
    // The next ApplyWindow() has to put the settings on again, even for the same window at the
    // same revision.
    m_applied = false;
}

// Releasing comes first, because layers may still hold pointers obtained through GetPositionList()
// and GetOrderList().
void CTradeModule::ClearTradePrimitives()
{
    ReleaseLines();
    while (!m_positions.empty())
        m_positions.pop_back();
    while (!m_orders.empty())
        m_orders.pop_back();
}

// A full reload: existing lines are deleted and new ones built from what the interfaces report
// now. Any pointer to a line taken before this call is stale afterwards. The answer tells whether
// at least one account is known.
bool CTradeModule::GetTradeData(bool)
{
    ClearTradePrimitives();
    GetOrderPositionList();
    // The layers list the new lines before anything draws or tests them.
    if (m_module)
        m_module->RebuildTradeData();
    return !m_accounts.empty();
}

// The caller owns the new object; both callers hand it straight to m_positions. Accounts whose
// corridor field is 1 get the derived class.
CTradePosition* CTradeModule::makePosition(const fxdDealAccount& account, void* dealing, const fxdPosition* record)
{
    if (account.corridor == 1)
        return new CTradePosCorr(m_module, &account, dealing, record);
    return new CTradePosition(m_module, &account, dealing, record);
}

// Walks from interfaces to accounts to their positions and orders, each time asking for a count
// and then for a list of that size. Lines are appended, so ClearTradePrimitives() has to run
// before. A refused account count ends the whole walk, while a later failure skips just that
// interface or that account's list.
bool CTradeModule::GetOrderPositionList()
{
    if (m_dealing.empty() || !m_module)
        return false;
    m_accounts.clear();
    for (void* dealing : m_dealing) {
        fxCountIds count{0, 0};
        if (!m_module->SendCallback() || sendTo(dealing, FXD_GET_COUNT_ACCOUNT, &count) != 0)
            return false;
        if (count.total <= 0)
            continue;
        std::vector<fxdDealAccount> accounts;
        try {
            accounts.resize(size_t(count.total));
        } catch (const std::bad_alloc&) {
            continue;
        }
        std::memset(accounts.data(), 0, accounts.size() * sizeof(fxdDealAccount));
        fxdListDealAccount list{count.total, accounts.data()};
        if (sendTo(dealing, FXD_GET_LIST_ACCOUNT, &list) != 0)
            continue;
        // The interface may report another number than it announced: with 3 accounts asked for and
        // 5 reported, 3 are read, and with 2 reported the zeroed third is ignored.
        const int found = bounded(list.count, count.total);
        for (int i = 0; i < found; ++i) {
            const fxdDealAccount& account = accounts[size_t(i)];
            // The account is stored before its positions are asked for, so one without positions
            // is still found by name or session.
            m_accounts.push_back(CTradeAccountEntry{dealing, account});
            int32_t positions = 0;
            if (sendTo(dealing, FXD_GET_COUNT_POSITION, account.session, &positions) != 0 || positions <= 0)
                continue;
            std::vector<fxdPosition> records;
            try {
                records.resize(size_t(positions));
            } catch (const std::bad_alloc&) {
                continue;
            }
            std::memset(records.data(), 0, records.size() * sizeof(fxdPosition));
            fxdListPositions request{positions, records.data()};
            if (sendTo(dealing, FXD_GET_LIST_POSITION, account.session, &request) != 0)
                continue;
            const int listed = bounded(request.count, positions);
            for (int j = 0; j < listed; ++j)
                m_positions.emplace_back(makePosition(account, dealing, &records[size_t(j)]));
        }
        // Orders have a loop of their own because the one above moves on to the next account as
        // soon as positions are missing or refused; such an account can still have orders.
        for (int i = 0; i < found; ++i) {
            const fxdDealAccount& account = accounts[size_t(i)];
            int32_t orders = 0;
            if (sendTo(dealing, FXD_GET_COUNT_ORDERS, account.session, &orders) != 0 || orders <= 0)
                continue;
            std::vector<fxdOrder> records;
            try {
                records.resize(size_t(orders));
            } catch (const std::bad_alloc&) {
                continue;
            }
            std::memset(records.data(), 0, records.size() * sizeof(fxdOrder));
            fxdListOrder request{orders, records.data()};
            if (sendTo(dealing, FXD_GET_LIST_ORDERS, account.session, &request) != 0)
                continue;
            const int listed = bounded(request.count, orders);
            for (int j = 0; j < listed; ++j)
                m_orders.emplace_back(new CTradeOrder(m_module, &account, dealing, &records[size_t(j)]));
        }
        // Waits until the orders of this interface are in, since an order may be linked to one
        // that comes later in the list.
        ClearLinks();
    }
    return !m_accounts.empty();
}

// ---- events -----------------------------------------------------------------------------

namespace {
// A missing payload, or one shorter than the record, gives null; a longer one is accepted and its
// tail ignored. The event itself must not be null.
template <class Record> const Record* payloadOf(const FXEvent* event)
{
    if (!event->payload || event->payloadSize < int32_t(sizeof(Record)))
        return nullptr;
    return static_cast<const Record*>(event->payload);
}

// Compares at most the whole name field, so a name that fills it needs no terminator. Together
// with the session this identifies a position, which is matched without a number of its own.
bool sameSymbol(const fxdPosition& a, const fxdPosition& b)
{
    return strncmp(a.name, b.name, sizeof(a.name)) == 0;
}
} // namespace

// Shared end of the events: the charts are refreshed first, and once no account is left the
// property page is hidden and its widget forgotten.
void CTradeModule::closeSteps()
{
    if (m_module)
        m_module->UpdateAllTradeData();
    if (m_accounts.empty() && shownWidget()) {
        if (m_module && m_module->SendCallback())
            m_module->SendToMainWindow(PROPERTY_HIDE_PAGE, &page(), nullptr);
        forgetWidget();
    }
}

// Account events reload everything, while order and position events touch one line. A record that
// is missing or names no known line changes no line. The answer normally tells whether accounts
// are known; the early returns skip closeSteps().
bool CTradeModule::Update(FXEvent* event)
{
    if (!event)
        return false;
    switch (event->code) {
    case FXD_ADD_ACCOUNT:
        GetTradeData(true);
        break;
    case FXD_DEL_ACCOUNT:
        GetTradeData(false);
        break;
    case FXD_ADD_ORDER:
        if (const auto* record = payloadOf<fxdOrder>(event)) {
            fxdDealAccount account;
            std::memset(&account, 0, sizeof(account));
            void* dealing = nullptr;
            if (GetAccountByHandle(record->session, &account))
                dealing = GetInterfaceByAccount(&account);
            // An unknown session leaves dealing null and the order is not added, as a line needs
            // an interface to send its requests to.
            if (dealing) {
                m_orders.emplace_back(new CTradeOrder(m_module, &account, dealing, record));
                // The new line has only its defaults: the window's settings go on at the next draw.
                m_applied = false;
            }
        }
        break;
    case FXD_DEL_ORDER:
        if (const auto* record = payloadOf<fxdOrder>(event)) {
            // Order number and session have to match together, so an equal number on another
            // account does not hit the wrong line.
            auto found = std::find_if(m_orders.begin(), m_orders.end(), [record](const auto& order) {
                return order->id() == record->orderNumber && order->account().session == record->session;
            });
            if (found != m_orders.end()) {
                // Has to come before the erase, which deletes the line that layers may still point
                // to.
                ReleaseLines();
                m_orders.erase(found);
            }
            // Runs even if the order was not in the list, since others may still carry its number
            // as a link.
            ClearLinks(record);
        }
        break;
    case FXD_CHANGE_ORDER:
        if (const auto* record = payloadOf<fxdOrder>(event)) {
            auto found = std::find_if(m_orders.begin(), m_orders.end(), [record](const auto& order) {
                return order->id() == record->orderNumber && order->account().session == record->session;
            });
            if (found != m_orders.end()) {
                (*found)->Update(record);
                m_applied = false;
            }
            // The screen is refreshed whether or not the order was found.
            if (m_module)
                m_module->UpdateScreenFromTrade();
        }
        break;
    case FXD_ADD_POSITION:
        if (const auto* record = payloadOf<fxdPosition>(event)) {
            fxdDealAccount account;
            std::memset(&account, 0, sizeof(account));
            void* dealing = nullptr;
            if (GetAccountByHandle(record->session, &account))
                dealing = GetInterfaceByAccount(&account);
            if (dealing) {
                m_positions.emplace_back(makePosition(account, dealing, record));
                // Like a new order, the new position has no window settings yet, so ApplyWindow()
                // must not take the lines as up to date.
                m_applied = false;
            }
        }
        break;
    case FXD_DEL_POSITION:
        if (const auto* record = payloadOf<fxdPosition>(event)) {
            auto found = std::find_if(m_positions.begin(), m_positions.end(), [record](const auto& position) {
                return sameSymbol(position->record(), *record) && position->account().session == record->session;
            });
            if (found != m_positions.end()) {
                // Same order as for a removed order: the charts let go of the lines, then this one
                // is deleted.
                ReleaseLines();
                m_positions.erase(found);
            }
        }
        break;
    case FXD_CHANGE_POSITION: {
        const auto* record = payloadOf<fxdPosition>(event);
        // Without a full record nothing has changed, so the refresh in closeSteps() is left out as
        // well.
        if (!record)
            return false;
        auto found = std::find_if(m_positions.begin(), m_positions.end(), [record](const auto& position) {
            return sameSymbol(position->record(), *record) && position->account().session == record->session;
        });
        if (found != m_positions.end()) {
            (*found)->Update(record);
            m_applied = false;
        }
        break;
    }
    case FXD_CHANGE_STATE_IDS_OBJECT: {
        const auto* record = payloadOf<fxdChangeStateIdsObject>(event);
        if (!record)
            return false;
        // Just the pair 2 and 1 causes a reload; other values go on to closeSteps() with the lines
        // as they are.
        if (record->reserved1 == 2 && record->reserved2 == 1)
            GetTradeData(true);
        break;
    }
    case FXD_RELOAD: {
        const auto* bytes = static_cast<const unsigned char*>(event->payload);
        // The size test keeps the read of index 299 inside the payload. A zero there answers true
        // without reloading; a missing or shorter payload leads to the reload.
        if (bytes && event->payloadSize >= 300 && bytes[299] == 0)
            return true;
        GetTradeData(false);
        break;
    }
    default:
        break;
    }
    closeSteps();
    return !m_accounts.empty();
}

// ---- links between orders ---------------------------------------------------------------

void CTradeModule::ClearLinks()
{
    // An order counts as known if any line in m_orders has its number.
    auto known = [this](uint32_t id) {
        return std::any_of(m_orders.begin(), m_orders.end(), [id](const auto& order) { return order->id() == id; });
    };
    // Cuts links to unknown orders and keeps the first slot filled before the second. With links 7
    // and 9 and no order 7, the pair becomes 0 and 9, then 9 and 0.
    for (auto& order : m_orders) {
        for (int i = 0; i < 2; ++i)
            if (order->link(i) && !known(order->link(i)))
                order->setLink(i, 0);
        if (order->link(0) == 0) {
            order->setLink(0, order->link(1));
            order->setLink(1, 0);
        }
    }
}

// Does the same for one removed order, without searching the list. Orders of other sessions are
// passed over, since their numbers may coincide.
void CTradeModule::ClearLinks(const fxdOrder* removed)
{
    for (auto& order : m_orders) {
        if (order->account().session != removed->session)
            continue;
        // The second slot is cleared before the first takes its value. If both held the removed
        // number, the other order would move that number back into the first slot.
        if (order->link(1) == removed->orderNumber)
            order->setLink(1, 0);
        if (order->link(0) == removed->orderNumber) {
            order->setLink(0, order->link(1));
            order->setLink(1, 0);
        }
    }
}

// Gives positions in m_orders, or -1 for a link that is empty or not found. The indices hold until
// m_orders is next changed.
void CTradeModule::FindLinkedOrders(const CTradeOrder* order, int& first, int& second) const
{
    first = -1;
    second = -1;
    for (int link = 0; link < 2; ++link) {
        const uint32_t id = order->link(link);
        if (!id)
            continue;
        for (size_t i = 0; i < m_orders.size(); ++i)
            if (m_orders[i]->id() == id) {
                (link == 0 ? first : second) = int(i);
                break;
            }
    }
}

// ---- accounts ---------------------------------------------------------------------------

QString CTradeModule::GetAccName(int index) const
{
    if (index < 0 || index >= int(m_accounts.size()))
        return QString();
    const char* login = m_accounts[size_t(index)].account.login;
    // The length is limited to the login field, so a login without a terminator is not read past
    // its end.
    return QString::fromLocal8Bit(login, int(strnlen(login, sizeof(fxdDealAccount::login))));
}

// The first account with this login wins. GetAccountByName() walks the same list in the same
// order, so the interface and the session it returns belong to one account.
void* CTradeModule::GetInterfaceByAccountName(const char* name) const
{
    for (const CTradeAccountEntry& entry : m_accounts)
        if (sameName(entry.account.login, name))
            return entry.dealing;
    return nullptr;
}

void* CTradeModule::GetAccountByName(const char* name) const
{
    for (const CTradeAccountEntry& entry : m_accounts)
        if (sameName(entry.account.login, name))
            return entry.account.session;
    return nullptr;
}

// Just the session is compared, so the other fields of the given account may be empty.
void* CTradeModule::GetInterfaceByAccount(const fxdDealAccount* account) const
{
    if (!account)
        return nullptr;
    for (const CTradeAccountEntry& entry : m_accounts)
        if (entry.account.session == account->session)
            return entry.dealing;
    return nullptr;
}

// Copies the whole account to the caller. On false the output is untouched, which is why Update()
// zeroes it beforehand.
bool CTradeModule::GetAccountByHandle(void* session, fxdDealAccount* out) const
{
    if (!session || !out)
        return false;
    for (const CTradeAccountEntry& entry : m_accounts)
        if (entry.account.session == session) {
            *out = entry.account;
            return true;
        }
    return false;
}

// ---- requests ---------------------------------------------------------------------------

int CTradeModule::GraphEvent(bool remove)
{
    // Sends one request, for the first selected position or, if none is selected, the first
    // selected order. The operation codes differ: a position takes 1 to remove and 0 otherwise, an
    // order 2 and 1. With nothing selected the answer is 0.
    if (m_dealing.empty())
        return 0;
    for (auto& position : m_positions)
        if (position->selected) {
            fxdChangePos record;
            std::memset(&record, 0, sizeof(record));
            record.session = position->account().session;
            std::memcpy(record.instrument, position->record().name, sizeof(position->record().name));
            record.operation = remove ? 1 : 0;
            const int answer = sendTo(position->dealing(), FXD_SET_POS_WORK, &record);
            // The -1 that sendTo() gives without a callback becomes 0, while a negative answer
            // from the dealing interface is passed on.
            return answer < 0 && !(m_module && m_module->SendCallback()) ? 0 : answer;
        }
    for (auto& order : m_orders)
        if (order->selected) {
            fxdChangeOrder record;
            std::memset(&record, 0, sizeof(record));
            record.session = order->account().session;
            const uint32_t id = order->id();
            // The order number travels as 4 raw bytes placed 20 bytes after the start of the
            // instrument field; memcpy makes the write independent of alignment.
            std::memcpy(reinterpret_cast<char*>(&record) + offsetof(fxdChangeOrder, instrument) + 20, &id, 4);
            record.operation = remove ? 2 : 1;
            // The price is the one the line has at this moment, not one looked up from the
            // interface.
            record.price = order->price;
            const int answer = sendTo(order->dealing(), FXD_SET_ORDER_WORK, &record);
            return answer < 0 && !(m_module && m_module->SendCallback()) ? 0 : answer;
        }
    return 0;
}

// The record is filled for the caller in each case, also when nothing is sent. An answer of 0
// therefore does not prove that a request went out. For an unknown account the session in the
// record is null.
int CTradeModule::AddPosition(const char* account, const char* instrument, bool send, fxdChangePos& record)
{
    std::memset(&record, 0, sizeof(record));
    record.session = GetAccountByName(account);
    if (instrument)
        std::strncpy(record.instrument, instrument, sizeof(record.instrument) - 1);
    void* dealing = GetInterfaceByAccountName(account);
    // No account of that name: there is no dealing interface to ask, and a
    // null target would reach the core itself.
    if (!send || !dealing || !m_module || !m_module->SendCallback())
        return 0;
    return sendTo(dealing, FXD_SET_POS_WORK, &record);
}

// Works like AddPosition() with a price added: the record is always filled, and 0 also stands for
// a request that was not sent.
int CTradeModule::AddOrder(const char* account, const char* instrument, float price, bool send, fxdChangeOrder& record)
{
    std::memset(&record, 0, sizeof(record));
    record.session = GetAccountByName(account);
    if (instrument)
        std::strncpy(record.instrument, instrument, sizeof(record.instrument) - 1);
    record.price = price;
    void* dealing = GetInterfaceByAccountName(account);
    if (!send || !dealing || !m_module || !m_module->SendCallback())
        return 0;
    return sendTo(dealing, FXD_SET_ORDER_WORK, &record);
}

// ---- selection and tool tips ------------------------------------------------------------

void CTradeModule::SelectAll(bool selected)
{
    // Deselecting also clears the marks of linked orders, while selecting leaves these marks as
    // they are.
    for (auto& position : m_positions) {
        position->selected = selected;
        if (!selected)
            position->linkSelected = false;
    }
    for (auto& order : m_orders) {
        order->selected = selected;
        if (!selected)
            order->linkSelected = false;
    }
}

// Makes one position or order the sole selected line and marks the orders linked to it. A null
// object changes nothing, so the old selection stays; SelectAll(false) clears it.
void CTradeModule::SelectOne(CTradePrimitive* object)
{
    if (!object)
        return;
    object->selected = true;
    for (auto& position : m_positions)
        if (position.get() != object) {
            position->selected = false;
            position->linkSelected = false;
        }
    for (auto& order : m_orders)
        if (order.get() != object) {
            order->selected = false;
            order->linkSelected = false;
        }
    // The marks are set after the loops above, which would otherwise clear them again. If order 7
    // is selected and its link is 9, order 9 gets linkSelected but not selected. Positions have no
    // links and match nothing here.
    for (auto& order : m_orders)
        if (order.get() == object) {
            int first = -1;
            int second = -1;
            FindLinkedOrders(order.get(), first, second);
            if (first >= 0)
                m_orders[size_t(first)]->linkSelected = true;
            if (second >= 0)
                m_orders[size_t(second)]->linkSelected = true;
            break;
        }
}

// Positions come before orders, the same precedence as in GraphEvent(), so both take the same line
// if several are selected.
CTradePrimitive* CTradeModule::GetSelected() const
{
    for (const auto& position : m_positions)
        if (position->selected)
            return position.get();
    for (const auto& order : m_orders)
        if (order->selected)
            return order.get();
    return nullptr;
}

bool CTradeModule::IsSomeSelected() const
{
    return GetSelected() != nullptr;
}

// Texts of several lines under the point are joined with an empty line between them. Orders are
// asked just when no position is hit, so a position hides the orders beneath it.
QString CTradeModule::GetToolTipInfo(const QPoint& point, CVGraphLayer* layer)
{
    QString text;
    for (auto& position : m_positions)
        if (position->Contains(point, layer)) {
            if (!text.isEmpty())
                text += QStringLiteral("\r\n\r\n");
            text += position->GetToolTipInfo();
        }
    if (!text.isEmpty())
        return text;
    for (auto& order : m_orders)
        if (order->Contains(point, layer)) {
            if (!text.isEmpty())
                text += QStringLiteral("\r\n\r\n");
            text += order->GetToolTipInfo();
        }
    return text;
}

// Looks for the first position last placed on a layer of this area; without one nothing is drawn.
// A position not yet on a layer is passed over.
void CTradeModule::Draw(QPainter& painter, const CVGraphArea* area) const
{
    if (!area)
        return;
    const CTradePosition* first = nullptr;
    for (const auto& position : m_positions) {
        const CVGraphLayer* layer = position->lastLayer();
        if (layer && std::find(area->layers().begin(), area->layers().end(), layer) != area->layers().end()) {
            first = position.get();
            break;
        }
    }
    if (!first)
        return;
    const QRect& r = area->rect;
    // The sign of the amount decides which picture goes on top, and 0 counts as positive.
    const QPixmap& top = first->amount() >= 0 ? m_good : m_bad;
    const QPixmap& bottom = first->amount() >= 0 ? m_bad : m_good;
    // Coordinates start at the area's own corner, so the painter's origin has to be there. With
    // left 10, right 209 and a picture 16 wide, x is 209 - 10 - 1 - 16 = 182.
    painter.drawPixmap(r.right() - r.left() - 1 - top.width(), 6, top);
    painter.drawPixmap(r.right() - r.left() - 1 - bottom.width(), r.bottom() - r.top() - 1 - bottom.height(), bottom);
}

// Takes pictures and colours from the skin. A picture missing in the skin leaves the former one in
// place, while the colours of each window's settings are overwritten.
void CTradeModule::LoadSkinData()
{
    const CSkin* skin = m_module ? m_module->skin() : nullptr;
    if (skin) {
        if (!skin->goodSmile.isNull())
            m_good = skin->goodSmile;
        if (!skin->badSmile.isNull())
            m_bad = skin->badSmile;
        for (auto& entry : m_settings) {
            TradeProp& settings = entry.second;
            // The mask drops the top byte and keeps the three colour bytes: 0xFF3366CC becomes
            // 0x3366CC.
            settings.BuyColor = skin->tradeBuyColor & 0xFFFFFFu;
            settings.SellColor = skin->tradeSellColor & 0xFFFFFFu;
            settings.ActiveColor = skin->tradeActiveColor & 0xFFFFFFu;
            settings.PendingColor = skin->tradePendingColor & 0xFFFFFFu;
            settings.RemovedColor = skin->tradeRemovedColor & 0xFFFFFFu;
            settings.DoneColor = skin->tradeDoneColor & 0xFFFFFFu;
            settings.CorridorLineColor = skin->corridorLineColor & 0xFFFFFFu;
            settings.CorridorLineUpColor = skin->corridorLineUpColor & 0xFFFFFFu;
            settings.CorridorLineDownColor = skin->corridorLineDownColor & 0xFFFFFFu;
            settings.CorridorFillColor = skin->corridorFillColor & 0xFFFFFFu;
            // The higher revision makes ApplyWindow() put the new colours on the lines, even if
            // this window's settings were the last applied.
            ++settings.revision;
        }
    }
    // The lines reload their pictures even when there is no skin.
    for (auto& position : m_positions)
        position->LoadPictures();
    for (auto& order : m_orders)
        order->LoadPictures();
}

// ---- settings ---------------------------------------------------------------------------

void CTradeModule::InitDefaultStrings()
{
    // Registers the built-in text for each key, so the module's translations have an entry to
    // start from.
    if (!m_module)
        return;
    int count = 0;
    const TradeTextPair* texts = tradeTexts(count);
    for (int i = 0; i < count; ++i)
        m_module->InsertTranslate("CTranslateGraphic", texts[i].key, texts[i].text);
}

int CTradeModule::CreatePropertyPage(const QString& name, const QString& description)
{
    const CORE_OBJECT_SYSTEM owner{m_module ? m_module->OwnInterface() : nullptr, this};
    return ReInicDatePage(name, description, name, owner);
}

// The group and item numbers are kept because ShowPropertyPage() finds the widget's slot by them
// and ApplyPropertyPage() the tick for saving defaults.
int CTradeModule::InitProperties()
{
    auto tr = [this](const char* key) { return m_module ? m_module->tr(key) : QString::fromLatin1(key); };
    const int answer = CreatePropertyPage(tr("G0089"), QString());
    m_generalGroup = CreatePropertyGroup(tr("C0073General"));
    // The strings are named variables because utf16() points into the string's own buffer, which
    // has to last until the call has returned.
    const QString item = QStringLiteral("TradeProperties");
    const QString empty;
    m_widgetItem = AddPropertyWidget(m_generalGroup, item.utf16(), empty.utf16(), 205, 430);
    m_defaultGroup = CreatePropertyGroup(tr("C0090"));
    const QString asDefault = tr("C0035SetAsDef");
    m_defaultItem = AddPropertyBoolItem(m_defaultGroup, asDefault.utf16(), asDefault.utf16(), false);
    return answer;
}

// Stores the value first and then asks the main window to show the item again, so the page
// displays the new value.
void CTradeModule::SetPropertyMessage(int group, int item, const QVariant& value)
{
    PROPERTY* record = SetProperty(group, item, value);
    if (m_module && m_module->SendCallback())
        m_module->SendToMainWindow(PROPERTY_RESHOW_ITEM, &page(), record);
}

// Other methods ask here whether the page has a widget: m_shown counts just while m_alive is set.
CTradePropWidget* CTradeModule::shownWidget() const
{
    return m_alive ? m_shown : nullptr;
}

// Drops the pointers without deleting the widget. Callers that also want the page closed send the
// hide request first.
void CTradeModule::forgetWidget()
{
    m_shown = nullptr;
    m_alive = nullptr;
}

void CTradeModule::ShowPropertyPage(void* window)
{
    if (!m_module || !m_module->SendCallback())
        return;
    m_module->SendToMainWindow(PROPERTY_SHOW_TASKBAR_TAB, nullptr, nullptr);
    // A page showing another window's settings is closed and built anew; one already showing this
    // window is kept, with whatever has been entered in it.
    if (shownWidget() && shownWidget()->window() != window) {
        m_module->SendToMainWindow(PROPERTY_HIDE_PAGE, &page(), nullptr);
        forgetWidget();
    }
    m_module->SendToMainWindow(PROPERTY_SHOW_PAGE, &page(), nullptr);
    if (shownWidget())
        return;
    // The slot is looked up after the request to show the page, and the widget is created just
    // when the item is a widget item with a value.
    const PROPERTY* item = getPropertyItem(m_generalGroup, m_widgetItem);
    if (!item || item->type != PROPERTY_WIDGET || !item->value)
        return;
    auto* host = reinterpret_cast<QWidget*>(static_cast<const PROPERTY_WIDGET_VALUE*>(item->value)->window);
    // Only a live widget of this process is taken as the host.
    if (!host || !QApplication::allWidgets().contains(host))
        return;
    m_shown = new CTradePropWidget(host, window, FindProperty(window), QColor(240, 240, 233));
    m_alive = m_shown;
    m_shown->setVisible(true);
}

void CTradeModule::ApplyPropertyPage(PROPERTY_CHANGE* change)
{
    if (!change || !change->page)
        return;
    // An apply of 0 closes the page: the widget is forgotten without being read, so the settings
    // stay as they were.
    if (change->apply == 0) {
        if (shownWidget() && m_module && m_module->SendCallback())
            m_module->SendToMainWindow(PROPERTY_HIDE_PAGE, &page(), nullptr);
        forgetWidget();
        return;
    }
    // The page is copied first, because the tick for saving defaults is read from this object's
    // own copy below.
    CopyPage(*change->page);
    CTradePropWidget* widget = shownWidget();
    if (!widget)
        return;
    void* window = widget->window();
    widget->Get(FindProperty(window));
    const bool asDefault = GetPropertyItem(m_defaultGroup, m_defaultItem).toBool();
    // Called directly instead of through ApplyWindow(), so the lines take the settings even if the
    // revision has not moved.
    ChangePrimitivesParameters(window);
    if (m_module)
        m_module->UpdateAllTradeData();
    if (asDefault) {
        SaveDefaultProperties(window);
        // The tick works once: it is cleared after saving and shown again, so the next apply does
        // not overwrite the defaults unasked.
        SetPropertyMessage(m_defaultGroup, m_defaultItem, QVariant(false));
    }
}

// A window that already has settings keeps them, so calling this twice does not reset anything.
void CTradeModule::CreateProperty(void* window)
{
    if (!window || HasProperty(window))
        return;
    TradeProp settings;
    settings.texts.Translate(m_module);
    m_settings.emplace(window, settings);
}

void CTradeModule::RemoveProperty(void* window)
{
    // The page may show this window's settings: it goes before they do.
    if (m_module && m_module->SendCallback())
        m_module->SendToMainWindow(PROPERTY_HIDE_PAGE, &page(), nullptr);
    forgetWidget();
    m_settings.erase(window);
    // A later window may get the same address. Without this reset, equal address and revision
    // would make ApplyWindow() take the lines as already set for it.
    if (m_appliedWindow == window)
        m_applied = false;
}

bool CTradeModule::HasProperty(const void* window) const
{
    return m_settings.count(window) != 0;
}

// The pointer leads into m_settings and becomes stale once RemoveProperty() erases the window.
// Null means that the window has no settings.
TradeProp* CTradeModule::FindProperty(const void* window)
{
    auto found = m_settings.find(window);
    return found == m_settings.end() ? nullptr : &found->second;
}

// Puts the window's settings on each line and notes window and revision for ApplyWindow(). A
// window without settings leaves both the lines and the note alone.
void CTradeModule::ChangePrimitivesParameters(const void* window)
{
    const TradeProp* settings = FindProperty(window);
    if (!settings)
        return;
    for (auto& position : m_positions)
        position->SetAttr(*settings);
    for (auto& order : m_orders)
        order->SetAttr(*settings);
    m_appliedWindow = window;
    m_appliedRevision = settings->revision;
    m_applied = true;
}

// Saves the walk over the lines when they already carry this window's settings. If window A was
// applied at revision 3, another call for A does nothing; a call for B, or for A at revision 4,
// sets the lines again. Null means the window has no settings.
const TradeProp* CTradeModule::ApplyWindow(const void* window)
{
    const TradeProp* settings = FindProperty(window);
    if (!settings)
        return nullptr;
    if (!m_applied || m_appliedWindow != window || m_appliedRevision != settings->revision)
        ChangePrimitivesParameters(window);
    return settings;
}

// Reads or writes the defaults file for one window, depending on save. False means that nothing
// was read or written.
bool CTradeModule::DefaultDocument(void* window, bool save)
{
    TradeProp* settings = FindProperty(window);
    if (!settings || !m_module || !m_module->SendCallback())
        return false;
    const QString folder = m_module->GetWorkFolderFromMain();
    // Without a work folder the path would start at the file-system root.
    if (folder.isEmpty())
        return false;
    const QString path = folder + QStringLiteral("/etc/graph_ids.vdd");
    coreXmlFile open;
    std::memset(&open, 0, sizeof(open));
    // A longer path would be cut to another file.
    if (path.size() >= int(sizeof(open.path) / sizeof(open.path[0]))) {
        m_module->logText(QStringLiteral("Trade defaults path too long: ") + path);
        return false;
    }
    // Opening creates a missing file: reading needs none, writing makes it.
    if (!save && !QFileInfo::exists(path))
        return false;
    // The size is in UTF-16 units, two bytes each. The test above leaves room for at least one
    // more unit, which is zero from the memset and ends the path.
    std::memcpy(open.path, path.utf16(), size_t(path.size()) * sizeof(unsigned short));
    m_module->SendCallback()(m_module->CoreHandle(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&open), 0);
    if (!open.document)
        return false;
    {
        // The inner block ends the node before the document is closed, so the node does not
        // outlive the document it works on.
        CXMLWorkData node(m_module->CoreHandle(), open.document, "GraphTradeModuleDefaultParameters",
                          m_module->SendCallback());
        if (save) {
            // Clearing first keeps values from an earlier save from remaining beside the new ones.
            node.clearNode();
            settings->Write(node);
            node.writeParameters();
        } else {
            settings->Read(node);
        }
    }
    m_module->SendCallback()(m_module->CoreHandle(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(open.document), 0);
    return true;
}

// Does nothing without a node or without settings for the window, so CreateProperty() has to come
// before loading.
void CTradeModule::LoadFromXml(CXMLWorkData* node, void* window)
{
    if (TradeProp* settings = FindProperty(window); settings && node)
        settings->Read(*node);
}

// Writes into the given node and leaves storing the document to the caller.
void CTradeModule::SaveToXml(CXMLWorkData* node, void* window)
{
    if (const TradeProp* settings = FindProperty(window); settings && node)
        settings->Write(*node);
}

namespace {
// Adds to what the list already holds and skips lines it contains, so it can be called repeatedly
// on one list. The pointers stay owned by this module and are stale once the line is deleted.
template <class Line>
void appendLines(const std::vector<std::unique_ptr<Line>>& lines, const char* instrument, std::vector<Line*>& out)
{
    for (const auto& line : lines)
        if (line->NameIs(instrument) && std::find(out.begin(), out.end(), line.get()) == out.end())
            out.push_back(line.get());
}
} // namespace

void CTradeModule::GetPositionList(const char* instrument, std::vector<CTradePosition*>& out) const
{
    appendLines(m_positions, instrument, out);
}

void CTradeModule::GetOrderList(const char* instrument, std::vector<CTradeOrder*>& out) const
{
    appendLines(m_orders, instrument, out);
}
