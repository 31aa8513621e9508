#include "modules/mainwindow/shared/fxintpropspinbox.h"

#include "modkit/ui/refusedkeys.h"

#include <QLineEdit>

CIntSPValidator::CIntSPValidator(int bottom, int top, QObject* parent, CFxIntPropSpinBox* spin)
    : QIntValidator(bottom, top, parent), m_spin(spin)
{
}

QValidator::State CIntSPValidator::validate(QString& text, int& position) const
{
    const State base = QIntValidator::validate(text, position);
    if (base == Invalid || text.isEmpty())
        return base;
    if (text.at(0) != QLatin1Char('0'))
        return base;
    const int minimum = m_spin ? m_spin->minimum() : bottom();
    if (minimum > 0)
        return Invalid;
    return text.size() > 1 ? Invalid : base;
}

CFxIntPropSpinBox::CFxIntPropSpinBox(int minimum, int maximum, QWidget* parent) : CFxPropertySpinBox(parent)
{
    setRange(minimum, maximum);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // Owned by the line edit, which deletes it.
    m_validator = new CIntSPValidator(minimum, maximum, lineEdit(), this);
    m_refused = new CRefusedKeys(lineEdit(), this);
}

CFxIntPropSpinBox::~CFxIntPropSpinBox() = default;

QValidator::State CFxIntPropSpinBox::validate(QString& text, int& position) const
{
    // The box never shows groups, and a group mark typed in it would only
    // join a fraction to the whole number ("1.5" read as 15).
    if (refusedkeys::holdsGroupMark(text, locale()))
        return QValidator::Invalid;
    const QValidator::State own = CFxPropertySpinBox::validate(text, position);
    // The range is set before the validator exists.
    if (own == QValidator::Invalid || !m_validator)
        return own;
    QString copy = text;
    int at = position;
    const QValidator::State zeros = m_validator->validate(copy, at);
    return zeros == QValidator::Invalid ? zeros : own;
}
