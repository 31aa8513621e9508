// A moment formatted in UTC with the C library's patterns ("%c", ...).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

class CVMTime
{
public:
    CVMTime();
    explicit CVMTime(int32_t seconds);
    virtual ~CVMTime() = default;

    // The text buffer: empty for a time before 1970.
    const char* Format(const std::string& format);

    int32_t m_seconds;
    std::tm m_tm{};
    char m_text[100] = {};
};
