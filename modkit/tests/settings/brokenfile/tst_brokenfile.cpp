// The notice of a settings file kept aside must be seen: it stands over the
// main window, whether that window was up before the file was read or
// appeared after it, as it does at a start.
#include "modkit/settings/brokenfile.h"
#include "modkit/testing/fileoverride.h"
#include "modkit/testing/scripteddialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLibrary>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
void quiet(const QString&) {}

// The notices of a test that does not look at the box go nowhere.
struct NoNotices
{
    NoNotices() { fx::SetBrokenFileNoticeHook([](const QString&, const QString&, const QString&) {}); }
    ~NoNotices() { fx::SetBrokenFileNoticeHook(nullptr); }
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Answers each box from inside a nested event loop, as the box's own exec()
// runs one: timers and deferred calls of the program run meanwhile.
class NestedLoopDialogs : public fxtest::CScriptedDialogs
{
public:
    bool loopRan = false;
    int execMessageBox(QMessageBox& box) override
    {
        box.show();
        QEventLoop loop;
        int answer = -1;
        QTimer::singleShot(0, &loop, [&] {
            loopRan = true;
            answer = CScriptedDialogs::execMessageBox(box);
            loop.quit();
        });
        loop.exec();
        box.hide();
        return answer;
    }
};

QMessageBox* noticeBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget))
            if (box->isVisible() && box->windowTitle() == QLatin1String("Settings kept aside"))
                return box;
    return nullptr;
}
} // namespace

class TestBrokenFile : public QObject
{
    Q_OBJECT

    QString damagedFile(const QTemporaryDir& dir, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("mainWindow.vsd"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

private slots:
    void noticeStandsOverTheMainWindow_data()
    {
        QTest::addColumn<bool>("windowFirst");
        QTest::newRow("main window already shown") << true;
        QTest::newRow("main window shown after the read") << false;
    }
    void noticeStandsOverTheMainWindow()
    {
        QFETCH(bool, windowFirst);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray bytes("<MainWindow><Cut");
        const QString path = damagedFile(dir, bytes);
        QVERIFY(!path.isEmpty());

        QMainWindow window;
        window.setWindowTitle(QStringLiteral("terminal"));
        if (windowFirst)
            window.show();
        QCOMPARE(fx::SetBrokenFileAside(path, QStringLiteral("could not be parsed")), fx::BrokenFileName(path));
        if (!windowFirst) {
            // The start goes on: the event loop runs before the window is up.
            QCoreApplication::processEvents();
            QVERIFY(!noticeBox());
            window.show();
        }
        QTRY_VERIFY_WITH_TIMEOUT(noticeBox(), 10000);
        QPointer<QMessageBox> box = noticeBox();
        QCOMPARE(box->parentWidget(), &window);
        QVERIFY(box->isWindow());
        QVERIFY(!box->isModal());
        QVERIFY(box->text().contains(fx::BrokenFileName(path)));
        QFile aside(fx::BrokenFileName(path));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), bytes);
        box->close();
        QTRY_VERIFY(box.isNull());
    }

    // Every plug-in links its own copy of the kit and reads the same
    // settings file: the core shares one set of notices before it loads
    // them, so the user hears of that file once, however each reader spells
    // its path. A damaged file that cannot be moved aside (a shared folder
    // the user may not write) stays for every later reader, as an unreadable
    // one does.
    void fileEveryPlugInReadsIsToldOnce_data()
    {
        QTest::addColumn<QByteArray>("reader");
        QTest::addColumn<bool>("asideBlocked");
        QTest::newRow("unreadable") << QByteArray("FixtureTellLeftUnread") << false;
        QTest::newRow("damaged, cannot be moved aside") << QByteArray("FixtureSetAside") << true;
    }
    void fileEveryPlugInReadsIsToldOnce()
    {
        QFETCH(QByteArray, reader);
        QFETCH(bool, asideBlocked);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = damagedFile(dir, QByteArray(64, '\0'));
        QVERIFY(!path.isEmpty());
        if (asideBlocked) {
            // Folders at every kept name: the move and the rotation fail, as
            // in a folder the user may not write, whoever runs the test.
            for (int age = 0; age < fx::kBrokenFilesKept; ++age)
                QVERIFY(QDir().mkpath(fx::BrokenFileName(path, age)));
        }
        const QString dirPath = dir.path();
        const QList<QByteArray> spellings{QFile::encodeName(path),
                                          QFile::encodeName(dirPath + QStringLiteral("/./mainWindow.vsd")),
                                          QFile::encodeName(dirPath + QStringLiteral("//mainWindow.vsd"))};
        fx::ShareBrokenFileNotices();
        static int told;
        told = 0;
        fx::SetBrokenFileNoticeHook([](const QString&, const QString&, const QString&) { ++told; });
        // A failed step leaves no hook behind for the next test.
        const std::unique_ptr<void, void (*)(void*)> unhook(&told, [](void*) { fx::SetBrokenFileNoticeHook(nullptr); });
        for (const char* name : {"fxfix_noticereadera", "fxfix_noticereaderb"}) {
            QLibrary plugIn(qEnvironmentVariable("FX_FIXTURE_DIR") + QStringLiteral("/lib%1.so").arg(name));
            QVERIFY2(plugIn.load(), qPrintable(plugIn.errorString()));
            auto read = reinterpret_cast<void (*)(const char*)>(plugIn.resolve(reader.constData()));
            QVERIFY(read);
            for (const QByteArray& spelling : spellings)
                read(spelling.constData());
        }
        QCOMPARE(told, 1);
        // Left where it was, as it was.
        QCOMPARE(readAll(path), QByteArray(64, '\0'));
    }

    // The close-time save runs when no window is left to show a notice:
    // what it finds is kept, and the next start shows it.
    void closeTimeNoticeIsShownAtTheNextStart()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString kept = dir.filePath(QStringLiteral("settingsnotices.txt"));
        fx::KeepBrokenFileNoticesIn(kept);
        const QString path = damagedFile(dir, "<MainWindow><Cut");
        QCOMPARE(fx::SetBrokenFileAside(path, QStringLiteral("could not be parsed"), &quiet), fx::BrokenFileName(path));
        // The close: the event loop has ended before the box could show.
        fx::KeepUnshownBrokenFileNotices();
        QVERIFY(QFileInfo(kept).isFile());

        // The next start.
        QMainWindow window;
        window.show();
        fx::KeepBrokenFileNoticesIn(kept);
        QTRY_VERIFY_WITH_TIMEOUT(noticeBox(), 10000);
        QPointer<QMessageBox> box = noticeBox();
        QVERIFY(box->text().contains(fx::BrokenFileName(path)));
        QVERIFY(!QFileInfo::exists(kept));
        box->close();
        QTRY_VERIFY(box.isNull());
        // Told once: a third start shows nothing of it.
        fx::KeepBrokenFileNoticesIn(kept);
        QCoreApplication::processEvents();
        QVERIFY(!noticeBox());
        fx::KeepBrokenFileNoticesIn(QString());
    }

    // The user hears of a file once a run, whatever the reasons the readers
    // and savers find one after another: the first notice stands (a later
    // one would say it again, or say it wrong, as "it is read" of a file
    // that could not be). A file left unread is never saved to this run.
    void fileIsToldOnceWhateverTheReason_data()
    {
        QTest::addColumn<QStringList>("steps"); // unread, cannot move, told:<why>, box
        QTest::addColumn<bool>("leftUnread");
        QTest::newRow("unread, then read-only at the save")
            << QStringList{"unread", "told:is read-only: left as it is"} << true;
        QTest::newRow("read-only at the read, then the save fails")
            << QStringList{"told:is read-only: left as it is", "told:could not be saved"} << false;
        QTest::newRow("damaged and not movable, then read-only at the save")
            << QStringList{"cannot move", "told:is read-only: left as it is"} << true;
        QTest::newRow("the save failed, then the caller's own box") << QStringList{"told:could not be saved", "box"} << false;
        QTest::newRow("the caller's own box first") << QStringList{"box", "told:could not be saved", "unread"} << true;
    }
    void fileIsToldOnceWhateverTheReason()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, leftUnread);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = damagedFile(dir, "<MainWindow><Cut");
        QVERIFY(!path.isEmpty());
        if (steps.contains("cannot move"))
            for (int age = 0; age < fx::kBrokenFilesKept; ++age)
                QVERIFY(QDir().mkpath(fx::BrokenFileName(path, age)));
        static QStringList told;
        told.clear();
        fx::SetBrokenFileNoticeHook([](const QString&, const QString&, const QString& why) { told << why; });
        const std::unique_ptr<void, void (*)(void*)> unhook(&told, [](void*) { fx::SetBrokenFileNoticeHook(nullptr); });
        QStringList expected;
        for (int i = 0; i < steps.size(); ++i) {
            const QString& step = steps.at(i);
            // Each reader spells the path its own way.
            const QString spelling = i == 0 ? path : dir.path() + "/./mainWindow.vsd";
            if (step == "box") {
                QCOMPARE(fx::FirstNoticeOfFile(spelling), i == 0);
                continue;
            }
            QString why;
            if (step == "unread") {
                why = QStringLiteral("could not be read: Permission denied");
                fx::TellFileLeftUnread(spelling, why, &quiet);
            } else if (step == "cannot move") {
                why = QStringLiteral("could not be parsed");
                QVERIFY(fx::SetBrokenFileAside(spelling, why, &quiet).isEmpty());
            } else {
                why = step.mid(QStringLiteral("told:").size());
                fx::TellFileOnce(spelling, why, &quiet);
            }
            if (i == 0)
                expected << why;
        }
        QCOMPARE(told, expected);
        QCOMPARE(fx::FileLeftUnread(path), leftUnread);
        QCOMPARE(fx::FileLeftUnread(dir.path() + "//mainWindow.vsd"), leftUnread);
        QCOMPARE(readAll(path), QByteArray("<MainWindow><Cut"));
    }

    // A notice of the close that cannot be kept for the next start (the
    // settings folder may not be written) is shown before the program ends,
    // once, through the dialog seam, in a box that runs its own loop.
    void unkeptNoticeIsShownBeforeTheEnd_data()
    {
        QTest::addColumn<QString>("keptAt");
        QTest::addColumn<bool>("windowShown");
        QTest::addColumn<bool>("shownNow");
        QTest::newRow("kept for the next start") << "settingsnotices.txt" << true << false;
        QTest::newRow("its folder gone") << "gone/settingsnotices.txt" << true << true;
        QTest::newRow("something else at the name") << "folder" << true << true;
        QTest::newRow("a read-only folder") << "readonly/settingsnotices.txt" << true << true;
        // A start that never showed its window (no screen, a failed start)
        // has nobody to wait for: the console only.
        QTest::newRow("no window was shown") << "gone/settingsnotices.txt" << false << false;
    }
    void unkeptNoticeIsShownBeforeTheEnd()
    {
        QFETCH(QString, keptAt);
        QFETCH(bool, windowShown);
        QFETCH(bool, shownNow);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        QVERIFY(QDir(dir.path()).mkdir("readonly"));
        const QString kept = dir.filePath(keptAt);
        const QString path = damagedFile(dir, "<MainWindow><Cut");
        QVERIFY(QFile::setPermissions(dir.filePath("readonly"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        fx::KeepBrokenFileNoticesIn(kept);
        QCOMPARE(fx::SetBrokenFileAside(path, QStringLiteral("could not be parsed"), &quiet), fx::BrokenFileName(path));
        // The close: the event loop ended before the box could show.
        NestedLoopDialogs dialogs;
        dialogs.queueBox(fxtest::CScriptedDialogs::press(QMessageBox::Ok));
        {
            fxtest::NoFileOverride asUser;
            QVERIFY2(!QFile(dir.filePath("readonly/probe")).open(QIODevice::WriteOnly),
                     "the folder without write rights can be written");
            fx::KeepUnshownBrokenFileNotices(windowShown);
        }
        fx::KeepBrokenFileNoticesIn(QString());
        QVERIFY(QFile::setPermissions(dir.filePath("readonly"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                  QFileDevice::ExeOwner));
        QCOMPARE(QFileInfo(kept).isFile(), keptAt == "settingsnotices.txt");
        QCOMPARE(dialogs.boxes().size(), shownNow ? 1 : 0);
        if (shownNow) {
            const fxtest::CScriptedDialogs::Box& box = dialogs.boxes().first();
            QCOMPARE(box.title, QStringLiteral("Settings kept aside"));
            QVERIFY2(box.text.contains(fx::BrokenFileName(path)), qPrintable(box.text));
            QVERIFY2(box.text.contains("cannot be kept for the next start"), qPrintable(box.text));
            QVERIFY(dialogs.loopRan);
        }
        // Shown once: the waiting box of the run has nothing left to show.
        QCoreApplication::processEvents();
        QVERIFY(!noticeBox());
    }

    // The kept copies move up an age only once the file is known to move:
    // a file that cannot be moved (gone meanwhile) costs no kept copy.
    void failedMoveKeepsEveryCopy()
    {
        NoNotices noNotices;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("mainWindow.vsd"));
        for (int age = 0; age < fx::kBrokenFilesKept; ++age)
            QVERIFY(!damagedFile(dir, "copy " + QByteArray::number(age)).isEmpty() &&
                    QFile::rename(path, fx::BrokenFileName(path, age)));
        QVERIFY(fx::SetBrokenFileAside(path, QStringLiteral("could not be parsed"), &quiet).isEmpty());
        for (int age = 0; age < fx::kBrokenFilesKept; ++age)
            QCOMPARE(readAll(fx::BrokenFileName(path, age)), "copy " + QByteArray::number(age));
    }

    // A kept name taken by a link is never written through: the link moves
    // up an age as itself, and what it leads to is never made.
    void linkAtKeptNameIsNotFollowed_data()
    {
        QTest::addColumn<bool>("leadsNowhere");
        QTest::newRow("link that leads nowhere") << true;
        QTest::newRow("link to an outside file") << false;
    }
    void linkAtKeptNameIsNotFollowed()
    {
        NoNotices noNotices;
        QFETCH(bool, leadsNowhere);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
        const QString outside = dir.filePath(QStringLiteral("elsewhere/notes.txt"));
        if (!leadsNowhere) {
            QFile file(outside);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("notes") == 5);
        }
        const QByteArray bytes("<MainWindow><Cut");
        const QString path = damagedFile(dir, bytes);
        QVERIFY(QFile::link(outside, fx::BrokenFileName(path)));
        QCOMPARE(fx::SetBrokenFileAside(path, QStringLiteral("could not be parsed"), &quiet), fx::BrokenFileName(path));
        const QFileInfo kept(fx::BrokenFileName(path));
        QVERIFY(!kept.isSymLink());
        QCOMPARE(readAll(kept.filePath()), bytes);
        QVERIFY(QFileInfo(fx::BrokenFileName(path, 1)).isSymLink());
        if (leadsNowhere)
            QVERIFY(!fx::PathIsTaken(outside));
        else
            QCOMPARE(readAll(outside), QByteArray("notes"));
        QVERIFY(!fx::PathIsTaken(path));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 3);
    }

    // Every name taken: the oldest copy goes and the file takes the newest name.
    void fullRotationKeepsTheNewest()
    {
        NoNotices noNotices;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("mainWindow.vsd"));
        for (int age = 0; age < fx::kBrokenFilesKept; ++age)
            QVERIFY(!damagedFile(dir, "copy " + QByteArray::number(age)).isEmpty() &&
                    QFile::rename(path, fx::BrokenFileName(path, age)));
        QVERIFY(!damagedFile(dir, "newest").isEmpty());
        QCOMPARE(fx::SetBrokenFileAside(path, QStringLiteral("could not be parsed"), &quiet), fx::BrokenFileName(path));
        QCOMPARE(readAll(fx::BrokenFileName(path, 0)), QByteArray("newest"));
        QCOMPARE(readAll(fx::BrokenFileName(path, 1)), QByteArray("copy 0"));
        QCOMPARE(readAll(fx::BrokenFileName(path, 2)), QByteArray("copy 1"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 3);
    }
};

QTEST_MAIN(TestBrokenFile)
#include "tst_brokenfile.moc"
