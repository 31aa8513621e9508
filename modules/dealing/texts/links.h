// The web links of the dealing windows and dialogs: the edition's site and
// account data as the core hands them out, each link with a built-in default
// for an edition that gives none.
#pragma once

#include "modkit/records/corerecords.h"

#include <QString>

#include <array>
#include <cstdint>

namespace dealing {

// The built-in defaults: neutral placeholders, used wherever the edition's
// data leaves a link's gate entry empty.
namespace linkdefaults {
constexpr const char* SiteHost = "www.example.com";
constexpr const char* SiteUrl = "https://www.example.com";
constexpr const char* Support = "support@example.com";
constexpr const char* SupportNumber = "+1 555 0100";
// No advertising server exists here: the banner asks the loopback address,
// every cycle fails quietly and the built-in picture stays.
constexpr const char* AdvertisingUrl = "http://127.0.0.1";
constexpr const char* ArticleUrl = "https://www.example.com";
} // namespace linkdefaults

class CDealingLinks
{
public:
    static constexpr int SiteBytes = 38394;
    static constexpr int AccountBytes = 16384;

    // Copies the blocks from the core; a null answer keeps the block zero.
    void ReadSiteData(FX_MESSAGE_CALLBACK send, void* core);
    void ReadAccountData(FX_MESSAGE_CALLBACK send, void* core);
    void SetSiteData(const void* data);
    void SetAccountData(const void* data);
    // A copy of the site block; false when the target is null.
    bool GetSiteData(void* target) const;

    QString GetRulQuoteRequest() const;
    QString GetRulInstantExec() const;
    QString GetRulesLevels() const;
    QString GetIconServiceLevelLink() const;
    QString& GetRulDealing(QString& link) const;
    QString& GetSiteName(QString& link) const;
    QString& GetSiteAddress(QString& link) const;
    QString& GetSiteOstrelAddress(QString& link) const;
    QString& GetSiteForumAddress(QString& link) const;
    QString& GetSiteSupport(QString& link) const;
    QString& GetIcqSupport(QString& link) const;
    QString& GetBaner1Address(QString& link) const;
    QString& GetBaner2Address(QString& link) const;
    QString& GetAccountUTC(QString& link) const;
    QString& GetAccountNew(QString& link) const;
    QString& GetAccountNewReal(QString& link) const;
    QString& GetPayWwwSite(QString& link) const;
    QString& GetVormiRef(QString& link) const;
    QString& GetArticle100(QString& link) const;
    QString& GetArticle200(QString& link) const;
    QString& GetArticle500(QString& link) const;
    QString& GetArticle1510(QString& link) const;
    QString& GetArticle1520(QString& link) const;
    QString& GetArticle1530(QString& link) const;

private:
    enum Block { Site, Account };
    struct Entry
    {
        Block block;
        int offset;
        int units;
    };
    bool isSet(Entry entry) const;
    QString text(Entry entry) const;
    QString pick(Entry gate, Entry entry, const QString& fallback) const;

    std::array<uint8_t, SiteBytes> m_site{};
    std::array<uint8_t, AccountBytes> m_account{};
};

// The help page through the core; a null page asks for the help index.
void ShowHelp(FX_MESSAGE_CALLBACK send, void* core, const char* page);
// The sound folder: the core's folder of code 4, or the program's folder
// when the core refuses.
QString ReadSoundFolder(FX_MESSAGE_CALLBACK send, void* core);

} // namespace dealing
