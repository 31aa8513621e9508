// The terminal's one HTTP proxy setting: kept in "transport.cfg"
// [CommonProxy] without the password, which lives in the secret store;
// answered to the modules that connect to servers; shown as a settings page
// whose one item hosts the proxy form.
#pragma once

#include "modkit/gui/propertywork.h"
#include "modkit/records/corerecords.h"

#include <QByteArray>
#include <QString>

#include <memory>

class CEditTypeLot;
class CMainWindowModule;
class CMyPropertyProxy;
class CSecretStore;
class QWidget;

class CProxyData
{
public:
    CProxyData(CMainWindowModule* module, CSecretStore* secrets);
    ~CProxyData();

    // The file is "transport.cfg" in this folder.
    void setFolder(const QString& folder) { m_folder = folder; }
    QString filePath() const;

    // Reads the section; missing keys are written with their defaults. A
    // password an older version left in the file moves to the secret store.
    void InitData();
    // Builds the page with the module's own interface as its owner.
    void InitInterfaceData();
    // Drops the page (the service hears of it) at the module's end.
    void ReleasePage();
    // Shows the page (again) and puts a new form into its area.
    void ShowPropertyProxy();
    // Fills a record; base64 gives the login and the password in Base64.
    // In game mode no module uses a proxy: the record is all zero.
    void GiveProxyInfo(mwiProxyState& record, bool base64) const;
    // The stored setting with plain texts, in game mode too: what the form
    // edits and what an apply compares.
    void storedInfo(mwiProxyState& record) const;
    // Takes the settings of a plain record into memory.
    void WriteProxyInfo(const mwiProxyState& record);
    // The applied page: 1 for a null page or before the page is built. A
    // page left without applying (apply 0) changes nothing. Values the form
    // refuses (told to the user) are neither kept nor sent: apply becomes 0,
    // so that the page stays for the user to correct them.
    int applyProperty(PROPERTY_PAGE* page, int32_t& apply);
    // Writes the file without the password; a new password goes to the
    // secret store. False when the file could not be written; passwordKept
    // (when given) false when the keyring did not take a new password.
    bool SaveProxyData(bool* passwordKept = nullptr);
    // Tells, once, that the password an older version left in the file
    // could not be moved to the keyring (it was taken out of the file all
    // the same). Nothing when it moved or there was none.
    void TellPasswordNotKeptAtStart(QWidget* parent);

    bool isMyPage(const void* owner) const { return owner == this; }
    CPropertyWork* page() const { return m_page.get(); }
    CMyPropertyProxy* form() const;

    // What the trader is told when the keyring does not keep the password.
    static QString PasswordNotKeptText();

private:
    void TellPasswordNotKept(QWidget* parent);

    CMainWindowModule* m_module;
    CSecretStore* m_secrets;
    QString m_folder;
    bool m_enabled = false;
    QByteArray m_server;
    int32_t m_port = 0;
    QByteArray m_login; // plain
    QByteArray m_password; // plain, in memory and in the secret store
    bool m_untoldLossAtStart = false;
    std::shared_ptr<CPropertyWork> m_page;
    std::shared_ptr<CListOnePropery> m_list;
    CEditTypeLot* m_item = nullptr; // owned by the list
};

// Record comparison as the settings compare them: the switch, port and the
// three texts up to their terminators.
bool operator!=(const mwiProxyState& a, const mwiProxyState& b);
