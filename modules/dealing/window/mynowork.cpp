/*
 * Runs the login page: it takes an account and a password, hands them to the session and shows how
 * the attempt goes. SetStateInputData moves the page between input and waiting, and the wait, the
 * notices and the Enter button's text follow that state. ReturnPressed starts an attempt or, while
 * one waits, cancels it; AtOk, AtBad, AtBadTerminal and StopWaitElement bring the page back to
 * input. A timer and the session's connection signals both lead to ShowReach, which picks the
 * notice for a login that waits too long. ShowForConnect and HideForDisconnect attach and detach
 * the refusal handlers together with the page's visibility.
 */
#include "modules/dealing/window/mynowork.h"

#include "modkit/gui/skinterminaldata.h"
#include "modkit/ui/desktophelpers.h"
#include "modkit/ui/fontmanager.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/deal/waitelement.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/idsproperty.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/texts/links.h"
#include "modules/dealing/widgets/guarded.h"
#include "modules/dealing/window/widgetidsstandart.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {
// The height of the login controls, Enter and a notice line under it.
const int LoginControlsHeight = 200;
} // namespace

// Q_INIT_RESOURCE declares an external function and so must be used outside any namespace, which
// is why this helper stands between the two anonymous ones.
static void initLoginPageResources()
{
    Q_INIT_RESOURCE(dealing);
}

namespace {
const QColor FrameColour(127, 157, 185);
const QColor DefaultBackground(246, 246, 246);

QFont pageFont(int element, int size, bool bold = false)
{
    QFont font = dealing::FormFont(font::elementCode(element), size);
    if (bold)
        font.setWeight(75);
    return font;
}

// Null without a module, so callers test the result before they read a colour or picture from it.
const CSkinTerminalData* skin()
{
    CIdsModule* module = CIdsModule::instance();
    return module ? module->skin() : nullptr;
}

// A skin that carries no valid colour counts like no skin at all: both give the default
// background.
QColor skinBackground()
{
    const CSkinTerminalData* data = skin();
    return data && data->m_backgroundColour.isValid() ? data->m_backgroundColour : DefaultBackground;
}

// The addresses of the edition the module read, built-in ones without it.
const dealing::CDealingLinks& links()
{
    // Static, because the function returns a reference that must outlive the call.
    static const dealing::CDealingLinks builtIn;
    CIdsModule* module = CIdsModule::instance();
    return module ? module->links() : builtIn;
}

void flat(QGroupBox* box)
{
    SetGroupBoxWithoutFrame(box, box->palette().color(box->backgroundRole()));
}

QLabel* label(QWidget* parent, const QRect& geometry, const QFont& font, bool wrap = false)
{
    auto* out = new QLabel(parent);
    out->setGeometry(geometry);
    out->setFont(font);
    out->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    out->setWordWrap(wrap);
    return out;
}
} // namespace

// The page is the QObject parent, so it deletes the filters; InitFormData creates them without
// keeping a pointer.
BaseEater::BaseEater(CMyNoWork* page) : QObject(page), m_page(page)
{
}

// Key presses on the Enter button end here: returning true keeps them from the button, so a key
// not handled below does nothing. Tab goes straight to m_demo, past the check box that the tab
// order puts between them. Other events take the normal path.
bool LogInPressed::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    dealing::Guarded("LogInPressed::eventFilter", [&] {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return)
            m_page->ReturnPressed();
        else if (key == Qt::Key_Tab)
            m_page->m_demo->setFocus(Qt::TabFocusReason);
    });
    return true;
}

// Works like LogInPressed, but Space must be handled by hand since the button never sees the key.
// Tab leads back to the account box and closes the ring. While a login waits, Return cancels it,
// because ReturnPressed does.
bool NewAccountPressed::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    dealing::Guarded("NewAccountPressed::eventFilter", [&] {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return on the page is the login, wherever the focus is: the new
        // account's web page opens on a click or Space only.
        if (key == Qt::Key_Return)
            m_page->ReturnPressed();
        else if (key == Qt::Key_Space)
            m_page->ClickButtonNewAccount();
        else if (key == Qt::Key_Tab)
            m_page->m_login->setFocus(Qt::TabFocusReason);
    });
    return true;
}

// The order matters: InitFormData makes the controls, the wait element needs m_waitLabel, and
// SetStateInputData uses both the wait element and the timer. languageChange comes last because it
// reads m_state to choose the Enter button's text.
CMyNoWork::CMyNoWork(CIdsObject* session, QWidget* parent) : QWidget(parent), m_session(session)
{
    initLoginPageResources();
    setObjectName(QStringLiteral("CMyNoWork"));
    InitFormData();
    m_wait = new CWaitElement(this, m_waitLabel, 200);
    m_reachWait = new QTimer(this);
    m_reachWait->setSingleShot(true);
    connect(m_reachWait, &QTimer::timeout, this, [this] {
        dealing::Guarded("CMyNoWork::reachWait", [this] {
            // Until this flag is set ShowReach returns at once, so connections that come and go
            // early in the wait show no notice.
            m_reachDue = true;
            ShowReach();
        });
    });
    SetStateInputData(msanwInput);
    if (m_session) {
        // Success stays connected while the page is hidden; the two refusal signals are connected
        // in ShowForConnect.
        connect(m_session, &CIdsObject::authorizationOk, this, &CMyNoWork::AtOk);
        // Every connection made or lost while the login waits updates the
        // notice; the pair keeps dialling by itself all the while.
        CConnectSession* pair = &m_session->connection();
        // These connections stay in place between attempts, since ShowReach itself ignores signals
        // that arrive outside a wait.
        const auto reach = [this] { dealing::Guarded("CMyNoWork::reach", [this] { ShowReach(); }); };
        connect(pair, &CConnectSession::SetDataConnect, this, reach);
        connect(pair, &CConnectSession::SetDealerConnect, this, reach);
        connect(pair, &CConnectSession::DataDisconnect, this, reach);
        connect(pair, &CConnectSession::DealerDisconnect, this, reach);
    }
    connect(m_logo, &QPushButton::released, this, &CMyNoWork::OpenSitePressed);
    connect(m_forgot, &QPushButton::released, this, &CMyNoWork::ForgetPasswordPressed);
    languageChange();
}

CMyNoWork::~CMyNoWork() = default;

// Creates the controls once. The positions of the three boxes are provisional, as resizeEvent sets
// them again from the page's real size; the positions inside the login area are final, except that
// tellUnreachable may move its notice.
void CMyNoWork::InitFormData()
{
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    m_leftBox = new QGroupBox(this);
    m_leftBox->setGeometry(0, 9, 200, 225);
    flat(m_leftBox);
    m_logo = new LabelAction(m_leftBox, QPixmap(QStringLiteral(":/Logo.png")));
    m_logo->setGeometry(10, 10, 200, 47);
    m_logo->setCursor(Qt::PointingHandCursor);

    m_loginBox = new QGroupBox(this);
    m_loginBox->setGeometry(112, 0, 360, 225);
    // Overrides the 360 given above. resizeEvent reads this width of 400 back and centres the box
    // with it.
    m_loginBox->setFixedWidth(400);
    flat(m_loginBox);
    QPalette boxPalette = m_loginBox->palette();
    boxPalette.setColor(m_loginBox->backgroundRole(), Qt::white);
    m_loginBox->setPalette(boxPalette);
    m_loginBox->setAutoFillBackground(true);

    m_loginArea = new QWidget(m_loginBox);
    // Room below Enter for a notice of two lines.
    m_loginArea->setGeometry(10, 13, 380, LoginControlsHeight + 12);
    m_title = label(m_loginArea, QRect(0, 20, 360, 25), pageFont(12, 12, true));
    m_loginLabel = label(m_loginArea, QRect(0, 70, 120, 20), pageFont(12, 9));
    m_login = new QComboBox(m_loginArea);
    m_login->setEditable(true);
    m_login->setGeometry(125, 70, 100, 22);
    m_login->setFont(pageFont(13, 9));
    m_login->setFocusPolicy(Qt::WheelFocus);
    connect(m_login, &QComboBox::editTextChanged, this, &CMyNoWork::LoginTextChanged);
    m_remember = new QCheckBox(m_loginArea);
    m_remember->setGeometry(240, 71, 200, 19);
    m_remember->setFont(pageFont(14, 9));
    connect(m_remember, &QCheckBox::released, this, &CMyNoWork::CheskSaveLogin);
    m_passwordLabel = label(m_loginArea, QRect(0, 110, 100, 20), pageFont(12, 9));
    m_password = new QLineEdit(m_loginArea);
    m_password->setGeometry(125, 110, 130, 20);
    m_password->setFont(pageFont(15, 9));
    m_password->setFocusPolicy(Qt::WheelFocus);
    m_password->setMaxLength(20);
    m_password->setEchoMode(QLineEdit::Password);
    connect(m_password, &QLineEdit::textChanged, this, &CMyNoWork::PasswordTextChanged);
    // Return in the password box takes the same path as a click on Enter, even when that button is
    // disabled.
    connect(m_password, &QLineEdit::returnPressed, this, &CMyNoWork::ReturnPressed);
    m_waitLabel = new QLabel(m_loginArea);
    m_waitLabel->setGeometry(100, 155, 16, 16);
    m_waitLabel->setFrameShape(QFrame::NoFrame);
    m_waitLabel->setScaledContents(true);
    m_waitLabel->hide();
    m_unreachable = label(m_loginArea, QRect(0, 180, 380, 18), pageFont(12, 9));
    m_unreachable->setObjectName(QStringLiteral("UnreachableNotice"));
    QPalette notice = m_unreachable->palette();
    notice.setColor(QPalette::WindowText, QColor(170, 0, 0));
    m_unreachable->setPalette(notice);
    m_unreachable->setWordWrap(true);
    m_unreachable->hide();
    // Both notices share one place under Enter, which works because ShowReach shows one and hides
    // the other.
    m_silent = label(m_loginArea, m_unreachable->geometry(), m_unreachable->font());
    m_silent->setObjectName(QStringLiteral("SilentServerNotice"));
    m_silent->setPalette(notice);
    m_silent->hide();
    m_enter = new QPushButton(m_loginArea);
    m_enter->setGeometry(125, 150, 100, 25);
    // Stays disabled until TestText finds text in both boxes.
    m_enter->setEnabled(false);
    connect(m_enter, &QPushButton::clicked, this, &CMyNoWork::ReturnPressed);
    m_enter->installEventFilter(new LogInPressed(this));
    m_forgot = new LabelAction(m_loginArea, QColor(Qt::white));
    m_forgot->setGeometry(240, 155, 170, 25);
    QFont underlined = pageFont(12, 9);
    underlined.setUnderline(true);
    m_forgot->setFont(underlined);
    m_forgot->setAutoFillBackground(true);
    m_forgot->SetForegroundColor(Qt::blue);
    m_forgot->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_forgot->setCursor(Qt::PointingHandCursor);

    m_rightBox = new QGroupBox(this);
    m_rightBox->setGeometry(340, 9, 240, 225);
    flat(m_rightBox);
    m_rightArea = new QWidget(m_rightBox);
    m_rightArea->setGeometry(10, 10, 400, 200);
    m_demoHeading = label(m_rightArea, QRect(0, 20, 270, 45), pageFont(12, 12, true), true);
    m_demoText = label(m_rightArea, QRect(0, 70, 270, 75), pageFont(12, 9), true);
    m_demo = new QPushButton(m_rightArea);
    m_demo->setGeometry(0, 150, 240, 25);
    connect(m_demo, &QPushButton::clicked, this, &CMyNoWork::ClickButtonNewAccount);
    m_demo->installEventFilter(new NewAccountPressed(this));

    setTabOrder(m_login, m_password);
    setTabOrder(m_password, m_enter);
    setTabOrder(m_enter, m_remember);
    setTabOrder(m_remember, m_demo);
    // Done once the boxes and labels exist, because resizeEvent lays them out.
    resize(QSize(691, 343).expandedTo(minimumSizeHint()));
}

void CMyNoWork::languageChange()
{
    m_title->setText(dealing::Text("EX0005", "Client page"));
    m_loginLabel->setText(dealing::Text("EX0006", "Account number"));
    m_passwordLabel->setText(dealing::Text("EX0007", "Password"));
    m_remember->setText(dealing::Text("EX0008", "Remember me"));
    m_forgot->setText(dealing::Text("EX0009", "Forgot your password?"));
    // The state decides the text, so a language change in the middle of a wait keeps Cancel on the
    // button.
    m_enter->setText(m_state == msanwWaiting ? dealing::Text("C0007Cancel", "Cancel")
                                             : dealing::Text("EX0010", "Enter"));
    m_demo->setText(dealing::Text("EX0011", "Get Free Demo"));
    m_unreachable->setText(dealing::Text("EXN001", "The server cannot be reached. The terminal keeps trying."));
    m_silent->setText(dealing::Text("EXN002", "The server does not answer. The terminal keeps trying."));
    m_demoHeading->setText(dealing::Text("EX0012", "Don't have a Live Account at Brix Haven yet?"));
    m_demoText->setText(dealing::Text("EX0013",
                                      "You can open a demo account and experience Forex market trading with "
                                      "absolutely no risk. Demo account is absolutely free, but the experience it "
                                      "provides is priceless."));
}

void CMyNoWork::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        dealing::Guarded("CMyNoWork::languageChange", [this] { languageChange(); });
    QWidget::changeEvent(event);
}

// Whatever the new state, the timer, its flag and both notices are reset first. Otherwise a
// timeout left from an earlier attempt could show a notice during the next one, or on a page that
// no longer waits.
void CMyNoWork::SetStateInputData(int state)
{
    m_state = state;
    m_reachDue = false;
    m_reachWait->stop();
    m_unreachable->hide();
    m_silent->hide();
    if (state == msanwInput) {
        m_wait->Stop();
        m_enter->setText(dealing::Text("EX0010", "Enter"));
        m_login->setEnabled(true);
        m_password->setEnabled(true);
    } else if (state == msanwWaiting) {
        m_enter->setText(dealing::Text("C0007Cancel", "Cancel"));
        // The boxes are locked so that the account shown, which AtOk may save, is the one that was
        // sent.
        m_login->setEnabled(false);
        m_password->setEnabled(false);
        m_wait->Start();
        m_reachWait->start(dealingTimings().unreachableNoticeMs);
    }
}

// Reached means that both connections stand: with data up and dealer down the trader still sees
// the unreachable notice. Each later signal runs this again, so the notices swap as connections
// come and go during the wait.
void CMyNoWork::ShowReach()
{
    if (m_state != msanwWaiting || !m_reachDue || !m_session)
        return;
    const CConnectSession& pair = m_session->connection();
    const bool reached = pair.ServerIsConnect(tcData) && pair.ServerIsConnect(tcDealer);
    // Text and geometry are set before the label becomes visible, so the notice never appears with
    // the old ones.
    if (!reached)
        tellUnreachable();
    m_unreachable->setVisible(!reached);
    // A server that took the connections and leaves the login unanswered
    // (stalled, overloaded, a proxy that accepts for it) is reached but
    // silent: the trader is told that, not left to a spinner.
    m_silent->setVisible(reached);
}

// Through a proxy, the server may be fine and the proxy the fault: the
// notice names the proxy the connections go through, as they take it.
void CMyNoWork::tellUnreachable()
{
    mwiProxyState proxy;
    // Without a host the record stays zero: the proxy counts as disabled and the plain text is
    // used.
    std::memset(&proxy, 0, sizeof(proxy));
    if (IDealingHost* host = dealing::Host())
        host->GetProxyData(proxy);
    // Forces an end inside the buffer, because fromLocal8Bit reads up to the first zero.
    proxy.server[sizeof(proxy.server) - 1] = 0;
    const QString server = QString::fromLocal8Bit(proxy.server);
    const bool through = proxy.enabled != 0 && !server.isEmpty();
    const int port = proxy.port;
    // Only the address is kept: the decoded secrets leave the stack.
    std::memset(&proxy, 0, sizeof(proxy));
    const QString text = through ? dealing::Text("EXC001", "The server cannot be reached through the proxy %1. "
                                                           "The terminal keeps trying.")
                                       .arg(server + QLatin1Char(':') + QString::number(port))
                                 : dealing::Text("EXN001", "The server cannot be reached. The terminal keeps trying.");
    m_unreachable->setText(text);
    // One line, or two under Enter when the proxy's name makes it longer.
    const QRect at(0, 180, 380, 18);
    // Needs the text set above, since the height follows from how it wraps at 380 pixels. Enter
    // ends at 175 and the area is 212 high: a text 30 high starts at 212 - 30 = 182, one 40 high
    // would start at 172 and is held at 175. A text that fits into 18 stays at 180.
    const int needed = std::max(at.height(), m_unreachable->heightForWidth(at.width()));
    const int below = m_enter->geometry().bottom() + 1;
    const int top = needed > at.height() ? std::max(below, m_loginArea->height() - needed) : at.y();
    m_unreachable->setGeometry(at.x(), top, at.width(), needed);
}

// Blanks count: a login made of blanks still enables the button.
void CMyNoWork::TestText()
{
    m_enter->setEnabled(!m_login->currentText().isEmpty() && !m_password->text().isEmpty());
}

// Runs for changes made by code too, so the button also follows what SetLastLogin clears and fills
// in.
void CMyNoWork::LoginTextChanged(const QString&)
{
    dealing::Guarded("CMyNoWork::LoginTextChanged", [this] { TestText(); });
}

void CMyNoWork::PasswordTextChanged(const QString&)
{
    dealing::Guarded("CMyNoWork::PasswordTextChanged", [this] { TestText(); });
}

// Shared by the Enter button, Return in the password box and both key filters. The same action
// cancels while a login waits, which matches the Cancel text on the button.
void CMyNoWork::ReturnPressed()
{
    dealing::Guarded("CMyNoWork::ReturnPressed", [this] {
        if (!m_session || m_session->gameModeSwitch == 1)
            return;
        if (m_state == msanwWaiting) {
            CancelOperation();
            return;
        }
        // Tested again although the button is disabled for empty boxes, because the Return key
        // reaches this method without the button. A session that already works is not asked to log
        // in a second time.
        if (m_login->currentText().isEmpty() || m_password->text().isEmpty() ||
            m_session->GetStateIds() == CIdsObject::StateWorking)
            return;
        // Both arrays are named locals because constData() points into them and must stay valid
        // through the call below.
        const QByteArray password = m_password->text().trimmed().toLocal8Bit();
        const QByteArray login = m_login->currentText().trimmed().toLocal8Bit();
        // Cleared just before the request, so that a true value afterwards can only come from
        // AtBad or AtBadTerminal running inside authorization().
        m_refusedAtOnce = false;
        const int result = m_session->authorization(login.constData(), password.constData(), tioDealing);
        // A refusal shown while the request was made ends the attempt even
        // when the session reports the request as started.
        SetStateInputData(result != 0 || m_refusedAtOnce ? msanwInput : msanwWaiting);
    });
}

// Does nothing outside a wait, so a late call can't stop a session that has already logged in.
void CMyNoWork::CancelOperation()
{
    dealing::Guarded("CMyNoWork::CancelOperation", [this] {
        if (m_state != msanwWaiting)
            return;
        if (m_session)
            m_session->StopIdsSession(tctCancelled);
        SetStateInputData(msanwInput);
    });
}

// The account is saved before the page returns to input. An owner that is no dealing widget still
// gets the login set in the session, but saveLastLogin is skipped.
void CMyNoWork::AtOk()
{
    dealing::Guarded("CMyNoWork::AtOk", [this] {
        // The login as typed; the password is never kept.
        if (m_remember->isChecked() && m_session) {
            m_session->SetLastLogin(m_login->currentText());
            if (auto* owner = qobject_cast<CWidgetIdsStandart*>(m_session->owner()))
                owner->saveLastLogin();
        }
        SetStateInputData(msanwInput);
    });
}

// Ends the wait on the page and leaves the session alone, unlike CancelOperation, which stops it
// as well.
void CMyNoWork::StopWaitElement()
{
    SetStateInputData(msanwInput);
}

void CMyNoWork::AtBad(int code, const QString& text, int packetType)
{
    dealing::Guarded("CMyNoWork::AtBad", [&] {
        // Rejections of other packet types are not this page's business, and a hidden page shows
        // nothing. While one refusal message is open its type stays in m_openRefusals, so a second
        // refusal doesn't stack another message on it.
        if (packetType != 141 || !isVisible() || m_openRefusals.contains(141))
            return;
        // Set before the message opens: if this runs inside authorization(), ReturnPressed reads
        // the flag afterwards and keeps the page in input.
        m_refusedAtOnce = true;
        if (m_session)
            m_session->StopIdsSession(tctRefused);
        // The page is back in input before the message appears, so the boxes are already unlocked
        // behind it.
        SetStateInputData(msanwInput);
        m_openRefusals << 141;
        {
            CMyFormMessage form(m_session, FMS_ERROR, code, dealing::ServerText{text}, QString(), this);
            dealing::runModal(form);
        }
        m_openRefusals.removeAll(141);
    });
}

// Follows the steps of AtBad with another stop reason and a message that also carries a named
// reference. It keeps no record of open messages.
void CMyNoWork::AtBadTerminal(const QString& qsErrStr, const QString& qsNameRef, const QString& qsRef)
{
    dealing::Guarded("CMyNoWork::AtBadTerminal", [&] {
        if (!isVisible())
            return;
        m_refusedAtOnce = true;
        if (m_session)
            m_session->StopIdsSession(tctServer);
        SetStateInputData(msanwInput);
        CCustomErrorMessage form(m_session, FMS_ERROR, -1, dealing::ServerText{qsErrStr}, QString(), qsNameRef, qsRef,
                                 this);
        dealing::runModal(form);
    });
}

void CMyNoWork::ShowForConnect()
{
    // Guards against a second connect: calling this twice in a row would attach the handlers
    // twice, and one refusal would then run AtBad two times.
    if (!m_hidden)
        return;
    m_hidden = false;
    if (m_session) {
        connect(m_session, &CIdsObject::authorizationBadTerminal, this, &CMyNoWork::AtBadTerminal);
        connect(m_session, &CIdsObject::ServerReject, this, &CMyNoWork::AtBad);
    }
    // The boxes are filled and the focus chosen before the page becomes visible.
    SetLastLogin();
    show();
}

// Safe to repeat, since disconnecting a signal that isn't connected has no effect. From here on a
// refusal no longer reaches the page, while AtOk still does.
void CMyNoWork::HideForDisconnect()
{
    m_hidden = true;
    if (m_session) {
        disconnect(m_session, &CIdsObject::authorizationBadTerminal, this, &CMyNoWork::AtBadTerminal);
        disconnect(m_session, &CIdsObject::ServerReject, this, &CMyNoWork::AtBad);
    }
    hide();
}

// Prepares the boxes for a new login; the password is dropped every time. Without a session there
// are no settings, which counts as not remembering, so the method returns before it uses the
// session further down.
void CMyNoWork::SetLastLogin()
{
    m_password->clear();
    CIdsProperty* settings = m_session ? m_session->settings() : nullptr;
    const bool remember = settings ? settings->memNumAccount : false;
    m_remember->setChecked(remember);
    m_login->clear();
    QStringList logins;
    if (settings)
        settings->GetListLastLogin(logins);
    m_login->addItems(logins);
    if (!remember) {
        m_login->setInsertPolicy(QComboBox::NoInsert);
        // Adding items to an empty combo box selects the first one. This takes the selection back,
        // so the account box starts empty while the saved logins stay in its list.
        m_login->setCurrentIndex(-1);
        m_login->setEditText(QString());
        m_login->setFocus();
        return;
    }
    // Nothing remembered yet: the account is typed first.
    if (logins.isEmpty()) {
        m_login->setFocus();
        return;
    }
    // The last login is written at Exit only, the list at each login: after
    // a run that ended otherwise (a crash, a killed session) the newest of
    // the list is the account last used. The box shows that account and the
    // focus waits in the password box, so that a password typed at once
    // never lands in the account box, in clear.
    QString last;
    m_session->GetLastLogin(last);
    m_login->setInsertPolicy(QComboBox::InsertAtBottom);
    // With 100, 200 and 300 in the list, a last login of 200 gives index 1. An empty one, or one
    // that isn't in the list, gives -1 and then 3 - 1 = 2, the entry at the end.
    int index = last.isEmpty() ? -1 : m_login->findText(last, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        index = m_login->count() - 1;
    m_login->setCurrentIndex(index);
    // A saved entry can itself be empty; then the account has to be typed first.
    if (m_login->currentText().isEmpty()) {
        m_password->clearFocus();
        m_login->setFocus();
        return;
    }
    m_password->setFocus();
}

// Bound to released, which a setChecked from code doesn't emit, so SetLastLogin can set the box
// without writing the setting back.
void CMyNoWork::CheskSaveLogin()
{
    dealing::Guarded("CMyNoWork::CheskSaveLogin", [this] {
        const bool remember = m_remember->isChecked();
        // The flag is the dealing widget's setting, which its settings page
        // shows too; a page of another owner keeps it to itself.
        if (auto* owner = m_session ? qobject_cast<CWidgetIdsStandart*>(m_session->owner()) : nullptr)
            owner->SetPropertyLastLogin(remember);
        m_login->setInsertPolicy(remember ? QComboBox::InsertAtBottom : QComboBox::NoInsert);
    });
}

// Colours the page and its right side through each widget's own background role. The login box is
// not in the list and keeps the white from InitFormData.
void CMyNoWork::ApplySkinData()
{
    const QColor colour = skinBackground();
    for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_rightBox), m_rightArea,
                            static_cast<QWidget*>(m_demoHeading), static_cast<QWidget*>(m_demoText)}) {
        QPalette p = widget->palette();
        p.setBrush(QPalette::All, widget->backgroundRole(), colour);
        widget->setPalette(p);
    }
}

// Trims both values as ReturnPressed does, so a caller gets the same text that a login would send.
void CMyNoWork::GetLoginPassword(QString& login, QString& password) const
{
    login = m_login->currentText().trimmed();
    password = m_password->text().trimmed();
}

// The links are asked for at each press, so the address follows the edition the module holds at
// that moment.
void CMyNoWork::OpenSitePressed()
{
    dealing::Guarded("CMyNoWork::OpenSitePressed", [] {
        QString link;
        OpenBrowser(links().GetSiteOstrelAddress(link));
    });
}

void CMyNoWork::ForgetPasswordPressed()
{
    dealing::Guarded("CMyNoWork::ForgetPasswordPressed", [] {
        QString link;
        OpenBrowser(links().GetSiteSupport(link));
    });
}

void CMyNoWork::ClickButtonNewAccount()
{
    dealing::Guarded("CMyNoWork::ClickButtonNewAccount", [this] { NewAccount(); });
}

// Reached by a click on the demo button and by Space through NewAccountPressed, as that filter
// keeps the key from the button.
void CMyNoWork::NewAccount()
{
    QString link;
    OpenBrowser(links().GetAccountNew(link));
}

void CMyNoWork::paintEvent(QPaintEvent*)
{
    dealing::Guarded("CMyNoWork::paintEvent", [this] {
        QPainter painter(this);
        const CSkinTerminalData* data = skin();
        // The picture is stretched to the page's current size on each paint, without keeping its
        // proportions; a skin with no picture gives a plain fill.
        if (data && !data->m_backPicture.isNull())
            painter.drawPixmap(0, 0, data->m_backPicture.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
        else
            painter.fillRect(rect(), skinBackground());
        painter.setPen(QPen(FrameColour, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawRect(0, 0, width(), height());
    });
}

void CMyNoWork::resizeEvent(QResizeEvent* event)
{
    dealing::Guarded("CMyNoWork::resizeEvent", [&] {
        const int w = event->size().width();
        const int h = event->size().height();
        const int boxWidth = m_loginBox->width();
        // The login box comes first because both side boxes are measured from it. On a page of 691
        // by 343 it starts at 345 - 200 = 145, the left box is 144 wide, and the right box starts
        // at 546 with 691 - 145 - 400 - 1 = 145.
        m_loginBox->setGeometry(w / 2 - boxWidth / 2, 0, boxWidth, h);
        // Centred on its controls; the room for a second notice line lies
        // below them.
        m_loginArea->move(m_loginArea->x(), h / 2 - LoginControlsHeight / 2);
        m_leftBox->setGeometry(0, 0, m_loginBox->x() - 1, h);
        const int rightX = m_loginBox->x() + m_loginBox->width() + 1;
        m_rightBox->setGeometry(rightX, 0, w - m_loginBox->x() - m_loginBox->width() - 1, h);
        // Follows the right box, whose new width it reads: 145 - 20 = 125 in that example, at
        // height 171 - 100 = 71. The two labels then take this width and wrap their text to it.
        m_rightArea->setGeometry(m_rightArea->x(), h / 2 - m_rightArea->height() / 2, m_rightBox->width() - 20,
                                 m_rightArea->height());
        m_demoHeading->resize(m_rightArea->width(), m_demoHeading->height());
        m_demoText->resize(m_rightArea->width(), m_demoText->height());
    });
}
