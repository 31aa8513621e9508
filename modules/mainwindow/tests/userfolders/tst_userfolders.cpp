// Moving the user's files to changed folders: only the changed folders, the
// extensions of each, one copy for shared report folders, the question
// before a file is replaced (always for a newer one), the whole move undone
// when any part fails or a folder is unusable, and the restart asked for,
// not started, with the offline rule on its arguments; the new folders kept
// where the next start of the core takes them.
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/restart.h"
#include "modules/mainwindow/userfolders.h"

#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/gui/dialogprovider.h"
#include "modkit/records/coremessages.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <cstring>
#include <memory>

FX_DECLARE_MODULE(CMainWindowModule)

namespace {
// Clears the whole slot first, so the copied text is followed by a zero unit and nothing of a
// longer earlier path stays behind. The path must be shorter than the slot.
void setSlot(coreUserDirs& dirs, int slot, const QString& path)
{
    std::memset(dirs.slot[slot], 0, sizeof(dirs.slot[slot]));
    // The length is in bytes: QString holds UTF-16 units of two bytes each, so a path of 10 units
    // copies 20 bytes.
    std::memcpy(dirs.slot[slot], path.utf16(), size_t(path.size()) * 2);
}

QString slotText(const coreUserDirs& dirs, int slot)
{
    // Reads up to the first zero unit, so a slot whose first unit is zero counts as empty whatever
    // follows it.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(dirs.slot[slot]));
}

// A failed check in here marks the test as failed but returns only from this helper; the calling
// test runs on.
void writeFile(const QString& path, const QByteArray& bytes, int ageSeconds = 0)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (ageSeconds) {
        // The time is set after the written file was closed, so that the write cannot renew it.
        // ReadWrite keeps the contents, where WriteOnly alone would empty the file again.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // The marker keeps a missing file apart from an empty one when a test compares contents.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList filesIn(const QString& folder)
{
    // Hidden files are listed too, so a leftover with a dot name would show. Sub-folders are left
    // out, and a folder that does not exist gives an empty list, just as an empty one does.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

// Answers the replace questions from a queue; -1 once it is empty.
class CQueueProvider : public CDialogProvider
{
public:
    // CopyDir codes, taken from the front by message boxes and dialogs alike. A test fills the
    // queue before the move and afterwards reads in asked how many questions came.
    QList<int> answers;
    QStringList asked;
    int execMessageBox(QMessageBox& box) override
    {
        asked << box.text();
        return answers.isEmpty() ? -1 : answers.takeFirst();
    }
    // The copy question: the queued answer's button is pressed; an empty
    // queue closes the window.
    int execDialog(QDialog& dialog) override
    {
        if (auto* label = dialog.findChild<QLabel*>("question"))
            asked << label->text();
        // An answer is used up by each dialog, even by one without a question label.
        const int answer = answers.isEmpty() ? -1 : answers.takeFirst();
        // Maps each answer to the object name of its button; the copy dialog's buttons must keep
        // these names, or the lookup below finds no button to click.
        const QHash<int, QString> buttons{{CopyDir::Replace, "replace"},
                                          {CopyDir::ReplaceAll, "replaceAll"},
                                          {CopyDir::Skip, "skip"},
                                          {CopyDir::SkipAll, "skipAll"},
                                          {CopyDir::Closed, "cancel"}};
        // The dialog is never run here. The result is preset so that a dialog on which no button
        // is pressed reads as rejected; a click calls its directly connected slots at once, so the
        // result can be read right after it.
        dialog.setResult(QDialog::Rejected);
        if (buttons.contains(answer))
            dialog.findChild<QPushButton*>(buttons.value(answer))->click();
        return dialog.result();
    }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
};

// Filled by recordStart, which is handed over as a plain function pointer and so has no object to
// keep its records in.
QList<QPair<QString, QStringList>> g_started;
bool recordStart(const QString& program, const QStringList& arguments)
{
    g_started.append({program, arguments});
    return true;
}
} // namespace

// Runs the module against a fake core. Messages about folder paths and documents are passed on to
// a real core, while the comparison of user folders is answered from m_current, so a test decides
// which folders count as the present ones.
class TestUserFolders : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;
    std::unique_ptr<fxtest::TestEnvironment> m_env;
    // The core whose documents and folders the module uses, and the next
    // start's core, which reads what was kept.
    std::unique_ptr<CCore> m_real;
    std::unique_ptr<fxtest::CFakeCore> m_core;
    CQueueProvider m_dialogs;
    // The folders in use as the module sees them. Both wantedWith and the answer to
    // CORE_COMPARE_USER_DIRS read it, so a test may change a slot before it calls move.
    coreUserDirs m_current;

    QString path(const QString& relative) const { return m_env->Path() + "/" + relative; }

    // The old folders old/0 .. old/6, holding one file of each extension.
    void makeOldFolders()
    {
        std::memset(&m_current, 0, sizeof(m_current));
        const char* names[7] = {"desk", "ind", "strat", "tpl", "data", "rep", "test"};
        for (int i = 0; i < 7; ++i) {
            setSlot(m_current, i, path(QString("old/") + names[i]));
            QDir().mkpath(path(QString("old/") + names[i]));
        }
        writeFile(path("old/desk/a.vqd"), "desk a");
        writeFile(path("old/desk/b.vqd"), "desk b");
        // A decoy: its extension is not one that the workspace folder's move takes.
        writeFile(path("old/desk/note.txt"), "not copied");
        writeFile(path("old/ind/x.inv"), "ind");
        writeFile(path("old/strat/s.vst"), "strategy");
        writeFile(path("old/tpl/t.tpl"), "template");
        writeFile(path("old/data/TOLMAR/EUR.cjd"), "history");
        // The second decoy: data files are taken from the TOLMAR sub-folder, so this one beside it
        // must stay behind.
        writeFile(path("old/data/top.cjd"), "not in TOLMAR");
        writeFile(path("old/rep/r.html"), "report");
        writeFile(path("old/rep/r.xls"), "sheet");
        writeFile(path("old/test/t.html"), "tester");
    }

    // Starts from the current folders, so each slot not named in the changes compares equal and
    // counts as unchanged.
    coreUserDirs wantedWith(const QList<QPair<int, QString>>& changes) const
    {
        coreUserDirs wanted = m_current;
        for (const auto& change : changes)
            setSlot(wanted, change.first, change.second);
        return wanted;
    }

    // Uses a new change object for each call, so nothing carries over from an earlier move. The
    // questions end up in m_dialogs, the provider set for the whole run.
    CUserFolderChange::Result move(const coreUserDirs& wanted, bool copy)
    {
        CUserFolderChange change;
        change.setChange(wanted, copy);
        return change.CopyToNewUserDirs(module, AskThroughDialogs(module, nullptr));
    }

private slots:
    // The provider is a member of this object, so cleanupTestCase takes the pointer back before
    // the object goes.
    void initTestCase() { fx::SetDialogProvider(&m_dialogs); }
    void cleanupTestCase() { fx::SetDialogProvider(nullptr); }
    void init()
    {
        // The environment comes first, because both of the real core's paths are taken from it.
        m_env.reset(new fxtest::TestEnvironment());
        m_real.reset(new CCore());
        m_real->SetPaths(m_env->Path() + "/root", m_env->Home());
        m_core.reset(new fxtest::CFakeCore());
        m_core->Attach(module);
        // The handlers reach m_real through this when a message arrives, not when they are set up,
        // so they need a live real core for as long as the module sends these messages.
        m_core->Answer(CORE_GET_FOLDER_PATH, [this](void*, FX_WPARAM wparam, FX_LPARAM lparam) {
            return SendMessageCallback(m_real.get(), CORE_GET_FOLDER_PATH, wparam, lparam);
        });
        // Passes on each message number from the first constant to the last, both included. The
        // number is captured by value, so each handler forwards its own.
        for (int message = CORE_OPEN_XML; message <= CORE_GET_COUNT_PARAMETERS; ++message)
            m_core->Answer(message, [this, message](void*, FX_WPARAM wparam, FX_LPARAM lparam) {
                return SendMessageCallback(m_real.get(), message, wparam, lparam);
            });
        m_dialogs.answers.clear();
        m_dialogs.asked.clear();
        makeOldFolders();
        // The core's comparison: equal slots cleared, the current ones out.
        m_core->Answer(CORE_COMPARE_USER_DIRS, [this](void*, FX_WPARAM wparam, FX_LPARAM lparam) {
            // With only slot 0 changed to new/0, slots 1 to 6 equal the current ones and are
            // blanked, which leaves slot 0 as the one folder to move. Zeroing the first unit is
            // enough to make a slot read as empty.
            auto* wanted = reinterpret_cast<coreUserDirs*>(wparam);
            auto* current = reinterpret_cast<coreUserDirs*>(lparam);
            *current = m_current;
            for (int i = 0; i < 7; ++i)
                if (slotText(*wanted, i) == slotText(m_current, i))
                    wanted->slot[i][0] = 0;
            return 0;
        });
    }
    void cleanup()
    {
        // The restart request and its starter live outside this object, so they are reset here, or
        // the next test would begin with them.
        mw::CancelRestart();
        mw::SetRestartStarter(nullptr);
        // Taken down in the reverse order of use: the fake core forwards to the real one, and the
        // real one works in the environment's folders.
        m_core.reset();
        m_real.reset();
        m_env.reset();
    }

    static QStringList foldersOf(const CCore& core)
    {
        coreUserDirs record;
        core.FillUserDirs(&record);
        QStringList folders;
        for (int i = 0; i < 7; ++i)
            folders << slotText(record, i);
        return folders;
    }
    // The folders a core started anew with the same home would use (this
    // run's core has stopped by then).
    QStringList nextStartFolders()
    {
        // The real core has to end before the next one reads the same home. Afterwards m_real is
        // null, so this belongs at the end of a test.
        m_real.reset();
        CCore next;
        next.SetPaths(m_env->Path() + "/root", m_env->Home());
        next.ReadUserDirs();
        return foldersOf(next);
    }

    void onlyChangedFoldersCopied_data();
    void onlyChangedFoldersCopied();
    void sharedReportFolderCopiedOnce();
    void existingFiles_data();
    void existingFiles();
    void failedMoveUndone_data();
    void failedMoveUndone();
    void restartArguments_data();
    void restartArguments();
    void restartAskedNotStarted();
    void chosenFoldersKeptForNextStart_data();
    void chosenFoldersKeptForNextStart();
    void unitCompare_data();
    void unitCompare();
};

void TestUserFolders::onlyChangedFoldersCopied_data()
{
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QList<int>>("changed");
    // Each entry is a folder, a colon and its sorted files joined by commas. Nothing after the
    // colon means that no file lies directly in the folder.
    QTest::addColumn<QStringList>("expected"); // folder: files
    QTest::addColumn<int>("result");
    QTest::newRow("copy off") << false << QList<int>{0} << QStringList{"new/0:"} << int(CUserFolderChange::NothingToDo);
    QTest::newRow("workspaces and templates")
        << true << QList<int>{0, 3} << QStringList{"new/0:a.vqd,b.vqd", "new/3:t.tpl"}
        << int(CUserFolderChange::Copied);
    QTest::newRow("indicators and strategies")
        << true << QList<int>{1, 2} << QStringList{"new/1:x.inv", "new/2:s.vst"} << int(CUserFolderChange::Copied);
    // The empty entry for new/4 proves that top.cjd was not taken; EUR.cjd arrives in a TOLMAR
    // folder of the same name under the new one.
    QTest::newRow("data files from their sub-folder")
        << true << QList<int>{4} << QStringList{"new/4:", "new/4/TOLMAR:EUR.cjd"} << int(CUserFolderChange::Copied);
    QTest::newRow("both report kinds") << true << QList<int>{5, 6} << QStringList{"new/5:r.html,r.xls", "new/6:t.html"}
                                       << int(CUserFolderChange::Copied);
}

void TestUserFolders::onlyChangedFoldersCopied()
{
    QFETCH(bool, copy);
    QFETCH(QList<int>, changed);
    QFETCH(QStringList, expected);
    QFETCH(int, result);
    QList<QPair<int, QString>> changes;
    for (int slot : changed)
        changes.append({slot, path(QString("new/%1").arg(slot))});
    QCOMPARE(int(move(wantedWith(changes), copy)), result);
    for (const QString& line : expected) {
        const QString folder = line.section(':', 0, 0);
        // Takes everything after the first colon. The entry is split while it is still relative,
        // so a drive colon in the test folder's path cannot disturb it.
        const QString files = line.section(':', 1);
        QCOMPARE(filesIn(path(folder)).join(','), files);
    }
    // Untouched folders are not made.
    for (int slot = 0; slot < 7; ++slot)
        if (!changed.contains(slot))
            QVERIFY(!QFileInfo::exists(path(QString("new/%1").arg(slot))));
    QVERIFY(m_dialogs.asked.isEmpty());
    // The old files stay where they were.
    QCOMPARE(readFile(path("old/desk/a.vqd")), QByteArray("desk a"));
}

void TestUserFolders::sharedReportFolderCopiedOnce()
{
    // Both report slots now name old/rep, and the comparison reports them so because it reads
    // m_current only when asked. The tester's t.html in old/test is therefore no part of this
    // move.
    setSlot(m_current, 6, slotText(m_current, 5));
    const QString reports = path("new/reports");
    QCOMPARE(move(wantedWith({{5, reports}, {6, reports}}), true), CUserFolderChange::Copied);
    QCOMPARE(filesIn(reports), (QStringList{"r.html", "r.xls"}));
    // A second copy would have met the first one's files and asked.
    QVERIFY(m_dialogs.asked.isEmpty());
}

void TestUserFolders::existingFiles_data()
{
    QTest::addColumn<QList<int>>("answers");
    // True makes the b.vqd in the new folder one minute old, newer than the hour-old source;
    // otherwise it is two hours old.
    QTest::addColumn<bool>("newerB");
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("questions");
    QTest::newRow("replace, skip") << QList<int>{CopyDir::Replace, CopyDir::Skip} << false << QByteArray("desk a")
                                   << QByteArray("mine b") << 2;
    QTest::newRow("replace all") << QList<int>{CopyDir::ReplaceAll} << false << QByteArray("desk a")
                                 << QByteArray("desk b") << 1;
    // ReplaceAll answers the question for a.vqd, but b.vqd is newer than its source and brings a
    // second question, whose Skip keeps "mine b".
    QTest::newRow("replace all still asks for a newer file")
        << QList<int>{CopyDir::ReplaceAll, CopyDir::Skip} << true << QByteArray("desk a") << QByteArray("mine b") << 2;
    // Unlike ReplaceAll, SkipAll covers the newer file too: one question, and both files stay.
    QTest::newRow("skip all") << QList<int>{CopyDir::SkipAll} << true << QByteArray("mine a") << QByteArray("mine b")
                              << 1;
    // The empty queue closes the first question, which ends the asking and leaves both files as
    // they were.
    QTest::newRow("question closed") << QList<int>{} << false << QByteArray("mine a") << QByteArray("mine b") << 1;
}

void TestUserFolders::existingFiles()
{
    QFETCH(QList<int>, answers);
    QFETCH(bool, newerB);
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, questions);
    // The old files are an hour old; the new folder's a.vqd two hours.
    for (const char* name : {"a.vqd", "b.vqd"})
        writeFile(path(QString("old/desk/") + name), QByteArray("desk ") + name[0], 3600);
    writeFile(path("new/0/a.vqd"), "mine a", 7200);
    writeFile(path("new/0/b.vqd"), "mine b", newerB ? 60 : 7200);
    m_dialogs.answers = answers;
    // Skipping or closing the question is the user's choice and must not be reported as a failure.
    QVERIFY(move(wantedWith({{0, path("new/0")}}), true) != CUserFolderChange::Failed);
    QCOMPARE(m_dialogs.asked.size(), questions);
    // The answers are matched to files by order alone, so the rows depend on a.vqd being asked
    // about before b.vqd.
    QCOMPARE(m_dialogs.asked.first(), module.tr("M0045") + " a.vqd " + module.tr("M0380"));
    QCOMPARE(readFile(path("new/0/a.vqd")), a);
    QCOMPARE(readFile(path("new/0/b.vqd")), b);
    // No temporary or kept copy is left beside them.
    QCOMPARE(filesIn(path("new/0")), (QStringList{"a.vqd", "b.vqd"}));
}

void TestUserFolders::failedMoveUndone_data()
{
    QTest::addColumn<QString>("templates");
    // The parent of this folder is a plain file, so the folder cannot be created.
    QTest::newRow("target is a file") << "blocker/t";
    QTest::newRow("relative folder") << "relative/tpl";
    // The octal escape ends after three digits, so the name holds the character with code 1
    // followed by "pl".
    QTest::newRow("control character") << "new/t\001pl";
}

void TestUserFolders::failedMoveUndone()
{
    QFETCH(QString, templates);
    writeFile(path("blocker"), "a file where a folder would go");
    // An older file to replace, so that the undo has two things to do: bring back "mine a" and
    // remove the newly copied b.vqd.
    writeFile(path("new/0/a.vqd"), "mine a", 7200);
    m_dialogs.answers = {CopyDir::ReplaceAll};
    // Workspaces are copied first, then the templates' folder fails.
    const QString target = templates.startsWith("relative") ? templates : path(templates);
    QCOMPARE(move(wantedWith({{0, path("new/0")}, {3, target}}), true), CUserFolderChange::Failed);
    // The workspace copy is undone: the replaced file is back, nothing new.
    QCOMPARE(filesIn(path("new/0")), QStringList{"a.vqd"});
    QCOMPARE(readFile(path("new/0/a.vqd")), QByteArray("mine a"));
    // A relative folder must be refused, not created under the work folder.
    QVERIFY(!QFileInfo::exists(m_env->WorkFolder() + "/relative"));

    // Through the close step: the user is told and nothing restarts.
    CUserFolderChange change;
    // The same move can be repeated because the first one left the folders as they were; only the
    // answer, which was used up, has to be queued again.
    change.setChange(wantedWith({{0, path("new/0")}, {3, target}}), true);
    m_dialogs.asked.clear();
    m_dialogs.answers = {CopyDir::ReplaceAll};
    QVERIFY(!MoveUserFilesAndRestart(module, change, nullptr, 0, m_env->Path()));
    QVERIFY(!mw::RestartRequested());
    // The replace question for a.vqd comes first, then the message with the reason for the
    // failure.
    QCOMPARE(m_dialogs.asked.size(), 2);
    QVERIFY(m_dialogs.asked.last().contains(change.failure()));
}

// Offline adds "/OFFLINE" at the end unless it is there already; online removes it. The match is
// exact in case, so "/Offline" is neither removed nor counted as given, and the offline run ends
// up with both spellings.
void TestUserFolders::restartArguments_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<int>("offline");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("offline, not given") << QStringList{"-a"} << 1 << QStringList{"-a", "/OFFLINE"};
    QTest::newRow("offline, given") << QStringList{"/OFFLINE", "-a"} << 1 << QStringList{"/OFFLINE", "-a"};
    QTest::newRow("online, given") << QStringList{"-a", "/OFFLINE"} << 0 << QStringList{"-a"};
    QTest::newRow("online, other case kept") << QStringList{"/offline"} << 0 << QStringList{"/offline"};
    QTest::newRow("offline, other case kept") << QStringList{"/Offline"} << 1 << QStringList{"/Offline", "/OFFLINE"};
    QTest::newRow("online, nothing") << QStringList{} << 0 << QStringList{};
}

void TestUserFolders::restartArguments()
{
    QFETCH(QStringList, given);
    QFETCH(int, offline);
    QFETCH(QStringList, expected);
    // The global scope must be named, since inside the class the test method of the same name
    // hides the function under test.
    QCOMPARE(::restartArguments(given, offline), expected);
}

void TestUserFolders::restartAskedNotStarted()
{
    g_started.clear();
    // Set before the move, so that running the pending restart further down records a start in
    // place of launching a second program.
    mw::SetRestartStarter(&recordStart);
    CUserFolderChange change;
    change.setChange(wantedWith({{0, path("new/0")}}), true);
    QVERIFY(MoveUserFilesAndRestart(module, change, nullptr, 1, m_env->Path()));
    QCOMPARE(filesIn(path("new/0")), (QStringList{"a.vqd", "b.vqd"}));
    // Asked for, with the absolute program and the offline rule, and not
    // started before the program has stopped.
    QVERIFY(mw::RestartRequested());
    QVERIFY(g_started.isEmpty());
    QVERIFY(QFileInfo(mw::RestartProgram()).isAbsolute());
    QCOMPARE(mw::RestartProgram(), QCoreApplication::applicationFilePath());
    QCOMPARE(mw::RestartArguments().last(), QString("/OFFLINE"));
    QCOMPARE(mw::RestartWorkingFolder(), m_env->Path());
    mw::RunPendingRestart();
    QCOMPARE(g_started.size(), 1);
    QCOMPARE(g_started.first().first, mw::RestartProgram());
    // The first run used up the request, so a second one must not start the program again.
    mw::RunPendingRestart();
    QCOMPARE(g_started.size(), 1);
}

void TestUserFolders::chosenFoldersKeptForNextStart_data()
{
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QString>("templates"); // relative to the test folder unless it starts with "relative"
    // Says whether the step succeeds, which decides three things together: the restart is asked
    // for, the new folders are kept, and the user sees no message.
    QTest::addColumn<bool>("kept");
    QTest::newRow("copied") << true << "new/3" << true;
    QTest::newRow("not copied") << false << "new/3" << true;
    // The folder is checked even when no files are to be copied, and its refusal also drops the
    // usable new/0 of the same change.
    QTest::newRow("unusable folder, not copied") << false << "relative/tpl" << false;
}

void TestUserFolders::chosenFoldersKeptForNextStart()
{
    QFETCH(bool, copy);
    QFETCH(QString, templates);
    QFETCH(bool, kept);
    // Read before the change, from the real core and not from m_current. The slots that are not
    // changed must come back with these folders, not with the old/ ones the comparison reports.
    const QStringList before = foldersOf(*m_real);
    const QString target = templates.startsWith("relative") ? templates : path(templates);
    CUserFolderChange change;
    change.setChange(wantedWith({{0, path("new/0")}, {3, target}}), copy);
    QCOMPARE(MoveUserFilesAndRestart(module, change, nullptr, 0, m_env->Path()), kept);
    QCOMPARE(mw::RestartRequested(), kept);
    QStringList expected = before;
    if (kept) {
        expected[0] = path("new/0");
        // Both rows that are kept name new/3 as the templates' folder.
        expected[3] = path("new/3");
        QVERIFY(m_dialogs.asked.isEmpty());
    } else {
        // The user is told why; the next start keeps the old folders.
        QCOMPARE(m_dialogs.asked.size(), 1);
        QVERIFY(m_dialogs.asked.last().contains(change.failure()));
    }
    // Comes last, as it destroys the real core.
    QCOMPARE(nextStartFolders(), expected);
}

void TestUserFolders::unitCompare_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("result");
    QTest::newRow("equal") << "abc"
                           << "abc" << 0;
    QTest::newRow("shorter first") << "ab"
                                   << "abc" << -1;
    QTest::newRow("longer first") << "abc"
                                  << "ab" << 1;
    // As a signed 16-bit number 0xff00 would be -256 and sort before "a", which is 97; as unsigned
    // it is 65280 and sorts after it.
    QTest::newRow("unsigned units") << QString(QChar(0xff00)) << "a" << 1;
    QTest::newRow("both empty") << ""
                                << "" << 0;
}

void TestUserFolders::unitCompare()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, result);
    // No lengths are passed: the comparison relies on the zero unit that ends the text utf16()
    // gives. The expected values are exactly -1, 0 and 1, not just a sign.
    QCOMPARE(uscmp(a.utf16(), b.utf16()), result);
}

QTEST_MAIN(TestUserFolders)
#include "tst_userfolders.moc"
