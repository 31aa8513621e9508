// The order wizard's last page: the deal as the trader set it up, and the
// deal itself. The two execution modes each have their own variant; the
// frame hands Next and Back to the page while its deal runs.
#pragma once

#include "modules/dealing/deal/dealdata.h"
#include "modules/dealing/model/changes.h"
#include "modules/dealing/wizard/wizardstepwidget.h"

#include <QMetaObject>

#include <vector>

class QLabel;

namespace gui {
class WizardStepFive : public CWizardStepWidget
{
    Q_OBJECT
public:
    WizardStepFive(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent);
    ~WizardStepFive() override;
    void ForgetSessionData() { m_deal.InitData(); }

    // 0 while no deal of the page runs.
    int dealState() const { return m_dealState; }
    const deal_data::CDealData& deal() const { return m_deal; }
    QLabel* summaryLabel() const { return m_summary; }
    QLabel* stateLabel() const { return m_stateText; }

    virtual void StartOperation() {}
    virtual void TestEnableNextBtn() {}
    virtual void ChangePosition(const CChangePosNlf&) {}
    virtual void CancelOperation() {}
    bool IsNextButtonEnabled() const override { return m_dealState == 0; }

protected:
    // The deal the pages before set up, with a new request id; false when
    // there is no session or instrument.
    bool prepareDeal();
    // Busy and free as every dealing dialog tells them.
    void setDealState(int state);
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The session's signals the page follows while it is shown.
    virtual void connectShown() {}
    void disconnectShown();
    void describe();

    int32_t m_dealState = 0;
    int32_t m_kind = 0; // what the deal does to the position
    deal_data::CDealData m_deal;
    QLabel* m_summary = nullptr;
    QLabel* m_stateText = nullptr;
    std::vector<QMetaObject::Connection> m_shown;
};
} // namespace gui
