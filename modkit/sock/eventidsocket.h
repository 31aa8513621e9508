// Timer table of the first-generation sockets: each entry ties a Qt timer to
// one purpose (event id) and its interval, started on the owner object so that
// the owner's timerEvent serves it.
#pragma once

#include <QObject>

class oneEventSocket
{
public:
    oneEventSocket() = default;
    oneEventSocket(int timerId, int eventId, int interval)
        : m_timerId(timerId), m_eventId(eventId), m_interval(interval)
    {
    }
    void changeParam(int timerId, int eventId, int interval)
    {
        m_timerId = timerId;
        m_eventId = eventId;
        m_interval = interval;
    }

    int m_timerId = -1;
    int m_eventId = -1;
    int m_interval = -1;
};

class eventIdSocket : public QObject
{
    Q_OBJECT
public:
    enum { MaxEntries = 100, MaxInUse = 99 };

    explicit eventIdSocket(QObject* owner = nullptr) : m_owner(owner) {}
    void setOwner(QObject* owner) { m_owner = owner; }

    // Adds an entry unless one for this event is already in use (its
    // interval then stays) or 99 are in use; then starts every idle entry.
    void AddTimer(int timerId, int eventId, int interval);
    // Kills the Qt timer of every entry of this event and frees the entries.
    void RemoveEvent(int eventId);
    // Kills every Qt timer and empties the table.
    void StopAll();
    // Index of the entry holding this Qt timer id, -1 when none.
    int FindTimer(int timerId) const;
    bool HasEvent(int eventId) const;

    int count() const { return m_count; }
    const oneEventSocket& entry(int i) const { return m_entries[i]; }

private:
    void removeAt(int i);

    oneEventSocket m_entries[MaxEntries];
    int m_count = 0;
    QObject* m_owner = nullptr;
};
