#include "modules/dealing/deal/closepos.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/deal/confirmclosepage.h"
#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/dealrequests.h"
#include "modules/dealing/deal/dealerline.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/deal/liveprice.h"
#include "modules/dealing/deal/offerclock.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/deal/waitelement.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/widgets/focusback.h"

#include <algorithm>

#include <QPushButton>
#include <QLabel>
#include <QTimer>

namespace {
void logThrow(const char* where)
{
    dealproto::LogMessage(QStringLiteral("Unknown throw in <MyClosePos::%1>").arg(QLatin1String(where)), 0);
}
} // namespace

MyClosePos::MyClosePos(CIdsObject* session, const CPositionNlf* position, QWidget* parent)
    : BaseCloseDeal(session, position, parent)
{
    setObjectName(QStringLiteral("MyClosePos"));
    m_rejectText = new QLabel(this);
    m_rejectText->setGeometry(35, 227, 325, 40);
    m_rejectText->setFont(dealing::FormFont(font::DealingDialogs, 10));
    dealing::pages::SetTextColor(m_rejectText, QColor(136, 136, 136));
    m_rejectText->setWordWrap(true);
    m_rejectText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The dealer's words, never read as markup.
    m_rejectText->setTextFormat(Qt::PlainText);
    m_rejectText->hide();

    m_rejectPicture = new QLabel(this);
    m_rejectPicture->setGeometry(15, 227, 16, 16);
    dealing::pages::MakeWhite(m_rejectPicture);
    m_rejectPicture->setFrameShape(QFrame::NoFrame);
    m_rejectPicture->setFrameShadow(QFrame::Plain);
    m_rejectPicture->setLineWidth(1);
    m_rejectPicture->setScaledContents(true);
    m_rejectPicture->setPixmap(QPixmap(QStringLiteral(":/ids_wizard_znak.png")));
    m_rejectPicture->hide();

    m_status = new QLabel(this);
    // The label shares the offer button's place: clicks must reach the button.
    m_status->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_status->setGeometry(10, 180, 150, 16);
    m_status->setFont(dealing::FormFont(font::DealingDialogs, 10));
    m_status->setFrameShape(QFrame::NoFrame);
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_status->setText(dealing::Text("EX0214", "Waiting for price..."));
    m_cancelWait = new QTimer(this);
    m_cancelWait->setSingleShot(true);
    connect(m_cancelWait, &QTimer::timeout, this, &MyClosePos::cancelWaitRanOut);

    SetStateDeal(DS_IDLE);
}

void MyClosePos::hideReject()
{
    m_rejectText->hide();
    m_rejectPicture->hide();
    m_waitReasonShown = false;
}

void MyClosePos::showWaitReason()
{
    const CInstrument* instrument = m_dealData.instrument();
    if (m_dealState == DS_WAIT_PRICE && instrument && instrument->lastValue().isStale()) {
        m_rejectText->setText(dealing::FeedLostWaitText(instrument));
        m_rejectText->show();
        m_rejectPicture->show();
        m_waitReasonShown = true;
    } else if (m_waitReasonShown) {
        hideReject();
    }
}

// The dialog's own request is out once its close went out: only then can
// an execution answer it.
void MyClosePos::SetStateDeal(DealState state)
{
    BaseCloseDeal::SetStateDeal(state);
    if (m_cancelWait && state != DS_PROCESSING)
        m_cancelWait->stop();
    if (m_session) {
        if (state == DS_PROCESSING && m_dealData.instrument())
            m_session->requests().QuoteOut(this, m_dealData.instrumentId(), CDealRequests::QuoteClose);
        else
            m_session->requests().QuoteEnded(this);
    }
    switch (state) {
    case DS_IDLE:
        if (offerPlaceHeld()) {
            CFocusBack::holdFocus(m_operationButton, this);
            m_operationButton->setEnabled(false);
        }
        m_status->hide();
        setTextAgree(0, dealing::Text("EX0211", "Close position"));
        hideReject();
        StopDelay();
        break;
    case DS_WAIT_PRICE:
        m_status->setText(dealing::Text("EX0214", "Waiting for price..."));
        m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_status->setGeometry(10, 180, 150, 16);
        m_status->show();
        setTextAgree(0, dealing::Text("EX0214", "Waiting for price..."));
        hideReject();
        showWaitReason();
        StartDelay();
        break;
    case DS_PRICE_OFFERED:
        m_status->hide();
        StopDelay();
        if (m_offerClock && m_offerClock->running())
            showTimeLeft(m_offerClock->secondsLeft());
        break;
    default:
        m_status->hide();
        break;
    }
}

void MyClosePos::StartWaitUser(int seconds)
{
    if (!m_offerClock) {
        m_offerClock = new COfferClock(this);
        connect(m_offerClock, &COfferClock::tick, this, &MyClosePos::showTimeLeft);
        connect(m_offerClock, &COfferClock::ranOut, this, &MyClosePos::offerRanOut);
        connect(m_offerClock, &COfferClock::released, this, &MyClosePos::offerPlaceReleased);
    }
    m_offerClock->start(seconds);
}

void MyClosePos::inicTimer()
{
    if (m_offerClock)
        m_offerClock->stop();
}

void MyClosePos::showTimeLeft(int seconds)
{
    if (m_dealState != DS_PRICE_OFFERED)
        return;
    m_status->setText(dealing::Text("EX0491", "Price valid: %1 s").arg(seconds));
    // Under Cancel, so that nothing covers the price the trader reads and clicks.
    const QRect cancel = m_cancelButton->geometry();
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_status->setGeometry(cancel.left(), cancel.bottom() + 1, std::max(0, width() - cancel.left() - 5), 16);
    m_status->show();
}

void MyClosePos::offerRanOut()
{
    try {
        if (m_dealState != DS_PRICE_OFFERED)
            return;
        // The dealer drops the offer as a cancelled one.
        if (m_session)
            m_session->setCancelOperation();
        m_offerClock->hold();
        SetStateDeal(DS_IDLE);
        CreateTextBackComm(false, 0);
        m_rejectText->setText(
            dealing::Text("EX0183", "The price requested no longer available! Please make another price request."));
        m_rejectText->show();
        m_rejectPicture->show();
    } catch (...) {
        logThrow("offerRanOut");
    }
}

// The button that offered the price asks for a new one once the offer is
// gone: a click the trader meant for the offer must not do that under the
// pointer, so the button holds still a moment.
bool MyClosePos::offerPlaceHeld() const
{
    return m_offerClock && m_offerClock->holding();
}

void MyClosePos::offerPlaceReleased()
{
    try {
        if (m_dealState == DS_IDLE) {
            m_operationButton->setEnabled(true);
            CFocusBack::holderReleases(this, m_operationButton);
        }
    } catch (...) {
        logThrow("offerPlaceReleased");
    }
}

bool MyClosePos::GetPrice()
{
    CInstrument* instrument = GetWorkInstrument(m_workPosition);
    m_dealData.SetInstr(instrument);
    if (!instrument || !m_session)
        return false;
    computeCloseAmount();
    m_session->QuarneRequestNlf(m_workPosition.instrumentId, double(m_closeAmount), 0, 0);
    SetStateDeal(DS_WAIT_PRICE);
    return true;
}

void MyClosePos::BuySellOperation()
{
    if (m_session && m_dealData.instrument()) {
        computeCloseAmount();
        m_session->QuarneDeletePosition(m_dealData.instrumentId(), m_offeredPrice.price, m_closeAmount, 0, 0,
                                        m_offeredPrice.commission, m_offeredPrice.flag);
    }
    SetStateDeal(DS_PROCESSING);
}

void MyClosePos::StartOperation()
{
    try {
        // Nothing left to close: the press says so, whatever else holds.
        if (m_dealState == DS_IDLE && positionGone()) {
            RefuseChangedPosition();
            return;
        }
        // A click meant for an offer just withdrawn asks for no new price.
        if (m_dealState == DS_IDLE && offerPlaceHeld())
            return;
        if (m_dealState == DS_IDLE) {
            // An earlier request on the pair may still be executed.
            if (!RefuseChangedPosition() && !dealing::RefuseUnreachable(m_session, this) && m_session &&
                m_session->requests().AskBeforeQuoteOn(m_workPosition.instrumentId, this) && isVisible() &&
                m_dealState == DS_IDLE)
                GetPrice();
        } else if (m_dealState == DS_PRICE_OFFERED) {
            // A click after the offer's time would only bring the dealer's
            // refusal.
            if (m_offerClock && m_offerClock->expired()) {
                offerRanOut();
            } else {
                // The offer prices the position as it was asked for: a close
                // of another one is never sent at it.
                CPositionNlf now;
                if (!GetWorkInstrument(now) || now.amount != m_workPosition.amount ||
                    now.amount != pressBase().amount) {
                    withdrawPrice();
                    RefuseChangedPosition();
                } else if (!dealing::RefuseUnreachable(m_session, this)) {
                    BuySellOperation();
                }
            }
        }
    } catch (...) {
        logThrow("StartOperation");
    }
}

void MyClosePos::TakePrice(CPrice sPrice)
{
    try {
        // The price of another instrument answers another request (another
        // dialog's or an earlier one); it must not become this close's price.
        if (m_dealData.instrument() && sPrice.instrumentId != m_dealData.instrumentId()) {
            m_operationButton->setFocus();
            return;
        }
        // A late or repeated offer: an offer on screen stays, and a close
        // that went out must never be sent again.
        if (m_dealState != DS_WAIT_PRICE) {
            m_operationButton->setFocus();
            return;
        }
        if (!m_session || !m_dealData.instrument()) {
            SetStateDeal(DS_IDLE);
            m_operationButton->setFocus();
            return;
        }
        m_offeredPrice = sPrice;
        m_resultCaption->setText(dealing::Text("EX0208", "Trade result will be"));
        setPosResQuote();
        const int digits = m_dealData.instrument()->digits();
        const float price = CreatePowCoeff(10, -digits, digits) * float(sPrice.price);
        QString caption;
        GetDecimalValue(caption, price, digits);
        setTextAgree(1, caption);
        StartWaitUser(sPrice.seconds);
        SetStateDeal(DS_PRICE_OFFERED);
        m_operationButton->setEnabled(true);
        m_operationButton->show();
        float result = 0;
        ChangeQuoteRes(nullptr, result);
        m_session->playSound(4);
        hideReject();
        CreateTextBackComm(true, double(result));
        m_operationButton->setFocus();
    } catch (...) {
        logThrow("TakePrice");
    }
}

void MyClosePos::MyChangePosition(CChangePosNlf sChangePos)
{
    try {
        // Only the answer to this dialog's own close: any other execution is
        // told by the session as a deal booked on the account, and the
        // dialog stays as it was.
        if (!m_session || !m_session->requests().AnswersQuote(this, sChangePos) ||
            !m_session->Instruments()->getInstrumentForId(sChangePos.instrumentId))
            return;
        m_session->ConfirmChangeTaken();
        SetStateDeal(DS_IDLE);
        m_session->RefreshDataServer();
        CMyConfirmClosePage page(m_session, sChangePos, this, nullptr);
        dealing::runModal(page);
        accept();
    } catch (...) {
        logThrow("MyChangePosition");
    }
}

void MyClosePos::MyPositionReject(int, const QString& qsErrStr, int nSubCode)
{
    try {
        if (nSubCode != 144 && nSubCode != 146 && nSubCode != 176)
            return;
        if (!isVisible() || m_dealState == DS_IDLE)
            return;
        // The dealer took back the offer on screen, or refused the close it
        // took: either way the button returns under the pointer of a trader
        // who may still be clicking, and must not ask for a price at once.
        if ((m_dealState == DS_PRICE_OFFERED || m_dealState == DS_PROCESSING) && m_offerClock)
            m_offerClock->hold();
        SetStateDeal(DS_IDLE);
        CreateTextBackComm(false, 0);
        m_rejectText->setText(qsErrStr);
        m_rejectText->show();
        m_rejectPicture->show();
    } catch (...) {
        logThrow("MyPositionReject");
    }
}

void MyClosePos::ChangeQuote(const CInstrument*)
{
    try {
        showWaitReason();
        // An offer on screen keeps the result at the offered price.
        if (m_dealState == DS_PRICE_OFFERED || m_dealState == DS_PROCESSING)
            return;
        float result = 0;
        ChangeQuoteRes(nullptr, result);
    } catch (...) {
        logThrow("ChangeQuote");
    }
}

void MyClosePos::CancelOperation()
{
    try {
        if (m_dealState == DS_IDLE) {
            reject();
            SetStateDeal(DS_IDLE);
            return;
        }
        if (m_session)
            m_session->setCancelOperation();
        // The close went out: the cancel is only a request.
        if (m_dealState == DS_PROCESSING) {
            m_cancelButton->setEnabled(false);
            ShowAnswerAwaited(true);
            // Not for ever: as after an instant close's cancel.
            if (!m_cancelWait->isActive())
                m_cancelWait->start(dealingTimings().cancelWaitMs);
            return;
        }
        SetStateDeal(DS_IDLE);
    } catch (...) {
        logThrow("CancelOperation");
    }
}

// The wait ends here, not the close: it is kept as one whose fate is
// unknown, and the trader is told so once the timer's signal has returned.
void MyClosePos::cancelWaitRanOut()
{
    try {
        if (m_dealState != DS_PROCESSING || !m_session)
            return;
        CDealRequests::QuoteUnknown kept;
        kept.instrumentId = m_dealData.instrument() ? m_dealData.instrumentId() : -1;
        kept.kind = CDealRequests::UnknownClose;
        kept.operation = WDO_CLOSE;
        kept.sent = 1;
        SetStateDeal(DS_IDLE);
        m_session->requests().QuoteFateUnknown(kept);
        m_session->requests().TellQuoteFateUnknownLater(this, CDealRequests::UnknownClose);
    } catch (...) {
        logThrow("cancelWaitRanOut");
    }
}

void MyClosePos::CloseSession(int)
{
    try {
        if (m_session)
            m_session->setCancelOperation();
        float result = 0;
        ChangeQuoteRes(nullptr, result);
        reject();
    } catch (...) {
        logThrow("CloseSession");
    }
}

void MyClosePos::DisconnectDlS()
{
    try {
        if (m_dealState != DS_PROCESSING)
            return;
        // The close went out on the dealer connection: wait for its answer.
        ShowAnswerAwaited(true);
    } catch (...) {
        logThrow("DisconnectDlS");
    }
}

void MyClosePos::hideWidget()
{
    if (m_dealState != DS_IDLE) {
        if (m_session)
            m_session->setCancelOperation();
        SetStateDeal(DS_IDLE);
    }
    if (m_session)
        disconnect(m_session, &CIdsObject::ServerReject, this, &MyClosePos::MyPositionReject);
    BaseCloseDeal::hideWidget();
}

void MyClosePos::ShowDialog()
{
    if (!m_session || m_session->getDataPos().live().empty())
        return;
    if (!isVisible())
        TakeListAtOpening();
    connect(m_session, &CIdsObject::ServerReject, this, &MyClosePos::MyPositionReject, Qt::UniqueConnection);
    hideReject();
    ReshowCaption();
    CreateTextBackComm(false, 0);
    ChangeQuote(nullptr);
    BaseCloseDeal::ShowDialog();
}

void MyClosePos::languageChange()
{
    BaseCloseDeal::languageChange();
    if (m_status)
        m_status->setText(dealing::Text("EX0214", "Waiting for price..."));
}

void MyClosePos::withdrawPrice()
{
    if (m_dealState != DS_WAIT_PRICE && m_dealState != DS_PRICE_OFFERED)
        return;
    if (m_session)
        m_session->setCancelOperation();
    // The button returns under the pointer of a trader who may be clicking
    // at the offer: it asks for no price at once.
    if (m_dealState == DS_PRICE_OFFERED && m_offerClock)
        m_offerClock->hold();
    SetStateDeal(DS_IDLE);
    CreateTextBackComm(false, 0);
}

void MyClosePos::PositionFollowed(const CPositionNlf* now)
{
    if (m_dealState != DS_WAIT_PRICE && m_dealState != DS_PRICE_OFFERED) {
        float result = 0;
        ChangeQuoteRes(nullptr, result);
        return;
    }
    // Still the position the price was asked for: the offer stands.
    if (now && now->amount == m_workPosition.amount)
        return;
    withdrawPrice();
    if (!now)
        return;
    m_rejectText->setText(
        dealing::Text("EXQ005", "The position has changed: the price for it was withdrawn. Nothing was sent."));
    m_rejectText->show();
    m_rejectPicture->show();
}

void MyClosePos::ShowLiveControls(bool live)
{
    if (live)
        return;
    m_status->hide();
    hideReject();
}
