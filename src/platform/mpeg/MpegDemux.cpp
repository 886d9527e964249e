#include "platform/mpeg/MpegDemux.h"

#include <cstddef>

namespace {

constexpr uint8_t kEndCode = 0xB9;
constexpr uint8_t kPackStart = 0xBA;
constexpr uint8_t kPrivateStream1 = 0xBD;
constexpr uint8_t kFirstVideoStream = 0xE0;
constexpr uint8_t kFirstPcmSubStream = 0xA0;
// Stuffing bytes allowed before an MPEG-1 packet header.
constexpr int32_t kMaxMpeg1Stuffing = 16;

// count bytes of a ring read from start onwards, across the ring's end.
struct RingView {
    const uint8_t *base;
    int64_t size;
    int64_t start;
    int32_t count;

    uint8_t At(int32_t i) const { return base[(start + i) % size]; }
    const uint8_t *Address(int32_t i) const { return base + (start + i) % size; }
    bool IsSystemStartCode(int32_t i) const
    {
        return count - i >= 4 && At(i) == 0 && At(i + 1) == 0 && At(i + 2) == 1 && At(i + 3) >= kEndCode;
    }
};

int64_t ReadTimeStamp(const RingView &ring, int32_t i)
{
    return (static_cast<int64_t>((ring.At(i) >> 1) & 7) << 30) | (static_cast<int64_t>(ring.At(i + 1)) << 22) |
           (static_cast<int64_t>(ring.At(i + 2) >> 1) << 15) | (static_cast<int64_t>(ring.At(i + 3)) << 7) |
           (ring.At(i + 4) >> 1);
}

// The header of a stream packet of total bytes at pos: where its payload
// starts (relative to pos) and its time stamps. False when the header does
// not parse or does not fit the packet.
bool ParsePacketHeader(const RingView &ring, int32_t pos, int32_t total, int32_t &payload, int64_t &pts,
                       int64_t &dts)
{
    pts = -1;
    dts = -1;
    int32_t i = 6;
    if (i >= total)
        return false;
    if ((ring.At(pos + i) & 0xC0) == 0x80) {
        // MPEG-2 packet header: flags, header data length, optional fields.
        if (total < 9)
            return false;
        uint8_t flags = ring.At(pos + 7) >> 6;
        int32_t headerLength = ring.At(pos + 8);
        payload = 9 + headerLength;
        if (payload > total || flags == 1)
            return false;
        if (flags >= 2) {
            if (headerLength < (flags == 3 ? 10 : 5))
                return false;
            pts = ReadTimeStamp(ring, pos + 9);
            if (flags == 3)
                dts = ReadTimeStamp(ring, pos + 14);
        }
        return true;
    }
    // MPEG-1 packet header: stuffing, buffer size, time stamps.
    int32_t stuffing = 0;
    while (i < total && ring.At(pos + i) == 0xFF) {
        if (++stuffing > kMaxMpeg1Stuffing)
            return false;
        ++i;
    }
    if (i < total && (ring.At(pos + i) & 0xC0) == 0x40)
        i += 2;
    if (i >= total)
        return false;
    uint8_t marker = ring.At(pos + i);
    if ((marker & 0xF0) == 0x20) {
        if (i + 5 > total)
            return false;
        pts = ReadTimeStamp(ring, pos + i);
        i += 5;
    } else if ((marker & 0xF0) == 0x30) {
        if (i + 10 > total)
            return false;
        pts = ReadTimeStamp(ring, pos + i);
        dts = ReadTimeStamp(ring, pos + i + 5);
        i += 10;
    } else if (marker == 0x0F) {
        i += 1;
    } else {
        return false;
    }
    payload = i;
    return true;
}

enum class Step { Consumed, Garbage, NeedMore, Refused };

// Handles the stream packet of total bytes at pos.
Step HandlePacket(const MpegStreamCallbacks &callbacks, const RingView &ring, int32_t pos, int32_t total)
{
    uint8_t id = ring.At(pos + 3);
    bool video = id >= kFirstVideoStream && id < kFirstVideoStream + kMpegStreamChannels;
    if (!video && id != kPrivateStream1)
        return Step::Consumed;
    int32_t payload = 0;
    int64_t pts = -1;
    int64_t dts = -1;
    if (!ParsePacketHeader(ring, pos, total, payload, pts, dts))
        return Step::Garbage;
    if (payload >= total)
        return Step::Consumed;  // nothing to hand over
    MpegStreamKind kind = MpegStreamKind::Video;
    int32_t channel = id - kFirstVideoStream;
    if (!video) {
        uint8_t subStream = ring.At(pos + payload);
        if (subStream < kFirstPcmSubStream || subStream >= kFirstPcmSubStream + kMpegStreamChannels)
            return Step::Consumed;
        kind = MpegStreamKind::Pcm;
        channel = subStream - kFirstPcmSubStream;
    }
    int32_t k = static_cast<int32_t>(kind);
    MpegStreamCallback callback = callbacks.callback[k][channel];
    if (callback == nullptr)
        return Step::Consumed;

    MpegStreamPacket packet{kind, channel, {nullptr, nullptr}, {0, 0}, pts, dts};
    int32_t length = total - payload;
    int64_t offset = (ring.start + pos + payload) % ring.size;
    int32_t first = static_cast<int32_t>(ring.size - offset < length ? ring.size - offset : length);
    packet.data[0] = ring.Address(pos + payload);
    packet.length[0] = first;
    if (first < length) {
        packet.data[1] = ring.base;
        packet.length[1] = length - first;
    }
    return callback(packet, callbacks.userData[k][channel]) != 0 ? Step::Consumed : Step::Refused;
}

}  // namespace

int32_t MpegAddStreamCallback(MpegStreamCallbacks &callbacks, MpegStreamKind kind, int32_t channel,
                              MpegStreamCallback callback, void *userData)
{
    int32_t k = static_cast<int32_t>(kind);
    if (k < 0 || k > 1 || channel < 0 || channel >= kMpegStreamChannels)
        return -1;
    callbacks.callback[k][channel] = callback;
    callbacks.userData[k][channel] = callback != nullptr ? userData : nullptr;
    return 0;
}

int32_t MpegDemuxPssRing(const MpegStreamCallbacks &callbacks, const uint8_t *data, int32_t count,
                         const uint8_t *ringBase, int32_t ringSize)
{
    if (ringBase == nullptr || data == nullptr || ringSize <= 0 || count < 0 || count > ringSize)
        return -1;
    auto base = reinterpret_cast<std::uintptr_t>(ringBase);
    auto at = reinterpret_cast<std::uintptr_t>(data);
    if (at < base || at - base >= static_cast<std::uintptr_t>(ringSize))
        return -1;
    RingView ring{ringBase, ringSize, static_cast<int64_t>(at - base), count};

    int32_t pos = 0;
    while (count - pos >= 4) {
        if (!ring.IsSystemStartCode(pos)) {
            // Garbage: on to the next start code. The last three bytes may
            // begin one, so they wait for more data.
            int32_t next = pos + 1;
            while (next < count && !ring.IsSystemStartCode(next))
                ++next;
            pos = next < count ? next : (count - 3 > pos ? count - 3 : pos + 1);
            continue;
        }
        uint8_t id = ring.At(pos + 3);
        if (id == kEndCode) {
            pos += 4;
            continue;
        }
        int32_t total = 0;
        if (id == kPackStart) {
            if (count - pos < 5)
                break;
            uint8_t mode = ring.At(pos + 4);
            if ((mode & 0xC0) == 0x40) {
                if (count - pos < 14)
                    break;
                total = 14 + (ring.At(pos + 13) & 7);
            } else if ((mode & 0xF0) == 0x20) {
                total = 12;
            } else {
                ++pos;  // not a pack header after all
                continue;
            }
        } else {
            if (count - pos < 6)
                break;
            total = 6 + ((ring.At(pos + 4) << 8) | ring.At(pos + 5));
        }
        if (total > ringSize) {
            ++pos;  // can never fit the ring: not a real packet
            continue;
        }
        if (count - pos < total)
            break;
        if (id == kPackStart) {
            pos += total;
            continue;
        }
        Step step = HandlePacket(callbacks, ring, pos, total);
        if (step == Step::Refused)
            break;
        pos += step == Step::Garbage ? 1 : total;
    }
    return pos;
}
