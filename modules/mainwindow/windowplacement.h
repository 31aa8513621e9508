// Where a restored top-level window may stand: its title bar wholly on the
// available area of some screen, so that the trader can always reach it and
// drag the window.
#pragma once

#include <QRect>
#include <QVector>

class QWidget;

namespace windowplacement {

// The frame as it is when its title strip (the top titleHeight pixels across
// its whole width) lies wholly on one of the areas. Otherwise the frame moved
// into the area that holds the largest part of it (the first area when it is
// on none), shrunk to that area where it is larger.
QRect keepOnScreen(const QRect& frame, int titleHeight, const QVector<QRect>& areas);

// Moves and resizes the window by keepOnScreen over the available geometry of
// every screen; a window already in reach is left untouched.
void keepWindowOnScreen(QWidget* window);

} // namespace windowplacement
