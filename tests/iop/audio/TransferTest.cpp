#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "iop/audio/Debug.h"
#include "iop/audio/StreamChannel.h"
#include "iop/audio/Util.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"
#include "platform/sif/IopBoot.h"
#include "platform/sound/LibSd.h"
#include "platform/sound/SoundProcessor.h"
#include "support/IopJob.h"
#include "support/SoundClock.h"

namespace {

using namespace zovaudio;

class AudioTransfer : public testing::Test {
public:
    void SetUp() override
    {
        UseSteppedSoundClock();
        iop::iop_sema_t param;
        param.initial = 1;
        param.max = 1;
        giDmaSema[0] = iop::CreateSema(&param);
        giDmaSema[1] = iop::CreateSema(&param);
        giSwitchSema = iop::CreateSema(&param);
        source = iop::AllocSysMemory(iop::ALLOC_FIRST, 0x1000, 0);
        for (uint32_t i = 0; i < 0x1000; ++i) {
            const uint8_t b = uint8_t(i * 13 + 1);
            iop::IopMemoryWrite(source + i, &b, 1);
        }
        iop::TakeIopConsole();
    }
    void TearDown() override
    {
        gDebugLevel = 0;
        ResetUtilGlobals();
        ResetStreamChannels();
        ResetIopForTests();
    }
    static int32_t OnIop(const std::function<int32_t()>& fn)
    {
        int32_t result = -99;
        RunOnIop([&] { result = fn(); }, 28);
        return result;
    }
    uint32_t source = 0;
};

TEST_F(AudioTransfer, UploadsOfWholeKilobytesGoInSixteenParts)
{
    const uint32_t before = iop::CountVoiceTransfers();
    EXPECT_EQ(OnIop([&] { return __DmaVoiceWriteDirect(1, source, 0x25010, 2048); }), 0);
    EXPECT_EQ(iop::CountVoiceTransfers() - before, 16u);
    EXPECT_EQ(OnIop([&] { return __DmaVoiceWriteDirect(1, source, 0x26010, 2000); }), 0);
    EXPECT_EQ(iop::CountVoiceTransfers() - before, 17u);
    std::vector<uint8_t> spu(2048), src(2048);
    ASSERT_TRUE(iop::ReadSoundMemory(0x25010, spu.data(), 2048));
    ASSERT_TRUE(iop::IopMemoryRead(source, src.data(), 2048));
    EXPECT_EQ(spu, src);

    const uint32_t back = iop::AllocSysMemory(iop::ALLOC_FIRST, 2000, 0);
    EXPECT_EQ(OnIop([&] { return DmaVoiceRead(1, back, 0x26010, 2000); }), 0);
    std::vector<uint8_t> read(2000);
    ASSERT_TRUE(iop::IopMemoryRead(back, read.data(), 2000));
    EXPECT_EQ(read, std::vector<uint8_t>(src.begin(), src.begin() + 2000));
}

TEST_F(AudioTransfer, RefusedRangesAndChannelsPrintTheirLines)
{
    EXPECT_EQ(OnIop([&] { return __DmaVoiceWriteDirect(2, source, 0x25010, 16); }), 1);
    EXPECT_EQ(OnIop([&] { return __DmaVoiceWriteDirect(0, source, 0x1FFFF0, 0x10); }), 1);
    EXPECT_EQ(OnIop([&] { return __DmaVoiceWriteDirect(0, source, 0xFFFFFFF0u, 0x20); }), 1);  // wraps 32 bits
    EXPECT_EQ(OnIop([&] { return DmaVoiceRead(0, source, 0x5000, 16); }), 1);
    EXPECT_EQ(OnIop([&] { return DmaVoiceRead(1, source, 0xFFFFFF00u, 0x200); }), 1);
    EXPECT_EQ(iop::TakeIopConsole(),
              "ERROR IOP: DmaVoiceWrite: ulDmaChannel > 1\n"
              "ERROR IOP: DmaVoiceWrite\n"
              "       ulSpuAddr(0x001ffff0)+ulSize(0x00000010) > SPU_END_ADDR(0x001fffff)\n"
              "ERROR IOP: DmaVoiceWrite\n"
              "       ulSpuAddr(0xfffffff0)+ulSize(0x00000020) > SPU_END_ADDR(0x001fffff)\n"
              "ERROR IOP: DmaVoiceRead\n"
              "            ulSpuAddr(0x00005000) < SPU_BEGIN_ADDR(0x00005010)\n"
              "ERROR IOP: DmaVoiceRead\n"
              "     ulSpuAddr(0xffffff00) + ulSize(0x00000200) > SPU_END_ADDR(0x001fffff)\n");
    EXPECT_EQ(iop::CountVoiceTransfers(), 0u);
}

TEST_F(AudioTransfer, SlowTransfersWaitOnSoundTimeAndFailuresAreReported)
{
    iop::SetSoundTransferSeam(3, false);
    std::atomic<int32_t> result{-99};
    auto job = StartOnIop([&] { result = __DmaVoiceWriteDirect(0, source, 0x30010, 100); }, 28);
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_EQ(result, -99);  // still polling, one poll per millisecond
    StepSound(3);
    job->Wait();
    EXPECT_EQ(result, 0);

    iop::SetSoundTransferSeam(0, true);
    EXPECT_EQ(OnIop([&] { return __DmaVoiceWriteDirect(0, source, 0x30010, 100); }), 1);
    iop::SetSoundTransferSeam(0, true);
    EXPECT_EQ(OnIop([&] { return DmaVoiceRead(0, source, 0x30010, 100); }), 1);
    char src[9];
    std::snprintf(src, sizeof src, "%08x", source);
    EXPECT_EQ(iop::TakeIopConsole(), "ERROR IOP: DmaVoiceWrite: trans error (DMA Ch:0) IOP:0x" + std::string(src) +
                                         " to SPU:0x00030010\n" +
                                         "ERROR IOP: DmaVoiceWrite: error transfering IOP:0x" + std::string(src) +
                                         " to SPU:0x00030010\n");
}

TEST_F(AudioTransfer, KeySwitchSleepsAMillisecondAndTraces)
{
    gDebugLevel = kDebugGeneral;
    std::atomic<bool> done{false};
    auto job = StartOnIop([&] {
        zovSdSetSwitch(iop::SD_S_KON, 1, (1u << 22) | (1u << 23));
        done = true;
    }, 28);
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_FALSE(done);
    EXPECT_EQ(iop::sceSdGetParam(uint16_t(iop::SdVoiceCode(1, 22, iop::SD_VP_ENVX))), 0x7FFF);
    StepSound(1);
    job->Wait();
    EXPECT_TRUE(done);
    EXPECT_EQ(iop::TakeIopConsole(), "SD_S_KON:  (core: 1 voices: 22 23)\n");
}

TEST_F(AudioTransfer, StereoNextAddressesSucceedAtOnceWhenNothingMoves)
{
    gDebugLevel = kDebugGeneral;
    EXPECT_EQ(OnIop([] { return zovSdSetNAXStereo(0, 22, 23, 0x5010, 0xD010); }), 0);
    EXPECT_EQ(iop::TakeIopConsole(), "NAX JUMP DIFFERENCE: 0x00008000  (should be 0x8000)\n");
    EXPECT_EQ(iop::sceSdGetAddr(uint16_t(iop::SdVoiceCode(0, 23, iop::SD_VA_NAX))), 0xD010u);
    gDebugLevel = 0;
    EXPECT_EQ(OnIop([] { return zovSdSetNAXStereo(1, 22, 23, 0x5010, 0x5110); }), 1);
    EXPECT_EQ(iop::TakeIopConsole(), "");
}

TEST_F(AudioTransfer, ClearingEffectsPrintsItsLines)
{
    EXPECT_EQ(OnIop([] { return u_ClearEffectsMem(1, 0); }), 0);
    EXPECT_EQ(iop::TakeIopConsole(), "Clear Effects Memory(ulCore: 1, ulMode: 0)\n...DONE CLEAR\n");
}

// A stream channel's transfers: the channel's track count and interleave
// decide how the source is split.
class AudioStreamTransfer : public AudioTransfer {
public:
    void SetUp() override
    {
        AudioTransfer::SetUp();
        gDmaSpuBuf = iop::AllocSysMemory(iop::ALLOC_FIRST, kDmaSpuBufBytes, 0);
        stream = iop::AllocSysMemory(iop::ALLOC_FIRST, 0x8000, 0);
        // Interleave block i (0x800 bytes) holds the byte i + 1.
        for (uint32_t block = 0; block < 16; ++block)
            ASSERT_TRUE(iop::IopMemoryFill(stream + block * 0x800, uint8_t(block + 1), 0x800));
        iop::iop_sema_t param;
        param.initial = 0;
        param.max = 1;
        giSwapSema[0] = iop::CreateSema(&param);
    }
    static void SetTracks(uint32_t tracks, int32_t interleave, uint32_t format = kFormatVbx)
    {
        gStream[0].mStreamData.mulNumChannels = tracks;
        gStream[0].mStreamData.mulInterleaveSize = interleave;
        gStream[0].mStreamData.mulStreamFormat = format;
    }
    static std::vector<uint8_t> Spu(uint32_t addr, uint32_t size)
    {
        std::vector<uint8_t> bytes(size);
        EXPECT_TRUE(iop::ReadSoundMemory(addr, bytes.data(), size));
        return bytes;
    }
    uint32_t stream = 0;
};

TEST_F(AudioStreamTransfer, TwoTracksAlternateInterleaveBlocksIntoTheirHalves)
{
    SetTracks(2, 0x800);
    EXPECT_EQ(OnIop([&] { return DmaVoiceWrite(0, 0, stream, 0x5010, 0xD010, 0x4000, 1); }), 0);
    // Golden: the left voice gets blocks 1, 3, ..., 15, the right 2, 4, ..., 16.
    const uint8_t left[8] = {1, 3, 5, 7, 9, 11, 13, 15};
    const uint8_t right[8] = {2, 4, 6, 8, 10, 12, 14, 16};
    const std::vector<uint8_t> l = Spu(0x5010, 0x4000), r = Spu(0xD010, 0x4000);
    for (uint32_t i = 0; i < 0x4000; ++i) {
        ASSERT_EQ(l[i], left[i / 0x800]) << i;
        ASSERT_EQ(r[i], right[i / 0x800]) << i;
    }
    EXPECT_EQ(iop::PollSema(giSwapSema[0]), iop::KE_OK);
    EXPECT_EQ(iop::TakeIopConsole(), "");
}

TEST_F(AudioStreamTransfer, OneTrackGoesToBothVoicesAndSignalsOnlyWhenAsked)
{
    SetTracks(1, -1, kFormatVag);
    gDebugLevel = kDebugGeneral;
    EXPECT_EQ(OnIop([&] { return DmaVoiceWrite(0, 0, stream, 0x5010, 0xD010, 0x1000, 0); }), 0);
    EXPECT_EQ(iop::PollSema(giSwapSema[0]), iop::KE_SEMA_ZERO);
    EXPECT_EQ(Spu(0x5010, 0x1000), Spu(0xD010, 0x1000));
    EXPECT_EQ(Spu(0x5010, 1)[0], 1);
    EXPECT_EQ(Spu(0x5810, 1)[0], 2);
    EXPECT_EQ(OnIop([&] { return DmaVoiceWrite(0, 0, stream, 0x5010, 0xD010, 0x1000, 1); }), 0);
    EXPECT_EQ(iop::PollSema(giSwapSema[0]), iop::KE_OK);
    EXPECT_EQ(iop::TakeIopConsole(), "DmaVoiceWrite [ch:0]: SIGNAL SEMAPHORE: giSwapSema[0]\n");
}

TEST_F(AudioStreamTransfer, RefusedTransfersPrintTheirLinesAndDoNotSignal)
{
    struct Case {
        uint32_t tracks;
        int32_t interleave;
        uint32_t left, right, size;
        const char* lines;
    } cases[] = {
        {2, 0, 0x5010, 0xD010, 0x4000, "ERROR IOP: Size to DMA is not divisible by Interleave size!\n"},
        {2, 0x600, 0x5010, 0xD010, 0x4000, "ERROR IOP: Size to DMA is not divisible by Interleave size!\n"},
        {1, -1, 0x5000, 0x4000, 0x100,
         "ERROR IOP: DmaVoiceWrite\n      ulSpuAddr(0x00005000) < SPU_BEGIN_ADDR(0x00005010)\n"
         "ERROR IOP: DmaVoiceWrite\n      ulSpuAddr(0x00004000) < SPU_BEGIN_ADDR(0x00005010)\n"},
        {1, -1, 0x5010, 0xFFFFFF00u, 0x200,
         "ERROR IOP: DmaVoiceWrite\n   ulSpuAddr(0xffffff00)+ulSize(0x00000200) > SPU_END_ADDR(0x001fffff)\n"},
        {2, 0x8000, 0x5010, 0x15010, 0x10000, "ERROR IOP: DmaVoiceWrite: buffer outside the arena\n"},
    };
    for (const Case& c : cases) {
        SetTracks(c.tracks, c.interleave);
        EXPECT_EQ(OnIop([&] { return DmaVoiceWrite(0, 0, stream, c.left, c.right, c.size, 1); }), 1);
        EXPECT_EQ(iop::TakeIopConsole(), c.lines) << c.interleave;
    }
    EXPECT_EQ(OnIop([&] { return DmaVoiceWrite(2, 0, stream, 0x5010, 0xD010, 0x100, 1); }), 1);
    EXPECT_EQ(iop::TakeIopConsole(), "ERROR IOP: DmaVoiceWrite: ulDmaChannel > 1\n");
    EXPECT_EQ(iop::PollSema(giSwapSema[0]), iop::KE_SEMA_ZERO);
    EXPECT_EQ(iop::CountVoiceTransfers(), 0u);
}

TEST_F(AudioStreamTransfer, AFailedPartFailsTheWriteWithoutSignal)
{
    SetTracks(2, 0x800);
    iop::SetSoundTransferSeam(0, true);
    EXPECT_EQ(OnIop([&] { return DmaVoiceWrite(0, 0, stream, 0x5010, 0xD010, 0x4000, 1); }), 1);
    const std::string console = iop::TakeIopConsole();
    EXPECT_NE(console.find("DmaVoiceWrite: trans error (DMA Ch:0)"), std::string::npos);
    EXPECT_NE(console.find("ERROR IOP: __DmaVoiceWriteDirect UNSUCCESSFUL\n"), std::string::npos);
    EXPECT_EQ(iop::PollSema(giSwapSema[0]), iop::KE_SEMA_ZERO);
}

TEST_F(AudioStreamTransfer, LoopMarksTakeTheChannelsTracks)
{
    const uint32_t size = 0x4000;
    // One VAG track: START marks 6, 2 and 2 in the last block.
    SetTracks(1, -1, kFormatVag);
    ASSERT_TRUE(iop::IopMemoryFill(stream, 0x55, 0x8000));
    EXPECT_EQ(MarkAdpcmLoopPoints(0, kMarkStart, stream, size, 0), 0);
    const auto flag = [&](uint32_t at) {
        uint8_t b = 0;
        iop::IopMemoryRead(stream + at, &b, 1);
        return b;
    };
    EXPECT_EQ(flag(1), 6);
    EXPECT_EQ(flag(17), 2);
    EXPECT_EQ(flag(size - 15), 2);
    EXPECT_EQ(flag(size + 1), 0x55);  // one track marks one track's bytes
    // Two VBX tracks at 0x800: END marks each track's last block 3.
    SetTracks(2, 0x800);
    EXPECT_EQ(MarkAdpcmLoopPoints(0, kMarkEnd, stream, size, 0), 0);
    EXPECT_EQ(flag(2 * size - 0x800 - 15), 3);
    EXPECT_EQ(flag(2 * size - 15), 3);
    EXPECT_EQ(flag(0x800 + 1), 2);
    EXPECT_EQ(iop::TakeIopConsole(), "");
    EXPECT_EQ(MarkAdpcmLoopPoints(0, 3, stream, size, 0), 1);
    SetTracks(1, 0, 0);
    EXPECT_EQ(MarkAdpcmLoopPoints(0, kMarkStart, stream, size, 0), 1);
    EXPECT_EQ(iop::TakeIopConsole(),
              "ERROR IOP: MarkAdpcmLoopPoints: Invalid Type\nERROR IOP: MarkAdpcmLoopPoints: Invalid Sound Format\n");
}

}  // namespace
