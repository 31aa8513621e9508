// The chart window as the plug-in builds it through the real core: its tool
// bar, fields, property page, scroll bar and lock; the division of its
// surface into areas, time axis and scroll bar; the value-scale widths; and
// what it paints.
#include "core/app/core.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/settings/inifiles.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/pricedigits.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/customevent.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modkit/records/configrecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/likewidget.h"

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <QtTest>

#include <cstring>
#include <memory>

using chartwindowtest::ChartRig;

namespace {
QString text(const unsigned short* units)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(units));
}

// Counts the history-span events the window receives from its picture button.
class PressCounter : public QObject
{
public:
    int presses = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        presses += event->type() == QEvent::Type(CustomEvent::TimeFrameMenu);
        return false;
    }
};

// The mark of a window's last price in a grab: the label box in the
// right scale at the last close and the price line across the area.
struct LastPriceMark
{
    int labelInSeriesColour = 0;
    int labelGrey = 0;
    int textWidth = 0; // the label's letters, from the first column to the last
    int lineGrey = 0;
};
LastPriceMark lastPriceMark(CVGraphWidget* window)
{
    const QImage picture = window->grab().toImage();
    const CVPrimitive* series = window->m_indicators.front()->primitives().front();
    const CVGraphArea* area = window->GetArea(0);
    const int y = series->GetLayer()->CalcY(float(series->GetClose(series->GetDataPointCount() - 1)));
    const QRgb own = series->firstColor.rgb() | 0xff000000u;
    const QRgb grey = qRgb(0x8C, 0x8C, 0x8C);
    const int left = area->rect.right() + 1, right = area->rect.right() + window->m_nRightScaleWidth - 2;
    LastPriceMark mark;
    int first = -1, last = -1;
    for (int x = left; x <= right; ++x)
        for (int dy = -2; dy <= 2; ++dy) {
            const QRgb pixel = picture.pixel(x, y + dy) | 0xff000000u;
            mark.labelInSeriesColour += pixel == own;
            mark.labelGrey += pixel == grey;
            if (pixel != own && pixel != grey) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
    mark.textWidth = first < 0 ? 0 : last - first + 1;
    for (int x = area->rect.left() + 2; x < area->rect.right() - 2; ++x)
        mark.lineGrey += (picture.pixel(x, y) | 0xff000000u) == grey;
    return mark;
}
} // namespace

class TestChartWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChartRig> rig;
    std::vector<std::unique_ptr<charttest::SyntheticArray>> arrays;

    int mainCount(int message)
    {
        ChartMainCommand command;
        std::memset(&command, 0, sizeof(command));
        command.kind = CMC_COUNT;
        command.number = message;
        void* main = rig->core().FirstInterface(iface::MainWindow, iface::OwnerTolmar, "");
        return rig->core().SendMessage(main, CHARTFIX_MAIN_COMMAND, FX_WPARAM(&command), 0);
    }
    // The edition's short company name as the core hands it out; empty without an edition.
    QString companyPrefix()
    {
        void* record = nullptr;
        rig->core().SendMessage(&rig->core(), CORE_GET_NAME_COMPANY, FX_WPARAM(&record), 0);
        const auto* company = static_cast<const csmNameCompany*>(record);
        return company ? QString::fromUtf16(reinterpret_cast<const char16_t*>(company->productTitle)) : QString();
    }
    // A series without the core, of that name and view, on the window's first layer.
    CVIndicator* source(CVGraphWidget* window, const QString& name, int viewType)
    {
        arrays.push_back(charttest::candles(10));
        arrays.back()->setName(name, "Middle", 'D', 1);
        CVIndicator* made = window->AddIndicator(nullptr);
        made->AddPrimitive(window->GetArea(0)->LayerAt(0), 0, 0, viewType)->CreatePrimitive(arrays.back()->array());
        made->primitives().front()->viewType = viewType;
        return made;
    }

    void writeTransport(int switchToCandle, int showHistory)
    {
        QDir().mkpath(rig->sharedSettings());
        inifiles file(QString(rig->sharedSettings() + "/transport.cfg").toLocal8Bit().constData(), true);
        file.WriteInteger("Show Candle", "SwitchToCandle", switchToCandle);
        file.WriteInteger("Show Candle", "ShowHistory", showHistory);
        rig->module()->SetupTransportCfg();
    }

private slots:
    void initTestCase()
    {
        rig = std::make_unique<ChartRig>();
        QVERIFY(rig->valid());
        rig->host()->show();
    }
    void cleanupTestCase() { rig.reset(); }
    void init() { rig->reset(); }

    void builtWithItsToolBarAndFields()
    {
        CVGraphWidget* window = rig->create();
        QVERIFY(window);
        CVGraphModule* module = rig->module();
        // Zoom in, zoom out, auto-adjust with trade, show candles: pictures with tips, no text.
        const struct
        {
            QToolButton* button;
            const char* tip;
            bool checkable;
        } buttons[] = {{window->m_pZoomInButton, "C0046ZoomIN", false},
                       {window->m_pZoomOutButton, "C0047ZoomOut", false},
                       {window->m_pSelfTuningButton, "G0107", true},
                       {window->m_pShowCandlesButton, "G0139", true}};
        int lastY = -1;
        for (const auto& row : buttons) {
            QVERIFY(row.button);
            QCOMPARE(row.button->parentWidget(), window->toolBar());
            QVERIFY(row.button->text().isEmpty());
            QCOMPARE(row.button->toolTip(), module->tr(row.tip));
            // The picture is painted: the button is not one flat colour.
            const QImage look = row.button->grab().toImage();
            bool drawn = false;
            for (int y = 0; y < look.height() && !drawn; ++y)
                for (int x = 0; x < look.width() && !drawn; ++x)
                    drawn = look.pixel(x, y) != look.pixel(0, 0);
            QVERIFY(drawn);
            QCOMPARE(row.button->isCheckable(), row.checkable);
            QVERIFY(!row.button->isChecked());
            // One column, top down in this order.
            QVERIFY(row.button->y() > lastY);
            lastY = row.button->y();
        }
        QVERIFY(!window->m_pLSButton);
        QCOMPARE(window->toolBar()->parentWidget(), window);
        QCOMPARE(window->toolBar()->x(), window->width() - 26);

        QCOMPARE(window->m_nFutureSlots, 30);
        QVERIFY(!window->m_bTradeInSelftuning && !window->m_bShowCandles && window->m_bNoCandles);
        QVERIFY(window->m_bZoomUndo && !window->m_bStatic && window->m_bRightScale && !window->m_bLeftScale);
        QCOMPARE(window->GetAreaCount(), 1);
        const CVGraphArea* area = window->GetArea(0);
        QCOMPARE(area->properties.BackgroundColor, 0xffffffu);
        QCOMPARE(area->properties.GridColor, 0xece9d8u);
        QCOMPARE(area->properties.FontColor, 0x7c7b68u);
        QCOMPARE(area->title, module->tr("G0017") + " 1");

        const PROPERTY_PAGE& page = window->page();
        QCOMPARE(text(page.name), module->tr("G0019"));
        QCOMPARE(page.owner.object, static_cast<void*>(window));
        QCOMPARE(page.groupCount, 1);
        QCOMPARE(text(page.groups[0].name), module->tr("C0073General"));
        QCOMPARE(window->getCountPropertyInGroup(window->m_nGeneralGroup), 4);
        QCOMPARE(window->m_nTitleFontItem, -1);

        CTimeScrollBar* bar = window->GetScrollBar();
        QVERIFY(bar);
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 1);
        QCOMPARE(bar->m_nScreenDataPoints, 1);
        QCOMPARE(bar->m_nExtent, window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar));
        // Without a series the bar and its lock wait hidden.
        QVERIFY(!bar->isVisible());
        rig->destroy(window);
    }

    void autoScrollLock_data()
    {
        QTest::addColumn<bool>("autoScroll");
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("created");
        QTest::addColumn<bool>("clicked");
        QTest::newRow("on") << true << 0 << true << false;
        QTest::newRow("off") << false << 0 << false << true;
        // Turning auto-scroll on switches it off again on a static chart.
        QTest::newRow("static chart") << true << 1 << false << false;
    }
    void autoScrollLock()
    {
        QFETCH(bool, autoScroll);
        QFETCH(int, flag);
        QFETCH(bool, created);
        QFETCH(bool, clicked);
        CVGraphWidget* window = rig->create(flag);
        CTimeScrollBar* bar = window->GetScrollBar();
        window->GetTimeScale()->autoScroll = autoScroll;
        // A new bar over the same time scale: its creation toggles twice,
        // which leaves the state as it was on a chart that can scroll.
        const int milestones = window->calls().filter("UndoMilestone").size();
        {
            CTimeScrollBar fresh(window);
            QVERIFY(fresh.Create());
            QCOMPARE(window->GetTimeScale()->autoScroll, created);
            QCOMPARE(window->calls().filter("UndoMilestone").size() - milestones, 2);
            QCOMPARE(fresh.rightButton()->isChecked(), created);
            QCOMPARE(fresh.rightButton()->property("picture").toString(),
                     created ? QStringLiteral("lock3.png") : QStringLiteral("unlock3.png"));
            // The button toggles it and shows the new state.
            fresh.rightButton()->click();
            QCOMPARE(window->GetTimeScale()->autoScroll, clicked);
            QCOMPARE(fresh.rightButton()->isChecked(), clicked);
        }
        QCOMPARE(bar->rightButton()->isEnabled(), flag != 1);
        rig->destroy(window);
    }

    void transportSwitches_data()
    {
        QTest::addColumn<int>("switchToCandle");
        QTest::addColumn<int>("showHistory");
        QTest::newRow("both on") << 1 << 1;
        QTest::newRow("no candles button") << 0 << 1;
        QTest::newRow("no history button") << 1 << 0;
    }
    void transportSwitches()
    {
        QFETCH(int, switchToCandle);
        QFETCH(int, showHistory);
        writeTransport(switchToCandle, showHistory);
        CVGraphWidget* window = rig->create();
        QCOMPARE(window->m_pShowCandlesButton->isVisibleTo(window->toolBar()), switchToCandle == 1);

        // The history button is drawn beside the title of a loaded series and answers presses only when shown.
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        window->resize(600, 300);
        const QImage picture = window->grab().toImage();
        QVERIFY(!picture.isNull());
        CPicButton* button = window->m_pViewQuotesButton;
        QCOMPARE(button->isVisible(), showHistory == 1);
        PressCounter counter;
        window->installEventFilter(&counter);
        const QPoint inside = button->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &press);
        QCOMPARE(counter.presses, showHistory);
        window->removeEventFilter(&counter);
        rig->destroy(window);
        writeTransport(1, 1);
    }

    void layout_data()
    {
        QTest::addColumn<QList<float>>("shares");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("0.6 and 0.4") << QList<float>{0.6f, 0.4f} << QList<int>{97, 64};
        QTest::newRow("two halves") << QList<float>{0.5f, 0.5f} << QList<int>{81, 81};
        QTest::newRow("one") << QList<float>{1.0f} << QList<int>{161};
    }
    void layout()
    {
        QFETCH(QList<float>, shares);
        QFETCH(QList<int>, rows);
        CVGraphWidget* window = rig->create();
        window->GetTimeScale()->setHeight(23);
        const int extent = window->GetScrollBar()->height();
        // 161 rows for the areas: H - 1 - S - 23 is the last.
        window->resize(400, 161 + extent + 23);
        QCOMPARE(window->m_rcGraph.bottom(), window->height() - 1 - extent - 23);
        QCOMPARE(window->m_rcGraph.height(), 161);
        window->GetArea(0)->relativeHeight = shares[0];
        for (int i = 1; i < shares.size(); ++i)
            window->InsertArea(-1, new CVGraphArea(window, shares[i], QString("Chart area %1").arg(i + 1)));
        window->SetAreasRects(window->m_rcGraph);
        int top = 0;
        for (int i = 0; i < rows.size(); ++i) {
            const QRect rect = window->GetArea(i)->rect;
            QCOMPARE(rect.top(), top);
            QCOMPARE(rect.height(), rows[i]);
            // The areas end one pixel left of the 26-pixel tool bar.
            QCOMPARE(rect.right(), window->width() - 27);
            top += rows[i];
        }
        // The scroll bar along the bottom edge, its lock at the right end.
        CTimeScrollBar* bar = window->GetScrollBar();
        QCOMPARE(bar->y(), window->height() - extent - 1);
        QCOMPARE(bar->rightButton()->geometry(),
                 QRect(window->width() - extent - 1, bar->y(), extent, extent));
        rig->destroy(window);
    }

    void resizeArea_data()
    {
        QTest::addColumn<float>("above");
        QTest::addColumn<float>("below");
        QTest::addColumn<float>("requested");
        QTest::addColumn<float>("given");
        QTest::newRow("too small") << 0.5f << 0.5f << 0.01f << 0.03f;
        QTest::newRow("too large") << 0.5f << 0.5f << 0.99f << 0.97f;
        QTest::newRow("within") << 0.7f << 0.3f << 0.4f << 0.4f;
    }
    void resizeArea()
    {
        QFETCH(float, above);
        QFETCH(float, below);
        QFETCH(float, requested);
        QFETCH(float, given);
        CVGraphWidget* window = rig->create();
        window->GetArea(0)->relativeHeight = above;
        window->InsertArea(-1, new CVGraphArea(window, below, "B"));
        window->ResizeArea(window->GetArea(1), requested);
        QVERIFY(qAbs(window->GetArea(1)->relativeHeight - given) < 1e-5f);
        QVERIFY(qAbs(window->GetArea(0)->relativeHeight - (above + below - given)) < 1e-5f);
        // The top area has no border above it.
        window->ResizeArea(window->GetArea(0), 0.2f);
        QVERIFY(qAbs(window->GetArea(1)->relativeHeight - given) < 1e-5f);
        rig->destroy(window);
    }

    void createAndDeleteAreas()
    {
        CVGraphWidget* window = rig->create();
        const int notices = window->calls().filter("UndoMilestone Create area").size();
        QCOMPARE(window->CreateArea(-1), 1);
        QCOMPARE(window->GetAreaCount(), 2);
        QCOMPARE(window->GetArea(0)->relativeHeight, 0.5f);
        QCOMPARE(window->GetArea(1)->relativeHeight, 0.5f);
        QCOMPARE(window->GetArea(1)->title, rig->module()->tr("G0017") + " 2");
        QCOMPARE(window->calls().filter("UndoMilestone Create area").size() - notices, 1);
        // After the first: it gives half of its share.
        QCOMPARE(window->CreateArea(0), 1);
        QCOMPARE(window->GetArea(0)->relativeHeight, 0.25f);
        QCOMPARE(window->GetArea(1)->relativeHeight, 0.25f);
        CVGraphArea* third = window->GetArea(2);
        // A deleted area other than the top gives its share to the one above.
        window->m_nCurrentArea = 1;
        window->DeleteGraphArea(1);
        QCOMPARE(window->GetAreaCount(), 2);
        QCOMPARE(window->GetArea(0)->relativeHeight, 0.5f);
        QCOMPARE(window->GetArea(1), third);
        QCOMPARE(window->m_nCurrentArea, -1);
        // The top area gives its share to the new top area.
        window->DeleteGraphArea(0);
        QCOMPARE(window->GetAreaCount(), 1);
        QCOMPARE(window->GetArea(0), third);
        QCOMPARE(window->GetArea(0)->relativeHeight, 1.0f);
        window->DeleteGraphArea(5);
        window->DeleteGraphArea(0);
        QCOMPARE(window->GetAreaCount(), 0);
        QCOMPARE(window->CreateLayer(0), -1);
        window->ClearAll();
        QCOMPARE(window->GetAreaCount(), 1);
        QCOMPARE(window->CreateLayer(0), 1);
        QCOMPARE(window->GetArea(0)->LayerAt(1)->name, rig->module()->tr("G0034") + " 2");
        rig->destroy(window);
    }

    void noPaintWhileLoading()
    {
        CVGraphWidget* window = rig->create();
        window->resize(300, 200);
        window->m_bLoading = true;
        const unsigned before = window->m_nPaintSerial;
        for (int i = 0; i < 5; ++i)
            window->grab();
        QCOMPARE(window->m_nPaintSerial, before);
        window->m_bLoading = false;
        QVERIFY2(window->isVisible() && !window->m_bHidden, "the window is shown");
        window->grab();
        QVERIFY(window->m_nPaintSerial != before);
        rig->destroy(window);
    }

    void priceDecimals_data()
    {
        QTest::addColumn<float>("step");
        QTest::addColumn<int>("decimals");
        QTest::newRow("0.01") << 0.01f << 2;
        QTest::newRow("0.001 (stored below)") << 0.001f << 3;
        QTest::newRow("0.0001") << 0.0001f << 4;
        QTest::newRow("0.1") << 0.1f << 1;
        QTest::newRow("1") << 1.0f << 0;
        QTest::newRow("no step") << 0.0f << 0;
    }
    void priceDecimals()
    {
        QFETCH(float, step);
        QFETCH(int, decimals);
        QCOMPARE(PriceDecimals(step), decimals);
    }

    void scaleWidths_data()
    {
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("lastCandle");
        QTest::newRow("right only") << false << true << true;
        QTest::newRow("left only") << true << false << true;
        QTest::newRow("both") << true << true << true;
        QTest::newRow("none") << false << false << true;
        QTest::newRow("right, no last-candle label") << false << true << false;
    }
    void scaleWidths()
    {
        QFETCH(bool, left);
        QFETCH(bool, right);
        QFETCH(bool, lastCandle);
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        QCOMPARE(window->GetIndicatorCount(), 1);
        window->m_bLeftScale = left;
        window->m_bRightScale = right;
        window->m_bLastCandleIndicator = lastCandle;
        window->UpdateScaleWidth();
        const CVPrimitive* series = window->m_indicators.front()->primitives().front();
        QFont bold = window->GetArea(0)->properties.Font;
        bold.setWeight(75);
        const int decimals = PriceDecimals(series->pointSize);
        const int last = series->GetDataPointCount() - 1;
        const int high = QFontMetrics(bold)
                             .boundingRect(QString::asprintf("%0.*f", decimals, double(series->GetMaxOnInterval(0, last))))
                             .width() + 10;
        const int open = QFontMetrics(window->GetArea(0)->properties.Font)
                             .boundingRect(QString::asprintf("%0.*f", decimals, series->GetOpen(0)))
                             .width() + 10;
        const int marked = lastCandle ? std::max(high, open) : high;
        QCOMPARE(window->m_nRightScaleWidth, right ? marked : 0);
        QCOMPARE(window->m_nLeftScaleWidth, left ? (right ? high : marked) : 0);
        rig->destroy(window);
    }

    void title()
    {
        CVGraphWidget* window = rig->create();
        const QString prefix = companyPrefix();
        window->MarkTitleChanged();
        QCOMPARE(window->UpdateTitle(), prefix + ", " + rig->module()->tr("G0019"));
        // Instruments before indicators, whatever their order in the window.
        CVIndicator* average = source(window, "Moving average", PT_LINE);
        CVIndicator* price = source(window, "EUR/USD", PT_CANDLES);
        window->MarkTitleChanged();
        const QString both = window->UpdateTitle();
        QCOMPARE(both, prefix + ", " + price->GetTitle() + ", " + average->GetTitle());
        // Longer than 254: 251 characters and "...".
        for (int i = 0; i < 12; ++i)
            source(window, QString("Indicator number %1 with a long name").arg(i), PT_LINE);
        window->MarkTitleChanged();
        const QString cut = window->UpdateTitle();
        QCOMPARE(cut.size(), 254);
        QVERIFY(cut.endsWith("..."));
        QVERIFY(both.startsWith(cut.left(both.size())));
        rig->destroy(window);
    }

    void captionOnlyWhenTheTitleChanges()
    {
        CVGraphWidget* window = rig->create();
        const int captions = mainCount(FX_WINDOWCOMPONENT_CHANGE_CAPTION);
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        void* array = ChartRig::firstSource(window);
        for (int i = 0; i < 100; ++i)
            rig->candleCommand(CSC_UPDATE, 0, 0, array);
        // The module asks for the title with each update; it changed once, with the instrument.
        QCOMPARE(mainCount(FX_WINDOWCOMPONENT_CHANGE_CAPTION) - captions, 1);
        QVERIFY(window->UpdateTitle().contains(window->m_indicators.front()->GetTitle()));
        rig->destroy(window);
    }

    void paintsCandles()
    {
        // 30 daily candles by turns rising, falling and doji, in a 600 x 300 window.
        rig->candleCommand(CSC_SET_POINTS, 30);
        rig->candleCommand(CSC_SET_SHAPE, 1);
        CVGraphWidget* window = rig->create();
        window->resize(600, 300);
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        // Daily candles: the switch takes candles over bars.
        window->m_bNoCandles = false;
        window->OnClickShowCandle();
        QVERIFY(window->m_bShowCandles && window->m_pShowCandlesButton->isChecked());
        const QImage picture = window->grab().toImage();
        QVERIFY(picture.save(QCoreApplication::applicationDirPath() + "/chartwindow-candles.png"));
        const CVGraphLayer* layer = window->GetArea(0)->LayerAt(0);
        const CVPrimitive* series = window->m_indicators.front()->primitives().front();
        QCOMPARE(series->viewType, int(PT_BARS));
        QVERIFY2(layer->slotWidth > 4, qPrintable(QString("slot width %1, %2 slots shown, page %3").arg(layer->slotWidth).arg(layer->visibleSlots).arg(window->GetScrollBar()->m_nScreenDataPoints)));
        const QRgb white = qRgb(255, 255, 255);
        const auto pixel = [&picture](int x, int y) { return picture.pixel(x, y) | 0xff000000u; };
        // The background of the area: white, or its dotted grid.
        const QRgb grid = QColor(QRgb(window->m_clrGrid)).rgb() | 0xff000000u;
        const auto blank = [&](int x, int y) { return pixel(x, y) == white || pixel(x, y) == grid; };
        int rising = 0, falling = 0, doji = 0;
        for (int point = 0; point < 30; ++point) {
            int slot = -1;
            for (int i = 0; i < series->GetPosSize(); ++i)
                if (series->GetPos(i) == point)
                    slot = i;
            QVERIFY(slot >= layer->firstSlot);
            const int j = slot - layer->firstSlot;
            const QRect& r = layer->rcLayer;
            const int x = int(r.left() + 0.5f * layer->slotWidth +
                              double(qint64(r.right() + 1 - r.left()) * j / layer->visibleSlots));
            const int openRow = layer->CalcY(float(series->GetOpen(point)));
            const int closeRow = layer->CalcY(float(series->GetClose(point)));
            const int inside = x + 1;
            if (point % 3 == 0) {
                // Rising: a hollow body, its border drawn, its inside left white.
                QVERIFY(closeRow + 2 < openRow);
                QVERIFY(blank(inside, (openRow + closeRow) / 2));
                QVERIFY(!blank(inside, closeRow));
                ++rising;
            } else if (point % 3 == 1) {
                // Falling: a filled body.
                QVERIFY(openRow + 2 < closeRow);
                QVERIFY(!blank(inside, (openRow + closeRow) / 2));
                ++falling;
            } else {
                // A doji: one row across the slot, white above and below beside the wick.
                QCOMPARE(openRow, closeRow);
                QVERIFY(!blank(inside, openRow));
                QVERIFY(blank(inside, openRow - 2));
                QVERIFY(blank(inside, openRow + 2));
                ++doji;
            }
        }
        QCOMPARE(rising + falling + doji, 30);
        // The newest candle stands left of the empty future slots, the value labels right of the candles.
        QCOMPARE(window->GetScrollBar()->value(), window->GetScrollBar()->maximum());
        int labelInk = 0;
        const CVGraphArea* area = window->GetArea(0);
        for (int x = area->rect.right() + 2; x < area->rect.right() + window->m_nRightScaleWidth; ++x)
            for (int y = area->rect.top(); y < area->rect.bottom(); ++y)
                labelInk += !blank(x, y);
        QVERIFY(labelInk > 20);
        // The scroll bar and its lock under the time axis, the tool bar at the right edge.
        QVERIFY(window->GetScrollBar()->isVisible());
        QVERIFY(window->GetScrollBar()->rightButton()->isVisible());
        QVERIFY(window->toolBar()->isVisible());
        rig->destroy(window);
    }

    // The quote feed of a pair lost (the connection-state word that its
    // price series pass on through the core): its chart's last-price label
    // reads "n/a" on grey and its price line goes grey, as the quote table
    // reads, until the pair's next quote; data that flows again or a history
    // refresh does not make it live before that quote; a chart of another
    // pair keeps its price.
    void lostFeedMarksTheLastPriceNotLive()
    {
        CVGraphWidget* lost = rig->create();
        CVGraphWidget* other = rig->create();
        lost->resize(600, 300);
        other->resize(600, 300);
        QCOMPARE(rig->addInstrument(lost, "EUR/USD"), 0);
        QCOMPARE(rig->addInstrument(other, "USD/JPY"), 0);
        void* pair = ChartRig::firstSource(lost);
        QVERIFY(pair && pair != ChartRig::firstSource(other));
        const QFontMetrics metrics(lost->GetArea(0)->properties.Font);
        const int notAvailable = metrics.horizontalAdvance(QStringLiteral("n/a"));

        const LastPriceMark before = lastPriceMark(lost);
        QVERIFY2(before.labelInSeriesColour > 20, "the live label in the series' colour");
        QCOMPARE(before.labelGrey, 0);
        QCOMPARE(before.lineGrey, 0);
        QVERIFY2(before.textWidth > notAvailable + 4, qPrintable(QString::number(before.textWidth)));
        const LastPriceMark otherBefore = lastPriceMark(other);

        auto tell = [&](int32_t state) {
            coreStateConnect record{nullptr, state};
            return rig->core().SendMessage(&rig->core(), CORE_CHANGE_CONNECT, FX_WPARAM(pair), FX_LPARAM(&record));
        };
        QCOMPARE(tell(1), 0);
        // What is wrong with a mark that should say "not live"; empty when nothing.
        const auto notLive = [&](const LastPriceMark& mark) {
            QStringList wrong;
            if (mark.labelInSeriesColour != 0)
                wrong << QString("%1 label pixels in the series' colour").arg(mark.labelInSeriesColour);
            if (mark.labelGrey <= 20)
                wrong << QString("the label not on grey (%1)").arg(mark.labelGrey);
            if (mark.lineGrey <= 20)
                wrong << QString("the price line not grey (%1)").arg(mark.lineGrey);
            if (mark.textWidth <= 0 || mark.textWidth > notAvailable + 2)
                wrong << QString("the label's text %1 wide, \"n/a\" %2").arg(mark.textWidth).arg(notAvailable);
            return wrong.join("; ");
        };
        QString wrong = notLive(lastPriceMark(lost));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY(lost->grab().save(QCoreApplication::applicationDirPath() + "/chartwindow-feedlost.png"));
        // The other pair's chart is as it was.
        const LastPriceMark otherNow = lastPriceMark(other);
        QCOMPARE(otherNow.labelInSeriesColour, otherBefore.labelInSeriesColour);
        QCOMPARE(otherNow.labelGrey, 0);
        QCOMPARE(otherNow.textWidth, otherBefore.textWidth);

        // Data flowing again and a history refresh bring no price yet.
        QCOMPARE(tell(0), 0);
        rig->candleCommand(CSC_UPDATE, 1, 0, pair);
        wrong = notLive(lastPriceMark(lost));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

        // The next quote: live again, at its price.
        QCOMPARE(rig->candleCommand(CSC_APPEND, 1, 1.5f, pair), 101);
        const LastPriceMark after = lastPriceMark(lost);
        QVERIFY(after.labelInSeriesColour > 20);
        QCOMPARE(after.labelGrey, 0);
        QCOMPARE(after.lineGrey, 0);
        QVERIFY2(after.textWidth > notAvailable + 4, qPrintable(QString::number(after.textWidth)));
        rig->destroy(other);
        rig->destroy(lost);
    }

    void scrollBarChangesPaintOncePerPass()
    {
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        QVERIFY(QTest::qWaitForWindowExposed(rig->host()));
        CTimeScrollBar* bar = window->GetScrollBar();
        bar->setRange(0, 2000);
        QCoreApplication::processEvents();
        const int notices = mainCount(FX_WINDOWCOMPONENT_CHANGE_SHOW);
        const unsigned paints = window->m_nPaintSerial;
        for (int i = 1; i <= 1000; ++i)
            bar->setValue(i);
        // Each change is a workspace notice of its own ("Scroll")...
        QCOMPARE(mainCount(FX_WINDOWCOMPONENT_CHANGE_SHOW) - notices, 1000);
        QCOMPARE(window->m_nPaintSerial, paints);
        // ...and the paints they ask for are one pass of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QVERIFY(window->m_nPaintSerial - paints <= 1);
        rig->destroy(window);
    }
};

QTEST_MAIN(TestChartWindow)
#include "tst_chartwindow.moc"
