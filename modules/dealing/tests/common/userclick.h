// A click as the trader makes it: at a point of the window, taken by
// whatever widget the window shows there. A label laid over a button takes
// such a click, as it does on screen; a click sent to the button itself
// would not show that.
#pragma once

#include <QPoint>
#include <QTest>
#include <QWidget>

namespace dealingtest {
// Clicks the middle of `target` through its window; true when the click
// reached `target` (or a widget inside it).
inline bool clickAsTrader(QWidget* target)
{
    QWidget* window = target->window();
    const QPoint at = target->mapTo(window, target->rect().center());
    QWidget* taker = window->childAt(at);
    if (!taker)
        taker = window;
    QTest::mouseClick(taker, Qt::LeftButton, Qt::NoModifier, taker->mapFrom(window, at));
    return taker == target || target->isAncestorOf(taker);
}
} // namespace dealingtest
