/*
 * Delivers an event built on the stack, which suffices because sendEvent() returns after handling.
 */
#include "modules/dealing/account/accountevents.h"

#include <QCoreApplication>

void dealing::SendClosingNotice(QObject* receiver, int type)
{
    if (!receiver)
        return;
    QEvent notice{QEvent::Type(type)};
    QCoreApplication::sendEvent(receiver, &notice);
}
