// Name codes for element names and escapes for attribute values of the core's
// XML documents. ProtectorV2 is the writer's form; ProtectorV1 reads texts
// that carry no substitution version and codes names given to CreateElement.
#pragma once

#include <QString>

// Builds the process-wide name code table; safe to call more than once.
void BuildNameCodeTable();
// The written form of an element name: a valid XML name that reads back as
// the name itself. Characters of the table keep their codes; an underscore
// is coded only where it would be read as the start of a code; other
// characters an XML name cannot hold are coded too. A name that no code can
// carry (see NameHasCodes) comes back with only the table's codes applied.
QString EncodeNameCodes(const QString& name);
// The codes as files have always held them: every "_NN_", "_NNN_", "_-9_"
// and "_-41_" is decoded, whoever wrote it.
QString DecodeNameCodes(const QString& name);

namespace xml {

// False for a name that cannot be written as itself: an empty one, or one
// holding a character that is not text (control characters, NUL, a lone
// surrogate, U+FFFE or U+FFFF). Readers refuse such names and the writer
// never writes them.
bool NameHasCodes(const QString& name);
// Whether the text can stand as it is as an element or attribute name of
// the files (an XML name without a colon).
bool IsXmlName(const QString& name);

} // namespace xml

namespace xml {

class Protector
{
public:
    virtual ~Protector() = default;
    virtual QString EncodeName(const QString& name) const;
    virtual QString DecodeName(const QString& name) const;
    virtual QString EscapeValue(const QString& value) const = 0;
    virtual QString UnescapeValue(const QString& value) const = 0;
};

class ProtectorV1 : public Protector
{
public:
    QString EscapeValue(const QString& value) const override;
    QString UnescapeValue(const QString& value) const override;
};

class ProtectorV2 : public Protector
{
public:
    QString EscapeValue(const QString& value) const override;
    QString UnescapeValue(const QString& value) const override;
};

} // namespace xml
