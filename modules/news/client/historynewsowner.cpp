/*
 * Keeps the chart news stores by language code and works through queued history requests with one
 * client. The mode goes from IDLE to HIST while headlines are fetched, to BODIES while their texts
 * are awaited, and back to IDLE in complete(). requestHistory queues and wakes the worker, whose
 * cron starts the next request only when idle; onConnected then sends it, and the last body
 * answered ends it. Body answers arrive on the GUI thread and cross over through m_notices.
 * m_mapLock guards the stores, m_queueLock the requests and notices.
 */
#include "modules/news/client/historynewsowner.h"

#include "modkit/module/module.h"
#include "modkit/net/remotesession.h"
#include "modkit/net/workingthread.h"

#include <QMutexLocker>

#include <algorithm>

namespace fx_news {

namespace {
void logInfo(const char* text, int level)
{
    if (CModule* module = GetModule())
        module->TextLog().addMessage(QString::fromLatin1(text), level);
}
} // namespace

HistoryNewsOwner::HistoryNewsOwner(fx_common::WorkingThread& thread, const fx_common::ProxyConnector& connector,
                                   const std::list<RemoteAddress>& servers, Completion completion)
    : m_thread(thread), m_completion(std::move(completion))
{
    m_client = std::make_shared<HistoryNewsClient>(thread, connector, *this);
    setServers(servers);
    // Registration comes last: from here the worker may call back into this object, which needs
    // its client and servers in place.
    m_thread.registerClient(m_client);
}

HistoryNewsOwner::~HistoryNewsOwner()
{
    // The client may be inside a pass of the worker: it goes from the thread
    // first, and it is stopped before its owner disappears.
    m_allowed.store(false);
    m_thread.unregisterClient(m_client);
    m_client->jobQueue().clear();
}

// ---- stores (GUI thread) -----------------------------------------------------

HistoryNewsOwner::ContainerPtr HistoryNewsOwner::createContainer(const std::string& code, void* dpaHandle)
{
    QMutexLocker locker(&m_mapLock);
    auto found = m_containers.find(code);
    if (found != m_containers.end()) {
        // An existing store is shared as it is; the dpaHandle of this call is then not used.
        ++found->second.holders;
        return found->second.store;
    }
    auto store = std::make_shared<NewsContainer>(code, NewsContainer::CHART, dpaHandle, 0);
    m_containers.emplace(code, Held{store, 1});
    return store;
}

// Hands out a shared pointer, so the store outlives a freeContainer that happens while the caller
// still uses it. Null when the code has no store.
HistoryNewsOwner::ContainerPtr HistoryNewsOwner::findContainer(const std::string& code) const
{
    QMutexLocker locker(&m_mapLock);
    auto found = m_containers.find(code);
    return found == m_containers.end() ? ContainerPtr() : found->second.store;
}

bool HistoryNewsOwner::holds(const NewsContainer* store) const
{
    QMutexLocker locker(&m_mapLock);
    for (const auto& entry : m_containers)
        if (entry.second.store.get() == store)
            return true;
    return false;
}

// Only the map's reference goes. A queued or running request holds its own pointer, so it can
// still finish on a store that holds() no longer reports.
void HistoryNewsOwner::freeContainer(const std::string& code)
{
    QMutexLocker locker(&m_mapLock);
    if (m_containers.erase(code) == 0)
        throw NewsContainerNotFoundException();
}

void HistoryNewsOwner::freeContainer(const NewsContainer* store)
{
    // The pointer comes from the core and may name a store already freed:
    // it is compared, never followed.
    QMutexLocker locker(&m_mapLock);
    for (auto it = m_containers.begin(); it != m_containers.end(); ++it) {
        if (it->second.store.get() == store) {
            // After two createContainer calls the first release leaves one holder and keeps the
            // store; the second reaches zero and erases the entry.
            if (--it->second.holders <= 0)
                m_containers.erase(it);
            return;
        }
    }
    throw NewsContainerNotFoundException();
}

bool HistoryNewsOwner::requestHistory(const std::string& code, const DateRange& range)
{
    const ContainerPtr store = findContainer(code);
    if (!store)
        return false;
    const DateRange addition = store->getAddition(range);
    // A reversed range is how getAddition's result shows that nothing is lacking; equal ends still
    // count as a request.
    if (addition.to < addition.from)
        return false;
    {
        // The lock covers only the push and is released before the wake, so the worker can take
        // the queue at once.
        QMutexLocker locker(&m_queueLock);
        m_queue.push_back(Request{store, addition});
    }
    m_thread.wake();
    return true;
}

void HistoryNewsOwner::setServers(const std::list<RemoteAddress>& servers)
{
    m_client->session()->setServers(fx_common::RemoteSession::AddressList(servers.begin(), servers.end()));
}

// Counts waiting requests only; the running one has already left the queue.
std::size_t HistoryNewsOwner::queuedJobs() const
{
    QMutexLocker locker(&m_queueLock);
    return m_queue.size();
}

// ---- the client's owner (worker thread) ---------------------------------------

std::string HistoryNewsOwner::getLogin() const
{
    return NewsClient::currentLogin();
}

std::string HistoryNewsOwner::getPassword() const
{
    return std::string();
}

std::string HistoryNewsOwner::getLanguage() const
{
    // The language belongs to the request being served, so it is empty when idle. The null check
    // matters because a std::string cannot be built from a null pointer.
    const ContainerPtr store = m_store;
    return store && m_mode.load() != IDLE && store->languageCode() ? store->languageCode() : std::string();
}

std::string HistoryNewsOwner::getCharset() const
{
    const ContainerPtr store = m_store;
    return store && m_mode.load() != IDLE && store->decoder().language().charset ? store->decoder().language().charset
                                                                                 : std::string();
}

void HistoryNewsOwner::cron()
{
    std::vector<NewsPtr> notices;
    {
        // The notices are swapped out so that bodyDone, which may run the completion callback,
        // works without the lock. A callback that queues another request would otherwise block on
        // it.
        QMutexLocker locker(&m_queueLock);
        notices.swap(m_notices);
    }
    for (const NewsPtr& news : notices)
        bodyDone(news);
    // Checked after the notices: when one of them completes the running request, the next one
    // starts in this same pass.
    if (m_mode.load() != IDLE)
        return;
    Request next;
    {
        QMutexLocker locker(&m_queueLock);
        if (m_queue.empty())
            return;
        next = m_queue.front();
        m_queue.pop_front();
    }
    startHist(next.store, next.range);
}

void HistoryNewsOwner::startHist(const ContainerPtr& store, const DateRange& range)
{
    const bool fromIdle = m_mode.load() == IDLE;
    m_store = store;
    m_range = range;
    m_connected = false;
    m_pending.clear();
    m_mode.store(HIST);
    if (fromIdle) {
        // Permission has to be given before start(), since the client's _start does nothing
        // without it. Mode and range are already set by then for onConnected to use.
        m_allowed.store(true);
        m_client->start();
    }
}

// Also serves reconnects: as long as the mode is HIST, every new connection asks for m_range
// again, so a request cut off halfway is repeated.
void HistoryNewsOwner::onConnected()
{
    if (m_mode.load() != HIST)
        return;
    m_connected = true;
    m_client->addHistJob(m_range);
}

void HistoryNewsOwner::onDisconnected()
{
    switch (m_mode.load()) {
    case HIST:
        m_connected = false;
        break;
    case BODIES: {
        // The bodies asked for are lost with the connection: the history
        // starts again from the earliest headline still missing its body.
        QDateTime from = m_range.from;
        bool found = false;
        for (const NewsPtr& news : m_pending) {
            const QDateTime time = news->getDateTime();
            // A body can be loaded while its notice still waits for cron, so being pending does
            // not prove it missing. If 05:00 and 09:00 are missing in a range from 00:00 to 24:00,
            // the range restarts at 05:00 and asks for 19 headlines instead of 24.
            if (!news->isBodyLoaded() && time.isValid() && (!found || time < from)) {
                from = time;
                found = true;
            }
        }
        if (!found)
            from = m_range.from;
        m_pending.clear();
        m_connected = false;
        m_range.from = from;
        m_mode.store(HIST);
        break;
    }
    case IDLE:
        break;
    }
}

NewsPtr HistoryNewsOwner::storeLine(const std::string& line)
{
    // Lines are taken only during the headline phase; in the other modes they are dropped and the
    // result is null.
    if (m_mode.load() != HIST || !m_store)
        return NewsPtr();
    return m_store->createNews(line);
}

void HistoryNewsOwner::addHistoryNews(const std::string&, const std::string& line)
{
    storeLine(line);
}

// The headline takes its made-up time before it is stored: the store keeps
// its list in time order and its ends give the span that later requests are
// measured against, and a line fetched again merges with the one held.
void HistoryNewsOwner::addFakeNews(const std::string& line, const QDateTime& time)
{
    if (m_mode.load() != HIST || !m_store)
        return;
    // The unique_ptr frees a headline that turns out invalid; a valid one is handed to the store
    // by release().
    auto news = std::make_unique<News>(line, m_store.get());
    if (!news->isValid())
        return;
    news->setDateTime(time);
    m_store->addNews(news.release());
}

void HistoryNewsOwner::onHistoryReceived()
{
    if (m_mode.load() != HIST)
        return;
    enterBodies();
}

void HistoryNewsOwner::enterBodies()
{
    m_mode.store(BODIES);
    m_pending.clear();
    if (!m_store) {
        complete();
        return;
    }
    // Every headline of the range, wherever the list holds it.
    std::vector<NewsPtr> wanted;
    {
        // The headlines are picked under the store's lock and asked for after it is released, so
        // the client is not called with the lock held. Both ends of the range are included, and
        // headlines held from earlier requests count too if their body is missing.
        QMutexLocker locker(&m_store->lock());
        for (const NewsPtr& news : m_store->headlines()) {
            const QDateTime time = news->getDateTime();
            if (time < m_range.from || m_range.to < time)
                continue;
            if (news->isValid() && news->hasBody() && !news->isBodyLoaded())
                wanted.push_back(news);
        }
    }
    for (const NewsPtr& news : wanted) {
        logInfo("HistoryNewsOwner::downloadNewsBody", 5);
        m_pending.push_back(news);
        m_client->addJobGet(news);
    }
    // With no body to wait for, no notice would ever end the request, so it ends here.
    if (m_pending.empty())
        complete();
}

// Only leaves a notice and wakes the worker, because m_pending belongs to the worker thread.
void HistoryNewsOwner::onNewsBodyReceived(const NewsPtr& news)
{
    QMutexLocker locker(&m_queueLock);
    m_notices.push_back(news);
    m_thread.wake();
}

// A missed body counts as answered; otherwise it would keep the request open and block the queue
// behind it.
void HistoryNewsOwner::onNewsBodyMissed(const NewsPtr& news)
{
    onNewsBodyReceived(news);
}

// Notices that come outside BODIES, or for a headline no longer pending, such as after a
// disconnect cleared the list, are ignored.
void HistoryNewsOwner::bodyDone(const NewsPtr& news)
{
    if (m_mode.load() != BODIES)
        return;
    auto found = std::find(m_pending.begin(), m_pending.end(), news);
    if (found == m_pending.end())
        return;
    m_pending.erase(found);
    if (m_pending.empty())
        complete();
}

void HistoryNewsOwner::complete()
{
    logInfo("HistoryNewsOwner::onRequestComplete in", 0);
    // The local pointer keeps the store for the callback after m_store is cleared.
    const ContainerPtr store = m_store;
    m_store.reset();
    m_pending.clear();
    // IDLE is set before the stop, so an onDisconnected arriving during it does not rewind the
    // finished request. The completion runs last, when the owner is ready for the next request.
    m_mode.store(IDLE);
    m_allowed.store(false);
    m_client->stop();
    if (store && m_completion)
        m_completion(store);
    logInfo("HistoryNewsOwner::onRequestComplete out", 0);
}

} // namespace fx_news
