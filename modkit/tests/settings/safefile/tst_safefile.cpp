#include "modkit/settings/safefile.h"
#include "modkit/settings/staletemporaries.h"

#include <QtTest>

#include "modkit/testing/fxtestfiles.h"
#include "modkit/testing/pipewatch.h"
#include "modkit/testing/processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(fx::ReadOutcome)
Q_DECLARE_METATYPE(fx::SaveOutcome)
Q_DECLARE_METATYPE(fx::LinkRule)

namespace {
QByteArray local(const QString& path)
{
    return QFile::encodeName(path);
}

mode_t modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(local(path).constData(), &info) == 0 ? info.st_mode : 0;
}

bool isLink(const QString& path)
{
    return S_ISLNK(modeOf(path));
}

// What stands at a path, as the forms a user's folder may hold.
enum class Form { Missing, Plain, LinkToPlain, DanglingLink, LinkToFolder, LinkToPipe, LinkToDevice, Folder, Pipe, UnderAFile };

// Makes the form at <dir>/at, its link target (if any) at <dir>/elsewhere/...;
// answers the path to read or save.
QString makeForm(const QString& dir, Form form, const QByteArray& bytes)
{
    const QString at = dir + "/at";
    const QString elsewhere = dir + "/elsewhere";
    QDir().mkpath(elsewhere);
    switch (form) {
    case Form::Missing:
        break;
    case Form::Plain:
        writeFile(at, bytes);
        break;
    case Form::LinkToPlain:
        writeFile(elsewhere + "/mine.cfg", bytes);
        QFile::link(elsewhere + "/mine.cfg", at);
        break;
    case Form::DanglingLink:
        QFile::link(elsewhere + "/gone.cfg", at);
        break;
    case Form::LinkToFolder:
        QDir().mkpath(elsewhere + "/folder");
        QFile::link(elsewhere + "/folder", at);
        break;
    case Form::LinkToPipe:
        ::mkfifo(local(elsewhere + "/pipe").constData(), 0600);
        QFile::link(elsewhere + "/pipe", at);
        break;
    case Form::LinkToDevice:
        QFile::link("/dev/zero", at);
        break;
    case Form::Folder:
        QDir().mkpath(at);
        break;
    case Form::Pipe:
        ::mkfifo(local(at).constData(), 0600);
        break;
    case Form::UnderAFile:
        writeFile(at, bytes);
        return at + "/inside.cfg";
    }
    return at;
}

// A mark from long before any test started.
bool makeOld(const QString& path)
{
    const struct timespec times[2] = {{978307200, 0}, {978307200, 0}};
    return ::utimensat(AT_FDCWD, local(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Puts a file, a link or a folder at the path, of an earlier run or of this one.
bool plant(const QString& path, const QString& kind, bool earlier)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    bool made = false;
    if (kind.startsWith("file")) {
        QFile file(path);
        made = file.open(QIODevice::WriteOnly) && file.write("cut save") == 8;
    } else if (kind == "link") {
        // To a plain file of the user's beside it, which must stay whole.
        QFile target(path + ".target");
        made = target.open(QIODevice::WriteOnly) && target.write("user's") == 6 && QFile::link(path + ".target", path);
    } else if (kind == "folder") {
        made = QDir().mkpath(path);
    }
    if (made && kind == "file, an hour old") {
        // Before this run started, but not so long ago that no save could
        // still be writing it.
        const struct timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        return ::utimensat(AT_FDCWD, local(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
    }
    return made && (!earlier || makeOld(path));
}

// The open kinds of the helper: a whole read, a stream, a log's append.
enum class OpenKind { Read, Stream, Append };

// What another user puts at the path between the helper's look and its
// open: the seam runs once, then takes itself away.
Form g_swapIn = Form::Pipe;
void swapAfterLook(const QByteArray& path)
{
    fx::SetLookOpenSeam(nullptr);
    ::unlink(path.constData());
    const QByteArray elsewhere = path.left(path.lastIndexOf('/')) + "/elsewhere";
    switch (g_swapIn) {
    case Form::Pipe:
        ::mkfifo(path.constData(), 0600);
        break;
    case Form::LinkToPlain:
        ::symlink((elsewhere + "/mine.cfg").constData(), path.constData());
        break;
    case Form::Folder:
        ::mkdir(path.constData(), 0700);
        break;
    default:
        break;
    }
}

// Runs `body` in a child process that is the first process of a process
// namespace of its own, as a sandboxed terminal is, with `nest` set; in a
// plain child of this process without it. The child ends with what `body`
// answers. Answers the child's id (wait on it with waitpid), or -1 with the
// reason where the system lets this user make no namespace.
constexpr int kNoNamespace = 77;
pid_t runInChild(bool nest, const std::function<int()>& body, QString* whyNot, const QList<int>& notInChild = {})
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        *whyNot = QStringLiteral("no pipe: %1").arg(std::strerror(errno));
        return -1;
    }
    const pid_t outer = ::fork();
    if (outer == 0) {
        ::close(report[0]);
        for (const int fd : notInChild)
            ::close(fd);
        if (nest && ::unshare(CLONE_NEWPID) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) {
            const int error = errno;
            (void)!::write(report[1], &error, sizeof(error));
            ::_exit(kNoNamespace);
        }
        ::close(report[1]);
        // In a new namespace only the next child is its first process.
        const pid_t inner = nest ? ::fork() : 0;
        if (inner == 0)
            ::_exit(body());
        int status = 0;
        if (inner < 0 || ::waitpid(inner, &status, 0) != inner)
            ::_exit(kNoNamespace);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    ::close(report[1]);
    int error = 0;
    if (outer > 0 && ::read(report[0], &error, sizeof(error)) == sizeof(error)) {
        ::waitpid(outer, nullptr, 0);
        *whyNot = QStringLiteral("this user may make no process namespace here (%1)").arg(std::strerror(error));
        ::close(report[0]);
        return -1;
    }
    ::close(report[0]);
    if (outer < 0)
        *whyNot = QStringLiteral("no child: %1").arg(std::strerror(errno));
    return outer;
}

// A save of the file by another process, caught in the middle of its write
// (its temporary there, partly written): one that still runs until the
// object goes, or one that the system ended there (a kill, the file-size
// limit), in this process's namespace or in one of its own.
int g_pausedReady = -1;
int g_pausedHold = -1;
extern "C" void pauseInTheWrite(int)
{
    const char ready = 'k';
    (void)!::write(g_pausedReady, &ready, 1);
    char byte;
    while (::read(g_pausedHold, &byte, 1) < 0 && errno == EINTR) {
    }
}

class SaveOfAnother
{
public:
    SaveOfAnother(const QString& path, bool running, bool nest)
    {
        int ready[2];
        int hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0)
            return;
        const auto save = [path] {
            rlimit none = {0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
            rlimit limit = {4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            fx::SaveFile(path, QByteArray(64 * 1024, 'n'), fx::LinkRule::Refuse);
            return 0;
        };
        m_pid = runInChild(nest,
                           [&] {
                               if (running) {
                                   // Caught by a handler: the first process of a namespace
                                   // takes no signal with the default action.
                                   g_pausedReady = ready[1];
                                   g_pausedHold = hold[0];
                                   struct sigaction action;
                                   std::memset(&action, 0, sizeof(action));
                                   action.sa_handler = &pauseInTheWrite;
                                   ::sigaction(SIGXFSZ, &action, nullptr);
                                   return save();
                               }
                               // Ended by the limit's default action: not the namespace's
                               // first process, which the system never ends so.
                               const pid_t writer = ::fork();
                               if (writer == 0) {
                                   ::signal(SIGXFSZ, SIG_DFL);
                                   ::_exit(save());
                               }
                               int status = 0;
                               ::waitpid(writer, &status, 0);
                               const char ended = WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ ? 'k' : 'x';
                               (void)!::write(ready[1], &ended, 1);
                               return 0;
                           },
                           &m_whyNot, {ready[0], hold[1]});
        ::close(ready[1]);
        ::close(hold[0]);
        m_hold = hold[1];
        char got = 0;
        if (m_pid > 0 && ::read(ready[0], &got, 1) == 1 && got == 'k')
            m_caught = true;
        else if (m_pid > 0 && m_whyNot.isEmpty())
            m_whyNot = QStringLiteral("the save was not caught in its write");
        ::close(ready[0]);
        if (!running)
            end();
    }
    ~SaveOfAnother() { end(); }
    SaveOfAnother(const SaveOfAnother&) = delete;
    SaveOfAnother& operator=(const SaveOfAnother&) = delete;

    bool caught() const { return m_caught; }
    QString whyNot() const { return m_whyNot; }
    // Lets the save go on (it fails at the limit) and waits for its end.
    void end()
    {
        if (m_hold >= 0)
            ::close(m_hold);
        m_hold = -1;
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_hold = -1;
    bool m_caught = false;
    QString m_whyNot;
};

// The names in a folder that a save may have left behind.
QStringList leftovers(const QString& dir)
{
    return QDir(dir).entryList({"*.tmp.*"}, QDir::AllEntries | QDir::System | QDir::Hidden);
}
} // namespace

Q_DECLARE_METATYPE(Form)
Q_DECLARE_METATYPE(OpenKind)
Q_DECLARE_METATYPE(fx::AppendOutcome)

class TestSafeFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QString fresh()
    {
        static int n = 0;
        const QString dir = m_home.filePath(QString("case%1").arg(++n));
        QDir().mkpath(dir);
        return dir;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", local(m_home.path()));
    }

    void reads_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<fx::LinkRule>("links");
        QTest::addColumn<fx::ReadOutcome>("outcome");
        using fx::LinkRule;
        using fx::ReadOutcome;
        QTest::newRow("nothing") << Form::Missing << LinkRule::FollowToPlainFile << ReadOutcome::Nothing;
        QTest::newRow("a folder on the way is a file") << Form::UnderAFile << LinkRule::FollowToPlainFile << ReadOutcome::Nothing;
        QTest::newRow("plain file") << Form::Plain << LinkRule::Refuse << ReadOutcome::Read;
        QTest::newRow("link to a plain file, allowed") << Form::LinkToPlain << LinkRule::FollowToPlainFile << ReadOutcome::Read;
        QTest::newRow("link to a plain file, refused") << Form::LinkToPlain << LinkRule::Refuse << ReadOutcome::NotPlainFile;
        QTest::newRow("dangling link") << Form::DanglingLink << LinkRule::FollowToPlainFile << ReadOutcome::NotPlainFile;
        QTest::newRow("link to a folder") << Form::LinkToFolder << LinkRule::FollowToPlainFile << ReadOutcome::NotPlainFile;
        QTest::newRow("link to a pipe") << Form::LinkToPipe << LinkRule::FollowToPlainFile << ReadOutcome::NotPlainFile;
        QTest::newRow("link to a device") << Form::LinkToDevice << LinkRule::FollowToPlainFile << ReadOutcome::NotPlainFile;
        QTest::newRow("folder") << Form::Folder << LinkRule::FollowToPlainFile << ReadOutcome::NotPlainFile;
        QTest::newRow("pipe") << Form::Pipe << LinkRule::FollowToPlainFile << ReadOutcome::NotPlainFile;
    }
    // Whatever stands at the path, the read answers at once (a pipe with no
    // writer would hold a blocking open for ever) and tells what it found.
    void reads()
    {
        QFETCH(Form, form);
        QFETCH(fx::LinkRule, links);
        QFETCH(fx::ReadOutcome, outcome);
        const QByteArray bytes = "[S]\nA=1\n";
        const QString path = makeForm(fresh(), form, bytes);
        const fx::FileRead read = fx::ReadFileSafely(path, 1024, links, fx::CutSaves::Leave);
        QCOMPARE(read.outcome, outcome);
        QCOMPARE(read.bytes, outcome == fx::ReadOutcome::Read ? bytes : QByteArray());
        QCOMPARE(read.why.isEmpty(), outcome == fx::ReadOutcome::Read || outcome == fx::ReadOutcome::Nothing);

        QFile file;
        const fx::FileOpen opened = fx::OpenFileSafely(path, links, fx::CutSaves::Leave, file);
        QCOMPARE(opened.outcome, outcome);
        QCOMPARE(file.isOpen(), outcome == fx::ReadOutcome::Read);
        if (file.isOpen()) {
            QCOMPARE(opened.size, qint64(bytes.size()));
            QCOMPARE(file.readAll(), bytes);
        }
    }

    void appends_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<fx::AppendOutcome>("outcome");
        using fx::AppendOutcome;
        QTest::newRow("nothing: a fresh log") << Form::Missing << AppendOutcome::Opened;
        QTest::newRow("plain file") << Form::Plain << AppendOutcome::Opened;
        QTest::newRow("link to a plain file") << Form::LinkToPlain << AppendOutcome::NotPlainFile;
        QTest::newRow("dangling link") << Form::DanglingLink << AppendOutcome::NotPlainFile;
        QTest::newRow("link to a folder") << Form::LinkToFolder << AppendOutcome::NotPlainFile;
        QTest::newRow("link to a pipe") << Form::LinkToPipe << AppendOutcome::NotPlainFile;
        QTest::newRow("link to a device") << Form::LinkToDevice << AppendOutcome::NotPlainFile;
        QTest::newRow("folder") << Form::Folder << AppendOutcome::NotPlainFile;
        QTest::newRow("pipe") << Form::Pipe << AppendOutcome::NotPlainFile;
        QTest::newRow("a folder on the way is a file") << Form::UnderAFile << AppendOutcome::Unopenable;
    }
    // A log adds its lines to a plain file of its own and nowhere else: a
    // link never carries them to the file it leads to (nor makes one where
    // a dangling link points), and a pipe never holds the open.
    void appends()
    {
        QFETCH(Form, form);
        QFETCH(fx::AppendOutcome, outcome);
        const QString dir = fresh();
        const QString path = makeForm(dir, form, "earlier\n");
        const mode_t before = modeOf(path);
        QFile file;
        fx::FileAppend append;
        {
            PipeWatch watch(path);
            append = fx::OpenForAppendSafely(path, file);
            QVERIFY2(!watch.stop(), "the open waited on a pipe");
        }
        QCOMPARE(append.outcome, outcome);
        QCOMPARE(file.isOpen(), outcome == fx::AppendOutcome::Opened);
        QCOMPARE(append.why.isEmpty(), outcome == fx::AppendOutcome::Opened);
        if (file.isOpen()) {
            QCOMPARE(file.write("line\n"), qint64(5));
            file.close();
            QCOMPARE(readFile(path), QByteArray(form == Form::Plain ? "earlier\nline\n" : "line\n"));
        } else {
            QCOMPARE(modeOf(path), before);
        }
        QCOMPARE(readFile(dir + "/elsewhere/mine.cfg"),
                 QByteArray(form == Form::LinkToPlain ? "earlier\n" : "<missing>"));
        QVERIFY(!QFileInfo::exists(dir + "/elsewhere/gone.cfg"));
    }

    void swappedAfterTheLook_data()
    {
        QTest::addColumn<OpenKind>("kind");
        QTest::addColumn<Form>("swapIn");
        const std::pair<OpenKind, const char*> kinds[] = {
            {OpenKind::Read, "read"}, {OpenKind::Stream, "stream"}, {OpenKind::Append, "append"}};
        const std::pair<Form, const char*> forms[] = {
            {Form::Pipe, "a pipe"}, {Form::LinkToPlain, "a link to a plain file"}, {Form::Folder, "a folder"}};
        for (const auto& kind : kinds)
            for (const auto& form : forms)
                QTest::addRow("%s, %s put there after the look", kind.second, form.second) << kind.first << form.first;
    }
    // The look finds a plain file; another user puts something else there
    // before the open. The open still neither waits on a pipe nor follows a
    // link: the descriptor it got is refused as no plain file.
    void swappedAfterTheLook()
    {
        QFETCH(OpenKind, kind);
        QFETCH(Form, swapIn);
        const QString dir = fresh();
        const QString path = makeForm(dir, Form::Plain, "plain\n");
        writeFile(dir + "/elsewhere/mine.cfg", "theirs\n");
        g_swapIn = swapIn;
        fx::SetLookOpenSeam(&swapAfterLook);
        int outcome = -1;
        {
            PipeWatch watch(path);
            if (kind == OpenKind::Read) {
                outcome =
                    int(fx::ReadFileSafely(path, 1024, fx::LinkRule::FollowToPlainFile, fx::CutSaves::Leave).outcome);
            } else if (kind == OpenKind::Stream) {
                QFile file;
                outcome =
                    int(fx::OpenFileSafely(path, fx::LinkRule::FollowToPlainFile, fx::CutSaves::Leave, file).outcome);
            } else {
                QFile file;
                outcome = int(fx::OpenForAppendSafely(path, file).outcome);
                if (file.isOpen())
                    file.write("line\n");
            }
            fx::SetLookOpenSeam(nullptr);
            QVERIFY2(!watch.stop(), "the open waited on the pipe put there after the look");
        }
        const int refused =
            kind == OpenKind::Append ? int(fx::AppendOutcome::NotPlainFile) : int(fx::ReadOutcome::NotPlainFile);
        QCOMPARE(outcome, refused);
        QCOMPARE(readFile(dir + "/elsewhere/mine.cfg"), QByteArray("theirs\n"));
        const mode_t standing = swapIn == Form::Pipe ? S_IFIFO : swapIn == Form::Folder ? S_IFDIR : S_IFLNK;
        QCOMPARE(modeOf(path) & S_IFMT, standing);
    }

    void readBound_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<fx::ReadOutcome>("outcome");
        QTest::newRow("at the bound") << 100 << fx::ReadOutcome::Read;
        QTest::newRow("one past the bound") << 101 << fx::ReadOutcome::TooLarge;
        QTest::newRow("far past the bound") << 200000 << fx::ReadOutcome::TooLarge;
    }
    void readBound()
    {
        QFETCH(int, size);
        QFETCH(fx::ReadOutcome, outcome);
        const QString path = makeForm(fresh(), Form::Plain, QByteArray(size, 'x'));
        const fx::FileRead read = fx::ReadFileSafely(path, 100, fx::LinkRule::Refuse, fx::CutSaves::Leave);
        QCOMPARE(read.outcome, outcome);
        QCOMPARE(read.bytes.size(), outcome == fx::ReadOutcome::Read ? size : 0);
    }

    void saves_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<fx::LinkRule>("links");
        QTest::addColumn<fx::SaveOutcome>("outcome");
        using fx::LinkRule;
        using fx::SaveOutcome;
        QTest::newRow("new file") << Form::Missing << LinkRule::Refuse << SaveOutcome::Saved;
        QTest::newRow("plain file") << Form::Plain << LinkRule::Refuse << SaveOutcome::Saved;
        QTest::newRow("link to a plain file, allowed") << Form::LinkToPlain << LinkRule::FollowToPlainFile << SaveOutcome::Saved;
        QTest::newRow("link to a plain file, refused") << Form::LinkToPlain << LinkRule::Refuse << SaveOutcome::NotPlainFile;
        QTest::newRow("dangling link") << Form::DanglingLink << LinkRule::FollowToPlainFile << SaveOutcome::NotPlainFile;
        QTest::newRow("link to a folder") << Form::LinkToFolder << LinkRule::FollowToPlainFile << SaveOutcome::NotPlainFile;
        QTest::newRow("link to a pipe") << Form::LinkToPipe << LinkRule::FollowToPlainFile << SaveOutcome::NotPlainFile;
        QTest::newRow("link to a device") << Form::LinkToDevice << LinkRule::FollowToPlainFile << SaveOutcome::NotPlainFile;
        QTest::newRow("folder") << Form::Folder << LinkRule::FollowToPlainFile << SaveOutcome::NotPlainFile;
        QTest::newRow("pipe") << Form::Pipe << LinkRule::FollowToPlainFile << SaveOutcome::NotPlainFile;
        QTest::newRow("a folder on the way is a file") << Form::UnderAFile << LinkRule::FollowToPlainFile << SaveOutcome::Failed;
    }
    // A save writes a plain file or a link's plain target and nothing else:
    // what it refuses stays exactly as it was (a dangling link creates
    // nothing where it leads), and no temporary file is left anywhere.
    void saves()
    {
        QFETCH(Form, form);
        QFETCH(fx::LinkRule, links);
        QFETCH(fx::SaveOutcome, outcome);
        const QString dir = fresh();
        const QString path = makeForm(dir, form, "old");
        const mode_t before = modeOf(path);
        const fx::FileSave save = fx::SaveFile(path, "new", links);
        QCOMPARE(save.outcome, outcome);
        QCOMPARE(save.why.isEmpty(), outcome == fx::SaveOutcome::Saved);
        if (outcome == fx::SaveOutcome::Saved) {
            QCOMPARE(readFile(path), QByteArray("new"));
            QCOMPARE(isLink(path), form == Form::LinkToPlain);
            if (form == Form::LinkToPlain)
                QCOMPARE(save.written, QFileInfo(dir + "/elsewhere/mine.cfg").canonicalFilePath());
        } else {
            QCOMPARE(modeOf(path), before);
            if (form == Form::LinkToPlain || form == Form::Plain || form == Form::UnderAFile)
                QCOMPARE(readFile(form == Form::UnderAFile ? dir + "/at" : path), QByteArray("old"));
        }
        QVERIFY(!QFileInfo::exists(dir + "/elsewhere/gone.cfg"));
        QCOMPARE(leftovers(dir), QStringList());
        QCOMPARE(leftovers(dir + "/elsewhere"), QStringList());
    }

    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<fx::SaveOutcome>("outcome");
        QTest::newRow("private file") << 0600 << false << fx::SaveOutcome::Saved;
        QTest::newRow("group-readable file") << 0640 << false << fx::SaveOutcome::Saved;
        QTest::newRow("group-readable target of a link") << 0640 << true << fx::SaveOutcome::Saved;
        QTest::newRow("read-only file") << 0444 << false << fx::SaveOutcome::ReadOnly;
        QTest::newRow("owner-read-only file") << 0400 << false << fx::SaveOutcome::ReadOnly;
        QTest::newRow("read-only target of a link") << 0444 << true << fx::SaveOutcome::ReadOnly;
    }
    // The file written in place of another keeps its mode; a file the user
    // made read-only is left with its mode and bytes.
    void modes()
    {
        QFETCH(int, mode);
        QFETCH(bool, throughLink);
        QFETCH(fx::SaveOutcome, outcome);
        const QString dir = fresh();
        const QString path = makeForm(dir, throughLink ? Form::LinkToPlain : Form::Plain, "old");
        const QString file = throughLink ? dir + "/elsewhere/mine.cfg" : path;
        QVERIFY(::chmod(local(file).constData(), mode_t(mode)) == 0);
        const fx::FileSave save = fx::SaveFile(path, "new", fx::LinkRule::FollowToPlainFile);
        QCOMPARE(save.outcome, outcome);
        QCOMPARE(int(modeOf(file) & 07777), mode);
        QCOMPARE(readFile(file), QByteArray(outcome == fx::SaveOutcome::Saved ? "new" : "old"));
        QCOMPARE(isLink(path), throughLink);
    }

    void newFileTakesTheUsualMode()
    {
        const QString path = fresh() + "/new.cfg";
        const mode_t mask = ::umask(027);
        const fx::FileSave save = fx::SaveFile(path, "x", fx::LinkRule::Refuse);
        ::umask(mask);
        QCOMPARE(save.outcome, fx::SaveOutcome::Saved);
        QCOMPARE(int(modeOf(path) & 07777), 0640);
    }

    // A full disk or a quota cuts the write: the save says so, the previous
    // file is whole, and nothing half-written is left beside it.
    void cutByFileSizeLimit()
    {
        const QString dir = fresh();
        const QString path = makeForm(dir, Form::Plain, "previous version");
        fx::FileSave save;
        {
            FileSizeLimit limit(4096);
            save = fx::SaveFile(path, QByteArray(64 * 1024, 'n'), fx::LinkRule::Refuse);
        }
        QCOMPARE(save.outcome, fx::SaveOutcome::Failed);
        QVERIFY2(save.why.contains("large"), qPrintable(save.why));
        QCOMPARE(readFile(path), QByteArray("previous version"));
        QCOMPARE(leftovers(dir), QStringList());
    }

    void staleTemporariesGo_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<QString>("name"); // {dead}, {live}, {self}: a writer's id, put in by the test
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<bool>("removed");
        for (const char* trigger : {"read", "open", "save"}) {
            QTest::addRow("%s: an earlier run's temporary", trigger) << trigger << true << "at.tmp.held.{dead}.k3x9q0"
                                                                     << "file" << true << true;
            QTest::addRow("%s: an earlier version's temporary of a gone writer", trigger)
                << trigger << true << "at.tmp.{dead}.k3x9q0"
                << "file" << true << true;
            QTest::addRow("%s: an earlier run's temporary of a file not there", trigger)
                << trigger << false << "at.tmp.held.{dead}.a0b1c2"
                << "file" << true << true;
            QTest::addRow("%s: an earlier version's temporary", trigger) << trigger << true << "at.tmp.k3x9q0"
                                                                         << "file" << true << true;
            QTest::addRow("%s: a save of another terminal, still running", trigger)
                << trigger << true << "at.tmp.{live}.k3x9q0"
                << "file" << true << false;
        }
        // A save that started before this run did, by a terminal in a
        // process namespace of its own (a sandboxed copy): its id means
        // nothing here, and the first process of a namespace has the id 1.
        for (const char* trigger : {"read", "open", "save", "read as the first of another namespace"}) {
            QTest::addRow("%s: a save of another terminal, caught in its write", trigger)
                << trigger << true << "{saving here}"
                << "file" << true << false;
            QTest::addRow("%s: a save of a terminal in another namespace, caught in its write", trigger)
                << trigger << true << "{saving in another namespace}"
                << "file" << true << false;
            QTest::addRow("%s: a save cut in another namespace", trigger)
                << trigger << true << "{cut in another namespace}"
                << "file" << true << true;
        }
        QTest::newRow("read as the first of another namespace: an earlier version's temporary named with its id")
            << "read as the first of another namespace" << true << "at.tmp.1.k3x9q0"
            << "file" << true << false;
        QTest::newRow("read as the first of another namespace: an earlier run's")
            << "read as the first of another namespace" << true << "at.tmp.held.1.k3x9q0"
            << "file" << true << true;
        QTest::newRow("read, then save: a save of another terminal, still running")
            << "read, then save" << true << "at.tmp.{live}.k3x9q0"
            << "file" << true << false;
        QTest::newRow("an earlier process that had this run's id") << "read" << true << "at.tmp.held.{self}.k3x9q0"
                                                                   << "file" << true << true;
        QTest::newRow("an earlier version's temporary named with this run's id")
            << "read" << true << "at.tmp.{self}.k3x9q0"
            << "file" << true << false;
        QTest::newRow("save of this run, on another thread") << "read" << true << "at.tmp.held.{self}.k3x9q0"
                                                             << "file" << false << false;
        // What an earlier version left names no lock: its writer may run in
        // another namespace, so it goes only once no save can still be on.
        QTest::newRow("an earlier version's temporary of an hour ago") << "read" << true << "at.tmp.{dead}.k3x9q0"
                                                                       << "file, an hour old" << true << false;
        QTest::newRow("an earlier version's unnamed temporary of an hour ago") << "read" << true << "at.tmp.k3x9q0"
                                                                               << "file, an hour old" << true << false;
        QTest::newRow("an earlier version's save of this run") << "read" << true << "at.tmp.k3x9q0"
                                                               << "file" << false << false;
        QTest::newRow("a folder only read: an earlier run's") << "read only" << true << "at.tmp.held.{dead}.k3x9q0"
                                                              << "file" << true << false;
        QTest::newRow("a folder only read: an earlier version's") << "read only" << true << "at.tmp.k3x9q0"
                                                                  << "file" << true << false;
        QTest::newRow("a folder only streamed: an earlier version's") << "open only" << true << "at.tmp.abc123"
                                                                      << "file" << true << false;
        QTest::newRow("another file's temporary") << "save" << true << "other.tmp.k3x9q0" << "file" << true << false;
        QTest::newRow("a file the name starts") << "save" << true << "a.tmp.k3x9q0" << "file" << true << false;
        QTest::newRow("letters no save uses") << "save" << true << "at.tmp.K3X9Q0" << "file" << true << false;
        QTest::newRow("five letters") << "save" << true << "at.tmp.k3x9q" << "file" << true << false;
        QTest::newRow("seven letters") << "save" << true << "at.tmp.k3x9q0z" << "file" << true << false;
        QTest::newRow("a writer's five letters") << "save" << true << "at.tmp.held.{dead}.k3x9q"
                                                 << "file" << true << false;
        QTest::newRow("another word for the lock") << "save" << true << "at.tmp.kept.{dead}.k3x9q0"
                                                   << "file" << true << false;
        // The first process runs as long as the system, and as root: a user
        // may not signal it, and its file stays all the same.
        QTest::newRow("a save of a process that is always there") << "save" << true << "at.tmp.1.k3x9q0"
                                                                  << "file" << true << false;
        QTest::newRow("an id no process has") << "save" << true << "at.tmp.0.k3x9q0"
                                              << "file" << true << false;
        QTest::newRow("an id written with a zero first") << "save" << true << "at.tmp.0{dead}.k3x9q0"
                                                         << "file" << true << false;
        QTest::newRow("another mark") << "save" << true << "at.temp.k3x9q0" << "file" << true << false;
        QTest::newRow("a kept copy") << "save" << true << "at.broken" << "file" << true << false;
        QTest::newRow("a link of the naming") << "read" << true << "at.tmp.k3x9q0" << "link" << true << false;
        QTest::newRow("a folder of the naming") << "read" << true << "at.tmp.held.{dead}.k3x9q0"
                                                << "folder" << true << false;
    }
    // A save cut by a kill leaves its temporary beside the file, which no
    // one reads: the next run removes it when the file is read or saved.
    // Only a plain file of the save's own naming for that file, from before
    // this run, whose writer is gone, goes; a save of this run or of a second
    // terminal of the user's, every other name, and whatever stands in a
    // folder the program only reads stay.
    void staleTemporariesGo()
    {
        QFETCH(QString, trigger);
        QFETCH(bool, fileThere);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, earlier);
        QFETCH(bool, removed);
        fxtest::LiveProcess live;
        QVERIFY(live.pid() > 0);
        name.replace("{dead}", QString::number(fxtest::DeadProcessId()));
        name.replace("{live}", QString::number(live.pid()));
        name.replace("{self}", QString::number(::getpid()));
        const QString dir = fresh();
        const QString path = makeForm(dir, fileThere ? Form::Plain : Form::Missing, "old");
        std::unique_ptr<SaveOfAnother> writer;
        const bool written = name.startsWith("{saving") || name.startsWith("{cut");
        if (written) {
            writer.reset(new SaveOfAnother(path, name.startsWith("{saving"), name.endsWith("another namespace}")));
            if (!writer->caught() && !writer->whyNot().startsWith("this user"))
                QFAIL(qPrintable(writer->whyNot()));
            if (!writer->caught())
                QSKIP(qPrintable(writer->whyNot()));
            const QStringList left = leftovers(dir);
            QCOMPARE(left.size(), 1);
            name = left.first();
            // Begun before this run started, as a slow save of a second
            // terminal may have.
            QVERIFY(!earlier || makeOld(dir + "/" + name));
        } else {
            QVERIFY(plant(dir + "/" + name, kind, earlier));
        }
        QVERIFY(!name.contains("{") && !name.contains("/"));
        const QByteArray before = readFile(dir + "/" + name);
        const fx::ReadOutcome found = fileThere ? fx::ReadOutcome::Read : fx::ReadOutcome::Nothing;
        if (trigger.endsWith("as the first of another namespace")) {
            QString whyNot;
            const pid_t reader = runInChild(
                true,
                [&] {
                    if (::getpid() != 1)
                        return 2;
                    return fx::ReadFileSafely(path, 1024, fx::LinkRule::Refuse, fx::CutSaves::Clear).outcome == found
                        ? 0
                        : 1;
                },
                &whyNot);
            if (reader < 0 && whyNot.startsWith("this user"))
                QSKIP(qPrintable(whyNot));
            QVERIFY2(reader > 0, qPrintable(whyNot));
            int status = -1;
            QCOMPARE(::waitpid(reader, &status, 0), reader);
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
        } else if (trigger.startsWith("read")) {
            const fx::CutSaves cutSaves = trigger == "read only" ? fx::CutSaves::Leave : fx::CutSaves::Clear;
            QCOMPARE(fx::ReadFileSafely(path, 1024, fx::LinkRule::Refuse, cutSaves).outcome, found);
        } else if (trigger.startsWith("open")) {
            const fx::CutSaves cutSaves = trigger == "open only" ? fx::CutSaves::Leave : fx::CutSaves::Clear;
            QFile file;
            QCOMPARE(fx::OpenFileSafely(path, fx::LinkRule::Refuse, cutSaves, file).outcome, found);
        }
        if (trigger.endsWith("save")) {
            QCOMPARE(fx::SaveFile(path, "new", fx::LinkRule::Refuse).outcome, fx::SaveOutcome::Saved);
            QCOMPARE(readFile(path), QByteArray("new"));
        }
        QCOMPARE(modeOf(dir + "/" + name) != 0, !removed);
        if (kind == "link")
            QCOMPARE(readFile(dir + "/" + name + ".target"), QByteArray("user's"));
        if (kind.startsWith("file") && !removed)
            QCOMPARE(readFile(dir + "/" + name), before);
        if (writer) {
            // The save still running goes on as it would have: it fails at
            // the file-size limit, and what it wrote goes with it.
            writer->end();
            QCOMPARE(leftovers(dir), QStringList());
        }
    }

    // A settings file kept elsewhere through a link is saved beside its
    // target: a save cut there is removed when the link is next read.
    void staleTemporaryBesideALinksTarget()
    {
        const QString dir = fresh();
        const QString path = makeForm(dir, Form::LinkToPlain, "old");
        const QString cut = dir + "/elsewhere/mine.cfg.tmp.zz0099";
        QVERIFY(plant(cut, "file", true));
        QCOMPARE(fx::ReadFileSafely(path, 1024, fx::LinkRule::FollowToPlainFile, fx::CutSaves::Clear).outcome,
                 fx::ReadOutcome::Read);
        QVERIFY(!QFileInfo::exists(cut));
        QCOMPARE(readFile(dir + "/elsewhere/mine.cfg"), QByteArray("old"));
    }

    // The program killed in the middle of the write (here by the file-size
    // signal's default action): the previous file is whole, and the next
    // save replaces it in spite of what the killed one left.
    void killedMidWrite()
    {
        const QString dir = fresh();
        const QString path = makeForm(dir, Form::Plain, "previous version");
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_DFL);
            rlimit none = {0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
            rlimit limit = {4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            fx::SaveFile(path, QByteArray(64 * 1024, 'n'), fx::LinkRule::Refuse);
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGXFSZ);
        QCOMPARE(readFile(path), QByteArray("previous version"));
        // What it left names it, so that a later run can tell it is gone.
        const QStringList left = leftovers(dir);
        QCOMPARE(left.size(), 1);
        const QString writer = QString("at.tmp.held.%1.").arg(child);
        QVERIFY2(left.first().startsWith(writer) && left.first().size() == writer.size() + 6, qPrintable(left.first()));
        const fx::TemporaryName named = fx::ReadTemporaryName(local(left.first()).mid(2), ".tmp");
        QVERIFY(named.ours && named.held);
        QCOMPARE(named.writer, qint64(child));
        QCOMPARE(fx::SaveFile(path, "next", fx::LinkRule::Refuse).outcome, fx::SaveOutcome::Saved);
        QCOMPARE(readFile(path), QByteArray("next"));
    }
};

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
