// A news server on 127.0.0.1 (port chosen by the system) whose answers a test
// scripts, for what the local game-mode server cannot play: a wrong option
// list, no greeting, an over-long block, a server that closes. It records
// every line it receives and how many connections came.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

class ScriptedNewsServer : public QObject
{
    Q_OBJECT

public:
    explicit ScriptedNewsServer(quint16 port = 0)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &ScriptedNewsServer::onNewConnection);
        m_server.listen(QHostAddress::LocalHost, port);
    }
    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }

    // Script
    QByteArray greeting = "OK Forex game news server v0.0.1\r\n";
    QByteArray loptBlock = "OK\r\nlanguage=eng\r\ncharset=win-1251\r\nkeepalive=120\r\n.\r\n";
    QList<QByteArray> headlines; // answered to HISN, newest first
    int extraHisnLines = 0; // lines beyond the count asked
    QMap<QByteArray, QByteArray> bodies; // GET id -> the block's three lines
    std::function<QByteArray(const QByteArray&)> custom; // an answer, or empty for the default
    QList<QByteArray> unanswered; // commands the server takes and never answers

    // Observations
    QList<QByteArray> lines;
    int connections = 0;
    int closed = 0;

    int count(const QByteArray& line) const { return lines.count(line); }
    void closeAll()
    {
        for (const QPointer<QTcpSocket>& socket : m_sockets)
            if (socket)
                socket->disconnectFromHost();
    }
    void sendToAll(const QByteArray& bytes)
    {
        for (const QPointer<QTcpSocket>& socket : m_sockets)
            if (socket)
                socket->write(bytes);
    }

private slots:
    void onNewConnection()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++connections;
            m_sockets << socket;
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                ++closed;
                socket->deleteLater();
            });
            socket->write(greeting);
        }
    }

    void onRead(QTcpSocket* socket)
    {
        QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
        int at;
        while ((at = buffer.indexOf("\r\n")) >= 0) {
            const QByteArray line = buffer.left(at);
            buffer = buffer.mid(at + 2);
            lines << line;
            socket->write(answer(line));
        }
        // Handed to the system at once: a test may stop running the event
        // loop right after the request it waited for.
        socket->flush();
        socket->setProperty("buffer", buffer);
    }

    QByteArray answer(const QByteArray& line)
    {
        if (unanswered.contains(line))
            return QByteArray();
        if (custom) {
            const QByteArray scripted = custom(line);
            if (!scripted.isEmpty())
                return scripted;
        }
        if (line.startsWith("USER ") || line.startsWith("OPT ") || line == "HELO" || line == "STOP" || line == "STAR")
            return "OK\r\n";
        if (line == "LOPT")
            return loptBlock;
        if (line.startsWith("HISN ")) {
            const int asked = line.mid(5).toInt();
            QByteArray block = "OK\r\n";
            for (int i = 0; i < headlines.size() && i < asked; ++i)
                block += headlines[i] + "\r\n";
            for (int i = 0; i < extraHisnLines; ++i)
                block += "000000099" + QByteArray::number(i) + " 10:00:00 01/03/2010 0 0 extra\r\n";
            return block + ".\r\n";
        }
        if (line.startsWith("GET ")) {
            const QByteArray id = line.mid(4);
            return "OK\r\n" + bodies.value(id, id + "\r\n\r\n\r\n") + ".\r\n";
        }
        return "BAD unknown command\r\n";
    }

private:
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
};
