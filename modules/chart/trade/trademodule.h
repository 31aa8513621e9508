// Orders, positions and accounts drawn on charts. Least form, answering
// "no trade data"; "Chart trade overlay" draws them.
#pragma once

#include "modkit/records/dealingrecords.h"

#include <vector>

class CVGraphModule;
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

class CTradeModule
{
public:
    explicit CTradeModule(CVGraphModule* module) : m_module(module) {}

    void Create() {}
    void InitDefaultStrings() {}
    void InitStrings() {}
    void Start() {}
    // Reloads accounts and positions; true when there is trade data to draw.
    bool GetTradeData(bool) { return false; }
    bool Update(FXEvent*) { return false; }
    void LoadSkinData() {}
    void SelectAll(bool) {}
    void CreateProperty() {}
    void LoadDefaultProperties() {}
    void RemoveProperty() {}
    void ApplyPropertyPage(PROPERTY_CHANGE*) {}

    std::vector<CTradeAccountEntry>& accounts() { return m_accounts; }
    const std::vector<CTradeAccountEntry>& accounts() const { return m_accounts; }

private:
    CVGraphModule* m_module;
    std::vector<CTradeAccountEntry> m_accounts;
};
