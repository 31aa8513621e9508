// Messages and records between the main window, the window components it
// hosts and the news module. Packed, in the documented field order; every
// handle, pointer or window field is pointer-sized and makes its record
// (sizeof(void*) - 4) bytes longer.
#pragma once

#include "modkit/records/corerecords.h"

#include <cstddef>
#include <cstdint>

enum FxMainWindowMessage : int {
    FX_WINDOWCOMPONENT_CREATE = 5003,
    FX_WINDOWCOMPONENT_DELETE = 5004,
    FX_WINDOWCOMPONENT_RESIZE = 5005,
    FX_WINDOWCOMPONENT_CHANGE_SHOW = 5008,
    MWI_READ_SEPARATORS = 3548,
    NI_GET_TYPES_NEWS_COUNT = 16501,
    NI_GET_TYPES_NEWS = 16502,
    NI_SET_TYPES_NEWS = 16503,
    NI_UPDATE_NEWS_DATA = 16506,
};

#pragma pack(push, 1)

// FX_WINDOWCOMPONENT_CREATE: the host asks the owner of a window component to create it. Every
// module runs in this process, so the two window words carry the host's
// QWidget pointers; the owner checks them against the application's widgets
// before use and never asks for a native window.
struct CREATEWINDOWCOMPONENT
{
    intptr_t parentWindow; // the widget the component goes into
    intptr_t clientWindow; // a second host widget (a tool-bar strip), or 0
    void* component; // written by the owner; 0 when nothing was created
    int32_t flag; // hosts send 0; 1 asks a chart for a static chart
};
static_assert(sizeof(CREATEWINDOWCOMPONENT) == FX_RECORD_SIZE(16, 3), "CREATEWINDOWCOMPONENT");

// One news type of the news module (16502).
struct niNewsTypeItem
{
    int32_t id;
    unsigned short name[1024];
    uint8_t selected;
};
static_assert(sizeof(niNewsTypeItem) == 2053, "niNewsTypeItem");

// 16501-16503: the news panel's record; the caller owns it and the items.
struct niNewsPropertyQuarne
{
    unsigned short caption[1024];
    int32_t count;
    niNewsTypeItem* items;
    uint8_t sound;
};
static_assert(sizeof(niNewsPropertyQuarne) == FX_RECORD_SIZE(2057, 1), "niNewsPropertyQuarne");
static_assert(offsetof(niNewsPropertyQuarne, count) == 2048, "niNewsPropertyQuarne.count");

// MWI_READ_SEPARATORS: number separators; readers take unknown codes as blank and point.
struct mwiSeparators
{
    int32_t groupSeparator; // 0 blank, 1 comma
    int32_t decimalPoint; // 0 point, 1 comma
};
static_assert(sizeof(mwiSeparators) == 8, "mwiSeparators");

#pragma pack(pop)
