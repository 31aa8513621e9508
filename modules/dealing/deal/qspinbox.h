// The amount box of the deal dialogs and the order wizard: its value always
// within its range and a multiple of its step (toward zero), every typed or
// finished value reported rounded through changeSpinText; a value the
// program sets never overwrites what the user is typing.
#pragma once

#include <QSpinBox>

// value less its remainder by step, the remainder taking value's sign: the
// multiple of step next to value on the side of zero. step must not be 0.
int RoundByStep(int value, int step);

class CQspinbox : public QSpinBox
{
    Q_OBJECT
public:
    explicit CQspinbox(QWidget* parent = nullptr);

    // Clamped to the range and rounded to the step; ignored while the user types.
    void setData(int value);
    // A value other than 0 and a multiple of the step.
    bool IsValueValid() const;
    void stepBy(int steps) override;

    bool isEdited() const { return m_edited; }
    // Ends the trader's typing, so that the next setData takes effect.
    void clearTyping() { m_edited = false; }

signals:
    void changeSpinText(int value);

protected slots:
    void textIsChanged(const QString& text);
    void DValueChanged(int value);
    // The value rounded to the step into nResult; shown when bEnableChange.
    virtual void ChangeValue(int nExValue, bool bEnableChange, int& nResult);
    void editingFinished();

private:
    bool m_busy = false;
    int m_roundedValue = 0;
    int m_currentValue = 0;
    bool m_edited = false;
    int m_typedValue = 0;
};
