/*
 * Runs a game-mode dealing server on four threads. The socket thread checks an incoming frame and
 * queues it; the request thread takes the queue in order, finds or makes the account, and answers
 * or hands the request to the deal code; the operation thread runs the deal code's own passes, and
 * the output thread flushes replies. Everything sent goes through OutData, which queues the bytes
 * and wakes the output thread. Quotes and feed losses come in from the GUI thread and change the
 * shared instrument list. Objects are wired up in the constructor, but nothing runs or subscribes
 * before StartWork, and EndWork undoes that in a set order.
 */
#include "modules/replaydealing/mainworker.h"

#include "modules/dealing/protocol/bodies.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/replaydealing/dealdesk.h"
#include "modules/replaydealing/dealertexts.h"
#include "modules/replaydealing/deskaccounts.h"
#include "modules/replaydealing/dealertimings.h"
#include "modules/replaydealing/replies.h"

#include <QMutexLocker>

#include <chrono>
#include <cmath>

namespace gmdealer {

// The default for a host that brings no translations: the key's built-in English text.
QString WorkerHost::text(const char* key) const
{
    return englishText(key);
}

// wait and wake belong together. With a wait of its own but no wake, wake() would signal a
// condition on which this thread never sleeps, and Terminate could hang. The thread itself begins
// only at Start.
CFxThread::CFxThread(const QString& name, std::function<int()> pass, messLog& log, std::function<void(int)> wait,
                     std::function<void()> wake)
    : m_pass(std::move(pass)), m_wait(std::move(wait)), m_wake(std::move(wake)), m_log(log)
{
    setObjectName(name);
}

// The thread must have ended before the callbacks, mutex and condition it uses are destroyed, and
// Qt aborts when a running QThread is destroyed.
CFxThread::~CFxThread()
{
    Terminate();
}

void CFxThread::Start(QThread::Priority priority)
{
    // Cleared so that the object can be started again after a Terminate.
    m_stop = false;
    start(priority);
}

void CFxThread::Terminate()
{
    // The flag comes before the wake. The other way round, the thread could wake, find no stop,
    // and go back to a sleep without a time limit, so that wait() would never return.
    m_stop = true;
    wake();
    wait();
}

void CFxThread::wake()
{
    if (m_wake) {
        m_wake();
        return;
    }
    {
        // The flag keeps a wake that arrives while the pass is still running: the next waitOwn
        // then returns at once instead of missing it.
        std::lock_guard<std::mutex> lock(m_signalMutex);
        m_signalled = true;
    }
    // Notified after the lock is released, so the woken thread does not run straight into a held
    // mutex.
    m_signal.notify_all();
}

// A negative time sleeps until a wake, any other value at most that many milliseconds. The
// predicate also sends spurious wake-ups back to sleep.
void CFxThread::waitOwn(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_signalMutex);
    if (milliseconds < 0)
        m_signal.wait(lock, [this] { return m_signalled; });
    else
        m_signal.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_signalled; });
    // Several wakes before this point count as one, so a pass has to take all the work it finds,
    // not one piece per wake.
    m_signalled = false;
}

void CFxThread::run()
{
    while (!m_stop.load()) {
        // After a failed pass the next one comes after the pass interval.
        int next = int(timings().passMs);
        // An exception that left run() would end the whole process. Here it costs one pass and a
        // log line, and the thread goes on.
        try {
            next = m_pass();
        } catch (const std::exception& error) {
            m_log.addMessage(QStringLiteral("Error in <%1> %2").arg(objectName(), QString::fromLatin1(error.what())),
                             0);
        } catch (...) {
            m_log.addMessage(QStringLiteral("Unknown throw in <%1>").arg(objectName()), 0);
        }
        // A stop that came during the pass ends the thread without another wait.
        if (m_stop.load())
            break;
        if (m_wait)
            m_wait(next);
        else
            waitOwn(next);
    }
}

} // namespace gmdealer

namespace main_work {

using gmdealer::timings;
using namespace gmdealer;

namespace {
// The body bytes a request copies; -1 for a type the dealer does not serve.
int minimumBody(int type)
{
    // PreparePacket uses this as its filter, so a type newly handled in DoPacket also needs a case
    // here or its frames are dropped before they are queued. The size covers what DoPacket reads:
    // the dead position is an i32 and the balance an f32, hence 4. A longer body passes, a 3-byte
    // one does not.
    switch (type) {
    case ptCancelOperation:
    case ptCloseDeadPosition:
    case ptChangeVirtualDepo:
        return 4;
    case ptRequestNlfQuarne:
        return wire::RequestNlfQuarne::Size;
    case ptAddPositionQuarne:
    case ptUpdatePositionQuarne:
    case ptDeletePositionQuarne:
    case ptChangeOrderQuarne:
        return wire::PositionQNAddEx::Size;
    case ptSwitchDealType:
        return wire::ChangeQuoteTypeInfo::Size;
    case ptInstantExecute:
        return wire::InstantExecuteInfo::KeptSize;
    case ptInstantExecuteProcessed:
        return wire::InstantExecuteProcessedInfo::Size;
    case ptGetReportFIO:
        return wire::OperatHeadReportFIO::Size;
    default:
        return -1;
    }
}

// Both types take the same login path; whether the peer becomes the dealer or the data connection
// follows from the connection's role, not from which of the two was sent.
bool isLogin(int type)
{
    return type == ptAuthorizeData || type == ptAuthorizeDealer;
}
} // namespace

CMainWorker::CMainWorker(unsigned dealerPort, unsigned dataPort, WorkerHost& host,
                         std::unique_ptr<DealOperations> operations)
    : m_host(host), m_parameters(host.parameters()), m_output(timings().outputCap), m_operations(std::move(operations)),
      m_queryThread(
          QStringLiteral("Th_gmdQuery1"),
          [this] {
              // serveRequests returns only when the queue is empty, so -1 is right: the thread
              // sleeps until the queue's own wake.
              serveRequests();
              return -1;
          },
          host.log(), [this](int milliseconds) { m_requests.waitForQuery(milliseconds); },
          [this] { m_requests.wake(); }),
      // Output that a peer does not take yet is tried again each pass.
      m_outThread(
          QStringLiteral("Th_gmdOut"), [this] { return m_output.flush() ? int(timings().passMs) : -1; }, host.log()),
      m_operationThread(
          QStringLiteral("Th_gmdOp"),
          [this] {
              // The pass comes first, since it can change which deadline is next.
              m_operations->Pass();
              return m_operations->NextWaitMs();
          },
          host.log()),
      m_socketThread(QStringLiteral("Th_gmdSocket"), timings().socketIdleMs, timings().socketSelectMs,
                     QThread::LowestPriority)
{
    gmdealer::DealerEnvironment& environment = m_accounts.environment();
    environment.setInstruments(&m_instruments);
    environment.setParameters(m_parameters);
    // Lets the account side send frames through the output queue without knowing this class.
    environment.setOutput([this](main_client::CMainClient* account, int role, const QByteArray& frame) {
        OutData(owner_out::COwnerClient(account, role), frame);
    });
    m_dealerListener = std::make_shared<fx_socket_server::CDealingListSocket>(roleDealer, m_socketThread, dealerPort,
                                                                              timings().connectionLimit, *this);
    m_dataListener = std::make_shared<fx_socket_server::CDealingListSocket>(roleData, m_socketThread, dataPort,
                                                                            timings().connectionLimit, *this);
    // Both listeners share the one socket thread and are registered before StartWork starts it.
    m_socketThread.registerClient(m_dealerListener);
    m_socketThread.registerClient(m_dataListener);
    CreateListSubscribe();
    // Worker threads never ask the core: the texts are copied here.
    for (const DealerText* entry = dealerTexts(); entry->key; ++entry) {
        const QString text = host.text(entry->key);
        m_texts.insert(QByteArray(entry->key), text);
        environment.setText(QString::fromLatin1(entry->key), text);
    }
    // Built last because the desk and its accounts get a reference to this worker: by now the
    // instruments, the texts and the environment are filled.
    if (!m_operations)
        m_operations = std::make_unique<CDealDesk>(*this, std::make_unique<CBookAccounts>(*this));
}

QString CMainWorker::text(const char* key) const
{
    // Read from several threads without a lock, which holds only as long as nothing but the
    // constructor writes m_texts. A key outside the table falls back to the English text.
    const auto found = m_texts.constFind(QByteArray(key));
    return found != m_texts.constEnd() ? found.value() : englishText(key);
}

// The casts narrow the values: kind must fit in 8 bits and code in 16, or the peer gets a
// different number.
void CMainWorker::SendReject(const owner_out::COwnerClient& to, int kind, const QString& text, int code)
{
    OutData(to, replies::reject(uint8_t(kind), int16_t(code), text));
}

void CMainWorker::SendRejectInstant(const owner_out::COwnerClient& to, int32_t requestId, int32_t code,
                                    const QString& text)
{
    OutData(to, replies::rejectInstant(requestId, code, text));
}

CMainWorker::~CMainWorker()
{
    // The threads end before the listeners go. After an earlier EndWork this call does nothing.
    EndWork();
    m_dealerListener.reset();
    m_dataListener.reset();
}

void CMainWorker::CreateListSubscribe()
{
    for (const wire::Instrum& record : instrumentTable())
        m_instruments.AddSubscribe(subscriptionIdentity(record), record);
}

void CMainWorker::setOperations(std::unique_ptr<DealOperations> operations)
{
    // The running threads call through m_operations without holding a lock around the pointer, so
    // it may not change under them. A refused object is destroyed on return, and a null leaves the
    // present operations in place.
    if (m_running.load() || !operations)
        return;
    QMutexLocker lock(&m_operationMutex);
    m_operations = std::move(operations);
}

void CMainWorker::StartWork()
{
    if (m_running.load())
        return;
    // The request thread starts ahead of the socket thread, so there is someone to serve the first
    // frames.
    m_queryThread.Start(QThread::InheritPriority);
    m_socketThread.startWork();
    m_outThread.Start(QThread::InheritPriority);
    m_operationThread.Start(QThread::LowPriority);
    // The session connects as soon as game mode is announced: the ports
    // are open (or have failed) before this returns.
    m_dealerListener->waitTried(timings().startWaitMs);
    m_dataListener->waitTried(timings().startWaitMs);
    m_instruments.subscribeAll(m_host.quoteSubscriber());
    // From here ChangeQuote and ChangeConnect take effect and setOperations is refused.
    m_running = true;
}

void CMainWorker::EndWork()
{
    // The exchange lets one call through, so a second one, such as the destructor's after an
    // explicit EndWork, returns at once.
    if (!m_running.exchange(false))
        return;
    // The sources stop first, quotes and then sockets, and after them the threads that work on
    // what these delivered.
    m_instruments.unsubscribeAll(m_host.quoteSubscriber());
    m_socketThread.stopWork(0);
    m_outThread.Terminate();
    m_queryThread.Terminate();
    m_operationThread.Terminate();
}

unsigned CMainWorker::dealerPort() const
{
    // Asked of the listener, because with a requested port of 0 the real number is known only once
    // it listens.
    return m_dealerListener ? m_dealerListener->listeningPort() : 0;
}

unsigned CMainWorker::dataPort() const
{
    return m_dataListener ? m_dataListener->listeningPort() : 0;
}

void CMainWorker::ChangeQuote(void* object, const void* record)
{
    if (!m_running.load())
        return;
    subs::CSubscriberItem* item = nullptr;
    // The price is stored before the deal code looks at it. A result other than 0 means the object
    // or record was not taken, and then there is no item to check.
    if (m_instruments.ChangeQuote(object, record, &item) == 0)
        m_operations->CheckForQuote(item);
}

void CMainWorker::ChangeConnect(void* object, const void* record)
{
    if (!m_running.load())
        return;
    // The deal code is not called here: it meets the dead price when it next asks, as
    // GetValueForId then returns false.
    m_instruments.ChangeConnect(object, record);
}

// ---- socket thread

void CMainWorker::PreparePacket(dealingClient::CDealingClientOnSocket* connection, int role, const CIdsPacket& packet)
{
    const int type = packet.type();
    const int length = packet.bodyLength();
    if (isLogin(type)) {
        // The scrambled text is 1 to 199 bytes; anything else is no login of
        // this protocol, and the peer is not served further.
        const int text = length - 2;
        // Two bytes of the body are not text, so bodies of 3 to 201 bytes pass. A body of 2 bytes
        // gives 0 and one of 1 byte gives -1, both refused.
        if (text < 1 || text > MaxScrambledText) {
            logLine(QStringLiteral("Login of %1 bytes refused").arg(length));
            if (connection)
                connection->_stop();
            return;
        }
    } else {
        // An unserved type is dropped without a word, a served type with too short a body is
        // dropped with a log line, and in both cases the connection stays open.
        const int minimum = minimumBody(type);
        if (minimum < 0)
            return;
        if (length < minimum) {
            logLine(QStringLiteral("Request %1 of %2 bytes dropped").arg(type).arg(length));
            return;
        }
    }
    m_requests.addQuery(std::make_unique<base_query::CBaseQuery>(type, packet.bodyData(), length, connection, role));
}

main_client::CMainClient* CMainWorker::CloseSocket(dealingClient::CDealingClientOnSocket* connection)
{
    if (!connection)
        return nullptr;
    // All four locks are held together, in the order set for this class, so no other thread sees
    // the connection half removed. Taking the request lock first also means waiting for a request
    // in progress, which may be using this connection.
    QMutexLocker requests(&m_requests.mutex());
    QMutexLocker operations(&m_operationMutex);
    QMutexLocker accounts(&m_accounts.mutex());
    QMutexLocker output(&m_output.mutex());
    const int role =
        connection->role() == roleDealer || connection->role() == roleData ? connection->role() : owner_out::roleNone;
    // Looked up before m_accounts.CloseSocket detaches the connection, since the operations and
    // output below are found through its account.
    main_client::CMainClient* holder = m_accounts.findClientForDealing(connection, main_client::tsAny);
    main_client::CMainClient* account = m_accounts.CloseSocket(connection);
    if (holder) {
        // The account's operations are dropped whichever of its two connections goes, but only the
        // output of this connection's role is.
        m_operations->DeleteOperationForClient(holder);
        m_output.DelQuery(owner_out::COwnerClient(holder, role));
    }
    // Outside the test above, because a connection that never logged in can still have requests
    // waiting.
    m_requests.DelQueryForSocket(connection);
    return account;
}

void CMainWorker::OutData(const owner_out::COwnerClient& destination, const QByteArray& bytes)
{
    // Queued before the wake, so the woken pass finds the bytes. The caller never waits for the
    // peer's socket.
    m_output.addOutData(destination, bytes);
    m_outThread.wake();
}

// ---- request thread

void CMainWorker::serveRequests()
{
    for (;;) {
        // Held while the request is served, so that CloseSocket cannot take the connection away in
        // the middle of it, and released between requests so that others get their turn. As this
        // lock is first in the order, the code below may still take the others.
        QMutexLocker lock(&m_requests.mutex());
        std::unique_ptr<base_query::CBaseQuery> query = m_requests.takeFirstQuery();
        if (!query)
            return;
        // A failure costs this request alone; the loop goes on with the next one.
        try {
            DoPacket(*query);
            // A request may have added an operation or a refresh.
            m_operationThread.wake();
        } catch (const std::exception& error) {
            logLine(
                QStringLiteral("Error in <request %1> %2").arg(query->type()).arg(QString::fromLatin1(error.what())));
        } catch (...) {
            logLine(QStringLiteral("Unknown throw in <request %1>").arg(query->type()));
        }
    }
}

main_client::CMainClient* CMainWorker::mc_createClient(const QString& login, const QString& password)
{
    // One lock spans the search, the limit check and the insertion, so the same pair cannot be
    // added twice. The limit stops only new pairs: a known one still gets its account when the
    // list is full.
    QMutexLocker lock(&m_accounts.mutex());
    if (main_client::CMainClient* account = m_accounts.findClient(login, password))
        return account;
    if (m_accounts.count() >= int(timings().accountLimit))
        return nullptr;
    auto account = std::make_unique<main_client::CMainClient>(login, password, m_nextSessionId++, m_parameters);
    // Taken before the move, which leaves the unique_ptr empty.
    main_client::CMainClient* made = account.get();
    m_accounts.addClient(std::move(account));
    return made;
}

void CMainWorker::DoPacket(base_query::CBaseQuery& query)
{
    if (isLogin(query.type())) {
        doLogin(query);
        return;
    }
    // Nothing but a login is served before the connection has an account.
    main_client::CMainClient* account = m_accounts.findClientForDealing(query.connection(), main_client::tsAny);
    // Dropped without a reply, as there is no account to address one to.
    if (!account)
        return;
    // Answers sent to this destination go back over the connection role the request came from;
    // some refusals below name roleDealer instead.
    const owner_out::COwnerClient destination(account, query.role());
    dealproto::ByteReader in(query.bodyData(), query.bodyLength());
    switch (query.type()) {
    case ptCancelOperation: {
        QMutexLocker lock(&m_operationMutex);
        m_operations->DeleteOperationForClient(account);
        break;
    }
    case ptRequestNlfQuarne:
        doPrice(account, destination, query);
        break;
    case ptCloseDeadPosition:
        m_operations->CloseDeadPosition(account, in.i32());
        break;
    case ptChangeVirtualDepo: {
        // The finite test is needed beside the cap, because NaN compares false with any number and
        // would slip past it. Exactly 100000 is accepted, 100000.5 is refused.
        const float balance = in.f32();
        // A balance that is no finite number is refused like one above the cap.
        if (!std::isfinite(balance) || balance > 100000.0f)
            m_operations->SendChangeDepoReject(account);
        else
            m_operations->ChangeDepo(account, balance);
        break;
    }
    case ptAddPositionQuarne:
    case ptUpdatePositionQuarne:
    case ptDeletePositionQuarne:
    case ptChangeOrderQuarne: {
        // The four types share one record layout, so it is read once and only the call differs.
        wire::PositionQNAddEx record;
        record.read(in);
        if (query.type() == ptAddPositionQuarne)
            m_operations->AddPosition(account, record);
        else if (query.type() == ptUpdatePositionQuarne)
            m_operations->ChangePosition(account, record);
        else if (query.type() == ptDeletePositionQuarne)
            m_operations->DeletePosition(account, record);
        else
            m_operations->ChangeLimit(account, record);
        break;
    }
    case ptSwitchDealType: {
        wire::ChangeQuoteTypeInfo info;
        info.read(in);
        m_operations->ChangeQuoteType(account, info);
        break;
    }
    case ptInstantExecute: {
        wire::InstantExecuteInfo info;
        info.read(in);
        // An unknown instrument is answered here and never reaches the deal code. The refusal goes
        // to the dealer connection, whichever connection asked.
        if (m_instruments.getSubsForId(info.instrumentId))
            m_operations->InstantExecute(account, info);
        else
            SendRejectInstant(owner_out::COwnerClient(account, roleDealer), info.requestId, 0, text("DDM014"));
        break;
    }
    case ptInstantExecuteProcessed: {
        wire::InstantExecuteProcessedInfo info;
        info.read(in);
        m_operations->InstantExecuteProcessed(account, info);
        break;
    }
    case ptGetReportFIO: {
        wire::OperatHeadReportFIO head;
        head.read(in);
        // The last argument is false only when operation type and sort order are both 0.
        m_operations->GetReport(account, head, head.operationType != 0 || head.sortOrder != 0);
        break;
    }
    default:
        break;
    }
}

void CMainWorker::doLogin(base_query::CBaseQuery& query)
{
    dealingClient::CDealingClientOnSocket* connection = query.connection();
    wire::LoginText text;
    // A body that does not decode, or a connection already gone, ends the login without a reply.
    if (!wire::ReadLoginBody(query.bodyData(), query.bodyLength(), text) || !connection || !connection->isValid())
        return;
    main_client::CMainClient* account =
        mc_createClient(QString::fromLatin1(text.login), QString::fromLatin1(text.password));
    if (!account) {
        // Neither the login nor the password goes to the log.
        logLine(QStringLiteral("Account limit reached: a new login is refused"));
        // This runs on the request thread, so the connection is asked to stop, where PreparePacket
        // on the socket thread calls _stop itself.
        connection->requestStop();
        return;
    }
    const int role = query.role();
    const owner_out::COwnerClient destination(account, role);
    {
        // The output path reads an account's connections under the output
        // lock alone, so they change under both.
        QMutexLocker lock(&m_accounts.mutex());
        QMutexLocker output(&m_output.mutex());
        // An account holds one connection for each role, so a data login never competes with the
        // dealer connection of the same account.
        dealingClient::CDealingClientOnSocket* previous =
            role == roleDealer ? account->dealerSocket() : account->dataSocket();
        // Any local program can log in with the account's name and password
        // (in game mode every terminal has the same): taking over a session
        // that still works would leave the trader's terminal unanswered. The
        // account's connection is replaced only once it is gone; the silent
        // one that never comes back goes at the idle time-out.
        if (previous && previous != connection && !previous->closing()) {
            // Three cases get past this test: no earlier connection, the same connection logging
            // in again, and an earlier one already closing. On a repeated login the pending output
            // is kept, as it is meant for this very peer.
            logLine(QStringLiteral("A login to an account whose session works is refused"));
            connection->requestStop();
            return;
        }
        // What still waits for the connection this one replaces is not for this peer.
        if (previous != connection)
            m_output.DelQuery(destination);
        if (role == roleDealer)
            account->SetDealerSocket(connection);
        else
            account->SetDataSocket(connection);
        connection->setLoggedIn();
    }
    // The whole sequence is built first and queued in one piece, so frames from other threads
    // cannot fall between initBegin and initEnd.
    QByteArray sequence = replies::loginAccept(*account) + replies::versionData() + replies::initBegin();
    // The data connection gets the account, instrument and position lists, the dealer connection
    // the quote type instead. On both, versionData is sent a second time right after initBegin.
    if (role == roleData) {
        sequence += replies::versionData();
        sequence += replies::userInfo(*account);
        sequence += replies::instrList(m_instruments);
        sequence += replies::positionList(*account);
        sequence += replies::traderOptions();
        sequence += replies::tariffName(203, 0, 0, QStringLiteral("Gold"));
    } else {
        sequence += replies::versionData();
        sequence += replies::quoteType(account->quoteType());
        sequence += replies::traderOptions();
    }
    sequence += replies::initEnd();
    OutData(destination, sequence);
}

void CMainWorker::doPrice(main_client::CMainClient* account, const owner_out::COwnerClient& destination,
                          base_query::CBaseQuery& query)
{
    dealproto::ByteReader in(query.bodyData(), query.bodyLength());
    wire::RequestNlfQuarne request;
    request.read(in);
    if (!m_instruments.getSubsForId(request.instrumentId)) {
        SendReject(owner_out::COwnerClient(account, roleDealer), ptRequestNlfQuarne, text("DDM014"), 106);
        return;
    }
    // The state for a request without a live price: it is not refused but handed on with 0 points,
    // to wait for a quote.
    int state = DealOperations::psWaitQuote;
    float price = 0;
    int points = 0;
    if (m_instruments.GetValueForId(request.instrumentId, price, points)) {
        // Points that the offer cannot carry are never cut: the deal code refuses the request.
        if (points >= 0 && points <= 0xFFFF) {
            // The offer carries points in 16 bits: 65535 still goes out, while 65536 sends no
            // offer and is passed on as psOutOfRange.
            OutData(destination,
                    replies::startDeal(request.instrumentId, uint16_t(points), double(m_parameters.commission)));
            state = DealOperations::psOfferSent;
        } else {
            state = DealOperations::psOutOfRange;
        }
    }
    // The operation is recorded in all three states. The offer may already be queued by now, but
    // an answer to it cannot overtake the record, because requests are served one after another on
    // this thread.
    QMutexLocker lock(&m_operationMutex);
    m_operations->AddOperation(account, request, ptRequestNlfQuarne, state, points);
}

} // namespace main_work
