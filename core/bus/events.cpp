// Named events: creation, subscription and emission.
#include "core/app/core.h"

#include "core/app/corecontext.h"
#include "modkit/records/coremessages.h"

#include <cstring>

// ---- named events -----------------------------------------------------------

CCoreEvent* CCore::FindOrCreateEvent(const char* name, size_t width)
{
    const QString text = QString::fromLocal8Bit(name, int(strnlen(name, width)));
    // An event that already bears this name is returned as it is, so creating and subscribing by
    // name give the same id in either order.
    for (CCoreEvent* event : m_events)
        if (event->name == text)
            return event;
    try {
        // The unique_ptr frees the event if push_back throws; release gives it up only once the
        // list holds the pointer.
        std::unique_ptr<CCoreEvent> event(new CCoreEvent(text));
        m_events.push_back(event.get());
        return event.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CCore::CreateEvent(coreCreateEvent* record)
{
    if (!record)
        return;
    // The id is the event's own address, or null when memory ran out.
    record->id = FindOrCreateEvent(record->name, sizeof(record->name));
}

void CCore::SubscribeEvent(coreSubscribeEvent* record)
{
    if (!record)
        return;
    CCoreEvent* event = FindOrCreateEvent(record->name, sizeof(record->name));
    record->id = event;
    if (!event)
        return;
    // A pair of handle and object is listed once. Subscribing it again changes nothing, so the
    // first mask stays even if the new one differs.
    for (const auto& subscriber : event->subscribers)
        if (subscriber->handle == record->handle && subscriber->object == record->object)
            return;
    try {
        auto subscriber = std::make_shared<CCoreEventSubscriber>();
        subscriber->mask = record->mask;
        subscriber->handle = record->handle;
        subscriber->object = record->object;
        event->subscribers.push_back(std::move(subscriber));
    } catch (const std::bad_alloc&) {
        CoreTextLog().addMessage("Error in <CCore::SubscribeEvent> out of memory, not subscribed", 0);
    }
}

void CCore::UnsubscribeEvent(void* id, const coreUnsubscribeEvent* record)
{
    if (!id || !record)
        return;
    CCoreEvent* event = static_cast<CCoreEvent*>(id);
    auto& list = event->subscribers;
    for (auto it = list.begin(); it != list.end(); ++it) {
        // The flag is set before the entry leaves the list: an emission under way shares the entry
        // through its snapshot and skips it by that flag.
        if ((*it)->handle == record->handle && (*it)->object == record->object) {
            (*it)->removed = true;
            list.erase(it);
            return;
        }
    }
}

void CCore::EmitEvent(void* id, FXEvent* event)
{
    if (!id || !event || Stopped())
        return;
    CCoreEvent* target = static_cast<CCoreEvent*>(id);
    event->id = id;
    // Subscribers may subscribe or unsubscribe while they handle the event:
    // deliver to the list as it was when the emission began, and skip every
    // entry that was removed meanwhile.
    const std::vector<std::shared_ptr<CCoreEventSubscriber>> snapshot = target->subscribers;
    for (const auto& subscriber : snapshot) {
        if (subscriber->removed || Stopped())
            continue;
        // A mask of -1 takes any kind; otherwise all bits of the mask must be set in kind. Mask 6
        // accepts kind 7 (7 & 6 = 6) and skips kind 4 (4 & 6 = 4).
        if (subscriber->mask != -1 && (subscriber->mask & event->kind) != subscriber->mask)
            continue;
        // One record serves all subscribers, so the receiver fields are rewritten right before
        // each send.
        event->receiver = subscriber->handle;
        event->receiverObject = subscriber->object;
        SendMessage(subscriber->handle, CORE_RECIVE_EVENT, reinterpret_cast<FX_WPARAM>(event), 0);
    }
}
