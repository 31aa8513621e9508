// The terminal's start-up parameters and the trader's last logins, kept in
// "mainWindow.vsd" through the core's XML-node service. The logins are login
// names only: a password never reaches this file.
#pragma once

#include "modkit/records/corerecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/mainwindow/startwindow.h"

#include <QString>
#include <QStringList>

#include <memory>

class CEditStartUp;
class CListOnePropery;
class CModule;
class CPropertyWork;
struct PROPERTY_PAGE;

class CStartUpParameters
{
public:
    static constexpr int kMaxLogins = 10;
    // Units a workspace name may hold in its field (a zero follows).
    static constexpr int kMaxNameUnits = 1023;

    explicit CStartUpParameters(CModule* module);

    // The settings file; empty until the folder is known.
    void setFilePath(const QString& path) { m_path = path; }
    const QString& filePath() const { return m_path; }

    void ReadStartUpParameters();
    // False when the file could not be opened or written.
    bool SaveStartUpParameters(bool full);

    // Writes the number separators below "SystemLocale"; false when the file
    // could not be opened or written.
    // Into the file at path, the one the separators are read from (the
    // user's own in multi-user mode).
    bool SaveSeparators(const mwiSeparators& separators, const QString& path);

    // The message answers; the result of the message.
    int SaveLastLogin(const mwiLoginItem* item);
    int GetLastLogin(mwiLoginItem* item) const;
    int getCountListLastLogin(mwiListLastLogin* list) const;
    int getListLastLogin(mwiListLastLogin* list) const;
    int clearAndSave();
    // Direction non-zero reads the switch into *value, zero sets it and saves.
    int SerializeSuggestConvertMid(int direction, int32_t* value);

    // The list operations.
    void addListLastLogin(const QString& login);
    bool findLastLogin(const QString& login) const;
    void delListLastLogin(const QString& login);
    void insertInListLastLogin(const QString& login);
    void clearListLastLogin() { m_logins.clear(); }
    int getCountLastLogin() const { return m_logins.size(); }
    const QStringList& logins() const { return m_logins; }

    // The record's setters, as the start-up page and the messages use them.
    // The refresh flags are for the page's editors, which show the record
    // again while the page is built.
    void SetStateStateLoad(int32_t mode) { m_start.mode = mode; }
    // A name that does not fit its field keeps the old one (logged).
    void SetNameDesktop(const QString& name);
    // At most 254 units of a zero-terminated text; null changes nothing.
    void SetLastLogin(const unsigned short* login);
    void SetStateIdsLoad(bool create) { m_createDealingWindow = create; }
    void SetStateIdsLogin(bool show) { m_showDealingLogin = show; }
    // Kept in the local 8-bit form, at most 1023 bytes cut at a character
    // boundary; null keeps the old name.
    void SetNameIdsInterface(const char* name);
    void SetNameIdsInterface(const QString& name);
    // Whether the interface is the dealing interface the record names (any
    // dealing interface while it names none); dealing tells whether it is a
    // dealing interface at all. A null handle leaves dealing as it was.
    bool isMyInterface(void* handle, bool& dealing) const;

    bool suggestConvertMid() const { return m_suggestConvertMid; }

    // The start-up settings page: built at the main window's start, shown
    // by the main window's slot, dropped at the module's end.
    void InitInterfaceData();
    void ReleasePage();
    // Shows the page in the task panel and puts a new form into its area;
    // a page on show already is left as it is (the answer is then non-zero).
    int ShowPropertyProxy();
    // The applied page: 1 for a null page or before the page is built; a
    // page left without applying (apply 0) changes nothing, an applied one
    // takes the form's choices and writes the parameters once.
    int applyProperty(PROPERTY_PAGE* page, int apply);
    bool isMyPage(const void* owner) const { return owner == this; }
    CPropertyWork* page() const { return m_page.get(); }
    CEditStartUp* startUpItem() const { return m_item; }
    // Values set from elsewhere; with refresh a form on screen shows them.
    void SetStateStartWindow(bool show, bool refresh);
    void SetSuggestConvertion(bool on, bool refresh);
    void SetLastLogin(const QString& login, bool refresh);
    bool createDealingWindow() const { return m_createDealingWindow; }
    bool showDealingLogin() const { return m_showDealingLogin; }
    const QByteArray& dealingInterfaceName() const { return m_dealingInterfaceName; }
    // The start window's choice: start mode and workspace names.
    const CStartChoice& startChoice() const { return m_start; }
    void setStartChoice(const CStartChoice& start) { m_start = start; }
    int startMode() const { return m_start.mode; }
    const QString& lastWorkspaceName() const { return m_start.lastName; }
    const QString& chosenWorkspaceName() const { return m_start.chosenName; }
    bool hidden() const { return m_start.hidden; }
    const QString& lastLogin() const { return m_lastLogin; }
    const QString& skinPath() const { return m_skinPath; }

private:
    void* open() const { return open(m_path); }
    void* open(const QString& path) const;
    bool close(void* document) const;

    CModule* m_module;
    QString m_path;
    QStringList m_logins; // oldest first
    bool m_suggestConvertMid = true;
    bool m_createDealingWindow = false;
    bool m_showDealingLogin = false;
    QByteArray m_dealingInterfaceName;
    CStartChoice m_start;
    QString m_skinPath;
    QString m_lastLogin;
    std::shared_ptr<CPropertyWork> m_page;
    std::shared_ptr<CListOnePropery> m_list;
    CEditStartUp* m_item = nullptr; // owned by the list
};
