/*
 * Describes one stored series by its names, period and value columns, and reads and inserts its
 * points through a CSDTFile, which takes these properties back through its owner pointer. A symbol
 * built from a path has its file object at once; one built from names gets it in Create, which
 * needs the columns inserted first. Create or LoadProperties must succeed before points are used,
 * because they set the header lengths that point offsets come from, and OpenFile follows them.
 * Inserts keep times ascending without duplicates, which the binary search behind range reads
 * relies on.
 */
#include "modules/historystore/symbol.h"

#include "modules/historystore/sdtfile.h"

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
const char* const kCandleViews[] = {"Open", "High", "Low", "Close", "Volume"};
const char* const kTickViews[] = {"Value", "Volume"};

// Letter 'I' with count 0 means ticks; 'I' with count 5, or another letter, means candles.
bool isTickPeriod(const namePeriod& period)
{
    return period.letter == 'I' && period.count == 0;
}

// A point begins with its time, the same four bytes that CSDTFile::ReadTime reads from the file.
int32_t timeOf(const char* point)
{
    return qFromLittleEndian<int32_t>(point);
}
} // namespace

CSymbol::CSymbol(const QString& path, bool readOnly)
    : m_file(std::make_unique<CSDTFile>(this, path)), m_readOnly(readOnly)
{
}

CSymbol::CSymbol(const QString& name, const namePeriod& period, const QString& secondName, const QByteArray& quoteType,
                 const QString& provider, bool readOnly)
    : m_name(name), m_secondName(secondName), m_period(period), m_quoteType(quoteType), m_provider(provider),
      m_readOnly(readOnly)
{
}

// Defaulted here, where CSDTFile is a complete type and its owner can delete it.
CSymbol::~CSymbol() = default;

int CSymbol::InsertDataPointView(int type, const QByteArray& name)
{
    DATA_POINT_VIEW view;
    // Zeroing first and copying at most one byte less than the field keeps the name terminated,
    // however long the input is.
    std::memset(&view, 0, sizeof(view));
    view.type = type;
    std::memcpy(view.name, name.constData(), size_t(qMin<int>(name.size(), sizeof(view.name) - 1)));
    m_views.append(view);
    // The running sum of column widths must match m_views; a type without a width adds nothing
    // instead of -1.
    m_valuesSize += qMax(cjd::TypeWidth(type), 0);
    return type;
}

void CSymbol::clearViews()
{
    m_views.clear();
    // Reset together with the list, or columns loaded from a header would add to the old width.
    m_valuesSize = 0;
}

void CSymbol::InsertStoreViews()
{
    if (isTickPeriod(m_period)) {
        for (const char* name : kTickViews)
            InsertDataPointView(DPT_FLOAT, name);
    } else {
        for (const char* name : kCandleViews)
            InsertDataPointView(DPT_FLOAT, name);
    }
}

// Order, names and types must all match the columns that InsertStoreViews gives this period, so
// the period must be set before this is asked.
bool CSymbol::HasStoreLayout() const
{
    QList<QByteArray> expected;
    if (isTickPeriod(m_period)) {
        for (const char* name : kTickViews)
            expected << name;
    } else {
        for (const char* name : kCandleViews)
            expected << name;
    }
    if (m_views.size() != expected.size())
        return false;
    for (int i = 0; i < m_views.size(); ++i)
        if (m_views[i].type != DPT_FLOAT || expected[i] != m_views[i].name)
            return false;
    return true;
}

int CSymbol::GetHeaderSize() const
{
    // Five candle columns give 1038 + 5 * 257 = 2323 bytes, two tick columns 1552.
    return int(cjd::HeaderLength(m_views.size()));
}

qint64 CSymbol::GetDataPointCount()
{
    return m_file ? m_file->GetDataPointCount() : 0;
}

void CSymbol::setNames(const QString& name, const QString& secondName, const QByteArray& quoteType,
                       const QString& provider)
{
    m_name = name;
    m_secondName = secondName;
    m_quoteType = quoteType;
    m_provider = provider;
}

bool CSymbol::FitsField(const QString& text)
{
    // Measured in encoded bytes, not characters, because the header field holds 255 bytes and
    // longer text would be cut when written.
    return !text.isEmpty() && text.toLocal8Bit().size() <= cjd::TextField;
}

// Bytes outside the plain set become a percent sign and two hex digits, so "EUR/USD" gives
// "EUR%2FUSD". The percent sign is itself encoded, which keeps different texts from ending in the
// same name.
QString CSymbol::EncodeFileName(const QByteArray& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
            c == '#' || c == '&' || c == '+' || ((c == '.' || c == '-') && i > 0);
        // A leading dot or dash never starts a name, so "." and ".." cannot
        // come out and nothing reads as a hidden file or an option.
        if (plain)
            out += QChar(c);
        else
            out += QString::asprintf("%%%02X", c);
    }
    return out;
}

QByteArray CSymbol::MakeFileName() const
{
    // Only 'I' periods carry their count, as in "I5_Bid"; for other letters the count is left out,
    // just as parseHeader drops it.
    if (m_period.letter == 'I')
        return "I" + QByteArray::number(m_period.count) + "_" + m_quoteType;
    return QByteArray(1, m_period.letter) + "_" + m_quoteType;
}

QString CSymbol::FilePath(const QString& folder) const
{
    // The folder is joined as it stands, so it must end with a separator. Second name and provider
    // take no part: series that differ only in those share a file.
    return folder + EncodeFileName(m_name.toLocal8Bit() + "_" + MakeFileName()) + QStringLiteral(".cjd");
}

bool CSymbol::Create(const QString& folder)
{
    m_file = std::make_unique<CSDTFile>(this, FilePath(folder));
    if (m_readOnly) {
        // Nothing is written: an existing file serves reads when its header
        // is one this series can read. Loading takes the file's lengths; the
        // series keeps the names it was opened with.
        const QString name = m_name;
        const QString secondName = m_secondName;
        const QByteArray quoteType = m_quoteType;
        const QString provider = m_provider;
        const namePeriod period = m_period;
        // Taken before loading, since parseHeader replaces the columns; a file with another point
        // width would not fit the caller's buffers.
        const int pointSize = GetDataPointSize();
        const bool loaded = m_file->ReadHeaderData() && GetDataPointSize() == pointSize;
        // Restored even after a failed load, which may already have overwritten them.
        setNames(name, secondName, quoteType, provider);
        m_period = period;
        return loaded;
    }
    return m_file->WriteHeaderData();
}

bool CSymbol::LoadProperties()
{
    return m_file && m_file->ReadHeaderData();
}

bool CSymbol::OpenFile()
{
    return m_file && m_file->Open(m_readOnly);
}

bool CSymbol::readRange(qint64 start, qint64 count, GET_SYMBOL_DATA_REQUEST* request)
{
    // A null buffer is accepted when there is nothing to read; the result is then a success with
    // count 0.
    if (count > 0 && !request->buffer) {
        request->count = 0;
        return false;
    }
    if (!m_file->ReadPoints(start, count, static_cast<char*>(request->buffer))) {
        request->count = 0;
        return false;
    }
    request->count = int32_t(count);
    return true;
}

bool CSymbol::GetData(GET_SYMBOL_DATA_REQUEST* request)
{
    if (!m_file || !m_file->IsOpen()) {
        request->count = 0;
        return false;
    }
    const qint64 n = m_file->GetDataPointCount();
    // The request's count is the capacity of its buffer in every mode.
    const qint64 capacity = qMax<int32_t>(request->count, 0);
    qint64 start = 0;
    qint64 count = 0;
    switch (request->mode) {
    case DS_READ_NEWEST:
        // With 100 stored points and room for 30, reading starts at index 70.
        count = qMin(capacity, n);
        start = n - count;
        break;
    case DS_READ_RANGE: {
        qint64 from = 0;
        qint64 to = 0;
        if (!m_file->GetDataPointIndex(request->from, n, &from) || !m_file->GetDataPointIndex(request->to, n, &to)) {
            request->count = 0;
            return false;
        }
        // The range takes one point before the first at or after "from", and ends before "to".
        // With times 10, 20, 30, 40 and a range of 20 to 40, the indexes are 1 and 3, so start is
        // 0 and 10, 20, 30 are read. If the buffer is too small, the latest points are dropped.
        start = qMax<qint64>(from - 1, 0);
        count = qMin(qMax<qint64>(to - start, 0), capacity);
        break;
    }
    default:
        count = qMin(capacity, n);
        break;
    }
    return readRange(start, count, request);
}

bool CSymbol::GetDataCount(GET_SYMBOL_DATA_REQUEST* request)
{
    if (!m_file || !m_file->IsOpen()) {
        request->count = 0;
        return false;
    }
    const qint64 n = m_file->GetDataPointCount();
    switch (request->mode) {
    case DS_READ_NEWEST:
    case DS_READ_OLDEST:
        request->count = int32_t(qMin<qint64>(qMax<int32_t>(request->count, 0), n));
        return true;
    case DS_READ_RANGE: {
        qint64 from = 0;
        qint64 to = 0;
        if (!m_file->GetDataPointIndex(request->from, n, &from) || !m_file->GetDataPointIndex(request->to, n, &to))
            return false;
        // Same bounds as GetData but not cut to the request's count, so the result tells how large
        // a buffer the whole range needs.
        request->count = int32_t(qMax<qint64>(to - qMax<qint64>(from - 1, 0), 0));
        return true;
    }
    default:
        return true;
    }
}

bool CSymbol::InsertData(int count, const char* points)
{
    // An empty batch or a read-only series changes nothing and counts as success.
    if (!points || count <= 0 || m_readOnly)
        return true;
    if (!m_file || !m_file->IsOpen())
        return false;
    const qint64 size = GetDataPointSize();
    const qint64 n = m_file->GetDataPointCount();
    int32_t last = 0;
    bool haveLast = n > 0;
    if (haveLast && !m_file->ReadTime(n - 1, &last))
        return false;
    // A batch in time order after the last stored point (the transport's
    // usual case) goes to the file straight from the caller's buffer.
    int ordered = 0;
    for (int32_t previous = last; ordered < count; ++ordered) {
        const int32_t t = timeOf(points + ordered * size);
        // In an empty file "last" is only a placeholder 0, so the first point is not compared with
        // it. An equal time also ends the run, since it must replace a point rather than follow
        // it.
        if ((haveLast || ordered > 0) && t <= previous)
            break;
        previous = t;
    }
    if (ordered == count)
        return m_file->WritePoints(n, points, count);

    // Points after the last stored one are appended in one write; only a
    // point that lands before it needs the tail rewritten.
    std::vector<char> appended;
    appended.reserve(size_t(count) * size_t(size));
    qint64 appendedCount = 0;
    for (int i = 0; i < count; ++i) {
        const char* point = points + i * size;
        const int32_t t = timeOf(point);
        if (!haveLast || t > last) {
            appended.insert(appended.end(), point, point + size);
            ++appendedCount;
            last = t;
            haveLast = true;
        } else if (t == last) {
            // The newest point is either still in the buffer or already in the file; a repeated
            // time overwrites it where it is.
            if (appendedCount > 0)
                std::memcpy(appended.data() + (appendedCount - 1) * size, point, size_t(size));
            else if (!m_file->WritePoints(n - 1, point, 1))
                return false;
        } else {
            // The rest of the batch goes along with the points gathered so far, which are not in
            // the file yet.
            return insertSlow(count - i, point, appended, appendedCount);
        }
    }
    return appendedCount == 0 || m_file->WritePoints(n, appended.data(), appendedCount);
}

bool CSymbol::insertSlow(qint64 count, const char* points, std::vector<char>& appended, qint64 appendedCount)
{
    const qint64 size = GetDataPointSize();
    const qint64 n = m_file->GetDataPointCount();
    int32_t earliest = timeOf(points);
    for (qint64 i = 1; i < count; ++i)
        earliest = qMin(earliest, timeOf(points + i * size));
    qint64 first = 0;
    // Stored points before this index are older than the whole remaining batch and stay untouched.
    // If none is as late as "earliest", the index is n and the stored tail is empty.
    if (!m_file->GetDataPointIndex(earliest, n, &first))
        return false;
    std::vector<char> stored(size_t((n - first) * size));
    if (!m_file->ReadPoints(first, n - first, stored.data()))
        return false;

    // Every point in the order it was inserted: later ones replace earlier
    // ones of the same time, as one insert after the other would.
    struct Entry
    {
        int32_t time;
        qint64 order;
        // Points into one of the three buffers, which must not change until the merge has copied
        // the bytes.
        const char* bytes;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(n - first + appendedCount + count));
    qint64 order = 0;
    for (qint64 i = 0; i < n - first; ++i)
        entries.push_back({timeOf(stored.data() + i * size), order++, stored.data() + i * size});
    for (qint64 i = 0; i < appendedCount; ++i)
        entries.push_back({timeOf(appended.data() + i * size), order++, appended.data() + i * size});
    for (qint64 i = 0; i < count; ++i)
        entries.push_back({timeOf(points + i * size), order++, points + i * size});
    // The sort must be stable: equal times stay in insertion order, stored first, then appended,
    // then the rest, and the merge below keeps the last of each.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.time < b.time; });

    std::vector<char> merged;
    merged.reserve(entries.size() * size_t(size));
    qint64 mergedCount = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i + 1 < entries.size() && entries[i + 1].time == entries[i].time)
            continue; // the later insert of that time wins
        merged.insert(merged.end(), entries[i].bytes, entries[i].bytes + size);
        ++mergedCount;
    }
    // With 10, 20, 30 stored and a batch of 40, 20, "first" is 1 and the new tail is the new 20,
    // then 30 and 40; point 10 is copied over unchanged.
    return m_file->RewriteTail(first, merged.data(), mergedCount);
}
