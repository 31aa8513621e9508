/*
 * Asks the server to raise the account balance by a typed amount and stays open for the answer. A
 * press of OK passes the checks on the amount and the connection, sends the new total through the
 * session and moves to sdWaiting; the session's signals then end the dialog through
 * ConfirmChangeDepo, RejectChangeDepo or CancelOperation. m_state decides which controls are
 * enabled, and m_ending lets only the first of these endings run. Both are read again before the
 * request goes out, since other slots can run while a notice is up.
 */
#include "modules/dealing/window/addmoneydlg.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/deal/dealerline.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/moneyfield.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/widgets/focusback.h"
#include "modules/dealing/widgets/guarded.h"

#include <QLabel>
#include <QPushButton>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this helper stands outside gui and the
// constructor calls it.
static void initTopUpResources()
{
    Q_INIT_RESOURCE(dealing);
}

namespace gui {
AddMoneyDlg::AddMoneyDlg(CIdsObject* session, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                  Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint),
      m_session(session)
{
    initTopUpResources();
    // The fixed positions below belong to this width: the buttons span 40 to 140 and 160 to 260,
    // which leaves 40 on either side.
    setFixedSize(300, 105);
    setWindowIcon(QIcon(QStringLiteral(":/zezedev.png")));
    QPalette white = palette();
    white.setBrush(QPalette::All, backgroundRole(), QBrush(Qt::white));
    setPalette(white);
    setAutoFillBackground(true);

    m_caption = new QLabel(dealing::Text("EX0452", "Replenish Demo Account, $"), this);
    m_caption->setGeometry(10, 10, 280, 20);
    m_caption->setAlignment(Qt::AlignCenter);

    m_amount = new CMoneyField(MaximumAmount, this);
    m_amount->setGeometry(50, 40, 200, 20);
    m_amount->setAmountText(QStringLiteral("0"));
    m_amount->setAlignment(Qt::AlignRight);
    m_amount->setFocusPolicy(Qt::StrongFocus);

    m_ok = new QPushButton(dealing::Text("C0049Ok", "OK"), this);
    m_ok->setGeometry(40, 70, 100, 25);
    m_ok->setDefault(true);
    // With Tab focus only, a mouse click on a button does not take the focus from the amount
    // field.
    m_ok->setFocusPolicy(Qt::TabFocus);

    m_cancel = new QPushButton(dealing::Text("C0007Cancel", "Cancel"), this);
    m_cancel->setGeometry(160, 70, 100, 25);
    m_cancel->setFocusPolicy(Qt::TabFocus);

    setTabOrder(m_amount, m_ok);
    setTabOrder(m_ok, m_cancel);
    ReshowCaption();

    // Connected after the field received its "0", so that text does not run CheckChangedText;
    // SetState(sdReady) below sets the first state instead.
    connect(m_amount, &QLineEdit::textChanged, this, &AddMoneyDlg::CheckChangedText);
    connect(m_ok, &QPushButton::clicked, this, &AddMoneyDlg::StartAddDepo);
    connect(m_cancel, &QPushButton::clicked, this, &AddMoneyDlg::CancelProcess);
    // Without a session the dialog can still be shown, but StartAddDepo then returns at its first
    // check and nothing is sent.
    if (session) {
        connect(session, &CIdsObject::RebindInstrument, this, &AddMoneyDlg::ReInitDeal);
        connect(session, &CIdsObject::ChangeDepoConfirm, this, &AddMoneyDlg::ConfirmChangeDepo);
        connect(session, &CIdsObject::ServerReject, this, &AddMoneyDlg::RejectChangeDepo);
        connect(session, &CIdsObject::StopSession, this, &AddMoneyDlg::CancelOperation);
    }
    SetState(sdReady);
}

void AddMoneyDlg::ReshowCaption()
{
    IDealingHost* host = dealing::Host();
    if (host && host->Mode() == 1)
        setWindowTitle(dealing::Text("EX0444", "GAME MODE") + QStringLiteral("! ") +
                       dealing::Text("EX0239", "Changing account balance"));
    else
        setWindowTitle(dealing::Text("EX0453", "Replenish Demo Account"));
}

void AddMoneyDlg::SetState(stateDepo state)
{
    m_state = state;
    switch (state) {
    case sdEmpty:
        m_amount->setEnabled(true);
        m_ok->setEnabled(false);
        break;
    case sdReady:
        m_amount->setEnabled(true);
        m_ok->setEnabled(true);
        break;
    case sdWaiting:
        // Locked until the answer, so the amount on show stays the one asked for and OK cannot
        // send a second request. Cancel is left enabled as the way out.
        m_amount->setEnabled(false);
        m_ok->setEnabled(false);
        break;
    }
}

void AddMoneyDlg::showEvent(QShowEvent* event)
{
    // With the whole text selected, the first digit typed replaces the initial "0" and is not
    // added to it.
    dealing::Guarded("gui::AddMoneyDlg::showEvent", [this] { m_amount->selectAll(); });
    QDialog::showEvent(event);
}

void AddMoneyDlg::CheckChangedText(const QString& text)
{
    dealing::Guarded("gui::AddMoneyDlg::CheckChangedText", [this, &text] {
        // A text change during the wait must not enable OK again. Otherwise an emptied field gives
        // sdEmpty and a text such as "5" gives sdReady.
        if (m_state != sdWaiting)
            SetState(text.isEmpty() ? sdEmpty : sdReady);
    });
}

void AddMoneyDlg::StartAddDepo()
{
    dealing::Guarded("gui::AddMoneyDlg::StartAddDepo", [this] {
        // CheckChangedText enables OK for any text that is not empty, blanks included, so the
        // trimmed text is tested here.
        if (m_amount->text().trimmed().isEmpty() || !m_session || m_state == sdWaiting || m_ending)
            return;
        // The trader hears of what the field did not take before anything
        // goes out; inside the notice's loop the session may stop or the
        // dialog end.
        // After a notice that names the field, the trader's next keys mend it.
        if (m_amount->refuseUnusable(m_session.data(), this, dealing::Text("EXM003", "Top-up amount"))) {
            CFocusBack::backToNamed(m_amount);
            return;
        }
        double amount = 0;
        if (!m_amount->readAmount(&amount) || !m_session || m_state == sdWaiting || m_ending)
            return;
        // The dealer would book a line of $0.00 and the dialog would report
        // a change that is none.
        if (amount == 0) {
            dealing::TellOwnNotice(m_session.data(), this, dealing::Text("EXM003", "Top-up amount"),
                                   dealing::Text("EXM004", "A top-up of 0 changes nothing.") + QLatin1Char(' ') +
                                       dealing::Text("EXL008", "Nothing was sent."));
            CFocusBack::backToNamed(m_amount);
            return;
        }
        // The same conditions are tested once more after the call: a session gone or an ending
        // begun in the meantime must not be followed by a request.
        if (dealing::RefuseUnreachable(m_session.data(), this) || !m_session || m_state == sdWaiting || m_ending)
            return;
        // The request carries a total, not a difference: a balance of 250.50 and a typed 1000 ask
        // for 1250.50.
        const double balance = double(float(m_session->userInfo().balance));
        m_requested = float(roundFloat(amount + balance, 2));
        m_session->ChangeVirtualDepo(m_requested);
        SetState(sdWaiting);
    });
}

// Packet 162 sets the balance outright: after a reconnection the request is
// sent again with the balance asked for the first time, since the server may
// have applied it already and the session's balance then includes the amount.
void AddMoneyDlg::ReInitDeal()
{
    dealing::Guarded("gui::AddMoneyDlg::ReInitDeal", [this] {
        // With a balance of 250 and a top-up of 1000 the repeat asks for 1250 again. Adding anew
        // to a balance that is already 1250 would ask for 2250.
        if (m_state == sdWaiting && m_session && !m_ending)
            m_session->ChangeVirtualDepo(m_requested);
    });
}

void AddMoneyDlg::ConfirmChangeDepo()
{
    dealing::Guarded("gui::AddMoneyDlg::ConfirmChangeDepo", [this] {
        if (m_ending)
            return;
        // This has to come before runModal: the form runs an event loop in which StopSession or a
        // second confirmation can arrive, and either would close the dialog under the form.
        m_ending = true;
        // The request is answered, so the state leaves sdWaiting, and OK stays disabled while the
        // form is up.
        SetState(sdEmpty);
        CMyFormMessage form(m_session.data(), FMS_SUCCESS, -1,
                            dealing::Text("EX0291", "The account balance has been changed."), QString(), this);
        dealing::runModal(form);
        accept();
    });
}

void AddMoneyDlg::RejectChangeDepo(int, const QString& text, int packetType)
{
    dealing::Guarded("gui::AddMoneyDlg::RejectChangeDepo", [this, &text, packetType] {
        // ServerReject also reports other packets; only a refusal of 162, the balance request,
        // ends this dialog.
        if (packetType != 162 || m_ending)
            return;
        m_ending = true;
        CMyFormMessage form(m_session.data(), FMS_ERROR, -1, dealing::ServerText{text}, QString(), this);
        dealing::runModal(form);
        reject();
    });
}

void AddMoneyDlg::CancelProcess()
{
    // The 0 is a mere filler: CancelOperation does not read its argument, which is there to fit
    // the StopSession signal.
    dealing::Guarded("gui::AddMoneyDlg::CancelProcess", [this] { CancelOperation(0); });
}

void AddMoneyDlg::CancelOperation(int)
{
    dealing::Guarded("gui::AddMoneyDlg::CancelOperation", [this] {
        if (m_ending)
            return;
        m_ending = true;
        // The session is told only of a request still waiting for its answer; before any request
        // there is nothing to call off and the dialog just closes.
        if (m_state == sdWaiting && m_session)
            m_session->setCancelOperation();
        reject();
    });
}
} // namespace gui
