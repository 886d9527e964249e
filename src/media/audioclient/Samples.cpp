// The audio client's samples in sound memory: the sample records, reading a
// sound file's header, making each channel's data contiguous, placing it
// after the highest sample and uploading it through an I/O-processor window.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/MemoryHooks.h"
#include "iop/audio/AudioProtocol.h"
#include "media/audioclient/AudioRpc.h"
#include "media/audioclient/ZOVAudio.h"
#include "platform/sif/IopBoot.h"
#include "platform/sif/SifCmd.h"

namespace {

constexpr uint32_t kVagHeaderBytes = 48;
constexpr uint32_t kVbxHeaderBytes = 0x80;
constexpr uint32_t kVbxMaxChannels = 2;
constexpr uint32_t kAdpcmBlockBytes = 16;
constexpr uint32_t kStagingAlignment = 64;
constexpr uint32_t kWindowFirst = 65536;
constexpr uint32_t kWindowSmallest = 1024;
constexpr uint32_t kMaxDmaBytes = 0xFFFF0;

uint32_t RoundUp16(uint32_t value)
{
    return (value + 15) & ~15u;
}

uint32_t BigEndianWord(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The data ends one-shot when its last ADPCM block carries the end flag 7
// with the two following bytes zero.
bool EndsOneShot(const uint8_t* data, uint32_t size)
{
    const uint8_t* last = data + size - kAdpcmBlockBytes;
    return last[1] == 7 && last[2] == 0 && last[3] == 0;
}

// Copies n bytes from offset of the image; false when they are not all in it.
bool CopyFromImage(uint8_t* dst, const uint8_t* image, size_t imageSize, uint64_t offset, uint32_t n)
{
    if (offset > imageSize || n > imageSize - offset) return false;
    std::memcpy(dst, image + offset, n);
    return true;
}

}  // namespace

int32_t ZOVAudio::__ParseSoundHeader(SpuSound& record, const uint8_t* image, size_t imageSize) const
{
    if (!image || imageSize < 4) return 1;
    if (std::memcmp(image, "VAGp", 4) == 0) {
        if (imageSize < kVagHeaderBytes) return 1;
        const uint32_t size = BigEndianWord(image + 12);
        // At least one block, and all of it in the image.
        if (size < kAdpcmBlockBytes || size > imageSize - kVagHeaderBytes) return 1;
        record.mulFormat = SOUND_FMT_VAG;
        record.mulChannels = 1;
        record.mulInterleave = 0;
        record.mulChannelSize[0] = record.mulSize = size;
        record.mulSampleRate[0] = BigEndianWord(image + 16);
        record.mulLoop = EndsOneShot(image + kVagHeaderBytes, size) ? 0 : 1;
        if (mucDebugLevel > 0) {
            std::printf("Extracted From VAG Header\n");
            std::printf("---------------------------------\n");
            std::printf("Format:          %s\n", "SOUND_FMT_VAG");
            std::printf("Num Channels:    %d\n", int(record.mulChannels));
            std::printf("Looping:         %s\n", record.mulLoop ? "LOOP" : "ONE-SHOT");
            std::printf("Waveform Size:   %d\n", int(record.mulSize));
            std::printf("Channel Size:    %d\n", int(record.mulChannelSize[0]));
            std::printf("Interleave Size: %d\n", 0);
            std::printf("\n");
        }
        return 0;
    }
    if (std::memcmp(image, "VBMX", 4) != 0 || imageSize < kVbxHeaderBytes) return 1;
    const uint32_t channels = image[7];
    const uint32_t interleave = uint32_t(image[8]) | uint32_t(image[9]) << 8;
    if (channels == 0 || channels > kVbxMaxChannels) return 1;
    // Each channel's first block holds its own VAG header.
    if (channels > 1 && interleave < kVagHeaderBytes) return 1;
    uint64_t total = 0;
    for (uint32_t c = 0; c < channels; ++c) {
        const uint64_t at = kVbxHeaderBytes + uint64_t(c) * interleave;
        if (at + kVagHeaderBytes > imageSize) return 1;
        const uint8_t* header = image + at;
        if (std::memcmp(header, "VAGp", 4) != 0) return 1;
        const uint32_t size = BigEndianWord(header + 12);
        if (size < kAdpcmBlockBytes || size > imageSize) return 1;
        record.mulChannelSize[c] = size;
        record.mulSampleRate[c] = BigEndianWord(header + 16);
        total += size;
    }
    if (total > imageSize) return 1;
    record.mulSize = uint32_t(total);
    record.mulFormat = SOUND_FMT_VBX;
    record.mulChannels = channels;
    record.mulInterleave = interleave;
    if (mucDebugLevel > 0) {
        std::printf("Extracted From VBX Header\n");
        std::printf("---------------------------------\n");
        std::printf("Format:          %s\n", "SOUND_FMT_VBX");
        std::printf("Num Channels:    %d\n", int(channels));
        std::printf("Waveform Size:   %d\n", int(record.mulSize));
        std::printf("Channel Size:    %d\n", int(record.mulChannelSize[0]));
        std::printf("Interleave Size: %d\n", int(interleave));
        std::printf("Sample Rate:     %d\n", int(record.mulSampleRate[0]));
        std::printf("\n");
    }
    return 0;
}

bool ZOVAudio::FillStaging(const SpuSound& record, const uint8_t* image, size_t imageSize, uint8_t* staging) const
{
    if (record.mulFormat == SOUND_FMT_VAG)
        return CopyFromImage(staging, image, imageSize, kVagHeaderBytes, record.mulSize);
    if (record.mulFormat != SOUND_FMT_VBX) return false;
    if (record.mulChannels == 1)
        return CopyFromImage(staging, image, imageSize, kVbxHeaderBytes + kVagHeaderBytes, record.mulSize);
    const uint32_t interleave = record.mulInterleave;
    const uint32_t channels = record.mulChannels;
    if (mucDebugLevel > 0) {
        std::printf("DEINTERLEAVE: channels:        %d\n", int(channels));
        std::printf("              Interleave Size: %d\n", int(interleave));
        std::printf("              Waveform Size:   %d\n", int(record.mulSize));
        for (uint32_t c = 0; c < channels; ++c)
            std::printf("              Channel Size (%d):%d\n", int(c), int(record.mulChannelSize[c]));
    }
    uint32_t written = 0;
    for (uint32_t c = 0; c < channels; ++c) {
        uint8_t* write = staging + written;
        uint64_t read = kVbxHeaderBytes + kVagHeaderBytes + uint64_t(c) * interleave;
        uint32_t remaining = record.mulChannelSize[c];
        if (mucDebugLevel > 0) {
            std::printf("DEINTERLEAVE: channel:    %d\n", int(c));
            std::printf("DEINTERLEAVE: ch size:    %d\n", int(remaining));
            std::printf("DEINTERLEAVE: ch offset:  %d\n", int(written));
            std::printf("DEINTERLEAVE: pWrite:    0x%08x\n", unsigned(reinterpret_cast<uintptr_t>(write)));
            std::printf("DEINTERLEAVE: pRead:     0x%08x\n", unsigned(reinterpret_cast<uintptr_t>(image + read)));
        }
        uint32_t segment = std::min(interleave - kVagHeaderBytes, remaining);
        while (remaining > 0) {
            if (!CopyFromImage(write, image, imageSize, read, segment)) return false;
            read += segment + uint64_t(channels - 1) * interleave;
            write += segment;
            remaining -= segment;
            segment = std::min(interleave, remaining);
        }
        written += record.mulChannelSize[c];
    }
    return true;
}

SpuSound* ZOVAudio::LoadSample(uint32_t handle, const uint8_t* image, size_t imageSize, uint32_t priority,
                               const char* name, uint8_t attach)
{
    if (!name) return nullptr;
    if (mucDebugLevel > 0) {
        std::printf("\n-------------------------------------------------\n");
        std::printf("ZOVAL_set_sample_file: HANDLE: %d :NAME: %s\n", int(handle), name);
    }
    SpuSound* record = nullptr;
    if (const uint32_t found = IsThisSoundAlreadyInSPU(name)) {
        for (const std::unique_ptr<SpuSound>& s : mSamples)
            if (s->mulAddress == found) record = s.get();
    } else {
        if (!image) return nullptr;
        std::unique_ptr<SpuSound> loaded(new (std::nothrow) SpuSound);
        if (!loaded || __ParseSoundHeader(*loaded, image, imageSize) != 0) return nullptr;
        loaded->mlRefCount = 0;
        loaded->mulPriority = priority;
        loaded->mName = name;
        loaded->mucResident = attach ? 0 : 1;
        const uint32_t uploadSize = RoundUp16(loaded->mulSize);
        uint8_t* staging = static_cast<uint8_t*>(HookedAllocateAligned(kStagingAlignment, uploadSize));
        if (!staging) return nullptr;
        std::memset(staging + loaded->mulSize, 0, uploadSize - loaded->mulSize);
        bool ok = FillStaging(*loaded, image, imageSize, staging);
        if (ok && loaded->mulFormat == SOUND_FMT_VBX)
            loaded->mulLoop = EndsOneShot(staging, loaded->mulChannelSize[0]) ? 0 : 1;
        if (ok && mucDebugLevel > 0) {
            std::printf("ZOVAL_set_sample_file: load sound into SPU\n");
            std::printf("                       size:           %d kb\n", int(loaded->mulSize / 1024));
            std::printf("                       Space on SPU    %d kb\n", int(FreeEstimate() / 1024));
            std::printf("                       ulSizeAdjusted: %d\n", int(uploadSize));
            std::printf("                       Size(bytes):    %d\n", int(loaded->mulSize));
        }
        const uint32_t address = ok ? __LoadSoundIntoSpuSegment(staging, uploadSize) : 0;
        HookedDeallocate(staging);
        if (address == 0) return nullptr;
        loaded->mulAddress = address;
        record = loaded.get();
        mSamples.push_back(std::move(loaded));
        // Unreferenced until a handle takes it.
        mucPurgeDue = 1;
    }
    if (!record) return nullptr;
    uint32_t offset = 0;
    for (uint32_t c = 0; c < record->mulChannels && c < kSpuSoundChannels; ++c) {
        record->mulChannelAddress[c] = record->mulAddress + offset;
        offset += record->mulChannelSize[c];
        if (mucDebugLevel > 0) std::printf("SPUSOUND: Channel SpuAddr: 0x%08x\n", record->mulChannelAddress[c]);
    }
    return record;
}

uint32_t ZOVAudio::IsThisSoundAlreadyInSPU(std::string_view name) const
{
    const int nameLength = int(name.size());
    for (const std::unique_ptr<SpuSound>& s : mSamples) {
        if (s->mName == name) {
            if (mucDebugLevel > 0) {
                std::printf("ZOVAudio::IsThisSoundAlreadyInSPU:\n");
                std::printf("          FOUND in PlayList %.*s RESIDENT at 0x%08x\n", nameLength, name.data(),
                            s->mulAddress);
            }
            return s->mulAddress;
        }
        if (mucDebugLevel > 0)
            std::printf("Searching for %.*s in SPU,   Current sound is %s at 0x%08x\n", nameLength, name.data(),
                        s->mName.c_str(), s->mulAddress);
    }
    if (mucDebugLevel > 0)
        std::printf("ZOVAudio::IsThisSoundAlreadyInSPU: %.*s is not resident , load it!\n", nameLength, name.data());
    return 0;
}

uint32_t ZOVAudio::__SPU_GetLastFreeBlockAddr() const
{
    const SpuSound* last = nullptr;
    for (const std::unique_ptr<SpuSound>& s : mSamples)
        if (s->mulAddress >= kSpuSampleBase && (!last || s->mulAddress > last->mulAddress)) last = s.get();
    const uint32_t block = last ? RoundUp16(last->mulAddress + last->mulSize) : kSpuSampleBase;
    if (mucDebugLevel > 0) {
        std::printf("__SPU_GetLastFreeBlockAddr: last sound: %08x\n", last ? last->mulAddress : 0u);
        std::printf("                            lastSize    %08x\n", last ? last->mulSize : 0u);
        std::printf("                            lastBlock   %08x\n", block);
    }
    return block;
}

uint32_t ZOVAudio::__GetSPUAddressForSample(uint32_t size)
{
    // The space is taken from the rounded end of the highest sample, so a
    // sample that fits stays inside sound memory.
    const uint32_t block = __SPU_GetLastFreeBlockAddr();
    const uint32_t space = block < kSpuSampleTop ? kSpuSampleTop - block : 0;
    if (size < space) {
        ++mulLastBlockInserts;
        if (mucDebugLevel > 0) std::printf("__GetSPUAddressForSample:  fits in last block\n");
        return block;
    }
    ++mulLoadFailures;
    return 0;
}

uint32_t ZOVAudio::__MemCopyEEToIOP(uint32_t iopAddress, const uint8_t* source, uint32_t size) const
{
    if (mucDebugLevel > 0)
        std::printf("__MemCopyEEToIOP: src:0x%08x dst:0x%08x size:%d (0x%08x)\n",
                    unsigned(reinterpret_cast<uintptr_t>(source)), iopAddress, int(size), size);
    if (size == 0 || size % 16 != 0) return 0;
    const uint32_t rounds = (size + kMaxDmaBytes - 1) / kMaxDmaBytes;
    if (rounds > 1 && mucDebugLevel > 0) {
        const uint32_t lastSize = size - (rounds - 1) * kMaxDmaBytes;
        std::printf("__MemCopyEEToIOP: (size > MAX_DMA_SIZE)\n");
        std::printf("                   ulDmaRounds:%d\n", int(rounds));
        std::printf("                   ulSizeLast:%d (%08x)\n", int(lastSize), lastSize);
        std::printf("                   ulThisChunkSize:%d (%08x)\n", int(kMaxDmaBytes), kMaxDmaBytes);
    }
    uint32_t left = size;
    while (left > 0) {
        const uint32_t chunk = std::min(left, kMaxDmaBytes);
        const SifDmaTransfer transfer{source, iopAddress, int32_t(chunk), 0};
        const uint32_t id = sceSifSetDma(&transfer, 1);
        if (id == 0) return 0;
        while (sceSifDmaStat(id) >= 0) {
        }
        if (mucDebugLevel > 0) {
            std::printf("__MemCopyEEToIOP: Done with Sif transfer. \n");
            std::printf("                  src:%08x dst:%08x size:%d (%08x)\n",
                        unsigned(reinterpret_cast<uintptr_t>(source)), iopAddress, int(chunk), chunk);
        }
        source += chunk;
        iopAddress += chunk;
        left -= chunk;
    }
    return size;
}

uint32_t ZOVAudio::__LoadSoundIntoSpuSegment(const uint8_t* data, uint32_t size)
{
    const uint32_t address = __GetSPUAddressForSample(size);
    if (mucDebugLevel > 0) std::printf("__LoadSoundIntoSpuSegment: ulSpuAddr=%08x\n", address);
    if (address == 0) return 0;
    uint32_t windowSize = kWindowFirst;
    uint32_t window = 0;
    while (windowSize > kWindowSmallest) {
        window = sceSifAllocIopHeap(windowSize);
        if (window) break;
        windowSize /= 2;
    }
    if (!window) return 0;
    windowSize &= ~15u;
    if (mucDebugLevel > 0) std::printf("TransferWindow: %db (%dkb)\n", int(windowSize), int(windowSize / 1024));
    const uint32_t whole = size / windowSize;
    const uint32_t rest = size % windowSize;
    for (uint32_t i = 0; i <= whole; ++i) {
        const uint32_t part = i < whole ? windowSize : rest;
        if (part == 0) break;
        if (__MemCopyEEToIOP(window, data + size_t(i) * windowSize, part) == 0) {
            sceSifFreeIopHeap(window);
            return 0;
        }
        if (mucDebugLevel > 0) {
            if (i < whole)
                std::printf("Full DMA (index: %d) size %d\n", int(i), int(part));
            else
                std::printf("Partial DMA (index: %d) %d bytes\n", int(i), int(part));
        }
        audioclient::CallAudioModule(zovaudio::kCmdDmaVoiceWrite, window, address + i * windowSize, part);
    }
    sceSifFreeIopHeap(window);
    return address;
}

void ZOVAudio::DestroySample(const SpuSound* record)
{
    std::erase(mRecentStarts, record);
    std::erase_if(mSamples, [record](const std::unique_ptr<SpuSound>& s) { return s.get() == record; });
}

uint32_t ZOVAudio::__PurgeUnusedSounds()
{
    mucPurgeDue = 0;
    std::vector<const SpuSound*> unused;
    for (const std::unique_ptr<SpuSound>& s : mSamples)
        if (s->mlRefCount == 0 && s->mucResident == 0) unused.push_back(s.get());
    for (const SpuSound* s : unused) DestroySample(s);
    return uint32_t(unused.size());
}

int32_t ZOVAudio::IsSampleLoaded(const char* name) const
{
    if (!name) return 0;
    return std::any_of(mSamples.begin(), mSamples.end(),
                       [name](const std::unique_ptr<SpuSound>& s) { return s->mName == name; })
               ? 1
               : 0;
}

int32_t ZOVAudio::UnloadSample(const char* name)
{
    __KillAllActiveSounds();
    if (!name) return 1;
    for (const std::unique_ptr<SpuSound>& s : mSamples) {
        if (s->mName == name) {
            DestroySample(s.get());
            return 0;
        }
    }
    return 1;
}

void ZOVAudio::ForceClearSpuMemory()
{
    if (mucDebugLevel > 0) std::printf("ZOVAL_force_clear_spu_memory\n");
    __KillAllActiveSounds();
    for (uint32_t voice = 0; voice < kZovalVoices; ++voice) ResetVoice(voice);
    mRecentStarts.clear();
    mSamples.clear();
}

int32_t ZOVAudio::SpuWrite(uint32_t spuAddress, uint32_t iopAddress, uint32_t count)
{
    audioclient::CallAudioModule(zovaudio::kCmdDmaVoiceWrite, iopAddress, spuAddress, count);
    return 0;
}

uint32_t ZOVAudio::FreeEstimate() const
{
    uint32_t used = 0;
    for (const std::unique_ptr<SpuSound>& s : mSamples)
        if (s->mlRefCount != 0 || s->mucResident) used += s->mulSize;
    return used < kSpuSampleSpace ? kSpuSampleSpace - used : 0;
}

int32_t ZOVAL_is_sample_loaded(const char* name) { return gZOVAudio.IsSampleLoaded(name); }
int32_t ZOVAL_unload_sample(const char* name) { return gZOVAudio.UnloadSample(name); }
void ZOVAL_force_clear_spu_memory() { gZOVAudio.ForceClearSpuMemory(); }
int32_t ZOVAL_spu_write(uint32_t spuAddress, uint32_t iopAddress, uint32_t count)
{
    return gZOVAudio.SpuWrite(spuAddress, iopAddress, count);
}
