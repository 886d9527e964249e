#include <gtest/gtest.h>

#include <vector>

#include "iop/audio/Debug.h"
#include "iop/audio/InterruptMgr.h"
#include "iop/audio/StreamChannel.h"
#include "platform/iop/IopKernel.h"
#include "platform/sif/IopBoot.h"
#include "platform/sound/LibSd.h"
#include "platform/sound/SoundProcessor.h"
#include "support/SoundClock.h"

namespace {

using namespace zovaudio;

class AudioInterrupt : public testing::Test {
public:
    void SetUp() override
    {
        UseSteppedSoundClock();
        iop::iop_sema_t param;
        param.initial = 0;
        param.max = 1;
        for (int c = 0; c < 2; ++c) {
            gStream[c].miIdleSema = iop::CreateSema(&param);
            giSwapSema[c] = iop::CreateSema(&param);
        }
        iop::sceSdSetSpu2IntrHandler(iSpuInterruptHandler, nullptr);
        iop::TakeIopConsole();
    }
    void TearDown() override
    {
        gDebugLevel = 0;
        ResetInterruptMgr();
        ResetStreamChannels();
        ResetIopForTests();
    }
    static uint16_t Enabled(uint32_t core) { return iop::sceSdGetCoreAttr(uint16_t(core | iop::SD_C_IRQ_ENABLE)); }
    static bool Signalled(int32_t sema) { return iop::PollSema(sema) == iop::KE_OK; }
};

TEST_F(AudioInterrupt, AcceptsOnlyTheChannelsVoiceNearTheAddress)
{
    struct Case {
        uint32_t nax;
        bool accepted;
        uint32_t irq = 0x9010;
    };
    // An address 8 bytes into a block is reached when the voice enters that
    // block.
    for (const Case& c : {Case{0x9010 + 48, true}, Case{0x9010, true}, Case{0x9010 + 64, false}, Case{0x9000, false},
                          Case{0x9010, true, 0x9018}, Case{0x9000, false, 0x9018}}) {
        intr_EnableSpuInterrupt(1, c.irq);
        iop::sceSdSetAddr(uint16_t(iop::SdVoiceCode(1, 22, iop::SD_VA_NAX)), c.nax);
        const uint32_t ticks = gStream[1].mulIRQTicks;
        iop::RunIopInterrupt([] { iSpuInterruptHandler(2, nullptr); });
        EXPECT_EQ(Signalled(giSwapSema[1]), c.accepted) << c.nax;
        EXPECT_EQ(Signalled(gStream[1].miIdleSema), c.accepted) << c.nax;
        EXPECT_EQ(gStream[1].mulIRQTicks - ticks, c.accepted ? 1u : 0u) << c.nax;
        // Accepted: disabled until the thread places the next; else still armed.
        EXPECT_EQ(gIrqEnabled[1], c.accepted ? 0u : 1u) << c.nax;
        EXPECT_EQ(Enabled(1), c.accepted ? 0 : 1) << c.nax;
    }
}

TEST_F(AudioInterrupt, VoiceEnteringTheBlockWakesTheChannel)
{
    // A looping region of silent blocks at 0x5010 for core 0's voice 22.
    std::vector<uint8_t> blocks(0x100, 0);
    blocks[1] = 6;
    blocks[0x100 - 15] = 3;
    ASSERT_TRUE(iop::WriteSoundMemory(0x5010, blocks.data(), uint32_t(blocks.size())));
    intr_EnableSpuInterrupt(0, 0x5010 + 0x80);
    iop::sceSdSetAddr(uint16_t(iop::SdVoiceCode(0, 22, iop::SD_VA_SSA)), 0x5010);
    iop::sceSdSetParam(uint16_t(iop::SdVoiceCode(0, 22, iop::SD_VP_PITCH)), 0x1000);
    iop::sceSdSetSwitch(iop::SD_S_KON, 1u << 22);
    StepSound(6);  // block 8 is entered at sample 224
    EXPECT_EQ(gStream[0].mulIRQTicks, 1u);
    EXPECT_TRUE(Signalled(giSwapSema[0]));
    EXPECT_EQ(Enabled(0), 0);
    StepSound(20);  // disabled: no second wake
    EXPECT_EQ(gStream[0].mulIRQTicks, 1u);
}

TEST_F(AudioInterrupt, PauseAndRestoreAndAddressChecks)
{
    intr_PauseInterrupt(0);  // not enabled: still marked paused
    EXPECT_EQ(gPausedInterrupt[0], 1u);
    intr_RestoreInterrupt(0);
    EXPECT_EQ(Enabled(0), 1);
    EXPECT_EQ(gIrqEnabled[0], 1u);
    EXPECT_EQ(gPausedInterrupt[0], 0u);

    intr_SetupPausedSpuInterrupt(1, 0x15013);
    EXPECT_EQ(iop::sceSdGetAddr(1 | iop::SD_A_IRQA), 0x15010u);
    EXPECT_EQ(Enabled(1), 0);
    intr_RestoreInterrupt(1);
    EXPECT_EQ(Enabled(1), 1);

    intr_DisableSpuInterrupt(1);
    EXPECT_EQ(iop::sceSdGetAddr(1 | iop::SD_A_IRQA), 0u);
    intr_EnableSpuInterrupt(2, 0x5010);
    intr_PauseInterrupt(2);
    intr_RestoreInterrupt(3);
    intr_DisableSpuInterrupt(2);
    EXPECT_EQ(iop::TakeIopConsole(),
              "ERROR IOP: ERROR __SetSpuInterrupt ulAddr bits 0-3 must be 0\n"
              "ERROR IOP: ERROR __SetSpuInterrupt core not 0 or 1\n"
              "ERROR IOP: ERROR intr_PauseInterrupt core not 0 or 1\n"
              "ERROR IOP: ERROR intr_RestoreInterrupt core not 0 or 1\n"
              "ERROR IOP: ERROR __DisableSpuInterrupt core not 0 or 1\n");
}

}  // namespace
