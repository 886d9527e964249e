#include "input/ps2/PadData.h"

#include <gtest/gtest.h>

#include "input/ps2/PadPort.h"
#include "platform/boot/BootPlatform.h"
#include "platform/graphics/VSync.h"
#include "platform/pad/Pad.h"
#include "platform/sif/IopBoot.h"
#include "support/CaptureStdout.h"
#include "support/VirtualInput.h"

TEST(PadData, DecodesButtonsSticksPressuresAndMode)
{
    CPadData data;
    EXPECT_EQ(data.GetButtons(), 0);
    EXPECT_FALSE(data.IsAnalog());
    EXPECT_EQ(data.IsValid(), 0);

    data.mRaw[2] = 0xFE;
    data.mRaw[3] = 0xBF;
    EXPECT_EQ(data.GetButtons(), 0x0140);  // cross and select
    for (uint8_t i = 0; i < CPadData::kRawSize; ++i)
        if (i != 2 && i != 3) data.mRaw[i] = i;
    data.mRaw[0] = 0x5A;
    EXPECT_EQ(data.GetButtonPressure(12), 10);
    EXPECT_EQ(data.GetButtonPressure(11), 0x5A);  // no pressure: the read result
    EXPECT_EQ(data.GetButtonPressure(0), 18);
    EXPECT_EQ(data.GetButtonPressure(15), 9);
    EXPECT_EQ(data.GetStickX(0), 6);
    EXPECT_EQ(data.GetStickY(0), 7);
    EXPECT_EQ(data.GetStickX(1), 4);
    EXPECT_EQ(data.GetStickY(1), 5);

    const struct {
        uint8_t byte1;
        bool analog;
    } modes[] = {{0x73, true}, {0x53, true}, {0x41, false}, {0x31, false}, {0x00, false}};
    for (const auto& mode : modes) {
        data.mRaw[1] = mode.byte1;
        EXPECT_EQ(data.IsAnalog(), mode.analog) << int(mode.byte1);
    }
    CPadData copy = data;
    copy.ClearButtons();
    EXPECT_EQ(copy.GetButtons(), 0);
    EXPECT_EQ(copy.mRaw[1], data.mRaw[1]);
}

TEST(PadPort, ReadsCountGoodBlocksAndDisconnectionsButNotFailedReads)
{
    CVirtualInput input;
    pad::SetPadButtons(0, 0x0040);
    CPadData* data = GetPadData(0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetReadCount(), 2u);  // opening reads once, then the call itself
    EXPECT_EQ(data->IsValid(), 1);
    EXPECT_EQ(data->GetButtons(), 0x0040);

    pad::FailPadReads(0, 1);
    pad::SetPadButtons(0, 0x0001);
    data = GetPadData(0);
    EXPECT_EQ(data->GetReadCount(), 2u);
    EXPECT_EQ(data->GetButtons(), 0x0040);

    pad::UnplugPad(0);
    for (uint32_t expected : {3u, 4u}) {
        data = GetPadData(0);
        EXPECT_EQ(data->GetReadCount(), expected);
        EXPECT_EQ(data->IsValid(), 0);
        EXPECT_EQ(data->GetButtons(), 0x0040);  // the last block stays
    }
    EXPECT_EQ(GetPadData(2), nullptr);
}

TEST(PadPort, ThePadBackEndStartsOnceAfterTheUsbServerAnswers)
{
    // The USB module comes up only while the back end is already waiting.
    CVirtualInput input({"SYS\\SIO2MAN.IRX", "SYS\\PADMAN.IRX", "SYS\\USBD.IRX"});
    int waits = 0;
    SetVSyncWait([&waits] {
        if (++waits == 3) sceSifLoadModule("host:SYS\\ZOVUSB.IRX", 0, nullptr);
    });
    CaptureStdout capture;
    ASSERT_NE(GetPadData(0), nullptr);
    ASSERT_NE(GetPadData(1), nullptr);
    const std::string out = capture.Take();
    EXPECT_GE(waits, 3);
    EXPECT_EQ(out, "ZovGL USB initialization success.\n");
    EXPECT_TRUE(IsPadBackEndStarted());
    EXPECT_TRUE(pad::IsPadPortOpen(0));
}

TEST(PadPort, APadLibraryThatCannotStartIsTriedAgainAtTheNextOpening)
{
    CVirtualInput input({"SYS\\USBD.IRX", "SYS\\ZOVUSB.IRX"});
    CaptureStdout capture;
    const CPadData* first = GetPadData(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->IsValid(), 0);
    EXPECT_FALSE(pad::IsPadPortOpen(0));
    EXPECT_FALSE(IsPadBackEndStarted());

    ASSERT_GT(sceSifLoadModule("host:SYS\\SIO2MAN.IRX", 0, nullptr), 0);
    ASSERT_GT(sceSifLoadModule("host:SYS\\PADMAN.IRX", 0, nullptr), 0);
    EXPECT_EQ(GetPadData(1)->IsValid(), 0);  // port 1 has no pad, but it opened
    EXPECT_TRUE(pad::IsPadPortOpen(1));
    EXPECT_TRUE(IsPadBackEndStarted());
    EXPECT_EQ(capture.Take(),
              "ZovGL USB initialization success.\nERR:   Could not initialize the PS2 InputSink.\n");
}

TEST(PadPort, ThePlatformShutDownEndsThePadLibrary)
{
    CVirtualInput input;
    ASSERT_NE(GetPadData(0), nullptr);
    ASSERT_TRUE(pad::IsPadLibraryInitialised());
    EXPECT_EQ(boot::EndPad(), 1);
    EXPECT_FALSE(pad::IsPadLibraryInitialised());
    EXPECT_FALSE(pad::IsPadPortOpen(0));
    EXPECT_EQ(scePadGetState(0, 0), kPadStateDisconnected);
}
