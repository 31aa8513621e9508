// The user-folder editor: its rows start from the core's folders, a folder
// that cannot be made or written (or does not fit its slot) keeps the dialog
// open with the error box, a good set is handed back in slot order, and the
// main window's command leaves a change that its close carries out: the
// files move and a restart is asked for. Also the editor as the trader sees
// it.
#include "modules/mainwindow/maintexts.h"
#include "modules/mainwindow/mainwindow.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/restart.h"
#include "modules/mainwindow/startup/userpath.h"
#include "modules/mainwindow/userfolders.h"

#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/fileoverride.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <cstring>
#include <memory>

// Drives the user-folder editor against a fake core and, in one test, the whole main window module
// through its messages. init() answers the folder query with directories below the test
// environment, and the editor fills its rows from that answer when it is built, so the answer has
// to be in place first. Boxes, file questions and modal dialogs go to a scripted set of dialogs,
// with answers queued beforehand where a test needs one. The restart starter is replaced by a
// counter, so a requested restart launches nothing; cleanup() takes the helpers down in the
// reverse order.
FX_DECLARE_MODULE(CMainWindowModule)

namespace {
// The folder codes in row order: row n shows kCodes[n - 1] and slot n - 1 carries it, so row 3 is
// code 155. Rows count from 1 and slots from 0.
const int kCodes[7] = {51, 3, 155, 156, 100, 158, 159};

// Serves the texts straight from the module's table. A key the table lacks gives a null string,
// and Qt then shows the key itself, which is why editorWindow() expects the caption M0070.
class MainTexts : public QTranslator
{
public:
    QString translate(const char*, const char* key, const char*, int) const override
    {
        // Runs from the end, so of two entries with the same key the later one wins.
        for (int i = mainWindowTextCount() - 1; i >= 0; --i)
            if (qstrcmp(mainWindowTextKey(i), key) == 0)
                return QString::fromUtf8(mainWindowText(i));
        return QString();
    }
    bool isEmpty() const override { return false; }
};

QString slotText(const coreUserDirs& dirs, int slot)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(dirs.slot[slot]));
}

QLineEdit* rowEdit(QWidget& editor, int row)
{
    QWidget* line = editor.findChild<QWidget*>(QString("row%1").arg(row));
    return line ? line->findChild<QLineEdit*>("path") : nullptr;
}

// A global because the starter is a plain function with no test object to reach; init() sets it
// back to zero.
int g_starts = 0;
bool recordStart(const QString&, const QStringList&)
{
    ++g_starts;
    return true;
}
} // namespace

class TestUserPath : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;
    // Declared before the core and the dialogs, so the folders outlive both; the core's folder
    // answer reads m_env on each call.
    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<fxtest::CFakeCore> m_core;
    std::unique_ptr<fxtest::CScriptedDialogs> m_dialogs;
    MainTexts m_texts;

    QString folder(int code) const { return m_env->Path() + QString("/folders/f%1").arg(code); }

private slots:
    void initTestCase() { QCoreApplication::installTranslator(&m_texts); }
    void cleanupTestCase() { QCoreApplication::removeTranslator(&m_texts); }
    void init()
    {
        m_env.reset(new fxtest::TestEnvironment());
        m_core.reset(new fxtest::CFakeCore());
        m_core->Attach(module);
        m_dialogs.reset(new fxtest::CScriptedDialogs());
        m_core->Answer(CORE_GET_FOLDER_PATH, [this](void*, FX_WPARAM wparam, FX_LPARAM) {
            auto* record = reinterpret_cast<coreFolderPath*>(wparam);
            const QString path = folder(record->type);
            // Each folder comes into being when it is asked for, so an untouched row passes the
            // write test; applyStaysOpenAtABadRow() relies on this for row 1.
            QDir().mkpath(path);
            // Zeroed first because the copy below brings no terminator.
            std::memset(record->path, 0, sizeof(record->path));
            std::memcpy(record->path, path.utf16(), size_t(path.size()) * 2);
            return 0;
        });
        g_starts = 0;
        mw::SetRestartStarter(&recordStart);
    }
    void cleanup()
    {
        // The request is state outside the test object; left standing by
        // pathEditorChangeMovesFilesAtClose(), it would carry over into the next test.
        mw::CancelRestart();
        m_dialogs.reset();
        m_core.reset();
        m_env.reset();
    }

    void rowsStartFromTheCore();
    void testPath_data();
    void testPath();
    void applyStaysOpenAtABadRow();
    void applyHandsBackSevenFolders();
    void pathEditorChangeMovesFilesAtClose();
    void editorWindow();
};

void TestUserPath::rowsStartFromTheCore()
{
    gui::UserPath editor(module, nullptr);
    for (int row = 1; row <= 7; ++row)
        QCOMPARE(rowEdit(editor, row)->text(), folder(kCodes[row - 1]));
    QVERIFY(editor.IsCopy());
    QCOMPARE(editor.windowTitle(), QString("Path to user files"));
}

void TestUserPath::testPath_data()
{
    QTest::addColumn<QString>("path"); // "@" stands for the test's folder
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("usable");
    // Folder f51 is there by then: building the editor asks for code 51, and the answer creates
    // it.
    QTest::newRow("existing") << "@/folders/f51" << false << true;
    QTest::newRow("missing under a writable parent") << "@/made/here" << false << true;
    QTest::newRow("empty") << QString() << false << false;
    QTest::newRow("read-only folder") << "@/locked" << true << false;
    QTest::newRow("missing under a read-only folder") << "@/locked/inner" << true << false;
    QTest::newRow("too long for its slot") << "@/" + QString(1100, QChar('x')) << false << false;
    QTest::newRow("a file") << "@/plain" << false << false;
    QTest::newRow("relative") << "relative/folder" << false << false;
}

void TestUserPath::testPath()
{
    QFETCH(QString, path);
    QFETCH(bool, readOnly);
    QFETCH(bool, usable);
    path.replace("@", m_env->Path());
    QVERIFY(QDir().mkpath(m_env->Path() + "/locked"));
    // Read and execute without write: the folder can be entered, but nothing can be created in it.
    QVERIFY(QFile::setPermissions(m_env->Path() + "/locked", QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QFile plain(m_env->Path() + "/plain");
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    gui::UserPath editor(module, nullptr);
    bool result = false;
    {
        // Root ignores the missing write bit, so for the read-only cases TestPath() runs with that
        // privilege put aside; the block ends the override before the permissions are restored.
        std::unique_ptr<fxtest::NoFileOverride> asUser(readOnly ? new fxtest::NoFileOverride : nullptr);
        result = editor.TestPath(path);
    }
    // Restored ahead of the first comparison, since a failing QCOMPARE leaves the function at once
    // and would skip it.
    QFile::setPermissions(m_env->Path() + "/locked",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(result, usable);
    if (usable) {
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(m_dialogs->boxes().isEmpty());
        return;
    }
    QCOMPARE(m_dialogs->boxes().size(), 1);
    QCOMPARE(m_dialogs->boxes().first().title, QString("Error"));
    QCOMPARE(m_dialogs->boxes().first().text, "Unable to create path " + path + "!");
    QCOMPARE(m_dialogs->boxes().first().buttons.size(), 1);
    QVERIFY(!QFileInfo::exists(m_env->Path() + "/locked/inner"));
    QVERIFY(!QFileInfo::exists(m_env->WorkFolder() + "/relative"));
}

void TestUserPath::applyStaysOpenAtABadRow()
{
    gui::UserPath editor(module, nullptr);
    // Row 1 keeps its good folder, so the empty row 2 is the first to fail; row 3 gets a path that
    // could be created and would leave a trace if it were tested.
    rowEdit(editor, 2)->clear();
    rowEdit(editor, 3)->setText(m_env->Path() + "/not/yet");
    m_dialogs->queueBox(fxtest::CScriptedDialogs::press(QMessageBox::Ok));
    int result = -1;
    // Apply from inside the dialog's own loop: it stays open after the box,
    // then the trader cancels.
    QTimer::singleShot(0, &editor, [&] {
        editor.findChild<QPushButton*>("apply")->click();
        QVERIFY(editor.isVisible());
        editor.findChild<QPushButton*>("cancel")->click();
    });
    result = editor.exec();
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(m_dialogs->boxes().size(), 1);
    QCOMPARE(m_dialogs->boxes().first().text, QString("Unable to create path !"));
    // Rows after the failing one are not tested.
    QVERIFY(!QFileInfo::exists(m_env->Path() + "/not/yet"));
}

void TestUserPath::applyHandsBackSevenFolders()
{
    gui::UserPath editor(module, nullptr);
    // The paths go in with a trailing slash and come back without it: "/new/1/" in row 1 becomes
    // "/new/1" in slot 0.
    for (int row = 1; row <= 7; ++row)
        rowEdit(editor, row)->setText(m_env->Path() + QString("/new/%1/").arg(row));
    editor.findChild<QCheckBox*>("copyFiles")->setChecked(false);
    QTimer::singleShot(0, &editor, [&] { editor.findChild<QPushButton*>("apply")->click(); });
    QCOMPARE(editor.exec(), int(QDialog::Accepted));
    const coreUserDirs result = editor.result();
    for (int row = 1; row <= 7; ++row) {
        QCOMPARE(slotText(result, row - 1), m_env->Path() + QString("/new/%1").arg(row));
        QVERIFY(QFileInfo(slotText(result, row - 1)).isDir());
    }
    QVERIFY(!editor.IsCopy());
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestUserPath::pathEditorChangeMovesFilesAtClose()
{
    // The core's comparison over the seven folders it holds.
    coreUserDirs current;
    std::memset(&current, 0, sizeof(current));
    for (int i = 0; i < 7; ++i) {
        const QString path = folder(kCodes[i]);
        std::memcpy(current.slot[i], path.utf16(), size_t(path.size()) * 2);
    }
    m_core->Answer(CORE_COMPARE_USER_DIRS, [&current](void*, FX_WPARAM wparam, FX_LPARAM lparam) {
        auto* wanted = reinterpret_cast<coreUserDirs*>(wparam);
        *reinterpret_cast<coreUserDirs*>(lparam) = current;
        // Blanks the slots that already match, so what stays filled is the change: with row 1
        // moved, slot 0 keeps its path and slots 1 to 6 turn empty.
        for (int i = 0; i < 7; ++i)
            if (slotText(*wanted, i) == slotText(current, i))
                wanted->slot[i][0] = 0;
        return 0;
    });
    // The chosen folders are kept through the core's documents.
    CCore documents;
    documents.SetPaths(m_env->Path() + "/root", m_env->Home());
    // The document messages form one run of numbers, each handed to the real CCore. The number is
    // captured by value because the loop goes on changing it.
    for (int message = CORE_OPEN_XML; message <= CORE_GET_COUNT_PARAMETERS; ++message)
        m_core->Answer(message, [&documents, message](void*, FX_WPARAM wparam, FX_LPARAM lparam) {
            return SendMessageCallback(&documents, message, wparam, lparam);
        });
    QVERIFY(QDir().mkpath(folder(51)));
    QFile workspace(folder(51) + "/mine.vqd");
    QVERIFY(workspace.open(QIODevice::WriteOnly));
    workspace.write("a workspace");
    workspace.close();

    ReceiveMessage(nullptr, CORE_CREATE_INTERFACE, 0, 0);
    ReceiveMessage(nullptr, CORE_START_MODULE, 0, 0);
    coreCreateMainWindow record;
    std::memset(&record, 0, sizeof(record));
    ReceiveMessage(nullptr, CORE_CREATE_MAINWINDOW, reinterpret_cast<FX_WPARAM>(&record), 0);
    QPointer<CMainWindow> window = module.GetMainWindow();
    QVERIFY(window);
    window->setModified(false);

    const QString moved = m_env->Path() + "/moved";
    // Runs when the command opens its editor: it edits row 1 and posts the click on Apply, which
    // the loop of exec() then delivers. The command gets the dialog's own result back.
    m_dialogs->queueDialogAction([&](QDialog& dialog) {
        rowEdit(dialog, 1)->setText(moved);
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.findChild<QPushButton*>("apply")->click(); });
        return dialog.exec();
    });
    QVERIFY(QMetaObject::invokeMethod(window, "OnShowPathEditor"));
    // The files move during the close, so the checks wait here; QTRY_VERIFY runs the event loop
    // until the window is gone or its time is up.
    QTRY_VERIFY(window.isNull());
    QFile copy(moved + "/mine.vqd");
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("a workspace"));
    QVERIFY(mw::RestartRequested());
    QCOMPARE(g_starts, 0);
    // Code 152 is none of the seven rows, so the file that holds the choice does not move with
    // them.
    QFile kept(folder(152) + "/userDirs.cfg");
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QVERIFY(kept.readAll().contains("Workspaces=\"" + moved.toUtf8() + "\""));
    // Sent while current and documents are still in scope, as the core's answers hold them by
    // reference.
    ReceiveMessage(nullptr, CORE_STOP_MODULE, 0, 0);
}

void TestUserPath::editorWindow()
{
    gui::UserPath editor(module, nullptr);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const QImage picture = editor.grab().toImage();
    picture.save(QCoreApplication::applicationDirPath() + "/grab_userpath.png");
    QCOMPARE(picture.size(), QSize(650, 310));
    QCOMPARE(editor.findChild<QLabel*>("warning")->geometry(), QRect(5, 0, 640, 30));
    for (int row = 1; row <= 7; ++row) {
        QWidget* line = editor.findChild<QWidget*>(QString("row%1").arg(row));
        // Rows stack without gaps: row 1 starts at 30, right under the warning, and row 7 at 30 +
        // 30 * 6 = 210, ending at 240 where the copy box begins.
        QCOMPARE(line->geometry(), QRect(0, 30 + 30 * (row - 1), 650, 30));
        QCOMPARE(line->findChild<QLineEdit*>("path")->geometry(), QRect(251, 5, 354, 20));
        QCOMPARE(line->findChild<QPushButton*>("browse")->geometry(), QRect(620, 5, 20, 20));
    }
    QCOMPARE(editor.findChild<QCheckBox*>("copyFiles")->geometry(), QRect(135, 240, 515, 25));
    QVERIFY(editor.findChild<QPushButton*>("apply")->isDefault());
    // The path fields are drawn as edits: their inside is white, unlike the
    // window around them.
    const QColor inside = picture.pixelColor(251 + 348, 30 + 5 + 10);
    // The sampled point is x 599, y 45: in row 1's edit, which spans x 251 to 604 and y 35 to 54,
    // close to its right end.
    QCOMPARE(inside, QColor(Qt::white));
    QVERIFY(picture.pixelColor(100, 275) != QColor(Qt::white));

    // Browsing: the caption is the key itself (no English text), the start
    // is the row; a cancelled question changes nothing.
    m_dialogs->queueFileName(m_env->Path() + "/picked");
    QMetaObject::invokeMethod(editor.findChild<QWidget*>("row3"), "SelectDir");
    QCOMPARE(m_dialogs->lastFolderCaption(), QString("M0070"));
    QCOMPARE(m_dialogs->lastFolderStart(), folder(155));
    QCOMPARE(rowEdit(editor, 3)->text(), m_env->Path() + "/picked");
    // The one queued name is used up, so this question comes back cancelled and the row keeps the
    // picked path.
    QMetaObject::invokeMethod(editor.findChild<QWidget*>("row3"), "SelectDir");
    QCOMPARE(rowEdit(editor, 3)->text(), m_env->Path() + "/picked");
}

QTEST_MAIN(TestUserPath)
#include "tst_userpath.moc"
