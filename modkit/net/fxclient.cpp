/*
 * Drives the client side of a line protocol through states. LineReadState takes one line per
 * processData call, splits it into tokens and passes them to onLineReceived, which the derived
 * states turn into text blocks, OK or BAD answers, option lists or a proxy's reply. They respond
 * by switching the owner's state or calling onError. ActiveState hands over to a keep-alive state
 * when its interval runs out, and an OK there leads back to the state it came from.
 */
#include "modkit/net/fxclient.h"

#include "modkit/net/nettimings.h"

#include <boost/format.hpp>

#include <cstdlib>

namespace fx_common {

const char* const FxClient::OK = "OK";
const char* const FxClient::BAD = "BAD";
const char* const FxClient::POINT = ".";
const char* const FxClient::LOGIN_STR = "USER %s %s";
const char* const FxClient::HELLO_STR = "HELO";
const char* const FxClient::STAR_STR = "STAR";
const char* const FxClient::STOP_STR = "STOP";
const char* const FxClient::DEFAULT_LOGIN = "anonymous";
const char* const FxClient::DEFAULT_PASSWORD = "quillset";
const FxClient::Separator FxClient::TOKEN_SEPARATOR("= \r\n");

// ---- LineReadState

FxClient::LineReadState::LineReadState(FxClient& client, unsigned timeoutSeconds, bool okFirst)
    : State(client), m_okFirst(okFirst), m_firstOkSeen(false)
{
    m_timeout.setLength(timeoutSeconds);
}

int FxClient::LineReadState::acceptJob(Job&)
{
    // Jobs wait until the opening OK is in, so no job runs while that answer is still due.
    if (m_okFirst && !m_firstOkSeen)
        return JobKeep;
    return m_jobPolicy;
}

bool FxClient::LineReadState::processData(FxInDataStream& stream)
{
    if (!stream.isLineAvaliable())
        return false;
    const std::string line = stream.read();
    Tokens tokens(line, TOKEN_SEPARATOR);
    TokenIterator cursor = tokens.begin();
    if (!m_okFirst || m_firstOkSeen) {
        onLineReceived(tokens, cursor, line);
        // Regular lines restart the silence limit; the opening OK does not.
        m_timeout.makeTimeStamp();
    } else {
        // The opening line is consumed here and not passed on. Its first token must be OK, so a
        // line without tokens is an error too.
        m_firstOkSeen = cursor != tokens.end() && *cursor == OK;
        if (!m_firstOkSeen)
            onError();
    }
    return true;
}

void FxClient::LineReadState::onEnter(State* previous)
{
    // Cleared on each entry, so a state with okFirst waits for a new OK every time.
    m_firstOkSeen = false;
    State::onEnter(previous);
}

// ---- BlockReadState

void FxClient::BlockReadState::onLineReceived(Tokens& tokens, TokenIterator& cursor, const std::string& line)
{
    if (cursor != tokens.end()) {
        if (*cursor == BAD) {
            onError();
            return;
        }
        if (*cursor == POINT) {
            std::list<std::string> lines;
            // Swapped out before the call: onBlockReceived may switch the state, and onExit clears
            // m_lines while the block is still being used.
            lines.swap(m_lines);
            onBlockReceived(lines);
            return;
        }
    }
    m_lines.push_back(line);
}

void FxClient::BlockReadState::onEnter(State* previous)
{
    m_lines.clear();
    LineReadState::onEnter(previous);
}

void FxClient::BlockReadState::onExit(State*)
{
    m_lines.clear();
}

// ---- OkBadReadState

void FxClient::OkBadReadState::onLineReceived(Tokens& tokens, TokenIterator& cursor, const std::string& line)
{
    if (line.empty() || cursor == tokens.end()) {
        onUnknown(tokens, cursor, line);
        return;
    }
    if (*cursor == OK) {
        // Steps past the OK, so the handler's cursor starts at the first argument.
        ++cursor;
        onOK(tokens, cursor, line);
    } else if (*cursor == BAD) {
        ++cursor;
        onBAD(tokens, cursor, line);
    } else {
        onUnknown(tokens, cursor, line);
    }
}

// A line that is neither OK nor BAD counts as a refusal unless a derived state overrides this.
void FxClient::OkBadReadState::onUnknown(Tokens& tokens, TokenIterator& cursor, const std::string& line)
{
    onBAD(tokens, cursor, line);
}

// ---- StateSimpleSwitch

FxClient::StateSimpleSwitch::StateSimpleSwitch(FxClient& client, unsigned timeoutSeconds, bool okFirst)
    : OkBadReadState(client, timeoutSeconds, okFirst), m_nextState(nullptr), m_badState(nullptr),
      m_ignoreOtherLines(false)
{
}

void FxClient::StateSimpleSwitch::onOK(Tokens&, TokenIterator&, const std::string&)
{
    m_owner.switchState(m_nextState);
}

void FxClient::StateSimpleSwitch::onBAD(Tokens&, TokenIterator&, const std::string&)
{
    // Without a state for refusals, a BAD is treated as an error.
    if (m_badState)
        m_owner.switchState(m_badState);
    else
        onError();
}

void FxClient::StateSimpleSwitch::onUnknown(Tokens& tokens, TokenIterator& cursor, const std::string& line)
{
    if (!m_ignoreOtherLines)
        onBAD(tokens, cursor, line);
}

// ---- StateLogin

void FxClient::StateLogin::onEnter(State* previous)
{
    // Sent before onConnected, so whatever a derived client sends from that hook follows the login
    // line.
    fxClient().sendLoginCommand();
    fxClient().onConnected();
    LineReadState::onEnter(previous);
}

// ---- KeepAliveState

void FxClient::KeepAliveState::onEnter(State* previous)
{
    m_nextState = previous;
    const LineReadState* streaming = dynamic_cast<const LineReadState*>(previous);
    // True when the interrupted state still waits for its own opening OK. Two answers are then
    // due: for the lines OK, OK the first only clears this flag, and the second answers the
    // keep-alive and returns to m_nextState.
    m_commandAnswerAhead = streaming && streaming->m_okFirst && !streaming->m_firstOkSeen;
    sayHello();
    LineReadState::onEnter(previous);
}

void FxClient::KeepAliveState::onLineReceived(Tokens& tokens, TokenIterator& cursor, const std::string& line)
{
    // Answers come in the order of their commands: taking the command's OK
    // for the keep-alive's would hand the keep-alive's own answer, a refusal
    // too, to the stream as data.
    if (m_commandAnswerAhead) {
        m_commandAnswerAhead = false;
        if (cursor == tokens.end() || *cursor != OK)
            onError();
        return;
    }
    StateSimpleSwitch::onLineReceived(tokens, cursor, line);
}

// Replaces the inherited treatment as a refusal. Only an ActiveState gets these lines; with any
// other previous state they are dropped.
void FxClient::KeepAliveState::onUnknown(Tokens& tokens, TokenIterator& cursor, const std::string& line)
{
    // Data that streams in before the answer belongs to the streaming state.
    if (ActiveState* active = dynamic_cast<ActiveState*>(m_nextState))
        active->onLineReceived(tokens, cursor, line);
}

void FxClient::KeepAliveState::sayHello()
{
    dynamic_cast<FxClient&>(m_owner).sendKeepaliveCommand();
}

// ---- StateOpt

FxClient::StateOpt::StateOpt(FxClient& client, unsigned timeoutSeconds, bool okFirst)
    : StateSimple(client, timeoutSeconds, okFirst), m_nextState(nullptr), m_current(m_options.end())
{
}

void FxClient::StateOpt::addOption(const std::string& name, const std::string& value)
{
    m_options.push_back(std::make_pair(name, value));
}

bool FxClient::StateOpt::sendNextOption()
{
    if (m_current == m_options.end())
        return false;
    sendOption(*m_current);
    return true;
}

void FxClient::StateOpt::onEnter(State* previous)
{
    // Runs first, because an empty option list leaves this state again before onEnter returns.
    LineReadState::onEnter(previous);
    m_current = m_options.begin();
    if (!sendNextOption())
        m_owner.switchState(m_nextState);
}

// Options go out one at a time, each after the OK for the one before. With two options, onEnter
// sends the first, the first OK sends the second, and the second OK finds the end and moves on to
// m_nextState.
void FxClient::StateOpt::onOK(Tokens&, TokenIterator&, const std::string&)
{
    // Keeps the iterator from being advanced past the end.
    if (m_current != m_options.end())
        ++m_current;
    if (!sendNextOption())
        m_owner.switchState(m_nextState);
}

// ---- ActiveState

FxClient::ActiveState::ActiveState(FxClient& client, unsigned timeoutSeconds, bool okFirst)
    : LineReadState(client, timeoutSeconds, okFirst), m_keepAlive(netTimings().keepAlive, false, false)
{
}

void FxClient::ActiveState::onEnter(State* previous)
{
    // The interval counts from entry; the line handling in LineReadState restarts only m_timeout,
    // so incoming data does not postpone the keep-alive.
    m_keepAlive.makeTimeStamp();
    m_keepAlive.enable();
    LineReadState::onEnter(previous);
}

bool FxClient::ActiveState::cron()
{
    bool did = false;
    // While no keep-alive state is set, the interval is not even checked and only the base's
    // timeouts apply.
    if (m_keepAliveState && m_keepAlive.checkTimeout()) {
        m_owner.switchState(m_keepAliveState);
        did = true;
    }
    // The keep-alive must not hide a silence or a due return to the first
    // server that ran out in the same pass: the keep-alive's answer would
    // re-arm both and the connection would never be found dead.
    if (State::cron())
        did = true;
    return did;
}

// ---- StateCheckProxyAnswer

void FxClient::StateCheckProxyAnswer::onEnter(State* previous)
{
    m_answerAccepted = false;
    m_statusLineSeen = false;
    {
        // The lock covers only the use of the session and is released before the base's onEnter
        // runs.
        QMutexLocker lock(&m_owner.connectionMutex());
        m_owner.session()->sendProxyConnect();
    }
    LineReadState::onEnter(previous);
}

void FxClient::StateCheckProxyAnswer::onLineReceived(Tokens& tokens, TokenIterator& cursor, const std::string& line)
{
    if (!m_statusLineSeen) {
        if (!line.empty()) {
            m_statusLineSeen = true;
            // The status code is the second token: "HTTP/1.1 200 Connection established" gives
            // 200. The whole token must be a number, so "200x" fails as 407 does, and an empty or
            // one-word first line is refused as well.
            TokenIterator second = cursor;
            if (second != tokens.end())
                ++second;
            if (second != tokens.end()) {
                const std::string& code = *second;
                char* end = nullptr;
                const long value = std::strtol(code.c_str(), &end, 10);
                m_answerAccepted = !code.empty() && end && *end == 0 && value == 200;
            }
        }
        if (!m_answerAccepted)
            onError();
        return;
    }
    // Header lines end with an empty line; what follows belongs to the protocol.
    if (line.empty())
        m_owner.switchState(m_owner.connectedState());
}

// ---- FxClient

FxClient::FxClient(WorkingThread& thread, const ProxyConnector& connector, State* initial)
    : StateBasedClient(thread, connector, initial)
{
}

void FxClient::sendLoginCommand()
{
    if (m_stream)
        m_stream << (boost::format(LOGIN_STR) % getLogin() % getPassword());
}

void FxClient::sendKeepaliveCommand()
{
    if (m_stream)
        m_stream << HELLO_STR;
}

// Gives 0 when disconnected or in error, 1 while connecting or talking to the proxy and 2 in any
// other state. The state is read once under the lock, so all comparisons see the same one.
int FxClient::getLogicalState()
{
    QMutexLocker lock(&stateMutex());
    State* current = currentState();
    if (current == m_disconnectedState || current == m_errorState)
        return 0;
    if (current == m_connectingState || current == m_proxyState)
        return 1;
    return 2;
}

} // namespace fx_common
