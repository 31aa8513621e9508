// The market range of an instant deal or close: the whole number of points
// the price may move before the dealer refuses the request. It is typed as
// the spin box reads a whole number; a key it refuses never makes the range
// larger: once the box holds digits, what is typed on after a refused key
// (a decimal mark and its decimals, an exponent, a digit past the largest)
// is not taken either, until the trader deletes, moves the cursor or leaves
// the box. A note at the box names each refusal, and before the range is
// sent the trader is told what was not taken and what the box reads.
#pragma once

#include <QList>
#include <QSpinBox>
#include <QString>
#include <QStringList>

class CIdsObject;

class CRangeSpin : public QSpinBox
{
    Q_OBJECT
public:
    explicit CRangeSpin(QWidget* parent);

    // Keys or pastes not taken since the trader was last told.
    bool hasUntold() const { return !m_refused.isEmpty() || !m_notTaken.isEmpty(); }
    // Before the range is sent: tells, in a notice of the terminal's own run
    // modally over parent, what was not taken and what the box reads. True
    // when the trader was told, and nothing may be sent at this press.
    bool refuseUntold(CIdsObject* session, QWidget* parent, const QString& field);

    QValidator::State validate(QString& input, int& pos) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void takeText(const QString& text);

private:
    struct NotTaken
    {
        QString run;
        QString asTyped;
    };
    void noteKey(const QKeyEvent* event);
    void forgetRefused() const;
    void showNote(const QString& key) const;
    QString formSentence() const;

    QString m_keyText;
    bool m_keyPaste = false;
    mutable QString m_lastTaken;
    mutable bool m_inRun = false;
    mutable QString m_runBase;
    mutable int m_runAt = 0;
    mutable QList<NotTaken> m_notTaken;
    mutable QStringList m_refused;
    // A key or paste refused over all the box held started a new range:
    // the text that replaces the old one next is of the same typing.
    mutable bool m_startedAnew = false;
    // The key was validated once: the box may validate the same text again,
    // which starts nothing anew.
    mutable bool m_keyValidated = false;
};
