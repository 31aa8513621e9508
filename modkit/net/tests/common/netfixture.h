// Shared fixtures of the network library tests: a scripted line server, a
// fake HTTP proxy, a line client with every reusable state, and the GUI-side
// receiver of the events the client posts.
#pragma once

#include "modkit/net/deliveryobject.h"
#include "modkit/net/fxclient.h"
#include "modkit/net/nettimings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <QtTest>

#include <atomic>
#include <memory>

// Runs every test in its own folder with HOME pointing into it.
inline void enterTemporaryFolder(QTemporaryDir& dir)
{
    qputenv("HOME", dir.path().toLocal8Bit());
    QDir::setCurrent(dir.path());
    QDir().mkpath("Temp");
}

// Receives, on the GUI thread, the texts the client posts through DeliveryObject.
class Receiver : public QObject
{
    Q_OBJECT
public:
    static Receiver& instance()
    {
        static Receiver receiver;
        return receiver;
    }
    void deliver(const QString& text)
    {
        texts << text;
        emit delivered(text);
    }
    int count(const QString& text) const { return texts.count(text); }
    QStringList texts;
signals:
    void delivered(const QString& text);
};

class TextEvent : public WorkEvent
{
public:
    explicit TextEvent(const QString& text) : m_text(text) {}
    void doWork() override { Receiver::instance().deliver(m_text); }

private:
    QString m_text;
};

inline void postText(const QString& text)
{
    DeliveryObject::spostEvent(new TextEvent(text));
}

// A line server on 127.0.0.1 (port chosen by the system) that answers the
// commands of the test client; optionally it first plays an HTTP proxy.
class ScriptedLineServer : public QObject
{
    Q_OBJECT
public:
    ScriptedLineServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, &ScriptedLineServer::onNewConnection);
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server.serverPort(); }
    QTcpServer& server() { return m_server; }

    // Script
    QByteArray greeting = "OK welcome to the test server\r\n";
    bool rejectLogin = false;
    QByteArray helloPrefix; // lines sent before the answer to a HELO
    QByteArray helloAnswer = "OK\r\n";
    QByteArray starAnswer = "OK streaming\r\n";
    bool holdAnswers = false; // answers wait, in order, for releaseAnswers()
    bool proxyMode = false;
    QByteArray proxyAnswer; // sent when the CONNECT request is complete
    bool sinkMode = false; // collect raw bytes only
    bool paused = false; // sink: leave the bytes in the socket

    // Observations
    QStringList lines;
    QList<QByteArray> proxyRequests;
    QByteArray sink;
    int connections = 0;
    int closedConnections = 0;
    QList<QPointer<QTcpSocket>> sockets;

    void resume()
    {
        paused = false;
        for (const QPointer<QTcpSocket>& socket : sockets) {
            if (socket) {
                socket->setReadBufferSize(0);
                sink += socket->readAll();
            }
        }
    }
    void releaseAnswers()
    {
        holdAnswers = false;
        for (const QPointer<QTcpSocket>& socket : sockets) {
            if (socket) {
                socket->write(socket->property("held").toByteArray());
                socket->setProperty("held", QByteArray());
            }
        }
    }
    void closeAll()
    {
        for (const QPointer<QTcpSocket>& socket : sockets)
            if (socket)
                socket->disconnectFromHost();
    }

private slots:
    void onNewConnection()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++connections;
            sockets << socket;
            socket->setProperty("tunnel", !proxyMode);
            if (sinkMode)
                socket->setReadBufferSize(1024);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                ++closedConnections;
                socket->deleteLater();
            });
            if (!proxyMode && !sinkMode)
                socket->write(greeting);
        }
    }

    void onRead(QTcpSocket* socket)
    {
        if (sinkMode) {
            if (!paused)
                sink += socket->readAll();
            return;
        }
        QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
        if (!socket->property("tunnel").toBool()) {
            const int end = buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                socket->setProperty("buffer", buffer);
                return;
            }
            proxyRequests << buffer.left(end + 4);
            buffer = buffer.mid(end + 4);
            socket->setProperty("tunnel", true);
            socket->write(proxyAnswer);
        }
        int at;
        while ((at = buffer.indexOf("\r\n")) >= 0) {
            const QString line = QString::fromLatin1(buffer.left(at));
            buffer = buffer.mid(at + 2);
            lines << line;
            if (holdAnswers)
                socket->setProperty("held", socket->property("held").toByteArray() + answer(line));
            else
                socket->write(answer(line));
        }
        socket->setProperty("buffer", buffer);
    }

    QByteArray answer(const QString& line)
    {
        if (line.startsWith("USER "))
            return rejectLogin ? "BAD no such user\r\n" : "OK logged in\r\n";
        if (line == "HELO")
            return helloPrefix + helloAnswer;
        if (line == "LIST")
            return "OK\r\nEURUSD 1.1\r\n\r\n.\r\n";
        if (line == "STAR")
            return starAnswer;
        if (line.contains('='))
            return line.startsWith("bad") ? "BAD option\r\n" : "OK\r\n";
        return "BAD unknown\r\n";
    }

private:
    QTcpServer m_server;
};

// A line client with login, options, a block command, streaming with
// keep-alive and the proxy answer. It reports to the GUI thread.
class TestLineClient : public fx_common::FxClient
{
public:
    class Options : public StateOpt
    {
    public:
        Options(TestLineClient& client) : StateOpt(client, 10, false) {}
        void sendOption(const std::pair<std::string, std::string>& option) override
        {
            fxClient().stream() << (option.first + "=" + option.second);
        }
    };
    class Block : public BlockReadState
    {
    public:
        Block(TestLineClient& client) : BlockReadState(client, 10, false) {}
        void onBlockReceived(std::list<std::string>& lines) override
        {
            QStringList texts;
            for (const std::string& line : lines)
                texts << QString::fromStdString(line);
            postText("block:" + texts.join('|'));
            m_owner.switchState(&static_cast<TestLineClient&>(m_owner).idle);
        }
    };
    class Active : public ActiveState
    {
    public:
        Active(TestLineClient& client) : ActiveState(client, 0, false) {}
        void onEnter(State* previous) override
        {
            m_okFirst = previous == &static_cast<TestLineClient&>(m_owner).idle;
            ActiveState::onEnter(previous);
        }
        void onLineReceived(Tokens&, TokenIterator&, const std::string& line) override
        {
            postText("line:" + QString::fromStdString(line));
        }
    };
    // Sends a command and moves into the state that reads its answer.
    template <class StateT> class CommandJob : public FxClientJob<TestLineClient>
    {
    public:
        CommandJob(TestLineClient& client, StateT& state, const char* command)
            : FxClientJob<TestLineClient>(client), m_state(state), m_command(command)
        {
        }
        using FxClientJob<TestLineClient>::doJob;
        void doJob(TestLineClient& client) override
        {
            if (m_command)
                client.stream() << m_command;
            client.switchState(&m_state);
        }

    private:
        StateT& m_state;
        const char* m_command;
    };

    TestLineClient(fx_common::WorkingThread& thread, const fx_common::ProxyConnector& connector)
        : FxClient(thread, connector, &disconnected), disconnected(*this),
          connecting(*this, fx_common::FxInDataStream::LineMode), error(*this), login(*this, 10, true),
          proxy(*this, 10, false), idle(*this), options(*this), block(*this), active(*this), keepAlive(*this, 10, false)
    {
        disconnected.setJobPolicy(fx_common::JobDiscard);
        disconnected.m_checkFirstServer = false;
        connecting.m_timeout.setLength(fx_common::netTimings().connectTimeout);
        error.m_checkFirstServer = false;
        login.m_nextState = &idle;
        idle.setJobPolicy(fx_common::JobRunNow);
        options.m_nextState = &idle;
        active.m_keepAliveState = &keepAlive;
        setStandartStates(&disconnected, &connecting, &error, &login, &proxy);
    }

    void onConnected() override { postText("connected"); }
    void onDisconnected() override { postText("disconnected"); }

    StateDisconnected disconnected;
    StateConnected connecting;
    StateError error;
    StateLogin login;
    StateCheckProxyAnswer proxy;
    StateIdle idle;
    Options options;
    Block block;
    Active active;
    KeepAliveState keepAlive;
};

// Counts the passes of a worker loop, so a test can let the worker run a
// number of passes before it checks that something has not happened.
class PassCounter : public fx_common::ClientBase
{
public:
    explicit PassCounter(fx_common::WorkingThread& thread) : ClientBase(thread) {}
    void _start() override {}
    void _stop() override {}
    bool _cron() override
    {
        ++passes;
        return false;
    }
    void prepareSets(fx_common::FxSocketSet&) override {}
    void processSets(const fx_common::FxSocketSet&) override {}

    // Waits (bounded) until the worker has run n more passes.
    bool runPasses(int n)
    {
        const int target = passes.load() + n;
        QDeadlineTimer deadline(10000);
        while (passes.load() < target && !deadline.hasExpired())
            QTest::qWait(5);
        return passes.load() >= target;
    }
    std::atomic<int> passes{0};
};

// Moves the library's clock on; every time-out of the library sees it.
inline void advanceClock(int seconds)
{
    fx_common::netTimings().clockSkew += seconds;
}
