#include "tools/brokerstandin/closedmarket.h"

#include "modkit/net/serverbase.h"
#include "modkit/net/simpleconnection.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/protocol/idspacket.h"
#include "modules/dealing/protocol/serverbodies.h"
#include "modules/replaydealing/replies.h"

#include <QString>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace brokerstandin {

const char* const kClosedMarketText = "The market is closed. Practise in game mode with recorded prices.";

namespace {
// The one packet type that only the stand-in writes.
const int ptNotWorkingTime = 106;

// Bytes read in one piece and at most in one turn, as the game-mode dealer reads.
const unsigned long kPiece = 2048;
const unsigned long kTurn = 64 * 1024;
const unsigned kBacklog = 128;

struct Closed
{
};

int64_t monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

QByteArray answerToLogin(bool dataConnection, int32_t sessionId)
{
    std::vector<unsigned char> body;
    dealproto::ByteWriter out(body);
    wire::LoginAcceptEx accept;
    accept.sessionId = sessionId;
    accept.write(out);
    // An initialisation that ends as soon as it begins completes the
    // session's login without an account behind it.
    QByteArray answer = gmdealer::replies::frame(gmdealer::ptLoginAcceptEx, body) + gmdealer::replies::initBegin() +
                        gmdealer::replies::initEnd();
    if (dataConnection) {
        // The session holds a message that comes during its login and shows
        // it once, right after; the data connection carries it once per session.
        const QString text = QString::fromLatin1(kClosedMarketText);
        std::vector<unsigned char> message;
        dealproto::ByteWriter words(message);
        for (const QChar unit : text)
            words.u16(unit.unicode());
        answer += gmdealer::replies::frame(ptNotWorkingTime, message);
    }
    return answer;
}

// ---- one accepted connection

namespace {
class CClosedMarketConnection : public fx_common::SimpleConnection
{
public:
    CClosedMarketConnection(int role, fx_common::WorkingThread& thread, Owner& owner,
                            const std::shared_ptr<fx_common::FxServerSocket>& socket, CClosedMarketServer& server)
        : SimpleConnection(thread, owner, socket, fx_common::FxInDataStream::RawMode), m_role(role), m_server(server)
    {
        m_reader.stream().setQuiet(true);
    }

    // Only ever called on the socket thread.
    void _stop() override
    {
        if (!m_valid.exchange(false))
            return;
        owner().onConnectionClosed(*this);
        releaseStream();
    }
    bool _cron() override
    {
        if (m_valid && msUntilDue() == 0)
            _stop();
        return false;
    }
    // Not logged in: the login time-out; logged in: the close after the answer.
    int64_t msUntilDue() override
    {
        if (!m_valid)
            return kNoDuty;
        const int64_t end = m_loggedIn ? m_answeredMs.load() + int64_t(m_server.limits().closeAfterAnswerMs)
                                       : m_acceptedMs + int64_t(m_server.limits().loginTimeoutMs);
        return std::max<int64_t>(0, end - monotonicMs());
    }
    bool isValid() const override { return m_valid; }
    bool loggedIn() const { return m_loggedIn; }
    // Until this one may make room for a newcomer: never once logged in.
    int64_t msUntilRoom() const
    {
        if (m_loggedIn)
            return kNoDuty;
        return std::max<int64_t>(0, m_acceptedMs + int64_t(m_server.limits().loginGraceMs) - monotonicMs());
    }
    void onError(int) override { _stop(); }
    void onConnectionClosed() override { _stop(); }

    void onDataReceived(const fx_common::FxInDataStreamPtr& stream) override
    {
        if (!m_valid || !stream)
            return;
        char piece[kPiece];
        unsigned long total = 0;
        try {
            while (total < kTurn) {
                const unsigned long n = stream->readData(piece, kPiece);
                if (n == 0)
                    break;
                total += n;
                m_reader.feed(piece, int(n), [this](CIdsStreamPacket& packet) {
                    take(packet);
                    if (!m_valid)
                        throw Closed();
                });
            }
        } catch (const Closed&) {
        } catch (const ProtocolException&) {
            // A broken frame: nothing more of this peer can be trusted.
            _stop();
        }
    }

private:
    void take(const CIdsStreamPacket& packet)
    {
        const int login =
            m_role == CClosedMarketServer::roleData ? gmdealer::ptAuthorizeData : gmdealer::ptAuthorizeDealer;
        // Keep-alives, client options and any request are let pass unanswered:
        // a closed market deals nothing. A login is answered once.
        if (packet.type() != login || m_loggedIn)
            return;
        wire::LoginText text;
        if (!wire::ReadLoginBody(packet.bodyData(), packet.bodyLength(), text)) {
            _stop();
            return;
        }
        m_answeredMs = monotonicMs();
        m_loggedIn = true;
        send(answerToLogin(m_role == CClosedMarketServer::roleData, m_server.nextSessionId()));
    }

    void send(const QByteArray& bytes)
    {
        try {
            // A login's answer is a few hundred bytes, which a fresh socket
            // takes whole; a peer that does not read them is not served.
            if (writeData(bytes.constData(), (unsigned long)bytes.size()) != (unsigned long)bytes.size())
                _stop();
        } catch (const std::exception&) {
            _stop();
        }
    }

    const int m_role;
    CClosedMarketServer& m_server;
    CFrameReader m_reader;
    // Read by the listener's sweep as well; both run on the socket thread.
    std::atomic<bool> m_valid{true};
    std::atomic<bool> m_loggedIn{false};
    const int64_t m_acceptedMs = monotonicMs();
    std::atomic<int64_t> m_answeredMs{0};
};
} // namespace

// ---- a listening port

class CClosedMarketServer::Listener : public fx_common::ServerBase
{
public:
    Listener(int role, fx_common::WorkingThread& thread, unsigned port, CClosedMarketServer& server)
        : ServerBase(thread, port, kBacklog, server.limits().connectionLimit), m_role(role), m_server(server)
    {
    }

    void _start() override
    {
        ServerBase::_start();
        {
            std::lock_guard<std::mutex> lock(m_triedMutex);
            m_tried = true;
        }
        m_triedSignal.notify_all();
    }
    bool waitTried(unsigned milliseconds)
    {
        std::unique_lock<std::mutex> lock(m_triedMutex);
        return m_triedSignal.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_tried; });
    }
    // At the limit the listening socket is watched only while a connection
    // can be dropped for the newcomer; otherwise a further connection waits
    // in the backlog until an answered one closes. Without that, idle local
    // connections could keep a real login out until their login time-out.
    void prepareSets(fx_common::FxSocketSet& set) override
    {
        if (connectionCount() >= connectionLimit() && !canMakeRoom())
            return;
        ServerBase::prepareSets(set);
    }
    // Only one that has not logged in, past its grace, the oldest first: a
    // logged-in session ends by its own close after the answer, never for
    // another connection.
    bool mayMakeRoom(const fx_common::ServerConnectionBase& connection) const override
    {
        return msUntilRoom(connection) == 0;
    }
    int64_t msUntilRoom(const fx_common::ServerConnectionBase& connection) const override
    {
        return static_cast<const CClosedMarketConnection&>(connection).msUntilRoom();
    }

protected:
    std::shared_ptr<fx_common::ServerConnectionBase> openConnection(
        const std::shared_ptr<fx_common::FxServerSocket>& socket, fx_common::WorkingThread& thread,
        fx_common::ServerConnectionBase::Owner& owner) override
    {
        return std::make_shared<CClosedMarketConnection>(m_role, thread, owner, socket, m_server);
    }

private:
    const int m_role;
    CClosedMarketServer& m_server;
    std::mutex m_triedMutex;
    std::condition_variable m_triedSignal;
    bool m_tried = false;
};

// ---- the server

CClosedMarketServer::CClosedMarketServer(const Ports& ports, const Limits& limits)
    : m_limits(limits), m_thread(QStringLiteral("Th_brokerStandIn"), 250, 100, QThread::NormalPriority)
{
    const std::pair<int, unsigned> order[] = {
        {roleData, ports.realData}, {roleDealer, ports.realDealer}, {roleData, ports.demoData}, {roleDealer, ports.demoDealer}};
    for (const auto& entry : order) {
        m_listeners.push_back(std::make_shared<Listener>(entry.first, m_thread, entry.second, *this));
        m_thread.registerClient(m_listeners.back());
    }
}

CClosedMarketServer::~CClosedMarketServer()
{
    stop();
}

std::vector<unsigned> CClosedMarketServer::start(unsigned waitMs)
{
    std::vector<unsigned> failed;
    if (!m_running) {
        m_thread.startWork();
        m_running = true;
    }
    for (const std::shared_ptr<Listener>& listener : m_listeners) {
        listener->waitTried(waitMs);
        if (!listener->isListening())
            failed.push_back(listener->port());
    }
    return failed;
}

void CClosedMarketServer::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_thread.stopWork(0);
}

std::vector<unsigned> CClosedMarketServer::listeningPorts() const
{
    std::vector<unsigned> ports;
    for (const std::shared_ptr<Listener>& listener : m_listeners)
        ports.push_back(listener->listeningPort());
    return ports;
}

} // namespace brokerstandin
