/*
 * Carries the desk's calls over to the account object: a deal becomes a position, is applied to
 * the account, and is then copied with the confirmation's figures into the answer. Deals, limit
 * changes and refreshes take several steps and hold the account's mutex across all of them, so no
 * other holder of that lock gets in between. The other calls go straight on to the account or the
 * worker.
 */
#include "modules/replaydealing/deskaccounts.h"

#include "modules/replaydealing/mainworker.h"
#include "modules/replaydealing/replies.h"

#include <QMutexLocker>

#include <cmath>

namespace gmdealer {

void CBookAccounts::dealQuote(main_client::CMainClient* client, int type, const wire::PositionQNAddEx& deal,
                              wire::Change& result)
{
    QMutexLocker lock(&client->mutex());
    // The desk has put the offered price into the deal: a close is priced there too.
    CPositionNlf position = client->makePosition(deal);
    ntPositionConfirmComm comm;
    // Any type other than add or update is taken as a close.
    if (type == ptAddPositionQuarne)
        client->AddPosition(position, comm);
    else if (type == ptUpdatePositionQuarne)
        client->ChangePosition(position, comm);
    else
        client->DeletePosition(position, comm);
    position.FillPositionInst(result);
    // Set after FillPositionInst, so the confirmation's figures are the ones that stand in the
    // answer.
    result.commissionPayback = comm.payback;
    result.result = comm.profit;
}

void CBookAccounts::dealInstant(main_client::CMainClient* client, const wire::InstantExecuteInfo& deal,
                                wire::Change& result)
{
    QMutexLocker lock(&client->mutex());
    ntPositionConfirmComm comm;
    const CPositionNlf position = client->InstantExecute(deal, deal.rate, comm);
    // The answer is the deal's own, with the figures of the confirmation.
    position.FillPositionInst(result);
    result.commission = comm.commission;
    // The payback goes out as a magnitude: -1.5 is answered as 1.5. dealQuote passes the sign on
    // unchanged.
    result.commissionPayback = std::fabs(comm.payback);
    result.result = comm.profit;
}

void CBookAccounts::changeLimit(main_client::CMainClient* client, const wire::PositionQNAddEx& record,
                                wire::PositionQNAddEx& confirm)
{
    QMutexLocker lock(&client->mutex());
    CPositionNlf position = client->makePosition(record);
    ntPositionConfirmComm comm;
    client->ChangeLimit(position, comm);
    // This comes before the flag is set, so the request's own byte is what the confirmation ends
    // up with.
    position.FillPositionQNAddEx(confirm);
    // The session's limit dialog takes a change by the operation byte its request carried.
    confirm.flag = record.flag;
}

wire::QuoteTypeInfo CBookAccounts::changeQuoteType(main_client::CMainClient* client,
                                                   const wire::ChangeQuoteTypeInfo& request)
{
    wire::QuoteTypeInfo answer;
    client->ChangeQuoteType(request, answer);
    return answer;
}

QByteArray CBookAccounts::refresh(main_client::CMainClient* client, bool balance, bool userInfo)
{
    // One lock over all the parts makes the balance, positions and user info describe the same
    // state of the account.
    QMutexLocker lock(&client->mutex());
    QByteArray bytes;
    if (balance)
        bytes += replies::changeDepo(*client);
    // The positions go out on every refresh, after the balance and before the user info when those
    // are asked for.
    bytes += replies::positionList(*client);
    if (userInfo)
        bytes += replies::userInfo(*client);
    return bytes;
}

void CBookAccounts::closeDeadPosition(main_client::CMainClient* client, int32_t number)
{
    client->CloseDeadPosition(number);
}

void CBookAccounts::changeDepo(main_client::CMainClient* client, float balance)
{
    client->ChangeDepo(balance);
}

void CBookAccounts::sendChangeDepoReject(main_client::CMainClient* client)
{
    client->SendChangeDepoReject();
}

void CBookAccounts::getReport(main_client::CMainClient* client, const wire::OperatHeadReportFIO& head, bool)
{
    // The session asks for statements on its data connection.
    const owner_out::COwnerClient to(client, owner_out::roleData);
    for (const QByteArray& frame : client->GetReport(head))
        m_worker.OutData(to, frame);
}

void CBookAccounts::checkForQuote(subs::CSubscriberItem* item)
{
    m_worker.accounts().CheckForQuote(item);
}

} // namespace gmdealer
