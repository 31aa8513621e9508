/*
 * Closes a whole position with one press, leaving the exchange with the dealer to ExInstantClient.
 * A press runs through StartOperation to GetPrice, which fills m_dealData, hands it to MakeDeal
 * and enters DS_WAIT_PRICE; a confirm, reject or stop signal of the controller then brings the
 * dialog back to DS_IDLE. The request id in m_dealData tells this dialog's confirms and rejects
 * from those of other deals, so it must be read before the return to idle resets that data.
 * ShowDialog connects the controller's signals and hideWidget disconnects them. Quotes reprice the
 * button in DS_IDLE alone, which is why the ways back to idle with the dialog still open ask for a
 * fresh quote.
 */
#include "modules/dealing/deal/closeinst.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/deal/dealerline.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/deal/instantclient.h"
#include "modules/dealing/deal/liveprice.h"
#include "modules/dealing/deal/requotedialog.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/model/userinfo.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/widgets/focusback.h"
#include "modules/dealing/wizard/fxbuttongroup.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <cmath>

namespace {
// Qt does not support exceptions that leave a slot, so the slots with a body here catch everything
// and name themselves through this.
void logThrow(const char* where)
{
    dealproto::LogMessage(QStringLiteral("Unknown throw in <QuarneCloseInst::%1>").arg(QLatin1String(where)), 0);
}
} // namespace

QuarneCloseInst::QuarneCloseInst(CIdsObject* session, const CPositionNlf* position, ExInstantClient* controller,
                                 QWidget* parent)
    : BaseCloseDeal(session, position, parent), m_controller(controller)
{
    setObjectName(QStringLiteral("QuarneCloseInst"));
    m_rangeBox = new gui::CFxButtonGroup(this);
    m_rangeBox->setFrameShape(QFrame::NoFrame);
    m_rangeBox->setGeometry(0, 225, 390, 40);

    const QFont radioFont = dealing::FormFont(font::DealingDialogs, 9);
    // Both radios have m_rangeBox as parent, which makes them exclusive: checking one unchecks the
    // other. Neither is checked until ChangeDealType picks one.
    m_rangeRadio = new QRadioButton(dealing::Text("EX0458", "Market range"), m_rangeBox);
    m_rangeRadio->setFont(radioFont);
    m_rangeRadio->setFocusPolicy(Qt::NoFocus);
    m_rangeSpin = new CRangeSpin(m_rangeBox);
    m_rangeSpin->setSingleStep(1);
    m_rangeSpin->setEnabled(true);
    m_anyPrice = new QRadioButton(dealing::Text("EX0459", "Actual price"), m_rangeBox);
    m_anyPrice->setFont(radioFont);
    m_anyPrice->setFocusPolicy(Qt::NoFocus);
    if (m_session) {
        const market_ranges::CMarketRanges& ranges = m_session->marketRanges();
        m_rangeSpin->setMinimum(ranges.minimumRange);
        m_rangeSpin->setMaximum(ranges.maximumRange);
        m_rangeSpin->setValue(ranges.marketRange);
    }
    SetMarketRangeGeometry();

    m_sentPrice = new CTevoFrameLabel(this);
    m_sentPrice->setGeometry(80, 175, 80, 28);
    m_sentPrice->setAlignment(Qt::AlignCenter);
    m_sentPrice->setFont(dealing::FormFont(font::DealingDialogs, 11));
    m_sentPrice->hide();

    m_operationButton->flashStatus = FS_STEADY;
    m_operationButton->captionSize = 12;
    m_operationButton->setStateShow(SSB_FLASHING);

    // A switch makes both radios emit toggled. The slot reads the radios themselves and not its
    // argument, so it does not matter which signal called it.
    connect(m_rangeRadio, &QRadioButton::toggled, this, &QuarneCloseInst::PriceTypeChanged);
    connect(m_anyPrice, &QRadioButton::toggled, this, &QuarneCloseInst::PriceTypeChanged);

    // Must follow the creation of the range controls and m_sentPrice, which the idle state
    // touches. The base constructor could not do this, since a virtual call made there does not
    // reach this class.
    SetStateDeal(DS_IDLE);
    setMinimumSize(390, 270);
    setMaximumSize(390, 270);
    resize(QSize(390, 270).expandedTo(minimumSizeHint()));
}

void QuarneCloseInst::SetMarketRangeGeometry()
{
    // The caption differs by language, so the spin box is placed from its measured width. With w =
    // 80 the radio spans 15 to 125 and the spin box starts at 135, a gap of 10 at any width.
    const int w = QFontMetrics(m_rangeRadio->font()).horizontalAdvance(m_rangeRadio->text());
    m_rangeBox->setGeometry(0, 225, 390, 40);
    m_rangeRadio->setGeometry(15, 0, w + 30, 20);
    m_rangeSpin->setGeometry(w + 55, 0, 40, 20);
    m_anyPrice->setGeometry(15, 20, 360, 20);
}

void QuarneCloseInst::SetStateDeal(DealState state)
{
    BaseCloseDeal::SetStateDeal(state);
    switch (state) {
    case DS_IDLE:
        // Resets the request, its id included: whoever still needs the id for a cancel must use it
        // before going idle.
        m_dealData.InitData();
        m_cancelButton->setEnabled(true);
        m_rangeRadio->setEnabled(true);
        m_anyPrice->setEnabled(true);
        m_rangeSpin->setEnabled(true);
        m_sentPrice->hide();
        PriceTypeChanged();
        StopDelay();
        break;
    case DS_WAIT_PRICE: {
        QString price;
        const CInstrument* instrument = m_dealData.instrument();
        const int digits = instrument ? instrument->digits() : 0;
        // The rate is a whole number of the instrument's smallest units: 108505 with 5 digits is
        // shown as 1.08505. Without an instrument digits is 0 and the number is shown undivided.
        GetDecimalValue(price, double(m_dealData.getRate()) / std::pow(10.0, digits), digits);
        m_sentPrice->setText(price);
        m_sentPrice->show();
        m_cancelButton->setEnabled(true);
        // The request has gone out with its range, so the controls that chose it stay locked until
        // the dialog is idle again.
        m_rangeRadio->setEnabled(false);
        m_anyPrice->setEnabled(false);
        m_rangeSpin->setEnabled(false);
        StartDelay();
        break;
    }
    case DS_PRICE_OFFERED:
        m_sentPrice->hide();
        break;
    default:
        break;
    }
}

// A press sends the deal at once and no timed offer appears on this dialog, so neither this nor
// inicTimer has a countdown to run.
void QuarneCloseInst::StartWaitUser(int)
{
}

void QuarneCloseInst::inicTimer()
{
}

// Sends the close. The checks come before StartDeal, so a refusal up to there leaves m_dealData
// untouched and the dialog idle.
bool QuarneCloseInst::GetPrice()
{
    CInstrument* instrument = GetWorkInstrument(m_workPosition);
    if (!instrument || !m_session || !m_controller)
        return false;
    if (dealing::RefuseDeadPrice(m_session, this, instrument))
        return false;
    // What the range box did not take is told before the range is sent.
    if (!m_anyPrice->isChecked() && m_rangeSpin->refuseUntold(m_session, this, dealing::Text("EX0458", "Market range"))) {
        CFocusBack::backToNamed(m_rangeSpin);
        return false;
    }
    // An earlier deal on the pair may still be executed: sent only when the
    // trader, told so, chooses to; the dialog may have gone meanwhile.
    if (!m_controller->AskBeforeDealOn(instrument->id(), this) || !isVisible() || m_dealState != DS_IDLE)
        return false;
    // The list may have changed while the question stood.
    if (RefuseChangedPosition())
        return false;
    m_dealData.SetInstr(instrument);
    if (!m_dealData.StartDeal(m_session->GetNextProcessId()))
        return false;
    m_dealData.setOperation(2);
    // The closing deal is the opposite of the position: 100000 held is closed by -100000, and
    // -50000 by 50000.
    m_dealData.amount = -m_workPosition.amount;
    // Any price travels as 0xFFFF, which is also what -1 becomes in sixteen bits, the range for
    // which ChangeDealType checks that radio. Otherwise the spin box's number is sent as it
    // stands.
    m_dealData.range = m_anyPrice->isChecked() ? uint16_t(0xFFFF) : uint16_t(m_rangeSpin->value());
    m_dealData.takeProfit = {0, 0};
    m_dealData.stopLoss = {0, 0};
    // A controller that runs another deal sent nothing: there is no request
    // to wait for, to cancel or to end by reconnecting.
    if (!m_controller->MakeDeal(m_dealData, WDO_CLOSE, true)) {
        // The state never left DS_IDLE, so only the data needs undoing. PrepareRtForDeal puts the
        // instrument back after InitData and prices the button again before the trader is told.
        m_dealData.InitData();
        PrepareRtForDeal();
        dealing::TellDealUnderWay(m_session, this);
        return false;
    }
    // Comes after m_dealData is filled, because the waiting state reads the rate and the
    // instrument from it for the sent price.
    SetStateDeal(DS_WAIT_PRICE);
    return true;
}

void QuarneCloseInst::getNameOpeartionButton(QString& name)
{
    // Worked out anew at each call, as the position may have changed since the last one. The text
    // names the side of the closing deal, not of the position: a positive close amount buys.
    computeCloseAmount();
    name = m_closeAmount > 0 ? dealing::Text("EX0475", "Click to BUY.") : dealing::Text("EX0474", "Click to SELL.");
}

void QuarneCloseInst::PrepareRtForDeal()
{
    CInstrument* instrument = GetWorkInstrument(m_workPosition);
    m_dealData.SetInstr(instrument);
    m_dealData.getLastValue();
    // No current price to show; the button stays, and a press tells why
    // nothing is sent.
    if (instrument && instrument->lastValue().isStale()) {
        m_operationButton->setText(dealing::NotLivePriceText());
        m_operationButton->setEnabled(true);
        m_operationButton->update();
        return;
    }
    float rate = 0;
    // A rate of zero counts as no price and falls through to the disabled button.
    if (instrument && m_dealData.getFltRate(rate) && rate != 0) {
        QString price;
        GetDecimalValue(price, rate, instrument->digits());
        m_operationButton->setText(dealing::Text("EX0476", "Current price") + QLatin1Char(' ') + price);
        m_operationButton->setEnabled(true);
        m_operationButton->update();
        return;
    }
    DisablePriceButton();
}

void QuarneCloseInst::DisablePriceButton()
{
    // Disabled as well as blanked, so that no press can start a close while there is no price to
    // show.
    m_operationButton->setText(QStringLiteral("****"));
    m_operationButton->setEnabled(false);
    m_operationButton->update();
}

void QuarneCloseInst::ChangeDealType(const market_ranges::CMarketRanges& ranges)
{
    // The bounds go in before the value, since a spin box fits a value into the bounds it has at
    // that moment.
    m_rangeSpin->setMinimum(ranges.minimumRange);
    m_rangeSpin->setMaximum(ranges.maximumRange);
    m_rangeSpin->setValue(ranges.marketRange);
    // A range of -1 stands for any price; with 5, say, the range radio is checked and the spin box
    // offers 5.
    if (ranges.marketRange == -1)
        m_anyPrice->setChecked(true);
    else
        m_rangeRadio->setChecked(true);
    // setChecked emits nothing when the radio is already checked, so the spin box's visibility is
    // settled by a direct call.
    PriceTypeChanged();
}

void QuarneCloseInst::PriceTypeChanged(bool)
{
    try {
        if (m_anyPrice->isChecked())
            m_rangeSpin->hide();
        else if (m_rangeRadio->isChecked())
            m_rangeSpin->show();
    } catch (...) {
        logThrow("PriceTypeChanged");
    }
}

void QuarneCloseInst::StartOperation()
{
    try {
        // What the press would close is the position as shown, or nothing.
        if (m_dealState == DS_IDLE && !RefuseChangedPosition() && !dealing::RefuseUnreachable(m_session, this))
            GetPrice();
    } catch (...) {
        logThrow("StartOperation");
    }
}

void QuarneCloseInst::ChangeQuote(const CInstrument* instrument)
{
    try {
        // During a request the button keeps its label; the quotes skipped here are made up for
        // when the dialog turns idle. A null instrument, as when the position is no longer found,
        // changes nothing.
        if (m_dealState != DS_IDLE || !instrument)
            return;
        // GetWorkInstrument fills its argument. The local copy takes that, so a quote for another
        // instrument leaves m_workPosition alone.
        CPositionNlf position;
        if (GetWorkInstrument(position) != instrument)
            return;
        float result = 0;
        ChangeQuoteRes(instrument, result);
        PrepareRtForDeal();
    } catch (...) {
        logThrow("ChangeQuote");
    }
}

void QuarneCloseInst::MyChangePositionClient(CChangePosNlf change)
{
    try {
        // The controller serves the whole dealing widget, so its signal may concern another
        // dialog's deal.
        if (change.requestId != m_dealData.requestId())
            return;
        // Idle before closing, because hideWidget cancels the request of a dialog that is not
        // idle.
        SetStateDeal(DS_IDLE);
        accept();
    } catch (...) {
        logThrow("MyChangePositionClient");
    }
}

void QuarneCloseInst::MyPositionRejectClient(CReject reject)
{
    try {
        if (reject.requestId != m_dealData.requestId() || !isVisible() || m_dealState == DS_IDLE)
            return;
        // The dialog stays open for another try. Idle has to come before ChangeQuote, which
        // ignores quotes in any other state.
        SetStateDeal(DS_IDLE);
        CPositionNlf position;
        ChangeQuote(GetWorkInstrument(position));
    } catch (...) {
        logThrow("MyPositionRejectClient");
    }
}

void QuarneCloseInst::RequoteDialog()
{
    try {
        // The requote dialog cancels from now on.
        m_delayTimer->stop();
        // The state stays DS_WAIT_PRICE, so the outcome of the requote is still taken as this
        // request's answer. The next return to idle enables the button again.
        m_cancelButton->setEnabled(false);
    } catch (...) {
        logThrow("RequoteDialog");
    }
}

// The controller ended its wait for the dealer's answer to the cancel and
// tells the trader; the connection is as it was.
void QuarneCloseInst::TimeOut()
{
    try {
        if (m_dealState == DS_IDLE)
            return;
        SetStateDeal(DS_IDLE);
        CPositionNlf position;
        ChangeQuote(GetWorkInstrument(position));
    } catch (...) {
        logThrow("TimeOut");
    }
}

void QuarneCloseInst::CancelOperation()
{
    try {
        if (m_dealState == DS_IDLE) {
            reject();
        } else if (m_dealState == DS_WAIT_PRICE && m_session && m_controller) {
            // The cancel is a request, not an end: the dialog goes on waiting for the confirm, the
            // reject or DealStopped. The button is off meanwhile so that the cancel is not asked
            // for twice.
            m_cancelButton->setEnabled(false);
            m_controller->CancelDeal();
        }
    } catch (...) {
        logThrow("CancelOperation");
    }
}

void QuarneCloseInst::CloseSession(int)
{
    try {
        // Unlike CancelOperation, this closes the dialog without waiting for the answer to the
        // cancel.
        if (m_dealState == DS_WAIT_PRICE && m_session && m_controller)
            m_controller->CancelDeal();
        float result = 0;
        ChangeQuoteRes(nullptr, result);
        reject();
    } catch (...) {
        logThrow("CloseSession");
    }
}

void QuarneCloseInst::DisconnectDlS()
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
        // The controller no longer runs this request, so there is no answer to wait for and the
        // trader may start again.
        SetStateDeal(DS_IDLE);
        ShowLostConnectionForm();
        CPositionNlf position;
        ChangeQuote(GetWorkInstrument(position));
    } catch (...) {
        logThrow("DisconnectDlS");
    }
}

// The controller answers for the instant request: the session's reject,
// change and price signals are not this dialog's.
void QuarneCloseInst::MyPositionReject(int, const QString&, int)
{
}

void QuarneCloseInst::MyChangePosition(CChangePosNlf)
{
}

void QuarneCloseInst::TakePrice(CPrice)
{
}

void QuarneCloseInst::connectController(bool on)
{
    // ShowDialog can run on a dialog already open; a second set of connections would make each
    // slot run twice per signal.
    if (!m_controller || on == m_controllerConnected)
        return;
    m_controllerConnected = on;
    if (on) {
        connect(m_controller, &ExInstantClient::DealStopped, this, &QuarneCloseInst::TimeOut);
        connect(m_controller, &ExInstantClient::PositionConfirmClient, this, &QuarneCloseInst::MyChangePositionClient);
        connect(m_controller, &ExInstantClient::PositionRejectClient, this, &QuarneCloseInst::MyPositionRejectClient);
        connect(m_controller, &ExInstantClient::RequoteDialog, this, &QuarneCloseInst::RequoteDialog);
    } else {
        disconnect(m_controller, &ExInstantClient::DealStopped, this, &QuarneCloseInst::TimeOut);
        disconnect(m_controller, &ExInstantClient::PositionConfirmClient, this,
                   &QuarneCloseInst::MyChangePositionClient);
        disconnect(m_controller, &ExInstantClient::PositionRejectClient, this,
                   &QuarneCloseInst::MyPositionRejectClient);
        disconnect(m_controller, &ExInstantClient::RequoteDialog, this, &QuarneCloseInst::RequoteDialog);
    }
}

void QuarneCloseInst::hideWidget()
{
    if (m_dealState != DS_IDLE) {
        // The controller's cancel wait ends the request if the dealer stays
        // silent, its fate kept as unknown.
        if (m_controller && m_controller->GetState() == ExInstantClient::WS_DEAL &&
            m_controller->IsMyProcess(m_dealData.requestId()))
            m_controller->CancelDeal();
        else if (m_session)
            m_session->CancelRequestInstant(m_dealData.requestId());
        // After the cancel, which needs the request id that going idle resets.
        SetStateDeal(DS_IDLE);
    }
    // From here the controller alone follows the request; a late answer does not reach the hidden
    // dialog.
    connectController(false);
    BaseCloseDeal::hideWidget();
}

void QuarneCloseInst::ShowDialog()
{
    // With no open position there is nothing to close, and the dialog does not appear.
    if (!m_session || m_session->getDataPos().live().empty())
        return;
    if (!isVisible())
        TakeListAtOpening();
    connectController(true);
    ReshowCaption();
    CreateTextBackComm(false, 0);
    // ChangeQuote does nothing when the instrument is not found; the button must not then keep the
    // price of an earlier showing.
    DisablePriceButton();
    CPositionNlf position;
    ChangeQuote(GetWorkInstrument(position));
    QString name;
    getNameOpeartionButton(name);
    m_operationButton->textAgree = name;
    // Puts the session's range back at each showing, in place of what the trader last set.
    ChangeDealType(m_session->marketRanges());
    BaseCloseDeal::ShowDialog();
}

// The button's side and price follow the position as the list holds it.
void QuarneCloseInst::PositionFollowed(const CPositionNlf* now)
{
    if (!now)
        return;
    // Stored first, as PrepareRtForDeal looks up the instrument through it. When the position is
    // gone the old values stay, and StartOperation refuses the press.
    m_workPosition = *now;
    QString name;
    getNameOpeartionButton(name);
    m_operationButton->textAgree = name;
    float result = 0;
    ChangeQuoteRes(nullptr, result);
    PrepareRtForDeal();
}

void QuarneCloseInst::ShowLiveControls(bool live)
{
    // The sent price is hidden here but not shown again: it belongs to a running request, and
    // SetStateDeal brings it up.
    m_rangeBox->setVisible(live);
    if (!live)
        m_sentPrice->hide();
}
