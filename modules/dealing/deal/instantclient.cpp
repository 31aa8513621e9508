#include "modules/dealing/deal/instantclient.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/deal/confirmclosepage.h"
#include "modules/dealing/deal/confirmdealpage.h"
#include "modules/dealing/deal/dealerline.h"
#include "modules/dealing/deal/dealrequests.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/shownposition.h"
#include "modules/dealing/deal/requotedialog.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/protocol/idslog.h"

namespace {
const int CancelWaitCode = 6011;

void logThrow(const char* where)
{
    dealproto::LogMessage(QStringLiteral("Unknown throw in <ExInstantClient::%1>").arg(QLatin1String(where)), 0);
}
} // namespace

ExInstantClient::ExInstantClient(QWidget* owner, CIdsObject* session)
    : QObject(nullptr), m_owner(owner), m_session(session), m_connection(nullptr), m_sender(session),
      m_cancelWait(nullptr), m_dialogParent(owner)
{
    if (!owner)
        throw IdsException("ownerIdsWidget can't be NULL");
    if (!session)
        throw IdsException("pIdsObject can't be NULL");
    qRegisterMetaType<deal_data::CDealData>();
    qRegisterMetaType<CReject>();
    qRegisterMetaType<CChangePosNlf>();
    m_cancelWait = new break_whait::CBreakWhaitDeal(dealingTimings().cancelWaitMs, CancelWaitCode, this);
    m_connection = &m_session->connection();
    ConnectAll();
}

ExInstantClient::~ExInstantClient()
{
    delete m_requote.data();
}

void ExInstantClient::ConnectAll()
{
    connect(m_cancelWait, &break_whait::CBreakWhaitDeal::IsTimeCancel, this, &ExInstantClient::TimeOut);
    connect(m_session, &CIdsObject::PositionChange, this, &ExInstantClient::MyChangePosition);
    connect(m_session, &CIdsObject::ServerRejectInstant, this, &ExInstantClient::MyPositionReject);
    connect(m_session, &CIdsObject::NotWorkingTime, this, &ExInstantClient::MessNotWorkingTime);
    connect(m_session, &CIdsObject::RequotePosition, this, &ExInstantClient::PositionRequote);
    connect(m_connection, &CConnectSession::DataDisconnect, this, &ExInstantClient::DisconnectDlS);
    connect(m_session, &CIdsObject::BusyServerForOperation, this, &ExInstantClient::BusyServerForOperation);
    connect(m_session, &CIdsObject::FreeServerForOperation, this, &ExInstantClient::FreeServerForOperation);
    connect(m_session, &CIdsObject::DealerServerIsConnect, this, &ExInstantClient::authorizationOk);
    // A data connection that comes back alone brings no dealer login: the
    // session's return to work is what frees the controller then.
    connect(m_session, &CIdsObject::StartInterfaceIds, this, &ExInstantClient::InterfaceWorking);
    // The login ends: a request still out belongs to it, not to the next.
    connect(m_session, &CIdsObject::StopSession, this, &ExInstantClient::CloseSession);
}

void ExInstantClient::DisconnectAll()
{
}

bool ExInstantClient::MakeDeal(const deal_data::CDealData& data, WORK_DEAL_OPEARTION operation, bool requoteFlag)
{
    // Handed to a connection that is down, the request would wait in its
    // slot and be replaced, unsent, by the next login.
    if (m_state != WS_FREE || !dealing::DealerReachable(m_session))
        return false;
    m_state = WS_DEAL;
    m_deal = data;
    m_deal.requoteCount = 0;
    m_requoteFlag = requoteFlag;
    m_operation = operation;
    try {
        m_sender.StartDeal(m_deal);
    } catch (...) {
        logThrow("MakeDeal");
        m_state = WS_FREE;
        return false;
    }
    m_session->requests().InstantOut(m_deal);
    CloseRequote();
    emit StartMakeDeal(m_deal);
    return true;
}

// The earlier request may be executed at any moment, or never: a refusal
// would lock the pair for as long as the dealer stays silent, so the trader
// who has looked at the report decides, and only his explicit choice sends.
bool ExInstantClient::AskBeforeDealOn(int instrumentId, QWidget* parent)
{
    // One question whichever mode the earlier request went out in.
    return m_session->requests().AskBeforeQuoteOn(instrumentId, parent ? parent : m_dialogParent);
}

void ExInstantClient::CancelDeal()
{
    m_session->CancelRequestInstant(m_deal.requestId());
    m_cancelWait->StartCancel();
}

void ExInstantClient::RequoteCancelOperation()
{
    if (m_requote)
        m_requote->SetCancelOperation();
    CancelDeal();
}

void ExInstantClient::SetDialogParent(QWidget* parent)
{
    m_dialogParent = parent ? parent : m_owner;
}

gui::RequoteDialog* ExInstantClient::CreateRequoteDialog(QWidget* parent, CIdsObject* session,
                                                         const deal_data::CDealData& deal,
                                                         const requote::CRequoteData& requote, bool requoteFlag,
                                                         QObject* controller)
{
    return new gui::RequoteDialog(parent, session, deal, requote, requoteFlag, controller);
}

// The dialog may be the sender of the call (its Cancel button): it goes
// once control is back in the event loop, out of sight and deaf until then.
void ExInstantClient::CloseRequote()
{
    if (!m_requote)
        return;
    gui::RequoteDialog* dialog = m_requote;
    m_requote = nullptr;
    dialog->hide();
    dialog->disconnect(this);
    for (QObject* child : dialog->children())
        child->disconnect(this);
    dialog->deleteLater();
}

void ExInstantClient::CloseSession()
{
    try {
        m_cancelWait->Stop();
        CloseRequote();
        m_deal.InitData();
        m_operation = WDO_NONE;
        m_state = WS_BUSY;
    } catch (...) {
        logThrow("CloseSession");
    }
}

// Request ids count from 1: a change that answers no request (0) is never
// this controller's, even before its first request; one of another pair or
// side is another terminal's under the same id. An execution of a request
// whose fate the dealer left unknown is that deal's confirmation, shown as
// such whatever runs now. The dealer's repeat of one already shown is not
// shown again.
void ExInstantClient::MyChangePosition(const CChangePosNlf& change)
{
    try {
        CDealRequests& requests = m_session->requests();
        if (requests.AlreadyShown(change))
            return;
        if (m_state != WS_DEAL || !CDealRequests::AnswersInstant(change, m_deal)) {
            CDealRequests::Unknown late;
            if (requests.TakeUnknown(change, late)) {
                requests.NoteShown(change);
                showConfirmation(change, late.deal, WORK_DEAL_OPEARTION(late.operation));
            }
            return;
        }
        requests.InstantEnded(change.requestId);
        requests.NoteShown(change);
        m_cancelWait->Stop();
        m_deal.requoteCount = 0;
        CloseRequote();
        if (!m_session->Instruments()->getInstrumentForId(change.instrumentId)) {
            m_state = WS_FREE;
            return;
        }
        // The page runs its own event loop: the dialogs learn of the
        // execution first. The request has its answer: nothing that comes
        // while the page stands (a repeat, another terminal's execution
        // under the same id) is taken for it.
        CChangePosNlf taken = change;
        taken.confirmState = 0;
        m_session->ConfirmChangeTaken();
        deal_data::CDealData deal = m_deal;
        const WORK_DEAL_OPEARTION operation = m_operation;
        m_state = WS_FREE;
        emit PositionConfirmClient(taken);
        showConfirmation(taken, deal, operation);
    } catch (...) {
        logThrow("MyChangePosition");
    }
}

void ExInstantClient::showConfirmation(const CChangePosNlf& change, deal_data::CDealData& deal,
                                       WORK_DEAL_OPEARTION operation)
{
    const int direction = roundFloat(double(change.amount) / 10000.0, 1) > 0 ? 1 : 2;
    const CInstrument* instrument = m_session->Instruments()->getInstrumentForId(change.instrumentId);
    if (!instrument)
        return;
    QString first, second;
    instrument->GetFullTwoName(first, second);
    m_session->ShowPageGraph(first + QLatin1Char('/') + second);
    m_session->RefreshDataServer();
    bool found = false;
    CPositionNlf before;
    for (const CPositionNlf& p : m_session->getDataPos().live()) {
        if (p.isLive() && p.instrumentId == change.instrumentId) {
            before = p;
            found = true;
            break;
        }
    }
    if (found) {
        bool changed = false;
        before.CalculatProfit(changed);
    }
    // What the deal did to the position it met: the list may have changed
    // since the press that expected another outcome.
    if (operation != WDO_NONE)
        operation = CShownPosition::kindOf(found ? before.amount : 0, change.amount);
    m_session->ConfirmChangeTaken();
    CChangePosNlf taken = change;
    taken.confirmState = 0;
    if (operation == WDO_CLOSE) {
        CMyConfirmClosePage page(m_session, taken, m_dialogParent, &deal);
        dealing::runModal(page);
    } else {
        CMyConfirmDealPage page(m_session, direction, found ? &before : nullptr, taken, operation, m_dialogParent,
                                &deal);
        dealing::runModal(page);
    }
}

void ExInstantClient::MyPositionReject(const CReject& reject)
{
    try {
        if (m_state != WS_DEAL || reject.requestId == 0 || !IsMyProcess(reject.requestId)) {
            // The dealer refused a request whose fate it had left unknown:
            // that deal was not made, and the trader learns it.
            const CReject kept = reject;
            CDealRequests::Unknown refused;
            if (m_session->requests().TakeUnknown(kept.requestId, refused)) {
                CMyFormMessage form(m_session, FMS_NOTICE, kept.instantCode, dealing::ServerText{kept.text}, QString());
                m_session->InstantExecuteProcessed(kept.requestId, refused.deal.instrumentId());
                dealing::runModal(form);
            }
            return;
        }
        const CReject kept = reject;
        m_session->requests().InstantEnded(kept.requestId);
        m_cancelWait->Stop();
        if (m_requote && m_requote->state() == gui::RequoteDialog::WS_EXPIRED) {
            m_requote->SetTimeOut(kept.text);
            m_session->InstantExecuteProcessed(kept.requestId, m_deal.instrumentId());
            m_state = WS_FREE;
            m_deal.requoteCount = 0;
            emit PositionRejectClient(kept);
            return;
        }
        if (m_requote &&
            (m_requote->state() == gui::RequoteDialog::WS_SENT ||
             m_requote->state() == gui::RequoteDialog::WS_CANCELLING))
            CloseRequote();
        CMyFormMessage form(m_session, FMS_NOTICE, kept.instantCode, dealing::ServerText{kept.text}, QString());
        m_session->InstantExecuteProcessed(kept.requestId, m_deal.instrumentId());
        // The request has its answer before the form runs its loop.
        m_state = WS_FREE;
        m_deal.requoteCount = 0;
        dealing::runModal(form);
        emit PositionRejectClient(kept);
    } catch (...) {
        logThrow("MyPositionReject");
    }
}

// The market closed while a request was out: the dealer may still have
// executed it, so its fate stays unknown as after a cancel it left
// unanswered (a late execution is shown, a deal on its pair asks first),
// and the trader is told once the signal has returned.
void ExInstantClient::MessNotWorkingTime(const QString&, int)
{
    try {
        const bool waiting = m_state == WS_DEAL;
        if (waiting) {
            m_cancelWait->Stop();
            m_session->requests().InstantFateUnknown(m_deal, m_operation);
            CloseRequote();
        }
        m_state = WS_FREE;
        if (waiting)
            QMetaObject::invokeMethod(this, &ExInstantClient::tellClosedWithDealOut, Qt::QueuedConnection);
    } catch (...) {
        logThrow("MessNotWorkingTime");
    }
}

void ExInstantClient::tellClosedWithDealOut()
{
    try {
        QWidget* parent = m_dialogParent;
        dealing::TellOwnNotice(m_session, parent, parent ? parent->window()->windowTitle() : QString(),
                               dealing::Text("EXF004", "The market closed while your deal was out, and the dealer "
                                                       "has not answered it. It may still be executed: check the "
                                                       "result of this transaction in the trading report before "
                                                       "you deal again."));
    } catch (...) {
        logThrow("tellClosedWithDealOut");
    }
}

void ExInstantClient::PositionRequote(const requote::CRequoteData& requote)
{
    try {
        if (m_state != WS_DEAL || requote.requestId == 0 || !IsMyProcess(requote.requestId))
            return;
        const requote::CRequoteData offer = requote;
        ++m_deal.requoteCount;
        m_cancelWait->Stop();
        m_deal.setRate(offer.rate);
        if (m_requote)
            m_requote->UpdateParams(m_deal, offer, m_requoteFlag);
        else
            m_requote = CreateRequoteDialog(m_dialogParent, m_session, m_deal, offer, m_requoteFlag, this);
        emit RequoteDialog();
        if (m_requote)
            m_requote->show();
    } catch (...) {
        logThrow("PositionRequote");
    }
}

// A lost connection, or a reconnection attempt that failed, is no deal
// under way: whether the dealer can be reached has one answer
// (dealing::DealerReachable), which MakeDeal and every dialog ask before
// anything is sent.
void ExInstantClient::DisconnectDlS()
{
    try {
        // The request went out on the dealer connection: its answer may
        // still come, and no second request may go out before it. The
        // dealer's new login (authorizationOk) ends the wait.
        if (m_state == WS_DEAL && m_requote)
            m_requote->SetState(gui::RequoteDialog::WS_DISCONNECTED);
    } catch (...) {
        logThrow("DisconnectDlS");
    }
}

void ExInstantClient::CloseRequoteDlg()
{
    try {
        if (!m_requote)
            return;
        switch (m_requote->state()) {
        case gui::RequoteDialog::WS_OFFER:
            RequoteCancelOperation();
            CloseRequote();
            break;
        case gui::RequoteDialog::WS_SENT:
            RequoteCancelOperation();
            break;
        case gui::RequoteDialog::WS_EXPIRED:
            // The request is still the dealer's; nothing else would end it
            // if the dealer never refuses the lapsed requote: it is ended as
            // a cancel is, with its wait.
            if (m_state == WS_DEAL)
                CancelDeal();
            CloseRequote();
            break;
        case gui::RequoteDialog::WS_DISCONNECTED:
            CloseRequote();
            break;
        case gui::RequoteDialog::WS_CANCELLING:
            break;
        }
    } catch (...) {
        logThrow("CloseRequoteDlg");
    }
}

// The dealer answered neither the request nor its cancel: the wait ends
// here, not the request. Its fate stays unknown (a late execution is still
// shown, a deal on its pair asks first); the connection is as it was, and
// the trader is told just that, once the timer's signal has returned. Its
// requote dialog has nothing left to offer, and while cancelling it would
// refuse to close.
void ExInstantClient::TimeOut(const QString&, int)
{
    try {
        m_cancelWait->Stop();
        const bool waiting = m_state == WS_DEAL;
        if (waiting)
            m_session->requests().InstantFateUnknown(m_deal, m_operation);
        m_state = WS_FREE;
        CloseRequote();
        if (waiting)
            QMetaObject::invokeMethod(this, &ExInstantClient::tellFateUnknown, Qt::QueuedConnection);
        emit DealStopped();
    } catch (...) {
        logThrow("TimeOut");
    }
}

void ExInstantClient::tellFateUnknown()
{
    try {
        QWidget* parent = m_dialogParent;
        dealing::TellOwnNotice(m_session, parent, parent ? parent->window()->windowTitle() : QString(),
                               dealing::Text("EXU001", "The dealer has answered neither your deal nor its cancel. "
                                                       "It may still be executed: check the result of this "
                                                       "transaction in the trading report before you deal again."));
    } catch (...) {
        logThrow("tellFateUnknown");
    }
}

// A deal under way when the dealer logs in again went out on the lost
// connection: its fate is unknown as after a cancel the dealer left
// unanswered (the dialogs tell the trader to check the report).
void ExInstantClient::authorizationOk()
{
    if (m_state == WS_DEAL)
        m_session->requests().InstantFateUnknown(m_deal, m_operation);
    m_state = WS_FREE;
}

void ExInstantClient::BusyServerForOperation()
{
    if (m_state == WS_FREE)
        m_state = WS_BUSY;
}

void ExInstantClient::FreeServerForOperation()
{
    if (m_state == WS_BUSY)
        m_state = WS_FREE;
}

void ExInstantClient::InterfaceWorking()
{
    if (m_state == WS_BUSY)
        m_state = WS_FREE;
}
