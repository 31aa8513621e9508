// An IPv4 endpoint: a host text (name or dotted address) and a port.
#pragma once

#include <QByteArray>
#include <QString>

#include <netinet/in.h>

class RemoteAddress
{
public:
    RemoteAddress();
    RemoteAddress(const char* host, unsigned port);
    explicit RemoteAddress(const sockaddr_in& address);
    RemoteAddress(const RemoteAddress& other);
    RemoteAddress& operator=(const RemoteAddress& other);

    bool isValid() const { return !m_host.isEmpty() && m_port != 0; }
    // The host is a name that was not (or could not be) read as an address.
    bool isUnresolved() const { return m_address.sin_addr.s_addr == INADDR_NONE; }

    const QString& host() const { return m_host; }
    // The ASCII form of the host, refreshed on every call.
    const char* hostAscii() const;
    unsigned port() const { return m_port; }
    const sockaddr_in& socketAddress() const { return m_address; }

private:
    QString m_host;
    mutable QByteArray m_hostAscii;
    unsigned m_port;
    sockaddr_in m_address;
};
