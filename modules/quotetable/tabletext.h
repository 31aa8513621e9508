// Bounded conversions between the records' fixed text fields and QString.
#pragma once

#include <QString>

#include <cstring>

namespace qtable {
// The UTF-16 text of a field of `units` units, up to its first zero.
inline QString fromUtf16Field(const unsigned short* field, int units)
{
    int length = 0;
    while (length < units && field[length])
        ++length;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(field), length);
}

// Writes at most units - 1 units and a zero; the rest of the field is zero.
inline void toUtf16Field(unsigned short* field, int units, const QString& text)
{
    std::memset(field, 0, sizeof(unsigned short) * size_t(units));
    const int length = qMin(text.size(), units - 1);
    std::memcpy(field, text.utf16(), sizeof(unsigned short) * size_t(length));
}

// The 8-bit text of a field of `bytes` bytes, up to its first zero.
inline QString fromLatin1Field(const char* field, int bytes)
{
    return QString::fromLatin1(field, int(strnlen(field, size_t(bytes))));
}

inline QString fromLocal8BitField(const char* field, int bytes)
{
    return QString::fromLocal8Bit(field, int(strnlen(field, size_t(bytes))));
}

inline void toLatin1Field(char* field, int bytes, const QString& text)
{
    std::memset(field, 0, size_t(bytes));
    const QByteArray data = text.toLatin1();
    std::memcpy(field, data.constData(), size_t(qMin(data.size(), bytes - 1)));
}
} // namespace qtable
