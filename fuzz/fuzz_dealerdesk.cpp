// The game-mode dealer's deal desk on its simulated accounts: one or two
// logged-in accounts send input-chosen requests (bodies of any length, and
// deals at the price on offer so they go through), between input-chosen
// quotes (zero, negative, no number, huge) and quote checks of the account
// list. Every byte the dealer writes must be a whole frame (type, u16
// length, body, the type again) and every balance a finite number.
#include "fuzz/fuzzsupport.h"
#include "fuzz/memorysocket.h"
#include "modkit/module/messlog.h"
#include "modkit/records/quoterecords.h"
#include "modules/dealing/protocol/bodies.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/idspacket.h"
#include "modules/replaydealing/connection.h"
#include "modules/replaydealing/dealertimings.h"
#include "modules/replaydealing/mainworker.h"
#include "modules/replaydealing/replies.h"

#include <fuzzer/FuzzedDataProvider.h>


#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace fx_common;
using gmdealer::timings;

namespace {

class FuzzHost : public gmdealer::WorkerHost
{
public:
    void ErrorStartServer(unsigned) override {}
    gmdealer::QuoteSubscriber* quoteSubscriber() override { return nullptr; }
    gmdealer::DealingParameters parameters() const override { return gmdealer::DealingParameters(); }
    messLog& log() override { return m_log; }

private:
    messLog m_log{"GmDealing", "", 3};
};

class NoOwner : public ServerConnectionBase::Owner
{
public:
    void onConnectionClosed(ServerConnectionBase&) override {}
};

WorkingThread& thread()
{
    static WorkingThread* worker = [] {
        auto* made = new WorkingThread("Th_fuzz", 20, 10, QThread::LowestPriority);
        // Its log lines go nowhere: the file is opened for every line, which
        // set the pace of inputs that have many lines refused.
        made->log().setNameFile(QString());
        return made;
    }();
    return *worker;
}

FuzzHost& host()
{
    static FuzzHost* made = new FuzzHost();
    return *made;
}

// What one connection's peer reads: the bytes are cut into frames as they
// come, and each frame is checked on its own.
class Peer
{
public:
    Peer(int role, main_work::CMainWorker& worker)
        : m_role(role), m_socket(std::make_shared<fuzz::MemorySocket>())
    {
        m_connection =
            std::make_shared<dealingClient::CDealingClientOnSocket>(role, thread(), m_owner, m_socket, worker);
    }
    ~Peer() { m_connection.reset(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    dealingClient::CDealingClientOnSocket* connection() const { return m_connection.get(); }
    int role() const { return m_role; }

    // Reads what waits and checks every complete frame.
    void drain()
    {
        m_socket->takeSent(m_pending);
        int at = 0;
        while (m_pending.size() - at >= 3) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(m_pending.constData() + at);
            const int length = bytes[1] | (bytes[2] << 8);
            if (m_pending.size() - at < length + 4)
                break;
            FUZZ_REQUIRE(bytes[3 + length] == bytes[0]);
            checkFrame(bytes[0], bytes + 3, length);
            at += length + 4;
        }
        m_pending.remove(0, at);
    }
    // Nothing is left half a frame once all output went.
    bool whole() const { return m_pending.isEmpty(); }

private:
    static void checkFrame(int type, const unsigned char* body, int length)
    {
        if (type == gmdealer::ptChangeDepoEx) {
            FUZZ_REQUIRE(length >= 8);
            dealproto::ByteReader in(body, length);
            FUZZ_REQUIRE(std::isfinite(in.f64()));
        }
    }

    const int m_role;
    std::shared_ptr<fuzz::MemorySocket> m_socket;
    NoOwner m_owner;
    std::shared_ptr<dealingClient::CDealingClientOnSocket> m_connection;
    QByteArray m_pending;
};

const int kTypes[] = {18, 146, 155, 162, 174, 175, 176, 177, 186, 190, 193, 200};

float extremePrice(FuzzedDataProvider& input)
{
    switch (input.ConsumeIntegralInRange<int>(0, 9)) {
    case 0:
        return 0.0f;
    case 1:
        return -input.ConsumeFloatingPointInRange<float>(0.0f, 1000.0f);
    case 2:
        return std::numeric_limits<float>::quiet_NaN();
    case 3:
        return std::numeric_limits<float>::infinity();
    case 4:
        return std::numeric_limits<float>::max();
    case 5:
        return input.ConsumeFloatingPoint<float>();
    case 6:
        return input.ConsumeFloatingPointInRange<float>(0.0f, 1.0e6f);
    default:
        // Prices as they are, so deals go through and positions grow.
        return input.ConsumeFloatingPointInRange<float>(0.5f, 2.0f) * (input.ConsumeBool() ? 1.0f : 100.0f);
    }
}

uint8_t instrumentCode(FuzzedDataProvider& input)
{
    static const uint8_t codes[] = {0, 1, 2, 3, 4, 5, 8, 9, 11, 14, 15};
    if (input.ConsumeIntegralInRange<int>(0, 15) == 0)
        return input.ConsumeIntegral<uint8_t>();
    return codes[input.ConsumeIntegralInRange<size_t>(0, sizeof(codes) - 1)];
}

double limitValue(FuzzedDataProvider& input)
{
    switch (input.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
        return -1;
    case 1:
        return 0;
    case 2:
        return std::numeric_limits<double>::quiet_NaN();
    default:
        return input.ConsumeFloatingPoint<double>();
    }
}

template <typename Record> std::vector<unsigned char> bodyOf(const Record& record)
{
    std::vector<unsigned char> bytes;
    dealproto::ByteWriter out(bytes);
    record.write(out);
    return bytes;
}

struct Session
{
    explicit Session(main_work::CMainWorker& worker) : worker(worker) {}
    main_work::CMainWorker& worker;
    std::vector<std::unique_ptr<Peer>> peers; // dealer, data per account

    void deliver(Peer& peer, int type, const std::vector<unsigned char>& body)
    {
        const QByteArray frame = gmdealer::replies::frame(type, body);
        if (frame.isEmpty())
            return;
        CFrameReader reader;
        reader.stream().setQuiet(true);
        reader.feed(frame.constData(), frame.size(),
                    [&](CIdsStreamPacket& packet) { worker.PreparePacket(peer.connection(), peer.role(), packet); });
        worker.serveRequests();
    }
    void settle()
    {
        for (int pass = 0; pass < 64; ++pass) {
            for (const auto& peer : peers)
                peer->drain();
            if (!worker.output().flush())
                break;
        }
        for (const auto& peer : peers)
            peer->drain();
        QMutexLocker lock(&worker.accounts().mutex());
        for (int i = 0; i < worker.accounts().count(); ++i)
            if (main_client::CMainClient* account = worker.accounts().at(i))
                FUZZ_REQUIRE(std::isfinite(account->getDepo()));
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::scratchFolder();
    thread();
    host();
    // Refreshes follow a deal at the next pass.
    timings().followUpMs = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    main_work::CMainWorker worker(0, 0, host());
    Session session(worker);
    const int accounts = input.ConsumeBool() ? 2 : 1;
    for (int i = 0; i < accounts; ++i) {
        const char* name = i == 0 ? "GameMode" : "Second";
        session.peers.push_back(std::make_unique<Peer>(main_work::CMainWorker::roleDealer, worker));
        session.peers.push_back(std::make_unique<Peer>(main_work::CMainWorker::roleData, worker));
        CBodyLogin dealer(name, "x", 2);
        session.deliver(*session.peers[size_t(2 * i)], gmdealer::ptAuthorizeDealer,
                        std::vector<unsigned char>(dealer.data(), dealer.data() + dealer.wireLength()));
        session.deliver(*session.peers[size_t(2 * i + 1)], gmdealer::ptAuthorizeData,
                        std::vector<unsigned char>(dealer.data(), dealer.data() + dealer.wireLength()));
    }
    session.settle();

    subs::CListSubscruber& instruments = worker.instruments();
    // Each step is a request and its answers through the connections, and a
    // statement grows with the deals before it: 64 steps leave room for
    // deals, limit changes and statements on both accounts while an input
    // stays cheap enough for the fuzzer to try many.
    int steps = 0;
    while (input.remaining_bytes() > 0 && ++steps < 64) {
        const size_t account = size_t(input.ConsumeIntegralInRange<int>(0, accounts - 1));
        Peer& dealer = *session.peers[2 * account];
        Peer& data = *session.peers[2 * account + 1];
        switch (input.ConsumeIntegralInRange<int>(0, 9)) {
        case 0:
        case 1: { // any request with any body
            const int type = input.ConsumeIntegralInRange<int>(0, 15) == 0
                ? input.ConsumeIntegral<uint8_t>()
                : kTypes[input.ConsumeIntegralInRange<size_t>(0, std::size(kTypes) - 1)];
            const std::string body = input.ConsumeRandomLengthString(256);
            session.deliver(input.ConsumeIntegralInRange<int>(0, 7) == 0 ? data : dealer, type,
                            std::vector<unsigned char>(body.begin(), body.end()));
            break;
        }
        case 2: { // a price request
            wire::RequestNlfQuarne request;
            request.instrumentId = instrumentCode(input);
            request.amount = input.ConsumeBool() ? float(input.ConsumeIntegralInRange<int>(-100, 1000))
                                                 : input.ConsumeFloatingPoint<float>();
            session.deliver(dealer, gmdealer::ptRequestNlfQuarne, bodyOf(request));
            break;
        }
        case 3: { // a request-quote deal at the current price, or a limit change
            wire::PositionQNAddEx deal;
            deal.instrumentId = instrumentCode(input);
            deal.lots = input.ConsumeBool() ? float(input.ConsumeIntegralInRange<int>(-5, 20))
                                            : input.ConsumeFloatingPoint<float>();
            float price = 0;
            int points = 0;
            deal.rate = instruments.GetValueForId(deal.instrumentId, price, points) && input.ConsumeBool()
                ? float(points)
                : input.ConsumeFloatingPoint<float>();
            deal.profitLimit = limitValue(input);
            deal.lossLimit = limitValue(input);
            deal.time = input.ConsumeFloatingPoint<double>();
            deal.flag = input.ConsumeIntegral<uint8_t>();
            session.deliver(dealer, 174 + input.ConsumeIntegralInRange<int>(0, 3), bodyOf(deal));
            break;
        }
        case 4: { // an instant deal
            wire::InstantExecuteInfo deal;
            deal.requestId = input.ConsumeIntegral<int32_t>();
            deal.operation = input.ConsumeIntegralInRange<uint8_t>(0, 3);
            deal.instrumentId = instrumentCode(input);
            deal.amount = input.ConsumeBool() ? int64_t(input.ConsumeIntegralInRange<int>(-5, 50)) * 10000
                                              : input.ConsumeIntegral<int64_t>();
            deal.profitFlag = input.ConsumeIntegral<uint8_t>();
            deal.profitLimit = input.ConsumeIntegral<int64_t>();
            deal.lossFlag = input.ConsumeIntegral<uint8_t>();
            deal.lossLimit = input.ConsumeIntegral<int64_t>();
            session.deliver(dealer, gmdealer::ptInstantExecute, bodyOf(deal));
            break;
        }
        case 5:
        case 6: { // a quote
            const uint8_t code = instrumentCode(input);
            subs::CSubscriberItem* item = instruments.getSubsForId(code);
            if (!item)
                break;
            fxtrUpdateQuote update;
            std::memset(&update, 0, sizeof(update));
            update.candle.close = extremePrice(input);
            update.candle.open = update.candle.high = update.candle.low = update.candle.close;
            subs::CSubscriberItem* changed = nullptr;
            if (instruments.ChangeQuote(item, &update, &changed) == 0)
                worker.operations().CheckForQuote(changed);
            break;
        }
        case 7: { // the account list checks a quote it already has
            if (subs::CSubscriberItem* item = instruments.getSubsForId(instrumentCode(input)))
                worker.accounts().CheckForQuote(item);
            break;
        }
        case 8: // the operation thread's pass: offers, expiries, refreshes
            worker.operations().Pass();
            break;
        default: { // a statement
            wire::OperatHeadReportFIO head;
            head.reportId = input.ConsumeIntegral<int32_t>();
            const bool wide = input.ConsumeBool();
            head.from = wide ? 0 : input.ConsumeFloatingPoint<double>();
            head.to = wide ? 1.0e6 : input.ConsumeFloatingPoint<double>();
            head.operationType = input.ConsumeIntegral<uint8_t>();
            head.sortOrder = input.ConsumeIntegral<uint8_t>();
            session.deliver(input.ConsumeBool() ? data : dealer, gmdealer::ptGetReportFIO, bodyOf(head));
            break;
        }
        }
        session.settle();
    }
    worker.operations().Pass();
    session.settle();
    for (const auto& peer : session.peers)
        FUZZ_REQUIRE(!peer->connection()->isValid() || peer->whole());
    session.peers.clear();
    return 0;
}
