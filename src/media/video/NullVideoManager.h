#pragma once
// The video system when there is none to play on: every movie starts and
// ends at once, both events sent before the play request returns.
#include "core/ZOVObject.h"
#include "media/video/VideoManager.h"

class CNullVideoManager : public CVideoManager, public CZOVObject {
public:
    static constexpr uint32_t kClassID = 28001;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    void GetName(std::string& name) override { name = "Null Video Manager"; }
    int32_t LoadVideo(const char*, float) override { return 0; }
    int32_t PlayVideo(const char* name, float volume) override;
    int32_t PlayLoadedVideo(float volume) override;
    int32_t PauseVideo() override;
    int32_t ResumeVideo() override;
    int32_t StopVideo() override;
    int32_t SetVolume(float) override { return 0; }

private:
    void Send(uint8_t kind);
};
