/*
 * Runs the dialog that closes an open position: it shows the position, its result and a possible
 * commission payback while a price is requested and the close is processed. createListPosition
 * records the instrument ids of the session's live list and picks one; GetWorkInstrument looks
 * that position up afresh on each call, so a vanished position is noticed. SetStateDeal moves the
 * dialog between its states and sets controls to match. m_pressBase holds the position that a
 * press is checked against. Session signals are connected in ShowDialog and dropped on a real
 * hide.
 */
#include "modules/dealing/widgets/statenomodalwidget.h"
#include "modules/dealing/deal/baseclosedeal.h"

#include "modkit/gui/skinterminaldata.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/text/helpers.h"
#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/dealerline.h"
#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/liveprice.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/deal/waitelement.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/dealingservices.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/texts/links.h"
#include "modules/dealing/widgets/textbrowsernoselection.h"
#include "modules/dealing/widgets/focusback.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {
const char* const PlacementNode = "CLOSEDEALWIDGET";

// Called from the catch blocks of slots and event handlers here: Qt does not support exceptions
// passing through its event delivery, so they end in the log instead.
void logThrow(const char* where)
{
    dealproto::LogMessage(QStringLiteral("Unknown throw in <BaseCloseDeal::%1>").arg(QLatin1String(where)), 0);
}

QFont dialogFont(int nominalSize, bool bold = false)
{
    QFont font = dealing::FormFont(font::DealingDialogs, nominalSize);
    if (bold)
        font.setBold(true);
    return font;
}

QLabel* makeLabel(QWidget* parent, const QRect& geometry, int nominalSize, bool bold)
{
    auto* label = new QLabel(parent);
    label->setGeometry(geometry);
    label->setFrameShape(QFrame::NoFrame);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setFont(dialogFont(nominalSize, bold));
    return label;
}

// A text browser rather than a label because these texts can carry links. The document margin is
// set to 0, as Qt's default margin would shift the text away from the labels around it.
TextBrowserNoSelection* makeBrowser(QWidget* parent, const QRect& geometry, int nominalSize, bool bold)
{
    auto* browser = new TextBrowserNoSelection(parent);
    browser->setGeometry(geometry);
    browser->setFrameShape(QFrame::NoFrame);
    browser->setContentsMargins(0, 0, 0, 0);
    browser->document()->setDocumentMargin(0);
    browser->setReadOnly(true);
    browser->setAlignment(Qt::AlignLeft);
    browser->setFont(dialogFont(nominalSize, bold));
    return browser;
}

const dealing::CDealingLinks& moduleLinks()
{
    // Static, so the reference returned when there is no module stays valid after the call.
    static const dealing::CDealingLinks defaults;
    IDealingServices* module = dealing::Services();
    return module ? module->links() : defaults;
}

QString linked(const QString& link, const QString& text)
{
    // The address is escaped so that a quote or an ampersand in it cannot end or change the href
    // attribute.
    return QStringLiteral("<a href=\"") + link.toHtmlEscaped() + QStringLiteral("\">") + text + QStringLiteral("</a>");
}
} // namespace

// Builds the widgets first, then the texts, then the position, because each step uses the one
// before: languageChange measures the labels, and createListPosition writes into m_positionText.
// The timer and the wait element come last, so SetStateDeal, which uses the wait element, must not
// be called earlier in here.
BaseCloseDeal::BaseCloseDeal(CIdsObject* session, const CPositionNlf* position, QWidget* parent)
    : BaseDealParam(session, position, parent)
{
    m_noModal.state = CStateNoModalWidget::Free;
    m_noModal.widget = this;
    dealing::InitFormResources();

    // Set for every colour group, so the background stays white while the window is inactive or
    // disabled too.
    QPalette white = palette();
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        white.setColor(QPalette::ColorGroup(group), QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    setFont(dialogFont(9));

    m_heading = makeLabel(this, QRect(10, 10, 350, 21), 12, false);
    m_positionText = makeLabel(this, QRect(10, 40, 350, 22), 10, false);
    // Instruments' names come from the server: shown as they stand, never read as markup.
    m_positionText->setTextFormat(Qt::PlainText);
    m_resultCaption = makeLabel(this, QRect(10, 68, 180, 17), 11, true);
    m_resultAmount = makeLabel(this, QRect(210, 68, 100, 40), 11, true);
    m_commissionText = makeBrowser(this, QRect(7, 102, 350, 28), 11, true);
    m_paybackAmount = makeLabel(this, QRect(210, 106, 100, 40), 11, true);
    m_paybackHint = makeBrowser(this, QRect(7, 125, 350, 40), 9, false);

    m_operationButton = new CTevoFrame(FS_NORMAL, this);
    m_operationButton->setGeometry(15, 165, 195, 50);
    m_operationButton->setFont(dialogFont(10));
    m_operationButton->setFocusPolicy(Qt::StrongFocus);

    m_waitPicture = new QLabel(this);
    m_waitPicture->setGeometry(170, 180, 16, 16);
    m_waitPicture->setFrameShape(QFrame::NoFrame);
    m_waitPicture->setFrameShadow(QFrame::Plain);
    m_waitPicture->setLineWidth(1);
    m_waitPicture->setScaledContents(true);
    m_waitPicture->hide();

    m_cancelButton = new QPushButton(this);
    m_cancelButton->setGeometry(230, 175, 112, 30);
    m_cancelButton->setFocusPolicy(Qt::StrongFocus);
    // A push button in a dialog is auto-default unless told otherwise, and Enter could then press
    // Cancel.
    m_cancelButton->setAutoDefault(false);

    connect(m_operationButton, &QPushButton::clicked, this, [this] { StartOperation(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { CancelOperation(); });
    // The two calls make a ring: Tab goes from the operation button to Cancel and back.
    setTabOrder(m_operationButton, m_cancelButton);
    setTabOrder(m_cancelButton, m_operationButton);
    m_operationButton->setFocus();

    resize(QSize(370, 270).expandedTo(minimumSizeHint()));
    languageChange();
    createListPosition(position);
    // Takes the position first shown as the one a press is compared with. When none is found,
    // m_pressBase keeps its default value.
    GetWorkInstrument(m_pressBase);

    m_delayTimer = new QTimer(this);
    m_delayTimer->setSingleShot(true);
    m_waitElement = new CWaitElement(this, m_waitPicture, dealingTimings().waitAnimationMs);
    setWindowIcon(QIcon(QStringLiteral(":/qf_deal1.png")));
    if (m_session)
        dealing::pages::SetTextColor(m_paybackAmount, m_session->GetColorProfitLoss(true));
    // The figure is not used here; the call is made to fill the result and payback labels.
    float result = 0;
    ChangeQuoteRes(nullptr, result);
    connect(m_delayTimer, &QTimer::timeout, this, &BaseCloseDeal::CancelDelayTimeout);
    // Equal minimum and maximum sizes fix the dialog at the size reached above.
    setMinimumSize(size());
    setMaximumSize(size());
}

BaseCloseDeal::~BaseCloseDeal() = default;

// Rebuilds the list of instrument ids and picks the row of the given position's instrument, or the
// first row when position is null or not in the list. With live ids 3, 7, 9 and a position in 7,
// row 0 is picked first and row 1 then replaces it, so m_selected ends as 1. With no session or an
// empty list it stays -1, which GetWorkInstrument answers with null.
void BaseCloseDeal::createListPosition(const CPositionNlf* position)
{
    m_instrumentIds.clear();
    m_selected = -1;
    if (!m_session)
        return;
    const std::vector<CPositionNlf>& list = m_session->getDataPos().live();
    for (size_t i = 0; i < list.size(); ++i) {
        const CPositionNlf& p = list[i];
        const CInstrument* instrument = m_session->Instruments()->getInstrumentForId(p.instrumentId);
        // The positions after one of an instrument nobody lists are not offered.
        if (!instrument)
            break;
        // One id is stored per row passed, and the loop stops rather than skips at an unlisted
        // instrument, so i is also the index in m_instrumentIds. Skipping rows would make
        // m_selected point at the wrong id.
        m_instrumentIds.push_back(p.instrumentId);
        if ((position && position->instrumentId == p.instrumentId) || i == 0) {
            showPositionLine(p);
            m_selected = int(i);
        }
    }
}

// Gives an empty text when there is no session or the instrument is not listed;
// RefuseChangedPosition uses the same sentence to name the old and the new position.
QString BaseCloseDeal::PositionLine(const CPositionNlf& position) const
{
    QString text;
    const CInstrument* instrument =
        m_session ? m_session->Instruments()->getInstrumentForId(position.instrumentId) : nullptr;
    if (!instrument)
        return text;
    return createOpertionStr(text, instrument, position, dealing::Text("EX0202", "Bought"),
                             dealing::Text("EX0203", "Sold"), dealing::Text("EX0204", "vs."),
                             dealing::Text("EX0205", "at the price"));
}

void BaseCloseDeal::showPositionLine(const CPositionNlf& position)
{
    m_positionText->setText(PositionLine(position));
}

// Points an existing dialog at another position. Without a session or with an empty live list
// nothing changes, so the dialog keeps what it showed before.
void BaseCloseDeal::SetPositionData(const CPositionNlf* position)
{
    if (!m_session || m_session->getDataPos().live().empty())
        return;
    createListPosition(position);
    TakeListAtOpening();
    if (position && position->instrument) {
        float result = 0;
        ChangeQuoteRes(nullptr, result);
    }
}

// Brings a dialog up to date with the live list: first it undoes what ShowPositionGone hid or
// disabled, then it makes sure a live position is picked, and last it takes that position as the
// base for the next press.
void BaseCloseDeal::TakeListAtOpening()
{
    if (m_positionGone) {
        m_positionGone = false;
        m_resultCaption->show();
        m_resultAmount->show();
        m_operationButton->setEnabled(true);
        m_operationButton->show();
        m_cancelButton->setText(dealing::Text("EX0212", "Cancel"));
        ShowLiveControls(true);
    }
    CPositionNlf now;
    // The picked position may have gone since the list was built; the list is then built again and
    // its first row picked.
    if (m_selected < 0 || !GetWorkInstrument(now))
        createListPosition(nullptr);
    if (GetWorkInstrument(now)) {
        showPositionLine(now);
        m_pressBase = now;
    } else {
        // With nothing to close, an old base must not stay behind, or a later press could be
        // compared with a position from an earlier showing.
        m_pressBase = CPositionNlf();
    }
}

// Runs when the session rebinds an instrument, and once more, queued, when the dialog returns to
// idle. It does nothing while hidden, while CloseOut() holds, or once the position is marked gone,
// so the sentence does not change in those cases. This method does not write m_pressBase itself.
void BaseCloseDeal::FollowList()
{
    try {
        if (!m_session || !isVisible() || m_positionGone || m_selected < 0 || CloseOut())
            return;
        CPositionNlf now;
        if (!GetWorkInstrument(now)) {
            PositionFollowed(nullptr);
            ShowPositionGone();
            return;
        }
        showPositionLine(now);
        PositionFollowed(&now);
    } catch (...) {
        logThrow("FollowList");
    }
}

// Leaves the dialog open with Close as its one action. m_positionGone is what keeps it so:
// SetStateDeal and languageChange read it, and TakeListAtOpening clears it. Focus goes to Cancel
// because the operation button is hidden.
void BaseCloseDeal::ShowPositionGone()
{
    m_positionGone = true;
    m_positionText->setText(dealing::Text("EXQ001", "This position is no longer open"));
    m_resultCaption->hide();
    m_resultAmount->hide();
    ShowPayback(QString());
    m_operationButton->setEnabled(false);
    m_operationButton->hide();
    ShowLiveControls(false);
    m_cancelButton->setEnabled(true);
    m_cancelButton->setText(dealing::Text("EXQ002", "Close"));
    m_cancelButton->setFocus();
}

// Returns true when a press must not go on, having told the user why. A position passes only if
// instrument and amount equal those in m_pressBase; a changed price or profit does not matter. For
// example, with a base amount of 100000 and a live amount of 50000 the first press is refused, and
// the next one passes if the amount is still 50000.
bool BaseCloseDeal::RefuseChangedPosition()
{
    const QString title = windowTitle();
    if (!m_positionGone) {
        CPositionNlf now;
        if (GetWorkInstrument(now)) {
            if (now.instrumentId == m_pressBase.instrumentId && now.amount == m_pressBase.amount)
                return false;
            // Both sentences are made before m_pressBase is overwritten below, as the old one is
            // built from it.
            const QString was = PositionLine(m_pressBase);
            const QString is = PositionLine(now);
            // The new position becomes the base, so pressing again accepts it unless it has
            // changed once more.
            m_pressBase = now;
            showPositionLine(now);
            PositionFollowed(&now);
            dealing::TellOwnNotice(m_session, this, title,
                                   dealing::Text("EXQ003",
                                                 "This position has changed since the window showed it: it was "
                                                 "\"%1\", it is now \"%2\". Nothing was sent. Press again to close "
                                                 "the position as it is now.")
                                       .arg(was, is));
            return true;
        }
        PositionFollowed(nullptr);
        ShowPositionGone();
    }
    dealing::TellOwnNotice(m_session, this, title,
                           dealing::Text("EXQ004", "This position is no longer open: nothing was sent."));
    return true;
}

void BaseCloseDeal::UpdateByUserInfo()
{
    float result = 0;
    ChangeQuoteRes(nullptr, result);
}

// Copies the picked position into out and returns its instrument. The search goes by instrument id
// and not by row, since rows of the live list can move after the ids were recorded. It returns
// null when nothing is picked or the position is no longer live, and out is then left as the
// caller had it.
CInstrument* BaseCloseDeal::GetWorkInstrument(CPositionNlf& out) const
{
    if (!m_session || m_selected < 0 || m_selected >= int(m_instrumentIds.size()))
        return nullptr;
    const int id = m_instrumentIds[size_t(m_selected)];
    for (const CPositionNlf& p : m_session->getDataPos().live()) {
        if (p.isLive() && p.instrumentId == id) {
            out = p;
            return m_session->Instruments()->getInstrumentForId(id);
        }
    }
    return nullptr;
}

// Fills the result label and the payback below it, and hands the figure back in result. The
// instrument argument is ignored: the picked position is used whichever quote changed. Without a
// position the label shows "***" and result is 0.
void BaseCloseDeal::ChangeQuoteRes(const CInstrument*, float& result)
{
    float r = 0;
    QString text;
    CPositionNlf position;
    const CInstrument* instrument = GetWorkInstrument(position);
    if (!m_session || !instrument) {
        m_resultAmount->setText(QStringLiteral("***"));
        result = r;
        return;
    }
    // Once a price is offered, the result is worked out from that price and not from the running
    // quote. This comes before the stale check because a lost feed does not affect a price already
    // offered. The offered price is a whole number of the instrument's smallest digits: with 4
    // digits, 12345 stands for 1.2345.
    if (m_dealState == DS_PRICE_OFFERED || m_dealState == DS_PROCESSING) {
        const int digits = instrument->digits();
        const float price = CreatePowCoeff(10, -digits, digits) * float(m_offeredPrice.price);
        // position is a local copy, so this calculation works on the copy and not on the session's
        // list.
        position.CalculatProfitValue(price, r);
    } else if (position.profitStale()) {
        // A result from a price whose feed was lost is no current figure.
        m_resultAmount->setText(dealing::NotLiveText());
        dealing::pages::SetTextColor(m_resultAmount, Qt::black);
        // Whether the commission comes back depends on that result: it is
        // not known either.
        ShowPayback(float(position.commission) != 0 ? dealing::NotLiveText() : QString());
        result = position.profit;
        return;
    } else {
        r = position.profit;
    }
    // Zero takes the same branch as a loss below: no plus sign, and the colour for no profit.
    GetDecimalValue(text, r, 2);
    QString prefix;
    if (r > 0) {
        prefix = QStringLiteral("+");
        dealing::pages::SetTextColor(m_resultAmount, m_session->GetColorProfitLoss(true));
    } else {
        dealing::pages::SetTextColor(m_resultAmount, m_session->GetColorProfitLoss(false));
    }
    m_resultAmount->setText(ConvertToMoneyFormat(prefix + text, dealing::moneyPosition(), false, dealing::glDollar()));
    CreateTextBackComm(false, double(r));
    result = r;
}

// Tells whether the commission comes back and writes it with 2 decimals. It does when there is a
// commission and the result is not above the position's limit: with a limit of 5 and a commission
// of 2, a result of 3 gives "2.00" and true, while a result of 6 gives an empty text and false.
// useGiven chooses the caller's result over the position's own profit.
bool BaseCloseDeal::ChangeCommission(QString& text, bool useGiven, double result) const
{
    text.clear();
    CPositionNlf position;
    GetWorkInstrument(position);
    const float r = useGiven ? float(result) : position.profit;
    const float limit = float(position.paybackLimit);
    const float commission = float(position.commission);
    if (((r == 0 && limit == 0) || r <= limit) && commission != 0) {
        GetDecimalValue(text, position.commission, 2);
        return true;
    }
    return false;
}

void BaseCloseDeal::CreateTextBackComm(bool useGiven, double result)
{
    QString text;
    if (ChangeCommission(text, useGiven, result))
        text = QLatin1Char('+') + ConvertToMoneyFormat(text, dealing::moneyPosition(), false, dealing::glDollar());
    else
        text.clear();
    ShowPayback(text);
}

// An empty amount hides the whole payback block; any other text shows it. The caption and hint are
// refilled on each showing, because languageChange clears the caption and the session's commission
// terms decide the wording.
void BaseCloseDeal::ShowPayback(const QString& amount)
{
    if (!amount.isEmpty()) {
        UpdateCommisionTextAndHint();
        m_paybackAmount->setText(amount);
        // "n/a" is no figure, and no gain: the plain text colour, as the
        // result beside it.
        if (amount == dealing::NotLiveText())
            dealing::pages::SetTextColor(m_paybackAmount, Qt::black);
        else if (m_session)
            dealing::pages::SetTextColor(m_paybackAmount, m_session->GetColorProfitLoss(true));
        m_commissionText->show();
        m_paybackAmount->show();
    } else {
        m_commissionText->hide();
        m_paybackHint->hide();
        m_paybackAmount->hide();
    }
    // Done in both branches, so the columns always fit the caption in use now.
    setPosResQuote();
}

QString BaseCloseDeal::GetComissionText() const
{
    if (m_session && m_session->HaveReturnComission())
        return dealing::Text("EX0213", "Commission payback");
    return dealing::Text("EX0484", "Possible commission return");
}

// Changes text in place and returns it. With a session that returns commission the text stays
// plain, as there is no condition to explain; otherwise it becomes a link to the dealing rules.
QString& BaseCloseDeal::AddLink(QString& text) const
{
    if (m_session && m_session->HaveReturnComission())
        return text;
    QString link;
    moduleLinks().GetRulDealing(link);
    text = linked(link, text);
    return text;
}

QString& BaseCloseDeal::AddLinkRuleLevels(QString& text) const
{
    if (m_session && m_session->HaveReturnComission())
        return text;
    text = linked(moduleLinks().GetRulesLevels(), text);
    return text;
}

// A session that returns commission needs no hint, so only the caption is shown. Otherwise the
// hint names the service package required, taken from the session, or "Silver" without one.
void BaseCloseDeal::UpdateCommisionTextAndHint()
{
    QString caption = GetComissionText();
    m_commissionText->setHtml(AddLink(caption));
    m_commissionText->setAlignment(Qt::AlignLeft);
    m_commissionText->setReadOnly(true);
    if (m_session && m_session->HaveReturnComission()) {
        m_paybackHint->hide();
        return;
    }
    QString hint = dealing::Text("EX0489", "Comission refunds are only availiable on %1 service package and higher.")
                       .arg(m_session ? m_session->GetTypeDefaultNeedService() : QStringLiteral("Silver"));
    m_paybackHint->setHtml(AddLinkRuleLevels(hint));
    m_paybackHint->show();
}

// Lays the two captions and two amounts out as columns, with both amounts starting 30 pixels after
// the wider caption. If the commission caption needs 180 and the result caption 90, w is 180 and
// the amounts start at x = 210. It must run after a caption or font changes, since widths depend
// on the translated words.
void BaseCloseDeal::setPosResQuote()
{
    const int commission = QFontMetrics(m_commissionText->font()).horizontalAdvance(GetComissionText()) + 11;
    const int caption = QFontMetrics(m_resultCaption->font()).horizontalAdvance(m_resultCaption->text()) + 5;
    const int w = std::max(commission, caption);
    m_resultCaption->setGeometry(10, 83, w, 17);
    m_commissionText->setGeometry(7, 102, w, 28);
    m_resultAmount->setGeometry(w + 30, 83, 120, 40);
    m_paybackAmount->setGeometry(w + 30, 106, 100, 40);
}

// Gives the closing amount in lots, with the sign turned round because a close trades against the
// position: 100000 bought gives 10, then -0.1, which is a sale.
void BaseCloseDeal::computeCloseAmount()
{
    m_closeAmount = float(-roundFloat(double(m_workPosition.amount) / 10000.0, 1) / 100.0);
}

// Besides filling name, this updates m_closeAmount from m_workPosition, so m_workPosition must
// hold the position being closed before the call. A positive amount means buying back a sold
// position.
void BaseCloseDeal::getNameOpeartionButton(QString& name)
{
    computeCloseAmount();
    name = m_closeAmount > 0 ? dealing::Text("EX0210", "BUY at") : dealing::Text("EX0209", "SELL at");
}

// Any flashing value but 0 puts the button in its flashing look, with the buy or sell words in
// textAgree and text as its caption. Through getNameOpeartionButton this also recomputes
// m_closeAmount.
void BaseCloseDeal::setTextAgree(int flashing, const QString& text)
{
    if (!m_operationButton)
        return;
    if (flashing != 0) {
        m_operationButton->flashStatus = FS_NORMAL;
        m_operationButton->captionSize = 12;
        m_operationButton->setStateShow(SSB_FLASHING);
        QString name;
        getNameOpeartionButton(name);
        m_operationButton->textAgree = name;
    } else {
        m_operationButton->setStateShow(SSB_STANDARD);
    }
    m_operationButton->setText(text);
    m_operationButton->update();
}

// Locks Cancel for the delay set in the session's deal options. A delay of 0 still starts the
// timer, so Cancel is unlocked on a following turn of the event loop.
void BaseCloseDeal::StartDelay()
{
    if (!m_session)
        return;
    dealOptions::Data options;
    m_session->dealOptions().GetData(options);
    // -1 is the dealer's "no delay"; any other negative value would never
    // fire and leave Cancel disabled, so it counts as none too.
    if (options.delay < 0)
        return;
    m_delayTimer->start(options.delay);
    m_cancelButton->setEnabled(false);
}

void BaseCloseDeal::StopDelay()
{
    m_delayTimer->stop();
    m_cancelButton->setEnabled(true);
}

void BaseCloseDeal::CancelDelayTimeout()
{
    try {
        // Cancel is unlocked only while a price is still awaited. In another state the late timer
        // must not interfere, as that state has settled the button itself or will on returning to
        // idle.
        if (m_dealState == DS_WAIT_PRICE)
            m_cancelButton->setEnabled(true);
    } catch (...) {
        logThrow("CancelDelayTimeout");
    }
}

// The one place here that changes m_dealState. Idle undoes what the others set: it stops the wait
// picture, frees the session, unlocks Cancel and restores the result caption. Waiting marks the
// session busy and hides the operation button, so no second request can be pressed. Processing
// starts the wait picture again.
void BaseCloseDeal::SetStateDeal(DealState state)
{
    // Remembered before the button is hidden below, since Qt moves the focus away from a widget
    // that is hidden or disabled.
    if (m_dealState == DS_IDLE && state != DS_IDLE)
        m_focusBeforeWait = focusWidget();
    // A list that came while a request was out was left for its answer: the
    // dialog that stays open shows the book as it is then.
    if (m_dealState != DS_IDLE && state == DS_IDLE)
        QMetaObject::invokeMethod(this, &BaseCloseDeal::FollowList, Qt::QueuedConnection);
    // Set before the steps below, so that code they call sees the new state. The queued FollowList
    // runs later from the event loop, when this method has finished.
    m_dealState = state;
    switch (state) {
    case DS_IDLE:
        ShowAnswerAwaited(false);
        inicTimer();
        m_waitElement->Stop();
        m_cancelButton->setEnabled(true);
        // A dialog whose position went offers nothing but Close.
        m_operationButton->setEnabled(!m_positionGone);
        m_operationButton->setVisible(!m_positionGone);
        m_resultCaption->setText(dealing::Text("EX0207", "Current P/L"));
        setPosResQuote();
        m_noModal.state = CStateNoModalWidget::Free;
        if (m_session)
            m_session->SendFreeServer();
        ChangeQuote(nullptr);
        // Comes after the buttons are enabled and visible again, as a hidden or disabled widget
        // cannot take the focus.
        CFocusBack::giveBack(m_focusBeforeWait);
        m_focusBeforeWait.clear();
        break;
    case DS_WAIT_PRICE:
        if (m_session)
            m_session->SendBusyServer();
        inicTimer();
        m_waitElement->Start();
        m_operationButton->setEnabled(false);
        m_operationButton->hide();
        m_noModal.state = CStateNoModalWidget::Busy;
        break;
    case DS_PRICE_OFFERED:
        m_waitElement->Stop();
        m_operationButton->setEnabled(false);
        m_operationButton->hide();
        break;
    case DS_PROCESSING:
        inicTimer();
        m_operationButton->flashStatus = FS_STEADY;
        m_operationButton->captionSize = 12;
        m_waitElement->Start();
        m_operationButton->setFocus();
        break;
    default:
        break;
    }
}

// Connects or disconnects all session signals together. m_connected makes repeated calls harmless:
// Qt would otherwise connect a slot twice and call it twice per signal. A signal added to one
// branch needs its match in the other, or a hidden dialog would go on reacting to it.
void BaseCloseDeal::connectSession(bool on)
{
    if (!m_session || on == m_connected)
        return;
    m_connected = on;
    CConnectSession* connection = &m_session->connection();
    if (on) {
        connect(connection, &CConnectSession::DataDisconnect, this, &BaseCloseDeal::DisconnectDlS);
        connect(m_session, &CIdsObject::DealerServerIsConnect, this, &BaseCloseDeal::ReInitDeal);
        connect(m_session, &CIdsObject::StopSession, this, &BaseCloseDeal::CloseSession);
        connect(m_session, &CIdsObject::price, this, &BaseCloseDeal::TakePrice);
        connect(m_session, &CIdsObject::PositionChange, this, &BaseCloseDeal::MyChangePosition);
        connect(m_session, &CIdsObject::NotWorkingTime, this, &BaseCloseDeal::MessNotWorkingTime);
        connect(m_session, &CIdsObject::ChangeIdsQuote, this, &BaseCloseDeal::ChangeQuote);
        connect(m_session, &CIdsObject::RebindInstrument, this, &BaseCloseDeal::FollowList);
    } else {
        disconnect(connection, &CConnectSession::DataDisconnect, this, &BaseCloseDeal::DisconnectDlS);
        disconnect(m_session, &CIdsObject::DealerServerIsConnect, this, &BaseCloseDeal::ReInitDeal);
        disconnect(m_session, &CIdsObject::StopSession, this, &BaseCloseDeal::CloseSession);
        disconnect(m_session, &CIdsObject::price, this, &BaseCloseDeal::TakePrice);
        disconnect(m_session, &CIdsObject::PositionChange, this, &BaseCloseDeal::MyChangePosition);
        disconnect(m_session, &CIdsObject::NotWorkingTime, this, &BaseCloseDeal::MessNotWorkingTime);
        disconnect(m_session, &CIdsObject::ChangeIdsQuote, this, &BaseCloseDeal::ChangeQuote);
        disconnect(m_session, &CIdsObject::RebindInstrument, this, &BaseCloseDeal::FollowList);
    }
}

// Connects before the dialog is shown, so that a signal sent while it is showing is not missed.
void BaseCloseDeal::ShowDialog()
{
    connectSession(true);
    m_operationButton->setFocus();
    BaseDealParam::ShowDialog();
}

void BaseCloseDeal::hideWidget()
{
    connectSession(false);
}

void BaseCloseDeal::hideEvent(QHideEvent* event)
{
    try {
        // A minimised dialog stays connected; only a real hide lets go.
        if (!isVisible())
            hideWidget();
    } catch (...) {
        logThrow("hideEvent");
    }
    QDialog::hideEvent(event);
}

// Shown after the connection's signal has returned: the reconnection and
// the next login go on while it stands.
void BaseCloseDeal::ShowLostConnectionForm()
{
    dealing::TellConnectionLater(this, [this] {
        dealing::ShowConnectionLost(m_session, nullptr, dealing::ConnectionLostText());
    });
}

// Decides what becomes of a running deal after a new dealer login. A close awaiting its answer is
// given up and the user told. A wait for a price is requested again if RequestAgainOnReconnect
// allows it, and otherwise ends with the same message. Any other state is left as it is.
void BaseCloseDeal::ReInitDeal()
{
    try {
        // A new dealer login: the close's answer will not come on it.
        if (m_dealState == DS_PROCESSING && answerAwaited()) {
            SetStateDeal(DS_IDLE);
            ShowLostConnectionForm();
            return;
        }
        if (m_dealState != DS_WAIT_PRICE)
            return;
        if (!RequestAgainOnReconnect()) {
            SetStateDeal(DS_IDLE);
            ShowLostConnectionForm();
            CPositionNlf position;
            ChangeQuote(GetWorkInstrument(position));
            return;
        }
        // After a successful new request the list is rebuilt around the deal's instrument, as rows
        // may differ after the login. If the request fails, the dialog goes idle and closes.
        if (GetPrice()) {
            CPositionNlf position;
            const CInstrument* instrument = m_dealData.instrument();
            if (m_session && instrument) {
                for (const CPositionNlf& p : m_session->getDataPos().live()) {
                    if (p.isLive() && p.instrumentId == instrument->id()) {
                        // Copied out of the live list, so the pointer passed on refers to a local
                        // object and not to a list element.
                        position = p;
                        createListPosition(&position);
                        break;
                    }
                }
            }
            return;
        }
        SetStateDeal(DS_IDLE);
        accept();
    } catch (...) {
        logThrow("ReInitDeal");
    }
}

// Ends the dialog when dealing is closed. The session's owner gets the message only if this dialog
// was waiting for a price, so dialogs that asked for nothing stay silent.
void BaseCloseDeal::MessNotWorkingTime(const QString& text, int code)
{
    try {
        // Tested before SetStateDeal resets the state. The event is created with new because
        // postEvent takes ownership and deletes it after delivery.
        if (m_dealState == DS_WAIT_PRICE && m_session && m_session->owner())
            QCoreApplication::postEvent(m_session->owner(),
                                        new events::ErrorEvent(events::NotWorkTime, text, code, -1));
        SetStateDeal(DS_IDLE);
        accept();
    } catch (...) {
        logThrow("MessNotWorkingTime");
    }
}

void BaseCloseDeal::ReadSerializeData(CXMLWorkData* node)
{
    dealing::ReadPlacement(this, node, PlacementNode);
}

void BaseCloseDeal::WriteSerializeData(CXMLWorkData* node)
{
    dealing::WritePlacement(this, node, PlacementNode);
}

// Replaces the icon set in the constructor; without a module or a skin that icon stays.
void BaseCloseDeal::ApplySkinData()
{
    IDealingServices* module = dealing::Services();
    const CSkinTerminalData* skin = module ? module->skin() : nullptr;
    if (!skin)
        return;
    QPixmap icon;
    skin->getIconForType(icon, SE_MENU_CLOSE);
    setWindowIcon(QIcon(icon));
}

void BaseCloseDeal::customEvent(QEvent* event)
{
    try {
        switch (int(event->type())) {
        case events::RestorePlacement:
            // The cast guards against an event that carries this type number but is of another
            // class, which would have no node to read.
            if (auto* place = dynamic_cast<events::PlaceEvent*>(event))
                ReadSerializeData(place->node);
            break;
        case events::SavePlacement:
            if (auto* place = dynamic_cast<events::PlaceEvent*>(event))
                WriteSerializeData(place->node);
            break;
        case 64020:
            ApplySkinData();
            break;
        default:
            break;
        }
    } catch (...) {
        logThrow("customEvent");
    }
}

void BaseCloseDeal::ReshowCaption()
{
    setWindowTitle(dealing::pages::Caption(dealing::Text("EX0200", "Closing position")));
}

// Sets the dialog's texts again in the current language; the constructor uses it for the first
// filling too. The result caption is set before setPosResQuote, which measures it. A dialog whose
// position is gone keeps its "Close" and its notice in the new language.
void BaseCloseDeal::languageChange()
{
    ReshowCaption();
    m_heading->setText(dealing::Text("EX0201", "Select position to close"));
    m_resultCaption->setText(dealing::Text("EX0207", "Current P/L"));
    setPosResQuote();
    m_cancelButton->setText(m_positionGone ? dealing::Text("EXQ002", "Close") : dealing::Text("EX0212", "Cancel"));
    if (m_positionGone)
        m_positionText->setText(dealing::Text("EXQ001", "This position is no longer open"));
    m_commissionText->clear();
}

void BaseCloseDeal::changeEvent(QEvent* event)
{
    try {
        if (event->type() == QEvent::LanguageChange)
            languageChange();
    } catch (...) {
        logThrow("changeEvent");
    }
    // Passed on to QDialog even when the code above threw, so the base class still handles every
    // change.
    QDialog::changeEvent(event);
}
