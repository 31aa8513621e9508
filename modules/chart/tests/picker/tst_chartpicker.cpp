// The data-source picker: opened by an indicator command, by 5006 and by a
// template without a series, it lists the window's series but the trade
// signs, pre-selects by name and period, and hands the choice back to the
// window; its keys and buttons as the user meets them.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/scripteddialogs.h"
#include "modules/chart/dialogs/selectprimitivewidget.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"

#include <QComboBox>
#include <QLabel>
#include <QtTest>

#include <cstring>
#include <memory>

using chartwindowtest::ChartRig;

class TestChartPicker : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::XercesScope> xerces;
    std::unique_ptr<ChartRig> rig;

    CVPrimitive* first(CVGraphWidget* w, int source = 0) { return w->m_indicators[size_t(source)]->primitives().front(); }
    CVIndicator* indicatorOn(CVGraphWidget* w, const char* name, CVPrimitive* base)
    {
        void* handle = w->CreateIndicator(rig->indicators(), name, base, 0, nullptr, nullptr, false);
        return handle ? w->FindIndicator(handle) : nullptr;
    }
    // A window with an instrument, its "Deal long" and "Order short" signs and an average.
    CVGraphWidget* crowded()
    {
        CVGraphWidget* w = rig->create();
        if (!w || rig->addInstrument(w, "EUR/USD") != 0)
            return nullptr;
        for (const char* name : {"Deal long", "Order short", "Average"})
            if (!indicatorOn(w, name, first(w)))
                return nullptr;
        return w;
    }
    int countOf(const CVGraphWidget* w, const QString& call) const
    {
        int n = 0;
        for (const QString& c : w->calls())
            n += c.startsWith(call) ? 1 : 0;
        return n;
    }

private slots:
    void initTestCase()
    {
        xerces = std::make_unique<fxtest::XercesScope>();
        rig = std::make_unique<ChartRig>();
        QVERIFY(rig->valid());
    }
    void init()
    {
        rig->reset();
        ChartSeriesCommand sources{CSC_SET_SOURCES, 1, 0, nullptr};
        rig->core().SendMessage(rig->indicators(), CHARTFIX_INDICATORS_COMMAND, FX_WPARAM(&sources), 0);
    }
    void cleanupTestCase()
    {
        rig.reset();
        xerces.reset();
    }

    // With one series the indicator goes to the (empty) secondary operation and no picker opens.
    void oneSeriesNoPicker()
    {
        CVGraphWidget* w = rig->create();
        QCOMPARE(rig->addInstrument(w, "EUR/USD"), 0);
        w->CreateIndicatorFromMenu("MA", rig->indicators());
        QVERIFY(!w->m_pSelectPrimitive);
        QCOMPARE(countOf(w, "AddSecondaryPrimitive MA"), 1);
        QCOMPARE(w->GetIndicatorCount(), 1);
        rig->destroy(w);
    }

    // Several series: the picker opens with the picture cursor, lists all
    // but the trade signs, and a second request changes nothing; Select
    // adds nothing, hides it and restores the arrow.
    void pickerListsAndConfirms()
    {
        CVGraphWidget* w = crowded();
        QVERIFY(w);
        w->m_nCurrentArea = 0;
        w->CreateIndicatorFromMenu("MA", rig->indicators());
        CSelectPrimitiveWidget* picker = w->m_pSelectPrimitive;
        QVERIFY(picker);
        QVERIFY(picker->isVisible());
        QCOMPARE(picker->windowTitle(), rig->module()->tr("G0056"));
        QCOMPARE(w->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(picker->sourceList()->count(), 2);
        // Rows read as the series' titles do, not as their names.
        QCOMPARE(picker->sourceList()->itemText(0), first(w)->caption);
        QCOMPARE(picker->sourceList()->itemText(1), first(w, 3)->caption);
        QVERIFY(first(w)->caption != first(w)->name);
        picker->sourceList()->setCurrentIndex(1);
        QCOMPARE(picker->GetCurrentPrimitive(), first(w, 3));
        w->SelectPrimitive("again", "RSI", nullptr, QString(), nullptr);
        QCOMPARE(w->m_pSelectPrimitive, picker);
        const int sources = w->GetIndicatorCount();
        QTest::mouseClick(picker->selectButton(), Qt::LeftButton);
        QVERIFY(!w->m_pSelectPrimitive);
        QVERIFY(!picker->isVisible());
        QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(w->GetIndicatorCount(), sources);
        QCOMPARE(countOf(w, "AddSecondaryPrimitive MA"), 1);
        rig->destroy(w);
    }

    // Ways to cancel, and keys on the help and cancel buttons.
    void cancelAndKeys_data()
    {
        QTest::addColumn<int>("way"); // 0 Escape, 1 title bar, 2 Space on Cancel, 3 Return on Cancel, 4 Space on "?"
        QTest::addColumn<bool>("closed");
        QTest::newRow("Escape") << 0 << true;
        QTest::newRow("title bar") << 1 << true;
        QTest::newRow("Space on Cancel") << 2 << false;
        QTest::newRow("Return on Cancel") << 3 << true;
        QTest::newRow("Space on help") << 4 << false;
    }
    void cancelAndKeys()
    {
        QFETCH(int, way);
        QFETCH(bool, closed);
        CVGraphWidget* w = crowded();
        QVERIFY(w);
        w->SelectPrimitive("pick", "MA", nullptr, QString(), nullptr);
        CSelectPrimitiveWidget* picker = w->m_pSelectPrimitive;
        QVERIFY(picker);
        switch (way) {
        case 0: QTest::keyClick(picker, Qt::Key_Escape); break;
        case 1: picker->close(); break;
        case 2: QTest::keyClick(picker->cancelButton(), Qt::Key_Space); break;
        case 3: QTest::keyClick(picker->cancelButton(), Qt::Key_Return); break;
        default: QTest::keyClick(picker->helpButton(), Qt::Key_Space); break;
        }
        QCOMPARE(!w->m_pSelectPrimitive, closed);
        QCOMPARE(countOf(w, "AddSecondaryPrimitive"), 0);
        rig->destroy(w);
    }

    // Pre-selection by name, period letter and count.
    void preSelection_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("row");
        QTest::newRow("same period") << 'D' << 1 << 1;
        QTest::newRow("other count") << 'D' << 2 << 0;
    }
    void preSelection()
    {
        QFETCH(char, letter);
        QFETCH(int, count);
        QFETCH(int, row);
        CVGraphWidget* w = rig->create();
        QCOMPARE(rig->addInstrument(w, "EUR/USD"), 0);
        QVERIFY(w->CreateInstrument(rig->candle(), w->GetArea(0)->LayerAt(0), "USD/JPY", "Middle",
                                    namePeriod{'D', 1, 0}, 0, nullptr, nullptr));
        coreNameInstrument wanted = first(w, 1)->array()->instrument;
        wanted.period.letter = letter;
        wanted.period.count = count;
        w->SelectPrimitive("pick", "MA", nullptr, QString(), &wanted);
        QVERIFY(w->m_pSelectPrimitive);
        QCOMPARE(w->m_pSelectPrimitive->sourceList()->currentIndex(), row);
        w->OnCancelSelectPrimitive();
        rig->destroy(w);
    }

    // 5006 for an indicator that wants a source: several series open the picker.
    void addDpaOpensPicker()
    {
        CVGraphWidget* w = crowded();
        QVERIFY(w);
        INDICATOR_DESCRIPTION entry;
        std::memset(&entry, 0, sizeof(entry));
        entry.provider = rig->indicators();
        const QString name = QStringLiteral("MA");
        std::memcpy(entry.name, name.utf16(), size_t(name.size()) * 2);
        INDICATOR_DESCRIPTION_LIST list{1, &entry};
        QCOMPARE(rig->core().SendMessage(rig->chart(), FX_WINDOWCOMPONENT_ADD_DPA, FX_WPARAM(w), FX_LPARAM(&list)), 0);
        QVERIFY(w->m_pSelectPrimitive);
        QCOMPARE(w->m_pSelectPrimitive->windowTitle(), rig->module()->tr("G0056"));
        QCOMPARE(w->m_nCurrentArea, -1);
        w->OnCancelSelectPrimitive();
        rig->destroy(w);
    }

    // A template without a series in a window of several opens the picker
    // in template mode, its base name in bold; confirming applies it there.
    void templatePicker()
    {
        fxtest::CScriptedDialogs dialogs;
        CVGraphWidget* w = crowded();
        QVERIFY(w);
        QVERIFY(!w->TemplateApply("/nowhere/My.layout.tpl"));
        CSelectPrimitiveWidget* picker = w->m_pSelectPrimitive;
        QVERIFY(picker && picker->templateMode());
        QVERIFY(picker->messageLabel()->text().contains("<b>My</b>"));
        QVERIFY(!w->TemplateApply("/nowhere/Other.tpl"));
        QCOMPARE(w->m_pSelectPrimitive, picker);
        QTest::keyClick(picker, Qt::Key_Return);
        QVERIFY(!w->m_pSelectPrimitive);
        QVERIFY(w->calls().contains("TemplateApply /nowhere/My.layout.tpl"));
        QCOMPARE(countOf(w, "TemplateApply /nowhere/My.layout.tpl"), 2);
        // The file is missing: said once, on the chosen series.
        QCOMPARE(dialogs.boxes().size(), 1);
        rig->destroy(w);
    }
};

QTEST_MAIN(TestChartPicker)
#include "tst_chartpicker.moc"
