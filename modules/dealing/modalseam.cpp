#include "modules/dealing/modalseam.h"

#include "modkit/gui/dialogprovider.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

namespace dealing {
namespace {
ModalRunner& runner()
{
    static ModalRunner current;
    return current;
}

QList<QPointer<QDialog>>& running()
{
    static QList<QPointer<QDialog>> pages;
    return pages;
}

int runNow(QDialog& dialog)
{
    if (runner())
        return runner()(dialog);
    if (auto* box = qobject_cast<QMessageBox*>(&dialog))
        return fx::Dialogs().execMessageBox(*box);
    return fx::Dialogs().execDialog(dialog);
}
} // namespace

ModalPages& ModalPages::instance()
{
    static ModalPages pages;
    return pages;
}

// Without a runner of the plug-in's own, the process's dialog provider runs
// the dialog: the real one runs it as before, and a test that scripted the
// provider answers the plug-in's boxes as it answers every other module's.
int runModal(QDialog& dialog)
{
    running().append(QPointer<QDialog>(&dialog));
    // Pages nest strictly: the one ending is the last one begun.
    struct Ended
    {
        ~Ended()
        {
            running().removeLast();
            emit ModalPages::instance().pageEnded();
        }
    } ended;
    return runNow(dialog);
}

void setModalRunner(ModalRunner function)
{
    runner() = std::move(function);
}

QList<QDialog*> runningModals()
{
    QList<QDialog*> out;
    for (const QPointer<QDialog>& page : running())
        if (page)
            out << page.data();
    return out;
}
} // namespace dealing
