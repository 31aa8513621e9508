// A stand-in of the broker's dealing servers for a machine that reaches
// none: it listens where the terminal looks for the real and the demo
// dealing servers, lets a session log in just far enough to take a
// message, and tells it that the market is closed. The terminal then
// offers its own way into game mode. It opens no account and takes no
// deal; it is a program of the source tree, never part of an installation.
#pragma once

#include "modkit/net/workingthread.h"

#include <QByteArray>

#include <atomic>
#include <memory>
#include <vector>

namespace brokerstandin {

// The text the session shows in its not-working-time form.
extern const char* const kClosedMarketText;

// Where the terminal looks when "transport.cfg" names no server: both
// connections of the real set, then of the demo set.
struct Ports
{
    unsigned realData = 1003;
    unsigned realDealer = 1004;
    unsigned demoData = 1001;
    unsigned demoDealer = 1002;
};

struct Limits
{
    unsigned loginTimeoutMs = 30000; // a connection that has not logged in by then is closed
    // At the limit, one that has not logged in may be closed for a newcomer
    // once this old: a peer about to log in sends its login as soon as it is
    // connected, and one accepted a moment ago has not been read yet.
    unsigned loginGraceMs = 1000;
    unsigned connectionLimit = 16; // open connections per port; more wait in the backlog
    // A connection is closed this long after its login answer: the stand-in
    // serves nothing after it, so one that stayed would only hold a place
    // that a login needs. No connection is closed for another.
    unsigned closeAfterAnswerMs = 5000;
};

// What a login answer holds for one connection, as whole frames: the login
// accepted, the initialisation opened and closed at once, and on the data
// connection the closed-market message.
QByteArray answerToLogin(bool dataConnection, int32_t sessionId);

class CClosedMarketServer
{
public:
    enum Role { roleData = 0, roleDealer = 1 };

    explicit CClosedMarketServer(const Ports& ports, const Limits& limits = Limits());
    ~CClosedMarketServer();
    CClosedMarketServer(const CClosedMarketServer&) = delete;
    CClosedMarketServer& operator=(const CClosedMarketServer&) = delete;

    // Starts the listeners and waits until each has tried its port (at most
    // waitMs); answers the ports that could not be listened on.
    std::vector<unsigned> start(unsigned waitMs = 5000);
    void stop();

    // The ports listened on, in the order of Ports (0 where not listening;
    // the system's choice where a port was 0).
    std::vector<unsigned> listeningPorts() const;

    const Limits& limits() const { return m_limits; }
    int32_t nextSessionId() { return m_nextSession.fetch_add(1); }

private:
    class Listener;

    Limits m_limits;
    fx_common::WorkingThread m_thread;
    std::vector<std::shared_ptr<Listener>> m_listeners;
    std::atomic<int32_t> m_nextSession{1};
    bool m_running = false;
};

} // namespace brokerstandin
