#pragma once
// Plays a particle animation into the property singles of one running
// particle model: each track is bound to the first property single whose
// name has the track's hash, and every update writes the value between the
// two keys around the play position (all four components).
#include <cstdint>
#include <vector>

#include "particles/script/ParticleModelScript.h"

class CParticleAnimation;

class CParticlePlayer {
public:
    enum : uint32_t { kPlaying = 1, kLoop = 0x80000000u };

    struct SBinding {
        int32_t single = -1;
        int32_t key = -1;
    };

    CParticlePlayer() = default;
    virtual ~CParticlePlayer() = default;

    virtual void Update(float seconds);

    // One binding per track of the animation, -1 where no property matches.
    void Bind();
    // Stopped, time 0, every key index -1.
    void Rewind();

    CParticleModelScript* mpScript = nullptr;
    CParticleAnimation* mpAnimation = nullptr;
    std::vector<SParticleVector>* mpTarget = nullptr;
    std::vector<SBinding> mBindings;
    float mfTime = 0.0f;
    uint32_t mulFlags = 0;
};
