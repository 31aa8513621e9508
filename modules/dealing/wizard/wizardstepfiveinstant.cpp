#include "modules/dealing/wizard/wizardstepfiveinstant.h"

#include "modules/dealing/deal/instantclient.h"
#include "modules/dealing/deal/requotedialog.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/wizard/wizardparams.h"

#include "modkit/text/helpers.h"

#include <QLabel>

#include <cmath>

namespace gui {
namespace {
void logThrow(const char* where)
{
    dealproto::LogMessage(QStringLiteral("Unknown throw in <WizardStepFiveInstant::%1>").arg(QLatin1String(where)), 0);
}
} // namespace

WizardStepFiveInstant::WizardStepFiveInstant(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session,
                                             QWidget* parent, ExInstantClient* client)
    : WizardStepFive(params, frame, session, parent), m_client(client)
{
}

void WizardStepFiveInstant::connectShown()
{
    if (!m_client)
        return;
    m_shown.push_back(connect(m_client, &ExInstantClient::PositionConfirmClient, this,
                              &WizardStepFiveInstant::PositionConfirmClient));
    m_shown.push_back(
        connect(m_client, &ExInstantClient::PositionRejectClient, this, &WizardStepFiveInstant::PositionRejectClient));
    m_shown.push_back(connect(m_client, &ExInstantClient::DealStopped, this, &WizardStepFiveInstant::DealStopped));
}

bool WizardStepFiveInstant::PrepareRtForDeal()
{
    if (!prepareDeal() || m_deal.getRate() <= 0) {
        m_stateText->clear();
        return false;
    }
    float price = 0;
    m_deal.getFltRate(price);
    QString text;
    GetDecimalValue(text, price, m_params.instrument->digits());
    m_stateText->setText((m_params.operation == WizardParams::Sell ? dealing::Text("EX0181", "SELL at")
                                                                   : dealing::Text("EX0182", "BUY at")) +
                         QLatin1Char(' ') + text);
    return true;
}

void WizardStepFiveInstant::TestEnableNextBtn()
{
    try {
        const bool ready = m_dealState == 0 && PrepareRtForDeal();
        if (m_frame)
            m_frame->setNextEnabled(ready);
    } catch (...) {
        logThrow("TestEnableNextBtn");
    }
}

void WizardStepFiveInstant::StartOperation()
{
    try {
        if (m_dealState != 0 || !m_client || !PrepareRtForDeal())
            return;
        // A controller that is not free sends nothing: the page stays idle.
        if (!m_client->MakeDeal(m_deal, WDO_OPEN, false))
            return;
        setDealState(1);
        m_stateText->setText(dealing::Text("EX0198", "Processing..."));
        if (m_frame)
            m_frame->setNextEnabled(false);
    } catch (...) {
        logThrow("StartOperation");
    }
}

void WizardStepFiveInstant::CancelOperation()
{
    try {
        if (m_dealState != 1 || !m_client)
            return;
        m_client->CancelDeal();
        if (m_frame) {
            m_frame->setNextEnabled(false);
            m_frame->setPrevEnabled(false);
        }
    } catch (...) {
        logThrow("CancelOperation");
    }
}

void WizardStepFiveInstant::backToIdle()
{
    setDealState(0);
    if (m_frame) {
        m_frame->setPrevEnabled(true);
        m_frame->setNextEnabled(PrepareRtForDeal());
    }
}

void WizardStepFiveInstant::PositionConfirmClient(const CChangePosNlf& change)
{
    try {
        if (m_dealState == 0 || change.requestId != m_deal.requestId())
            return;
        setDealState(0);
        // The controller has shown the confirmation: the wizard is done.
        if (m_frame)
            m_frame->accept();
    } catch (...) {
        logThrow("PositionConfirmClient");
    }
}

void WizardStepFiveInstant::PositionRejectClient(const CReject& reject)
{
    try {
        if (m_dealState == 0 || reject.requestId != m_deal.requestId())
            return;
        backToIdle();
    } catch (...) {
        logThrow("PositionRejectClient");
    }
}

void WizardStepFiveInstant::DealStopped()
{
    try {
        if (m_dealState != 0)
            backToIdle();
    } catch (...) {
        logThrow("DealStopped");
    }
}
} // namespace gui
