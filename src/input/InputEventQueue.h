#pragma once
// A first-in first-out queue of input events in one ring of slots that
// grows by doubling and never shrinks: once it has held a frame's events it
// queues and takes them without touching the heap. (A deque gives its
// blocks back as its front moves on and takes new ones at its back.)
#include <cstddef>
#include <vector>

class CInputEvent;

class CInputEventQueue {
public:
    bool empty() const { return mCount == 0; }
    size_t size() const { return mCount; }
    // The i-th event from the front.
    CInputEvent* operator[](size_t i) const { return mSlots[(mHead + i) & mMask]; }
    CInputEvent* front() const { return mSlots[mHead]; }

    [[gnu::always_inline]] void push_back(CInputEvent* event)
    {
        // Every event of a frame passes here: the ring's place is a mask,
        // and growing is out of line.
        if (mCount == mCapacity) Grow();
        mSlots[(mHead + mCount) & mMask] = event;
        ++mCount;
    }
    void pop_front()
    {
        mHead = (mHead + 1) & mMask;
        --mCount;
    }
    void clear()
    {
        mHead = 0;
        mCount = 0;
    }

private:
    [[gnu::noinline]] void Grow()
    {
        // Unrolled into the new ring from its start; the size stays a power
        // of two so a slot's place is a mask.
        std::vector<CInputEvent*> slots(mSlots.empty() ? 16 : mSlots.size() * 2);
        for (size_t i = 0; i < mCount; ++i) slots[i] = (*this)[i];
        mSlots.swap(slots);
        mHead = 0;
        mCapacity = mSlots.size();
        mMask = mCapacity - 1;
    }

    std::vector<CInputEvent*> mSlots;
    size_t mHead = 0;
    size_t mCount = 0;
    size_t mCapacity = 0;  // the slots' count
    size_t mMask = 0;
};
