/*
 * Builds the modal message forms of the dealing module, from a title, a text, a status and a code.
 * Module text and server text enter by different constructors, which turn them into HTML and meet
 * in one private constructor that makes the widgets, appends the event code and picks icon and
 * sound. Two derived forms reuse that base: one sends its link elsewhere, the other puts up a
 * wider page with a switch to game mode. Since a base constructor cannot reach their overrides,
 * each calls languageChange() again itself. Free functions at both ends build a form on the stack
 * and run it.
 */
#include "modules/dealing/deal/formmessage.h"

#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/dealingservices.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/session/sessionwarning.h"
#include "modules/dealing/texts/links.h"
#include "modules/dealing/wizard/labelaction.h"

#include "modkit/ui/desktophelpers.h"

#include <QEvent>
#include <QIcon>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>

#include <cmath>

namespace dealing {
// Escaping comes first: done after the replacement, it would turn the inserted <br> into visible
// text. For example, "a<b", a newline and "c" become "a&lt;b<br>c".
QString EscapedServerText(const QString& text)
{
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return html;
}

// An address with a colon goes to the browser even if it also holds an @, so one that names its
// scheme is passed on as it is. An empty address opens nothing.
void OpenAddress(const QString& address)
{
    if (address.isEmpty())
        return;
    // A browser would take the name of an e-mail address for a user of a
    // web site.
    if (!address.contains(QLatin1Char(':')) && address.contains(QLatin1Char('@')))
        OpenEmail(address);
    else
        OpenBrowser(address);
}

// The status makes no sound and code 0 adds no event code line. The icon is replaced after
// construction because the constructor has already set the one for this status.
void TellOwnNotice(CIdsObject* session, QWidget* parent, const QString& title, const QString& text)
{
    CMyFormMessage form(session, FMS_NOTICE, 0, text, title, parent);
    form.fitOwnNotice();
    // Each of these says why nothing was done: a refusal, never shown with
    // the tick of a success.
    form.setWindowIcon(QIcon(QStringLiteral(":/incorrect.png")));
    runModal(form);
}
} // namespace dealing

namespace {
// A message with this code gets no event code line, although the code is positive.
const int NotWorkingTimeCode = 106;

// The module's own text: markup stays markup, plain text stays as written.
QString moduleHtml(const QString& text)
{
    // The test is a guess from the look of the text: plain text that seems to hold a tag is taken
    // as markup. Text from the server must therefore not come through here.
    return Qt::mightBeRichText(text) ? text : dealing::EscapedServerText(text);
}

// Returns a reference, so the fallback is static and outlives the call. It serves while no module
// services are registered.
const dealing::CDealingLinks& moduleLinks()
{
    static const dealing::CDealingLinks defaults;
    IDealingServices* module = dealing::Services();
    return module ? module->links() : defaults;
}

// Without a host the answer is no, and captions stay unmarked.
bool inGameMode()
{
    IDealingHost* host = dealing::Host();
    return host && host->Mode() == IDealingServices::ModeGame;
}
} // namespace

CMyFormMessage::CMyFormMessage(CIdsObject* session, FormMessageStatus status, int code, const QString& text,
                               const QString& title, QWidget* parent)
    : CMyFormMessage(session, status, code, text, Html{moduleHtml(text)}, title, parent)
{
}

// The ServerText type alone selects this overload. Passing the same words as a plain QString would
// let their markup through to the browser.
CMyFormMessage::CMyFormMessage(CIdsObject* session, FormMessageStatus status, int code, const dealing::ServerText& text,
                               const QString& title, QWidget* parent)
    : CMyFormMessage(session, status, code, text.text, Html{dealing::EscapedServerText(text.text)}, title, parent)
{
}

// No session is handed on, so this form is silent even with an error status.
CMyFormMessage::CMyFormMessage(const QString& title, const QString& text, int status, int code, QWidget* parent)
    : CMyFormMessage(nullptr, status, code, text, Html{moduleHtml(text)}, title, parent)
{
}

// The HTML arrives ready made, while m_text keeps the text as it was given.
CMyFormMessage::CMyFormMessage(CIdsObject* session, int status, int code, const QString& text, const Html& html,
                               const QString& title, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowCloseButtonHint),
      m_session(session), m_status(status), m_code(code), m_text(text)
{
    setObjectName(QStringLiteral("CMyFormMessage"));
    dealing::InitFormResources();
    initWidgetData();
    // Fixes the form at the size initWidgetData() gave it. Whoever wants another size later must
    // move both limits as well, as fitOwnNotice() does.
    setMinimumSize(size());
    setMaximumSize(size());

    m_caption = title.isEmpty() ? dealing::Text("EX0387", "Server message") : title;
    // The call inside initWidgetData() ran while the caption was still empty, so the window title
    // is set again here.
    CMyFormMessage::languageChange();

    m_body = html.html;
    // Codes of 0 and below add nothing. Code 57 would add a small grey "(Event code 57)" under the
    // text.
    if (code > 0 && code != NotWorkingTimeCode)
        m_body += QStringLiteral("<p><font size=\"-1\" color=\"#9a9a9a\">(") + dealing::Text("EX0388", "Event code") +
            QString::asprintf(" %d", code) + QStringLiteral(")</font></p>");
    m_browser->setHtml(m_body);

    // Zero means no sound, which is how a notice and an unknown status stay quiet.
    int sound = 0;
    switch (status) {
    case FMS_NOTICE:
        setWindowIcon(QIcon(QStringLiteral(":/correct.png")));
        break;
    case FMS_SUCCESS:
        setWindowIcon(QIcon(QStringLiteral(":/correct.png")));
        sound = 7;
        break;
    case FMS_ERROR:
        setWindowIcon(QIcon(QStringLiteral(":/incorrect.png")));
        sound = 8;
        break;
    default:
        break;
    }
    if (sound && m_session)
        m_session->playSound(sound);
}

void CMyFormMessage::initWidgetData()
{
    QPalette white = palette();
    // Each colour group is set, so the form stays white when it is inactive or disabled too.
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        white.setBrush(QPalette::ColorGroup(group), backgroundRole(), QBrush(Qt::white));
    setPalette(white);
    setAutoFillBackground(true);

    m_browser = new QTextBrowser(this);
    m_browser->setGeometry(5, 5, 350, 110);
    m_browser->setFont(dealing::FormFont(QStringLiteral("Arial"), 10));
    // With its own link opening off, the browser does not load a clicked link in place of the
    // message; the click arrives at MyLinkClicked() instead.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    m_browser->setAlignment(Qt::AlignLeft);
    m_browser->setContextMenuPolicy(Qt::NoContextMenu);
    // Enter closes the form wherever the focus is: the module's own links in
    // the text, and the support link below it, answer the mouse (and Space
    // on the link) only.
    KeepLinksOffEnter(m_browser);

    // The colour is read after setPalette(), so the link is given the form's white and not the
    // style's window colour.
    m_link = new LabelAction(this, palette().color(QPalette::Window));
    m_link->setGeometry(30, 135, 300, 16);
    m_link->SetForegroundColor(Qt::blue);
    QFont underlined = m_link->font();
    underlined.setUnderline(true);
    m_link->setFont(underlined);
    m_link->setCursor(Qt::PointingHandCursor);

    m_closeButton = new QPushButton(this);
    m_closeButton->setGeometry(70, 160, 220, 32);
    m_closeButton->setDefault(true);
    m_closeButton->setToolTip(QString());

    CMyFormMessage::languageChange();
    resize(360, 200);
    // The form keeps the look it was given; the style does not polish it.
    setAttribute(Qt::WA_WState_Polished);

    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_link, &QPushButton::released, this, &CMyFormMessage::MailSupportPressed);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &CMyFormMessage::MyLinkClicked);
    setTabOrder(m_closeButton, m_link);
}

// Call it once the constructor has set the text, since it measures the laid-out document. The
// support link is hidden and so need not move.
void CMyFormMessage::fitOwnNotice()
{
    m_link->hide();
    // The text's height at the width it is shown in, with the frame; a text
    // that fits keeps the form as it is, a longer one moves the button and
    // the form's foot down by what it lacks.
    const int frame = m_browser->frameWidth() * 2;
    QTextDocument* document = m_browser->document();
    document->setTextWidth(m_browser->width() - frame);
    const int needed = int(std::ceil(document->size().height())) + frame;
    // The browser grows to at most four times its height; a longer text scrolls. From 110, a
    // needed height of 150 gives 40: the button moves from 160 to 200 and the form grows from 200
    // to 240. A needed height of 600 is cut to 440, which gives 330.
    const int grow = qMin(needed, m_browser->height() * 4) - m_browser->height();
    if (grow <= 0)
        return;
    m_browser->resize(m_browser->width(), m_browser->height() + grow);
    m_closeButton->move(m_closeButton->x(), m_closeButton->y() + grow);
    const QSize size(width(), height() + grow);
    // The old limits would hold resize() back, so they are moved first.
    setMinimumSize(size);
    setMaximumSize(size);
    resize(size);
}

// m_caption itself is never given the mark, so repeated calls do not pile it up. In game mode
// "Deal" shows as "GAME MODE! Deal".
void CMyFormMessage::ReshowCaption()
{
    // A notice titled after the window it stands over takes a title that
    // carries the mark already: it is shown once.
    const QString mark = dealing::Text("EX0444", "GAME MODE") + QStringLiteral("! ");
    if (inGameMode() && !m_caption.startsWith(mark))
        setWindowTitle(mark + m_caption);
    else
        setWindowTitle(m_caption);
}

// Only the mark, the button and the link follow a new language. The body and a default caption
// keep the wording they had at construction. The widgets must exist before the call.
void CMyFormMessage::languageChange()
{
    ReshowCaption();
    m_closeButton->setText(dealing::Text("EX0390", "Close window"));
    m_link->setText(dealing::Text("EX0389", "Contact Client Support"));
}

// The call is virtual, so a derived form renews its own labels too. Exceptions stop here because
// Qt does not support them passing through its event delivery; the slots below catch theirs for
// the same reason.
void CMyFormMessage::changeEvent(QEvent* event)
{
    try {
        if (event->type() == QEvent::LanguageChange)
            languageChange();
        QDialog::changeEvent(event);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyFormMessage::changeEvent>"), 0);
    }
}

void CMyFormMessage::MailSupportPressed()
{
    try {
        QString address;
        dealing::OpenAddress(moduleLinks().GetSiteSupport(address));
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyFormMessage::MailSupportPressed>"), 0);
    }
}

void CMyFormMessage::MyLinkClicked(const QUrl& link)
{
    // Only the module's own markup carries links: a server's text is shown
    // escaped, so it never makes one.
    try {
        OpenBrowser(link.toString());
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyFormMessage::MyLinkClicked>"), 0);
    }
}

// ---------------------------------------------------------------------------

CCustomErrorMessage::CCustomErrorMessage(CIdsObject* session, FormMessageStatus status, int code,
                                         const dealing::ServerText& text, const QString& title, const QString& linkText,
                                         const QString& extra, QWidget* parent)
    : CMyFormMessage(session, status, code, text, title, parent), m_linkText(linkText), m_extra(extra)
{
    // Only now is m_linkText set and the override reachable; the base constructor has left the
    // support wording on the link.
    finish();
}

// The base has already tied the link to MailSupportPressed(). Without the disconnect, one click
// would run both handlers.
void CCustomErrorMessage::finish()
{
    disconnect(link(), &QPushButton::released, nullptr, nullptr);
    connect(link(), &QPushButton::released, this, &CCustomErrorMessage::LoginClassicPressed);
    languageChange();
}

void CCustomErrorMessage::languageChange()
{
    // The base writes the support wording on the link, so it must run before the line that
    // replaces it. The replacement is the text given at construction and is not translated again.
    CMyFormMessage::languageChange();
    link()->setText(m_linkText);
}

void CCustomErrorMessage::LoginClassicPressed()
{
    try {
        QString address;
        dealing::OpenAddress(moduleLinks().GetVormiRef(address));
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CCustomErrorMessage::LoginClassicPressed>"), 0);
    }
}

// ---------------------------------------------------------------------------

CNotWorkTimeMessage::CNotWorkTimeMessage(CIdsObject* session, FormMessageStatus status, int code, const QString& text,
                                         const QString& title, QWidget* parent)
    : CMyFormMessage(session, status, code, dealing::ServerText{text}, title, parent)
{
    setObjectName(QStringLiteral("CNotWorkTimeMessage"));
    // Only the width limits are widened, from 360 to 530; the height stays fixed at the base's
    // 200.
    setMinimumWidth(530);
    setMaximumWidth(530);
    setFocusPolicy(Qt::NoFocus);

    // The base browser stays hidden, and its finished HTML is shown again in a framed one with a
    // fixed-width font.
    browser()->hide();
    m_notice = new QTextBrowser(this);
    m_notice->setFont(dealing::FormFont(QStringLiteral("Courier New"), 10));
    m_notice->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_notice->setLineWidth(1);
    m_notice->setReadOnly(true);
    m_notice->setOpenLinks(false);
    m_notice->setOpenExternalLinks(false);
    m_notice->setHtml(body());
    KeepLinksOffEnter(m_notice);

    m_switchButton = new QPushButton(this);
    closeButton()->setFocusPolicy(Qt::TabFocus);
    m_switchButton->setFocusPolicy(Qt::TabFocus);
    closeButton()->setToolTip(dealing::Text(
        "EX0442", "Current positons and limits can be viewed but can not be changed. Trading report is available."));
    m_switchButton->setToolTip(
        dealing::Text("EX0443",
                      "You can take a look at our platform usign special GameMode with prerecorded quotes "
                      "and news. Your current trading session will log off."));

    connect(m_switchButton, &QPushButton::clicked, this, &CNotWorkTimeMessage::switchTogame);
    connect(m_notice, &QTextBrowser::anchorClicked, this, &CMyFormMessage::MyLinkClicked);
    // Labels both buttons; the call made during base construction could not reach this override.
    languageChange();
    resize(530, 200);
}

void CNotWorkTimeMessage::languageChange()
{
    CMyFormMessage::languageChange();
    // Covers a call that comes before the switch button is made.
    if (!m_switchButton)
        return;
    closeButton()->setText(dealing::Text("EX0440", "Proceed with current login"));
    m_switchButton->setText(dealing::Text("EX0441", "Switch to GameMode"));
}

void CNotWorkTimeMessage::resizeEvent(QResizeEvent* event)
{
    try {
        // A resize before the notice exists has nothing to lay out.
        if (!m_notice)
            return;
        const int w = width();
        const int h = height();
        // At 530 by 200 the notice takes 520 by 125, the link sits at 135 and the buttons at 160,
        // spanning 10 to 265 and 275 to 520. The button widths are fixed, so another form width
        // needs new numbers here.
        m_notice->setGeometry(5, 5, w - 10, h - 75);
        link()->setGeometry(30, h - 65, w - 60, 16);
        closeButton()->setGeometry(10, h - 40, 255, 32);
        m_switchButton->setGeometry(275, h - 40, 245, 32);
        CMyFormMessage::resizeEvent(event);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CNotWorkTimeMessage::resizeEvent>"), 0);
    }
}

void CNotWorkTimeMessage::switchTogame()
{
    try {
        // accept() hides the form and returns here, so the switch starts with the message already
        // off the screen. Without module services the form just closes.
        accept();
        if (IDealingServices* module = dealing::Services())
            module->InitGameMode(session());
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CNotWorkTimeMessage::switchTogame>"), 0);
    }
}

// The text counts as the module's own, so markup in it is live. With no session and code -1 it
// shows the error icon without sound or code line.
void dealing::ShowSessionWarning(const QString& text)
{
    CMyFormMessage form(dealing::Text("C0071Warn", "Attention") + QStringLiteral("!"), text, FMS_ERROR, -1);
    dealing::runModal(form);
}

void dealing::ShowPairNotTraded()
{
    ShowSessionWarning(dealing::Text("EXT001", "This currency pair cannot be traded on this account now."));
}
