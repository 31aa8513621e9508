// Small scripted peers on loopback for the socket tests: a server that hands
// out its accepted connections, and a fake HTTP proxy that answers CONNECT
// with a scripted header (possibly in pieces) and then speaks for the server.
#pragma once

#include "modkit/sock/fxsockbase.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

class LoopbackServer : public QObject
{
public:
    LoopbackServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* peer = m_server.nextPendingConnection()) {
                m_peers << peer;
                if (onPeer)
                    onPeer(peer);
            }
        });
    }
    bool listen(quint16 port = 0) { return m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), port); }
    quint16 port() const { return m_server.serverPort(); }
    void close() { m_server.close(); }
    int count() const { return m_peers.size(); }
    QTcpSocket* peer(int i) const { return m_peers.value(i); }
    QTcpSocket* last() const { return m_peers.isEmpty() ? nullptr : m_peers.last().data(); }

    // Scripts each accepted connection (for peers that must answer while the
    // code under test runs its own event loop).
    std::function<void(QTcpSocket*)> onPeer;

private:
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_peers;
};

// Holds a loopback port bound but not listening: connections to it are
// refused, and no other test can take the port meanwhile.
class RefusedPort
{
public:
    RefusedPort() { m_socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0); }
    quint16 port() const { return m_socket.localPort(); }
    void release() { m_socket.abort(); }

private:
    QTcpSocket m_socket;
};

// Short intervals for every socket test, and a private HOME and work folder.
struct SocketTestEnvironment
{
    QTemporaryDir dir;
    void setUp()
    {
        qputenv("HOME", dir.path().toLocal8Bit());
        QDir::setCurrent(dir.path());
        FxSockTimings& t = fxSockTimings();
        t.reconnectNowMs = 10;
        t.reconnectMs = 50;
        t.connectTimeoutMs = 2000;
        t.idleCheckMs = 100;
    }
};
