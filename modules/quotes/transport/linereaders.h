// Readers of the quote line protocol: line cutting, answer classification,
// fields, numbers, the protocol version and the queue of expected answers.
#pragma once

#include <QMutex>

#include <cstdint>

namespace quotes {

// 0 and size = index of the first separator + 1; 1 and size 0 when none.
int getLenOneString(const char* data, int length, int& size, char separator);
bool testOkRecive(const char* text, int length);
bool testBADRecive(const char* text, int length);
bool testEndCommand(const char* text, int length);
// "Ask", "Last", "Middle", "Proc" or "Bid" for a quote type letter.
const char* getStrData(char letter);
// One field from position up to separator or the end; 1 when the position is
// beyond the text, outSize is not positive or the field does not fit.
int getCharForStr(const char* line, int& position, char* out, int outSize, char separator, bool& found);
int getCountFieldInCommand(const char* line, int length);
// A number with a decimal point or comma, read the same in every C locale.
double ConvertStringToDouble(const char* text);
// Copies min(length, size) bytes and terminates; 1 when the copy was cut.
int SBcopyStrToBuf(const char* source, int length, char* destination, int size);
// Login, password or instrument name that may go into a command line: no
// CR, LF or blank; names only [A-Za-z0-9._/-]. Empty texts are refused.
bool isSafeCommandText(const char* text, bool isName);

class version
{
public:
    version() = default;
    explicit version(const char* text) { inicData(text); }
    void inicData(const char* text);
    // -1 for no text, one shorter than 3 or a major number beyond 16 bits;
    // 0 for one without a usable point.
    static int prepareStr(int32_t& out, const char* text, int length);
    // A major number past 32767 wraps as a 32-bit word, as the packed form
    // always did, instead of overflowing a signed multiplication.
    static int32_t packTwoDigit(int major, int minor)
    {
        return int32_t(uint32_t(major) * 65536u + uint32_t(minor & 0xFFFF));
    }
    bool operator>=(const char* text) const;
    bool operator<=(const char* text) const;
    int32_t value() const { return m_value; }

private:
    int32_t m_value = 0;
};

class controlAnswer
{
public:
    enum { Capacity = 1000 };
    enum Type { Line = 1, Pair = 2, Elst = 4, Last = 5, History = 6 };
    void addWaitEvent(int type);
    int removeFirst(int type = 0);
    // The oldest queued type without removing it; 0 when none.
    int first();
    bool isPointState();
    void shiftDataLeft(int n);
    int count();

private:
    QMutex m_mutex;
    int32_t m_types[Capacity] = {};
    int m_count = 0;
};

} // namespace quotes
