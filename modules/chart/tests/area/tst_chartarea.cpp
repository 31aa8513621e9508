// A chart area: its stack of layers, where new objects go, its deletion
// requests and what it paints over the window.
#include "modkit/module/module.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/scripteddialogs.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/customevent.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/window/graphwidget.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cstring>
#include <memory>

// Defined here so that the test program runs without a real module: whoever asks for it gets null
// and has to take its fallback.
CModule* GetModule()
{
    return nullptr;
}

namespace {
// In seconds, and a whole multiple of 86,400, so the daily slots built from it all fall on
// midnight UTC.
constexpr int kStart = 1262304000;

// Gives each test a fresh window with ten daily slots, and a way to put series with known data on
// a layer. Tests rely on the window starting with one area that holds one empty layer.
struct Window
{
    Window()
    {
        window.resize(600, 300);
        // The times run upwards from kStart to kStart + 9 * 86400, the ascending order that the
        // time scale's search needs.
        for (int i = 0; i < 10; ++i)
            window.GetTimeScale()->AddTime(kStart + i * 86400);
        // Ten points fit on the screen and the bar stands at the end of its range, so the position
        // is fixed before a test draws or measures.
        window.GetScrollBar()->m_nScreenDataPoints = 10;
        window.GetScrollBar()->setRange(0, 10);
        window.GetScrollBar()->setValue(10);
    }
    CVGraphArea* area() const { return window.GetArea(0); }
    // A shown series on the layer, over an array kept by the fixture.
    CVPrimitive* series(CVGraphLayer* layer, char letter = 'D', int count = 1, int depth = 0, int viewType = 5)
    {
        // The arrays are held through pointers, so a growing vector does not move those that
        // earlier series were created from.
        arrays.push_back(charttest::candles(10, kStart, 86400));
        charttest::SyntheticArray& array = *arrays.back();
        // Name, period letter, count and depth are set before the series is created from the
        // array, so it starts with its final identity.
        array.setName("EUR/USD", "Middle", letter, count);
        array.array()->coord.depth = depth;
        CVPrimitive* primitive = window.AddIndicator(nullptr)->AddPrimitive(layer, 0, 0, viewType);
        primitive->CreatePrimitive(array.array());
        primitive->viewType = viewType;
        primitive->penStyle = 1;
        primitive->weight = 1;
        // Slot i shows candle i, so all ten slots are filled and slot 9 holds the newest candle.
        for (int i = 0; i < 10; ++i)
            primitive->AddPos(i);
        // The layer is updated only after the positions are in, so that it works from the finished
        // series.
        layer->UpdatePrimitivesData();
        return primitive;
    }
    CVGraphWidget window{nullptr, nullptr, nullptr, nullptr};
    std::vector<std::unique_ptr<charttest::SyntheticArray>> arrays;
};

QStringList names(const CVGraphArea* area)
{
    QStringList list;
    for (const CVGraphLayer* layer : area->layers())
        list << layer->name;
    return list;
}

// The script for the layer question: how often it was asked, which index it answers, and whether
// it is accepted or cancelled.
int chooserCalls = 0;
int chooserAnswer = -1;
bool chooserAccepts = true;
// Stands in for the dialog through CVGraphArea::chooseLayer. The answer is written even when the
// choice is cancelled, so a caller has to go by the returned bool.
bool scriptedChooser(CVGraphArea*, int, const QString&, int& chosen)
{
    ++chooserCalls;
    chosen = chooserAnswer;
    return chooserAccepts;
}
} // namespace

// Each test builds its own fixture, and the data functions name the cases. The chooser script is
// the only state shared between tests.
class TestChartArea : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and every data row, so no row sees the chooser
    // count or answer of the one before.
    void init()
    {
        chooserCalls = 0;
        chooserAnswer = -1;
        chooserAccepts = true;
        CVGraphArea::chooseLayer = scriptedChooser;
    }

    void newAreaStartsWithOneLayer_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::newRow("ready") << false;
        QTest::newRow("loading") << true;
    }
    void newAreaStartsWithOneLayer()
    {
        QFETCH(bool, loading);
        Window fixture;
        // Set after the fixture is built, so that only the area made below is affected and not the
        // window's own first area.
        fixture.window.m_bLoading = loading;
        // The window may already have logged milestones of its own, so the test compares the
        // growth of the log and not its total.
        const int before = fixture.window.calls().filter("UndoMilestone Create layer").size();
        CVGraphArea area(&fixture.window, 1.0f, "A");
        QCOMPARE(area.GetLayerCount(), loading ? 0 : 1);
        if (!loading)
            QCOMPARE(area.LayerAt(0)->name, QString("Layer 1"));
        QCOMPARE(fixture.window.calls().filter("UndoMilestone Create layer").size() - before, loading ? 0 : 1);
    }

    void unusedLayers_data()
    {
        QTest::addColumn<QString>("filled"); // per layer: 1 shows a series
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<bool>("selfTuning");
        // One layer has to remain even when all are empty: the last one stays, and its self-tuning
        // is switched on. In the other rows the empty layers go and the flag is left alone.
        QTest::newRow("three empty") << "000" << QStringList{"C"} << true;
        QTest::newRow("empty, filled, empty") << "010" << QStringList{"B"} << false;
        QTest::newRow("filled, empty, filled") << "101" << QStringList{"A", "C"} << false;
    }
    void unusedLayers()
    {
        QFETCH(QString, filled);
        QFETCH(QStringList, kept);
        QFETCH(bool, selfTuning);
        Window fixture;
        CVGraphArea* area = fixture.area();
        // The default layer is removed first, so that the stack holds just the three named layers
        // and the indexes match the letters.
        area->DeleteGraphLayer(0, false);
        for (int i = 0; i < 3; ++i) {
            auto* layer = new CVGraphLayer(area, QString(QChar('A' + i)));
            // Starts as false, so that a true afterwards can only come from the deletion.
            layer->selfTuning = false;
            area->AddGraphLayer(layer);
            if (filled[i] == '1')
                fixture.series(layer);
        }
        area->DeleteUnusedLayers();
        QCOMPARE(names(area), kept);
        QCOMPARE(area->LayerAt(0)->selfTuning, selfTuning);
    }

    void layerOrder()
    {
        Window fixture;
        CVGraphArea* area = fixture.area();
        area->DeleteGraphLayer(0, false);
        for (const char* name : {"A", "B", "C"})
            area->AddGraphLayer(new CVGraphLayer(area, name));
        // The layer changes places with the one at the end; the others do not shift. Moving C from
        // index 2 gives C, B, A, where a shift would give C, A, B.
        area->SendLayerToBack(2);
        QCOMPARE(names(area), (QStringList{"C", "B", "A"}));
        // Index 2 is already at the front, so the order has to stay the same.
        area->BringLayerToFront(2);
        QCOMPARE(names(area), (QStringList{"C", "B", "A"}));
        area->BringLayerToFront(0);
        QCOMPARE(names(area), (QStringList{"A", "B", "C"}));
        area->SendLayerToBack(7); // outside the stack: nothing
        QCOMPARE(names(area), (QStringList{"A", "B", "C"}));
    }

    // A new order of the layers refreshes the window's scale widths and
    // series count, which may have gone stale since the last rebuild.
    void layerOrderRefreshesTheWindow_data()
    {
        QTest::addColumn<bool>("toBack");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("order");
        // Both rows expect the same order, because each move swaps the two ends and leaves B in
        // the middle.
        QTest::newRow("third to the back") << true << 2 << QStringList{"C", "B", "A"};
        QTest::newRow("first to the front") << false << 0 << QStringList{"C", "B", "A"};
    }
    void layerOrderRefreshesTheWindow()
    {
        QFETCH(bool, toBack);
        QFETCH(int, index);
        QFETCH(QStringList, order);
        Window fixture;
        CVGraphArea* area = fixture.area();
        area->DeleteGraphLayer(0, false);
        for (const char* name : {"A", "B", "C"}) {
            auto* layer = new CVGraphLayer(area, name);
            area->AddGraphLayer(layer);
            fixture.series(layer);
        }
        CVGraphWidget& window = fixture.window;
        // A proper width is measured first as the reference. Both window values are then
        // overwritten with 0, so they can only be right again if the reordering refreshes them.
        window.UpdateScaleWidth();
        const int right = window.m_nRightScaleWidth;
        // Without this check a width of 0 would let the later comparison pass with nothing
        // refreshed.
        QVERIFY(right > 0);
        window.m_nRightScaleWidth = 0;
        window.m_nPrimitiveCount = 0;
        if (toBack)
            area->SendLayerToBack(index);
        else
            area->BringLayerToFront(index);
        QCOMPARE(names(area), order);
        QCOMPARE(window.m_nRightScaleWidth, right);
        QCOMPARE(window.m_nPrimitiveCount, 3);
    }

    // The last filled slot among the shown series of the whole window whose
    // array has the name: other areas count, hidden series and other names do not.
    void lastSignedSlotByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("slot");
        // The second area's slot 12 beats the first area's 9, and the series that runs to slot 20
        // does not count because it is hidden.
        QTest::newRow("in both areas") << "EUR/USD" << 12;
        QTest::newRow("another name") << "GBP/USD" << 15;
        QTest::newRow("hidden only") << "USD/JPY" << -1;
        QTest::newRow("no such series") << "AUD/USD" << -1;
    }
    void lastSignedSlotByName()
    {
        QFETCH(QString, name);
        QFETCH(int, slot);
        Window fixture;
        CVGraphArea* first = fixture.area();
        auto* second = new CVGraphArea(&fixture.window, 0.5f, "B");
        fixture.window.InsertArea(-1, second);
        // Adds one series whose last filled slot is given. The fixture names every array EUR/USD,
        // so the array is renamed and the series created from it again.
        auto add = [&](CVGraphArea* area, const char* title, int last, bool shown) {
            CVPrimitive* series = fixture.series(area->LayerAt(0));
            fixture.arrays.back()->setName(title, "Middle", 'D', 1);
            series->CreatePrimitive(fixture.arrays.back()->array());
            series->ClearPos();
            // Two empty slots of -1 follow the last filled one, so the length of the list is not
            // the answer. For a last slot of 12 there are 15 entries, and i % 10 keeps the candle
            // index within the ten candles.
            for (int i = 0; i <= last + 2; ++i)
                series->AddPos(i <= last ? i % 10 : -1);
            series->visible = shown;
        };
        add(first, "EUR/USD", 9, true);
        add(second, "EUR/USD", 12, true);
        add(first, "GBP/USD", 15, true);
        add(first, "EUR/USD", 20, false);
        add(second, "USD/JPY", 30, false);
        // Zero-filled, so the copied name is terminated.
        unsigned short wanted[255] = {};
        std::memcpy(wanted, name.utf16(), size_t(name.size()) * 2);
        // Both areas are asked and must agree, since the search covers the whole window and not
        // just the area that is called.
        QCOMPARE(first->GetLastSignedTimePos(wanted), slot);
        QCOMPARE(second->GetLastSignedTimePos(wanted), slot);
    }

    void layerForANewObject()
    {
        Window fixture;
        CVGraphArea* area = fixture.area();
        // One empty layer: taken without asking.
        QCOMPARE(area->GetLayer(0, "x"), area->LayerAt(0));
        QCOMPARE(chooserCalls, 0);
        // Once the layer holds a series it is no longer taken silently, so every call from here on
        // goes through the chooser.
        fixture.series(area->LayerAt(0));
        // Asked, and cancelled.
        chooserAccepts = false;
        QCOMPARE(area->GetLayer(0, "x"), static_cast<CVGraphLayer*>(nullptr));
        QCOMPARE(chooserCalls, 1);
        // Asked for the existing layer, then for a new one.
        chooserAccepts = true;
        chooserAnswer = 0;
        QCOMPARE(area->GetLayer(0, "x"), area->LayerAt(0));
        // An index one past the last layer asks for a new one. With a single layer that is 1, and
        // the new layer is named by its number in the stack.
        chooserAnswer = 1;
        CVGraphLayer* added = area->GetLayer(0, "x");
        QVERIFY(added);
        QCOMPARE(area->GetLayerCount(), 2);
        QCOMPARE(added->name, QString("Layer 2"));
    }

    void basePrimitive_data()
    {
        QTest::addColumn<QString>("periods"); // letter and count per series, then the depth
        QTest::addColumn<int>("selected"); // -1 none
        QTest::addColumn<int>("expected");
        // The shortest period wins wherever it stands in the list: one minute over five minutes
        // and a day here, a day over a week in the next row.
        QTest::newRow("1-minute among daily, 5- and 1-minute") << "D1:0 I5:0 I1:0" << -1 << 2;
        QTest::newRow("daily among daily and weekly") << "W1:0 D1:0" << -1 << 1;
        // With equal periods the smaller depth decides, so the series at depth 0 is chosen
        // although it was added second.
        QTest::newRow("price series over its indicator") << "D1:1 D1:0" << -1 << 1;
        // A selection narrows the candidates: the selected daily series wins although the
        // one-minute series would otherwise be the base.
        QTest::newRow("only the selected count") << "D1:0 I1:0" << 0 << 0;
    }
    void basePrimitive()
    {
        QFETCH(QString, periods);
        QFETCH(int, selected);
        QFETCH(int, expected);
        Window fixture;
        std::vector<CVPrimitive*> list;
        for (const QString& series : periods.split(' ')) {
            const char letter = series[0].toLatin1();
            // For "I5:0" the colon is at index 2, so one character is taken as the count 5, and
            // what follows the colon is the depth 0.
            const int count = series.mid(1, series.indexOf(':') - 1).toInt();
            const int depth = series.mid(series.indexOf(':') + 1).toInt();
            list.push_back(fixture.series(fixture.area()->LayerAt(0), letter, count, depth));
        }
        if (selected >= 0)
            list[size_t(selected)]->selected = true;
        QCOMPARE(fixture.area()->GetBasePrimitive(), list[size_t(expected)]);
    }

    void deleteRequest_data()
    {
        QTest::addColumn<bool>("isStatic");
        QTest::addColumn<bool>("tester");
        QTest::addColumn<bool>("kept");
        // Only the two conditions together protect the layer; either one alone lets it go without
        // a message.
        QTest::newRow("static chart with a tester series") << true << true << true;
        QTest::newRow("static chart") << true << false << false;
        QTest::newRow("tester series") << false << true << false;
    }
    void deleteRequest()
    {
        QFETCH(bool, isStatic);
        QFETCH(bool, tester);
        QFETCH(bool, kept);
        fxtest::CScriptedDialogs dialogs;
        // Queued before the request is made, so that the message box of a refused deletion is
        // answered without a user.
        dialogs.queueBox(fxtest::CScriptedDialogs::press(QMessageBox::Ok));
        Window fixture;
        fixture.window.m_bStatic = isStatic;
        CVGraphArea* area = fixture.area();
        area->AddGraphLayer(new CVGraphLayer(area, "second"));
        fixture.series(area->LayerAt(1))->tester = tester;
        // The request names layer 1, the one with the series. The event has to come from new
        // because the event queue takes ownership of it.
        QCoreApplication::postEvent(area, new CustomEvent(CustomEvent::DeleteObject, 1));
        // Delivers the event at once, so the result can be checked without running an event loop.
        QCoreApplication::sendPostedEvents(area);
        QCOMPARE(area->GetLayerCount(), kept ? 2 : 1);
        QCOMPARE(dialogs.boxes().size(), kept ? 1 : 0);
        if (kept)
            QVERIFY(dialogs.boxes().front().text.startsWith("The layer could not be deleted"));
    }

    void objectRecord_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("at");
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("between") << 1 << 1;
        // The window already has two areas, so an index beyond them appends at 2, just as -1 does.
        QTest::newRow("past the end") << 9 << 2;
        QTest::newRow("none") << -1 << 2;
    }
    void objectRecord()
    {
        QFETCH(int, index);
        QFETCH(int, at);
        Window fixture;
        fixture.window.InsertArea(-1, new CVGraphArea(&fixture.window, 0.5f, "Chart area 2"));
        CVGraphArea* area = fixture.area();
        // Both corners are inside the rectangle, which makes it 409 - 10 + 1 = 400 wide and 219 -
        // 20 + 1 = 200 high.
        area->rect = QRect(QPoint(10, 20), QPoint(409, 219));
        CXMLWorkData node;
        area->WriteRecord(node);
        QCOMPARE(node.readInteger("ObjectType", -1), 4);
        QCOMPARE(node.readInteger("x", -1), 10);
        QCOMPARE(node.readInteger("y", -1), 20);
        QCOMPARE(node.readInteger("width", -1), 400);
        QCOMPARE(node.readInteger("height", -1), 200);
        QCOMPARE(node.readInt64("ObjHandle", 0), qint64(reinterpret_cast<intptr_t>(area)));

        // The record just written is reused with a target index added. Reading it makes a third
        // area, although it carries the handle of an existing one.
        node.writeInteger("nIndex", index);
        CVGraphArea* made = CVGraphArea::FromXml(&fixture.window, &node);
        QCOMPARE(fixture.window.GetAreaCount(), 3);
        QCOMPARE(fixture.window.FindArea(made), at);
        QCOMPARE(made->title, QString("Chart area 3"));
        // Adding an area shares the height out equally, and the earlier 0.5 of the second area is
        // not kept.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(fixture.window.GetArea(i)->relativeHeight, 1.0f / 3);
    }

    void savedState_data()
    {
        QTest::addColumn<QString>("height");
        QTest::addColumn<float>("expected");
        QTest::addColumn<bool>("isStatic");
        QTest::newRow("a share") << "0.25" << 0.25f << false;
        QTest::newRow("all") << "1" << 1.0f << false;
        // A height counts only above 0 and up to 1. Zero, larger, negative and non-numeric values
        // leave the 0.5 that the area had before.
        QTest::newRow("zero") << "0" << 0.5f << false;
        QTest::newRow("above one") << "3" << 0.5f << false;
        QTest::newRow("negative") << "-0.5" << 0.5f << false;
        QTest::newRow("not a number") << "nan" << 0.5f << false;
        QTest::newRow("static chart") << "0.25" << 0.25f << true;
    }
    void savedState()
    {
        QFETCH(QString, height);
        QFETCH(float, expected);
        QFETCH(bool, isStatic);
        Window fixture;
        fixture.window.m_bStatic = isStatic;
        CVGraphArea* area = fixture.area();
        area->relativeHeight = 0.5f;
        // Differs from the saved colour, so the later checks show that the load replaced it, both
        // here and in the time scale.
        area->properties.GridColor = 0x102030;
        CXMLWorkData written;
        area->Serialize(&written, false);
        QString text;
        QCOMPARE(written.readString("Name", "", text), area->title);

        CXMLWorkData node;
        node.writeString("Name", "Saved");
        // Written as text, so that a row can also hold something like "nan".
        node.writeString("Height", height);
        node.writeColor("GridColor", QColor(0x40, 0x50, 0x60));
        area->Serialize(&node, true);
        QCOMPARE(area->title, QString("Saved"));
        QCOMPARE(area->relativeHeight, expected);
        QCOMPARE(area->properties.GridColor, 0x405060u);
        QCOMPARE(fixture.window.GetTimeScale()->gridColour, 0x405060u);
        // The default layer gives way to the saved ones, except in a static chart.
        QCOMPARE(area->GetLayerCount(), isStatic ? 1 : 0);
    }

    void drawsHintMarksAndNarrows()
    {
        Window fixture;
        // The right scale takes 60 of the 600 columns, so drawing narrows the area to the columns
        // 0 to 539.
        fixture.window.m_nRightScaleWidth = 60;
        CVGraphArea* area = fixture.area();
        area->rect = QRect(0, 0, 600, 300);
        QImage image(600, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(200, 200, 200));
        {
            // The painter's block ends before the pixels are read, so that painting on the image
            // is finished by then.
            QPainter painter(&image);
            area->Draw(painter);
        }
        // Empty: the hint box in the background colour at the centre.
        QCOMPARE(image.pixelColor(300 - 30, 150 - 10), QColor(255, 255, 255));
        QCOMPARE(area->rect, QRect(QPoint(0, 0), QPoint(539, 299)));

        CVPrimitive* series = fixture.series(area->LayerAt(0));
        series->firstColor = QColor(0, 0, 200);
        // The first paint narrowed the rectangle, so it is set back to the full width before the
        // second one.
        area->rect = QRect(0, 0, 600, 300);
        image.fill(QColor(200, 200, 200));
        {
            QPainter painter(&image);
            area->Draw(painter);
        }
        // The newest close marked on the right scale in the series' colour.
        const CVGraphLayer* layer = area->LayerAt(0);
        // Slot 9 is the last filled one, so its close gives the row of the mark. Column 595 lies
        // within the right scale, which covers 540 to 599.
        const int y = layer->CalcY(float(series->GetClose(9)));
        QVERIFY2(image.pixelColor(595, y) == QColor(0, 0, 200), qPrintable(QString("y %1 min %2 max %3 colour %4").arg(y).arg(layer->localMin).arg(layer->localMax).arg(image.pixelColor(595, y).name())));
        // With a series to show, the hint box must be gone from the spot checked before.
        QVERIFY(image.pixelColor(300 - 30, 150 - 10) != QColor(255, 255, 255));
    }
};

// Supplies main with the application object that widgets need. The include below brings in the
// generated meta-object code, required because the test class is declared in a source file.
QTEST_MAIN(TestChartArea)
#include "tst_chartarea.moc"
