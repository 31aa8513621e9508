// The common connection of the line-protocol servers: greeting, login,
// options, keep-alive and the STAR/STOP stream of live data.
#pragma once

#include "modkit/net/fxtextconnection.h"

#include <memory>
#include <unordered_map>

namespace fx_common {

class ForexDConnection : public FxTextConnection
{
public:
    static const char* const PROTOCOL_VERSION;
    static const char* const KEEPALIVE;
    static constexpr unsigned DEFAULT_KEEPALIVE_VALUE = 120;
    // Seconds a client may stay silent before it logs in.
    static constexpr unsigned kLoginTimeout = 300;
    // Buffer sizes of the line stream: at most this many bytes wait for a line end.
    static constexpr unsigned kStreamInitial = 64;
    static constexpr unsigned kStreamMinimum = 64;
    static constexpr unsigned kStreamMaximum = 216;
    static constexpr unsigned kStreamStep = 32;

    class Options
    {
    public:
        class Validator
        {
        public:
            virtual ~Validator() = default;
            // May act on a value it accepts before it is stored.
            virtual bool operator()(const std::string&) { return false; }
        };
        class TrueValidator : public Validator
        {
        public:
            bool operator()(const std::string&) override { return true; }
        };
        template <class T> class CustomValidator;

        Options() : m_values(11), m_validators(11) {}
        bool setOption(const std::string& name, const std::string& value);
        void setValidator(const std::string& name, const std::shared_ptr<Validator>& validator)
        {
            m_validators[name] = validator;
        }
        void listOptions(std::list<std::string>& lines) const;
        std::unordered_map<std::string, std::string>& values() { return m_values; }
        std::string value(const std::string& name) const;

    private:
        std::unordered_map<std::string, std::string> m_values;
        std::unordered_map<std::string, std::shared_ptr<Validator>> m_validators;
    };

    class KeepaliveActiveState : public ActiveState
    {
    public:
        KeepaliveActiveState(ForexDConnection& connection, uint32_t timeoutSeconds = 0)
            : ActiveState(connection, timeoutSeconds, true)
        {
        }
        void onEnter(State* previous) override;
    };

    class StarState : public KeepaliveActiveState
    {
    public:
        explicit StarState(ForexDConnection& connection) : KeepaliveActiveState(connection) {}
        // Anything but a command of its table is ignored while streaming.
        void onUnknown(const Tokens&, const std::string&) override {}
    };

    class StateLopt : public BlockAnswerCommand
    {
    public:
        explicit StateLopt(ForexDConnection& connection) : BlockAnswerCommand(connection, false, 0) {}
        bool fillData(const Tokens&, std::list<std::string>& lines) override;
    };

    class NotStartedState : public OneLineCommandState
    {
    public:
        static const char* const MSG;
        explicit NotStartedState(ForexDConnection& connection) : OneLineCommandState(connection, true, -1) {}
        void sendErrorMessage() override;
    };

    // Work for a streaming client only: dropped while the client is logged in
    // without streaming, kept waiting while a command runs.
    class StarOnlyJob : public _Job
    {
    public:
        explicit StarOnlyJob(ForexDConnection& connection) : _Job(connection) {}
        bool preCondition() override;
    };

    ForexDConnection(WorkingThread& thread, const std::shared_ptr<FxServerSocket>& socket, Owner& owner,
                     const std::string& greeting);

    virtual unsigned keepalive() const;
    Options& options() { return m_options; }
    const Options& options() const { return m_options; }
    bool isStreaming() const { return currentState() == &m_starState; }
    // Any thread: queues work for a streaming client. A client that is
    // logged in without streaming never gets it, so it is not queued at all;
    // during a command (which may have come from the stream) it waits.
    void addStreamJob(StarOnlyJob* job);

protected:
    Options m_options;
    KeepaliveActiveState m_connectedState;
    KeepaliveActiveState m_keepaliveState;
    StarState m_starState;
    StateLopt m_lopt;
    NotStartedState m_notStarted;
    UserCommandState m_user;
};

template <> class ForexDConnection::Options::CustomValidator<unsigned int> : public Validator
{
public:
    bool operator()(const std::string& text) override;
    virtual bool operator()(unsigned int value) = 0;
};

// An unsigned decimal number without sign or blanks; false otherwise.
bool parseUnsigned(const std::string& text, unsigned& value);

} // namespace fx_common
