// The proxy page of the main window through the real core: the Proxy entry
// opens the floating property window with the form, Apply writes
// "transport.cfg" [CommonProxy] without the password, hands a new password
// to the keyring and tells the modules once; the values come back after a
// restart. The form's Test tries the proxy itself, then asks every module
// (a peer plug-in trying its server through a loopback CONNECT proxy) and
// lists their rows.
#include "core/app/core.h"
#include "core/i18n/translator.h"
#include "core/testing/fixturehost.h"
#include "core/testing/xercesscope.h"
#include "modkit/gui/dialogprovider.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/transportconfig.h"
#include "modkit/settings/brokenfile.h"
#include "modkit/testing/loopbackpeer.h"
#include "modkit/testing/mousereach.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/shownboxes.h"
#include "modkit/testing/testenvironment.h"
#include "modkit/testing/fxtestfiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {
template <class F> F keyringFixture(const char* symbol)
{
    return reinterpret_cast<F>(QLibrary(fixturePath("fxfix_mainwindowkeyring")).resolve(symbol));
}

template <class F> F peerFixture(const char* symbol)
{
    return reinterpret_cast<F>(QLibrary(fixturePath("fxfix_proxypeer")).resolve(symbol));
}

QByteArray keyringValue(const char* key)
{
    char value[256];
    const int length = keyringFixture<int (*)(const char*, char*, int)>("FixtureKeyringValue")(key, value, 256);
    return length < 0 ? QByteArray("<none>") : QByteArray(value, length);
}

int keyringWrites()
{
    return keyringFixture<int (*)()>("FixtureKeyringWrites")();
}

void keyringRefuses(bool refuse)
{
    keyringFixture<void (*)(int)>("FixtureKeyringRefuse")(refuse ? 1 : 0);
}

// What the trader reads when the keyring does not keep the proxy password.
const QString PasswordNotKept =
    "Warning|The proxy password could not be stored in the desktop keyring (no keyring answered, or it refused "
    "the password). It is used until the program ends; after the next start, type it again on the Proxy page.";

QMainWindow* findMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "Vormi main window" && widget->inherits("CMainWindow"))
            return qobject_cast<QMainWindow*>(widget);
    return nullptr;
}

QWidget* propertyWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("CQuarnePropertyWidget"))
            return widget;
    return nullptr;
}

// "title|text" of each message box shown, in order.
QStringList boxTexts(const fxtest::CScriptedDialogs& dialogs)
{
    QStringList texts;
    for (const fxtest::CScriptedDialogs::Box& box : dialogs.boxes())
        texts << box.title + "|" + box.text;
    return texts;
}

// What the test dialog showed when it had finished.
struct TestOutcome
{
    bool ran = false;
    bool ended = false;
    bool closedByItself = false;
    QStringList rows;
    int progress = -1;
    int progressMaximum = -1;
    bool connectedPicture = false;
    QImage shot;
};
} // namespace

class TestProxySettings : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;
    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<CCore> m_core;
    std::unique_ptr<fxtest::CScriptedDialogs> m_dialogs;
    QPointer<QMainWindow> m_window;
    void* m_handle = nullptr;

    QString folder(int code)
    {
        coreFolderPath record;
        std::memset(&record, 0, sizeof(record));
        record.type = code;
        m_core->SendMessage(m_core.get(), CORE_GET_FOLDER_PATH, reinterpret_cast<FX_WPARAM>(&record), 0);
        int length = 0;
        while (length < 1024 && record.path[length])
            ++length;
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(record.path), length);
    }
    QString transportFile() { return folder(2) + "/transport.cfg"; }

    void start(bool keepEnvironment = false)
    {
        if (!keepEnvironment || !m_env) {
            m_env.reset(new fxtest::TestEnvironment());
            QVERIFY(m_env->IsValid());
            keyringFixture<void (*)()>("FixtureKeyringClear")();
        }
        m_dialogs.reset(new fxtest::CScriptedDialogs());
        // As the program does: the core and every plug-in tell a file once
        // between them.
        fx::ShareBrokenFileNotices();
        m_core.reset(new CCore());
        m_core->SetPaths(m_env->Path() + "/root", m_env->Home());
        QDir().mkpath(m_env->Path() + "/root/share/apps/quarneforex/etc");
        QCOMPARE(m_core->LoadModule(fixturePath("fxfix_mainwindowkeyring"), nullptr), 0);
        QCOMPARE(m_core->LoadModule(fixturePath("fxfix_proxypeer"), nullptr), 0);
        QApplication::installTranslator(m_core->Translator());
        char name[] = "tradeterm";
        char* argv[] = {name, nullptr};
        m_core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        m_core->CreateInterfaces(1, argv);
        m_core->StartModules(1, argv);
        QCOMPARE(m_core->RunMainWindow(1, argv), 0);
        m_window = findMainWindow();
        QVERIFY(m_window);
        m_handle = m_core->FirstInterface(iface::MainWindow, iface::OwnerTolmar, iface::MainWindowObject);
        QVERIFY(m_handle);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    }

    void stop()
    {
        if (m_window)
            m_window->close();
        QTRY_VERIFY(m_window.isNull());
        if (m_core) {
            m_core->StopModules();
            QApplication::removeTranslator(m_core->Translator());
        }
        m_core.reset();
        m_dialogs.reset();
    }

    // The proxy state as a module asks the main window for it; `fill` is
    // what the record holds before the answer.
    void askProxyState(mwiProxyState& state, int fill)
    {
        std::memset(&state, fill, sizeof(state));
        QCOMPARE(m_core->SendMessage(m_handle, MWI_GET_PROXY_STATE, reinterpret_cast<FX_WPARAM>(&state), 0), 0);
    }

    // The transport file as an older version left it: the proxy on, with
    // the user name and the password in it (Base64). The program is not
    // running afterwards.
    void writeOlderFileWithThePassword()
    {
        start();
        const QString path = transportFile();
        stop();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[CommonProxy]\r\nEnableProxy=1\r\nPortProxy=8080\r\nServerProxy=127.0.0.1\r\nLoginProxy=" +
                   QByteArray("old-user").toBase64() + "\r\nPasswordProxy=" + QByteArray("old-secret").toBase64() +
                   "\r\n");
        file.close();
    }

    // The Proxy entry of the Settings menu, as the user chooses it.
    QWidget* openProxyPage()
    {
        QMenu* settings = m_window->findChild<QMenu*>("settingsMenu");
        if (!settings)
            return nullptr;
        for (QAction* action : settings->actions())
            if (!action->data().isNull() && action->data().toInt() == 5) {
                action->trigger();
                break;
            }
        QWidget* window = propertyWindow();
        if (!window || !QTest::qWaitForWindowExposed(window))
            return nullptr;
        return window->findChild<QWidget*>("ProxyForm");
    }

    static void pressApply(QWidget* form)
    {
        QPushButton* apply = form->window()->findChild<QPushButton*>("Apply");
        QVERIFY(apply && apply->isVisible());
        QTest::mouseClick(apply, Qt::LeftButton);
    }

private slots:
    void cleanup()
    {
        if (m_core)
            stop();
        m_env.reset();
    }

    void pageWritesTheFileAndTheKeyring();
    void connectionTest_data();
    void connectionTest();
    void leftWithoutApplyChangesNothing();
    void failedWriteIsTold();
    void gameModeEditsTheStoredSetting();
    void formBounds();
    void wholeFormWithinReach();
    void olderFilesPasswordMovesToTheKeyring();
    void passwordTheKeyringRefusesIsTold();
    void keyringNoticeReadsWhole();
    void olderFilesPasswordTheKeyringRefusesIsTold();
    void closeWhileModulesAreAsked();
    void closeEndsTheTryUnderWay();
    void testRunsInTheRealDialog_data();
    void testRunsInTheRealDialog();
    void portAsTyped_data();
    void portAsTyped();
    void lateClickOnTheTestsCloseSavesNothing_data();
    void lateClickOnTheTestsCloseSavesNothing();
};

namespace {
// A CONNECT proxy on loopback that opens every tunnel.
void serveTunnels(LoopbackServer& proxy)
{
    proxy.onPeer = [](QTcpSocket* peer) {
        auto seen = std::make_shared<QByteArray>();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, seen] {
            *seen += peer->readAll();
            if (seen->contains("\r\n\r\n")) {
                seen->clear();
                peer->write("HTTP/1.0 200 Connection established\r\n\r\n");
            }
        });
    };
}

QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Ends the program when a step does not come back in time: a dialog that
// never returns holds the thread, so no timer of the test could fail it.
class Watchdog
{
public:
    Watchdog(int seconds, const char* what)
        : m_thread([this, seconds, what] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (m_wake.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_finished; }))
                  return;
              std::fprintf(stderr, "FAIL! %s did not end within %d seconds\n", what, seconds);
              std::fflush(stderr);
              std::_Exit(3);
          })
    {
    }
    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_finished = false;
    std::thread m_thread;
};

// The user presses Close on the test dialog.
void pressCloseOnTheTest()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "ProxyTest" && widget->isVisible())
            if (auto* close = widget->findChild<QPushButton*>("Close"))
                QTest::mouseClick(close, Qt::LeftButton);
}
} // namespace

void TestProxySettings::leftWithoutApplyChangesNothing()
{
    start();
    peerFixture<void (*)(int)>("FixtureSetTarget")(0);
    QWidget* form = openProxyPage();
    QVERIFY(form);
    const QByteArray before = fileText(transportFile());
    form->findChild<QCheckBox*>("EnableProxy")->setChecked(true);
    form->findChild<QLineEdit*>("ServerProxy")->setText("10.9.9.9");
    form->findChild<QLineEdit*>("PasswordProxy")->setText("never-applied");
    // The page goes without Apply: its owner hears kind 0.
    QCOMPARE(m_core->SendMessage(m_handle, PROPERTY_SHOW_PAGE, 0, 0), 0);
    mwiProxyState state;
    askProxyState(state, 0x5a);
    QCOMPARE(state.enabled, 0);
    QCOMPARE(QByteArray(state.server), QByteArray());
    QCOMPARE(QByteArray(state.password), QByteArray());
    QCOMPARE(fileText(transportFile()), before);
    QCOMPARE(peerFixture<int (*)()>("FixtureNotices")(), 0);
    // Shown again, the form has the stored setting.
    form = openProxyPage();
    QVERIFY(form);
    QVERIFY(!form->findChild<QCheckBox*>("EnableProxy")->isChecked());
    QVERIFY(form->findChild<QLineEdit*>("ServerProxy")->text().isEmpty());
}

// The file cannot be written (the disk is full): the trader is told, once,
// that the change is not kept (the save's own notice: no box repeats it);
// the modules take it all the same.
void TestProxySettings::failedWriteIsTold()
{
    start();
    peerFixture<void (*)(int)>("FixtureSetTarget")(0);
    QWidget* form = openProxyPage();
    QVERIFY(form);
    const QString path = transportFile();
    const QByteArray before = fileText(path);
    form->findChild<QCheckBox*>("EnableProxy")->setChecked(true);
    form->findChild<QLineEdit*>("ServerProxy")->setText("proxy.example");
    m_dialogs->queueBox(fxtest::CScriptedDialogs::press(QMessageBox::Ok));
    static QStringList told;
    told.clear();
    fx::SetBrokenFileNoticeHook(
        [](const QString& file, const QString&, const QString& why) { told << file + ": " + why; });
    {
        FileSizeLimit fullDisk(4);
        pressApply(form);
    }
    fx::SetBrokenFileNoticeHook(nullptr);
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().startsWith(path + ": could not be saved"), qPrintable(told.first()));
    QCOMPARE(m_dialogs->boxes().size(), 0);
    QCOMPARE(peerFixture<int (*)()>("FixtureNotices")(), 1);
    mwiProxyState state;
    askProxyState(state, 0x5a);
    QCOMPARE(state.enabled, 1);
    QCOMPARE(QByteArray(state.server), QByteArray("proxy.example"));
    QCOMPARE(fileText(path), before);
}

void TestProxySettings::gameModeEditsTheStoredSetting()
{
    start();
    peerFixture<void (*)(int)>("FixtureSetTarget")(0);
    // The core announces game mode as it does once its server accepted the
    // data file.
    auto announce = [this](int code) {
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        QVERIFY(m_core->CreateGameModeEvent(&event, code));
        m_core->EmitEvent(event.id, &event);
    };
    announce(GAME_MODE_ON);
    // No module uses a proxy in game mode.
    mwiProxyState state;
    askProxyState(state, 0x5a);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&state), int(sizeof(state))),
             QByteArray(int(sizeof(state)), '\0'));

    // The form edits the stored setting, not that empty answer.
    QWidget* form = openProxyPage();
    QVERIFY(form);
    QCOMPARE(form->findChild<QLineEdit*>("PortProxy")->text(), QString("3128"));
    form->findChild<QCheckBox*>("EnableProxy")->setChecked(true);
    form->findChild<QLineEdit*>("ServerProxy")->setText("proxy.example");
    pressApply(form);
    {
        QSettings ini(transportFile(), QSettings::IniFormat);
        QCOMPARE(ini.value("CommonProxy/EnableProxy").toString(), QString("1"));
        QCOMPARE(ini.value("CommonProxy/ServerProxy").toString(), QString("proxy.example"));
        QCOMPARE(ini.value("CommonProxy/PortProxy").toString(), QString("3128"));
    }
    QCOMPARE(peerFixture<int (*)()>("FixtureNotices")(), 1);
    askProxyState(state, 0x5a);
    QCOMPARE(state.enabled, 0);
    // Back from game mode the modules get the applied setting.
    announce(GAME_MODE_OFF);
    QCOMPARE(m_core->SendMessage(m_handle, MWI_GET_PROXY_STATE, reinterpret_cast<FX_WPARAM>(&state), 0), 0);
    QCOMPARE(state.enabled, 1);
    QCOMPARE(QByteArray(state.server), QByteArray("proxy.example"));
}

// Every field and button of the form, Apply with them, can be reached with
// the mouse in the window the command opens, the window within the
// screen's free area, Apply over none of them.
void TestProxySettings::wholeFormWithinReach()
{
    start();
    QWidget* form = openProxyPage();
    QVERIFY(form);
    form->findChild<QCheckBox*>("EnableProxy")->setChecked(true);
    QWidget* window = form->window();
    QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
    QPushButton* apply = window->findChild<QPushButton*>("Apply");
    QVERIFY(apply && fxtest::reachedByMouse(apply, window));
    const QList<QWidget*> controls = fxtest::shownControls(form);
    QVERIFY(controls.size() >= 6);
    for (QWidget* control : controls) {
        const QString name = fxtest::describeControl(control, window);
        QVERIFY2(fxtest::reachedByMouse(control, window), qPrintable(name + " out of reach"));
        QVERIFY2(!fxtest::rectIn(control, window).intersects(fxtest::rectIn(apply, window)),
                 qPrintable(name + " under Apply"));
    }
    window->grab().save(QDir(QCoreApplication::applicationDirPath()).filePath("proxy-window.png"));
}

void TestProxySettings::formBounds()
{
    start();
    QWidget* form = openProxyPage();
    QVERIFY(form);
    form->findChild<QCheckBox*>("EnableProxy")->setChecked(true);
    auto* server = form->findChild<QLineEdit*>("ServerProxy");
    auto* port = form->findChild<QLineEdit*>("PortProxy");
    auto* login = form->findChild<QLineEdit*>("LoginProxy");
    auto* password = form->findChild<QLineEdit*>("PasswordProxy");
    // 189 characters: their Base64 form still fits the 254 of the file.
    for (QLineEdit* edit : {login, password}) {
        QCOMPARE(edit->maxLength(), 189);
        edit->setText(QString(300, 'u'));
        QCOMPARE(edit->text().size(), 189);
        QVERIFY(QByteArray(189, 'u').toBase64().size() <= 254);
        edit->clear();
        QTest::keyClicks(edit, "a\tb");
        QCOMPARE(edit->text(), QString("ab"));
    }
    // The port takes 1 to 65535.
    for (const auto& row : {qMakePair(QString("1"), true), qMakePair(QString("65535"), true),
                            qMakePair(QString("0"), false), qMakePair(QString("65536"), false),
                            qMakePair(QString("-1"), false)}) {
        port->clear();
        QTest::keyClicks(port, row.first);
        QCOMPARE(port->text() == row.first && port->hasAcceptableInput(), row.second);
    }
    // A refused key never makes the port another number: what follows it is
    // not taken, and a group mark (unreadable as a port) is refused too.
    for (const auto& row : {qMakePair(QString("80.80"), QString("80")), qMakePair(QString("3,128"), QString("3")),
                            qMakePair(QString("31 28"), QString("31"))}) {
        port->clear();
        QTest::keyClicks(port, row.first);
        QCOMPARE(port->text(), row.second);
    }
    // The deadline: "1.1" is not eleven seconds.
    auto* deadline = form->findChild<QSpinBox*>("Deadline");
    deadline->selectAll();
    QTest::keyClicks(deadline, "5.9");
    QCOMPARE(deadline->value(), 5);
    deadline->selectAll();
    QTest::keyClicks(deadline, "1.1");
    QVERIFY(deadline->value() != 11);
    // A host name or an address; nothing else reaches the field.
    server->clear();
    QTest::keyClicks(server, "proxy-1.example.com");
    QCOMPARE(server->text(), QString("proxy-1.example.com"));
    server->clear();
    QTest::keyClicks(server, "a b:c/d");
    QCOMPARE(server->text(), QString("abcd"));
    // Switched off, the edits, the deadline and Test rest.
    form->findChild<QCheckBox*>("EnableProxy")->setChecked(false);
    for (QWidget* widget :
         {static_cast<QWidget*>(server), static_cast<QWidget*>(port), static_cast<QWidget*>(login),
          static_cast<QWidget*>(password), form->findChild<QWidget*>("Deadline"), form->findChild<QWidget*>("Test")})
        QVERIFY(!widget->isEnabled());
}

void TestProxySettings::olderFilesPasswordMovesToTheKeyring()
{
    writeOlderFileWithThePassword();
    start(true);
    const QByteArray text = fileText(transportFile());
    QVERIFY(!text.contains(QByteArray("old-secret").toBase64()));
    QVERIFY(text.contains("PasswordProxy=\r\n"));
    QCOMPARE(keyringValue("proxy"), QByteArray("old-secret"));
    mwiProxyState state;
    askProxyState(state, 0);
    QCOMPARE(QByteArray(state.login), QByteArray("old-user").toBase64());
    QCOMPARE(QByteArray(state.password), QByteArray("old-secret").toBase64());
    // An empty user name is stored and answered empty.
    QWidget* form = openProxyPage();
    QVERIFY(form);
    form->findChild<QLineEdit*>("LoginProxy")->clear();
    pressApply(form);
    QVERIFY(fileText(transportFile()).contains("LoginProxy=\r\n"));
    askProxyState(state, 0x5a);
    QCOMPARE(QByteArray(state.login), QByteArray());
}

// A keyring that refuses the password (or none at all): the trader is told
// at Apply, once; the password is in force for this run, in no file, and
// after a restart the form has none.
void TestProxySettings::passwordTheKeyringRefusesIsTold()
{
    start();
    peerFixture<void (*)(int)>("FixtureSetTarget")(0);
    keyringRefuses(true);
    QWidget* form = openProxyPage();
    QVERIFY(form);
    form->findChild<QCheckBox*>("EnableProxy")->setChecked(true);
    form->findChild<QLineEdit*>("ServerProxy")->setText("127.0.0.1");
    form->findChild<QLineEdit*>("PortProxy")->setText("8080");
    form->findChild<QLineEdit*>("LoginProxy")->setText("trader");
    form->findChild<QLineEdit*>("PasswordProxy")->setText("n3w-pass");
    m_dialogs->queueBox(fxtest::CScriptedDialogs::press(QMessageBox::Ok));
    pressApply(form);
    QCOMPARE(boxTexts(*m_dialogs), QStringList{PasswordNotKept});
    QCOMPARE(keyringValue("proxy"), QByteArray("<none>"));
    const QByteArray text = fileText(transportFile());
    QVERIFY(!text.contains("n3w-pass"));
    QVERIFY(!text.contains(QByteArray("n3w-pass").toBase64()));
    // In force until the program ends.
    mwiProxyState state;
    askProxyState(state, 0);
    QCOMPARE(QByteArray(state.password), QByteArray("n3w-pass").toBase64());
    // Applied again, and with another port: told no more.
    form = openProxyPage();
    QVERIFY(form);
    pressApply(form);
    form = openProxyPage();
    QVERIFY(form);
    form->findChild<QLineEdit*>("PortProxy")->setText("8081");
    pressApply(form);
    QCOMPARE(boxTexts(*m_dialogs), QStringList{PasswordNotKept});
    QCOMPARE(QSettings(transportFile(), QSettings::IniFormat).value("CommonProxy/PortProxy").toString(),
             QString("8081"));
    // Next start: everything but the password.
    stop();
    start(true);
    form = openProxyPage();
    QVERIFY(form);
    QCOMPARE(form->findChild<QLineEdit*>("LoginProxy")->text(), QString("trader"));
    QVERIFY(form->findChild<QLineEdit*>("PasswordProxy")->text().isEmpty());
    QVERIFY(m_dialogs->boxes().isEmpty());
}

// The notice of a refused password, run as the program runs it (the box
// shown over the main window, in its own nested loop): every word of it is
// on the screen, the instruction at its end too.
void TestProxySettings::keyringNoticeReadsWhole()
{
    start();
    keyringRefuses(true);
    QWidget* form = openProxyPage();
    QVERIFY(form);
    form->findChild<QCheckBox*>("EnableProxy")->setChecked(true);
    form->findChild<QLineEdit*>("ServerProxy")->setText("127.0.0.1");
    form->findChild<QLineEdit*>("PortProxy")->setText("8080");
    form->findChild<QLineEdit*>("PasswordProxy")->setText("n3w-pass");
    fxtest::CShownBoxes boxes;
    pressApply(form);
    QCOMPARE(boxes.shown().size(), 1);
    const fxtest::CShownBoxes::Shown& box = boxes.shown().first();
    QCOMPARE("Warning|" + QString(box.text).remove(QChar(0x200B)), PasswordNotKept);
    QVERIFY(box.laidOut);
    QVERIFY2(box.screen.contains(box.frame), qPrintable(QString("box %1 wide on a screen %2 wide")
                                                            .arg(box.frame.width())
                                                            .arg(box.screen.width())));
    QVERIFY2(box.cut.isEmpty(), qPrintable("cut: " + box.cut.join(" | ")));
    QVERIFY(box.lines.join(' ').contains("type it again on the Proxy page."));
}

// The password an older version left in the file leaves it even when the
// keyring refuses it; the trader is told once the main window shows.
void TestProxySettings::olderFilesPasswordTheKeyringRefusesIsTold()
{
    writeOlderFileWithThePassword();
    keyringRefuses(true);
    start(true);
    QTRY_COMPARE(boxTexts(*m_dialogs), QStringList{PasswordNotKept});
    const QByteArray text = fileText(transportFile());
    QVERIFY(!text.contains(QByteArray("old-secret").toBase64()));
    QCOMPARE(keyringValue("proxy"), QByteArray("<none>"));
    mwiProxyState state;
    askProxyState(state, 0);
    QCOMPARE(QByteArray(state.password), QByteArray("old-secret").toBase64());
    // Told once: the next start finds nothing to move and says nothing.
    stop();
    start(true);
    QCoreApplication::processEvents();
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestProxySettings::closeWhileModulesAreAsked()
{
    LoopbackServer target;
    QVERIFY(target.listen());
    LoopbackServer proxy;
    QVERIFY(proxy.listen());
    serveTunnels(proxy);
    start();
    peerFixture<void (*)(int)>("FixtureSetTarget")(target.port());
    QWidget* form = openProxyPage();
    QVERIFY(form);
    form->findChild<QCheckBox*>("EnableProxy")->setChecked(true);
    form->findChild<QLineEdit*>("ServerProxy")->setText("127.0.0.1");
    form->findChild<QLineEdit*>("PortProxy")->setText(QString::number(proxy.port()));
    // The user presses Close while the first of the peer's interfaces is asked.
    peerFixture<void (*)(void (*)())>("FixtureWhileAsked")(&pressCloseOnTheTest);
    bool closedByItself = false;
    int rows = -1;
    m_dialogs->queueDialogAction([&](QDialog& dialog) {
        // A real nested loop, as the dialog's own runs: the test starts
        // inside it and the loop ends when the dialog finishes.
        QEventLoop loop;
        QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
        dialog.setModal(true);
        dialog.show();
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        const int result = dialog.result();
        closedByItself = !dialog.isVisible();
        rows = dialog.findChild<QTreeWidget*>("Connections")->topLevelItemCount();
        return result;
    });
    QTest::mouseClick(form->findChild<QPushButton*>("Test"), Qt::LeftButton);
    QVERIFY(closedByItself);
    QCOMPARE(boxTexts(*m_dialogs), QStringList());
    // The one under way finished; no further one was asked.
    QCOMPARE(peerFixture<int (*)()>("FixtureAsked")(), 1);
    QVERIFY(rows >= 0 && rows <= 10);
    QVERIFY(m_dialogs->boxes().isEmpty());
}

// Close pressed while a module's try waits on a proxy that takes the
// connection and never answers: the dialog closes at once, not when that
// try reaches its deadline.
void TestProxySettings::closeEndsTheTryUnderWay()
{
    LoopbackServer target;
    QVERIFY(target.listen());
    LoopbackServer proxy;
    QVERIFY(proxy.listen());
    // The peer's tunnel asked for: its try is under way.
    const QByteArray tunnel = "CONNECT 127.0.0.1:" + QByteArray::number(target.port());
    bool tunnelAsked = false;
    proxy.onPeer = [&tunnelAsked, tunnel](QTcpSocket* peer) {
        auto seen = std::make_shared<QByteArray>();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, seen, &tunnelAsked, tunnel] {
            *seen += peer->readAll();
            if (seen->contains(tunnel))
                tunnelAsked = true;
        });
    };
    start();
    peerFixture<void (*)(int)>("FixtureSetTarget")(target.port());
    QWidget* form = openProxyPage();
    QVERIFY(form);
    form->findChild<QCheckBox*>("EnableProxy")->setChecked(true);
    form->findChild<QLineEdit*>("ServerProxy")->setText("127.0.0.1");
    form->findChild<QLineEdit*>("PortProxy")->setText(QString::number(proxy.port()));
    auto* deadline = form->findChild<QSpinBox*>("Deadline");
    deadline->setValue(deadline->maximum());
    const int deadlineMs = deadline->value() * 1000;
    QElapsedTimer sinceClose;
    qint64 closedAfter = -1;
    bool finished = false;
    m_dialogs->queueDialogAction([&](QDialog& dialog) {
        // A real nested loop, as the dialog's own runs; the trader presses
        // Close once the peer's try is under way.
        QEventLoop loop;
        QObject::connect(&dialog, &QDialog::finished, &loop, [&] {
            closedAfter = sinceClose.isValid() ? sinceClose.elapsed() : -1;
            finished = true;
            loop.quit();
        });
        QTimer trader;
        trader.setInterval(20);
        QObject::connect(&trader, &QTimer::timeout, [&] {
            if (!tunnelAsked)
                return;
            trader.stop();
            sinceClose.start();
            QTest::mouseClick(dialog.findChild<QPushButton*>("Close"), Qt::LeftButton);
        });
        trader.start();
        QTimer::singleShot(4 * deadlineMs, &loop, &QEventLoop::quit);
        dialog.setModal(true);
        dialog.show();
        loop.exec();
        return dialog.result();
    });
    QTest::mouseClick(form->findChild<QPushButton*>("Test"), Qt::LeftButton);
    QVERIFY(tunnelAsked);
    QVERIFY(finished);
    // Half a try's deadline: only the stop can close it this early.
    QVERIFY2(closedAfter >= 0 && closedAfter < deadlineMs / 2, qPrintable(QString::number(closedAfter)));
    QCOMPARE(peerFixture<int (*)()>("FixtureAsked")(), 1);
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestProxySettings::pageWritesTheFileAndTheKeyring()
{
    start();
    // No section in the file: the defaults are written at start.
    {
        QSettings file(transportFile(), QSettings::IniFormat);
        QCOMPARE(file.value("CommonProxy/EnableProxy").toString(), QString("0"));
        QCOMPARE(file.value("CommonProxy/PortProxy").toString(), QString("3128"));
        QVERIFY(file.contains("CommonProxy/ServerProxy") && file.contains("CommonProxy/PasswordProxy"));
    }

    QWidget* form = openProxyPage();
    QVERIFY(form);
    QWidget* window = form->window();
    QCOMPARE(window->windowTitle(), QString("Proxy"));
    // The command's width, and at least its height.
    QCOMPARE(window->width(), 225);
    QVERIFY(window->height() >= 293);
    auto* enable = form->findChild<QCheckBox*>("EnableProxy");
    auto* server = form->findChild<QLineEdit*>("ServerProxy");
    auto* port = form->findChild<QLineEdit*>("PortProxy");
    auto* login = form->findChild<QLineEdit*>("LoginProxy");
    auto* password = form->findChild<QLineEdit*>("PasswordProxy");
    auto* test = form->findChild<QPushButton*>("Test");
    QVERIFY(enable && server && port && login && password && test);
    QVERIFY(form->isVisible());
    QVERIFY(!enable->isChecked());
    QCOMPARE(port->text(), QString("3128"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // Switched off, the values can't be edited or tried.
    for (QWidget* editor : {static_cast<QWidget*>(server), static_cast<QWidget*>(port), static_cast<QWidget*>(login),
                            static_cast<QWidget*>(password), static_cast<QWidget*>(test)})
        QVERIFY(!editor->isEnabled());
    // The form is drawn in the window: its switch is not a blank area.
    const QImage shot = window->grab().toImage();
    const QRect box(enable->mapTo(window, QPoint(0, 0)), enable->size());
    QSet<QRgb> colours;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            colours.insert(shot.pixel(x, y));
    QVERIFY(colours.size() > 1);

    enable->setChecked(true);
    QVERIFY(server->isEnabled() && password->isEnabled());
    // Test wants a host and a port (one out of range is told when pressed).
    QVERIFY(!test->isEnabled());
    server->setText("127.0.0.1");
    QVERIFY(test->isEnabled());
    port->clear();
    QVERIFY(!test->isEnabled());
    port->setText("0");
    QVERIFY(test->isEnabled());
    port->setText("8080");
    login->setText("trader");
    password->setText("n3w-pass");

    const int writesBefore = keyringWrites();
    pressApply(form);
    QTRY_VERIFY(!window->isVisible());
    // The file keeps everything but the password; the keyring has that.
    QFile file(transportFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(!text.contains("n3w-pass"));
    QVERIFY(!text.contains(QByteArray("n3w-pass").toBase64()));
    {
        QSettings ini(transportFile(), QSettings::IniFormat);
        QCOMPARE(ini.value("CommonProxy/EnableProxy").toString(), QString("1"));
        QCOMPARE(ini.value("CommonProxy/ServerProxy").toString(), QString("127.0.0.1"));
        QCOMPARE(ini.value("CommonProxy/PortProxy").toString(), QString("8080"));
        QCOMPARE(ini.value("CommonProxy/LoginProxy").toByteArray(), QByteArray("trader").toBase64());
        QCOMPARE(ini.value("CommonProxy/PasswordProxy").toString(), QString());
    }
    QCOMPARE(keyringValue("proxy"), QByteArray("n3w-pass"));
    QCOMPARE(keyringWrites(), writesBefore + 1);
    QCOMPARE(peerFixture<int (*)()>("FixtureNotices")(), 1);
    // The modules get the new values, as the record carries them.
    mwiProxyState state;
    askProxyState(state, 0);
    QCOMPARE(state.enabled, 1);
    QCOMPARE(QByteArray(state.server), QByteArray("127.0.0.1"));
    QCOMPARE(state.port, 8080);
    QCOMPARE(QByteArray(state.login), QByteArray("trader").toBase64());
    QCOMPARE(QByteArray(state.password), QByteArray("n3w-pass").toBase64());

    // Applying the same values again writes and tells nothing.
    form = openProxyPage();
    QVERIFY(form);
    const QDateTime written = QFileInfo(transportFile()).lastModified();
    pressApply(form);
    QCOMPARE(keyringWrites(), writesBefore + 1);
    QCOMPARE(peerFixture<int (*)()>("FixtureNotices")(), 1);
    QCOMPARE(QFileInfo(transportFile()).lastModified(), written);

    // Next start: the form shows what was applied, the password from the
    // keyring.
    stop();
    start(true);
    form = openProxyPage();
    QVERIFY(form);
    QVERIFY(form->findChild<QCheckBox*>("EnableProxy")->isChecked());
    QCOMPARE(form->findChild<QLineEdit*>("ServerProxy")->text(), QString("127.0.0.1"));
    QCOMPARE(form->findChild<QLineEdit*>("PortProxy")->text(), QString("8080"));
    QCOMPARE(form->findChild<QLineEdit*>("LoginProxy")->text(), QString("trader"));
    QCOMPARE(form->findChild<QLineEdit*>("PasswordProxy")->text(), QString("n3w-pass"));
}

void TestProxySettings::connectionTest_data()
{
    QTest::addColumn<QString>("proxy"); // "200", "403" or "absent"
    QTest::addColumn<QStringList>("rows");
    // Beside the peer's own try, its fixed rows and the first ten of the 37
    // rows its third interface claims.
    QStringList fixed{"Fixed good|Ok", "Fixed bad|Wrong"};
    for (int i = 0; i < 10; ++i)
        fixed << QString("Many %1|Ok").arg(i);
    QTest::newRow("the proxy opens the tunnel") << "200" << (QStringList{"Peer server|Ok"} + fixed);
    QTest::newRow("the proxy refuses the tunnel") << "403" << (QStringList{"Peer server|Wrong"} + fixed);
    QTest::newRow("no proxy listens") << "absent" << QStringList();
}

void TestProxySettings::connectionTest()
{
    QFETCH(QString, proxy);
    QFETCH(QStringList, rows);
    LoopbackServer target;
    QVERIFY(target.listen());
    LoopbackServer fakeProxy;
    RefusedPort refused;
    QByteArray asked;
    quint16 proxyPort = refused.port();
    if (proxy != "absent") {
        QVERIFY(fakeProxy.listen());
        proxyPort = fakeProxy.port();
        const QByteArray answer = proxy == "200" ? QByteArray("HTTP/1.0 200 Connection established\r\n\r\n")
                                                 : QByteArray("HTTP/1.0 403 Forbidden\r\n\r\n");
        fakeProxy.onPeer = [answer, &asked](QTcpSocket* peer) {
            auto seen = std::make_shared<QByteArray>();
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, seen, answer, &asked] {
                *seen += peer->readAll();
                if (seen->contains("\r\n\r\n")) {
                    asked += seen->left(seen->indexOf("\r\n"));
                    seen->clear();
                    peer->write(answer);
                }
            });
        };
    }
    start();
    peerFixture<void (*)(int)>("FixtureSetTarget")(target.port());
    QWidget* form = openProxyPage();
    QVERIFY(form);
    form->findChild<QCheckBox*>("EnableProxy")->setChecked(true);
    form->findChild<QLineEdit*>("ServerProxy")->setText("127.0.0.1");
    form->findChild<QLineEdit*>("PortProxy")->setText(QString::number(proxyPort));
    QCOMPARE(form->findChild<QSpinBox*>("Deadline")->value(), 4);

    TestOutcome outcome;
    m_dialogs->queueDialogAction([&outcome](QDialog& dialog) {
        outcome.ran = true;
        dialog.show();
        auto* list = dialog.findChild<QTreeWidget*>("Connections");
        auto* bar = dialog.findChild<QProgressBar*>();
        // The test starts once the dialog runs; it ends closed (the proxy
        // failed) or with its list enabled.
        outcome.ended = QTest::qWaitFor([&] { return !dialog.isVisible() || (list && list->isEnabled()); }, 30000);
        outcome.closedByItself = !dialog.isVisible();
        for (int i = 0; list && i < list->topLevelItemCount(); ++i)
            outcome.rows << list->topLevelItem(i)->text(0) + "|" + list->topLevelItem(i)->text(2);
        outcome.progress = bar ? bar->value() : -1;
        outcome.progressMaximum = bar ? bar->maximum() : -1;
        auto* picture = dialog.findChild<QLabel*>("ProxyPicture");
        outcome.connectedPicture = picture && !picture->pixmap(Qt::ReturnByValue).isNull();
        outcome.shot = dialog.grab().toImage();
        if (dialog.isVisible())
            QTest::mouseClick(dialog.findChild<QPushButton*>("Close"), Qt::LeftButton);
        return dialog.result();
    });
    QTest::mouseClick(form->findChild<QPushButton*>("Test"), Qt::LeftButton);
    QVERIFY(outcome.ran);
    QVERIFY(outcome.ended);
    QStringList sortedRows = outcome.rows;
    sortedRows.sort();
    rows.sort();
    QCOMPARE(sortedRows, rows);
    if (proxy == "absent") {
        // The warning, and no module was asked.
        QVERIFY(outcome.closedByItself);
        QCOMPARE(boxTexts(*m_dialogs), QStringList{"Warning|Connect failure to named proxy server."});
        QCOMPARE(peerFixture<int (*)()>("FixtureAsked")(), 0);
        QVERIFY(!outcome.connectedPicture);
    } else {
        QVERIFY(!outcome.closedByItself);
        QVERIFY(m_dialogs->boxes().isEmpty());
        for (int kind = 0; kind < 3; ++kind)
            QCOMPARE(peerFixture<int (*)(int)>("FixtureAskedOne")(kind), 1);
        QVERIFY(outcome.connectedPicture);
        // Every registered interface was asked.
        QVERIFY(outcome.progressMaximum > 1);
        QCOMPARE(outcome.progress, outcome.progressMaximum);
        QVERIFY(asked.contains("CONNECT 127.0.0.1:" + QByteArray::number(target.port())));
        // What the user sees: the fixed-size dialog with its rows listed.
        QCOMPARE(outcome.shot.size(), QSize(469, 323));
        QSet<QRgb> colours;
        for (int y = 80; y < 250; y += 3)
            for (int x = 15; x < 455; x += 3)
                colours.insert(outcome.shot.pixel(x, y));
        QVERIFY(colours.size() > 2);
    }
    // Trying changes no setting.
    QCOMPARE(peerFixture<int (*)()>("FixtureNotices")(), 0);
}

// "Test" with the real dialogs: the dialog and its warning run their own
// modal loops, as the trader gets them. Each kind of proxy the trader may
// have typed is told within the deadline of one try, and the window is
// usable again.
void TestProxySettings::testRunsInTheRealDialog_data()
{
    QTest::addColumn<QString>("proxy"); // "closed", "silent" or "garbage"
    QTest::newRow("a closed port") << "closed";
    QTest::newRow("a port that accepts and says nothing") << "silent";
    QTest::newRow("a port that answers garbage") << "garbage";
}

void TestProxySettings::testRunsInTheRealDialog()
{
    QFETCH(QString, proxy);
    LoopbackServer target;
    QVERIFY(target.listen());
    LoopbackServer listener;
    quint16 proxyPort = 0;
    if (proxy == "closed") {
        // A port of this test's own: listened on, then closed.
        QVERIFY(listener.listen());
        proxyPort = listener.port();
        listener.close();
    } else {
        QVERIFY(listener.listen());
        proxyPort = listener.port();
        if (proxy == "garbage")
            listener.onPeer = [](QTcpSocket* peer) {
                QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer] {
                    peer->readAll();
                    static const char garbage[] = "\x16\x03\x01\x00\xff garbage \xfe\xfd\r\n\r\n";
                    peer->write(garbage, sizeof(garbage) - 1);
                });
            };
    }
    start();
    peerFixture<void (*)(int)>("FixtureSetTarget")(target.port());
    QWidget* form = openProxyPage();
    QVERIFY(form);
    form->findChild<QCheckBox*>("EnableProxy")->setChecked(true);
    form->findChild<QLineEdit*>("ServerProxy")->setText("127.0.0.1");
    form->findChild<QLineEdit*>("PortProxy")->setText(QString::number(proxyPort));
    const int deadline = form->findChild<QSpinBox*>("Deadline")->value();
    // The real dialogs from here on.
    m_dialogs.reset();

    // What the trader does, from inside the modal loops: answers the
    // warning, and closes the finished test.
    QStringList boxes;
    QStringList rows;
    QImage shot;
    int dialogsSeen = 0;
    QTimer trader;
    trader.setInterval(20);
    QObject::connect(&trader, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->windowTitle() + "|" + box->text();
            if (!box->buttons().isEmpty())
                QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
            return;
        }
        if (!modal || modal->objectName() != "ProxyTest")
            return;
        auto* list = modal->findChild<QTreeWidget*>("Connections");
        if (!list || !list->isEnabled())
            return;
        ++dialogsSeen;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0) + "|" + list->topLevelItem(i)->text(2);
        shot = modal->grab().toImage();
        QTest::mouseClick(modal->findChild<QPushButton*>("Close"), Qt::LeftButton);
    });
    trader.start();
    {
        // The proxy, then one try of the peer: each within the deadline.
        const Watchdog bound(3 * deadline + 60, "the proxy test in the real dialog");
        QTest::mouseClick(form->findChild<QPushButton*>("Test"), Qt::LeftButton);
    }
    trader.stop();
    // The test is over and the window is usable: the page is what is left.
    QCOMPARE(QApplication::activeModalWidget(), form->window());
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY(widget->objectName() != "ProxyTest" || !widget->isVisible());
    QVERIFY(form->window()->isVisible());
    QVERIFY(form->findChild<QPushButton*>("Test")->isEnabled());
    if (proxy == "closed") {
        QCOMPARE(boxes, QStringList{"Warning|Connect failure to named proxy server."});
        QCOMPARE(dialogsSeen, 0);
        QCOMPARE(peerFixture<int (*)()>("FixtureAsked")(), 0);
    } else {
        // The proxy took the connection; its tunnel led nowhere.
        QCOMPARE(boxes, QStringList());
        QCOMPARE(dialogsSeen, 1);
        QVERIFY2(rows.contains("Peer server|Wrong"), qPrintable(rows.join(", ")));
        QVERIFY(!rows.contains("Peer server|Ok"));
        // What the trader sees: the fixed-size dialog with its rows listed.
        QCOMPARE(shot.size(), QSize(469, 323));
        QSet<QRgb> colours;
        for (int y = 80; y < 250; y += 3)
            for (int x = 15; x < 455; x += 3)
                colours.insert(shot.pixel(x, y));
        QVERIFY(colours.size() > 2);
        shot.save(QDir(QCoreApplication::applicationDirPath()).filePath("proxy-test-" + proxy + ".png"));
    }
    QCOMPARE(peerFixture<int (*)()>("FixtureNotices")(), 0);
}

// The port as the trader types it: one outside 1-65535 (or none) is refused
// and told, on Apply and on Test; nothing is written or sent and the page
// stays for the trader to correct it. A port in range is kept.
void TestProxySettings::portAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("stored"); // PortProxy in the file afterwards
    QTest::newRow("0") << "0" << true << true << "3128";
    QTest::newRow("65536") << "65536" << true << true << "3128";
    QTest::newRow("99999") << "99999" << true << true << "3128";
    QTest::newRow("nothing") << "" << true << true << "3128";
    QTest::newRow("8080") << "8080" << true << false << "8080";
    QTest::newRow("65535") << "65535" << true << false << "65535";
    QTest::newRow("1") << "1" << true << false << "1";
    // Typed, then the proxy switched off: the field no longer counts and
    // the stored port stays.
    QTest::newRow("99999, proxy off") << "99999" << false << false << "3128";
}

void TestProxySettings::portAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    QFETCH(bool, refused);
    QFETCH(QString, stored);
    start();
    peerFixture<void (*)(int)>("FixtureSetTarget")(0);
    QWidget* form = openProxyPage();
    QVERIFY(form);
    QWidget* window = form->window();
    const QByteArray before = fileText(transportFile());
    form->findChild<QCheckBox*>("EnableProxy")->setChecked(true);
    form->findChild<QLineEdit*>("ServerProxy")->setText("127.0.0.1");
    auto* port = form->findChild<QLineEdit*>("PortProxy");
    port->clear();
    QTest::keyClicks(port, typed);
    QCOMPARE(port->text(), typed);
    form->findChild<QCheckBox*>("EnableProxy")->setChecked(enabled);
    const QString told = "Warning|Port \"" + typed + "\": the proxy port must be a number from 1 to 65535.";
    QStringList expected;
    auto* test = form->findChild<QPushButton*>("Test");
    if (refused && test->isEnabled()) {
        // Test tries nothing with it (without a port it cannot be pressed).
        m_dialogs->queueBox(fxtest::CScriptedDialogs::press(QMessageBox::Ok));
        QTest::mouseClick(test, Qt::LeftButton);
        QCOMPARE(m_dialogs->dialogCount(), 0);
        expected << told;
        QCOMPARE(boxTexts(*m_dialogs), expected);
    }
    m_dialogs->queueBox(fxtest::CScriptedDialogs::press(QMessageBox::Ok));
    pressApply(form);
    mwiProxyState state;
    askProxyState(state, 0x5a);
    if (refused) {
        expected << told;
        QCOMPARE(boxTexts(*m_dialogs), expected);
        QVERIFY(window->isVisible());
        QCOMPARE(port->text(), typed);
        QCOMPARE(fileText(transportFile()), before);
        QCOMPARE(peerFixture<int (*)()>("FixtureNotices")(), 0);
        QCOMPARE(state.enabled, 0);
        QCOMPARE(state.port, 3128);
        return;
    }
    QVERIFY(m_dialogs->boxes().isEmpty());
    QTRY_VERIFY(!window->isVisible());
    QSettings ini(transportFile(), QSettings::IniFormat);
    QCOMPARE(ini.value("CommonProxy/PortProxy").toString(), stored);
    QCOMPARE(ini.value("CommonProxy/EnableProxy").toString(), QString(enabled ? "1" : "0"));
    QCOMPARE(state.port, stored.toInt());
    QCOMPARE(peerFixture<int (*)()>("FixtureNotices")(), 1);
}

// The test window closes by itself when the proxy cannot be reached (after
// its warning), and the trader's click meant for its Close may come a
// moment late. His Close never stands over a button of the page below, and
// such a click saves nothing: the file keeps the proxy it had. The same
// with a test that ends with its rows listed, the window left by Close.
void TestProxySettings::lateClickOnTheTestsCloseSavesNothing_data()
{
    QTest::addColumn<bool>("closesByItself");
    QTest::newRow("the proxy cannot be reached: the test closes by itself") << true;
    QTest::newRow("the test ends with its rows: closed by Close") << false;
}

void TestProxySettings::lateClickOnTheTestsCloseSavesNothing()
{
    QFETCH(bool, closesByItself);
    LoopbackServer target;
    QVERIFY(target.listen());
    LoopbackServer listener;
    QVERIFY(listener.listen());
    const quint16 proxyPort = listener.port();
    if (closesByItself)
        listener.close();
    start();
    peerFixture<void (*)(int)>("FixtureSetTarget")(target.port());
    QWidget* form = openProxyPage();
    QVERIFY(form);
    const QByteArray fileBefore = [this] {
        QFile file(transportFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    form->findChild<QCheckBox*>("EnableProxy")->setChecked(true);
    form->findChild<QLineEdit*>("ServerProxy")->setText("127.0.0.1");
    form->findChild<QLineEdit*>("PortProxy")->setText(QString::number(proxyPort));
    QPushButton* apply = form->window()->findChild<QPushButton*>("Apply");
    QVERIFY(apply);
    QSignalSpy applied(apply, &QAbstractButton::clicked);
    // The real dialogs from here on.
    m_dialogs.reset();

    // Where the test window's Close stood, on the screen, and what of the
    // page lay under it.
    QPoint closeAt;
    QStringList under;
    QTimer trader;
    trader.setInterval(20);
    QObject::connect(&trader, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (!box->buttons().isEmpty())
                QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
            return;
        }
        if (!modal || modal->objectName() != "ProxyTest")
            return;
        auto* close = modal->findChild<QPushButton*>("Close");
        if (closeAt.isNull()) {
            closeAt = close->mapToGlobal(close->rect().center());
            const QRect closeRect(close->mapToGlobal(QPoint(0, 0)), close->size());
            for (QAbstractButton* button : form->window()->findChildren<QAbstractButton*>())
                if (button->window() == form->window() && button->isVisible() &&
                    QRect(button->mapToGlobal(QPoint(0, 0)), button->size()).intersects(closeRect))
                    under << button->objectName() + " " + button->text();
        }
        auto* list = modal->findChild<QTreeWidget*>("Connections");
        if (!closesByItself && list && list->isEnabled())
            QTest::mouseClick(close, Qt::LeftButton);
    });
    trader.start();
    {
        const Watchdog bound(3 * form->findChild<QSpinBox*>("Deadline")->value() + 60, "the proxy test");
        QTest::mouseClick(form->findChild<QPushButton*>("Test"), Qt::LeftButton);
    }
    trader.stop();
    QVERIFY(!closeAt.isNull());
    QVERIFY2(under.isEmpty(), qPrintable(under.join(", ")));
    // The click meant for Close, a moment late: on whatever the screen shows
    // there now.
    QWidget* window = form->window();
    const QPoint local = window->mapFromGlobal(closeAt);
    QWidget* taker = window->rect().contains(local) ? window->childAt(local) : nullptr;
    if (taker)
        QTest::mouseClick(taker, Qt::LeftButton, Qt::NoModifier, taker->mapFromGlobal(closeAt));
    QCOMPARE(applied.count(), 0);
    QFile file(transportFile());
    const QByteArray fileAfter = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    QCOMPARE(fileAfter, fileBefore);
    QCOMPARE(peerFixture<int (*)()>("FixtureNotices")(), 0);
}

QTEST_MAIN(TestProxySettings)
#include "tst_proxysettings.moc"
