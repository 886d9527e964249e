#pragma once
// A stream manager that records every call with its arguments and answers
// `answer` to each; it sends no events of its own.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "media/sound/StreamManager.h"

struct StreamCall {
    StreamCall(std::string op_ = "", std::string name_ = "", uint32_t channel_ = 0, uint32_t loopCount_ = 0,
               float volume_ = 0.0f)
        : op(std::move(op_)), name(std::move(name_)), channel(channel_), loopCount(loopCount_), volume(volume_)
    {
    }
    std::string op;
    std::string name;
    uint32_t channel = 0;
    uint32_t loopCount = 0;
    float volume = 0.0f;
};

class CRecordingStreamManager : public CStreamManager {
public:
    std::vector<StreamCall> calls;
    int32_t answer = 0;

    int32_t Initialize(uint32_t) override { return Record({"Initialize"}); }
    void Uninitialize() override { Record({"Uninitialize"}); }
    void Update() override { Record({"Update"}); }
    void GetDescription(std::string& description) override { description = "Recording Stream Manager"; }
    int32_t Reserved() override { return 0; }
    int32_t LoadStream(const char* name, uint32_t channel, uint32_t loopCount, float volume) override
    {
        return Record({"LoadStream", name ? name : "", channel, loopCount, volume});
    }
    int32_t PlayStream(const char* name, uint32_t channel, uint32_t loopCount, float volume) override
    {
        return Record({"PlayStream", name ? name : "", channel, loopCount, volume});
    }
    int32_t PlayLoadedStream(uint32_t channel, uint32_t loopCount, float volume) override
    {
        return Record({"PlayLoadedStream", "", channel, loopCount, volume});
    }
    int32_t PauseStream(uint32_t channel) override { return Record({"PauseStream", "", channel}); }
    int32_t ResumeStream(uint32_t channel) override { return Record({"ResumeStream", "", channel}); }
    int32_t StopStream(uint32_t channel) override { return Record({"StopStream", "", channel}); }
    int32_t StopAllStreams() override { return Record({"StopAllStreams"}); }
    int32_t SetStreamVolume(uint32_t channel, float volume) override
    {
        return Record({"SetStreamVolume", "", channel, 0, volume});
    }

private:
    int32_t Record(StreamCall call)
    {
        calls.push_back(std::move(call));
        return answer;
    }
};
