/*
 * Answers a client's deal requests from a shared list of operations and passes the booking to the
 * account side. A quote request enters the list waiting or already offered. Pass, on the operation
 * thread, prices the waiting ones, refuses the expired ones and drops the finished ones, while the
 * client's later deal looks up its offer in the same list. An instant deal goes through the list
 * too but is priced and booked within the one call. The list's lock guards these steps, and
 * account refreshes are queued at deal time and sent later by Pass without it.
 */
#include "modules/replaydealing/dealdesk.h"

#include "modules/replaydealing/dealerexceptions.h"
#include "modules/replaydealing/dealertimings.h"
#include "modules/replaydealing/mainworker.h"
#include "modules/replaydealing/replies.h"

#include <QMutexLocker>

#include <algorithm>
#include <limits>

namespace gmdealer {

using dl_operation::COneDealOperation;
using owner_out::COwnerClient;

namespace {
// Instant execution takes any price; another accepted range is refused.
constexpr int16_t kAnyRange = -1;
constexpr int32_t kRangeRefused = 3100;
// 102 goes out when the account side refuses a deal or a limit change, and for a limit change on
// an unknown instrument. 106 goes out when there is no offer or usable price to deal at.
constexpr int16_t kRefused = 102;
constexpr int16_t kExpired = 106;
// The request id of a request-quote deal's result: the dialogs take it by it.
constexpr int32_t kQuoteDealId = -1;
} // namespace

wire::QuoteTypeInfo DeskAccounts::changeQuoteType(main_client::CMainClient* client,
                                                  const wire::ChangeQuoteTypeInfo& request)
{
    // Checked before anything is stored, so a refused request leaves the client's earlier deal
    // type in force. Deal type 1 with range 5 throws; deal type 1 with range -1, or deal type 0
    // with range 5, is kept.
    if (request.dealType == 1 && request.range != kAnyRange)
        throw MarketRangeException("Can't change actual price");
    QMutexLocker lock(&client->mutex());
    client->setQuoteType(request.requestId, request.dealType, request.range);
    // Read back under the lock that covered the change, so the answer is what this request set and
    // not a later one's.
    return client->quoteType();
}

// The timings are read once here, so the desk keeps them for its whole life. The bound is raised
// to at least 1: with 0, the loop in AddOperation would still find its condition true with nothing
// open.
CDealDesk::CDealDesk(main_work::CMainWorker& worker, std::unique_ptr<DeskAccounts> accounts)
    : m_worker(worker), m_accounts(std::move(accounts)), m_operations(worker.operationMutex()),
      m_validityMs(timings().priceValidityMs), m_followUpMs(timings().followUpMs),
      m_openPerClient(std::max(1u, timings().openOperationsPerClient))
{
}

void CDealDesk::sendDealer(main_client::CMainClient* client, const QByteArray& bytes)
{
    m_worker.OutData(COwnerClient(client, owner_out::roleDealer), bytes);
}

void CDealDesk::AddOperation(main_client::CMainClient* client, const wire::RequestNlfQuarne& request, int type,
                             int state, int points)
{
    if (state == psOutOfRange) {
        // A price the offer cannot carry is refused, never cut.
        m_worker.SendReject(COwnerClient(client, owner_out::roleDealer), type, m_worker.text("DDM014"), kExpired);
        return;
    }
    QMutexLocker lock(&m_operations.mutex());
    // Requests for an instrument that never quotes would wait for ever and
    // lengthen every pass of the operation thread: past the bound, the
    // client's oldest is refused as an expired one is.
    while (m_operations.openCount(client) >= int(m_openPerClient)) {
        // With a bound of 3 and 3 open, one is refused and 2 stay, so the new request makes 3
        // again. The refusal carries the old request's own type, not that of the new one.
        COneDealOperation* oldest = m_operations.oldestOpen(client);
        m_worker.SendReject(COwnerClient(client, owner_out::roleDealer), oldest->type(), m_worker.text("DDM014"),
                            kExpired);
        oldest->setState(dl_operation::sdoFinished);
    }
    // A request whose offer has already been sent starts as offered with its points. Any other
    // state that gets here waits for CheckQuote to find a price.
    m_operations.addOperation(client, request, m_validityMs, type,
                              state == psOfferSent ? dl_operation::sdoOffered : dl_operation::sdoWaitPrice, points,
                              monotonicMs());
}

void CDealDesk::AddPosition(main_client::CMainClient* client, const wire::PositionQNAddEx& deal)
{
    dealQuote(client, ptAddPositionQuarne, deal);
}

void CDealDesk::ChangePosition(main_client::CMainClient* client, const wire::PositionQNAddEx& deal)
{
    dealQuote(client, ptUpdatePositionQuarne, deal);
}

void CDealDesk::DeletePosition(main_client::CMainClient* client, const wire::PositionQNAddEx& deal)
{
    dealQuote(client, ptDeletePositionQuarne, deal);
}

// The common path of the three request-quote deals; only the type handed to the account side
// differs. The operation lock is held across the account call, which takes the account's own lock
// inside it. Code that takes both must keep that order, or the two threads can deadlock.
void CDealDesk::dealQuote(main_client::CMainClient* client, int type, const wire::PositionQNAddEx& deal)
{
    const COwnerClient dealer(client, owner_out::roleDealer);
    QMutexLocker lock(&m_operations.mutex());
    if (!m_worker.instruments().getSubsForId(deal.instrumentId)) {
        m_worker.SendReject(dealer, ptRequestNlfQuarne, m_worker.text("DDM014"), kExpired);
        return;
    }
    // A client with no operation at all gets no answer, while one whose operations hold no
    // matching offer is refused below.
    if (!m_operations.findOperator(client))
        return;
    const int64_t now = monotonicMs();
    // Only an offer the client still holds, for this instrument and at
    // exactly its price, is dealt; the client never chooses the price.
    COneDealOperation* offer = m_operations.findOffer(client, deal.instrumentId, double(deal.rate), now);
    if (!offer) {
        m_worker.SendReject(dealer, ptRequestNlfQuarne, m_worker.text("DDM014"), kExpired);
        return;
    }
    // Spent before the deal is tried, so a refusal for a lost feed, a limit or a shortage uses the
    // offer up as well.
    offer->setState(dl_operation::sdoFinished);
    // The offer was made at a price whose feed has been lost since: it is
    // no price to deal at any more, and the client asks for a new one.
    if (!m_worker.instruments().isLivePrice(deal.instrumentId)) {
        m_worker.SendReject(dealer, ptRequestNlfQuarne, m_worker.text("DDM014"), kExpired);
        return;
    }
    wire::PositionQNAddEx priced = deal;
    // The finished offer can still be read: finishing only marks it, and Pass removes entries
    // under the lock held here.
    priced.rate = float(offer->offeredPoints());
    wire::Change result;
    try {
        m_accounts->dealQuote(client, type, priced, result);
    } catch (const LimitException&) {
        m_worker.SendReject(dealer, ptRequestNlfQuarne, m_worker.text("DDM015"), kRefused);
        return;
    } catch (const ShortageDepoException&) {
        m_worker.SendReject(dealer, ptRequestNlfQuarne, m_worker.text("DDM016"), kRefused);
        return;
    }
    result.requestId = kQuoteDealId;
    sendDealer(client, replies::instantExecuted(result));
    // Reached only after a booked deal. With a follow-up of 500 ms, a deal at 1000 is refreshed
    // from 1500 on, without the user information that an instant deal asks for.
    m_refreshes.schedule(client, now + m_followUpMs, false);
}

void CDealDesk::InstantExecute(main_client::CMainClient* client, const wire::InstantExecuteInfo& deal)
{
    const COwnerClient dealer(client, owner_out::roleDealer);
    // Tested before an operation is added, so an unknown instrument leaves nothing in the list.
    if (!m_worker.instruments().getSubsForId(deal.instrumentId)) {
        m_worker.SendRejectInstant(dealer, deal.requestId, 0, m_worker.text("DDM014"));
        return;
    }
    QMutexLocker lock(&m_operations.mutex());
    const int64_t now = monotonicMs();
    wire::RequestNlfQuarne request;
    request.instrumentId = deal.instrumentId;
    // The request counts in hundredths: an amount of 250 is listed as 2.5. The account side still
    // gets the figure as the client sent it.
    request.amount = float(double(deal.amount) / 100.0);
    m_operations.addOperation(client, request, m_validityMs, ptInstantExecute, dl_operation::sdoWaitPrice, 0, now);
    // The client's first operation runs the deal: the new one, unless an
    // older request still waits (that one then ends instead).
    COneDealOperation* running = m_operations.findOperator(client);
    // Not null: an operation of this client was added just above, under the same lock.
    running->setState(dl_operation::sdoFinished);
    float price = 0;
    int points = 0;
    // No price, or none since the instrument's feed was lost: nothing is dealt.
    if (!m_worker.instruments().GetValueForId(deal.instrumentId, price, points)) {
        m_worker.SendRejectInstant(dealer, deal.requestId, 0, m_worker.text("DDM014"));
        return;
    }
    // Executed at the current price, which the result reports.
    wire::InstantExecuteInfo priced = deal;
    priced.rate = points;
    wire::Change result;
    try {
        m_accounts->dealInstant(client, priced, result);
    } catch (const LimitException&) {
        m_worker.SendRejectInstant(dealer, deal.requestId, 0, m_worker.text("DDM015"));
        return;
    } catch (const ShortageDepoException&) {
        m_worker.SendRejectInstant(dealer, deal.requestId, 0, m_worker.text("DDM016"));
        return;
    }
    result.requestId = deal.requestId;
    sendDealer(client, replies::instantExecuted(result));
    m_refreshes.schedule(client, now + m_followUpMs, true);
}

void CDealDesk::InstantExecuteProcessed(main_client::CMainClient* client, const wire::InstantExecuteProcessedInfo&)
{
    QMutexLocker lock(&m_operations.mutex());
    // The record's content is not used; the client's first operation is ended, and with none there
    // is nothing to do.
    if (COneDealOperation* first = m_operations.findOperator(client))
        first->setState(dl_operation::sdoFinished);
}

void CDealDesk::ChangeLimit(main_client::CMainClient* client, const wire::PositionQNAddEx& record)
{
    const COwnerClient dealer(client, owner_out::roleDealer);
    if (!m_worker.instruments().getSubsForId(record.instrumentId)) {
        m_worker.SendReject(dealer, ptChangeOrderQuarne, m_worker.text("DDM015"), kRefused);
        return;
    }
    wire::PositionQNAddEx confirm;
    try {
        m_accounts->changeLimit(client, record, confirm);
    } catch (const LimitException&) {
        m_worker.SendReject(dealer, ptChangeOrderQuarne, m_worker.text("DDM015"), kRefused);
        return;
    }
    sendDealer(client, replies::confirmLimit(confirm));
    // Sent at once and not queued: no balance packet, but the user information is included. The
    // confirmation goes out first, on the dealer role, and this follows on the data role.
    m_worker.OutData(COwnerClient(client, owner_out::roleData), m_accounts->refresh(client, false, true));
}

void CDealDesk::ChangeQuoteType(main_client::CMainClient* client, const wire::ChangeQuoteTypeInfo& request)
{
    const COwnerClient dealer(client, owner_out::roleDealer);
    wire::QuoteTypeInfo answer;
    try {
        answer = m_accounts->changeQuoteType(client, request);
    } catch (const MarketRangeException&) {
        m_worker.SendRejectInstant(dealer, request.requestId, kRangeRefused, m_worker.text("DDM021"));
        return;
    }
    sendDealer(client, replies::quoteType(answer));
}

// This call and the three after it go straight to the account side. The desk takes no lock for
// them and catches nothing, so an exception reaches the caller.
void CDealDesk::CloseDeadPosition(main_client::CMainClient* client, int32_t number)
{
    m_accounts->closeDeadPosition(client, number);
}

void CDealDesk::ChangeDepo(main_client::CMainClient* client, float balance)
{
    m_accounts->changeDepo(client, balance);
}

void CDealDesk::SendChangeDepoReject(main_client::CMainClient* client)
{
    m_accounts->sendChangeDepoReject(client);
}

void CDealDesk::GetReport(main_client::CMainClient* client, const wire::OperatHeadReportFIO& head, bool byType)
{
    m_accounts->getReport(client, head, byType);
}

void CDealDesk::DeleteOperationForClient(main_client::CMainClient* client)
{
    m_operations.DeleteOperationForClient(client);
}

void CDealDesk::CheckForQuote(subs::CSubscriberItem* item)
{
    m_accounts->checkForQuote(item);
}

// ---- operation thread

void CDealDesk::Pass()
{
    const int64_t now = monotonicMs();
    {
        QMutexLocker lock(&m_operations.mutex());
        if (m_operations.count() > 0) {
            // The order matters. Both loops walk the list by index and only mark entries, so
            // removal comes last, when no index is in use. One clock reading serves both, so an
            // offer made in this pass is judged by the time it was made.
            CheckQuote(now);
            DoControlTime(now);
            m_operations.DoDeadFinish();
        }
    }
    // Built and sent outside the operation list's lock.
    sendRefreshes(now);
}

int CDealDesk::NextWaitMs()
{
    const int64_t now = monotonicMs();
    int64_t due = m_refreshes.nextDue();
    {
        QMutexLocker lock(&m_operations.mutex());
        for (int i = 0; i < m_operations.count(); ++i) {
            const COneDealOperation* operation = m_operations[i];
            // A finished operation keeps this value, which makes the wait 0 so that the next pass
            // drops it without delay.
            int64_t at = now;
            if (operation->state() == dl_operation::sdoOffered)
                at = operation->deadline();
            else if (operation->state() == dl_operation::sdoWaitPrice)
                at = now + int64_t(timings().passMs);
            // A negative value means nothing is due yet, and must be tested first or the minimum
            // would keep it. At 1000, an offer ending at 1400 and a waiting request with a pass of
            // 50 ms give 1050, a wait of 50.
            due = due < 0 ? at : std::min(due, at);
        }
    }
    if (due < 0)
        return -1;
    // Something overdue gives 0, never a negative number, which the caller would take for nothing
    // to wait for.
    return int(std::clamp<int64_t>(due - now, 0, std::numeric_limits<int>::max()));
}

void CDealDesk::CheckQuote(int64_t now)
{
    for (int i = 0; i < m_operations.count(); ++i) {
        COneDealOperation* operation = m_operations[i];
        if (operation->state() != dl_operation::sdoWaitPrice)
            continue;
        const uint8_t code = operation->request().instrumentId;
        float price = 0;
        int points = 0;
        // Without a price the request stays as it is and is tried again on the next pass.
        if (!m_worker.instruments().GetValueForId(code, price, points))
            continue;
        const COwnerClient dealer(operation->client(), owner_out::roleDealer);
        // The offer carries the price in 16 bits: 70000 would reach the client as 4464, so it is
        // refused before the cast.
        if (points < 0 || points > 0xFFFF) {
            m_worker.SendReject(dealer, operation->type(), m_worker.text("DDM014"), kExpired);
            operation->setState(dl_operation::sdoFinished);
            continue;
        }
        m_worker.OutData(dealer, replies::startDeal(code, uint16_t(points), double(m_worker.getDefCommission())));
        // A client may answer before this line runs, but dealQuote waits for the lock Pass holds
        // and so finds the offer recorded.
        operation->offered(points, now);
    }
}

void CDealDesk::DoControlTime(int64_t now)
{
    for (int i = 0; i < m_operations.count(); ++i) {
        COneDealOperation* operation = m_operations[i];
        if (!operation->ControlTime(now))
            continue;
        m_worker.SendReject(COwnerClient(operation->client(), owner_out::roleDealer), operation->type(),
                            m_worker.text("DDM014"), kExpired);
        // Marked here so that the removal at the end of the same pass takes it, and the client is
        // refused only once.
        operation->setState(dl_operation::sdoFinished);
    }
}

// The packets are built at sending time, so they show the account as it stands then, later deals
// included. The balance is always asked for; the user information only where the queued entry says
// so.
void CDealDesk::sendRefreshes(int64_t now)
{
    for (const dl_operation::CRefreshList::Refresh& refresh : m_refreshes.takeDue(now))
        m_worker.OutData(COwnerClient(refresh.client, owner_out::roleData),
                         m_accounts->refresh(refresh.client, true, refresh.userInfo));
}

} // namespace gmdealer
