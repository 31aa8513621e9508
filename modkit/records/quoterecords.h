// Records and message numbers of the quote interface {"CANDLE", "TOLMAR",
// "CANDLE_TOLMAR"} and of the deliveries the quote transport sends to its
// subscribers. The instrument identity, the period and the history request
// are shared with the data-point arrays and live in dparecords.h.
// Packed and little-endian; every pointer field is pointer-sized and adds
// (sizeof(void*) - 4) bytes to the 32-bit size, which the asserts check.
#pragma once

#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/dparecords.h"

#include <cstddef>
#include <cstdint>

// The quote interface. FXTR_GET_EX_NAME_SYMBOL (4023) is a core message too
// and is spelled in coremessages.h.
enum eQuoteMessages {
    FXTR_GET_COUNT_INSTRUMENT = 4000,
    FXTR_GET_LIST_INSTRUMENT = 4001,
    FXTR_GET_COUNT_INTERVAL = 4002,
    FXTR_GET_LIST_INTERVAL = 4003,
    FXTR_SUBSCRIBE_SYMBOL_LIST = 4004,
    FXTR_UNSUBSCRIBE_SYMBOL_LIST = 4005,
    FXTR_SUBSCRIBE = 4006,
    FXTR_UNSUBSCRIBE = 4007,
    FXTR_GET_ELST_DATA = 4008,
    FXTR_DATA_REQUEST = 4009,
    FXTR_CHANGE_LIST_INSTRUMENT = 4020,
    FXTR_ANSWER_DATA_REQUEST = 4021,
    FXTR_UPDATE_QUOTE = 4022,
    FXTR_GET_EX_LIST_INSTRUMENT = 4024,
    FXTR_FIND_DESC_SYMBOL = 4025,
    FXTR_GET_DEFAULT_CANDLE_TYPE = 4026,
};

#pragma pack(push, 1)

// One bar of a period; minute and hour bars carry the time of their end.
struct fxtrCandle
{
    int32_t time;
    float open;
    float high;
    float low;
    float close;
    float volume;
};
static_assert(sizeof(fxtrCandle) == 24, "fxtrCandle");

struct fxtrTick
{
    int32_t time;
    float value;
    float volume;
};
static_assert(sizeof(fxtrTick) == 12, "fxtrTick");

// FXTR_UPDATE_QUOTE: the candle, then the identity under which the subscriber list was made.
struct fxtrUpdateQuote
{
    fxtrCandle candle;
    coreNameInstrument instrument;
};
static_assert(sizeof(fxtrUpdateQuote) == 798, "fxtrUpdateQuote");
static_assert(offsetof(fxtrUpdateQuote, instrument) == 24, "fxtrUpdateQuote.instrument");

// FXTR_ANSWER_DATA_REQUEST: points are fxtrTick items for ticks ('I' 0), fxtrCandle items otherwise.
struct fxtrAnswerDataRequest
{
    coreNameInstrument instrument;
    int32_t tag;
    void* points;
    int32_t count;
    int32_t reserved;
};
static_assert(sizeof(fxtrAnswerDataRequest) == FX_RECORD_SIZE(790, 1), "fxtrAnswerDataRequest");
static_assert(offsetof(fxtrAnswerDataRequest, count) == FX_RECORD_SIZE(782, 1), "fxtrAnswerDataRequest.count");

// FXTR_GET_ELST_DATA
struct fxtrElstData
{
    int32_t dayStart;
    float open;
    float high;
    float low;
    float last;
    float volume;
    int32_t timeHigh;
    int32_t timeLow;
};
static_assert(sizeof(fxtrElstData) == 32, "fxtrElstData");

// FXTR_GET_LIST_INSTRUMENT: capacity in, count out; the caller's array.
struct fxtrListInstrument
{
    int32_t count;
    coreNameInstrument* entries;
};
static_assert(sizeof(fxtrListInstrument) == FX_RECORD_SIZE(8, 1), "fxtrListInstrument");

struct coreExNameInstr
{
    unsigned short first[255];
    unsigned short second[255];
    unsigned char usdBase; // US dollar quoted first
    unsigned char cross; // a pair without the US dollar
    int32_t notPair; // 1: the name is not in the pair table
};
static_assert(sizeof(coreExNameInstr) == 1026, "coreExNameInstr");
static_assert(offsetof(coreExNameInstr, usdBase) == 1020, "coreExNameInstr.usdBase");
static_assert(offsetof(coreExNameInstr, notPair) == 1022, "coreExNameInstr.notPair");

// FXTR_GET_EX_NAME_SYMBOL
struct coreQuestExData
{
    unsigned short name[255];
    coreExNameInstr names;
};
static_assert(sizeof(coreQuestExData) == 1536, "coreQuestExData");

struct fxtrExNameInstr
{
    coreNameInstrument instrument;
    coreExNameInstr names;
    int32_t digits;
};
static_assert(sizeof(fxtrExNameInstr) == 1804, "fxtrExNameInstr");
static_assert(offsetof(fxtrExNameInstr, digits) == 1800, "fxtrExNameInstr.digits");

// FXTR_GET_EX_LIST_INSTRUMENT
struct fxtrExListInstrument
{
    int32_t count;
    fxtrExNameInstr* entries;
};
static_assert(sizeof(fxtrExListInstrument) == FX_RECORD_SIZE(8, 1), "fxtrExListInstrument");

// FXTR_GET_LIST_INTERVAL: the caller's array of 9-byte periods.
struct fxtrInterval
{
    int32_t count;
    namePeriod* entries;
};
static_assert(sizeof(fxtrInterval) == FX_RECORD_SIZE(8, 1), "fxtrInterval");

// FXTR_FIND_DESC_SYMBOL
struct fxtrDescSymbol
{
    unsigned short symbol[255];
    unsigned short description[1024];
};
static_assert(sizeof(fxtrDescSymbol) == 2558, "fxtrDescSymbol");
static_assert(offsetof(fxtrDescSymbol, description) == 510, "fxtrDescSymbol.description");

#pragma pack(pop)
