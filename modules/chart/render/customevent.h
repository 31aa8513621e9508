// The custom events chart objects post to their window: a type of 1001 to
// 1006, a number and an object. "Chart rendering A" handles them.
#pragma once

#include <QEvent>

class CCustomEvent : public QEvent
{
public:
    CCustomEvent(int type, int value, void* object) : QEvent(QEvent::Type(type)), value(value), object(object) {}

    int value;
    void* object;
};
