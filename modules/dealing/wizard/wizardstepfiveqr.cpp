#include "modules/dealing/wizard/wizardstepfiveqr.h"

#include "modules/dealing/deal/basedealparam.h"
#include "modules/dealing/deal/confirmdealpage.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/wizard/wizardparams.h"

#include "modkit/text/helpers.h"

#include <QCoreApplication>
#include <QLabel>

#include <cmath>

namespace gui {
namespace {
void logThrow(const char* where)
{
    dealproto::LogMessage(QStringLiteral("Unknown throw in <WizardStepFiveQR::%1>").arg(QLatin1String(where)), 0);
}

bool isDealRequest(int kind)
{
    return kind == 146 || (kind >= 174 && kind <= 176);
}
} // namespace

WizardStepFiveQR::WizardStepFiveQR(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent)
    : WizardStepFive(params, frame, session, parent), m_sender(session, this)
{
    m_stateText->setText(dealing::Text("EX0141", "Press <Request Price> Button to make a trade."));
}

void WizardStepFiveQR::connectShown()
{
    if (!m_session)
        return;
    m_shown.push_back(connect(m_session, &CIdsObject::price, this, &WizardStepFiveQR::TakePrice));
    m_shown.push_back(connect(m_session, &CIdsObject::ServerReject, this, &WizardStepFiveQR::RejectWork));
    m_shown.push_back(connect(m_session, &CIdsObject::NotWorkingTime, this, &WizardStepFiveQR::MessNotWorkingTime));
}

void WizardStepFiveQR::StartOperation()
{
    try {
        if (m_dealState == Idle) {
            if (!prepareDeal())
                return;
            m_sender.StartDeal(m_deal);
            setDealState(WaitPrice);
            m_stateText->setText(dealing::Text("EX0155", "Waiting for price..."));
            if (m_frame)
                m_frame->setNextEnabled(false);
        } else if (m_dealState == PriceOffered) {
            // A rate the packet cannot carry is not sent: the trader asks again.
            if (!m_sender.BuyDeal(m_deal)) {
                backToIdle(QString());
                CMyFormMessage form(m_session, FMS_ERROR, 0,
                                    dealing::Text("EX0183",
                                                  "The price requested no longer available! Please make "
                                                  "another price request."),
                                    QString());
                dealing::runModal(form);
                return;
            }
            setDealState(Processing);
            if (m_frame) {
                m_frame->setTextAgree(m_frame->GetNext(), 0, dealing::Text("EX0154", "Request Price"), QString());
                m_frame->setNextEnabled(false);
            }
        }
    } catch (...) {
        logThrow("StartOperation");
    }
}

void WizardStepFiveQR::TakePrice(const CPrice& offer)
{
    try {
        if (m_dealState != WaitPrice || offer.instrumentId != m_deal.instrumentId() || !m_params.instrument)
            return;
        m_deal.setRate(offer.price);
        setDealState(PriceOffered);
        const int digits = m_params.instrument->digits();
        QString price;
        GetDecimalValue(price, double(offer.price) / std::pow(10.0, digits), digits);
        const QString upper = m_params.operation == WizardParams::Sell ? dealing::Text("EX0156", "SELL at")
                                                                       : dealing::Text("EX0157", "BUY at");
        m_stateText->clear();
        if (m_frame) {
            m_frame->setNextEnabled(true);
            m_frame->setTextAgree(m_frame->GetNext(), 1, price, upper);
        }
        if (m_session)
            m_session->playSound(4);
    } catch (...) {
        logThrow("TakePrice");
    }
}

void WizardStepFiveQR::ChangePosition(const CChangePosNlf& change)
{
    try {
        if (m_dealState == Idle)
            return;
        // The frame hands over only the change of this page's deal.
        if (m_session)
            m_session->RefreshDataServer();
        backToIdle(QString());
        const int direction = m_deal.amount > 0 ? 1 : 2;
        CMyConfirmDealPage page(m_session, direction, nullptr, change, WORK_DEAL_OPEARTION(m_kind), this, &m_deal);
        dealing::runModal(page);
    } catch (...) {
        logThrow("ChangePosition");
    }
}

void WizardStepFiveQR::CancelOperation()
{
    try {
        if (m_dealState != Idle && m_session)
            m_session->setCancelOperation();
        // The deal went out: the cancel is only a request, the deal may
        // still execute, and only the dealer's answer ends the page's wait.
        if (m_dealState == Processing) {
            m_stateText->setText(dealing::Text("EX0392W",
                                               "The connection with the server was lost or the trade was asked to "
                                               "be cancelled while it was processed. Waiting for the dealer's "
                                               "answer."));
            if (m_frame)
                m_frame->setPrevEnabled(false);
            return;
        }
        backToIdle(QString());
    } catch (...) {
        logThrow("CancelOperation");
    }
}

void WizardStepFiveQR::RejectWork(int code, const QString& text, int kind)
{
    try {
        if (m_dealState == Idle || !isDealRequest(kind))
            return;
        if (code == 106) {
            backToIdle(dealing::Text("EX0158", "Price expired. Request new price!"));
            return;
        }
        backToIdle(QString());
        CMyFormMessage form(m_session, FMS_ERROR, code, dealing::ServerText{text}, QString());
        dealing::runModal(form);
    } catch (...) {
        logThrow("RejectWork");
    }
}

void WizardStepFiveQR::MessNotWorkingTime(const QString& text, int code)
{
    try {
        if (m_dealState == Idle)
            return;
        if (m_session && m_session->owner())
            QCoreApplication::postEvent(m_session->owner(),
                                        new events::ErrorEvent(events::NotWorkTime, text, code, -1));
        backToIdle(QString());
    } catch (...) {
        logThrow("MessNotWorkingTime");
    }
}

void WizardStepFiveQR::backToIdle(const QString& note)
{
    setDealState(Idle);
    m_stateText->setText(note.isEmpty() ? dealing::Text("EX0141", "Press <Request Price> Button to make a trade.")
                                        : note);
    if (m_frame) {
        m_frame->setTextAgree(m_frame->GetNext(), 0, dealing::Text("EX0154", "Request Price"), QString());
        m_frame->setNextEnabled(true);
        m_frame->setPrevEnabled(true);
    }
}
} // namespace gui
