// Who wants the quotes of one instrument identity, or news of the
// instrument list, and the events that carry every delivery to the GUI
// thread. A subscriber that leaves is cut off at once: events already queued
// for it are dropped when they come up.
#pragma once

#include "modkit/records/corerecords.h"
#include "modkit/records/quoterecords.h"
#include "modules/mainwindow/shared/elist.h"
#include "modules/quotes/transport/workevents.h"

#include <QMutex>
#include <QRecursiveMutex>

#include <atomic>
#include <memory>
#include <vector>

namespace quotes {

using AliveFlag = std::shared_ptr<std::atomic<bool>>;

class CFxObjectSystem : public fxlist::baseItemElementForList
{
public:
    explicit CFxObjectSystem(const CORE_OBJECT_SYSTEM& system)
        : handle(system.handle), object(system.object), alive(std::make_shared<std::atomic<bool>>(true))
    {
    }
    ~CFxObjectSystem() override { alive->store(false, std::memory_order_release); }
    bool operator==(const CORE_OBJECT_SYSTEM& system) const
    {
        return handle == system.handle && object == system.object;
    }

    void* handle;
    void* object;
    // Cleared when the subscriber leaves; the events queued for it hold it.
    AliveFlag alive;
};

// The hand-over events of the subscriber lists come from one pool, so that
// a quote costs no heap allocation once the pool has grown to the traffic.
class PooledEvent
{
public:
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);
};

// The deliveries of every subscriber list wait here, in the order they were
// made, and one work event takes them all to the GUI thread: a busy stream
// costs one hand-over per burst instead of one per subscriber and quote.
// Each delivery still goes to its own subscriber, unmerged.
class DeliveryQueue
{
public:
    static DeliveryQueue& instance();
    void post(int message, const CFxObjectSystem& subscriber, const void* record, size_t size);
    // Any other hand-over of the module: it closes the burst gathered so far,
    // so that nothing posted later overtakes it, nor it what came before.
    void postInOrder(WorkEvent* event);
    static void spostInOrder(WorkEvent* event) { instance().postInOrder(event); }
    // GUI thread: sends the deliveries of every burst up to this one. A
    // subscriber that runs a nested event loop may drain again meanwhile:
    // each drain owns what it took.
    void drain(uint64_t burst);
    // Drops the deliveries of the bursts up to this one (their hand-over was
    // discarded).
    void discard(uint64_t burst);

private:
    struct Entry
    {
        uint64_t burst;
        int message;
        void* target;
        void* object;
        AliveFlag alive;
        size_t size;
        alignas(8) char record[sizeof(fxtrUpdateQuote)];
    };
    // Moves the entries of the bursts up to this one into out (locked).
    void take(uint64_t burst, std::vector<Entry>& out);

    QMutex m_mutex;
    std::vector<Entry> m_queued;
    // Emptied vectors kept with their room for the next drains.
    std::vector<std::vector<Entry>> m_spare;
    uint64_t m_lastBurst = 0;
    uint64_t m_openBurst = 0; // 0: the next delivery starts a burst
};

class CListSubscribeObject
{
public:
    // The subscribers of one instrument identity, the identity of the first.
    CListSubscribeObject(void* owner, const coreNameInstrument& identity);
    // The subscribers of the instrument list.
    explicit CListSubscribeObject(void* owner);
    ~CListSubscribeObject();
    CListSubscribeObject(const CListSubscribeObject&) = delete;
    CListSubscribeObject& operator=(const CListSubscribeObject&) = delete;

    void AddSubscriber(const CORE_OBJECT_SYSTEM* subscriber);
    void DeleteSubscriber(const CORE_OBJECT_SYSTEM* subscriber);
    int getCountList();

    void Pe_SendQuote(const fxtrCandle* candle);
    void Pe_SendMessageChangeConnect(const coreStateConnect& state);
    void Pe_SendMessageNoData(int message);

    const coreNameInstrument& identity() const { return m_identity; }
    void* owner() const { return m_owner; }

private:
    QRecursiveMutex m_mutex;
    void* m_owner;
    // Owns its subscribers, in the order they came.
    fxlist::CEList m_subscribers;
    coreNameInstrument m_identity;
};

} // namespace quotes
