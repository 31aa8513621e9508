/*
 * Sends the session a request to change the dealing type and turns what follows into one event for
 * the parent window. The constructor lays out the dialog and connects the signals; StartChange()
 * then sends the request and starts the animation and the timeout. Acceptance, refusal, session
 * stop, lost dealer connection and timeout each have a slot, which returns early once m_ended is
 * set and otherwise ends in finish(). finish() posts the event and closes the dialog, and
 * closeEvent() cuts the connections, so one dialog serves one request.
 */
#include "modules/dealing/deal/switchparam.h"

#include "modules/dealing/dealinghost.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/deal/waitelement.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPalette>
#include <QShortcut>
#include <QTimer>

#include <algorithm>

namespace switc_param {

CSwitchparam::CSwitchparam(CIdsObject* session, const market_ranges::CMarketRanges& current,
                           const market_ranges::CMarketRanges& requested, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_session(session), m_current(current), m_requested(requested), m_receiver(parent)
{
    QPalette white = palette();
    // Set for all three colour groups, so the dialog stays white when it loses the focus or is
    // disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        white.setColor(group, backgroundRole(), Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    m_text = new QLabel(this);
    m_text->setText(dealing::Text("EX0461", "Changing dealing type. Please wait..."));
    // The layout follows the width of the translated text. With w = 200 the animation covers x 220
    // to 252, and the dialog is at least w + 62 = 262 wide, which leaves a margin of 10.
    const int w = m_text->fontMetrics().horizontalAdvance(m_text->text());
    m_text->setGeometry(10, 20, w, 20);
    m_animation = new QLabel(this);
    m_animation->setGeometry(w + 20, 14, 32, 32);
    m_wait = new CWaitElement(this, m_animation, dealingTimings().waitAnimationMs);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);

    setFixedSize(std::max(minimumSizeHint().width(), w + 62), std::max(minimumSizeHint().height(), 60));
    // The dialog must not take Escape as a refusal while the dealer decides.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &CSwitchparam::OnEscape);
    setAttribute(Qt::WA_WState_Polished);

    if (m_session) {
        // Connected here, before StartChange() sends anything, so that an early answer finds its
        // slot.
        connect(m_session, &CIdsObject::ServerRejectInstant, this, &CSwitchparam::MyPositionReject);
        connect(m_session, &CIdsObject::ChangeTypeDeal, this, &CSwitchparam::ChangedTypeDeal);
        connect(m_session, &CIdsObject::StopSession, this, &CSwitchparam::WndStopSession);
        connect(&m_session->connection(), &CConnectSession::DealerDisconnect, this, &CSwitchparam::DisconnectDlS);
    }
    connect(m_timer, &QTimer::timeout, this, &CSwitchparam::closeTimer);
}

CSwitchparam::~CSwitchparam() = default;

void CSwitchparam::StartChange()
{
    // Without a session nothing is sent, but the timer still runs, and closeTimer() ends the
    // dialog.
    if (m_session)
        m_session->SwitchDealType(m_requested);
    m_wait->Start();
    m_timer->start(dealingTimings().switchWaitMs);
}

// Takes over the event, which must come from new: postEvent() hands it to Qt's queue, and without
// a receiver it is deleted here. It does not test m_ended itself; the callers do that first.
void CSwitchparam::finish(QEvent* event)
{
    // Set before close(), so that a signal arriving while the dialog closes finds the ending
    // already taken.
    m_ended = true;
    m_wait->Stop();
    if (m_receiver)
        QCoreApplication::postEvent(m_receiver, event);
    else
        delete event;
    close();
}

void CSwitchparam::ChangedTypeDeal(const market_ranges::CMarketRanges&)
{
    // Qt does not support exceptions that leave a slot or an event handler, so they are caught and
    // logged here.
    try {
        m_timer->stop();
        if (m_ended)
            return;
        finish(new events::SwitchedEvent(events::Switched, dealing::Text("EX0455", "Dealing type"),
                                         dealing::Text("EX0463", "Dealing type successfully changed")));
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CSwitchparam::ChangedTypeDeal>"), 0);
    }
}

void CSwitchparam::MyPositionReject(const CReject& reject)
{
    try {
        m_timer->stop();
        if (m_ended)
            return;
        // The box shows the text of the reject itself; only the caption is the dialog's own.
        finish(new events::SwitchedEvent(events::SwitchFailed, dealing::Text("EX0455", "Dealing type"), reject.text));
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CSwitchparam::MyPositionReject>"), 0);
    }
}

// The dealer never answered: both connections start again, so that the
// session learns the mode in force from the next login. The restart drops
// the dealer connection itself; that drop is not a second ending.
void CSwitchparam::closeTimer()
{
    try {
        m_timer->stop();
        if (m_ended)
            return;
        // Set before Restart() and not left to finish(): the dealer connection drops during the
        // restart, and DisconnectDlS() would otherwise post SwitchFailed for it.
        m_ended = true;
        if (m_session)
            m_session->Restart();
        // SwitchEnded travels as a plain QEvent with no caption or message, so a receiver must
        // look at the type before it casts to SwitchedEvent.
        finish(new QEvent(QEvent::Type(events::SwitchEnded)));
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CSwitchparam::closeTimer>"), 0);
    }
}

void CSwitchparam::WndStopSession(int)
{
    try {
        m_timer->stop();
        if (m_ended)
            return;
        finish(new QEvent(QEvent::Type(events::SwitchEnded)));
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CSwitchparam::WndStopSession>"), 0);
    }
}

// A session that stops closes its connections before it says so: that
// drop is the stop, not a lost connection.
void CSwitchparam::DisconnectDlS()
{
    try {
        m_timer->stop();
        if (m_ended)
            return;
        // An idle session means a stop: the dialog ends without texts. In any other state the
        // trader is told that the connection was lost.
        if (m_session && m_session->GetStateIds() == CIdsObject::StateIdle) {
            finish(new QEvent(QEvent::Type(events::SwitchEnded)));
            return;
        }
        finish(new events::SwitchedEvent(
            events::SwitchFailed, dealing::Text("EX0455", "Dealing type"),
            dealing::Text("EX0462",
                          "Connection was lost during the operation. Please close this trading session "
                          "and re-login to your account.")));
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CSwitchparam::DisconnectDlS>"), 0);
    }
}

// Empty because the shortcut only has to take the key: Escape then never reaches QDialog, which
// would reject the dialog.
void CSwitchparam::OnEscape()
{
}

// After any ending, and after the trader's own close, no later answer may
// reach the dialog.
void CSwitchparam::closeEvent(QCloseEvent* event)
{
    try {
        // Undoes the constructor's session connections one by one; a signal connected there needs
        // its disconnect here too. Nothing connects them again, so a closed dialog cannot be
        // started a second time.
        if (m_session) {
            disconnect(m_session, &CIdsObject::ServerRejectInstant, this, &CSwitchparam::MyPositionReject);
            disconnect(m_session, &CIdsObject::ChangeTypeDeal, this, &CSwitchparam::ChangedTypeDeal);
        }
        disconnect(m_timer, &QTimer::timeout, this, &CSwitchparam::closeTimer);
        m_timer->stop();
        if (m_session) {
            disconnect(m_session, &CIdsObject::StopSession, this, &CSwitchparam::WndStopSession);
            disconnect(&m_session->connection(), &CConnectSession::DealerDisconnect, this,
                       &CSwitchparam::DisconnectDlS);
        }
        QDialog::closeEvent(event);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CSwitchparam::closeEvent>"), 0);
    }
}

} // namespace switc_param
