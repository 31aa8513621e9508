#include "modkit/ui/windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace windowplacement {

namespace {
qint64 sharedArea(const QRect& a, const QRect& b)
{
    const QRect shared = a & b;
    return shared.isEmpty() ? 0 : qint64(shared.width()) * shared.height();
}
} // namespace

QRect keepOnScreen(const QRect& frame, int titleHeight, const QVector<QRect>& areas)
{
    if (areas.isEmpty() || frame.isEmpty())
        return frame;
    const QRect title(frame.left(), frame.top(), frame.width(), qBound(1, titleHeight, frame.height()));
    int best = 0;
    qint64 bestShared = -1;
    for (int i = 0; i < areas.size(); ++i) {
        // A title bar whole in height and at least half in width on one
        // screen can be grabbed: the place is the user's, even for a window
        // larger than that screen.
        const QRect reachable = areas[i] & title;
        if (reachable.height() == title.height() && 2 * reachable.width() >= title.width())
            return frame;
        const qint64 shared = sharedArea(areas[i], frame);
        if (shared > bestShared) {
            best = i;
            bestShared = shared;
        }
    }
    const QRect& area = areas[best];
    QRect placed(frame.topLeft(), frame.size().boundedTo(area.size()));
    placed.moveLeft(qBound(area.left(), placed.left(), area.left() + area.width() - placed.width()));
    placed.moveTop(qBound(area.top(), placed.top(), area.top() + area.height() - placed.height()));
    return placed;
}

void keepWindowOnScreen(QWidget* window)
{
    if (!window)
        return;
    QVector<QRect> areas;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens)
        areas.append(screen->availableGeometry());
    const QRect inner = window->geometry();
    const QRect frame = window->frameGeometry();
    if (window->isVisible() && frame != inner) {
        const int titleHeight = qMax(inner.top() - frame.top(), kAssumedTitleHeight);
        const QRect placed = keepOnScreen(frame, titleHeight, areas);
        if (placed == frame)
            return;
        window->move(placed.topLeft());
        window->resize(placed.size() - (frame.size() - inner.size()));
        return;
    }
    // Not shown yet, or not framed yet: the window manager's title bar comes
    // above the client area, whose place is the one kept.
    const QRect titled = inner.adjusted(0, -kAssumedTitleHeight, 0, 0);
    const QRect placed = keepOnScreen(titled, kAssumedTitleHeight, areas);
    if (placed != titled)
        window->setGeometry(placed.adjusted(0, kAssumedTitleHeight, 0, 0));
}

QSize boundedToScreen(const QSize& wanted, const QWidget* near)
{
    const QWidget* window = near ? near->window() : nullptr;
    QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return wanted;
    const QSize frame(2 * kAssumedBorder, kAssumedTitleHeight + kAssumedBorder);
    const QSize room = (screen->availableGeometry().size() - frame).expandedTo(QSize(1, 1));
    return wanted.boundedTo(room);
}

} // namespace windowplacement
