// The one interval that shapes the grid's behaviour, kept in one place so
// that tests can shorten it.
#pragma once

namespace qtable {
// How long a fresh rise or fall keeps its colour, in milliseconds.
int highlightInterval();
void setHighlightInterval(int milliseconds);
} // namespace qtable
