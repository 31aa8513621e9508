#include "modkit/settings/safefile.h"

#include "modkit/settings/staletemporaries.h"

#include <QFile>

#include <atomic>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fx {
namespace {
QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString readError(int error)
{
    return QStringLiteral("could not be read: %1").arg(errnoText(error));
}

const QString& notPlainFile()
{
    static const QString text = QStringLiteral("is no plain file");
    return text;
}

struct Opened
{
    ReadOutcome outcome = ReadOutcome::Nothing;
    QString why;
    int error = 0;
    int fd = -1;
    qint64 size = 0;
};

Opened unreadable(int error)
{
    Opened result;
    result.outcome = ReadOutcome::Unreadable;
    result.error = error;
    result.why = readError(error);
    return result;
}

Opened refused()
{
    Opened result;
    result.outcome = ReadOutcome::NotPlainFile;
    result.why = notPlainFile();
    return result;
}

std::atomic<LookOpenSeam> g_lookOpenSeam{nullptr};

void betweenLookAndOpen(const QByteArray& path)
{
    if (const LookOpenSeam seam = g_lookOpenSeam.load())
        seam(path);
}

// Looks before it opens, so that a device or a pipe is never opened at all
// in the usual case, then checks the descriptor itself: whatever was put at
// the path between the look and the open is refused without a wait on it.
// What an open gave, taken only when it is a plain file. A plain file reads
// and appends the same with or without the non-blocking flag; it is taken
// off so that a stream over the descriptor sees no EAGAIN.
Opened plainFileOpened(int fd)
{
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return unreadable(error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return refused();
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0)
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    Opened result;
    result.outcome = ReadOutcome::Read;
    result.fd = fd;
    result.size = qint64(info.st_size);
    return result;
}

Opened openChecked(const QByteArray& path, LinkRule links)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0) {
        const int error = errno;
        // A folder on the way that is a file holds nothing either.
        if (error == ENOENT || error == ENOTDIR)
            return Opened();
        return unreadable(error);
    }
    bool follow = false;
    if (S_ISLNK(info.st_mode)) {
        if (links != LinkRule::FollowToPlainFile)
            return refused();
        // A link that leads nowhere, or to anything but a plain file, is
        // kept aside as itself.
        if (::stat(path.constData(), &info) != 0) {
            const int error = errno;
            if (error == ENOENT || error == ENOTDIR || error == ELOOP)
                return refused();
            return unreadable(error);
        }
        follow = true;
    }
    if (!S_ISREG(info.st_mode))
        return refused();
    betweenLookAndOpen(path);
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW);
    const int fd = ::open(path.constData(), flags);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP)
            return refused();
        if (error == ENOENT || error == ENOTDIR) {
            // Gone between the look and the open, or a link now leading nowhere.
            struct stat again;
            return ::lstat(path.constData(), &again) == 0 ? refused() : Opened();
        }
        return unreadable(error);
    }
    return plainFileOpened(fd);
}

// A log looks as a reader does, and opens as one: without waiting on a
// pipe (which, with no reader, refuses a non-blocking writer at once) and
// without following a link, the descriptor then checked. What stands at the
// path is looked at again when it changed between the look and the open.
Opened openForAppend(const QByteArray& path)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat info;
        bool missing = false;
        if (::lstat(path.constData(), &info) != 0) {
            const int error = errno;
            if (error != ENOENT)
                return unreadable(error);
            missing = true;
        } else if (!S_ISREG(info.st_mode)) {
            return refused();
        }
        betweenLookAndOpen(path);
        const int flags =
            O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | (missing ? O_CREAT | O_EXCL : 0);
        const int fd = ::open(path.constData(), flags, 0666);
        if (fd < 0) {
            const int error = errno;
            // Made, or taken away, since the look.
            if ((missing && error == EEXIST) || (!missing && error == ENOENT))
                continue;
            // A link, a folder, a pipe without a reader, a socket.
            if (error == ELOOP || error == EISDIR || error == ENXIO || error == EOPNOTSUPP)
                return refused();
            return unreadable(error);
        }
        return plainFileOpened(fd);
    }
    // Changed at every look: whatever it is, it is not the log's own file.
    return refused();
}

bool writeAll(int fd, const char* data, qint64 length, int* error)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, data + done, size_t(length - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = errno;
            return false;
        }
        if (n == 0) {
            *error = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// A folder's entry for the renamed file reaches the disk only with the folder.
void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Some file systems cannot sync a folder (EINVAL): the file itself is synced.
    ::fsync(fd);
    ::close(fd);
}

QByteArray folderOf(const QByteArray& path)
{
    const int slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

FileSave failed(const QString& why)
{
    FileSave result;
    result.outcome = SaveOutcome::Failed;
    result.why = why;
    return result;
}

const QByteArray& temporaryMark()
{
    static const QByteArray mark = QByteArrayLiteral(".tmp");
    return mark;
}

// The names CreateHeldTemporary gives under ".tmp", and those of earlier
// versions: ".tmp." with the saving process's id and six of [a-z0-9], and
// before that ".tmp." and the six letters alone, without the writer.
TemporaryName saveTemporary(const QByteArray& suffix)
{
    TemporaryName name = ReadTemporaryName(suffix, temporaryMark());
    if (name.ours)
        return name;
    const int letters = temporaryMark().size() + 1;
    name.ours = suffix.size() == letters + 6 && suffix.startsWith(temporaryMark() + '.');
    for (int i = letters; name.ours && i < suffix.size(); ++i) {
        const char c = suffix.at(i);
        name.ours = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    }
    return name;
}

// The temporaries of saves of the file an earlier run left, removed: beside
// a link's final target where links are followed, as the save puts them.
void removeStaleSaveTemporaries(const QByteArray& path, LinkRule links)
{
    struct stat info;
    if (links == LinkRule::FollowToPlainFile && ::lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.constData(), resolved))
            RemoveStaleTemporaries(QByteArray(resolved), &saveTemporary);
        return;
    }
    RemoveStaleTemporaries(path, &saveTemporary);
}

// A temporary beside the file that no file uses, created exclusively and
// never through a link. Its name ends after the file's own name, so no scan
// for the file's kind ever takes it up, and this writer holds a lock on it
// until the rename, so that no other run takes it for a dead one's.
int createTemporary(const QByteArray& target, mode_t mode, QByteArray* name, int* error)
{
    return CreateHeldTemporary(target, temporaryMark(), mode, name, error);
}

// A file the user made read-only is his choice: a file without any write
// permission is left alone even where the system would allow the write
// (the superuser).
bool readOnly(const QByteArray& target, const struct stat& info)
{
    const bool denied = ::access(target.constData(), W_OK) != 0 && (errno == EACCES || errno == EROFS);
    return denied || (info.st_mode & 0222) == 0;
}
} // namespace

FileRead ReadFileSafely(const QString& path, qint64 maxSize, LinkRule links, CutSaves cutSaves)
{
    if (cutSaves == CutSaves::Clear)
        removeStaleSaveTemporaries(QFile::encodeName(path), links);
    FileRead result;
    const Opened opened = openChecked(QFile::encodeName(path), links);
    result.outcome = opened.outcome;
    result.why = opened.why;
    result.error = opened.error;
    if (opened.outcome != ReadOutcome::Read)
        return result;
    const auto tooLarge = [&result, fd = opened.fd] {
        ::close(fd);
        result.bytes.clear();
        result.outcome = ReadOutcome::TooLarge;
        result.why = QStringLiteral("is too large");
        return result;
    };
    if (opened.size > maxSize)
        return tooLarge();
    // Read to the end, whatever the size said: a file that grew past the
    // bound meanwhile is refused all the same.
    char piece[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(opened.fd, piece, sizeof(piece));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(opened.fd);
            result.bytes.clear();
            result.outcome = ReadOutcome::Unreadable;
            result.error = error;
            result.why = readError(error);
            return result;
        }
        if (got == 0)
            break;
        if (result.bytes.size() + got > maxSize)
            return tooLarge();
        result.bytes.append(piece, int(got));
    }
    ::close(opened.fd);
    return result;
}

FileOpen OpenFileSafely(const QString& path, LinkRule links, CutSaves cutSaves, QFile& file)
{
    if (file.isOpen())
        file.close();
    if (cutSaves == CutSaves::Clear)
        removeStaleSaveTemporaries(QFile::encodeName(path), links);
    FileOpen result;
    const Opened opened = openChecked(QFile::encodeName(path), links);
    result.outcome = opened.outcome;
    result.why = opened.why;
    result.error = opened.error;
    result.size = opened.size;
    if (opened.outcome != ReadOutcome::Read)
        return result;
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        result.outcome = ReadOutcome::Unreadable;
        result.why = QStringLiteral("could not be read: %1").arg(file.errorString());
    }
    return result;
}

FileAppend OpenForAppendSafely(const QString& path, QFile& file)
{
    if (file.isOpen())
        file.close();
    FileAppend result;
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty()) {
        result.error = ENOENT;
        result.why = QStringLiteral("has no name");
        return result;
    }
    const Opened opened = openForAppend(name);
    if (opened.outcome == ReadOutcome::NotPlainFile) {
        result.outcome = AppendOutcome::NotPlainFile;
        result.why = opened.why;
        return result;
    }
    if (opened.outcome != ReadOutcome::Read) {
        result.error = opened.error;
        result.why = QStringLiteral("could not be opened: %1").arg(errnoText(opened.error));
        return result;
    }
    if (!file.open(opened.fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        result.why = QStringLiteral("could not be opened: %1").arg(file.errorString());
        return result;
    }
    result.outcome = AppendOutcome::Opened;
    return result;
}

void SetLookOpenSeam(LookOpenSeam seam)
{
    g_lookOpenSeam.store(seam);
}

FileSave SaveFile(const QString& path, const QByteArray& bytes, LinkRule links)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return failed(QStringLiteral("has no name"));
    QByteArray target = name;
    struct stat info;
    bool existing = true;
    if (::lstat(name.constData(), &info) != 0) {
        const int error = errno;
        if (error != ENOENT)
            return failed(QStringLiteral("cannot be written: %1").arg(errnoText(error)));
        existing = false;
    } else if (S_ISLNK(info.st_mode)) {
        FileSave refusedSave;
        refusedSave.outcome = SaveOutcome::NotPlainFile;
        refusedSave.why = notPlainFile();
        if (links != LinkRule::FollowToPlainFile || ::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode))
            return refusedSave;
        // The link's final target is replaced in its own folder (a rename
        // never crosses file systems), and the link keeps leading to it.
        char resolved[PATH_MAX];
        if (!::realpath(name.constData(), resolved))
            return refusedSave;
        target = QByteArray(resolved);
    } else if (!S_ISREG(info.st_mode)) {
        FileSave refusedSave;
        refusedSave.outcome = SaveOutcome::NotPlainFile;
        refusedSave.why = notPlainFile();
        return refusedSave;
    }

    RemoveStaleTemporaries(target, &saveTemporary);
    if (existing && readOnly(target, info)) {
        FileSave leftAlone;
        leftAlone.outcome = SaveOutcome::ReadOnly;
        leftAlone.why = QStringLiteral("is read-only");
        leftAlone.written = QFile::decodeName(target);
        return leftAlone;
    }

    // The replaced file's mode passes to its successor; a new file takes
    // the usual mode less the user's mask.
    const mode_t mode = existing ? mode_t(info.st_mode & 07777) : mode_t(0666);
    QByteArray temporary;
    int error = 0;
    const int fd = createTemporary(target, existing ? mode_t(0600) : mode, &temporary, &error);
    if (fd < 0)
        return failed(QStringLiteral("cannot be written: %1").arg(errnoText(error)));
    // The temporary goes while this writer still holds it.
    const auto giveUp = [&](int failure) {
        ::unlink(temporary.constData());
        ::close(fd);
        return failed(QStringLiteral("cannot be written: %1").arg(errnoText(failure)));
    };
    if (existing && ::fchmod(fd, mode) != 0)
        return giveUp(errno);
    if (!writeAll(fd, bytes.constData(), bytes.size(), &error))
        return giveUp(error);
    if (::fsync(fd) != 0)
        return giveUp(errno);
    // The lock stays on a second descriptor of the same open until the
    // rename: the close of the written one still says whether all went well.
    const int hold = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const auto letGo = [hold] {
        if (hold >= 0)
            ::close(hold);
    };
    if (::close(fd) != 0) {
        error = errno;
        ::unlink(temporary.constData());
        letGo();
        return failed(QStringLiteral("cannot be written: %1").arg(errnoText(error)));
    }
    // The rename replaces whatever name stands at the target, a link
    // itself included, and never follows one.
    if (::rename(temporary.constData(), target.constData()) != 0) {
        error = errno;
        ::unlink(temporary.constData());
        letGo();
        return failed(QStringLiteral("cannot be written: %1").arg(errnoText(error)));
    }
    letGo();
    syncFolder(folderOf(target));
    FileSave saved;
    saved.outcome = SaveOutcome::Saved;
    saved.written = QFile::decodeName(target);
    return saved;
}

bool FileIsReadOnly(const QString& path, LinkRule links)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::lstat(name.constData(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode) && (links != LinkRule::FollowToPlainFile || ::stat(name.constData(), &info) != 0))
        return false;
    return S_ISREG(info.st_mode) && readOnly(name, info);
}

QString SaveFailedNotice(const QString& why)
{
    return QStringLiteral("could not be saved (%1): the previous version is kept").arg(why);
}

} // namespace fx
