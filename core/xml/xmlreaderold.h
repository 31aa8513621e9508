// The old reader of the core's XML documents, on Qt's SAX parser, for files
// written before the current form.
#pragma once

#include "core/xml/xmlencoder.h"

#include <QString>
#include <QTextCodec>
#include <QVector>
#include <QXmlDefaultHandler>

#include <memory>

class CCoreXmlDocument;
class CCoreXmlNode;

// Qt 5.15 marks its SAX classes deprecated; the old file form still needs them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace old {

using xml::ChooseEncoder;
using xml::EmptyEncoder;
using xml::Encoder;
using xml::LocaleEncoder;

// Name codes decoded, then the old form's spaces and ampersands undone.
QString FilterOldText(const QString& text);

class XmlDefaultHandler : public QXmlDefaultHandler
{
public:
    explicit XmlDefaultHandler(CCoreXmlDocument* document);

    CCoreXmlNode* current() const { return m_current; }
    // Set when the text nests deeper than documents may: the parse stopped
    // and the document is refused.
    bool tooDeep() const { return m_tooDeep; }

    bool startDocument() override;
    bool startElement(const QString& namespaceUri, const QString& localName, const QString& qualifiedName,
                      const QXmlAttributes& attributes) override;
    bool endElement(const QString& namespaceUri, const QString& localName, const QString& qualifiedName) override;
    bool processingInstruction(const QString& target, const QString& data) override;
    // External entities are never fetched.
    bool resolveEntity(const QString& publicId, const QString& systemId, QXmlInputSource*& source) override;

private:
    CCoreXmlDocument* m_document;
    QVector<CCoreXmlNode*> m_stack;
    std::shared_ptr<Encoder> m_encoder;
    CCoreXmlNode* m_current = nullptr;
    int m_depth = 0;
    int m_skipping = 0;
    bool m_tooDeep = false;
};

} // namespace old

#pragma GCC diagnostic pop
