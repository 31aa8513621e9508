// The start-up settings page: shown, its one item's area receives the form;
// a page on show is not sent again; a page left without applying takes and
// writes nothing, an applied one takes the form's choices and writes the
// start-up parameters once; a change made elsewhere reaches a form on screen
// only when asked to refresh, and the form and the item forget each other
// whichever goes first. The form: which controls the start-window box
// disables, the start mode's button, the workspace list newest first, a text
// too wide for its button.
#include "modules/mainwindow/maintexts.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/property/editstartup.h"
#include "modules/mainwindow/property/myformstartup.h"
#include "modules/mainwindow/property/propertypage.h"
#include "modules/mainwindow/startupparameters.h"

#include "modkit/gui/propertywork.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTranslator>
#include <QtTest>

#include <cstring>

#include <memory>

// Runs CStartUpParameters, its property page and the form on it, with answers on a fake core in
// the place of the property service. ShowPropertyProxy() sends the page; the answer builds a view
// from it and writes the widget area back into the page, and the item puts its form there.
// Applying goes the other way, from the form's controls to the record and then to the file. The
// form belongs to the view's area while the item keeps a pointer to it, so either may go first,
// and resetting m_view or calling ReleasePage() picks which.
FX_DECLARE_MODULE(CMainWindowModule)

namespace {
// The main window's English texts, one of them replaced when a test asks.
class Texts : public QTranslator
{
public:
    // Looked up before the table, so a test can swap one text by its key. It is filled before the
    // form is shown, and init() empties it again.
    QMap<QByteArray, QString> replaced;

    QString translate(const char*, const char* key, const char*, int) const override
    {
        if (replaced.contains(key))
            return replaced.value(key);
        for (int i = mainWindowTextCount() - 1; i >= 0; --i)
            if (qstrcmp(mainWindowTextKey(i), key) == 0)
                return QString::fromUtf8(mainWindowText(i));
        // A null string makes Qt show the key, and grabbed() finds missing texts by that "M0"
        // start.
        return QString();
    }
    bool isEmpty() const override { return false; }
};

void setWorkspaceFolder(const QString& folder)
{
    // The zeroed record supplies the terminator. An empty folder copies nothing and so clears the
    // module's folder, which cleanup() uses.
    mwiGetWorkFolder record;
    std::memset(&record, 0, sizeof(record));
    std::memcpy(record.paths[0], folder.utf16(), size_t(qMin(folder.size(), 1023)) * 2);
    module.SetWorkFolder(&record);
}
} // namespace

class TestStartUpProperty : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<fxtest::CFakeCore> m_core;
    std::unique_ptr<CStartUpParameters> m_start;
    // The view the property service builds when the page is shown.
    std::unique_ptr<CPropertyPage> m_view;
    // Counts the views built; its address also serves as the module's interface handle, which
    // pageAndForm() finds again in page.owner.handle.
    int m_shown = 0;
    // What the property service answers when asked whether the page is on show.
    int32_t m_onShow = 0;
    Texts m_texts;
    QString desktops() const { return m_env->Path() + "/desktops"; }
    // A workspace file aged by the given seconds.
    void workspace(const QString& name, int ageSeconds)
    {
        QFile file(desktops() + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<desk/>");
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                 QFileDevice::FileModificationTime));
    }

    // A write of the parameters shows as one CORE_OPEN_XML message. Earlier traffic counts too, so
    // the tests call m_core->Clear() first.
    int writes() const { return m_core->Count(CORE_OPEN_XML); }

private slots:
    void initTestCase() { QCoreApplication::installTranslator(&m_texts); }
    void cleanupTestCase() { QCoreApplication::removeTranslator(&m_texts); }
    void init()
    {
        m_env.reset(new fxtest::TestEnvironment());
        m_core.reset(new fxtest::CFakeCore());
        m_core->Attach(module);
        // Set before m_start is built, whose page carries this handle as its owner.
        module.SetOwnInterface(&m_shown);
        m_shown = 0;
        auto show = [this](void*, FX_WPARAM w, FX_LPARAM) {
            auto* page = reinterpret_cast<PROPERTY_PAGE*>(w);
            // Emptied first so that the old view and its form are gone before the new view exists;
            // reset(new ...) alone would build the new one and then delete the old.
            m_view.reset();
            m_view.reset(new CPropertyPage(CPropertyHead(*page), nullptr));
            // Writes the area's window back into the sender's page; the form needs it as its
            // parent.
            m_view->head().CopyWidgetParam(*page);
            ++m_shown;
            return 0;
        };
        m_onShow = 0;
        m_core->Answer(PROPERTY_IS_SHOW, [this](void*, FX_WPARAM, FX_LPARAM l) {
            *reinterpret_cast<int32_t*>(l) = m_onShow;
            return 0;
        });
        m_core->Answer(PROPERTY_SHOW_PAGE, show);
        m_core->Answer(PROPERTY_RESHOW_PAGE, show);
        QDir().mkpath(desktops());
        setWorkspaceFolder(desktops());
        m_texts.replaced.clear();
        m_start.reset(new CStartUpParameters(&module));
        m_start->setFilePath(m_env->Path() + "/mainWindow.vsd");
        m_start->InitInterfaceData();
    }
    void cleanup()
    {
        // The item goes ahead of the view here, so a form still on show outlives it for a moment.
        // The core stays until the objects that send through it are gone.
        m_start->ReleasePage();
        m_start.reset();
        m_view.reset();
        // The module outlives the test, so it must not keep this test's folder or the address of
        // m_shown.
        setWorkspaceFolder(QString());
        module.SetOwnInterface(nullptr);
        m_core.reset();
        m_env.reset();
    }

    void pageAndForm();
    void startWindowBoxDisables();
    void startModeButton_data();
    void startModeButton();
    void workspaceList_data();
    void workspaceList();
    void tooWideText();
    void grabbed();
    void appliedOnlyWithKindOne_data();
    void appliedOnlyWithKindOne();
    void refreshFromElsewhere();
    void formAndItemForgetEachOther();
};

void TestStartUpProperty::pageAndForm()
{
    const PROPERTY_PAGE& page = m_start->page()->page();
    QCOMPARE(page.owner.object, static_cast<void*>(m_start.get()));
    QCOMPARE(page.owner.handle, static_cast<void*>(&m_shown));
    QCOMPARE(page.groupCount, 1);
    const PROPERTY* item = m_start->page()->getPropertyItem(0, 0);
    QVERIFY(item && item->type == PROPERTY_WIDGET);
    QCOMPARE(static_cast<const PROPERTY_WIDGET_VALUE*>(item->value)->width, 205);
    QCOMPARE(static_cast<const PROPERTY_WIDGET_VALUE*>(item->value)->height, 125);
    QVERIFY(!m_start->startUpItem()->form());
    // Never shown: applying finds no form and takes nothing.
    QCOMPARE(m_start->applyProperty(nullptr, 1), 1);

    // 0 means the page was sent, 1 that it was on show already and nothing was sent.
    QCOMPARE(m_start->ShowPropertyProxy(), 0);
    QCOMPARE(m_shown, 1);
    CMyFormStartUp* form = m_start->startUpItem()->form();
    QVERIFY(form);
    // On show already: neither sent again nor a new form.
    m_onShow = 1;
    QCOMPARE(m_start->ShowPropertyProxy(), 1);
    QCOMPARE(m_shown, 1);
    QCOMPARE(m_core->Count(PROPERTY_SHOW_PAGE), 1);
    QCOMPARE(m_start->startUpItem()->form(), form);
    const auto* area = static_cast<const PROPERTY_WIDGET_VALUE*>(m_start->page()->getPropertyItem(0, 0)->value);
    QCOMPARE(form->parentWidget(), reinterpret_cast<QWidget*>(area->window));
    QCOMPARE(form->size(), QSize(205, 125));
    // The box says show while the record says hidden, so one is the negation of the other.
    QCOMPARE(form->startWindowBox()->isChecked(), !m_start->startChoice().hidden);
}

void TestStartUpProperty::appliedOnlyWithKindOne_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<int>("written");
    QTest::addColumn<bool>("taken");
    // Kind 0 and kind 1 both return 0; the count of writes and the record tell them apart.
    QTest::newRow("left without applying") << 0 << true << 0 << false;
    QTest::newRow("applied") << 1 << true << 1 << true;
    // Nothing to choose from: the page is applied, the record keeps its values.
    QTest::newRow("applied, no workspace") << 1 << false << 1 << false;
}

void TestStartUpProperty::appliedOnlyWithKindOne()
{
    QFETCH(int, kind);
    QFETCH(bool, listed);
    QFETCH(int, written);
    QFETCH(bool, taken);
    if (listed) {
        workspace("Old.vqd", 100);
        workspace("New.vqd", 10);
    }
    // The record starts as shown, mode 0 and Before.vqd, and the form is then set to the opposite
    // box and mode 2, with Old.vqd when there are files, so a value taken out of turn would show.
    m_start->SetStateStartWindow(true, false);
    m_start->SetStateStateLoad(0);
    m_start->SetNameDesktop("Before.vqd");
    m_start->ShowPropertyProxy();
    CMyFormStartUp* form = m_start->startUpItem()->form();
    QVERIFY(form);
    QVERIFY(form->newButton()->isChecked());
    form->startWindowBox()->setChecked(false);
    form->selectButton()->click();
    if (listed)
        form->desktopBox()->setCurrentIndex(form->desktopBox()->findText("Old.vqd"));
    // Drops the messages of the showing from the count; the answers stay.
    m_core->Clear();
    QCOMPARE(m_start->applyProperty(&m_view->head().page(), kind), 0);
    QCOMPARE(writes(), written);
    QCOMPARE(m_start->startChoice().hidden, taken);
    QCOMPARE(m_start->startMode(), taken ? 2 : 0);
    QCOMPARE(m_start->chosenWorkspaceName(), taken ? QString("Old.vqd") : QString("Before.vqd"));
}

void TestStartUpProperty::startWindowBoxDisables()
{
    m_start->SetStateStartWindow(true, false);
    // Mode 1 leaves the list disabled once the box is cleared: it follows the select button as
    // well as the box.
    m_start->SetStateStateLoad(1);
    m_start->ShowPropertyProxy();
    CMyFormStartUp* form = m_start->startUpItem()->form();
    QVERIFY(form->startWindowBox()->isChecked());
    const QList<QWidget*> choices{form->newButton(), form->lastButton(), form->selectButton(), form->desktopBox()};
    for (QWidget* widget : choices)
        QVERIFY2(!widget->isEnabled(), qPrintable(widget->metaObject()->className()));
    form->startWindowBox()->click();
    QVERIFY(form->newButton()->isEnabled());
    QVERIFY(form->lastButton()->isEnabled());
    QVERIFY(form->selectButton()->isEnabled());
    QVERIFY(!form->desktopBox()->isEnabled());
    form->selectButton()->click();
    QVERIFY(form->desktopBox()->isEnabled());
    form->newButton()->click();
    QVERIFY(!form->desktopBox()->isEnabled());
    // With the select button down the list is enabled; ticking the box overrides that and disables
    // all four.
    form->selectButton()->click();
    form->startWindowBox()->click();
    for (QWidget* widget : choices)
        QVERIFY(!widget->isEnabled());
}

void TestStartUpProperty::startModeButton_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("button");
    QTest::newRow("new") << 0 << 0 << "new";
    QTest::newRow("last run") << 1 << 1 << "last";
    QTest::newRow("chosen") << 2 << 2 << "select";
    // Mode 7 has no button of its own and falls to the select button; the form then reports 2, not
    // 7.
    QTest::newRow("unknown mode") << 7 << 2 << "select";
}

void TestStartUpProperty::startModeButton()
{
    QFETCH(int, mode);
    QFETCH(int, state);
    QFETCH(QString, button);
    m_start->SetStateStateLoad(mode);
    m_start->ShowPropertyProxy();
    CMyFormStartUp* form = m_start->startUpItem()->form();
    QCOMPARE(form->newButton()->isChecked(), button == "new");
    QCOMPARE(form->lastButton()->isChecked(), button == "last");
    QCOMPARE(form->selectButton()->isChecked(), button == "select");
    QCOMPARE(form->getStartState(), state);
}

void TestStartUpProperty::workspaceList_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("current");
    QTest::newRow("older chosen") << "Older.vqd" << QStringList{"Newer.vqd", "Older.vqd"} << "Older.vqd";
    // A name that is not in the list falls back to the first entry, which is the newest.
    QTest::newRow("unknown chosen: newest") << "Gone.vqd" << QStringList{"Newer.vqd", "Older.vqd"} << "Newer.vqd";
    // The empty list also tells workspaceList() to point the module at a folder that does not
    // exist.
    QTest::newRow("no folder") << "Older.vqd" << QStringList() << QString();
}

void TestStartUpProperty::workspaceList()
{
    QFETCH(QString, chosen);
    QFETCH(QStringList, listed);
    QFETCH(QString, current);
    if (listed.isEmpty()) {
        setWorkspaceFolder(m_env->Path() + "/missing");
    } else {
        // The older file has the name that sorts first.
        workspace("Older.vqd", 3600);
        workspace("Newer.vqd", 60);
        // The newest file of the three, so it would head the list if the extension were not
        // checked.
        workspace("notes.txt", 0);
    }
    m_start->SetNameDesktop(chosen);
    m_start->ShowPropertyProxy();
    QComboBox* box = m_start->startUpItem()->form()->desktopBox();
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    QCOMPARE(shown, listed);
    QCOMPARE(box->currentText(), current);
}

void TestStartUpProperty::tooWideText()
{
    const QString wide = "Select the workspace that opens at the next start of the terminal";
    m_texts.replaced.insert("M0235", wide);
    m_start->ShowPropertyProxy();
    QRadioButton* button = m_start->startUpItem()->form()->selectButton();
    QCOMPARE(button->toolTip(), wide);
    QVERIFY(button->text().endsWith("..."));
    // Without the three dots the rest must be an uncut beginning of the text, and not empty.
    const QString prefix = button->text().chopped(3);
    QVERIFY(!prefix.isEmpty());
    QVERIFY(wide.startsWith(prefix));
    // The text has to fit in the button's width less 20 pixels, dots included.
    QVERIFY(QFontMetrics(button->font()).horizontalAdvance(button->text()) <= button->width() - 20);
    // A text that fits is left whole.
    QRadioButton* fits = m_start->startUpItem()->form()->newButton();
    QCOMPARE(fits->text(), QString("New workspace"));
    // Two characters go at a time; nothing fits: the dots alone.
    const QFontMetrics metrics(button->font());
    const QString cut = CMyFormStartUp::CutString("abcdefg", metrics.horizontalAdvance("abcd..."), metrics);
    // From seven letters to five to three: "abcde..." is wider than the limit and "abc..." fits,
    // while "abcd...", which would fit exactly, is stepped over.
    QCOMPARE(cut, QString("abc..."));
    QCOMPARE(CMyFormStartUp::CutString("abcdefg", 0, metrics), QString("..."));
}

void TestStartUpProperty::grabbed()
{
    workspace("Trading.vqd", 60);
    // The list is enabled with the box cleared and mode 2, so both are set before the form is
    // built.
    m_start->SetStateStartWindow(false, false);
    m_start->SetStateStateLoad(2);
    m_start->SetNameDesktop("Trading.vqd");
    m_start->ShowPropertyProxy();
    CMyFormStartUp* form = m_start->startUpItem()->form();
    QWidget* host = form->parentWidget();
    QCOMPARE(form->size(), QSize(205, 125));
    QVERIFY(form->autoFillBackground());
    QCOMPARE(form->palette().color(QPalette::Inactive, QPalette::Window),
             host->palette().color(QPalette::Current, QPalette::Window));
    QCOMPARE(form->windowTitle(), QString("Form2"));
    QCOMPARE(form->desktopBox()->currentText(), QString("Trading.vqd"));
    QVERIFY(form->desktopBox()->isEnabled());
    const QImage picture = host->grab().toImage();
    QVERIFY(!picture.isNull());
    picture.save(QCoreApplication::applicationDirPath() + "/grab_startupform.png");
    // A text still starting with M0 is a key that found no translation.
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>())
        QVERIFY2(!button->text().startsWith("M0"), qPrintable(button->text()));
}

void TestStartUpProperty::refreshFromElsewhere()
{
    // Without a form nothing happens.
    m_start->SetStateStartWindow(false, true);
    m_start->ShowPropertyProxy();
    CMyFormStartUp* form = m_start->startUpItem()->form();
    QVERIFY(!form->startWindowBox()->isChecked());
    // The second argument asks for the refresh: with false the record changes and the form on
    // screen stays as it was.
    m_start->SetStateStartWindow(true, false);
    QVERIFY(!form->startWindowBox()->isChecked());
    m_start->SetStateStartWindow(true, true);
    QVERIFY(form->startWindowBox()->isChecked());
    QVERIFY(!m_start->startChoice().hidden);
}

void TestStartUpProperty::formAndItemForgetEachOther()
{
    m_start->ShowPropertyProxy();
    QVERIFY(m_start->startUpItem()->form());
    // The page shown anew: the old form goes with its area.
    m_start->ShowPropertyProxy();
    QCOMPARE(m_shown, 2);
    QPointer<CMyFormStartUp> second = m_start->startUpItem()->form();
    QVERIFY(second);
    // The form is a child of the view's area and dies with it; it must clear the item's pointer on
    // the way, or form() would return a deleted object.
    m_view.reset();
    QVERIFY(second.isNull());
    QVERIFY(!m_start->startUpItem()->form());
    m_core->Clear();
    // A page without a form still counts as applied: the result is 0 and the parameters are
    // written once, from the record as it stands.
    QCOMPARE(m_start->applyProperty(&m_start->page()->page(), 1), 0);
    QCOMPARE(writes(), 1);
    // The item goes first: the form outlives it without a word to it.
    m_start->ShowPropertyProxy();
    QPointer<CMyFormStartUp> third = m_start->startUpItem()->form();
    // Takes the item away while its form is on screen. The form still belongs to the view, and
    // when that goes it must not reach back to the item.
    m_start->ReleasePage();
    QVERIFY(third);
    m_view.reset();
    QVERIFY(third.isNull());
}

QTEST_MAIN(TestStartUpProperty)
#include "tst_startupproperty.moc"
