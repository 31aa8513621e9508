// The profile name and password dialogs: the 20-character cut, when OK is
// usable, every refusal with its box and the edits it empties, the change
// form's fixed name, the password question's answers (profile password,
// root password, no password, a plain password kept as a hash from then
// on), one run each in a real nested loop, and both as the trader sees them.
#include "modules/mainwindow/maintexts.h"
#include "modules/mainwindow/shared/fxlineedit.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/startup/mynameuser.h"
#include "modules/mainwindow/startup/mypassworddlg.h"
#include "modules/mainwindow/startup/profilepassword.h"

#include "modkit/records/coremessages.h"
#include "modkit/testing/enterkeys.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <functional>

#include <memory>

// Drives the two dialogs both ways: by calling ExitControl() directly, which reaches cases a
// disabled OK would hide, and through exec() with real clicks and keys sent from a zero timer.
// init() starts the module against a scripted core whose log function is captureLog(), so whatever
// the dialogs log lands in g_log. Message boxes are recorded by the scripted dialogs, and a test
// compares their title, text and buttons. Names are judged by a function passed to the name
// dialog, passwords by ProfilePassword and rootCheck().
FX_DECLARE_MODULE(CMainWindowModule)

namespace {
class MainTexts : public QTranslator
{
public:
    QString translate(const char*, const char* key, const char*, int) const override
    {
        // Searches from the end, so the later of two entries with the same key wins. A key not
        // found gives a null string, and Qt looks further.
        for (int i = mainWindowTextCount() - 1; i >= 0; --i)
            if (qstrcmp(mainWindowTextKey(i), key) == 0)
                return QString::fromUtf8(mainWindowText(i));
        return QString();
    }
    // A QTranslator with no file loaded counts as empty; this one has texts all the same.
    bool isEmpty() const override { return false; }
};

// Finds an edit by its object name. The result is null when no such edit exists, and the callers
// use it unchecked.
QLineEdit* edit(QWidget& dialog, const char* name)
{
    return dialog.findChild<QLineEdit*>(name);
}

// An owned copy of one log record, so it can be examined after the logging call has returned.
struct Logged
{
    int type;
    int level;
    QString text;
};
// Global because the log function is handed over as a plain function pointer, which cannot carry a
// test object with it.
QList<Logged> g_log;
int captureLog(const coreLogRecord* record)
{
    // A record may come without text; it is kept with an empty string. Otherwise the
    // zero-terminated UTF-16 text is copied.
    g_log << Logged{record->type, record->level,
                    record->text ? QString::fromUtf16(reinterpret_cast<const char16_t*>(record->text)) : QString()};
    return 0;
}

// The root password for all these tests is "root-secret", compared as UTF-8 bytes. The password
// dialog gets this function and never sees the password itself.
bool rootCheck(const QString& entered)
{
    return ProfilePassword::constantTimeEquals(entered.toUtf8(), QByteArray("root-secret"));
}
} // namespace

class TestProfileDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<fxtest::CFakeCore> m_core;
    std::unique_ptr<fxtest::CScriptedDialogs> m_dialogs;
    MainTexts m_texts;

private slots:
    void initTestCase()
    {
        QCoreApplication::installTranslator(&m_texts);
        // PBKDF2's cost grows with its rounds, and a hash is made in many rows, and anew for each
        // Tab place in enterNeverAsksForHelp(). Set once, this holds for the whole run.
        ProfilePassword::setRounds(1000);
    }
    void cleanupTestCase() { QCoreApplication::removeTranslator(&m_texts); }
    void init()
    {
        m_env.reset(new fxtest::TestEnvironment());
        m_core.reset(new fxtest::CFakeCore());
        m_core->Attach(module);
        m_dialogs.reset(new fxtest::CScriptedDialogs());
        // Must be answered before the module is started below, so that it can be given
        // captureLog(). The wparam is the address of the function pointer to fill in.
        m_core->Answer(CORE_GET_LOG_FUNCTION, [](void*, FX_WPARAM wparam, FX_LPARAM) {
            *reinterpret_cast<FX_LOG_FUNCTION*>(wparam) = &captureLog;
            return 0;
        });
        ReceiveMessage(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        ReceiveMessage(nullptr, CORE_START_MODULE, 0, 0);
        // Drops what starting up has logged; each test sees only the lines it causes itself.
        g_log.clear();
    }
    void cleanup()
    {
        m_dialogs.reset();
        m_core.reset();
        m_env.reset();
    }

    void nameFieldsCutAndOk_data();
    void nameFieldsCutAndOk();
    void nameRefusals_data();
    void nameRefusals();
    void changeFormKeepsTheName();
    void nameDialogInItsOwnLoop();
    void passwordQuestion_data();
    void passwordQuestion();
    void passwordQuestionInItsOwnLoop();
    void dialogWindows();
    void logHoldsRefusalsOnly();
    void editMenusInTheModulesWords();
    void enterNeverAsksForHelp_data();
    void enterNeverAsksForHelp();
};

// "ok" is the state of the OK button once all three fields are filled in. The last row has two
// different passwords and still enables it: the button only needs text in each field, and the
// comparison waits for ExitControl().
void TestProfileDialogs::nameFieldsCutAndOk_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("ok");
    // 25 letters, of which the first 20, "a" to "t", must remain.
    const QString long25 = "abcdefghijklmnopqrstuvwxy";
    QTest::newRow("all three long") << long25 << long25 << long25 << true;
    QTest::newRow("no repetition") << "Ann"
                                   << "pw" << QString() << false;
    QTest::newRow("no name") << QString() << "pw"
                             << "pw" << false;
    QTest::newRow("all short") << "Ann"
                               << "pw"
                               << "px" << true;
}

void TestProfileDialogs::nameFieldsCutAndOk()
{
    QFETCH(QString, name);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, ok);
    // The function says whether a name may be taken; here every name may.
    CMyNameUser dialog(
        module, [](const QString&) { return true; }, nullptr);
    // The form opens empty, so OK must start out disabled.
    QVERIFY(!dialog.findChild<QPushButton*>("buttonOk")->isEnabled());
    edit(dialog, "EditNameUser")->setText(name);
    edit(dialog, "EditPass1")->setText(first);
    edit(dialog, "EditPass2")->setText(second);
    QCOMPARE(edit(dialog, "EditNameUser")->text(), name.left(20));
    QCOMPARE(edit(dialog, "EditPass1")->text(), first.left(20));
    QCOMPARE(edit(dialog, "EditPass2")->text(), second.left(20));
    // The members have to follow the edits at once, with the same cut, before any button is
    // pressed.
    QCOMPARE(dialog.m_nameUser, name.left(20));
    QCOMPARE(dialog.m_pass1, first.left(20));
    QCOMPARE(dialog.m_pass2, second.left(20));
    QCOMPARE(dialog.findChild<QPushButton*>("buttonOk")->isEnabled(), ok);
}

// "nameAfter" shows which refusals cost the name: an empty or existing name leaves the field
// empty, while differing passwords leave the name standing.
void TestProfileDialogs::nameRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::addColumn<QString>("nameAfter");
    QTest::newRow("empty name") << QString() << "pw"
                                << "pw"
                                << "User name is empty" << QString();
    QTest::newRow("existing name") << "Ann"
                                   << "pw"
                                   << "pw"
                                   << "User already exists" << QString();
    // The function in nameRefusals() refuses exactly "Ann", so this row is refused only if the
    // dialog drops the leading blank before it asks.
    QTest::newRow("existing name with a blank") << " Ann"
                                                << "pw"
                                                << "pw"
                                                << "User already exists" << QString();
    // Names differ by letter case: "ann" is free although "Ann" exists.
    QTest::newRow("other letter case") << "ann"
                                       << "pw"
                                       << "pw" << QString() << "ann";
    QTest::newRow("passwords differ") << "Bob"
                                      << "secret1"
                                      << "secret2"
                                      << "Wrong password"
                                      << "Bob";
    // Characters an 8-bit form cannot hold would both become "?".
    QTest::newRow("unheld characters differ")
        << "Bob" << QString(QChar(0x4e00)) << QString(QChar(0x4e01)) << "Wrong password"
        << "Bob";
    QTest::newRow("accepted") << "Bob"
                              << "secret"
                              << "secret" << QString() << "Bob";
}

void TestProfileDialogs::nameRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, refusal);
    QFETCH(QString, nameAfter);
    CMyNameUser dialog(
        module, [](const QString& wanted) { return wanted != "Ann"; }, nullptr);
    edit(dialog, "EditNameUser")->setText(name);
    edit(dialog, "EditPass1")->setText(first);
    edit(dialog, "EditPass2")->setText(second);
    // Called directly because an empty name keeps OK disabled, and that refusal could not be
    // reached by a click.
    dialog.ExitControl();
    // An accepted form closes without a box and leaves name and password in the members, where the
    // caller reads them.
    if (refusal.isEmpty()) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(m_dialogs->boxes().isEmpty());
        QCOMPARE(dialog.m_nameUser, name);
        QCOMPARE(dialog.m_pass2, second);
        return;
    }
    // Rejected is also a QDialog's result before it has ended, so this shows that the form was not
    // accepted.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(m_dialogs->boxes().size(), 1);
    QCOMPARE(m_dialogs->boxes().first().title, QString("Error!"));
    QCOMPARE(m_dialogs->boxes().first().text, refusal);
    QCOMPARE(m_dialogs->boxes().first().buttons, QStringList{"OK"});
    // OK is the only button, so it has to serve both Enter and Escape.
    QCOMPARE(m_dialogs->boxes().first().defaultButton, QString("OK"));
    QCOMPARE(m_dialogs->boxes().first().escapeButton, QString("OK"));
    QCOMPARE(edit(dialog, "EditNameUser")->text(), nameAfter);
    // Both passwords go after any refusal, in the edits and in the members. OK is disabled again
    // as a consequence, since it needs text in all fields.
    QVERIFY(edit(dialog, "EditPass1")->text().isEmpty());
    QVERIFY(edit(dialog, "EditPass2")->text().isEmpty());
    QVERIFY(dialog.m_pass1.isEmpty() && dialog.m_pass2.isEmpty());
    QVERIFY(!dialog.findChild<QPushButton*>("buttonOk")->isEnabled());
}

void TestProfileDialogs::changeFormKeepsTheName()
{
    // A name in place of the checking function selects the change form, which shows the name in a
    // disabled edit and asks for passwords only.
    CMyNameUser dialog(module, QString("Ann"), nullptr);
    QCOMPARE(edit(dialog, "EditNameUser")->text(), QString("Ann"));
    QVERIFY(!edit(dialog, "EditNameUser")->isEnabled());
    QVERIFY(edit(dialog, "EditPass1")->text().isEmpty());
    QVERIFY(!dialog.findChild<QPushButton*>("buttonOk")->isEnabled());
    edit(dialog, "EditPass1")->setText("new");
    // One password is not enough; OK waits for the repetition even though the name is already
    // there.
    QVERIFY(!dialog.findChild<QPushButton*>("buttonOk")->isEnabled());
    edit(dialog, "EditPass2")->setText("new");
    QVERIFY(dialog.findChild<QPushButton*>("buttonOk")->isEnabled());
    dialog.ExitControl();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.m_nameUser, QString("Ann"));
    QCOMPARE(dialog.m_pass2, QString("new"));
    // The caller reads m_pass2 first and wipes afterwards: the call empties the members as well as
    // the edits.
    dialog.wipeTexts();
    QVERIFY(dialog.m_pass1.isEmpty() && dialog.m_pass2.isEmpty());
    QVERIFY(edit(dialog, "EditPass2")->text().isEmpty());
}

void TestProfileDialogs::nameDialogInItsOwnLoop()
{
    CMyNameUser dialog(
        module, [](const QString&) { return true; }, nullptr);
    // Queued before exec(), because the refusal's box appears in the middle of the click below and
    // must be answered there for the click to return.
    m_dialogs->queueBox(fxtest::CScriptedDialogs::click(0));
    // Runs as soon as the dialog's own loop has started.
    QTimer::singleShot(0, &dialog, [&] {
        edit(dialog, "EditNameUser")->setText("Carl");
        edit(dialog, "EditPass1")->setText("one");
        edit(dialog, "EditPass2")->setText("two");
        QTest::mouseClick(dialog.findChild<QPushButton*>("buttonOk"), Qt::LeftButton);
        // Refused: still open, passwords emptied; typed again, it closes.
        QVERIFY(dialog.isVisible());
        // Only the passwords are typed again: after differing passwords the name "Carl" is still
        // in its field.
        edit(dialog, "EditPass1")->setText("same");
        edit(dialog, "EditPass2")->setText("same");
        QTest::mouseClick(dialog.findChild<QPushButton*>("buttonOk"), Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // One box for the first click and none for the second.
    QCOMPARE(m_dialogs->boxes().size(), 1);
    QCOMPARE(dialog.m_nameUser, QString("Carl"));
    QCOMPARE(dialog.m_pass2, QString("same"));
}

// "stored" is what the profile holds: nothing, a hash, a plain password or an unusable hash.
// "upgraded" is true only where the dialog must offer a new hash to keep.
void TestProfileDialogs::passwordQuestion_data()
{
    QTest::addColumn<QString>("stored"); // "#hash:" hashes the rest
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("upgraded");
    QTest::newRow("no password, empty entry") << QString() << QString() << true << false;
    // Without a stored password the entry does not matter; any text is accepted.
    QTest::newRow("no password, any entry") << QString() << "abc" << true << false;
    QTest::newRow("profile password") << "#hash:pw1"
                                      << "pw1" << true << false;
    QTest::newRow("root password") << "#hash:pw1"
                                   << "root-secret" << true << false;
    QTest::newRow("other case") << "#hash:pw1"
                                << "PW1" << false << false;
    QTest::newRow("empty entry") << "#hash:pw1" << QString() << false << false;
    // A plain password still opens the profile, and its hash is then offered through
    // upgradedPassword().
    QTest::newRow("plain password") << "pw1"
                                    << "pw1" << true << true;
    // The root password opens the profile but is not the profile's own, so no hash may be made of
    // it.
    QTest::newRow("plain, root password") << "pw1"
                                          << "root-secret" << true << false;
    QTest::newRow("plain, wrong") << "pw1"
                                  << "pw2" << false << false;
    // The text begins like a hash but cannot be used as one. It must not be treated as a plain
    // password: entering the very same text is refused.
    QTest::newRow("unusable, own text") << "pbkdf2-sha256$9$x$y"
                                        << "pbkdf2-sha256$9$x$y" << false << false;
    // The root password still opens a profile whose stored hash is unusable.
    QTest::newRow("unusable, root password") << "pbkdf2-sha256$9$x$y"
                                             << "root-secret" << true << false;
}

void TestProfileDialogs::passwordQuestion()
{
    QFETCH(QString, stored);
    QFETCH(QString, entered);
    QFETCH(bool, accepted);
    QFETCH(bool, upgraded);
    // The mark is six characters long, so mid(6) leaves the password: "#hash:pw1" becomes the hash
    // of "pw1".
    if (stored.startsWith("#hash:"))
        stored = ProfilePassword::hash(stored.mid(6));
    CMyPasswordDlg dialog(module, stored, &rootCheck, nullptr);
    // Searched by type alone, which also finds an edit without an object name.
    QLineEdit* entry = dialog.findChild<QLineEdit*>();
    QCOMPARE(entry->echoMode(), QLineEdit::Password);
    entry->setText(entered);
    dialog.ExitControl();
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(!dialog.upgradedPassword().isEmpty(), upgraded);
    if (upgraded) {
        QVERIFY(dialog.upgradedPassword().startsWith("pbkdf2-sha256$"));
        // The new hash is checked by matching the entry against it, not by comparing texts.
        QVERIFY(ProfilePassword::matches(dialog.upgradedPassword(), entered));
    }
    // Whichever way it ended, the entry is gone from the edit.
    QVERIFY(entry->text().isEmpty());
    if (accepted) {
        QVERIFY(m_dialogs->boxes().isEmpty());
        return;
    }
    // Every refusal shows the same single box, whether the entry was empty, wrong or met an
    // unusable hash.
    QCOMPARE(m_dialogs->boxes().size(), 1);
    QCOMPARE(m_dialogs->boxes().first().title, QString("Error"));
    QCOMPARE(m_dialogs->boxes().first().text, QString("Wrong password"));
    QCOMPARE(m_dialogs->boxes().first().buttons, QStringList{"OK"});
}

void TestProfileDialogs::passwordQuestionInItsOwnLoop()
{
    CMyPasswordDlg dialog(module, ProfilePassword::hash("pw1"), &rootCheck, nullptr);
    // Answers the one box that the wrong entry brings up; without it waiting in the queue the key
    // press below would have no scripted click.
    m_dialogs->queueBox(fxtest::CScriptedDialogs::click(0));
    QLineEdit* entry = dialog.findChild<QLineEdit*>();
    QTimer::singleShot(0, &dialog, [&] {
        QTest::keyClicks(entry, "wrong");
        // Return goes to the edit, as when a user types, and has to reach the same check that the
        // other tests call directly.
        QTest::keyClick(entry, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        // Were the wrong entry left standing, the next keys would be added to it and give
        // "wrongpw1".
        QVERIFY(entry->text().isEmpty());
        QTest::keyClicks(entry, "pw1");
        QTest::keyClick(entry, Qt::Key_Return);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(m_dialogs->boxes().size(), 1);
}

void TestProfileDialogs::dialogWindows()
{
    CMyNameUser name(
        module, [](const QString&) { return true; }, nullptr);
    name.show();
    // The picture is taken only after the window system has shown the window.
    QVERIFY(QTest::qWaitForWindowExposed(&name));
    const QImage namePicture = name.grab().toImage();
    namePicture.save(QCoreApplication::applicationDirPath() + "/grab_mynameuser.png");
    QCOMPARE(namePicture.size(), QSize(321, 138));
    QCOMPARE(name.objectName(), QString("dNameUser"));
    // The three edits stand 25 pixels apart and end at 160 + 155 = 315, the same right edge as the
    // button row with 5 + 310.
    QCOMPARE(edit(name, "EditNameUser")->geometry(), QRect(160, 5, 155, 20));
    QCOMPARE(edit(name, "EditPass1")->geometry(), QRect(160, 30, 155, 20));
    QCOMPARE(edit(name, "EditPass2")->geometry(), QRect(160, 55, 155, 20));
    QCOMPARE(edit(name, "EditPass2")->echoMode(), QLineEdit::Password);
    QCOMPARE(name.findChild<QWidget*>("Layout1")->geometry(), QRect(5, 100, 310, 33));
    // The edits are drawn white inside, the window around them is not.
    QCOMPARE(namePicture.pixelColor(160 + 150, 5 + 10), QColor(Qt::white));
    // The point 155, 90 lies left of the edits and between the last one, which ends above y 75,
    // and the button row, which starts at 100.
    QVERIFY(namePicture.pixelColor(155, 90) != QColor(Qt::white));
    // Help, spacer, OK, Cancel from left to right.
    const int help = name.findChild<QPushButton*>("buttonHelp")->x();
    const int ok = name.findChild<QPushButton*>("buttonOk")->x();
    const int cancel = name.findChild<QPushButton*>("buttonCancel")->x();
    QVERIFY(help < ok && ok < cancel);

    CMyPasswordDlg password(module, QString(), &rootCheck, nullptr);
    password.show();
    QVERIFY(QTest::qWaitForWindowExposed(&password));
    const QImage passwordPicture = password.grab().toImage();
    passwordPicture.save(QCoreApplication::applicationDirPath() + "/grab_mypassworddlg.png");
    QCOMPARE(passwordPicture.size(), QSize(300, 84));
    // The position is that of the widget around the edit, not of the edit itself, so the parent is
    // measured.
    QCOMPARE(password.findChild<QLineEdit*>()->parentWidget()->geometry(), QRect(115, 10, 180, 20));
    QCOMPARE(passwordPicture.pixelColor(115 + 170, 10 + 10), QColor(Qt::white));
}

// Causes one refusal in each dialog, then reads everything that was logged. The typed words are
// chosen so that "Geheim" and "Falsch" can come from nowhere but the password fields.
void TestProfileDialogs::logHoldsRefusalsOnly()
{
    {
        CMyNameUser dialog(
            module, [](const QString&) { return true; }, nullptr);
        edit(dialog, "EditNameUser")->setText("Dora");
        edit(dialog, "EditPass1")->setText("Geheim-7");
        edit(dialog, "EditPass2")->setText("Geheim-8");
        dialog.ExitControl();
    }
    {
        // The entry below is neither the profile's password nor the root password, so it must be
        // refused.
        CMyPasswordDlg dialog(module, ProfilePassword::hash("Geheim-7"), &rootCheck, nullptr);
        dialog.findChild<QLineEdit*>()->setText("Falsch-9");
        dialog.ExitControl();
    }
    QCOMPARE(m_dialogs->boxes().size(), 2);
    QStringList texts;
    // Every captured line is searched, not just the refusals, so a password in any message fails
    // the test.
    for (const Logged& entry : g_log) {
        texts << entry.text;
        QVERIFY2(!entry.text.contains("Geheim") && !entry.text.contains("Falsch"), qPrintable(entry.text));
    }
    int refusals = 0;
    // Matched by the whole text: each refusal has to be its own line, with type 0 and level 2, and
    // nothing added.
    for (const Logged& entry : g_log)
        if (entry.text == "Wrong password") {
            ++refusals;
            QCOMPARE(entry.type, 0);
            QCOMPARE(entry.level, 2);
        }
    // On failure all the logged texts are printed, since the count alone would not tell what was
    // logged instead.
    QVERIFY2(refusals == 2, qPrintable(texts.join(" | ")));
}

void TestProfileDialogs::editMenusInTheModulesWords()
{
    // A language whose menu words differ from the edit's own defaults.
    class German : public QTranslator
    {
    public:
        QString translate(const char*, const char* key, const char*, int) const override
        {
            // Just two keys are answered. For all others the null string sends Qt on to the texts
            // installed in initTestCase(), because the translator installed last is asked first.
            if (qstrcmp(key, "M0301") == 0)
                return QString("Leeren");
            return qstrcmp(key, "M0053") == 0 ? QString("Rückgängig") : QString();
        }
        bool isEmpty() const override { return false; }
    } german;
    QCoreApplication::installTranslator(&german);
    // Both dialogs are built while the German words are installed.
    CMyNameUser name(
        module, [](const QString&) { return true; }, nullptr);
    CMyPasswordDlg password(module, QString(), &rootCheck, nullptr);
    // Removed before the menus are read, so the German texts found below must have been taken
    // while the dialogs were built.
    QCoreApplication::removeTranslator(&german);
    QList<CFxLineEdit*> edits = name.findChildren<CFxLineEdit*>();
    // Three edits in the name dialog and one in the password dialog; the count makes sure the loop
    // below leaves none out.
    QCOMPARE(edits.size(), 3);
    edits << password.findChildren<CFxLineEdit*>();
    QCOMPARE(edits.size(), 4);
    for (CFxLineEdit* edit : edits) {
        QCOMPARE(edit->popupMenuText(0), QString("Rückgängig"));
        QCOMPARE(edit->popupMenuText(5), QString("Leeren"));
        QCOMPARE(edit->popupMenuText(6), QString("Select all"));
    }
}

// Enter ends each dialog, run in its own loop, wherever Tab put the focus:
// on Help too it does what OK does. Help opens its page on a click or Space
// only, never on Enter.
void TestProfileDialogs::enterNeverAsksForHelp_data()
{
    QTest::addColumn<bool>("name");
    QTest::newRow("profile name") << true;
    QTest::newRow("profile password") << false;
}

// First counts how many places Tab can reach, then runs a new dialog for each of them and presses
// Return there. Tab counts from 0 to places - 1 visit them all.
void TestProfileDialogs::enterNeverAsksForHelp()
{
    QFETCH(bool, name);
    int places = 0;
    // Runs the dialog, filled in, and presses Return after `tabs` Tab (with
    // `tabs` below 0 it counts the places Tab reaches and ends the dialog).
    const std::function<int(int)> run = [&](int tabs) {
        // A new dialog for every run, so the focus starts at the same place and no earlier result
        // or text remains.
        std::unique_ptr<QDialog> dialog;
        if (name)
            dialog.reset(new CMyNameUser(
                module, [](const QString&) { return true; }, nullptr));
        else
            dialog.reset(new CMyPasswordDlg(module, ProfilePassword::hash("pw1"), &rootCheck, nullptr));
        QDialog* page = dialog.get();
        // The lambda uses run()'s locals by reference, which holds because exec() below does not
        // return before the dialog has ended.
        QTimer::singleShot(0, page, [&, page] {
            page->activateWindow();
            // Keys reach the focused widget only in an active window. If the window does not
            // become active, the code -2 ends the run and no check below accepts it.
            if (!QTest::qWaitForWindowActive(page)) {
                page->done(-2);
                return;
            }
            if (name) {
                edit(*page, "EditNameUser")->setText("Dora");
                edit(*page, "EditPass1")->setText("same");
                edit(*page, "EditPass2")->setText("same");
            } else {
                page->findChild<QLineEdit*>()->setText("pw1");
            }
            // Counted after the fields are filled: a disabled button takes no focus, so in the
            // name dialog OK would be missing from the count before that.
            if (tabs < 0) {
                places = fxtest::tabPlaces(page);
                page->done(-1);
                return;
            }
            fxtest::returnAfterTabs(page, tabs);
            // Still visible means that Return ended nothing. Closing with -1 lets exec() return,
            // so the test fails instead of hanging.
            if (page->isVisible())
                page->done(-1);
        });
        return page->exec();
    };
    QCOMPARE(run(-1), -1);
    // Fewer places would mean that Tab does not reach all the controls, and the loop below would
    // prove little.
    QVERIFY2(places >= 4, qPrintable(QString::number(places)));
    for (int tabs = 0; tabs < places; ++tabs) {
        const int result = run(tabs);
        // Rejected is allowed because Return on Cancel presses Cancel. The codes -1 and -2 are
        // neither and mark a run that Return did not end.
        QVERIFY2(result == QDialog::Accepted || result == QDialog::Rejected,
                 qPrintable(QString("after %1 Tab: %2").arg(tabs).arg(result)));
        QVERIFY2(m_core->Count(CORE_SHOW_HELP) == 0, qPrintable(QString("help after %1 Tab").arg(tabs)));
    }
    // Help still answers Space.
    if (name) {
        CMyNameUser dialog(
            module, [](const QString&) { return true; }, nullptr);
        dialog.show();
        // Space presses a focused button directly, without going through a dialog's default
        // button.
        QTest::keyClick(dialog.findChild<QPushButton*>("buttonHelp"), Qt::Key_Space);
    } else {
        CMyPasswordDlg dialog(module, QString(), &rootCheck, nullptr);
        dialog.show();
        QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
        QVERIFY(!buttons.isEmpty());
        // The first button of the row is Help.
        QTest::keyClick(buttons.first(), Qt::Key_Space);
    }
    // Exactly one request in the whole test, and it came from Space. It also proves that this is
    // the message Help sends, so the zero counts above mean something.
    QCOMPARE(m_core->Count(CORE_SHOW_HELP), 1);
}

QTEST_MAIN(TestProfileDialogs)
#include "tst_profiledialogs.moc"
