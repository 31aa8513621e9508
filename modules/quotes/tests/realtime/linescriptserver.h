// A quote server on the loopback for the clients' tests: greets, answers
// every command of the line protocol as a server does, streams what the
// test pushes, and keeps every byte each connection sent.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

class LineScriptServer : public QObject
{
public:
    LineScriptServer()
    {
        connect(&server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                sockets << socket;
                received << QByteArray();
                pending << QByteArray();
                blocks << QByteArray();
                const int index = sockets.size() - 1;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket, index]() { onRead(socket, index); });
                if (!frozen)
                    socket->write(greeting);
            }
        });
    }
    bool listen() { return server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return server.serverPort(); }
    QTcpSocket* last() const { return sockets.isEmpty() ? nullptr : sockets.last(); }
    void push(const QByteArray& bytes)
    {
        if (QTcpSocket* socket = last())
            socket->write(bytes);
    }
    void dropLast()
    {
        if (QTcpSocket* socket = last())
            socket->disconnectFromHost();
    }

    // A frozen server (a stopped process whose kernel still accepts): it
    // neither greets new connections nor answers anything, and keeps what
    // it is sent.
    bool frozen = false;
    QByteArray greeting = "OK quote server ready\r\n";
    QByteArray userAnswer = "OK\r\n";
    // Servers of this protocol answer STAR with "OK"; a silent one streams at once.
    bool answerStar = true;
    QByteArray listAnswer = "OK\r\n"; // the first line after LIST, which settles the version
    QByteArray optAnswer = "OK\r\n";
    QByteArray listLines;
    QByteArray elstLines;
    QByteArray lastLines;
    QByteArray historyLines;
    // A server that takes its time: history answers go out this long after
    // the request, and what the client sent until then is kept.
    int historyDelayMs = 0;
    QByteArray receivedBeforeHistory;
    QList<QTcpSocket*> sockets;
    QList<QByteArray> received;
    QTcpServer server;

private:
    void answer(QTcpSocket* socket, const QByteArray& bytes) { socket->write(bytes); }

    void onRead(QTcpSocket* socket, int index)
    {
        const QByteArray bytes = socket->readAll();
        received[index] += bytes;
        if (frozen)
            return;
        pending[index] += bytes;
        int end;
        while ((end = pending[index].indexOf("\r\n")) >= 0) {
            const QByteArray line = pending[index].left(end);
            pending[index].remove(0, end + 2);
            QByteArray& block = blocks[index];
            if (!block.isEmpty()) {
                if (line != ".")
                    continue;
                if ((block == "HIST" || block == "HISN") && historyDelayMs > 0) {
                    const QByteArray lines = historyLines;
                    QTimer::singleShot(historyDelayMs, socket, [this, socket, index, lines]() {
                        receivedBeforeHistory = received[index];
                        answer(socket, "OK\r\n" + lines + ".\r\n");
                    });
                } else if (block == "HIST" || block == "HISN")
                    answer(socket, "OK\r\n" + historyLines + ".\r\n");
                else if (block == "OPT")
                    answer(socket, optAnswer);
                else
                    answer(socket, "OK\r\n");
                block.clear();
            } else if (line.startsWith("USER ")) {
                answer(socket, userAnswer);
            } else if (line == "LIST") {
                answer(socket, listAnswer + listLines + ".\r\n");
            } else if (line == "OPT" || line == "REQU" || line == "DROP" || line == "HIST" || line == "HISN") {
                block = line;
            } else if (line == "STOP" || line == "HELO") {
                answer(socket, "OK\r\n");
            } else if (line == "STAR") {
                if (answerStar)
                    answer(socket, "OK\r\n");
            } else if (line == "ELST") {
                answer(socket, "OK\r\n" + elstLines + ".\r\n");
            } else if (line == "LAST") {
                answer(socket, "OK\r\n" + lastLines + ".\r\n");
            } else if (line.startsWith("INT ")) {
                answer(socket, "OK\r\n.\r\n");
            }
        }
    }

    QList<QByteArray> pending;
    QList<QByteArray> blocks;
};
