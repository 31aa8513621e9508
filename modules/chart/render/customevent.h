// The chart's own events: an object asks its owner to act on it later,
// from the event loop, rather than deleting itself inside its own handler.
#pragma once

#include <QEvent>

class CustomEvent : public QEvent
{
public:
    enum Kind : int {
        // Sent to a filter dialog with the window as object: fill yourself.
        FillDialog = 1001,
        // Posted to an area (delete the layer at index) or to a window (delete the area at index).
        DeleteObject = 1002,
        // Posted to the window with the series as object.
        DeletePrimitive = 1003,
        // Posted to a layer with the drawing tool as object.
        DeleteLineStudy = 1004,
        // Sent to the window by its history-span button, index 0.
        TimeFrameMenu = 1005,
        // Posted to the window with a copy of the dropped data.
        Drop = 1006,
    };

    explicit CustomEvent(int type, int index = -1, void* object = nullptr)
        : QEvent(QEvent::Type(type)), index(index), object(object)
    {
    }

    static bool IsChartEvent(const QEvent* event)
    {
        return event && event->type() >= QEvent::Type(FillDialog) && event->type() <= QEvent::Type(Drop);
    }

    int index;
    void* object;
};
