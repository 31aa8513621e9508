// Moving the user's files when the user folders change: the files of each
// changed folder are copied to its new place while the program closes, and
// the program starts again once it has stopped. A copy either completes or
// is undone: the old folders stay in use and nothing in the new ones is left
// half-written or replaced.
#pragma once

#include "modkit/records/corerecords.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class CModule;

// The standing answer while files are copied, as the question gives it.
enum ActionIfFileExist : int32_t {
    ActionNone = 0, // nothing asked yet
    ActionCancel = 1, // stop copying; also a question closed without a choice
    ActionReplace = 2,
    ActionSkip = 3,
    ActionReplaceAll = 4, // this and every further existing file
    ActionSkipAll = 5, // this and every further existing file
};

// Copies the files of one folder (not its sub-folders) with the given
// extensions into another, asking before an existing file is replaced.
class CopyDir
{
public:
    // The answers to "already exists. Replace?".
    enum Answer : int {
        Replace = ActionReplace,
        ReplaceAll = ActionReplaceAll,
        Skip = ActionSkip,
        SkipAll = ActionSkipAll,
        Closed = ActionCancel,
    };
    // Asked with the target file's name and whether the target is newer
    // than the file that would replace it; answers an ActionIfFileExist.
    using Ask = std::function<int(const QString& file, bool targetNewer)>;

    explicit CopyDir(Ask ask);
    // Undoes everything not committed.
    ~CopyDir();
    CopyDir(const CopyDir&) = delete;
    CopyDir& operator=(const CopyDir&) = delete;

    // -1: the target cannot be made or written, or is the source; 1: a file
    // could not be copied (what this call copied is undone); 0 otherwise,
    // also when the user cancelled (what was copied before stays). Every
    // call starts without a standing answer.
    int Copy(const QString& source, const QString& target, const QStringList& extensions);
    // Keeps what was copied; without it the copies are undone.
    void commit();
    void rollback();
    int copiedCount() const { return int(m_done.size()); }

private:
    struct Done
    {
        QString target;
        QString backup; // the replaced file, kept until commit
    };
    // One extension's files under the standing answer; false when a file
    // could not be copied.
    bool CopyFileExt(const QString& source, const QString& target, const QString& extension, ActionIfFileExist& action);
    bool copyOne(const QString& from, const QString& to, bool replacing);
    void undoSince(size_t count);

    Ask m_ask;
    std::vector<Done> m_done;
};

// The change the user-folder editor hands over: the seven new folders and
// its "copy files" choice.
class CUserFolderChange
{
public:
    enum Result : int {
        NothingToDo = 0, // no copy asked, or nothing differed
        Copied = 1,
        Failed = 2, // nothing of the copy is left; the old folders stay
    };

    CUserFolderChange();

    void setChange(const coreUserDirs& folders, bool copy);
    bool pending() const { return m_pending; }
    const coreUserDirs& folders() const { return m_folders; }
    bool copyFiles() const { return m_copy; }

    // Asks the core which folders really change and copies their files;
    // failure reasons go to the module's log.
    Result CopyToNewUserDirs(CModule& module, const CopyDir::Ask& ask);
    // Keeps the changed folders in the per-user folder's userDirs.cfg, where
    // the core reads them at its next start; false (reason in failure())
    // when a folder is unusable or the file cannot be written, and then
    // nothing is kept.
    bool StoreChosenFolders(CModule& module);
    // The last failure, for the message to the user.
    const QString& failure() const { return m_failure; }

    // The extensions copied for an entry of coreUserDirs.
    static QStringList extensionsOf(int entry);
    // A folder the user typed: absolute and clean, or empty when unusable.
    static QString safeFolder(const QString& typed);

private:
    coreUserDirs m_folders;
    bool m_copy = false;
    bool m_pending = false;
    QString m_failure;
};

class QWidget;

// The close sequence's step for a folder change: copies the files, asking
// through the dialog provider, keeps the new folders for the next start, and
// then asks for the restart (started once this program has stopped, in
// workingFolder: the folder this program was started in, so that the new
// program's relative "./temp" logs and relative arguments mean what they
// meant here). A failed copy is undone; a failed copy or failed keeping of
// the folders is told to the user, and nothing restarts: the old folders
// stay in use.
bool MoveUserFilesAndRestart(CModule& module, CUserFolderChange& change, QWidget* parent, int offlineState,
                             const QString& workingFolder);

// The question before an existing file is replaced (CopyFilesDlg), through
// the provider.
CopyDir::Ask AskThroughDialogs(CModule& module, QWidget* parent);

// The restart's arguments: "/OFFLINE" (exactly so) only while offline, and
// added last when offline and not given; everything else unchanged.
QStringList restartArguments(const QStringList& given, int offlineState);

// Compares two zero-terminated UTF-16 texts as unsigned units: -1, 0 or 1.
int uscmp(const unsigned short* a, const unsigned short* b);
