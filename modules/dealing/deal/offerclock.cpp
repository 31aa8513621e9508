/*
 * Measures an offer's time on an elapsed clock; the repeating timer only prompts checks, so a late
 * tick never lengthens the offer. The hold runs on its own timer, which a new offer cancels.
 */
#include "modules/dealing/deal/offerclock.h"

#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/widgets/guarded.h"

#include <QtGlobal>

COfferClock::COfferClock(QObject* parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this,
            [this] { dealing::Guarded("COfferClock::onTimer", [this] { onTimer(); }); });
    m_hold.setSingleShot(true);
    connect(&m_hold, &QTimer::timeout, this, &COfferClock::released);
}

void COfferClock::hold()
{
    m_hold.start(qMax(1, dealingTimings().offerWithdrawnHoldMs));
}

void COfferClock::start(int seconds)
{
    // A new offer is on screen: no earlier withdrawal holds its button.
    m_hold.stop();
    // With 10 seconds and a margin of 1500 ms, 8500 ms remain; a margin above the offer's time
    // gives 0, expired at once.
    m_validMs = qMax<qint64>(0, qint64(seconds) * 1000 - dealingTimings().offerMarginMs);
    m_clock.start();
    m_running = true;
    m_timer.start(qMax(1, dealingTimings().offerTickMs));
}

void COfferClock::stop()
{
    m_running = false;
    m_timer.stop();
}

bool COfferClock::expired() const
{
    return !m_clock.isValid() || m_clock.elapsed() >= m_validMs;
}

int COfferClock::secondsLeft() const
{
    if (expired())
        return 0;
    const qint64 left = m_validMs - m_clock.elapsed();
    return int((left + 999) / 1000);
}

void COfferClock::onTimer()
{
    if (!m_running)
        return;
    if (expired()) {
        // Stopped before the signal, so a slot that starts another offer is not undone.
        stop();
        emit ranOut();
        return;
    }
    emit tick(secondsLeft());
}
