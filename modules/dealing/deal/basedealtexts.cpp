// What the deal dialog writes into its widgets: the title and captions, the
// sentence about the open position, what the deal will do to it with a help
// link, the allowed position size, the commission payback and the main
// button's caption.
#include "modules/dealing/deal/basedeal.h"

#include "modkit/text/helpers.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/liveprice.h"
#include "modules/dealing/deal/qspinbox.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/dealingservices.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/texts/links.h"
#include "modules/dealing/widgets/textbrowsernoselection.h"
#include "modules/dealing/wizard/labelaction.h"
#include "modules/dealing/widgets/paletteholds.h"

#include <QBrush>
#include <QComboBox>
#include <QFontMetrics>
#include <QPalette>
#include <QLabel>
#include <QRadioButton>

#include <cfloat>
#include <cmath>

namespace {
const QColor Grey(136, 136, 136);
const QColor Red(170, 0, 0);

// Changes the palette only if one of the two roles differs, because this runs on repeated
// refreshes and a new palette repaints the widget.
void setTextColour(QWidget* widget, const QColor& colour)
{
    if (dealing::PaletteHolds(widget->palette(), QPalette::WindowText, colour) &&
        dealing::PaletteHolds(widget->palette(), QPalette::Text, colour))
        return;
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    widget->setPalette(p);
}

// Without a running module the links come from a default set, kept static so that the returned
// reference stays valid.
const dealing::CDealingLinks& moduleLinks()
{
    static const dealing::CDealingLinks defaults;
    IDealingServices* module = dealing::Services();
    return module ? module->links() : defaults;
}

// The first currency of the instrument ("EUR" of EUR/USD).
QString firstCurrency(const CInstrument* instrument)
{
    QString first, second;
    if (instrument)
        instrument->GetFullTwoName(first, second);
    return first;
}

// The tolerance is absolute, not relative to the size of the value: it catches float noise around
// zero, while one cent is far above it.
bool isZero(float value)
{
    return std::fabs(value) <= FLT_EPSILON;
}
} // namespace

void BaseDeal::ReshowCaption()
{
    setWindowTitle(dealing::pages::Caption(dealing::Text("EX0160", "Make a trade")));
}

// Rewrites the fixed captions at once and empties the caches behind the changing texts, so that
// their next refresh builds them in the new language even if no figure or operation has changed. A
// new cached text must be emptied here too.
void BaseDeal::languageChange()
{
    ReshowCaption();
    m_directionCaption->setText(dealing::Text("EX0161", "I want to"));
    // The caption's 49 pixels were measured for another system font; let it
    // grow up to the direction list so the words are never cut.
    m_directionCaption->resize(qBound(49, m_directionCaption->sizeHint().width(), 78), m_directionCaption->height());
    m_amountCaption->setText(dealing::Text("EX0168", "The trade size will be"));
    m_plCaption->setText(dealing::Text("EX0178", "Current P/L"));
    setPosResQuote();
    m_tpCaption->setText(dealing::Text("EX0189", "Set Take-profit"));
    // An empty string makes SetCommentOperation build its sentence again although the kind of
    // operation is the same.
    m_operationHtml.clear();
    m_plShownText.clear();
    m_limitText[0].clear();
    m_limitText[1].clear();
    m_sizeText.clear();
    // Forces the next setPosResQuote to measure again: the commission caption changes with the
    // language too, but its text is not among the values compared there.
    m_layout.width = -1;
    // The cache has to go together with the browser's content. If it stayed, setHtmlOnce could
    // take an equal text as already shown and leave the browser blank.
    m_commissionHtml.clear();
    m_commissionText->clear();
    m_commissionValue->clear();
    m_tpOff->setText(dealing::Text("EX0190", "Not set"));
    m_tpOn->setText(dealing::Text("EX0191", "Set at"));
    m_slCaption->setText(dealing::Text("EX0194", "Set Stop-loss"));
    m_slOff->setText(dealing::Text("EX0195", "by full account balance"));
    m_slOn->setText(dealing::Text("EX0196", "by the amount of"));
    setTextAgree(0, dealing::Text("EX0184", "Request Price"));
    m_cancelButton->setText(dealing::Text("EX0185", "Cancel"));
    m_paybackCaption->setText(dealing::Text("EX0197", "Commission payback") + QStringLiteral(": "));
    m_tpLink->setText(dealing::Text("EX0193", "(See Trading Rules)"));
    m_slLink->setText(dealing::Text("EX0193", "(See Trading Rules)"));
    if (m_direction->count() == 2) {
        // The items are renamed in place, so the chosen direction stays selected.
        m_direction->setItemText(0, dealing::Text("EX0162", "BUY"));
        m_direction->setItemText(1, dealing::Text("EX0163", "SELL"));
    }
}

// A non-zero flashing value gives the button its flashing look, with the direction caption in
// textAgree beside the caller's text. Zero clears textAgree and returns to the standard look.
// Calls made while there is no button are ignored.
void BaseDeal::setTextAgree(int flashing, const QString& text)
{
    if (!m_mainButton)
        return;
    if (flashing) {
        m_mainButton->flashStatus = FS_NORMAL;
        m_mainButton->captionSize = 12;
        QString name;
        m_mainButton->textAgree = getNameOpeartionButton(name);
        m_mainButton->setStateShow(SSB_FLASHING);
    } else {
        m_mainButton->textAgree.clear();
        m_mainButton->setStateShow(SSB_STANDARD);
    }
    m_mainButton->setText(text);
}

// Fills the caller's string and returns a reference to that same string, so it must outlive the
// use of the result. The sign of the lot decides; a lot of zero reads as a sale.
QString& BaseDeal::getNameOpeartionButton(QString& name)
{
    name = GetWorkLot(m_dealData.instrument()) > 0 ? dealing::Text("EX0182", "BUY at")
                                                   : dealing::Text("EX0181", "SELL at");
    return name;
}

// Builds the sentence about the open position in the caller's string. With no instrument, or an
// amount that rounds to nothing, the string is returned as it came in, so the caller decides what
// stands there by default.
QString& BaseDeal::createOpertionStr(QString& text, const CInstrument* instrument, const CPositionNlf& position) const
{
    if (!instrument)
        return text;
    // Rounding to one decimal here means steps of 1000 units: 253400 becomes 25.3, and 400 becomes
    // 0 and gets no sentence.
    const double held = roundFloat(double(position.amount) / 10000.0, 1);
    if (held == 0)
        return text;
    const QString verb =
        held > 0 ? dealing::Text("EX0166", "I already Bought") : dealing::Text("EX0165", "I already Sold");
    QString amount;
    // Back to units, without the sign, since the verb already tells the direction: 25.3 * 1000 =
    // 25300, times 10 = 253000.
    GetDecimalValue(amount, int(roundFloat(std::fabs(held) * 1000.0, 0) * 10));
    QString first, second;
    instrument->GetFullTwoName(first, second);
    QString rate;
    GetDecimalValue(rate, position.getRate(), instrument->digits());
    text = verb + QLatin1Char(' ') + amount + QLatin1Char(' ') + first + QLatin1Char(' ') +
        dealing::Text("EX0164", "vs.") + QLatin1Char(' ') + second + QLatin1Char(' ') +
        dealing::Text("EX0167", "at the price") + QLatin1Char(' ') + rate;
    return text;
}

// The address in the link is only a blank, because the right article depends on the operation;
// OnHelpOperation works it out when it runs.
QString BaseDeal::GetLinkMessage() const
{
    return QStringLiteral(" <a href=\" \">") + dealing::Text("EX0177", "See details\u2026") + QStringLiteral("</a>");
}

// Each browser needs a cache string of its own. Code that changes the browser in another way must
// empty that string, or an equal text would be skipped later. Empty HTML is written every time.
void BaseDeal::setHtmlOnce(TextBrowserNoSelection* browser, QString& cache, const QString& html)
{
    // Setting the same HTML again would lay the document out anew on every quote.
    if (cache == html && !html.isEmpty())
        return;
    cache = html;
    browser->setHtml(html);
}

// Brings everything that depends on the kind of operation up to date: the explaining sentence, the
// limit line, the commission row and the current P/L row. It is written to be cheap when called on
// each quote, so texts are built and rows rearranged only on a change.
void BaseDeal::SetCommentOperation()
{
    const CInstrument* instrument = GetWorkIntsrument();
    const int kind = getTypeWorkOperation(m_session, instrument, GetWorkLot(instrument));
    // The text depends on the operation alone: a quote that leaves the
    // operation as it was builds none.
    const bool sameText = kind == m_operationKind && !m_operationHtml.isEmpty();
    m_operationKind = kind;
    switch (kind) {
    case WDO_INCREASE:
        ShowLimitForOperation(true);
        if (!sameText)
            setHtmlOnce(m_operationText, m_operationHtml,
                    dealing::Text("EX0174",
                                  "This trade will increase the current position size. Please note: your "
                                  "current P/L will transfer to the new position and its price adjusted "
                                  "accordingly.") +
                        GetLinkMessage());
        break;
    case WDO_CLOSE:
        ShowLimitForOperation(false);
        if (!sameText)
            setHtmlOnce(m_operationText, m_operationHtml,
                    dealing::Text("EX0173", "This trade will close the existing position.") + GetLinkMessage());
        break;
    case WDO_DECREASE:
        ShowLimitForOperation(true);
        if (!sameText)
            setHtmlOnce(m_operationText, m_operationHtml,
                    dealing::Text("EX0175",
                                  "This trade will decrease the current position size. Please note: your "
                                  "current P/L will transfer to the new position and its price adjusted "
                                  "accordingly.") +
                        GetLinkMessage());
        break;
    case WDO_REVERSE:
        ShowLimitForOperation(true);
        if (!sameText)
            setHtmlOnce(m_operationText, m_operationHtml,
                    dealing::Text("EX0176",
                                  "By making this trade you will reverse your position. Please note: your "
                                  "current P/L will transfer to the new position and its price adjusted "
                                  "accordingly.") +
                        GetLinkMessage());
        break;
    case WDO_OPEN:
        ShowLimitForOperation(true);
        break;
    default:
        break;
    }
    // Relies on the order of the enum, where WDO_INCREASE is 0 and WDO_OPEN is 4. WDO_NONE, 5,
    // falls outside and leaves the commission row as it was.
    if (kind >= WDO_INCREASE && kind <= WDO_OPEN)
        ShowCommisionInfo(true, WORK_DEAL_OPEARTION(kind));
    // A new position has no result yet, so its P/L row is hidden; other kinds, WDO_NONE included,
    // show it. The labels are rearranged only when the row really appears or disappears. isHidden
    // gives the row's own setting even before the dialog is on screen.
    if (kind != WDO_OPEN) {
        const bool wasHidden = m_plCaption->isHidden();
        m_plCaption->show();
        m_plValue->show();
        if (wasHidden)
            ShowHideLabelPosition();
    } else {
        const bool wasShown = !m_plCaption->isHidden();
        m_plCaption->hide();
        m_plValue->hide();
        if (wasShown)
            ShowHideLabelPosition();
    }
}

// Classifies the deal afresh, so the article fits the lot as it is now and not the sentence last
// written. Opening a position and having no operation have no article, and nothing is opened for
// them.
void BaseDeal::OnHelpOperation()
{
    try {
        const CInstrument* instrument = GetWorkIntsrument();
        QString link;
        switch (getTypeWorkOperation(m_session, instrument, GetWorkLot(instrument))) {
        case WDO_INCREASE:
            moduleLinks().GetArticle1510(link);
            break;
        case WDO_CLOSE:
            moduleLinks().GetArticle500(link);
            break;
        case WDO_DECREASE:
            moduleLinks().GetArticle1520(link);
            break;
        case WDO_REVERSE:
            moduleLinks().GetArticle1530(link);
            break;
        default:
            return;
        }
        OpenBrowser(link);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <BaseDeal::OnHelpOperation>"), 0);
    }
}

void BaseDeal::HelpPressed()
{
    try {
        QString link;
        OpenBrowser(moduleLinks().GetRulDealing(link));
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <BaseDeal::HelpPressed>"), 0);
    }
}

// Works out the range for the trader's amount: free is the most that can be traded now, and upper
// is the figure to offer as the largest. The optional held receives the live position or null, and
// may already be set when the function returns false. On false the two amounts must not be used.
bool BaseDeal::allowedLevels(int64_t& free, int64_t& upper, const CPositionNlf** held) const
{
    const CInstrument* instrument = GetWorkIntsrument();
    if (!m_session || !instrument)
        return false;
    const int kind = getTypeWorkOperation(m_session, instrument, GetWorkLot(instrument));
    const Leverage::OperationSignum sign = GetOperationType() == 0 ? Leverage::osBuy : Leverage::osSell;
    const CPositionNlf* position = livePosition(instrument);
    if (held)
        *held = position;
    double reverse = 0;
    // A deal against the position may use the larger of the two figures the session returns, the
    // direct result and reverse. For the other kinds reverse is fetched but not used.
    if (kind == WDO_CLOSE || kind == WDO_DECREASE || kind == WDO_REVERSE) {
        if (!position)
            return false;
        const float result = m_session->GetMaxFreeAmmountProf(uint8_t(instrument->id()), sign, reverse);
        free = std::max(int64_t(result), int64_t(reverse));
    } else {
        free = int64_t(m_session->GetMaxFreeAmmountProf(uint8_t(instrument->id()), sign, reverse));
    }
    const CUserInfoEx& user = m_session->userInfo();
    upper = user.maximumAmount;
    // The user's own maximum stands if it is below free. Otherwise free is rounded down to a whole
    // step: 1234567 with a step of 1000 gives 1234000.
    if (upper >= free) {
        // A step of zero or less is replaced by 1000, which also keeps the remainder below from
        // dividing by zero.
        const int64_t step = user.amountStep > 0 ? user.amountStep : 1000;
        upper = free - free % step;
    }
    return true;
}

void BaseDeal::settleAtAllowedLevels()
{
    // The trader's amount is judged by the allowed levels, not by the box's
    // own largest: above them it is set to the most they allow, and he is
    // told so with that figure, as the line of allowed levels shows it.
    int64_t free = 0;
    int64_t upper = 0;
    // The box is asked first, so the levels are computed only while it is settling an amount the
    // trader entered.
    if (!m_amount->isSettlingTraderAmount() || !allowedLevels(free, upper))
        return;
    if (m_session->userInfo().minimumAmount > free)
        return; // no trade is possible: the line says so
    // With upper at 640000, an entry of 900000 is set to 640000. If upper lies below the box's
    // minimum the amount is left alone, since the box could not hold that figure.
    if (m_amount->value() > upper && upper >= m_amount->minimum())
        m_amount->settleAt(int(upper), CQspinbox::ToFreeLimit);
}

// Writes the line of allowed levels, or the message that no trade is possible, and passes on
// through setShowLimit whether the amount fits. If the levels can't be worked out, the line stays
// as it was.
void BaseDeal::ShowFreeMarginLabel()
{
    int64_t free = 0;
    int64_t upper = 0;
    const CPositionNlf* position = nullptr;
    if (!allowedLevels(free, upper, &position))
        return;
    const CInstrument* instrument = GetWorkIntsrument();
    const CUserInfoEx& user = m_session->userInfo();
    if (user.minimumAmount > free) {
        setShowLimit(false);
        m_sizeLine->setText(dealing::Text("EX0172", "Impossible to make a trade!"));
        setTextColour(m_sizeLine, Red);
        return;
    }
    const int64_t value = m_amount->value();
    // An amount still being typed is judged when the trader leaves the box
    // or presses the button: the press then tells him what it was set to,
    // rather than doing nothing.
    setShowLimit(value <= free || m_amount->isEdited());
    // Red starts at upper, while the limit check above uses free. With free 1234567 and upper
    // 1234000, an amount of 1234500 passes the check but still turns the line red.
    setTextColour(m_sizeLine, value > upper || !m_amount->IsValueValid() ? Red : Grey);
    SizeLineKey key;
    key.instrument = instrument;
    key.held = position != nullptr;
    // With a position the lower end is one step, not the minimum trade, so the position can be
    // adjusted by small amounts.
    key.from = position ? user.amountStep : user.minimumAmount;
    key.upper = upper;
    if (position) {
        const double held = roundFloat(roundFloat(double(position->amount) / 10000.0, 1) * 1000.0, 0) * 10.0;
        // The lot is signed and is turned into units: 250000 held and +0.1 lots give 350000, and
        // -0.1 gives 150000. A reversal with -0.4 gives -150000, shown as 150000.
        key.size = std::fabs(held + double(GetWorkLot(instrument)) * 100.0 * 10000.0);
    }
    // The same figures as last time, and the line still shows them.
    if (key == m_sizeKey && !m_sizeText.isEmpty() && m_sizeLine->text() == m_sizeText)
        return;
    const QString to = dealing::Text("EX0170", "to");
    const QString from = dealing::Text("EX0169", "Allowed levels: from");
    const QString first = firstCurrency(instrument);
    if (!position) {
        m_sizeLine->setText(from + QLatin1Char(' ') + QString::number(user.minimumAmount) + QLatin1Char(' ') + to +
                            QLatin1Char(' ') + QString::number(upper) + QLatin1Char(' ') + first);
    } else {
        // The size stands apart from its label, whether or not the
        // language's label ends in a blank.
        QString adjusted = dealing::Text("EX0171", "Adjusted position size:");
        if (!adjusted.isEmpty() && !adjusted.back().isSpace())
            adjusted += QLatin1Char(' ');
        m_sizeLine->setText(from + QLatin1Char(' ') + QString::number(user.amountStep) + QLatin1Char(' ') + to +
                            QLatin1Char(' ') + QString::number(upper) + QLatin1Char(' ') + first +
                            QStringLiteral("  ") + adjusted + QString::number(key.size, 'f', 0));
    }
    // The key is stored only after the line is written, and the text is read back from the label,
    // so both describe what is on screen.
    m_sizeKey = key;
    m_sizeText = m_sizeLine->text();
}

// Shows the commission row for deals that close, decrease or reverse a position, if
// CalcRetComission finds an amount to return. Opening and increasing hide the row. The visibility
// of m_commissionText stands for the whole row in the checks below, so the three widgets should be
// switched together.
void BaseDeal::ShowCommisionInfo(bool show, WORK_DEAL_OPEARTION kind)
{
    auto setShown = [this](bool on) {
        m_commissionText->setVisible(on);
        m_commissionHint->setVisible(on);
        m_commissionValue->setVisible(on);
    };
    // Each widget is shown or hidden once, to where it ends: hidden and
    // shown again on every quote, it repaints the dialog beneath it.
    auto showOnce = [this, &setShown] {
        if (m_commissionText->isHidden())
            setShown(true);
    };
    if (!show) {
        if (!m_commissionText->isHidden())
            setShown(false);
        return;
    }
    switch (kind) {
    case WDO_INCREASE:
    case WDO_OPEN:
        setShown(false);
        break;
    case WDO_CLOSE:
    case WDO_DECREASE:
    case WDO_REVERSE: {
        QString text;
        if (CalcRetComission(text, kind, false, 0)) {
            showOnce();
            // Must follow showOnce, which makes the hint visible as well: this call then hides it
            // again for a user who already has the payback.
            UpdateCommisionTextAndHint();
            m_commissionValue->setText(QStringLiteral("+") + text);
        } else {
            setShown(false);
        }
        break;
    }
    default:
        showOnce();
        break;
    }
}

// Finds the commission that comes back for a deal of this kind and writes it as money. False means
// there is none, and the text is then empty. With useValue set, the given value replaces the
// position's current profit, so the answer can be had for another result.
bool BaseDeal::CalcRetComission(QString& text, WORK_DEAL_OPEARTION kind, bool useValue, double value)
{
    text.clear();
    const CInstrument* instrument = GetWorkIntsrument();
    const CPositionNlf* position = livePosition(instrument);
    if (!position)
        return false;
    const double result = useValue ? value : double(position->profit);
    const double limit = position->paybackLimit;
    // A result above the position's limit brings no payback: with a limit of 0, a profit of 12.50
    // returns nothing, while a loss of 3.00 goes on. If both are practically zero they count as
    // equal, so a tiny rounding rest does not cost the payback.
    if ((!isZero(float(result)) || !isZero(float(limit))) && result > limit)
        return false;
    const float commission = float(position->commission);
    if (isZero(commission))
        return false;
    // Closing and reversing both end the whole old position, so the full commission is returned; a
    // decrease returns only its share.
    switch (kind) {
    case WDO_CLOSE:
    case WDO_REVERSE:
        text = moneyText(double(commission));
        return true;
    case WDO_DECREASE: {
        if (position->amount == 0)
            return false;
        // Share of the position that the deal takes off: 0.1 lots are 100000 units, and of 250000
        // held that is 0.4, so a commission of 5.00 returns 2.00. The sign is dropped because the
        // deal runs against the position.
        const double share = std::fabs((double(GetWorkLot(instrument)) * 1000000.0 + 0.5) / double(position->amount));
        const float amount = float(roundFloat(share * double(commission), 2));
        // A share that rounds to 0.00 counts as no payback, which hides the row instead of showing
        // a zero.
        if (amount == 0.0f)
            return false;
        text = moneyText(double(amount));
        return true;
    }
    default:
        return false;
    }
}

// A user with the payback gets a plain caption and no hint. Others get the caption as a link to
// the trading rules, and a second link that names the service package they need.
void BaseDeal::UpdateCommisionTextAndHint()
{
    QString caption = GetComissionText();
    setHtmlOnce(m_commissionText, m_commissionHtml, AddLink(caption));
    m_commissionText->setAlignment(Qt::AlignLeft);
    m_commissionText->setReadOnly(true);
    if (m_session && m_session->HaveReturnComission()) {
        m_commissionHint->hide();
        return;
    }
    QString hint = dealing::Text("EX0489", "Comission refunds are only availiable on %1 service package and higher.")
                       .arg(m_session ? m_session->GetTypeDefaultNeedService() : QString());
    setHtmlOnce(m_commissionHint, m_hintHtml, AddLinkRuleLevels(hint));
    m_commissionHint->show();
}

QString BaseDeal::GetComissionText() const
{
    return m_session && m_session->HaveReturnComission() ? dealing::Text("EX0197", "Commission payback")
                                                         : dealing::Text("EX0484", "Possible commission return");
}

// Wraps the text in a link in place and returns the same string, so the caller's variable changes
// too. For a user with the payback it stays plain.
QString& BaseDeal::AddLink(QString& text) const
{
    if (m_session && m_session->HaveReturnComission())
        return text;
    QString link;
    moduleLinks().GetRulDealing(link);
    // The address is escaped because a quote or ampersand in it would otherwise break the
    // attribute. The text goes in as it is and may hold markup.
    text = QStringLiteral("<a href=\"") + link.toHtmlEscaped() + QStringLiteral("\">") + text + QStringLiteral("</a>");
    return text;
}

QString& BaseDeal::AddLinkRuleLevels(QString& text) const
{
    if (m_session && m_session->HaveReturnComission())
        return text;
    const QString link = moduleLinks().GetRulesLevels();
    text = QStringLiteral("<a href=\"") + link.toHtmlEscaped() + QStringLiteral("\">") + text + QStringLiteral("</a>");
    return text;
}

void BaseDeal::setPosResQuote()
{
    // The widths are measured again only when a text or font they come from changed.
    const bool payback = m_session && m_session->HaveReturnComission();
    const QString caption = m_plCaption->text();
    // A width below zero means not measured yet, or dropped by languageChange. The payback flag is
    // compared because it selects which commission caption is measured.
    if (m_layout.width < 0 || m_layout.payback != payback || m_layout.caption != caption ||
        m_layout.captionFont != m_plCaption->font() || m_layout.commissionFont != m_commissionText->font()) {
        const int commissionWidth = QFontMetrics(m_commissionText->font()).horizontalAdvance(GetComissionText()) + 11;
        const int captionWidth = QFontMetrics(m_plCaption->font()).horizontalAdvance(caption) + 5;
        // Both captions get the wider of the two widths: texts of 120 and 140 pixels give 131 and
        // 145, so 145 is used for both rows.
        m_layout.width = std::max(commissionWidth, captionWidth);
        m_layout.payback = payback;
        m_layout.caption = caption;
        m_layout.captionFont = m_plCaption->font();
        m_layout.commissionFont = m_commissionText->font();
    }
    const int width = m_layout.width;
    m_plCaption->setGeometry(10, 180, width, 28);
    m_plValue->setGeometry(350, 180, 152, 32);
    m_commissionText->setGeometry(7, 200, width, 28);
    m_commissionValue->setGeometry(350, 202, 152, 28);
    if (m_session)
        setTextColour(m_commissionValue, m_session->GetColorProfitLoss(true));
}

QString BaseDeal::moneyText(double value) const
{
    QString number;
    GetDecimalValue(number, value, 2);
    return ConvertToMoneyFormat(number, dealing::moneyPosition(), false, dealing::glDollar());
}

// A stale profit is not shown as a number: a black notice takes its place. Emptying the remembered
// text makes showResult write the figure again once it is live, even if the value is the same as
// before.
void BaseDeal::showPositionResult(const CPositionNlf& position)
{
    if (!position.profitStale()) {
        showResult(m_plValue, double(position.profit));
        return;
    }
    m_plShownText.clear();
    m_plValue->setText(dealing::NotLiveText());
    setTextColour(m_plValue, Qt::black);
}

void BaseDeal::showResult(QLabel* label, double value)
{
    // Only the P/L label is remembered; other labels are written anew on each call. The label's
    // text is checked as well, so a notice put there meanwhile is replaced.
    if (label == m_plValue && value == m_plShownValue && !m_plShownText.isEmpty() && label->text() == m_plShownText) {
        // The colour is asked for again although the figure is unchanged, as it comes from the
        // session and not from the remembered value.
        if (m_session)
            setTextColour(label, m_session->GetColorProfitLoss(value > 0));
        return;
    }
    QString number;
    GetDecimalValue(number, value, 2);
    // A gain gets an explicit plus. Zero gets none and takes the same colour as a loss, since both
    // tests ask for more than zero.
    if (value > 0)
        number.prepend(QLatin1Char('+'));
    label->setText(ConvertToMoneyFormat(number, dealing::moneyPosition(), false, dealing::glDollar()));
    if (label == m_plValue) {
        m_plShownValue = value;
        m_plShownText = label->text();
    }
    if (m_session)
        setTextColour(label, m_session->GetColorProfitLoss(value > 0));
}
