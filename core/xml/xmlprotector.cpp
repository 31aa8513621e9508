#include "core/xml/xmlprotector.h"

#include <initializer_list>
#include <utility>

#include <QRegularExpression>

#include <xercesc/util/XMLChar.hpp>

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

namespace {

bool isTextUnit(ushort u)
{
    return !(u < 32 || (u >= 127 && u <= 159) || u == 0xFFFE || u == 0xFFFF);
}

// Characters of 256 and above that a name cannot hold are written "_-N_".
// Files written before never hold a "-" outside "_-9_" and "_-41_" (the
// character itself has a code), so this form reads no older name anew.
void replaceWide(QString& text)
{
    static const QRegularExpression wide("_-(\\d{3,5})_");
    int from = 0;
    for (;;) {
        const QRegularExpressionMatch match = wide.match(text, from);
        if (!match.hasMatch())
            return;
        const int at = match.capturedStart();
        const int value = match.captured(1).toInt();
        if (value >= 256 && value <= 0xFFFF)
            text.replace(at, match.capturedLength(), QChar(ushort(value)));
        from = at + 1;
    }
}

// Every code is an underscore followed by "-" or a digit. A name whose
// underscores are each followed by a Latin letter, another underscore or
// its end holds none, and the decoder's searches can be skipped.
bool mayHoldCode(const QString& name)
{
    const int size = name.size();
    for (int i = 0; i < size; ++i) {
        if (name.at(i) != QLatin1Char('_') || i + 1 == size)
            continue;
        const ushort next = name.at(i + 1).unicode();
        const bool letter = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
        if (!letter && next != '_')
            return true;
    }
    return false;
}

QString decodeAll(const QString& name)
{
    if (name.isEmpty() || !mayHoldCode(name))
        return name;
    QString out = name;
    replaceWide(out);
    return DecodeNameCodes(out);
}

bool isNameUnit(ushort u, bool first)
{
    return first ? XERCES_CPP_NAMESPACE::XMLChar1_0::isFirstNCNameChar(u)
                 : XERCES_CPP_NAMESPACE::XMLChar1_0::isNCNameChar(u);
}

bool isNamePair(ushort high, ushort low, bool first)
{
    return first ? XERCES_CPP_NAMESPACE::XMLChar1_0::isFirstNCNameChar(high, low)
                 : XERCES_CPP_NAMESPACE::XMLChar1_0::isNCNameChar(high, low);
}

// How much is coded. Plain: the table's characters and what a name cannot
// hold. Underscores: also every underscore that would start a code. Safe:
// every underscore, digit and coded character in the three-digit form,
// which the decoder's earlier steps never match.
enum class Form { Plain, Underscores, Safe };

QString unitCode(ushort u, Form form)
{
    if (u < 256 && form == Form::Safe)
        return QString::asprintf("_%03d_", int(u));
    if (u < 255 && codes().coded[u])
        return codes().code[u];
    if (u < 256)
        return QString::asprintf(u < 100 ? "_%02d_" : "_%d_", int(u));
    return QString::asprintf("_-%d_", int(u));
}

bool underscoreStartsCode(const QString& following)
{
    if (following.startsWith('-'))
        return true;
    int digits = 0;
    while (digits < following.size() && digits < 4 && following.at(digits).isDigit() &&
           following.at(digits).unicode() < 128)
        ++digits;
    return (digits == 2 || digits == 3) && digits < following.size() && following.at(digits) == '_';
}

// Built from the end, so that an underscore sees what follows it. False when
// a character has no code.
bool encodeAs(const QString& name, Form form, QString& out)
{
    out.clear();
    for (int i = name.size() - 1; i >= 0; --i) {
        const ushort u = name.at(i).unicode();
        const bool first = i == 0;
        if (QChar::isLowSurrogate(u) && i > 0 && QChar::isHighSurrogate(name.at(i - 1).unicode())) {
            const ushort high = name.at(i - 1).unicode();
            if (isNamePair(high, u, i - 1 == 0))
                out.prepend(name.mid(i - 1, 2));
            else
                out.prepend(unitCode(high, form) + unitCode(u, form));
            --i;
            continue;
        }
        if (QChar::isSurrogate(u) || !isTextUnit(u))
            return false;
        if (u == '_') {
            const bool code = form == Form::Safe || (form == Form::Underscores && underscoreStartsCode(out));
            out.prepend(code ? unitCode(u, form) : QString(QChar('_')));
            continue;
        }
        const bool tableCode = u < 255 && codes().coded[u];
        const bool digit = u >= '0' && u <= '9';
        const bool raw = !tableCode && isNameUnit(u, first) && !(form == Form::Safe && digit);
        out.prepend(raw ? QString(QChar(u)) : unitCode(u, form));
    }
    return true;
}

// The name codes of the fixed table alone, for names that no other code can carry.
QString tableCodes(const QString& name)
{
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

} // namespace

QString EncodeNameCodes(const QString& name)
{
    if (name.isEmpty())
        return name;
    // Most names need nothing: only name characters, and no underscore
    // that the decoder could take for the start of a code. Such a name is
    // what the plain form below would give and read back.
    const NameCodeTable& t = codes();
    bool plain = true;
    for (int i = 0; i < name.size() && plain; ++i) {
        const ushort u = name.at(i).unicode();
        plain = !(u < 255 && t.coded[u]) && isNameUnit(u, i == 0);
    }
    if (plain && !mayHoldCode(name))
        return name;
    // Each form is checked against the decoder; the first that reads back
    // as the name is written. The plain form is the one files have always
    // held for names that read back.
    QString out;
    for (Form form : {Form::Plain, Form::Underscores, Form::Safe}) {
        if (!encodeAs(name, form, out))
            break;
        if (xml::IsXmlName(out) && decodeAll(out) == name)
            return out;
    }
    return tableCodes(name);
}

QString DecodeNameCodes(const QString& name)
{
    // Every code starts with an underscore; most names and values have none.
    if (name.isEmpty() || !mayHoldCode(name))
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

bool NameHasCodes(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const ushort u = name.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < name.size() && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(u) || !isTextUnit(u))
            return false;
    }
    return true;
}

bool IsXmlName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const ushort u = name.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < name.size() && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            if (!isNamePair(u, name.at(i + 1).unicode(), i == 0))
                return false;
            ++i;
            continue;
        }
        if (QChar::isSurrogate(u) || !isNameUnit(u, i == 0))
            return false;
    }
    return true;
}

} // namespace xml

namespace xml {

QString Protector::EncodeName(const QString& name) const
{
    return EncodeNameCodes(name);
}

QString Protector::DecodeName(const QString& name) const
{
    return decodeAll(name);
}

namespace {
// Applies the replacements in the given order; the order is part of the
// stored form. A pattern whose first character the text lacks at that step
// cannot match: most values hold none, and every attribute of every
// document read or written comes through here.
QString replaceInOrder(QString text, std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    for (const auto& pair : pairs)
        if (text.contains(QLatin1Char(pair.first[0])))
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
