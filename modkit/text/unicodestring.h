// UTF-16 texts of the message records: fixed NUL-terminated unit arrays and
// the core's counted string, converted to and from QString.
#pragma once

#include "modkit/records/corerecords.h"

#include <QString>

#pragma pack(push, 1)
struct CUnicodeStringData
{
    enum { InlineUnits = 1000 };

    CUnicodeStringData();
    CUnicodeStringData(const CUnicodeStringData& other);
    ~CUnicodeStringData();

    void clear();
    int set(unsigned long count, unsigned char unitSize, const void* data);
    int set(unsigned long count, unsigned char unitSize, const QChar* text);
    CUnicodeStringData& operator=(const unsigned short* text);
    CUnicodeStringData& operator=(const coreUncStringType& text);
    CUnicodeStringData& operator=(const CUnicodeStringData& other);

    unsigned char inlineForm; // 1 inline, 0 counted
    coreUncStringType counted;
    unsigned short inlineText[InlineUnits];
};
#pragma pack(pop)

class CUnicodeString
{
public:
    CUnicodeString() = default;
    CUnicodeString(const char* text);
    CUnicodeString(const coreUncStringType* text);
    CUnicodeString(const CUnicodeString& other);
    ~CUnicodeString();

    CUnicodeString& operator=(const QString& text);
    CUnicodeString& operator=(const unsigned short* text);
    CUnicodeString& operator=(const coreUncStringType& text);
    CUnicodeString& operator=(const CUnicodeString& other);

    // Fills a record field of n units; answers the text's full length.
    int toUnicodeC(unsigned short* destination, long n);
    const unsigned short* toUnicodeC();
    coreUncStringType* toUnicode();

    QString string;
    CUnicodeStringData data;
};

unsigned long uslen(const unsigned short* text);
unsigned short* uscpy(unsigned short* destination, const unsigned short* source);
unsigned short* eStrCpyUni(unsigned short* destination, int n, const unsigned short* source);
int copyInicodeStr(const coreUncStringType* source, coreUncStringType* destination);
char* StruprP(char* text);
char* eStrCpyP(char* destination, int n, const char* source);

// Convenience for record fields: the text up to the NUL unit, at most n units.
QString fromUnicodeField(const unsigned short* field, int n);
