/*
 * Copies a text into a fresh zero-terminated buffer on each assignment, so objects sharing the old
 * buffer keep it unchanged.
 */
#include "modules/news/model/rawunicodestr.h"

RawUnicodeStr::RawUnicodeStr(const QString& text)
{
    *this = text;
}

RawUnicodeStr& RawUnicodeStr::operator=(const QString& text)
{
    const int units = text.size();
    len = 2 * units;
    if (units == 0) {
        str.reset();
        return *this;
    }
    std::shared_ptr<unsigned short[]> fresh(new unsigned short[std::size_t(units) + 1]);
    const ushort* source = text.utf16();
    int i = 0;
    // Copying stops at a zero unit, while len keeps the full size.
    for (; i < units && source[i] != 0; ++i)
        fresh[i] = source[i];
    fresh[i] = 0;
    str = std::move(fresh);
    return *this;
}
