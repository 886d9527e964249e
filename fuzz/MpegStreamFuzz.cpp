// Movie files come from outside the program: any bytes are read as a
// program stream through a small ring by the MPEG stand-in's demultiplexer,
// whose video packets feed its decoder, or straight as a video elementary
// stream handed to the decoder a quadword at a time when it asks for data.
// The demultiplexer must only hand over bytes inside the ring, every call
// must return, and no sanitizer reports (the decoder writes only its work
// area and the frame).
//
// Input: byte 0 bit 0 picks the form (0 program stream, 1 elementary
// stream); the rest is the stream. An end code follows it either way.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/mpeg/LibMpeg.h"

namespace mpegstreamfuzz {

namespace {

constexpr int32_t kRingSize = 4096;
constexpr int32_t kMaxPictures = 64;

struct Feed {
    sceMpeg *mp;
    const uint8_t *ring;
    const uint8_t *data = nullptr;
    size_t size = 0;
    size_t at = 0;
};

int32_t TakeVideo(const MpegStreamPacket &packet, void *user)
{
    auto *feed = static_cast<Feed *>(user);
    for (int32_t part = 0; part < 2; ++part) {
        if (packet.length[part] < 0 || packet.length[part] > kRingSize)
            __builtin_trap();
        if (packet.length[part] > 0 &&
            (packet.data[part] < feed->ring || packet.data[part] + packet.length[part] > feed->ring + kRingSize))
            __builtin_trap();
        MpegFeedDecoder(feed->mp, packet.data[part], packet.length[part]);
    }
    return 1;
}

int32_t TakePcm(const MpegStreamPacket &packet, void *user)
{
    auto *feed = static_cast<Feed *>(user);
    for (int32_t part = 0; part < 2; ++part)
        if (packet.length[part] > 0 &&
            (packet.data[part] < feed->ring || packet.data[part] + packet.length[part] > feed->ring + kRingSize))
            __builtin_trap();
    // Refuse every other packet, so that one is offered again.
    return (packet.length[0] & 1) == 0 ? 1 : 0;
}

// The decoder's no-data callback: the next quadword of an elementary stream.
int32_t NextQuadword(sceMpeg *mp, sceMpegCbData *, void *user)
{
    auto *feed = static_cast<Feed *>(user);
    if (feed->at >= feed->size)
        return 0;
    size_t n = std::min<size_t>(16, feed->size - feed->at);
    MpegFeedDecoder(mp, feed->data + feed->at, static_cast<int32_t>(n));
    feed->at += n;
    return 1;
}

// Copies the program stream into the ring a piece at a time (across its
// end) and demultiplexes what the ring holds.
void Demultiplex(Feed &feed, std::vector<uint8_t> &ring, const uint8_t *data, size_t size)
{
    int32_t start = 0;
    int32_t held = 0;
    size_t read = 0;
    for (int32_t round = 0; round < 100000; ++round) {
        while (held < kRingSize && read < size) {
            ring[static_cast<size_t>((start + held) % kRingSize)] = data[read++];
            ++held;
        }
        if (held == 0)
            return;
        int32_t used = sceMpegDemuxPssRing(feed.mp, ring.data() + start, held, ring.data(), kRingSize);
        if (used < 0 || used > held)
            __builtin_trap();
        if (used == 0) {
            // A packet that never completes or is refused: drop a byte.
            if (read >= size || held == kRingSize)
                used = 1;
            else
                continue;
        }
        start = (start + used) % kRingSize;
        held -= used;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    static std::vector<uint8_t> work(kMpegWorkAreaSize);
    static std::vector<uint32_t> frame(kMpegFrameWidth * kMpegFrameHeight);
    sceMpegInit();
    sceMpeg mp;
    if (sceMpegCreate(&mp, work.data(), kMpegWorkAreaSize) != 0)
        __builtin_trap();
    std::vector<uint8_t> ring(kRingSize);
    Feed feed{&mp, ring.data()};
    const uint8_t end[] = {0, 0, 1, 0xB7};
    std::vector<uint8_t> stream;
    if ((data[0] & 1) == 0) {
        sceMpegAddStrCallback(&mp, MpegStreamKind::Video, 0, TakeVideo, &feed);
        sceMpegAddStrCallback(&mp, MpegStreamKind::Pcm, 0, TakePcm, &feed);
        Demultiplex(feed, ring, data + 1, size - 1);
        MpegFeedDecoder(&mp, end, 4);
    } else {
        stream.assign(data + 1, data + size);
        stream.insert(stream.end(), end, end + 4);
        feed.data = stream.data();
        feed.size = stream.size();
        sceMpegAddCallback(&mp, sceMpegCbNodata, NextQuadword, &feed);
    }
    for (int32_t n = 0; n < kMaxPictures; ++n)
        if (sceMpegGetPicture(&mp, frame.data(), kMpegFrameMacroblocks) != 0)
            break;
    sceMpegIsEnd(&mp);
    sceMpegIsRefBuffEmpty(&mp);
    sceMpegDelete(&mp);
    return 0;
}

}  // namespace mpegstreamfuzz
