/*
 * Keeps a moment in 32-bit seconds and writes its UTC text into the object's own buffer, which the
 * next Format() call overwrites.
 */
#include "modules/chart/window/vmtime.h"

CVMTime::CVMTime() : m_seconds(int32_t(std::time(nullptr)))
{
}

CVMTime::CVMTime(int32_t seconds) : m_seconds(seconds)
{
}

const char* CVMTime::Format(const std::string& format)
{
    m_text[0] = 0;
    if (m_seconds < 0)
        return m_text;
    const std::time_t when = std::time_t(m_seconds);
    if (!gmtime_r(&when, &m_tm))
        return m_text;
    // strftime() returns 0 when the text does not fit and leaves the buffer undefined, hence the
    // reset.
    if (std::strftime(m_text, sizeof(m_text), format.c_str(), &m_tm) == 0)
        m_text[0] = 0;
    return m_text;
}
