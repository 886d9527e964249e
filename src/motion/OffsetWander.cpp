#include "motion/OffsetWander.h"

#include "core/NamedObjectCache.h"
#include "core/Random.h"

namespace {
// A draw as a fraction of 2^32: 0 up to (but not) 1.
float Fraction(CRandom& random) { return random.NextUnit(); }
}  // namespace

bool SOffsetWander::Step(float step)
{
    if (current < target) {
        current += step;
        return !(current < target);
    }
    if (current == target) return true;
    current -= step;
    return current <= target;
}

float SOffsetWander::Draw(CRandom* random, float base, float variance)
{
    if (!random) return base;
    const float sign = Fraction(*random) < 0.5f ? -1.0f : 1.0f;
    const float magnitude = Fraction(*random);
    return base + variance * (sign * magnitude);
}

CRandom* SOffsetWander::SharedRandom()
{
    static CNamedObjectCache<CRandom> random("Random");
    return random.Get();
}
