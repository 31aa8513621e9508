/*
 * Keeps the highlight time in one process-wide variable; zero or less restores 1000.
 */
#include "modules/quotetable/tabletimings.h"

namespace {
int g_highlight = 1000;
}

namespace qtable {
int highlightInterval()
{
    return g_highlight;
}

void setHighlightInterval(int milliseconds)
{
    g_highlight = milliseconds > 0 ? milliseconds : 1000;
}
} // namespace qtable
