// A scripted client of the line-protocol servers: it connects to 127.0.0.1,
// sends lines and reads answers, waiting on the socket with a bound.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>

#include <algorithm>

class ScriptedLineClient
{
public:
    static constexpr int kWaitMs = 10000;

    bool connectTo(quint16 port)
    {
        m_socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
        return m_socket.waitForConnected(kWaitMs);
    }
    void send(const QByteArray& line) { sendRaw(line + "\r\n"); }
    void sendRaw(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        m_socket.waitForBytesWritten(kWaitMs);
    }
    // The next line without its CR LF, or "<none>" when none came in time.
    QByteArray line(int waitMs = kWaitMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_socket.canReadLine()) {
            const int left = waitMs - int(timer.elapsed());
            if (left <= 0 || m_socket.state() != QAbstractSocket::ConnectedState)
                return "<none>";
            // Short waits with the event loop in between: the server's data
            // may come from events this thread has to deliver first.
            QCoreApplication::processEvents();
            m_socket.waitForReadyRead(std::min(left, 20));
        }
        QByteArray text = m_socket.readLine();
        if (text.endsWith("\r\n"))
            text.chop(2);
        return text;
    }
    // The lines of a block answer after its "OK", up to the "." (excluded).
    QList<QByteArray> block()
    {
        QList<QByteArray> lines;
        const QByteArray first = line();
        if (first != "OK")
            return {"<bad start: " + first + ">"};
        for (QByteArray next = line(); next != "."; next = line()) {
            if (next == "<none>")
                return lines << next;
            lines << next;
        }
        return lines;
    }
    // Sends a line and returns the one answer line.
    QByteArray ask(const QByteArray& command)
    {
        send(command);
        return line();
    }
    bool waitClosedByPeer(int waitMs = kWaitMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (m_socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < waitMs) {
            m_socket.waitForReadyRead(50);
            m_socket.readAll();
        }
        return m_socket.state() != QAbstractSocket::ConnectedState;
    }
    bool hasPendingLine() const { return m_socket.canReadLine(); }
    void close() { m_socket.abort(); }
    QTcpSocket& socket() { return m_socket; }

private:
    QTcpSocket m_socket;
};
