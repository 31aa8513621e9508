// The news languages the servers deliver, each in a fixed charset, their
// export to other modules (NI_GET_LANGUAGE_LIST) and the decoder of a
// language's 8-bit texts.
#pragma once

#include "modkit/net/fxexception.h"
#include "modkit/records/newsrecords.h"
#include "modules/news/model/rawunicodestr.h"

#include <QString>
#include <QStringList>

#include <list>
#include <memory>
#include <string>

class QTextCodec;

namespace fx_news {

class LanguageNotFoundException : public FxQuarneException
{
public:
    LanguageNotFoundException() : FxQuarneException("findByCode") {}
};

class language_class
{
public:
    language_class() = default;
    language_class(const char* code, const char* nameKey, const char* charset);

    bool operator==(const char* code) const;
    bool usesEncoding(const char* charset) const;
    // The display name in the interface language of the moment.
    QString name() const;
    niLanguage exportToCore();

    const char* nameKey = nullptr;
    const char* code = nullptr;
    const char* charset = nullptr;
    RawUnicodeStr exportText;
};

class Languages
{
public:
    static const char* const RUS;
    static const char* const ENG;
    static const char* const RUS_ENG;
    static const char* const CN_SIMP;
    static const char* const CN_TRAD;
    static const char* const PT;
    static const char* const ENG_PT;
    static const char* const DEFAULT;
    static const char* const RUS_NAME;
    static const char* const ENG_NAME;
    static const char* const RUS_ENG_NAME;
    static const char* const CN_SIMP_NAME;
    static const char* const CN_TRAD_NAME;
    static const char* const PT_NAME;
    static const char* const ENG_PT_NAME;
    static const char* const DEFAULT_NAME;
    static const char* const UTF_8;
    static const char* const WIN_1251;
    static const char* const WIN_1252;
    enum { COUNT = 8 };

    static Languages all;

    Languages();

    // Throws LanguageNotFoundException; codes compare byte for byte.
    const language_class& findByCode(const char* code) const;
    const language_class& findByCode(const std::string& code) const { return findByCode(code.c_str()); }
    // The position of a code in the table, -1 when it is not there.
    int indexOf(const char* code) const;
    const std::list<language_class>& entries() const { return m_entries; }
    // Translated on the first call and kept.
    const QStringList& listNames();
    // Item i gets index i and the display name, for the items the record
    // holds (typeItemCount).
    void listLanguages(niNewsPropertyQuarne& record) const;
    // The items a type record holds: its count when it states one of 1 to
    // COUNT, else COUNT (a count of 0 or less is not stated, and more than
    // COUNT items are never touched).
    static int typeItemCount(const niNewsPropertyQuarne& record);
    // Built on the first call and kept: the same address every time.
    niLanguageList* exportToCore();

private:
    struct LanguageListExport
    {
        std::shared_ptr<niLanguage[]> items;
        std::shared_ptr<niLanguageList> list;
    };

    std::list<language_class> m_entries;
    QStringList m_names;
    std::shared_ptr<LanguageListExport> m_export;
};

class Decoder
{
public:
    Decoder();
    explicit Decoder(const char* code);

    // A code outside the table leaves the decoder as it was.
    void setLanguage(const char* code);
    void setLanguage(const std::string& code) { setLanguage(code.c_str()); }
    // Without a codec the bytes are read as Latin-1.
    QString decodeText(const char* text) const;
    QString decodeText(const std::string& text) const;

    const language_class& language() const { return m_language; }
    QTextCodec* codec() const { return m_codec; }

private:
    QTextCodec* m_codec = nullptr;
    language_class m_language;
};

} // namespace fx_news
