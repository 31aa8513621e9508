// Qt's libraries are not built with the thread sanitizer, so it does not see
// their locks: every QMutex would look like no lock at all. Test programs of
// a thread-sanitizer build define Qt's lock, wait and post entry points here;
// each calls Qt's own and tells the sanitizer the ordering it gives. Linked
// into test programs only, and only with FX_TSAN.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMutex>
#include <QReadWriteLock>
#include <QSemaphore>
#include <QThread>
#include <QWaitCondition>

#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>

#include <cstdlib>

extern "C" {
void __tsan_acquire(void* address);
void __tsan_release(void* address);
void __tsan_ignore_thread_begin();
void __tsan_ignore_thread_end();
}

namespace {

// Qt's own definition of a symbol this file replaces.
template <typename Function>
Function qtOwn(const char* symbol)
{
    void* found = ::dlsym(RTLD_NEXT, symbol);
    if (!found)
        std::abort();
    return reinterpret_cast<Function>(found);
}

// One address stands for "a worker thread has ended": Qt ends its threads
// without a join the sanitizer could see.
char g_threadEnd;
char g_eventQueue;

} // namespace

void QMutex::lock()
{
    static const auto own = qtOwn<void (*)(QMutex*)>("_ZN6QMutex4lockEv");
    own(this);
    __tsan_acquire(this);
}

bool QMutex::tryLock(int timeout)
{
    static const auto own = qtOwn<bool (*)(QMutex*, int)>("_ZN6QMutex7tryLockEi");
    const bool locked = own(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QMutex::unlock() noexcept
{
    static const auto own = qtOwn<void (*)(QMutex*)>("_ZN6QMutex6unlockEv");
    __tsan_release(this);
    own(this);
}

void QBasicMutex::lockInternal()
{
    static const auto own = qtOwn<void (*)(QBasicMutex*)>("_ZN11QBasicMutex12lockInternalEv");
    own(this);
    __tsan_acquire(this);
}

bool QBasicMutex::lockInternal(int timeout)
{
    static const auto own = qtOwn<bool (*)(QBasicMutex*, int)>("_ZN11QBasicMutex12lockInternalEi");
    const bool locked = own(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QBasicMutex::unlockInternal() noexcept
{
    static const auto own = qtOwn<void (*)(QBasicMutex*)>("_ZN11QBasicMutex14unlockInternalEv");
    __tsan_release(this);
    own(this);
}

void QReadWriteLock::lockForRead()
{
    static const auto own = qtOwn<void (*)(QReadWriteLock*)>("_ZN14QReadWriteLock11lockForReadEv");
    own(this);
    __tsan_acquire(this);
}

void QReadWriteLock::lockForWrite()
{
    static const auto own = qtOwn<void (*)(QReadWriteLock*)>("_ZN14QReadWriteLock12lockForWriteEv");
    own(this);
    __tsan_acquire(this);
}

bool QReadWriteLock::tryLockForRead()
{
    static const auto own = qtOwn<bool (*)(QReadWriteLock*)>("_ZN14QReadWriteLock14tryLockForReadEv");
    const bool locked = own(this);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

bool QReadWriteLock::tryLockForWrite()
{
    static const auto own = qtOwn<bool (*)(QReadWriteLock*)>("_ZN14QReadWriteLock15tryLockForWriteEv");
    const bool locked = own(this);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QReadWriteLock::unlock()
{
    static const auto own = qtOwn<void (*)(QReadWriteLock*)>("_ZN14QReadWriteLock6unlockEv");
    __tsan_release(this);
    own(this);
}

bool QWaitCondition::wait(QMutex* mutex, QDeadlineTimer deadline)
{
    static const auto own =
        qtOwn<bool (*)(QWaitCondition*, QMutex*, QDeadlineTimer)>("_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    __tsan_release(mutex);
    const bool woken = own(this, mutex, deadline);
    __tsan_acquire(mutex);
    __tsan_acquire(this);
    return woken;
}

bool QWaitCondition::wait(QMutex* mutex, unsigned long time)
{
    static const auto own = qtOwn<bool (*)(QWaitCondition*, QMutex*, unsigned long)>("_ZN14QWaitCondition4waitEP6QMutexm");
    __tsan_release(mutex);
    const bool woken = own(this, mutex, time);
    __tsan_acquire(mutex);
    __tsan_acquire(this);
    return woken;
}

void QWaitCondition::wakeOne()
{
    static const auto own = qtOwn<void (*)(QWaitCondition*)>("_ZN14QWaitCondition7wakeOneEv");
    __tsan_release(this);
    own(this);
}

void QWaitCondition::wakeAll()
{
    static const auto own = qtOwn<void (*)(QWaitCondition*)>("_ZN14QWaitCondition7wakeAllEv");
    __tsan_release(this);
    own(this);
}

void QSemaphore::acquire(int n)
{
    static const auto own = qtOwn<void (*)(QSemaphore*, int)>("_ZN10QSemaphore7acquireEi");
    own(this, n);
    __tsan_acquire(this);
}

bool QSemaphore::tryAcquire(int n)
{
    static const auto own = qtOwn<bool (*)(QSemaphore*, int)>("_ZN10QSemaphore10tryAcquireEi");
    const bool taken = own(this, n);
    if (taken)
        __tsan_acquire(this);
    return taken;
}

bool QSemaphore::tryAcquire(int n, int timeout)
{
    static const auto own = qtOwn<bool (*)(QSemaphore*, int, int)>("_ZN10QSemaphore10tryAcquireEii");
    const bool taken = own(this, n, timeout);
    if (taken)
        __tsan_acquire(this);
    return taken;
}

void QSemaphore::release(int n)
{
    static const auto own = qtOwn<void (*)(QSemaphore*, int)>("_ZN10QSemaphore7releaseEi");
    __tsan_release(this);
    own(this, n);
}

// An event is built by the thread that posts it and read by the one that
// receives it; Qt's queue between them is locked inside Qt. One address
// stands for the queue: a post orders before every later delivery to an
// object of ours (queued calls and custom events both pass QObject::event).
//
// The queue itself (its array of receiver, event and priority, which a post
// may reallocate) is Qt's, and the receiving thread compacts it when it
// delivers or removes events, under a lock whose uncontended path is inline
// in Qt and never seen here. What the posting thread does inside Qt's own
// post is therefore not recorded: the event it hands over was built before,
// outside, and stays checked.
void QCoreApplication::postEvent(QObject* receiver, QEvent* event, int priority)
{
    static const auto own =
        qtOwn<void (*)(QObject*, QEvent*, int)>("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    __tsan_release(&g_eventQueue);
    __tsan_ignore_thread_begin();
    own(receiver, event, priority);
    __tsan_ignore_thread_end();
    __tsan_release(&g_eventQueue);
}

// A queued call is a post that Qt makes inside itself (QMetaCallEvent), where
// the interposed postEvent above is never reached: Qt's calls within its own
// library are bound there. So the calls that post are wrapped the same way
// at their entry points, which our code reaches from outside: a functor's
// call (the template invokeMethod), a call by name, and a QMetaMethod's. A
// call made at once (direct, or automatic within one thread) runs our slot,
// whose accesses must stay checked, and passes unwrapped.
//
// A call by name is delivered through its receiver's QObject::event, which
// is ours for our classes (see below). A functor's call is delivered to any
// object, a plain QObject as well, whose event handler is Qt's own: the
// functor goes wrapped, and the wrapper takes, as it runs or is destroyed on
// the receiving side, what the posting thread released when it handed it
// over (the functor and all it captured were made before).
namespace {

class HandedOverSlot : public QtPrivate::QSlotObjectBase
{
public:
    explicit HandedOverSlot(QtPrivate::QSlotObjectBase* inner) : QSlotObjectBase(&impl), m_inner(inner)
    {
        __tsan_release(this);
    }

private:
    static void impl(int which, QSlotObjectBase* self, QObject* receiver, void** arguments, bool* result)
    {
        auto* slot = static_cast<HandedOverSlot*>(self);
        switch (which) {
        case Destroy:
            __tsan_acquire(slot);
            slot->m_inner->destroyIfLastRef();
            delete slot;
            break;
        case Call:
            __tsan_acquire(slot);
            slot->m_inner->call(receiver, arguments);
            break;
        case Compare:
            if (result)
                *result = false;
            break;
        default:
            break;
        }
    }

    QtPrivate::QSlotObjectBase* m_inner;
};

bool posts(QObject* receiver, Qt::ConnectionType type)
{
    if (type == Qt::QueuedConnection)
        return true;
    return type == Qt::AutoConnection && receiver && receiver->thread() != QThread::currentThread();
}

template <typename Call>
bool postedUnseen(QObject* receiver, Qt::ConnectionType type, Call call)
{
    if (!posts(receiver, type))
        return call();
    __tsan_release(&g_eventQueue);
    __tsan_ignore_thread_begin();
    const bool done = call();
    __tsan_ignore_thread_end();
    __tsan_release(&g_eventQueue);
    return done;
}

} // namespace

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret)
{
    static const auto own = qtOwn<bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*)>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    if (!posts(object, type))
        return own(object, slot, type, ret);
    QtPrivate::QSlotObjectBase* const handedOver = new HandedOverSlot(slot);
    return postedUnseen(object, type, [&] { return own(object, handedOver, type, ret); });
}

bool QMetaObject::invokeMethod(QObject* object, const char* member, Qt::ConnectionType type, QGenericReturnArgument ret,
                               QGenericArgument a0, QGenericArgument a1, QGenericArgument a2, QGenericArgument a3,
                               QGenericArgument a4, QGenericArgument a5, QGenericArgument a6, QGenericArgument a7,
                               QGenericArgument a8, QGenericArgument a9)
{
    using Own = bool (*)(QObject*, const char*, Qt::ConnectionType, QGenericReturnArgument, QGenericArgument,
                         QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument,
                         QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument);
    static const auto own = qtOwn<Own>("_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22"
                                       "QGenericReturnArgument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_");
    return postedUnseen(object, type,
                        [&] { return own(object, member, type, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9); });
}

bool QMetaMethod::invoke(QObject* object, Qt::ConnectionType type, QGenericReturnArgument ret, QGenericArgument a0,
                         QGenericArgument a1, QGenericArgument a2, QGenericArgument a3, QGenericArgument a4,
                         QGenericArgument a5, QGenericArgument a6, QGenericArgument a7, QGenericArgument a8,
                         QGenericArgument a9) const
{
    using Own = bool (*)(const QMetaMethod*, QObject*, Qt::ConnectionType, QGenericReturnArgument, QGenericArgument,
                         QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument,
                         QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument);
    static const auto own = qtOwn<Own>("_ZNK11QMetaMethod6invokeEP7QObjectN2Qt14ConnectionTypeE22"
                                       "QGenericReturnArgument16QGenericArgumentS5_S5_S5_S5_S5_S5_S5_S5_S5_");
    return postedUnseen(object, type,
                        [&] { return own(this, object, type, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9); });
}

void QCoreApplication::removePostedEvents(QObject* receiver, int eventType)
{
    static const auto own = qtOwn<void (*)(QObject*, int)>("_ZN16QCoreApplication18removePostedEventsEP7QObjecti");
    __tsan_acquire(&g_eventQueue);
    own(receiver, eventType);
}

void QCoreApplication::sendPostedEvents(QObject* receiver, int eventType)
{
    static const auto own = qtOwn<void (*)(QObject*, int)>("_ZN16QCoreApplication16sendPostedEventsEP7QObjecti");
    __tsan_acquire(&g_eventQueue);
    own(receiver, eventType);
}

// Every pass of an event loop polls before it delivers what was posted (the
// queue itself is Qt's, under a lock inside Qt): the poll takes what the
// posts before it released.
extern "C" int poll(pollfd* descriptors, nfds_t count, int timeout)
{
    static const auto own = qtOwn<int (*)(pollfd*, nfds_t, int)>("poll");
    const int result = own(descriptors, count, timeout);
    __tsan_acquire(&g_eventQueue);
    return result;
}

extern "C" int ppoll(pollfd* descriptors, nfds_t count, const timespec* timeout, const sigset_t* mask)
{
    static const auto own = qtOwn<int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*)>("ppoll");
    const int result = own(descriptors, count, timeout, mask);
    __tsan_acquire(&g_eventQueue);
    return result;
}

bool QObject::event(QEvent* event)
{
    static const auto own = qtOwn<bool (*)(QObject*, QEvent*)>("_ZN7QObject5eventEP6QEvent");
    __tsan_acquire(&g_eventQueue);
    return own(this, event);
}

// Qt ends a thread by setting its state under a Qt mutex and waking the
// thread's own wait condition, all inside Qt: a wait() that comes later finds
// the thread finished without touching anything the sanitizer sees. Qt's wake
// calls reach the system through here, and a wait() that saw its thread end
// takes what every wake-up before it released.
extern "C" int pthread_cond_broadcast(pthread_cond_t* condition)
{
    static const auto own = qtOwn<int (*)(pthread_cond_t*)>("pthread_cond_broadcast");
    __tsan_release(&g_threadEnd);
    return own(condition);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    static const auto own = qtOwn<bool (*)(QThread*, QDeadlineTimer)>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = own(this, deadline);
    if (ended)
        __tsan_acquire(&g_threadEnd);
    return ended;
}

bool QThread::wait(unsigned long time)
{
    static const auto own = qtOwn<bool (*)(QThread*, unsigned long)>("_ZN7QThread4waitEm");
    const bool ended = own(this, time);
    if (ended)
        __tsan_acquire(&g_threadEnd);
    return ended;
}
