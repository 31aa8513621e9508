// The deal desk on loopback against a scripted account side: offers and
// their validity, which offer a deal runs on, refusals, instant deals at
// the current price, limit changes, the deal-type switch, and the refresh
// that follows a deal after its pause without holding anything up.
#include "modkit/testing/testenvironment.h"
#include "modules/replaydealing/dealdesk.h"
#include "modules/replaydealing/dealerexceptions.h"
#include "modules/replaydealing/dealertimings.h"
#include "modules/replaydealing/mainworker.h"

#include "dealerclient.h"
#include "deskbodies.h"
#include "recordingoperations.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

using namespace dealertest;
using gmdealer::timings;

namespace {

// Answers deals as the account would, records each call and refuses the
// next deal when told to.
class ScriptedAccounts : public gmdealer::DeskAccounts
{
public:
    // Chooses the exception the next deal or limit change throws; None lets it through.
    enum Refusal { None, Limit, Margin };

    explicit ScriptedAccounts(Recorder& calls) : m_calls(calls) {}

    void dealQuote(main_client::CMainClient*, int type, const wire::PositionQNAddEx& deal,
                   wire::Change& result) override
    {
        // The refusal comes before the recording, so a refused deal leaves no line and the tests
        // can take an empty list to mean that nothing was booked.
        refuseIfTold();
        m_calls.add(QStringLiteral("deal %1 %2 %3 %4")
                        .arg(type)
                        .arg(deal.instrumentId)
                        .arg(double(deal.lots))
                        .arg(double(deal.rate)));
        result.instrumentId = deal.instrumentId;
        // Lots become an amount by a factor of 10000: 1.5 gives 15000. Rounding matters because
        // lots is a float: 0.7 is stored slightly low and would be cut to 6999 instead of 7000.
        result.amount = std::llround(double(deal.lots) * 10000);
        result.rate = deal.rate;
        result.commission = 7.5;
    }
    // The amount is passed through without conversion, and the recorded rate is the one the desk
    // handed over, not necessarily the one the client sent. instantDeal() relies on that to see
    // which rate was used.
    void dealInstant(main_client::CMainClient*, const wire::InstantExecuteInfo& deal, wire::Change& result) override
    {
        refuseIfTold();
        m_calls.add(QStringLiteral("instant %1 %2 %3 %4")
                        .arg(deal.operation)
                        .arg(deal.instrumentId)
                        .arg(deal.amount)
                        .arg(deal.rate));
        result.instrumentId = deal.instrumentId;
        result.amount = deal.amount;
        result.rate = deal.rate;
    }
    void changeLimit(main_client::CMainClient*, const wire::PositionQNAddEx& record,
                     wire::PositionQNAddEx& confirm) override
    {
        refuseIfTold();
        m_calls.add(QStringLiteral("limit %1 %2").arg(record.profitLimit).arg(record.lossLimit));
        // The whole record is returned as the confirmation, flag included, which is what lets
        // limitChange() look for the flag in the answer.
        confirm = record;
    }
    // Each packet carries the number of refreshes built so far, so the test
    // sees when and in which order they were built.
    QByteArray refresh(main_client::CMainClient*, bool balance, bool userInfo) override
    {
        // One number is drawn per refresh, so all packets of the same refresh carry the same byte
        // and the next refresh carries one more.
        const int number = ++built;
        std::vector<unsigned char> body(1, uint8_t(number));
        QByteArray bytes;
        // The order is fixed as 214, 209, 213, with 209 in every refresh. The tests expect 214 and
        // 209 after a quote deal, all three after an instant deal, and 209 and 213 after a limit
        // change.
        if (balance)
            bytes += gmdealer::replies::frame(214, body);
        bytes += gmdealer::replies::frame(209, body);
        if (userInfo)
            bytes += gmdealer::replies::frame(213, body);
        return bytes;
    }
    void changeDepo(main_client::CMainClient*, float balance) override
    {
        m_calls.add(QStringLiteral("changeDepo %1").arg(double(balance)));
    }
    void sendChangeDepoReject(main_client::CMainClient*) override { m_calls.add(QStringLiteral("depoReject")); }

    // Atomic because the test sets it while the server runs and the desk's calls consume it; an
    // int so that it takes a value straight from a data row.
    std::atomic<int> refusal{None};
    std::atomic<int> built{0};

private:
    void refuseIfTold()
    {
        // Reading and clearing in one step makes a refusal count for one call only; the deal after
        // it goes through again.
        const int now = refusal.exchange(None);
        // These texts differ from kLimitBad and kNoMargin, which the tests expect on the wire, so
        // a desk that forwarded the exception's own text would fail them.
        if (now == Limit)
            throw gmdealer::LimitException("Set incorrect limit");
        if (now == Margin)
            throw gmdealer::ShortageDepoException("Add position");
    }

    Recorder& m_calls;
};

// Builds the body of a deal with both limits at -1. Fields not set here keep the record's
// defaults.
QByteArray dealRecord(uint8_t code, float lots, float rate, uint8_t flag = 0)
{
    wire::PositionQNAddEx deal;
    deal.instrumentId = code;
    deal.lots = lots;
    deal.rate = rate;
    deal.profitLimit = -1;
    deal.lossLimit = -1;
    deal.flag = flag;
    return bodyOf(deal);
}

// The amount is in units, not lots: 10000 here corresponds to 1 in dealRecord(). Limits and their
// flags stay at the record's defaults.
QByteArray instantRecord(int32_t id, uint8_t operation, uint8_t code, int64_t amount, int32_t rate)
{
    wire::InstantExecuteInfo deal;
    deal.requestId = id;
    deal.operation = operation;
    deal.instrumentId = code;
    deal.amount = amount;
    deal.rate = rate;
    return bodyOf(deal);
}


// One account's two connections, logged in.
struct Trader
{
    // Requests and their answers travel on dealer, while the refreshes after a deal arrive on
    // data.
    Client dealer;
    Client data;
    bool login(main_work::CMainWorker& worker, const char* name)
    {
        if (!dealer.connectTo(quint16(worker.dealerPort())) || !data.connectTo(quint16(worker.dataPort())))
            return false;
        dealer.login(164, name);
        data.login(141, name);
        // The counts are the lengths of dealerSequence() and dataSequence(). The accessors below
        // cut off the same 7 and 10 frames, so a change to either login sequence has to be made in
        // all these places.
        return dealer.waitFrames(7) && data.waitFrames(10);
    }
    // Frames after the login sequences.
    QList<Frame> dealerAnswers() { return dealer.frames().mid(7); }
    QList<Frame> dataAnswers() { return data.frames().mid(10); }
    QList<int> dealerTypes() { return dealer.types().mid(7); }
    QList<int> dataTypes() { return data.types().mid(10); }
};

} // namespace

// Most tests drive a real server over loopback: a request from Trader reaches the worker, the
// worker passes it to the desk, the desk asks ScriptedAccounts, and the frames that come back are
// compared with the recorded calls. offerDeadline() and refreshOrder() test the desk's parts
// directly, without a server.
class TestDealDesk : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<StubHost> m_host;
    std::unique_ptr<Recorder> m_calls;
    // Borrowed pointers: the desk owns the accounts and the worker owns the desk, so both are
    // valid only from startServer() until m_worker is reset.
    ScriptedAccounts* m_accounts = nullptr;
    gmdealer::CDealDesk* m_desk = nullptr;
    std::unique_ptr<main_work::CMainWorker> m_worker;

    // Called by each server test itself rather than from init(), so that a test can change
    // timings() before the server's threads start.
    void startServer()
    {
        m_calls = std::make_unique<Recorder>();
        // With port 0 the system picks free ports, so parallel runs don't collide; Trader::login()
        // asks the worker which ones it got.
        m_worker = std::make_unique<main_work::CMainWorker>(0, 0, *m_host);
        auto accounts = std::make_unique<ScriptedAccounts>(*m_calls);
        // The raw pointer has to be taken before the move, which leaves the unique_ptr empty; the
        // same goes for the desk below.
        m_accounts = accounts.get();
        auto desk = std::make_unique<gmdealer::CDealDesk>(*m_worker, std::move(accounts));
        m_desk = desk.get();
        // The desk is in place before StartWork(), so the first request already finds it.
        m_worker->setOperations(std::move(desk));
        m_worker->StartWork();
        // A failure here marks the test as failed but returns only from this helper.
        QVERIFY(m_worker->dealerPort() != 0);
    }
    // Counts the operations the desk holds, under the list's own mutex because server threads
    // change it. An operation may still be listed for a moment after its answer arrives, so tests
    // expecting a drop poll with QTRY_COMPARE.
    int operationCount()
    {
        QMutexLocker lock(&m_desk->operations().mutex());
        return m_desk->operations().count();
    }

private slots:
    void init()
    {
        // The timings are shared by the whole process, so they are put back to their defaults
        // before and after each test; otherwise a validity shortened in one test would carry over
        // to the next.
        timings() = gmdealer::Timings();
        // A pause of 200 ms keeps the refreshes quick. Tests that need another pause overwrite it
        // before startServer().
        timings().followUpMs = 200;
        m_env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(m_env->IsValid());
        m_host = std::make_unique<StubHost>(m_env->WorkFolder() + "/temp/gmDealing.log");
    }
    void cleanup()
    {
        // The order matters: the worker uses the host, and the host's log lies in the
        // environment's folder, so each goes before what it depends on. In tests without a server
        // the first reset does nothing.
        m_worker.reset();
        m_host.reset();
        m_env.reset();
        timings() = gmdealer::Timings();
    }

    // An offer lasts exactly its validity from its send on the monotonic clock.
    void offerDeadline_data()
    {
        // State 1 has no price yet, 2 is offered and 3 is finished. Each refused row differs from
        // the first in what it is named for, and apart from the deadline row they all ask at the
        // moment of the offer, so time can't be the cause.
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("rate");
        QTest::addColumn<qint64>("after");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("offered, last millisecond") << 2 << 1 << 13050.0 << qint64(4999) << true;
        QTest::newRow("offered, deadline") << 2 << 1 << 13050.0 << qint64(5000) << false;
        QTest::newRow("other rate") << 2 << 1 << 13051.0 << qint64(0) << false;
        QTest::newRow("fraction of a point") << 2 << 1 << 13050.5 << qint64(0) << false;
        QTest::newRow("other instrument") << 2 << 2 << 13050.0 << qint64(0) << false;
        QTest::newRow("no price yet") << 1 << 1 << 13050.0 << qint64(0) << false;
        QTest::newRow("finished") << 3 << 1 << 13050.0 << qint64(0) << false;
    }
    void offerDeadline()
    {
        QFETCH(int, state);
        QFETCH(int, code);
        QFETCH(double, rate);
        QFETCH(qint64, after);
        QFETCH(bool, accepted);
        wire::RequestNlfQuarne request;
        request.instrumentId = 1;
        // made long ago, offered at 1000: the deadline counts from the offer
        dl_operation::COneDealOperation operation(nullptr, request, 5000, 146, 1, 0, -100000);
        // With a validity of 5000 the offer made at 1000 ends at 6000: a deal at 5999 is taken,
        // one at 6000 is not.
        operation.offered(13050, 1000);
        // Set after offered(), so the rows with states 1 and 3 still carry a matching price and
        // are refused for their state alone.
        operation.setState(state);
        QCOMPARE(operation.acceptsDeal(uint8_t(code), rate, 1000 + after), accepted);
        // Only an offered operation reports that its time is up, and it does so from the very
        // millisecond at which deals stop being accepted, leaving no gap between the two.
        QCOMPARE(operation.ControlTime(1000 + after), state == 2 && after >= 5000);
    }

    // The list hands refreshes out by due time and, among equal ones, in the order they were
    // scheduled. The two entries for 300 differ in userInfo so that their order can be told.
    void refreshOrder()
    {
        dl_operation::CRefreshList list;
        list.schedule(nullptr, 300, false);
        list.schedule(nullptr, 100, true);
        list.schedule(nullptr, 300, true);
        list.schedule(nullptr, 200, false);
        // The earliest due time counts, not the first one scheduled, which was 300.
        QCOMPARE(list.nextDue(), qint64(100));
        QCOMPARE(list.takeDue(99).size(), size_t(0));
        // An entry due exactly now is included, so all four come out at 300, while 99 was one
        // short of the first.
        const auto due = list.takeDue(300);
        QCOMPARE(due.size(), size_t(4));
        QCOMPARE(due[0].due, qint64(100));
        QCOMPARE(due[1].due, qint64(200));
        // equal due times keep their order
        QVERIFY(!due[2].userInfo);
        QVERIFY(due[3].userInfo);
        // An empty list answers -1, which no scheduled time here could be mistaken for.
        QCOMPARE(list.nextDue(), qint64(-1));
    }

    // 146 → 151 at the middle price; a deal at the offered rate → 191 at
    // once, then after the pause 214 and 209 on the data connection. With a
    // pass interval far beyond the test's bound, only the threads' wake
    // signals and deadlines carry the deal through.
    void requestQuoteDeal_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("passMs");
        QTest::newRow("174 open") << 174 << 10;
        QTest::newRow("175 change") << 175 << 10;
        QTest::newRow("176 close") << 176 << 10;
        // 600000 ms is ten minutes, while waitFrames() gives up after ten seconds, so a thread
        // that slept until its next pass would fail the row.
        QTest::newRow("174 open, no pass before a deadline") << 174 << 600000;
    }
    void requestQuoteDeal()
    {
        QFETCH(int, type);
        QFETCH(int, passMs);
        timings().passMs = unsigned(passMs);
        startServer();
        pushQuote(*m_worker, 1, 1.3050f);
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        trader.dealer.send(146, priceRequest(1, 150));
        QVERIFY(trader.dealer.waitFrames(8));
        QCOMPARE(trader.dealerAnswers()[0].type, 151);
        wire::Price offer;
        {
            const QByteArray body = trader.dealerAnswers()[0].body;
            dealproto::ByteReader in(reinterpret_cast<const unsigned char*>(body.constData()), body.size());
            offer.read(in);
        }
        QCOMPARE(int(offer.instrumentId), 1);
        QCOMPARE(int(offer.offerId), 0);
        // This instrument has four decimals, so 1.3050 becomes 13050 points.
        QCOMPARE(int(offer.price), 13050);
        QCOMPARE(int(offer.seconds), 5);
        trader.dealer.send(type, dealRecord(1, 1.5f, 13050));
        QVERIFY(trader.dealer.waitFrames(9));
        QCOMPARE(trader.dealerAnswers()[1].type, 191);
        const wire::Change result = resultOf(trader.dealerAnswers()[1]);
        // A quote deal names no request, and dealQuote() leaves the id alone, so -1 has to reach
        // the client; an instant deal gets its own id instead.
        QCOMPARE(result.requestId, -1);
        QCOMPARE(result.rate, 13050.0);
        QCOMPARE(result.amount, qint64(15000));
        QCOMPARE(m_calls->lines(), QStringList{QString("deal %1 1 1.5 13050").arg(type)});
        // 12 is the 10 login frames and the two of the refresh.
        QVERIFY(trader.data.waitFrames(12));
        QCOMPARE(trader.dataTypes(), (QList<int>{214, 209}));
        QTRY_COMPARE(operationCount(), 0);
        // Still nine frames at the end: the used offer sent no expiry refusal after the deal.
        QCOMPARE(trader.dealer.frames().size(), 9);
    }

    // A deal that no held offer matches books nothing and is refused.
    void dealRefused_data()
    {
        QTest::addColumn<QByteArray>("deal");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QByteArray>("answer");
        // The first three rows fail for lack of a matching offer and expect code 106; the last two
        // match the offer but are refused by the accounts and expect 102. The kind is 146, the
        // type of the price request, although the deal itself is sent as 174.
        QTest::newRow("another rate") << dealRecord(1, 1, 13049) << int(ScriptedAccounts::None)
                                      << reject160(146, 106, kExpired);
        QTest::newRow("another instrument")
            << dealRecord(2, 1, 13050) << int(ScriptedAccounts::None) << reject160(146, 106, kExpired);
        QTest::newRow("unknown instrument")
            << dealRecord(6, 1, 13050) << int(ScriptedAccounts::None) << reject160(146, 106, kExpired);
        QTest::newRow("margin") << dealRecord(1, 1, 13050) << int(ScriptedAccounts::Margin)
                                << reject160(146, 102, kNoMargin);
        QTest::newRow("limit") << dealRecord(1, 1, 13050) << int(ScriptedAccounts::Limit)
                               << reject160(146, 102, kLimitBad);
    }
    void dealRefused()
    {
        QFETCH(QByteArray, deal);
        QFETCH(int, refusal);
        QFETCH(QByteArray, answer);
        startServer();
        pushQuote(*m_worker, 1, 1.3050f);
        // The second instrument has a price too, so the row with another instrument is refused for
        // the missing offer and not for a missing quote.
        pushQuote(*m_worker, 2, 1.3050f);
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        trader.dealer.send(146, priceRequest(1));
        QVERIFY(trader.dealer.waitFrames(8));
        m_accounts->refusal = refusal;
        trader.dealer.send(174, deal);
        QVERIFY(trader.dealer.waitFrames(9));
        QCOMPARE(trader.dealerAnswers()[1].type, 160);
        QCOMPARE(trader.dealerAnswers()[1].body.toHex(' '), answer.toHex(' '));
        QCOMPARE(m_calls->lines(), QStringList());
        // no refresh follows a refusal
        QCOMPARE(m_desk->refreshes().count(), size_t(0));
        // The empty list alone could also mean that a refresh had already been taken out and
        // built, so the counter is checked as well.
        QCOMPARE(m_accounts->built.load(), 0);
    }

    // Without a deal the offer expires after its validity; a deal after that
    // finds no operation and is ignored.
    void offerExpires()
    {
        timings().priceValidityMs = 300;
        startServer();
        pushQuote(*m_worker, 3, 81.23f);
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        // Started before the request is sent, so the measured time covers the offer's whole life
        // and 300 ms is a sure lower bound.
        QElapsedTimer clock;
        clock.start();
        trader.dealer.send(146, priceRequest(3));
        QVERIFY(trader.dealer.waitFrames(9));
        QVERIFY(clock.elapsed() >= 300);
        QCOMPARE(trader.dealerTypes(), (QList<int>{151, 160}));
        QCOMPARE(trader.dealerAnswers()[1].body, reject160(146, 106, kExpired));
        QTRY_COMPARE(operationCount(), 0);
        trader.dealer.send(174, dealRecord(3, 1, 8123));
        // An ignored deal has no answer to wait for, so a new request is sent behind it. If the
        // next frame is its 151, the deal produced nothing.
        trader.dealer.send(146, priceRequest(3));
        QVERIFY(trader.dealer.waitFrames(10));
        QCOMPARE(trader.dealerTypes().last(), 151);
        QCOMPARE(m_calls->lines(), QStringList());
    }

    // A request before the first quote waits; the quote brings the offer,
    // and a price that does not fit the offer is refused, never cut. A
    // quote no count of points can hold is no price: the request waits on.
    void offerWaitsForTheQuote_data()
    {
        QTest::addColumn<QList<float>>("before");
        QTest::addColumn<float>("close");
        QTest::addColumn<QByteArray>("answer");
        // The eight bytes are the instrument 3, a four-byte offer id of 0, the price with its low
        // byte first, and the seconds: bb 1f is 0x1FBB, or 8123 points for 81.23.
        const QByteArray offer("03 00 00 00 00 bb 1f 05");
        QTest::newRow("fits") << QList<float>() << 81.23f << offer;
        // With two decimals 700 is 70000 points, more than the offer's two price bytes can hold.
        // The expected refusal is cut to eight bytes because the test compares only that many.
        QTest::newRow("too many points") << QList<float>() << 700.0f
                                         << reject160(146, 106, kExpired).left(8).toHex(' ');
        QTest::newRow("after the largest quote") << QList<float>{std::numeric_limits<float>::max()} << 81.23f << offer;
        QTest::newRow("after no number") << QList<float>{std::numeric_limits<float>::quiet_NaN()} << 81.23f << offer;
        QTest::newRow("after minus infinity")
            << QList<float>{-std::numeric_limits<float>::infinity()} << 81.23f << offer;
    }
    void offerWaitsForTheQuote()
    {
        QFETCH(QList<float>, before);
        QFETCH(float, close);
        QFETCH(QByteArray, answer);
        startServer();
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        for (const float unusable : before)
            pushQuote(*m_worker, 3, unusable);
        trader.dealer.send(146, priceRequest(3));
        // Waits until the request is held by the desk; without this the quote could arrive first
        // and the waiting would go untested.
        QTRY_COMPARE(operationCount(), 1);
        // Only the seven login frames are there: neither the missing quote nor an unusable one has
        // drawn an answer.
        QCOMPARE(trader.dealer.frames().size(), 7);
        pushQuote(*m_worker, 3, close);
        QVERIFY(trader.dealer.waitFrames(8));
        QCOMPARE(trader.dealerAnswers()[0].body.left(8).toHex(' '), answer);
        // the same price asked with the quote there: the same answer at once
        trader.dealer.send(146, priceRequest(3));
        QVERIFY(trader.dealer.waitFrames(9));
        QCOMPARE(trader.dealerAnswers()[1].body.left(8).toHex(' '), answer);
    }

    // Requests for an instrument without a quote are bounded per client:
    // past the bound the oldest is refused as an expired one; another
    // client's requests are not touched, and the quote still prices the rest.
    void waitingRequestsAreBoundedPerClient()
    {
        timings().openOperationsPerClient = 4;
        startServer();
        Trader a, b;
        QVERIFY(a.login(*m_worker, "A"));
        QVERIFY(b.login(*m_worker, "B"));
        // B's request is the oldest of all, so a bound counted over all clients together would
        // refuse it first.
        b.dealer.send(146, priceRequest(3));
        QTRY_COMPARE(operationCount(), 1);
        for (int i = 0; i < 7; ++i)
            a.dealer.send(146, priceRequest(3));
        // Seven requests against a bound of four leave three to be refused. The four kept ones and
        // B's single request make up the five operations below.
        QVERIFY(a.dealer.waitFrames(7 + 3));
        QTRY_COMPARE(operationCount(), 1 + 4);
        for (const Frame& frame : a.dealerAnswers()) {
            QCOMPARE(frame.type, 160);
            QCOMPARE(frame.body.toHex(' '), reject160(146, 106, kExpired).toHex(' '));
        }
        QCOMPARE(b.dealer.frames().size(), 7);
        pushQuote(*m_worker, 3, 81.23f);
        // The quote answers the four requests still waiting: 7 login frames, 3 refusals and 4
        // offers.
        QVERIFY(a.dealer.waitFrames(7 + 3 + 4));
        QVERIFY(b.dealer.waitFrames(8));
        for (int i = 3; i < 7; ++i)
            QCOMPARE(a.dealerAnswers()[i].type, 151);
        QCOMPARE(b.dealerAnswers()[0].type, 151);
    }

    // Codes 6, 7 and 10 stand for instruments the dealer does not know. The answer depends on the
    // request: a price request and a deal get kind 146 with 106, a limit change gets its own kind
    // 177 with 102, and an instant deal gets a 194 that returns its id, 41.
    void unknownInstrumentRefused_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("answerType");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("146") << 146 << priceRequest(6) << 160 << reject160(146, 106, kExpired);
        QTest::newRow("175") << 175 << dealRecord(7, 1, 100) << 160 << reject160(146, 106, kExpired);
        QTest::newRow("176") << 176 << dealRecord(10, 1, 100) << 160 << reject160(146, 106, kExpired);
        QTest::newRow("177") << 177 << dealRecord(6, 1, 100) << 160 << reject160(177, 102, kLimitBad);
        QTest::newRow("190") << 190 << instantRecord(41, 0, 6, 10000, 100) << 194 << reject194(41, 0, kExpired);
    }
    void unknownInstrumentRefused()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, body);
        QFETCH(int, answerType);
        QFETCH(QByteArray, answer);
        startServer();
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        trader.dealer.send(type, body);
        QVERIFY(trader.dealer.waitFrames(8));
        QCOMPARE(trader.dealerAnswers()[0].type, answerType);
        QCOMPARE(trader.dealerAnswers()[0].body.toHex(' '), answer.toHex(' '));
        // A refused request must leave no operation behind, or it would wait for a quote that
        // can't come.
        QCOMPARE(operationCount(), 0);
        // the request thread goes on
        pushQuote(*m_worker, 0, 0.9123f);
        trader.dealer.send(146, priceRequest(0));
        QVERIFY(trader.dealer.waitFrames(9));
        QCOMPARE(trader.dealerAnswers()[1].type, 151);
        // The accounts were not asked in any of these cases.
        QCOMPARE(m_calls->lines(), QStringList());
    }

    // 18 drops the client's operations; the deal that follows is ignored.
    void cancelDropsTheOffer()
    {
        startServer();
        pushQuote(*m_worker, 1, 1.3050f);
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        trader.dealer.send(146, priceRequest(1));
        QVERIFY(trader.dealer.waitFrames(8));
        trader.dealer.send(18, QByteArray(4, '\0'));
        trader.dealer.send(174, dealRecord(1, 1, 13050));
        // This request marks the end of the exchange: had the deal before it been answered, its
        // 191 or 160 would stand ahead of the second 151.
        trader.dealer.send(146, priceRequest(1));
        QVERIFY(trader.dealer.waitFrames(9));
        QCOMPARE(trader.dealerTypes(), (QList<int>{151, 151}));
        QCOMPARE(m_calls->lines(), QStringList());
    }

    // Two offers: the deal runs on the older one that matches; the other expires.
    void oldestMatchingOffer()
    {
        // Long enough to make both offers and the deal, short enough for the unused offer to
        // expire while the test waits.
        timings().priceValidityMs = 1500;
        startServer();
        pushQuote(*m_worker, 1, 1.3050f);
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        trader.dealer.send(146, priceRequest(1));
        QVERIFY(trader.dealer.waitFrames(8));
        // The new quote leaves the first offer at 13050 and prices the second at 13060.
        pushQuote(*m_worker, 1, 1.3060f);
        trader.dealer.send(146, priceRequest(1));
        QVERIFY(trader.dealer.waitFrames(9));
        // The rate 13060 fits only the second offer, so the search has to pass over the older one
        // without ending or refusing it.
        trader.dealer.send(174, dealRecord(1, 1, 13060));
        QVERIFY(trader.dealer.waitFrames(11));
        // The last 160 belongs to the first offer, which ran out of time untouched by the deal.
        QCOMPARE(trader.dealerTypes(), (QList<int>{151, 151, 191, 160}));
        QCOMPARE(resultOf(trader.dealerAnswers()[2]).rate, 13060.0);
        QCOMPARE(trader.dealerAnswers()[3].body, reject160(146, 106, kExpired));
        QCOMPARE(m_calls->lines(), QStringList{"deal 174 1 1 13060"});
    }

    // 190 is executed at the current price whatever rate it names; 191
    // carries its id, then 214, 209 and 213 after the pause.
    void instantDeal_data()
    {
        // An empty answer means the deal succeeds. The row with operation byte 3 checks that the
        // byte reaches the accounts unchanged.
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<bool>("quote");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("open") << 0 << int(ScriptedAccounts::None) << true << QByteArray();
        QTest::newRow("close") << 2 << int(ScriptedAccounts::None) << true << QByteArray();
        QTest::newRow("operation byte 3") << 3 << int(ScriptedAccounts::None) << true << QByteArray();
        QTest::newRow("limit") << 0 << int(ScriptedAccounts::Limit) << true << reject194(77, 0, kLimitBad);
        QTest::newRow("margin") << 1 << int(ScriptedAccounts::Margin) << true << reject194(77, 0, kNoMargin);
        QTest::newRow("no price yet") << 0 << int(ScriptedAccounts::None) << false << reject194(77, 0, kExpired);
    }
    void instantDeal()
    {
        QFETCH(int, operation);
        QFETCH(int, refusal);
        QFETCH(bool, quote);
        QFETCH(QByteArray, answer);
        startServer();
        if (quote)
            pushQuote(*m_worker, 4, 105.17f);
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        m_accounts->refusal = refusal;
        // The record names the rate 9999 while the quote of 105.17 makes 10517, so the result
        // shows which of the two was used.
        trader.dealer.send(190, instantRecord(77, uint8_t(operation), 4, 20000, 9999));
        QVERIFY(trader.dealer.waitFrames(8));
        // On a refusal the 194 carries the request's id 77, nothing is recorded and the operation
        // goes away without waiting for its validity to end.
        if (!answer.isEmpty()) {
            QCOMPARE(trader.dealerAnswers()[0].type, 194);
            QCOMPARE(trader.dealerAnswers()[0].body.toHex(' '), answer.toHex(' '));
            QCOMPARE(m_calls->lines(), QStringList());
            QTRY_COMPARE(operationCount(), 0);
            return;
        }
        QCOMPARE(trader.dealerAnswers()[0].type, 191);
        const wire::Change result = resultOf(trader.dealerAnswers()[0]);
        QCOMPARE(result.requestId, 77);
        QCOMPARE(result.rate, 10517.0);
        QCOMPARE(m_calls->lines(), QStringList{QString("instant %1 4 20000 10517").arg(operation)});
        // 10 login frames and three of the refresh; unlike a quote deal, an instant one also
        // brings 213.
        QVERIFY(trader.data.waitFrames(13));
        QCOMPARE(trader.dataTypes(), (QList<int>{214, 209, 213}));
        QTRY_COMPARE(operationCount(), 0);
    }

    // An instant deal behind an older request-quote operation: the older one
    // runs it, the new one is priced and then expires with kind 190.
    void instantBehindAnOffer()
    {
        // Short enough for the unused operation to expire within the waiting time.
        timings().priceValidityMs = 400;
        startServer();
        pushQuote(*m_worker, 1, 1.3050f);
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        trader.dealer.send(146, priceRequest(1));
        QVERIFY(trader.dealer.waitFrames(8));
        // The named rate equals the older offer's price on the same instrument, so that offer
        // matches and takes the deal.
        trader.dealer.send(190, instantRecord(5, 0, 1, 10000, 13050));
        QVERIFY(trader.dealer.waitFrames(11));
        // In order: the offer for the 146, the deal's result, the price given to the operation the
        // 190 created, and that operation's expiry.
        QCOMPARE(trader.dealerTypes(), (QList<int>{151, 191, 151, 160}));
        QCOMPARE(trader.dealerAnswers()[3].body, reject160(190, 106, kExpired));
    }

    // 193 ends the client's first operation: a deal on it is ignored.
    void processedEndsTheOperation()
    {
        startServer();
        pushQuote(*m_worker, 1, 1.3050f);
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        trader.dealer.send(146, priceRequest(1));
        QVERIFY(trader.dealer.waitFrames(8));
        wire::InstantExecuteProcessedInfo processed;
        processed.requestId = 1;
        trader.dealer.send(193, bodyOf(processed));
        // The test waits on the list because it expects no answer frame to 193.
        QTRY_COMPARE(operationCount(), 0);
        trader.dealer.send(174, dealRecord(1, 1, 13050));
        trader.dealer.send(146, priceRequest(1));
        QVERIFY(trader.dealer.waitFrames(9));
        QCOMPARE(trader.dealerTypes(), (QList<int>{151, 151}));
        QCOMPARE(m_calls->lines(), QStringList());
    }

    // 177 → 179 echoing the record's byte 42, then 209 and 213 at once.
    void limitChange()
    {
        // A pause of 60 seconds outlasts waitFrames(), so 209 and 213 can arrive in time only if a
        // limit change skips the pause.
        timings().followUpMs = 60000;
        startServer();
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        wire::PositionQNAddEx record;
        record.instrumentId = 2;
        record.lots = 1;
        record.rate = 15000;
        record.profitLimit = 40;
        record.lossLimit = -1;
        record.flag = 177;
        trader.dealer.send(177, bodyOf(record));
        QVERIFY(trader.dealer.waitFrames(8));
        QCOMPARE(trader.dealerAnswers()[0].type, 179);
        QCOMPARE(trader.dealerAnswers()[0].body.size(), 43);
        // The flag is the last of the 43 bytes. Both sides are cast because 177 does not fit a
        // signed char.
        QCOMPARE(uint8_t(trader.dealerAnswers()[0].body[42]), uint8_t(177));
        QVERIFY(trader.data.waitFrames(12));
        QCOMPARE(trader.dataTypes(), (QList<int>{209, 213}));
        // The same record is sent again, so only the accounts' refusal makes the second outcome
        // different; the single recorded line is from the first.
        m_accounts->refusal = ScriptedAccounts::Limit;
        trader.dealer.send(177, bodyOf(record));
        QVERIFY(trader.dealer.waitFrames(9));
        QCOMPARE(trader.dealerAnswers()[1].body, reject160(177, 102, kLimitBad));
        QCOMPARE(m_calls->lines(), QStringList{"limit 40 -1"});
    }

    // Only an instant deal type with a limited range is turned down. Range -1 is accepted for it,
    // and the request-quote type accepts either range.
    void dealType_data()
    {
        QTest::addColumn<int>("dealType");
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("answerType");
        QTest::newRow("instant, range 10") << 1 << 10 << 194;
        QTest::newRow("instant, range 5") << 1 << 5 << 194;
        QTest::newRow("instant, any range") << 1 << -1 << 185;
        QTest::newRow("request quote, range 5") << 0 << 5 << 185;
        QTest::newRow("request quote, any range") << 0 << -1 << 185;
    }
    void dealType()
    {
        QFETCH(int, dealType);
        QFETCH(int, range);
        QFETCH(int, answerType);
        startServer();
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        wire::ChangeQuoteTypeInfo request;
        request.requestId = 812;
        request.dealType = int16_t(dealType);
        request.range = int16_t(range);
        trader.dealer.send(186, bodyOf(request));
        QVERIFY(trader.dealer.waitFrames(8));
        const Frame answer = trader.dealerAnswers()[0];
        QCOMPARE(answer.type, answerType);
        wire::QuoteTypeInfo kept;
        {
            // The account belongs to the running server, so it is looked up and its settings
            // copied under the accounts' mutex; the checks then work on the copy. "x" is the
            // password Client::login() sends by default.
            QMutexLocker lock(&m_worker->accounts().mutex());
            kept = m_worker->accounts().findClient("A", "x")->quoteType();
        }
        if (answerType == 194) {
            const QString text = QStringLiteral("Market range is not supported in game mode.");
            // 4 bytes of id, 4 of code, 2 of length and 88 of text: 43 characters and the closing
            // zero at two bytes each.
            QCOMPARE(answer.body.size(), 98);
            QCOMPARE(answer.body.toHex(' '), reject194(812, 3100, text).toHex(' '));
            // The refused request also asked for type 1, so this value alone proves little; the id
            // still at -1 rather than 812 shows that nothing was stored.
            QCOMPARE(kept.dealType, int16_t(1));
            QCOMPARE(kept.requestId, -1);
            return;
        }
        wire::QuoteTypeInfo expected;
        expected.requestId = 812;
        expected.dealType = int16_t(dealType);
        expected.range = int16_t(range);
        expected.minRange = 0;
        expected.maxRange = 99;
        QCOMPARE(answer.body, bodyOf(expected));
        // Comparing the written bodies covers all the fields that go on the wire at once.
        QCOMPARE(bodyOf(kept), bodyOf(expected));
    }

    // A balance that is no finite number is refused like one above the cap.
    void balanceCap_data()
    {
        QTest::addColumn<float>("balance");
        QTest::addColumn<QString>("call");
        QTest::newRow("cap") << 100000.0f << "changeDepo 100000";
        QTest::newRow("negative") << -20.0f << "changeDepo -20";
        // The nearest float to 100000.01 is about 100000.008, still above the cap, so the row does
        // test the other side of the limit.
        QTest::newRow("above") << 100000.01f << "depoReject";
        // Every ordered comparison with NaN is false, so a plain test for a balance above the cap
        // would let it pass.
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << "depoReject";
        QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << "depoReject";
        QTest::newRow("minus infinity") << -std::numeric_limits<float>::infinity() << "depoReject";
    }
    void balanceCap()
    {
        QFETCH(float, balance);
        QFETCH(QString, call);
        startServer();
        Trader trader;
        QVERIFY(trader.login(*m_worker, "A"));
        std::vector<unsigned char> body;
        dealproto::ByteWriter out(body);
        out.f32(balance);
        trader.data.send(162, QByteArray(reinterpret_cast<const char*>(body.data()), 4));
        // The scripted accounts send nothing back for a balance change, so the test polls the
        // recorded calls instead of waiting for a frame.
        QTRY_COMPARE(m_calls->lines(), QStringList{call});
    }

    // While one client's refresh waits out its pause, another client's price
    // request is answered; each client's refreshes keep its deals' order
    // and are built when they go out.
    void refreshWaitsAlone()
    {
        // Three seconds leave room for A's two deals and B's request before the first refresh is
        // due.
        timings().followUpMs = 3000;
        startServer();
        pushQuote(*m_worker, 1, 1.3050f);
        pushQuote(*m_worker, 2, 1.5010f);
        Trader a;
        Trader b;
        QVERIFY(a.login(*m_worker, "A"));
        QVERIFY(b.login(*m_worker, "B"));
        // A makes an instant deal first and a quote deal second, because their refreshes differ:
        // only the instant one includes 213, so the order can be read from the types.
        a.dealer.send(190, instantRecord(1, 0, 1, 10000, 0));
        a.dealer.send(146, priceRequest(1));
        QVERIFY(a.dealer.waitFrames(9));
        a.dealer.send(174, dealRecord(1, 1, 13050));
        QVERIFY(a.dealer.waitFrames(10));
        QCOMPARE(a.dealerTypes(), (QList<int>{191, 151, 191}));
        b.dealer.send(146, priceRequest(2));
        QVERIFY(b.dealer.waitFrames(8));
        QCOMPARE(b.dealerTypes(), QList<int>{151});
        // answered before A's refresh was built
        QCOMPARE(m_accounts->built.load(), 0);
        QCOMPARE(a.dataTypes(), QList<int>());
        QVERIFY(a.data.waitFrames(15));
        // The first three frames follow the instant deal, the last two the quote deal.
        QCOMPARE(a.dataTypes(), (QList<int>{214, 209, 213, 214, 209}));
        // Frames 0 and 3 are the 214 of each refresh. The numbers 1 and 2 show that they were
        // built one after the other in the order of the deals.
        QCOMPARE(a.dataAnswers()[0].body, QByteArray(1, '\x01'));
        QCOMPARE(a.dataAnswers()[3].body, QByteArray(1, '\x02'));
    }
};

// Supplies the application object and event loop that the clients' sockets and the waiting helpers
// run on.
QTEST_MAIN(TestDealDesk)
#include "tst_dealdesk.moc"
