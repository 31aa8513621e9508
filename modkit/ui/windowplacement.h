// Where a top-level window may stand: its title bar wholly on the available
// area of some screen, so that the trader can always reach it and drag the
// window; and how large a window may first open on its screen.
#pragma once

#include <QRect>
#include <QSize>
#include <QVector>

class QWidget;

namespace windowplacement {

// Before the window manager has framed a window its frame is unknown: the
// title bar it will add is taken to be this high, its other borders this
// wide.
constexpr int kAssumedTitleHeight = 24;
constexpr int kAssumedBorder = 4;

// The frame as it is when its title strip (the top titleHeight pixels across
// its whole width) lies wholly on one of the areas. Otherwise the frame moved
// into the area that holds the largest part of it (the first area when it is
// on none), shrunk to that area where it is larger.
QRect keepOnScreen(const QRect& frame, int titleHeight, const QVector<QRect>& areas);

// Moves and resizes the window by keepOnScreen over the available geometry of
// every screen; a window already in reach is left untouched. A window not
// shown yet, or not framed yet by the window manager, has room kept for a
// title bar above its client area: its frame is not known, and a window
// manager may take the place given as the client area's (some put a window
// back from maximised so), the title bar above it.
void keepWindowOnScreen(QWidget* window);

// The size a window asks to open with, bounded so that the window with a
// frame of the assumed title and borders fits in the available area of the
// screen it opens on: that of the near widget's window, else the primary
// screen. Where it fits, the size is kept as asked.
QSize boundedToScreen(const QSize& wanted, const QWidget* near);

} // namespace windowplacement
