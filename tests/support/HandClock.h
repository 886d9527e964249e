#pragma once
// A game clock whose real time the caller moves by hand (realMs), to be
// published as "GameClock" where a test, a fuzz target or a benchmark
// needs real time without the task manager. Game time stands where the
// caller puts it (gameMs, 0 unless moved).
#include <cstdint>

#include "core/GameClock.h"
#include "core/ZOVObject.h"

class CHandClock : public CZOVObject, public CGameClock {
public:
    static constexpr uint32_t kClassID = 99998;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kClassID || CZOVObject::IsKindOf(id); }
    int32_t StartGameClock() override { return 0; }
    int32_t StopGameClock() override { return 0; }
    void ToggleGameClockNow() override {}
    int32_t ResetGameClock() override { return 0; }
    int32_t SetGameTime(float) override { return 0; }
    int32_t SetGameTimeFromParts(uint8_t, uint8_t, uint8_t) override { return 0; }
    float GetGameTime() override { return gameMs; }
    void GetGameTimeParts(uint8_t& h, uint8_t& m, uint8_t& s) override { h = m = s = 0; }
    float GetRealTime() override { return realMs; }
    void SetTimeScale(float) override {}

    float realMs = 0.0f;
    float gameMs = 0.0f;
};
