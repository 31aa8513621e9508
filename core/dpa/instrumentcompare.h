// Comparisons of periods and instrument identities, and the splitting of a
// dotted version text.
#pragma once

#include "modkit/records/dparecords.h"

bool IsSamePeriod(const namePeriod& period, char letter, int32_t count);
bool IsSamePeriod(const namePeriod& a, const namePeriod& b);
// A strict order of periods: minutes before days, weeks, months and years,
// minutes ordered by their count. Letters outside these five come last, in
// the order of their codes.
bool IsPeriodLess(const namePeriod& a, const namePeriod& b);
bool IsSameInstrument(const coreNameInstrument* a, const coreNameInstrument* b);
// The looser test of a rename: the second period value never takes part.
bool IsSameDpaInstrument(const coreNameInstrument& a, const coreNameInstrument& b);
void ParseVersionString(const char* text, unsigned* first, unsigned* second, unsigned* third);
