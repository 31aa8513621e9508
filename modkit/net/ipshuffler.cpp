/*
 * Resolves a server name to IPv4 addresses, orders them so that neighbouring attempts tend to
 * reach different networks, and hands them out one by one. getNextAddress drives it: an empty list
 * leads to initialize, which runs fillServersList and randomizeServersList, while a used-up list
 * is cleared and reported by an exception, so the following call resolves afresh. List and cursor
 * are guarded by m_lock, which is released during the name lookup. Random draws come from one
 * shared source unless setRandomSource supplied another.
 */
#include "modkit/net/ipshuffler.h"

#include <QMutexLocker>

#include <arpa/inet.h>
#include <netdb.h>

#include <cstring>
#include <ctime>

namespace fx_common {

// ---- RandomSource

RandomSource::RandomSource() : m_engine(std::random_device{}() ^ uint32_t(time(nullptr)))
{
}

RandomSource::RandomSource(uint32_t seed) : m_engine(seed)
{
}

unsigned RandomSource::below(unsigned n)
{
    if (n == 0)
        return 0;
    // A draw changes the engine's state, and the global source serves shufflers on several
    // threads.
    std::lock_guard<std::mutex> lock(m_mutex);
    return unsigned(m_engine() % n);
}

std::shared_ptr<RandomSource> RandomSource::global()
{
    static std::shared_ptr<RandomSource> source = std::make_shared<RandomSource>();
    return source;
}

// ---- IpShuffler

IpShuffler::IpShuffler() : m_position(0), m_advanced(false), m_random(RandomSource::global())
{
}

IpShuffler::IpShuffler(const RemoteAddress& address)
    : m_address(address), m_position(0), m_advanced(false), m_random(RandomSource::global())
{
}

// The copy takes over the address list but starts again at its first entry, whereas assignment
// keeps the cursor. A vector of shufflers that grows copies its elements this way, as the class
// has no move constructor.
IpShuffler::IpShuffler(const IpShuffler& other) : m_position(0), m_advanced(false)
{
    QMutexLocker lock(&other.m_lock);
    m_address = other.m_address;
    m_list = other.m_list;
    m_random = other.m_random;
}

// Copies through locals so that the two locks are never held together; a = b and b = a on two
// threads would otherwise be able to deadlock.
IpShuffler& IpShuffler::operator=(const IpShuffler& other)
{
    if (this == &other)
        return *this;
    RemoteAddress address;
    AddressList list;
    int position;
    bool advanced;
    std::shared_ptr<RandomSource> random;
    {
        QMutexLocker lock(&other.m_lock);
        address = other.m_address;
        list = other.m_list;
        position = other.m_position;
        advanced = other.m_advanced;
        random = other.m_random;
    }
    QMutexLocker lock(&m_lock);
    m_address = address;
    m_list = list;
    m_position = position;
    m_advanced = advanced;
    m_random = random;
    return *this;
}

void IpShuffler::setRandomSource(const std::shared_ptr<RandomSource>& source)
{
    QMutexLocker lock(&m_lock);
    m_random = source ? source : RandomSource::global();
}

bool IpShuffler::isEmpty() const
{
    QMutexLocker lock(&m_lock);
    return m_list.empty();
}

unsigned IpShuffler::getRandomTo(unsigned n)
{
    std::shared_ptr<RandomSource> random;
    {
        QMutexLocker lock(&m_lock);
        // The local pointer keeps the source alive for the draw even if setRandomSource replaces
        // it meanwhile.
        random = m_random;
    }
    return random->below(n);
}

int IpShuffler::fillServersList(AddressList& out)
{
    RemoteAddress configured;
    {
        QMutexLocker lock(&m_lock);
        configured = m_address;
    }
    // getaddrinfo is safe on several worker threads at once.
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    // Without a socket type the resolver may return the same address once for each type, which
    // would put duplicates in the list.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (::getaddrinfo(configured.hostAscii(), nullptr, &hints, &result) != 0 || !result) {
        if (result)
            ::freeaddrinfo(result);
        return 0;
    }
    int count = 0;
    for (addrinfo* entry = result; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || !entry->ai_addr)
            continue;
        sockaddr_in address;
        std::memcpy(&address, entry->ai_addr, sizeof(address));
        address.sin_family = AF_INET;
        // The lookup names no service, so the port has to come from the configured server; only
        // its low 16 bits count, so 65616 becomes 80.
        address.sin_port = htons(uint16_t(configured.port() & 0xffff));
        out.push_back(RemoteAddress(address));
        ++count;
    }
    ::freeaddrinfo(result);
    return count;
}

// The text before the third dot: a.b.c.d gives a.b.c. A host with fewer than three dots is its own
// key and so groups only with equal hosts.
static std::string colocationKey(const RemoteAddress& address)
{
    const std::string host = address.hostAscii();
    size_t dots = 0;
    for (size_t i = 0; i < host.size(); ++i) {
        if (host[i] == '.' && ++dots == 3)
            return host.substr(0, i);
    }
    return host;
}

void IpShuffler::splitListByColocations(GroupList& groups, const AddressList& list)
{
    for (const RemoteAddress& entry : list) {
        const std::string key = colocationKey(entry);
        bool placed = false;
        for (AddressList& group : groups) {
            // Comparing with the first entry is enough, because a group only ever receives entries
            // with that entry's key.
            if (!group.empty() && colocationKey(group.front()) == key) {
                group.push_back(entry);
                placed = true;
            }
        }
        if (!placed)
            groups.push_back(AddressList(1, entry));
    }
    for (AddressList& group : groups)
        group = oldRandomizeCollocation(group);
}

// Draws entries without replacement and leaves the passed group empty. If the first draw picks
// index 0 it is repeated once, so the resolver's first address leads less often: in a group of
// two, about one time in four instead of one in two.
IpShuffler::AddressList IpShuffler::oldRandomizeCollocation(AddressList& group)
{
    AddressList result;
    bool first = true;
    while (!group.empty()) {
        unsigned k = getRandomTo(unsigned(group.size()));
        if (first && group.size() > 1 && k == 0)
            k = getRandomTo(unsigned(group.size()));
        first = false;
        result.push_back(group[k]);
        group.erase(group.begin() + k);
    }
    return result;
}

void IpShuffler::randomizeServersList(AddressList& list)
{
    if (list.size() < 2)
        return;
    GroupList groups;
    splitListByColocations(groups, list);
    AddressList result;
    bool more = true;
    // Each round takes one address from every group that still has some: groups A1 A2 A3 and B1
    // give A1 B1 A2 A3. The rotation below then moves the start, with k = 1 to B1 A2 A3 A1.
    while (more) {
        more = false;
        for (AddressList& group : groups) {
            if (group.empty())
                continue;
            result.push_back(group.front());
            group.erase(group.begin());
            if (!group.empty())
                more = true;
        }
    }
    const unsigned k = getRandomTo(unsigned(result.size()));
    for (unsigned i = 0; i < k; ++i) {
        result.push_back(result.front());
        result.erase(result.begin());
    }
    list = result;
}

RemoteAddress IpShuffler::initialize()
{
    RemoteAddress configured;
    {
        QMutexLocker lock(&m_lock);
        configured = m_address;
    }
    AddressList list;
    if (configured.isValid() && configured.isUnresolved()) {
        if (fillServersList(list) > 0)
            randomizeServersList(list);
    }
    // A dotted address, an unset one and a failed lookup all end here with the configured entry
    // alone, so the list is never stored empty.
    if (list.empty())
        list.push_back(configured);
    QMutexLocker lock(&m_lock);
    m_list = list;
    m_position = 0;
    m_advanced = false;
    if (m_list.empty())
        throw IpShufflerException("getCurrentServer");
    return m_list.front();
}

// The cursor on the last entry means the list is used up. With three entries the calls return
// entry 0 from initialize, then 0, 1 and 2, and the fifth throws and clears the list; the sixth
// resolves again. With one entry every second call throws.
RemoteAddress IpShuffler::getNextAddress()
{
    if (isEmpty())
        return initialize();
    QMutexLocker lock(&m_lock);
    if (m_list.empty())
        throw IpShufflerException("getCurrentServer");
    if (m_position >= int(m_list.size()) - 1) {
        m_list.clear();
        m_position = 0;
        m_advanced = false;
        throw IpShufflerException("getNextAddres@2");
    }
    if (m_advanced)
        ++m_position;
    m_advanced = true;
    return m_list[size_t(m_position)];
}

RemoteAddress IpShuffler::getCurrentServer()
{
    QMutexLocker lock(&m_lock);
    if (m_list.empty())
        throw IpShufflerException("getCurrentServer");
    return m_list[size_t(m_position)];
}

std::string IpShuffler::getCurrentIpAdress() const
{
    QMutexLocker lock(&m_lock);
    if (m_list.empty() || m_position >= int(m_list.size()) - 1)
        throw IpShufflerException("getCurrentIpAdress()");
    return m_list[size_t(m_position)].hostAscii();
}

void IpShuffler::listIps(std::list<std::string>& out) const
{
    QMutexLocker lock(&m_lock);
    for (const RemoteAddress& entry : m_list)
        out.push_back(entry.hostAscii());
}

std::string IpShuffler::getDomainName() const
{
    // Needed even for this read, since hostAscii rewrites a buffer inside m_address.
    QMutexLocker lock(&m_lock);
    return m_address.hostAscii();
}

void IpShuffler::setServer(const RemoteAddress& address)
{
    QMutexLocker lock(&m_lock);
    m_address = address;
    m_list.clear();
    m_position = 0;
    m_advanced = false;
}

void IpShuffler::reset()
{
    setServer(RemoteAddress());
}

} // namespace fx_common
