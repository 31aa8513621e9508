/*
 * Copies the files of two shipped folders, one level deep, into two target folders. execute runs
 * CopyDirFile once per folder, and that picks the files and hands each to legacy::CopyFile.
 * Failures are logged and remembered, but the remaining files are still tried.
 */
#include "modules/mainwindow/legacy/dialogs/copyusersdata.h"

#include "modkit/module/log.h"
#include "modkit/module/module.h"
#include "modkit/records/corerecords.h"
#include "modkit/settings/safefile.h"
#include "modkit/ui/desktophelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace {
const qint64 kPiece = 100000;
// Settings and workspaces are far smaller; nothing larger is taken into memory.
const qint64 kLargestCopied = qint64(64) * 1024 * 1024;

void logFailure(const QString& text)
{
    LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, text);
}
} // namespace

namespace legacy {
// The source is read completely into memory before the target is touched, so a failed read leaves
// the target as it was. A file of 250,000 bytes takes three pieces: 100,000, 100,000 and 50,000.
// An empty file takes none and is still saved.
bool CopyFile(const QString& source, const QString& target, int* pieces)
{
    if (pieces)
        *pieces = 0;
    // Only a plain file (or a link to one) is copied, and nothing else that
    // stands at the source is waited on; the target is replaced whole or
    // not at all.
    QFile in;
    if (fx::OpenFileSafely(source, fx::LinkRule::FollowToPlainFile, fx::CutSaves::Leave, in).outcome !=
            fx::ReadOutcome::Read ||
        in.size() > kLargestCopied)
        return false;
    // Taken once: bytes added to the source later are not copied. The size limit above keeps the
    // int conversions below in range.
    const qint64 size = in.size();
    QByteArray bytes;
    bytes.reserve(int(size));
    std::vector<char> buffer(static_cast<size_t>(kPiece));
    while (bytes.size() < size) {
        const qint64 want = qMin(kPiece, size - bytes.size());
        const qint64 got = in.read(buffer.data(), want);
        // A source that became shorter than size ends here as a failure, not as a shortened copy.
        if (got <= 0)
            return false;
        bytes.append(buffer.data(), int(got));
        if (pieces)
            ++*pieces;
    }
    return fx::SaveFile(target, bytes, fx::LinkRule::FollowToPlainFile).outcome == fx::SaveOutcome::Saved;
}
} // namespace legacy

CCopyUsersData::CCopyUsersData(const QString& desktopTarget, const QString& vorlangTarget)
    : m_desktopTarget(desktopTarget), m_vorlangTarget(vorlangTarget)
{
    if (CModule* module = GetModule())
        m_root = GetPathByFolderType(*module, module->CoreHandle(), FX_FOLDER_ROOT);
}

int CCopyUsersData::execute()
{
    // Both results are stored before they are combined, so a failure in the first folder does not
    // skip the second.
    const bool desktops = CopyDirFile(desktopSource(), m_desktopTarget, QStringList());
    const bool vorlang = CopyDirFile(vorlangSource(), m_vorlangTarget, QStringList());
    return desktops && vorlang ? 1 : 0;
}

// Subfolders are skipped. A source without entries counts as success, since nothing failed.
bool CCopyUsersData::CopyDirFile(const QString& source, const QString& target, const QStringList& suffixes)
{
    if (!QFileInfo(target).isDir()) {
        logFailure("CCopyUsersData: the target folder " + target + " does not exist");
        return false;
    }
    const QFileInfoList entries = QDir(source).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsFirst);
    bool all = true;
    for (const QFileInfo& entry : entries) {
        if (entry.isDir())
            continue;
        if (!suffixes.isEmpty()) {
            // The suffix is the text after the last dot: "a.tar.gz" gives "gz".
            const QString suffix = entry.fileName().contains(QLatin1Char('.'))
                                       ? entry.fileName().section(QLatin1Char('.'), -1)
                                       : QString();
            bool wanted = false;
            // A substring test, so the entry "*.xml" accepts the suffix "xml", and "html" accepts
            // "htm" as well.
            for (const QString& listed : suffixes)
                wanted = wanted || listed.contains(suffix, Qt::CaseSensitive);
            if (!wanted)
                continue;
        }
        if (!legacy::CopyFile(source + "/" + entry.fileName(), target + "/" + entry.fileName())) {
            logFailure("CCopyUsersData: could not copy " + source + "/" + entry.fileName() + " to " + target);
            all = false;
        }
    }
    return all;
}

bool CCopyUsersData::createDir(const QString& folder, const QString& name)
{
    // Makes one level only: the parent folder must exist, and a folder that is already there gives
    // false.
    return QDir(folder).mkdir(name);
}
