// The task panel in its floating property window: tab selection and the
// holder's full and short states with the main window's change notice, the
// tab button's picture, and the Properties page showing a module's page whose
// Apply hands the edited copy back to the owner and which reports a page left
// without Apply.
#include "modules/mainwindow/dealingmenus.h"
#include "modules/mainwindow/mainwindow.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/property/propertieswidget.h"
#include "modules/mainwindow/property/propertypage.h"
#include "modules/mainwindow/property/quarnepropertywidget.h"
#include "modules/mainwindow/skinterminaldata.h"
#include "modules/mainwindow/taskbar.h"
#include "modules/mainwindow/toolbuttonquarne.h"
#include "modules/mainwindow/vormistyle.h"

#include "modkit/gui/propertyhead.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/mousereach.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolBar>
#include <QtTest>

#include <cstring>
#include <memory>

// Drives the task panel, its holder and the floating property window inside a real main window,
// over a fake core that stands in for the rest of the program. A fresh environment, core and
// window are built for each test. Small pages made here are raised in the panel, edited through
// their real widgets and applied, and the fake core's answer copies what arrives into a record the
// tests then read. Layout is checked through widget states, widths and the pixels of grabbed
// pictures.
FX_DECLARE_MODULE(CMainWindowModule)

namespace {
// Only the addresses of these two matter: they go into the page's owner record, and the Apply test
// checks that the same two come back as target and object.
int g_owner = 0;
int g_ownerObject = 0;

// Gives a zero-terminated copy: one unit more than the text is allocated as 0 and the copy leaves
// it alone, so "Stub" takes 5 units and 8 bytes are copied. Callers use data() within the same
// call expression, because the returned vector dies at its end and a kept pointer would dangle.
QVector<unsigned short> utf16(const QString& text)
{
    QVector<unsigned short> units(text.size() + 1, 0);
    std::memcpy(units.data(), text.utf16(), size_t(text.size()) * 2);
    return units;
}

// A module's settings page: a number, a text and a switch in one group.
std::unique_ptr<CPropertyHead> stubPage()
{
    CORE_OBJECT_SYSTEM owner{&g_owner, &g_ownerObject};
    std::unique_ptr<CPropertyHead> head(
        new CPropertyHead(utf16("Stub").data(), utf16("Stub settings").data(), utf16("Stub caption").data(), owner));
    // The order of the items is part of the contract: the tests read group 0 with item 0 as the
    // port, 1 as the server and 2 as the sound switch, and so does the core's answer in init().
    const int group = head->CreatePropertyGroup("Connection");
    head->AddPropertyIntItem(group, utf16("Port").data(), utf16("").data(), 2002, 1, 65535, false);
    head->AddPropertyTextItem(group, utf16("Server").data(), utf16("").data(), utf16("127.0.0.1").data());
    head->AddPropertyBoolItem(group, utf16("Sound").data(), utf16("").data(), true);
    return head;
}

// A page of groups of switches, one text field last: as tall as asked.
std::unique_ptr<CPropertyHead> pageOf(int groups, int switches)
{
    CORE_OBJECT_SYSTEM owner{&g_owner, &g_ownerObject};
    std::unique_ptr<CPropertyHead> head(
        new CPropertyHead(utf16("Tall").data(), utf16("Tall settings").data(), utf16("Tall caption").data(), owner));
    // Makes groups * switches switches plus one text field, so 3 groups of 4 give 13 controls.
    // With no groups the loop never runs and the text field is missing too.
    for (int g = 0; g < groups; ++g) {
        const int group = head->CreatePropertyGroup(QStringLiteral("Group %1").arg(g));
        for (int i = 0; i < switches; ++i)
            head->AddPropertyBoolItem(group, utf16(QStringLiteral("Switch %1.%2").arg(g).arg(i)).data(),
                                      utf16("").data(), false);
        // The text field goes in after the last group's switches, which makes it the lowest row
        // and the first to fall out of reach when a window is too short.
        if (g == groups - 1)
            head->AddPropertyTextItem(group, utf16("File").data(), utf16("").data(), utf16("last.wav").data());
    }
    return head;
}

// Holds plain copies of what the last PROPERTY_CHANGE_DATA message carried, so that the tests can
// look at it after the message is over.
struct Handed
{
    int count = 0;
    void* target = nullptr;
    void* object = nullptr;
    // Starts at -1, as does dialog, because 0 and 1 are values the tests expect; a message that
    // never came can't be taken for a page left without Apply.
    int apply = -1;
    int dialog = -1;
    int port = 0;
    QString server;
    bool sound = false;
};
} // namespace

// Qt Test calls init() before and cleanup() after each test function, and for every row of a
// data-driven one, so no row sees the state another one left.
class TestTaskPanel : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<fxtest::CFakeCore> m_core;
    // A guarded pointer turns null if the window is destroyed by other means, and deleting null in
    // cleanup() then does nothing.
    QPointer<CMainWindow> m_window;
    Handed m_handed;

    // Like holder(), it goes through the window, so it may be used only between init() and
    // cleanup().
    CTaskBar* panel() const { return m_window->taskBar(); }
    fxQDockWindow* holder() const { return m_window->taskHolder(); }

    // The notice reaches the window's change tracking.
    bool noticed() const { return m_window->isModified(); }

private slots:
    // Set once for the whole run, before any window exists. The application takes ownership of the
    // style, and the layout checks count on its measures, such as the 6 pixels left of the page.
    void initTestCase() { QApplication::setStyle(new CVormiStyle()); }
    void init()
    {
        // The order matters: the environment comes first, then the core, then the module is
        // attached to it, and only then is the window built on that module.
        m_env.reset(new fxtest::TestEnvironment());
        m_core.reset(new fxtest::CFakeCore());
        m_core->Attach(module);
        // The test object lives through all tests, so the record has to be emptied by hand or
        // counts would carry over from the test before.
        m_handed = Handed();
        m_core->Answer(PROPERTY_CHANGE_DATA, [this](void* target, FX_WPARAM wparam, FX_LPARAM) {
            // The page is the service's copy: it is read here, during the message.
            const auto* change = reinterpret_cast<const PROPERTY_CHANGE*>(wparam);
            ++m_handed.count;
            m_handed.target = target;
            m_handed.object = change->object;
            m_handed.apply = change->apply;
            m_handed.dialog = change->dialog;
            // Wraps the page from the message in a head of its own, so its values can be read by
            // group and item in the order stubPage() added them.
            CPropertyHead page(*change->page);
            m_handed.port = page.GetPropertyItem(0, 0).toInt();
            m_handed.server = page.GetPropertyItem(0, 1).toString();
            m_handed.sound = page.GetPropertyItem(0, 2).toBool();
            return 0;
        });
        m_window = new CMainWindow(&module, nullptr, "Vormi main window");
        m_window->setTrackingState(2);
        // Clears the flag as the last step, so that a later true comes from the test's own action.
        // sameStateStillLaysOutAndNotifies() relies on this, as it does not clear the flag itself.
        m_window->setModified(false);
    }
    // Takes things down in the reverse order of init(), so the window is gone before the core and
    // the core before the environment.
    void cleanup()
    {
        delete m_window.data();
        m_core.reset();
        m_env.reset();
    }

    void builtInTheFloatingWindow();
    void showTab_data();
    void showTab();
    void sameStateStillLaysOutAndNotifies();
    void forcedFullSetsWidthAgain();
    void nextShowStateCycles();
    void shortStateShowsTheTab();
    void tabPicture_data();
    void tabPicture();
    void labelsOffAndOn();
    void pageShownAndApplied();
    void leftWithoutApplyIsReported();
    void pageReplacedAndCleared();
    void skinApplied();
    void floatingWindowOnlyOnRequest_data();
    void floatingWindowOnlyOnRequest();
    void wholePageWithinReach_data();
    void wholePageWithinReach();
};

void TestTaskPanel::builtInTheFloatingWindow()
{
    CQuarnePropertyWidget* window = m_window->propertyWindow();
    QVERIFY(window);
    QCOMPARE(window->size(), QSize(220, 350));
    // -1 means that no Properties command is under way; the command sets 0, and hiding the window
    // brings -1 back.
    QCOMPARE(window->pageKind(), -1);
    QVERIFY(window->isModal());
    QCOMPARE(panel()->parentWidget(), static_cast<QWidget*>(window));
    QCOMPARE(holder()->content(), panel());
    QCOMPARE(panel()->holder(), holder());
    QCOMPARE(holder()->showState(), StateShowFull);
    QCOMPARE(holder()->width(), fxQDockWindow::kFullWidth);
    // The panel reports 0 for the full state and 1 for the short one, as nextShowStateCycles()
    // shows.
    QCOMPARE(panel()->getCurrentState(), 0);
    QVERIFY(panel()->propertiesTab()->isChecked());
    QCOMPARE(panel()->shownPage(), static_cast<QWidget*>(panel()->propertiesPage()));

    // Full state: no tab, the page from the style's splitter width on.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Asks for the layout directly, so the positions checked next are those of the full state at
    // the size the shown window has now.
    panel()->resizeTaskBar();
    QVERIFY(!panel()->propertiesTab()->isVisible());
    QCOMPARE(panel()->propertiesPage()->x(), 6);
    // The page takes all that is right of the strip: a panel 235 wide would leave it 229.
    QCOMPARE(panel()->propertiesPage()->width(), panel()->width() - 6);
    auto* nothing = panel()->propertiesPage()->findChild<QLabel*>("NothingSelected");
    QVERIFY(nothing && nothing->isVisible());

    const QImage picture = panel()->grab().toImage();
    // The strip left of the page shows the window; the page its own white.
    const QColor page = picture.pixelColor(panel()->propertiesPage()->x() + 2, 2);
    QCOMPARE(page, mw::CSkinTerminalData::current().colour(mw::PR_BACK_COLOR));
}

// Only tab 0 opens the page and widens a short holder from 28 to 235. Other numbers, among them -1
// and 100, must leave the width as it was and give no notice.
void TestTaskPanel::showTab_data()
{
    QTest::addColumn<bool>("startShort");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("notice");
    QTest::newRow("properties on full") << false << 0 << 235 << false;
    QTest::newRow("properties on short expands") << true << 0 << 235 << true;
    for (int tab : {1, 2, 3, 4, 5, -1, 6, 100})
        QTest::newRow(qPrintable(QString("tab %1 on short").arg(tab))) << true << tab << 28 << false;
    QTest::newRow("tab 3 on full") << false << 3 << 235 << false;
}

void TestTaskPanel::showTab()
{
    QFETCH(bool, startShort);
    QFETCH(int, tab);
    QFETCH(int, width);
    QFETCH(bool, notice);
    // The holder starts out full, so only the short rows need a change first.
    if (startShort)
        holder()->changeShowState(StateShowShort, false);
    // Changing the state marks the window modified as well, so the flag is cleared after that step
    // and before the call under test.
    m_window->setModified(false);
    // With the page hidden beforehand, finding it shown again proves that the call did it.
    panel()->propertiesPage()->hide();

    // The result is 0 for every row, also for numbers that belong to no tab.
    QCOMPARE(panel()->ShowTaskBarTab(tab), 0);
    QCOMPARE(holder()->width(), width);
    QCOMPARE(noticed(), notice);
    // The property window is never shown here, so isVisible() would be false in every row;
    // isVisibleTo() tells whether the page would appear together with the panel.
    QCOMPARE(panel()->propertiesPage()->isVisibleTo(panel()), tab == 0);
    QVERIFY(panel()->propertiesTab()->isChecked());
}

void TestTaskPanel::sameStateStillLaysOutAndNotifies()
{
    const int before = holder()->width();
    // Shown by hand to leave a trace: the full layout hides the tab, so finding it hidden later
    // means the layout ran although the state did not change.
    panel()->propertiesTab()->show();
    holder()->changeShowState(StateShowFull, false);
    QCOMPARE(holder()->width(), before);
    // The full width is recorded when the holder goes short, which has not happened yet, so it is
    // still 0.
    QCOMPARE(holder()->fullWidth(), 0);
    QVERIFY(noticed());
    // Laid out again: the full state hides the tab.
    QVERIFY(!panel()->propertiesTab()->isVisibleTo(panel()));
}

void TestTaskPanel::forcedFullSetsWidthAgain()
{
    // Going to short and back first gives the holder a recorded full width of 235.
    holder()->changeShowState(StateShowShort, false);
    holder()->changeShowState(StateShowFull, false);
    // Spoils the width while the state stays full, so the 235 found below can only come from the
    // forced call.
    holder()->setFixedWidth(100);
    holder()->changeShowState(StateShowFull, true);
    QCOMPARE(holder()->width(), 235);
    QCOMPARE(holder()->height(), m_window->propertyWindow()->height());
}

void TestTaskPanel::nextShowStateCycles()
{
    holder()->nextShowState();
    QCOMPARE(holder()->showState(), StateShowShort);
    QCOMPARE(holder()->width(), 28);
    // The width the holder had before shrinking is kept, and the second step goes back to it.
    QCOMPARE(holder()->fullWidth(), 235);
    QCOMPARE(panel()->getCurrentState(), 1);
    holder()->nextShowState();
    QCOMPARE(holder()->showState(), StateShowFull);
    QCOMPARE(holder()->width(), 235);
}

void TestTaskPanel::shortStateShowsTheTab()
{
    // The tab's isVisible() is true only when its window is shown too.
    m_window->propertyWindow()->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window->propertyWindow()));
    holder()->changeShowState(StateShowShort, false);
    QVERIFY(panel()->propertiesTab()->isVisible());
    QCOMPARE(panel()->propertiesPage()->x(), CTaskBar::kShortOffset);
    QCOMPARE(panel()->propertiesTab()->x(), CTaskBar::kStripMargin);
    QCOMPARE(panel()->propertiesTab()->width(), CVTabButton::kWidth);

    // The picture: the checked tab's orange and yellow edge at the strip's left.
    const QImage picture = panel()->grab().toImage();
    const QRect tab = panel()->propertiesTab()->geometry();
    const int y = tab.center().y();
    // The tab's first pixel column is orange and the second yellow, read at half height to keep
    // clear of the corners. The same orange is the edge colour in tabPicture_data().
    QCOMPARE(picture.pixelColor(tab.x(), y), QColor(228, 145, 52));
    QCOMPARE(picture.pixelColor(tab.x() + 1, y), QColor(255, 200, 60));
}

void TestTaskPanel::tabPicture_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("height");
    QTest::addColumn<QColor>("edge");
    QTest::addColumn<QColor>("inside");
    QTest::newRow("checked") << true << 120 << QColor(228, 145, 52) << QColor(255, 255, 255);
    QTest::newRow("unchecked") << false << 120 << QColor(215, 215, 229) << QColor(215, 215, 229);
    // Same colours as the first row: a low button loses its text but not its frame and fill.
    QTest::newRow("checked, too low for text") << true << 20 << QColor(228, 145, 52) << QColor(255, 255, 255);
}

void TestTaskPanel::tabPicture()
{
    QFETCH(bool, checked);
    QFETCH(int, height);
    QFETCH(QColor, edge);
    QFETCH(QColor, inside);
    CVTabButton button("Properties", nullptr, QPixmap());
    button.setMaximumHeight(height);
    button.resize(CVTabButton::kWidth, height);
    button.setChecked(checked);
    const QImage picture = button.grab().toImage();
    QCOMPARE(picture.size(), QSize(CVTabButton::kWidth, height));
    QCOMPARE(picture.pixelColor(0, height / 2), edge);
    // Inside the frame, away from the rounded corners and the text's column.
    QCOMPARE(picture.pixelColor(CVTabButton::kWidth - 3, 3), inside);
    // The frame's bottom line.
    QCOMPARE(picture.pixelColor(10, height - 1), QColor(145, 167, 180));
    if (height <= 20) {
        // No room for text: nothing black on the button.
        for (int x = 0; x < picture.width(); ++x)
            for (int y = 0; y < picture.height(); ++y)
                QVERIFY(picture.pixelColor(x, y) != QColor(Qt::black));
    }
}

void TestTaskPanel::labelsOffAndOn()
{
    CVTabButton* tab = panel()->propertiesTab();
    // Kept before the switch, because icon-only mode empties the text and moves it to the tool
    // tip.
    const QString label = tab->text();
    panel()->showTaskPanelLabels(false);
    QCOMPARE(tab->showMode(), CVTabButton::ShowIconOnly);
    QVERIFY(tab->text().isEmpty());
    QCOMPARE(tab->toolTip(), label);
    // Without a label the tab may shrink to its picture plus 10 pixels: a picture 16 high gives
    // 26.
    QCOMPARE(tab->minimumHeight(), tab->icon().height() + 10);
    panel()->showTaskPanelLabels(true);
    QCOMPARE(tab->showMode(), CVTabButton::ShowText);
    QCOMPARE(tab->text(), module.tr("C0030Propes"));
    QVERIFY(tab->toolTip().isEmpty());
    QCOMPARE(tab->minimumHeight(), CVTabButton::kMinimumHeight);
}

void TestTaskPanel::pageShownAndApplied()
{
    std::unique_ptr<CPropertyHead> page = stubPage();
    CPropertiesWidget* properties = panel()->propertiesPage();
    properties->raisePropertyPage(page.get(), &page->page(), false);
    QVERIFY(properties->isShowNowProperty(&page->page()));
    m_window->propertyWindow()->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window->propertyWindow()));

    // The cast gives null for another kind of widget, so the check below also proves the mapping:
    // number to spin box, text to line edit, switch to check box.
    auto* port = qobject_cast<QSpinBox*>(properties->editor(0, 0));
    auto* server = qobject_cast<QLineEdit*>(properties->editor(0, 1));
    auto* sound = qobject_cast<QCheckBox*>(properties->editor(0, 2));
    QVERIFY(port && server && sound);
    QCOMPARE(port->value(), 2002);
    QCOMPARE(server->text(), QString("127.0.0.1"));
    QVERIFY(sound->isChecked());
    QVERIFY(port->isVisible() && properties->applyButton()->isVisible());
    QVERIFY(!properties->findChild<QLabel*>("NothingSelected")->isVisible());

    // The page's editors are on the panel's picture, right of the strip.
    const QImage picture = panel()->grab().toImage();
    // The editor sits several widgets deep, so its centre is mapped to the panel's coordinates,
    // which are those of the grabbed picture.
    const QPoint at = port->mapTo(panel(), QPoint(port->width() / 2, port->height() / 2));
    QVERIFY(QRect(QPoint(0, 0), picture.size()).contains(at));
    QVERIFY(at.x() > 6);

    port->setValue(4004);
    server->setText("10.0.0.1");
    sound->setChecked(false);
    // Editing alone sends nothing; the one message comes from the click on Apply.
    QCOMPARE(m_handed.count, 0);
    QTest::mouseClick(properties->applyButton(), Qt::LeftButton);
    QCOMPARE(m_handed.count, 1);
    QCOMPARE(m_handed.target, static_cast<void*>(&g_owner));
    QCOMPARE(m_handed.object, static_cast<void*>(&g_ownerObject));
    QCOMPARE(m_handed.apply, 1);
    QCOMPARE(m_handed.dialog, 0);
    QCOMPARE(m_handed.port, 4004);
    QCOMPARE(m_handed.server, QString("10.0.0.1"));
    QCOMPARE(m_handed.sound, false);
    // The owner's own page is not touched: it takes the values from the copy.
    QCOMPARE(page->GetPropertyItem(0, 0).toInt(), 2002);
}

void TestTaskPanel::leftWithoutApplyIsReported()
{
    // Both pages have the same values and owner; the panel tells them apart by the address of
    // page(), which is what isShowNowProperty() is given.
    std::unique_ptr<CPropertyHead> page = stubPage();
    std::unique_ptr<CPropertyHead> other = stubPage();
    CPropertiesWidget* properties = panel()->propertiesPage();
    properties->raisePropertyPage(page.get(), &page->page(), false);
    auto* port = qobject_cast<QSpinBox*>(properties->editor(0, 0));
    QVERIFY(port);
    port->setValue(9999);
    QCOMPARE(m_core->Count(PROPERTY_CHANGE_DATA), 0);
    // Another page arrives: the owner hears that its page went unapplied,
    // with the copy as it was given.
    properties->raisePropertyPage(other.get(), &other->page(), false);
    QCOMPARE(m_handed.count, 1);
    QCOMPARE(m_handed.apply, 0);
    QCOMPARE(m_handed.dialog, 0);
    // The report carries 2002 and not the 9999 typed before: an edit without Apply is dropped.
    QCOMPARE(m_handed.port, 2002);
    QVERIFY(properties->isShowNowProperty(&other->page()));
    QCOMPARE(properties->view()->head().GetPropertyItem(0, 0).toInt(), 2002);
}

void TestTaskPanel::pageReplacedAndCleared()
{
    std::unique_ptr<CPropertyHead> page = stubPage();
    CPropertiesWidget* properties = panel()->propertiesPage();
    properties->raisePropertyPage(page.get(), &page->page(), false);
    auto* port = qobject_cast<QSpinBox*>(properties->editor(0, 0));
    port->setValue(1234);
    // The same page again without rebuild keeps the editing.
    properties->raisePropertyPage(page.get(), &page->page(), false);
    // The editor is asked for again after each raise, because a rebuild may replace the widget and
    // leave the older pointer dangling.
    QCOMPARE(qobject_cast<QSpinBox*>(properties->editor(0, 0))->value(), 1234);
    // With rebuild it shows the page's values again.
    properties->raisePropertyPage(page.get(), &page->page(), true);
    QCOMPARE(qobject_cast<QSpinBox*>(properties->editor(0, 0))->value(), 2002);

    // The owner's value changes and it asks for the item to be shown again.
    page->SetProperty(0, 0, 3003);
    // Setting the value changes only the owner's page; the panel shows its own copy until it is
    // told to show the item again.
    properties->ReshowPropertyItem(&page->page(), page->getPropertyItem(0, 0));
    QCOMPARE(qobject_cast<QSpinBox*>(properties->editor(0, 0))->value(), 3003);

    ConfirmChange keep{0};
    properties->hidePropertyPage(&page->page(), &keep);
    QVERIFY(!properties->isShowNowProperty(&page->page()));
    QVERIFY(!properties->editor(0, 0));
    // Taking the page away with this confirmation sends the owner no message, unlike the
    // replacement in leftWithoutApplyIsReported().
    QCOMPARE(m_handed.count, 0);
    properties->raisePropertyPage(page.get(), &page->page(), false);
    properties->clearPropertyPage();
    QVERIFY(!properties->shownPage());
    // Uses isHidden() because the window was never shown: it reports only whether the label itself
    // is hidden, where isVisible() would be false either way.
    QVERIFY(!properties->findChild<QLabel*>("NothingSelected")->isHidden());
}

void TestTaskPanel::skinApplied()
{
    const mw::CSkinTerminalData& skin = mw::CSkinTerminalData::current();
    auto picture = [&skin](int code) {
        QPixmap out;
        skin.getIconForType(out, code);
        return out;
    };
    // The bar as it may be built: Limits with picture 3, Close position with 2.
    auto* bar = new QToolBar(m_window);
    m_window->addToolBar(bar);
    // Limits and Close position start with each other's picture, so the comparisons after
    // ApplySkin() fail unless it really sets both.
    auto* limits = new mw::CToolButtonQuarne(picture(mw::SkinCloseDeal), "Limits", bar, false);
    limits->setObjectName("EX0058");
    auto* close = new mw::CToolButtonQuarne(picture(mw::SkinLimits), "Close position", bar, false);
    close->setObjectName("EX0060");
    auto* report = new mw::CToolButtonQuarne(picture(mw::SkinReport), "Report", bar, false);
    report->setObjectName("EX0062");
    QPalette odd = m_window->palette();
    // A colour put in on purpose, so that the palette check below can't pass on what the window
    // had before.
    odd.setColor(QPalette::Window, Qt::red);
    m_window->setPalette(odd);

    m_window->ApplySkin();
    // Pixmaps have no comparison of their contents, so both are turned into images and compared
    // pixel by pixel.
    QCOMPARE(limits->picture().toImage(), picture(mw::SkinLimits).toImage());
    QCOMPARE(close->picture().toImage(), picture(mw::SkinCloseDeal).toImage());
    // Buttons outside the table keep what they were built with.
    QCOMPARE(report->picture().toImage(), picture(mw::SkinReport).toImage());
    QCOMPARE(m_window->palette().color(QPalette::Window), skin.palette().color(QPalette::Window));
    QCOMPARE(bar->palette().color(m_window->foregroundRole()), skin.colour(mw::TB_FRONT_COLOR));
}

void TestTaskPanel::floatingWindowOnlyOnRequest_data()
{
    QTest::addColumn<bool>("opened"); // the user chose Properties first
    QTest::addColumn<int>("ownerKind"); // what the owner leaves in the kind on Apply
    QTest::addColumn<bool>("openAfterApply");
    QTest::newRow("a module's page alone") << false << 1 << false;
    QTest::newRow("opened, applied") << true << 1 << false;
    QTest::newRow("opened, owner refuses the values") << true << 0 << true;
}

void TestTaskPanel::floatingWindowOnlyOnRequest()
{
    QFETCH(bool, opened);
    QFETCH(int, ownerKind);
    QFETCH(bool, openAfterApply);
    // Takes the place of the answer from init() for this test, so m_handed stays empty and the
    // messages are counted by the core. The owner replies by writing into the record it was sent:
    // 1 accepts the values, 0 refuses them and keeps the window open.
    m_core->Answer(PROPERTY_CHANGE_DATA, [ownerKind](void*, FX_WPARAM wparam, FX_LPARAM) {
        reinterpret_cast<PROPERTY_CHANGE*>(wparam)->apply = ownerKind;
        return 0;
    });
    CQuarnePropertyWidget* window = m_window->propertyWindow();
    CDealingMenus menus(&module, m_window);
    // Without a session the dealing module is not asked; the user is told.
    fxtest::CScriptedDialogs dialogs;
    if (opened) {
        menus.OnShowTerminalProperty();
        QCOMPARE(window->pageKind(), 0);
        QCOMPARE(window->windowTitle(), module.tr("C0030Propes"));
        // The command's size, until a page that needs more arrives.
        QCOMPARE(window->minimumSize(), QSize(225, 271));
        QCOMPARE(window->maximumSize(), QSize(225, 271));
        // The command only prepares the window; it is the arriving page that shows it.
        QVERIFY(!window->isVisible());
    }

    // The page arrives as the property service hands it on.
    std::unique_ptr<CPropertyHead> page = stubPage();
    panel()->propertiesPage()->raisePropertyPage(page.get(), &page->page(), false);
    // The panel and the window are both given the page. The panel takes it in every row, while the
    // window appears only if the command came first.
    window->setPropertyPage(page.get(), &page->page(), false);
    QCOMPARE(window->isVisible(), opened);
    QVERIFY(panel()->propertiesPage()->isShowNowProperty(&page->page()));
    // Without the command the window stays hidden, so there is no Apply to click and the row ends
    // here.
    if (!opened) {
        QCOMPARE(window->pageKind(), -1);
        return;
    }
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::mouseClick(panel()->propertiesPage()->applyButton(), Qt::LeftButton);
    QCOMPARE(m_core->Count(PROPERTY_CHANGE_DATA), 1);
    QCOMPARE(window->isVisible(), openAfterApply);
    // Any hide ends the command: the next module page stays in the panel.
    window->hide();
    QCOMPARE(window->pageKind(), -1);
    window->setPropertyPage(page.get(), &page->page(), true);
    QVERIFY(!window->isVisible());
}

// The rows make 4, 13 and 73 controls, from a page that fits to one that has to scroll.
void TestTaskPanel::wholePageWithinReach_data()
{
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("switches");
    QTest::newRow("within the command's size") << 1 << 3;
    QTest::newRow("taller than the command's size") << 3 << 4;
    QTest::newRow("taller than the screen") << 12 << 6;
}

// The window the Properties command opens shows every row of the page it is
// given with Apply below them all, each reached with the mouse, the window
// within the screen's free area: as tall as the page needs, and no taller
// than the screen, where the page scrolls instead.
void TestTaskPanel::wholePageWithinReach()
{
    QFETCH(int, groups);
    QFETCH(int, switches);
    CQuarnePropertyWidget* window = m_window->propertyWindow();
    CDealingMenus menus(&module, m_window);
    fxtest::CScriptedDialogs dialogs;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    menus.OnShowTerminalProperty();
    std::unique_ptr<CPropertyHead> page = pageOf(groups, switches);
    CPropertiesWidget* properties = panel()->propertiesPage();
    properties->raisePropertyPage(page.get(), &page->page(), false);
    window->setPropertyPage(page.get(), &page->page(), false);
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QCOMPARE(window->width(), 225);
    // The width stays the command's 225; only the height may grow, from 271 upwards.
    QVERIFY(window->height() >= 271);
    const QRect free = window->screen()->availableGeometry();
    // The frame is measured and not just the content, so the title bar has to be on the screen as
    // well. The message gives size, position and free area when it is not.
    QVERIFY2(free.contains(window->frameGeometry()),
             qPrintable(QStringLiteral("%1x%2 at %3,%4 on %5x%6")
                            .arg(window->frameGeometry().width())
                            .arg(window->frameGeometry().height())
                            .arg(window->x())
                            .arg(window->y())
                            .arg(free.width())
                            .arg(free.height())));

    QPushButton* apply = properties->applyButton();
    QVERIFY(fxtest::reachedByMouse(apply, window));
    // Measured once before any scrolling, which holds as long as Apply stays in place while the
    // rows move.
    const QRect applyRect = fxtest::rectIn(apply, window);
    auto* view = properties->view();
    QVERIFY(view);
    const QList<QWidget*> controls = fxtest::shownControls(view);
    // One control for each switch plus the text field; a missing row would otherwise go unnoticed,
    // as the loop visits only what was found.
    QCOMPARE(controls.size(), groups * switches + 1);
    for (QWidget* control : controls) {
        // A page taller than the window scrolls to the row, as the mouse
        // wheel does.
        view->ensureWidgetVisible(control);
        const QString name = fxtest::describeControl(control, window);
        QVERIFY2(fxtest::reachedByMouse(control, window), qPrintable(name + " out of reach"));
        // Cut to the viewport, because a row partly scrolled out still has its full rectangle.
        // With a viewport ending at y 300, a row from 290 to 310 counts only down to 300 and is
        // not held to lie under Apply.
        const QRect seen = fxtest::rectIn(control, window) & fxtest::rectIn(view->viewport(), window);
        QVERIFY2(!seen.intersects(applyRect), qPrintable(name + " under Apply"));
    }
    const QImage picture = window->grab().toImage();
    QVERIFY(!picture.isNull());
    // Leaves a picture next to the test program for looking at, such as properties-3x4.png.
    // Whether saving worked does not affect the result.
    picture.save(QDir(QCoreApplication::applicationDirPath())
                     .filePath(QStringLiteral("properties-%1x%2.png").arg(groups).arg(switches)));
}

// Supplies main() with a QApplication, which the widgets need. The generated .moc has to be
// included after the class, since its Q_OBJECT stands in a source file and not in a header.
QTEST_MAIN(TestTaskPanel)
#include "tst_taskpanel.moc"
