#pragma once
// The free events of one kind that a platform device sends: made up front
// with the device as their owner, taken for each event sent and put back when
// the consumer releases it. An empty pool sends nothing. The free events are
// linked through themselves, and each names its pool, so whoever releases
// one can put it back without asking the device.
#include <cstddef>

#include "input/InputEvent.h"

class CInputDevice;

template <class T>
class CEventPool {
public:
    CEventPool(CInputDevice* owner, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            T* event = new T();
            event->mpOwner = owner;
            event->mpFreeList = &mFree;
            mFree.Put(event);
        }
    }
    ~CEventPool()
    {
        for (CInputEvent* event = mFree.mpHead; event;) {
            CInputEvent* next = event->mpNextFree;
            delete event;
            event = next;
        }
    }
    CEventPool(const CEventPool&) = delete;
    CEventPool& operator=(const CEventPool&) = delete;

    // Null when none is free.
    T* Take()
    {
        CInputEvent* event = mFree.mpHead;
        if (!event) return nullptr;
        mFree.mpHead = event->mpNextFree;
        --mFree.mCount;
        return static_cast<T*>(event);
    }
    // The event belongs to this pool from now on.
    void Put(T* event)
    {
        event->mpFreeList = &mFree;
        mFree.Put(event);
    }
    bool IsEmpty() const { return mFree.mpHead == nullptr; }
    size_t GetFreeCount() const { return mFree.mCount; }
    // Whether the event goes back to this pool when released.
    bool Holds(const CInputEvent* event) const { return event->mpFreeList == &mFree; }

private:
    SInputEventFreeList mFree;
};

// Hands a released event to the first of the pools whose kind it is; false
// when it is none of theirs. A pool's own events name their pool; anything
// else takes the general down-cast, pool by pool in order.
template <class... T>
bool PutBack(CInputEvent* event, CEventPool<T>&... pools)
{
    if (!event) return false;
    if ((... || (pools.Holds(event) && (pools.Put(static_cast<T*>(event)), true)))) return true;
    return (... || [&] {
        T* kind = dynamic_cast<T*>(event);
        if (kind) pools.Put(kind);
        return kind != nullptr;
    }());
}
