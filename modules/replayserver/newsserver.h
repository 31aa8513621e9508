// The local news server: headlines of the replayed data by language, bodies
// on request and new headlines streamed to clients that sent STAR.
#pragma once

#include "modkit/net/forexdconnection.h"
#include "modkit/net/serverbase.h"
#include "modules/replayserver/newscore.h"
#include "modules/replayserver/serverhost.h"

#include <QMutex>

namespace gms {

// The core and the host are not owned, so they must outlive the server. The host may be null; a
// failed start is then not passed on.
class NewsServer : public fx_common::ServerBase
{
public:
    static constexpr unsigned kBacklog = 200;
    static constexpr unsigned kConnectionLimit = 6000;

    NewsServer(NewsCore& core, fx_common::WorkingThread& thread, unsigned port, ServerHost* host = nullptr);

protected:
    std::shared_ptr<fx_common::ServerConnectionBase> openConnection(
        const std::shared_ptr<fx_common::FxServerSocket>& socket, fx_common::WorkingThread& thread,
        fx_common::ServerConnectionBase::Owner& owner) override;
    void onServerError() override;

private:
    NewsCore& m_core;
    ServerHost* m_host;
};

// One client. The base's state tables point to its state members and the validators refer back to
// it, so the object has to stay at one address.
class NewsConnection : public fx_common::ForexDConnection, public NewsContainer::Subscriber
{
public:
    static const char* const WELCOME;
    static const char* const PROTOCOL_VERSION_VALUE;
    static constexpr unsigned DEFAULT_KEEPALIVE_VALUE = 160;
    static constexpr unsigned DEFAULT_MIN_KEEPALIVE_VALUE = 100;
    static constexpr unsigned MAX_KEEPALIVE_VALUE = 2000;
    static constexpr unsigned DEFAULT_MAX_HEADERS_VALUE = 1000;
    static const char* const MIN_KEEPALIVE;
    static const char* const MAX_HEADERS;
    static const char* const LANGUAGE;
    static const char* const CHARSET;

    NewsConnection(fx_common::WorkingThread& thread, const std::shared_ptr<fx_common::FxServerSocket>& socket,
                   Owner& owner, NewsCore& core, const std::string& language, const std::string& charset);
    ~NewsConnection() override;

    void onNewsPosted(const NewsPtr& news) override;
    void onDisconnected() override;
    void postNews(const NewsPtr& news);
    void updateLanguage(const std::string& language);
    void updateTextCodec(const std::string& charset) { m_encoder.setCharset(charset); }
    unsigned getMaxHeaders() const;
    // Returns a shared copy, so a command keeps its container alive even if the language changes
    // meanwhile.
    NewsContainerPtr container() const { return m_container; }

private:
    class StateHisn : public BlockAnswerCommand
    {
    public:
        explicit StateHisn(NewsConnection& connection) : BlockAnswerCommand(connection, false, 1) {}
        void onEnter(State* previous) override;
        bool fillData(const Tokens& arguments, std::list<std::string>& lines) override;

    private:
        // Guards m_news, which onEnter clears and fillData refills.
        QMutex m_mutex;
        std::vector<NewsPtr> m_news;
    };
    // Accepts the command but adds no lines and never fails, whatever its argument.
    class StateHist : public BlockAnswerCommand
    {
    public:
        explicit StateHist(NewsConnection& connection) : BlockAnswerCommand(connection, false, 1) {}
        bool fillData(const Tokens&, std::list<std::string>&) override { return true; }
    };
    class StateOpt : public OneLineCommandState
    {
    public:
        explicit StateOpt(NewsConnection& connection) : OneLineCommandState(connection, true, 2) {}
        using OneLineCommandState::processCommand;
        // The using line above keeps the base overloads visible, which this override would
        // otherwise hide.
        bool processCommand(const Tokens& arguments) override;
    };
    // Finds one headline by number and answers with its id, an empty line and its body.
    class StateGet : public BlockAnswerCommand
    {
    public:
        static const char* const BAD_ID_MSG;
        explicit StateGet(NewsConnection& connection) : BlockAnswerCommand(connection, false, 1) {}
        bool fillData(const Tokens& arguments, std::list<std::string>& lines) override;
    };
    class KeepaliveValidator : public Options::CustomValidator<unsigned int>
    {
    public:
        using Options::CustomValidator<unsigned int>::operator();
        // Both ends are allowed: 100 and 2000 pass, 99 and 2001 are refused. The default of 160
        // lies inside.
        bool operator()(unsigned int value) override { return value >= 100 && value <= MAX_KEEPALIVE_VALUE; }
    };
    // Checks the language with the core and, if it is valid, switches the connection to it at
    // once.
    class LanguageValidator : public Options::Validator
    {
    public:
        explicit LanguageValidator(NewsConnection& connection) : m_connection(connection) {}
        bool operator()(const std::string& value) override;

    private:
        NewsConnection& m_connection;
    };
    // Works like the language check, but swaps the encoder's charset.
    class CharsetValidator : public Options::Validator
    {
    public:
        explicit CharsetValidator(NewsConnection& connection) : m_connection(connection) {}
        bool operator()(const std::string& value) override;

    private:
        NewsConnection& m_connection;
    };
    class PostNewsJob : public StarOnlyJob
    {
    public:
        PostNewsJob(NewsConnection& connection, const NewsPtr& news) : StarOnlyJob(connection), m_news(news) {}
        // The cast holds because the constructor takes nothing but a NewsConnection.
        void doJob() override { static_cast<NewsConnection&>(m_connection).postNews(m_news); }

    private:
        // Shared ownership keeps the headline until the job runs, even if the history has dropped
        // it by then.
        NewsPtr m_news;
    };

    // Unsubscribes and drops the container; does nothing when there is none.
    void leaveContainer();

    StateHisn m_hisn;
    StateHist m_hist;
    StateOpt m_opt;
    HelloState m_hello;
    StateGet m_get;
    NewsCore& m_core;
    // Null after a disconnect or when the core refused the language.
    NewsContainerPtr m_container;
    Encoder m_encoder;
};

} // namespace gms
