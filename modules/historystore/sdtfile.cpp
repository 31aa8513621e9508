#include "modules/historystore/sdtfile.h"

#include "modules/historystore/symbol.h"

#include "modkit/settings/brokenfile.h"
#include "modkit/settings/safefile.h"
#include "modkit/settings/staletemporaries.h"

#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cjd {
int TypeWidth(int type)
{
    switch (type) {
    case DPT_INT8:
        return 1;
    case DPT_INT16:
        return 2;
    case DPT_INT32:
    case DPT_FLOAT:
        return 4;
    case DPT_INT64:
    case DPT_DOUBLE:
        return 8;
    case DPT_TEXT:
        return 255;
    default:
        return -1;
    }
}
} // namespace cjd

namespace {
// Where the description block starts and the smallest file that holds the
// fixed start of a header.
constexpr qint64 DescriptionsAt = 264;

void putU8(QByteArray& out, unsigned value)
{
    out.append(char(value & 0xff));
}
void putU16(QByteArray& out, uint16_t value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}
void putU32(QByteArray& out, uint32_t value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}
// A length byte and a 255-byte field that begins with the text.
void putText(QByteArray& out, const QByteArray& text)
{
    const int length = qMin(text.size(), cjd::TextField);
    putU8(out, unsigned(length));
    out.append(text.constData(), length);
    out.append(QByteArray(cjd::TextField - length, '\0'));
}
QByteArray takeText(const char* field)
{
    const int length = static_cast<unsigned char>(field[0]);
    return QByteArray(field + 1, qMin(length, cjd::TextField));
}

struct ParsedHeader
{
    uint32_t descriptionLength = 0;
    uint32_t headerLength = 0;
};

// Reads and checks the header of an open file into symbol; false when the
// bytes are not a header of this format or do not fit in the file.
bool parseHeader(QFile& file, CSymbol* symbol, ParsedHeader* parsed)
{
    const qint64 size = file.size();
    if (size < DescriptionsAt || !file.seek(0))
        return false;
    const QByteArray start = file.read(DescriptionsAt);
    if (start.size() != DescriptionsAt)
        return false;
    if (takeText(start.constData()) != QByteArray(cjd::Signature))
        return false;
    if (qFromLittleEndian<uint16_t>(start.constData() + 256) != cjd::Version)
        return false;
    const uint32_t descriptionLength = qFromLittleEndian<uint32_t>(start.constData() + 258);
    const uint16_t descriptions = qFromLittleEndian<uint16_t>(start.constData() + 262);
    if (descriptionLength != cjd::DescriptionLength(descriptions))
        return false;
    // The header length word and the view count must lie inside the file.
    const qint64 headerAt = 262 + qint64(descriptionLength);
    if (headerAt + 5 > size)
        return false;
    const QByteArray block = file.read(qint64(descriptions) * cjd::DescriptionBytes);
    if (block.size() != qint64(descriptions) * cjd::DescriptionBytes)
        return false;
    if (!file.seek(headerAt))
        return false;
    const QByteArray counts = file.read(5);
    if (counts.size() != 5)
        return false;
    const uint32_t headerLength = qFromLittleEndian<uint32_t>(counts.constData());
    const int views = static_cast<unsigned char>(counts[4]);
    if (headerLength != cjd::HeaderLength(views) || headerAt + qint64(headerLength) > size)
        return false;
    const QByteArray rest = file.read(qint64(headerLength) - 5);
    if (rest.size() != qint64(headerLength) - 5)
        return false;

    symbol->clearDescriptions();
    for (int i = 0; i < descriptions; ++i) {
        const char* entry = block.constData() + i * cjd::DescriptionBytes;
        symbol->addDescription(takeText(entry), takeText(entry + 256));
    }
    symbol->clearViews();
    const char* at = rest.constData();
    for (int i = 0; i < views; ++i, at += cjd::ViewBytes) {
        const int type = static_cast<unsigned char>(at[0]);
        if (cjd::TypeWidth(type) < 0)
            return false;
        symbol->InsertDataPointView(type, takeText(at + 1));
    }
    // Names were written in the local 8-bit form; read them back the same way
    // so a series finds its own file again.
    const QString name = QString::fromLocal8Bit(takeText(at));
    at += 256;
    const QString secondName = QString::fromLocal8Bit(takeText(at));
    at += 256;
    namePeriod period{};
    period.letter = at[0];
    period.count = qFromLittleEndian<int32_t>(at + 1);
    if (period.letter != 'I')
        period.count = 0;
    at += 5;
    const QString provider = QString::fromLocal8Bit(takeText(at));
    at += 256;
    const QByteArray quoteType = takeText(at);
    at += 256;
    symbol->setPriceStep(qFromLittleEndian<float>(at));
    symbol->setNames(name, secondName, quoteType, provider);
    symbol->setPeriod(period);
    parsed->descriptionLength = descriptionLength;
    parsed->headerLength = headerLength;
    return true;
}

bool sameViews(const QList<DATA_POINT_VIEW>& a, const QList<DATA_POINT_VIEW>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].type != b[i].type || std::strncmp(a[i].name, b[i].name, sizeof(a[i].name)) != 0)
            return false;
    return true;
}
} // namespace

CSDTFile::CSDTFile(CSymbol* owner, const QString& path) : m_owner(owner), m_path(path), m_file(path)
{
}

CSDTFile::~CSDTFile()
{
    Close();
}

namespace {
// What stands at a series path, looked at without following a link.
enum class Standing { Nothing, PlainFile, Other, Unknown };

Standing standingAt(const QString& path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? Standing::Nothing : Standing::Unknown;
    return S_ISREG(info.st_mode) ? Standing::PlainFile : Standing::Other;
}

// The names a replacement takes beside its series file: ".new", the id of
// the process that writes it and a random part. Earlier versions took
// ".new", then ".new1" to ".new99" while those were taken, and named no
// writer.
const QByteArray& replacementMark()
{
    static const QByteArray mark = QByteArrayLiteral(".new");
    return mark;
}
constexpr int kEarlierReplacementNames = 100;

fx::TemporaryName replacementName(const QByteArray& suffix)
{
    fx::TemporaryName name = fx::ReadTemporaryName(suffix, replacementMark());
    if (name.ours || !suffix.startsWith(replacementMark()))
        return name;
    const QByteArray number = suffix.mid(replacementMark().size());
    if (number.isEmpty()) {
        name.ours = true;
        return name;
    }
    if (number.startsWith('0') || number.size() > 2)
        return name;
    for (const char c : number)
        if (c < '0' || c > '9')
            return name;
    name.ours = number.toInt() < kEarlierReplacementNames;
    return name;
}

// A replacement cut short by a kill stays beside its file: it goes once that
// file is read or written again in a later run, and its writer is gone (a
// second terminal of the user's may be writing the same series).
void removeStaleReplacements(const QString& path)
{
    fx::RemoveStaleTemporaries(QFile::encodeName(path), &replacementName);
}

// Series files are the store's own: only a plain file at the path itself is
// opened. A link is never followed (its target may lie outside the data
// folder) and the open never waits, so a pipe put there cannot hold the
// screen thread.
bool openForWriting(QFile& file, const QString& path, bool create)
{
    if (file.isOpen())
        file.close();
    removeStaleReplacements(path);
    const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0);
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0666);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status != -1)
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool openForReading(QFile& file, const QString& path)
{
    removeStaleReplacements(path);
    return fx::OpenFileSafely(path, fx::LinkRule::Refuse, fx::CutSaves::Clear, file).outcome == fx::ReadOutcome::Read;
}

// The next version of a series file, written under a fresh name beside it
// (never through a link) and renamed over it once it is whole on the disk.
// The rename replaces whatever stands at the path, a link as itself. Until
// then the old file stays as it was; a failed version is removed.
class Replacement
{
public:
    explicit Replacement(const QString& path) : m_path(QFile::encodeName(path)) {}
    // A failed version goes while this writer still holds it.
    ~Replacement()
    {
        if (!m_temporary.isEmpty())
            ::unlink(m_temporary.constData());
        m_file.close();
    }
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    bool open()
    {
        fx::RemoveStaleTemporaries(m_path, &replacementName);
        QByteArray name;
        int error = 0;
        const int fd = fx::CreateHeldTemporary(m_path, replacementMark(), 0666, &name, &error);
        if (fd < 0)
            return false;
        m_temporary = name;
        if (!m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::unlink(name.constData());
            ::close(fd);
            m_temporary.clear();
            return false;
        }
        return true;
    }
    QFile& file() { return m_file; }
    bool commit()
    {
        if (!m_file.flush() || ::fsync(m_file.handle()) != 0)
            return false;
        // Renamed while this writer still holds it: a reader of another
        // run never takes it for a dead writer's in between.
        if (::rename(m_temporary.constData(), m_path.constData()) != 0)
            return false;
        m_temporary.clear();
        m_file.close();
        return true;
    }

private:
    QByteArray m_path;
    QByteArray m_temporary;
    QFile m_file;
};
} // namespace

bool CSDTFile::Open(bool readOnly)
{
    if (m_file.isOpen())
        return true;
    m_readOnly = readOnly;
    if (readOnly)
        return openForReading(m_file, m_path);
    return openForWriting(m_file, m_path, true);
}

void CSDTFile::Close()
{
    if (m_file.isOpen()) {
        m_file.flush();
        m_file.close();
    }
}

bool CSDTFile::ReadHeaderData()
{
    QFile file;
    if (!openForReading(file, m_path))
        return false;
    ParsedHeader parsed;
    if (!parseHeader(file, m_owner, &parsed))
        return false;
    m_descriptionLength = parsed.descriptionLength;
    m_headerLength = parsed.headerLength;
    return m_owner->HasStoreLayout();
}

QByteArray CSDTFile::headerBytes() const
{
    QByteArray out;
    putText(out, QByteArray(cjd::Signature));
    putU16(out, cjd::Version);
    const auto& descriptions = m_owner->Descriptions();
    putU32(out, cjd::DescriptionLength(descriptions.size()));
    putU16(out, uint16_t(descriptions.size()));
    for (const auto& pair : descriptions) {
        putText(out, pair.first);
        putText(out, pair.second);
    }
    const auto& views = m_owner->Views();
    putU32(out, uint32_t(m_owner->GetHeaderSize()));
    putU8(out, unsigned(views.size()));
    for (const DATA_POINT_VIEW& view : views) {
        putU8(out, unsigned(view.type));
        putText(out, QByteArray(view.name, int(qstrnlen(view.name, sizeof(view.name)))));
    }
    putText(out, m_owner->Name().toLocal8Bit());
    putText(out, m_owner->SecondName().toLocal8Bit());
    putU8(out, static_cast<unsigned char>(m_owner->Period().letter));
    putU32(out, uint32_t(m_owner->Period().count));
    putText(out, m_owner->Provider().toLocal8Bit());
    putText(out, m_owner->QuoteType());
    char step[4];
    qToLittleEndian(m_owner->PriceStep(), step);
    out.append(step, 4);
    return out;
}

bool CSDTFile::moveAside() const
{
    // The move takes whatever stands at the path as itself (a link stays a
    // link) and never replaces an older kept file.
    for (int i = 1; i < 1000; ++i) {
        const QString candidate = m_path + QStringLiteral(".old") + (i == 1 ? QString() : QString::number(i));
        if (fx::MoveWithoutReplacing(m_path, candidate))
            return true;
        if (!fx::PathIsTaken(candidate))
            return false;
    }
    return false;
}

bool CSDTFile::WriteHeaderData()
{
    Close();
    const QByteArray header = headerBytes();
    m_descriptionLength = cjd::DescriptionLength(m_owner->Descriptions().size());
    m_headerLength = uint32_t(m_owner->GetHeaderSize());
    switch (standingAt(m_path)) {
    case Standing::Nothing:
        break;
    case Standing::Unknown:
        return false;
    case Standing::Other:
        // A link, a pipe, a folder or a device is no series file: it is kept
        // aside as a damaged one is, and a new file takes its place.
        if (!moveAside())
            return false;
        break;
    case Standing::PlainFile: {
        // The stored points stay only where the old header has the same
        // lengths and columns; any other file is kept under another name.
        CSymbol existing(m_path, true);
        QFile old;
        ParsedHeader parsed;
        const bool fits = openForReading(old, m_path) && parseHeader(old, &existing, &parsed) &&
            parsed.descriptionLength == m_descriptionLength && parsed.headerLength == m_headerLength &&
            sameViews(existing.Views(), m_owner->Views());
        old.close();
        if (fits) {
            QFile file;
            if (!openForWriting(file, m_path, false) || !file.seek(0))
                return false;
            return file.write(header) == header.size() && file.flush();
        }
        if (!moveAside())
            return false;
        break;
    }
    }
    // Written beside the path and renamed over it: a link put there in the
    // meantime is replaced, never written through.
    return fx::SaveFile(m_path, header, fx::LinkRule::Refuse).outcome == fx::SaveOutcome::Saved;
}

qint64 CSDTFile::GetDataPointCount()
{
    if (!m_file.isOpen())
        return 0;
    const qint64 pointSize = m_owner->GetDataPointSize();
    const qint64 size = m_file.size();
    if (pointSize <= 0 || size <= DataStart())
        return 0;
    return (size - DataStart()) / pointSize;
}

bool CSDTFile::readBytes(qint64 offset, char* out, qint64 size)
{
    if (!m_file.isOpen() || !m_file.seek(offset))
        return false;
    return m_file.read(out, size) == size;
}

bool CSDTFile::ReadTime(qint64 index, int32_t* time)
{
    char bytes[4];
    if (!readBytes(DataStart() + index * m_owner->GetDataPointSize(), bytes, 4))
        return false;
    *time = qFromLittleEndian<int32_t>(bytes);
    return true;
}

bool CSDTFile::GetDataPointIndex(int32_t t, qint64 count, qint64* index)
{
    qint64 low = -1;
    qint64 high = count;
    while (high > low + 1) {
        const qint64 middle = low + (high - low + 1) / 2;
        int32_t time = 0;
        if (!ReadTime(middle, &time))
            return false;
        if (time < t)
            low = middle;
        else
            high = middle;
    }
    *index = high;
    return true;
}

bool CSDTFile::ReadPoints(qint64 index, qint64 count, char* out)
{
    if (count <= 0)
        return true;
    return readBytes(DataStart() + index * m_owner->GetDataPointSize(), out, count * m_owner->GetDataPointSize());
}

bool CSDTFile::WritePoints(qint64 index, const char* points, qint64 count)
{
    if (!m_file.isOpen() || m_readOnly)
        return false;
    const qint64 bytes = count * m_owner->GetDataPointSize();
    if (!m_file.seek(DataStart() + index * m_owner->GetDataPointSize()))
        return false;
    return m_file.write(points, bytes) == bytes && m_file.flush();
}

bool CSDTFile::RewriteTail(qint64 index, const char* points, qint64 count)
{
    if (!m_file.isOpen() || m_readOnly)
        return false;
    const qint64 keep = DataStart() + index * m_owner->GetDataPointSize();
    Replacement replacement(m_path);
    QFile& next = replacement.file();
    if (!replacement.open() || !m_file.seek(0))
        return false;
    QByteArray chunk;
    qint64 copied = 0;
    while (copied < keep) {
        chunk = m_file.read(qMin<qint64>(keep - copied, 1 << 20));
        if (chunk.isEmpty())
            break;
        if (next.write(chunk) != chunk.size())
            return false;
        copied += chunk.size();
    }
    // A file that ends before point 0 (only the header so far) reads as zero
    // there; a read that stops short anywhere else is a failure, never zeros
    // in the middle of the series.
    if (copied < keep && (index != 0 || copied != m_file.size()))
        return false;
    if (copied < keep && next.write(QByteArray(int(keep - copied), '\0')) != keep - copied)
        return false;
    const qint64 bytes = count * m_owner->GetDataPointSize();
    // The last buffered bytes reach the disk before the rename; a failure
    // there (a full disk) leaves the old file in place.
    if (next.write(points, bytes) != bytes || !replacement.commit())
        return false;
    return openForWriting(m_file, m_path, false);
}
