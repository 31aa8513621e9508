/*
 * Serves news to clients over a line protocol. Each accepted socket becomes a NewsConnection that
 * starts with the core's default language and charset and subscribes to that language's container.
 * Posted headlines reach it as stream jobs, while HISN and GET read the same container on request.
 * The language and charset validators also carry the change out, moving the subscription or
 * swapping the encoder. The container holds bare subscriber pointers, so a connection has to leave
 * it before it dies.
 */
#include "modules/replayserver/newsserver.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace gms {

using namespace fx_common;

// ---- NewsServer

NewsServer::NewsServer(NewsCore& core, WorkingThread& thread, unsigned port, ServerHost* host)
    : ServerBase(thread, port, kBacklog, kConnectionLimit), m_core(core), m_host(host)
{
}

std::shared_ptr<ServerConnectionBase> NewsServer::openConnection(const std::shared_ptr<FxServerSocket>& socket,
                                                                 WorkingThread& thread,
                                                                 ServerConnectionBase::Owner& owner)
{
    // An answer goes out as several short writes ("OK", the lines, "."). With
    // Nagle's rule the writes after the first wait for the client's delayed
    // acknowledgement, some 40 ms per answer, so a chart's hundred body
    // requests took seconds.
    if (socket && socket->isOpen()) {
        const int one = 1;
        ::setsockopt(socket->descriptor(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    }
    return std::make_shared<NewsConnection>(thread, socket, owner, m_core, m_core.defaultLanguage(),
                                            m_core.defaultCharset());
}

void NewsServer::onServerError()
{
    if (m_host)
        m_host->ErrorStartServer(port());
}

// ---- NewsConnection

const char* const NewsConnection::WELCOME = "OK Forex game news server v0.0.1";
const char* const NewsConnection::PROTOCOL_VERSION_VALUE = "0.1";
const char* const NewsConnection::MIN_KEEPALIVE = "min-keepalive";
const char* const NewsConnection::MAX_HEADERS = "max-headers";
const char* const NewsConnection::LANGUAGE = "language";
const char* const NewsConnection::CHARSET = "charset";
const char* const NewsConnection::StateGet::BAD_ID_MSG = "invalid news id";

NewsConnection::NewsConnection(WorkingThread& thread, const std::shared_ptr<FxServerSocket>& socket, Owner& owner,
                               NewsCore& core, const std::string& language, const std::string& charset)
    : ForexDConnection(thread, socket, owner, WELCOME), m_hisn(*this), m_hist(*this), m_opt(*this),
      m_hello(*this, true), m_get(*this), m_core(core), m_encoder(charset)
{
    // The defaults go straight into the map, not through setOption, so the language has to be
    // applied by hand at the end.
    auto& values = m_options.values();
    values[PROTOCOL_VERSION] = PROTOCOL_VERSION_VALUE;
    values[KEEPALIVE] = std::to_string(DEFAULT_KEEPALIVE_VALUE);
    values[MIN_KEEPALIVE] = std::to_string(DEFAULT_MIN_KEEPALIVE_VALUE);
    values[MAX_HEADERS] = std::to_string(DEFAULT_MAX_HEADERS_VALUE);
    values[LANGUAGE] = language;
    values[CHARSET] = charset;
    m_options.setValidator(KEEPALIVE, std::make_shared<KeepaliveValidator>());
    m_options.setValidator(LANGUAGE, std::make_shared<LanguageValidator>(*this));
    m_options.setValidator(CHARSET, std::make_shared<CharsetValidator>(*this));

    m_keepaliveState[OPT] = &m_opt;
    m_keepaliveState[HISN] = &m_hisn;
    m_keepaliveState[HIST] = &m_hist;
    m_keepaliveState[HELLO] = &m_hello;
    m_keepaliveState[GET] = &m_get;
    m_starState[HELLO] = &m_hello;

    updateLanguage(language);
}

NewsConnection::~NewsConnection()
{
    // The container knows this object by a raw pointer, which would dangle if a subscribed
    // connection were destroyed.
    leaveContainer();
}

void NewsConnection::leaveContainer()
{
    if (m_container)
        m_container->unsubscribe(this);
    // Clearing the pointer makes a second call do nothing, as when the destructor follows
    // onDisconnected.
    m_container.reset();
}

void NewsConnection::updateLanguage(const std::string& language)
{
    // The old subscription goes first, so the connection is never in two containers. With a
    // language the core refuses it ends up in none, and HISN and GET then fail until another is
    // set.
    leaveContainer();
    try {
        m_container = m_core.getNewsContainer(language);
        m_container->subscribe(this);
    } catch (const BadLanguageException&) {
        m_container.reset();
    }
}

void NewsConnection::onDisconnected()
{
    leaveContainer();
}

void NewsConnection::onNewsPosted(const NewsPtr& news)
{
    // Nothing is written here; the headline is encoded only when the job runs, with the charset
    // set by then.
    addStreamJob(new PostNewsJob(*this, news));
}

void NewsConnection::postNews(const NewsPtr& news)
{
    writeLine(m_encoder.encodeOrLatin1(news->toString()));
}

unsigned NewsConnection::getMaxHeaders() const
{
    // The option is stored as text and the constructor sets no validator for it, so a value that
    // does not parse is caught here and replaced by 1000.
    unsigned value = 0;
    if (!parseUnsigned(m_options.value(MAX_HEADERS), value))
        return DEFAULT_MAX_HEADERS_VALUE;
    return value;
}

void NewsConnection::StateHisn::onEnter(State* previous)
{
    {
        // The lock ends before the base call because QMutex is not recursive and fillData takes it
        // too.
        QMutexLocker lock(&m_mutex);
        m_news.clear();
    }
    BlockAnswerCommand::onEnter(previous);
}

bool NewsConnection::StateHisn::fillData(const Tokens& arguments, std::list<std::string>& lines)
{
    NewsConnection& connection = static_cast<NewsConnection&>(text());
    NewsContainerPtr container = connection.container();
    unsigned count = 0;
    if (!container || !parseUnsigned(arguments[0], count))
        return false;
    // The client's count is capped by its max-headers option: with the default of 1000, a request
    // for 5000 asks the container for 1000 and one for 20 asks for 20.
    count = std::min(count, connection.getMaxHeaders());
    QMutexLocker lock(&m_mutex);
    m_news.clear();
    container->listHisn(m_news, count);
    for (const NewsPtr& news : m_news)
        lines.push_back(connection.m_encoder.encodeOrLatin1(news->toString()));
    return true;
}

bool NewsConnection::StateOpt::processCommand(const Tokens& arguments)
{
    return static_cast<NewsConnection&>(text()).options().setOption(arguments[0], arguments[1]);
}

bool NewsConnection::StateGet::fillData(const Tokens& arguments, std::list<std::string>& lines)
{
    NewsConnection& connection = static_cast<NewsConnection&>(text());
    NewsContainerPtr container = connection.container();
    if (!container)
        return false;
    unsigned id = 0;
    if (!parseUnsigned(arguments[0], id)) {
        // The bad id is answered right here, so the pending flag is dropped before the false
        // return.
        sendBad(BAD_ID_MSG);
        m_answerPending = false;
        return false;
    }
    try {
        NewsPtr news = (*container)[id];
        lines.push_back(news->getStrId());
        lines.push_back(EMPTY_LINE);
        lines.push_back(connection.m_encoder.encodeOrLatin1(news->body()));
    } catch (const NewsNotFoundException&) {
        // An unknown number gets the same three lines as a found one, with the id echoed as sent
        // and an empty body, so the client can read both alike.
        lines.push_back(arguments[0]);
        lines.push_back(EMPTY_LINE);
        lines.push_back(EMPTY_LINE);
    }
    return true;
}

bool NewsConnection::LanguageValidator::operator()(const std::string& value)
{
    if (!m_connection.m_core.isValidLanguage(value))
        return false;
    m_connection.updateLanguage(value);
    return true;
}

bool NewsConnection::CharsetValidator::operator()(const std::string& value)
{
    if (!m_connection.m_core.isValidCharset(value))
        return false;
    m_connection.updateTextCodec(value);
    return true;
}

} // namespace gms
