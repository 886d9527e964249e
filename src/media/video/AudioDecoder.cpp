#include "media/video/AudioDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/Log.h"
#include "media/audioclient/ZOVAudio.h"
#include "platform/kernel/EeKernel.h"
#include "platform/sif/IopBoot.h"
#include "platform/sif/SifCmd.h"
#include "platform/sound/LibSdr.h"
#include "platform/sound/SdrDrv.h"
#include "platform/sound/SoundRegisters.h"

CAudioDecoder* mpAudioDecoder = nullptr;

namespace {

constexpr std::align_val_t kAudioAlignment{64};
constexpr float kFallbackVolume = 0.7f;

// One SIF DMA transfer into I/O-processor memory, waited for.
void SendPiece(const uint8_t* source, uint32_t iopAddress, int32_t bytes)
{
    ee::FlushCache(0);
    SifDmaTransfer transfer{source, iopAddress, bytes, 0};
    const uint32_t id = sceSifSetDma(&transfer, 1);
    if (id == 0) return;
    while (sceSifDmaStat(id) >= 0) {
    }
}

int32_t Units(int32_t bytes) { return bytes / kAudioSendUnit * kAudioSendUnit; }

}  // namespace

CAudioDecoder* GetAudioDecoder()
{
    if (!mpAudioDecoder) {
        new (std::nothrow) CAudioDecoder;
        ZOV_ASSERT(mpAudioDecoder, "AudioDecoder");
    }
    return mpAudioDecoder;
}

CAudioDecoder::CAudioDecoder()
{
    if (mpAudioDecoder) throw 1u;
    mpAudioDecoder = this;
}

CAudioDecoder::~CAudioDecoder()
{
    if (mpZero || mIopRing || mIopZero) Release();
    mpAudioDecoder = nullptr;
}

int32_t CAudioDecoder::audioDecCreate(uint8_t* buffer, int32_t ringSize, int32_t iopSize)
{
    mState = kWaitingForHeader;
    mHeaderCount = 0;
    mpRing = buffer;
    mRingSize = ringSize;
    mRingWrite = mRingCount = 0;
    mBytesReceived = 0;
    mIopSize = iopSize;
    mIopWrite = 0;
    mPlayOffset = 0;
    mIopSent = 0;

    mpZero = static_cast<uint8_t*>(::operator new(kAudioZeroBytes, kAudioAlignment, std::nothrow));
    if (!mpZero) {
        LogString("CAudioDecoder::audioDecCreate Cannot Alloc ZERO buffer", kLogError);
        return 0;
    }
    mIopRing = sceSifAllocIopHeap(uint32_t(iopSize));
    if (!mIopRing) {
        LogString("Cannot allocate IOP memory", kLogError);
        return 0;
    }
    mIopZero = sceSifAllocIopHeap(kAudioZeroBytes);
    if (!mIopZero) {
        LogString("Cannot allocate IOP Memory for AV Stream", kLogError);
        return 0;
    }
    std::memset(mpZero, 0, kAudioZeroBytes);
    SendPiece(mpZero, mIopZero, kAudioZeroBytes);
    ClearSoundMemory();
    return 1;
}

void CAudioDecoder::ClearSoundMemory() { ZOVAL_spu_write(kAudioZeroSpuAddress, mIopZero, kAudioZeroBytes); }

void CAudioDecoder::Release()
{
    sceSdRemote(1, sdrdrv::kCmdBlockTrans, 0, iop::SD_TRANS_MODE_STOP, 0, 0, 0);
    if (mIopZero) ClearSoundMemory();
    if (mIopRing) sceSifFreeIopHeap(mIopRing);
    if (mIopZero) sceSifFreeIopHeap(mIopZero);
    ::operator delete(mpZero, kAudioAlignment);
    mIopRing = mIopZero = 0;
    mpZero = nullptr;
    WriteVolume(0);
}

void CAudioDecoder::GetWriteArea(uint8_t** first, int32_t* firstSize, uint8_t** second, int32_t* secondSize)
{
    if (mHeaderCount < kAudioHeaderBytes) {
        *first = mHeader + mHeaderCount;
        *firstSize = kAudioHeaderBytes - mHeaderCount;
        *second = mpRing;
        *secondSize = mRingSize;
        return;
    }
    const int32_t free = mRingSize - mRingCount;
    const int32_t run = std::min(free, mRingSize - mRingWrite);
    *first = mpRing + mRingWrite;
    *firstSize = run;
    *second = mpRing;
    *secondSize = free - run;
}

void CAudioDecoder::CommitWrite(int32_t bytes)
{
    if (mHeaderCount < kAudioHeaderBytes) {
        const int32_t header = std::min(bytes, kAudioHeaderBytes - mHeaderCount);
        mHeaderCount += header;
        bytes -= header;
        if (mHeaderCount == kAudioHeaderBytes) mState = kFilling;
    }
    if (bytes <= 0) return;
    mRingWrite = (mRingWrite + bytes) % mRingSize;
    mRingCount += bytes;
    mBytesReceived += bytes;
}

int32_t CAudioDecoder::TakePacket(const MpegStreamPacket& packet)
{
    const int32_t total = packet.length[0] + packet.length[1];
    // Samples that cannot be read as a packet, or that could never fit the
    // ring, would stall the demultiplexer for good: drop them.
    if (total < kAudioPacketHeaderBytes || total - kAudioPacketHeaderBytes > mRingSize) {
        Log(kLogError, "CAudioDecoder: PCM packet of %d bytes dropped", int(total));
        return 1;
    }
    uint8_t* areas[2];
    int32_t sizes[2];
    GetWriteArea(&areas[0], &sizes[0], &areas[1], &sizes[1]);
    const int32_t bytes = total - kAudioPacketHeaderBytes;
    if (bytes > sizes[0] + sizes[1]) return 0;

    // Source: the packet's parts past the sub-header; destination: the two
    // areas. Each copy runs up to the nearer end.
    int32_t part = 0, at = kAudioPacketHeaderBytes;
    while (part < 2 && at >= packet.length[part]) at -= packet.length[part++];
    int32_t area = 0, into = 0;
    for (int32_t left = bytes; left > 0;) {
        while (into == sizes[area]) {
            ++area;
            into = 0;
        }
        const int32_t n = std::min({left, packet.length[part] - at, sizes[area] - into});
        std::memcpy(areas[area] + into, packet.data[part] + at, size_t(n));
        left -= n;
        at += n;
        into += n;
        if (at == packet.length[part]) {
            ++part;
            at = 0;
        }
    }
    CommitWrite(bytes);
    return 1;
}

void CAudioDecoder::Transfer(int32_t bytes)
{
    int32_t read = ((mRingWrite - mRingCount) % mRingSize + mRingSize) % mRingSize;
    for (int32_t left = bytes; left > 0;) {
        const int32_t n = std::min({left, mRingSize - read, mIopSize - mIopWrite});
        SendPiece(mpRing + read, mIopRing + uint32_t(mIopWrite), n);
        read = (read + n) % mRingSize;
        mIopWrite = (mIopWrite + n) % mIopSize;
        left -= n;
    }
    mRingCount -= bytes;
    mIopSent += bytes;
}

int32_t CAudioDecoder::SendToIop()
{
    if (mState != kFilling && mState != kPlaying) return 0;
    int32_t room = 0;
    if (mState == kFilling) {
        room = int32_t(std::max<int64_t>(0, mIopSize - mIopSent));
    } else {
        const int32_t play = int32_t(uint32_t(sceSdRemote(1, sdrdrv::kCmdBlockTransStatus, 0)) - mIopRing);
        const int32_t end = ((play - kAudioSendUnit) % mIopSize + mIopSize) % mIopSize;
        room = Units((end - mIopWrite + mIopSize) % mIopSize);
        // A writer less than a unit behind the play position has filled the
        // ring; the area never runs round onto the unit being played.
        if (room >= mIopSize - kAudioSendUnit) room = 0;
    }
    const int32_t data = Units(mRingCount);
    const int32_t bytes = Units(std::min(room, data));
    if (room < kAudioSendUnit || data < kAudioSendUnit || bytes <= 0) return 0;
    Transfer(bytes);
    return bytes;
}

void CAudioDecoder::StartOutput()
{
    ApplyVolume();
    const uint32_t size = uint32_t(mIopSize) / kAudioSendUnit * kAudioSendUnit;
    sceSdRemote(1, sdrdrv::kCmdBlockTrans, 0, iop::SD_TRANS_MODE_WRITE_FROM | iop::SD_BLOCK_LOOP, mIopRing, size,
                mIopRing + mPlayOffset);
    mState = kPlaying;
}

void CAudioDecoder::StopOutput()
{
    mState = kStopping;
    WriteVolume(0);
    const uint32_t address = uint32_t(sceSdRemote(1, sdrdrv::kCmdBlockTrans, 0, iop::SD_TRANS_MODE_STOP, 0, 0, 0));
    mPlayOffset = (address & 0xFFFFFFu) >= mIopRing ? ((address & 0xFFFFFFu) - mIopRing) % uint32_t(mIopSize) : 0;
    ClearSoundMemory();
    mState = kWaitingForHeader;
    mHeaderCount = 0;
    mRingWrite = mRingCount = 0;
    mBytesReceived = 0;
    mIopWrite = 0;
    mIopSent = 0;
}

int32_t CAudioDecoder::SetVolume(float volume)
{
    if (!(volume >= 0.0f && volume <= 1.0f)) return 1;
    mfVolume = volume;
    return 0;
}

void CAudioDecoder::ApplyVolume()
{
    if (!(mfVolume >= 0.0f && mfVolume <= 1.0f)) mfVolume = kFallbackVolume;
    WriteVolume(int32_t(32767.0f * mfVolume));
}

void CAudioDecoder::WriteVolume(int32_t value)
{
    sceSdRemote(1, sdrdrv::kCmdSetParam, iop::SD_P_BVOLL, uint32_t(value));
    sceSdRemote(1, sdrdrv::kCmdSetParam, iop::SD_P_BVOLR, uint32_t(value));
}
