// The deal desk: price offers with their validity, request-quote and
// instant deals, limit changes, the deal-type switch and their answers.
// The account side (money, positions, history, statements) is reached
// through DeskAccounts, so the desk can be run against a scripted account.
#pragma once

#include "modules/replaydealing/dealoperations.h"
#include "modules/replaydealing/operations.h"
#include "modules/dealing/protocol/wire.h"

#include <QByteArray>

#include <memory>

namespace main_work {
class CMainWorker;
}

namespace gmdealer {

// What a deal does to an account. Each call takes the account's own lock;
// a refused deal throws ShortageDepoException or LimitException and changes
// nothing.
class DeskAccounts
{
public:
    virtual ~DeskAccounts() = default;
    // A request-quote deal (174 open, 175 change, 176 close) whose rate is
    // the offered one; fills the result record but its request id.
    virtual void dealQuote(main_client::CMainClient* client, int type, const wire::PositionQNAddEx& deal,
                           wire::Change& result) = 0;
    // An instant deal whose rate is the current price; an operation byte
    // other than 0, 1, 2 books nothing and gives zero figures.
    virtual void dealInstant(main_client::CMainClient* client, const wire::InstantExecuteInfo& deal,
                             wire::Change& result) = 0;
    // Fills the confirmation from the record's position.
    virtual void changeLimit(main_client::CMainClient* client, const wire::PositionQNAddEx& record,
                             wire::PositionQNAddEx& confirm) = 0;
    // Keeps the deal type and answers it; MarketRangeException for instant
    // execution with a price range.
    virtual wire::QuoteTypeInfo changeQuoteType(main_client::CMainClient* client,
                                                const wire::ChangeQuoteTypeInfo& request);
    // The packets of a refresh as they are now: 214 (balance), 209, and 213
    // (user information) when asked.
    virtual QByteArray refresh(main_client::CMainClient* client, bool balance, bool userInfo) = 0;
    // The account operations the requests reach as they are.
    virtual void closeDeadPosition(main_client::CMainClient*, int32_t /*number*/) {}
    virtual void changeDepo(main_client::CMainClient*, float /*balance*/) {}
    virtual void sendChangeDepoReject(main_client::CMainClient*) {}
    virtual void getReport(main_client::CMainClient*, const wire::OperatHeadReportFIO&, bool /*byType*/) {}
    // GUI thread.
    virtual void checkForQuote(subs::CSubscriberItem*) {}
};

class CDealDesk : public DealOperations
{
public:
    // The list shares the worker's operation lock.
    CDealDesk(main_work::CMainWorker& worker, std::unique_ptr<DeskAccounts> accounts);

    void AddOperation(main_client::CMainClient* client, const wire::RequestNlfQuarne& request, int type, int state,
                      int points) override;
    void AddPosition(main_client::CMainClient* client, const wire::PositionQNAddEx& deal) override;
    void ChangePosition(main_client::CMainClient* client, const wire::PositionQNAddEx& deal) override;
    void DeletePosition(main_client::CMainClient* client, const wire::PositionQNAddEx& deal) override;
    void ChangeLimit(main_client::CMainClient* client, const wire::PositionQNAddEx& record) override;
    void ChangeQuoteType(main_client::CMainClient* client, const wire::ChangeQuoteTypeInfo& request) override;
    void InstantExecute(main_client::CMainClient* client, const wire::InstantExecuteInfo& deal) override;
    void InstantExecuteProcessed(main_client::CMainClient* client,
                                 const wire::InstantExecuteProcessedInfo& info) override;
    void CloseDeadPosition(main_client::CMainClient* client, int32_t number) override;
    void ChangeDepo(main_client::CMainClient* client, float balance) override;
    void SendChangeDepoReject(main_client::CMainClient* client) override;
    void GetReport(main_client::CMainClient* client, const wire::OperatHeadReportFIO& head, bool byType) override;
    void DeleteOperationForClient(main_client::CMainClient* client) override;
    void CheckForQuote(subs::CSubscriberItem* item) override;
    // Operation thread: prices waiting requests, expires offers, drops
    // finished operations, then sends the refreshes that are due.
    void Pass() override;
    // The first offer deadline or refresh; a request still waiting for its
    // first price is looked at each pass.
    int NextWaitMs() override;

    dl_operation::CListOperation& operations() { return m_operations; }
    dl_operation::CRefreshList& refreshes() { return m_refreshes; }
    DeskAccounts& accounts() { return *m_accounts; }

private:
    void dealQuote(main_client::CMainClient* client, int type, const wire::PositionQNAddEx& deal);
    void CheckQuote(int64_t now);
    void DoControlTime(int64_t now);
    void sendRefreshes(int64_t now);
    void sendDealer(main_client::CMainClient* client, const QByteArray& bytes);

    main_work::CMainWorker& m_worker;
    std::unique_ptr<DeskAccounts> m_accounts;
    dl_operation::CListOperation m_operations;
    dl_operation::CRefreshList m_refreshes;
    const int64_t m_validityMs;
    const int64_t m_followUpMs;
    const unsigned m_openPerClient;
};

} // namespace gmdealer
