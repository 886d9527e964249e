#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/mpeg/MpegDemux.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// An MPEG-2 pack header with two stuffing bytes.
Bytes Pack()
{
    return {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xFA, 0xFF, 0xFF};
}

// A packet of stream id with an MPEG-2 header holding the given time-stamp
// bytes (5 for a PTS, 10 for PTS and DTS) and the payload.
Bytes Packet(uint8_t id, const Bytes &stamps, const Bytes &payload)
{
    uint8_t flags = stamps.size() == 10 ? 0xC0 : stamps.size() == 5 ? 0x80 : 0;
    size_t length = 3 + stamps.size() + payload.size();
    Bytes out = {0, 0, 1, id, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0x81, flags,
                 static_cast<uint8_t>(stamps.size())};
    return Cat({out, stamps, payload});
}

// Time stamps written out: PTS 1, and PTS 0x1FFFFFFFF with DTS 1.
const Bytes kPtsOne = {0x21, 0x00, 0x01, 0x00, 0x03};
const Bytes kPtsMaxDtsOne = {0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0x11, 0x00, 0x01, 0x00, 0x03};

struct Seen {
    MpegStreamKind kind;
    int32_t channel;
    Bytes bytes;
    int32_t parts;
    int64_t pts;
    int64_t dts;
};

struct Recorder {
    std::vector<Seen> seen;
    int calls = 0;
    int refuseCall = -1;  // the call (counted from 0) that refuses its packet

    static int32_t Take(const MpegStreamPacket &p, void *user)
    {
        auto *self = static_cast<Recorder *>(user);
        if (self->calls++ == self->refuseCall)
            return 0;
        Bytes bytes(p.data[0], p.data[0] + p.length[0]);
        if (p.length[1] > 0)
            bytes.insert(bytes.end(), p.data[1], p.data[1] + p.length[1]);
        self->seen.push_back({p.kind, p.channel, bytes, p.length[1] > 0 ? 2 : 1, p.pts, p.dts});
        return 1;
    }
};

struct MpegDemuxFixture : testing::Test {
    MpegStreamCallbacks callbacks;
    Recorder recorder;
    Bytes ring = Bytes(256, 0xEE);

    void SetUp() override
    {
        ASSERT_EQ(MpegAddStreamCallback(callbacks, MpegStreamKind::Video, 0, &Recorder::Take, &recorder), 0);
        ASSERT_EQ(MpegAddStreamCallback(callbacks, MpegStreamKind::Pcm, 0, &Recorder::Take, &recorder), 0);
    }

    // Places the stream in the ring at offset (wrapping) and demultiplexes
    // count bytes of it from skip on.
    int32_t Demux(const Bytes &stream, size_t offset, size_t skip = 0, int32_t count = -1)
    {
        for (size_t i = 0; i < stream.size(); ++i)
            ring[(offset + i) % ring.size()] = stream[i];
        int32_t n = count < 0 ? static_cast<int32_t>(stream.size() - skip) : count;
        return MpegDemuxPssRing(callbacks, ring.data() + (offset + skip) % ring.size(), n, ring.data(),
                                static_cast<int32_t>(ring.size()));
    }
};

}  // namespace

TEST_F(MpegDemuxFixture, DeliversVideoAndPcmPayloadsWithTimeStamps)
{
    Bytes pcm = {0xA0, 0x01, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44};
    Bytes stream = Cat({Pack(),
                        {0, 0, 1, 0xBB, 0, 3, 1, 2, 3},  // system header
                        Packet(0xE0, kPtsMaxDtsOne, {0, 0, 1, 0xB3, 9}),
                        Packet(0xBD, kPtsOne, pcm),
                        Packet(0xBD, {}, {0x80, 1, 2, 3}),   // not PCM
                        Packet(0xE1, {}, {7, 7}),            // no callback
                        {0, 0, 1, 0xBE, 0, 2, 0xFF, 0xFF},   // padding
                        Packet(0xE0, {}, {5, 6}),
                        {0, 0, 1, 0xB9}});
    ASSERT_EQ(Demux(stream, 0), static_cast<int32_t>(stream.size()));
    ASSERT_EQ(recorder.seen.size(), 3u);
    EXPECT_EQ(recorder.seen[0].kind, MpegStreamKind::Video);
    EXPECT_EQ(recorder.seen[0].bytes, (Bytes{0, 0, 1, 0xB3, 9}));
    EXPECT_EQ(recorder.seen[0].pts, 0x1FFFFFFFFll);
    EXPECT_EQ(recorder.seen[0].dts, 1);
    EXPECT_EQ(recorder.seen[1].kind, MpegStreamKind::Pcm);
    EXPECT_EQ(recorder.seen[1].channel, 0);
    EXPECT_EQ(recorder.seen[1].bytes, pcm);  // with its sub-header
    EXPECT_EQ(recorder.seen[1].pts, 1);
    EXPECT_EQ(recorder.seen[1].dts, -1);
    EXPECT_EQ(recorder.seen[2].bytes, (Bytes{5, 6}));
    EXPECT_EQ(recorder.seen[2].pts, -1);
}

TEST_F(MpegDemuxFixture, PayloadAcrossTheRingsEndArrivesInTwoParts)
{
    Bytes payload;
    for (int i = 0; i < 40; ++i)
        payload.push_back(static_cast<uint8_t>(i));
    Bytes stream = Cat({Pack(), Packet(0xE0, kPtsOne, payload)});
    // The payload starts 16 + 14 bytes in; the ring ends 20 bytes into it.
    ASSERT_EQ(Demux(stream, ring.size() - 50), static_cast<int32_t>(stream.size()));
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].parts, 2);
    EXPECT_EQ(recorder.seen[0].bytes, payload);
    EXPECT_EQ(recorder.seen[0].pts, 1);
}

TEST_F(MpegDemuxFixture, RefusedPacketIsOfferedAgainByTheNextCall)
{
    Bytes first = Cat({Pack(), Packet(0xE0, {}, {1})});
    Bytes stream = Cat({first, Packet(0xE0, {}, {2}), Packet(0xE0, {}, {3})});
    recorder.refuseCall = 1;
    int32_t used = Demux(stream, 0);
    EXPECT_EQ(used, static_cast<int32_t>(first.size()));
    ASSERT_EQ(recorder.seen.size(), 1u);
    int32_t rest = Demux(stream, 0, used);
    EXPECT_EQ(used + rest, static_cast<int32_t>(stream.size()));
    ASSERT_EQ(recorder.seen.size(), 3u);
    EXPECT_EQ(recorder.seen[1].bytes, Bytes{2});
    EXPECT_EQ(recorder.seen[2].bytes, Bytes{3});
}

TEST_F(MpegDemuxFixture, SkipsGarbageBetweenPacksAndBrokenHeaders)
{
    Bytes broken = {0, 0, 1, 0xE0, 0, 4, 0x81, 0x80, 0x20, 0};  // header longer than the packet
    Bytes stream = Cat({Pack(), Packet(0xE0, {}, {1}),
                        {0x12, 0, 0, 1, 0x00, 0, 0, 1, 0xB3, 0x77},  // garbage, with picture-level start codes
                        broken, Pack(), Packet(0xE0, {}, {2}),
                        {0, 0, 1, 0xBA, 0x99},                         // neither kind of pack
                        Packet(0xE0, {}, {3})});
    ASSERT_EQ(Demux(stream, 0), static_cast<int32_t>(stream.size()));
    ASSERT_EQ(recorder.seen.size(), 3u);
    EXPECT_EQ(recorder.seen[0].bytes, Bytes{1});
    EXPECT_EQ(recorder.seen[1].bytes, Bytes{2});
    EXPECT_EQ(recorder.seen[2].bytes, Bytes{3});
}

TEST_F(MpegDemuxFixture, IncompletePacketWaitsForMoreData)
{
    Bytes head = Cat({Pack(), Packet(0xE0, {}, {1})});
    Bytes stream = Cat({head, Packet(0xE0, {}, {2, 2, 2, 2})});
    for (int32_t cut = 1; cut < static_cast<int32_t>(stream.size() - head.size()); ++cut) {
        recorder.seen.clear();
        EXPECT_EQ(Demux(stream, 0, 0, static_cast<int32_t>(stream.size()) - cut), static_cast<int32_t>(head.size()))
            << "cut " << cut;
        EXPECT_EQ(recorder.seen.size(), 1u) << "cut " << cut;
    }
    // Trailing garbage is consumed but for three bytes that may begin a start code.
    recorder.seen.clear();
    EXPECT_EQ(Demux(Bytes{9, 9, 9, 9, 9, 0, 0}, 0), 4);
}

TEST_F(MpegDemuxFixture, ReadsMpeg1PacksAndPacketHeaders)
{
    Bytes pack1 = {0, 0, 1, 0xBA, 0x21, 0, 1, 0, 1, 0x80, 0, 1};
    // Stuffing, buffer size, then PTS and DTS; then one with no time stamp.
    Bytes withStamps = {0, 0, 1, 0xE0, 0, 15, 0xFF, 0xFF, 0x40, 0x20, 0x31, 0, 1, 0, 3, 0x11, 0, 1, 0, 3, 0xAB};
    Bytes bare = {0, 0, 1, 0xE0, 0, 2, 0x0F, 0xCD};
    Bytes stream = Cat({pack1, withStamps, bare});
    ASSERT_EQ(Demux(stream, 0), static_cast<int32_t>(stream.size()));
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0].bytes, Bytes{0xAB});
    EXPECT_EQ(recorder.seen[0].pts, 1);
    EXPECT_EQ(recorder.seen[0].dts, 1);
    EXPECT_EQ(recorder.seen[1].bytes, Bytes{0xCD});
    EXPECT_EQ(recorder.seen[1].pts, -1);
}

TEST_F(MpegDemuxFixture, RefusesDataOutsideTheRingAndBadRegistrations)
{
    int32_t size = static_cast<int32_t>(ring.size());
    EXPECT_EQ(MpegDemuxPssRing(callbacks, ring.data() + size, 4, ring.data(), size), -1);
    EXPECT_EQ(MpegDemuxPssRing(callbacks, ring.data(), size + 1, ring.data(), size), -1);
    EXPECT_EQ(MpegDemuxPssRing(callbacks, ring.data(), -1, ring.data(), size), -1);
    EXPECT_EQ(MpegDemuxPssRing(callbacks, ring.data(), 0, ring.data(), size), 0);
    EXPECT_EQ(MpegAddStreamCallback(callbacks, MpegStreamKind::Video, kMpegStreamChannels, &Recorder::Take, nullptr),
              -1);
    EXPECT_EQ(MpegAddStreamCallback(callbacks, MpegStreamKind::Pcm, -1, &Recorder::Take, nullptr), -1);
}
