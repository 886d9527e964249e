#include "core/EventSinkNodes.h"

#include <new>

namespace {

// A thread's nodes past what was reserved: enough for the sinks a frame
// adds and removes, not a hoard after one large burst.
constexpr uint32_t kDefaultLimit = 1024;

struct SFreeNode {
    SFreeNode* next;
};

// Plain data, so it stays readable after the thread's destructors have run
// (a set freed then frees its nodes to the heap).
struct SThreadNodes {
    SFreeNode* head;
    uint32_t count;
    uint32_t limit;
    bool gone;
};
thread_local SThreadNodes tNodes{nullptr, 0, kDefaultLimit, false};

// Frees the list when the thread ends.
struct SThreadNodesOwner {
    bool armed = false;
    ~SThreadNodesOwner()
    {
        while (SFreeNode* node = tNodes.head) {
            tNodes.head = node->next;
            ::operator delete(node);
        }
        tNodes.count = 0;
        tNodes.gone = true;
    }
};
thread_local SThreadNodesOwner tOwner;

void Push(void* memory) noexcept
{
    SFreeNode* node = static_cast<SFreeNode*>(memory);
    node->next = tNodes.head;
    tNodes.head = node;
    ++tNodes.count;
}

}  // namespace

namespace EventSinkNodes {

void* Take()
{
    if (SFreeNode* node = tNodes.head) {
        tNodes.head = node->next;
        --tNodes.count;
        return node;
    }
    return ::operator new(kNodeSize);
}

void Give(void* node) noexcept
{
    if (!node) return;
    if (tNodes.gone || tNodes.count >= tNodes.limit) {
        ::operator delete(node);
        return;
    }
    // The owner is touched so that it exists to free the list at the end.
    tOwner.armed = true;
    Push(node);
}

void Reserve(uint32_t count)
{
    if (tNodes.gone) return;
    tOwner.armed = true;
    if (count > tNodes.limit) tNodes.limit = count;
    while (tNodes.count < count) Push(::operator new(kNodeSize));
}

uint32_t FreeCount() noexcept { return tNodes.count; }

}  // namespace EventSinkNodes
