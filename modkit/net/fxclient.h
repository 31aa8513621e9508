// Client side of the line text protocol: login, options, keep-alive, blocks
// and the HTTP proxy's answer, as reusable states.
#pragma once

#include "modkit/net/statebasedclient.h"

#include <boost/tokenizer.hpp>

#include <list>
#include <string>
#include <typeinfo>
#include <utility>

namespace fx_common {

// Protocol client whose states are nested classes. LineReadState is the root of those that read
// lines: a received line arrives in onLineReceived, OkBadReadState sorts it further into onOK,
// onBAD and onUnknown, and the states derived from it react to those calls. StateJob is the job
// form of a state change: it prepares a state, then switches the client to it.
class FxClient : public StateBasedClient
{
public:
    typedef boost::char_separator<char> Separator;
    // Boost's tokenizer keeps iterators into the text it splits, not a copy, so that string must
    // stay alive and unchanged while tokens or a cursor are in use.
    typedef boost::tokenizer<Separator> Tokens;
    typedef Tokens::iterator TokenIterator;

    static const char* const OK;
    static const char* const BAD;
    static const char* const POINT;
    static const char* const LOGIN_STR;
    static const char* const HELLO_STR;
    static const char* const STAR_STR;
    static const char* const STOP_STR;
    static const char* const DEFAULT_LOGIN;
    static const char* const DEFAULT_PASSWORD;
    static const Separator TOKEN_SEPARATOR;

    class LineReadState : public State
    {
    public:
        LineReadState(FxClient& client, unsigned timeoutSeconds, bool okFirst);
        int acceptJob(Job& job) override;
        bool processData(FxInDataStream& stream) override;
        void onEnter(State* previous) override;
        // The cursor comes by reference, so tokens an override consumes stay consumed for whoever
        // looks at it next.
        virtual void onLineReceived(Tokens& tokens, TokenIterator& cursor, const std::string& line) = 0;
        FxClient& fxClient() const { return static_cast<FxClient&>(m_owner); }

        bool m_okFirst;
        bool m_firstOkSeen;
    };

    class BlockReadState : public LineReadState
    {
    public:
        using LineReadState::LineReadState;
        void onLineReceived(Tokens& tokens, TokenIterator& cursor, const std::string& line) override;
        void onEnter(State* previous) override;
        void onExit(State* next) override;
        // The list is passed by non-const reference, so an override may swap or splice the lines
        // out instead of copying them.
        virtual void onBlockReceived(std::list<std::string>& lines) = 0;

        std::list<std::string> m_lines;
    };

    class OkBadReadState : public LineReadState
    {
    public:
        using LineReadState::LineReadState;
        void onLineReceived(Tokens& tokens, TokenIterator& cursor, const std::string& line) override;
        virtual void onOK(Tokens& tokens, TokenIterator& cursor, const std::string& line) = 0;
        virtual void onBAD(Tokens& tokens, TokenIterator& cursor, const std::string& line) = 0;
        // Not pure, unlike onOK and onBAD: a derived state overrides it only when the default
        // treatment of other lines does not suit.
        virtual void onUnknown(Tokens& tokens, TokenIterator& cursor, const std::string& line);
    };

    class StateSimple : public OkBadReadState
    {
    public:
        using OkBadReadState::OkBadReadState;
        // A refusal counts as a failure of the state: the line's text is dropped here and onError
        // is given no reason.
        void onBAD(Tokens&, TokenIterator&, const std::string&) override { onError(); }
    };

    // Overrides all three answer handlers, so it can be used directly, with its targets set as
    // data instead of a subclass for each step.
    class StateSimpleSwitch : public OkBadReadState
    {
    public:
        StateSimpleSwitch(FxClient& client, unsigned timeoutSeconds, bool okFirst);
        void onOK(Tokens& tokens, TokenIterator& cursor, const std::string& line) override;
        void onBAD(Tokens& tokens, TokenIterator& cursor, const std::string& line) override;
        void onUnknown(Tokens& tokens, TokenIterator& cursor, const std::string& line) override;

        // Both targets are borrowed: no destructor here frees them, so the states must outlive
        // their use by this one.
        State* m_nextState;
        State* m_badState;
        bool m_ignoreOtherLines;
    };

    class StateLogin : public StateSimpleSwitch
    {
    public:
        using StateSimpleSwitch::StateSimpleSwitch;
        void onEnter(State* previous) override;
    };

    class KeepAliveState : public StateSimpleSwitch
    {
    public:
        using StateSimpleSwitch::StateSimpleSwitch;
        void onEnter(State* previous) override;
        void onLineReceived(Tokens& tokens, TokenIterator& cursor, const std::string& line) override;
        void onUnknown(Tokens& tokens, TokenIterator& cursor, const std::string& line) override;
        virtual void sayHello();

        // The streaming command's opening answer had not come when the
        // keep-alive went out; it is the next answer on the line.
        bool m_commandAnswerAhead = false;
    };

    class StateOpt : public StateSimple
    {
    public:
        StateOpt(FxClient& client, unsigned timeoutSeconds, bool okFirst);
        void onEnter(State* previous) override;
        void onOK(Tokens& tokens, TokenIterator& cursor, const std::string& line) override;
        virtual void sendOption(const std::pair<std::string, std::string>& option) = 0;
        void addOption(const std::string& name, const std::string& value);
        bool sendNextOption();

        State* m_nextState;
        // A list can hold the same name twice, and appending to it leaves m_current valid, which a
        // vector would not promise.
        std::list<std::pair<std::string, std::string>> m_options;
        std::list<std::pair<std::string, std::string>>::iterator m_current;
    };

    class ActiveState : public LineReadState
    {
    public:
        // The keep-alive period starts as the library's default; owners may set another.
        ActiveState(FxClient& client, unsigned timeoutSeconds, bool okFirst);
        void onEnter(State* previous) override;
        bool cron() override;

        TimeoutObject m_keepAlive;
        State* m_keepAliveState = nullptr;
    };

    class StateCheckProxyAnswer : public LineReadState
    {
    public:
        using LineReadState::LineReadState;
        void onEnter(State* previous) override;
        void onLineReceived(Tokens& tokens, TokenIterator& cursor, const std::string& line) override;

        bool m_answerAccepted = false;
        bool m_statusLineSeen = false;
    };

    class StateIdle : public State
    {
    public:
        explicit StateIdle(FxClient& client) : State(client) {}
    };

    // Brings a job to the concrete client type. The calls without arguments downcast m_client and
    // forward to the typed overloads; the cast is to a reference, so a client of another type
    // raises std::bad_cast instead of yielding null.
    template <class Client> class FxClientJob : public Job
    {
    public:
        explicit FxClientJob(StateBasedClient& client) : m_client(client) {}
        void doJob() override { doJob(dynamic_cast<Client&>(m_client)); }
        bool preCondition() override { return preCondition(dynamic_cast<Client&>(m_client)); }
        virtual void doJob(Client& client) = 0;
        virtual bool preCondition(Client&) { return true; }

    protected:
        StateBasedClient& m_client;
    };

    template <class Client, class StateT> class StateJob : public FxClientJob<Client>
    {
    public:
        StateJob(StateBasedClient& client, StateT& state) : FxClientJob<Client>(client), m_state(state) {}
        using FxClientJob<Client>::doJob;
        // Declaring this overload hides the base's doJob without arguments; the using line above
        // brings it back into view.
        void doJob(Client& client) override
        {
            // Setup comes before the switch so that the state already holds this job's values when
            // the client moves to it.
            setupState(m_state);
            client.switchState(&m_state);
        }
        virtual void setupState(StateT&) {}

    protected:
        // A reference, so the state must live at least as long as the job.
        StateT& m_state;
    };

    FxClient(WorkingThread& thread, const ProxyConnector& connector, State* initial);

    void onConnected() override {}
    void onDisconnected() override {}
    virtual void sendLoginCommand();
    virtual void sendKeepaliveCommand();
    virtual std::string getPassword() { return DEFAULT_PASSWORD; }
    virtual std::string getLogin() { return DEFAULT_LOGIN; }
    // 0 disconnected or retrying, 1 connecting or talking to the proxy, 2 otherwise.
    virtual int getLogicalState();
};

} // namespace fx_common
