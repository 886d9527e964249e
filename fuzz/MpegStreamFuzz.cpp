// Movie files come from outside the program: any bytes are read as a
// program stream through a small ring by the MPEG stand-in's demultiplexer,
// whose video packets make the video stream, or straight as a video
// elementary stream. Either way the video reaches the decoder the way the
// movie hands it over: in blocks of the DMA arena, through a channel-4 chain
// into the image unit that grows a block each time the decoder runs dry,
// with the channel and the unit stopped, saved, disturbed and restored around
// every picture. The demultiplexer must only hand over bytes inside the
// ring, every call must return, and no sanitizer reports (the decoder
// writes only its work area and the frame, the model only the arena), and
// the pictures must be those the same video gives when handed over from
// memory.
//
// Input: byte 0 bit 0 picks the form (0 program stream, 1 elementary
// stream); bit 1 set feeds the chain without the stop and restart around
// pictures. The rest is the stream. An end code follows it either way.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/mpeg/DmaArena.h"
#include "platform/mpeg/DmaController.h"
#include "platform/mpeg/LibMpeg.h"
#include "support/MpegChainFeeder.h"

namespace mpegstreamfuzz {

namespace {

constexpr int32_t kRingSize = 4096;
constexpr int32_t kMaxPictures = 64;
// Small blocks: a picture spans many, so the chain grows, runs dry and is
// restarted part-way through pictures and quadwords.
constexpr uint32_t kChainBlock = 64;

struct Feed {
    sceMpeg *mp;
    const uint8_t *ring;
    std::vector<uint8_t> video;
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
        if (packet.length[part] > 0)
            feed->video.insert(feed->video.end(), packet.data[part], packet.data[part] + packet.length[part]);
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

// Every picture's frame as a hash, then the answer that ended the decode.
std::vector<uint64_t> Pictures(sceMpeg &mp, std::vector<uint32_t> &frame)
{
    std::fill(frame.begin(), frame.end(), 0u);
    std::vector<uint64_t> out;
    for (int32_t n = 0; n < kMaxPictures; ++n) {
        const int32_t result = sceMpegGetPicture(&mp, frame.data(), kMpegFrameMacroblocks);
        if (result != 0) {
            out.push_back(~uint64_t(0) - uint32_t(result));
            break;
        }
        uint64_t hash = 14695981039346656037u;
        for (uint32_t pixel : frame)
            hash = (hash ^ pixel) * 1099511628211u;
        out.push_back(hash);
    }
    sceMpegIsEnd(&mp);
    sceMpegIsRefBuffEmpty(&mp);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    static std::vector<uint8_t> work(kMpegWorkAreaSize);
    static std::vector<uint32_t> frame(kMpegFrameWidth * kMpegFrameHeight);
    ResetDmaArena();
    ResetDmaController();
    sceMpegInit();
    sceMpeg mp;
    if (sceMpegCreate(&mp, work.data(), kMpegWorkAreaSize) != 0)
        __builtin_trap();
    std::vector<uint8_t> ring(kRingSize);
    Feed feed{&mp, ring.data(), {}};
    if ((data[0] & 1) == 0) {
        sceMpegAddStrCallback(&mp, MpegStreamKind::Video, 0, TakeVideo, &feed);
        sceMpegAddStrCallback(&mp, MpegStreamKind::Pcm, 0, TakePcm, &feed);
        Demultiplex(feed, ring, data + 1, size - 1);
    } else {
        feed.video.assign(data + 1, data + size);
    }
    const uint8_t end[] = {0, 0, 1, 0xB7};
    feed.video.insert(feed.video.end(), end, end + 4);
    std::vector<uint64_t> chained;
    {
        CMpegChainFeeder chain(feed.video, kChainBlock);
        const bool stopAndRestart = (data[0] & 2) == 0;
        chain.disturb = stopAndRestart;
        chain.Attach(&mp, stopAndRestart);
        chained = Pictures(mp, frame);
    }
    sceMpegDelete(&mp);
    ResetDmaController();
    ResetDmaArena();

    // The same bytes handed over from memory give the same pictures: the
    // chain, the unit and the restarts lose, repeat and reorder nothing.
    if (sceMpegCreate(&mp, work.data(), kMpegWorkAreaSize) != 0)
        __builtin_trap();
    MpegFeedDecoder(&mp, feed.video.data(), static_cast<int32_t>(feed.video.size()));
    if (Pictures(mp, frame) != chained)
        __builtin_trap();
    sceMpegDelete(&mp);
    return 0;
}

}  // namespace mpegstreamfuzz
