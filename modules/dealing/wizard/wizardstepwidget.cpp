/*
 * Gives wizard pages their parameters, frame and session; the parameters must outlive the page.
 */
#include "modules/dealing/wizard/wizardstepwidget.h"

namespace gui {
CWizardStepWidget::CWizardStepWidget(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent)
    : QWidget(parent), m_params(params), m_frame(frame), m_session(session)
{
}
} // namespace gui
