#pragma once
// The sample managers' interfaces. C2DSoundManager plays samples by play ID
// (lookup name "2DSoundMgr"); C3DSoundManager adds samples attached to game
// objects ("3DSoundMgr"). Results: 0 success, 1 failure or an unknown play
// ID, 2 not supported, 100 out of memory; the positional play operations
// answer -256 when the sound is inaudible and nothing was started. Volumes
// run 0.0 to 1.0, pans -1.0 (left) to 1.0 (right).
#include <cstdint>
#include <string>

#include "core/EventSource.h"
#include "media/sound/SoundEvents.h"

class CGameObject;
class CSound;

// Answer of a positional play operation when the sound is not heard.
constexpr int32_t kSoundInaudible = -256;

class C2DSoundManager : public CEventSource<CEventSink<CSoundEvent>, CSoundEvent> {
public:
    C2DSoundManager() = default;
    ~C2DSoundManager() override = default;

    virtual int32_t Initialize(uint32_t creationValue);
    virtual void Uninitialize() {}
    // The per-frame service.
    virtual void Update() {}
    // Gives back the voices and resources of finished samples.
    virtual void ReclaimResources() {}
    virtual bool IsAvailable() { return false; }
    virtual int32_t SetOption(const char* name, const char* value);
    virtual int32_t GetOption(const char* name, std::string& value);
    // One line for the log.
    virtual void GetDescription(std::string& description) = 0;
    virtual int32_t PauseSample(int32_t playId) = 0;
    virtual int32_t ResumeSample(int32_t playId) = 0;
    virtual int32_t StopSample(int32_t playId) = 0;
    virtual int32_t StopAllSamples() = 0;
    virtual int32_t SetSampleVolume(int32_t playId, float volume) = 0;
    virtual int32_t SetSamplePan(int32_t playId, float pan) = 0;
    virtual int32_t SetSamplePitch(int32_t playId, float pitch);
    // Status 1 playing, 2 not playing, 3 paused.
    virtual int32_t GetSampleStatus(int32_t playId, uint8_t& status) = 0;
    // Makes the sound resident in sound memory.
    virtual int32_t DownloadSound(CSound* sound);
    virtual bool IsSoundResident(const char* name);
    virtual int32_t ReleaseSound(const char* name);
    virtual int32_t ReleaseAllSounds();
    // The by-name forms play a sound already resident, found by its name.
    virtual int32_t LoadSampleByName(const char* name, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                     float volume, float pan);
    virtual int32_t PlaySampleByName(const char* name, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                     float volume, float pan);
    // The resource forms hold a reference to the sound while the sample exists.
    virtual int32_t LoadSample(CSound* sound, int32_t& playId, uint32_t loopCount, uint32_t priority, float volume,
                               float pan) = 0;
    virtual int32_t PlaySample(CSound* sound, int32_t& playId, uint32_t loopCount, uint32_t priority, float volume,
                               float pan) = 0;
    virtual int32_t PlayLoadedSample(int32_t playId, uint32_t loopCount, uint32_t priority) = 0;

    // Positional play: the volume falls off with the distance between the
    // source and the listener (three floats each), raised by nearFactor
    // within nearRadius; the Positioned forms also pan by the listener's
    // axes (rows right, up, forward of four floats; the fourth ignored).
    int32_t LoadSampleByNameAttenuated(const char* name, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                       const float* source, const float* listener, float volume, float nearRadius,
                                       float nearFactor);
    int32_t LoadSampleByNamePositioned(const char* name, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                       const float* source, const float* listener, const float (*axes)[4],
                                       float volume, float nearRadius, float nearFactor);
    int32_t PlaySampleByNameAttenuated(const char* name, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                       const float* source, const float* listener, float volume, float nearRadius,
                                       float nearFactor);
    int32_t PlaySampleByNamePositioned(const char* name, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                       const float* source, const float* listener, const float (*axes)[4],
                                       float volume, float nearRadius, float nearFactor);
    int32_t LoadSampleAttenuated(CSound* sound, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                 const float* source, const float* listener, float volume, float nearRadius,
                                 float nearFactor);
    int32_t LoadSamplePositioned(CSound* sound, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                 const float* source, const float* listener, const float (*axes)[4], float volume,
                                 float nearRadius, float nearFactor);
    int32_t PlaySampleAttenuated(CSound* sound, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                 const float* source, const float* listener, float volume, float nearRadius,
                                 float nearFactor);
    int32_t PlaySamplePositioned(CSound* sound, int32_t& playId, uint32_t loopCount, uint32_t priority,
                                 const float* source, const float* listener, const float (*axes)[4], float volume,
                                 float nearRadius, float nearFactor);

    float FalloffCoefficient() const { return mfFalloff; }
    float MaximumDistance() const { return mfMaxDistance; }

private:
    // The audible volume and pan; false when the sound is not heard.
    bool Audible(const float* source, const float* listener, const float (*axes)[4], float volume,
                 float nearRadius, float nearFactor, float& audible, float& pan) const;

    float mfFalloff = 4e-6f;  // k in 1 - k d^2; equals 1 / 500^2
    float mfMaxDistance = 500.0f;
};

class C3DSoundManager : public C2DSoundManager {
public:
    // Samples attached to a game object; volume and pan then follow its
    // position relative to the listener.
    virtual int32_t LoadSample3DByName(const char* name, int32_t& playId, CGameObject* object, uint32_t loopCount,
                                       uint32_t priority, float volume, float range, float a, float b, float c);
    virtual int32_t PlaySample3DByName(const char* name, int32_t& playId, CGameObject* object, uint32_t loopCount,
                                       uint32_t priority, float volume, float range, float a, float b, float c);
    virtual int32_t LoadSample3D(CSound* sound, int32_t& playId, CGameObject* object, uint32_t loopCount,
                                 uint32_t priority, float volume, float range, float a, float b, float c) = 0;
    virtual int32_t PlaySample3D(CSound* sound, int32_t& playId, CGameObject* object, uint32_t loopCount,
                                 uint32_t priority, float volume, float range, float a, float b, float c) = 0;
};
