// The HTTP proxy tunnel of the first-generation socket: where the proxy is,
// who logs in, and the CONNECT request and its answer.
#pragma once

#include <QByteArray>
#include <QString>

class CProxySocket
{
public:
    CProxySocket() = default;
    CProxySocket(const QString& host, int port, const QString& user, const QString& password);

    void SetDataProxy(const QString& host, int port, const QString& user, const QString& password);
    // The tunnel request for host:port, with a Basic authorisation line when
    // both user and password are set.
    QString& CreateConnectStr(QString& target, const QString& host, int port) const;
    // 0 when the answer's status line carries 200, 1 otherwise.
    static int GetAnswerServer(const char* data, int length);

    const QString& host() const { return m_host; }
    const QString& user() const { return m_user; }
    int port() const { return m_port; }
    bool isAuthentication() const { return m_auth; }
    bool isProxy() const { return m_proxy; }

private:
    QString m_host;
    QString m_user;
    QString m_password;
    int m_port = 0;
    bool m_auth = false;
    bool m_proxy = false;
};
