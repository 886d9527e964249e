#include "media/audioclient/ZOVAudio.h"

#include <cstdio>
#include <cstring>

#include "core/MemoryHooks.h"
#include "iop/audio/AudioProtocol.h"
#include "media/audioclient/AudioRpc.h"
#include "media/audioclient/SdRemote.h"
#include "platform/sound/LibSdr.h"

using audioclient::kSdSetParam;

ZOVAudio* ZOVAudio::spInstance = nullptr;
ZOVAudio gZOVAudio;

namespace {

// libsdr's device commands; every call waits for the device's answer.
constexpr int32_t kWait = 1;
constexpr int32_t kSdInit = 0x8000;
constexpr int32_t kSdSetAddr = 0x8050;
constexpr int32_t kSdSetCoreAttr = 0x8070;
constexpr int32_t kSdSetEffectAttr = 0x8130;

constexpr uint32_t kEffectAreaEnd = 0x1D00;
constexpr uint32_t kEffectModeClear = 0x100;
constexpr uint32_t kAttrEffectEnable = 0x02;
constexpr uint32_t kAttrDigitalOutput = 0x0A;
constexpr uint32_t kEffectVolumeLeft = 0x0B80;
constexpr uint32_t kEffectVolumeRight = 0x0C80;
constexpr uint32_t kMasterVolumeLeft = 0x0980;
constexpr uint32_t kMasterVolumeRight = 0x0A80;
constexpr uint32_t kMasterVolume = 0x3AFF;
constexpr uint32_t kHandleVoiceRoom = 8;

}  // namespace

ZOVAudio::ZOVAudio()
{
    if (spInstance) throw 1u;
    spInstance = this;
}

ZOVAudio::~ZOVAudio()
{
    if (spInstance == this) spInstance = nullptr;
}

void ZOVAudio::ResetHandle(uint32_t handle)
{
    if (handle >= kZovalHandles) return;
    SoundHandle& h = mHandles[handle];
    h.mulInUse = 0;
    h.mulStatus = SMP_FREE;
    h.mfPan = 0.0f;
    h.mfVolume = 1.0f;
    h.mfPitchShift = 0.0f;
    h.mVoices.clear();
    h.mVoices.reserve(kHandleVoiceRoom);
    mucVoicelessCheckDue = 1;
}

void ZOVAudio::ResetVoice(uint32_t voice)
{
    if (voice < kZovalVoices) mVoices[voice] = SpuVoice{};
}

void ZOVAudio::SetVoiceAttributes(uint32_t voice)
{
    if (voice >= kZovalVoices) return;
    const uint32_t core = audioclient::CoreOf(voice);
    const uint32_t v = audioclient::VoiceOf(voice);
    if (mucDebugLevel > 0) std::printf("SetVoiceAttributes:   CORE: %d, VOICE: %d\n", int(core), int(v));
    sceSdRemote(kWait, kSdSetParam, audioclient::VoiceRegisterCode(core, v, audioclient::kEnvelope1), 0x030F);
    sceSdRemote(kWait, kSdSetParam, audioclient::VoiceRegisterCode(core, v, audioclient::kEnvelope2), 0x5FEA);
}

int32_t ZOVAudio::Init()
{
    if (!audioclient::BindAudioServer(StreamEndHandler, mucDebugLevel > 0)) return 1;
    if (sceSdRemoteInit() < 0) return 1;
    if (mucDebugLevel > 0) std::printf("OK sceSdRemoteInit\n");
    sceSdRemote(kWait, kSdInit, 0);
    if (audioclient::CallAudioModule(zovaudio::kCmdStartup) != 0) return 1;
    for (uint32_t core = 0; core < 2; ++core) {
        if (mucDebugLevel > 0) std::printf("INIT: Setting Master Volumes for both cores\n");
        sceSdRemote(kWait, kSdSetAddr, kEffectAreaEnd | core, 0x1FFFFF - core * 0x20000);
        sceSdRemote(kWait, kSdSetEffectAttr, core, kEffectModeClear, 0, 0);
        sceSdRemote(kWait, kSdSetCoreAttr, kAttrEffectEnable | core, 1);
        sceSdRemote(kWait, kSdSetParam, kEffectVolumeLeft | core, 0);
        sceSdRemote(kWait, kSdSetParam, kEffectVolumeRight | core, 0);
        sceSdRemote(kWait, kSdSetParam, kMasterVolumeLeft | core, kMasterVolume);
        sceSdRemote(kWait, kSdSetParam, kMasterVolumeRight | core, kMasterVolume);
    }
    sceSdRemote(kWait, kSdSetCoreAttr, kAttrDigitalOutput, 0);
    for (uint32_t handle = 0; handle < kZovalHandles; ++handle) ResetHandle(handle);
    // Room for every handle: starting and ending sounds takes nothing from
    // the heap.
    mActiveHandles.reserve(kZovalHandles);
    mRecentStarts.reserve(kZovalHandles);
    {
        CKeptList<uint32_t>::CLoan loan(mEndWalk);
        loan.List().reserve(kZovalHandles);
    }
    mFreeVoices.clear();
    mFreeVoices.reserve(kZovalVoices);
    for (uint32_t voice = 0; voice < kZovalVoices; ++voice) {
        ResetVoice(voice);
        SetVoiceAttributes(voice);
        mFreeVoices.push_back(voice);
    }
    SetStreamVoiceEnvelopes();
    mulStreamOpen[0] = mulStreamOpen[1] = 0;
    if (!mStopwatch) mStopwatch.emplace();
    mStopwatch->Start();
    if (mpVoicePacket) HookedDeallocate(mpVoicePacket);
    // Without a packet nothing is ever written into one (no send either).
    mpVoicePacket = static_cast<uint8_t*>(HookedAllocateAligned(kZovalPacketAlignment, kZovalPacketBytes));
    if (mpVoicePacket) std::memset(mpVoicePacket, 0, kZovalPacketBytes);
    mulPacketKeyOn[0] = mulPacketKeyOn[1] = 0;
    return 0;
}

int32_t ZOVAudio::Shutdown()
{
    __KillAllActiveSounds();
    CloseStream(0);
    CloseStream(1);
    mRecentStarts.clear();
    mSamples.clear();
    if (mpVoicePacket) HookedDeallocate(mpVoicePacket);
    mpVoicePacket = nullptr;
    mulPacketKeyOn[0] = mulPacketKeyOn[1] = 0;
    return 0;
}

int32_t ZOVAudio::SoundTest(uint32_t test)
{
    if (test >= 100) return audioclient::CallAudioModule(zovaudio::kCmdTest, test);
    switch (test) {
    case 0:
    case 1: mucDebugLevel = 0; break;
    case 2: mucDebugLevel = 1; break;
    case 8: break;
    case 9:
        // Both voices of stream channel 0 on both sides.
        sceSdRemote(kWait, kSdSetParam, 0x2E, 0x3FFF);
        sceSdRemote(kWait, kSdSetParam, 0x012C, 0x3FFF);
        return 0;
    default: return 0;
    }
    audioclient::CallAudioModule(zovaudio::kCmdTest, test);
    return 0;
}

int32_t ZOVAudio::RequestCd()
{
    return audioclient::CallAudioModule(zovaudio::kCmdIoRequestCD);
}

int32_t ZOVAudio::ReturnCd()
{
    return audioclient::CallAudioModule(zovaudio::kCmdIoReturnCD);
}

// ------------------------------------------------------------ flat calls

int32_t ZOVAL_init() { return gZOVAudio.Init(); }
int32_t ZOVAL_shutdown() { return gZOVAudio.Shutdown(); }
void ZOVAL_set_send_on_start(uint8_t flag) { gZOVAudio.SetSendOnStart(flag); }
int32_t ZOVAL_sound_test(uint32_t test) { return gZOVAudio.SoundTest(test); }
int32_t ZOVAL_request_cd() { return gZOVAudio.RequestCd(); }
int32_t ZOVAL_return_cd() { return gZOVAudio.ReturnCd(); }
