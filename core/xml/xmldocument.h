// The XML documents that the core holds for the modules: a tree of elements
// with attributes. Persistent data lives in element names and attribute
// values only; element text exists in memory and is never written.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <xercesc/util/XercesDefs.hpp>

#include <cstdint>
#include <memory>
#include <vector>

XERCES_CPP_NAMESPACE_BEGIN
class InputSource;
XERCES_CPP_NAMESPACE_END

namespace xml {
class Protector;
class Encoder;
} // namespace xml

class CCoreXmlWriter;
class QTextCodec;
struct coreSzItem;

class CCoreXmlAttribute
{
public:
    CCoreXmlAttribute(const QString& name_, const QString& value_) : name(name_), value(value_) {}
    QString name;
    QString value;
};

class CCoreXmlNode
{
public:
    explicit CCoreXmlNode(const QString& name) : m_name(name) {}

    const QString& Name() const { return m_name; }
    const QString& Text() const { return m_text; }
    void SetText(const QString& text) { m_text = text; }

    CCoreXmlNode* FirstChild(const QString& name);
    CCoreXmlNode* NextChild();
    void AddChild(CCoreXmlNode* child);
    void RemoveChild(CCoreXmlNode* child);
    CCoreXmlAttribute* FindAttribute(const QString& name) const;
    void AddAttribute(CCoreXmlAttribute* attribute);
    void RemoveAttribute(const QString& name);
    void Clear();
    int AttributeCount() const { return m_attributes.size(); }
    int ChildElementCount() const;

    const QMap<QString, QList<CCoreXmlNode*>>& Children() const { return m_children; }
    const QMap<QString, CCoreXmlAttribute*>& Attributes() const { return m_attributes; }

private:
    void rewind()
    {
        m_positionList.clear();
        m_positionIndex = -1;
    }

    QString m_name;
    QString m_text;
    QMap<QString, QList<CCoreXmlNode*>> m_children;
    QMap<QString, CCoreXmlAttribute*> m_attributes;
    // Position of the last FirstChild/NextChild result, kept by list name so
    // that it never points into a list that was dropped; index -1 is at end.
    QString m_positionList;
    int m_positionIndex = -1;
};

class CCoreXmlDocument
{
public:
    // A document for a file; unless noRead, the file is read when it exists.
    CCoreXmlDocument(const QString& fileName, bool noRead);
    // A document parsed from bytes; null bytes give an empty document.
    CCoreXmlDocument(const char* bytes, qint64 length);
    ~CCoreXmlDocument();
    CCoreXmlDocument(const CCoreXmlDocument&) = delete;
    CCoreXmlDocument& operator=(const CCoreXmlDocument&) = delete;

    // Writes the file through a temporary file renamed over it; false when
    // the write failed (the previous version then stays whole at the path)
    // or the user made the file read-only (left as it is, said once).
    bool Save(const QString& header);
    int SerializeToBuffer();
    void CopyBuffer(void* destination) const;
    const QByteArray& TextBuffer() const { return m_textBuffer; }
    void DetachRoot() { m_root = nullptr; }

    CCoreXmlNode* Root() const { return m_root; }
    CCoreXmlNode* FindElement(CCoreXmlNode* parent, const QString& name) const;
    CCoreXmlNode* CreateElement(CCoreXmlNode* parent, const QString& name, int force);

    // The parameter operations of the node service.
    void WriteParameters(CCoreXmlNode* node, const coreSzItem* items, int count);
    // 0 done; 1 when the count no longer matches the node (nothing written)
    // or a name or value had to be cut to the caller's room.
    static int ReadParameters(CCoreXmlNode* node, coreSzItem* items, int count);
    static int GetValueSizes(const CCoreXmlNode* node, int32_t* sizes, int count);
    static int ParameterCount(const CCoreXmlNode* node);

    const QString& FileName() const { return m_fileName; }
    // Read as a file the trader picked (fx::PickedFileRead): taken as it is,
    // never written; true here when it could not be read, and is not used.
    bool PickedButUnread() const { return m_picked && !m_root; }
    bool Unchanged() const { return m_unchanged; }
    void SetUnchanged(bool unchanged) { m_unchanged = unchanged; }

    // Element and attribute stores: null when nothing can be allocated.
    CCoreXmlNode* NewElement(const QString& name);
    CCoreXmlAttribute* NewAttribute(const QString& name, const QString& value);

    // Readers.
    void ReadFile();
    void ReadPickedFile();
    // A file there but unreadable is moved aside before any save replaces it.
    void SetAside(const QString& why);
    // A file there that could not be opened or read is left as it is, and
    // this document is never saved over it.
    void LeaveUnread(const QString& why);
    // The backup beside the file (its name with "bak" for the last three
    // characters), in the folder of the path itself.
    QString BackupPath() const;
    // The file at the path is damaged (or missing, when why is empty): a
    // backup that reads well serves in its place, said once.
    void ReadDamaged(const QString& why);
    // What ReadFile does with the file's bytes: the form is told from the
    // first lines, and a current text that does not parse is repaired and
    // parsed again. The repaired text replaces the file only with writeBack.
    void ReadText(const QByteArray& text, bool writeBack);
    void ReadOldFormat();
    void ReadOldFormat(const QByteArray& text);
    void ParseSource(const XERCES_CPP_NAMESPACE::InputSource& source, const std::shared_ptr<xml::Encoder>& encoder);
    bool RepairFile();

    // Writes a subtree, without recursion. An element whose name cannot be
    // written as itself is left out with its subtree, and an attribute whose
    // name is no XML name is left out: each is logged under the label.
    static void WriteNode(CCoreXmlWriter& writer, const CCoreXmlNode* node, const QString& label = QString());
    static const char* DefaultHeader() { return "<?tolmar subst=\"1.0\"?>"; }
    static QString BackupName(const QString& fileName);

    // Documents come from users and from other programs: anything larger
    // than this is not parsed. Tests may lower it.
    static qint64 MaxInputBytes();
    static void SetMaxInputBytes(qint64 bytes);
    // No document of the system nests nearly as deep; a deeper text is
    // refused by both readers and never written, so that neither reading nor
    // writing costs more than this many levels.
    enum { MaxDepth = 256 };
    // Depth of a tree (the root alone is 1), counted up to limit + 1.
    static int TreeDepth(const CCoreXmlNode* root, int limit);

private:
    void parseBuffer(const char* bytes, qint64 length);
    // The text of the whole tree, bounded so that the readers accept it;
    // false with the reason when the tree is too deep or the text too long.
    bool render(QByteArray& text, int codecType, QTextCodec* codec, const QString& header, bool terminate,
                QString& refusal) const;
    QString label() const;
    // What the log and the user hear, once, of a document made read-only.
    static QString ReadOnlyNotice();

    CCoreXmlNode* m_root = nullptr;
    std::vector<std::unique_ptr<CCoreXmlNode>> m_elements;
    std::vector<std::unique_ptr<CCoreXmlAttribute>> m_attributes;
    QString m_fileName;
    std::shared_ptr<xml::Protector> m_protector;
    QByteArray m_textBuffer;
    bool m_unchanged = true;
    // The file could be neither read nor moved aside: it is never saved over.
    bool m_keepOff = false;
    // Opened only to be written: it knows nothing of the file but what this
    // run's readers found.
    bool m_writeOnly = false;
    // The root was read from the file: a root of another name put in its
    // place means the file held a document of another kind.
    bool m_rootFromFile = false;
    // The document was read from a good copy (the file, or its backup in
    // its place): once it is saved, the backup is no longer the only good
    // copy and goes.
    bool m_readFromGoodCopy = false;
    bool m_servedByBackup = false;
    // A file the trader picked to read: left as it is, in its folder too.
    bool m_picked = false;
};
