// One address the download manager fetches: the body collected so far, the
// current reply, and the retry that resumes after the bytes already there.
#pragma once

#include "modules/dealing/banner/downloadrequest.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkCookieJar;
class QNetworkProxy;
class QTimer;

namespace Download {
class CDownload : public QObject
{
    Q_OBJECT
public:
    CDownload(QObject* parent, const QString& url, HeaderCallback callback);
    ~CDownload() override;

    // Sends the request; after bytes arrived it asks only for the rest.
    void Download();
    // Silences the download: no signal and no retry until Download().
    void Abort();
    void SetProxy(const QNetworkProxy& proxy);
    // The jar stays the caller's.
    void SetCookie(QNetworkCookieJar* jar);
    const QByteArray& GetData() const { return m_body; }
    QUrl GetHeaderLocation() const;
    bool IsLoad() const { return m_total != -2 && m_total == m_received; }
    void ClearReply(bool deleteNow);
    void Disconnect();

    const QString& url() const { return m_URL; }
    qint64 received() const { return m_received; }

signals:
    void SignalDownloadFinished(const QString& url);
    void SignalError(const QString& url, QNetworkReply::NetworkError error);

private slots:
    void SlotDownload();
    void SlotDownloadProgress(qint64 downloadSize, qint64 totalSize);
    void SlotError(QNetworkReply::NetworkError error);
    void SlotFinished();

private:
    void DownloadFinished();
    bool checkAnswerStart();
    void fail(QNetworkReply::NetworkError error, bool restart);
    void restartBody();

    QByteArray m_body;
    QString m_URL;
    QNetworkAccessManager* m_access;
    QNetworkReply* m_reply = nullptr;
    qint64 m_total = -2;
    qint64 m_received = 0;
    qint64 m_startOffset = 0;
    QTimer* m_retry;
    bool m_finished = false;
    bool m_aborted = false;
    // Whether the current answer's status and range were checked.
    bool m_answerChecked = false;
    HeaderCallback m_callback;
};
} // namespace Download
