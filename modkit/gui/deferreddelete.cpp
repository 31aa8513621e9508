#include "modkit/gui/deferreddelete.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <algorithm>

namespace {
int loopLevel()
{
    return QThread::currentThread()->loopLevel();
}

// Lives as a child of the widget it deletes, so that whatever deletes the
// widget first takes the watcher with it.
//
// A hidden dialog does not mean that its caller has returned: the dialog
// hides inside its own loop, and that loop still has to return to the code
// that called it. So the widget goes once no modal window is shown and the
// thread's loop level has fallen below the lowest level at which one was
// seen running (or at which the widget was dropped).
//
// A modal window shown without a loop of its own leaves no level to fall
// below: the widget was dropped in the program's own loop. Hiding a dialog
// ends its loop, so a loop that goes on to wait for events while no modal
// window is shown is no dialog's loop on its way back to its caller. At the
// program's own level that settles it: nothing of the widget's runs below.
//
// The watcher looks each time the thread's loops wake or are about to wait,
// so it adds no wake-up of its own.
class CDeferredDelete : public QObject
{
public:
    explicit CDeferredDelete(QWidget* widget) : QObject(widget), m_widget(widget), m_lowest(loopLevel())
    {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { look(false); });
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { look(true); });
    }

private:
    void look(bool waiting)
    {
        const int level = loopLevel();
        const bool programLoopWaits = waiting && level <= ProgramLoopLevel;
        if (level >= m_lowest && !programLoopWaits)
            return;
        if (fx::ModalRunsOver(m_widget)) {
            m_lowest = std::min(m_lowest, level);
            return;
        }
        delete m_widget.data(); // takes this watcher with it
    }

    static constexpr int ProgramLoopLevel = 1;
    QPointer<QWidget> m_widget;
    int m_lowest;
};
} // namespace

namespace fx {

bool ModalRunsOver(const QWidget* widget)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->isModal())
            continue;
        bool above = false;
        for (const QWidget* w = widget; w && !above; w = w->parentWidget())
            above = w == window;
        // A modal window that holds the widget runs no dialog of the widget's.
        if (!above)
            return true;
    }
    return false;
}

void DeleteWhenNoModalRuns(QWidget* widget)
{
    if (!widget)
        return;
    if (!ModalRunsOver(widget)) {
        delete widget;
        return;
    }
    widget->hide();
    new CDeferredDelete(widget);
}

} // namespace fx
