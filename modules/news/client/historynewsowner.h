// The chart news stores, one per language, and the coordinator that fetches
// a requested time range's headlines and bodies into them through its own
// history client, one request at a time, then has the module announce the
// rebuilt array.
#pragma once

#include "modkit/net/fxexception.h"
#include "modkit/net/remoteaddress.h"
#include "modules/news/model/daterange.h"
#include "modules/news/model/newscontainer.h"

#include <QMutex>

#include <deque>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace fx_news {

class NewsContainerNotFoundException : public FxQuarneException
{
public:
    NewsContainerNotFoundException() : FxQuarneException("freeContainer") {}
};

class HistoryNewsOwner
{
public:
    using ContainerPtr = std::shared_ptr<NewsContainer>;

    HistoryNewsOwner();
    virtual ~HistoryNewsOwner();
    HistoryNewsOwner(const HistoryNewsOwner&) = delete;
    HistoryNewsOwner& operator=(const HistoryNewsOwner&) = delete;

    // GUI thread.
    ContainerPtr createContainer(const std::string& code, void* dpaHandle);
    ContainerPtr findContainer(const std::string& code) const;
    // Throws NewsContainerNotFoundException when the map does not hold it.
    void freeContainer(const std::string& code);
    void freeContainer(const NewsContainer* store);
    bool holds(const NewsContainer* store) const;
    // Queues the part of the range the store still lacks; nothing for a
    // language without store or a covered range. Answers whether a job was queued.
    bool requestHistory(const std::string& code, const DateRange& range);
    void setServers(const std::list<RemoteAddress>& servers);
    std::size_t queuedJobs() const;

private:
    struct Request
    {
        ContainerPtr store;
        DateRange range;
    };

    mutable QMutex m_mapLock;
    std::unordered_map<std::string, ContainerPtr> m_containers{11};
    mutable QMutex m_queueLock;
    std::deque<Request> m_queue;
    std::list<RemoteAddress> m_servers;
};

} // namespace fx_news
