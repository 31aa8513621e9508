// The order wizard's last page in instant execution: the action button
// shows the pair's live price, and one click deals at it through the dealing
// window's instant controller, which also shows the outcome; Back while the
// deal runs asks the dealer to drop it.
#pragma once

#include "modules/dealing/deal/reject.h"
#include "modules/dealing/wizard/wizardstepfive.h"

class CTevoFrameLabel;
class CInstrument;
class ExInstantClient;

namespace gui {
class WizardStepFiveInstant : public WizardStepFive
{
    Q_OBJECT
public:
    WizardStepFiveInstant(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent,
                          ExInstantClient* client);

    void TestEnableNextBtn() override;
    void CancelOperation() override;
    QString& getNameOpeartionButton(QString& text) override;
    void PrepareRtForDeal();
    void UpdateShowComission();
    CTevoFrameLabel* requestedPriceLabel() const { return m_requested; }

public slots:
    void StartOperation() override;
    void TimeOut();

protected slots:
    void DisconnectDlS() override;
    void MyPositionReject(const CReject& itemReject) override;
    void ChangeQuote(const CInstrument* instrument);
    void ChangePositionSlot(const CChangePosNlf& change);

private slots:
    void RequoteDialog();

protected:
    using WizardStepFive::MyPositionReject;
    void GetPrice() override;
    void dealerReconnected() override;
    void SetStateDeal(int state) override;
    void showWidget() override;

private:
    void connectionLost();

    ExInstantClient* m_client;
    CTevoFrameLabel* m_requested = nullptr;
};
} // namespace gui
