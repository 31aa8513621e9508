// A data source that its provider rebuilds with other output lines, through
// the real core: the window keeps the series of the lines that stay, drops
// the others and places the new ones.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/testing/scripteddialogs.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <memory>

using chartwindowtest::ChartRig;

namespace {
QString nameOf(const CVPrimitive* primitive)
{
    const unsigned short* units = primitive->array()->instrument.name;
    int n = 0;
    while (n < 255 && units[n])
        ++n;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(units), n);
}
} // namespace

class TestChartRebuild : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::XercesScope> xerces;
    std::unique_ptr<ChartRig> rig;

    int rebuild(void* dpa, unsigned keep, int added)
    {
        ChartSeriesCommand command{CSC_REBUILD, int32_t(keep), float(added), dpa};
        return rig->core().SendMessage(rig->indicators(), CHARTFIX_INDICATORS_COMMAND, FX_WPARAM(&command), 0);
    }

    int arrived(int message)
    {
        ChartSeriesCommand command{CSC_COUNT, message, 0, nullptr};
        return rig->core().SendMessage(rig->indicators(), CHARTFIX_INDICATORS_COMMAND, FX_WPARAM(&command), 0);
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

    // "Lines 0" and "Lines 2" lie on the instrument's layer, "Lines 1" on a
    // layer of its own; the rows name the lines that stay and how many come.
    void rebuildKeepsDropsAndPlaces_data()
    {
        QTest::addColumn<unsigned>("keep");
        QTest::addColumn<int>("added");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("newOnOwnLayer"); // the new lines join "Lines 1"'s layer
        QTest::addColumn<int>("layers"); // of the first area afterwards
        QTest::newRow("all stay") << 7u << 0 << QStringList{"Lines 0", "Lines 1", "Lines 2"} << false << 2;
        QTest::newRow("first goes, one comes") << 6u << 1 << QStringList{"Lines 1", "Lines 2", "Lines 3"} << true << 2;
        QTest::newRow("middle goes, two come")
            << 5u << 2 << QStringList{"Lines 0", "Lines 2", "Lines 3", "Lines 4"} << false << 1;
        QTest::newRow("all go, one comes") << 0u << 1 << QStringList{"Lines 3"} << false << 1;
    }
    void rebuildKeepsDropsAndPlaces()
    {
        QFETCH(unsigned, keep);
        QFETCH(int, added);
        QFETCH(QStringList, names);
        QFETCH(bool, newOnOwnLayer);
        QFETCH(int, layers);
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        window->resize(600, 300);
        CVPrimitive* base = window->m_indicators.front()->primitives().front();
        void* handle = window->CreateIndicator(rig->indicators(), "Lines", base, 0, nullptr, nullptr, false);
        QVERIFY(handle);
        CVIndicator* source = window->FindIndicator(handle);
        QCOMPARE(int(source->primitives().size()), 3);
        CVGraphArea* area = window->GetArea(0);
        const int own = window->CreateLayer(0);
        CVGraphLayer* ownLayer = area->LayerAt(own);
        source->FindByName("Lines 1")->SetLayer(ownLayer);
        CVGraphLayer* baseLayer = base->GetLayer();
        window->m_nCurrentArea = 0;

        QCOMPARE(rebuild(handle, keep, added), 0);
        QVERIFY(window->calls().contains("ReBuildIndicator"));
        QStringList shown;
        for (const CVPrimitive* primitive : source->primitives())
            shown << nameOf(primitive);
        shown.sort();
        QCOMPARE(shown, names);
        // Each series is bound to the line of its name that the source has now.
        int32_t count = 0;
        window->SendMessageCore(CORE_GET_COUNT_OUT_DPA, handle, &count);
        QCOMPARE(count, names.size());
        std::vector<fxDataPointArray*> lines(size_t(count), nullptr);
        coreListCreateData list{count, lines.data()};
        window->SendMessageCore(CORE_GET_OUT_DPA_DATA, handle, &list);
        for (const CVPrimitive* primitive : source->primitives()) {
            QVERIFY(primitive->visible);
            QVERIFY(std::find(lines.begin(), lines.end(), primitive->array()) != lines.end());
        }
        for (int k = 0; k < added; ++k) {
            const CVPrimitive* made = source->FindByName(QString("Lines %1").arg(3 + k));
            QVERIFY(made);
            QCOMPARE(made->GetLayer(), newOnOwnLayer ? ownLayer : baseLayer);
        }
        QCOMPARE(area->GetLayerCount(), layers);
        QCOMPARE(window->m_nCurrentArea, -1);
        // The instrument is untouched.
        QCOMPARE(base->GetLayer(), baseLayer);
        QVERIFY(base->visible);
        rig->destroy(window);
    }

    // None of the source's series keeps a layer, so the rebuild asks where
    // its new line goes; the source, or the whole window, goes while the
    // chooser's own loop runs. Nothing of them is used after (the sanitizer
    // watches), and nothing more is asked for the source.
    void sourceGoesWhileTheLayerIsChosen_data()
    {
        QTest::addColumn<bool>("wholeWindow");
        QTest::newRow("the data source") << false;
        QTest::newRow("the window") << true;
    }
    void sourceGoesWhileTheLayerIsChosen()
    {
        QFETCH(bool, wholeWindow);
        fxtest::CScriptedDialogs dialogs;
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        window->resize(600, 300);
        CVPrimitive* base = window->m_indicators.front()->primitives().front();
        void* handle = window->CreateIndicator(rig->indicators(), "Lines", base, 0, nullptr, nullptr, false);
        QVERIFY(handle);
        CVIndicator* source = window->FindIndicator(handle);
        while (!source->primitives().empty())
            source->DeletePrimitive(source->primitives().front());
        window->DeleteUnusedLayers();
        QCOMPARE(window->GetArea(0)->GetLayerCount(), 1);
        const QPointer<CVGraphWidget> alive(window);
        dialogs.queueDialogAction([&](QDialog& shown) {
            const QPointer<QDialog> dialog(&shown);
            QTimer::singleShot(0, &shown, [&, dialog] {
                if (wholeWindow) {
                    rig->destroy(window);
                } else {
                    window->RemoveIndicator(window->FindIndicator(handle));
                    if (dialog)
                        dialog->accept();
                }
            });
            return shown.exec();
        });
        const int levels = arrived(CORE_GET_HORIZONT_LINES);
        const int links = arrived(CORE_GET_COUNT_LINKS);
        QCOMPARE(rebuild(handle, 0, 1), 0);
        QCOMPARE(dialogs.dialogCount(), 1);
        QCOMPARE(bool(alive), !wholeWindow);
        QCOMPARE(arrived(CORE_GET_HORIZONT_LINES), levels);
        QCOMPARE(arrived(CORE_GET_COUNT_LINKS), links);
        if (alive) {
            QVERIFY(!window->FindIndicator(handle));
            // The layer made for the new line does not stay.
            QCOMPARE(window->GetArea(0)->GetLayerCount(), 1);
            rig->destroy(window);
        }
    }
};

QTEST_MAIN(TestChartRebuild)
#include "tst_chartrebuild.moc"
