/*
 * Turns one host name into a shuffled list of addresses and walks through it. setServer() stores
 * the host, initialize() resolves and orders it once, startAddressEnumeration() rewinds and
 * getNextAddress() hands out entries until it throws CIpBottomList. m_resolved guards the list:
 * the getters throw until initialize() has run, and setServer() or markUnresolved() makes the next
 * initialize() look the name up again. The mutex covers the list and the walking position.
 */
#include "modules/quotes/transport/ipshuffler.h"

#include "modules/quotes/transport/quoteexceptions.h"

#include <QMutexLocker>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>

namespace quotes {

namespace {
// One resolver shared by all shufflers, built on first use so that it exists whenever it is asked
// for; while it is empty, fillServersList() falls back to systemResolve().
IpShuffler::Resolver& resolver()
{
    static IpShuffler::Resolver instance;
    return instance;
}

// Gives each shuffler a seed of its own, so that two of them do not shuffle in step.
unsigned seedOnce()
{
    std::random_device device;
    return device();
}
} // namespace

IpShuffler::IpShuffler() : m_random(seedOnce())
{
}

// The walking position is not copied: a copy starts at the first address, with its own random
// sequence. Assignment, in contrast, takes the position over as well.
IpShuffler::IpShuffler(const IpShuffler& other) : m_random(seedOnce())
{
    QMutexLocker lock(&other.m_mutex);
    m_host = other.m_host;
    m_port = other.m_port;
    m_list = other.m_list;
    m_resolved = other.m_resolved;
}

IpShuffler& IpShuffler::operator=(const IpShuffler& other)
{
    if (this == &other)
        return *this;
    QMutexLocker lock(&m_mutex);
    QMutexLocker otherLock(&other.m_mutex);
    m_host = other.m_host;
    m_port = other.m_port;
    m_list = other.m_list;
    m_position = other.m_position;
    m_started = other.m_started;
    m_resolved = other.m_resolved;
    return *this;
}

void IpShuffler::setResolver(Resolver value)
{
    resolver() = std::move(value);
}

std::vector<in_addr_t> IpShuffler::systemResolve(const QString& host)
{
    std::vector<in_addr_t> out;
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    // Without a socket type getaddrinfo() repeats each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.toLatin1().constData(), nullptr, &hints, &result) != 0)
        return out;
    for (addrinfo* entry = result; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || !entry->ai_addr)
            continue;
        const in_addr_t address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
        // Drops repeated addresses but keeps the order of the answer; a repeat would be dialled
        // twice in one walk.
        bool seen = false;
        for (in_addr_t known : out)
            seen = seen || known == address;
        if (!seen)
            out.push_back(address);
    }
    freeaddrinfo(result);
    return out;
}

void IpShuffler::setServer(const RemoteAddress& address)
{
    QMutexLocker lock(&m_mutex);
    m_host = address.host();
    m_port = address.port();
    m_list.clear();
    m_resolved = false;
}

bool IpShuffler::isResolved()
{
    QMutexLocker lock(&m_mutex);
    return m_resolved;
}

void IpShuffler::markUnresolved()
{
    QMutexLocker lock(&m_mutex);
    // The old list stays in place, but getNextAddress() and getCurrentServer() refuse it until
    // initialize() has replaced it.
    m_resolved = false;
}

void IpShuffler::initialize()
{
    QString host;
    unsigned port;
    {
        // The lock ends with this block: a name lookup can block for long, and holding it would
        // stall callers of the other methods.
        QMutexLocker lock(&m_mutex);
        if (m_resolved)
            return;
        host = m_host;
        port = m_port;
    }
    if (host.isEmpty())
        throw IpShufflerException("initialize()");
    std::vector<RemoteAddress> list;
    const QByteArray ascii = host.toLatin1();
    // inet_addr() accepts a dotted address, which then needs no lookup. A name without any address
    // falls through to the single entry built from the host text, so the list is not empty after
    // this method.
    if (inet_addr(ascii.constData()) == INADDR_NONE && fillServersList(list) > 0)
        randomizeServersList(list);
    if (list.empty())
        list.emplace_back(ascii.constData(), port);
    QMutexLocker lock(&m_mutex);
    m_list = std::move(list);
    m_started = false;
    m_resolved = true;
    m_position = 0;
}

RemoteAddress IpShuffler::startAddressEnumeration()
{
    initialize();
    QMutexLocker lock(&m_mutex);
    // Clearing m_started makes the next getNextAddress() return this same front entry, not the
    // second one.
    m_started = false;
    m_position = 0;
    if (m_list.empty())
        throw IpShufflerException("getCurrentServer");
    return m_list.front();
}

RemoteAddress IpShuffler::getNextAddress()
{
    QMutexLocker lock(&m_mutex);
    if (!m_resolved)
        throw IpShufflerException("getNextAddres()");
    if (m_list.empty())
        throw IpShufflerException("getCurrentServer");
    if (m_position < 0)
        m_position = 0;
    // m_started tells the first call, which hands out the current entry, from later ones, which
    // advance first. After a rewind, three addresses give index 0, 1 and 2, and the fourth call
    // throws with the position back at 0; a single address is given once, then the next call
    // throws.
    if (m_position >= int(m_list.size()) - 1) {
        m_position = 0;
        if (m_started)
            throw CIpBottomList("bottom list");
    } else if (m_started) {
        ++m_position;
    }
    m_started = true;
    return m_list[size_t(m_position)];
}

// The caller holds the lock and has checked that the list is not empty, since 0 is the answer for
// an empty one too.
int IpShuffler::clampedPosition() const
{
    if (m_position < 0 || m_position >= int(m_list.size()))
        return 0;
    return m_position;
}

RemoteAddress IpShuffler::getCurrentServer()
{
    QMutexLocker lock(&m_mutex);
    if (!m_resolved || m_list.empty())
        throw IpShufflerException("getCurrentServer");
    return m_list[size_t(clampedPosition())];
}

QString IpShuffler::getCurrentIpAdress()
{
    QMutexLocker lock(&m_mutex);
    if (!m_resolved || m_list.empty())
        throw IpShufflerException("getCurrentIpAdress()");
    return m_list[size_t(clampedPosition())].host();
}

void IpShuffler::listIpsToString(QString& out)
{
    QMutexLocker lock(&m_mutex);
    if (!m_resolved)
        throw IpShufflerException("listIpsToString()");
    for (const RemoteAddress& address : m_list)
        out += address.host() + "\n";
}

bool IpShuffler::isEmpty()
{
    QMutexLocker lock(&m_mutex);
    return m_list.empty();
}

void IpShuffler::reset()
{
    QMutexLocker lock(&m_mutex);
    m_host.clear();
    m_port = 0;
    m_list.clear();
}

int IpShuffler::fillServersList(std::vector<RemoteAddress>& out)
{
    const std::vector<in_addr_t> addresses = resolver() ? resolver()(m_host) : systemResolve(m_host);
    int count = 0;
    for (in_addr_t value : addresses) {
        sockaddr_in address;
        std::memset(&address, 0, sizeof(address));
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(m_port));
        // The resolver delivers network order already, so only the port is converted.
        address.sin_addr.s_addr = value;
        out.emplace_back(address);
        ++count;
    }
    return count;
}

void IpShuffler::splitListByColocations(std::vector<std::vector<RemoteAddress>>& groups,
                                        const std::vector<RemoteAddress>& list)
{
    for (const RemoteAddress& address : list) {
        const QString key = address.host().section('.', 0, 2);
        bool placed = false;
        for (auto& group : groups) {
            if (!group.empty() && group.front().host().section('.', 0, 2) == key) {
                group.push_back(address);
                placed = true;
                break;
            }
        }
        if (!placed)
            groups.push_back({address});
    }
}

void IpShuffler::randomizeServersList(std::vector<RemoteAddress>& list)
{
    const int n = int(list.size());
    if (n < 2)
        return;
    std::vector<std::vector<RemoteAddress>> groups;
    splitListByColocations(groups, list);
    for (auto& group : groups)
        group = oldRandomizeCollocation(group);
    std::vector<RemoteAddress> result;
    result.reserve(size_t(n));
    // Takes one address from each group per pass, so neighbours come from different networks while
    // more than one group lasts. Groups A1 A2 A3 and B1 give A1 B1 A2 A3.
    for (size_t pass = 0; result.size() < size_t(n); ++pass)
        for (const auto& group : groups)
            if (pass < group.size())
                result.push_back(group[pass]);
    // Without the rotation the first group would lead each time. A rotation of 2 turns A1 B1 A2 A3
    // into A2 A3 A1 B1.
    const int rotation = getRandomTo(n);
    std::rotate(result.begin(), result.begin() + rotation, result.end());
    list = std::move(result);
}

// Draws entries without putting them back, so the passed list is empty afterwards and the result
// has to be kept. With two entries the second draw lowers the chance that the first stays first
// from 1/2 to 1/4.
std::vector<RemoteAddress> IpShuffler::oldRandomizeCollocation(std::vector<RemoteAddress>& list)
{
    std::vector<RemoteAddress> out;
    out.reserve(list.size());
    while (!list.empty()) {
        int i = getRandomTo(int(list.size()));
        // The address that came first gets a second chance of not staying first.
        if (i == 0 && out.empty() && list.size() >= 2)
            i = getRandomTo(int(list.size()));
        out.push_back(list[size_t(i)]);
        list.erase(list.begin() + i);
    }
    return out;
}

int IpShuffler::getRandomTo(int n)
{
    if (n <= 0)
        return 0;
    // Both bounds are included, hence n - 1: the result can index a list of n entries. After
    // seed() the sequence is repeatable.
    return int(std::uniform_int_distribution<int>(0, n - 1)(m_random));
}

} // namespace quotes
