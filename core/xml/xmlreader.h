// The current reader of the core's XML documents, on the Xerces-C SAX2
// parser. Element names come back with their name codes decoded, attribute
// values unescaped; character data is ignored.
#pragma once

#include "core/xml/xmlencoder.h"

#include <QString>
#include <QTextCodec>
#include <QVector>

#include <xercesc/sax2/DefaultHandler.hpp>

#include <memory>

XERCES_CPP_NAMESPACE_BEGIN
class MemoryManager;
class SAX2XMLReader;
XERCES_CPP_NAMESPACE_END

class CCoreXmlDocument;
class CCoreXmlNode;

namespace xml {

class Protector;

class XercescXmlHandler : public XERCES_CPP_NAMESPACE::DefaultHandler
{
public:
    class XercescXmlHandlerError
    {
    public:
        explicit XercescXmlHandlerError(const QString& message) : m_message(message) {}
        const QString& message() const { return m_message; }

    private:
        QString m_message;
    };

    // Ends a parse whose text is refused as a whole (not repaired).
    class RefusedDocument
    {
    public:
        explicit RefusedDocument(const QString& message) : m_message(message) {}
        const QString& message() const { return m_message; }

    private:
        QString m_message;
    };

    explicit XercescXmlHandler(CCoreXmlDocument* document);

    void setEncoder(const std::shared_ptr<Encoder>& encoder) { m_encoder = encoder; }
    CCoreXmlNode* current() const { return m_current; }

    void startDocument() override;
    void startElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qualifiedName,
                      const XERCES_CPP_NAMESPACE::Attributes& attributes) override;
    void endElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qualifiedName) override;
    void processingInstruction(const XMLCh* target, const XMLCh* data) override;
    void fatalError(const XERCES_CPP_NAMESPACE::SAXParseException& error) override;

private:
    CCoreXmlDocument* m_document;
    QVector<CCoreXmlNode*> m_stack;
    std::shared_ptr<Encoder> m_encoder;
    std::shared_ptr<Protector> m_protector;
    CCoreXmlNode* m_current = nullptr;
    // Elements open in the text, those left out included.
    int m_depth = 0;
    // Levels still open inside an element that was left out; 0 when none.
    int m_skipping = 0;
};

// While one lives, the documents its thread reads share one parser instead
// of setting up and tearing down a parser each (about a fifth of the cost of
// a small document). Made and ended on one thread, innermost first, between
// the parser library's set-up and its termination: a parser outliving the
// library would be torn down on freed state.
class ParserReuse
{
public:
    ParserReuse();
    ~ParserReuse();
    ParserReuse(const ParserReuse&) = delete;
    ParserReuse& operator=(const ParserReuse&) = delete;

    // The kept parser, or null while it parses (a parse started from inside
    // another then makes its own) or before the first parse.
    std::unique_ptr<XERCES_CPP_NAMESPACE::SAX2XMLReader> take();
    void giveBack(std::unique_ptr<XERCES_CPP_NAMESPACE::SAX2XMLReader> reader);
    // The innermost one of the calling thread; null when there is none.
    static ParserReuse* current();
    // The memory of the parsers made for this thread's documents.
    XERCES_CPP_NAMESPACE::MemoryManager* memory() const { return m_memory.get(); }

private:
    // First in, last out: every parser made with it goes before it.
    std::unique_ptr<XERCES_CPP_NAMESPACE::MemoryManager> m_memory;
    std::unique_ptr<XERCES_CPP_NAMESPACE::SAX2XMLReader> m_reader;
    ParserReuse* m_outer;
};

// Highest number of entity expansions one parse may make.
enum { EntityExpansionLimit = 1000 };

} // namespace xml
