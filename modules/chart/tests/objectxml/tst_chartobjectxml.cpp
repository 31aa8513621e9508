// Instruments and indicators written as elements of the chart's object XML
// and made again from them, through the real core and its documents.
#include "core/app/core.h"
#include "modkit/module/module.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/settings/xmlworkdata.h"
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
#include <memory>

namespace {
// Borrowed from the fixture of the living Rig, so two Rigs at once would overwrite each other's
// value.
CModule* g_module = nullptr;
} // namespace

// The test supplies this global function itself. It answers null until a Rig has a working
// fixture, and again once that Rig is gone.
CModule* GetModule()
{
    return g_module;
}

namespace {

// A core with the candle and indicator providers, the chart module in
// process and one window.
struct Rig
{
    // If the fixture fails, the pointers keep their null defaults and ok() reports it.
    Rig()
    {
        if (!fixture.ok())
            return;
        // Set before the window is made, so that chart code calling GetModule() during the
        // creation already gets the module.
        g_module = &fixture.module();
        candle = fixture.findInterface(iface::Candle, iface::CandleObject);
        indicators = fixture.findInterface(iface::Indicators, iface::Indicators);
        window = fixture.newWindow();
    }
    // The destructor body runs before the members are destroyed, so GetModule() already answers
    // null while the fixture is torn down.
    ~Rig() { g_module = nullptr; }
    // Instruments as the quote transport makes them: views on a shared source.
    void viewsOnASource()
    {
        ChartSeriesCommand command{CSC_SET_DPA_MODE, 1, 0, nullptr};
        fixture.core().SendMessage(candle, CHARTFIX_CANDLE_COMMAND, FX_WPARAM(&command), 0);
    }
    // Tests check this before anything else, because the helpers and the tests use window without
    // a null check of their own.
    bool ok() const { return candle && indicators && window; }

    // The default period, one 'D', is the same one candleElement() writes. The answer is the
    // handle that FindIndicator() and first() take.
    void* instrument(const QString& name, CVGraphLayer* layer, char letter = 'D', int count = 1)
    {
        const namePeriod period{letter, count, 0};
        return window->CreateInstrument(candle, layer, name, "Middle", period, 0, nullptr, nullptr);
    }
    // Null when the window does not know the handle or when its indicator has no lines left, so
    // callers can pass a fresh handle straight on.
    CVPrimitive* first(void* handle) const
    {
        CVIndicator* source = window->FindIndicator(handle);
        return source && !source->primitives().empty() ? source->primitives().front() : nullptr;
    }
    // The element the series writes, read back from the document.
    std::unique_ptr<CXMLWorkData> written(const CVPrimitive* series)
    {
        auto root = fixture.node("CHART");
        // ToXml() returns an object the caller must delete. The element itself stays in the
        // document, where element() finds it through a new root.
        delete series->ToXml(root.get());
        return element();
    }
    // Goes through a fresh CHART node each time, so a test sees what the document holds and not
    // the state of an object it already has. The caller owns the result, which is null when there
    // is no such element.
    std::unique_ptr<CXMLWorkData> element()
    {
        auto root = fixture.node("CHART");
        return std::unique_ptr<CXMLWorkData>(root->getFirstNode("Node"));
    }
    // A fresh element with these attributes.
    std::unique_ptr<CXMLWorkData> element(const QList<QPair<QString, QString>>& attributes)
    {
        auto root = fixture.node("CHART");
        std::unique_ptr<CXMLWorkData> node(root->createNode("Node", 1));
        // Attributes are written in list order, and a name may occur twice. Tests that append a
        // second value to candleElement() count on the later one replacing the earlier.
        for (const auto& attribute : attributes)
            node->writeString(attribute.first.toLatin1().constData(), attribute.second);
        node->writeParameters();
        return node;
    }
    int shownIn(int area) const
    {
        int n = 0;
        const CVGraphArea* at = window->GetArea(area);
        for (int i = 0; at && i < at->GetLayerCount(); ++i)
            n += window->GetLayerPrimitivesCount(at->LayerAt(i), false);
        return n;
    }

    charttest::CoreFixture fixture{{"fxfix_chartcandle", "fxfix_indicators"}};
    // These three pointers are borrowed: Rig never deletes them, and they must not be used after
    // it is gone.
    void* candle = nullptr;
    void* indicators = nullptr;
    CVGraphWidget* window = nullptr;
};

// Describes a candle instrument not made yet: there is no ObjectCreated mark and no
// DpaSystemNumber. The period letter is stored as its character code, so 'D' becomes "68". Area
// and layer are written unchecked, which lets tests ask for places that do not exist.
QList<QPair<QString, QString>> candleElement(const QString& name, int area, int layer)
{
    return {{"ObjectType", "0"},
            {"ObjectName", name},
            {"ObjectViewType", "Middle"},
            {"ObjectPeriod", QString::number(int('D'))},
            {"ObjectPeriodLen", "1"},
            {"ObjectPeriodStart", "0"},
            {"nArea", QString::number(area)},
            {"nLayer", QString::number(layer)},
            {"InterfaceName", iface::Candle},
            {"ProviderName", iface::OwnerTolmar},
            {"InterfaceObjectName", iface::CandleObject}};
}

} // namespace

// Each test, and each data row, builds its own Rig, so areas, layers and handles start afresh and
// no test depends on what another left behind.
class TestChartObjectXml : public QObject
{
    Q_OBJECT

private slots:
    void instrumentElement()
    {
        Rig rig;
        QVERIFY(rig.ok());
        rig.viewsOnASource();
        // Four 'H' differs from the helper's default period, so an element that wrote fixed or
        // default values would fail the period checks.
        void* handle = rig.instrument("EUR/USD", rig.window->GetArea(0)->LayerAt(0), 'H', 4);
        QVERIFY(handle);
        auto node = rig.written(rig.first(handle));
        QVERIFY(node);
        QString text;
        // The fallbacks given to the readers, here -1 and further down -2 or 0, differ from the
        // expected values. A missing attribute therefore fails the check instead of passing by
        // chance.
        QCOMPARE(node->readInteger("ObjectType", -1), 0);
        QCOMPARE(node->readString("ObjectName", "", text), QString("EUR/USD"));
        QCOMPARE(node->readString("ObjectViewType", "", text), QString("Middle"));
        QCOMPARE(node->readInteger("ObjectPeriod", 0), int('H'));
        QCOMPARE(node->readInteger("ObjectPeriodLen", 0), 4);
        // The whole address, so that it compares equal to the live handle.
        QCOMPARE(node->readInt64("ObjHandle", 0), qint64(reinterpret_cast<intptr_t>(handle)));
        QCOMPARE(node->readInteger("nArea", -2), 0);
        QCOMPARE(node->readInteger("nLayer", -2), 0);
        QCOMPARE(node->readInteger("nPrimCount", -2), 1);
        QCOMPARE(node->readString("InterfaceName", "", text), QString(iface::Candle));
        QCOMPARE(node->readString("InterfaceObjectName", "", text), QString(iface::CandleObject));
        QCOMPARE(node->readInteger("PrimitiveIndex", -2), 0);
        // Starts at -5 while the element's fallback is -2. If the core left the number unset and
        // the attribute were missing too, the two would still differ.
        int32_t number = -5;
        rig.fixture.send(CORE_GET_DPA_SYSTEM_NUMBER, handle, &number);
        QCOMPARE(node->readInteger("DpaSystemNumber", -2), number);
    }

    void indicatorElement_data()
    {
        QTest::addColumn<unsigned>("mask");
        QTest::addColumn<int>("line");
        QTest::newRow("middle of three") << 7u << 1;
        QTest::newRow("lower of upper and lower") << 5u << 2;
    }
    void indicatorElement()
    {
        QFETCH(unsigned, mask);
        QFETCH(int, line);
        Rig rig;
        QVERIFY(rig.ok());
        void* base = rig.instrument("EUR/USD", rig.window->GetArea(0)->LayerAt(0));
        void* band = rig.window->CreateIndicator(rig.indicators, "Bands", rig.first(base), mask, nullptr, nullptr, false);
        QVERIFY(band);
        // Looks the line up by its own index, not by its position. With mask 5 the indicator holds
        // two lines, yet the lower one is still found as 2.
        CVPrimitive* series = rig.window->FindIndicator(band)->FindByLineIndex(line);
        QVERIFY(series);
        auto node = rig.written(series);
        QVERIFY(node);
        QString text;
        QCOMPARE(node->readInteger("ObjectType", -1), 1);
        QCOMPARE(node->readString("ObjectName", "", text), QString("Bands"));
        QCOMPARE(node->readInteger("ObjectLineIndex", -1), line);
        QCOMPARE(unsigned(node->readInteger("ObjectLines", 0)), mask);
        QCOMPARE(node->readInt64("ObjHandle", 0), qint64(reinterpret_cast<intptr_t>(band)));
        QCOMPARE(node->readString("InterfaceName", "", text), QString(iface::Indicators));
        QCOMPARE(node->readInteger("PrimitiveIndex", -2), 1);
    }

    void createdElementMakesNothing()
    {
        Rig rig;
        QVERIFY(rig.ok());
        // Adds a second area, so that nArea 1 below is a real place and the element is refused for
        // its mark alone.
        rig.window->CreateArea(-1);
        rig.window->m_nCurrentArea = 1;
        auto attributes = candleElement("EUR/USD", 1, 0);
        // This mark says the step has been carried out already. The reader must then leave the
        // window as it is, for instruments and indicators alike.
        attributes << qMakePair(QString("ObjectCreated"), QString("1"));
        auto node = rig.element(attributes);
        QCOMPARE(CVPrimitive::FromXml(rig.window, node.get(), nullptr, nullptr, nullptr, CORE_UNDO_PASTE, 0, nullptr,
                                      nullptr, false),
                 1);
        // Now nArea is 0 while the current area is still 1, so the 1 expected from the indicator
        // call cannot come from the element's nArea.
        node->writeString("nArea", "0");
        QCOMPARE(CVPrimitive::FromXml(rig.window, node.get(), nullptr, nullptr, nullptr, CORE_UNDO_PASTE, 1, nullptr,
                                      nullptr, false),
                 1);
        QCOMPARE(rig.window->GetIndicatorCount(), 0);
    }

    void otherTypesAnswerMinusOne_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("drawing tool") << 2;
        QTest::newRow("negative") << -1;
    }
    void otherTypesAnswerMinusOne()
    {
        QFETCH(int, type);
        Rig rig;
        QVERIFY(rig.ok());
        // The element itself is a valid instrument with ObjectType 0. The type passed as an
        // argument decides, so 2 and -1 are turned down with nothing made.
        auto node = rig.element(candleElement("EUR/USD", 0, 0));
        QCOMPARE(CVPrimitive::FromXml(rig.window, node.get(), nullptr, nullptr, nullptr, 0, type, nullptr, nullptr,
                                      false),
                 -1);
        QCOMPARE(rig.window->GetIndicatorCount(), 0);
    }

    void instrumentPlacement_data()
    {
        QTest::addColumn<QString>("shown"); // the instrument the first area already shows
        QTest::addColumn<QString>("added");
        QTest::addColumn<int>("nArea");
        QTest::addColumn<int>("nLayer");
        // The index of the area the instrument landed in, or -1 when nothing was made.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("areas");
        QTest::addColumn<int>("layersOfFirst");
        QTest::newRow("empty window, its first layer") << QString() << "EUR/USD" << 0 << -1 << 0 << 1 << 1;
        QTest::newRow("namesake: a new layer of its area") << "EUR/USD" << "EUR/USD" << 0 << -1 << 0 << 1 << 2;
        // With nLayer -1 the reader looks for a place itself. EUR/USD occupies the only area, so
        // USD/JPY gets area 1 and the first area keeps its single layer.
        QTest::newRow("another name, every area busy: a new area") << "EUR/USD" << "USD/JPY" << 0 << -1 << 1 << 2 << 1;
        QTest::newRow("a given layer") << "EUR/USD" << "USD/JPY" << 0 << 0 << 0 << 1 << 1;
        // Layer 1 is one past the only layer, 0, which still counts as a place: a layer is added
        // there. The 7 two rows down leaves a gap and is refused.
        QTest::newRow("past the end: appended") << "EUR/USD" << "USD/JPY" << 0 << 1 << 0 << 1 << 2;
        QTest::newRow("nArea 9 of one area: skipped") << "EUR/USD" << "USD/JPY" << 9 << 0 << -1 << 1 << 1;
        QTest::newRow("nLayer 7: skipped") << "EUR/USD" << "USD/JPY" << 0 << 7 << -1 << 1 << 1;
        QTest::newRow("nArea -1: nothing") << "EUR/USD" << "USD/JPY" << -1 << 0 << -1 << 1 << 1;
    }
    void instrumentPlacement()
    {
        QFETCH(QString, shown);
        QFETCH(QString, added);
        QFETCH(int, nArea);
        QFETCH(int, nLayer);
        QFETCH(int, answer);
        QFETCH(int, areas);
        QFETCH(int, layersOfFirst);
        Rig rig;
        QVERIFY(rig.ok());
        const int before = shown.isEmpty() ? 0 : 1;
        if (!shown.isEmpty())
            QVERIFY(rig.instrument(shown, rig.window->GetArea(0)->LayerAt(0)));
        auto node = rig.element(candleElement(added, nArea, nLayer));
        coreUndoRefresh refresh;
        // FromXml() fills this record only when it makes something. Zeroing it first lets the null
        // check on newHandle show that a skipped element wrote nothing.
        std::memset(&refresh, 0, sizeof(refresh));
        const int got = CVPrimitive::FromXml(rig.window, node.get(), nullptr, nullptr, &refresh, 0, 0, nullptr,
                                             nullptr, false);
        QCOMPARE(got, answer);
        QCOMPARE(rig.window->GetAreaCount(), areas);
        QCOMPARE(rig.window->GetArea(0)->GetLayerCount(), layersOfFirst);
        const bool made = answer >= 0;
        QCOMPARE(rig.window->GetIndicatorCount(), before + (made ? 1 : 0));
        if (!made) {
            QVERIFY(!refresh.newHandle);
            return;
        }
        // A new indicator is appended, so the last entry is the one just made, whether or not
        // another instrument was there before.
        void* handle = rig.window->m_indicators.back()->GetHandle();
        QCOMPARE(refresh.newHandle, handle);
        QCOMPARE(refresh.newInterface, rig.candle);
        QCOMPARE(rig.window->GetPrimitiveArea(rig.first(handle)), answer);
        // Marked as made, so a second read of the step makes nothing more.
        auto again = rig.element();
        QVERIFY(again->readBool("ObjectCreated", false));
        QCOMPARE(again->readInt64("ObjectNewInternalPointer", 0), qint64(reinterpret_cast<intptr_t>(handle)));
        // The second read answers with the nArea of the element, not with the area used. In the
        // row that opened a new area the first call gave 1 and this one gives 0.
        QCOMPARE(CVPrimitive::FromXml(rig.window, again.get(), nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr,
                                      false),
                 nArea);
        QCOMPARE(rig.window->GetIndicatorCount(), before + 1);
    }

    void unknownProviderTypeIsNotAsked_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("objectType");
        QTest::newRow("instrument of DEALING") << QString(iface::Dealing) << 0;
        QTest::newRow("indicator of DEALING") << QString(iface::Dealing) << 1;
        QTest::newRow("indicator of nobody") << QString("NOBODY") << 1;
    }
    void unknownProviderTypeIsNotAsked()
    {
        QFETCH(QString, type);
        QFETCH(int, objectType);
        Rig rig;
        QVERIFY(rig.ok());
        auto attributes = candleElement("EUR/USD", 0, 0);
        // Added after the InterfaceName that candleElement() wrote, so that this value takes its
        // place while the other attributes stay valid.
        attributes << qMakePair(QString("InterfaceName"), type);
        auto node = rig.element(attributes);
        CVPrimitive::FromXml(rig.window, node.get(), nullptr, nullptr, nullptr, 0, objectType, nullptr, nullptr,
                             false);
        QCOMPARE(rig.window->GetIndicatorCount(), 0);
        // Only the indicator path raises this flag. An instrument whose provider type does not fit
        // is passed over without it.
        QCOMPARE(rig.window->m_bProviderMissing, objectType == 1);
    }

    void indicatorOwnLayerInserted()
    {
        Rig rig;
        QVERIFY(rig.ok());
        CVGraphArea* area = rig.window->GetArea(0);
        void* base = rig.instrument("EUR/USD", area->LayerAt(0));
        // A second layer at index 1, the very place the element below asks for. The pointer is
        // kept to see where this layer ends up.
        auto* second = new CVGraphLayer(area, "second");
        area->AddGraphLayer(second);
        // A live average whose line was deleted: the undo finds it by its number.
        void* average = rig.window->CreateIndicator(rig.indicators, "Average", rig.first(base), 0, nullptr, nullptr,
                                                    false);
        QVERIFY(average);
        CVIndicator* source = rig.window->FindIndicator(average);
        // Takes away the line but not the indicator: source stays valid and is used again at the
        // end of the test.
        source->DeletePrimitive(0);
        int32_t number = -1;
        // The number is what ties the element to the live source. The check after it rules out the
        // -1 it started with, since the lookup below would otherwise prove nothing.
        rig.fixture.send(CORE_GET_DPA_SYSTEM_NUMBER, average, &number);
        QVERIFY(number >= 0);
        QCOMPARE(area->GetLayerCount(), 2);
        // Written by hand with nLayer 1 and nPrimCount 1. The expected result is a layer of its
        // own inserted at 1, not a line added to the layer already there, so two layers become
        // three.
        auto node = rig.element({{"ObjectType", "1"},
                                 {"ObjectName", "Average"},
                                 {"ObjectLineIndex", "0"},
                                 {"nArea", "0"},
                                 {"nLayer", "1"},
                                 {"nPrimCount", "1"},
                                 {"DpaSystemNumber", QString::number(number)},
                                 {"InterfaceName", iface::Indicators},
                                 {"ProviderName", iface::OwnerTolmar},
                                 {"InterfaceObjectName", iface::Indicators}});
        CVPrimitive::FromXml(rig.window, node.get(), nullptr, nullptr, nullptr, CORE_UNDO_PASTE, 1, nullptr, nullptr,
                             false);
        QCOMPARE(area->GetLayerCount(), 3);
        // Inserted at 1: the layer that was there moves down.
        QCOMPARE(area->LayerAt(2), second);
        QCOMPARE(int(source->primitives().size()), 1);
        QCOMPARE(rig.window->GetPrimitiveLayer(source->primitives().front()), 1);
        QVERIFY(rig.element()->readBool("ObjectCreated", false));
    }

    void undoMakesTheLineAgain()
    {
        Rig rig;
        QVERIFY(rig.ok());
        void* base = rig.instrument("EUR/USD", rig.window->GetArea(0)->LayerAt(0));
        // Mask 0 names no particular lines, and the indicator then has all three, as the count at
        // the end of the test confirms.
        void* band = rig.window->CreateIndicator(rig.indicators, "Bands", rig.first(base), 0, nullptr, nullptr, false);
        QVERIFY(band);
        CVIndicator* source = rig.window->FindIndicator(band);
        CVPrimitive* middle = source->FindByLineIndex(1);
        QVERIFY(middle);
        // The element must be written while the line still exists. The title is copied for the
        // same reason, as middle must not be used after the deletion.
        auto node = rig.written(middle);
        const QString title = middle->name;
        // The line goes; its data source stays alive and is found by its number.
        source->DeletePrimitive(middle);
        QVERIFY(!source->FindByLineIndex(1));
        coreUndoRefresh refresh;
        std::memset(&refresh, 0, sizeof(refresh));
        CVPrimitive::FromXml(rig.window, node.get(), nullptr, nullptr, &refresh, CORE_UNDO_PASTE, 1, nullptr, nullptr,
                             false);
        CVPrimitive* back = source->FindByLineIndex(1);
        QVERIFY(back);
        QCOMPARE(back->GetLayer(), rig.window->GetArea(0)->LayerAt(0));
        // The line must have its data again, and not just be back in the list and on its layer.
        QVERIFY(back->array());
        QCOMPARE(back->name, title);
        // The instrument and the one band: the line went back into the existing indicator and no
        // second one was made.
        QCOMPARE(rig.window->GetIndicatorCount(), 2);
        // Old and new handle are equal because the source never went away. If it had been made
        // anew, the two could differ.
        QCOMPARE(refresh.oldHandle, band);
        QCOMPARE(refresh.newHandle, band);
        QCOMPARE(refresh.oldInterface, rig.indicators);
        // Read twice, the step adds nothing more.
        auto again = rig.element();
        CVPrimitive::FromXml(rig.window, again.get(), nullptr, nullptr, nullptr, CORE_UNDO_PASTE, 1, nullptr, nullptr,
                             false);
        // Three lines, as before the deletion. A fourth would mean the second read ignored the
        // mark left by the first.
        QCOMPARE(int(source->primitives().size()), 3);
    }

    void undoWithoutTheSourceAsksTheWindow()
    {
        Rig rig;
        QVERIFY(rig.ok());
        void* base = rig.instrument("EUR/USD", rig.window->GetArea(0)->LayerAt(0));
        QVERIFY(base);
        // The number 987654 stands for a source that no longer exists. The lookup finds nothing,
        // and the reader has to fall back on the window.
        auto node = rig.element({{"ObjectType", "1"},
                                 {"ObjectName", "Average"},
                                 {"nArea", "0"},
                                 {"nLayer", "0"},
                                 {"DpaSystemNumber", "987654"},
                                 {"InterfaceName", iface::Indicators},
                                 {"ProviderName", iface::OwnerTolmar},
                                 {"InterfaceObjectName", iface::Indicators}});
        CVPrimitive::FromXml(rig.window, node.get(), nullptr, nullptr, nullptr, CORE_UNDO_PASTE, 1, nullptr, nullptr,
                             false);
        // The window's call record shows which path was taken. The counts below alone could not
        // tell this path from an ordinary creation.
        QVERIFY(rig.window->calls().contains("CreateIndicatorPasteFromUndo Average"));
        // The window makes the indicator again, on the instrument's layer.
        QCOMPARE(rig.window->GetIndicatorCount(), 2);
        QCOMPARE(rig.window->m_indicators.back()->primitives().front()->GetLayer(),
                 rig.window->GetArea(0)->LayerAt(0));
    }
};

QTEST_MAIN(TestChartObjectXml)
#include "tst_chartobjectxml.moc"
