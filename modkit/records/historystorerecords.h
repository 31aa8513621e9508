// Records and message numbers of the history store {"DATASTORE", "TOLMAR",
// "Datastore Unique Name"}: the quote transport opens one stored series per
// instrument, period and quote type, reads its points and queues the history
// it receives. Packed and little-endian; every pointer field is pointer-sized
// and adds (sizeof(void*) - 4) bytes to the 32-bit size, which the asserts
// check. The points themselves are runs of fxtrCandle (24 bytes) or fxtrTick
// (12 bytes) records of quoterecords.h.
#pragma once

#include "modkit/records/corerecords.h"
#include "modkit/records/dparecords.h"

#include <cstddef>
#include <cstdint>

enum eHistoryStoreMessages {
    // w: SYMBOL_NAME_PERIOD* (the sender's); l: void** that receives the series handle. Result 0 when the handle
    // was written, 1 when the series cannot be opened (a name that cannot be a file), DS_RESULT_REFUSED in game
    // mode (l then untouched).
    DS_OPEN_SYMBOL = 6001,
    // w: series handle; l = 0. The handle stays usable. Result 1 for an unknown handle.
    DS_CLOSE_SYMBOL = 6002,
    // w: INSERT_SYMBOL_DATA_REQUEST* (the sender's; the points are read during the call); l = 0. Result 0 when
    // stored (or ignored because writing is switched off), 1 for an unknown handle or a failed write.
    DS_INSERT_SYMBOL_DATA_SEND = 6003,
    // w: INSERT_SYMBOL_DATA_REQUEST* (copied with its points before the call returns); l = 0. Stored later by the
    // store's thread; with a target and message the answer comes back on the GUI thread, w: the store's copy.
    // Result 0 when queued, 1 for an unknown handle.
    DS_INSERT_SYMBOL_DATA_POST = 6004,
    // w: GET_SYMBOL_DATA_REQUEST* (the sender's; count in is the buffer's capacity in points, out the points
    // delivered); l = 0. Result 0 when every point of the answer was read, 1 otherwise (count then holds what
    // was read) or for an unknown handle.
    DS_GET_SYMBOL_DATA_SEND = 6005,
    // w: GET_SYMBOL_DATA_REQUEST* (copied before the call returns); l = 0. Read later by the store's thread;
    // with a target and message the answer comes back on the GUI thread, w: the store's copy with its own
    // buffer, valid during that call. Result 0 when queued, 1 for an unknown handle.
    DS_GET_SYMBOL_DATA_POST = 6006,
    // w: GET_SYMBOL_DATA_REQUEST* whose count receives the number of points a read of that request delivers;
    // l = 0. Result 0, 1 for an unknown handle or a failed count.
    DS_GET_SYMBOL_DATA_COUNT_SEND = 6007,
    // w: SYMBOL_NAME_PERIOD_PATH* (the sender's); l: void** that receives the handle. As DS_OPEN_SYMBOL, in the
    // given folder of the data folder.
    DS_OPEN_SYMBOL_PATH = 6008,
};

// Every history-store message answers this while the terminal is in game mode:
// nothing is done and no output is written.
enum { DS_RESULT_REFUSED = 2 };

// The read modes of GET_SYMBOL_DATA_REQUEST.
enum eHistoryReadMode : int32_t {
    DS_READ_NEWEST = 0, // the newest count points
    DS_READ_RANGE = 1, // the point before from, up to (not including) to
    DS_READ_OLDEST = 2, // the oldest count points
};

// The event the store emits once when it stops (code 0, no payload).
inline constexpr char DataStoreEventName[] = "DataStoreEvent";

#pragma pack(push, 1)

// DS_OPEN_SYMBOL: the names of the requester's own interface (as CORE_GET_NAME_INTERFACE gives them; only
// the owner text is used, as the provider of the series), then the instrument and its period.
struct SYMBOL_NAME_PERIOD
{
    char type[255];
    char owner[255];
    char name[255];
    coreNameInstrument instrument;
};
static_assert(sizeof(SYMBOL_NAME_PERIOD) == 1539, "SYMBOL_NAME_PERIOD");
static_assert(offsetof(SYMBOL_NAME_PERIOD, instrument) == 765, "SYMBOL_NAME_PERIOD.instrument");

// DS_OPEN_SYMBOL_PATH: as above, with the folder (UTF-16, zero-terminated).
struct SYMBOL_NAME_PERIOD_PATH
{
    SYMBOL_NAME_PERIOD symbol;
    unsigned short folder[255];
};
static_assert(sizeof(SYMBOL_NAME_PERIOD_PATH) == 2049, "SYMBOL_NAME_PERIOD_PATH");

// DS_INSERT_SYMBOL_DATA_SEND, DS_INSERT_SYMBOL_DATA_POST
struct INSERT_SYMBOL_DATA_REQUEST
{
    void* symbol;
    int32_t count;
    void* points; // count points of the series' point size
    void* target; // answer target of a queued insert, or null
    int32_t message; // answer message of a queued insert, or 0
};
static_assert(sizeof(INSERT_SYMBOL_DATA_REQUEST) == FX_RECORD_SIZE(20, 3), "INSERT_SYMBOL_DATA_REQUEST");

// DS_GET_SYMBOL_DATA_SEND, DS_GET_SYMBOL_DATA_POST, DS_GET_SYMBOL_DATA_COUNT_SEND
struct GET_SYMBOL_DATA_REQUEST
{
    void* symbol;
    int32_t mode; // eHistoryReadMode; any other value reads from the first point
    int32_t from; // DS_READ_RANGE: seconds since 1970
    int32_t to; // DS_READ_RANGE: exclusive
    int32_t count; // in: capacity of buffer in points; out: points delivered
    void* buffer;
    void* target; // answer target of a queued read, or null
    int32_t message; // answer message of a queued read, or 0
};
static_assert(sizeof(GET_SYMBOL_DATA_REQUEST) == FX_RECORD_SIZE(32, 3), "GET_SYMBOL_DATA_REQUEST");

#pragma pack(pop)
