/*
 * Tests periods and instruments for equality and order, field by field, and splits a dotted
 * version text into numbers. A period's count matters only for the letter 'I'; other periods match
 * on the letter alone. Both instrument tests settle the period first and then share one comparison
 * of name and symbol. No state is kept between calls.
 */
#include "core/dpa/instrumentcompare.h"

#include <cstdlib>
#include <cstring>

namespace {
int periodRank(char letter)
{
    switch (letter) {
    case 'I':
        return 0;
    case 'D':
        return 1;
    case 'W':
        return 2;
    case 'M':
        return 3;
    case 'Y':
        return 4;
    default:
        return 5;
    }
}

bool sameNames(const coreNameInstrument& a, const coreNameInstrument& b)
{
    // The loop stops at the terminator, so leftovers behind it cannot make equal names differ, and
    // a name filling all 255 units needs none.
    for (size_t i = 0; i < 255; ++i) {
        if (a.name[i] != b.name[i])
            return false;
        if (a.name[i] == 0)
            break;
    }
    return std::strncmp(a.symbol, b.symbol, sizeof(a.symbol)) == 0;
}
} // namespace

bool IsSamePeriod(const namePeriod& period, char letter, int32_t count)
{
    if (period.letter != letter)
        return false;
    return letter != 'I' || period.count == count;
}

bool IsSamePeriod(const namePeriod& a, const namePeriod& b)
{
    return IsSamePeriod(a, b.letter, b.count);
}

bool IsPeriodLess(const namePeriod& a, const namePeriod& b)
{
    // Must come first to keep the order strict: 'D' with counts 1 and 5 is one period, so neither
    // is less.
    if (IsSamePeriod(a, b))
        return false;
    if (a.letter == 'I' && b.letter == 'I')
        return a.count < b.count;
    const int ra = periodRank(a.letter);
    const int rb = periodRank(b.letter);
    if (ra != rb)
        return ra < rb;
    // Reached by two different letters that share rank 5.
    return static_cast<unsigned char>(a.letter) < static_cast<unsigned char>(b.letter);
}

bool IsSameInstrument(const coreNameInstrument* a, const coreNameInstrument* b)
{
    if (!a || !b)
        return false;
    if (a->period.letter != b->period.letter)
        return false;
    if (a->period.letter == 'I' && (a->period.count != b->period.count || a->period.second != b->period.second))
        return false;
    return sameNames(*a, *b);
}

bool IsSameDpaInstrument(const coreNameInstrument& a, const coreNameInstrument& b)
{
    if (a.period.letter != b.period.letter)
        return false;
    if (a.period.letter == 'I' && a.period.count != b.period.count)
        return false;
    return sameNames(a, b);
}

void ParseVersionString(const char* text, unsigned* first, unsigned* second, unsigned* third)
{
    if (!text)
        return;
    char buffer[1024];
    std::strncpy(buffer, text, sizeof(buffer) - 1);
    buffer[sizeof(buffer) - 1] = 0;
    unsigned* outputs[3] = {first, second, third};
    int piece = 0;
    char* p = buffer;
    while (piece < 3) {
        // Runs of dots count as one separator: "4..7" gives 4 and 7 and leaves the third output
        // untouched.
        while (*p == '.')
            ++p;
        if (!*p)
            break;
        char* end = std::strchr(p, '.');
        if (end)
            *end = 0;
        if (outputs[piece])
            *outputs[piece] = static_cast<unsigned>(std::strtol(p, nullptr, 10));
        ++piece;
        if (!end)
            break;
        p = end + 1;
    }
}
