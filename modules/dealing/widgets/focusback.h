// A press that uses what the trader typed in a field first takes the
// field's focus, so that the field settles its text as leaving it does (a
// spin box puts back or clamps what it cannot take), and may then tell him
// in a box why it does nothing. The window would hand the focus to its
// first button when the box closes, and the trader's next keys would land
// there (an Enter on "Back", a digit nowhere). CFocusBack gives the focus
// back to the field that had it, with its text as it stands, once the
// press is done, whenever the field can still take it.
#pragma once

#include <QPointer>
#include <QWidget>

class CFocusBack
{
public:
    // Takes the focus from field, when it has it.
    explicit CFocusBack(QWidget* field);
    // Gives it back, when the field had it or a notice named it, and it is
    // still shown and enabled in its open window (a page left or a dialog
    // closed by the press keeps it).
    ~CFocusBack();

    // The press was refused with a notice that names the field: the focus
    // goes to the field after it, wherever it was before (a click on the
    // sending button takes it there), so that the trader's next keys mend
    // what the notice told. Returns refused.
    bool named(bool refused)
    {
        m_named = m_named || refused;
        return refused;
    }

    CFocusBack(const CFocusBack&) = delete;
    CFocusBack& operator=(const CFocusBack&) = delete;

    // Gives control the focus, when it can take it (shown and enabled in
    // its open window): as the trader left it, nothing selected anew.
    static void giveBack(QWidget* control);

    // A notice named field: the focus goes back to it with the caret at the
    // end of its figure, nothing selected, so that the trader's next keys
    // add to what it shows whichever road brought the notice (Enter in the
    // field, a click on a button, leaving the field). Until his next key or
    // click, the focus that the window hands elsewhere as it becomes active
    // again (to the clicked button, where a blank would press it) and a key
    // that reaches another control of the window go to the field.
    static void backToNamed(QWidget* field);

    // A button about to hold still a moment (disabled, so that a click
    // meant for what it showed before does nothing): when it has the focus,
    // holder takes it, as Qt would hand it to the next button (a Cancel
    // that the next Enter would press). holderReleases gives it back to
    // the button once it is enabled again, when the holder still has it.
    static void holdFocus(QWidget* button, QWidget* holder);
    static void holderReleases(QWidget* holder, QWidget* button);

private:
    QPointer<QWidget> m_field;
    bool m_had = false;
    bool m_named = false;
};
