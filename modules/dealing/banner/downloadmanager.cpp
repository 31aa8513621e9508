/*
 * Keeps a map from address to CDownload and forwards what each one reports, adding the manager
 * itself to the signal. Download finds or creates the entry, applies the shared proxy and jar,
 * then sends the request; the body and the redirect address can be read until ClearUrl drops the
 * entry. Proxy settings must be in place before Download, which hands over their current values.
 */
#include "modules/dealing/banner/downloadmanager.h"

#include "modules/dealing/banner/download.h"
#include "modules/dealing/banner/trylog.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>

#include <stdexcept>

namespace Download {
namespace {
QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Being noreturn, it lets callers dereference their iterator right after the end() check.
[[noreturn]] void unknown(const QString& url)
{
    throw std::out_of_range(url.toLocal8Bit().toStdString());
}
} // namespace

// Until SetProxyHost is called the proxy is of type NoProxy, so a download that asks for it
// connects directly.
CDownloadManager::CDownloadManager(QObject* parent)
    : QObject(parent), m_proxy(new QNetworkProxy(QNetworkProxy::NoProxy)), m_jar(new QNetworkCookieJar)
{
}

CDownloadManager::~CDownloadManager()
{
    // The downloads go before the jar, which their access managers still point to. Left to
    // QObject's child cleanup, they would outlive it.
    for (auto& entry : m_downloads) {
        disconnect(entry.second, nullptr, this, nullptr);
        delete entry.second;
    }
    m_downloads.clear();
    delete m_jar;
    delete m_proxy;
}

CDownload* CDownloadManager::entry(const QString& url) const
{
    const auto it = m_downloads.find(url);
    if (it == m_downloads.end())
        unknown(url);
    return it->second;
}

void CDownloadManager::Download(const QString& url, bool useProxy, bool useCookie, HeaderCallback callback)
{
    banner::Trace(QStringLiteral("CDownloadManager::Download(") + quoted(url) + QLatin1Char(',') +
                          quoted(QString::number(int(useProxy))) + QLatin1Char(',') +
                          quoted(QString::number(int(useCookie))) + QLatin1Char(')'));
    CDownload* download = nullptr;
    const auto it = m_downloads.find(url);
    if (it == m_downloads.end()) {
        download = new CDownload(this, url, callback);
        connect(download, &CDownload::SignalDownloadFinished, this, &CDownloadManager::SlotDownloadFinished);
        connect(download, &CDownload::SignalError, this, &CDownloadManager::SlotError);
        m_downloads.emplace(url, download);
    } else {
        download = it->second;
    }
    // The flags only add: false on a later call leaves an existing entry with the proxy or jar it
    // was given before.
    if (useProxy)
        download->SetProxy(*m_proxy);
    if (useCookie)
        download->SetCookie(m_jar);
    download->Download();
}

void CDownloadManager::ClearUrl(const QString& url)
{
    const auto it = m_downloads.find(url);
    if (it == m_downloads.end())
        unknown(url);
    CDownload* download = it->second;
    // Erased at once, though the object lives on until the event loop deletes it, so the same
    // address can get a new entry meanwhile.
    m_downloads.erase(it);
    disconnect(download, nullptr, this, nullptr);
    download->Abort();
    // It may be the sender of the signal being handled now.
    download->deleteLater();
}

void CDownloadManager::AbortAll()
{
    while (!m_downloads.empty()) {
        // A copy, because ClearUrl erases the node that owns the key.
        const QString url = m_downloads.begin()->first;
        ClearUrl(url);
    }
}

// The reference is to the download's own buffer: it changes as bytes arrive and dies with the
// entry.
const QByteArray& CDownloadManager::GetData(const QString& url) const
{
    return entry(url)->GetData();
}

QUrl CDownloadManager::GetHeaderLocation(const QString& url) const
{
    return entry(url)->GetHeaderLocation();
}

CookieList CDownloadManager::GetCookie(const QString& url) const
{
    CookieList cookies;
    // The jar lists longer paths first, so of two cookies "id" for /a/b and / the one for /a/b is
    // kept.
    for (const QNetworkCookie& cookie : m_jar->cookiesForUrl(QUrl(url)))
        if (!cookies.contains(cookie.name()))
            cookies.insert(cookie.name(), cookie.value());
    return cookies;
}

void CDownloadManager::SetCookie(const QString& url, const QByteArray& name, const QByteArray& value)
{
    m_jar->setCookiesFromUrl({QNetworkCookie(name, value)}, QUrl(url));
}

void CDownloadManager::SetCookie(const QString& url, const CookieList& cookies)
{
    for (auto it = cookies.cbegin(); it != cookies.cend(); ++it)
        SetCookie(url, it.key(), it.value());
}

void CDownloadManager::SetProxyHost(const QString& host)
{
    banner::Trace(QStringLiteral("CDownloadManager::SetProxyHost(") + quoted(host) + QLatin1Char(')'));
    // Only the host switches the proxy on; port, login and password leave the type alone.
    m_proxy->setType(QNetworkProxy::HttpProxy);
    m_proxy->setHostName(host);
}

void CDownloadManager::SetProxyPort(quint16 port)
{
    banner::Trace(QStringLiteral("CDownloadManager::SetProxyPort(") + quoted(QString::number(port)) +
                          QLatin1Char(')'));
    m_proxy->setPort(port);
}

void CDownloadManager::SetProxyLogin(const QString& login)
{
    banner::Trace(QStringLiteral("CDownloadManager::SetProxyLogin(") + quoted(login) + QLatin1Char(')'));
    m_proxy->setUser(login);
}

void CDownloadManager::SetProxyPassword(const QString& password)
{
    banner::Trace(QStringLiteral("CDownloadManager::SetProxyPassword(\"********\")"));
    m_proxy->setPassword(password);
}

void CDownloadManager::SlotDownloadFinished(const QString& url)
{
    banner::Trace(QStringLiteral("CDownloadManager::SlotDownloadFinished(") + quoted(url) + QLatin1Char(')'));
    emit SignalDownloadFinished(*this, url);
}

void CDownloadManager::SlotError(const QString& url, QNetworkReply::NetworkError error)
{
    banner::Trace(QStringLiteral("CDownloadManager::SlotError(") + quoted(url) + QStringLiteral(", ") +
                          quoted(QString::number(int(error))) + QLatin1Char(')'));
    // The download starts its retry after this returns, unless a receiver called ClearUrl, whose
    // Abort sets the flag it checks.
    emit SignalError(*this, url, error);
}
} // namespace Download
