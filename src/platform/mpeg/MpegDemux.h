#pragma once
// The MPEG library stand-in's program-stream demultiplexer. It walks the
// packs of a program stream held in a ring buffer and hands each elementary
// stream packet whose stream has a callback to that callback:
// - video stream n: packets of stream ID 0xE0 + n, their payload;
// - PCM stream n: private-stream-1 packets (ID 0xBD) whose first payload
//   byte is 0xA0 + n, handed over from that byte on (its 4-byte sub-header
//   included).
// Packs, system headers, padding and packets of streams without a callback
// are passed over. Movie files come from outside the program, so every
// length is checked against the data given, bytes that cannot be parsed are
// skipped up to the next start code, and a callback is only ever handed
// bytes inside the ring: a payload that runs across the ring's end comes in
// two parts.
#include <cstdint>

enum class MpegStreamKind : int32_t {
    Video = 0,
    Pcm = 1,
};

// Number of channels per stream kind.
constexpr int32_t kMpegStreamChannels = 16;

// What a stream callback is handed: the payload in one or two parts (the
// second non-empty only when the payload wraps around the ring) and the
// packet's time stamps in 90 kHz units, -1 when the packet has none.
struct MpegStreamPacket {
    MpegStreamKind kind;
    int32_t channel;
    const uint8_t *data[2];
    int32_t length[2];
    int64_t pts;
    int64_t dts;
};

// A stream callback answers non-zero when it took the packet. A packet it
// refuses ends the call; it is offered again by the next call, which starts
// at that packet.
using MpegStreamCallback = int32_t (*)(const MpegStreamPacket &packet, void *userData);

// The stream callbacks of one decoder, by kind and channel.
struct MpegStreamCallbacks {
    MpegStreamCallback callback[2][kMpegStreamChannels] = {};
    void *userData[2][kMpegStreamChannels] = {};
};

// Registers (or, with a null callback, removes) the callback of a stream.
// Answers 0, or -1 for an unknown kind or a channel out of range.
int32_t MpegAddStreamCallback(MpegStreamCallbacks &callbacks, MpegStreamKind kind, int32_t channel,
                              MpegStreamCallback callback, void *userData);

// Demultiplexes count bytes starting at data, which lies inside the ring of
// ringSize bytes at ringBase and may run across its end. Answers the bytes
// consumed: whole packs, packets and skipped garbage, up to a packet that is
// not complete yet or that its callback refused; -1 when data is not inside
// the ring or count is negative or larger than the ring.
int32_t MpegDemuxPssRing(const MpegStreamCallbacks &callbacks, const uint8_t *data, int32_t count,
                         const uint8_t *ringBase, int32_t ringSize);
