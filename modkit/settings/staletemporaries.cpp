#include "modkit/settings/staletemporaries.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fx {
namespace {
QByteArray folderOf(const QByteArray& path)
{
    const int slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray nameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

qint64 nanoseconds(const struct timespec& time)
{
    return qint64(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

// The start as the kernel keeps it: clock ticks after the boot. The wall
// clock is read before the boot clock, so that the answer errs early (a
// file of this run is never taken for an older one).
qint64 readProcessStart()
{
    FILE* stat = std::fopen("/proc/self/stat", "re");
    if (!stat)
        return -1;
    char text[1024];
    const size_t length = std::fread(text, 1, sizeof(text) - 1, stat);
    std::fclose(stat);
    text[length] = '\0';
    // The program's name, in brackets, may hold blanks and brackets itself.
    const QByteArray line(text, int(length));
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return -1;
    // The fields after the name start at the third; the start is the 22nd.
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    if (fields.size() < 20)
        return -1;
    bool ok = false;
    const qulonglong ticks = fields.at(19).toULongLong(&ok);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (!ok || perSecond <= 0)
        return -1;
    struct timespec wall;
    struct timespec boot;
    if (::clock_gettime(CLOCK_REALTIME, &wall) != 0 || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
        return -1;
    const qint64 sinceBoot = qint64(ticks / qulonglong(perSecond)) * 1000000000LL +
        qint64(ticks % qulonglong(perSecond)) * 1000000000LL / perSecond;
    const qint64 running = nanoseconds(boot) - sinceBoot;
    return running < 0 ? -1 : nanoseconds(wall) - running;
}

const char kRandomLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kRandomLength = 6;

bool isRandomPart(const QByteArray& text)
{
    if (text.size() != kRandomLength)
        return false;
    for (const char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// A process id as a name carries it: decimal, no leading zero, one that a
// process can have.
qint64 processId(const QByteArray& digits)
{
    if (digits.isEmpty() || digits.size() > 10 || digits.startsWith('0'))
        return 0;
    qint64 id = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        id = id * 10 + (c - '0');
    }
    return id <= INT_MAX ? id : 0;
}

// A name of the earlier naming says which process wrote it, but only in the
// writer's own process namespace: a process of that id that runs here may
// be another, and none running here says nothing of a writer outside (a
// sandboxed terminal, another machine sharing the folder). Such a file goes
// only when no process of its id runs here and it is older than any save
// can take. A name with this process's own id is another's too: a process
// that is the first of its namespace shares the id 1 with the system's.
bool unheldWriterGone(qint64 writer, const struct stat& info)
{
    struct timespec now;
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0 ||
        nanoseconds(now) - nanoseconds(info.st_mtim) < kUnheldTemporaryAgeNs)
        return false;
    if (writer == 0)
        return true;
    // A process of another user's answers that it runs (EPERM).
    return ::kill(pid_t(writer), 0) != 0 && errno == ESRCH;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A temporary of the held naming whose writer is gone: nobody holds its
// lock. It is removed under a lock of the reader's own, so that a writer
// that had only just created it (and not yet locked it) finds its name gone
// once it holds the lock, and makes another. Where the file system keeps no
// locks the lock cannot be had, and the file stays.
void removeIfUnheld(const QByteArray& at, const struct stat& seen)
{
    const int fd = ::open(at.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return;
    struct stat opened;
    int locked = -1;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && sameFile(opened, seen)) {
        do
            locked = ::flock(fd, LOCK_SH | LOCK_NB);
        while (locked != 0 && errno == EINTR);
    }
    struct stat now;
    if (locked == 0 && ::lstat(at.constData(), &now) == 0 && sameFile(now, opened))
        ::unlink(at.constData());
    ::close(fd);
}

// What the first look at each folder found: the names of its kind, per
// folder and naming. Any thread may save or read.
struct Found
{
    QMutex lock;
    QHash<QByteArray, QList<QByteArray>> names;
};

Found& found()
{
    static Found book;
    return book;
}

QList<QByteArray> look(const QByteArray& folder, TemporaryNaming naming)
{
    QList<QByteArray> names;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const struct dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // Any dot may end the file's own name ("a.cfg.tmp.x" is of "a.cfg").
        for (int dot = name.indexOf('.', 1); dot > 0; dot = name.indexOf('.', dot + 1)) {
            if (naming(name.mid(dot)).ours) {
                names << name;
                break;
            }
        }
    }
    ::closedir(dir);
    return names;
}

const QByteArray& heldMark()
{
    static const QByteArray mark = QByteArrayLiteral(".held");
    return mark;
}
} // namespace

QByteArray NewTemporaryName(const QByteArray& path, const QByteArray& mark)
{
    QByteArray name = path + mark + heldMark() + '.' + QByteArray::number(qint64(::getpid())) + '.';
    for (int i = 0; i < kRandomLength; ++i)
        name += kRandomLetters[QRandomGenerator::global()->bounded(int(sizeof(kRandomLetters) - 1))];
    return name;
}

TemporaryName ReadTemporaryName(const QByteArray& suffix, const QByteArray& mark)
{
    TemporaryName name;
    if (!suffix.startsWith(mark))
        return name;
    int start = mark.size();
    const bool held = suffix.mid(start).startsWith(heldMark() + '.');
    if (held)
        start += heldMark().size();
    if (suffix.size() < start + 1 || suffix.at(start) != '.')
        return name;
    ++start;
    const int dot = suffix.indexOf('.', start);
    if (dot < 0 || !isRandomPart(suffix.mid(dot + 1)))
        return name;
    name.writer = processId(suffix.mid(start, dot - start));
    name.ours = name.writer != 0;
    name.held = name.ours && held;
    return name;
}

int CreateHeldTemporary(const QByteArray& path, const QByteArray& mark, mode_t mode, QByteArray* name, int* error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = NewTemporaryName(path, mark);
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            *error = errno;
            return -1;
        }
        int locked = 0;
        do
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked != 0 && errno == EWOULDBLOCK) {
            // A reader of another run holds it, taking it for a gone
            // writer's between the creation and the lock: it removes it.
            ::close(fd);
            continue;
        }
        // A file system that keeps no locks: the file is written all the
        // same, and no reader there can take the writer for gone either.
        struct stat opened;
        struct stat named;
        if (locked == 0 &&
            (::fstat(fd, &opened) != 0 || ::lstat(candidate.constData(), &named) != 0 || !sameFile(opened, named))) {
            // Removed by such a reader just before the lock was had.
            ::close(fd);
            continue;
        }
        *name = candidate;
        return fd;
    }
    *error = EEXIST;
    return -1;
}

qint64 ProcessStartNs()
{
    static const qint64 start = readProcessStart();
    return start;
}

void RemoveStaleTemporaries(const QByteArray& path, TemporaryNaming naming)
{
    const qint64 start = ProcessStartNs();
    if (path.isEmpty() || !naming || start < 0)
        return;
    const QByteArray folder = folderOf(path);
    const QByteArray file = nameOf(path);
    if (file.isEmpty())
        return;
    QByteArray key = folder;
    key += '\0';
    key += QByteArray::number(reinterpret_cast<quintptr>(naming));
    QList<QPair<QByteArray, TemporaryName>> stale;
    {
        Found& book = found();
        QMutexLocker locker(&book.lock);
        auto it = book.names.find(key);
        if (it == book.names.end())
            it = book.names.insert(key, look(folder, naming));
        QList<QByteArray>& names = it.value();
        for (int i = names.size() - 1; i >= 0; --i) {
            const QByteArray& name = names.at(i);
            if (name.size() <= file.size() || !name.startsWith(file))
                continue;
            const TemporaryName kind = naming(name.mid(file.size()));
            if (kind.ours) {
                stale << qMakePair(name, kind);
                names.removeAt(i);
            }
        }
    }
    for (const auto& entry : stale) {
        const QByteArray at = folder + '/' + entry.first;
        struct stat info;
        // Looked at as itself: a link of that name is nobody's temporary.
        if (::lstat(at.constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (nanoseconds(info.st_mtim) >= start)
            continue;
        // A second terminal of the same user may be saving it right now,
        // here or in another process namespace.
        if (entry.second.held)
            removeIfUnheld(at, info);
        else if (unheldWriterGone(entry.second.writer, info))
            ::unlink(at.constData());
    }
}

} // namespace fx
