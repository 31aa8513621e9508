// Requests: every understood packet, copied with the connection it came on,
// waits in one queue and is served on the request thread in arrival order.
#pragma once

#include <QByteArray>
#include <QRecursiveMutex>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace dealingClient {
class CDealingClientOnSocket;
}

namespace base_query {

class CBaseQuery
{
public:
    CBaseQuery(int type, const unsigned char* body, int length, dealingClient::CDealingClientOnSocket* connection,
               int role)
        : m_type(type), m_body(reinterpret_cast<const char*>(body), body ? length : 0), m_connection(connection),
          m_role(role)
    {
    }
    virtual ~CBaseQuery() = default;

    int type() const { return m_type; }
    const QByteArray& body() const { return m_body; }
    const unsigned char* bodyData() const { return reinterpret_cast<const unsigned char*>(m_body.constData()); }
    int bodyLength() const { return m_body.size(); }
    dealingClient::CDealingClientOnSocket* connection() const { return m_connection; }
    int role() const { return m_role; }
    // The request came on that connection.
    bool CheckAuthorize(const dealingClient::CDealingClientOnSocket* connection) const
    {
        return m_connection == connection;
    }

private:
    int m_type;
    QByteArray m_body;
    dealingClient::CDealingClientOnSocket* m_connection;
    int m_role;
};

class CListQuery
{
public:
    CListQuery() = default;
    CListQuery(const CListQuery&) = delete;
    CListQuery& operator=(const CListQuery&) = delete;
    ~CListQuery();

    void addQuery(std::unique_ptr<CBaseQuery> query);
    // Request thread, with the lock held: the next request, or null.
    std::unique_ptr<CBaseQuery> takeFirstQuery();
    // Drops every request that came on the connection.
    void DelQueryForSocket(const dealingClient::CDealingClientOnSocket* connection);
    size_t count() const;
    // Waits until a request is queued, a wake-up came or the time is over;
    // a negative time waits for the first two alone.
    void waitForQuery(int milliseconds);
    void wake();

    // Held by the request thread for the whole of a request, and by the
    // close of a connection.
    QRecursiveMutex& mutex() { return m_mutex; }

private:
    std::deque<std::unique_ptr<CBaseQuery>> m_queries;
    mutable QRecursiveMutex m_mutex;
    std::mutex m_signalMutex;
    std::condition_variable m_signal;
    bool m_signalled = false;
};

} // namespace base_query
