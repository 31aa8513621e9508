/*
 * Keeps a table of Qt timers by purpose, packed so that the entries in use are 0 to m_count - 1.
 * Timers are started and killed on the owner, or on the table itself when there is none, so the
 * owner must be set before the first AddTimer and stay the same.
 */
#include "modkit/sock/eventidsocket.h"

#include <QTimerEvent>

void eventIdSocket::AddTimer(int timerId, int eventId, int interval)
{
    if (!HasEvent(eventId) && m_count < MaxInUse) {
        m_entries[m_count].changeParam(timerId, eventId, interval);
        ++m_count;
    }
    QObject* owner = m_owner ? m_owner : this;
    for (int i = 0; i < m_count; ++i) {
        oneEventSocket& e = m_entries[i];
        if (e.m_timerId == -1 && e.m_eventId != -1 && e.m_interval > 0)
            e.m_timerId = owner->startTimer(e.m_interval);
    }
}

void eventIdSocket::removeAt(int i)
{
    QObject* owner = m_owner ? m_owner : this;
    if (m_entries[i].m_timerId != -1)
        owner->killTimer(m_entries[i].m_timerId);
    m_entries[i] = oneEventSocket();
    --m_count;
    // The last entry fills the hole: with 3 in use, removing entry 0 moves entry 2 there and
    // leaves 2.
    if (i != m_count) {
        m_entries[i] = m_entries[m_count];
        m_entries[m_count] = oneEventSocket();
    }
}

void eventIdSocket::RemoveEvent(int eventId)
{
    // No step forward after a removal, since removeAt may have put an unseen entry at i.
    for (int i = 0; i < m_count;) {
        if (m_entries[i].m_eventId == eventId)
            removeAt(i);
        else
            ++i;
    }
}

void eventIdSocket::StopAll()
{
    QObject* owner = m_owner ? m_owner : this;
    for (int i = 0; i < m_count; ++i) {
        if (m_entries[i].m_timerId != -1)
            owner->killTimer(m_entries[i].m_timerId);
        m_entries[i] = oneEventSocket();
    }
    m_count = 0;
}

int eventIdSocket::FindTimer(int timerId) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_entries[i].m_timerId == timerId)
            return i;
    return -1;
}

bool eventIdSocket::HasEvent(int eventId) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_entries[i].m_eventId == eventId)
            return true;
    return false;
}
