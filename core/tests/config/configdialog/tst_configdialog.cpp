// The configurations dialog through the real core: 5511 opens it, the
// scripted provider works it from inside its own modal loop, and the files of
// the temporary installation show what reached the disk.
#include "core/testing/xercesscope.h"
#include "../configs/configfixture.h"

#include "core/config/listconfigs.h"
#include "core/config/myconfigdialog.h"
#include "core/config/mynameconfig.h"
#include "core/host/connectedmodule.h"
#include "modkit/records/coremessages.h"
#include "modkit/settings/brokenfile.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/ui/desktophelpers.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <functional>

namespace {
// Builds the path of a prebuilt test library, so fixture("fxfix_cfgbeta") gives the folder from
// FX_FIXTURE_DIR followed by /libfxfix_cfgbeta.so. The name goes in without the lib prefix and the
// .so suffix.
QString fixture(const QString& name)
{
    return QString::fromLocal8Bit(qgetenv("FX_FIXTURE_DIR")) + "/lib" + name + ".so";
}

// The folder sits beside the test executable and mkpath succeeds when it is already there, so each
// save can call this first. The pictures are for looking at; no check depends on them.
QString grabFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + "/grabs";
    QDir().mkpath(folder);
    return folder;
}

// Walks the entries by index until GetModuleItem returns null. A null item gives an empty list, so
// a failed FindByName shows up as a failed comparison and not as a crash.
QStringList entryFiles(const CListConfigItem* item)
{
    QStringList files;
    for (int i = 0; CConfigModuleItem* entry = item ? item->GetModuleItem(i) : nullptr; ++i)
        files << entry->fileName;
    return files;
}

// Keeps the order of the list, which the tests compare too: a renamed configuration has to stay at
// its old place.
QStringList configNames(const CListConfigs& list)
{
    QStringList names;
    for (int i = 0; CListConfigItem* item = list.GetConfigItem(i); ++i)
        names << item->name;
    return names;
}

// Reads the modules the core has connected, not the entries of a configuration. The two may
// differ: after OK the configuration lists a new library while the running modules are unchanged.
QStringList loadedModules(const CCore& core)
{
    QStringList names;
    for (CConnectedModule* module : core.Modules())
        names << QFileInfo(module->Path()).fileName();
    return names;
}

QTreeWidgetItem* rowOf(QTreeWidget* tree, const QString& name)
{
    // Without the recursive flag the search covers top-level rows only, matching the whole text of
    // column 0. Look a row up again after an action that may rebuild the tree, because a kept
    // pointer would then dangle.
    const QList<QTreeWidgetItem*> found = tree->findItems(name, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.first();
}

// Reddish text pixels inside the row's rectangle of the tree's viewport.
int redPixels(QTreeWidget* tree, QTreeWidgetItem* row)
{
    // visualItemRect answers in viewport coordinates, so the picture must be of the viewport. A
    // grab of the whole tree would include the header and shift the rows.
    const QImage image = tree->viewport()->grab().toImage();
    const QRect rect = tree->visualItemRect(row);
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The limits leave room for smoothed glyph edges: a pixel of 200, 50, 50 counts, while
            // black text fails on red and a white background fails on green and blue.
            if (c.red() > 180 && c.green() < 100 && c.blue() < 100)
                ++count;
        }
    return count;
}

void clickRow(QTreeWidget* tree, QTreeWidgetItem* row)
{
    // An item view receives its mouse events on the viewport, so the click goes there and not to
    // the tree widget itself. The row must exist and be laid out, or its rectangle has no usable
    // centre.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(row).center());
}

bool sameImage(const QIcon& a, const QString& resource)
{
    // Both icons are rendered at 16 by 16 and brought to one pixel format first, so that images
    // with the same picture do not differ merely by how they are stored.
    return a.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32) ==
        QIcon(resource).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Types a name and a version into the name dialog and presses OK.
fxtest::CScriptedDialogs::DialogAction nameAnswer(const QString& name, int major, int middle, int minor)
{
    // Captures by value because the action runs later, when the dialog opens, and the arguments of
    // this call are gone by then.
    return [=](QDialog& dialog) {
        auto* question = qobject_cast<CmyNameConfig*>(&dialog);
        if (!question)
            return int(QDialog::Rejected);
        question->lineEdit1->setText(name);
        question->spinMajor->setValue(major);
        question->spinMidle->setValue(middle);
        question->spinMinor->setValue(minor);
        // Clicks the real button instead of calling accept, so the dialog's own check of the name
        // runs. The result handed back is therefore the dialog's verdict on the name.
        question->buttonOk->click();
        return question->result();
    };
}

// A temporary installation: two configuration files and the module folder
// of a user who updated, the core started on it.
struct Installation
{
    // Holds the temporary folders and the core. It is declared before marker and f.dir gives the
    // marker its path, so a test can replace the core inside it while the files stay.
    ConfigFixture f;
    QString marker;

    explicit Installation(bool start = true)
    {
        // The copies take the file names that the configurations and the expected log line use.
        // Only libCfgAlpha.so is listed in a configuration below; the other files are there to be
        // found in the folder and left unloaded.
        QFile::copy(fixture("fxfix_cfgalpha"), f.modules + "/libCfgAlpha.so");
        QFile::copy(fixture("fxfix_cfgbeta"), f.modules + "/libCfgBeta.so");
        QFile::copy(fixture("fxfix_cfgold"), f.modules + "/libCfgOld.so");
        // A known deliverable's name: what a new configuration starts with.
        QFile::copy(fixture("fxfix_cfgalpha"), f.modules + "/libQuoteFeedModule.so");
        writeBytes(f.modules + "/libbroken.so", "not a library");
        // Makes QuarneForex the configuration to load at the start, which is also the row the
        // dialog paints red.
        writeBytes(f.etc + "/MainCfg.qxm", mainCfgXml("QuarneForex"));
        // The number after the author text is the configuration type, 1 for a user's own, and 1,
        // 6, 5 shows as 1.6.5 in the list. In a module entry 1, 2, 3 is the version and the last
        // number is its type: 0 for one the program put there, 1 for one the user added.
        writeBytes(f.etc + "/QuarneForex.xml",
                   configXml("QuarneForex", "Dorrin", 1, 1, 6, 5,
                             {{"libCfgAlpha.so", f.modules, "CfgAlpha", 1, 2, 3, 0}}));
        // Type 0 marks a system configuration, for which the dialog keeps Edit and Delete
        // disabled.
        writeBytes(f.etc + "/System.xml",
                   configXml("System", "Dorrin", 0, 1, 6, 5, {{"libCfgAlpha.so", f.modules, "CfgAlpha", 1, 2, 3, 0}}));
        // A user configuration without modules. It sorts first by name, so the module tab's box
        // starts on it.
        writeBytes(f.etc + "/Extra.xml", configXml("Extra", "Dorrin", 1, 0, 1, 0, {}));
        marker = f.dir.path() + "/opened.marker";
        // Has to be set before any library is opened, because the marker library reads the
        // variable in its static initialiser.
        qputenv("FX_OPEN_MARKER", marker.toLocal8Bit());
        // A test that needs only the folders and files passes false and gets a core on which no
        // configuration or module has been loaded.
        if (start)
            startCore();
    }
    // The variable belongs to the whole process. Left set, it would point the next test at a
    // marker inside a temporary folder that no longer exists.
    ~Installation() { qunsetenv("FX_OPEN_MARKER"); }

    void startCore()
    {
        // The order matters: the configuration decides which modules load, the modules must be
        // loaded before they can be initialised, and only then are they told to create their
        // interface.
        f.core->LoadConfigurations();
        f.core->LoadModules();
        f.core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        f.core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
        f.core->InsertCoreTranslations();
    }
    // Starts a fresh core on the same folders. Whatever it loads comes from the files, so a test
    // uses this to prove that a change reached the disk, or to have the core read a file the test
    // rewrote.
    void restartCore()
    {
        // Destroys the old core before the new one is built. With reset(new CCore()) alone the new
        // core would be constructed while the old one still existed.
        f.core.reset();
        f.core.reset(new CCore());
        // The new core knows no folders yet, so the paths must be set before startCore looks for
        // configurations.
        f.core->SetPaths(f.root, f.home);
        startCore();
    }
    // Blocks until the dialog has closed, since the dialog runs its modal loop inside this call.
    // Queue the dialog action before calling it.
    int press() { return f.core->SendMessage(f.core.get(), MM_PRESS_MENU_ITEM, 0, 0); }

    // Every file of the etc folder with its bytes.
    QMap<QString, QByteArray> etcFiles() const
    {
        // The map is ordered by file name, so comparing two snapshots finds an added, removed or
        // changed file in one step.
        QMap<QString, QByteArray> files;
        for (const QString& name : QDir(f.etc).entryList(QDir::Files))
            files.insert(name, readBytes(f.etc + "/" + name));
        return files;
    }
};

// Runs the steps inside the dialog's own modal loop, then closes it with
// the last step.
int runInLoop(QDialog& dialog, const std::function<void(CMyConfigDialog&)>& steps)
{
    auto* configurations = qobject_cast<CMyConfigDialog*>(&dialog);
    // Another kind of dialog gets -1 at once and the steps do not run, which the caller's checked
    // flag then reveals.
    if (!configurations)
        return -1;
    // The timer is queued now but fires only once exec below is running its loop, so the steps
    // meet the dialog as a user would. Naming the dialog as context drops the call if the dialog
    // is destroyed first, and the steps are copied so they outlive this frame.
    QTimer::singleShot(0, configurations, [configurations, steps] {
        // A failing QVERIFY or QCOMPARE inside the steps only returns from them. Control comes
        // back here and the dialog is still closed, so a failed check does not leave the modal
        // loop waiting.
        steps(*configurations);
        // A step that did not close the dialog leaves it by Escape.
        if (configurations->isVisible())
            configurations->reject();
    });
    // Gives the scripted provider the dialog's own result, Accepted after OK and Rejected after
    // Escape.
    return dialog.exec();
}
} // namespace

// The slots are independent: each builds its own Installation or bare name dialog. Those that open
// the configurations dialog follow one pattern: queue an action, call press, which runs the steps
// inside the loop, then check the flag the steps set last and what is in the files.
class TestConfigDialog : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;
    // Collects the addresses the replaced desktop opener is handed. It is shared by all slots, so
    // a test clears it before the action it wants to observe.
    QList<QUrl> m_opened;

private slots:
    // The version parts: a refused key (or a group mark) never makes a part
    // larger; what is typed on after it is not taken.
    void versionTyped_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        // Four locales with four texts give sixteen rows. The locales matter because a group mark
        // in one is a decimal mark in another: the point groups digits in de_DE, the comma in
        // en_US.
        for (const char* locale : {"C", "en_US", "de_DE", "fr_FR"}) {
            // The point is refused and the 0 typed after it must be dropped too. If only the point
            // were dropped, 1.0 would turn into 10.
            QTest::addRow("%s: 1.0", locale) << QString(locale) << "1.0" << 1;
            QTest::addRow("%s: 1,0", locale) << QString(locale) << "1,0" << 1;
            QTest::addRow("%s: 2 0", locale) << QString(locale) << "2 0" << 2;
            QTest::addRow("%s: 10", locale) << QString(locale) << "10" << 10;
        }
    }
    void versionTyped()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        // A widget takes the default locale when it is created, so it is set just before the
        // dialog and put back right after. Restoring it ahead of the checks matters because a
        // failing check leaves the function early.
        QLocale::setDefault(QLocale(locale));
        CmyNameConfig question;
        QLocale::setDefault(QLocale::c());
        for (QSpinBox* part : {question.spinMajor, question.spinMidle, question.spinMinor}) {
            // Selects the start value so that typing replaces it. Otherwise the digits would join
            // the 1 that the major part starts with.
            part->selectAll();
            QTest::keyClicks(part, typed);
            QTEST(part->value(), "value");
        }
    }
    void initTestCase()
    {
        // Runs once before the other slots, so that no test starts a real browser. Returning true
        // reports the page as opened.
        DesktopLauncher::desktopOpener() = [this](const QUrl& url) {
            m_opened << url;
            return true;
        };
    }

    // The start loads what the configuration lists and names in one log
    // line what the module folder holds beyond it.
    void staleConfigurationStart()
    {
        Installation i;
        QCOMPARE(loadedModules(*i.f.core), QStringList{"libCfgAlpha.so"});
        // Cuts the log into lines and keeps those with the phrase, so the size check proves that
        // the surplus files share one line instead of getting one each.
        const QStringList lines = i.f.log().split('\n').filter("does not load");
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().contains("\"QuarneForex\""));
        QVERIFY(lines.first().contains("libCfgBeta.so, libCfgOld.so, libQuoteFeedModule.so, libbroken.so"));
    }

    // Rows, versions, icons, the red next-load row, buttons that follow the
    // clicked row, the module tab following its box; 5511 returns only
    // after the dialog closed; pictures of both tabs.
    void openingShowsTheList()
    {
        Installation i;
        fxtest::CScriptedDialogs dialogs;
        // Stays false until press has returned. The steps check it from inside the loop, which
        // proves that the dialog is handled within the call and not after it.
        bool returned = false;
        // Set by the last step only. A failed check leaves the steps early and an action that is
        // not run leaves no trace, so this flag has to be verified outside.
        bool checked = false;
        dialogs.queueDialogAction([&](QDialog& dialog) {
            return runInLoop(dialog, [&](CMyConfigDialog& d) {
                QVERIFY(!returned);
                QCOMPARE(d.size(), QSize(535, 403));
                QCOMPARE(d.windowTitle(), QString("Configurations"));
                QCOMPARE(d.LabelTitle->palette().color(d.LabelTitle->backgroundRole()), QColor(255, 255, 0));
                QCOMPARE(d.listConfig->topLevelItemCount(), 3);
                QTreeWidgetItem* user = rowOf(d.listConfig, "QuarneForex");
                QTreeWidgetItem* system = rowOf(d.listConfig, "System");
                QVERIFY(user && system);
                QCOMPARE(user->text(1), QString("1.6.5"));
                QCOMPARE(rowOf(d.listConfig, "Extra")->text(1), QString("0.1.0"));
                QVERIFY(sameImage(user->icon(0), ":/UserConfig.png"));
                QVERIFY(sameImage(system->icon(0), ":/SysConfig.png"));
                QCOMPARE(d.listConfig->topLevelItem(0)->text(0), QString("Extra")); // sorted by name

                d.show();
                QVERIFY(QTest::qWaitForWindowExposed(&d));
                // The selection and the current row are painted in their own colours, which would
                // hide or falsify the text colour that redPixels counts.
                d.listConfig->clearSelection();
                d.listConfig->setCurrentItem(nullptr);
                // More than 10 and not an exact number, since the count depends on the font. The
                // other row must have none at all.
                QVERIFY(redPixels(d.listConfig, user) > 10);
                QCOMPARE(redPixels(d.listConfig, system), 0);
                d.grab().save(grabFolder() + "/configdialog_list.png");

                clickRow(d.listConfig, system);
                QVERIFY(!d.m_qbEditConfig->isEnabled());
                QVERIFY(!d.m_qbDelConfig->isEnabled());
                clickRow(d.listConfig, user);
                QVERIFY(d.m_qbEditConfig->isEnabled());
                QVERIFY(d.m_qbDelConfig->isEnabled());

                // The tab has to be in front before its box can take the focus and the keys.
                d.tabWidget->setCurrentWidget(d.Widget9);
                d.comboBox3->setFocus();
                const int system_ = d.comboBox3->findText("System");
                // Steps with the Down key as a user does, from Extra over QuarneForex to System.
                // If System were not in the box, its index would be -1, the loop would not run and
                // the next comparison would fail.
                while (d.comboBox3->currentIndex() < system_)
                    QTest::keyClick(d.comboBox3, Qt::Key_Down);
                QCOMPARE(d.comboBox3->currentText(), QString("System"));
                QCOMPARE(d.listViewItems->topLevelItemCount(), 1);
                QCOMPARE(d.listViewItems->topLevelItem(0)->text(0), QString("CfgAlpha"));
                QCOMPARE(d.listViewItems->topLevelItem(0)->text(1), QString("1.2.3"));
                QVERIFY(sameImage(d.listViewItems->topLevelItem(0)->icon(0), ":/SysModule.png"));
                d.grab().save(grabFolder() + "/configdialog_modules.png");

                // Help hands its page to the help service.
                const QString help = i.f.core->GetFolderPath(FX_FOLDER_HELP);
                // The page is created first so that the help button has a file to hand over.
                QDir().mkpath(help);
                writeBytes(help + "/conf_new.htm", "<html/>");
                m_opened.clear();
                d.buttonHelp->click();
                QCOMPARE(m_opened.size(), 1);
                QVERIFY(m_opened.first().toLocalFile().endsWith("/conf_new.htm"));
                checked = true;
            });
        });
        QCOMPARE(i.press(), 0);
        returned = true;
        QVERIFY(checked);
        QCOMPARE(dialogs.dialogCount(), 1);
    }


    // Enter with the focus on Help does what OK does, in each dialog's own
    // loop: the configurations and the name of one. The help page opens on
    // a click only.
    void enterOnHelpIsOk()
    {
        Installation i;
        const QString help = i.f.core->GetFolderPath(FX_FOLDER_HELP);
        QDir().mkpath(help);
        writeBytes(help + "/conf_new.htm", "<html/>");
        m_opened.clear();
        // Runs any dialog in its own loop with the focus on Help and Enter pressed. In Qt an
        // auto-default button with the focus is the one Enter presses, so this is where Enter
        // could open the help page by mistake.
        auto pressOnHelp = [](QDialog& dialog, QPushButton* helpButton) {
            QTimer::singleShot(0, &dialog, [&dialog, helpButton] {
                // The window must be active for the focus to reach the button; the key is sent
                // only after waiting for that.
                dialog.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&dialog));
                helpButton->setFocus(Qt::TabFocusReason);
                QTest::keyClick(helpButton, Qt::Key_Return);
                // Still visible means that Enter did not close the dialog. The result -1 then
                // differs from both Accepted and Rejected, so the comparison reports it.
                if (dialog.isVisible())
                    dialog.done(-1);
            });
            return dialog.exec();
        };
        {
            CmyNameConfig question;
            // OK refuses an empty name, so the dialog needs one before Enter can be accepted.
            question.lineEdit1->setText("Fresh");
            QCOMPARE(pressOnHelp(question, question.buttonHelp), int(QDialog::Accepted));
            QVERIFY2(m_opened.isEmpty(), qPrintable(m_opened.value(0).toString()));
        }
        fxtest::CScriptedDialogs dialogs;
        // Starts at a value no path below produces, so an action that did not run is told apart
        // from a dialog that ended wrongly.
        int result = -2;
        dialogs.queueDialogAction([&](QDialog& dialog) {
            auto* configurations = qobject_cast<CMyConfigDialog*>(&dialog);
            if (!configurations)
                return -1;
            result = pressOnHelp(dialog, configurations->buttonHelp);
            return result;
        });
        i.press();
        QCOMPARE(dialogs.dialogCount(), 1);
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY2(m_opened.isEmpty(), qPrintable(m_opened.value(0).toString()));
    }

    // Add, a second Add of the same name, Activate and Edit change the
    // working list only: nothing reaches the disk, and Escape drops it all.
    void addActivateEditWriteNothing()
    {
        Installation i;
        // Taken before the dialog opens and compared twice: while the changes are pending and
        // after Escape.
        const QMap<QString, QByteArray> before = i.etcFiles();
        fxtest::CScriptedDialogs dialogs;
        bool checked = false;
        dialogs.queueDialogAction([&](QDialog& dialog) {
            return runInLoop(dialog, [&](CMyConfigDialog& d) {
                d.show();
                QVERIFY(QTest::qWaitForWindowExposed(&d));
                // A reference to the list the dialog works on, so each later look through it sees
                // the state after the last click.
                const CListConfigs& work = d.WorkingList();

                // The name dialog as the user sees it, then "A" 1.0.0.
                dialogs.queueDialogAction([&](QDialog& named) {
                    auto* question = qobject_cast<CmyNameConfig*>(&named);
                    if (!question)
                        return int(QDialog::Rejected);
                    question->show();
                    question->lineEdit1->setText("A");
                    const QImage picture = question->grab().toImage();
                    picture.save(grabFolder() + "/nameconfig.png");
                    // QCOMPARE leaves its function with a bare return, which does not fit an
                    // action that returns int. The inner lambda returns nothing and takes that
                    // return, and after a failure the action still goes on to press OK.
                    [&] {
                        QCOMPARE(picture.size(), QSize(458, 110));
                        QCOMPARE(question->windowTitle(), QString("Add/Change the confuguration name"));
                        QCOMPARE(question->buttonGroup2->title(), QString("Configuration name"));
                        QCOMPARE(question->spinMajor->value(), 1);
                        QCOMPARE(question->spinMidle->value(), 0);
                    }();
                    question->buttonOk->click();
                    return question->result();
                });
                d.m_qbAddConfig->click();
                CListConfigItem* a = work.FindByName("A");
                QVERIFY(a);
                QCOMPARE(a->type, 1);
                QCOMPARE(QString::asprintf("%d.%d.%d", a->majorVersion, a->middleVersion, a->minorVersion),
                         QString("1.0.0"));
                // Of the libraries in the module folder only the one with a known deliverable's
                // name is entered; CfgAlpha, CfgBeta and the rest stay out.
                QCOMPARE(entryFiles(a), QStringList{"libQuoteFeedModule.so"});
                // The path is settled when the configuration is added, although no file is written
                // until OK.
                QCOMPARE(a->filePath, i.f.etc + "/A.xml");
                QCOMPARE(rowOf(d.listConfig, "A")->text(1), QString("1.0.0"));

                // The second A asks for 3.3.3. The count staying at 4, three from the start plus
                // the first A, and the major version staying at 1 show that it was refused and did
                // not overwrite.
                dialogs.queueDialogAction(nameAnswer("A", 3, 3, 3));
                d.m_qbAddConfig->click();
                QCOMPARE(work.Count(), 4);
                QCOMPARE(work.FindByName("A")->majorVersion, 1);

                // Activate moves the red mark at once.
                QTreeWidgetItem* system = rowOf(d.listConfig, "System");
                clickRow(d.listConfig, system);
                d.SetAcvate->click();
                QCOMPARE(work.NameConfig(), QString("System"));
                d.listConfig->clearSelection();
                d.listConfig->setCurrentItem(nullptr);
                QVERIFY(redPixels(d.listConfig, rowOf(d.listConfig, "System")) > 10);
                QCOMPARE(redPixels(d.listConfig, rowOf(d.listConfig, "QuarneForex")), 0);

                // Edit renames and makes the configuration the next-load one.
                clickRow(d.listConfig, rowOf(d.listConfig, "A"));
                dialogs.queueDialogAction(nameAnswer("B", 2, 1, 0));
                d.m_qbEditConfig->click();
                QVERIFY(!work.FindByName("A"));
                QCOMPARE(work.FindByName("B")->majorVersion, 2);
                QCOMPARE(work.FindByName("B")->middleVersion, 1);
                QCOMPARE(work.NameConfig(), QString("B"));

                // A name another configuration has is refused, and the
                // user is told so.
                clickRow(d.listConfig, rowOf(d.listConfig, "B"));
                dialogs.queueDialogAction(nameAnswer("Extra", 9, 9, 9));
                // The provider keeps all boxes of the test, so the count before the click is
                // needed to show that exactly one was added.
                const int boxesBefore = dialogs.boxes().size();
                d.m_qbEditConfig->click();
                QCOMPARE(dialogs.boxes().size(), boxesBefore + 1);
                QCOMPARE(dialogs.boxes().last().icon, QMessageBox::Information);
                QVERIFY2(dialogs.boxes().last().text.contains("Extra"), qPrintable(dialogs.boxes().last().text));
                QVERIFY(dialogs.boxes().last().hasParent);
                // B still stands last, where A was added, so the earlier rename kept its place and
                // the refused one changed nothing.
                QCOMPARE(configNames(work), (QStringList{"Extra", "QuarneForex", "System", "B"}));
                QCOMPARE(work.FindByName("B")->majorVersion, 2);
                QCOMPARE(work.NameConfig(), QString("B"));
                QVERIFY(i.f.log().contains("another configuration has the name Extra"));
                // Keeping its own name changes the version only.
                clickRow(d.listConfig, rowOf(d.listConfig, "B"));
                dialogs.queueDialogAction(nameAnswer("B", 2, 2, 0));
                d.m_qbEditConfig->click();
                QCOMPARE(work.FindByName("B")->middleVersion, 2);

                QCOMPARE(i.etcFiles(), before);
                checked = true;
                // Escape is the last step. Everything after it is checked on the core's own list
                // and the files.
                QTest::keyClick(&d, Qt::Key_Escape);
            });
        });
        QCOMPARE(i.press(), 0);
        QVERIFY(checked);
        QCOMPARE(i.etcFiles(), before);
        QCOMPARE(configNames(i.f.core->Configurations()), (QStringList{"Extra", "QuarneForex", "System"}));
    }

    // Adding libraries: the user's stale configuration learns CfgBeta; a
    // duplicate in any folder or letter case, a library of another
    // interface version, a file that is no library and a library outside
    // the module folder are refused. OK writes everything, and the next start
    // loads both.
    void addModulesAndOk()
    {
        Installation i;
        // A folder beside the installation's own ones, for libraries that are valid but in the
        // wrong place.
        const QString elsewhere = i.f.dir.path() + "/elsewhere";
        QDir().mkpath(elsewhere);
        QVERIFY(QFile::copy(fixture("fxfix_cfgbeta"), elsewhere + "/libCfgBeta.so"));
        QVERIFY(QFile::copy(fixture("fxfix_openmarker"), elsewhere + "/libOpenMarker.so"));
        // The same library under a name that differs only in letter case, which needs a file
        // system that tells the two names apart.
        QVERIFY(QFile::copy(fixture("fxfix_cfgbeta"), i.f.modules + "/LIBCFGBETA.SO"));
        const QStringList loaded = loadedModules(*i.f.core);

        fxtest::CScriptedDialogs dialogs;
        bool checked = false;
        dialogs.queueDialogAction([&](QDialog& dialog) {
            return runInLoop(dialog, [&](CMyConfigDialog& d) {
                d.tabWidget->setCurrentWidget(d.Widget9);
                QCOMPARE(d.comboBox3->currentText(), QString("Extra"));
                d.comboBox3->setFocus();
                QTest::keyClick(d.comboBox3, Qt::Key_Down);
                QCOMPARE(d.comboBox3->currentText(), QString("QuarneForex"));

                // Answers the file dialog that the next click opens, so it must be queued first.
                dialogs.queueFileName(i.f.modules + "/libCfgBeta.so");
                d.m_qbAddItem->click();
                const CListConfigItem* qf = d.WorkingList().FindByName("QuarneForex");
                QCOMPARE(entryFiles(qf), (QStringList{"libCfgAlpha.so", "libCfgBeta.so"}));
                // Type 1 marks an entry of the user, which is why its icon is the user's and
                // Delete is enabled for it.
                QCOMPARE(qf->GetModuleItem(1)->typeInConfig, 1);
                QCOMPARE(d.listViewItems->currentItem()->text(0), QString("CfgBeta"));
                QCOMPARE(d.listViewItems->currentItem()->text(1), QString("2.0.0"));
                QVERIFY(sameImage(d.listViewItems->currentItem()->icon(0), ":/UserModule.png"));
                QVERIFY(d.m_qbDelItem->isEnabled());
                QCOMPARE(dialogs.boxes().size(), 0);

                // One library the dialog must turn down: the file chosen and the texts of the
                // boxes it raises, in order.
                struct Refusal
                {
                    QString path;
                    QStringList texts;
                };
                // The first two are refused as duplicates by file name alone, whatever their
                // folder or letter case. The broken file is the one case with two texts, because
                // the failed load is reported before the refusal.
                const QList<Refusal> refusals = {
                    {elsewhere + "/libCfgBeta.so", {"Library libCfgBeta.so already exists in config"}},
                    {i.f.modules + "/LIBCFGBETA.SO", {"Library LIBCFGBETA.SO already exists in config"}},
                    {i.f.modules + "/libCfgOld.so", {"Library libCfgOld.so cannot be loaded"}},
                    {i.f.modules + "/libbroken.so",
                     {"Library " + i.f.modules + "/libbroken.so not loading", "Library libbroken.so cannot be loaded"}},
                    {elsewhere + "/libOpenMarker.so", {"Library libOpenMarker.so cannot be loaded"}},
                };
                for (const Refusal& refusal : refusals) {
                    // Boxes pile up over the loop, so this index marks where those of the present
                    // refusal begin. For the broken file they are first and first + 1.
                    const int first = dialogs.boxes().size();
                    dialogs.queueFileName(refusal.path);
                    d.m_qbAddItem->click();
                    QStringList texts;
                    for (int b = first; b < dialogs.boxes().size(); ++b) {
                        texts << dialogs.boxes().at(b).text;
                        // The last box of a refusal is the refusal itself, titled with an
                        // exclamation mark; one before it comes from the failed load and has none.
                        QCOMPARE(dialogs.boxes().at(b).title, b == dialogs.boxes().size() - 1 ? QString("Warning!")
                                                                                               : QString("Warning"));
                    }
                    QCOMPARE(texts, refusal.texts);
                    // A file that does not load at all: the critical box first.
                    if (texts.size() == 2) {
                        QCOMPARE(dialogs.boxes().at(first).icon, QMessageBox::Critical);
                        QCOMPARE(dialogs.boxes().at(first + 1).icon, QMessageBox::Information);
                    }
                    // Checked after each refusal, so a library that slipped in is blamed on the
                    // right row.
                    QCOMPARE(entryFiles(qf), (QStringList{"libCfgAlpha.so", "libCfgBeta.so"}));
                }
                // Opening the marker library would have created this file. Its absence proves that
                // the folder check comes before the library is opened, so none of its code ran.
                QVERIFY(!QFileInfo::exists(i.marker));
                QVERIFY(i.f.log().contains("libCfgOld.so not loading - not mismatch version core"));
                QVERIFY(i.f.log().contains("libOpenMarker.so not loading - not in the module folder"));
                checked = true;
                d.buttonOk->click();
            });
        });
        QCOMPARE(i.press(), 0);
        QVERIFY(checked);
        // The running modules stay; the core's list is the dialog's.
        QCOMPARE(loadedModules(*i.f.core), loaded);
        QCOMPARE(entryFiles(i.f.core->Configurations().FindByName("QuarneForex")),
                 (QStringList{"libCfgAlpha.so", "libCfgBeta.so"}));
        QVERIFY(readBytes(i.f.etc + "/MainCfg.qxm").contains("NameConfig=\"QuarneForex\""));
        QVERIFY(readBytes(i.f.etc + "/QuarneForex.xml").contains("NameFile=\"libCfgBeta.so\""));
        QVERIFY(readBytes(i.f.etc + "/System.xml").contains("InternalName=\"System\""));
        QCOMPARE(i.f.backups(), QStringList());

        // The new core reads the saved files, and only now does the added library load.
        i.restartCore();
        QCOMPARE(loadedModules(*i.f.core), (QStringList{"libCfgAlpha.so", "libCfgBeta.so"}));
    }

    // Module Delete asks and removes a user entry; entries the program put
    // there stay, and the button says so.
    void deleteModule()
    {
        Installation i;
        // Alpha is an entry of type 0 and Beta one of type 1, so one configuration shows both the
        // protected and the removable case. The core is already running, hence the restart after
        // writing.
        writeBytes(i.f.etc + "/Extra.xml",
                   configXml("Extra", "Dorrin", 1, 0, 1, 0,
                             {{"libCfgAlpha.so", i.f.modules, "CfgAlpha", 1, 2, 3, 0},
                              {"libCfgBeta.so", i.f.modules, "CfgBeta", 2, 0, 0, 1}}));
        i.restartCore();
        fxtest::CScriptedDialogs dialogs;
        bool checked = false;
        dialogs.queueDialogAction([&](QDialog& dialog) {
            return runInLoop(dialog, [&](CMyConfigDialog& d) {
                d.tabWidget->setCurrentWidget(d.Widget9);
                d.show();
                QVERIFY(QTest::qWaitForWindowExposed(&d));
                QCOMPARE(d.comboBox3->currentText(), QString("Extra"));
                QTreeWidgetItem* alpha = rowOf(d.listViewItems, "CfgAlpha");
                QTreeWidgetItem* beta = rowOf(d.listViewItems, "CfgBeta");
                QVERIFY(alpha && beta);
                clickRow(d.listViewItems, alpha);
                QVERIFY(!d.m_qbDelItem->isEnabled());
                // Calls the action directly, past the disabled button, to show that the rule does
                // not rest on the button alone.
                d.DeleteModule(); // the action itself refuses an entry of type 0
                QCOMPARE(d.listViewItems->topLevelItemCount(), 2);
                QCOMPARE(dialogs.boxes().size(), 0);

                clickRow(d.listViewItems, beta);
                QVERIFY(d.m_qbDelItem->isEnabled());
                // Button 1 declines and the row stays; the second round answers with button 0 and
                // the entry goes.
                dialogs.queueBox(fxtest::CScriptedDialogs::click(1));
                d.m_qbDelItem->click();
                QCOMPARE(d.listViewItems->topLevelItemCount(), 2);
                QCOMPARE(dialogs.boxes().last().title, QString("Delete module"));
                QCOMPARE(dialogs.boxes().last().text, QString("Do you want to delete CfgBeta ?"));
                // The row is looked up and clicked again, so the second attempt does not rely on
                // what the first one left selected.
                clickRow(d.listViewItems, rowOf(d.listViewItems, "CfgBeta"));
                dialogs.queueBox(fxtest::CScriptedDialogs::click(0));
                d.m_qbDelItem->click();
                QCOMPARE(entryFiles(d.WorkingList().FindByName("Extra")), QStringList{"libCfgAlpha.so"});
                QCOMPARE(d.listViewItems->topLevelItemCount(), 1);
                checked = true;
                d.buttonOk->click();
            });
        });
        QCOMPARE(i.press(), 0);
        QVERIFY(checked);
        QVERIFY(!readBytes(i.f.etc + "/Extra.xml").contains("libCfgBeta.so"));
    }

    // OK with files that cannot be written: the user hears of each once (the
    // save's own notice; the dialog's warning box does not name them again)
    // and the log has each.
    void okReportsFilesNotWritten()
    {
        Installation i;
        // Files the user made read-only are left as they are, not written.
        for (const char* name : {"/System.xml", "/MainCfg.qxm"})
            QVERIFY(QFile::setPermissions(i.f.etc + name, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        fxtest::CScriptedDialogs dialogs;
        dialogs.queueDialogAction([&](QDialog& dialog) {
            return runInLoop(dialog, [&](CMyConfigDialog& d) { d.buttonOk->click(); });
        });
        // The hook below captures nothing, so the list it fills must be static. Being static it
        // keeps its contents between calls and is cleared first.
        static QStringList told;
        told.clear();
        fx::SetBrokenFileNoticeHook([](const QString& path, const QString&, const QString&) { told << path; });
        const int pressed = i.press();
        // Taken off before the first check, because a failing check returns early and would leave
        // the hook installed for later tests.
        fx::SetBrokenFileNoticeHook(nullptr);
        QCOMPARE(pressed, 0);
        // Sorting makes the check independent of the order in which the files are saved. Two
        // entries in all also prove that neither file was reported twice.
        told.sort();
        QCOMPARE(told, (QStringList{i.f.etc + "/MainCfg.qxm", i.f.etc + "/System.xml"}));
        QCOMPARE(dialogs.boxes().size(), 0);
        QVERIFY(i.f.log().contains("not written: " + i.f.etc + "/System.xml"));
        QVERIFY(i.f.log().contains("not written: " + i.f.etc + "/MainCfg.qxm"));
    }

    // Delete asks, then deletes the file at once; Cancel keeps it deleted
    // and reads the list again from the files.
    void deleteThenCancel()
    {
        Installation i;
        fxtest::CScriptedDialogs dialogs;
        bool checked = false;
        dialogs.queueDialogAction([&](QDialog& dialog) {
            const int result = runInLoop(dialog, [&](CMyConfigDialog& d) {
                d.show();
                QVERIFY(QTest::qWaitForWindowExposed(&d));
                clickRow(d.listConfig, rowOf(d.listConfig, "Extra"));
                // Button 1 is Cancel and button 0 is Ok, in the order of the button list checked
                // below.
                dialogs.queueBox(fxtest::CScriptedDialogs::click(1));
                d.m_qbDelConfig->click();
                QVERIFY(QFileInfo::exists(i.f.etc + "/Extra.xml"));
                QCOMPARE(dialogs.boxes().last().title, QString("Delete configuration"));
                QCOMPARE(dialogs.boxes().last().text, QString("Do you want to delete Extra ?"));
                QCOMPARE(dialogs.boxes().last().buttons, (QStringList{"Ok", "Cancel"}));

                clickRow(d.listConfig, rowOf(d.listConfig, "Extra"));
                dialogs.queueBox(fxtest::CScriptedDialogs::click(0));
                d.m_qbDelConfig->click();
                QVERIFY(!QFileInfo::exists(i.f.etc + "/Extra.xml"));
                QVERIFY(!rowOf(d.listConfig, "Extra"));
                d.buttonCancel->click();
                // The dialog has been closed but still exists here, since its exec has not
                // returned yet, so the working list can be read. Extra is missing because its file
                // was gone when the list was read again.
                QCOMPARE(configNames(d.WorkingList()), (QStringList{"QuarneForex", "System"}));
                checked = true;
            });
            return result;
        });
        QCOMPARE(i.press(), 0);
        QVERIFY(checked);
        QVERIFY(!QFileInfo::exists(i.f.etc + "/Extra.xml"));
    }

    // The two long names mark the limit, 254 characters accepted and 255 refused. The empty name
    // is refused as well, but without a box.
    void nameDialogRefusesFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("parent") << "../x" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("hidden") << ".x" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("control") << "a\tb" << false;
        QTest::newRow("too long") << QString(255, 'n') << false;
        QTest::newRow("longest") << QString(254, 'n') << true;
        QTest::newRow("plain") << "My set 2" << true;
        QTest::newRow("empty stays silently") << "" << false;
    }
    void nameDialogRefusesFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        fxtest::CScriptedDialogs dialogs;
        CmyNameConfig question;
        QCOMPARE(question.size(), QSize(458, 110));
        QCOMPARE(question.spinMajor->value(), 1);
        QCOMPARE(question.spinMinor->maximum(), 99);
        question.lineEdit1->setText(name);
        // The dialog is not executed, as a click works without a loop. Until it is accepted its
        // result is Rejected, which is also what a refused name leaves.
        question.buttonOk->click();
        QCOMPARE(question.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(question.Name(), accepted ? name : QString());
        // The condition reads as (accepted or empty) ? 0 : 1, so a box is expected only for a name
        // that has text and is refused.
        QCOMPARE(dialogs.boxes().size(), accepted || name.isEmpty() ? 0 : 1);
        if (!dialogs.boxes().isEmpty())
            QCOMPARE(dialogs.boxes().first().icon, QMessageBox::Warning);
    }

    // A new configuration whose file exists already, on disk or as another
    // configuration's file, gets a free file name and keeps its name.
    void newConfigurationGetsAFreeFileName()
    {
        Installation i;
        // Written after the core has started, so the core has no configuration for this file and
        // only a look at the disk can find the clash.
        writeBytes(i.f.etc + "/Taken.xml", "not a configuration");
        fxtest::CScriptedDialogs dialogs;
        dialogs.queueDialogAction([&](QDialog& dialog) {
            return runInLoop(dialog, [&](CMyConfigDialog& d) {
                dialogs.queueDialogAction(nameAnswer("Taken", 1, 0, 0));
                d.m_qbAddConfig->click();
                dialogs.queueDialogAction(nameAnswer("System", 1, 0, 0));
                d.m_qbAddConfig->click();
                d.buttonOk->click();
            });
        });
        QCOMPARE(i.press(), 0);
        CListConfigItem* taken = i.f.core->Configurations().FindByName("Taken");
        QVERIFY(taken);
        // The file name gets _1 because Taken.xml exists, while the configuration keeps the name
        // Taken, as the InternalName in the file shows.
        QCOMPARE(taken->filePath, i.f.etc + "/Taken_1.xml");
        // The library the dialog's list opened went with that list: the
        // core's copy of the entry does not point at it.
        QCOMPARE(entryFiles(taken), QStringList{"libQuoteFeedModule.so"});
        QVERIFY(!taken->GetModuleItem(0)->library);
        QCOMPARE(readBytes(i.f.etc + "/Taken.xml"), QByteArray("not a configuration"));
        QVERIFY(readBytes(i.f.etc + "/Taken_1.xml").contains("InternalName=\"Taken\""));
        // Three from the start plus Taken. The added System did not become a second configuration
        // of that name.
        QCOMPARE(i.f.core->Configurations().Count(), 4);
    }

    // Every deliverable of the installation loads and unloads cleanly
    // without its Initialize having run.
    void deliverablesPassTheCheck()
    {
        const QString built = qEnvironmentVariable("FX_MODULE_DIR");
        const QStringList files = QDir(built).entryList(QStringList() << "*.so", QDir::Files);
        if (files.isEmpty())
            QSKIP("the modules are not built in this tree");
        // The core is not started, so the modules are tried without any having been loaded by it.
        Installation i(false);
        for (const QString& file : files) {
            const QString path = i.f.modules + "/" + file;
            // QFile::copy does not overwrite, and the installation already holds a
            // libQuoteFeedModule.so made from a fixture. Without the removal the copy would fail
            // for a deliverable of that name.
            QFile::remove(path);
            QVERIFY(QFile::copy(built + "/" + file, path));
            MODULE_INFO info;
            // Zeroing the structure makes name an empty string to begin with, so strlen below has
            // an end to find and a name that was not filled in fails the check.
            std::memset(&info, 0, sizeof(info));
            QVERIFY2(CheckModuleLibrary(nullptr, path, &info), qPrintable(file));
            QVERIFY(std::strlen(info.name) > 0);
        }
    }
};

// Creates the application object the widgets need and runs the slots. The moc output is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestConfigDialog)
#include "tst_configdialog.moc"
