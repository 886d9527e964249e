#pragma once
// Raises the fire request in the frame in which a bomb released now from
// the selected weapon's emitter would fall onto the aim point: the aim
// point must lie under the craft's line of flight (within the firing
// radius), and the bomb's fall time must meet the time the craft needs to
// reach the point, within the time it takes to cross the firing radius.
// Bombs fall at 40 units per second squared.
#include <cstdint>

#include "ai/Mover.h"

class CBombTrigger : public CMover {
public:
    // Clears the fire request first. Always 0.
    int32_t Apply(CBrainState* state) override;
};
