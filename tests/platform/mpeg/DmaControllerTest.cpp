// The DMA controller's image-unit channels and the image unit's input, driven
// through their registers the way the movie's input buffer drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/mpeg/DmaArena.h"
#include "platform/mpeg/DmaController.h"
#include "platform/mpeg/Ipu.h"

namespace {

constexpr uint32_t kBlockBytes = 64;  // 4 quadwords
constexpr uint32_t kBlocks = 4;

struct DmaControllerFixture : testing::Test {
    uint32_t data = 0, tags = 0;

    void SetUp() override
    {
        ResetDmaArena();
        ResetDmaController();
        data = DmaArenaAlloc(kBlockBytes * kBlocks);
        tags = DmaArenaAlloc(16 * (kBlocks + 1));
        uint8_t* d = DmaArenaPointer(data, kBlockBytes * kBlocks);
        for (uint32_t i = 0; i < kBlockBytes * kBlocks; ++i) d[i] = uint8_t(i * 7 + 3);
        WriteHardwareRegister(D_CTRL, 3);
    }
    void TearDown() override
    {
        ResetDmaController();
        ResetDmaArena();
    }

    void SetTag(uint32_t index, uint64_t tag)
    {
        uint8_t* t = DmaArenaPointer(tags + 16 * index, 16);
        std::memset(t, 0, 16);
        std::memcpy(t, &tag, 8);
    }
    // Reference tags to the blocks, the last with an end reference.
    void ChainOfBlocks()
    {
        for (uint32_t i = 0; i < kBlocks; ++i)
            SetTag(i, MakeDmaTag(i + 1 < kBlocks ? kDmaTagRef : kDmaTagRefe, kBlockBytes / 16, data + i * kBlockBytes));
    }
    void Start(uint32_t madr, uint32_t qwc, uint32_t tadr, uint32_t chcr)
    {
        WriteHardwareRegister(D4_MADR, madr);
        WriteHardwareRegister(D4_QWC, qwc);
        WriteHardwareRegister(D4_TADR, tadr);
        WriteHardwareRegister(D4_CHCR, chcr);
    }
    // The unit shows at most its bit buffer at once: skips go in steps.
    static void Skip(int32_t bits)
    {
        for (; bits > 0; bits -= 32) {
            ASSERT_GE(IpuAvailableBits(), std::min(bits, 32));
            IpuFlushBits(std::min(bits, 32));
        }
    }
    static std::vector<uint8_t> ReadBytes(size_t count)
    {
        std::vector<uint8_t> out;
        while (out.size() < count && IpuAvailableBits() >= 8) {
            out.push_back(uint8_t(IpuShowBits(8)));
            IpuFlushBits(8);
        }
        return out;
    }
    std::vector<uint8_t> Data(uint32_t from, uint32_t count) const
    {
        const uint8_t* d = DmaArenaPointer(data + from, count);
        return std::vector<uint8_t>(d, d + count);
    }
    // Where the image unit reads next, from the registers alone.
    static uint32_t ReadPosition()
    {
        const uint32_t bp = ReadHardwareRegister(IPU_BP);
        return ReadHardwareRegister(D4_MADR) - 16 * (IpuBpFifoCount(bp) + IpuBpFifoPointer(bp)) +
               IpuBpBitPointer(bp) / 8;
    }
};

}  // namespace

TEST_F(DmaControllerFixture, ChainFeedsTheImageUnitInOrderAndEndsAtTheEndReference)
{
    ChainOfBlocks();
    Start(data, 0, tags, kChcrFromMemory | kChcrChainMode);  // set up, not started
    EXPECT_EQ(IpuAvailableBits(), 0);
    WriteHardwareRegister(D4_CHCR, kChcrFromMemory | kChcrChainMode | kChcrStart);
    // The FIFO is kept full: two blocks' worth read, two tags consumed.
    EXPECT_EQ(IpuBpFifoCount(ReadHardwareRegister(IPU_BP)), 8u);
    EXPECT_EQ(ReadHardwareRegister(D4_MADR), data + 2 * kBlockBytes);
    EXPECT_EQ(ReadHardwareRegister(D4_TADR), tags + 32);
    EXPECT_EQ(ReadHardwareRegister(IPU_CTRL) & 0xF, 8u);

    EXPECT_EQ(ReadBytes(5), Data(0, 5));
    IpuFlushBits(3);  // the bit pointer moves by bits, across quadwords
    EXPECT_EQ(IpuShowBits(13), ((uint32_t(Data(5, 1)[0]) << 8 | Data(6, 1)[0]) >> 0) & 0x1FFF);
    IpuFlushBits(5);
    const std::vector<uint8_t> rest = ReadBytes(1000);
    EXPECT_EQ(rest, Data(6, kBlockBytes * kBlocks - 6));
    EXPECT_EQ(IpuAvailableBits(), 0);
    EXPECT_EQ(ReadHardwareRegister(D4_CHCR) & kChcrStart, 0u);
    EXPECT_EQ(ChcrTagId(ReadHardwareRegister(D4_CHCR)), kDmaTagRefe);
    EXPECT_EQ(ReadHardwareRegister(D_STAT), DmaStatChannel(4));
    // Status bits clear by writing 1; mask bits toggle.
    WriteHardwareRegister(D_STAT, DmaStatChannel(4) | 0x100000);
    EXPECT_EQ(ReadHardwareRegister(D_STAT), 0x100000u);
    WriteHardwareRegister(D_STAT, 0x100000);
    EXPECT_EQ(ReadHardwareRegister(D_STAT), 0u);
}

TEST_F(DmaControllerFixture, RegistersTellWhereTheImageUnitReads)
{
    ChainOfBlocks();
    Start(data, 0, tags, kChcrFromMemory | kChcrChainMode | kChcrStart);
    uint32_t consumed = 0;
    for (uint32_t step : {0u, 8u, 37u, 91u, 128u, 300u, 512u}) {
        Skip(int32_t(step));
        consumed += step;
        EXPECT_EQ(ReadPosition(), data + consumed / 8) << consumed;
        EXPECT_EQ(IpuBpBitPointer(ReadHardwareRegister(IPU_BP)), consumed % 128) << consumed;
    }
}

TEST_F(DmaControllerFixture, StopAndRestartAtTheSavedBitPointerGoesOnWhereDecodingStopped)
{
    ChainOfBlocks();
    Start(data, 0, tags, kChcrFromMemory | kChcrChainMode | kChcrStart);
    Skip(300);
    const uint32_t next = IpuShowBits(32);

    // Stop: hold the controller, clear the start bit, save the registers.
    WriteHardwareRegister(D_ENABLEW, ReadHardwareRegister(D_ENABLER) | kDmaEnableHold);
    WriteHardwareRegister(D4_CHCR, ReadHardwareRegister(D4_CHCR) & ~kChcrStart);
    WriteHardwareRegister(D_ENABLEW, ReadHardwareRegister(D_ENABLER) & ~kDmaEnableHold);
    uint32_t madr = ReadHardwareRegister(D4_MADR), qwc = ReadHardwareRegister(D4_QWC);
    const uint32_t tadr = ReadHardwareRegister(D4_TADR), chcr = ReadHardwareRegister(D4_CHCR);
    const uint32_t bp = ReadHardwareRegister(IPU_BP);
    // Something else uses the unit meanwhile.
    WriteHardwareRegister(IPU_CMD, kIpuCommandBclr << 28);

    // Restart: the quadwords the unit held are read again.
    const uint32_t held = IpuBpFifoCount(bp) + IpuBpFifoPointer(bp);
    madr -= 16 * held;
    qwc += held;
    WriteHardwareRegister(IPU_CMD, (kIpuCommandBclr << 28) | IpuBpBitPointer(bp));
    Start(madr, qwc, tadr, chcr | kChcrStart);
    ASSERT_GE(IpuAvailableBits(), 32);
    EXPECT_EQ(IpuShowBits(32), next);
    IpuFlushBits(4);
    EXPECT_EQ(ReadBytes(1000), Data(38, kBlockBytes * kBlocks - 38));
}

TEST_F(DmaControllerFixture, NothingMovesWhileHeldDisabledOrStopped)
{
    ChainOfBlocks();
    WriteHardwareRegister(D_ENABLEW, kDmaEnableHold);
    Start(data, 0, tags, kChcrFromMemory | kChcrChainMode | kChcrStart);
    EXPECT_EQ(IpuAvailableBits(), 0);
    EXPECT_EQ(ReadHardwareRegister(D4_MADR), data);
    WriteHardwareRegister(D_ENABLEW, 0);
    EXPECT_EQ(IpuBpFifoCount(ReadHardwareRegister(IPU_BP)), 8u);

    WriteHardwareRegister(D_CTRL, 0);
    // The bit buffer takes four quadwords in turn from the FIFO, which the
    // disabled controller does not refill.
    Skip(256);
    EXPECT_EQ(IpuBpFifoCount(ReadHardwareRegister(IPU_BP)), 4u);
    WriteHardwareRegister(D_CTRL, 1);
    EXPECT_EQ(IpuBpFifoCount(ReadHardwareRegister(IPU_BP)), 8u);

    // Resetting the unit empties its input.
    WriteHardwareRegister(IPU_CTRL, kIpuCtrlReset);
    EXPECT_EQ(ReadHardwareRegister(IPU_BP) & 0x30F7F, 0u);
}

TEST_F(DmaControllerFixture, NextTagRunsTheChainRoundAndBadTagsStopIt)
{
    SetTag(0, MakeDmaTag(kDmaTagRef, 4, data));
    SetTag(1, MakeDmaTag(kDmaTagRef, 4, data + kBlockBytes));
    SetTag(2, MakeDmaTag(kDmaTagNext, 0, tags));
    Start(data, 0, tags, kChcrFromMemory | kChcrChainMode | kChcrStart);
    std::vector<uint8_t> expected = Data(0, 2 * kBlockBytes);
    expected.insert(expected.end(), expected.begin(), expected.end());
    EXPECT_EQ(ReadBytes(expected.size()), expected);

    // A next tag without data pointing at itself stalls the channel; it does
    // not spin.
    ResetDmaController();
    WriteHardwareRegister(D_CTRL, 1);
    SetTag(0, MakeDmaTag(kDmaTagNext, 0, tags));
    Start(data, 0, tags, kChcrFromMemory | kChcrChainMode | kChcrStart);
    EXPECT_EQ(IpuAvailableBits(), 0);
    EXPECT_NE(ReadHardwareRegister(D4_CHCR) & kChcrStart, 0u);

    // A tag whose data lies outside the arena is a bus error.
    ResetDmaController();
    WriteHardwareRegister(D_CTRL, 1);
    SetTag(0, MakeDmaTag(kDmaTagRef, 4, kDmaArenaSize));
    Start(data, 0, tags, kChcrFromMemory | kChcrChainMode | kChcrStart);
    EXPECT_EQ(IpuAvailableBits(), 0);
    EXPECT_EQ(ReadHardwareRegister(D4_CHCR) & kChcrStart, 0u);
    EXPECT_EQ(ReadHardwareRegister(D_STAT), kDmaStatBusError);
}

TEST_F(DmaControllerFixture, OutputGoesToMemoryThroughChannelThree)
{
    const uint32_t out = DmaArenaAlloc(64);
    std::vector<uint8_t> pixels(48);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(200 - i);
    EXPECT_EQ(IpuWriteOutput(pixels.data(), 3), 0);  // not started
    WriteHardwareRegister(D3_MADR, out);
    WriteHardwareRegister(D3_QWC, 2);
    WriteHardwareRegister(D3_CHCR, kChcrStart);
    EXPECT_EQ(IpuWriteOutput(pixels.data(), 3), 2);
    EXPECT_EQ(std::memcmp(DmaArenaPointer(out, 32), pixels.data(), 32), 0);
    EXPECT_EQ(ReadHardwareRegister(D3_MADR), out + 32);
    EXPECT_EQ(ReadHardwareRegister(D3_CHCR) & kChcrStart, 0u);
    EXPECT_EQ(ReadHardwareRegister(D_STAT), DmaStatChannel(3));

    // The control register keeps its mode bits and shows the unit's state.
    WriteHardwareRegister(IPU_CTRL, 0x00A00000);
    IpuSetBusy(true);
    EXPECT_EQ(ReadHardwareRegister(IPU_CTRL), 0x00A00000u | kIpuCtrlBusy);
    IpuSetBusy(false);
    EXPECT_EQ(ReadHardwareRegister(IPU_CTRL), 0x00A00000u);
}
