// What the positions model needs of its session: state, whether an
// initialisation was ever completed, its instruments and the event emission.
// The session object implements it; tests use a recording double.
#pragma once

#include "modkit/records/dealingrecords.h"

class CListInstrument;

class IModelOwner
{
public:
    virtual ~IModelOwner() = default;
    virtual int GetStateIds() const = 0;
    virtual bool IsInitialisedOnce() const = 0;
    virtual const CListInstrument* Instruments() const = 0;
    // The session handle other modules pass back (the session's address).
    virtual void* SessionHandle() const = 0;
    virtual void EmitEventOrder(fxdOrder* record, int code) = 0;
    virtual void EmitEventPosition(fxdPosition* record, int code) = 0;
};
