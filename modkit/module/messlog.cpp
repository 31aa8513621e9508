#include "modkit/module/messlog.h"

#include "modkit/settings/brokenfile.h"
#include "modkit/settings/safefile.h"

#include <QDebug>
#include <QFile>
#include <QMutexLocker>
#include <QTextStream>

#include <ctime>

#include <cerrno>
#include <cstdio>
#include <sys/file.h>
#include <sys/stat.h>

messLog::messLog() : m_parentName("NoParent"), m_level(3)
{
    m_fileName = createNameForParent();
}

messLog::messLog(const char* parentName) : m_parentName(QString::fromLatin1(parentName)), m_level(3)
{
    m_fileName = createNameForParent();
}

messLog::messLog(const char* parentName, const char* fileName, CriticalLevel level)
    : m_fileName(QString::fromLatin1(fileName)), m_parentName(QString::fromLatin1(parentName)), m_level(level)
{
}

void messLog::setParentName(const QString& name, bool changeFile)
{
    QMutexLocker lock(&m_mutex);
    m_parentName = name;
    if (changeFile) {
        const QString file = createNameForParent();
        if (file != m_fileName) {
            m_setAside = false;
            m_off = false;
        }
        m_fileName = file;
    }
}

void messLog::setNameFile(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    if (name != m_fileName) {
        m_setAside = false;
        m_off = false;
    }
    m_fileName = name;
}

QString messLog::createNameForParent() const
{
    return "./Temp/" + m_parentName + ".log";
}

void messLog::addMessage(const QString& text, CriticalLevel level)
{
    if (level > m_level)
        return;
    {
        // A log without a file writes nothing: its lines are not dated either.
        QMutexLocker lock(&m_mutex);
        if (m_fileName.isEmpty())
            return;
    }
    const time_t now = time(nullptr);
    if (now < 0)
        return;
    struct tm parts;
    if (!localtime_r(&now, &parts))
        return;
    const QString prefix = QString::asprintf("%02d.%02d %02d.%02d.%02d", parts.tm_mday, parts.tm_mon + 1, parts.tm_hour,
                                             parts.tm_min, parts.tm_sec);
    printData(prefix + ' ' + text);
}

void messLog::printData(const QString& line)
{
    // Threads write whole lines, one after the other.
    QMutexLocker lock(&m_mutex);
    if (m_fileName.isEmpty() || m_off)
        return;
    QFile file;
    if (!openForLine(file))
        return;
    if (file.size() >= fx::textLogLimits().rollBytes) {
        if (fx::textLogLimits().beforeRoll)
            fx::textLogLimits().beforeRoll();
        if (!rollOver(file))
            return;
    }
    QTextStream out(&file);
    out << line << '\n';
}

namespace {
// Moves what stands at the path aside under the first free kept name, as
// itself (a link stays a link, nothing is followed); the new name, or empty.
QString setAside(const QString& path)
{
    for (int age = 0; age < fx::kBrokenFilesKept; ++age) {
        const QString aside = fx::BrokenFileName(path, age);
        if (fx::MoveWithoutReplacing(path, aside))
            return aside;
    }
    return QString();
}
} // namespace

namespace fx {
TextLogLimits& textLogLimits()
{
    static TextLogLimits limits;
    return limits;
}

TextLogOpen OpenTextLog(const QString& path, QFile& file, bool mayMoveAside, QString* line)
{
    FileAppend opened = OpenForAppendSafely(path, file);
    if (opened.outcome == AppendOutcome::Opened)
        return TextLogOpen::Opened;
    if (opened.outcome == AppendOutcome::Unopenable)
        return TextLogOpen::Unopenable;
    const QString aside = mayMoveAside ? setAside(path) : QString();
    if (!aside.isEmpty()) {
        opened = OpenForAppendSafely(path, file);
        if (opened.outcome == AppendOutcome::Opened) {
            if (line)
                *line = QStringLiteral("Log %1 was no plain file: kept as %2, a fresh log started").arg(path, aside);
            return TextLogOpen::MovedAside;
        }
    }
    if (line)
        *line = QStringLiteral("Log %1 %2 and is left as it is: the log is off for this run").arg(path, opened.why);
    return TextLogOpen::Refused;
}
} // namespace fx

// Called with the lock held.
bool messLog::openForLine(QFile& file)
{
    // Once a run: a path taken again after its move is not fought over.
    QString line;
    const fx::TextLogOpen opened = fx::OpenTextLog(m_fileName, file, !m_setAside, &line);
    if (!line.isEmpty())
        qWarning().noquote() << line;
    switch (opened) {
    case fx::TextLogOpen::Opened:
        return true;
    case fx::TextLogOpen::MovedAside:
        m_setAside = true;
        return true;
    case fx::TextLogOpen::Refused:
        m_off = true;
        return false;
    case fx::TextLogOpen::Unopenable:
        break;
    }
    // No folder for it, or no permission: the line is lost, as it always was.
    return false;
}

namespace {
// The file open on fd is the one the path names (not followed).
bool pathNamesOpenFile(const QByteArray& path, int fd)
{
    struct stat opened;
    struct stat named;
    if (::fstat(fd, &opened) != 0 || ::lstat(path.constData(), &named) != 0)
        return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Holds the other terminals' roll-overs of one log file off until the
// descriptor is closed.
void lockFile(int fd)
{
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}
} // namespace

// Called with the lock held, the full log open as a plain file: it becomes the
// older copy, replacing the one before (a link or pipe at that name is
// replaced as itself, never followed), and the line goes to a fresh file.
// Where the copy cannot be made (a folder at its name), the log starts again
// in place rather than grow.
// Another terminal may find the same file full at the same moment: the roll
// is made under a lock on the file, and only while the path still names the
// file this one opened. Otherwise the other has rolled it already, and
// renaming the path again would put its fresh file over the older copy: the
// line goes to the fresh file instead.
bool messLog::rollOver(QFile& file)
{
    const QByteArray path = QFile::encodeName(m_fileName);
    const QByteArray older = path + ".1";
    // A few tries: with a tiny bound the fresh file may be full again already.
    for (int attempt = 0; attempt < 3; ++attempt) {
        lockFile(file.handle());
        if (!pathNamesOpenFile(path, file.handle())) {
            file.close();
            if (!openForLine(file))
                return false;
            if (file.size() < fx::textLogLimits().rollBytes)
                return true;
            continue;
        }
        if (::rename(path.constData(), older.constData()) != 0) {
            if (!file.resize(0))
                return false;
            file.seek(0);
            return true;
        }
        file.close();
        return openForLine(file);
    }
    return true;
}
