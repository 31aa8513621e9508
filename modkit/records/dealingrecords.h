// Records and message numbers of the dealing interface {"DEALING", "TOLMAR",
// "QuarneDealingTolmar"} and the codes of the named event "DealingEvent".
// The quote table, the main window, the charts and the trade overlay read
// these same definitions. Packed and little-endian; handles and the session
// address are pointer-sized and add (sizeof(void*) - 4) bytes each to the
// 32-bit size, which the asserts check.
#pragma once

#include "modkit/records/corerecords.h"

#include <cstddef>
#include <cstdint>

// Requests to the dealing interface; the same numbers are the codes of
// "DealingEvent" where an event carries them.
enum eDealingMessages {
    FXD_GET_COUNT_ACCOUNT = 16000,
    FXD_GET_LIST_ACCOUNT = 16001,
    FXD_ADD_ACCOUNT = 16002,
    FXD_DEL_ACCOUNT = 16003,
    FXD_GET_COUNT_POSITION = 16004,
    FXD_GET_COUNT_ORDERS = 16005,
    FXD_GET_LIST_POSITION = 16006,
    FXD_GET_LIST_ORDERS = 16007,
    FXD_ADD_ORDER = 16008,
    FXD_DEL_ORDER = 16009,
    FXD_CHANGE_ORDER = 16010,
    FXD_ADD_POSITION = 16011,
    FXD_DEL_POSITION = 16012,
    FXD_CHANGE_POSITION = 16013,
    FXD_SET_ORDER_WORK = 16014,
    FXD_SET_POS_WORK = 16015,
    FXD_CHANGE_STATE_IDS_OBJECT = 16016,
    FXD_FIND_OBJECT = 16017,
    FXD_SHOW_REPORT = 16020,
    FXD_SHOW_PROPERTY = 16021,
    FXD_CHANGE_PASSWORD = 16022,
    FXD_CHANGE_DEPO = 16023,
    FXD_LOG_OUT = 16024,
    FXD_SET_POS_WORK_WIZARD = 16031,
    FXD_SHOW_PAGE_GRAPH = 16032,
    FXD_SHOW_DEALING_PROTOCOL = 16033,
    // Pushed by a corridor provider; no module of this terminal emits it.
    FXD_CHANGE_CORRIDOR = 16034,
    FXD_GET_COUNT_CORR_INSTR = 16035,
    FXD_GET_LIST_CORR_INSTR = 16036,
    // Listened for by the quote table and the trade overlay; never emitted.
    FXD_RELOAD = 16037,
    FXD_GET_ACCOUNT_PROPERTY = 16038,
    FXD_REPLENISH_DEMO_ACCOUNT = 16041,
    FXD_IS_DEALING_BUSY = 16045,
};

// The named event every dealing notice goes out on.
inline constexpr char DealingEventName[] = "DealingEvent";

#pragma pack(push, 1)

// FXD_GET_COUNT_ACCOUNT
struct fxCountIds
{
    int32_t working; // widgets whose session works
    int32_t total; // every dealing widget
};
static_assert(sizeof(fxCountIds) == 8, "fxCountIds");

// One logged-in account: list entry of FXD_GET_LIST_ACCOUNT and payload of
// FXD_ADD_ACCOUNT / FXD_DEL_ACCOUNT. In event payloads every byte from
// `unused` on is 0; in list answers the dealing module never writes them.
struct fxdDealAccount
{
    void* dealing; // the DEALING interface handle: target of dealing requests
    void* session; // passed back with every request about this account
    char login[255]; // 8-bit local text, zero-terminated
    int32_t accountKind; // 0 to 4
    int32_t corridor; // read by the quote table as its corridor flag; never set here
    int32_t unused;
    unsigned char options[20];
    int32_t optionCount;
    unsigned char tail;
};
static_assert(sizeof(fxdDealAccount) == FX_RECORD_SIZE(300, 2), "fxdDealAccount");
static_assert(offsetof(fxdDealAccount, session) == 8, "fxdDealAccount.session");
static_assert(offsetof(fxdDealAccount, login) == 16, "fxdDealAccount.login");
static_assert(offsetof(fxdDealAccount, accountKind) == 271, "fxdDealAccount.accountKind");
static_assert(offsetof(fxdDealAccount, corridor) == 275, "fxdDealAccount.corridor");
static_assert(offsetof(fxdDealAccount, options) == 283, "fxdDealAccount.options");

// FXD_GET_LIST_ACCOUNT: capacity in, entries written out.
struct fxdListDealAccount
{
    int32_t count;
    fxdDealAccount* accounts;
};
static_assert(sizeof(fxdListDealAccount) == FX_RECORD_SIZE(8, 1), "fxdListDealAccount");

// FXD_SET_POS_WORK (operations 0 open, 1 close) and FXD_SET_POS_WORK_WIZARD (3).
struct fxdChangePos
{
    int32_t unused; // senders put 0
    void* session;
    char instrument[20]; // short name; empty: the selection of the dealing window
    int32_t operation;
    float price; // not read (the quote table puts its bid here)
};
static_assert(sizeof(fxdChangePos) == FX_RECORD_SIZE(36, 1), "fxdChangePos");
static_assert(offsetof(fxdChangePos, instrument) == FX_RECORD_SIZE(8, 1), "fxdChangePos.instrument");

// FXD_SET_ORDER_WORK: operation 0 add (by name), 1 edit and 2 delete (by id).
struct fxdChangeOrder
{
    int32_t unused;
    void* session;
    char instrument[22];
    int16_t instrumentId;
    int32_t operation;
    float price; // sent by the trade overlay, not read
};
static_assert(sizeof(fxdChangeOrder) == FX_RECORD_SIZE(40, 1), "fxdChangeOrder");
static_assert(offsetof(fxdChangeOrder, operation) == FX_RECORD_SIZE(32, 1), "fxdChangeOrder.operation");

// FXD_SHOW_PAGE_GRAPH
struct fxdOpenGraph
{
    int32_t unused;
    void* session;
    char instrument[20];
};
static_assert(sizeof(fxdOpenGraph) == FX_RECORD_SIZE(28, 1), "fxdOpenGraph");

// Payload of FXD_CHANGE_STATE_IDS_OBJECT: a session was made or is going.
struct fxdChangeStateIdsObject
{
    void* dealing;
    void* session;
    int32_t reserved1;
    int32_t reserved2;
};
static_assert(sizeof(fxdChangeStateIdsObject) == FX_RECORD_SIZE(16, 2), "fxdChangeStateIdsObject");

// One live position: payload of FXD_ADD/DEL/CHANGE_POSITION and entry of
// FXD_GET_LIST_POSITION. Bytes name..instrumentId are the instrument's
// record as the server sent it.
struct fxdPosition
{
    int32_t reserved;
    void* session; // written by the emitter
    char name[7];
    char secondName[7];
    uint16_t pointScale;
    uint8_t usdQuote;
    uint8_t digits;
    uint8_t instrumentId;
    char fullName[20]; // "EUR/USD", always terminated
    float lots; // negative for a sale
    float openPrice;
    float zero;
    unsigned char tail[20];
};
static_assert(sizeof(fxdPosition) == FX_RECORD_SIZE(79, 1), "fxdPosition");
static_assert(offsetof(fxdPosition, name) == FX_RECORD_SIZE(8, 1), "fxdPosition.name");
static_assert(offsetof(fxdPosition, fullName) == FX_RECORD_SIZE(27, 1), "fxdPosition.fullName");
static_assert(offsetof(fxdPosition, lots) == FX_RECORD_SIZE(47, 1), "fxdPosition.lots");

// One limit order (a position's take-profit or stop-loss): payload of
// FXD_ADD/DEL/CHANGE_ORDER and entry of FXD_GET_LIST_ORDERS.
struct fxdOrder
{
    int32_t reserved;
    void* session; // written by the emitter
    uint32_t orderNumber; // kind + 65536 * instrument id
    char name[7];
    char secondName[7];
    uint16_t pointScale;
    uint8_t usdQuote;
    uint8_t digits;
    uint8_t instrumentId;
    char fullName[20];
    float lots;
    float price;
    unsigned char zero[14];
    uint8_t kind; // 0 take-profit, 1 stop-loss
    float amount; // in the account currency
};
static_assert(sizeof(fxdOrder) == FX_RECORD_SIZE(78, 1), "fxdOrder");
static_assert(offsetof(fxdOrder, orderNumber) == FX_RECORD_SIZE(8, 1), "fxdOrder.orderNumber");
static_assert(offsetof(fxdOrder, price) == FX_RECORD_SIZE(55, 1), "fxdOrder.price");
static_assert(offsetof(fxdOrder, kind) == FX_RECORD_SIZE(73, 1), "fxdOrder.kind");
static_assert(offsetof(fxdOrder, amount) == FX_RECORD_SIZE(74, 1), "fxdOrder.amount");

// FXD_GET_LIST_POSITION: capacity in, entries written out.
struct fxdListPositions
{
    int32_t count;
    fxdPosition* positions;
};
static_assert(sizeof(fxdListPositions) == FX_RECORD_SIZE(8, 1), "fxdListPositions");

// FXD_GET_LIST_ORDERS: capacity in, entries written out.
struct fxdListOrder
{
    int32_t count;
    fxdOrder* orders;
};
static_assert(sizeof(fxdListOrder) == FX_RECORD_SIZE(8, 1), "fxdListOrder");

// FXD_GET_ACCOUNT_PROPERTY: the number separators of an account's texts
// (0 when not answered).
struct fxdAccountProperty
{
    int32_t decimalPoint;
    int32_t groupSeparator;
};
static_assert(sizeof(fxdAccountProperty) == 8, "fxdAccountProperty");

// One corridor item of FXD_GET_LIST_CORR_INSTR and FXD_CHANGE_CORRIDOR.
struct fxdCorrInstrInfo
{
    unsigned char unused[8];
    char instrument[20];
    int32_t first;
    int32_t second;
};
static_assert(sizeof(fxdCorrInstrInfo) == 36, "fxdCorrInstrInfo");

struct fxdListCorrInstrInfo
{
    int32_t reserved1;
    int32_t reserved2;
    int32_t count;
    fxdCorrInstrInfo* items;
};
static_assert(sizeof(fxdListCorrInstrInfo) == FX_RECORD_SIZE(16, 1), "fxdListCorrInstrInfo");

#pragma pack(pop)
