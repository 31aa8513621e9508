/*
 * Keeps private copies of four records that the core hands out and answers text queries from them,
 * putting a built-in default in place of an empty address field. ReadAll or the single readers
 * fill the copies through coreRecord; the getters look only at the copies, so they need no module
 * and see no later change in the core until a reader runs again. A getter called before any read
 * works too, because the constructor zeroes the records. GetDefaultSeparators stands apart and
 * derives two codes from the default locale.
 */
#include "modules/mainwindow/editiondata.h"

#include "modkit/module/log.h"
#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modkit/text/unicodestring.h"

#include <QLocale>

#include <cstring>

const char CEditionData::kSiteAddress[] = "http://127.0.0.1/";
const char CEditionData::kSiteHost[] = "127.0.0.1";
const char CEditionData::kSupportAddress[] = "support@quarneforex.invalid";

namespace {
// The core's record, or null when the edition has none.
const void* coreRecord(CModule& module, int message)
{
    if (!module.SendCallback())
        return nullptr;
    void* record = nullptr;
    // The core answers by writing a pointer through the address passed in the third argument.
    // record starts as null, so a message left unanswered reads as no record.
    module.SendCallback()(module.CoreHandle(), message, reinterpret_cast<FX_WPARAM>(&record), 0);
    return record;
}

QString orDefault(const unsigned short* field, const char* fallback)
{
    const QString configured = fromUnicodeField(field, 1024);
    return configured.isEmpty() ? QString::fromLatin1(fallback) : configured;
}
} // namespace

CEditionData::CEditionData()
{
    std::memset(&m_site, 0, sizeof(m_site));
    std::memset(&m_account, 0, sizeof(m_account));
    std::memset(&m_type, 0, sizeof(m_type));
    std::memset(&m_company, 0, sizeof(m_company));
}

void CEditionData::ReadSiteData(CModule& module)
{
    // The copy takes sizeof(m_site) bytes, so the core's record must be at least that long and
    // laid out the same.
    if (const void* record = coreRecord(module, CORE_GET_SITE_DATA))
        std::memcpy(&m_site, record, sizeof(m_site));
}

void CEditionData::ReadAccountData(CModule& module)
{
    if (const void* record = coreRecord(module, CORE_GET_ACCOUNT_DATA))
        std::memcpy(&m_account, record, sizeof(m_account));
    else
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_FATAL, "Error in CMainWindowModule::ReadAccountData");
}

void CEditionData::ReadCustomizeType(CModule& module)
{
    if (const void* record = coreRecord(module, CORE_GET_CUSTOMIZE_TYPE)) {
        std::memcpy(&m_type, record, sizeof(m_type));
        return;
    }
    const QString text = "Error in CMainWindowModule::ReadCustomizeType";
    module.TextLog().addMessage(text, 0);
    LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_FATAL, text);
}

void CEditionData::ReadNameCompanyData(CModule& module)
{
    if (const void* record = coreRecord(module, CORE_GET_NAME_COMPANY))
        std::memcpy(&m_company, record, sizeof(m_company));
}

void CEditionData::ReadAll(CModule& module)
{
    ReadSiteData(module);
    ReadAccountData(module);
    ReadCustomizeType(module);
    ReadNameCompanyData(module);
}

QString& CEditionData::GetSiteAddress(QString& out) const
{
    return out = orDefault(m_site.siteAddress, kSiteAddress);
}

QString& CEditionData::GetSiteSupport(QString& out) const
{
    return out = orDefault(m_site.support, kSupportAddress);
}

QString& CEditionData::GetRulDealing(QString& out) const
{
    // Falls back to the bare host without a scheme, unlike the getters that use kSiteAddress.
    return out = orDefault(m_account.rulesDealing, kSiteHost);
}

QString& CEditionData::GetAccountUTC(QString& out) const
{
    return out = orDefault(m_account.accountLogin, kSiteAddress);
}

QString& CEditionData::GetPayWwwSite(QString& out) const
{
    return out = orDefault(m_account.paymentSite, kSiteAddress);
}

QString CEditionData::GetAccountNew() const
{
    return orDefault(m_account.accountNew, kSiteAddress);
}

QString CEditionData::GetShortNameCompany() const
{
    // The edition's title text, at byte 4108 of the company record.
    return fromUnicodeField(m_company.productTitle, 255);
}

void GetDefaultSeparators(int& group, int& decimal)
{
    group = 0;
    decimal = 0;
    const QLocale locale;
    // Takes the digits out of a formatted sample so that the separator is what remains: "1,000"
    // leaves "," and group becomes 1, while "1.000" leaves "." and "1000" leaves nothing, and both
    // keep 0. The decimal sample "1,0" works the same way.
    auto firstLeft = [](QString text) {
        text.remove('0');
        text.remove('1');
        return text.isEmpty() ? QChar() : text.at(0);
    };
    const QChar grouping = firstLeft(locale.toString(qlonglong(1000)));
    if (grouping == ',')
        group = 1;
    const QChar point = firstLeft(locale.toString(1.0, 'f', 1));
    if (point == ',')
        decimal = 1;
}
