// "Change trade limits" while the account's book changes under it (another
// terminal set or moved a limit, the dealer acted on its own): the editors
// the trader has not touched follow the position's limits, so a press never
// removes or replaces a limit the dialog did not show; a press after a
// change under the trader's own edit says what changed and sends nothing; a
// dialog whose position went says so and sends nothing. Every notice runs
// in its own nested loop, as in the program.
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/limitdialog.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

using namespace dealingtest;

namespace {
const int Eur = 1;
const int Marker = 99;

// EUR/USD bought at 1.3456, lots signed, limits in money (0 for none).
wire::Position held(double lots, double takeProfit, double stopLoss)
{
    wire::Position p;
    p.instrumentId = Eur;
    p.amount = int64_t(lots * 1000000.0);
    p.openRate = 13456;
    p.digits = 4;
    p.takeProfitFlag = takeProfit > 0;
    p.takeProfit = int64_t(takeProfit * 100);
    p.stopLossFlag = stopLoss > 0;
    p.stopLoss = int64_t(stopLoss * 100);
    p.openTime = 1;
    return p;
}

// The 43 bytes of a limit change as the dealer must read them.
QByteArray limitChangeBody(float lot, double takeProfit, double stopLoss)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.u8(uint8_t(Eur));
    w.f32(lot * 100.0f);
    w.f32(13456.0f);
    w.f64(takeProfit);
    w.f64(stopLoss);
    w.f64(0.0);
    w.u8(0);
    w.u64(0);
    w.u8(177);
    return bytesOf(b);
}

void retype(QLineEdit* edit, const QString& text)
{
    edit->clear();
    QTest::keyClicks(edit, text);
}
} // namespace

class TestLimitFollow : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    std::unique_ptr<CLoggedSession> logged;
    std::unique_ptr<CNestedModalRunner> runner;
    std::unique_ptr<CMyLimitDialog> dialog;
    QStringList notices;

    CIdsObject* session() const { return logged->session.get(); }

    // The dealer's book now holds this.
    void book(const std::vector<wire::Position>& positions)
    {
        QSignalSpy list(session(), SIGNAL(RebindInstrument()));
        logged->dealer->SendPositions(positions);
        QVERIFY(list.wait(5000));
    }

    void openOn(const wire::Position& position)
    {
        book({position});
        dialog = std::make_unique<CMyLimitDialog>(session(), nullptr, nullptr);
        dialog->SetPositionData(&session()->getDataPos().live().front());
        dialog->ShowDialog();
        QVERIFY(dialog->isVisible());
    }

    // The change the dealer receives after a press; empty when none came.
    QByteArray pressAndTake()
    {
        const int before = logged->bodiesOf(177).size();
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QByteArray body;
        (void)QTest::qWaitFor(
            [&] {
                const QList<QByteArray> all = logged->bodiesOf(177);
                if (all.size() <= before)
                    return false;
                body = all.at(before);
                return true;
            },
            5000);
        return body;
    }

    // Nothing more reached the dealer: a marker request sent now is the
    // next frame after the limit changes counted before.
    bool nothingSentSince(int before)
    {
        const int frames = logged->dealer->Frames().size();
        session()->QuarneRequestNlf(Marker, 0, 0, 0);
        const bool arrived = QTest::qWaitFor(
            [&] {
                const QList<Frame>& all = logged->dealer->Frames();
                for (int i = frames; i < all.size(); ++i)
                    if (all[i].type == 146 && !all[i].body.isEmpty() && uchar(all[i].body[0]) == Marker)
                        return true;
                return false;
            },
            5000);
        return arrived && logged->bodiesOf(177).size() == before;
    }

private slots:
    void initTestCase()
    {
        env.setUp();
        qRegisterMetaType<CChangePosNlf>();
    }
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        notices.clear();
        runner = std::make_unique<CNestedModalRunner>();
        runner->onShow = [this](QDialog& d) {
            if (auto* form = qobject_cast<CMyFormMessage*>(&d))
                notices << form->text();
        };
        logged = std::make_unique<CLoggedSession>();
        QVERIFY(logged->logIn());
        session()->userInfo().minimumLimitDistance = 0.5;
    }
    void cleanup()
    {
        dialog.reset();
        logged.reset();
        runner.reset();
    }

    // The dialog open and untouched while the limits are set, moved or
    // removed elsewhere: its editors follow, and its press sends the limits
    // as the position has them now; none it did not show is removed.
    void untouchedEditorsFollowTheList_data()
    {
        QTest::addColumn<double>("takeProfitBefore");
        QTest::addColumn<double>("stopLossBefore");
        QTest::addColumn<double>("takeProfitNow");
        QTest::addColumn<double>("stopLossNow");
        QTest::newRow("both set elsewhere") << 0.0 << 0.0 << 50.0 << 40.0;
        QTest::newRow("take-profit moved elsewhere") << 50.0 << 0.0 << 60.0 << 0.0;
        QTest::newRow("stop-loss removed elsewhere") << 50.0 << 40.0 << 50.0 << 0.0;
    }
    void untouchedEditorsFollowTheList()
    {
        QFETCH(double, takeProfitBefore);
        QFETCH(double, stopLossBefore);
        QFETCH(double, takeProfitNow);
        QFETCH(double, stopLossNow);
        openOn(held(0.2, takeProfitBefore, stopLossBefore));
        QCOMPARE(dialog->takeProfitOn()->isChecked(), takeProfitBefore > 0);

        book({held(0.2, takeProfitNow, stopLossNow)});
        QCOMPARE(dialog->takeProfitOn()->isChecked(), takeProfitNow > 0);
        QCOMPARE(dialog->stopLossOn()->isChecked(), stopLossNow > 0);
        if (takeProfitNow > 0)
            QCOMPARE(dialog->takeProfitEditor()->limitEdit()->text(), QString::number(takeProfitNow, 'f', 2));

        // Unchanged limits go out as they are (0 leaves a side as it is).
        QCOMPARE(pressAndTake(), limitChangeBody(0.2f, takeProfitNow, stopLossNow));
        QVERIFY(notices.isEmpty());
    }

    // The trader edited one limit; meanwhile the position or its limits
    // changed. The press names the change and sends nothing; his figure
    // stays, and the next press sends it with the rest as now shown.
    void changeUnderAnEditIsRefused_data()
    {
        QTest::addColumn<double>("lotsNow");
        QTest::addColumn<double>("takeProfitNow");
        QTest::addColumn<double>("stopLossNow");
        QTest::addColumn<QString>("named");
        QTest::newRow("stop-loss set elsewhere")
            << 0.2 << 50.0 << 40.0 << QStringLiteral("the stop-loss was not set and is now $40.00");
        QTest::newRow("take-profit moved elsewhere")
            << 0.2 << 60.0 << 0.0 << QStringLiteral("the take-profit was $50.00 and is now $60.00");
        QTest::newRow("position added to")
            << 0.3 << 50.0 << 0.0
            << QStringLiteral("the position was \"Bought 200,000 EUR vs. USD at the price 1.3456\" and is now "
                              "\"Bought 300,000 EUR vs. USD at the price 1.3456\"");
    }
    void changeUnderAnEditIsRefused()
    {
        QFETCH(double, lotsNow);
        QFETCH(double, takeProfitNow);
        QFETCH(double, stopLossNow);
        QFETCH(QString, named);
        openOn(held(0.2, 50.0, 0));
        retype(dialog->takeProfitEditor()->limitEdit(), QStringLiteral("75.00"));

        book({held(lotsNow, takeProfitNow, stopLossNow)});
        // The trader's figure is his; the side he did not touch follows.
        QCOMPARE(dialog->takeProfitEditor()->limitEdit()->text(), QStringLiteral("75.00"));
        QCOMPARE(dialog->stopLossOn()->isChecked(), stopLossNow > 0);

        const int before = logged->bodiesOf(177).size();
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(named), qPrintable(notices.first()));
        QVERIFY(notices.first().contains(QStringLiteral("Nothing was sent.")));
        QCOMPARE(dialog->dealState(), int(CMyLimitDialog::DS_IDLE));
        QVERIFY(nothingSentSince(before));

        QCOMPARE(pressAndTake(), limitChangeBody(float(lotsNow), 75.0, stopLossNow));
        QCOMPARE(notices.size(), 1);
    }

    // The position closed elsewhere: the dialog says so at once, keeps only
    // Close, and a press sends nothing and says why.
    void gonePositionIsToldAtOnce()
    {
        openOn(held(0.2, 50.0, 0));
        book({});
        QVERIFY(notices.isEmpty());
        QVERIFY(dialog->positionGone());
        QCOMPARE(dialog->positionLabel()->text(), QStringLiteral("This position is no longer open"));
        QVERIFY(!dialog->confirmButton()->isVisible());
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Close"));
        QVERIFY(dialog->cancelButton()->isEnabled());

        const int before = logged->bodiesOf(177).size();
        dialog->WorkOperation();
        QCOMPARE(notices, QStringList{QStringLiteral("This position is no longer open: nothing was sent.")});
        QVERIFY(nothingSentSince(before));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
    }
};

QTEST_MAIN(TestLimitFollow)
#include "tst_limitfollow.moc"
