// A press with the drawing-tool button armed makes a tool through the real
// drawing-tools peer on the area's base series, and only where there is one.
#include "core/app/core.h"
#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/linestudyrecords.h"
#include "modkit/testing/fixturecontrol.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/common/corefixture.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QtTest>

namespace {
// Set by a test once its core fixture is up and cleared by that test's Reset guard, so GetModule()
// gives null between tests. It is a plain pointer to the fixture's module and has no part in its
// lifetime.
CModule* g_module = nullptr;
} // namespace

// Gives whatever module the running test has published, or null when none has, so a test must set
// g_module before it makes windows or sends presses.
CModule* GetModule()
{
    return g_module;
}

// Drives the chart's mouse handling for drawing tools against a real core with the candle and
// drawing-tool fixture modules loaded. The tests follow one path: start the core, publish its
// module through g_module, list a new window with the module, put a daily EUR/USD series on the
// first layer, then hand presses straight to an area's mousePressEvent. The results are read from
// the series' own tools, from the window's construction state and from the core's counts. The
// layer rectangles must be set, by hand or by a layout, before a press.
class TestChartToolPress : public QObject
{
    Q_OBJECT

private slots:
    void armedToolPress()
    {
        // Declared before the guards below, so it is destroyed after them: locals go in reverse
        // order, which empties the window list first, clears g_module next and takes the core down
        // last.
        charttest::CoreFixture fixture{{"fxfix_chartcandle", "fxfix_chartls"}};
        QVERIFY(fixture.ok());
        g_module = &fixture.module();
        struct Reset
        {
            // A destructor is used because a failing QVERIFY or QCOMPARE returns from the test at
            // once, and a plain assignment at the end would then be skipped and leave a dangling
            // module for the next test.
            ~Reset() { g_module = nullptr; }
        } reset;
        void* candle = fixture.findInterface(iface::Candle, iface::CandleObject);
        QVERIFY(candle);
        QVERIFY(fixture.module().GetLSInterface());
        CVGraphWidget* window = fixture.newWindow();
        // widgets() gives a const view of the module's list, so the cast is what lets the test
        // enter a window that it made itself.
        auto& listed = const_cast<std::vector<CVGraphWidget*>&>(fixture.module().widgets());
        listed.push_back(window);
        struct Unlist
        {
            std::vector<CVGraphWidget*>& list;
            // Empties the list without deleting the windows, as the vector holds plain pointers.
            // It runs before the fixture goes down, so the module is not left with pointers to
            // windows that are gone.
            ~Unlist() { list.clear(); }
        } unlist{listed};
        // Gives the window a second area that gets no instrument, so a press there finds no base
        // series to carry a tool.
        window->CreateArea(1);
        void* handle = window->CreateInstrument(candle, window->GetArea(0)->LayerAt(0), QStringLiteral("EUR/USD"),
                                                QStringLiteral("Middle"), namePeriod{'D', 1, 0}, 0, nullptr, nullptr);
        QVERIFY(handle);
        CVPrimitive* series = window->FindIndicator(handle)->primitives().front();
        // A guard on the setup: a press that makes no tool should not turn out to be caused by a
        // series without data.
        QVERIFY(series->GetDataPointCount() > 1);
        // The window is not laid out here, so the rectangles are set by hand. Areas are stacked
        // 200 rows high: area 0 covers rows 0 to 199 and area 1 rows 200 to 399, which puts the
        // press at y 300 in the second and the one at y 100 in the first.
        for (int a = 0; a < window->GetAreaCount(); ++a) {
            CVGraphArea* area = window->GetArea(a);
            area->rect = QRect(0, 200 * a, 200, 200);
            for (CVGraphLayer* layer : area->layers()) {
                layer->UpdatePrimitivesData();
                layer->rcLayer = area->rect;
            }
        }
        // The button armed with a one-point tool.
        window->m_bLSButtonState = true;
        window->m_strCurrentLS = QStringLiteral("Horizontal Line");
        // Selected beforehand, so that the last check can show that the press which makes a tool
        // also takes the selection off the series.
        series->selected = true;

        QMouseEvent below(QEvent::MouseButtonPress, QPoint(100, 300), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // The handler is called directly, without Qt's event delivery. The button is not armed
        // again before the next press, so the test also relies on this fruitless press leaving it
        // armed.
        window->GetArea(1)->mousePressEvent(&below);
        QVERIFY(series->lineStudies().empty());

        QMouseEvent above(QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        window->GetArea(0)->mousePressEvent(&above);
        // A one-point tool is complete with its first press, so it is in the series' list without
        // a second click or a release.
        QCOMPARE(series->lineStudies().size(), size_t(1));
        QCOMPARE(QByteArray(series->lineStudies().front()->kindName), QByteArray("Horizontal Line"));
        QVERIFY(!series->selected);
    }

    // A tool the drawing-tools module refuses to make, or drops at its first
    // fetch while it is made at a press or restored from the core's list,
    // is not kept: the series holds no tool and nothing stays under construction.
    void refusedToolIsNotKept_data()
    {
        // The kind is used as the tool's name on both paths: through m_strCurrentLS at a press,
        // and through CreateObject when restored. There is no row for "Refused" restored, because
        // that path needs a tool object to exist before it can be put in the core's list.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("restored"); // from the core's list rather than at a press
        QTest::newRow("refused at the press") << "Refused" << false;
        QTest::newRow("dropped at the press") << "Withdrawn" << false;
        QTest::newRow("dropped when restored") << "Withdrawn" << true;
    }
    void refusedToolIsNotKept()
    {
        QFETCH(QString, kind);
        QFETCH(bool, restored);
        charttest::CoreFixture fixture{{"fxfix_chartcandle", "fxfix_chartls"}};
        QVERIFY(fixture.ok());
        g_module = &fixture.module();
        struct Reset
        {
            ~Reset() { g_module = nullptr; }
        } reset;
        void* candle = fixture.findInterface(iface::Candle, iface::CandleObject);
        void* tools = fixture.module().GetLSInterface();
        QVERIFY(candle && tools);
        CVGraphWidget* window = fixture.newWindow();
        auto& listed = const_cast<std::vector<CVGraphWidget*>&>(fixture.module().widgets());
        listed.push_back(window);
        struct Unlist
        {
            std::vector<CVGraphWidget*>& list;
            ~Unlist() { list.clear(); }
        } unlist{listed};
        void* handle = window->CreateInstrument(candle, window->GetArea(0)->LayerAt(0), QStringLiteral("EUR/USD"),
                                                QStringLiteral("Middle"), namePeriod{'D', 1, 0}, 0, nullptr, nullptr);
        QVERIFY(handle);
        CVPrimitive* series = window->FindIndicator(handle)->primitives().front();
        CVGraphArea* area = window->GetArea(0);
        area->rect = QRect(0, 0, 200, 200);
        for (CVGraphLayer* layer : area->layers()) {
            layer->UpdatePrimitivesData();
            layer->rcLayer = area->rect;
        }
        if (restored) {
            // The Latin-1 copy of the name is a temporary that lives until the end of this
            // statement, so the pointer is valid during the call but not after it.
            lsCreateObject* made = fixture.module().ls().CreateObject(kind.toLatin1().constData(), series, tools);
            QVERIFY(made && made->tool);
            coreLsBinding binding;
            // The binding ties the tool to the series' array on one side and to the drawing-tools
            // handle and its object on the other. The tool has to be in the core's list before the
            // series asks for it.
            binding.line = series->array();
            binding.tool.handle = tools;
            binding.tool.object = made->tool;
            QCOMPARE(fixture.send(CORE_ADD_LS, series->array()->dpa, &binding), 0);
            // Counted before the request, so that the zero at the end of the test shows a tool
            // taken out of the core's list and not one that was never entered.
            QCOMPARE(fixture.module().core().GetCountLs(series), 1);
            // Makes the series fetch its tools from the core, which is where the "Withdrawn" kind
            // is dropped.
            series->indicator->RequestLS();
        } else {
            window->m_bLSButtonState = true;
            window->m_strCurrentLS = kind;
            QMouseEvent press(QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            area->mousePressEvent(&press);
        }
        QVERIFY(series->lineStudies().empty());
        QVERIFY(!window->m_pCreatingLS);
        QVERIFY(!window->m_bCreatingLS);
        // The core has to agree with the chart: an entry left here would bring the dropped tool
        // back at the next request.
        QCOMPARE(fixture.module().core().GetCountLs(series), 0);
    }

    // Two selected tools: a press on one without Shift keeps that one alone
    // selected and asks its properties; with Shift the area deselects none
    // and asks nothing. The window is laid out and painted so that the
    // tools stand on real rows.
    void twoSelectedTools_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::newRow("without Shift") << false;
        QTest::newRow("with Shift") << true;
    }
    void twoSelectedTools()
    {
        QFETCH(bool, shift);
        charttest::CoreFixture fixture{{"fxfix_chartcandle", "fxfix_chartls"}};
        QVERIFY(fixture.ok());
        g_module = &fixture.module();
        struct Reset
        {
            ~Reset() { g_module = nullptr; }
        } reset;
        void* candle = fixture.findInterface(iface::Candle, iface::CandleObject);
        QVERIFY(candle && fixture.module().GetLSInterface());
        CVGraphWidget* window = fixture.newWindow();
        auto& listed = const_cast<std::vector<CVGraphWidget*>&>(fixture.module().widgets());
        listed.push_back(window);
        struct Unlist
        {
            std::vector<CVGraphWidget*>& list;
            ~Unlist() { list.clear(); }
        } unlist{listed};
        void* handle = window->CreateInstrument(candle, window->GetArea(0)->LayerAt(0), QStringLiteral("EUR/USD"),
                                                QStringLiteral("Middle"), namePeriod{'D', 1, 0}, 0, nullptr, nullptr);
        QVERIFY(handle);
        CVPrimitive* series = window->FindIndicator(handle)->primitives().front();
        const QSize old = window->size();
        window->resize(800, 500);
        // Qt holds back the resize event of a widget that is not visible, so the test sends one
        // itself with the new and the old size.
        QResizeEvent resized(window->size(), old);
        QCoreApplication::sendEvent(window, &resized);
        window->UpdatePrimitivePositions();
        window->SetScrollbarValues(true);
        // Grabbing paints the window at once, without waiting for the event loop. The layer's
        // rectangle is read after it for that reason.
        window->grab();
        CVGraphArea* area = window->GetArea(0);
        const QRect plot = area->LayerAt(0)->rcLayer;
        // With more than 100 rows, the points at one quarter and three quarters of the height are
        // at least 50 rows apart, enough for a hit on one tool not to reach the other.
        QVERIFY(plot.height() > 100);
        const QPoint onFirst(plot.center().x(), plot.top() + plot.height() / 4);
        const QPoint onSecond(plot.center().x(), plot.top() + plot.height() * 3 / 4);

        window->m_bLSButtonState = true;
        window->m_strCurrentLS = QStringLiteral("Horizontal Line");
        // The button stays armed through the loop, so two presses give two finished one-point
        // tools, and the list keeps the order of the presses.
        for (const QPoint& at : {onFirst, onSecond}) {
            QMouseEvent make(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            area->mousePressEvent(&make);
        }
        // Disarmed, because the press under test would otherwise make a third tool instead of
        // picking the first one.
        window->m_bLSButtonState = false;
        window->m_strCurrentLS.clear();
        QCOMPARE(series->lineStudies().size(), size_t(2));
        window->grab();
        CVLineStudy* first = series->lineStudies()[0];
        CVLineStudy* second = series->lineStudies()[1];
        // Checks the hit test by itself first, so that a wrong selection later points at the press
        // handling and not at overlapping tools.
        QVERIFY(first->PtInLS(onFirst));
        QVERIFY(!first->PtInLS(onSecond));
        QVERIFY(!second->PtInLS(onFirst));
        first->SetSelected(true);
        second->SetSelected(true);
        void* tools = fixture.module().GetLSInterface();
        // Asks the drawing-tools fixture what it has received and returns its answer. The command
        // is a local passed by address, which works because the answer comes back from the same
        // call.
        const auto toolCommand = [&](int kind, int number, void* tool) {
            ChartSeriesCommand command{kind, number, 0, tool};
            return fixture.core().SendMessage(tools, CHARTFIX_LS_COMMAND, FX_WPARAM(&command), 0);
        };
        // Placed after the tools are made and before the press, so that the counts below belong to
        // that press alone.
        fixture.core().SendMessage(tools, FIXTURE_RESET, 0, 0);

        QMouseEvent event(QEvent::MouseButtonPress, onFirst, Qt::LeftButton, Qt::LeftButton,
                          shift ? Qt::ShiftModifier : Qt::NoModifier);
        area->mousePressEvent(&event);
        QVERIFY(first->selected);
        QCOMPARE(bool(second->selected), shift);
        // The drawing tools are asked to show the pressed tool's page, and only its.
        QCOMPARE(toolCommand(CSC_COUNT, LS_SHOW_PROPERTIES, nullptr), shift ? 0 : 1);
        // Without Shift the count alone would not tell which tool was meant, so the fixture is
        // also asked whether the last request named the first tool's object.
        if (!shift)
            QCOMPARE(toolCommand(CSC_LAST_TOOL, LS_SHOW_PROPERTIES, first->lsObject), 1);
        // The press made no third tool and took nothing from the series.
        QCOMPARE(series->lineStudies().size(), size_t(2));
    }

    // A tool that asks to be deleted (its menu's delete) goes through its
    // area's event and leaves one undo step at the core.
    void deletionRecordsOneUndoStep()
    {
        charttest::CoreFixture fixture{{"fxfix_chartcandle", "fxfix_chartls"}};
        QVERIFY(fixture.ok());
        g_module = &fixture.module();
        struct Reset
        {
            ~Reset() { g_module = nullptr; }
        } reset;
        void* candle = fixture.findInterface(iface::Candle, iface::CandleObject);
        QVERIFY(candle && fixture.module().GetLSInterface());
        CVGraphWidget* window = fixture.newWindow();
        auto& listed = const_cast<std::vector<CVGraphWidget*>&>(fixture.module().widgets());
        listed.push_back(window);
        struct Unlist
        {
            std::vector<CVGraphWidget*>& list;
            ~Unlist() { list.clear(); }
        } unlist{listed};
        void* handle = window->CreateInstrument(candle, window->GetArea(0)->LayerAt(0), QStringLiteral("EUR/USD"),
                                                QStringLiteral("Middle"), namePeriod{'D', 1, 0}, 0, nullptr, nullptr);
        QVERIFY(handle);
        CVPrimitive* series = window->FindIndicator(handle)->primitives().front();
        const QSize old = window->size();
        window->resize(800, 500);
        QResizeEvent resized(window->size(), old);
        QCoreApplication::sendEvent(window, &resized);
        window->UpdatePrimitivePositions();
        window->grab();
        CVGraphArea* area = window->GetArea(0);
        window->m_bLSButtonState = true;
        window->m_strCurrentLS = QStringLiteral("Horizontal Line");
        QMouseEvent make(QEvent::MouseButtonPress, area->LayerAt(0)->rcLayer.center(), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        area->mousePressEvent(&make);
        window->m_bLSButtonState = false;
        QCOMPARE(series->lineStudies().size(), size_t(1));

        // Making the tool may have left steps of its own, so the undo list is emptied first and
        // the count at the end belongs to the deletion.
        fixture.send(CORE_CLEAR_UNDO, nullptr);
        series->lineStudies().front()->OnDeleteLineStudy();
        // The deletion arrives through an event, so the list is polled while the event loop runs.
        // The tool must not be touched after the call above.
        QTRY_VERIFY(series->lineStudies().empty());
        // Starts at zero, so a core that does not fill it in fails the comparison.
        int32_t steps = 0;
        fixture.send(CORE_GET_UNDO_STEP_COUNT, &steps);
        QCOMPARE(steps, 1);
    }
};

// Supplies main with an application object and runs the private slots. The moc include after it is
// needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestChartToolPress)
#include "tst_charttoolpress.moc"
