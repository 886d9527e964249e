#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"
#include "platform/sound/LibSd.h"
#include "platform/sound/SoundProcessor.h"
#include "platform/sound/SoundTestUtil.h"
#include "support/IopJob.h"
#include "support/SoundClock.h"

namespace {

using iop::SdVoiceCode;

constexpr uint32_t kAddr = 0x10000;

uint8_t Plain(size_t, size_t) { return 0; }

// ----------------------------------------------------------------- voices

TEST_F(SoundFixture, FullPitchTapIsTheDecodeAndHalfPitchInterpolates)
{
    const auto bytes = Encode(Tone(28 * 8, 37.0), Plain);
    Put(kAddr, bytes);
    const auto decoded = Decode(bytes);
    KeyOn(0, 3, kAddr);
    KeyOn(1, 5, kAddr, 0x800);
    StepSound(5);
    const auto full = iop::TakeVoiceTap(0, 3);
    ASSERT_GE(full.size(), decoded.size());
    for (size_t i = 0; i < decoded.size(); ++i) ASSERT_EQ(full[i], decoded[i]) << i;
    const auto half = iop::TakeVoiceTap(1, 5);
    // Across block boundaries too: the last sample of a block leans towards
    // the first of the next.
    for (size_t k = 0; k + 1 < decoded.size() / 2; ++k) {
        ASSERT_EQ(half[2 * k], decoded[k]) << k;
        ASSERT_EQ(half[2 * k + 1], decoded[k] + (((decoded[k + 1] - decoded[k]) * 0x800) >> 12)) << k;
    }
}

TEST_F(SoundFixture, HalfPitchInterpolatesAcrossTheLoopJump)
{
    // Two blocks looping from the first: flags 6 (loop start, repeat) and 3
    // (loop end, repeat).
    const auto bytes = Encode(Tone(28 * 2, 41.0), [](size_t b, size_t) { return uint8_t(b == 0 ? 6 : 3); });
    Put(kAddr, bytes);
    const auto twice = Decode(bytes, 3);
    KeyOn(0, 2, kAddr, 0x800);
    StepSound(8);
    const auto tap = iop::TakeVoiceTap(0, 2);
    ASSERT_GE(tap.size(), 2 * twice.size() - 2);
    for (size_t k = 0; k + 1 < twice.size(); ++k) {
        ASSERT_EQ(tap[2 * k], twice[k]) << k;
        ASSERT_EQ(tap[2 * k + 1], twice[k] + (((twice[k + 1] - twice[k]) * 0x800) >> 12)) << k;
    }
}

TEST_F(SoundFixture, OneShotEndBlockSetsEndFlagAndPlaysOnInSilence)
{
    auto bytes = Encode(Tone(28 * 3, 20.0), Plain);
    const uint8_t end[16] = {0, 7};
    bytes.insert(bytes.end(), end, end + 16);
    Put(kAddr, bytes);
    KeyOn(0, 0, kAddr);
    StepSound(1);  // 48 samples: still in the data
    EXPECT_FALSE(Ended(0, 0));
    StepSound(2);
    EXPECT_TRUE(Ended(0, 0));
    EXPECT_EQ(Envx(0, 0), 0x7FFF);
    EXPECT_EQ(Nax(0, 0), kAddr + 48);
    const auto tap = iop::TakeVoiceTap(0, 0);
    for (size_t i = 28 * 3; i < tap.size(); ++i) ASSERT_EQ(tap[i], 0) << i;
}

TEST_F(SoundFixture, LoopEndWithoutRepeatSilencesTheVoice)
{
    const auto bytes = Encode(Tone(28 * 2, 20.0), [](size_t b, size_t) { return uint8_t(b == 1 ? 1 : 0); });
    Put(kAddr, bytes);
    iop::sceSdSetAddr(uint16_t(SdVoiceCode(0, 1, iop::SD_VA_LSAX)), kAddr + 0x100);
    KeyOn(0, 1, kAddr);
    StepSound(3);
    EXPECT_TRUE(Ended(0, 1));
    EXPECT_EQ(Envx(0, 1), 0);
    EXPECT_EQ(Nax(0, 1), kAddr + 0x100);  // went to LSAX and stopped there
    const auto tap = iop::TakeVoiceTap(0, 1);
    for (size_t i = 56; i < tap.size(); ++i) ASSERT_EQ(tap[i], 0) << i;
}

TEST_F(SoundFixture, MarkedBufferPlaysRoundFromItsStartWithoutABreak)
{
    // 32 KB marked 6, 2, ..., 3; the tone's period divides the buffer.
    constexpr size_t kBlocks = 0x8000 / 16;
    const auto pcm = Tone(kBlocks * 28, 112.0);
    // Encoded across the end: the first block again, with the history the
    // decoder has at the end of the buffer.
    auto bytes = Encode(pcm, [](size_t b, size_t n) { return uint8_t(b == 0 ? 6 : b + 1 == n ? 3 : 2); });
    iop::AdpcmHistory end;
    int16_t scratch[28];
    for (size_t at = 0; at < bytes.size(); at += 16) iop::DecodeAdpcmBlock(&bytes[at], scratch, end);
    iop::EncodeAdpcmBlock(pcm.data(), 6, bytes.data(), end);
    Put(kAddr, bytes);
    KeyOn(0, 22, kAddr);
    const size_t laps = 2;
    StepSound(uint32_t(kBlocks * 28 * laps / 48 + 1));
    const auto tap = iop::TakeVoiceTap(0, 22);
    const auto expected = Decode(bytes, int(laps));
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(tap[i], expected[i]) << i;
    // Across the seam the tap stays on the tone.
    for (size_t i = pcm.size() - 200; i < pcm.size() + 200; ++i)
        ASSERT_NEAR(tap[i], pcm[i % pcm.size()], 400) << i;
    EXPECT_TRUE(Ended(0, 22));
    EXPECT_EQ(Envx(0, 22), 0x7FFF);
}

TEST_F(SoundFixture, KeySwitchesAndNextAddressWrites)
{
    const auto bytes = Encode(Tone(28 * 40, 50.0), [](size_t b, size_t n) { return uint8_t(b + 1 == n ? 3 : 2); });
    Put(kAddr, bytes);
    iop::sceSdSetSwitch(iop::SD_S_ENDX, 1u << 4);
    KeyOn(0, 4, kAddr);
    EXPECT_FALSE(Ended(0, 4));
    StepSound(1);
    EXPECT_EQ(Nax(0, 4), kAddr + 16);  // 48 samples: the second block
    // A write jumps at once, from the block holding the address, and keeps
    // the history.
    iop::sceSdSetAddr(uint16_t(SdVoiceCode(0, 4, iop::SD_VA_NAX)), kAddr + 16 * 10 + 5);
    EXPECT_EQ(Nax(0, 4), kAddr + 160);
    iop::TakeVoiceTap(0, 4);
    StepSound(1);
    const auto tap = iop::TakeVoiceTap(0, 4);
    iop::AdpcmHistory h;
    int16_t block[28];
    for (int b = 0; b < 2; ++b) iop::DecodeAdpcmBlock(&bytes[size_t(b) * 16], block, h);
    iop::DecodeAdpcmBlock(&bytes[160], block, h);  // the history of blocks 0 and 1
    // The jump plays the new block from its start.
    for (int i = 0; i < 28; ++i) EXPECT_EQ(tap[size_t(i)], block[i]) << i;
    iop::sceSdSetSwitch(iop::SD_S_KOFF, 1u << 4);
    EXPECT_TRUE(Ended(0, 4));
    EXPECT_EQ(Envx(0, 4), 0);
    StepSound(1);
    for (int16_t s : iop::TakeVoiceTap(0, 4)) ASSERT_EQ(s, 0);
}

// --------------------------------------------------------- interrupts, time

struct IrqLog {
    std::atomic<int32_t> calls{0};
    std::atomic<int32_t> bits{0};
    std::atomic<bool> inInterrupt{true};
    int32_t sema = -1;
};

int32_t RecordIrq(int32_t coreBits, void* data)
{
    IrqLog* log = static_cast<IrqLog*>(data);
    ++log->calls;
    log->bits |= coreBits;
    if (!iop::QueryIntrContext()) log->inInterrupt = false;
    if (log->sema >= 0) iop::iSignalSema(log->sema);
    return 1;
}

TEST_F(SoundFixture, InterruptOncePerEntryIntoItsBlockOnlyWhenEnabled)
{
    // Two blocks looping: 56 samples a lap, one entry into block 1 per lap.
    const auto bytes = Encode(Tone(56, 28.0), [](size_t b, size_t) { return uint8_t(b == 0 ? 6 : 3); });
    Put(kAddr, bytes);
    Put(kAddr + 0x100, bytes);
    IrqLog log;
    iop::sceSdSetSpu2IntrHandler(RecordIrq, &log);
    iop::sceSdSetAddr(1 | iop::SD_A_IRQA, kAddr + 16 + 4);  // inside block 1
    iop::sceSdSetCoreAttr(1 | iop::SD_C_IRQ_ENABLE, 1);
    iop::sceSdSetAddr(iop::SD_A_IRQA, kAddr + 0x100);        // core 0, disabled
    KeyOn(1, 7, kAddr);
    KeyOn(0, 7, kAddr + 0x100);
    StepSound(7);  // 336 samples: block 1 entered at 28, 84, ..., 308
    EXPECT_EQ(log.calls, 6);
    EXPECT_EQ(log.bits, 2);
    EXPECT_TRUE(log.inInterrupt);
    EXPECT_EQ(iop::CountSoundInterrupts(), 6u);
    iop::sceSdSetCoreAttr(1 | iop::SD_C_IRQ_ENABLE, 0);
    StepSound(5);
    EXPECT_EQ(log.calls, 6);
}

TEST_F(SoundFixture, MixGoesOnOnlyAfterTheWokenThreadActed)
{
    const auto bytes = Encode(Tone(28 * 200, 60.0), Plain);
    Put(kAddr, bytes);
    IrqLog log;
    iop::iop_sema_t param;
    param.initial = 0;
    param.max = 1;
    log.sema = iop::CreateSema(&param);
    iop::sceSdSetSpu2IntrHandler(RecordIrq, &log);
    iop::sceSdSetAddr(iop::SD_A_IRQA, kAddr + 16 * 3);  // entered at sample 84
    iop::sceSdSetCoreAttr(iop::SD_C_IRQ_ENABLE, 1);
    auto job = StartOnIop([&] {
        iop::WaitSema(log.sema);
        iop::sceSdSetSwitch(iop::SD_S_KOFF, 1u << 2);
    });
    KeyOn(0, 2, kAddr);
    StepSound(3);
    job->Wait();
    const auto tap = iop::TakeVoiceTap(0, 2);
    const auto decoded = Decode(bytes);
    for (size_t i = 0; i <= 84; ++i) ASSERT_EQ(tap[i], decoded[i]) << i;
    for (size_t i = 85; i < tap.size(); ++i) ASSERT_EQ(tap[i], 0) << i;
}

TEST_F(SoundFixture, DelayBegunInOneStepEndsFiveStepsLater)
{
    std::atomic<bool> done{false};
    StepSound(1);
    auto job = StartOnIop([&] {
        iop::DelayThread(5000);
        done = true;
    });
    ASSERT_TRUE(iop::WaitIopIdle());
    for (int step = 1; step <= 4; ++step) {
        StepSound(1);
        EXPECT_FALSE(done) << step;
    }
    StepSound(1);
    EXPECT_TRUE(done);
    job->Wait();
}

TEST_F(SoundFixture, LoopThatOnlyRotatesRunsOncePerStepAndSettles)
{
    std::atomic<int32_t> passes{0};
    std::atomic<bool> stop{false};
    auto job = StartOnIop([&] {
        while (!stop) {
            ++passes;
            iop::RotateThreadReadyQueue(0);
        }
    });
    ASSERT_TRUE(iop::WaitIopIdle());
    const int32_t before = passes;
    for (int i = 0; i < 10; ++i) {
        StepSound(1);
        EXPECT_TRUE(iop::IsIopIdle());
    }
    EXPECT_EQ(passes - before, 10);
    stop = true;
    StepSound(1);
    job->Wait();
}

// -------------------------------------------------------------- transfers

TEST_F(SoundFixture, VoiceTransfersWorkBothWays)
{
    const uint32_t src = iop::AllocSysMemory(iop::ALLOC_FIRST, 4096, 0);
    const uint32_t dst = iop::AllocSysMemory(iop::ALLOC_FIRST, 4096, 0);
    std::vector<uint8_t> pattern(4096);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = uint8_t(i * 7 + 3);
    ASSERT_TRUE(iop::IopMemoryWrite(src, pattern.data(), 4096));
    EXPECT_EQ(iop::sceSdVoiceTrans(0, iop::SD_TRANS_MODE_WRITE, src, 0x5010, 4096), 4096);
    EXPECT_EQ(iop::sceSdVoiceTransStatus(0, iop::SD_TRANS_STATUS_CHECK), 1);
    std::vector<uint8_t> spu(4096);
    ASSERT_TRUE(iop::ReadSoundMemory(0x5010, spu.data(), 4096));
    EXPECT_EQ(spu, pattern);
    EXPECT_EQ(iop::sceSdVoiceTrans(1, iop::SD_TRANS_MODE_READ, dst, 0x5010, 4096), 4096);
    std::vector<uint8_t> back(4096);
    ASSERT_TRUE(iop::IopMemoryRead(dst, back.data(), 4096));
    EXPECT_EQ(back, pattern);
}

TEST_F(SoundFixture, TransfersOutsideEitherMemoryAreRefusedAndMoveNothing)
{
    struct Case {
        const char* name;
        int16_t channel;
        uint16_t mode;
        uint32_t iopAddr, spuAddr, size;
    };
    const Case cases[] = {
        {"past the arena", 0, iop::SD_TRANS_MODE_WRITE, iop::kIopMemorySize - 64, 0x5010, 128},
        {"past sound memory", 0, iop::SD_TRANS_MODE_WRITE, 0x20000, 0x1FFFF0, 32},
        {"wrapping 32 bits", 1, iop::SD_TRANS_MODE_READ, 0x20000, 0xFFFFFFF0u, 0x20},
        {"arena wrapping 32 bits", 1, iop::SD_TRANS_MODE_WRITE, 0xFFFFFFF0u, 0x5010, 0x20},
        {"bad channel", 2, iop::SD_TRANS_MODE_WRITE, 0x20000, 0x5010, 16},
    };
    const std::vector<uint8_t> ones(64, 1);
    ASSERT_TRUE(iop::IopMemoryWrite(0x20000, ones.data(), 64));
    for (const Case& c : cases) {
        EXPECT_LT(iop::sceSdVoiceTrans(c.channel, c.mode, c.iopAddr, c.spuAddr, c.size), 0) << c.name;
    }
    uint8_t spu[16];
    ASSERT_TRUE(iop::ReadSoundMemory(0x1FFFF0, spu, 16));
    for (uint8_t b : spu) EXPECT_EQ(b, 0);
    ASSERT_TRUE(iop::ReadSoundMemory(0x5010, spu, 16));
    for (uint8_t b : spu) EXPECT_EQ(b, 0);
}

TEST_F(SoundFixture, SeamMakesTransfersSlowOrFail)
{
    const uint32_t src = iop::AllocSysMemory(iop::ALLOC_FIRST, 256, 0);
    const std::vector<uint8_t> twos(256, 2);
    ASSERT_TRUE(iop::IopMemoryWrite(src, twos.data(), 256));
    iop::SetSoundTransferSeam(3, false);
    ASSERT_EQ(iop::sceSdVoiceTrans(1, iop::SD_TRANS_MODE_WRITE, src, 0x6000, 256), 256);
    EXPECT_EQ(iop::sceSdVoiceTransStatus(1, 0), 0);
    EXPECT_EQ(iop::sceSdVoiceTransStatus(1, 0), 0);
    EXPECT_EQ(iop::sceSdVoiceTransStatus(1, 0), 0);
    EXPECT_EQ(iop::sceSdVoiceTransStatus(1, 0), 1);
    iop::SetSoundTransferSeam(0, true);
    EXPECT_LT(iop::sceSdVoiceTrans(1, iop::SD_TRANS_MODE_WRITE, src, 0x7000, 256), 0);
    uint8_t spu[256];
    ASSERT_TRUE(iop::ReadSoundMemory(0x7000, spu, 256));
    for (uint8_t b : spu) EXPECT_EQ(b, 0);
    EXPECT_EQ(iop::sceSdVoiceTrans(1, iop::SD_TRANS_MODE_WRITE, src, 0x7000, 256), 256);  // the next one works
}

TEST_F(SoundFixture, LoopingBlockTransferPlaysItsRingAtTheInputVolume)
{
    // A ring of three units: left samples 1000 + frame, right -(1000 + frame).
    constexpr uint32_t kUnits = 3;
    const uint32_t ring = iop::AllocSysMemory(iop::ALLOC_FIRST, kUnits * 512, 0);
    std::vector<int16_t> data(kUnits * 256);
    for (uint32_t u = 0; u < kUnits; ++u)
        for (uint32_t f = 0; f < 128; ++f) {
            data[u * 256 + f] = int16_t(1000 + u * 128 + f);
            data[u * 256 + 128 + f] = int16_t(-1000 - int32_t(u * 128 + f));
        }
    ASSERT_TRUE(iop::IopMemoryWrite(ring, data.data(), kUnits * 512));
    iop::sceSdSetParam(iop::SD_P_MVOLL, 0x3FFF);
    iop::sceSdSetParam(iop::SD_P_MVOLR, 0x3FFF);
    iop::sceSdSetParam(iop::SD_P_BVOLL, 0x7FFF);
    iop::sceSdSetParam(iop::SD_P_BVOLR, 0x4000);
    ASSERT_EQ(iop::sceSdBlockTrans(0, iop::SD_TRANS_MODE_WRITE | iop::SD_BLOCK_LOOP, ring, kUnits * 512), 0);
    EXPECT_EQ(iop::sceSdBlockTransStatus(0, 0), ring);
    StepSound(16);  // 768 frames: two laps of 384
    const auto mix = iop::TakeSoundMix();
    ASSERT_EQ(mix.size(), 768u * 2);
    for (uint32_t i = 0; i < 768; ++i) {
        const int32_t frame = int32_t(i % 384);
        ASSERT_EQ(mix[2 * i], 1000 + frame) << i;
        ASSERT_EQ(mix[2 * i + 1], int32_t(int64_t(-1000 - frame) * 0x4000 / 0x7FFF)) << i;
    }
    StepSound(3);  // 144 frames into the third lap: the second unit
    iop::TakeSoundMix();
    EXPECT_EQ(iop::sceSdBlockTransStatus(0, 0), ring + 512);
    EXPECT_EQ(uint32_t(iop::sceSdBlockTrans(0, iop::SD_TRANS_MODE_STOP, 0, 0)), ring + 512);
    StepSound(1);
    for (int16_t s : iop::TakeSoundMix()) ASSERT_EQ(s, 0);
}

TEST_F(SoundFixture, InitKeysOffAndRestoresPowerOnButKeepsMemory)
{
    const auto bytes = Encode(Tone(28 * 4, 20.0), [](size_t, size_t) { return uint8_t(2); });
    Put(kAddr, bytes);
    iop::sceSdSetParam(iop::SD_P_MVOLL, 0x1234);
    KeyOn(0, 9, kAddr);
    EXPECT_EQ(Envx(0, 9), 0x7FFF);
    EXPECT_EQ(iop::sceSdInit(0), 0);
    EXPECT_EQ(Envx(0, 9), 0);
    EXPECT_EQ(iop::sceSdGetParam(iop::SD_P_MVOLL), 0);
    EXPECT_EQ(iop::sceSdGetAddr(uint16_t(SdVoiceCode(0, 9, iop::SD_VA_SSA))), 0u);
    uint8_t back[16];
    ASSERT_TRUE(iop::ReadSoundMemory(kAddr, back, 16));
    EXPECT_EQ(0, std::memcmp(back, bytes.data(), 16));
}

TEST_F(SoundFixture, RebootClearsMemoryAndRegisters)
{
    Put(kAddr, std::vector<uint8_t>(16, 0x55));
    iop::sceSdSetParam(iop::SD_P_MVOLR, 0x3FFF);
    ResetIopForTests();
    uint8_t back[16];
    ASSERT_TRUE(iop::ReadSoundMemory(kAddr, back, 16));
    for (uint8_t b : back) EXPECT_EQ(b, 0);
    EXPECT_EQ(iop::sceSdGetParam(iop::SD_P_MVOLR), 0);
    // Written by a transfer this time; then a reboot with nothing written.
    const uint32_t src = iop::AllocSysMemory(iop::ALLOC_FIRST, 64, 0);
    const std::vector<uint8_t> ones(64, 0x11);
    ASSERT_TRUE(iop::IopMemoryWrite(src, ones.data(), 64));
    ASSERT_EQ(iop::sceSdVoiceTrans(0, iop::SD_TRANS_MODE_WRITE, src, kAddr, 64), 64);
    for (int reboot = 0; reboot < 2; ++reboot) {
        ResetIopForTests();
        ASSERT_TRUE(iop::ReadSoundMemory(kAddr, back, 16));
        for (uint8_t b : back) EXPECT_EQ(b, 0) << reboot;
    }
}

TEST_F(SoundFixture, BatchRunsItsEntriesTogether)
{
    const iop::SdBatch batch[] = {
        {iop::SD_BSET_ADDR, uint16_t(SdVoiceCode(1, 22, iop::SD_VA_NAX)), 0x5010},
        {iop::SD_BSET_ADDR, uint16_t(SdVoiceCode(1, 23, iop::SD_VA_NAX)), 0xD010},
        {iop::SD_BGET_ADDR, uint16_t(SdVoiceCode(1, 23, iop::SD_VA_NAX)), 0},
    };
    uint32_t returns[3] = {};
    EXPECT_EQ(iop::sceSdProcBatch(batch, returns, 3), 3);
    EXPECT_EQ(returns[2], 0xD010u);
    EXPECT_EQ(Nax(1, 22), 0x5010u);
    const iop::SdBatch bad[] = {{0x77, 0, 0}};
    EXPECT_EQ(iop::sceSdProcBatch(bad, nullptr, 1), -1);
}

}  // namespace

// ----------------------------------------------------------- program side

#include "platform/sound/LibSdr.h"
#include "platform/sound/SdrDrv.h"

namespace {

TEST_F(SoundFixture, MasterVolumeWrittenRemotelyReadsBackAndShowsInTheMix)
{
    ASSERT_GT(sceSifLoadModule("host:SYS\\LIBSD.IRX", 0, nullptr), 0);
    ASSERT_GT(sceSifLoadModule("host:SYS\\SDRDRV.IRX", 0, nullptr), 0);
    ASSERT_EQ(sceSdRemoteInit(), 0);
    EXPECT_EQ(sceSdRemote(1, sdrdrv::kCmdSetParam, iop::SD_P_MVOLL, 0x2000), 0);
    EXPECT_EQ(sceSdRemote(1, sdrdrv::kCmdGetParam, iop::SD_P_MVOLL), 0x2000);
    EXPECT_EQ(iop::sceSdGetParam(iop::SD_P_MVOLL), 0x2000);
    EXPECT_EQ(sceSdRemote(1, sdrdrv::kCmdSetParam, SdVoiceCode(0, 6, iop::SD_VP_VOLL), 0x3FFF), 0);
    EXPECT_EQ(sceSdRemote(1, sdrdrv::kCmdSetParam, SdVoiceCode(0, 6, iop::SD_VP_VOLR), 0x3FFF), 0);
    EXPECT_EQ(sceSdRemote(1, 0x7770), -1);  // unknown command

    const auto bytes = Encode(Tone(28 * 4, 30.0), Plain);
    Put(kAddr, bytes);
    KeyOn(0, 6, kAddr);
    StepSound(2);
    const auto tap = iop::TakeVoiceTap(0, 6);
    const auto mix = iop::TakeSoundMix();
    for (size_t i = 0; i < 96; ++i) {
        ASSERT_EQ(mix[2 * i], int64_t(tap[i]) * 0x2000 / 0x3FFF) << i;
        ASSERT_EQ(mix[2 * i + 1], 0) << i;  // right master volume still 0
    }
}

TEST_F(SoundFixture, RemoteInitFailsWithoutTheDriverOrThroughTheSeam)
{
    EXPECT_LT(sceSdRemoteInit(), 0);  // nothing loaded since the reboot
    ASSERT_GT(sceSifLoadModule("host:SYS\\SDRDRV.IRX", 0, nullptr), 0);
    SetSdRemoteInitFailure(true);
    EXPECT_LT(sceSdRemoteInit(), 0);
    SetSdRemoteInitFailure(false);
    EXPECT_EQ(sceSdRemoteInit(), 0);
}

}  // namespace

namespace {

// ------------------------------------------------------------ busy mix

uint64_t Fnv(uint64_t h, const std::vector<int16_t>& samples)
{
    for (int16_t v : samples) {
        h ^= uint16_t(v);
        h *= 0x100000001B3ull;
    }
    return h;
}

// Each interrupt retunes a voice: where a step is cut shows in the mix.
int32_t RetuneOnIrq(int32_t coreBits, void* data)
{
    int32_t& calls = *static_cast<int32_t*>(data);
    ++calls;
    iop::sceSdSetParam(uint16_t(SdVoiceCode(coreBits & 1 ? 0 : 1, calls % 24, iop::SD_VP_PITCH)),
                       uint16_t(0x0800 + calls * 0x111));
    return 1;
}

// 48 voices over looping, one-shot and loop-end-without-repeat sounds, at
// pitches from silent to past the top, changed between steps, keyed off and
// on again, with one core's interrupt splitting steps. The figures were
// taken from a mixer that stepped every voice one output sample at a time:
// the mix and every voice's tap are pinned sample for sample.
TEST_F(SoundFixture, BusyVoiceSetMixesSampleForSampleAsOneVoiceAtATime)
{
    const auto looping = Encode(Tone(28 * 40, 97.0), [](size_t b, size_t n) {
        return uint8_t(b == 0 ? 6 : b + 1 == n ? 3 : 2);
    });
    const auto oneShot = Encode(Tone(28 * 9, 23.0, 30000.0), [](size_t b, size_t n) { return uint8_t(b + 1 == n ? 1 : 0); });
    const auto loopStop = Encode(Tone(28 * 5, 61.0), [](size_t b, size_t n) { return uint8_t(b == 2 ? 4 : b + 1 == n ? 1 : 0); });
    Put(kAddr, looping);
    Put(kAddr + 0x1000, oneShot);
    Put(kAddr + 0x2000, loopStop);
    int32_t interrupts = 0;
    iop::sceSdSetSpu2IntrHandler(RetuneOnIrq, &interrupts);
    iop::sceSdSetAddr(iop::SD_A_IRQA, kAddr + 16 * 7);
    iop::sceSdSetCoreAttr(iop::SD_C_IRQ_ENABLE, 1);
    for (int32_t core = 0; core < 2; ++core) {
        iop::sceSdSetParam(uint16_t(core | iop::SD_P_MVOLL), uint16_t(0x3FFF - core * 0x1234));
        iop::sceSdSetParam(uint16_t(core | iop::SD_P_MVOLR), 0x2FFF);
        for (int32_t v = 0; v < 24; ++v) {
            const uint32_t sounds[3] = {kAddr + uint32_t(v % 5) * 16 * 3, kAddr + 0x1000, kAddr + 0x2000};
            const uint16_t pitches[6] = {0x1000, 0x0, 0x3FFF, 0xFFFF, 0x0123, uint16_t(0x400 + v * 0x1A3 + core * 0x55)};
            iop::sceSdSetParam(uint16_t(SdVoiceCode(core, v, iop::SD_VP_VOLL)), uint16_t(0x0800 + v * 0x2A0));
            iop::sceSdSetParam(uint16_t(SdVoiceCode(core, v, iop::SD_VP_VOLR)), uint16_t(0x4000 - v * 0x155));
            KeyOn(core, v, sounds[(v + core) % 3], pitches[(v * 7 + core) % 6]);
        }
    }
    std::vector<int16_t> mix;
    for (int32_t step = 0; step < 40; ++step) {
        StepSound(1);
        const int32_t core = step % 2;
        const int32_t v = (step * 5) % 24;
        iop::sceSdSetParam(uint16_t(SdVoiceCode(core, v, iop::SD_VP_PITCH)), uint16_t(0x0700 + step * 0x1F1));
        if (step % 7 == 3) iop::sceSdSetSwitch(uint16_t(core | iop::SD_S_KOFF), 0x00F00Fu << (step % 4));
        if (step % 11 == 5) iop::sceSdSetSwitch(uint16_t(core | iop::SD_S_KON), 0x0F00F0u >> (step % 3));
        if (step == 17) iop::sceSdSetAddr(uint16_t(SdVoiceCode(1, 4, iop::SD_VA_NAX)), kAddr + 0x2000 + 16 + 5);
        const auto part = iop::TakeSoundMix();
        mix.insert(mix.end(), part.begin(), part.end());
    }
    ASSERT_EQ(mix.size(), 40u * 48u * 2u);
    uint64_t taps = 0xCBF29CE484222325ull;
    for (int32_t core = 0; core < 2; ++core)
        for (int32_t v = 0; v < 24; ++v) taps = Fnv(taps, iop::TakeVoiceTap(core, v));
    EXPECT_GT(interrupts, 5);
    EXPECT_EQ(Fnv(0xCBF29CE484222325ull, mix), 10536145270727581890ull);
    EXPECT_EQ(taps, 12471282101106458765ull);
    EXPECT_EQ(iop::sceSdGetSwitch(iop::SD_S_ENDX) | uint64_t(iop::sceSdGetSwitch(1 | iop::SD_S_ENDX)) << 24, 281406239702983ull);
}

// Fast voices pass several blocks a step: one-shot ends reached after other
// blocks in the same step, next-address writes while such a voice is still
// in its last block (the jump keeps the history), loop-start writes that move
// the jump's target after its block was decoded ahead, and blocks rewritten
// after they were decoded ahead. The figures were taken from the mixer that
// played each voice one block at a time; the sink gets the mix the capture
// holds.
TEST_F(SoundFixture, FastVoicesThroughEndsJumpsAndRewrittenBlocksMixSampleForSample)
{
    const auto looping = Encode(Tone(28 * 40, 97.0), [](size_t b, size_t n) {
        return uint8_t(b == 0 ? 6 : b + 1 == n ? 3 : 2);
    });
    const auto oneShot = Encode(Tone(28 * 3, 23.0, 30000.0), [](size_t b, size_t n) { return uint8_t(b + 1 == n ? 1 : 0); });
    const auto inner = Encode(Tone(28 * 6, 53.0, 20000.0), [](size_t b, size_t) { return uint8_t(b == 1 ? 4 : b == 4 ? 3 : 0); });
    const auto other = Encode(Tone(28 * 40, 31.0, 25000.0), Plain);
    Put(kAddr, looping);
    Put(kAddr + 0x1000, oneShot);
    Put(kAddr + 0x2000, inner);
    std::vector<int16_t> heard;
    iop::SetSoundSink([&](const int16_t* stereo, uint32_t frames) { heard.insert(heard.end(), stereo, stereo + 2 * frames); });
    for (int32_t core = 0; core < 2; ++core) {
        iop::sceSdSetParam(uint16_t(core | iop::SD_P_MVOLL), 0x3FFF);
        iop::sceSdSetParam(uint16_t(core | iop::SD_P_MVOLR), uint16_t(0x2FFF + core * 0x1000));
        for (int32_t v = 0; v < 24; ++v) {
            const uint32_t sounds[3] = {kAddr + uint32_t(v % 7) * 16 * 5, kAddr + 0x1000, kAddr + 0x2000};
            const uint16_t pitches[6] = {0x3FFF, 0x1800, 0x2A00, 0x3100, 0x1234, uint16_t(0x2000 + v * 0x99)};
            iop::sceSdSetParam(uint16_t(SdVoiceCode(core, v, iop::SD_VP_VOLL)), uint16_t(0x3FFF - v * 0x101));
            iop::sceSdSetParam(uint16_t(SdVoiceCode(core, v, iop::SD_VP_VOLR)), uint16_t(0x1000 + v * 0x1A1));
            KeyOn(core, v, sounds[(v + core) % 3], pitches[(v * 5 + core) % 6]);
        }
    }
    // 72 samples into the one-shot sound after the first step: in its last
    // block, entered after two others in that step; it then jumps.
    KeyOn(1, 23, kAddr + 0x1000, 0x1800);
    std::vector<int16_t> mix;
    for (int32_t step = 0; step < 60; ++step) {
        StepSound(1);
        if (step == 0) iop::sceSdSetAddr(uint16_t(SdVoiceCode(1, 23, iop::SD_VA_NAX)), kAddr + 0x2000 + 16 * 2);
        const int32_t core = step % 2;
        // A voice on the one-shot sound jumps while it may still be in the
        // last block; another voice's loop start moves.
        const int32_t jumper = (step * 3 + 1) % 24;
        iop::sceSdSetAddr(uint16_t(SdVoiceCode(core, jumper, iop::SD_VA_NAX)), kAddr + uint32_t(step % 5) * 16);
        iop::sceSdSetAddr(uint16_t(SdVoiceCode(1 - core, (step * 7) % 24, iop::SD_VA_LSAX)),
                          kAddr + 0x2000 + uint32_t(step % 3) * 16);
        if (step % 4 == 1) iop::sceSdSetSwitch(uint16_t(core | iop::SD_S_KON), 0x249249u << (step % 3));
        if (step % 9 == 4) iop::sceSdSetParam(uint16_t(SdVoiceCode(core, step % 24, iop::SD_VP_PITCH)), uint16_t(0x1800 + step * 0x3F));
        // Blocks the voices have decoded ahead change under them.
        if (step % 6 == 2) {
            const auto from = other.begin() + (step % 30) * 16;
            Put(kAddr + uint32_t(step % 12) * 16 * 3, std::vector<uint8_t>(from, from + 64));
        }
        const auto part = iop::TakeSoundMix();
        mix.insert(mix.end(), part.begin(), part.end());
    }
    iop::SetSoundSink(nullptr);
    ASSERT_EQ(mix.size(), 60u * 48u * 2u);
    EXPECT_EQ(heard, mix);
    uint64_t taps = 0xCBF29CE484222325ull;
    for (int32_t core = 0; core < 2; ++core)
        for (int32_t v = 0; v < 24; ++v) taps = Fnv(taps, iop::TakeVoiceTap(core, v));
    EXPECT_EQ(Fnv(0xCBF29CE484222325ull, mix), 18108784228704680691ull);
    EXPECT_EQ(taps, 3099033866118432043ull);
    EXPECT_EQ(iop::sceSdGetSwitch(iop::SD_S_ENDX) | uint64_t(iop::sceSdGetSwitch(1 | iop::SD_S_ENDX)) << 24, 281195736727551ull);
}

}  // namespace
