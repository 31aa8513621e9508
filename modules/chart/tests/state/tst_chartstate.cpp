// What a chart window keeps in the workspace and on its property page,
// against a real core document: the node "Graphic" written and read, the
// bounds on what is read, and a save that goes on past a refused area.
#include "core/app/core.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/common/corefixture.h"
#include "modules/chart/window/graphwidget.h"

#include <QFont>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {
// The core's callback, refusing the first "GraphArea" element asked for after arming.
FX_MESSAGE_CALLBACK g_core = nullptr;
// How many "GraphArea" creations are still to be refused. At zero refusingSend just forwards.
int g_refuseAreas = 0;
// Stands between a document node and the core. It needs g_core, which initTestCase sets, before
// the first message goes through it.
int refusingSend(void* target, int message, intptr_t wparam, intptr_t lparam)
{
    if (message == CORE_CREATE_NODE && g_refuseAreas > 0) {
        auto* request = reinterpret_cast<coreSzCreateNode*>(wparam);
        // The name is compared exactly, so requests for other children such as "Font" or
        // "TradeData" go on to the core and do not use up the count.
        if (std::strcmp(request->name, "GraphArea") == 0) {
            --g_refuseAreas;
            // The refusal shows as a null node while the return value stays 0, so a caller has to
            // look at the created pointer to notice it.
            request->created = nullptr;
            return 0;
        }
    }
    return g_core(target, message, wparam, lparam);
}

// Keeps the order of children() and keeps duplicates, which is what lets the tests count the areas
// and ask which child came last.
QStringList childNames(const CXMLWorkData& node)
{
    QStringList names;
    for (const CCoreSzItem& child : node.children())
        names << child.name;
    return names;
}

// Looks at names alone, so an attribute that holds false or zero still counts as present.
bool hasAttribute(const CXMLWorkData& node, const QString& name)
{
    for (const CCoreSzItem& item : node.attributes())
        if (item.name == name)
            return true;
    return false;
}
} // namespace

// One core serves the whole class. Each test that stores something uses its own top node name, and
// the data-driven ones add the row's tag, so no test reads what another one wrote.
class TestChartState : public QObject
{
    Q_OBJECT

    std::unique_ptr<charttest::CoreFixture> fixture;

    // The window's "Graphic" node under a fresh top node, read afresh.
    std::unique_ptr<CXMLWorkData> graphic(const char* top)
    {
        // Opens the node again by name instead of reusing the object that was saved through, so
        // the checks see what reached the document. The result is null when there is no "Graphic"
        // child, and the caller owns it otherwise.
        auto node = fixture->node(top);
        node->readParameters();
        std::unique_ptr<CXMLWorkData> child(node->getFirstNode("Graphic"));
        if (child)
            child->readParameters();
        return child;
    }

private slots:
    void initTestCase()
    {
        // The list is empty because no test of this class creates a price series, so no candle
        // module is needed.
        fixture = std::make_unique<charttest::CoreFixture>(std::initializer_list<const char*>{});
        QVERIFY(fixture->ok());
        g_core = fixture->module().SendCallback();
    }
    void cleanupTestCase() { fixture.reset(); }

    void savedLayout()
    {
        CVGraphWidget* window = fixture->newWindow();
        // A new window already has one area. This call adds a second, hence the two "GraphArea"
        // children expected below.
        window->CreateArea(-1);
        window->m_bTradeInSelftuning = true;
        auto top = fixture->node("SAVED");
        // The second argument gives the direction: false writes the window into the node, true
        // reads it back.
        window->Serialize(top.get(), false);
        top->writeParameters();
        auto node = graphic("SAVED");
        QVERIFY(node);
        const QStringList children = childNames(*node);
        QCOMPARE(children.count("GraphArea"), 2);
        // The order matters as well as the presence: the trade node has to follow the areas and
        // the fonts.
        QCOMPARE(children.last(), QString("TradeData"));
        for (const char* key : {"AutoZoomOut", "TradeInSelftuning", "CandleInSelftuning", "ManualTestMode",
                                "ShowCandle", "ScreenDataPoints", "ScrollBarValue"})
            QVERIFY2(hasAttribute(*node, key), key);
        QVERIFY(children.contains("Font") && children.contains("AreasTitleFont"));
        // The default passed here is false, so true can come only from the attribute that was
        // stored.
        QCOMPARE(node->readBool("TradeInSelftuning", false), true);
        delete window;
    }

    // A refused area costs that area only: the later ones, the trade node and the options stay.
    void saveGoesOnPastARefusedArea()
    {
        // One area of its own plus two created makes three. The first is refused, so two must be
        // found in the document.
        CVGraphWidget* window = fixture->newWindow();
        window->CreateArea(-1);
        window->CreateArea(-1);
        auto top = fixture->node("REFUSED");
        // A second object on top's document and node, whose messages go through refusingSend. It
        // is declared after top and so is destroyed before it.
        CXMLWorkData refusing(top->document() ? fixture->module().CoreHandle() : nullptr, top->document(),
                              top->node(), &refusingSend);
        // A count of 1 drops to 0 at the first "GraphArea", and the two later requests pass.
        g_refuseAreas = 1;
        window->Serialize(&refusing, false);
        // Disarmed by hand too, so that no refusal is left over if the save asked for no area at
        // all.
        g_refuseAreas = 0;
        refusing.writeParameters();
        auto node = graphic("REFUSED");
        QVERIFY(node);
        const QStringList children = childNames(*node);
        QCOMPARE(children.count("GraphArea"), 2);
        QVERIFY(children.contains("TradeData"));
        QVERIFY(hasAttribute(*node, "ScrollBarValue"));
        QVERIFY(hasAttribute(*node, "ShowCandle"));
        delete window;
    }

    // Each row after the first spoils one value and keeps the others sound, so a failure points at
    // one bound. A page or scroll value out of range becomes 0, while a font of unusable size is
    // dropped and the window keeps its own.
    void boundsOnRead_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("scroll");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<int>("expectedPage");
        QTest::addColumn<int>("expectedScroll");
        QTest::addColumn<bool>("fontTaken");
        QTest::newRow("sound values") << 120 << 400 << 12 << 120 << 400 << true;
        QTest::newRow("negative page") << -5 << 400 << 12 << 0 << 400 << true;
        // 1000001 comes back as 0, not as the nearest allowed value: the bound discards and does
        // not clamp.
        QTest::newRow("huge scroll") << 120 << 1000001 << 12 << 120 << 0 << true;
        QTest::newRow("font of no size") << 120 << 400 << 0 << 120 << 400 << false;
        QTest::newRow("giant font") << 120 << 400 << 500 << 120 << 400 << false;
    }
    void boundsOnRead()
    {
        QFETCH(int, page);
        QFETCH(int, scroll);
        QFETCH(int, fontSize);
        QFETCH(int, expectedPage);
        QFETCH(int, expectedScroll);
        QFETCH(bool, fontTaken);
        const QByteArray name = QByteArray("BOUNDS") + QTest::currentDataTag();
        {
            // The inner block destroys the writing objects before the window is made, so the read
            // below starts from new ones.
            auto top = fixture->node(name.constData());
            std::unique_ptr<CXMLWorkData> node(top->createNode("Graphic", 0));
            QVERIFY(node);
            node->writeInteger("ScreenDataPoints", page);
            node->writeInteger("ScrollBarValue", scroll);
            std::unique_ptr<CXMLWorkData> font(node->createNode("Font", 0));
            font->writeString("Family", "Serif");
            font->writeInteger("Size", fontSize);
            font->writeParameters();
            node->writeParameters();
        }
        CVGraphWidget* window = fixture->newWindow();
        // Taken before the load, because a refused font must leave exactly this size, whatever the
        // window started with.
        const int before = window->m_fontChart.logicalPointSize();
        auto top = fixture->node(name.constData());
        top->readParameters();
        window->Serialize(top.get(), true);
        // The values are checked in the m_nSaved fields straight after Serialize, with no call to
        // OnLoaded in between.
        QCOMPARE(window->m_nSavedPage, expectedPage);
        QCOMPARE(window->m_nSavedScroll, expectedScroll);
        // For the sizes 0 and 500 the expected size is the one measured before the load; for 12 it
        // is 12.
        QCOMPARE(window->m_fontChart.logicalPointSize(), fontTaken ? fontSize : before);
        delete window;
    }

    // Two areas are stored in each row. An ordinary window ends with those two, a static one with
    // the single area it was made with. The two key spellings differ only in the capital T.
    void loadedOptions_data()
    {
        QTest::addColumn<bool>("isStatic");
        QTest::addColumn<QString>("tradeKey");
        QTest::addColumn<int>("areas");
        QTest::addColumn<bool>("trade");
        QTest::newRow("a window") << false << "TradeInSelftuning" << 2 << true;
        // The defaults document's spelling is not read from a workspace.
        QTest::newRow("the other spelling") << false << "TradeInSelfTuning" << 2 << false;
        // A static chart keeps its areas and reads the options only.
        QTest::newRow("a static chart") << true << "TradeInSelftuning" << 1 << true;
    }
    void loadedOptions()
    {
        QFETCH(bool, isStatic);
        QFETCH(QString, tradeKey);
        QFETCH(int, areas);
        QFETCH(bool, trade);
        const QByteArray name = QByteArray("OPTIONS") + QTest::currentDataTag();
        {
            auto top = fixture->node(name.constData());
            std::unique_ptr<CXMLWorkData> node(top->createNode("Graphic", 0));
            node->writeBool(tradeKey.toLatin1().constData(), true);
            for (int i = 0; i < 2; ++i) {
                std::unique_ptr<CXMLWorkData> area(node->createNode("GraphArea", 1));
                // Gives the titles "Saved 1" and "Saved 2"; the second is looked up by index 1
                // after the load.
                area->writeString("Name", QString("Saved %1").arg(i + 1));
                area->writeParameters();
            }
            node->writeParameters();
        }
        CVGraphWidget* window = fixture->newWindow();
        // Has to be set before Serialize, since that call decides by it whether the stored areas
        // are taken.
        window->m_bStatic = isStatic;
        auto top = fixture->node(name.constData());
        top->readParameters();
        window->Serialize(top.get(), true);
        // Reading leaves the window in its loading state until OnLoaded ends it, so a caller that
        // loads has to make both calls.
        QVERIFY(window->m_bLoading);
        QCOMPARE(window->m_bTradeInSelftuning, trade);
        QCOMPARE(window->GetAreaCount(), areas);
        // A static chart has just the area at index 0 here, so index 1 must not be asked for.
        if (!isStatic)
            QCOMPARE(window->GetArea(1)->title, QString("Saved 2"));
        window->OnLoaded();
        QVERIFY(!window->m_bLoading);
        delete window;
    }

    void applyPage()
    {
        CVGraphWidget* window = fixture->newWindow();
        QVERIFY(window->page().groupCount > 0);
        // SetProperty changes the page's items. The window takes them over in ApplyPropertyPage,
        // which is why the second half of the test can change the font and leave the chart as it
        // was.
        window->SetProperty(window->m_nGeneralGroup, window->m_nFontItem, QFont("Serif", 10));
        window->SetProperty(window->m_nGeneralGroup, window->m_nBackgroundItem, QColor(10, 20, 30));
        // The third value tells the window what happened to the page: 1 means applied, 0 means
        // left without applying.
        PROPERTY_CHANGE change{&window->page(), window, 1, 0};
        window->ApplyPropertyPage(&change);
        QCOMPARE(window->GetTimeScale()->height(), 30);
        // QColor::rgb() puts 255 into the top byte, giving 0xff0a141e for this colour. The mask
        // drops that byte on both sides, so 0x0a141e is compared.
        QCOMPARE(window->GetArea(0)->properties.BackgroundColor & 0xffffffu, QColor(10, 20, 30).rgb() & 0xffffffu);
        // Left without applying: nothing changes.
        window->SetProperty(window->m_nGeneralGroup, window->m_nFontItem, QFont("Serif", 20));
        PROPERTY_CHANGE left{&window->page(), window, 0, 0};
        window->ApplyPropertyPage(&left);
        QCOMPARE(window->GetTimeScale()->height(), 30);
        delete window;
    }

    // The applied page reaches the value layers: with neither auto-adjust
    // option the scales are fixed (their auto button shows), with either they tune themselves.
    void applyPageReachesLayers_data()
    {
        QTest::addColumn<bool>("trade");
        QTest::addColumn<bool>("candles");
        QTest::newRow("neither option") << false << false;
        QTest::newRow("with trade") << true << false;
        QTest::newRow("with candles") << false << true;
    }
    void applyPageReachesLayers()
    {
        QFETCH(bool, trade);
        QFETCH(bool, candles);
        CVGraphWidget* window = fixture->newWindow();
        CVGraphArea* area = window->GetArea(0);
        // A second layer shows that the apply goes through all layers of the area and not just the
        // first.
        area->AddGraphLayer(new CVGraphLayer(area, QStringLiteral("Layer 2")));
        window->m_bTradeInSelftuning = trade;
        window->m_bCandleInSelftuning = candles;
        // The layers start out tuning themselves, so the row with neither option has to switch
        // them off, and the other two have to leave them on.
        for (CVGraphLayer* layer : area->layers())
            QVERIFY(layer->selfTuning);
        PROPERTY_CHANGE change{&window->page(), window, 1, 0};
        window->ApplyPropertyPage(&change);
        // With candles alone, false || true gives true: one option is enough.
        for (CVGraphLayer* layer : area->layers())
            QCOMPARE(layer->selfTuning, trade || candles);
        // While a saved state is read, an apply leaves the layers alone.
        for (CVGraphLayer* layer : area->layers())
            layer->selfTuning = true;
        // The row with neither option is the telling one here: an apply outside loading has just
        // turned these layers off, so they stay on only because of this flag.
        window->m_bLoading = true;
        area->ApplyPropertyPage();
        for (CVGraphLayer* layer : area->layers())
            QVERIFY(layer->selfTuning);
        window->m_bLoading = false;
        delete window;
    }
};

QTEST_MAIN(TestChartState)
#include "tst_chartstate.moc"
