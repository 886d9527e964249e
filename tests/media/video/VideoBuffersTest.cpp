// The movie's video input buffer (blocks chained to the image unit,
// timestamps) and output buffer (frames waiting to be shown).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/video/VideoDecoder.h"
#include "media/video/ViBuf.h"
#include "media/video/VoBuf.h"
#include "platform/kernel/EeKernel.h"
#include "platform/mpeg/DmaArena.h"
#include "platform/mpeg/DmaController.h"
#include "platform/mpeg/Ipu.h"
#include "support/LogRecorder.h"

namespace {

constexpr int32_t kBlocks = 8;
constexpr int32_t kBlockBytes = kViBufBlockBytes;

struct ViBufFixture : testing::Test {
    std::vector<SViBufTimestamp> table = std::vector<SViBufTimestamp>(4);
    uint32_t data = 0, tags = 0;
    CViBuf* buf = nullptr;
    std::vector<uint8_t> written;  // every byte given, in order

    void SetUp() override
    {
        ResetDmaArena();
        ResetDmaController();
        WriteHardwareRegister(D_CTRL, kDmaCtrlEnable);
        data = DmaArenaAlloc(kBlocks * kBlockBytes);
        tags = DmaArenaAlloc(16 * (kBlocks + 1));
        buf = new CViBuf(data, tags, kBlocks, table.data(), int32_t(table.size()));
    }
    void TearDown() override
    {
        buf->DeleteDma();
        delete buf;
        ee::ResetEeKernel();
        ResetDmaController();
        ResetDmaArena();
    }
    // Writes n numbered bytes through the stream callback as one packet.
    int32_t Packet(int32_t n, int64_t pts = -1, int64_t dts = -1)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) bytes[size_t(i)] = uint8_t((written.size() + size_t(i)) * 7 + 1);
        // Handed over in two parts, as a packet across the player's ring's end is.
        const int32_t half = n / 3;
        MpegStreamPacket packet{MpegStreamKind::Video, 0, {bytes.data(), bytes.data() + half}, {half, n - half},
                                pts, dts};
        const int32_t taken = CVideoDecoder::VideoStreamCallback(packet, nullptr);
        if (taken) written.insert(written.end(), bytes.begin(), bytes.end());
        return taken;
    }
    static int32_t Free()
    {
        uint8_t *a, *b;
        int32_t na, nb;
        mpViBuf->FreeArea(&a, &na, &b, &nb);
        return na + nb;
    }
    // What the image unit holds for the decoder now, byte by byte.
    static std::vector<uint8_t> Drain(size_t most)
    {
        std::vector<uint8_t> out;
        while (out.size() < most && IpuAvailableBits() >= 8) {
            out.push_back(uint8_t(IpuShowBits(8)));
            IpuFlushBits(8);
        }
        return out;
    }
};

}  // namespace

TEST_F(ViBufFixture, WriterNeverUsesTheLastTwoBlocksAndTheChainFollowsTheRing)
{
    EXPECT_EQ(Free(), (kBlocks - 2) * kBlockBytes);
    ASSERT_EQ(Packet(3 * kBlockBytes + 100), 1);
    ASSERT_EQ(Packet(3 * kBlockBytes - 100), 1);
    EXPECT_EQ(Free(), 0);
    EXPECT_EQ(Packet(1), 0);  // nothing more, ever, than blocks minus two
    EXPECT_EQ(Drain(1).size(), 0u);  // nothing chained before the decoder asks
    buf->AddDma();
    EXPECT_EQ(buf->BlocksInUse(), kBlocks - 2);
    std::vector<uint8_t> read = Drain(written.size());
    EXPECT_EQ(read, written);
    EXPECT_EQ(ReadHardwareRegister(D4_CHCR) & kChcrStart, 0u);  // ended at the last block given

    // The blocks read are the writer's again; the free area wraps.
    buf->AddDma();
    EXPECT_EQ(buf->ReadBlock(), kBlocks - 2);
    EXPECT_EQ(buf->BlocksInUse(), 0);
    uint8_t *a, *b;
    int32_t na, nb;
    buf->FreeArea(&a, &na, &b, &nb);
    EXPECT_EQ(a, DmaArenaPointer(data + (kBlocks - 2) * kBlockBytes, 1));
    EXPECT_EQ(na, 2 * kBlockBytes);
    EXPECT_EQ(b, DmaArenaPointer(data, 1));
    EXPECT_EQ(nb, (kBlocks - 4) * kBlockBytes);

    const size_t before = written.size();
    ASSERT_EQ(Packet(3 * kBlockBytes + 5), 1);  // across the ring's end
    buf->AddDma();  // three whole blocks join; five bytes wait for their block
    EXPECT_EQ(buf->BlocksInUse(), 3);
    EXPECT_EQ(buf->DataCount(), 3 * kBlockBytes + 5);
    read = Drain(written.size());
    EXPECT_EQ(read, std::vector<uint8_t>(written.begin() + long(before), written.end() - 5));
    buf->Flush();  // the partial block counts whole
    EXPECT_EQ(buf->DataCount(), 4 * kBlockBytes);
    EXPECT_EQ(buf->TotalBytes(), int64_t(written.size()));
}

// Stopped after a picture with the image unit holding quadwords of the
// block before the channel's address (or of the ring's last block, the
// channel already at its first), the restart reads on from the exact byte.
TEST_F(ViBufFixture, RestartAfterStopGoesOnAtTheReadPositionAcrossBlocksAndTheRingsEnd)
{
    ASSERT_EQ(Packet((kBlocks - 2) * kBlockBytes), 1);
    buf->AddDma();
    ASSERT_EQ(Drain(size_t(kBlocks - 2) * kBlockBytes).size(), size_t(kBlocks - 2) * kBlockBytes);
    buf->AddDma();
    const size_t base = written.size();  // the next bytes start in block kBlocks - 2
    ASSERT_EQ(Packet(4 * kBlockBytes), 1);
    buf->AddDma();
    size_t at = 0;  // bytes read of the second packet
    for (size_t to : {size_t(5), size_t(kBlockBytes - 8), size_t(kBlockBytes + 40), size_t(2 * kBlockBytes - 100),
                      size_t(2 * kBlockBytes - 1), size_t(3 * kBlockBytes - 64)}) {
        SCOPED_TRACE(to);
        ASSERT_EQ(Drain(to - at).size(), to - at);
        at = to;
        buf->StopDma();
        EXPECT_FALSE(buf->IsDmaActive());
        WriteHardwareRegister(IPU_CMD, kIpuCommandBclr << 28);  // the unit used for something else
        WriteHardwareRegister(D4_MADR, data);
        buf->RestartDma();
        EXPECT_TRUE(buf->IsDmaActive());
        ASSERT_EQ(Drain(16), std::vector<uint8_t>(written.begin() + long(base + at), written.begin() + long(base + at + 16)));
        at += 16;
    }
    const std::vector<uint8_t> rest = Drain(written.size());
    EXPECT_EQ(rest, std::vector<uint8_t>(written.begin() + long(base + at), written.end()));
}

TEST_F(ViBufFixture, RefusesAPacketLargerThanTheFreeAreaWhole)
{
    ASSERT_EQ(Packet(5 * kBlockBytes), 1);
    const int32_t count = buf->DataCount();
    EXPECT_EQ(Packet(kBlockBytes + 1), 0);
    EXPECT_EQ(buf->DataCount(), count);
    EXPECT_EQ(buf->TotalBytes(), 5 * kBlockBytes);
    EXPECT_EQ(Packet(kBlockBytes), 1);  // offered again, smaller, it fits
}

TEST_F(ViBufFixture, TimestampsAreFoundByTheReadPositionAndAgedAsItPasses)
{
    CLogRecorder log;
    ASSERT_EQ(Packet(100, 3000, 2000), 1);
    ASSERT_EQ(Packet(100, 6000), 1);
    ASSERT_EQ(Packet(1848), 1);  // no time stamps: no entry
    EXPECT_EQ(buf->TimestampCount(), 2);
    buf->AddDma();
    int64_t pts, dts;
    buf->GetTimestamp(&pts, &dts);
    EXPECT_EQ(pts, 3000);
    EXPECT_EQ(dts, 2000);
    Drain(4);
    buf->GetTimestamp(&pts, &dts);  // used once only
    EXPECT_EQ(pts, -1);
    Drain(150 - 4);
    buf->GetTimestamp(&pts, &dts);
    EXPECT_EQ(pts, 6000);
    EXPECT_EQ(dts, -1);

    // The first entry was read past whole: it goes, quietly as it was used.
    ASSERT_EQ(buf->PutTimestamp({12000, -1, 1000, 10}), 1);
    EXPECT_EQ(buf->TimestampCount(), 2);
    EXPECT_FALSE(log.Has(kLogError, "pts is not used"));
    // Read past an entry never looked up: that is said.
    Drain(1200 - 150);
    ASSERT_EQ(buf->PutTimestamp({-1, -1, 0, 0}), 1);  // ages, stores nothing
    EXPECT_EQ(log.Count(kLogError, "ViBuf:viBufModifyPts: pts is not used"), 1u);
    EXPECT_EQ(buf->TimestampCount(), 0);
    buf->GetTimestamp(&pts, &dts);
    EXPECT_EQ(pts, -1);

    for (int64_t i = 0; i < 4; ++i) ASSERT_EQ(buf->PutTimestamp({15000 + i, -1, 2048 + int32_t(i), 1}), 1);
    EXPECT_EQ(buf->PutTimestamp({18000, -1, 2078, 10}), 0);  // full
    EXPECT_FALSE(log.Has(kLogError, "Video: pts buffer overflow"));
    EXPECT_EQ(Packet(10, 18000), 1);  // the bytes are taken all the same
    EXPECT_TRUE(log.Has(kLogError, "Video: pts buffer overflow"));
    EXPECT_EQ(buf->TimestampCount(), 4);
}

TEST(VoBuf, HoldsFiveFramesAndShowsTheOldestFirst)
{
    std::vector<uint8_t> frames(size_t(kVoBufFrames) * kVoBufFrameBytes);
    std::vector<uint8_t> descriptors(size_t(kVoBufFrames) * kVoBufDescriptorBytes, 0xEE);
    CVoBuf* out = GetVoBuf();
    EXPECT_EQ(GetVoBuf(), out);
    out->Setup(frames.data(), descriptors.data(), kVoBufFrames);
    EXPECT_EQ(out->DescriptorStatus(4), 0u);
    EXPECT_TRUE(out->IsEmpty());
    EXPECT_EQ(out->ReadyFrame(), nullptr);
    auto frame = [&](int32_t i) { return reinterpret_cast<uint32_t*>(frames.data() + size_t(i) * kVoBufFrameBytes); };
    for (int32_t i = 0; i < kVoBufFrames; ++i) {
        EXPECT_EQ(out->FreeFrame(), frame(i));
        out->Commit();
        EXPECT_EQ(out->DescriptorStatus(i), kVoBufFrameDecoded);
    }
    EXPECT_TRUE(out->IsFull());
    EXPECT_EQ(out->FreeFrame(), nullptr);
    EXPECT_EQ(out->ReadyFrame(), frame(0));
    out->Release();
    out->Release();
    EXPECT_EQ(out->ReadyFrame(), frame(2));
    EXPECT_EQ(out->FreeFrame(), frame(0));
    out->Commit();
    for (int32_t i = 0; i < 3; ++i) out->Release();
    EXPECT_EQ(out->ReadyFrame(), frame(0));  // the newest, after the wrap
    out->Release();
    out->Release();  // never below empty
    EXPECT_TRUE(out->IsEmpty());
    out->Reset();
    EXPECT_EQ(out->FreeFrame(), frame(0));
    delete out;
    EXPECT_EQ(mpVoBuf, nullptr);
}

TEST(VideoSingletons, ASecondConstructionThrowsOne)
{
    {
        CVoBuf first;
        EXPECT_THROW(CVoBuf second, unsigned);
        EXPECT_EQ(mpVoBuf, &first);
    }
    {
        CVideoDecoder first;
        EXPECT_THROW(CVideoDecoder second, unsigned);
        EXPECT_EQ(GetVideoDecoder(), &first);
    }
    {
        ResetDmaArena();
        SViBufTimestamp table[2];
        const uint32_t data = DmaArenaAlloc(4 * kBlockBytes), tags = DmaArenaAlloc(5 * 16);
        CViBuf first(data, tags, 4, table, 2);
        try {
            CViBuf second(data, tags, 4, table, 2);
            ADD_FAILURE() << "no throw";
        } catch (unsigned value) {
            EXPECT_EQ(value, 1u);
        }
        EXPECT_EQ(mpViBuf, &first);
    }
    EXPECT_EQ(mpViBuf, nullptr);
    ee::ResetEeKernel();
    ResetDmaController();
    ResetDmaArena();
}
