// The chart window's own share of the keys, the mouse and the module's
// custom events, with its selection queries and deletions, through the real
// core: windows of the plug-in holding a fixture candle series.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/linestudyrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/scripteddialogs.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/customevent.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/dropcustomevent.h"
#include "modules/chart/window/autoscrollproperty.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/likewidget.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

using chartwindowtest::ChartRig;

namespace {
// recordPointer() is a free function and has no test object to write to, so the positions it
// receives are collected here; init() empties the list.
QList<QPoint> g_moved;
// Takes the place of the window's own way of moving the pointer, so a test can read the wanted
// position without moving the real cursor. Positions are global.
void recordPointer(const QPoint& global)
{
    g_moved << global;
}

// Gives null for a window without sources. A first source must hold at least one series, since
// front() on an empty list is undefined.
CVPrimitive* firstSeries(CVGraphWidget* window)
{
    return window->m_indicators.empty() ? nullptr : window->m_indicators.front()->primitives().front();
}
} // namespace

// A test gets a laid-out window from chart(), sends it events directly and reads the outcome from
// the scroll bar, the window's counters and its calls() log. Messages that leave the window are
// counted by the fixtures of the main window and the candle series. The rig is shared by the run
// and reset before each test.
class TestChartInput : public QObject
{
    Q_OBJECT

    // The defaults document is a core XML document.
    std::unique_ptr<fxtest::XercesScope> xerces;
    std::unique_ptr<ChartRig> rig;

    // Asks the fixture main window how often it has received a message. Tests compare two
    // readings, so earlier traffic does not matter.
    int mainCount(int message)
    {
        ChartMainCommand command;
        // The record is plain data with more fields than are set here, so it is cleared first.
        std::memset(&command, 0, sizeof(command));
        command.kind = CMC_COUNT;
        command.number = message;
        void* main = rig->core().FirstInterface(iface::MainWindow, iface::OwnerTolmar, "");
        return rig->core().SendMessage(main, CHARTFIX_MAIN_COMMAND, FX_WPARAM(&command), 0);
    }

    // A laid-out window of 800 x 400 with a candle series of that many points.
    CVGraphWidget* chart(int points = 500, int flag = 0)
    {
        // The number of points is set first, because the series added below is made from it.
        rig->candleCommand(CSC_SET_POINTS, points);
        CVGraphWidget* window = rig->create(flag);
        if (!window)
            return nullptr;
        window->resize(800, 400);
        if (rig->addInstrument(window, "EUR/USD") != 0)
            return nullptr;
        // Rendering the window at once completes its layout, so tests can read layer rectangles
        // and visible slots without waiting for a paint event.
        window->grab();
        return window;
    }

    // The local and global positions describe the same point, since the window may use either one.
    void press(CVGraphWidget* window, Qt::MouseButton button, const QPoint& at)
    {
        QMouseEvent event(QEvent::MouseButtonPress, at, window->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(window, &event);
    }
    void release(CVGraphWidget* window, Qt::MouseButton button, const QPoint& at)
    {
        // After the release no button is held, so the set of pressed buttons is empty while the
        // released button is still named.
        QMouseEvent event(QEvent::MouseButtonRelease, at, window->mapToGlobal(at), button, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(window, &event);
    }
    // Qt names no button for a move; a drag is recognised by the held buttons, so a marking test
    // has to pass the left one.
    void move(CVGraphWidget* window, const QPoint& at, Qt::MouseButtons buttons = Qt::NoButton)
    {
        QMouseEvent event(QEvent::MouseMove, at, window->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(window, &event);
    }
    // The first x of the plot whose marked slot is the given one; -1 when none.
    static int xOfSlot(CVGraphWidget* window, int slot)
    {
        // The window's own mapping is asked column by column, so the tests hold no second copy of
        // the slot geometry.
        for (int x = 0; x < window->width(); ++x)
            if (window->ZoomSlotAt(x) == slot)
                return x;
        return -1;
    }

private slots:
    void initTestCase()
    {
        xerces = std::make_unique<fxtest::XercesScope>();
        rig = std::make_unique<ChartRig>();
        QVERIFY(rig->valid());
        // Shown once for the run: Qt sends no repaints to widgets that are not visible, and the
        // key test counts paints.
        rig->host()->show();
    }
    void cleanupTestCase()
    {
        rig.reset();
        xerces.reset();
    }
    void init()
    {
        rig->reset();
        g_moved.clear();
    }

    // ---- keys ----------------------------------------------------------------

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // 0: value moves by delta; 1: value at the minimum; 2: value at the maximum; 3: the page shrinks;
        // 4: the page grows; 5: nothing moves.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QString>("call");
        // Full rebuilds of the slots the key costs: scroll and zoom keep them.
        QTest::addColumn<unsigned>("rebuilds");
        // Two keys share the zoom-in action; the number after "ZoomUndo" tells the direction, 0
        // for in and 1 for out.
        QTest::newRow("plus zooms in") << int(Qt::Key_Plus) << 0 << 3 << 0 << "ZoomUndo 0" << 0u;
        QTest::newRow("equals zooms in") << int(Qt::Key_Equal) << 0 << 3 << 0 << "ZoomUndo 0" << 0u;
        QTest::newRow("minus zooms out") << int(Qt::Key_Minus) << 0 << 4 << 0 << "ZoomUndo 1" << 0u;
        // Starting from 300, page up goes to 400 and page down to 200.
        QTest::newRow("page up later") << int(Qt::Key_PageUp) << 0 << 0 << 100 << "" << 0u;
        QTest::newRow("page down earlier") << int(Qt::Key_PageDown) << 0 << 0 << -100 << "" << 0u;
        QTest::newRow("home") << int(Qt::Key_Home) << 0 << 1 << 0 << "" << 0u;
        QTest::newRow("end") << int(Qt::Key_End) << 0 << 2 << 0 << "" << 0u;
        QTest::newRow("left") << int(Qt::Key_Left) << 0 << 0 << -1 << "" << 0u;
        QTest::newRow("alt left") << int(Qt::Key_Left) << int(Qt::AltModifier) << 0 << -10 << "" << 0u;
        // With Ctrl the arrows do what Home and End do; with Alt they move by 10 instead of 1.
        QTest::newRow("ctrl left") << int(Qt::Key_Left) << int(Qt::ControlModifier) << 1 << 0 << "" << 0u;
        QTest::newRow("right") << int(Qt::Key_Right) << 0 << 0 << 1 << "" << 0u;
        QTest::newRow("alt right") << int(Qt::Key_Right) << int(Qt::AltModifier) << 0 << 10 << "" << 0u;
        QTest::newRow("ctrl right") << int(Qt::Key_Right) << int(Qt::ControlModifier) << 2 << 0 << "" << 0u;
        // A key without a meaning of its own moves nothing, yet it costs a full rebuild where the
        // scroll and zoom keys cost none.
        QTest::newRow("other key") << int(Qt::Key_Q) << 0 << 5 << 0 << "" << 1u;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, kind);
        QFETCH(int, delta);
        QFETCH(QString, call);
        QFETCH(unsigned, rebuilds);
        CVGraphWidget* window = chart();
        QVERIFY(window);
        CTimeScrollBar* bar = window->GetScrollBar();
        // A page in the middle of the history, so that every move has room; the
        // auto-scroll would bring the newest candle back.
        window->GetTimeScale()->autoScroll = false;
        window->ChangeZoom(-100);
        window->ApplyScrollValue(300);
        // Repaints asked for by the setup are delivered now, so that they are not charged to the
        // key.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const int value = bar->value();
        const int page = bar->m_nScreenDataPoints;
        // Confirms the starting point: without it a clamped scroll would make the deltas below
        // meaningless.
        QCOMPARE(value, 300);
        // The counters run on from the window's creation, so the values before the key are kept
        // and differences are compared.
        const unsigned rebuilt = window->m_nPositionRebuilds, updated = window->m_nPageUpdates;
        const unsigned paints = window->m_nPaintSerial;
        // One press with its modifiers, without the presses of the modifier keys themselves.
        QKeyEvent keyEvent(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QApplication::sendEvent(window, &keyEvent);
        switch (kind) {
        case 0:
            QCOMPARE(bar->value(), value + delta);
            break;
        case 1:
            QCOMPARE(bar->value(), bar->minimum());
            break;
        case 2:
            QCOMPARE(bar->value(), bar->maximum());
            break;
        case 3:
            // The result is cut to a whole number: a page of 100 would become 76 here and 130 when
            // zooming out.
            QCOMPARE(bar->m_nScreenDataPoints, int(page / 1.3));
            break;
        case 4:
            QCOMPARE(bar->m_nScreenDataPoints, int(page * 1.3));
            break;
        default:
            QCOMPARE(bar->value(), value);
            QCOMPARE(bar->m_nScreenDataPoints, page);
        }
        if (!call.isEmpty())
            QVERIFY(window->calls().contains(call));
        // One update of the slots for the key, one paint for it and the bar's own change.
        QCOMPARE(window->m_nPositionRebuilds - rebuilt, rebuilds);
        // Each key updates the slots exactly once, either by a rebuild or by a page update: 0 + 1
        // for scroll and zoom, 1 + 0 for the other key. Handling both the key and the bar's change
        // signal separately would give 2.
        QCOMPARE(window->m_nPositionRebuilds - rebuilt + window->m_nPageUpdates - updated, 1u);
        // Nothing is painted inside the key handler; it may only ask for a repaint.
        QCOMPARE(window->m_nPaintSerial, paints);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        // The requests from the key and from the bar merge into one paint. None at all is accepted
        // too.
        QVERIFY(window->m_nPaintSerial - paints <= 1);
        rig->destroy(window);
    }

    void selectAllKeys()
    {
        CVGraphWidget* window = chart(100);
        QVERIFY(window);
        CVPrimitive* series = firstSeries(window);
        // Lowered first, so that finding it raised below proves the key did it.
        window->m_bInputRedraw = false;
        QTest::keyClick(window, Qt::Key_A);
        // The bare letter selects nothing, although it still asks for a redraw.
        QVERIFY(!series->selected);
        QVERIFY(window->m_bInputRedraw);
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(series->selected);
        rig->destroy(window);
    }

    void deleteKeyAndCurrencySwitch()
    {
        CVGraphWidget* window = chart(100);
        QVERIFY(window);
        const int named = mainCount(MWI_CHANGE_NAME_DATA_COMPONENT);
        QTest::keyClick(window, Qt::Key_Delete);
        // Deleting reports to the main window once, however many parts the handler has.
        QCOMPARE(mainCount(MWI_CHANGE_NAME_DATA_COMPONENT) - named, 1);
        const bool pictures = window->module()->currencyPictures();
        // The brace key flips a setting of the module, not of the window.
        QTest::keyClick(window, Qt::Key_BraceLeft, Qt::ShiftModifier);
        QCOMPARE(window->module()->currencyPictures(), !pictures);
        // A second press flips it back, because the module is shared with the tests that follow.
        QTest::keyClick(window, Qt::Key_BraceLeft, Qt::ShiftModifier);
        rig->destroy(window);
    }

    void keysDuringConstruction()
    {
        CVGraphWidget* window = chart(100);
        QVERIFY(window);
        CTimeScrollBar* bar = window->GetScrollBar();
        // Puts the window into the state of a tool being drawn, without drawing one: the flag is
        // up and the scroll bar is locked.
        window->m_bCreatingLS = true;
        bar->setEnabled(false);
        const int value = bar->value();
        const unsigned rebuilds = window->m_nPositionRebuilds;
        QTest::keyClick(window, Qt::Key_Home);
        QTest::keyClick(window, Qt::Key_Plus);
        // Home and Plus are swallowed: the bar stays put, no slots are rebuilt, and the
        // construction goes on.
        QCOMPARE(bar->value(), value);
        QCOMPARE(window->m_nPositionRebuilds, rebuilds);
        QVERIFY(window->m_bCreatingLS);
        // Escape is the way out; it has to unlock the bar as well, or the window could no longer
        // be scrolled.
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!window->m_bCreatingLS);
        QVERIFY(bar->isEnabled());
        rig->destroy(window);
    }

    // ---- mouse ---------------------------------------------------------------

    void zoomMarking_data()
    {
        QTest::addColumn<int>("span");
        QTest::addColumn<bool>("zooms");
        // Both ends count, so a span of 8 covers nine slots and a span of 9 covers ten, the
        // smallest range that zooms. A negative span marks from right to left.
        QTest::newRow("nine slots") << 8 << false;
        QTest::newRow("ten slots") << 9 << true;
        QTest::newRow("ten slots leftwards") << -9 << true;
    }
    void zoomMarking()
    {
        QFETCH(int, span);
        QFETCH(bool, zooms);
        CVGraphWidget* window = chart();
        QVERIFY(window);
        CTimeScrollBar* bar = window->GetScrollBar();
        const CVGraphLayer* layer = window->GetAnyPrimitiveLayer();
        // The marking starts in the middle of the page and goes up to 9 slots either way. With 21
        // visible slots it starts at offset 10 and reaches 1 or 19, still on the page.
        QVERIFY(layer && layer->visibleSlots > 20);
        const int first = layer->firstSlot + layer->visibleSlots / 2;
        // The columns are looked up before the press, while the page is certainly the one just
        // laid out.
        const int from = xOfSlot(window, first), to = xOfSlot(window, first + span);
        QVERIFY(from >= 0 && to >= 0);
        const int page = bar->m_nScreenDataPoints, value = bar->value();
        press(window, Qt::LeftButton, QPoint(from, 100));
        QCOMPARE(window->m_bZoomDrag, 1);
        // The first slot stays where the button went down; only the last one follows the pointer.
        QCOMPARE(window->m_nZoomFirst, first);
        move(window, QPoint(to, 100), Qt::LeftButton);
        QCOMPARE(window->m_nZoomLast, first + span);
        // No tool tip while a range is marked.
        QVERIFY(window->GetToolTipInfo(window->m_pZoomInButton->parentWidget()->pos() +
                                       window->m_pZoomInButton->geometry().center())
                    .isEmpty());
        release(window, Qt::LeftButton, QPoint(to, 100));
        QCOMPARE(window->m_bZoomDrag, 0);
        if (zooms) {
            // The new page is exactly the marked range.
            QCOMPARE(bar->m_nScreenDataPoints, 10);
            // The bar's value is one past the last slot shown, whichever end was marked first. If
            // marking starts at slot 240, a span of 9 ends at 249 and gives 250, a span of -9
            // gives 241.
            QCOMPARE(bar->value(), std::max(first, first + span) + 1);
            QVERIFY(window->calls().contains("ZoomUndo 2"));
        } else {
            // Too short a range is dropped, and page and position stay as they were.
            QCOMPARE(bar->m_nScreenDataPoints, page);
            QCOMPARE(bar->value(), value);
        }
        rig->destroy(window);
    }

    void pressWithSelection()
    {
        CVGraphWidget* window = chart(100);
        QVERIFY(window);
        CVPrimitive* series = firstSeries(window);
        // The property request goes to the series' own component, so it is counted there and not
        // at the main window.
        const int shown = rig->candleCount(CORE_SHOW_PROPERTY);
        // Shift keeps the selection the test made.
        series->SetSelected(true);
        QMouseEvent event(QEvent::MouseButtonPress, QPoint(200, 100), window->mapToGlobal(QPoint(200, 100)),
                          Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(window, &event);
        QVERIFY(window->m_bInputRedraw);
        // A press that works on a selection must not start marking a zoom range as well.
        QCOMPARE(window->m_bZoomDrag, 0);
        // Kept before the second press, which would otherwise be part of the same difference.
        const int sent = rig->candleCount(CORE_SHOW_PROPERTY) - shown;
        // A tester series asks for no page.
        series->tester = true;
        QApplication::sendEvent(window, &event);
        // The same event is sent again to the same selection; the tester mark alone keeps the
        // count from growing.
        QCOMPARE(rig->candleCount(CORE_SHOW_PROPERTY) - shown, sent);
        series->tester = false;
        release(window, Qt::LeftButton, QPoint(200, 100));
        QCOMPARE(sent, 1);
        rig->destroy(window);
    }

    void rightPress()
    {
        CVGraphWidget* window = chart(100);
        QVERIFY(window);
        window->CreateArea(-1);
        // The new area has no usable rectangle until the window has been laid out again.
        window->grab();
        const QRect lower = window->GetArea(1)->rect;
        press(window, Qt::RightButton, lower.center());
        // The area under the pointer becomes the current one already on the press, before the menu
        // that the release opens.
        QCOMPARE(window->m_nCurrentArea, 1);
        release(window, Qt::RightButton, lower.center());
        // During a tool's construction the right button cancels it.
        window->m_bCreatingLS = true;
        press(window, Qt::RightButton, lower.center());
        // The press alone ends the construction; no release is sent here.
        QVERIFY(!window->m_bCreatingLS);
        rig->destroy(window);
    }

    void clampDuringConstruction()
    {
        CVGraphWidget* window = chart(100);
        QVERIFY(window);
        window->m_movePointer = recordPointer;
        // The scale at the right edge is not part of the plot, so its width sets the limit for the
        // pointer.
        const int w = window->width(), right = window->m_nRightScaleWidth;
        // This point is five columns inside the scale. Outside a construction the pointer may go
        // there freely.
        move(window, QPoint(w - 1 - right + 5, 100));
        QVERIFY(g_moved.isEmpty());
        window->m_bCreatingLS = true;
        move(window, QPoint(w - 1 - right + 5, 100));
        QCOMPARE(g_moved.size(), 1);
        // The pointer is sent back to the column just left of the scale and keeps its row. In a
        // window 800 wide with a scale of 60, column 744 would become 738.
        QCOMPARE(window->mapFromGlobal(g_moved.front()), QPoint(w - 2 - right, 100));
        window->m_bCreatingLS = false;
        rig->destroy(window);
    }

    void toolTipOfButton()
    {
        CVGraphWidget* window = chart(100);
        QVERIFY(window);
        QToolButton* zoomIn = window->m_pZoomInButton;
        QVERIFY(zoomIn && zoomIn->parentWidget());
        // The button's geometry is relative to its panel, so the panel's position is added to
        // reach window coordinates.
        const QPoint over = zoomIn->parentWidget()->pos() + zoomIn->geometry().center();
        QCOMPARE(window->GetToolTipInfo(over), zoomIn->toolTip());
        // Without this check two empty texts would also compare as equal.
        QVERIFY(!zoomIn->toolTip().isEmpty());
        rig->destroy(window);
    }

    void enterCursor_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("shape");
        QTest::newRow("a series of points") << 100 << int(Qt::BitmapCursor);
        // A single point gives no span to draw a tool on, so the cursor says no instead of showing
        // the tool's picture.
        QTest::newRow("a single point") << 1 << int(Qt::ForbiddenCursor);
    }
    void enterCursor()
    {
        QFETCH(int, points);
        QFETCH(int, shape);
        CVGraphWidget* window = chart(points);
        QVERIFY(window);
        // Stands for a pressed tool button; the cursor is chosen when the pointer enters the
        // window.
        window->m_bLSButtonState = true;
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(window, &enter);
        QCOMPARE(int(window->cursor().shape()), shape);
        window->m_bLSButtonState = false;
        QApplication::sendEvent(window, &enter);
        // With the button state cleared, the next entry has to remove the tool's cursor again.
        QCOMPARE(int(window->cursor().shape()), int(Qt::ArrowCursor));
        rig->destroy(window);
    }

    // ---- custom events -------------------------------------------------------

    void deleteAreaEvent_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("a window") << 0 << true;
        QTest::newRow("a static window") << 1 << false;
    }
    void deleteAreaEvent()
    {
        QFETCH(int, flag);
        QFETCH(bool, deleted);
        // Catches message boxes and keeps their texts, so that the refusal in the static window
        // does not wait for a user.
        fxtest::CScriptedDialogs dialogs;
        CVGraphWidget* window = chart(100, flag);
        QVERIFY(window);
        const int area = window->CreateArea(-1);
        // A tester series in the new area.
        CVPrimitive* tester = window->AddIndicator(nullptr)->AddPrimitive(window->GetArea(area)->LayerAt(0), 0, 0,
                                                                            PT_LINE);
        // The tester mark must not protect the area: in an ordinary window the area goes although
        // it holds such a series.
        tester->tester = true;
        CustomEvent event(CustomEvent::DeleteObject, area);
        QApplication::sendEvent(window, &event);
        QCOMPARE(window->GetAreaCount(), deleted ? 1 : 2);
        // The ordinary window deletes without a word; the static one refuses and says so exactly
        // once.
        QCOMPARE(dialogs.boxes().size(), deleted ? 0 : 1);
        if (!deleted)
            QCOMPARE(dialogs.boxes().front().text, rig->module()->tr("G0145"));
        rig->destroy(window);
    }

    void deletePrimitiveEvent()
    {
        CVGraphWidget* window = chart(100);
        QVERIFY(window);
        const int area = window->CreateArea(-1);
        CVIndicator* source = window->AddIndicator(nullptr);
        CVPrimitive* line = source->AddPrimitive(window->GetArea(area)->LayerAt(0), 0, 0, PT_LINE);
        // Counted with the new source included, so that one less means this source is gone.
        const int sources = window->GetIndicatorCount();
        // The series travels as a pointer in the event; it must not be touched after the event has
        // been handled.
        CustomEvent event(CustomEvent::DeletePrimitive, 0, line);
        QApplication::sendEvent(window, &event);
        // The line was the source's only series, and an empty source does not stay in the window.
        QCOMPARE(window->GetIndicatorCount(), sources - 1);
        // The area kept one empty layer; the series of the first stays.
        QCOMPARE(window->GetArea(area)->GetLayerCount(), 1);
        QVERIFY(firstSeries(window));
        rig->destroy(window);
    }

    void timeFrameMenuEvent()
    {
        CVGraphWidget* window = chart(100);
        QVERIFY(window);
        CustomEvent event(CustomEvent::TimeFrameMenu, 0);
        QApplication::sendEvent(window, &event);
        // The event returns while the menu is still open, which lets its entries and position be
        // read here.
        QMenu* menu = window->timeFrameMenu();
        QVERIFY(menu);
        const QList<QAction*> actions = menu->actions();
        QCOMPARE(actions.size(), 6);
        QStringList texts;
        for (QAction* action : actions) {
            QVERIFY(action->isCheckable());
            texts << action->text();
        }
        QStringList expected;
        for (const char* key : {"G0128", "G0129", "G0130", "G0131", "G0132", "G0133"})
            expected << rig->module()->tr(key);
        QCOMPARE(texts, expected);
        // The entry's position stands for the span: a new area has the first one checked, and
        // triggering the second sets timeFrame to 1.
        QVERIFY(actions[0]->isChecked());
        QVERIFY(!actions[1]->isChecked());
        if (window->m_pViewQuotesButton) {
            const QRect button = window->m_pViewQuotesButton->rect();
            // A widget's own rectangle starts at 0, 0 and its bottom is the height less one, so
            // the menu is expected at 4 and the full height.
            QCOMPARE(menu->pos(), window->mapToGlobal(QPoint(button.left() + 4, button.bottom() + 1)));
        }
        // Closing hides the menu but keeps its actions, so one can still be triggered below.
        menu->close();
        // An entry sets the top area's span.
        actions[1]->trigger();
        QCOMPARE(window->GetArea(0)->timeFrame, 1);
        rig->destroy(window);
    }

    void dropEventOnlyLogs()
    {
        CVGraphWidget* window = chart(100);
        QVERIFY(window);
        // A repaint left over from the setup is delivered first, so it cannot disturb the
        // comparison of rebuilds.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const unsigned rebuilds = window->m_nPositionRebuilds;
        CustomEvent event(CustomEvent::Drop, 0);
        QApplication::sendEvent(window, &event);
        // Handling this event leaves the slots alone; its one visible trace here is the log entry.
        QCOMPARE(window->m_nPositionRebuilds, rebuilds);
        QVERIFY(window->calls().contains("DropEvent"));
        rig->destroy(window);
    }

    // ---- menus -----------------------------------------------------------------

    void contextMenu_data()
    {
        QTest::addColumn<bool>("series");
        QTest::addColumn<QStringList>("entries");
        // An empty string in the expected list stands for a separator.
        QTest::newRow("without series") << false << QStringList({"C0010CopyToClip", "G0151"});
        QTest::newRow("with series") << true
                                     << QStringList({"C0046ZoomIN", "C0047ZoomOut", "", "C0010CopyToClip", "G0151"});
    }
    void contextMenu()
    {
        QFETCH(bool, series);
        QFETCH(QStringList, entries);
        // The first row needs a window without any source, so it does not go through chart(); the
        // size is then set below.
        CVGraphWidget* window = series ? chart(100) : rig->create();
        QVERIFY(window);
        window->resize(800, 400);
        // The menu belongs to the release of the right button, not to its press.
        release(window, Qt::RightButton, QPoint(100, 100));
        QMenu* menu = window->contextMenu();
        QVERIFY(menu);
        QStringList texts;
        for (QAction* action : menu->actions()) {
            // A separator is recorded as an empty text, so that the number of texts stays in step
            // with the index into the expected entries.
            texts << (action->isSeparator() ? QString() : action->text());
            if (!action->isSeparator())
                QCOMPARE(action->text(), rig->module()->tr(entries[texts.size() - 1].toLatin1().constData()));
            if (!action->isSeparator())
                QVERIFY(!action->icon().isNull());
        }
        QCOMPARE(texts.size(), entries.size());
        // The place of the click is remembered, since slots started from the menu work on what
        // lies under it.
        QCOMPARE(window->m_ptContextMenu, QPoint(100, 100));
        menu->close();
        rig->destroy(window);
    }

    void clipboardPicture()
    {
        CVGraphWidget* window = chart(100);
        QVERIFY(window);
        // Emptied first, so a picture from elsewhere cannot pass for the window's own.
        QApplication::clipboard()->clear();
        window->OnBnClickedClipboard();
        const QImage image = QApplication::clipboard()->image();
        QCOMPARE(image.size(), window->size());
        rig->destroy(window);
    }

    void showCandlesOnTicks()
    {
        fxtest::CScriptedDialogs dialogs;
        CVGraphWidget* window = chart(100);
        QVERIFY(window);
        // Marks the data as having no candles to show.
        window->m_bNoCandles = true;
        window->OnClickShowCandle();
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.boxes().front().text, rig->module()->tr("EX0415"));
        QVERIFY(!window->m_bShowCandles);
        // The button is checked as well as the state, because a click may already have pressed it
        // in before the request was refused.
        QVERIFY(!window->m_pShowCandlesButton->isChecked());
        rig->destroy(window);
    }

    // Slots nothing connects, reached through the meta-object.
    void unconnectedSlots()
    {
        fxtest::CScriptedDialogs dialogs;
        CVGraphWidget* window = chart(100);
        QVERIFY(window);
        // The slots read the current area and the menu point, which a real click would have set
        // before.
        window->m_nCurrentArea = 0;
        window->m_ptContextMenu = QPoint(100, 100);
        QAction first(nullptr);
        first.setData(0);
        const int alerts = mainCount(ALERT_LAST);
        // The slot is found by name at run time, so a renamed slot or a changed parameter fails
        // here and not in the compiler. The call is direct, and its effects can be checked on the
        // next line.
        QVERIFY(QMetaObject::invokeMethod(window, "OnMenuAlertActivated", Q_ARG(QAction*, &first)));
        QCOMPARE(mainCount(ALERT_LAST) - alerts, 1);
        // An index past the instruments sends nothing.
        first.setData(5);
        QVERIFY(QMetaObject::invokeMethod(window, "OnMenuAlertActivated", Q_ARG(QAction*, &first)));
        QCOMPARE(mainCount(ALERT_LAST) - alerts, 1);
        QVERIFY(QMetaObject::invokeMethod(window, "OnBnClickedSelectMenu"));
        QVERIFY(window->m_pLastToolMenu);
        // The same pointer holds whichever tool menu was opened last, so each menu is checked and
        // closed before the next slot runs.
        QCOMPARE(window->m_pLastToolMenu->actions().size(), 1);
        window->m_pLastToolMenu->close();
        QVERIFY(QMetaObject::invokeMethod(window, "OnBnClickedPropertiesMenu"));
        QVERIFY(window->m_pLastToolMenu);
        QCOMPARE(window->m_pLastToolMenu->actions().size(), 3);
        window->m_pLastToolMenu->close();
        QVERIFY(QMetaObject::invokeMethod(window, "OnBnClickedDealButtonMenu"));
        // The deal menu answers with a message box instead of a menu.
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.boxes().front().text, rig->module()->tr("Tr0177"));
        // A menu action without an index is passed over.
        QAction zoom(nullptr);
        QVERIFY(QMetaObject::invokeMethod(window, "activatedComponentMenu", Q_ARG(QAction*, &zoom)));
        // The count is still 1, so the action without an index did not bring up a message of its
        // own.
        QCOMPARE(dialogs.boxes().size(), 1);
        QVERIFY(QMetaObject::invokeMethod(window, "OnBnClickedLastCandleIndicator"));
        // The milestone carries the translated name of the command, hence the lookup through the
        // module.
        QVERIFY(window->calls().contains("UndoMilestone " + rig->module()->tr("G0033")));
        rig->destroy(window);
    }

    // The properties slot asks for the series under the context-menu point
    // or a selected one; only without either is the window's page shown.
    void propertiesOfTheSeriesUnderTheMenu_data()
    {
        QTest::addColumn<bool>("onSeries");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("pages");
        QTest::newRow("on the series") << true << false << 0;
        QTest::newRow("on empty space") << false << false << 1;
        QTest::newRow("on empty space, the series selected") << false << true << 0;
    }
    void propertiesOfTheSeriesUnderTheMenu()
    {
        QFETCH(bool, onSeries);
        QFETCH(bool, selected);
        QFETCH(int, pages);
        CVGraphWidget* window = chart(100);
        QVERIFY(window);
        CVGraphLayer* layer = window->GetArea(0)->LayerAt(0);
        CVPrimitive* series = window->m_indicators.front()->primitives().front();
        // A point of the layer on the series and one off it, as the layer's hit test sees them.
        QPoint on(-1, -1), off(-1, -1);
        const QRect& r = layer->rcLayer;
        // The whole layer is scanned on a grid of 3 by 2 pixels, and the first hit and the first
        // miss are kept; an x of -1 means that none was found yet.
        for (int y = r.top() + 1; y < r.bottom(); y += 2)
            for (int x = r.left() + 1; x < r.right(); x += 3) {
                const bool hit = layer->IsPrimitiveUnderMouse(series, QPoint(x, y));
                if (hit && on.x() < 0)
                    on = QPoint(x, y);
                if (!hit && off.x() < 0)
                    off = QPoint(x, y);
            }
        // Both points must exist, or one of the rows would test nothing.
        QVERIFY(on.x() >= 0 && off.x() >= 0);
        // Set explicitly for each row, since a selected series is used even when the click was on
        // empty space.
        series->SetSelected(selected);
        window->m_ptContextMenu = onSeries ? on : off;
        const int shown = mainCount(PROPERTY_IS_SHOW);
        QVERIFY(QMetaObject::invokeMethod(window, "OnBnClickedProperties"));
        // The window's page starts with a question to the main window, so the number of questions
        // tells whose page was wanted: 1 for the window's, 0 when a series was asked instead.
        QCOMPARE(mainCount(PROPERTY_IS_SHOW) - shown, pages);
        rig->destroy(window);
    }

    // ---- page and defaults -------------------------------------------------------

    void showPropertyPage()
    {
        CVGraphWidget* window = chart(100);
        QVERIFY(window);
        // Three messages are counted apart: the question whether a page is open, the order to show
        // it and the order to rebuild it.
        const int asked = mainCount(PROPERTY_IS_SHOW), shown = mainCount(PROPERTY_SHOW_PAGE);
        const int again = mainCount(PROPERTY_RESHOW_PAGE);
        window->ShowPropertyPage();
        QCOMPARE(mainCount(PROPERTY_IS_SHOW) - asked, 1);
        // The fixture's page is not shown: shown now, not rebuilt.
        QCOMPARE(mainCount(PROPERTY_SHOW_PAGE) - shown, 1);
        QCOMPARE(mainCount(PROPERTY_RESHOW_PAGE) - again, 0);
        window->SetAutoscrollPropertyChecked(true);
        // No auto-scroll property was made for this window, so the call has nothing to update and
        // must not create one.
        QVERIFY(!window->m_pAutoscrollProperty);
        rig->destroy(window);
    }

    void defaultsDocument()
    {
        CVGraphWidget* window = chart(100);
        QVERIFY(window);
        // No work folder: nothing is opened, least of all at the root of the file system.
        window->SaveDefaultProperties();
        window->LoadDefaultProperties();
        // With an empty folder the name would begin at the root, which is the path looked for
        // here.
        QVERIFY(!QFileInfo::exists("/etc/graphm.vdd"));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The subfolder is made by the test; the document is expected inside it.
        QVERIFY(QDir(folder.path()).mkpath("etc"));
        ChartMainCommand command;
        std::memset(&command, 0, sizeof(command));
        command.kind = CMC_SET_FOLDER;
        // The path travels in the record's own text buffer, as UTF-8.
        std::strcpy(command.text, folder.path().toUtf8().constData());
        void* main = rig->core().FirstInterface(iface::MainWindow, iface::OwnerTolmar, "");
        rig->core().SendMessage(main, CHARTFIX_MAIN_COMMAND, FX_WPARAM(&command), 0);
        const QString path = folder.path() + "/etc/graphm.vdd";
        // Read only when it is there.
        window->LoadDefaultProperties();
        // Loading must not leave a new document behind when there was none.
        QVERIFY(!QFileInfo::exists(path));
        // Three different bytes, so that swapped colour channels would show up.
        const uint32_t background = 0x102030;
        window->m_clrBackground = background;
        window->SaveDefaultProperties();
        QVERIFY(QFileInfo::exists(path));
        // Overwritten in between, so that the saved colour can only come back from the document.
        window->m_clrBackground = 0xffffff;
        window->LoadDefaultProperties();
        QCOMPARE(window->m_clrBackground, background);
        rig->destroy(window);
    }

    // ---- selection and deletion ------------------------------------------------

    void selectionQueries()
    {
        CVGraphWidget* window = chart(100);
        QVERIFY(window);
        CVGraphLayer* layer = window->GetArea(0)->LayerAt(0);
        CVIndicator* source = window->AddIndicator(nullptr);
        CVPrimitive* tester = source->AddPrimitive(layer, 0, 0, PT_LINE);
        // The layer now holds three series: the shown candles, a shown tester line and a hidden
        // line.
        CVPrimitive* hidden = source->AddPrimitive(layer, 1, 1, PT_LINE);
        tester->tester = true;
        hidden->visible = false;
        // Selected by hand, because selecting the whole window passes over hidden series.
        hidden->SetSelected(true);
        window->SelectAllPrimitives(true);
        std::vector<CVPrimitive*> out;
        // The window-wide query leaves out the tester and, without the flag, the hidden line: 1 of
        // 3.
        QCOMPARE(window->GetSelectedPrimitives(out, false), 1);
        QCOMPARE(out.front(), firstSeries(window));
        // The query for one layer does count the tester, which gives 2; the flag adds the hidden
        // line and makes 3.
        QCOMPARE(window->GetLayerSelectedPrimitives(layer, out, false), 2);
        QCOMPARE(window->GetLayerSelectedPrimitives(layer, out, true), 3);
        // Hidden series keep their mark through a window-wide deselection.
        window->SelectAllPrimitives(false);
        QVERIFY(hidden->selected);
        QVERIFY(!tester->selected);
        // What remains is the hidden line, and it takes the flag to find it.
        QCOMPARE(window->GetSelectedPrimitives(out, true), 1);
        rig->destroy(window);
    }

    void removingLastShownSeriesRemovesSource()
    {
        CVGraphWidget* window = chart(100);
        QVERIFY(window);
        CVIndicator* source = window->m_indicators.front();
        CVPrimitive* series = source->primitives().front();
        // The source would still hold this series after the removal, but a source with nothing
        // shown does not stay.
        CVPrimitive* hidden = source->AddPrimitive(series->GetLayer(), 1, 1, PT_LINE);
        hidden->visible = false;
        window->RemovePrimitive(series);
        // The hidden series goes with its source and must not be used after this.
        QCOMPARE(window->GetIndicatorCount(), 0);
        rig->destroy(window);
    }

    void clearAndDeleteLayer()
    {
        CVGraphWidget* window = chart(100);
        QVERIFY(window);
        const int area = window->CreateArea(-1);
        CVGraphArea* lower = window->GetArea(area);
        const int index = window->CreateLayer(area);
        CVGraphLayer* layer = lower->LayerAt(index);
        CVIndicator* source = window->AddIndicator(nullptr);
        // An anchor elsewhere keeps the source in the window.
        source->AddPrimitive(lower->LayerAt(0), 0, 0, PT_LINE);
        // The source has four series: the anchor on layer 0 and, on the layer to be cleared, two
        // shown and one hidden.
        source->AddPrimitive(layer, 1, 1, PT_LINE);
        source->AddPrimitive(layer, 2, 2, PT_LINE);
        CVPrimitive* hidden = source->AddPrimitive(layer, 3, 3, PT_LINE);
        hidden->visible = false;
        window->DeleteLayerPrimitives(layer);
        // The two shown ones are gone; the anchor and the hidden one are left.
        QCOMPARE(int(source->primitives().size()), 2);
        QVERIFY(source->Contain(hidden));
        QCOMPARE(hidden->GetLayer(), layer);
        // The layer goes: its hidden series goes with it, and a rebuild runs clean.
        lower->DeleteGraphLayer(index, true);
        // Just the anchor remains now.
        QCOMPARE(int(source->primitives().size()), 1);
        QVERIFY(!source->Contain(hidden));
        // The rebuild and the paint walk over the remaining series, so one that still pointed at
        // the deleted layer would be touched here.
        window->UpdatePrimitivePositions(ScreenDataPointsUpdate());
        window->grab();
        rig->destroy(window);
    }
};

QTEST_MAIN(TestChartInput)
#include "tst_chartinput.moc"
