#pragma once
// The free events of one kind that a platform device sends: made up front
// with the device as their owner, taken for each event sent and put back when
// the consumer releases it. An empty pool sends nothing; the array grows by
// doubling when an event comes back to a full one.
#include <cstddef>
#include <memory>
#include <typeinfo>
#include <vector>

#include "input/InputEvent.h"

class CInputDevice;

template <class T>
class CEventPool {
public:
    CEventPool(CInputDevice* owner, size_t count)
    {
        mFree.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            T* event = new T();
            event->mpOwner = owner;
            mFree.push_back(event);
        }
    }
    ~CEventPool()
    {
        for (T* event : mFree) delete event;
    }
    CEventPool(const CEventPool&) = delete;
    CEventPool& operator=(const CEventPool&) = delete;

    // Null when none is free.
    T* Take()
    {
        if (mFree.empty()) return nullptr;
        T* event = mFree.back();
        mFree.pop_back();
        return event;
    }
    // A full array grows by doubling (push_back's own growth).
    void Put(T* event) { mFree.push_back(event); }
    bool IsEmpty() const { return mFree.empty(); }
    size_t GetFreeCount() const { return mFree.size(); }

private:
    std::vector<T*> mFree;
};

// Hands a released event to the first of the pools whose kind it is; false
// when it is none of theirs. A pool's events come back as the very class it
// made, which one comparison of the event's class settles; anything else
// takes the general down-cast, pool by pool in order.
template <class... T>
bool PutBack(CInputEvent* event, CEventPool<T>&... pools)
{
    if (!event) return false;
    const std::type_info* const type = &typeid(*event);
    if ((... || (type == &typeid(T) && (pools.Put(static_cast<T*>(event)), true)))) return true;
    return (... || [&] {
        T* kind = dynamic_cast<T*>(event);
        if (kind) pools.Put(kind);
        return kind != nullptr;
    }());
}
