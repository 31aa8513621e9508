// The game-mode dealer on loopback with its simulated accounts: scripted
// clients trade a practice account through every deal road and read what
// the dealer answers, field by field and byte for byte.
#include "modkit/testing/testenvironment.h"
#include "modules/replaydealing/dealdesk.h"
#include "modules/replaydealing/dealertimings.h"
#include "modules/replaydealing/mainworker.h"

#include "dealerclient.h"
#include "deskbodies.h"
#include "recordingoperations.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace dealertest;
using gmdealer::timings;

namespace {

wire::PositionQNAddEx dealRecord(uint8_t code, float lots, float rate, double profitLimit = -1, double lossLimit = -1)
{
    wire::PositionQNAddEx deal;
    deal.instrumentId = code;
    deal.lots = lots;
    deal.rate = rate;
    deal.profitLimit = profitLimit;
    deal.lossLimit = lossLimit;
    return deal;
}

QByteArray instantRecord(int32_t id, uint8_t operation, uint8_t code, int64_t amount)
{
    wire::InstantExecuteInfo deal;
    deal.requestId = id;
    deal.operation = operation;
    deal.instrumentId = code;
    deal.amount = amount;
    deal.rate = 1;
    deal.lossLimit = -100;
    deal.profitLimit = -100;
    return bodyOf(deal);
}

double balanceOf(const Frame& frame)
{
    dealproto::ByteReader in = readerOf(frame);
    return in.f64();
}

std::vector<wire::Position> positionsOf(const Frame& frame)
{
    return wire::ReadPositions(reinterpret_cast<const unsigned char*>(frame.body.constData()), frame.body.size(),
                               wire::plLeverage);
}

// A statement row as the session reads it from a 203 body.
struct StatementRow
{
    int operation = 0;
    QByteArray symbol;
    double commission = 0;
    double profit = 0;
    double balance = 0;
};

// The rows of one 203 body, read independently of the dealer's writer;
// false for a row cut short.
bool readStatementRows(const QByteArray& body, QList<StatementRow>& rows)
{
    QDataStream in(body);
    in.setByteOrder(QDataStream::LittleEndian);
    in.setFloatingPointPrecision(QDataStream::DoublePrecision);
    qint32 reportId = 0;
    in >> reportId;
    while (!in.atEnd()) {
        StatementRow row;
        quint8 category = 0;
        quint8 byte = 0;
        quint8 textBytes = 0;
        qint32 operation = 0;
        double time = 0;
        double amount = 0;
        double price = 0;
        double profitLimit = 0;
        double lossLimit = 0;
        double extra = 0;
        char symbol[6];
        in >> category >> time >> operation >> amount;
        in.readRawData(symbol, 6);
        in >> price >> byte >> profitLimit >> lossLimit >> row.commission >> row.profit >> row.balance >> extra >>
            textBytes;
        if (in.skipRawData(textBytes) != textBytes || in.status() != QDataStream::Ok)
            return false;
        row.operation = operation;
        row.symbol = QByteArray(symbol, 6);
        rows.append(row);
    }
    return true;
}

QList<int> operationsOf(const QList<StatementRow>& rows)
{
    QList<int> operations;
    for (const StatementRow& row : rows)
        operations << row.operation;
    return operations;
}

// Money compared as the windows and the statement show it, in cents.
qint64 cents(double money)
{
    return qRound64(money * 100.0);
}

// What the session shows after a login: the balance of 213 and the list of 209.
struct LoginSummary
{
    double balance = -1;
    std::vector<wire::Position> positions;
};

struct Trader
{
    Client dealer;
    Client data;
    int dealerSeen = 7;
    int dataSeen = 10;
    bool login(main_work::CMainWorker& worker, const char* name)
    {
        if (!dealer.connectTo(quint16(worker.dealerPort())) || !data.connectTo(quint16(worker.dataPort())))
            return false;
        dealer.login(164, name);
        data.login(141, name);
        return dealer.waitFrames(7) && data.waitFrames(10);
    }
    // The next frames of a connection, waited for.
    QList<Frame> nextDealer(int count)
    {
        if (!dealer.waitFrames(dealerSeen + count))
            return {};
        const QList<Frame> frames = dealer.frames().mid(dealerSeen, count);
        dealerSeen += count;
        return frames;
    }
    QList<Frame> nextData(int count)
    {
        if (!data.waitFrames(dataSeen + count))
            return {};
        const QList<Frame> frames = data.frames().mid(dataSeen, count);
        dataSeen += count;
        return frames;
    }
    // The whole statement (200): the rows of every 203 up to the 199; false
    // when the end never comes or a row is cut.
    bool statement(QList<StatementRow>& rows)
    {
        wire::OperatHeadReportFIO head;
        head.reportId = 9;
        head.from = 0;
        head.to = 1e9;
        data.send(200, bodyOf(head));
        rows.clear();
        for (;;) {
            const QList<Frame> next = nextData(1);
            if (next.isEmpty())
                return false;
            if (next[0].type == 199)
                return true;
            if (next[0].type == 203 && !readStatementRows(next[0].body, rows))
                return false;
        }
    }
    // An offer for the code, then the deal at its price; the offered points.
    int offer(uint8_t code)
    {
        dealer.send(146, priceRequest(code));
        const QList<Frame> answer = nextDealer(1);
        if (answer.isEmpty() || answer[0].type != 151)
            return -1;
        dealproto::ByteReader in = readerOf(answer[0]);
        wire::Price price;
        price.read(in);
        return price.price;
    }
};

QList<int> typesOf(const QList<Frame>& frames)
{
    QList<int> types;
    for (const Frame& frame : frames)
        types << frame.type;
    return types;
}

} // namespace

class TestDeskScenarios : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<StubHost> m_host;
    std::unique_ptr<main_work::CMainWorker> m_worker;

    void startServer()
    {
        m_worker = std::make_unique<main_work::CMainWorker>(0, 0, *m_host);
        m_worker->StartWork();
        QVERIFY(m_worker->dealerPort() != 0);
    }
    main_client::CMainClient* account(const char* name)
    {
        return m_worker->accounts().findClient(QString::fromLatin1(name), QStringLiteral("x"));
    }
    // The account as the trader's next login shows it, once the session
    // in use has ended (a working session is never taken over).
    bool loginSummary(Trader& session, const char* name, LoginSummary& summary)
    {
        session.dealer.socket().disconnectFromHost();
        session.data.socket().disconnectFromHost();
        main_client::CMainClient* held = account(name);
        const bool ended = QTest::qWaitFor(
            [&] {
                QMutexLocker lock(&m_worker->accounts().mutex());
                return !held->dealerSocket() && !held->dataSocket();
            },
            10000);
        if (!ended)
            return false;
        Trader again;
        if (!again.login(*m_worker, name))
            return false;
        const QList<Frame>& frames = again.data.frames();
        if (frames[4].type != 213 || frames[6].type != 209)
            return false;
        wire::UserInfoStep info;
        dealproto::ByteReader in = readerOf(frames[4]);
        info.read(in);
        summary.balance = info.deposit;
        summary.positions = positionsOf(frames[6]);
        return true;
    }

    // One lot of the instrument bought at once with a take-profit of
    // `profitLimit` hundredths and a loss limit left open: dealt and booked.
    void buyWithTakeProfit(Trader& trader, uint8_t instrumentId, int64_t profitLimit)
    {
        wire::InstantExecuteInfo deal;
        deal.requestId = 5;
        deal.instrumentId = instrumentId;
        deal.amount = 10000;
        deal.profitFlag = 1;
        deal.profitLimit = profitLimit;
        deal.lossLimit = -100;
        trader.dealer.send(190, bodyOf(deal));
        QCOMPARE(typesOf(trader.nextDealer(1)), QList<int>{191});
        QCOMPARE(typesOf(trader.nextData(3)), (QList<int>{214, 209, 213}));
    }
    // The balance set to 300 (162), then one lot of USD/JPY sold and one of
    // EUR/USD bought at once: two positions a small move can call the
    // margin on.
    void yenSoldAndEuroBoughtOnABalanceOf300(Trader& trader)
    {
        std::vector<unsigned char> body;
        dealproto::ByteWriter out(body);
        out.f32(300.0f);
        trader.data.send(162, QByteArray(reinterpret_cast<const char*>(body.data()), 4));
        QCOMPARE(typesOf(trader.nextData(2)), (QList<int>{163, 214}));
        trader.dealer.send(190, instantRecord(1, 0, 3, -10000));
        trader.dealer.send(190, instantRecord(2, 0, 1, 10000));
        QCOMPARE(typesOf(trader.nextDealer(2)), (QList<int>{191, 191}));
        QCOMPARE(typesOf(trader.nextData(6)), (QList<int>{214, 209, 213, 214, 209, 213}));
    }
    // The margin call as the trader's data connection tells it (209, then
    // 213): both positions closed, each with its dead number.
    void bothPositionsCalled(Trader& trader)
    {
        const QList<Frame> call = trader.nextData(2);
        QCOMPARE(typesOf(call), (QList<int>{209, 213}));
        const std::vector<wire::Position> closed = positionsOf(call[0]);
        QCOMPARE(closed.size(), size_t(2));
        QVERIFY(closed[0].deadNumber > 0);
        QVERIFY(closed[1].deadNumber > 0);
    }

private slots:
    void init()
    {
        timings() = gmdealer::Timings();
        timings().followUpMs = 150;
        m_env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(m_env->IsValid());
        m_host = std::make_unique<StubHost>(m_env->WorkFolder() + "/temp/gmDealing.log");
    }
    void cleanup()
    {
        m_worker.reset();
        m_host.reset();
        m_env.reset();
        timings() = gmdealer::Timings();
    }

    // Deal type 0, then an open, an increase and a close on offers; each
    // answered by 191 at once and by the balance and positions after the pause.
    void requestQuoteRoad()
    {
        startServer();
        pushQuote(*m_worker, 1, 1.3050f);
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        wire::ChangeQuoteTypeInfo type;
        type.requestId = 3;
        type.dealType = 0;
        type.range = -1;
        trader.dealer.send(186, bodyOf(type));
        const QList<Frame> typeAnswer = trader.nextDealer(1);
        QCOMPARE(typesOf(typeAnswer), QList<int>{185});
        QCOMPARE(typeAnswer[0].body.toHex(' '), QByteArray("03 00 00 00 00 00 ff ff 00 00 63 00"));

        // open 1 lot at the offer: commission 10 tenths x 0.4
        QCOMPARE(trader.offer(1), 13050);
        trader.dealer.send(174, bodyOf(dealRecord(1, 1, 13050)));
        QList<Frame> answer = trader.nextDealer(1);
        QCOMPARE(typesOf(answer), QList<int>{191});
        wire::Change opened = resultOf(answer[0]);
        QCOMPARE(opened.requestId, -1);
        QCOMPARE(int(opened.instrumentId), 1);
        QCOMPARE(opened.amount, qint64(10000));
        QCOMPARE(opened.rate, 13050.0);
        QCOMPARE(float(opened.commission), 4.0f);
        QCOMPARE(opened.commissionPayback, 0.0);
        QCOMPARE(opened.result, 0.0);
        QCOMPARE(opened.sumValue, qint64(-130500000));
        // the whole record: no limit is stored as -1.00 with its flag clear
        wire::Change expected;
        expected.requestId = -1;
        expected.instrumentId = 1;
        expected.amount = 10000;
        expected.rate = 13050;
        expected.takeProfit = -100;
        expected.stopLoss = -100;
        expected.commission = 10 * double(0.4f);
        expected.timeValue = opened.timeValue;
        expected.sumValue = -130500000;
        {
            std::vector<unsigned char> bytes;
            dealproto::ByteWriter out(bytes);
            wire::WriteChange(out, wire::clInstant, expected);
            QCOMPARE(answer[0].body.toHex(' '),
                     QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())).toHex(' '));
        }
        QVERIFY(std::fabs(opened.timeValue - (double(QDateTime::currentSecsSinceEpoch()) / 86400.0 + 25569.0)) < 1.0);
        QList<Frame> refresh = trader.nextData(2);
        QCOMPARE(typesOf(refresh), (QList<int>{214, 209}));
        QCOMPARE(balanceOf(refresh[0]), 4996.0);
        std::vector<wire::Position> positions = positionsOf(refresh[1]);
        QCOMPARE(positions.size(), size_t(1));
        QCOMPARE(positions[0].amount, qint64(10000));
        QCOMPARE(positions[0].openRate, 13050.0);
        QCOMPARE(int(positions[0].digits), 4);
        QCOMPARE(float(positions[0].commission), 4.0f);
        QCOMPARE(positions[0].deadNumber, 0);
        QCOMPARE(refresh[1].body.size(), 98);
        wire::Position entry;
        entry.instrumentId = 1;
        entry.amount = 10000;
        entry.openRate = 13050;
        entry.digits = 4;
        entry.takeProfit = -100;
        entry.stopLoss = -100;
        entry.commission = 10 * double(0.4f);
        entry.sumValue = -130500000;
        entry.closeTime = positions[0].closeTime;
        entry.openTime = opened.timeValue;
        {
            std::vector<unsigned char> bytes;
            dealproto::ByteWriter out(bytes);
            wire::WritePosition(out, wire::plLeverage, entry);
            QCOMPARE(refresh[1].body.toHex(' '),
                     QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())).toHex(' '));
        }

        // increase by 1 lot at 13060: 2 lots at 13055
        pushQuote(*m_worker, 1, 1.3060f);
        QCOMPARE(trader.offer(1), 13060);
        trader.dealer.send(175, bodyOf(dealRecord(1, 1, 13060)));
        QCOMPARE(typesOf(trader.nextDealer(1)), QList<int>{191});
        refresh = trader.nextData(2);
        QCOMPARE(balanceOf(refresh[0]), 4992.0);
        positions = positionsOf(refresh[1]);
        QCOMPARE(positions.size(), size_t(1));
        QCOMPARE(positions[0].amount, qint64(20000));
        QCOMPARE(positions[0].openRate, 13055.0);

        // close at the offered price, whatever rate the client writes
        QCOMPARE(trader.offer(1), 13060);
        wire::PositionQNAddEx close = dealRecord(1, -2, 13060);
        trader.dealer.send(176, bodyOf(close));
        answer = trader.nextDealer(1);
        QCOMPARE(typesOf(answer), QList<int>{191});
        refresh = trader.nextData(2);
        QCOMPARE(positionsOf(refresh[1]).size(), size_t(0));
        // 2 lots x 5 points x 0.0001 x 10000 = 10.00 profit
        QCOMPARE(balanceOf(refresh[0]), 5002.0);
        QCOMPARE(refresh[1].body.size(), 0);
    }

    // The refusals of a request-quote deal: nothing booked, no refresh.
    void requestQuoteRefusals_data()
    {
        QTest::addColumn<QByteArray>("deal");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("another rate") << bodyOf(dealRecord(1, 1, 13049)) << reject160(146, 106, kExpired);
        QTest::newRow("another instrument") << bodyOf(dealRecord(2, 1, 13050)) << reject160(146, 106, kExpired);
        QTest::newRow("margin") << bodyOf(dealRecord(1, 60, 13050)) << reject160(146, 102, kNoMargin);
        QTest::newRow("limit") << bodyOf(dealRecord(1, 1, 13050, 5)) << reject160(146, 102, kLimitBad);
    }
    void requestQuoteRefusals()
    {
        QFETCH(QByteArray, deal);
        QFETCH(QByteArray, answer);
        startServer();
        pushQuote(*m_worker, 1, 1.3050f);
        pushQuote(*m_worker, 2, 1.3050f);
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        QCOMPARE(trader.offer(1), 13050);
        trader.dealer.send(174, deal);
        const QList<Frame> refused = trader.nextDealer(1);
        QCOMPARE(typesOf(refused), QList<int>{160});
        QCOMPARE(refused[0].body.toHex(' '), answer.toHex(' '));
        main_client::CMainClient* a = account("A");
        QMutexLocker lock(&a->mutex());
        QCOMPARE(a->getCountPosition(), 0);
        QCOMPARE(a->getDepo(), 5000.0);
        QCOMPARE(a->history().count(), 0);
    }

    // 190 at the current price: 191 with its id, then 214, 209 and 213.
    void instantRoad()
    {
        startServer();
        pushQuote(*m_worker, 3, 81.23f);
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        trader.dealer.send(190, instantRecord(71, 0, 3, 10000));
        const QList<Frame> answer = trader.nextDealer(1);
        QCOMPARE(typesOf(answer), QList<int>{191});
        const wire::Change result = resultOf(answer[0]);
        QCOMPARE(result.requestId, 71);
        QCOMPARE(result.rate, 8123.0);
        QCOMPARE(result.amount, qint64(10000));
        QCOMPARE(float(result.commission), 4.0f);
        const QList<Frame> refresh = trader.nextData(3);
        QCOMPARE(typesOf(refresh), (QList<int>{214, 209, 213}));
        QCOMPARE(balanceOf(refresh[0]), 4996.0);
        QCOMPARE(positionsOf(refresh[1])[0].openRate, 8123.0);
        wire::UserInfoStep info;
        dealproto::ByteReader in = readerOf(refresh[2]);
        info.read(in);
        QCOMPARE(info.deposit, 4996.0);

        // refusals: 194 with code 0
        trader.dealer.send(190, instantRecord(72, 0, 3, 600000));
        QCOMPARE(trader.nextDealer(1)[0].body.toHex(' '), reject194(72, 0, kNoMargin).toHex(' '));
        wire::InstantExecuteInfo limited;
        limited.requestId = 73;
        limited.instrumentId = 3;
        limited.amount = 10000;
        limited.profitFlag = 1;
        limited.profitLimit = 300;
        limited.lossLimit = -100;
        trader.dealer.send(190, bodyOf(limited));
        QCOMPARE(trader.nextDealer(1)[0].body.toHex(' '), reject194(73, 0, kLimitBad).toHex(' '));
    }

    // After the instrument's feed is lost, until its next quote, the dealer
    // has no price to deal at: an instant open or close is refused as one
    // without a price, a request-quote deal on an offer made before the loss
    // as an expired offer; nothing is booked. The next quote deals again.
    void lostFeedDealsNothing_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("instant open") << "instant open";
        QTest::newRow("instant close") << "instant close";
        QTest::newRow("request-quote close at an earlier offer") << "quoted close";
        QTest::newRow("instant open on a cross whose quote currency is lost") << "cross";
    }
    void lostFeedDealsNothing()
    {
        QFETCH(QString, road);
        startServer();
        pushQuote(*m_worker, 1, 1.5010f);
        pushQuote(*m_worker, 3, 81.23f);
        pushQuote(*m_worker, 4, 121.90f);
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        const bool closing = road != "instant open" && road != "cross";
        if (closing) {
            trader.dealer.send(190, instantRecord(70, 0, 1, 10000));
            QCOMPARE(typesOf(trader.nextDealer(1)), QList<int>{191});
            QCOMPARE(typesOf(trader.nextData(3)), (QList<int>{214, 209, 213}));
        }
        if (road == "quoted close") {
            wire::ChangeQuoteTypeInfo type;
            type.requestId = 3;
            type.dealType = 0;
            type.range = -1;
            trader.dealer.send(186, bodyOf(type));
            QCOMPARE(typesOf(trader.nextDealer(1)), QList<int>{185});
            QCOMPARE(trader.offer(1), 15010);
        }
        main_client::CMainClient* a = account("A");
        int booked = 0;
        double balance = 0;
        {
            QMutexLocker lock(&a->mutex());
            booked = a->history().count();
            balance = a->getDepo();
        }
        const uint8_t code = road == "cross" ? 4 : 1;
        loseFeed(*m_worker, road == "cross" ? 3 : 1);
        QByteArray expected;
        if (road == "quoted close") {
            trader.dealer.send(176, bodyOf(dealRecord(1, -1, 15010)));
            expected = reject160(146, 106, kExpired);
        } else {
            trader.dealer.send(190, instantRecord(71, closing ? 2 : 0, code, closing ? -10000 : 10000));
            expected = reject194(71, 0, kExpired);
        }
        const QList<Frame> refused = trader.nextDealer(1);
        QCOMPARE(typesOf(refused), QList<int>{road == "quoted close" ? 160 : 194});
        QCOMPARE(refused[0].body.toHex(' '), expected.toHex(' '));
        {
            QMutexLocker lock(&a->mutex());
            QCOMPARE(a->history().count(), booked);
            QCOMPARE(a->getDepo(), balance);
            QCOMPARE(a->getCountPosition(), closing ? 1 : 0);
        }

        // The next quote is a live price again.
        pushQuote(*m_worker, road == "cross" ? 3 : 1, road == "cross" ? 81.25f : 1.5020f);
        trader.dealer.send(190, instantRecord(72, closing ? 2 : 0, code, closing ? -10000 : 10000));
        const QList<Frame> dealt = trader.nextDealer(1);
        QCOMPARE(typesOf(dealt), QList<int>{191});
        QCOMPARE(resultOf(dealt[0]).requestId, 72);
        QCOMPARE(typesOf(trader.nextData(3)), (QList<int>{214, 209, 213}));
        QMutexLocker lock(&a->mutex());
        QCOMPARE(a->getCountPosition(), closing ? 0 : 1);
        QVERIFY(a->history().count() > booked);
    }

    // A cross's take-profit reached only by a quote of its quote currency
    // while the cross's own feed is lost closes nothing at the dead price;
    // the cross's next quote closes it.
    void limitWaitsForALivePrice()
    {
        startServer();
        pushQuote(*m_worker, 3, 81.23f);
        pushQuote(*m_worker, 4, 121.90f);
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        buyWithTakeProfit(trader, 4, 6200);
        // 50 points of EUR/JPY at 81.23 yen a dollar: 61.55, short of 62.00
        pushQuote(*m_worker, 4, 122.40f);
        loseFeed(*m_worker, 4);
        // at 80.00 the same points are 62.50, past the limit
        pushQuote(*m_worker, 3, 80.00f);
        main_client::CMainClient* a = account("A");
        {
            QMutexLocker lock(&a->mutex());
            gmdealer::CPositionNlf held;
            QVERIFY(a->GetPosition(4, held));
            QVERIFY(held.isLive());
            for (const report::COneReportData& row : a->history().rows())
                QVERIFY(row.row().operation != report::roLimitClose);
        }
        pushQuote(*m_worker, 4, 122.40f);
        const QList<Frame> closed = trader.nextData(2);
        QCOMPARE(typesOf(closed), (QList<int>{209, 213}));
        const std::vector<wire::Position> dead = positionsOf(closed[0]);
        QCOMPARE(dead.size(), size_t(1));
        QCOMPARE(int(dead[0].closedByTakeProfit), 1);
        QCOMPARE(dead[0].closeResult, 62.0);
    }

    // A quote of one instrument that would call the margin while another
    // position's feed is lost closes nothing at the dead price; the quote
    // that brings the price back makes the call.
    void marginCallWaitsForLivePrices()
    {
        startServer();
        pushQuote(*m_worker, 3, 80.00f);
        pushQuote(*m_worker, 1, 1.3000f);
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        yenSoldAndEuroBoughtOnABalanceOf300(trader);
        loseFeed(*m_worker, 1);
        // USD/JPY sold at 80.00 up to 84.00: a loss beyond the balance
        pushQuote(*m_worker, 3, 84.00f);
        main_client::CMainClient* a = account("A");
        {
            QMutexLocker lock(&a->mutex());
            QCOMPARE(a->getCountPosition(), 2);
            for (const report::COneReportData& row : a->history().rows())
                QVERIFY(row.row().operation != report::roMarginCall);
        }
        pushQuote(*m_worker, 1, 1.3000f);
        bothPositionsCalled(trader);
    }

    // 177 → 179 echoing byte 42, then 209 and 213; a refused one → 160 kind 177.
    void limitRoad()
    {
        startServer();
        pushQuote(*m_worker, 2, 1.5010f);
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        trader.dealer.send(190, instantRecord(1, 0, 2, 10000));
        QCOMPARE(typesOf(trader.nextDealer(1)), QList<int>{191});
        QCOMPARE(typesOf(trader.nextData(3)), (QList<int>{214, 209, 213}));
        wire::PositionQNAddEx limit = dealRecord(2, 1, 15010, 40, -1);
        limit.flag = 177;
        trader.dealer.send(177, bodyOf(limit));
        const QList<Frame> confirm = trader.nextDealer(1);
        QCOMPARE(typesOf(confirm), QList<int>{179});
        wire::PositionQNAddEx confirmed;
        dealproto::ByteReader in = readerOf(confirm[0]);
        confirmed.read(in);
        QCOMPARE(int(confirmed.instrumentId), 2);
        QCOMPARE(confirmed.profitLimit, 40.0);
        QCOMPARE(confirmed.lossLimit, -1.0);
        QCOMPARE(int(confirmed.flag), 177);
        const QList<Frame> refresh = trader.nextData(2);
        QCOMPARE(typesOf(refresh), (QList<int>{209, 213}));
        QCOMPARE(positionsOf(refresh[0])[0].takeProfit, qint64(4000));
        limit.profitLimit = 5;
        trader.dealer.send(177, bodyOf(limit));
        QCOMPARE(trader.nextDealer(1)[0].body.toHex(' '), reject160(177, 102, kLimitBad).toHex(' '));
    }

    // A limit reached by quotes: the dead position with its close data, then
    // 213; 155 → 214, and the next list no longer has it.
    void limitCloseAndAcknowledge()
    {
        startServer();
        pushQuote(*m_worker, 1, 1.3050f);
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        buyWithTakeProfit(trader, 1, 2000);
        // 25 points up on 1 lot: 25.00, beyond the 20.00 limit
        pushQuote(*m_worker, 1, 1.3075f);
        const QList<Frame> closed = trader.nextData(2);
        QCOMPARE(typesOf(closed), (QList<int>{209, 213}));
        const std::vector<wire::Position> dead = positionsOf(closed[0]);
        QCOMPARE(dead.size(), size_t(1));
        QVERIFY(dead[0].deadNumber > 0);
        QCOMPARE(int(dead[0].closedByTakeProfit), 1);
        QCOMPARE(dead[0].closeResult, 20.0);
        std::vector<unsigned char> number;
        dealproto::ByteWriter out(number);
        out.i32(dead[0].deadNumber);
        trader.data.send(155, QByteArray(reinterpret_cast<const char*>(number.data()), 4));
        const QList<Frame> acknowledged = trader.nextData(1);
        QCOMPARE(typesOf(acknowledged), QList<int>{214});
        QCOMPARE(balanceOf(acknowledged[0]), 5000.0 - 4.0 + 20.0);
        trader.dealer.send(190, instantRecord(6, 3, 1, 10000));
        QCOMPARE(typesOf(trader.nextDealer(1)), QList<int>{191});
        const QList<Frame> after = trader.nextData(3);
        QCOMPARE(positionsOf(after[1]).size(), size_t(0));
    }

    // Losses beyond the balance close every position, the balance ends at 0.
    void marginCall()
    {
        startServer();
        pushQuote(*m_worker, 3, 80.00f);
        pushQuote(*m_worker, 1, 1.3000f);
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        yenSoldAndEuroBoughtOnABalanceOf300(trader);
        // USD/JPY sold at 80.00 up to 84.00: -4.00 x 10000 / 84 = -476.19
        pushQuote(*m_worker, 3, 84.00f);
        bothPositionsCalled(trader);
        // The most profitable first; the last loss is capped at the balance,
        // which then holds only the last position's commission paid back.
        main_client::CMainClient* a = account("A");
        QMutexLocker lock(&a->mutex());
        QList<double> marginBalances;
        QList<double> marginProfits;
        for (const report::COneReportData& row : a->history().rows())
            if (row.row().operation == report::roMarginCall) {
                marginBalances << row.row().balance;
                marginProfits << row.row().profit;
            }
        QCOMPARE(marginBalances.size(), 2);
        QCOMPARE(marginProfits[0], 0.0);
        QCOMPARE(marginBalances[1], 0.0);
        const report::COneReportData& last = a->history().at(a->history().count() - 1);
        QCOMPARE(last.row().operation, int(report::roPayback));
        QCOMPARE(float(a->getDepo()), 4.0f);
        QCOMPARE(last.row().balance, a->getDepo());
    }

    // Every deal that closes or cuts a position, by request quote and at
    // once, with the middle price moved across the opening price between the
    // offer and the deal: the payback the confirmation shows is the one the
    // balance, the statement and the next login's figures got.
    void dealPaybackAgreesEverywhere_data()
    {
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<int>("packet"); // request quote: 174, 175 or 176; at once: the operation byte
        QTest::addColumn<double>("openLots");
        QTest::addColumn<double>("dealLots");
        QTest::addColumn<float>("offer"); // the price when the offer is made
        QTest::addColumn<float>("middle"); // the price when the deal is made
        QTest::addColumn<double>("result");
        QTest::addColumn<double>("payback");
        QTest::addColumn<double>("balanceChange");
        QTest::addColumn<QList<int>>("rows");
        // Bought at 1.3050, with a commission of 4.00 a lot.
        const QList<int> closed{report::roClose};
        const QList<int> closedAndPaidBack{report::roClose, report::roPayback};
        QTest::newRow("close offered at zero, the price then above")
            << true << 176 << 1.0 << -1.0 << 1.3050f << 1.3060f << 0.0 << 4.0 << 4.0 << closedAndPaidBack;
        QTest::newRow("close offered at a loss, the price then above")
            << true << 176 << 1.0 << -1.0 << 1.3040f << 1.3060f << -10.0 << 4.0 << -6.0 << closedAndPaidBack;
        QTest::newRow("close offered at a profit, the price then below")
            << true << 176 << 1.0 << -1.0 << 1.3060f << 1.3040f << 10.0 << 0.0 << 10.0 << closed;
        QTest::newRow("close offered at a loss, the price still there")
            << true << 176 << 1.0 << -1.0 << 1.3040f << 1.3040f << -10.0 << 4.0 << -6.0 << closedAndPaidBack;
        QTest::newRow("change to nothing offered at zero, the price then above")
            << true << 175 << 1.0 << -1.0 << 1.3050f << 1.3060f << 0.0 << 4.0 << 4.0 << closedAndPaidBack;
        QTest::newRow("change to nothing offered at a profit, the price then below")
            << true << 175 << 1.0 << -1.0 << 1.3060f << 1.3040f << 10.0 << 0.0 << 10.0 << closed;
        QTest::newRow("opening against it offered at zero, the price then above")
            << true << 174 << 1.0 << -1.0 << 1.3050f << 1.3060f << 0.0 << 4.0 << 4.0 << closedAndPaidBack;
        QTest::newRow("opening against it offered at a profit, the price then below")
            << true << 174 << 1.0 << -1.0 << 1.3060f << 1.3040f << 10.0 << 0.0 << 10.0 << closed;
        // At once the deal is priced in whole points: 1.30504 deals at 1.3050.
        QTest::newRow("close at once, the price a fraction of a point above")
            << false << 2 << 1.0 << 0.0 << 0.0f << 1.30504f << 0.0 << 4.0 << 4.0 << closedAndPaidBack;
        QTest::newRow("change to nothing at once, the price a fraction of a point above")
            << false << 1 << 1.0 << -1.0 << 0.0f << 1.30504f << 0.0 << 4.0 << 4.0 << closedAndPaidBack;
        QTest::newRow("opening against it at once, the price a fraction of a point above")
            << false << 0 << 1.0 << -1.0 << 0.0f << 1.30504f << 0.0 << 4.0 << 4.0 << closedAndPaidBack;
        // A decrease or a reverse keeps the closed part's result in the new
        // rate: its payback follows the position's profit at the last price,
        // which its confirmation shows as its result.
        const QList<int> changed{report::roTrade, report::roTotalTrade};
        const QList<int> changedAndPaidBack{report::roTrade, report::roTotalTrade, report::roPayback};
        QTest::newRow("decrease offered above, the price then below")
            << true << 175 << 2.0 << -1.0 << 1.3060f << 1.3040f << -20.0 << 4.0 << 4.0 << changedAndPaidBack;
        QTest::newRow("decrease offered below, the price then above")
            << true << 175 << 2.0 << -1.0 << 1.3040f << 1.3060f << 20.0 << 0.0 << 0.0 << changed;
        QTest::newRow("reverse offered above, the price then below")
            << true << 175 << 1.0 << -2.0 << 1.3060f << 1.3040f << -10.0 << 4.0 << 0.0 << changedAndPaidBack;
        QTest::newRow("reverse offered below, the price then above")
            << true << 175 << 1.0 << -2.0 << 1.3040f << 1.3060f << 10.0 << 0.0 << -4.0 << changed;
        QTest::newRow("decrease at once below")
            << false << 1 << 2.0 << -1.0 << 0.0f << 1.3040f << -20.0 << 4.0 << 4.0 << changedAndPaidBack;
    }
    void dealPaybackAgreesEverywhere()
    {
        QFETCH(bool, quoted);
        QFETCH(int, packet);
        QFETCH(double, openLots);
        QFETCH(double, dealLots);
        QFETCH(float, offer);
        QFETCH(float, middle);
        QFETCH(double, result);
        QFETCH(double, payback);
        QFETCH(double, balanceChange);
        QFETCH(QList<int>, rows);
        startServer();
        pushQuote(*m_worker, 1, 1.3050f);
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        trader.dealer.send(190, instantRecord(1, 0, 1, qint64(openLots * 10000)));
        QCOMPARE(typesOf(trader.nextDealer(1)), QList<int>{191});
        const QList<Frame> opened = trader.nextData(3);
        QCOMPARE(typesOf(opened), (QList<int>{214, 209, 213}));
        const double before = balanceOf(opened[0]);
        QCOMPARE(cents(before), cents(5000.0 - 4.0 * openLots));
        QList<StatementRow> statementBefore;
        QVERIFY(trader.statement(statementBefore));

        if (quoted) {
            pushQuote(*m_worker, 1, offer);
            const int points = trader.offer(1);
            QCOMPARE(points, int(gmdealer::pricePoints(offer, 4)));
            // The price moves on while the trader reads the offer.
            pushQuote(*m_worker, 1, middle);
            trader.dealer.send(packet, bodyOf(dealRecord(1, float(dealLots), float(points))));
        } else {
            pushQuote(*m_worker, 1, middle);
            trader.dealer.send(190, instantRecord(2, uint8_t(packet), 1, qint64(dealLots * 10000)));
        }
        const QList<Frame> answer = trader.nextDealer(1);
        QCOMPARE(typesOf(answer), QList<int>{191});
        const wire::Change confirmation = resultOf(answer[0]);
        // What the close window shows.
        QCOMPARE(cents(confirmation.result), cents(result));
        QCOMPARE(cents(confirmation.commissionPayback), cents(payback));
        const QList<Frame> refresh = trader.nextData(quoted ? 2 : 3);
        QCOMPARE(refresh.value(0).type, 214);
        const double after = balanceOf(refresh[0]);
        QCOMPARE(cents(after - before), cents(balanceChange));

        QList<StatementRow> statement;
        QVERIFY(trader.statement(statement));
        const QList<StatementRow> added = statement.mid(statementBefore.size());
        QCOMPARE(operationsOf(added), rows);
        if (payback > 0) {
            QCOMPARE(cents(-added.last().commission), cents(payback));
            QCOMPARE(cents(added.last().profit), 0);
        }
        QCOMPARE(cents(added.last().balance), cents(after));

        LoginSummary summary;
        QVERIFY(loginSummary(trader, "A", summary));
        QCOMPARE(cents(summary.balance), cents(after));
    }

    // Positions closed by the dealer (a limit reached, a margin call): each
    // dead position shows as its payback the one the balance, the statement
    // and the next login's figures got.
    void forcedClosePaybackAgreesEverywhere_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<double>("paybacks");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("stop-loss") << "stop-loss" << 4.0 << QList<int>{report::roLimitClose, report::roPayback};
        QTest::newRow("take-profit") << "take-profit" << 0.0 << QList<int>{report::roLimitClose};
        QTest::newRow("margin call at a loss")
            << "margin call" << 4.0 << QList<int>{report::roMarginCall, report::roPayback};
        QTest::newRow("margin call at a profit and a loss")
            << "margin call, two" << 4.0 << QList<int>{report::roMarginCall, report::roMarginCall, report::roPayback};
    }
    void forcedClosePaybackAgreesEverywhere()
    {
        QFETCH(QString, road);
        QFETCH(double, paybacks);
        QFETCH(QList<int>, rows);
        startServer();
        pushQuote(*m_worker, 1, 1.3050f);
        pushQuote(*m_worker, 3, 80.00f);
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        const bool marginCall = road.startsWith(QLatin1String("margin call"));
        if (marginCall) {
            std::vector<unsigned char> body;
            dealproto::ByteWriter out(body);
            out.f32(300.0f);
            trader.data.send(162, QByteArray(reinterpret_cast<const char*>(body.data()), 4));
            QCOMPARE(typesOf(trader.nextData(2)), (QList<int>{163, 214}));
            trader.dealer.send(190, instantRecord(1, 0, 3, -10000));
            QCOMPARE(typesOf(trader.nextDealer(1)), QList<int>{191});
            QCOMPARE(typesOf(trader.nextData(3)), (QList<int>{214, 209, 213}));
            if (road == QLatin1String("margin call, two")) {
                trader.dealer.send(190, instantRecord(2, 0, 1, 10000));
                QCOMPARE(typesOf(trader.nextDealer(1)), QList<int>{191});
                QCOMPARE(typesOf(trader.nextData(3)), (QList<int>{214, 209, 213}));
                pushQuote(*m_worker, 1, 1.3060f);
            }
        } else {
            wire::InstantExecuteInfo deal;
            deal.requestId = 1;
            deal.instrumentId = 1;
            deal.amount = 10000;
            deal.profitFlag = road == QLatin1String("take-profit") ? 1 : 0;
            deal.profitLimit = deal.profitFlag ? 2000 : -100;
            deal.lossFlag = road == QLatin1String("stop-loss") ? 1 : 0;
            deal.lossLimit = deal.lossFlag ? 2000 : -100;
            trader.dealer.send(190, bodyOf(deal));
            QCOMPARE(typesOf(trader.nextDealer(1)), QList<int>{191});
            QCOMPARE(typesOf(trader.nextData(3)), (QList<int>{214, 209, 213}));
        }
        QList<StatementRow> statementBefore;
        QVERIFY(trader.statement(statementBefore));
        const double before = statementBefore.last().balance;

        if (marginCall)
            pushQuote(*m_worker, 3, 84.00f);
        else
            pushQuote(*m_worker, 1, road == QLatin1String("stop-loss") ? 1.3025f : 1.3075f);
        const QList<Frame> closed = trader.nextData(2);
        QCOMPARE(typesOf(closed), (QList<int>{209, 213}));
        // What the closed-position windows show: each dead position's result
        // and, as its payback, its commission.
        const std::vector<wire::Position> dead = positionsOf(closed[0]);
        QVERIFY(!dead.empty());
        double shownResults = 0;
        double shownPaybacks = 0;
        for (const wire::Position& position : dead) {
            QVERIFY(position.deadNumber > 0);
            shownResults += position.closeResult;
            shownPaybacks += position.commission;
        }
        QCOMPARE(cents(shownPaybacks), cents(paybacks));
        wire::UserInfoStep info;
        dealproto::ByteReader in = readerOf(closed[1]);
        info.read(in);
        QCOMPARE(cents(info.deposit - before), cents(shownResults + shownPaybacks));

        QList<StatementRow> statement;
        QVERIFY(trader.statement(statement));
        const QList<StatementRow> added = statement.mid(statementBefore.size());
        QCOMPARE(operationsOf(added), rows);
        // Each close row is followed by a payback row exactly when its dead
        // position shows one, of the same amount.
        for (int i = 0; i < added.size(); ++i) {
            if (added[i].operation == report::roPayback)
                continue;
            const auto position = std::find_if(dead.begin(), dead.end(), [&](const wire::Position& candidate) {
                return (candidate.instrumentId == 1) == (added[i].symbol == "EURUSD");
            });
            QVERIFY(position != dead.end());
            QCOMPARE(cents(added[i].profit), cents(position->closeResult));
            const bool paidBack = i + 1 < added.size() && added[i + 1].operation == report::roPayback;
            QCOMPARE(paidBack, cents(position->commission) != 0);
            if (paidBack)
                QCOMPARE(cents(-added[i + 1].commission), cents(position->commission));
        }
        QCOMPARE(cents(added.last().balance), cents(info.deposit));

        LoginSummary summary;
        QVERIFY(loginSummary(trader, "A", summary));
        QCOMPARE(cents(summary.balance), cents(info.deposit));
        double summaryPaybacks = 0;
        for (const wire::Position& position : summary.positions)
            summaryPaybacks += position.deadNumber > 0 ? position.commission : 0.0;
        QCOMPARE(cents(summaryPaybacks), cents(paybacks));
    }

    // 162 → 163, 214 and a balance row; above the cap → 160 kind 162.
    void balanceRoad()
    {
        startServer();
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        std::vector<unsigned char> body;
        dealproto::ByteWriter out(body);
        out.f32(100000.0f);
        out.f32(100000.01f);
        trader.data.send(162, QByteArray(reinterpret_cast<const char*>(body.data()), 4));
        const QList<Frame> accepted = trader.nextData(2);
        QCOMPARE(typesOf(accepted), (QList<int>{163, 214}));
        QCOMPARE(balanceOf(accepted[1]), 100000.0);
        trader.data.send(162, QByteArray(reinterpret_cast<const char*>(body.data()) + 4, 4));
        const QList<Frame> refused = trader.nextData(1);
        QCOMPARE(refused[0].body.toHex(' '),
                 reject160(162, 102, QStringLiteral("Unable to set deposit size more than 100000")).toHex(' '));
        main_client::CMainClient* a = account("A");
        QMutexLocker lock(&a->mutex());
        QCOMPARE(a->history().count(), 1);
        QCOMPARE(a->history().at(0).row().operation, int(report::roBalance));
        QCOMPARE(a->getDepo(), 100000.0);
    }

    // A statement: 198, the row packets, 199, on the data connection.
    void statementRoad()
    {
        startServer();
        pushQuote(*m_worker, 1, 1.3050f);
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        trader.dealer.send(190, instantRecord(1, 0, 1, 10000));
        QCOMPARE(typesOf(trader.nextDealer(1)), QList<int>{191});
        QCOMPARE(typesOf(trader.nextData(3)), (QList<int>{214, 209, 213}));
        wire::OperatHeadReportFIO head;
        head.reportId = 44;
        head.from = 0;
        head.to = 1e9;
        trader.data.send(200, bodyOf(head));
        const QList<Frame> report = trader.nextData(3);
        QCOMPARE(typesOf(report), (QList<int>{198, 203, 199}));
        QCOMPARE(report[0].body.size(), 22);
        dealproto::ByteReader in = readerOf(report[0]);
        QCOMPARE(in.i32(), 44);
        QCOMPARE(report[2].body.size(), 4);
    }
};

QTEST_MAIN(TestDeskScenarios)
#include "tst_deskscenarios.moc"
