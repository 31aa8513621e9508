/*
 * Builds the CONNECT request for an HTTP proxy and judges the proxy's answer. SetDataProxy stores
 * the settings and derives both flags from them; CreateConnectStr reads m_auth to choose between
 * the plain and the authorised request, while GetAnswerServer is static and depends on no stored
 * setting.
 */
#include "modkit/sock/proxysocket.h"

#include <QStringList>
#include <QTextCodec>

CProxySocket::CProxySocket(const QString& host, int port, const QString& user, const QString& password)
{
    SetDataProxy(host, port, user, password);
}

void CProxySocket::SetDataProxy(const QString& host, int port, const QString& user, const QString& password)
{
    m_host = host;
    m_port = port;
    m_user = user;
    m_password = password;
    m_proxy = !m_host.isEmpty();
    // A user without a password, or the reverse, counts as no login: the request then carries no
    // credentials.
    m_auth = !m_user.isEmpty() && !m_password.isEmpty();
}

QString& CProxySocket::CreateConnectStr(QString& target, const QString& host, int port) const
{
    const QString hostText = QString::fromLatin1(host.toLatin1());
    if (!m_auth) {
        target = QString::asprintf("CONNECT %s:%d HTTP/1.0\r\n\r\n", hostText.toLatin1().constData(), port);
        return target;
    }
    // Proxies of the terminal's users expect the credentials in CP1251.
    QTextCodec* codec = QTextCodec::codecForName("CP1251");
    const QString credentials = m_user + ':' + m_password;
    QByteArray bytes = codec ? codec->fromUnicode(credentials) : credentials.toLocal8Bit();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    const QByteArray encoded = bytes.toBase64();
    target = QString::asprintf("CONNECT %s:%d HTTP/1.0\r\nProxy-Authorization: Basic %s\r\n\r\n",
                               hostText.toLatin1().constData(), port, encoded.constData());
    return target;
}

int CProxySocket::GetAnswerServer(const char* data, int length)
{
    if (!data || length <= 0)
        return 1;
    // The scan stops at a zero byte, at length or after 1023 bytes, so data needs no terminator.
    int n = 0;
    while (n < length && n < 1023 && data[n] != '\0')
        ++n;
    const QString text = QString::fromLatin1(data, n);
    const QStringList words = text.split(' ', Qt::SkipEmptyParts);
    if (words.size() < 2)
        return 1;
    // The status is the decimal number the second word starts with, so a
    // status line ended right after it ("200\r\n") still reads as 200.
    const QString& word = words.at(1);
    // Nine digits always fit an int; a tenth makes the answer a failure. "HTTP/1.0 200 OK" gives
    // "200" and returns 0, "2000" gives 2000 and returns 1.
    int digits = 0;
    while (digits < word.size() && digits < 9 && word.at(digits).isDigit() && word.at(digits).unicode() < 128)
        ++digits;
    if (digits == 0 || (digits < word.size() && word.at(digits).isDigit()))
        return 1;
    return word.left(digits).toInt() == 200 ? 0 : 1;
}
