// Hand-over of work from worker threads to the GUI thread.
#pragma once

#include <QEvent>
#include <QObject>

class WorkEvent : public QEvent
{
public:
    enum { Type = QEvent::User };
    WorkEvent() : QEvent(QEvent::Type(Type)) {}
    ~WorkEvent() override = default;
    // Runs on the GUI thread.
    virtual void doWork() = 0;
    virtual bool precondition() { return true; }
};

class DeliveryObject : public QObject
{
public:
    DeliveryObject();
    static DeliveryObject* getInstance();
    // Any thread; the Qt event queue owns the event from then on.
    static void spostEvent(WorkEvent* event);
    void postEvent(WorkEvent* event);
    void removePostedEvents();

    bool m_enabled;

protected:
    void customEvent(QEvent* event) override;
};
