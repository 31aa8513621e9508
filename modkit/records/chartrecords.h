// The chart module's contract: the window-component, main-window and
// strategy-tester message numbers it answers that no other family names,
// and the records that travel with them. Packed, in the documented field
// order; every pointer field makes its record (sizeof(void*) - 4) bytes
// longer.
#pragma once

#include "modkit/records/corerecords.h"

#include <cstddef>
#include <cstdint>

enum FxChartMessage : int {
    CORE_ST_COPY_FOR_GRAPH_DATA = 3184, // w: the chart window; l: coreStCopyPasteData*
    CORE_ST_PASTE_FOR_GRAPH_DATA = 3185, // w: the chart window; l: coreStCopyPasteData*
    MWI_SET_PANEL_STATE = 3518, // w: a component reference; l: two int32_t {panel, value}
    MWI_CONVERT_TO_TYPE = 3545, // w: 0 "Middle", 1 "Bid", else "Ask"
    MWI_NEED_TO_CONVERT = 3546, // w: mwiConvertAdvice*
    FX_WINDOWCOMPONENT_ADD_DPA = 5006, // w: the component; l: INDICATOR_DESCRIPTION_LIST*
    FX_WINDOWCOMPONENT_DND_ACCEPT = 5014, // w: the component; l: the drop record
    FX_WINDOWCOMPONENT_SELECT_OBJ = 5024, // w: the component; l: fxwcSelectObj*
    FX_WINDOWCOMPONENT_ADD_SYMBOL = 5026,
    FX_WINDOWCOMPONENT_ADD_INDICATOR = 5027,
    FX_WINDOWCOMPONENT_DEL_SYMBOL = 5028,
    FX_WINDOWCOMPONENT_CREATE_ST_EVENT_LINE = 5029,
    FX_WINDOWCOMPONENT_CREATE_ST_DEAL_LINE = 5030,
    FX_WINDOWCOMPONENT_CLEAR_ST_LINE = 5031,
    FX_WINDOWCOMPONENT_GET_ST_TO_IMG_FILE = 5032, // w: the component; l: UTF-16 path of 1024 units
    DH_OPEN_REPORT = 12001, // w: the component; l: the dealing-history demand
    // To the dealing-history provider. w: the new data source; l: dhHistoryRequest* (capacity in, names written out).
    DH_GET_HISTORY = 12002,
};

// Indicator providers lie outside the system; the pickers ask them by these.
enum FxIndicatorProviderMessage : int {
    IND_GET_COUNT_INDICATOR = 6500, // w: indListRequest* {0, null}: the number of entries out
    IND_GET_LIST_INDICATOR = 6501, // w: indListRequest* {capacity, entries}: the count filled out
    // w: indAddIndicator*; l: int32_t* flag, 1 in, non-zero out when the indicator needs a source series.
    IND_ADD_INDICATOR = 6502,
    IND_SUBSCRIBE_LIST = 6503, // w: indSubscription*
    IND_GET_PROVIDER_PICTURE = 6506, // w: indPictureRequest*: PNG bytes and their count out
};

// The chart module's named event, emitted when a template is made.
inline constexpr char TemplateEventName[] = "TemplateEventName";

#pragma pack(push, 1)

// One answer to MWI_NEED_TO_CONVERT: {advice, price type}.
struct mwiConvertPair
{
    int32_t need; // 1: converting is advised
    int32_t type; // 0 "Middle", 1 "Bid", 3 nothing
};
static_assert(sizeof(mwiConvertPair) == 8, "mwiConvertPair");

// MWI_NEED_TO_CONVERT: each module that answers appends its pair while
// count < capacity; a full list is left as it is.
struct mwiConvertAdvice
{
    int32_t count;
    int32_t capacity; // entries at pairs
    mwiConvertPair* pairs;
};
static_assert(sizeof(mwiConvertAdvice) == FX_RECORD_SIZE(12, 1), "mwiConvertAdvice");

// FX_WINDOWCOMPONENT_SELECT_OBJ: a drawing tool to select in a chart window.
struct fxwcSelectObj
{
    CORE_OBJECT_SYSTEM tool;
    unsigned char found; // out: 1 when the window showed the tool
};
static_assert(sizeof(fxwcSelectObj) == FX_RECORD_SIZE(9, 2), "fxwcSelectObj");

// CORE_GET_LIST_LINKS: one link between two output lines of a data source.
struct coreIndicatorLinks
{
    int32_t word;
    int32_t firstAttribute;
    int32_t firstLine; // line index of the first line
    int32_t secondLine;
    int32_t secondAttribute;
};
static_assert(sizeof(coreIndicatorLinks) == 20, "coreIndicatorLinks");

// CORE_GET_LIST_LINKS: count entries at links (the asker's table).
struct coreListIndicatorLinks
{
    int32_t count;
    coreIndicatorLinks* links;
};
static_assert(sizeof(coreListIndicatorLinks) == FX_RECORD_SIZE(8, 1), "coreListIndicatorLinks");

// CORE_GET_HORIZONT_LINES: the levels of one output line.
struct coreHorizontLine
{
    int32_t line; // the line index plus 1
    int32_t count; // at most 100
    int32_t colour; // RGB
    float values[100];
};
static_assert(sizeof(coreHorizontLine) == 412, "coreHorizontLine");


// The chart's own record of one re-created object of an undo step: the
// step, the providing interface with the object's identity before and
// after, and the sub-item's node index. The core's rebind (3142) carries
// only the two identities.
struct coreUndoRefresh
{
    void* step;
    void* oldInterface;
    void* oldHandle;
    void* newInterface;
    void* newHandle;
    int32_t node;
};
static_assert(sizeof(coreUndoRefresh) == FX_RECORD_SIZE(24, 5), "coreUndoRefresh");

// CORE_ST_COPY_FOR_GRAPH_DATA, CORE_ST_PASTE_FOR_GRAPH_DATA: the node of a
// core-held document that takes or gives a chart's tree of objects, and the
// paste mode (0 ordinary indicators, 1 those below a tester sign, 2 both).
struct coreStCopyPasteData
{
    void* document;
    void* node;
    int32_t word;
    int32_t mode;
};
static_assert(sizeof(coreStCopyPasteData) == FX_RECORD_SIZE(16, 2), "coreStCopyPasteData");

// One entry of a provider's own list: a description without the provider
// handle in front and without the view type at the end.
struct indProviderEntry
{
    unsigned short title[255];
    unsigned short name[255];
    char quoteType[255];
    char period[9];
    int32_t kind;
};
static_assert(sizeof(indProviderEntry) == 1288, "indProviderEntry");

// IND_GET_COUNT_INDICATOR, IND_GET_LIST_INDICATOR
struct indListRequest
{
    int32_t count;
    indProviderEntry* entries;
};
static_assert(sizeof(indListRequest) == FX_RECORD_SIZE(8, 1), "indListRequest");

// IND_GET_PROVIDER_PICTURE: the buffer is the caller's, size its room in.
struct indPictureRequest
{
    int32_t reserved; // 0
    unsigned char* bytes;
    int32_t size;
};
static_assert(sizeof(indPictureRequest) == FX_RECORD_SIZE(12, 1), "indPictureRequest");

// IND_SUBSCRIBE_LIST: the subscriber's module interface and its object.
struct indSubscription
{
    void* handle;
    void* object;
};
static_assert(sizeof(indSubscription) == FX_RECORD_SIZE(8, 2), "indSubscription");

// The strategy tester's lines (5029, 5030): times in seconds.
struct stEventLine
{
    int32_t time;
};
static_assert(sizeof(stEventLine) == 4, "stEventLine");

struct stDealLine
{
    int32_t time1;
    float price1;
    int32_t time2;
    float price2;
};
static_assert(sizeof(stDealLine) == 16, "stDealLine");
static_assert(offsetof(stDealLine, price2) == 12, "stDealLine.price2");

// An instrument name the dealing-history provider reports (12002).
// IND_ADD_INDICATOR: the indicator's name; the rest stays zero.
struct indAddIndicator
{
    unsigned short name[255];
    unsigned char reserved[264];
};
static_assert(sizeof(indAddIndicator) == 774, "indAddIndicator");

struct dhNameStr
{
    unsigned short name[257];
};
static_assert(sizeof(dhNameStr) == 514, "dhNameStr");

struct dhHistoryRequest
{
    int32_t count;
    dhNameStr* names;
};
static_assert(sizeof(dhHistoryRequest) == FX_RECORD_SIZE(8, 1), "dhHistoryRequest");

#pragma pack(pop)
