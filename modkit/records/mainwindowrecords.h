// Messages and records between the main window, the window components it
// hosts and the news module. Packed, in the documented field order; every
// handle, pointer or window field is pointer-sized and makes its record
// (sizeof(void*) - 4) bytes longer.
#pragma once

#include "modkit/records/corerecords.h"
#include "modkit/records/dparecords.h"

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

// The status-bar service (iface::StatusBar): wparam the record, lparam not
// read; the answer is always 0, the sender learns the outcome from the ids
// written into its record.
enum FxStatusBarMessage : int {
    MSB_ADD_TEXT = 7000, // msb_text*: id and window written back
    MSB_CHANGE_TEXT = 7001, // msb_text*: text, picture and picture flag of the field with the id
    MSB_DELETE_TEXT = 7002, // msb_text*: the field with the id; id -1 and window 0 written back
    MSB_ADD_PROGRESS = 7003, // msb_progress*: id and window written back
    MSB_CHANGE_PROGRESS = 7004, // msb_progress*: value and maximum of the bar with the id
    MSB_DELETE_PROGRESS = 7005, // msb_progress*: the bar with the id; id -1 and window 0 written back
    MSB_ADD_MESSAGE = 7006, // msb_message*: a temporary message over the main text
    MSB_CLEAR_MESSAGE = 7007, // no record: the temporary message goes
};

// The main-menu service (iface::MainMenu) beyond the messages the core sends
// (coremessages.h): wparam the record, the answer always 0.
enum FxMainMenuMessage : int {
    MM_CHANGE_MENU = 5501, // mm_menu*: position and name of the top menu with the owner and id
    MM_DEL_MENU = 5502, // mm_menu*: the top menu with the owner and id, when nothing is below it
    MM_ADD_SUBMENU = 5504, // mm_submenu*: id written back
    MM_CHANGE_SUBMENU = 5505, // mm_submenu*
    MM_DEL_SUBMENU = 5506, // mm_submenu*: when nothing is below it
    MM_GET_SUBMENU_ID = 5507, // mm_submenu*: id of the sub-menu of that name
    MM_CHANGE_MENU_ITEM = 5509, // mm_menu_item*
    MM_DEL_MENU_ITEM = 5510, // mm_menu_item*
};

// The tool-bar service (iface::MainToolBar): wparam the record (lparam the
// answer record for TB_GET_COMBOBOX_ITEM); the answer is always 0.
enum FxToolBarMessage : int {
    TB_CREATE_TOOLBAR = 7500, // tb_ToolBar*: id written back
    TB_CHANGE_TOOLBAR = 7501, // tb_ToolBar*: caption of the tool bar with the id and owner
    TB_DELETE_TOOLBAR = 7502, // tb_ToolBar*: the tool bar with its buttons and combo boxes
    TB_ADD_TOOLBUTTON = 7503, // tb_ToolButton*: id written back when the parent tool bar exists
    TB_CHANGE_TOOLBUTTON = 7504, // tb_ToolButton*: text and picture
    TB_DELETE_TOOLBUTTON = 7505, // tb_ToolButton*
    TB_ADD_COMBOBOX = 7506, // tb_ComboBox*: id written back when the parent tool bar exists
    TB_CHANGE_COMBOBOX = 7507, // tb_ComboBox*: items and current index
    TB_DELETE_COMBOBOX = 7508, // tb_ComboBox*
    TB_GET_COMBOBOX_ITEM = 7509, // tb_ComboBox* (id in), l: tb_ComboBox_item* receiving index and text
    TB_PRESS_TOOLBUTTON = 7510, // to a button's owner: w the button id
    TB_ACTIVATE_COMBOBOX = 7511, // to a combo box's owner: w tb_ComboBox_item* of the choice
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

// MSB_ADD_TEXT to MSB_DELETE_TEXT. The window word carries the field's
// QWidget* (every module runs in this process); the sender changes that
// widget on the GUI thread only.
struct msb_text
{
    void* ownerModule;
    void* ownerObject;
    intptr_t window; // out: the widget showing the text; 0 until the main window is built
    int32_t placement; // 0: the status bar's main text; else a label of its own
    unsigned short text[256]; // zero-terminated; 254 units kept
    uint32_t pictureSize; // PNG bytes at picture; none when this or picture is 0
    void* picture;
    int32_t orderKey; // smaller keys stand further left
    int32_t pictureFlag; // 1: the label shows the picture instead of the text
    int32_t width; // the label's fixed width in pixels
    int32_t id; // out at MSB_ADD_TEXT; in at change and delete
};
static_assert(sizeof(msb_text) == FX_RECORD_SIZE(552, 4), "msb_text");
static_assert(offsetof(msb_text, id) == FX_RECORD_SIZE(548, 4), "msb_text.id");

// MSB_ADD_PROGRESS to MSB_DELETE_PROGRESS (window word as in msb_text).
struct msb_progress
{
    void* ownerModule;
    void* ownerObject;
    intptr_t window;
    int32_t value;
    int32_t maximum; // the minimum is 0
    int32_t orderKey;
    int32_t id;
};
static_assert(sizeof(msb_progress) == FX_RECORD_SIZE(28, 3), "msb_progress");

// MSB_ADD_MESSAGE
struct msb_message
{
    unsigned short text[256];
    int32_t timeout; // milliseconds; -1 until cleared
};
static_assert(sizeof(msb_message) == 516, "msb_message");

// MM_ADD_SUBMENU to MM_GET_SUBMENU_ID
struct mm_submenu
{
    void* ownerHandle;
    void* ownerObject;
    int32_t parentId; // the top menu or sub-menu that holds it
    mm_NameMenu name;
    int32_t id;
    int32_t position;
};
static_assert(sizeof(mm_submenu) == FX_RECORD_SIZE(536, 2), "mm_submenu");

// TB_CREATE_TOOLBAR to TB_DELETE_TOOLBAR
struct tb_ToolBar
{
    void* ownerHandle;
    void* ownerObject;
    unsigned short caption[255];
    char objectName[255]; // 8-bit, zero-terminated
    char unused[3];
    int32_t id;
};
static_assert(sizeof(tb_ToolBar) == FX_RECORD_SIZE(780, 2), "tb_ToolBar");

// TB_ADD_TOOLBUTTON to TB_DELETE_TOOLBUTTON
struct tb_ToolButton
{
    void* ownerHandle;
    void* ownerObject;
    int32_t parentId; // the tool bar that holds the button
    unsigned short text[256]; // the tool tip
    uint32_t pictureSize;
    void* picture; // PNG bytes of the icon
    int32_t id;
};
static_assert(sizeof(tb_ToolButton) == FX_RECORD_SIZE(536, 3), "tb_ToolButton");

// One data source or indicator as modules hand it between them (lists of
// recently used indicators, the window components' data-source lists).
struct INDICATOR_DESCRIPTION
{
    void* provider; // interface handle of the module that provides it
    unsigned short title[255];
    unsigned short name[255]; // name or template path
    char quoteType[255];
    namePeriod period;
    int32_t kind; // 5: a template
    int32_t word;
};
static_assert(sizeof(INDICATOR_DESCRIPTION) == FX_RECORD_SIZE(1296, 1), "INDICATOR_DESCRIPTION");
static_assert(offsetof(INDICATOR_DESCRIPTION, name) == FX_RECORD_SIZE(514, 1), "INDICATOR_DESCRIPTION.name");
static_assert(offsetof(INDICATOR_DESCRIPTION, kind) == FX_RECORD_SIZE(1288, 1), "INDICATOR_DESCRIPTION.kind");

struct INDICATOR_DESCRIPTION_LIST
{
    int32_t count;
    INDICATOR_DESCRIPTION* items;
};
static_assert(sizeof(INDICATOR_DESCRIPTION_LIST) == FX_RECORD_SIZE(8, 1), "INDICATOR_DESCRIPTION_LIST");

// TB_ADD_COMBOBOX to TB_GET_COMBOBOX_ITEM
struct tb_ComboBox
{
    void* ownerHandle;
    void* ownerObject;
    int32_t parentId;
    int32_t itemCount; // entries of items
    unsigned short** items; // each a zero-terminated UTF-16 text
    int32_t currentIndex;
    int32_t id;
};
static_assert(sizeof(tb_ComboBox) == FX_RECORD_SIZE(28, 3), "tb_ComboBox");

// The answer of TB_GET_COMBOBOX_ITEM, the record of TB_ACTIVATE_COMBOBOX
struct tb_ComboBox_item
{
    int32_t index;
    unsigned short text[256];
};
static_assert(sizeof(tb_ComboBox_item) == 516, "tb_ComboBox_item");

#pragma pack(pop)
