// The questions code under fuzzing may ask the user (a message box, a modal
// dialog, a file name) are answered at once, never by a window that waits
// for a user: boxes close without a button, dialogs end with the answer set
// for the current input, file questions are cancelled.
#pragma once

#include "modkit/gui/dialogprovider.h"

#include <QDialog>
#include <QString>

namespace fuzz {

class AnsweringDialogs : public CDialogProvider
{
public:
    int execMessageBox(QMessageBox&) override { return -1; }
    int execDialog(QDialog&) override { return accept ? QDialog::Accepted : QDialog::Rejected; }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
    bool accept = false;

    // Installed for the whole process on first use.
    static AnsweringDialogs& installed()
    {
        static AnsweringDialogs* dialogs = [] {
            auto* made = new AnsweringDialogs();
            fx::SetDialogProvider(made);
            return made;
        }();
        return *dialogs;
    }
};

} // namespace fuzz
