// The labels and ticks of a time-axis paint found slot by slot, each slot's
// time taken as a date, kept apart from the program's search so that tests
// and benchmarks can hold the two against each other.
#pragma once

struct TimeAxisLayout;
class CVTimeScale;
class CVGraphWidget;
class QFontMetrics;

namespace charttest {

// Fills the layout as the window's time scale would for a paint with these metrics.
void ReferenceAxis(CVTimeScale& scale, CVGraphWidget& window, const QFontMetrics& metrics, TimeAxisLayout& out);

} // namespace charttest
