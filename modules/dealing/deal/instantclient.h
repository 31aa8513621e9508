// Runs the instant-execution requests of one dealing widget: sends the
// request at the shown price, follows the dealer's execution, requote or
// refusal of that request (and of no other), drives the requote dialog,
// shows the confirmation page or the refusal, and ends a cancelled request
// itself when the dealer stays silent: such a request keeps a fate the
// dealer left unknown, its late execution is still shown, and a deal on its
// pair is sent only when the trader, told, chooses to. One request at a
// time, and none while another dialog's request holds the server.
#pragma once

#include "modules/dealing/deal/basedealparam.h"
#include "modules/dealing/deal/breakwhait.h"
#include "modules/dealing/deal/dealdata.h"
#include "modules/dealing/deal/reject.h"
#include "modules/dealing/deal/requotedialog.h"
#include "modules/dealing/deal/workdeal.h"
#include "modules/dealing/session/idsobject.h"

#include <QObject>
#include <QPointer>

class CConnectSession;
class QWidget;

Q_DECLARE_METATYPE(deal_data::CDealData)

class ExInstantClient : public QObject
{
    Q_OBJECT
public:
    enum WorkState : int32_t {
        WS_FREE = 0,
        WS_DEAL = 1, // a request of this controller runs
        WS_BUSY = 2, // not logged in to the dealer yet, or another dialog holds the server
    };

    // Neither is owned; both must outlive the controller. A null one throws
    // IdsException, the owner tested first.
    ExInstantClient(QWidget* owner, CIdsObject* session);
    ~ExInstantClient() override;

    void ConnectAll();
    void DisconnectAll();

    // Starts an instant request (190) when the controller is free and the
    // dealer can be reached; false, with nothing sent and nothing changed,
    // otherwise. The requote flag is
    // handed to the requote dialog (true from the close dialog).
    bool MakeDeal(const deal_data::CDealData& data, WORK_DEAL_OPEARTION operation, bool requoteFlag);
    // Before a deal on that pair goes out: while an earlier request on it
    // has a fate the dealer left unknown, the trader is asked over parent,
    // told that the earlier one may still be executed; true only when he
    // chose to send. True at once when no such request stands.
    bool AskBeforeDealOn(int instrumentId, QWidget* parent);
    // The cancel request (197) and the wait for the dealer's end of it; a
    // second call starts the wait again.
    void CancelDeal();
    void RequoteCancelOperation();

    WorkState GetState() const { return m_state; }
    void SetState(WorkState state) { m_state = state; }
    bool IsMyProcess(int requestId) const { return requestId == m_deal.requestId(); }
    // The parent of later requote dialogs; null means the owner.
    void SetDialogParent(QWidget* parent);
    gui::RequoteDialog* CreateRequoteDialog(QWidget* parent, CIdsObject* session, const deal_data::CDealData& deal,
                                            const requote::CRequoteData& requote, bool requoteFlag,
                                            QObject* controller);
    void CloseRequote();

    // For the dialogs and the tests.
    const deal_data::CDealData& deal() const { return m_deal; }
    gui::RequoteDialog* requoteDialog() const { return m_requote; }
    WORK_DEAL_OPEARTION operation() const { return m_operation; }
    bool requoteFlag() const { return m_requoteFlag; }
    bool cancelWaitActive() const { return m_cancelWait->isActive(); }
    QWidget* owner() const { return m_owner; }
    CIdsObject* session() const { return m_session; }

signals:
    void StartMakeDeal(const deal_data::CDealData& dataForDeal);
    void PositionConfirmClient(const CChangePosNlf& change);
    void PositionRejectClient(const CReject& reject);
    void DealStopped();
    void RequoteDialog();

public slots:
    void CloseSession();
    void MyChangePosition(const CChangePosNlf& change);
    void MyPositionReject(const CReject& reject);
    void MessNotWorkingTime(const QString& text, int code);
    void PositionRequote(const requote::CRequoteData& requote);
    void DisconnectDlS();
    void CloseRequoteDlg();
    void TimeOut(const QString& text, int code);
    void authorizationOk();
    void BusyServerForOperation();
    void FreeServerForOperation();
    // The session works again after a reconnection of its own.
    void InterfaceWorking();

private:
    // The confirmation page of an execution, kept in a copy that later
    // packets cannot overwrite; the request's own data names the price asked.
    void showConfirmation(const CChangePosNlf& change, deal_data::CDealData& deal, WORK_DEAL_OPEARTION operation);
    void tellFateUnknown();
    void tellClosedWithDealOut();

    QWidget* m_owner;
    CIdsObject* m_session;
    CConnectSession* m_connection;
    deal_data::CDealData m_deal;
    work_deal::CWorkDealInstant m_sender;
    WorkState m_state = WS_BUSY;
    QPointer<gui::RequoteDialog> m_requote;
    break_whait::CBreakWhaitDeal* m_cancelWait;
    QWidget* m_dialogParent;
    bool m_requoteFlag = false;
    WORK_DEAL_OPEARTION m_operation = WDO_NONE;
};
