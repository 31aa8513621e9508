#include "core/xml/xmlreader.h"

#include "core/app/corecontext.h"
#include "core/xml/xmldocument.h"
#include "core/xml/xmlprotector.h"
#include "modkit/settings/brokenfile.h"
#include "modkit/settings/safefile.h"

#include <QBuffer>
#include <QTextStream>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>


#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

XERCES_CPP_NAMESPACE_USE

namespace {

QString fromXml(const XMLCh* text)
{
    // Unit for unit: fromUtf16 would drop a leading byte-order mark of a value.
    return text ? QString(reinterpret_cast<const QChar*>(text), -1) : QString();
}

// Documents reach the core from users and other programs: no entity is ever
// fetched from outside the text itself.
class NoExternalEntities : public EntityResolver
{
public:
    InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override
    {
        static const XMLByte nothing[1] = {0};
        return new MemBufInputSource(nothing, 0, "empty_entity", false);
    }
};

// The library gives every parse a reader of its own whose buffers take over
// 150 KB, and frees it at the end: a fresh mapping of memory, and its pages
// faulted in, for every document. The memory of a kept parser keeps the last
// such block for the next parse; everything else comes and goes as usual.
// Used by one thread at a time, as its parsers are.
class KeepLargeBlock : public MemoryManager
{
public:
    KeepLargeBlock() = default;
    KeepLargeBlock(const KeepLargeBlock&) = delete;
    KeepLargeBlock& operator=(const KeepLargeBlock&) = delete;
    ~KeepLargeBlock() override { ::operator delete(m_kept); }

    MemoryManager* getExceptionMemoryManager() override { return XMLPlatformUtils::fgMemoryManager; }

    void* allocate(XMLSize_t size) override
    {
        if (m_kept && size == m_keptSize) {
            char* block = m_kept;
            m_kept = nullptr;
            return block + kHeader;
        }
        if (size > std::numeric_limits<XMLSize_t>::max() - kHeader)
            throw OutOfMemoryException();
        char* block;
        try {
            block = static_cast<char*>(::operator new(size + kHeader));
        } catch (const std::bad_alloc&) {
            throw OutOfMemoryException();
        }
        std::memcpy(block, &size, sizeof(size));
        return block + kHeader;
    }

    void deallocate(void* p) override
    {
        if (!p)
            return;
        char* block = static_cast<char*>(p) - kHeader;
        XMLSize_t size;
        std::memcpy(&size, block, sizeof(size));
        if (size >= kLarge) {
            ::operator delete(m_kept);
            m_kept = block;
            m_keptSize = size;
            return;
        }
        ::operator delete(block);
    }

private:
    // The size before each block, in room that keeps the block aligned.
    static constexpr size_t kHeader = alignof(std::max_align_t);
    static constexpr XMLSize_t kLarge = 64 * 1024;
    char* m_kept = nullptr;
    XMLSize_t m_keptSize = 0;
};

std::unique_ptr<SAX2XMLReader> newReader(MemoryManager* memory)
{
    std::unique_ptr<SAX2XMLReader> reader(
        XMLReaderFactory::createXMLReader(memory ? memory : XMLPlatformUtils::fgMemoryManager));
    reader->setFeature(XMLUni::fgXercesContinueAfterFatalError, true);
    // Xerces loads an external DTD whenever it validates, whatever the
    // DTD switch says; these documents carry no grammar to validate against.
    reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
    reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    return reader;
}

thread_local xml::ParserReuse* t_parserReuse = nullptr;

} // namespace

namespace xml {

ParserReuse::ParserReuse() : m_memory(std::make_unique<KeepLargeBlock>()), m_outer(t_parserReuse)
{
    t_parserReuse = this;
}

ParserReuse::~ParserReuse()
{
    t_parserReuse = m_outer;
}

std::unique_ptr<SAX2XMLReader> ParserReuse::take()
{
    return std::move(m_reader);
}

void ParserReuse::giveBack(std::unique_ptr<SAX2XMLReader> reader)
{
    m_reader = std::move(reader);
}

ParserReuse* ParserReuse::current()
{
    return t_parserReuse;
}

XercescXmlHandler::XercescXmlHandler(CCoreXmlDocument* document)
    : m_document(document), m_encoder(std::make_shared<EmptyEncoder>()), m_protector(std::make_shared<ProtectorV1>())
{
}

void XercescXmlHandler::startDocument()
{
    m_current = nullptr;
}

void XercescXmlHandler::startElement(const XMLCh*, const XMLCh* localName, const XMLCh*, const Attributes& attributes)
{
    if (m_depth >= CCoreXmlDocument::MaxDepth)
        throw RefusedDocument(QString("nested deeper than %1 elements").arg(int(CCoreXmlDocument::MaxDepth)));
    ++m_depth;
    if (m_skipping > 0) {
        ++m_skipping;
        return;
    }
    const QString coded = fromXml(localName);
    const QString name = m_encoder->Convert(m_protector->DecodeName(coded));
    if (!NameHasCodes(name)) {
        // Written back, such a name would make a file that cannot be read.
        CoreTextLog().addMessage(
            "Error in <xml::XercescXmlHandler::startElement> " +
                (m_document->FileName().isEmpty() ? QString("copied text") : m_document->FileName()) +
                ": element name " + coded + " refused, left out with its contents",
            0);
        m_skipping = 1;
        return;
    }
    CCoreXmlNode* element = m_document->NewElement(name);
    if (!element)
        throw XercescXmlHandlerError("no memory for an element");
    m_current = element;
    m_stack.push_back(element);
    const XMLSize_t count = attributes.getLength();
    for (XMLSize_t i = 0; i < count; ++i) {
        CCoreXmlAttribute* attribute =
            m_document->NewAttribute(m_encoder->Convert(fromXml(attributes.getLocalName(i))),
                                     m_encoder->Convert(m_protector->UnescapeValue(fromXml(attributes.getValue(i)))));
        if (attribute)
            element->AddAttribute(attribute);
    }
}

void XercescXmlHandler::endElement(const XMLCh*, const XMLCh*, const XMLCh*)
{
    if (m_depth > 0)
        --m_depth;
    if (m_skipping > 0) {
        --m_skipping;
        return;
    }
    if (m_stack.isEmpty())
        return;
    m_stack.pop_back();
    if (m_stack.isEmpty())
        return;
    CCoreXmlNode* parent = m_stack.back();
    parent->AddChild(m_current);
    m_current = parent;
}

void XercescXmlHandler::processingInstruction(const XMLCh* target, const XMLCh* data)
{
    if (fromXml(target) == "tolmar" && fromXml(data).contains("subst=\"1.0\""))
        m_protector = std::make_shared<ProtectorV2>();
}

void XercescXmlHandler::fatalError(const SAXParseException& error)
{
    char* text = XMLString::transcode(error.getMessage());
    const QString message = QString::fromLocal8Bit(text);
    XMLString::release(&text);
    throw XercescXmlHandlerError(message);
}

} // namespace xml

void CCoreXmlDocument::parseBuffer(const char* bytes, qint64 length)
{
    if (!bytes || length <= 0 || length > MaxInputBytes())
        return;
    try {
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes), XMLSize_t(length), "fake_system_id", false);
        ParseSource(source, std::make_shared<xml::EmptyEncoder>());
    } catch (...) {
        m_root = nullptr;
    }
}

void CCoreXmlDocument::ParseSource(const InputSource& source, const std::shared_ptr<xml::Encoder>& encoder)
{
    m_root = nullptr;
    xml::XercescXmlHandler handler(this);
    handler.setEncoder(encoder);
    NoExternalEntities resolver;
    SecurityManager security;
    security.setEntityExpansionLimit(xml::EntityExpansionLimit);
    xml::ParserReuse* reuse = xml::ParserReuse::current();
    std::unique_ptr<SAX2XMLReader> reader = reuse ? reuse->take() : nullptr;
    if (!reader)
        reader = newReader(reuse ? reuse->memory() : nullptr);
    reader->setProperty(XMLUni::fgXercesSecurityManager, &security);
    reader->setEntityResolver(&resolver);
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    // A kept parser goes back without this parse's handlers, which end here,
    // however the parse ended; the library resets everything else at the
    // next start. After running out of memory it stays marked as parsing and
    // is dropped.
    bool keep = true;
    struct GiveBack
    {
        xml::ParserReuse* reuse;
        std::unique_ptr<SAX2XMLReader>& reader;
        const bool& keep;
        ~GiveBack()
        {
            if (!reuse || !keep)
                return;
            try {
                reader->setErrorHandler(nullptr);
                reader->setContentHandler(nullptr);
                reader->setEntityResolver(nullptr);
                reader->setProperty(XMLUni::fgXercesSecurityManager, nullptr);
                reuse->giveBack(std::move(reader));
            } catch (...) {
                // Refused while it still counts as parsing: not kept.
            }
        }
    } giveBack{reuse, reader, keep};
    try {
        reader->parse(source);
        m_root = handler.current();
    } catch (const XMLException&) {
        m_root = nullptr;
    } catch (const SAXParseException&) {
        m_root = nullptr;
    } catch (const OutOfMemoryException&) {
        keep = false;
        m_root = nullptr;
    } catch (const xml::XercescXmlHandler::RefusedDocument& refused) {
        m_root = nullptr;
        CoreTextLog().addMessage(
            "Error in <CCoreXmlDocument::ParseSource> " + label() + " refused: " + refused.message(), 0);
    }
}

namespace {
// Control characters other than tab and the line ends become blanks, and
// every line ends in "\n"; false when the text could not be read or made
// whole.
bool repairedText(const QByteArray& text, QByteArray& repaired)
{
    QBuffer in;
    in.setData(text);
    repaired.clear();
    QBuffer out(&repaired);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text) || !out.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream reader(&in);
    QTextStream writer(&out);
    while (!reader.atEnd()) {
        QString line = reader.readLine();
        for (QChar& c : line) {
            const ushort u = c.unicode();
            if (u <= 31 && u != 9 && u != 10 && u != 13)
                c = QChar(' ');
        }
        writer << line << '\n';
    }
    writer.flush();
    return writer.status() == QTextStream::Ok && reader.status() == QTextStream::Ok;
}

// The repaired text replaces the file whole, or not at all; a document the
// user made read-only keeps its bytes, and the repair stays in memory.
bool replaceFile(const QString& fileName, const QByteArray& text)
{
    const fx::FileSave saved = fx::SaveFile(fileName, text, fx::LinkRule::FollowToPlainFile);
    if (saved.outcome == fx::SaveOutcome::ReadOnly)
        return true;
    if (saved.outcome != fx::SaveOutcome::Saved)
        CoreTextLog().addMessage("Error in <CCoreXmlDocument::RepairFile> " + fileName + " " + saved.why, 0);
    return saved.outcome == fx::SaveOutcome::Saved;
}

// The moved file is named in the core's own log, once.
void coreLogLine(const QString& line)
{
    CoreTextLog().addMessage(line, 0);
}
} // namespace

QString CCoreXmlDocument::BackupPath() const
{
    const int slash = m_fileName.lastIndexOf(QLatin1Char('/'));
    return m_fileName.left(slash + 1) + BackupName(m_fileName.mid(slash + 1));
}

void CCoreXmlDocument::ReadPickedFile()
{
    m_picked = true;
    // Whatever stands beside it, and the file itself, is the trader's: a
    // damaged file is not used (and not moved aside), an old form is read
    // and not written back in the new one.
    const fx::FileRead found =
        fx::ReadFileSafely(m_fileName, MaxInputBytes(), fx::LinkRule::FollowToPlainFile, fx::CutSaves::Leave);
    if (found.outcome == fx::ReadOutcome::Read)
        ReadText(found.bytes, false);
    m_rootFromFile = m_root != nullptr;
    if (!m_root)
        CoreTextLog().addMessage("Error in <CCoreXmlDocument::ReadPickedFile> " + m_fileName + " " +
                                     (found.outcome == fx::ReadOutcome::Read ? QStringLiteral("could not be parsed")
                                          : found.why.isEmpty()              ? QStringLiteral("is missing")
                                                                             : found.why) +
                                     "; not used, and left as it is",
                                 0);
}

void CCoreXmlDocument::ReadFile()
{
    if (m_fileName.isEmpty())
        return;
    if (fx::IsPickedFileRead(m_fileName)) {
        ReadPickedFile();
        return;
    }
    // Only a plain file holds settings, or a link to one the user keeps
    // elsewhere; nothing at the path is waited on. A folder, a pipe, a
    // device, or a link that leads to none of them or nowhere, is set aside
    // like a damaged file, so that the save finds the name free.
    const fx::FileRead found =
        fx::ReadFileSafely(m_fileName, MaxInputBytes(), fx::LinkRule::FollowToPlainFile, fx::CutSaves::Clear);
    switch (found.outcome) {
    case fx::ReadOutcome::Nothing:
        ReadDamaged(QString());
        return;
    case fx::ReadOutcome::Unreadable:
        LeaveUnread(found.why);
        return;
    case fx::ReadOutcome::NotPlainFile:
    case fx::ReadOutcome::TooLarge:
        ReadDamaged(found.why);
        return;
    case fx::ReadOutcome::Read:
        break;
    }
    ReadText(found.bytes, true);
    if (!m_root) {
        ReadDamaged(QStringLiteral("could not be parsed"));
        return;
    }
    m_rootFromFile = true;
    m_readFromGoodCopy = true;
    if (fx::FileIsReadOnly(m_fileName, fx::LinkRule::FollowToPlainFile))
        fx::TellFileOnce(m_fileName, ReadOnlyNotice(), &coreLogLine);
}

void CCoreXmlDocument::ReadDamaged(const QString& why)
{
    m_root = nullptr;
    m_rootFromFile = false;
    // A save cut short by an older version of the program left the
    // previous file under the backup name: the backup is read (never
    // repaired in place), and stays until a save has put its settings back.
    const QString backup = BackupPath();
    const fx::FileRead found =
        fx::ReadFileSafely(backup, MaxInputBytes(), fx::LinkRule::FollowToPlainFile, fx::CutSaves::Leave);
    CCoreXmlNode* served = nullptr;
    if (found.outcome == fx::ReadOutcome::Read) {
        ReadText(found.bytes, false);
        served = m_root;
        m_root = nullptr;
    }
    if (why.isEmpty()) {
        if (served)
            fx::TellFileOnce(m_fileName, QStringLiteral("is missing: its backup %1 is used in its place").arg(backup),
                             &coreLogLine);
    } else {
        SetAside(served ? QStringLiteral("%1; its backup %2 is used in its place").arg(why, backup) : why);
    }
    if (!served)
        return;
    m_root = served;
    m_rootFromFile = true;
    m_servedByBackup = true;
    m_readFromGoodCopy = true;
    // The settings go back to the path at the next save, changed or not.
    m_unchanged = false;
}

void CCoreXmlDocument::SetAside(const QString& why)
{
    m_root = nullptr;
    m_rootFromFile = false;
    // The user's settings stay in the moved file; defaults are written in
    // its place only once it is safe.
    if (fx::SetBrokenFileAside(m_fileName, why, &coreLogLine).isEmpty())
        m_keepOff = true;
}

void CCoreXmlDocument::LeaveUnread(const QString& why)
{
    // Nothing is known about the bytes: the file stays, and this run never
    // saves over it.
    m_root = nullptr;
    m_rootFromFile = false;
    m_keepOff = true;
    fx::TellFileLeftUnread(m_fileName, why, &coreLogLine);
}

void CCoreXmlDocument::ReadText(const QByteArray& text, bool writeBack)
{
    std::shared_ptr<xml::Encoder> encoder = xml::ChooseEncoder(QString());
    bool current = false;
    {
        QBuffer device;
        device.setData(text);
        if (device.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream in(&device);
            bool declarationSeen = false;
            for (int i = 0; i < 10 && !in.atEnd(); ++i) {
                const QString line = in.readLine();
                if (!declarationSeen && line.contains("<?xml", Qt::CaseInsensitive)) {
                    declarationSeen = true;
                    encoder = xml::ChooseEncoder(line);
                }
                if (line.contains("<?tolmar", Qt::CaseInsensitive))
                    current = true;
            }
        }
    }
    if (!current) {
        ReadOldFormat(text);
        m_unchanged = false;
        return;
    }

    const std::u16string widePath = m_fileName.toStdU16String();
    const auto parse = [&](const QByteArray& bytes) {
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.constData()), XMLSize_t(bytes.size()),
                                 reinterpret_cast<const XMLCh*>(widePath.c_str()), false);
        ParseSource(source, encoder);
    };
    try {
        parse(text);
        return;
    } catch (const xml::XercescXmlHandler::XercescXmlHandlerError&) {
        m_root = nullptr;
    } catch (...) {
        m_root = nullptr;
        return;
    }
    QByteArray repaired;
    if (!repairedText(text, repaired))
        return;
    try {
        parse(repaired);
        if (m_root)
            m_unchanged = false;
    } catch (...) {
        m_root = nullptr;
    }
    // Only a repair that reads is written back: a failed one leaves the
    // user's bytes as they were, to be kept aside whole.
    if (m_root && writeBack && !replaceFile(m_fileName, repaired))
        m_root = nullptr;
}

bool CCoreXmlDocument::RepairFile()
{
    if (m_fileName.isEmpty())
        return false;
    const fx::FileRead found =
        fx::ReadFileSafely(m_fileName, MaxInputBytes(), fx::LinkRule::FollowToPlainFile, fx::CutSaves::Clear);
    if (found.outcome != fx::ReadOutcome::Read)
        return false;
    QByteArray repaired;
    return repairedText(found.bytes, repaired) && replaceFile(m_fileName, repaired);
}
