// The main window's list of recently used indicators: at most ten, kept in
// the order they were added, saved in a settings node of its own.
#pragma once

#include "modkit/records/mainwindowrecords.h"

#include <functional>
#include <vector>

class CXMLWorkData;

class CLastWorkIndicators
{
public:
    static constexpr int MaxEntries = 10;
    // Finds a provider's interface handle by its key (type, owner, name).
    using InterfaceLookup = std::function<void*(const char* type, const char* owner, const char* name)>;

    CLastWorkIndicators() = default;
    ~CLastWorkIndicators() = default;

    // A description already listed (same provider and name) changes nothing;
    // on a full list the last entry makes room.
    void addDescription(const INDICATOR_DESCRIPTION& description);
    // 1 and the entry copied out, 0 for an index outside the list.
    int getIndicator(int index, INDICATOR_DESCRIPTION* description) const;
    int count() const { return int(m_items.size()); }

    // Mode 1 reads the list from the node's "LAST_INDICATORS", any other
    // value writes it there. Reading looks providers up with lookup, or
    // through the core when none is given.
    void Serialize(CXMLWorkData* node, int mode, const InterfaceLookup& lookup = InterfaceLookup());

private:
    void readData(CXMLWorkData* node, const InterfaceLookup& lookup);
    void saveData(CXMLWorkData* node) const;

    std::vector<INDICATOR_DESCRIPTION> m_items;
};
