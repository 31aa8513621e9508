/*
 * Builds an IPv4 endpoint from text or from a socket address and keeps both forms side by side.
 * Text that inet_addr cannot read leaves INADDR_NONE in the socket address, which is how
 * isUnresolved recognises a name that needs a lookup.
 */
#include "modkit/net/remoteaddress.h"

#include <arpa/inet.h>

#include <cstring>

RemoteAddress::RemoteAddress() : m_port(0)
{
    std::memset(&m_address, 0, sizeof(m_address));
}

RemoteAddress::RemoteAddress(const char* host, unsigned port)
    : m_host(QString::fromLatin1(host ? host : "")), m_port(port)
{
    std::memset(&m_address, 0, sizeof(m_address));
    m_address.sin_family = AF_INET;
    m_address.sin_port = htons(uint16_t(port & 0xffff));
    m_address.sin_addr.s_addr = inet_addr(host ? host : "");
}

RemoteAddress::RemoteAddress(const sockaddr_in& address) : m_address(address)
{
    // The socket address holds the port in network byte order, m_port in host order.
    m_port = ntohs(address.sin_port);
    if (address.sin_addr.s_addr != INADDR_NONE) {
        char text[INET_ADDRSTRLEN] = {0};
        if (inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text)))
            m_host = QString::fromLatin1(text);
    }
}

RemoteAddress::RemoteAddress(const RemoteAddress& other)
    : m_host(other.m_host), m_port(other.m_port), m_address(other.m_address)
{
}

RemoteAddress& RemoteAddress::operator=(const RemoteAddress& other)
{
    m_host = other.m_host;
    m_port = other.m_port;
    m_address = other.m_address;
    return *this;
}

// The pointer lasts until the next call on the same object or its destruction.
const char* RemoteAddress::hostAscii() const
{
    m_hostAscii = m_host.toLatin1();
    return m_hostAscii.constData();
}
