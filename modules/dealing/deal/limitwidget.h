// The editor of one take-profit or stop-loss value: a line edit with a
// number validator and two arrow buttons. The value stays between a minimum
// and a maximum, shows two decimals with the locale's decimal mark, and the
// owning dialog re-checks it after every change.
//
// A limit is read as traders type money: digits grouped in threes with the
// locale's group separator, the locale's decimal point before at most two
// decimals. A key that would make the text anything else is refused with a
// note at the field, and the refusal is told before the limit is used; a
// text that cannot be read is never taken as 0 (which is no limit).
//
// A refused key never makes a limit larger: the field follows the rule of
// refused keys (modkit/ui/typingrun.h): what is typed on after a refused
// key (the other convention's decimal mark, an exponent, a third decimal,
// a digit past the top) is not taken either. The notice names what was not
// taken of the amount as typed, and why: the form, or the top. Blanks
// around the amount are dropped, as in the amount boxes.
#pragma once

#include "modkit/ui/typingrun.h"

#include <QDoubleValidator>
#include <QLineEdit>
#include <QList>
#include <QStringList>
#include <QWidget>

class CIdsObject;
class QLocale;
class QPushButton;

enum WidgetType : int32_t {
    LW_DEAL = 1, // a deal dialog
    LW_LIMIT_DIALOG = 2, // the limit dialog
    LW_WIZARD = 3, // the order wizard
};

enum ProfitOrLossType : int32_t {
    PL_PROFIT = 1,
    PL_LOSS = 2,
};

// What a limit editor asks of the dialog that owns it: the deal dialogs,
// the limit dialog and the order wizard implement it with their own checks.
class ILimitOwner
{
public:
    virtual ~ILimitOwner() = default;
    // Re-checks the take-profit (PL_PROFIT) or stop-loss (PL_LOSS) value.
    virtual bool testLimitValue(ProfitOrLossType kind, bool adjust) = 0;
    // The least distance of a take-profit (0) or stop-loss (1).
    virtual float getMinLimits(int kind) = 0;
};

// The marks that group digits where the locale groups with group, as the
// notes at amount fields name them: the locale's own (the apostrophe on the
// keyboard for a typographic one), and a blank everywhere.
QString groupMarksName(QChar group);

// A limit text: two decimals, rounded half away from zero, with the
// locale's decimal mark and no group separator.
QString limitText(double value, const QLocale& locale);

class MyDoubleValidator;

// What a field holds, as a notice names it: an amount (a limit, a trade
// size, a balance) or a market range.
enum class HeldFigure { Amount, Range };

// A notice of keys not taken, given again at a press while the field still
// reads what it named (CTypingRun::awaitsChange): it says how little is
// needed to send what the field holds.
QString noticeAgain(const QString& told, HeldFigure held = HeldFigure::Amount);

// The sentences that tell what of refusals was not taken, the first naming
// field: keys dropped alone together, then each run with the amount as
// typed; then what the field reads (empty: it is empty) and why: form for
// a refusal of the form, top for one past validator's top (none without a
// validator).
QStringList notTakenSentences(const QString& field, const QList<CTypingRun::Refusal>& refusals, const QString& reads,
                              const QString& form, const QString& top, const MyDoubleValidator* validator);

// Takes money as the validator's locale writes it (see above) up to top;
// anything else is refused.
class MyDoubleValidator : public QDoubleValidator
{
    Q_OBJECT
public:
    MyDoubleValidator(double bottom, double top, int decimals, QObject* parent);
    State validate(QString& input, int& pos) const override;
    // A limit is never repaired into another number.
    void fixup(QString&) const override {}
    // True when text is an amount in the right form, refused for being
    // above the top alone.
    bool aboveTop(const QString& text) const;
};

// Up and Down step the value by one (unless stepping is off).
class MyQLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MyQLineEdit(QWidget* parent);
    // Off for an amount the arrows have no business changing.
    void setStepping(bool on) { m_stepping = on; }

signals:
    // The trader left the field, whatever it holds (editingFinished comes
    // only for text the validator accepts whole).
    void focusLeft();
    // The trader stepped the value by a key.
    void stepped();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_stepping = true;
};

class CMyLimitWidget : public QWidget
{
    Q_OBJECT
public:
    CMyLimitWidget(WidgetType type, ProfitOrLossType kind, QWidget* owner, QWidget* parent);

    void setMinMaxValue(double minimum, double maximum);
    void setLimitValue(double value);
    void TestLimitData();
    // The amount in the field; false when its text is not one.
    bool readValue(double* value) const;
    // Keys refused, or a typed amount put at a bound, since the trader was
    // last told.
    bool hasUntold() const;
    // Says in a notice of the terminal's own, run modally over parent, what
    // was refused or changed and what the field reads; false when nothing
    // was. Once keys not taken were told, no press sends the limit until
    // the trader has changed the field's text (refuseUnusable).
    bool tellRefusal(CIdsObject* session, QWidget* parent, const QString& field);
    // Before the limit is used: tells refused keys (again, while the field
    // reads what a notice of them named), and refuses a text that cannot be
    // read, an empty field and 0, which would be no limit (the trader
    // removes one with the choice named offChoice). True when the trader
    // was told and nothing may be sent.
    bool refuseUnusable(CIdsObject* session, QWidget* parent, const QString& field, const QString& offChoice);
    // What the wizard's page says under a field that cannot be read; empty
    // for a readable one.
    QString unreadableNote() const;
    double minValue() const { return m_minValue; }
    double maxValue() const { return m_maxValue; }
    MyQLineEdit* limitEdit() const { return m_limitEdit; }
    QPushButton* upButton() const { return m_upButton; }
    QPushButton* downButton() const { return m_downButton; }

public slots:
    void increaseLimit();
    void decreaseLimit();
    void changeValue(const QString& text);
    bool valueIsValid(const QString& text);
    void checkMinVal();

signals:
    // The trader left the field with refused keys untold.
    void changeToTell();

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void noteRefusal();
    void forgetRefused();
    void leaveEdit();
    void forgetUntoldChange() { m_untoldChange.clear(); }

private:
    QString formSentence() const;
    QString topSentence() const;
    void showNote(const QString& key, bool aboveTop);
    // Shows the value without forgetting what is still to be told.
    void showValue(double value);
    bool tell(CIdsObject* session, QWidget* parent, const QString& field, const QString& text);

    ILimitOwner* limitOwner() const;
    double currentValue() const;

    double m_minValue = 0;
    double m_maxValue = 0;
    MyQLineEdit* m_limitEdit;
    QPushButton* m_upButton;
    QPushButton* m_downButton;
    MyDoubleValidator* m_validator;
    CTypingRun* m_typing;
    QString m_untoldChange;
    bool m_setting = false;
    WidgetType m_widgetType;
    ProfitOrLossType m_profitOrLoss;
    QWidget* m_owner;
};
