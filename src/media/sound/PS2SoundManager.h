#pragma once
// The platform's sample manager: plays samples through the program's client
// of the streaming-audio module, which owns sound memory and the voices.
// A fixed pool of 44 sample records (one per client sample handle) is made
// by Initialize; when it is empty a sample takes the record of the
// highest-priority sample below its own priority. Every sample sends exactly
// one {play ID, kSoundEventStopped}: ended, stopped, cut off or dropped.
// Its task serves the client each frame; the client reports ended samples
// from inside that serve, on the main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Task.h"
#include "media/sound/SoundManager.h"

class CResourceManager;

class CPS2SoundManager : public C2DSoundManager, public CTask {
public:
    static constexpr uint32_t kClassID = 23006;
    static constexpr uint32_t kPoolSize = 44;
    // Room each sample record has for its sound's name from the start.
    static constexpr size_t kNameRoom = 64;

    // Throws the unsigned value 1 when an instance exists already.
    CPS2SoundManager();
    ~CPS2SoundManager() override;
    CPS2SoundManager(const CPS2SoundManager&) = delete;
    CPS2SoundManager& operator=(const CPS2SoundManager&) = delete;

    static CPS2SoundManager* Instance() { return spInstance; }

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CTask::IsKindOf(classID); }

    // 100 when the pool cannot be made (the client is then shut down).
    int32_t Initialize(uint32_t creationValue) override;
    void Uninitialize() override;
    void ReclaimResources() override { Reclaim(); }
    bool IsAvailable() override { return true; }
    // "stereo" and "slowframerate" (any case, blanks trimmed); always 0.
    int32_t SetOption(const char* name, const char* value) override;
    // Fills the value of a known option but answers 1 whatever the name.
    int32_t GetOption(const char* name, std::string& value) override;
    void GetDescription(std::string& description) override { description = "ZOVAL PS2 Sound System"; }
    int32_t PauseSample(int32_t playId) override;
    int32_t ResumeSample(int32_t playId) override;
    int32_t StopSample(int32_t playId) override;
    int32_t StopAllSamples() override;
    int32_t SetSampleVolume(int32_t playId, float volume) override;
    int32_t SetSamplePan(int32_t playId, float pan) override;
    int32_t SetSamplePitch(int32_t playId, float pitch) override;
    int32_t GetSampleStatus(int32_t playId, uint8_t& status) override;
    int32_t DownloadSound(CSound* sound) override;
    bool IsSoundResident(const char* name) override;
    int32_t ReleaseSound(const char* name) override;
    int32_t ReleaseAllSounds() override;
    int32_t LoadSampleByName(const char* name, int32_t& playId, uint32_t loopCount, uint32_t priority, float volume,
                             float pan) override;
    int32_t PlaySampleByName(const char* name, int32_t& playId, uint32_t loopCount, uint32_t priority, float volume,
                             float pan) override;
    int32_t LoadSample(CSound* sound, int32_t& playId, uint32_t loopCount, uint32_t priority, float volume,
                       float pan) override;
    int32_t PlaySample(CSound* sound, int32_t& playId, uint32_t loopCount, uint32_t priority, float volume,
                       float pan) override;
    int32_t PlayLoadedSample(int32_t playId, uint32_t loopCount, uint32_t priority) override;

    // The task: serve the client, then give back the finished records.
    int32_t Init(CTaskManager* taskManager) override;
    int32_t Execute(float realMs, float gameMs) override;
    int32_t Shutdown() override;

    // Stops every sample and clears sound memory.
    void CleanSPU() { ReleaseAllSounds(); }
    static void ProfileSPU(uint32_t level);
    static int32_t SoundTest(uint32_t test);

private:
    struct SRecord {
        int32_t mlHandle = -1;
        uint32_t mulPriority = 0;
        uint32_t mulPlayID = 0;
        uint32_t mulLoopCount = 1;
        bool mbStarted = false;
        bool mbEndSent = false;
        bool mbFinished = false;  // in mFinished
        CSound* mpSound = nullptr;
        std::string mName;  // keeps its buffer from sample to sample
    };

    static int32_t OnSampleEnd(uint32_t handle);

    int32_t Start(CSound* sound, const char* name, int32_t& playId, uint32_t loopCount, uint32_t priority,
                  float volume, float pan, bool play);
    SRecord* TakeFreeRecord(uint32_t priority);
    SRecord* Find(int32_t playId) const;
    // The play-ID table: a started sample's ID until its record is retired.
    void ListPlayID(SRecord* record);
    void UnlistPlayID(const SRecord& record);
    float PanFor(float pan) const;
    void SendEnd(SRecord& record);
    void Send(uint32_t playId, uint8_t kind);
    // Takes the record out of the active list and the play-ID table, keys it
    // off, gives back its sound and clears it (not pushed onto the free list).
    void Retire(SRecord& record);
    void ReleaseSoundOf(SRecord& record);
    void RemoveActive(SRecord* record);
    // The finished records: each at most once, handed back lowest address
    // first. False from Unfinish when the record was not there.
    void Finish(SRecord* record);
    bool Unfinish(SRecord* record);
    void Reclaim();

    static CPS2SoundManager* spInstance;

    // Ascending play IDs and their records. IDs are handed out in order, so
    // an entry is nearly always added at the end; at most one entry a record,
    // and room for the whole pool is kept, so a start takes nothing from the
    // heap.
    std::vector<std::pair<uint32_t, SRecord*>> mPlayIDs;
    CTaskManager* mpTaskManager = nullptr;
    CResourceManager* mpResourceManager = nullptr;
    uint32_t mulNextPlayID = 1;
    bool mbReclaiming = false;
    std::vector<std::unique_ptr<SRecord>> mRecords;
    std::vector<SRecord*> mFree;
    std::vector<SRecord*> mFinished;  // room for the whole pool, kept
    std::vector<SRecord*> mActive;
    bool mbActiveUnsorted = false;
    bool mbPoolCreated = false;
    bool mbOwnsClient = false;
    bool mbStereo = true;
    bool mbSlowFrameRate = false;
};
