#pragma once
// What the sound and stream managers tell their sinks. Every sample and
// every stream that stops or ends sends exactly one event of kind 2.
#include <cstdint>

enum : uint8_t {
    kSoundEventPlaying = 1,  // started or resumed
    kSoundEventStopped = 2,  // stopped or ended: it is gone
    kSoundEventPaused = 3,
};

struct CSoundEvent {
    int32_t mlPlayID = 0;
    uint8_t mucKind = 0;
};

// The stream channel (0 music, 1 dialogue) in place of a play ID.
struct CStreamEvent {
    int32_t mlChannel = 0;
    uint8_t mucKind = 0;
};
