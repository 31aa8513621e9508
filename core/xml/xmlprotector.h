// Name codes for element names and escapes for attribute values of the core's
// XML documents. ProtectorV2 is the writer's form; ProtectorV1 reads texts
// that carry no substitution version and codes names given to CreateElement.
#pragma once

#include <QString>

// Builds the process-wide name code table; safe to call more than once.
void BuildNameCodeTable();
QString EncodeNameCodes(const QString& name);
QString DecodeNameCodes(const QString& name);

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
