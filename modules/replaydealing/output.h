// The output path: an answer goes out at once when the socket takes it;
// what it does not take waits, per destination, for the output thread, and
// every later answer to that destination queues behind it.
#pragma once

#include <QByteArray>
#include <QRecursiveMutex>

#include <memory>
#include <string>
#include <vector>

namespace main_client {
class CMainClient;
}
namespace dealingClient {
class CDealingClientOnSocket;
}

namespace owner_out {

enum Role { roleDealer = 0, roleData = 1, roleNone = 3 };

class COwnerClient
{
public:
    COwnerClient() = default;
    COwnerClient(main_client::CMainClient* account, int role) : m_account(account), m_role(role) {}

    bool operator==(const COwnerClient& other) const { return m_account == other.m_account && m_role == other.m_role; }
    main_client::CMainClient* account() const { return m_account; }
    int role() const { return m_role; }

    // The connection of that role; null without account or for another role.
    // SocketExistException when the account has none of that role.
    dealingClient::CDealingClientOnSocket* getCurrentSocket() const;
    // Bytes the connection took now; SocketOwnerException when it is gone.
    unsigned long OutData(const char* bytes, unsigned long length) const;

private:
    main_client::CMainClient* m_account = nullptr;
    int m_role = roleNone;
};

} // namespace owner_out

namespace query_out {

class CBaseOutQuery
{
public:
    enum State { stEmpty = 0, stPending = 1, stFinished = 2 };
    CBaseOutQuery(const owner_out::COwnerClient& destination, const char* bytes, size_t length);

    void IncrementBuff(const char* bytes, size_t length);
    void outBufer();
    size_t pending() const { return m_buffer.size() - m_start; }
    const owner_out::COwnerClient& destination() const { return m_destination; }
    int state() const { return m_state; }

private:
    owner_out::COwnerClient m_destination;
    // Sent bytes stay at the front until half the buffer is sent.
    std::string m_buffer;
    size_t m_start = 0;
    int m_state = stPending;
};

class CListOutQuery
{
public:
    explicit CListOutQuery(size_t cap) : m_cap(cap) {}
    CListOutQuery(const CListOutQuery&) = delete;
    CListOutQuery& operator=(const CListOutQuery&) = delete;

    void addOutData(const owner_out::COwnerClient& destination, const char* bytes, size_t length);
    void addOutData(const owner_out::COwnerClient& destination, const QByteArray& bytes)
    {
        addOutData(destination, bytes.constData(), size_t(bytes.size()));
    }
    // Drops the pending output of the destination.
    void DelQuery(const owner_out::COwnerClient& destination);
    // One pass of the output thread; true when output still waits.
    bool flush();
    size_t count() const;

    QRecursiveMutex& mutex() { return m_mutex; }

private:
    CBaseOutQuery* findQuery(const owner_out::COwnerClient& destination);
    // Too much waits for a peer that does not read: its connection closes
    // and what waited is dropped.
    void overflow(const owner_out::COwnerClient& destination);

    size_t m_cap;
    std::vector<std::unique_ptr<CBaseOutQuery>> m_entries;
    mutable QRecursiveMutex m_mutex;
};

} // namespace query_out
