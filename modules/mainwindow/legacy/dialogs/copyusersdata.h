// Copies the workspaces and Vorlang files shipped with the terminal into a
// user's folders. Each file is written to a temporary file of its target
// folder and renamed when complete, so a failure never leaves a shortened
// file in place.
#pragma once

#include <QString>
#include <QStringList>

namespace legacy {
// Copies in pieces of at most 100,000 bytes; true when the whole file was
// copied. pieces, when given, receives the number of pieces read.
bool CopyFile(const QString& source, const QString& target, int* pieces = nullptr);
} // namespace legacy

class CCopyUsersData
{
public:
    CCopyUsersData(const QString& desktopTarget, const QString& vorlangTarget);

    // 1 when every file was copied; 0 when a target folder is missing or a
    // file could not be copied (each logged).
    int execute();
    // The top-level files of the source whose suffix one of the list's
    // entries contains (every file for an empty list); false when one failed.
    bool CopyDirFile(const QString& source, const QString& target, const QStringList& suffixes);
    bool createDir(const QString& folder, const QString& name);

    const QString& root() const { return m_root; }
    QString desktopSource() const { return m_root + "/share/apps/quarneforex/desktops"; }
    QString vorlangSource() const { return m_root + "/share/apps/quarneforex/vorlang"; }

private:
    QString m_desktopTarget;
    QString m_vorlangTarget;
    QString m_root;
};
