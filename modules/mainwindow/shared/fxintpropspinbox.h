// The integer spin box of the number settings: a range, correction to the
// nearest bound, and no leading zeros.
#pragma once

#include "modules/mainwindow/shared/fxpropertyspinbox.h"

#include <QIntValidator>

class CFxIntPropSpinBox;

class CIntSPValidator : public QIntValidator
{
public:
    CIntSPValidator(int bottom, int top, QObject* parent, CFxIntPropSpinBox* spin = nullptr);

    State validate(QString& text, int& position) const override;
    void setSpinBox(CFxIntPropSpinBox* spin) { m_spin = spin; }

private:
    CFxIntPropSpinBox* m_spin;
};

class CFxIntPropSpinBox : public CFxPropertySpinBox
{
public:
    CFxIntPropSpinBox(int minimum, int maximum, QWidget* parent);
    ~CFxIntPropSpinBox() override;

    CIntSPValidator* validator() const { return m_validator; }
    // The spin box's own rule first (range, prefix), then the leading zeros.
    QValidator::State validate(QString& text, int& position) const override;

private:
    CIntSPValidator* m_validator = nullptr;
};
