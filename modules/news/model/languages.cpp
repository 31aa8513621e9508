/*
 * Keeps a table of news languages, each tying a code to a name key and a charset, and turns 8-bit
 * texts into QString for a chosen code. One static table is filled in its constructor; lookups,
 * name lists and exports walk it in the same order, so a position in one is the position in the
 * others. A decoder copies the entry it finds and keeps a codec beside it. The name list and the
 * exported list are built on first use and then kept, so a later change of the interface language
 * does not reach them.
 */
#include "modules/news/model/languages.h"

#include "modkit/module/module.h"

#include <QTextCodec>

#include <cstring>

namespace fx_news {

const char* const Languages::RUS = "rus";
const char* const Languages::ENG = "eng";
const char* const Languages::RUS_ENG = "rus_eng";
const char* const Languages::CN_SIMP = "cn_simp";
const char* const Languages::CN_TRAD = "cn_trad";
const char* const Languages::PT = "pt";
const char* const Languages::ENG_PT = "eng_pt";
const char* const Languages::DEFAULT = "default";
const char* const Languages::RUS_NAME = "N0032";
const char* const Languages::ENG_NAME = "N0033";
const char* const Languages::RUS_ENG_NAME = "C0079";
const char* const Languages::CN_SIMP_NAME = "N0045";
const char* const Languages::CN_TRAD_NAME = "N0051";
const char* const Languages::PT_NAME = "N0057";
const char* const Languages::ENG_PT_NAME = "N0058";
const char* const Languages::DEFAULT_NAME = "N0056";
const char* const Languages::UTF_8 = "utf-8";
const char* const Languages::WIN_1251 = "win-1251";
const char* const Languages::WIN_1252 = "win-1252";

Languages Languages::all;

language_class::language_class(const char* code_, const char* nameKey_, const char* charset_)
    : nameKey(nameKey_), code(code_), charset(charset_)
{
}

bool language_class::operator==(const char* other) const
{
    return code && other && std::strcmp(code, other) == 0;
}

bool language_class::usesEncoding(const char* other) const
{
    return charset && other && std::strcmp(charset, other) == 0;
}

QString language_class::name() const
{
    if (!nameKey)
        return QString();
    if (const CModule* module = GetModule())
        return module->tr(nameKey);
    return QString::fromLatin1(nameKey);
}

niLanguage language_class::exportToCore()
{
    // The record returned points into exportText, so it holds good while this entry lives and
    // until the next call assigns exportText anew.
    exportText = name();
    niLanguage out;
    out.name = exportText.buffer();
    out.code = code;
    return out;
}

Languages::Languages()
{
    // The order of these rows is the index other code sees: RUS is 0 and DEFAULT is 7. COUNT must
    // equal the number of rows, since typeItemCount limits records by it.
    m_entries.emplace_back(RUS, RUS_NAME, WIN_1251);
    m_entries.emplace_back(ENG, ENG_NAME, WIN_1251);
    m_entries.emplace_back(RUS_ENG, RUS_ENG_NAME, WIN_1251);
    m_entries.emplace_back(CN_SIMP, CN_SIMP_NAME, UTF_8);
    m_entries.emplace_back(CN_TRAD, CN_TRAD_NAME, UTF_8);
    m_entries.emplace_back(PT, PT_NAME, WIN_1252);
    m_entries.emplace_back(ENG_PT, ENG_PT_NAME, WIN_1252);
    m_entries.emplace_back(DEFAULT, DEFAULT_NAME, WIN_1251);
}

const language_class& Languages::findByCode(const char* code) const
{
    // A null code matches no entry, because operator== refuses null, and so it ends in the
    // exception too.
    for (const language_class& entry : m_entries)
        if (entry == code)
            return entry;
    throw LanguageNotFoundException();
}

int Languages::indexOf(const char* code) const
{
    int i = 0;
    for (const language_class& entry : m_entries) {
        if (entry == code)
            return i;
        ++i;
    }
    return -1;
}

const QStringList& Languages::listNames()
{
    if (m_names.isEmpty())
        for (const language_class& entry : m_entries)
            m_names << entry.name();
    return m_names;
}

int Languages::typeItemCount(const niNewsPropertyQuarne& record)
{
    const int32_t stated = record.count;
    // A stated 3 gives 3, while 0, -1, 8 and 20 all give 8.
    return stated > 0 && stated < COUNT ? int(stated) : int(COUNT);
}

void Languages::listLanguages(niNewsPropertyQuarne& record) const
{
    if (!record.items)
        return;
    const int count = typeItemCount(record);
    int i = 0;
    for (const language_class& entry : m_entries) {
        if (i >= count)
            break;
        niNewsTypeItem& item = record.items[i];
        item.id = i;
        const QString name = entry.name();
        // One unit is held back for the closing zero, so a longer name is cut.
        const int units = qMin(name.size(), int(sizeof(item.name) / sizeof(item.name[0])) - 1);
        std::memcpy(item.name, name.utf16(), std::size_t(units) * sizeof(item.name[0]));
        item.name[units] = 0;
        ++i;
    }
}

niLanguageList* Languages::exportToCore()
{
    if (!m_export) {
        auto fresh = std::make_shared<LanguageListExport>();
        fresh->items.reset(new niLanguage[m_entries.size()]);
        int i = 0;
        for (language_class& entry : m_entries)
            fresh->items[i++] = entry.exportToCore();
        fresh->list = std::make_shared<niLanguageList>();
        fresh->list->count = int32_t(m_entries.size());
        fresh->list->languages = fresh->items.get();
        // Stored only when complete, so an exception while building leaves m_export null and the
        // next call starts over.
        m_export = fresh;
    }
    return m_export->list.get();
}

Decoder::Decoder()
{
    setLanguage(Languages::ENG);
}

Decoder::Decoder(const char* code)
{
    setLanguage(code);
}

void Decoder::setLanguage(const char* code)
{
    try {
        // An unknown code throws before anything is assigned, so the language and the codec stay a
        // matching pair. In a decoder just being built the codec is then still null, and
        // decodeText falls back to Latin-1.
        m_language = Languages::all.findByCode(code);
    } catch (const LanguageNotFoundException&) {
        return;
    }
    const char* codecName = "utf8";
    if (m_language.usesEncoding(Languages::WIN_1251))
        codecName = "CP1251";
    // Qt owns the codec, so it is not deleted here.
    m_codec = QTextCodec::codecForName(codecName);
}

QString Decoder::decodeText(const char* text) const
{
    if (!text)
        return QString();
    if (!m_codec)
        return QString::fromLatin1(text);
    return m_codec->toUnicode(text, int(std::strlen(text)));
}

QString Decoder::decodeText(const std::string& text) const
{
    // The text ends at its first zero byte, so bytes behind an embedded zero are not decoded.
    return decodeText(text.c_str());
}

} // namespace fx_news
