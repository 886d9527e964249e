#pragma once
// The nodes of the event sources' sink sets, kept per thread once freed: a
// sink that stops listening gives its nodes back to its thread's list, and
// the next sink added on that thread takes them again, so listeners that
// come and go in play (a mission's conditions as they start and stop) take
// nothing from the heap once the list holds what they need. A loader that
// knows what is coming fills the list ahead (Reserve). The sets keep their
// order (by address): only where a node's memory comes from changes.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace EventSinkNodes {

// Room for one node of a set of pointers.
constexpr size_t kNodeSize = 48;

// A node from this thread's list, or from the heap when the list is empty.
void* Take();
// Onto this thread's list while it holds fewer than its limit, else freed.
void Give(void* node) noexcept;
// This thread's list holds at least `count` nodes (made now), and keeps at
// least that many from then on.
void Reserve(uint32_t count);
// Nodes on this thread's list.
uint32_t FreeCount() noexcept;

}  // namespace EventSinkNodes

// Single nodes that fit come from the thread's list; anything else (none in
// a set) from the heap as usual.
template <typename T>
class TEventSinkNodeAllocator {
public:
    using value_type = T;

    TEventSinkNodeAllocator() noexcept = default;
    template <typename U>
    TEventSinkNodeAllocator(const TEventSinkNodeAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t n)
    {
        if (Pooled(n)) return static_cast<T*>(EventSinkNodes::Take());
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* pointer, size_t n) noexcept
    {
        if (Pooled(n))
            EventSinkNodes::Give(pointer);
        else
            std::allocator<T>().deallocate(pointer, n);
    }

    template <typename U>
    bool operator==(const TEventSinkNodeAllocator<U>&) const noexcept
    {
        return true;
    }

private:
    static constexpr bool Pooled(size_t n)
    {
        return n == 1 && sizeof(T) <= EventSinkNodes::kNodeSize && alignof(T) <= alignof(std::max_align_t);
    }
};
