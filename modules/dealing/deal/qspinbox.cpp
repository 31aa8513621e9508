#include "modules/dealing/deal/qspinbox.h"

#include "modules/dealing/deal/fxidsfont.h"
#include "modules/dealing/protocol/idslog.h"

#include "modules/dealing/dealinghost.h"

#include <QLineEdit>
#include <QLocale>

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
    // The program's amount replaces the one the trader typed, and any
    // change of that amount he was still to be told of.
    m_untold = false;
    m_busy = true;
    value = qBound(minimum(), value, maximum());
    value = RoundByStep(value, singleStep());
    ChangeValue(value, true, m_roundedValue);
    m_busy = false;
    m_typedValue = m_roundedValue;
}

int CQspinbox::typedAmount(bool* ok) const
{
    // As the spin box itself reads it: one group separator between digits
    // anywhere, never two in a row.
    const QString text = cleanText();
    const QLocale locale = this->locale();
    bool read = false;
    int value = locale.toInt(text, &read);
    const QString twice(2, locale.groupSeparator());
    if (!read && !text.contains(twice)) {
        QString digits = text;
        digits.remove(locale.groupSeparator());
        value = locale.toInt(digits, &read);
    }
    if (!read)
        value = QLocale::c().toInt(text, &read);
    if (ok)
        *ok = read;
    return read ? value : 0;
}

void CQspinbox::noteChange(int typed, int result, ChangeReason why)
{
    m_untold = true;
    m_untoldTyped = typed;
    m_untoldResult = result;
    m_untoldWhy = why;
}

QString CQspinbox::takeUntoldChange()
{
    if (!m_untold)
        return QString();
    m_untold = false;
    // The numbers as the box reads them.
    const QLocale locale = this->locale();
    const QString typed = locale.toString(m_untoldTyped);
    const QString result = locale.toString(m_untoldResult);
    switch (m_untoldWhy) {
    case BelowMinimum:
        return dealing::Text("EXW002", "The trade size %1 is below the smallest allowed, %2: it was set to %3.")
            .arg(typed, locale.toString(minimum()), result);
    case AboveMaximum:
        return dealing::Text("EXW003", "The trade size %1 is above the largest allowed, %2: it was set to %3.")
            .arg(typed, locale.toString(maximum()), result);
    case OffStep:
        return dealing::Text("EXW004", "The trade size %1 is not a multiple of %2: it was set to %3.")
            .arg(typed, locale.toString(singleStep()), result);
    case ToFreeLimit:
        break;
    }
    return dealing::Text("EXW005", "The trade size %1 is more than the free deposit allows: it was set to %2.")
        .arg(typed, result);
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
        Q_UNUSED(changed);
        if (m_busy)
            return;
        m_edited = true;
        m_busy = true;
        bool ok = false;
        const int number = typedAmount(&ok);
        if (ok)
            m_currentValue = number;
        m_typedValue = ok ? number : 0;
        // A new amount typed: what the box changed before is past.
        m_untold = false;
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
        const bool typing = m_edited;
        m_edited = false;
        m_busy = true;
        if (m_typedValue < minimum())
            m_currentValue = minimum();
        m_currentValue = RoundByStep(m_currentValue, singleStep());
        ChangeValue(m_currentValue, true, m_roundedValue);
        // The trader is told of any other amount than the one he typed
        // before it is dealt: the dialog refuses the next press until then.
        const int shown = value();
        if (typing && shown != m_typedValue) {
            const ChangeReason why = m_typedValue < minimum() ? BelowMinimum
                : m_typedValue > maximum()                    ? AboveMaximum
                                                              : OffStep;
            noteChange(m_typedValue, shown, why);
        }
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
