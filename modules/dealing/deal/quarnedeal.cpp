#include "modules/dealing/deal/quarnedeal.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/confirmclosepage.h"
#include "modules/dealing/deal/confirmdealpage.h"
#include "modules/dealing/deal/dealrequests.h"
#include "modules/dealing/deal/dealerline.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/deal/offerclock.h"
#include "modules/dealing/deal/qspinbox.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/deal/waitelement.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/widgets/focusback.h"
#include "modules/dealing/widgets/guarded.h"
#include "modules/dealing/widgets/textbrowsernoselection.h"

#include <algorithm>

#include <QPushButton>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>

namespace {
const QColor Grey(136, 136, 136);

// The text carries its own ellipsis, in every language.
QString waitingText()
{
    return dealing::Text("EX0180", "Waiting for price...");
}

QString chargedText()
{
    return dealing::Text("EX0186", "Commission will be charged on this trade");
}

void setGrey(QLabel* label)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Grey);
    label->setPalette(p);
}
} // namespace

CMyQuarneDeal::CMyQuarneDeal(CIdsObject* session, const CPositionNlf* position, QWidget* parent)
    : BaseDeal(session, position, parent), m_sender(session)
{
    dealing::InitFormResources();
    m_chargedText = chargedText();
    m_expiredNote = new QLabel(this);
    m_expiredNote->setFont(dealing::FormFont(font::DealingDialogs, 10));
    m_expiredNote->setAlignment(Qt::AlignLeft);
    m_expiredNote->setWordWrap(true);
    setGrey(m_expiredNote);
    m_expiredNote->setGeometry(35, 500, 480, 16);
    m_expiredNote->setText(
        dealing::Text("EX0183", "The price requested no longer available! Please make another price request."));
    m_expiredNote->hide();
    m_noteIcon = new QLabel(this);
    m_noteIcon->setFrameShape(QFrame::NoFrame);
    m_noteIcon->setScaledContents(true);
    m_noteIcon->setPixmap(QPixmap(QStringLiteral(":/ids_wizard_znak.png")));
    m_noteIcon->setGeometry(15, 450, 16, 16);
    m_noteIcon->hide();
    m_statusLabel = new QLabel(this);
    m_statusLabel->setFont(dealing::FormFont(font::DealingDialogs, 10));
    m_statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setGrey(m_statusLabel);
    // The label shares the offer button's corner: clicks must reach the button.
    m_statusLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_statusLabel->setGeometry(20, 465, 120, 16);
    m_statusLabel->setText(waitingText());
    m_offerClock = new COfferClock(this);
    connect(m_offerClock, &COfferClock::tick, this, &CMyQuarneDeal::showTimeLeft);
    connect(m_offerClock, &COfferClock::ranOut, this, &CMyQuarneDeal::offerRanOut);
    connect(m_offerClock, &COfferClock::released, this, &CMyQuarneDeal::offerPlaceReleased);
    m_cancelWait = new QTimer(this);
    m_cancelWait->setSingleShot(true);
    connect(m_cancelWait, &QTimer::timeout, this, &CMyQuarneDeal::cancelWaitRanOut);

    SetStateDeal(DS_IDLE);
    ChangeQuote(nullptr);
    SetPositionData(position, nullptr);
    ShowHideLabelPosition();
    SetCommentOperation();
    ShowFreeMarginLabel();
    ChangeStateLimit(0);
}

void CMyQuarneDeal::languageChange()
{
    m_chargedText = chargedText();
    BaseDeal::languageChange();
    if (m_statusLabel)
        m_statusLabel->setText(waitingText());
    if (m_expiredNote)
        m_expiredNote->setText(
            dealing::Text("EX0183", "The price requested no longer available! Please make another price request."));
}

int CMyQuarneDeal::currentKind() const
{
    const CInstrument* instrument = dealInstrument();
    return getTypeWorkOperation(m_session, instrument, GetWorkLot(instrument));
}

void CMyQuarneDeal::setRejectConnected(bool on)
{
    if (!m_session || on == m_rejectConnected)
        return;
    m_rejectConnected = on;
    const auto slot = qOverload<int, const QString&, int>(&CMyQuarneDeal::MyPositionReject);
    if (on)
        connect(m_session, &CIdsObject::ServerReject, this, slot);
    else
        disconnect(m_session, &CIdsObject::ServerReject, this, slot);
}

void CMyQuarneDeal::ShowDialog()
{
    setRejectConnected(true);
    m_expiredNote->hide();
    m_noteIcon->hide();
    ChangeQuote(nullptr);
    ReshowCaption();
    BaseDeal::ShowDialog();
}

void CMyQuarneDeal::hideWidget()
{
    if (m_dealState != DS_IDLE) {
        if (m_session)
            m_session->setCancelOperation();
        SetStateDeal(DS_IDLE);
    }
    setRejectConnected(false);
    BaseDeal::hideWidget();
}

// ---- the request-quote road

void CMyQuarneDeal::StartOperation()
{
    try {
        // A click meant for an offer just withdrawn asks for no new price.
        if (m_dealState == DS_IDLE && offerPlaceHeld())
            return;
        const int before = m_dealState;
        if (m_dealState == DS_IDLE) {
            if (dealing::RefuseUnreachable(m_session, this) || refuseChangedPosition())
                return;
            // An earlier request on the pair may still be executed.
            if (const CInstrument* instrument = GetWorkIntsrument())
                if (m_session && (!m_session->requests().AskBeforeQuoteOn(instrument->id(), this) ||
                                  !isVisible() || m_dealState != DS_IDLE))
                    return;
            GetPrice();
        } else if (m_dealState == DS_PRICE_OFFERED) {
            // A click after the offer's time would only bring the dealer's
            // refusal.
            if (m_offerClock->expired()) {
                offerRanOut();
                return;
            }
            // The offer stays while the trader reads the change: his next
            // press deals at it what the dialog then shows.
            if (dealing::RefuseUnreachable(m_session, this) || refuseChangedPosition())
                return;
            BuyOperation();
        }
        // The deal is under way only when the press sent its request: a
        // press refused with a notice, or one that sent nothing, is silent.
        const bool sent = (before == DS_IDLE && m_dealState == DS_WAIT_PRICE) ||
            (before == DS_PRICE_OFFERED && m_dealState == DS_PROCESSING);
        if (sent && m_session)
            m_session->playSound(3);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyQuarneDeal::StartOperation>"), 0);
    }
}

void CMyQuarneDeal::GetPrice()
{
    if (refuseUntoldAmount())
        return;
    if (refuseUnusableLimits())
        return;
    CInstrument* instrument = GetWorkIntsrument();
    m_dealData.SetInstr(instrument);
    if (!instrument || !m_session)
        return;
    m_amount->clearFocus();
    m_workOperation = getTypeWorkOperation(m_session, instrument, GetWorkLot(instrument));
    double takeProfit = 0;
    double stopLoss = 0;
    GetLimitData(takeProfit, stopLoss);
    m_dealData.StartDeal(m_session->GetNextProcessId());
    m_dealData.SetInstr(instrument);
    m_dealData.amount = GetWorkLotDigit();
    m_dealData.takeProfit.set = m_tpOn->isChecked() ? 1 : 0;
    m_dealData.takeProfit.value = int64_t(roundFloat(takeProfit * 100.0, 0));
    m_dealData.stopLoss.set = m_slOn->isChecked() ? 1 : 0;
    m_dealData.stopLoss.value = int64_t(roundFloat(stopLoss * 100.0, 0));
    m_sender.StartDeal(m_dealData);
    m_amount->setData(int(GetEditMoney()));
    SetStateDeal(DS_WAIT_PRICE);
}

void CMyQuarneDeal::TakePrice(const CPrice& price)
{
    try {
        if (m_dealState != DS_WAIT_PRICE)
            return;
        const CInstrument* instrument = dealInstrument();
        // The offer of another pair answers another request (another
        // dialog's or an earlier one): it must never become this deal's price.
        if (instrument && price.instrumentId != instrument->id())
            return;
        if (!m_session || !instrument) {
            SetStateDeal(DS_IDLE);
        } else {
            m_offeredPrice = price;
            const int digits = instrument->digits();
            const float offered = float(price.price) * CreatePowCoeff(10, -digits, digits);
            QString text;
            GetDecimalValue(text, offered, digits);
            setTextAgree(1, text);
            StartWaitUser(price.seconds);
            SetStateDeal(DS_PRICE_OFFERED);
            showOfferTerms();
            m_session->playSound(4);
        }
        setPosResQuote();
        m_mainButton->setFocus();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyQuarneDeal::TakePrice>"), 0);
    }
}

// What the offer on screen means for the position as it stands: the result
// of a close at the offered price, the commission paid back or charged.
// Written at the offer and again on each position list while it stands.
void CMyQuarneDeal::showOfferTerms()
{
    const CInstrument* instrument = dealInstrument();
    if (!m_session || !instrument)
        return;
    const int kind = getTypeWorkOperation(m_session, instrument, GetWorkLot(instrument));
    const int digits = instrument->digits();
    const float offered = float(m_offeredPrice.price) * CreatePowCoeff(10, -digits, digits);
    m_plCaption->setText(kind == WDO_CLOSE ? dealing::Text("EX0179", "Trade result will be")
                                           : dealing::Text("EX0178", "Current P/L"));
    const CUserInfoEx& user = m_session->userInfo();
    double rate = m_offeredPrice.flag == 1 ? user.commission2 : user.commission;
    if (kind == WDO_INCREASE || kind == WDO_REVERSE || kind == WDO_OPEN)
        rate *= 2;
    float result = 0;
    if (const CPositionNlf* position = livePosition(instrument))
        position->CalculatProfitValue(offered, result);
    showResult(m_plValue, double(result));
    QString payback;
    const bool paid = CalcRetComission(payback, WORK_DEAL_OPEARTION(kind), true, double(result));
    if (paid) {
        UpdateCommisionTextAndHint();
        m_commissionValue->setText(QStringLiteral("+") + payback);
    }
    m_commissionText->setVisible(paid);
    m_commissionHint->setVisible(paid);
    m_commissionValue->setVisible(paid);
    if (kind == WDO_CLOSE || kind == WDO_DECREASE) {
        m_noteLine->hide();
    } else {
        QString first, second, line;
        instrument->GetFullTwoName(first, second);
        CreateStrComission(line, dealing::Text("EX0187", "Commission of"), dealing::Text("EX0188", "per"), rate,
                           1000);
        m_noteLine->setText(line + QLatin1Char(' ') + first);
        m_noteLine->show();
    }
}

void CMyQuarneDeal::followPositionList()
{
    BaseDeal::followPositionList();
    if (m_dealState == DS_PRICE_OFFERED)
        showOfferTerms();
}

void CMyQuarneDeal::BuyOperation()
{
    CInstrument* instrument = dealInstrument();
    if (!m_session || !instrument)
        return;
    m_dealData.setWdOperation(getTypeWorkOperation(m_session, instrument, GetWorkLot(instrument)));
    m_dealData.setRate(m_offeredPrice.price);
    // The confirmation carries the terms of the offer taken, as the order
    // wizard's does: its commission and the flag that chose the commission
    // rate shown to the trader.
    m_dealData.commission = m_offeredPrice.commission;
    m_dealData.flag = m_offeredPrice.flag;
    if (!m_sender.BuyDeal(m_dealData)) {
        // Nothing went out: no answer will come.
        SetStateDeal(DS_IDLE);
        CMyFormMessage form(m_session, FMS_ERROR, 0, dealing::ServerText{QStringLiteral("Error")}, QString());
        dealing::runModal(form);
        return;
    }
    m_requestSent = 1;
    SetStateDeal(DS_PROCESSING);
}

// Only the answer to this dialog's own deal: any other execution (another
// terminal's, the dealing desk's) changes the rows and the balance and is
// told by the session as a deal booked on the account; the dialog stays as
// it was, its offer or its wait included.
void CMyQuarneDeal::MyChangePosition(const CChangePosNlf& change)
{
    try {
        if (!m_session || !m_session->requests().AnswersQuote(this, change))
            return;
        const int sent = m_requestSent;
        SetStateDeal(DS_IDLE);
        m_requestSent = 0;
        if (!m_session)
            return;
        const CInstrument* instrument = m_session->Instruments()->getInstrumentForId(change.instrumentId);
        if (!instrument)
            return;
        m_session->ConfirmChangeTaken();
        QString first, second;
        instrument->GetFullTwoName(first, second);
        dealing::AttShowPageFromMain(first + QLatin1Char('/') + second);
        m_session->RefreshDataServer();
        const CPositionNlf* position = livePosition(instrument);
        const CPositionNlf before = position ? *position : CPositionNlf();
        // What the deal did to the position it met, which may have changed
        // since the price was asked.
        const WORK_DEAL_OPEARTION kind = CShownPosition::kindOf(position ? position->amount : 0, change.amount);
        if (kind == WDO_CLOSE) {
            CMyConfirmClosePage page(m_session, change, this, nullptr);
            dealing::runModal(page);
        } else {
            CMyConfirmDealPage page(m_session, sent, position ? &before : nullptr, change, kind, this, nullptr);
            dealing::runModal(page);
        }
        accept();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyQuarneDeal::MyChangePosition>"), 0);
    }
}

void CMyQuarneDeal::MyPositionReject(int nCode, const QString& qsErrStr, int nSubCode)
{
    try {
        switch (nSubCode) {
        case 142:
        case 143:
        case 144:
        case 146:
        case 174:
        case 175:
        case 176:
            break;
        default:
            return;
        }
        if (!isVisible() || m_dealState == DS_IDLE)
            return;
        if (nCode == 6 && m_requestSent) {
            SetStateDeal(DS_PROCESSING);
            return;
        }
        // The dealer took back the offer on screen, or refused the deal it
        // took: either way "Request Price" returns under the pointer of a
        // trader who may still be clicking.
        if (m_dealState == DS_PRICE_OFFERED || m_dealState == DS_PROCESSING)
            m_offerClock->hold();
        SetStateDeal(DS_IDLE);
        m_requestSent = 0;
        if (nCode == 106) {
            m_expiredNote->show();
            m_noteIcon->show();
            m_noteLine->hide();
            return;
        }
        CMyFormMessage form(m_session, FMS_ERROR, nCode, dealing::ServerText{qsErrStr}, QString());
        dealing::runModal(form);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyQuarneDeal::MyPositionReject>"), 0);
    }
}

void CMyQuarneDeal::ChangeQuote(const CInstrument*)
{
    try {
        // An offer on screen is never repainted by new quotes.
        if (m_dealState == DS_PRICE_OFFERED || m_dealState == DS_PROCESSING)
            return;
        // Released on every way out, a throw included.
        struct Held
        {
            CMyQuarneDeal* dialog;
            ~Held() { dialog->holdLimitControls(false); }
        } held{this};
        holdLimitControls(true);
        SetCommentOperation();
        ShowFreeMarginLabel();
        testEnabledProfValue(false);
        testEnabledLimitValue(false);
        if (const CPositionNlf* position = livePosition(GetWorkIntsrument())) {
            showPositionResult(*position);
            setPosResQuote();
        } else {
            m_plValue->clear();
        }
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyQuarneDeal::ChangeQuote>"), 0);
    }
}

void CMyQuarneDeal::CancelOperation()
{
    try {
        if (m_dealState == DS_IDLE)
            reject();
        else if (m_session)
            m_session->setCancelOperation();
        // The deal went out: the cancel is only a request, the deal may
        // still execute.
        if (m_dealState == DS_PROCESSING) {
            m_cancelButton->setEnabled(false);
            ShowAnswerAwaited(true);
            // Not for ever: as after an instant deal's cancel.
            if (!m_cancelWait->isActive())
                m_cancelWait->start(dealingTimings().cancelWaitMs);
            return;
        }
        SetStateDeal(DS_IDLE);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyQuarneDeal::CancelOperation>"), 0);
    }
}

// The wait ends here, not the deal: it is kept as one whose fate is unknown
// (its late execution is shown as its confirmation, a deal on the pair asks
// first), and the trader is told so once the timer's signal has returned.
void CMyQuarneDeal::cancelWaitRanOut()
{
    dealing::Guarded("CMyQuarneDeal::cancelWaitRanOut", [this] {
        if (m_dealState != DS_PROCESSING || !m_session)
            return;
        const CInstrument* instrument = dealInstrument();
        CDealRequests::QuoteUnknown kept;
        kept.instrumentId = instrument ? instrument->id() : -1;
        kept.kind = CDealRequests::UnknownDeal;
        kept.operation = m_workOperation;
        kept.sent = m_requestSent;
        SetStateDeal(DS_IDLE);
        m_requestSent = 0;
        m_session->requests().QuoteFateUnknown(kept);
        m_session->requests().TellQuoteFateUnknownLater(this, CDealRequests::UnknownDeal);
    });
}

void CMyQuarneDeal::CloseSession(int)
{
    try {
        if (m_session)
            m_session->setCancelOperation();
        reject();
        ChangeQuote(nullptr);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyQuarneDeal::CloseSession>"), 0);
    }
}

void CMyQuarneDeal::DisconnectDlS()
{
    try {
        // The deal went out on the dealer connection: the dialog waits for its answer.
        if (m_dealState == DS_PROCESSING)
            ShowAnswerAwaited(true);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyQuarneDeal::DisconnectDlS>"), 0);
    }
}

// ---- the offer's time

void CMyQuarneDeal::StartWaitUser(int seconds)
{
    m_offerClock->start(seconds);
}

void CMyQuarneDeal::inicTimer()
{
    if (m_offerClock)
        m_offerClock->stop();
}

void CMyQuarneDeal::showTimeLeft(int seconds)
{
    if (m_dealState != DS_PRICE_OFFERED || !m_statusLabel)
        return;
    m_statusLabel->setText(dealing::Text("EX0491", "Price valid: %1 s").arg(seconds));
    placeStatusLabel();
    m_statusLabel->show();
}

void CMyQuarneDeal::offerRanOut()
{
    dealing::Guarded("CMyQuarneDeal::offerRanOut", [this] {
        if (m_dealState != DS_PRICE_OFFERED)
            return;
        // The dealer drops the offer as a cancelled one.
        if (m_session)
            m_session->setCancelOperation();
        m_offerClock->hold();
        SetStateDeal(DS_IDLE);
        m_requestSent = 0;
        m_expiredNote->show();
        m_noteIcon->show();
        m_noteLine->hide();
    });
}

// "Request Price" takes the offer's place on the main button; a click the
// trader meant for the offer would ask for a new one under the pointer, and
// the next click deal at a price not read. The button holds still a moment.
bool CMyQuarneDeal::offerPlaceHeld() const
{
    return m_offerClock && m_offerClock->holding();
}

void CMyQuarneDeal::offerPlaceReleased()
{
    dealing::Guarded("CMyQuarneDeal::offerPlaceReleased", [this] {
        if (m_dealState != DS_IDLE)
            return;
        // As the idle state leaves it: enabled unless the free margin says no.
        m_mainButton->setEnabled(true);
        ShowFreeMarginLabel();
        CFocusBack::holderReleases(this, m_mainButton);
    });
}

void CMyQuarneDeal::setShowLimit(bool on)
{
    BaseDeal::setShowLimit(on);
    if (m_dealState == DS_IDLE && offerPlaceHeld()) {
        CFocusBack::holdFocus(m_mainButton, this);
        m_mainButton->setEnabled(false);
    }
}

// ---- states and texts

// The dialog's own request is out once its deal went out: only then can an
// execution answer it.
void CMyQuarneDeal::SetStateDeal(DealState state)
{
    BaseDeal::SetStateDeal(state);
    if (m_cancelWait && state != DS_PROCESSING)
        m_cancelWait->stop();
    if (m_session) {
        const CInstrument* instrument = dealInstrument();
        if (state == DS_PROCESSING && instrument)
            m_session->requests().QuoteOut(this, instrument->id(), CDealRequests::QuoteDeal);
        else
            m_session->requests().QuoteEnded(this);
    }
    if (!m_statusLabel)
        return;
    QWidget* const inputs[] = {m_direction, m_instruments, m_tpOff,    m_tpOn,    m_slOff,
                               m_slOn,      m_amount,      m_tpEditor, m_slEditor};
    switch (state) {
    case DS_IDLE:
        if (offerPlaceHeld()) {
            CFocusBack::holdFocus(m_mainButton, this);
            m_mainButton->setEnabled(false);
        }
        m_statusLabel->hide();
        setTextAgree(0, dealing::Text("EX0184", "Request Price"));
        m_expiredNote->hide();
        m_noteIcon->hide();
        m_noteLine->setText(chargedText());
        StopDelay();
        break;
    case DS_WAIT_PRICE:
        m_statusLabel->setText(waitingText());
        placeStatusLabel();
        m_statusLabel->show();
        m_expiredNote->hide();
        m_noteIcon->hide();
        setTextAgree(0, waitingText());
        StartDelay();
        break;
    case DS_PRICE_OFFERED:
        m_waitElement->Stop();
        for (QWidget* w : inputs)
            w->setEnabled(false);
        m_mainButton->setEnabled(true);
        m_mainButton->show();
        m_statusLabel->hide();
        m_commissionText->hide();
        m_commissionHint->hide();
        m_commissionValue->hide();
        StopDelay();
        if (m_offerClock && m_offerClock->running())
            showTimeLeft(m_offerClock->secondsLeft());
        break;
    case DS_PROCESSING:
        inicTimer();
        m_statusLabel->hide();
        m_waitElement->Start();
        for (QWidget* w : inputs)
            w->setEnabled(false);
        m_cancelButton->setEnabled(true);
        m_mainButton->setEnabled(false);
        m_mainButton->hide();
        m_noteLine->show();
        m_mainButton->flashStatus = FS_STEADY;
        m_mainButton->captionSize = 12;
        m_expiredNote->hide();
        m_noteIcon->hide();
        break;
    }
}

void CMyQuarneDeal::SetCommentOperation()
{
    BaseDeal::SetCommentOperation();
    if (!m_expiredNote)
        return;
    const CInstrument* instrument = GetWorkIntsrument();
    switch (getTypeWorkOperation(m_session, instrument, GetWorkLot(instrument))) {
    case WDO_INCREASE:
    case WDO_REVERSE:
    case WDO_OPEN:
        if (m_expiredNote->isHidden()) {
            if (m_noteLine->text() != m_chargedText)
                m_noteLine->setText(m_chargedText);
            m_noteLine->show();
        }
        break;
    case WDO_CLOSE:
    case WDO_DECREASE:
        m_noteLine->hide();
        break;
    default:
        break;
    }
}

void CMyQuarneDeal::ShowCommisionInfo(bool show, WORK_DEAL_OPEARTION kind)
{
    BaseDeal::ShowCommisionInfo(show, kind);
    if (show && kind == WDO_INCREASE)
        m_noteLine->setText(chargedText());
}

void CMyQuarneDeal::ShowHideLabelPosition()
{
    BaseDeal::ShowHideLabelPosition();
    if (!m_statusLabel)
        return;
    placeStatusLabel();
    if (livePosition(GetWorkIntsrument())) {
        m_expiredNote->setGeometry(35, 508, 485, 20);
        m_expiredNote->setAlignment(Qt::AlignLeft);
        m_noteIcon->setGeometry(15, 505, 16, 16);
    } else {
        m_expiredNote->setGeometry(40, 325, 385, 40);
        m_expiredNote->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_expiredNote->setWordWrap(true);
        m_noteIcon->setGeometry(15, 337, 16, 16);
    }
}

// While the price is awaited the label stands in the main button's corner;
// the seconds left of an offer stand under Cancel, so that nothing covers
// the price the trader reads and clicks.
void CMyQuarneDeal::placeStatusLabel()
{
    if (m_dealState == DS_PRICE_OFFERED) {
        const QRect cancel = m_cancelButton->geometry();
        m_statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_statusLabel->setGeometry(cancel.left(), cancel.bottom() + 1, std::max(0, width() - cancel.left() - 5), 16);
    } else {
        m_statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_statusLabel->setGeometry(20, livePosition(GetWorkIntsrument()) ? 465 : 280, 140, 16);
    }
}
