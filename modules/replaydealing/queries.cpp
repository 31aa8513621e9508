/*
 * Keeps waiting requests in arrival order behind one recursive mutex and signals their arrival
 * through a second mutex and a flag, so a thread asleep in the wait does not hold up those who
 * queue or drop requests.
 */
#include "modules/replaydealing/queries.h"

#include <QMutexLocker>

#include <chrono>

namespace base_query {

CListQuery::~CListQuery()
{
    QMutexLocker lock(&m_mutex);
    m_queries.clear();
}

void CListQuery::addQuery(std::unique_ptr<CBaseQuery> query)
{
    {
        QMutexLocker lock(&m_mutex);
        m_queries.push_back(std::move(query));
    }
    // Called after the queue lock is released, so the woken thread need not wait for it here.
    wake();
}

std::unique_ptr<CBaseQuery> CListQuery::takeFirstQuery()
{
    QMutexLocker lock(&m_mutex);
    if (m_queries.empty())
        return nullptr;
    std::unique_ptr<CBaseQuery> first = std::move(m_queries.front());
    m_queries.pop_front();
    return first;
}

void CListQuery::DelQueryForSocket(const dealingClient::CDealingClientOnSocket* connection)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_queries.begin(); it != m_queries.end();) {
        if ((*it)->CheckAuthorize(connection))
            it = m_queries.erase(it);
        else
            ++it;
    }
}

size_t CListQuery::count() const
{
    QMutexLocker lock(&m_mutex);
    return m_queries.size();
}

void CListQuery::waitForQuery(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_signalMutex);
    if (milliseconds < 0)
        m_signal.wait(lock, [this] { return m_signalled; });
    else
        m_signal.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_signalled; });
    // Several wake-ups before this point merge into one, so the caller must take requests until it
    // gets null, not one per wait.
    m_signalled = false;
}

void CListQuery::wake()
{
    {
        std::lock_guard<std::mutex> lock(m_signalMutex);
        m_signalled = true;
    }
    m_signal.notify_all();
}

} // namespace base_query
