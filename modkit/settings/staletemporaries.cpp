#include "modkit/settings/staletemporaries.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <ctime>

#include <dirent.h>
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
            if (naming(name.mid(dot))) {
                names << name;
                break;
            }
        }
    }
    ::closedir(dir);
    return names;
}
} // namespace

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
    QList<QByteArray> stale;
    {
        Found& book = found();
        QMutexLocker locker(&book.lock);
        auto it = book.names.find(key);
        if (it == book.names.end())
            it = book.names.insert(key, look(folder, naming));
        QList<QByteArray>& names = it.value();
        for (int i = names.size() - 1; i >= 0; --i) {
            const QByteArray& name = names.at(i);
            if (name.size() > file.size() && name.startsWith(file) && naming(name.mid(file.size()))) {
                stale << name;
                names.removeAt(i);
            }
        }
    }
    for (const QByteArray& name : stale) {
        const QByteArray at = folder + '/' + name;
        struct stat info;
        // Looked at as itself: a link of that name is nobody's temporary.
        if (::lstat(at.constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (nanoseconds(info.st_mtim) >= start)
            continue;
        ::unlink(at.constData());
    }
}

} // namespace fx
