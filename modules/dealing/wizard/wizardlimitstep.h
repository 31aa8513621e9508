// What the order wizard's take-profit and stop-loss pages share: a choice
// between no limit and a limit of an amount of money, the editor of that
// amount, and the least amount the frame allows with its hint.
#pragma once

#include "modules/dealing/wizard/wizardstepwidget.h"

class CMyLimitWidget;
class LabelAction;
class QButtonGroup;
class QLabel;
class QRadioButton;
struct idsLimit;

namespace gui {
class WizardLimitStep : public CWizardStepWidget
{
    Q_OBJECT
public:
    QRadioButton* offButton() const { return m_off; }
    QRadioButton* onButton() const { return m_on; }
    CMyLimitWidget* editor() const { return m_editor; }
    QLabel* hint() const { return m_hint; }

protected:
    struct Texts
    {
        const char* question[2];
        const char* off[2];
        const char* on[2];
    };
    // kind 0 take-profit, 1 stop-loss.
    WizardLimitStep(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent, int kind,
                    const Texts& texts);

    void checkDefault();
    void prepare();
    bool validate(bool adjust);

private slots:
    void ChoiceChanged();

private:
    idsLimit& limit();
    void store();

    int m_kind;
    QLabel* m_text = nullptr;
    QRadioButton* m_off = nullptr;
    QRadioButton* m_on = nullptr;
    QButtonGroup* m_group = nullptr;
    CMyLimitWidget* m_editor = nullptr;
    QLabel* m_hint = nullptr;
    LabelAction* m_rules = nullptr;
};

class WizardStepThree : public WizardLimitStep
{
    Q_OBJECT
public:
    WizardStepThree(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent);
    // Checks the page's default choice: no take-profit.
    void InitDepoData() { checkDefault(); }
    void PrepareTab() { prepare(); }
    bool testEnabledProfValue(bool adjust) { return validate(adjust); }
};

class WizardStepFour : public WizardLimitStep
{
    Q_OBJECT
public:
    WizardStepFour(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent);
    // Checks the page's default choice: the whole balance.
    void InitDepoData() { checkDefault(); }
    void PrepareTab() { prepare(); }
    bool testEnabledLimitValue(bool adjust) { return validate(adjust); }
};
} // namespace gui
