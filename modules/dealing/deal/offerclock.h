// How long a request-quote offer may still be taken. The dealer counts the
// offer's seconds to accept from its own send; the offer reaches the screen
// later and a click needs time to reach the dealer, so the terminal keeps a
// margin back (DealingTimings::offerMarginMs) and takes the offer off the
// screen before the dealer would refuse it. Once an offer is withdrawn, the
// clock holds its place still for a moment (offerWithdrawnHoldMs), so that
// the click the trader meant for it does not ask for a new price.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class COfferClock : public QObject
{
    Q_OBJECT
public:
    explicit COfferClock(QObject* parent);

    // From the offer's receipt, with its seconds to accept.
    void start(int seconds);
    void stop();
    bool running() const { return m_running; }
    // Whether the time of the offer started last is up.
    bool expired() const;
    // Whole seconds left, rounded up; 0 once the time is up.
    int secondsLeft() const;

    // The offer left the screen: its place holds still from now on.
    void hold();
    bool holding() const { return m_hold.isActive(); }

signals:
    void tick(int secondsLeft);
    void ranOut();
    // The hold after a withdrawal is over.
    void released();

private:
    void onTimer();

    QTimer m_timer;
    QTimer m_hold;
    QElapsedTimer m_clock;
    qint64 m_validMs = 0;
    bool m_running = false;
};
