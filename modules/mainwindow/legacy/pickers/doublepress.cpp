/*
 * Decides whether a press follows the previous one closely enough to count as a double press, with
 * the previous time shared by all callers.
 */
#include "modules/mainwindow/legacy/pickers/doublepress.h"

#include <QElapsedTimer>

namespace legacy {
namespace {
// A clock reading of 0 is valid, so this flag, not the time, tells whether there was an earlier
// press.
bool g_pressed = false;
qint64 g_previous = 0;
} // namespace

std::function<qint64()>& pressClock()
{
    static std::function<qint64()> clock = [] {
        static QElapsedTimer timer;
        if (!timer.isValid())
            timer.start();
        return timer.elapsed();
    };
    return clock;
}

bool takePressIsDouble()
{
    const qint64 now = pressClock()();
    const bool isDouble = g_pressed && qAbs(now - g_previous) < DoublePressInterval;
    g_pressed = true;
    // Each press becomes the next one's reference: presses at 0, 300 and 600 give false, true and
    // true.
    g_previous = now;
    return isDouble;
}

void resetPressTime()
{
    g_pressed = false;
    g_previous = 0;
}
} // namespace legacy
