// What the connection pair needs of the session that owns it. The session
// object implements it; tests use a recording double.
#pragma once

#include "modules/dealing/protocol/idspacket.h"

class QObject;

class IConnectionOwner
{
public:
    enum { StateWorking = 2 };
    virtual ~IConnectionOwner() = default;
    // Builds and sends the login of that connection (141 data, 164 dealer);
    // nothing while the session does not work and force is false.
    virtual void RepeatAuthorization(TypeConnect connection, bool force) = 0;
    virtual void DisconnectData() = 0;
    virtual void DisconnectDealer() = 0;
    virtual int GetStateIds() const = 0;
    // Where received packets are posted (ReceiveIdsMessageEvent, in order).
    virtual QObject* PacketTarget() = 0;
};
