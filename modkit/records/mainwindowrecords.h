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

// Requests other modules send to the main window (iface::MainWindow) beyond
// those of coremessages.h. wparam the record unless said otherwise; a null
// record answers 1 where a record is needed.
enum FxMainWindowServiceMessage : int {
    CORE_SHOW_LOG = 3204, // no record: the log page is shown
    MWI_GET_ROOT_PASSWORD = 3505, // mwiGetRootPassword*; l 1: check the text in it instead (0 equal, 1 not)
    MWI_LOAD_DESKTOP = 3514, // broadcast by the main window when it starts loading its start workspace; w, l 0
    MWI_GET_ADD_IND_FOLDER = 3515, // mwiAddIndPath*
    MWI_CHANGE_NAME_DATA_COMPONENT = 3519,
    MWI_GET_NAME_SKIN = 3520,
    MWI_CHANGE_NAME_SKIN = 3521, // broadcast; w: mwiSkinDate*
    MWI_GET_SKIN_COMMON_DATA = 3523, // mwiSkinCommonData*
    MWI_GET_SKIN_IMG_DATA = 3524, // mwiSkinImgData*
    MWI_SHOW_ABOUT_INFO = 3525,
    MWI_SET_ACTIVE_PAGE_FOR_NAME_CONTENT = 3526, // UTF-16 instrument name
    MWI_SET_ACTIVE_PAGE_FOR_INTERFACE = 3527,
    MWI_FIND_FOR_GRAPH = 3531, // CORE_OBJECT_SYSTEM*
    MWI_SAVE_LAST_LOGIN = 3533, // mwiLoginItem*
    MWI_GET_LAST_LOGIN = 3534, // mwiLoginItem*: the newest login
    MWI_GET_DEAL_PARAM = 3535, // mwiDealParam*
    MWI_SET_DEAL_PARAM = 3536, // mwiDealParam*: opens the dealing settings
    MWI_GET_COUNT_LIST_LAST_LOGIN = 3537, // mwiListLastLogin*: count out
    MWI_GET_LIST_LAST_LOGIN = 3538, // mwiListLastLogin*: count in, entries of 1024 units out
    MWI_CLEAR_LIST_LAST_LOGIN = 3539,
    MWI_SET_GAME_ACCOUNT_GROUP = 3540, // w: flag
    MWI_COPY_DESKTOP = 3541, // nwiDeskTop*
    MWI_OPEN_DESKTOP = 3542, // w: UTF-16 path
    MWI_SAVE_DESKTOP = 3543,
    MWI_SERIALIZE_SUGGEST_CONVERT_MID = 3544, // w: direction (non-zero read), l: int32_t*
    MWI_SAVE_SEPARATORS = 3547, // mwiSeparators*
    MWI_SET_SEPARATORS = 3549, // broadcast after MWI_SAVE_SEPARATORS
    MWI_ZOOM_IN = 3550,
    MWI_ZOOM_OUT = 3551,
    MWI_ZOOM_CHANGE = 3552,
    MWI_SHOW_LAST_CANDLE_INDICATOR = 3553,
    MWI_SHOW_INFORMATION_BOX = 3554,
    MWI_SHOW_CROSS_CURSOR = 3555,
    MWI_GET_NAME_CONFIG = 3557, // mwiConfigName*
    MWI_SHOW_ALERT_INFO_PANEL = 3559,
    MWI_GET_LOCATOR_FUNCTION = 3560, // w: FX_LOCATOR_FUNCTION*
    MWI_GET_COMPONENT_OBJECTS = 3561, // coreListObjectSystem* (dparecords.h)
    MWI_GET_SHEET_OBJECTS = 3562,
    MWI_GET_ALL_OBJECTS = 3563,
    FX_WINDOWCOMPONENT_CONTROL_FOCUS = 5010,
    FX_WINDOWCOMPONENT_CHANGE_CAPTION = 5033,
    FX_WINDOWCOMPONENT_CHANGE_SHOW_CANDLE_TYPE = 5035,
    PROPERTY_SHOW_DLG = 10059, // fxwcShowDlg*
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

// The entry type of an INDICATOR_DESCRIPTION (its `kind` word).
enum IND_TYPE_INDICATORS
{
    IND_TYPE_OTHER = 0,
    IND_TYPE_TREND = 1,
    IND_TYPE_OSCILLATOR = 2,
    IND_TYPE_VOLATILITY = 3,
    IND_TYPE_SCRIPT = 4,
    IND_TYPE_TEMPLATE = 5,
    IND_TYPE_STRATEGY = 6
};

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

// MWI_GET_ROOT_PASSWORD: an 8-bit text
struct mwiGetRootPassword
{
    char password[255];
};
static_assert(sizeof(mwiGetRootPassword) == 255, "mwiGetRootPassword");

// MWI_GET_ADD_IND_FOLDER: two UTF-16 paths of 1024 units
struct mwiAddIndPath
{
    unsigned short paths[2][1024];
};
static_assert(sizeof(mwiAddIndPath) == 4096, "mwiAddIndPath");

// MWI_CHANGE_NAME_SKIN, MWI_GET_NAME_SKIN: the skin file path and the skin
// name; the main window sends both empty (its skin is built in).
struct mwiSkinDate
{
    unsigned short path[1024];
    unsigned short name[1024];
};
static_assert(sizeof(mwiSkinDate) == 4096, "mwiSkinDate");

// MWI_GET_SKIN_IMG_DATA: a picture of the built-in skin into the caller's buffer
struct mwiSkinImgData
{
    int32_t element;
    int32_t size; // bytes at buffer
    void* buffer;
};
static_assert(sizeof(mwiSkinImgData) == FX_RECORD_SIZE(12, 1), "mwiSkinImgData");

// MWI_GET_SKIN_COMMON_DATA
struct mwiSkinCommonData
{
    uint32_t colors[4];
    mwiSkinImgData image;
};
static_assert(sizeof(mwiSkinCommonData) == FX_RECORD_SIZE(28, 1), "mwiSkinCommonData");

// MWI_GET_STATE_CONNECT, MWI_SET_STATE_CONNECT
struct mwiSetStateConnect
{
    int32_t online; // 1 online, 0 offline
};
static_assert(sizeof(mwiSetStateConnect) == 4, "mwiSetStateConnect");

// MWI_GET_DEAL_PARAM, MWI_SET_DEAL_PARAM
struct mwiDealParam
{
    int32_t dealDialog; // 1 deal dialog, 0 order wizard
};
static_assert(sizeof(mwiDealParam) == 4, "mwiDealParam");

// MWI_COPY_DESKTOP
struct nwiDeskTop
{
    unsigned short fileName[1024]; // out
    int32_t notSaved; // out: 0 saved, 1 not
};
static_assert(sizeof(nwiDeskTop) == 2052, "nwiDeskTop");

// MWI_GET_NAME_CONFIG
struct mwiConfigName
{
    int32_t capacity; // in: UTF-16 units at name
    unsigned short name[1]; // out: as many units as the capacity says
};

// FX_WINDOWCOMPONENT_CHANGE_SHOW
struct fxwcChangeShow
{
    int32_t state;
    char status[255];
};
static_assert(sizeof(fxwcChangeShow) == 259, "fxwcChangeShow");

// PROPERTY_SHOW_DLG
struct fxwcShowDlg
{
    void* page; // PROPERTY_PAGE*
    int32_t result; // 1 when closed with Ok
};
static_assert(sizeof(fxwcShowDlg) == FX_RECORD_SIZE(8, 1), "fxwcShowDlg");

// MWI_SAVE_LAST_LOGIN, MWI_GET_LAST_LOGIN
struct mwiLoginItem
{
    unsigned short login[255];
};
static_assert(sizeof(mwiLoginItem) == 510, "mwiLoginItem");

// MWI_GET_COUNT_LIST_LAST_LOGIN, MWI_GET_LIST_LAST_LOGIN
struct mwiListLastLogin
{
    int32_t count;
    unsigned short (*entries)[1024];
};
static_assert(sizeof(mwiListLastLogin) == FX_RECORD_SIZE(8, 1), "mwiListLastLogin");

// One locator row: a UTF-16 text of up to 1024 units and its RGB colour;
// rows follow each other every 2056 bytes.
struct mwiLocatorRow
{
    unsigned short text[1024];
    uint32_t colour;
    int32_t reserved;
};
static_assert(sizeof(mwiLocatorRow) == 2056, "mwiLocatorRow");
static_assert(offsetof(mwiLocatorRow, colour) == 2048, "mwiLocatorRow.colour");

// MWI_GET_LOCATOR_FUNCTION: the main window's locator entry; the rows a chart
// reports for the pointer's position and the box's RGB background.
struct mwiLocatorMessage
{
    int32_t count;
    mwiLocatorRow* rows;
    uint32_t background;
};
static_assert(sizeof(mwiLocatorMessage) == FX_RECORD_SIZE(12, 1), "mwiLocatorMessage");
typedef int (*FX_LOCATOR_FUNCTION)(mwiLocatorMessage* message);

// One row of the information box: its text (zero-terminated), colour and font size.
struct mwiLocatorMessageItem
{
    unsigned short text[1024];
    uint32_t colour; // QColor::rgb
    int32_t pointSize;
};
static_assert(sizeof(mwiLocatorMessageItem) == 2056, "mwiLocatorMessageItem");

// A chart window's drawing-tool button as its input handlers read it, and
// the drawing tool the drawing-tool panel has selected (state 1: a tool of
// a drawing-tools interface; 0: a button without one).
struct mwiStateLsButton
{
    int32_t state; // non-zero while the button is checked
    void* lsInterface;
    char name[256]; // the tool the button starts, 8-bit
};
static_assert(sizeof(mwiStateLsButton) == FX_RECORD_SIZE(264, 1), "mwiStateLsButton");

#pragma pack(pop)
