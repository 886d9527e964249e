#pragma once
// The height offset of a vehicle that bobs or wanders over the ground: the
// current offset moves toward a target at a rate scaled by the throttle,
// and each target reached draws the next one at random within the variance
// about the base offset. Shared by the terrain drive and the boat.
#include <cstdint>

class CRandom;

// The properties that set a vehicle's wandering offset.
inline constexpr const char* kOffsetProperty = "offset";
inline constexpr const char* kOffsetVarianceProperty = "offsetvariance";
inline constexpr const char* kOffsetVelocityProperty = "offsetvelocity";

struct SOffsetWander {
    float current = 0.0f;
    float target = 0.0f;

    // Moves the current offset by the step toward the target (past it by
    // less than one step at most); true when the target counts as reached,
    // which equal offsets always do.
    bool Step(float step);
    // base + variance × sign × magnitude, the sign and the magnitude from
    // two draws of the generator; the base itself without a generator.
    static float Draw(CRandom* random, float base, float variance);
    // The generator every wandering vehicle draws from (the game's
    // "Random"), looked up again while missing.
    static CRandom* SharedRandom();
};
