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
        wire::InstantExecuteInfo deal;
        deal.requestId = 5;
        deal.instrumentId = 1;
        deal.amount = 10000;
        deal.profitFlag = 1;
        deal.profitLimit = 2000;
        deal.lossLimit = -100;
        trader.dealer.send(190, bodyOf(deal));
        QCOMPARE(typesOf(trader.nextDealer(1)), QList<int>{191});
        QCOMPARE(typesOf(trader.nextData(3)), (QList<int>{214, 209, 213}));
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
        std::vector<unsigned char> body;
        dealproto::ByteWriter out(body);
        out.f32(300.0f);
        trader.data.send(162, QByteArray(reinterpret_cast<const char*>(body.data()), 4));
        QCOMPARE(typesOf(trader.nextData(2)), (QList<int>{163, 214}));
        trader.dealer.send(190, instantRecord(1, 0, 3, -10000));
        trader.dealer.send(190, instantRecord(2, 0, 1, 10000));
        QCOMPARE(typesOf(trader.nextDealer(2)), (QList<int>{191, 191}));
        QCOMPARE(typesOf(trader.nextData(6)), (QList<int>{214, 209, 213, 214, 209, 213}));
        // USD/JPY sold at 80.00 up to 84.00: -4.00 x 10000 / 84 = -476.19
        pushQuote(*m_worker, 3, 84.00f);
        const QList<Frame> call = trader.nextData(2);
        QCOMPARE(typesOf(call), (QList<int>{209, 213}));
        const std::vector<wire::Position> closed = positionsOf(call[0]);
        QCOMPARE(closed.size(), size_t(2));
        QVERIFY(closed[0].deadNumber > 0);
        QVERIFY(closed[1].deadNumber > 0);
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
