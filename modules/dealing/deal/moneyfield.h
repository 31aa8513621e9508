// A field where the trader types whole dollars of his account's balance
// (the demo top-up, the balance he sets). It reads money as the limit
// fields do (digits grouped in threes with the locale's group separator or
// a blank), without decimals: the amount goes to the server as dollars.
//
// A refused key never makes the amount larger: once the field holds
// digits, what is typed on after a refused key (a decimal mark, an
// exponent, a digit past the largest amount) is not taken either, until
// the trader deletes, moves the cursor or leaves the field. Those would be
// cents or a power of ten, never more whole dollars. A note at the field
// names each refusal as it happens, and before the amount is sent the
// trader is told what was not taken of the amount as he typed it and what
// the field reads; a text that cannot be read is never sent as some amount.
#pragma once

#include "modules/dealing/deal/limitwidget.h"

#include <QString>
#include <QStringList>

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
    void noteRefusal(const QString& added, bool aboveTop);
    void noteRun(const QString& run, bool aboveTop);
    void takeText(const QString& text);
    void forget();

private:
    QString formSentence() const;
    QString topSentence() const;
    void showNote(const QString& key, bool aboveTop);
    bool tell(CIdsObject* session, QWidget* parent, const QString& field, const QString& text);

    MyDoubleValidator* m_validator;
    QStringList m_refused;
    // A refusal was for an amount above the largest.
    bool m_aboveTop = false;
    bool m_setting = false;
};
