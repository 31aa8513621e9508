// The order wizard's second page: how much to trade, with a slider and an
// amount box that stay in step, within what the free deposit allows for the
// chosen pair and direction; a picture tells how large the amount is
// against that, and a warning shows when not even the minimum is free.
#pragma once

#include "modules/dealing/wizard/wizardstepwidget.h"

#include <cstdint>

class CInstrument;
class CMySlider;
class CQspinbox;
class LabelAction;
class QLabel;
class WizardUppComponent;

namespace gui {
class WizardStepTwo : public CWizardStepWidget
{
    Q_OBJECT
public:
    WizardStepTwo(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent);

    void InitDepoData(int amount);
    bool IsNextButtonEnabled() const override;
    double GetWorkLot(const CInstrument* instrument, int operation) const;
    void ShowRiskAll();
    void ShowPicture();
    void ShowFreeMarginLabel();
    void SetDataToSlider(int value);
    void ChangeData(int value, bool moveSlider, bool resetLimits);

    CQspinbox* amountBox() const { return m_amount; }
    CMySlider* slider() const { return m_slider; }
    WizardUppComponent* header() const { return m_header; }
    QLabel* currencyLabel() const { return m_currency; }
    QLabel* warningLabel() const { return m_warning; }
    LabelAction* helpLink() const { return m_help; }

protected slots:
    void ChangeMoney(int value);
    // The box reports the trader's typing (or its end).
    void AmountTyped(int value);
    void SliderChangeDeposit(int value);
    void HelpBtnPressed();
    void UserInfoChanged();
    void ChangeQuote(const CInstrument*);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int64_t freeMaximum() const;
    int64_t upperLimit(int64_t free) const;

    WizardUppComponent* m_header = nullptr;
    QLabel* m_currency = nullptr;
    CMySlider* m_slider = nullptr;
    LabelAction* m_help = nullptr;
    CQspinbox* m_amount = nullptr;
    QLabel* m_warning = nullptr;
    bool m_typing = false;
};
} // namespace gui
