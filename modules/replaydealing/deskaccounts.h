// The deal desk's account side on the simulated accounts: each deal runs
// under the account's own lock and its answers are read back from the
// account's position book.
#pragma once

#include "modules/replaydealing/dealdesk.h"

namespace main_work {
class CMainWorker;
}

namespace gmdealer {

class CBookAccounts : public DeskAccounts
{
public:
    explicit CBookAccounts(main_work::CMainWorker& worker) : m_worker(worker) {}

    void dealQuote(main_client::CMainClient* client, int type, const wire::PositionQNAddEx& deal,
                   wire::Change& result) override;
    void dealInstant(main_client::CMainClient* client, const wire::InstantExecuteInfo& deal,
                     wire::Change& result) override;
    void changeLimit(main_client::CMainClient* client, const wire::PositionQNAddEx& record,
                     wire::PositionQNAddEx& confirm) override;
    wire::QuoteTypeInfo changeQuoteType(main_client::CMainClient* client,
                                        const wire::ChangeQuoteTypeInfo& request) override;
    QByteArray refresh(main_client::CMainClient* client, bool balance, bool userInfo) override;
    void closeDeadPosition(main_client::CMainClient* client, int32_t number) override;
    void changeDepo(main_client::CMainClient* client, float balance) override;
    void sendChangeDepoReject(main_client::CMainClient* client) override;
    void getReport(main_client::CMainClient* client, const wire::OperatHeadReportFIO& head, bool byType) override;
    void checkForQuote(subs::CSubscriberItem* item) override;

private:
    main_work::CMainWorker& m_worker;
};

} // namespace gmdealer
