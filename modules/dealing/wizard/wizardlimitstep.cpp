/*
 * Builds one page for both limit kinds and keeps the shared WizardParams in step with its widgets.
 * The radio pair and the editor hold the input, and check() is the hub: it reads them, words and
 * colours the message, sets the frame's Next, picks the header picture and writes the limit pair
 * that the last page reads. PrepareTab() runs it with a reset, while a released radio button and
 * the page's showing and hiding run it without one. IsNextButtonEnabled() answers by the same
 * minimum rule but changes nothing.
 */
#include "modules/dealing/wizard/wizardlimitstep.h"

#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/deal/limitwidget.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/wizard/wizardparams.h"
#include "modules/dealing/wizard/wizardwidgets.h"
#include "modules/dealing/widgets/focusback.h"

#include "modkit/text/helpers.h"
#include "modkit/ui/desktophelpers.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QRadioButton>
#include <QShowEvent>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace gui {
namespace {
// Called from the catch-all blocks of the slots and event handlers: Qt does not support an
// exception that leaves a handler and passes through its event loop, so the throw ends here as a
// log line.
void logThrow(const char* where)
{
    dealproto::LogMessage(QStringLiteral("Unknown throw in <WizardLimitStep::%1>").arg(QLatin1String(where)), 0);
}

QString text(const char* const (&pair)[2])
{
    return dealing::Text(pair[0], pair[1]);
}
} // namespace

// The message keeps its key and default as bare pointers, because check() looks the text up again
// at each run. They outlive the Texts argument since both derived pages fill it from string
// literals, which last as long as the program; a text built at run time would dangle here.
WizardLimitStep::WizardLimitStep(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent,
                                 Kind kind, const Texts& texts)
    : CWizardStepWidget(params, frame, session, parent), m_kind(kind), m_messageKey(texts.message[0]),
      m_messageDefault(texts.message[1])
{
    dealing::pages::MakeWhite(this);
    m_header = new WizardUppComponent(this);
    m_header->setText(text(texts.headerTitle), text(texts.headerText));
    m_title = new QLabel(text(texts.title), this);
    m_title->setGeometry(42, 160, 358, 21);
    QFont bold = dealing::FormFont(font().family(), 12);
    bold.setWeight(75);
    m_title->setFont(bold);
    m_choice = new QGroupBox(this);
    m_choice->setGeometry(24, 190, kind == Profit ? 299 : 307, 50);
    SetGroupBoxWithoutFrame(m_choice, Qt::white);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    const QFont nine = dealing::FormFont(font().family(), 9);
    m_off = new QRadioButton(text(texts.off), m_choice);
    m_off->setGeometry(18, 0, kind == Profit ? 119 : 187, 19);
    m_on = new QRadioButton(text(texts.on), m_choice);
    m_on->setGeometry(18, 27, kind == Profit ? 153 : 155, 19);
    for (QRadioButton* b : {m_off, m_on}) {
        b->setFont(nine);
        b->setFocusPolicy(Qt::NoFocus);
    }
    // The order of adding gives the buttons their automatic ids, -2 for the first and -3 for the
    // second, so the same choice has a different id on the two pages. The code here asks m_off and
    // m_on instead.
    if (kind == Profit) {
        m_group->addButton(m_off);
        m_group->addButton(m_on);
    } else {
        m_group->addButton(m_on);
        m_group->addButton(m_off);
    }
    // setChecked() emits no buttonReleased, so neither this call nor InitDepoData() runs
    // GroupCheckedChanged(); the stored limit follows at the next check().
    m_on->setChecked(true);
    // The frame answers the editor's checks.
    m_editor = new CMyLimitWidget(LW_WIZARD, kind == Profit ? PL_PROFIT : PL_LOSS, frame, m_choice);
    m_editor->setGeometry(146, 24, 170, 24);
    m_editor->setMinMaxValue(0, 100000000);
    m_message = new CMyLabelMessage(this);
    m_message->hide();
    // A note at the field never hides what the page says of it.
    CTypingRun::keepClearOfNotes(m_message);
    // After the field's own handling of the focus change, so that a press
    // that took the focus tells first.
    connect(m_editor, &CMyLimitWidget::changeToTell, this, &WizardLimitStep::tellRefusal, Qt::QueuedConnection);
    connect(m_group, qOverload<QAbstractButton*>(&QButtonGroup::buttonReleased), this,
            &WizardLimitStep::GroupCheckedChanged);
}

// A reference into the shared parameters, so what check() writes through it is at once what the
// other pages read.
idsLimit& WizardLimitStep::limit()
{
    return m_kind == Profit ? m_params.takeProfit : m_params.stopLoss;
}

// Narrowed to float because the frame's minimum is a float and passes() compares the two at that
// precision. On false, *amount keeps what the caller put there.
bool WizardLimitStep::ownAmount(float* amount) const
{
    double typed = 0;
    if (!m_editor->readValue(&typed))
        return false;
    *amount = float(typed);
    return true;
}

QString WizardLimitStep::fieldName() const
{
    return m_kind == Profit ? dealing::Text("EX0283", "Take-profit") : dealing::Text("EX0285", "Stop-loss");
}

bool WizardLimitStep::refuseUnusable()
{
    // With m_off chosen the content of the field does not count, so the press goes through even
    // over unreadable text.
    if (m_off->isChecked())
        return false;
    CFocusBack back(m_editor->limitEdit());
    return back.named(m_editor->refuseUnusable(m_session, m_frame, fieldName(), m_off->text()));
}

void WizardLimitStep::tellRefusal()
{
    try {
        // The signal arrives queued, so by now the page may be hidden, the choice switched or a
        // modal box open; then nothing is told. Visibility and choice are asked again after the
        // telling, before the focus goes back to the field.
        if (!isVisible() || m_off->isChecked() || !dealing::runningModals().isEmpty())
            return;
        // Told as the trader left the field (a press on Next takes the
        // focus before it acts): his next keys mend it.
        if (m_editor->tellRefusal(m_session, m_frame, fieldName()) && isVisible() && !m_off->isChecked())
            CFocusBack::backToNamed(m_editor->limitEdit());
    } catch (...) {
        logThrow("tellRefusal");
    }
}

// An amount at the minimum passes, also when it lies a float rounding step below it. For a minimum
// of 50 the tolerance is about 0.000006, so 49.99 is refused and 50.01 passes.
bool WizardLimitStep::passes(float amount, float minimum) const
{
    return amount == minimum ||
        std::fabs(amount - minimum) <= FLT_EPSILON * std::max(std::fabs(amount), std::fabs(minimum)) ||
        amount > minimum;
}

void WizardLimitStep::InitDepoData()
{
    m_on->setChecked(true);
}

void WizardLimitStep::PrepareTab()
{
    m_editor->setEnabled(m_on->isChecked());
    // The reset replaces whatever was typed with a proposal made from the balance and leaves Next
    // enabled.
    check(true);
}

void WizardLimitStep::GroupCheckedChanged(QAbstractButton*)
{
    try {
        m_editor->setEnabled(m_on->isChecked());
        check(false);
    } catch (...) {
        logThrow("GroupCheckedChanged");
    }
}

// False when m_on is chosen, this is no reset and the amount is unreadable or below the minimum. A
// readable amount that is too small is still stored; the disabled Next is what holds it on this
// page.
bool WizardLimitStep::check(bool reset)
{
    m_message->textColor = Qt::black;
    m_message->update();
    const float minimum = m_frame ? m_frame->getMinLimits(m_kind) : 0.0f;
    QString number;
    GetDecimalValue(number, minimum, 2);
    m_message->messageText = dealing::Text(m_messageKey, m_messageDefault) + QLatin1Char(' ') +
        ConvertToMoneyFormat(number, dealing::moneyPosition(), false, dealing::glDollar());
    m_message->linkText = dealing::Text("EX0134", "(See Trading Rules)");
    float amount = 0;
    const bool readable = ownAmount(&amount);
    // A field that cannot be read is refused for that, not for the minimum.
    if (!m_off->isChecked() && !readable && !reset)
        m_message->messageText = m_editor->unreadableNote();
    m_message->repaint();
    bool verdict = true;
    if (m_off->isChecked()) {
        m_message->hide();
        if (m_frame)
            m_frame->setNextEnabled(true);
        m_editor->hide();
    } else {
        // On a reset the field still holds its old amount here, so that amount is not measured
        // against the minimum.
        if (reset || (readable && passes(amount, minimum))) {
            m_message->textColor = Qt::black;
            m_message->update();
            if (m_frame)
                m_frame->setNextEnabled(true);
        } else {
            m_message->textColor = QColor(170, 0, 0);
            m_message->update();
            if (m_frame)
                m_frame->setNextEnabled(false);
            verdict = false;
        }
        m_message->show();
        m_editor->show();
    }
    // Stands before ShowPicture() and the storing below because both read the editor. A balance of
    // 1000 proposes 2000 on the profit page and 800 on the loss page.
    if (reset && m_session) {
        const double balance = m_session->userInfo().balance;
        m_editor->setLimitValue((m_kind == Profit ? 2.0 : 0.8) * balance);
    }
    ShowPicture();
    idsLimit& l = limit();
    if (m_off->isChecked()) {
        l.set = 0;
        l.value = 0;
    } else {
        l.set = 1;
        // Not read, not 0: Next stays refused while the field is unreadable.
        double value = 0;
        // The cast alone would cut the fraction: 0.29 * 100 is 28.999999999999996 as a double and
        // would be stored as 28. When the field cannot be read, the earlier value stays beside set
        // = 1.
        if (m_editor->readValue(&value))
            l.value = int64_t(roundFloat(value * 100.0, 0));
    }
    return verdict;
}

// Works from the widgets as they stand, not from check()'s last verdict, so text typed since then
// counts.
bool WizardLimitStep::IsNextButtonEnabled() const
{
    if (m_off->isChecked())
        return true;
    const float minimum = m_frame ? m_frame->getMinLimits(m_kind) : 0.0f;
    float amount = 0;
    return ownAmount(&amount) && passes(amount, minimum);
}

void WizardLimitStep::ShowPicture()
{
    const bool profit = m_kind == Profit;
    if (m_off->isChecked()) {
        m_header->setLogo(profit ? QStringLiteral(":/profit_big.png") : QStringLiteral(":/loss_small.png"));
        return;
    }
    const double factor = m_session ? m_session->userInfo().minimumLimitDistance : 0.0;
    // The scale grows with the deal: an amount of 100000 and a distance of 2 give m = 200, so
    // limits up to 600 take the first picture, up to 2000 the medium one and larger ones the last.
    const double m = double(m_params.amount) / 1000.0 * factor;
    double amount = 0;
    m_editor->readValue(&amount);
    if (amount <= 3 * m)
        m_header->setLogo(profit ? QStringLiteral(":/profit_small.png") : QStringLiteral(":/loss_big.png"));
    else if (amount <= 10 * m)
        m_header->setLogo(profit ? QStringLiteral(":/profit_medium.png") : QStringLiteral(":/loss_medium.png"));
    else
        m_header->setLogo(profit ? QStringLiteral(":/profit_big.png") : QStringLiteral(":/loss_small.png"));
}

void WizardLimitStep::showEvent(QShowEvent* event)
{
    try {
        // Spontaneous events come from the window system, such as a minimised window being
        // restored, and change nothing in the choice.
        if (!event->spontaneous())
            check(false);
        CWizardStepWidget::showEvent(event);
    } catch (...) {
        logThrow("showEvent");
    }
}

void WizardLimitStep::hideEvent(QHideEvent* event)
{
    try {
        // Stores the field as it stands when the page is left, so that the pages after it read the
        // final amount.
        if (!event->spontaneous())
            check(false);
        CWizardStepWidget::hideEvent(event);
    } catch (...) {
        logThrow("hideEvent");
    }
}

WizardStepThree::WizardStepThree(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent)
    : WizardLimitStep(params, frame, session, parent, Profit,
                      {{"EX0128",
                        "Would you like your position to be automatically closed when your profits reach a certain "
                        "amount? (Set Take-profit)"},
                       {"EX0129",
                        "You will also be able to close your position manually, if you are satisfied with your "
                        "current profits."},
                       {"EX0130", "Set Take-profit"},
                       {"EX0131", "Not set"},
                       {"EX0132", "Set at"},
                       {"EX0133", "Profit can be set from"}})
{
}

// Loss turns limit() to stopLoss, makes the proposal 0.8 of the balance and runs the pictures the
// other way: the smaller the limit, the bigger the picture.
WizardStepFour::WizardStepFour(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent)
    : WizardLimitStep(params, frame, session, parent, Loss,
                      {{"EX0159", "Set Stop-loss"},
                       {"EX0136",
                        "Limit your losses. If losses reach a certain amount, your position will be closed "
                        "automatically. (Set Stop-loss)"},
                       {"EX0137", "Set Stop-loss"},
                       {"EX0138", "by full account balance"},
                       {"EX0139", "by the amount of"},
                       {"EX0412", "Loss can be set from"}})
{
}
} // namespace gui
