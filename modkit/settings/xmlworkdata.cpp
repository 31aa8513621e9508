/*
 * Keeps a local copy of one node's attributes and child entries and exchanges it with the core
 * through a message callback. Attaching to a node loads the copy. The typed readers then look at
 * that copy alone, and what the typed writers set reaches the core when writeParameters sends the
 * whole set. Values are held as text whatever their type, so each reader converts on demand and
 * takes the caller's default when the attribute is absent. Child nodes are opened as separate heap
 * objects that share the core, document and callback, and fonts are stored in such children.
 */
#include "modkit/settings/xmlworkdata.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/ui/fontmanager.h"
#include "modkit/text/helpers.h"
#include "modkit/text/unicodestring.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
// Null gives a null QString, which encodes to zero bytes and compares equal to an empty name, so
// callers need no check of their own.
QString nameText(const char* name)
{
    return name ? QString::fromLocal8Bit(name) : QString();
}

// width is the full size of the field, terminator included, and must be at least 1. The limit
// counts encoded bytes, not characters: a 255-byte field keeps up to 254 bytes of text.
void copyLocal8Bit(char* field, int width, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    const int n = std::min(int(bytes.size()), width - 1);
    std::memcpy(field, bytes.constData(), size_t(n));
    field[n] = 0;
}
} // namespace

CXMLWorkData::CXMLWorkData() = default;

CXMLWorkData::CXMLWorkData(void* core, void* document, void* node, FX_MESSAGE_CALLBACK send)
{
    inicParameters(core, document, node, send);
}

CXMLWorkData::CXMLWorkData(void* core, void* document, const char* name, FX_MESSAGE_CALLBACK send)
{
    inicParameters(core, document, name, send);
}

CXMLWorkData::~CXMLWorkData() = default;

// With no callback the answer is 0, which readParameters also takes for success. Callers therefore
// preset their output fields and judge by those rather than by the result.
int CXMLWorkData::send(int message, FX_WPARAM wparam, FX_LPARAM lparam) const
{
    return m_send ? m_send(m_core, message, wparam, lparam) : 0;
}

// May be called again to move the object to another node, since readParameters drops the old copy
// first. The result is 0 even if the load fails; that shows as empty attribute and child lists.
int CXMLWorkData::inicParameters(void* core, void* document, void* node, FX_MESSAGE_CALLBACK sendCallback)
{
    m_core = core;
    m_document = document;
    m_node = node;
    m_send = sendCallback;
    readParameters();
    return 0;
}

// Asks the core for a node by name with no parent node, then loads it. If the core supplies none,
// m_node stays null and the call still returns 0, so callers have to check node().
int CXMLWorkData::inicParameters(void* core, void* document, const char* name, FX_MESSAGE_CALLBACK sendCallback)
{
    m_core = core;
    m_document = document;
    // Has to be set before the request below, because send() goes through m_send and m_core.
    m_send = sendCallback;
    m_node = nullptr;
    if (m_send) {
        coreSzCreateNode request;
        // Zeroing makes created null unless the core fills it in, so the assignment to m_node
        // below is well defined in either case.
        std::memset(&request, 0, sizeof(request));
        request.node.document = document;
        request.node.node = nullptr;
        request.force = 0;
        copyLocal8Bit(request.name, sizeof(request.name), nameText(name));
        send(CORE_CREATE_NODE, reinterpret_cast<FX_WPARAM>(&request), 0);
        m_node = request.created;
    }
    readParameters();
    return 0;
}

void CXMLWorkData::fillNodeData(coreSzNode& record) const
{
    record.document = m_document;
    record.node = m_node;
}

int CXMLWorkData::getCountParamsInTag() const
{
    // Without a callback there is nobody to ask; 0 makes readParameters stop at empty lists.
    if (!m_send)
        return 0;
    coreSzNode record;
    fillNodeData(record);
    // Preset because the core's result is ignored: if it writes nothing, the node counts as having
    // no parameters.
    int32_t count = 0;
    send(CORE_GET_COUNT_PARAMETERS, reinterpret_cast<FX_WPARAM>(&record), reinterpret_cast<FX_LPARAM>(&count));
    return count;
}

// Replaces the local copy in three requests: the number of parameters, the size of each value,
// then the values themselves into storage prepared from those sizes. Changes not yet sent with
// writeParameters are lost. The result is 0 in every case, and a refused request leaves both lists
// empty.
int CXMLWorkData::readParameters()
{
    m_attributes.clear();
    m_children.clear();
    m_cursor = 0;
    m_searchName.clear();
    const int count = getCountParamsInTag();
    if (count > 0) {
        coreSzNode record;
        fillNodeData(record);
        std::vector<coreSzItem> items(static_cast<size_t>(count));
        std::memset(items.data(), 0, items.size() * sizeof(coreSzItem));
        // Starts at zero so that a size the core leaves unset falls into the inline case below.
        std::vector<int32_t> sizes(size_t(count), 0);
        coreSzValueSizes sizeRequest = {count, sizes.data()};
        if (send(CORE_GET_PARAMETER_SIZES, reinterpret_cast<FX_WPARAM>(&record),
                 reinterpret_cast<FX_LPARAM>(&sizeRequest)) == 0) {
            // Owns the storage for long values while the items merely point into it, so it must
            // live until the loop further down has copied each value into a QString.
            std::vector<std::unique_ptr<unsigned short[]>> buffers(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) {
                coreSzItem& item = items[size_t(i)];
                const int32_t size = sizes[size_t(i)];
                // Short values travel inside the record and longer ones in a separate buffer. A
                // size of 254 stays inline, while 255 gets a heap buffer of 255 units.
                if (size <= 254) {
                    item.inlineValue = 1;
                    item.capacity = CORE_SZ_ITEM_INLINE_UNITS;
                } else {
                    // The trailing parentheses zero the buffer, so units the core does not write
                    // read as terminators.
                    buffers[size_t(i)].reset(new unsigned short[size_t(size)]());
                    item.inlineValue = 0;
                    item.capacity = size;
                    item.value.buffer = buffers[size_t(i)].get();
                }
            }
            coreSzItemList list = {count, items.data()};
            // The core refuses a node that changed since its sizes were
            // given; the local copy then stays empty.
            const int read =
                send(CORE_READ_PARAMETERS, reinterpret_cast<FX_WPARAM>(&record), reinterpret_cast<FX_LPARAM>(&list));
            for (const coreSzItem& item : items) {
                if (read != 0)
                    break;
                // strnlen bounds the read when a name fills its field to the last byte and leaves
                // no terminator.
                const QString name = QString::fromLocal8Bit(item.name, int(strnlen(item.name, sizeof(item.name))));
                QString value;
                if (item.inlineValue) {
                    // The inline value sits at an odd offset of the packed record.
                    unsigned short text[CORE_SZ_ITEM_INLINE_UNITS];
                    std::memcpy(text, &item.value, sizeof(text));
                    value = fromUnicodeField(text, CORE_SZ_ITEM_INLINE_UNITS);
                } else if (item.value.buffer)
                    value = fromUnicodeField(item.value.buffer, item.capacity);
                void* const handle = item.nodeHandle;
                // Children keep the core's order and may repeat a name. Attributes go into a set
                // ordered by name, where insert ignores a name already present, so the first of
                // two equal names wins.
                if (item.kind != 0)
                    m_children.emplace_back(name, value, handle);
                else
                    m_attributes.insert(CCoreSzItem(name, value, handle));
            }
        }
    }
    // Puts the cursor past the last child, so getNode and getNextNode return null until
    // getFirstNode starts a search.
    m_cursor = m_children.size();
    m_searchName.clear();
    return 0;
}

// Sends attributes and children together in one list, attributes first and in name order. The
// core's answer is not passed on: the result is 0 either way.
int CXMLWorkData::writeParameters() const
{
    coreSzNode record;
    fillNodeData(record);
    const size_t count = m_attributes.size() + m_children.size();
    // An empty node is announced by a null list instead of a list with zero items, so no item
    // storage is needed.
    if (count == 0) {
        send(CORE_WRITE_PARAMETERS, reinterpret_cast<FX_WPARAM>(&record), 0);
        return 0;
    }
    std::vector<coreSzItem> items(count);
    std::memset(items.data(), 0, items.size() * sizeof(coreSzItem));
    // Items hold bare pointers into these buffers, which therefore have to outlive the send at the
    // end.
    std::vector<std::unique_ptr<unsigned short[]>> buffers(count);
    size_t index = 0;
    // Puts even short values in a heap buffer, unlike the reading side, so one path serves all
    // lengths. The terminator is counted: the value "12" gives capacity 3 and copies 6 bytes.
    auto fill = [&](const CCoreSzItem& source, int kind) {
        coreSzItem& item = items[index];
        copyLocal8Bit(item.name, sizeof(item.name), source.name);
        buffers[index].reset(new unsigned short[size_t(source.value.size()) + 1]);
        std::memcpy(buffers[index].get(), source.value.utf16(), size_t(source.value.size() + 1) * 2);
        item.value.buffer = buffers[index].get();
        item.inlineValue = 0;
        item.capacity = source.value.size() + 1;
        item.kind = kind;
        item.nodeHandle = m_node;
        ++index;
    };
    for (const CCoreSzItem& attribute : m_attributes)
        fill(attribute, 0);
    for (const CCoreSzItem& child : m_children)
        fill(child, 1);
    coreSzItemList list = {int32_t(count), items.data()};
    send(CORE_WRITE_PARAMETERS, reinterpret_cast<FX_WPARAM>(&record), reinterpret_cast<FX_LPARAM>(&list));
    return 0;
}

// Empties the local copy and tells the core at once, with no writeParameters needed. The cursor is
// reset along with the children it indexes.
void CXMLWorkData::clearNode()
{
    m_attributes.clear();
    m_children.clear();
    m_cursor = 0;
    m_searchName.clear();
    coreSzNode record;
    fillNodeData(record);
    send(CORE_CLEAR_NODE, reinterpret_cast<FX_WPARAM>(&record), 0);
}

// ---- attributes ------------------------------------------------------------------------

const CCoreSzItem* CXMLWorkData::findAttribute(const char* name) const
{
    // The match is exact and case-sensitive. The pointer handed out refers to an element of the
    // set, so it must not be kept across setAttribute, readParameters or clearNode.
    const QString wanted = CUnicodeString(name).string;
    for (const CCoreSzItem& attribute : m_attributes)
        if (attribute.name == wanted)
            return &attribute;
    return nullptr;
}

// Leaves text untouched when the attribute is absent. One that is present but empty counts as
// found, so readInteger on it gives 0 and not the default.
bool CXMLWorkData::attributeText(const char* name, QString& text) const
{
    const CCoreSzItem* attribute = findAttribute(name);
    if (!attribute)
        return false;
    text = attribute->value;
    return true;
}

void CXMLWorkData::setAttribute(const char* name, const QString& value)
{
    CCoreSzItem item(QString::fromLatin1(name ? name : ""), value, m_node);
    // Items compare by name alone and set elements cannot be changed in place. Without the erase,
    // insert would find the old entry and keep its value.
    m_attributes.erase(item);
    m_attributes.insert(item);
}

QString& CXMLWorkData::readString(const char* name, const QString& defaultValue, QString& target) const
{
    if (!attributeText(name, target))
        target = defaultValue;
    return target;
}

namespace {
// A terminated UTF-16 text unit for unit: QString::fromUtf16 would drop a
// leading byte-order mark.
QString unitsText(const unsigned short* text)
{
    return QString(reinterpret_cast<const QChar*>(text), int(uslen(text)));
}
} // namespace

// n counts UTF-16 units including the terminator, so n = 1 yields just the terminator. A null
// target or a non-positive n returns at once with nothing written. The default is copied into a
// QString first, so it may be the target buffer itself.
unsigned short* CXMLWorkData::readString(const char* name, const unsigned short* defaultValue, unsigned short* target,
                                         int n) const
{
    if (!target || n <= 0)
        return target;
    QString text;
    if (!attributeText(name, text))
        text = defaultValue ? unitsText(defaultValue) : QString();
    const int units = std::min(int(text.size()), n - 1);
    std::memcpy(target, text.utf16(), size_t(units) * 2);
    target[units] = 0;
    return target;
}

// Here n counts bytes, terminator included. A stored value is encoded to the local 8-bit charset,
// while the default is copied byte for byte; a null default reads as empty.
char* CXMLWorkData::readString(const char* name, const char* defaultValue, char* target, int n) const
{
    if (!target || n <= 0)
        return target;
    QString text;
    if (attributeText(name, text)) {
        copyLocal8Bit(target, n, text);
    } else {
        const char* source = defaultValue ? defaultValue : "";
        const size_t length = std::min(strlen(source), size_t(n - 1));
        // memmove and not memcpy, because a caller may pass the same buffer as default and target
        // to keep its present text when the attribute is absent.
        std::memmove(target, source, length);
        target[length] = 0;
    }
    return target;
}

// The default stands in for a missing attribute alone. Text that is no whole number in int range,
// such as "abc" or "12.5", gives 0.
int CXMLWorkData::readInteger(const char* name, int defaultValue) const
{
    QString text;
    return attributeText(name, text) ? text.toInt() : defaultValue;
}

// Needed for values beyond int: "3000000000" reads correctly here, but as 0 through readInteger.
qint64 CXMLWorkData::readInt64(const char* name, qint64 defaultValue) const
{
    QString text;
    return attributeText(name, text) ? text.toLongLong() : defaultValue;
}

// Goes by number, matching the "1" and "0" of writeBool: "2" is true, while the word "true"
// converts to 0 and reads as false.
bool CXMLWorkData::readBool(const char* name, bool defaultValue) const
{
    QString text;
    return attributeText(name, text) ? text.toInt() != 0 : defaultValue;
}

double CXMLWorkData::readDouble(const char* name, double defaultValue) const
{
    QString text;
    return attributeText(name, text) ? TextToDouble(text) : defaultValue;
}

float CXMLWorkData::readFloat(const char* name, float defaultValue) const
{
    QString text;
    return attributeText(name, text) ? TextToFloat(text) : defaultValue;
}

// The text is a signed decimal holding the 32-bit colour value. "-65536" is 0xFFFF0000, giving red
// 255, green 0, blue 0. Alpha is dropped both from the stored value and from the default, so the
// result is opaque.
QColor CXMLWorkData::readColor(const char* name, const QColor& defaultValue) const
{
    QString text;
    const QRgb rgb = attributeText(name, text) ? QRgb(text.toInt()) : defaultValue.rgb();
    QColor colour;
    colour.setRgb(qRed(rgb), qGreen(rgb), qBlue(rgb), 255);
    return colour;
}

// Reads "red,green,blue" in decimal with optional spaces. Unlike the other readers it uses the
// default for an empty attribute too. Missing or non-numeric parts count as 0, so "255" is pure
// red, whereas a part outside 0 to 255, as in "256,0,0", gives an invalid QColor and not the
// default.
QColor CXMLWorkData::readColorString(const char* name, const QColor& defaultValue) const
{
    QString text;
    attributeText(name, text);
    if (text.isEmpty())
        return defaultValue;
    const QStringList parts = text.split(',');
    const int red = parts.value(0).trimmed().toInt();
    const int green = parts.value(1).trimmed().toInt();
    const int blue = parts.value(2).trimmed().toInt();
    QColor colour;
    if (red < 0 || red > 255 || green < 0 || green > 255 || blue < 0 || blue > 255)
        return QColor();
    colour.setRgb(red, green, blue, 255);
    return colour;
}

int CXMLWorkData::writeString(const char* name, const QString& value)
{
    setAttribute(name, value);
    return 0;
}

int CXMLWorkData::writeString(const char* name, const unsigned short* value)
{
    // Null is stored as empty text, so the attribute exists afterwards and later reads find it
    // instead of falling back to their default.
    setAttribute(name, value ? unitsText(value) : QString(""));
    return 0;
}

int CXMLWorkData::writeString(const char* name, const char* value)
{
    setAttribute(name, CUnicodeString(value ? value : "").string);
    return 0;
}

int CXMLWorkData::writeInteger(const char* name, int value)
{
    setAttribute(name, QString::number(value));
    return 0;
}

int CXMLWorkData::writeInt64(const char* name, qint64 value)
{
    setAttribute(name, QString::number(value));
    return 0;
}

int CXMLWorkData::writeBool(const char* name, bool value)
{
    setAttribute(name, value ? "1" : "0");
    return 0;
}

// precision counts significant digits, not decimals: 1234.5 with precision 3 is stored as
// "1.23e+03".
int CXMLWorkData::writeDouble(const char* name, double value, int precision)
{
    setAttribute(name, QString::number(value, 'g', precision));
    return 0;
}

int CXMLWorkData::writeFloat(const char* name, float value, int precision)
{
    // Example with precision 6: 16777215 becomes "1.67772e+07", which reads back as 16777200, so
    // the text is made again with 9 digits as "16777215". NaN is left out of the test because it
    // is unequal even to itself.
    QString text = QString::number(double(value), 'g', precision);
    // Some floats need nine digits to read back as themselves: the text
    // keeps the asked length wherever that is enough.
    if (TextToFloat(text) != value && !std::isnan(value))
        text = QString::number(double(value), 'g', std::max(precision, 9));
    setAttribute(name, text);
    return 0;
}

// Forces alpha to 255 and stores the signed form, so pure red becomes "-65536". The sign matters:
// readColor uses toInt, which would give 0 for the unsigned 4294901760.
int CXMLWorkData::writeColor(const char* name, const QColor& value)
{
    const QRgb rgb = value.rgb() | 0xFF000000u;
    setAttribute(name, QString::number(int32_t(rgb)));
    return 0;
}

// ---- head node ------------------------------------------------------------------------

int CXMLWorkData::writeHeadNode(void* interfaceHandle)
{
    coreNameInterface names;
    // If the core does not answer, the zeroed fields make the three attributes empty strings.
    std::memset(&names, 0, sizeof(names));
    send(CORE_GET_NAME_INTERFACE, reinterpret_cast<FX_WPARAM>(interfaceHandle), reinterpret_cast<FX_LPARAM>(&names));
    // writeString reads up to a terminator, so the last byte of each name is forced to zero in
    // case the core filled the field completely.
    names.type[254] = names.owner[254] = names.name[254] = 0;
    writeString("FInterface", names.type);
    writeString("FProvider", names.owner);
    writeString("FName", names.name);
    return 0;
}

// Each buffer must hold at least 255 bytes; a null one is skipped by readString. Missing
// attributes give empty strings.
int CXMLWorkData::readHeadNode(char* type, char* owner, char* name) const
{
    readString("FInterface", "", type, 255);
    readString("FProvider", "", owner, 255);
    readString("FName", "", name, 255);
    return 0;
}

// ---- data-point-array identity -----------------------------------------------------------

int CXMLWorkData::writeDpaInfo(fxDataPointArray* line)
{
    // No line means nothing is written, yet the result is still 0.
    if (!line)
        return 0;
    // Stays -1 if the core gives no number, and readDpaInfo takes a stored -1 as missing and
    // reports failure.
    int32_t number = -1;
    send(CORE_GET_NUMBER_DPA, reinterpret_cast<FX_WPARAM>(line), reinterpret_cast<FX_LPARAM>(&number));
    coreNameDpa names;
    std::memset(&names, 0, sizeof(names));
    send(CORE_GET_NAME_DPA, reinterpret_cast<FX_WPARAM>(line->dpa), reinterpret_cast<FX_LPARAM>(&names));
    names.type[254] = names.provider[254] = names.object[254] = names.instrument.symbol[254] = 0;
    // The packed record puts the units at no particular alignment.
    unsigned short displayName[255];
    std::memcpy(displayName, names.instrument.name, sizeof(displayName));
    const char letter = names.instrument.period.letter;
    writeString("FDPAinterface", static_cast<const char*>(names.type));
    writeString("FDPAprovider", static_cast<const char*>(names.provider));
    writeString("FDPAobject", static_cast<const char*>(names.object));
    writeString("FDPAName", fromUnicodeField(displayName, 255));
    writeString("FDPAType", static_cast<const char*>(names.instrument.symbol));
    // A zero letter is stored as empty text, which readDpaInfo turns back into zero.
    writeString("FDPAperiod", letter ? QString(QChar::fromLatin1(letter)) : QString(""));
    writeInteger("FDPAlenPeriod", names.instrument.period.count);
    writeInteger("FDPAstartTimePeriod", names.instrument.period.second);
    writeInteger("FDPAuniqueNumber", names.systemNumber);
    writeInteger("FDPAnumberLine", number);
    return 0;
}

// Returns 0 when the identity is complete, and 1 for a null target, a provider the core does not
// find or a missing number. The target is zeroed and then filled step by step, so after a 1 it may
// be partly filled and should not be used.
int CXMLWorkData::readDpaInfo(coreDemandsIndicator* target, int* lineNumber) const
{
    if (!target)
        return 1;
    std::memset(target, 0, sizeof(*target));
    coreNameInterface query;
    std::memset(&query, 0, sizeof(query));
    readString("FDPAinterface", "", query.type, int(sizeof(query.type)));
    readString("FDPAprovider", "", query.owner, int(sizeof(query.owner)));
    readString("FDPAobject", "", query.name, int(sizeof(query.name)));
    void* provider = nullptr;
    query.word = 1;
    // The core hands its answer back through this pointer. The local starts as null, so a request
    // without an answer is seen as a missing provider.
    query.pointer = &provider;
    send(CORE_GET_INTERFACE, reinterpret_cast<FX_WPARAM>(&query), 0);
    target->provider = provider;
    if (!provider)
        return 1;

    unsigned short displayName[255] = {};
    // Read into an aligned local array and then copied as bytes, because the record's own field
    // may not be aligned for 16-bit access.
    readString("FDPAName", static_cast<const unsigned short*>(nullptr), displayName, 255);
    std::memcpy(target->instrument.name, displayName, sizeof(displayName));
    char symbol[255] = {};
    readString("FDPAType", "", symbol, int(sizeof(symbol)));
    std::memcpy(target->instrument.symbol, symbol, sizeof(symbol));
    // -1 marks a missing number here and in the fields below, so a stored "-1" is treated as
    // missing too.
    const int count = readInteger("FDPAlenPeriod", -1);
    target->instrument.period.count = count;
    if (count == -1)
        return 1;
    const int second = readInteger("FDPAstartTimePeriod", -1);
    target->instrument.period.second = second;
    if (second == -1)
        return 1;
    QString letter;
    readString("FDPAperiod", QString(), letter);
    target->instrument.period.letter = letter.isEmpty() ? 0 : letter.at(0).toLatin1();
    const int unique = readInteger("FDPAuniqueNumber", -1);
    target->uniqueNumber = unique;
    if (unique == -1)
        return 1;
    const int number = readInteger("FDPAnumberLine", -1);
    // The line number is optional for the caller. When asked for, it is set even if it is -1 and
    // the call fails.
    if (lineNumber)
        *lineNumber = number;
    return number == -1 ? 1 : 0;
}

// ---- child nodes -----------------------------------------------------------------------

CXMLWorkData* CXMLWorkData::createNode(const char* name, int mode)
{
    // Without a callback no node can be made, so callers must be ready for null; the font methods
    // test for it.
    if (!m_send)
        return nullptr;
    coreSzCreateNode request;
    std::memset(&request, 0, sizeof(request));
    fillNodeData(request.node);
    request.force = mode;
    copyLocal8Bit(request.name, sizeof(request.name), nameText(name));
    send(CORE_CREATE_NODE, reinterpret_cast<FX_WPARAM>(&request), 0);
    if (!request.created)
        return nullptr;
    // The constructor loads the new node's parameters at once. This object's own child list is not
    // updated, so getFirstNode does not see a newly made node until readParameters runs again.
    return new CXMLWorkData(m_core, m_document, request.created, m_send);
}

// Starts a search from the first child and remembers the name, so that getNextNode can go on
// without being given it again.
CXMLWorkData* CXMLWorkData::getFirstNode(const char* name) const
{
    m_searchName = nameText(name);
    m_cursor = 0;
    return getNode();
}

// Opens the match at or after the cursor without stepping past it, so calling it twice in a row
// opens the same child twice.
CXMLWorkData* CXMLWorkData::getNode() const
{
    while (m_cursor < m_children.size() && m_children[m_cursor].name != m_searchName)
        ++m_cursor;
    if (m_cursor >= m_children.size())
        return nullptr;
    return new CXMLWorkData(m_core, m_document, m_children[m_cursor].node, m_send);
}

CXMLWorkData* CXMLWorkData::getNextNode() const
{
    if (m_cursor >= m_children.size())
        return nullptr;
    // Steps off the last match first, or getNode would find it again. With children A, B, A and
    // the search name A, the cursor stops at 0, then 2, then 3, where null ends the search.
    ++m_cursor;
    return getNode();
}

// ---- fonts ---------------------------------------------------------------------------------

int CXMLWorkData::writeFont(const char* name, const QFont& font)
{
    std::unique_ptr<CXMLWorkData> child(createNode(name, 0));
    // A font whose node cannot be opened is skipped silently; the result is 0 in both cases.
    if (!child)
        return 0;
    child->writeString("Family", font.family().toLocal8Bit().constData());
    child->writeInteger("Size", font.pointSize());
    // Weights are reduced to a flag: 63 is above 50, is stored as "1" and comes back from readFont
    // as 75.
    child->writeBool("Bold", font.weight() > 50);
    child->writeBool("Italic", font.style() != QFont::StyleNormal);
    child->writeBool("Strikeout", font.strikeOut());
    child->writeBool("Underline", font.underline());
    // Must happen before returning, since the child object is destroyed then and its unsent
    // attributes would go with it.
    child->writeParameters();
    return 0;
}

// Each property falls back to the default on its own, so a node that has just "Size" keeps the
// default's family and style. Without a node the default is returned whole.
QFont CXMLWorkData::readFont(const char* name, const QFont& defaultValue)
{
    std::unique_ptr<CXMLWorkData> child(createNode(name, 0));
    if (!child)
        return defaultValue;
    QString family;
    child->readString("Family", defaultValue.family(), family);
    const int size = child->readInteger("Size", defaultValue.pointSize());
    const bool bold = child->readBool("Bold", defaultValue.weight() > 50);
    const bool italic = child->readBool("Italic", defaultValue.style() != QFont::StyleNormal);
    const bool strikeOut = child->readBool("Strikeout", defaultValue.strikeOut());
    const bool underline = child->readBool("Underline", defaultValue.underline());
    QFont font(family, size);
    font.setWeight(bold ? 75 : 50);
    font.setStyle(italic ? QFont::StyleItalic : QFont::StyleNormal);
    font.setStrikeOut(strikeOut);
    font.setUnderline(underline);
    return font;
}

// Uses the same attribute names as the QFont version, but takes the size from logicalPointSize
// instead of from the QFont.
int CXMLWorkData::writeFont(const char* name, const CFxFontBase& font)
{
    std::unique_ptr<CXMLWorkData> child(createNode(name, 0));
    if (!child)
        return 0;
    const QFont& qfont = font.font();
    child->writeString("Family", qfont.family().toLocal8Bit().constData());
    child->writeInteger("Size", font.logicalPointSize());
    child->writeBool("Bold", qfont.weight() > 50);
    child->writeBool("Italic", qfont.style() != QFont::StyleNormal);
    child->writeBool("Strikeout", qfont.strikeOut());
    child->writeBool("Underline", qfont.underline());
    child->writeParameters();
    return 0;
}

void CXMLWorkData::readFont(const char* name, CFxFontBase& target, const CFxFontBase& defaultValue)
{
    const QFont& fallback = defaultValue.font();
    std::unique_ptr<CXMLWorkData> child(createNode(name, 0));
    // The values are gathered in locals before target is touched, so target and defaultValue may
    // be the same object. If no child can be opened, these defaults are applied to target as they
    // are.
    QString family = fallback.family();
    int size = defaultValue.logicalPointSize();
    bool bold = fallback.weight() > 50;
    bool italic = fallback.style() != QFont::StyleNormal;
    bool strikeOut = fallback.strikeOut();
    bool underline = fallback.underline();
    if (child) {
        child->readString("Family", fallback.family(), family);
        size = child->readInteger("Size", size);
        bold = child->readBool("Bold", bold);
        italic = child->readBool("Italic", italic);
        strikeOut = child->readBool("Strikeout", strikeOut);
        underline = child->readBool("Underline", underline);
    }
    target.setPointSize(size);
    target.setFamily(family);
    QFont& font = target.font();
    font.setWeight(bold ? 75 : 50);
    font.setStyle(italic ? QFont::StyleItalic : QFont::StyleNormal);
    font.setStrikeOut(strikeOut);
    font.setUnderline(underline);
}
