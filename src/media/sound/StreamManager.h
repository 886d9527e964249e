#pragma once
// The stream managers' interface (lookup name "StreamMgr"): streams from the
// disc on numbered channels, 0 music and 1 dialogue. Results as the sample
// managers'; 1 also for an unknown channel.
#include <cstdint>
#include <string>

#include "core/EventSource.h"
#include "media/sound/SoundEvents.h"

class CStreamManager : public CEventSource<CEventSink<CStreamEvent>, CStreamEvent> {
public:
    CStreamManager() = default;
    ~CStreamManager() override = default;

    virtual int32_t Initialize(uint32_t /*creationValue*/) { return 0; }
    virtual void Uninitialize() {}
    virtual void Update() {}
    virtual int32_t SetOption(const char* /*name*/, const char* /*value*/) { return 0; }
    virtual int32_t GetOption(const char* /*name*/, std::string& /*value*/) { return 1; }
    virtual void GetDescription(std::string& description) = 0;
    // Its meaning is not settled: 2 from the platform manager, 0 from the
    // null one.
    virtual int32_t Reserved() = 0;
    virtual int32_t LoadStream(const char* name, uint32_t channel, uint32_t loopCount, float volume) = 0;
    virtual int32_t PlayStream(const char* name, uint32_t channel, uint32_t loopCount, float volume) = 0;
    virtual int32_t PlayLoadedStream(uint32_t channel, uint32_t loopCount, float volume) = 0;
    virtual int32_t PauseStream(uint32_t channel) = 0;
    virtual int32_t ResumeStream(uint32_t channel) = 0;
    virtual int32_t StopStream(uint32_t channel) = 0;
    virtual int32_t StopAllStreams() = 0;
    virtual int32_t SetStreamVolume(uint32_t channel, float volume) = 0;
};
