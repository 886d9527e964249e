#pragma once
// Managers that accept every call and play nothing: the 2D manager hands
// out play IDs from 1 and reports every sample as not playing; the stream
// manager answers 0 to everything. Neither sends an event.
#include <cstdint>

#include "core/ZOVObject.h"
#include "media/sound/SoundManager.h"
#include "media/sound/StreamManager.h"

class CNull2DSoundManager : public C2DSoundManager, public CZOVObject {
public:
    static constexpr uint32_t kClassID = 23003;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    void GetDescription(std::string& description) override { description = "Null 2D-Sound Manager"; }
    int32_t PauseSample(int32_t) override { return 0; }
    int32_t ResumeSample(int32_t) override { return 0; }
    int32_t StopSample(int32_t) override { return 0; }
    int32_t StopAllSamples() override { return 0; }
    int32_t SetSampleVolume(int32_t, float) override { return 0; }
    int32_t SetSamplePan(int32_t, float) override { return 0; }
    int32_t GetSampleStatus(int32_t, uint8_t& status) override;
    int32_t LoadSample(CSound*, int32_t& playId, uint32_t, uint32_t, float, float) override;
    int32_t PlaySample(CSound*, int32_t& playId, uint32_t, uint32_t, float, float) override;
    int32_t PlayLoadedSample(int32_t, uint32_t, uint32_t) override { return 0; }

private:
    uint32_t mulPlayIdCounter = 0;
};

class CNullStreamManager : public CStreamManager, public CZOVObject {
public:
    static constexpr uint32_t kClassID = 23010;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    void GetDescription(std::string& description) override { description = "Null Stream Manager"; }
    int32_t Reserved() override { return 0; }
    int32_t LoadStream(const char*, uint32_t, uint32_t, float) override { return 0; }
    int32_t PlayStream(const char*, uint32_t, uint32_t, float) override { return 0; }
    int32_t PlayLoadedStream(uint32_t, uint32_t, float) override { return 0; }
    int32_t PauseStream(uint32_t) override { return 0; }
    int32_t ResumeStream(uint32_t) override { return 0; }
    int32_t StopStream(uint32_t) override { return 0; }
    int32_t StopAllStreams() override { return 0; }
    int32_t SetStreamVolume(uint32_t, float) override { return 0; }
};
