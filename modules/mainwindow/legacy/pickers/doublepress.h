// Two presses close together count as opening, in any grid or list of the
// pickers: one clock and one previous-press time for the whole module.
#pragma once

#include <QtGlobal>

#include <functional>

namespace legacy {
constexpr qint64 DoublePressInterval = 400; // milliseconds

// Milliseconds of a monotonic clock; tests set the time instead of waiting.
std::function<qint64()>& pressClock();
// Takes the time of this press; true when the previous one lies less than
// the interval away, either way.
bool takePressIsDouble();
// Forgets the previous press.
void resetPressTime();
} // namespace legacy
