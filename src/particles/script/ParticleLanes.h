// The four floats of a particle vector as one value, for the loops that run
// over many particles; the arithmetic per lane is that of one float.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/FastMathInline.h"
#include "particles/script/ParticleModelScript.h"

using ParticleLanes = fastmath::Lanes;
using ParticleLaneMask = fastmath::LaneMask;

inline ParticleLanes LoadLanes(const SParticleVector& v)
{
    ParticleLanes x;
    std::memcpy(&x, v.v, sizeof x);
    return x;
}

inline void StoreLanes(SParticleVector& v, ParticleLanes x) { std::memcpy(v.v, &x, sizeof x); }

// All bits set in the lanes whose bit of mask (x = 1, y = 2, z = 4, w = 8)
// is set, none in the others.
inline ParticleLaneMask MaskLanes(uint32_t mask)
{
    return ParticleLaneMask{-int32_t(mask & 1u), -int32_t((mask >> 1) & 1u), -int32_t((mask >> 2) & 1u),
                            -int32_t((mask >> 3) & 1u)};
}
