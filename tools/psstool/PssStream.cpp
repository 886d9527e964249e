#include "psstool/PssStream.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>

#include "psstool/PssAudio.h"

namespace psstool {
namespace {

constexpr int32_t kPackHeaderBytes = 14;
constexpr int32_t kSystemHeaderBytes = 18;     // two streams
constexpr int32_t kPacketHeaderBytes = 9;      // start code, length, flags, header length
constexpr int32_t kMaxStuffing = 5;            // more is a padding packet
constexpr uint32_t kMuxRate = 25200;           // 50-byte units a second: 10.08 Mbit/s
constexpr int64_t kTicksPerPack = int64_t(kPackBytes) * 90000 / (kMuxRate * 50);
constexpr uint8_t kVideoStream = 0xE0;
constexpr uint8_t kPrivateStream1 = 0xBD;
constexpr uint8_t kPaddingStream = 0xBE;
constexpr uint8_t kPcmSubHeader[4] = {0xA0, 0, 0, 0};

void Put(std::vector<uint8_t>& out, std::initializer_list<uint32_t> bytes)
{
    for (uint32_t b : bytes) out.push_back(uint8_t(b));
}

void PutPackHeader(std::vector<uint8_t>& out, int64_t scr)
{
    Put(out, {0, 0, 1, 0xBA});
    Put(out, {0x44 | uint32_t((scr >> 27) & 0x38) | uint32_t((scr >> 28) & 0x03), uint32_t(scr >> 20),
              0x04 | uint32_t((scr >> 12) & 0xF8) | uint32_t((scr >> 13) & 0x03), uint32_t(scr >> 5),
              0x04 | uint32_t((scr << 3) & 0xF8), 0x01});  // extension 0 and the markers
    Put(out, {kMuxRate >> 14, (kMuxRate >> 6) & 0xFF, ((kMuxRate << 2) & 0xFC) | 0x03, 0xF8});
}

void PutSystemHeader(std::vector<uint8_t>& out)
{
    Put(out, {0, 0, 1, 0xBB, 0, kSystemHeaderBytes - 6});
    Put(out, {0x80 | (kMuxRate >> 15), (kMuxRate >> 7) & 0xFF, ((kMuxRate << 1) & 0xFE) | 0x01});
    Put(out, {0x04, 0x21, 0x7F});  // one audio, one video stream; no locks, no rate restriction
    Put(out, {kVideoStream, 0xE0, 232});      // 232 KB video buffer
    Put(out, {kPrivateStream1, 0xE0, 32});    // 32 KB
}

void PutTimestamp(std::vector<uint8_t>& out, uint32_t prefix, int64_t t)
{
    Put(out, {(prefix << 4) | uint32_t((t >> 29) & 0x0E) | 1, uint32_t(t >> 22), uint32_t((t >> 14) & 0xFE) | 1,
              uint32_t(t >> 7), uint32_t((t << 1) & 0xFE) | 1});
}

// One packet taking exactly room bytes: stuffing in its header or a padding
// packet after it fills what the payload leaves.
void PutPacket(std::vector<uint8_t>& out, uint8_t id, int64_t pts, int64_t dts, const uint8_t* sub, int32_t subLength,
               const uint8_t* data, int32_t length, int32_t room)
{
    const int32_t stamps = pts < 0 ? 0 : dts < 0 || dts == pts ? 5 : 10;
    int32_t left = room - (kPacketHeaderBytes + stamps + subLength + length);
    const int32_t stuffing = left <= kMaxStuffing ? left : 0;
    left -= stuffing;
    const int32_t packetLength = 3 + stamps + stuffing + subLength + length;
    Put(out, {0, 0, 1, id, uint32_t(packetLength >> 8), uint32_t(packetLength & 0xFF), 0x81,
              stamps == 0 ? 0u : stamps == 5 ? 0x80u : 0xC0u, uint32_t(stamps + stuffing)});
    if (stamps == 5) PutTimestamp(out, 2, pts);
    if (stamps == 10) {
        PutTimestamp(out, 3, pts);
        PutTimestamp(out, 1, dts);
    }
    out.insert(out.end(), size_t(stuffing), 0xFF);
    out.insert(out.end(), sub, sub + subLength);
    out.insert(out.end(), data, data + length);
    if (left > 0) {
        Put(out, {0, 0, 1, kPaddingStream, uint32_t((left - 6) >> 8), uint32_t((left - 6) & 0xFF)});
        out.insert(out.end(), size_t(left - 6), 0xFF);
    }
}

struct SChunk {
    int32_t length = 0;
    int64_t pts = -1, dts = -1;
    int64_t time = 0;  // for the order of packets
};

struct SPictureTimes {
    int64_t pts, dts;
};

SPictureTimes TimesOf(const SVideoStream& video, size_t coded)
{
    const SCodedPicture& p = video.pictures[coded];
    return {kStartTicks + (p.display + (video.reordered ? 1 : 0)) * kFrameTicks,
            kStartTicks + int64_t(coded) * kFrameTicks};
}

// The next video packet's payload: time stamps when a picture starts in it;
// a picture that would start in the room the stamps take waits for the
// next packet.
SChunk VideoChunk(const SVideoStream& video, int64_t pos, int32_t room)
{
    const int64_t left = int64_t(video.bytes.size()) - pos;
    const int32_t space = room - kPacketHeaderBytes;
    SChunk chunk;
    size_t current = 0;
    while (current + 1 < video.pictures.size() && video.pictures[current + 1].offset <= pos) ++current;
    chunk.time = TimesOf(video, current).dts;
    const auto next = std::find_if(video.pictures.begin(), video.pictures.end(),
                                   [&](const SCodedPicture& p) { return p.offset >= pos; });
    if (next != video.pictures.end() && next->offset < pos + std::min<int64_t>(left, space)) {
        const SPictureTimes t = TimesOf(video, size_t(next - video.pictures.begin()));
        const int32_t stamps = t.pts == t.dts ? 5 : 10;
        if (next->offset < pos + space - stamps) {
            chunk.pts = t.pts;
            chunk.dts = t.dts;
            chunk.length = int32_t(std::min<int64_t>(left, space - stamps));
            return chunk;
        }
        chunk.length = int32_t(next->offset - pos);
        return chunk;
    }
    chunk.length = int32_t(std::min<int64_t>(left, space));
    return chunk;
}

SChunk AudioChunk(const std::vector<uint8_t>& pcm, int64_t pos, int32_t room)
{
    SChunk chunk;
    const int64_t played = std::max<int64_t>(0, pos - kPcmHeaderBytes);
    chunk.pts = chunk.time = kStartTicks + played / kPcmUnitBytes * kPcmUnitSamples * 90000 / kPcmRate;
    chunk.length = int32_t(std::min<int64_t>(int64_t(pcm.size()) - pos, room - kPacketHeaderBytes - 5 - 4));
    return chunk;
}

int32_t Collect(const MpegStreamPacket& packet, void* userData)
{
    auto* listing = static_cast<std::pair<SListing*, const uint8_t*>*>(userData);
    listing->first->packets.push_back(SPacketRecord{packet.kind, packet.channel, packet.data[0] - listing->second,
                                                    packet.length[0] + packet.length[1], packet.pts, packet.dts});
    return 1;
}

}  // namespace

std::vector<uint8_t> Multiplex(const SVideoStream& video, const std::vector<uint8_t>& pcm)
{
    std::vector<uint8_t> out;
    int64_t videoPos = 0, audioPos = 0, scr = 0;
    const int64_t videoSize = int64_t(video.bytes.size()), audioSize = int64_t(pcm.size());
    while (videoPos < videoSize || audioPos < audioSize) {
        const bool first = out.empty();
        const int32_t room = kPackBytes - kPackHeaderBytes - (first ? kSystemHeaderBytes : 0);
        SChunk v, a;
        if (videoPos < videoSize) v = VideoChunk(video, videoPos, room);
        if (audioPos < audioSize) a = AudioChunk(pcm, audioPos, room);
        const bool takeVideo = audioPos >= audioSize || (videoPos < videoSize && v.time <= a.time);
        const SChunk& chunk = takeVideo ? v : a;
        // The clock runs with the packs, a little ahead of the data's time.
        scr = first ? 0 : std::max(scr + kTicksPerPack, chunk.time - kStartTicks);
        PutPackHeader(out, scr);
        if (first) PutSystemHeader(out);
        if (takeVideo) {
            PutPacket(out, kVideoStream, v.pts, v.dts, nullptr, 0, video.bytes.data() + videoPos, v.length, room);
            videoPos += v.length;
        } else {
            PutPacket(out, kPrivateStream1, a.pts, -1, kPcmSubHeader, 4, pcm.data() + audioPos, a.length, room);
            audioPos += a.length;
        }
    }
    Put(out, {0, 0, 1, 0xB9});
    return out;
}

bool ListPackets(const std::vector<uint8_t>& stream, SListing& listing, std::string* error)
{
    listing = SListing{};
    if (stream.size() > size_t(std::numeric_limits<int32_t>::max())) {
        if (error) *error = "larger than 2 GB, too large to demultiplex";
        return false;
    }
    // The demultiplexer skips what is not a start code, so a file that is no
    // stream at all (a text) would read as a few bytes short of a packet.
    static constexpr uint8_t kPackStart[4] = {0, 0, 1, 0xBA};
    if (std::search(stream.begin(), stream.end(), std::begin(kPackStart), std::end(kPackStart)) == stream.end()) {
        if (error) *error = "not a program stream: no pack header (00 00 01 BA) in its " +
                            std::to_string(stream.size()) + " bytes";
        return false;
    }
    listing.size = int64_t(stream.size());
    MpegStreamCallbacks callbacks;
    std::pair<SListing*, const uint8_t*> context{&listing, stream.data()};
    for (MpegStreamKind kind : {MpegStreamKind::Video, MpegStreamKind::Pcm})
        for (int32_t channel = 0; channel < kMpegStreamChannels; ++channel)
            MpegAddStreamCallback(callbacks, kind, channel, Collect, &context);
    const int32_t size = int32_t(stream.size());
    while (listing.consumed < size) {
        const int32_t n = MpegDemuxPssRing(callbacks, stream.data() + listing.consumed, size - int32_t(listing.consumed),
                                           stream.data(), size);
        if (n <= 0) break;
        listing.consumed += n;
    }
    return true;
}

std::string DescribeListing(const SListing& listing)
{
    std::string text;
    char line[160];
    auto stamp = [](int64_t t) { return t < 0 ? std::string("-") : std::to_string(t); };
    int64_t packets[2][kMpegStreamChannels] = {}, bytes[2][kMpegStreamChannels] = {};
    for (const SPacketRecord& p : listing.packets) {
        const int32_t k = p.kind == MpegStreamKind::Video ? 0 : 1;
        std::snprintf(line, sizeof line, "%-5s %2" PRId32 "  offset %10" PRId64 "  length %5" PRId32 "  pts %s  dts %s\n",
                      k == 0 ? "video" : "pcm", p.channel, p.offset, p.length, stamp(p.pts).c_str(),
                      stamp(p.dts).c_str());
        text += line;
        ++packets[k][p.channel];
        bytes[k][p.channel] += p.length;
    }
    for (int32_t k = 0; k < 2; ++k)
        for (int32_t channel = 0; channel < kMpegStreamChannels; ++channel)
            if (packets[k][channel] > 0) {
                std::snprintf(line, sizeof line, "%s %" PRId32 ": %" PRId64 " packets, %" PRId64 " bytes\n",
                              k == 0 ? "video" : "pcm", channel, packets[k][channel], bytes[k][channel]);
                text += line;
            }
    return text;
}

}  // namespace psstool
