#include "platform/host/FrameClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/cdvd/CdClock.h"
#include "platform/graphics/FrameBuffer.h"
#include "platform/host/Settings.h"
#include "platform/kernel/Timer.h"

namespace {
struct FrameClockFixture : testing::Test {
    void SetUp() override { host::ResetFrameClock(); }
    void TearDown() override
    {
        host::ResetFrameClock();
        unsetenv(host::kFrameStepSetting);
    }
};
}  // namespace

TEST_F(FrameClockFixture, ReadsTheStepWholeAndInRange)
{
    const struct {
        const char* value;
        std::optional<uint32_t> expected;
    } cases[] = {{"", 0u},         {"16", 16u},          {"1", 1u},           {"1000", 1000u},
                 {"0", std::nullopt}, {"1001", std::nullopt}, {"16ms", std::nullopt}, {"-1", std::nullopt},
                 {" 16", std::nullopt}, {"99999999999", std::nullopt}};
    for (const auto& c : cases) {
        setenv(host::kFrameStepSetting, c.value, 1);
        EXPECT_EQ(host::ReadFrameStepMs(), c.expected) << '"' << c.value << '"';
    }
    setenv(host::kFrameStepSetting, "abc", 1);
    EXPECT_NE(host::CheckSettings().find("ZOV_FRAME_STEP_MS=\"abc\""), std::string::npos);
    unsetenv(host::kFrameStepSetting);
    EXPECT_EQ(host::ReadFrameStepMs(), 0u);
    EXPECT_EQ(host::CheckSettings(), "");
}

TEST_F(FrameClockFixture, EachFramePassedMovesTheKernelAndDiscClocksByTheStep)
{
    host::StartFrameStepClock(16);
    EXPECT_EQ(KernelClockTicks(), 0u);
    CdClockBytes start{};
    ASSERT_EQ(CdReadClock(start), 1);
    // 12:00:00 on 1 January 2026, in binary-coded decimal.
    EXPECT_EQ(start, (CdClockBytes{0x00, 0x00, 0x12, 0x01, 0x01, 0x26}));

    for (int i = 0; i < 63; ++i) host::NotifyFrameShown();
    EXPECT_EQ(KernelClockTicks(), 63u * 16000000u / kKernelNanosecondsPerTick);
    CdClockBytes later{};
    ASSERT_EQ(CdReadClock(later), 1);
    EXPECT_EQ(later[0], 0x01);  // 1.008 s
    EXPECT_EQ(host::CountFramesPassed(), 63u);

    // Switching the step off gives the host clock back: a frame no longer
    // moves it by a whole second.
    host::StartFrameStepClock(1000);
    host::NotifyFrameShown();
    EXPECT_EQ(KernelClockTicks(), 1000000000u / kKernelNanosecondsPerTick);
    host::StartFrameStepClock(0);
    const uint64_t before = KernelClockTicks();
    host::NotifyFrameShown();
    EXPECT_LT(KernelClockTicks() - before, 1000000000u / kKernelNanosecondsPerTick);
}

// The game loop's end of a frame: a frame in which nothing passed passes
// one, with the step and the hooks; one that passed a frame (a swap, or a
// movie's wait) passes none more.
TEST_F(FrameClockFixture, AFrameRunPassesOneFrameUnlessOnePassedDuringIt)
{
    host::StartFrameStepClock(16);
    std::vector<uint64_t> hooked;
    host::AddFrameHook([&](uint64_t f) { hooked.push_back(f); });
    uint64_t start = host::CountFramesPassed();
    host::NotifyFrameRun(start);
    EXPECT_EQ(host::CountFramesPassed(), 1u);
    EXPECT_EQ(KernelClockTicks(), 16000000u / kKernelNanosecondsPerTick);

    start = host::CountFramesPassed();
    host::NotifyFrameShown();
    host::NotifyFrameRun(start);
    EXPECT_EQ(host::CountFramesPassed(), 2u);

    start = host::CountFramesPassed();
    host::NotifyFrameShown();
    host::NotifyFrameShown();
    host::NotifyFrameRun(start);
    EXPECT_EQ(host::CountFramesPassed(), 4u);
    EXPECT_EQ(KernelClockTicks(), 4u * 16000000u / kKernelNanosecondsPerTick);
    EXPECT_EQ(hooked, (std::vector<uint64_t>{0, 1, 2, 3}));
}

TEST_F(FrameClockFixture, HooksRunInOrderWithTheFrameNumberUntilRemoved)
{
    std::vector<std::string> calls;
    const uint32_t first = host::AddFrameHook([&](uint64_t f) { calls.push_back("a" + std::to_string(f)); });
    host::AddFrameHook([&](uint64_t f) { calls.push_back("b" + std::to_string(f)); });
    host::NotifyFrameShown();
    host::RemoveFrameHook(first);
    host::NotifyFrameShown();
    EXPECT_EQ(calls, (std::vector<std::string>{"a0", "b0", "b1"}));
}

// The walk over the hooks is kept from frame to frame: a hook removed by an
// earlier one still runs in that frame and its captures are freed with the
// walk, a hook added runs from the next frame, and a hook that shows a
// frame itself walks the hooks again.
TEST_F(FrameClockFixture, HooksChangedDuringAFrameTakeEffectFromTheNext)
{
    std::vector<std::string> calls;
    auto captured = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = captured;
    uint32_t second = 0;
    bool nested = false;
    host::AddFrameHook([&](uint64_t f) {
        calls.push_back("a" + std::to_string(f));
        if (f == 0) {
            host::RemoveFrameHook(second);
            host::AddFrameHook([&](uint64_t g) { calls.push_back("c" + std::to_string(g)); });
        }
        if (f == 1 && !nested) {
            nested = true;
            host::NotifyFrameShown();
        }
    });
    second = host::AddFrameHook(
        [&, captured = std::move(captured)](uint64_t f) { calls.push_back("b" + std::to_string(f) + "/" + std::to_string(*captured)); });
    host::NotifyFrameShown();
    EXPECT_TRUE(watch.expired());
    host::NotifyFrameShown();
    host::NotifyFrameShown();
    EXPECT_EQ(calls, (std::vector<std::string>{"a0", "b0/0", "a1", "a2", "c2", "c1", "a3", "c3"}));
    EXPECT_EQ(host::CountFramesPassed(), 4u);
}

TEST_F(FrameClockFixture, TheDisplayShowsFramesUnpacedUnderAFixedStep)
{
    CFrameBuffer& display = GetFrameBuffer();
    const bool wasPaced = display.IsPaced();
    host::StartFrameStepClock(20);
    display.ConfigurePacingFromEnvironment();
    EXPECT_FALSE(display.IsPaced());
    display.Swap();
    EXPECT_EQ(host::CountFramesPassed(), 1u);
    EXPECT_EQ(KernelClockTicks(), 20000000u / kKernelNanosecondsPerTick);
    display.SetPacing(wasPaced);
}
