// The base of the order wizard's pages two to five: what each page shares
// with the frame, and whether it lets the trader go on.
#pragma once

#include <QWidget>

class CIdsObject;
class CMyWizardDlg;
struct WizardParams;

namespace gui {
class CWizardStepWidget : public QWidget
{
    Q_OBJECT
public:
    CWizardStepWidget(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent);

    virtual bool IsNextButtonEnabled() const { return true; }

protected:
    WizardParams& m_params;
    CMyWizardDlg* m_frame;
    CIdsObject* m_session;
};
} // namespace gui
