// A slot-by-slot drawing of a value layer, kept apart from the program's own
// drawing so that tests and benchmarks can hold the fast paths against it:
// every visible slot of every series is visited, and a bar that shares a
// pixel column with others only widens that series' column line.
#pragma once

class CVGraphLayer;
class QPainter;
class QRect;

namespace charttest {

// Paints the layer into the rectangle as the window's repaint does: value
// scales, boxes, links, levels behind, the series, levels in front.
void ReferenceDraw(CVGraphLayer& layer, QPainter& painter, const QRect& rect);

} // namespace charttest
