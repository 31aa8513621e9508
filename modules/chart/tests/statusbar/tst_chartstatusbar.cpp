// The chart's two status-bar fields: registered with the status-bar service
// (a stand-in that makes the labels as the main window's does), then the
// time and price under the pointer as the areas' mouse moves write them.
#include "core/app/core.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/cursorposition.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/common/corefixture.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/textstatusbar.h"

#include <QDateTime>
#include <QLabel>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {
// The stand-in status bar: its handle, the fields it was asked for and their labels.
int g_statusBar = 0;
// Copies of the records, in the order they were asked for. Each CTextStatusBar adds two, so a test
// that counts them has to clear the list first.
QList<msb_text> g_fields;
// Owns the labels whose raw addresses are handed out in the records. They are kept until
// cleanupTestCase, so they outlive each bar made in a test.
std::vector<std::unique_ptr<QLabel>> g_labels;

// Answers the lookup of the status-bar service and the request for a field, and passes everything
// else on. The address of g_statusBar is the handle: the lookup gives it out, and a field request
// is recognised by it.
int statusBarSend(void* target, int message, intptr_t wparam, intptr_t lparam)
{
    if (message == CORE_GET_INTERFACE) {
        auto* query = reinterpret_cast<coreNameInterface*>(wparam);
        if (std::strcmp(query->type, iface::StatusBar) == 0 && std::strcmp(query->name, iface::StatusBarObject) == 0) {
            // The pointer member is used as an array of handles, of which the first slot is
            // filled.
            static_cast<void**>(query->pointer)[0] = &g_statusBar;
            query->word = 1;
            return 0;
        }
    }
    if (target == &g_statusBar && message == MSB_ADD_TEXT) {
        auto* field = reinterpret_cast<msb_text*>(wparam);
        g_labels.push_back(std::make_unique<QLabel>());
        // The caller's record is filled in place, which is how the bar gets its label. The id is
        // the list's size after the push, so the first label has id 1.
        field->window = reinterpret_cast<intptr_t>(g_labels.back().get());
        field->id = int32_t(g_labels.size());
        // Copied after the window and id were set, so that a test can compare the label's address
        // with the one the bar holds.
        g_fields << *field;
        return 0;
    }
    return SendMessageCallback(target, message, wparam, lparam);
}
} // namespace

// Two module objects are in play: the windows come from the fixture's module, the bars are built
// on owner. The bar gets its window, layer and point as arguments, so the two need not be the
// same.
class TestChartStatusBar : public QObject
{
    Q_OBJECT

    std::unique_ptr<charttest::CoreFixture> fixture;
    // A module object that reaches the stand-in status bar, the core otherwise.
    std::unique_ptr<CVGraphModule> owner;

private slots:
    void initTestCase()
    {
        // The candle module supplies the interface from which the tests create their series.
        fixture = std::make_unique<charttest::CoreFixture>(std::initializer_list<const char*>{"fxfix_chartcandle"});
        QVERIFY(fixture->ok());
        owner = std::make_unique<CVGraphModule>();
        owner->InitializeWrap(&statusBarSend, &PostMessageCallback, &fixture->core(), owner.get());
    }
    void cleanupTestCase()
    {
        // owner goes first because it was initialised with the fixture's core. The labels are
        // freed here because widgets must be destroyed while the application object exists, and
        // globals would outlive it.
        owner.reset();
        fixture.reset();
        g_labels.clear();
    }

    void registration()
    {
        g_fields.clear();
        CTextStatusBar bar(owner.get(), &fixture->core());
        QCOMPARE(g_fields.size(), 2);
        QCOMPARE(g_fields[0].orderKey, 98);
        QCOMPARE(g_fields[0].width, 120);
        QCOMPARE(g_fields[1].orderKey, 99);
        QCOMPARE(g_fields[1].width, 50);
        for (const msb_text& field : g_fields) {
            QCOMPARE(field.placement, 2);
            // The record names the bar itself as its owner, so it holds an address that is valid
            // only as long as the bar lives.
            QCOMPARE(field.ownerObject, static_cast<void*>(&bar));
            // A terminator in the first place means the field starts empty.
            QCOMPARE(field.text[0], (unsigned short)0);
        }
        QVERIFY(bar.timeLabel() && bar.valueLabel());
        QCOMPARE(static_cast<QWidget*>(bar.timeLabel()), reinterpret_cast<QWidget*>(g_fields[0].window));
    }

    // A decimals value of -1 is a marker: the expected number is then taken from the series when
    // the test runs.
    void texts_data()
    {
        QTest::addColumn<float>("pointSize");
        QTest::addColumn<int>("decimals");
        QTest::newRow("0.01") << 0.01f << 2;
        QTest::newRow("0.001") << 0.001f << 3;
        QTest::newRow("0.0001") << 0.0001f << 4;
        QTest::newRow("1") << 1.0f << 0;
        // No usable step: the series' precision word of its header.
        QTest::newRow("zero step") << 0.0f << -1;
        QTest::newRow("negative step") << -0.01f << -1;
    }
    void texts()
    {
        QFETCH(float, pointSize);
        QFETCH(int, decimals);
        void* candle = fixture->findInterface(iface::Candle, iface::CandleObject);
        CVGraphWidget* window = fixture->newWindow();
        window->resize(800, 400);
        const namePeriod period{'D', 1, 0};
        QVERIFY(window->CreateInstrument(candle, window->GetArea(0)->LayerAt(0), "EUR/USD", "Middle", period, 0,
                                         nullptr, nullptr));
        window->UpdatePrimitivePositions();
        window->SetScrollbarValues(true);
        // grab() renders the window without showing it. The layer's rectangle and the time scale
        // are used only after this pass.
        window->grab();
        CVGraphLayer* layer = window->GetArea(0)->LayerAt(0);
        CVPrimitive* series = window->m_indicators.front()->primitives().front();
        // Set after the series was created, so that it replaces the step that came with the data.
        series->pointSize = pointSize;
        if (decimals < 0)
            decimals = int(series->array()->precision);
        CTextStatusBar bar(owner.get(), &fixture->core());
        const QRect& rect = layer->rcLayer;
        const QPoint inside(rect.center().x(), rect.center().y());
        bar.setTextStatusBar(window, layer, inside);
        const QString value = bar.valueLabel()->text();
        // With no decimals there must be no point at all, not a point with nothing after it.
        QVERIFY2(value.contains('.') == (decimals > 0), qPrintable(value));
        // The digits after the point: for "1.23" that is 4 - 1 - 1 = 2.
        if (decimals > 0)
            QCOMPARE(value.size() - value.indexOf('.') - 1, decimals);
        const long time = window->GetTimeScale()->GetPointTime(inside);
        QVERIFY(time > 0);
        // The expected text is built in UTC, so the result does not depend on the time zone of the
        // machine.
        QCOMPARE(bar.timeLabel()->text(), QDateTime::fromSecsSinceEpoch(time, Qt::UTC).toString("M/d/yyyy h:mm:ss"));
        // Left of the first slot: the value changes, the time stays.
        const QString before = bar.timeLabel()->text();
        // A text the bar would not write itself, so that an untouched label can be told from one
        // rewritten with the same time.
        bar.timeLabel()->setText("kept");
        bar.setTextStatusBar(window, layer, QPoint(-500, rect.top() + 2));
        // Checked only if the scale reports -1, its answer for a point without a time.
        if (window->GetTimeScale()->GetPointTime(QPoint(-500, rect.top() + 2)) == -1)
            QCOMPARE(bar.timeLabel()->text(), QString("kept"));
        // Once the main window closed nothing changes.
        bar.SetMainWindowUp(false);
        bar.valueLabel()->setText("closed");
        // The same point filled both fields above, so an unchanged text can come only from the
        // main window being reported as down.
        bar.setTextStatusBar(window, layer, inside);
        QCOMPARE(bar.valueLabel()->text(), QString("closed"));
        Q_UNUSED(before);
        delete window;
    }

    // The cross cursor, with the module's flag set here (the main window leaves it alone).
    void crossCursor()
    {
        void* candle = fixture->findInterface(iface::Candle, iface::CandleObject);
        // Held by a smart pointer, so the window is also deleted when a check ends the test early.
        std::unique_ptr<CVGraphWidget> window(fixture->newWindow());
        window->resize(800, 400);
        const namePeriod period{'D', 1, 0};
        QVERIFY(window->CreateInstrument(candle, window->GetArea(0)->LayerAt(0), "EUR/USD", "Middle", period, 0,
                                         nullptr, nullptr));
        window->UpdatePrimitivePositions();
        window->SetScrollbarValues(true);
        window->grab();
        fixture->module().SetCrossCursorMode(true);
        const QColor label(200, 30, 30);
        // A colour chosen for the test, so that the pixels of the two boxes can be counted in the
        // picture.
        window->m_clrCursorLabel = label;
        // Static so that the lambda below can read it without a capture. Assigning to it moves the
        // pointer the chart sees.
        static QPoint pointer;
        ChartCursor::SetSource([](const QWidget*) { return pointer; });
        const QRect plot = window->GetArea(0)->LayerAt(0)->rcLayer;
        pointer = QPoint(plot.center().x(), plot.top() + plot.height() / 3);
        window->UpdateCrossCursor();
        QVERIFY(!window->m_strCursorTime.isEmpty());
        QVERIFY(!window->m_strCursorPrice.isEmpty());
        const long time = window->GetTimeScale()->GetPointTime(pointer);
        QCOMPARE(window->m_strCursorTime, QDateTime::fromSecsSinceEpoch(time, Qt::UTC).toString("M/d/yyyy h:mm:ss"));
        const QImage picture = window->grab().toImage();
        // Over the plot the cross stands in for the pointer.
        QCOMPARE(window->cursor().shape(), Qt::BlankCursor);
        const QColor background(QRgb(window->GetArea(0)->properties.BackgroundColor));
        // The price box at the right scale, the time box above the axis, each with text of the area's background.
        const auto count = [&](const QRect& box, const QColor& colour) {
            // Both edges of a QRect belong to it, hence <= in the loops. Only exact matches count;
            // blended pixels at the edges of letters do not, which is why the checks ask for
            // minimum numbers and not exact ones.
            int n = 0;
            for (int x = box.left(); x <= box.right(); ++x)
                for (int y = box.top(); y <= box.bottom(); ++y)
                    n += QColor(picture.pixel(x, y)).rgb() == colour.rgb();
            return n;
        };
        const int w = window->width(), right = window->m_nRightScaleWidth;
        // For a window 800 wide the box ends at x = 798, and it is nine pixels high around the
        // pointer.
        const QRect priceBox(QPoint(w - 1 - right, pointer.y() - 4), QPoint(w - 2, pointer.y() + 4));
        QVERIFY(count(priceBox, label) > 20);
        QVERIFY(count(priceBox, background) > 0);
        // For a window 400 high this is 384, so the strip searched covers the rows 376 to 382 and
        // 41 columns around the pointer.
        const int bottom = window->height() - 16;
        const QRect timeBox(QPoint(pointer.x() - 20, bottom - 8), QPoint(pointer.x() + 20, bottom - 2));
        QVERIFY(count(timeBox, label) > 20);
        QVERIFY(count(timeBox, background) > 0);
        // Outside the plot the arrow.
        pointer = QPoint(w - 2, 5);
        // Nothing but this painting happens between the move and the check, so the pointer's shape
        // is chosen anew when the chart is drawn.
        window->grab();
        QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
        // The pointer source and the module's flag reach beyond this window, so both are put back.
        ChartCursor::SetSource(nullptr);
        fixture->module().SetCrossCursorMode(false);
    }
};

QTEST_MAIN(TestChartStatusBar)
#include "tst_chartstatusbar.moc"
