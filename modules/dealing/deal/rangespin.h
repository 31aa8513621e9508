// The market range of an instant deal or close: the whole number of points
// the price may move before the dealer refuses the request. It is typed as
// the spin box reads a whole number, under the rule of refused keys
// (modkit/ui/typingrun.h): a key it refuses never makes the range larger,
// as what is typed on after it (a decimal mark and its decimals, an
// exponent, a digit past the largest) is not taken either. A note at the
// box names each refusal, and before the range is sent the trader is told
// what was not taken and what the box reads. What was not taken belongs to
// the text the trader typed it into: a value the program sets, or the
// closing of its dialog, leaves nothing of it to tell.
#pragma once

#include <QSpinBox>
#include <QString>

class CIdsObject;
class CTypingRun;
class QEvent;

class CRangeSpin : public QSpinBox
{
    Q_OBJECT
public:
    explicit CRangeSpin(QWidget* parent);

    // Keys or pastes not taken since the trader was last told.
    bool hasUntold() const;
    // Before the range is sent: tells, in a notice of the terminal's own run
    // modally over parent, what was not taken and what the box reads (and
    // again at every press until the trader has changed the box's text).
    // True when the trader was told, and nothing may be sent at this press.
    bool refuseUntold(CIdsObject* session, QWidget* parent, const QString& field);

    void stepBy(int steps) override;

protected:
    bool event(QEvent* event) override;

private slots:
    void noteRefusal();
    void valueSet();

private:
    QString formSentence() const;

    CTypingRun* m_typing;
    // Events of the box under way: a value that changes outside them (and
    // not by an edit of its text) was set by the program.
    int m_inEvent = 0;
};
