// The amount box of the deal dialogs and the order wizard: its value always
// within its range and a multiple of its step (toward zero), every typed or
// finished value reported rounded through changeSpinText; a value the
// program sets never overwrites what the user is typing.
#pragma once

#include <QSpinBox>
#include <QString>

// value less its remainder by step, the remainder taking value's sign: the
// multiple of step next to value on the side of zero. step must not be 0.
int RoundByStep(int value, int step);

class CQspinbox : public QSpinBox
{
    Q_OBJECT
public:
    explicit CQspinbox(QWidget* parent = nullptr);

    // Clamped to the range and rounded to the step; ignored while the user
    // types. Forgets a change of the trader's amount not yet told.
    void setData(int value);
    // A value other than 0 and a multiple of the step.
    bool IsValueValid() const;
    void stepBy(int steps) override;

    bool isEdited() const { return m_edited; }
    // Ends the trader's typing, so that the next setData takes effect.
    void clearTyping() { m_edited = false; }

    // The amount in the box as typed, read as the box's locale writes it
    // ("10,000" with its group separator) or in the C form; ok is false when
    // the text holds no whole number.
    int typedAmount(bool* ok) const;

    // Why the box (or the page that owns it) put another amount in it than
    // the one the trader typed.
    enum ChangeReason { BelowMinimum, AboveMaximum, OffStep, ToFreeLimit };
    // Keeps a change of the trader's amount until he has been told of it.
    void noteChange(int typed, int result, ChangeReason why);
    bool hasUntoldChange() const { return m_untold; }
    // The sentence that tells the trader; the change counts as told then.
    QString takeUntoldChange();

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
    bool m_untold = false;
    int m_untoldTyped = 0;
    int m_untoldResult = 0;
    ChangeReason m_untoldWhy = BelowMinimum;
};
