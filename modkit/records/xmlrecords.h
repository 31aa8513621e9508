// Records of the XML node service, the undo messages and the core logger.
// Packed, in the documented field order; every handle or pointer field is
// pointer-sized and makes its record (sizeof(void*) - 4) bytes longer.
#pragma once

#include "modkit/records/corerecords.h"

#include <cstdint>

#pragma pack(push, 1)

// ---- XML node service (CORE_OPEN_XML to CORE_TAKE_XML_TEXT) ----------------------

// One element of one document.
struct coreSzNode
{
    void* document;
    void* node;
};
static_assert(sizeof(coreSzNode) == FX_RECORD_SIZE(8, 2), "coreSzNode");

// CORE_CREATE_NODE
struct coreSzCreateNode
{
    coreSzNode node; // document and parent (a null parent means the root)
    int32_t force; // 1: always a new element
    char name[255]; // local 8-bit
    void* created; // out
};
static_assert(sizeof(coreSzCreateNode) == FX_RECORD_SIZE(271, 3), "coreSzCreateNode");
static_assert(offsetof(coreSzCreateNode, created) == FX_RECORD_SIZE(267, 2), "coreSzCreateNode.created");

// One parameter of a node (CORE_READ_PARAMETERS, CORE_WRITE_PARAMETERS).
struct coreSzItem
{
    char name[255]; // local 8-bit, at most 254 bytes
    union {
        unsigned short text[255]; // inline value
        unsigned short* buffer; // caller's buffer when inlineValue is 0
    } value;
    int32_t capacity; // in UTF-16 units, the terminator included
    int32_t inlineValue; // non-zero: value inline
    int32_t kind; // 0 attribute, else child element
    void* nodeHandle;
};
static_assert(sizeof(coreSzItem) == FX_RECORD_SIZE(781, 1), "coreSzItem");
static_assert(offsetof(coreSzItem, capacity) == 765, "coreSzItem.capacity");
static_assert(offsetof(coreSzItem, nodeHandle) == 777, "coreSzItem.nodeHandle");

enum { CORE_SZ_ITEM_INLINE_UNITS = 255, CORE_SZ_ITEM_NAME_BYTES = 255 };

struct coreSzItemList
{
    int32_t count;
    coreSzItem* items;
};
static_assert(sizeof(coreSzItemList) == FX_RECORD_SIZE(8, 1), "coreSzItemList");

struct coreSzValueSizes
{
    int32_t count;
    int32_t* sizes;
};
static_assert(sizeof(coreSzValueSizes) == FX_RECORD_SIZE(8, 1), "coreSzValueSizes");

// CORE_OPEN_XML
struct coreXmlFile
{
    unsigned short path[255];
    void* document; // out
};
static_assert(sizeof(coreXmlFile) == FX_RECORD_SIZE(514, 1), "coreXmlFile");

// CORE_XML_FROM_BYTES, CORE_GET_TEXT_SIZE, CORE_TAKE_XML_TEXT
struct coreXmlText
{
    int32_t length;
    unsigned char* bytes;
    void* document;
};
static_assert(sizeof(coreXmlText) == FX_RECORD_SIZE(12, 2), "coreXmlText");

// ---- undo (CORE_CREATE_UNDO to CORE_DEL_UNDO) -------------------------------------

struct coreUndoEntry
{
    void* handle; // interface handle of the object
    void* object; // module-side object
    void* document;
};
static_assert(sizeof(coreUndoEntry) == FX_RECORD_SIZE(12, 3), "coreUndoEntry");

// CORE_CREATE_UNDO
struct coreCreateUndo
{
    unsigned char unused[8];
    unsigned short name[255];
    void* objectHandle;
    void* object;
    void* step; // out
    void* document; // out
    int32_t count; // out, only when extra snapshots were asked for
    coreUndoEntry* entries;
};
static_assert(sizeof(coreCreateUndo) == FX_RECORD_SIZE(542, 5), "coreCreateUndo");
static_assert(offsetof(coreCreateUndo, objectHandle) == 518, "coreCreateUndo.objectHandle");

// CORE_UNDO_START
struct coreUndoStart
{
    void* step;
    void* document;
    void* objectHandle;
    void* object;
    int32_t count;
    coreUndoEntry* entries;
};
static_assert(sizeof(coreUndoStart) == FX_RECORD_SIZE(24, 5), "coreUndoStart");

// CORE_GET_LAST_UNDO_STEP, CORE_GET_NAME_UNDO
struct coreUndoStepInfo
{
    unsigned short name[255];
    void* step;
    void* objectHandle;
    void* object;
};
static_assert(sizeof(coreUndoStepInfo) == FX_RECORD_SIZE(522, 3), "coreUndoStepInfo");

// CORE_GET_NAME_UNDO
struct coreUndoStepList
{
    int32_t count; // capacity in, entries filled out
    coreUndoStepInfo* steps;
};
static_assert(sizeof(coreUndoStepList) == FX_RECORD_SIZE(8, 1), "coreUndoStepList");

// CORE_UNDO_ITEM
struct coreUndoRebind
{
    int32_t unused;
    CORE_OBJECT_SYSTEM oldIdentity;
    CORE_OBJECT_SYSTEM newIdentity;
};
static_assert(sizeof(coreUndoRebind) == FX_RECORD_SIZE(20, 4), "coreUndoRebind");

// FX_WINDOWCOMPONENT_GET_OWNER_FOR_OBJ to the main window
struct fxwcGetOwnerForObj
{
    CORE_OBJECT_SYSTEM object;
    CORE_OBJECT_SYSTEM owner; // out
};
static_assert(sizeof(fxwcGetOwnerForObj) == FX_RECORD_SIZE(16, 4), "fxwcGetOwnerForObj");

// ---- core logger -------------------------------------------------------------------

// CORE_OUT_SYS_LOG: 8-bit texts, the sender's class name and the message.
struct coreSysLogText
{
    const char* source;
    const char* text;
};
static_assert(sizeof(coreSysLogText) == FX_RECORD_SIZE(8, 2), "coreSysLogText");

struct coreLogColumn
{
    unsigned short title[255];
    int32_t width;
};
static_assert(sizeof(coreLogColumn) == 514, "coreLogColumn");

// CORE_LOG_GET_COLUMNS
struct coreLogColumns
{
    int32_t count; // 0 on a query, the capacity otherwise
    coreLogColumn* columns;
};
static_assert(sizeof(coreLogColumns) == FX_RECORD_SIZE(8, 1), "coreLogColumns");

#pragma pack(pop)
