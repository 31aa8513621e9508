// The module tool bar: what fits and what goes behind the extend button,
// the extend panel's rows and colour, the vertical form, and hiding.
#include "modules/chart/kit/charttimings.h"
#include "modules/chart/kit/toolbar.h"

#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QImage>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Checks the layout and the show and hide timing of the tool bar on a small host window that is
// made anew for each test. Items are plain widgets added through item(), and the bar places them,
// hides those that do not fit or moves them into the extend panel. The timing tests move the real
// cursor, call the bar's mouse handler and wait for shortened timers. Bars are locals of a test,
// so they are gone before cleanup() deletes the host that is their parent.
class TestChartToolBar : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> host;

    // Makes a 20-pixel-high child of the host and appends it to the bar. Position 0 joins the
    // group that grows from the left edge, 1 the group that grows from the right.
    QWidget* item(CToolBar& bar, int width, int position = 0)
    {
        auto* widget = new QWidget(host.get());
        widget->resize(width, 20);
        bar.AddWidget(widget, position);
        return widget;
    }

private slots:
    void init()
    {
        // The delays are static and shared by the bars, so they are set before a test makes one.
        // The host is 50 pixels wide, too narrow for a 60-pixel item, and the cursor is parked
        // outside it so that no bar starts under the mouse.
        ChartTimings::toolBarHideMs = 20;
        ChartTimings::toolBarShowMs = 10;
        host = std::make_unique<QWidget>();
        host->setGeometry(100, 100, 50, 24);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        QCursor::setPos(0, 0);
    }
    void cleanup() { host.reset(); }

    void hidesWhatDoesNotFit_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QVector<bool>>("shown");
        QTest::addColumn<bool>("extend");
        // The first item starts at x 5, so three items of 60 need at least 185 pixels: 300 holds
        // them, 100 holds the first one, and 50 not even that.
        QTest::newRow("all fit") << 300 << QVector<bool>{true, true, true} << false;
        QTest::newRow("one fits") << 100 << QVector<bool>{true, false, false} << true;
        QTest::newRow("none fits") << 50 << QVector<bool>{false, false, false} << true;
    }
    void hidesWhatDoesNotFit()
    {
        QFETCH(int, width);
        QFETCH(QVector<bool>, shown);
        QFETCH(bool, extend);
        host->resize(width, 24);
        CToolBar bar(host.get());
        QList<QWidget*> widgets;
        for (int i = 0; i < 3; ++i)
            widgets << item(bar, 60);
        bar.OnResize();
        QCOMPARE(bar.size(), QSize(width, 24));
        // isHidden() reports what the bar did to the item itself, while isVisible() would also
        // depend on the parents.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(!widgets[i]->isHidden(), shown[i]);
        QCOMPARE(!bar.extendButton()->isHidden(), extend);
        QCOMPARE(widgets[0]->pos(), QPoint(5, 1));
    }

    void rightGroupFromTheRightEdge()
    {
        host->resize(300, 24);
        CToolBar bar(host.get());
        QWidget* right = item(bar, 40, 1);
        QWidget* second = item(bar, 30, 1);
        QWidget* left = item(bar, 50);
        // The first right item ends 2 pixels before the edge, at 300 - 40 - 2 = 258. The next one
        // leaves out those 42 pixels and a gap of 2, so it starts at 300 - 30 - 44 = 226.
        QCOMPARE(right->pos(), QPoint(300 - 40 - 2, 1));
        QCOMPARE(second->pos(), QPoint(300 - 30 - 44, 1));
        QCOMPARE(left->pos(), QPoint(5, 1));
    }

    void extendPanelRows()
    {
        CToolBar bar(host.get());
        bar.SetBackgroundColor(QColor(200, 30, 40));
        QList<QWidget*> widgets;
        for (int i = 0; i < 3; ++i)
            widgets << item(bar, 60);
        bar.OnResize();
        for (QWidget* widget : widgets)
            QVERIFY(widget->isHidden());
        // Closed (a click elsewhere) and opened again with no resize between,
        // the panel shows the same rows.
        for (int opening = 0; opening < 2; ++opening) {
            bar.extendButton()->click();
            QFrame* panel = bar.extendPanel();
            QVERIFY(panel->isVisible());
            for (QWidget* widget : widgets) {
                // Opening the panel makes it the parent of the items, so their positions below
                // count from the panel's corner.
                QCOMPARE(widget->parentWidget(), panel);
                QVERIFY(!widget->isHidden());
            }
            QCOMPARE(widgets[0]->pos(), QPoint(3, 3));
            // 3 + 60 and a gap of 6 give 69. A third item in that row would start at 135 and end
            // at 195, beyond the panel's 180, so it goes to a row 30 pixels lower.
            QCOMPARE(widgets[1]->pos(), QPoint(69, 3));
            QCOMPARE(widgets[2]->pos(), QPoint(5, 33));
            QCOMPARE(panel->size(), QSize(180, 59));
            // The open panel shows the bar's colour where no widget lies.
            const QImage picture = panel->grab().toImage();
            // The point lies right of the third item, which ends at x 64, and below the first row,
            // which ends at y 22.
            QCOMPARE(picture.pixelColor(150, 50), QColor(200, 30, 40));
            panel->hide();
        }
    }

    void verticalCompactWithoutItems()
    {
        CToolBar bar(host.get(), 0, 1);
        bar.OnResize();
        QCOMPARE(bar.size(), QSize(26, 12));
        item(bar, 20);
        bar.AddSeparator(0);
        item(bar, 20);
        // The empty bar's 12 pixels are 2 at the top and 10 at the end. Each item adds 20 + 2 and
        // the separator 10, which gives 66.
        QCOMPARE(bar.size(), QSize(26, 2 + 22 + 10 + 22 + 10));
    }

    void deletingAnItemKeepsTheWidget()
    {
        host->resize(300, 24);
        CToolBar bar(host.get());
        QPointer<QWidget> widget = item(bar, 60);
        bar.DeleteChildWidget(0);
        QCOMPARE(bar.itemCount(), 0);
        QVERIFY(widget && !widget->isHidden());
        QCOMPARE(widget->pos(), QPoint(5, 1));
        // An index past the end, on a bar that is already empty, has to be harmless.
        bar.DeleteChildWidget(3);
    }

    // Three bars whose hide timers start in this order and run out in it:
    // when the last one hid, the first two had their look.
    void hidingAfterTheMouseLeft()
    {
        host->resize(300, 24);
        CToolBar keeps(host.get(), 0);
        CToolBar combo(host.get(), 1);
        QComboBox* box = combo.AddCombo(0);
        box->addItems({"a", "b"});
        CToolBar hides(host.get(), 1);
        combo.show();
        hides.show();
        QCursor::setPos(host->mapToGlobal(QPoint(10, 10)));
        // The handler is given no event, so it has to work without reading one.
        for (CToolBar* bar : {&keeps, &combo, &hides})
            bar->mouseMoveEvent(nullptr);
        // Stands for an open drop-down list: the combo's bar must stay while it is open, and may
        // hide once activated() reports a choice.
        emit box->highlighted(1);
        QCursor::setPos(0, 0);
        QTRY_VERIFY(hides.isHidden());
        QVERIFY(keeps.isVisible());
        QVERIFY(combo.isVisible());
        emit box->activated(1);
        QTRY_VERIFY(combo.isHidden());
    }

    void showsAgainWhenTheMouseRests()
    {
        host->resize(300, 24);
        CToolBar bar(host.get(), 1);
        // A bar made with auto-hide starts hidden, which is why the previous test shows its own
        // bars explicitly.
        QVERIFY(bar.isHidden());
        QCursor::setPos(host->mapToGlobal(QPoint(10, 10)));
        bar.mouseMoveEvent(nullptr);
        QTRY_VERIFY(bar.isVisible());
        bar.SetShowEnable(0);
        bar.SetAutoHide(1);
        bar.mouseMoveEvent(nullptr);
        // Checked without waiting: with showing disabled the bar has to be hidden already when the
        // handler returns.
        QVERIFY(bar.isHidden());
    }
};

QTEST_MAIN(TestChartToolBar)
#include "tst_charttoolbar.moc"
