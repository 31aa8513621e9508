/*
 * Accepts connections on a loopback port and answers each parsed request with what the test's
 * handler returns. Bytes gather in a buffer per socket until a blank line ends a head; the request
 * is then recorded, the handler asked, and the answer written or withheld. A connection stays open
 * for further requests unless the answer calls for closing it. Listen() must succeed before Port()
 * and Url() give a usable address.
 */
#include "modules/dealing/tests/banner/httpfixture.h"

#include <QBuffer>
#include <QColor>
#include <QHostAddress>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>

namespace bannertest {
QByteArray HttpRequest::header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.toLower() == name.toLower())
            return h.second;
    return QByteArray();
}

CHttpFixture::CHttpFixture() : m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &CHttpFixture::accept);
}

CHttpFixture::~CHttpFixture()
{
    // Aborting while the members still exist lets the disconnected handler drop its buffer;
    // sockets already deleted read as null.
    for (const QPointer<QTcpSocket>& socket : m_sockets)
        if (socket)
            socket->abort();
}

bool CHttpFixture::Listen()
{
    // Port 0 lets the system pick a free port.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 CHttpFixture::Port() const
{
    return m_server->serverPort();
}

QString CHttpFixture::Url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path);
}

QList<HttpRequest> CHttpFixture::RequestsFor(const QByteArray& pathStart) const
{
    QList<HttpRequest> out;
    // The target includes the query, so "/adview.php" also finds "/adview.php?what=...".
    for (const HttpRequest& request : m_requests)
        if (request.target.startsWith(pathStart))
            out << request;
    return out;
}

int CHttpFixture::OpenConnections() const
{
    int open = 0;
    for (const QPointer<QTcpSocket>& socket : m_sockets)
        open += socket && socket->state() == QAbstractSocket::ConnectedState;
    return open;
}

void CHttpFixture::accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        m_sockets << socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void CHttpFixture::read(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // One read may bring part of a head or several heads; an unfinished one stays buffered for the
    // next readyRead.
    for (;;) {
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            // The abort can remove this buffer through the disconnected handler, so nothing may
            // touch it afterwards.
            if (buffer.size() > MaxHead)
                socket->abort();
            return;
        }
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        buffer.remove(0, end + 4);
        HttpRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0)
                request.headers << qMakePair(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        }
        // Recorded before the handler runs, so even a stalled request is counted.
        m_requests << request;
        const HttpAnswer answer = m_handler ? m_handler(request) : HttpAnswer{404, {}, QByteArray(), -1, false, false};
        emit requested();
        if (answer.stall)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\n";
        for (const auto& h : answer.headers)
            head += h.first + ": " + h.second + "\r\n";
        if (answer.noLength)
            head += "Connection: close\r\n";
        else
            head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        head += "\r\n";
        socket->write(head);
        if (answer.dropAfter >= 0) {
            socket->write(answer.body.left(answer.dropAfter));
            // Unlike abort(), this sends the bytes already written before closing.
            socket->disconnectFromHost();
            return;
        }
        socket->write(answer.body);
        if (answer.noLength) {
            socket->disconnectFromHost();
            return;
        }
    }
}

QByteArray Pattern(int size)
{
    QByteArray out(size, 0);
    // 251 does not divide 256, so a piece misplaced by 256 bytes differs: offset 256 holds 5, not
    // 0.
    for (int i = 0; i < size; ++i)
        out[i] = char(i % 251);
    return out;
}

QByteArray Picture(int width, int height, unsigned rgb)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(rgb));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace bannertest
