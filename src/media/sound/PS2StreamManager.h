#pragma once
// The platform's stream manager: music (channel 0) and dialogue (channel 1)
// streamed by the audio module from VBX files found in the stream package,
// the disc index or, on the host medium, the configured stream directories.
// The module's end notice arrives on the interrupt side and only marks the
// channel; Update, at the start of every stream operation and once a frame,
// turns the marks into one {channel, kSoundEventStopped} each.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ZOVObject.h"
#include "media/sound/StreamManager.h"

class CPackage;

class CPS2StreamManager : public CStreamManager, public CZOVObject {
public:
    static constexpr uint32_t kClassID = 23009;
    static constexpr uint32_t kChannels = 2;
    // The longest a synchronous load waits for its stream to be ready.
    static constexpr int32_t kReadyWaitMs = 5000;

    // Throws the unsigned value 1 when an instance exists already.
    CPS2StreamManager();
    ~CPS2StreamManager() override;
    CPS2StreamManager(const CPS2StreamManager&) = delete;
    CPS2StreamManager& operator=(const CPS2StreamManager&) = delete;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    // 1 when a host stream directory cannot be added.
    int32_t Initialize(uint32_t creationValue) override;
    void Uninitialize() override { StopAllStreams(); }
    void Update() override;
    // "stereo" and "synchronous" (any case, blanks trimmed); always 0.
    int32_t SetOption(const char* name, const char* value) override;
    // Fills the value of a known option but answers 1 whatever the name.
    int32_t GetOption(const char* name, std::string& value) override;
    void GetDescription(std::string& description) override { description = "PlayStation 2 Streaming System"; }
    int32_t Reserved() override { return 2; }
    int32_t LoadStream(const char* name, uint32_t channel, uint32_t loopCount, float volume) override;
    int32_t PlayStream(const char* name, uint32_t channel, uint32_t loopCount, float volume) override;
    int32_t PlayLoadedStream(uint32_t channel, uint32_t loopCount, float volume) override;
    int32_t PauseStream(uint32_t channel) override;
    int32_t ResumeStream(uint32_t channel) override;
    int32_t StopStream(uint32_t channel) override;
    int32_t StopAllStreams() override;
    int32_t SetStreamVolume(uint32_t channel, float volume) override;

    const std::vector<std::string>& StreamDirectories() const { return mDirectories; }
    // The end callback given to the client with every open.
    static void OnStreamEnd(uint32_t notice);
    // Whether an item of the stream pack (`length` bytes as the pack lists
    // it) begins as a stream file does, a VBX or a VAG file; else false
    // after a line naming the item, its pack and what is wrong. The sound
    // processor would refuse it unheard while the play answered success.
    static bool IsPlayableStreamItem(CPackage& package, const std::string& item, uint32_t length);

private:
    struct SChannel {
        std::atomic<bool> mbEnded{false};  // set on the interrupt side
        uint32_t mulChannel = 0;
        int32_t mlHandle = 0;
        std::atomic<uint32_t> mulPlayID{0};  // read on the interrupt side
        bool mbIdle = true;
        bool mbPlaying = false;
        bool mbStopRequested = false;
        uint32_t mulLoopCount = 1;
        float mfVolume = 0.0f;
    };

    void ReadDirectories();
    void FindStreamPackage();
    static void Reset(SChannel& channel);
    // Runs Update, then false for a channel of 2 or more or an idle one.
    bool CheckChannel(uint32_t channel);
    int32_t Open(const char* name, uint32_t channel, uint32_t loopCount, float volume, bool play);
    void Send(uint32_t channel, uint8_t kind);

    static CPS2StreamManager* spInstance;

    std::array<SChannel, kChannels> mChannels;
    std::vector<std::string> mDirectories;
    bool mbStereo = true;
    bool mbSynchronous = false;
    CPackage* mpStreamPackage = nullptr;
    uint32_t mulPackageSector = 0;
    // The name of the file a stream opens (kept storage; room for the
    // longest path and its extension from the start).
    std::string mFileName;
};
