// The trade overlay in the whole terminal in game mode: the real main
// window, quote module, replay server, game-mode dealer, dealing plug-in and
// chart plug-in. A double click on the shown mini chart opens the dealing
// module's deal dialog; the deal, confirmed on its page in its own nested
// event loop, is executed once and shows on the chart as a trade line; a
// click selects the line, Delete opens the close dialog, and the closed
// position leaves the chart.
#include "core/i18n/translator.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/coremessages.h"
#include "modkit/testing/freeport.h"
#include "modkit/testing/scripteddialogs.h"
#include "modules/dealing/tests/terminal/terminalharness.h"
#include "modules/replayserver/gamemodefile.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/trade/trademodule.h"
#include "modules/chart/window/graphwidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

using namespace dealingtest;
using namespace terminaltest;
using namespace FileProcess;

namespace {
CVGraphModule* g_module = nullptr;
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

CModule* GetModule()
{
    return g_module;
}

class TestTradeTerminal : public QObject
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

    QString visible() { return QString::fromUtf8(terminal.Ask(TC_DIALOGS, widget).text); }
    QTreeWidget* tree()
    {
        TerminalCommand c = terminal.Ask(TC_WINDOW_PART, widget, 6);
        return terminal.last == 0 ? static_cast<QTreeWidget*>(static_cast<QWidget*>(c.image)) : nullptr;
    }
    CTradeModule& trade() { return g_module->trade(); }
    // The shown chart, filled with ticks, as the plug-in's window.
    CVGraphWidget* readyChart()
    {
        QWidget* chart = shownChart();
        if (!chart)
            return nullptr;
        if (!QTest::qWaitFor([&] { return scrollBarOf(chart) && scrollBarOf(chart)->maximum() >= 20; }, 30000))
            return nullptr;
        auto* graph = static_cast<CVGraphWidget*>(chart);
        g_module = graph->module();
        return graph;
    }
    // Clicks the visible deal or close dialog's main button; its
    // confirmation page runs in a nested loop and is answered there.
    bool confirmVisibleDialog(int modalsBefore)
    {
        auto* button = static_cast<QWidget*>(terminal.Ask(TC_DIALOGS, widget).image);
        if (!button || !QTest::qWaitFor([&] { return button->isEnabled(); }, 30000)) {
            qWarning() << "the deal button" << bool(button) << visible();
            return false;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        const bool confirmed = QTest::qWaitFor([&] { return terminal.Modals() == modalsBefore + 1; }, 30000);
        if (!confirmed)
            qWarning() << "no confirmation" << terminal.Modals() << modalsBefore << visible() << button->isEnabled()
                       << button->isVisible();
        return confirmed;
    }

    QWidget* limitDialog()
    {
        QList<QWidget*> widgets = QApplication::topLevelWidgets();
        for (QWidget* top : QApplication::topLevelWidgets())
            widgets += top->findChildren<QWidget*>();
        for (QWidget* candidate : widgets)
            if (candidate->isVisible() && isA(candidate, "CMyLimitDialog"))
                return candidate;
        return nullptr;
    }

    // "Place order" of the chart's menu, a take-profit far beyond the replay's swings set in the limit dialog.
    void placeTakeProfit()
    {
        dealFromTheChart();
        if (QTest::currentTestFailed())
            return;
        CVGraphWidget* chart = readyChart();
        CVGraphLayer* layer = chart->GetArea(0)->LayerAt(0);
        const QPoint at = layer->rcLayer.center();
        QTest::mouseClick(chart, Qt::RightButton, {}, at);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) && menu->isVisible());
        QAction* place = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Place order"))
                place = action;
        QVERIFY(place && place->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(place).center());
        QTRY_VERIFY_WITH_TIMEOUT(visible().contains(QStringLiteral("Limit")), 30000);
        QList<QWidget*> widgets = QApplication::topLevelWidgets();
        for (QWidget* top : QApplication::topLevelWidgets())
            widgets += top->findChildren<QWidget*>();
        QWidget* dialog = nullptr;
        for (QWidget* candidate : widgets)
            if (candidate->isVisible() && isA(candidate, "CMyLimitDialog"))
                dialog = candidate;
        QVERIFY(dialog);
        QAbstractButton* setAt = nullptr;
        QAbstractButton* confirm = nullptr;
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->text() == QStringLiteral("Set at"))
                setAt = button;
            if (button->isVisible() && button->text() == QStringLiteral("YES, change limits"))
                confirm = button;
        }
        QVERIFY(setAt && confirm);
        // A radio button reacts to a click on its mark.
        QTest::mouseClick(setAt, Qt::LeftButton, {}, QPoint(8, setAt->height() / 2));
        QVERIFY(setAt->isChecked());
        // A take-profit far beyond the replay's swings: the one offered is
        // three times the least distance at the dialog's opening, which the
        // dealer refuses ("Limit is bad") once the price has risen enough.
        QLineEdit* value = nullptr;
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
            if (isA(edit, "MyQLineEdit") && edit->isVisible() && edit->isEnabled())
                value = edit;
        QVERIFY(value);
        value->setFocus();
        value->selectAll();
        QTest::keyClicks(value, QStringLiteral("5000"));
        QCOMPARE(value->text().toDouble(), 5000.0);
        const int modals = terminal.Modals();
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(terminal.Modals(), modals + 1, 30000);
        QVERIFY2(QTest::qWaitFor([&] { return trade().orders().size() == 1; }, 30000),
                 terminal.Ask(TC_MODAL, nullptr, modals).text);
        QCOMPARE(terminal.Modals(), modals + 1);
        const QString title = trade().orders().front()->GetToolTipInfo();
        // The money value with its sign, which leads in English.
        QVERIFY2(title.startsWith(QStringLiteral("Take-Profit $ 5000.00")), qPrintable(title));
        chart->grab();
        QCOMPARE(int(layer->orders().size()), 1);
        QTRY_COMPARE(visible(), QString());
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
        // Long enough that the replay never ends during the test: a deal needs live prices.
        const int count = 6000;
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
        QVERIFY(
            terminal.Start({FX_MAINWINDOW_MODULE, FX_QUOTE_MODULE, FX_REPLAY_MODULE, FX_DEALER_MODULE, FX_CHART_MODULE,
                            "fxfix_windowtable", "fxfix_dealingterminal", "fxfix_dealingsubscriber"},
                           [](CCore& core) {
                               // The languages as the program chooses them: with no
                               // language files, its own English is current.
                               QApplication::installTranslator(core.Translator());
                               core.InsertCoreTranslations();
                               core.InitLanguage(false);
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
        // The trader deals through the deal dialog, not the order wizard.
        auto* dealMenu = window->findChild<QMenu*>(QStringLiteral("dealMenu"));
        QVERIFY(dealMenu);
        QAction* noWizard = nullptr;
        for (QAction* action : dealMenu->actions())
            if (action->text() == QStringLiteral("don't use wizard"))
                noWizard = action;
        QVERIFY(noWizard);
        noWizard->trigger();
        QVERIFY(noWizard->isChecked());
        // Pages in their own nested event loops, answered from inside them.
        TerminalCommand nested;
        std::memset(&nested, 0, sizeof(nested));
        nested.kind = TC_NESTED;
        nested.number = 1;
        QCOMPARE(terminal.Command(nested), 0);
    }

    // A deal from the dealing window's own menu shows on the chart. First: a deal
    // dialog opened through the dealing interface before any from the window
    // sometimes never gets its price (under load), which is the dealing module's.
    void dealFromTheDealingWindow()
    {
        CVGraphWidget* chart = readyChart();
        QVERIFY(chart);
        QVERIFY(trade().positions().empty());
        const int modals = terminal.Modals();
        QWidget* form = static_cast<QWidget*>(terminal.Ask(TC_WINDOW_PART, widget, 0).image);
        QVERIFY(form);
        QTest::mouseClick(form, Qt::RightButton, {}, QPoint(300, 30));
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) && menu->isVisible());
        QAction* open = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Position"))
                open = action;
        QVERIFY(open && open->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(open).center());
        QTRY_VERIFY_WITH_TIMEOUT(visible().contains(QStringLiteral("CMyQuarneDeal")), 30000);
        QVERIFY(confirmVisibleDialog(modals));
        QTRY_COMPARE_WITH_TIMEOUT(int(trade().positions().size()), 1, 30000);
        QCOMPARE(terminal.Modals(), modals + 1);
        const CTradePosition* line = trade().positions().front().get();
        QVERIFY2(line->title().startsWith(QStringLiteral("Bought ")), qPrintable(line->title()));
        QVERIFY(line->NameIs("EUR"));
        chart->grab();
        QCOMPARE(int(chart->GetArea(0)->LayerAt(0)->positions().size()), 1);
        QTRY_COMPARE(visible(), QString());
        closeFromTheChart();
    }

    // A double click on the chart opens the deal dialog; the deal goes once and its line shows.
    void dealFromTheChart()
    {
        CVGraphWidget* chart = readyChart();
        QVERIFY(chart);
        QTRY_COMPARE_WITH_TIMEOUT(int(trade().accounts().size()), 1, 30000);
        QCOMPARE(trade().GetAccName(0), QStringLiteral("GameMode"));
        QVERIFY(trade().positions().empty());
        const int modals = terminal.Modals();
        const QPoint inside(chart->width() / 3, chart->height() / 3);
        QTest::mouseDClick(chart, Qt::LeftButton, {}, inside);
        QTRY_VERIFY_WITH_TIMEOUT(visible().contains(QStringLiteral("CMyQuarneDeal")), 30000);
        QVERIFY(confirmVisibleDialog(modals));
        QTRY_COMPARE_WITH_TIMEOUT(tree()->topLevelItemCount(), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(int(trade().positions().size()), 1, 30000);
        // Once: one confirmation, one position.
        QCOMPARE(terminal.Modals(), modals + 1);
        QCOMPARE(tree()->topLevelItemCount(), 1);
        CTradePosition* line = trade().positions().front().get();
        QVERIFY2(
            QRegularExpression(QStringLiteral("^Bought [1-9][0-9]* at 1\\.[0-9]{4}$")).match(line->title()).hasMatch(),
            qPrintable(line->title()));
        QCOMPARE(line->GetToolTipInfo(), line->title());
        // The chart's layer draws it.
        chart->m_bTradeInSelftuning = true;
        chart->grab();
        CVGraphLayer* layer = chart->GetArea(0)->LayerAt(0);
        QCOMPARE(int(layer->positions().size()), 1);
        QVERIFY(line->lastLayer() == layer);
        QTRY_COMPARE(visible(), QString());
    }

    // A click selects the line, Delete opens the close dialog, and the closed position leaves the chart.
    void closeFromTheChart()
    {
        CVGraphWidget* chart = readyChart();
        QVERIFY(chart);
        QTRY_COMPARE_WITH_TIMEOUT(int(trade().positions().size()), 1, 30000);
        chart->m_bTradeInSelftuning = true;
        chart->grab();
        CVGraphLayer* layer = chart->GetArea(0)->LayerAt(0);
        CTradePosition* line = trade().positions().front().get();
        const QPoint on(layer->rcLayer.left() + layer->rcLayer.width() / 4, layer->CalcY(line->price));
        QVERIFY(layer->rcLayer.contains(on));
        QTest::mouseClick(chart, Qt::LeftButton, {}, on);
        QVERIFY(line->selected);
        const int modals = terminal.Modals();
        QTest::keyClick(chart, Qt::Key_Delete);
        QTRY_VERIFY_WITH_TIMEOUT(visible().contains(QStringLiteral("Close")), 30000);
        // The close dialog's price button closes at the current price.
        QAbstractButton* price = nullptr;
        QList<QWidget*> widgets = QApplication::topLevelWidgets();
        for (QWidget* top : QApplication::topLevelWidgets())
            widgets += top->findChildren<QWidget*>();
        for (QWidget* dialog : widgets)
            if (dialog->isVisible() && isA(dialog, "QuarneCloseInst"))
                for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
                    if (isA(button, "CTevoFrame") && button->isVisible())
                        price = button;
        QVERIFY(price);
        QTRY_VERIFY_WITH_TIMEOUT(price->isEnabled(), 30000);
        QTest::mouseClick(price, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(terminal.Modals(), modals + 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(tree()->topLevelItemCount(), 0, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(trade().positions().empty(), 30000);
        chart->grab();
        QVERIFY(layer->positions().empty());
    }

    // "Place order" of the chart's menu opens the limit dialog in its own loop; the take-profit set there shows on the chart.
    void takeProfitFromTheChart()
    {
        placeTakeProfit();
        if (QTest::currentTestFailed())
            return;
        closeFromTheChart();
        QTRY_VERIFY_WITH_TIMEOUT(trade().orders().empty(), 30000);
    }

    // A take-profit beyond the shown prices is pinned to the chart's edge as
    // a picture; a double click on that picture asks to change the limits of
    // the position, as on a line in view, and never opens a new deal.
    void doubleClickOnAPinnedTakeProfit()
    {
        placeTakeProfit();
        if (QTest::currentTestFailed())
            return;
        CVGraphWidget* chart = readyChart();
        CVGraphLayer* layer = chart->GetArea(0)->LayerAt(0);
        // The value range follows the candles only, so the far limit leaves it.
        chart->m_bTradeInSelftuning = false;
        chart->grab();
        QCOMPARE(int(layer->orders().size()), 1);
        CTradeOrder* order = layer->orders().front();
        QVERIFY2(order->offscreen != 0, "the take-profit is in view");
        const QRect& r = layer->rcLayer;
        const int x0 = r.right() + 1 - chart->m_nRightScaleWidth - r.left();
        const int top = order->offscreen == 2 ? 16 : r.bottom() - r.top() - 15;
        const QPoint on(x0 + 4, top + 4);
        const int modals = terminal.Modals();
        QTest::mouseDClick(chart, Qt::LeftButton, {}, on);
        QTRY_VERIFY2_WITH_TIMEOUT(limitDialog() || !visible().isEmpty(), qPrintable(visible()), 30000);
        QVERIFY2(limitDialog(), qPrintable(visible()));
        QVERIFY2(!visible().contains(QStringLiteral("Make a trade")), qPrintable(visible()));
        // Left without a change: no request reaches the dealer.
        QWidget* dialog = limitDialog();
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!limitDialog(), 30000);
        QCOMPARE(terminal.Modals(), modals);
        QCOMPARE(int(trade().positions().size()), 1);
        closeFromTheChart();
        QTRY_VERIFY_WITH_TIMEOUT(trade().orders().empty(), 30000);
    }

    // Open and close again and again: every cycle one deal, one close, the terminal still running.
    void severalCycles()
    {
        for (int cycle = 0; cycle < 3; ++cycle) {
            dealFromTheChart();
            if (QTest::currentTestFailed())
                return;
            closeFromTheChart();
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(window && window->isVisible());
    }

    void cleanupTestCase()
    {
        answer.stop();
        // The main window asks whether to leave with positions open.
        dialogs->queueBox(fxtest::CScriptedDialogs::click(0)); // "Yes"
        if (window)
            window->close();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 30000);
        if (terminal.core)
            QApplication::removeTranslator(terminal.core->Translator());
        terminal.Stop();
        dialogs.reset();
    }
};

QTEST_MAIN(TestTradeTerminal)
#include "tst_tradeterminal.moc"
