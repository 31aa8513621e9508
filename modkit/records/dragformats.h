// Drag-and-drop formats that windows of this process exchange: the data are
// raw records whose pointers are addresses in this process, so a receiver
// takes them only from a drag that started here, after checking that the
// bytes hold every entry they announce.
#pragma once

#include "modkit/records/corerecords.h"

#include <cstddef>
#include <cstdint>

// A chart's data lines: dragPrimitiveHeader, then count entries.
inline constexpr char DragFormatPrimitive[] = "vormi/primitive";
// An INDICATOR_DESCRIPTION_LIST (mainwindowrecords.h).
inline constexpr char DragFormatSymbolIndicator[] = "vormi/symbol-indicator";
// An instrument-list drag whose data no receiver reads.
inline constexpr char DragFormatSymbol[] = "vormi/symbol";
// An INDICATOR_DESCRIPTION_LIST {1, address} of one indicator or template, and of one strategy.
inline constexpr char DragFormatIndicators[] = "vormi/indicators";
inline constexpr char DragFormatStrategy[] = "vormi/strategy";

#pragma pack(push, 1)

struct dragPrimitiveHeader
{
    void* sourceModule;
    void* sourceWindow;
    int32_t count;
};
static_assert(sizeof(dragPrimitiveHeader) == FX_RECORD_SIZE(12, 2), "dragPrimitiveHeader");

struct dragPrimitiveEntry
{
    char kind[256]; // "vormi/primitive", zero padded
    void* description; // the data line's description; begins with its coreNameInstrument
};
static_assert(sizeof(dragPrimitiveEntry) == FX_RECORD_SIZE(260, 1), "dragPrimitiveEntry");

#pragma pack(pop)

// Bytes of a data line's description a receiver copies; the data-point-array
// handle follows the instrument identity.
inline constexpr std::size_t DragPrimitiveDescriptionBytes = 850;
inline constexpr std::size_t DragPrimitiveDpaOffset = 774;
