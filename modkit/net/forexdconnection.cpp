/*
 * Runs the server side of a line-protocol connection as states, each with a table that maps
 * command words to the state handling them. The constructor wires these tables: USER leads through
 * login towards the keep-alive state, and STAR or START from there to the stream. Option values
 * are kept as text once a validator accepts them, and the keep-alive period is read back from
 * them.
 */
#include "modkit/net/forexdconnection.h"

#include <cerrno>
#include <cstdlib>

namespace fx_common {

const char* const ForexDConnection::PROTOCOL_VERSION = "protocol-version";
const char* const ForexDConnection::KEEPALIVE = "keepalive";
const char* const ForexDConnection::NotStartedState::MSG = "You have not started";

bool parseUnsigned(const std::string& text, unsigned& value)
{
    // Ten digits suffice for 32 bits and cannot overflow the 64-bit sum. 4294967295 passes,
    // 4294967296 is refused by the range check below, and value stays unchanged on failure.
    if (text.empty() || text.size() > 10)
        return false;
    unsigned long long result = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + unsigned(c - '0');
    }
    if (result > 0xffffffffULL)
        return false;
    value = unsigned(result);
    return true;
}

// ---- options

bool ForexDConnection::Options::setOption(const std::string& name, const std::string& value)
{
    // operator[] adds a null entry for an unknown name, and the null check then refuses the
    // option.
    std::shared_ptr<Validator>& validator = m_validators[name];
    if (!validator || !(*validator)(value))
        return false;
    m_values[name] = value;
    return true;
}

void ForexDConnection::Options::listOptions(std::list<std::string>& lines) const
{
    for (const auto& entry : m_values)
        lines.push_back(entry.first + "=" + entry.second);
}

std::string ForexDConnection::Options::value(const std::string& name) const
{
    auto found = m_values.find(name);
    return found == m_values.end() ? std::string() : found->second;
}

bool ForexDConnection::Options::CustomValidator<unsigned int>::operator()(const std::string& text)
{
    unsigned value = 0;
    return parseUnsigned(text, value) && (*this)(value);
}

// ---- states

void ForexDConnection::KeepaliveActiveState::onEnter(State* previous)
{
    const ForexDConnection& connection = static_cast<ForexDConnection&>(m_owner);
    // Recomputed on each entry, so a changed keepalive option counts from the next state change;
    // the default of 120 gives 240 seconds.
    m_timeout.setLength(2 * connection.keepalive());
    ActiveState::onEnter(previous);
}

bool ForexDConnection::StateLopt::fillData(const Tokens&, std::list<std::string>& lines)
{
    static_cast<ForexDConnection&>(m_owner).options().listOptions(lines);
    return true;
}

void ForexDConnection::NotStartedState::sendErrorMessage()
{
    sendBad(MSG);
    m_answerPending = false;
}

bool ForexDConnection::StarOnlyJob::preCondition()
{
    // Checked again at run time, because the client may have left the stream since the job was
    // queued.
    return static_cast<ForexDConnection&>(m_connection).isStreaming();
}

// ---- connection

ForexDConnection::ForexDConnection(WorkingThread& thread, const std::shared_ptr<FxServerSocket>& socket, Owner& owner,
                                   const std::string& greeting)
    : FxTextConnection(thread, owner, socket, &m_connectedState, greeting, kStreamInitial, kStreamMinimum,
                       kStreamMaximum, kStreamStep),
      m_connectedState(*this, kLoginTimeout), m_keepaliveState(*this), m_starState(*this), m_lopt(*this),
      m_notStarted(*this), m_user(*this, &m_keepaliveState)
{
    m_connectedState.timeout().makeTimeStamp();
    m_connectedState.timeout().enable();

    m_connectedState[USER] = &m_user;
    m_connectedState[QUIT] = &disconnectedState();
    m_keepaliveState[LOPT] = &m_lopt;
    m_keepaliveState[STAR] = &m_starState;
    m_keepaliveState[START] = &m_starState;
    m_keepaliveState[STOP] = &m_notStarted;
    m_keepaliveState[QUIT] = &disconnectedState();
    // Only here does STOP end a stream; in the keep-alive state it leads to the error answer of
    // m_notStarted.
    m_starState[STOP] = &m_keepaliveState;
}

void ForexDConnection::addStreamJob(StarOnlyJob* job)
{
    // Quotes reach a client only while it streams. Checked when the quote is
    // posted: a command answered just before still holds its own state for a
    // moment, and a job queued then would be sent if a STAR came in before
    // the job ran, a quote from before the start.
    if (!isStreaming()) {
        // The job is owned by this call even when refused, so the caller must not touch it
        // afterwards.
        delete job;
        return;
    }
    addJob(job);
}

unsigned ForexDConnection::keepalive() const
{
    unsigned value = 0;
    // An option that was not set reads as an empty string, which does not parse, so the default
    // applies.
    if (!parseUnsigned(m_options.value(KEEPALIVE), value))
        return DEFAULT_KEEPALIVE_VALUE;
    return value;
}

} // namespace fx_common
