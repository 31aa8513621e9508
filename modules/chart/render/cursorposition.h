// Where the mouse pointer is, in a chart window's coordinates: the pointer
// position the time scale and the areas read outside mouse events. Tests
// set it; by default it is the global pointer position mapped into the window.
#pragma once

#include <QPoint>

class QWidget;

namespace ChartCursor {

using Source = QPoint (*)(const QWidget* window);

QPoint PositionIn(const QWidget* window);
// Null restores the default.
void SetSource(Source source);

} // namespace ChartCursor
