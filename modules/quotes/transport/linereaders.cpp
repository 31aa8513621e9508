/*
 * Cuts and interprets protocol text held in plain character buffers. The free functions find line
 * ends, recognise answers, split out fields and read numbers, keeping no state between calls. The
 * version class packs "major.minor" into one integer so that versions compare as numbers.
 * controlAnswer is a fixed-size queue under a mutex: types are added at the end as answers become
 * due and removed from the front.
 */
#include "modules/quotes/transport/linereaders.h"

#include <QMutexLocker>

#include <charconv>
#include <cstring>

namespace quotes {

int getLenOneString(const char* data, int length, int& size, char separator)
{
    size = 0;
    if (!data || length <= 0)
        return 1;
    const void* found = std::memchr(data, separator, size_t(length));
    if (!found)
        return 1;
    // The separator is counted in: "OK\r\n" cut at '\n' gives 4, the offset where the next line
    // begins.
    size = int(static_cast<const char*>(found) - data) + 1;
    return 0;
}

bool testOkRecive(const char* text, int length)
{
    // Only the start is compared, so longer texts beginning with "OK" match as well.
    return text && length > 1 && text[0] == 'O' && text[1] == 'K';
}

bool testBADRecive(const char* text, int length)
{
    return text && length > 2 && text[0] == 'B' && text[1] == 'A' && text[2] == 'D';
}

bool testEndCommand(const char* text, int length)
{
    // All three bytes must be there; a dot whose line end has not arrived yet does not count.
    return text && length > 2 && text[0] == '.' && text[1] == '\r' && text[2] == '\n';
}

const char* getStrData(char letter)
{
    switch (letter) {
    case 'A':
        return "Ask";
    case 'L':
        return "Last";
    case 'M':
        return "Middle";
    case 'P':
        return "Proc";
    default:
        return "Bid";
    }
}

int getCharForStr(const char* line, int& position, char* out, int outSize, char separator, bool& found)
{
    found = false;
    if (!line || !out || outSize <= 0 || position < 0)
        return 1;
    const int length = int(std::strlen(line));
    if (position > length)
        return 1;
    int end = position;
    while (end < length && line[end] != separator)
        ++end;
    const int width = end - position;
    // One byte is kept for the terminator. A field that is too wide leaves position unchanged, so
    // the caller can retry with a larger buffer.
    if (width >= outSize)
        return 1;
    std::memcpy(out, line + position, size_t(width));
    out[width] = 0;
    // Reading "a;b" by ';' gives "a" with position 2 and found set, then "b" with position 3 and
    // found clear. A further call succeeds with an empty field, so a loop has to stop on found,
    // not on the return value.
    found = end < length;
    position = found ? end + 1 : end;
    return 0;
}

int getCountFieldInCommand(const char* line, int length)
{
    if (!line || length <= 0)
        return 0;
    // Fields that begin after the first 254 characters are not counted.
    if (length >= 255)
        length = 254;
    int count = 0;
    bool inField = false;
    for (int i = 0; i < length && line[i]; ++i) {
        // Only blanks separate, and a run of them counts once: "  a  b " has two fields.
        if (line[i] == ' ') {
            inField = false;
        } else if (!inField) {
            inField = true;
            ++count;
        }
    }
    return count;
}

double ConvertStringToDouble(const char* text)
{
    if (!text)
        return 0.0;
    char buffer[128];
    const size_t length = strnlen(text, sizeof(buffer) - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
    // Only the first separator is replaced: "1,25" reads as 1.25, but "1,234.5" becomes "1.234.5"
    // and reads as 1.234.
    char* separator = std::strpbrk(buffer, ".,");
    if (separator)
        *separator = '.';
    const char* begin = buffer;
    while (*begin == ' ')
        ++begin;
    // from_chars() does not accept a leading plus sign. Text it cannot read leaves the value at
    // 0.0.
    if (*begin == '+')
        ++begin;
    double value = 0.0;
    // from_chars reads the C form whatever the process locale says.
    std::from_chars(begin, buffer + length, value);
    return value;
}

int SBcopyStrToBuf(const char* source, int length, char* destination, int size)
{
    if (!source || !destination || size <= 0 || length < 0)
        return 0;
    // A length equal to size already counts as cut: 8 bytes into a buffer of 8 keep 7 and the
    // terminator.
    if (length < size) {
        std::memcpy(destination, source, size_t(length));
        destination[length] = 0;
        return 0;
    }
    std::memcpy(destination, source, size_t(size));
    destination[size - 1] = 0;
    return 1;
}

bool isSafeCommandText(const char* text, bool isName)
{
    if (!text || !*text)
        return false;
    for (const char* c = text; *c; ++c) {
        const unsigned char ch = static_cast<unsigned char>(*c);
        // A line break would end the command early and a blank would split the argument in two.
        if (ch == '\r' || ch == '\n' || ch == ' ' || ch == '\t')
            return false;
        if (isName) {
            const bool allowed = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                ch == '.' || ch == '_' || ch == '/' || ch == '-';
            if (!allowed)
                return false;
        } else if (ch < 0x20 || ch == 0x7F) {
            return false;
        }
    }
    return true;
}

// ---- version ----------------------------------------------------------------

int version::prepareStr(int32_t& out, const char* text, int length)
{
    if (!text || length < 3)
        return -1;
    const char* point = static_cast<const char*>(std::memchr(text, '.', size_t(length)));
    if (!point || point == text) {
        out = 0;
        return 0;
    }
    int major = 0;
    int minor = 0;
    std::from_chars(text, point, major);
    std::from_chars(point + 1, text + length, minor);
    // A major number the packed form cannot hold is no version of ours.
    if (major < -32768 || major > 32767)
        return -1;
    // "4.12" becomes 4 * 65536 + 12 = 262156. The minor part is a number, not a decimal fraction,
    // so 4.9 is older than 4.12.
    out = packTwoDigit(major, minor);
    return 0;
}

void version::inicData(const char* text)
{
    int32_t value = 0;
    // Unusable text leaves the earlier value in place.
    if (text && prepareStr(value, text, int(std::strlen(text))) == 0)
        m_value = value;
}

bool version::operator>=(const char* text) const
{
    int32_t other = 0;
    // Text that cannot be parsed makes both comparisons false, so a false >= does not prove that
    // the version is older.
    if (!text || prepareStr(other, text, int(std::strlen(text))) != 0)
        return false;
    return m_value >= other;
}

bool version::operator<=(const char* text) const
{
    int32_t other = 0;
    if (!text || prepareStr(other, text, int(std::strlen(text))) != 0)
        return false;
    return m_value <= other;
}

// ---- expected answers -------------------------------------------------------

void controlAnswer::addWaitEvent(int type)
{
    QMutexLocker lock(&m_mutex);
    // A full queue drops the new type without telling the caller.
    if (m_count >= Capacity)
        return;
    m_types[m_count++] = type;
}

int controlAnswer::removeFirst(int type)
{
    QMutexLocker lock(&m_mutex);
    if (m_count == 0)
        return 0;
    const int first = m_types[0];
    int drop = 1;
    // The argument, not the queued type, decides whether two entries go: with 2, 5, 1 queued,
    // removeFirst(Pair) returns 2 and leaves 1, while the default argument leaves 5, 1.
    if (m_count > 1 && type == Pair && m_types[1] >= 3 && m_types[1] <= 6)
        drop = 2;
    // The first slot keeps the last type removed once the queue runs empty.
    if (m_count > drop)
        std::memmove(m_types, m_types + drop, sizeof(int32_t) * size_t(m_count - drop));
    m_count -= drop;
    return first;
}

bool controlAnswer::isPointState()
{
    QMutexLocker lock(&m_mutex);
    // The count is not consulted, so once the queue has run empty this still answers for the type
    // left in the first slot.
    return m_types[0] >= 3 && m_types[0] <= 6;
}

void controlAnswer::shiftDataLeft(int n)
{
    QMutexLocker lock(&m_mutex);
    if (n <= 0)
        return;
    // Removing as many as are queued, or more, simply empties the queue.
    if (n >= m_count) {
        m_count = 0;
        return;
    }
    std::memmove(m_types, m_types + n, sizeof(int32_t) * size_t(m_count - n));
    m_count -= n;
}

int controlAnswer::count()
{
    QMutexLocker lock(&m_mutex);
    return m_count;
}

} // namespace quotes

namespace quotes {

int controlAnswer::first()
{
    QMutexLocker lock(&m_mutex);
    // 0 can stand for an empty queue because no Type has that value.
    return m_count > 0 ? m_types[0] : 0;
}

} // namespace quotes
