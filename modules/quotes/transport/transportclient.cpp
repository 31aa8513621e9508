#include "modules/quotes/transport/transportclient.h"

#include "modules/quotes/quotefeedmodule.h"
#include "modules/quotes/transport/quoteexceptions.h"
#include "modules/quotes/subscriberlist.h"
#include "modules/quotes/transport/workevents.h"
#include "modules/quotes/timeperiod.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstring>

namespace quotes {

AbstractTransportClient::AbstractTransportClient(void* owner, RemoteSession& session, int workState)
    : ClientBase(session), m_owner(owner), m_workState(workState)
{
    inicReportData(&m_report);
}

AbstractTransportClient::~AbstractTransportClient()
{
    clearJobs();
    delete m_current;
}

void AbstractTransportClient::onDataReceived()
{
    m_session->readAll(RemoteSession::ReadChunk);
    pushDataFromSession();
}

bool AbstractTransportClient::consumePacket()
{
    if (m_skippingLine)
        skipRestOfLongLine();
    if (m_skippingLine || !m_packet.isPacketReady())
        return true;
    const unsigned drops = m_drops;
    const int used = processPackage(m_packet.data(), m_packet.size());
    // A failed connection took its bytes with it: nothing is left to release.
    if (drops != m_drops)
        return false;
    m_packet.releaseData(used);
    if (m_packet.size() > MaxLineLength) {
        // Whole lines left mean the client's state takes none: they would
        // pile up for good.
        if (std::memchr(m_packet.data(), '\n', size_t(m_packet.size())))
            throw ClientBaseException("lines not taken");
        startSkippingLongLine();
    }
    return true;
}

void AbstractTransportClient::startSkippingLongLine()
{
    logSkippedLine();
    m_skippingLine = true;
    skipRestOfLongLine();
}

void AbstractTransportClient::skipRestOfLongLine()
{
    const char* data = m_packet.data();
    const int size = m_packet.size();
    const void* end = size > 0 ? std::memchr(data, '\n', size_t(size)) : nullptr;
    if (end) {
        m_packet.releaseData(int(static_cast<const char*>(end) - data) + 1);
        m_skippingLine = false;
        noteProgress();
        return;
    }
    // While a compressed answer is looked for, the last two bytes stay: they
    // may begin its header, whose rest is still to come.
    const int kept = m_marker == ScanForStream ? std::min(size, 2) : 0;
    m_packet.releaseData(size - kept);
}

void AbstractTransportClient::logSkippedLine()
{
    if (auto* module = dynamic_cast<CQuoteFeedModule*>(GetModule()))
        module->ShowLogInfo(
            1, 4,
            QStringLiteral("Quotes : a line longer than %1 bytes from the server is skipped").arg(int(MaxLineLength)));
}

void AbstractTransportClient::dropReceivedBytes()
{
    m_packet.clear();
    m_skippingLine = false;
    ++m_drops;
}

void AbstractTransportClient::pushDataFromSession()
{
    const QByteArray bytes(m_session->getInBufferPtr(), m_session->getInBufferDataSize());
    m_session->clearInBuffer();
    pushData(bytes.constData(), bytes.size());
}

void AbstractTransportClient::pushData(const char* data, int length)
{
    try {
        if (m_marker == ScanForStream) {
            QByteArray pending(m_packet.data(), m_packet.size());
            pending.append(data, length);
            m_packet.clear();
            int offset = 0;
            if (CZLibPacket::CheckTrackZlib(pending.constData(), pending.size(), offset)) {
                m_packet.insertData(pending.constData(), offset);
                if (!consumePacket())
                    return;
                // The compressed answer is a stream of its own: a line being
                // skipped ends at its header, and what was kept of it goes
                // too, or the answer's first line would be taken for its rest.
                if (m_skippingLine) {
                    m_packet.clear();
                    m_skippingLine = false;
                }
                pending.remove(0, offset);
                m_packet.initData(1, false);
                m_marker = StreamFound;
            }
            insertCounted(pending.constData(), pending.size());
            if (m_packet.isPacketReady()) {
                if (m_marker == StreamFound)
                    m_marker = Plain;
                consumePacket();
            }
            return;
        }
        insertCounted(data, length);
        consumePacket();
    } catch (const ZipExcetion&) {
        // A broken compressed answer is dropped; the connection goes on. What
        // was unpacked of it goes too (up to the cap: megabytes, which no
        // line would ever take), and the packet reads plain lines again.
        m_packet.initData(0, true);
        m_packet.clear();
        m_skippingLine = false;
        if (m_marker == StreamFound)
            m_marker = Plain;
    } catch (const ClientBaseException&) {
        // Lines that no state takes grew beyond the cap.
        onError();
    } catch (const FxSocketException&) {
        onError();
    } catch (const RemoteSessionException&) {
        onError();
    }
}

void AbstractTransportClient::insertCounted(const char* data, int length)
{
    m_packet.insertData(data, length);
    // A compressed answer comes out in blocks of many lines: while it is
    // unpacked without a fault the server is delivering, though no line has
    // come out yet. Its unpacked size is bounded, so this cannot last.
    if (m_packet.mode() == 1 && length > 0)
        noteProgress();
}

int AbstractTransportClient::processPackage(const char* data, int length)
{
    // A line that fails the connection frees the buffer being walked: no
    // later line of the chunk may be read.
    const unsigned drops = m_drops;
    int used = 0;
    while (used < length && drops == m_drops) {
        int size = 0;
        if (getLenOneString(data + used, length - used, size, '\n') != 0)
            break;
        if (size > MaxLineLength) {
            // Skipped alone: the lines after it are read as ever.
            logSkippedLine();
            used += size;
            noteProgress();
            continue;
        }
        if (!handleLine(data + used, size))
            break;
        used += size;
        noteProgress();
    }
    return used;
}

bool AbstractTransportClient::checkProxyAnswer()
{
    const bool open = ClientBase::checkProxyAnswer();
    if (open && m_session->getInBufferDataSize() > 0)
        pushDataFromSession();
    return open;
}

void AbstractTransportClient::onConnected()
{
    m_clientState = 1;
    m_skippingLine = false;
    {
        QMutexLocker lock(&m_jobMutex);
        inicReportData(&m_report);
    }
    m_packet.initData(0, false);
    m_marker = Plain;
    ClientBase::onConnected();
}

void AbstractTransportClient::onDisconnected()
{
    dropReceivedBytes();
    m_clientState = 1;
    QMutexLocker lock(&m_jobMutex);
    inicReportData(&m_report);
}

// ---- report -----------------------------------------------------------------

int AbstractTransportClient::getCountHistJob()
{
    QMutexLocker lock(&m_jobMutex);
    int count = 0;
    for (fxBaseJob* job : m_jobs)
        if (job->typeJobs == fxBaseJob::HistoryJob)
            ++count;
    return count;
}

reportData AbstractTransportClient::currentReport()
{
    QMutexLocker lock(&m_jobMutex);
    return m_report;
}

void AbstractTransportClient::fillReportData(reportData* report, bool)
{
    auto* module = dynamic_cast<CQuoteFeedModule*>(GetModule());
    if (!report || !module || !module->isMainWindowLoaded())
        return;
    QString text;
    {
        QMutexLocker lock(&m_jobMutex);
        const bool connected = m_session->state() == RemoteSession::Connected;
        report->connected = connected ? 1 : 0;
        std::memset(report->serverAddress, 0, sizeof(report->serverAddress));
        if (connected) {
            const QByteArray address = m_session->getCurrentIpAdress().toLatin1();
            SBcopyStrToBuf(address.constData(), address.size(), report->serverAddress,
                           int(sizeof(report->serverAddress)) - 1);
        }
        const bool historyCurrent = m_current && m_current->typeJobs == fxBaseJob::HistoryJob;
        if (historyCurrent)
            m_current->fillReportData(report);
        report->jobs = (historyCurrent ? 1 : 0) + getCountHistJob();
        if (report->jobs > 0) {
            QString name;
            for (int i = 0; i < 255 && report->instrumentName[i]; ++i)
                name += QChar(report->instrumentName[i]);
            const QString period = report->periodLetter == 'I'
                ? QStringLiteral("I") + QString::number(report->periodCount)
                : QString(QChar::fromLatin1(report->periodLetter));
            text = module->tr("Tra0017Message") + QString::number(report->jobs) + QStringLiteral(" ) ") + name +
                QStringLiteral(" ") + period + QStringLiteral("  ") +
                QString::fromLatin1(report->quoteType, int(strnlen(report->quoteType, sizeof(report->quoteType))));
        }
    }
    if (report->jobs == 0)
        DeliveryQueue::spostInOrder(new StatusBarReleaseEvent(statusIndicator(), this, false));
    else if (report->received % 100 == 0)
        DeliveryQueue::spostInOrder(new StatusBarUpdateEvent(statusIndicator(), text, this, *report));
}

// ---- jobs -------------------------------------------------------------------

fxBaseJob* AbstractTransportClient::getCurrentJob()
{
    QMutexLocker lock(&m_jobMutex);
    return m_current;
}

void AbstractTransportClient::clearCurrentJob()
{
    QMutexLocker lock(&m_jobMutex);
    m_current = nullptr;
}

fxBaseJob* AbstractTransportClient::setNewCurrJob()
{
    QMutexLocker lock(&m_jobMutex);
    if (m_jobs.empty()) {
        m_current = nullptr;
        return nullptr;
    }
    m_current = m_jobs.front();
    m_jobs.pop_front();
    return m_current;
}

void AbstractTransportClient::addJob(fxBaseJob* job)
{
    if (!job)
        return;
    {
        QMutexLocker lock(&m_jobMutex);
        m_jobs.push_back(job);
    }
    wakeWorker();
}

void AbstractTransportClient::clearJobs()
{
    QMutexLocker lock(&m_jobMutex);
    for (fxBaseJob* job : m_jobs)
        delete job;
    m_jobs.clear();
}

void AbstractTransportClient::markCurrentJobDone()
{
    QMutexLocker lock(&m_jobMutex);
    if (m_current && m_current->state == fxBaseJob::Started)
        m_current->state = fxBaseJob::Done;
}

int AbstractTransportClient::countJobs()
{
    QMutexLocker lock(&m_jobMutex);
    return int(m_jobs.size());
}

bool AbstractTransportClient::ifJobExists(const coreNameInstrument& instrument)
{
    QMutexLocker lock(&m_jobMutex);
    for (fxBaseJob* job : m_jobs)
        if (job->typeJobs == fxBaseJob::HistoryJob && job->isIdenticalName(instrument))
            return true;
    return false;
}

} // namespace quotes
