#pragma once
// The movie file: an MPEG-2 program stream of 2048-byte packs, each a pack
// header and one packet (the first pack also holds the system header), a
// padding packet or stuffing filling what the packet leaves. Video goes in
// stream 0xE0; the PCM track in private stream 1 (0xBD) behind the 4-byte
// sub-header 0xA0 0 0 0 (PCM stream 0). Packets are ordered by time: video by
// its pictures' decoding time, audio by the time of its first sample; the
// stream ends with the program end code. Time stamps are in 90 kHz ticks
// from kStartTicks: a video packet in which a picture starts carries that
// picture's presentation time (and its decoding time when they differ),
// every audio packet the presentation time of the sample unit it starts in.
//
// The listing reads a stream through the MPEG library stand-in's own
// demultiplexer, so it shows what the movie player would be handed.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/mpeg/MpegDemux.h"
#include "psstool/PssVideo.h"

namespace psstool {

constexpr int32_t kPackBytes = 2048;
constexpr int64_t kStartTicks = 9000;

// pcm may be empty: a movie without sound.
std::vector<uint8_t> Multiplex(const SVideoStream& video, const std::vector<uint8_t>& pcm);

struct SPacketRecord {
    MpegStreamKind kind;
    int32_t channel;
    int64_t offset;   // of the payload handed over, in the file
    int32_t length;
    int64_t pts, dts; // -1: none
};

struct SListing {
    std::vector<SPacketRecord> packets;
    int64_t size = 0;
    int64_t consumed = 0;  // what the demultiplexer took; the rest is no whole packet
};

// False, with the reason, for a stream too large to hand over at once, and
// for a file that holds no pack header (no program stream at all).
bool ListPackets(const std::vector<uint8_t>& stream, SListing& listing, std::string* error);
// One line a packet, then one line a stream with its packets and bytes.
std::string DescribeListing(const SListing& listing);

}  // namespace psstool
