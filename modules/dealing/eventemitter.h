// Emission of "DealingEvent": one FXEvent record reused for every emission
// (all on the GUI thread), handed to the core with CORE_EMIT_EVENT.
#pragma once

#include "modkit/records/corerecords.h"
#include "modkit/records/dealingrecords.h"

class CDealingEmitter
{
public:
    CDealingEmitter();

    void SetCore(FX_MESSAGE_CALLBACK send, void* core)
    {
        m_send = send;
        m_core = core;
    }
    // The handle CORE_CREATE_EVENT gave for "DealingEvent".
    void SetEventHandle(void* handle) { m_handle = handle; }
    void* EventHandle() const { return m_handle; }
    // The word the core overwrites for each subscriber.
    void SetReceiver(void* handle) { m_event.receiver = handle; }
    // Asks the core for the "DealingEvent" handle and keeps it.
    void* CreateEvent();

    int EmitEventObject(fxdChangeStateIdsObject* record, int code, bool running);
    int EmitEventDealer(fxdDealAccount* record, int code);
    int EmitEventOrder(void* session, fxdOrder* record, int code);
    int EmitEventPosition(void* session, fxdPosition* record, int code);

private:
    int deliver(void* object, void* payload, int size, int code);

    FX_MESSAGE_CALLBACK m_send = nullptr;
    void* m_core = nullptr;
    void* m_handle = nullptr;
    FXEvent m_event;
};
