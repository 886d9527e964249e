// The audio client's sound handles and sample voices: handing voices out,
// volume, pan and pitch, the voice packet with its per-frame send, and end
// detection.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "iop/audio/AudioProtocol.h"
#include "media/audioclient/AudioRpc.h"
#include "media/audioclient/SdRemote.h"
#include "media/audioclient/ZOVAudio.h"
#include "platform/sound/LibSdr.h"

using audioclient::CoreOf;
using audioclient::gServeCalls;
using audioclient::kAddrNax;
using audioclient::kClientVoicesPerCore;
using audioclient::kSdGetAddr;
using audioclient::kSdGetSwitch;
using audioclient::kSdWait;
using audioclient::kSwitchEndx;
using audioclient::VoiceOf;
using audioclient::VoiceRegisterCode;

namespace {

constexpr uint32_t kRecentStartMs = 100;
constexpr uint32_t kKillPasses = 5000;
constexpr uint32_t kVolumeLimit = 0x4000;
constexpr uint32_t kPitchLimit = 0x4000;
// The pitch register holds 14 bits; a rate far above 48 kHz plays at the
// highest pitch instead of overflowing the word.
constexpr double kPitchWordMax = 0x3FFF;

uint32_t PitchWord(double pitch, uint32_t rate)
{
    return uint32_t(std::min(0.5 + pitch * rate / 48000.0, kPitchWordMax));
}

bool InRange(float v, float lo, float hi)
{
    return v >= lo && v <= hi;  // false for NaN
}

// A handle's voices as they stood when a walk over them began: a send
// inside the walk may end sounds and hand voices back. A handle holds at
// most a voice per channel of its sample, so the copy needs no heap.
class CVoiceSnapshot {
public:
    explicit CVoiceSnapshot(const std::vector<uint32_t>& voices)
        : mCount(std::min(voices.size(), size_t(kSpuSoundChannels)))
    {
        std::copy_n(voices.begin(), mCount, mVoices);
    }
    const uint32_t* begin() const { return mVoices; }
    const uint32_t* end() const { return mVoices + mCount; }

private:
    uint32_t mVoices[kSpuSoundChannels] = {};
    size_t mCount;
};

}  // namespace

bool ZOVAudio::IsActive(uint32_t handle) const
{
    return std::find(mActiveHandles.begin(), mActiveHandles.end(), handle) != mActiveHandles.end();
}

uint32_t ZOVAudio::NowMs() const
{
    return mStopwatch ? uint32_t(mStopwatch->GetElapsedMs()) : 0;
}

int32_t ZOVAudio::AllocHandle()
{
    for (uint32_t h = 0; h < kZovalHandles; ++h) {
        if (mHandles[h].mulInUse == 0) {
            mHandles[h].mulInUse = 1;
            return int32_t(h);
        }
    }
    return -1;
}

void ZOVAudio::FreeHandleVoices(uint32_t handle)
{
    for (uint32_t v : mHandles[handle].mVoices) {
        ResetVoice(v);
        if (std::find(mFreeVoices.begin(), mFreeVoices.end(), v) == mFreeVoices.end()) mFreeVoices.push_back(v);
    }
    mHandles[handle].mVoices.clear();
    mucVoicelessCheckDue = 1;
}

void ZOVAudio::ReleaseHandle(uint32_t handle)
{
    if (handle >= kZovalHandles) return;
    FreeHandleVoices(handle);
    SoundHandle& h = mHandles[handle];
    h.mulInUse = 0;
    h.mulStatus = SMP_FREE;
    h.mfPan = 0.0f;
    h.mfPitchShift = 0.0f;
}

bool ZOVAudio::AssociateVoicesWithHandle(uint32_t handle, uint32_t channels)
{
    if (mucDebugLevel > 0)
        std::printf("__AssociateVoicesWithHandle(Handle:%d NumChannels: %d)\n", int(handle), int(channels));
    uint32_t acquired = 0;
    // A voice per channel, for as many channels as a sample can have.
    channels = std::min(channels, kSpuSoundChannels);
    for (uint32_t c = 0; c < channels; ++c) {
        if (mFreeVoices.empty()) continue;
        const uint32_t v = mFreeVoices.front();
        mFreeVoices.erase(mFreeVoices.begin());
        if (mucDebugLevel > 0) std::printf("__GetVoiceFromFreeList: return %d\n", int(v));
        mHandles[handle].mVoices.push_back(v);
        ++acquired;
        if (mucDebugLevel > 0) std::printf("Handle:%d Acquired voice index:%d\n", int(handle), int(v));
    }
    if (acquired < channels && mucDebugLevel > 0)
        std::printf("ERROR: SPU out of Voices. Requested:%d Acquired:%d\n", int(channels), int(acquired));
    return acquired > 0;
}

void ZOVAudio::WriteVoiceAddressesAndPitch(uint32_t handle, const SpuSound& record)
{
    const std::vector<uint32_t>& voices = mHandles[handle].mVoices;
    for (size_t i = 0; i < voices.size(); ++i) {
        SpuVoice& voice = mVoices[voices[i]];
        if (i < kSpuSoundChannels) {
            const uint32_t address = record.mulChannelAddress[i];
            if (address >= kSpuSampleBase && address <= kSpuSampleTop) {
                voice.mulStartAddress = voice.mulResumeAddress = address;
                WriteToPkt(voices[i], zovaudio::kVoiceSSA, address);
            }
            if (record.mulSampleRate[i] != 0) voice.mulSampleRate = record.mulSampleRate[i];
        }
        if (voice.mulSampleRate != 0) {
            voice.mulPitchWord = PitchWord(4096.0, voice.mulSampleRate);
            WriteToPkt(voices[i], zovaudio::kVoicePitch, voice.mulPitchWord);
        }
    }
}

int32_t ZOVAudio::SetSampleFile(uint32_t handle, const uint8_t* image, size_t imageSize, uint32_t priority,
                                const char* name, uint32_t autoEnd, PFNSoundEndCallback callback, uint8_t startNow,
                                uint8_t attach, float volume, float pan, float pitchShift)
{
    if (handle < kZovalHandles) FreeHandleVoices(handle);
    if (attach && handle >= kZovalHandles) return 0;
    SpuSound* record = LoadSample(handle, image, imageSize, priority, name, attach);
    if (!record) return 0;
    if (!attach) return 1;
    if (!AssociateVoicesWithHandle(handle, record->mulChannels)) return 0;
    ++record->mlRefCount;
    WriteVoiceAddressesAndPitch(handle, *record);
    SetSampleAutoEnd(handle, autoEnd);
    SetSampleVolume(handle, volume);
    SetSamplePan(handle, pan);
    SetSamplePitchShift(handle, pitchShift);
    mpfnSoundEnd = callback;
    if (!IsActive(handle)) mActiveHandles.push_back(handle);
    mHandles[handle].mulStatus = SMP_STOPPED;
    if (startNow) StartSample(handle);
    return 1;
}

void ZOVAudio::__SetVolumeRegistersPS2(uint32_t handle, uint32_t left, uint32_t right)
{
    if (left >= kVolumeLimit || right >= kVolumeLimit) return;
    const std::vector<uint32_t>& voices = mHandles[handle].mVoices;
    if (voices.size() == 1) [[likely]] {
        const uint32_t word = left << 16 | right;
        if (mucDebugLevel > 0) [[unlikely]]
            std::printf("ZOVAudio::__SetVolumeRegistersPS2: MONO ulCombVolume: 0x%08x\n", word);
        WriteToPkt(voices[0], zovaudio::kVoiceVolume, word);
        return;
    }
    // Each channel of a multi-channel sample sounds on one side.
    for (size_t i = 0; i < voices.size(); ++i)
        WriteToPkt(voices[i], zovaudio::kVoiceVolume, i % 2 == 0 ? left << 16 : right);
}

void ZOVAudio::UpdateVolume(uint32_t handle, const char* what, float value)
{
    const SoundHandle& h = mHandles[handle];
    double leftFactor = 1.0, rightFactor = 1.0;
    if (h.mfPan < 0.0f) rightFactor = 1.0 + h.mfPan;
    if (h.mfPan > 0.0f) leftFactor = 1.0 - h.mfPan;
    uint32_t left = uint32_t(16383.0 * leftFactor * h.mfVolume);
    uint32_t right = uint32_t(16383.0 * rightFactor * h.mfVolume);
    if (left >= kVolumeLimit || right >= kVolumeLimit) left = right = 0x3FFF;
    if (mucDebugLevel > 0) [[unlikely]] std::printf("%s: %f L:0x%08x R:0x%08x\n", what, double(value), left, right);
    __SetVolumeRegistersPS2(handle, left, right);
}

void ZOVAudio::SetSampleVolume(uint32_t handle, float volume)
{
    if (handle >= kZovalHandles || !InRange(volume, 0.0f, 1.0f)) return;
    mHandles[handle].mfVolume = volume;
    UpdateVolume(handle, "ZOVAL_set_sample_volume", volume);
}

void ZOVAudio::SetSamplePan(uint32_t handle, float pan)
{
    if (handle >= kZovalHandles || !InRange(pan, -1.0f, 1.0f)) return;
    mHandles[handle].mfPan = pan;
    UpdateVolume(handle, "ZOVAL_set_sample_pan", pan);
}

void ZOVAudio::SetSamplePitchShift(uint32_t handle, float factor)
{
    if (handle >= kZovalHandles || !InRange(factor, 0.0625f, 4.0f)) return;
    mHandles[handle].mfPitchShift = factor;
    const uint32_t pitch = uint32_t(4096.0 * factor);
    if (mucDebugLevel > 0) std::printf("ZOVAL_set_sample_pitchShift: %f 0x%08x\n", double(factor), pitch);
    if (pitch >= kPitchLimit) return;
    for (uint32_t v : mHandles[handle].mVoices) {
        SpuVoice& voice = mVoices[v];
        if (voice.mulSampleRate == 0) continue;
        voice.mulPitchWord = PitchWord(pitch, voice.mulSampleRate);
        WriteToPkt(v, zovaudio::kVoicePitch, voice.mulPitchWord);
    }
}

void ZOVAudio::StartSample(uint32_t handle)
{
    if (handle >= kZovalHandles) return;
    const uint32_t now = NowMs();
    std::erase_if(mRecentStarts, [now](const SpuSound* s) { return now - s->mulLastStart > kRecentStartMs; });
    SpuSound* record = __GetSoundOfHandle(handle);
    SoundHandle& h = mHandles[handle];
    if (record && now - record->mulLastStart < kRecentStartMs &&
        std::find(mRecentStarts.begin(), mRecentStarts.end(), record) != mRecentStarts.end() &&
        std::all_of(h.mVoices.begin(), h.mVoices.end(), [this](uint32_t v) { return mVoices[v].mulAutoEnd == 1; })) {
        KillSample(handle);
        return;
    }
    if (mucDebugLevel > 0) {
        std::printf("\n******************************************\n");
        std::printf("ZOVAL_start_sample file: %s Handle %d\n", record ? record->mName.c_str() : "-", int(handle));
    }
    const CVoiceSnapshot voices(h.mVoices);
    for (uint32_t v : voices) {
        if (mucDebugLevel > 0) std::printf("KON: Idx:%d Core:%d Voice:%d\n", int(v), int(CoreOf(v)), int(VoiceOf(v)));
        WriteToPkt(v, zovaudio::kVoiceKeyOn, 0);
    }
    if (record) {
        ++record->mlRefCount;
        if (mucDebugLevel > 0) std::printf("ZOVAL_start_sample:  REFERENCE COUNT: %d\n", int(record->mlRefCount));
        record->mulLastStart = now;
        if (std::find(mRecentStarts.begin(), mRecentStarts.end(), record) == mRecentStarts.end())
            mRecentStarts.push_back(record);
        h.mulStatus = SMP_PLAYING;
    }
    if (mucSendOnStart) __SendVoicePacketNow();
}

void ZOVAudio::KillSample(uint32_t handle)
{
    if (handle >= kZovalHandles) return;
    const CVoiceSnapshot voices(mHandles[handle].mVoices);
    for (uint32_t v : voices) {
        mVoices[v].mulAutoEnd = 1;
        WriteToPkt(v, zovaudio::kVoiceKeyOff, 0);
    }
    mHandles[handle].mulStatus = SMP_DONE;
}

void ZOVAudio::StopSample(uint32_t handle)
{
    if (handle >= kZovalHandles) return;
    __SendVoicePacketNow();
    SoundHandle& h = mHandles[handle];
    if (h.mulStatus != SMP_PLAYING) return;
    const CVoiceSnapshot voices(h.mVoices);
    for (uint32_t v : voices) {
        const uint32_t code = VoiceRegisterCode(CoreOf(v), VoiceOf(v), kAddrNax);
        mVoices[v].mulResumeAddress = uint32_t(sceSdRemote(kSdWait, kSdGetAddr, code));
        if (mucDebugLevel > 0)
            std::printf("ZOVAL_stop_sample(h:%d,v:%d): pausedAddr: 0x%08x\n", int(handle), int(v),
                        mVoices[v].mulResumeAddress);
        WriteToPkt(v, zovaudio::kVoiceKeyOff, 0);
    }
    h.mulStatus = SMP_STOPPED;
}

void ZOVAudio::ResumeSample(uint32_t handle)
{
    if (handle >= kZovalHandles) return;
    const bool wasActive = IsActive(handle);
    // A key-on restarts the voice from its start address: the jump to the
    // paused position has to follow in a later packet.
    // A send may end sounds and hand voices back: walk a copy.
    const CVoiceSnapshot voices(mHandles[handle].mVoices);
    for (uint32_t v : voices) {
        if (v >= kZovalVoices) continue;
        SpuVoice& voice = mVoices[v];
        if (mucDebugLevel > 0) {
            std::printf("                          core:  %d\n", int(CoreOf(v)));
            std::printf("                          voice: %d\n", int(VoiceOf(v)));
            std::printf("                          NAX:   0x%08x\n", voice.mulResumeAddress);
        }
        WriteToPkt(v, zovaudio::kVoiceKeyOn, 0);
        __SendVoicePacketNow();
        WriteToPkt(v, zovaudio::kVoiceNAX, voice.mulResumeAddress);
        voice.mulResumeAddress = voice.mulStartAddress;
    }
    mHandles[handle].mulStatus = SMP_PLAYING;
    if (!wasActive) {
        if (SpuSound* record = __GetSoundOfHandle(handle)) {
            ++record->mlRefCount;
            if (mucDebugLevel > 0) std::printf("ZOVAL_resume_sample:  REFERENCE COUNT: %d\n", int(record->mlRefCount));
        }
    }
}

uint32_t ZOVAudio::GetSampleStatus(uint32_t handle) const
{
    return handle < kZovalHandles ? mHandles[handle].mulStatus : 1;
}

void ZOVAudio::SetSampleAutoEnd(uint32_t handle, uint32_t flag)
{
    if (handle >= kZovalHandles) return;
    for (uint32_t v : mHandles[handle].mVoices) mVoices[v].mulAutoEnd = flag <= 1 ? flag : 0;
}

void ZOVAudio::WriteToPkt(uint32_t voice, uint32_t command, uint32_t value)
{
    // Without a packet (its allocation failed) nothing is ever written.
    if (voice >= kZovalVoices || !mpVoicePacket) return;
    mucPacketDirty = 1;
    auto* entry = reinterpret_cast<zovaudio::VoiceCommand*>(mpVoicePacket) + voice;
    switch (command) {
    case zovaudio::kVoiceKeyOn:
        if (entry->mulCommands & zovaudio::kVoiceKeyOff) {
            if (mucDebugLevel > 0) std::printf("KOFF already present, send packet");
            __SendVoicePacketNow();
            mucPacketDirty = 1;
        }
        if (mucDebugLevel > 0)
            std::printf("WriteToPkt: ZOVAL_S_KON idx:%d core:%d voice:%d\n", int(voice), int(CoreOf(voice)),
                        int(VoiceOf(voice)));
        entry->mulCommands |= command;
        mulPacketKeyOn[CoreOf(voice)] |= 1u << VoiceOf(voice);
        return;
    case zovaudio::kVoiceKeyOff:
        if (entry->mulCommands & zovaudio::kVoiceKeyOn) {
            if (mucDebugLevel > 0) std::printf("KON already present, send packet");
            __SendVoicePacketNow();
            mucPacketDirty = 1;
        }
        if (mucDebugLevel > 0)
            std::printf("WriteToPkt: ZOVAL_S_KOFF idx:%d core:%d voice:%d\n", int(voice), int(CoreOf(voice)),
                        int(VoiceOf(voice)));
        entry->mulCommands |= command;
        return;
    case zovaudio::kVoiceVolume:
        if (mucDebugLevel > 0) [[unlikely]] std::printf("WriteToPkt: ZOVAL_VP_VOLLR: 0x%08x\n", value);
        entry->mulVollr = value;
        break;
    case zovaudio::kVoicePitch:
        if (mucDebugLevel > 0) std::printf("WriteToPkt: ZOVAL_VP_PITCH: 0x%08x\n", value);
        entry->mulPitch = value;
        break;
    case zovaudio::kVoiceSSA:
        if (mucDebugLevel > 0) std::printf("WriteToPkt: ZOVAL_VA_SSA:   0x%08x\n", value);
        entry->mulSSA = value;
        break;
    case zovaudio::kVoiceLSAX:
        if (mucDebugLevel > 0) std::printf("WriteToPkt: ZOVAL_VA_LSAX:  0x%08x\n", value);
        entry->mulLSAX = value;
        break;
    case zovaudio::kVoiceNAX:
        if (mucDebugLevel > 0) std::printf("WriteToPkt: ZOVAL_VA_NAX:   0x%08x\n", value);
        entry->mulNAX = value;
        break;
    default: return;
    }
    entry->mulCommands |= command;
}

int32_t ZOVAudio::Serve()
{
    uint32_t pendingKon[2] = {0, 0};
    if (mpVoicePacket && mucPacketDirty) {
        for (uint32_t core = 0; core < 2; ++core) {
            pendingKon[core] = mulPacketKeyOn[core];
            if (!pendingKon[core] || mucDebugLevel == 0) continue;
            for (uint32_t v = 0; v < kClientVoicesPerCore; ++v)
                if (pendingKon[core] >> v & 1) std::printf("Ignore KON(%d) VI:%d\n", int(core), int(v));
            std::printf("PendingKON(%d): 0x%08x\n", int(core), pendingKon[core]);
        }
        if (mucDebugLevel > 0) std::printf("ZOVAL_serve():  SEND CMD PKT\n");
        // A refused packet is kept whole for the next send.
        if (gServeCalls.callModule(zovaudio::kCmdVoicePacket, reinterpret_cast<uintptr_t>(mpVoicePacket),
                                   kZovalPacketBytes, 0, 0, 0, 0, 0, 0) != 0)
            return 1;
        std::memset(mpVoicePacket, 0, kZovalPacketBytes);
        mulPacketKeyOn[0] = mulPacketKeyOn[1] = 0;
        mucPacketDirty = 0;
    }
    __DetectEndedSounds(pendingKon[0], pendingKon[1]);
    return 0;
}

void ZOVAudio::__DetectEndedSounds(uint32_t pendingKon0, uint32_t pendingKon1)
{
    uint32_t ended[2];
    ended[0] = uint32_t(gServeCalls.sdRemote(kSdWait, kSdGetSwitch, kSwitchEndx | 0, 0, 0, 0, 0, 0)) & ~pendingKon0;
    ended[1] = uint32_t(gServeCalls.sdRemote(kSdWait, kSdGetSwitch, kSwitchEndx | 1, 0, 0, 0, 0, 0)) & ~pendingKon1;
    // A handle has ended when every voice of it has ended and may end by
    // itself (auto-end): those voices first, from the few flags that are set.
    uint32_t endable[2] = {0, 0};
    for (uint32_t core = 0; core < 2; ++core) {
        for (uint32_t bits = ended[core] & ((1u << kClientVoicesPerCore) - 1); bits != 0; bits &= bits - 1) {
            const auto v = uint32_t(std::countr_zero(bits));
            if (mVoices[core * kClientVoicesPerCore + v].mulAutoEnd != 0) endable[core] |= 1u << v;
        }
    }
    const auto hasEnded = [&](uint32_t handle) {
        const SoundHandle& h = mHandles[handle];
        return h.mulStatus != SMP_STOPPED && std::all_of(h.mVoices.begin(), h.mVoices.end(), [&](uint32_t v) {
                   return endable[CoreOf(v)] >> VoiceOf(v) & 1;
               });
    };
    // Most frames end nothing: the list is only read until a handle ends.
    // With no voice able to end, only a handle left without voices can (it
    // has none that keeps it going), and the list is read only while there
    // may be one. A sound-end callback may start or end
    // sounds, so from the first ended handle on, walk a copy of the rest and
    // skip the handles already taken out.
    size_t first = 0;
    if (endable[0] == 0 && endable[1] == 0) {
        if (!mucVoicelessCheckDue) {
            first = mActiveHandles.size();
        } else {
            bool anyVoiceless = false;
            while (first < mActiveHandles.size()) {
                const SoundHandle& h = mHandles[mActiveHandles[first]];
                if (h.mVoices.empty()) {
                    anyVoiceless = true;
                    if (h.mulStatus != SMP_STOPPED) break;
                }
                ++first;
            }
            if (!anyVoiceless) mucVoicelessCheckDue = 0;
        }
    } else {
        while (first < mActiveHandles.size() && !hasEnded(mActiveHandles[first])) ++first;
    }
    if (first < mActiveHandles.size()) {
        CKeptList<uint32_t>::CLoan loan(mEndWalk);
        std::vector<uint32_t>& rest = loan.List();
        rest.assign(mActiveHandles.begin() + std::ptrdiff_t(first), mActiveHandles.end());
        for (uint32_t handle : rest)
            if (IsActive(handle) && hasEnded(handle)) EndDetectedSound(handle);
    }
    if (mucPurgeDue) __PurgeUnusedSounds();
}

void ZOVAudio::EndDetectedSound(uint32_t handle)
{
    SoundHandle& h = mHandles[handle];
    const SpuSound* record = __GetSoundOfHandle(handle);
    if (record && record->mulLoop) {
        for (uint32_t v : h.mVoices) {
            mVoices[v].mulAutoEnd = 1;
            WriteToPkt(v, zovaudio::kVoiceKeyOff, 0);
        }
        h.mulStatus = SMP_DONE;
    }
    __onSoundEnd(handle);
    std::erase(mActiveHandles, handle);
}

void ZOVAudio::__onSoundEnd(uint32_t handle)
{
    if (handle >= kZovalHandles) return;
    SoundHandle& h = mHandles[handle];
    if (h.mulStatus == SMP_STOPPED) return;
    SpuSound* record = __GetSoundOfHandle(handle);
    // The attach and the start each took one reference; a sample that ended
    // without ever starting held only the first, and must still reach 0.
    if (record && record->mlRefCount != 0) {
        record->mlRefCount = std::max(0, record->mlRefCount - 2);
        mucPurgeDue = 1;
    }
    if (mpfnSoundEnd) {
        if (mucDebugLevel > 0)
            std::printf("ZOVAudio::__onSoundEnd calling callback, %s has ended\n",
                        record ? record->mName.c_str() : "-");
        mpfnSoundEnd(handle);
    }
    FreeHandleVoices(handle);
    h.mulStatus = SMP_DONE;
}

void ZOVAudio::__KillAllActiveSounds()
{
    __SendVoicePacketNow();
    mRecentStarts.clear();
    for (uint32_t handle : std::vector<uint32_t>(mActiveHandles)) KillSample(handle);
    __SendVoicePacketNow();
    uint32_t tries = 0;
    while (!mActiveHandles.empty() && tries < kKillPasses) {
        ++tries;
        for (uint32_t handle : std::vector<uint32_t>(mActiveHandles)) {
            if (mucDebugLevel > 0) {
                const SpuSound* record = __GetSoundOfHandle(handle);
                std::printf("KILL ACTIVE: %s\n", record ? record->mName.c_str() : "-");
            }
            KillSample(handle);
        }
        __SendVoicePacketNow();
    }
    if (mActiveHandles.empty() && mucDebugLevel > 0)
        std::printf("** CURRENTLY ACTIVE HANDLES IS EMPTY ***** tries:%d\n", int(tries));
    for (uint32_t v = 0; v < kZovalVoices; ++v) WriteToPkt(v, zovaudio::kVoiceVolume, 0);
    __SendVoicePacketNow();
}

SpuSound* ZOVAudio::__GetSoundOfHandle(uint32_t handle) const
{
    if (handle >= kZovalHandles || mHandles[handle].mulInUse == 0) return nullptr;
    for (uint32_t v : mHandles[handle].mVoices)
        for (const std::unique_ptr<SpuSound>& s : mSamples)
            if (s->mulAddress == mVoices[v].mulStartAddress) return s.get();
    return nullptr;
}

int32_t ZOVAL_serve() { return gZOVAudio.Serve(); }
int32_t ZOVAL_alloc_handle() { return gZOVAudio.AllocHandle(); }
int32_t ZOVAL_set_sample_file(uint32_t handle, const uint8_t* image, size_t imageSize, uint32_t priority,
                              const char* name, uint32_t autoEnd, PFNSoundEndCallback callback, uint8_t startNow,
                              uint8_t attach, float volume, float pan, float pitchShift)
{
    return gZOVAudio.SetSampleFile(handle, image, imageSize, priority, name, autoEnd, callback, startNow, attach,
                                   volume, pan, pitchShift);
}
void ZOVAL_set_sample_volume(uint32_t handle, float volume) { gZOVAudio.SetSampleVolume(handle, volume); }
void ZOVAL_set_sample_pan(uint32_t handle, float pan) { gZOVAudio.SetSamplePan(handle, pan); }
void ZOVAL_set_sample_pitchShift(uint32_t handle, float factor) { gZOVAudio.SetSamplePitchShift(handle, factor); }
void ZOVAL_start_sample(uint32_t handle) { gZOVAudio.StartSample(handle); }
void ZOVAL_kill_sample(uint32_t handle) { gZOVAudio.KillSample(handle); }
void ZOVAL_stop_sample(uint32_t handle) { gZOVAudio.StopSample(handle); }
void ZOVAL_resume_sample(uint32_t handle) { gZOVAudio.ResumeSample(handle); }
uint32_t ZOVAL_get_sample_status(uint32_t handle) { return gZOVAudio.GetSampleStatus(handle); }
void ZOVAL_release_handle(uint32_t handle) { gZOVAudio.ReleaseHandle(handle); }
void ZOVAL_set_sample_auto_end(uint32_t handle, uint32_t flag) { gZOVAudio.SetSampleAutoEnd(handle, flag); }
