// The user profiles of a shared installation: one folder each below the
// multi-user root, named after the profile, with "userFolder.cfg" holding
// the profile's name and its password as a salted hash.
#pragma once

#include "modules/mainwindow/shared/elist.h"

#include <QString>

class QComboBox;

class COneWorkPath : public fxlist::baseItemElementForList
{
public:
    // stored: the password text as the file keeps it (a hash, or empty for
    // none), never a password.
    COneWorkPath(const QString& folder, const QString& name, const QString& stored);
    ~COneWorkPath() override;

    const QString& folder() const { return m_folder; }
    const QString& name() const { return m_name; }
    const QString& storedPassword() const { return m_password; }

    // Each writes the profile's file when it is still there; false when that
    // write failed (the entry changes either way).
    bool setNameUser(const QString& name);
    // Keeps a new hash of the password (empty: none).
    bool setPasswordUser(const QString& password);
    // Keeps a stored text as it is (a hash made elsewhere).
    bool setStoredPassword(const QString& stored);

private:
    bool write(const char* key, const QString& value) const;

    QString m_folder;
    QString m_name;
    QString m_password;
};

class CListWorkPath : public fxlist::CEList
{
public:
    static constexpr int kMaxValueBytes = 254;

    // root: the multi-user root; the profiles are read at once.
    explicit CListWorkPath(const QString& root);

    void createList();
    // Whether the folder is a profile; its name and stored password out.
    static bool isLocalWorkDir(const QString& folder, QString& name, QString& stored);
    COneWorkPath* getItem(int index) const;
    QString getPath(int index) const;
    bool isNewUser(const QString& name) const;
    void createComboData(QComboBox& combo) const;
    // Makes the profile's folder, its "etc" and "desktops" and its file, and
    // lists it. A name that cannot be one folder directly below the root is
    // refused with the reason in refusal, and nothing is made.
    bool CreateUser(const QString& name, const QString& password, QString* refusal = nullptr);
    // Why a (trimmed) name cannot name a profile folder; empty when it can.
    static QString refusalOf(const QString& name);

    const QString& root() const { return m_root; }

private:
    QString m_root;
};
