// The order wizard's take-profit and stop-loss pages, twins built the same
// way: no limit of the page's own, or an amount of money typed into a limit
// editor, checked against the least distance the frame derives from the
// deal amount, with a message that turns dark red while the amount is too
// small and a picture by the size of the limit.
#pragma once

#include "modules/dealing/wizard/wizardstepwidget.h"

class CMyLabelMessage;
class CMyLimitWidget;
class QAbstractButton;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QRadioButton;
class WizardUppComponent;
struct idsLimit;

namespace gui {
class WizardLimitStep : public CWizardStepWidget
{
    Q_OBJECT
public:
    // The own-value choice checked again (no signal of the group follows).
    void InitDepoData();
    void PrepareTab();
    bool IsNextButtonEnabled() const override;
    void ShowPicture();
    // The press that would leave the page: refused keys in the field, text
    // that is no amount, nothing or 0 are told, naming the field, and the
    // press is refused.
    bool refuseUnusable();

    QRadioButton* offButton() const { return m_off; }
    QRadioButton* onButton() const { return m_on; }
    CMyLimitWidget* editor() const { return m_editor; }
    CMyLabelMessage* message() const { return m_message; }
    WizardUppComponent* header() const { return m_header; }
    QLabel* titleLabel() const { return m_title; }

protected slots:
    void GroupCheckedChanged(QAbstractButton*);
    // The trader left the field with refused keys: he is told at once.
    void tellRefusal();

protected:
    struct Texts
    {
        const char* headerTitle[2];
        const char* headerText[2];
        const char* title[2];
        const char* off[2];
        const char* on[2];
        const char* message[2];
    };
    enum Kind { Profit = 0, Loss = 1 };
    WizardLimitStep(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent, Kind kind,
                    const Texts& texts);

    bool check(bool reset);
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The amount in the field; false when it cannot be read.
    bool ownAmount(float* amount) const;
    QString fieldName() const;
    bool passes(float amount, float minimum) const;
    idsLimit& limit();

    Kind m_kind;
    const char* m_messageKey;
    const char* m_messageDefault;
    WizardUppComponent* m_header = nullptr;
    QLabel* m_title = nullptr;
    QGroupBox* m_choice = nullptr;
    QButtonGroup* m_group = nullptr;
    QRadioButton* m_off = nullptr;
    QRadioButton* m_on = nullptr;
    CMyLimitWidget* m_editor = nullptr;
    CMyLabelMessage* m_message = nullptr;
};

class WizardStepThree : public WizardLimitStep
{
    Q_OBJECT
public:
    WizardStepThree(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent);
    bool testEnabledProfValue(bool reset) { return check(reset); }
};

class WizardStepFour : public WizardLimitStep
{
    Q_OBJECT
public:
    WizardStepFour(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent);
    bool testEnabledLimitValue(bool reset) { return check(reset); }
};
} // namespace gui
