#include "modules/dealing/wizard/wizardstepfive.h"

#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/basedealparam.h"
#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/wizard/wizardparams.h"

#include <QHideEvent>
#include <QLabel>
#include <QLocale>

namespace gui {
WizardStepFive::WizardStepFive(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent)
    : CWizardStepWidget(params, frame, session, parent)
{
    setFont(dealing::FormFont(font::DealingDialogs, 10));
    m_summary = new QLabel(this);
    m_summary->setGeometry(20, 20, 495, 120);
    m_summary->setWordWrap(true);
    m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_stateText = new QLabel(this);
    m_stateText->setGeometry(20, 160, 495, 40);
    m_stateText->setWordWrap(true);
}

WizardStepFive::~WizardStepFive()
{
    disconnectShown();
}

bool WizardStepFive::prepareDeal()
{
    if (!m_session || !m_params.instrument)
        return false;
    m_deal.InitData();
    m_deal.SetInstr(const_cast<CInstrument*>(m_params.instrument));
    if (!m_deal.StartDeal(m_session->GetNextProcessId()))
        return false;
    const int64_t amount = m_params.amount;
    m_deal.amount = m_params.operation == WizardParams::Sell ? -amount : amount;
    m_deal.takeProfit = m_params.takeProfit;
    m_deal.stopLoss = m_params.stopLoss;
    m_kind = getTypeWorkOperation(m_session, m_params.instrument, float(double(m_deal.amount) / 1000000.0));
    m_deal.setWdOperation(m_kind);
    const int16_t range = m_session->marketRanges().marketRange;
    m_deal.range = range < 0 ? 0xFFFF : uint16_t(range);
    return true;
}

void WizardStepFive::setDealState(int state)
{
    const bool wasIdle = m_dealState == 0;
    m_dealState = state;
    if (!m_session)
        return;
    if (wasIdle && state != 0)
        m_session->SendBusyServer();
    else if (!wasIdle && state == 0)
        m_session->SendFreeServer();
}

void WizardStepFive::describe()
{
    const CInstrument* instrument = m_params.instrument;
    if (!instrument) {
        m_summary->clear();
        return;
    }
    QString first, second;
    instrument->GetFullTwoName(first, second);
    const bool sell = m_params.operation == WizardParams::Sell;
    QString text = (sell ? dealing::Text("EX0120", "Sell") : dealing::Text("EX0119", "Buy")) + QLatin1Char(' ') +
        QLocale().toString(qlonglong(m_params.amount)) + QLatin1Char(' ') + first + QLatin1Char(' ') +
        dealing::Text("EX0121", "vs.") + QLatin1Char(' ') + second;
    text += QStringLiteral("\n") + dealing::Text("EX0145", "Take-profit:") + QLatin1Char(' ') +
        (m_params.takeProfit.set ? dealing::pages::LevelText(m_params.takeProfit.value)
                                 : dealing::Text("EX0146", "not set"));
    text += QStringLiteral("\n") + dealing::Text("EX0148", "Stop-loss") + QLatin1Char(' ') +
        (m_params.stopLoss.set ? dealing::pages::LevelText(m_params.stopLoss.value)
                               : dealing::Text("EX0149", "by full account balance"));
    m_params.summary = text;
    m_summary->setText(text);
}

void WizardStepFive::showEvent(QShowEvent* event)
{
    try {
        describe();
        disconnectShown();
        connectShown();
        CWizardStepWidget::showEvent(event);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <WizardStepFive::showEvent>"), 0);
    }
}

void WizardStepFive::hideEvent(QHideEvent* event)
{
    try {
        // Only a stopped session hides the page while its deal runs (the
        // frame has asked the server to drop it): the page starts free at
        // its next showing and the server is not held.
        if (!event->spontaneous() && m_dealState != 0)
            setDealState(0);
        disconnectShown();
        CWizardStepWidget::hideEvent(event);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <WizardStepFive::hideEvent>"), 0);
    }
}

void WizardStepFive::disconnectShown()
{
    for (const QMetaObject::Connection& c : m_shown)
        disconnect(c);
    m_shown.clear();
}
} // namespace gui
