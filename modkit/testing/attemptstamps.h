// A proxy connector that stamps every connection attempt of the clients
// built on it, on the clock the network library measures its delays with
// (the boot clock, in milliseconds), at the moment the attempt dials: a
// test sees when the client tried, not when a busy loop got round to
// accepting. Given the client's session, it takes the session's own stamp
// of the attempt, the one the client's retry delay runs from: on a loaded
// machine the dial itself may come a while after it.
#pragma once

#include "modkit/clock/deadlineclock.h"
#include "modkit/net/remotesession.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

#include <vector>

namespace fxtest {

class CAttemptStamps : public fx_common::ProxyConnector
{
public:
    CAttemptStamps() : ProxyConnector(nullptr) {}

    // Before the session's worker starts: its attempts are then stamped
    // with the session's start of each attempt.
    void stampFrom(const fx_common::RemoteSession& session)
    {
        QMutexLocker lock(&m_stampsLock);
        m_session = &session;
    }

    // Asked by the dialling socket, on the client's worker, once per attempt.
    fx_common::ProxySettingsPtr getSettings() const override
    {
        {
            QMutexLocker lock(&m_stampsLock);
            // Read on the worker that wrote it, just before this dial.
            m_stamps.push_back(m_session ? m_session->lastConnectMs() : fx_common::elapsedMs());
        }
        return ProxyConnector::getSettings();
    }

    // A copy of its own, made under the lock: the worker goes on stamping.
    std::vector<qint64> stamps() const
    {
        QMutexLocker lock(&m_stampsLock);
        return m_stamps;
    }
    // The shortest time between two attempts in a row; -1 before the second.
    qint64 shortestGap() const
    {
        const std::vector<qint64> all = stamps();
        qint64 shortest = -1;
        for (size_t i = 1; i < all.size(); ++i)
            if (shortest < 0 || all[i] - all[i - 1] < shortest)
                shortest = all[i] - all[i - 1];
        return shortest;
    }

private:
    mutable QMutex m_stampsLock;
    mutable std::vector<qint64> m_stamps;
    const fx_common::RemoteSession* m_session = nullptr;
};

} // namespace fxtest
