#pragma once
// Decides each frame whether the brain fires its selected weapon group:
// the fire request is raised only during an attack run, with a target in
// firing range, the group ready and the craft not turning hard, and (with
// the firing-window test on) the aim point in the group's line of fire.
#include <cstdint>

#include "ai/Mover.h"

class CTriggerMover : public CMover {
public:
    int32_t Apply(CBrainState* state) override;

    void SetTestFiringWindow(bool on) { mTestFiringWindow = on ? 1 : 0; }
    bool TestsFiringWindow() const { return mTestFiringWindow != 0; }

private:
    uint8_t mTestFiringWindow = 1;
};
