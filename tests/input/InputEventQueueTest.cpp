#include <gtest/gtest.h>

#include <deque>

#include "input/InputEventQueue.h"

namespace {

// Stand-ins for events: the queue only keeps and hands back pointers.
CInputEvent* Token(uintptr_t n) { return reinterpret_cast<CInputEvent*>(n * 16); }

}  // namespace

// Pushes and takes in uneven turns, so the front wraps around the ring
// and the ring grows while wrapped; the order is always first in, first
// out, the same as a deque fed the same way.
TEST(InputEventQueue, KeepsFirstInFirstOutAcrossWrapAndGrowth)
{
    CInputEventQueue queue;
    std::deque<CInputEvent*> expected;
    uintptr_t next = 1;
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < round % 7 + 3; ++i) {
            queue.push_back(Token(next));
            expected.push_back(Token(next++));
        }
        ASSERT_EQ(queue.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(queue[i], expected[i]) << "round " << round;
        for (int i = 0; i < round % 5 + 1 && !expected.empty(); ++i) {
            ASSERT_EQ(queue.front(), expected.front());
            queue.pop_front();
            expected.pop_front();
        }
    }
    EXPECT_FALSE(queue.empty());
    queue.clear();
    EXPECT_TRUE(queue.empty());
    queue.push_back(Token(5));
    EXPECT_EQ(queue.front(), Token(5));
    EXPECT_EQ(queue.size(), 1u);
}
