// A proxy connector that stamps every connection attempt of the clients
// built on it, on the clock the network library measures its delays with
// (the boot clock, in milliseconds), at the moment the attempt dials: a
// test sees when the client tried, not when a busy loop got round to
// accepting.
#pragma once

#include "modkit/clock/deadlineclock.h"
#include "modkit/net/remotesession.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>

namespace fxtest {

class CAttemptStamps : public fx_common::ProxyConnector
{
public:
    CAttemptStamps() : ProxyConnector(nullptr) {}

    // Asked by the dialling socket, on the client's worker, once per attempt.
    fx_common::ProxySettingsPtr getSettings() const override
    {
        {
            QMutexLocker lock(&m_stampsLock);
            m_stamps << fx_common::elapsedMs();
        }
        return ProxyConnector::getSettings();
    }

    QList<qint64> stamps() const
    {
        QMutexLocker lock(&m_stampsLock);
        return m_stamps;
    }
    // The shortest time between two attempts in a row; -1 before the second.
    qint64 shortestGap() const
    {
        const QList<qint64> all = stamps();
        qint64 shortest = -1;
        for (int i = 1; i < all.size(); ++i)
            if (shortest < 0 || all[i] - all[i - 1] < shortest)
                shortest = all[i] - all[i - 1];
        return shortest;
    }

private:
    mutable QMutex m_stampsLock;
    mutable QList<qint64> m_stamps;
};

} // namespace fxtest
