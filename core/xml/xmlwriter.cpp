/*
 * Writes XML tags, attributes and escaped text to a stream it does not own, which must outlive the
 * writer because the destructor may still write to it. Start and end calls raise and lower one
 * level, from which the indent is computed; the caller must pair them, as no open names are kept.
 * StartElement and EndElement encode the name, while the other calls take it as it stands. A
 * shared line-start flag makes sure a line is indented only once.
 */
#include "core/xml/xmlwriter.h"

#include "core/xml/xmldocument.h"
#include "core/xml/xmlprotector.h"

#include <QTextCodec>
#include <QTextStream>

#include <algorithm>

CCoreXmlWriter::CCoreXmlWriter(QTextStream* stream, int codecType, QTextCodec* codec, const QString& header)
    : m_stream(stream), m_protector(std::make_shared<xml::ProtectorV2>())
{
    if (!codec) {
        switch (codecType) {
        case 1:
            codec = QTextCodec::codecForName("ISO-8859-1");
            break;
        case 2:
            codec = QTextCodec::codecForName("UTF-16");
            break;
        case 3:
            codec = QTextCodec::codecForName("UTF-16BE");
            break;
        case 4:
            codec = QTextCodec::codecForName("UTF-16LE");
            break;
        case 5:
            codec = QTextCodec::codecForName("UTF-16");
            break;
        case 6:
            codec = QTextCodec::codecForName("UTF-8");
            break;
        default:
            codec = QTextCodec::codecForLocale();
            break;
        }
    }
    // Set before the first output, because the declaration is itself encoded and must name the
    // codec that encodes it.
    m_stream->setCodec(codec);
    *m_stream << "<?xml version="
              << "\"1.0\""
              << " encoding=" << '"' << QString::fromLatin1(codec->name()) << '"' << "?>" << '\n'
              << header << '\n';
}

CCoreXmlWriter::~CCoreXmlWriter()
{
    // With line ends on throughout, only WriteText leaves a line open, as the tag calls end their
    // own.
    if (m_lineEnd && !m_atLineStart && m_stream->status() == QTextStream::Ok)
        *m_stream << '\n';
}

void CCoreXmlWriter::writeIndentText(int extra)
{
    // Computed from the level and written from one fixed text: never a
    // string that grows with the depth.
    static const QString spaces(2 * IndentLevels + 2, QChar(' '));
    if (!m_indented)
        return;
    // At level 3 with extra 2 this gives 8 blanks; from level 256 on it stays at 514, the whole
    // length of spaces. A larger extra would be cut there silently.
    const int width = std::min(m_level, int(IndentLevels)) * m_indentStep + extra;
    if (width > 0)
        *m_stream << spaces.leftRef(width);
}

bool CCoreXmlWriter::failed() const
{
    return m_stream->status() != QTextStream::Ok;
}

void CCoreXmlWriter::writeIndent()
{
    // With line ends off the flag is set only before the first output, so later tags follow on
    // without an indent.
    if (m_atLineStart) {
        writeIndentText(0);
        m_atLineStart = false;
    }
}

void CCoreXmlWriter::endLine()
{
    *m_stream << '\n';
    m_atLineStart = true;
}

void CCoreXmlWriter::writeTag(const QString& name, const QMap<QString, QString>* attributes)
{
    *m_stream << '<' << name;
    if (attributes) {
        for (auto it = attributes->constBegin(); it != attributes->constEnd(); ++it) {
            if (m_indented)
                *m_stream << '\n';
            else
                *m_stream << ' ';
            writeIndentText(2);
            *m_stream << it.key() << "=\"" << m_protector->EscapeValue(it.value()) << '"';
        }
    }
    *m_stream << '>';
}

QString CCoreXmlWriter::BuildTag(const QString& name, const QMap<QString, QString>& attributes) const
{
    const QString indent = m_indented ? "\n  " + QString(std::min(m_level, int(IndentLevels)) * m_indentStep, QChar(' '))
                                      : QString(" ");
    QString tag = "<" + name;
    for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it)
        tag += indent + it.key() + "=\"" + m_protector->EscapeValue(it.value()) + "\"";
    tag += ">";
    return tag;
}

void CCoreXmlWriter::StartElement(const CCoreXmlNode* node, const QMap<QString, QString>& attributes)
{
    StartCodedElement(m_protector->EncodeName(node->Name()), attributes);
}

void CCoreXmlWriter::EndElement(const CCoreXmlNode* node)
{
    EndCodedElement(m_protector->EncodeName(node->Name()));
}

void CCoreXmlWriter::StartCodedElement(const QString& codedName, const QMap<QString, QString>& attributes)
{
    writeIndent();
    writeTag(codedName, &attributes);
    // Raised only after the tag is written, so that its attributes are indented from the element's
    // own level.
    ++m_level;
    if (m_lineEnd)
        endLine();
}

void CCoreXmlWriter::EndCodedElement(const QString& codedName)
{
    // Lowered before the indent, so the end tag lines up with its start tag; a surplus end call
    // stays at level 0 but still writes its tag.
    if (m_level > 0)
        --m_level;
    writeIndent();
    writeTag("/" + codedName, nullptr);
    if (m_lineEnd)
        endLine();
}

void CCoreXmlWriter::EmptyElement(const QString& name, const QMap<QString, QString>& attributes)
{
    writeIndent();
    QString tag = BuildTag(name, attributes);
    tag.insert(tag.size() - 1, '/');
    *m_stream << tag;
    if (m_lineEnd)
        endLine();
}

void CCoreXmlWriter::TextElement(const QString& name, const QString& text, const QMap<QString, QString>& attributes)
{
    // No line break or indent comes between the tags and the text, as blanks there would become
    // part of the content.
    writeIndent();
    *m_stream << BuildTag(name, attributes);
    *m_stream << m_protector->EscapeValue(text);
    m_atLineStart = false;
    *m_stream << BuildTag("/" + name, QMap<QString, QString>());
    if (m_lineEnd)
        endLine();
}

void CCoreXmlWriter::WriteText(const QString& text)
{
    writeIndent();
    *m_stream << m_protector->EscapeValue(text);
}
