// The pending price requests of the deal desk: one operation per request,
// in creation order, and the list the request thread, the operation thread
// and the connection-closing path share. Deadlines are milliseconds on the
// monotonic clock. Every member of the list is called with its lock held.
#pragma once

#include "modules/dealing/protocol/serverbodies.h"

#include <QRecursiveMutex>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace main_client {
class CMainClient;
}

namespace dl_operation {

enum StateDealOperation { sdoWaitPrice = 1, sdoOffered = 2, sdoFinished = 3 };

class COneDealOperation
{
public:
    COneDealOperation(main_client::CMainClient* client, const wire::RequestNlfQuarne& request, int64_t validityMs,
                      int type, int state, int points, int64_t now);

    main_client::CMainClient* client() const { return m_client; }
    const wire::RequestNlfQuarne& request() const { return m_request; }
    int type() const { return m_type; }
    int state() const { return m_state; }
    void setState(int state) { m_state = state; }
    int64_t deadline() const { return m_deadline; }
    // The price in points the client was offered; meaningful in state 2 and after.
    int offeredPoints() const { return m_points; }

    // The offer went out now at these points.
    void offered(int points, int64_t now);
    // Offered and its deadline has come.
    bool ControlTime(int64_t now) const { return m_state == sdoOffered && now >= m_deadline; }
    // Offered, not expired, for this dealing code at exactly this rate.
    bool acceptsDeal(uint8_t instrumentId, double rate, int64_t now) const;

private:
    main_client::CMainClient* m_client;
    wire::RequestNlfQuarne m_request;
    int64_t m_validityMs;
    int64_t m_deadline;
    int m_type;
    int m_state;
    int m_points;
};

class CListOperation
{
public:
    explicit CListOperation(QRecursiveMutex& mutex) : m_mutex(mutex) {}
    CListOperation(const CListOperation&) = delete;
    CListOperation& operator=(const CListOperation&) = delete;

    QRecursiveMutex& mutex() { return m_mutex; }

    COneDealOperation& addOperation(main_client::CMainClient* client, const wire::RequestNlfQuarne& request,
                                    int64_t validityMs, int type, int state, int points, int64_t now);
    // The client's first operation, whatever its state; null when none.
    COneDealOperation* findOperator(const main_client::CMainClient* client) const;
    // The client's oldest operation that takes this deal; null when none.
    COneDealOperation* findOffer(const main_client::CMainClient* client, uint8_t instrumentId, double rate,
                                 int64_t now) const;
    void DeleteOperationForClient(const main_client::CMainClient* client);
    // The client's operations not finished yet, and the oldest of them (null when none).
    int openCount(const main_client::CMainClient* client) const;
    COneDealOperation* oldestOpen(const main_client::CMainClient* client) const;
    // Drops every finished operation.
    void DoDeadFinish();
    int count() const { return int(m_operations.size()); }
    COneDealOperation* operator[](int index) const;

private:
    QRecursiveMutex& m_mutex;
    std::vector<std::unique_ptr<COneDealOperation>> m_operations;
};

// The refreshes that follow a deal after its pause, in due order. The
// operation thread sends those that are due; their packets are built then.
class CRefreshList
{
public:
    struct Refresh
    {
        main_client::CMainClient* client;
        int64_t due;
        bool userInfo; // 213 after the balance and the positions
    };

    // Stays behind every refresh due no later, so one client's refreshes
    // keep the order of its deals.
    void schedule(main_client::CMainClient* client, int64_t due, bool userInfo);
    std::vector<Refresh> takeDue(int64_t now);
    // When the next refresh is due; -1 when none waits.
    int64_t nextDue() const;
    size_t count() const;

private:
    mutable std::mutex m_mutex;
    std::deque<Refresh> m_refreshes;
};

} // namespace dl_operation
