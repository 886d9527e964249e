#pragma once
// The platform's video manager: finds a movie in the configured video
// directories, turns the 3D engine's rendering off while it plays, drives
// the movie player from its task and reports each movie's start and end.
// Only one may exist (a second construction throws 1u).
#include <string>
#include <vector>

#include "core/Task.h"
#include "media/video/VideoManager.h"

class CPS2MpegPlayer;

class CPS2VideoManager : public CVideoManager, public CTask {
public:
    static constexpr uint32_t kClassID = 28000;
    // The longest movie path, its terminator included.
    static constexpr size_t kPathBytes = 256;

    CPS2VideoManager();
    ~CPS2VideoManager() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CTask::IsKindOf(classID); }

    // CVideoManager
    int32_t Initialize() override;
    void Halt() override { StopVideo(); }
    void Poll() override { CompletePendingEnd(); }
    void GetName(std::string& name) override { name = "PS2 Video Manager"; }
    int32_t LoadVideo(const char* name, float volume) override;
    int32_t PlayVideo(const char* name, float volume) override;
    int32_t PlayLoadedVideo(float volume) override;
    int32_t PauseVideo() override;
    int32_t ResumeVideo() override;
    int32_t StopVideo() override;
    int32_t SetVolume(float volume) override;

    // CTask
    int32_t Init(CTaskManager*) override { return 0; }
    int32_t Execute(float realMs, float gameMs) override;
    int32_t Shutdown() override { return 0; }

    // The player's call at the end of its play loop: the live manager
    // reports the end at its next update.
    static void RequestEndOfLive();

    const std::vector<std::string>& GetVideoDirectories() const { return mDirectories; }
    bool IsIdle() const { return mState.mbIdle != 0; }
    bool IsPlaying() const { return mState.mbPlaying != 0; }
    bool IsEndRequested() const { return mState.mbEndRequested != 0; }
    bool IsRenderingOn() const { return mbRendering; }

private:
    struct SPlayState {
        uint8_t mbEndRequested = 0;
        uint8_t mbIdle = 1;
        uint8_t mbPlaying = 0;
        float mfVolume = 0.0f;
    };

    void ReadDirectories();
    static std::string DiscName(const char* path);
    // The movie's path in the video directories (or their "DEFAULT.PSS"),
    // upper-cased; false when none exists or it does not fit.
    bool FindMovie(const char* name, char (&path)[kPathBytes]);
    // 0 when the player opened it; 1, with requestEnd set when the player
    // itself refused the file.
    int32_t OpenMovie(const char* path, bool& requestEnd);
    int32_t Load(const char* name, float volume, bool& requestEnd);
    int32_t Start(float volume);
    void CompletePendingEnd();
    void SetRendering(bool on);
    void Send(uint8_t kind);

    std::vector<std::string> mDirectories;
    SPlayState mState;
    CPS2MpegPlayer* mpPlayer = nullptr;
    bool mbRendering = true;
};
