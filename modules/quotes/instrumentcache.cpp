/*
 * Keeps a quote server's instruments in memory and saves them in a small binary file of fixed-size
 * records. A listNodes owns its nodeList objects and holds one mutex while it searches or updates
 * them; a node guards its own period list with a second mutex, taken inside the first. Nodes read
 * from the file start as NotListed, and only nodes in state Listed are written back, at the latest
 * when the list is destroyed. Ticks, day records and periods find their node by name and quote
 * type letter.
 */
#include "modules/quotes/instrumentcache.h"

#include "modkit/settings/safefile.h"
#include "modkit/text/unicodestring.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/quotes/quotefeedmodule.h"
#include "modules/quotes/symbolnames.h"

#include <QFile>
#include <QBuffer>
#include <QtEndian>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace quotes {

namespace {
// Both tags are compared over the whole array, terminator included, so a longer word that merely
// begins with the tag is not accepted.
const char kHeaderTag[9] = {'l', 'i', 's', 't', 'N', 'o', 'd', 'e', 0};
const char kNodeTag[10] = {'n', 'o', 'd', 'e', 'K', 'e', 'l', 't', 'u', 0};
// Byte positions inside a 614-byte record: the name fills 12 to 266, the quote type 267 to 521,
// the precision (an 8-byte double) 522 to 529 and the period count 530 to 533. The file header
// keeps its node count at 530 too. Moving one of them makes existing cache files misread.
enum { CountOffset = 530, NameOffset = 12, TypeOffset = 267, PrecisionOffset = 522, MaxNameCompare = 499 };

// The position in this table becomes the sort rank, so reordering it reorders the list; a new
// entry also needs the literal 11 in getFullName() raised.
const char* const kMajorPairs[] = {"EUR/USD", "GBP/USD", "USD/JPY", "USD/CHF", "AUD/USD", "NZD/USD",
                                   "USD/CAD", "CAD/JPY", "CHF/JPY", "EUR/CHF", "EUR/JPY"};

// Names compare upper-cased, the given one cut as the server's names are.
bool sameName(const char* given, const char* stored)
{
    // The loop stops where either text ends, and the return asks that the stored one ended there
    // too. For "EUR" against "EUR/USD" it stops at 3, where the stored text still has a slash, so
    // the names differ.
    int i = 0;
    for (; i < MaxNameCompare && given[i] && stored[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(given[i])) != std::toupper(static_cast<unsigned char>(stored[i])))
            return false;
    return (i == MaxNameCompare || !given[i]) && !stored[i];
}

void copyText(char* field, const char* text)
{
    // Clearing first and copying at most 254 characters leaves the last byte zero, so a cut text
    // is still terminated; a null text gives an empty field.
    std::memset(field, 0, nodeList::TextSize);
    if (text)
        std::strncpy(field, text, nodeList::TextSize - 1);
}

int32_t readInt32(const char* data)
{
    // The file is little-endian on every platform, and this helper also reads unaligned positions
    // such as period + 1.
    return qFromLittleEndian<qint32>(reinterpret_cast<const uchar*>(data));
}

void logCache(const QString& text)
{
    // The cast gives null when there is no module or it is of another class; the message is then
    // dropped.
    if (auto* module = dynamic_cast<CQuoteFeedModule*>(GetModule()))
        module->ShowLogInfo(1, 5, text);
}
} // namespace

QByteArray instrumentName(const coreNameInstrument& instrument)
{
    return fromUnicodeField(instrument.name, 255).toLocal8Bit();
}

// ---- nodeList ---------------------------------------------------------------

nodeList::nodeList(void* owner, const char* name, const char* quoteType, const char* listText, int precision_,
                   int state_)
    : state(state_), precision(precision_), m_owner(owner)
{
    copyText(m_name, name);
    copyText(m_quoteType, quoteType);
    copyText(m_listText, listText);
    getFullName();
}

// A record without the node tag leaves ok true but the texts empty, so the name is not resolved.
// listNodes::readFromFile() drops such a node because its quote type is not "Middle".
nodeList::nodeList(void* owner, QIODevice& file, bool& ok) : m_owner(owner)
{
    ok = readFromFile(file);
    if (ok && m_quoteType[0])
        getFullName();
}

bool nodeList::readFromFile(QIODevice& file)
{
    char record[RecordSize];
    if (file.read(record, RecordSize) != RecordSize)
        return false;
    if (std::memcmp(record, kNodeTag, sizeof(kNodeTag)) != 0)
        return true; // a node without texts, discarded by the reader
    // The texts need not be terminated in a hostile file: at most 254 characters count.
    std::memcpy(m_name, record + NameOffset, TextSize - 1);
    m_name[TextSize - 1] = 0;
    std::memcpy(m_quoteType, record + TypeOffset, TextSize - 1);
    m_quoteType[TextSize - 1] = 0;
    double stored = 0;
    quint64 bits = qFromLittleEndian<quint64>(reinterpret_cast<const uchar*>(record + PrecisionOffset));
    std::memcpy(&stored, &bits, sizeof(stored));
    // Converting a value beyond int is undefined: such a value keeps the default.
    if (std::isfinite(stored) && std::fabs(stored) < 1e9)
        precision = int32_t(stored);
    // Three periods need 27 bytes after the record. The product is formed in 64 bits because a
    // large count times 9 would overflow an int. A negative count passes the test and the loop
    // then runs zero times. A sequential device is refused, as its remaining size is not known.
    const int32_t count = readInt32(record + CountOffset);
    // A count beyond the bytes left ends the file here, before anything is
    // read for it.
    if (file.isSequential() || qint64(count) * PeriodRecordSize > file.size() - file.pos())
        return false;
    for (int32_t i = 0; i < count; ++i) {
        char period[PeriodRecordSize];
        if (file.read(period, PeriodRecordSize) != PeriodRecordSize)
            return false;
        namePeriod value;
        value.letter = period[0];
        value.count = readInt32(period + 1);
        value.second = readInt32(period + 5);
        deepHist entry(value);
        // Equal periods collapse into one, and those beyond MaxPeriods are read but not kept, so
        // the file still stands at the next node afterwards.
        addInterval(entry);
    }
    return true;
}

bool nodeList::writeToFile(QIODevice& file) const
{
    char record[RecordSize] = {};
    std::memcpy(record, kNodeTag, sizeof(kNodeTag));
    std::memcpy(record + NameOffset, m_name, TextSize);
    std::memcpy(record + TypeOffset, m_quoteType, TextSize);
    const double stored = precision;
    quint64 bits = 0;
    std::memcpy(&bits, &stored, sizeof(bits));
    qToLittleEndian<quint64>(bits, reinterpret_cast<uchar*>(record + PrecisionOffset));
    // One copy serves both the count and the records. Taking the list twice could let another
    // thread add a period in between, and the reader would then lose its place in the file.
    const std::vector<deepHist> list = periods();
    qToLittleEndian<qint32>(qint32(list.size()), reinterpret_cast<uchar*>(record + CountOffset));
    if (file.write(record, RecordSize) != RecordSize)
        return false;
    for (const deepHist& entry : list) {
        char period[PeriodRecordSize] = {};
        const namePeriod value = entry.period().toNamePeriod();
        period[0] = value.letter;
        qToLittleEndian<qint32>(value.count, reinterpret_cast<uchar*>(period + 1));
        qToLittleEndian<qint32>(value.second, reinterpret_cast<uchar*>(period + 5));
        if (file.write(period, PeriodRecordSize) != PeriodRecordSize)
            return false;
    }
    return true;
}

bool nodeList::isIdenticalSymbol(const char* name, char letter) const
{
    // The letter has to match exactly, while the name matches in either case.
    return name && letter == m_quoteType[0] && sameName(name, m_name);
}

char nodeList::getNameNode(char* out, int length) const
{
    if (out && length > 0) {
        // With length 4, "EUR/USD" comes out as "EUR"; the terminator is set by hand because
        // strncpy leaves it out when it cuts.
        std::strncpy(out, m_name, size_t(length - 1));
        out[length - 1] = 0;
    }
    return letter();
}

void nodeList::getFullName()
{
    coreExNameInstr names;
    std::memset(&names, 0, sizeof(names));
    FindExName(m_name, &names);
    const QByteArray text =
        (fromUnicodeField(names.first, 255) + QStringLiteral("/") + fromUnicodeField(names.second, 255)).toLatin1();
    copyText(m_displayName, text.constData());
    // The joined name sets the rank: "USD/JPY" gets 2, and a pair outside the table keeps 11 and
    // sorts behind those in it.
    sortRank = 11;
    for (int i = 0; i < 11; ++i)
        if (std::strcmp(m_displayName, kMajorPairs[i]) == 0) {
            sortRank = i;
            break;
        }
}

// The time travels both ways: if an equal period is stored with time 100 and the caller brings
// 200, the node keeps 200 and the caller gets 100 back.
bool nodeList::addInterval(deepHist& period)
{
    QMutexLocker lock(&m_periodMutex);
    for (deepHist& present : m_periods)
        if (present == period) {
            const int32_t stored = present.time();
            present.setTime(period.time());
            period.setTime(stored);
            return true;
        }
    if (m_periods.size() >= MaxPeriods)
        return false;
    // The copy constructor of deepHist drops the time, so a new period is stored with time zero.
    m_periods.push_back(deepHist(period));
    return true;
}

bool nodeList::hasPeriod(const time_period& period) const
{
    QMutexLocker lock(&m_periodMutex);
    for (const deepHist& present : m_periods)
        if (present.period() == period)
            return true;
    return false;
}

// Returns a copy that the caller can walk without the lock; its entries carry time zero.
std::vector<deepHist> nodeList::periods() const
{
    QMutexLocker lock(&m_periodMutex);
    return m_periods;
}

void nodeList::upDateAll(double price, double value, int32_t time)
{
    m_lastTime = time;
    m_lastPrice = price;
    m_lastValid = true;
    updateElstTickData(price, value, time);
}

void nodeList::updateElstTickData(double price, double value, int32_t time)
{
    // Ticks only extend a day record received earlier. Until upDateElstData() has set the flag,
    // and again after dropLiveData(), they change just the last tick.
    if (!m_elstValid)
        return;
    const time_period day('D', 0, 0);
    time_t tickDay = 0;
    bool newDay = m_elst.dayStart == 0;
    if (!newDay) {
        time_t storedDay = 0;
        // Both times are brought to their day border and the borders are compared, so the hour
        // does not matter. If either border cannot be had, the day values stay as they are.
        if (!isBorderTime(time, day, tickDay) || tickDay < 0 || !isBorderTime(m_elst.dayStart, day, storedDay) ||
            storedDay < 0)
            return;
        newDay = tickDay != storedDay;
    }
    const float p = float(price);
    if (newDay) {
        // The first tick of a day is its open, high, low and last at once, and the volume restarts
        // from this tick's value.
        m_elst.dayStart = m_elst.timeHigh = m_elst.timeLow = time;
        m_elst.open = m_elst.high = m_elst.low = m_elst.last = p;
        m_elst.volume = float(value);
        return;
    }
    m_elst.last = p;
    // The negated test lets a price equal to the stored low through as well, which moves timeLow
    // on to that tick; the high works the same way.
    if (!(m_elst.low < price)) {
        m_elst.low = p;
        m_elst.timeLow = time;
    }
    if (!(price < m_elst.high)) {
        m_elst.high = p;
        m_elst.timeHigh = time;
    }
    m_elst.volume += float(value);
}

void nodeList::upDateElstData(const fxtrElstData& data)
{
    m_elst = data;
    m_elstValid = true;
}

bool nodeList::getElstData(fxtrElstData& out) const
{
    out = m_elst;
    return true;
}

// ---- listNodes --------------------------------------------------------------

listNodes::listNodes(void* owner, const QString& path) : m_owner(owner)
{
    // A refused path leaves m_path empty, and the list then lives in memory only, since
    // writeToFile() returns at once without a path.
    if (!path.isEmpty()) {
        if (path.toLocal8Bit().size() > MaxPathBytes)
            logCache("listNodes: the cache path is too long");
        else
            m_path = path;
    }
    if (!m_path.isEmpty())
        readFromFile();
    sortNodes();
}

listNodes::~listNodes()
{
    // Saving comes before the deletes because it reads the nodes.
    writeToFile();
    for (nodeList* node : m_nodes)
        delete node;
}

QString listNodes::getPathFortrNode(const char* fileName)
{
    CModule* module = GetModule();
    if (!module || !fileName)
        return QString();
    const QString folder = GetPathByFolderType(*module, module->CoreHandle(), FX_FOLDER_USER);
    // No folder from the core: no file, rather than one at the root.
    if (folder.isEmpty())
        return QString();
    return folder + QStringLiteral("/") + QString::fromLocal8Bit(fileName);
}

// Call this without holding m_mutex: addNode() and sortNodes() lock it themselves, and a QMutex is
// not recursive.
void listNodes::readFromFile()
{
    // The cache is the program's own file: only a plain file is read, and
    // nothing else standing at the path (a link, a pipe) is followed or
    // waited on; the cache is then built afresh.
    QFile file;
    if (fx::OpenFileSafely(m_path, fx::LinkRule::Refuse, fx::CutSaves::Clear, file).outcome != fx::ReadOutcome::Read)
        return;
    try {
        char header[HeaderSize];
        if (file.read(header, HeaderSize) != HeaderSize || std::memcmp(header, kHeaderTag, sizeof(kHeaderTag)) != 0)
            return;
        const int32_t count = readInt32(header + CountOffset);
        // The count is only a promise: the loop ends with the file.
        for (int32_t i = 0; i < count && !file.atEnd(); ++i) {
            bool complete = false;
            auto* node = new nodeList(m_owner, file, complete);
            // After an incomplete node the start of the next record is unknown, so reading ends
            // here; the nodes already added stay.
            if (!complete) {
                delete node;
                break;
            }
            if (std::strcmp(node->quoteType(), "Middle") != 0) {
                delete node;
                continue;
            }
            // When an equal node was already present, the new object still belongs to this loop
            // and has to be deleted here.
            if (addNode(node) != node)
                delete node;
        }
    } catch (...) {
        logCache("listNodes::readFromFile");
    }
    file.close();
    sortNodes();
}

bool listNodes::writeToFile()
{
    if (m_path.isEmpty())
        return false;
    // The header's count and the nodes after it come from two separate walks, so the lock is held
    // over both to keep them in agreement.
    QMutexLocker lock(&m_mutex);
    int listed = 0;
    for (const nodeList* node : m_nodes)
        if (node->state == nodeList::Listed)
            ++listed;
    // With nothing listed the present file is left alone, so a run in which no instrument was
    // marked Listed does not empty the cache.
    if (listed == 0)
        return false;
    // The whole file is built in memory first; a failure on the way returns before the file on
    // disk is touched.
    QByteArray bytes;
    QBuffer file(&bytes);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    char header[HeaderSize] = {};
    std::memcpy(header, kHeaderTag, sizeof(kHeaderTag));
    qToLittleEndian<qint32>(listed, reinterpret_cast<uchar*>(header + CountOffset));
    if (file.write(header, HeaderSize) != HeaderSize)
        return false;
    for (const nodeList* node : m_nodes)
        if (node->state == nodeList::Listed && !node->writeToFile(file))
            return false;
    file.close();
    // The previous cache stays whole until the new one has replaced it; a
    // link or anything but a plain file at the path is never written through.
    const fx::FileSave saved = fx::SaveFile(m_path, bytes, fx::LinkRule::Refuse);
    if (saved.outcome != fx::SaveOutcome::Saved)
        logCache(QStringLiteral("listNodes::writeToFile \"%1\" %2").arg(m_path, saved.why));
    return saved.outcome == fx::SaveOutcome::Saved;
}

// The caller holds m_mutex, and the node returned stays the list's property.
nodeList* listNodes::findLocked(const char* name, char letter)
{
    if (!name)
        return nullptr;
    for (nodeList* node : m_nodes)
        if (node->isIdenticalSymbol(name, letter))
            return node;
    return nullptr;
}

// Takes ownership only when it returns the same pointer; otherwise it returns the equal node
// already present and the caller keeps its own. Listed is carried over to the present node, which
// is how an instrument known from the file gets written again. A new node goes to the end until
// sortNodes() places it.
nodeList* listNodes::addNode(nodeList* node)
{
    if (!node)
        return nullptr;
    QMutexLocker lock(&m_mutex);
    for (nodeList* present : m_nodes)
        if (*present == *node) {
            if (node->state == nodeList::Listed)
                present->state = nodeList::Listed;
            return present;
        }
    m_nodes.push_back(node);
    return node;
}

void listNodes::sortNodes()
{
    QMutexLocker lock(&m_mutex);
    // The sort is stable, so instruments of equal rank keep their previous order.
    std::stable_sort(m_nodes.begin(), m_nodes.end(), [](const nodeList* a, const nodeList* b) { return *a > *b; });
}

void listNodes::setTypeForAll(int state)
{
    QMutexLocker lock(&m_mutex);
    for (nodeList* node : m_nodes)
        node->state = state;
}

int listNodes::getCountForType(int state)
{
    QMutexLocker lock(&m_mutex);
    return int(std::count_if(m_nodes.begin(), m_nodes.end(), [state](const nodeList* n) { return n->state == state; }));
}

int listNodes::count()
{
    QMutexLocker lock(&m_mutex);
    return int(m_nodes.size());
}

int listNodes::getPrices(const char* name, char letter)
{
    QMutexLocker lock(&m_mutex);
    const nodeList* node = findLocked(name, letter);
    return node ? node->precision : 4;
}

// Returns 1 and leaves out untouched when no instrument matches, otherwise 0.
int listNodes::getElstData(const char* name, char letter, fxtrElstData& out)
{
    QMutexLocker lock(&m_mutex);
    const nodeList* node = findLocked(name, letter);
    if (!node)
        return 1;
    node->getElstData(out);
    return 0;
}

int listNodes::upDateElstData(const char* name, char letter, const fxtrElstData* data)
{
    if (!name || !data)
        return 0;
    QMutexLocker lock(&m_mutex);
    for (nodeList* node : m_nodes)
        if (node->isIdenticalSymbol(name, letter))
            node->upDateElstData(*data);
    return 0;
}

void listNodes::upDateAll(const char* name, char letter, const double* price, const double* value, int32_t time)
{
    if (!name || !price || !value)
        return;
    QMutexLocker lock(&m_mutex);
    for (nodeList* node : m_nodes)
        if (node->isIdenticalSymbol(name, letter))
            node->upDateAll(*price, *value, time);
}

// Null means that no instrument matched. A full node is returned too, although it did not take the
// period.
nodeList* listNodes::addInterval(const char* name, char letter, deepHist& period)
{
    QMutexLocker lock(&m_mutex);
    nodeList* node = findLocked(name, letter);
    if (node)
        node->addInterval(period);
    return node;
}

void listNodes::addIntervalAllClient(deepHist& period)
{
    QMutexLocker lock(&m_mutex);
    for (nodeList* node : m_nodes)
        node->addInterval(period);
}

// The caller holds m_mutex, as findNodePeriod() and withNodePeriod() do. An instrument that
// matches by name and letter but lacks the period gives null.
nodeList* listNodes::findNodePeriodLocked(const coreNameInstrument* instrument)
{
    if (!instrument)
        return nullptr;
    const QByteArray name = instrumentName(*instrument);
    const time_period period(instrument->period);
    for (nodeList* node : m_nodes)
        if (node->isIdenticalSymbol(name.constData(), instrument->symbol[0]) && node->hasPeriod(period))
            return node;
    return nullptr;
}

nodeList* listNodes::findNodePeriod(const coreNameInstrument* instrument)
{
    QMutexLocker lock(&m_mutex);
    return findNodePeriodLocked(instrument);
}

void listNodes::changeSubscribeStatus(int status, bool onlyRequested)
{
    QMutexLocker lock(&m_mutex);
    for (nodeList* node : m_nodes) {
        // With onlyRequested, just the nodes whose status is 1 change, and their last tick and day
        // values become invalid. A change for all nodes leaves that data as it is.
        if (!onlyRequested) {
            node->subscribeStatus = status;
        } else if (node->subscribeStatus == 1) {
            node->subscribeStatus = status;
            node->dropLiveData();
        }
    }
}

} // namespace quotes
