// The deal dialogs, instant and request-quote, while the position list
// changes under them (another terminal on the account deals, the dealer
// acts on its own): the position they name and what the deal would do
// follow each list with the trader's inputs kept; the first press after
// the change refuses with a sentence naming the position as it was and as
// it is, in its own loop, and sends nothing; the next press sends what the
// dialog shows; the confirmation says what the deal did.
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/deal/confirmclosepage.h"
#include "modules/dealing/deal/confirmdealpage.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/instantclient.h"
#include "modules/dealing/deal/qspinbox.h"
#include "modules/dealing/deal/quarnedeal.h"
#include "modules/dealing/deal/quarnedealinst.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/common/userclick.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"
#include "modules/dealing/widgets/textbrowsernoselection.h"
#include "modules/dealing/window/widgetidsstandart.h"

#include <QComboBox>
#include <QLabel>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace dealingtest;

namespace {
constexpr int Eur = 1;

template <class T> T at(const QByteArray& body, int offset)
{
    T value;
    std::memcpy(&value, body.constData() + offset, sizeof(T));
    return value;
}

// EUR/USD held as the dealer's book says, opened at 1.3456; none for 0.
std::vector<wire::Position> book(int64_t held)
{
    std::vector<wire::Position> out;
    if (held == 0)
        return out;
    wire::Position p;
    p.instrumentId = Eur;
    p.amount = held;
    p.openRate = 13456;
    p.digits = 4;
    p.openTime = 1;
    out.push_back(p);
    return out;
}

// What the modal pages and notices said, as each opened.
struct Said
{
    QString kind;
    QString text;
    bool commission = false;
};
} // namespace

class TestDealFollowsList : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    std::unique_ptr<CLoggedSession> logged;
    std::unique_ptr<CWidgetIdsStandart> owner;
    std::unique_ptr<ExInstantClient> client;
    std::unique_ptr<CNestedModalRunner> runner;
    QList<Said> said;

    CIdsObject* session() const { return logged->session.get(); }
    CFakeDealer* dealer() const { return logged->dealer.get(); }
    CInstrument* eurusd() const { return session()->Instruments()->getInstrumentForId(Eur); }
    const CPositionNlf* held() const
    {
        for (const CPositionNlf& p : session()->getDataPos().live())
            if (p.instrumentId == Eur && p.isLive())
                return &p;
        return nullptr;
    }

    void start(int mode)
    {
        dealing::setSoundPlayer([](int, const QString&) {});
        logged = std::make_unique<CLoggedSession>();
        owner = std::make_unique<CWidgetIdsStandart>();
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        QVERIFY(logged->logIn());
        if (mode == 1) {
            dealer()->Send(RoleDealer, 185, MarketRanges(-1, 1, 5, 0, 99));
            QTRY_COMPARE(int(session()->marketRanges().dealType), 1);
        }
        session()->userInfo().balance = 100000.0;
        session()->userInfo().commission = 0.3;
        fxtrCandle quote{};
        quote.time = 1700000000;
        quote.close = 1.345f;
        eurusd()->lastValue().SetQuote(quote);
        session()->ChangeQuote(eurusd());
        runner = std::make_unique<CNestedModalRunner>();
        runner->onShow = [this](QDialog& dialog) {
            Said s;
            s.kind = QString::fromLatin1(dialog.metaObject()->className());
            if (auto* form = qobject_cast<CMyFormMessage*>(&dialog)) {
                s.text = form->text();
            } else if (auto* page = qobject_cast<CMyConfirmDealPage*>(&dialog)) {
                s.text = page->dealLabel()->text();
                s.commission = !page->commissionLabel()->isHidden();
            } else if (auto* page = qobject_cast<CMyConfirmClosePage*>(&dialog)) {
                s.text = page->closedLabel()->text();
            }
            said << s;
        };
    }

    // The dealer's book as another terminal left it, read by the session.
    void bookChanges(int64_t now)
    {
        QSignalSpy list(session(), SIGNAL(RebindInstrument()));
        dealer()->SendPositions(book(now));
        QVERIFY(list.wait(5000));
        QCOMPARE(held() ? held()->amount : int64_t(0), now);
    }

    // Every frame the session sent before this point has reached the dealer.
    bool settled()
    {
        const int before = dealer()->Frames().size();
        session()->QuarneRequestNlf(99, 0, 0, 0);
        return QTest::qWaitFor(
            [&] {
                const QList<Frame>& all = dealer()->Frames();
                for (int i = before; i < all.size(); ++i)
                    if (all[i].type == 146 && !all[i].body.isEmpty() && uchar(all[i].body[0]) == 99)
                        return true;
                return false;
            },
            5000);
    }
    int sent(int type) const
    {
        int n = 0;
        for (const QByteArray& body : logged->bodiesOf(type))
            n += !(type == 146 && !body.isEmpty() && uchar(body[0]) == 99);
        return n;
    }

    // Opened as the dealing window opens it: from the position when there
    // is one (prepared to close it), for the pair otherwise.
    void open(BaseDeal& dialog, int direction, int amount)
    {
        const CPositionNlf* position = held();
        const CPositionNlf copy = position ? *position : CPositionNlf();
        dialog.SetPositionData(position ? &copy : nullptr, eurusd());
        dialog.ShowDialog();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (!position) {
            dialog.directionList()->setCurrentIndex(direction);
            dialog.ActivateSource(direction);
            dialog.amountBox()->setData(amount);
            dialog.DepositValueChanged(amount);
        }
        QCOMPARE(dialog.GetOperationType(), direction);
        QCOMPARE(dialog.amountBox()->value(), amount);
    }

    // Request-quote deals sent: add (174), update (175) and close (176).
    int dealt() const { return sent(174) + sent(175) + sent(176); }

    QStringList notices() const
    {
        QStringList out;
        for (const Said& s : said)
            if (s.kind == QLatin1String("CMyFormMessage"))
                out << s.text;
        return out;
    }

    static void addRows()
    {
        QTest::addColumn<qint64>("before");
        QTest::addColumn<int>("direction");
        QTest::addColumn<qint64>("after");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("was");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("request");
        // Opened to close a long of 10,000 (SELL 10,000).
        QTest::newRow("another terminal bought more")
            << qint64(10000) << 1 << qint64(20000) << "I already Bought 20,000 EUR vs. USD at the price 1.3456"
            << "This trade will decrease" << "Bought 10,000 EUR" << "Bought 20,000 EUR" << "CMyConfirmDealPage" << 175;
        QTest::newRow("another terminal reversed")
            << qint64(10000) << 1 << qint64(-10000) << "I already Sold 10,000 EUR vs. USD at the price 1.3456"
            << "This trade will increase" << "Bought 10,000 EUR" << "Sold 10,000 EUR" << "CMyConfirmDealPage" << 175;
        QTest::newRow("another terminal closed it")
            << qint64(10000) << 1 << qint64(0) << "" << "" << "Bought 10,000 EUR" << "no open position"
            << "CMyConfirmDealPage" << 174;
        // Opened on a free pair (BUY 10,000).
        QTest::newRow("another terminal opened one")
            << qint64(0) << 0 << qint64(-10000) << "I already Sold 10,000 EUR vs. USD at the price 1.3456"
            << "This trade will close" << "no open position" << "Sold 10,000 EUR" << "CMyConfirmClosePage" << 176;
    }

    // The position line and the line of what the deal does, as the list
    // now stands; none of either without a position.
    void checkTexts(const BaseDeal& dialog, const QString& line, const QString& kind)
    {
        if (line.isEmpty()) {
            QVERIFY(dialog.operationLine()->isHidden());
            QVERIFY(dialog.operationText()->isHidden());
            return;
        }
        QVERIFY(!dialog.operationLine()->isHidden());
        QCOMPARE(dialog.operationLine()->text(), line);
        QVERIFY(!dialog.operationText()->isHidden());
        QVERIFY2(dialog.operationText()->toPlainText().startsWith(kind),
                 qPrintable(dialog.operationText()->toPlainText()));
    }

    // The refusal names the pair, what was shown and what holds now.
    void checkRefusal(const QString& was, const QString& now)
    {
        QCOMPARE(notices().size(), 1);
        const QString text = notices().first();
        QVERIFY2(text.contains(QLatin1String("EUR/USD")) && text.contains(QLatin1String("it was ") + was) &&
                     text.contains(QLatin1String("it is now ") + now) &&
                     text.contains(QLatin1String("Nothing was sent")),
                 qPrintable(text));
    }

private slots:
    void initTestCase()
    {
        env.setUp();
        qRegisterMetaType<CChangePosNlf>();
    }
    void init() { dealingTimings() = DealingTimings(); }
    void cleanup()
    {
        runner.reset();
        client.reset();
        owner.reset();
        logged.reset();
        said.clear();
        dealing::setSoundPlayer(nullptr);
        dealingTimings() = DealingTimings();
    }

    void instantDialog_data() { addRows(); }
    // Instant execution: the list changes under the open dialog; its texts
    // follow, the first press tells and sends nothing, the second sends the
    // deal the dialog shows, and the confirmation names what it did.
    void instantDialog()
    {
        QFETCH(qint64, before);
        QFETCH(int, direction);
        QFETCH(qint64, after);
        QFETCH(QString, line);
        QFETCH(QString, kind);
        QFETCH(QString, was);
        QFETCH(QString, now);
        QFETCH(QString, page);
        QFETCH(int, request);
        start(1);
        bookChanges(before);
        CMyQuarneDealInst dialog(session(), nullptr, client.get(), nullptr);
        open(dialog, direction, 10000);
        bookChanges(after);
        checkTexts(dialog, line, kind);
        QCOMPARE(dialog.GetOperationType(), direction);
        QCOMPARE(dialog.amountBox()->value(), 10000);

        QVERIFY(clickAsTrader(dialog.mainButton()));
        QVERIFY(settled());
        QCOMPARE(sent(190), 0);
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        checkRefusal(was, now);
        QCOMPARE(runner->shown, QStringList{QStringLiteral("CMyFormMessage")});

        QVERIFY(clickAsTrader(dialog.mainButton()));
        QTRY_COMPARE(sent(190), 1);
        const QByteArray body = logged->bodiesOf(190).last();
        // The operation of the deal's kind as the dialog now shows it.
        QCOMPARE(int(uchar(body[4])), request - 174);
        QCOMPARE(int(uchar(body[5])), Eur);
        QCOMPARE(at<int64_t>(body, 6), direction == 0 ? int64_t(10000) : int64_t(-10000));
        QCOMPARE(notices().size(), 1);

        QSignalSpy accepted(&dialog, &QDialog::accepted);
        QVERIFY(dealer()->ExecuteLate(at<int32_t>(body, 0)));
        QVERIFY(accepted.wait(5000));
        QTRY_COMPARE(runner->shown.size(), 2);
        QCOMPARE(runner->shown.last(), page);
        // A deal that adds to a position or opens one is charged; the sale
        // that reduces a long is not.
        if (page == QLatin1String("CMyConfirmDealPage"))
            QCOMPARE(said.last().commission, kind != QLatin1String("This trade will decrease"));
        QCOMPARE(runner->timedOut, 0);
    }

    void requestQuoteDialog_data() { addRows(); }
    // Request quote: the change comes while the dealer's offer stands. The
    // texts follow, the offer stays; the first press on it tells and deals
    // nothing, the second deals what the dialog shows at the offer.
    void requestQuoteDialog()
    {
        QFETCH(qint64, before);
        QFETCH(int, direction);
        QFETCH(qint64, after);
        QFETCH(QString, line);
        QFETCH(QString, kind);
        QFETCH(QString, was);
        QFETCH(QString, now);
        QFETCH(QString, page);
        QFETCH(int, request);
        start(0);
        bookChanges(before);
        CMyQuarneDeal dialog(session(), nullptr, nullptr);
        open(dialog, direction, 10000);
        QVERIFY(clickAsTrader(dialog.mainButton()));
        QTRY_COMPARE(sent(146), 1);
        QSignalSpy offered(session(), SIGNAL(price(CPrice)));
        dealer()->Send(RoleDealer, 151, PriceOffer(Eur, 13456, 30, 0.5, 0));
        QVERIFY(offered.wait(5000));
        QCOMPARE(dialog.dealState(), int(DS_PRICE_OFFERED));

        bookChanges(after);
        checkTexts(dialog, line, kind);
        QCOMPARE(dialog.dealState(), int(DS_PRICE_OFFERED));
        // The commission line under the offer follows the deal's kind: none
        // for a deal that closes or reduces.
        const bool charged = kind.isEmpty() || kind.contains(QLatin1String("increase"));
        QCOMPARE(!dialog.noteLine()->isHidden(), charged);

        QVERIFY(clickAsTrader(dialog.mainButton()));
        QVERIFY(settled());
        QCOMPARE(dealt(), 0);
        checkRefusal(was, now);
        QCOMPARE(dialog.dealState(), int(DS_PRICE_OFFERED));

        QVERIFY(clickAsTrader(dialog.mainButton()));
        QTRY_COMPARE(dealt(), 1);
        // The request of the deal's kind as the dialog now shows it.
        QCOMPARE(sent(request), 1);
        const QByteArray deal = logged->bodiesOf(request).last();
        QCOMPARE(int(uchar(deal[0])), Eur);
        QCOMPARE(at<float>(deal, 1), direction == 0 ? 1.0f : -1.0f);
        QCOMPARE(notices().size(), 1);

        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dealer()->Send(RoleDealer, 178, ChangeBody(178, Eur, direction == 0 ? 10000 : -10000, 1.3456, request));
        QVERIFY(accepted.wait(5000));
        QCOMPARE(runner->shown.last(), page);
        if (page == QLatin1String("CMyConfirmDealPage"))
            QCOMPARE(said.last().commission, kind != QLatin1String("This trade will decrease"));
        QCOMPARE(runner->timedOut, 0);
    }

    // A list that leaves the position as it was refuses nothing: the press
    // sends at once.
    void unchangedListRefusesNothing()
    {
        start(1);
        bookChanges(10000);
        CMyQuarneDealInst dialog(session(), nullptr, client.get(), nullptr);
        open(dialog, 1, 10000);
        bookChanges(10000);
        QVERIFY(clickAsTrader(dialog.mainButton()));
        QTRY_COMPARE(sent(190), 1);
        QVERIFY(notices().isEmpty());
    }
};

QTEST_MAIN(TestDealFollowsList)
#include "tst_dealfollowslist.moc"
