#pragma once
// The wings-level mover: while the stick mover reports the craft on course,
// rolls the wings level with Z, proportionally within one frame's roll and
// at full stick beyond it, with a dead band of 2 degrees.
//
// Kept as data expects it: the proportional command is -|bank| / (2m) for
// both signs of the bank angle.
#include <cstdint>

#include "ai/Mover.h"

class CZUpMover : public CMover {
public:
    int32_t Apply(CBrainState* state) override;
};
