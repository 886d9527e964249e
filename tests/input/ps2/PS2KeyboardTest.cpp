#include "input/ps2/PS2Keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/usbd/Usbd.h"
#include "support/CaptureStdout.h"
#include "support/InputEventLog.h"
#include "support/VirtualInput.h"

namespace {

using Lines = std::vector<std::string>;

class PS2KeyboardTest : public testing::Test {
protected:
    void SetUp() override
    {
        usbd::SBootDevice device;
        device.protocol = 1;
        usb = usbd::AttachVirtualDevice(usbd::MakeBootDeviceDescriptors(device));
        CVirtualInput::Settle();
        CaptureStdout quiet;
        ASSERT_EQ(keyboard.Init(0, nullptr), 0);
        keyboard.KeyboardSource().AddSink(&log);
    }
    // The keyboard sends the report, then the device polls.
    void Report(const std::vector<uint8_t>& bytes)
    {
        usbd::SendReport(usb, bytes);
        CVirtualInput::Settle();
        keyboard.Poll();
    }

    CVirtualInput input;
    int32_t usb = 0;
    CPS2Keyboard keyboard;
    CInputEventLog log;
};

}  // namespace

TEST_F(PS2KeyboardTest, UsagesBecomeScanCodesWithTheModifiers)
{
    Report({0, 0, 0x29, 0x64, 0, 0, 0, 0});
    EXPECT_EQ(log.Take(), Lines{"key 0x01 2"});  // Escape; usage 0x64 has no key
    Report({0x02, 0, 0x29, 0x64, 0x04, 0, 0, 0});
    EXPECT_EQ(log.Take(), Lines{"key 0x1e 6"});
    EXPECT_TRUE(keyboard.IsKeyDown(0x2A));
    EXPECT_TRUE(keyboard.IsKeyDown(0x36));
    EXPECT_FALSE(keyboard.IsKeyDown(0x1D));
    EXPECT_TRUE(keyboard.IsKeyDown(0x1E));
    Report({0x10, 0, 0x29, 0, 0, 0, 0, 0});
    EXPECT_EQ(log.Take(), Lines{"key 0x1e 9"});
    EXPECT_TRUE(keyboard.IsKeyDown(0x9D));
    EXPECT_FALSE(keyboard.IsKeyDown(0x2A));
}

TEST_F(PS2KeyboardTest, ChangesAcrossTheUsagesArriveInUsageOrder)
{
    // Usages from the first to the last with a key, some sharing a group of eight.
    Report({0, 0, 0x63, 0x04, 0x2C, 0x0B, 0x0C, 0x3F});
    EXPECT_EQ(log.Take(), (Lines{"key 0x1e 2", "key 0x23 2", "key 0x17 2", "key 0x39 2", "key 0x40 2", "key 0x53 2"}));
    Report({0, 0, 0x0B, 0x07, 0, 0, 0, 0});
    EXPECT_EQ(log.Take(), (Lines{"key 0x1e 1", "key 0x20 2", "key 0x17 1", "key 0x39 1", "key 0x40 1", "key 0x53 1"}));
    Report({0, 0, 0x0B, 0x07, 0, 0, 0, 0});
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(PS2KeyboardTest, ResetReleasesEveryHeldKeyOnce)
{
    Report({0, 0, 0x04, 0x05, 0x64, 0, 0, 0});
    log.Take();
    keyboard.ResetState();
    EXPECT_EQ(log.Take(), (Lines{"key 0x1e 1", "key 0x30 1"}));
    keyboard.ResetState();
    EXPECT_TRUE(log.Take().empty());
    EXPECT_FALSE(keyboard.IsKeyDown(0x1E));
    // Keys held through the reset say nothing until let go, and nothing
    // then; pressed again, or pressed since, they are heard.
    Report({0, 0, 0x04, 0x05, 0x06, 0, 0, 0});
    EXPECT_EQ(log.Take(), Lines{"key 0x2e 2"});
    EXPECT_TRUE(keyboard.IsKeyDown(0x1E)) << "read again: held";
    Report({0, 0, 0x05, 0x06, 0, 0, 0, 0});
    EXPECT_TRUE(log.Take().empty());
    Report({0, 0, 0x04, 0, 0, 0, 0, 0});
    EXPECT_EQ(log.Take(), (Lines{"key 0x1e 2", "key 0x2e 1"}));
    EXPECT_TRUE(keyboard.IsKeyDown(0x1E));
}

TEST_F(PS2KeyboardTest, OnlyIndexZeroIsAKeyboard)
{
    CPS2Keyboard second;
    EXPECT_EQ(second.Init(1, nullptr), 1);
    second.KeyboardSource().AddSink(&log);
    usbd::SendReport(usb, {0, 0, 0x04, 0, 0, 0, 0, 0});
    CVirtualInput::Settle();
    EXPECT_EQ(second.PollKeys(), 1);
    EXPECT_TRUE(log.Take().empty());
}

TEST(PS2KeyboardTable, UsagesAndScanCodesAreInverse)
{
    uint32_t mapped = 0;
    for (uint32_t usage = 0; usage < 256; ++usage) {
        const uint8_t code = CPS2Keyboard::UsageToKeyCode(usage);
        if (code == CPS2Keyboard::kNoKey) continue;
        ++mapped;
        EXPECT_EQ(CPS2Keyboard::KeyCodeToUsage(code), usage) << usage;
    }
    EXPECT_EQ(mapped, 0x63u - 0x04u + 1u - 2u);  // 0x32 and 0x48 have none
}
