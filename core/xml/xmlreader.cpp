#include "core/xml/xmlreader.h"

#include "core/app/corecontext.h"
#include "core/xml/xmldocument.h"
#include "core/xml/xmlprotector.h"
#include "modkit/settings/brokenfile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

#include <sys/stat.h>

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

// The repaired text goes to a temporary file beside the original, which is
// replaced only once the whole text is written.
bool replaceFile(const QString& fileName, const QByteArray& text)
{
    // A save file writes through a link into whatever it leads to: the
    // repair of a linked document is kept in memory, and the next save puts
    // a file of its own in the link's place.
    if (QFileInfo(fileName).isSymLink())
        return true;
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(text) != qint64(text.size())) {
        out.cancelWriting();
        return false;
    }
    // A buffered save file renames a cut file into place when only its last
    // flush fails: flush first, and a failure leaves the old file.
    return out.flush() && out.commit();
}
} // namespace

void CCoreXmlDocument::ReadFile()
{
    if (m_fileName.isEmpty())
        return;
    struct stat standing;
    if (::lstat(QFile::encodeName(m_fileName).constData(), &standing) != 0) {
        // Nothing there, or a folder on the way that is none: a new document.
        // A folder that may not be looked into says nothing about the file.
        const int failure = errno;
        if (failure != ENOENT && failure != ENOTDIR)
            LeaveUnread(QStringLiteral("could not be looked at: ") + QString::fromLocal8Bit(std::strerror(failure)));
        return;
    }
    const QFileInfo info(m_fileName);
    // Only a file holds settings: a folder, a pipe, a device or a link that
    // leads to none of them is set aside like a damaged file, so that the
    // save finds the name free and the user hears of it.
    if (!info.isFile()) {
        SetAside(QStringLiteral("is no plain file"));
        return;
    }
    if (info.size() > MaxInputBytes()) {
        SetAside(QStringLiteral("is too large"));
        return;
    }
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        LeaveUnread(QStringLiteral("could not be opened: ") + file.errorString());
        return;
    }
    // Read once: the form is told, and the text parsed and repaired, from
    // these bytes. The buffer is the file's size (one byte more tells that
    // it grew), never the whole limit; a file that grew is read on in steps,
    // and one that grew past the limit is not read.
    const qint64 limit = MaxInputBytes();
    QByteArray text = file.read(qMin(info.size(), limit) + 1);
    while (text.size() > info.size() && text.size() <= limit && file.error() == QFileDevice::NoError) {
        const QByteArray more = file.read(qMin(limit + 1 - text.size(), qint64(64 * 1024)));
        if (more.isEmpty())
            break;
        text += more;
    }
    if (file.error() != QFileDevice::NoError) {
        LeaveUnread(QStringLiteral("could not be read: ") + file.errorString());
        return;
    }
    if (text.size() > limit) {
        SetAside(QStringLiteral("is too large"));
        return;
    }
    file.close();
    ReadText(text, true);
    if (!m_root)
        SetAside(QStringLiteral("could not be parsed"));
    m_rootFromFile = m_root != nullptr;
}

namespace {
// The moved file is named in the core's own log, once.
void coreLogLine(const QString& line)
{
    CoreTextLog().addMessage(line, 0);
}
} // namespace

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
    QFile in(m_fileName);
    if (in.size() > MaxInputBytes() || !in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = in.read(MaxInputBytes() + 1);
    if (text.size() > MaxInputBytes() || in.error() != QFileDevice::NoError)
        return false;
    in.close();
    QByteArray repaired;
    return repairedText(text, repaired) && replaceFile(m_fileName, repaired);
}
