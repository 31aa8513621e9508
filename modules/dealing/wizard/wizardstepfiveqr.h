// The order wizard's last page in request-quote mode: the trader asks for a
// price, the dealer offers one for a few seconds, and the trader confirms
// it; the dealer then reports the new position or refuses the deal.
#pragma once

#include "modules/dealing/deal/workdeal.h"
#include "modules/dealing/wizard/wizardstepfive.h"

class COfferClock;
class QTimer;

namespace gui {
class WizardStepFiveQR : public WizardStepFive
{
    Q_OBJECT
public:
    WizardStepFiveQR(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent);
    ~WizardStepFiveQR() override;

    bool ChangePosition(const CChangePosNlf& change) override;
    void CancelOperation() override;
    // The dealer's change belongs to a request of this kind of page.

    const CPrice& offer() const { return m_offer; }
    QLabel* signIcon() const { return m_signIcon; }
    QLabel* expiredLabel() const { return m_expiredLabel; }
    QLabel* waitingLabel() const { return m_waitingLabel; }
    bool offerTimerActive() const;
    const COfferClock* offerClock() const { return m_offerClock; }
    // Not while the place of an offer just withdrawn holds still.
    bool IsNextButtonEnabled() const override;

public slots:
    void StartOperation() override;

protected slots:
    void TakePrice(const CPrice& sPrice) override;
    void DisconnectDlS() override;
    void MyPositionReject(int nCode, const QString& qsErrStr, int nSubCode) override;

protected:
    using WizardStepFive::MyPositionReject;
    void GetPrice() override;
    void SetStateDeal(int state) override;
    void showWidget() override;
    void hideWidget() override;
    void inicTimer() override;

private:
    void BuyOperation();
    void StartWaitUser(int seconds);
    void showExpired();
    void showTimeLeft(int seconds);
    void offerRanOut();
    // The buttons where the offer stood take clicks again.
    void offerPlaceReleased();
    bool offerPlaceHeld() const;
    // The dealer answered neither the deal nor its cancel in time.
    void cancelWaitRanOut();

    work_deal::CWorkDeal m_sender;
    QTimer* m_cancelWait = nullptr;
    CPrice m_offer;
    // Counts the offer's seconds from its receipt, less the margin the
    // dealer's own count from its send needs.
    COfferClock* m_offerClock = nullptr;
    QLabel* m_signIcon = nullptr;
    QLabel* m_expiredLabel = nullptr;
    QLabel* m_waitingLabel = nullptr;
};
} // namespace gui
