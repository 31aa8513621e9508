#include "core/folders/userdirectorymanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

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
    QFile from(source);
    QFile to(destination);
    if (!from.open(QIODevice::ReadOnly))
        return false;
    if (!to.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    qint64 left = from.size();
    std::vector<char> piece(static_cast<size_t>(CopyPiece));
    bool ok = true;
    while (ok && left > 0) {
        const qint64 wanted = left < CopyPiece ? left : CopyPiece;
        const qint64 got = from.read(piece.data(), wanted);
        if (got <= 0) {
            ok = false;
            break;
        }
        if (to.write(piece.data(), got) != got)
            ok = false;
        left -= got;
    }
    if (!to.flush())
        ok = false;
    to.close();
    from.close();
    return ok;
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
