// The one writer of the core's XML texts: document files (UTF-8) and the
// copy-and-paste text (UTF-16). Element names are coded, attribute values
// escaped; element text is never written.
#pragma once

#include <QMap>
#include <QString>

#include <memory>

class QTextCodec;
class QTextStream;

namespace xml {
class Protector;
}

class CCoreXmlNode;

class CCoreXmlWriter
{
public:
    // codecType: 1 ISO-8859-1, 2 UTF-16, 3 UTF-16BE, 4 UTF-16LE, 5 UTF-16,
    // 6 UTF-8, anything else the locale's codec; a given codec wins.
    CCoreXmlWriter(QTextStream* stream, int codecType, QTextCodec* codec, const QString& header);
    ~CCoreXmlWriter();
    CCoreXmlWriter(const CCoreXmlWriter&) = delete;
    CCoreXmlWriter& operator=(const CCoreXmlWriter&) = delete;

    void setLineEndAfterTags(bool on) { m_lineEnd = on; }
    // Off: no indent, and a tag's attributes follow its name on one line,
    // one blank apart. The reader takes both forms alike.
    void setIndented(bool on) { m_indented = on; }

    void StartElement(const CCoreXmlNode* node, const QMap<QString, QString>& attributes);
    void EndElement(const CCoreXmlNode* node);
    // The same with the element name already coded.
    void StartCodedElement(const QString& codedName, const QMap<QString, QString>& attributes);
    void EndCodedElement(const QString& codedName);
    QString BuildTag(const QString& name, const QMap<QString, QString>& attributes) const;
    void EmptyElement(const QString& name, const QMap<QString, QString>& attributes);
    void TextElement(const QString& name, const QString& text, const QMap<QString, QString>& attributes);
    void WriteText(const QString& text);

    const xml::Protector& protector() const { return *m_protector; }
    // The stream took no more: the rest would be formatted for nothing.
    bool failed() const;

    // The indent grows two spaces a level up to this many levels and stays
    // there, so that a line never costs more than this however deep the
    // tree. Documents are never nested this deep.
    enum { IndentLevels = 256 };

private:
    void writeIndent();
    void writeIndentText(int extra);
    void writeTag(const QString& name, const QMap<QString, QString>* attributes);
    void endLine();

    QTextStream* m_stream;
    int m_level = 0;
    const int m_indentStep = 2;
    bool m_indented = true;
    bool m_lineEnd = false;
    bool m_atLineStart = true;
    std::shared_ptr<xml::Protector> m_protector;
};
