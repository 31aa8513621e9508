/*
 * Shows the finished order in words and runs the part of the deal that both execution modes share.
 * SetStateDeal() is the centre: it moves between Idle, Waiting, PriceOffered and Processing, and
 * with each of them adjusts the action button, the wait animation and the frame's Next, and tells
 * the server when the page becomes busy or free. Derived pages supply StartOperation(), GetPrice()
 * and the answers to disconnection and cancelling. Session signals are connected in showWidget()
 * and cut in hideWidget(), so they reach the page just while it is shown; they refresh the
 * position line, reset the deal or ask for the price again.
 */
#include "modules/dealing/wizard/wizardstepfive.h"

#include "modules/dealing/connection/connectsession.h"
#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/dealerline.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/deal/waitelement.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/wizard/wizardparams.h"
#include "modules/dealing/wizard/wizardwidgets.h"

#include "modkit/text/helpers.h"

#include <QCoreApplication>
#include <QHideEvent>
#include <QLabel>
#include <QLocale>
#include <QShowEvent>
#include <QTimer>

namespace gui {
namespace {
// Ends a throw inside the slot or event handler that caught it, since Qt does not support
// exceptions passing through its event loop.
void logThrow(const char* where)
{
    dealproto::LogMessage(QStringLiteral("Unknown throw in <WizardStepFive::%1>").arg(QLatin1String(where)), 0);
}

// A word a translation puts before an amount, with its blank; none when the
// translation holds nothing but blanks.
QString prefixOf(const char* key)
{
    const QString word = dealing::Text(key, "");
    return word.trimmed().isEmpty() ? QString() : word + QLatin1Char(' ');
}

// Undoes the × 100 of the stored limits: 12345 becomes 123.45, always with two decimals, before
// the currency sign is set.
QString moneyOf(int64_t hundredths)
{
    QString number;
    GetDecimalValue(number, double(hundredths) / 100.0, 2);
    return ConvertToMoneyFormat(number, dealing::moneyPosition(), false, QStringLiteral("$"));
}
} // namespace

// Connects the page's own button and timer; the session's signals wait for showWidget().
// StartOperation is pure virtual here, but the call is resolved when the signal fires, so the
// derived page's version runs.
WizardStepFive::WizardStepFive(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent)
    : CWizardStepWidget(params, frame, session, parent), m_watch(session)
{
    dealing::InitFormResources();
    dealing::pages::MakeWhite(this);
    m_header = new WizardUppComponent(this);
    m_header->setLogo(QStringLiteral(":/ids_wizard_deal.png"));
    m_header->setText(dealing::Text("EX0141", "Press <Request Price> Button to make a trade."),
                      dealing::Text("EX0142", "To confirm the trade when given the price  press the price button."));
    m_titleLabel = new QLabel(this);
    m_titleLabel->setGeometry(20, 140, 454, 17);
    QFont title = font();
    title.setPointSize(12);
    title.setWeight(75);
    m_titleLabel->setFont(title);
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont ten = font();
    ten.setPointSize(10);
    m_resultLabel = new QLabel(this);
    m_resultLabel->setGeometry(20, 160, 495, 34);
    m_resultLabel->setFont(ten);
    m_resultLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_resultLabel->setWordWrap(true);
    // Between the header and the deal's title: what the deal does to the
    // position the pair holds now, which another terminal or the dealer may
    // have changed since the wizard offered the pair as free.
    m_kindLabel = new QLabel(this);
    m_kindLabel->setTextFormat(Qt::PlainText);
    // Ends at 139, just above the title that starts at 140; the rows below follow as closely, so a
    // taller label would overlap its neighbour.
    m_kindLabel->setGeometry(20, 121, 495, 18);
    m_kindLabel->setFont(ten);
    m_kindLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_commissionLabel = new QLabel(this);
    // Instruments' names come from the server: shown as they stand, never read as markup.
    m_commissionLabel->setTextFormat(Qt::PlainText);
    m_commissionLabel->setGeometry(20, 194, 454, 16);
    m_commissionLabel->setFont(ten);
    m_commissionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_waitLabel = new QLabel(this);
    // Lies inside the action button's rectangle. The Waiting state hides the button, and the
    // animation then shows in its place.
    m_waitLabel->setGeometry(320, 240, 32, 32);
    m_waitLabel->setLineWidth(1);
    m_waitLabel->setScaledContents(true);
    m_waitLabel->hide();
    m_action = new CTevoFrame(FS_NORMAL, this);
    m_action->setGeometry(160, 220, 212, 60);
    m_action->setFont(dealing::FormFont(font::DealingDialogs, 12));
    QPalette buttonColours = m_action->palette();
    buttonColours.setColor(QPalette::Button, QColor(212, 208, 200));
    m_action->setPalette(buttonColours);
    m_action->setEnabled(true);
    m_action->setAutoDefault(true);
    m_action->setFlat(false);
    m_note = new QLabel(this);
    m_note->setGeometry(20, 282, 495, 22);
    m_note->setWordWrap(true);
    m_note->setFont(dealing::FormFont(font::DealingDialogs, 8));
    // In red, as the deal dialogs say the same.
    QPalette noteColours = m_note->palette();
    noteColours.setColor(QPalette::WindowText, Qt::red);
    m_note->setPalette(noteColours);
    m_note->hide();
    m_wait = new CWaitElement(this, m_waitLabel, dealingTimings().waitAnimationMs);
    m_delayTimer = new QTimer(this);
    m_delayTimer->setSingleShot(true);
    connect(m_action, &QPushButton::clicked, this, &WizardStepFive::StartOperation);
    connect(m_delayTimer, &QTimer::timeout, this, &WizardStepFive::CancelDelayTimeout);
}

WizardStepFive::~WizardStepFive()
{
    // Cut here while this class's members still exist; QObject's own destructor would cut the
    // connections only after they are gone.
    for (const QMetaObject::Connection& c : m_shown)
        disconnect(c);
}

void WizardStepFive::ShowLabelFinalOperation()
{
    // Without a pair or a direction there is no sentence to build, and an old one must not stay on
    // the page.
    if (!m_params.instrument || m_params.operation == OpNone) {
        m_titleLabel->clear();
        return;
    }
    const QString direction = m_params.operation == OpSell ? dealing::Text("EX0143", "I want to SELL")
                                                           : dealing::Text("EX0144", "I want to BUY");
    // As the amount box shows it: no group separators.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    const QString amount = locale.toString(double(float(m_params.amount)), 'f', 0);
    m_titleLabel->setText(direction + QLatin1Char(' ') + amount + QLatin1Char(' ') + m_params.baseCurrency.toUpper() +
                          QLatin1Char(' ') + dealing::Text("EX0121", "vs.") + QLatin1Char(' ') +
                          m_params.quoteCurrency.toUpper());
}

// The set flag decides, not the value. With both limits off the default texts give "Take-profit:
// not set Stop-loss by full account balance".
void WizardStepFive::ShowCommonResultLabel()
{
    QString text = dealing::Text("EX0145", "Take-profit:") + QLatin1Char(' ');
    if (m_params.takeProfit.set)
        text += prefixOf("EX0147") + moneyOf(m_params.takeProfit.value) + QLatin1Char(' ');
    else
        text += dealing::Text("EX0146", "not set") + QLatin1Char(' ');
    text += dealing::Text("EX0148", "Stop-loss") + QLatin1Char(' ');
    if (m_params.stopLoss.set)
        text += prefixOf("EX0150") + moneyOf(m_params.stopLoss.value) + QLatin1Char('.');
    else
        text += dealing::Text("EX0149", "by full account balance");
    m_resultLabel->setText(text);
}

// Decides by the sign of workLot, not by operation; a lot of 0 takes the sell text. The caller's
// string is filled and returned, so the reference lives as long as that string.
QString& WizardStepFive::getNameOpeartionButton(QString& text)
{
    text = m_params.workLot > 0 ? dealing::Text("EX0157", "BUY at") : dealing::Text("EX0156", "SELL at");
    return text;
}

WORK_DEAL_OPEARTION WizardStepFive::currentKind() const
{
    if (!m_params.instrument)
        return WDO_NONE;
    // The parameters hold the amount without a sign, so a sale of 100000 becomes -100000 here. It
    // is compared with the position held at this moment, not with the one m_watch remembers.
    const int64_t amount = m_params.operation == OpSell ? -int64_t(m_params.amount) : int64_t(m_params.amount);
    return CShownPosition::kindOf(CShownPosition::liveHeld(m_session, m_params.instrument->id()), amount);
}

// Opening, increasing and reversing a position are charged; the remaining kinds, and WDO_NONE
// without a pair, are not.
bool WizardStepFive::chargesCommission() const
{
    const WORK_DEAL_OPEARTION kind = currentKind();
    return kind == WDO_OPEN || kind == WDO_INCREASE || kind == WDO_REVERSE;
}

// Text and commission line are set together from the live position, so that they cannot tell of
// two different kinds of deal.
void WizardStepFive::showKind()
{
    const WORK_DEAL_OPEARTION kind = currentKind();
    const int64_t held = m_params.instrument ? CShownPosition::liveHeld(m_session, m_params.instrument->id()) : 0;
    m_kindLabel->setText(CShownPosition::kindText(kind, m_params.instrument, held));
    m_commissionLabel->setVisible(chargesCommission());
}

void WizardStepFive::PositionListChanged()
{
    try {
        // Redraws the lines but does not call m_watch.watch(): the position a press is checked
        // against is not renewed from here.
        showKind();
    } catch (...) {
        logThrow("PositionListChanged");
    }
}

bool WizardStepFive::refuseChangedPosition()
{
    return m_watch.refuseChanged(this);
}

// Widened to 64 bits before the sign is turned. The limits are copied as whole pairs, so a set
// flag never parts from its value; the other fields of m_deal are left alone.
void WizardStepFive::fillDealFromParams()
{
    const int64_t amount = m_params.amount;
    m_deal.amount = m_params.operation == OpSell ? -amount : amount;
    m_deal.takeProfit = m_params.takeProfit;
    m_deal.stopLoss = m_params.stopLoss;
}

void WizardStepFive::SetStateDeal(int state)
{
    // Taken before the state is overwritten, because the notices at the end depend on the change
    // and not on the new state alone. Idle, Waiting, PriceOffered, Processing and Idle again send
    // one busy and one free notice; Idle to Idle sends neither.
    const bool wasIdle = m_dealState == Idle;
    m_dealState = state;
    switch (state) {
    case Idle:
        // An empty hook in this class, called on entering Idle and Processing, where a derived
        // page can reset its own timer.
        inicTimer();
        if (m_frame)
            m_frame->setTextAgree(m_frame->GetNext(), 0, dealing::Text("EX0106", "Continue") + QLatin1Char('>'),
                                  QString());
        m_action->show();
        if (m_frame)
            m_frame->setNextEnabled(true);
        m_action->setEnabled(true);
        m_wait->Stop();
        m_note->clear();
        m_note->hide();
        break;
    case Waiting:
        m_wait->Start();
        m_action->setEnabled(false);
        m_action->hide();
        if (m_frame)
            m_frame->setNextEnabled(false);
        break;
    case PriceOffered:
        m_wait->Stop();
        m_action->show();
        m_action->setEnabled(true);
        if (m_frame)
            m_frame->setNextEnabled(true);
        break;
    case Processing:
        // Next is not enabled or disabled here: it keeps what the state before left, and just its
        // flashing is made steady.
        inicTimer();
        m_action->setEnabled(false);
        m_action->flashStatus = FS_STEADY;
        m_action->captionSize = 12;
        if (m_frame)
            m_frame->setNextStateHit(FS_STEADY);
        m_wait->Start();
        break;
    default:
        return;
    }
    // The other dealing dialogs of the window hold still while the deal runs.
    if (wasIdle && state != Idle && m_frame)
        m_frame->setDealBusy(true);
    if (!m_session)
        return;
    if (wasIdle && state != Idle)
        m_session->SendBusyServer();
    else if (!wasIdle && state == Idle)
        m_session->SendFreeServer();
}

void WizardStepFive::StartDelay()
{
    if (!m_session)
        return;
    dealOptions::Data options;
    m_session->dealOptions().GetData(options);
    // A delay of -1 means none: no timer starts and Back stays as it is. Other negative values
    // become 0, which fires as soon as the event loop runs again.
    if (options.delay == -1)
        return;
    m_delayTimer->start(std::max(0, int(options.delay)));
    if (m_frame)
        m_frame->setPrevEnabled(false);
}

// Gives Back free whether or not the timer was running.
void WizardStepFive::StopDelay()
{
    m_delayTimer->stop();
    if (m_frame)
        m_frame->setPrevEnabled(true);
}

void WizardStepFive::CancelDelayTimeout()
{
    try {
        // The delay ending frees Back just while the price is still awaited; in another state the
        // timeout changes nothing.
        if (m_dealState == Waiting && m_frame)
            m_frame->setPrevEnabled(true);
    } catch (...) {
        logThrow("CancelDelayTimeout");
    }
}

void WizardStepFive::MessNotWorkingTime(const QString& qErrStr, int nCodeErr)
{
    try {
        // Must come before SetStateDeal(Idle), which would wipe out the Waiting state asked for
        // here. postEvent() takes ownership of the event and delivers it later from the event
        // loop, so it needs a heap object and no delete.
        if (m_dealState == Waiting && m_session && m_session->owner())
            QCoreApplication::postEvent(m_session->owner(),
                                        new events::ErrorEvent(events::NotWorkTime, qErrStr, nCodeErr, -1));
        SetStateDeal(Idle);
        m_confirmSent = 0;
    } catch (...) {
        logThrow("MessNotWorkingTime");
    }
}

// A deal still waiting goes to dealerReconnected(), which by default asks for the price again; one
// already being processed is given up. Idle and PriceOffered need nothing from a new login.
void WizardStepFive::ReInitDeal()
{
    try {
        if (m_dealState == Waiting)
            dealerReconnected();
        else if (m_dealState == Processing)
            answerLost();
    } catch (...) {
        logThrow("ReInitDeal");
    }
}

// A new dealer login: the confirmation went out on the connection before it,
// and its answer will not come on this one. Waiting on would hold the wizard,
// and every other dealing dialog with it, until the session ends. The box
// comes after the login's signal has returned, so the login goes on.
void WizardStepFive::answerLost()
{
    // Going to Idle also sends the server its free notice and brings the buttons back; the frame's
    // busy mark is dropped separately below.
    SetStateDeal(Idle);
    m_confirmSent = 0;
    if (m_frame)
        m_frame->setDealBusy(false);
    // The lambda holds this and not a copy of the session pointer, so m_session is read when the
    // box is shown.
    dealing::TellConnectionLater(this, [this] {
        dealing::ShowConnectionLost(m_session, this, dealing::ConnectionLostText());
    });
}

void WizardStepFive::showAnswerAwaited()
{
    showNote(dealing::Text("EX0392W", "The connection with the server was lost or the trade was asked to be "
                                      "cancelled while it was processed. Waiting for the dealer's answer."));
}

// Raised so that no sibling widget covers it. It stays until the state returns to Idle or the page
// is shown again while idle.
void WizardStepFive::showNote(const QString& text)
{
    m_note->setText(text);
    m_note->raise();
    m_note->show();
}

void WizardStepFive::showWidget()
{
    ShowCommonResultLabel();
    ShowLabelFinalOperation();
    // What an earlier press was told holds no more.
    if (m_dealState == Idle) {
        m_note->hide();
        // Renewed just while idle: during a running deal the remembered position and the note must
        // stay those of that deal.
        m_watch.watch(m_params.instrument);
    }
    showKind();
    if (!m_session)
        return;
    // Each connection is kept in m_shown so that hideWidget() can cut exactly these. One made here
    // without being stored would survive the hiding and double at the next showing.
    m_shown.push_back(connect(m_session, &CIdsObject::RebindInstrument, this, &WizardStepFive::PositionListChanged));
    m_shown.push_back(connect(&m_session->connection(), &CConnectSession::DataDisconnect, this,
                              &WizardStepFive::DisconnectDlS));
    m_shown.push_back(connect(m_session, &CIdsObject::DealerServerIsConnect, this, &WizardStepFive::ReInitDeal));
    m_shown.push_back(connect(m_session, &CIdsObject::NotWorkingTime, this, &WizardStepFive::MessNotWorkingTime));
}

void WizardStepFive::hideWidget()
{
    for (const QMetaObject::Connection& c : m_shown)
        disconnect(c);
    m_shown.clear();
}

void WizardStepFive::showEvent(QShowEvent* event)
{
    try {
        // Restoring a minimised window is spontaneous and skips this; hideEvent() skipped the
        // minimising too, so the connections are still in place.
        if (!event->spontaneous()) {
            // Never two ears on one signal, however often the page shows.
            hideWidget();
            showWidget();
        }
        CWizardStepWidget::showEvent(event);
    } catch (...) {
        logThrow("showEvent");
    }
}

void WizardStepFive::hideEvent(QHideEvent* event)
{
    try {
        // A spontaneous hide leaves a running deal and its connections untouched, so answers still
        // arrive while the window is minimised.
        if (!event->spontaneous() && !isVisible()) {
            // Only a stopped session hides the page while its deal runs (the
            // frame has asked the server to drop it): the page starts free at
            // its next showing and the server is not held.
            if (m_dealState != Idle)
                SetStateDeal(Idle);
            hideWidget();
        }
        CWizardStepWidget::hideEvent(event);
    } catch (...) {
        logThrow("hideEvent");
    }
}
} // namespace gui
