#pragma once
// The font-manager fixture with the small font registered (so it is the
// current font), a manual kernel clock for the widgets' real-time
// stopwatches, and helpers that make text widgets and read their items.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/TickCounter.h"
#include "core/Utilities.h"
#include "engine3d/ModelNode.h"
#include "god/AbsGameObjectDB.h"
#include "hud/FontFixture.h"
#include "platform/kernel/Timer.h"

class TextWidgetFixture : public FontManagerFixture {
protected:
    void SetUp() override {
        ResetKernelTimer();
        ResetTickCounter();
        SetKernelClockSource([this] { return now; });
        FontManagerFixture::SetUp();
        key = Register();
        // The tick counter starts with the first stopwatch; move well away
        // from tick 0.
        now += 1000000;
    }
    void TearDown() override {
        FontManagerFixture::TearDown();
        ResetKernelTimer();
        ResetTickCounter();
    }

    // Moves the clock on by whole milliseconds as a stopwatch counts them
    // (586 ticks each), in steps short enough for the tick counter's
    // overflow interrupt to be taken at every turn.
    void Advance(uint32_t ms) { AdvanceTicks(uint64_t(ms) * 586); }
    // By milliseconds as a stopwatch's float reading counts them.
    void AdvanceFloatMs(float ms) { AdvanceTicks(uint64_t(MsToTicks(ms))); }
    void AdvanceTicks(uint64_t ticks) {
        while (ticks > 0) {
            const uint64_t step = ticks < 29300 ? ticks : 29300;
            now += step;
            GetTimerTicks();
            ticks -= step;
        }
    }

    // A widget of the class, named and owned by the database.
    template <class T>
    T* Make() {
        auto* widget = dynamic_cast<T*>(GetClassManager()->CreateObject(T::kClassID, nullptr));
        EXPECT_NE(widget, nullptr);
        if (!widget) return nullptr;
        widget->SetName("text" + std::to_string(++made));
        EXPECT_EQ(CAbsGameObjectDB::GetGOD()->AddObject(widget, nullptr), 0);
        return widget;
    }

    // Where an item stands: x, y, z.
    const float* At(uint32_t handle) {
        CModelNode* node = fonts->GetItemNode(handle);
        EXPECT_NE(node, nullptr) << handle;
        static const float kNone[3] = {-1, -1, -1};
        return node ? node->GetLocalPosition() : kNone;
    }
    uint32_t Colour(uint32_t handle) {
        uint32_t colour = 0;
        EXPECT_EQ(fonts->GetTextItemColor(handle, colour), 0) << handle;
        return colour;
    }

    uint64_t now = 0;
    std::string key;
    int made = 0;
};
