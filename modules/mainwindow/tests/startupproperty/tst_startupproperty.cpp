// The start-up settings page: shown, its one item's area receives the form;
// a page left without applying takes and writes nothing, an applied one takes
// the form's choices and writes the start-up parameters once; a change made
// elsewhere reaches a form on screen only when asked to refresh, and the form
// and the item forget each other whichever goes first.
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
#include <QtTest>

#include <memory>

FX_DECLARE_MODULE(CMainWindowModule)

class TestStartUpProperty : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<fxtest::CFakeCore> m_core;
    std::unique_ptr<CStartUpParameters> m_start;
    // The view the property service builds when the page is shown.
    std::unique_ptr<CPropertyPage> m_view;
    int m_shown = 0;

    int writes() const { return m_core->Count(CORE_OPEN_XML); }

private slots:
    void init()
    {
        m_env.reset(new fxtest::TestEnvironment());
        m_core.reset(new fxtest::CFakeCore());
        m_core->Attach(module);
        module.SetOwnInterface(&m_shown);
        m_shown = 0;
        auto show = [this](void*, FX_WPARAM w, FX_LPARAM) {
            auto* page = reinterpret_cast<PROPERTY_PAGE*>(w);
            m_view.reset();
            m_view.reset(new CPropertyPage(CPropertyHead(*page), nullptr));
            m_view->head().CopyWidgetParam(*page);
            ++m_shown;
            return 0;
        };
        m_core->Answer(PROPERTY_SHOW_PAGE, show);
        m_core->Answer(PROPERTY_RESHOW_PAGE, show);
        m_start.reset(new CStartUpParameters(&module));
        m_start->setFilePath(m_env->Path() + "/mainWindow.vsd");
        m_start->InitInterfaceData();
    }
    void cleanup()
    {
        m_start->ReleasePage();
        m_start.reset();
        m_view.reset();
        module.SetOwnInterface(nullptr);
        m_core.reset();
        m_env.reset();
    }

    void pageAndForm();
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
    QCOMPARE(static_cast<const PROPERTY_WIDGET_VALUE*>(item->value)->height, 125);
    QVERIFY(!m_start->startUpItem()->form());
    // Never shown: applying finds no form and takes nothing.
    QCOMPARE(m_start->applyProperty(nullptr, 1), 1);

    m_start->ShowPropertyProxy();
    QCOMPARE(m_shown, 1);
    CMyFormStartUp* form = m_start->startUpItem()->form();
    QVERIFY(form);
    const auto* area = static_cast<const PROPERTY_WIDGET_VALUE*>(m_start->page()->getPropertyItem(0, 0)->value);
    QCOMPARE(form->parentWidget(), reinterpret_cast<QWidget*>(area->window));
    QCOMPARE(form->size(), QSize(205, 125));
    QCOMPARE(form->startWindowBox()->isChecked(), !m_start->startChoice().hidden);
}

void TestStartUpProperty::appliedOnlyWithKindOne_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("written");
    QTest::newRow("left without applying") << 0 << 0;
    QTest::newRow("applied") << 1 << 1;
}

void TestStartUpProperty::appliedOnlyWithKindOne()
{
    QFETCH(int, kind);
    QFETCH(int, written);
    m_start->ShowPropertyProxy();
    CMyFormStartUp* form = m_start->startUpItem()->form();
    QVERIFY(form);
    const bool hiddenBefore = m_start->startChoice().hidden;
    const bool suggestBefore = m_start->suggestConvertMid();
    form->startWindowBox()->setChecked(hiddenBefore);
    form->suggestBox()->setChecked(!suggestBefore);
    m_core->Clear();
    QCOMPARE(m_start->applyProperty(&m_view->head().page(), kind), 0);
    QCOMPARE(writes(), written);
    QCOMPARE(m_start->startChoice().hidden, kind ? !hiddenBefore : hiddenBefore);
    QCOMPARE(m_start->suggestConvertMid(), kind ? !suggestBefore : suggestBefore);
}

void TestStartUpProperty::refreshFromElsewhere()
{
    // Without a form nothing happens.
    m_start->SetStateStartWindow(false, true);
    m_start->ShowPropertyProxy();
    CMyFormStartUp* form = m_start->startUpItem()->form();
    QVERIFY(!form->startWindowBox()->isChecked());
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
    m_view.reset();
    QVERIFY(second.isNull());
    QVERIFY(!m_start->startUpItem()->form());
    m_core->Clear();
    QCOMPARE(m_start->applyProperty(&m_start->page()->page(), 1), 0);
    QCOMPARE(writes(), 1);
    // The item goes first: the form outlives it without a word to it.
    m_start->ShowPropertyProxy();
    QPointer<CMyFormStartUp> third = m_start->startUpItem()->form();
    m_start->ReleasePage();
    QVERIFY(third);
    m_view.reset();
    QVERIFY(third.isNull());
}

QTEST_MAIN(TestStartUpProperty)
#include "tst_startupproperty.moc"
