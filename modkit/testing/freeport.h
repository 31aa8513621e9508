// A loopback port for servers that a test cannot start on port 0 itself
// (a peer that reads its port from a configuration file the test writes).
//
// A port the system picked for a probe is given back at once, and under a
// parallel test run the system hands the same port to the next port-0 bind
// of another test before our server gets to it. Ports below the system's
// ephemeral range are never picked for a port-0 bind, so a free one there
// stays free unless another test chose the same one by chance: each call
// starts at a different random place and checks that the port binds.
#pragma once

#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QUdpSocket>

namespace fxtest {

inline quint16 ephemeralLow()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int low = QString::fromLatin1(range.readAll()).simplified().section(' ', 0, 0).toInt(&ok);
        if (ok && low > 20000 && low <= 65535)
            return quint16(low);
    }
    return 32768;
}

// A port on 127.0.0.1 that binds for TCP and UDP now and lies outside the
// system's ephemeral range; distinct from every port handed out before in
// this process. Returns 0 when none is found (the caller's server then
// fails to start and the test reports it).
inline quint16 unusedLoopbackPort()
{
    static QSet<quint16> given;
    const quint16 first = 20000;
    const quint16 last = ephemeralLow() - 1;
    const int span = last - first + 1;
    const int start = int(QRandomGenerator::global()->bounded(span));
    for (int i = 0; i < span; ++i) {
        const quint16 port = quint16(first + (start + i) % span);
        if (given.contains(port))
            continue;
        QTcpServer tcp;
        if (!tcp.listen(QHostAddress(QStringLiteral("127.0.0.1")), port))
            continue;
        QUdpSocket udp;
        if (!udp.bind(QHostAddress(QStringLiteral("127.0.0.1")), port))
            continue;
        given.insert(port);
        return port;
    }
    return 0;
}

} // namespace fxtest
