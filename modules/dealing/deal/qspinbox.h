// The amount box of the deal dialogs and the order wizard: its value always
// within its range and a multiple of its step (toward zero), every typed or
// finished value reported rounded through changeSpinText; a value the
// program sets never overwrites what the user is typing.
//
// An amount is a whole number: group separators (the box's locale's, or a
// blank) are read only between groups of three from the right, and a decimal
// separator, an exponent, a sign or a letter is refused at the keystroke
// with a note at the box. The box follows the rule of refused keys
// (modkit/ui/typingrun.h): what follows a refused decimal separator, or any
// key refused once the box holds digits, is refused with it, so no refused
// key makes an amount larger. A whole number too large for the box is
// taken, and set to its largest as the trader leaves, told. Whatever the box keeps other than what
// the trader typed is kept until he has been told of it.
//
// The cursor and the selection stay within the figure, never in the
// currency word after it: an edit of the amount's end is an edit of the
// amount.
#pragma once

#include <QSpinBox>
#include <QString>
#include <QStringList>

class CIdsObject;
class CTypingRun;
class QLocale;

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

    // The amount in the box as typed, read as the box's locale writes it:
    // digits, with its group separator only between groups of three ("10,000"
    // in English, "10.000" in German). ok is false for any other text.
    int typedAmount(bool* ok) const;
    // The same reading of any text (without the box's suffix). A whole
    // number too large for an int reads as the largest int: above the
    // range of any box.
    static int readAmount(const QString& text, const QLocale& locale, bool* ok);

    // The currency word a pasted amount may carry after the number
    // ("15,000 EUR"); by default the box's suffix.
    void setUnit(const QString& unit) { m_unit = unit; }

    // Why the box (or the page that owns it) put another amount in it than
    // the one the trader typed.
    enum ChangeReason { BelowMinimum, AboveMaximum, OffStep, ToFreeLimit, Unreadable };
    // Keeps a change of the trader's amount until he has been told of it.
    void noteChange(qint64 typed, int result, ChangeReason why);
    // Puts the amount at value (within range and step) even while the box
    // settles the trader's edit, and keeps the change from what he typed
    // to be told (an amount the program set is changed without a word).
    void settleAt(int value, ChangeReason why);
    bool hasUntoldChange() const { return m_untold || !m_untoldRefused.isEmpty() || !m_untoldDropped.isEmpty(); }
    // True while the box settles an amount the trader typed or stepped to,
    // as he leaves the box (inside changeSpinText): the page may settle it
    // further at a limit of its own, to be told with the rest.
    bool isSettlingTraderAmount() const { return m_settling; }
    // The sentence that tells the trader; the change counts as told then.
    QString takeUntoldChange();
    // Tells the trader in a notice of the terminal's own, run modally over
    // parent; false when there was nothing to tell.
    bool tellUntoldChange(CIdsObject* session, QWidget* parent);
    // At the press that would use the amount: tells what is untold, or,
    // once keys not taken were told, the same again until the trader has
    // changed the box's text. True when he was told and nothing may be used.
    bool refuseAtPress(CIdsObject* session, QWidget* parent);

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

signals:
    void changeSpinText(int value);
    // The trader left the box and it keeps another amount than he typed:
    // he is to be told now.
    void changeToTell();

protected:
    int valueFromText(const QString& text) const override;

private:
    void showRefusal();
    // Keeps the cursor and the selection within the figure.
    void keepWithinFigure();
    // Forgets the change of the trader's amount still to be told.
    void forgetUntoldChange();
    QString changeSentence() const;
    void tell(CIdsObject* session, QWidget* parent, const QString& text);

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
    // As typed, also when it is too large for the box's int.
    qint64 m_typedValue = 0;
    // The amount as the trader last typed it (or stepped to), kept while
    // the box and the page settle it.
    qint64 m_traderTyped = 0;
    bool m_untold = false;
    qint64 m_untoldTyped = 0;
    int m_untoldResult = 0;
    ChangeReason m_untoldWhy = BelowMinimum;
    QString m_untoldText;
    QStringList m_untoldRefused;
    QString m_typedText;
    bool m_typedReadable = true;
    QString m_unit;
    // What the box refused while the trader typed, until he leaves it.
    CTypingRun* m_typing;
    // The amount is one the trader typed or stepped to, not one the
    // program set.
    bool m_traderAmount = false;
    bool m_settling = false;
    // The last run of keys not taken as he left the box, and the amount as
    // he typed it with them.
    QString m_untoldDropped;
    QString m_untoldDroppedFrom;
};
