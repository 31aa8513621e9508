#include "modules/dealing/modalseam.h"

#include <QDialog>

namespace dealing {
namespace {
ModalRunner& runner()
{
    static ModalRunner current;
    return current;
}
} // namespace

int runModal(QDialog& dialog)
{
    if (runner())
        return runner()(dialog);
    return dialog.exec();
}

void setModalRunner(ModalRunner function)
{
    runner() = std::move(function);
}
} // namespace dealing
