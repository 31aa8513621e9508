// A scripted dealing client for the dealer's tests: a QTcpSocket on
// 127.0.0.1 that writes frames with the dealing protocol's own classes
// (frame, login body, scrambler) and reassembles the frames it receives.
#pragma once

#include "modules/dealing/protocol/bodies.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/protocol/idspacket.h"
#include "modules/replaydealing/replies.h"

#include <QHostAddress>
#include <QList>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dealertest {

struct Frame
{
    int type;
    QByteArray body;
};

inline QByteArray frameBytes(int type, const QByteArray& body)
{
    std::vector<unsigned char> bytes(body.begin(), body.end());
    return gmdealer::replies::frame(type, bytes);
}

// The login body the session writes: marker, language, "login password" scrambled.
inline QByteArray loginBody(const char* login, const char* password)
{
    CBodyLogin body(login, password, 2);
    return QByteArray(reinterpret_cast<const char*>(body.data()), body.wireLength());
}

inline QByteArray loginFrame(int type, const char* login, const char* password)
{
    return frameBytes(type, loginBody(login, password));
}

template <typename Record> QByteArray bodyOf(const Record& record)
{
    std::vector<unsigned char> bytes;
    dealproto::ByteWriter out(bytes);
    record.write(out);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

class Client : public QObject
{
public:
    Client()
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, this, [this] { read(); });
        QObject::connect(&m_socket, &QTcpSocket::disconnected, this, [this] { m_closed = true; });
    }

    bool connectTo(quint16 port)
    {
        m_socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
        return m_socket.waitForConnected(5000);
    }
    // Connects with a receive buffer of a few KiB, set before the connection
    // is made so the system does not grow it.
    bool connectSmall(quint16 port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        const int size = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(fd);
            return false;
        }
        return m_socket.setSocketDescriptor(fd);
    }
    void sendRaw(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    void send(int type, const QByteArray& body = QByteArray()) { sendRaw(frameBytes(type, body)); }
    void login(int type, const char* login = "GameMode", const char* password = "x")
    {
        sendRaw(loginFrame(type, login, password));
    }

    // The peer stops taking bytes: nothing more is read from the system.
    void stopReading()
    {
        QObject::disconnect(&m_socket, &QTcpSocket::readyRead, this, nullptr);
        m_socket.setReadBufferSize(1);
    }

    bool waitFrames(int count, int milliseconds = 10000)
    {
        return QTest::qWaitFor([&] { return m_frames.size() >= count; }, milliseconds);
    }
    bool waitClosed(int milliseconds = 10000)
    {
        return QTest::qWaitFor([&] { return m_closed || m_socket.state() == QAbstractSocket::UnconnectedState; },
                               milliseconds);
    }
    QList<int> types() const
    {
        QList<int> list;
        for (const Frame& frame : m_frames)
            list << frame.type;
        return list;
    }
    QList<Frame>& frames() { return m_frames; }
    QTcpSocket& socket() { return m_socket; }
    bool closed() const { return m_closed; }
    bool broken() const { return m_broken; }

private:
    void read()
    {
        const QByteArray bytes = m_socket.readAll();
        try {
            m_reader.feed(bytes.constData(), bytes.size(), [this](CIdsStreamPacket& packet) {
                m_frames.append(Frame{
                    packet.type(), QByteArray(reinterpret_cast<const char*>(packet.bodyData()), packet.bodyLength())});
            });
        } catch (const ProtocolException&) {
            m_broken = true;
        }
    }

    QTcpSocket m_socket;
    CFrameReader m_reader;
    QList<Frame> m_frames;
    bool m_closed = false;
    bool m_broken = false;
};

// The login sequences of the two connections, by packet type.
inline QList<int> dataSequence()
{
    return {192, 172, 206, 172, 213, 90, 209, 208, 212, 207};
}
inline QList<int> dealerSequence()
{
    return {192, 172, 206, 172, 185, 208, 207};
}

} // namespace dealertest
