// The quick-add commands, reached through the window's meta-object as
// nothing else reaches them, through the real core with the chart plug-in:
// the currency, quote type and period each command adds an instrument with,
// the settings tabs asked of the main window, and the indicator asked of the
// first indicator provider, which may want a source series.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/testing/scripteddialogs.h"
#include "modules/chart/dialogs/selectprimitivewidget.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"

#include <QAction>
#include <QtTest>

#include <cstring>
#include <memory>

using chartwindowtest::ChartRig;

class TestChartQuickAdd : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::XercesScope> xerces;
    std::unique_ptr<ChartRig> rig;

    int mainCount(int message)
    {
        ChartMainCommand command;
        std::memset(&command, 0, sizeof(command));
        command.kind = CMC_COUNT;
        command.number = message;
        void* main = rig->core().FirstInterface(iface::MainWindow, iface::OwnerTolmar, "");
        return rig->core().SendMessage(main, CHARTFIX_MAIN_COMMAND, FX_WPARAM(&command), 0);
    }
    int indicators(int kind, int number, float value = 0)
    {
        ChartSeriesCommand record{kind, number, value, nullptr};
        return rig->core().SendMessage(rig->indicators(), CHARTFIX_INDICATORS_COMMAND, FX_WPARAM(&record), 0);
    }
    static void trigger(CVGraphWidget* window, const char* slot, const QString& text, int data)
    {
        QAction action(text, nullptr);
        action.setData(data);
        QVERIFY(QMetaObject::invokeMethod(window, slot, Qt::DirectConnection, Q_ARG(QAction*, &action)));
    }
    static QString lastAdd(const CVGraphWidget* window)
    {
        for (int i = window->calls().size() - 1; i >= 0; --i)
            if (window->calls().at(i).startsWith("AddPrimaryPrimitive"))
                return window->calls().at(i);
        return QString();
    }
    static int countOf(const CVGraphWidget* window, const QString& call)
    {
        int n = 0;
        for (const QString& c : window->calls())
            n += c == call ? 1 : 0;
        return n;
    }

private slots:
    void initTestCase()
    {
        xerces = std::make_unique<fxtest::XercesScope>();
        rig = std::make_unique<ChartRig>();
        QVERIFY(rig->valid());
    }
    void init() { rig->reset(); }
    void cleanupTestCase()
    {
        rig.reset();
        xerces.reset();
    }

    // The currency chosen by text (only the four codes), then the period by
    // the action's data: the instrument is asked with "Bid", owner "TOLMAR"
    // and view kind 0; an unknown period asks with a zero one.
    void currencyAndPeriod_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("added");
        QTest::newRow("EUR, one minute") << "EUR" << 0 << "EUR Bid I60";
        QTest::newRow("JPY, three minutes") << "JPY" << 1 << "JPY Bid I180";
        QTest::newRow("CHF, day") << "CHF" << 2 << "CHF Bid D0";
        QTest::newRow("GBP, month") << "GBP" << 3 << "GBP Bid M0";
        QTest::newRow("EUR, year") << "EUR" << 4 << "EUR Bid Y0";
        QTest::newRow("not a code keeps GBP") << "USD" << 2 << "GBP Bid D0";
        QTest::newRow("lower case keeps GBP") << "eur" << 2 << "GBP Bid D0";
        QTest::newRow("unknown period") << "CHF" << 7 << QString("CHF Bid ") + QChar(0) + "0";
    }
    void currencyAndPeriod()
    {
        QFETCH(QString, text);
        QFETCH(int, period);
        QFETCH(QString, added);
        CVGraphWidget* window = rig->create();
        QVERIFY(window);
        trigger(window, "OnQuickAddGraphSelected", "GBP", 0);
        trigger(window, "OnQuickAddGraphSelected", text, 0);
        trigger(window, "OnQuickAddGraphSelectedPeriod", QString(), period);
        QCOMPARE(lastAdd(window), "AddPrimaryPrimitive " + added + " TOLMAR 0");
        rig->destroy(window);
    }

    // By index: the currency, then ticks of its middle price; an index
    // outside the four keeps the last currency. Called directly, so that the
    // replace question of the second instrument meets the test's dialogs.
    void quickAddTicks()
    {
        fxtest::CScriptedDialogs dialogs;
        CVGraphWidget* window = rig->create();
        QVERIFY(window);
        window->OnQUARNEQuickAddGraphPressed(3);
        QCOMPARE(lastAdd(window), QString("AddPrimaryPrimitive JPY Middle I0 TOLMAR 0"));
        window->OnQUARNEQuickAddGraphPressed(4);
        QCOMPARE(lastAdd(window), QString("AddPrimaryPrimitive JPY Middle I0 TOLMAR 0"));
        window->OnQUARNEQuickAddGraphPressed(0);
        QCOMPARE(lastAdd(window), QString("AddPrimaryPrimitive CHF Middle I0 TOLMAR 0"));
        rig->destroy(window);
    }

    // The command table: settings tabs of the main window, four indicators
    // asked of the provider, anything else nothing.
    void commands_data()
    {
        QTest::addColumn<int>("data");
        QTest::addColumn<int>("tabs");
        QTest::addColumn<QString>("indicator");
        QTest::newRow("4 first tab") << 4 << 1 << QString();
        QTest::newRow("12 second tab") << 12 << 1 << QString();
        QTest::newRow("5 MA") << 5 << 0 << "MA";
        QTest::newRow("8 MACD") << 8 << 0 << "MACD";
        QTest::newRow("10 Ichimoku") << 10 << 0 << "Ichimoku";
        QTest::newRow("11 Bollinger") << 11 << 0 << "Bollinger";
        QTest::newRow("6 nothing") << 6 << 0 << QString();
    }
    void commands()
    {
        QFETCH(int, data);
        QFETCH(int, tabs);
        QFETCH(QString, indicator);
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        const int before = mainCount(PROPERTY_SHOW_TASKBAR_TAB);
        trigger(window, "OnQuickAddGraphPressed", QString(), data);
        QCOMPARE(mainCount(PROPERTY_SHOW_TASKBAR_TAB) - before, tabs);
        QCOMPARE(indicators(CSC_COUNT, IND_ADD_INDICATOR), indicator.isEmpty() ? 0 : 1);
        // The indicator wants a source series and the window has one: it goes there, no picker.
        QCOMPARE(countOf(window, "AddSecondaryPrimitive " + indicator), indicator.isEmpty() ? 0 : 1);
        QVERIFY(!window->m_pSelectPrimitive);
        rig->destroy(window);
    }

    // The provider's answer decides: no source wanted goes straight to the
    // secondary operation; wanted with several series opens the picker for it.
    void providerDecides_data()
    {
        QTest::addColumn<int>("wantsSource");
        QTest::addColumn<int>("series");
        QTest::addColumn<bool>("picker");
        QTest::newRow("no source, two series") << 0 << 2 << false;
        QTest::newRow("source, no series") << 1 << 0 << true;
        QTest::newRow("source, two series") << 1 << 2 << true;
    }
    void providerDecides()
    {
        QFETCH(int, wantsSource);
        QFETCH(int, series);
        QFETCH(bool, picker);
        indicators(CSC_SCRIPT, IND_ADD_INDICATOR, float(wantsSource));
        CVGraphWidget* window = rig->create();
        QVERIFY(window);
        if (series > 0)
            QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        if (series > 1)
            QVERIFY(window->CreateInstrument(rig->candle(), window->GetArea(0)->LayerAt(0), "USD/JPY", "Middle",
                                             namePeriod{'D', 1, 0}, 0, nullptr, nullptr));
        window->AddBrixhavenIndicator("RSI");
        QCOMPARE(indicators(CSC_COUNT, IND_ADD_INDICATOR), 1);
        QCOMPARE(bool(window->m_pSelectPrimitive), picker);
        QCOMPARE(countOf(window, "AddSecondaryPrimitive RSI"), picker ? 0 : 1);
        if (picker) {
            QCOMPARE(window->m_pSelectPrimitive->objectNameText(), QString("RSI"));
            QCOMPARE(window->m_pSelectPrimitive->dataHandle(), rig->indicators());
            QCOMPARE(window->m_pSelectPrimitive->windowTitle(), rig->module()->tr("G0056"));
            window->OnCancelSelectPrimitive();
        }
        rig->destroy(window);
    }
};

QTEST_MAIN(TestChartQuickAdd)
#include "tst_chartquickadd.moc"
