/*
 * Builds and runs the two windows, each laid out in fixed pixel places by its InitForms(). The
 * password dialog keeps the requested password in m_pending until the session signals the outcome,
 * and every way out passes through accept() or reject(), where m_ended decides whether a stop is
 * still to be posted. The blocked-account window folds the server's text away under a link and
 * tells the dealing window of its closing once, guarded by m_closedNotice. Stops are posted as
 * LoginErrorEvent to the session's owner, with reason 0 from the password dialog and 1 from the
 * blocked window's OK.
 */
#include "modules/dealing/account/nfadialogs.h"

#include "modules/dealing/account/accountevents.h"
#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/dealerline.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/widgets/fxtextbrowser.h"
#include "modules/dealing/widgets/guarded.h"
#include "modules/dealing/widgets/servertextdocument.h"
#include "modules/dealing/wizard/labelaction.h"

#include "modkit/ui/desktophelpers.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>

namespace {
// The label belongs to the parent, which deletes it, so the callers here need not keep the
// returned pointer.
QLabel* warningIcon(QWidget* parent, const QRect& geometry)
{
    auto* icon = new QLabel(parent);
    icon->setGeometry(geometry);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(QPixmap(QStringLiteral(":/ids_wizard_znak.png")));
    return icon;
}

// The session's events go to its dealing window; so does the end of it.
void postStop(const CIdsObject* session, int reason)
{
    // Without a session, or with one that has no owner, nothing is posted. The event queue owns
    // the event once it is posted, and the window handles it only when control is back in the
    // event loop, after the calling function has gone on.
    QObject* window = session ? session->owner() : nullptr;
    if (window)
        QCoreApplication::postEvent(window, new events::LoginErrorEvent(reason));
}
} // namespace

// ---- forced password change ---------------------------------------------------

CNFAChagePassword::CNFAChagePassword(CIdsObject* session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint), m_session(session)
{
    setObjectName(QStringLiteral("CNFAChagePassword"));
    // Escape takes the same way as the Cancel button wherever in the window the focus is.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &CNFAChagePassword::clickedBtnCancel);
    setModal(true);
    InitForms();
}

void CNFAChagePassword::InitForms()
{
    dealing::InitFormResources();
    setWindowTitle(dealing::Text("EX0420", "Create permanent password"));
    dealing::pages::MakeWhite(this);
    // The module's form font, as the other account dialogs: the fixed
    // places below were laid out for it, not for a larger desktop font.
    setFont(dealing::FormFont(font::elementCode(11), 9));
    warningIcon(this, QRect(10, 10, 64, 64));
    m_explanation = new QLabel(this);
    m_explanation->setGeometry(80, 10, 280, 64);
    m_explanation->setWordWrap(true);
    m_explanation->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_explanation->setText(dealing::Text(
        "EX0421", "For security purposes you must replace your temporary password with a permanent one."));
    auto* note = new QLabel(this);
    note->setGeometry(0, 75, 380, 50);
    note->setText(dealing::Text("EX0422", "Please note that password is case sensitive."));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    note->setMargin(10);
    QPalette notePalette = note->palette();
    notePalette.setColor(QPalette::Window, QColor(255, 255, 214));
    note->setPalette(notePalette);
    // A label leaves its background unpainted by default; without this the pale yellow set in the
    // palette would not show.
    note->setAutoFillBackground(true);
    auto* newLabel = new QLabel(this);
    newLabel->setGeometry(20, 160, 340, 25);
    newLabel->setText(dealing::Text("EX0423", "Input new permanent password (maximum 20 symbols)"));
    m_password = new QLineEdit(this);
    m_password->setGeometry(20, 185, 260, 20);
    m_password->setEchoMode(QLineEdit::Password);
    auto* repeatLabel = new QLabel(this);
    repeatLabel->setGeometry(20, 210, 340, 25);
    repeatLabel->setText(dealing::Text("EX0424", "Repeat password"));
    m_repeat = new QLineEdit(this);
    m_repeat->setGeometry(20, 235, 260, 20);
    m_repeat->setEchoMode(QLineEdit::Password);
    m_confirm = new QPushButton(dealing::Text("EX0425", "Confirm password change"), this);
    m_confirm->setGeometry(20, 280, 200, 40);
    // Both fields start empty; from here on limitText() alone switches the button.
    m_confirm->setEnabled(false);
    m_cancel = new QPushButton(dealing::Text("C0007Cancel", "Cancel"), this);
    m_cancel->setGeometry(260, 280, 100, 40);
    auto* advice = new QLabel(this);
    advice->setGeometry(10, 330, 360, 40);
    advice->setAlignment(Qt::AlignCenter);
    advice->setWordWrap(true);
    advice->setFont(dealing::FormFont(font::elementCode(11), 7));
    advice->setText(dealing::Text("EX0426",
                                  "Dear Customer! For security purposes we advise you to change your "
                                  "password to trading platform quarterly."));
    advice->setEnabled(false);

    // Connected only after all the controls exist, because limitText() reads both fields and the
    // button whichever field has changed.
    connect(m_password, &QLineEdit::textChanged, this, &CNFAChagePassword::textChangedPwd);
    connect(m_repeat, &QLineEdit::textChanged, this, &CNFAChagePassword::textChangedPwd1);
    connect(m_confirm, &QPushButton::clicked, this, &CNFAChagePassword::clickedBtnOk);
    connect(m_cancel, &QPushButton::clicked, this, &CNFAChagePassword::clickedBtnCancel);
    // Without a session the dialog still opens and can be cancelled, but no answer can arrive and
    // Confirm sends nothing.
    if (m_session) {
        connect(m_session, &CIdsObject::ChangePasswordOk, this, &CNFAChagePassword::PasswordChange);
        connect(m_session, &CIdsObject::ChangePasswordFailed, this, &CNFAChagePassword::PasswordChangeFailed);
        connect(m_session, &CIdsObject::StopSession, this, &CNFAChagePassword::CloseSession);
    }
    setFixedSize(380, 370);
}

// Serves both fields, cutting the one that changed and then judging the two together. The button
// asks only that neither is blank; whether they match is checked on the click.
void CNFAChagePassword::limitText(QLineEdit* edit, const QString& text)
{
    // Counts the text as typed, blanks included. Of 23 pasted characters the first 20 stay;
    // setText() emits textChanged again, and that nested call finds 20, cuts nothing and so ends
    // the recursion.
    if (text.size() > MaxPasswordLength)
        edit->setText(text.left(MaxPasswordLength));
    m_confirm->setEnabled(!newPassword().isEmpty() && !m_repeat->text().trimmed().isEmpty());
}

// Without the blanks around it: the login page sends what the trader types
// there trimmed, so a password kept with them could never be typed again.
QString CNFAChagePassword::newPassword() const
{
    return m_password->text().trimmed();
}

void CNFAChagePassword::textChangedPwd(const QString& text)
{
    dealing::Guarded("CNFAChagePassword::textChangedPwd", [&] { limitText(m_password, text); });
}

void CNFAChagePassword::textChangedPwd1(const QString& text)
{
    dealing::Guarded("CNFAChagePassword::textChangedPwd1", [&] { limitText(m_repeat, text); });
}

void CNFAChagePassword::clickedBtnOk()
{
    dealing::Guarded("CNFAChagePassword::clickedBtnOk", [this] {
        const QString password = newPassword();
        if (password.isEmpty() || m_repeat->text().trimmed().isEmpty())
            return;
        // Both sides are compared trimmed, so "abc " and "abc" match. On a mismatch the dialog
        // stays open, and clearing the fields disables the button again through textChanged.
        if (password != m_repeat->text().trimmed()) {
            m_password->clear();
            m_repeat->clear();
            m_password->setFocus();
            return;
        }
        if (m_session && !dealing::RefuseUnreachable(m_session, this)) {
            // m_pending is set before the request goes out, since PasswordChange() ignores an
            // answer that finds it empty. When RefuseUnreachable() returns true nothing is sent
            // and what was typed stays in the fields.
            m_pending.fill(QChar(0));
            m_pending = password;
            // The byte array is a temporary that lives until the end of this statement, so the
            // pointer is good only during the call.
            m_session->ChangePasswordNFA(m_pending.toLocal8Bit().constData());
        }
    });
}

void CNFAChagePassword::clickedBtnCancel()
{
    dealing::Guarded("CNFAChagePassword::clickedBtnCancel", [this] { reject(); });
}

void CNFAChagePassword::PasswordChange()
{
    dealing::Guarded("CNFAChagePassword::PasswordChange", [this] {
        // Only the answer to this dialog's own request changes the password.
        if (m_pending.isEmpty())
            return;
        // The session gets the new password before m_pending is emptied. Emptying it also makes a
        // repeated success signal return at the check above.
        if (m_session)
            m_session->SetLoginPassword(m_pending);
        m_pending.fill(QChar(0));
        m_pending.clear();
        // Done before the message opens, as its modal loop still delivers signals: a StopSession
        // arriving then would call reject() and end the session although the password was changed.
        detachSession();
        CMyFormMessage form(m_session, FMS_SUCCESS, 0,
                            dealing::Text("EX0427", "Old password has been changed successfully"),
                            dealing::Text("C0049Ok", "OK"), this);
        dealing::runModal(form);
        accept();
    });
}

// A refusal does not bring the trader back to the fields: once the message is closed, reject()
// closes the dialog and ends the session.
void CNFAChagePassword::PasswordChangeFailed(const QString& text)
{
    dealing::Guarded("CNFAChagePassword::PasswordChangeFailed", [&] {
        m_pending.fill(QChar(0));
        m_pending.clear();
        CMyFormMessage form(m_session, FMS_ERROR, 0, dealing::ServerText{text}, dealing::Text("C0071Warn", "Attention"),
                            this);
        dealing::runModal(form);
        reject();
    });
}

void CNFAChagePassword::CloseSession(int)
{
    // The reason is not passed on; the dialog ends as on Cancel.
    dealing::Guarded("CNFAChagePassword::CloseSession", [this] { reject(); });
}

// Drops only the StopSession connection; the two password answers stay connected. It may run more
// than once, as it does after a success, from PasswordChange() and again from accept(): a
// disconnect that finds nothing does nothing.
void CNFAChagePassword::detachSession()
{
    if (m_session)
        disconnect(m_session, &CIdsObject::StopSession, this, &CNFAChagePassword::CloseSession);
}

void CNFAChagePassword::accept()
{
    dealing::Guarded("CNFAChagePassword::accept", [this] {
        detachSession();
        // Marks the end as settled without a stop, so a later reject() posts none.
        m_ended = true;
    });
    QDialog::accept();
}

// Every end but a confirmed change ends the session; once.
void CNFAChagePassword::reject()
{
    dealing::Guarded("CNFAChagePassword::reject", [this] {
        detachSession();
        // reject() can come twice: when StopSession arrives while the failure message is open,
        // CloseSession() calls it, and PasswordChangeFailed() calls it again afterwards. Only the
        // first call posts.
        if (!m_ended)
            postStop(m_session, 0);
        m_ended = true;
    });
    QDialog::reject();
}

// ---- blocked account ------------------------------------------------------------

CNFABlocked::CNFABlocked(CIdsObject* session, const QString& text, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint), m_text(text), m_session(session)
{
    setObjectName(QStringLiteral("CNFABlocked"));
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &CNFABlocked::reject);
    // Qt deletes the window once it closes, so it must be created with new, and holders of a
    // pointer must not use it after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    InitForms();
}

void CNFABlocked::InitForms()
{
    dealing::InitFormResources();
    setWindowTitle(dealing::Text("EX0428", "Account blocked"));
    dealing::pages::MakeWhite(this);
    warningIcon(this, QRect(0, 10, 60, 60));
    m_message = new QLabel(this);
    m_message->setGeometry(70, 10, 230, 70);
    m_message->setFont(dealing::FormFont(font::elementCode(11), 10));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setText(
        dealing::Text("EX0429", "Attention:<br> Your account has been blocked. Please contact client support."));
    m_link = new LabelAction(this, QColor(Qt::white));
    m_link->setGeometry(10, 80, 360, 30);
    m_link->setText(dealing::Text("EX0431", "View server messages"));
    QFont underlined = font();
    underlined.setUnderline(true);
    m_link->setFont(underlined);
    m_view = new CFxTextBrowser(this, "blockedText");
    CServerTextDocument::installOn(m_view);
    m_view->setGeometry(5, 110, 370, 65);
    m_view->setReadOnly(true);
    // The view follows no link itself; a click only emits anchorClicked, which leads to
    // MyLinkClicked().
    m_view->setOpenLinks(false);
    dealing::ShowServerText(m_view, m_text);
    // Starts folded: the view covers heights 110 to 175 and would lie over the OK button, which
    // stands at 115 until clickedLabelOk() moves it.
    m_view->hide();
    m_ok = new QPushButton(dealing::Text("C0049Ok", "OK"), this);
    m_ok->setGeometry(150, 115, 80, 25);
    // Enter is OK wherever the focus is: never the fold of the server
    // messages nor a link of theirs.
    m_ok->setDefault(true);
    KeepLinksOffEnter(m_view);
    connect(m_ok, &QPushButton::clicked, this, &CNFABlocked::clickedBtnOk);
    connect(m_link, &QPushButton::released, this, &CNFABlocked::clickedLabelOk);
    connect(m_view, &QTextBrowser::anchorClicked, this, &CNFABlocked::MyLinkClicked);
    setFixedSize(380, 150);
}

// Replaces the stored text and the shown one together, so text() agrees with the view; whether the
// view is folded stays as it was.
void CNFABlocked::setText(const QString& text)
{
    m_text = text;
    dealing::ShowServerText(m_view, text);
}

void CNFABlocked::MyLinkClicked(const QUrl& link)
{
    dealing::Guarded("CNFABlocked::MyLinkClicked", [&] { dealing::OpenServerLink(link); });
}

void CNFABlocked::clickedLabelOk()
{
    dealing::Guarded("CNFABlocked::clickedLabelOk", [this] {
        // isHidden() tells whether the view itself was hidden, whatever the state of the window
        // around it, so it serves as the fold state and no separate flag is needed.
        const bool unfold = m_view->isHidden();
        m_link->setText(unfold ? dealing::Text("EX0430", "Server message:")
                               : dealing::Text("EX0431", "View server messages"));
        m_view->setVisible(unfold);
        // Unfolded, the view ends at 110 + 65 = 175, so the button goes to 185 and ends at 210 in
        // a window 220 high. Folded, it stands at 115 and ends at 140 of 150.
        m_ok->move(150, unfold ? 185 : 115);
        setFixedSize(380, unfold ? 220 : 150);
    });
}

// Hides QWidget::window() within this class: it gives the receiver of the closing notice, not the
// top-level widget. The parent stands in only when there is no session.
QObject* CNFABlocked::window() const
{
    return m_session ? m_session->owner() : parentWidget();
}

void CNFABlocked::SendMessageForClose()
{
    if (m_closedNotice)
        return;
    // Set before the notice is sent, so a close that comes back here meanwhile sends no second
    // one.
    m_closedNotice = true;
    dealing::SendClosingNotice(window(), events::BlockedClosed);
}

void CNFABlocked::clickedBtnOk()
{
    dealing::Guarded("CNFABlocked::clickedBtnOk", [this] {
        // Copied first because closing may delete this window, which has WA_DeleteOnClose; after
        // close() no member is read.
        const CIdsObject* session = m_session;
        accept();
        // accept() is not overridden here and sends no notice itself; closeEvent() does. The
        // notice is thus handed over before the stop is posted.
        close();
        postStop(session, 1);
    });
}

void CNFABlocked::reject()
{
    // Escape ends here: the dealing window hears of the closing, but the session is not stopped.
    dealing::Guarded("CNFABlocked::reject", [this] { SendMessageForClose(); });
    QDialog::reject();
}

void CNFABlocked::closeEvent(QCloseEvent* event)
{
    // QDialog::closeEvent() calls reject() while the window is visible, so one close can ask for
    // the notice twice; m_closedNotice lets one through. After OK the window is already hidden,
    // and this call is the one that counts.
    dealing::Guarded("CNFABlocked::closeEvent", [this] { SendMessageForClose(); });
    QDialog::closeEvent(event);
}
