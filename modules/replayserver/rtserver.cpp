/*
 * Serves quotes over text connections: the server opens an RtConnection for a socket, and the
 * connection maps keywords to its command objects. REQU and DROP change the subscriptions, which
 * the registry's instruments then feed. Quotes arrive on the posting thread with the registry and
 * instrument locks held, so they are only formatted into a shared pending text there. One queued
 * PostQuotesJob later writes that text out, and the pending text has a mutex of its own, apart
 * from the connection's lock.
 */
#include "modules/replayserver/rtserver.h"

namespace gms {

using namespace fx_common;

// ---- RtServer

RtServer::RtServer(WorkingThread& thread, RtCore& core, unsigned port, ServerHost* host)
    : ServerBase(thread, port, kBacklog, kConnectionLimit), m_core(core), m_host(host)
{
}

std::shared_ptr<ServerConnectionBase> RtServer::openConnection(const std::shared_ptr<FxServerSocket>& socket,
                                                               WorkingThread& thread,
                                                               ServerConnectionBase::Owner& owner)
{
    if (m_host)
        m_host->startIsNotRun();
    return std::make_shared<RtConnection>(thread, socket, owner, *this);
}

void RtServer::onServerError()
{
    if (m_host)
        m_host->ErrorStartServer(port());
}

// ---- RtConnection

const char* const RtConnection::WELCOME = "OK Forex game RT server v0.0.1";
const char* const RtConnection::PROTOCOL_VERSION_VALUE = "0.5";
const char* const RtConnection::HELP = "HELP";

namespace {
const char kMaxHistoryRecords[] = "max-history-records";
const char kCompressHistory[] = "compress-history";
} // namespace

RtConnection::RtConnection(WorkingThread& thread, const std::shared_ptr<FxServerSocket>& socket, Owner& owner,
                           RtServer& server)
    : ForexDConnection(thread, socket, owner, WELCOME), m_server(server), m_list(*this, ListCommand::List),
      m_last(*this, ListCommand::Last), m_elst(*this, ListCommand::Elst), m_curr(*this, ListCommand::Curr),
      m_hist(*this), m_hisn(*this), m_requ(*this, false), m_drop(*this, true), m_opt(*this), m_hello(*this, true)
{
    auto& values = m_options.values();
    values[PROTOCOL_VERSION] = PROTOCOL_VERSION_VALUE;
    values[KEEPALIVE] = std::to_string(DEFAULT_KEEPALIVE_VALUE);
    values[kMaxHistoryRecords] = "2000";
    values[kCompressHistory] = "no";
    m_options.setValidator(PROTOCOL_VERSION, std::make_shared<Options::TrueValidator>());
    m_options.setValidator(KEEPALIVE, std::make_shared<KeepaliveValidator>());

    m_keepaliveState["LIST"] = &m_list;
    m_keepaliveState["LAST"] = &m_last;
    m_keepaliveState["ELST"] = &m_elst;
    m_keepaliveState["CURR"] = &m_curr;
    m_keepaliveState[HIST] = &m_hist;
    m_keepaliveState[HISN] = &m_hisn;
    m_keepaliveState["REQU"] = &m_requ;
    m_keepaliveState["DROP"] = &m_drop;
    m_keepaliveState[OPT] = &m_opt;
    // The quote transport waits for an answer to its keep-alive, in every state.
    m_connectedState[HELLO] = &m_hello;
    m_keepaliveState[HELLO] = &m_hello;
    m_starState[HELLO] = &m_hello;
}

RtConnection::~RtConnection()
{
    withdrawAll();
}

// Returns a copy so that the listings run without this connection's lock. They take the instrument
// lock, and holding both in that order could deadlock with a quote being delivered.
std::vector<RtConnection::Subscription> RtConnection::subscriptions()
{
    QMutexLocker lock(&m_mutex);
    return std::vector<Subscription>(m_subscriptions.begin(), m_subscriptions.end());
}

// The quote path holds the registry and instrument locks when it enters
// this connection's lock; nothing here waits for those locks while holding
// this one.
bool RtConnection::subscribe(const std::string& name, const std::string& letters)
{
    try {
        const RtFields fields(letters);
        {
            QMutexLocker lock(&m_mutex);
            auto found = m_byName.find(name);
            if (found != m_byName.end()) {
                // Adds letters to the subscription already held; this touches only atomics, so it
                // may run under the connection's lock.
                found->second->subscribe(fields);
                return true;
            }
        }
        Subscription blank = m_server.getBlankInstrument(name);
        try {
            // The letters are checked before the subscription is entered here. If one is not
            // offered, the blank is destroyed and the instrument forgets it, leaving no trace.
            blank->subscribe(fields);
        } catch (const BadFieldException&) {
            blank.reset();
            return false;
        }
        QMutexLocker lock(&m_mutex);
        m_byName[name] = blank;
        m_subscriptions.insert(blank);
        // Nothing is delivered before this point, as a subscription without a listener skips its
        // quotes.
        blank->setListener(this);
        return true;
    } catch (const BadFieldException&) {
        return false;
    } catch (const BadInstrumentException&) {
        return false;
    }
}

// An unknown name counts as done, but a letter that is not subscribed fails and changes nothing.
// With AB held, dropping A keeps the entry for B; dropping B as well empties it and removes the
// entry.
bool RtConnection::unsubscribe(const std::string& name, const std::string& letters)
{
    Subscription withdrawn;
    try {
        const RtFields fields(letters);
        QMutexLocker lock(&m_mutex);
        auto found = m_byName.find(name);
        if (found == m_byName.end())
            return true;
        found->second->unsubscribe(fields);
        if (found->second->fields().empty()) {
            // This extra reference keeps the erasures below from destroying the subscription under
            // the connection's lock.
            withdrawn = found->second;
            withdrawn->setListener(nullptr);
            m_subscriptions.erase(withdrawn);
            m_byName.erase(found);
        }
    } catch (const BadFieldException&) {
        return false;
    }
    // Released outside this connection's lock: it takes the instrument lock.
    withdrawn.reset();
    return true;
}

void RtConnection::withdrawAll()
{
    std::vector<Subscription> held;
    {
        QMutexLocker lock(&m_mutex);
        for (const Subscription& subscription : m_subscriptions) {
            subscription->setListener(nullptr);
            held.push_back(subscription);
        }
        m_subscriptions.clear();
        m_byName.clear();
    }
    // Each withdrawal waits for a quote being delivered to it, so no call
    // reaches this connection afterwards.
    held.clear();
}

// Ends the quotes at the disconnect instead of at destruction; the destructor's own call then
// finds nothing left to withdraw.
void RtConnection::onDisconnected()
{
    withdrawAll();
}

void RtConnection::listLast(std::list<std::string>& lines)
{
    for (const Subscription& subscription : subscriptions())
        subscription->listLast(lines);
}

void RtConnection::listElst(std::list<std::string>& lines)
{
    for (const Subscription& subscription : subscriptions())
        subscription->listElst(lines);
}

void RtConnection::listCurr(std::list<std::string>& lines)
{
    // The letters are rebuilt from bits, so a request for "BA" is listed as "AB".
    for (const Subscription& subscription : subscriptions())
        lines.push_back(subscription->instrument().name() + ' ' + subscription->fields().toString());
}

void RtConnection::onQuotesUpdated(const RtInstrument& instrument, const RtQuotes& quote, const RtFields& fields)
{
    const std::string& name = instrument.instrument().name();
    if (!FxTextConnection::lineIsClean(name))
        return;
    {
        std::lock_guard<std::mutex> pending(m_pendingQuotes->mutex);
        std::string& text = m_pendingQuotes->text;
        for (char letter : fields) {
            if (!text.empty())
                text += "\r\n";
            text += name;
            text += ' ';
            text += letter;
            text += ' ';
            text += quote.date();
            text += ' ';
            text += formatValue(quote[letter]);
        }
        // A job already queued will take the lines just added. Two posts before it runs thus go
        // out as one text, both prices kept in order.
        if (m_pendingQuotes->queued || text.empty())
            return;
        m_pendingQuotes->queued = true;
    }
    // The pending mutex has been released by now; the job's destructor takes it too.
    QMutexLocker lock(&m_mutex);
    addStreamJob(new PostQuotesJob(*this, m_pendingQuotes));
}

// A job dropped before it ran must reset the flag, or no later quote would queue a job again.
// After a run it must leave both alone, since the text may already belong to a newer job.
RtConnection::PostQuotesJob::~PostQuotesJob()
{
    if (m_ran)
        return;
    std::lock_guard<std::mutex> lock(m_pending->mutex);
    m_pending->text.clear();
    m_pending->queued = false;
}

void RtConnection::PostQuotesJob::doJob()
{
    std::string text;
    {
        std::lock_guard<std::mutex> lock(m_pending->mutex);
        // Text and flag change under one lock, so a quote arriving after the swap queues a new
        // job. The write happens outside it and does not hold up the posting thread.
        text.swap(m_pending->text);
        m_pending->queued = false;
        m_ran = true;
    }
    RtConnection& connection = static_cast<RtConnection&>(m_connection);
    ServerHost* host = connection.m_server.host();
    // The text has already been taken, so quotes pending while the servers are not running are
    // discarded, not sent later.
    if (host && !host->serversRunning())
        return;
    if (!text.empty())
        connection.writeLines(text);
}

bool RtConnection::ListCommand::fillData(const Tokens&, std::list<std::string>& lines)
{
    RtConnection& connection = static_cast<RtConnection&>(text());
    switch (m_kind) {
    case List:
        connection.listInstruments(lines);
        break;
    case Last:
        connection.listLast(lines);
        break;
    case Elst:
        connection.listElst(lines);
        break;
    case Curr:
        connection.listCurr(lines);
        break;
    }
    return true;
}

RtConnection::EmptyHistoryCommand::EmptyHistoryCommand(RtConnection& connection) : BlockCommand(connection, false)
{
    m_timeout.setLength(BLOCK_COMMAND_TIMEOUT);
}

// The request's lines are ignored: the answer is OK and the closing POINT with no records between.
bool RtConnection::EmptyHistoryCommand::onBlockReceived(const std::list<std::string>&)
{
    text().writeLine(OK);
    text().writeLine(POINT);
    return true;
}

RtConnection::SubscriptionCommand::SubscriptionCommand(RtConnection& connection, bool drop)
    : SplitBlockCommand(connection, true, 2), m_drop(drop)
{
    m_timeout.setLength(BLOCK_COMMAND_TIMEOUT);
}

// Stops at the first line that fails, without undoing the ones before it: if the second of three
// is bad, the first stays in effect and the third is not tried.
bool RtConnection::SubscriptionCommand::onBlockReceived(const std::list<Tokens>& lines)
{
    RtConnection& connection = static_cast<RtConnection&>(text());
    for (const Tokens& line : lines) {
        const bool done = m_drop ? connection.unsubscribe(line[0], line[1]) : connection.subscribe(line[0], line[1]);
        if (!done)
            return false;
    }
    return true;
}

RtConnection::OptCommand::OptCommand(RtConnection& connection) : SplitBlockCommand(connection, true, 2)
{
    m_timeout.setLength(BLOCK_COMMAND_TIMEOUT);
}

bool RtConnection::OptCommand::onBlockReceived(const std::list<Tokens>& lines)
{
    RtConnection& connection = static_cast<RtConnection&>(text());
    // Options set before a refused line keep their new values.
    for (const Tokens& line : lines)
        if (!connection.options().setOption(line[0], line[1]))
            return false;
    return true;
}

} // namespace gms
