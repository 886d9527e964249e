#pragma once
// Turns any 2D sound manager into a 3D one. Every 2D operation is forwarded
// to the wrapped manager; samples attached to game objects are added on
// top. Each frame an attached sample takes its volume and pan from the
// player camera nearest to its object, and holds a voice of the wrapped
// manager only while it is audible: otherwise it is a silent, virtual
// record. Attached samples have play IDs from -16 down, the wrapped
// manager's are positive, so both pass through the same interface. The
// wrapped manager's events are translated to this manager's play IDs and
// passed on; the samples of destroyed objects are stopped.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Task.h"
#include "geometry/math/Matrix3.h"
#include "geometry/math/Vector3.h"
#include "god/GameObjectClass.h"
#include "media/sound/SoundManager.h"

class CCameraMan;
class CSGGameObject;
class CResourceManager;

class CAdapted3DSoundManager : public C3DSoundManager,
                               public CTask,
                               public CEventSink<CSoundEvent>,
                               public CGOBLifecycleSink {
public:
    static constexpr uint32_t kClassID = 16081;

    CAdapted3DSoundManager();
    ~CAdapted3DSoundManager() override;
    CAdapted3DSoundManager(const CAdapted3DSoundManager&) = delete;
    CAdapted3DSoundManager& operator=(const CAdapted3DSoundManager&) = delete;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CTask::IsKindOf(classID); }

    // The manager to wrap (not owned); called once, right after construction.
    void SetSoundManager(C2DSoundManager* manager);

    // 1 without a wrapped manager; else its answer to Initialize(0), and
    // on success this manager starts listening to it.
    int32_t Initialize(uint32_t creationValue) override;
    // From here on the 3D operations and most forwards answer 1.
    void Uninitialize() override;
    void Update() override;
    void ReclaimResources() override;
    bool IsAvailable() override;
    int32_t SetOption(const char* name, const char* value) override;
    int32_t GetOption(const char* name, std::string& value) override;
    void GetDescription(std::string& description) override;
    int32_t PauseSample(int32_t playId) override;
    int32_t ResumeSample(int32_t playId) override;
    int32_t StopSample(int32_t playId) override;
    int32_t StopAllSamples() override;
    // 1 for an attached sample: the per-frame update owns its volume and pan.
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

    // Attached samples. The volume falls to 0 at `range` from the nearest
    // player camera; a range that is not a positive finite number keeps the
    // sample silent. No voice is started here: the next frame decides.
    int32_t LoadSample3DByName(const char* name, int32_t& playId, CGameObject* object, uint32_t loopCount,
                               uint32_t priority, float volume, float range, float a, float b, float c) override;
    int32_t PlaySample3DByName(const char* name, int32_t& playId, CGameObject* object, uint32_t loopCount,
                               uint32_t priority, float volume, float range, float a, float b, float c) override;
    int32_t LoadSample3D(CSound* sound, int32_t& playId, CGameObject* object, uint32_t loopCount, uint32_t priority,
                         float volume, float range, float a, float b, float c) override;
    int32_t PlaySample3D(CSound* sound, int32_t& playId, CGameObject* object, uint32_t loopCount, uint32_t priority,
                         float volume, float range, float a, float b, float c) override;

    // The task: 1 without a wrapped manager or without "CameraMan".
    int32_t Init(CTaskManager* taskManager) override;
    // Positions the attached samples, then runs the wrapped manager's task.
    int32_t Execute(float realMs, float gameMs) override;
    int32_t Shutdown() override;

    // The wrapped manager's events, translated to this manager's play IDs.
    bool HandleEvent(CSoundEvent& event, CEventSink<CSoundEvent>::SourceType* source) override;
    // A destroyed object's attached sample is stopped.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

private:
    struct SRecord {
        int32_t ml2DPlayID = kVirtual;
        int32_t mlPlayID = 0;
        uint32_t mulLoopCount = 0;
        bool mbActive = false;
        bool mbPaused = false;
        std::string mName;
        CSound* mpSound = nullptr;  // one reference held
        CGameObject* mpObject = nullptr;
        CSGGameObject* mpPlaced = nullptr;  // the object as a scene object, if it is one
        float mfVolume = 0.0f;
        uint32_t mulPriority = 0;
        float mfRange = 0.0f;
        float mfExtra[3] = {0.0f, 0.0f, 0.0f};  // kept with the sample, not used here
    };
    static constexpr int32_t kVirtual = -2;

    int32_t Create(const char* name, CSound* sound, int32_t& playId, CGameObject* object, uint32_t loopCount,
                   uint32_t priority, float volume, float range, const float (&extra)[3], bool play);
    SRecord* Find(int32_t playId) const;
    void Send(int32_t playId, uint8_t kind);
    // An active player camera as a frame hears from it: its world position
    // and axes, read once a frame rather than once per attached sample.
    struct SListener {
        CVector3 position;
        CMatrix3 axes;
    };
    // The listeners of the active player cameras, in their order, into `listeners`.
    void Listen(std::vector<SListener>& listeners) const;
    // Attenuated volume of the record relative to the nearest listener, with
    // the listener and the offset from it for the pan; false when there is no
    // listener or nothing to place.
    bool Place(const SRecord& record, std::span<const SListener> listeners, float& volume,
               const SListener*& nearest, CVector3& offset) const;
    static float Pan(const SListener& listener, const CVector3& offset);
    void StartVoice(SRecord& record, float volume);
    void ReleaseVoice(SRecord& record);
    SRecord* FindVoice(int32_t voice) const;
    void ForgetVoice(int32_t voice);
    // Takes the record out of every table, gives back its sound and frees it.
    void Discard(SRecord* record);
    void ReleaseSoundOf(SRecord& record);
    void SuspendSelf();
    void ResumeSelf();

    C2DSoundManager* mp2D = nullptr;
    CTask* mp2DTask = nullptr;
    CResourceManager* mpResourceManager = nullptr;
    CTaskManager* mpTaskManager = nullptr;
    CCameraMan* mpCameraMan = nullptr;
    std::unordered_map<CGameObject*, SRecord*> mObjects;
    std::unordered_map<int32_t, std::unique_ptr<SRecord>> mPlayIDs;  // owns the records
    // By the wrapped manager's play ID. Few voices play at once: a flat
    // table keeps a start from allocating.
    std::vector<std::pair<int32_t, SRecord*>> mReal;
    // The frame's copy of the attached samples, kept for its buffer.
    std::vector<std::pair<int32_t, SRecord*>> mFrameRecords;
    std::vector<SListener> mFrameListeners;  // the same for the frame's listeners
    // Counts what may change the tables or the cameras (a record made or
    // discarded, an event received), so a frame knows when its copies are stale.
    uint32_t mulChanges = 0;
    int32_t mlNextPlayID = -16;
    bool mbShutDown = false;
};
