#pragma once
// The program's client of the streaming-audio module ZOVAUDIO: one global
// object holding the program's view of the sound processor (sound handles,
// sample voices, the voice packet, the two stream channels), called through
// the flat ZOVAL_ functions.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/KeptList.h"
#include "core/PS2Timer.h"

// Sound-handle status.
enum : uint32_t { SMP_FREE = 1, SMP_DONE = 2, SMP_PLAYING = 4, SMP_STOPPED = 8 };

constexpr uint32_t kZovalHandles = 44;
constexpr uint32_t kZovalVoices = 44;
constexpr uint32_t kZovalStreamChannels = 2;
constexpr uint32_t kZovalStreamNameBytes = 128;
constexpr uint32_t kZovalPacketBytes = 1056;
constexpr uint32_t kZovalPacketAlignment = 64;

struct SoundHandle {
    uint32_t mulInUse = 0;
    uint32_t mulStatus = SMP_FREE;
    float mfPan = 0.0f;
    float mfVolume = 1.0f;
    float mfPitchShift = 0.0f;
    std::vector<uint32_t> mVoices;  // voice indices, one per sample channel (kSpuSoundChannels at most)
};

struct SpuVoice {
    uint32_t mulAutoEnd = 1;
    uint32_t mulStartAddress = 0x25010;
    uint32_t mulResumeAddress = 0x25010;
    uint32_t mulSampleRate = 24000;
    uint32_t mulPitchWord = 0;
};

// Sample formats.
enum : uint32_t { SOUND_FMT_VBX = 1, SOUND_FMT_VAG = 2 };

constexpr uint32_t kSpuSampleBase = 0x25010;
constexpr uint32_t kSpuSampleTop = 0x1FFFFF;
constexpr uint32_t kSpuSampleSpace = 0x1DAFEF;
constexpr uint32_t kSpuSoundChannels = 4;

// One sample held in sound memory.
struct SpuSound {
    std::string mName = "default";
    uint32_t mulLoop = 0;
    uint32_t mulSampleRate[kSpuSoundChannels] = {24000, 24000, 24000, 24000};
    uint32_t mulChannelSize[kSpuSoundChannels] = {};
    uint32_t mulChannelAddress[kSpuSoundChannels] = {};
    uint32_t mulSize = 0;
    uint32_t mulAddress = 0;
    uint32_t mulFormat = 0;
    uint32_t mulChannels = 0;
    uint32_t mulInterleave = 0;
    uint32_t mulPriority = 0;
    int32_t mlRefCount = 0;
    uint8_t mucResident = 0;
    uint32_t mulLastStart = 0;
};

using PFNStreamEndCallback = void (*)(uint32_t notice);
using PFNSoundEndCallback = int32_t (*)(uint32_t handle);

class ZOVAudio {
public:
    // Runs before main: allocates nothing. A second instance throws the
    // unsigned value 1.
    ZOVAudio();
    ~ZOVAudio();
    ZOVAudio(const ZOVAudio&) = delete;
    ZOVAudio& operator=(const ZOVAudio&) = delete;

    static ZOVAudio* Instance() { return spInstance; }

    int32_t Init();
    int32_t Shutdown();
    int32_t SoundTest(uint32_t test);
    int32_t RequestCd();
    int32_t ReturnCd();
    void SetSendOnStart(uint8_t flag) { mucSendOnStart = flag; }

    // Streams.
    int32_t OpenStreamFile(const char* name, uint32_t channel, uint32_t playId, uint32_t loopCount,
                           PFNStreamEndCallback callback, uint8_t start, uint32_t byteOffset, float volume);
    int32_t OpenStreamSectors(uint32_t firstSector, uint32_t fileSize, uint32_t channel, uint32_t playId,
                              uint32_t loopCount, PFNStreamEndCallback callback, uint8_t start, uint32_t byteOffset,
                              float volume);
    void CloseStream(uint32_t channel);
    void StartStream(uint32_t channel);
    int32_t PauseStream(uint32_t channel);
    int32_t ResumeStream(uint32_t channel);
    void SetStreamVolume(uint32_t channel, float volume);
    void SetStreamLoopCount(uint32_t channel, uint32_t count);
    uint32_t NextPlayId(uint32_t channel);
    int32_t IsStreamReady(uint32_t channel);
    int32_t AddStreamDir(const char* path);
    // The stream-end handler: the command's option word kept and handed to
    // the callback, under the interrupts-off lock.
    static void StreamEndHandler(void* packet, void* data);

    // Samples in sound memory.
    // The address of the sample of that name in sound memory, 0 when none
    // is there. A sample played again is looked up at every start: the
    // name is compared where it stands, never copied.
    uint32_t IsThisSoundAlreadyInSPU(std::string_view name) const;
    uint32_t __GetSPUAddressForSample(uint32_t size);
    uint32_t __SPU_GetLastFreeBlockAddr() const;
    uint32_t __LoadSoundIntoSpuSegment(const uint8_t* data, uint32_t size);
    uint32_t __MemCopyEEToIOP(uint32_t iopAddress, const uint8_t* source, uint32_t size) const;
    // Reads the format fields of an image of imageSize bytes: 0 success, 1
    // when the header is unknown or claims more than the image holds.
    int32_t __ParseSoundHeader(SpuSound& record, const uint8_t* image, size_t imageSize) const;
    uint32_t __PurgeUnusedSounds();
    int32_t IsSampleLoaded(const char* name) const;
    int32_t UnloadSample(const char* name);
    void ForceClearSpuMemory();
    int32_t SpuWrite(uint32_t spuAddress, uint32_t iopAddress, uint32_t count);
    // Sound memory not held by a referenced or resident sample.
    uint32_t FreeEstimate() const;

    // Handles and voices.
    int32_t AllocHandle();
    void ReleaseHandle(uint32_t handle);
    int32_t SetSampleFile(uint32_t handle, const uint8_t* image, size_t imageSize, uint32_t priority,
                          const char* name, uint32_t autoEnd, PFNSoundEndCallback callback, uint8_t startNow,
                          uint8_t attach, float volume, float pan, float pitchShift);
    void SetSampleVolume(uint32_t handle, float volume);
    void SetSamplePan(uint32_t handle, float pan);
    void SetSamplePitchShift(uint32_t handle, float factor);
    void StartSample(uint32_t handle);
    void KillSample(uint32_t handle);
    void StopSample(uint32_t handle);
    void ResumeSample(uint32_t handle);
    uint32_t GetSampleStatus(uint32_t handle) const;
    void SetSampleAutoEnd(uint32_t handle, uint32_t flag);
    void WriteToPkt(uint32_t voice, uint32_t command, uint32_t value);
    int32_t Serve();
    void __SendVoicePacketNow() { Serve(); }
    void __KillAllActiveSounds();
    SpuSound* __GetSoundOfHandle(uint32_t handle) const;
    void ResetHandle(uint32_t handle);
    void ResetVoice(uint32_t voice);
    void SetVoiceAttributes(uint32_t voice);

    void ProfileSpu(uint32_t level);

    // For tests and the later sound operations.
    const SoundHandle& Handle(uint32_t handle) const { return mHandles[handle]; }
    const SpuVoice& Voice(uint32_t voice) const { return mVoices[voice]; }
    const std::vector<uint32_t>& FreeVoices() const { return mFreeVoices; }
    uint8_t* VoicePacket() const { return mpVoicePacket; }
    uint8_t DebugLevel() const { return mucDebugLevel; }
    uint32_t StreamOpenFlag(uint32_t channel) const { return mulStreamOpen[channel]; }
    uint8_t SendOnStart() const { return mucSendOnStart; }
    const std::vector<std::unique_ptr<SpuSound>>& Samples() const { return mSamples; }
    const std::vector<uint32_t>& ActiveHandles() const { return mActiveHandles; }
    const std::vector<SpuSound*>& RecentStarts() const { return mRecentStarts; }
    uint32_t PlacementCount() const { return mulLastBlockInserts; }
    uint32_t PlacementFailures() const { return mulLoadFailures; }
    bool PacketDirty() const { return mucPacketDirty != 0; }

private:
    static ZOVAudio* spInstance;

    bool StreamVolumeWord(uint32_t channel, float volume, uint32_t& word) const;
    void SetStreamEndCallback(PFNStreamEndCallback callback);
    void SetStreamVoiceEnvelopes();
    SpuSound* LoadSample(uint32_t handle, const uint8_t* image, size_t imageSize, uint32_t priority,
                         const char* name, uint8_t attach);
    bool FillStaging(const SpuSound& record, const uint8_t* image, size_t imageSize, uint8_t* staging) const;
    bool AssociateVoicesWithHandle(uint32_t handle, uint32_t channels);
    void FreeHandleVoices(uint32_t handle);
    void WriteVoiceAddressesAndPitch(uint32_t handle, const SpuSound& record);
    void UpdateVolume(uint32_t handle, const char* what, float value);
    void __SetVolumeRegistersPS2(uint32_t handle, uint32_t left, uint32_t right);
    void __DetectEndedSounds(uint32_t pendingKon0, uint32_t pendingKon1);
    // Keys off a looping sample's voices, then ends the sound and takes the
    // handle out of the active list.
    void EndDetectedSound(uint32_t handle);
    void __onSoundEnd(uint32_t handle);
    // Removes the record from the sample list and the recent-start list and
    // destroys it.
    void DestroySample(const SpuSound* record);
    bool IsActive(uint32_t handle) const;
    uint32_t NowMs() const;

    SoundHandle mHandles[kZovalHandles];
    SpuVoice mVoices[kZovalVoices];
    std::vector<std::unique_ptr<SpuSound>> mSamples;
    std::vector<uint32_t> mFreeVoices;
    std::vector<uint32_t> mActiveHandles;
    uint32_t mulStreamOpen[kZovalStreamChannels] = {0, 0};
    uint32_t mulPlayIdCounter = 0;
    char mcStreamName[kZovalStreamChannels][kZovalStreamNameBytes] = {};
    uint8_t* mpVoicePacket = nullptr;
    uint8_t mucDebugLevel = 0;
    uint32_t mulLastBlockInserts = 0;
    uint32_t mulLoadFailures = 0;
    PFNSoundEndCallback mpfnSoundEnd = nullptr;
    PFNStreamEndCallback mpfnStreamEnd = nullptr;
    uint8_t mucPacketDirty = 0;
    // The voices with a key-on in the packet, a bit per voice of each core,
    // kept as WriteToPkt writes them so that a serve need not scan the packet.
    uint32_t mulPacketKeyOn[2] = {0, 0};
    // Set whenever a handle may have lost its voices: end detection then
    // looks for active handles without any (they end unless stopped), and
    // clears it after a pass that finds none at all.
    uint8_t mucVoicelessCheckDue = 1;
    // Set whenever a record may have become unreferenced (a load, a sound's
    // end); end detection purges only then, and a purge clears it.
    uint8_t mucPurgeDue = 0;
    uint8_t mucSendOnStart = 1;
    // Made by Init: a stopwatch installs the timer interrupt, which has no
    // place before main.
    std::optional<CPS2Timer> mStopwatch;
    std::vector<SpuSound*> mRecentStarts;
    // The rest of the active list, walked by end detection once a handle
    // has ended (a sound-end callback may change the list meanwhile).
    CKeptList<uint32_t> mEndWalk;
};

extern ZOVAudio gZOVAudio;

int32_t ZOVAL_init();
int32_t ZOVAL_shutdown();
int32_t ZOVAL_open_stream_file(const char* name, uint32_t channel, uint32_t playId, uint32_t loopCount,
                               PFNStreamEndCallback callback, uint8_t start, uint32_t byteOffset, float volume);
int32_t ZOVAL_open_stream_sectors(uint32_t firstSector, uint32_t fileSize, uint32_t channel, uint32_t playId,
                                  uint32_t loopCount, PFNStreamEndCallback callback, uint8_t start,
                                  uint32_t byteOffset, float volume);
void ZOVAL_close_stream(uint32_t channel);
void ZOVAL_start_stream(uint32_t channel);
int32_t ZOVAL_pause_stream(uint32_t channel);
int32_t ZOVAL_resume_stream(uint32_t channel);
void ZOVAL_set_stream_volume(uint32_t channel, float volume);
void ZOVAL_set_stream_loop_count(uint32_t channel, uint32_t count);
uint32_t ZOVAL_next_play_id(uint32_t channel);
int32_t ZOVAL_is_stream_ready(uint32_t channel);
int32_t ZOVAL_add_stream_dir(const char* path);
void ZOVAL_set_send_on_start(uint8_t flag);
int32_t ZOVAL_serve();
int32_t ZOVAL_alloc_handle();
// The image is imageSize bytes long (a CSound's data size); nothing past it
// is read, and an image shorter than its header claims fails with 0.
int32_t ZOVAL_set_sample_file(uint32_t handle, const uint8_t* image, size_t imageSize, uint32_t priority,
                              const char* name, uint32_t autoEnd, PFNSoundEndCallback callback,
                              uint8_t startNow, uint8_t attach, float volume, float pan, float pitchShift);
void ZOVAL_set_sample_volume(uint32_t handle, float volume);
void ZOVAL_set_sample_pan(uint32_t handle, float pan);
void ZOVAL_set_sample_pitchShift(uint32_t handle, float factor);
void ZOVAL_start_sample(uint32_t handle);
void ZOVAL_kill_sample(uint32_t handle);
void ZOVAL_stop_sample(uint32_t handle);
void ZOVAL_resume_sample(uint32_t handle);
uint32_t ZOVAL_get_sample_status(uint32_t handle);
void ZOVAL_release_handle(uint32_t handle);
void ZOVAL_set_sample_auto_end(uint32_t handle, uint32_t flag);
int32_t ZOVAL_is_sample_loaded(const char* name);
int32_t ZOVAL_unload_sample(const char* name);
void ZOVAL_force_clear_spu_memory();
int32_t ZOVAL_spu_write(uint32_t spuAddress, uint32_t iopAddress, uint32_t count);
void ZOVAL_profile_spu(uint32_t level);
int32_t ZOVAL_sound_test(uint32_t test);
int32_t ZOVAL_request_cd();
int32_t ZOVAL_return_cd();
