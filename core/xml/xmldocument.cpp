#include "core/xml/xmldocument.h"

#include "core/app/corecontext.h"
#include "core/xml/xmlprotector.h"
#include "modkit/records/xmlrecords.h"
#include "core/xml/xmlwriter.h"
#include "modkit/settings/brokenfile.h"
#include "modkit/settings/safefile.h"

#include <QBuffer>
#include <QFile>
#include <QTextCodec>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {
std::atomic<qint64> maxInputBytes{qint64(64) * 1024 * 1024};

// Collects a written text and refuses everything beyond a limit, so that a
// text the readers would refuse is never held whole.
class BoundedText : public QIODevice
{
public:
    BoundedText(QByteArray& bytes, qint64 limit) : m_bytes(bytes), m_limit(limit) {}
    bool overflowed() const { return m_overflowed; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        if (m_overflowed || qint64(m_bytes.size()) + length > m_limit) {
            m_overflowed = true;
            return -1;
        }
        m_bytes.append(data, int(length));
        return length;
    }

private:
    QByteArray& m_bytes;
    qint64 m_limit;
    bool m_overflowed = false;
};

bool isAttributeName(const QString& name)
{
    // "xmlns" would be read as a namespace declaration, not as an attribute.
    return xml::IsXmlName(name) && name != QLatin1String("xmlns");
}

// Names hold at most 254 bytes; a longer one is cut so that it reads back.
QString nameFromField(const char* field)
{
    return QString::fromLocal8Bit(field, int(strnlen(field, CORE_SZ_ITEM_NAME_BYTES - 1)));
}

// The inline value sits at an odd offset of the packed record: it is only
// ever moved with memcpy.
QString valueFromItem(const coreSzItem& item)
{
    if (item.inlineValue) {
        unsigned short text[CORE_SZ_ITEM_INLINE_UNITS];
        std::memcpy(text, &item.value, sizeof(text));
        int n = 0;
        while (n < CORE_SZ_ITEM_INLINE_UNITS && text[n])
            ++n;
        // Unit for unit: fromUtf16 would drop a leading byte-order mark.
        return QString(reinterpret_cast<const QChar*>(text), n);
    }
    if (!item.value.buffer)
        return QString();
    return QString(reinterpret_cast<const QChar*>(item.value.buffer), -1);
}

// Copies at most limit units, the terminator included; false when cut.
bool copyValue(void* destination, int limit, const QString& value)
{
    if (!destination || limit <= 0)
        return value.isEmpty() && limit > 0;
    const int n = std::min(int(value.size()), limit - 1);
    const unsigned short terminator = 0;
    std::memcpy(destination, value.utf16(), size_t(n) * 2);
    std::memcpy(static_cast<char*>(destination) + size_t(n) * 2, &terminator, 2);
    return n == value.size();
}

void fillItem(coreSzItem& item, const QString& name, const QString& value, int kind, void* node, bool& complete)
{
    const QByteArray bytes = name.toLocal8Bit();
    const int n = std::min(int(bytes.size()), CORE_SZ_ITEM_NAME_BYTES - 1);
    std::memcpy(item.name, bytes.constData(), size_t(n));
    // A longer name does not fit the field and is cut; the item still
    // stands for its parameter.
    item.name[n] = 0;
    bool copied;
    if (item.inlineValue) {
        const int limit = (item.capacity > 0 && item.capacity < CORE_SZ_ITEM_INLINE_UNITS) ? item.capacity
                                                                                           : CORE_SZ_ITEM_INLINE_UNITS;
        copied = copyValue(&item.value, limit, value);
    } else if (item.value.buffer) {
        copied = copyValue(item.value.buffer, item.capacity, value);
    } else {
        copied = true; // no buffer: nothing is copied
    }
    if (!copied)
        complete = false;
    item.kind = kind;
    item.nodeHandle = node;
}
} // namespace

// ---- elements -----------------------------------------------------------------

CCoreXmlNode* CCoreXmlNode::FirstChild(const QString& name)
{
    auto it = m_children.constFind(name);
    if (it != m_children.constEnd() && !it->isEmpty()) {
        m_positionList = name;
        m_positionIndex = 0;
        return it->first();
    }
    rewind();
    return nullptr;
}

CCoreXmlNode* CCoreXmlNode::NextChild()
{
    if (m_positionIndex < 0)
        return nullptr;
    auto it = m_children.constFind(m_positionList);
    if (it == m_children.constEnd() || m_positionIndex + 1 >= it->size())
        return nullptr;
    ++m_positionIndex;
    return it->at(m_positionIndex);
}

void CCoreXmlNode::AddChild(CCoreXmlNode* child)
{
    if (!child)
        return;
    m_children[child->Name()].append(child);
    rewind();
}

void CCoreXmlNode::RemoveChild(CCoreXmlNode* child)
{
    if (!child)
        return;
    auto it = m_children.find(child->Name());
    if (it != m_children.end()) {
        it->removeAll(child);
        if (it->isEmpty())
            m_children.erase(it);
    }
    rewind();
}

CCoreXmlAttribute* CCoreXmlNode::FindAttribute(const QString& name) const
{
    return m_attributes.value(name, nullptr);
}

void CCoreXmlNode::AddAttribute(CCoreXmlAttribute* attribute)
{
    if (!attribute || m_attributes.contains(attribute->name))
        return;
    m_attributes.insert(attribute->name, attribute);
}

void CCoreXmlNode::RemoveAttribute(const QString& name)
{
    m_attributes.remove(name);
}

void CCoreXmlNode::Clear()
{
    m_children.clear();
    m_attributes.clear();
    rewind();
}

int CCoreXmlNode::ChildElementCount() const
{
    int count = 0;
    for (const auto& list : m_children)
        count += list.size();
    return count;
}

// ---- document -------------------------------------------------------------------

qint64 CCoreXmlDocument::MaxInputBytes()
{
    return maxInputBytes.load();
}

void CCoreXmlDocument::SetMaxInputBytes(qint64 bytes)
{
    maxInputBytes.store(bytes);
}

CCoreXmlDocument::CCoreXmlDocument(const QString& fileName, bool noRead)
    : m_fileName(fileName), m_protector(std::make_shared<xml::ProtectorV1>()), m_writeOnly(noRead)
{
    if (!noRead)
        ReadFile();
}

CCoreXmlDocument::CCoreXmlDocument(const char* bytes, qint64 length) : m_protector(std::make_shared<xml::ProtectorV1>())
{
    parseBuffer(bytes, length);
}

CCoreXmlDocument::~CCoreXmlDocument()
{
    if (m_root) {
        Save(QString());
        m_root = nullptr;
    }
}

CCoreXmlNode* CCoreXmlDocument::NewElement(const QString& name)
{
    try {
        m_elements.emplace_back(new CCoreXmlNode(name));
        return m_elements.back().get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CCoreXmlAttribute* CCoreXmlDocument::NewAttribute(const QString& name, const QString& value)
{
    try {
        m_attributes.emplace_back(new CCoreXmlAttribute(name, value));
        return m_attributes.back().get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CCoreXmlNode* CCoreXmlDocument::FindElement(CCoreXmlNode* parent, const QString& name) const
{
    if (parent)
        return parent->FirstChild(name);
    if (m_root && m_root->Name() == name)
        return m_root;
    return nullptr;
}

CCoreXmlNode* CCoreXmlDocument::CreateElement(CCoreXmlNode* parent, const QString& name, int force)
{
    const QString coded = m_protector->EncodeName(name);
    if (parent) {
        if (force != 1) {
            if (CCoreXmlNode* found = parent->FirstChild(coded))
                return found;
        }
        CCoreXmlNode* created = NewElement(coded);
        if (created)
            parent->AddChild(created);
        return created;
    }
    if (m_root && m_root->Name() == coded)
        return m_root;
    if (m_root && m_rootFromFile && m_servedByBackup) {
        // The backup holds a document of another kind: it is no copy of
        // this one, and stays as it is.
        m_rootFromFile = false;
        m_servedByBackup = false;
        m_readFromGoodCopy = false;
    } else if (m_root && m_rootFromFile) {
        // The file is a well-formed document, but of another kind: the
        // user's bytes are kept aside before this one takes its place.
        m_rootFromFile = false;
        m_readFromGoodCopy = false;
        const QString found = m_root->Name();
        SetAside(QStringLiteral("holds a document of another kind (%1)").arg(found));
    }
    CCoreXmlNode* created = NewElement(coded);
    if (created)
        m_root = created;
    return created;
}

QString CCoreXmlDocument::BackupName(const QString& fileName)
{
    if (fileName.size() < 3)
        return fileName + "bak";
    return fileName.left(fileName.size() - 3) + "bak";
}

QString CCoreXmlDocument::label() const
{
    return m_fileName.isEmpty() ? QStringLiteral("copied text") : m_fileName;
}

int CCoreXmlDocument::TreeDepth(const CCoreXmlNode* root, int limit)
{
    if (!root)
        return 0;
    std::vector<std::pair<const CCoreXmlNode*, int>> pending;
    pending.emplace_back(root, 1);
    int deepest = 0;
    while (!pending.empty()) {
        const auto entry = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, entry.second);
        if (entry.second > limit)
            return entry.second;
        for (const auto& list : entry.first->Children())
            for (const CCoreXmlNode* child : list)
                pending.emplace_back(child, entry.second + 1);
    }
    return deepest;
}

bool CCoreXmlDocument::render(QByteArray& text, int codecType, QTextCodec* codec, const QString& header, bool terminate,
                              QString& refusal) const
{
    text.clear();
    if (TreeDepth(m_root, MaxDepth) > MaxDepth) {
        refusal = QString("nested deeper than %1 elements").arg(int(MaxDepth));
        return false;
    }
    // The indent grows with the depth, so a deep document the reader took
    // can come out longer than the reader takes. Such a document is written
    // again without indent, which the reader takes alike; only a text still
    // too long then is refused.
    for (const bool indented : {true, false}) {
        text.clear();
        BoundedText device(text, MaxInputBytes());
        device.open(QIODevice::WriteOnly);
        QTextStream stream(&device);
        {
            CCoreXmlWriter writer(&stream, codecType, codec, header);
            writer.setLineEndAfterTags(true);
            writer.setIndented(indented);
            WriteNode(writer, m_root, label());
        }
        if (terminate)
            stream << QChar(0) << QChar(0);
        stream.flush();
        if (!device.overflowed() && stream.status() == QTextStream::Ok)
            return true;
    }
    refusal = QString("text longer than %1 bytes").arg(MaxInputBytes());
    text.clear();
    return false;
}

namespace {
void saveLogLine(const QString& line)
{
    CoreTextLog().addMessage(line, 0);
}

// Once a save has written the settings read from a good copy, the backup is
// no longer the only one and goes; a folder there is nobody's backup and
// stays. The name is removed as itself, never what a link there leads to.
void removeBackup(const QString& backup)
{
    struct stat info;
    const QByteArray name = QFile::encodeName(backup);
    if (::lstat(name.constData(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)))
        ::unlink(name.constData());
}
} // namespace

QString CCoreXmlDocument::ReadOnlyNotice()
{
    return QStringLiteral("is read-only: it is read, and left as it is (changes are not saved to it)");
}

bool CCoreXmlDocument::Save(const QString& header)
{
    // A file the trader picked to read is never written, whatever the
    // reading made of it.
    if (m_unchanged || !m_root || m_fileName.isEmpty() || m_picked)
        return true;
    // A file this run left unread (no permission, say) is not saved to by
    // a document opened only to write it either: the user was told at the
    // read that it is not saved to, and hears nothing more of it.
    if (m_keepOff || (m_writeOnly && fx::FileLeftUnread(m_fileName))) {
        CoreTextLog().addMessage("Error in <CCoreXmlDocument::Save> " + m_fileName +
                                     " was not read and is not written over",
                                 0);
        return false;
    }

    // The text is made before anything is touched: a document that the next
    // read would refuse is not written, and the previous file stays.
    QByteArray text;
    QString refusal;
    if (!render(text, 0, QTextCodec::codecForName("utf8"), header.isEmpty() ? QString(DefaultHeader()) : header, false,
                refusal)) {
        CoreTextLog().addMessage("Error in <CCoreXmlDocument::Save> " + m_fileName + " not written: " + refusal, 0);
        return false;
    }

    // The previous version stays at the path until the whole new text has
    // replaced it: a write cut short (a full disk, a quota, the program
    // killed at the close) leaves it as it was.
    fx::FileSave saved = fx::SaveFile(m_fileName, text, fx::LinkRule::FollowToPlainFile);
    if (saved.outcome == fx::SaveOutcome::NotPlainFile) {
        // A folder or the like was put there after the read: it is kept
        // aside like a damaged file, and the name is free for the save.
        if (fx::SetBrokenFileAside(m_fileName, saved.why, &saveLogLine).isEmpty())
            return false;
        saved = fx::SaveFile(m_fileName, text, fx::LinkRule::FollowToPlainFile);
    }
    switch (saved.outcome) {
    case fx::SaveOutcome::Saved:
        if (m_readFromGoodCopy)
            removeBackup(BackupPath());
        m_servedByBackup = false;
        return true;
    case fx::SaveOutcome::ReadOnly:
        // Said as it is: a document opened only to be written never read it.
        fx::TellFileOnce(m_fileName, QStringLiteral("is read-only: left as it is, and changes are not saved to it"),
                         &saveLogLine);
        return false;
    case fx::SaveOutcome::NotPlainFile:
    case fx::SaveOutcome::Failed:
        break;
    }
    CoreTextLog().addMessage("Error in <CCoreXmlDocument::Save> " + m_fileName + " " + saved.why, 0);
    // What the user changed since the last good save is not on disk (a full
    // disk, a quota): he hears of it, once a run, and the previous version
    // is what the next start reads.
    fx::TellFileOnce(m_fileName, fx::SaveFailedNotice(saved.why), &saveLogLine);
    return false;
}


void CCoreXmlDocument::WriteNode(CCoreXmlWriter& writer, const CCoreXmlNode* node, const QString& label)
{
    using Lists = QMap<QString, QList<CCoreXmlNode*>>;
    struct Frame
    {
        const CCoreXmlNode* node;
        QString coded;
        Lists::const_iterator list;
        int index;
    };
    std::vector<Frame> open;
    const auto start = [&](const CCoreXmlNode* element) {
        const QString coded = writer.protector().EncodeName(element->Name());
        if (!xml::NameHasCodes(element->Name()) || !xml::IsXmlName(coded)) {
            CoreTextLog().addMessage("Error in <CCoreXmlDocument::WriteNode> " + label + ": element name " +
                                         element->Name().toUtf8().toPercentEncoding() +
                                         " cannot be written, left out with its contents",
                                     0);
            return;
        }
        QMap<QString, QString> attributes;
        for (const CCoreXmlAttribute* attribute : element->Attributes()) {
            if (isAttributeName(attribute->name))
                attributes.insert(attribute->name, attribute->value);
            else
                CoreTextLog().addMessage("Error in <CCoreXmlDocument::WriteNode> " + label + ": attribute name " +
                                             attribute->name.toUtf8().toPercentEncoding() + " cannot be written",
                                         0);
        }
        writer.StartCodedElement(coded, attributes);
        open.push_back(Frame{element, coded, element->Children().constBegin(), 0});
    };
    if (!node)
        return;
    start(node);
    while (!open.empty() && !writer.failed()) {
        Frame& top = open.back();
        if (top.list == top.node->Children().constEnd()) {
            writer.EndCodedElement(top.coded);
            open.pop_back();
        } else if (top.index >= top.list->size()) {
            ++top.list;
            top.index = 0;
        } else {
            start(top.list->at(top.index++));
        }
    }
}

int CCoreXmlDocument::SerializeToBuffer()
{
    m_textBuffer.clear();
    if (m_root) {
        QString refusal;
        if (render(m_textBuffer, 2, nullptr, QString(), true, refusal))
            return m_textBuffer.size();
        // A text that pasting would refuse is not handed out: the copy is
        // empty, as for a document without a root.
        CoreTextLog().addMessage("Error in <CCoreXmlDocument::SerializeToBuffer> not copied: " + refusal, 0);
    }
    QBuffer device(&m_textBuffer);
    device.open(QIODevice::WriteOnly);
    QTextStream stream(&device);
    stream << QChar(0) << QChar(0);
    stream.flush();
    device.close();
    return m_textBuffer.size();
}

void CCoreXmlDocument::CopyBuffer(void* destination) const
{
    if (destination && !m_textBuffer.isEmpty())
        std::memcpy(destination, m_textBuffer.constData(), size_t(m_textBuffer.size()));
}

// ---- parameters -------------------------------------------------------------------

int CCoreXmlDocument::ParameterCount(const CCoreXmlNode* node)
{
    return node ? node->AttributeCount() + node->ChildElementCount() : 0;
}

int CCoreXmlDocument::ReadParameters(CCoreXmlNode* node, coreSzItem* items, int count)
{
    // The caller's array was sized from the node's count: a node that changed
    // since is refused rather than written past the array, and a value longer
    // than its buffer is cut and reported.
    if (!node || !items || count != ParameterCount(node))
        return 1;
    bool complete = true;
    int index = 0;
    for (const CCoreXmlAttribute* attribute : node->Attributes())
        fillItem(items[index++], attribute->name, attribute->value, 0, node, complete);
    for (const auto& list : node->Children())
        for (CCoreXmlNode* child : list)
            fillItem(items[index++], child->Name(), child->Text(), 1, child, complete);
    return complete ? 0 : 1;
}

int CCoreXmlDocument::GetValueSizes(const CCoreXmlNode* node, int32_t* sizes, int count)
{
    if (!node || count != ParameterCount(node))
        return 1;
    if (!sizes)
        return 0;
    int index = 0;
    for (const CCoreXmlAttribute* attribute : node->Attributes())
        sizes[index++] = int32_t(attribute->value.size() + 1);
    for (const auto& list : node->Children())
        for (const CCoreXmlNode* child : list)
            sizes[index++] = int32_t(child->Text().size() + 1);
    return 0;
}

void CCoreXmlDocument::WriteParameters(CCoreXmlNode* node, const coreSzItem* items, int count)
{
    m_unchanged = false;
    if (!node || !items || count <= 0)
        return;
    QString remembered;
    bool haveRemembered = false;
    for (int i = 0; i < count; ++i) {
        const coreSzItem& item = items[i];
        const QString name = nameFromField(item.name);
        const QString value = valueFromItem(item);
        if (item.kind != 0) {
            CCoreXmlNode* target;
            if (haveRemembered && name == remembered) {
                target = node->NextChild();
            } else {
                remembered = name;
                haveRemembered = true;
                target = node->FirstChild(name);
            }
            if (target) {
                target->SetText(value);
            } else if (CCoreXmlNode* created = NewElement(name)) {
                created->SetText(value);
                node->AddChild(created);
            }
        } else {
            if (CCoreXmlAttribute* attribute = node->FindAttribute(name))
                attribute->value = value;
            else if (CCoreXmlAttribute* created = NewAttribute(name, value))
                node->AddAttribute(created);
        }
    }
}
