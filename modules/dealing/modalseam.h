// Every message form, confirmation page and modal dialog of the dealing
// plug-in runs through runModal, so that tests answer them without a user:
// they install a runner that notes what was shown and accepts at once, or
// one that runs the page's own event loop and answers from inside it.
#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QDialog;

namespace dealing {
using ModalRunner = std::function<int(QDialog&)>;
int runModal(QDialog& dialog);
// Null restores the process's dialog provider (the real dialogs unless a
// test installed its own).
void setModalRunner(ModalRunner runner);

// The pages runModal runs now, outermost first. Packets, timers and
// deferred deletes are handled inside their loops, so whoever deletes a
// dialog asks first whether one of these lives under it.
QList<QDialog*> runningModals();

// Tells when a page's loop has ended, after runModal has returned to its
// caller's code only through a queued connection.
class ModalPages : public QObject
{
    Q_OBJECT
public:
    static ModalPages& instance();

signals:
    void pageEnded();
};
} // namespace dealing
