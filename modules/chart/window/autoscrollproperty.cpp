/*
 * Builds a two-row editor from the caller's texts and limits, and ties the count's enabled state
 * to the check box. The constructor sets that state once; afterwards the stateChanged signal keeps
 * it, so a click and SetChecked take the same path. Both values live in the widgets themselves,
 * with no second copy to keep in step.
 */
#include "modules/chart/window/autoscrollproperty.h"

#include "modkit/ui/refusedkeys.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

CFxAutoscrollProperty::CFxAutoscrollProperty(const QString& checkText, const QString& checkTip,
                                             const QString& labelText, const QString& labelTip, int minimum,
                                             int maximum, int value, QWidget* parent)
    : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_check = new QCheckBox(checkText, this);
    m_check->setToolTip(checkTip);
    m_column->addWidget(m_check);
    m_row = new QHBoxLayout();
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_label = new QLabel(labelText, this);
    m_label->setFixedWidth(131);
    m_label->setToolTip(labelTip);
    m_spin = new QSpinBox(this);
    // The range must come before the value: a spin box starts with 0 to 99, so a value of 150 set
    // first would be cut to 99.
    m_spin->setRange(minimum, maximum);
    m_spin->setValue(value);
    refusedkeys::guardSpinBox(m_spin);
    m_spin->setEnabled(m_check->isChecked());
    m_row->addWidget(m_label);
    m_row->addWidget(m_spin);
    m_column->addLayout(m_row);
    connect(m_check, &QCheckBox::stateChanged, this, &CFxAutoscrollProperty::OnStateChanged);
}

void CFxAutoscrollProperty::SetChecked(bool on)
{
    m_check->setChecked(on);
}

bool CFxAutoscrollProperty::IsChecked() const
{
    return m_check->isChecked();
}

void CFxAutoscrollProperty::SetValue(int value)
{
    m_spin->setValue(value);
}

int CFxAutoscrollProperty::Value() const
{
    return m_spin->value();
}

void CFxAutoscrollProperty::OnStateChanged(int state)
{
    m_spin->setEnabled(state == Qt::Checked);
}
