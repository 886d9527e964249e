#include <gtest/gtest.h>

#include "engine3d/LightNode.h"
#include "engine3d/LightSlots.h"

namespace {

TEST(LightSlots, EightSlotsTakenFreedAndReused) {
    CLightSlots slots;
    CLightNode* lights[9];
    for (CLightNode*& l : lights) {
        l = new CLightNode;
        l->AddRef();
    }
    EXPECT_FALSE(slots.IsLightingEnabled());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(slots.Enable(lights[i], true), 0);
        EXPECT_EQ(lights[i]->GetRendererSlot(), i);
    }
    EXPECT_TRUE(slots.IsLightingEnabled());
    // A light that already has a slot keeps it; a ninth finds none.
    EXPECT_EQ(slots.Enable(lights[3], true), 0);
    EXPECT_EQ(slots.GetNumActive(), 8);
    EXPECT_EQ(slots.Enable(lights[8], true), 1);
    EXPECT_EQ(lights[8]->GetRendererSlot(), -1);
    // Freeing slot 5 lets the ninth in there.
    EXPECT_EQ(slots.Enable(lights[5], false), 0);
    EXPECT_EQ(lights[5]->GetRendererSlot(), -1);
    EXPECT_EQ(slots.GetLight(5), nullptr);
    EXPECT_EQ(slots.Enable(lights[8], true), 0);
    EXPECT_EQ(lights[8]->GetRendererSlot(), 5);
    EXPECT_EQ(slots.GetLight(5), lights[8]);
    // Switching off a light without a slot changes nothing.
    EXPECT_EQ(slots.Enable(lights[5], false), 0);
    EXPECT_EQ(slots.GetNumActive(), 8);
    // Every light off: lighting is off.
    for (CLightNode* l : lights) slots.Enable(l, false);
    EXPECT_FALSE(slots.IsLightingEnabled());
    for (CLightNode* l : lights) EXPECT_EQ(l->Release(), 0);
}

TEST(LightSlots, SlotKeepsItsLightAliveUntilFreed) {
    CLightSlots slots;
    auto* light = new CLightNode;
    light->AddRef();
    slots.Enable(light, true);
    EXPECT_EQ(light->Release(), 1); // the slot's reference
    EXPECT_EQ(slots.GetLight(0), light);
    slots.Clear();                 // deletes it now
    EXPECT_EQ(slots.GetNumActive(), 0);
}

TEST(LightSlots, LightHandedToANewRendererIsFreedThereAfterTheOldOneGoes) {
    auto* light = new CLightNode;
    light->AddRef();
    auto* moved = new CLightNode;
    moved->AddRef();
    CLightSlots next;
    {
        CLightSlots old;
        EXPECT_EQ(old.Enable(light, true), 0);
        EXPECT_EQ(next.Enable(moved, true), 0);
        EXPECT_EQ(next.Enable(light, true), 0); // rebinding after a renderer change
        EXPECT_EQ(light->GetRendererSlot(), 1);
    } // the old renderer clears its slots
    EXPECT_EQ(light->GetRendererSlot(), 1);
    EXPECT_EQ(next.GetLight(1), light);
    EXPECT_EQ(next.Enable(light, false), 0);
    EXPECT_EQ(next.GetLight(1), nullptr);
    EXPECT_EQ(light->GetRendererSlot(), -1);
    EXPECT_EQ(light->Release(), 0);
    next.Clear();
    EXPECT_EQ(moved->Release(), 0);
}

} // namespace
