#include "input/ps2/EventPool.h"

#include <gtest/gtest.h>

#include "input/ps2/PS2JoystickEvent.h"

namespace {

// A kind no pool made, derived from one a pool holds.
class CDerivedButtonEvent : public CStdButtonEvent {};

TEST(EventPool, ReleasedEventsGoBackToThePoolOfTheirKind)
{
    CEventPool<CPS2JoystickEvent> sticks(nullptr, 2);
    CEventPool<CStdButtonEvent> buttons(nullptr, 2);
    CPS2JoystickEvent* stick = sticks.Take();
    CStdButtonEvent* button = buttons.Take();
    ASSERT_TRUE(stick && button);

    EXPECT_TRUE(PutBack(button, sticks, buttons));
    EXPECT_EQ(sticks.GetFreeCount(), 1u);
    EXPECT_EQ(buttons.GetFreeCount(), 2u);
    EXPECT_TRUE(PutBack(stick, sticks, buttons));
    EXPECT_EQ(sticks.GetFreeCount(), 2u);
    EXPECT_EQ(buttons.GetFreeCount(), 2u);

    // A derived kind goes to the pool of its base; an unrelated one nowhere.
    CDerivedButtonEvent derived;
    CKeyboardEvent key;
    EXPECT_TRUE(PutBack(&derived, sticks, buttons));
    EXPECT_EQ(buttons.GetFreeCount(), 3u);
    EXPECT_EQ(buttons.Take(), &derived);
    EXPECT_FALSE(PutBack(&key, sticks, buttons));
    EXPECT_FALSE(PutBack(nullptr, sticks, buttons));
    EXPECT_EQ(sticks.GetFreeCount(), 2u);
    EXPECT_EQ(buttons.GetFreeCount(), 2u);
}

}  // namespace
