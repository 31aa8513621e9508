// INI-style settings files ("transport.cfg", "localize.cfg", ...). The whole
// file is held as bytes; every change edits them in place and the whole file
// is written back at once (through a temporary file, so a crash or a full
// disk never leaves it half-written).
#pragma once

#include "modkit/text/appendixdata.h"

class QString;

// Trims leading and trailing spaces in place; null for null.
char* delSpaceFromStr(char* text);

class inifiles
{
public:
    inifiles(const char* path, bool create);
    ~inifiles() = default;
    inifiles(const inifiles&) = delete;
    inifiles& operator=(const inifiles&) = delete;

    // 0 and the value when the pair exists; else the default and 1.
    int ReadString(const char* section, const char* key, const char* defaultValue, char* out, int size);
    int ReadInteger(const char* section, const char* key, int defaultValue);
    bool ReadBool(const char* section, const char* key, bool defaultValue);
    double ReadFloat(const char* section, const char* key, double defaultValue);

    // 0 when the file was written; non-zero (and logged) when it was not. The
    // change stays in memory either way.
    int WriteString(const char* section, const char* key, const char* value);
    int WriteInteger(const char* section, const char* key, int value);
    int WriteBool(const char* section, const char* key, bool value);
    int WriteFloat(const char* section, const char* key, double value);

    bool paramIsExist(const char* section, const char* key);
    int findFirstSection(const char* section, char* key, int keySize, char* value, int valueSize);
    int findNextSection(char* key, int keySize, char* value, int valueSize);
    static char* CopyNameParam(const char* line, char* key, int keySize, char* value, int valueSize);

    // Writes the whole text to the path; 0 on success, 1 on failure.
    int copyToFile();

    const appendixData& text() const { return m_text; }
    bool wasRead() const { return m_read; }

private:
    // What stood at the path: nothing, settings read, something that was
    // looked at and is no settings file (moved aside), or a file that could
    // not be opened or read (left alone).
    enum class Found { Nothing, Read, Refused, Unreadable };
    Found readFile(QString& why);
    // Start of the first "[section]" and the position after it; -1 when missing.
    int findSectionHeader(const char* section, int* headerEnd) const;
    // One line from position: its bytes up to and including the line feed.
    int lineEnd(int position) const;
    bool lineKeyMatches(int start, int end, const char* wantedKey, char* value, int valueSize) const;
    bool endsWithCrLf() const;
    int appendPiece(const char* piece);

    int m_sectionStart = -1;
    int m_cursor = 0;
    bool m_endOfSection = false;
    bool m_create = false;
    appendixData m_text{512};
    char m_path[1024];
    bool m_read = false;
    // The file is there but could not be read, or not moved aside: never written.
    bool m_refused = false;
};
