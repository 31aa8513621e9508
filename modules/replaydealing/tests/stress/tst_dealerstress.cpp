// The dealer under load: four traders dealing on offers, instantly, on
// limits and switching their deal type, quotes every millisecond on the GUI
// thread, and clients that connect, ask and go. The run must end (no
// deadlock), nothing may crash, and every account's last history row must
// carry the account's balance.
#include "modkit/testing/testenvironment.h"
#include "modules/replaydealing/dealertimings.h"
#include "modules/replaydealing/mainworker.h"

#include "dealerclient.h"
#include "deskbodies.h"
#include "recordingoperations.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>
#include <QtTest>

#include <future>
#include <memory>

using namespace dealertest;
using gmdealer::timings;

namespace {

// Three timers on the test thread drive the run: one changes quotes in the worker, one steps the
// traders, one replaces the visitor, while the wait in the test keeps the event loop turning until
// enough has happened. A Trader reaches the worker through its two connections, sending a random
// request per step and then dealing on the offers received so far. Afterwards the timers stop, the
// clients go, and EndWork() runs on a second thread. The accounts are read only once it has
// returned.
const uint8_t kCodes[] = {0, 1, 2, 3, 4, 5, 8, 9, 11, 14, 15};
// Start prices, matched to kCodes by index: code 1 starts at 1.3050. The quote timer uses one
// index for both arrays, so they must stay equally long.
const float kPrices[] = {0.9123f, 1.3050f, 1.5010f, 81.23f, 105.17f, 1.2051f,
                         1.0312f, 0.7150f, 0.7611f, 89.12f, 78.45f};

// One trader: both connections, and a script that answers each offer with
// a deal at the offered price and keeps asking.
class Trader
{
public:
    Trader(main_work::CMainWorker& worker, QByteArray name) : m_worker(worker), m_name(std::move(name)) {}

    // Also serves to come back after disconnect(). The new clients start with an empty frame list,
    // so m_seen returns to 0, while answers and m_requestId carry on over the reconnect.
    bool connect()
    {
        m_dealer = std::make_unique<Client>();
        m_data = std::make_unique<Client>();
        m_seen = 0;
        if (!m_dealer->connectTo(quint16(m_worker.dealerPort())) || !m_data->connectTo(quint16(m_worker.dataPort())))
            return false;
        m_dealer->login(164, m_name.constData());
        m_data->login(141, m_name.constData());
        return true;
    }
    void disconnect()
    {
        m_dealer.reset();
        m_data.reset();
    }

    // One step of the script, then the answers that came meanwhile.
    void step()
    {
        if (!m_dealer)
            return;
        QRandomGenerator& random = *QRandomGenerator::global();
        const uint8_t code = kCodes[random.bounded(int(sizeof(kCodes)))];
        // Out of ten draws one changes the deal type, two deal instantly, one sets a limit, one
        // sends a number over the data connection, and the remaining five ask for a price, which
        // keeps offers coming for answerOffers().
        switch (random.bounded(10)) {
        case 0: {
            wire::ChangeQuoteTypeInfo type;
            type.requestId = int32_t(random.bounded(1000));
            type.dealType = int16_t(random.bounded(2));
            type.range = random.bounded(3) == 0 ? 10 : -1;
            m_dealer->send(186, bodyOf(type));
            break;
        }
        case 1:
        case 2: {
            wire::InstantExecuteInfo deal;
            deal.requestId = ++m_requestId;
            deal.operation = uint8_t(random.bounded(4));
            deal.instrumentId = code;
            // Whole thousands from 1000 to 30000 with either sign: a draw of 4 gives 5000 or
            // -5000.
            deal.amount = (1 + random.bounded(30)) * 1000 * (random.bounded(2) ? 1 : -1);
            m_dealer->send(190, bodyOf(deal));
            break;
        }
        case 3: {
            wire::PositionQNAddEx limit;
            limit.instrumentId = code;
            limit.lots = 1;
            limit.profitLimit = random.bounded(2) ? 40 : -1;
            limit.lossLimit = random.bounded(2) ? 25 : -1;
            limit.flag = 177;
            m_dealer->send(177, bodyOf(limit));
            break;
        }
        case 4: {
            std::vector<unsigned char> body;
            dealproto::ByteWriter out(body);
            out.f32(float(1000 + random.bounded(9000)));
            m_data->send(162, QByteArray(reinterpret_cast<const char*>(body.data()), 4));
            break;
        }
        default:
            m_dealer->send(146, priceRequest(code));
            break;
        }
        answerOffers();
    }

    // m_seen is the index of the first frame not yet looked at, so a frame is handled once however
    // often this runs. Types 191, 160 and 194 count towards the end of the run; type 151 is an
    // offer and gets a deal in return.
    void answerOffers()
    {
        QRandomGenerator& random = *QRandomGenerator::global();
        QList<Frame>& frames = m_dealer->frames();
        for (; m_seen < frames.size(); ++m_seen) {
            const Frame& frame = frames[m_seen];
            if (frame.type == 191 || frame.type == 160 || frame.type == 194)
                ++answers;
            if (frame.type != 151)
                continue;
            dealproto::ByteReader in(reinterpret_cast<const unsigned char*>(frame.body.constData()), frame.body.size());
            wire::Price offer;
            offer.read(in);
            wire::PositionQNAddEx deal;
            deal.instrumentId = offer.instrumentId;
            // Tenths of a lot from 0.1 to 2.0 with either sign: a draw of 4 gives 0.5 or -0.5.
            deal.lots = float(1 + random.bounded(20)) / 10.0f * (random.bounded(2) ? 1.0f : -1.0f);
            deal.rate = float(offer.price);
            deal.profitLimit = -1;
            deal.lossLimit = -1;
            // Picks type 174, 175 or 176; the body is the same for the three.
            m_dealer->send(174 + random.bounded(3), bodyOf(deal));
        }
    }

    int answers = 0;

private:
    main_work::CMainWorker& m_worker;
    QByteArray m_name;
    std::unique_ptr<Client> m_dealer;
    std::unique_ptr<Client> m_data;
    int m_seen = 0;
    int32_t m_requestId = 0;
};

} // namespace

class TestDealerStress : public QObject
{
    Q_OBJECT

private slots:
    void tradersQuotesAndComings()
    {
        fxtest::TestEnvironment env;
        QVERIFY(env.IsValid());
        // The timings are shared state, so they are put back to their defaults first and only the
        // two values below differ. This comes before the worker is built, so it starts with them.
        timings() = gmdealer::Timings();
        timings().followUpMs = 20;
        timings().priceValidityMs = 300;
        StubHost host(env.WorkFolder() + "/temp/gmDealing.log");
        // Declared before the traders and timers because they refer to it: when a failed check
        // returns early, locals are destroyed in reverse order and the worker outlives its users.
        auto worker = std::make_unique<main_work::CMainWorker>(0, 0, host);
        worker->StartWork();
        QVERIFY(worker->dealerPort() != 0);

        std::vector<std::unique_ptr<Trader>> traders;
        for (int i = 0; i < 4; ++i) {
            traders.push_back(std::make_unique<Trader>(*worker, QByteArray("Trader") + QByteArray::number(i)));
            QVERIFY(traders.back()->connect());
        }

        // Quotes every millisecond, a random walk per instrument.
        float prices[sizeof(kPrices) / sizeof(kPrices[0])];
        std::copy(std::begin(kPrices), std::end(kPrices), prices);
        int quotes = 0;
        QTimer quoteTimer;
        quoteTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&quoteTimer, &QTimer::timeout, [&] {
            // The instruments take turns, one per tick, so each is quoted every eleventh tick. The
            // sizeof is the element count because the codes are single bytes.
            const int i = quotes++ % int(sizeof(kCodes));
            // At most 0.2 percent either way: a random value of 0.75 gives a move of 0.001, taking
            // 1.5 to 1.5015.
            const double move = (QRandomGenerator::global()->generateDouble() - 0.5) * 0.004;
            prices[i] = float(double(prices[i]) * (1.0 + move));
            fxtrUpdateQuote update;
            std::memset(&update, 0, sizeof(update));
            // The close is the one field filled in; the rest of the update stays zero from the
            // memset.
            update.candle.close = prices[i];
            worker->ChangeQuote(worker->instruments().getSubsForId(kCodes[i]), &update);
        });
        quoteTimer.start(1);

        // The traders' steps, and every so often one of them goes and comes back.
        int steps = 0;
        QTimer stepTimer;
        QObject::connect(&stepTimer, &QTimer::timeout, [&] {
            ++steps;
            for (auto& trader : traders)
                trader->step();
            if (steps % 50 == 0) {
                // The traders take turns at leaving: step 50 picks index 1, step 100 index 2, step
                // 150 index 3 and step 200 index 0.
                Trader& trader = *traders[size_t(steps / 50) % traders.size()];
                trader.disconnect();
                trader.connect();
            }
        });
        stepTimer.start(2);

        // Passers-by: connect, log in, ask for a price, go.
        int visits = 0;
        QTimer visitTimer;
        std::unique_ptr<Client> visitor;
        QObject::connect(&visitTimer, &QTimer::timeout, [&] {
            // The assignment destroys the previous visitor, so its connection lasts about one tick
            // and may close with its price request still unanswered.
            visitor = std::make_unique<Client>();
            if (visitor->connectTo(quint16(worker->dealerPort()))) {
                visitor->login(164, "Visitor");
                visitor->send(146, priceRequest(3));
                ++visits;
            }
        });
        visitTimer.start(15);

        // Processes events between checks, which is what lets the timers fire. Every trader needs
        // 150 answers of its own, so one that gets stuck fails the test even if the others are
        // busy.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (auto& trader : traders)
                    if (trader->answers < 150)
                        return false;
                return visits >= 50 && quotes >= 2000;
            }(),
            120000);
        quoteTimer.stop();
        stepTimer.stop();
        visitTimer.stop();
        visitor.reset();
        for (auto& trader : traders)
            trader->disconnect();

        // The stop must come back: a lock taken in the wrong order would hang it.
        main_work::CMainWorker* running = worker.get();
        // Stopping on another thread leaves this one free to time the wait, so a hang shows up as
        // a failed check after 60 seconds.
        std::future<void> stopped = std::async(std::launch::async, [running] { running->EndWork(); });
        QVERIFY(stopped.wait_for(std::chrono::seconds(60)) == std::future_status::ready);

        main_client::CListMainclient& accounts = worker->accounts();
        // Four traders and the one name shared by all visitors make five; logging in again under a
        // known name must not add an account.
        QCOMPARE(accounts.count(), 5);
        int withRows = 0;
        for (int i = 0; i < accounts.count(); ++i) {
            main_client::CMainClient* account = accounts.at(i);
            QMutexLocker lock(&account->mutex());
            const report::CListOperation& history = account->history();
            if (history.count() == 0) {
                QCOMPARE(account->getDepo(), gmdealer::kStartDeposit);
                continue;
            }
            ++withRows;
            QCOMPARE(history.at(history.count() - 1).row().balance, account->getDepo());
            QVERIFY(account->getDepo() >= 0);
        }
        // Visitors never deal, so the rows have to come from the four traders. Without this check
        // the loop would also pass with every history empty.
        QVERIFY(withRows >= 4);
        worker.reset();
        timings() = gmdealer::Timings();
    }
};

QTEST_MAIN(TestDealerStress)
#include "tst_dealerstress.moc"
