// The order wizard's second page: the amount of the new deal, within the
// account's limits and a multiple of its step, and the risk it carries.
#pragma once

#include "modules/dealing/wizard/wizardstepwidget.h"

class CQspinbox;
class QLabel;
class QSlider;

namespace gui {
class WizardStepTwo : public CWizardStepWidget
{
    Q_OBJECT
public:
    WizardStepTwo(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent);

    // Starts the page again at that amount (the box rounds it to its step).
    void InitDepoData(int amount);
    bool IsNextButtonEnabled() const override;

    CQspinbox* amountBox() const { return m_amount; }
    QSlider* slider() const { return m_slider; }
    QLabel* riskLabel() const { return m_risk; }

private slots:
    void AmountChanged(int value);
    void SliderMoved(int position);

private:
    void showRisk(int amount);

    QLabel* m_text = nullptr;
    CQspinbox* m_amount = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_low = nullptr;
    QLabel* m_high = nullptr;
    QLabel* m_risk = nullptr;
};
} // namespace gui
