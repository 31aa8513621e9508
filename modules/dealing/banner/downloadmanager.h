// The dealing module's small HTTP client: one download per address, a proxy
// and a cookie jar shared by the downloads that ask for them, and signals
// that name the manager, so that one receiver can serve several managers.
#pragma once

#include "modules/dealing/banner/downloadrequest.h"

#include <QByteArray>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>

#include <map>

class QNetworkCookieJar;
class QNetworkProxy;

namespace Download {
class CDownload;

class CDownloadManager : public QObject
{
    Q_OBJECT
public:
    explicit CDownloadManager(QObject* parent = nullptr);
    ~CDownloadManager() override;

    // Starts, or starts again, the download of the address; an entry keeps
    // the callback it was created with.
    void Download(const QString& url, bool useProxy, bool useCookie, HeaderCallback callback);
    // Stops and removes the download; an unknown address throws
    // std::out_of_range, as do GetData and GetHeaderLocation.
    void ClearUrl(const QString& url);
    void AbortAll();
    const QByteArray& GetData(const QString& url) const;
    QUrl GetHeaderLocation(const QString& url) const;
    bool Contains(const QString& url) const { return m_downloads.count(url) != 0; }
    int Count() const { return int(m_downloads.size()); }

    CookieList GetCookie(const QString& url) const;
    void SetCookie(const QString& url, const QByteArray& name, const QByteArray& value);
    void SetCookie(const QString& url, const CookieList& cookies);

    void SetProxyHost(const QString& host);
    void SetProxyPort(quint16 port);
    void SetProxyLogin(const QString& login);
    void SetProxyPassword(const QString& password);
    const QNetworkProxy& proxy() const { return *m_proxy; }

signals:
    void SignalDownloadFinished(const Download::CDownloadManager& manager, const QString& url);
    void SignalError(const Download::CDownloadManager& manager, const QString& url, QNetworkReply::NetworkError error);

private slots:
    void SlotDownloadFinished(const QString& url);
    void SlotError(const QString& url, QNetworkReply::NetworkError error);

private:
    CDownload* entry(const QString& url) const;

    std::map<QString, CDownload*> m_downloads;
    QNetworkProxy* m_proxy;
    QNetworkCookieJar* m_jar;
};
} // namespace Download
