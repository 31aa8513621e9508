// Prepares the per-user folder at the first start: ".quarneforex" in the
// home folder with "desktops" and "etc", filled from the installation's
// shared folders. An existing per-user folder is never touched.
#pragma once

#include <QString>
#include <QStringList>

namespace Core {

class CUserDirectoryManager
{
public:
    CUserDirectoryManager(const QString& root, const QString& home);
    virtual ~CUserDirectoryManager() = default;
    CUserDirectoryManager(const CUserDirectoryManager&) = delete;
    CUserDirectoryManager& operator=(const CUserDirectoryManager&) = delete;

    // What main calls: true when the set-up ran.
    bool Prepare() { return PrepareUserDirectory(); }
    virtual bool PrepareUserDirectory() = 0;

    bool UserFolderExists() const;
    static bool MakeFolder(const QString& parent, const QString& name);
    static bool CopyFile(const QString& source, const QString& destination);

    const QString& Root() const { return m_root; }
    const QString& Home() const { return m_home; }
    const QString& UserFolder() const { return m_userFolder; }
    const QString& UserDesktops() const { return m_userDesktops; }
    const QString& UserEtc() const { return m_userEtc; }

    // Files are copied in pieces of this many bytes.
    static const int CopyPiece = 100000;

private:
    QString m_root;
    QString m_home;
    QString m_userFolder;
    QString m_userDesktops;
    QString m_userEtc;
};

class CUnixUserDirectoryManager : public CUserDirectoryManager
{
public:
    using CUserDirectoryManager::CUserDirectoryManager;
    bool PrepareUserDirectory() override;
    static void CopyFiles(const QString& source, const QString& destination, const QStringList& suffixes,
                          const QStringList& names);
};

class CMacUserDirectoryManager : public CUserDirectoryManager
{
public:
    using CUserDirectoryManager::CUserDirectoryManager;
    bool PrepareUserDirectory() override { return false; }
};

class CWindowsUserDirectoryManager : public CUserDirectoryManager
{
public:
    using CUserDirectoryManager::CUserDirectoryManager;
    bool PrepareUserDirectory() override { return false; }
};

CUserDirectoryManager* CreateUserDirectoryManager(const QString& root, const QString& home);

} // namespace Core
