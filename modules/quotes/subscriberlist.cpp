/*
 * Queues quotes and connection changes for subscribers and delivers them later in bursts. Each
 * send copies its record into DeliveryQueue once per subscriber. The first entry of a burst posts
 * one DrainEvent, and later entries join it until that event runs or postInOrder closes the burst.
 * The drain takes its entries under the lock but calls the subscribers outside it. Locks are taken
 * in the order list, queue, pool, and new code must keep to that.
 */
#include "modules/quotes/subscriberlist.h"

#include <QMutex>

#include <algorithm>
#include <cstring>
#include <new>

namespace quotes {

namespace {
// One block fits every pooled event; the pool keeps what it gets back.
constexpr size_t kBlockSize = 64;
// Limits idle memory to 65536 blocks of 64 bytes, 4 MiB; blocks beyond that go back to the heap.
constexpr size_t kMaxPooled = 1 << 16;

// The link lies inside the free block itself, so the pool needs no memory of its own.
struct FreeBlock
{
    FreeBlock* next;
};

QBasicMutex g_poolMutex;
FreeBlock* g_free = nullptr;
size_t g_pooled = 0;
} // namespace

void* PooledEvent::operator new(size_t size)
{
    if (size <= kBlockSize) {
        QMutexLocker lock(&g_poolMutex);
        if (FreeBlock* block = g_free) {
            g_free = block->next;
            --g_pooled;
            return block;
        }
        // A 40-byte event still gets a full 64-byte block, because delete will pool it and the
        // next taker may need all of it.
        size = kBlockSize;
    }
    return ::operator new(size);
}

void PooledEvent::operator delete(void* block, size_t size)
{
    if (!block)
        return;
    if (size <= kBlockSize) {
        QMutexLocker lock(&g_poolMutex);
        if (g_pooled < kMaxPooled) {
            auto* free = static_cast<FreeBlock*>(block);
            free->next = g_free;
            g_free = free;
            ++g_pooled;
            return;
        }
    }
    ::operator delete(block);
}

namespace {
class DrainEvent : public WorkEvent, public PooledEvent
{
public:
    explicit DrainEvent(uint64_t burst) : m_burst(burst) {}
    ~DrainEvent() override
    {
        // An event destroyed unrun must still close its burst. Otherwise later posts would join a
        // burst that no event drains, and would never be delivered.
        if (!m_ran)
            DeliveryQueue::instance().discard(m_burst);
    }
    void doWork() override
    {
        m_ran = true;
        DeliveryQueue::instance().drain(m_burst);
    }
    using PooledEvent::operator new;
    using PooledEvent::operator delete;

private:
    uint64_t m_burst;
    bool m_ran = false;
};
static_assert(sizeof(DrainEvent) <= kBlockSize, "pool block");
} // namespace

DeliveryQueue& DeliveryQueue::instance()
{
    static DeliveryQueue queue;
    return queue;
}

void DeliveryQueue::post(int message, const CFxObjectSystem& subscriber, const void* record, size_t size)
{
    QMutexLocker lock(&m_mutex);
    // Zero means no burst is open. Three posts in a row share one number and one event; the first
    // post after the drain has taken them opens the next burst.
    const bool start = m_openBurst == 0;
    if (start)
        m_openBurst = ++m_lastBurst;
    m_queued.emplace_back();
    Entry& entry = m_queued.back();
    entry.burst = m_openBurst;
    entry.message = message;
    // The handle, object and alive flag are copied, so the entry does not need the subscriber
    // record to exist when it is delivered.
    entry.target = subscriber.handle;
    entry.object = subscriber.object;
    entry.alive = subscriber.alive;
    entry.size = std::min(size, sizeof(entry.record));
    if (record && entry.size)
        std::memcpy(entry.record, record, entry.size);
    // Posted under the lock: the events keep the order of the bursts.
    if (start)
        DeliveryObject::spostEvent(new DrainEvent(m_openBurst));
}

// Closing the burst keeps the order around the event: entries A and B, then this event, then C are
// posted as three events in that order.
void DeliveryQueue::postInOrder(WorkEvent* event)
{
    QMutexLocker lock(&m_mutex);
    m_openBurst = 0;
    DeliveryObject::spostEvent(event);
}

// The caller holds m_mutex and passes an empty vector, since the swap hands its contents and room
// to the queue.
void DeliveryQueue::take(uint64_t burst, std::vector<Entry>& out)
{
    if (burst == m_openBurst)
        m_openBurst = 0;
    // The entries are in burst order: mostly all of them are due.
    if (m_queued.empty() || m_queued.back().burst <= burst) {
        out.swap(m_queued);
        return;
    }
    // With queued bursts 4, 4, 5 and burst 4 due, two entries are taken and the last one stays for
    // its own event.
    size_t end = 0;
    while (end < m_queued.size() && m_queued[end].burst <= burst)
        ++end;
    out.insert(out.end(), std::make_move_iterator(m_queued.begin()),
               std::make_move_iterator(m_queued.begin() + std::ptrdiff_t(end)));
    m_queued.erase(m_queued.begin(), m_queued.begin() + std::ptrdiff_t(end));
}

void DeliveryQueue::drain(uint64_t burst)
{
    std::vector<Entry> running;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_spare.empty()) {
            running.swap(m_spare.back());
            m_spare.pop_back();
        }
        take(burst, running);
    }
    // The lock is free here, so a subscriber may post again; its entries open a new burst and do
    // not touch this vector.
    for (Entry& entry : running) {
        // A subscriber that left after this was queued hears nothing.
        if (!entry.alive->load(std::memory_order_acquire))
            continue;
        CSendMessge message(entry.message, entry.target, reinterpret_cast<FX_WPARAM>(entry.object));
        // The record lives in this vector, so the pointer is good only during the call.
        message.doWorkEvent(entry.size ? reinterpret_cast<FX_LPARAM>(entry.record) : 0);
    }
    running.clear();
    // Kept, with its room, for the next burst.
    QMutexLocker lock(&m_mutex);
    m_spare.push_back(std::move(running));
}

void DeliveryQueue::discard(uint64_t burst)
{
    // Declared before the lock, so the dropped entries are destroyed after the mutex is released.
    std::vector<Entry> dropped;
    QMutexLocker lock(&m_mutex);
    take(burst, dropped);
}

CListSubscribeObject::CListSubscribeObject(void* owner, const coreNameInstrument& identity)
    : m_owner(owner), m_identity(identity)
{
}

CListSubscribeObject::CListSubscribeObject(void* owner) : m_owner(owner)
{
    std::memset(&m_identity, 0, sizeof(m_identity));
}

CListSubscribeObject::~CListSubscribeObject() = default;

namespace {
CFxObjectSystem* subscriberOf(fxlist::BaseList* node)
{
    return static_cast<CFxObjectSystem*>(node->data());
}
} // namespace

// Keeps a copy of its own, and a subscriber equal to one already listed is not added twice.
void CListSubscribeObject::AddSubscriber(const CORE_OBJECT_SYSTEM* subscriber)
{
    if (!subscriber)
        return;
    QMutexLocker lock(&m_mutex);
    for (fxlist::BaseList* node = m_subscribers.head(); node; node = node->next())
        if (*subscriberOf(node) == *subscriber)
            return;
    m_subscribers.addOne(new CFxObjectSystem(*subscriber));
}

void CListSubscribeObject::DeleteSubscriber(const CORE_OBJECT_SYSTEM* subscriber)
{
    if (!subscriber)
        return;
    QMutexLocker lock(&m_mutex);
    for (fxlist::BaseList* node = m_subscribers.head(); node; node = node->next())
        if (*subscriberOf(node) == *subscriber) {
            // Deleting the subscriber clears its flag: queued events for it stay unrun.
            m_subscribers.delFromList(node);
            // One match is enough, as AddSubscriber keeps entries unique, and the node must not be
            // used after its removal.
            return;
        }
}

int CListSubscribeObject::getCountList()
{
    QMutexLocker lock(&m_mutex);
    return m_subscribers.getCountList();
}

void CListSubscribeObject::Pe_SendQuote(const fxtrCandle* candle)
{
    if (!candle)
        return;
    fxtrUpdateQuote record;
    record.candle = *candle;
    record.instrument = m_identity;
    // Held while posting so that no subscriber is removed midway. Posting only queues, so no
    // subscriber code runs under this lock.
    QMutexLocker lock(&m_mutex);
    for (fxlist::BaseList* node = m_subscribers.head(); node; node = node->next())
        DeliveryQueue::instance().post(FXTR_UPDATE_QUOTE, *subscriberOf(node), &record, sizeof(record));
}

void CListSubscribeObject::Pe_SendMessageChangeConnect(const coreStateConnect& state)
{
    QMutexLocker lock(&m_mutex);
    for (fxlist::BaseList* node = m_subscribers.head(); node; node = node->next())
        DeliveryQueue::instance().post(CORE_CHANGE_CONNECT, *subscriberOf(node), &state, sizeof(state));
}

// Sends the bare message: with size 0 the subscriber receives a zero lparam instead of a record.
void CListSubscribeObject::Pe_SendMessageNoData(int message)
{
    QMutexLocker lock(&m_mutex);
    for (fxlist::BaseList* node = m_subscribers.head(); node; node = node->next())
        DeliveryQueue::instance().post(message, *subscriberOf(node), nullptr, 0);
}

} // namespace quotes
