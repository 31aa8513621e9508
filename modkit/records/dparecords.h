// Records of the data-point arrays: how providers, charts and the core name an
// instrument, create an array, pass updates and query the dependency tree.
// Packed and little-endian like every record of the core bus; each handle,
// pointer or callback is pointer-sized and adds (sizeof(void*) - 4) bytes to
// the 32-bit size, which the static_asserts check.
#pragma once

#include "modkit/records/corerecords.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Period of a series: letter 'I' minutes, 'D' days, 'W' weeks, 'M' months,
// 'Y' years; only 'I' periods carry a meaningful count.
struct namePeriod
{
    char letter;
    int32_t count;
    int32_t second;
};
static_assert(sizeof(namePeriod) == 9, "namePeriod");

struct coreNameInstrument
{
    unsigned short name[255]; // UTF-16 display name
    char symbol[255]; // quote type text
    namePeriod period;
};
static_assert(sizeof(coreNameInstrument) == 774, "coreNameInstrument");
static_assert(offsetof(coreNameInstrument, symbol) == 510, "coreNameInstrument.symbol");
static_assert(offsetof(coreNameInstrument, period) == 765, "coreNameInstrument.period");

// Column description of the points: {column type; name}.
enum DATA_POINT_TYPES : int32_t {
    DPT_INT8 = 0,
    DPT_INT16 = 1,
    DPT_INT32 = 2,
    DPT_INT64 = 3,
    DPT_FLOAT = 4,
    DPT_DOUBLE = 5,
    DPT_TEXT = 6
};

struct DATA_POINT_VIEW
{
    int32_t type;
    char name[255];
};
static_assert(sizeof(DATA_POINT_VIEW) == 259, "DATA_POINT_VIEW");

// Display words of an output line, written by its provider and the chart.
struct coreTypeShow
{
    int32_t colorUp;
    int32_t colorDown;
    int32_t kind;
    int32_t pen;
    int32_t unused;
    int32_t weight;
    int32_t viewType;
    float border;
    int32_t placement;
};
static_assert(sizeof(coreTypeShow) == 36, "coreTypeShow");

// Chain data the core writes into every output line of an array.
struct coreSystemCoord
{
    void* root; // root of the line's chain
    int32_t depth; // first-input steps down to an array without inputs
    intptr_t anchor; // the array's anchor
};
static_assert(sizeof(coreSystemCoord) == FX_RECORD_SIZE(12, 2), "coreSystemCoord");

// An output line: the header of a table of points, owned by its provider.
struct fxDataPointArray
{
    coreNameInstrument instrument;
    void* dpa; // the array the line belongs to
    coreTypeShow show;
    DATA_POINT_VIEW* columns;
    int32_t columnCount;
    int32_t precision;
    coreSystemCoord coord;
    int32_t pointSize;
    void* points;
    int32_t pointCount;
};
static_assert(sizeof(fxDataPointArray) == FX_RECORD_SIZE(850, 5), "fxDataPointArray");
static_assert(offsetof(fxDataPointArray, dpa) == 774, "fxDataPointArray.dpa");
static_assert(offsetof(fxDataPointArray, coord) == FX_RECORD_SIZE(826, 2), "fxDataPointArray.coord");

// {count; array of line pointers}; the caller owns the array.
struct coreListCreateData
{
    int32_t count;
    fxDataPointArray** lines;
};
static_assert(sizeof(coreListCreateData) == FX_RECORD_SIZE(8, 1), "coreListCreateData");

// A node of an XML document held by the core ({document, node}, the layout of
// coreSzNode) followed by one more word, as creation requests carry it.
struct coreDpaSettingsNode
{
    void* document;
    void* node;
    int32_t word;
};
static_assert(sizeof(coreDpaSettingsNode) == FX_RECORD_SIZE(12, 2), "coreDpaSettingsNode");

// CORE_CREATE_DPA: a module asks the core for an array.
struct coreDemandsIndicator
{
    void* provider; // interface handle of the provider
    coreNameInstrument instrument;
    void* dpa; // out: the new or shared array, or null
    int32_t argument1;
    int32_t argument2;
    int32_t uniqueNumber; // saved workspace number, <= 0 for none
    coreDpaSettingsNode node;
};
static_assert(sizeof(coreDemandsIndicator) == FX_RECORD_SIZE(806, 4), "coreDemandsIndicator");
static_assert(offsetof(coreDemandsIndicator, dpa) == FX_RECORD_SIZE(778, 1), "coreDemandsIndicator.dpa");
static_assert(offsetof(coreDemandsIndicator, node) == FX_RECORD_SIZE(794, 2), "coreDemandsIndicator.node");

// Calculation entry of a provider object: function(object, update kind).
typedef int (*FX_DPA_CALC_FUNCTION)(void* object, int32_t kind);
// The core's callback handed to providers; it takes nothing and answers 0.
typedef int (*FX_DPA_CORE_CALLBACK)();

// CORE_CREATE_INDICATOR: the core asks a provider to make the object behind an array.
struct coreCreateIndicator
{
    coreNameInstrument instrument; // the provider may rewrite the period
    int32_t kind; // 0 source, 1 derived view, 2 standalone
    coreListCreateData* sources; // a view's source lines, else null
    FX_DPA_CALC_FUNCTION calc; // out
    FX_DPA_CORE_CALLBACK core;
    void* dpa; // the new array's handle
    int32_t argument2;
    // First provider argument; providers read it as a pointer to their limits,
    // so it is pointer-wide although requests carry it as a 32-bit word.
    intptr_t argument1;
    int32_t mark; // out: provider mark
    coreDpaSettingsNode node;
    void* object; // out: the provider's object, null = refused
};
static_assert(sizeof(coreCreateIndicator) == FX_RECORD_SIZE(822, 8), "coreCreateIndicator");
static_assert(offsetof(coreCreateIndicator, dpa) == FX_RECORD_SIZE(790, 3), "coreCreateIndicator.dpa");
static_assert(offsetof(coreCreateIndicator, mark) == FX_RECORD_SIZE(802, 5), "coreCreateIndicator.mark");
static_assert(offsetof(coreCreateIndicator, object) == FX_RECORD_SIZE(818, 7), "coreCreateIndicator.object");

// Update payload of CORE_UPDATE_DPA from a provider: {update kind; provider's data}.
struct coreUpdateDpa
{
    int32_t kind;
    void* data;
};
static_assert(sizeof(coreUpdateDpa) == FX_RECORD_SIZE(8, 1), "coreUpdateDpa");

// CORE_UPDATE_DPA as each subscriber receives it.
struct coreCoreUpdateDpaData
{
    coreNameInstrument instrument;
    void* dpa;
    CORE_OBJECT_SYSTEM subscriber;
    int32_t kind;
    void* data;
};
static_assert(sizeof(coreCoreUpdateDpaData) == FX_RECORD_SIZE(794, 4), "coreCoreUpdateDpaData");
static_assert(offsetof(coreCoreUpdateDpaData, kind) == FX_RECORD_SIZE(786, 3), "coreCoreUpdateDpaData.kind");

// CORE_SYSTEM_IS_LOADING
struct coreStateLoading
{
    int32_t state; // 1 loading starts, 0 loading done
    int32_t skip; // non-zero: ask for no data at the end of loading
};
static_assert(sizeof(coreStateLoading) == 8, "coreStateLoading");

// Time limits of a series; kinds 0 to 4 belong to the providers.
struct coreLimitTimeForData
{
    int32_t kind;
    int32_t first;
    int32_t second;
    int32_t flag;
};
static_assert(sizeof(coreLimitTimeForData) == 16, "coreLimitTimeForData");

// CORE_GET_HIST_DATA, CORE_GET_COUNT_DPA, CORE_GET_LIST_DPA: the identities whose watched arrays are meant.
struct coreListObjectSystem
{
    CORE_OBJECT_SYSTEM* list;
    int32_t count;
};
static_assert(sizeof(coreListObjectSystem) == FX_RECORD_SIZE(8, 1), "coreListObjectSystem");

// CORE_GET_NAME_DPA
struct coreNameDpa
{
    CORE_OBJECT_SYSTEM owner;
    char type[255];
    char provider[255];
    char object[255];
    coreNameInstrument instrument;
    int32_t systemNumber;
    int32_t notView; // 0 for a derived view, 1 otherwise
};
static_assert(sizeof(coreNameDpa) == FX_RECORD_SIZE(1555, 2), "coreNameDpa");
static_assert(offsetof(coreNameDpa, instrument) == FX_RECORD_SIZE(773, 2), "coreNameDpa.instrument");

// CORE_GET_FULL_PATH_DPA
struct coreDpaPath
{
    void** list;
    int32_t count; // capacity in, count out
};
static_assert(sizeof(coreDpaPath) == FX_RECORD_SIZE(8, 1), "coreDpaPath");

// CORE_GET_LIST_DPA
struct coreListDpa
{
    int32_t capacity;
    coreNameInstrument* instruments;
    void** handles;
};
static_assert(sizeof(coreListDpa) == FX_RECORD_SIZE(12, 2), "coreListDpa");
// The same record as the history dialogs name it: {count, names, handles}.
using coreListNames = coreListDpa;

// CORE_GET_OUT_DPA_LINE
struct coreOutDpaLine
{
    int32_t position; // counted from 1
    fxDataPointArray** line;
};
static_assert(sizeof(coreOutDpaLine) == FX_RECORD_SIZE(8, 1), "coreOutDpaLine");

// CORE_ST_COPY_OBJECT, CORE_ST_PASTE_OBJECT: the array (its owner's object
// once passed on) and the node of a core-held document that takes or gives
// the object's state.
struct coreCopyObject
{
    void* dpa;
    void* document;
    void* node;
    int32_t word;
};
static_assert(sizeof(coreCopyObject) == FX_RECORD_SIZE(16, 3), "coreCopyObject");

// CORE_COPY_DPA (both the record the caller sends and the one the provider receives)
struct coreCopyDpa
{
    void* first;
    void* second;
};
static_assert(sizeof(coreCopyDpa) == FX_RECORD_SIZE(8, 2), "coreCopyDpa");

// CORE_CREATE_DPA_ITEM: a provider registers an array it made itself.
struct coreCreateDpaItem
{
    void* provider;
    coreCreateIndicator create;
    void* dpa; // out
};
static_assert(sizeof(coreCreateDpaItem) == FX_RECORD_SIZE(830, 10), "coreCreateDpaItem");
static_assert(offsetof(coreCreateDpaItem, dpa) == FX_RECORD_SIZE(826, 9), "coreCreateDpaItem.dpa");

// CORE_CHANGE_OWNER_TIMEFRAME
struct coreOwnerChangeTimeFrame
{
    coreNameInstrument instrument;
    int32_t rename; // non-zero: also rename the array
};
static_assert(sizeof(coreOwnerChangeTimeFrame) == 778, "coreOwnerChangeTimeFrame");

// CORE_REBUILD_DPA: the rebuilt array and its new lines for the chart; the
// core touches only the first-receiver word.
struct coreRebuildDpa
{
    void* dpa;
    int32_t firstReceiver; // 1 while the first subscriber is told
    int32_t count; // entries of lines
    fxDataPointArray** lines;
};
static_assert(sizeof(coreRebuildDpa) == FX_RECORD_SIZE(16, 2), "coreRebuildDpa");
static_assert(offsetof(coreRebuildDpa, firstReceiver) == FX_RECORD_SIZE(4, 1), "coreRebuildDpa.firstReceiver");
static_assert(offsetof(coreRebuildDpa, count) == FX_RECORD_SIZE(8, 1), "coreRebuildDpa.count");
static_assert(offsetof(coreRebuildDpa, lines) == FX_RECORD_SIZE(12, 1), "coreRebuildDpa.lines");

// CORE_CHANGE_CONNECT: data state of a series; the core puts the array being reported first.
struct coreStateConnect
{
    void* dpa;
    int32_t lost; // 0 data flows, 1 stopped
};
static_assert(sizeof(coreStateConnect) == FX_RECORD_SIZE(8, 1), "coreStateConnect");

// CORE_UPDATE_HIST_DATA, CORE_GET_HIST_DATA: a request for history or ticks.
struct coreDataRequest
{
    coreNameInstrument instrument;
    int32_t from;
    int32_t to;
    int32_t count;
    int32_t tag;
};
static_assert(sizeof(coreDataRequest) == 790, "coreDataRequest");

// CORE_ADD_LS: binds a drawing tool to an output line of an array.
struct coreLsBinding
{
    fxDataPointArray* line;
    CORE_OBJECT_SYSTEM tool;
};
static_assert(sizeof(coreLsBinding) == FX_RECORD_SIZE(12, 3), "coreLsBinding");

// CORE_GET_COUNT_LS, CORE_GET_LIST_LS: the tools bound to one line. The word
// at 8 is the count out (CORE_GET_COUNT_LS), the capacity in and count out
// (CORE_GET_LIST_LS), and, for CORE_GET_LIST_LS with a null line, also the
// position of the output line counted from 0.
struct coreLsListForDpa
{
    fxDataPointArray* line;
    int32_t unused;
    int32_t count;
    CORE_OBJECT_SYSTEM* tools;
};
static_assert(sizeof(coreLsListForDpa) == FX_RECORD_SIZE(16, 2), "coreLsListForDpa");
static_assert(offsetof(coreLsListForDpa, count) == FX_RECORD_SIZE(8, 1), "coreLsListForDpa.count");

// LS_CREATE_OBJECT to the drawing tools, as the core fills it.
struct lsCreateObject
{
    char name[255];
    void* dpa; // the core leaves it null
    void* tool; // out: the new tool object, null when none
    int32_t pointCount; // out
    int32_t shapeCount; // out
    int32_t area;
};
static_assert(sizeof(lsCreateObject) == FX_RECORD_SIZE(275, 2), "lsCreateObject");
static_assert(offsetof(lsCreateObject, tool) == FX_RECORD_SIZE(259, 1), "lsCreateObject.tool");

// Calculation entry of a drawing tool: function(tool object, update kind).
typedef int (*FX_LS_CALC_FUNCTION)(void* tool, int32_t kind);

// Size of the answer buffer of LS_GET_NAME; the name is a text at its start.
enum { LS_NAME_BUFFER_BYTES = 1773 };

// CORE_SET_DPA_NAME, CORE_SET_NAME_DPA: the caller's UTF-16 buffer and its size in units, terminator
// included. The chain text is appended after the text already there and
// never written past the capacity.
struct coreDpaChainText
{
    int32_t capacity;
    unsigned short* text;
};
static_assert(sizeof(coreDpaChainText) == FX_RECORD_SIZE(8, 1), "coreDpaChainText");

// CORE_GET_DPA_DATA: the node a chain was saved into, then the caller's array that
// receives the recreated input lines.
struct coreGetDpaData
{
    void* document;
    void* node;
    int32_t word;
    int32_t capacity;
    fxDataPointArray** lines;
};
static_assert(sizeof(coreGetDpaData) == FX_RECORD_SIZE(20, 3), "coreGetDpaData");
static_assert(offsetof(coreGetDpaData, capacity) == FX_RECORD_SIZE(12, 2), "coreGetDpaData.capacity");

#pragma pack(pop)
