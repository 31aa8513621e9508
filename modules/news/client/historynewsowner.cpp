#include "modules/news/client/historynewsowner.h"

#include <QMutexLocker>

namespace fx_news {

HistoryNewsOwner::HistoryNewsOwner() = default;

HistoryNewsOwner::~HistoryNewsOwner() = default;

HistoryNewsOwner::ContainerPtr HistoryNewsOwner::createContainer(const std::string& code, void* dpaHandle)
{
    QMutexLocker locker(&m_mapLock);
    auto found = m_containers.find(code);
    if (found != m_containers.end())
        return found->second;
    auto store = std::make_shared<NewsContainer>(code, NewsContainer::CHART, dpaHandle, 0);
    m_containers.emplace(code, store);
    return store;
}

HistoryNewsOwner::ContainerPtr HistoryNewsOwner::findContainer(const std::string& code) const
{
    QMutexLocker locker(&m_mapLock);
    auto found = m_containers.find(code);
    return found == m_containers.end() ? ContainerPtr() : found->second;
}

void HistoryNewsOwner::freeContainer(const std::string& code)
{
    QMutexLocker locker(&m_mapLock);
    if (m_containers.erase(code) == 0)
        throw NewsContainerNotFoundException();
}

void HistoryNewsOwner::freeContainer(const NewsContainer* store)
{
    QMutexLocker locker(&m_mapLock);
    for (auto it = m_containers.begin(); it != m_containers.end(); ++it) {
        if (it->second.get() == store) {
            m_containers.erase(it);
            return;
        }
    }
    throw NewsContainerNotFoundException();
}

bool HistoryNewsOwner::holds(const NewsContainer* store) const
{
    QMutexLocker locker(&m_mapLock);
    for (const auto& entry : m_containers)
        if (entry.second.get() == store)
            return true;
    return false;
}

bool HistoryNewsOwner::requestHistory(const std::string& code, const DateRange& range)
{
    const ContainerPtr store = findContainer(code);
    if (!store)
        return false;
    const DateRange addition = store->getAddition(range);
    if (addition.to < addition.from)
        return false;
    QMutexLocker locker(&m_queueLock);
    m_queue.push_back(Request{store, addition});
    return true;
}

void HistoryNewsOwner::setServers(const std::list<RemoteAddress>& servers)
{
    m_servers = servers;
}

std::size_t HistoryNewsOwner::queuedJobs() const
{
    QMutexLocker locker(&m_queueLock);
    return m_queue.size();
}

} // namespace fx_news
