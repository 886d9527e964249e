#include <gtest/gtest.h>

#include <algorithm>

#include "iop/audio/CdShare.h"
#include "iop/audio/Debug.h"
#include "iop/audio/InterruptMgr.h"
#include "iop/audio/ModuleState.h"
#include "iop/audio/SlaveDriver.h"
#include "iop/audio/SlaveLoop.h"
#include "iop/audio/StreamChannel.h"
#include "iop/audio/StreamStartup.h"
#include "iop/audio/Util.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"
#include "platform/sif/IopBoot.h"

namespace {

using namespace zovaudio;

class AudioModuleState : public testing::Test {
public:
    void SetUp() override { iop::TakeIopConsole(); }
    void TearDown() override
    {
        InitModuleState();
        ResetIopForTests();
    }
};

TEST_F(AudioModuleState, LoadPutsEveryGlobalBackAndPlacesTheBuffersInTheArena)
{
    gDebugLevel = 0xFFFF;
    gStream[1].mulCommandQueue = SLAVE_CMD_START;
    gStream[0].mulStreamState = STREAM_MODE_PLAY;
    gStream[0].miThid = 5;
    giSwapSema[1] = 3;
    giDmaSema[0] = 4;
    giCdSema = 9;
    gIrqEnabled[1] = 1;
    giMainLoopSema = 6;
    gStreamingModuleInitialized = 1;
    gIoInitialized = 1;
    ASSERT_EQ(u_AddToStreamPath("host0:music/"), 0);
    iop::TakeIopConsole();

    ASSERT_EQ(InitModuleState(), 0);
    EXPECT_EQ(gDebugLevel, 0u);
    EXPECT_EQ(gStream[1].mulCommandQueue, 0u);
    EXPECT_EQ(gStream[0].mulStreamState, STREAM_MODE_IDLE);
    EXPECT_EQ(gStream[0].miThid, -1);
    EXPECT_EQ(gStream[0].miFd, -1);
    EXPECT_EQ(giSwapSema[1], -1);
    EXPECT_EQ(giDmaSema[0], -1);
    EXPECT_EQ(giCdSema, 0);
    EXPECT_EQ(gIrqEnabled[1], 0u);
    EXPECT_EQ(giMainLoopSema, -1);
    EXPECT_EQ(gStreamingModuleInitialized, 0u);
    EXPECT_EQ(gIoInitialized, 0u);
    EXPECT_EQ(u_GetStreamPathAtIndex(0), nullptr);
    // Three separate blocks the transfers and reads can name.
    const uint32_t a = gStream[0].mpCdReadBuffer, b = gStream[1].mpCdReadBuffer;
    ASSERT_NE(iop::IopMemoryPointer(a, kReadBufferBytes), nullptr);
    ASSERT_NE(iop::IopMemoryPointer(b, kReadBufferBytes), nullptr);
    ASSERT_NE(iop::IopMemoryPointer(gDmaSpuBuf, kDmaSpuBufBytes), nullptr);
    EXPECT_TRUE(a + kReadBufferBytes <= b || b + kReadBufferBytes <= a);
    EXPECT_TRUE(gDmaSpuBuf >= std::max(a, b) + kReadBufferBytes || gDmaSpuBuf + kDmaSpuBufBytes <= std::min(a, b));
    EXPECT_EQ(iop::TakeIopConsole(), "");
}

TEST_F(AudioModuleState, AFullArenaIsReported)
{
    while (iop::AllocSysMemory(iop::ALLOC_FIRST, 0x10000, 0) != 0) {
    }
    EXPECT_EQ(InitModuleState(), 1);
    EXPECT_EQ(iop::TakeIopConsole(), "ERROR IOP: ZOVAUDIO: no room for the stream buffers\n");
}

}  // namespace
