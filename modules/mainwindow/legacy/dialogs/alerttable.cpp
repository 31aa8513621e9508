/*
 * Shows alerts in a two-level tree, with an owner row above its alert rows, and passes the user's
 * commands to the alert service. AlertInterface receives alert messages and hands them to
 * CAlertTable, which adds, updates, marks or removes entries. Commands go the other way: a row
 * fills an alertItem with copies, sendRow or SwitchAlertAll sends it, and the table's own alert
 * data stays as it is until a message comes back. The table owns the owner lists, each list owns
 * its CAlertHead objects, and the tree owns the rows, so data and rows must be removed together.
 */
#include "modules/mainwindow/legacy/dialogs/alerttable.h"

#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/legacy/layout/legacyseams.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"

#include <QAction>
#include <QDateTime>
#include <QHeaderView>
#include <QIcon>
#include <QLocale>
#include <QMenu>
#include <QResizeEvent>

#include <algorithm>
#include <cstring>
#include <new>

namespace {
QString iconFor(ShowStateAlert state)
{
    switch (state) {
    case ALERT_OFF:
        return QStringLiteral(":/defferedAlert.png");
    case ALERT_HIT:
        return QStringLiteral(":/hitAlert.png");
    default:
        return QStringLiteral(":/waitAlert.png");
    }
}

// Each alert of a record the list filled: hit cleared, state set.
void setSwitch(alertItem& record, int value)
{
    for (int i = 0; i < record.count && record.items; ++i) {
        record.items[i].hit = 0;
        record.items[i].state = value;
    }
}
} // namespace

// ---- CAlertHead

CAlertHead::CAlertHead()
{
    std::memset(&m_data, 0, sizeof(m_data));
}

CAlertHead::CAlertHead(const alertItemData& data, int32_t kind) : m_data(data), m_kind(kind) {}

CAlertHead::~CAlertHead() = default;

ShowStateAlert CAlertHead::getShowAlert() const
{
    // A switched-off alert shows as off even if it has been hit: state 0 with hit 1 gives
    // ALERT_OFF, state 1 with hit 1 gives ALERT_HIT.
    if (m_data.state == 0)
        return ALERT_OFF;
    return m_data.hit == 1 ? ALERT_HIT : ALERT_WAIT;
}

void CAlertHead::setAlarmAlert()
{
    m_data.hit = 1;
    m_data.state = 1;
}

// ---- CListAlertsItem

CListAlertsItem::CListAlertsItem(const alertItem& record, CAlertOwnerItem* row)
    : m_first(record.ownerHandle), m_second(record.tool), m_kind(record.ownerType), m_row(row)
{
    std::memcpy(m_name, record.name, sizeof(m_name));
    m_name[1023] = 0;
}

CListAlertsItem::~CListAlertsItem()
{
    // Only the data goes here; the rows belong to the tree and are deleted by delOneOwner or with
    // the tree.
    for (CAlertHead* head : m_heads)
        delete head;
}

QString CListAlertsItem::name() const
{
    return legacy::boundedUtf16(m_name, 1024);
}

CAlertHead* CListAlertsItem::findHead(int32_t offset) const
{
    for (CAlertHead* head : m_heads)
        if (head->m_data.alertId == offset)
            return head;
    return nullptr;
}

void CListAlertsItem::delOneAlert(CAlertHead* head)
{
    const auto found = std::find(m_heads.begin(), m_heads.end(), head);
    if (found == m_heads.end())
        return;
    m_heads.erase(found);
    delete head->m_row;
    delete head;
}

// An enabled alert is updated in place or created, a disabled one is removed, and a disabled one
// that was not listed is passed over. delOneAlert can be called inside the loop because the loop
// walks the record, not m_heads.
void CListAlertsItem::addAlerts(const alertItem& record)
{
    for (int i = 0; i < record.count; ++i) {
        const alertItemData& data = record.items[i];
        CAlertHead* head = findHead(data.alertId);
        if (head) {
            if (data.enable == 1) {
                head->updateData(data);
                if (head->m_row)
                    head->m_row->refreshData();
            } else {
                delOneAlert(head);
            }
        } else if (data.enable == 1 && m_row) {
            auto* fresh = new CAlertHead(data, record.ownerType);
            fresh->m_row = new CAlertTableItem(m_row, fresh);
            m_heads.push_back(fresh);
        }
    }
}

void CListAlertsItem::setNewTypeForAlerts(ShowStateAlert)
{
    for (CAlertHead* head : m_heads)
        if (head->m_row)
            head->m_row->refreshData();
}

int CListAlertsItem::CreateHeadInterfaceData(alertItem& record) const
{
    record.ownerHandle = m_first;
    record.tool = m_second;
    record.ownerType = m_kind;
    std::memcpy(record.name, m_name, sizeof(record.name));
    return 1;
}

// On success the caller owns the new array and must delete[] it, as sendRow and SwitchAlertAll do.
// No alerts gives 1 with a null array; a failed allocation gives 0 with count still 0, so a sender
// that ignores the result sees an empty record.
int CListAlertsItem::CreateInterfaceData(alertItem& record) const
{
    CreateHeadInterfaceData(record);
    record.count = 0;
    record.items = nullptr;
    if (m_heads.empty())
        return 1;
    auto* items = new (std::nothrow) alertItemData[m_heads.size()];
    if (!items)
        return 0;
    for (size_t i = 0; i < m_heads.size(); ++i)
        items[i] = m_heads[i]->m_data;
    record.items = items;
    record.count = int32_t(m_heads.size());
    return 1;
}

// ---- rows

CAlertOwnerItem::CAlertOwnerItem(QTreeWidget* tree, CListAlertsItem* list) : CBaseViewItem(tree), m_list(list) {}

void CAlertOwnerItem::GetInterfaceData(alertItem& record)
{
    if (m_list)
        m_list->CreateInterfaceData(record);
}

CAlertTableItem::CAlertTableItem(CAlertOwnerItem* owner, CAlertHead* head) : CBaseViewItem(owner), m_head(head)
{
    refreshData();
}

// Yields the owner's header with this one alert, in the same form as an owner row, so sendRow
// treats both alike and frees the array either way. If a pointer is missing, the record is left as
// the caller zeroed it.
void CAlertTableItem::GetInterfaceData(alertItem& record)
{
    auto* owner = static_cast<CAlertOwnerItem*>(parent());
    if (!owner || !owner->m_list || !m_head)
        return;
    owner->m_list->CreateHeadInterfaceData(record);
    auto* copy = new (std::nothrow) alertItemData[1];
    if (!copy) {
        record.count = 0;
        return;
    }
    copy[0] = m_head->m_data;
    record.items = copy;
    record.count = 1;
}

void CAlertTableItem::InitData()
{
    // -1 stands for no time yet: setOnAlert takes the next hit as the first, and createStrTime
    // shows a blank.
    m_first = -1;
    m_last = -1;
}

QString CAlertTableItem::conditionText(int32_t kind, int32_t condition, int32_t direct)
{
    // The kind is checked first, so for these two kinds condition and direct play no part. For the
    // others, direct chooses between two texts for conditions 0, 1 and 3; condition 2 has a single
    // text, and an unknown condition gives an empty cell.
    if (kind == ALERT_VORLANG)
        return QStringLiteral("Vorlang");
    if (kind == ALERT_TESTER)
        return QStringLiteral("Tester");
    switch (condition) {
    case 0:
        return legacy::text(direct == 0 ? "M0345" : "M0346");
    case 1:
        return legacy::text(direct == 0 ? "M0347" : "M0348");
    case 2:
        return legacy::text("M0344");
    case 3:
        return legacy::text(direct == 0 ? "M0349" : "M0350");
    default:
        return QString();
    }
}

QString CAlertTableItem::createStrTime(int32_t time)
{
    if (time < 0)
        return QStringLiteral(" ");
    return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(time), QLocale::ShortFormat);
}

void CAlertTableItem::refreshData()
{
    if (!m_head)
        return;
    const alertItemData& data = m_head->m_data;
    setText(0, legacy::boundedUtf16(data.name, 1024));
    setText(1, conditionText(m_head->m_kind, data.condition, data.direct));
    const bool hit = data.hit == 1;
    setText(2, hit ? createStrTime(m_first) : QStringLiteral(" "));
    setText(3, hit ? createStrTime(m_last) : QStringLiteral(" "));
    m_iconName = iconFor(m_head->getShowAlert());
    setIcon(0, QIcon(m_iconName));
    if (QTreeWidget* tree = treeWidget())
        tree->viewport()->update(tree->visualItemRect(this));
}

void CAlertTableItem::setOnAlert(int32_t time)
{
    // Hits at 100, 160 and 220 leave m_first at 100 and m_last at 220, until InitData resets both.
    if (m_first == -1)
        m_first = time;
    m_last = time;
}

// ---- CAlertTable

CAlertTable::CAlertTable(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(4);
    setHeaderLabels({legacy::text("C0028Name"), legacy::text("M0328"), legacy::text("M0188"), legacy::text("M0189")});
    const int widths[4] = {250, 250, 200, 200};
    for (int column = 0; column < 4; ++column)
        setColumnWidth(column, widths[column]);
    headerItem()->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    headerItem()->setTextAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
    headerItem()->setTextAlignment(2, Qt::AlignCenter);
    headerItem()->setTextAlignment(3, Qt::AlignCenter);
    setAllColumnsShowFocus(true);
    setRootIsDecorated(true);
    setSortingEnabled(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QTreeWidget::customContextMenuRequested, this, &CAlertTable::slotMenuAlerts);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &CAlertTable::propertyAlertItem);
}

CAlertTable::~CAlertTable()
{
    // The lists are not Qt objects and must be freed by hand; the rows are left to the QTreeWidget
    // destructor, which runs after this body.
    for (CListAlertsItem* list : m_owners)
        delete list;
    m_owners.clear();
    delete m_menu;
}

CListAlertsItem* CAlertTable::findOwner(const void* first, const void* second) const
{
    for (CListAlertsItem* list : m_owners)
        if (list->isOwner(first, second))
            return list;
    return nullptr;
}

void CAlertTable::addAlert(const alertItem* record)
{
    // A record that fails here is dropped whole, so addAlerts can walk the array without checks of
    // its own.
    if (!record || record->count < 1 || record->count > kMaxAlerts || !record->items)
        return;
    // An owner is known by the pair ownerHandle and tool; its name and kind may change and are
    // taken over anew from each record.
    if (CListAlertsItem* list = findOwner(record->ownerHandle, record->tool)) {
        std::memcpy(list->m_name, record->name, sizeof(list->m_name));
        list->m_name[1023] = 0;
        list->m_kind = record->ownerType;
        list->addAlerts(*record);
        if (list->m_row)
            list->m_row->setText(0, list->name());
        return;
    }
    // Row and list point at each other, so the row is made with a null list and linked afterwards.
    // addAlerts needs the list's row, as new alert rows become its children.
    auto* row = new CAlertOwnerItem(this, nullptr);
    auto* list = new CListAlertsItem(*record, row);
    row->m_list = list;
    list->addAlerts(*record);
    row->setText(0, list->name());
    m_owners.push_back(list);
}

void CAlertTable::delOneOwner(CListAlertsItem* list)
{
    const auto found = std::find(m_owners.begin(), m_owners.end(), list);
    if (found != m_owners.end())
        m_owners.erase(found);
    // Deleting the owner row takes its child alert rows with it, so the list then has only its
    // CAlertHead objects left to free.
    delete list->m_row;
    list->m_row = nullptr;
    delete list;
}

void CAlertTable::delAlert(const alertItem* record)
{
    if (!record || !record->items || record->count < 0 || record->count > kMaxAlerts)
        return;
    CListAlertsItem* list = findOwner(record->ownerHandle, record->tool);
    if (!list)
        return;
    // A count of 0 removes the owner with all its alerts, though items must still be non-null.
    // Otherwise only the named alerts go, and the owner follows once none is left: with alerts 3
    // and 5 listed, a record naming 3 keeps the owner, and a later one naming 5 removes it.
    if (record->count != 0) {
        for (int i = 0; i < record->count; ++i)
            if (CAlertHead* head = list->findHead(record->items[i].alertId))
                list->delOneAlert(head);
        if (!list->m_heads.empty())
            return;
    }
    delOneOwner(list);
}

CAlertHead* CAlertTable::findAlert(const alertOn* record) const
{
    if (!record)
        return nullptr;
    CListAlertsItem* list = findOwner(record->ownerHandle, record->tool);
    return list ? list->findHead(record->alertId) : nullptr;
}

void CAlertTable::onAlert(const alertOn* record)
{
    CAlertHead* head = findAlert(record);
    if (!head || !head->m_row)
        return;
    // The hit and its time are stored before refreshData, which reads both to choose the icon and
    // fill the time columns.
    head->setAlarmAlert();
    head->m_row->setOnAlert(record->time);
    head->m_row->refreshData();
    if (QTreeWidgetItem* owner = head->m_row->parent())
        if (!owner->isExpanded())
            owner->setExpanded(true);
    setCurrentItem(head->m_row);
}

void CAlertTable::setOpenAll()
{
    if (QTreeWidgetItem* first = topLevelItem(0))
        first->setExpanded(true);
}

// The click is kept as keys and looked up again here, because the owner or alert may have been
// removed by a message while the menu was open. Such a click gives null, which sendRow ignores.
CBaseViewItem* CAlertTable::clickedRow() const
{
    if (!m_clicked.valid)
        return nullptr;
    CListAlertsItem* list = findOwner(m_clicked.first, m_clicked.second);
    if (!list)
        return nullptr;
    if (!m_clicked.alert)
        return list->m_row;
    CAlertHead* head = list->findHead(m_clicked.offset);
    return head ? head->m_row : nullptr;
}

// A switchValue of 0 or 1 also calls InitData on the row and is written into the outgoing copies;
// -1 sends the alerts unchanged. The record and its array last only as long as the send, and a
// record without alerts is not sent.
void CAlertTable::sendRow(CBaseViewItem* row, int message, int switchValue)
{
    if (!row)
        return;
    alertItem record;
    std::memset(&record, 0, sizeof(record));
    if (switchValue >= 0)
        row->InitData();
    row->GetInterfaceData(record);
    if (record.count > 0 && record.items) {
        if (switchValue >= 0)
            setSwitch(record, switchValue);
        legacy::send(legacy::Host().alertsServiceHandle(), message, reinterpret_cast<intptr_t>(&record), 0);
    }
    delete[] record.items;
}

void CAlertTable::SwitchAlertOne(int value, QTreeWidgetItem*)
{
    sendRow(clickedRow(), ALERT_SWITCH, value);
}

void CAlertTable::SwitchAlertAll(int value, int message)
{
    std::vector<alertItem> records;
    try {
        records.resize(m_owners.size());
    } catch (const std::bad_alloc&) {
        return;
    }
    // All records are gathered before the first one is sent. A send may lead back through
    // ReciveMessage and change m_owners, and the second loop depends only on the copies.
    for (size_t i = 0; i < m_owners.size(); ++i) {
        std::memset(&records[i], 0, sizeof(alertItem));
        if (CAlertOwnerItem* row = m_owners[i]->m_row) {
            row->GetInterfaceData(records[i]);
            row->InitData();
        }
    }
    for (alertItem& record : records) {
        if (value >= 0)
            setSwitch(record, value);
        legacy::send(legacy::Host().alertsServiceHandle(), message, reinterpret_cast<intptr_t>(&record), 0);
        delete[] record.items;
        record.items = nullptr;
    }
}

void CAlertTable::AddNewAlert()
{
    legacy::send(legacy::Host().alertsServiceHandle(), ALERT_ADD_NEW, 0, 0);
}

void CAlertTable::SwitchOnAlert()
{
    SwitchAlertOne(1, nullptr);
}

void CAlertTable::SwitchOffAlert()
{
    SwitchAlertOne(0, nullptr);
}

void CAlertTable::SwitchOffAllAlert()
{
    SwitchAlertAll(0, ALERT_SWITCH);
}

void CAlertTable::SwitchOnAllAlert()
{
    SwitchAlertAll(1, ALERT_SWITCH);
}

void CAlertTable::DeleteOneAlerts()
{
    // -1 leaves the alert states alone, since the message itself asks for the deletion. The row
    // stays in the tree until an incoming message has it removed.
    sendRow(clickedRow(), ALERT_DEL_LIST, -1);
}

void CAlertTable::DeleteAllAlerts()
{
    SwitchAlertAll(-1, ALERT_DEL_LIST);
}

void CAlertTable::propertyAlerts()
{
    // Acts on the tree's current row instead of m_clicked. With no current row the cast gives null
    // and sendRow does nothing.
    sendRow(dynamic_cast<CBaseViewItem*>(currentItem()), ALERT_SHOW_PROPERTY, -1);
}

void CAlertTable::propertyAlertItem(QTreeWidgetItem* row, int)
{
    sendRow(dynamic_cast<CBaseViewItem*>(row), ALERT_SHOW_PROPERTY, -1);
}

void CAlertTable::slotMenuAlerts(const QPoint& position)
{
    try {
        delete m_menu;
        m_menu = new QMenu(this);
        m_menu->addAction(legacy::text("M0326"), this, &CAlertTable::AddNewAlert);
        if (QTreeWidgetItem* row = itemAt(position)) {
            // The old click is cleared first, so a row without a list leaves m_clicked invalid and
            // clickedRow answers null.
            m_clicked = Clicked();
            bool canSearch = true;
            if (auto* alert = dynamic_cast<CAlertTableItem*>(row)) {
                auto* owner = static_cast<CAlertOwnerItem*>(alert->parent());
                if (owner && owner->m_list && alert->m_head) {
                    m_clicked = {true, owner->m_list->m_first, owner->m_list->m_second, true,
                                 alert->m_head->m_data.alertId};
                    canSearch = alert->m_head->m_kind == ALERT_TOOL;
                }
            } else if (auto* owner = dynamic_cast<CAlertOwnerItem*>(row)) {
                if (owner->m_list)
                    m_clicked = {true, owner->m_list->m_first, owner->m_list->m_second, false, 0};
            }
            m_menu->addAction(legacy::text("M0327"), this, &CAlertTable::FindForGraph)->setEnabled(canSearch);
            m_menu->addSeparator();
            m_menu->addAction(legacy::text("M0192"), this, &CAlertTable::SwitchOnAlert);
            m_menu->addAction(legacy::text("M0191"), this, &CAlertTable::SwitchOffAlert);
            m_menu->addAction(legacy::text("M0195"), this, &CAlertTable::DeleteOneAlerts);
        }
        if (!m_owners.empty()) {
            m_menu->addSeparator();
            m_menu->addAction(legacy::text("M0193"), this, &CAlertTable::SwitchOnAllAlert);
            m_menu->addAction(legacy::text("M0194"), this, &CAlertTable::SwitchOffAllAlert);
            m_menu->addSeparator();
            m_menu->addAction(legacy::text("M0196"), this, &CAlertTable::DeleteAllAlerts);
            m_menu->addSeparator();
            m_menu->addAction(legacy::text("M0198"), this, &CAlertTable::propertyAlerts);
        }
        // The requested position is in viewport coordinates, so the viewport does the mapping to
        // the screen.
        legacy::menuRunner()(m_menu, viewport()->mapToGlobal(position));
    } catch (...) {
        delete m_menu;
        m_menu = nullptr;
    }
}

void CAlertTable::Serialize(CXMLWorkData* node, int load)
{
    if (!node)
        return;
    coreSzNode record;
    std::memset(&record, 0, sizeof(record));
    node->fillNodeData(record);
    // The table stores nothing itself: the alert service gets the node's data with a load or save
    // request. The record goes in the second parameter here, with 0 in the first, unlike the alert
    // records sent above.
    legacy::send(legacy::Host().alertsServiceHandle(), load ? CORE_LOAD_REQUEST : CORE_SAVE_REQUEST, 0,
                 reinterpret_cast<intptr_t>(&record));
}

// ---- CAlertWidget

CAlertWidget::CAlertWidget(QWidget* parent, const char* name, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setObjectName(QString::fromLatin1(name ? name : ""));
    QPalette background = palette();
    background.setColor(QPalette::All, backgroundRole(), QColor(QStringLiteral("#F4F4EE")));
    setPalette(background);
    setAutoFillBackground(true);
    m_table = new CAlertTable(this);
}

void CAlertWidget::resizeEvent(QResizeEvent* event)
{
    // No layout manages the table, so it is fitted to the widget by hand.
    m_table->resize(event->size());
    QWidget::resizeEvent(event);
}

void CAlertWidget::Serialize(CXMLWorkData* node, int load)
{
    m_table->Serialize(node, load);
}

// ---- AlertInterface

void AlertInterface::createInterface(void* interfaceHandle)
{
    coreSubscribeEvent record;
    std::memset(&record, 0, sizeof(record));
    std::strncpy(record.name, "Alert", sizeof(record.name) - 1);
    record.handle = interfaceHandle;
    record.object = this;
    record.mask = -1;
    legacy::send(legacy::core(), CORE_SUBSCRIBE_EVENT, reinterpret_cast<intptr_t>(&record), 0);
}

// The type behind record depends on the message: alertOn for ALERT_RECALC, alertItem for the other
// three handled here, and the casts would not notice a wrong pairing. ALERT_ADD and ALERT_CHANGE
// share a call because addAlert updates known alerts and creates new ones. The answer is 0 in each
// case, also when there is no main window or widget and the message is dropped.
int AlertInterface::ReciveMessage(int message, const void* record)
{
    if (!legacy::Host().hasMainWindow() || !m_widget)
        return 0;
    CAlertTable* table = m_widget->table();
    switch (message) {
    case ALERT_ADD:
    case ALERT_CHANGE:
        table->addAlert(static_cast<const alertItem*>(record));
        break;
    case ALERT_DELETE:
        table->delAlert(static_cast<const alertItem*>(record));
        break;
    case ALERT_RECALC:
        table->onAlert(static_cast<const alertOn*>(record));
        break;
    default:
        break;
    }
    return 0;
}
