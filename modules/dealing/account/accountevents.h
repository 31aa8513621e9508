// The notices the account dialogs give the dealing window. A dialog that
// closes tells the window at once (sent, not posted), so that the window
// forgets it before anything else can reach it; the request to end the
// session is posted and handled after the dialog returned.
#pragma once

#include "modules/dealing/session/idsevents.h"

#include <QEvent>

class QObject;
class QWidget;

namespace events {
enum AccountEvent {
    DealerMessageClosed = 64006,
    DeadDealClosed = 64007,
    DeadLifeClosed = 64012,
    MarginCallClosed = 64022,
    BlockedClosed = 64027
};

// The executed-order dialog that closes.
class EvCloseDeadLife : public QEvent
{
public:
    explicit EvCloseDeadLife(QWidget* dialog) : QEvent(QEvent::Type(DeadLifeClosed)), dialog(dialog) {}
    QWidget* dialog;
};

// Asks the dealing window to end its session with this close reason.
class LoginErrorEvent : public QEvent
{
public:
    explicit LoginErrorEvent(int reason) : QEvent(QEvent::Type(Stop)), reason(reason) {}
    int reason;
};
} // namespace events

namespace dealing {
// A plain event of that type delivered to the receiver before this returns;
// nothing without a receiver.
void SendClosingNotice(QObject* receiver, int type);
} // namespace dealing
