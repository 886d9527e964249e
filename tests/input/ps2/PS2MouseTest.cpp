#include "input/ps2/PS2Mouse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/ps2/PadPort.h"
#include "platform/usbd/Usbd.h"
#include "support/CaptureStdout.h"
#include "support/InputEventLog.h"
#include "support/VirtualInput.h"

namespace {

using Lines = std::vector<std::string>;

class PS2MouseTest : public testing::Test {
protected:
    void SetUp() override
    {
        usb = usbd::AttachVirtualDevice(usbd::MakeBootDeviceDescriptors({}));
        CVirtualInput::Settle();
        ASSERT_EQ(mouse.Init(0, nullptr), 0);
        mouse.MouseSource().AddSink(&log);
        mouse.ButtonSource().AddSink(&log);
    }
    void StartBackEnd()
    {
        CaptureStdout quiet;
        ASSERT_NE(GetPadData(0), nullptr);
    }
    void Report(const std::vector<uint8_t>& bytes)
    {
        usbd::SendReport(usb, bytes);
        CVirtualInput::Settle();
        mouse.Poll();
    }

    CVirtualInput input;
    int32_t usb = 0;
    CPS2Mouse mouse;
    CInputEventLog log;
};

}  // namespace

TEST_F(PS2MouseTest, CountsAreScaledPastTheFirstAndButtonsChangeOnce)
{
    StartBackEnd();
    Report({0x01, 1, 11, 0xFF});
    EXPECT_EQ(log.Take(), (Lines{"mouse 0 0.000 1.010 -1.000", "button 2 0 0 1"}));
    EXPECT_EQ(CPS2Mouse::ScaleCount(11, 1.0f), 10.0f * 0.1010101f);
    EXPECT_EQ(CPS2Mouse::ScaleCount(-11, 2.0f), -10.0f * 0.1010101f * 2.0f);
    EXPECT_EQ(CPS2Mouse::ScaleCount(0, 1.0f), 0.0f);
    mouse.mInvertX = 1;
    mouse.mInvertY = 1;
    Report({0x04, 0xF5, 2, 0});
    EXPECT_EQ(log.Take(), (Lines{"mouse 0 1.010 -0.101 0.000", "button 2 0 0 0", "button 2 0 2 1"}));
    EXPECT_TRUE(mouse.IsButtonDown(2));
    mouse.Poll();  // no report since the last poll
    EXPECT_TRUE(log.Take().empty());
    mouse.ResetState();
    EXPECT_EQ(log.Take(), Lines{"button 2 0 2 0"});
    EXPECT_FALSE(mouse.IsButtonDown(2));
    // Held through the reset: silent until let go, and then; pressed again,
    // heard.
    mouse.mInvertX = 0;
    mouse.mInvertY = 0;
    Report({0x05, 1, 1, 0});
    EXPECT_EQ(log.Take(), (Lines{"mouse 0 0.000 0.000 0.000", "button 2 0 0 1"}));
    Report({0x01, 1, 1, 0});
    EXPECT_EQ(log.Take(), Lines{"mouse 0 0.000 0.000 0.000"});
    Report({0x05, 1, 1, 0});
    EXPECT_EQ(log.Take(), (Lines{"mouse 0 0.000 0.000 0.000", "button 2 0 2 1"}));
    EXPECT_TRUE(mouse.IsButtonDown(2));
}

TEST_F(PS2MouseTest, WithoutTheUsbLinkTheMouseStaysSilent)
{
    Report({0x01, 30, 30, 0});
    Report({0x00, 30, 30, 0});
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(GetUsbPollCount(), 0u);
}
