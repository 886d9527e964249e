#pragma once
// The robot throttle: eases the throttle off while the desired point lies
// behind the craft and opens it again while it lies ahead, always within
// 0.6 to 1.0. It reads the throttle it wrote the frame before.
#include <cstdint>

#include "ai/Mover.h"

class CVorboThrottleMover : public CMover {
public:
    int32_t Apply(CBrainState* state) override;
};
