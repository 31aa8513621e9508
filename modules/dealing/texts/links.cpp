/*
 * Turns two raw memory blocks, one of site data and one of account data, into the link texts of
 * the dealing windows. The blocks are fetched through the core's message callback or set directly,
 * and copied into the object. Each getter then names a gate entry, a text entry and a default, and
 * pick() returns the stored text when the gate is filled and the default otherwise. Reading the
 * blocks has to come before the getters, which until then give defaults. Two free functions use
 * the same callback to open a help page and to find the sound folder.
 */
#include "modules/dealing/texts/links.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"

#include <QCoreApplication>

#include <cstring>
#include <vector>

namespace dealing {
namespace {
// Byte offsets of the entries in the edition's blocks.
constexpr int SiteName = 0;
constexpr int SiteAddress = 2048;
constexpr int EducationSite = 4096;
constexpr int Forum = 6144;
constexpr int Support = 8192;
// From here to BannerClick the fields are Short: 255 units of two bytes make 510 bytes, so 10240 +
// 510 = 10750 is where BannerView starts.
constexpr int SupportNumber = 10240;
constexpr int BannerView = 10750;
constexpr int BannerClick = 11260;
constexpr int Article100 = 11770;
constexpr int Article200 = 13818;
constexpr int Article500 = 15866;
constexpr int Article1510 = 17914;
constexpr int Article1520 = 19962;
constexpr int Article1530 = 22010;
constexpr int ProductPage = 26106;
constexpr int InstantRules = 30202;
constexpr int RequoteRules = 32250;
constexpr int LevelRules = 34298;
constexpr int LevelIcon = 36346;
// Offsets from here to Payment count from the start of the account block, not the site block, so
// ClientAccount and SiteName can both be 0.
constexpr int ClientAccount = 0;
constexpr int NewDemo = 2048;
constexpr int NewLive = 4096;
constexpr int DealingRules = 8192;
constexpr int Payment = 12288;
// Field lengths in 16-bit units, not bytes: a Long field takes 2048 bytes. LevelIcon at 36346 plus
// 2048 ends exactly at SiteBytes, 38394.
constexpr int Long = 1024;
constexpr int Short = 255;

// A bare host name without a scheme, unlike site(), which gives a full URL.
QString host()
{
    return QString::fromLatin1(linkdefaults::SiteHost);
}
QString site()
{
    return QString::fromLatin1(linkdefaults::SiteUrl);
}
// The path must bring its own leading slash, because ArticleUrl ends without one.
QString article(const char* path)
{
    return QString::fromLatin1(linkdefaults::ArticleUrl) + QLatin1String(path);
}
} // namespace

namespace {
// The core answers by writing the block's address into the local variable whose address travels as
// the first parameter. The result of send is ignored, so a message left unanswered shows up as
// null.
const void* askBlock(FX_MESSAGE_CALLBACK send, void* core, int message)
{
    if (!send)
        return nullptr;
    void* block = nullptr;
    send(core, message, reinterpret_cast<FX_WPARAM>(&block), 0);
    return block;
}
} // namespace

void CDealingLinks::ReadSiteData(FX_MESSAGE_CALLBACK send, void* core)
{
    SetSiteData(askBlock(send, core, CORE_GET_SITE_DATA));
}

void CDealingLinks::ReadAccountData(FX_MESSAGE_CALLBACK send, void* core)
{
    SetAccountData(askBlock(send, core, CORE_GET_ACCOUNT_DATA));
}

// Copies the full SiteBytes, so the source must be at least that long. Null leaves the present
// content in place, including data from an earlier call.
void CDealingLinks::SetSiteData(const void* data)
{
    if (data)
        std::memcpy(m_site.data(), data, m_site.size());
}

void CDealingLinks::SetAccountData(const void* data)
{
    if (data)
        std::memcpy(m_account.data(), data, m_account.size());
}

// The target needs room for SiteBytes bytes.
bool CDealingLinks::GetSiteData(void* target) const
{
    if (!target)
        return false;
    std::memcpy(target, m_site.data(), m_site.size());
    return true;
}

bool CDealingLinks::isSet(Entry entry) const
{
    const uint8_t* at = (entry.block == Site ? m_site.data() : m_account.data()) + entry.offset;
    // Both bytes of the first unit count: a character such as U+0100 has a zero low byte and still
    // makes the entry set.
    return at[0] != 0 || at[1] != 0;
}

QString CDealingLinks::text(Entry entry) const
{
    // The entry ends at its first zero unit or at its field's end, whichever
    // comes first; the units are read byte-wise (the offsets are not aligned).
    const uint8_t* at = (entry.block == Site ? m_site.data() : m_account.data()) + entry.offset;
    QString result;
    for (int i = 0; i < entry.units; ++i) {
        // The low byte comes first: 0x41 0x00 gives 0x0041, the letter A.
        const ushort unit = ushort(at[2 * i] | (at[2 * i + 1] << 8));
        if (unit == 0)
            break;
        result.append(QChar(unit));
    }
    return result;
}

// Only the gate decides. With the gate set and a different entry empty, the result is an empty
// string, not the fallback.
QString CDealingLinks::pick(Entry gate, Entry entry, const QString& fallback) const
{
    return isSet(gate) ? text(entry) : fallback;
}

#define FX_SITE(offset, units) \
    Entry                      \
    {                          \
        Site, offset, units    \
    }
// Account entries have no length parameter because they are all read as Long.
#define FX_ACCOUNT(offset)    \
    Entry                     \
    {                         \
        Account, offset, Long \
    }

QString CDealingLinks::GetRulQuoteRequest() const
{
    return pick(FX_SITE(RequoteRules, Long), FX_SITE(RequoteRules, Long), host());
}

QString CDealingLinks::GetRulInstantExec() const
{
    return pick(FX_SITE(InstantRules, Long), FX_SITE(InstantRules, Long), host());
}

QString CDealingLinks::GetRulesLevels() const
{
    return pick(FX_SITE(LevelRules, Long), FX_SITE(LevelRules, Long), host());
}

QString CDealingLinks::GetIconServiceLevelLink() const
{
    return pick(FX_SITE(LevelIcon, Long), FX_SITE(LevelIcon, Long), host());
}

// The caller's string is overwritten and returned by reference, so the call can be used inside an
// expression; the getters below follow the same pattern.
QString& CDealingLinks::GetRulDealing(QString& link) const
{
    return link = pick(FX_ACCOUNT(DealingRules), FX_ACCOUNT(DealingRules), host());
}

QString& CDealingLinks::GetSiteName(QString& link) const
{
    return link = pick(FX_SITE(SiteName, Long), FX_SITE(SiteName, Long), host());
}

QString& CDealingLinks::GetSiteAddress(QString& link) const
{
    return link = pick(FX_SITE(SiteAddress, Long), FX_SITE(SiteAddress, Long), site());
}

// Gated by the site address: an edition with its own site uses its own education entry, even an
// empty one.
QString& CDealingLinks::GetSiteOstrelAddress(QString& link) const
{
    return link = pick(FX_SITE(SiteAddress, Long), FX_SITE(EducationSite, Long), site());
}

QString& CDealingLinks::GetSiteForumAddress(QString& link) const
{
    return link = pick(FX_SITE(SiteAddress, Long), FX_SITE(Forum, Long), site());
}

QString& CDealingLinks::GetSiteSupport(QString& link) const
{
    return link = pick(FX_SITE(Support, Long), FX_SITE(Support, Long), QString::fromLatin1(linkdefaults::Support));
}

QString& CDealingLinks::GetIcqSupport(QString& link) const
{
    return link = pick(FX_SITE(SupportNumber, Short), FX_SITE(SupportNumber, Short),
                       QString::fromLatin1(linkdefaults::SupportNumber));
}

QString& CDealingLinks::GetBaner1Address(QString& link) const
{
    // The script path is added to the default only; a stored entry is used whole.
    return link = pick(FX_SITE(BannerView, Short), FX_SITE(BannerView, Short),
                       QString::fromLatin1(linkdefaults::AdvertisingUrl) + QStringLiteral("/adview.php"));
}

QString& CDealingLinks::GetBaner2Address(QString& link) const
{
    return link = pick(FX_SITE(BannerClick, Short), FX_SITE(BannerClick, Short),
                       QString::fromLatin1(linkdefaults::AdvertisingUrl) + QStringLiteral("/adclick.php"));
}

QString& CDealingLinks::GetAccountUTC(QString& link) const
{
    return link = pick(FX_ACCOUNT(ClientAccount), FX_ACCOUNT(ClientAccount), site());
}

QString& CDealingLinks::GetAccountNew(QString& link) const
{
    return link = pick(FX_ACCOUNT(NewDemo), FX_ACCOUNT(NewDemo), site());
}

// The NewDemo entry is the gate here and for the payment link, so a filled NewLive alone still
// yields the default.
QString& CDealingLinks::GetAccountNewReal(QString& link) const
{
    return link = pick(FX_ACCOUNT(NewDemo), FX_ACCOUNT(NewLive), site());
}

QString& CDealingLinks::GetPayWwwSite(QString& link) const
{
    return link = pick(FX_ACCOUNT(NewDemo), FX_ACCOUNT(Payment), site());
}

QString& CDealingLinks::GetVormiRef(QString& link) const
{
    return link = pick(FX_SITE(SiteName, Long), FX_SITE(ProductPage, Long), host());
}

// The gate lies in the account block and the text in the site block, so the article links need
// both blocks loaded; without account data they stay at their defaults.
QString& CDealingLinks::GetArticle100(QString& link) const
{
    return link = pick(FX_ACCOUNT(DealingRules), FX_SITE(Article100, Long), article("/quarne_rule100"));
}

QString& CDealingLinks::GetArticle200(QString& link) const
{
    return link = pick(FX_ACCOUNT(DealingRules), FX_SITE(Article200, Long), article("/quarne_rule200"));
}

QString& CDealingLinks::GetArticle500(QString& link) const
{
    return link = pick(FX_ACCOUNT(DealingRules), FX_SITE(Article500, Long), article("/quarne_rule500"));
}

QString& CDealingLinks::GetArticle1510(QString& link) const
{
    return link = pick(FX_ACCOUNT(DealingRules), FX_SITE(Article1510, Long), article("/quarne_rule1510"));
}

QString& CDealingLinks::GetArticle1520(QString& link) const
{
    return link = pick(FX_ACCOUNT(DealingRules), FX_SITE(Article1520, Long), article("/quarne_rule1520"));
}

QString& CDealingLinks::GetArticle1530(QString& link) const
{
    return link = pick(FX_ACCOUNT(DealingRules), FX_SITE(Article1530, Long), article("/quarne_rule1530"));
}

#undef FX_SITE
#undef FX_ACCOUNT

void ShowHelp(FX_MESSAGE_CALLBACK send, void* core, const char* page)
{
    if (!send)
        return;
    if (!page) {
        send(core, CORE_SHOW_HELP, 0, 0);
        return;
    }
    std::vector<ushort> buffer(1024, 0);
    // Cut to 1023 units so that the last of the 1024 zeroed units stays as the terminator. The
    // buffer ends with this function, so the receiver must not keep the pointer.
    const QString name = QString::fromLocal8Bit(page).left(1023);
    std::memcpy(buffer.data(), name.utf16(), size_t(name.size()) * sizeof(ushort));
    send(core, CORE_SHOW_HELP, reinterpret_cast<FX_WPARAM>(buffer.data()), 0);
}

QString ReadSoundFolder(FX_MESSAGE_CALLBACK send, void* core)
{
    coreFolderPath record;
    // Clearing comes before the type is set, and it leaves an empty path if the core writes none.
    std::memset(&record, 0, sizeof(record));
    record.type = FX_FOLDER_SOUNDS;
    if (!send || send(core, CORE_GET_FOLDER_PATH, reinterpret_cast<FX_WPARAM>(&record), 0) == 1)
        return QCoreApplication::applicationDirPath();
    // Forces an end within the field, since fromUtf16 without a length reads up to the first zero.
    record.path[1023] = 0;
    return QString::fromUtf16(record.path);
}

} // namespace dealing
