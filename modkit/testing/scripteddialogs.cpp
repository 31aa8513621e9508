/*
 * Stands in for the user: code that asks through the installed provider lands in one of these
 * overrides, which notes the question and then takes the next answer from a queue the test filled.
 * Message boxes, dialogs, file questions and colours have separate queues, so order matters within
 * a kind, not between kinds. Answers must be queued before the question comes, since an empty
 * queue gives a cancel at once rather than waiting.
 */
#include "modkit/testing/scripteddialogs.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace fxtest {

CScriptedDialogs::CScriptedDialogs()
{
    fx::SetDialogProvider(this);
}

CScriptedDialogs::~CScriptedDialogs()
{
    // Clears the provider instead of bringing back an earlier one, so two of these must not
    // overlap in life.
    fx::SetDialogProvider(nullptr);
}

int CScriptedDialogs::execMessageBox(QMessageBox& box)
{
    Box seen;
    seen.icon = box.icon();
    seen.title = box.windowTitle();
    seen.text = box.text();
    seen.hasParent = box.parentWidget() != nullptr;
    seen.flags = box.windowFlags();
    // The recorded texts and a click index share this list: with "Yes", "No" recorded, click(1)
    // presses "No".
    QList<QAbstractButton*> buttons;
    if (auto* buttonBox = box.findChild<QDialogButtonBox*>("qt_msgbox_buttonbox"))
        buttons = buttonBox->buttons();
    for (QAbstractButton* button : buttons)
        seen.buttons << button->text();
    if (box.defaultButton())
        seen.defaultButton = box.defaultButton()->text();
    if (box.escapeButton())
        seen.escapeButton = box.escapeButton()->text();
    if (auto* label = box.findChild<QLabel*>("qt_msgbox_label")) {
        seen.labelMinimumWidth = label->minimumWidth();
        seen.labelWordWrap = label->wordWrap();
    }
    m_boxes << seen;

    const Answer answer = m_boxAnswers.isEmpty() ? close() : m_boxAnswers.dequeue();
    QAbstractButton* chosen = nullptr;
    if (answer.kind == Answer::ClickIndex && answer.value >= 0 && answer.value < buttons.size())
        chosen = buttons.at(answer.value);
    else if (answer.kind == Answer::ClickStandard)
        chosen = box.button(QMessageBox::StandardButton(answer.value));
    // Reached by a close answer, an index out of range, or a standard button the box lacks.
    if (!chosen)
        return -1;
    // The box's own click handling works out the answer exec() would give.
    chosen->click();
    return box.result();
}

int CScriptedDialogs::execDialog(QDialog& dialog)
{
    ++m_dialogCount;
    if (m_dialogActions.isEmpty()) {
        dialog.done(QDialog::Rejected);
        return QDialog::Rejected;
    }
    // Taken off the queue first: the action may open further dialogs.
    const DialogAction action = m_dialogActions.dequeue();
    return action(dialog);
}

QString CScriptedDialogs::getSaveFileName(QWidget*, const QString&, const QString&, const QString&)
{
    ++m_fileQuestions;
    // Save, open and folder questions draw on this one queue, in the order asked.
    return m_fileNames.isEmpty() ? QString() : m_fileNames.dequeue();
}

QString CScriptedDialogs::getOpenFileName(QWidget*, const QString&, const QString&, const QString&)
{
    ++m_fileQuestions;
    return m_fileNames.isEmpty() ? QString() : m_fileNames.dequeue();
}

QString CScriptedDialogs::getExistingDirectory(QWidget*, const QString& caption, const QString& folder)
{
    ++m_fileQuestions;
    m_folderCaption = caption;
    m_folderStart = folder;
    return m_fileNames.isEmpty() ? QString() : m_fileNames.dequeue();
}

QColor CScriptedDialogs::getColor(const QColor& initial, QWidget* parent, const QString& title)
{
    // The three lists grow together, so one index finds the same question in each.
    m_colourTitles << title;
    m_colourStarts << initial;
    m_colourParents << parent;
    if (!m_colourActions.isEmpty()) {
        const std::function<void()> action = m_colourActions.dequeue();
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&loop, &action] {
            action();
            loop.quit();
        });
        loop.exec();
    }
    // Taken after the action has run, so the action itself may still queue this colour.
    return m_colours.isEmpty() ? QColor() : m_colours.dequeue();
}

} // namespace fxtest
