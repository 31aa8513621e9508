// A loopback HTTP server whose answers a test scripts: each request is
// recorded with its headers, and the answer may be cut off in the middle of
// its body, never sent, or sent without a length.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace bannertest {
struct HttpRequest
{
    QByteArray method;
    QByteArray target; // as the request line gives it: a path, or a whole address through a proxy
    QList<QPair<QByteArray, QByteArray>> headers;
    // The value of the first header of that name (any letter case), or a null array.
    QByteArray header(const QByteArray& name) const;
};

struct HttpAnswer
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Body bytes sent before the connection is closed; -1 sends all.
    int dropAfter = -1;
    // Nothing is sent at all.
    bool stall = false;
    // No Content-Length: the body ends when the connection closes.
    bool noLength = false;
};

class CHttpFixture : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<HttpAnswer(const HttpRequest&)>;
    enum { MaxHead = 16 * 1024 };

    CHttpFixture();
    ~CHttpFixture() override;

    bool Listen();
    quint16 Port() const;
    // "http://127.0.0.1:<port>" followed by the path.
    QString Url(const QString& path) const;
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

    const QList<HttpRequest>& Requests() const { return m_requests; }
    QList<HttpRequest> RequestsFor(const QByteArray& pathStart) const;
    int OpenConnections() const;

signals:
    void requested();

private:
    void accept();
    void read(QTcpSocket* socket);

    QTcpServer* m_server;
    Handler m_handler;
    QList<HttpRequest> m_requests;
    QList<QPointer<QTcpSocket>> m_sockets;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// Bytes 0, 1, ..., 250, 0, 1, ...: a body whose every piece shows where it
// lies.
QByteArray Pattern(int size);
// A PNG picture of that size, one colour.
QByteArray Picture(int width, int height, unsigned rgb);
} // namespace bannertest
