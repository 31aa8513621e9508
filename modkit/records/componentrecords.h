// Window-component messages beyond those of mainwindowrecords.h: the name,
// icon and caption questions the main window asks a component's owner, the
// commands it passes to a component, the skin record it broadcasts and the
// property-service requests a page owner sends. Packed, in the documented
// field order; every pointer field makes its record (sizeof(void*) - 4)
// bytes longer.
#pragma once

#include "modkit/records/corerecords.h"
#include "modkit/records/mainwindowrecords.h" // MWI_CHANGE_NAME_SKIN, mwiSkinDate

#include <cstddef>
#include <cstdint>

enum FxComponentMessage : int {
    FX_WINDOWCOMPONENT_GET_NAME = 5001, // w: nameComponent*
    FX_WINDOWCOMPONENT_ADD_QNPA = 5007, // w: the component; l: INDICATOR_DESCRIPTION_LIST*
    FX_WINDOWCOMPONENT_TAKE_FOCUS = 5009, // w: the component
    FX_WINDOWCOMPONENT_SHOW = 5011, // w: the component
    FX_WINDOWCOMPONENT_PRINT = 5012, // w: the component
    FX_WINDOWCOMPONENT_GET_STATE = 5020, // w: int32_t* that receives the component's state (0)
    FX_WINDOWCOMPONENT_GET_UNAME = 5022, // w: fxwcNameCompUnicode*
    FX_WINDOWCOMPONENT_GET_UNAME_DATA = 5023, // l: a UTF-16 buffer of 500 units
    FX_WINDOWCOMPONENT_GET_CAPTION = 5034, // w: CORE_OBJECT_SYSTEM*; l: fxwndCaption*
    // To the main window: w: mwiTableMenuCommand*; the main window has no handler for it.
    MWI_TABLE_MENU_COMMAND = 3532,
};

// Requests of a page owner to the property service beside those of propertyrecords.h.
enum FxPropertyRequestMessage : int {
    PROPERTY_SHOW_TASKBAR_TAB = 10041, // w: the tab index; l: 0
    PROPERTY_SHOW_PAGE = 10051, // w: PROPERTY_PAGE*; a Widget item's first value word receives its host QWidget*
    PROPERTY_IS_SHOW = 10057, // w: PROPERTY_PAGE*; l: int32_t* set non-zero while the page is shown
};

// The main window's skin event; its code is MWI_CHANGE_NAME_SKIN.
inline constexpr char SkinEventName[] = "SkinEventData";

#pragma pack(push, 1)

// FX_WINDOWCOMPONENT_GET_NAME: an 8-bit name and the component's PNG icon.
struct nameComponent
{
    char name[500];
    int32_t word;
    void* picture; // the caller's buffer
    int32_t size; // capacity in, PNG size out (untouched when it does not fit)
};
static_assert(sizeof(nameComponent) == FX_RECORD_SIZE(512, 1), "nameComponent");
static_assert(offsetof(nameComponent, size) == FX_RECORD_SIZE(508, 1), "nameComponent.size");

// FX_WINDOWCOMPONENT_GET_UNAME: the same with a UTF-16 name.
struct fxwcNameCompUnicode
{
    unsigned short name[500];
    int32_t word;
    void* picture;
    int32_t size;
};
static_assert(sizeof(fxwcNameCompUnicode) == FX_RECORD_SIZE(1012, 1), "fxwcNameCompUnicode");
static_assert(offsetof(fxwcNameCompUnicode, size) == FX_RECORD_SIZE(1008, 1), "fxwcNameCompUnicode.size");

// FX_WINDOWCOMPONENT_GET_CAPTION
struct fxwndCaption
{
    unsigned short caption[255];
};
static_assert(sizeof(fxwndCaption) == 510, "fxwndCaption");

// MWI_TABLE_MENU_COMMAND: a dealing request handed to the main window.
struct mwiTableMenuCommand
{
    int32_t message;
    int32_t size; // bytes at record
    void* record;
};
static_assert(sizeof(mwiTableMenuCommand) == FX_RECORD_SIZE(12, 1), "mwiTableMenuCommand");

#pragma pack(pop)
