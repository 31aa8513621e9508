/*
 * Moves UTF-16 text between QString, NUL-terminated unit arrays and counted records.
 * CUnicodeStringData keeps a raw copy in one of two forms told apart by inlineForm: its own array,
 * cut at 999 units, or a heap block it owns through counted. Assigning to it picks the form, while
 * clear and set keep the one last chosen. CUnicodeString pairs such a copy with a QString; its
 * conversions refill the copy from the string and can hand out pointers into it.
 */
#include "modkit/text/unicodestring.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// UTF-16 fields of packed records can start at odd offsets, so every unit of
// a caller's text is read and written bytewise.
inline unsigned short unitAt(const unsigned short* text, size_t i)
{
    unsigned short unit;
    std::memcpy(&unit, reinterpret_cast<const char*>(text) + 2 * i, 2);
    return unit;
}

inline void setUnit(unsigned short* text, size_t i, unsigned short unit)
{
    std::memcpy(reinterpret_cast<char*>(text) + 2 * i, &unit, 2);
}

QString stringFromUnits(const unsigned short* text, size_t length)
{
    QString out(int(length), Qt::Uninitialized);
    std::memcpy(static_cast<void*>(out.data()), text, length * 2);
    return out;
}
} // namespace

CUnicodeStringData::CUnicodeStringData() : inlineForm(1)
{
    counted.count = 0;
    counted.unitSize = 0;
    counted.data = nullptr;
    std::memset(inlineText, 0, sizeof(inlineText));
}

// Starts from the empty state, because the assignment calls clear, which deletes whatever
// counted.data holds.
CUnicodeStringData::CUnicodeStringData(const CUnicodeStringData& other) : CUnicodeStringData()
{
    *this = other;
}

CUnicodeStringData::~CUnicodeStringData()
{
    clear();
}

// Keeps inlineForm, so a following set stores in the same form. In the inline form counted.data is
// null and the delete does nothing.
void CUnicodeStringData::clear()
{
    delete[] static_cast<unsigned char*>(counted.data);
    counted.data = nullptr;
    counted.count = 0;
    counted.unitSize = 0;
    std::memset(inlineText, 0, sizeof(inlineText));
}

// Returns 1 when the text was stored, 0 when it was empty or memory ran out; the old text is gone
// either way. As clear runs first, data must not point into this object's own storage.
int CUnicodeStringData::set(unsigned long count, unsigned char unitSize, const void* data)
{
    clear();
    if (count == 0 || unitSize == 0)
        return 0;
    if (inlineForm) {
        // The inline area holds 2-byte units; at most 999 of them and a NUL.
        const size_t bytes = std::min<size_t>(size_t(count) * unitSize, (InlineUnits - 1) * 2);
        // For example, 1500 units of 2 bytes are cut from 3000 to 1998 bytes; a shorter text ends
        // in the zeros clear left.
        std::memcpy(inlineText, data, bytes);
        inlineText[InlineUnits - 1] = 0;
        return 1;
    }
    unsigned char* copy = new (std::nothrow) unsigned char[size_t(count) * unitSize];
    if (!copy)
        return 0;
    std::memcpy(copy, data, size_t(count) * unitSize);
    counted.data = copy;
    counted.count = uint32_t(count);
    counted.unitSize = unitSize;
    return 1;
}

int CUnicodeStringData::set(unsigned long count, unsigned char unitSize, const QChar* text)
{
    clear();
    if (count == 0 || unitSize == 0)
        return 0;
    if (inlineForm) {
        const unsigned long n = std::min<unsigned long>(count, InlineUnits - 1);
        for (unsigned long i = 0; i < n; ++i)
            inlineText[i] = text[i].unicode();
        inlineText[n] = 0;
        return 1;
    }
    unsigned char* copy = new (std::nothrow) unsigned char[size_t(count) * unitSize];
    if (!copy)
        return 0;
    std::memset(copy, 0, size_t(count) * unitSize);
    for (unsigned long i = 0; i < count; ++i) {
        const unsigned short unit = text[i].unicode();
        std::memcpy(copy + i * unitSize, &unit, std::min<size_t>(unitSize, sizeof(unit)));
    }
    counted.data = copy;
    counted.count = uint32_t(count);
    counted.unitSize = unitSize;
    return 1;
}

CUnicodeStringData& CUnicodeStringData::operator=(const unsigned short* text)
{
    inlineForm = 1;
    clear();
    if (text) {
        const unsigned long n = std::min<unsigned long>(uslen(text), InlineUnits - 1);
        std::memcpy(inlineText, text, n * 2);
        inlineText[n] = 0;
    }
    return *this;
}

// Copies the block, so the caller still owns text.data. When memory runs out the result is an
// empty counted text.
CUnicodeStringData& CUnicodeStringData::operator=(const coreUncStringType& text)
{
    inlineForm = 0;
    clear();
    if (text.count && text.unitSize && text.data) {
        const size_t bytes = size_t(text.count) * text.unitSize;
        unsigned char* copy = new (std::nothrow) unsigned char[bytes];
        if (copy) {
            std::memcpy(copy, text.data, bytes);
            counted.data = copy;
            counted.count = text.count;
            counted.unitSize = text.unitSize;
        }
    }
    return *this;
}

CUnicodeStringData& CUnicodeStringData::operator=(const CUnicodeStringData& other)
{
    // Without this test clear would wipe the very text about to be copied.
    if (this == &other)
        return *this;
    clear();
    inlineForm = other.inlineForm;
    if (inlineForm)
        *this = static_cast<const unsigned short*>(other.inlineText);
    else
        *this = other.counted;
    return *this;
}

CUnicodeString::CUnicodeString(const char* text) : string(QString::fromLocal8Bit(text))
{
}

CUnicodeString::CUnicodeString(const coreUncStringType* text)
{
    if (text)
        *this = *text;
}

CUnicodeString::CUnicodeString(const CUnicodeString& other) : string(other.string), data(other.data)
{
}

CUnicodeString::~CUnicodeString()
{
    data.clear();
}

CUnicodeString& CUnicodeString::operator=(const QString& text)
{
    if (!text.isEmpty()) {
        string = text;
        data.set(text.size(), 2, text.constData());
    } else {
        string = QString();
        data.clear();
    }
    return *this;
}

CUnicodeString& CUnicodeString::operator=(const unsigned short* text)
{
    data = text;
    string = text ? stringFromUnits(text, uslen(text)) : QString();
    return *this;
}

CUnicodeString& CUnicodeString::operator=(const coreUncStringType& text)
{
    data = text;
    string = QString();
    if (text.data && text.unitSize) {
        const unsigned char* bytes = static_cast<const unsigned char*>(text.data);
        for (uint32_t i = 0; i < text.count; ++i) {
            // Starts at zero because a 1-byte unit fills only its first byte. Of wider units the
            // first 2 bytes are read, and a zero unit ends the text early.
            unsigned short unit = 0;
            std::memcpy(&unit, bytes + size_t(i) * text.unitSize, std::min<size_t>(2, text.unitSize));
            if (!unit)
                break;
            string.append(QChar(unit));
        }
    }
    return *this;
}

CUnicodeString& CUnicodeString::operator=(const CUnicodeString& other)
{
    if (this != &other) {
        data = other.data;
        string = other.string;
    }
    return *this;
}

// n counts units including the NUL. A 12-unit text in a field of 10 gives 9 units, a NUL and the
// answer 12, so an answer of n or more means it was cut. An empty string leaves destination
// untouched.
int CUnicodeString::toUnicodeC(unsigned short* destination, long n)
{
    data.clear();
    if (!destination || string.isEmpty() || n <= 0)
        return 0;
    std::memset(destination, 0, size_t(n) * 2);
    const long length = string.size();
    const long copied = length < n ? length : n - 1;
    std::memcpy(destination, string.constData(), size_t(copied) * 2);
    setUnit(destination, size_t(copied), 0);
    data.set(length, 2, string.constData());
    return int(length);
}

// The pointer leads into this object, so the next conversion or assignment overwrites the text and
// the pointer dies with the object. An empty string gives null.
const unsigned short* CUnicodeString::toUnicodeC()
{
    data.clear();
    if (string.isEmpty())
        return nullptr;
    data.set(string.size(), 2, string.constData());
    return data.inlineText;
}

coreUncStringType* CUnicodeString::toUnicode()
{
    data.clear();
    if (!string.isEmpty())
        data.set(string.size(), 2, string.constData());
    return &data.counted;
}

// A null text has length 0; any other must end in a NUL unit, since nothing else stops the scan.
unsigned long uslen(const unsigned short* text)
{
    unsigned long n = 0;
    if (text)
        while (unitAt(text, n))
            ++n;
    return n;
}

unsigned short* uscpy(unsigned short* destination, const unsigned short* source)
{
    std::memcpy(destination, source, (uslen(source) + 1) * 2);
    return destination;
}

// With n = 4, ABCDE becomes ABC and a NUL. Unlike toUnicodeC, this leaves the units behind the NUL
// as they were.
unsigned short* eStrCpyUni(unsigned short* destination, int n, const unsigned short* source)
{
    if (!destination || !source || n < 1)
        return destination;
    int i = 0;
    for (; i < n - 1 && unitAt(source, size_t(i)); ++i)
        setUnit(destination, size_t(i), unitAt(source, size_t(i)));
    setUnit(destination, size_t(i), 0);
    return destination;
}

// Answers 1 only when memory runs out; 0 also covers a source with nothing to copy. The block
// comes from calloc, so its owner must release it with free, not delete[].
int copyInicodeStr(const coreUncStringType* source, coreUncStringType* destination)
{
    if (!source || !destination || source->count == 0 || !source->data)
        return 0;
    destination->count = source->count;
    destination->unitSize = source->unitSize;
    const size_t bytes = size_t(source->count) * source->unitSize;
    // calloc may answer null for zero bytes, which would look like lack of memory, so at least one
    // is requested.
    void* copy = std::calloc(bytes ? bytes : 1, 1);
    destination->data = copy;
    if (!copy)
        return 1;
    std::memcpy(copy, source->data, bytes);
    return 0;
}

char* StruprP(char* text)
{
    if (!text)
        return nullptr;
    // toupper is undefined for negative values, which a plain char above 127 can be.
    for (char* p = text; *p; ++p)
        *p = char(std::toupper(static_cast<unsigned char>(*p)));
    return text;
}

char* eStrCpyP(char* destination, int n, const char* source)
{
    if (!destination || !source || n < 1)
        return destination;
    // strncpy pads a short source with zeros but writes no NUL when source has n or more
    // characters; the next line ends such a text.
    std::strncpy(destination, source, size_t(n));
    destination[n - 1] = 0;
    return destination;
}

// The limit is tested before the unit, so a field with all n units in use and no NUL is read just
// to its end.
QString fromUnicodeField(const unsigned short* field, int n)
{
    if (!field || n <= 0)
        return QString();
    int length = 0;
    while (length < n && unitAt(field, size_t(length)))
        ++length;
    return stringFromUnits(field, size_t(length));
}
