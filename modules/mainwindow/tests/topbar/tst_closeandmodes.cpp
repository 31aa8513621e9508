// Closing the main window in the real core: the question comes only when the
// workspace changed, No or Escape keep the program running and tell no
// module it closes, Yes saves the workspace first (a read-only one under a
// new name, and a cancelled name keeps the window open); a workspace that
// cannot be saved is told once and Yes still ends the program. The
// competition strip across the top of the window and its scrolling text.
#include "windowharness.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/transportconfig.h"
#include "modkit/settings/brokenfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QSplitter>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using fxtest::CScriptedDialogs;

// Files created in one folder fail as the system fails them there: no room
// left on the disk (the first write of the new file), or no permission to
// make a file (the superuser's creations ignore a folder's mode, so the
// refusal any other user gets is given here). Everything else goes through.
namespace diskfault {
QByteArray folder; // with a trailing separator; empty when nothing fails
std::atomic<int> createError{0};
std::atomic<int> writeError{0};
std::atomic<int> failingFd{-1};

struct Scope
{
    Scope(const QString& path, int onCreate, int onWrite)
    {
        folder = QFile::encodeName(path) + '/';
        createError = onCreate;
        writeError = onWrite;
    }
    ~Scope()
    {
        createError = 0;
        writeError = 0;
        failingFd = -1;
        folder.clear();
    }
};

template <typename F> F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

int openIn(const char* name, const char* path, int flags, mode_t mode)
{
    using Open = int (*)(const char*, int, ...);
    static const Open realOpen = next<Open>("open");
    static const Open realOpen64 = next<Open>("open64");
    const Open real = name[4] ? realOpen64 : realOpen;
    const bool watched = (flags & O_CREAT) && path && !folder.isEmpty() &&
        std::strncmp(path, folder.constData(), size_t(folder.size())) == 0;
    if (watched && createError) {
        errno = createError;
        return -1;
    }
    const int fd = real(path, flags, mode);
    if (watched && fd >= 0 && writeError)
        failingFd = fd;
    return fd;
}
} // namespace diskfault

extern "C" int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    return diskfault::openIn("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    return diskfault::openIn("open64", path, flags, mode);
}

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    using Write = ssize_t (*)(int, const void*, size_t);
    static const Write real = diskfault::next<Write>("write");
    int expected = fd;
    // Once: the number passes to another file after the close.
    if (fd >= 0 && diskfault::failingFd.compare_exchange_strong(expected, -1)) {
        errno = diskfault::writeError;
        return -1;
    }
    return real(fd, data, size);
}

namespace {
QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Columns of the widget's picture in which some pixel is dark (text).
QList<int> darkColumns(const QImage& image)
{
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 80) {
                columns << x;
                break;
            }
    return columns;
}
} // namespace

// The settings notices of a test, as the user would see them.
struct Notices
{
    static QStringList seen;
    static QStringList why;
    Notices()
    {
        seen.clear();
        why.clear();
        fx::SetBrokenFileNoticeHook([](const QString& path, const QString&, const QString& reason) {
            seen << path;
            why << reason;
        });
    }
    ~Notices() { fx::SetBrokenFileNoticeHook(nullptr); }
};
QStringList Notices::seen;
QStringList Notices::why;

// Message boxes run for real, each in its own nested loop, as in the
// program; everything else is asked of the script.
class LiveBoxes : public CRealDialogProvider
{
public:
    explicit LiveBoxes(CScriptedDialogs& script) : m_script(script) { fx::SetDialogProvider(this); }
    ~LiveBoxes() override { fx::SetDialogProvider(&m_script); }
    int execDialog(QDialog& dialog) override { return m_script.execDialog(dialog); }
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                            const QString& filter) override
    {
        return m_script.getSaveFileName(parent, caption, folder, filter);
    }
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                            const QString& filter) override
    {
        return m_script.getOpenFileName(parent, caption, folder, filter);
    }

private:
    CScriptedDialogs& m_script;
};

// The trader before the screen: each modal box, as it comes up, is read
// (with whether the main window is still there behind it, and its picture)
// and answered as he would: the exit question with Yes, any other with OK.
class Trader : public QObject
{
public:
    struct Seen
    {
        QString title;
        QString text;
        bool windowThere = false;
        QImage picture;
    };

    explicit Trader(const QPointer<QMainWindow>& window) : m_window(window)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start();
    }
    const QList<Seen>& seen() const { return m_seen; }

private:
    void look()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == m_answered)
            return;
        m_answered = box;
        Seen seen;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.windowThere = !m_window.isNull() && m_window->isVisible();
        seen.picture = box->grab().toImage();
        m_seen << seen;
        for (QAbstractButton* button : box->buttons())
            if (button->text() == "Yes" || box->standardButton(button) == QMessageBox::Ok) {
                button->click();
                return;
            }
    }

    QTimer m_timer;
    QPointer<QMainWindow> m_window;
    QPointer<QMessageBox> m_answered;
    QList<Seen> m_seen;
};

// The box of a settings notice shown without waiting (at the opening of a
// file), once it is up.
QMessageBox* shownNotice()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget))
            if (box->isVisible() && box->windowTitle() == "Settings kept aside")
                return box;
    return nullptr;
}

class TestCloseAndModes : public QObject
{
    Q_OBJECT

    harness::Window m_run;

    QString workspace() { return m_run.folder(51) + "/quarneDesk.vqd"; }
    void changeWorkspace() { QCOMPARE(m_run.request(FX_WINDOWCOMPONENT_CHANGE_SHOW), 0); }
    QWidget* strip() const { return m_run.window ? m_run.window->findChild<QWidget*>("CompetitionTB") : nullptr; }

    void competitionMode(bool on)
    {
        TransportConfig config;
        std::memset(&config, 0, sizeof(config));
        const int message = on ? CORE_INIT_COMPETITION_MODE : CORE_SWITCH_COMPETITION_OFF;
        QCOMPARE(m_run.core->SendMessage(m_run.core.get(), message, reinterpret_cast<FX_WPARAM>(&config), 0), 0);
    }

private slots:
    void init() { QVERIFY(m_run.start()); }
    void cleanup() { m_run.stop(); }

    // Nothing changed: no question, no workspace written, every module told.
    void unchangedClosesWithoutAsking()
    {
        m_run.window->close();
        QTRY_VERIFY(m_run.window.isNull());
        QCOMPARE(m_run.dialogs->boxes().size(), 0);
        QVERIFY(!QFile::exists(workspace()));
        QCOMPARE(harness::broadcastsSeen(CORE_MAINWINDOW_ISCLOSE), 1);
    }

    void changedAsks_data()
    {
        QTest::addColumn<bool>("account");
        QTest::addColumn<bool>("game");
        QTest::addColumn<int>("answer"); // button index, -1 closed without a button
        QTest::addColumn<bool>("closes");
        QTest::newRow("yes") << false << false << 0 << true;
        QTest::newRow("no") << false << false << 1 << false;
        QTest::newRow("escape") << false << false << -1 << false;
        QTest::newRow("logged in, yes") << true << false << 0 << true;
        QTest::newRow("logged in, no") << true << false << 1 << false;
        QTest::newRow("game mode, yes") << true << true << 0 << true;
    }

    // Logged in, the question tells what becomes of the positions: they stay
    // with the broker, but the practice account of game mode is not kept.
    void changedAsks()
    {
        QFETCH(bool, account);
        QFETCH(bool, game);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        if (account)
            QCOMPARE(harness::fixture<int (*)(int, int)>("FixtureEmitAccount")(FXD_ADD_ACCOUNT, 1), 0);
        if (game) {
            FXEvent event;
            std::memset(&event, 0, sizeof(event));
            QVERIFY(m_run.core->CreateGameModeEvent(&event, GAME_MODE_ON));
            m_run.core->EmitEvent(event.id, &event);
        }
        changeWorkspace();
        m_run.dialogs->queueBox(answer < 0 ? CScriptedDialogs::close() : CScriptedDialogs::click(answer));
        m_run.window->close();
        QCoreApplication::processEvents();

        QCOMPARE(m_run.dialogs->boxes().size(), 1);
        const CScriptedDialogs::Box& box = m_run.dialogs->boxes().first();
        QCOMPARE(box.title, QString("Exit the program"));
        QCOMPARE(box.buttons, (QStringList{"Yes", "No"}));
        QCOMPARE(box.icon, QMessageBox::Question);
        const QString note = game ? "GAME MODE: the practice account lasts only while the platform runs.\nIts "
                                    "open positions, orders and balance are not kept after you exit the platform."
                                  : "All open positions and outstanding orders remain active even after you exit the "
                                    "platform.\nThe system will automatically execute all active orders if the market "
                                    "reaches pre-set price levels.";
        const QString expected = account ? note + "\n\nAre you sure?\n" : "Are you sure?";
        QCOMPARE(box.text, expected);

        if (closes) {
            QTRY_VERIFY(m_run.window.isNull());
            QVERIFY(fileText(workspace()).contains("ReadOnly=\"0\""));
            QCOMPARE(harness::broadcastsSeen(CORE_MAINWINDOW_ISCLOSE), 1);
        } else {
            QVERIFY(!m_run.window.isNull());
            QVERIFY(m_run.window->isVisible());
            QVERIFY(!QFile::exists(workspace()));
            QCOMPARE(harness::broadcastsSeen(CORE_MAINWINDOW_ISCLOSE), 0);
            // Asked again next time: the change is still there.
            m_run.dialogs->queueBox(CScriptedDialogs::click(1));
            m_run.window->close();
            QCOMPARE(m_run.dialogs->boxes().size(), 2);
        }
    }

    void unsavableWorkspaceEndsTheProgram_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("game");
        QTest::newRow("read-only file") << "read-only file" << false;
        QTest::newRow("link to a read-only file") << "link to a read-only file" << false;
        QTest::newRow("file made read-only during the run") << "file made read-only during the run" << false;
        QTest::newRow("read-only folder") << "read-only folder" << false;
        QTest::newRow("a file in place of the folder") << "a file in place of the folder" << false;
        QTest::newRow("full disk") << "full disk" << false;
        QTest::newRow("game mode, read-only file") << "read-only file" << true;
        QTest::newRow("game mode, full disk") << "full disk" << true;
    }

    // Yes, and the workspace cannot be saved: the trader hears of it once (a
    // read-only file already at its opening, the others at the close, in a
    // box shown over the window before it goes), the file stays as it was,
    // and the program ends once he has read it, in game mode too, where the
    // question comes at every exit. Staying open without a word at every Yes
    // would leave him no way out of the program; ending without a word would
    // leave him to find his layout gone at the next start. What he was shown
    // is not kept to be told again at the next start.
    void unsavableWorkspaceEndsTheProgram()
    {
        QFETCH(QString, form);
        QFETCH(bool, game);
        const QString folder = m_run.folder(51);
        const QString keptNotices = m_run.env->Path() + "/settingsnotices.txt";
        fx::KeepBrokenFileNoticesIn(keptNotices);
        QCOMPARE(m_run.request(MWI_SAVE_DESKTOP), 0);
        QString kept = workspace();
        // However the row ends, the folder takes saves again, so that a
        // window left open closes at the clean-up.
        const auto writable = qScopeGuard([&] {
            fx::KeepBrokenFileNoticesIn(QString());
            if (QFileInfo(folder).isFile())
                QFile::remove(folder);
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QFile::remove(workspace());
        });
        if (form == "link to a read-only file") {
            QVERIFY(QDir().mkpath(m_run.env->Path() + "/elsewhere"));
            kept = m_run.env->Path() + "/elsewhere/theirs.vqd";
            QVERIFY(QFile::rename(workspace(), kept));
            QVERIFY(QFile::link(kept, workspace()));
        }
        if (form == "a file in place of the folder") {
            QVERIFY(QDir(folder).removeRecursively());
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            kept = folder;
        }
        const QByteArray bytes = fileText(kept);
        QVERIFY(form == "a file in place of the folder" || bytes.contains("<MainWindow"));
        const bool toldAtOpening = form.contains("read-only file");
        if (toldAtOpening) {
            QVERIFY(QFile::setPermissions(kept, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            // Told as the workspace is opened: read, and left as it is.
            QVector<unsigned short> path(1024, 0);
            std::memcpy(path.data(), workspace().utf16(), size_t(workspace().size()) * 2);
            QCOMPARE(m_run.request(MWI_OPEN_DESKTOP, path.data()), 0);
            QTRY_VERIFY(shownNotice());
            QVERIFY2(shownNotice()->text().contains(workspace() + " (is read-only"), qPrintable(shownNotice()->text()));
            shownNotice()->button(QMessageBox::Ok)->click();
            QTRY_VERIFY(!shownNotice());
        }
        if (form == "file made read-only during the run")
            QVERIFY(QFile::setPermissions(kept, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        if (form == "read-only folder")
            QVERIFY(QFile::setPermissions(folder,
                                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::ExeOther));
        const int onCreate = form == "read-only folder" && ::geteuid() == 0 ? EACCES : 0;
        const int onWrite = form == "full disk" ? ENOSPC : 0;
        if (game) {
            QCOMPARE(harness::fixture<int (*)(int, int)>("FixtureEmitAccount")(FXD_ADD_ACCOUNT, 1), 0);
            FXEvent event;
            std::memset(&event, 0, sizeof(event));
            QVERIFY(m_run.core->CreateGameModeEvent(&event, GAME_MODE_ON));
            m_run.core->EmitEvent(event.id, &event);
        }
        changeWorkspace();
        QList<Trader::Seen> seen;
        {
            diskfault::Scope failing(folder, onCreate, onWrite);
            LiveBoxes live(*m_run.dialogs);
            Trader trader(m_run.window);
            m_run.window->close();
            QTRY_VERIFY(m_run.window.isNull());
            seen = trader.seen();
        }
        QCOMPARE(harness::broadcastsSeen(CORE_MAINWINDOW_ISCLOSE), 1);
        QVERIFY(seen.size() >= 1);
        QCOMPARE(seen.first().title, QString("Exit the program"));
        if (toldAtOpening) {
            // Heard at the opening: no box says it again.
            QCOMPARE(seen.size(), 1);
        } else {
            // The one notice of the file, over the window still there.
            QCOMPARE(seen.size(), 2);
            const Trader::Seen& notice = seen.at(1);
            QCOMPARE(notice.title, QString("Settings kept aside"));
            QVERIFY(notice.windowThere);
            const QString why = form.contains("read-only during") ? " (is read-only" : " (could not be saved";
            QVERIFY2(notice.text.contains(workspace() + why), qPrintable(notice.text));
            QCOMPARE(notice.text.count(workspace()), 1);
            if (form == "full disk")
                QVERIFY2(notice.text.contains("No space left on device"), qPrintable(notice.text));
            if (form == "read-only folder")
                QVERIFY2(notice.text.contains("Permission denied"), qPrintable(notice.text));
            QVERIFY(!notice.picture.isNull());
            QVERIFY(!darkColumns(notice.picture).isEmpty());
        }
        // Nothing of it waits for the next start.
        fx::KeepUnshownBrokenFileNotices(true);
        QVERIFY2(!QFile::exists(keptNotices), fileText(keptNotices).constData());
        QCOMPARE(fileText(kept), bytes);
        // Nothing of the failed save is left beside the file.
        QCOMPARE(QDir(QFileInfo(kept).absolutePath()).entryList({"*.tmp.*"}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // A workspace the start could not read (no permission) is left as it is
    // and told once: Yes at the close does not save over it, no second
    // notice or box tells it again, however the save finds the file, and the
    // program still ends: the trader was told at the start that the file is
    // not saved to, and an exit that silently stays open traps him.
    void workspaceLeftUnreadIsNotSavedNorToldAgain()
    {
        const QByteArray mine = "<VormiDesktop>the user's own</VormiDesktop>\n";
        QVERIFY(QDir().mkpath(m_run.folder(51)));
        QFile file(workspace());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(mine) == mine.size());
        file.close();
        Notices notices;
        // What the core's reader does with a file it may not open.
        fx::TellFileLeftUnread(workspace(), "could not be read: Permission denied");
        changeWorkspace();

        // Saved under another name, the workspace is kept there.
        m_run.dialogs->queueFileName(m_run.folder(51) + "/another.vqd");
        QObject* workspaces = m_run.window->findChild<QObject*>("workspaces");
        QVERIFY(workspaces);
        bool saved = false;
        QVERIFY(QMetaObject::invokeMethod(workspaces, "OnBnClickedFileSaveAs", Q_RETURN_ARG(bool, saved)));
        QVERIFY(saved);
        QCOMPARE(fileText(workspace()), mine);
        QCOMPARE(Notices::seen.size(), 1);

        changeWorkspace();
        m_run.dialogs->queueBox(CScriptedDialogs::click(0));
        m_run.window->close();
        QTRY_VERIFY(m_run.window.isNull());
        QCOMPARE(m_run.dialogs->boxes().size(), 1);
        QCOMPARE(Notices::seen.size(), 1);
        QCOMPARE(fileText(workspace()), mine);
    }

    // A read-only workspace is saved under a new name; cancelling the name
    // keeps the program open, a name saves there and closes.
    void readOnlyWorkspaceAsksForAName()
    {
        QCOMPARE(m_run.request(MWI_SAVE_DESKTOP), 0);
        const QString readOnly = m_run.folder(51) + "/readonly.vqd";
        QFile file(readOnly);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileText(workspace()).replace("ReadOnly=\"0\"", "ReadOnly=\"1\""));
        file.close();
        QVector<unsigned short> path(1024, 0);
        std::memcpy(path.data(), readOnly.utf16(), size_t(readOnly.size()) * 2);
        QCOMPARE(m_run.request(MWI_OPEN_DESKTOP, path.data()), 0);
        changeWorkspace();

        m_run.dialogs->queueBox(CScriptedDialogs::click(0));
        m_run.window->close();
        QCOMPARE(m_run.dialogs->fileQuestions(), 1);
        QVERIFY(!m_run.window.isNull());
        QCOMPARE(harness::broadcastsSeen(CORE_MAINWINDOW_ISCLOSE), 0);

        const QString copy = m_run.folder(51) + "/mine";
        m_run.dialogs->queueBox(CScriptedDialogs::click(0));
        m_run.dialogs->queueFileName(copy);
        m_run.window->close();
        QTRY_VERIFY(m_run.window.isNull());
        QVERIFY(fileText(copy + ".vqd").contains("ReadOnly=\"0\""));
        QVERIFY(fileText(readOnly).contains("ReadOnly=\"1\""));
    }

    // The strip sits above the panels with the window's width, the news
    // panel collapses; a second start makes no second strip; the end of the
    // mode removes it.
    void competitionStripAtTheTop()
    {
        QMainWindow* window = m_run.window.data();
        window->showNormal();
        window->resize(900, 700);
        QSplitter* panels = window->findChild<QSplitter*>();
        QVERIFY(panels);
        competitionMode(true);
        QWidget* shown = strip();
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->height(), 30);
        QTRY_COMPARE(shown->width(), window->width());
        QTRY_VERIFY(shown->mapTo(window, QPoint(0, 0)).y() + 30 <= panels->mapTo(window, QPoint(0, 0)).y());
        QCOMPARE(panels->sizes().value(1), 34);
        competitionMode(true);
        QCOMPARE(window->findChildren<QWidget*>("CompetitionTB").size(), 1);
        window->resize(1000, 700);
        QTRY_COMPARE(shown->width(), window->width());

        QPointer<QWidget> gone(shown);
        competitionMode(false);
        QVERIFY(gone.isNull());
        QCOMPARE(panels->sizes().value(1), 34);
    }

    // The text enters at the right edge on the first repaint, moves 3 pixels
    // per repaint, and while it leaves on the left its head comes back in at
    // the right: both are in one picture.
    void competitionTextScrolls()
    {
        competitionMode(true);
        QWidget* shown = strip();
        QVERIFY(shown);
        // Repaints come from the grabs below only.
        QTimer* timer = shown->findChild<QTimer*>();
        QVERIFY(timer);
        timer->stop();
        QCOMPARE(shown->property("textX").toInt(), -10000);
        QVERIFY(shown->property("firstPass").toBool());
        QImage picture = shown->grab().toImage();
        const int width = shown->width();
        QCOMPARE(shown->property("textX").toInt(), width);
        QVERIFY(!shown->property("firstPass").toBool());
        // The strip's own background, no text yet.
        QVERIFY(darkColumns(picture).isEmpty());

        const int textWidth = QFontMetrics(shown->font()).horizontalAdvance("Contest information text");
        int x = width;
        for (int step = 0; step < (width + textWidth) / 3 && x > -textWidth / 2; ++step) {
            picture = shown->grab().toImage();
            const int now = shown->property("textX").toInt();
            QCOMPARE(now, x - 3);
            x = now;
        }
        QVERIFY(x < 0 && x > -textWidth);
        const QList<int> columns = darkColumns(picture);
        QVERIFY(!columns.isEmpty());
        QVERIFY(columns.first() < x + textWidth);
        QVERIFY(columns.last() >= width + x);
        QCOMPARE(shown->property("restartX").toInt(), width + x);
    }

    void headsOfTheText_data()
    {
        QTest::addColumn<int>("width"); // -1: smaller than the first character
        QTest::addColumn<QString>("head");
        QTest::newRow("nothing fits") << -1 << QString();
        QTest::newRow("negative") << -20 << QString();
        QTest::newRow("three characters") << 3 << QString("Con");
        QTest::newRow("everything") << 100000 << QString("Contest information text");
    }

    void headsOfTheText()
    {
        QFETCH(int, width);
        QFETCH(QString, head);
        competitionMode(true);
        QWidget* shown = strip();
        QVERIFY(shown);
        const QFontMetrics metrics(shown->font());
        const QString text = "Contest information text";
        if (width == -1)
            width = metrics.horizontalAdvance(text.left(1)) - 1;
        else if (width == 3)
            width = metrics.horizontalAdvance(text.left(3));
        QString answer;
        QVERIFY(QMetaObject::invokeMethod(shown, "GetRightStringByLen", Q_RETURN_ARG(QString, answer),
                                          Q_ARG(QString, text), Q_ARG(int, width)));
        QCOMPARE(answer, head);
        // Another text than the strip's is measured the same way.
        QVERIFY(QMetaObject::invokeMethod(shown, "GetRightStringByLen", Q_RETURN_ARG(QString, answer),
                                          Q_ARG(QString, text + "!"), Q_ARG(int, width)));
        QCOMPARE(answer, width >= 100000 ? text + "!" : head);
    }
};

QTEST_MAIN(TestCloseAndModes)
#include "tst_closeandmodes.moc"
