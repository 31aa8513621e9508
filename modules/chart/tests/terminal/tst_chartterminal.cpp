// The charts of the dealing window's mini-chart strip in the whole terminal
// in game mode: the real main window, quote module, replay server, game-mode
// dealer and chart plug-in. The shown chart follows the replayed ticks with
// the newest at the right edge, its zoom buttons change how many ticks
// show, a pair button switches to another chart, and a grab of the main
// window shows the chart's line under the buttons. The trader's horizontal
// line is drawn, dragged and undone through the core, and game mode switched
// off and on again resets every chart of the strip.
#include "core/i18n/translator.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/coremessages.h"
#include "modkit/testing/freeport.h"
#include "modkit/testing/scripteddialogs.h"
#include "modules/dealing/tests/terminal/terminalharness.h"
#include "modules/replayserver/gamemodefile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

using namespace dealingtest;
using namespace terminaltest;
using namespace FileProcess;

namespace {
// The drawing tools' horizontal line, as they make and name it in English.
constexpr QRgb kLineBlue = 0x0000ff;
const char kLineName[] = "Horizontal line";

QMainWindow* findMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("CMainWindow"))
            return qobject_cast<QMainWindow*>(widget);
    return nullptr;
}

bool isA(const QObject* object, const char* className)
{
    return QByteArray(object->metaObject()->className()) == className;
}

// The widgets of a class under a parent, left to right.
QList<QWidget*> childrenOf(QWidget* parent, const char* className)
{
    QList<QWidget*> out;
    for (QWidget* child : parent->findChildren<QWidget*>())
        if (isA(child, className))
            out << child;
    std::sort(out.begin(), out.end(), [parent](QWidget* a, QWidget* b) {
        return a->mapTo(parent, QPoint()).x() < b->mapTo(parent, QPoint()).x();
    });
    return out;
}
} // namespace

class TestChartTerminal : public QObject
{
    Q_OBJECT

    fxtest::XercesScope xerces;
    std::unique_ptr<fxtest::CScriptedDialogs> dialogs;
    Terminal terminal;
    QPointer<QMainWindow> window;
    void* widget = nullptr;
    QTimer answer;

    QWidget* strip() { return window ? window->findChild<QWidget*>(QStringLiteral("CListGraphArea")) : nullptr; }
    // The chart under the button that is down.
    QWidget* shownChart()
    {
        QWidget* shown = nullptr;
        if (QWidget* area = strip())
            for (QWidget* chart : childrenOf(area, "CVGraphWidget"))
                if (chart->isVisible())
                    shown = chart;
        return shown;
    }
    int send(int message, void* record = nullptr)
    {
        return terminal.core->SendMessage(terminal.core.get(), message, FX_WPARAM(record), 0);
    }

    struct DrawnLine
    {
        int row = -1;
        QString price;
    };
    // The trader's horizontal line in a grab of the main window: a row of the
    // line's blue from the chart's left edge to the plot's right edge, with
    // its price written above its right end, and the chart's tool tip on the
    // row naming the line. The bid line is blue too, but no drawing tool.
    DrawnLine findLine(const QImage& picture, QWidget* chart) const
    {
        const QPoint origin = chart->mapTo(window.data(), QPoint());
        const auto blue = [&](int x, int y) {
            const QPoint at = origin + QPoint(x, y);
            return picture.rect().contains(at) && (picture.pixel(at) & 0xffffff) == kLineBlue;
        };
        const auto ink = [&](int x, int y) {
            const QPoint at = origin + QPoint(x, y);
            if (!picture.rect().contains(at))
                return false;
            const QRgb rgb = picture.pixel(at);
            return qRed(rgb) + qGreen(rgb) + qBlue(rgb) < 600;
        };
        DrawnLine found;
        for (int y = 12; y < chart->height(); ++y) {
            int end = 2;
            while (blue(end, y))
                ++end;
            if (end < chart->width() * 3 / 4)
                continue;
            // The price stands above the line's right end at the plot's edge.
            int label = 0;
            for (int x = end - 40; x < end; ++x)
                for (int row = y - 10; row < y; ++row)
                    label += ink(x, row);
            const QString price = priceAt(chart, y);
            if (label >= 20 && !price.isEmpty()) {
                found.row = y;
                found.price = price;
            }
        }
        return found;
    }
    // The price the line's tool tip names at a row of the chart; empty when
    // the tip names no line there.
    static QString priceAt(QWidget* chart, int row)
    {
        const QPoint at(chart->width() / 4, row);
        QToolTip::showText(chart->mapToGlobal(at), QStringLiteral("-"), chart);
        QHelpEvent help(QEvent::ToolTip, at, chart->mapToGlobal(at));
        QApplication::sendEvent(chart, &help);
        // The tool's name, date, time and price come first; the series' entry may follow.
        const QStringList lines = QToolTip::text().split(QLatin1Char('\n'));
        QToolTip::hideText();
        return lines.size() >= 4 && lines.first() == QLatin1String(kLineName) ? lines[3] : QString();
    }
    static QScrollBar* scrollBarOf(QWidget* chart)
    {
        const QList<QWidget*> bars = childrenOf(chart, "CTimeScrollBar");
        return bars.isEmpty() ? nullptr : qobject_cast<QScrollBar*>(bars.first());
    }
    // The tool-bar button whose tip is the text. Clicked rather than pressed
    // with the mouse: two quick presses on neighbours would make a double click.
    static QAbstractButton* toolButton(QWidget* chart, const QString& tip)
    {
        for (QAbstractButton* child : chart->findChildren<QAbstractButton*>())
            if (child->toolTip() == tip && child->isVisible())
                return child;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        qputenv("FX_GM_REPLAY_CYCLE_MS", "20");
        dialogs = std::make_unique<fxtest::CScriptedDialogs>();
        QVERIFY(terminal.Prepare());
        const quint16 rt = fxtest::unusedLoopbackPort();
        const quint16 news = fxtest::unusedLoopbackPort();
        const quint16 dealer = fxtest::unusedLoopbackPort();
        const quint16 data = fxtest::unusedLoopbackPort();
        QVERIFY(
            terminal.Write("gm.cfg",
                           QString("\r\n[GMFile]\r\nFileName=GMData.vgm\r\n\r\n[Address FxV1]\r\nPort RT First=%1\r\n"
                                   "Port RT Second=%1\r\nPort HT First=%1\r\nPort HT Second=%1\r\n\r\n[News "
                                   "Server]\r\nPort=%2\r\n\r\n[QFReal]\r\nPortDealer=%3\r\nPortData=%4\r\n")
                               .arg(rt)
                               .arg(news)
                               .arg(dealer)
                               .arg(data)
                               .toLatin1()));
        // Two pairs of the strip, a candle each per step, prices that wander.
        HeaderList heads;
        heads.news = {NewsHead{"eng"}};
        heads.instruments = {RtHead{"EUR", "FX", "EUR/USD", "M", 4}, RtHead{"GBP", "FX", "GBP/USD", "M", 4}};
        const int count = 600;
        std::vector<TimeObject> steps(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            for (const auto& pair : {qMakePair(QString("EUR"), 1.3456), qMakePair(QString("GBP"), 1.5501)}) {
                RtBody candle;
                candle.name = pair.first;
                const float price = float(pair.second + 0.002 * std::sin(i / 9.0));
                candle.candle = fxtrCandle{i, price, price + 0.0004f, price - 0.0004f, price + 0.0001f, 1};
                steps[size_t(i)].candles.push_back(candle);
            }
        }
        QVERIFY(terminal.Write("gm/GMData.vgm", QByteArray()));
        QVERIFY(GameMode::Write(terminal.Etc() + "/gm/GMData.vgm", 3, MainHeader(), heads, steps));
        QVERIFY(terminal.Start({FX_MAINWINDOW_MODULE, FX_QUOTE_MODULE, FX_REPLAY_MODULE, FX_DEALER_MODULE,
                                FX_CHART_MODULE, FX_DRAWINGTOOLS_MODULE, "fxfix_windowtable", "fxfix_dealingterminal",
                                "fxfix_dealingsubscriber"},
                               [](CCore& core) {
                                   QApplication::installTranslator(core.Translator());
                                   core.LoadCustomization(QStringLiteral("English"));
                               }));
        QVERIFY(terminal.RunMainWindow());
        window = findMainWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        terminal.Ask(TC_RECORD);
        TerminalCommand first = terminal.Ask(TC_FIRST_WIDGET);
        widget = first.widget;
        QVERIFY(widget);
        // Should the replay reach its end, it starts again.
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, this, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->text().contains(QStringLiteral("data file is over")))
                return;
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QStringLiteral("Restart"))
                    b->click();
        });
        answer.start();
        int32_t status = 1;
        QCOMPARE(terminal.core->SendMessage(terminal.core.get(), CORE_INIT_GAME_MODE, FX_WPARAM(&status), 0), 0);
        QCOMPARE(status, 0);
        QTRY_COMPARE_WITH_TIMEOUT(terminal.State(widget), 2, 15000);
    }

    void followsTheReplay()
    {
        QVERIFY(strip());
        QPointer<QWidget> chart = shownChart();
        QVERIFY(chart);
        // The first pair's chart fills with ticks until they outnumber its page.
        QTRY_VERIFY_WITH_TIMEOUT(scrollBarOf(chart) && scrollBarOf(chart)->isVisible(), 20000);
        QScrollBar* bar = scrollBarOf(chart);
        // Filled with replayed ticks (the bar counts the slots, from 0..1 at
        // creation), the newest at the right edge: auto-scroll keeps the bar at its end.
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() >= 20, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bar->maximum(), 5000);

        // The zoom buttons change how many ticks show. Game mode starts every
        // chart on its closest page of ten slots, so out comes first.
        const int page = bar->pageStep();
        CTranslator* texts = terminal.core->Translator();
        QAbstractButton* zoomIn = toolButton(chart, texts->translate("CTranslateGraphic", "C0046ZoomIN"));
        QAbstractButton* zoomOut = toolButton(chart, texts->translate("CTranslateGraphic", "C0047ZoomOut"));
        QVERIFY(zoomIn && zoomOut);
        zoomOut->click();
        // More ticks, or all of them: the quote module may rebuild the tick
        // series meanwhile, and a page never exceeds the slots.
        QTRY_VERIFY(bar->pageStep() > page || bar->pageStep() == bar->maximum());
        const int wide = bar->pageStep();
        zoomIn->click();
        QTRY_VERIFY(bar->pageStep() < wide);

        // A grab of the main window: the chart's line in the chart area under
        // the buttons, left of the value scale and the tool bar, as drawn by
        // the chart's next refresh.
        const auto inkOf = [&] {
            const QImage picture = window->grab().toImage();
            const QPoint origin = chart->mapTo(window.data(), QPoint());
            const QRect area(origin, QSize(chart->width() * 2 / 3, chart->height() - 23 - bar->height() - 2));
            int ink = 0;
            for (int x = area.left(); x <= area.right() && x < picture.width(); ++x)
                for (int y = area.top() + 2; y <= area.bottom() && y < picture.height(); ++y) {
                    const QRgb rgb = picture.pixel(x, y) & 0xffffff;
                    ink += rgb != 0xffffff && rgb != 0xece9d8 && rgb != 0x7c7b68;
                }
            return ink;
        };
        int ink = 0;
        QTRY_VERIFY2_WITH_TIMEOUT((ink = inkOf()) > 30, qPrintable(QString("only %1 pixels of the chart's line").arg(ink)),
                                  10000);
    }

    void pairButtonSwitches()
    {
        QWidget* area = strip();
        QVERIFY(area);
        QPointer<QWidget> before = shownChart();
        const QList<QWidget*> buttons = childrenOf(area, "CGraphButton");
        QVERIFY(buttons.size() >= 2);
        QTest::mouseClick(buttons[1], Qt::LeftButton, {}, QRect(QPoint(), buttons[1]->size()).center());
        QTRY_VERIFY(shownChart() && shownChart() != before.data());
        QVERIFY(before && !before->isVisible());
        // The second pair's chart fills from the replay too.
        QTRY_VERIFY_WITH_TIMEOUT(scrollBarOf(shownChart()) && scrollBarOf(shownChart())->maximum() > 0, 20000);
    }

    // The zoom keys, the wheel, the core's undo and a marked range in the shown chart, after a click into it.
    void keysWheelAndMarkedRange()
    {
        QPointer<QWidget> chart = shownChart();
        QVERIFY(chart);
        QTRY_VERIFY_WITH_TIMEOUT(scrollBarOf(chart) && scrollBarOf(chart)->maximum() >= 25, 30000);
        QScrollBar* bar = scrollBarOf(chart);
        // The auto-scroll lock released, as the user does before looking back.
        CTranslator* texts = terminal.core->Translator();
        QAbstractButton* lock = toolButton(chart, texts->translate("CTranslateGraphic", "G0086"));
        QVERIFY(lock);
        lock->click();
        const QPoint inside(chart->width() / 3, chart->height() / 3);
        QTest::mouseClick(chart, Qt::LeftButton, {}, inside);
        QTRY_VERIFY(chart->hasFocus());
        const auto picture = [this] { return window->grab().toImage(); };

        // Zoomed out from game mode's page of ten slots, then in: the wheel has room to move.
        QTest::keyClick(chart, Qt::Key_Minus);
        QTest::keyClick(chart, Qt::Key_Minus);
        const int whole = bar->pageStep();
        QImage before = picture();
        QTest::keyClick(chart, Qt::Key_Plus);
        QTest::keyClick(chart, Qt::Key_Plus);
        QVERIFY2(bar->pageStep() < whole && bar->minimum() < bar->maximum(),
                 qPrintable(QString("page %1 of %2 slots").arg(bar->pageStep()).arg(whole)));
        QVERIFY(picture() != before);
        // Home, End and the arrows rebuild with the short-series rule, which gives a
        // strip of fewer than 60 ticks its whole history again: their own rows are
        // in the window's tests.
        // The wheel scrolls back one slot a notch.
        QVERIFY(bar->minimum() < bar->maximum());
        const int value = bar->value();
        QWheelEvent wheel(QPointF(inside), QPointF(chart->mapToGlobal(inside)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &wheel);
        QCOMPARE(bar->value(), value - 1);

        // "+" zooms in; the core's undo zooms back out. From one step out, as
        // game mode's page of ten slots is the closest.
        QTest::keyClick(chart, Qt::Key_Minus);
        const int page = bar->pageStep();
        QTest::keyClick(chart, Qt::Key_Plus);
        const int in = bar->pageStep();
        QVERIFY(in < page);
        QTest::keyClick(chart, Qt::Key_Minus);
        QVERIFY(bar->pageStep() > in);
        QTest::keyClick(chart, Qt::Key_Plus);
        const int zoomed = bar->pageStep();
        terminal.core->SendMessage(terminal.core.get(), CORE_DO_UNDO, 0, 0);
        QVERIFY(bar->pageStep() > zoomed);

        // A drag across the plot zooms into the marked range. A press on the
        // line selects it instead (the areas take the press first), so the
        // drag starts on a row the line does not cross. Zoomed out first, so a
        // range narrower than the page still holds ten slots.
        for (int i = 0, before = -1; i < 12 && bar->pageStep() != before; ++i) {
            before = bar->pageStep();
            QTest::keyClick(chart, Qt::Key_Minus);
        }
        int wide = bar->pageStep();
        bool zoomedIn = false;
        for (int row : {chart->height() / 3, chart->height() / 5, chart->height() / 2, chart->height() * 2 / 3, 20}) {
            const QPoint from(chart->width() / 24, row), to(chart->width() * 5 / 6, row);
            QTest::mousePress(chart, Qt::LeftButton, {}, from);
            QMouseEvent drag(QEvent::MouseMove, to, chart->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(chart, &drag);
            wide = bar->pageStep();
            QTest::mouseRelease(chart, Qt::LeftButton, {}, to);
            if (bar->pageStep() < wide) {
                zoomedIn = true;
                break;
            }
        }
        QVERIFY2(zoomedIn && bar->pageStep() >= 10,
                 qPrintable(QString("page %1 after the drag, %2 before").arg(bar->pageStep()).arg(wide)));
        lock->click();
    }

    // The trader's horizontal line: the drawing-tools button of the shown chart
    // armed and a click into the plot make a blue line across it with its
    // price at the right edge; a drag moves it and the core's undo puts it back.
    void horizontalLineDraggedAndUndone()
    {
        QPointer<QWidget> chart = shownChart();
        QVERIFY(chart);
        CTranslator* texts = terminal.core->Translator();
        // The view holds still while the line is drawn, dragged and undone:
        // no auto-scroll step comes between the drag and the undo.
        QAbstractButton* lock = toolButton(chart, texts->translate("CTranslateGraphic", "G0086"));
        QVERIFY(lock);
        lock->click();
        send(CORE_CLEAR_UNDO);
        QAbstractButton* tool = toolButton(chart, QLatin1String(kLineName));
        QVERIFY(tool && tool->isCheckable());
        tool->click();
        QVERIFY(tool->isChecked());
        QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(chart->width() / 3, chart->height() / 2));
        // Made at once: the button is released for the next click.
        QVERIFY(!tool->isChecked());

        // Drawn with the chart's next refresh; on a loaded machine it has
        // taken twenty seconds to be told apart in the picture.
        DrawnLine drawn;
        QTRY_VERIFY2_WITH_TIMEOUT((drawn = findLine(window->grab().toImage(), chart)).row >= 0,
                                  "no blue line with its price at the right edge", 30000);
        const QString price = drawn.price;

        // Dragged down by the line itself: a lower price. A new tick may
        // refit the price scale between the picture and the press, so the
        // line is found again in a fresh picture before each try; a press
        // that missed it leaves no undo step and is simply tried again.
        int32_t steps = 0;
        for (int attempt = 0; attempt < 5 && steps == 0; ++attempt) {
            const DrawnLine now = findLine(window->grab().toImage(), chart);
            QVERIFY2(now.row >= 0, "the line went before it was dragged");
            const QPoint grip(chart->width() / 4, now.row);
            QTest::mousePress(chart, Qt::LeftButton, {}, grip);
            const QPoint to = grip + QPoint(0, 15);
            QMouseEvent drag(QEvent::MouseMove, to, chart->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(chart, &drag);
            QTest::mouseRelease(chart, Qt::LeftButton, {}, to);
            send(CORE_GET_UNDO_STEP_COUNT, &steps);
        }
        QCOMPARE(steps, 1);
        DrawnLine moved;
        QTRY_VERIFY_WITH_TIMEOUT((moved = findLine(window->grab().toImage(), chart)).row >= 0 && moved.price != price,
                                 30000);
        QVERIFY2(moved.price.toDouble() < price.toDouble(), qPrintable(moved.price + " after " + price));

        // The core's undo: the line is back at its price.
        send(CORE_DO_UNDO);
        QTRY_COMPARE_WITH_TIMEOUT(findLine(window->grab().toImage(), chart).price, price, 30000);
        send(CORE_GET_UNDO_STEP_COUNT, &steps);
        QCOMPARE(steps, 0);
        lock->click();
    }

    // Game mode off and on again through the core: every chart of the strip
    // starts over (ticks, no drawing tools, a short scroll range), the line
    // drawn above is gone, and the replay fills the charts again.
    void gameModeOffAndOnResetsTheCharts()
    {
        QWidget* area = strip();
        QVERIFY(area);
        const QList<QWidget*> charts = childrenOf(area, "CVGraphWidget");
        QVERIFY(charts.size() >= 2);
        QPointer<QWidget> chart = shownChart();
        QVERIFY(chart);
        QTRY_VERIFY_WITH_TIMEOUT(findLine(window->grab().toImage(), chart).row >= 0, 10000);
        CTranslator* texts = terminal.core->Translator();
        const auto range = [](QWidget* each) {
            const QScrollBar* bar = scrollBarOf(each);
            return bar ? QString("%1..%2 at %3").arg(bar->minimum()).arg(bar->maximum()).arg(bar->value())
                       : QString("no scroll bar");
        };

        QCOMPARE(send(CORE_SWITCH_GAME_OFF), 0);
        for (QWidget* each : charts)
            QCOMPARE(range(each), QString("0..60 at 0"));
        QCOMPARE(findLine(window->grab().toImage(), chart).row, -1);

        int32_t status = 1;
        QCOMPARE(send(CORE_INIT_GAME_MODE, &status), 0);
        QCOMPARE(status, 0);
        for (QWidget* each : charts) {
            QCOMPARE(range(each), QString("0..10 at 0"));
            // Back on ticks, without candles or the trade's auto-adjust.
            const QStringList calls = each->property("calls").toStringList();
            QVERIFY(calls.lastIndexOf(QStringLiteral("ResetPeriods")) >
                    calls.lastIndexOf(QStringLiteral("SwitchToGameMode 1")));
            for (const char* key : {"G0139", "G0107"}) {
                QAbstractButton* button = toolButton(each, texts->translate("CTranslateGraphic", key));
                QVERIFY2(!button || !button->isChecked(), key);
            }
        }
        QImage picture = window->grab().toImage();
        QCOMPARE(findLine(picture, chart).row, -1);

        // The terminal keeps running: the session is back in game mode and the
        // shown chart fills with the replayed ticks, drawn in its plot. The plot
        // follows the data at the chart's next refresh tick, so the ink is
        // waited for, not looked at once when the scroll range has grown.
        QTRY_COMPARE_WITH_TIMEOUT(terminal.State(widget), 2, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(scrollBarOf(chart)->maximum() >= 20, 30000);
        QVERIFY(chart->isVisible());
        const auto inkOf = [&](const QImage& shot) {
            const QPoint origin = chart->mapTo(window.data(), QPoint());
            int ink = 0;
            for (int x = origin.x(); x < origin.x() + chart->width() * 2 / 3 && x < shot.width(); ++x)
                for (int y = origin.y() + 20; y < origin.y() + chart->height() - 30 && y < shot.height(); ++y)
                    ink += (shot.pixel(x, y) & 0xffffff) == kLineBlue;
            return ink;
        };
        int ink = 0;
        QTRY_VERIFY2_WITH_TIMEOUT((ink = inkOf(picture = window->grab().toImage())) > 20,
                                  qPrintable(QString("only %1 pixels of the chart's line").arg(ink)), 15000);
        // The drawn line stays gone once the chart is filled again.
        QCOMPARE(findLine(picture, chart).row, -1);
    }

    void cleanupTestCase()
    {
        answer.stop();
        // The main window asks whether to leave with positions open.
        dialogs->queueBox(fxtest::CScriptedDialogs::click(0)); // "Yes"
        if (window)
            window->close();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 10000);
        if (terminal.core)
            QApplication::removeTranslator(terminal.core->Translator());
        terminal.Stop();
        dialogs.reset();
    }
};

QTEST_MAIN(TestChartTerminal)
#include "tst_chartterminal.moc"
