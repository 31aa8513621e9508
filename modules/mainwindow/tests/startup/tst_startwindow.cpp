// The start window over fixture folders: which workspace each start mode
// takes, the fall-backs when the last run or the chosen workspace is gone,
// double clicks that accept, the language list and its change, the edition's
// pictures, the multi-user profile row (password first, folders handed to
// the module, the last user remembered, another profile's start data),
// the routine that builds and runs it, and the window as the trader sees it.
#include "modules/mainwindow/maintexts.h"
#include "modules/mainwindow/mainwindow.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/mainwindowservices.h"
#include "modules/mainwindow/startup/desktopitem.h"
#include "modules/mainwindow/startup/loaddesktop.h"
#include "modules/mainwindow/startup/profilepassword.h"
#include "modules/mainwindow/startupparameters.h"
#include "modules/mainwindow/workspaces.h"

#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/configrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"
#include "modkit/text/unicodestring.h"
#include "modkit/ui/fontmanager.h"
#include "modkit/ui/windowplacement.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <cstring>
#include <memory>

// Runs the start window fxLoadDeskTop, and in some tests the whole main window, against a module
// whose core is a fake. init() builds a fresh folder tree and a fake core that answers from the
// fixture's members, and it passes the settings-document messages on to a real CCore. A test puts
// its files in place, calls startModule(), builds the window, then compares its widgets and
// result(). A dialog that the code under test opens is answered from a queue, so the answer has to
// be queued before the call that opens it. Slots are invoked by name through the meta-object, so
// renaming one breaks a test at run time, not when it is compiled.
FX_DECLARE_MODULE(CMainWindowModule)

namespace {
// Serves the module's own text table through Qt's translation, so the tests can compare visible
// English texts while the code asks by key. Context and plural count are ignored; the key alone
// decides.
class MainTexts : public QTranslator
{
public:
    QString translate(const char*, const char* key, const char*, int) const override
    {
        // Searched from the end, so if a key stands in the table twice the later entry wins.
        for (int i = mainWindowTextCount() - 1; i >= 0; --i)
            if (qstrcmp(mainWindowTextKey(i), key) == 0)
                return QString::fromUtf8(mainWindowText(i));
        // A null string tells Qt that this translator has no entry, and Qt goes on to the next
        // translator or to the source text.
        return QString();
    }
    // The base class reports itself empty as long as no .qm file is loaded. Saying false here
    // makes Qt treat the table as a translator with content when it is installed.
    bool isEmpty() const override { return false; }
};

// Writes a fixture file, making its folder first, and can set its modification time back by
// ageSeconds. The workspace list is ordered by that time, so tests with several files give them
// clearly different ages.
void writeFile(const QString& path, const QByteArray& bytes, int ageSeconds = 0)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Flushed before the time is set: bytes still in the buffer would be written at close and move
    // the modification time back to now.
    QVERIFY(file.flush());
    if (ageSeconds)
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
}

// Encodes a one-coloured picture as PNG bytes in memory, the form in which the custom icons are
// handed over. A single colour lets a test tell by one pixel which picture was used.
QByteArray png(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Finds a widget by object name and type. The result is null if there is none, which
// singleUserWindow() uses to show that the profile list is absent; elsewhere the pointer is used
// directly, so the names must match the form.
template <class T> T* child(QWidget& window, const char* name)
{
    return window.findChild<T*>(name);
}

// The workspace list's texts from top to bottom, so comparing the result checks the order as well
// as the entries.
QStringList listed(QWidget& window)
{
    QStringList names;
    QListWidget* list = child<QListWidget>(window, "listBox1");
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}
} // namespace

// The fixture holds the environment and the state that the fake core's answers read and write.
// m_xerces is declared first, so it is constructed before the other members and destroyed after
// them, and the XML library outlives the real core that uses it.
class TestStartWindow : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;
    // Rebuilt by init() for each test and data row, so files left by one row cannot be listed in
    // the next.
    std::unique_ptr<fxtest::TestEnvironment> m_env;
    // Only the settings-document messages reach this core, either passed on by the fake one or
    // sent to it directly by a test that prepares a document.
    std::unique_ptr<CCore> m_real;
    std::unique_ptr<fxtest::CFakeCore> m_core;
    std::unique_ptr<fxtest::CScriptedDialogs> m_dialogs;
    MainTexts m_texts;
    // Owns the bytes that m_icons.small points into, so it must stay unchanged while a window may
    // still read the icon. m_largeIcon does the same for the large one.
    QByteArray m_smallIcon;
    QByteArray m_largeIcon;
    csmCustomIcons m_icons{};
    // While false, the answer to CORE_GET_CUSTOM_ICON leaves the caller's pointer untouched, and
    // the window uses its built-in pictures.
    bool m_customIcons = false;
    // The name last sent with CORE_SET_LANGUAGE. A test clears it to see whether a further call
    // sends anything.
    QByteArray m_chosenLanguage;
    FX_LPARAM m_languageMode = 0;
    // The languages the fake core offers. The answers count on two entries, so a test may replace
    // the names but must keep two of them.
    QList<QByteArray> m_languageNames;
    int m_currentLanguage = 1;

    // Maps the core's folder codes to places below the test's own folder. Codes 5 and 51 share one
    // folder, so a file written for one is also found under the other; a code without a case gets
    // a folder of its own, for instance 2 becomes "/f2".
    QString folder(int code) const
    {
        switch (code) {
        case 5:
        case 51:
            return m_env->Path() + "/desk";
        case 50:
            return m_env->Path() + "/settings";
        case 152:
            return m_env->Path() + "/multi";
        default:
            return m_env->Path() + QString("/f%1").arg(code);
        }
    }
    // The folder that holds one sub-folder for each profile. init() makes only its parent, so
    // multiUserWithoutProfiles() can check that starting the module adds it.
    QString users() const { return m_env->Path() + "/multi/users"; }

    // Brings the module up the way the core does: interface first, then start. users.cfg is in
    // place before either message is sent; with an empty argument no file is written, which is the
    // plain single-user case.
    void startModule(const QByteArray& usersCfg = QByteArray())
    {
        if (!usersCfg.isEmpty())
            writeFile(folder(2) + "/users.cfg", usersCfg);
        ReceiveMessage(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        ReceiveMessage(nullptr, CORE_START_MODULE, 0, 0);
    }
    // Builds the start data a window is given. The default name is one that the fixtures never
    // create, so choice(0) stands for a start with neither a chosen workspace nor a last run to be
    // found.
    CStartChoice choice(int mode, const QString& chosen = "quarneDesk.vqd", const QString& last = "quarneDesk.vqd")
    {
        CStartChoice start;
        start.mode = mode;
        start.chosenName = chosen;
        start.lastName = last;
        return start;
    }
    // A profile's start data, as the main window would have saved them.
    void writeProfileStart(const QString& profile, int state, const QString& last, const QString& chosen)
    {
        const QString path = profile + "/Temp/mainWindow.vsd";
        QDir().mkpath(QFileInfo(path).absolutePath());
        coreXmlFile file;
        // The zero fill also ends the path: only its UTF-16 units are copied, two bytes each,
        // without a terminator.
        std::memset(&file, 0, sizeof(file));
        std::memcpy(file.path, path.utf16(), size_t(path.size()) * 2);
        // Sent straight to the real core, past the fake one, so preparing the file does not show
        // up among the messages the fake core handles.
        SendMessageCallback(m_real.get(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), 1);
        QVERIFY(file.document);
        {
            // The inner block ends the node objects before the document is closed; they work on
            // the document and must not outlive it.
            CXMLWorkData root(m_real.get(), file.document, "MainWindow", &SendMessageCallback);
            std::unique_ptr<CXMLWorkData> desktop(root.createNode("MainDesktop", 0));
            desktop->writeInteger("STATE", state);
            desktop->writeString("NAME_LAST", last);
            desktop->writeString("NAME_SELECT", chosen);
            // The values are written out here, before the close below. Without this step the
            // document would lack them.
            desktop->writeParameters();
        }
        SendMessageCallback(m_real.get(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(file.document), 0);
    }
    // The next dialog opened through the provider: its edits filled by name
    // and OK pressed, from inside its own loop.
    void queueTyped(const QList<QPair<QString, QString>>& edits, const QString& okName = QString())
    {
        m_dialogs->queueDialogAction([edits, okName](QDialog& dialog) {
            // The timer is set before exec() and fires once the dialog's own loop runs, so typing
            // and clicking happen in an open dialog, as they do for a user.
            QTimer::singleShot(0, &dialog, [&dialog, edits, okName] {
                for (const auto& edit : edits) {
                    QLineEdit* line = edit.first.isEmpty() ? dialog.findChild<QLineEdit*>()
                                                           : dialog.findChild<QLineEdit*>(edit.first);
                    line->setText(edit.second);
                }
                QPushButton* ok = okName.isEmpty() ? nullptr : dialog.findChild<QPushButton*>(okName);
                // Without a name, or with one that is not found, the dialog's default button is
                // pressed. Should several buttons be marked default, the last in the child list is
                // taken.
                if (!ok)
                    for (QPushButton* button : dialog.findChildren<QPushButton*>())
                        if (button->isDefault())
                            ok = button;
                ok->click();
            });
            return dialog.exec();
        });
    }

private slots:
    // Both settings hold for the whole run. The rounds are set before a profile is made, so
    // storing a password and checking it later work with the same number.
    void initTestCase()
    {
        QCoreApplication::installTranslator(&m_texts);
        ProfilePassword::setRounds(1000);
    }
    void cleanupTestCase() { QCoreApplication::removeTranslator(&m_texts); }
    void init();
    // Takes things down in the reverse order of init(). The fake core goes before the real one
    // because its answers use m_real, and the folders go last, when nothing that works on them is
    // left.
    void cleanup()
    {
        m_dialogs.reset();
        m_core.reset();
        m_real.reset();
        m_env.reset();
    }

    void startChoice_data();
    void startChoice();
    void doubleClicksAccept_data();
    void doubleClicksAccept();
    void alwaysShowFixedByUsersFile();
    void languages();
    void languageChangeRenewsModuleFonts();
    void editionPictures();
    void singleUserWindow();
    void multiUserWithoutProfiles();
    void multiUserProfiles();
    void addingAndChangingProfiles();
    void loadDeskTopRoutine_data();
    void loadDeskTopRoutine();
    void demoWorkspaceOpensFromItsFolder();
    void restoredPlaceKeepsTitleBarReachable_data();
    void restoredPlaceKeepsTitleBarReachable();
    void restoredFromMaximisedKeepsTitleBarOnScreen();
    void workFolderChangeReachesTheWindow();
    void enterOnHelpStartsTheTerminal();
};

// Builds the environment afresh and registers default answers. The answers read the members at the
// time of the call, so a test can change the languages or icons afterwards without registering
// anything again.
void TestStartWindow::init()
{
    m_env.reset(new fxtest::TestEnvironment());
    m_real.reset(new CCore());
    // The real core needs its paths before it opens a document, and they lie inside the
    // environment made just above.
    m_real->SetPaths(m_env->Path() + "/root", m_env->Home());
    m_core.reset(new fxtest::CFakeCore());
    // Attached before startModule() runs, so the messages the module sends while starting already
    // meet the fake core.
    m_core->Attach(module);
    m_dialogs.reset(new fxtest::CScriptedDialogs());
    m_customIcons = false;
    m_chosenLanguage.clear();
    m_languageMode = 0;
    // Workspace folder 51 needs no entry of its own, as it is the same folder as 5.
    for (int code : {2, 5, 50, 152})
        QDir().mkpath(folder(code));
    m_core->Answer(CORE_GET_FOLDER_PATH, [this](void*, FX_WPARAM wparam, FX_LPARAM) {
        auto* record = reinterpret_cast<coreFolderPath*>(wparam);
        const QString path = folder(record->type);
        // Clears what the record held before. The path is copied without its terminator, so a
        // longer old path would otherwise leave its tail behind the new one.
        std::memset(record->path, 0, sizeof(record->path));
        std::memcpy(record->path, path.utf16(), size_t(path.size()) * 2);
        return 0;
    });
    // This number reappears in languages() as the " Build(200)" at the end of the version label.
    m_core->Answer(CORE_GET_BUILD_NUMBER, [](void*, FX_WPARAM wparam, FX_LPARAM) {
        *reinterpret_cast<int32_t*>(wparam) = 200;
        return 0;
    });
    m_languageNames = {"English", "Deutsch"};
    m_currentLanguage = 1;
    // The list is fetched in two steps: the caller learns the count here, then passes a record
    // with that count to CORE_GET_LIST_LANGUAGE. The 2 has to agree with the size of
    // m_languageNames.
    m_core->Answer(CORE_GET_COUNT_LANGUAGE, [](void*, FX_WPARAM wparam, FX_LPARAM) {
        reinterpret_cast<coreLanguageList*>(wparam)->count = 2;
        return 0;
    });
    m_core->Answer(CORE_GET_LIST_LANGUAGE, [this](void*, FX_WPARAM wparam, FX_LPARAM) {
        auto* list = reinterpret_cast<coreLanguageList*>(wparam);
        // Bounded by the caller's count as well as by the two names, so a record announced for
        // fewer entries is not written past its end.
        for (int i = 0; i < list->count && i < 2; ++i) {
            const QByteArray& name = m_languageNames[i];
            std::strcpy(list->list[i].name, name.constData());
            // Widens each byte to one display character, which is right for the plain ASCII names
            // used here. The cast keeps a byte above 127 from turning negative on the way.
            for (int c = 0; c < name.size(); ++c)
                list->list[i].displayName[c] = static_cast<unsigned char>(name[c]);
            list->list[i].current = i == m_currentLanguage ? 1 : 0;
        }
        return 0;
    });
    // The core makes the chosen language current.
    m_core->Answer(CORE_SET_LANGUAGE, [this](void*, FX_WPARAM wparam, FX_LPARAM lparam) {
        m_chosenLanguage = QByteArray(reinterpret_cast<const coreLanguageItem*>(wparam)->name);
        m_languageMode = lparam;
        // An unknown name is still recorded but leaves the current language as it was, so the
        // index stays valid for the next listing.
        const int index = m_languageNames.indexOf(m_chosenLanguage);
        if (index >= 0)
            m_currentLanguage = index;
        return 0;
    });
    m_core->Answer(CORE_GET_CUSTOM_ICON, [this](void*, FX_WPARAM wparam, FX_LPARAM) {
        if (m_customIcons)
            *reinterpret_cast<void**>(wparam) = &m_icons;
        return 0;
    });
    // The settings documents are the real core's.
    for (int message = CORE_OPEN_XML; message <= CORE_GET_COUNT_PARAMETERS; ++message)
        m_core->Answer(message, [this, message](void*, FX_WPARAM wparam, FX_LPARAM lparam) {
            return SendMessageCallback(m_real.get(), message, wparam, lparam);
        });
}

// Each row gives the files, the start data going in, and what the window shows and returns. The
// shown mode and the result mode agree in these rows; the names can differ, because result()
// supplies a workspace name even where no entry is current.
void TestStartWindow::startChoice_data()
{
    QTest::addColumn<QStringList>("files"); // "name:age in minutes" in the workspace folder
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("last"); // "@" stands for the test's folder
    QTest::addColumn<bool>("chosenUsable");
    QTest::addColumn<int>("shownMode");
    QTest::addColumn<QString>("current"); // the current entry when shown
    QTest::addColumn<int>("resultMode");
    QTest::addColumn<QString>("resultName");
    // The list runs from newest to oldest, so Starter.vqd (10 minutes) stands before start.vqd
    // (20). "start" matches the beginning of both without regard to case, and the first in the
    // list is taken, although the other fits the spelling better.
    QTest::newRow("prefix match in list order") << QStringList{"start.vqd:20", "Starter.vqd:10"} << 2 << "start"
                                                << "none.vqd" << true << 2 << "Starter.vqd" << 2 << "Starter.vqd";
    // The last run may lie outside the workspace folder. Mode 1 then stays, and the name returned
    // is still the chosen workspace, not the last run.
    QTest::newRow("last run as a full path") << QStringList{"a.vqd:5"} << 1 << "a.vqd"
                                             << "@/elsewhere/run.vqd" << true << 1 << QString() << 1 << "a.vqd";
    QTest::newRow("last run in the workspace folder") << QStringList{"a.vqd:5", "run.vqd:50"} << 1 << "a.vqd"
                                                      << "run.vqd" << true << 1 << QString() << 1 << "a.vqd";
    // With nothing to choose from, mode 2 falls back to 0 and the returned name is empty. Compare
    // the unknown name below, where the folder has files and mode 2 stays.
    QTest::newRow("empty folder, mode 2") << QStringList() << 2 << "a.vqd"
                                          << "none.vqd" << false << 0 << QString() << 0 << QString();
    // The last run is missing, so mode 1 falls back to 0. The chosen a.vqd does exist and is still
    // the name returned.
    QTest::newRow("mode 1 without the last run") << QStringList{"a.vqd:5"} << 1 << "a.vqd"
                                                 << "gone.vqd" << true << 0 << QString() << 0 << "a.vqd";
    // The ages are 30, 3 and 10 minutes, so the name filled in is new.vqd. The files are given out
    // of order on purpose to tell newest from first written.
    QTest::newRow("nothing selected names the newest")
        << QStringList{"old.vqd:30", "new.vqd:3", "mid.vqd:10"} << 0 << "x"
        << "none.vqd" << false << 0 << QString() << 0 << "new.vqd";
    // Mode 2 stays although zz.vqd is not there: no entry is current, the choice counts as not
    // usable, and the result names the newest file.
    QTest::newRow("unknown chosen name") << QStringList{"old.vqd:30", "new.vqd:3"} << 2 << "zz.vqd"
                                         << "none.vqd" << false << 2 << QString() << 2 << "new.vqd";
    // The trailing slash makes the test create a folder. The listing goes by name and does not ask
    // whether the entry is a file.
    QTest::newRow("folders named like workspaces are listed") << QStringList{"dir.vqd/:3"} << 2 << "dir"
                                                              << "none.vqd" << true << 2 << "dir.vqd" << 2 << "dir.vqd";
}

// Lays out the files of the row, builds the window once and never shows it. What is checked is
// therefore settled by the constructor and by result(), without any event loop.
void TestStartWindow::startChoice()
{
    QFETCH(QStringList, files);
    QFETCH(int, mode);
    QFETCH(QString, chosen);
    QFETCH(QString, last);
    QFETCH(bool, chosenUsable);
    QFETCH(int, shownMode);
    QFETCH(QString, current);
    QFETCH(int, resultMode);
    QFETCH(QString, resultName);
    QDir().mkpath(folder(51));
    for (const QString& entry : files) {
        // "old.vqd:30" splits into the name old.vqd and an age of 30 minutes, passed on as 1800
        // seconds.
        const QString name = entry.section(':', 0, 0);
        const int age = entry.section(':', 1).toInt() * 60;
        if (name.endsWith('/')) {
            QDir().mkpath(folder(51) + "/" + name);
            writeFile(folder(51) + "/" + name + "inside", "x");
            QFile(folder(51) + "/" + name)
                .setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime);
        } else {
            writeFile(folder(51) + "/" + name, "workspace", age);
        }
    }
    last.replace("@", m_env->Path());
    // Only a last run given as a full path is created here. A bare name such as "run.vqd" must
    // come from the files column, and "gone.vqd" is left missing.
    if (last.startsWith('/'))
        writeFile(last, "elsewhere");
    startModule();
    fxLoadDeskTop window(module, choice(mode, chosen, last), fxLoadDeskTop::ONLINE, nullptr);
    QCOMPARE(window.getStartState(), shownMode);
    // In modes 0 and 1 an empty expectation is not checked; only in mode 2 does it mean that the
    // list has no current entry.
    if (!current.isEmpty())
        QCOMPARE(child<QListWidget>(window, "listBox1")->currentItem()->text(), current);
    else if (mode == 2)
        QVERIFY(!child<QListWidget>(window, "listBox1")->currentItem());
    QCOMPARE(window.testEnableWorkData(2), chosenUsable);
    QCOMPARE(window.result().mode, resultMode);
    QCOMPARE(window.result().chosenName, resultName);
    QVERIFY(!window.result().demo);
}

void TestStartWindow::doubleClicksAccept_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("mode");
    QTest::newRow("last-run button") << "radioButton3" << 1;
    QTest::newRow("list entry") << "listBox1" << 2;
}

// The window opens in mode 0, so the mode in the result can only come from the clicks. The file
// ages put b.vqd (60 seconds) before a.vqd (600 seconds) in the list.
void TestStartWindow::doubleClicksAccept()
{
    QFETCH(QString, target);
    QFETCH(int, mode);
    writeFile(folder(51) + "/a.vqd", "a", 600);
    writeFile(folder(51) + "/b.vqd", "b", 60);
    startModule();
    fxLoadDeskTop window(module, choice(0, "a.vqd", "a.vqd"), fxLoadDeskTop::ONLINE, nullptr);
    QCOMPARE(window.getStartState(), 0);
    // Runs inside the window's own loop. exec() returns only once the window is closed, so it is
    // the double click that lets the test go on.
    QTimer::singleShot(0, &window, [&] {
        if (target == "listBox1") {
            QListWidget* list = child<QListWidget>(window, "listBox1");
            // Item rectangles are in the viewport's coordinates, so the clicks go to the viewport
            // and not to the list widget. Row 1 is the older file, a.vqd.
            const QRect rect = list->visualItemRect(list->item(1));
            // A real double click begins with a full single click, so that one is sent first; it
            // selects the entry before the second one accepts.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        } else {
            QWidget* button = child<QWidget>(window, target.toLatin1().constData());
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, 10));
            QTest::mouseDClick(button, Qt::LeftButton, {}, QPoint(8, 10));
        }
    });
    QCOMPARE(window.exec(), int(QDialog::Accepted));
    QCOMPARE(window.result().mode, mode);
    // The last-run case returns the newest file, b.vqd, although the start data named a.vqd: no
    // entry was chosen in that case. A click on the list returns the entry clicked.
    QCOMPARE(window.result().chosenName, mode == 2 ? QString("a.vqd") : QString("b.vqd"));
}

// A ShowStartWindow key in users.cfg takes the decision away from the trader: the check box is
// disabled, and the module reports that the value is fixed.
void TestStartWindow::alwaysShowFixedByUsersFile()
{
    writeFile(folder(51) + "/a.vqd", "a");
    startModule("[USERS]\r\nShowStartWindow=0\r\n");
    fxLoadDeskTop window(module, choice(2, "a.vqd"), fxLoadDeskTop::ONLINE, nullptr);
    QVERIFY(!child<QCheckBox>(window, "checkBox1")->isEnabled());
    // Starts as the opposite of the value in the file, so the comparison below fails if the call
    // leaves it alone.
    bool show = true;
    QCOMPARE(module.CheckAlwaysShowStartWindow(show), 1);
    QVERIFY(!show);
}

// Choosing a language has to reach the core with the right name and mode. The index is also
// checked one past the end, where no message may go out.
void TestStartWindow::languages()
{
    startModule();
    fxLoadDeskTop window(module, choice(0), fxLoadDeskTop::ONLINE, nullptr);
    QComboBox* list = child<QComboBox>(window, "languageList");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->itemText(0), QString("English"));
    QCOMPARE(list->currentIndex(), 1);
    QLabel* version = child<QLabel>(window, "textLabel3");
    QVERIFY2(version->text().startsWith("Version ") && version->text().endsWith(" Build(200)"),
             qPrintable(version->text()));
    // The expected text after the change is the old label less its build part, so the test does
    // not depend on the version number itself.
    const QString withoutBuild = version->text().chopped(QString(" Build(200)").size());
    QMetaObject::invokeMethod(&window, "SelectedLanguage", Q_ARG(int, 0));
    QCOMPARE(m_chosenLanguage, QByteArray("English"));
    QCOMPARE(int(m_languageMode), 1);
    QCOMPARE(version->text(), withoutBuild);
    // A wrong index sends nothing.
    m_chosenLanguage.clear();
    QMetaObject::invokeMethod(&window, "SelectedLanguage", Q_ARG(int, 2));
    QVERIFY(m_chosenLanguage.isEmpty());
}

// A language with a font table of its own: the window and the module's
// table both take its family, so what is built after the window uses it.
void TestStartWindow::languageChangeRenewsModuleFonts()
{
    // Set before startModule(), because the module's font table is compared right after the start
    // and has to be that of English.
    m_languageNames = {"English", "Chinese (Simplified)"};
    m_currentLanguage = 0;
    startModule();
    QCOMPARE(module.getFont(font::MainWindow), QString("Tahoma"));
    fxLoadDeskTop window(module, choice(0), fxLoadDeskTop::ONLINE, nullptr);
    QMetaObject::invokeMethod(&window, "SelectedLanguage", Q_ARG(int, 1));
    QCOMPARE(m_chosenLanguage, QByteArray("Chinese (Simplified)"));
    QCOMPARE(child<QCheckBox>(window, "checkBox1")->font().family(), QString("SimSun"));
    QCOMPARE(module.getFont(font::MainWindow), QString("SimSun"));
    QMetaObject::invokeMethod(&window, "SelectedLanguage", Q_ARG(int, 0));
    QCOMPARE(module.getFont(font::MainWindow), QString("Tahoma"));
}

void TestStartWindow::editionPictures()
{
    startModule();
    {
        // Built and destroyed in its own block, before the custom icons are switched on, so the
        // two windows cannot influence each other.
        fxLoadDeskTop plain(module, choice(0), fxLoadDeskTop::ONLINE, nullptr);
        QVERIFY(!plain.windowIcon().isNull());
        QCOMPARE(child<QLabel>(plain, "LogoPlace")->pixmap(Qt::ReturnByValue).size(), QPixmap(":/biglogo.png").size());
    }
    m_smallIcon = png(QSize(16, 16), Qt::red);
    m_largeIcon = png(QSize(40, 30), Qt::green);
    // Only the address is stored, not a copy. The byte arrays are members and are not touched
    // again in this test, so the pointers stay valid for the second window.
    m_icons.small.data = reinterpret_cast<unsigned char*>(m_smallIcon.data());
    m_icons.small.size = m_smallIcon.size();
    m_icons.large.data = reinterpret_cast<unsigned char*>(m_largeIcon.data());
    m_icons.large.size = m_largeIcon.size();
    m_customIcons = true;
    fxLoadDeskTop custom(module, choice(0), fxLoadDeskTop::ONLINE, nullptr);
    QCOMPARE(child<QLabel>(custom, "LogoPlace")->pixmap(Qt::ReturnByValue).size(), QSize(40, 30));
    // Size and colour together show which picture went where: the green 40 by 30 one on the logo
    // label, the red 16 by 16 one in the window icon.
    QCOMPARE(child<QLabel>(custom, "LogoPlace")->pixmap(Qt::ReturnByValue).toImage().pixelColor(5, 5),
             QColor(Qt::green));
    QCOMPARE(custom.windowIcon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
}

// Compares the drawn window at chosen pixels, so it depends on the form's fixed layout and on its
// size of 368 by 605. Moving an area in the form means moving its sample points here too.
void TestStartWindow::singleUserWindow()
{
    writeFile(folder(51) + "/a.vqd", "a");
    startModule();
    fxLoadDeskTop window(module, choice(2, "a.vqd"), fxLoadDeskTop::OFFLINE, nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage picture = window.grab().toImage();
    picture.save(QCoreApplication::applicationDirPath() + "/grab_startwindow.png");
    QCOMPARE(picture.size(), QSize(368, 605));
    QVERIFY(!child<QComboBox>(window, "userList"));
    QVERIFY(child<QCheckBox>(window, "offlineBox")->isChecked());
    QVERIFY(child<QCheckBox>(window, "offlineBox")->isEnabled());
    // The chosen area is marked, the others white (frame at -1, -1).
    const QColor selected("#F4F4EE");
    // An area's place in the frame, less one for the frame's offset, plus a point near its right
    // edge: 8 - 1 + 350 = 357 and 235 - 1 + 2 = 236. The next two samples use the same column at
    // rows 81 and 103.
    QCOMPARE(picture.pixelColor(8 - 1 + 350, 235 - 1 + 2), selected);
    QCOMPARE(picture.pixelColor(8 - 1 + 350, 80 - 1 + 2), QColor(Qt::white));
    QCOMPARE(picture.pixelColor(8 - 1 + 350, 102 - 1 + 2), QColor(Qt::white));
    // The help texts on light yellow.
    const QColor yellow(255, 255, 204);
    QCOMPARE(picture.pixelColor(10 - 1 + 345, 474 - 1 + 60), yellow);
    QCOMPARE(picture.pixelColor(12 + 8 - 1 + 335, 145 + 235 - 1 + 18), yellow);
    // The logo sits at 11, 11 of the frame: its disc's middle is drawn.
    QCOMPARE(child<QLabel>(window, "LogoPlace")->geometry(), QRect(11, 11, 70, 63));
    QVERIFY(picture.pixelColor(10 + 15, 10 + 31) != QColor(Qt::white));
    QCOMPARE(child<QRadioButton>(window, "radioButtonNodesk")->text(), QString("Create new workspace"));
    // Pressing the offline box and letting go outside it: the box stays, the
    // status turns.
    QCheckBox* offline = child<QCheckBox>(window, "offlineBox");
    QTest::mousePress(offline, Qt::LeftButton, {}, QPoint(5, 5));
    // A button let go outside its bounds does not count as clicked and does not toggle. The status
    // therefore has to turn by another way than the box's checked state.
    QTest::mouseRelease(offline, Qt::LeftButton, {}, QPoint(-50, -50));
    QVERIFY(offline->isChecked());
    QCOMPARE(window.connectStatus(), int(fxLoadDeskTop::ONLINE));
    // Disabled or not, the areas follow the slots.
    QMetaObject::invokeMethod(&window, "clickForAreaOne");
    // The same sample at row 103 was white above; in mode 1 it takes the selected colour, so the
    // mark moves with the state.
    QCOMPARE(window.getStartState(), 1);
    QCOMPARE(window.grab().toImage().pixelColor(8 - 1 + 350, 102 - 1 + 2), selected);
}

// Without a profile there is nothing to start with. The test gathers the widgets that can be
// operated and compares the whole set, so a control wrongly left enabled is caught as well as one
// wrongly disabled.
void TestStartWindow::multiUserWithoutProfiles()
{
    startModule("[USERS]\r\nMultiUsers=1\r\n");
    QVERIFY(QFileInfo(users()).isDir());
    fxLoadDeskTop window(module, choice(2), fxLoadDeskTop::ONLINE, nullptr);
    QVERIFY(!child<QCheckBox>(window, "offlineBox")->isEnabled());
    QVERIFY(!child<QCheckBox>(window, "checkBox1")->isEnabled());
    QStringList usable;
    // isEnabled() also takes the parents into account, so a button inside a disabled group does
    // not count as usable. Widgets without an object name are passed over, as they could not be
    // named in the comparison.
    for (QWidget* widget : window.findChildren<QWidget*>())
        if (!widget->objectName().isEmpty() && widget->isEnabled() &&
            (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
             qobject_cast<QListWidget*>(widget)))
            usable << widget->objectName();
    usable.sort();
    QCOMPARE(usable, (QStringList{"helpButton", "languageList", "newUser", "pushButton4_2"}));
}

// Follows one profile from the remembered name through its start data and password to the folders
// the module receives, then changes to a second profile in the same window. The steps build on
// each other and cannot be reordered.
void TestStartWindow::multiUserProfiles()
{
    startModule("[USERS]\r\nMultiUsers=1\r\n");
    CListWorkPath made(users());
    QVERIFY(made.CreateUser("ann", "pw-a"));
    // Two names that differ only in case, each with its own folder, so the users folder must lie
    // on a case-sensitive file system.
    QVERIFY(made.CreateUser("Ann", "pw-A"));
    writeFile(users() + "/Ann/desktops/mine.vqd", "mine", 60);
    // Put in the shared folder and not in the profile; the list shows it with "Demo - " before its
    // name.
    writeFile(folder(5) + "/Intro.vqd", "intro", 600);
    // The chosen name has no extension. It still finds "Demo - Intro.vqd", because names are
    // matched by their beginning.
    writeProfileStart(users() + "/Ann", 2, "mine.vqd", "Demo - Intro");
    // The last user, written by an earlier start window.
    {
        // Closed again before the next window is built, so the name "Ann" has to travel through
        // what was saved and not through a living window.
        fxLoadDeskTop first(module, choice(0), fxLoadDeskTop::ONLINE, nullptr);
        first.saveLastMultiUser("Ann");
    }
    fxLoadDeskTop window(module, choice(0), fxLoadDeskTop::ONLINE, nullptr);
    QComboBox* list = child<QComboBox>(window, "userList");
    QCOMPARE(list->currentText(), QString("Ann"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage picture = window.grab().toImage();
    picture.save(QCoreApplication::applicationDirPath() + "/grab_startwindow_multiuser.png");
    QCOMPARE(list->geometry(), QRect(210, 32, 130, 20));
    QCOMPARE(child<QPushButton>(window, "newUser")->geometry(), QRect(210, 55, 60, 20));
    QCOMPARE(child<QPushButton>(window, "changeUser")->geometry(), QRect(279, 55, 60, 20));
    QCOMPARE(picture.pixelColor(210 + 120, 32 + 10) == QColor(Qt::white), false);

    // Choosing the profile reads its start data and lists its workspaces
    // and the demo workspaces.
    QMetaObject::invokeMethod(&window, "changeUserFolders", Q_ARG(int, list->currentIndex()));
    QCOMPARE(listed(window), (QStringList{"mine.vqd", "Demo - Intro.vqd"}));
    QCOMPARE(window.getStartState(), 2);
    QCOMPARE(child<QListWidget>(window, "listBox1")->currentItem()->text(), QString("Demo - Intro.vqd"));

    // OK asks the profile's password first; a wrong one keeps the window.
    m_dialogs->queueDialogAction([](QDialog& dialog) {
        QTimer::singleShot(0, &dialog, [&dialog] {
            dialog.findChild<QLineEdit*>()->setText("wrong");
            // Calls the dialog's check directly, without leaving its loop. The message box this
            // raises is answered by the box queued below, which is why both are queued before
            // exitFromDialog is invoked.
            QMetaObject::invokeMethod(&dialog, "ExitControl");
            // Refused: still open; the trader gives up.
            QVERIFY(dialog.isVisible());
            dialog.reject();
        });
        return dialog.exec();
    });
    m_dialogs->queueBox(fxtest::CScriptedDialogs::click(0));
    QMetaObject::invokeMethod(&window, "exitFromDialog");
    QCOMPARE(m_dialogs->boxes().last().text, QString("Wrong password"));
    QVERIFY(window.isVisible());
    queueTyped({{QString(), "pw-A"}});
    QMetaObject::invokeMethod(&window, "exitFromDialog");
    // The list text "Demo - Intro.vqd" comes back in three parts: the bare file name, the demo
    // flag and the folder it lies in. workspaces->loadDeskTop() needs all three to open it.
    QCOMPARE(window.result().chosenName, QString("Intro.vqd"));
    QVERIFY(window.result().demo);
    QCOMPARE(window.result().folder, folder(5));
    QCOMPARE(window.result().mode, 2);
    // Accepting hands the profile's folder to the module, under the first and the fourth entry
    // alike; the individual indicators follow into the profile's vorlang folder.
    QCOMPARE(fromUnicodeField(module.workFolders().paths[0], 1024), users() + "/Ann");
    QCOMPARE(fromUnicodeField(module.workFolders().paths[3], 1024), users() + "/Ann");
    QCOMPARE(fromUnicodeField(module.services().addIndFolders().paths[0], 1024), users() + "/Ann/vorlang");

    // Another profile without start data: the defaults.
    const int other = list->findText("ann", Qt::MatchExactly | Qt::MatchCaseSensitive);
    list->setCurrentIndex(other);
    QMetaObject::invokeMethod(&window, "changeUserFolders", Q_ARG(int, other));
    QCOMPARE(listed(window), QStringList{"Demo - Intro.vqd"});
    QCOMPARE(window.getStartState(), 0); // mode 1 without a last run falls back
    // Called for its effect: the profile now selected is remembered as the last user, which the
    // next line reads back.
    window.getResultState();
    QCOMPARE(window.readLastMultiUser(), QString("ann"));

    // A last user that is gone: the first of the listing.
    window.saveLastMultiUser("nobody");
    QCOMPARE(window.readLastMultiUser(), window.profiles().getItem(0)->name());
}

// Adds a profile, tries two names that must be refused, then changes the first profile. The count
// and the folder listing between the steps show that a refusal leaves nothing behind.
void TestStartWindow::addingAndChangingProfiles()
{
    startModule("[USERS]\r\nMultiUsers=1\r\n");
    fxLoadDeskTop window(module, choice(0), fxLoadDeskTop::ONLINE, nullptr);
    // New with blanks around the name: trimmed, made and chosen.
    queueTyped({{"EditNameUser", " Ann "}, {"EditPass1", " pw "}, {"EditPass2", " pw "}}, "buttonOk");
    QMetaObject::invokeMethod(&window, "addUser");
    QComboBox* list = child<QComboBox>(window, "userList");
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->currentText(), QString("Ann"));
    QVERIFY(QFileInfo(users() + "/Ann/userFolder.cfg").isFile());
    QVERIFY(child<QPushButton>(window, "pushButton4")->isEnabled());
    QVERIFY(ProfilePassword::matches(window.profiles().getItem(0)->storedPassword(), "pw"));

    // The same name with a blank before it: refused by the dialog itself.
    m_dialogs->queueDialogAction([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("EditNameUser")->setText(" Ann");
        dialog.findChild<QLineEdit*>("EditPass1")->setText("x");
        dialog.findChild<QLineEdit*>("EditPass2")->setText("x");
        QMetaObject::invokeMethod(&dialog, "ExitControl");
        return int(QDialog::Rejected);
    });
    m_dialogs->queueBox(fxtest::CScriptedDialogs::click(0));
    QMetaObject::invokeMethod(&window, "addUser");
    QCOMPARE(m_dialogs->boxes().last().text, QString("User already exists"));
    QCOMPARE(list->count(), 1);

    // A name that cannot be a folder: the box, nothing made.
    queueTyped({{"EditNameUser", ".."}, {"EditPass1", "x"}, {"EditPass2", "x"}}, "buttonOk");
    m_dialogs->queueBox(fxtest::CScriptedDialogs::click(0));
    QMetaObject::invokeMethod(&window, "addUser");
    QCOMPARE(m_dialogs->boxes().last().title, QString("Error"));
    QCOMPARE(list->count(), 1);
    // Looks at the disk as well as at the list, since a folder could have been made before the
    // name was refused.
    QCOMPARE(QDir(users()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"Ann"});

    // Change: password first (the root password opens it), then the name
    // and a new password; the folder keeps its name.
    queueTyped({{QString(), "Velam"}});
    queueTyped({{"EditPass1", "new"}, {"EditPass2", "new"}}, "buttonOk");
    const int dialogsBefore = m_dialogs->dialogCount();
    QMetaObject::invokeMethod(&window, "changeUser");
    // Exactly two dialogs were opened, so the password was asked for and was not skipped for the
    // profile already selected.
    QCOMPARE(m_dialogs->dialogCount(), dialogsBefore + 2);
    QVERIFY(ProfilePassword::matches(window.profiles().getItem(0)->storedPassword(), "new"));
    QVERIFY(QFileInfo(users() + "/Ann/userFolder.cfg").isFile());
}

// An answer of 1 presses OK, 0 presses Cancel, and -1 expects no window at all. The second row
// shows that the key in users.cfg overrides the hidden setting in the start data.
void TestStartWindow::loadDeskTopRoutine_data()
{
    QTest::addColumn<bool>("quest");
    QTest::addColumn<QByteArray>("usersCfg");
    QTest::addColumn<int>("answer"); // -1: not shown
    QTest::addColumn<bool>("offlineClicked");
    QTest::addColumn<bool>("result");
    QTest::newRow("hidden, no key") << true << QByteArray() << -1 << false << true;
    QTest::newRow("hidden, always shown")
        << true << QByteArray("[USERS]\r\nShowStartWindow=1\r\n") << 1 << false << true;
    QTest::newRow("shown, accepted") << false << QByteArray() << 1 << false << true;
    QTest::newRow("shown, offline chosen") << false << QByteArray() << 1 << true << true;
    QTest::newRow("shown, cancelled") << false << QByteArray() << 0 << false << false;
}

// Runs module.loadDeskTop() as a whole: whether the window is shown, what is written into the
// start data, and which files are left on disk afterwards.
void TestStartWindow::loadDeskTopRoutine()
{
    QFETCH(bool, quest);
    QFETCH(QByteArray, usersCfg);
    QFETCH(int, answer);
    QFETCH(bool, offlineClicked);
    QFETCH(bool, result);
    writeFile(folder(51) + "/a.vqd", "a", 600);
    writeFile(folder(51) + "/b.vqd", "b", 60);
    startModule(usersCfg);
    const QString transport = folder(2) + "/transport.cfg";
    // Removed before the call, so finding the file afterwards proves that choosing offline wrote
    // it.
    QFile::remove(transport);
    CStartChoice start = choice(2, "a.vqd");
    start.hidden = quest;
    if (answer >= 0)
        m_dialogs->queueDialogAction([&](QDialog& dialog) {
            QTimer::singleShot(0, &dialog, [&dialog, answer, offlineClicked] {
                if (offlineClicked)
                    dialog.findChild<QCheckBox*>("offlineBox")->click();
                // "Don't show window next time".
                dialog.findChild<QCheckBox*>("checkBox1")->setChecked(true);
                dialog.findChild<QPushButton*>(answer ? "pushButton4" : "pushButton4_2")->click();
            });
            return dialog.exec();
        });
    // Compared with the state before the call, not with a fixed value, so the row does not depend
    // on how the module was left. The state is 0 or 1, and 1 less the old value is the other one.
    const int offlineBefore = module.offlineState();
    QCOMPARE(module.loadDeskTop(start), result);
    QCOMPARE(m_dialogs->dialogCount(), answer >= 0 ? 1 : 0);
    if (answer == 1) {
        QCOMPARE(start.chosenName, QString("a.vqd"));
        QCOMPARE(start.mode, 2);
        QCOMPARE(module.services().startData().chosenWorkspaceName(), QString("a.vqd"));
        QVERIFY(QFileInfo(folder(50) + "/mainWindow.vsd").isFile());
        // The next start reads the choice back from the saved document.
        CStartUpParameters next(&module);
        next.setFilePath(module.services().startData().filePath());
        next.ReadStartUpParameters();
        QVERIFY(next.hidden());
        QCOMPARE(next.startMode(), 2);
        QCOMPARE(next.chosenWorkspaceName(), QString("a.vqd"));
        QCOMPARE(next.lastWorkspaceName(), start.lastName);
    } else {
        // Covers the cancelled window and the one that was never shown: neither may save start
        // data.
        QVERIFY(!QFileInfo(folder(50) + "/mainWindow.vsd").exists());
    }
    QCOMPARE(module.offlineState(), offlineClicked ? 1 - offlineBefore : offlineBefore);
    QCOMPARE(QFileInfo(transport).isFile(), offlineClicked);
}

// The demo flag decides where a workspace is looked for. The same name is opened once with the
// flag and once without it, and only the first is found.
void TestStartWindow::demoWorkspaceOpensFromItsFolder()
{
    startModule();
    coreCreateMainWindow record;
    std::memset(&record, 0, sizeof(record));
    ReceiveMessage(nullptr, CORE_CREATE_MAINWINDOW, reinterpret_cast<FX_WPARAM>(&record), 0);
    // A guarded pointer, because the window is deleted after it is closed; it turns null by itself
    // and can be waited for at the end.
    QPointer<CMainWindow> window = module.GetMainWindow();
    QVERIFY(window);
    auto* workspaces = window->findChild<CWorkspaces*>("workspaces");
    QVERIFY(workspaces);
    const QString demo = m_env->Path() + "/demo";
    QDir().mkpath(demo);
    // Called with 0 this writes the workspace; restoredPlaceKeepsTitleBarReachable() calls it with
    // 1 to read one.
    QVERIFY(workspaces->Serialize(demo + "/Intro.vqd", 0));
    workspaces->setNewWorkspace();
    QVERIFY(workspaces->currentName().fullName().isEmpty());

    // Chosen in the start window as "Demo - Intro.vqd": opened where it lies.
    CStartChoice start = choice(2, "Intro.vqd");
    start.demo = true;
    start.folder = demo;
    workspaces->loadDeskTop(start);
    QCOMPARE(workspaces->currentName().fullName(), demo + "/Intro.vqd");
    QCOMPARE(workspaces->currentName().shortName(), QString("Intro"));

    // The same name as the trader's own: looked for in the workspace folder.
    workspaces->setNewWorkspace();
    // The folder still names the demo place, but without the flag it is not used. The workspace
    // folder holds no Intro.vqd, so the name stays empty.
    start.demo = false;
    workspaces->loadDeskTop(start);
    QVERIFY(workspaces->currentName().fullName().isEmpty());

    window->setModified(false);
    window->close();
    // Deletion comes from the event loop, so it is waited for. The window has to be gone before
    // cleanup() takes away the core it works with.
    QTRY_VERIFY(window.isNull());
}

namespace {
// Expected frame coordinates: the saved one, or flush with the far edge of
// the screen's available area.
constexpr int kSaved = -100000;
// Both markers lie far outside the coordinates used in the rows, so another value in the column,
// such as 0, is taken literally.
constexpr int kFarEdge = -100001;
} // namespace

// The height of the title bar has to be fully on the screen and its width at least half. With the
// screen's left edge at 0, x = -300 and a width of 500 leave 200 visible, less than the 250
// needed, so that frame moves to 0.
void TestStartWindow::restoredPlaceKeepsTitleBarReachable_data()
{
    QTest::addColumn<QRect>("saved"); // PointLeftMX/MY, Width and Height
    QTest::addColumn<int>("frameX");
    QTest::addColumn<int>("frameY");
    QTest::addColumn<bool>("shrunk");
    QTest::newRow("good place kept") << QRect(60, 40, 500, 300) << kSaved << kSaved << false;
    QTest::newRow("title bar above the screen") << QRect(60, -17, 500, 300) << kSaved << 0 << false;
    QTest::newRow("beyond the right edge") << QRect(700, 40, 500, 300) << kFarEdge << kSaved << false;
    QTest::newRow("left of the screen") << QRect(-300, 40, 500, 300) << 0 << kSaved << false;
    QTest::newRow("off every screen") << QRect(3000, 2000, 500, 300) << kFarEdge << kFarEdge << false;
    QTest::newRow("larger than the screen") << QRect(-50, -30, 2400, 1800) << 0 << 0 << true;
    // Its title bar can be grabbed: the place is kept, larger or not.
    QTest::newRow("larger than the screen, title bar on it") << QRect(60, 40, 1240, 900) << kSaved << kSaved << false;
}

// Writes a workspace document with the row's place, lets the window restore it, and checks the
// rule for the title bar as well as the exact place expected.
void TestStartWindow::restoredPlaceKeepsTitleBarReachable()
{
    QFETCH(QRect, saved);
    QFETCH(int, frameX);
    QFETCH(int, frameY);
    QFETCH(bool, shrunk);
    startModule();
    coreCreateMainWindow record;
    std::memset(&record, 0, sizeof(record));
    ReceiveMessage(nullptr, CORE_CREATE_MAINWINDOW, reinterpret_cast<FX_WPARAM>(&record), 0);
    QPointer<CMainWindow> window = module.GetMainWindow();
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* workspaces = window->findChild<CWorkspaces*>("workspaces");
    QVERIFY(workspaces);
    // Small enough for the test screen, so that only the place decides.
    window->setMinimumSize(200, 150);

    const QString path = folder(51) + "/placed.vqd";
    coreXmlFile file;
    std::memset(&file, 0, sizeof(file));
    std::memcpy(file.path, path.utf16(), size_t(path.size()) * 2);
    SendMessageCallback(m_real.get(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), 1);
    QVERIFY(file.document);
    {
        // As in writeProfileStart(), the block ends the node before the document is closed. The
        // values are written straight into the MainWindow node, where the restore looks for them.
        CXMLWorkData node(m_real.get(), file.document, "MainWindow", &SendMessageCallback);
        node.writeInteger("Width", saved.width());
        node.writeInteger("Height", saved.height());
        // Not maximised, so the saved place and size apply; the state is checked right after the
        // restore.
        node.writeInteger("WindowState", 0);
        node.writeInteger("PointLeftMX", saved.x());
        node.writeInteger("PointLeftMY", saved.y());
        node.writeParameters();
    }
    SendMessageCallback(m_real.get(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(file.document), 0);

    // The window's own restore path.
    QVERIFY(workspaces->Serialize(path, 1));
    QCOMPARE(window->windowState() & Qt::WindowMaximized, Qt::WindowStates());

    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    // Where the platform draws no frame the height would be 0 and the title rectangle empty. One
    // row of pixels is taken instead, so the check below still tests a real strip.
    const int titleHeight = qMax(window->geometry().top() - frame.top(), 1);
    // The title bar can be grabbed: whole in height, at least half in width.
    const QRect title(frame.topLeft(), QSize(frame.width(), titleHeight));
    const QRect reachable = area & title;
    QVERIFY2(reachable.height() == title.height() && 2 * reachable.width() >= title.width(),
             qPrintable(QString("frame %1,%2 %3x%4 on %5x%6")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(area.width())
                            .arg(area.height())));
    // A shrunk window fills the available area with its frame. Otherwise the size saved is that of
    // the client area, which is why the two cases compare different rectangles.
    if (shrunk)
        QCOMPARE(frame.size(), area.size());
    else
        QCOMPARE(window->size(), saved.size());
    // Turns a column value into a coordinate. For the far edge of an area ending at 800 and a
    // frame 500 wide the result is 300, which puts the frame flush with the edge.
    auto expected = [&](int wanted, int savedValue, int areaEnd, int extent) {
        return wanted == kSaved ? savedValue : wanted == kFarEdge ? areaEnd - extent : wanted;
    };
    // The end is left plus width; QRect::right() would be one less and put the expected place off
    // by a pixel.
    QCOMPARE(frame.x(), expected(frameX, saved.x(), area.left() + area.width(), frame.width()));
    QCOMPARE(frame.y(), expected(frameY, saved.y(), area.top() + area.height(), frame.height()));

    window->setModified(false);
    window->close();
    QTRY_VERIFY(window.isNull());
}

// The main window starts maximised; restored by the trader (a double click
// on the title bar, the restore button) its title bar is on the screen. The
// window manager puts it back at the place it was built with, before it was
// first shown and framed; some take that place as the client area's and put
// the title bar above it, so the place leaves room for a title bar above
// it (the test platform draws none: one of the height a window manager's
// may have is taken). The restore itself is the test platform's own, which
// knows its frame: that frame is on the screen.
void TestStartWindow::restoredFromMaximisedKeepsTitleBarOnScreen()
{
    startModule();
    coreCreateMainWindow record;
    std::memset(&record, 0, sizeof(record));
    ReceiveMessage(nullptr, CORE_CREATE_MAINWINDOW, reinterpret_cast<FX_WPARAM>(&record), 0);
    QPointer<CMainWindow> window = module.GetMainWindow();
    QVERIFY(window);
    auto* workspaces = window->findChild<CWorkspaces*>("workspaces");
    QVERIFY(workspaces);
    const QRect area = window->screen()->availableGeometry();
    // The same rule as in the restore test: full height on the screen and at least half of the
    // width.
    auto titleOnScreen = [&area](const QRect& title) {
        const QRect onScreen = area & title;
        return onScreen.height() == title.height() && 2 * onScreen.width() >= title.width();
    };
    auto placeText = [&area](const QRect& r) {
        return QString("%1,%2 %3x%4 on %5x%6")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height())
            .arg(area.width())
            .arg(area.height());
    };
    // The place the window manager is given before the window is first shown.
    const QRect given = window->geometry();
    const QRect titleAbove(given.left(), given.top() - windowplacement::kAssumedTitleHeight, given.width(),
                           windowplacement::kAssumedTitleHeight);
    QVERIFY2(titleOnScreen(titleAbove), qPrintable(placeText(given)));
    QVERIFY(given.width() >= window->minimumWidth() && given.height() >= window->minimumHeight());

    // Loads no workspace, so no saved place interferes; the call also shows the window, which the
    // next line waits for.
    workspaces->loadDeskTop(choice(LoadNoDesktop));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(window->windowState() & Qt::WindowMaximized);
    // Clears only the maximised flag and keeps the others. The change may arrive later through the
    // event loop, hence the wait that follows.
    window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
    QTRY_VERIFY(!(window->windowState() & Qt::WindowMaximized));
    const QRect frame = window->frameGeometry();
    const QRect title(frame.topLeft(), QSize(frame.width(), qMax(window->geometry().top() - frame.top(), 1)));
    QVERIFY2(titleOnScreen(title), qPrintable(placeText(frame)));

    window->setModified(false);
    window->close();
    QTRY_VERIFY(window.isNull());
}

// A work folder handed to the module while the main window stands (a
// profile chosen after the window was built): the window makes the folder's
// standard sub-folders at once, as it did for the old one when it was built.
void TestStartWindow::workFolderChangeReachesTheWindow()
{
    // Fills only the first path and leaves the others empty. The module copies it to the fourth
    // entry, which the check further down reads back.
    auto handOver = [](const QString& path) {
        mwiGetWorkFolder record;
        std::memset(&record, 0, sizeof(record));
        std::memcpy(record.paths[0], path.utf16(), size_t(path.size()) * 2);
        module.SetWorkFolder(&record);
    };
    startModule();
    const QString first = m_env->Path() + "/first";
    QVERIFY(QDir().mkpath(first));
    // No window yet: nothing is made until it is built.
    handOver(first);
    // SetWorkFolder() has to cope with there being no window yet: the folder is kept, and its
    // sub-folders appear only when the window is built.
    QVERIFY(!QFileInfo::exists(first + "/etc"));
    coreCreateMainWindow record;
    std::memset(&record, 0, sizeof(record));
    ReceiveMessage(nullptr, CORE_CREATE_MAINWINDOW, reinterpret_cast<FX_WPARAM>(&record), 0);
    QPointer<CMainWindow> window = module.GetMainWindow();
    QVERIFY(window);
    QVERIFY(QFileInfo(first + "/etc").isDir());
    QVERIFY(QFileInfo(first + "/desktops").isDir());

    const QString profile = users() + "/Ann";
    // The profile's folder is made here because the change adds sub-folders only to a folder that
    // exists, as the last step of the test shows.
    QVERIFY(QDir().mkpath(profile));
    handOver(profile);
    QVERIFY(QFileInfo(profile + "/etc").isDir());
    QVERIFY(QFileInfo(profile + "/desktops").isDir());
    QCOMPARE(fromUnicodeField(module.workFolders().paths[3], 1024), profile);
    // A folder that is not there is not made by the change.
    const QString gone = m_env->Path() + "/gone";
    handOver(gone);
    QVERIFY(!QFileInfo::exists(gone));

    window->setModified(false);
    window->close();
    QTRY_VERIFY(window.isNull());
}

// Enter with the focus on "?" does what OK does, in the window's own loop;
// the help page opens on a click or Space only.
void TestStartWindow::enterOnHelpStartsTheTerminal()
{
    writeFile(folder(51) + "/a.vqd", "a");
    startModule();
    fxLoadDeskTop window(module, choice(0), fxLoadDeskTop::ONLINE, nullptr);
    QPushButton* help = child<QPushButton>(window, "helpButton");
    QVERIFY(help);
    QTimer::singleShot(0, &window, [&] {
        window.activateWindow();
        // A window has to be active before a widget in it gets the keyboard focus, so the focus is
        // set only after this wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        help->setFocus(Qt::TabFocusReason);
        QTest::keyClick(help, Qt::Key_Return);
        // Ends the loop if Enter did not, so a failure shows as a wrong return value and not as a
        // test that hangs.
        if (window.isVisible())
            window.done(-1);
    });
    QCOMPARE(window.exec(), int(QDialog::Accepted));
    QCOMPARE(m_core->Count(CORE_SHOW_HELP), 0);
    fxLoadDeskTop again(module, choice(0), fxLoadDeskTop::ONLINE, nullptr);
    again.show();
    QTest::keyClick(child<QPushButton>(again, "helpButton"), Qt::Key_Space);
    QCOMPARE(m_core->Count(CORE_SHOW_HELP), 1);
}

QTEST_MAIN(TestStartWindow)
#include "tst_startwindow.moc"
