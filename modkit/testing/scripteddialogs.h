// A dialog provider for tests: installs itself for the whole process while it
// lives, answers every question from a queue and remembers what was asked.
// An empty queue answers as if the user closed the box or cancelled.
#pragma once

#include "modkit/gui/dialogprovider.h"

#include <QColor>
#include <QList>
#include <QMessageBox>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>

namespace fxtest {

class CScriptedDialogs : public CDialogProvider
{
public:
    // What a shown message box looked like when it was asked.
    struct Box
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QStringList buttons; // in the button box's order
        QString defaultButton;
        QString escapeButton;
        int labelMinimumWidth = 0;
        bool labelWordWrap = true;
        bool hasParent = false;
        Qt::WindowFlags flags;
    };
    // What the user does with the next message box.
    struct Answer
    {
        enum Kind { ClickIndex, ClickStandard, Close } kind = Close;
        int value = 0;
    };
    static Answer click(int buttonIndex) { return {Answer::ClickIndex, buttonIndex}; }
    static Answer press(QMessageBox::StandardButton button) { return {Answer::ClickStandard, int(button)}; }
    static Answer close() { return {Answer::Close, 0}; }

    CScriptedDialogs();
    ~CScriptedDialogs() override;

    void queueBox(const Answer& answer) { m_boxAnswers.enqueue(answer); }
    void queueDialog(int result)
    {
        m_dialogActions.enqueue([result](QDialog& dialog) {
            dialog.done(result);
            return result;
        });
    }
    // What the user does in the next dialog: the action works the open
    // dialog (it may run its own nested loop with exec()) and answers its
    // result. Queued per dialog, in the order the dialogs open.
    using DialogAction = std::function<int(QDialog&)>;
    void queueDialogAction(const DialogAction& action) { m_dialogActions.enqueue(action); }
    void queueFileName(const QString& path) { m_fileNames.enqueue(path); }
    // The next colour question's answer; an invalid colour cancels.
    void queueColor(const QColor& colour) { m_colours.enqueue(colour); }
    // What happens while the next colour dialog is open: the action runs in a
    // real nested event loop, as the dialog's own, before the answer is given
    // (it may delete the page that asked). Queued per question, in order.
    void queueColorAction(const std::function<void()>& action) { m_colourActions.enqueue(action); }
    // The parent each colour question was given, in order.
    const QList<QWidget*>& colourParents() const { return m_colourParents; }
    // The titles of the colour questions asked, and the colour each started
    // on, in order.
    const QStringList& colourQuestions() const { return m_colourTitles; }
    const QList<QColor>& colourStarts() const { return m_colourStarts; }

    const QList<Box>& boxes() const { return m_boxes; }
    int dialogCount() const { return m_dialogCount; }
    int fileQuestions() const { return m_fileQuestions; }

    int execMessageBox(QMessageBox& box) override;
    int execDialog(QDialog& dialog) override;
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                            const QString& filter) override;
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                            const QString& filter) override;
    QColor getColor(const QColor& initial, QWidget* parent, const QString& title) override;
    // Answered from the file-name queue; counted with the file questions.
    QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& folder) override;
    // The caption and start folder of the last folder question.
    const QString& lastFolderCaption() const { return m_folderCaption; }
    const QString& lastFolderStart() const { return m_folderStart; }

private:
    QQueue<Answer> m_boxAnswers;
    QQueue<DialogAction> m_dialogActions;
    QQueue<QString> m_fileNames;
    QQueue<QColor> m_colours;
    QQueue<std::function<void()>> m_colourActions;
    QList<QWidget*> m_colourParents;
    QStringList m_colourTitles;
    QList<QColor> m_colourStarts;
    QList<Box> m_boxes;
    int m_dialogCount = 0;
    int m_fileQuestions = 0;
    QString m_folderCaption;
    QString m_folderStart;
};

} // namespace fxtest
