/*
 * Drives the history connection as a state machine fed from two ends. Received lines go through
 * handleLine to the step that m_clientState names: greeting, login, instrument list, depths, then
 * candle rows. pushClients opens the connection when a request waits, sends one query at a time
 * once the state is Ready, and passes a finished job to the delivery queue. Sending a query sets
 * m_workState to Requesting; the end line of its answer sets it back to Idle, which lets
 * pushClients go on. Jobs are added and removed by other callers meanwhile, so the queue and the
 * current job are guarded by m_jobMutex.
 */
#include "modules/quotes/clients/historyclient.h"

#include "modkit/text/unicodestring.h"
#include "modules/quotes/clients/linefields.h"
#include "modules/quotes/quotefeedmodule.h"
#include "modules/quotes/transport/quoteexceptions.h"
#include "modules/quotes/subscriberlist.h"
#include "modules/quotes/transport/workevents.h"

#include <QMutexLocker>

#include <cstdlib>
#include <cstring>

namespace quotes {

namespace {
// Gives null when there is no module or it is of another type, so callers have to test the result.
CQuoteFeedModule* quoteModule()
{
    return dynamic_cast<CQuoteFeedModule*>(GetModule());
}
} // namespace

HistoryClient::HistoryClient(void* owner, RemoteSession& session)
    : AbstractTransportClient(owner, session, Idle), m_nodes(owner)
{
}

// The current job is freed here and the pointer cleared before the base class destructor runs, so
// that one cannot meet a deleted job.
HistoryClient::~HistoryClient()
{
    QMutexLocker lock(&m_jobMutex);
    delete m_current;
    m_current = nullptr;
}

// Both values change under one lock, so handShake cannot pair a new login with an old password.
// They are read only at the greeting: a connection already logged in goes on with the old ones.
void HistoryClient::setCredentials(const QString& login, const QString& password)
{
    QMutexLocker lock(&m_credentialMutex);
    m_login = login;
    m_password = password;
}

void HistoryClient::log(int type, int level, const QString& text)
{
    if (CQuoteFeedModule* module = quoteModule())
        module->ShowLogInfo(type, level, text);
}

// pushClients can reach this through onDisconnected while it holds m_jobMutex, so the callback
// must not wait for another thread that needs that lock.
void HistoryClient::onStateChanged()
{
    if (m_stateChanged)
        m_stateChanged();
}

void HistoryClient::onConnected()
{
    log(0, 2,
        QStringLiteral("HistoryClient::onConnected ") + m_session->getCurrentIpAdress() + QStringLiteral(":") +
            QString::number(m_session->getCurrentPort()));
    // The base class handles the event first and the listener is told last, when the flags of the
    // new connection are already set.
    AbstractTransportClient::onConnected();
    m_optionsAnswered = false;
    m_workState = Idle;
    onStateChanged();
}

void HistoryClient::onDisconnected()
{
    log(0, 2,
        QStringLiteral("HistoryClient::onDisconnected ") + m_session->getCurrentIpAdress() + QStringLiteral(":") +
            QString::number(m_session->getCurrentPort()));
    // The current job is ended here, not asked for again. changeDesktopNow is the path that wants
    // a repeat, and it restarts the job after this method has run.
    markCurrentJobDone();
    m_intPosition = 0;
    m_workState = Idle;
    // The bytes of an unfinished line belong to the connection that is gone:
    // kept, they would spoil the next greeting.
    dropReceivedBytes();
    // The next connection begins with the server's greeting, so the line dispatch has to be back
    // at its first step before any new bytes arrive.
    m_clientState = Greeting;
    onStateChanged();
}

void HistoryClient::onChangeDesktop()
{
    // The socket belongs to the worker, which may be reading it right now.
    m_desktopChange = true;
}

void HistoryClient::changeDesktopNow()
{
    // The exchange takes the request even when no connection is open: there is nothing to close
    // then, and the flag must not close a later connection.
    if (!m_desktopChange.exchange(false) || m_session->state() != RemoteSession::Connected)
        return;
    m_session->deactivate();
    QMutexLocker lock(&m_jobMutex);
    // Read before onDisconnected, which marks the current job done; afterwards it could no longer
    // be seen that an answer was still under way. pushClients already holds m_jobMutex here, so
    // the lock above is a nested one on the same thread.
    const bool running = m_current && m_current->state == fxBaseJob::Started;
    onDisconnected();
    // Its answer is lost with the connection: it goes out again, not ended
    // half-filled by the data time-out.
    if (running)
        static_cast<oneUnitHist*>(m_current)->restart();
}

// One line moves the dialogue by at most one step, and the handlers themselves set the next state.
// False means that the line belongs to no known state.
bool HistoryClient::handleLine(const char* line, int length)
{
    switch (m_clientState) {
    case Greeting:
        handShake(line, length);
        return true;
    case Login:
        autoRizate();
        return true;
    case ListLines:
        getList(line, length);
        return true;
    case Depths:
        getIntTicker(line, length);
        return true;
    case Ready:
        try {
            getDataCurrency(line, length);
        } catch (const ClientBaseException&) {
            // A candle line with an unreadable time is dropped.
        }
        return true;
    default:
        return false;
    }
}

void HistoryClient::handShake(const char* line, int length)
{
    if (!testOkRecive(line, length)) {
        log(1, 4, QStringLiteral("Hist : HandShake - Bad"));
        onError();
        return;
    }
    QByteArray login;
    QByteArray password;
    {
        QMutexLocker lock(&m_credentialMutex);
        login = m_login.toLatin1();
        password = m_password.toLatin1();
    }
    // The two values go into one line separated by a space, so a line break inside either would
    // start a second command.
    if (!isSafeCommandText(login.constData(), false) || !isSafeCommandText(password.constData(), false)) {
        log(1, 4, QStringLiteral("Hist - the login or password cannot be sent"));
        onError();
        return;
    }
    m_clientState = Login;
    const QByteArray text = "USER " + login + ' ' + password + "\r\n";
    m_session->sendString(text.constData());
}

// LIST goes out without waiting for the answer to the options block. Both answers therefore arrive
// in state ListLines, and m_optionsAnswered lets getList tell the first from the second.
void HistoryClient::autoRizate()
{
    m_session->sendString("OPT\r\nkeepalive=1200\r\n.\r\n");
    m_clientState = ListLines;
    m_optionsAnswered = false;
    m_session->sendString("LIST\r\n");
    log(0, 2, QStringLiteral("Hist - authorization ok."));
}

void HistoryClient::getList(const char* line, int length)
{
    // Exactly one answer line belongs to the options block; the list answer follows it.
    if (!m_optionsAnswered) {
        // Set whatever the line holds: if it is neither an OK nor a BAD answer, it is already
        // treated as list content below.
        m_optionsAnswered = true;
        if (testOkRecive(line, length) || testBADRecive(line, length))
            return;
    }
    if (testOkRecive(line, length))
        return;
    // A refused list ends this step just as the end line does; the depths are then asked for with
    // the nodes known so far.
    if (testEndCommand(line, length) || testBADRecive(line, length)) {
        if (testBADRecive(line, length))
            log(1, 4, QStringLiteral("Hist : List commnd - Bad"));
        m_clientState = Depths;
        m_intPosition = 0;
        setIntTicker();
        return;
    }
    LineFields fields;
    // The name must stay below 100 characters because setIntTicker copies it into a buffer of that
    // size.
    if (!fields.split(line, length) || fields.count < 5 || std::strlen(fields.at(0)) >= 100 ||
        std::strlen(fields.at(1)) >= 5) {
        log(1, 4, QStringLiteral("Hist : LIST bad format"));
        return;
    }
    const int precision = std::atoi(fields.at(4));
    // Field 1 holds one letter per quote type, and each letter becomes a node of its own: two
    // letters give two nodes with the same name and precision. The try block is inside the loop,
    // so a letter that fails does not cost the others.
    for (const char* letter = fields.at(1); *letter; ++letter) {
        try {
            auto* node =
                new nodeList(m_owner, fields.at(0), getStrData(*letter), fields.at(3), precision, nodeList::Listed);
            // The list owns the node only if it hands the same pointer back; otherwise the new
            // node was not taken and is freed here.
            if (m_nodes.addNode(node) != node)
                delete node;
        } catch (...) {
            log(1, 4, QStringLiteral("HistoryClient::getList"));
        }
    }
}

// Asks for the depths of the node at m_intPosition, which is 0 whenever this is called, so of the
// first one. One answer is enough because getIntTicker enters each depth through
// addIntervalAllClient without naming a node.
void HistoryClient::setIntTicker()
{
    char name[100] = {};
    bool found = false;
    int index = 0;
    m_nodes.forEach([&](nodeList& node) {
        if (index++ == m_intPosition) {
            // The name is copied out during the walk, so no reference to the node is kept once
            // forEach has returned.
            node.getNameNode(name, sizeof(name));
            found = true;
        }
    });
    if (!found || !isSafeCommandText(name, true))
        return;
    const QByteArray text = QByteArray("INT ") + QByteArray(name) + QByteArray("\r\n");
    m_session->sendString(text.constData());
    m_clientState = Depths;
}

void HistoryClient::getIntTicker(const char* line, int length)
{
    if (testOkRecive(line, length))
        return;
    if (testEndCommand(line, length) || testBADRecive(line, length)) {
        if (testBADRecive(line, length))
            log(1, 4, QStringLiteral("Hist : Int commnd - Bad"));
        m_clientState = Ready;
        return;
    }
    LineFields fields;
    // Such a name contains a space and takes up two fields, which shifts the rest by one. Normally
    // the interval is field 2 and the time fields 3 and 4, five fields in all; here they are field
    // 3 and fields 4 and 5, six in all.
    const bool twoWordName = length > 2 && line[0] == 'P' && line[1] == 'L' && line[2] == ' ';
    const int first = twoWordName ? 2 : 1;
    time_period period;
    time_t time = -1;
    if (fields.split(line, length) && fields.count >= first + 4)
        time = getTimeFromStr(fields.at(first + 2), fields.at(first + 3));
    // The time is tested first on purpose: it is still -1 when the line could not be split or is
    // too short, and then the interval field must not be read.
    if (time < 0 || convertServerInterval(fields.at(first + 1), period) != 0) {
        log(1, 4, QStringLiteral("Hist : Int commnd disassemble - Bad"));
        return;
    }
    deepHist entry(period, int32_t(time));
    m_nodes.addIntervalAllClient(entry);
}

// Rows are added to the current job until the end line comes. A BAD answer ends the job the same
// way, with whatever rows it has, so a refused request still finishes.
void HistoryClient::getDataCurrency(const char* line, int length)
{
    if (testOkRecive(line, length))
        return;
    if (testEndCommand(line, length) || testBADRecive(line, length)) {
        m_packet.initData(0, false);
        m_marker = Plain;
        // Idle together with the finished job is what the next pushClients pass looks for; the job
        // is delivered there and not here.
        m_workState = Idle;
        markCurrentJobDone();
        QMutexLocker lock(&m_jobMutex);
        inicReportData(&m_report);
        fillReportData(&m_report, false);
        return;
    }
    LineFields fields;
    if (!fields.split(line, length) || fields.count < 10)
        return; // a candle line needs all its fields
    const time_t time = getTimeFromStr(fields.at(3), fields.at(4));
    if (time < 0)
        throw ClientBaseException("Error in ChistSocket::getDataCurrency (tdata.time_candle = getTimeFromStr)");
    float values[5];
    for (int i = 0; i < 5; ++i) {
        // The field is changed in place before it is converted, which is why the const is cast
        // away: the storage behind the fields has to be writable.
        commaToPoint(const_cast<char*>(fields.at(5 + i)));
        values[i] = float(ConvertStringToDouble(fields.at(5 + i)));
    }
    const fxtrCandle candle = {int32_t(time), values[0], values[1], values[2], values[3], values[4]};
    QMutexLocker lock(&m_jobMutex);
    // The job may have been cleared while its rows were still arriving; such rows are dropped.
    if (m_current && m_current->typeJobs == fxBaseJob::HistoryJob)
        static_cast<oneUnitHist*>(m_current)->addOneCandle(candle);
    fillReportData(&m_report, false);
}

// One pass of the worker. With no job left it closes the connection, with a job and a deactivated
// session it starts connecting, and only in state Ready with no query running does it touch a job.
// The lock is held throughout, so requests cannot be added or removed halfway.
bool HistoryClient::pushClients()
{
    QMutexLocker lock(&m_jobMutex);
    try {
        changeDesktopNow();
        const RemoteSession::State state = m_session->state();
        if (m_jobs.empty() && !m_current) {
            if (state == RemoteSession::Connected) {
                m_session->deactivate();
                onDisconnected();
            }
            return false;
        }
        if (state == RemoteSession::Deactivated) {
            m_session->resumeConnection();
            return true;
        }
        if (state == RemoteSession::Connected && m_clientState == Ready && m_workState != Requesting) {
            // A current job can be in state New again after a restart, so it comes before the
            // queue and its query is sent a second time.
            fxBaseJob* job = m_current ? m_current : setNewCurrJob();
            if (job && job->state == fxBaseJob::New) {
                startJob(static_cast<oneUnitHist&>(*job));
            } else if (job && job->state == fxBaseJob::Done) {
                // The report is filled while the job is still current. Then the job is detached
                // before endAndDeleteJob frees it, so m_current is not left on deleted memory. The
                // next query goes out in the same pass.
                fillReportData(&m_report, false);
                clearCurrentJob();
                endAndDeleteJob(job);
                if (fxBaseJob* next = setNewCurrJob()) {
                    startJob(static_cast<oneUnitHist&>(*next));
                } else {
                    m_report.received = 0;
                    fillReportData(&m_report, false);
                }
            }
        }
    } catch (const FxSocketException&) {
        log(1, 4, QStringLiteral("FxSocketException exception, <HistoryClient::pushJobs>"));
        // The lock was taken outside the try block and is still held here; clearJobs locks it once
        // more on the same thread.
        clearJobs();
    } catch (const RemoteSessionException&) {
        log(1, 4, QStringLiteral("RemoteSessionException exception, <HistoryClient::pushJobs>"));
        clearJobs();
    }
    return m_current != nullptr;
}

void HistoryClient::startJob(oneUnitHist& job)
{
    m_workState = Requesting;
    job.state = fxBaseJob::Started;
    char text[1000];
    // Without a query no end line would ever come, so the job is set to Done by hand and
    // m_workState back to Idle; a later pass of pushClients then delivers it like any other.
    if (!job.createQuery(text, sizeof(text))) {
        // No request can be made for it: it ends at once, empty.
        job.state = fxBaseJob::Done;
        m_workState = Idle;
        return;
    }
    m_session->sendString(text);
    log(0, 2, QString::fromLatin1(text));
    if (m_compressionAgreed)
        m_marker = ScanForStream;
    m_report.received = 0;
    fillReportData(&m_report, false);
}

// The event gets its own copy of the job, so the receiver shares no candles with the worker. The
// original is deleted even if copying or posting fails, and callers must not use the pointer
// afterwards.
void HistoryClient::endAndDeleteJob(fxBaseJob* job)
{
    if (!job)
        return;
    auto* history = static_cast<oneUnitHist*>(job);
    try {
        DeliveryQueue::spostInOrder(
            new HistoryJobExclusiveEvent<oneUnitHist>(std::unique_ptr<oneUnitHist>(new oneUnitHist(*history))));
    } catch (const std::bad_alloc&) {
        log(1, 4, QStringLiteral("Bad alloc exception in <HistoryClient::endAndDeleteJob>"));
    } catch (const std::exception& e) {
        log(1, 4,
            QStringLiteral("Unknown exception in <HistoryClient::endAndDeleteJob> -") +
                QString::fromLocal8Bit(e.what()));
    }
    delete history;
}

void HistoryClient::clearJobs()
{
    QMutexLocker lock(&m_jobMutex);
    // The pointer is kept in a local because clearCurrentJob comes before the delivery. The
    // running job is handed over with the candles it already has.
    fxBaseJob* job = m_current;
    clearCurrentJob();
    endAndDeleteJob(job);
    // Each dropped request is answered, empty: its requester must not wait for ever.
    for (fxBaseJob* queued : m_jobs)
        endAndDeleteJob(queued);
    m_jobs.clear();
    inicReportData(&m_report);
    fillReportData(&m_report, false);
}

QString HistoryClient::statusText()
{
    CQuoteFeedModule* module = quoteModule();
    const char* key = m_session->state() == RemoteSession::Connected ? "Tra0005" : "Tra0006";
    // Without a module there is no translation, and the bare key is shown instead.
    QString text = module ? module->tr(key) : QString::fromLatin1(key);
    text += m_session->isUsingFirstServer() ? QStringLiteral(" (First)") : QStringLiteral(" (Second)");
    text += QStringLiteral("\r\nIP : ") + m_session->getCurrentIpAdress() + QStringLiteral("\r\n\r\n---------\r\n");
    QString servers;
    m_session->listIpsToString(servers);
    return text + servers;
}

// Tries to widen a waiting job before adding a new one. With 1000 to 5000 queued, a request for
// 3000 to 8000 makes that job 1000 to 8000, one query for both; 6000 to 8000 touches it nowhere
// and gets its own job. A widened job keeps its own count and tag. The running job is not in
// m_jobs and stays as it is.
void HistoryClient::addJobForHist(const CORE_OBJECT_SYSTEM* requester, const coreDataRequest* request)
{
    if (!requester || !request)
        return;
    const int32_t from = request->from;
    const int32_t to = request->to;
    QMutexLocker lock(&m_jobMutex);
    for (fxBaseJob* queued : m_jobs) {
        auto* job = static_cast<oneUnitHist*>(queued);
        // Only a request for the same series may widen a queued one.
        if (!job->sameRequester(*requester) || !job->isIdenticalName(request->instrument))
            continue;
        if (to == oneUnitHist::OpenEnd && job->end == oneUnitHist::OpenEnd) {
            job->start = std::min(job->start, from);
            // lastStart has to follow start: restart and the report take the beginning of the
            // request from it.
            job->lastStart = job->start;
            return;
        }
        const bool fromInside = from >= job->start && from <= job->end;
        const bool toInside = to >= job->start && to <= job->end;
        if (fromInside || toInside) {
            job->start = std::min(job->start, from);
            job->lastStart = job->start;
            if (job->end != oneUnitHist::OpenEnd)
                job->end = to == oneUnitHist::OpenEnd ? oneUnitHist::OpenEnd : std::max(job->end, to);
            return;
        }
    }
    const QByteArray name = instrumentName(request->instrument);
    // The constructor copies the texts, so name needs to live only until this call ends. The new
    // job belongs to the queue from here on.
    addJob(new oneUnitHist(*requester, name.constData(), request->instrument.symbol,
                           time_period(request->instrument.period), from, to, request->count, request->tag));
}

// Removes the first matching job that is still waiting, without sending an answer; a job already
// running is not affected. The loop has to end after erase, which makes the iterator invalid.
void HistoryClient::delJobFromList(const CORE_OBJECT_SYSTEM* requester, const coreNameInstrument* identity)
{
    if (!requester || !identity)
        return;
    QMutexLocker lock(&m_jobMutex);
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
        auto* job = static_cast<oneUnitHist*>(*it);
        if (job->sameRequester(*requester) && job->isIdenticalName(*identity)) {
            delete job;
            m_jobs.erase(it);
            return;
        }
    }
}

} // namespace quotes
