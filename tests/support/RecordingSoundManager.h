#pragma once
// A 2D sound manager that records every call with its arguments and answers
// what the test chose: `answer` for every result, play IDs from `nextPlayId`
// up, `status` for GetSampleStatus, `available` and `resident` for the two
// questions. It sends
// no events of its own; a test sends them through SendEvent. `onStart`, when
// set, runs after each recorded start, as a manager that ends or stops other
// samples while starting one would.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "media/sound/SoundManager.h"

struct SoundCall {
    // The operation's name is one of the literals below: a view of it keeps
    // a recorded call from copying text (the adapted manager's frame
    // records two calls per voice).
    SoundCall(std::string_view op_ = "", std::string_view name_ = {}, const CSound* sound_ = nullptr,
              int32_t playId_ = 0, uint32_t loopCount_ = 0, uint32_t priority_ = 0, float volume_ = 0.0f,
              float pan_ = 0.0f, float pitch_ = 0.0f)
        : op(op_), name(name_), sound(sound_), playId(playId_), loopCount(loopCount_), priority(priority_),
          volume(volume_), pan(pan_), pitch(pitch_)
    {
    }
    std::string_view op;
    std::string name;             // the by-name forms and name arguments
    const CSound* sound = nullptr;  // the resource forms
    int32_t playId = 0;
    uint32_t loopCount = 0;
    uint32_t priority = 0;
    float volume = 0.0f;
    float pan = 0.0f;
    float pitch = 0.0f;
};

class CRecordingSoundManager : public C3DSoundManager {
public:
    std::vector<SoundCall> calls;
    int32_t answer = 0;
    int32_t nextPlayId = 1;
    uint8_t status = 2;
    bool available = true;
    bool resident = false;
    std::function<void(const SoundCall&)> onStart;

    int32_t Initialize(uint32_t value) override { return Record("Initialize", "", nullptr, int32_t(value)); }
    void Uninitialize() override { Record("Uninitialize"); }
    void Update() override { Record("Update"); }
    void ReclaimResources() override { Record("ReclaimResources"); }
    bool IsAvailable() override { return Record("IsAvailable"), available; }
    void GetDescription(std::string& description) override { description = "Recording Sound Manager"; }
    int32_t PauseSample(int32_t id) override { return Record("PauseSample", "", nullptr, id); }
    int32_t ResumeSample(int32_t id) override { return Record("ResumeSample", "", nullptr, id); }
    int32_t StopSample(int32_t id) override { return Record("StopSample", "", nullptr, id); }
    int32_t StopAllSamples() override { return Record("StopAllSamples"); }
    int32_t SetSampleVolume(int32_t id, float v) override
    {
        return Record("SetSampleVolume", "", nullptr, id, 0, 0, v);
    }
    int32_t SetSamplePan(int32_t id, float p) override
    {
        return Record("SetSamplePan", "", nullptr, id, 0, 0, 0.0f, p);
    }
    int32_t SetSamplePitch(int32_t id, float p) override
    {
        return Record("SetSamplePitch", "", nullptr, id, 0, 0, 0.0f, 0.0f, p);
    }
    int32_t GetSampleStatus(int32_t id, uint8_t& out) override
    {
        out = status;
        return Record("GetSampleStatus", "", nullptr, id);
    }
    int32_t DownloadSound(CSound* sound) override { return Record("DownloadSound", "", sound); }
    bool IsSoundResident(const char* name) override { return Record("IsSoundResident", name), resident; }
    int32_t ReleaseSound(const char* name) override { return Record("ReleaseSound", name); }
    int32_t ReleaseAllSounds() override { return Record("ReleaseAllSounds"); }
    int32_t LoadSampleByName(const char* name, int32_t& id, uint32_t loop, uint32_t prio, float v, float p) override
    {
        return Start({"LoadSampleByName", name, nullptr, 0, loop, prio, v, p}, id);
    }
    int32_t PlaySampleByName(const char* name, int32_t& id, uint32_t loop, uint32_t prio, float v, float p) override
    {
        return Start({"PlaySampleByName", name, nullptr, 0, loop, prio, v, p}, id);
    }
    int32_t LoadSample(CSound* sound, int32_t& id, uint32_t loop, uint32_t prio, float v, float p) override
    {
        return Start({"LoadSample", "", sound, 0, loop, prio, v, p}, id);
    }
    int32_t PlaySample(CSound* sound, int32_t& id, uint32_t loop, uint32_t prio, float v, float p) override
    {
        return Start({"PlaySample", "", sound, 0, loop, prio, v, p}, id);
    }
    int32_t PlayLoadedSample(int32_t id, uint32_t loop, uint32_t prio) override
    {
        return Record("PlayLoadedSample", "", nullptr, id, loop, prio);
    }
    int32_t LoadSample3D(CSound* sound, int32_t& id, CGameObject*, uint32_t loop, uint32_t prio, float v, float,
                         float, float, float) override
    {
        return Start({"LoadSample3D", "", sound, 0, loop, prio, v}, id);
    }
    int32_t PlaySample3D(CSound* sound, int32_t& id, CGameObject*, uint32_t loop, uint32_t prio, float v, float,
                         float, float, float) override
    {
        return Start({"PlaySample3D", "", sound, 0, loop, prio, v}, id);
    }

private:
    // Built in place: the frame of a 3D manager over this one records
    // two calls per voice.
    template <typename... Args>
    int32_t Record(Args&&... args)
    {
        calls.emplace_back(std::forward<Args>(args)...);
        return answer;
    }
    // A sample operation: hands out the next play ID when it succeeds.
    int32_t Start(SoundCall call, int32_t& id)
    {
        if (answer == 0) id = nextPlayId++;
        call.playId = id;
        const int32_t result = Record(std::move(call));
        if (onStart) onStart(calls.back());
        return result;
    }
};
