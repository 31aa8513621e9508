#include "core/xml/xmlreaderold.h"

#include "core/xml/xmldocument.h"
#include "core/xml/xmlprotector.h"

#include <QFile>
#include <QXmlInputSource>
#include <QXmlSimpleReader>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace old {

QString FilterOldText(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString out = DecodeNameCodes(text);
    out.replace("nbsp;", " ");
    out.remove("&amp;");
    out.remove("&");
    return out;
}

XmlDefaultHandler::XmlDefaultHandler(CCoreXmlDocument* document)
    : m_document(document), m_encoder(std::make_shared<LocaleEncoder>(QTextCodec::codecForLocale()))
{
}

bool XmlDefaultHandler::startDocument()
{
    m_current = nullptr;
    return true;
}

bool XmlDefaultHandler::startElement(const QString&, const QString&, const QString& qualifiedName,
                                     const QXmlAttributes& attributes)
{
    CCoreXmlNode* element = m_document->NewElement(m_encoder->Convert(FilterOldText(qualifiedName)));
    if (!element)
        return false;
    m_current = element;
    m_stack.push_back(element);
    for (int i = 0; i < attributes.count(); ++i) {
        CCoreXmlAttribute* attribute = m_document->NewAttribute(m_encoder->Convert(FilterOldText(attributes.qName(i))),
                                                                m_encoder->Convert(FilterOldText(attributes.value(i))));
        if (attribute)
            element->AddAttribute(attribute);
    }
    return true;
}

bool XmlDefaultHandler::endElement(const QString&, const QString&, const QString&)
{
    if (m_stack.isEmpty())
        return true;
    m_stack.pop_back();
    if (m_stack.isEmpty())
        return true;
    CCoreXmlNode* parent = m_stack.back();
    parent->AddChild(m_current);
    m_current = parent;
    return true;
}

bool XmlDefaultHandler::processingInstruction(const QString& target, const QString& data)
{
    if (target == "xml")
        m_encoder = ChooseEncoder(data);
    return true;
}

bool XmlDefaultHandler::resolveEntity(const QString&, const QString&, QXmlInputSource*& source)
{
    source = nullptr;
    return true;
}

} // namespace old

void CCoreXmlDocument::ReadOldFormat()
{
    QFile file(m_fileName);
    if (file.size() > MaxInputBytes() || !file.open(QIODevice::ReadOnly))
        return;
    old::XmlDefaultHandler handler(this);
    QXmlSimpleReader reader;
    reader.setContentHandler(&handler);
    reader.setEntityResolver(&handler);
    QXmlInputSource source(&file);
    reader.parse(&source);
    m_root = handler.current();
}
