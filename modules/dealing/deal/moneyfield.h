// A field where the trader types whole dollars of his account's balance
// (the demo top-up, the balance he sets). It reads money as the limit
// fields do (digits grouped in threes with the locale's group separator or
// a blank), without decimals: the amount goes to the server as dollars.
//
// A refused key never makes the amount larger: the field follows the rule
// of refused keys (modkit/ui/typingrun.h), so what is typed on after a
// refused key (a decimal mark, an exponent, a digit past the largest
// amount) is not taken either: cents or a power of ten, never more whole
// dollars. A note at the field names each refusal as it happens, and before
// the amount is sent the trader is told what was not taken of the amount as
// he typed it and what the field reads; a text that cannot be read is never
// sent as some amount.
//
// A balance smaller than typed is no safer than a larger one: set too low,
// it closes the trader's positions. So after he was told what was not
// taken, no press sends the amount until he has changed the field's text
// (typed, deleted, pasted): a press before that tells him again.
#pragma once

#include "modules/dealing/deal/limitwidget.h"

#include <QString>

class CIdsObject;
class QEvent;

class CMoneyField : public MyQLineEdit
{
    Q_OBJECT
public:
    // top: the largest amount the field takes.
    CMoneyField(double top, QWidget* parent);

    // The program's own text (a proposal): none of it is the trader's, and
    // what he was still to be told of the amount before is past.
    void setAmountText(const QString& text);
    // The amount in the field; false when its text is not one.
    bool readAmount(double* value) const;
    // Keys or pastes not taken since the trader was last told.
    bool hasUntold() const;
    // Before the amount is sent: tells (in a notice of the terminal's own,
    // run modally over parent) what was not taken and what the field reads,
    // or that the text cannot be read. True when the trader was told, and
    // nothing may be sent at this press. An empty field is the caller's.
    bool refuseUnusable(CIdsObject* session, QWidget* parent, const QString& field);

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void noteRefusal();
    void takeText(const QString& text);
    void forget();

private:
    QString formSentence() const;
    QString topSentence() const;
    bool tell(CIdsObject* session, QWidget* parent, const QString& field, const QString& text);

    MyDoubleValidator* m_validator;
    CTypingRun* m_typing;
    bool m_setting = false;
};
