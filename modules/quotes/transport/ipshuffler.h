// One configured quote server: its host resolved to every IPv4 address,
// ordered so that consecutive attempts go to different networks, and handed
// out one after the other until the list is used up.
#pragma once

#include "modkit/net/remoteaddress.h"

#include <QRecursiveMutex>
#include <QString>

#include <functional>
#include <random>
#include <vector>

#include <netinet/in.h>

namespace quotes {

class IpShuffler
{
public:
    // Resolves a host name to its IPv4 addresses (network order); empty when
    // the name does not resolve.
    using Resolver = std::function<std::vector<in_addr_t>(const QString& host)>;

    IpShuffler();
    IpShuffler(const IpShuffler& other);
    IpShuffler& operator=(const IpShuffler& other);

    void setServer(const RemoteAddress& address);
    void initialize();
    RemoteAddress startAddressEnumeration();
    RemoteAddress getNextAddress();
    RemoteAddress getCurrentServer();
    QString getCurrentIpAdress();
    void listIpsToString(QString& out);
    bool isEmpty();
    void reset();
    bool isResolved();
    void markUnresolved();
    const QString& host() const { return m_host; }
    unsigned port() const { return m_port; }

    int fillServersList(std::vector<RemoteAddress>& out);
    void randomizeServersList(std::vector<RemoteAddress>& list);
    static void splitListByColocations(std::vector<std::vector<RemoteAddress>>& groups,
                                       const std::vector<RemoteAddress>& list);
    std::vector<RemoteAddress> oldRandomizeCollocation(std::vector<RemoteAddress>& list);
    int getRandomTo(int n);
    void seed(unsigned value) { m_random.seed(value); }

    // The name service used by every shuffler (getaddrinfo when unset).
    static void setResolver(Resolver resolver);
    static std::vector<in_addr_t> systemResolve(const QString& host);

private:
    int clampedPosition() const;

    QString m_host;
    unsigned m_port = 0;
    mutable QRecursiveMutex m_mutex;
    std::vector<RemoteAddress> m_list;
    int m_position = 0;
    bool m_started = false;
    bool m_resolved = false;
    std::mt19937 m_random;
};

} // namespace quotes
