// A broker's dealer answers request-quote deals with 178, whose amount
// travels in float lots: the deal and close dialogs, run with their pages in
// their own nested loops, confirm the whole units that were dealt (13,000,
// not 12,999), and a close page whose answer carries no result leaves the
// result out instead of showing a loss the dealer never gave.
#include "modules/dealing/deal/closepos.h"
#include "modules/dealing/deal/confirmclosepage.h"
#include "modules/dealing/deal/confirmdealpage.h"
#include "modules/dealing/deal/quarnedeal.h"
#include "modules/dealing/deal/qspinbox.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/common/userclick.h"
#include "modules/dealing/tests/dealdialogs/dealdialogfixture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

using namespace dealingtest;

namespace {
const int Eur = 1; // EUR/USD, 4 digits

// What a page showed while its own loop ran.
struct PageSeen
{
    QString kind;
    QStringList labels; // the texts of its shown labels
    bool resultShown = false; // close page: the result row
};

bool anyContains(const QStringList& texts, const QString& part)
{
    for (const QString& text : texts)
        if (text.contains(part))
            return true;
    return false;
}
} // namespace

class TestFloatLots : public QObject
{
    Q_OBJECT
    CDialogFixture fx;

    // Runs every page in its own loop and notes what it showed once open.
    void watch(CNestedModalRunner& runner, QList<PageSeen>& seen)
    {
        runner.onShow = [&seen](QDialog& page) {
            // Noted from inside the page's loop, once it is on screen.
            QTimer::singleShot(0, &page, [&seen, p = &page] {
                PageSeen s;
                s.kind = QString::fromLatin1(p->metaObject()->className());
                for (QLabel* label : p->findChildren<QLabel*>())
                    if (label->isVisible() && !label->text().isEmpty())
                        s.labels << label->text();
                if (auto* close = qobject_cast<CMyConfirmClosePage*>(p))
                    s.resultShown = close->resultBox()->isVisible() && close->resultValue()->isVisible();
                seen << s;
            });
        };
    }

    bool offer(int rate)
    {
        QSignalSpy spy(fx.session(), SIGNAL(price(CPrice)));
        fx.dealer()->Send(RoleDealer, 151, PriceOffer(Eur, rate, 5, 0.5, 0));
        return spy.wait(5000);
    }

    bool press(QWidget* button, int packetType)
    {
        const int before = fx.bodiesOf(packetType).size();
        if (!dealingtest::clickAsTrader(button))
            return false;
        return fx.waitForFrames(packetType, before + 1);
    }

private slots:
    void initTestCase() { fx.setUp(); }
    void cleanupTestCase() { fx.tearDown(); }
    void init() { QVERIFY(fx.start()); }
    void cleanup() { fx.stop(); }

    // The request-quote deal dialog: opening deals and closes of amounts
    // that float32 cannot hold exactly, answered in float lots.
    void dealDialogConfirmsWholeUnits_data()
    {
        QTest::addColumn<double>("heldLots"); // 0: nothing held
        QTest::addColumn<int>("direction"); // 0 buy, 1 sell
        QTest::addColumn<int>("amount");
        QTest::addColumn<int>("request");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("line");
        QTest::newRow("SELL 13,000") << 0.0 << 1 << 13000 << 174 << "CMyConfirmDealPage"
                                     << "SELL 13,000 EUR vs. USD at the price 1.3456";
        QTest::newRow("BUY 7,000") << 0.0 << 0 << 7000 << 174 << "CMyConfirmDealPage"
                                   << "BUY 7,000 EUR vs. USD at the price 1.3456";
        QTest::newRow("BUY 23,000") << 0.0 << 0 << 23000 << 174 << "CMyConfirmDealPage"
                                    << "BUY 23,000 EUR vs. USD at the price 1.3456";
        QTest::newRow("close a long of 13,000") << 0.013 << 1 << 13000 << 176 << "CMyConfirmClosePage"
                                                << "Sold 13,000 EUR vs. USD at the price 1.3456";
        QTest::newRow("close a short of 7,000") << -0.007 << 0 << 7000 << 176 << "CMyConfirmClosePage"
                                                << "Bought 7,000 EUR vs. USD at the price 1.3456";
    }
    void dealDialogConfirmsWholeUnits()
    {
        QFETCH(double, heldLots);
        QFETCH(int, direction);
        QFETCH(int, amount);
        QFETCH(int, request);
        QFETCH(QString, page);
        QFETCH(QString, line);
        if (heldLots != 0)
            QVERIFY(fx.setPositions({{Eur, heldLots}}));
        CNestedModalRunner runner;
        QList<PageSeen> seen;
        watch(runner, seen);
        CMyQuarneDeal dialog(fx.session(), nullptr, nullptr);
        dialog.SetPositionData(fx.position(Eur), fx.instrument(Eur));
        dialog.ShowDialog();
        dialog.directionList()->setCurrentIndex(direction);
        dialog.ActivateSource(direction);
        dialog.amountBox()->setData(amount);
        dialog.DepositValueChanged(amount);
        QVERIFY(press(dialog.mainButton(), 146));
        QVERIFY(offer(13456));
        QVERIFY(press(dialog.mainButton(), request));
        fx.sounds.clear();
        QVERIFY(fx.dealer()->AnswerQuoteDealInFloatLots());
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, 5000);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(runner.timedOut, 0);
        QCOMPARE(seen[0].kind, page);
        QVERIFY2(seen[0].labels.contains(line), qPrintable(seen[0].labels.join('|')));
        if (request == 176) {
            // The 178 carries no result: no "Loss $0.00", no loss sound.
            QVERIFY(!seen[0].resultShown);
            QVERIFY2(!anyContains(seen[0].labels, QStringLiteral("$0.00")), qPrintable(seen[0].labels.join('|')));
            QVERIFY2(!seen[0].labels.contains(QStringLiteral("Loss")), qPrintable(seen[0].labels.join('|')));
            QVERIFY(!fx.sounds.contains(6));
        }
    }

    // The request-quote close dialog, answered the same way.
    void closeDialogConfirmsWholeUnits_data()
    {
        QTest::addColumn<double>("heldLots");
        QTest::addColumn<QString>("line");
        QTest::newRow("long of 13,000") << 0.013 << "Sold 13,000 EUR vs. USD at the price 1.3456";
        QTest::newRow("short of 7,000") << -0.007 << "Bought 7,000 EUR vs. USD at the price 1.3456";
        QTest::newRow("long of 1,000,000") << 1.0 << "Sold 1,000,000 EUR vs. USD at the price 1.3456";
    }
    void closeDialogConfirmsWholeUnits()
    {
        QFETCH(double, heldLots);
        QFETCH(QString, line);
        QVERIFY(fx.setPositions({{Eur, heldLots}}));
        CNestedModalRunner runner;
        QList<PageSeen> seen;
        watch(runner, seen);
        MyClosePos dialog(fx.session(), nullptr, nullptr);
        dialog.ShowDialog();
        QVERIFY(press(dialog.operationButton(), 146));
        QVERIFY(offer(13456));
        QVERIFY(press(dialog.operationButton(), 176));
        fx.sounds.clear();
        QVERIFY(fx.dealer()->AnswerQuoteDealInFloatLots());
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, 5000);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(runner.timedOut, 0);
        QCOMPARE(seen[0].kind, QStringLiteral("CMyConfirmClosePage"));
        QVERIFY2(seen[0].labels.contains(line), qPrintable(seen[0].labels.join('|')));
        QVERIFY(!seen[0].resultShown);
        QVERIFY2(!anyContains(seen[0].labels, QStringLiteral("$0.00")), qPrintable(seen[0].labels.join('|')));
        QVERIFY(!fx.sounds.contains(6));
    }
};

QTEST_MAIN(TestFloatLots)
#include "tst_floatlots.moc"
