// Drawing tools ("line studies") bound to the output lines of a data-point
// array: the core lets them recalculate with the array, deletes them with
// the array and saves and restores them with the array's settings.
#pragma once

#include "modkit/records/corerecords.h"
#include "modkit/records/dparecords.h"
#include "core/bus/elist.h"

class CFxCoreDataList;

class CFxCoreSahpeItem : public baseItemElementForList
{
public:
    // Asks the tool's module for its calculation entry unless the core has
    // stopped; the entry stays null when the module gives none.
    CFxCoreSahpeItem(CFxCoreDataList* list, fxDataPointArray* line, const CORE_OBJECT_SYSTEM& tool);
    // Tells the drawing tools to delete the tool while notify is set.
    ~CFxCoreSahpeItem() override;
    CFxCoreSahpeItem(const CFxCoreSahpeItem&) = delete;
    CFxCoreSahpeItem& operator=(const CFxCoreSahpeItem&) = delete;

    fxDataPointArray* line;
    CORE_OBJECT_SYSTEM tool;
    FX_LS_CALC_FUNCTION callback = nullptr;
    bool removed = false;
    bool notify = true;

private:
    CFxCoreDataList* m_list;
};
