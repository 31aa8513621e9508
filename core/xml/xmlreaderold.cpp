/*
 * Builds a document's node tree from old-form XML text with Qt's SAX parser. The text reaches the
 * parser through a buffer, and the handler's callbacks filter and convert names and values, create
 * nodes through the document and keep the open ones on a stack. An element joins its parent only
 * when it closes, so after a complete parse the handler is left holding the root, which becomes
 * the document's.
 */
#include "core/xml/xmlreaderold.h"

#include "core/app/corecontext.h"
#include "core/xml/xmldocument.h"
#include "core/xml/xmlprotector.h"
#include "modkit/settings/safefile.h"

#include <QBuffer>
#include <QXmlInputSource>
#include <QXmlSimpleReader>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace old {

QString FilterOldText(const QString& text)
{
    if (text.isEmpty())
        return text;
    // The order matters: "a&nbsp;b" becomes "a& b", then "a b", and "R&amp;D" becomes "RD". With
    // the bare ampersand removed first, "&amp;" would leave "amp;" behind. An ampersand that comes
    // out of a name code is removed as well.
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
    if (m_depth >= CCoreXmlDocument::MaxDepth) {
        // Returning false ends the parse; the flag tells this refusal from other failures.
        m_tooDeep = true;
        return false;
    }
    ++m_depth;
    if (m_skipping > 0) {
        ++m_skipping;
        return true;
    }
    const QString name = m_encoder->Convert(FilterOldText(qualifiedName));
    if (!xml::NameHasCodes(name)) {
        CoreTextLog().addMessage("Error in <old::XmlDefaultHandler::startElement> " + m_document->FileName() +
                                     ": element name " + qualifiedName + " refused, left out with its contents",
                                 0);
        // Counts open levels from the refused element down: with one child it goes 1, 2, 1, 0, and
        // the next sibling is read normally.
        m_skipping = 1;
        return true;
    }
    CCoreXmlNode* element = m_document->NewElement(name);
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
    if (m_depth > 0)
        --m_depth;
    // Skipped elements were never pushed, so popping here would close a kept ancestor too early.
    if (m_skipping > 0) {
        --m_skipping;
        return true;
    }
    if (m_stack.isEmpty())
        return true;
    m_stack.pop_back();
    // The root has no parent to join; m_current keeps it for current().
    if (m_stack.isEmpty())
        return true;
    CCoreXmlNode* parent = m_stack.back();
    parent->AddChild(m_current);
    m_current = parent;
    return true;
}

bool XmlDefaultHandler::processingInstruction(const QString& target, const QString& data)
{
    // Qt's parser reports the XML declaration here, ahead of the root element; without one the
    // locale's codec stays in use.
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
    const fx::FileRead found =
        fx::ReadFileSafely(m_fileName, MaxInputBytes(), fx::LinkRule::FollowToPlainFile, fx::CutSaves::Clear);
    if (found.outcome == fx::ReadOutcome::Read)
        ReadOldFormat(found.bytes);
}

void CCoreXmlDocument::ReadOldFormat(const QByteArray& text)
{
    // Through a device, as from the file: the source then takes the text in
    // the same pieces and tells its encoding alike.
    QBuffer device;
    device.setData(text);
    if (!device.open(QIODevice::ReadOnly))
        return;
    old::XmlDefaultHandler handler(this);
    QXmlSimpleReader reader;
    reader.setContentHandler(&handler);
    reader.setEntityResolver(&handler);
    QXmlInputSource source(&device);
    reader.parse(&source);
    m_root = handler.current();
    if (handler.tooDeep()) {
        // The parse stopped midway, so current() may be an inner element.
        m_root = nullptr;
        CoreTextLog().addMessage(QString("Error in <CCoreXmlDocument::ReadOldFormat> %1 refused: nested deeper "
                                         "than %2 elements")
                                     .arg(m_fileName)
                                     .arg(int(MaxDepth)),
                                 0);
    }
}
