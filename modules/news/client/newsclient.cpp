/*
 * Drives a line-based news connection as a chain of states fed by a job queue. A job switches the
 * client to a state, the state sends its command on entry, and a finished answer leads back to
 * idle, where the next job starts. A new connection queues options, their check, the history and
 * then the live stream; a body request stops the stream, asks for the body and starts the stream
 * again if nothing else waits. The language and charset stored by the options state are shared by
 * the check that follows and by the tag on headlines.
 */
#include "modules/news/client/newsclient.h"

#include "modkit/module/module.h"
#include "modules/news/newsmodule.h"
#include "modules/news/newstimings.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <QThread>

#include <boost/format.hpp>

#include <algorithm>
#include <cstdlib>
#include <list>

namespace fx_news {

const char* const NewsClient::OPT_STR = "OPT %s=%s";
const char* const NewsClient::LANGUAGE_STR = "language";
const char* const NewsClient::CHARSET_STR = "charset";
const char* const NewsClient::KEEPALIVE_STR = "keepalive";
const char* const NewsClient::LOPT_STR = "LOPT";
// boost::format takes %d as a style and not as a type, so any integer type prints in full without
// a length modifier.
const char* const NewsClient::HISN_STR = "HISN %d";
const char* const NewsClient::GET_STR = "GET %d";

namespace {

// Inside a state m_owner is the client, not the Owner interface that NewsClient keeps under the
// same name. The cast is unchecked and holds because the states here are built with a NewsClient.
NewsClient& newsClient(fx_common::StateBasedClient& client)
{
    return static_cast<NewsClient&>(client);
}

class JobHisn : public fx_common::FxClient::FxClientJob<NewsClient>
{
public:
    JobHisn(NewsClient& client, unsigned count) : FxClientJob<NewsClient>(client), m_count(count) {}
    using FxClientJob<NewsClient>::doJob;
    void doJob(NewsClient& client) override
    {
        // Set before the switch: entering the state sends this count, and the state then uses it
        // as the limit on lines.
        client.m_hisn.m_count = m_count;
        client.switchState(&client.m_hisn);
    }

private:
    unsigned m_count;
};

class JobStop : public fx_common::FxClient::FxClientJob<NewsClient>
{
public:
    using FxClientJob<NewsClient>::FxClientJob;
    using FxClientJob<NewsClient>::doJob;
    using FxClientJob<NewsClient>::preCondition;
    // True in m_star alone, so a stop that follows an earlier stop and body request sends no
    // second STOP. The keep-alive state does not count as streaming.
    bool preCondition(NewsClient& client) override { return client.isStreaming(); }
    void doJob(NewsClient& client) override { client.switchState(&client.m_stop); }
};

class JobGet : public fx_common::FxClient::FxClientJob<NewsClient>
{
public:
    JobGet(NewsClient& client, const NewsPtr& news) : FxClientJob<NewsClient>(client), m_news(news) {}
    using FxClientJob<NewsClient>::doJob;
    using FxClientJob<NewsClient>::preCondition;
    // Checked again when the job's turn comes, since an earlier request may have loaded the same
    // body meanwhile. A refused request is still answered, through bodyMissed.
    bool preCondition(NewsClient& client) override
    {
        if (m_news && m_news->hasBody() && !m_news->isBodyLoaded())
            return true;
        client.bodyMissed(m_news);
        return false;
    }
    void doJob(NewsClient& client) override
    {
        client.m_get.m_news = m_news;
        client.switchState(&client.m_get);
    }
    // Dropped with the queue (stopped, a new connection, a language switch):
    // the request ends here unanswered.
    void onDropped() override
    {
        // Moving the pointer out first leaves the job empty, so one request is reported at most
        // once.
        if (NewsPtr news = std::move(m_news))
            static_cast<NewsClient&>(m_client).bodyMissed(news);
    }

private:
    NewsPtr m_news;
};

// Restarts the stream only after the last of several requests. With STOP, GET, STAR queued twice,
// the first of these jobs still sees the second group waiting and does nothing; the second one
// finds the queue empty and brings the stream back.
class JobSmartStar : public fx_common::FxClient::FxClientJob<NewsClient>
{
public:
    using FxClientJob<NewsClient>::FxClientJob;
    using FxClientJob<NewsClient>::doJob;
    using FxClientJob<NewsClient>::preCondition;
    bool preCondition(NewsClient& client) override { return client.jobQueue().isEmpty(); }
    void doJob(NewsClient& client) override { client.addJobStar(); }
};

// For states that need no data set before entry; JobHisn and JobGet exist because theirs do.
template <class StateT> class EnterJob : public fx_common::FxClient::StateJob<NewsClient, StateT>
{
public:
    using fx_common::FxClient::StateJob<NewsClient, StateT>::StateJob;
};

// A number read strictly: digits only once trailing white space is gone.
bool readIdentifier(std::string text, long long& out)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    // Eighteen digits fit a signed 64-bit number (its maximum has nineteen), so the conversion
    // below cannot overflow. Text that was only white space is refused here as well.
    if (text.empty() || text.size() > 18)
        return false;
    // Signs and inner blanks fail too: "-5" and "1 2" are both refused.
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    // Written only on success, so a refused text leaves the caller's value as it was.
    out = std::atoll(text.c_str());
    return true;
}

} // namespace

// ---- StateOpt

NewsClient::StateOpt::StateOpt(NewsClient& client)
    : fx_common::FxClient::StateOpt(client, newsTimings().commandsTimeout, false)
{
}

void NewsClient::StateOpt::onEnter(State* previous)
{
    NewsClient& client = newsClient(m_owner);
    // Copied once for the whole sequence. The owner's language may change later, but the check and
    // the headline tags must keep to what this connection asked for.
    client.m_language = client.owner().getLanguage();
    client.m_charset = client.owner().getCharset();
    // The state is entered again after a reconnect or a language switch; without the clear the old
    // pairs would be sent along with the new ones.
    m_options.clear();
    addOption(LANGUAGE_STR, client.m_language);
    addOption(CHARSET_STR, client.m_charset);
    addOption(KEEPALIVE_STR, std::to_string(KEEPALIVE_INTERVAL));
    // Comes last so that the base class finds the option list already filled.
    fx_common::FxClient::StateOpt::onEnter(previous);
}

// Gives a pair its wire form: the keep-alive pair, for example, goes out as "OPT keepalive=120".
void NewsClient::StateOpt::sendOption(const std::pair<std::string, std::string>& option)
{
    newsClient(m_owner).sendOption(option.first, option.second);
}

// ---- StateLopt

NewsClient::StateLopt::StateLopt(NewsClient& client) : BlockReadState(client, newsTimings().commandsTimeout, true) {}

void NewsClient::StateLopt::onEnter(State* previous)
{
    BlockReadState::onEnter(previous);
    newsClient(m_owner).sendLopt();
}

// A mismatch takes the error path instead of idle, so that headlines are not tagged with a
// language the server did not confirm.
void NewsClient::StateLopt::onBlockReceived(std::list<std::string>& lines)
{
    NewsClient& client = newsClient(m_owner);
    // Checked against what this sequence's options asked for: a language
    // switched meanwhile is set by the sequence queued after this one.
    if (optionsMatch(lines, client.m_language, client.m_charset))
        m_owner.switchState(&client.m_idle);
    else
        onError();
}

// ---- StateHisn

NewsClient::StateHisn::StateHisn(NewsClient& client) : BlockReadState(client, newsTimings().commandsTimeout, true) {}

void NewsClient::StateHisn::onEnter(State* previous)
{
    BlockReadState::onEnter(previous);
    newsClient(m_owner).sendHisn(m_count);
}

void NewsClient::StateHisn::onLineReceived(Tokens& tokens, TokenIterator& cursor, const std::string& line)
{
    // The closing line is exempt from the limit. With a count of 20, a twenty-first headline is an
    // error, while a POINT in that place ends the block normally.
    const bool closing = cursor != tokens.end() && (*cursor == POINT || *cursor == BAD);
    // The block holds at most the lines asked for.
    if (!closing && m_lines.size() >= m_count) {
        onError();
        return;
    }
    BlockReadState::onLineReceived(tokens, cursor, line);
}

// Runs on the complete block, so a history cut off half way hands nothing to the owner. Lines are
// passed on in the order they came.
void NewsClient::StateHisn::onBlockReceived(std::list<std::string>& lines)
{
    NewsClient& client = newsClient(m_owner);
    for (const std::string& line : lines)
        client.onHistoryNews(line);
    m_owner.switchState(&client.m_idle);
}

// ---- StateStar

NewsClient::StateStar::StateStar(NewsClient& client) : ActiveState(client, 0, true)
{
    // The stream has no end of its own, so a queued stop must be able to run while it is going on.
    setJobPolicy(fx_common::JobRunNow);
    // This is the timer inherited from ActiveState, not the client's state of the same name.
    m_keepAlive.setLength(newsTimings().keepAlive);
}

void NewsClient::StateStar::onEnter(State* previous)
{
    NewsClient& client = newsClient(m_owner);
    // Back from the keep-alive the stream goes on: no STAR and no opening OK.
    const bool fresh = previous != &client.m_keepAlive;
    m_keepAlive.setLength(newsTimings().keepAlive);
    ActiveState::onEnter(previous);
    // Set after the base entry so that this value is the one that stands.
    m_okFirst = fresh;
    if (fresh)
        client.sendStart();
}

// While held, the bytes stay in the stream and the base class is not called, so no headline is
// lost; reading goes on once the owner takes lines again.
bool NewsClient::StateStar::processData(fx_common::FxInDataStream& stream)
{
    if (newsClient(m_owner).streamHeld())
        return false;
    return ActiveState::processData(stream);
}

void NewsClient::StateStar::onLineReceived(Tokens& tokens, TokenIterator& cursor, const std::string& line)
{
    NewsClient& client = newsClient(m_owner);
    // Checked by the first token alone, so the answer to STAR never reaches the owner as a
    // headline.
    if (cursor != tokens.end() && *cursor == OK)
        return;
    if (cursor != tokens.end() && *cursor == BAD) {
        client.logInfo(1, 4, "NewsClient::StateStar::onLineReceived");
        onError();
        return;
    }
    // The whole line goes on, not its tokens: splitting it into fields is left to the owner.
    client.onNews(line);
}

// ---- StateKeepAlive

NewsClient::StateKeepAlive::StateKeepAlive(NewsClient& client)
    : KeepAliveState(client, newsTimings().keepAliveTimeout, false)
{
}

bool NewsClient::StateKeepAlive::cron()
{
    // The answer may lie unread behind held lines: a silence is counted
    // only while the stream is read.
    if (newsClient(m_owner).streamHeld())
        m_timeout.makeTimeStamp();
    return KeepAliveState::cron();
}

bool NewsClient::StateKeepAlive::processData(fx_common::FxInDataStream& stream)
{
    if (newsClient(m_owner).streamHeld())
        return false;
    return KeepAliveState::processData(stream);
}

// ---- StateStop

NewsClient::StateStop::StateStop(NewsClient& client) : StateSimpleSwitch(client, newsTimings().commandsTimeout, false)
{
    // Idle runs jobs at once, so the GET or the options queued behind the stop start as soon as
    // the server confirms it.
    m_nextState = &client.m_idle;
}

void NewsClient::StateStop::onEnter(State* previous)
{
    StateSimpleSwitch::onEnter(previous);
    newsClient(m_owner).sendStop();
}

// The confirmation may sit behind held headlines. Restarting the time-out while held keeps a slow
// owner from looking like a silent server.
bool NewsClient::StateStop::cron()
{
    if (newsClient(m_owner).streamHeld())
        m_timeout.makeTimeStamp();
    return StateSimpleSwitch::cron();
}

bool NewsClient::StateStop::processData(fx_common::FxInDataStream& stream)
{
    if (newsClient(m_owner).streamHeld())
        return false;
    return StateSimpleSwitch::processData(stream);
}

// A line that is no answer to STOP is a headline sent before the server took the command.
void NewsClient::StateStop::onUnknown(Tokens&, TokenIterator&, const std::string& line)
{
    newsClient(m_owner).onNews(line);
}

// ---- StateGet

NewsClient::StateGet::StateGet(NewsClient& client) : BlockReadState(client, newsTimings().bodyTimeout, true) {}

void NewsClient::StateGet::onEnter(State* previous)
{
    BlockReadState::onEnter(previous);
    if (m_news)
        newsClient(m_owner).sendGet(*m_news);
}

void NewsClient::StateGet::onLineReceived(Tokens& tokens, TokenIterator& cursor, const std::string& line)
{
    const bool closing = cursor != tokens.end() && (*cursor == POINT || *cursor == BAD);
    // A fourth line before the closing one is an error, which also bounds the memory an answer can
    // take.
    if (!closing && m_lines.size() >= GET_LINES) {
        onError();
        return;
    }
    BlockReadState::onLineReceived(tokens, cursor, line);
}

void NewsClient::StateGet::onBlockReceived(std::list<std::string>& lines)
{
    NewsClient& client = newsClient(m_owner);
    long long id = 0;
    std::string body;
    // On a malformed block m_news stays set, so leaving the state reports the request as missed.
    if (!readBodyBlock(lines, id, body)) {
        onError();
        return;
    }
    // Taken out before the switch below, because onExit reports whatever is still in m_news.
    // Otherwise an answered request would also be reported missed.
    NewsPtr news = m_news;
    m_news.reset();
    // A well-formed answer for another headline costs only this request, not the connection: asked
    // for 1205 and given 1204, the client reports a miss and goes on to idle.
    if (news && id == news->getId())
        client.deliverBody(news, body);
    else
        client.bodyMissed(news);
    m_owner.switchState(&client.m_idle);
}

void NewsClient::StateGet::onExit(State* next)
{
    BlockReadState::onExit(next);
    // Left before the answer came (a fault, a time-out, a stop): the request
    // ends unanswered.
    NewsPtr news = std::move(m_news);
    // Empty before the owner is called, so the state holds no pending request during the callback.
    m_news.reset();
    if (news)
        newsClient(m_owner).bodyMissed(news);
}

// ---- StateStopped

void NewsClient::StateStopped::onEnter(State* previous)
{
    StateDisconnected::onEnter(previous);
    // Stopped, the client runs no job until it is started again, which may
    // be long (offline): what waits ends now.
    m_owner.jobQueue().clear();
}

// ---- NewsClient

bool NewsClient::optionsMatch(const std::list<std::string>& lines, const std::string& language,
                              const std::string& charset)
{
    // Only a listed option can turn this to false; lines that name neither option leave it true.
    bool matches = true;
    for (const std::string& line : lines) {
        Tokens tokens(line, TOKEN_SEPARATOR);
        TokenIterator cursor = tokens.begin();
        if (cursor == tokens.end())
            continue;
        const std::string name = *cursor;
        ++cursor;
        // A name without a value reads as an empty string, which differs from any value that is
        // not empty itself.
        const std::string value = cursor == tokens.end() ? std::string() : *cursor;
        if (name == LANGUAGE_STR && value != language)
            matches = false;
        if (name == CHARSET_STR && value != charset)
            matches = false;
    }
    return matches;
}

bool NewsClient::readBodyBlock(const std::list<std::string>& lines, long long& id, std::string& body)
{
    // The size is tested first, so front and back are valid even for an empty list. On failure
    // neither id nor body is changed.
    if (lines.size() != GET_LINES || !readIdentifier(lines.front(), id))
        return false;
    body = lines.back();
    return true;
}

// The base receives only the address of m_disconnected, which is built after it, so the base
// constructor must not use the object yet.
NewsClient::NewsClient(fx_common::WorkingThread& thread, const fx_common::ProxyConnector& connector, Owner& owner)
    : FxClient(thread, connector, &m_disconnected), m_owner(owner), m_guiContext(std::make_unique<QObject>()),
      m_disconnected(*this), m_connecting(*this, fx_common::FxInDataStream::LineMode), m_error(*this),
      m_login(*this, newsTimings().commandsTimeout, true), m_proxy(*this, newsTimings().proxyAnswerTimeout, false),
      m_idle(*this), m_keepAlive(*this), m_opt(*this), m_lopt(*this),
      m_hisn(*this), m_star(*this), m_stop(*this), m_get(*this)
{
    // Queued calls run on the thread their context object lives on, and a QObject can be moved
    // only from its current thread, as here right after its creation.
    if (QCoreApplication* app = QCoreApplication::instance())
        if (m_guiContext->thread() != app->thread())
            m_guiContext->moveToThread(app->thread());
    m_disconnected.setJobPolicy(fx_common::JobDiscard);
    m_disconnected.m_checkFirstServer = false;
    m_connecting.m_timeout.setLength(newsTimings().connectionTimeout);
    m_error.m_checkFirstServer = false;
    m_error.m_retryDelay = newsTimings().reconnectDelay;
    m_error.m_localRefusedRetryMs = newsTimings().localRefusedRetryMs;
    m_error.setJobPolicy(fx_common::JobKeep);
    m_login.m_nextState = &m_idle;
    // Finished commands come back to idle, so this policy is what carries the queue from one job
    // to the next.
    m_idle.setJobPolicy(fx_common::JobRunNow);
    m_opt.m_nextState = &m_idle;
    // Besides naming the state to visit, a set pointer makes msUntilDue count the stream's
    // keep-alive timer.
    m_star.m_keepAliveState = &m_keepAlive;
    m_firstServerTimer.setLength(newsTimings().firstServerReturn);
    setStandartStates(&m_disconnected, &m_connecting, &m_error, &m_login, &m_proxy);
}

NewsClient::~NewsClient() = default;

// The caller does not own the returned text; getLogin copies it into a string.
const char* NewsClient::currentLogin()
{
    if (CNewsModule* module = CNewsModule::instance())
        return module->getLogin();
    return CNewsModule::ANONYMOUS;
}

std::string NewsClient::getLogin()
{
    return currentLogin();
}

void NewsClient::logInfo(int, int level, const char* text) const
{
    if (CModule* module = GetModule())
        module->TextLog().addMessage(QString::fromLatin1(text), level);
}

void NewsClient::getNewsBody(const NewsPtr& news)
{
    // Requests turned away here get no callback at all, neither received nor missed.
    if (!news || !news->hasBody() || news->isBodyLoaded())
        return;
    {
        // Held across the three calls so that another thread's jobs cannot slip in between the
        // STOP and its GET.
        QMutexLocker lock(&jobQueue().mutex());
        addJobStop();
        addJobGet(news);
        addJobSmartStar();
    }
    // A stopped client drops its queue as it stops; a request that came
    // after is dropped here, not left to wait for the next start.
    if (currentState() == m_disconnectedState)
        jobQueue().clear();
}

void NewsClient::soft_restart()
{
    // addInitialJobs locks the same mutex again below, so it has to be a recursive one.
    QMutexLocker lock(&jobQueue().mutex());
    // What an earlier sequence still has queued would ask for the old
    // language's headlines first: the new sequence replaces it. A body
    // request dropped with it is reported, as any request that ends unanswered.
    jobQueue().clear();
    addJobStop();
    addInitialJobs();
}

// The order matters: the check compares against what the options state stored, and the history is
// asked for before the stream occupies the connection. The headline count is read now, when the
// job is queued, not when HISN is sent.
void NewsClient::addInitialJobs()
{
    QMutexLocker lock(&jobQueue().mutex());
    addJobOpt();
    addJobLopt();
    addJobHisn(m_owner.getNewsCount());
    addJobStar();
}

void NewsClient::addJobOpt()
{
    addJob(new EnterJob<StateOpt>(*this, m_opt));
}

void NewsClient::addJobLopt()
{
    addJob(new EnterJob<StateLopt>(*this, m_lopt));
}

void NewsClient::addJobHisn(unsigned count)
{
    addJob(new JobHisn(*this, count));
}

// Starts the stream whatever else waits, unlike addJobSmartStar.
void NewsClient::addJobStar()
{
    addJob(new EnterJob<StateStar>(*this, m_star));
}

void NewsClient::addJobStop()
{
    addJob(new JobStop(*this));
}

void NewsClient::addJobGet(const NewsPtr& news)
{
    addJob(new JobGet(*this, news));
}

void NewsClient::addJobSmartStar()
{
    addJob(new JobSmartStar(*this));
}

// The nearest duty wins. With a time-out in 800 ms and a keep-alive in 300 ms the answer is 300;
// if the stream is also held, it drops to HELD_POLL_MS, 50.
int64_t NewsClient::msUntilDue()
{
    // Asked by the worker while it holds its client list: a state held by
    // another thread just leaves the worker to its idle pause.
    if (!stateMutex().try_lock())
        return kUnknown;
    int64_t due = kNoDuty;
    try {
        State* state = currentState();
        if (state) {
            const int64_t own = state->msUntilDue();
            // An unknown answer from the state is left out rather than compared as if it were a
            // time.
            if (own != kUnknown)
                due = std::min(due, own);
            due = std::min(due, state->m_timeout.msUntilDue());
            if (const auto* active = dynamic_cast<const ActiveState*>(state))
                if (active->m_keepAliveState)
                    due = std::min(due, active->m_keepAlive.msUntilDue());
            if (state->m_checkFirstServer) {
                // Tried and not waited for, like the state lock. When another thread has it, the
                // whole answer becomes unknown, since a duty might be overlooked.
                if (!connectionMutex().try_lock()) {
                    due = kUnknown;
                } else {
                    // Off the first server, a timer that is not enabled counts as due at once.
                    if (!m_session->isUsingFirstServer())
                        due = std::min(due, m_firstServerTimer.isEnabled() ? m_firstServerTimer.msUntilDue() : 0);
                    connectionMutex().unlock();
                }
            }
            // Lines held back for the owner are looked at again soon.
            if (due != kUnknown && (state == &m_star || state == &m_keepAlive || state == &m_stop) && streamHeld())
                due = std::min(due, HELD_POLL_MS);
        }
    } catch (...) {
        // Caught here so that the state lock, taken without a guard, is still released below.
        due = kUnknown;
    }
    stateMutex().unlock();
    return due;
}

void NewsClient::onConnected()
{
    logInfo(0, 2, "NewsClient::onConnected");
    // Queued before the owner is told, so a body request made from its callback lines up behind
    // the opening sequence.
    addInitialJobs();
    m_owner.onConnected();
}

void NewsClient::onDisconnected()
{
    logInfo(0, 2, "NewsClient::onDisconnected");
    m_owner.onDisconnected();
}

// Exceptions end here so that one failing client does not break the worker's loop.
bool NewsClient::_cron()
{
    try {
        return FxClient::_cron();
    } catch (const std::exception& error) {
        logInfo(1, 5, (std::string("Unknown throw in <NewsClient> ") + error.what()).c_str());
    } catch (...) {
        logInfo(1, 5, "Unknown throw in <NewsClient>");
    }
    // Whatever failed, the connection starts again.
    try {
        // In a block of its own because the switch runs exit and entry code, which may throw as
        // well.
        QMutexLocker lock(&stateMutex());
        // A stopped client must stay stopped, and one already in the error state need not enter it
        // again.
        if (currentState() != m_disconnectedState && currentState() != m_errorState)
            switchState(m_errorState);
    } catch (...) {
        logInfo(1, 5, "Unknown throw in <NewsClient>");
    }
    return true;
}

void NewsClient::onNews(const std::string& line)
{
    logInfo(0, 2, "NewsClient::onNews");
    // The tag is the language this connection asked for, even if the owner has switched since. A
    // line of 5000 bytes is cut to its first 4096, a cut by bytes that may split a multi-byte
    // character.
    m_owner.addNews(m_language, line.size() > MAX_LINE_BYTES ? line.substr(0, MAX_LINE_BYTES) : line);
}

void NewsClient::onHistoryNews(const std::string& line)
{
    logInfo(0, 2, "NewsClient::onHistoryNews");
    // Goes by a separate owner call, so the owner can tell past headlines from live ones.
    m_owner.addHistoryNews(m_language, line.size() > MAX_LINE_BYTES ? line.substr(0, MAX_LINE_BYTES) : line);
}

void NewsClient::deliverBody(const NewsPtr& news, const std::string& text)
{
    Owner* owner = &m_owner;
    // The call holds its own copies of the headline pointer and the text, but only a plain pointer
    // to the owner. Destroying the context object removes calls still waiting, so the owner must
    // live at least as long as that object.
    QMetaObject::invokeMethod(
        m_guiContext.get(),
        [owner, news, text] {
            news->setBody(text);
            owner->onNewsBodyReceived(news);
        },
        Qt::QueuedConnection);
}

// Calls the owner directly on the current thread, unlike deliverBody. soft_restart can lead here
// with the queue's mutex held, so the callback must not wait for a thread that needs the queue.
// The pointer may be null.
void NewsClient::bodyMissed(const NewsPtr& news)
{
    m_owner.onNewsBodyMissed(news);
}

void NewsClient::sendOption(const std::string& name, const std::string& value)
{
    // Without a stream the command is silently not sent, here and in the senders below.
    if (m_stream)
        m_stream << (boost::format(OPT_STR) % name % value);
}

void NewsClient::sendLopt()
{
    if (m_stream)
        m_stream << LOPT_STR;
}

void NewsClient::sendStart()
{
    if (m_stream)
        m_stream << STAR_STR;
}

void NewsClient::sendStop()
{
    if (m_stream)
        m_stream << STOP_STR;
}

void NewsClient::sendHisn(unsigned count)
{
    if (m_stream)
        m_stream << (boost::format(HISN_STR) % count);
}

// Takes a reference, so the caller checks for null first, as StateGet::onEnter does. Headline 1205
// gives "GET 1205".
void NewsClient::sendGet(const News& news)
{
    if (m_stream)
        m_stream << (boost::format(GET_STR) % news.getId());
}

} // namespace fx_news
