// The window's replay of an undo step through the core's undo (3146): the
// order of the commands, the one drop of the step, a window that is still
// loading, and the indicators a step brings back whole.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/coremessages.h"
#include "modules/chart/model/commandfactory.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/customevent.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"

#include <QApplication>
#include <QtTest>

#include <memory>

using chartwindowtest::ChartRig;

// The rig, its core and the core's undo list live for the whole run; init() empties that list
// before each test, so steps() can be compared with plain numbers. A test deletes something
// through the window, calls undo(), and then reads the window's log from calls() and its areas and
// sources.
class TestChartUndoPop : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::XercesScope> xerces;
    // Declared after xerces, so plain member destruction also takes the rig down first, in the
    // same order as cleanupTestCase().
    std::unique_ptr<ChartRig> rig;

    // The core writes the number through the pointer packed into the first parameter.
    int steps()
    {
        // A count that the core never wrote stays -1 and matches no expected number.
        int32_t count = -1;
        rig->core().SendMessage(&rig->core(), CORE_GET_UNDO_STEP_COUNT, FX_WPARAM(&count), 0);
        return count;
    }
    void undo() { rig->core().SendMessage(&rig->core(), CORE_DO_UNDO, 0, 0); }

    // An instrument in the first area, a three-line band alone in a second one (with an empty
    // second layer there); the window.
    CVGraphWidget* twoAreas(CVIndicator*& band)
    {
        CVGraphWidget* window = rig->create();
        if (!window || rig->addInstrument(window, "EUR/USD") != 0)
            return nullptr;
        CVPrimitive* base = window->m_indicators.front()->primitives().front();
        void* handle = window->CreateIndicator(rig->indicators(), "Bands", base, 0, nullptr, nullptr, false);
        band = handle ? window->FindIndicator(handle) : nullptr;
        if (!band)
            return nullptr;
        // The window had area 0 alone, so the new area is the one at index 1 below.
        window->CreateArea(-1);
        // Each line of the band moves to area 1, so deleting that area takes the whole source
        // while the instrument in area 0 stays.
        for (CVPrimitive* line : band->primitives())
            line->SetLayer(window->GetArea(1)->LayerAt(0));
        // Nothing is ever put on this layer; areaOfEventComesBack() counts it before the deletion
        // and misses it after the undo.
        window->CreateLayer(1);
        return window;
    }

private slots:
    void initTestCase()
    {
        xerces = std::make_unique<fxtest::XercesScope>();
        rig = std::make_unique<ChartRig>();
        QVERIFY(rig->valid());
    }
    void cleanupTestCase()
    {
        rig.reset();
        xerces.reset();
    }
    // A step left by an earlier test would raise steps() and could be replayed in place of the new
    // one.
    void init() { rig->core().SendMessage(&rig->core(), CORE_CLEAR_UNDO, 0, 0); }

    void areaOfEventComesBack()
    {
        CVIndicator* band = nullptr;
        CVGraphWidget* window = twoAreas(band);
        QVERIFY(window);
        QCOMPARE(window->GetArea(1)->GetLayerCount(), 2);
        // The number carried by the event is the index of the area to delete.
        CustomEvent event(CustomEvent::DeleteObject, 1);
        QApplication::sendEvent(window, &event);
        QCOMPARE(window->GetAreaCount(), 1);
        // An area, its two layers and three lines make one step together, not one each.
        QCOMPARE(steps(), 1);

        undo();
        // Scale, areas, layers, lines, moves.
        QStringList kinds = window->calls().filter("UndoKind");
        // A layer needs its area and a line needs its layer, so a different order would have
        // nowhere to put them. The list is compared whole, so a kind sent twice also fails.
        QCOMPARE(kinds, QStringList({"UndoKind 4", "UndoKind 2", "UndoKind 1", "UndoKind 0", "UndoKind 3"}));
        // One drop of the replayed step.
        QCOMPARE(steps(), 0);
        // The count goes from 1 after the deletion back to 2.
        QCOMPARE(window->GetAreaCount(), 2);
        // The restored source is looked up again at the end of the list, because band was taken
        // before the deletion.
        CVIndicator* back = window->m_indicators.back();
        QCOMPARE(int(back->primitives().size()), 3);
        for (CVPrimitive* line : back->primitives())
            QCOMPARE(line->GetArea(), window->GetArea(1));
        // The layer that held nothing is dropped again.
        QCOMPARE(window->GetArea(1)->GetLayerCount(), 1);
        rig->destroy(window);
    }

    void loadingWindowIsNotReplayed()
    {
        CVIndicator* band = nullptr;
        CVGraphWidget* window = twoAreas(band);
        QVERIFY(window);
        CustomEvent event(CustomEvent::DeleteObject, 1);
        QApplication::sendEvent(window, &event);
        QCOMPARE(steps(), 1);
        // The flag is up just for the undo and is lowered before the checks, since a failing check
        // leaves the function at once.
        window->m_bLoading = true;
        undo();
        window->m_bLoading = false;
        QVERIFY(!window->calls().contains("UndoPop"));
        // The deleted area stays away, so the count is still 1 and not 2.
        QCOMPARE(window->GetAreaCount(), 1);
        rig->destroy(window);
    }

    void indicatorComesBackWhole_data()
    {
        QTest::addColumn<bool>("givenLayer");
        QTest::newRow("by placement") << false;
        QTest::newRow("on a given layer") << true;
    }
    void indicatorComesBackWhole()
    {
        QFETCH(bool, givenLayer);
        CVGraphWidget* window = rig->create();
        QVERIFY(window);
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        const int area = window->CreateArea(-1);
        CVGraphLayer* target = window->GetArea(area)->LayerAt(0);
        // With no current area, the row without a layer must still find area 0 by itself. The
        // given layer is in the new area, so the two rows cannot pass with the same result.
        window->m_nCurrentArea = -1;
        void* handle = window->CreateIndicatorPasteFromUndo(rig->indicators(), "Bands", nullptr, nullptr, nullptr,
                                                            givenLayer ? target : nullptr);
        QVERIFY(handle);
        CVIndicator* source = window->FindIndicator(handle);
        QVERIFY(source);
        QCOMPARE(int(source->primitives().size()), 3);
        for (CVPrimitive* line : source->primitives())
            QCOMPARE(line->GetLayer(), givenLayer ? target : window->GetArea(0)->LayerAt(0));
        rig->destroy(window);
    }

    // An indicator that cannot come back leaves nothing behind: the window
    // keeps no part of it and the core releases the source made for it.
    void indicatorThatCannotComeBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("currentArea");
        QTest::newRow("no output line") << "Empty" << -1;
        // The window has area 0 alone, so index 5 names no area. The row above uses -1, which
        // indicatorComesBackWhole() shows to be no obstacle, so there the name alone is the cause.
        QTest::newRow("no layer: the current area is gone") << "Average" << 5;
    }
    void indicatorThatCannotComeBack()
    {
        QFETCH(QString, name);
        QFETCH(int, currentArea);
        CVGraphWidget* window = rig->create();
        QVERIFY(window);
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        window->m_nCurrentArea = currentArea;
        // Asks the fixture how often it has received a message. Other tests add to the number, so
        // it is read before and after.
        const auto count = [this](int message) {
            ChartSeriesCommand record{CSC_COUNT, message, 0, nullptr};
            return rig->core().SendMessage(rig->indicators(), CHARTFIX_INDICATORS_COMMAND, FX_WPARAM(&record), 0);
        };
        const int made = count(CORE_CREATE_INDICATOR);
        const int released = count(CORE_DELETE_INDICATOR);
        QVERIFY(!window->CreateIndicatorPasteFromUndo(rig->indicators(), name, nullptr, nullptr, nullptr, nullptr));
        // One creation and one release: the source is made first, and the failure found afterwards
        // has to give it back.
        QCOMPARE(count(CORE_CREATE_INDICATOR), made + 1);
        QCOMPARE(count(CORE_DELETE_INDICATOR), released + 1);
        // The one source left is the instrument.
        QCOMPARE(window->GetIndicatorCount(), 1);
        rig->destroy(window);
    }

    void maskedIndicatorComesBackWithEveryLine()
    {
        CVGraphWidget* window = rig->create();
        QVERIFY(window);
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        CVPrimitive* base = window->m_indicators.front()->primitives().front();
        // Only the first line shown when it was deleted.
        void* handle = window->CreateIndicator(rig->indicators(), "Bands", base, 1, nullptr, nullptr, false);
        CVIndicator* band = handle ? window->FindIndicator(handle) : nullptr;
        QVERIFY(band);
        // Passing 1 where twoAreas() passes 0 leaves one line of the band's three.
        QCOMPARE(int(band->primitives().size()), 1);
        band->primitives().front()->SetSelected(true);
        // The command runs while the selected line is still in the window; RemovePrimitive() then
        // takes the line out, and its source goes with it.
        QCOMPARE(CommandFactory::Instance().Create(0)->Execute(0, window, nullptr, nullptr, nullptr), 1);
        window->RemovePrimitive(band->primitives().front());
        QCOMPARE(window->GetIndicatorCount(), 1);
        undo();
        QCOMPARE(window->GetIndicatorCount(), 2);
        // One line was deleted and three return, so the replay does not repeat the mask.
        QCOMPARE(int(window->m_indicators.back()->primitives().size()), 3);
        rig->destroy(window);
    }
};

// The .moc include has to follow the class, because Q_OBJECT is used in a .cpp file.
QTEST_MAIN(TestChartUndoPop)
#include "tst_chartundopop.moc"
