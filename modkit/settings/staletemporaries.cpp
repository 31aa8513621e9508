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
#include <signal.h>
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

// The writer of a temporary is gone when no process of its id runs. A name
// with this process's own id, from before this process started, was left by
// an earlier process that had the same id. A process of another user's
// answers that it runs (EPERM): its file stays.
bool writerGone(qint64 writer)
{
    if (writer == qint64(::getpid()))
        return true;
    return ::kill(pid_t(writer), 0) != 0 && errno == ESRCH;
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
} // namespace

QByteArray NewTemporaryName(const QByteArray& path, const QByteArray& mark)
{
    QByteArray name = path + mark + '.' + QByteArray::number(qint64(::getpid())) + '.';
    for (int i = 0; i < kRandomLength; ++i)
        name += kRandomLetters[QRandomGenerator::global()->bounded(int(sizeof(kRandomLetters) - 1))];
    return name;
}

qint64 TemporaryWriter(const QByteArray& suffix, const QByteArray& mark)
{
    if (!suffix.startsWith(mark) || suffix.size() < mark.size() + 1 || suffix.at(mark.size()) != '.')
        return 0;
    const int start = mark.size() + 1;
    const int dot = suffix.indexOf('.', start);
    if (dot < 0 || !isRandomPart(suffix.mid(dot + 1)))
        return 0;
    return processId(suffix.mid(start, dot - start));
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
    QList<QPair<QByteArray, qint64>> stale;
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
                stale << qMakePair(name, kind.writer);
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
        // A second terminal of the same user may be saving it right now.
        if (entry.second != 0 && !writerGone(entry.second))
            continue;
        ::unlink(at.constData());
    }
}

} // namespace fx
