#include "modkit/settings/brokenfile.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/module/log.h"
#include "modkit/settings/safefile.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMainWindow>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fx {
namespace {
void moduleLog(const QString& text)
{
    if (LogHelper::GetLog())
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, text);
    else
        qWarning().noquote() << text;
}

void scheduleShow();

// The notices of the process. Every plug-in links its own copy of this kit:
// once the core shares its book, every copy reads and writes that one, so a
// file read by five plug-ins is told once. The book holds data only, and the
// one function it names is the sharing copy's, which lives as long as the
// program. Any thread may write to it: the lock guards every field.
struct NoticeBook
{
    QMutex lock;
    QSet<QString> told;
    QStringList pending;
    bool showScheduled = false;
    BrokenFileNoticeHook hook = nullptr;
    QString keptFile;
    void (*schedule)() = &scheduleShow;
    // Files this run left as they are, unread: never saved to in this run.
    QSet<QString> unread;
    // Files the trader picked, being read now, and by how many readers.
    QHash<QString, int> picked;
};

constexpr char kSharedBook[] = "fxBrokenFileNoticeBook";

NoticeBook& ownBook()
{
    static NoticeBook book;
    return book;
}

// The core's book once it is shared, else this copy's own (a tool, a test
// without a core). The property is set once, on the screen thread, before
// any plug-in is loaded.
NoticeBook& book()
{
    if (const QCoreApplication* application = QCoreApplication::instance()) {
        const QVariant shared = application->property(kSharedBook);
        if (shared.isValid())
            return *reinterpret_cast<NoticeBook*>(shared.value<quintptr>());
    }
    return ownBook();
}

// A program without an event loop (a tool, a fuzzer) never shows the box:
// what waits for it stays small.
constexpr int kPendingKept = 20;

// The window the notice stands over: the program's main window once it is
// shown. A box without one lies under the main window that appears after it,
// where nobody sees it.
QWidget* noticeOwner()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(widget) && widget->isVisible())
            return widget;
    return nullptr;
}

// How long the notice waits for the main window: a start with ten plug-ins
// may take that long on a loaded machine; past it the box shows on its own.
constexpr int kOwnerWaitSteps = 120;
constexpr int kOwnerWaitStepMs = 250;

QString noticeTitle()
{
    return QStringLiteral("Settings kept aside");
}

QString noticeText(const QStringList& lines)
{
    return QStringLiteral("These settings files are not used, or not saved to, as they stand. Each line says what "
                          "was found and what was done:\n\n") +
        lines.join(QLatin1Char('\n'));
}

void showNotice(int stepsLeft)
{
    QWidget* owner = noticeOwner();
    if (!owner && stepsLeft > 0) {
        QTimer::singleShot(kOwnerWaitStepMs, QCoreApplication::instance(), [stepsLeft] { showNotice(stepsLeft - 1); });
        return;
    }
    NoticeBook& notices = book();
    QStringList lines;
    {
        QMutexLocker locker(&notices.lock);
        lines = notices.pending;
        notices.pending.clear();
        notices.showScheduled = false;
    }
    if (lines.isEmpty())
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, noticeTitle(), noticeText(lines), QMessageBox::Ok, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    box->raise();
}

// Runs on the screen thread, in the copy that owns the book.
void scheduleShow()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(application))
        return;
    QTimer::singleShot(0, application, [] { showNotice(kOwnerWaitSteps); });
}

// One box for all the files moved while the program starts: it is shown
// over the main window once that is up, and never waits for an answer, so a
// start (or a test) is never held up by it.
void tellUser(const QString& line)
{
    NoticeBook& notices = book();
    void (*schedule)() = nullptr;
    {
        QMutexLocker locker(&notices.lock);
        if (notices.pending.size() < kPendingKept)
            notices.pending << line;
        if (!notices.showScheduled) {
            notices.showScheduled = true;
            schedule = notices.schedule;
        }
    }
    if (!schedule)
        return;
    QCoreApplication* application = QCoreApplication::instance();
    if (application && application->thread() != QThread::currentThread())
        QMetaObject::invokeMethod(application, schedule, Qt::QueuedConnection);
    else
        schedule();
}
} // namespace

QString BrokenFileName(const QString& path, int age)
{
    return age == 0 ? path + QStringLiteral(".broken") : path + QStringLiteral(".broken.%1").arg(age);
}

bool PathIsTaken(const QString& path)
{
    struct stat info;
    // A folder on the way that is a file holds nothing either.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

bool MoveWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // The kernel refuses a taken name, a link included: nothing is ever
    // written through a link, and nothing copied.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: the name is checked first.
    return !PathIsTaken(to) && ::rename(source.constData(), target.constData()) == 0;
}

namespace {
// A free name beside the file that no kept copy uses, or an empty text.
QString freeMovingName(const QString& path)
{
    for (int i = 0; i < 100; ++i) {
        const QString name = path + (i == 0 ? QStringLiteral(".moving") : QStringLiteral(".moving%1").arg(i));
        if (!PathIsTaken(name))
            return name;
    }
    return QString();
}

// The kept copies each move one age up, the oldest removed. A copy that
// cannot move stays, and then so do the younger ones.
void rotateKeptCopies(const QString& path)
{
    const QByteArray oldest = QFile::encodeName(BrokenFileName(path, kBrokenFilesKept - 1));
    // unlink, never a folder's contents: a folder there stays and holds the rotation.
    ::unlink(oldest.constData());
    for (int age = kBrokenFilesKept - 2; age >= 0; --age)
        if (PathIsTaken(BrokenFileName(path, age)))
            MoveWithoutReplacing(BrokenFileName(path, age), BrokenFileName(path, age + 1));
}

// The file is first moved to a free name: only once it is away from its
// path are the kept copies rotated, so a file that cannot be moved costs
// no kept copy.
bool moveAside(const QString& path, const QString& aside)
{
    if (MoveWithoutReplacing(path, aside))
        return true;
    if (!PathIsTaken(aside))
        return false;
    const QString moving = freeMovingName(path);
    if (moving.isEmpty() || !MoveWithoutReplacing(path, moving))
        return false;
    rotateKeptCopies(path);
    if (MoveWithoutReplacing(moving, aside))
        return true;
    // The kept names stay taken: the file goes back where it was.
    MoveWithoutReplacing(moving, path);
    return false;
}

// The core and a plug-in may spell one path apart ("share/./gm.cfg",
// "share//gm.cfg"): it is the file that counts, not each spelling.
QString fileKey(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// True the first time a run hears of the file, whatever the reason: the
// first notice stands, and a later one (the save of a file the start could
// not read) would only say it again, or say it wrong.
bool firstTimeTold(const QString& path)
{
    const QString key = fileKey(path);
    NoticeBook& notices = book();
    QMutexLocker locker(&notices.lock);
    if (notices.told.contains(key))
        return false;
    notices.told.insert(key);
    return true;
}

void markLeftUnread(const QString& path)
{
    const QString key = fileKey(path);
    NoticeBook& notices = book();
    QMutexLocker locker(&notices.lock);
    notices.unread.insert(key);
}

void tellOnce(const QString& path, const QString& aside, const QString& why, const QString& line)
{
    BrokenFileNoticeHook hook = nullptr;
    {
        NoticeBook& notices = book();
        QMutexLocker locker(&notices.lock);
        hook = notices.hook;
    }
    if (hook)
        hook(path, aside, why);
    else
        tellUser(line);
}
} // namespace

QString SetBrokenFileAside(const QString& path, const QString& why, BrokenFileLog log)
{
    if (!log)
        log = &moduleLog;
    const QString aside = BrokenFileName(path);
    if (!moveAside(path, aside)) {
        // It stays where it is, so every later reader finds it again (the
        // core at the start, the replay server at the switch to game mode):
        // said once a run, and never saved to, as a file left unread is.
        markLeftUnread(path);
        if (!firstTimeTold(path))
            return QString();
        log(QStringLiteral("Error in <SetBrokenFileAside> \"%1\" %2; it could not be moved aside and is not written "
                           "over")
                .arg(path, why));
        tellOnce(path, QString(), why, QStringLiteral("%1 (%2): left as it is, and not saved to").arg(path, why));
        return QString();
    }
    log(QStringLiteral("Error in <SetBrokenFileAside> \"%1\" %2; kept as \"%3\", defaults used").arg(path, why, aside));
    tellOnce(path, aside, why, QStringLiteral("%1 (%2): kept as %3").arg(path, why, aside));
    return aside;
}

void TellFileLeftUnread(const QString& path, const QString& why, BrokenFileLog log)
{
    // A file that stays unreadable is read again by every reader (each
    // plug-in, some on their own threads): said once a run.
    markLeftUnread(path);
    if (!firstTimeTold(path))
        return;
    if (!log)
        log = &moduleLog;
    log(QStringLiteral("Error in <TellFileLeftUnread> \"%1\" %2; left as it is, defaults used and it is not written "
                       "over")
            .arg(path, why));
    tellOnce(path, QString(), why, QStringLiteral("%1 (%2): left as it is, and not saved to").arg(path, why));
}

void SetBrokenFileNoticeHook(BrokenFileNoticeHook hook)
{
    NoticeBook& notices = book();
    QMutexLocker locker(&notices.lock);
    notices.hook = hook;
}

void ShareBrokenFileNotices()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || application->property(kSharedBook).isValid())
        return;
    application->setProperty(kSharedBook, QVariant::fromValue(reinterpret_cast<quintptr>(&ownBook())));
}

namespace {
// What a kept notice file may hold: the box's own lines, no more.
constexpr qint64 kKeptFileLargest = 64 * 1024;
} // namespace

void KeepBrokenFileNoticesIn(const QString& path)
{
    NoticeBook& notices = book();
    {
        QMutexLocker locker(&notices.lock);
        notices.keptFile = path;
    }
    if (path.isEmpty())
        return;
    const FileRead kept = ReadFileSafely(path, kKeptFileLargest, LinkRule::Refuse, CutSaves::Clear);
    if (kept.outcome == ReadOutcome::Nothing)
        return;
    // Read once, whatever it held: a notice is never told at every start.
    ::unlink(QFile::encodeName(path).constData());
    if (kept.outcome != ReadOutcome::Read)
        return;
    const QStringList lines = QString::fromUtf8(kept.bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines.mid(0, kPendingKept))
        tellUser(line);
}

void KeepUnshownBrokenFileNotices(bool windowShown)
{
    NoticeBook& notices = book();
    QStringList lines;
    QString path;
    {
        QMutexLocker locker(&notices.lock);
        lines = notices.pending;
        path = notices.keptFile;
        if (!path.isEmpty())
            notices.pending.clear();
    }
    if (lines.isEmpty())
        return;
    // No window is left to show them: the console hears them now, and the
    // next start shows them in the box.
    for (const QString& line : lines)
        qWarning().noquote() << "Settings file:" << line;
    if (path.isEmpty())
        return;
    const FileSave kept = SaveFile(path, lines.join(QLatin1Char('\n')).toUtf8() + '\n', LinkRule::Refuse);
    if (kept.outcome == SaveOutcome::Saved)
        return;
    // The next start would show nothing (a settings folder the user may not
    // write): the user of the window hears of them now, before the program
    // ends, or not at all. A run that never showed its window (a start that
    // failed, no screen) has the console only, and ends without a wait.
    qWarning().noquote() << "Settings file:" << path << kept.why << "- the notices above are not kept for the next start";
    if (!windowShown || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QMessageBox box(QMessageBox::Warning, noticeTitle(),
                    noticeText(lines) +
                        QStringLiteral("\n\nThis notice cannot be kept for the next start (%1 %2).").arg(path, kept.why),
                    QMessageBox::Ok);
    Dialogs().execMessageBox(box);
}

bool ShowWaitingBrokenFileNotices(QWidget* owner)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    NoticeBook& notices = book();
    QStringList lines;
    {
        QMutexLocker locker(&notices.lock);
        lines = notices.pending;
        notices.pending.clear();
    }
    if (lines.isEmpty())
        return false;
    // The box of the scheduled notice would come only after the window
    // went, with the program: it is shown now, and waits.
    QMessageBox box(QMessageBox::Warning, noticeTitle(), noticeText(lines), QMessageBox::Ok, owner);
    Dialogs().execMessageBox(box);
    return true;
}

void TellFileOnce(const QString& path, const QString& why, BrokenFileLog log)
{
    // In the book of the process, as every other notice: a read-only file
    // that five plug-ins read is told once.
    if (!firstTimeTold(path))
        return;
    if (!log)
        log = &moduleLog;
    log(QStringLiteral("Error in <TellFileOnce> \"%1\" %2").arg(path, why));
    tellOnce(path, QString(), why, QStringLiteral("%1 (%2)").arg(path, why));
}

bool FileLeftUnread(const QString& path)
{
    const QString key = fileKey(path);
    NoticeBook& notices = book();
    QMutexLocker locker(&notices.lock);
    return notices.unread.contains(key);
}

bool FirstNoticeOfFile(const QString& path)
{
    return firstTimeTold(path);
}

PickedFileRead::PickedFileRead(const QString& path) : m_key(fileKey(path))
{
    NoticeBook& notices = book();
    QMutexLocker locker(&notices.lock);
    ++notices.picked[m_key];
}

PickedFileRead::~PickedFileRead()
{
    NoticeBook& notices = book();
    QMutexLocker locker(&notices.lock);
    auto it = notices.picked.find(m_key);
    if (it != notices.picked.end() && --it.value() <= 0)
        notices.picked.erase(it);
}

bool IsPickedFileRead(const QString& path)
{
    const QString key = fileKey(path);
    NoticeBook& notices = book();
    QMutexLocker locker(&notices.lock);
    return notices.picked.contains(key);
}

} // namespace fx
