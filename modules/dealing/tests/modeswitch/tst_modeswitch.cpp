// The execution-mode settings page and the switch between request-quote mode
// and instant execution: the page's controls and record, the switch dialog's
// endings against the scripted dealer (request bytes, answers, silence, a
// dropped connection, the trader's close), and the dealing widget running a
// switch on its session and cancelling a deal that was waiting.
#include "modkit/records/propertyrecords.h"
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/deal/propertydeal.h"
#include "modules/dealing/deal/switchparam.h"
#include "modules/dealing/deal/waitelement.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"
#include "modules/dealing/widgets/statenomodalwidget.h"
#include "modules/dealing/window/widgetidsstandart.h"
#include "modules/dealing/wizard/fxbuttongroup.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include <functional>
#include <memory>

using namespace dealingtest;

namespace {
// Builds a ranges record from plain ints. The process id is fixed at 7 so that a test can check
// that it survives editing. The market range is signed, because -1 means any price; the two limits
// are unsigned.
market_ranges::CMarketRanges Ranges(int dealType, int range, int minimum, int maximum)
{
    market_ranges::CMarketRanges r;
    r.processId = 7;
    r.dealType = uint16_t(dealType);
    r.marketRange = int16_t(range);
    r.minimumRange = uint16_t(minimum);
    r.maximumRange = uint16_t(maximum);
    return r;
}

// The pictures are for looking at afterwards and land beside the test program. The result of
// save() is ignored, so a directory that cannot be written to does not fail a test.
void keep(const QImage& image, const QString& name)
{
    image.save(QDir(QCoreApplication::applicationDirPath()).filePath(name));
}

// Any pixel in the rectangle that is not the background colour.
bool drawnIn(const QImage& image, const QRect& rect, QRgb background)
{
    // QRect's bottom() and right() are the last row and column inside it, hence the "<=". Points
    // outside the image are passed over, so a rectangle lying wholly outside counts as not drawn.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.rect().contains(x, y) && image.pixel(x, y) != background)
                return true;
    return false;
}

// The events a dealing window would get from the switch dialog.
class CEventRecorder : public QWidget
{
public:
    struct Noted
    {
        int type;
        QString caption;
        QString message;
    };
    // Has the same name as the events namespace. That works because a name in front of "::" is
    // looked up among namespaces and types only, so events::Switched still finds the namespace.
    QList<Noted> events;

protected:
    // Qt delivers events of user-defined types here. They are recorded in order of arrival, and
    // the texts are copied because Qt deletes a posted event after delivery.
    void customEvent(QEvent* event) override
    {
        Noted n{int(event->type()), {}, {}};
        // These two types are the ones read as a SwitchedEvent with texts. Others, such as
        // SwitchEnded, are noted with an empty caption and message.
        if (n.type == events::Switched || n.type == events::SwitchFailed) {
            n.caption = static_cast<events::SwitchedEvent*>(event)->caption;
            n.message = static_cast<events::SwitchedEvent*>(event)->message;
        }
        events << n;
    }
};
} // namespace

// Each test gets a new recorder, host, fake dealer and widget. The widget's session talks to the
// dealer over two connections, a data one and a dealer one, and the tests check the frames the
// dealer received, the events posted to the widget and the messages seen by the host.
class TestModeSwitch : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    std::unique_ptr<CRecordingSend> recorder;
    std::unique_ptr<CTestHost> host;
    std::unique_ptr<CFakeDealer> dealer;
    std::unique_ptr<CWidgetIdsStandart> widget;
    // Counts runs of the switch dialog alone; other dialogs are answered before the counter is
    // reached.
    int modalRuns = 0;

    // Belongs to the widget, so the pointer must not be used after widget.reset().
    CIdsObject* session() const { return widget->session(); }

    // The widget's session logged in as a dealing server answers it, with
    // these ranges in the dealer's 185.
    bool logIn(int dealType, int range)
    {
        // The dealer has to listen first, since its port numbers are passed to the host in the
        // next step. False means that some stage of the login did not come about in time.
        if (!dealer->Listen())
            return false;
        host->SetServers(dealer->Port(RoleData), dealer->Port(RoleDealer));
        if (session()->authorization("demo", "secret", tioDealing) != 0)
            return false;
        // True once exactly one 141 has arrived on the data connection and one 164 on the dealer
        // connection. Answering earlier would send the login answers before their requests.
        auto arrived = [this]() {
            int data = 0, deal = 0;
            for (const Frame& f : dealer->Frames()) {
                data += f.role == RoleData && f.type == 141;
                deal += f.role == RoleDealer && f.type == 164;
            }
            return data == 1 && deal == 1;
        };
        if (!QTest::qWaitFor(arrived, 10000))
            return false;
        // The dealer connection is brought up first, and the data side is answered after that. The
        // spy is created before the frame is sent, so the signal cannot be missed.
        QSignalSpy dealerUp(session(), SIGNAL(DealerServerIsConnect()));
        dealer->Send(RoleDealer, 192, LoginAnswer(7, 2, 0x20));
        if (!dealerUp.wait(5000))
            return false;
        QSignalSpy working(session(), SIGNAL(StartInterfaceIds()));
        // What the data connection sends after login, in this order: among others the instruments,
        // an empty list of positions and the user's record. The spy for StartInterfaceIds is
        // already in place, because these frames may complete the start.
        const QList<QPair<int, QByteArray>> data = {{192, LoginAnswer(7, 2, 0x20)},
                                                    {172, Version(1, 2, 3, 45)},
                                                    {206, {}},
                                                    {90, ThreeInstruments()},
                                                    {209, Positions209({})},
                                                    {213, UserInfoStepRecord(QStringLiteral("demo"))},
                                                    {208, QByteArray(1, char(2))},
                                                    {212, Tariff(204, QStringLiteral("Platinum"))},
                                                    {207, {}}};
        for (const auto& f : data)
            dealer->Send(RoleData, f.first, f.second);
        // The 185 brings the account's mode and range with process id -1, as it does not answer a
        // request of this session.
        const QList<QPair<int, QByteArray>> deal = {{172, Version(1, 2, 3, 46)},
                                                    {206, {}},
                                                    {185, MarketRanges(-1, dealType, range, 2, 99)},
                                                    {208, QByteArray(1, char(8))},
                                                    {207, {}}};
        for (const auto& f : deal)
            dealer->Send(RoleDealer, f.first, f.second);
        // The mode is compared last. If a switch has already run during the wait, the session
        // holds the new mode and the result is false although the login worked;
        // chosenModeAskedForAtLogin allows for that.
        return working.wait(5000) && session()->GetStateIds() == CIdsObject::StateWorking &&
            session()->marketRanges().dealType == dealType;
    }

    // Looks through the frames of both connections, in the order the dealer lists them, and
    // returns copies of the bodies.
    QList<QByteArray> bodiesOf(int type) const
    {
        QList<QByteArray> out;
        for (const Frame& f : dealer->Frames())
            if (f.type == type)
                out << f.body;
        return out;
    }

    // Runs modal dialogs for real: the step sees the dialog before its loop
    // starts; a bound ends a loop nobody ends.
    void runModalWith(std::function<void(QDialog&)> step)
    {
        // The runner outlives this call and keeps the step, whose lambda usually refers to local
        // variables of the test. It may therefore run only until the test returns; cleanup()
        // removes it.
        dealing::setModalRunner([this, step](QDialog& dialog) {
            // Any other dialog is accepted at once without being shown, so that it cannot block
            // the test.
            if (!qobject_cast<switc_param::CSwitchparam*>(&dialog))
                return int(QDialog::Accepted);
            ++modalRuns;
            // The dialog is the timer's context, so the timer is dropped with it and cannot touch
            // a dialog that has gone. The result -1 differs from both Accepted and Rejected.
            QTimer::singleShot(20000, &dialog, [&dialog] { dialog.done(-1); });
            // A failed QVERIFY inside the step leaves just the step; the dialog's loop is still
            // started afterwards and ends in the usual way or by the bound above.
            if (step)
                step(dialog);
            return dialog.exec();
        });
    }

    QList<int> switchEvents() const
    {
        QList<int> out;
        // Depends on the switch events having neighbouring numbers with Switched first and
        // SwitchEnded last, so that SwitchFailed falls between them. Other events posted to the
        // widget are left out.
        for (int type : widget->postedEvents())
            if (type >= events::Switched && type <= events::SwitchEnded)
                out << type;
        return out;
    }

private slots:
    void initTestCase() { env.setUp(); }
    void init()
    {
        // The timings are shared by the whole program, and some tests shorten switchWaitMs.
        // Without this reset the short wait would reach the tests that follow.
        dealingTimings() = DealingTimings();
        recorder = std::make_unique<CRecordingSend>();
        host = std::make_unique<CTestHost>();
        // A handle to compare against as the target of messages; there is no window behind it, so
        // it must not be dereferenced.
        host->mainWindow = reinterpret_cast<void*>(0x4d57);
        dealer = std::make_unique<CFakeDealer>();
        widget = std::make_unique<CWidgetIdsStandart>();
        modalRuns = 0;
    }
    void cleanup()
    {
        // The runner goes first because it refers to variables of the finished test. The rest is
        // taken down in reverse order of creation, so the widget and its session are gone before
        // the dealer they are connected to.
        dealing::setModalRunner(nullptr);
        widget.reset();
        dealer.reset();
        host.reset();
        recorder.reset();
    }

    // ---- the settings page

    void pageShowsTheRecord_data()
    {
        QTest::addColumn<int>("dealType");
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("radios");
        QTest::addColumn<bool>("anyPrice");
        QTest::addColumn<bool>("box");
        QTest::addColumn<int>("boxValue");
        // The range controls are hidden, yet the box still holds the 12 of the record, ready for a
        // change to instant execution.
        QTest::newRow("request quote hides the range") << 0 << 12 << 1 << false << false << false << 12;
        QTest::newRow("instant within a range") << 1 << 12 << 0 << true << false << true << 12;
        // A range of -1 cannot be shown in a box that runs from 8 to 40, so the hidden box stands
        // at its minimum, 8.
        QTest::newRow("instant at any price") << 1 << -1 << 0 << true << true << false << 8;
        // An unknown type leaves the list and the controls as built.
        QTest::newRow("unknown type") << 2 << 12 << 0 << true << false << true << 12;
    }
    void pageShowsTheRecord()
    {
        QFETCH(int, dealType);
        QFETCH(int, range);
        QWidget parent;
        CPropertyDeal page(Ranges(dealType, range, 8, 40), &parent);
        // isVisible() is true only when the parents are shown too, so the checks below need the
        // parent on screen.
        parent.show();
        QFETCH(int, item);
        QFETCH(bool, radios);
        QFETCH(bool, anyPrice);
        QFETCH(bool, box);
        QFETCH(int, boxValue);
        QCOMPARE(page.modeList()->currentIndex(), item);
        QCOMPARE(page.modeList()->currentText(),
                 item == 0 ? QStringLiteral("Instant execution") : QStringLiteral("Fixed Price"));
        QCOMPARE(page.rangeButton()->isVisible(), radios);
        QCOMPARE(page.anyPriceButton()->isVisible(), radios);
        QCOMPARE(page.anyPriceButton()->isChecked(), anyPrice);
        // The two buttons exclude each other, also in request-quote mode, where both are hidden.
        QCOMPARE(page.rangeButton()->isChecked(), !anyPrice);
        QCOMPARE(page.rangeBox()->isVisible(), box);
        QCOMPARE(page.rangeBox()->value(), boxValue);
        // The range limits are the record's, its minimum the spin box's.
        QCOMPARE(page.rangeBox()->minimum(), 8);
        QCOMPARE(page.rangeBox()->maximum(), 40);
        // Nothing was written back while the controls were filled.
        QCOMPARE(int(page.ranges.dealType), dealType);
        QCOMPARE(int(page.ranges.marketRange), range);
        // The list runs opposite to the record: item 0, instant execution, is deal type 1, and
        // item 1, "Fixed Price", is deal type 0.
        QCOMPARE(page.getTypeDeal(), item == 0 ? 1 : 0);
        // Filling the controls must not look like a change by the user, so the main window gets no
        // message yet.
        QVERIFY(!host->messages.contains(PROPERTY_SET_TAB_ORDERS));
        QCOMPARE(page.rangeGroup()->frameShape(), QFrame::NoFrame);
    }

    // Every change refreshes the record and the controls and has the main
    // window take the settings' keyboard order again.
    void pageWritesTheRecord()
    {
        QWidget parent;
        CPropertyDeal page(Ranges(0, 5, 2, 40), &parent);
        parent.show();
        QVERIFY(!page.rangeButton()->isVisible());

        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user. The test therefore emits it by hand.
        page.modeList()->setCurrentIndex(CPropertyDeal::ItemInstant);
        emit page.modeList()->activated(CPropertyDeal::ItemInstant);
        QCOMPARE(int(page.ranges.dealType), 1);
        // The range of 5 was kept while the page was in request-quote mode and applies again now.
        QCOMPARE(int(page.ranges.marketRange), 5);
        QVERIFY(page.rangeButton()->isVisible() && page.anyPriceButton()->isVisible());
        QVERIFY(page.rangeBox()->isVisible());
        // Kept as a base: the changes further down must raise the count above this number.
        const int tabOrders = int(host->messages.count(PROPERTY_SET_TAB_ORDERS));
        QVERIFY(tabOrders >= 1);
        QCOMPARE(CRecordingSend::Current()->Of(PROPERTY_SET_TAB_ORDERS).last().target, host->mainWindow);

        page.anyPriceButton()->click();
        QCOMPARE(int(page.ranges.marketRange), -1);
        QVERIFY(!page.rangeBox()->isVisible());

        // The box is hidden and "any price" is in force here. The click on the range button then
        // takes the 17 from the box into the record in place of -1.
        page.rangeBox()->setValue(17);
        page.rangeButton()->click();
        QCOMPARE(int(page.ranges.marketRange), 17);
        QVERIFY(page.rangeBox()->isVisible());

        page.modeList()->setCurrentIndex(CPropertyDeal::ItemFixedPrice);
        emit page.modeList()->activated(CPropertyDeal::ItemFixedPrice);
        QCOMPARE(int(page.ranges.dealType), 0);
        QVERIFY(!page.rangeButton()->isVisible() && !page.rangeBox()->isVisible() &&
                !page.anyPriceButton()->isVisible());
        QVERIFY(int(host->messages.count(PROPERTY_SET_TAB_ORDERS)) > tabOrders);
        // The process id is carried through unchanged.
        QCOMPARE(page.ranges.processId, 7);
    }

    // A type the page does not know becomes 0 or 1 at the first change.
    void unknownTypeIsReplacedAtTheFirstChange()
    {
        CPropertyDeal page(Ranges(2, 12, 2, 40), nullptr);
        // Changing the range alone is enough. The unknown type 2 left the list on item 0, and
        // writing the record back takes the type from the list, so 2 turns into 1.
        page.rangeBox()->setValue(13);
        QCOMPARE(int(page.ranges.dealType), 1);
        QCOMPARE(int(page.ranges.marketRange), 13);
    }

    void pagePicture()
    {
        CPropertyDeal page(Ranges(1, 5, 2, 40), nullptr);
        QVERIFY(page.width() >= 200 && page.height() >= 24);
        // The settings item's host gives the page the room of its controls.
        page.resize(203, 65);
        page.show();
        QCOMPARE(page.modeList()->geometry(), QRect(0, 0, 203, 20));
        // The buttons and the range box have positions relative to this group. A y of 20 inside it
        // is 23 + 20 = 43 on the page, which is why the picture is checked at 23 and 43 below.
        QCOMPARE(page.rangeGroup()->geometry(), QRect(0, 23, 203, 42));
        QCOMPARE(page.anyPriceButton()->geometry(), QRect(0, 20, 203, 20));
        // The position of the box depends on the width of the text in the current font, so it is
        // measured rather than written as a number.
        const int w = page.rangeButton()->fontMetrics().horizontalAdvance(QStringLiteral("Market range"));
        QCOMPARE(page.rangeBox()->geometry(), QRect(w + 40, 0, 40, 20));
        const QImage image = page.grab().toImage();
        keep(image, QStringLiteral("modeswitch_page.png"));
        // The bottom right corner is taken as background, so no control may draw there, or the
        // checks below would compare with the wrong colour.
        const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
        QVERIFY(drawnIn(image, QRect(0, 0, 203, 20), background)); // the list
        QVERIFY(drawnIn(image, QRect(0, 23, w + 30, 20), background)); // "Market range"
        QVERIFY(drawnIn(image, QRect(w + 40, 23, 40, 20), background)); // the range box
        QVERIFY(drawnIn(image, QRect(0, 43, 120, 20), background)); // "Actual price"
    }

    // ---- the switch dialog on its own

    void dialogLayout()
    {
        CEventRecorder receiver;
        // The layout needs no session, so none is given, and no request is started.
        switc_param::CSwitchparam dialog(nullptr, Ranges(1, -1, 0, 99), Ranges(0, -1, 0, 99), &receiver);
        const int w = dialog.textLabel()->fontMetrics().horizontalAdvance(
            QStringLiteral("Changing dealing type. Please wait..."));
        QCOMPARE(dialog.textLabel()->text(), QStringLiteral("Changing dealing type. Please wait..."));
        QCOMPARE(dialog.textLabel()->geometry(), QRect(10, 20, w, 20));
        // The animation begins 10 pixels after the text, which ends at w + 10. Both are centred on
        // y = 30: 20 + 20 / 2 for the text and 14 + 32 / 2 for the animation.
        QCOMPARE(dialog.animationLabel()->geometry(), QRect(w + 20, 14, 32, 32));
        // Room for the animation and a margin: w + 20 + 32 + 10 = w + 62 across and 14 + 32 + 14 =
        // 60 down.
        QVERIFY(dialog.width() >= w + 62 && dialog.height() >= 60);
        QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(dialog.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    }

    // The endings the session reports, each with its one event; a late
    // answer after the ending finds nobody.
    void dialogEndings_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("event");
        QTest::addColumn<QString>("message");
        // Connections the dealer must have counted on the dealer side at the end, the login
        // included; -1 leaves the number unchecked. A silent dealer gives 2, because the session
        // connects again.
        QTest::addColumn<int>("dealerLogins");
        QTest::newRow("new ranges") << "185" << int(events::Switched)
                                    << QStringLiteral("Dealing type successfully changed") << 1;
        // The id is 40 off and the ranges are not those requested, yet the dialog ends as
        // switched: the next 185 to arrive counts, whatever it answers. The row for the other
        // reject shows the same for a 194.
        QTest::newRow("ranges sent for another reason")
            << "185 other" << int(events::Switched) << QStringLiteral("Dealing type successfully changed") << 1;
        QTest::newRow("refused") << "194" << int(events::SwitchFailed) << QStringLiteral("Range not allowed") << 1;
        QTest::newRow("reject of another request")
            << "194 other" << int(events::SwitchFailed) << QStringLiteral("Range not allowed") << 1;
        QTest::newRow("dealer connection lost")
            << "drop" << int(events::SwitchFailed)
            << QStringLiteral("Connection was lost during the operation. Please close this trading session and "
                              "re-login to your account.")
            << -1;
        QTest::newRow("session stopped") << "59" << int(events::SwitchEnded) << QString() << 1;
        QTest::newRow("silent dealer") << "silent" << int(events::SwitchEnded) << QString() << 2;
    }
    void dialogEndings()
    {
        QFETCH(QString, ending);
        QFETCH(int, event);
        QFETCH(QString, message);
        QFETCH(int, dealerLogins);
        QVERIFY(logIn(1, -1));
        // The wait runs out after 150 ms in the silent case alone. Elsewhere it is long enough
        // that the timeout cannot be taken for the ending under test.
        dealingTimings().switchWaitMs = ending == "silent" ? 150 : 20000;
        CEventRecorder receiver;
        QList<int> typesAfterEnding;
        runModalWith([&](QDialog& d) {
            auto& dialog = static_cast<switc_param::CSwitchparam&>(d);
            // StartChange() has sent the request before the dialog runs. The step waits until the
            // dealer has it, because the answers are built from the id in its first four bytes.
            QVERIFY(QTest::qWaitFor([&] { return bodiesOf(186).size() == 1; }, 10000));
            QVERIFY(dialog.timeoutTimer()->isActive());
            // The dialog is not on screen yet at this point, so isVisible() would be false;
            // isVisibleTo() asks whether the label would show along with it.
            QVERIFY(dialog.animationLabel()->isVisibleTo(&dialog));
            const int id = *reinterpret_cast<const int32_t*>(bodiesOf(186).first().constData());
            if (ending == "185")
                dealer->Send(RoleDealer, 185, MarketRanges(id, 0, -1, 2, 99));
            else if (ending == "185 other")
                dealer->Send(RoleDealer, 185, MarketRanges(id + 40, 1, 3, 2, 99));
            else if (ending == "194")
                dealer->Send(RoleDealer, 194, InstantReject(id, 3100, QStringLiteral("Range not allowed")));
            else if (ending == "194 other")
                dealer->Send(RoleDealer, 194, InstantReject(id + 3, 9, QStringLiteral("Range not allowed")));
            else if (ending == "drop")
                dealer->Close(RoleDealer);
            else if (ending == "59")
                dealer->Send(RoleData, 59);
        });
        {
            switc_param::CSwitchparam dialog(session(), session()->marketRanges(), Ranges(0, -1, 2, 99), &receiver);
            // Sends the request and starts the timeout; running the dialog afterwards does no more
            // than wait for one of the endings.
            dialog.StartChange();
            dealing::runModal(dialog);
            QVERIFY(!dialog.isVisible());
            QVERIFY(!dialog.timeoutTimer()->isActive());
            // Every source is disconnected now: a second answer ends nothing.
            if (ending.startsWith("185") || ending.startsWith("194")) {
                // Waiting for the session's own signal proves that the late reject was received
                // and passed on, so the missing second event below means something.
                QSignalSpy late(session(), SIGNAL(ServerRejectInstant(CReject)));
                dealer->Send(RoleDealer, 194, InstantReject(1, 3100, QStringLiteral("late")));
                QVERIFY(late.wait(5000));
            }
        }
        // The dialog posts its event to the receiver, so it may arrive some turns of the event
        // loop later.
        QTRY_COMPARE(receiver.events.size(), 1);
        QCOMPARE(receiver.events[0].type, event);
        if (event != events::SwitchEnded) {
            QCOMPARE(receiver.events[0].caption, QStringLiteral("Dealing type"));
            QCOMPARE(receiver.events[0].message, message);
        }
        if (dealerLogins > 0)
            QTRY_COMPARE(dealer->Connections(RoleDealer), dealerLogins);
        if (ending == "silent") {
            // Both connections start again.
            QTRY_VERIFY_WITH_TIMEOUT(dealer->Connections(RoleData) == 2, 10000);
        }
        // Gives an event still in the queue the chance to arrive before the count is checked
        // again.
        QCoreApplication::processEvents();
        QCOMPARE(receiver.events.size(), 1);
    }

    // The 186 of the requested ranges, byte for byte; Escape does nothing;
    // the window's close button ends the wait with no event.
    void requestEscapeAndClose()
    {
        QVERIFY(logIn(1, -1));
        CEventRecorder receiver;
        QImage picture;
        bool visibleAfterEscape = false;
        runModalWith([&](QDialog& d) {
            auto& dialog = static_cast<switc_param::CSwitchparam&>(d);
            // The step runs before the dialog's loop, so the key press and the close are put off
            // until that loop runs and the dialog is shown.
            QTimer::singleShot(0, &dialog, [&] {
                QApplication::setActiveWindow(&dialog);
                QTest::keyClick(&dialog, Qt::Key_Escape);
                visibleAfterEscape = dialog.isVisible();
                // Let the animation show a frame before the picture.
                (void)QTest::qWaitFor([&] { return !dialog.animationLabel()->pixmap(Qt::ReturnByValue).isNull(); },
                                      5000);
                picture = dialog.grab().toImage();
                dialog.close();
            });
        });
        {
            switc_param::CSwitchparam dialog(session(), session()->marketRanges(), Ranges(1, 25, 2, 99), &receiver);
            dialog.StartChange();
            // Closing the window gives Rejected; a dialog ended by the 20-second bound would
            // return -1 and fail here.
            QCOMPARE(dealing::runModal(dialog), int(QDialog::Rejected));
            QVERIFY(!dialog.timeoutTimer()->isActive());
        }
        QVERIFY(visibleAfterEscape);
        // The step did not wait for the request this time, so it may still be on its way.
        QTRY_COMPARE(bodiesOf(186).size(), 1);
        const QByteArray body = bodiesOf(186).first();
        QCOMPARE(body.size(), 8);
        const int id = *reinterpret_cast<const int32_t*>(body.constData());
        QVERIFY(id > 0);
        // After the four-byte id come two 16-bit numbers, low byte first: 0100 is deal type 1 and
        // 1900 is 0x19, a range of 25.
        QCOMPARE(body.mid(4), QByteArray::fromHex("01001900"));
        // The answer comes after the dialog is gone. The session still takes over the new range of
        // 25, but the receiver gets no event.
        dealer->Send(RoleDealer, 185, MarketRanges(id, 1, 25, 2, 99));
        QTRY_COMPARE(int(session()->marketRanges().marketRange), 25);
        QCoreApplication::processEvents();
        QVERIFY(receiver.events.isEmpty());

        QVERIFY(!picture.isNull());
        keep(picture, QStringLiteral("modeswitch_dialog.png"));
        const QRgb white = qRgb(255, 255, 255);
        // Two opposite corners must be white, which also makes white the right background for the
        // two checks between them.
        QCOMPARE(picture.pixel(2, 2), white);
        const int w =
            QFontMetrics(QLabel().font()).horizontalAdvance(QStringLiteral("Changing dealing type. Please wait..."));
        QVERIFY(drawnIn(picture, QRect(10, 20, w, 20), white)); // the text
        QVERIFY(drawnIn(picture, QRect(w + 20, 14, 32, 32), white)); // the animation
        QCOMPARE(picture.pixel(picture.width() - 2, picture.height() - 2), white);
    }

    // ---- the dealing widget

    // The page's record changed from instant to "Fixed Price"; 60620 runs the
    // switch on the widget's session.
    void widgetSwitches_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QList<int>>("events");
        QTest::addColumn<QString>("message");
        // The deal type in the widget's ranges record afterwards: 0 is the requested mode, 1 the
        // one from before.
        QTest::addColumn<int>("rangesAfter");
        QTest::newRow("switched") << "185" << QList<int>{events::Switched}
                                  << QStringLiteral("Dealing type successfully changed") << 0;
        QTest::newRow("refused") << "194" << QList<int>{events::SwitchFailed}
                                 << QStringLiteral("Switching is not allowed") << 1;
        QTest::newRow("silent") << "silent" << QList<int>{events::SwitchEnded} << QString() << 1;
        // Closing the dialog posts no switch event, so the requested type 0 stays in the record,
        // while the trader's stored choice remains -1.
        QTest::newRow("closed") << "close" << QList<int>{} << QString() << 0;
    }
    void widgetSwitches()
    {
        QFETCH(QString, answer);
        QFETCH(QList<int>, events);
        QFETCH(QString, message);
        QFETCH(int, rangesAfter);
        QVERIFY(logIn(1, -1));
        dealingTimings().switchWaitMs = answer == "silent" ? 150 : 20000;
        QCOMPARE(int(widget->dealTypeRanges().dealType), 1);
        // The page edits its own copy of the record, so the widget learns of the new mode through
        // setDealTypeRanges() below.
        CPropertyDeal page(widget->dealTypeRanges(), nullptr);
        page.modeList()->setCurrentIndex(CPropertyDeal::ItemFixedPrice);
        emit page.modeList()->activated(CPropertyDeal::ItemFixedPrice);
        widget->setDealTypeRanges(page.ranges);

        runModalWith([&](QDialog& dialog) {
            QVERIFY(QTest::qWaitFor([&] { return bodiesOf(186).size() == 1; }, 10000));
            const QByteArray body = bodiesOf(186).first();
            QCOMPARE(body.size(), 8);
            // Type 0 and range -1, each in two bytes: 0000 and ffff. The -1 is the range from the
            // login, which the change of mode left alone.
            QCOMPARE(body.mid(4), QByteArray::fromHex("0000ffff"));
            const int id = *reinterpret_cast<const int32_t*>(body.constData());
            if (answer == "185")
                dealer->Send(RoleDealer, 185, MarketRanges(id, 0, -1, 2, 99));
            else if (answer == "194")
                dealer->Send(RoleDealer, 194, InstantReject(id, 3100, QStringLiteral("Switching is not allowed")));
            else if (answer == "close")
                QTimer::singleShot(0, &dialog, [&dialog] { dialog.close(); });
        });
        // postEvent() takes ownership of the event, which is why it is created with new and not
        // deleted here.
        QCoreApplication::postEvent(widget.get(), new QEvent(QEvent::Type(events::SwitchDealType)));
        // The dialog's loop runs inside the handling of the posted event, so this wait does not
        // return before the dialog has ended. That is also why the "closed" row needs no further
        // waiting.
        QTRY_COMPARE(modalRuns, 1);
        if (!events.isEmpty())
            QTRY_COMPARE(switchEvents(), events);
        QCoreApplication::processEvents();
        QCOMPARE(switchEvents(), events);
        QCOMPARE(widget->switchMessage(), message);
        if (!message.isEmpty())
            QCOMPARE(widget->switchCaption(), QStringLiteral("Dealing type"));
        // A failed or unanswered switch puts the session's ranges back into
        // the settings item; only a done switch is kept as the trader's choice.
        QCOMPARE(int(widget->dealTypeRanges().dealType), rangesAfter);
        // -1 means that no choice has been stored. Only the answer 185 replaces it, here with 0.
        QCOMPARE(widget->property().dealType, answer == "185" ? 0 : -1);
        if (answer == "silent")
            QTRY_VERIFY_WITH_TIMEOUT(dealer->Connections(RoleDealer) == 2 && dealer->Connections(RoleData) == 2, 10000);
        // No deal dialog was open: nothing is cancelled.
        QVERIFY(bodiesOf(18).isEmpty());
    }

    // The mode the trader chose is kept in the settings: a login whose server
    // starts the account in another mode asks for the chosen one again,
    // through the switch and its answer; one in the chosen mode asks nothing.
    void chosenModeAskedForAtLogin_data()
    {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("chosenRange");
        QTest::addColumn<int>("serverType");
        QTest::addColumn<QByteArray>("request"); // empty: none
        QTest::newRow("fixed price, server instant") << 0 << -1 << 1 << QByteArray::fromHex("0000ffff");
        // The kept range is asked for together with the mode: 0100 is type 1 and 0700 a range of
        // 7.
        QTest::newRow("instant with range, server fixed price") << 1 << 7 << 0 << QByteArray::fromHex("01000700");
        QTest::newRow("already in the chosen mode") << 1 << -1 << 1 << QByteArray();
        QTest::newRow("no choice yet") << -1 << -1 << 1 << QByteArray();
    }
    void chosenModeAskedForAtLogin()
    {
        QFETCH(int, chosen);
        QFETCH(int, chosenRange);
        QFETCH(int, serverType);
        QFETCH(QByteArray, request);
        // Set before the login, since the stored choice is compared with the server's mode as the
        // session starts.
        widget->property().dealType = chosen;
        widget->property().marketRange = chosenRange;
        // Installed before logIn() because the dialog can already open while logIn() is waiting
        // for the session to start.
        runModalWith([&](QDialog&) {
            QVERIFY(QTest::qWaitFor([&] { return bodiesOf(186).size() == 1; }, 10000));
            const QByteArray body = bodiesOf(186).first();
            QCOMPARE(body.mid(4), request);
            const int id = *reinterpret_cast<const int32_t*>(body.constData());
            dealer->Send(RoleDealer, 185, MarketRanges(id, chosen, chosenRange, 2, 99));
        });
        // The switch may already run inside the login's last wait.
        const bool loggedIn = logIn(serverType, -1);
        // The state is checked instead of the result of logIn(), which is false when the switch
        // has already changed the mode it compares.
        QCOMPARE(session()->GetStateIds(), int(CIdsObject::StateWorking));
        if (request.isEmpty()) {
            QVERIFY(loggedIn);
            // The login's queued work has run: nothing was asked.
            QCoreApplication::processEvents();
            QCOMPARE(modalRuns, 0);
            QVERIFY(bodiesOf(186).isEmpty());
            return;
        }
        QTRY_COMPARE(switchEvents(), QList<int>{events::Switched});
        QCOMPARE(int(session()->marketRanges().dealType), chosen);
        // The switch made at login must leave the stored choice as it was, or the next login would
        // ask for something else.
        QCOMPARE(widget->property().dealType, chosen);
    }

    // A request-quote deal waiting in an open deal dialog is cancelled once
    // the switch has ended; a hidden dialog has nothing to cancel.
    void pendingDealIsCancelled_data()
    {
        QTest::addColumn<bool>("open");
        QTest::newRow("open deal dialog") << true;
        QTest::newRow("no deal dialog shown") << false;
    }
    void pendingDealIsCancelled()
    {
        QFETCH(bool, open);
        QVERIFY(logIn(0, -1));
        // A plain widget plays the deal dialog; what matters to the test is whether it is visible.
        QWidget dealDialog;
        CStateNoModalWidget entry;
        entry.widget = &dealDialog;
        // Busy in both rows, so the visibility of the dialog alone decides whether a cancel is
        // sent.
        entry.state = CStateNoModalWidget::Busy;
        dealDialog.setVisible(open);
        widget->setDealDialogEntry(&entry);
        widget->setDealTypeRanges(Ranges(1, -1, 2, 99));
        runModalWith([&](QDialog&) {
            QVERIFY(QTest::qWaitFor([&] { return bodiesOf(186).size() == 1; }, 10000));
            const QByteArray body = bodiesOf(186).first();
            // Type 1 and range -1, so instant execution at any price, as set in the widget's
            // ranges above.
            QCOMPARE(body.mid(4), QByteArray::fromHex("0100ffff"));
            const int id = *reinterpret_cast<const int32_t*>(body.constData());
            dealer->Send(RoleDealer, 185, MarketRanges(id, 1, -1, 2, 99));
        });
        QCoreApplication::postEvent(widget.get(), new QEvent(QEvent::Type(events::SwitchDealType)));
        QTRY_COMPARE(switchEvents(), QList<int>{events::Switched});
        QCOMPARE(int(session()->marketRanges().dealType), 1);
        if (open) {
            QTRY_COMPARE(bodiesOf(18).size(), 1);
            // The body of the cancel is nothing but the session id in four bytes, so the expected
            // value is built from the same integer.
            QByteArray sessionId(4, 0);
            const int32_t sid = session()->sessionId();
            std::memcpy(sessionId.data(), &sid, 4);
            QCOMPARE(bodiesOf(18).first(), sessionId);
        } else {
            // A marker request shows that everything sent before it arrived.
            session()->QuarneRequestNlf(99, 0, 0, 0);
            QTRY_COMPARE(bodiesOf(146).size(), 1);
            QVERIFY(bodiesOf(18).isEmpty());
        }
        // The entry and its dialog are local variables, so the widget has to give up the pointer
        // before they go out of scope.
        widget->setDealDialogEntry(nullptr);
    }
};

// The moc include below is required here as well, as the test class with Q_OBJECT has no header of
// its own.
QTEST_MAIN(TestModeSwitch)
#include "tst_modeswitch.moc"
