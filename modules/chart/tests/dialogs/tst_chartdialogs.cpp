// The chart window's two small dialogs: the choice of a layer and the
// go-to-date dialog, run through the dialog seam with a real nested loop,
// and the jump to a date that opens the second.
#include "core/app/core.h"
#include "modkit/records/interfacenames.h"
#include "modkit/testing/scripteddialogs.h"
#include "modules/chart/dialogs/chooselayerdialog.h"
#include "modules/chart/dialogs/datetimedlg.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/common/corefixture.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/window/graphwidget.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {
// Filled by recordPointer, a plain function with no captures, so the positions have to live at
// namespace scope. They outlast a test row, so jumpToDate clears them just before it jumps.
QList<QPoint> g_moved;
void recordPointer(const QPoint& global)
{
    g_moved << global;
}

// Collects the texts of columns 0 to 3, so that one comparison checks a whole row and a failure
// reports the differing column.
QStringList row(const QTreeWidgetItem* item)
{
    QStringList out;
    for (int i = 0; i < 4; ++i)
        out << item->text(i);
    return out;
}
} // namespace

// One fixture serves all the tests, while each test makes its own window and sees it gone before
// it ends. Where a dialog is opened by the code under test, a queued action receives it, schedules
// the user's step with a zero timer and then calls exec, so the step runs inside the dialog's
// nested loop.
class TestChartDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<charttest::CoreFixture> fixture;

    // Expected texts go through the module's own translation, so the comparisons hold in whichever
    // language is loaded.
    QString t(const char* key) { return fixture->module().tr(key); }

    // A window whose first area holds three layers.
    CVGraphWidget* threeLayers()
    {
        CVGraphWidget* window = fixture->newWindow();
        // The new window's area already has one layer, so two more make the three that layerRows
        // checks.
        window->CreateLayer(0);
        window->CreateLayer(0);
        return window;
    }

private slots:
    void initTestCase()
    {
        fixture = std::make_unique<charttest::CoreFixture>(std::initializer_list<const char*>{"fxfix_chartcandle"});
        QVERIFY(fixture->ok());
    }
    void cleanupTestCase() { fixture.reset(); }

    void layerRows()
    {
        CVGraphWidget* window = threeLayers();
        CVGraphArea* area = window->GetArea(0);
        QCOMPARE(area->GetLayerCount(), 3);
        // The dialogs are the window's children: they go before it.
        {
            // With -1 no layer is preselected: the last row, for a new layer, is current and
            // m_nLayer stays -1. The inner block matters because this dialog is on the stack, and
            // a parent deleted first would try to delete it too.
            CChooseLayerDialog dialog(area, -1, "EURUSD");
            // "Select layer for EURUSD" in English.
            QCOMPARE(dialog.windowTitle(), t("G0059") + " " + t("C0019For") + " EURUSD");
            QTreeWidget* tree = dialog.tree();
            QCOMPARE(tree->topLevelItemCount(), 4);
            // Rows run from the highest layer down and show the index plus one: index 2 is listed
            // as "3" and index 0 as "1". The new-layer row comes last with the next number, 4.
            QCOMPARE(row(tree->topLevelItem(0)), QStringList({"3", t("G0034") + " 3", "", ""}));
            QCOMPARE(row(tree->topLevelItem(1)), QStringList({"2", t("G0034") + " 2", t("C0023Left"), ""}));
            QCOMPARE(row(tree->topLevelItem(2)), QStringList({"1", t("G0034") + " 1", t("C0032Right"), ""}));
            QCOMPARE(row(tree->topLevelItem(3)), QStringList({"4", "<" + t("G0047") + ">", "", ""}));
            QCOMPARE(tree->currentItem(), tree->topLevelItem(3));
            QCOMPARE(dialog.m_nLayer, -1);
            CChooseLayerDialog plain(area, 0, QString());
            QCOMPARE(plain.windowTitle(), t("G0059"));
            // A picture of the list: four columns with their headers.
            dialog.show();
            const QImage picture = dialog.grab().toImage();
            QVERIFY(!picture.isNull());
            QCOMPARE(tree->header()->count(), 4);
            QStringList headers;
            for (int i = 0; i < 4; ++i)
                headers << tree->headerItem()->text(i);
            QCOMPARE(headers, QStringList({t("#"), t("C0028Name"), t("G0055"), t("G0050")}));
            // Equal positions would mean that the third column has no width, so this also proves
            // it takes up room.
            QVERIFY(tree->header()->sectionViewportPosition(3) > tree->header()->sectionViewportPosition(2));
            dialog.hide();
        }
        delete window;
    }

    void layerChoice_data()
    {
        // Both selected and chosen are zero-based layer indexes, with -1 for none or a new layer.
        // The N in an action is the number shown in the first column, so "click 3" must give 2 and
        // "click 4", the new-layer row, -1.
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("action"); // "ok", "click N", "key down", "double N"
        QTest::addColumn<int>("chosen");
        QTest::newRow("ok without a click") << -1 << "ok" << -1;
        QTest::newRow("click row 3") << 1 << "click 3" << 2;
        QTest::newRow("click the new-layer row") << 1 << "click 4" << -1;
        QTest::newRow("the down key changes nothing") << 0 << "key down" << 0;
        QTest::newRow("double click accepts") << -1 << "double 2" << 1;
    }
    void layerChoice()
    {
        QFETCH(int, selected);
        QFETCH(QString, action);
        QFETCH(int, chosen);
        fxtest::CScriptedDialogs dialogs;
        CVGraphWidget* window = threeLayers();
        CVGraphArea* area = window->GetArea(0);
        bool ranNested = false;
        dialogs.queueDialogAction([&](QDialog& shown) {
            auto& dialog = static_cast<CChooseLayerDialog&>(shown);
            QTreeWidget* tree = dialog.tree();
            // The user acts once the dialog's own loop runs.
            QTimer::singleShot(0, &dialog, [&, tree] {
                ranNested = true;
                const QStringList words = action.split(' ');
                // Stays null for "ok" and also for "key down", since no row is numbered "down";
                // neither of those branches uses it.
                QTreeWidgetItem* item = nullptr;
                if (words.size() > 1)
                    for (int i = 0; i < tree->topLevelItemCount(); ++i)
                        if (tree->topLevelItem(i)->text(0) == words[1])
                            item = tree->topLevelItem(i);
                if (words[0] == "click") {
                    // Emitting the signal directly avoids depending on row geometry. It does not
                    // move the current item as a real click would, so the choice has to come from
                    // the item passed along.
                    emit tree->itemClicked(item, 0);
                    dialog.accept();
                } else if (words[0] == "double") {
                    // No accept follows here: the dialog must close itself on a double click, or
                    // its loop would not end.
                    emit tree->itemDoubleClicked(item, 0);
                } else if (words[0] == "key") {
                    QTest::keyClick(tree, Qt::Key_Down);
                    dialog.accept();
                } else {
                    dialog.accept();
                }
            });
            // exec runs within this action, so the locals that the timer's lambda holds by
            // reference are still alive when it fires.
            return shown.exec();
        });
        // Neither a layer index nor -1, so an answer that Run leaves unwritten fails the
        // comparison.
        int answer = -100;
        QVERIFY(CChooseLayerDialog::Run(area, selected, "EURUSD", answer));
        QVERIFY(ranNested);
        QCOMPARE(answer, chosen);
        delete window;
    }

    // The area goes while the dialog's own loop runs, alone or with its
    // window: no layer comes back and nothing of either is touched.
    void layerChoiceWhileTheAreaGoes_data()
    {
        QTest::addColumn<bool>("wholeWindow");
        QTest::newRow("the area") << false;
        QTest::newRow("the window") << true;
    }
    void layerChoiceWhileTheAreaGoes()
    {
        QFETCH(bool, wholeWindow);
        fxtest::CScriptedDialogs dialogs;
        CVGraphWidget* window = threeLayers();
        // A second area lets the first be deleted while the window lives on, leaving a count of 1.
        window->CreateArea(-1);
        QCOMPARE(window->GetAreaCount(), 2);
        CVGraphArea* area = window->GetArea(0);
        const QPointer<CVGraphWidget> alive(window);
        dialogs.queueDialogAction([&](QDialog& shown) {
            // Deleting the area may take the dialog with it, so accept is called only if this
            // guarded pointer is still set.
            const QPointer<QDialog> dialog(&shown);
            QTimer::singleShot(0, &shown, [&, dialog] {
                if (wholeWindow) {
                    delete window;
                } else {
                    window->DeleteGraphArea(0);
                    if (dialog)
                        dialog->accept();
                }
            });
            return shown.exec();
        });
        // After this call area points to a deleted object in both rows and must not be used again.
        QVERIFY(!area->GetLayer(-1, "EURUSD"));
        QCOMPARE(dialogs.dialogCount(), 1);
        QCOMPARE(bool(alive), !wholeWindow);
        // In the other row the timer has already deleted the window, and a second delete would be
        // an error.
        if (alive) {
            QCOMPARE(window->GetAreaCount(), 1);
            delete window;
        }
    }

    void dateDialog()
    {
        // Declared before the dialog, so the dialog is destroyed first and its parent does not
        // delete it.
        std::unique_ptr<CVGraphWidget> window(fixture->newWindow());
        DateTimeDlg dialog(window.get());
        GraphModule::CFindDateData data;
        data.SetSavedDateTime(QDateTime(QDate(2026, 3, 4), QTime(13, 45), Qt::UTC));
        // Read before SetData, because with false the saved 13:45 is not taken over: the result
        // below pairs 4 March with this initial time.
        const QTime initial = dialog.Time();
        dialog.SetData(data, false);
        QCOMPARE(dialog.Date(), QDate(2026, 3, 4));
        QVERIFY(!dialog.timeEdit()->isEnabled());
        QCOMPARE(dialog.GetData().GetSavedDateTime(), QDateTime(QDate(2026, 3, 4), initial, Qt::UTC));
        dialog.keepBox()->setChecked(false);
        QVERIFY(!dialog.GetData().IsSaveDateTime());
        QCOMPARE(dialog.windowTitle(), t("C0013"));
        // The controls at their places on the dialog's background.
        dialog.show();
        const QImage picture = dialog.grab().toImage();
        QCOMPARE(dialog.dateEdit()->geometry(), QRect(160, 10, 80, 20));
        QCOMPARE(dialog.timeEdit()->geometry(), QRect(160, 40, 80, 20));
        QCOMPARE(dialog.keepBox()->geometry(), QRect(10, 70, 230, 20));
        // Both background probes miss the controls: x = 5 lies left of the first one at 10, and
        // (245, 100) lies right of 240 and below 90. The probe at (165, 15) falls inside the date
        // edit.
        QCOMPARE(QColor(picture.pixel(5, 5)), QColor(240, 240, 233));
        QCOMPARE(QColor(picture.pixel(245, 100)), QColor(240, 240, 233));
        QVERIFY(QColor(picture.pixel(165, 15)) != QColor(240, 240, 233));
        dialog.hide();
    }

    void jumpToDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("valid");
        // The null date is a marker: the test then picks the day of a point in the series, which
        // is known only once the series exists.
        QTest::newRow("a date of the series") << QDate() << true;
        QTest::newRow("before 1970") << QDate(1960, 1, 1) << false;
    }
    void jumpToDate()
    {
        QFETCH(QDate, date);
        QFETCH(bool, valid);
        fxtest::CScriptedDialogs dialogs;
        void* candle = fixture->findInterface(iface::Candle, iface::CandleObject);
        QVERIFY(candle);
        ChartSeriesCommand points{CSC_SET_POINTS, 400, 0, nullptr};
        fixture->core().SendMessage(candle, CHARTFIX_CANDLE_COMMAND, FX_WPARAM(&points), 0);
        CVGraphWidget* window = fixture->newWindow();
        window->resize(800, 400);
        // Pointer moves go to the recorder, so the test can count them.
        window->m_movePointer = recordPointer;
        const namePeriod period{'D', 1, 0};
        void* handle = window->CreateInstrument(candle, window->GetArea(0)->LayerAt(0), "EUR/USD", "Middle", period,
                                                0, nullptr, nullptr);
        QVERIFY(handle);
        window->UpdatePrimitivePositions();
        window->SetScrollbarValues(true);
        window->ChangeZoom(-150);
        window->UpdatePrimitivePositions(ScreenDataPointsNotUpdate());
        window->grab();
        CVPrimitive* series = window->FindIndicator(handle)->primitives().front();
        // The jump should end with 10 points on screen, so the view must start well above that for
        // the change to prove anything.
        QVERIFY2(series->GetLayer()->visibleSlots > 100, qPrintable(QString("%1 slots shown, page %2, %3 points, hidden %4").arg(series->GetLayer()->visibleSlots).arg(window->GetScrollBar()->m_nScreenDataPoints).arg(series->GetDataPointCount()).arg(window->m_bHidden)));
        const int target = 120;
        const QDate pick = date.isValid() ? date
                                          : QDateTime::fromSecsSinceEpoch(series->GetTime(target), Qt::UTC).date();
        dialogs.queueDialogAction([&](QDialog& shown) {
            auto& dialog = static_cast<DateTimeDlg&>(shown);
            dialog.SetDate(pick);
            QTimer::singleShot(0, &dialog, &QDialog::accept);
            return dialog.exec();
        });
        g_moved.clear();
        window->OnJumpToDate();
        if (valid) {
            CTimeScrollBar* bar = window->GetScrollBar();
            QCOMPARE(bar->m_nScreenDataPoints, 10);
            const int slot = window->GetTimeScale()->GetVirtualTimePos(series->GetTime(target));
            // Half of the 10 visible points plus one is added to the target's slot: a slot of 120
            // would give 120 + 5 + 1 = 126.
            QCOMPARE(bar->value(), slot + 10 / 2 + 1);
            QVERIFY(window->calls().contains("UndoMilestone " + t("Go to Candle by time")));
            QCOMPARE(g_moved.size(), 1);
            QVERIFY(dialogs.boxes().isEmpty());
        } else {
            QCOMPARE(dialogs.boxes().size(), 1);
            QCOMPARE(dialogs.boxes().front().text, t("Invalid date/time"));
        }
        delete window;
    }

    // The window goes while the date dialog is open: nothing of it is touched afterwards.
    void jumpToDateWhileTheWindowGoes()
    {
        fxtest::CScriptedDialogs dialogs;
        CVGraphWidget* window = fixture->newWindow();
        const QPointer<CVGraphWidget> alive(window);
        dialogs.queueDialogAction([window](QDialog& shown) {
            // Nobody accepts the dialog; its loop has to end because the window is deleted.
            // OnJumpToDate then resumes in an object that no longer exists, so it may not touch a
            // member or show a message.
            QTimer::singleShot(0, &shown, [window] { delete window; });
            return shown.exec();
        });
        window->OnJumpToDate();
        QVERIFY(!alive);
        QVERIFY(dialogs.boxes().isEmpty());
    }
};

// Supplies main with an application object, which the widgets need, and runs the private slots in
// order.
QTEST_MAIN(TestChartDialogs)
#include "tst_chartdialogs.moc"
