#include "modkit/gui/deferreddelete.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <climits>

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
// that called it. So the widget goes only once no modal window is shown and
// the thread's loop level has fallen below the lowest level at which one
// was seen running.
class CDeferredDelete : public QObject
{
public:
    explicit CDeferredDelete(QWidget* widget) : QObject(widget), m_widget(widget)
    {
        m_lowest = m_lastLevel = loopLevel();
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Hide:
        case QEvent::WindowUnblocked:
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
                schedule(0, true);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void schedule(int msec, bool afterHide)
    {
        m_afterHide = m_afterHide || afterHide;
        if (m_scheduled)
            return;
        m_scheduled = true;
        QTimer::singleShot(msec, this, [this] {
            const bool afterHide = m_afterHide;
            m_scheduled = false;
            m_afterHide = false;
            attempt(afterHide);
        });
    }

    void attempt(bool afterHide)
    {
        const int level = loopLevel();
        if (fx::ModalRunsOver(m_widget)) {
            m_lowest = std::min(m_lowest, level);
            // A window has just closed, or a loop has ended since the last
            // look: look again once the closing loop has returned, to learn
            // how low the dialogs still open run.
            if (afterHide || level != m_lastLevel)
                schedule(0, false);
            m_lastLevel = level;
            return;
        }
        m_lastLevel = level;
        if (level >= m_lowest) {
            // The last dialog has hidden, but its loop has not returned yet.
            schedule(RetryMsec, false);
            return;
        }
        delete m_widget.data(); // takes this watcher with it
    }

    static constexpr int RetryMsec = 10;
    QPointer<QWidget> m_widget;
    int m_lowest = INT_MAX;
    int m_lastLevel = 0;
    bool m_scheduled = false;
    bool m_afterHide = false;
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
