#include "modules/dealing/wizard/wizardstepfiveqr.h"

#include "modules/dealing/deal/dealrequests.h"

#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/basedeal.h"
#include "modules/dealing/deal/confirmclosepage.h"
#include "modules/dealing/deal/confirmdealpage.h"
#include "modules/dealing/deal/dealerline.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/deal/offerclock.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/model/positions.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/widgets/focusback.h"
#include "modules/dealing/widgets/guarded.h"
#include "modules/dealing/wizard/wizardparams.h"

#include "modkit/module/module.h"
#include "modkit/text/helpers.h"

#include <algorithm>

#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace gui {
namespace {
void logThrow(const char* where)
{
    dealproto::LogMessage(QStringLiteral("Unknown throw in <WizardStepFiveQR::%1>").arg(QLatin1String(where)), 0);
}

bool isQuoteRequest(int type)
{
    return type == 146 || type == 142 || type == 174;
}
} // namespace

WizardStepFiveQR::WizardStepFiveQR(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent)
    : WizardStepFive(params, frame, session, parent), m_sender(session, this)
{
    const QFont ten = dealing::FormFont(font().family(), 10);
    m_signIcon = new QLabel(this);
    m_signIcon->setGeometry(180, 285, 16, 16);
    m_signIcon->setFrameShape(QFrame::NoFrame);
    m_signIcon->setFrameShadow(QFrame::Plain);
    m_signIcon->setLineWidth(1);
    m_signIcon->setScaledContents(true);
    m_signIcon->setPixmap(QPixmap(QStringLiteral(":/ids_wizard_znak.png")));
    m_signIcon->hide();
    m_expiredLabel = new QLabel(dealing::Text("EX0158", "Price expired. Request new price!"), this);
    m_expiredLabel->setGeometry(205, 285, 250, 24);
    m_expiredLabel->setFont(ten);
    m_expiredLabel->setFrameShape(QFrame::NoFrame);
    m_expiredLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_expiredLabel->hide();
    m_waitingLabel = new QLabel(dealing::Text("EX0155", "Waiting for price..."), this);
    m_waitingLabel->setGeometry(180, 250, 140, 24);
    m_waitingLabel->setFont(ten);
    m_waitingLabel->setFrameShape(QFrame::NoFrame);
    m_waitingLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label shares the price button's place: clicks must reach the button.
    m_waitingLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_offerClock = new COfferClock(this);
    connect(m_offerClock, &COfferClock::tick, this, &WizardStepFiveQR::showTimeLeft);
    connect(m_offerClock, &COfferClock::ranOut, this, &WizardStepFiveQR::offerRanOut);
    connect(m_offerClock, &COfferClock::released, this, &WizardStepFiveQR::offerPlaceReleased);
    m_cancelWait = new QTimer(this);
    m_cancelWait->setSingleShot(true);
    connect(m_cancelWait, &QTimer::timeout, this, &WizardStepFiveQR::cancelWaitRanOut);
    SetStateDeal(Idle);
}

WizardStepFiveQR::~WizardStepFiveQR() = default;

bool WizardStepFiveQR::offerTimerActive() const
{
    return m_offerClock->running();
}

void WizardStepFiveQR::StartOperation()
{
    try {
        // A click meant for an offer just withdrawn, on the price button or
        // on Confirm, asks for no new price.
        if (m_dealState == Idle && offerPlaceHeld())
            return;
        if (m_dealState == Idle) {
            // An earlier request on the pair may still be executed.
            if (!dealing::RefuseUnreachable(m_session, this) && !refuseChangedPosition() && m_session &&
                m_params.instrument && m_session->requests().AskBeforeQuoteOn(m_params.instrument->id(), this) &&
                isVisible() && m_dealState == Idle)
                GetPrice();
        } else if (m_dealState == PriceOffered) {
            // A confirmation after the offer's time would only bring the
            // dealer's refusal, or a deal the trader no longer saw offered.
            if (m_offerClock->expired()) {
                offerRanOut();
                return;
            }
            // The offer stays while the trader reads the change: his next
            // confirmation deals at it what the page then shows.
            if (!dealing::RefuseUnreachable(m_session, this) && !refuseChangedPosition())
                BuyOperation();
        }
    } catch (...) {
        logThrow("StartOperation");
    }
}

void WizardStepFiveQR::GetPrice()
{
    if (!m_params.instrument || !m_session)
        return;
    m_deal.SetInstr(const_cast<CInstrument*>(m_params.instrument));
    fillDealFromParams();
    m_sender.StartDeal(m_deal);
    SetStateDeal(Waiting);
}

void WizardStepFiveQR::TakePrice(const CPrice& sPrice)
{
    try {
        if (m_dealState == Processing) {
            // The confirmation is under way: an offer now cannot be the one
            // it answers, and idling would let the deal be placed twice.
            dealproto::LogMessage(QStringLiteral("Offer ignored while a confirmation runs in <WizardStepFiveQR>"), 0);
            return;
        }
        if (!m_session || !m_params.instrument || m_dealState != Waiting) {
            SetStateDeal(Idle);
            return;
        }
        if (sPrice.instrumentId != m_deal.instrumentId()) {
            // Never a price of another pair on this deal's button.
            dealproto::LogMessage(QStringLiteral("Offer of another instrument ignored in <WizardStepFiveQR>"), 0);
            return;
        }
        m_offer = sPrice;
        const int digits = m_params.instrument->digits();
        QString price;
        GetDecimalValue(price, double(sPrice.price) * double(CreatePowCoeff(10.0, -digits, digits)), digits);
        QString hint;
        if (m_frame) {
            m_frame->setTextAgree(m_action, 1, price, getNameOpeartionButton(hint));
            m_frame->setTextAgree(m_frame->GetNext(), 0, dealing::Text("EX0416", "Confirm"), QString());
        }
        StartWaitUser(sPrice.seconds);
        SetStateDeal(PriceOffered);
        QString first, second;
        m_params.instrument->GetFullTwoName(first, second);
        const CUserInfoEx& info = m_session->userInfo();
        const double commission = (sPrice.flag == 1 ? info.commission2 : info.commission) * 2.0;
        QString text;
        CreateStrComission(text, dealing::Text("EX0152", "Commission of"), dealing::Text("EX0153", "per"), commission,
                           1000);
        m_commissionLabel->setText(text + QLatin1Char(' ') + first);
        showKind();
        m_session->playSound(4);
    } catch (...) {
        logThrow("TakePrice");
    }
}

void WizardStepFiveQR::BuyOperation()
{
    if (!m_session || !m_params.instrument)
        return;
    const double takeProfit = roundFloat(double(m_params.takeProfit.value) / 100.0, 2);
    const double stopLoss = roundFloat(double(m_params.stopLoss.value) / 100.0, 2);
    // The request of what the page says the deal does, as the deal dialog
    // sends it: a position opened elsewhere meanwhile is added to, reduced,
    // closed or reversed, never opened anew.
    switch (getProtocolOperation(currentKind())) {
    case 1:
        m_session->QuarneUpdatePosition(m_params.instrument->id(), m_offer.price, float(m_params.workLot), takeProfit,
                                        stopLoss, m_offer.commission, m_offer.flag);
        break;
    case 2:
        m_session->QuarneDeletePosition(m_params.instrument->id(), m_offer.price, float(m_params.workLot), takeProfit,
                                        stopLoss, m_offer.commission, m_offer.flag);
        break;
    default:
        m_session->QuarneAddPosition(m_params.instrument->id(), m_offer.price, float(m_params.workLot), takeProfit,
                                     stopLoss, m_offer.commission, m_offer.flag);
        break;
    }
    m_confirmSent = 1;
    SetStateDeal(Processing);
    m_action->setEnabled(false);
}

void WizardStepFiveQR::CancelOperation()
{
    try {
        if (m_dealState != Idle && m_session)
            m_session->setCancelOperation();
        if (m_dealState == Processing) {
            // The deal went out: the cancel is only a request, the deal may
            // still execute; the dealer's answer ends the wait, or the
            // cancel wait of every dealing dialog does.
            showAnswerAwaited();
            if (m_frame)
                m_frame->setPrevEnabled(false);
            if (!m_cancelWait->isActive())
                m_cancelWait->start(dealingTimings().cancelWaitMs);
            return;
        }
        SetStateDeal(Idle);
    } catch (...) {
        logThrow("CancelOperation");
    }
}

// The wait ends here, not the deal: it is kept as one whose fate is unknown,
// and the trader is told so once the timer's signal has returned.
void WizardStepFiveQR::cancelWaitRanOut()
{
    dealing::Guarded("WizardStepFiveQR::cancelWaitRanOut", [this] {
        if (m_dealState != Processing || !m_session)
            return;
        CDealRequests::QuoteUnknown kept;
        kept.instrumentId = m_params.instrument ? m_params.instrument->id() : -1;
        kept.kind = CDealRequests::UnknownDeal;
        kept.operation = WDO_OPEN;
        kept.sent = m_confirmSent ? 1 : 0;
        SetStateDeal(Idle);
        m_confirmSent = 0;
        // The other dealing dialogs of the window are free again.
        if (m_frame)
            m_frame->setDealBusy(false);
        m_session->requests().QuoteFateUnknown(kept);
        m_session->requests().TellQuoteFateUnknownLater(this, CDealRequests::UnknownDeal);
    });
}

bool WizardStepFiveQR::ChangePosition(const CChangePosNlf& change)
{
    bool taken = false;
    try {
        if (!m_session || !m_session->requests().AnswersQuote(this, change))
            return false;
        taken = true;
        const CurrentConfOperation kind = m_confirmSent ? 1 : 0;
        const CChangePosNlf copy = change;
        SetStateDeal(Idle);
        m_confirmSent = 0;
        if (!m_session)
            return true;
        const CInstrument* instrument = m_session->Instruments()->getInstrumentForId(copy.instrumentId);
        if (!instrument)
            return true;
        QString first, second;
        instrument->GetFullTwoName(first, second);
        dealing::AttShowPageFromMain(first + QLatin1Char('/') + second);
        std::unique_ptr<CPositionNlf> position;
        for (const CPositionNlf& p : m_session->getDataPos().live()) {
            if (p.instrumentId == copy.instrumentId && p.isLive()) {
                position = std::make_unique<CPositionNlf>(p);
                break;
            }
        }
        m_session->RefreshDataServer();
        // What the deal did to the position it met, which another terminal
        // or the dealer may have opened since the wizard found the pair free.
        const WORK_DEAL_OPEARTION done = CShownPosition::kindOf(position ? position->amount : 0, copy.amount);
        if (done == WDO_CLOSE) {
            CMyConfirmClosePage page(m_session, copy, this, nullptr);
            dealing::runModal(page);
        } else {
            CMyConfirmDealPage page(m_session, kind, position.get(), copy, done, this, nullptr);
            dealing::runModal(page);
        }
    } catch (...) {
        logThrow("ChangePosition");
    }
    return taken;
}

void WizardStepFiveQR::showExpired()
{
    const int textWidth = QFontMetrics(m_expiredLabel->font()).horizontalAdvance(m_expiredLabel->text());
    const int left = (width() - textWidth) / 2;
    m_signIcon->move(left - m_signIcon->width() - 10, m_expiredLabel->y());
    m_expiredLabel->setGeometry(left, m_expiredLabel->y(), width() - 10 - left, m_expiredLabel->height());
    m_signIcon->show();
    m_expiredLabel->show();
}

void WizardStepFiveQR::MyPositionReject(int nCode, const QString& qsErrStr, int nSubCode)
{
    try {
        if (!isQuoteRequest(nSubCode) || !isVisible() || m_dealState == Idle)
            return;
        // A cancel the dealer refused leaves the confirmation under way.
        if (nCode == 6 && m_confirmSent) {
            SetStateDeal(Processing);
            return;
        }
        // The dealer took back the offer on screen, or refused the deal it
        // took: either way "Request Price" returns under the pointer of a
        // trader who may still be clicking.
        if (m_dealState == PriceOffered || m_dealState == Processing)
            m_offerClock->hold();
        if (nCode == 6) {
            SetStateDeal(Idle);
            m_confirmSent = 0;
        } else {
            SetStateDeal(Idle);
            m_confirmSent = 0;
            if (nCode == 106) {
                showExpired();
                return;
            }
        }
        CMyFormMessage form(m_session, FMS_ERROR, nCode, dealing::ServerText{qsErrStr}, QString(), this);
        dealing::runModal(form);
    } catch (...) {
        logThrow("MyPositionReject");
    }
}

void WizardStepFiveQR::DisconnectDlS()
{
    try {
        // The confirmation went out on the dealer connection, which stands:
        // the deal may still execute and its answer still come. Idle now, the
        // same deal could be placed a second time.
        if (m_dealState == Processing)
            showAnswerAwaited();
    } catch (...) {
        logThrow("DisconnectDlS");
    }
}

// The page's own request is out once its deal went out: only then can an
// execution answer it.
void WizardStepFiveQR::SetStateDeal(int state)
{
    WizardStepFive::SetStateDeal(state);
    if (m_cancelWait && state != Processing)
        m_cancelWait->stop();
    if (m_session) {
        if (state == Processing && m_params.instrument)
            m_session->requests().QuoteOut(this, m_params.instrument->id(), CDealRequests::QuoteDeal);
        else
            m_session->requests().QuoteEnded(this);
    }
    switch (state) {
    case Idle:
        if (offerPlaceHeld()) {
            CFocusBack::holdFocus(m_action, this);
            if (m_frame)
                CFocusBack::holdFocus(m_frame->GetNext(), this);
            m_action->setEnabled(false);
            if (m_frame)
                m_frame->setNextEnabled(false);
        }
        if (m_frame)
            m_frame->setTextAgree(m_action, 0, dealing::Text("EX0154", "Request Price"), QString());
        else
            m_action->setText(dealing::Text("EX0154", "Request Price"));
        m_commissionLabel->setText(dealing::Text("EX0151", "Commission will be charged on this trade"));
        showKind();
        m_waitingLabel->hide();
        StopDelay();
        break;
    case Waiting:
        m_waitingLabel->setText(dealing::Text("EX0155", "Waiting for price..."));
        m_waitingLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_waitingLabel->setGeometry(180, 250, 140, 24);
        m_waitingLabel->show();
        m_signIcon->hide();
        m_expiredLabel->hide();
        StartDelay();
        break;
    case PriceOffered:
        m_waitingLabel->hide();
        StopDelay();
        if (m_offerClock && m_offerClock->running())
            showTimeLeft(m_offerClock->secondsLeft());
        break;
    default:
        break;
    }
}

void WizardStepFiveQR::showWidget()
{
    m_signIcon->hide();
    m_expiredLabel->hide();
    if (m_session) {
        m_shown.push_back(connect(m_session, &CIdsObject::price, this, &WizardStepFiveQR::TakePrice));
        m_shown.push_back(connect(m_session, &CIdsObject::ServerReject, this,
                                  qOverload<int, const QString&, int>(&WizardStepFiveQR::MyPositionReject)));
    }
    WizardStepFive::showWidget();
}

void WizardStepFiveQR::hideWidget()
{
    WizardStepFive::hideWidget();
}

void WizardStepFiveQR::StartWaitUser(int seconds)
{
    m_offerClock->start(seconds);
}

void WizardStepFiveQR::inicTimer()
{
    if (m_offerClock)
        m_offerClock->stop();
}

void WizardStepFiveQR::showTimeLeft(int seconds)
{
    if (m_dealState != PriceOffered || !m_waitingLabel)
        return;
    m_waitingLabel->setText(dealing::Text("EX0491", "Price valid: %1 s").arg(seconds));
    // Beside the price button, so that nothing covers the price the trader
    // reads and clicks.
    const QRect price = m_action->geometry();
    m_waitingLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_waitingLabel->setGeometry(price.right() + 10, price.center().y() - 12,
                                std::max(0, width() - price.right() - 15), 24);
    m_waitingLabel->show();
}

void WizardStepFiveQR::offerRanOut()
{
    dealing::Guarded("WizardStepFiveQR::offerRanOut", [this] {
        if (m_dealState != PriceOffered)
            return;
        // The dealer drops the offer as a cancelled one.
        if (m_session)
            m_session->setCancelOperation();
        m_offerClock->hold();
        SetStateDeal(Idle);
        m_confirmSent = 0;
        showExpired();
    });
}

// "Request Price" takes the offer's place on the price button, and the
// Confirm button becomes the one that asks for a price: a click the trader
// meant for the offer would ask for a new one under the pointer, and the
// next click deal at a price not read. Both hold still a moment.
bool WizardStepFiveQR::offerPlaceHeld() const
{
    return m_offerClock && m_offerClock->holding();
}

bool WizardStepFiveQR::IsNextButtonEnabled() const
{
    return WizardStepFive::IsNextButtonEnabled() && !offerPlaceHeld();
}

void WizardStepFiveQR::offerPlaceReleased()
{
    dealing::Guarded("WizardStepFiveQR::offerPlaceReleased", [this] {
        if (m_dealState != Idle)
            return;
        m_action->setEnabled(true);
        if (m_frame && m_frame->GetCurrentStepWidget() == this)
            m_frame->setNextEnabled(IsNextButtonEnabled());
        CFocusBack::holderReleases(this, m_action);
    });
}
} // namespace gui
