#include "modules/dealing/wizard/wizardlimitstep.h"

#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/deal/limitwidget.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/wizard/labelaction.h"
#include "modules/dealing/wizard/wizardparams.h"

#include "modkit/text/helpers.h"
#include "modkit/ui/desktophelpers.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace gui {

WizardLimitStep::WizardLimitStep(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent,
                                 int kind, const Texts& texts)
    : CWizardStepWidget(params, frame, session, parent), m_kind(kind)
{
    setFont(dealing::FormFont(font::DealingDialogs, 10));
    m_text = new QLabel(dealing::Text(texts.question[0], texts.question[1]), this);
    m_text->setGeometry(20, 20, 495, 60);
    m_text->setWordWrap(true);
    m_off = new QRadioButton(dealing::Text(texts.off[0], texts.off[1]), this);
    m_off->setGeometry(20, 100, 200, 22);
    m_on = new QRadioButton(dealing::Text(texts.on[0], texts.on[1]), this);
    m_on->setGeometry(20, 128, 150, 22);
    m_group = new QButtonGroup(this);
    m_group->addButton(m_off);
    m_group->addButton(m_on);
    m_off->setChecked(true);
    // The frame answers the editor's checks.
    m_editor = new CMyLimitWidget(LW_WIZARD, kind == 0 ? PL_PROFIT : PL_LOSS, frame, this);
    m_editor->setGeometry(180, 129, 118, 20);
    m_editor->setMinMaxValue(0, 100000000);
    m_hint = new QLabel(this);
    m_hint->setGeometry(48, 156, 300, 17);
    m_hint->setFont(dealing::FormFont(font::DealingDialogs, 8));
    m_rules = new LabelAction(this, Qt::transparent);
    m_rules->setGeometry(48, 156, 200, 17);
    QFont underlined = dealing::FormFont(font::DealingDialogs, 8);
    underlined.setUnderline(true);
    m_rules->setFont(underlined);
    m_rules->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_rules->setText(dealing::Text("EX0134", "(See Trading Rules)"));
    m_rules->setCursor(Qt::PointingHandCursor);

    connect(m_group, qOverload<QAbstractButton*>(&QButtonGroup::buttonReleased), this, &WizardLimitStep::ChoiceChanged);
    connect(m_editor->limitEdit(), &QLineEdit::textChanged, this, [this] { store(); });
}

idsLimit& WizardLimitStep::limit()
{
    return m_kind == 0 ? m_params.takeProfit : m_params.stopLoss;
}

// The limit the deal will carry: none, or the editor's amount in hundredths.
void WizardLimitStep::store()
{
    idsLimit& l = limit();
    l.set = m_on->isChecked() ? 1 : 0;
    l.value = l.set ? int64_t(std::llround(TextToDouble(m_editor->limitEdit()->text()) * 100.0)) : 0;
}

void WizardLimitStep::checkDefault()
{
    m_off->setChecked(true);
    store();
}

void WizardLimitStep::prepare()
{
    m_editor->setEnabled(m_on->isChecked());
    validate(true);
}

bool WizardLimitStep::validate(bool adjust)
{
    if (!m_frame)
        return false;
    const float least = m_frame->getMinLimits(m_kind);
    QString number;
    GetDecimalValue(number, least, 2);
    const QString hint = dealing::Text("EX0133", "Profit can be set from") + QLatin1Char(' ') +
        ConvertToMoneyFormat(number, dealing::moneyPosition(), false, dealing::glDollar());
    m_hint->setText(hint);
    SetPosFromStr(m_hint, m_rules, hint);
    bool result = true;
    const bool off = m_off->isChecked();
    m_hint->setVisible(!off);
    m_rules->setVisible(!off);
    m_editor->setVisible(!off);
    if (off) {
        if (adjust)
            m_editor->setLimitValue(3.0 * double(least));
    } else {
        const float entered = float(TextToDouble(m_editor->limitEdit()->text()));
        const bool ok = std::fabs(least - entered) <= FLT_EPSILON * std::max(std::fabs(entered), std::fabs(least)) ||
            entered > least;
        if (ok) {
            dealing::pages::SetTextColor(m_hint, QColor(136, 136, 136));
        } else if (adjust) {
            m_editor->setLimitValue(double(least));
        } else {
            dealing::pages::SetTextColor(m_hint, QColor(170, 0, 0));
            result = false;
        }
    }
    store();
    return result;
}

void WizardLimitStep::ChoiceChanged()
{
    try {
        prepare();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <WizardLimitStep::ChoiceChanged>"), 0);
    }
}

WizardStepThree::WizardStepThree(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent)
    : WizardLimitStep(params, frame, session, parent, 0,
                      {{"EX0128",
                        "Would you like your position to be automatically closed when your profits reach "
                        "a certain amount? (Set Take-profit)"},
                       {"EX0131", "Not set"},
                       {"EX0132", "Set at"}})
{
}

WizardStepFour::WizardStepFour(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent)
    : WizardLimitStep(params, frame, session, parent, 1,
                      {{"EX0136",
                        "Limit your losses. If losses reach a certain amount, your position will be "
                        "closed automatically. (Set Stop-loss)"},
                       {"EX0138", "by full account balance"},
                       {"EX0139", "by the amount of"}})
{
}
} // namespace gui
