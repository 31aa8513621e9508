#include "modules/dealing/wizard/wizardsteptwo.h"

#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/deal/qspinbox.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/wizard/wizardparams.h"

#include <QLabel>
#include <QSlider>

#include <algorithm>
#include <climits>

namespace gui {
namespace {
int clampToInt(int64_t value)
{
    return int(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, value)));
}

// An account that sends no amount step trades in steps of 1000.
int stepOf(const CUserInfoEx& info)
{
    return clampToInt(info.amountStep > 0 ? info.amountStep : 1000);
}
} // namespace

WizardStepTwo::WizardStepTwo(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent)
    : CWizardStepWidget(params, frame, session, parent)
{
    setFont(dealing::FormFont(font::DealingDialogs, 10));
    m_text = new QLabel(this);
    m_text->setGeometry(20, 20, 495, 40);
    m_text->setWordWrap(true);
    m_text->setText(dealing::Text("EX0124", "How much you can make (or lose) depends on how much you trade with."));
    m_amount = new CQspinbox(this);
    m_amount->setGeometry(20, 80, 140, 24);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setGeometry(20, 130, 300, 24);
    m_slider->setRange(0, 100);
    m_low = new QLabel(dealing::Text("EX0125", "Low"), this);
    m_low->setGeometry(20, 156, 100, 18);
    m_high = new QLabel(dealing::Text("EX0126", "High"), this);
    m_high->setGeometry(220, 156, 100, 18);
    m_high->setAlignment(Qt::AlignRight);
    m_risk = new QLabel(this);
    m_risk->setGeometry(20, 190, 300, 20);

    if (m_session) {
        const CUserInfoEx& info = m_session->userInfo();
        m_amount->setRange(clampToInt(info.minimumAmount), clampToInt(info.maximumAmount));
        m_amount->setSingleStep(stepOf(info));
    }
    connect(m_amount, &CQspinbox::changeSpinText, this, &WizardStepTwo::AmountChanged);
    connect(m_amount, qOverload<int>(&QSpinBox::valueChanged), this, &WizardStepTwo::AmountChanged);
    connect(m_slider, &QSlider::sliderMoved, this, &WizardStepTwo::SliderMoved);
}

void WizardStepTwo::InitDepoData(int amount)
{
    m_risk->clear();
    m_slider->setValue(0);
    if (m_session) {
        const CUserInfoEx& info = m_session->userInfo();
        m_amount->setRange(clampToInt(info.minimumAmount), clampToInt(info.maximumAmount));
        m_amount->setSingleStep(stepOf(info));
    }
    m_amount->setData(amount);
    m_params.amount = amount;
}

bool WizardStepTwo::IsNextButtonEnabled() const
{
    return m_amount->value() > 0;
}

void WizardStepTwo::showRisk(int amount)
{
    if (!m_session)
        return;
    m_risk->setText(QString::number(m_session->GetRiskAll(float(amount))) + QLatin1Char('%'));
}

void WizardStepTwo::AmountChanged(int value)
{
    try {
        m_params.amount = value;
        showRisk(value);
        if (m_frame)
            m_frame->testEnabledButton();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <WizardStepTwo::AmountChanged>"), 0);
    }
}

void WizardStepTwo::SliderMoved(int position)
{
    try {
        const int low = m_amount->minimum();
        const int high = m_amount->maximum();
        m_amount->setData(low + int(int64_t(high - low) * position / 100));
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <WizardStepTwo::SliderMoved>"), 0);
    }
}
} // namespace gui
