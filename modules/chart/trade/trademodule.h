// Orders, positions and accounts drawn on charts, and each chart window's
// trade display settings on the overlay's own property page. Least form,
// answering "no trade data": it keeps which windows have settings and hides
// its page when one goes; "Chart trade overlay" draws and edits them.
#pragma once

#include "modkit/gui/propertyhead.h"
#include "modkit/records/dealingrecords.h"
#include "modules/chart/trade/tradeprimitive.h"

#include <QString>

#include <memory>
#include <vector>

class CVGraphModule;
class CVGraphLayer;
class CXMLWorkData;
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
    explicit CTradeModule(CVGraphModule* module) : m_module(module) {}
    ~CTradeModule() override = default;
    CTradeModule(const CTradeModule&) = delete;
    CTradeModule& operator=(const CTradeModule&) = delete;

    // Shows the window's trade settings on the overlay's page.
    virtual void ShowPropertyPage(void* window);
    // Takes over an applied page (kind 1) or forgets the shown settings (kind 0).
    virtual void ApplyPropertyPage(PROPERTY_CHANGE* change);

    void Create() {}
    void InitDefaultStrings() {}
    void InitStrings() {}
    void Start() {}
    // Reloads accounts and positions; true when there is trade data to draw.
    bool GetTradeData(bool) { return false; }
    bool Update(FXEvent*) { return false; }
    void LoadSkinData() {}
    // Selection of the overlay's lines.
    void SelectAll(bool on);
    bool IsSomeSelected() const;
    // Selects that line alone.
    void SelectOne(CTradePrimitive* line);
    // The first selected position, else the first selected order; null when none.
    CTradePrimitive* GetSelected() const;
    // Asks the dealing side to delete the selected position (or else order),
    // or to edit the selected line. Until the overlay talks to the dealing
    // side the requests are kept here.
    int GraphEventDelete();
    int GraphEventChange();
    std::vector<const CTradePrimitive*> deleteRequests;
    std::vector<const CTradePrimitive*> changeRequests;

    // A window's trade settings: made at its defaults when it is built (a
    // second call keeps them), dropped with the page hidden when it goes.
    void CreateProperty(void* window);
    void RemoveProperty(void* window);
    bool HasProperty(const void* window) const;
    // The defaults document and the window's saved state: nothing is read or written yet.
    void LoadDefaultProperties(void*) {}
    void SaveDefaultProperties(void*) {}
    void LoadFromXml(CXMLWorkData*, void*) {}
    void SaveToXml(CXMLWorkData*, void*) {}

    // Appends the positions or orders of the instrument (local 8-bit name)
    // that are not in the list yet.
    void GetPositionList(const char* instrument, std::vector<CTradePosition*>& out) const;
    void GetOrderList(const char* instrument, std::vector<CTradeOrder*>& out) const;
    // The overlay's lines, empty until it reads the accounts' positions and orders.
    std::vector<std::unique_ptr<CTradePosition>>& positions() { return m_positions; }
    std::vector<std::unique_ptr<CTradeOrder>>& orders() { return m_orders; }
    // The tool tip of the first position or order line of the layer under the point; empty when none.
    QString GetToolTipInfo(const QPoint& point, CVGraphLayer* layer) const;
    bool HasLines() const { return !m_positions.empty() || !m_orders.empty(); }

    std::vector<CTradeAccountEntry>& accounts() { return m_accounts; }
    const std::vector<CTradeAccountEntry>& accounts() const { return m_accounts; }

private:
    CVGraphModule* m_module;
    std::vector<CTradeAccountEntry> m_accounts;
    std::vector<const void*> m_windows; // the windows that have settings
    std::vector<std::unique_ptr<CTradePosition>> m_positions;
    std::vector<std::unique_ptr<CTradeOrder>> m_orders;
};
