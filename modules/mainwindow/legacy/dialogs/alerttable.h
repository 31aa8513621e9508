// The list of price alerts the outside alerts service keeps: one row per
// owner and one per alert. The user's commands become requests to the
// service; the tree changes only from the service's notices.
#pragma once

#include "modkit/records/linestudyrecords.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <vector>

class CAlertTableItem;
class CAlertOwnerItem;
class CXMLWorkData;
class QMenu;

enum TypeAlertItem : int32_t { ALERT_TOOL = 1, ALERT_VORLANG = 2, ALERT_TESTER = 3 };
enum ShowStateAlert : int32_t { ALERT_WAIT = 0, ALERT_HIT = 1, ALERT_OFF = 2 };

class CAlertHead
{
public:
    CAlertHead();
    CAlertHead(const alertItemData& data, int32_t kind);
    virtual ~CAlertHead();

    ShowStateAlert getShowAlert() const;
    void updateData(const alertItemData& data) { m_data = data; }
    void setAlarmAlert();

    alertItemData m_data;
    int32_t m_kind = 0;
    CAlertTableItem* m_row = nullptr;
};

class CListAlertsItem
{
public:
    CListAlertsItem(const alertItem& record, CAlertOwnerItem* row);
    ~CListAlertsItem();
    CListAlertsItem(const CListAlertsItem&) = delete;
    CListAlertsItem& operator=(const CListAlertsItem&) = delete;

    bool isOwner(const void* first, const void* second) const { return m_first == first && m_second == second; }
    void addAlerts(const alertItem& record);
    CAlertHead* findHead(int32_t offset) const;
    void delOneAlert(CAlertHead* head);
    void setNewTypeForAlerts(ShowStateAlert);
    int CreateHeadInterfaceData(alertItem& record) const;
    int CreateInterfaceData(alertItem& record) const;
    QString name() const;

    void* m_first;
    void* m_second;
    unsigned short m_name[1024];
    int32_t m_kind;
    std::vector<CAlertHead*> m_heads;
    CAlertOwnerItem* m_row;
};

class CBaseViewItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Fills a cleared record with the alerts the row stands for; an array it
    // allocates is the caller's to free with delete[].
    virtual void GetInterfaceData(alertItem& record) = 0;
    virtual void InitData() {}
};

class CAlertOwnerItem : public CBaseViewItem
{
public:
    CAlertOwnerItem(QTreeWidget* tree, CListAlertsItem* list);
    void GetInterfaceData(alertItem& record) override;
    CListAlertsItem* m_list;
};

class CAlertTableItem : public CBaseViewItem
{
public:
    CAlertTableItem(CAlertOwnerItem* owner, CAlertHead* head);
    void GetInterfaceData(alertItem& record) override;
    void InitData() override;
    void refreshData();
    void setOnAlert(int32_t time);
    void ShowDlgOwner() {}
    static QString createStrTime(int32_t time);
    static QString conditionText(int32_t kind, int32_t condition, int32_t direct);
    const QString& iconName() const { return m_iconName; }

    CAlertHead* m_head;
    int32_t m_first = -1;
    int32_t m_last = -1;

private:
    QString m_iconName;
};

class CAlertTable : public QTreeWidget
{
    Q_OBJECT

public:
    // Records from the service hold at most this many alerts.
    enum { kMaxAlerts = 10000 };

    explicit CAlertTable(QWidget* parent);
    ~CAlertTable() override;

    void addAlert(const alertItem* record);
    void delAlert(const alertItem* record);
    void onAlert(const alertOn* record);
    CAlertHead* findAlert(const alertOn* record) const;
    CListAlertsItem* findOwner(const void* first, const void* second) const;
    void setOpenAll();
    void SwitchAlertOne(int value, QTreeWidgetItem* row);
    void SwitchAlertAll(int value, int message);
    void Serialize(CXMLWorkData* node, int load);
    const std::vector<CListAlertsItem*>& owners() const { return m_owners; }
    QMenu* menu() const { return m_menu; }

public slots:
    void AddNewAlert();
    void slotMenuAlerts(const QPoint& position);
    void FindForGraph() {}
    void SwitchOnAlert();
    void SwitchOffAlert();
    void SwitchOffAllAlert();
    void SwitchOnAllAlert();
    void DeleteOneAlerts();
    void DeleteAllAlerts();
    void propertyAlerts();
    void propertyAlertItem(QTreeWidgetItem* row, int column);

private:
    // The row under the pointer when the menu opened, by its keys: a notice
    // may delete the row before a command runs, and the command then finds
    // nothing instead of a deleted row.
    struct Clicked
    {
        bool valid = false;
        void* first = nullptr;
        void* second = nullptr;
        bool alert = false;
        int32_t offset = 0;
    };
    CBaseViewItem* clickedRow() const;
    void delOneOwner(CListAlertsItem* list);
    void sendRow(CBaseViewItem* row, int message, int switchValue);

    std::vector<CListAlertsItem*> m_owners;
    QMenu* m_menu = nullptr;
    Clicked m_clicked;
};

// The panel around the tree, painted in the layout's background colour.
class CAlertWidget : public QWidget
{
public:
    CAlertWidget(QWidget* parent, const char* name, Qt::WindowFlags flags);
    CAlertTable* table() const { return m_table; }
    void Serialize(CXMLWorkData* node, int load);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CAlertTable* m_table;
};

// The list's message entry: the service's notices reach the tree here.
class AlertInterface
{
public:
    explicit AlertInterface(CAlertWidget* widget) : m_widget(widget) {}
    void setWidget(CAlertWidget* widget) { m_widget = widget; }
    // Subscribes to the event "Alert" with the module's interface handle.
    void createInterface(void* interfaceHandle);
    int ReciveMessage(int message, const void* record);

private:
    QPointer<CAlertWidget> m_widget;
};
