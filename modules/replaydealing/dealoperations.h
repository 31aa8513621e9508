// The account and deal operations that the requests reach. The base class
// does nothing; the deal desk overrides it, and tests put a recording one in.
#pragma once

#include "modules/dealing/protocol/serverbodies.h"
#include "modules/replaydealing/dealertimings.h"

namespace main_client {
class CMainClient;
}
namespace subs {
class CSubscriberItem;
}

namespace gmdealer {

class DealOperations
{
public:
    // The state a price request hands over with: no quote yet, the offer
    // sent, or a price whose points do not fit the offer (to be refused).
    enum PriceState { psWaitQuote = 1, psOfferSent = 2, psOutOfRange = 3 };

    virtual ~DealOperations() = default;

    // Request thread; the account is never null. A price already offered
    // (psOfferSent) or out of range (psOutOfRange) comes with its points.
    virtual void AddOperation(main_client::CMainClient*, const wire::RequestNlfQuarne&, int /*type*/, int /*state*/,
                              int /*points*/)
    {
    }
    virtual void AddPosition(main_client::CMainClient*, const wire::PositionQNAddEx&) {}
    virtual void ChangePosition(main_client::CMainClient*, const wire::PositionQNAddEx&) {}
    virtual void DeletePosition(main_client::CMainClient*, const wire::PositionQNAddEx&) {}
    virtual void ChangeLimit(main_client::CMainClient*, const wire::PositionQNAddEx&) {}
    virtual void ChangeQuoteType(main_client::CMainClient*, const wire::ChangeQuoteTypeInfo&) {}
    virtual void InstantExecute(main_client::CMainClient*, const wire::InstantExecuteInfo&) {}
    virtual void InstantExecuteProcessed(main_client::CMainClient*, const wire::InstantExecuteProcessedInfo&) {}
    virtual void CloseDeadPosition(main_client::CMainClient*, int32_t /*number*/) {}
    virtual void ChangeDepo(main_client::CMainClient*, float /*balance*/) {}
    virtual void SendChangeDepoReject(main_client::CMainClient*) {}
    virtual void GetReport(main_client::CMainClient*, const wire::OperatHeadReportFIO&, bool /*byType*/) {}
    // Request thread (cancel) or any thread closing a connection, with the
    // operation list's lock held.
    virtual void DeleteOperationForClient(main_client::CMainClient*) {}
    // GUI thread: a new quote of the instrument.
    virtual void CheckForQuote(subs::CSubscriberItem*) {}
    // Operation thread, once a pass.
    virtual void Pass() {}
    // Operation thread, after a pass: milliseconds until the next pass is
    // due, -1 when nothing is timed (a new request wakes the thread).
    virtual int NextWaitMs() { return int(timings().passMs); }
};

} // namespace gmdealer
