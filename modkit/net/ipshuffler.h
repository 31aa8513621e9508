// One configured server turned into the ordered list of addresses that
// connection attempts walk through: resolved, grouped by co-location (same
// first three octets), shuffled, interleaved and rotated.
#pragma once

#include "modkit/net/fxexception.h"
#include "modkit/net/remoteaddress.h"

#include <QRecursiveMutex>

#include <list>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace fx_common {

// The random source of the shuffling: one engine seeded once, shared under a
// lock; tests give a shuffler a source with a fixed seed.
class RandomSource
{
public:
    RandomSource();
    explicit RandomSource(uint32_t seed);
    unsigned below(unsigned n);
    static std::shared_ptr<RandomSource> global();

private:
    std::mutex m_mutex;
    std::mt19937 m_engine;
};

class IpShuffler
{
public:
    typedef std::vector<RemoteAddress> AddressList;
    typedef std::list<AddressList> GroupList;

    IpShuffler();
    explicit IpShuffler(const RemoteAddress& address);
    IpShuffler(const IpShuffler& other);
    IpShuffler& operator=(const IpShuffler& other);

    void setRandomSource(const std::shared_ptr<RandomSource>& source);

    bool isEmpty() const;
    RemoteAddress initialize();
    RemoteAddress getNextAddress();
    RemoteAddress getCurrentServer();
    std::string getCurrentIpAdress() const;
    void listIps(std::list<std::string>& out) const;
    std::string getDomainName() const;
    void setServer(const RemoteAddress& address);
    void reset();

    int fillServersList(AddressList& out);
    void randomizeServersList(AddressList& list);
    void splitListByColocations(GroupList& groups, const AddressList& list);
    AddressList oldRandomizeCollocation(AddressList& group);
    unsigned getRandomTo(unsigned n);

    const RemoteAddress& configuredAddress() const { return m_address; }

private:
    RemoteAddress m_address;
    AddressList m_list;
    mutable QRecursiveMutex m_lock;
    int m_position;
    bool m_advanced;
    std::shared_ptr<RandomSource> m_random;
};

} // namespace fx_common
