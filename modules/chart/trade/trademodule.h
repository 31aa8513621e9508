// Orders, positions and accounts of every logged-in dealing account drawn on
// the charts of their instrument, the requests that open the dealing
// module's dialogs from a trade line, and each chart window's trade display
// settings on the overlay's own property page.
#pragma once

#include "modkit/gui/propertyhead.h"
#include "modkit/records/dealingrecords.h"
#include "modules/chart/trade/tradeprimitive.h"
#include "modules/chart/trade/tradeprop.h"

#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <vector>

class CTradePropWidget;
class CVGraphArea;
class CVGraphLayer;
class CVGraphModule;
class CXMLWorkData;
class QPainter;
class QPoint;
struct FXEvent;
struct PROPERTY_CHANGE;

#pragma pack(push, 1)
// One logged-in account as the overlay keeps it.
struct CTradeAccountEntry
{
    void* dealing; // the dealing interface handle
    fxdDealAccount account;
};
static_assert(sizeof(CTradeAccountEntry) == FX_RECORD_SIZE(304, 3), "CTradeAccountEntry");

#pragma pack(pop)

class CTradeModule : public CPropertyHead
{
public:
    explicit CTradeModule(CVGraphModule* module);
    ~CTradeModule() override;
    CTradeModule(const CTradeModule&) = delete;
    CTradeModule& operator=(const CTradeModule&) = delete;

    // Builds the description of the page "Chart trading", once at start.
    int InitProperties();
    // The page head under that name and description, owned by the module's interface and this overlay.
    int CreatePropertyPage(const QString& name, const QString& description);
    // Sets an item's value and has the main window show it again.
    void SetPropertyMessage(int group, int item, const QVariant& value);
    // The settings widget on the page, or none.
    CTradePropWidget* shownWidget() const;
    // Shows the window's trade settings on the overlay's page.
    virtual void ShowPropertyPage(void* window);
    // Takes over an applied page (kind 1) or forgets the shown settings (kind 0).
    virtual void ApplyPropertyPage(PROPERTY_CHANGE* change);

    void Create() { InitStrings(); }
    // Registers the overlay's English texts with the core.
    void InitDefaultStrings();
    // Texts follow the language: the records' and every trade line's.
    void InitStrings();
    // Finds the dealing interfaces and subscribes to their events, once.
    int Start();
    void GetInterfacesList();
    int SubscribeEvents();
    const std::vector<void*>& dealingInterfaces() const { return m_dealing; }

    // Reloads accounts, positions and orders; true when an account is known.
    bool GetTradeData(bool added);
    bool GetOrderPositionList();
    // Destroys every trade line; nothing outside keeps their addresses.
    void ClearTradePrimitives();
    // Applies one dealing event; true when an account is known.
    bool Update(FXEvent* event);
    void LoadSkinData();
    void SelectAll(bool selected);
    void SelectOne(CTradePrimitive* object);
    CTradePrimitive* GetSelected() const;
    bool IsSomeSelected() const;

    // Accounts.
    QString GetAccName(int index) const;
    void* GetInterfaceByAccountName(const char* name) const;
    void* GetAccountByName(const char* name) const;
    void* GetInterfaceByAccount(const fxdDealAccount* account) const;
    bool GetAccountByHandle(void* session, fxdDealAccount* out) const;

    // Requests to the dealing module; its answer, 0 when nothing was sent.
    int GraphEventChange() { return GraphEvent(false); }
    int GraphEventDelete() { return GraphEvent(true); }
    int AddPosition(const char* account, const char* instrument, bool send, fxdChangePos& record);
    int AddOrder(const char* account, const char* instrument, float price, bool send, fxdChangeOrder& record);

    // The area's two marks, by the first position drawn on one of its layers.
    void Draw(QPainter& painter, const CVGraphArea* area) const;
    QString GetToolTipInfo(const QPoint& point, CVGraphLayer* layer);

    // A window's trade settings: made at its defaults when it is built (a
    // second call keeps them), dropped with the page hidden when it goes.
    void CreateProperty(void* window);
    void RemoveProperty(void* window);
    bool HasProperty(const void* window) const;
    TradeProp* FindProperty(const void* window);
    // The settings of the window go into every trade line (only when
    // another window's, or older ones, are there); none without settings.
    const TradeProp* ApplyWindow(const void* window);
    void ChangePrimitivesParameters(const void* window);
    // Whether money texts put their sign first (the interface language is English).
    bool EnglishMoney() const { return m_englishMoney; }
    // The defaults document and the window's saved state.
    // The user's "graph_ids.vdd": read only when it exists, never from the
    // file-system root; false when nothing was read or written.
    bool LoadDefaultProperties(void* window) { return DefaultDocument(window, false); }
    bool SaveDefaultProperties(void* window) { return DefaultDocument(window, true); }
    void LoadFromXml(CXMLWorkData* node, void* window);
    void SaveToXml(CXMLWorkData* node, void* window);

    // Appends the positions or orders of the instrument (local 8-bit name)
    // that are not in the list yet.
    void GetPositionList(const char* instrument, std::vector<CTradePosition*>& out) const;
    void GetOrderList(const char* instrument, std::vector<CTradeOrder*>& out) const;
    std::vector<std::unique_ptr<CTradePosition>>& positions() { return m_positions; }
    std::vector<std::unique_ptr<CTradeOrder>>& orders() { return m_orders; }
    bool HasLines() const { return !m_positions.empty() || !m_orders.empty(); }

    std::vector<CTradeAccountEntry>& accounts() { return m_accounts; }
    const std::vector<CTradeAccountEntry>& accounts() const { return m_accounts; }

    // A layer goes: no trade line may keep its address.
    void ForgetLayer(const CVGraphLayer* layer);
    // Gives the painter the titles' font unless it holds it already.
    void UseTitleFont(QPainter& painter, const QFont& font);

private:
    int GraphEvent(bool remove);
    bool DefaultDocument(void* window, bool save);
    void forgetWidget();
    int sendTo(void* target, int message, void* wparam, void* lparam = nullptr) const;
    void FindLanguage();
    CTradePosition* makePosition(const fxdDealAccount& account, void* dealing, const fxdPosition* record);
    void ClearLinks();
    void ClearLinks(const fxdOrder* removed);
    void FindLinkedOrders(const CTradeOrder* order, int& first, int& second) const;
    // The layers and windows let go of every trade line before one is destroyed.
    void ReleaseLines();
    void closeSteps();

    CVGraphModule* m_module;
    bool m_started = false;
    void* m_event = nullptr; // the subscribed event, for the unsubscription
    std::map<const void*, TradeProp> m_settings;
    QPixmap m_good, m_bad;
    std::vector<void*> m_dealing;
    std::vector<CTradeAccountEntry> m_accounts;
    std::vector<std::unique_ptr<CTradePosition>> m_positions;
    std::vector<std::unique_ptr<CTradeOrder>> m_orders;
    bool m_englishMoney = false;
    // The font the titles asked for and the painter's font once it took it:
    // the painter's font is resolved against its device, so it never equals
    // the one asked for, and setting it again for every line allocates.
    QFont m_titleFont;
    QFont m_painterFont;
    // Which window's settings the trade lines carry, and of which revision.
    const void* m_appliedWindow = nullptr;
    uint32_t m_appliedRevision = 0;
    bool m_applied = false;
    // The host area owns the widget; the page's indices.
    CTradePropWidget* m_shown = nullptr;
    QPointer<QObject> m_alive; // null once the host area took the widget away
    int m_generalGroup = -1, m_widgetItem = -1, m_defaultGroup = -1, m_defaultItem = -1;
};
