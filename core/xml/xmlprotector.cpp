#include "core/xml/xmlprotector.h"

#include <initializer_list>
#include <utility>

#include <QRegularExpression>

#include <mutex>

namespace {

struct NameCodeTable
{
    bool coded[255] = {};
    QString code[255];
    QRegularExpression twoDigits;
    QRegularExpression threeDigits;
};

NameCodeTable& table()
{
    static NameCodeTable instance;
    return instance;
}

std::once_flag tableBuilt;

void buildTable()
{
    NameCodeTable& t = table();
    static const int plain[] = {32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,  44, 45,
                                47, 58, 59, 60, 61, 62, 63, 64, 92, 94, 96, 124, 126};
    for (int c : plain) {
        t.coded[c] = true;
        t.code[c] = QString("_%1_").arg(c);
    }
    // These two are coded as the character read as a signed byte.
    t.coded[215] = true;
    t.code[215] = "_-41_";
    t.coded[247] = true;
    t.code[247] = "_-9_";
    t.twoDigits = QRegularExpression("_\\d\\d_");
    t.threeDigits = QRegularExpression("_\\d\\d\\d_");
}

const NameCodeTable& codes()
{
    std::call_once(tableBuilt, buildTable);
    return table();
}

// Replaces every literal occurrence, searching on after each replacement.
void replaceLiteral(QString& text, const QString& pattern, QChar with)
{
    int from = 0;
    for (;;) {
        const int at = text.indexOf(pattern, from);
        if (at < 0)
            return;
        text.replace(at, pattern.size(), with);
        from = at + 1;
    }
}

void replaceNumbers(QString& text, const QRegularExpression& expression, int modulo)
{
    int from = 0;
    for (;;) {
        const QRegularExpressionMatch match = expression.match(text, from);
        if (!match.hasMatch())
            return;
        const int at = match.capturedStart();
        const int length = match.capturedLength();
        const int value = text.midRef(at + 1, length - 2).toInt() % modulo;
        text.replace(at, length, QChar(ushort(value)));
        from = at + 1;
    }
}

} // namespace

void BuildNameCodeTable()
{
    codes();
}

QString EncodeNameCodes(const QString& name)
{
    if (name.isEmpty())
        return name;
    const NameCodeTable& t = codes();
    QString out;
    out.reserve(name.size() + 8);
    for (QChar c : name) {
        const ushort u = c.unicode();
        if (u < 255 && t.coded[u])
            out += t.code[u];
        else
            out += c;
    }
    return out;
}

QString DecodeNameCodes(const QString& name)
{
    if (name.isEmpty())
        return name;
    const NameCodeTable& t = codes();
    QString out = name;
    replaceLiteral(out, "_-9_", QChar(247));
    replaceLiteral(out, "_-41_", QChar(215));
    replaceNumbers(out, t.twoDigits, 1000);
    replaceNumbers(out, t.threeDigits, 256);
    return out;
}

namespace xml {

QString Protector::EncodeName(const QString& name) const
{
    return EncodeNameCodes(name);
}

QString Protector::DecodeName(const QString& name) const
{
    return DecodeNameCodes(name);
}

namespace {
// Applies the replacements in the given order; the order is part of the
// stored form.
QString replaceInOrder(QString text, std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    for (const auto& pair : pairs)
        text.replace(QLatin1String(pair.first), QLatin1String(pair.second));
    return text;
}
} // namespace

QString ProtectorV1::EscapeValue(const QString& value) const
{
    return replaceInOrder(value,
                          {{" ", "&nbsp;"},
                           {"&", "&amp;"},
                           {">", "&gt;"},
                           {"<", "&lt;"},
                           {"\"", "&quot;"},
                           {"'", "&apos;"},
                           {"!", "_33_"}});
}

QString ProtectorV1::UnescapeValue(const QString& value) const
{
    return replaceInOrder(value,
                          {{"&amp;", "&"},
                           {"&nbsp;", " "},
                           {"&gt;", ">"},
                           {"&lt;", "<"},
                           {"&quot;", "\""},
                           {"&apos;", "'"},
                           {"_33_", "!"}});
}

QString ProtectorV2::EscapeValue(const QString& value) const
{
    return replaceInOrder(value,
                          {{" ", "&nbsp;"},
                           {"&", "&amp;"},
                           {">", "&gt;"},
                           {"<", "&lt;"},
                           {"\"", "&quot;"},
                           {"'", "&apos;"},
                           {"!", "&#33;"},
                           {"\r", "&#13;"},
                           {"\n", "&#10;"}});
}

QString ProtectorV2::UnescapeValue(const QString& value) const
{
    return replaceInOrder(value,
                          {{"&amp;", "&"},
                           {"&nbsp;", " "},
                           {"&gt;", ">"},
                           {"&lt;", "<"},
                           {"&quot;", "\""},
                           {"&apos;", "'"},
                           {"&#33;", "!"},
                           {"&#13;", "\r"},
                           {"&#10;", "\n"}});
}

} // namespace xml
