// Every message form, confirmation page and modal dialog of the dealing
// plug-in runs through runModal, so that tests answer them without a user:
// they install a runner that notes what was shown and accepts at once.
#pragma once

#include <functional>

class QDialog;

namespace dealing {
using ModalRunner = std::function<int(QDialog&)>;
int runModal(QDialog& dialog);
// Null restores the process's dialog provider (the real dialogs unless a
// test installed its own).
void setModalRunner(ModalRunner runner);
} // namespace dealing
