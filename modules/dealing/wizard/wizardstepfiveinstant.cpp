#include "modules/dealing/wizard/wizardstepfiveinstant.h"

#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/dealerline.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/deal/instantclient.h"
#include "modules/dealing/deal/liveprice.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/wizard/wizardparams.h"
#include "modules/dealing/wizard/wizardwidgets.h"

#include "modkit/text/helpers.h"

#include <QLabel>
#include <QTimer>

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
    m_header->setText(dealing::Text("EX0471", "Click the price button to confirm the trade."),
                      dealing::Text("EX0472", ""));
    m_requested = new CTevoFrameLabel(this);
    m_requested->setGeometry(220, 245, 80, 28);
    m_requested->setFont(dealing::FormFont(font().family(), 11));
    m_requested->setAlignment(Qt::AlignCenter);
    m_requested->hide();
    SetStateDeal(Idle);
    ChangeQuote(nullptr);
    m_action->setStateShow(SSB_FLASHING);
    m_action->flashStatus = FS_STEADY;
    m_action->captionSize = 12;
}

void WizardStepFiveInstant::PrepareRtForDeal()
{
    if (!m_params.instrument)
        return;
    m_deal.SetInstr(const_cast<CInstrument*>(m_params.instrument));
    m_deal.getLastValue();
    float rate = 0;
    if (m_params.instrument->lastValue().isStale()) {
        // No current price to show; a press tells why nothing is sent.
        m_action->setText(dealing::NotLivePriceText());
        m_action->setEnabled(true);
        if (m_frame)
            m_frame->setNextEnabled(true);
    } else if (m_deal.getFltRate(rate) && rate != 0) {
        QString text;
        GetDecimalValue(text, rate, m_params.instrument->digits());
        m_action->setText(dealing::Text("EX0476", "Current price") + QLatin1Char(' ') + text);
        m_action->setEnabled(true);
        if (m_frame)
            m_frame->setNextEnabled(true);
    } else {
        m_action->setText(QStringLiteral("****"));
        m_action->setEnabled(false);
        if (m_frame)
            m_frame->setNextEnabled(false);
    }
}

void WizardStepFiveInstant::TestEnableNextBtn()
{
    try {
        PrepareRtForDeal();
    } catch (...) {
        logThrow("TestEnableNextBtn");
    }
}

void WizardStepFiveInstant::ChangeQuote(const CInstrument* instrument)
{
    try {
        if (m_dealState == Idle && instrument == m_params.instrument)
            PrepareRtForDeal();
    } catch (...) {
        logThrow("ChangeQuote");
    }
}

void WizardStepFiveInstant::StartOperation()
{
    try {
        if (m_dealState == Idle && !dealing::RefuseUnreachable(m_session, this) && !refuseChangedPosition())
            GetPrice();
    } catch (...) {
        logThrow("StartOperation");
    }
}

void WizardStepFiveInstant::GetPrice()
{
    if (!m_params.instrument || !m_session || !m_client)
        return;
    if (dealing::RefuseDeadPrice(m_session, this, m_params.instrument))
        return;
    // An earlier deal on the pair may still be executed: sent only when the
    // trader, told so, chooses to; the page may have gone meanwhile.
    if (!m_client->AskBeforeDealOn(m_params.instrument->id(), this) || !isVisible() || m_dealState != Idle)
        return;
    m_deal.SetInstr(const_cast<CInstrument*>(m_params.instrument));
    m_deal.StartDeal(m_session->GetNextProcessId());
    // What the page says the deal does, as the deal dialog sends it.
    const WORK_DEAL_OPEARTION kind = currentKind();
    m_deal.setWdOperation(kind);
    fillDealFromParams();
    m_deal.range = 5;
    // The controller runs one deal at a time: busy with another one, it
    // sends nothing, and the page must not wait for an answer that belongs
    // to no deal of its own.
    if (!m_client->MakeDeal(m_deal, kind, false)) {
        dealproto::LogMessage(QStringLiteral("Deal not sent, the instant controller is busy, in "
                                             "<WizardStepFiveInstant::GetPrice>"),
                              0);
        // A press that does nothing visible is pressed again and again.
        showNote(dealing::Text("EXW001", "A deal is still being processed. Wait for its result before you "
                                         "start another one."));
        return;
    }
    m_note->hide();
    SetStateDeal(Waiting);
}

QString& WizardStepFiveInstant::getNameOpeartionButton(QString& text)
{
    text = m_params.workLot > 0 ? dealing::Text("EX0475", "Click to BUY.") : dealing::Text("EX0474", "Click to SELL.");
    return text;
}

void WizardStepFiveInstant::UpdateShowComission()
{
    if (!m_deal.instrument() || !m_session)
        return;
    QString first, second;
    m_deal.instrument()->GetFullTwoName(first, second);
    QString text;
    CreateStrComission(text, dealing::Text("EX0152", "Commission of"), dealing::Text("EX0153", "per"),
                       m_session->userInfo().commission * 2.0, 1000);
    m_commissionLabel->setText(text + QLatin1Char(' ') + first);
    m_commissionLabel->setVisible(chargesCommission());
}

void WizardStepFiveInstant::CancelOperation()
{
    try {
        if (m_dealState != Waiting || !m_session || !m_client)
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

void WizardStepFiveInstant::ChangePositionSlot(const CChangePosNlf& change)
{
    try {
        if (change.requestId != m_deal.requestId())
            return;
        SetStateDeal(Idle);
        if (m_frame)
            m_frame->close();
    } catch (...) {
        logThrow("ChangePositionSlot");
    }
}

void WizardStepFiveInstant::MyPositionReject(const CReject& itemReject)
{
    try {
        if (itemReject.requestId == m_deal.requestId() && isVisible() && m_dealState != Idle)
            SetStateDeal(Idle);
    } catch (...) {
        logThrow("MyPositionReject");
    }
}

// The controller ended its wait for the dealer's answer to the cancel and
// tells the trader; the connection is as it was, and the page is free again.
void WizardStepFiveInstant::TimeOut()
{
    try {
        if (m_dealState != Idle)
            SetStateDeal(Idle);
    } catch (...) {
        logThrow("TimeOut");
    }
}

void WizardStepFiveInstant::RequoteDialog()
{
    try {
        m_delayTimer->stop();
        if (m_frame)
            m_frame->setPrevEnabled(false);
    } catch (...) {
        logThrow("RequoteDialog");
    }
}

// Idle at once (the controller still holds the deal, so nothing goes out
// twice), the box after the connection's signal has returned: the
// reconnection and the next login go on while it stands.
void WizardStepFiveInstant::connectionLost()
{
    SetStateDeal(Idle);
    dealing::TellConnectionLater(this, [this] {
        dealing::ShowConnectionLost(m_session, this, dealing::ConnectionLostText());
    });
}

void WizardStepFiveInstant::DisconnectDlS()
{
    try {
        if (m_dealState == Waiting)
            connectionLost();
    } catch (...) {
        logThrow("DisconnectDlS");
    }
}

// The deal went out once; whether it executed only the trading report can
// tell, so it is never sent a second time by itself.
void WizardStepFiveInstant::dealerReconnected()
{
    connectionLost();
}

void WizardStepFiveInstant::SetStateDeal(int state)
{
    WizardStepFive::SetStateDeal(state);
    switch (state) {
    case Idle:
        m_deal.InitData();
        if (m_frame) {
            m_frame->setNextEnabled(true);
            m_frame->setPrevEnabled(true);
        }
        m_action->setEnabled(true);
        m_requested->hide();
        ChangeQuote(m_params.instrument);
        StopDelay();
        break;
    case Waiting: {
        const CInstrument* instrument = m_deal.instrument();
        const int digits = instrument ? instrument->digits() : 0;
        QString text;
        GetDecimalValue(text, double(m_deal.getRate()) / std::pow(10.0, digits), digits);
        m_requested->setText(text);
        m_requested->show();
        m_action->setEnabled(false);
        if (m_frame)
            m_frame->setNextEnabled(false);
        StartDelay();
        break;
    }
    default:
        break;
    }
}

void WizardStepFiveInstant::showWidget()
{
    if (m_session)
        m_shown.push_back(
            connect(m_session, &CIdsObject::ChangeIdsQuote, this, &WizardStepFiveInstant::ChangeQuote));
    if (m_client) {
        m_shown.push_back(connect(m_client, &ExInstantClient::PositionRejectClient, this,
                                  qOverload<const CReject&>(&WizardStepFiveInstant::MyPositionReject)));
        m_shown.push_back(connect(m_client, &ExInstantClient::PositionConfirmClient, this,
                                  &WizardStepFiveInstant::ChangePositionSlot));
        m_shown.push_back(connect(m_client, &ExInstantClient::DealStopped, this, &WizardStepFiveInstant::TimeOut));
        m_shown.push_back(
            connect(m_client, &ExInstantClient::RequoteDialog, this, &WizardStepFiveInstant::RequoteDialog));
    }
    ChangeQuote(m_params.instrument);
    UpdateShowComission();
    QString hint;
    m_action->textAgree = getNameOpeartionButton(hint);
    m_action->update();
    WizardStepFive::showWidget();
}
} // namespace gui
