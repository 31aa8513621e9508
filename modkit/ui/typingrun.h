// The trader's typing in a number field whose validator refuses keys, as
// every such field follows it. Left alone, a refused key is dropped and what
// is typed after it is kept as more whole digits: "1.25" typed where the
// decimal mark is "," would read 125, and "250,00" with ",00" selected and
// ".50" typed over it would read 25050.
//
// The rule, once for every field:
// - A run of keys not taken starts at a refused key typed where the field
//   keeps digits beside it (digits the key does not replace), and at a
//   refused decimal mark wherever it is typed. What follows either would
//   be decimals or a power of ten, never more whole digits.
// - Every key, paste or text of an input method that comes in the run is
//   not taken either.
// - A refused key over a selection takes the selection with it only when
//   no digit stands after it: deleting a selection between digits would
//   join the digits on either side into a number never typed. Otherwise
//   the text stays as it was, and the run starts there.
// - The run ends only on what ends typing: a deletion, a cursor move,
//   Enter, Tab, Escape, a click, leaving the field, or a change of the text
//   the run did not make. A key the field types (Alt+digit types the digit)
//   is a key of the run; a key that types nothing and moves nothing (Super,
//   F1, Insert, a copy) is none of these.
// - The keypad's decimal key types the field's decimal point, whatever the
//   keyboard layout puts on it.
// - Once what was not taken has been told at a press, no press is to send
//   the amount until the text of the field has changed: the field reads a
//   number made of part of what the trader typed, and a second press with
//   nothing changed is no answer to the notice. Each field asks
//   awaitsChange() at its press and tells again while it holds.
// - Any other refused key (before any digit) is dropped alone; a refused
//   paste is dropped whole, whether it came by key, by the field's menu or
//   by the middle button. Nothing is dropped into the field: what a drag
//   would bring the field could not tell.
// - Typing or pasting over all the digits the field holds, or emptying it,
//   starts the amount anew: what was not taken before is forgotten.
// - A value the trader steps to in a spin box (its arrows, keys or wheel)
//   is a change of the text as typing is, though the box writes it past
//   the edit's signal.
// - A text that has held keys not taken, or the hold of a notice, in this
//   opening of the window is marked with them for good: nothing the trader
//   types afterwards erases the mark, not even a clean visit of the same
//   text, and only the program's own text (or the window's closing, which
//   empties the edit's history too) ends it. Undo and redo (by key or
//   from the field's menu), and a spin box putting its value's text back
//   in place of a text it cannot read (as it is left, at Enter, or stepped
//   from), are the only ways a text comes back without being typed, and
//   each looks the text up: a marked text comes back with its refusals,
//   to be told at the press, and with the hold if they had been told. So
//   no order of edits can bring back a figure read from refused keys
//   without its telling. A text never marked comes back clean. The same
//   text typed again by the trader is a change, and brings back nothing.
//   A spin box's value that followed the trader's deletions key by key
//   was never his amount: put back, it comes with what the emptied amount
//   had not taken.
// - A value the trader steps to after keys not taken is his choice of
//   amount: the keys are told at the press, with no hold after (the field
//   says when it stepped).
// - What was not taken, and the hold of a notice, belong to the opening of
//   the window that holds the field: when that window closes (not when it
//   is minimised, nor when the field or a page of the window is hidden)
//   they are forgotten, and the window opened again starts over. Dialogs
//   are hidden and shown again rather than built anew, and the program may
//   open one with the text as the trader left it.
// Each field keeps its own reading (its validator), its top, and how it
// tells the trader what was not taken.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QLineEdit;
class QWidget;

class CTypingRun : public QObject
{
    Q_OBJECT
public:
    // What the field did not take: a run, a key dropped alone or a paste.
    struct Refusal
    {
        // The keys not taken, or the paste whole.
        QString run;
        // What the field held before and after the place it was typed at.
        QString head;
        QString tail;
        // The text the first refused key or the paste would have made: the
        // field reads from it why it was refused (a form, a top).
        QString candidate;
        // Keys typed on after a refused key, rather than one dropped alone.
        bool isRun = false;

        // The amount as the trader typed it.
        QString asTyped() const { return (head + run + tail).trimmed(); }
    };

    // Watches the keys typed into edit. They reach keyTarget first (the spin
    // box that holds the edit, or the edit itself when null). Owned by edit.
    explicit CTypingRun(QLineEdit* edit, QWidget* keyTarget = nullptr);

    const QList<Refusal>& refusals() const { return m_refusals; }
    bool hasRefusals() const { return !m_refusals.isEmpty(); }
    bool inRun() const { return m_inRun; }
    // The program put another text in: what was refused, and any notice
    // of it, is past, also for the texts undo would bring back.
    void forget();
    // The refusals were told in notice at a press (or as the trader left
    // the field): they are past, and until the text differs from what it
    // is now, awaitsChange() holds.
    void told(const QString& notice);
    // A notice of keys not taken was given and the text has not changed
    // since: no press may send what the field reads.
    bool awaitsChange() const { return m_awaitsChange; }
    // The notice given, to be told again while awaitsChange() holds.
    const QString& toldNotice() const { return m_toldNotice; }
    // The trader is done typing here (the press that uses the field).
    void endRun() { m_inRun = false; }
    // The trader stepped the field to another amount (its arrows, its keys
    // or its wheel): his own choice, made after the keys not taken. They
    // are still told at the press, but the amount stepped to is his: the
    // press after the notice may send it. Only a step: a text the field
    // puts in itself (settling what was typed) is no choice of his.
    void stepped();
    // The trader's undo or redo is under way: the text it brings back is
    // his (unmodified, when it is the one the field was given), not the
    // program's.
    bool restoring() const { return m_restoring; }
    // The field has taken the refusals into what it tells itself (a spin
    // box settling the amount): they are no longer the run's to tell, but
    // the text they were typed into stays marked with them.
    void takenOver();
    // The spin box that holds the edit has stepped, or was asked to (its
    // stepBy has returned). From a text it cannot read (emptied) it does
    // not step: it puts the text of its value back past every signal, as
    // it does when it is left, and that text is looked up as any put-back
    // is. A box that does not say so is caught up at the trader's next
    // key, click or wheel in the field.
    void boxStepped();
    // The text the field reads was put back by the spin box that holds it,
    // in place of the one the trader emptied, and is none he typed: the
    // figure the box held last. Until the text changes.
    bool putBackByBox() const;

    // True when text holds a digit.
    static bool holdsDigits(const QString& text);
    // Shows note at field once the field has finished with the keystroke:
    // within the field's window, its lines wrapped to fit, where it hides
    // neither the field, nor a button or another field of the window, nor a
    // widget kept clear of notes (CFieldNote says where else). A click on
    // it closes it.
    static void showNote(QWidget* field, const QString& note);
    // Hides the note shown at field, if one is.
    static void hideNote(QWidget* field);
    // widget (a line that says what a field takes) is never hidden by a note.
    static void keepClearOfNotes(QWidget* widget);
    // True when key pastes the selection rather than the clipboard into a
    // line edit on platform (the name of Qt's platform plug-in), as the line
    // edit itself decides: Ctrl+Shift+Insert under X11.
    static bool pastesSelection(const QKeyEvent& key, const QString& platform);

signals:
    // A refusal was added, or the last run grew: refusals().last().
    void refused(bool grew);
    // The trader typed over all the field held, or emptied it: what was
    // refused before is past (refusals() holds only the new typing's), and
    // the note that named it is hidden.
    void retyped();
    // The window that holds the field was closed: the refusals and the
    // hold are forgotten, and the field forgets what it keeps of the
    // typing besides (a change of the amount still to be told).
    void windowClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Typed text (a key, a paste, an input method's commit) about to reach
    // the field; true when it is not to reach it.
    bool typed(const QString& text, bool paste);
    bool keyPress(const QKeyEvent* key);
    // The keypad's decimal key sent again with the field's decimal point;
    // true when it was.
    bool typeKeypadPoint(const QKeyEvent* key);
    // The clipboard's text (or the selection's) pasted as the trader pastes
    // it by key; true when it is not to reach the field.
    bool pasted(bool selection);
    // The field's own menu, with its paste taken by the rule above.
    void showMenu(const QPoint& at);
    void textChanged(const QString& text);
    // The trader's clearing or retyping of text: what was refused in it is
    // past, kept for an undo that brings text back.
    void forgetByTrader(const QString& text);
    // The refusals and the hold dropped; what undo may bring back stays kept.
    void drop();
    // What text holds now (refusals not told, the hold of a notice), kept
    // for an undo or redo that brings text back.
    void keep(const QString& text, bool withRefusals);
    // Undo (or redo) of the field's edit, its text brought back with what
    // was kept of it.
    void restoreBy(bool redo);
    void restored(const QString& before, const QString& text);
    // The hold ends: the field reads another text than the notice named.
    void liftHold();
    // A spin box that holds the edit shows another value.
    void valueShown();
    // A spin box that holds the edit is done with its editing, its text
    // settled (put back, when the trader left it empty).
    void settledByBox();
    // The box put text back in place of the text the trader left.
    void putBack(const QString& text);
    // The edit reads another text than the run last saw, and none of its
    // signals said so: the box put its value's text back in place of one
    // it could not read (a step from an emptied box). Taken as that
    // put-back, before anything else the trader does in the field.
    void catchUp();
    // The box cannot read text as a value: it puts its value's text back
    // in place of it.
    bool boxCannotRead(const QString& text) const;
    // What text holds now, added to its mark.
    void remember(const QString& text);
    // The focus leaves for the field's own menu: the trader is not done with
    // the field, and a spin box is not to settle its text under the menu's
    // paste.
    bool focusLeftForOwnMenu(const QEvent* event) const;
    // Follows the window the field is in now (it may be re-parented).
    void watchWindow();
    // The window's own event: true when it was closed.
    bool windowClosedBy(const QEvent* event) const;

    QPointer<QLineEdit> m_edit;
    QPointer<QWidget> m_target;
    // Compared only: the edit may be half destroyed when its last events come.
    QObject* m_editObject;
    QObject* m_targetObject;
    // The window that holds the field, watched for its closing, and its
    // class when it was first watched.
    QPointer<QWidget> m_window;
    const QMetaObject* m_windowClass = nullptr;
    // The field's menu while it is open.
    QPointer<QWidget> m_menu;
    QList<Refusal> m_refusals;
    bool m_inRun = false;
    // A key or paste refused over all the field held started a new amount:
    // what is typed over the same selection next is of the same typing.
    bool m_startedAnew = false;
    // The tracker itself changes the text (a selection typed over).
    bool m_changing = false;
    // The box put m_putBackText back (putBackByBox()).
    QString m_putBackText;
    // The last figure the trader's deletions made, while he deletes.
    QString m_deletedTo;
    // A notice was given at the text m_toldText; nothing sent since.
    bool m_awaitsChange = false;
    QString m_toldText;
    QString m_toldNotice;
    // The trader stepped the amount after the refusals.
    bool m_steppedSince = false;
    // The refusals of the last amount that held any, told or not: a spin
    // box left empty puts back its value, which the trader's deletions
    // made, and what the amount had not taken is told with it.
    QList<Refusal> m_lastRefusals;
    // What texts held when they were left (whatever left them, the clean
    // state too): undo or redo may bring them back.
    struct Kept
    {
        QList<Refusal> refusals;
        bool told = false;
        QString notice;
    };
    QHash<QString, Kept> m_kept;
    // The marked texts, the oldest first: past the bound the oldest go.
    QList<QString> m_keptOrder;
    Kept& keptFor(const QString& text);
    // A mark went past the bound: a text that comes back unmarked may be
    // one of those, and comes back with the last refusals seen.
    bool m_keptDropped = false;
    QList<Refusal> m_everRefusals;
    // The text as last seen, before the change being taken.
    QString m_lastText;
    // Undo or redo under way.
    bool m_restoring = false;
};
