#pragma once
// A video elementary stream fed to the MPEG stand-in's decoder the way the
// movie feeds it: the stream copied into blocks of the DMA arena, handed to
// the image unit by a channel-4 chain whose end moves on by a block each
// time the decoder runs dry (the no-data callback), and, when asked, the
// channel and the unit stopped and saved before each picture and restored
// after it, as the movie's input buffer does. With `disturb` set, the
// channel and the unit are used for something else while stopped, so only
// what was saved brings the stream back.
//
// The caller resets the DMA arena and controller before making one (the
// feeder takes its blocks from the arena and sets up channel 4).
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/mpeg/DmaArena.h"
#include "platform/mpeg/DmaController.h"
#include "platform/mpeg/Ipu.h"
#include "platform/mpeg/LibMpeg.h"

class CMpegChainFeeder {
public:
    static constexpr uint32_t kDefaultBlockBytes = 2048;

    // blockBytes: a multiple of 16. The arena must have room for the
    // stream's blocks and a tag for each.
    explicit CMpegChainFeeder(const std::vector<uint8_t>& stream, uint32_t blockBytes = kDefaultBlockBytes)
        : blockBytes(blockBytes)
    {
        blocks = uint32_t((stream.size() + blockBytes - 1) / blockBytes);
        data = DmaArenaAlloc(blocks * blockBytes);
        tags = DmaArenaAlloc(16 * blocks);
        if (blocks) {
            std::memset(DmaArenaPointer(data, blocks * blockBytes), 0, blocks * blockBytes);
            std::memset(DmaArenaPointer(tags, 16 * blocks), 0, 16 * blocks);
            std::memcpy(DmaArenaPointer(data, uint32_t(stream.size())), stream.data(), stream.size());
        }
        WriteHardwareRegister(D_CTRL, kDmaCtrlEnable);
        WriteHardwareRegister(D4_QWC, 0);
        WriteHardwareRegister(D4_TADR, tags);
        WriteHardwareRegister(D4_CHCR, kChcrFromMemory | kChcrChainMode);
    }

    // The chain's end moves on by a block and the channel starts again; 0
    // once every block was given.
    int32_t AddBlock()
    {
        ++noData;
        if (given == blocks) return 0;
        if (given > 0) SetTag(given - 1, kDmaTagRef);
        SetTag(given++, kDmaTagRefe);
        const uint32_t chcr = ReadHardwareRegister(D4_CHCR);
        if (!(chcr & kChcrStart)) WriteHardwareRegister(D4_CHCR, chcr | kChcrStart);
        return 1;
    }

    void Stop()
    {
        ++stops;
        Hold(true);
        const uint32_t chcr = ReadHardwareRegister(D4_CHCR);
        WriteHardwareRegister(D4_CHCR, chcr & ~kChcrStart);
        Hold(false);
        saved = {ReadHardwareRegister(D4_MADR), ReadHardwareRegister(D4_QWC), ReadHardwareRegister(D4_TADR),
                 chcr & ~kChcrStart,           ReadHardwareRegister(IPU_BP),  ReadHardwareRegister(IPU_CTRL),
                 (chcr & kChcrStart) != 0};
        if (disturb) {
            WriteHardwareRegister(IPU_CMD, kIpuCommandBclr << 28 | 5);
            WriteHardwareRegister(D4_MADR, data);
            WriteHardwareRegister(D4_QWC, 0);
            WriteHardwareRegister(D4_TADR, tags);
        }
    }

    // What the unit held is read again, from the saved bit pointer on.
    void Restart()
    {
        ++restarts;
        const uint32_t held = IpuBpFifoCount(saved.bp) + IpuBpFifoPointer(saved.bp);
        WriteHardwareRegister(IPU_CMD, kIpuCommandBclr << 28 | IpuBpBitPointer(saved.bp));
        WriteHardwareRegister(D4_MADR, saved.madr - 16 * held);
        WriteHardwareRegister(D4_QWC, saved.qwc + held);
        WriteHardwareRegister(D4_TADR, saved.tadr);
        const bool start = saved.moving || held > 0;
        WriteHardwareRegister(D4_CHCR, saved.chcr | (start ? kChcrStart : 0));
        WriteHardwareRegister(IPU_CTRL, saved.ctrl);
    }

    // The decoder's no-data callback grows the chain; with stopAndRestart,
    // its stop-DMA and restart-DMA callbacks save and restore around every
    // picture.
    void Attach(sceMpeg* mp, bool stopAndRestart)
    {
        sceMpegAddCallback(
            mp, sceMpegCbNodata,
            [](sceMpeg*, sceMpegCbData*, void* f) { return static_cast<CMpegChainFeeder*>(f)->AddBlock(); }, this);
        if (!stopAndRestart) return;
        sceMpegAddCallback(
            mp, sceMpegCbStopDMA,
            [](sceMpeg*, sceMpegCbData*, void* f) {
                static_cast<CMpegChainFeeder*>(f)->Stop();
                return 1;
            },
            this);
        sceMpegAddCallback(
            mp, sceMpegCbRestartDMA,
            [](sceMpeg*, sceMpegCbData*, void* f) {
                static_cast<CMpegChainFeeder*>(f)->Restart();
                return 1;
            },
            this);
    }

    const uint32_t blockBytes;
    uint32_t data = 0, tags = 0, blocks = 0, given = 0;
    int32_t noData = 0, stops = 0, restarts = 0;
    bool disturb = false;

private:
    void SetTag(uint32_t index, uint32_t id)
    {
        const uint64_t tag = MakeDmaTag(id, blockBytes / 16, data + index * blockBytes);
        std::memcpy(DmaArenaPointer(tags + 16 * index, 8), &tag, 8);
    }
    void Hold(bool on)
    {
        const uint32_t e = ReadHardwareRegister(D_ENABLER);
        WriteHardwareRegister(D_ENABLEW, on ? e | kDmaEnableHold : e & ~kDmaEnableHold);
    }

    struct {
        uint32_t madr, qwc, tadr, chcr, bp, ctrl;
        bool moving;
    } saved{};
};
