// The integer spin box of the number settings: a range, correction to the
// nearest bound, no leading zeros and no group marks. A refused key (a
// decimal mark) never makes the number larger: once the box holds digits,
// what is typed on after it is not taken until the user deletes, moves the
// cursor, clicks or leaves the box.
#pragma once

#include "modules/mainwindow/shared/fxpropertyspinbox.h"

#include <QIntValidator>

class CFxIntPropSpinBox;
class CRefusedKeys;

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
    CRefusedKeys* refusedKeys() const { return m_refused; }
    // The spin box's own rule first (range, prefix), then the leading zeros.
    QValidator::State validate(QString& text, int& position) const override;

private:
    CIntSPValidator* m_validator = nullptr;
    CRefusedKeys* m_refused = nullptr;
};
