#pragma once
// The video managers' interface (lookup name "VideoMgr"): full-screen
// movies (".pss" program streams). A movie blocks the main thread while it
// plays; its start and end reach the sinks as CVideoEvents.
#include <cstdint>
#include <string>

#include "core/EventSource.h"

struct CVideoEvent {
    enum : uint8_t { kStarted = 1, kEnded = 2, kPaused = 3 };
    uint8_t mucKind = 0;
};
using CVideoSink = CEventSink<CVideoEvent>;
using CVideoSource = CEventSource<CEventSink<CVideoEvent>, CVideoEvent>;

// Results: 0 on success, 1 on failure.
class CVideoManager : public CVideoSource {
public:
    CVideoManager() = default;
    ~CVideoManager() override = default;

    virtual int32_t Initialize() { return 0; }
    virtual void Halt() {}
    // Reports a movie's end that the player asked for.
    virtual void Poll() {}
    virtual void GetName(std::string& name) = 0;
    virtual int32_t LoadVideo(const char* name, float volume) = 0;
    virtual int32_t PlayVideo(const char* name, float volume) = 0;
    virtual int32_t PlayLoadedVideo(float volume) = 0;
    virtual int32_t PauseVideo() = 0;
    virtual int32_t ResumeVideo() = 0;
    virtual int32_t StopVideo() = 0;
    // volume 0..1
    virtual int32_t SetVolume(float volume) = 0;
};
