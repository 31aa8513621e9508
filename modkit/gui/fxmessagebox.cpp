/*
 * Builds message boxes in three styles: combined button codes, standard buttons and buttons named
 * by text. Each style prepares its buttons first, then fits the text label to the screen, and last
 * runs the box through the dialog provider, so an installed provider sees the finished box. The
 * information, warning, critical and question functions only add their icon and pass on to the
 * ShowMessage overload with the same kind of buttons.
 */
#include "modkit/gui/fxmessagebox.h"

#include "modkit/gui/boxtextfit.h"
#include "modkit/gui/dialogprovider.h"
#include "modkit/ui/fontmanager.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

namespace {
// Passed to each box built here; the hint gives the window a thin frame of fixed size on Windows.
constexpr Qt::WindowFlags kFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;

// Fits the box, runs it and turns the result into a standard button. The provider's number serves
// only to detect -1, a box closed without a button; otherwise the answer is read from the button
// the box itself recorded as clicked.
QMessageBox::StandardButton runStandard(QMessageBox& box)
{
    CFxMessageBox::ResizeWidgets(box);
    if (fx::Dialogs().execMessageBox(box) == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}
} // namespace

// Sets the label's minimum width and wrapping from the text it will show. It must run after the
// text is set and before the box is run. The label is found by Qt's internal object name; if there
// is none, the box keeps its own layout.
void CFxMessageBox::ResizeWidgets(QMessageBox& box)
{
    auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    if (!label)
        return;
    // The widths below are measured on what the box will show.
    fx::CapBoxText(box);
    // A line ends at a newline or at <br> in upper or lower case. Empty parts are kept, and an
    // empty line cannot become the widest.
    static const QRegularExpression breaks("(\n)|(<br>)", QRegularExpression::CaseInsensitiveOption);
    const QString text = label->text();
    const QStringList lines = text.split(breaks, Qt::KeepEmptyParts);
    // Measured with the label's own font, since another font would give widths that don't match
    // what is drawn.
    const CFxFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : lines)
        widest = qMax(widest, metrics.width(line));
    // The line breaks the text asks for are the only ones, as long as the
    // widest line fits on the screen; a longer line wraps within it rather
    // than run off the box's edge.
    const int room = fx::MessageBoxLabelRoom(box, *label);
    // The 15 extra pixels count in the test as well as in the width. With room for 800, a widest
    // line of 300 gives a minimum of 315 without wrapping, while one of 790 needs 805 and takes
    // the wrapping branch below.
    if (widest + 15 <= room) {
        label->setMinimumWidth(widest + 15);
        label->setWordWrap(false);
        return;
    }
    label->setMinimumWidth(room);
    label->setWordWrap(true);
    // Word wrap breaks only between words, so a run without spaces that is wider than the room has
    // to be made breakable as well.
    fx::BreakLongRuns(box, room);
}

int CFxMessageBox::ShowMessage(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
                               int button0, int button1, int button2)
{
    // The older button codes map onto standard buttons plus the Default and
    // Escape marks, which is what the deprecated constructor did with them.
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent, kFlags);
    for (int code : {button0, button1, button2}) {
        // Strips the marks and leaves the button itself. QMessageBox::Ok | QMessageBox::Default is
        // 0x400 | 0x100 = 0x500, which gives 0x400, the plain Ok button.
        const int plain = code & ~(QMessageBox::Default | QMessageBox::Escape | QMessageBox::FlagMask);
        // Zero stands for a button that was not asked for, as in the default arguments of the
        // named functions.
        if (!plain)
            continue;
        // Qt answers null for a code that is not a standard button; such a code is skipped and the
        // others are still added.
        QPushButton* button = box.addButton(QMessageBox::StandardButton(plain));
        if (!button)
            continue;
        if (code & QMessageBox::Default)
            box.setDefaultButton(button);
        if (code & QMessageBox::Escape)
            box.setEscapeButton(button);
    }
    ResizeWidgets(box);
    // Returns the provider's number unchanged, so -1 reaches the caller here, where the
    // StandardButton overloads answer Cancel.
    return fx::Dialogs().execMessageBox(box);
}

QMessageBox::StandardButton CFxMessageBox::ShowMessage(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                                       const QString& text, QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent, kFlags);
    // NoButton is accepted and leaves the choice of the default button to Qt.
    box.setDefaultButton(defaultButton);
    return runStandard(box);
}

QMessageBox::StandardButton CFxMessageBox::ShowMessage(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                                       const QString& text, QMessageBox::StandardButton button,
                                                       QMessageBox::StandardButton defaultButton)
{
    // The explicit conversion to StandardButtons selects the overload above. Passing the button as
    // it is would choose this overload again and never end.
    return ShowMessage(icon, parent, title, text, QMessageBox::StandardButtons(button), defaultButton);
}

// Empty second and third texts add no button, so the returned number counts the buttons really
// added. With the texts "Yes", "" and "No", the box has two buttons and "No" answers 1, not 2.
int CFxMessageBox::ShowMessage(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
                               const QString& button0Text, const QString& button1Text, const QString& button2Text,
                               int defaultButtonNumber, int escapeButtonNumber)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent, kFlags);
    box.addButton(button0Text.isEmpty() ? QMessageBox::tr("OK") : button0Text, QMessageBox::ActionRole);
    if (!button1Text.isEmpty())
        box.addButton(button1Text, QMessageBox::ActionRole);
    if (!button2Text.isEmpty())
        box.addButton(button2Text, QMessageBox::ActionRole);
    // The default and escape numbers are positions in the button box's list, so they too count
    // only the buttons added above.
    if (auto* buttonBox = box.findChild<QDialogButtonBox*>("qt_msgbox_buttonbox")) {
        const QList<QAbstractButton*> buttons = buttonBox->buttons();
        // A number outside the list, such as the -1 that escapeButtonNumber defaults to, sets
        // nothing.
        if (defaultButtonNumber >= 0 && defaultButtonNumber < buttons.size())
            box.setDefaultButton(qobject_cast<QPushButton*>(buttons.at(defaultButtonNumber)));
        if (escapeButtonNumber >= 0 && escapeButtonNumber < buttons.size())
            box.setEscapeButton(buttons.at(escapeButtonNumber));
    }
    ResizeWidgets(box);
    return fx::Dialogs().execMessageBox(box);
}

// Defines the four overloads of one named function. The parameter lists must match those of the
// macro of the same name in the header, which declares them and gives the default arguments.
#define FX_MESSAGE_BOX_WRAPPERS(name, icon)                                                                         \
    int CFxMessageBox::name(QWidget* parent, const QString& title, const QString& text, int button0, int button1,   \
                            int button2)                                                                            \
    {                                                                                                               \
        return ShowMessage(icon, parent, title, text, button0, button1, button2);                                   \
    }                                                                                                               \
    QMessageBox::StandardButton CFxMessageBox::name(QWidget* parent, const QString& title, const QString& text,     \
                                                    QMessageBox::StandardButtons buttons,                           \
                                                    QMessageBox::StandardButton defaultButton)                      \
    {                                                                                                               \
        return ShowMessage(icon, parent, title, text, buttons, defaultButton);                                      \
    }                                                                                                               \
    QMessageBox::StandardButton CFxMessageBox::name(QWidget* parent, const QString& title, const QString& text,     \
                                                    QMessageBox::StandardButton button,                             \
                                                    QMessageBox::StandardButton defaultButton)                      \
    {                                                                                                               \
        return ShowMessage(icon, parent, title, text, button, defaultButton);                                       \
    }                                                                                                               \
    int CFxMessageBox::name(QWidget* parent, const QString& title, const QString& text, const QString& button0Text, \
                            const QString& button1Text, const QString& button2Text, int defaultButtonNumber,        \
                            int escapeButtonNumber)                                                                 \
    {                                                                                                               \
        return ShowMessage(icon, parent, title, text, button0Text, button1Text, button2Text, defaultButtonNumber,   \
                           escapeButtonNumber);                                                                     \
    }
FX_MESSAGE_BOX_WRAPPERS(information, QMessageBox::Information)
FX_MESSAGE_BOX_WRAPPERS(warning, QMessageBox::Warning)
FX_MESSAGE_BOX_WRAPPERS(critical, QMessageBox::Critical)
FX_MESSAGE_BOX_WRAPPERS(question, QMessageBox::Question)
#undef FX_MESSAGE_BOX_WRAPPERS
