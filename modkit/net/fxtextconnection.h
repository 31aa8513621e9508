// The server side of the line text protocol: CR LF lines, a command word
// first, "OK" / "BAD <message>" answers and blocks closed by ".".
#pragma once

#include "modkit/net/statebasedserverconnection.h"

#include <list>
#include <string>
#include <unordered_map>
#include <vector>

namespace fx_common {

class FxTextConnection : public StateBasedServerConnection
{
public:
    typedef std::vector<std::string> Tokens;

    static const char* const OK;
    static const char* const BAD;
    static const char* const POINT;
    static const char* const EMPTY_LINE;
    static const char* const USER;
    static const char* const HISN;
    static const char* const HIST;
    static const char* const OPT;
    static const char* const LOPT;
    static const char* const STAR;
    static const char* const STOP;
    static const char* const START;
    static const char* const QUIT;
    static const char* const HELLO;
    static const char* const GET;

    // A line of more bytes than this, line end included, is refused.
    static constexpr unsigned kMaxLineBytes = 199;
    // A block of more lines than this closes the connection: what a block
    // holds stays in memory until its "." line.
    static constexpr size_t kMaxBlockLines = 10000;

    // Splits on '=', blank, CR and LF; runs of separators count as one.
    static Tokens tokenize(const std::string& line);

    class LineState : public State
    {
    public:
        static const char* const DEFAULT_ERROR_MSG;
        static const char* const UNKNOW_COMMAND_ERROR_MSG;
        static const char* const COMMAND_TOO_LONG;

        LineState(FxTextConnection& connection, int jobPolicy);
        bool processData(FxInDataStream& stream) override;
        // tokens[0] is the command word (when there is one).
        virtual void onLineReceived(const Tokens& tokens, const std::string& line) = 0;
        void sendBad(const std::string& message);
        FxTextConnection& text() const { return static_cast<FxTextConnection&>(m_owner); }
    };

    class CommandState;

    class ActiveState : public LineState
    {
    public:
        ActiveState(FxTextConnection& connection, uint32_t timeoutSeconds, bool answerOkOnSwitch);
        void onLineReceived(const Tokens& tokens, const std::string& line) override;
        virtual void onUnknown(const Tokens& tokens, const std::string& line);
        State*& operator[](const std::string& word) { return m_commands[word]; }

    private:
        std::unordered_map<std::string, State*> m_commands;
        bool m_answerOkOnSwitch;
    };

    class CommandState : public LineState
    {
    public:
        CommandState(FxTextConnection& connection, bool autoAnswer);
        void onEnter(State* previous) override;
        void onExit(State* next) override;
        void onError() override;
        virtual void sendErrorMessage();
        virtual void sendOkMessage();
        virtual void setup(const Tokens& tokens, const std::string& line);
        void setReturnState(State* state) { m_returnState = state; }

    protected:
        void finish();

        State* m_returnState = nullptr;
        std::string m_line{"empty"};
        Tokens m_arguments;
        bool m_ok = false;
        bool m_autoAnswer;
        bool m_answerPending = false;
    };

    class OneLineCommandState : public CommandState
    {
    public:
        // A negative argument count takes any number.
        OneLineCommandState(FxTextConnection& connection, bool autoAnswer, int argumentCount);
        void onEnter(State* previous) override;
        bool processData(FxInDataStream&) override { return false; }
        void onLineReceived(const Tokens&, const std::string&) override {}
        virtual bool processCommand(const Tokens& tokens, const std::string& line);
        virtual bool processCommand(const Tokens&) { return false; }

    protected:
        int m_argumentCount;
    };

    class UserCommandState : public OneLineCommandState
    {
    public:
        static const char* const INVALID_LOGIN_MESSAGE;
        UserCommandState(FxTextConnection& connection, State* afterLogin);
        using OneLineCommandState::processCommand;
        bool processCommand(const Tokens& arguments) override;
        void sendErrorMessage() override;

    private:
        State* m_afterLogin;
    };

    class BlockAnswerCommand : public OneLineCommandState
    {
    public:
        using OneLineCommandState::OneLineCommandState;
        using OneLineCommandState::processCommand;
        bool processCommand(const Tokens& arguments) override;
        virtual bool fillData(const Tokens& arguments, std::list<std::string>& lines) = 0;
    };

    class HelloState : public OneLineCommandState
    {
    public:
        HelloState(FxTextConnection& connection, bool autoAnswer) : OneLineCommandState(connection, autoAnswer, -1) {}
        bool processCommand(const Tokens&, const std::string&) override { return true; }
    };

    class BlockCommand : public CommandState
    {
    public:
        using CommandState::CommandState;
        void onEnter(State* previous) override;
        void onLineReceived(const Tokens& tokens, const std::string& line) override;
        virtual bool onBlockReceived(const std::list<std::string>& lines) = 0;

    protected:
        std::list<std::string> m_lines;
        size_t m_received = 0;
    };

    class SplitBlockCommand : public CommandState
    {
    public:
        SplitBlockCommand(FxTextConnection& connection, bool autoAnswer, size_t tokenCount);
        void onEnter(State* previous) override;
        void onLineReceived(const Tokens& tokens, const std::string& line) override;
        virtual bool onBlockReceived(const std::list<Tokens>& lines) = 0;

    protected:
        std::list<Tokens> m_lines;
        size_t m_received = 0;
        size_t m_tokenCount;
        bool m_allValid = true;
    };

    // Writes the greeting line at once.
    FxTextConnection(WorkingThread& thread, Owner& owner, const std::shared_ptr<FxServerSocket>& socket, State* initial,
                     const std::string& greeting, unsigned initialSize, unsigned minimum, unsigned maximum,
                     unsigned step);

    virtual bool checkLogin(const std::string& login, const std::string& password);
    // One protocol line (the line end is added); nothing once the connection
    // closed. A line holding a CR or LF is refused and logged.
    void writeLine(const std::string& line);
    void writeLine(const char* line);
    // Several lines joined by CR LF in one write (the last line end is
    // added); whoever joins them checks each line with lineIsClean.
    void writeLines(const std::string& lines);
    static bool lineIsClean(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

private:
    bool refusedLine(const char* line, size_t length);
};

} // namespace fx_common
