#include "core/folders/userdirectorymanager.h"

#include "modkit/settings/safefile.h"

#include <QDir>
#include <QFileInfo>


namespace Core {

CUserDirectoryManager::CUserDirectoryManager(const QString& root, const QString& home)
    : m_root(root), m_home(home), m_userFolder(home + "/.quarneforex"), m_userDesktops(home + "/.quarneforex/desktops"),
      m_userEtc(home + "/.quarneforex/etc")
{
}

bool CUserDirectoryManager::UserFolderExists() const
{
    return QFileInfo::exists(m_userFolder);
}

bool CUserDirectoryManager::MakeFolder(const QString& parent, const QString& name)
{
    return QDir(parent).mkdir(name);
}

bool CUserDirectoryManager::CopyFile(const QString& source, const QString& destination)
{
    // Only a plain file of the installation (or a link to one) is copied,
    // and nothing else standing there (a pipe) is waited on. The copy is
    // whole or not there at all: a cut one would be read as damaged
    // settings at the next start.
    constexpr qint64 largestCopied = qint64(64) * 1024 * 1024;
    const fx::FileRead read =
        fx::ReadFileSafely(source, largestCopied, fx::LinkRule::FollowToPlainFile, fx::CutSaves::Leave);
    if (read.outcome != fx::ReadOutcome::Read)
        return false;
    return fx::SaveFile(destination, read.bytes, fx::LinkRule::Refuse).outcome == fx::SaveOutcome::Saved;
}

bool CUnixUserDirectoryManager::PrepareUserDirectory()
{
    if (UserFolderExists())
        return false;
    // A failed step does not stop the next ones; the set-up is not retried,
    // because from now on the user folder exists.
    MakeFolder(Home(), ".quarneforex");
    MakeFolder(UserFolder(), "desktops");
    CopyFiles(Root() + "/share/apps/quarneforex/desktops", UserDesktops(), QStringList(), QStringList());
    MakeFolder(UserFolder(), "etc");
    CopyFiles(Root() + "/share/apps/quarneforex/etc", UserEtc(),
              QStringList() << "vdd"
                            << "vsd"
                            << "qxm"
                            << "xml",
              QStringList() << "localize.cfg");
    return true;
}

void CUnixUserDirectoryManager::CopyFiles(const QString& source, const QString& destination,
                                          const QStringList& suffixes, const QStringList& names)
{
    const QFileInfoList entries = QDir(source).entryInfoList(QDir::Files | QDir::Dirs | QDir::Drives | QDir::Hidden |
                                                                 QDir::System | QDir::NoDotAndDotDot,
                                                             QDir::DirsFirst | QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir())
            continue;
        const QString name = entry.fileName();
        const int dot = name.lastIndexOf('.');
        const QString suffix = dot < 0 ? QString() : name.mid(dot + 1);
        bool copy = suffixes.isEmpty() && names.isEmpty();
        for (const QString& listed : suffixes)
            if (listed.contains(suffix, Qt::CaseSensitive))
                copy = true;
        for (const QString& listed : names)
            if (listed.contains(name, Qt::CaseSensitive))
                copy = true;
        if (copy)
            CopyFile(entry.absoluteFilePath(), destination + "/" + name);
    }
}

CUserDirectoryManager* CreateUserDirectoryManager(const QString& root, const QString& home)
{
    return new CUnixUserDirectoryManager(root, home);
}

} // namespace Core
