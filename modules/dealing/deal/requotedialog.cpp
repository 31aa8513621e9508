/*
 * Shows a requoted deal at its new price and lets the trader accept it, cancel it or let it lapse.
 * The window is driven by m_state: the slots and the controller change it, and UpdateWindowByState
 * then sets the buttons, the wait animation and the delay timer to match. Accepting copies the
 * requote's price and commission into the kept deal and sends it through m_sender. A further
 * requote comes in through UpdateParams, which makes the window an offer again. Texts must be set
 * before SetSizeForComission, which measures them to place the labels.
 */
#include "modules/dealing/deal/requotedialog.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/dealerline.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/deal/waitelement.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/dealingservices.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/texts/links.h"
#include "modules/dealing/widgets/textbrowsernoselection.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPalette>
#include <QShortcut>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTimer>

#include <cmath>
#include <cstdlib>

namespace gui {
namespace {
const int Width = 400;
const int Height = 390;
const int RequoteWaitCode = 6031;

// The static defaults stand in when there is no services module, so the returned reference stays
// valid either way.
const dealing::CDealingLinks& links()
{
    static const dealing::CDealingLinks defaults;
    IDealingServices* module = dealing::Services();
    return module ? module->links() : defaults;
}

QString anchor(const QString& href, const QString& text)
{
    // Only the address is escaped, because it sits inside quotes; the text goes in as markup.
    return QStringLiteral("<a href=\"") + href.toHtmlEscaped() + QStringLiteral("\">") + text + QStringLiteral("</a>");
}

QString money(double amount)
{
    QString text;
    GetDecimalValue(text, amount, 2);
    return ConvertToMoneyFormat(text, dealing::moneyPosition(), false, dealing::glDollar());
}

// The event slots catch everything and log it here with their own name, since Qt does not support
// exceptions that leave an event handler.
void logThrow(const char* where)
{
    dealproto::LogMessage(QStringLiteral("Unknown throw in <RequoteDialog::%1>").arg(QLatin1String(where)), 0);
}

// Without the frame and the document's own margin the browser lines up with the plain labels
// around it.
void flatBrowser(TextBrowserNoSelection* browser)
{
    browser->setFrameShape(QFrame::NoFrame);
    browser->setContentsMargins(0, 0, 0, 0);
    browser->document()->setDocumentMargin(0);
    browser->setReadOnly(true);
}
} // namespace

RequoteDialog::RequoteDialog(QWidget* parent, CIdsObject* session, const deal_data::CDealData& deal,
                             const requote::CRequoteData& requote, bool requoteFlag, QObject* controller)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint),
      m_cancelWait(dealingTimings().cancelWaitMs, RequoteWaitCode), m_sender(session), m_requote(requote), m_deal(deal),
      m_session(session), m_parentWidget(parent), m_requoteFlag(requoteFlag), m_controller(controller)
{
    dealing::InitFormResources();
    m_state = WS_OFFER;
    setWindowTitle(GetWindowTitle());

    // One shot per offer. A validity of zero fires on the next pass of the event loop, not inside
    // the constructor, where the buttons that expiry changes do not exist yet.
    m_priceTimer = new QTimer(this);
    m_priceTimer->setSingleShot(true);
    connect(m_priceTimer, &QTimer::timeout, this, &RequoteDialog::TimeOutPrice);
    // A validity from the wire below zero is an offer already gone.
    m_priceTimer->start(std::max(0, m_requote.validityMs));

    QPalette white = palette();
    // Set for all three colour groups, so the background stays white when the window loses focus
    // or is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        white.setColor(group, backgroundRole(), Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    const QFont dialogFont = dealing::FormFont(font::DealConfirmation, 10);
    setFont(dialogFont);
    const QString family = dialogFont.family();
    QFont bold12 = dealing::FormFont(family, 12);
    bold12.setWeight(75);

    m_headline = new QLabel(this);
    m_headline->setGeometry(5, 15, 390, 20);
    m_headline->setFont(dealing::FormFont(family, 12));
    m_headline->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_headline->setWordWrap(true);
    m_headline->setText(dealing::Text("EX0465", "The price requested no longer available!"));

    m_explanation = new QLabel(this);
    m_explanation->setGeometry(5, 40, 390, 40);
    m_explanation->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_explanation->setWordWrap(true);
    m_explanation->setText(dealing::Text("EX0466", "You can complete your trade at new price or cancel the deal."));

    m_plCaption = new QLabel(this);
    m_plCaption->setFont(bold12);
    m_plCaption->setText(dealing::Text("EX0178", "Current P/L"));
    m_plValue = new QLabel(this);
    m_plValue->setFont(bold12);

    m_commissionCaption = new TextBrowserNoSelection(this);
    m_commissionCaption->setFont(bold12);
    flatBrowser(m_commissionCaption);
    UpdateCommisionTextAndHint();
    m_commissionValue = new QLabel(this);
    m_commissionValue->setFont(bold12);
    // The value in this label is written with a plus sign, so it takes the profit colour once and
    // keeps it.
    if (m_session) {
        QPalette p = m_commissionValue->palette();
        p.setColor(m_commissionValue->foregroundRole(), m_session->GetColorProfitLoss(true));
        m_commissionValue->setPalette(p);
    }

    m_rulesText = new TextBrowserNoSelection(this);
    m_rulesText->setGeometry(5, 135, 390, 40);
    m_rulesText->setFont(dealing::FormFont(m_rulesText->font().family(), 9));
    flatBrowser(m_rulesText);
    m_rulesText->setAlignment(Qt::AlignLeft);
    // Without a session the placeholder is filled with an empty string, so no %1 is left in the
    // text.
    QString rules = dealing::Text("EX0489", "Comission refunds are only availiable on %1 service package and higher.")
                        .arg(m_session ? m_session->GetTypeDefaultNeedService() : QString(), 0, QLatin1Char(' '));
    AddLinkRuleLevels(rules);
    m_rulesText->setHtml(rules);

    // Lies over the same area as the accept button below (x 75 to 155 within 20 to 220). The two
    // take turns: an offer shows the button and hides this label, a sent deal does the opposite.
    m_priceLabel = new CTevoFrameLabel(this);
    m_priceLabel->setGeometry(75, 186, 80, 60);
    m_priceLabel->setFont(dealing::FormFont(family, 11));
    m_priceLabel->setAlignment(Qt::AlignCenter);

    m_waitLabel = new QLabel(this);
    m_waitLabel->setGeometry(165, 205, 16, 16);
    m_waitLabel->setLineWidth(1);
    m_waitLabel->setScaledContents(true);
    m_wait = new CWaitElement(this, m_waitLabel, dealingTimings().waitAnimationMs);

    m_accept = new CTevoFrame(FS_ALERT, this);
    m_accept->setGeometry(20, 185, 200, 60);
    m_accept->setFont(dealing::FormFont(family, 12));
    m_accept->setDefault(true);
    m_accept->textAgree = getNameOperationButton();

    m_cancel = new CTevoFrame(FS_STEADY, this);
    m_cancel->setGeometry(230, 195, 150, 40);
    m_cancel->setFont(dealing::FormFont(family, 10));
    m_cancel->textAgree = QString();
    m_cancel->setText(dealing::Text("EX0467", "Cancel the deal"));

    m_bottomCommission = new QLabel(this);
    // Instruments' names come from the server: shown as they stand, never read as markup.
    m_bottomCommission->setTextFormat(Qt::PlainText);
    m_bottomCommission->setGeometry(5, 255, 390, 40);
    m_bottomCommission->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_bottomCommission->setWordWrap(true);

    m_modeHint = new TextBrowserNoSelection(this);
    m_modeHint->setGeometry(5, 305, 390, 40);
    m_modeHint->setFont(dealing::FormFont(family, 7));
    m_modeHint->setFrameShape(QFrame::NoFrame);
    const dealing::CDealingLinks& l = links();
    m_modeHint->setHtml(
        dealing::Text("EX0477", "If you don\u2019t want to receive message about price changes, you could use ") +
        QLatin1Char(' ') + anchor(l.GetRulInstantExec(), dealing::Text("EX0478", "Actual price")) + QLatin1Char(' ') +
        dealing::Text("EX0479", "option or switch to ") + QLatin1Char(' ') +
        anchor(l.GetRulQuoteRequest(), dealing::Text("EX0480", "Fixed Price")) + QLatin1Char(' ') +
        dealing::Text("EX0481", "mode quotation"));

    m_icon = new QLabel(this);
    m_icon->setGeometry(20, 357, 16, 16);
    m_icon->setScaledContents(true);
    m_icon->setPixmap(QPixmap(QStringLiteral(":/ids_wizard_znak.png")));
    m_timeOutText = new QLabel(this);
    m_timeOutText->setGeometry(40, 355, 365, 20);
    m_icon->hide();
    m_timeOutText->hide();

    // Writes to both the accept button and the price label, so it has to come after both are
    // created.
    SetButtonPrice(m_requote.rate);

    // Must exist before UpdateWindowByState runs below: the offer state calls StopDelay, which
    // uses this timer without a check.
    m_delayTimer = new QTimer(this);
    m_delayTimer->setSingleShot(true);

    // Fills in the profit and commission texts whose widths the next call measures; in the other
    // order the labels would be sized for empty texts.
    SetLabelsOperation();
    SetSizeForComission();
    setFixedSize(Width, Height);
    UpdateWindowByState();

    // The shortcut takes Escape before QDialog's own key handling, which would reject the dialog
    // in any state. OnEscape lets it close only an expired offer.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &RequoteDialog::OnEscape);
    if (m_controller)
        connect(m_cancel, SIGNAL(clicked()), m_controller, SLOT(CloseRequoteDlg()));
    connect(m_accept, &QAbstractButton::clicked, this, &RequoteDialog::StartOperation);
    connect(&m_cancelWait, &break_whait::CBreakWhaitDeal::IsTimeCancel, this, &RequoteDialog::TimeOut);
    connect(m_delayTimer, &QTimer::timeout, this, &RequoteDialog::CancelDelayTimeout);
}

RequoteDialog::~RequoteDialog() = default;

bool RequoteDialog::priceTimerActive() const
{
    return m_priceTimer->isActive();
}

bool RequoteDialog::delayTimerActive() const
{
    return m_delayTimer->isActive();
}

// Keeps the window and replaces what it offers. The deal and the requote are stored first because
// the label and price methods read them from the members. Starting the price timer again drops
// what was left of the earlier validity, and the state update comes last to bring back the buttons
// an expired or sent deal had changed.
void RequoteDialog::UpdateParams(const deal_data::CDealData& deal, const requote::CRequoteData& requote,
                                 bool requoteFlag)
{
    m_state = WS_OFFER;
    m_deal = deal;
    m_requote = requote;
    m_requoteFlag = requoteFlag;
    m_priceTimer->start(std::max(0, m_requote.validityMs));
    SetLabelsOperation();
    SetButtonPrice(m_requote.rate);
    SetSizeForComission();
    UpdateWindowByState();
}

// Does not check the step from the old state to the new one; the caller has to pick one that makes
// sense.
void RequoteDialog::SetState(WindowState state)
{
    m_state = state;
    UpdateWindowByState();
}

// From here on the price timer has no effect, because TimeOutPrice acts only on an offer.
void RequoteDialog::SetCancelOperation()
{
    SetState(WS_CANCELLING);
}

// The icon and the text stay until the window becomes an offer again, which hides both.
void RequoteDialog::SetTimeOut(const QString& text)
{
    m_timeOutText->setText(text);
    m_icon->show();
    m_timeOutText->show();
}

// Brings the widgets in line with m_state. Each case sets only what it needs and leaves the rest
// as the state before left it. It also acts on the delay timer, so a repeated call in the sent
// state starts the delay anew.
void RequoteDialog::UpdateWindowByState()
{
    switch (m_state) {
    case WS_OFFER:
        m_wait->Stop();
        // A new offer after an expired one reads as an offer again.
        m_accept->textAgree = getNameOperationButton();
        m_cancel->setText(dealing::Text("EX0467", "Cancel the deal"));
        m_accept->flashStatus = FS_ALERT;
        m_accept->captionSize = 12;
        m_accept->setStateShow(SSB_FLASHING);
        m_accept->setEnabled(true);
        m_accept->show();
        m_cancel->setEnabled(true);
        m_priceLabel->hide();
        m_waitLabel->hide();
        m_icon->hide();
        m_timeOutText->hide();
        // Ends a delay left from an earlier send, which would otherwise run on into the new offer.
        StopDelay();
        break;
    case WS_SENT:
        m_wait->Start();
        m_accept->setEnabled(false);
        m_accept->hide();
        m_accept->flashStatus = FS_NORMAL;
        m_accept->captionSize = 12;
        m_accept->setStateShow(SSB_STANDARD);
        m_cancel->setEnabled(true);
        m_priceLabel->show();
        m_waitLabel->show();
        // Comes after Cancel is enabled above, because StartDelay may disable it again; swapped,
        // the delay would have no effect.
        StartDelay();
        break;
    case WS_DISCONNECTED:
        m_accept->setStateShow(SSB_FLASHING);
        // The sent state hid the button, so it is shown again here, then disabled and masked by
        // the shared code below.
        m_accept->show();
        StopDelay();
        // otherwise as an expired offer
        [[fallthrough]];
    case WS_EXPIRED:
        m_accept->setEnabled(false);
        m_accept->textAgree = QString();
        // Overwrites the price on the button. The offer state does not write it back; UpdateParams
        // does so through SetButtonPrice.
        m_accept->setText(QStringLiteral("****"));
        m_cancel->setText(dealing::Text("EX0185", "Cancel"));
        break;
    case WS_CANCELLING:
        // Disabled so that a second click cannot ask for the same cancel again.
        m_cancel->setEnabled(false);
        break;
    }
    m_accept->update();
    m_cancel->update();
}

// Holds Cancel back for a while after the deal is sent. With a delay of 500 the button is disabled
// and CancelDelayTimeout enables it 500 ms later. A negative delay, or no session, means no hold
// and leaves the button as it is; zero holds it only until the event loop runs the timer.
void RequoteDialog::StartDelay()
{
    const int delay = m_session ? m_session->dealOptions().delay() : -1;
    if (delay < 0)
        return;
    m_delayTimer->start(delay);
    m_cancel->setEnabled(false);
}

void RequoteDialog::StopDelay()
{
    m_delayTimer->stop();
    m_cancel->setEnabled(true);
}

// The timer is not stopped when a cancel goes out, so it can still fire in that state. The check
// keeps it from enabling Cancel again then.
void RequoteDialog::CancelDelayTimeout()
{
    try {
        if (m_state == WS_SENT)
            m_cancel->setEnabled(true);
    } catch (...) {
        logThrow("CancelDelayTimeout");
    }
}

// Accepts the offer once: the state leaves WS_OFFER before the deal is sent, so a second click
// returns at the first check.
void RequoteDialog::StartOperation()
{
    try {
        if (m_state != WS_OFFER)
            return;
        // The offer stands until its time runs out: the trader may press
        // again once the connection is back.
        if (dealing::RefuseUnreachable(m_session, this))
            return;
        // Stopped only when the deal really goes out, so that the validity cannot run out on an
        // accepted offer.
        m_priceTimer->stop();
        m_state = WS_SENT;
        // Done before sending, so a state that is set while StartDeal runs is not overwritten
        // afterwards.
        UpdateWindowByState();
        // The kept deal still carries its earlier terms; rate, commission and quote time must all
        // come from the same requote.
        m_deal.setRate(m_requote.rate);
        m_deal.commission = m_requote.value1;
        m_deal.quoteTime = m_requote.value2;
        m_sender.StartDeal(m_deal);
    } catch (...) {
        logThrow("StartOperation");
    }
}

// Handled like the end of the validity; the text and the code are not used.
void RequoteDialog::TimeOut(const QString&, int)
{
    TimeOutPrice();
}

void RequoteDialog::TimeOutPrice()
{
    try {
        // A timer event that arrives after the offer was accepted or cancelled must not mark it as
        // expired.
        if (m_state != WS_OFFER)
            return;
        SetState(WS_EXPIRED);
    } catch (...) {
        logThrow("TimeOutPrice");
    }
}

// An expired offer closed by Escape or the title bar ends as its Cancel
// does: the controller still holds the request, which nothing else would end
// if the dealer never refuses the lapsed requote.
void RequoteDialog::OnEscape()
{
    try {
        if (m_state == WS_EXPIRED) {
            reject();
            tellControllerClosed();
        }
    } catch (...) {
        logThrow("OnEscape");
    }
}

void RequoteDialog::closeEvent(QCloseEvent* event)
{
    try {
        if (m_state == WS_EXPIRED) {
            QDialog::closeEvent(event);
            tellControllerClosed();
            return;
        }
        // In the other states the title bar's close is refused, so the window stays while its
        // request is still open.
        event->ignore();
    } catch (...) {
        logThrow("closeEvent");
    }
}

void RequoteDialog::tellControllerClosed()
{
    // After the key's or the close event's handler: the controller deletes
    // this dialog.
    if (m_controller)
        QMetaObject::invokeMethod(m_controller, "CloseRequoteDlg", Qt::QueuedConnection);
}

// Finds the first live position in the deal's instrument. Null means no session, no instrument or
// no such position, and callers must check for it.
const CPositionNlf* RequoteDialog::livePosition() const
{
    if (!m_session || !m_deal.instrument())
        return nullptr;
    for (const CPositionNlf& p : m_session->getDataPos().live())
        if (p.isLive() && p.instrumentId == m_deal.instrument()->id())
            return &p;
    return nullptr;
}

bool RequoteDialog::hasPayback() const
{
    // Without a session the answer is false, so the window uses the wording and links for accounts
    // without payback.
    return m_session && m_session->HaveReturnComission();
}

// Chooses the lines to show by what the deal does to the held position: opening or adding shows
// the commission it costs, while closing, reducing or reversing shows what may be paid back. An
// unknown kind leaves the labels as they were.
void RequoteDialog::SetLabelsOperation()
{
    // The amount is passed in millions: 250,000 becomes 0.25.
    const int kind = getTypeWorkOperation(m_session, m_deal.instrument(), float(double(m_deal.amount) / 1000000.0));
    float pl = 0;
    // Needed before the switch, because the payback depends on the profit; with no position pl
    // stays 0.
    ShowPL(pl);
    switch (kind) {
    case WDO_INCREASE:
        m_rulesText->hide();
        m_commissionCaption->hide();
        m_commissionValue->hide();
        m_plCaption->show();
        m_plValue->show();
        ShowBottomComission();
        break;
    case WDO_OPEN:
        m_rulesText->hide();
        m_commissionCaption->hide();
        m_commissionValue->hide();
        m_plCaption->hide();
        m_plValue->hide();
        ShowBottomComission();
        break;
    case WDO_CLOSE:
    case WDO_DECREASE:
    case WDO_REVERSE: {
        m_bottomCommission->hide();
        m_plCaption->show();
        m_plValue->show();
        QString text;
        if (CalcRetComission(text, pl, WORK_DEAL_OPEARTION(kind))) {
            // The note on service packages is of use only to accounts that do not have the payback
            // yet.
            m_rulesText->setVisible(!hasPayback());
            m_commissionCaption->show();
            UpdateCommisionTextAndHint();
            m_commissionValue->setText(QLatin1Char('+') + text);
            m_commissionValue->show();
        } else {
            m_rulesText->hide();
            m_commissionCaption->hide();
            m_commissionValue->hide();
        }
        if (kind == WDO_REVERSE) {
            const CPositionNlf* position = livePosition();
            // The part beyond the held amount opens a new position and costs commission: against
            // 100,000 held, a deal of 150,000 opens 50,000. The sizes are compared without sign,
            // as the two amounts point opposite ways.
            if (position && std::llabs(m_deal.amount) > std::llabs(position->amount))
                ShowBottomComission();
        }
        break;
    }
    default:
        break;
    }
}

// The rate is a whole number in the instrument's smallest step: 112345 with 5 digits is 1.12345.
// Without an instrument the digits are 0 and the rate is shown as it stands.
void RequoteDialog::SetButtonPrice(int rate)
{
    const int digits = m_deal.instrument() ? m_deal.instrument()->digits() : 0;
    QString price;
    GetDecimalValue(price, double(rate) / std::pow(10.0, digits), digits);
    m_accept->setText(dealing::Text("EX0476", "Current price") + QLatin1Char(' ') + price);
    m_priceLabel->setText(price);
}

void RequoteDialog::SetSizeForComission()
{
    const int w1 = m_plCaption->fontMetrics().horizontalAdvance(m_plCaption->text());
    const int w2 = m_plValue->fontMetrics().horizontalAdvance(m_plValue->text());
    // Places caption and value side by side around the middle. With widths 100 and 60, x is (400 -
    // 110 - 70) / 2 = 110; the caption ends at 220 and the value starts at 230.
    int x = (Width - (w1 + 10) - (w2 + 10)) / 2;
    m_plCaption->setGeometry(x, 85, w1 + 10, 20);
    m_plValue->setGeometry(x + w1 + 20, 85, w2 + 10, 20);

    // Measured from the plain text, since the browser itself holds HTML with a link around it.
    const int c1 = QFontMetrics(m_commissionCaption->font()).horizontalAdvance(GetComissionText());
    const int c2 = m_commissionValue->fontMetrics().horizontalAdvance(m_commissionValue->text());
    x = (Width - (c1 + 10) - (c2 + 10)) / 2;
    m_commissionCaption->setGeometry(x, 105, c1 + 10, 25);
    m_commissionValue->setGeometry(x + c1 + 20, 110, c2 + 10, 20);
}

// Works out the position's result at the offered price, shows it and hands it back for the payback
// check. Without an instrument or a live position, both the output and the label keep their old
// values.
void RequoteDialog::ShowPL(float& out)
{
    const CInstrument* instrument = m_deal.instrument();
    const CPositionNlf* position = livePosition();
    if (!instrument || !position)
        return;
    const int digits = instrument->digits();
    const float price = float(roundFloat(double(CreatePowCoeff(10, -digits, digits)) * m_requote.rate, digits));
    // The calculation runs on a copy, so the session's own position is not changed by a price that
    // is only offered.
    CPositionNlf copy = *position;
    copy.CalculatProfitValue(price, out, 0);
    QString text;
    GetDecimalValue(text, double(out), 2);
    // A result of exactly zero gets no plus sign and takes the loss colour.
    const bool profit = out > 0;
    if (profit)
        text.prepend(QLatin1Char('+'));
    QPalette p = m_plValue->palette();
    if (m_session)
        p.setColor(m_plValue->foregroundRole(), m_session->GetColorProfitLoss(profit));
    m_plValue->setPalette(p);
    m_plValue->setText(ConvertToMoneyFormat(text, dealing::moneyPosition(), false, dealing::glDollar()));
}

// Gives the commission to be returned as money text, or false with an empty text when nothing is
// due: no position, a profit above the position's payback limit, no commission paid, or a kind
// that does not reduce the position.
bool RequoteDialog::CalcRetComission(QString& out, float pl, WORK_DEAL_OPEARTION kind)
{
    out.clear();
    const CPositionNlf* position = livePosition();
    if (!position)
        return false;
    if (double(pl) > position->paybackLimit)
        return false;
    if (position->commission == 0)
        return false;
    double amount = 0;
    switch (kind) {
    case WDO_CLOSE:
    case WDO_REVERSE:
        // A reversal first closes the whole position, so it counts for the full commission just as
        // a close does.
        amount = position->commission;
        break;
    case WDO_DECREASE:
        if (position->amount == 0)
            return false;
        // A partial close returns its share: 50,000 out of 200,000 with a commission of 8 gives 2.
        // The absolute value is needed because deal and position have opposite signs.
        amount = roundFloat(std::fabs(double(m_deal.amount) / double(position->amount) * position->commission), 2);
        // A share under half a cent rounds to zero and is not worth a line: a quarter of 0.01 is
        // 0.0025.
        if (amount == 0)
            return false;
        break;
    default:
        return false;
    }
    out = money(amount);
    return true;
}

QString RequoteDialog::GetComissionText() const
{
    return hasPayback() ? dealing::Text("EX0197", "Commission payback")
                        : dealing::Text("EX0484", "Possible commission return");
}

void RequoteDialog::AddLink(QString& text) const
{
    if (hasPayback())
        return;
    QString link;
    text = anchor(links().GetRulDealing(link), text);
}

void RequoteDialog::AddLinkRuleLevels(QString& text) const
{
    if (hasPayback())
        return;
    text = anchor(links().GetRulesLevels(), text);
}

void RequoteDialog::UpdateCommisionTextAndHint()
{
    QString text = GetComissionText();
    AddLink(text);
    // setHtml replaces the document and its formatting, so the left alignment has to be applied
    // again after each call.
    m_commissionCaption->setHtml(text);
    m_commissionCaption->setReadOnly(false);
    QTextCursor cursor(m_commissionCaption->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat left;
    left.setAlignment(Qt::AlignLeft);
    cursor.mergeBlockFormat(left);
    m_commissionCaption->setReadOnly(true);
}

void RequoteDialog::ShowBottomComission()
{
    m_bottomCommission->show();
    QString text;
    // The requote's commission is per unit and is shown per 1,000: 0.00005 becomes 0.05.
    CreateStrComission(text, dealing::Text("EX0187", "Commission of"), dealing::Text("EX0188", "per"),
                       m_requote.value1 * 1000.0, 1000);
    QString first, second;
    if (m_deal.instrument())
        m_deal.instrument()->GetFullTwoName(first, second);
    m_bottomCommission->setText(text + QLatin1Char(' ') + first);
}

QString RequoteDialog::GetWindowTitle() const
{
    QString first, second;
    if (m_deal.instrument())
        m_deal.instrument()->GetFullTwoName(first, second);
    // Subtracting in unsigned arithmetic gives the size without overflow even for the lowest
    // signed value, which has no positive counterpart; -100000 gives 100000.
    return dealing::Text("EX0416", "Confirm") + QStringLiteral(": ") + getOperationType() + QLatin1Char(' ') +
        QString::number(m_deal.amount < 0 ? 0 - quint64(m_deal.amount) : quint64(m_deal.amount)) + QLatin1Char(' ') +
        first + QLatin1Char(' ') + dealing::Text("EX0121", "vs.") + QLatin1Char(' ') + second;
}

QString RequoteDialog::getOperationType() const
{
    return m_deal.amount > 0 ? dealing::Text("EX0119", "Buy") : dealing::Text("EX0120", "Sell");
}

QString RequoteDialog::getNameOperationButton() const
{
    // Tests the sign as getOperationType does, so the title and the button name the same side; an
    // amount of zero counts as a sale.
    return m_deal.amount > 0 ? dealing::Text("EX0475", "Click to BUY.") : dealing::Text("EX0474", "Click to SELL.");
}
} // namespace gui
