/*
 * Asks for a new account balance, sends it through the session and waits for the answer. The state
 * steers the dialog: typing moves it between empty and ready, a press on Change that passes the
 * checks makes it waiting, and the session's signals end the wait. A confirmation accepts the
 * dialog, a refusal returns it to editing, and Cancel or a stopped session rejects it. With a null
 * session the dialog still opens, but nothing is connected and nothing is sent.
 */
#include "modules/dealing/account/mychangedeposit.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/dealerline.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/deal/moneyfield.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/widgets/focusback.h"
#include "modules/dealing/widgets/guarded.h"

#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {
// The deposit request's packet type, as the server's rejects name it.
constexpr int ChangeDepoPacket = 162;
} // namespace

CMyChangeDeposit::CMyChangeDeposit(CIdsObject* session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_session(session)
{
    setObjectName(QStringLiteral("CMyChangeDeposit"));
    // Must come first: SetState and languageChange use the widgets it creates.
    initWidgetData();
    SetState(sdReady);
    // Fills in the proposed amount, which fires textChanged and so sets the state once more
    // through CheckChangedText.
    languageChange();
    if (m_session) {
        connect(m_session, &CIdsObject::ChangeDepoConfirm, this, &CMyChangeDeposit::ConfirmChangeDepo);
        connect(m_session, &CIdsObject::ServerReject, this, &CMyChangeDeposit::RejectChangeDepo);
        connect(m_session, &CIdsObject::StopSession, this, &CMyChangeDeposit::CancelDialog);
        connect(m_session, &CIdsObject::RebindInstrument, this, &CMyChangeDeposit::ReInitDeal);
    }
    // Comes after the resize in initWidgetData, so the size frozen is the final one.
    setFixedSize(size());
}

void CMyChangeDeposit::initWidgetData()
{
    dealing::pages::MakeWhite(this);
    setFont(dealing::FormFont(font::elementCode(11), 9));
    m_prompt = dealing::pages::MakeLabel(this, QRect(20, 3, 370, 49), 12, dealing::pages::Left);
    m_prompt->setAlignment(Qt::AlignCenter);
    m_prompt->setWordWrap(true);
    m_amount = new CMoneyField(MaxDeposit, this);
    m_amount->setGeometry(154, 57, 104, 20);
    m_amount->setAlignment(Qt::AlignRight);
    m_amount->setFocusPolicy(Qt::StrongFocus);
    m_recommended = dealing::pages::MakeLabel(this, QRect(20, 86, 370, 16), 10, dealing::pages::Left, Qt::black);
    m_warning = dealing::pages::MakeLabel(this, QRect(20, 110, 370, 86), 10, dealing::pages::LeftCentred, Qt::black);
    m_warning->setWordWrap(true);
    m_change = new QPushButton(this);
    m_change->setGeometry(103, 215, 214, 26);
    m_change->setFocusPolicy(Qt::TabFocus);
    m_change->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setGeometry(144, 250, 133, 26);
    m_cancel->setFocusPolicy(Qt::TabFocus);
    resize(QSize(411, 293).expandedTo(minimumSizeHint()));
    connect(m_amount, &QLineEdit::textChanged, this, &CMyChangeDeposit::CheckChangedText);
    connect(m_change, &QPushButton::clicked, this, &CMyChangeDeposit::StartChangeDepo);
    connect(m_cancel, &QPushButton::clicked, this, &CMyChangeDeposit::CancelClicked);
}

// One unit is 10000 of the position's amount and asks for 100; the sign of the amount does not
// matter. Losses are added, while profits are left out and do not offset them. Amounts of 100000
// and 250000, the first losing 50, give 10 + 25 = 35 units, so 3500 + 50 = 3550. A single 50000
// without loss gives 500, which is raised to 1000. No session gives 1000 as well.
float CMyChangeDeposit::GetMinRecDepo() const
{
    float units = 0;
    float losses = 0;
    if (m_session)
        for (const CPositionNlf& position : m_session->getDataPos().live()) {
            units += float(std::fabs(roundFloat(double(position.amount) / 10000.0, 1)));
            if (position.profit < 0)
                losses += std::fabs(position.profit);
        }
    const float recommended = units * 10000.0f / 100.0f + losses;
    return recommended < 1000.0f ? 1000.0f : recommended;
}

void CMyChangeDeposit::ReshowCaption()
{
    setWindowTitle(dealing::pages::Caption(dealing::Text("EX0239", "Changing account balance")));
}

void CMyChangeDeposit::languageChange()
{
    setWindowIcon(QIcon(QStringLiteral(":/zezedev.png")));
    ReshowCaption();
    m_prompt->setText(dealing::Text("EX0240", "I want to change account balance to"));
    m_change->setText(dealing::Text("EX0243", "Change"));
    m_cancel->setText(dealing::Text("EX0244", "Cancel"));
    m_warning->setText(dealing::Text("EX0242",
                                     "When setting an account size less than the recommended level, "
                                     "opened positions may be forced to close automatically or a "
                                     "restriction can be set on opening new positions."));
    // Rounded to a whole number, so 3550.6 is proposed as 3551.
    const QString number = QString::asprintf("%.0f", double(GetMinRecDepo()));
    IDealingHost* host = dealing::Host();
    const QString sign = QStringLiteral("$");
    // Language kind 0 puts the sign in front, as in $3550; other kinds, and a missing host, give
    // 3550$.
    const bool signAfter = !host || host->LanguageKind() != 0;
    m_recommended->setText(dealing::Text("EX0241", "Recommended account size from:") + QLatin1Char(' ') +
                           (signAfter ? number + sign : sign + number));
    m_amount->setAmountText(number);
}

void CMyChangeDeposit::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        dealing::Guarded("CMyChangeDeposit::languageChange", [this] { languageChange(); });
    QDialog::changeEvent(event);
}

void CMyChangeDeposit::showEvent(QShowEvent* event)
{
    // With the whole proposal selected, the first key typed replaces it.
    m_amount->selectAll();
    QDialog::showEvent(event);
}

void CMyChangeDeposit::SetState(stateDepo state)
{
    m_state = state;
    // An empty field stays editable, as only waiting locks it, whereas the button needs the ready
    // state.
    m_amount->setEnabled(state != sdWaiting);
    m_change->setEnabled(state == sdReady);
}

// Any text but an empty one: a press on Change tells what the field did
// not take, or that it cannot be read, rather than leaving the trader at a
// button that does nothing.
bool CMyChangeDeposit::TestText() const
{
    return !m_amount->text().trimmed().isEmpty();
}

void CMyChangeDeposit::CheckChangedText(const QString&)
{
    dealing::Guarded("CMyChangeDeposit::CheckChangedText", [this] {
        // A text change during the wait must not alter the state, or the field and button would
        // unlock with a request still out.
        if (m_state != sdWaiting)
            SetState(TestText() ? sdReady : sdEmpty);
    });
}

void CMyChangeDeposit::StartChangeDepo()
{
    dealing::Guarded("CMyChangeDeposit::StartChangeDepo", [this] {
        if (!TestText() || !m_session || m_state == sdWaiting)
            return;
        // The trader hears of what the field did not take before anything
        // goes out; inside the notice's loop the session may stop or the
        // dialog end.
        // After a notice that names the field, the trader's next keys mend it.
        if (m_amount->refuseUnusable(m_session, this, dealing::Text("EX0239", "Changing account balance"))) {
            CFocusBack::backToNamed(m_amount);
            return;
        }
        double amount = 0;
        // The state is tested again after each call that may open a box, since other signals can
        // arrive in the box's event loop. Both ends of the range pass: 0 and 70000000 are sent,
        // 70000001 is not.
        if (!m_amount->readAmount(&amount) || amount < 0 || amount > MaxDeposit || !m_session || m_state == sdWaiting)
            return;
        if (dealing::RefuseUnreachable(m_session, this) || m_state == sdWaiting)
            return;
        // The amount and the state are set before the call, so an answer arriving within it finds
        // the dialog waiting. ReInitDeal later resends this stored amount.
        m_pending = float(amount);
        SetState(sdWaiting);
        m_session->ChangeVirtualDepo(m_pending);
    });
}

// A new position list while waiting: the request goes out again, as it was.
void CMyChangeDeposit::ReInitDeal()
{
    dealing::Guarded("CMyChangeDeposit::ReInitDeal", [this] {
        if (m_state == sdWaiting && m_session)
            m_session->ChangeVirtualDepo(m_pending);
    });
}

void CMyChangeDeposit::ConfirmChangeDepo()
{
    dealing::Guarded("CMyChangeDeposit::ConfirmChangeDepo", [this] {
        // Leaves the waiting state before the box opens: a rebind signal during the box then sends
        // nothing again, and a stopped session does not cancel a request already answered.
        SetState(sdEmpty);
        CMyFormMessage form(m_session, FMS_SUCCESS, 0, dealing::Text("EX0291", "The account balance has been changed."),
                            QString(), this);
        dealing::runModal(form);
        accept();
    });
}

// Only the refusal's box closes: the trader reads why (a balance above the
// server's top, say) and corrects the amount in the dialog still open,
// rather than typing the next one into whatever window lies below.
void CMyChangeDeposit::RejectChangeDepo(int, const QString& text, int kind)
{
    dealing::Guarded("CMyChangeDeposit::RejectChangeDepo", [&] {
        // ServerReject serves other requests too; one that names another packet type is not this
        // dialog's and changes nothing here.
        if (kind != ChangeDepoPacket)
            return;
        // Unlocks the field, without which the setFocus below would have no effect on a disabled
        // widget.
        SetState(TestText() ? sdReady : sdEmpty);
        CMyFormMessage form(m_session, FMS_ERROR, 0, dealing::ServerText{text}, QString(), this);
        dealing::runModal(form);
        m_amount->setFocus();
        m_amount->selectAll();
    });
}

void CMyChangeDeposit::CancelClicked()
{
    // The number is only a filler: CancelDialog does not read its reason, so the button and a
    // stopped session take the same path.
    CancelDialog(0);
}

void CMyChangeDeposit::CancelDialog(int)
{
    dealing::Guarded("CMyChangeDeposit::CancelDialog", [this] {
        // Only a request still on its way has to be called off; in the other states closing is
        // enough.
        if (m_state == sdWaiting && m_session)
            m_session->setCancelOperation();
        reject();
    });
}
