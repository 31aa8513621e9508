// The settings description a module hands to the property service: a page
// of groups, each an ordered table of typed items with their value blocks.
// Every part is a heap block of its own (calloc, realloc, free) and copies
// are always deep. Packed, in the documented field order; every pointer
// field makes its record (sizeof(void*) - 4) bytes longer.
#pragma once

#include "modkit/records/corerecords.h"

#include <cstddef>
#include <cstdint>

enum PropertyType : uint32_t {
    PROPERTY_INT = 0,
    PROPERTY_DOUBLE = 1,
    PROPERTY_STRING = 2,
    PROPERTY_COLOR = 3,
    PROPERTY_FONT = 4,
    PROPERTY_LIST = 5,
    PROPERTY_DATETIME = 6,
    PROPERTY_BOOLEAN = 7,
    PROPERTY_WIDGET = 8,
};

enum {
    PROPERTY_NAME_UNITS = 255,
    PROPERTY_TEXT_UNITS = 1024,
    PROPERTY_LIST_ENTRY_UNITS = 255,
};

// Messages of the property service (run by the main-window module) that a
// page owner sends, beside PROPERTY_CHANGE_DATA of coremessages.h.
enum FxPropertyServiceMessage : int {
    PROPERTY_RESHOW_ITEM = 10053, // w: PROPERTY_PAGE*; l: the PROPERTY* just written (may be null)
    PROPERTY_HIDE_PAGE = 10055, // w: PROPERTY_PAGE*; l: ConfirmChange* (may be null)
    PROPERTY_RESHOW_PAGE = 10052, // w: PROPERTY_PAGE*; as PROPERTY_SHOW_PAGE, and a page shown already is built again
    PROPERTY_RECREATE_ITEM = 10056, // w: PROPERTY_PAGE*; l: the PROPERTY* to build again
    PROPERTY_RECREATE_GROUP = 10060, // w: PROPERTY_PAGE*; l: the group to build again
    PROPERTY_SET_TAB_ORDERS = 10061, // w: PROPERTY_PAGE*
};

#pragma pack(push, 1)

struct PROPERTY;

struct LIST_PROPERTY
{
    int32_t count;
    PROPERTY** items;
};
static_assert(sizeof(LIST_PROPERTY) == FX_RECORD_SIZE(8, 1), "LIST_PROPERTY");

struct PROPERTY
{
    uint32_t type;
    unsigned short name[PROPERTY_NAME_UNITS];
    unsigned short hint[PROPERTY_TEXT_UNITS];
    void* value;
    int32_t reserved;
    int32_t groupIndex;
    int32_t itemIndex;
    int32_t disabled;
};
static_assert(sizeof(PROPERTY) == FX_RECORD_SIZE(2582, 1), "PROPERTY");
static_assert(offsetof(PROPERTY, value) == 2562, "PROPERTY.value");

struct PROPERTY_GROUP
{
    unsigned short name[PROPERTY_NAME_UNITS];
    int32_t reserved;
    int32_t groupIndex;
    LIST_PROPERTY properties;
    int32_t enabled;
};
static_assert(sizeof(PROPERTY_GROUP) == FX_RECORD_SIZE(530, 1), "PROPERTY_GROUP");

struct PROPERTY_PAGE
{
    unsigned short name[PROPERTY_NAME_UNITS];
    unsigned short description[PROPERTY_TEXT_UNITS];
    int32_t pageId;
    CORE_OBJECT_SYSTEM owner;
    unsigned short caption[PROPERTY_TEXT_UNITS];
    int32_t groupCount;
    PROPERTY_GROUP* groups;
};
static_assert(sizeof(PROPERTY_PAGE) == FX_RECORD_SIZE(4626, 3), "PROPERTY_PAGE");

// PROPERTY_CHANGE_DATA: the edited page handed back to its owner.
struct PROPERTY_CHANGE
{
    PROPERTY_PAGE* page; // the service's copy, valid during the message only
    void* object;
    int32_t apply; // 1: the user applies the values
    int32_t dialog; // 1: from the modal dialog's OK
};
static_assert(sizeof(PROPERTY_CHANGE) == FX_RECORD_SIZE(16, 2), "PROPERTY_CHANGE");

// ---- value blocks ------------------------------------------------------------

struct PROPERTY_INT_VALUE
{
    int32_t value;
    int32_t minimum;
    int32_t maximum;
};
static_assert(sizeof(PROPERTY_INT_VALUE) == 12, "PROPERTY_INT_VALUE");

struct PROPERTY_DOUBLE_VALUE
{
    double value;
    double step; // written as 0.0001, read by no one
    double minimum;
    double maximum;
    int32_t decimals; // -1: general notation, six significant digits
};
static_assert(sizeof(PROPERTY_DOUBLE_VALUE) == 36, "PROPERTY_DOUBLE_VALUE");

struct PROPERTY_STRING_VALUE
{
    unsigned short text[PROPERTY_TEXT_UNITS];
};
static_assert(sizeof(PROPERTY_STRING_VALUE) == 2048, "PROPERTY_STRING_VALUE");

struct PROPERTY_COLOR_VALUE
{
    uint32_t rgb; // 0xAARRGGBB
};
static_assert(sizeof(PROPERTY_COLOR_VALUE) == 4, "PROPERTY_COLOR_VALUE");

struct PROPERTY_FONT_VALUE
{
    unsigned short family[PROPERTY_TEXT_UNITS];
    int32_t pointSize;
    uint8_t bold;
    uint8_t italic;
    uint8_t underline;
    uint8_t strikeOut;
};
static_assert(sizeof(PROPERTY_FONT_VALUE) == 2056, "PROPERTY_FONT_VALUE");

struct PROPERTY_LIST_ENTRY
{
    unsigned short text[PROPERTY_LIST_ENTRY_UNITS];
};
static_assert(sizeof(PROPERTY_LIST_ENTRY) == 510, "PROPERTY_LIST_ENTRY");

struct PROPERTY_LIST_VALUE
{
    int32_t count;
    int32_t selected;
    PROPERTY_LIST_ENTRY* entries;
};
static_assert(sizeof(PROPERTY_LIST_VALUE) == FX_RECORD_SIZE(12, 1), "PROPERTY_LIST_VALUE");

struct PROPERTY_DATETIME_VALUE
{
    int32_t seconds; // since 1970-01-01 00:00 UTC
};
static_assert(sizeof(PROPERTY_DATETIME_VALUE) == 4, "PROPERTY_DATETIME_VALUE");

struct PROPERTY_BOOLEAN_VALUE
{
    uint8_t value;
};
static_assert(sizeof(PROPERTY_BOOLEAN_VALUE) == 1, "PROPERTY_BOOLEAN_VALUE");

// The showing side writes the host area (a QWidget pointer, same process)
// into window; the owner builds its editor there, width by height.
struct PROPERTY_WIDGET_VALUE
{
    intptr_t window;
    int32_t height;
    int32_t width;
};
static_assert(sizeof(PROPERTY_WIDGET_VALUE) == FX_RECORD_SIZE(12, 1), "PROPERTY_WIDGET_VALUE");

// A colour setting kept as two words: the older property editor shows the
// first and writes a new colour into both.
struct coreColorPoints
{
    uint32_t colours[2];
};
static_assert(sizeof(coreColorPoints) == 8, "coreColorPoints");

// PROPERTY_HIDE_PAGE lparam: set when the page's pending changes are applied
// before it is hidden.
struct ConfirmChange
{
    int32_t apply;
};
static_assert(sizeof(ConfirmChange) == 4, "ConfirmChange");

#pragma pack(pop)
