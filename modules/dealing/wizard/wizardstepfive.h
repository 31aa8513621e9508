// The order wizard's last page: the deal as the trader set it up, and the
// deal itself. The two execution modes each have their own variant on this
// base, which holds the summary, the deal's state and what the state does
// to the action button and the frame's Next and Back.
#pragma once

#include "modules/dealing/deal/dealdata.h"
#include "modules/dealing/deal/shownposition.h"
#include "modules/dealing/model/changes.h"
#include "modules/dealing/model/prices.h"
#include "modules/dealing/wizard/wizardstepwidget.h"

#include <QMetaObject>

#include <vector>

class CTevoFrame;
class CWaitElement;
class QLabel;
class QTimer;
class WizardUppComponent;
struct CReject;

namespace gui {
class WizardStepFive : public CWizardStepWidget
{
    Q_OBJECT
public:
    enum DealState : int32_t { Idle = 0, Waiting = 1, PriceOffered = 2, Processing = 3 };

    WizardStepFive(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent);
    ~WizardStepFive() override;
    // The session stopped: nothing may point into its instruments any more.
    void ForgetSessionData() { m_deal.InitData(); }

    int dealState() const { return m_dealState; }
    const deal_data::CDealData& deal() const { return m_deal; }
    bool IsNextButtonEnabled() const override { return m_dealState == Idle; }

    virtual void TestEnableNextBtn() {}
    // True when the change answers this page's deal (the frame then closes).
    virtual bool ChangePosition(const CChangePosNlf&) { return false; }
    virtual void CancelOperation() = 0;

    void ShowLabelFinalOperation();
    void ShowCommonResultLabel();
    virtual QString& getNameOpeartionButton(QString& text);

    WizardUppComponent* header() const { return m_header; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* resultLabel() const { return m_resultLabel; }
    QLabel* commissionLabel() const { return m_commissionLabel; }
    // What the deal does to the position in the pair as it stands now.
    QLabel* kindLabel() const { return m_kindLabel; }
    WORK_DEAL_OPEARTION currentKind() const;
    QLabel* waitLabel() const { return m_waitLabel; }
    CTevoFrame* actionButton() const { return m_action; }
    // Why the page still waits when the trader would expect it not to.
    QLabel* stateLabel() const { return m_note; }
    // The session's and controller's signals the page listens to now.
    int shownConnections() const { return int(m_shown.size()); }

public slots:
    virtual void StartOperation() = 0;

protected slots:
    void CancelDelayTimeout();
    virtual void TakePrice(const CPrice&) {}
    virtual void MyPositionReject(int, const QString&, int) {}
    virtual void MyPositionReject(const CReject&) {}
    void MessNotWorkingTime(const QString& qErrStr, int nCodeErr);
    void ReInitDeal();
    // A position list arrived while the page is shown.
    void PositionListChanged();
    virtual void DisconnectDlS() = 0;

protected:
    virtual void SetStateDeal(int state);
    virtual void hideWidget();
    virtual void showWidget();
    virtual void inicTimer() {}
    virtual void GetPrice() = 0;
    // The dealer connection came back while the deal waits.
    virtual void dealerReconnected() { GetPrice(); }
    // The deal went out, and its answer can no longer come: idle, the frame
    // free, and the trader sent to the trading report.
    void answerLost();
    // The deal went out and its fate is open: the page keeps waiting and says why.
    void showAnswerAwaited();
    // The line of what the deal does, and the commission line shown only
    // for a deal that is charged one; after each list and state.
    virtual void showKind();
    bool chargesCommission() const;
    // The position changed since the page showed it: the trader is told and
    // the press sends nothing (the next one sends what the page then shows).
    bool refuseChangedPosition();
    // A line on the page that says why a press did nothing.
    void showNote(const QString& text);
    void StartDelay();
    void StopDelay();
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The deal's limit pairs and signed amount from the pages before.
    void fillDealFromParams();

    int32_t m_dealState = Idle;
    int32_t m_confirmSent = 0;
    deal_data::CDealData m_deal;
    WizardUppComponent* m_header = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_resultLabel = nullptr;
    QLabel* m_commissionLabel = nullptr;
    QLabel* m_kindLabel = nullptr;
    // The position in the pair as the page last showed it.
    CShownPosition m_watch;
    QLabel* m_waitLabel = nullptr;
    CTevoFrame* m_action = nullptr;
    QLabel* m_note = nullptr;
    CWaitElement* m_wait = nullptr;
    QTimer* m_delayTimer = nullptr;
    std::vector<QMetaObject::Connection> m_shown;
};
} // namespace gui
