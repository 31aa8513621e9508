/*
 * Copies the user's files into newly chosen folders, records those folders through the core and
 * asks for a restart. MoveUserFilesAndRestart drives the steps in order: CopyToNewUserDirs, then
 * StoreChosenFolders, then the restart request, and a failure ends the sequence. One CopyDir
 * serves all folders of a change and lists each finished file in m_done, so the files can be kept
 * by commit or taken back by rollback as a whole. Both main steps start again from the folders
 * given to setChange and ask the core to compare them.
 */
#include "modules/mainwindow/userfolders.h"

#include "modules/mainwindow/restart.h"
#include "modules/mainwindow/startup/copyfilesdlg.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/module/log.h"
#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/safefile.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/text/unicodestring.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryFile>

#include <cstring>
#include <memory>

namespace {
// QTemporaryFile replaces the X's with a unique ending. A name of this shape matches none of the
// copied extensions, so such a file is not picked up as a user file.
const char kTempPattern[] = ".vormi-copy-XXXXXX";

QString clean(const QString& path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// The real folder behind a path (links resolved) when it exists.
QString realFolder(const QString& path)
{
    // canonicalFilePath is empty for a path that does not exist; the cleaned absolute path then
    // stands in, so two folders can still be compared.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? clean(QFileInfo(path).absoluteFilePath()) : canonical;
}
} // namespace

// ---- CopyDir -------------------------------------------------------------------------

CopyDir::CopyDir(Ask ask) : m_ask(std::move(ask))
{
}

CopyDir::~CopyDir()
{
    // Does nothing after commit, which empties the list; on an early return it takes back the
    // copies.
    rollback();
}

void CopyDir::commit()
{
    // From here on nothing can be undone, because the replaced files are deleted.
    for (const Done& done : m_done)
        if (!done.backup.isEmpty())
            QFile::remove(done.backup);
    m_done.clear();
}

void CopyDir::rollback()
{
    // Newest first, so a file copied twice ends as it was before both.
    for (auto it = m_done.rbegin(); it != m_done.rend(); ++it) {
        // The new file has to go first: QFile::rename does not overwrite an existing file.
        QFile::remove(it->target);
        if (!it->backup.isEmpty())
            QFile::rename(it->backup, it->target);
    }
    m_done.clear();
}

bool CopyDir::copyOne(const QString& from, const QString& to, bool replacing)
{
    // The new file is written beside its place under a temporary name and
    // moved there whole; the file it replaces is kept until commit.
    const QString folder = QFileInfo(to).absolutePath();
    // Created in the target folder so that the later rename stays within one file system and the
    // file appears complete at its name.
    QTemporaryFile temporary(folder + "/" + kTempPattern);
    temporary.setAutoRemove(true);
    // The file was a plain one when listed; whatever stands at its name by
    // now is opened as a settings file is: never through a link, never
    // waiting on a pipe.
    QFile source;
    if (!temporary.open() ||
        fx::OpenFileSafely(from, fx::LinkRule::Refuse, fx::CutSaves::Leave, source).outcome != fx::ReadOutcome::Read)
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = source.read(buffer, sizeof(buffer));
        // A negative count is a read error and 0 is the end of the file. Treating both as the end
        // would pass off a cut file as a complete one.
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (temporary.write(buffer, n) != n)
            return false;
    }
    // Writes are buffered, so a full disk may show only here, while the old file is still
    // untouched.
    if (!temporary.flush())
        return false;
    // Set before the rename, so the file never stands at its final name with the temporary file's
    // narrower permissions.
    temporary.setPermissions(QFile::permissions(from));
    temporary.close();

    // An empty backup means that nothing was replaced; undoing then only deletes the target.
    Done done{to, QString()};
    if (replacing) {
        // Only a free name is wanted: the temporary file must not take the
        // kept file with it when it goes.
        QTemporaryFile backup(folder + "/" + kTempPattern);
        if (!backup.open())
            return false;
        backup.setAutoRemove(false);
        done.backup = backup.fileName();
        backup.close();
        // The placeholder must go, since the rename below fails when its new name is taken.
        QFile::remove(done.backup);
        // On failure the old file is still at its place, and the temporary copy deletes itself on
        // return.
        if (!QFile::rename(to, done.backup))
            return false;
    }
    if (!temporary.rename(to)) {
        // The old file has already been moved aside and is not yet in m_done, so rollback would
        // not know of it; it is put back here.
        if (!done.backup.isEmpty())
            QFile::rename(done.backup, to);
        return false;
    }
    // After the rename the object refers to the final name, and its destructor would delete the
    // finished file.
    temporary.setAutoRemove(false);
    m_done.push_back(done);
    return true;
}

void CopyDir::undoSince(size_t count)
{
    // With two files from earlier calls and three from this one, count is 2: entries five, four
    // and three are undone, newest first, and the first two stay.
    while (m_done.size() > count) {
        const Done& done = m_done.back();
        QFile::remove(done.target);
        if (!done.backup.isEmpty())
            QFile::rename(done.backup, done.target);
        m_done.pop_back();
    }
}

bool CopyDir::CopyFileExt(const QString& source, const QString& target, const QString& extension,
                          ActionIfFileExist& action)
{
    // "Skip all" ends the copy of everything still to come, missing files
    // of later extensions too.
    if (action == ActionSkipAll)
        return true;
    const QFileInfoList files = QDir(source).entryInfoList(
        {"*." + extension}, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        // Only files of the folder itself, never one reached through a link.
        if (!file.isFile() || file.isSymLink() || file.fileName().contains('/'))
            continue;
        const QString to = target + "/" + file.fileName();
        const QFileInfo existing(to);
        // exists() follows links and is false for a broken one; the second test makes such a link
        // count as an occupied name.
        const bool exists = existing.exists() || existing.isSymLink();
        if (exists) {
            // A folder that bears the file's name cannot be replaced by a file, so the file is
            // passed over without a question.
            if (existing.isDir())
                continue;
            // A file made in the new folder after its original is not lost
            // to "Replace all" unasked.
            const bool newer = existing.lastModified() > file.lastModified();
            if (action == ActionSkipAll)
                continue;
            if (action != ActionReplaceAll || newer) {
                // Without a question function an existing file stops the copying; nothing is
                // replaced unasked. An answer outside 1 to 5, 0 included, also counts as cancel.
                // With "Replace all" standing and a newer target, the answer 3 skips that file and
                // leaves action at 4, while 5 changes it to "Skip all".
                const int asked = m_ask ? m_ask(file.fileName(), newer) : ActionCancel;
                const ActionIfFileExist answer =
                    asked >= ActionCancel && asked <= ActionSkipAll ? ActionIfFileExist(asked) : ActionCancel;
                // An answer for one newer file leaves "Replace all" standing.
                if (action != ActionReplaceAll || (answer != ActionReplace && answer != ActionSkip))
                    action = answer;
                // Cancelling is not a failure: Copy finds ActionCancel in action, stops and
                // returns 0.
                if (answer == ActionCancel)
                    return true;
                if (answer == ActionSkip || answer == ActionSkipAll)
                    continue;
            }
        }
        if (!copyOne(file.absoluteFilePath(), to, exists))
            return false;
    }
    return true;
}

int CopyDir::Copy(const QString& sourcePath, const QString& targetPath, const QStringList& extensions)
{
    // Links are resolved on both sides, so a target that is only another way to the source is
    // recognised below.
    const QString source = realFolder(sourcePath);
    QDir target(clean(targetPath));
    if (!target.exists() && !QDir().mkpath(target.path()))
        return -1;
    const QString targetReal = realFolder(target.path());
    if (targetReal == source || !QFileInfo(targetReal).isWritable())
        return -1;
    // Marks where this call's entries begin in m_done, which may already hold files of other
    // folders.
    const size_t before = m_done.size();
    ActionIfFileExist action = ActionNone;
    for (const QString& extension : extensions) {
        if (!CopyFileExt(source, targetReal, extension, action)) {
            // Undo this call's copies; earlier calls are the caller's.
            undoSince(before);
            return 1;
        }
        if (action == ActionCancel)
            break;
    }
    return 0;
}

// ---- CUserFolderChange ---------------------------------------------------------------

CUserFolderChange::CUserFolderChange()
{
    std::memset(&m_folders, 0, sizeof(m_folders));
}

void CUserFolderChange::setChange(const coreUserDirs& folders, bool copy)
{
    m_folders = folders;
    m_copy = copy;
    // Set even when no copying is wanted: the folders must still be stored and the program
    // restarted.
    m_pending = true;
}

QStringList CUserFolderChange::extensionsOf(int entry)
{
    switch (entry) {
    case 0:
        return {"vqd"};
    case 1:
        return {"inv"};
    case 2:
        return {"vst"};
    case 3:
        return {"tpl"};
    case 4:
        return {"cjd"};
    case 5:
    case 6:
        return {"html", "xls"};
    // An unknown entry has no extensions, so a copy with this list copies nothing.
    default:
        return {};
    }
}

QString CUserFolderChange::safeFolder(const QString& typed)
{
    // On a system with "/" paths, " /home/u/a/../b " becomes "/home/u/b", "docs" is refused as
    // relative, and a tab inside the name is refused because its code 9 is below 0x20.
    const QString text = QDir::fromNativeSeparators(typed.trimmed());
    // A relative folder would be read against whatever folder the program
    // runs in; a control character has no place in a folder name.
    if (text.isEmpty() || !QDir::isAbsolutePath(text))
        return QString();
    for (const QChar c : text)
        if (c.unicode() < 0x20)
            return QString();
    return QDir::cleanPath(text);
}

CUserFolderChange::Result CUserFolderChange::CopyToNewUserDirs(CModule& module, const CopyDir::Ask& ask)
{
    m_failure.clear();
    // The core gets the address of a copy, so m_folders stays as chosen and StoreChosenFolders can
    // start from it again.
    coreUserDirs wanted = m_folders;
    coreUserDirs current;
    // Without a callback this stays zero; the sources are then empty and no file is copied.
    std::memset(&current, 0, sizeof(current));
    if (module.SendCallback())
        module.SendCallback()(module.CoreHandle(), CORE_COMPARE_USER_DIRS, reinterpret_cast<FX_WPARAM>(&wanted),
                              reinterpret_cast<FX_LPARAM>(&current));
    // Not a failure, so the caller goes on to store the folders.
    if (!m_copy)
        return NothingToDo;

    // Shared by all entries, so a failure at a late folder also takes back the files of the
    // earlier ones.
    CopyDir copier(ask);
    bool any = false;
    for (int entry : {0, 1, 3, 2, 4, 5, 6}) {
        // An empty slot after the comparison means that this folder does not change.
        if (wanted.slot[entry][0] == 0)
            continue;
        // Entries 5 and 6 copy the same extensions. When both share the old folder and the new
        // one, the pass for 5 has already brought the files over, and a second pass would only ask
        // about replacing them.
        if (entry == 6 && uscmp(current.slot[5], current.slot[6]) == 0 && uscmp(wanted.slot[5], wanted.slot[6]) == 0)
            continue;
        const QString typed = fromUnicodeField(wanted.slot[entry], 1024);
        QString target = safeFolder(typed);
        QString source = fromUnicodeField(current.slot[entry], 1024);
        if (target.isEmpty()) {
            m_failure = "Unusable folder: " + typed;
            // Leaves the loop for the common failure branch below, which undoes, logs and reports.
            break;
        }
        // A missing old folder has nothing to copy and is no error.
        if (source.isEmpty() || !QFileInfo(source).isDir())
            continue;
        // Files of this entry lie in a sub-folder on both sides. The slash test turns both "/a"
        // and "/a/" into "/a/TOLMAR".
        if (entry == 4) {
            source += source.endsWith('/') ? "TOLMAR" : "/TOLMAR";
            target += target.endsWith('/') ? "TOLMAR" : "/TOLMAR";
            if (!QFileInfo(source).isDir())
                continue;
        }
        // Copy answers -1 when source and target are the same folder, which would fail the whole
        // change; such an entry is skipped instead.
        if (realFolder(source) == realFolder(target))
            continue;
        const int result = copier.Copy(source, target, extensionsOf(entry));
        if (result == -1) {
            m_failure = "Unable to create path: " + target;
            break;
        }
        if (result == 1) {
            m_failure = "Copy failed into: " + target;
            break;
        }
        // Set once a pass ends without an error, even if it found no file to copy.
        any = true;
    }
    if (!m_failure.isEmpty()) {
        copier.rollback();
        module.TextLog().addMessage("User files not moved. " + m_failure, 0);
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, "User files not moved. " + m_failure);
        return Failed;
    }
    // Reached only after the loop ended without a failure; until here each replaced file still has
    // its backup.
    copier.commit();
    return any ? Copied : NothingToDo;
}

bool CUserFolderChange::StoreChosenFolders(CModule& module)
{
    m_failure.clear();
    FX_MESSAGE_CALLBACK send = module.SendCallback();
    // Unlike the copy step, this one cannot do without the core, which opens and closes the file.
    if (!send) {
        m_failure = "No core to keep the folders";
        return false;
    }
    coreUserDirs wanted = m_folders;
    coreUserDirs current;
    std::memset(&current, 0, sizeof(current));
    send(module.CoreHandle(), CORE_COMPARE_USER_DIRS, reinterpret_cast<FX_WPARAM>(&wanted),
         reinterpret_cast<FX_LPARAM>(&current));
    // Every changed folder is checked before anything is written: a change
    // is kept whole or not at all.
    QString chosen[7];
    bool any = false;
    for (int entry = 0; entry < 7; ++entry) {
        if (wanted.slot[entry][0] == 0)
            continue;
        const QString typed = fromUnicodeField(wanted.slot[entry], 1024);
        chosen[entry] = safeFolder(typed);
        if (chosen[entry].isEmpty()) {
            m_failure = "Unusable folder: " + typed;
            break;
        }
        any = true;
    }
    // When no folder changed, nothing is written and the result is still true.
    if (m_failure.isEmpty() && any) {
        coreFolderPath user;
        std::memset(&user, 0, sizeof(user));
        user.type = FX_FOLDER_USER;
        send(module.CoreHandle(), CORE_GET_FOLDER_PATH, reinterpret_cast<FX_WPARAM>(&user), 0);
        const QString folder = fromUnicodeField(user.path, 1024);
        const QString path = folder + "/" + kUserDirsFile;
        coreXmlFile file;
        std::memset(&file, 0, sizeof(file));
        // A path that does not fit the record is refused, not cut into
        // the name of another file.
        if (folder.isEmpty() || path.size() >= int(sizeof(file.path) / sizeof(file.path[0]))) {
            m_failure = "Cannot keep the folders in: " + path;
        } else {
            QDir().mkpath(folder);
            // Two bytes for each UTF-16 unit; the terminating zero comes from the record having
            // been cleared.
            std::memcpy(file.path, path.utf16(), size_t(path.size()) * 2);
            send(module.CoreHandle(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), 0);
            if (!file.document) {
                m_failure = "Cannot open: " + path;
            } else {
                // The inner block destroys node and root before the document they work on is
                // closed below.
                bool written = false;
                {
                    CXMLWorkData root(module.CoreHandle(), file.document, "UserDirs", send);
                    std::unique_ptr<CXMLWorkData> node(root.createNode(kUserDirsChosenNode, 0));
                    if (node) {
                        for (int entry = 0; entry < 7; ++entry)
                            if (!chosen[entry].isEmpty())
                                node->writeString(kUserDirsChosenKeys[entry], chosen[entry]);
                        written = node->writeParameters() == 0;
                    }
                }
                // The document is closed even when writing failed, and a failed close counts as a
                // failed write.
                const bool closed = send(module.CoreHandle(), CORE_CLOSE_XML,
                                         reinterpret_cast<FX_WPARAM>(file.document), 0) == 0;
                if (!written || !closed)
                    m_failure = "Cannot write: " + path;
            }
        }
    }
    if (!m_failure.isEmpty()) {
        module.TextLog().addMessage("User folders not kept. " + m_failure, 0);
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, "User folders not kept. " + m_failure);
        return false;
    }
    return true;
}

QStringList restartArguments(const QStringList& given, int offlineState)
{
    // Any state other than 1 counts as online. Given "/OFFLINE a", state 0 yields "a"; given "a",
    // state 1 yields "a /OFFLINE".
    const bool offline = offlineState == 1;
    QStringList result;
    bool had = false;
    for (const QString& argument : given) {
        if (argument == QLatin1String("/OFFLINE")) {
            had = true;
            if (!offline)
                continue;
        }
        result << argument;
    }
    if (offline && !had)
        result << QStringLiteral("/OFFLINE");
    return result;
}

int uscmp(const unsigned short* a, const unsigned short* b)
{
    // Neither pointer may be null, and both texts must end in zero. "AB" against "ABC" differs at
    // the third unit, 0 against "C", and gives -1.
    for (;; ++a, ++b) {
        if (*a != *b)
            return *a < *b ? -1 : 1;
        if (*a == 0)
            return 0;
    }
}

CopyDir::Ask AskThroughDialogs(CModule& module, QWidget* parent)
{
    // The function keeps a reference to the module and the bare parent pointer, so both must
    // outlive it.
    return [&module, parent](const QString& file, bool) {
        CopyFilesDlg question(module, parent, file, "CopyFilesDlg", true);
        // A dialog closed in any other way than by accepting it counts as cancel, whatever its
        // answer field holds.
        if (fx::Dialogs().execDialog(question) != QDialog::Accepted)
            return int(ActionCancel);
        return int(question.answer);
    };
}

bool MoveUserFilesAndRestart(CModule& module, CUserFolderChange& change, QWidget* parent, int offlineState,
                             const QString& workingFolder)
{
    // False means that no restart was requested, either because nothing was pending or because a
    // step failed.
    if (!change.pending())
        return false;
    // The order matters: the folders are stored only when the copy has not failed, so the next
    // start is not pointed at folders that lack their files. Each step clears the failure text
    // first, so the message below names the step that failed.
    if (change.CopyToNewUserDirs(module, AskThroughDialogs(module, parent)) == CUserFolderChange::Failed ||
        !change.StoreChosenFolders(module)) {
        QMessageBox box(QMessageBox::Warning, module.tr("M0369"), module.tr("M0401") + "\n" + change.failure(),
                        QMessageBox::Ok, parent);
        fx::Dialogs().execMessageBox(box);
        return false;
    }
    // The first argument is the program's own name and is dropped.
    const QStringList given = QCoreApplication::instance() ? QCoreApplication::arguments().mid(1) : QStringList();
    mw::RequestRestart(restartArguments(given, offlineState), QFileInfo(workingFolder).absoluteFilePath());
    return true;
}
