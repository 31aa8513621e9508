#include "modules/dealing/deal/qspinbox.h"

#include "modules/dealing/deal/fxidsfont.h"
#include "modules/dealing/protocol/idslog.h"

#include <QLineEdit>

int RoundByStep(int value, int step)
{
    // A zero step leaves the value; INT_MIN by -1 has no remainder to take.
    if (step == 0 || step == -1)
        return value;
    return value - value % step;
}

CQspinbox::CQspinbox(QWidget* parent) : QSpinBox(parent)
{
    setFont(CFxIdsFont::sized(font(), 8));
    m_roundedValue = value();
    connect(this, qOverload<int>(&QSpinBox::valueChanged), this, &CQspinbox::DValueChanged);
    connect(this, &QAbstractSpinBox::editingFinished, this, &CQspinbox::editingFinished);
    connect(lineEdit(), &QLineEdit::textChanged, this, &CQspinbox::textIsChanged);
}

void CQspinbox::setData(int value)
{
    if (m_busy || m_edited)
        return;
    m_busy = true;
    value = qBound(minimum(), value, maximum());
    value = RoundByStep(value, singleStep());
    ChangeValue(value, true, m_roundedValue);
    m_busy = false;
    m_typedValue = m_roundedValue;
}

bool CQspinbox::IsValueValid() const
{
    const int step = singleStep();
    return m_currentValue != 0 && (step == 0 || m_currentValue % step == 0);
}

void CQspinbox::ChangeValue(int nExValue, bool bEnableChange, int& nResult)
{
    nResult = RoundByStep(nExValue, singleStep());
    if (bEnableChange)
        setValue(nResult);
}

void CQspinbox::DValueChanged(int value)
{
    m_currentValue = value;
}

void CQspinbox::textIsChanged(const QString& changed)
{
    try {
        const QString text = lineEdit() ? lineEdit()->text() : changed;
        const QString word = text.section(QLatin1Char(' '), 0, 0);
        if (m_busy)
            return;
        m_edited = true;
        m_busy = true;
        bool ok = false;
        const int number = word.toInt(&ok, 10);
        if (ok)
            m_currentValue = number;
        m_typedValue = ok ? number : 0;
        ChangeValue(m_typedValue, false, m_roundedValue);
        m_busy = false;
        emit changeSpinText(m_roundedValue);
    } catch (...) {
        m_busy = false;
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CQspinbox::textIsChanged>"));
    }
}

void CQspinbox::editingFinished()
{
    try {
        if (m_busy)
            return;
        m_edited = false;
        m_busy = true;
        if (m_typedValue < minimum())
            m_currentValue = minimum();
        m_currentValue = RoundByStep(m_currentValue, singleStep());
        ChangeValue(m_currentValue, true, m_roundedValue);
        emit changeSpinText(m_roundedValue);
        m_busy = false;
    } catch (...) {
        m_busy = false;
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CQspinbox::editingFinished>"));
    }
}

void CQspinbox::stepBy(int steps)
{
    QSpinBox::stepBy(steps);
    m_typedValue = m_currentValue;
    editingFinished();
}
