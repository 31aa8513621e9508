/*
 * Changes the login password: the trader types the current password and the new one twice, the
 * dialog checks them locally, sends the new one and waits. The state is incomplete while a field
 * is blank, ready when all are filled, and waiting while a request is out. The new password is
 * kept in m_pending during the wait, and on success it becomes the session's login password.
 * Success, refusal, a renewed login, Cancel and a stopped session all end by closing the dialog.
 */
#include "modules/dealing/account/mychangepassword.h"

#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/dealerline.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/widgets/guarded.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The password-change request's packet type, as the server's rejects name it.
constexpr int ChangePasswordPacket = 161;

// Shared by every dialog of the process and only ever widened, so that a
// language with longer labels keeps its room in the dialogs opened later.
struct PasswordLayout
{
    // Labels start at 10 and so end at 150. Edits run from 163 to 307, inside the usual dialog
    // width of 321.
    int labelWidth = 140;
    int editLeft = 163;
    int editWidth = 144;
};
// Returns a reference to the one static object, so what AdjustContentSize writes is seen by the
// dialogs built afterwards.
PasswordLayout& sharedLayout()
{
    static PasswordLayout shared;
    return shared;
}
} // namespace

CMyChangePassword::CMyChangePassword(CIdsObject* session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_session(session)
{
    setObjectName(QStringLiteral("CMyChangePassword"));
    initWidgetData();
    SetState(spIncomplete);
    languageChange();
    if (m_session) {
        connect(m_session, &CIdsObject::DealerServerIsConnect, this, &CMyChangePassword::ReInitDeal);
        connect(m_session, &CIdsObject::ChangePasswordOk, this, &CMyChangePassword::PasswordChange);
        connect(m_session, &CIdsObject::ServerReject, this, &CMyChangePassword::PasswordChangeFailed);
        connect(m_session, &CIdsObject::StopSession, this, &CMyChangePassword::CloseSession);
    }
    setFixedSize(size());
}

void CMyChangePassword::initWidgetData()
{
    dealing::pages::MakeWhite(this);
    setFont(dealing::FormFont(font::elementCode(11), 9));
    auto edit = [this] {
        auto* line = new QLineEdit(this);
        line->setEchoMode(QLineEdit::Password);
        line->setFocusPolicy(Qt::StrongFocus);
        return line;
    };
    m_currentLabel = new QLabel(this);
    m_current = edit();
    m_newLabel = new QLabel(this);
    m_newLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_new = edit();
    m_confirmLabel = new QLabel(this);
    m_confirm = edit();
    m_change = new QPushButton(this);
    m_change->setFocusPolicy(Qt::TabFocus);
    m_change->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setFocusPolicy(Qt::TabFocus);
    SetContentGeometry();
    // The labels need their texts before AdjustContentSize can measure them.
    languageChange();
    resize(QSize(321, 169).expandedTo(minimumSizeHint()));
    // Needs the final dialog width, so it follows the resize; the second SetContentGeometry then
    // moves the widgets to the widened layout.
    AdjustContentSize();
    SetContentGeometry();
    for (QLineEdit* line : {m_current, m_new, m_confirm})
        connect(line, &QLineEdit::textChanged, this, &CMyChangePassword::CheckChangedText);
    connect(m_change, &QPushButton::clicked, this, &CMyChangePassword::StartChangePasst);
    connect(m_cancel, &QPushButton::clicked, this, &CMyChangePassword::CancelDialog);
    setTabOrder(m_current, m_new);
    setTabOrder(m_new, m_confirm);
}

void CMyChangePassword::SetContentGeometry()
{
    const PasswordLayout& l = sharedLayout();
    m_currentLabel->setGeometry(10, 9, l.labelWidth, 20);
    m_current->setGeometry(l.editLeft, 9, l.editWidth, 20);
    m_newLabel->setGeometry(10, 34, l.labelWidth, 20);
    m_new->setGeometry(l.editLeft, 34, l.editWidth, 20);
    m_confirmLabel->setGeometry(10, 59, l.labelWidth, 20);
    m_confirm->setGeometry(l.editLeft, 59, l.editWidth, 20);
    m_change->setGeometry(19, 95, 283, 26);
    m_cancel->setGeometry(46, 130, 228, 26);
}

// Labels wider than the room left for them push the edits right; the edits
// then end 10 pixels before the dialog's right border.
void CMyChangePassword::AdjustContentSize()
{
    // With a widest label of 180 in a dialog 321 wide, labelWidth becomes 180; 180 + 20 = 200
    // exceeds 163, so the edits start at 200 and get 320 - 9 - 200 = 111 pixels. With a widest of
    // 140 the sum is 160 and nothing moves.
    int widest = 0;
    for (const QLabel* label : {m_currentLabel, m_newLabel, m_confirmLabel})
        widest = qMax(widest, label->fontMetrics().horizontalAdvance(label->text()));
    PasswordLayout& l = sharedLayout();
    l.labelWidth = qMax(l.labelWidth, widest);
    if (widest + 20 > l.editLeft) {
        l.editLeft = widest + 20;
        l.editWidth = (width() - 1) - 9 - l.editLeft;
    }
}

void CMyChangePassword::ReshowCaption()
{
    setWindowTitle(dealing::pages::Caption(dealing::Text("EX0233", "Changing password")));
}

void CMyChangePassword::languageChange()
{
    setWindowIcon(QIcon(QStringLiteral(":/zezedev.png")));
    ReshowCaption();
    m_currentLabel->setText(dealing::Text("EX0234", "Current password:"));
    m_confirmLabel->setText(dealing::Text("EX0236", "Confirm:"));
    m_newLabel->setText(dealing::Text("EX0235", "New password:"));
    m_change->setText(dealing::Text("EX0237", "Change"));
    m_cancel->setText(dealing::Text("EX0238", "Cancel"));
}

void CMyChangePassword::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        dealing::Guarded("CMyChangePassword::languageChange", [this] { languageChange(); });
    QDialog::changeEvent(event);
}

void CMyChangePassword::SetState(statePass state)
{
    m_state = state;
    // During the wait the fields are locked, so the texts stay as they were sent.
    const bool editable = state != spWaiting;
    for (QLineEdit* line : {m_current, m_new, m_confirm})
        line->setEnabled(editable);
    m_change->setEnabled(state == spReady);
}

bool CMyChangePassword::TestText() const
{
    // Fields holding only blanks count as empty. Whether the two new passwords match is not looked
    // at until Change is pressed.
    return !m_current->text().trimmed().isEmpty() && !m_new->text().trimmed().isEmpty() &&
        !m_confirm->text().trimmed().isEmpty();
}

void CMyChangePassword::limitText(QLineEdit* edit, const QString& text)
{
    // Blanks are trimmed before the cut, so leading ones take no room from the password. setText
    // fires textChanged again, but the text is then within the limit and the second round ends
    // here.
    if (text.size() > MaxPasswordLength)
        edit->setText(text.trimmed().left(MaxPasswordLength));
}

void CMyChangePassword::CheckChangedText(const QString& text)
{
    dealing::Guarded("CMyChangePassword::CheckChangedText", [&] {
        // sender() is the edit whose text changed; limitText needs it because one slot serves all
        // three fields.
        if (auto* edit = qobject_cast<QLineEdit*>(sender()))
            limitText(edit, text);
        if (m_state != spWaiting)
            SetState(TestText() ? spReady : spIncomplete);
    });
}

// Used for errors found before anything is sent. It returns once the box is closed, and the dialog
// stays open with its texts for another try.
void CMyChangePassword::showError(int code, const QString& text)
{
    CMyFormMessage form(m_session, FMS_ERROR, code, text, dealing::Text("EX0386", "Error"), this);
    dealing::runModal(form);
}

void CMyChangePassword::StartChangePasst()
{
    dealing::Guarded("CMyChangePassword::StartChangePasst", [this] {
        if (!m_session || m_state != spReady)
            return;
        if (dealing::RefuseUnreachable(m_session, this))
            return;
        // Trimmed like the confirmation below, so blanks around either entry do not count as a
        // difference.
        const QString current = m_current->text().trimmed();
        const QString next = m_new->text().trimmed();
        // The session compares the current password itself; a wrong one ends the press without a
        // request to the server.
        if (!m_session->IsLoginPassword(current)) {
            showError(0, dealing::Text("EX0288", "You have entered an invalid password!"));
            return;
        }
        if (next != m_confirm->text().trimmed()) {
            showError(0, dealing::Text("EX0289", "New password doesn't match!"));
            return;
        }
        forgetPending();
        // Stored, with the state set, before the request goes out: PasswordChange ignores an
        // answer that finds the dialog not waiting or m_pending empty.
        m_pending = next;
        SetState(spWaiting);
        // The byte array is a temporary that lives until the end of this statement, so the pointer
        // is good only during the call.
        m_session->ChangePassword(next.toLocal8Bit().constData());
    });
}

void CMyChangePassword::PasswordChange()
{
    dealing::Guarded("CMyChangePassword::PasswordChange", [this] {
        // Only the answer to this dialog's own request changes the password.
        if (m_state != spWaiting || m_pending.isEmpty())
            return;
        // Must come before forgetPending, which empties the text handed over here.
        if (m_session)
            m_session->SetLoginPassword(m_pending);
        // Done before the box opens, so a second confirmation arriving while it stands fails the
        // test on m_pending above.
        forgetPending();
        CMyFormMessage form(m_session, FMS_SUCCESS, 0, dealing::Text("EX0290", "Password has been changed"), QString(),
                            this);
        dealing::runModal(form);
        SetState(spIncomplete);
        accept();
    });
}

void CMyChangePassword::forgetPending()
{
    // Overwrites the characters before the buffer is let go, as clear alone would leave them in
    // freed memory. QString detaches a shared buffer before writing, so a copy passed on earlier
    // keeps its text.
    m_pending.fill(QChar(0));
    m_pending.clear();
}

void CMyChangePassword::PasswordChangeFailed(int code, const QString& text, int kind)
{
    dealing::Guarded("CMyChangePassword::PasswordChangeFailed", [&] {
        // The signal reports refusals of other requests as well; those must neither drop the
        // pending password nor close the dialog.
        if (kind != ChangePasswordPacket)
            return;
        forgetPending();
        CMyFormMessage form(m_session, FMS_ERROR, code, dealing::ServerText{text}, QString(), this);
        dealing::runModal(form);
        // The refused dialog closes once its box is read, so another attempt starts with empty
        // fields in a new one.
        reject();
    });
}

// The dealer connection logged in again while the change was on its way:
// whether it was made is unknown, and its answer will not come on the new
// login. The dialog stops waiting first, and tells after the login's signal
// has returned: a line that keeps dropping and logging in again while the
// box stands gives no second box.
void CMyChangePassword::ReInitDeal()
{
    dealing::Guarded("CMyChangePassword::ReInitDeal", [this] {
        // A login while nothing is on its way leaves the dialog and its texts as they are.
        if (m_state != spWaiting)
            return;
        forgetPending();
        SetState(TestText() ? spReady : spIncomplete);
        dealing::TellConnectionLater(this, [this] {
            dealing::ShowConnectionLost(m_session, this,
                                        dealing::Text("EX0391", "While processing the transaction the connection "
                                                                "with the server was lost. Check the result of "
                                                                "this transaction in the report."));
            // Closes although the state is ready again, since the outcome has to be looked up
            // before another change makes sense.
            reject();
        });
    });
}

void CMyChangePassword::CancelDialog()
{
    dealing::Guarded("CMyChangePassword::CancelDialog", [this] {
        // Tells the session to call off the request only if one is out; before that, closing is
        // all there is to do.
        if (m_state == spWaiting && m_session)
            m_session->setCancelOperation();
        reject();
    });
}

void CMyChangePassword::CloseSession(int)
{
    // Unlike CancelDialog, this does not call setCancelOperation: the signal comes from the
    // session itself stopping.
    dealing::Guarded("CMyChangePassword::CloseSession", [this] { reject(); });
}
