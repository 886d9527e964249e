#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iop/audio/Util.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"
#include "platform/sif/IopBoot.h"

namespace {

using namespace zovaudio;

class AudioUtil : public testing::Test {
public:
    void SetUp() override
    {
        buffer = iop::AllocSysMemory(iop::ALLOC_FIRST, 0x8000, 0);
        ASSERT_NE(buffer, 0u);
        // Every byte 0x55: cleared and marked bytes stand out.
        ASSERT_TRUE(iop::IopMemoryFill(buffer, 0x55, 0x8000));
        iop::TakeIopConsole();
    }
    void TearDown() override { ResetIopForTests(); }
    uint8_t At(uint32_t offset) const
    {
        uint8_t b = 0;
        iop::IopMemoryRead(buffer + offset, &b, 1);
        return b;
    }
    uint32_t buffer = 0;
};

TEST_F(AudioUtil, LoopMarksFollowTheTableForTwoTracks)
{
    struct Case {
        const char* name;
        int32_t (*mark)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
        uint8_t first, second, last;
    };
    const Case cases[] = {
        {"START", AdpcmSetMarkSTART, 6, 2, 2},
        {"END", AdpcmSetMarkEND, 2, 2, 3},
        {"START-END-PRE", AdpcmSetMarkSTARTENDpre, 6, 2, 3},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(iop::IopMemoryFill(buffer, 0x55, 0x8000));
        ASSERT_EQ(c.mark(buffer, 0x4000, 1, 2, 0x800), 0) << c.name;
        // Track t's first blocks at 0x800 t, its last block at 0x8000 - 0x800 (1 - t) - 16.
        for (uint32_t t = 0; t < 2; ++t) {
            EXPECT_EQ(At(0x800 * t + 1), c.first) << c.name << t;
            EXPECT_EQ(At(0x800 * t + 17), c.second) << c.name << t;
            EXPECT_EQ(At(0x8000 - 0x800 * (1 - t) - 15), c.last) << c.name << t;
        }
        uint32_t others = 0;
        for (uint32_t at = 1; at < 0x8000; at += 16)
            if (at != 1 && at != 17 && at != 0x801 && at != 0x811 && at != 0x77F1 && at != 0x7FF1) others += At(at);
        EXPECT_EQ(others, 0u) << c.name;
    }
}

TEST_F(AudioUtil, StartEndPreSilencesEachTracksFirst176Bytes)
{
    ASSERT_EQ(AdpcmSetMarkSTARTENDpre(buffer, 0x4000, 0, 1, 0), 0);
    for (uint32_t at = 0; at < 176; ++at) {
        const uint8_t expected = at % 16 == 0 ? 0x0C : at == 1 ? 6 : at == 17 ? 2 : 0;
        ASSERT_EQ(At(at), expected) << at;
    }
    EXPECT_EQ(At(176), 0x55);
    EXPECT_EQ(At(177), 0);      // flag cleared
    EXPECT_EQ(At(0x4000 - 15), 3);
    EXPECT_EQ(At(0x4000), 0x55);  // beyond one track of 0x4000
}

TEST_F(AudioUtil, SmallMultichannelInterleaveWritesNoFlag)
{
    EXPECT_EQ(AdpcmSetMarkSTART(buffer, 0x4000, 1, 2, 8), 1);
    EXPECT_EQ(iop::TakeIopConsole(), "ERROR IOP: Multichannel Interleaving < 16b UNSUPPORTED\n");
    for (uint32_t at = 1; at < 0x8000; at += 16) ASSERT_EQ(At(at), 0x55) << at;
}

TEST_F(AudioUtil, ChannelsCoresAndVoices)
{
    EXPECT_EQ(UtilGetCore(1), 1);
    EXPECT_EQ(UtilGetCore(2), -1);
    EXPECT_EQ(UtilGetLeftVoice(0), 22);
    EXPECT_EQ(UtilGetRightVoice(1), 23);
    EXPECT_EQ(UtilErrCheckVoices(1, 22, 23), 0);
    EXPECT_EQ(UtilErrCheckVoices(2, 22, 23), 1);
    EXPECT_EQ(UtilErrCheckVoices(0, 22, 24), 1);
    EXPECT_EQ(iop::TakeIopConsole(),
              "IOP ERROR:  UtilGetCore ulChannel > MAX_CHANNEL_ID\n"
              "IOP ERROR:  UtilErrCheckVoices INVALID CORE: 2\n"
              "IOP ERROR:  UtilErrCheckVoices INVALID VOICE: 24\n");
    const uint8_t bytes[] = {0x00, 0x00, 0xBB, 0x80};
    EXPECT_EQ(UtilBytesToUIntMSB(bytes, 4), 48000u);
    EXPECT_EQ(UtilBytesToUIntMSB(bytes + 2, 2), 0xBB80u);
    UtilSleep(1);  // not an I/O-processor thread
    EXPECT_EQ(iop::TakeIopConsole(), "ERROR IOP: IOP ERROR: DelayThread: KE_ILLEGAL_CONTEXT\n");
}

}  // namespace
