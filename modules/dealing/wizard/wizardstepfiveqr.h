// The order wizard's last page in request-quote mode: Next asks the dealer
// for a price, shows the offer on the Next button, and a second press deals
// at it; Back while the deal runs cancels it.
#pragma once

#include "modules/dealing/deal/workdeal.h"
#include "modules/dealing/model/prices.h"
#include "modules/dealing/wizard/wizardstepfive.h"

namespace gui {
class WizardStepFiveQR : public WizardStepFive
{
    Q_OBJECT
public:
    enum State { Idle = 0, WaitPrice = 1, PriceOffered = 2, Processing = 3 };

    WizardStepFiveQR(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent);

    void StartOperation() override;
    void ChangePosition(const CChangePosNlf& change) override;
    void CancelOperation() override;

protected slots:
    void TakePrice(const CPrice& offer);
    void RejectWork(int code, const QString& text, int kind);
    void MessNotWorkingTime(const QString& text, int code);

protected:
    void connectShown() override;

private:
    void backToIdle(const QString& note);

    work_deal::CWorkDeal m_sender;
};
} // namespace gui
