/*
 * Lets the trader set the trade amount and writes it, with the signed lot derived from it, to the
 * shared WizardParams. Slider moves enter through SliderChangeDeposit and typed amounts through
 * AmountTyped and ChangeMoney; both reach ChangeData, which stores the amount and refreshes the
 * picture. ShowFreeMarginLabel enforces the limit: it asks the session for the free maximum, sets
 * the slider's range, and shows the warning or lowers an amount that is too large. It runs on
 * showing, on typing and on each quote while the page is visible. The instrument and side must
 * already be in the parameters.
 */
#include "modules/dealing/wizard/wizardsteptwo.h"

#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/deal/qspinbox.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/wizard/labelaction.h"
#include "modules/dealing/wizard/wizardparams.h"
#include "modules/dealing/wizard/wizardwidgets.h"

#include "modkit/module/module.h"
#include "modkit/text/helpers.h"
#include "modkit/ui/desktophelpers.h"

#include <QHideEvent>
#include <QLabel>
#include <QShowEvent>

#include <algorithm>
#include <limits>

namespace gui {
namespace {
void logThrow(const char* where)
{
    dealproto::LogMessage(QStringLiteral("Unknown throw in <WizardStepTwo::%1>").arg(QLatin1String(where)), 0);
}
} // namespace

WizardStepTwo::WizardStepTwo(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent)
    : CWizardStepWidget(params, frame, session, parent)
{
    dealing::pages::MakeWhite(this);
    m_header = new WizardUppComponent(this);
    m_header->setText(dealing::Text("EX0123", "Select Reward & Risk ratio - choose your trade size."),
                      dealing::Text("EX0124", "How much you can make (or lose) depends on how much you trade with."));
    m_currency = new QLabel(this);
    // Instruments' names come from the server: shown as they stand, never read as markup.
    m_currency->setTextFormat(Qt::PlainText);
    m_currency->setGeometry(470, 202, 60, 20);
    QFont bold = dealing::FormFont(font().family(), 12);
    bold.setWeight(75);
    m_currency->setFont(bold);
    m_currency->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_slider = new CMySlider(this);
    m_slider->setCentral();
    m_slider->setCaption(dealing::Text("EX0125", "Low"), dealing::Text("EX0126", "High"));
    m_help = new LabelAction(this, Qt::white);
    m_help->setGeometry(102, 255, 470, 46);
    QFont link = dealing::FormFont(font::DealingDialogs, 9);
    link.setUnderline(true);
    m_help->setFont(link);
    m_help->SetForegroundColor(Qt::blue);
    m_help->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_help->setText(dealing::Text("EX0438", "Risk and Profit - managing trade size"));
    // Stays hidden until ChangeData first runs.
    m_help->hide();
    m_amount = new CQspinbox(this);
    m_amount->setGeometry(380, 200, 80, 22);
    QFont eight = m_amount->font();
    eight.setPointSize(8);
    m_amount->setFont(eight);
    m_amount->setSuffix(QString());
    if (m_session) {
        const CUserInfoEx& info = m_session->userInfo();
        // The limits go in before the value, because a spin box holds its value within its current
        // range.
        m_amount->setMaximum(int(info.maximumAmount));
        m_amount->setMinimum(int(info.minimumAmount));
        m_amount->setSingleStep(int(info.amountStep));
        m_amount->setValue(int(info.minimumAmount));
    }
    m_warning = new QLabel(dealing::Text("EX0436",
                                         "Risk level is not acceptable. You must close current positions or "
                                         "increase the size of your deposit."),
                           this);
    // This area spans the amount box, the currency and the help link. Created after them and
    // painted with an opaque background, the label covers them while it is shown.
    m_warning->setGeometry(-1, 125, 536, 205);
    m_warning->setFont(dealing::FormFont(font().family(), 12));
    QPalette warning = m_warning->palette();
    warning.setColor(QPalette::WindowText, QColor(170, 0, 0));
    warning.setColor(QPalette::Window, Qt::white);
    m_warning->setPalette(warning);
    m_warning->setAutoFillBackground(true);
    m_warning->setAlignment(Qt::AlignCenter);
    m_warning->setWordWrap(true);
    m_warning->hide();

    if (m_session)
        connect(m_session, &CIdsObject::UserInfoChanged, this, &WizardStepTwo::UserInfoChanged);
    connect(m_slider, &CMySlider::valueChanged, this, &WizardStepTwo::SliderChangeDeposit);
    connect(m_amount, &CQspinbox::changeSpinText, this, &WizardStepTwo::AmountTyped);
    connect(m_help, &QPushButton::released, this, &WizardStepTwo::HelpBtnPressed);
}

// Callers must have checked m_session. Any operation other than OpSell is asked for as a buy, and
// the extra figure the session hands back is not used.
int64_t WizardStepTwo::freeMaximum() const
{
    double extra = 0;
    const Leverage::OperationSignum sign = m_params.operation == OpSell ? Leverage::osSell : Leverage::osBuy;
    return m_session->GetMaxFreeAmmountProf(m_params.instrument, sign, extra);
}

// Gives the amount in millions, negative for a sell: 150000 becomes 0.15 to buy and -0.15 to sell.
// The amount comes from the parameters, so it must be stored there before the call. Without an
// instrument the answer is a fixed 0.001.
double WizardStepTwo::GetWorkLot(const CInstrument* instrument, int operation) const
{
    if (!instrument)
        return 0.001;
    const double lot = roundFloat(double(m_params.amount) / 1000000.0, 6);
    return operation == OpSell ? -lot : lot;
}

void WizardStepTwo::ShowRiskAll()
{
    if (m_session && m_params.instrument)
        m_params.workLot = GetWorkLot(m_params.instrument, m_params.operation);
}

void WizardStepTwo::SetDataToSlider(int value)
{
    m_slider->setValue(value);
}

void WizardStepTwo::ShowPicture()
{
    if (!m_session || m_session->GetStateIds() != CIdsObject::StateWorking)
        return;
    // A free maximum of zero would be a division by zero below, so the picture is left as it was.
    const int64_t free = freeMaximum();
    if (free == 0)
        return;
    // Whole percent, rounded down: 329999 of 1000000 is 32 and small, 330000 is 33 and medium,
    // 660000 is 66 and big. The multiplication is done in 64 bits, since an amount above about 21
    // million times 100 would overflow an int.
    const int64_t ratio = int64_t(m_amount->value()) * 100 / free;
    if (ratio >= 0 && ratio <= 32)
        m_header->setLogo(QStringLiteral(":/deal_size_small.png"));
    else if (ratio >= 33 && ratio <= 65)
        m_header->setLogo(QStringLiteral(":/deal_size_medium.png"));
    else
        m_header->setLogo(QStringLiteral(":/deal_size_big.png"));
}

// Callers pass moveSlider as false when the slider itself caused the change, so its move is not
// sent back to it. The picture is drawn from the box's value, not from the argument, so the box
// should already hold the new amount.
void WizardStepTwo::ChangeData(int value, bool moveSlider, bool resetLimits)
{
    m_params.amount = value;
    if (moveSlider)
        SetDataToSlider(value);
    if (m_frame) {
        m_frame->TestEnabledTP(resetLimits);
        m_frame->TestEnabledSL(resetLimits);
    }
    m_help->show();
    ShowPicture();
}

// The most the slider and the box may hold: the account's maximum, or the
// free maximum down to the step; -1 when that falls below the least amount
// the account (or the box) takes, which is as good as no free deposit.
int64_t WizardStepTwo::upperLimit(int64_t free) const
{
    const CUserInfoEx& info = m_session->userInfo();
    if (free < info.minimumAmount)
        return -1;
    // With a maximum of 5000000 and a step of 10000, a free 7000000 gives 5000000 and a free
    // 123456 gives 120000. Only the free amount is rounded, not the account's maximum.
    int64_t upper;
    if (free > info.maximumAmount)
        upper = info.maximumAmount;
    else if (info.amountStep > 0)
        upper = free - free % info.amountStep;
    else
        upper = free; // no step to round to
    // The box and the slider's value are ints, and ShowFreeMarginLabel narrows this result to int.
    upper = std::min<int64_t>(upper, std::numeric_limits<int>::max());
    // Rounding down can drop below the minimum even when the free amount was above it: minimum
    // 1500, step 1000 and free 1800 give 1000, hence -1.
    const int64_t lowest = std::max<int64_t>(info.minimumAmount, m_amount->minimum());
    return upper < lowest ? -1 : upper;
}

// Brings the page in line with what is free now. Nothing happens until there is a session and a
// chosen instrument.
void WizardStepTwo::ShowFreeMarginLabel()
{
    if (!m_session || !m_params.instrument)
        return;
    bool ok = false;
    // Text that does not read as an amount counts as 0, which is never above the limit, so it is
    // not cut.
    int typed = m_amount->typedAmount(&ok);
    if (!ok)
        typed = 0;
    const int64_t free = freeMaximum();
    QString first, second;
    m_params.instrument->GetFullTwoName(first, second);
    // The amount is counted in the first currency of the pair, EUR for EUR/USD.
    m_currency->setText(first);
    m_amount->setUnit(first);
    const CUserInfoEx& info = m_session->userInfo();
    const int64_t upper = upperLimit(free);
    // Leaves before the slider and the amount are touched, so both keep their values until enough
    // is free again.
    if (upper < 0) {
        m_warning->show();
        if (m_frame)
            m_frame->setNextEnabled(false);
        return;
    }
    m_warning->hide();
    m_slider->setMinMaxValue(info.minimumAmount, upper, info.amountStep);
    if (m_frame)
        m_frame->setNextEnabled(IsNextButtonEnabled());
    if (upper < typed) {
        // Digits the trader is still typing are not cut in the middle of his
        // number: the box takes the limit when he leaves it.
        if (m_typing && m_amount->isEdited())
            return;
        // Nor is the amount changed under a notice that names it: the trader
        // reads the figure the box holds. The limit is looked at again at
        // the next quote, and at the press that uses the amount.
        if (!dealing::runningModals().isEmpty())
            return;
        m_amount->clearTyping();
        m_amount->settleAt(int(upper), CQspinbox::ToFreeLimit);
        // The box holds at most the limit now, and the amount it shows is
        // taken once: the next look finds nothing above the limit.
        const int shown = m_amount->value();
        // ChangeMoney calls back into this method, so it is entered only if the amount really
        // fell. With 900000 typed and a limit of 500000, the second pass reads 500000, finds it
        // within the limit and stops.
        if (shown < typed)
            ChangeMoney(shown);
    }
}

// An amount of 999 or less is refused whatever is free; from 1000 up the answer depends on whether
// the limit still reaches the minimum.
bool WizardStepTwo::IsNextButtonEnabled() const
{
    if (!m_session)
        return false;
    const int64_t free = freeMaximum();
    if (m_params.amount <= 999)
        return false;
    return upperLimit(free) >= 0;
}

// Connected only when there is a session, so the pointer needs no check. It renews the box's range
// and step; the slider's range follows at the next ShowFreeMarginLabel.
void WizardStepTwo::UserInfoChanged()
{
    try {
        const CUserInfoEx& info = m_session->userInfo();
        m_amount->setMaximum(int(info.maximumAmount));
        m_amount->setMinimum(int(info.minimumAmount));
        m_amount->setSingleStep(int(info.amountStep));
    } catch (...) {
        logThrow("UserInfoChanged");
    }
}

// Ends any typing first, since the slider now decides the amount. The value is read back from the
// box, so the parameters get the figure the box shows.
void WizardStepTwo::SliderChangeDeposit(int value)
{
    try {
        m_amount->clearTyping();
        m_amount->setData(value);
        ChangeData(m_amount->value(), false, true);
        ShowRiskAll();
    } catch (...) {
        logThrow("SliderChangeDeposit");
    }
}

// The flag lets ShowFreeMarginLabel spare a number still being typed. ChangeMoney catches
// exceptions itself, so the reset after it is reached.
void WizardStepTwo::AmountTyped(int value)
{
    m_typing = true;
    ChangeMoney(value);
    m_typing = false;
}

void WizardStepTwo::ChangeMoney(int value)
{
    try {
        // The amount must be stored first: the lot and the limit check that follow read it from
        // the parameters.
        ChangeData(value, true, true);
        ShowRiskAll();
        ShowFreeMarginLabel();
        if (m_frame) {
            m_frame->TestEnabledTP(true);
            m_frame->TestEnabledSL(true);
            m_frame->setNextEnabled(true);
        }
    } catch (...) {
        logThrow("ChangeMoney");
    }
}

// The instrument that moved is ignored: at every quote the limit is worked out again for the
// chosen pair.
void WizardStepTwo::ChangeQuote(const CInstrument*)
{
    try {
        ShowFreeMarginLabel();
    } catch (...) {
        logThrow("ChangeQuote");
    }
}

// Sets the starting amount. The box takes it first and its own value is read back, so slider,
// parameters and picture all start from the same figure.
void WizardStepTwo::InitDepoData(int amount)
{
    ShowRiskAll();
    m_slider->setCentral();
    m_amount->setData(amount);
    m_params.amount = m_amount->value();
    ShowPicture();
    SetDataToSlider(m_params.amount);
    ChangeMoney(m_params.amount);
}

void WizardStepTwo::HelpBtnPressed()
{
    try {
        OpenBrowser(dealing::WizardArticle200());
    } catch (...) {
        logThrow("HelpBtnPressed");
    }
}

void WizardStepTwo::showEvent(QShowEvent* event)
{
    try {
        // Spontaneous events come from the window system, as when a minimised window is restored;
        // the page was not switched, so nothing is set up again.
        if (!event->spontaneous()) {
            ShowRiskAll();
            ShowFreeMarginLabel();
            // Reads the amount after ShowFreeMarginLabel, which may just have lowered it. Passing
            // false tells the frame's TP and SL checks that this is not a new amount.
            ChangeData(m_params.amount, true, false);
            if (m_session) {
                // Disconnecting first leaves a single connection even if the page is shown twice
                // without being hidden, so each quote is handled once.
                disconnect(m_session, &CIdsObject::ChangeIdsQuote, this, &WizardStepTwo::ChangeQuote);
                connect(m_session, &CIdsObject::ChangeIdsQuote, this, &WizardStepTwo::ChangeQuote);
            }
        }
        CWizardStepWidget::showEvent(event);
    } catch (...) {
        logThrow("showEvent");
    }
}

void WizardStepTwo::hideEvent(QHideEvent* event)
{
    try {
        // A hidden page must not follow quotes, or it would go on changing the amount and the
        // frame's Next button while another page is shown.
        if (!event->spontaneous() && m_session)
            disconnect(m_session, &CIdsObject::ChangeIdsQuote, this, &WizardStepTwo::ChangeQuote);
        CWizardStepWidget::hideEvent(event);
    } catch (...) {
        logThrow("hideEvent");
    }
}
} // namespace gui
