/*
 * Holds an INI-style settings file as one run of bytes and edits it in place. The constructor
 * loads the path and settles whether this object may write there at all. Lookups find the
 * bracketed header, then walk line by line until a line begins with '['; setters splice a piece
 * into the same bytes and hand the whole text to copyToFile, the one way to the disk. Walking a
 * section's pairs starts with findFirstSection and goes on with findNextSection, which share a
 * byte offset that edits do not adjust, so finish a walk before writing.
 */
#include "modkit/settings/inifiles.h"

#include "modkit/module/log.h"
#include "modkit/settings/brokenfile.h"
#include "modkit/settings/safefile.h"

#include <QByteArray>
#include <QDebug>
#include <QString>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Pieces written into the file and lines read from it are at most this long.
const int PieceSize = 1024;
// Longer section names are cut to this length both when searched for and when written, so two
// names that agree in their first 37 bytes mean the same section.
const int SectionNameSize = 37;
// A settings file larger than this is not taken into memory.
const long MaxFileSize = 64L * 1024 * 1024;

// Copies what fits and ends it with a NUL: a size of 100 keeps at most 99 bytes. A null buffer or
// a size of zero or less is left alone, so CopyNameParam can be given no buffer for a part its
// caller does not need.
void copyCut(char* out, int size, const char* text, size_t length)
{
    if (!out || size <= 0)
        return;
    // The check above keeps size - 1 from being negative, which would turn into a huge size_t
    // here.
    const size_t n = std::min(length, size_t(size - 1));
    std::memcpy(out, text, n);
    out[n] = 0;
}

// Strips spaces but not tabs, so a key indented with a tab does not match the bare key.
std::string trimmed(const char* begin, const char* end)
{
    while (begin < end && *begin == ' ')
        ++begin;
    while (end > begin && end[-1] == ' ')
        --end;
    return std::string(begin, end);
}

std::string upper(std::string text)
{
    // toupper is undefined for negative values, which bytes above 127 are where char is signed;
    // hence the cast.
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The search and the write both build the header here, so a section that was written is found
// again under the same cut name. A null section gives "[]".
std::string sectionHeader(const char* section)
{
    std::string name(section ? section : "");
    if (name.size() > size_t(SectionNameSize))
        name.resize(SectionNameSize);
    return "[" + name + "]";
}
} // namespace

char* delSpaceFromStr(char* text)
{
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    const std::string kept = trimmed(text, text + length);
    // The trimmed text is never longer than the original, so it fits back into the caller's buffer
    // with its NUL.
    std::memmove(text, kept.data(), kept.size());
    text[kept.size()] = 0;
    return text;
}

inifiles::inifiles(const char* path, bool create) : m_create(create)
{
    copyCut(m_path, sizeof(m_path), path ? path : "", path ? std::strlen(path) : 0);
    QString why;
    const Found found = m_path[0] ? readFile(why) : Found::Nothing;
    m_read = found == Found::Read;
    const QString name = QString::fromLocal8Bit(m_path);
    if (found == Found::Unreadable) {
        // Nothing is known about the bytes (no descriptor left, no
        // permission, an input error): the file stays as it is, this run
        // goes on with defaults and never writes it.
        fx::TellFileLeftUnread(name, why);
        // This flag makes copyToFile refuse, while clearing m_create stops both the creation below
        // and ReadString's adding of defaults. WriteString still edits the text in memory, but
        // returns 1.
        m_refused = true;
        m_create = false;
    } else if (found == Found::Refused) {
        // What was read and found no settings file keeps the user's bytes:
        // it is moved aside (a link itself, never what it leads to) before
        // anything is written in its place, and never written over when it
        // cannot be moved.
        if (fx::SetBrokenFileAside(name, why).isEmpty()) {
            m_refused = true;
            m_create = false;
        }
    }
    // Reached with nothing at the path or with the damaged file moved away; the file is made now
    // and does not wait for the first setter.
    if (!m_read && m_create)
        copyToFile();
}

// Sorts the outcome by what may happen to the file next: Refused lets the constructor move it
// aside, Unreadable leaves it where it stands. The read also clears temporaries that earlier saves
// left behind.
inifiles::Found inifiles::readFile(QString& why)
{
    // Nothing but a plain file is read, and nothing that stands at the path
    // is waited on: a link only where it leads to a plain file (the user's
    // own, kept elsewhere); a folder, a pipe, a device or a link to none of
    // them is no settings file.
    const fx::FileRead found = fx::ReadFileSafely(QString::fromLocal8Bit(m_path), MaxFileSize,
                                                  fx::LinkRule::FollowToPlainFile, fx::CutSaves::Clear);
    switch (found.outcome) {
    case fx::ReadOutcome::Nothing:
        return Found::Nothing;
    case fx::ReadOutcome::Unreadable:
        why = found.why;
        return Found::Unreadable;
    case fx::ReadOutcome::NotPlainFile:
        why = found.why;
        return Found::Refused;
    case fx::ReadOutcome::TooLarge:
        why = QStringLiteral("is too large to be a settings file");
        return Found::Refused;
    case fx::ReadOutcome::Read:
        break;
    }
    // An empty file counts as read. Without the isEmpty test, zero NUL bytes out of zero would
    // pass for a damaged file.
    const QByteArray& bytes = found.bytes;
    // A file of nothing but NUL bytes is what a crash leaves of a file that
    // was being written: no settings, and no text to add keys to.
    if (!bytes.isEmpty() && bytes.count('\0') == bytes.size()) {
        why = QStringLiteral("holds nothing but NUL bytes");
        return Found::Refused;
    }
    // The extra 512 bytes leave room for keys added later. Running out of memory says nothing
    // against the file, so the answer is Unreadable and not Refused, and the file is not moved.
    if (m_text.capacity() < bytes.size() && m_text.setNewLenBuf(bytes.size() + 512) != 0) {
        why = QStringLiteral("could not be read: out of memory");
        return Found::Unreadable;
    }
    if (!bytes.isEmpty())
        std::memcpy(m_text.data(), bytes.constData(), size_t(bytes.size()));
    m_text.setNewOffset(bytes.size());
    return Found::Read;
}

int inifiles::copyToFile()
{
    const QString path = QString::fromLocal8Bit(m_path);
    // The setters do not look at m_refused themselves; this check is what keeps their changes off
    // the disk.
    if (m_refused) {
        const QString text =
            QString("Error in <inifiles::copyToFile> \"%1\" was not read and is not written over").arg(path);
        if (LogHelper::GetLog())
            LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, text);
        else
            qWarning().noquote() << text;
        return 1;
    }
    // fromRawData does not copy, so m_text must stay unchanged until SaveFile returns.
    const fx::FileSave saved =
        fx::SaveFile(path, QByteArray::fromRawData(m_text.data(), m_text.length()), fx::LinkRule::FollowToPlainFile);
    switch (saved.outcome) {
    case fx::SaveOutcome::Saved:
        return 0;
    case fx::SaveOutcome::ReadOnly:
        // The user's choice: the file stays as it is, and he hears once that
        // this run's changes are not kept in it.
        fx::TellFileOnce(path, QStringLiteral("is read-only: left as it is, and changes are not saved to it"));
        return 1;
    case fx::SaveOutcome::NotPlainFile:
    case fx::SaveOutcome::Failed:
        break;
    }
    const QString text = QString("Error in <inifiles::copyToFile> cannot write \"%1\": %2").arg(path, saved.why);
    if (LogHelper::GetLog())
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, text);
    else
        qWarning().noquote() << text;
    // The notice says that the previous version is kept, which fits a failed save; a path that is
    // no plain file gets the log line alone.
    if (saved.outcome == fx::SaveOutcome::Failed)
        fx::TellFileOnce(path, fx::SaveFailedNotice(saved.why));
    return 1;
}

// Gives the start of the next line, or the text's length when no line feed follows. In
// "a=1\r\nb=2", position 0 gives 5 and position 5 gives 8. The position must not exceed the
// length, or the unsigned size passed to memchr wraps.
int inifiles::lineEnd(int position) const
{
    const char* data = m_text.data();
    const int length = m_text.length();
    if (!data)
        return position;
    const void* feed = std::memchr(data + position, '\n', size_t(length - position));
    return feed ? int(static_cast<const char*>(feed) - data) + 1 : length;
}

// The end lies right behind the ']', so the first line a caller walks is the rest of the header
// line, normally just its line break.
int inifiles::findSectionHeader(const char* section, int* headerEnd) const
{
    const std::string header = sectionHeader(section);
    int from = 0;
    int end = 0;
    if (m_text.findData(from, header.c_str(), &end) != 0)
        return -1;
    if (headerEnd)
        *headerEnd = end;
    return from;
}

// Compares keys without regard to case or surrounding spaces: the line " Port = 80 \r\n" matches
// "PORT" and gives "80". Callers that need just the match pass a null value.
bool inifiles::lineKeyMatches(int start, int end, const char* wantedKey, char* value, int valueSize) const
{
    // Only the first piece of a long line is seen.
    if (end - start > PieceSize - 1)
        end = start + PieceSize - 1;
    std::string line;
    line.reserve(size_t(end - start));
    for (int i = start; i < end; ++i) {
        const char c = m_text.data()[i];
        if (c != '\r' && c != '\n')
            line.push_back(c);
    }
    // The first '=' divides the line, so a value may hold more of them: "a=b=c" gives the key "a"
    // and the value "b=c".
    const size_t equal = line.find('=');
    if (equal == std::string::npos)
        return false;
    const std::string key = trimmed(line.data(), line.data() + equal);
    const std::string wanted = trimmed(wantedKey, wantedKey + std::strlen(wantedKey));
    if (upper(key) != upper(wanted))
        return false;
    if (value) {
        const std::string text = trimmed(line.data() + equal + 1, line.data() + line.size());
        copyCut(value, valueSize, text.data(), text.size());
    }
    return true;
}

// The first matching line of the section wins over later duplicates. When none matches, the
// default goes to the caller and, if the object was opened with create, into the file too, so a
// read can write to the disk.
int inifiles::ReadString(const char* section, const char* key, const char* defaultValue, char* out, int size)
{
    if (section && key) {
        int position = 0;
        if (findSectionHeader(section, &position) >= 0) {
            const int length = m_text.length();
            while (position < length) {
                const int end = lineEnd(position);
                // Looks at the very first byte: a '[' after a leading space does not end the
                // section.
                if (m_text.data()[position] == '[')
                    break;
                if (lineKeyMatches(position, end, key, out, size))
                    return 0;
                position = end;
            }
        }
    }
    const char* fallback = defaultValue ? defaultValue : "";
    copyCut(out, size, fallback, std::strlen(fallback));
    if (m_create && section && key) {
        WriteString(section, key, fallback);
        copyToFile();
    }
    return 1;
}

// The default stands in for a missing pair, not for bad text: "12px" gives 12 and "abc" gives 0.
int inifiles::ReadInteger(const char* section, const char* key, int defaultValue)
{
    char fallback[PieceSize];
    std::snprintf(fallback, sizeof(fallback), "%d", defaultValue);
    char value[100];
    if (ReadString(section, key, fallback, value, sizeof(value)) != 0)
        return defaultValue;
    errno = 0;
    const long number = std::strtol(value, nullptr, 10);
    // Where long is wider than int, the cast below would mangle large numbers; 3000000000 becomes
    // 2147483647 instead.
    if (number > INT_MAX)
        return INT_MAX;
    if (number < INT_MIN)
        return INT_MIN;
    return int(number);
}

// Just the number 1 counts as true: a stored "2" or "true" reads as false, whatever the default.
bool inifiles::ReadBool(const char* section, const char* key, bool defaultValue)
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) == 1;
}

double inifiles::ReadFloat(const char* section, const char* key, double defaultValue)
{
    char fallback[PieceSize];
    std::snprintf(fallback, sizeof(fallback), "%f", defaultValue);
    char value[100];
    if (ReadString(section, key, fallback, value, sizeof(value)) != 0)
        return defaultValue;
    // strtod expects the decimal point of the current C locale, the same one that snprintf writes.
    return std::strtod(value, nullptr);
}

// Tells the writers whether a new piece needs a line break before it. Empty text and text ending
// in a bare line feed both answer false.
bool inifiles::endsWithCrLf() const
{
    const int length = m_text.length();
    return length >= 2 && m_text.data()[length - 2] == '\r' && m_text.data()[length - 1] == '\n';
}

int inifiles::appendPiece(const char* piece)
{
    const int n = int(std::strlen(piece));
    if (n == 0)
        return 0;
    return m_text.increaseBuffer(piece, n);
}

// Handles three cases: a missing section is appended with its pair, an existing key has its line
// replaced, and a new key goes at the end of its section. Each change is saved at once.
int inifiles::WriteString(const char* section, const char* key, const char* value)
{
    if (!section || !key)
        return 1;
    if (!value)
        value = "";
    char piece[PieceSize];
    int headerEnd = 0;
    if (findSectionHeader(section, &headerEnd) < 0) {
        const std::string header = sectionHeader(section);
        std::snprintf(piece, sizeof(piece), endsWithCrLf() ? "%s\r\n" : "\r\n%s\r\n", header.c_str());
        int failed = appendPiece(piece);
        failed |= copyToFile();
        // The line end is tested again because the header now precedes the pair. Text "a=1" first
        // gains "\r\n[s]\r\n", then "k=v\r\n" with no blank line between.
        std::snprintf(piece, sizeof(piece), endsWithCrLf() ? "%s=%s\r\n" : "\r\n%s=%s\r\n", key, value);
        failed |= appendPiece(piece);
        failed |= copyToFile();
        return failed ? 1 : 0;
    }

    const int length = m_text.length();
    int position = headerEnd;
    while (position < length) {
        if (m_text.data()[position] == '[')
            break;
        const int end = lineEnd(position);
        if (lineKeyMatches(position, end, key, nullptr, 0)) {
            // The old line is replaced together with its line feed, so the new one brings its own
            // ending and the caller's spelling of the key.
            std::snprintf(piece, sizeof(piece), "%s=%s\r\n", key, value);
            if (m_text.replaceData(position, end, piece) != 0)
                return 1;
            return copyToFile();
        }
        position = end;
    }
    // The position is now the next header or the end of the text. Adding y to section a of
    // "[a]\r\nx=1\r\n[b]\r\n" inserts at offset 10, just before "[b]".
    std::snprintf(piece, sizeof(piece), endsWithCrLf() ? "%s=%s\r\n" : "\r\n%s=%s\r\n", key, value);
    if (m_text.insertData(position, piece) != 0)
        return 1;
    return copyToFile();
}

int inifiles::WriteInteger(const char* section, const char* key, int value)
{
    char text[PieceSize];
    std::snprintf(text, sizeof(text), "%d", value);
    return WriteString(section, key, text);
}

int inifiles::WriteBool(const char* section, const char* key, bool value)
{
    return WriteInteger(section, key, value ? 1 : 0);
}

int inifiles::WriteFloat(const char* section, const char* key, double value)
{
    char text[PieceSize];
    // Six decimals are kept: 1.23456789 is stored as 1.234568.
    std::snprintf(text, sizeof(text), "%f", value);
    return WriteString(section, key, text);
}

// Walks the section as ReadString does but adds no default, so asking leaves the file unchanged
// even when opened with create.
bool inifiles::paramIsExist(const char* section, const char* key)
{
    if (!section || !key)
        return false;
    int position = 0;
    if (findSectionHeader(section, &position) < 0)
        return false;
    const int length = m_text.length();
    while (position < length) {
        if (m_text.data()[position] == '[')
            return false;
        const int end = lineEnd(position);
        if (lineKeyMatches(position, end, key, nullptr, 0))
            return true;
        position = end;
    }
    return false;
}

int inifiles::findFirstSection(const char* section, char* key, int keySize, char* value, int valueSize)
{
    int headerEnd = 0;
    m_sectionStart = section ? findSectionHeader(section, &headerEnd) : -1;
    // A null or missing section also ends the walk, so a following findNextSection returns 0 and
    // does not resume an earlier one.
    if (m_sectionStart < 0) {
        m_endOfSection = true;
        return 0;
    }
    m_cursor = headerEnd;
    m_endOfSection = false;
    return findNextSection(key, keySize, value, valueSize);
}

// Returns 1 for each line handed out and 0 once the section is over; it stays 0 until
// findFirstSection starts again.
int inifiles::findNextSection(char* key, int keySize, char* value, int valueSize)
{
    if (m_endOfSection || m_sectionStart < 0)
        return 0;
    const int length = m_text.length();
    while (m_cursor < length) {
        const int start = m_cursor;
        const int end = lineEnd(start);
        // The cursor moves on before the line is judged, so skipping an empty line cannot loop on
        // it.
        m_cursor = end;
        const char first = m_text.data()[start];
        if (first == '[') {
            m_endOfSection = true;
            return 0;
        }
        if (first == '\r' || first == '\n')
            continue;
        const int shown = std::min(end - start, PieceSize - 1);
        const std::string line(m_text.data() + start, size_t(shown));
        CopyNameParam(line.c_str(), key, keySize, value, valueSize);
        return 1;
    }
    m_endOfSection = true;
    return 0;
}

// Splits at the first '=' and drops the line ending, so " a = b=c \r\n" gives "a" and "b=c".
// Without an '=' it returns null and leaves both buffers as they were.
char* inifiles::CopyNameParam(const char* line, char* key, int keySize, char* value, int valueSize)
{
    if (!line)
        return nullptr;
    const char* equal = std::strchr(line, '=');
    if (!equal)
        return nullptr;
    const std::string name = trimmed(line, equal);
    const char* valueStart = equal + 1;
    const char* valueEnd = valueStart + std::strcspn(valueStart, "\r\n");
    const std::string text = trimmed(valueStart, valueEnd);
    copyCut(key, keySize, name.data(), name.size());
    copyCut(value, valueSize, text.data(), text.size());
    return value;
}
