#include "modules/dealing/banner/download.h"

#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/banner/trylog.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

namespace Download {
namespace {
void trace(const QString& text)
{
    banner::Trace(text);
}

// The first byte a "Content-Range: bytes S-E/T" answer holds, or -1.
qint64 rangeStart(const QByteArray& header)
{
    static const QRegularExpression form(QStringLiteral("^\\s*bytes\\s+(\\d{1,18})-"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(header));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}
} // namespace

CDownload::CDownload(QObject* parent, const QString& url, HeaderCallback callback)
    : QObject(parent), m_URL(url), m_access(new QNetworkAccessManager), m_retry(new QTimer), m_callback(callback)
{
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &CDownload::SlotDownload);
}

CDownload::~CDownload()
{
    Disconnect();
    if (m_reply && m_reply->isRunning() && m_reply->error() == QNetworkReply::NoError)
        m_reply->abort();
    ClearReply(false);
    delete m_retry;
    // Takes the replies still waiting for their deletion with it.
    delete m_access;
}

void CDownload::SetProxy(const QNetworkProxy& proxy)
{
    m_access->setProxy(proxy);
}

void CDownload::SetCookie(QNetworkCookieJar* jar)
{
    if (!jar || m_access->cookieJar() == jar)
        return;
    QObject* owner = jar->parent();
    m_access->setCookieJar(jar);
    jar->setParent(owner);
}

QUrl CDownload::GetHeaderLocation() const
{
    if (!m_reply)
        return QUrl();
    // Read raw: Qt's own reading drops a Location without a scheme, which
    // names an address relative to the request's.
    const QByteArray location = m_reply->rawHeader("Location").trimmed();
    return location.isEmpty() ? QUrl() : QUrl::fromEncoded(location, QUrl::StrictMode);
}

void CDownload::SlotDownload()
{
    Download();
}

void CDownload::Download()
{
    trace(QStringLiteral("CDownload::Download()"));
    m_finished = false;
    m_aborted = false;
    m_answerChecked = false;
    m_retry->stop();
    if (m_reply) {
        // The previous reply ends silently.
        disconnect(m_reply, nullptr, this, nullptr);
        if (m_reply->isRunning() && m_reply->error() == QNetworkReply::NoError)
            m_reply->abort();
    }
    ClearReply(false);
    connect(m_retry, &QTimer::timeout, this, &CDownload::SlotDownload, Qt::UniqueConnection);

    // A complete body asked for again is asked for whole.
    if (IsLoad())
        restartBody();
    QNetworkRequest request{QUrl(m_URL)};
    request.setTransferTimeout(dealingTimings().downloadTimeoutMs);
    if (m_received > 0) {
        m_startOffset = m_received;
        // Open-ended: the rest of the resource, whatever its length.
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_received) + '-');
    } else {
        m_startOffset = 0;
    }
    if (m_callback) {
        CDownloadRequestBuilder builder(m_URL);
        m_callback(builder);
        for (auto it = builder.HeaderBegin(); it != builder.HeaderEnd(); ++it)
            request.setRawHeader(it->first.toLatin1(), it->second.toLatin1());
    }
    m_reply = m_access->get(request);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &CDownload::SlotDownloadProgress);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &CDownload::SlotError);
    connect(m_reply, &QNetworkReply::finished, this, &CDownload::SlotFinished);
}

void CDownload::restartBody()
{
    m_body.clear();
    m_received = 0;
    m_startOffset = 0;
    m_total = -2;
}

// An answer to a resumed request continues the body only when it is the
// range asked for; the whole resource again replaces it, so the body never
// holds its beginning twice.
bool CDownload::checkAnswerStart()
{
    if (m_answerChecked || !m_reply)
        return true;
    m_answerChecked = true;
    if (m_startOffset == 0)
        return true;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 206) {
        const qint64 start = rangeStart(m_reply->rawHeader("Content-Range"));
        if (start == m_startOffset)
            return true;
        if (start != 0) {
            // A piece from elsewhere cannot be placed: start again from
            // the beginning.
            fail(QNetworkReply::ProtocolInvalidOperationError, true);
            return false;
        }
    }
    restartBody();
    return true;
}

void CDownload::SlotDownloadProgress(qint64 downloadSize, qint64 totalSize)
{
    if (!m_reply || !checkAnswerStart())
        return;
    // Only a successful answer's body is the resource's; an error page or
    // a redirect's text never joins it.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status >= 300)
        return;
    const qint64 limit = dealingTimings().downloadBodyLimit;
    const qint64 announced = totalSize < 0 ? -1 : m_startOffset + totalSize;
    if (announced > limit || m_startOffset + downloadSize > limit) {
        trace(
            QStringLiteral("CDownload::SlotDownloadProgress body over %1 bytes: \"%2\"").arg(limit).arg(m_URL));
        fail(QNetworkReply::UnknownContentError, true);
        return;
    }
    if (m_total == -2)
        m_total = totalSize < 0 ? -1 : m_startOffset + totalSize;
    if (downloadSize > 0) {
        const qint64 wanted = m_startOffset + downloadSize - m_received;
        if (wanted > 0)
            m_body += m_reply->read(wanted);
    }
    // Counted by what the body holds, so that a resumed request asks
    // exactly for the first byte missing.
    m_received = m_body.size();
}

// Ends the current request as failed: no finished signal, the error
// signal, and a retry after the shortened delay unless the owner silenced
// the download meanwhile.
void CDownload::fail(QNetworkReply::NetworkError error, bool restart)
{
    Disconnect();
    connect(m_retry, &QTimer::timeout, this, &CDownload::SlotDownload, Qt::UniqueConnection);
    if (m_reply && m_reply->isRunning() && m_reply->error() == QNetworkReply::NoError)
        m_reply->abort();
    if (restart)
        restartBody();
    SlotError(error);
}

void CDownload::SlotError(QNetworkReply::NetworkError error)
{
    trace(QStringLiteral("CDownload::SlotError(\"%1\")").arg(int(error)));
    emit SignalError(m_URL, error);
    if (!m_aborted)
        m_retry->start(dealingTimings().downloadRetryMs);
}

void CDownload::SlotFinished()
{
    trace(QStringLiteral("CDownload::SlotFinished()"));
    trace(QStringLiteral("CDownload::SlotFinished url: ") + GetHeaderLocation().toString());
    DownloadFinished();
}

void CDownload::DownloadFinished()
{
    trace(QStringLiteral("CDownload::DownloadFinished()"));
    trace(QStringLiteral("CDownload::DownloadFinished HeaderUrl: ") + GetHeaderLocation().toString());
    trace(QStringLiteral("CDownload::DownloadFinished m_URL: ") + m_URL);
    if (m_finished || !m_reply || m_reply->error() != QNetworkReply::NoError)
        return;
    if (!checkAnswerStart())
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 200 && status < 300) {
        // Bytes still buffered after the last progress report.
        const QByteArray rest = m_reply->readAll();
        if (m_received + rest.size() > dealingTimings().downloadBodyLimit) {
            fail(QNetworkReply::UnknownContentError, true);
            return;
        }
        m_body += rest;
        m_received = m_body.size();
    }
    m_finished = true;
    Disconnect();
    emit SignalDownloadFinished(m_URL);
}

void CDownload::Abort()
{
    m_aborted = true;
    Disconnect();
    if (m_reply && m_reply->isRunning() && m_reply->error() == QNetworkReply::NoError)
        m_reply->abort();
    ClearReply(false);
}

void CDownload::ClearReply(bool deleteNow)
{
    if (!m_reply)
        return;
    disconnect(m_reply, &QNetworkReply::downloadProgress, this, &CDownload::SlotDownloadProgress);
    disconnect(m_reply, &QNetworkReply::errorOccurred, this, &CDownload::SlotError);
    if (deleteNow)
        delete m_reply;
    else
        m_reply->deleteLater();
    m_reply = nullptr;
}

void CDownload::Disconnect()
{
    if (m_reply)
        disconnect(m_reply, nullptr, this, nullptr);
    m_retry->stop();
    disconnect(m_retry, &QTimer::timeout, this, &CDownload::SlotDownload);
}
} // namespace Download
