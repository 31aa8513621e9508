// The local quote server: lists the served instruments, keeps each
// connection's subscriptions and streams the replayed quotes.
#pragma once

#include "modkit/net/forexdconnection.h"
#include "modkit/net/serverbase.h"
#include "modules/replayserver/rtcore.h"
#include "modules/replayserver/serverhost.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace gms {

class RtServer : public fx_common::ServerBase
{
public:
    static constexpr unsigned kBacklog = 200;
    static constexpr unsigned kConnectionLimit = 6000;

    RtServer(fx_common::WorkingThread& thread, RtCore& core, unsigned port, ServerHost* host = nullptr);

    void listInstruments(std::list<std::string>& lines) { m_core.listInstruments(lines); }
    std::shared_ptr<RtInstrument> getBlankInstrument(const std::string& name)
    {
        return m_core.getBlankInstrument(name);
    }
    void removeInstrument(const std::shared_ptr<RtInstrument>& subscription) { m_core.removeInstrument(subscription); }
    ServerHost* host() const { return m_host; }

protected:
    std::shared_ptr<fx_common::ServerConnectionBase> openConnection(
        const std::shared_ptr<fx_common::FxServerSocket>& socket, fx_common::WorkingThread& thread,
        fx_common::ServerConnectionBase::Owner& owner) override;
    void onServerError() override;

private:
    RtCore& m_core;
    ServerHost* m_host;
};

class RtConnection : public fx_common::ForexDConnection, public RtInstrument::Listner
{
public:
    static const char* const WELCOME;
    static const char* const PROTOCOL_VERSION_VALUE;
    static const char* const HELP;
    static constexpr unsigned DEFAULT_KEEPALIVE_VALUE = 60;
    static constexpr unsigned MIN_KEEPALIVE_VALUE = 40;
    static constexpr unsigned MAX_KEEPALIVE_VALUE = 300;
    // Seconds a block command may wait for its "." line.
    static constexpr unsigned BLOCK_COMMAND_TIMEOUT = 120;

    RtConnection(fx_common::WorkingThread& thread, const std::shared_ptr<fx_common::FxServerSocket>& socket,
                 Owner& owner, RtServer& server);
    ~RtConnection() override;

    bool subscribe(const std::string& name, const std::string& letters);
    bool unsubscribe(const std::string& name, const std::string& letters);
    void listInstruments(std::list<std::string>& lines) { m_server.listInstruments(lines); }
    void listLast(std::list<std::string>& lines);
    void listElst(std::list<std::string>& lines);
    void listCurr(std::list<std::string>& lines);
    void onQuotesUpdated(const RtInstrument& instrument, const RtQuotes& quote, const RtFields& fields) override;
    void onDisconnected() override;

private:
    class ListCommand : public BlockAnswerCommand
    {
    public:
        enum Kind { List, Last, Elst, Curr };
        ListCommand(RtConnection& connection, Kind kind) : BlockAnswerCommand(connection, false, 0), m_kind(kind) {}
        bool fillData(const Tokens&, std::list<std::string>& lines) override;

    private:
        Kind m_kind;
    };
    // HIST and HISN come as blocks: the word, the request, "."; no history is kept here.
    class EmptyHistoryCommand : public BlockCommand
    {
    public:
        explicit EmptyHistoryCommand(RtConnection& connection);
        bool onBlockReceived(const std::list<std::string>&) override;
    };
    class SubscriptionCommand : public SplitBlockCommand
    {
    public:
        SubscriptionCommand(RtConnection& connection, bool drop);
        bool onBlockReceived(const std::list<Tokens>& lines) override;

    private:
        bool m_drop;
    };
    class OptCommand : public SplitBlockCommand
    {
    public:
        explicit OptCommand(RtConnection& connection);
        bool onBlockReceived(const std::list<Tokens>& lines) override;
    };
    class KeepaliveValidator : public Options::CustomValidator<unsigned int>
    {
    public:
        using Options::CustomValidator<unsigned int>::operator();
        bool operator()(unsigned int value) override
        {
            return value >= MIN_KEEPALIVE_VALUE && value <= MAX_KEEPALIVE_VALUE;
        }
    };
    // Quote lines posted while a write is already queued join it, so one
    // replay step reaches a client in one write and one wake-up of the worker
    // instead of one per instrument.
    struct PendingQuotes
    {
        std::mutex mutex;
        std::string text; // lines joined by CRLF, without the last one
        bool queued = false;
    };
    class PostQuotesJob : public StarOnlyJob
    {
    public:
        PostQuotesJob(RtConnection& connection, std::shared_ptr<PendingQuotes> pending)
            : StarOnlyJob(connection), m_pending(std::move(pending))
        {
        }
        // A job dropped unrun takes its lines with it and lets the next post queue again.
        ~PostQuotesJob() override;
        void doJob() override;

    private:
        std::shared_ptr<PendingQuotes> m_pending;
        bool m_ran = false;
    };

    typedef std::shared_ptr<RtInstrument> Subscription;
    std::vector<Subscription> subscriptions();
    void withdrawAll();

    RtServer& m_server;
    std::shared_ptr<PendingQuotes> m_pendingQuotes = std::make_shared<PendingQuotes>();
    QRecursiveMutex m_mutex;
    std::unordered_map<std::string, Subscription> m_byName;
    std::set<Subscription> m_subscriptions;
    ListCommand m_list;
    ListCommand m_last;
    ListCommand m_elst;
    ListCommand m_curr;
    EmptyHistoryCommand m_hist;
    EmptyHistoryCommand m_hisn;
    SubscriptionCommand m_requ;
    SubscriptionCommand m_drop;
    OptCommand m_opt;
    HelloState m_hello;
};

} // namespace gms
