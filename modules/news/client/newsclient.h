// The client side of the news channel: login, options and their check, the
// latest headlines, then the live stream with keep-alive, and a headline's
// body on request. Runs on the news worker thread; every headline line goes
// to the owner unparsed, tagged with the language of the connection.
#pragma once

#include "modkit/net/fxclient.h"
#include "modules/news/model/news.h"

#include <QObject>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace fx_news {

class NewsClient : public fx_common::FxClient
{
public:
    static const char* const OPT_STR;
    static const char* const LANGUAGE_STR;
    static const char* const CHARSET_STR;
    static const char* const KEEPALIVE_STR;
    static const char* const LOPT_STR;
    static const char* const HISN_STR;
    static const char* const GET_STR;
    // The keep-alive option announces this whatever interval the client keeps.
    static const unsigned KEEPALIVE_INTERVAL = 120;
    // A body answer: identifier, an empty line, the body.
    static const unsigned GET_LINES = 3;
    // The longest headline line handed to the owner: its fields and a title
    // far longer than a headline keeps (News::MAX_TITLE characters).
    static constexpr std::size_t MAX_LINE_BYTES = 4096;
    // While the owner takes no lines, the worker looks again this often.
    static constexpr int64_t HELD_POLL_MS = 50;

    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual unsigned getShortNewsCount() const = 0;
        virtual unsigned getNewsCount() const = 0;
        virtual void onDisconnected() = 0;
        virtual void onConnected() = 0;
        virtual std::string getLogin() const = 0;
        virtual std::string getPassword() const = 0;
        virtual std::string getLanguage() const = 0;
        virtual std::string getCharset() const = 0;
        virtual void addHistoryNews(const std::string& language, const std::string& line) = 0;
        virtual void addNews(const std::string& language, const std::string& line) = 0;
        // GUI thread for the panel; the body is stored before this is called.
        virtual void onNewsBodyReceived(const NewsPtr& news) = 0;
        // A body request that ended without a body: the answer named another
        // headline, the connection failed, timed out or stopped before the
        // answer, the request was dropped with the queue, or the body was no
        // longer wanted. Any thread; the body may have come by another request.
        virtual void onNewsBodyMissed(const NewsPtr&) {}
        // Worker thread: false while the owner still has too many streamed
        // lines to carry out; the client then leaves the socket unread, so
        // the server waits rather than the GUI thread's queue growing.
        virtual bool takesLines() const { return true; }
    };

    class StateOpt : public fx_common::FxClient::StateOpt
    {
    public:
        explicit StateOpt(NewsClient& client);
        void onEnter(State* previous) override;
        void sendOption(const std::pair<std::string, std::string>& option) override;
    };
    class StateLopt : public BlockReadState
    {
    public:
        explicit StateLopt(NewsClient& client);
        void onEnter(State* previous) override;
        void onBlockReceived(std::list<std::string>& lines) override;
    };
    class StateHisn : public BlockReadState
    {
    public:
        explicit StateHisn(NewsClient& client);
        void onEnter(State* previous) override;
        void onLineReceived(Tokens& tokens, TokenIterator& cursor, const std::string& line) override;
        void onBlockReceived(std::list<std::string>& lines) override;
        unsigned m_count = 0;
    };
    class StateStar : public ActiveState
    {
    public:
        explicit StateStar(NewsClient& client);
        void onEnter(State* previous) override;
        bool processData(fx_common::FxInDataStream& stream) override;
        void onLineReceived(Tokens& tokens, TokenIterator& cursor, const std::string& line) override;
    };
    // Headlines that stream in before the keep-alive's answer are the
    // stream's: the same hold applies to them, and the answer's time runs
    // only while the lines before it are read.
    class StateKeepAlive : public KeepAliveState
    {
    public:
        explicit StateKeepAlive(NewsClient& client);
        bool cron() override;
        bool processData(fx_common::FxInDataStream& stream) override;
    };
    // Headlines sent before the server took the STOP are the stream's too
    // (the server never sends them again): they go to the owner, under the
    // same hold as while streaming.
    class StateStop : public StateSimpleSwitch
    {
    public:
        explicit StateStop(NewsClient& client);
        void onEnter(State* previous) override;
        bool cron() override;
        bool processData(fx_common::FxInDataStream& stream) override;
        void onUnknown(Tokens& tokens, TokenIterator& cursor, const std::string& line) override;
    };
    // Stopping drops what is queued: nothing runs until the next start.
    class StateStopped : public StateDisconnected
    {
    public:
        using StateDisconnected::StateDisconnected;
        void onEnter(State* previous) override;
    };
    class StateGet : public BlockReadState
    {
    public:
        explicit StateGet(NewsClient& client);
        void onEnter(State* previous) override;
        void onLineReceived(Tokens& tokens, TokenIterator& cursor, const std::string& line) override;
        void onBlockReceived(std::list<std::string>& lines) override;
        void onExit(State* next) override;
        NewsPtr m_news;
    };

    // The option list of LOPT against the language and charset asked for:
    // other options are ignored, a missing value is a mismatch.
    static bool optionsMatch(const std::list<std::string>& lines, const std::string& language,
                             const std::string& charset);
    // A GET block: exactly three lines, the first an identifier (trailing
    // white space allowed). False for anything else.
    static bool readBodyBlock(const std::list<std::string>& lines, long long& id, std::string& body);

    NewsClient(fx_common::WorkingThread& thread, const fx_common::ProxyConnector& connector, Owner& owner);
    ~NewsClient() override;

    // Any thread: STOP, GET and a STAR when nothing else waits, queued together.
    // Asked of a stopped client, the request is reported missed at once.
    void getNewsBody(const NewsPtr& news);
    void soft_restart();
    virtual void addInitialJobs();
    void addJobOpt();
    void addJobLopt();
    void addJobHisn(unsigned count);
    void addJobStar();
    void addJobStop();
    void addJobGet(const NewsPtr& news);
    void addJobSmartStar();

    std::string getLogin() override;
    // Worker thread: when the current state has its next duty (time-outs,
    // keep-alive, the return to the first server, a prompt retry), so the
    // worker sleeps until then or until a socket or a job wakes it.
    int64_t msUntilDue() override;
    void onConnected() override;
    void onDisconnected() override;
    bool _cron() override;
    void onNews(const std::string& line);
    void onHistoryNews(const std::string& line);
    // Hands a received body to the GUI thread, stores it there, then tells the owner.
    virtual void deliverBody(const NewsPtr& news, const std::string& text);
    // A request that ends without a body.
    virtual void bodyMissed(const NewsPtr& news);

    void sendOption(const std::string& name, const std::string& value);
    void sendLopt();
    void sendStart();
    void sendStop();
    void sendHisn(unsigned count);
    void sendGet(const News& news);

    Owner& owner() const { return m_owner; }
    const std::string& connectionLanguage() const { return m_language; }
    // The login the next login line carries; the module's when it runs.
    static const char* currentLogin();
    bool isStreaming() const { return currentState() == &m_star; }

protected:
    void logInfo(int type, int level, const char* text) const;

    // Whether the stream may be read now (see Owner::takesLines).
    bool streamHeld() const { return !m_owner.takesLines(); }

    Owner& m_owner;
    std::string m_language;
    // The charset the options asked for, which the option list must confirm.
    std::string m_charset;
    // Lives on the GUI thread: bodies are stored there.
    std::unique_ptr<QObject> m_guiContext;

public:
    StateStopped m_disconnected;
    StateConnected m_connecting;
    StateError m_error;
    StateLogin m_login;
    StateCheckProxyAnswer m_proxy;
    StateIdle m_idle;
    StateKeepAlive m_keepAlive;
    StateOpt m_opt;
    StateLopt m_lopt;
    StateHisn m_hisn;
    StateStar m_star;
    StateStop m_stop;
    StateGet m_get;
};

} // namespace fx_news
