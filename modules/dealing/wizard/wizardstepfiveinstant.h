// The order wizard's last page in instant execution: Next deals at the
// shown price through the dealing widget's instant controller, which also
// shows the outcome; Back while the deal runs cancels it.
#pragma once

#include "modules/dealing/deal/reject.h"
#include "modules/dealing/wizard/wizardstepfive.h"

class ExInstantClient;

namespace gui {
class WizardStepFiveInstant : public WizardStepFive
{
    Q_OBJECT
public:
    WizardStepFiveInstant(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent,
                          ExInstantClient* client);

    void StartOperation() override;
    void TestEnableNextBtn() override;
    void CancelOperation() override;
    // The deal at the instrument's last price; false without one.
    bool PrepareRtForDeal();

protected slots:
    void PositionConfirmClient(const CChangePosNlf& change);
    void PositionRejectClient(const CReject& reject);
    void DealStopped();

protected:
    void connectShown() override;

private:
    void backToIdle();

    ExInstantClient* m_client;
};
} // namespace gui
