// A zero-terminated UTF-16 copy of a text whose buffer other modules read
// through message records: copies share the buffer, so its address stays
// valid while any copy lives and is not assigned again.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class RawUnicodeStr
{
public:
    RawUnicodeStr() = default;
    RawUnicodeStr(const QString& text); // NOLINT: converts like the text it copies
    RawUnicodeStr& operator=(const QString& text);

    // Null for an empty text.
    const unsigned short* buffer() const { return str.get(); }

    std::shared_ptr<unsigned short[]> str;
    // Bytes of the whole text (two per UTF-16 unit), zero units inside included.
    int32_t len = 0;
};
