/*
 * Keeps the content in one heap block, where m_length counts the bytes in use and m_capacity the
 * bytes allocated. The methods that add bytes share moveForvardBufer for growth, which replaces
 * the block, so a pointer taken from data() is stale once one of them has grown it. The find
 * methods report offsets into the content; the end offset of a match can go to cutBuffer, which
 * drops the bytes before it and moves the rest to offset 0. The length decides where the content
 * ends, not a NUL.
 */
#include "modkit/text/appendixdata.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {
const int Slack = 512;

// Sums are formed in long long and tested here before they are narrowed to the int members.
bool fitsInt(long long value)
{
    return value >= 0 && value <= INT_MAX;
}
} // namespace

appendixData::appendixData(int capacity) : m_capacity(capacity)
{
    // A failed allocation leaves m_data null instead of throwing, and increaseBuffer then returns
    // 1.
    if (capacity > 0)
        m_data = new (std::nothrow) char[size_t(capacity)];
}

appendixData::~appendixData()
{
    releaseBuffer(true);
}

bool appendixData::IsEmpty() const
{
    return m_length == 0 || !m_data;
}

int appendixData::operator[](int position) const
{
    if (position < 0 || position >= m_length || m_length == 0 || !m_data)
        return 0;
    // The sign is extended, so a stored byte 0xFF reads as -1. A result of 0 is either a stored
    // zero or a position outside the content.
    return static_cast<signed char>(m_data[position]);
}

int appendixData::tailBytes(int position) const
{
    // Length 5, capacity 8 and position 2 give 4: three content bytes and the one after them. A
    // full block has no such byte to read.
    return m_length - position + (m_length < m_capacity ? 1 : 0);
}

// On entry size is the room in destination, on return the number of bytes copied. The result is 0
// either way, so an empty buffer shows only in size. No NUL follows the copied bytes.
int appendixData::getDataFromBuff(char* destination, int* size) const
{
    if (destination && size && *size > 0 && m_data && m_length) {
        const int n = std::min(m_length, *size);
        std::memcpy(destination, m_data, size_t(n));
        *size = n;
        return 0;
    }
    if (destination)
        *destination = 0;
    if (size)
        *size = 0;
    return 0;
}

int appendixData::findData(int& from, const char* text, int* end) const
{
    if (from == -1)
        from = 0;
    if (end)
        *end = 0;
    if (!m_data || m_length == 0 || from >= m_length || from < 0 || !text)
        return 1;
    // No fixed window: any length of text is searched safely.
    const size_t n = std::strlen(text);
    const char* first = m_data + from;
    const char* last = m_data + m_length;
    const char* found = std::search(first, last, text, text + n);
    if (found == last || size_t(last - found) < n) {
        if (end)
            *end = m_length;
        // A later append may complete a match that has only begun, so the next search resumes at
        // the first offset still possible. With length 10 and a 4-byte text, from becomes 7: bytes
        // 7 to 9 may be its first three.
        const long long stop = static_cast<long long>(m_length) - static_cast<long long>(n) + 1;
        if (stop > from)
            from = int(stop);
        return 1;
    }
    from = int(found - m_data);
    if (end)
        *end = from + int(n);
    return 0;
}

int appendixData::findData(const char* text, int* end) const
{
    int from = 0;
    int found = 0;
    if (findData(from, text, &found) != 0) {
        if (end)
            *end = 0;
        return 1;
    }
    if (end)
        *end = found;
    return 0;
}

int appendixData::findLineData(int* end) const
{
    return findData("\r\n", end);
}

int appendixData::findHTTPData(int* end) const
{
    return findData("\r\n\r\n", end);
}

int appendixData::findPointData(int* end) const
{
    return findData(".\r\n", end);
}

int appendixData::findSpaceData(int* end) const
{
    return findData(" ", end);
}

int appendixData::findOneStr(int& from, char* destination, int size) const
{
    if (from == -1)
        from = 0;
    // findData moves from to the newline it finds, so the start of the line is saved first.
    const int start = from;
    if (!m_data || m_length == 0 || start < 0 || start >= m_length)
        return 1;
    int end = 0;
    const int lineEnd = findData(from, "\n", &end) == 0 ? end : m_length;
    if (destination && size > 0) {
        // The newline belongs to the line: for ab, newline, cd the calls give ab with its newline,
        // then cd, then the result 1. A line too long for destination is cut, yet from still
        // passes all of it.
        const int n = std::min(lineEnd - start, size - 1);
        std::memcpy(destination, m_data + start, size_t(n));
        destination[n] = 0;
    }
    from = lineEnd;
    return 0;
}

int appendixData::moveForvardBufer(int extra, int atEnd)
{
    // Slack spares small appends a reallocation each time: 100 bytes held and 50 asked for make a
    // block of 662.
    const long long wanted = static_cast<long long>(extra) + m_length + Slack;
    if (!fitsInt(wanted))
        return -1;
    const int capacity = int(wanted);
    // Zero-filling makes the bytes beyond the copied content NUL. The old block is freed only
    // after the copy, so a failure here leaves the buffer as it was.
    char* block = new (std::nothrow) char[size_t(capacity)]();
    if (!block)
        return -1;
    if (m_data && m_length > 0)
        std::memcpy(atEnd ? block + capacity - m_length : block, m_data, size_t(m_length));
    delete[] m_data;
    m_data = block;
    m_capacity = capacity;
    return 0;
}

// The bytes must not lie in this buffer itself, because growth frees the old block before they are
// copied.
int appendixData::increaseBuffer(const char* bytes, int count)
{
    if (!bytes || count <= 0 || !m_data)
        return 1;
    if (static_cast<long long>(m_capacity) < static_cast<long long>(m_length) + count) {
        if (moveForvardBufer(count, 0) != 0)
            return 1;
    }
    std::memcpy(m_data + m_length, bytes, size_t(count));
    m_length += count;
    return 0;
}

int appendixData::insertData(int position, const char* text)
{
    if (!text)
        return 0;
    if (!m_data || position < 0 || position > m_length)
        return 1;
    const long long n = static_cast<long long>(std::strlen(text));
    if (!fitsInt(m_length + n + 1))
        return 1;
    if (m_capacity < m_length + n + 1) {
        if (moveForvardBufer(int(m_length + n), 0) != 0)
            return 1;
    }
    // The tail moves first, or the new text would overwrite it. The one byte of capacity demanded
    // beyond the new length lets the byte after the content move along.
    std::memmove(m_data + position + n, m_data + position, size_t(tailBytes(position)));
    std::memcpy(m_data + position, text, size_t(n));
    m_length += int(n);
    return 0;
}

int appendixData::replaceData(int position, int end, const char* text)
{
    if (!text)
        return 0;
    if (!m_data || position < 0 || end < position || end > m_length)
        return 1;
    const long long n = static_cast<long long>(std::strlen(text));
    // The change in length: 5 bytes in place of 3 give 2 and push the tail right, 3 in place of 5
    // give -2 and pull it left.
    const long long d = n - (end - position);
    if (!fitsInt(m_length + d + 1))
        return 1;
    if (m_capacity < m_length + d + 1) {
        if (moveForvardBufer(int(m_length + d), 0) != 0)
            return 1;
    }
    if (d != 0)
        std::memmove(m_data + position + n, m_data + end, size_t(tailBytes(end)));
    // tailBytes reads m_length, so the length may change only after the move.
    m_length += int(d);
    std::memcpy(m_data + position, text, size_t(n));
    return 0;
}

int appendixData::setNewLenBuf(int size)
{
    if (m_capacity >= size)
        return 0;
    return moveForvardBufer(size, 0);
}

// Sets the length without touching the bytes, capped at the capacity; a negative length is
// ignored.
void appendixData::setNewOffset(int length)
{
    if (length >= 0)
        m_length = std::min(length, m_capacity);
}

// Without free the block and its capacity stay for reuse, and the cleared first byte makes data()
// read as an empty C string.
void appendixData::releaseBuffer(bool free)
{
    if (free) {
        delete[] m_data;
        m_data = nullptr;
    } else if (m_data && m_capacity > 0) {
        m_data[0] = 0;
    }
    m_length = 0;
}

// A count above the length empties the buffer and a count of zero or less removes nothing; both
// return 0, while a buffer already empty returns -1.
int appendixData::relocBuffer(int count)
{
    if (!m_data || m_length == 0)
        return -1;
    if (count == m_length) {
        m_length = 0;
    } else if (count > m_length) {
        releaseBuffer(false);
    } else if (count > 0) {
        std::memmove(m_data, m_data + count, size_t(m_length - count));
        m_length -= count;
    }
    return 0;
}

int appendixData::cutBuffer(int count)
{
    const int result = relocBuffer(count);
    // The mark is an offset into the content and shifts with it: mark 10 becomes 6 after a cut of
    // 4, and -1 (unset) after a cut of 10.
    if (m_mark >= 1) {
        m_mark -= count;
        if (m_mark < 1)
            m_mark = -1;
    }
    return result;
}

int appendixData::operator=(const appendixData& other)
{
    // The content is released before the copy, so assigning a buffer to itself would lose it.
    if (&other == this)
        return 0;
    releaseBuffer(false);
    return increaseBuffer(other.m_data, other.m_length);
}

void appendixData::operator=(const char* text)
{
    if (!text)
        return;
    releaseBuffer(false);
    // The terminator is stored and counted: abc gives length 4.
    increaseBuffer(text, int(std::strlen(text)) + 1);
}
