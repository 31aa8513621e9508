/*
 * Runs a quote server's text session from greeting through login and instrument list to streaming,
 * and feeds what arrives to subscribers and tick requests. handleLine picks the reader of a line
 * by m_clientState; once streaming, getDataCurrency matches lines against m_answers, the queue of
 * expected answers that send fills in the order commands go out. Subscriptions become jobs, and
 * pushClients runs one job at a time, stopping the stream for tick requests and restarting it when
 * the queue is empty. Where both locks are needed, m_subscribeMutex is taken before m_jobMutex.
 */
#include "modules/quotes/clients/realtimeclient.h"

#include "modkit/text/unicodestring.h"
#include "modules/quotes/clients/linefields.h"
#include "modules/quotes/quotefeedmodule.h"
#include "modules/quotes/symbolnames.h"
#include "modules/quotes/transport/quoteexceptions.h"
#include "modules/quotes/subscriberlist.h"
#include "modules/quotes/transport/workevents.h"

#include <QMutexLocker>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace quotes {

namespace {
const char kStop[] = "STOP\r\n";
const char kStar[] = "STAR\r\n";
const char kLast[] = "LAST\r\n";
const char kElst[] = "ELST\r\n";
const char kRequ[] = "REQU\r\n";
const char kDrop[] = "DROP\r\n";
// Ends the instrument lines of a REQU or DROP block. The block is answered once as a whole, so of
// its sends only this one registers an expected Line.
const char kPoint[] = ".\r\n";

// Null when there is no module or it is of another class; both callers below check for that.
CQuoteFeedModule* quoteModule()
{
    return dynamic_cast<CQuoteFeedModule*>(GetModule());
}

// Falls back to the key itself when there is no module, so the status text is never left with a
// hole.
QString trText(const char* key)
{
    CQuoteFeedModule* module = quoteModule();
    return module ? module->tr(key) : QString::fromLatin1(key);
}

QString identityText(const coreNameInstrument& identity)
{
    // For log lines only. The symbol's length is bounded by its array because it may fill the
    // array without a closing zero.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(fromUnicodeField(identity.name, 255))
        .arg(QString::fromLatin1(identity.symbol, int(strnlen(identity.symbol, sizeof(identity.symbol)))))
        .arg(QChar::fromLatin1(identity.period.letter))
        .arg(identity.period.count);
}

// The subscription line of one instrument; false when its name could break
// the command.
bool instrumentLine(const coreNameInstrument& identity, QByteArray& line)
{
    const QByteArray name = instrumentName(identity);
    if (!isSafeCommandText(name.constData(), true) || !identity.symbol[0])
        return false;
    // Only the first character of the symbol goes out: a name EURUSD with a symbol starting with M
    // gives "EURUSD M" and a line end. On false the caller's line is left untouched.
    line = name + ' ' + identity.symbol[0] + "\r\n";
    return true;
}
} // namespace

RealTimeClient::RealTimeClient(void* owner, RemoteSession& session, const QString& cachePath, const TickRules* rules)
    : AbstractTransportClient(owner, session, StreamOn), m_nodes(owner, cachePath), m_version("0.5"),
      m_values(owner, rules), m_listSubscribers(owner)
{
}

RealTimeClient::~RealTimeClient()
{
    // The running job is deleted without endJob, so its requesters get no answer from here. The
    // pointer is cleared so that nothing later in the destruction sees the freed job.
    QMutexLocker lock(&m_jobMutex);
    delete m_current;
    m_current = nullptr;
}

void RealTimeClient::setCredentials(const QString& login, const QString& password)
{
    // The pair is changed under one lock so that handShake cannot read a new login with an old
    // password. It takes effect at the next handshake; a session already logged in is not touched.
    QMutexLocker lock(&m_credentialMutex);
    m_login = login;
    m_password = password;
}

void RealTimeClient::log(int type, int level, const QString& text)
{
    if (CQuoteFeedModule* module = quoteModule())
        module->ShowLogInfo(type, level, text);
}

bool RealTimeClient::connected() const
{
    return m_session->state() == RemoteSession::Connected;
}

void RealTimeClient::send(const char* text, int expect1, int expect2)
{
    // The text is sent before anything is registered: if sendString throws, no expectation stays
    // behind for a command that never left. Zero means no expectation. The order of the two
    // matters, as getDataCurrency takes them from the front: ELST, for example, registers Line for
    // its OK and then Elst for the data up to the end line.
    m_session->sendString(text);
    if (expect1)
        m_answers.addWaitEvent(expect1);
    if (expect2)
        m_answers.addWaitEvent(expect2);
}

// A STAR, also the one that ends a command run after a tick request, starts
// the stream again: one more STAR to a streaming server goes unanswered, and
// the answer awaited for it would be taken from a later command (a tick
// request's end among them, which then never ends and the stream never
// restarts).
void RealTimeClient::sendStar()
{
    if (m_starAnswers == StarAnswered)
        send(kStar, controlAnswer::Line);
    else if (m_starAnswers == StarSilent)
        send(kStar);
    else {
        // StarAnswer rather than Line, because it is not yet known whether an answer comes. The
        // timer started here holds pushClients back until that is settled and lets onKeepAlive
        // give up waiting.
        send(kStar, StarAnswer);
        m_starSent.start();
    }
    // Tells pushClients that the stream is already running, so it does not send a second STAR when
    // the queue runs empty.
    m_workState = StreamOn;
}

// Tells the subscribers of one value about the connection: lost is 0 when data can be expected and
// 1 when it cannot.
void RealTimeClient::stateToSubscribers(CTransportValue* value, int lost)
{
    if (!value)
        return;
    const coreStateConnect state = {nullptr, lost};
    value->subscribers->Pe_SendMessageChangeConnect(state);
}

void RealTimeClient::answerAndZero()
{
    QMutexLocker lock(&m_jobMutex);
    // The report is reset before it is filled, so the counts of the answer that just ended do not
    // run on into the next one.
    inicReportData(&m_report);
    fillReportData(&m_report, false);
}

// ---- connection -------------------------------------------------------------

void RealTimeClient::onConnected()
{
    log(0, 2,
        QStringLiteral("RealTimeClient::onConnected ") + m_session->getCurrentIpAdress() + QStringLiteral(":") +
            QString::number(m_session->getCurrentPort()));
    // Expectations left from an earlier connection would be matched against this server's lines
    // and shift every later answer. The STAR habit is forgotten too, since the session may now be
    // talking to a different server.
    m_answers.shiftDataLeft(m_answers.count());
    m_starAnswers = StarUnknown;
    m_starSent.invalidate();
    m_loggedIn = false;
    AbstractTransportClient::onConnected();
    m_workState = StreamOn;
    updateStatusBarInfo();
}

void RealTimeClient::onDisconnected()
{
    log(0, 2,
        QStringLiteral("RealTimeClient::onDisconnected ") + m_session->getCurrentIpAdress() + QStringLiteral(":") +
            QString::number(m_session->getCurrentPort()));
    {
        // Both locks are needed, and in this order: getDataCurrency holds m_subscribeMutex when
        // getHistData takes m_jobMutex, so the reverse order here could deadlock.
        QMutexLocker subscriptions(&m_subscribeMutex);
        QMutexLocker lock(&m_jobMutex);
        m_nodes.changeSubscribeStatus(2, true);
        // The job is taken out of m_current before endJob deletes it, so m_current never points at
        // freed memory. A running tick request is thereby answered with the candles it has so far.
        fxBaseJob* job = m_current;
        clearCurrentJob();
        endJob(job);
        const coreStateConnect lost = {nullptr, 1};
        m_values.Pe_SendMessageChangeConnect(lost);
    }
    // Expectations belong to the connection that is gone.
    m_answers.shiftDataLeft(m_answers.count());
    m_loggedIn = false;
    AbstractTransportClient::onDisconnected();
    updateStatusBarInfo();
}

void RealTimeClient::onKeepAlive()
{
    // Before streaming, handleLine reads every line as the next step of the login or the list, so
    // the answer to a HELO would be mistaken for one of those steps.
    if (m_clientState != Streaming)
        return;
    // A STAR answer that has not come in a whole keep-alive interval never
    // will: this server streams without answering STAR.
    if (m_answers.first() == StarAnswer && m_starSent.hasExpired(m_session->timings().keepAliveMs)) {
        m_answers.removeFirst();
        m_starAnswers = StarSilent;
    }
    // While answers are awaited a keep-alive answer could be taken for one of
    // them: the server hears enough from the requests themselves.
    if (m_answers.count() > 0)
        return;
    send("HELO\r\n", controlAnswer::Line);
}

// ---- lines ------------------------------------------------------------------

bool RealTimeClient::handleLine(const char* line, int length)
{
    // Each state has one reader, and the reader itself moves m_clientState on when its step is
    // done. A state without a reader returns false, leaving the line unhandled.
    switch (m_clientState) {
    case Greeting:
        handShake(line, length);
        return true;
    case Login:
        autoRizate(line, length);
        return true;
    case ListAnswer:
        options(line, length);
        return true;
    case ListLines:
        getList(line, length);
        return true;
    case Streaming:
        getDataCurrency(line, length);
        return true;
    default:
        return false;
    }
}

void RealTimeClient::handShake(const char* line, int length)
{
    // The greeting must be an OK and must not also read as BAD. Until streaming starts, answers
    // are told apart by m_clientState alone, which is why USER, LIST and OPT are sent directly and
    // register nothing in m_answers.
    if (!testOkRecive(line, length) || testBADRecive(line, length)) {
        log(1, 4, QStringLiteral("Rt - <Handshake - Error!!!!>"));
        onError();
        return;
    }
    QByteArray login;
    QByteArray password;
    {
        // Both are copied out under the lock, which is released before anything is checked, logged
        // or sent.
        QMutexLocker lock(&m_credentialMutex);
        login = m_login.toLatin1();
        password = m_password.toLatin1();
    }
    // A blank, CR or LF in either would add words or commands to the login line.
    if (!isSafeCommandText(login.constData(), false) || !isSafeCommandText(password.constData(), false)) {
        log(1, 4, QStringLiteral("Rt - the login or password cannot be sent"));
        onError();
        return;
    }
    log(1, 0, QStringLiteral("Handshake - Ok."));
    m_clientState = Login;
    const QByteArray text = "USER " + login + ' ' + password + "\r\n";
    m_session->sendString(text.constData());
}

void RealTimeClient::autoRizate(const char* line, int length)
{
    // Only a BAD is a refusal; any other line counts as acceptance and moves on to the list.
    if (testBADRecive(line, length)) {
        log(1, 4, QStringLiteral("Rt - bad login or password !!!"));
        onError();
        log(1, 4, QStringLiteral("Rt - bad login or password !!!"));
        return;
    }
    log(0, 2, QStringLiteral("Rt - authorization ok."));
    m_clientState = ListAnswer;
    m_session->sendString("LIST\r\n");
    // Nodes known from an earlier list lose their Listed state before the new one arrives.
    // requAllInstrument skips nodes that are not Listed, so old entries alone do not lead to a
    // subscription.
    m_nodes.setTypeForAll(nodeList::NotListed);
    // Only now has the server shown that it answers.
    m_loggedIn = true;
    updateStatusBarInfo();
}

void RealTimeClient::options(const char* line, int length)
{
    // The first line of the LIST answer settles the version before requAllInstrument asks
    // atLeast06 whether ELST may be sent. A line that is neither OK nor BAD leaves the version as
    // it was.
    if (testOkRecive(line, length)) {
        m_version.inicData("0.6");
        log(1, 0, QStringLiteral("Rt - set version 0.6"));
    } else if (testBADRecive(line, length)) {
        m_version.inicData("0.5");
        log(1, 0, QStringLiteral("Rt - set version 0.5"));
    }
    m_clientState = ListLines;
    m_session->sendString("OPT\r\nprotocol-version=0.6\r\n.\r\n");
}

void RealTimeClient::getList(const char* line, int length)
{
    if (testOkRecive(line, length))
        return;
    // List subscribers are notified on a refusal as well, before onError, so they do not go on
    // waiting for a list that is not coming.
    if (testBADRecive(line, length)) {
        log(1, 4, QStringLiteral("RT : List - Bad"));
        SendMessageToSubscribeSymbolList();
        onError();
        return;
    }
    if (testEndCommand(line, length)) {
        log(1, 0, QStringLiteral("List recived - Ok"));
        // m_listReceived lets SubscribeSymbolList notify later subscribers at once. The
        // subscriptions collected so far go out before the state becomes Streaming, and from then
        // on lines are matched against the expectations they registered.
        m_listReceived = true;
        requAllInstrument();
        m_clientState = Streaming;
        m_nodes.sortNodes();
        SendMessageToSubscribeSymbolList();
        return;
    }
    try {
        LineFields fields;
        // A line that is too long or has fewer than two fields is skipped without ending the list.
        if (!fields.split(line, length) || fields.count < 2)
            return;
        // At most four characters are copied into five zeroed bytes, so the text is always
        // terminated. Only instruments with an M or m among those four are kept: "BAM" passes,
        // "BA" does not, and neither does "ABCDM", whose M is the fifth.
        char letters[5] = {};
        std::strncpy(letters, fields.at(1), 4);
        if (!std::strchr(letters, 'M') && !std::strchr(letters, 'm'))
            return;
        // The fifth field holds the number of decimals; a shorter line gets 2.
        const int precision = fields.at(4) ? std::atoi(fields.at(4)) : 2;
        auto* node = new nodeList(m_owner, fields.at(0), "Middle", fields.at(3) ? fields.at(3) : "", precision,
                                  nodeList::Listed);
        // addNode returns the node that is kept for this instrument. If that is another one, the
        // new node was not taken over and must be deleted here, and the periods below go to the
        // kept node.
        nodeList* kept = m_nodes.addNode(node);
        if (kept != node)
            delete node;
        // Periods given to each listed instrument, so getListInterval has something to report
        // before anyone subscribes. SubscribeSymbolData can add others later.
        static const namePeriod kDefaults[] = {{'I', 0, 0},   {'I', 1, 0}, {'I', 5, 0}, {'I', 10, 0}, {'I', 60, 0},
                                               {'I', 180, 0}, {'D', 0, 0}, {'M', 0, 0}, {'Y', 0, 0}};
        for (const namePeriod& period : kDefaults) {
            deepHist entry(period);
            kept->addInterval(entry);
        }
    } catch (...) {
        log(1, 4, QStringLiteral("Rt - <RealTimeClient::getList Unknown throw>"));
        onError();
    }
}

void RealTimeClient::getDataCurrency(const char* line, int length)
{
    // Held for the whole line, so subscribing and unsubscribing cannot change the values and nodes
    // while a tick is being spread over them. getHistData and answerAndZero take m_jobMutex inside
    // it.
    QMutexLocker lock(&m_subscribeMutex);
    // Some servers answer STAR with "OK" (the game-mode server does), others
    // stream at once. Nothing else was sent after the first STAR, so the next
    // line tells which.
    if (m_answers.first() == StarAnswer) {
        m_answers.removeFirst();
        if (testOkRecive(line, length)) {
            m_starAnswers = StarAnswered;
            return;
        }
        // The line was not an OK, so it is already stream data: there is no return here, and it is
        // handled below like any other line.
        m_starAnswers = StarSilent;
    }
    if (testOkRecive(line, length)) {
        m_answers.removeFirst(1);
        return;
    }
    if (testBADRecive(line, length)) {
        log(1, 4, QStringLiteral("Data recived - bad"));
        m_answers.removeFirst(1);
        // No data follows a refusal, so the packet is reset and the scan that startDataJob may
        // have switched on goes back to Plain.
        m_packet.initData(0, false);
        m_marker = Plain;
        if (m_answers.count() == 0)
            markCurrentJobDone();
        answerAndZero();
        return;
    }
    if (testEndCommand(line, length)) {
        m_packet.initData(0, false);
        // An end line counts only when the expectation in front is one that ends that way;
        // otherwise it just resets the packet.
        if (m_answers.isPointState()) {
            m_answers.removeFirst(0);
            // The job is done only when nothing more is awaited. If a tick request went out right
            // after a LAST, the end line of that LAST still leaves Line, Line and History, so the
            // request is not ended early. Its own two OKs take the Lines, the candles come in
            // while History is in front, and its end line empties the queue.
            if (m_answers.count() == 0)
                markCurrentJobDone();
            answerAndZero();
        }
        return;
    }
    LineFields fields;
    // After the line end is stripped, up to 1023 characters fit. A longer line is dropped alone;
    // the connection and the expectations stay as they are.
    if (!fields.split(line, length)) {
        log(1, 4, QStringLiteral("Rt : a line longer than its buffer is dropped"));
        return;
    }
    try {
        // History must be in front, not merely queued: ticks still on their way when STOP was sent
        // arrive while a Line is in front and are read as ticks. Otherwise the field count
        // decides. A tick has at most six fields (name, type, time, date, price, second value), a
        // day line fourteen.
        if (m_answers.count() > 0 && m_answers.first() == controlAnswer::History)
            getHistData(fields);
        else if (getCountFieldInCommand(line, length) > 6)
            strToDigViewDay(fields);
        else
            strToDigView(fields);
    } catch (const std::exception& e) {
        log(1, 4,
            QStringLiteral("Rt - Error (%1) %2 : recive data - Bad")
                .arg(QString::fromLocal8Bit(e.what()), QString::fromLatin1(fields.buffer)));
        onError();
    }
}

void RealTimeClient::strToDigView(LineFields& fields)
{
    if (!fields.at(0)) {
        log(1, 4, QStringLiteral("Rt : LAST - bad name quote"));
        onError();
        return;
    }
    if (!fields.at(1)) {
        log(1, 4, QStringLiteral("Rt : LAST - bad type quote"));
        onError();
        return;
    }
    if (!fields.at(2)) {
        log(1, 4, QStringLiteral("Rt : LAST - bad time format"));
        return;
    }
    if (!fields.at(3)) {
        log(1, 4, QStringLiteral("Rt : LAST - bad date format"));
        onError();
        return;
    }
    const time_t time = getTimeFromStr(fields.at(2), fields.at(3));
    // A line without a price carries nothing to show.
    if (time < 0 || !fields.at(4))
        return;
    // The fields point into the LineFields buffer of getDataCurrency, which is writable, so the
    // cast is allowed and the text is changed in place: "1,2345" becomes "1.2345".
    commaToPoint(const_cast<char*>(fields.at(4)));
    // The detour through float cuts the price to float precision, the same as the day values and
    // candles: 1.1 is passed on as about 1.10000002.
    const double price = double(float(ConvertStringToDouble(fields.at(4))));
    // Stays 1.0 when the server is below 0.6 or leaves the field out.
    double second = 1.0;
    if (atLeast06() && fields.at(5)) {
        commaToPoint(const_cast<char*>(fields.at(5)));
        second = double(float(ConvertStringToDouble(fields.at(5))));
    }
    const char letter = fields.at(1)[0];
    // The same tick goes to two places: the node, found by name and letter, and the values whose
    // subscribers are waiting for it.
    m_nodes.upDateAll(fields.at(0), letter, &price, &second, int32_t(time));
    m_values.updateAll(fields.at(0), letter, price, second, int32_t(time));
}

void RealTimeClient::strToDigViewDay(LineFields& fields)
{
    if (!fields.at(0) || !fields.at(1) || !fields.at(2)) {
        log(1, 4, QStringLiteral("Rt : bad elst format"));
        return;
    }
    // Reads a time at index and its date at index + 1, and writes out only when both are present
    // and valid. It is used for fields 3 and 4, 10 and 11, and 12 and 13.
    auto stampOf = [&](int index, const char* badTime, const char* badDate, const char* negative, int32_t& out) {
        if (!fields.at(index)) {
            log(1, 4, QString::fromLatin1(badTime));
            return false;
        }
        if (!fields.at(index + 1)) {
            log(1, 4, QString::fromLatin1(badDate));
            return false;
        }
        const time_t t = getTimeFromStr(fields.at(index), fields.at(index + 1));
        if (t < 0) {
            log(1, 4, QString::fromLatin1(negative));
            return false;
        }
        out = int32_t(t);
        return true;
    };
    fxtrElstData data = {};
    if (!stampOf(3, "Rt : time - bad format", "Rt : date - bad format", "Rt : date/time - bad format", data.dayStart))
        return;
    // Fields 5 to 9 must all be present or the whole line is dropped; open, high, low and last
    // come from 5 to 8.
    float values[5] = {};
    for (int i = 0; i < 5; ++i) {
        if (!fields.at(5 + i)) {
            log(1, 4, QStringLiteral("Rt : bad elst format"));
            return;
        }
        commaToPoint(const_cast<char*>(fields.at(5 + i)));
        values[i] = float(ConvertStringToDouble(fields.at(5 + i)));
    }
    data.open = values[0];
    data.high = values[1];
    data.low = values[2];
    data.last = values[3];
    // The node is updated only after every part has been read, so a damaged line never leaves a
    // half-filled day behind.
    if (!stampOf(10, "Rt : time - bad format", "Rt : date - bad format", "Rt : date/time - bad format",
                 data.timeHigh) ||
        !stampOf(12, "Rt : time - bad format", "Rt : date - bad format", "Rt : date - bad format", data.timeLow))
        return;
    m_nodes.upDateElstData(fields.at(0), fields.at(1)[0], &data);
}

void RealTimeClient::getHistData(LineFields& fields)
{
    // Fields are filled without gaps, so a field 3 implies a field 2. A missing date gives -1 and
    // ends in the same error as an unreadable one.
    const time_t time = fields.at(3) ? getTimeFromStr(fields.at(2), fields.at(3)) : -1;
    if (time < 0) {
        log(1, 4, QStringLiteral("Rt : recive hist data - Bad"));
        onError();
        return;
    }
    // Price and volume stay 0 when their fields are missing; only the time is required.
    fxtrCandle candle = {int32_t(time), 0, 0, 0, 0, 0};
    if (fields.at(4)) {
        commaToPoint(const_cast<char*>(fields.at(4)));
        candle.close = float(ConvertStringToDouble(fields.at(4)));
    }
    if (fields.at(5)) {
        commaToPoint(const_cast<char*>(fields.at(5)));
        candle.volume = float(ConvertStringToDouble(fields.at(5)));
    }
    // The job may have been cleared since the request went out, and then the candle is dropped. A
    // full job refuses more candles, but the lines are still read up to the end line so that the
    // following answers stay matched to their commands.
    QMutexLocker lock(&m_jobMutex);
    if (m_current && m_current->typeJobs == fxBaseJob::HistoryJob)
        static_cast<oneUnitHist*>(m_current)->addOneCandle(candle);
    fillReportData(&m_report, false);
}

// ---- jobs -------------------------------------------------------------------

bool RealTimeClient::pushClients()
{
    // Called repeatedly to move the queue on: it starts a new job, ends a finished one and starts
    // the next. The result tells whether a job is still current.
    if (!connected())
        return false;
    QMutexLocker lock(&m_jobMutex);
    // Until the first STAR's answer has settled whether there is one, an
    // "OK" could belong to it or to the next command: nothing is sent.
    if (m_starAnswers == StarUnknown && m_starSent.isValid())
        return m_current != nullptr;
    try {
        // A lone Subscribe job passes through in one call: it is taken off the queue, started and
        // set to Done here, then ended by the block below because the queue is now empty. With
        // more jobs waiting it is ended by the next call instead.
        if (m_clientState == Streaming && !m_jobs.empty()) {
            fxBaseJob* job = m_current ? m_current : setNewCurrJob();
            if (job && job->state == fxBaseJob::New) {
                startJob(*job);
            } else if (job && job->state == fxBaseJob::Done) {
                fillReportData(&m_report, false);
                clearCurrentJob();
                endJob(job);
                if (fxBaseJob* next = setNewCurrJob())
                    startJob(*next);
            }
        }
        if (m_jobs.empty()) {
            if (m_current && m_current->state == fxBaseJob::Done) {
                fxBaseJob* job = m_current;
                clearCurrentJob();
                endJob(job);
            }
            // The stream is restarted only when no job is left. Tick requests in a row therefore
            // run with the stream stopped throughout, instead of paying for a STAR between each
            // two.
            if (m_clientState == Streaming && !m_current && m_workState == StreamStopped)
                sendStar();
        }
    } catch (const FxSocketException&) {
        log(1, 4, QStringLiteral("FxSocketException exception, <RealTimeClient::pushClients>"));
        clearCurrentJob();
        return false;
    } catch (const RemoteSessionException&) {
        log(1, 4, QStringLiteral("RemoteSessionException exception, <RealTimeClient::pushClients>"));
        clearCurrentJob();
        return false;
    }
    return m_current != nullptr;
}

// typeJobs alone decides the cast, and everything that is not a HistoryJob is taken for a
// oneUnitCommand. A new kind of job needs its own branch here and in endJob.
void RealTimeClient::startJob(fxBaseJob& job)
{
    if (job.typeJobs == fxBaseJob::HistoryJob)
        startDataJob(static_cast<oneUnitHist&>(job));
    else
        startCommandJob(static_cast<oneUnitCommand&>(job));
}

void RealTimeClient::startDataJob(oneUnitHist& job)
{
    // Set before sending, so the next pushClients finds the job no longer New and does not send
    // the request twice.
    job.state = fxBaseJob::Started;
    char text[1000];
    if (!job.createQuery(text, sizeof(text))) {
        // Nothing that may be sent: the job ends at once, empty.
        job.state = fxBaseJob::Done;
        return;
    }
    log(0, 2, QString::fromLatin1(text));
    // The stream is stopped first so that ticks do not run in between the candles. No STAR follows
    // here; pushClients sends it once the queue is empty.
    send(kStop, controlAnswer::Line);
    send(text, controlAnswer::Line);
    if (m_compressionAgreed)
        m_marker = ScanForStream;
    // Must come after the two Lines registered by the sends above: getDataCurrency reads lines as
    // candles as soon as History is in front.
    m_answers.addWaitEvent(controlAnswer::History);
    m_workState = StreamStopped;
    m_clientState = Streaming;
    m_report.received = 0;
    fillReportData(&m_report, false);
}

void RealTimeClient::startCommandJob(oneUnitCommand& job)
{
    switch (job.TypeOpJob) {
    case oneUnitCommand::Subscribe:
        requInstrument(job);
        break;
    case oneUnitCommand::Unsubscribe:
        setDropInstr(job);
        break;
    case oneUnitCommand::RefreshLast:
        SendElstCommand();
        break;
    default:
        break;
    }
    // A command is done once sent. Its answers stay in m_answers and are consumed there, while the
    // next job may already start and queue its own behind them.
    job.state = fxBaseJob::Done;
}

void RealTimeClient::requInstrument(const oneUnitCommand& job)
{
    QByteArray line;
    // Checked before STOP, so a job for an unknown node or an unfit name ends without interrupting
    // the stream.
    if (!m_nodes.findNodePeriod(&job.instrument) || !instrumentLine(job.instrument, line))
        return;
    // STOP comes first so that answers are not mixed with ticks. With version 0.6 the expectations
    // end up as Line (STOP), Line (block), Line and Elst, Line and Last, followed by whatever
    // sendStar adds. Changing the order of the sends changes that sequence with them.
    send(kStop, controlAnswer::Line);
    send(kRequ);
    send(line.constData());
    log(1, 0, QStringLiteral("REQU ") + QString::fromLatin1(line));
    send(kPoint, controlAnswer::Line);
    if (atLeast06())
        send(kElst, controlAnswer::Line, controlAnswer::Elst);
    send(kLast, controlAnswer::Line, controlAnswer::Last);
    sendStar();
    m_nodes.withNodePeriod(&job.instrument, [](nodeList& node) { node.subscribeStatus = 1; });
}

void RealTimeClient::setDropInstr(const oneUnitCommand& job)
{
    QByteArray line;
    if (!m_nodes.findNodePeriod(&job.instrument) || !instrumentLine(job.instrument, line))
        return;
    // Runs like requInstrument but without ELST. The node's status is not touched here:
    // UnSubscribeSymbolData has already set it to 0.
    send(kStop, controlAnswer::Line);
    send(kDrop);
    send(line.constData());
    log(1, 0, QStringLiteral("DROP ") + QString::fromLatin1(line));
    send(kPoint, controlAnswer::Line);
    send(kLast, controlAnswer::Line, controlAnswer::Last);
    sendStar();
}

void RealTimeClient::SendElstCommand()
{
    // Asks for the current values again without changing any subscription. This serves a new
    // subscriber to an instrument that is already subscribed, who would otherwise wait for the
    // next tick.
    send(kStop, controlAnswer::Line);
    if (atLeast06())
        send(kElst, controlAnswer::Line, controlAnswer::Elst);
    send(kLast, controlAnswer::Line, controlAnswer::Last);
    sendStar();
    log(1, 0, QStringLiteral("CMD_ELST"));
}

void RealTimeClient::requAllInstrument()
{
    QMutexLocker lock(&m_subscribeMutex);
    send(kStop, controlAnswer::Line);
    send(kRequ);
    // All lines are gathered and sent as one block between a single REQU and its point. The frame
    // goes out even when the block is empty, so the expected answers are the same either way.
    QByteArray block;
    for (int i = 0; i < m_values.count(); ++i) {
        CTransportValue* value = m_values.at(i);
        const coreNameInstrument& identity = value->subscribers->identity();
        log(1, 0, QStringLiteral("Rt subscribe for ") + identityText(identity));
        bool listed = false;
        m_nodes.withNodePeriod(&identity, [&](nodeList& node) {
            if (node.state != nodeList::Listed)
                return;
            listed = true;
            QByteArray line;
            // Status 0 is not subscribed, 2 is waiting for a connection and 1 is already
            // requested. Setting 1 at once keeps lines unique: if one instrument has values for
            // two periods, the first adds the line and the second finds 1 and adds nothing.
            if ((node.subscribeStatus == 0 || node.subscribeStatus == 2) && instrumentLine(identity, line)) {
                block += line;
                node.subscribeStatus = 1;
            }
        });
        if (listed)
            stateToSubscribers(value, 0);
    }
    if (!block.isEmpty())
        send(block.constData());
    send(kPoint, controlAnswer::Line);
    if (atLeast06())
        send(kElst, controlAnswer::Line, controlAnswer::Elst);
    send(kLast, controlAnswer::Line, controlAnswer::Last);
    sendStar();
}

// Takes over the job and deletes it; null is accepted, so callers can pass on whatever m_current
// held. A command is simply deleted, while a tick request is first copied for the GUI thread.
void RealTimeClient::endJob(fxBaseJob* job)
{
    if (!job)
        return;
    if (job->typeJobs != fxBaseJob::HistoryJob) {
        delete job;
        return;
    }
    auto* history = static_cast<oneUnitHist*>(job);
    try {
        // The event owns a copy of its own, so the original can be deleted below whether or not
        // the event has been handled yet.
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

int RealTimeClient::getCountHistJob()
{
    return AbstractTransportClient::getCountHistJob();
}

void RealTimeClient::clearJobs()
{
    QMutexLocker lock(&m_jobMutex);
    fxBaseJob* job = m_current;
    clearCurrentJob();
    endJob(job);
    // Queued tick requests are answered, empty, so that no requester waits.
    for (fxBaseJob* queued : m_jobs)
        endJob(queued);
    // endJob has deleted every queued job, so the pointers must go before the lock is released.
    m_jobs.clear();
    inicReportData(&m_report);
    fillReportData(&m_report, false);
}

// ---- status -----------------------------------------------------------------

QString RealTimeClient::statusText()
{
    QString text = trText(answering() ? "Tra0007" : "Tra0008");
    text += m_session->isUsingFirstServer() ? QStringLiteral(" (First)") : QStringLiteral(" (Second)");
    text += QStringLiteral("\r\nIP : ") + m_session->getCurrentIpAdress() + QStringLiteral("\r\n\r\n---------\r\n");
    QString servers;
    m_session->listIpsToString(servers);
    text += servers;
    // Optional: without this callback the text ends with the server list.
    if (m_historyStatus)
        text += m_historyStatus();
    return text;
}

void RealTimeClient::updateStatusBarInfo()
{
    DeliveryQueue::spostInOrder(new ShowInStatusBarEvent(statusIndicator(), answering(), statusText()));
}

void RealTimeClient::ClearStatusBarInfo()
{
    {
        // The lock covers only the reset of the report and is released before the event is posted.
        QMutexLocker lock(&m_jobMutex);
        inicReportData(&m_report);
    }
    DeliveryQueue::spostInOrder(new StatusBarReleaseEvent(statusIndicator(), nullptr, true));
}

// ---- subscriptions ----------------------------------------------------------

CTransportValue* RealTimeClient::findClient(const coreNameInstrument* identity, bool create)
{
    // Both callers hold m_subscribeMutex across the search and the insertion, so two threads
    // cannot each create a value for the same identity. Without create, or with a null identity,
    // nothing is added.
    CTransportValue* value = m_values.findClient(identity);
    if (value || !create || !identity)
        return value;
    auto* created = new CTransportValue(new CListSubscribeObject(m_owner, *identity));
    m_values.addClient(created);
    return created;
}

void RealTimeClient::SubscribeSymbolData(const CORE_OBJECT_SYSTEM* requester, const coreNameInstrument* identity)
{
    if (!identity) {
        log(1, 4, QStringLiteral("Error in RealTimeClient::SubscribeSymbolData <bad lpsSymbolNamePeriod>"));
        return;
    }
    QMutexLocker lock(&m_subscribeMutex);
    CTransportValue* value = findClient(identity, true);
    value->subscribers->AddSubscriber(requester);
    const QByteArray name = instrumentName(*identity);
    deepHist period(identity->period);
    // When addInterval returns false, the subscribers are told state 0 and no command is queued.
    if (!m_nodes.addInterval(name.constData(), identity->symbol[0], period)) {
        stateToSubscribers(value, 0);
        return;
    }
    log(1, 0, QStringLiteral("Subscribe for ") + identityText(*identity));
    // The choice is made inside the node callback and carried out after it. If no node is found,
    // Mark remains and nothing is queued.
    enum { Queue, Mark, MarkAndQueue } action = Mark;
    const bool streaming = connected() && m_clientState == Streaming;
    m_nodes.withNodePeriod(identity, [&](nodeList& node) {
        // Already subscribed or waiting: only a refresh is queued. Because the first subscriber
        // sets 1 before its job has run, a second one arriving in between lands here and causes no
        // second REQU.
        if (node.subscribeStatus != 0) {
            action = Queue;
        } else if (streaming) {
            action = MarkAndQueue;
            node.subscribeStatus = 1;
        } else {
            // Not streaming yet: requAllInstrument picks up status 2 once the list has arrived.
            node.subscribeStatus = 2;
        }
    });
    if (action == Queue) {
        addElstInstrumentJob(identity);
    } else if (action == MarkAndQueue) {
        addRequInstrumentJob(identity);
        stateToSubscribers(value, 0);
    }
}

void RealTimeClient::UnSubscribeSymbolData(const CORE_OBJECT_SYSTEM* requester, const coreNameInstrument* identity)
{
    if (!identity)
        return;
    QMutexLocker lock(&m_subscribeMutex);
    CTransportValue* value = findClient(identity, false);
    if (!value)
        return;
    log(1, 0, QStringLiteral("Unsubscribe for ") + identityText(*identity));
    value->subscribers->DeleteSubscriber(requester);
    // The server's subscription is per name and letter, not per period. If the last subscriber of
    // a 5-minute period leaves while a 1-minute one remains, a DROP would cut off both, so it is
    // queued only when neither is left.
    if (value->subscribers->getCountList() == 0 && !SubscribeExist(identity)) {
        addDropInstrumentJob(identity);
        if (m_nodes.withNodePeriod(identity, [](nodeList& node) { node.subscribeStatus = 0; }))
            stateToSubscribers(value, 1);
    }
}

bool RealTimeClient::SubscribeExist(const coreNameInstrument* identity)
{
    if (!identity)
        return false;
    // The period is left out of the question on purpose, matching the line that instrumentLine
    // sends.
    return m_values.existClient(instrumentName(*identity).constData(), identity->symbol[0]) != 0;
}

void RealTimeClient::addRequInstrumentJob(const coreNameInstrument* identity)
{
    if (identity)
        addJob(new oneUnitCommand(*identity, oneUnitCommand::Subscribe));
}

void RealTimeClient::addDropInstrumentJob(const coreNameInstrument* identity)
{
    if (identity)
        addJob(new oneUnitCommand(*identity, oneUnitCommand::Unsubscribe));
}

void RealTimeClient::addElstInstrumentJob(const coreNameInstrument* identity)
{
    if (identity)
        addJob(new oneUnitCommand(*identity, oneUnitCommand::RefreshLast));
}

void RealTimeClient::SubscribeSymbolList(const CORE_OBJECT_SYSTEM* requester)
{
    if (!requester)
        return;
    log(1, 0, QStringLiteral("Rt - list subscribe"));
    m_listSubscribers.AddSubscriber(requester);
    // A list that came earlier will not be announced again by itself, so a late subscriber is
    // notified at once. Before that, the end of getList does it.
    if (m_listReceived && requester->handle)
        DeliveryQueue::spostInOrder(new CSendMessge(FXTR_CHANGE_LIST_INSTRUMENT, requester->handle,
                                                   reinterpret_cast<FX_WPARAM>(requester->object)));
}

void RealTimeClient::UnSubscribeSymbolList(const CORE_OBJECT_SYSTEM* requester)
{
    if (!requester)
        return;
    log(1, 0, QStringLiteral("Rt - list unsubscribe"));
    m_listSubscribers.DeleteSubscriber(requester);
}

void RealTimeClient::SendMessageToSubscribeSymbolList()
{
    m_listSubscribers.Pe_SendMessageNoData(FXTR_CHANGE_LIST_INSTRUMENT);
}

// ---- queries ----------------------------------------------------------------

namespace {
void fillIdentity(const nodeList& node, coreNameInstrument& out)
{
    // At most 254 characters are copied into the cleared array, so a longer name is cut and still
    // ends in zero. The symbol likewise keeps its last byte as terminator.
    const QString name = QString::fromLocal8Bit(node.name());
    std::memset(out.name, 0, sizeof(out.name));
    for (int i = 0; i < name.size() && i < 254; ++i)
        out.name[i] = name.at(i).unicode();
    std::memset(out.symbol, 0, sizeof(out.symbol));
    std::memcpy(out.symbol, node.quoteType(), strnlen(node.quoteType(), sizeof(out.symbol) - 1));
    // A node stands for all its periods, so the identity gets a fixed one; getListInterval gives
    // the real ones.
    out.period.letter = 'D';
    out.period.count = 0;
}
} // namespace

void RealTimeClient::getListInstrument(fxtrListInstrument* list)
{
    if (!list || list->count <= 0 || !list->entries)
        return;
    // count is the room in entries on the way in and the number filled on the way out. With 120
    // nodes, a count of 50 returns 50 and a count of 200 returns 120. Invalid arguments leave the
    // list unchanged.
    const int capacity = list->count;
    int filled = 0;
    m_nodes.forEach([&](nodeList& node) {
        if (filled < capacity)
            fillIdentity(node, list->entries[filled++]);
    });
    list->count = filled;
}

void RealTimeClient::getExListInstrument(fxtrExListInstrument* list)
{
    if (!list || list->count <= 0 || !list->entries)
        return;
    const int capacity = list->count;
    int filled = 0;
    m_nodes.forEach([&](nodeList& node) {
        if (filled >= capacity)
            return;
        fxtrExNameInstr& entry = list->entries[filled++];
        fillIdentity(node, entry.instrument);
        // fillIdentity sets only letter and count of the period, so the remaining member is
        // cleared here.
        entry.instrument.period.second = 0;
        FindExName(node.name(), &entry.names);
        entry.digits = node.precision;
    });
    list->count = filled;
}

void RealTimeClient::getListInterval(const coreNameInstrument* identity, fxtrInterval* list)
{
    if (!identity || !list || !list->entries)
        return;
    const int capacity = list->count;
    m_nodes.withNodePeriod(identity, [&](nodeList& node) {
        // One copy serves both the size check and the reading. For an unknown instrument the
        // callback does not run and list->count keeps the caller's value, whereas
        // getListCountInterval reports 0.
        const std::vector<deepHist> periods = node.periods();
        int n = 0;
        for (; n < capacity && n < int(periods.size()); ++n)
            list->entries[n] = periods[size_t(n)].period().toNamePeriod();
        list->count = n;
    });
}

void RealTimeClient::getListCountInterval(const coreNameInstrument* identity, int32_t* count)
{
    if (!identity || !count)
        return;
    *count = 0;
    m_nodes.withNodePeriod(identity, [&](nodeList& node) { *count = int32_t(node.periods().size()); });
}

void RealTimeClient::addJobForHist(const CORE_OBJECT_SYSTEM* requester, const coreDataRequest* request)
{
    if (!requester || !request)
        return;
    // Held from the search to addJob, so two equal requests arriving together cannot both miss
    // each other and be queued twice.
    QMutexLocker lock(&m_jobMutex);
    // The running job, already taken off the queue, answers this requester
    // as well as a queued one would: the worker may have sent it the moment
    // it was queued, and the same ticks must not be asked for twice.
    if (m_current && m_current->typeJobs == fxBaseJob::HistoryJob && m_current->isIdenticalName(request->instrument)) {
        static_cast<oneUnitHist*>(m_current)->attachRequester(*requester);
        return;
    }
    for (fxBaseJob* job : m_jobs)
        if (job->typeJobs == fxBaseJob::HistoryJob && job->isIdenticalName(request->instrument)) {
            // The queued job answers this requester as well.
            static_cast<oneUnitHist*>(job)->attachRequester(*requester);
            return;
        }
    const QByteArray name = instrumentName(request->instrument);
    // The queue takes over the new job; it is deleted by endJob after its answer has been posted.
    addJob(new oneUnitHist(*requester, name.constData(), request->instrument.symbol,
                           time_period(request->instrument.period), request->from, request->to, request->count,
                           request->tag));
}

} // namespace quotes
