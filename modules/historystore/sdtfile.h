// One stored history file (".cjd"): the fixed header that describes the
// series, then fixed-width points in ascending time order. Little-endian, no
// alignment; every length and count read from a file is checked against the
// file's size before it is used.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

class CSymbol;

namespace cjd {
inline constexpr char Signature[] = "Component Jet Data File";
inline constexpr uint16_t Version = 1;
inline constexpr int TextField = 255; // a length byte, then this many bytes
inline constexpr int DescriptionBytes = 512;
inline constexpr int ViewBytes = 257;
// The header's fixed part counted by its length word: the word itself, the
// view count, four texts, period letter and count, price step.
inline constexpr int HeaderFixedBytes = 1038;

// The description block length for n descriptions and the header length for v views.
inline uint32_t DescriptionLength(int n)
{
    return 2 + uint32_t(DescriptionBytes) * uint32_t(n);
}
inline uint32_t HeaderLength(int v)
{
    return uint32_t(HeaderFixedBytes) + uint32_t(ViewBytes) * uint32_t(v);
}
// The width in a point of a column type; -1 for a type no file may hold.
int TypeWidth(int type);
} // namespace cjd

class CSDTFile
{
public:
    CSDTFile(CSymbol* owner, const QString& path);
    ~CSDTFile();
    CSDTFile(const CSDTFile&) = delete;
    CSDTFile& operator=(const CSDTFile&) = delete;

    const QString& Path() const { return m_path; }
    bool IsOpen() const { return m_file.isOpen(); }

    // Opens the file for reading, or for reading and writing (made when
    // missing). Nothing when it is open already; false when it is not open
    // afterwards.
    bool Open(bool readOnly);
    void Close();

    // Loads the owning symbol from the header; false for a file that is not
    // a history file of this format or whose header does not hold together.
    bool ReadHeaderData();
    // Writes a new file with the owning symbol's header (when none exists),
    // keeps an existing file whose header has the same lengths (its points
    // stay where they are), or moves a file that does not fit aside first.
    // False when the file cannot be written.
    bool WriteHeaderData();

    // Offset of point 0.
    qint64 DataStart() const { return 266 + qint64(m_descriptionLength) + qint64(m_headerLength); }
    // Whole points in the file; a partly written last point does not count.
    qint64 GetDataPointCount();
    // Index of the first point whose time is not less than t; the count when none is.
    bool GetDataPointIndex(int32_t t, qint64 count, qint64* index);
    bool ReadTime(qint64 index, int32_t* time);
    // Reads count whole points from index into out; false on a short read.
    bool ReadPoints(qint64 index, qint64 count, char* out);
    // Writes points at index (the file grows as needed) and flushes.
    bool WritePoints(qint64 index, const char* points, qint64 count);
    // Replaces everything from point index on by the given points, through a
    // new file renamed over the old one, so a crash leaves the old or the new
    // file and never a half-shifted one.
    bool RewriteTail(qint64 index, const char* points, qint64 count);

private:
    QByteArray headerBytes() const;
    bool readBytes(qint64 offset, char* out, qint64 size);
    // Moves whatever stands at the path to the first free ".old" name.
    bool moveAside() const;

    CSymbol* m_owner;
    QString m_path;
    QFile m_file;
    bool m_readOnly = true;
    uint32_t m_descriptionLength = 0;
    uint32_t m_headerLength = 0;
};
