// A received line copied into a bounded buffer and split at spaces (a run
// of spaces is one separator), without allocating.
#pragma once

#include <cstring>

namespace quotes {

struct LineFields
{
    enum { BufferSize = 1024, MaxFields = 16 };
    char buffer[BufferSize];
    const char* field[MaxFields];
    int count = 0;

    // false for a line that does not fit the buffer.
    bool split(const char* line, int length)
    {
        count = 0;
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            --length;
        if (length >= BufferSize)
            return false;
        std::memcpy(buffer, line, size_t(length));
        buffer[length] = 0;
        char* p = buffer;
        while (*p) {
            while (*p == ' ')
                *p++ = 0;
            if (!*p)
                break;
            if (count < MaxFields)
                field[count] = p;
            ++count;
            while (*p && *p != ' ')
                ++p;
        }
        if (count > MaxFields)
            count = MaxFields;
        return true;
    }
    const char* at(int i) const { return i < count ? field[i] : nullptr; }
};

// A number field of the line: the decimal comma read as a point.
inline void commaToPoint(char* text)
{
    for (; *text; ++text)
        if (*text == ',')
            *text = '.';
}

} // namespace quotes
