// An order the real game-mode dealer executes by itself: two deals, one of
// them with a profit limit that the replayed prices reach; the dealing
// widget opens the executed-order window for it, which acknowledges the
// close (155), and the dealer answers with the balance (214) and forgets the
// closed position.
#include "modkit/records/quoterecords.h"
#include "modules/dealing/account/deadforlife.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/serverbodies.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/topup/gamedealersession.h"
#include "modules/dealing/window/widgetidsstandart.h"
#include "modules/replaydealing/accounts.h"
#include "modules/replaydealing/reports.h"

#include <QLabel>
#include <QMap>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

using namespace dealingtest;

namespace {
const int EurUsd = 1;
const int UsdJpy = 3;

// A price of the replay, as the quote transport hands it to the dealer.
void replayPrice(main_work::CMainWorker& dealer, int code, float close)
{
    fxtrUpdateQuote update;
    std::memset(&update, 0, sizeof(update));
    update.candle.close = close;
    dealer.ChangeQuote(dealer.instruments().getSubsForId(code), &update);
}

QByteArray instantDeal(int requestId, int instrument, int64_t amount, int64_t profitLimit)
{
    wire::InstantExecuteInfo deal;
    deal.requestId = requestId;
    deal.instrumentId = uint8_t(instrument);
    deal.amount = amount;
    deal.profitFlag = profitLimit ? 1 : 0;
    deal.profitLimit = profitLimit;
    deal.lossLimit = -100;
    std::vector<unsigned char> body;
    dealproto::ByteWriter out(body);
    deal.write(out);
    return QByteArray(reinterpret_cast<const char*>(body.data()), int(body.size()));
}
} // namespace

class TestClosedGameDealer : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CGameDealerHost> dealerHost;
    std::unique_ptr<main_work::CMainWorker> dealer;
    std::unique_ptr<CTestHost> host;
    std::unique_ptr<CWidgetIdsStandart> widget;
    QList<int> sounds;

    CIdsObject* session() const { return widget->session(); }
    QList<CDeadForLife*> orderWindows() const
    {
        QList<CDeadForLife*> out;
        for (int i = 0; i < widget->deadWidgets().count(); ++i)
            if (auto* d = qobject_cast<CDeadForLife*>(widget->deadWidgets().at(i)))
                out << d;
        return out;
    }
    main_client::CMainClient* account() const
    {
        return dealer->accounts().findClient(QStringLiteral("LimitTrader"), QStringLiteral("secret"));
    }
    int dealerEntries()
    {
        main_client::CMainClient* account = this->account();
        return account ? int(account->positionEntries().size()) : -1;
    }
    int deadAtDealer()
    {
        main_client::CMainClient* account = this->account();
        int dead = 0;
        if (account)
            for (const wire::Position& p : account->positionEntries())
                dead += p.deadNumber != 0;
        return dead;
    }

private slots:
    void init()
    {
        sounds.clear();
        dealing::setSoundPlayer([this](int element, const QString&) { sounds << element; });
        gmdealer::timings() = gmdealer::Timings();
        gmdealer::timings().followUpMs = 50;
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        dealerHost = std::make_unique<CGameDealerHost>(env->WorkFolder() + "/temp/gmDealing.log");
        dealer = std::make_unique<main_work::CMainWorker>(0, 0, *dealerHost);
        host = std::make_unique<CTestHost>();
        host->mode = 1;
        widget = std::make_unique<CWidgetIdsStandart>();
    }
    void cleanup()
    {
        widget.reset();
        dealer.reset();
        host.reset();
        dealerHost.reset();
        env.reset();
        gmdealer::timings() = gmdealer::Timings();
        dealing::setSoundPlayer(nullptr);
    }

    void limitReachedByTheReplay()
    {
        dealer->StartWork();
        QVERIFY(dealer->dataPort() && dealer->dealerPort());
        replayPrice(*dealer, EurUsd, 1.3050f);
        replayPrice(*dealer, UsdJpy, 80.00f);
        host->SetServers(quint16(dealer->dataPort()), quint16(dealer->dealerPort()));
        QSignalSpy working(session(), SIGNAL(StartInterfaceIds()));
        QCOMPARE(session()->authorization("LimitTrader", "secret", tioDealing), 0);
        QVERIFY(working.wait(15000));
        QCOMPARE(session()->GetStateIds(), CIdsObject::StateWorking);

        // Two deals at the replay's prices: one without a limit, one whose
        // profit limit is 20.00.
        session()->StartInstantExecuton(instantDeal(5, UsdJpy, 10000, 0));
        QTRY_COMPARE_WITH_TIMEOUT(int(session()->getDataPos().live().size()), 1, 10000);
        session()->StartInstantExecuton(instantDeal(6, EurUsd, 10000, 2000));
        QTRY_COMPARE_WITH_TIMEOUT(int(session()->getDataPos().live().size()), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(dealerEntries(), 2, 10000);
        QVERIFY(orderWindows().isEmpty());

        // 25 points up on one lot: beyond the limit, which the dealer
        // executes; the window opens for that close alone and acknowledges
        // it, and the dealer answers with the balance.
        QSignalSpy balance(session(), SIGNAL(changeDepo()));
        replayPrice(*dealer, UsdJpy, 80.01f);
        replayPrice(*dealer, EurUsd, 1.3075f);
        QTRY_COMPARE_WITH_TIMEOUT(orderWindows().size(), 1, 10000);
        CDeadForLife* window = orderWindows().first();
        QVERIFY(window->isVisible());
        QCOMPARE(window->reasonLabel()->text(), QStringLiteral("The profit limit has been reached"));
        QCOMPARE(window->resultLabel()->text(), QStringLiteral("+$20.00"));
        QVERIFY(sounds.contains(5));
        QVERIFY(balance.wait(10000) || balance.count() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(deadAtDealer(), 0, 10000);
        QCOMPARE(dealerEntries(), 1);
        const QImage picture = window->grab().toImage();
        picture.save(QCoreApplication::applicationDirPath() + QStringLiteral("/executedorder-gamedealer.png"));

        // The next list from the dealer holds the open deal only, and the
        // same close opens no second window.
        const int rebinds = orderWindows().size();
        QSignalSpy list(session(), SIGNAL(RebindInstrument()));
        replayPrice(*dealer, UsdJpy, 80.02f);
        session()->StartInstantExecuton(instantDeal(7, UsdJpy, 10000, 0));
        QVERIFY(list.wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(int(session()->getDataPos().live().size()), 1, 10000);
        QCOMPARE(orderWindows().size(), rebinds);
    }

    // The balance set to 0 with two deals open, one at a profit and one at
    // a loss: the dealer closes both by force. Each close's window shows
    // the commission payback the statement books for it, and none where it
    // books none: the dealer pays back the commission of a forced close at
    // a loss, not of one at a profit.
    void forcedCloseShowsThePaybackTheStatementBooks()
    {
        dealer->StartWork();
        QVERIFY(dealer->dataPort() && dealer->dealerPort());
        replayPrice(*dealer, EurUsd, 1.3050f);
        replayPrice(*dealer, UsdJpy, 80.00f);
        host->SetServers(quint16(dealer->dataPort()), quint16(dealer->dealerPort()));
        QSignalSpy working(session(), SIGNAL(StartInterfaceIds()));
        QCOMPARE(session()->authorization("LimitTrader", "secret", tioDealing), 0);
        QVERIFY(working.wait(15000));
        session()->StartInstantExecuton(instantDeal(5, UsdJpy, 10000, 0));
        QTRY_COMPARE_WITH_TIMEOUT(int(session()->getDataPos().live().size()), 1, 10000);
        session()->StartInstantExecuton(instantDeal(6, EurUsd, 10000, 0));
        QTRY_COMPARE_WITH_TIMEOUT(int(session()->getDataPos().live().size()), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(dealerEntries(), 2, 10000);

        // EUR/USD 9 points up (a profit), USD/JPY a yen down (a loss); then
        // "Change deposit" to 0, and the next price closes both.
        replayPrice(*dealer, EurUsd, 1.3059f);
        replayPrice(*dealer, UsdJpy, 79.00f);
        QVERIFY(orderWindows().isEmpty());
        QSignalSpy balance(session(), SIGNAL(changeDepo()));
        QCOMPARE(session()->ChangeVirtualDepo(0.0f), 0);
        QVERIFY(balance.wait(10000) || balance.count() > 0);
        replayPrice(*dealer, UsdJpy, 78.99f);
        QTRY_COMPARE_WITH_TIMEOUT(orderWindows().size(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(deadAtDealer(), 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(dealerEntries(), 0, 10000);

        // What the statement books as payback, by instrument.
        QMap<int, double> booked;
        const report::CListOperation& statement = account()->history();
        for (int i = 0; i < statement.count(); ++i)
            if (statement.at(i).row().operation == report::roPayback)
                booked[statement.at(i).instrumentId()] += -statement.at(i).row().commission;
        QVERIFY2(booked.value(UsdJpy) > 0, "the loss's commission is paid back");
        QVERIFY2(!booked.contains(EurUsd), "the profit's commission is not paid back");

        bool profitSeen = false;
        bool lossSeen = false;
        for (CDeadForLife* window : orderWindows()) {
            QVERIFY(window->isVisible());
            QCOMPARE(window->reasonLabel()->text(), QStringLiteral("This position has been forced to close"));
            const int instrument = window->position().getInstrId();
            const bool profit = instrument == EurUsd;
            profitSeen = profitSeen || profit;
            lossSeen = lossSeen || !profit;
            QCOMPARE(window->resultCaptionLabel()->text(), profit ? QStringLiteral("Profit") : QStringLiteral("Loss"));
            if (profit) {
                QVERIFY2(window->resultLabel()->text().startsWith(QLatin1Char('+')),
                         qPrintable(window->resultLabel()->text()));
                QVERIFY(!window->commissionCaptionLabel()->isVisible());
                QVERIFY(!window->commissionLabel()->isVisible());
            } else {
                QVERIFY(window->commissionLabel()->isVisible());
                QCOMPARE(window->commissionCaptionLabel()->text(), QStringLiteral("Commission payback"));
                QCOMPARE(window->commissionLabel()->text(),
                         QStringLiteral("+$%1").arg(booked.value(instrument), 0, 'f', 2));
            }
            // The window as the trader sees it: no payback line in the
            // profit's, the booked one in the loss's.
            const QImage picture = window->grab().toImage();
            picture.save(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/forcedclose-%1.png").arg(profit ? "profit" : "loss"));
            const QRect line(0, window->commissionCaptionLabel()->y(), picture.width(),
                             window->commissionCaptionLabel()->height());
            int drawn = 0;
            for (int y = line.top(); y <= line.bottom(); ++y)
                for (int x = line.left(); x <= line.right(); ++x)
                    drawn += picture.pixelColor(x, y) != QColor(Qt::white);
            QVERIFY2(profit ? drawn == 0 : drawn > 0, qPrintable(QString::number(drawn)));
        }
        QVERIFY(profitSeen && lossSeen);
    }
};

QTEST_MAIN(TestClosedGameDealer)
#include "tst_closedgamedealer.moc"
