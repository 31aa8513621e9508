// The main-window module in a real core beside a peer module: the About box
// with every loaded module, the separators across a restart, the skin
// announcement and the common skin data the peer's dealing skin takes, the
// English texts of the module's keys, and the peer's settings page in the
// task panel.
#include "core/app/core.h"
#include "core/i18n/translator.h"
#include "core/testing/fixturehost.h"
#include "core/testing/xercesscope.h"
#include "modkit/gui/dialogprovider.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/testenvironment.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QLibrary>
#include <QMainWindow>
#include <QPointer>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {
// Matches by object name and by class name as text, since inherits() compares against the
// meta-object's class name and so needs no header for CMainWindow. Returns null when no such
// window exists, which start() checks.
QMainWindow* findMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "Vormi main window" && widget->inherits("CMainWindow"))
            return qobject_cast<QMainWindow*>(widget);
    return nullptr;
}

// Looks up a function exported by the peer module. The type T must match the export exactly, as
// the cast checks nothing. The temporary QLibrary does not unload the library when it is
// destroyed, so the returned pointer stays usable. An export that is not found gives null.
template <typename T> T peer(const char* name)
{
    return reinterpret_cast<T>(QLibrary(fixturePath("fxfix_mainwindowpeer")).resolve(name));
}

// Answers every modal dialog at once, after looking at it on screen.
class CLookingProvider : public CDialogProvider
{
public:
    // Everything the tests compare is copied out while the dialog is open, so no test needs the
    // dialog itself after execDialog() has returned.
    QImage picture;
    QString title;
    QSize size;
    QSize minimum;
    QSize maximum;
    Qt::WindowFlags flags;
    QList<QStringList> rows;
    QStringList headers;
    QString versionText;
    QString profile;
    // Counts the dialogs since this provider was last overwritten with a fresh one.
    int dialogs = 0;
    bool exposed = false;

    int execMessageBox(QMessageBox&) override { return -1; }
    int execDialog(QDialog& dialog) override
    {
        // Uses show() instead of exec(), so no nested modal loop waits for a user. Waiting for
        // exposure lets layout and painting happen before the picture and sizes are taken; a
        // timeout only leaves exposed false, for the test to judge.
        ++dialogs;
        dialog.show();
        exposed = QTest::qWaitForWindowExposed(&dialog);
        picture = dialog.grab().toImage();
        title = dialog.windowTitle();
        size = dialog.size();
        minimum = dialog.minimumSize();
        maximum = dialog.maximumSize();
        flags = dialog.windowFlags();
        // Without a list of this name rows and headers stay empty, and the row count check in the
        // test fails.
        if (auto* list = dialog.findChild<QTreeWidget*>("pListModules")) {
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QStringList row;
                for (int c = 0; c < 5; ++c)
                    row << list->topLevelItem(i)->text(c);
                rows << row;
            }
            for (int c = 0; c < 5; ++c)
                headers << list->headerItem()->text(c);
        }
        // QTextBrowser derives from QTextEdit, so the headline has to be found by name; a search
        // by the base type alone could return the profile browser.
        if (auto* headline = dialog.findChild<QTextEdit*>("txtEdCompanyProfile"))
            versionText = headline->toPlainText();
        if (auto* browser = dialog.findChild<QTextBrowser*>())
            profile = browser->toPlainText();
        return QDialog::Accepted;
    }
    // An empty name is what Qt's own file dialogs return when the user cancels.
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
};
} // namespace

class TestMainWindowSession : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;
    // Members are destroyed in reverse order, so the core goes before the environment that holds
    // its directories, and the Xerces scope outlives both.
    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<CCore> m_core;
    // Turns null by itself when the window is deleted, which is what stop() waits for.
    QPointer<QMainWindow> m_window;
    CLookingProvider m_dialogs;

    // Brings up a whole core with both modules and its main window. The checks inside return from
    // start() only, not from the test that called it.
    void start()
    {
        // An environment that already exists is kept. That makes stop() followed by start() a
        // restart on the same files, and lets a test prepare files before the first start.
        if (!m_env)
            m_env.reset(new fxtest::TestEnvironment());
        QVERIFY(m_env->IsValid());
        m_core.reset(new CCore());
        m_core->SetPaths(m_env->Path() + "/root", m_env->Home());
        QDir().mkpath(m_env->Path() + "/root/share/apps/quarneforex/etc");
        QCOMPARE(m_core->LoadModule(FX_MAINWINDOW_MODULE, nullptr), 0);
        QCOMPARE(m_core->LoadModule(fixturePath("fxfix_mainwindowpeer"), nullptr), 0);
        // The translator is fetched from the core, so stop() must take it out of the application
        // while the core still exists.
        QApplication::installTranslator(m_core->Translator());
        m_core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        m_core->CreateInterfaces(0, nullptr);
        m_core->StartModules(0, nullptr);
        QCOMPARE(m_core->RunMainWindow(0, nullptr), 0);
        m_window = findMainWindow();
        QVERIFY(m_window);
    }

    // Shuts down in the reverse direction: window, modules, translator, core. Works after a start
    // that broke off early, since a null window and a null core are both passed over. The
    // environment is left alone, so start() can follow.
    void stop()
    {
        if (m_window)
            m_window->close();
        // Keeps the event loop running until the closed window is really deleted; the modules are
        // stopped only after that.
        QTRY_VERIFY(m_window.isNull());
        if (m_core) {
            m_core->StopModules();
            QApplication::removeTranslator(m_core->Translator());
        }
        m_core.reset();
    }

    // Looked up anew on each call, because a restart replaces the core and a pointer kept from
    // before would belong to the old one.
    void* mainWindowInterface()
    {
        return m_core->FirstInterface(iface::MainWindow, iface::OwnerTolmar, iface::MainWindowObject);
    }

    // The fields begin at -1, a value no test expects, so a message that fills nothing in cannot
    // pass for a valid answer.
    mwiSeparators readSeparators()
    {
        mwiSeparators record{-1, -1};
        m_core->SendMessage(mainWindowInterface(), MWI_READ_SEPARATORS, reinterpret_cast<FX_WPARAM>(&record), 0);
        return record;
    }

private slots:
    // The provider is registered by address once for the whole run. Tests may overwrite the
    // contents of m_dialogs, but the object itself has to stay in place until cleanupTestCase().
    void initTestCase() { fx::SetDialogProvider(&m_dialogs); }
    void cleanupTestCase() { fx::SetDialogProvider(nullptr); }
    // Qt Test runs this after each test function and each data row, failed ones included. The core
    // is stopped first, as its paths lie inside the environment.
    void cleanup()
    {
        if (m_core)
            stop();
        m_env.reset();
    }

    void aboutListsEveryModule();
    void separatorsSurviveRestart_data();
    void separatorsSurviveRestart();
    void skinAnnouncedAndLent();
    void englishTexts_data();
    void englishTexts();
    void peerPageInTaskPanel_data();
    void peerPageInTaskPanel();
};

void TestMainWindowSession::aboutListsEveryModule()
{
    start();
    // Cleared after start(), so a dialog answered during startup would not be counted.
    m_dialogs = CLookingProvider();
    QCOMPARE(m_core->SendMessage(mainWindowInterface(), MWI_SHOW_ABOUT_INFO, 0, 0), 0);
    QCOMPARE(m_dialogs.dialogs, 1);
    QVERIFY(m_dialogs.exposed);

    // The core first, then the modules in load order; shown sorted by name.
    QCOMPARE(m_dialogs.rows.size(), 3);
    // QString's operator< compares code units, so capitals sort before small letters whatever the
    // locale.
    QStringList names;
    for (const QStringList& row : m_dialogs.rows)
        names << row[0];
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(names, sorted);
    QCOMPARE(m_dialogs.headers, (QStringList{"Name", "Version", "Build", "Core version", "Module description"}));

    // Rows are found by name, not by position. A missing module leaves its row empty and fails the
    // comparison below.
    QStringList peerRow;
    QStringList mainRow;
    for (const QStringList& row : m_dialogs.rows) {
        if (row[0] == "Alpha peer")
            peerRow = row;
        if (row[0] == "Zerv.Main graphic user interface module")
            mainRow = row;
    }
    // Written in UTF-8, shown as written.
    QCOMPARE(peerRow, (QStringList{"Alpha peer", "3.2.1", "417", "7", QString::fromUtf8("Котировки и сделки")}));
    QCOMPARE(mainRow,
             (QStringList{"Zerv.Main graphic user interface module", "1.1.28", "74", "7", "Main window module"}));

    // Without an edition: the built-in title, headline, profile and logo.
    QCOMPARE(m_dialogs.title, QString("About"));
    QVERIFY(m_dialogs.versionText.startsWith("Trading and Technical Analysis system Vormi"));
    // The version line is rich text: its two blanks before the build show as one.
    QVERIFY(m_dialogs.versionText.endsWith(" Build(200)"));
    QVERIFY(m_dialogs.versionText.contains("Version "));
    QVERIFY(m_dialogs.profile.startsWith("Brix Haven"));
    QCOMPARE(m_dialogs.size, QSize(526, 351));
    // Equal minimum, maximum and actual size mean the dialog cannot be resized.
    QCOMPARE(m_dialogs.minimum, m_dialogs.size);
    QCOMPARE(m_dialogs.maximum, m_dialogs.size);
    QVERIFY(!(m_dialogs.flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(m_dialogs.flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(m_dialogs.flags & Qt::WindowCloseButtonHint);

    // The picture: the logo's blue at its place, the list's rows drawn.
    const QImage& shot = m_dialogs.picture;
    QCOMPARE(shot.size(), QSize(526, 351));
    QCOMPARE(shot.pixelColor(30, 25), QColor(30, 70, 160));
    QCOMPARE(shot.pixelColor(5, 200), QColor(Qt::white));
    // Looks for one pixel with lightness below 80 of 255 inside the list's area. Both loops test
    // dark, so the search ends at the first hit and later pixels cannot overwrite it.
    bool dark = false;
    for (int y = 110; y < 250 && !dark; ++y)
        for (int x = 225; x < 515 && !dark; ++x)
            dark = shot.pixelColor(x, y).lightness() < 80;
    QVERIFY2(dark, "no text drawn in the module list");
}

void TestMainWindowSession::separatorsSurviveRestart_data()
{
    QTest::addColumn<bool>("multiUser");
    QTest::newRow("one user") << false;
    // Written to and read from the user's own settings file.
    QTest::newRow("several users") << true;
}

void TestMainWindowSession::separatorsSurviveRestart()
{
    QFETCH(bool, multiUser);
    // Created here and not in start(), because users.cfg has to be on disk before the core comes
    // up.
    m_env.reset(new fxtest::TestEnvironment());
    if (multiUser) {
        const QString etc = m_env->Path() + "/root/share/apps/quarneforex/etc";
        QVERIFY(QDir().mkpath(etc));
        // The file object ends with this block, which flushes and closes it before start().
        QFile users(etc + "/users.cfg");
        QVERIFY(users.open(QIODevice::WriteOnly));
        users.write("[USERS]\nMultiUsers=1\n");
    }
    start();
    // Nothing saved: the locale's.
    const mwiSeparators first = readSeparators();
    // 1 stands for a comma in both fields. A locale writing "1,000" and "1.0" gives 1 and 0; one
    // writing "1.000" and "1,0" gives 0 and 1.
    QCOMPARE(first.groupSeparator, QLocale().toString(qlonglong(1000)).contains(',') ? 1 : 0);
    QCOMPARE(first.decimalPoint, QLocale().toString(1.0, 'f', 1).contains(',') ? 1 : 0);

    // Commas for both differ from what either of those locales gives, so reading 1 and 1 back
    // shows the saved record and not the default.
    mwiSeparators saved{1, 1};
    QCOMPARE(m_core->SendMessage(mainWindowInterface(), MWI_SAVE_SEPARATORS, reinterpret_cast<FX_WPARAM>(&saved), 0),
             0);
    mwiSeparators again = readSeparators();
    QCOMPARE(again.groupSeparator, 1);
    QCOMPARE(again.decimalPoint, 1);

    // Only the core is replaced; the environment and the files saved in it stay for the second
    // start.
    stop();
    start();
    again = readSeparators();
    QCOMPARE(again.groupSeparator, 1);
    QCOMPARE(again.decimalPoint, 1);
    // A null record is refused with 1 instead of being written to.
    QCOMPARE(m_core->SendMessage(mainWindowInterface(), MWI_READ_SEPARATORS, 0, 0), 1);
}

void TestMainWindowSession::skinAnnouncedAndLent()
{
    auto notices = peer<int (*)()>("FixtureSkinNotices");
    auto empty = peer<bool (*)()>("FixtureSkinRecordEmpty");
    auto background = peer<unsigned (*)()>("FixtureSkinBackground");
    QVERIFY(notices && empty && background);
    // The peer library stays loaded between tests and its counter may already have run, so only
    // the difference is compared.
    const int before = notices();
    start();
    QCOMPARE(notices(), before + 1);
    QVERIFY(empty());
    // The peer's dealing skin took the main window's common background.
    QCOMPARE(background(), QColor(243, 243, 247).rgb());

    mwiSkinCommonData common;
    // Zeroed first, so the colour and image size checked below can only come from the message.
    std::memset(&common, 0, sizeof(common));
    QCOMPARE(
        m_core->SendMessage(mainWindowInterface(), MWI_GET_SKIN_COMMON_DATA, reinterpret_cast<FX_WPARAM>(&common), 0),
        0);
    // rgb() includes an opaque alpha byte, so the expected value is 0xFFD7D7E5.
    QCOMPARE(common.colors[2], QColor(215, 215, 229).rgb());
    QVERIFY(common.image.size > 0);
}

void TestMainWindowSession::englishTexts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("warning title") << "C0071Warn"
                                   << "Warning";
    QTest::newRow("refused file name") << "M0368"
                                       << "Filename has illegal symbols";
    QTest::newRow("later registration holds") << "M0027"
                                              << "Add chart";
    QTest::newRow("clear") << "M0301"
                           << "Clear";
    QTest::newRow("password, registered twice") << "Tr0092Pwd"
                                                << "Password";
    // A Qt date pattern without leading zeros for month, day and hour: 3 May 2024, 09:05:07 reads
    // "5/3/2024 9:05:07".
    QTest::newRow("date format") << "G0ddMMyyyyhhmmss"
                                 << "M/d/yyyy h:mm:ss";
    QTest::newRow("task panel") << "M0017"
                                << "Task panel";
    QTest::newRow("properties tab") << "C0030Propes"
                                    << "Properties";
    QTest::newRow("restart warning") << "M0398"
                                     << "Warning! Vormi must be restarted to use new paths.";
    // The tool bar's and the menus' keys read as their English texts, never
    // as the name of another key.
    QTest::newRow("Limits button") << "EX0058"
                                   << "Limits";
    QTest::newRow("Close position button") << "EX0060"
                                           << "Close position";
    QTest::newRow("Report button") << "EX0062"
                                   << "Report";
    QTest::newRow("Information button") << "EX0073"
                                        << "Information";
    QTest::newRow("change password entry") << "EX0067"
                                           << "Change password";
    QTest::newRow("versions entry, registered twice") << "EX0432"
                                                      << "New";
    QTest::newRow("tool bar title") << "M0264"
                                    << "Deal";
}

void TestMainWindowSession::englishTexts()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    // Since cleanup() also runs after each row, every row starts its own core.
    if (!m_core)
        start();
    // Asks the core's translator directly. QCoreApplication::translate() would also search other
    // installed translators and fall back to the key itself.
    QCOMPARE(m_core->Translator()->translate("CTranslateMainGui", key.toLatin1().constData()), text);
}

// A message of 0 is used for the row that sends no tab change. The test body has no branch on the
// row, so all four must end with the same page shown.
void TestMainWindowSession::peerPageInTaskPanel_data()
{
    QTest::addColumn<int>("tabMessage");
    QTest::addColumn<int>("tab");
    // The page is raised in the panel; the Properties tab (0) brings it to
    // the front, the tabs this window does not have leave it where it is.
    QTest::newRow("page, then Properties tab") << 10041 << 0;
    QTest::newRow("page only") << 0 << 0;
    QTest::newRow("page, then Components tab") << 10041 << 3;
    QTest::newRow("page, then unknown tab") << 10041 << 42;
}

void TestMainWindowSession::peerPageInTaskPanel()
{
    QFETCH(int, tabMessage);
    QFETCH(int, tab);
    start();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    const int handedBefore = peer<int (*)()>("FixturePagesHanded")();
    QCOMPARE(peer<int (*)(int, int)>("FixtureOfferPage")(tabMessage, tab), 0);
    QCOMPARE(peer<int (*)()>("FixturePageShown")(), 1);

    // The panel's window is on screen with the peer's page in it.
    QWidget* page = nullptr;
    // The panel is a separate top-level window, so it is searched for among the application's
    // widgets and not below the main window.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("CQuarnePropertyWidget"))
            page = top->findChild<QWidget*>("PropertiesPage");
    QVERIFY(page);
    // A module's page changes the panel only; the window comes forward when
    // the user opens it.
    QVERIFY(!page->window()->isVisible());
    page->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(page->window()));
    QTRY_VERIFY(page->isVisible());
    auto* caption = page->findChild<QLabel*>("PageCaption");
    QVERIFY(caption);
    // The caption is the page's name.
    QCOMPARE(caption->text(), QString("AlphaPeer"));
    QVERIFY(caption->isVisible());
    // isHidden() reports the label's own state, whereas isVisible() also depends on its parents
    // being shown.
    QVERIFY(page->findChild<QLabel*>("NothingSelected")->isHidden());
    QSpinBox* port = page->findChild<QSpinBox*>();
    QVERIFY(port);
    QCOMPARE(port->value(), 2002);
    QLineEdit* server = page->findChild<QLineEdit*>();
    QVERIFY(server && server->isVisible());
    QCOMPARE(server->text(), QString("127.0.0.1"));
    // Offscreen, the panel draws the page: its caption is not the blank page.
    const QImage shot = page->grab().toImage();
    // The grabbed image uses the page's coordinates, so the caption's rectangle is mapped into
    // them. QRect::bottom() and right() are the last pixels inside, hence the <= in the loops.
    const QRect captionArea(caption->mapTo(page, QPoint(0, 0)), caption->size());
    QSet<QRgb> colours;
    for (int y = captionArea.top(); y <= captionArea.bottom(); ++y)
        for (int x = captionArea.left(); x <= captionArea.right(); ++x)
            colours.insert(shot.pixel(x, y));
    // A blank area would give a single colour; drawn text adds at least a second.
    QVERIFY(colours.size() > 1);

    // Apply hands the edited page back to the peer.
    port->setValue(2010);
    auto* apply = page->findChild<QPushButton*>("Apply");
    QVERIFY(apply);
    // click() emits its signal synchronously, so the peer's counters can be read straight away.
    apply->click();
    QCOMPARE(peer<int (*)()>("FixturePagesHanded")(), handedBefore + 1);
    QVERIFY(peer<int (*)()>("FixturePagesApplied")() >= 1);
    QCOMPARE(peer<int (*)()>("FixtureHandedPort")(), 2010);

    // A null page clears the panel.
    QCOMPARE(m_core->SendMessage(mainWindowInterface(), 10051, 0, 0), 0);
    QCOMPARE(peer<int (*)()>("FixturePageShown")(), 0);
    // The page widget found earlier is still used here: clearing brings its "NothingSelected"
    // label back and does not delete the widget.
    QVERIFY(!page->findChild<QLabel*>("NothingSelected")->isHidden());
    // Stopping here makes shutdown with the panel window opened part of the test; cleanup() then
    // finds no core left to stop.
    stop();
}

// Creates a QApplication, which the widgets need, and runs the private slots. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestMainWindowSession)
#include "tst_mainwindowsession.moc"
