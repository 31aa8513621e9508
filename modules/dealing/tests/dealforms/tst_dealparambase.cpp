// The base of the deal dialogs: what a deal does to the position, Escape
// and the close button while the server works, and the first placement.
#include "modkit/records/coremessages.h"
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/deal/basedealparam.h"
#include "modules/dealing/idsproperty.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/tests/common/modeldouble.h"
#include "modules/dealing/tests/common/recordingsession.h"

#include <QtTest>

#include <memory>

using namespace dealingtest;

namespace {
// One position of a data row, copied into the session's live list by workOperation.
struct Held
{
    int instrument;
    // Negative for a sale. An amount of 100000 corresponds to lot 0.1.
    qint64 amount;
    // Anything but 0 marks the position as dead, and it then does not count.
    int dead;
};

// The main window the host's main-window interface hands out for 3502.
intptr_t g_mainWindow = 0;
// The caller passes the address of an intptr_t in wparam and reads the window from there. A null
// address is left alone, and the return value is 0 in every case.
int mainWindowAnswer(void*, int message, FX_WPARAM wparam, FX_LPARAM)
{
    if (message == MWI_GET_MAINWINDOW_HANDLE && wparam)
        *reinterpret_cast<intptr_t*>(wparam) = g_mainWindow;
    return 0;
}

// Differs from the recording host only in its callback, so the question for the main window gets
// the value a test put in g_mainWindow.
class CMainWindowHost : public CRecordingHost
{
public:
    FX_MESSAGE_CALLBACK SendCallback() const override { return &mainWindowAnswer; }
};
} // namespace
// Lets QtTest keep lists of Held in its data table. It has to stand outside the unnamed namespace,
// because it specialises a Qt template.
Q_DECLARE_METATYPE(QList<Held>)

class TestDealParamBase : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;

private slots:
    void initTestCase() { env.setUp(); }

    // The lot is signed like the amount: positive buys, negative sells. The same direction
    // increases the position. Against it, a lot smaller than the position decreases it, an equal
    // one closes it and a larger one reverses it.
    void workOperation_data()
    {
        QTest::addColumn<QList<Held>>("held");
        QTest::addColumn<float>("lot");
        QTest::addColumn<int>("expected");
        const QList<Held> sold01{{1, -100000, 0}};
        QTest::newRow("0.1 against a sale of 0.1") << sold01 << 0.1f << int(WDO_CLOSE);
        QTest::newRow("0.1 against a sale of 0.3") << QList<Held>{{1, -300000, 0}} << 0.1f << int(WDO_DECREASE);
        // The lot is worth 100000 against 50000 held, so the deal goes past zero to the other
        // side.
        QTest::newRow("0.1 against a sale of 0.05") << QList<Held>{{1, -50000, 0}} << 0.1f << int(WDO_REVERSE);
        QTest::newRow("0.1 against a purchase") << QList<Held>{{1, 100000, 0}} << 0.1f << int(WDO_INCREASE);
        QTest::newRow("a sale against a sale") << sold01 << -0.2f << int(WDO_INCREASE);
        // Floats do not hold 0.1 or 0.2 exactly, so the sum may be slightly off; it must still
        // count as equal to 300000.
        QTest::newRow("0.3 as a sum of floats") << QList<Held>{{1, -300000, 0}} << (0.1f + 0.2f) << int(WDO_CLOSE);
        // A lot of 0 has no direction. It is smaller than the 100000 held, so the result is a
        // decrease.
        QTest::newRow("lot 0 against a position") << sold01 << 0.0f << int(WDO_DECREASE);
        // A live position of 0 is still a position: any larger lot reverses it, and the result is
        // not WDO_OPEN.
        QTest::newRow("a live position of 0, lot 0.2") << QList<Held>{{1, 0, 0}} << 0.2f << int(WDO_REVERSE);
        QTest::newRow("a live position of 0, lot 0") << QList<Held>{{1, 0, 0}} << 0.0f << int(WDO_CLOSE);
        QTest::newRow("dead position only") << QList<Held>{{1, -100000, 3}} << 0.1f << int(WDO_OPEN);
        QTest::newRow("another instrument only") << QList<Held>{{4, -100000, 0}} << 0.1f << int(WDO_OPEN);
        QTest::newRow("no position") << QList<Held>{} << 0.1f << int(WDO_OPEN);
        // The dead 500000 is passed over and the first live position, -300000, decides. Going by
        // either of the other two would give WDO_INCREASE.
        QTest::newRow("the live one after a dead one")
            << QList<Held>{{1, 500000, 7}, {1, -300000, 0}, {1, 100000, 0}} << 0.1f << int(WDO_DECREASE);
        // 99996 is 0.099996 of a lot and rounds to 0.1. Compared without rounding, the lot would
        // be larger and the result a reversal.
        QTest::newRow("amount rounded to 0.1 of a hundredth") << QList<Held>{{1, -99996, 0}} << 0.1f << int(WDO_CLOSE);
    }
    void workOperation()
    {
        QFETCH(QList<Held>, held);
        QFETCH(float, lot);
        QFETCH(int, expected);
        CRecordingHost host;
        CIdsProperty settings(QStringLiteral("/sounds"));
        CIdsObject session(nullptr, nullptr, &settings);
        for (const Held& h : held) {
            CPositionNlf position;
            position.instrumentId = uint8_t(h.instrument);
            position.amount = h.amount;
            position.deadNumber = h.dead;
            session.getDataPos().live().push_back(position);
        }
        CInstrument instrument(nullptr, MakeInstrum("EUR", "", 4, 1, 1));
        QCOMPARE(getTypeWorkOperation(&session, &instrument, lot), expected);
        // Without a session or an instrument there is nothing to compare, so the answer is
        // WDO_NONE whatever the row holds.
        QCOMPARE(getTypeWorkOperation(nullptr, &instrument, lot), int(WDO_NONE));
        QCOMPARE(getTypeWorkOperation(&session, nullptr, lot), int(WDO_NONE));
    }

    // Escape and the window's close button end the dialog only while no
    // request runs.
    void escapeAndCloseWhileBusy_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("ends");
        QTest::newRow("idle") << int(DS_IDLE) << true;
        QTest::newRow("waiting for a price") << int(DS_WAIT_PRICE) << false;
        QTest::newRow("price offered") << int(DS_PRICE_OFFERED) << false;
        QTest::newRow("processing") << int(DS_PROCESSING) << false;
    }
    void escapeAndCloseWhileBusy()
    {
        QFETCH(int, state);
        QFETCH(bool, ends);
        BaseDealParam dialog(nullptr, nullptr, nullptr);
        const Qt::WindowFlags flags = dialog.windowFlags();
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
        dialog.resize(200, 100);
        dialog.setDealState(state);
        dialog.ShowDialog();
        dialog.activateWindow();
        // The key press is meant for the active window, so the test waits until the dialog is one.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.isVisible(), !ends);
        if (ends)
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Needed for the idle row, where Escape has just ended the dialog; in the other rows it is
        // still open.
        dialog.ShowDialog();
        // close() returns false when the dialog refuses the close event, and the dialog then stays
        // visible.
        QCOMPARE(dialog.close(), ends);
        QCOMPARE(dialog.isVisible(), !ends);
        // Once the request is over, both work again.
        dialog.setDealState(DS_IDLE);
        dialog.ShowDialog();
        QVERIFY(dialog.close());
    }

    // Three ways to have no usable main window; in each the dialog must land at (0, 0).
    void firstPlacement_data()
    {
        QTest::addColumn<int>("source");
        QTest::newRow("no host") << 0;
        QTest::newRow("the main window does not answer") << 1;
        QTest::newRow("an answer that is no widget of ours") << 2;
    }
    void firstPlacement()
    {
        QFETCH(int, source);
        // Nothing is passed to the dialog, but the host has to live until the dialog has been
        // shown.
        std::unique_ptr<CRecordingHost> host;
        if (source == 1)
            host = std::make_unique<CRecordingHost>();
        if (source == 2) {
            host = std::make_unique<CMainWindowHost>();
            // Not the address of any widget, so the dialog has to notice that without following
            // it.
            g_mainWindow = 0x1234;
        }
        BaseDealParam dialog(nullptr, nullptr, nullptr);
        dialog.resize(200, 100);
        // Moved away first, so that ending at (0, 0) shows that ShowDialog placed the dialog.
        dialog.move(300, 200);
        dialog.ShowDialog();
        QCOMPARE(dialog.pos(), QPoint(0, 0));
        // The host was asked exactly once, so the fallback follows an unanswered question and not
        // a skipped one.
        if (source == 1)
            QCOMPARE(host->core.Of(MWI_GET_MAINWINDOW_HANDLE).size(), 1);
        g_mainWindow = 0;
    }

    // Centred on the main window the first time; left where it is later.
    void centredOnceOnTheMainWindow()
    {
        CMainWindowHost host;
        QWidget main;
        main.setGeometry(100, 100, 800, 600);
        main.show();
        // The answer is the widget's own address, which the dialog can recognise as one of the
        // application's widgets.
        g_mainWindow = intptr_t(&main);
        BaseDealParam dialog(nullptr, nullptr, nullptr);
        // The expected corner follows from both sizes: 100 + (800 - 200) / 2 = 400 across and 100
        // + (600 - 100) / 2 = 350 down.
        dialog.resize(200, 100);
        dialog.ShowDialog();
        // Its 200 x 100 around the middle of the main window's 800 x 600 at (100, 100).
        QCOMPARE(dialog.pos(), QPoint(400, 350));
        const QPoint first = dialog.pos();
        dialog.hide();
        // Centring again would now put the dialog at (310, 260), so an unchanged position shows
        // that it happens only once.
        main.move(10, 10);
        dialog.ShowDialog();
        QCOMPARE(dialog.pos(), first);
        QVERIFY(dialog.isVisible());
        // The main window is about to be destroyed, and the global must not keep its address.
        g_mainWindow = 0;
    }
};

QTEST_MAIN(TestDealParamBase)
#include "tst_dealparambase.moc"
