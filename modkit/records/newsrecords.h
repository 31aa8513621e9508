// The news module's interface beyond what the main window uses
// (mainwindowrecords.h): the most recent headlines, the language list, and
// the records of the news data-point arrays charts read as markers. Packed;
// every pointer field makes its record (sizeof(void*) - 4) bytes longer.
#pragma once

#include "modkit/records/mainwindowrecords.h"

#include <cstddef>
#include <cstdint>

enum FxNewsMessage : int {
    NI_GET_HIGH_NEWS = 16504,
    NI_GET_LANGUAGE_LIST = 16505, // answers a niLanguageList* the news module keeps
};

#pragma pack(push, 1)

// One news language: its display name (UTF-16, zero-terminated) and the code
// the news servers know it by (8-bit, zero-terminated).
struct niLanguage
{
    const unsigned short* name;
    const char* code;
};
static_assert(sizeof(niLanguage) == FX_RECORD_SIZE(8, 2), "niLanguage");

struct niLanguageList
{
    int32_t count;
    niLanguage* languages;
};
static_assert(sizeof(niLanguageList) == FX_RECORD_SIZE(8, 1), "niLanguageList");

// The marker record of one headline, owned by the news module and valid while
// the headline is stored.
struct niDpaData
{
    const unsigned short* title; // null when the title is empty
    uint8_t bodyLoaded;
    const unsigned short* body; // null while no body is loaded
    int32_t id;
    uint8_t hasBody;
    uint8_t important;
};
static_assert(sizeof(niDpaData) == FX_RECORD_SIZE(15, 2), "niDpaData");
static_assert(offsetof(niDpaData, id) == FX_RECORD_SIZE(9, 2), "niDpaData.id");

// One point of a news array: column "TIME" (DPT_INT32, seconds since 1970)
// and column "DATA", published as DPT_INT64 because charts read it as a
// pointer-sized value: the headline's niDpaData.
struct niDpa
{
    int32_t time;
    niDpaData* data;
};
static_assert(sizeof(niDpa) == FX_RECORD_SIZE(8, 1), "niDpa");
static_assert(offsetof(niDpa, data) == 4, "niDpa.data");

#pragma pack(pop)
