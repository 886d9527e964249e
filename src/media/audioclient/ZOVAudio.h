#pragma once
// The program's client of the streaming-audio module ZOVAUDIO: one global
// object holding the program's view of the sound processor (sound handles,
// sample voices, the voice packet, the two stream channels), called through
// the flat ZOVAL_ functions.
#include <cstdint>
#include <optional>
#include <vector>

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
    std::vector<uint32_t> mVoices;  // voice indices, one per sample channel
};

struct SpuVoice {
    uint32_t mulAutoEnd = 1;
    uint32_t mulStartAddress = 0x25010;
    uint32_t mulResumeAddress = 0x25010;
    uint32_t mulSampleRate = 24000;
    uint32_t mulPitchWord = 0;
};

using PFNStreamEndCallback = void (*)(uint32_t notice);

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

    // Voices.
    void ResetHandle(uint32_t handle);
    void ResetVoice(uint32_t voice);
    void SetVoiceAttributes(uint32_t voice);

    // For tests and the later sound operations.
    const SoundHandle& Handle(uint32_t handle) const { return mHandles[handle]; }
    const SpuVoice& Voice(uint32_t voice) const { return mVoices[voice]; }
    const std::vector<uint32_t>& FreeVoices() const { return mFreeVoices; }
    uint8_t* VoicePacket() const { return mpVoicePacket; }
    uint8_t DebugLevel() const { return mucDebugLevel; }
    uint32_t StreamOpenFlag(uint32_t channel) const { return mulStreamOpen[channel]; }
    uint8_t SendOnStart() const { return mucSendOnStart; }

private:
    static ZOVAudio* spInstance;

    bool StreamVolumeWord(uint32_t channel, float volume, uint32_t& word) const;
    void SetStreamEndCallback(PFNStreamEndCallback callback);
    void SetStreamVoiceEnvelopes();

    SoundHandle mHandles[kZovalHandles];
    SpuVoice mVoices[kZovalVoices];
    std::vector<uint32_t> mFreeVoices;
    uint32_t mulStreamOpen[kZovalStreamChannels] = {0, 0};
    uint32_t mulPlayIdCounter = 0;
    char mcStreamName[kZovalStreamChannels][kZovalStreamNameBytes] = {};
    uint8_t* mpVoicePacket = nullptr;
    uint8_t mucDebugLevel = 0;
    PFNStreamEndCallback mpfnStreamEnd = nullptr;
    uint8_t mucSendOnStart = 1;
    // Made by Init: a stopwatch installs the timer interrupt, which has no
    // place before main.
    std::optional<CPS2Timer> mStopwatch;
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
int32_t ZOVAL_sound_test(uint32_t test);
int32_t ZOVAL_request_cd();
int32_t ZOVAL_return_cd();
