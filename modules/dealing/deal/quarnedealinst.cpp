/*
 * Runs the deal dialog where one press of the price button sends an instant request, either within
 * a market range or at any price. While the dialog is idle, ChangeQuote keeps the button's price
 * current; a press goes through StartOperation to GetPrice, which refuses bad input, fills
 * m_dealData and hands it to the ExInstantClient controller. DS_WAIT_PRICE then shuts out later
 * quotes until a confirmation, a reject, a stop or a lost connection ends the wait. The
 * controller's signals are connected by ShowDialog and dropped by hideWidget, and answers are
 * matched to the dialog by the request number in m_dealData. A separate widget paints a yellow
 * notice and works out where its clickable link stands.
 */
#include "modules/dealing/deal/quarnedealinst.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/dealerline.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/deal/instantclient.h"
#include "modules/dealing/deal/liveprice.h"
#include "modules/dealing/deal/qspinbox.h"
#include "modules/dealing/deal/requotedialog.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/widgets/focusback.h"
#include "modules/dealing/wizard/fxbuttongroup.h"

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <cfloat>
#include <cmath>

namespace {
const int WidthWithPositionInst = 535;
const int HeightWithPositionInst = 570;
const int WidthWithoutPositionInst = 435;
const int HeightWithoutPositionInst = 410;
// Sent as the request's range when the trader accepts any price. The session's settings mark the
// same choice with -1, so the two values must not be mixed up; a range typed by the trader has to
// stay below 65535 to be told apart from it.
const uint16_t AnyPrice = 0xFFFF;

// The slots catch everything and log it here, because an exception must not travel back through
// Qt's signal and event code. The argument is the method's name, which completes the class prefix
// in the message.
void logThrow(const char* where)
{
    dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyQuarneDealInst::%1>").arg(QLatin1String(where)), 0);
}

// Rates are whole numbers scaled by the pair's digits: 134567 with 5 digits is 134567 / 100000 =
// 1.34567. With 0 digits the number is shown undivided.
QString priceText(double rate, int digits)
{
    QString text;
    GetDecimalValue(text, rate / std::pow(10.0, digits), digits);
    return text;
}
} // namespace

CMyQuarneDealInst::CMyQuarneDealInst(CIdsObject* session, const CPositionNlf* position, ExInstantClient* controller,
                                     QWidget* parent)
    : BaseDeal(session, position, parent), m_controller(controller)
{
    const QString family = font().family();
    m_rangeBox = new gui::CFxButtonGroup(this);
    m_rangeBox->setFrameShape(QFrame::NoFrame);
    m_rangeRadio = new QRadioButton(m_rangeBox);
    m_rangeRadio->setFocusPolicy(Qt::NoFocus);
    m_rangeRadio->setFont(dealing::FormFont(family, 9));
    m_rangeSpin = new CRangeSpin(m_rangeBox);
    m_rangeSpin->setFont(dealing::FormFont(family, 9));
    m_rangeSpin->setSingleStep(1);
    m_anyPrice = new QRadioButton(m_rangeBox);
    m_anyPrice->setFocusPolicy(Qt::NoFocus);
    m_anyPrice->setFont(dealing::FormFont(family, 9));
    m_sentPrice = new CTevoFrameLabel(this);
    m_sentPrice->setFont(dealing::FormFont(m_sentPrice->font().family(), 11));
    m_sentPrice->setAlignment(Qt::AlignCenter);
    m_sentPrice->hide();
    // Called once the range widgets and the sent-price label exist, since it writes their texts
    // and may lay them out.
    languageChange();
    if (m_session) {
        const market_ranges::CMarketRanges& ranges = m_session->marketRanges();
        m_rangeSpin->setRange(ranges.minimumRange, ranges.maximumRange);
        // A market range of -1 means any price and selects that radio button; other values select
        // the range button and stand in the spin box.
        m_rangeSpin->setValue(ranges.marketRange);
        (ranges.marketRange == -1 ? m_anyPrice : m_rangeRadio)->setChecked(true);
    } else {
        m_anyPrice->setChecked(true);
    }

    SetStateDeal(DS_IDLE);
    ChangeQuote(nullptr);
    SetPositionData(position, nullptr);
    ShowHideLabelPosition();
    SetCommentOperation();
    ShowFreeMarginLabel();
    ChangeStateLimit(0);
    // Connected after the first choice is set, so that choice raises no call; PriceTypeChanged is
    // therefore called by hand below to show or hide the spin box.
    connect(m_rangeRadio, &QRadioButton::toggled, this, &CMyQuarneDealInst::PriceTypeChanged);
    connect(m_anyPrice, &QRadioButton::toggled, this, &CMyQuarneDealInst::PriceTypeChanged);
    m_mainButton->setStateShow(SSB_FLASHING);
    m_mainButton->flashStatus = FS_STEADY;
    m_mainButton->captionSize = 12;
    PriceTypeChanged(false);
    ResizeWidget();
}

CMyQuarneDealInst::~CMyQuarneDealInst() = default;

void CMyQuarneDealInst::languageChange()
{
    BaseDeal::languageChange();
    if (!m_rangeRadio)
        return;
    m_rangeRadio->setText(dealing::Text("EX0458", "Market range"));
    m_anyPrice->setText(dealing::Text("EX0459", "Actual price"));
    // The base names the request-quote button; this one shows the price.
    m_mainButton->textAgree = GetOperationByItem();
    if (m_dealState == DS_IDLE)
        PrepareRtForDeal();
    // The spin box is placed from the width of the radio button's text, so a new language needs a
    // new layout.
    if (m_rangeBox->width() > 0)
        SetMarketRangeGeometry(hasPositionOnWorkInstrument());
}

bool CMyQuarneDealInst::hasPositionOnWorkInstrument() const
{
    return livePosition(GetWorkIntsrument()) != nullptr;
}

void CMyQuarneDealInst::connectController(bool on)
{
    // The flag makes repeated calls harmless: a second connect would run each slot twice for one
    // signal. Without a controller nothing is connected and the flag stays as it is.
    if (!m_controller || on == m_controllerConnected)
        return;
    m_controllerConnected = on;
    if (on) {
        connect(m_controller, &ExInstantClient::DealStopped, this, &CMyQuarneDealInst::TimeOut);
        connect(m_controller, &ExInstantClient::PositionConfirmClient, this,
                &CMyQuarneDealInst::MyChangePositionClient);
        connect(m_controller, &ExInstantClient::PositionRejectClient, this, &CMyQuarneDealInst::MyPositionRejectClient);
        connect(m_controller, &ExInstantClient::RequoteDialog, this, &CMyQuarneDealInst::RequoteDialog);
    } else {
        disconnect(m_controller, &ExInstantClient::DealStopped, this, &CMyQuarneDealInst::TimeOut);
        disconnect(m_controller, &ExInstantClient::PositionConfirmClient, this,
                   &CMyQuarneDealInst::MyChangePositionClient);
        disconnect(m_controller, &ExInstantClient::PositionRejectClient, this,
                   &CMyQuarneDealInst::MyPositionRejectClient);
        disconnect(m_controller, &ExInstantClient::RequoteDialog, this, &CMyQuarneDealInst::RequoteDialog);
    }
}

void CMyQuarneDealInst::ShowDialog()
{
    connectController(true);
    ReshowCaption();
    // The button starts at "****" and disabled; the ChangeQuote that follows replaces this when
    // the pair has a price, so a price left from an earlier showing cannot be pressed.
    DisablePriceButton();
    ChangeQuote(GetWorkIntsrument());
    m_mainButton->textAgree = GetOperationByItem();
    // Has to come before the base shows the dialog, because ChangeDealType ignores a visible one.
    if (m_session)
        ChangeDealType(m_session->marketRanges());
    BaseDeal::ShowDialog();
}

// A deal still waiting when the dialog goes is cancelled at the dealer at
// once; the controller learns the outcome from the dealer's answer, or ends
// its wait and keeps the request's fate as unknown.
void CMyQuarneDealInst::hideWidget()
{
    if (m_dealState != DS_IDLE) {
        // The controller is asked to cancel when it is running this very request; otherwise the
        // cancel goes through the session by number. Both need the request number, so they come
        // before SetStateDeal(DS_IDLE), which calls InitData on m_dealData.
        if (m_controller && m_controller->GetState() == ExInstantClient::WS_DEAL &&
            m_controller->IsMyProcess(m_dealData.requestId()))
            m_controller->CancelDeal();
        else if (m_session)
            m_session->CancelRequestInstant(m_dealData.requestId());
        SetStateDeal(DS_IDLE);
    }
    connectController(false);
    BaseDeal::hideWidget();
}

void CMyQuarneDealInst::ChangeDealType(const market_ranges::CMarketRanges& ranges)
{
    // New ranges do not overwrite what the trader has chosen in an open dialog. ShowDialog reads
    // the session's ranges again at the next showing.
    if (isVisible())
        return;
    m_rangeSpin->setRange(ranges.minimumRange, ranges.maximumRange);
    m_rangeSpin->setValue(ranges.marketRange);
    (ranges.marketRange == -1 ? m_anyPrice : m_rangeRadio)->setChecked(true);
    // setChecked emits nothing when the button was checked already, so the spin box's visibility
    // is set here directly.
    PriceTypeChanged(false);
}

void CMyQuarneDealInst::PriceTypeChanged(bool)
{
    try {
        // Reads the radio button instead of the signal's argument: both buttons are connected here
        // and one change toggles both, while direct callers pass false without meaning anything by
        // it.
        m_rangeSpin->setVisible(!m_anyPrice->isChecked());
    } catch (...) {
        logThrow("PriceTypeChanged");
    }
}

void CMyQuarneDealInst::DisablePriceButton()
{
    m_mainButton->setText(QStringLiteral("****"));
    m_mainButton->setEnabled(false);
}

// The text follows the direction box: index 1 sells, and any other index, also -1 for no
// selection, gives the buy text.
QString CMyQuarneDealInst::GetOperationByItem() const
{
    return m_direction->currentIndex() == 1 ? dealing::Text("EX0474", "Click to SELL.")
                                            : dealing::Text("EX0475", "Click to BUY.");
}

// Takes the side from the sign of the lot, unlike GetOperationByItem, which reads the direction
// box. A lot of zero gives the sell text. The caller's string is filled and returned by reference.
QString& CMyQuarneDealInst::getNameOpeartionButton(QString& name)
{
    name = GetWorkLot(GetWorkIntsrument()) > 0 ? dealing::Text("EX0475", "Click to BUY.")
                                               : dealing::Text("EX0474", "Click to SELL.");
    return name;
}

// The request of a running deal is not touched by later quotes.
void CMyQuarneDealInst::PrepareRtForDeal()
{
    if (m_dealState != DS_IDLE || !m_rangeRadio || !GetWorkIntsrument())
        return;
    // The margin check follows a successful price because ShowCurrentPrice enables the button, and
    // the check may have to disable it again.
    if (ShowCurrentPrice())
        ShowFreeMarginLabel();
    else
        DisablePriceButton();
}

// Writes the current price on the button and says whether there is something to show. On false the
// button is left as it was, and the caller must call DisablePriceButton. It loads the instrument
// and its last value into m_dealData, the same object that holds a running request, so callers
// check for DS_IDLE first.
bool CMyQuarneDealInst::ShowCurrentPrice()
{
    CInstrument* instrument = GetWorkIntsrument();
    if (!instrument)
        return false;
    m_dealData.SetInstr(instrument);
    m_dealData.getLastValue();
    // No current price to show; the button stays, and a press tells why
    // nothing is sent.
    if (instrument->lastValue().isStale()) {
        // Returning true with the button enabled lets the press reach GetPrice, where
        // RefuseDeadPrice stops it before a request is made.
        m_mainButton->setText(dealing::NotLivePriceText());
        m_mainButton->setEnabled(true);
        return true;
    }
    float price = 0;
    // The comparison catches a zero price: 0 <= 0 holds, while for 1.25 the right side is about
    // 0.00000015 and the test fails. A zero price is treated like a missing one.
    if (!m_dealData.getFltRate(price) || std::fabs(price) <= std::fabs(price) * FLT_EPSILON)
        return false;
    m_mainButton->setText(dealing::Text("EX0476", "Current price") + QLatin1Char(' ') +
                          priceText(m_dealData.getRate(), instrument->digits()));
    m_mainButton->setEnabled(true);
    return true;
}

// The position-size line costs a copy of the position list, so a quote
// computes it once, also when there is no price. It comes after the price
// may have enabled the main button, which it disables again for an amount
// out of bounds, and before "****" disables it for want of a price. Only
// the widgets whose text or state changes repaint: suspending the dialog's
// updates would repaint all of it when they are switched on again.
void CMyQuarneDealInst::ChangeQuote(const CInstrument* instrument)
{
    try {
        const CInstrument* work = GetWorkIntsrument();
        // Outside DS_IDLE the button and m_dealData belong to the request under way. A null
        // instrument is ignored too, so a caller that wants a refresh passes the working
        // instrument.
        if (m_dealState != DS_IDLE || !work || !instrument || !m_rangeRadio)
            return;
        // A quote for another pair refreshes the free margin line alone; the price, the result and
        // the limit checks concern the chosen pair. Instruments are compared by address.
        if (instrument != work) {
            ShowFreeMarginLabel();
            return;
        }
        SetCommentOperation();
        testEnabledProfValue(false);
        testEnabledLimitValue(false);
        if (const CPositionNlf* position = livePosition(work)) {
            showPositionResult(*position);
        } else {
            m_plValue->setText(QString());
            if (m_session) {
                QPalette p = m_plValue->palette();
                p.setColor(m_plValue->foregroundRole(), m_session->GetColorProfitLoss(false));
                m_plValue->setPalette(p);
            }
        }
        setPosResQuote();
        const bool priced = ShowCurrentPrice();
        ShowFreeMarginLabel();
        if (!priced)
            DisablePriceButton();
    } catch (...) {
        logThrow("ChangeQuote");
    }
}

// With no instrument the outputs stay untouched, so the caller has to initialise them.
void CMyQuarneDealInst::GetLimitDataDigit(const CInstrument* instrument, idsLimit& takeProfit, idsLimit& stopLoss) const
{
    if (!instrument)
        return;
    GetLimitDataInst(takeProfit, stopLoss);
}

void CMyQuarneDealInst::GetLimitDataInst(idsLimit& takeProfit, idsLimit& stopLoss) const
{
    auto level = [](const QRadioButton* off, const CMyLimitWidget* editor, idsLimit& out) {
        // Both fields are cleared first, so a level switched off goes out as set 0 and value 0,
        // whatever its editor still holds.
        out.set = 0;
        out.value = 0;
        if (off->isChecked())
            return;
        out.set = 1;
        // In double all the way: a float has no cent left at 150,000.01.
        // A field that cannot be read was refused at the press.
        double amount = 0;
        editor->readValue(&amount);
        // Limits travel in whole cents. The rounding must come before the cast, which cuts off the
        // fraction: 0.29 * 100 is 28.999999999999996 in double and would become 28 instead of 29.
        out.value = int64_t(roundFloat(amount * 100.0, 0));
    };
    level(m_tpOff, m_tpEditor, takeProfit);
    level(m_slOff, m_slEditor, stopLoss);
}

// A request that does not go out (the dealer cannot be reached, or the
// controller runs another deal) leaves the dialog idle, and the trader told:
// nothing was sent, so there is nothing to wait for or cancel.
void CMyQuarneDealInst::GetPrice()
{
    if (refuseUntoldAmount())
        return;
    if (refuseUnusableLimits())
        return;
    if (refuseChangedPosition())
        return;
    // What the range box did not take is told before the range is sent.
    if (!m_anyPrice->isChecked() && m_rangeSpin->refuseUntold(m_session, this, dealing::Text("EX0458", "Market range"))) {
        CFocusBack::backToNamed(m_rangeSpin);
        return;
    }
    if (dealing::RefuseUnreachable(m_session, this))
        return;
    CInstrument* instrument = GetWorkIntsrument();
    if (dealing::RefuseDeadPrice(m_session, this, instrument))
        return;
    // An earlier deal on the pair may still be executed: sent only when the
    // trader, told so, chooses to; the dialog may have gone meanwhile.
    if (!instrument || (m_controller && !m_controller->AskBeforeDealOn(instrument->id(), this)) || !isVisible() ||
        m_dealState != DS_IDLE)
        return;
    m_dealData.SetInstr(instrument);
    // A fresh process number is taken for each request that gets this far, so a retry does not
    // reuse the number of an earlier one.
    if (!m_session || !m_dealData.StartDeal(m_session->GetNextProcessId()))
        return;
    m_amount->clearFocus();
    m_workOperation = getTypeWorkOperation(m_session, instrument, GetWorkLot(instrument));
    // Zeroed here because GetLimitDataDigit may return without writing them.
    idsLimit takeProfit{0, 0};
    idsLimit stopLoss{0, 0};
    GetLimitDataDigit(instrument, takeProfit, stopLoss);
    m_dealData.amount = GetWorkLotDigit();
    m_dealData.setWdOperation(m_workOperation);
    m_dealData.range = m_anyPrice->isChecked() ? AnyPrice : uint16_t(m_rangeSpin->value());
    m_dealData.takeProfit = takeProfit;
    m_dealData.stopLoss = stopLoss;
    // A missing controller counts as a refusal, the same as a MakeDeal that returns false.
    const bool accepted =
        m_controller && m_controller->MakeDeal(m_dealData, WORK_DEAL_OPEARTION(m_workOperation), false);
    m_amount->setData(int(GetEditMoney()));
    if (!accepted) {
        dealproto::LogMessage(QStringLiteral("Instant request not taken in <CMyQuarneDealInst::GetPrice>"), 0);
        // The state was never changed, so clearing the operation is enough to leave the dialog
        // ready for another press.
        m_workOperation = WDO_NONE;
        dealing::TellDealUnderWay(m_session, this);
        return;
    }
    // Entered only after the controller took the request; StartOperation reads this state to
    // decide whether to play the sound.
    SetStateDeal(DS_WAIT_PRICE);
}

void CMyQuarneDealInst::SetStateDeal(DealState state)
{
    BaseDeal::SetStateDeal(state);
    // The base part runs in any case, but the rest waits until the range widgets are built.
    if (!m_rangeRadio)
        return;
    switch (state) {
    case DS_WAIT_PRICE: {
        const CInstrument* instrument = m_dealData.instrument();
        // Shows the rate held in m_dealData for this request. Quotes cannot change it during the
        // wait, since ChangeQuote and PrepareRtForDeal return outside DS_IDLE. Without an
        // instrument, 0 digits leave the rate undivided.
        m_sentPrice->setText(priceText(m_dealData.getRate(), instrument ? instrument->digits() : 0));
        m_sentPrice->show();
        m_cancelButton->setEnabled(true);
        m_rangeRadio->setEnabled(false);
        m_anyPrice->setEnabled(false);
        m_rangeSpin->setEnabled(false);
        StartDelay();
        break;
    }
    case DS_PRICE_OFFERED:
        m_sentPrice->hide();
        break;
    case DS_IDLE:
        m_mainButton->textAgree = GetOperationByItem();
        // Runs on each return to idle, so code that needs the finished request's number must read
        // it before calling SetStateDeal(DS_IDLE).
        m_dealData.InitData();
        // Undoes the disabling done by CancelOperation and RequoteDialog, whichever way the wait
        // ended.
        m_cancelButton->setEnabled(true);
        m_rangeRadio->setEnabled(true);
        m_anyPrice->setEnabled(true);
        m_rangeSpin->setEnabled(true);
        m_sentPrice->hide();
        PriceTypeChanged(false);
        StopDelay();
        break;
    default:
        break;
    }
}

void CMyQuarneDealInst::StartOperation()
{
    try {
        // Presses during a wait are dropped, so one dialog has at most one request out.
        if (m_dealState != DS_IDLE)
            return;
        GetPrice();
        // The deal is under way only when the press sent its request: a
        // press refused with a notice, or one the dealing side did not
        // take, is silent.
        if (m_dealState == DS_WAIT_PRICE && m_session)
            m_session->playSound(3);
    } catch (...) {
        logThrow("StartOperation");
    }
}

void CMyQuarneDealInst::CancelOperation()
{
    try {
        switch (m_dealState) {
        case DS_IDLE:
            reject();
            break;
        case DS_WAIT_PRICE:
            if (m_session && m_controller) {
                // Disabled before the cancel goes out, so a second press cannot send another. The
                // dialog stays in DS_WAIT_PRICE because the deal may still execute; the
                // controller's confirmation, reject or DealStopped signal ends the wait.
                m_cancelButton->setEnabled(false);
                m_controller->CancelDeal();
            }
            break;
        default:
            break;
        }
    } catch (...) {
        logThrow("CancelOperation");
    }
}

void CMyQuarneDealInst::CloseSession(int)
{
    try {
        // A request still waiting is cancelled before the dialog closes; an idle dialog just
        // closes.
        if (m_session && m_controller && m_dealState == DS_WAIT_PRICE)
            m_controller->CancelDeal();
        ChangeQuote(nullptr);
        reject();
    } catch (...) {
        logThrow("CloseSession");
    }
}

void CMyQuarneDealInst::DisconnectDlS()
{
    try {
        if (m_dealState != DS_WAIT_PRICE)
            return;
        // The 190 may still execute: the dialog waits for its answer, unless
        // the controller already ended the request itself.
        if (m_controller && m_controller->GetState() == ExInstantClient::WS_DEAL &&
            m_controller->IsMyProcess(m_dealData.requestId())) {
            ShowAnswerAwaited(true);
            return;
        }
        ShowConnectionLost();
        // ChangeQuote acts only in DS_IDLE, so it has to follow the call that ends the wait;
        // placed earlier it would leave the old price standing.
        ChangeQuote(GetWorkIntsrument());
    } catch (...) {
        logThrow("DisconnectDlS");
    }
}

// Ends the wait without asking the controller whether the request is still running, which is where
// it differs from DisconnectDlS.
void CMyQuarneDealInst::ReInitDeal()
{
    try {
        if (m_dealState != DS_WAIT_PRICE)
            return;
        ShowConnectionLost();
        ChangeQuote(GetWorkIntsrument());
    } catch (...) {
        logThrow("ReInitDeal");
    }
}

void CMyQuarneDealInst::MyChangePositionClient(const CChangePosNlf& change)
{
    try {
        // Zero is ruled out first, so that a change carrying no request number cannot match a
        // dialog whose own number is zero.
        if (change.requestId == 0 || change.requestId != m_dealData.requestId())
            return;
        // The state goes idle before the dialog closes, because hideWidget cancels at the dealer
        // whatever is not idle, and this deal is already done.
        SetStateDeal(DS_IDLE);
        accept();
    } catch (...) {
        logThrow("MyChangePositionClient");
    }
}

void CMyQuarneDealInst::MyPositionRejectClient(const CReject& reject)
{
    try {
        // Besides the number, the dialog must be visible and waiting. It then stays open at the
        // current price, so the trader can press again.
        if (reject.requestId == 0 || reject.requestId != m_dealData.requestId() || !isVisible() ||
            m_dealState == DS_IDLE)
            return;
        SetStateDeal(DS_IDLE);
        ChangeQuote(GetWorkIntsrument());
    } catch (...) {
        logThrow("MyPositionRejectClient");
    }
}

// The requote dialog takes over cancelling.
void CMyQuarneDealInst::RequoteDialog()
{
    try {
        m_delayTimer->stop();
        // The state stays DS_WAIT_PRICE, so the answer to the requoted deal is still handled here;
        // the button comes back with the next SetStateDeal(DS_IDLE).
        m_cancelButton->setEnabled(false);
    } catch (...) {
        logThrow("RequoteDialog");
    }
}

// The controller ended its wait for the dealer's answer to the cancel and
// tells the trader; the connection is as it was. The dialog takes presses
// again: one on the same pair asks first.
void CMyQuarneDealInst::TimeOut()
{
    try {
        // This slot gets no request number, so the state alone tells whether there is a wait to
        // end.
        if (m_dealState == DS_IDLE)
            return;
        SetStateDeal(DS_IDLE);
        ChangeQuote(GetWorkIntsrument());
    } catch (...) {
        logThrow("TimeOut");
    }
}

void CMyQuarneDealInst::setShowLimit(bool on)
{
    try {
        BaseDeal::setShowLimit(on);
        // Disabling the box disables the radio buttons and the spin box inside it, even where
        // SetStateDeal has enabled them one by one.
        m_rangeBox->setEnabled(on);
    } catch (...) {
        logThrow("setShowLimit");
    }
}

void CMyQuarneDealInst::ActivateSource(int index)
{
    try {
        BaseDeal::ActivateSource(index);
        // Set after the base has handled the new index. The text is a plain field, so the button
        // must be told to repaint.
        m_mainButton->textAgree = GetOperationByItem();
        m_mainButton->update();
    } catch (...) {
        logThrow("ActivateSource");
    }
}

void CMyQuarneDealInst::SelectSourceIntr(const QString& text)
{
    try {
        BaseDeal::SelectSourceIntr(text);
        m_mainButton->textAgree = GetOperationByItem();
        m_mainButton->update();
        // Shows the new pair's price at once instead of leaving the former pair's on the button
        // until the next quote.
        ChangeQuote(GetWorkIntsrument());
    } catch (...) {
        logThrow("SelectSourceIntr");
    }
}

// The show flag reaches the base alone; whether the note line is seen here depends on the kind of
// deal.
void CMyQuarneDealInst::ShowCommisionInfo(bool show, WORK_DEAL_OPEARTION kind)
{
    BaseDeal::ShowCommisionInfo(show, kind);
    UpdateComissionText(kind);
}

// The commission of a deal that opens or adds to a position: twice the
// first rate, as the dealer charges it on the way in and out.
void CMyQuarneDealInst::UpdateComissionText(WORK_DEAL_OPEARTION kind)
{
    // Without an instrument in m_dealData the note line keeps its text and visibility.
    const CInstrument* instrument = m_dealData.instrument();
    if (!instrument || !m_session)
        return;
    QString text;
    // A commission of 25 is announced as 50 per 1000.
    CreateStrComission(text, dealing::Text("EX0187", "Commission of"), dealing::Text("EX0188", "per"),
                       2.0 * m_session->userInfo().commission, 1000);
    QString first, second;
    instrument->GetFullTwoName(first, second);
    m_noteLine->setText(text + QLatin1Char(' ') + first);
    // Closing or reducing a position hides the line, as does a deal of no kind.
    m_noteLine->setVisible(kind == WDO_INCREASE || kind == WDO_REVERSE || kind == WDO_OPEN);
}

void CMyQuarneDealInst::SetMarketRangeGeometry(bool withPosition)
{
    if (!m_rangeBox)
        return;
    m_rangeBox->setGeometry(withPosition ? QRect(0, 505, 535, 40) : QRect(0, 325, 435, 40));
    const int w = m_rangeRadio->fontMetrics().horizontalAdvance(m_rangeRadio->text());
    m_rangeRadio->setGeometry(15, 0, w + 30, 20);
    // Leaves 10 pixels after the radio button: with a text 80 wide the button spans 15 to 125 and
    // the spin box starts at 135.
    m_rangeSpin->setGeometry(w + 55, 0, 40, 20);
    m_anyPrice->setGeometry(15, 20, m_rangeBox->width() - 30, 20);
    // The line ends exactly at the dialog's fixed height: 505 + 45 + 20 = 570 with a position, 325
    // + 45 + 40 = 410 without. A change to the box's position or to those heights has to keep the
    // sums equal.
    m_noteLine->setGeometry(5, m_rangeBox->y() + 45, m_rangeBox->width() - 5, withPosition ? 20 : 40);
}

void CMyQuarneDealInst::ShowHideLabelPosition()
{
    BaseDeal::ShowHideLabelPosition();
    if (!m_sentPrice)
        return;
    const bool with = hasPositionOnWorkInstrument();
    m_sentPrice->setGeometry(with ? QRect(80, 460, 80, 28) : QRect(80, 275, 80, 28));
    SetMarketRangeGeometry(with);
    ResizeWidget();
}

void CMyQuarneDealInst::ResizeWidget()
{
    const bool with = hasPositionOnWorkInstrument();
    // The constants are lower bounds: a larger minimum size hint widens the fixed size, so that
    // content is not cut off.
    const QSize wanted = QSize(with ? WidthWithPositionInst : WidthWithoutPositionInst,
                               with ? HeightWithPositionInst : HeightWithoutPositionInst)
                             .expandedTo(minimumSizeHint());
    setFixedSize(wanted);
}

// ---- the yellow notice

CMyYellowWidget::CMyYellowWidget(QWidget* parent) : QWidget(parent)
{
    setGeometry(15, 112, 505, 50);
    // Without tracking, move events come only while a mouse button is held, and the cursor would
    // not change over the link.
    setMouseTracking(true);
    QPalette p = palette();
    p.setColor(backgroundRole(), Qt::yellow);
    setPalette(p);
}

// Stores the texts and asks for a repaint; the link's rectangle is worked out in paintEvent, so it
// keeps its former place until then.
void CMyYellowWidget::SetTexts(const QString& message, const QString& link)
{
    m_message = message;
    m_link = link;
    update();
}

void CMyYellowWidget::paintEvent(QPaintEvent*)
{
    try {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(254, 254, 214));
        // pointSize() is -1 for a font set in pixels; 9 is used then.
        QFont messageFont = dealing::FormFont(font::DealingDialogs, font().pointSize() > 0 ? font().pointSize() : 9);
        QFont linkFont = messageFont;
        linkFont.setUnderline(true);
        const QFontMetrics messageMetrics(messageFont);
        const int w = width();
        const int h = height();
        const int w1 = messageMetrics.horizontalAdvance(m_message) + 5;
        const int w2 = QFontMetrics(linkFont).horizontalAdvance(m_link) + 5;
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
        // A message that nearly fills the width gets a band with other margins: at a width of 505,
        // a w1 from 482 to 505 is drawn from x 18 to 498 instead of 10 to 495.
        const bool narrowBand = w - 24 < w1 && w1 < w + 1;
        const QRect band =
            narrowBand ? QRect(QPoint(18, 0), QPoint(w - 7, h - 1)) : QRect(QPoint(10, 0), QPoint(w - 10, h - 1));
        painter.setFont(messageFont);
        painter.drawText(band, flags, m_message);
        if (w1 < w - 19) {
            // The link starts where the message ends: the text begins at 10 and is w1 - 5 wide,
            // which gives w1 + 5. With w1 = 300 and w2 = 60 the link covers 305 to 364, both ends
            // included.
            m_x1 = w1 + 5;
            m_y1 = 0;
            m_x2 = w1 + w2 + 4;
            m_y2 = h;
        } else {
            // The link follows the last line of the wrapped message.
            QStringList lines;
            QString line;
            for (const QString& word : m_message.split(QLatin1Char(' '))) {
                const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
                // The painter does not say where a wrapped text ends, so the words are wrapped
                // again here to find the last line. A word too wide for a line still gets one of
                // its own, since an empty line accepts any word.
                if (!line.isEmpty() && messageMetrics.horizontalAdvance(longer) > w - 21) {
                    lines << line;
                    line = word;
                } else {
                    line = longer;
                }
            }
            lines << line;
            m_x1 = messageMetrics.horizontalAdvance(lines.last()) + 10;
            // Moving both edges down shifts the vertically centred link by half that amount: at
            // point size 9 with two lines and a height of 50, the rectangle runs from 14 to 64 and
            // its middle drops from 25 to 39.
            m_y1 = (messageFont.pointSize() - 2) * lines.size();
            m_x2 = m_x1 + w2 - 1;
            m_y2 = h + m_y1;
        }
        painter.setFont(linkFont);
        painter.setPen(Qt::blue);
        painter.drawText(QRect(QPoint(m_x1, m_y1), QPoint(m_x2, m_y2)), flags, m_link);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyYellowWidget::paintEvent>"), 0);
    }
}

void CMyYellowWidget::mouseMoveEvent(QMouseEvent* event)
{
    try {
        // Only the horizontal position is passed, so the whole height of the notice above and
        // below the link counts as the link.
        setCursor(onLink(event->pos().x()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyYellowWidget::mouseMoveEvent>"), 0);
    }
}

void CMyYellowWidget::mousePressEvent(QMouseEvent* event)
{
    try {
        // The signal goes out on the press itself, with any mouse button, under the same test that
        // sets the hand cursor.
        if (onLink(event->pos().x()))
            emit released();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyYellowWidget::mousePressEvent>"), 0);
    }
}
