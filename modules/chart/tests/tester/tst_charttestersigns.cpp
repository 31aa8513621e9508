// A strategy tester outside the chart shows its sources on a chart window:
// it adds its instrument, marks further sources as its own and removes them.
#include "core/app/core.h"
#include "modkit/module/module.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/common/corefixture.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/window/graphwidget.h"

#include <QtTest>

#include <cstring>

namespace {
CModule* g_module = nullptr;
} // namespace

CModule* GetModule()
{
    return g_module;
}

namespace {
// The tester's side: it makes its sources through the core and talks to the chart module by message.
struct TesterDriver
{
    TesterDriver()
    {
        g_module = &fixture.module();
        candle = fixture.findInterface(iface::Candle, iface::CandleObject);
    }
    ~TesterDriver() { g_module = nullptr; }
    void* source(const QString& name)
    {
        coreDemandsIndicator demand;
        std::memset(&demand, 0, sizeof(demand));
        demand.provider = candle;
        std::memcpy(demand.instrument.name, name.utf16(), size_t(name.size()) * 2);
        std::strcpy(demand.instrument.symbol, "Middle");
        demand.instrument.period = namePeriod{'D', 1, 0};
        fixture.send(CORE_CREATE_DPA, &demand);
        return demand.dpa;
    }
    int message(int number, CVGraphWidget* window, void* array)
    {
        return fixture.module().ReceiveMessageWrap(nullptr, number, FX_WPARAM(window), FX_LPARAM(array));
    }
    charttest::CoreFixture fixture{{"fxfix_chartcandle", "fxfix_indicators"}};
    void* candle = nullptr;
};

// The core's send, counting the releases of sources the chart asks for.
int g_releases = 0;
int countingSend(void* target, int message, intptr_t wparam, intptr_t lparam)
{
    if (message == CORE_RELEASE_DPA)
        ++g_releases;
    return SendMessageCallback(target, message, wparam, lparam);
}
} // namespace

class TestChartTester : public QObject
{
    Q_OBJECT

private slots:
    void addMarkRemove()
    {
        TesterDriver tester;
        QVERIFY(tester.fixture.ok());
        QVERIFY(tester.candle);
        CVGraphWidget* window = tester.fixture.newWindow();
        // Listed as the module lists the windows it makes.
        auto& listed = const_cast<std::vector<CVGraphWidget*>&>(tester.fixture.module().widgets());
        listed.push_back(window);
        struct Unlist
        {
            std::vector<CVGraphWidget*>& list;
            ~Unlist() { list.clear(); }
        } unlist{listed};
        void* prices = tester.source(QStringLiteral("EUR/USD"));
        QVERIFY(prices);

        // A window the module does not know is refused and left as it was.
        CVGraphWidget stranger(&tester.fixture.module(), nullptr, nullptr, nullptr);
        QCOMPARE(tester.message(FX_WINDOWCOMPONENT_ADD_SYMBOL, &stranger, prices), 1);
        QCOMPARE(stranger.GetIndicatorCount(), 0);

        const int layersBefore = window->GetArea(0)->GetLayerCount();
        const QString titleBefore = window->UpdateTitle();
        QCOMPARE(tester.fixture.module().GetGraphWidgetIndex(window) >= 0, true);
        const int answer = tester.message(FX_WINDOWCOMPONENT_ADD_SYMBOL, window, prices);
        QVERIFY2(answer == 0, qPrintable(window->calls().join(QLatin1Char('|'))));
        CVIndicator* added = window->FindIndicator(prices);
        QVERIFY(added);
        CVPrimitive* series = added->primitives().front();
        QVERIFY(series->tester);
        // On a new layer of area 0, the empty ones gone.
        QCOMPARE(series->GetArea(), window->GetArea(0));
        QVERIFY(window->GetArea(0)->GetLayerCount() <= layersBefore + 1);
        QCOMPARE(series->GetLayer()->primitives().size(), size_t(1));
        QVERIFY2(window->UpdateTitle() != titleBefore, qPrintable(titleBefore));

        // A second instrument the user refuses to put in place of the first: 1, nothing changed.
        {
            fxtest::CScriptedDialogs dialogs;
            dialogs.queueBox(fxtest::CScriptedDialogs::click(1));
            void* other = tester.source(QStringLiteral("GBP/USD"));
            QVERIFY(other);
            const int indicators = window->GetIndicatorCount();
            const bool zoomUndo = window->m_bZoomUndo;
            QCOMPARE(tester.message(FX_WINDOWCOMPONENT_ADD_SYMBOL, window, other), 1);
            QCOMPARE(window->GetIndicatorCount(), indicators);
            QCOMPARE(window->m_bZoomUndo, zoomUndo);
            QVERIFY(window->FindIndicator(prices));
        }

        // A second source of the window is marked as the tester's.
        void* handle = window->CreateInstrument(tester.candle, window->GetArea(0)->LayerAt(0), QStringLiteral("USD/JPY"),
                                                QStringLiteral("Middle"), namePeriod{'D', 1, 0}, 0, nullptr, nullptr);
        QVERIFY(handle);
        QVERIFY(!window->FindIndicator(handle)->primitives().front()->tester);
        QCOMPARE(tester.message(FX_WINDOWCOMPONENT_ADD_INDICATOR, window, handle), 0);
        QVERIFY(window->FindIndicator(handle)->primitives().front()->tester);

        // Removing it leaves the instrument; removing the instrument empties the window.
        QCOMPARE(tester.message(FX_WINDOWCOMPONENT_DEL_SYMBOL, window, handle), 0);
        QVERIFY(!window->FindIndicator(handle));
        QVERIFY(window->FindIndicator(prices));
        QCOMPARE(tester.message(FX_WINDOWCOMPONENT_DEL_SYMBOL, window, prices), 0);
        QCOMPARE(window->GetIndicatorCount(), 0);
        QCOMPARE(window->GetAreaCount(), 1);
        QCOMPARE(window->GetArea(0)->GetLayerCount(), 1);
    }

    // Removing a tester source takes the sources built on it along and then
    // asks the core once to release what is no longer used; a source with
    // nothing built on it asks nothing.
    void removeWithDependents_data()
    {
        QTest::addColumn<bool>("dependent");
        QTest::newRow("an average built on it") << true;
        QTest::newRow("nothing built on it") << false;
    }
    void removeWithDependents()
    {
        QFETCH(bool, dependent);
        TesterDriver tester;
        QVERIFY(tester.fixture.ok());
        void* indicators = tester.fixture.findInterface(iface::Indicators, iface::Indicators);
        QVERIFY(indicators);
        // Each indicator is chained in the core to the series it is built on.
        ChartSeriesCommand chained{CSC_SET_SOURCES, 1, 0, nullptr};
        tester.fixture.core().SendMessage(indicators, CHARTFIX_INDICATORS_COMMAND, FX_WPARAM(&chained), 0);
        CModule& module = tester.fixture.module();
        module.InitializeWrap(&countingSend, module.PostCallback(), module.CoreHandle(), &module);
        struct Restore
        {
            CModule& module;
            ~Restore() { module.InitializeWrap(&SendMessageCallback, module.PostCallback(), module.CoreHandle(), &module); }
        } restore{module};
        CVGraphWidget* window = tester.fixture.newWindow();
        auto& listed = const_cast<std::vector<CVGraphWidget*>&>(tester.fixture.module().widgets());
        listed.push_back(window);
        struct Unlist
        {
            std::vector<CVGraphWidget*>& list;
            ~Unlist() { list.clear(); }
        } unlist{listed};
        void* prices = tester.source(QStringLiteral("EUR/USD"));
        QVERIFY(prices);
        QCOMPARE(tester.message(FX_WINDOWCOMPONENT_ADD_SYMBOL, window, prices), 0);
        void* second = window->CreateInstrument(tester.candle, window->GetArea(0)->LayerAt(0), QStringLiteral("USD/JPY"),
                                                QStringLiteral("Middle"), namePeriod{'D', 1, 0}, 0, nullptr, nullptr);
        QVERIFY(second);
        QCOMPARE(tester.message(FX_WINDOWCOMPONENT_ADD_INDICATOR, window, second), 0);
        void* average = nullptr;
        if (dependent) {
            CVPrimitive* base = window->FindIndicator(second)->primitives().front();
            average = window->CreateIndicator(indicators, QStringLiteral("Average"), base, 0, nullptr, nullptr, false);
            QVERIFY(average);
        }
        const int before = window->GetIndicatorCount();
        g_releases = 0;
        QCOMPARE(tester.message(FX_WINDOWCOMPONENT_DEL_SYMBOL, window, second), 0);
        QVERIFY(!window->FindIndicator(second));
        QVERIFY(!average || !window->FindIndicator(average));
        QCOMPARE(window->GetIndicatorCount(), before - (dependent ? 2 : 1));
        QCOMPARE(g_releases, dependent ? 1 : 0);
        // The instrument stays shown.
        QVERIFY(window->FindIndicator(prices));
        QVERIFY(!window->FindIndicator(prices)->primitives().empty());
    }
};

QTEST_MAIN(TestChartTester)
#include "tst_charttestersigns.moc"
