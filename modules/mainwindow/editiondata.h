// The edition's customisation as the main window uses it: web addresses for
// its menus, the company name for its title and the edition type, copied
// from the core once at start, with built-in defaults where the edition
// gives nothing.
#pragma once

#include "modkit/records/configrecords.h"
#include "modkit/records/corerecords.h"

#include <QString>

class CModule;

class CEditionData
{
public:
    // The defaults point at the loopback address: the maker's servers do
    // not exist here.
    static const char kSiteAddress[];
    static const char kSiteHost[];
    static const char kSupportAddress[];

    CEditionData();

    // Each copies the core's record, or leaves it zero-filled.
    void ReadSiteData(CModule& module);
    void ReadAccountData(CModule& module);
    void ReadCustomizeType(CModule& module);
    void ReadNameCompanyData(CModule& module);
    // All four, in that order.
    void ReadAll(CModule& module);

    QString& GetSiteAddress(QString& out) const;
    QString& GetSiteSupport(QString& out) const;
    QString& GetRulDealing(QString& out) const;
    QString& GetAccountUTC(QString& out) const;
    QString& GetPayWwwSite(QString& out) const;
    // The page on which a new trading account is opened.
    QString GetAccountNew() const;
    QString GetShortNameCompany() const;
    int32_t editionType() const { return m_type.value[0]; }

private:
    csmWWWData m_site;
    csmAccountData m_account;
    csmCustomizeType m_type;
    csmNameCompany m_company;
};

// The separator codes of the application's locale: group 1 for a comma
// (0 otherwise), decimal 1 for a comma (0 otherwise).
void GetDefaultSeparators(int& group, int& decimal);
