// Records of the drawing tools ("line studies"): what a chart window and the
// drawing-tools module exchange through the interface "LineStudies", and the
// price alerts a tool exchanges with an alerts service. Packed and
// little-endian; each pointer or handle is pointer-sized and adds
// (sizeof(void*) - 4) bytes to the 32-bit size, which the static_asserts check.
//
// LS_CREATE_OBJECT (4500), LS_DELETE_OBJECT (4501), LS_GET_CALC_FUNCTION
// (4515) and LS_GET_NAME (4516) keep their names in coremessages.h, and
// lsCreateObject with FX_LS_CALC_FUNCTION in dparecords.h, as the core uses
// them. The chart side names the fields of lsCreateObject dataArray (the
// core's dpa), object (tool), countCP (pointCount), countShapes (shapeCount)
// and backgroundColor (area).
#pragma once

#include "modkit/records/corerecords.h"
#include "modkit/records/dparecords.h"

#include <cstddef>
#include <cstdint>

enum LineStudyMessage : int {
    // w: tool; l: int32_t* that receives the tool's number of control points.
    LS_GET_COUNT_CP = 4502,
    // w: tool; l: int32_t* that receives the tool's number of shapes.
    LS_GET_COUNT_SHAPES = 4504,
    // w: tool; l: lsSizeOutShape*: shape count and each item buffer's byte size.
    LS_GET_COUNT_OUT_SHAPE = 4505,
    // w: lsGetName*: count of tool kinds out when the group is empty.
    LS_IS_ENABLED = 4507,
    // w: lsGetName* with count zeroed entries: the tool kinds. Result 1 when filled.
    LS_GET_NAMES = 4508,
    // w: tool; l: lsReBined*: the tool moves to another series.
    LS_REBIND = 4509,
    // w: tool; l: lsControlPointsShapes*: the tool's points and shapes.
    LS_GET_CP_SHAPE = 4510,
    // Not handled by the drawing tools.
    LS_SHOW_PROPERTIES = 4511,
    // w: tool; l: lsControlPointsShapes*: the chart moved the points.
    LS_UPDATE = 4514,
    // w: lsFocus*: the tool was selected or left.
    LS_SET_FOCUS = 4517,
    // w: tool; l: int32_t* that receives the number of decimals of the tool's prices.
    LS_GET_PRECISION = 4518,
    // Sent after a tool move was undone; changes nothing.
    LS_ROLLBACK_PROPERTY_CHANGES = 4519,
    // w: tool: apply the tool's page as it stands (nothing in the terminal sends it).
    PROPERTY_APPLY_PAGE = 10032,
};

// Price alerts: notices a tool sends to the alerts service, and the
// service's requests the drawing tools route to the named tool.
enum AlertMessage : int {
    ALERT_ADD = 15000, // w: alertItem*; l: its count
    ALERT_DELETE = 15001, // w: alertItem*; l: its count
    ALERT_RECALC = 15002, // w: alertOn*
    ALERT_CHANGE = 15004, // w: alertItem*; l: its count
    ALERT_GET_COUNT = 15007, // w: alertItem*: count and name out
    ALERT_GET_LIST = 15008, // w: alertItem* with count entries: the tool's alerts
    ALERT_SET = 15009, // w: the tool's alertItem; l: its count
    ALERT_DEL_LIST = 15010, // w: alertItem*: the named alerts are removed
    ALERT_SWITCH = 15012, // w: alertItem*: the named alerts are taken over
    ALERT_SHOW_PROPERTY = 15013, // w: alertItem*: the service shows the alerts' properties
    ALERT_ADD_NEW = 15014, // the service asks for a new alert
    ALERT_RECALC_END = 15015, // w: alertOn* with time 1
    ALERT_LAST = 15016,
};

// Pen style of a shape: Qt's pen-style values.
enum eCoreTypeShowPen : int32_t {
    LS_PEN_NONE = 0,
    LS_PEN_SOLID = 1,
    LS_PEN_DASH = 2,
    LS_PEN_DOT = 3,
    LS_PEN_DASH_DOT = 4,
    LS_PEN_DASH_DOT_DOT = 5
};

// How a point's index counts: from the first data point, or beyond the last.
enum LSPointPosition : int32_t { LS_FROM_FIRST = 0, LS_FROM_LAST = 1 };

#pragma pack(push, 1)

struct lsPointShape
{
    int32_t kind; // 0 not placed, 1 placed, 2 last point of a poly-line
    int32_t time; // below 1: unset
    int32_t index; // negative: invalid
    float value;
    int32_t indexKind; // LSPointPosition
};
static_assert(sizeof(lsPointShape) == 20, "lsPointShape");

struct lsTitle
{
    char text[1024];
    int32_t anchor;
    int32_t align; // Qt alignment flags
};
static_assert(sizeof(lsTitle) == 1032, "lsTitle");

struct lsShape
{
    void* owner; // null: empty entry
    int32_t type; // 0 segment, 1 and 2 text, 3 horizontal line, 4 vertical line, 5 arc
    char name[255];
    lsTitle titleFirst;
    lsTitle title;
    lsTitle titleLine;
    uint32_t color;
    uint32_t penColor;
    int32_t penStyle; // eCoreTypeShowPen
    int32_t penWidth;
    int32_t countItems;
    void* items;
};
static_assert(sizeof(lsShape) == FX_RECORD_SIZE(3383, 2), "lsShape");
static_assert(offsetof(lsShape, title) == FX_RECORD_SIZE(1295, 1), "lsShape.title");
static_assert(offsetof(lsShape, items) == FX_RECORD_SIZE(3379, 1), "lsShape.items");

struct lsShapeLine
{
    lsPointShape first;
    lsPointShape second;
    int32_t extendLeft;
    int32_t extendRight;
};
static_assert(sizeof(lsShapeLine) == 48, "lsShapeLine");

struct lsControlPointsShapes
{
    int32_t countCP;
    lsPointShape* cp;
    int32_t countOutCP; // out
    lsPointShape* outCP; // countCP entries, filled by the module
    int32_t countShapes;
    lsShape* shapes;
    int32_t complete;
    int32_t state; // out: 1 delete the tool, 2 a point has a negative index
};
static_assert(sizeof(lsControlPointsShapes) == FX_RECORD_SIZE(32, 3), "lsControlPointsShapes");
static_assert(offsetof(lsControlPointsShapes, state) == FX_RECORD_SIZE(28, 3), "lsControlPointsShapes.state");

struct lsSizeOutShape
{
    int32_t count; // in: entries of sizes; out: the tool's shapes
    int32_t* sizes;
};
static_assert(sizeof(lsSizeOutShape) == FX_RECORD_SIZE(8, 1), "lsSizeOutShape");

struct lsReBined
{
    fxDataPointArray* dataArray;
    lsControlPointsShapes* shapes;
};
static_assert(sizeof(lsReBined) == FX_RECORD_SIZE(8, 2), "lsReBined");

struct lsName
{
    char name[255];
    unsigned short text[255]; // translated display name
    int32_t pictureSize; // bytes of PNG in picture, 0 for none
    uint8_t picture[1000];
    int32_t hasSubItems;
};
static_assert(sizeof(lsName) == 1773, "lsName");
static_assert(offsetof(lsName, pictureSize) == 765, "lsName.pictureSize");
static_assert(sizeof(lsName) == LS_NAME_BUFFER_BYTES, "lsName fills the core's name buffer");

struct lsGetName
{
    int32_t count;
    lsName* names;
    char group[255];
};
static_assert(sizeof(lsGetName) == FX_RECORD_SIZE(263, 1), "lsGetName");

struct lsListControlPoints
{
    uint32_t count;
    lsPointShape* points; // [0] reference point of the copy, [1] paste point
};
static_assert(sizeof(lsListControlPoints) == FX_RECORD_SIZE(8, 1), "lsListControlPoints");

struct lsFocus
{
    void* object;
    uint8_t focused;
    uint32_t color;
};
static_assert(sizeof(lsFocus) == FX_RECORD_SIZE(9, 1), "lsFocus");

// CORE_UPDATE_LS: w = the series' array handle, l = this record.
struct lsUpdateNotice
{
    fxDataPointArray* dataArray;
    void* object;
    int32_t countShapes;
    int32_t countCP;
};
static_assert(sizeof(lsUpdateNotice) == FX_RECORD_SIZE(16, 2), "lsUpdateNotice");

// ---- price alerts ------------------------------------------------------------------------

struct alertItemData
{
    int32_t enable; // 0: removed (stays in the array)
    int32_t hit;
    int32_t state; // 1 on, 0 off
    int32_t alertId;
    unsigned short name[1024];
    unsigned short nameCode[1024];
    int32_t condition; // 0 close passes, 1 price crosses, 2 time reaches the level
    int32_t direct; // 0 upwards, 1 downwards
    int32_t abrasion; // 1: stays active after a trigger
    uint8_t reserved[776];
    float border;
    int32_t sound;
    unsigned short pathSound[256];
    int32_t windowMessage;
    unsigned short textMessage[256];
    int32_t runApp;
    unsigned short pathApp[256];
};
static_assert(sizeof(alertItemData) == 6452, "alertItemData");
static_assert(offsetof(alertItemData, border) == 4900, "alertItemData.border");
static_assert(offsetof(alertItemData, pathApp) == 5940, "alertItemData.pathApp");

struct alertItem
{
    void* ownerHandle; // the drawing tools' interface handle
    void* tool;
    int32_t ownerType; // 1: alerts of a drawing tool
    unsigned short name[1024];
    unsigned short alertName[1024];
    unsigned short toolName[1024];
    unsigned short instrument[1024];
    int32_t count;
    alertItemData* items;
};
static_assert(sizeof(alertItem) == FX_RECORD_SIZE(8212, 3), "alertItem");
static_assert(offsetof(alertItem, count) == FX_RECORD_SIZE(8204, 2), "alertItem.count");

struct alertOn
{
    void* ownerHandle;
    void* tool;
    int32_t alertId;
    int32_t time; // ALERT_RECALC: last candle's time; ALERT_RECALC_END: 1
};
static_assert(sizeof(alertOn) == FX_RECORD_SIZE(16, 2), "alertOn");

// Where an alert's line lies in candle-index space.
struct alertLine
{
    float slope;
    float intercept;
    double level;
};
static_assert(sizeof(alertLine) == 16, "alertLine");

struct recalcAlertData
{
    int32_t index1;
    double close1;
    int32_t index2;
    double close2;
    float prevPrice;
    float lastPrice;
    double lastTime;
    int32_t reserved;
    alertLine* lines; // one per alert of the tool
};
static_assert(sizeof(recalcAlertData) == FX_RECORD_SIZE(48, 1), "recalcAlertData");
static_assert(offsetof(recalcAlertData, lastTime) == 32, "recalcAlertData.lastTime");

#pragma pack(pop)
