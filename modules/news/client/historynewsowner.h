// The chart news stores, one per language, and the coordinator that fetches
// a requested range's headlines and then their bodies into them through its
// own history client, one request at a time, and then has the rebuilt array
// announced. Requests queue on the GUI thread; everything else runs on the
// news worker thread.
#pragma once

#include "modkit/net/fxexception.h"
#include "modkit/net/remoteaddress.h"
#include "modules/news/client/historynewsclient.h"
#include "modules/news/model/daterange.h"
#include "modules/news/model/newscontainer.h"

#include <QMutex>

#include <atomic>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace fx_common {
class ProxyConnector;
class WorkingThread;
} // namespace fx_common

namespace fx_news {

class NewsContainerNotFoundException : public FxQuarneException
{
public:
    NewsContainerNotFoundException() : FxQuarneException("freeContainer") {}
};

class HistoryNewsOwner : public HistoryNewsClient::Owner
{
public:
    using ContainerPtr = std::shared_ptr<NewsContainer>;
    // Told, on the worker thread, that a request for the store has completed.
    using Completion = std::function<void(const ContainerPtr&)>;
    enum Mode { IDLE, HIST, BODIES };

    HistoryNewsOwner(fx_common::WorkingThread& thread, const fx_common::ProxyConnector& connector,
                     const std::list<RemoteAddress>& servers, Completion completion);
    ~HistoryNewsOwner() override;
    HistoryNewsOwner(const HistoryNewsOwner&) = delete;
    HistoryNewsOwner& operator=(const HistoryNewsOwner&) = delete;

    // GUI thread. Every array of a language shares its store: each creation
    // counts one holder more, and the store goes with its last holder.
    ContainerPtr createContainer(const std::string& code, void* dpaHandle);
    ContainerPtr findContainer(const std::string& code) const;
    // Whether the map holds this store; the pointer is compared, never followed.
    bool holds(const NewsContainer* store) const;
    // Throw NewsContainerNotFoundException when the map does not hold it.
    // By code, the store goes whatever holds it; by store, one holder goes.
    void freeContainer(const std::string& code);
    void freeContainer(const NewsContainer* store);
    // Queues the part of the range the store still lacks; nothing for a
    // language without store or a covered range. Answers whether it queued.
    bool requestHistory(const std::string& code, const DateRange& range);
    void setServers(const std::list<RemoteAddress>& servers);
    std::size_t queuedJobs() const;
    Mode mode() const { return m_mode.load(); }
    const std::shared_ptr<HistoryNewsClient>& client() const { return m_client; }

    // The client's owner, on the worker thread.
    unsigned getShortNewsCount() const override { return 0; }
    unsigned getNewsCount() const override { return 0; }
    void onDisconnected() override;
    void onConnected() override;
    std::string getLogin() const override;
    std::string getPassword() const override;
    std::string getLanguage() const override;
    std::string getCharset() const override;
    void addHistoryNews(const std::string& language, const std::string& line) override;
    void addNews(const std::string&, const std::string&) override {}
    // GUI thread (the body is stored there); handled by the next cron.
    void onNewsBodyReceived(const NewsPtr& news) override;
    void onNewsBodyMissed(const NewsPtr& news) override;
    void onHistoryReceived() override;
    void cron() override;
    bool isAllowedToStart() const override { return m_allowed.load(); }
    void addFakeNews(const std::string& line, const QDateTime& time) override;

private:
    struct Request
    {
        ContainerPtr store;
        DateRange range;
    };

    void startHist(const ContainerPtr& store, const DateRange& range);
    void enterBodies();
    void bodyDone(const NewsPtr& news);
    void complete();
    NewsPtr storeLine(const std::string& line);

    fx_common::WorkingThread& m_thread;
    Completion m_completion;
    mutable QMutex m_mapLock;
    struct Held
    {
        ContainerPtr store;
        int holders = 0;
    };
    std::unordered_map<std::string, Held> m_containers{11};
    mutable QMutex m_queueLock;
    std::deque<Request> m_queue;
    std::vector<NewsPtr> m_notices;

    // Worker thread only.
    std::atomic<Mode> m_mode{IDLE};
    ContainerPtr m_store;
    DateRange m_range;
    bool m_connected = false;
    std::vector<NewsPtr> m_pending; // bodies asked for and not yet answered
    std::atomic<bool> m_allowed{false};

    std::shared_ptr<HistoryNewsClient> m_client;
};

} // namespace fx_news
