#include "modules/dealing/modalseam.h"

#include "modkit/gui/dialogprovider.h"

#include <QDialog>
#include <QMessageBox>

namespace dealing {
namespace {
ModalRunner& runner()
{
    static ModalRunner current;
    return current;
}
} // namespace

// Without a runner of the plug-in's own, the process's dialog provider runs
// the dialog: the real one runs it as before, and a test that scripted the
// provider answers the plug-in's boxes as it answers every other module's.
int runModal(QDialog& dialog)
{
    if (runner())
        return runner()(dialog);
    if (auto* box = qobject_cast<QMessageBox*>(&dialog))
        return fx::Dialogs().execMessageBox(*box);
    return fx::Dialogs().execDialog(dialog);
}

void setModalRunner(ModalRunner function)
{
    runner() = std::move(function);
}
} // namespace dealing
