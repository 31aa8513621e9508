/*
 * Repeats the save dialog until a name is settled or the trader gives up, adding its own replace
 * question when the caller's rule changed the typed name.
 */
#include "modkit/gui/savefilename.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/gui/fxmessagebox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace fx {

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                        const std::function<QString(const QString&)>& complete)
{
    // Turns null if the parent is destroyed while a dialog runs; a parent that was null from the
    // start is not taken for a lost one.
    const QPointer<QWidget> alive(parent);
    QString start = folder;
    for (;;) {
        const QString typed = Dialogs().getSaveFileName(parent, caption, start, filter);
        if (typed.isEmpty() || (parent && !alive))
            return QString();
        const QString name = complete ? complete(typed) : typed;
        // The dialog asked about the name as typed; a completed name is
        // asked about here, before anything is written.
        const QFileInfo info(name);
        // exists() follows links and is false for a dangling one, hence the separate link test.
        if (name == typed || (!info.exists() && !info.isSymLink()))
            return name;
        // The file dialog's own words.
        const QString text =
            QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                .arg(info.fileName());
        const QMessageBox::StandardButton answer = CFxMessageBox::warning(
            parent, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (parent && !alive)
            return QString();
        if (answer == QMessageBox::Yes)
            return name;
        // After No to "a.set", completed from "a", the dialog reopens at "a.set".
        start = name;
    }
}

} // namespace fx
