/*
 * Fills one reused event record and passes it to the core through the callback that SetCore
 * stored. CreateEvent therefore has to follow SetCore; it obtains the handle under which the
 * events are later sent. The emitting methods check their record and then share deliver, which
 * returns -1 without a callback and the core's answer otherwise.
 */
#include "modules/dealing/eventemitter.h"

#include "modkit/records/coremessages.h"

#include <cstring>

namespace {
const char EmitterName[] = "Interface Dealing Tolmar";
}

CDealingEmitter::CDealingEmitter()
{
    std::memset(&m_event, 0, sizeof(m_event));
    std::strcpy(m_event.name, EmitterName);
    std::strcpy(reinterpret_cast<char*>(m_event.reserved), EmitterName);
}

void* CDealingEmitter::CreateEvent()
{
    if (!m_send)
        return nullptr;
    coreCreateEvent record;
    std::memset(&record, 0, sizeof(record));
    std::strcpy(record.name, DealingEventName);
    m_send(m_core, CORE_CREATE_EVENT, reinterpret_cast<FX_WPARAM>(&record), 0);
    // The core writes the handle into the record during the call; the zeroing above leaves it null
    // if nothing is filled in.
    m_handle = record.id;
    return m_handle;
}

int CDealingEmitter::deliver(void* object, void* payload, int size, int code)
{
    if (!m_send)
        return -1;
    // Only the pointer to the payload is stored, so the caller's record must stay alive until the
    // send returns. The names set in the constructor stay as they are.
    m_event.receiverObject = object;
    m_event.payload = payload;
    m_event.payloadSize = size;
    m_event.code = code;
    return m_send(m_core, CORE_EMIT_EVENT, reinterpret_cast<FX_WPARAM>(m_handle),
                  reinterpret_cast<FX_LPARAM>(&m_event));
}

int CDealingEmitter::EmitEventObject(fxdChangeStateIdsObject* record, int code, bool running)
{
    if (!record || !running || !record->dealing || !record->session)
        return -1;
    return deliver(record->session, record, int(sizeof(*record)), code);
}

int CDealingEmitter::EmitEventDealer(fxdDealAccount* record, int code)
{
    if (!record)
        return -1;
    return deliver(record->session, record, int(sizeof(*record)), code);
}

int CDealingEmitter::EmitEventOrder(void* session, fxdOrder* record, int code)
{
    if (!record)
        return -1;
    // Written into the caller's record before the send, so that subscribers find the session there
    // too.
    record->session = session;
    return deliver(session, record, int(sizeof(*record)), code);
}

int CDealingEmitter::EmitEventPosition(void* session, fxdPosition* record, int code)
{
    if (!record)
        return -1;
    record->session = session;
    return deliver(session, record, int(sizeof(*record)), code);
}
