#include "modules/dealing/wizard/wizardstepone.h"

#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/wizard/wizardparams.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>

namespace gui {
namespace {
void logThrow(const char* where)
{
    dealproto::LogMessage(QStringLiteral("Unknown throw in <WizardStepOne::%1>").arg(QLatin1String(where)), 0);
}

QString firstOf(const CInstrument* instrument)
{
    QString first, second;
    instrument->GetFullTwoName(first, second);
    return first;
}
} // namespace

WizardStepOne::WizardStepOne(WizardParams& params, CMyWizardDlg* frame, CIdsObject* session, QWidget* parent)
    : QWidget(parent), m_params(params), m_frame(frame), m_session(session)
{
    setFont(dealing::FormFont(font::DealingDialogs, 10));
    m_text = new QLabel(this);
    m_text->setGeometry(20, 20, 495, 60);
    m_text->setWordWrap(true);
    m_text->setText(dealing::Text("EX0111",
                                  "On Forex you can make (or lose) money by trading currencies against one "
                                  "another. Which currencies do you want to trade?"));
    m_first = new QComboBox(this);
    m_first->setGeometry(20, 100, 120, 24);
    m_against = new QLabel(dealing::Text("EX0115", "against"), this);
    m_against->setGeometry(150, 100, 70, 24);
    m_against->setAlignment(Qt::AlignCenter);
    m_second = new QComboBox(this);
    m_second->setGeometry(230, 100, 120, 24);
    m_buy = new QRadioButton(dealing::Text("EX0144", "I want to BUY"), this);
    m_buy->setGeometry(20, 150, 240, 22);
    m_sell = new QRadioButton(dealing::Text("EX0143", "I want to SELL"), this);
    m_sell->setGeometry(20, 178, 240, 22);
    m_buy->setChecked(true);
    m_params.operation = WizardParams::Buy;

    connect(m_first, qOverload<int>(&QComboBox::activated), this, &WizardStepOne::FirstChanged);
    connect(m_second, qOverload<int>(&QComboBox::activated), this, &WizardStepOne::SecondChanged);
    connect(m_buy, &QRadioButton::toggled, this, &WizardStepOne::DirectionChanged);
}

void WizardStepOne::SetPositionData(const CInstrument* instrument)
{
    m_first->clear();
    m_second->clear();
    m_params.instrument = nullptr;
    m_params.pairText.clear();
    if (!m_session)
        return;
    const CListInstrument& list = *m_session->Instruments();
    for (int i = 0; i < list.count(); ++i) {
        const QString first = firstOf(list[i]);
        if (m_first->findText(first) < 0)
            m_first->addItem(first);
    }
    if (m_first->count() == 0)
        return;
    QString select;
    if (instrument) {
        QString first;
        instrument->GetFullTwoName(first, select);
        m_first->setCurrentIndex(std::max(0, m_first->findText(first)));
    } else {
        m_first->setCurrentIndex(0);
    }
    fillSecond(select);
}

void WizardStepOne::fillSecond(const QString& select)
{
    m_second->clear();
    const QString first = m_first->currentText();
    const CListInstrument& list = *m_session->Instruments();
    for (int i = 0; i < list.count(); ++i) {
        QString a, b;
        list[i]->GetFullTwoName(a, b);
        if (a == first && m_second->findText(b) < 0)
            m_second->addItem(b);
    }
    m_second->setCurrentIndex(std::max(0, m_second->findText(select)));
    takePair();
}

void WizardStepOne::takePair()
{
    const QString first = m_first->currentText();
    const QString second = m_second->currentText();
    m_params.instrument = m_session ? m_session->Instruments()->getInstrForTwoName(first, second) : nullptr;
    m_params.pairText = m_params.instrument ? first + QLatin1Char('/') + second : QString();
}

bool WizardStepOne::TestShow()
{
    if (m_first->count() > 0)
        return true;
    CMyFormMessage form(m_session, FMS_ERROR, 0,
                        dealing::Text("EX0108",
                                      "Impossible to make a new trade! You must close one of the open "
                                      "positions first."),
                        QString());
    dealing::runModal(form);
    return false;
}

void WizardStepOne::FirstChanged(int)
{
    try {
        fillSecond(QString());
    } catch (...) {
        logThrow("FirstChanged");
    }
}

void WizardStepOne::SecondChanged(int)
{
    try {
        takePair();
    } catch (...) {
        logThrow("SecondChanged");
    }
}

void WizardStepOne::DirectionChanged()
{
    m_params.operation = m_sell->isChecked() ? WizardParams::Sell : WizardParams::Buy;
}
} // namespace gui
